#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <functional>

struct sqlite3;

// How a connection waits for the file while another connection (or workstation) holds it,
// and how a connection that writes again and again lets the waiting ones in.
//
// SQLite's own busy wait sleeps longer and longer between its tries (up to 100 ms a try):
// against a loop of transactions that begins its next one at once it nearly never finds
// the file free. Ours tries every millisecond or two for the whole wait, measured in real
// time. While it waits it marks the file as waited for, and for how long: a shared lock of
// its own on a byte of the file that SQLite never locks (past SQLite's own lock bytes),
// one byte for each 5 ms waited. A waiter to write that finds the mark of one that has
// waited longer lets it try first, so that writers take the file in the order they began
// waiting, whatever their workstation; its timeout counts afresh each time one of those
// goes, and ends the wait when none goes. A connection that has just committed and finds
// a waiter's mark pauses for a little longer than a waiter's pause before it goes on, so
// that the waiter takes the file in between.
namespace jet::detail {

// Sets the busy wait of a connection to the file at `path`: up to `timeoutMs` per lock.
void installBusyWait(sqlite3 *db, const QString &path, int timeoutMs);
// Takes it off again; before the connection closes.
void removeBusyWait(sqlite3 *db);

// A descriptor of the file at `path` for reading, -1 when it cannot be opened; and giving
// it back when done. Every descriptor of a data file that the program opens besides
// SQLite's own comes from here: it is not closed while its file is there, since closing
// any descriptor of a file lets go of every lock the process holds on it (SQLite's locks of
// the other connections too). One given back is kept for the next use of the same file.
int takeFileDescriptor(const QString &path);
void giveBackFileDescriptor(int fd);

// Called on the waiting thread when a wait of a connection of this process finds another's
// long hold (true), and when that wait ends (false): so that the user is told why the
// program waits. None by default.
void setLongHoldNotice(std::function<void(bool held)> notice);

// Whether a connection, of this process or another, has waited for the file at `path` for
// `ms` or longer and still waits.
bool waitedForAtLeast(const QString &path, qint64 ms);

// Called after a connection has committed a change: when another connection waits for
// the file, gives it the turn before the next transaction of this one.
void yieldAfterCommit(sqlite3 *db);

// Held by a job that must keep the file longer than a wait lasts (a backup's last pass,
// which reads the whole file under one read lock): while another connection holds one, a
// connection's wait for the file does not count against its timeout, so that a save is
// delayed rather than refused, and every waiter still has its whole wait when the hold
// ends. A hold says how long it may last (`boundMs`, what its job should take with room to
// spare): a wait that has seen it for longer (a job that stopped, a hung workstation) ends
// as a wait that timed out does. A mark like the waiters' ones, on a byte of its own that
// gives the bound; a job that dies lets go of it with its descriptor.
class LongHold
{
public:
    LongHold(const QString &path, qint64 boundMs);
    ~LongHold();
    LongHold(const LongHold &) = delete;
    LongHold &operator=(const LongHold &) = delete;

private:
    int m_fd = -1;
};

// While it lives, the connection's waits are to begin writing (BEGIN IMMEDIATE): those
// take their turns in the order they began. Waits to read go as soon as the file lets
// them.
class WriteTurn
{
public:
    explicit WriteTurn(sqlite3 *db);
    ~WriteTurn();
    WriteTurn(const WriteTurn &) = delete;
    WriteTurn &operator=(const WriteTurn &) = delete;

private:
    sqlite3 *m_db;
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
