#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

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
// waiting, whatever their workstation: every wait to begin writing, in a transaction or
// not, whichever way its statement came. A wait's timeout counts afresh each time the file
// changes hands (another connection commits, a longer waiter goes, this one takes the write
// lock and waits on for the readers to go), and ends the wait when it does not; a longer
// waiter's mark that stays still (a workstation stopped while it waited) is passed over. A
// waiter to write keeps its mark from its first look to the end of its write, its tries
// included: one whose requests cross a slow link never looks absent while its request is on
// the way, nor behind a write begun after it (its mark moves on ahead of its time from its
// turn); one over such a link refused while another holds the write lock tries again as
// that write lets go, its mark moving on meanwhile. Every write looks for those marks as it
// begins, the file free or not (takeTurn): one that finds a waiter's mark waits in line
// behind it. A connection that has just committed and finds a waiter's mark pauses until the
// waiter has taken the file (or, briefly, until no mark is there) before it goes on.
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

// Whose a long hold of the file is: a backup's last pass, a write's that has held the file
// for a while (a save over a slow link), or a read's (a long statement, or one over a slow
// link).
enum class HoldKind { Backup, Save, Read };

// Called on the waiting thread when a wait of a connection of this process finds another's
// long hold (`held` true; for a write's or a read's hold, once the wait has lasted a couple
// of seconds), and when that wait ends (false): so that the user is told why the program
// waits, and whose the hold is. None by default.
void setLongHoldNotice(std::function<void(bool held, HoldKind kind)> notice);

// Called on the waiting thread when a wait of a connection of this process finds that
// another workstation stopped in the middle of its write, holding the file (its hold stood
// still for StillMarkMs, its program's beat gone; or, when the write stopped before it showed
// its hold, its write, marked as under way, held the file for a tenth of a wait and
// StillMarkMs more with no hold shown, or until the wait ran out) (`stopped` true,
// with that workstation's name as it marked it, empty when it marked none), and when that
// wait ends or the write goes on (false). Such a wait does not end on its own: it lasts
// until the write goes on or the workstation's program is closed. None by default.
void setStoppedSaveNotice(std::function<void(bool stopped, const QString &workstation)> notice);

// Called on the waiting thread now and then (every few hundredths of a second) while a wait
// of a connection of this process waits behind a workstation that stopped in the middle of
// its write (see setStoppedSaveNotice), so that the program answers meanwhile. A statement
// of that connection begun from it is refused as locked (answeringInWait): the connection
// is inside a statement of its own. None by default.
void setAnswerWhileStopped(std::function<void()> answer);
// Whether the connection's wait is running that call just now, on this thread.
bool answeringInWait(sqlite3 *db);
// Whether the wait of any connection is (no other connection may begin a statement, or open,
// from there: behind the stopped workstation it would wait again, with nobody answering).
bool answeringInAnyWait();
// From inside that call, on its thread: the user gives up the wait (the save, or the open,
// behind the stopped workstation). Once the call has returned, the wait ends as one that ran
// out: its statement is refused as the file locked by another user, and a write's
// transaction is the caller's to roll back. So does at once every later wait of the
// connection (the next statements of what the user began) until forgetGivenUp, which the
// caller calls once what the user began is over. Called anywhere else, it does nothing.
void giveUpStoppedWait();
void forgetGivenUp();

// The name of this workstation, marked on the file by every connection opened from now on
// (its first 32 bytes), so that the others can tell whose save stopped.
void setWorkstationName(const QString &name);

// Whether a connection, of this process or another, has waited for the file at `path` for
// `ms` or longer and still waits.
bool waitedForAtLeast(const QString &path, qint64 ms);

// Every connection marks its file as open for as long as it is open (installBusyWait to
// removeBusyWait), and its process ending ends the mark: a lock of its own on a byte past
// SQLite's lock bytes, as the waiters' marks are. How many other connections, of this
// process or another, have the connection's file open by their marks:
int othersOpen(sqlite3 *db);
// How many connections, of this process or another, have the file at `path` open; 0 when
// it cannot be opened.
int connectionsOpen(const QString &path);

