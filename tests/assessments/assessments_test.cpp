/*
 * Checks the assessment functions against a real data file: each test inserts rows through the
 * fixture, calls the function and then reads the result back, often with SQL of its own. An
 * assessment moves through Processed 0 (placed), 1 (assessed) and 2 (finalised), and most of the
 * lists and refusals checked here depend on that state. Results covers the lookups of a student's
 * last result, and Sheets covers saving an assessment with its criteria. The tests in between
 * cover levels, criteria, the class window's lists, placing, resetting and finalising. Several
 * tests make a write fail on purpose, to show that a function leaves all of its rows changed or
 * none of them.
 */
#include "assessments/assessmentfixture.h"
#include "assessments/imodassessments.h"
#include "platform/jet/sql/error.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"

#include <QFile>
#include <sqlite3.h>

using namespace imodAssessments;

namespace {

// Each entry of a student list as "text studentId/assessmentId".
QStringList entries(const QList<StudentEntry> &list)
{
    // Both ids are appended to the text, so one comparison covers what the user sees and the ids
    // carried behind it. An unassessed student shows as "Ann Lee (SID5) 5/0", with 0 for no
    // assessment.
    QStringList out;
    for (const StudentEntry &e : list)
        out << e.text + QStringLiteral(" %1/%2").arg(e.studentId).arg(e.assessmentId);
    return out;
}

// Gives each test one student, one level and one class in a program. No assessment is added here,
// so a test starts without any result for the student.
class Results : public AssessmentTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, as the inserts below work on the data file it
        // prepares.
        AssessmentTest::SetUp();
        ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
        starfish = addLevel(QStringLiteral("Starfish"));
        program = addProgram(QStringLiteral("Term 1"));
        cls = addClass(program);
    }
    qint32 ann = 0, starfish = 0, program = 0, cls = 0;
};

// One assessment row of a case: its date ("" none), state, pass mark (-1 Null) and
// whether its level still exists.
struct Row
{
    const char *date;
    int processed;
    int pass;
    // False makes the test store LevelID 999, which no level has, and so stands for a level
    // deleted after the assessment. The default lets the other cases leave it out.
    bool levelKept = true;
};

// One student's rows and what the four lookups must give for them. An expected "-" means there is
// nothing to show, while an empty level text means the assessment was found but its level was not.
struct LastResultCase
{
    const char *name;
    std::vector<Row> rows;
    int latest; // index into rows, -1 for none
    const char *level, *date, *result;
};

} // namespace

TEST_F(Results, LastResultOfAStudent)
{
    // Only states 1 and 2 count as a result, and the latest date wins over the higher state: in
    // "the later of two" the row of 5 May in state 1 beats the one of 1 March in state 2. A pass
    // mark of 0 reads "Not Yet Competent", whereas 1 and Null both read "Achieved". A missing date
    // gives "-" but does not stop the row from being the last result.
    const LastResultCase cases[] = {
        {"none", {}, -1, "-", "-", "-"},
        {"only placed", {{"2026-03-01", 0, 1}}, -1, "-", "-", "-"},
        {"the later of two",
         {{"2026-03-01", 2, 1}, {"2026-05-05", 1, 0}},
         1,
         "Starfish",
         "05/05/2026",
         "Not Yet Competent"},
        {"a later placement is no result",
         {{"2026-03-01", 2, 1}, {"2026-06-01", 0, 0}},
         0,
         "Starfish",
         "01/03/2026",
         "Achieved"},
        {"deleted level", {{"2026-03-01", 2, 0, false}}, 0, "", "01/03/2026", "Not Yet Competent"},
        {"no date", {{"", 1, 1}}, 0, "Starfish", "-", "Achieved"},
        {"empty pass mark", {{"2026-03-01", 2, -1}}, 0, "Starfish", "01/03/2026", "Achieved"},
    };
    for (const LastResultCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one student, so rows left from the case before would compete for the
        // latest result.
        exec(QStringLiteral("DELETE FROM Assessments"));
        std::vector<qint32> ids;
        for (const Row &r : c.rows)
            ids.push_back(addAssessment(ann, cls, r.levelKept ? starfish : 999, r.processed,
                                        QString::fromLatin1(r.date), r.pass));
        // The class passed is not the one the rows were entered in, yet they must be found: the
        // last result is looked for across classes.
        const qint32 last = GetLastAssessmentID(cls + 100, ann);
        // The index from the case is turned into the id the insert returned. With no result the id
        // is 0, and the three lookups below must answer "-" for that 0 rather than fail.
        EXPECT_EQ(last, c.latest < 0 ? 0 : ids[c.latest]);
        EXPECT_EQ(GetAssessmentLevelName(last), QString::fromLatin1(c.level));
        EXPECT_EQ(GetAssessmentDate(last), QString::fromLatin1(c.date));
        EXPECT_EQ(GetAssessmentResult(last), QString::fromLatin1(c.result));
    }
}

