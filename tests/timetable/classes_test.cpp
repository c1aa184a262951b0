/*
 * Checks the class lookups against rows written into the fixture's database: captions, places
 * left, instructor names, booking counts, the class id held in a caption and the run days of a
 * pattern. Tests that need programs, classes, students or bookings add them first, then compare
 * the returned text or numbers with literals. Where a program-wide lookup exists, its answers are
 * also compared with those of the one-class lookup, so both ways of reading the same rows have to
 * agree. Updates made with exec() midway show which stored column an answer depends on.
 */
#include "fixture/timetablefixture.h"

#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "timetable/classes.h"

using namespace imodClasses;

using ClassLookups = TimetableTest;

TEST_F(ClassLookups, CaptionsAndColumnsOfAClassAndOfAMissingOne)
{
    const qint32 p = addProgram(QStringLiteral("Summer"));
    // Hour 9 and minute 5 check the zero padding and AM, 16:30 the step to the 12-hour clock and
    // PM, and 12:00 that noon reads as 12 PM.
    const qint32 c = addClass(p, QStringLiteral("Level 1"), QStringLiteral("Tue/Thu"), 9, 5);
    const qint32 late = addClass(p, QStringLiteral("Level 2"), QStringLiteral("Mon/Wed"), 16, 30);
    // With program id 0 there is no program name to show; the full caption puts "One-Off
    // Enrolments" in the brackets instead.
    const qint32 oneOff = addClass(0, QStringLiteral("Private"), QStringLiteral("Friday"), 12, 0);
    const qint32 b = addBooking(c, addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")));

    // The short caption is day, time and description. The full one adds the program in brackets,
    // and a booking's caption is the full caption of its class.
    EXPECT_EQ(GetClassCaption(late), QStringLiteral("Mon/Wed 04:30 PM Level 2"));
    EXPECT_EQ(GetClassFullCaption(c), QStringLiteral("Tue/Thu 09:05 AM Level 1 (Summer)"));
    EXPECT_EQ(GetClassFullCaption(oneOff),
              QStringLiteral("Friday 12:00 PM Private (One-Off Enrolments)"));
    EXPECT_EQ(GetBookingClassCaption(b), QStringLiteral("Tue/Thu 09:05 AM Level 1 (Summer)"));
    EXPECT_EQ(GetClassTimeText(late), QStringLiteral("04:30 PM"));
    EXPECT_EQ(GetClassProgramId(c), p);
    EXPECT_EQ(GetClassDay(c), QStringLiteral("Tue/Thu"));
    // Nothing passed to addClass() above sets this limit or the values below it, so they rest on
    // what the fixture fills in; changing its defaults changes these expectations.
    EXPECT_EQ(GetClassMax(c), 10);
    EXPECT_EQ(GetClassPoolArea(c), 1);
    EXPECT_EQ(GetClassChargeMode(c), QStringLiteral("Enrolment"));
    EXPECT_EQ(GetClassActivity(c), QStringLiteral("Learn to Swim"));
    EXPECT_EQ(GetClassStartDate(c), vb::makeDateTime(2026, 2, 2));
    EXPECT_EQ(GetClassIdOfBooking(b), c);
    EXPECT_FALSE(IsOneOffClass(c));
    // The answer follows the dates: an end equal to the start makes the class one-off and a Null
    // end does not, although the program id is 0 in both steps.
    exec(QStringLiteral("UPDATE Classes SET EndDate = StartDate WHERE ClassID = %1").arg(oneOff));
    EXPECT_TRUE(IsOneOffClass(oneOff));
    exec(QStringLiteral("UPDATE Classes SET EndDate = Null WHERE ClassID = %1").arg(oneOff));
    EXPECT_FALSE(IsOneOffClass(oneOff));

    // An id without a row gives a neutral answer: empty text, the zero date, false or 0. Two
    // differ: the class of a missing booking is -1, and the places left are the whole limit passed
    // in, 7 - 0 = 7.
    const qint32 missing = 9999;
    EXPECT_EQ(GetClassCaption(missing), QString());
    EXPECT_EQ(GetClassFullCaption(missing), QString());
    EXPECT_EQ(GetClassTimeText(missing), QString());
    EXPECT_EQ(GetClassStartDate(missing), vb::zeroDate());
    EXPECT_FALSE(IsOneOffClass(missing));
    EXPECT_EQ(GetClassIdOfBooking(missing), -1);
    EXPECT_EQ(GetClassProgramId(missing), 0);
    EXPECT_EQ(GetClassSpots(missing, 7), 7);
    EXPECT_EQ(GetClassWaitingCount(missing), 0);
    // A booking whose class is gone has no caption either.
    exec(QStringLiteral("DELETE FROM Classes WHERE ClassID = %1").arg(c));
    EXPECT_EQ(GetBookingClassCaption(b), QString());
    // None of the lookups above may put up a message box, whether or not the row exists.
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(ClassLookups, OccupancyCountsConfirmedAndTentativeAndMayGoNegative)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    for (int i = 0; i < 8; ++i)
        addBooking(c, s, QStringLiteral("Confirmed"));
    // With the eight confirmed bookings, the two tentative ones take 10 places. The waiting,
    // catch-up, moved, cancelled and no-show bookings take none, so a limit of 10 leaves 0.
    for (const char *status :
         {"Tentative", "Tentative", "Waiting", "Catch Up", "Moved", "Cancelled", "No Show"})
        addBooking(c, s, QString::fromLatin1(status));
    EXPECT_EQ(GetClassSpots(c, 10), 0);
    EXPECT_EQ(GetClassWaitingCount(c), 1);
    EXPECT_EQ(GetClassEnrolledCount(c), 10);
    // This makes 11 places taken, and 10 - 11 = -1: an overbooked class shows by how much, it is
    // not held at 0.
    addBooking(c, s, QStringLiteral("Confirmed"));
    EXPECT_EQ(GetClassSpots(c, 10), -1);
}

TEST_F(ClassLookups, InstructorNamesInIdOrderAndThePlaceholder)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 none = addClass(p);
    const qint32 tbaOnly = addClass(p);
    const qint32 both = addClass(p);
    const qint32 tba = addInstructor(QStringLiteral("instructor"), QStringLiteral("tba"));
    // Zoe is added before Al and so gets the lower id, while the links below are made the other
    // way round; a result in link order would therefore fail.
    const qint32 zoe = addInstructor(QStringLiteral("Zoe"), QStringLiteral("Adams"));
    const qint32 al = addInstructor(QStringLiteral("Al"), QStringLiteral("Brown"));
    linkInstructor(tbaOnly, tba);
    linkInstructor(both, al);
    linkInstructor(both, zoe);

    // The second argument decides how a class without a real instructor reads: false gives
    // "(none)" or the placeholder's own name, true gives empty text for both.
    EXPECT_EQ(GetClassInstructorNames(none, false), QStringLiteral("(none)"));
    EXPECT_EQ(GetClassInstructorNames(none, true), QString());
    EXPECT_EQ(GetClassInstructorNames(tbaOnly, false), QStringLiteral("instructor tba"));
    EXPECT_EQ(GetClassInstructorNames(tbaOnly, true), QString());
    // Ascending InstructorID, not by name.
    EXPECT_EQ(GetClassInstructorNames(both, true), QStringLiteral("Zoe Adams and Al Brown"));
    EXPECT_EQ(GetClassInstructorIds(both), (QList<qint32>{zoe, al}));
    EXPECT_TRUE(GetClassInstructorIds(none).isEmpty());

    // The program's names read at once give each class what it gives alone; narrowed to
    // some classes, the others read as having none.
    const ProgramInstructorNames program(p);
    // The second argument is an SQL condition on the classes read. Only the class with two
    // instructors meets it, so even the class linked to the placeholder has to read here as one
    // without links.
    const ProgramInstructorNames narrowed(p, QStringLiteral("Classes.ClassID = %1").arg(both));
    for (const qint32 c : {none, tbaOnly, both}) {
        for (const bool empty : {false, true}) {
            EXPECT_EQ(program.of(c, empty), GetClassInstructorNames(c, empty)) << c;
            EXPECT_EQ(narrowed.of(c, empty),
                      c == both ? GetClassInstructorNames(c, empty)
                                : GetClassInstructorNames(none, empty))
                << c;
        }
    }
}

