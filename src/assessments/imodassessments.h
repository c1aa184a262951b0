#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

// Assessments: one Assessments row per assessment of one student at one award
// level, its AssessCrit rows (one per criterion of the level, by name), the award
// levels and their criteria, and the questions and changes the assessment windows
// ask of them. Values reach SQL only through the quoting helpers; IDs are 32-bit.
// Unless said otherwise a failure of the engine reaches the caller, and every
// change of several rows runs in one transaction, so that a failure leaves the
// data file as it was.
namespace imodAssessments {

// Assessments.Processed.
enum AssessmentState : int {
    Placed = 0,    // put into a class only to be assessed there; no result yet
    Assessed = 1,  // criteria and result recorded; still open to change
    Finalised = 2, // no longer changed
};

// The result words of PassLevel 1 and 0.
inline const QString AchievedText = QStringLiteral("Achieved");
inline const QString NotYetCompetentText = QStringLiteral("Not Yet Competent");

// "Ann Lee (AID57)".
QString AssessmentListText(const QString &firstName, const QString &lastName, qint32 assessmentId);
// PassLevel: 1 when every criterion is attained (also when there are none), else 0.
int PassLevelFor(const QList<bool> &attained);

// --- Last-result questions. These read single rows by key.
// The StudentID of the assessment (0 when there is none or its student is gone).
qint32 GetAssessmentStudentID(qint32 assessmentId);
// The student's latest assessment in state 1 or 2, in any class (classId is not
// used); 0 when there is none.
qint32 GetLastAssessmentID(qint32 classId, qint32 studentId);
// Of an assessment in state 1 or 2, else "-": the level's description ("" when the
// level is gone), the date in the short date form ("-" without one), the result
// word (an empty PassLevel reads "Achieved").
QString GetAssessmentLevelName(qint32 assessmentId);
QString GetAssessmentDate(qint32 assessmentId);
QString GetAssessmentResult(qint32 assessmentId);

// The latest assessment of one student as the questions above give it.
struct LatestAssessment
{
    qint32 assessmentId = 0;
    QString date;       // the short date; "-" without one
    QVariant dateValue; // the date as stored
    QString level;      // the level's description; "" when the level is gone
    QString result;     // AchievedText or NotYetCompetentText
};
// The latest assessment (state 1 or 2, by date, then by AssessmentID, in any class)
// of every student booked into the class in any status, read in one statement; a
// student without one is not in the table. Each entry is what GetLastAssessmentID
// and the three questions give for that student.
QHash<qint32, LatestAssessment> ClassLatestAssessments(qint32 classId);
// The same for the students booked into any class of the program (of those meeting
// classCondition, a condition on Classes.ClassID, when one is given), in one statement.
QHash<qint32, LatestAssessment> ProgramLatestAssessments(qint32 programId,
                                                         const QString &classCondition = {});

// --- Award levels and their criteria.
struct Level
{
    qint32 id = 0;
    QString description;
    QString durationUnit;
    QString durationValue; // as text; "" when Null
    bool inactive = false;
    QString sequence; // as text; "" when Null
};
// "Starfish (ID#4)".
QString LevelListText(const QString &description, qint32 levelId);
// The list texts of the levels (only the active ones with hideInactive), each with
// its LevelID.
QList<QPair<QString, qint32>> LevelListEntries(bool hideInactive);
// The level of that LevelID; nothing when there is none.
std::optional<Level> FindLevel(qint32 levelId);
// The criteria names of the level, in the order they were added.
QStringList LevelCriteria(qint32 levelId);

// What the editor's boxes hold when it saves. Boxes left empty are not written
// (a new row leaves the column Null, an edited one keeps its value); the unit is
// written when it is not empty for a new level and always for an edited one.
struct LevelEntry
{
    QString description;
    QString durationUnit;
    QString durationValue;
    QString sequence;
    bool inactive = false;
};
enum class LevelSaveResult { Saved, NotFound, Duplicate, BadDuration, BadSequence };
// Adds the level (levelId 0) or updates it; gives the LevelID written (the new
// one for an added level) through levelId. Duplicate: another level has the
// name; BadDuration, BadSequence: that box holds text its whole-number column
// cannot take ("abc", "1e400"), or a duration below 0; nothing was written. Other
// failures raise.
LevelSaveResult SaveLevel(qint32 &levelId, const LevelEntry &entry);
// The number of assessments of the level.
int CountLevelAssessments(qint32 levelId);
// Deletes the level's row (its criteria stay), in one transaction that counts its
// assessments first: a level given an assessment since the deletion was asked for
// is kept (InUse); Missing when there is no such level.
enum class LevelDeletion { Deleted, Missing, InUse };
LevelDeletion DeleteLevel(qint32 levelId);
// The longest criterion name.
constexpr int MaxCriterionLength = 50;
// Adds the criterion to the level, in one transaction that reads the level again first:
// false, nothing written, when the level is no longer there (deleted on another
// workstation since it was shown).
bool AddCriterion(qint32 levelId, const QString &name);
// Deletes the first criterion of the level with that name, read and deleted in one
// transaction; false when none.
bool DeleteCriterion(qint32 levelId, const QString &name);
// Whether the data file holds any level / any criterion at all.
bool AnyLevels();
bool AnyCriteria();

// --- Entering the class assessment.
// The programs offered for assessment, each name with its ProgramID: the active
// ones and the inactive ones with a class holding an assessment in state 0 or 1.
QList<QPair<QString, qint32>> ProgramsToAssess();
struct Employee
{
    qint32 instructorId = 0;
    QString name; // "First Last"
};
// The instructors whose person is active and not special.
QList<Employee> EmployeesToAssess();

// --- The class assessment window's lists.
// "(All)" comes first in the window; these are the active instructors linked to a
// class of the program, "First Last", once each.
QList<Employee> ProgramInstructors(qint32 programId);
struct ClassEntry
{
    qint32 classId = 0;
    QString caption; // "Monday 04:30 PM Level 1 [Ann Lee]  (CID#12)"
};
// The program's classes on days of the day list, by the day's sequence and then
// by time; only the day's classes when dayName is not empty, only those linked to
// the instructor when instructorId is not 0.
QList<ClassEntry> ClassList(qint32 programId, const QString &dayName, qint32 instructorId);
// One entry of the class assessment window's student lists: its text and the keys
// behind it, which the window keeps with the entry and acts on.
struct StudentEntry
{
    QString text;
    qint32 studentId = 0;
    qint32 assessmentId = 0; // 0: an enrolled student with no row in the class
};
// "First Last (SIDn)" of the students booked Confirmed or Tentative into the class
// with no assessment of state 1 or 2 in it; by first then last name.
QList<StudentEntry> UnassessedStudents(qint32 classId);
// "First Last (AIDn)" of the class's assessments in state 1.
QList<StudentEntry> UnfinalisedAssessments(qint32 classId);
enum class ResetResult {
    Reset,
    Missing,   // no such assessment: nothing changes
    Finalised, // no longer in state 1 (finalised since it was listed): nothing changes
};
// Puts an assessment of state 1 back to state 0 with level 0 and empty notes and
// deletes its criteria, in one transaction that reads its state first.
ResetResult ResetAssessment(qint32 assessmentId);
// Raises the listed assessments (those the window shows of the class) from state 1 to 2,
// in one transaction that reads each again first. When one is no longer an assessed
// assessment of the class (finalised, put back or deleted on another workstation since it
// was listed) nothing is written and `changed` gives its AssessmentID. An assessment
// assessed since the list was filled is not listed and stays as it is.
struct FinaliseOutcome
{
    int count = 0;      // the assessments finalised
    qint32 changed = 0; // the first listed one no longer assessed; 0: none
};
FinaliseOutcome FinaliseClass(qint32 classId, const QList<qint32> &listed);
// Deletes the placed (state 0) assessment, read again in the deletion's transaction;
// false when there is none (removed or assessed on another workstation since).
bool RemovePlacedStudent(qint32 assessmentId);

// --- Placing a student for assessment.
struct PlacedStudent
{
    qint32 assessmentId = 0;
    qint32 studentId = 0;
    QString firstName;
    QString lastName;
    // The entry of the placed student in the unassessed list: "First Last (AIDn)".
    StudentEntry entry() const;
};
// Writes the state-0 row of the student in the class for the instructor. A student no
// longer in the file (deleted on another workstation) is not placed: nothing is written and
// the assessment's key is 0.
PlacedStudent PlaceStudent(qint32 studentId, qint32 instructorId, qint32 classId);

// --- The assessment sheet.
struct Criterion
{
    QString text;
    bool attained = false;
};
struct Sheet
{
    qint32 assessmentId = 0; // 0: a new assessment
    qint32 studentId = 0;
    qint32 instructorId = 0;
    qint32 classId = 0;
    qint32 levelId = 0;  // 0 when none
    QString date;        // as typed; the stored date as text when loaded
    QString renewalDate; // as typed; "" leaves the stored value
    QString notes;
    QString comment;
    int processed = Assessed; // the state the sheet was opened in (an AssessmentState)
    // The stored assessment and its criteria as the sheet was opened (LoadSheet) or last
    // saved; a save refuses when they were changed meanwhile. Empty: not checked.
    QString stored;
};
// The stored assessment (its StudentID from GetAssessmentStudentID); nothing when
// there is none.
std::optional<Sheet> LoadSheet(qint32 assessmentId);
// The stored criteria of the assessment, in the order they were written.
QList<Criterion> SheetCriteria(qint32 assessmentId);
// Today as a sheet writes an empty date: "dd-mmm-yyyy".
QString TodayText();
enum class SheetSaveResult {
    Saved,
    BadDate,
    BadExpiry,
    NoLevel,
    Missing,
    StateChanged,
    Changed,
    AlreadyAssessed
};
// Checks and writes the sheet: the Assessments row (state 1 only for a new row),
// its criteria rows in list order and its PassLevel, all in one transaction. An
// empty date is written as today. Gives the assessment's ID through
// sheet.assessmentId when saved. Missing: the assessment was deleted meanwhile;
// StateChanged: its state is no longer sheet.processed (reset by Delete Assessment
// or finalised, here or at another workstation); Changed: its row or criteria are no
// longer sheet.stored (saved meanwhile by another sheet of it, here or elsewhere);
// AlreadyAssessed: a new assessment of a student who has since been assessed in the class
// (state 1 or 2, by another sheet here or elsewhere): the list offered the student as
// unassessed. In each of these nothing is written.
// A failure of the engine raises with nothing written.
SheetSaveResult SaveSheet(Sheet &sheet, const QList<Criterion> &criteria);

} // namespace imodAssessments