TEST_F(Results, ListTextAndStudentOfAnAssessment)
{
    const qint32 id = addAssessment(ann, cls, starfish, 1);
    const QString text = QStringLiteral("Ann Lee (AID%1)").arg(id);
    EXPECT_EQ(AssessmentListText(QStringLiteral("Ann"), QStringLiteral("Lee"), id), text);
    EXPECT_EQ(GetAssessmentStudentID(id), ann);
    // The id after the newest one has no row, and the answer for an unknown assessment is 0.
    EXPECT_EQ(GetAssessmentStudentID(id + 1), 0);

    // With the student's row gone the answer is 0 as well, so a caller gets an id only for a
    // student who still exists.
    exec(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(ann));
    EXPECT_EQ(GetAssessmentStudentID(id), 0);
}

// 40000 does not fit a signed 16-bit number, where it would turn into -25536. The id is written
// explicitly, because counting up to it would take thousands of rows.
TEST_F(Results, IdsAbove32767AreCarried)
{
    exec(QStringLiteral("INSERT INTO Assessments (AssessmentID, StudentID, [Date], LevelID, "
                        "PassLevel, Processed, ClassID) VALUES (40000, %1, #2026-03-01#, %2, 1, "
                        "2, %3)")
             .arg(ann)
             .arg(starfish)
             .arg(cls));
    EXPECT_EQ(GetLastAssessmentID(0, ann), 40000);
    // The row starts as finalised, which is enough for the last result, but the unfinalised list
    // takes only state 1, so it is lowered before the second check.
    exec(QStringLiteral("UPDATE Assessments SET Processed = 1 WHERE AssessmentID = 40000"));
    EXPECT_EQ(entries(UnfinalisedAssessments(cls)),
              QStringList{QStringLiteral("Ann Lee (AID40000) %1/40000").arg(ann)});
}

// --- Award levels.

