// Finalising a program's assessments, the single assessment of the student record
// and the past assessment read and deleted by key.
#include "assessments/assessmentfixture.h"
#include "assessments/imodassessments.h"
#include "assessments/programfinalise.h"
#include "assessments/studentassessments.h"
#include "core/centresettings.h"

using namespace imodAssessments;

namespace {

// Two programs hold assessments in states 0, 1, 2 and 5, so a change that reaches too far shows up
// in some row. Keys run from 1 to 8 in the order of the addAssessment calls, and states() depends
// on that order: 1 to 4 belong to classes of term, 5 and 6 to a class of other, 7 and 8 to class
// 0.
class Finalising : public AssessmentTest
{
protected:
    void SetUp() override
    {
        AssessmentTest::SetUp();
        ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
        level = addLevel(QStringLiteral("Starfish"));
        term = addProgram(QStringLiteral("Term 1"));
        other = addProgram(QStringLiteral("Term 2"));
        monday = addClass(term);
        tuesday = addClass(term, QStringLiteral("Level 2"), QStringLiteral("Tuesday"));
        elsewhere = addClass(other);
        placed = addAssessment(ann, monday, level, 0);
        assessed = addAssessment(ann, tuesday, level, 1);
        finalised = addAssessment(ann, monday, level, 2);
        odd = addAssessment(ann, monday, level, 5);
        // The two assessments that an option may delete get one criterion each, which gives the
        // later checks a fixed count of 2 rows in AssessCrit.
        addCrit(placed, QStringLiteral("Float"), 0);
        addCrit(assessed, QStringLiteral("Kick"), 1);
        // Not of the program's classes: of another program, and of no class.
        addAssessment(ann, elsewhere, level, 0);
        addAssessment(ann, elsewhere, level, 1);
        addAssessment(ann, 0, level, 0);
        addAssessment(ann, 0, level, 1);
    }
    // "id:state" of every assessment, in key order.
    QString states()
    {
        QStringList out;
        for (int i = 1; i <= 8; ++i) {
            // A missing row gives an invalid QVariant, written as "-", so the other states keep
            // their positions: with key 1 gone the text starts "- 1 2 5".
            const QVariant v = value(
                QStringLiteral("SELECT Processed FROM Assessments WHERE AssessmentID = %1").arg(i));
            out << (v.isValid() ? v.toString() : QStringLiteral("-"));
        }
        return out.join(QLatin1Char(' '));
    }
    // The names of the programs offered for assessment.
    static QStringList offered()
    {
        QStringList names;
        for (const auto &[name, id] : ProgramsToAssess())
            names << name;
        return names;
    }
    qint32 ann = 0, level = 0, term = 0, other = 0, monday = 0, tuesday = 0, elsewhere = 0;
    qint32 placed = 0, assessed = 0, finalised = 0, odd = 0;
};

} // namespace

TEST_F(Finalising, EachOptionChangesOnlyTheProgramsAssessments)
{
    // states() asks for the fixed keys 1 to 8, so the numbering has to start at 1 for the expected
    // strings to line up.
    ASSERT_EQ(placed, 1);
    ASSERT_EQ(states(), QStringLiteral("0 1 2 5 0 1 0 1"));
    // Finalise deletes key 1 (state 0) and turns key 2 from state 1 to 2, Delete removes both, and
    // Leave deletes key 1 but keeps key 2 in state 1. States 2 and 5 stay as they are under each
    // option, as do keys 5 to 8.
    const struct
    {
        FinaliseOption option;
        const char *after;
        int deleted, finalised;
    } cases[] = {
        {FinaliseOption::Finalise, "- 2 2 5 0 1 0 1", 1, 1},
        {FinaliseOption::Delete, "- - 2 5 0 1 0 1", 2, 0},
        {FinaliseOption::Leave, "- 1 2 5 0 1 0 1", 1, 0},
    };
    const int classes = count(QStringLiteral("SELECT * FROM Classes"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.after);
        // Each case starts from the same four rows, put back under their old keys. Keys 5 to 8 are
        // not restored, because no option may touch them. The columns of restored are key, state
        // and whether the class is Tuesday's.
        exec(QStringLiteral("DELETE FROM Assessments WHERE AssessmentID <= 4"));
        const int restored[][3] = {{1, 0, 0}, {2, 1, 1}, {3, 2, 0}, {4, 5, 0}};
        for (const auto &r : restored)
            exec(QStringLiteral("INSERT INTO Assessments (AssessmentID, StudentID, LevelID, "
                                "Processed, ClassID) VALUES (%1, %2, %3, %4, %5)")
                     .arg(r[0])
                     .arg(ann)
                     .arg(level)
                     .arg(r[1])
                     .arg(r[2] ? tuesday : monday));
        const FinaliseCounts done = FinaliseProgram(term, c.option);
        EXPECT_EQ(states(), QString::fromLatin1(c.after));
        EXPECT_EQ(done.deleted, c.deleted);
        EXPECT_EQ(done.finalised, c.finalised);
        // The classes and the criteria rows, those of deleted assessments too, stay.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes")), classes);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit")), 2);
    }
}

