// The session calendar: session numbers to dates and dates to session and week numbers.
#include "imodenrolments.h"

#include "core/daypatterns.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "timetable/programs.h"

#include <QHash>

namespace imodEnrolments {

namespace {

// Sunday-to-Saturday weeks from the week holding one date to the week holding the other.
qint64 weeksBetween(const QDate &from, const QDate &to)
{
    // Qt numbers Monday 1 to Sunday 7, so the remainder by 7 is the days since Sunday: Wednesday
    // goes back 3, Sunday 0. With both ends on Sundays the division is exact, for negative spans
    // too. Saturday to the next day is 1 week; Sunday to the following Saturday is 0.
    const auto sunday = [](const QDate &d) { return d.addDays(-(d.dayOfWeek() % 7)); };
    return sunday(from).daysTo(sunday(to)) / 7;
}

struct ClassDays
{
    // What the calendar needs of a class. The day is either one weekday or a pattern with several
    // run days.
    qint32 programId = 0;
    QString day;
    QVariant startDate;
};

ClassDays readClass(qint32 classId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Classes.* FROM Classes WHERE ClassID=%1;").arg(classId));
    // A null Day becomes empty text. StartDate stays as the field gave it and is converted only
    // where the weekly count needs it.
    return {vb::CLng(rs->value(QStringLiteral("ProgramID"))),
            vb::CStr(vb::Nz(rs->value(QStringLiteral("Day")))),
            rs->value(QStringLiteral("StartDate"))};
}

} // namespace

namespace {

// The look-ups of the session calendar, each asked of the data file.
struct DirectLookups
{
    // Nothing is kept here, so each question goes to its source. The methods carry the same names
    // as those of ProgramSessions::Lookups, which lets sessionDate and sessionNumber work with
    // either.
    ClassDays classDays(qint32 classId) { return readClass(classId); }
    int runDays(const QString &day) { return imodGlobalSubs::CountRunDays(day); }
    QDateTime firstDate(qint32 programId, const QString &day)
    {
        return imodPrograms::GetFirstClassDateInProgram(programId, day);
    }
    int daysToRunDay(const QString &day, int weekday, int n)
    {
        return imodGlobalSubs::DaysToRunDay(day, weekday, n);
    }
    QDateTime programStart(qint32 programId) { return imodPrograms::GetProgramStartDate(programId); }
};

// Goes forward by whole weeks from the first class date, then by run days within that week. With 2
// run days, session 4 gives weeks = 3 / 2 = 1 and k = 4 - 2 - 1 = 1: one week on, then one run day
// further. Session 5 gives weeks = 2 and k = 0, the first run day two weeks on.
template <typename Lookups>
QDateTime sessionDate(Lookups &look, qint32 classId, qint32 session)
{
    const ClassDays c = look.classDays(classId);
    const QDateTime first = look.firstDate(c.programId, c.day);
    const int runDays = look.runDays(c.day);
    // Must come before the division below, which would otherwise divide by zero.
    if (runDays == 0)
        return vb::zeroDate();
    const qint32 weeks = (session - 1) / runDays; // toward zero: session 0 is session 1
    const QDateTime weekStart = first.addDays(qint64(weeks) * 7);
    const int k = session - weeks * runDays - 1;
    // Whole weeks keep the weekday, so the offset is measured from the same weekday as the first
    // class date.
    return weekStart.addDays(look.daysToRunDay(c.day, vb::Weekday(weekStart), k));
}

// Counts in one of two ways. With several run days it counts those since the first session;
// otherwise it counts Sunday-to-Saturday weeks from a reference date.
template <typename Lookups>
int sessionNumber(Lookups &look, qint32 classId, const QDateTime &date)
{
    const ClassDays c = look.classDays(classId);
    const int runDays = look.runDays(c.day);
    const QDate day = vb::DateValue(date).date();
    if (runDays > 1) {
        // Count run days from the first session, as the session dates are given.
        const QDate first = look.firstDate(c.programId, c.day).date();
        if (day < first)
            return 0;
        // These weeks are seven-day spans starting on the weekday of the first session, not
        // calendar weeks.
        const qint64 weeks = first.daysTo(day) / 7;
        const QDate weekStart = first.addDays(weeks * 7);
        const qint64 offset = weekStart.daysTo(day);
        int before = offset > 0 ? 1 : 0; // the week's first run day is weekStart itself
        const int weekday = vb::Weekday(weekStart);
        // Counts the run days strictly before the date. Take run days at offsets 0 and 2: on
        // offset 2, before is 1 and the number is weeks * 2 + 2, that very session. On offset 3,
        // before is 2 and the number is weeks * 2 + 3, so a day between sessions gets the number
        // of the next one.
        for (int k = 1; k < runDays; ++k) {
            if (look.daysToRunDay(c.day, weekday, k) < offset)
                ++before;
        }
        return int(weeks * runDays + before + 1);
    }

    const QDate programStart = vb::DateValue(look.programStart(c.programId)).date();
    const int s = Global::DaysSinceMonday(vb::Weekday(programStart));
    const int v = Global::DayNumberForName(c.day);
    const QDate classStart = vb::DateValue(c.startDate).date();
    // The class's own start date is the reference when it falls on the class's weekday. Otherwise
    // the program's start is moved forward to it: v = 4 and s = 3 add 1 day, while v = 1 and s = 3
    // add -2 + 7 = 5.
    QDate reference;
    if (c.day == Global::DayNameForNumber(vb::Weekday(classStart)))
        reference = classStart;
    else
        reference = programStart.addDays(v - s + (v < s ? 7 : 0));
    // Every day in the reference's week gives 1 and the week after gives 2. The week before gives
    // 0, and earlier dates give negative numbers.
    return int(1 + weeksBetween(reference, day));
}

// What a look-up gave, kept under its key; a look-up that fails is asked again next time.
template <typename Key, typename Value, typename Read>
Value remembered(QHash<Key, Value> &kept, const Key &key, Read read)
{
    const auto it = kept.constFind(key);
    if (it != kept.cend())
        return it.value();
    // The read runs before the insertion, so an exception leaves no entry behind.
    return kept.insert(key, read()).value();
}

} // namespace

// Reads everything anew for one answer. ProgramSessions gives the same answer with fewer reads
// when many are needed.
QDateTime GetSessionDate(qint32 classId, qint32 session)
{
    DirectLookups look;
    return sessionDate(look, classId, session);
}

int GetSessionNumber(qint32 classId, const QDateTime &date)
{
    DirectLookups look;
    return sessionNumber(look, classId, date);
}

// The look-ups kept: the program's classes read at once, each pattern's and program's
// figures when first asked.
struct ProgramSessions::Lookups
{
    // Asked only when the hashes below have no entry for the key.
    DirectLookups direct;
    QHash<qint32, ClassDays> classes;
    QHash<QString, int> runDayCounts;
    QHash<QPair<qint32, QString>, QDateTime> firstDates;
    // Keyed by pattern, starting weekday and run-day count, the three arguments the offset depends
    // on.
    QHash<QPair<QString, QPair<int, int>>, int> offsets;
    QHash<qint32, QDateTime> starts;

