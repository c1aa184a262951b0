/*
 * Tests the path a class takes from typed text to stored rows: the entries are checked, dates and
 * price changes are turned into questions for the user, and the class is written with its
 * instructor links. Most tests start from one valid set of entries and change only what they are
 * about, so a refusal can be traced to that change. The checks and questions are compared by their
 * exact wording or its beginning, while the saves are read back from the tables by SQL. The later
 * tests cover a link write that fails halfway and links altered by another connection between show
 * and save.
 */
#include "classviewfixture.h"

#include "classes/view/classsave.h"
#include "core/sqlquote.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"

#include <QDateTime>

using classsave::ClassEntries;

namespace {

// Baseline that passes CheckEntries, so each test can break one field at a time. The dates are day
// first and fit the pattern: 2/02/2026 is a Monday and 8/04/2026 a Wednesday. Passing 0 as program
// gives a class outside any program, for which the date rules differ.
ClassEntries validEntries(qint32 program)
{
    ClassEntries e;
    e.level = QStringLiteral("Level 3");
    e.programId = program;
    e.day = QStringLiteral("Mon/Wed");
    e.time = QStringLiteral("4:30 PM");
    e.max = QStringLiteral("8");
    e.cost = QStringLiteral("$1,250.50");
    e.startDate = QStringLiteral("2/02/2026");
    e.endDate = QStringLiteral("8/04/2026");
    e.chargeMode = QStringLiteral("Enrolment");
    e.poolArea = QStringLiteral("1");
    e.activity = QStringLiteral("Learn to Swim");
    e.duration = QStringLiteral("45");
    e.instructorText = QStringLiteral("Kim Ray");
    e.instructors = {1};
    return e;
}

} // namespace

// GoogleTest builds a new fixture for each test, so every test gets its own program and none sees
// rows saved by another.
class ClassSaveTest : public ClassViewTest
{
protected:
    void SetUp() override
    {
        ClassViewTest::SetUp();
        program = addProgram(QStringLiteral("Summer")); // Mon 2 Feb to Fri 10 Apr 2026
    }
    // Stays 0 until SetUp has run; 0 is also the value the tests pass for a class with no program.
    qint32 program = 0;
};

