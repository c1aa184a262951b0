/*
 * Checks how a class's weekday pattern becomes session dates, and how dates become session or week
 * numbers, against a calendar worked out by hand. The fixture adds a program with fixed dates; the
 * tests add the classes they need first, since the look-ups take just a key and read the rest from
 * the database. The bulk calendar is held to the answers of the single look-ups. The last test
 * turns to 2026 and checks which bookings of a student are listed for a day.
 */
#include "core/listcontrol.h"
#include "enrolments/imodenrolments.h"
#include "timetable/fixture/timetablefixture.h"

#include "platform/vb/datetime.h"

#include <QListWidget>

using namespace imodEnrolments;

namespace {

QDateTime day(int month, int d, int year = 2006)
{
    return vb::makeDateTime(year, month, d);
}

} // namespace

// A program starting on Tuesday 10 January 2006 with 10 sessions.
class SessionCalendar : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        program = addProgram(QStringLiteral("Term 1"));
        // The dates are overwritten so that the expected values can be fixed: after this Tuesday
        // start, the next Sunday-to-Saturday week begins on 15 January.
        exec(QStringLiteral("UPDATE Programs SET StartDate = #2006-01-10#, EndDate = #2006-03-24# "
                            "WHERE ProgramID = %1")
                 .arg(program));
    }
    // A class of the pattern starting with the program (on a Tuesday).
    qint32 classOn(const QString &pattern, const QString &start = QStringLiteral("2006-01-10"))
    {
        // With the default Tuesday start, a Monday pattern has to look forward for its first
        // session: 16 January, six days later.
        const qint32 c = addClass(program, QStringLiteral("Level 1"), pattern);
        exec(QStringLiteral("UPDATE Classes SET StartDate = #%1# WHERE ClassID = %2")
                 .arg(start)
                 .arg(c));
        return c;
    }
    qint32 program = 0;
};

TEST_F(SessionCalendar, SessionDatesOfEachPattern)
{
    const qint32 monWed = classOn(QStringLiteral("Mon/Wed"));
    const qint32 monday = classOn(QStringLiteral("Monday"));
    const qint32 monFri = classOn(QStringLiteral("Mon-Fri"));
    const qint32 other = classOn(QStringLiteral("Other"));
    const qint32 unknown = classOn(QStringLiteral("Fortnightly"));
    // Mon/Wed has two sessions a week, so session 19 is the Monday nine weeks after 16 January: 20
    // March. Session 0 gives the first date, and session 21 runs on past the program's end to 27
    // March. Mon-Fri also counts from Monday 16 January, so session 6 is the Monday after.
    // Patterns that name no weekday give the zero date.
    const struct
    {
        qint32 classId;
        int session;
        QDateTime date;
    } cases[] = {
        {monWed, 1, day(1, 16)},  {monWed, 2, day(1, 18)},  {monWed, 3, day(1, 23)},
        {monWed, 4, day(1, 25)},  {monWed, 19, day(3, 20)}, {monWed, 20, day(3, 22)},
        {monWed, 0, day(1, 16)},  {monWed, 21, day(3, 27)}, {monday, 1, day(1, 16)},
        {monday, 10, day(3, 20)}, {monFri, 2, day(1, 17)},  {monFri, 3, day(1, 18)},
        {monFri, 6, day(1, 23)},  {other, 1, vb::zeroDate()}, {unknown, 3, vb::zeroDate()},
    };
    for (const auto &k : cases)
        EXPECT_EQ(GetSessionDate(k.classId, k.session), k.date)
            << "class " << k.classId << " session " << k.session;
}

TEST_F(SessionCalendar, SessionNumbersOfOneWeekdayCountSundayToSaturdayWeeks)
{
    const qint32 monday = classOn(QStringLiteral("Monday"), QStringLiteral("2006-01-16"));
    const qint32 thursday = classOn(QStringLiteral("Thursday"));
    // The week holding the first session is 1 on all its days. For Thursday that week is 8 to 14
    // January, so 26 January falls in week 3. A date before the first week gives 0.
    const struct
    {
        qint32 classId;
        QDateTime date;
        int session;
    } cases[] = {
        {monday, day(1, 15), 1},   {monday, day(1, 21), 1},   {monday, day(1, 22), 2},
        {monday, day(1, 23), 2},   {monday, day(1, 14), 0},   {thursday, day(1, 12), 1},
        {thursday, day(1, 26), 3}, {thursday, day(1, 29), 4}, // the Sunday after session 3
    };
    for (const auto &k : cases)
        EXPECT_EQ(GetSessionNumber(k.classId, k.date), k.session)
            << "class " << k.classId << " on " << k.date.toString().toStdString();
}