    ClassDays classDays(qint32 classId)
    {
        // A class of another program is not loaded by the constructor; it is read when first asked
        // for and then kept as well.
        return remembered(classes, classId, [&] { return direct.classDays(classId); });
    }
    int runDays(const QString &day)
    {
        return remembered(runDayCounts, day, [&] { return direct.runDays(day); });
    }
    QDateTime firstDate(qint32 programId, const QString &day)
    {
        return remembered(firstDates, qMakePair(programId, day),
                          [&] { return direct.firstDate(programId, day); });
    }
    int daysToRunDay(const QString &day, int weekday, int n)
    {
        return remembered(offsets, qMakePair(day, qMakePair(weekday, n)),
                          [&] { return direct.daysToRunDay(day, weekday, n); });
    }
    QDateTime programStart(qint32 programId)
    {
        return remembered(starts, programId, [&] { return direct.programStart(programId); });
    }
};

// One query loads the classes of the program. What is kept lasts as long as the object, so later
// changes to a class are not seen; create a new object to pick them up.
ProgramSessions::ProgramSessions(qint32 programId)
    : m_look(std::make_unique<Lookups>())
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Classes.* FROM Classes WHERE ProgramID=") +
        Global::SqlNumber(programId) + QLatin1Char(';'));
    for (; !rs->eof(); rs->moveNext())
        m_look->classes.insert(vb::CLng(rs->value(QStringLiteral("ClassID"))),
                               {vb::CLng(rs->value(QStringLiteral("ProgramID"))),
                                vb::CStr(vb::Nz(rs->value(QStringLiteral("Day")))),
                                rs->value(QStringLiteral("StartDate"))});
}

