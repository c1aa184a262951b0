#pragma once

// What the files of the busy wait share (busywait.cpp, filemarks.cpp, longhold.cpp,
// holdshown.cpp, copyunderway.cpp): where each kind of mark lies on the file, a connection's
// wait, and the requests that cross its link. Internal to the engine: callers use busywait.h.

#include "busywait.h"
#include "lockwaits.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace jet::detail::line {

// Past SQLite's lock bytes (the pending byte at 1 GiB, the reserved byte and 510 shared
// bytes after it), bytes that SQLite never locks. A long hold marks one byte of its range,
// the number of seconds it may last past its first; a waiter marks one byte of its own
// range, the time it has waited in steps of LevelMs, so that every waiter can tell, with
// one look, whether another has waited longer.
constexpr off_t LongHoldBase = 0x40000000 + 1025;
constexpr off_t LongestHoldS = 24 * 60 * 60;
constexpr off_t WaitLevelBase = LongHoldBase + LongestHoldS + 1;
constexpr qint64 LevelMs = 5;
constexpr off_t WaitLevels = 30 * 60 * 1000 / LevelMs; // a wait of half an hour and longer
// A long hold's progress: one byte of this range, the next one each time its job has come
// a step further (beginning where it happens to, so that one hold is not taken for the
// last). A waiter that has seen the progress stand still for the hold's bound takes it
// for stopped and marks the byte of its verdict, the same place in the range after: every
// other waiter of the hold, of this workstation or another, ends its wait at once.
constexpr off_t ProgressBase = WaitLevelBase + WaitLevels;
static_assert(WaitLevelBase == LongHoldBase + LongestHoldS + 1);
constexpr off_t ProgressBytes = 4096;
constexpr off_t VerdictBase = ProgressBase + ProgressBytes;
// Bytes that earlier versions marked while a slow waiter tried the file; kept free, so that
// the running marks stay where they were.
constexpr off_t TryingBase = VerdictBase + ProgressBytes;
constexpr off_t TryingBytes = 4096;
// The running marks of jobs (jet::RunningMark), one byte a key, past the other bytes.
constexpr off_t RunningBase = TryingBase + TryingBytes;
constexpr off_t RunningKeys = off_t(1) << 31;
// The marks of the open connections, past the running marks: every connection holds one
// byte of the range, drawn at random, for as long as it is open (its process ending lets go
// of it too), whatever the file's own rows say. A byte that two connections happened to
// draw counts once (markOpen draws again when it sees one taken).
constexpr off_t OpenBase = RunningBase + RunningKeys;
constexpr off_t OpenBytes = 4096;
// The workstation's name of each open connection, past the open marks: for the connection
// whose open mark is the k-th byte of its range, the i-th byte b of the name (UTF-8, at
// most NameBytes) is marked at NameBase + (k * NameBytes + i) * 256 + b. A write's hold
// begins its progress at its open byte's place, so that a waiter that finds the hold
// stopped can tell whose it is.
constexpr off_t NameBase = OpenBase + OpenBytes;
constexpr int NameBytes = 32;
static_assert(OpenBytes == OpenPlaces && OpenBytes == ProgressBytes);
// Past the names: a write whose turn has come marks its connection's open place here until
// it lets go of the write lock (or is refused); not while it waits, refused the file because
// another write holds it, so that the write that holds it is the one marked. A waiter whose
// own wait is over while the write lock is held, no hold is shown and such a mark of another
// workstation's is there, takes that write for one stopped in the middle of its save before
// it showed its hold (within a tenth of a wait of its start): it waits on, told whose it is,
// as for a write's hold that stopped.
constexpr off_t WritingBase = NameBase + off_t(OpenBytes) * NameBytes * 256;
// Past those: a write that shows its hold marks its connection's open place here too, until
// it lets go of the write lock, so that a waiter that finds the hold stopped can tell whose
// it is whatever the open places that its progress has come past (one write holds the file
// at a time).
constexpr off_t HolderBase = WritingBase + OpenBytes;
// Past those: a copy of the file as it lies, in steps (a backup's), marks CopyByte from a
// moment no write holds the file (under a read lock of SQLite's) until it has read the file
// a last time. A connection that takes SQLite's exclusive lock looks for the mark as it
// has taken it; when it finds one, it records where its writes change the file before it
// lets go of that lock: the 4 KiB units of the file its writes reach (ChangedBase + the
// unit), and the change counter its commit wrote (CommitBase + the counter), each a lock
// of its own held until a later write of the connection finds no copy marked, or the
// connection closes or its process ends. The copy's last look then reads only the units
// recorded, when every commit since its mark (every counter from the one at the mark to
// the one it reads) is recorded; otherwise (a connection that recorded closed or ended,
// one that records nothing) it reads the whole file.
//
// The look for the mark comes after the exclusive lock is taken: a copy marks only under a
// read lock, which no write holds beside it, so that a write either changed the file
// before the copy's mark (and its first step reads it) or looks after the mark and finds
// it. A look as the write lock (SQLite's reserved lock) is taken would not do: a copy may
// mark beside a reserved lock and copy pages the write changes afterwards.
constexpr off_t CopyByte = HolderBase + OpenBytes;
constexpr off_t CommitBase = CopyByte + 1;
constexpr off_t CommitCounters = off_t(1) << 32;
constexpr off_t ChangedBase = CommitBase + CommitCounters;
constexpr off_t ChangedUnits = off_t(1) << 32;
constexpr qint64 ChangedUnit = 4096;