TEST_F(Finalising, AFailureHalfWayLeavesEveryRowAsItWas)
{
    // Finalise has both a delete (state 0) and an update (state 1) to do. With deletes blocked the
    // call has to throw, and an update made before that point has to be undone, or key 2 would
    // read 2 instead of 1.
    block(QStringLiteral("Assessments"), QStringLiteral("DELETE"));
    EXPECT_ANY_THROW(FinaliseProgram(term, FinaliseOption::Finalise));
    EXPECT_EQ(states(), QStringLiteral("0 1 2 5 0 1 0 1"));
}

// The program is read again inside the write: one deleted since it was chosen changes
// none of the assessments of the classes it had.
TEST_F(Finalising, AProgramDeletedSinceItWasChosenChangesNothing)
{
    exec(QStringLiteral("DELETE FROM Programs WHERE ProgramID = %1").arg(term));
    for (const FinaliseOption option :
         {FinaliseOption::Finalise, FinaliseOption::Delete, FinaliseOption::Leave}) {
        const FinaliseCounts done = FinaliseProgram(term, option);
        // programGone separates this result from a program that has nothing to finalise, which
        // gives zero counts as well.
        EXPECT_TRUE(done.programGone);
        EXPECT_EQ(done.deleted + done.finalised, 0);
        EXPECT_EQ(states(), QStringLiteral("0 1 2 5 0 1 0 1"));
    }
}

TEST_F(Finalising, AProgramWithoutAssessmentsAndTheProgramsStillOffered)
{
    const qint32 empty = addProgram(QStringLiteral("Empty"));
    const FinaliseCounts none = FinaliseProgram(empty, FinaliseOption::Finalise);
    EXPECT_EQ(none.deleted + none.finalised, 0);
    EXPECT_EQ(states(), QStringLiteral("0 1 2 5 0 1 0 1"));

    // An inactive program is offered while it holds assessments in state 0 or 1.
    exec(QStringLiteral("UPDATE Programs SET Inactive = 1 WHERE ProgramID IN (%1, %2)")
             .arg(term)
             .arg(empty));
    EXPECT_TRUE(offered().contains(QStringLiteral("Term 1")));
    EXPECT_FALSE(offered().contains(QStringLiteral("Empty")));
    // Leave deletes the state 0 row but keeps the one in state 1, which is enough to keep Term 1
    // on offer. After Finalise its rows are in states 2 and 5 only, and being inactive it drops
    // out.
    FinaliseProgram(term, FinaliseOption::Leave);
    EXPECT_TRUE(offered().contains(QStringLiteral("Term 1")));
    FinaliseProgram(term, FinaliseOption::Finalise);
    EXPECT_FALSE(offered().contains(QStringLiteral("Term 1")));
    EXPECT_TRUE(offered().contains(QStringLiteral("Term 2")));
}

namespace {

class SingleAssessments : public AssessmentTest
{
protected:
    void SetUp() override
    {
        AssessmentTest::SetUp();
        // Typed dates are read by this setting, so "05/03/2026" is 5 March and not 3 May.
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
        bob = addInstructor(QStringLiteral("Bob"), QStringLiteral("Ray"));
        level = addLevel(QStringLiteral("Starfish"));
    }
    // Arguments left out are empty strings, which the save is expected to store as Null.
    SingleAssessment entry(const QString &date = {}, const QString &notes = {},
                           const QString &expires = {})
    {
        return {ann, bob, level, date, notes, expires};
    }
    // The & operator of the engine's SQL turns Null into empty text, so IIf writes 'null' instead;
    // otherwise a stored empty string and a Null would look alike. The fields come in the order
    // student, date, instructor, level, notes, expiry, pass mark, state.
    QString row(qint32 id)
    {
        return value(QStringLiteral("SELECT StudentID & '/' & IIf(IsNull([Date]), 'null', "
                                    "Format([Date], 'yyyy-mm-dd')) & '/' & InstructorID & '/' & "
                                    "LevelID & '/' & IIf(IsNull(Notes), 'null', Notes) & '/' & "
                                    "IIf(IsNull(RenewalDate), 'null', Format(RenewalDate, "
                                    "'yyyy-mm-dd')) & '/' & PassLevel & '/' & Processed FROM "
                                    "Assessments WHERE AssessmentID = %1")
                         .arg(id))
            .toString();
    }
    qint32 ann = 0, bob = 0, level = 0;
};

} // namespace

