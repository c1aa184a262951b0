/*
 * Maps days to a program's session numbers, and works out and reads the dates those days come
 * from. sessionNumber counts without limits; SessionOfDay turns a number outside the program into
 * 0, while SessionsInRange clips both ends to the program. Today's date is handed in by the
 * caller, so the results depend on the arguments and the program look-ups.
 */
#include "businessweek.h"

#include "enrolments/imodenrolments.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "timetable/programs.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>

namespace businessweek {

Week DefaultWeek(const QDate &programStart, const QDate &today)
{
    // Adding 7 keeps the remainder from going negative: with today a Monday (2) and a start on a
    // Thursday (5), (2 - 5 + 7) % 7 is 4, and four days back is Thursday.
    const int since = (vb::Weekday(today) - vb::Weekday(programStart) + 7) % 7;
    const QDate first = today.addDays(-since);
    return {first, first.addDays(6)};
}

QString DateText(const QDate &day)
{
    return vb::Format(QDateTime(day, QTime()), QStringLiteral("dd-mmm-yy"));
}

std::optional<QDate> ReadDate(const QString &text, const QDate &today)
{
    if (!vb::IsDate(text))
        return std::nullopt;
    QDate day = vb::CDate(text).date();
    // A run of three or more digits is taken as a year written in full, which is left as read.
    static const QRegularExpression longNumber(QStringLiteral("\\d{3,}"));
    if (!text.contains(longNumber)) {
        // The runtime puts 00 to 29 in this century and 30 to 99 in the last one.
        const int twoDigits = day.year() % 100;
        // With today in 2024, "75" gives 2075, 51 years away; 1975 is 49 away and wins.
        int year = today.year() - today.year() % 100 + twoDigits;
        for (int candidate : {year - 100, year + 100}) {
            if (std::abs(candidate - today.year()) < std::abs(year - today.year()))
                year = candidate;
        }
        // 29 February may not exist in the other century (2000 has it, 2100 does not); the date
        // then stays as read.
        const QDate moved(year, day.month(), day.day());
        if (moved.isValid())
            day = moved;
    }
    return day;
}

namespace {

// The day's session counted from the program's first week as 1, whether the program
// holds it or not: below 1 before the program, beyond its sessions after it.
qint64 sessionNumber(qint32 programId, const QDate &day)
{
    const QDateTime when(day, QTime());
    const int week = imodEnrolments::GetProgramWeek(programId, when);
    // A week other than 0 counts from 0, hence the 1 added. For 0 the calendar weeks since the
    // start decide: the start's own week gives 0 + 1 = 1, the week before it -1 + 1 = 0.
    if (week != 0)
        return qint64(week) + 1;
    return vb::DateDiff(QStringLiteral("ww"),
                        QVariant(imodPrograms::GetProgramStartDate(programId)), QVariant(when)) +
           1;
}

} // namespace

int SessionOfDay(qint32 programId, const QDate &day)
{
    const qint64 session = sessionNumber(programId, day);
    return session >= 1 && session <= imodPrograms::GetProgramNumSessions(programId)
               ? int(session)
               : 0;
}

std::optional<Sessions> SessionsInRange(qint32 programId, const QDate &first, const QDate &last)
{
    if (last < first)
        return std::nullopt;
    const qint64 sessions = imodPrograms::GetProgramNumSessions(programId);
    const qint64 from = std::max<qint64>(sessionNumber(programId, first), 1);
    // Each end is clipped on one side only, so a range wholly outside crosses over: sessions 12 to
    // 13 of a program of 10 give from 12 and to 10, hence nothing.
    const qint64 to = std::min(sessionNumber(programId, last), sessions);
    if (from > to)
        return std::nullopt;
    return Sessions{int(from), int(to)};
}

} // namespace businessweek