// Each case spoils the valid entries and names the refusal expected first. Cases that spoil two
// fields pin the order of the checks, because only one refusal comes back.
TEST_F(ClassSaveTest, ChecksRefuseInTheirOrder)
{
    // In the "equal dates" case the start is 2/02/2026 and the end 02/02/2026: different text but
    // the same day, so the refusal shows that dates are compared and not strings. "31 February"
    // has the shape of a date but names no real day. The price (0.01) is read as minus one cent,
    // as accounts write negatives, and so falls below zero.
    const struct
    {
        const char *what;
        std::function<void(ClassEntries &)> change;
        const char *title;
        // Only the beginning of the message, matched with startsWith, so a long message need not
        // be repeated in full.
        const char *start;
    } cases[] = {
        {"level",
         [](ClassEntries &e) {
             // Level and time are both empty here, and the level message must win.
             e.level.clear();
             e.time.clear();
         },
         "Oops!", "You must enter a level name"},
        {"time", [](ClassEntries &e) { e.time.clear(); }, "Oops!", "You must enter a time"},
        {"time 25:99 XM", [](ClassEntries &e) { e.time = QStringLiteral("25:99 XM"); }, "Oops!",
         "The time you entered for this class is not a time"},
        {"time abc", [](ClassEntries &e) { e.time = QStringLiteral("abc"); }, "Oops!",
         "The time you entered for this class is not a time"},
        {"instructor", [](ClassEntries &e) { e.instructorText.clear(); }, "No Instructor Selected",
         "You must choose an instructor for this class.\r\n\r\nIf there is no instructor"},
        {"no instructor number",
         [](ClassEntries &e) {
             // The list is not empty, but 0 stands for no instructor, so a list of zeros is
             // refused just like an empty one.
             e.instructors = {0, 0};
         },
         "No Instructor Selected", "You must choose"},
        {"empty instructor list", [](ClassEntries &e) { e.instructors.clear(); },
         "No Instructor Selected", "You must choose"},
        {"31 February", [](ClassEntries &e) { e.startDate = QStringLiteral("31/02/2026"); },
         "Oops!", "The start date or end date you entered was invalid."},
        {"equal dates", [](ClassEntries &e) { e.endDate = QStringLiteral("02/02/2026"); }, "Oops!",
         "The start date and end date must be different unless"},
        {"end before start", [](ClassEntries &e) { e.endDate = QStringLiteral("01/02/2026"); },
         "Oops!", "The end date must not be before the start date."},
        {"size",
         [](ClassEntries &e) {
             // Size and cost are both unreadable; the size is reported, so it is tested before the
             // cost.
             e.max = QStringLiteral("ten");
             e.cost = QStringLiteral("x");
         },
         "Oops!", "The maximum number of students must be a number"},
        {"price", [](ClassEntries &e) { e.cost = QStringLiteral("12a"); }, "Oops!",
         "The cost must be numeric"},
        {"duration", [](ClassEntries &e) { e.duration = QStringLiteral("half"); }, "Oops!",
         "The duration must be a number"},
        // Numbers the columns cannot take are refused before anything is written.
        {"size 1e400", [](ClassEntries &e) { e.max = QStringLiteral("1e400"); }, "Oops!",
         "The maximum number of students must be a number"},
        {"size beyond 32 bits", [](ClassEntries &e) { e.max = QStringLiteral("1e10"); }, "Oops!",
         "The maximum number of students must be a number"},
        {"price 1e400", [](ClassEntries &e) { e.cost = QStringLiteral("1e400"); }, "Oops!",
         "The cost must be numeric"},
        {"price 12;3", [](ClassEntries &e) { e.cost = QStringLiteral("12;3"); }, "Oops!",
         "The cost must be numeric"},
        {"duration 1e400", [](ClassEntries &e) { e.duration = QStringLiteral("1e400"); }, "Oops!",
         "The duration must be a number"},
        // Below nothing: a size, a cost or a duration no class can have.
        {"size -5", [](ClassEntries &e) { e.max = QStringLiteral("-5"); }, "Oops!",
         "The maximum number of students cannot be less than 0"},
        {"price -$10.00", [](ClassEntries &e) { e.cost = QStringLiteral("-$10.00"); }, "Oops!",
         "The cost cannot be less than $0.00"},
        {"price (0.01)", [](ClassEntries &e) { e.cost = QStringLiteral("(0.01)"); }, "Oops!",
         "The cost cannot be less than $0.00"},
        {"duration -30", [](ClassEntries &e) { e.duration = QStringLiteral("-30"); }, "Oops!",
         "The duration cannot be less than 0"},
        {"size -5 and duration half",
         [](ClassEntries &e) {
             // The size is a number but negative, and the duration is no number at all. The
             // duration is reported, so all the "must be a number" tests come before the "less
             // than 0" tests.
             e.max = QStringLiteral("-5");
             e.duration = QStringLiteral("half");
         },
         "Oops!", "The duration must be a number"},
    };
    for (const auto &c : cases) {
        // A fresh copy for each case, so one case's change cannot leak into the next.
        ClassEntries e = validEntries(program);
        c.change(e);
        const auto r = classsave::CheckEntries(e);
        // ASSERT rather than EXPECT, because the lines below dereference the optional and must not
        // run when it is empty.
        ASSERT_TRUE(r.has_value()) << c.what;
        EXPECT_EQ(r->title, QString::fromLatin1(c.title)) << c.what;
        EXPECT_TRUE(r->message.startsWith(QString::fromLatin1(c.start))) << c.what;
    }
    ClassEntries blank = validEntries(program);
    blank.duration.clear();
    EXPECT_FALSE(classsave::CheckEntries(blank).has_value()) << "an empty duration passes";
    // The lower limits include 0: only values below it, such as -5 or (0.01), are refused.
    ClassEntries nothing = validEntries(program);
    nothing.max = QStringLiteral("0");
    nothing.cost = QStringLiteral("$0.00");
    nothing.duration = QStringLiteral("0");
    EXPECT_FALSE(classsave::CheckEntries(nothing).has_value())
        << "a size, cost or duration of 0 passes";
    // Without a program, a class may start and end on the same day; with one, the same dates are
    // refused. An end before the start is refused in both cases.
    ClassEntries oneOff = validEntries(0);
    oneOff.endDate = oneOff.startDate;
    EXPECT_FALSE(classsave::CheckEntries(oneOff).has_value());
    ClassEntries oneOffBefore = validEntries(0);
    oneOffBefore.endDate = QStringLiteral("01/02/2026");
    EXPECT_EQ(classsave::CheckEntries(oneOffBefore)->message,
              QStringLiteral("The end date must not be before the start date."));
    // CheckDatesDiffer is a separate check that follows the same rule on equal dates, but it
    // answers under its own title, "Fix the Dates".
    EXPECT_FALSE(classsave::CheckDatesDiffer(oneOff).has_value());
    ClassEntries same = validEntries(program);
    same.endDate = same.startDate;
    EXPECT_EQ(classsave::CheckDatesDiffer(same)->title, QStringLiteral("Fix the Dates"));
}