TEST_F(SessionCalendar, SessionNumbersOfSeveralRunDaysFollowTheSessionDates)
{
    const qint32 monWed = classOn(QStringLiteral("Mon/Wed"));
    const struct
    {
        QDateTime date;
        int session;
    } cases[] = {
        {day(1, 13), 0}, // before the first session
        {day(1, 16), 1}, {day(1, 17), 2}, // a day that is no run day: the next session
        {day(1, 18), 2}, {day(1, 19), 3}, {day(1, 22), 3}, {day(1, 23), 3}, {day(3, 22), 20},
    };
    for (const auto &k : cases)
        EXPECT_EQ(GetSessionNumber(monWed, k.date), k.session) << k.date.toString().toStdString();

    const qint32 monFri = classOn(QStringLiteral("Mon-Fri"));
    // Date and number must undo each other. Twenty sessions take ten weeks of Mon/Wed but four of
    // Mon-Fri, so both runs cross week ends.
    for (const qint32 c : {monWed, monFri}) {
        for (int n = 1; n <= 20; ++n)
            EXPECT_EQ(GetSessionNumber(c, GetSessionDate(c, n)), n) << "class " << c << " " << n;
    }
}

// The calendar of a program's classes, read once, gives what the look-ups of one class give:
// every day of the term as a session and every session as a date, for each kind of pattern.
TEST_F(SessionCalendar, ProgramCalendarAgreesWithTheLookUpsOfOneClass)
{
    const QList<qint32> classes = {
        classOn(QStringLiteral("Mon/Wed")), classOn(QStringLiteral("Monday"), "2006-01-16"),
        classOn(QStringLiteral("Thursday")), classOn(QStringLiteral("Mon-Fri")),
        classOn(QStringLiteral("Other")), classOn(QStringLiteral("Fortnightly"))};
    // Must be built after the six classes are added, because it reads them once.
    ProgramSessions calendar(program);
    for (const qint32 c : classes) {
        for (QDateTime d = day(1, 1); d <= day(4, 1); d = d.addDays(1))
            EXPECT_EQ(calendar.number(c, d), GetSessionNumber(c, d))
                << "class " << c << " on " << d.toString().toStdString();
        for (int n = 0; n <= 21; ++n)
            EXPECT_EQ(calendar.date(c, n), GetSessionDate(c, n)) << "class " << c << " " << n;
    }
}

TEST_F(SessionCalendar, ProgramWeeks)
{
    // Week 1 begins on the Sunday after the Tuesday start, so week 10 begins 63 days later, on 19
    // March. Dates before week 1, and the Sunday that follows week 10, give 0.
    const struct
    {
        QDateTime date;
        int week;
    } cases[] = {
        {day(1, 14), 0}, {day(1, 15), 1}, {day(3, 19), 10}, {day(3, 26), 0}, {day(1, 1), 0},
    };
    for (const auto &k : cases)
        EXPECT_EQ(GetProgramWeek(program, k.date), k.week) << k.date.toString().toStdString();
}

TEST_F(SessionCalendar, BookingsOnADateFollowTheRunDaysOfTheirPatterns)
{
    // The fixture's classes run from Monday 2 February to Monday 6 April 2026.
    const qint32 p = addProgram(QStringLiteral("Term \"A\"; #1"));
    const qint32 student = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    // Cancelled and waiting bookings are listed like the others; the Tuesday class is left out by
    // its weekday and Bo's booking by its student.
    const qint32 monday = addBooking(addClass(p, QStringLiteral("Level 2"), QStringLiteral("Monday")),
                                     student, QStringLiteral("Cancelled"));
    const qint32 monWed = addBooking(
        addClass(p, QStringLiteral("Level 3"), QStringLiteral("Mon/Wed"), 9, 0), student);
    const qint32 other = addBooking(addClass(p, QStringLiteral("Squad"), QStringLiteral("Other")),
                                    student, QStringLiteral("Waiting"));
    addBooking(addClass(p, QStringLiteral("Level 4"), QStringLiteral("Tuesday")), student);
    addBooking(addClass(p), addStudent(QStringLiteral("Bo"), QStringLiteral("Li")));

    QListWidget list;
    const QString term = QStringLiteral("Term \"A\"; #1 - ");
    EXPECT_EQ(ListBookingsOnDate(student, day(2, 9, 2026), &list), 3);
    EXPECT_EQ(list.item(0)->text(),
              term + QStringLiteral("Monday 04:30 PM Level 2 (BKID#%1)").arg(monday));
    EXPECT_EQ(list.item(1)->text(),
              term + QStringLiteral("Mon/Wed 09:00 AM Level 3 (BKID#%1)").arg(monWed));
    EXPECT_EQ(list.item(2)->text(),
              term + QStringLiteral("Other 04:30 PM Squad (BKID#%1)").arg(other));
    // Each line keeps its booking's key.
    EXPECT_EQ(core::listItemData(&list, 0), monday);
    EXPECT_EQ(core::listItemData(&list, 1), monWed);
    EXPECT_EQ(core::listItemData(&list, 2), other);

    // On a Wednesday the Monday class drops out, while Other, which names no weekday, stays. Each
    // call replaces the lines of the one before, so the last leaves the list empty.
    EXPECT_EQ(ListBookingsOnDate(student, day(2, 11, 2026), &list), 2) << "Wednesday";
    EXPECT_EQ(ListBookingsOnDate(student, day(4, 6, 2026), &list), 3) << "the classes' last day";
    EXPECT_EQ(ListBookingsOnDate(student, day(4, 13, 2026), &list), 0);
    EXPECT_EQ(list.count(), 0);
}