// Names are read as stored: UTF-8 beyond ASCII whole, a Null name as nothing, and the
// program's names read at once as each class's alone.
TEST_F(ClassLookups, InstructorNamesKeepTheirLettersAndANullAsNothing)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 c = addClass(p);
    const qint32 other = addClass(p);
    const qint32 zoe = addInstructor(QStringLiteral("Zoë"), QStringLiteral("Ådams-Łukasz"));
    const qint32 al = addInstructor(QStringLiteral("Al"), QStringLiteral("Brown"));
    const qint32 kim = addInstructor(QStringLiteral("Kim"), QStringLiteral("Lee"));
    // An instructor's name is kept in the Students row that the Instructors row points to, so the
    // Null has to be set there.
    exec(QStringLiteral("UPDATE Students SET [Last Name] = Null WHERE StudentID = (SELECT "
                        "StudentID FROM Instructors WHERE InstructorID = %1)")
             .arg(al));
    exec(QStringLiteral("UPDATE Students SET [First Name] = Null WHERE StudentID = (SELECT "
                        "StudentID FROM Instructors WHERE InstructorID = %1)")
             .arg(kim));
    linkInstructor(c, zoe);
    linkInstructor(c, al);
    linkInstructor(other, kim);

    // The space between the two names stays when one of them is Null: Al ends in a space, and Kim
    // reads as a space followed by Lee.
    const QString expected = QStringLiteral("Zoë Ådams-Łukasz and Al ");
    EXPECT_EQ(GetClassInstructorNames(c, false), expected);
    EXPECT_EQ(GetClassInstructorNames(other, false), QStringLiteral(" Lee"));
    const ProgramInstructorNames program(p);
    EXPECT_EQ(program.of(c, false), expected);
    EXPECT_EQ(program.of(other, false), QStringLiteral(" Lee"));
}