TEST_F(AssessmentTest, LevelsAreAddedUpdatedAndRefusedByName)
{
    // An id of 0 asks for a new level, and SaveLevel writes the new LevelID back into the
    // variable. The name holds apostrophes and markup characters that must come back unchanged.
    qint32 id = 0;
    ASSERT_EQ(SaveLevel(id, {QStringLiteral("O'Brien's <b>&"), QStringLiteral("Forever"), {},
                             QStringLiteral("3"), false}),
              LevelSaveResult::Saved);
    ASSERT_GT(id, 0);
    // The empty duration value of a "Forever" level is stored as Null, not as 0 or an empty text.
    EXPECT_TRUE(value(QStringLiteral("SELECT DurationValue FROM Levels WHERE LevelID=%1").arg(id))
                    .isNull());
    const auto shown = FindLevel(id);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->description, QStringLiteral("O'Brien's <b>&"));
    EXPECT_EQ(shown->durationUnit, QStringLiteral("Forever"));
    EXPECT_EQ(shown->sequence, QStringLiteral("3"));
    EXPECT_FALSE(FindLevel(id + 1));

    // Emptied boxes keep what is stored; the unit is always written.
    qint32 same = id;
    ASSERT_EQ(SaveLevel(same, {{}, QStringLiteral("Years"), QStringLiteral("2"), {}, true}),
              LevelSaveResult::Saved);
    EXPECT_EQ(same, id);
    // The description box was empty in this save, so the old name must still be there when the
    // list text is checked below.
    const auto edited = FindLevel(id);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->durationUnit, QStringLiteral("Years"));
    EXPECT_EQ(edited->durationValue, QStringLiteral("2"));
    EXPECT_TRUE(edited->inactive);
    // True leaves out inactive levels, and the only level has just been made inactive. With false
    // it is listed again, its id both in the text and beside it.
    EXPECT_TRUE(LevelListEntries(true).isEmpty());
    const QList<QPair<QString, qint32>> all{{QStringLiteral("O'Brien's <b>& (ID#%1)").arg(id), id}};
    EXPECT_EQ(LevelListEntries(false), all);

    // Names are compared without regard to case, so "o'brien's" collides with "O'Brien's" even
    // though that level is now inactive. The count of 1 shows that no row was added.
    qint32 other = 0;
    EXPECT_EQ(SaveLevel(other, {QStringLiteral("o'brien's <b>&"), {}, {}, {}, false}),
              LevelSaveResult::Duplicate);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Levels")), 1);
    // Renaming follows the same rule as adding: an existing level cannot take another one's name,
    // and its own name stays as it was.
    other = addLevel(QStringLiteral("Turtle"));
    EXPECT_EQ(SaveLevel(other, {QStringLiteral("O'Brien's <b>&"), {}, {}, {}, false}),
              LevelSaveResult::Duplicate);
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM Levels WHERE LevelID=%1").arg(other)),
              QStringLiteral("Turtle"));

    // No level has this id. The save must report that and not fall back to adding a level, which
    // would bring back one deleted elsewhere.
    qint32 gone = other + 10;
    EXPECT_EQ(SaveLevel(gone, {QStringLiteral("Whale"), {}, {}, {}, false}),
              LevelSaveResult::NotFound);

    // A write the file refuses for another cause carries the same engine number: it is
    // passed on, not told as a repeated name.
    sqlite3 *db = nullptr;
    // A second connection to the same file plants a trigger that aborts each insert into Levels.
    // SQLite reports RAISE(ABORT) as a constraint error, the same class of error that a breached
    // unique index gives, so the error number alone cannot prove a repeated name.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER Refuse BEFORE INSERT ON Levels BEGIN SELECT "
                           "RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    qint32 refused = 0;
    // "Whale" is not in the table, since the save above that used it was refused, so Duplicate
    // would be a wrong answer here and the error must reach the caller.
    EXPECT_THROW(SaveLevel(refused, {QStringLiteral("Whale"), {}, {}, {}, false}), jet::Error);
    // The trigger is stored in the file itself and would outlive this connection, so it is dropped
    // before closing.
    sqlite3_exec(db, "DROP TRIGGER Refuse;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

TEST_F(AssessmentTest, CriteriaOfALevel)
{
    const qint32 level = addLevel(QStringLiteral("Starfish"));
    const qint32 other = addLevel(QStringLiteral("Turtle"));
    // The semicolon, double quotes and hash could each break a list or an SQL literal, and the
    // text must come back exactly as entered.
    AddCriterion(level, QStringLiteral("Float; 5 \"secs\" #1"));
    AddCriterion(level, QStringLiteral("Kick"));
    // The same criterion may be entered twice for a level; both rows are kept and listed.
    AddCriterion(level, QStringLiteral("Kick"));
    AddCriterion(other, QStringLiteral("Kick"));
    EXPECT_EQ(LevelCriteria(level), (QStringList{QStringLiteral("Float; 5 \"secs\" #1"),
                                                 QStringLiteral("Kick"), QStringLiteral("Kick")}));
    // Of two equal rows only one is deleted: the list goes from Float, Kick, Kick to Float, Kick.
    // The other level's "Kick" must stay.
    EXPECT_TRUE(DeleteCriterion(level, QStringLiteral("Kick")));
    EXPECT_EQ(LevelCriteria(level),
              (QStringList{QStringLiteral("Float; 5 \"secs\" #1"), QStringLiteral("Kick")}));
    EXPECT_EQ(LevelCriteria(other), QStringList{QStringLiteral("Kick")});
    // The text differs from "Kick" in case and by a trailing space, so nothing matches and false
    // is returned.
    EXPECT_FALSE(DeleteCriterion(level, QStringLiteral("kick ")));

    // Deleting the level leaves its criteria; a level deleted (on another workstation)
    // gets no criterion.
    EXPECT_EQ(DeleteLevel(level), LevelDeletion::Deleted);
    // Deleting the same level again finds no row and says so, which lets a caller tell this from a
    // deletion of its own.
    EXPECT_EQ(DeleteLevel(level), LevelDeletion::Missing);
    EXPECT_EQ(LevelCriteria(level).size(), 2);
    EXPECT_FALSE(AddCriterion(level, QStringLiteral("Glide")));
    EXPECT_EQ(LevelCriteria(level).size(), 2);
}

// --- Entering and the class assessment window's lists.

TEST_F(AssessmentTest, ProgramsOfferedForAssessment)
{
    // This program is offered although it has no assessment at all. The three created with a final
    // 1 have to earn their place through an assessment that is still open.
    const qint32 active = addProgram(QStringLiteral("Active"));
    const qint32 open = addProgram(QStringLiteral("Old open"), QStringLiteral("Enrolment"),
                                   vb::Currency(100), 1);
    const qint32 done = addProgram(QStringLiteral("Old done"), QStringLiteral("Enrolment"),
                                   vb::Currency(100), 1);
    addProgram(QStringLiteral("Old empty"), QStringLiteral("Enrolment"), vb::Currency(100), 1);
    const qint32 s = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // State 0 keeps "Old open" in the list, while state 2 leaves nothing to do for "Old done".
    // "Old empty" has no assessment and drops out too.
    addAssessment(s, addClass(open), 0, 0);
    addAssessment(s, addClass(done), 0, 2);
    QStringList offered;
    for (const auto &[name, id] : ProgramsToAssess())
        offered << name + QStringLiteral("=") + QString::number(id);
    // Sorting both sides alike keeps the order of the programs out of this check.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Active=%1").arg(active),
                                    QStringLiteral("Old open=%1").arg(open)}));
}