// A write of the connection that has held the write lock for a tenth of a wait shows it to
// the others as a long hold, marked as a backup's last pass is (on the connection's own
// descriptor, so that its own waits do not see it) and with WriteHoldByte besides, which tells
// a write's hold, and BeatHoldByte, which tells that its progress moves on every beatMs (each
// move two requests) for as long as its program runs; its bound is a whole wait. The others
// wait while it moves, and take it for stopped when it stood still for StillMarkMs. A write
// whose own requests (and its own waits) have stood still for idleAfterMs, its program
// running (a transaction left open, or stuck after its long work, however long its requests
// came on before), marks IdleHoldByte besides until they come again: a living holder that
// gets nowhere, whose waiters count their waits as behind any holder and are refused at
// their end. Only a write whose program stopped stops beating. A write's hold shown without
// BeatHoldByte (no thread to be had for its beat) moves with its requests, at most every two
// fifths of a wait, and is taken for stopped when it stood still for a whole wait. A waiter
// for a write's hold is told why it waits once it has waited two fifths of its wait (2 s of
// 5).
constexpr off_t WriteHoldByte = LongHoldBase - 1;
// A read of the connection that has held the file for a tenth of a wait (a long statement,
// or pages read one by one over a slow link) shows its hold the same way, with ReadHoldByte
// in place of WriteHoldByte: the commits that wait for it wait while it moves, told that
// another workstation reads. One that stops moving for a whole wait (a workstation stopped
// in the middle of a read) is passed over: the waits for it count again and, when it still
// holds the file, end as refused ("currently locked by another user"), as they did before.
constexpr off_t ReadHoldByte = LongHoldBase - 2;
constexpr off_t BeatHoldByte = LongHoldBase - 3;
constexpr off_t IdleHoldByte = LongHoldBase - 4;

