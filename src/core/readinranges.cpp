/*
 * Walks a span of keys in short pieces and gathers keys into runs. Both walkers share one cycle:
 * PieceSizes proposes a size, waiting writers go first, the caller's function reads the piece, and
 * the time it held the file is fed back to size the next. ReadInRanges takes its ends as given,
 * while ReadKeysInRanges looks them up and jumps over gaps.
 */
#include "readinranges.h"

#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/jet/groupsizes.h"
#include "platform/jet/recordset.h"
#include "platform/ui/events.h"

#include <algorithm>
#include <optional>

namespace core {

void ReadInRanges(jet::Connection &db, qint64 first, qint64 last, int firstRange,
                  qint64 holdMs, const std::function<qint64(qint64 from, qint64 to)> &range,
                  bool answerBetween)
{
    jet::PieceSizes sizes(firstRange, holdMs);
    for (qint64 from = first; from <= last;) {
        const int size = sizes.next();
        // Both ends are included: keys 1 to 250 at a steady size of 100 give 1-100, 101-200 and
        // 201-250.
        const qint64 to = std::min(from + size - 1, last);
        if (answerBetween)
            ui::answerWhileWorking();
        db.letWritersGoFirst(0, sizes.budgetMs());
        // Started after the writers' turn, so that this wait does not count against the piece's
        // size.
        jet::HeldClock held(db);
        qint64 heldMs = range(from, to);
        if (heldMs < 0)
            heldMs = held.elapsed();
        sizes.held(size, heldMs);
        // Leaving here keeps `to + 1` from overflowing when `last` is the largest qint64.
        if (to == last)
            break;
        from = to + 1;
    }
}

void ReadKeysInRanges(jet::Connection &db, const QString &table, const QString &key,
                      const QString &condition,
                      const std::vector<jet::Connection::KeysAhead> &looksAhead, int firstRange,
                      qint64 holdMs, const std::function<int(qint64 from, qint64 to)> &range,
                      bool answerBetween)
{
    const auto lookUp = [&](const QString &what, const QString &past) -> std::optional<qint64> {
        // The condition is put in brackets so that an OR inside it cannot escape the AND with
        // `past`.
        QStringList terms;
        if (!condition.isEmpty())
            terms << QLatin1Char('(') + condition + QLatin1Char(')');
        if (!past.isEmpty())
            terms << past;
        const QString sql =
            QStringLiteral("SELECT %1([%2]) FROM [%3]").arg(what, key, table) +
            (terms.isEmpty() ? QString()
                             : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "))) +
            QLatin1Char(';');
        jet::Recordset rs(db, Global::AdaptSql(sql));
        // Min and Max over no rows still give one row, holding Null.
        if (rs.eof() || rs.value(0).isNull())
            return std::nullopt;
        return rs.value(0).toLongLong();
    };
    std::optional<qint64> lowest, highest;
    const auto ends = [&] {
        lowest = lookUp(QStringLiteral("Min"), {});
        highest = lookUp(QStringLiteral("Max"), {});
    };
    if (looksAhead.empty())
        ends();
    else
        db.readAhead(looksAhead, 256, ends);
    if (!lowest || !highest)
        return;
    // Fixed for the whole walk: rows added above it meanwhile are not read.
    const qint64 last = *highest;
    jet::PieceSizes sizes(firstRange, holdMs);
    for (qint64 from = *lowest; from <= last;) {
        const int size = sizes.next();
        // Compared by subtraction so that `from + size` cannot overflow near the largest key: from
        // 901, size 200 and last 1000 give 1000.
        const qint64 to = from > last - size + 1 ? last : from + size - 1;
        if (answerBetween)
            ui::answerWhileWorking();
        db.letWritersGoFirst(0, sizes.budgetMs());
        jet::HeldClock held(db);
        const int rows = range(from, to);
        sizes.held(size, held.elapsed());
        if (to == last)
            break;
        // Only an empty piece pays for another look: if 101-200 held nothing and the next key is
        // 5000001, the walk resumes there.
        if (rows > 0) {
            from = to + 1;
            continue;
        }
        const auto next =
            lookUp(QStringLiteral("Min"),
                   QLatin1Char('[') + key + QStringLiteral("] > ") + QString::number(to));
        if (!next || *next > last)
            break;
        from = *next;
    }
}

KeyRuns RunsOfKeys(QList<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    KeyRuns runs;
    for (const qint64 key : keys) {
        // Sorted keys make duplicates and neighbours extend the last run: 4, 3, 9, 4, 5 become
        // (3,5) and (9,9).
        if (!runs.empty() && key <= runs.back().second + 1)
            runs.back().second = std::max(runs.back().second, key);
        else
            runs.emplace_back(key, key);
    }
    return runs;
}

QList<qint64> KeysOf(const QStringList &jetSql)
{
    QList<qint64> keys;
    for (const QString &sql : jetSql) {
        jet::Recordset rs(Global::DbConnection(), Global::AdaptSql(sql));
        for (; !rs.eof(); rs.moveNext()) {
            if (!rs.value(0).isNull())
                keys << rs.value(0).toLongLong();
        }
    }
    return keys;
}

} // namespace core