TEST_F(AssessmentTest, ClassListsByDayTimeAndInstructor)
{
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    const qint32 other = addProgram(QStringLiteral("Term 2"));
    // The classes are added out of order on purpose: sorted by weekday and then time they must
    // come out as Monday 9:00, Monday 16:30, Tuesday 17:00. Sorting by id or by level name would
    // give another order.
    const qint32 tueLate = addClass(program, QStringLiteral("Level 2"), QStringLiteral("Tuesday"),
                                    17, 0);
    const qint32 monLate = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Monday"),
                                    16, 30);
    const qint32 monEarly = addClass(program, QStringLiteral("Level 3"), QStringLiteral("Monday"),
                                     9, 0);
    // A class whose day is not a weekday name appears in none of the lists below.
    addClass(program, QStringLiteral("Level 4"), QStringLiteral("Funday"), 9, 0);
    const qint32 elsewhere = addClass(other);
    const qint32 bob = addInstructor(QStringLiteral("Bob"), QStringLiteral("O'Hara"));
    const qint32 cat = addInstructor(QStringLiteral("Cat"), QStringLiteral("Ng"));
    // Dan is created with a final 1 and linked to a class of the program, yet the instructor list
    // at the end must not show him.
    const qint32 gone = addInstructor(QStringLiteral("Dan"), QStringLiteral("Old"), 1);
    linkInstructor(monLate, bob);
    linkInstructor(monLate, cat);
    linkInstructor(tueLate, cat);
    linkInstructor(tueLate, gone);
    // Eve teaches only in the other program, so she must not be listed for this one.
    linkInstructor(elsewhere, addInstructor(QStringLiteral("Eve"), QStringLiteral("Far")));

    auto ids = [](const QList<ClassEntry> &list) {
        QList<qint32> out;
        for (const ClassEntry &e : list)
            out << e.classId;
        return out;
    };
    // An empty day and instructor 0 each mean no filter.
    const QList<ClassEntry> all = ClassList(program, {}, 0);
    EXPECT_EQ(ids(all), (QList<qint32>{monEarly, monLate, tueLate}));
    // The caption turns 16:30 into "04:30 PM" and joins the instructors with "and". A class
    // without any shows "(none)".
    EXPECT_EQ(all.at(1).caption,
              QStringLiteral("Monday 04:30 PM Level 1 [Bob O'Hara and Cat Ng]  (CID#%1)").arg(monLate));
    EXPECT_EQ(all.at(0).caption,
              QStringLiteral("Monday 09:00 AM Level 3 [(none)]  (CID#%1)").arg(monEarly));
    EXPECT_EQ(ids(ClassList(program, QStringLiteral("Tuesday"), 0)), QList<qint32>{tueLate});
    // Cat is linked to both classes and Bob to one, so a class with two instructors must be found
    // through either of them. Day and instructor filter together when both are given.
    EXPECT_EQ(ids(ClassList(program, {}, cat)), (QList<qint32>{monLate, tueLate}));
    EXPECT_EQ(ids(ClassList(program, QStringLiteral("Monday"), cat)), QList<qint32>{monLate});
    EXPECT_EQ(ids(ClassList(program, {}, bob)), QList<qint32>{monLate});

    // Cat teaches two classes of the program but must be listed once.
    QStringList names;
    for (const Employee &e : ProgramInstructors(program))
        names << e.name + QStringLiteral("=") + QString::number(e.instructorId);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Bob O'Hara=%1").arg(bob),
                                  QStringLiteral("Cat Ng=%1").arg(cat)}));
}

