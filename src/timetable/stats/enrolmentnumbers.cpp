/*
 * Counts the bookings of one program by level and day with two queries and joins the results in
 * memory. The first query's groups go into a hash from level key to eight counters; the second
 * gives the levels in name order, and each picks up its counters from the hash. Day and level
 * names pass through SqlEqualityKey both when stored and when looked up, so both sides must keep
 * using it for a match to be found.
 */
#include "enrolmentnumbers.h"

#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"

#include <QHash>
#include <numeric>

namespace enrolmentnumbers {

const QStringList &CountedDays()
{
    static const QStringList days = {QStringLiteral("Monday"),    QStringLiteral("Tuesday"),
                                     QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                     QStringLiteral("Friday"),    QStringLiteral("Saturday"),
                                     QStringLiteral("Sunday"),    QStringLiteral("Other")};
    return days;
}

qint32 LevelCounts::total() const
{
    return std::accumulate(counts.begin(), counts.end(), qint32(0));
}

QList<LevelCounts> CountEnrolments(qint32 programId)
{
    // Maps each day name's key to its place in CountedDays, so "Wednesday" gives column 2. The
    // list may not grow beyond the eight counters of LevelCounts.
    QHash<QString, int> dayColumn;
    for (int i = 0; i < CountedDays().size(); ++i)
        dayColumn.insert(Global::SqlEqualityKey(CountedDays().at(i)), i);

    QHash<QString, std::array<qint32, 8>> byLevel;
    {
        jet::Recordset rs(
            Global::DbConnection(),
            Global::AdaptSql(
                QStringLiteral(
                    "SELECT Classes.Description, Classes.[Day], Count(Bookings.BookingID) "
                    "AS Enrolled FROM Bookings, Classes WHERE ((Bookings.ClassID = "
                    "Classes.ClassID) AND (Classes.ProgramID = ") +
                Global::SqlNumber(programId) +
                QStringLiteral(") AND ((Bookings.Status = 'Confirmed') OR (Bookings.Status = "
                               "'Tentative'))) GROUP BY Classes.Description, Classes.[Day];")));
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant level = rs.value(0), day = rs.value(1);
            if (level.isNull() || day.isNull())
                continue;
            const auto column = dayColumn.constFind(Global::SqlEqualityKey(day.toString()));
            if (column == dayColumn.cend())
                continue;
            auto &counts = byLevel[Global::SqlEqualityKey(level.toString())];
            // Adds to the counter instead of setting it, so groups whose names share a key are
            // summed; a new level's counters start at zero.
            counts[column.value()] += rs.value(2).toInt();
        }
    }

    QList<LevelCounts> levels;
    jet::Recordset rs(Global::DbConnection(),
                      Global::AdaptSql(QStringLiteral("SELECT Description FROM Classes WHERE "
                                                      "ProgramID=") +
                                       Global::SqlNumber(programId) +
                                       QStringLiteral(" GROUP BY Description ORDER BY "
                                                      "Classes.Description;")));
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant level = rs.value(0);
        if (level.isNull())
            continue;
        LevelCounts row;
        row.level = level.toString();
        // A level with no counted group gets an array of zeros here, and its total of 0 keeps it
        // out of the result.
        row.counts = byLevel.value(Global::SqlEqualityKey(row.level));
        if (row.total() > 0)
            levels << row;
    }
    return levels;
}

} // namespace enrolmentnumbers