// The program runs from Monday 2 February to Friday 10 April 2026. For Mon/Wed the proposed start
// is its first Monday, 2 February, and the proposed end its last Wednesday, 8 April.
TEST_F(ClassSaveTest, DateFitProposesTheProgramsFirstAndLastClassDates)
{
    // Mon/Wed: first weekday Monday, last Wednesday.
    auto fit = classsave::CheckDateFit(program, QStringLiteral("Mon/Wed"),
                                       QStringLiteral("3/02/2026"), QStringLiteral("8/04/2026"));
    // 3 February 2026 is a Tuesday, so the start does not fit; 8 April is a Wednesday, so the end
    // does and is left out of the question.
    EXPECT_FALSE(fit.startFits);
    EXPECT_TRUE(fit.endFits);
    EXPECT_EQ(classsave::DateQuestion(fit, QStringLiteral("Mon/Wed"), QStringLiteral("Ovix")),
              QStringLiteral("The start date for the class does not fall on a Mon/Wed. Would you "
                             "like Ovix to change the start date to 02/02/2026?"));
    // 9 April is a Thursday, so now neither date fits and a single question offers both changes.
    fit = classsave::CheckDateFit(program, QStringLiteral("Mon/Wed"), QStringLiteral("3/02/2026"),
                                  QStringLiteral("9/04/2026"));
    EXPECT_EQ(classsave::DateQuestion(fit, QStringLiteral("Mon/Wed"), QStringLiteral("Ovix")),
              QStringLiteral("The start date and end date you have chosen for the class do not "
                             "fall on a Mon/Wed. Would you like Ovix to change the start date to "
                             "02/02/2026 the end date to 08/04/2026?"));
    // A pattern that runs on no weekday asks nothing.
    fit = classsave::CheckDateFit(program, QStringLiteral("Other"), QStringLiteral("3/02/2026"),
                                  QStringLiteral("9/04/2026"));
    EXPECT_TRUE(classsave::DateQuestion(fit, QStringLiteral("Other"), QStringLiteral("Ovix")).isEmpty());
}

// The old price is first converted to the basis of the new one, and the difference is given on
// that new basis.
TEST_F(ClassSaveTest, PriceDifferenceOnTheSavedBasis)
{
    using vb::Currency;
    // 10 per session over 10 sessions equals 100 per enrolment, hence no difference. The other
    // way, 100 per enrolment over 10 sessions is 10 per session, and 12 - 10 = 2. With 0 sessions
    // nothing can be divided, so the plain difference 12 - 100 = -88 is expected. Raw values count
    // ten-thousandths: 845000 is 84.50.
    const struct
    {
        Currency before;
        // 0 means the price is per enrolment, 1 per session; nowPer uses the same values.
        int beforePer;
        Currency now;
        int nowPer;
        int sessions;
        Currency expected;
    } cases[] = {
        {Currency(100), 0, Currency(120), 0, 10, Currency(20)},
        {Currency(100), 0, Currency::fromRaw(845000), 0, 10, -Currency::fromRaw(155000)},
        {Currency(10), 1, Currency(100), 0, 10, Currency(0)},   // per session to enrolment
        {Currency(100), 0, Currency(12), 1, 10, Currency(2)},   // enrolment to per session
        {Currency(100), 0, Currency(12), 1, 0, Currency(-88)},  // no sessions: as it was
    };
    for (const auto &c : cases)
        EXPECT_EQ(classsave::PriceDifference(c.before, c.beforePer, c.now, c.nowPer, c.sessions),
                  c.expected)
            << c.before.toString().toStdString() << " -> " << c.now.toString().toStdString();
    EXPECT_EQ(classsave::PriceQuestion(Currency(20)),
              QStringLiteral("The cost of this class has increased by $20.00.\r\nDo you want to "
                             "charge all students enrolled an additional $20.00?"));
    // The sign chooses between charge and credit, and the amount is then shown without it: -15.50
    // becomes "decreased by $15.50".
    EXPECT_EQ(classsave::PriceQuestion(-Currency::fromRaw(155000)),
              QStringLiteral("The cost of this class has decreased by $15.50.\r\nDo you want to "
                             "credit all students enrolled in this class $15.50?"));
    // No difference gives an empty text, which means there is nothing to ask.
    EXPECT_TRUE(classsave::PriceQuestion(Currency()).isEmpty());
}