// The pause of a waiter between two tries: a millisecond for the first tenth of a second,
// two afterwards.
constexpr int FirstPauseMs = 1;
constexpr int LaterPauseMs = 2;
constexpr qint64 FirstPausesForMs = 100;
// A committer that finds a waiter's mark pauses until the waiter has taken the file, or
// until no waiter's mark has been seen for TurnMs (longer than a waiter's pause: a waiter
// to read lets go of its mark once it holds its read lock; one to write keeps it until its
// write ends), for at most TurnBoundMs.
constexpr int TurnMs = LaterPauseMs + 1;
constexpr qint64 TurnBoundMs = 500;
// How long a waiter still lets a longer waiter go first after it last saw its mark.
constexpr qint64 LongerWaiterGoneMs = 5;
// A long action's group that gives way (giveWay) lets a longer waiter go first for this long
// after it last saw its mark: a save's next write, begun at once after the one before (a
// change written on its own, then a recordset's row), comes well within it.
constexpr qint64 NextStepMs = 50;
// A write begun within NextStepMs of the end of the connection's write before, one that
// waited and carried nothing itself, is the next step of a save: it marks the line as having
// waited what that write waited too (Wait::carriedMs), up to CarriedMostMs.
constexpr qint64 CarriedMostMs = 3'000;
// A write whose look for the waiters' marks took SlowLookMs or longer (its requests cross a
// slow link) joins the line as it begins: the others then see it while its first try is on
// the way, a good while before that try reaches the file.
constexpr qint64 SlowLookMs = 10;
// A read that lets the writes of before go first takes a write that holds the file
// within TakenForLongerMs of the last sight of a longer waiter's mark for that waiter's.
constexpr qint64 TakenForLongerMs = 100;
// A connection that holds the write lock and waits for the readers to go looks for a long
// hold (a reader's, one that stopped) this often; so does a waiter behind a write that
// stopped before it showed its hold, whether it still holds the file.
constexpr qint64 HoldLookMs = 250;
// A write on its way to the write lock over a slow link, refused it because another write
// holds it, watches that write this long at a time between the looks of its wait
// (watchHolder).
constexpr qint64 HolderWatchMs = 1000;
// A write's mark moved on beside it from its turn over a slow link (pace) stands this much
// further than the time the write will have waited when its next move reaches the file (two
// moves' time, the last move's time taken for each): room for a move that comes late on a
// busy machine, so that a write begun after it does not find the mark below its own. Traced
// with ten busy loops beside (load 20), a move came at most 35 ms later than the one before
// it took; the two moves counted ahead already stand half a move beyond the next move's
// arrival. No more than that room: the mark stands for a wait this much longer than the
// write's, so that a save that began waiting less than that before the write (and was not in
// the line as its turn came: a save's next step, a wait begun while its look crossed the link)
// waits behind its turn and its hold. With a second, saves that began up to 1.4 s before it
// waited for both at 100 ms.
constexpr qint64 PaceLeadMs = StillMarkMs / 5;
// A wait behind a workstation that stopped lets the program answer this often.
constexpr qint64 AnswerEveryMs = 50;
// A write's hold shown moves its progress on this often (a beat, on a thread of its own),
// however seldom the write's own requests come, for as long as its program runs: a
// workstation whose program stops (a laptop closed) stops beating, so that a waiter takes its
// hold for stopped once it has stood still for StillMarkMs, not a whole wait. No more often
// than two fifths of a wait, each move two requests.
inline qint64 beatMs(int timeoutMs)
{
    return std::max<qint64>(std::min<qint64>(StillMarkMs / 4, 2 * qint64(timeoutMs) / 5), 20);
}
// A write's requests that have stood still this long, its program running, tell its hold idle
// (IdleHoldByte): a tenth of a wait, and never less than half of StillMarkMs, so that one
// request across a slow link, or its thread held off the processor a while on a busy
// machine, is not taken for a write that gets nowhere.
inline qint64 idleAfterMs(int timeoutMs)
{
    return std::max<qint64>(qint64(timeoutMs) / 10, StillMarkMs / 2);
}
// A longer waiter's mark that stays on one byte for StillMarkMs is passed over: a waiter
// that lives moves its mark every LevelMs of its wait; one that stays put belongs to a
// workstation that stopped while it waited (its lock lives on with its descriptor). Such a
// mark, where and since when (in the connection's own time) it was seen there, by which round
// of looks (see Wait::round), and whether it was passed over:
// A look's clock counts at most this much of the time since the connection's look before: a
// waiter's looks come every few ms (over a slow link a round trip apart, as it watches the
// holder too); a look after a longer stall of its own needs half of StillMarkMs of looks more
// to pass a mark over, or to take a long hold's progress for standing still.
constexpr qint64 SightingGapMostMs = StillMarkMs / 2;
struct SeenMark
{
    off_t byte = -1;
    qint64 since = 0;
    int round = 0;
    bool passed = false;
};