TEST_F(SingleAssessments, WrittenFinalisedWithItsCriteriaAndPassMark)
{
    // The pass mark is 1 unless some criterion is not attained, so an empty list passes too. The
    // state is 2 in each case.
    const struct
    {
        const char *name;
        QList<Criterion> criteria;
        int pass;
    } cases[] = {
        {"no criteria", {}, 1},
        {"all attained", {{QStringLiteral("Kick"), true}, {QStringLiteral("Float"), true}}, 1},
        {"one not attained", {{QStringLiteral("Kick"), true}, {QStringLiteral("Float"), false}}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qint32 id = 0;
        ASSERT_EQ(SaveSingleAssessment(entry(), c.criteria, &id), SingleSaveResult::Saved);
        ASSERT_GT(id, 0);
        EXPECT_EQ(row(id), QStringLiteral("%1/null/%2/%3/null/null/%4/2")
                               .arg(ann)
                               .arg(bob)
                               .arg(level)
                               .arg(c.pass));
        EXPECT_EQ(SheetCriteria(id).size(), c.criteria.size());
        for (qsizetype i = 0; i < c.criteria.size(); ++i) {
            EXPECT_EQ(SheetCriteria(id)[i].text, c.criteria[i].text);
            EXPECT_EQ(SheetCriteria(id)[i].attained, c.criteria[i].attained);
        }
    }
}

TEST_F(SingleAssessments, DatesAreCheckedBeforeAnythingIsWritten)
{
    // The notes hold characters that delimit text and dates in the engine's SQL, and markup as
    // well; they must come back unchanged.
    const QString notes = QStringLiteral("Ann's \"kick\"; #2 <b>&");
    qint32 id = 0;
    ASSERT_EQ(
        SaveSingleAssessment(
            entry(QStringLiteral("05/03/2026"), notes, QStringLiteral("2027-03-05")), {}, &id),
        SingleSaveResult::Saved);
    // Both the configured format and yyyy-mm-dd are accepted: 05/03/2026 is stored as 2026-03-05,
    // and the expiry as it was given.
    EXPECT_EQ(row(id), QStringLiteral("%1/2026-03-05/%2/%3/%4/2027-03-05/1/2")
                           .arg(ann)
                           .arg(bob)
                           .arg(level)
                           .arg(notes));

    // 31 February fits the pattern but is no real day. A criterion is passed along so that a row
    // written before the date check would show in the AssessCrit count below, which must stay 0.
    EXPECT_EQ(SaveSingleAssessment(entry(QStringLiteral("31/02/2026")), {{"Kick", true}}),
              SingleSaveResult::BadDate);
    EXPECT_EQ(SaveSingleAssessment(entry({}, {}, QStringLiteral("soon")), {{"Kick", true}}),
              SingleSaveResult::BadExpiry);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit")), 0);
}

TEST_F(SingleAssessments, AFailedCriterionWritesNothing)
{
    // A failing criterion insert has to take the assessment row with it; otherwise an assessment
    // would remain without the criterion that decided its pass mark.
    block(QStringLiteral("AssessCrit"), QStringLiteral("INSERT"));
    EXPECT_ANY_THROW(SaveSingleAssessment(entry(), {{QStringLiteral("Kick"), false}}));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 0);
}

TEST_F(SingleAssessments, PastAssessmentsReadAndDeletedByKey)
{
    qint32 first = 0, newest = 0;
    SaveSingleAssessment(entry(QStringLiteral("01/03/2026"), QStringLiteral("n")),
                         {{QStringLiteral("Kick"), true}, {QStringLiteral("Float"), false}},
                         &first);
    SaveSingleAssessment(entry(), {{QStringLiteral("Dive"), true}}, &newest);
    const std::optional<PastAssessment> past = LoadPastAssessment(first);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->studentId, ann);
    EXPECT_EQ(past->instructorId, bob);
    EXPECT_EQ(past->levelId, level);
    EXPECT_EQ(past->notes, QStringLiteral("n"));
    EXPECT_FALSE(past->date.isEmpty());
    // The Null expiry comes back as an empty string, and the pass mark is 0 because "Float" was
    // not attained.
    EXPECT_TRUE(past->expires.isEmpty());
    EXPECT_EQ(past->passLevel.toInt(), 0);
    EXPECT_EQ(past->processed, 2);
    ASSERT_EQ(past->criteria.size(), 2);
    EXPECT_EQ(past->criteria[1].text, QStringLiteral("Float"));
    EXPECT_FALSE(LoadPastAssessment(newest + 1));

    // The newest deleted: its criteria rows stay, and the next assessment gets a
    // new number, with none of them.
    EXPECT_TRUE(DeleteAssessment(newest));
    // The result tells whether a row was deleted, so a second call for the same key gives false.
    EXPECT_FALSE(DeleteAssessment(newest));
    EXPECT_FALSE(LoadPastAssessment(newest));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit WHERE AssessmentID = %1").arg(newest)),
              1);
    qint32 next = 0;
    SaveSingleAssessment(entry(), {}, &next);
    // The "Dive" row still carries the deleted key. If that number were given out again the new
    // assessment would inherit the row, hence the strict comparison.
    EXPECT_GT(next, newest);
    EXPECT_TRUE(LoadPastAssessment(next)->criteria.isEmpty());
}
