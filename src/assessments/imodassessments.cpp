/*
 * Reads and writes assessments, award levels with their criteria, and the lists from which a class
 * is assessed. PlaceStudent or SaveSheet creates an assessment, FinaliseClass closes it and
 * ResetAssessment takes an assessed one back; the Processed column holds that state, and states 1
 * and 2 count as results. Many fields are read and written by position, so the column order of
 * Assessments, Levels, LevelCriterion and AssessCrit must not change. Writes other than SaveLevel
 * run in a DbTransaction that checks the stored rows again and commits last, so an early return
 * changes nothing.
 */
#include "imodassessments.h"

#include "assessments/fieldvalues.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/numbertext.h"
#include "core/sqlquote.h"
#include "core/timetablelookups.h"
#include "platform/jet/recordset.h"
#include "platform/jet/sql/error.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"

#include <QHash>

namespace imodAssessments {

namespace {

using detail::number;
using detail::text;

using Rs = std::unique_ptr<jet::Recordset>;

Rs open(const QString &sql)
{
    return irecObjectCode::OpenRecordset(sql);
}

// The assessments-with-names query: columns 0 to 10 the first eleven Assessments
// columns, 11 the first name and 12 the last name.
const QString WithNames = QStringLiteral(
    "SELECT Assessments.AssessmentID, Assessments.StudentID, Assessments.[Date], "
    "Assessments.InstructorID, Assessments.LevelID, Assessments.Notes, Assessments.RenewalDate, "
    "Assessments.RenewalNoticeSent, Assessments.PassLevel, Assessments.Processed, "
    "Assessments.ClassID, Students.[First Name], Students.[Last Name] FROM Assessments, Students "
    "WHERE Assessments.StudentID = Students.StudentID");

// The assessment's row of that query when it is in state 1 or 2.
Rs resultRow(qint32 assessmentId)
{
    // WithNames ends inside its WHERE clause, so a condition added to it has to begin with AND.
    // Its join with Students also means that an assessment without a student row is not found.
    return open(WithNames + QStringLiteral(" AND AssessmentID=") + Global::SqlNumber(assessmentId) +
                QStringLiteral(" AND ((Processed=1) OR (Processed=2));"));
}

// The stored assessment (its row, open on Assessments.*) and its criteria as one text,
// to tell whether they changed since it was taken.
QString storedSheet(jet::Recordset &row, qint32 assessmentId)
{
    QStringList parts;
    // Starts at 1 to leave out the AssessmentID, which both texts compared share anyway.
    for (int i = 1; i < row.fieldCount(); ++i) {
        const QVariant v = row.value(i);
        // Null gets a mark of its own, so a column that went from Null to empty text counts as
        // changed.
        parts << (v.isNull() ? QStringLiteral("\x01") : vb::CStr(v));
    }
    // The fixed order makes two readings of the same rows give the same text.
    Rs crits = open(QStringLiteral("SELECT AssessCrit.* FROM AssessCrit WHERE AssessmentID=") +
                    Global::SqlNumber(assessmentId) + QStringLiteral(" ORDER BY AssessCritID;"));
    // Takes only the name and the mark, for example "Diving=1". The AssessCritID is left out,
    // since SaveSheet deletes and inserts these rows anew and would otherwise change the text
    // without changing the sheet.
    for (; !crits->eof(); crits->moveNext())
        parts << text(crits->value(2)) + QLatin1Char('=') + QString::number(number(crits->value(3)));
    // The separator keeps neighbouring fields apart: "ab" and "c" do not join to the same text as
    // "a" and "bc".
    return parts.join(QLatin1Char('\x1f'));
}

void setText(jet::Recordset &rs, const QString &column, const QString &value)
{
    rs.setValue(column, value);
}

} // namespace

// Gives "First Last (AID12)" for assessment 12; the id tells apart two assessments of students
// with the same name.
QString AssessmentListText(const QString &firstName, const QString &lastName, qint32 assessmentId)
{
    return firstName + QLatin1Char(' ') + lastName + QStringLiteral(" (AID") +
           QString::number(assessmentId) + QLatin1Char(')');
}

// One criterion not attained is enough for 0: true, false, true gives 0. An empty list holds no
// false and gives 1.
int PassLevelFor(const QList<bool> &attained)
{
    return attained.contains(false) ? 0 : 1;
}

// --- Last-result questions.

qint32 GetAssessmentStudentID(qint32 assessmentId)
{
    Rs rs = open(WithNames + QStringLiteral(" AND Assessments.AssessmentID=") +
                 Global::SqlNumber(assessmentId) + QStringLiteral(";"));
    // 0 stands both for an assessment that does not exist and for one whose student row is gone,
    // as the join finds neither.
    return rs->eof() ? 0 : number(rs->value(1));
}

// The class plays no part: the answer is the student's latest result in whatever class it was
// given.
qint32 GetLastAssessmentID(qint32 /*classId*/, qint32 studentId)
{
    Rs rs = open(WithNames + QStringLiteral(" AND Assessments.StudentID=") +
                 Global::SqlNumber(studentId) +
                 QStringLiteral(" AND ((Processed=1) OR (Processed=2)) ORDER BY Assessments.[Date], "
                                "Assessments.AssessmentID;"));
    if (rs->recordCount() <= 0)
        return 0;
    // The rows are sorted by date and then by id, so the last one is the latest, and of two on the
    // same day the one with the higher AssessmentID.
    rs->moveLast();
    return number(rs->value(0));
}

// "-" stands for an assessment that is missing or has no result yet, because resultRow finds only
// states 1 and 2.
QString GetAssessmentLevelName(qint32 assessmentId)
{
    Rs rs = resultRow(assessmentId);
    if (rs->recordCount() <= 0)
        return QStringLiteral("-");
    return Global::GetLevelName(number(rs->value(4)));
}

QString GetAssessmentDate(qint32 assessmentId)
{
    Rs rs = resultRow(assessmentId);
    // A result stored without a date shows the same "-" as no result at all.
    if (rs->recordCount() <= 0 || rs->value(2).isNull())
        return QStringLiteral("-");
    return vb::Format(rs->value(2), QStringLiteral("Short Date"));
}

QString GetAssessmentResult(qint32 assessmentId)
{
    Rs rs = resultRow(assessmentId);
    if (rs->recordCount() <= 0)
        return QStringLiteral("-");
    const QVariant pass = rs->value(8);
    // Only a stored 0 means not yet competent. Null and every other number, 1 or 2 for instance,
    // read as achieved.
    return !pass.isNull() && pass.toInt() == 0 ? NotYetCompetentText : AchievedText;
}

namespace {

// The latest assessments of the students that the statement of StudentIDs gives.
QHash<qint32, LatestAssessment> latestAssessmentsOf(const QString &students)
{
    // Rows in the order GetLastAssessmentID reads them; the last of each student wins.
    Rs rs = open(
        QStringLiteral(
            "SELECT Assessments.StudentID, Assessments.AssessmentID, Assessments.[Date], "
            "Assessments.PassLevel, Levels.Description FROM (Assessments INNER JOIN Students ON "
            "Assessments.StudentID = Students.StudentID) LEFT JOIN Levels ON "
            "Assessments.LevelID = Levels.LevelID WHERE Assessments.StudentID IN (") +
        students +
        QStringLiteral(") AND ((Assessments.Processed=1) OR (Assessments.Processed=2)) ORDER BY "
                       "Assessments.StudentID, Assessments.[Date], Assessments.AssessmentID;"));
    // A student without a result gets no entry, so callers must expect ids that are not in the
    // hash.
    QHash<qint32, LatestAssessment> latest;
    for (; !rs->eof(); rs->moveNext()) {
        LatestAssessment a;
        a.assessmentId = number(rs->value(1));
        a.date = rs->value(2).isNull() ? QStringLiteral("-")
                                       : vb::Format(rs->value(2), QStringLiteral("Short Date"));
        // The raw value is kept beside the formatted text and may be Null, in which case the text
        // is "-".
        a.dateValue = rs->value(2);
        // The LEFT JOIN keeps an assessment whose level no longer exists; its level text is then
        // empty.
        a.level = text(rs->value(4));
        const QVariant pass = rs->value(3);
        // The same rule as in GetAssessmentResult; the two have to stay alike, or a list and a
        // single look-up would disagree on a Null.
        a.result = !pass.isNull() && pass.toInt() == 0 ? NotYetCompetentText : AchievedText;
        // insert replaces an earlier entry for the same key. A student with assessments 3, 8 and 9
        // in date order ends up with 9.
        latest.insert(number(rs->value(0)), a);
    }
    return latest;
}

} // namespace

// The class chooses the students through its bookings, whatever their status, and not the
// assessments: a later result from another class is the one given.
QHash<qint32, LatestAssessment> ClassLatestAssessments(qint32 classId)
{
    return latestAssessmentsOf(
        QStringLiteral("SELECT Bookings.StudentID FROM Bookings WHERE Bookings.ClassID=") +
        Global::SqlNumber(classId));
}

// classCondition is put into the statement as it stands, so it must be valid SQL over Classes or
// Bookings with its values already quoted. The brackets around it keep an OR inside from escaping
// the ProgramID condition. Empty text adds no condition.
QHash<qint32, LatestAssessment> ProgramLatestAssessments(qint32 programId,
                                                         const QString &classCondition)
{
    return latestAssessmentsOf(
        QStringLiteral("SELECT Bookings.StudentID FROM Bookings INNER JOIN Classes ON "
                       "Bookings.ClassID = Classes.ClassID WHERE Classes.ProgramID=") +
        Global::SqlNumber(programId) +
        (classCondition.isEmpty() ? QString()
                                  : QStringLiteral(" AND (") + classCondition + QLatin1Char(')')));
}

// --- Award levels.

QString LevelListText(const QString &description, qint32 levelId)
{
    // Gives "Bronze (ID#4)" for level 4, so that levels of one description stay distinct in a
    // list.
    return description + QStringLiteral(" (ID#") + QString::number(levelId) + QLatin1Char(')');
}

// Pairs the shown text with the LevelID, so a caller need not read the id back out of the text.
QList<QPair<QString, qint32>> LevelListEntries(bool hideInactive)
{
    Rs rs = open(hideInactive ? QStringLiteral("SELECT Levels.* FROM Levels WHERE Inactive = 0;")
                              : QStringLiteral("SELECT Levels.* FROM Levels;"));
    QList<QPair<QString, qint32>> out;
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 id = number(rs->value(0));
        out.append({LevelListText(text(rs->value(1)), id), id});
    }
    return out;
}