struct Wait
{
    sqlite3 *db = nullptr;
    QString path;
    int timeoutMs = 0;
    int fd = -1;             // our own descriptor of the file, for the marks
    QDeadlineTimer deadline; // of a BusyDeadline; forever when none
    // Of the lock being waited for:
    QElapsedTimer waited;     // since its first try
    qint64 lastLook = 0;      // waited at the previous look
    qint64 counted = 0;       // the time that counts against the timeout
    QElapsedTimer holdSeen;   // since a long hold of another was first seen; invalid when none
    qint64 progressSeen = -1;   // the clock of sightings as the hold's progress was last seen
                                // to move; -1 when not seen
    off_t progress = -1;        // the hold's progress byte as last seen
    bool holdStopped = false;   // the wait ended on a backup's hold that stopped answering
    HoldKind holdKind = HoldKind::Backup; // whose the hold seen is: a backup's, write's or read's
    bool holdTold = false;      // the wait's notice shown
    bool stoppedTold = false;   // the notice of a write that stopped shown
    bool stoppedWriter = false; // waits behind a write that stopped before it showed its hold
    QElapsedTimer writerLooked; // since that write was last looked at
    // Since another workstation's write, marked as under way, has been seen holding the write
    // lock with no hold shown, the same write all along (the same places marked, the file's
    // counter as `writerCounter`); invalid when none is.
    QElapsedTimer writerStill;
    std::vector<off_t> writerPlaces;
    std::optional<quint32> writerCounter;
    // The hold whose progress is seen is a write's that beats (looked at once it stood still).
    bool progressBeats = false;
    bool progressKindLooked = false;
    // Since the hold was last looked at for IdleHoldByte (invalid: look now), and what that
    // look found; the wait counts on from the first idle hold it saw (`idleCounted`).
    QElapsedTimer idleLooked;
    bool idleSeen = false;
    bool idleCounted = false;
    bool stillByBeat = false;   // the hold was last taken for stopped by its beat standing still
    bool beatSlow = false;      // and moved again after that: taken for stopped by its bound only
    QString stoppedName;        // its workstation's, empty when not known
    QElapsedTimer answered;     // since the program last answered in a wait behind a stop
    bool givenUp = false;       // the user gave that wait up from the answer (forgetGivenUp)
    bool writingMarked = false; // its write's turn has come: marked as under way
    // That mark taken off while the write was refused the file (busyWait): set again beside the
    // write as it takes the write lock, first thing on its beat's thread (writeBegan).
    bool writingDown = false;
    bool writingAgain = false;
    QElapsedTimer holdLooked;   // since the hold was last looked at (invalid: look now)
    int lastHold = 0;           // what that look found (a Hold)
    off_t openByte = -1;        // the connection's open mark, as a place in its range
    std::optional<quint32> changes; // the file's change counter at the previous look
    QElapsedTimer longerSeen; // since a longer waiter's mark was last seen; invalid when none
    off_t level = -1;         // the byte marked, -1 when none
    QElapsedTimer moved;      // since the mark last moved
    qint64 moveMs = 0;        // how long that move took (two requests)
    bool toWrite = false;     // waits to begin writing: takes its turn
    // A long action's groups run on the connection (giveWay): how many scopes say so, and
    // how much shorter than they are its waits show in the line.
    int givingWay = 0;
    qint64 givesWayMs = 0;
    // A save's next step (see NextStepMs): what it carries from the write before, shown in its
    // marks; that write's own wait from its turn to its write lock (`stepWaitedMs`, -1 when it
    // carried, 0 when none); since the write's turn began (invalid when none) and since the
    // connection's last write ended.
    qint64 carriedMs = 0;
    qint64 stepWaitedMs = 0;
    QElapsedTimer turnBegan;
    QElapsedTimer stepEnded;
    int ahead = 0;            // the longer waiters, as last seen for a while
    QElapsedTimer fewerSeen;  // since fewer than `ahead` were first seen; invalid when not
    bool entered = false;     // a wait begun by takeTurn, which the write's busy wait goes on
    bool gaveUp = false;      // that wait ran out: the write's next busy wait ends at once
    LinkRequests link;        // the link to the file, as last asked
    // Of every look at the waiters' marks (as writes begin, after commits, in the waits), the
    // marks seen and the clock of their sightings, one for the connection's life: a stopped
    // waiter's mark is passed over once, not again at every write nor at every wait. The
    // looks at a long hold's progress, and at the holder watched, go by the same clock.
    QElapsedTimer clock;
    qint64 lastSighting = 0; // the clock at the last look
    qint64 sightings = 0;    // the clock of sightings then (see SightingGapMostMs)
    std::vector<SeenMark> marks;
    // The round of looks under way: one wait's looks (its first as the write begins among
    // them), or a committer's pause. A mark stands still for a round that sees it on its byte
    // from look to look; between two rounds it may have gone and another come in its place
    // (a slow workstation's next save marks where its last one began), which is not the same
    // mark: a mark seen there by an earlier round counts afresh unless it was passed over.
    int round = 0;
    // The connection's own write: since it holds the write lock (invalid when it does not),
    // its hold as the others see it (the progress byte, -1 while not shown) and its last step.
    QElapsedTimer writing;
    off_t holdProgress = -1;
    // The beat of its write's hold (beatMs), on a thread of its own from the write lock taken
    // to its end: it shows the hold once held a tenth of a wait and moves its progress on.
    // Under `beatLock`: whether it goes on, and the progress byte it shows (-1 while none);
    // `lastStepMs`: the write's last request to the file, or look of its own wait, in ms of
    // the write's hold.
    std::thread beating;
    std::mutex beatLock;
    std::condition_variable beatWake;
    bool beatOn = false;
    off_t beatProgress = -1;
    std::atomic<qint64> lastStepMs{0};
    // Since the connection holds the file at all (a read; invalid when it holds no lock),
    // and whether the hold shown is a read's.
    QElapsedTimer reading;
    bool readHoldShown = false;
    bool readHeldByJob = false; // a job's long hold (a backup's) shows its reads instead
    QElapsedTimer stepped;
    // The requests that show or move the hold, sent beside the write's own (see beside()).
    std::thread showing;
    std::atomic<bool> shown{true};
    // Its mark as a waiter being taken off there (unmarkBeside): a mark set again waits for it.
    bool unmarking = false;
    // Its mark moved beside it on its way from its turn to the write lock (see pace()), and
    // the byte it stands on when that ends.
    std::thread pacing;
    std::atomic<bool> paceOn{false};
    std::atomic<off_t> pacedLevel{-1};
    // A write over a slow link whose turn has come, on its way to the write lock (takeTurn
    // to writeBegan): through its tries refused because another write holds the lock its
    // mark moves on beside it, and it tries again as that write lets go (watchHolder).
    bool onItsWay = false;
    // Over a slow link, a write whose turn came at once (nobody in the line) looked whether
    // another writes, and marked its own write under way, beside its mark in the line:
    // what that look found, for its turn (takeTurn), which then asks nothing more for it.
    bool lookedAtTurn = false;
    bool anotherAtTurn = false;
    // Under SQLite's exclusive lock: whether a copy is marked (CopyByte; 0 not yet known, 1
    // marked, 2 not), looked for beside the write's requests over a slow link; the units its
    // writes change and not yet recorded, the counter as the lock read it and as the commit
    // wrote it, a truncation; the records sent beside the file's writes (`recordFailed`:
    // one of them did not go). `recordsHeld`: records of the connection are on the file.
    bool copyLooked = false;
    std::thread copyLooking;
    std::atomic<int> copyMarked{0};
    std::vector<qint64> changedUnits;
    std::optional<quint32> counterBefore;
    std::optional<quint32> counterWritten;
    bool counterRecorded = false;
    bool truncated = false;
    bool slowRecord = false;
    std::thread recording;
    std::atomic<bool> recordFailed{false};
    bool recordsHeld = false;
};