TEST_F(AssessmentTest, StudentListsOfAClassAndTheirChanges)
{
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    const qint32 cls = addClass(program);
    const qint32 otherClass = addClass(program);
    const qint32 level = addLevel(QStringLiteral("Starfish"));
    // Adds a student together with a booking in the class; the booking's status decides whether
    // the student can be listed at all.
    auto student = [&](const char *first, const char *status) {
        const qint32 id = addStudent(QString::fromLatin1(first), QStringLiteral("Lee"));
        addBooking(cls, id, QString::fromLatin1(status));
        return id;
    };
    const qint32 amy = student("Amy", "Confirmed");
    student("Ben", "Tentative");
    student("Cal", "Waiting");
    student("Dee", "Cancelled");
    student("Eli", "Catch Up");
    const qint32 fay = student("Fay", "Confirmed");
    const qint32 gus = student("Gus", "Confirmed");
    const qint32 hal = student("Hal", "Confirmed");
    addAssessment(amy, cls, level, 0);             // placed only: still unassessed
    const qint32 fayA = addAssessment(fay, cls, level, 1); // assessed
    addAssessment(gus, cls, level, 2);             // finalised
    const qint32 halA = addAssessment(hal, otherClass, level, 1); // another class's
    addCrit(fayA, QStringLiteral("Kick"), 1);

    // Confirmed and tentative bookings are listed; waiting, cancelled and catch-up ones are not.
    // Amy stays because a placement is no result, and her entry carries 0 rather than the
    // placement's id. Hal stays because his assessment belongs to another class. Ben's id is taken
    // as Amy's plus one, so the two must be added one right after the other.
    EXPECT_EQ(entries(UnassessedStudents(cls)),
              (QStringList{QStringLiteral("Amy Lee (SID%1) %1/0").arg(amy),
                           QStringLiteral("Ben Lee (SID%1) %1/0").arg(amy + 1),
                           QStringLiteral("Hal Lee (SID%1) %1/0").arg(hal)}));
    EXPECT_EQ(entries(UnfinalisedAssessments(cls)),
              QStringList{QStringLiteral("Fay Lee (AID%1) %2/%1").arg(fayA).arg(fay)});

    // A reset puts the assessment back to state 0 and deletes its criteria.
    EXPECT_EQ(ResetAssessment(fayA), ResetResult::Reset);
    // The four values are joined into one text: state 0, level 0, empty notes and the date, which
    // a reset keeps.
    EXPECT_EQ(value(QStringLiteral("SELECT Processed & '/' & LevelID & '/' & Notes & '/' & "
                                   "Format([Date], 'yyyy-mm-dd') FROM Assessments WHERE "
                                   "AssessmentID = %1")
                        .arg(fayA)),
              QStringLiteral("0/0//2026-03-01"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit")), 0);
    // Back in state 0, Fay counts as unassessed again.
    EXPECT_TRUE(
        entries(UnassessedStudents(cls)).contains(QStringLiteral("Fay Lee (SID%1) %1/0").arg(fay)));
    EXPECT_EQ(ResetAssessment(fayA + 100), ResetResult::Missing);

    // Finalising raises the listed assessments, each read again: one no longer an assessed
    // assessment of the class (finalised meanwhile, another class's) finalises none.
    const qint32 again = addAssessment(fay, cls, level, 1);
    // Gus gets an assessed row that no case lists, to show that finalising goes by the list and
    // not by the whole class.
    const qint32 unlisted = addAssessment(gus, cls, level, 1);
    // The cases build on each other and must run in this order. The first lists a valid assessment
    // before a foreign one and must leave both alone, or the second would find nothing to raise.
    // The third then repeats a list that has become out of date. The field "changed" names the
    // assessment that stopped the run, and 0 means none did.
    const struct
    {
        const char *what;
        QList<qint32> listed;
        int count;
        qint32 changed;
    } cases[] = {
        {"another class's", {again, halA}, 0, halA},
        {"listed", {again}, 1, 0},
        {"finalised meanwhile", {again}, 0, again},
        {"none listed", {}, 0, 0},
    };
    for (const auto &c : cases) {
        const FinaliseOutcome done = FinaliseClass(cls, c.listed);
        EXPECT_EQ(done.count, c.count) << c.what;
        EXPECT_EQ(done.changed, c.changed) << c.what;
    }
    EXPECT_EQ(value(QStringLiteral("SELECT Processed FROM Assessments WHERE AssessmentID = %1")
                        .arg(again)),
              2);
    // Assessed after the list was filled: not listed, not finalised.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments WHERE Processed = 1")), 2);
    // Two rows are still in state 1: this one and Hal's in the other class.
    EXPECT_EQ(value(QStringLiteral("SELECT Processed FROM Assessments WHERE AssessmentID = %1")
                        .arg(unlisted)),
              1);
}

TEST_F(AssessmentTest, ResetAndRemoveChangeNothingWhenAWriteFails)
{
    const qint32 cls = addClass(addProgram(QStringLiteral("Term 1")));
    const qint32 s = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 assessed = addAssessment(s, cls, addLevel(QStringLiteral("Starfish")), 1);
    addCrit(assessed, QStringLiteral("Kick"), 1);
    // Deletes from AssessCrit now fail, so the reset breaks off while removing the criteria. The
    // assessment must still be in state 1 afterwards; otherwise it would be unassessed with its
    // old marks attached.
    block(QStringLiteral("AssessCrit"), QStringLiteral("DELETE"));
    EXPECT_THROW(ResetAssessment(assessed), jet::Error);
    EXPECT_EQ(value(QStringLiteral("SELECT Processed FROM Assessments WHERE AssessmentID = %1")
                        .arg(assessed)),
              1);

    // The 7 is the instructor, found again in the stored "0/7/class/student" below. The leading 0
    // is the placed state.
    const PlacedStudent placed = PlaceStudent(s, 7, cls);
    EXPECT_EQ(placed.firstName, QStringLiteral("Ann"));
    EXPECT_EQ(entries({placed.entry()}),
              QStringList{QStringLiteral("Ann Lee (AID%1) %2/%1").arg(placed.assessmentId).arg(s)});
    EXPECT_EQ(value(QStringLiteral("SELECT Processed & '/' & InstructorID & '/' & ClassID & '/' & "
                                   "StudentID FROM Assessments WHERE AssessmentID = %1")
                        .arg(placed.assessmentId)),
              QStringLiteral("0/7/%1/%2").arg(cls).arg(s));
    // Only a placement is removed.
    EXPECT_FALSE(RemovePlacedStudent(assessed));
    // The assessed row was refused just before, so this removal leaves exactly that one row.
    EXPECT_TRUE(RemovePlacedStudent(placed.assessmentId));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 1);
}

// --- The sheet.

class Sheets : public AssessmentTest
{
protected:
    void SetUp() override
    {
        AssessmentTest::SetUp();
        student = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
        cls = addClass(addProgram(QStringLiteral("Term 1")));
        level = addLevel(QStringLiteral("Starfish"));
    }
    // Leaves the assessment id unset, so saving it adds a row. A test changes only the fields it
    // is about.
    Sheet newSheet() const
    {
        Sheet s;
        s.studentId = student;
        s.instructorId = 3;
        s.classId = cls;
        s.levelId = level;
        return s;
    }
    // Packs texts and marks into one string, such as "Float+|Kick-", so that a single comparison
    // covers number, order and marks.
    QString crits(qint32 id)
    {
        QStringList out;
        for (const Criterion &c : SheetCriteria(id))
            out << c.text + (c.attained ? QStringLiteral("+") : QStringLiteral("-"));
        return out.join(QLatin1Char('|'));
    }
    qint32 student = 0, cls = 0, level = 0;
};

TEST_F(Sheets, SavingANewAndAnExistingAssessment)
{
    Sheet s = newSheet();
    s.notes = QStringLiteral("O'Brien said \"#1; <b>&\"");
    s.comment = QStringLiteral("Well done; #1 'swimmer' <b>&");
    // Quotes, a hash, a semicolon and markup in one criterion check that such text is stored as it
    // is, just like the notes and comment above.
    const QString odd = QStringLiteral("Kick \"#1\"; O'Brien's <b>&");
    ASSERT_EQ(SaveSheet(s, {{QStringLiteral("Float"), true}, {odd, false}}),
              SheetSaveResult::Saved);
    ASSERT_GT(s.assessmentId, 0);
    // newSheet gives no date, and after the save the sheet holds today's.
    EXPECT_EQ(s.date, TodayText());
    const auto stored = LoadSheet(s.assessmentId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->notes, s.notes);
    EXPECT_EQ(stored->comment, s.comment);
    EXPECT_EQ(stored->studentId, student);
    EXPECT_EQ(stored->classId, cls);
    EXPECT_EQ(stored->levelId, level);
    EXPECT_TRUE(value(QStringLiteral("SELECT RenewalDate FROM Assessments")).isNull());
    // The text ends in "/1/0": the save moved the row to state 1, and the pass mark is 0 because
    // one of the two criteria was not attained.
    EXPECT_EQ(value(QStringLiteral("SELECT Format([Date], 'yyyy-mm-dd') & '/' & Processed & '/' & "
                                   "PassLevel FROM Assessments")),
              vb::Format(vb::Date(), QStringLiteral("yyyy-mm-dd")) + QStringLiteral("/1/0"));
    EXPECT_EQ(crits(s.assessmentId), QStringLiteral("Float+|") + odd + QStringLiteral("-"));

    // A second save of a finalised-meanwhile assessment keeps its state and one set
    // of criteria; an empty expiry keeps the stored one.
    exec(QStringLiteral("UPDATE Assessments SET Processed = 2, RenewalDate = #2027-01-31#"));
    Sheet again = *LoadSheet(s.assessmentId);
    // The sheet was loaded with the expiry just stored, and clearing it stands for a user emptying
    // the box.
    again.renewalDate.clear();
    ASSERT_EQ(SaveSheet(again, {{QStringLiteral("Float"), true}, {QStringLiteral("Kick"), true}}),
              SheetSaveResult::Saved);
    EXPECT_EQ(again.assessmentId, s.assessmentId);
    EXPECT_EQ(crits(s.assessmentId), QStringLiteral("Float+|Kick+"));
    // The state stays 2, so saving does not take a finalised assessment back to 1. The pass mark
    // does follow the new criteria: both are attained, so it goes from 0 to 1.
    EXPECT_EQ(value(QStringLiteral("SELECT Processed & '/' & PassLevel & '/' & "
                                   "Format(RenewalDate, 'yyyy-mm-dd') FROM Assessments")),
              QStringLiteral("2/1/2027-01-31"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 1);
}

// Two sheets of one assessment: the second save finds the first's marks and refuses,
// writing nothing; a sheet opened afterwards, or saved again itself, saves.
TEST_F(Sheets, ASecondSheetOfOneAssessmentDoesNotReplaceTheFirstsMarks)
{
    Sheet s = newSheet();
    ASSERT_EQ(SaveSheet(s, {{QStringLiteral("Kick"), false}}), SheetSaveResult::Saved);
    // Both sheets are loaded before either is saved, so each knows the mark as "Kick-". Loading
    // the second one later would leave no conflict to find.
    Sheet first = *LoadSheet(s.assessmentId);
    Sheet second = *LoadSheet(s.assessmentId);
    first.notes = QStringLiteral("first");
    ASSERT_EQ(SaveSheet(first, {{QStringLiteral("Kick"), true}}), SheetSaveResult::Saved);
    second.notes = QStringLiteral("second");
    // By now "Kick+" is stored, which is not what this sheet was loaded with. The refusal covers
    // the notes as well as the marks.
    EXPECT_EQ(SaveSheet(second, {{QStringLiteral("Kick"), false}, {QStringLiteral("Float"), true}}),
              SheetSaveResult::Changed);
    EXPECT_EQ(crits(s.assessmentId), QStringLiteral("Kick+"));
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM Assessments")), QStringLiteral("first"));

    // The first sheet saves again over its own save; a sheet opened now saves too.
    first.notes = QStringLiteral("first again");
    // This works only because a successful save also brings the sheet's own record of the marks up
    // to date; compared with what it first loaded, it would be refused.
    EXPECT_EQ(SaveSheet(first, {{QStringLiteral("Kick"), true}}), SheetSaveResult::Saved);
    Sheet fresh = *LoadSheet(s.assessmentId);
    EXPECT_EQ(SaveSheet(fresh, {{QStringLiteral("Float"), true}}), SheetSaveResult::Saved);
    EXPECT_EQ(crits(s.assessmentId), QStringLiteral("Float+"));
    // Marks changed elsewhere without a sheet count alike.
    exec(QStringLiteral("UPDATE AssessCrit SET Attained = 0"));
    // The sheet last saved "Float+", but the row now holds "Float-", so the comparison must be
    // made with the stored marks themselves.
    EXPECT_EQ(SaveSheet(fresh, {{QStringLiteral("Float"), true}}), SheetSaveResult::Changed);
}

TEST_F(Sheets, PassMarks)
{
    // The mark is 1 when no criterion is left unattained, which also holds for an empty list. A
    // single miss makes it 0.
    const struct
    {
        QList<Criterion> criteria;
        int pass;
    } cases[] = {
        {{{QStringLiteral("a"), true}, {QStringLiteral("b"), true}}, 1},
        {{{QStringLiteral("a"), true}, {QStringLiteral("b"), false}}, 0},
        {{}, 1},
    };
    for (const auto &c : cases) {
        Sheet s = newSheet();
        // Each case needs a student of its own, since a second new sheet for the same student and
        // class would be refused as already assessed.
        s.studentId = addStudent(QStringLiteral("Pass"), QString::number(c.pass));
        ASSERT_EQ(SaveSheet(s, c.criteria), SheetSaveResult::Saved);
        EXPECT_EQ(value(QStringLiteral("SELECT PassLevel FROM Assessments WHERE AssessmentID = %1")
                            .arg(s.assessmentId)),
                  c.pass);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit WHERE AssessmentID = %1")
                            .arg(s.assessmentId)),
                  c.criteria.size());
    }
}