// Reads the columns in the positions that SaveLevel writes: 1 description, 2 duration unit, 3
// duration value, 4 inactive, 5 sequence. A change to one of the two needs the same change in the
// other.
std::optional<Level> FindLevel(qint32 levelId)
{
    Rs rs = open(QStringLiteral("SELECT Levels.* FROM Levels WHERE LevelID=") +
                 Global::SqlNumber(levelId) + QStringLiteral(";"));
    if (rs->eof())
        return std::nullopt;
    Level level;
    level.id = levelId;
    level.description = text(rs->value(1));
    level.durationUnit = text(rs->value(2));
    level.durationValue = text(rs->value(3));
    // Only 1 means inactive; Null reads as 0 and leaves the level active.
    level.inactive = number(rs->value(4)) == 1;
    level.sequence = text(rs->value(5));
    return level;
}

QStringList LevelCriteria(qint32 levelId)
{
    Rs rs = open(QStringLiteral("SELECT LevelCriterion.* FROM LevelCriterion WHERE Level=") +
                 Global::SqlNumber(levelId) + QStringLiteral(" ORDER BY LevelCritID;"));
    // A level without criteria and a level that does not exist both give an empty list.
    QStringList out;
    for (; !rs->eof(); rs->moveNext())
        out << text(rs->value(2));
    return out;
}