// The byte of the file that marks a waiter that has waited `waitedMs` (a test stands in
// for another workstation's waiter with a mark of its own there).
qint64 waitMarkByte(qint64 waitedMs);
// The bytes of the file that mark the open connections, one place each (a test stands in
// for other workstations' open connections with marks of its own there).
qint64 openMarkByte(int place);
inline constexpr int OpenPlaces = 4096;
// How long a longer waiter's mark may stay on one byte before a waiter passes it over.
inline constexpr qint64 StillMarkMs = 1000;
// What the waits of this process found standing still since it began, counted (the tests
// count what a wait decided, whatever the time it took): how many times a waiter's mark on
// `byte` (any byte, without one) was passed over, and how many verdicts that a long hold
// stopped answering were marked.
struct StillMarks
{
    int passedOver = 0;
    int holdVerdicts = 0;
};
StillMarks stillMarks(qint64 byte = -1);
// A look at the file's marks that takes this long or longer tells that the connection's
// requests cross a slow link (its write joins the line as it begins, its mark moves on beside
// it): 10 ms, or for as long as a SlowLookFrom lives the time it was given (a test that counts
// the requests of a quick share, which a busy machine holding a look off the processor would
// otherwise take for a slow link's).
qint64 slowLookMs();
class SlowLookFrom
{
public:
    explicit SlowLookFrom(qint64 ms);
    ~SlowLookFrom();
    SlowLookFrom(const SlowLookFrom &) = delete;
    SlowLookFrom &operator=(const SlowLookFrom &) = delete;

private:
    qint64 m_before;
};

// At the beginning of each write of the connection outside a transaction, before its first
// request for the write lock: when another connection, of this process or another, is
// marked as waiting to write (it began before this write), this one waits in line behind it
// as a waiter of the busy file does, the file free or not, until the waiters of before have
// had the file (their marks gone) or their marks stood still for StillMarkMs; its own mark
// stays until leaveLine. Its wait's timeout counts as a busy wait's: a wait that runs out
// lets the write try the file once, and a busy file then refuses it at once. Its turn come,
// a write over a slow link reads the pages it will read before it takes the write lock
// (readAheadForWrite, lockwaits.h).
//
// While a write holds the write lock, every write of the engine alike, it shows the others
// that it moves on once it has held the file for a tenth of a wait: a long hold as a
// backup's (below), its progress moved on a thread of its own a few times a second for as
// long as its program runs, its bound a whole wait. A waiter waits for it as long as it moves
// and its requests keep coming, and the notice says another workstation saves; for one whose
// requests have stood still for a tenth of a wait, its program running (a transaction left
// open, or stuck after long work), the wait counts as behind any holder and ends refused;
// for one that stops (its progress still for StillMarkMs: its program stopped) the waiter
// waits on, told once whose it is (see setStoppedSaveNotice).
// A read that holds the file for a tenth of a wait (any lock of SQLite's, a write's excepted)
// shows its hold the same way, moved by its reads: the commits that wait for it wait while it
// moves, told that another workstation reads. One that stops moving for a whole wait is
// passed over: the waits for it count again and end as the file locked by another user.
// `besideFirstLook`, a request of the file that needs no answer of the turn's (a change's look
// at the structure's version), goes beside the turn's first look at the line over a slow link
// (one round trip where two), before it on this thread otherwise; made in any case.
void takeTurn(sqlite3 *db, const std::function<void()> &besideFirstLook = {});
// A long action's groups (its writes in transactions of their own, one after another, for
// seconds or minutes) give way to the saves of the others, within a bound: while a
// connection runs them (between giveWay(db, true) and giveWay(db, false), nested), every
// wait of the connection marks the line as one that has waited GivesWayMs less than it
// has, so that a save that waits, whatever it waits for, goes before the group, even one
// that began waiting up to GivesWayMs after the group did; a save that comes later than
// that waits behind the group as behind any waiter of before, so that the groups still get
// their turn while the others keep saving. A save over a slow link takes its turn and holds
// the file a second or two: the bound lets most saves that come meanwhile go before the
// group waiting for it (rather than wait for that save and then for the group), and costs a
// long action at most that second a group while the desks keep saving.
inline constexpr qint64 GivesWayMs = 1'000;
void giveWay(sqlite3 *db, bool giving);

// At the end of the connection's write (committed, rolled back or refused): its mark as a
// waiter, kept since its wait, goes.
void leaveLine(sqlite3 *db);

// Called after a connection has committed a change: leaves the line (leaveLine), and when
// another connection waits for the file, gives it the turn before the next transaction of
// this one, pausing until it has taken the file, for at most half a second. Not for a
// waiter that has just come, nor for one that has waited less than this write did (a long
// action's group that gives way, giveWay, shows less than it waited): the connection's next
// write, begun at once (a save's next step), marks the line as having waited what this one
// waited too, and goes first.
void yieldAfterCommit(sqlite3 *db);

// A modelled link to the file (the tests' jet::SlowLink) answers this file control of the
// connection's main file by filling the LinkRequests given: every mark of the connection's
// waits, and each look at the file's change counter, then crosses the link as SQLite's own
// lock requests and reads do. A file that is not behind such a link leaves it empty.
inline constexpr int LinkRequestsFileControl = 0x4f560001;
struct LinkRequests
{
    void *link = nullptr;
    // Called before (`before` true) and after each request: lock requests (`lock` true)
    // and reads of the file.
    void (*request)(void *link, bool lock, bool before) = nullptr;
};
// Whether the current thread's requests go beside a connection's own, which nothing waits
// for (a waiter's mark moved on while its write goes to the file, the marks that show a
// hold): a modelled link counts the round trips a connection waits for without them.
bool requestsGoBeside();
// Whether the current thread's requests go beside those of the connection's own thread, which
// waits for them before it goes on (a look for a copy under way, the records of a commit, a
// look sent beside another): a modelled link counts them in the round trip of the connection's
// request they go beside, and one begun while none of its requests is under way (its thread
// started late on a busy machine) in no round trip of the connection's.
bool requestsSentBeside();

