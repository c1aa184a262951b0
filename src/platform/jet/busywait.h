#pragma once

#include <QDeadlineTimer>
#include <QString>

struct sqlite3;

// How a connection waits for the file while another connection (or workstation) holds it,
// and how a connection that writes again and again lets the waiting ones in.
//
// SQLite's own busy wait sleeps longer and longer between its tries (up to 100 ms a try):
// against a loop of transactions that begins its next one at once it nearly never finds
// the file free. Ours tries every millisecond or two for the whole wait, measured in real
// time. While it sleeps between two tries it marks the file as waited for: a shared lock
// of its own on a byte of the file that SQLite never uses (past SQLite's own lock bytes,
// in the page SQLite keeps free for them). A connection that has just committed and finds
// such a mark of another connection pauses for a little longer than a waiter's pause
// before it goes on, so that the waiter takes the file in between.
namespace jet::detail {

// Sets the busy wait of a connection to the file at `path`: up to `timeoutMs` per lock.
void installBusyWait(sqlite3 *db, const QString &path, int timeoutMs);
// Takes it off again; before the connection closes.
void removeBusyWait(sqlite3 *db);

// Called after a connection has committed a change: when another connection waits for
// the file, gives it the turn before the next transaction of this one.
void yieldAfterCommit(sqlite3 *db);

// Held by a job that must keep the file longer than a wait lasts (a backup's last pass,
// which reads the whole file under one read lock): while another connection holds one, a
// connection's wait for the file goes on past its timeout for as long as the hold lasts
// (up to ten minutes), so that a save is delayed rather than refused. A mark like the
// waiters' one, on a byte of its own; a job that dies lets go of it with its descriptor.
class LongHold
{
public:
    explicit LongHold(const QString &path);
    ~LongHold();
    LongHold(const LongHold &) = delete;
    LongHold &operator=(const LongHold &) = delete;

private:
    int m_fd = -1;
};

// While it lives, no wait of the connection for a lock lasts beyond the deadline (a
// bounded job that counts its waits in real time); then the connection's own timeout
// applies again. A connection without our busy wait is left as it is.
class BusyDeadline
{
public:
    BusyDeadline(sqlite3 *db, QDeadlineTimer deadline);
    ~BusyDeadline();
    BusyDeadline(const BusyDeadline &) = delete;
    BusyDeadline &operator=(const BusyDeadline &) = delete;

private:
    sqlite3 *m_db;
};

} // namespace jet::detail