TEST_F(ClassSaveTest, RowIsWrittenTypedWithItsLinks)
{
    ClassEntries e = validEntries(program);
    // Quotes, semicolons, # and line breaks have meaning inside SQL text, so level and notes must
    // come back from the table exactly as typed.
    e.level = QStringLiteral("Tom's \"Sharks\"; #1 <b>");
    e.notes = QStringLiteral("Line 1\r\nIt's #2; <b>bold</b>");
    const qint32 i5 = addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 i9 = addInstructor(QStringLiteral("Bob"), QStringLiteral("Ray"));
    const qint32 i7 = addInstructor(QStringLiteral("Cat"), QStringLiteral("Ng"));
    // The 0 between the two real instructors must be skipped: two links are expected below, not
    // three.
    e.instructors = {i5, 0, i9};
    // An id of 0 inserts a new class and returns its new number; an existing id updates that class
    // and is returned unchanged.
    const qint32 id = classsave::SaveClassRow(0, e);
    ASSERT_GT(id, 0);
    const QString where = QStringLiteral(" FROM Classes WHERE ClassID = %1").arg(id);
    EXPECT_EQ(value("SELECT Description" + where).toString(), e.level);
    EXPECT_EQ(value("SELECT Notes" + where).toString(), e.notes);
    EXPECT_EQ(value("SELECT ProgramID" + where).toInt(), program);
    // A time alone is stored as a date value on 30 December 1899, day zero of VB dates, so 4:30 PM
    // becomes 16:30 on that day.
    EXPECT_EQ(vb::CDate(value("SELECT [Time]" + where)), vb::makeDateTime(1899, 12, 30, 16, 30));
    EXPECT_EQ(vb::CDate(value("SELECT StartDate" + where)).date(), QDate(2026, 2, 2));
    // Day first: 8/04/2026 must be stored as 8 April and not as 4 August.
    EXPECT_EQ(vb::CDate(value("SELECT EndDate" + where)).date(), QDate(2026, 4, 8));
    // The typed "$1,250.50" loses its sign and comma; 1250.50 times 10,000 is the raw 12505000.
    EXPECT_EQ(vb::CCur(value("SELECT Cost" + where)), vb::Currency::fromRaw(12505000));
    EXPECT_EQ(value("SELECT [Max]" + where).toInt(), 8);
    EXPECT_EQ(value("SELECT DurationMins" + where).toInt(), 45);
    EXPECT_EQ(value("SELECT PoolArea" + where).toInt(), 1);
    EXPECT_EQ(value("SELECT ChargePerSession" + where).toInt(), 0);
    EXPECT_EQ(value("SELECT ClassActive" + where).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1").arg(id)), 2);
    // Together with the total of 2 above, this proves the links are exactly i5 and i9.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1 AND "
                                   "InstructorID IN (%2, %3)")
                        .arg(id)
                        .arg(i5)
                        .arg(i9)),
              2);

    // The same class again: one row, the links replaced.
    e.chargeMode = QStringLiteral("Attendance");
    // What was shown is compared with what is now chosen: i5 and i9 are removed and i7 is added,
    // leaving one link.
    e.shownInstructors = e.instructors;
    e.instructors = {i7};
    EXPECT_EQ(classsave::SaveClassRow(id, e), id);
    EXPECT_EQ(count("SELECT * FROM Classes WHERE ProgramID = " + QString::number(program)), 1);
    EXPECT_EQ(value("SELECT ChargePerSession" + where).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1").arg(id)), 1);

    classsave::SaveClassNotes(id, QStringLiteral("\"quoted\"; #3"));
    EXPECT_EQ(value("SELECT Notes" + where).toString(), QStringLiteral("\"quoted\"; #3"));
    // Notes for a class number that does not exist must raise an error, not pass silently with no
    // row changed.
    EXPECT_THROW(classsave::SaveClassNotes(id + 100, QStringLiteral("x")), std::exception);
}