// levelId goes in and out: 0 adds a level and receives the new id, any other value changes that
// level. It keeps its value unless the result is Saved.
LevelSaveResult SaveLevel(qint32 &levelId, const LevelEntry &entry)
{
    // The number boxes are checked before anything is written; an award lasts no
    // negative time.
    if (!entry.durationValue.isEmpty()) {
        // "12" and "0" pass, while "-1" and text that is no whole number give BadDuration.
        const std::optional<qint32> duration = core::ReadWholeNumber(entry.durationValue);
        if (!duration || *duration < 0)
            return LevelSaveResult::BadDuration;
    }
    // A sequence must be a whole number too, but unlike the duration it may be negative.
    if (!entry.sequence.isEmpty() && !core::ReadWholeNumber(entry.sequence))
        return LevelSaveResult::BadSequence;
    const bool adding = levelId == 0;
    // For a new level the condition LevelID=0 is there to open the table's columns for addNew, not
    // to find a row.
    Rs rs = open(adding ? QStringLiteral("SELECT Levels.* FROM Levels WHERE LevelID=0;")
                        : QStringLiteral("SELECT Levels.* FROM Levels WHERE LevelID=") +
                              Global::SqlNumber(levelId) + QStringLiteral(";"));
    if (adding)
        rs->addNew();
    else if (rs->eof())
        return LevelSaveResult::NotFound;
    try {
        // An empty description, duration or sequence is not written: the column of a new level
        // stays unset, and that of an existing level keeps its value.
        if (!entry.description.isEmpty())
            rs->setValue(1, entry.description);
        if (!entry.durationValue.isEmpty())
            rs->setValue(3, entry.durationValue);
        if (!entry.sequence.isEmpty())
            rs->setValue(5, entry.sequence);
        // On a change the unit is written even when empty, which lets it be cleared; on a new
        // level an empty one is left unset.
        if (!adding || !entry.durationUnit.isEmpty())
            rs->setValue(2, entry.durationUnit);
        rs->setValue(4, entry.inactive ? 1 : 0);
        rs->update();
    } catch (const jet::Error &e) {
        // Drops the half-made edit before the recordset is left, whether the failure becomes
        // Duplicate or is passed on.
        rs->cancelUpdate();
        if (e.isDuplicateKey())
            return LevelSaveResult::Duplicate;
        throw;
    } catch (...) {
        rs->cancelUpdate();
        throw;
    }
    // Read after the update, when the row of a new level has its id.
    levelId = number(rs->value(0));
    return LevelSaveResult::Saved;
}