// The link the current thread's requests for marks cross (a connection's over a modelled
// slow link, while one of its waits looks); none by default.
inline thread_local LinkRequests currentLink;

// While it lives, the current thread's requests for marks cross the connection's link: as
// the file answers now (`ask`), or as it answered last (within SQLite's commit, where the
// connection is not asked).
class OverLink
{
public:
    OverLink(Wait *wait, bool ask)
    {
        if (ask) {
            LinkRequests link;
            wait->link = sqlite3_file_control(wait->db, "main", LinkRequestsFileControl,
                                              &link) == SQLITE_OK
                             ? link
                             : LinkRequests();
        }
        currentLink = wait->link;
    }
    ~OverLink() { currentLink = {}; }
    OverLink(const OverLink &) = delete;
    OverLink &operator=(const OverLink &) = delete;
};

// Whether this thread's requests go beside a connection's own (requestsGoBeside).
inline thread_local bool goesBeside = false;
// Whether this thread's requests go beside the connection's own thread's, which waits for
// them (requestsSentBeside).
inline thread_local bool sentBeside = false;

// Runs `beside` on a thread of its own, its requests for marks across the wait's link, while
// `own` runs on this one; returns once both have. Over a slow link two requests that need not
// wait for each other's answer so take one round trip. One after the other when no thread
// can be had.
template <typename Beside, typename Own> void besideOwn(Wait *wait, Beside beside, Own own)
{
    std::thread other;
    try {
        other = std::thread([&beside, link = wait->link] {
            sentBeside = true;
            currentLink = link;
            beside();
            currentLink = {};
        });
    } catch (const std::system_error &) {
        beside();
    }
    own();
    if (other.joinable())
        other.join();
}

