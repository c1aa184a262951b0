#pragma once

#include <QDate>
#include <QString>
#include <optional>

// The week the business overview shows: its default dates, the dates typed into its
// boxes and the session numbers of those dates in a program.
namespace businessweek {

struct Week
{
    QDate first;
    QDate last;
};

// The latest day up to today that falls on the weekday of the program's start,
// and the sixth day after it.
Week DefaultWeek(const QDate &programStart, const QDate &today);

// How the window writes a date into its boxes: "dd-mmm-yy".
QString DateText(const QDate &day);

// A date box's text read as the runtime reads a date in the user's locale; nothing
// when it is no date. A year written with two digits is the year ending in them
// nearest to today's, so that a date the window wrote reads back as itself.
std::optional<QDate> ReadDate(const QString &text, const QDate &today);

// The session of the program that the day falls in: 1 in the calendar week
// (Sunday to Saturday) of the program's start, one more each week after, 0 before
// that week and after the program's last session. A program that does not exist
// raises the look-up's error.
int SessionOfDay(qint32 programId, const QDate &day);

// The first and the last of a program's sessions.
struct Sessions
{
    int first = 0;
    int last = 0;
};

// The program's sessions whose weeks meet the days first to last (both included): a
// range that begins before the program's first week starts at its first session, one
// that runs past its last week ends at its last session. Nothing when no week of the
// program lies in the range, or the range runs backwards. Raises the look-up's error
// for a program that does not exist.
std::optional<Sessions> SessionsInRange(qint32 programId, const QDate &first, const QDate &last);

} // namespace businessweek
