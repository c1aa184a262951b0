#pragma once

#include <QList>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <utility>
#include <vector>

#include "platform/jet/connection.h"

namespace core {

// A long read of the shared file, walked in ranges of a key (booking keys, class keys,
// years, days) from `first` to `last`, so that no read holds the file for long whatever
// the link: each range is one short statement (or a short transaction where it must
// write), sized by its time per key over the fixed cost of a range (jet::PieceSizes): it
// holds the file about `holdMs`, or twice that fixed cost where that is more (over a slow
// link, where a range's requests cost most of its time). Before each range the program
// answers and the writes of other workstations that wait go first
// (jet::Connection::letWritersGoFirst). `range` gives how long it held the file, or -1 for
// the time it took less its waits for others (jet::HeldClock). Failures reach the caller.
// Without `answerBetween` the program does not answer between the ranges (a window's list
// filled by them: what a turn of its events ran could close the window or fill it again).
void ReadInRanges(jet::Connection &db, qint64 first, qint64 last, int firstRange,
                  qint64 holdMs, const std::function<qint64(qint64 from, qint64 to)> &range,
                  bool answerBetween = true);

// The same over a table's keys (`key`, its integer key column), from the lowest to the
// highest of the rows that meet `condition` (Jet SQL; empty for every row): `range` reads
// the rows of its keys and returns how many it read. A range that read none goes on from the
// next such key there is (one look through the key, or the condition's index), so that keys
// far apart (a file whose keys jump by millions) cost no run of empty ranges. Nothing is
// read where no row meets the condition. Over a slow link the pages of `looksAhead` (the
// condition's index, where the looks for the lowest and highest keys go) are fetched side
// by side before those looks.
void ReadKeysInRanges(jet::Connection &db, const QString &table, const QString &key,
                      const QString &condition,
                      const std::vector<jet::Connection::KeysAhead> &looksAhead, int firstRange,
                      qint64 holdMs, const std::function<int(qint64 from, qint64 to)> &range,
                      bool answerBetween = true);

// Keys as runs of consecutive ones, in their order (the ranges a read ahead fetches).
using KeyRuns = std::vector<std::pair<qint64, qint64>>;
KeyRuns RunsOfKeys(QList<qint64> keys);

// The first column of each row of the Jet statements (nulls left out), on the program's
// connection.
QList<qint64> KeysOf(const QStringList &jetSql);
inline QList<qint64> KeysOf(const QString &jetSql)
{
    return KeysOf(QStringList{jetSql});
}

} // namespace core