// One request for a mark or a read of the file, across the current link.
template <typename Request> auto acrossLink(bool lock, Request request)
{
    const LinkRequests link = currentLink;
    if (link.request)
        link.request(link.link, lock, true);
    const auto result = request();
    if (link.request)
        link.request(link.link, lock, false);
    return result;
}

// How another's long hold stands at this look: none, going on, stopped answering (its
// progress stood still for its bound, as this waiter or another one saw it), or a living
// write's that gets nowhere (IdleHoldByte: waited for as any holder, the wait counting).
enum class Hold { None, Going, Stopped, Idle };

// The marks on the file's bytes, the descriptors and the connections' table (filemarks.cpp).
std::mutex &waitsLock();
std::unordered_map<sqlite3 *, Wait *> &waits();
Wait *waitOf(sqlite3 *db);
bool setMarks(int fd, off_t from, off_t count, short type);
bool setMark(int fd, off_t byte, short type);
std::optional<struct flock> markIn(int fd, off_t from, off_t count);
off_t markedByAnother(int fd, off_t from, off_t count);
bool anyMarkByAnother(int fd, off_t from, off_t count);
off_t markOpen(int fd);
void markName(int fd, off_t place);
QString nameMarkedAt(int fd, off_t place);
QString holderOf(int fd, off_t progress);
std::optional<quint32> changeCounter(int fd);
sqlite3_file *mainFile(sqlite3 *db);
bool anotherWrites(sqlite3_file *file);
void clearMarks(int fd, off_t from, off_t count);

// The line of waiters (busywait.cpp).
qint64 sightingTime(Wait *wait);
bool writeUnderWay(sqlite3 *db);
void markLevel(Wait *wait, off_t level);
void markWaited(Wait *wait);
void markWriting(Wait *wait, bool writing);
std::vector<off_t> othersWriting(Wait *wait);
void beginWait(Wait *wait, bool toWrite, bool lookAtCounter = true);
bool watchHolder(Wait *wait, qint64 forMs);
void stopPacing(Wait *wait);
void pace(Wait *wait);
void leaveLineOf(Wait *wait);
int lookAtLine(Wait *wait, bool &held);

// Long holds, their notices and the verdicts that one stopped (longhold.cpp).
std::function<void(bool, HoldKind)> &holdNotice();
std::function<void(bool, const QString &)> &stoppedNotice();
qint64 longHoldBound(int fd);
std::optional<HoldKind> kindOfHold(int fd);
void forgetPastVerdicts();
void forgetHold(Wait *wait);
Hold lookAtHold(Wait *wait);
bool stoppedWriteAhead(Wait *wait);
// Looked at now and then in a wait that sees no hold shown: whether another workstation's write,
// marked as under way, has held the write lock, the same write all along, for longer than a
// living one takes to show its hold (a tenth of a wait, its beat on a thread of its own) and
// StillMarkMs more: one stopped at its save's start.
bool writeStoodStill(Wait *wait);
void answerWhileStopped(Wait *wait);
bool backupHolds(Wait *wait);
void waitOutBackup(Wait *wait);

// A connection's own hold shown to the others (holdshown.cpp).
void clearReadHold(Wait *wait);
void writeBegan(void *arg);
void stopBeat(Wait *wait);
bool unmarkBeside(Wait *wait);
void readBegan(void *arg);
void readEnded(void *arg);
bool beside(Wait *wait, std::vector<std::pair<off_t, short>> marks);
void besideDone(Wait *wait);
void writeStepped(void *arg);
bool unmarkWriteBeside(Wait *wait, bool beatShown);
void writeEnded(void *arg);
int onCommit(void *arg);
void onRollback(void *arg);

// The records of commits for a copy under way (copyunderway.cpp).
void recordsDone(Wait *wait);
void exclusiveTaken(void *arg, bool slow, bool counterRead, quint32 counter);
void changesMade(void *arg, const void *bytes, int amount, qint64 offset);
void changesGoing(void *arg, bool last);

// What the waits of the process found standing still, counted for the tests (see
// `stillMarks`): how often a waiter's mark on each byte was passed over, and how many
// verdicts that a long hold stopped answering were marked.
struct StillCounts
{
    std::mutex lock;
    std::map<off_t, int> passedOver;
    int verdicts = 0;
};
StillCounts &stillCounts();

} // namespace jet::detail::line