int CountLevelAssessments(qint32 levelId)
{
    Rs rs = open(QStringLiteral("SELECT Count(*) FROM Assessments WHERE LevelID=") +
                 Global::SqlNumber(levelId) + QStringLiteral(";"));
    // Count(*) gives one row even when nothing matches, so no test for an empty result is needed.
    return number(rs->value(0));
}

// A level that some assessment uses is refused, whatever the state of that assessment. The count
// runs in the transaction of the deletion, so the check and the delete belong together.
LevelDeletion DeleteLevel(qint32 levelId)
{
    Global::DbTransaction transaction;
    if (CountLevelAssessments(levelId) > 0)
        return LevelDeletion::InUse;
    Rs rs = open(QStringLiteral("SELECT Levels.* FROM Levels WHERE LevelID=") +
                 Global::SqlNumber(levelId) + QStringLiteral(";"));
    if (rs->eof())
        return LevelDeletion::Missing;
    rs->deleteRecord();
    transaction.commit();
    return LevelDeletion::Deleted;
}

// False when the level has gone, for instance deleted on another workstation while its criteria
// were on screen. The name is not compared with those already there, so a level can hold the same
// name twice.
bool AddCriterion(qint32 levelId, const QString &name)
{
    Global::DbTransaction transaction;
    if (open(QStringLiteral("SELECT LevelID FROM Levels WHERE LevelID=") +
             Global::SqlNumber(levelId) + QStringLiteral(";"))
            ->eof())
        return false;
    Rs rs = open(QStringLiteral("SELECT LevelCriterion.* FROM LevelCriterion WHERE LevelCritID=0;"));
    rs->addNew();
    // Column 1 is Level, the link by which LevelCriteria finds the row again.
    rs->setValue(1, levelId);
    setText(*rs, QStringLiteral("CriterionName"), name);
    rs->update();
    rs->close();
    transaction.commit();
    return true;
}

// Removes one row at most: of two criteria with the same name the one with the lower LevelCritID
// goes and the other stays. False means no such name.
bool DeleteCriterion(qint32 levelId, const QString &name)
{
    Global::DbTransaction transaction;
    Rs rs = open(QStringLiteral("SELECT LevelCriterion.* FROM LevelCriterion WHERE Level=") +
                 Global::SqlNumber(levelId) + QStringLiteral(" ORDER BY LevelCritID;"));
    for (; !rs->eof(); rs->moveNext()) {
        // Compared here and not in the statement: QString's comparison heeds case, whereas text
        // comparison in Jet SQL does not.
        if (text(rs->value(2)) == name) {
            rs->deleteRecord();
            rs->close();
            transaction.commit();
            return true;
        }
    }
    return false;
}

// TOP 1 keeps the statement from reading the whole table when one row answers the question.
bool AnyLevels()
{
    return !open(QStringLiteral("SELECT TOP 1 LevelID FROM Levels;"))->eof();
}

bool AnyCriteria()
{
    return !open(QStringLiteral("SELECT TOP 1 LevelCritID FROM LevelCriterion;"))->eof();
}

// --- Entering the class assessment.

QList<QPair<QString, qint32>> ProgramsToAssess()
{
    // An inactive program stays in the list as long as one of its classes has an assessment below
    // state 2, so that work already begun can still be finished.
    Rs rs = open(QStringLiteral(
        "SELECT Programs.* FROM Programs WHERE (Inactive = 0) OR (Programs.ProgramID IN (SELECT "
        "Classes.ProgramID FROM Classes, Assessments AS aa WHERE (aa.ClassID = Classes.ClassID) "
        "AND (Classes.ProgramID = Programs.ProgramID) AND (aa.Processed < 2)));"));
    QList<QPair<QString, qint32>> out;
    for (; !rs->eof(); rs->moveNext())
        out.append({text(rs->value(1)), number(rs->value(0))});
    return out;
}