// The class row and its links are saved as a unit: when a link cannot be written, a new class must
// not remain and an existing one must keep its old values.
TEST_F(ClassSaveTest, FailedLinkWriteLeavesNeitherRowNorLinks)
{
    const qint32 c = addClass(program);
    linkInstructor(c, 3);
    // From here on, inserts into InstructorLink fail, so the existing link to instructor 3 is made
    // beforehand.
    block(QStringLiteral("InstructorLink"), QStringLiteral("INSERT"));
    ClassEntries e = validEntries(program);
    e.instructors = {addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"))};
    EXPECT_THROW(classsave::SaveClassRow(0, e), classsave::InstructorLinksFailed);
    // The one class left is the one from addClass; the row for the new class is gone.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 1);

    EXPECT_THROW(classsave::SaveClassRow(c, e), classsave::InstructorLinksFailed);
    // The entries say "Level 3", so still reading "Level 1" shows that the update of the row was
    // undone as well.
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM Classes WHERE ClassID = %1").arg(c))
                  .toString(),
              QStringLiteral("Level 1"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1").arg(c)), 1);
}

// The links are written as the user's differences, over the links stored now: one linked or
// unlinked on another workstation between show and save stays; the user's own lands; one
// the user and the other workstation both changed alike is written once.
TEST_F(ClassSaveTest, LinksAreTheUsersDifferencesOverThoseStoredNow)
{
    const qint32 ann = addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 bob = addInstructor(QStringLiteral("Bob"), QStringLiteral("Ray"));
    const qint32 cat = addInstructor(QStringLiteral("Cat"), QStringLiteral("Ng"));
    const qint32 dan = addInstructor(QStringLiteral("Dan"), QStringLiteral("Ito"));
    const qint32 c = addClass(program);
    linkInstructor(c, ann);
    linkInstructor(c, bob);
    // Lists the instructors linked exactly once, in the fixed order Ann, Bob, Cat, Dan, so the
    // result can be compared as text. A missing link and a doubled one both drop out of the list.
    const auto links = [&] {
        QStringList ids;
        for (qint32 i : {ann, bob, cat, dan})
            if (count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1 AND "
                                     "InstructorID = %2")
                          .arg(c)
                          .arg(i)) == 1)
                ids << QString::number(i);
        return ids.join(QLatin1Char(' '));
    };
    ClassEntries e = validEntries(program);
    e.shownInstructors = {ann, bob};

    // Elsewhere: Cat linked, Bob unlinked. Here: only Max typed.
    execElsewhere(
        QStringLiteral("INSERT INTO InstructorLink (InstructorID, ClassID) VALUES (%1, %2)")
            .arg(cat)
            .arg(c));
    execElsewhere(QStringLiteral("DELETE FROM InstructorLink WHERE InstructorID = %1").arg(bob));
    e.instructors = {ann, bob};
    // Shown and chosen lists are the same, so there is no difference to write: Bob is not put back
    // and Cat is not removed.
    EXPECT_EQ(classsave::SaveClassRow(c, e), c);
    EXPECT_EQ(links(), QStringLiteral("%1 %2").arg(ann).arg(cat));

    // Here: Ann swapped for Dan, with Bob (removed elsewhere too) left out.
    e.shownInstructors = {ann, bob};
    // The differences are Ann and Bob out, Dan in. Stored are Ann and Cat, so Bob's removal finds
    // nothing and must not fail; Cat, in neither list, stays.
    e.instructors = {dan};
    EXPECT_EQ(classsave::SaveClassRow(c, e), c);
    EXPECT_EQ(links(), QStringLiteral("%1 %2").arg(cat).arg(dan));

    // Here and elsewhere: Bob added to the class (Cat shown, so not removed).
    execElsewhere(
        QStringLiteral("INSERT INTO InstructorLink (InstructorID, ClassID) VALUES (%1, %2)")
            .arg(bob)
            .arg(c));
    // Only Bob is a difference, and he is already stored. Cat is in neither list and therefore
    // stays.
    e.shownInstructors = {dan};
    e.instructors = {dan, bob};
    EXPECT_EQ(classsave::SaveClassRow(c, e), c);
    // Counts all rows instead of calling links(): Cat, Dan and Bob make 3, and a second row for
    // Bob would make 4.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1").arg(c)), 3);
}