// Defined here because the unique_ptr can delete Lookups only where that type is complete.
ProgramSessions::~ProgramSessions() = default;

QDateTime ProgramSessions::date(qint32 classId, qint32 session)
{
    return sessionDate(*m_look, classId, session);
}

int ProgramSessions::number(qint32 classId, const QDateTime &date)
{
    return sessionNumber(*m_look, classId, date);
}

// The week of the program's start counts as 0, the same result as for a date outside the program.
// With 10 sessions, week 10 gives 10 and week 11 gives 0; a null session count is taken as 0.
int GetProgramWeek(qint32 programId, const QDateTime &date)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ProgramID, StartDate, [Sessions] FROM Programs WHERE ProgramID=%1;")
            .arg(programId));
    const QDate start = vb::DateValue(rs->value(1)).date();
    const qint64 week = weeksBetween(start, vb::DateValue(date).date());
    if (week < 0 || week > vb::CLng(vb::Nz(rs->value(2), 0)))
        return 0;
    return int(week);
}

// Lists the student's bookings whose class runs on the date, with the booking number as item data,
// and returns how many the list holds. The list and the statuses are cleared first, so a failing
// query does not leave an earlier answer standing.
int ListBookingsOnDate(qint32 studentId, const QDateTime &date, QWidget *list,
                       QHash<qint32, QString> *statuses)
{
    core::listClear(list);
    if (statuses)
        statuses->clear();
    // The time is cut off so that a class's first and last days both count in full.
    const QDate day = vb::DateValue(date).date();
    const QString weekday = Global::DayNameForNumber(vb::Weekday(day));
    // The run flag of the weekday: "Run" and the first three letters of its name.
    const QString flag = QStringLiteral("Days.Run") + weekday.left(3);
    // The left join keeps classes whose Day has no row in Days. Their flag is null and fails the
    // test for 1, so they are listed only when the Day is "Other".
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral(
            "SELECT Bookings.BookingID, Classes.ProgramID, Classes.[Day], Classes.[Time], "
            "Classes.Description, Bookings.Status FROM (Bookings INNER JOIN Classes ON "
            "Bookings.ClassID = Classes.ClassID) LEFT JOIN Days ON Classes.[Day] = Days.DayName "
            "WHERE (Bookings.StudentID = ") +
        Global::SqlNumber(studentId) + QStringLiteral(") AND ((") + flag +
        QStringLiteral(" = 1) OR (Classes.[Day] = ") + Global::SqlText(QStringLiteral("Other")) +
        QStringLiteral(")) AND (Classes.StartDate <= ") + Global::SqlDate(day) +
        QStringLiteral(") AND (Classes.EndDate >= ") + Global::SqlDate(day) +
        QStringLiteral(") ORDER BY Bookings.BookingID;"));
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 booking = vb::CLng(rs->value(0));
        // The status is not part of the list text, so it is handed back separately under the
        // booking number.
        if (statuses)
            statuses->insert(booking, vb::CStr(vb::Nz(rs->value(5))));
        core::listAddItem(
            list,
            imodPrograms::GetProgramName(vb::CLng(rs->value(1))) + QStringLiteral(" - ") +
                vb::CStr(vb::Nz(rs->value(2))) + QLatin1Char(' ') +
                vb::Format(rs->value(3), QStringLiteral("hh:mm AMPM")) + QLatin1Char(' ') +
                vb::CStr(vb::Nz(rs->value(4))) + QStringLiteral(" (BKID#") +
                QString::number(booking) + QLatin1Char(')'),
            booking);
    }
    return core::listCount(list);
}

} // namespace imodEnrolments