// A program's counts read at once are what each class counts alone: statuses spelt in
// any case, rows of the classes interleaved, a class without bookings and another
// program's class left out.
TEST_F(ClassLookups, ProgramBookingCountsAreEachClassesOwn)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 a = addClass(p);
    const qint32 b = addClass(p, QStringLiteral("Level 2"));
    const qint32 none = addClass(p, QStringLiteral("Level 3"));
    const qint32 elsewhere = addClass(addProgram(QStringLiteral("Term 2")));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    // For a, one confirmed and one tentative row give 2 enrolled, three spellings of waiting give
    // 3, and the catch-up row counts as neither. For b, one tentative and two confirmed rows give
    // 3, one waiting row gives 1, and the cancelled row is left out.
    const struct
    {
        qint32 cls;
        const char *status;
    } bookings[] = {
        {a, "Confirmed"}, {b, "Waiting"},   {a, "waiting"},   {b, "Tentative"},
        {a, "WAITING"},   {b, "Confirmed"}, {a, "Catch Up"},  {b, "Cancelled"},
        {a, "Tentative"}, {elsewhere, "Waiting"}, {b, "CONFIRMED"}, {a, "Waiting"},
    };
    for (const auto &booking : bookings)
        addBooking(booking.cls, s, QString::fromLatin1(booking.status));

    const QHash<qint32, ClassBookingCounts> counts = GetProgramBookingCounts(p);
    // A class without bookings has no entry at all, not an entry of zeros. Reading with value()
    // covers that, as it returns a default-constructed count for a missing key.
    EXPECT_EQ(counts.size(), 2);
    EXPECT_FALSE(counts.contains(none));
    EXPECT_FALSE(counts.contains(elsewhere));
    for (const qint32 c : {a, b}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(counts.value(c).enrolled, GetClassEnrolledCount(c));
        EXPECT_EQ(counts.value(c).waiting, GetClassWaitingCount(c));
    }
    // Fixed numbers as well, since the loop above would also pass if both ways of counting were
    // wrong alike.
    EXPECT_EQ(counts.value(a).enrolled, 2);
    EXPECT_EQ(counts.value(a).waiting, 3);
    EXPECT_EQ(counts.value(b).enrolled, 3);
    EXPECT_EQ(counts.value(b).waiting, 1);
}

TEST_F(ClassLookups, ClassIdFromCaptionReadsTheMarkerOnly)
{
    EXPECT_EQ(ClassIdFromCaption(QStringLiteral("Level 1 (CID#345)")), 345);
    // IDs above the 16-bit range are read whole.
    EXPECT_EQ(ClassIdFromCaption(QStringLiteral("Mon 04:30 PM Level 1 (CID#70000)")), 70000);
    // In turn: the marker in lower case, no marker, a marker without digits, and digits followed
    // by a letter, which must not be read as 1. Each raises an error instead of returning some
    // default id.
    for (const char *bad : {"Level 1 (cid#3)", "Level 1", "Level 1 (CID#)", "Level 1 (CID#1a)"}) {
        SCOPED_TRACE(bad);
        try {
            ClassIdFromCaption(QString::fromLatin1(bad));
            ADD_FAILURE() << "no error";
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), vb::err::TypeMismatch);
        }
    }
}

TEST_F(ClassLookups, RunWeekdaysTakeOnlyFlagsHoldingOne)
{
    // The values go in by position: the name, seven flags from Monday on, then the sequence.
    exec(QStringLiteral("INSERT INTO Days VALUES ('Odd', 0, -1, 0, 1, 0, 0, 0, 11)"));
    const struct
    {
        // "Other" has a row with no flag set and "Nowhere" has no row; both give empty text for
        // the first and the last day.
        const char *pattern, *first, *last;
    } cases[] = {
        {"Mon/Wed", "Monday", "Wednesday"},
        {"Monday", "Monday", "Monday"},
        {"Mon-Fri", "Monday", "Friday"},
        {"Odd", "Thursday", "Thursday"}, // -1 on Tuesday is not a run day
        {"Other", "", ""},
        {"Nowhere", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(GetFirstRunWeekday(QString::fromLatin1(c.pattern)), QString::fromLatin1(c.first));
        EXPECT_EQ(GetLastRunWeekday(QString::fromLatin1(c.pattern)), QString::fromLatin1(c.last));
    }
}
