/*
 * Builds the class filter for Bookings and walks the matching bookings in short steps of
 * BookingID. Each step makes one WHERE text that serves both the look-up of students for fetching
 * ahead and the caller's own statements, so the two cover the same bookings. The row count the
 * caller returns goes back to the range reader.
 */
#include "bookingranges.h"

#include "core/globaldata.h"
#include "core/readinranges.h"
#include "core/readinwaves.h"
#include "platform/jet/connection.h"

#include <QStringList>

namespace imodStudents::detail {

namespace {

// The first range of a few hundred keys, then sized by their time.
constexpr int BookingsFirstRange = 200;
constexpr qint64 BookingsRangeMs = 100;
constexpr int BookingsMostPagesAhead = 256; // 1 MB of pages of 4 KB

} // namespace

QString ClassesCondition(const QList<qint64> &classes)
{
    // An IN list without keys is not valid SQL, so no classes give an empty text, which cannot
    // stand as a condition by itself. Classes 4 and 9 give "Bookings.ClassID IN (4,9)".
    if (classes.isEmpty())
        return {};
    QStringList keys;
    for (const qint64 key : classes)
        keys << QString::number(key);
    return QStringLiteral("Bookings.ClassID IN (") + keys.join(QLatin1Char(',')) +
           QLatin1Char(')');
}

void ReadBookingsInRanges(const QList<qint64> &classes, const QString &condition, bool students,
                          const std::function<int(const QString &where)> &range)
{
    if (classes.isEmpty())
        return;
    jet::Connection &db = Global::DbConnection();
    const core::KeyRuns classRuns = core::RunsOfKeys(classes);
    core::ReadKeysInRanges(
        db, QStringLiteral("Bookings"), QStringLiteral("BookingID"), condition,
        {jet::Connection::KeysAhead{QStringLiteral("Bookings"), QStringLiteral("ClassID"),
                                    classRuns}},
        BookingsFirstRange, BookingsRangeMs,
        [&](qint64 from, qint64 to) {
            // The parentheses keep an OR in the condition inside the key range: without them,
            // "BETWEEN 1 AND 200 AND a OR b" would also read rows of b outside 1 to 200.
            const QString where = QStringLiteral("Bookings.BookingID BETWEEN %1 AND %2 AND (")
                                      .arg(from)
                                      .arg(to) +
                                  condition + QLatin1Char(')');
            int rows = 0;
            core::ReadInWaves(
                BookingsMostPagesAhead,
                [&](core::PagesAhead &pages) {
                    pages.add(QStringLiteral("Bookings"), QStringLiteral("BookingID"),
                              {{from, to}});
                    if (!students)
                        return;
                    core::KeyRuns people;
                    // The students are known only from the range's bookings, so people has to be
                    // filled here before its runs are added for Students.
                    pages.wave([&] {
                        people = core::RunsOf(
                            QStringLiteral("SELECT Bookings.StudentID FROM Bookings WHERE ") +
                            where + QLatin1Char(';'));
                    });
                    pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"), people);
                },
                [&] { rows = range(where); });
            return rows;
        },
        false);
}

} // namespace imodStudents::detail