QList<Employee> EmployeesToAssess()
{
    // The Is Null test is needed because Null <> 'Y' is not true in SQL; without it everyone with
    // an unset Special would be missing from the list.
    Rs rs = open(QStringLiteral(
        "SELECT Instructors.InstructorID, Students.[First Name], Students.[Last Name] FROM "
        "Students INNER JOIN Instructors ON Students.StudentID = Instructors.StudentID WHERE "
        "Students.Inactive = 0 AND (Students.Special Is Null OR Students.Special <> 'Y');"));
    QList<Employee> out;
    for (; !rs->eof(); rs->moveNext())
        out.append({number(rs->value(0)),
                    text(rs->value(1)) + QLatin1Char(' ') + text(rs->value(2))});
    return out;
}

// --- The class assessment window's lists.

QList<Employee> ProgramInstructors(qint32 programId)
{
    // The nested IN conditions, used in place of joins, list an instructor once however many of
    // the program's classes they teach.
    Rs rs =
        open(QStringLiteral("SELECT Instructors.InstructorID, Students.[First Name], "
                            "Students.[Last Name] FROM Students INNER "
                            "JOIN Instructors ON Students.StudentID = Instructors.StudentID WHERE "
                            "Students.Inactive = 0 AND InstructorID IN (SELECT InstructorID FROM "
                            "InstructorLink WHERE ClassID IN (SELECT ClassID FROM Classes WHERE "
                            "ProgramID = ") +
             Global::SqlNumber(programId) + QStringLiteral("));"));
    QList<Employee> out;
    for (; !rs->eof(); rs->moveNext())
        out.append(
            {number(rs->value(0)), text(rs->value(1)) + QLatin1Char(' ') + text(rs->value(2))});
    return out;
}

// An empty dayName means every day and instructorId 0 every instructor; each filter is added to
// the statement only when it is given.
QList<ClassEntry> ClassList(qint32 programId, const QString &dayName, qint32 instructorId)
{
    const QString program = Global::SqlNumber(programId);
    // Every instructor of the program's classes in one statement, in the order the
    // class captions have always named them.
    QHash<qint32, QStringList> names;
    {
        Rs rs = open(QStringLiteral(
                         "SELECT InstructorLink.ClassID, Students.[First Name], "
                         "Students.[Last Name] FROM Students INNER JOIN (InstructorLink INNER "
                         "JOIN Instructors ON InstructorLink.InstructorID = "
                         "Instructors.InstructorID) ON Students.StudentID = Instructors.StudentID "
                         "WHERE InstructorLink.ClassID IN (SELECT ClassID FROM Classes WHERE "
                         "ProgramID = ") +
                     program +
                     QStringLiteral(") ORDER BY InstructorLink.ClassID, InstructorLink.InstructorID;"));
        // The hash makes an empty list at the first name of a class, and later names are appended
        // in InstructorID order.
        for (; !rs->eof(); rs->moveNext())
            names[number(rs->value(0))]
                << text(rs->value(1)) + QLatin1Char(' ') + text(rs->value(2));
    }

    // The inner join with Days leaves out a class whose day is not in that table, and the second
    // condition one whose day has a negative Sequence.
    QString sql = QStringLiteral(
                      "SELECT Classes.ClassID, Classes.Description, Classes.[Day], Classes.[Time] "
                      "FROM Classes INNER JOIN Days ON Classes.[Day] = Days.DayName WHERE "
                      "(Classes.ProgramID = ") +
                  program + QStringLiteral(") AND (Days.Sequence >= 0)");
    if (!dayName.isEmpty())
        sql += QStringLiteral(" AND (Classes.[Day] = ") + Global::SqlText(dayName) +
               QStringLiteral(")");
    // Narrows only which classes appear. The names were read before without this filter, so a
    // caption still lists the other instructors of a shared class.
    if (instructorId != 0)
        sql += QStringLiteral(" AND (Classes.ClassID IN (SELECT ClassID FROM InstructorLink "
                              "WHERE InstructorID = ") +
               Global::SqlNumber(instructorId) + QStringLiteral("))");
    // Sorting by the day's Sequence gives the order set in Days, where sorting by name would put
    // Friday before Monday.
    sql += QStringLiteral(" ORDER BY Days.Sequence, Classes.[Time];");

    QList<ClassEntry> out;
    for (Rs rs = open(sql); !rs->eof(); rs->moveNext()) {
        const qint32 classId = number(rs->value(0));
        // value() gives an empty list for a class without instructors, and the caption then says
        // "(none)".
        const QStringList who = names.value(classId);
        // An example of the caption: "Monday 09:30 AM Beginners [(none)]  (CID#12)". Two
        // instructors are joined with " and " inside the square brackets.
        out.append({classId, text(rs->value(2)) + QLatin1Char(' ') +
                                 vb::Format(rs->value(3), QStringLiteral("hh:mm AMPM")) +
                                 QLatin1Char(' ') + text(rs->value(1)) + QStringLiteral(" [") +
                                 (who.isEmpty() ? QStringLiteral("(none)")
                                                : who.join(QStringLiteral(" and "))) +
                                 QStringLiteral("]  (CID#") + QString::number(classId) +
                                 QLatin1Char(')')});
    }
    return out;
}

