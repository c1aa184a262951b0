#pragma once

#include <QtGlobal>

struct sqlite3;

// How long a connection has waited for the locks of other connections (of this process or
// another workstation) on its data file. A wait runs from SQLite's first refused request
// for a lock to the lock taken or given up: the busy wait between the tries, and the
// requests themselves, counted whole. Counted by the connection's main file itself (its
// methods wrapped the first time they are asked for), so that every wait of every statement
// is counted, whichever way it came.
namespace jet::detail {

struct LockWaits
{
    // Every wait of the connection since the first look.
    qint64 allMs = 0;
    // Of those, the waits of the connection while it already held the file to write: a
    // commit (or a write spilling its pages) waiting for the readers to go.
    qint64 toCommitMs = 0;
};

// The connection's waits since its first look (all 0 at the first look, and for a
// connection that is not open).
LockWaits lockWaits(sqlite3 *db);

} // namespace jet::detail