// The class window offered the student as unassessed; before the new sheet is saved the
// student is assessed in the class on another workstation (or finalised there too). The
// save writes no second assessment. An assessment in another class, or a placement without
// a result, is no reason to refuse.
TEST_F(Sheets, ANewSheetOfAStudentAssessedElsewhereSinceIsRefused)
{
    const qint32 other = addClass(addProgram(QStringLiteral("Term 2")));
    const struct
    {
        const char *name;
        int processed;
        bool inThisClass;
        SheetSaveResult result;
    } cases[] = {
        {"assessed elsewhere", Assessed, true, SheetSaveResult::AlreadyAssessed},
        {"finalised elsewhere", Finalised, true, SheetSaveResult::AlreadyAssessed},
        {"placed elsewhere", Placed, true, SheetSaveResult::Saved},
        {"assessed in another class", Assessed, false, SheetSaveResult::Saved},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts rows from empty tables, so whatever the one before saved has to go
        // first.
        exec(QStringLiteral("DELETE FROM AssessCrit"));
        exec(QStringLiteral("DELETE FROM Assessments"));
        Sheet s = newSheet();
        // The row goes in after the sheet was made, so only a check at the time of saving can find
        // it. Its notes "there" tell it apart from the sheet's "here".
        execElsewhere(QStringLiteral("INSERT INTO Assessments (StudentID, InstructorID, LevelID, "
                                     "Notes, Processed, ClassID) VALUES (%1, 4, %2, 'there', %3, "
                                     "%4)")
                          .arg(student)
                          .arg(level)
                          .arg(c.processed)
                          .arg(c.inThisClass ? cls : other));
        s.notes = QStringLiteral("here");
        EXPECT_EQ(SaveSheet(s, {{QStringLiteral("Kick"), true}}), c.result);
        const bool saved = c.result == SheetSaveResult::Saved;
        // The row from elsewhere always remains, so a save that goes through makes two and a
        // refused one leaves one.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), saved ? 2 : 1);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments WHERE Notes = 'here'")),
                  saved ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit")), saved ? 1 : 0);
        // A refused sheet must not be given an id, or its next save would be taken for a change to
        // an existing assessment.
        EXPECT_EQ(s.assessmentId > 0, saved);
    }
}