// Gives the students booked as Confirmed or Tentative who have no assessment above state 0 in this
// class. A result in another class does not remove a student, and one whose assessment was reset
// here is offered again.
QList<StudentEntry> UnassessedStudents(qint32 classId)
{
    const QString cls = Global::SqlNumber(classId);
    Rs rs = open(QStringLiteral("SELECT Students.StudentID, Students.[First Name], "
                                "Students.[Last Name] FROM Students, Bookings WHERE "
                                "(Students.StudentID = Bookings.StudentID) AND (Bookings.ClassID = ") +
                 cls +
                 QStringLiteral(") AND ((Bookings.Status = 'Confirmed') OR (Bookings.Status = "
                                "'Tentative')) AND (Bookings.StudentID NOT IN (SELECT StudentID "
                                "FROM Assessments WHERE (Assessments.Processed > 0) AND "
                                "(Assessments.ClassID = ") +
                 cls +
                 QStringLiteral("))) ORDER BY Students.[First Name], Students.[Last Name];"));
    QList<StudentEntry> out;
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 student = number(rs->value(0));
        // Gives "First Last (SID7)"; the id tells apart two students of one name.
        out.append({text(rs->value(1)) + QLatin1Char(' ') + text(rs->value(2)) +
                        QStringLiteral(" (SID") + QString::number(student) + QLatin1Char(')'),
                    student});
    }
    return out;
}

// Takes state 1 alone, so both finalised assessments and those without a result are left out.
// These entries are what can be reset or finalised.
QList<StudentEntry> UnfinalisedAssessments(qint32 classId)
{
    Rs rs = open(WithNames + QStringLiteral(" AND Assessments.ClassID = ") +
                 Global::SqlNumber(classId) + QStringLiteral(" AND Assessments.Processed = 1;"));
    QList<StudentEntry> out;
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 assessment = number(rs->value(0));
        // Columns 11 and 12 are the student's names that WithNames adds after the eleven
        // Assessments columns.
        out.append({AssessmentListText(text(rs->value(11)), text(rs->value(12)), assessment),
                    number(rs->value(1)), assessment});
    }
    return out;
}

// Takes an assessed sheet back to state 0 and keeps its row: student, instructor, class and date
// stay, while the state, the level, the notes and the criteria are cleared.
ResetResult ResetAssessment(qint32 assessmentId)
{
    const QString id = Global::SqlNumber(assessmentId);
    Global::DbTransaction transaction;
    Rs rs = open(QStringLiteral("SELECT Assessments.* FROM Assessments WHERE AssessmentID = ") + id +
                 QStringLiteral(";"));
    if (rs->eof())
        return ResetResult::Missing;
    // The list offered it as assessed; another workstation may have finalised it since.
    if (number(rs->value(9)) != Assessed)
        return ResetResult::Finalised;
    rs->setValue(9, 0);
    rs->setValue(4, 0);
    rs->setValue(5, QStringLiteral(""));
    rs->update();
    // The criteria go before the commit, so no reset assessment is left with the marks of its
    // former level.
    Global::DbConnection().execute(
        Global::AdaptSql(QStringLiteral("DELETE FROM AssessCrit WHERE AssessmentID = ") + id +
                         QStringLiteral(";")));
    transaction.commit();
    return ResetResult::Reset;
}

// Finalises all listed assessments or none. When the third of five was changed elsewhere, the two
// already updated are undone, count is 0 and changed names the third.
FinaliseOutcome FinaliseClass(qint32 classId, const QList<qint32> &listed)
{
    FinaliseOutcome done;
    Global::DbTransaction transaction;
    for (const qint32 assessmentId : listed) {
        Rs rs = open(QStringLiteral("SELECT Assessments.* FROM Assessments WHERE AssessmentID = ") +
                     Global::SqlNumber(assessmentId) + QStringLiteral(";"));
        // Each row is read again because the list may be old: it must still exist, still be
        // assessed and still belong to this class.
        if (rs->eof() || number(rs->value(9)) != Assessed || number(rs->value(10)) != classId) {
            done.changed = assessmentId;
            // The earlier updates are about to be undone, so the count made so far must not reach
            // the caller.
            done.count = 0;
            return done; // rolled back as the transaction ends
        }
        rs->setValue(9, int(AssessmentState::Finalised));
        rs->update();
        ++done.count;
    }
    transaction.commit();
    return done;
}