// Before a long read of a connection outside a transaction (the next piece of a page read
// in pieces): the read takes its turn in the line of writes, for up to `maxMs`, as a
// waiter that has already waited `waitedMs` when it comes. While another connection
// writes (the write under way when the read comes, or that of a waiter of before it once
// it has the file) or a waiter of before it is marked, it pauses, marked as a waiter is,
// so that those writes go through before the read rather than wait for it to end; the
// ones that come after it let it go first. A write that has waited less than `waitedMs`
// waits for the read, as it would for any statement under way. Bounded, so that the read
// still gets its share of the file while the others save one after another. With no other
// connection on the file it goes at once, after one look.
void letWritersGoFirst(sqlite3 *db, qint64 waitedMs, qint64 maxMs);

// Before a job's long hold of the file (a backup's last pass): waits, unmarked, for up to
// `maxMs`, until nobody is in the line, no other connection holds the write lock and none
// whose turn has come is on its way to it, so that the hold begins as the file is free: the
// saves that began before it go first, and none that begins while a write goes on waits
// for that write and then for the hold too. False when the bound came first.
bool waitForFreeFile(sqlite3 *db, qint64 maxMs);

// Whether another connection shows a long hold on the connection's file (a backup's last
// pass, another workstation's long read or write). A backup's pass that finds the write
// lock taken under it lets that write go first and reads the file again.
bool longHoldShown(sqlite3 *db);

// Whether the connection's last wait ended on another's long hold that stopped answering
// (told once; the error of the failed statement says so).
bool takeLongHoldStopped(sqlite3 *db);

// Held by a job that must keep the file longer than a wait lasts (a backup's last pass,
// which reads the whole file under one read lock): while another connection holds one, a
// connection's wait for the file does not count against its timeout, so that a save is
// delayed rather than refused, and every waiter still has its whole wait when the hold
// ends. The job tells each step it has come (`progressed`); a hold says how long it may
// go without one (`boundMs`, what a step should take with room to spare). A waiter that
// sees no step for longer (a job that stopped, a hung workstation) marks the hold as
// stopped answering: that wait and every other wait for the hold, of any workstation, end
// at once as a wait that timed out does, and later waits do not wait for it again. Marks
// like the waiters' ones, on bytes of their own that give the bound and the progress; a
// job that dies lets go of them with its descriptor.
class LongHold
{
public:
    // `reader`: the connection whose read the job is (a backup's source), which shows no
    // read's hold of its own while this one is shown.
    LongHold(const QString &path, qint64 boundMs, sqlite3 *reader = nullptr);
    ~LongHold();
    LongHold(const LongHold &) = delete;
    LongHold &operator=(const LongHold &) = delete;

    // The job has come a step further.
    void progressed();

private:
    int m_fd = -1;
    int m_progress = 0;
    sqlite3 *m_reader = nullptr;
};

// A copy of the file as it lies, in steps (a backup's), marked on the file from a moment no
// write holds it until the copy is done. Meanwhile every commit of a connection of this
// engine, of any workstation, records before it lets go of SQLite's exclusive lock where
// its writes changed the file and the change counter it wrote; the last look of the copy
// reads those parts again, not the whole file, when every commit since the mark recorded.
class CopyUnderWay
{
public:
    // Of the open database `source`'s main file; not marked yet.
    explicit CopyUnderWay(sqlite3 *source);
    ~CopyUnderWay();
    CopyUnderWay(const CopyUnderWay &) = delete;
    CopyUnderWay &operator=(const CopyUnderWay &) = delete;

    // Marks the copy, under a read lock of SQLite's on the file (no write holds it beside);
    // false when it could not.
    bool mark();
    // Under a read lock of SQLite's: the parts of the file, [begin, end) in bytes, in order,
    // that the commits since the mark changed, those that took the file's change counter
    // from `from` (as it was at the mark) to `to` (as it is now). None (nullopt) when any of
    // those commits is not recorded (its connection closed or ended since, it records
    // nothing, it truncated the file) or the copy is not marked: the whole file may differ.
    std::optional<std::vector<std::pair<qint64, qint64>>> changedSince(quint32 from,
                                                                       quint32 to) const;

private:
    sqlite3 *m_source;
    int m_fd = -1;
    bool m_marked = false;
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