TEST_F(Sheets, RefusedSavesWriteNothing)
{
    // Each function spoils one field of a sheet that is otherwise fit to save, so the result can
    // be put down to that field alone. The last case uses an id that has no row in the empty
    // table.
    const struct
    {
        const char *name;
        void (*change)(Sheet &);
        SheetSaveResult result;
    } cases[] = {
        {"bad date", [](Sheet &s) { s.date = QStringLiteral("31-Feb-2026x"); },
         SheetSaveResult::BadDate},
        {"bad expiry", [](Sheet &s) { s.renewalDate = QStringLiteral("soon"); },
         SheetSaveResult::BadExpiry},
        {"no level", [](Sheet &s) { s.levelId = 0; }, SheetSaveResult::NoLevel},
        {"deleted meanwhile", [](Sheet &s) { s.assessmentId = 999; }, SheetSaveResult::Missing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s = newSheet();
        c.change(s);
        EXPECT_EQ(SaveSheet(s, {{QStringLiteral("Kick"), true}}), c.result);
        // No case may leave a row behind, not even the assessment without its criteria. The cases
        // therefore need no clearing in between.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit")), 0);
    }
}

TEST_F(Sheets, ABlockedWriteKeepsTheOldRows)
{
    Sheet s = newSheet();
    s.notes = QStringLiteral("first");
    ASSERT_EQ(SaveSheet(s, {{QStringLiteral("Kick"), false}}), SheetSaveResult::Saved);
    // Inserts into AssessCrit fail from here on, while writes to Assessments still work. A save
    // can thus get partway before it breaks off.
    block(QStringLiteral("AssessCrit"), QStringLiteral("INSERT"));
    s.notes = QStringLiteral("second");
    EXPECT_THROW(SaveSheet(s, {{QStringLiteral("Kick"), true}, {QStringLiteral("Float"), true}}),
                 jet::Error);
    // The old mark, the old notes and the pass mark 0 must all still be there. Had only the
    // criteria been restored, the row would read "second/1" beside "Kick-".
    EXPECT_EQ(crits(s.assessmentId), QStringLiteral("Kick-"));
    EXPECT_EQ(value(QStringLiteral("SELECT Notes & '/' & PassLevel FROM Assessments")),
              QStringLiteral("first/0"));

    // The same failure for a new sheet: its assessment row must be undone too, leaving only the
    // first one. The new student keeps the save from being refused earlier as already assessed.
    Sheet fresh = newSheet();
    fresh.studentId = addStudent(QStringLiteral("Fresh"), QStringLiteral("Sheet"));
    EXPECT_THROW(SaveSheet(fresh, {{QStringLiteral("Kick"), true}}), jet::Error);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 1);
}