// Deletes only an assessment that is still merely placed; one assessed in the meantime gives false
// and keeps its row.
bool RemovePlacedStudent(qint32 assessmentId)
{
    Global::DbTransaction transaction;
    Rs rs = open(QStringLiteral("SELECT Assessments.* FROM Assessments WHERE AssessmentID = ") +
                 Global::SqlNumber(assessmentId) + QStringLiteral(";"));
    if (rs->eof() || number(rs->value(9)) != Placed)
        return false;
    rs->deleteRecord();
    rs->close();
    transaction.commit();
    return true;
}

// --- Placing a student for assessment.

StudentEntry PlacedStudent::entry() const
{
    return {AssessmentListText(firstName, lastName, assessmentId), studentId, assessmentId};
}

// When the student no longer exists, the result carries only the studentId and nothing is written.
PlacedStudent PlaceStudent(qint32 studentId, qint32 instructorId, qint32 classId)
{
    PlacedStudent placed;
    placed.studentId = studentId;
    // The student chosen from a list filled earlier is read again with the write.
    Global::DbTransaction transaction;
    {
        // The inner block ends the reading of the student before the new row is begun.
        Rs who = open(QStringLiteral("SELECT [First Name], [Last Name] FROM Students WHERE "
                                     "StudentID=") +
                      Global::SqlNumber(studentId) + QStringLiteral(";"));
        if (who->eof())
            return placed;
        placed.firstName = text(who->value(0));
        placed.lastName = text(who->value(1));
    }
    // No row is wanted here: the recordset only serves addNew. The level, date and pass level are
    // left for the sheet to fill in.
    Rs rs = open(QStringLiteral("SELECT Assessments.* FROM Assessments WHERE AssessmentID=0;"));
    rs->addNew();
    rs->setValue(1, studentId);
    rs->setValue(3, instructorId);
    rs->setValue(9, int(Placed));
    rs->setValue(10, classId);
    rs->update();
    // The id exists only once update has stored the row, so it is read after that and before the
    // recordset is closed.
    placed.assessmentId = number(rs->value(0));
    rs->close();
    transaction.commit();
    return placed;
}

// --- The assessment sheet.

std::optional<Sheet> LoadSheet(qint32 assessmentId)
{
    Rs rs = open(QStringLiteral("SELECT Assessments.* FROM Assessments WHERE AssessmentID = ") +
                 Global::SqlNumber(assessmentId) + QStringLiteral(";"));
    if (rs->eof())
        return std::nullopt;
    Sheet sheet;
    sheet.assessmentId = assessmentId;
    // Read through the join with Students, so it is 0 when the student's row has gone even though
    // the assessment still names one.
    sheet.studentId = GetAssessmentStudentID(assessmentId);
    sheet.instructorId = number(rs->value(3));
    sheet.classId = number(rs->value(10));
    sheet.levelId = number(rs->value(4));
    sheet.notes = text(rs->value(5));
    sheet.date = text(rs->value(2));
    sheet.renewalDate = text(rs->value(6));
    sheet.comment = text(rs->value(11));
    sheet.processed = number(rs->value(9));
    // Taken from the same open row as the fields above. SaveSheet compares it with the stored rows
    // to notice a change made since this load.
    sheet.stored = storedSheet(*rs, assessmentId);
    return sheet;
}

QList<Criterion> SheetCriteria(qint32 assessmentId)
{
    Rs rs = open(QStringLiteral("SELECT AssessCrit.* FROM AssessCrit WHERE AssessmentID=") +
                 Global::SqlNumber(assessmentId) + QStringLiteral(" ORDER BY AssessCritID;"));
    QList<Criterion> out;
    // Only a stored 1 counts as attained; Null and other numbers do not.
    for (; !rs->eof(); rs->moveNext())
        out.append({text(rs->value(2)), number(rs->value(3)) == 1});
    return out;
}

// The month is written as a name, so day and month cannot be confused when SaveSheet turns the
// text back into a date.
QString TodayText()
{
    return vb::Format(vb::Date(), QStringLiteral("dd-mmm-yyyy"));
}

// Checks the entries, then the stored rows, then writes the assessment and its criteria as one
// unit. assessmentId 0 adds an assessment, any other value changes that one. On success the sheet
// receives its id and a new stored text, so it can be saved again.
SheetSaveResult SaveSheet(Sheet &sheet, const QList<Criterion> &criteria)
{
    if (!sheet.date.isEmpty() && !vb::IsDate(sheet.date))
        return SheetSaveResult::BadDate;
    if (!sheet.renewalDate.isEmpty() && !vb::IsDate(sheet.renewalDate))
        return SheetSaveResult::BadExpiry;
    if (sheet.levelId == 0)
        return SheetSaveResult::NoLevel;
    // Fills the date in the caller's sheet, where it stays even if a later check refuses the save.
    if (sheet.date.isEmpty())
        sheet.date = TodayText();

    Global::DbTransaction transaction;
    const bool adding = sheet.assessmentId == 0;
    Rs rs = open(QStringLiteral("SELECT Assessments.* FROM Assessments WHERE AssessmentID = ") +
                 Global::SqlNumber(sheet.assessmentId) + QStringLiteral(";"));
    if (adding) {
        // Offered as unassessed in the class: one assessed there since (another sheet, here
        // or on another workstation) gets no second assessment.
        Rs assessed =
            open(QStringLiteral("SELECT AssessmentID FROM Assessments WHERE "
                                "(StudentID = ") +
                 Global::SqlNumber(sheet.studentId) + QStringLiteral(") AND (ClassID = ") +
                 Global::SqlNumber(sheet.classId) + QStringLiteral(") AND (Processed > 0);"));
        // Any state above 0 counts, so a finalised assessment blocks a second one as well.
        if (!assessed->eof())
            return SheetSaveResult::AlreadyAssessed;
        assessed->close();
        rs->addNew();
        rs->setValue(9, int(Assessed));
    } else if (rs->eof()) {
        return SheetSaveResult::Missing;
    } else if (number(rs->value(9)) != sheet.processed) {
        // The state is also part of the text compared next. Testing it first gives a reset or
        // finalised assessment its own result instead of the general Changed.
        return SheetSaveResult::StateChanged;
    } else if (!sheet.stored.isEmpty() && storedSheet(*rs, sheet.assessmentId) != sheet.stored) {
        // An empty stored text means there is nothing to compare with, and the test is then
        // skipped.
        return SheetSaveResult::Changed;
    }
    QList<bool> attained;
    for (const Criterion &c : criteria)
        attained << c.attained;
    rs->setValue(1, sheet.studentId);
    // CDate cannot meet an unreadable date here, since IsDate was asked above and an empty date
    // was replaced.
    rs->setValue(2, vb::CDate(sheet.date));
    rs->setValue(3, sheet.instructorId);
    rs->setValue(4, sheet.levelId);
    // A null QString is turned into an empty one so that the column receives empty text.
    rs->setValue(5, sheet.notes.isNull() ? QStringLiteral("") : sheet.notes);
    if (!sheet.renewalDate.isEmpty())
        rs->setValue(6, vb::CDate(sheet.renewalDate));
    // The pass level comes from the criteria and not from the sheet: with three criteria, one of
    // them not attained, 0 is stored.
    rs->setValue(8, PassLevelFor(attained));
    rs->setValue(10, sheet.classId);
    rs->setValue(11, sheet.comment.isNull() ? QStringLiteral("") : sheet.comment);
    rs->update();
    // The criteria below need this id, so the assessment has to be stored first; for a new one it
    // does not exist earlier.
    const qint32 id = number(rs->value(0));

    const QString key = Global::SqlNumber(id);
    jet::Connection &db = Global::DbConnection();
    // The old criteria are removed and the given list is written in full, which also covers
    // criteria that were dropped, added or moved. Their AssessCritIDs therefore differ after each
    // save.
    db.execute(Global::AdaptSql(QStringLiteral("DELETE FROM AssessCrit WHERE AssessmentID = ") +
                                key + QStringLiteral(";")));
    // One statement of one shape per criterion, written in list order (their
    // AssessCritIDs keep it); nothing is read back.
    for (const Criterion &c : criteria)
        db.execute(Global::AdaptSql(
            QStringLiteral("INSERT INTO AssessCrit (AssessmentID, [Text], Attained) VALUES (") +
            key + QStringLiteral(", ") + Global::SqlText(c.text) + QStringLiteral(", ") +
            Global::SqlNumber(c.attained ? 1 : 0) + QStringLiteral(");")));
    // What this sheet now holds is what it was saved as.
    Rs saved = open(QStringLiteral("SELECT Assessments.* FROM Assessments WHERE AssessmentID = ") +
                    key + QStringLiteral(";"));
    // Has to be read after the criteria are inserted, because they are part of the text. Without
    // it the next save from the same window would find its own changes and answer Changed.
    const QString stored = storedSheet(*saved, id);
    saved->close();
    transaction.commit();
    // Set only after the commit, so a save that fails leaves the sheet with the id and the stored
    // text it came with.
    sheet.assessmentId = id;
    sheet.stored = stored;
    return SheetSaveResult::Saved;
}

} // namespace imodAssessments
