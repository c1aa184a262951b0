#include "busywait.h"

#include "answering.h"
#include "filegate.h"
#include "lockwaits.h"
#include "runningmark.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <functional>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jet::detail {

namespace {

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
// it lets go of the write lock (or is refused). A waiter whose own wait is over while the
// write lock is held, no hold is shown and such a mark of another workstation's is there,
// takes that write for one stopped in the middle of its save before it showed its hold
// (within a tenth of a wait of its start): it waits on, told whose it is, as for a write's
// hold that stopped.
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
// a write's hold; its progress moves with the write's requests to the file, at most every
// two fifths of a wait (each move two requests), and its bound is a whole wait: the others wait while it moves, and take it
// for stopped when it made no step for that long. A waiter for a write's hold is told why it
// waits once it has waited two fifths of its wait (2 s of 5).
constexpr off_t WriteHoldByte = LongHoldBase - 1;
// A read of the connection that has held the file for a tenth of a wait (a long statement,
// or pages read one by one over a slow link) shows its hold the same way, with ReadHoldByte
// in place of WriteHoldByte: the commits that wait for it wait while it moves, told that
// another workstation reads. One that stops moving for a whole wait (a workstation stopped
// in the middle of a read) is passed over: the waits for it count again and, when it still
// holds the file, end as refused ("currently locked by another user"), as they did before.
constexpr off_t ReadHoldByte = LongHoldBase - 2;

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
// A longer waiter's mark that stays on one byte for StillMarkMs is passed over: a waiter
// that lives moves its mark every LevelMs of its wait; one that stays put belongs to a
// workstation that stopped while it waited (its lock lives on with its descriptor). Such a
// mark, where and since when (in the connection's own time) it was seen there, by which round
// of looks (see Wait::round), and whether it was passed over:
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
    QElapsedTimer progressSeen; // since the hold's progress was last seen to move
    off_t progress = -1;        // the hold's progress byte as last seen
    bool holdStopped = false;   // the wait ended on a backup's hold that stopped answering
    HoldKind holdKind = HoldKind::Backup; // whose the hold seen is: a backup's, write's or read's
    bool holdTold = false;      // the wait's notice shown
    bool stoppedTold = false;   // the notice of a write that stopped shown
    bool stoppedWriter = false; // waits behind a write that stopped before it showed its hold
    QElapsedTimer writerLooked; // since that write was last looked at
    QString stoppedName;        // its workstation's, empty when not known
    QElapsedTimer answered;     // since the program last answered in a wait behind a stop
    bool writingMarked = false; // its write's turn has come: marked as under way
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
    // waiter's mark is passed over once, not again at every write nor at every wait.
    QElapsedTimer clock;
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
thread_local LinkRequests currentLink;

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
thread_local bool goesBeside = false;

// Runs `beside` on a thread of its own, its requests for marks across the wait's link, while
// `own` runs on this one; returns once both have. Over a slow link two requests that need not
// wait for each other's answer so take one round trip. One after the other when no thread
// can be had.
template <typename Beside, typename Own> void besideOwn(Wait *wait, Beside beside, Own own)
{
    std::thread other;
    try {
        other = std::thread([&beside, link = wait->link] {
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

std::function<void(bool, HoldKind)> &holdNotice()
{
    static auto *notice = new std::function<void(bool, HoldKind)>;
    return *notice;
}

std::function<void(bool, const QString &)> &stoppedNotice()
{
    static auto *notice = new std::function<void(bool, const QString &)>;
    return *notice;
}

std::function<void()> &answerInWait()
{
    static auto *answer = new std::function<void()>;
    return *answer;
}

// The connection whose wait lets the program answer just now, on this thread.
thread_local sqlite3 *answeringFor = nullptr;

std::mutex &nameLock()
{
    static std::mutex lock;
    return lock;
}

QByteArray &workstationName()
{
    static auto *name = new QByteArray;
    return *name;
}

// The waits of the open connections. A connection belongs to one thread, but connections
// of several threads open and close.
std::mutex &waitsLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<sqlite3 *, Wait *> &waits()
{
    static auto *all = new std::unordered_map<sqlite3 *, Wait *>;
    return *all;
}

Wait *waitOf(sqlite3 *db)
{
    std::lock_guard<std::mutex> guard(waitsLock());
    const auto it = waits().find(db);
    return it == waits().end() ? nullptr : it->second;
}

// Marks [from, from + count) (or unmarks it, F_UNLCK) with one request; false when it did
// not go.
bool setMarks(int fd, off_t from, off_t count, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = from;
    lock.l_len = count;
    return acrossLink(true, [&] { return ::fcntl(fd, F_OFD_SETLK, &lock) == 0; });
}

bool setMark(int fd, off_t byte, short type)
{
    return setMarks(fd, byte, 1, type);
}

// A mark another descriptor than fd holds in [from, from + count) (the whole of it, as the
// system answers: that of the descriptor that marked first); none when none does, or the
// look did not go.
std::optional<struct flock> markIn(int fd, off_t from, off_t count)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = from;
    lock.l_len = count;
    if (acrossLink(true, [&] { return ::fcntl(fd, F_OFD_GETLK, &lock); }) != 0 ||
        lock.l_type == F_UNLCK)
        return std::nullopt;
    return lock;
}

// The first byte of [from, from + count) on which another descriptor than fd holds a mark;
// -1 when none does. The system answers with the mark of the descriptor that marked the
// file first, wherever it lies in the range: the part before it is asked again, until
// nothing lies before the mark found.
off_t markedByAnother(int fd, off_t from, off_t count)
{
    if (fd < 0 || count <= 0)
        return -1;
    off_t first = -1;
    for (off_t end = from + count; end > from;) {
        const std::optional<struct flock> lock = markIn(fd, from, end - from);
        if (!lock)
            break;
        first = std::max<off_t>(lock->l_start, from);
        end = first;
    }
    return first;
}

// Whether another descriptor than fd holds a mark anywhere in [from, from + count): one
// request, whichever mark it is.
bool anyMarkByAnother(int fd, off_t from, off_t count)
{
    if (fd < 0 || count <= 0)
        return false;
    return markIn(fd, from, count).has_value();
}

// How many bytes of [from, end) another descriptor than fd marks. A look gives one of the
// marks in the range, not always the first: the bytes on either side of it are looked at
// in turn.
int marksBesides(int fd, off_t from, off_t end)
{
    if (from >= end)
        return 0;
    const off_t byte = markedByAnother(fd, from, end - from);
    if (byte < 0)
        return 0;
    return 1 + marksBesides(fd, from, byte) + marksBesides(fd, byte + 1, end);
}

int openMarksBesides(int fd)
{
    return marksBesides(fd, OpenBase, OpenBase + OpenBytes);
}

// Marks the file open on a byte of its own: drawn at random, again when another
// connection holds the byte drawn (a few times), so that the connections are counted.
off_t markOpen(int fd)
{
    off_t byte = OpenBase;
    for (int draw = 0; draw < 8; ++draw) {
        byte = OpenBase + QRandomGenerator::global()->bounded(int(OpenBytes));
        if (markedByAnother(fd, byte, 1) < 0)
            break;
    }
    setMark(fd, byte, F_RDLCK);
    return byte - OpenBase;
}

// Marks the workstation's name for the connection whose open mark is at `place`.
void markName(int fd, off_t place)
{
    QByteArray name;
    {
        const std::lock_guard<std::mutex> guard(nameLock());
        name = workstationName().left(NameBytes);
    }
    for (int i = 0; i < name.size(); ++i)
        setMark(fd, NameBase + (place * NameBytes + i) * 256 + uchar(name[i]), F_RDLCK);
}

// The name marked for the connection whose open mark is at `place`; empty when none is.
QString nameMarkedAt(int fd, off_t place)
{
    QByteArray name;
    for (int i = 0; i < NameBytes; ++i) {
        const off_t from = NameBase + (place * NameBytes + i) * 256;
        const off_t byte = markedByAnother(fd, from, 256);
        if (byte < 0)
            break;
        name.append(char(byte - from));
    }
    return QString::fromUtf8(name);
}

// The workstation whose write's hold stands at `progress`: the one marked as the hold's
// (HolderBase). A hold that marks none (shown by an earlier version) began at its
// connection's open place and came a few steps further since.
QString holderOf(int fd, off_t progress)
{
    if (const off_t holder = markedByAnother(fd, HolderBase, OpenBytes); holder >= 0)
        return nameMarkedAt(fd, holder - HolderBase);
    constexpr int MostSteps = 16;
    for (int steps = 0; steps < MostSteps; ++steps) {
        const off_t place = ((progress - ProgressBase) - steps + ProgressBytes) % ProgressBytes;
        if (markedByAnother(fd, OpenBase + place, 1) >= 0)
            return nameMarkedAt(fd, place);
    }
    return {};
}

// Descriptors of the data files that no connection uses at the moment, by file.
//
// A descriptor of ours is never closed: closing any descriptor of a file lets go of every
// lock the process holds on it, SQLite's own locks of the other connections included, and
// another workstation could then write into the file under a transaction of this one. A
// descriptor given back is kept, without marks, for the next connection to the same file.
// Only one whose file is gone from its folder is closed: no other process can lock that
// file any more, so that the locks the close lets go of guard nothing.
using FileId = std::pair<dev_t, ino_t>;

std::mutex &spareLock()
{
    static std::mutex lock;
    return lock;
}

std::map<FileId, std::vector<int>> &spares()
{
    static auto *all = new std::map<FileId, std::vector<int>>;
    // A child process (a fork) shares the descriptors it was born with, and their marks,
    // with its parent: it takes descriptors of its own, so that its marks go with it.
    static pid_t owner = ::getpid();
    if (owner != ::getpid()) {
        all->clear();
        owner = ::getpid();
    }
    return *all;
}

// Closes the kept descriptors of files that are no longer there (a removed file, one
// replaced by another): the program opens many files in turn (new files, restores) and
// would otherwise run out of descriptors. Called under spareLock().
void closeRemovedSpares()
{
    for (auto it = spares().begin(); it != spares().end();) {
        std::vector<int> &kept = it->second;
        for (auto fd = kept.begin(); fd != kept.end();) {
            struct stat file = {};
            if (::fstat(*fd, &file) == 0 && file.st_nlink == 0) {
                ::close(*fd);
                fd = kept.erase(fd);
            } else {
                ++fd;
            }
        }
        it = kept.empty() ? spares().erase(it) : std::next(it);
    }
}

// The marks of others in [from, end) that have not stayed still on their bytes for
// StillMarkMs: no living waiter keeps its mark still. `marks` holds the marks as last seen,
// and since when (at `now`) they are on their bytes; those outside the range stay as they
// were, so that looks at parts of the range (a waiter's at the marks above its own) and
// looks at the whole keep one account. A mark is on its byte since the look of the round
// under way (`round`) that first saw it there, or, passed over once, since it was first seen.
// What the waits of the process found standing still, counted for the tests (see stillMarks).
struct StillCounts
{
    std::mutex lock;
    std::map<off_t, int> passedOver;
    int verdicts = 0;
};

StillCounts &stillCounts()
{
    static auto *counts = new StillCounts;
    return *counts;
}

int livingMarks(int fd, off_t from, off_t end, qint64 now, int round, std::vector<SeenMark> &marks)
{
    std::vector<SeenMark> seen;
    for (const SeenMark &mark : marks) {
        if (mark.byte < from || mark.byte >= end)
            seen.push_back(mark);
    }
    int count = 0;
    QElapsedTimer looking;
    looking.start();
    off_t lastLiving = -1;
    qint64 lastLivingAt = 0;
    for (;;) {
        const off_t byte = markedByAnother(fd, from, end - from);
        if (byte < 0)
            break;
        // Over a slow link a living waiter's mark moves on while the look's requests cross
        // it: a mark found no further above the last living one than that one may have moved
        // since is taken for it, and the look ends there, rather than follow it up the line
        // for as long as it waits.
        // The marks from there on, not looked at, stay as they were seen, as those outside the
        // range do: one passed over is not taken for a waiter that has just come.
        const qint64 at = looking.elapsed();
        if (lastLiving >= 0 && at - lastLivingAt >= SlowLookMs &&
            byte - lastLiving <= (at - lastLivingAt) / LevelMs + 1) {
            for (const SeenMark &mark : marks) {
                if (mark.byte >= byte && mark.byte < end)
                    seen.push_back(mark);
            }
            break;
        }
        qint64 since = now;
        bool passed = false;
        for (const SeenMark &mark : marks) {
            if (mark.byte == byte && (mark.round == round || mark.passed)) {
                since = mark.since;
                passed = mark.passed;
            }
        }
        if (!passed && now - since >= StillMarkMs) {
            passed = true;
            const std::lock_guard<std::mutex> guard(stillCounts().lock);
            ++stillCounts().passedOver[byte];
        }
        seen.push_back({byte, since, round, passed});
        if (!passed) {
            ++count;
            lastLiving = byte;
            lastLivingAt = at;
        }
        from = byte + 1;
    }
    marks = std::move(seen);
    return count;
}

// The connection's clock of sightings, in ms.
qint64 sightingTime(Wait *wait)
{
    if (!wait->clock.isValid())
        wait->clock.start();
    return wait->clock.elapsed();
}

// The marks of the waiters, living ones counted, over the whole range.
int livingWaiters(Wait *wait)
{
    return livingMarks(wait->fd, WaitLevelBase, WaitLevelBase + WaitLevels, sightingTime(wait),
                       wait->round, wait->marks);
}

// The byte of the line, from WaitLevelBase, that a wait of `waitedMs` marks: one a step
// (LevelMs); a connection that gives way (giveWay) shows `givesWayMs` less.
off_t levelOf(qint64 waitedMs, qint64 givesWayMs)
{
    return off_t(std::clamp<qint64>((waitedMs - givesWayMs) / LevelMs, 0, WaitLevels - 1));
}

// The living waiters that a committer gives the turn to: those that show they have waited
// a step or more. Not one that has just come, nor a long action's group within the bound of
// its giving way (giveWay): the committer's next write, a save's next step begun at once,
// goes before the group.
int waitersThatWaited(Wait *wait)
{
    // A save's next step, begun at once, goes before the waiters that waited less than the
    // write just committed did.
    const off_t above = std::max<off_t>(levelOf(std::max<qint64>(wait->stepWaitedMs, 0), 0), 0);
    return livingMarks(wait->fd, WaitLevelBase + above + 1, WaitLevelBase + WaitLevels,
                       sightingTime(wait), wait->round, wait->marks);
}

// How many others have waited longer than this waiter, by their marks above its own (none
// when it is not marked).
int longerWaiters(Wait *wait)
{
    if (wait->level < 0)
        return 0;
    return livingMarks(wait->fd, WaitLevelBase + wait->level + 1, WaitLevelBase + WaitLevels,
                       sightingTime(wait), wait->round, wait->marks);
}

// How long another's long hold may go without coming a step further, in ms; -1 when none
// holds the file.
qint64 longHoldBound(int fd)
{
    const off_t byte = markedByAnother(fd, LongHoldBase, LongestHoldS + 1);
    return byte < 0 ? -1 : qint64(byte - LongHoldBase) * 1000;
}

// Whose the long hold shown on the file is, by the byte beside its bound: a backup's (none),
// a write's or a read's. One request.
HoldKind kindOfHold(int fd)
{
    // The lower byte is found first: a write's shown beside a read's is looked for again.
    const off_t byte = markedByAnother(fd, ReadHoldByte, WriteHoldByte + 1 - ReadHoldByte);
    if (byte < 0)
        return HoldKind::Backup;
    if (byte == WriteHoldByte || markedByAnother(fd, WriteHoldByte, 1) >= 0)
        return HoldKind::Save;
    return HoldKind::Read;
}

// The change counter in the file's header, which every commit changes; none when it cannot
// be read.
std::optional<quint32> changeCounter(int fd)
{
    uchar counter[4];
    if (fd < 0 || acrossLink(false, [&] { return ::pread(fd, counter, sizeof counter, 24); }) !=
                      ssize_t(sizeof counter))
        return std::nullopt;
    return qFromBigEndian<quint32>(counter);
}

// The verdicts of this process that a long hold stopped answering: each a descriptor of
// the file marking the verdict's byte, kept while the hold's progress stays where it was.
struct Verdict
{
    int fd = -1;
    off_t progress = -1; // the hold's progress byte the verdict is about
};

std::mutex &verdictsLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<Verdict> &verdicts()
{
    static auto *all = new std::vector<Verdict>;
    return *all;
}

// Gives up the verdicts whose hold has ended or come further.
void forgetPastVerdicts()
{
    std::lock_guard<std::mutex> guard(verdictsLock());
    auto &all = verdicts();
    for (auto it = all.begin(); it != all.end();) {
        if (markedByAnother(it->fd, it->progress, 1) >= 0) {
            ++it;
        } else {
            giveBackFileDescriptor(it->fd);
            it = all.erase(it);
        }
    }
}

// Marks the verdict that the hold whose progress stands at `progress` stopped answering.
void markVerdict(const QString &path, off_t progress)
{
    const int fd = takeFileDescriptor(path);
    if (fd < 0)
        return;
    setMark(fd, VerdictBase + (progress - ProgressBase), F_RDLCK);
    {
        const std::lock_guard<std::mutex> counting(stillCounts().lock);
        ++stillCounts().verdicts;
    }
    std::lock_guard<std::mutex> guard(verdictsLock());
    verdicts().push_back({fd, progress});
}

// Whether a statement of the connection that writes is under way (BEGIN IMMEDIATE, a change
// written on its own, a structure statement): its lock to read is the first step of its
// write, shown as a write's hold once it has the write lock.
bool writeUnderWay(sqlite3 *db)
{
    for (sqlite3_stmt *statement = sqlite3_next_stmt(db, nullptr); statement;
         statement = sqlite3_next_stmt(db, statement)) {
        if (sqlite3_stmt_busy(statement) && !sqlite3_stmt_readonly(statement))
            return true;
    }
    return false;
}

// Whether the connection's wait is to begin writing: outside a transaction, with a write
// under way. Decided here, where every wait passes, whichever way the statement came: no
// write goes around its turn.
bool waitsToWrite(sqlite3 *db)
{
    return sqlite3_txn_state(db, nullptr) == SQLITE_TXN_NONE && writeUnderWay(db);
}

void besideDone(Wait *wait);

void markLevel(Wait *wait, off_t level)
{
    if (wait->fd < 0 || level == wait->level)
        return;
    // The byte of its mark taken off beside is let go before a mark is set on it again.
    if (wait->unmarking)
        besideDone(wait);
    QElapsedTimer moving;
    moving.start();
    if (level >= 0)
        setMark(wait->fd, WaitLevelBase + level, F_RDLCK);
    if (wait->level >= 0)
        setMark(wait->fd, WaitLevelBase + wait->level, F_UNLCK);
    // A move is two requests; a first mark or a mark taken off one: counted as two, so that a
    // mark moved on from here (pace) does not count on moves of half their time.
    const bool both = level >= 0 && wait->level >= 0;
    wait->level = level;
    wait->moveMs = (both ? 1 : 2) * moving.elapsed();
    wait->moved.start();
}

// Moves the waiter's mark to the time it has waited: at each level on the local disk; over a
// link where each move takes a while, no sooner than twice that time after the last move
// (still far within StillMarkMs), so that its looks are not spent on moving its mark.
void markWaited(Wait *wait)
{
    if (wait->level >= 0 && wait->moved.isValid() &&
        wait->moved.elapsed() < std::max<qint64>(LevelMs, 2 * wait->moveMs))
        return;
    markLevel(wait, levelOf(wait->waited.elapsed() + wait->carriedMs, wait->givesWayMs));
}

// The hold the wait has seen is over (or the wait is): a notice shown goes.
void forgetHold(Wait *wait)
{
    wait->stoppedWriter = false;
    if (std::exchange(wait->stoppedTold, false) && stoppedNotice())
        stoppedNotice()(false, QString());
    if (!wait->holdSeen.isValid())
        return;
    wait->holdSeen.invalidate();
    if (std::exchange(wait->holdTold, false) && holdNotice())
        holdNotice()(false, wait->holdKind);
}

// The connection's write is under way (its turn has come), or over: marked or unmarked at
// its open place (WritingBase).
void markWriting(Wait *wait, bool writing)
{
    if (wait->fd < 0 || wait->openByte < 0 || wait->writingMarked == writing)
        return;
    // The write's marks taken off beside reach the file before this one is set.
    if (wait->unmarking)
        besideDone(wait);
    wait->writingMarked = writing;
    setMark(wait->fd, WritingBase + wait->openByte, writing ? F_RDLCK : F_UNLCK);
}

// The places of the writes marked as under way by other workstations (their connections'
// open places; those of this process's own connections are left out: none of them is a
// workstation that stopped).
std::vector<off_t> othersWriting(Wait *wait)
{
    std::vector<off_t> places;
    for (off_t from = WritingBase; from < WritingBase + OpenBytes;) {
        const off_t byte = markedByAnother(wait->fd, from, WritingBase + OpenBytes - from);
        if (byte < 0)
            break;
        places.push_back(byte - WritingBase);
        from = byte + 1;
    }
    const std::lock_guard<std::mutex> guard(waitsLock());
    std::erase_if(places, [](off_t place) {
        return std::any_of(waits().begin(), waits().end(),
                           [place](const auto &own) { return own.second->openByte == place; });
    });
    return places;
}

void stopPacing(Wait *wait);

// The end of a wait, the file taken or given up.
int endWait(Wait *wait, int result)
{
    // Its mark moved on beside it stands where it is, for the look below.
    stopPacing(wait);
    wait->onItsWay = false;
    if (result == 0)
        markWriting(wait, false); // refused: its write does not come
    markLevel(wait, -1);
    wait->entered = false;
    wait->gaveUp = false;
    forgetHold(wait);
    return result;
}

// SQLite's own file of the connection's data file; nullptr when there is none.
sqlite3_file *mainFile(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK)
        return nullptr;
    return file;
}

// Whether another connection, of this process or another, holds the file's write lock.
bool anotherWrites(sqlite3_file *file)
{
    int reserved = 0;
    return file && file->pMethods &&
           file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK && reserved;
}

// How another's long hold stands at this look: none, going on, or stopped answering (its
// progress stood still for its bound, as this waiter or another one saw it).
enum class Hold { None, Going, Stopped };

Hold lookAtHold(Wait *wait)
{
    const qint64 bound = longHoldBound(wait->fd);
    if (bound < 0) {
        wait->progress = -1;
        wait->progressSeen.invalidate();
        return Hold::None;
    }
    const off_t progress = markedByAnother(wait->fd, ProgressBase, ProgressBytes);
    if (progress >= 0 &&
        markedByAnother(wait->fd, VerdictBase + (progress - ProgressBase), 1) >= 0)
        return Hold::Stopped;
    if (progress != wait->progress || !wait->progressSeen.isValid()) {
        wait->progress = progress;
        wait->progressSeen.start();
    } else if (wait->progressSeen.elapsed() > bound) {
        if (progress >= 0)
            markVerdict(wait->path, progress);
        return Hold::Stopped;
    }
    return Hold::Going;
}

// The first look of a wait for a lock: a wait to begin writing (`toWrite`) or another.
void beginWait(Wait *wait, bool toWrite, bool lookAtCounter = true)
{
    // A wait that ended by taking the file while a hold was still marked is told as ended
    // now, if not before.
    forgetHold(wait);
    wait->waited.start();
    wait->lastLook = 0;
    wait->counted = 0;
    wait->longerSeen.invalidate();
    wait->ahead = 0;
    wait->fewerSeen.invalidate();
    wait->holdStopped = false;
    wait->progress = -1;
    wait->progressSeen.invalidate();
    wait->holdLooked.invalidate();
    // A connection that holds the write lock waits for readers: nobody commits meanwhile.
    wait->changes = wait->writing.isValid() || !lookAtCounter ? std::nullopt : changeCounter(wait->fd);
    // Only a connection that waits to begin writing lets a longer waiter go first. One that
    // holds a lock already (a commit waiting for the readers to go, a write spilling its
    // pages) never does: that one waits for it. Nor does one that waits to read: readers
    // share the file and keep no writer from its turn, and an open's or a page's many reads
    // would each wait a whole round of writers.
    wait->toWrite = toWrite;
    wait->entered = false;
    wait->gaveUp = false;
    forgetPastVerdicts();
}

// Whether another workstation's write, marked as under way (WritingBase), holds the file's
// write lock; its workstation's name kept when it is the only one marked.
bool stoppedWriteAhead(Wait *wait)
{
    wait->writerLooked.start();
    if (!anotherWrites(mainFile(wait->db)))
        return false;
    const std::vector<off_t> places = othersWriting(wait);
    wait->stoppedName = places.size() == 1 ? nameMarkedAt(wait->fd, places.front()) : QString();
    return !places.empty();
}

// In a wait behind a workstation that stopped, now and then: the program answers, no
// statement of the waiting connection begun meanwhile.
void answerWhileStopped(Wait *wait)
{
    if (!answerInWait() || answeringFor ||
        (wait->answered.isValid() && wait->answered.elapsed() < AnswerEveryMs))
        return;
    answeringFor = wait->db;
    answerInWait()();
    answeringFor = nullptr;
    wait->answered.start();
}

void pace(Wait *wait);

// A write on its way to the write lock keeps its mark moving beside it (pace); a pacing that
// ended by its bound begins again, the write being still there. Where none can go (no mark
// of its own), the mark is moved here.
void keepPacing(Wait *wait)
{
    if (wait->pacing.joinable() && wait->paceOn)
        return;
    pace(wait);
    if (!wait->pacing.joinable())
        markWaited(wait);
}

// A write on its way to the write lock over a slow link, refused it because another write
// holds it. A try while that write still holds the lock is refused again, and the wait's
// looks between tries take a round trip each: it watches that write instead, one look a
// round trip, its mark moving on beside it, so as to try again as the lock is let go (the
// holder's commit pauses for its mark, the writes begun after it wait behind it). The
// file's counter is looked at beside its first look: the wait counts afresh when another
// committed since the last look, or when the lock is let go before its eyes, the file
// changing hands. False once the lock is seen free; true while another write still holds
// it after `forMs`, for the wait's own looks again.
bool watchHolder(Wait *wait, qint64 forMs)
{
    sqlite3_file *file = mainFile(wait->db);
    std::optional<quint32> changes;
    bool held = false;
    besideOwn(
        wait, [&] { changes = changeCounter(wait->fd); }, [&] { held = anotherWrites(file); });
    const auto changedHands = [wait] {
        wait->counted = 0;
        wait->lastLook = wait->waited.elapsed();
    };
    if (changes != wait->changes) {
        wait->changes = changes;
        changedHands();
    }
    // Free at once: the next try goes after a try's pause, as in any wait (a try refused with
    // no write holding the lock, a connection playing a journal back, comes round again).
    if (!held) {
        sqlite3_sleep(LaterPauseMs);
        return false;
    }
    QElapsedTimer watching;
    watching.start();
    while (held) {
        if (watching.elapsed() >= forMs)
            return true;
        if (wait->stoppedTold)
            answerWhileStopped(wait);
        answerIfDueOver(wait->db);
        sqlite3_sleep(LaterPauseMs);
        held = anotherWrites(file);
        if (!held)
            changedHands();
    }
    return false;
}

// Waits in line: the time counted against the timeout, the longer waiters let go first.
// 1 when it is this waiter's turn to try the file, 0 when its wait is over.
//
// The timeout counts the time outside another's long hold, from the end of the last one
// seen, so that every waiter of a hold still has its whole wait when the hold ends; a hold
// whose progress stands still for its bound (a job that stopped) ends the wait, and every
// other wait for it. The timeout counts afresh each time the file changes hands: another
// connection commits, or one of the longer waiters goes through. Behind three others, each
// of whose commits waits for a long read, a waiter would otherwise be refused though the
// file never stopped changing hands.
//
// `turnPaced`: the wait of a write as it begins (takeTurn), whose mark moves on beside it
// from its turn over a slow link (pace), not moved to its time first.
int waitInLine(Wait *wait, bool turnPaced = false)
{
    // A change written on its own waits again, as the same wait, for the readers to go
    // once it holds the file: then it lets nobody go first.
    const bool mayLetGo =
        wait->toWrite && sqlite3_txn_state(wait->db, nullptr) == SQLITE_TXN_NONE;
    // A connection that holds the write lock already waits only for the readers to go: no
    // other connection commits meanwhile and nobody passes it in the line, so that the
    // file's counter needs no look; a long hold (a reader's, one that stopped) is looked at
    // now and then, and its own mark moved as seldom as keeps it living. Its requests are
    // what the others wait for.
    const bool holding = wait->writing.isValid();
    // A write on its way to the write lock over a slow link whose try was refused: its turn
    // has come, so that nobody who began before it is in the line, and its mark moves on
    // beside it. It neither looks at the line nor moves its mark, and rather than try again
    // after its wait's looks it watches the write that holds the lock (watchHolder); a long
    // hold is looked at now and then, as by a connection that holds the write lock, and the
    // file changing hands is seen by the watch rather than by the file's counter.
    const bool watching = mayLetGo && wait->onItsWay;
    if (watching && !wait->holdLooked.isValid()) {
        wait->holdLooked.start();
        wait->lastHold = int(Hold::None);
    }
    for (;;) {
        const qint64 waited = wait->waited.elapsed();
        // Readers mostly go within a try or two: a commit's first look for a long hold comes
        // once it has waited a while (within its wait), and its tries before ask the link for
        // the lock alone.
        const qint64 firstLookMs = std::min<qint64>(HoldLookMs, wait->timeoutMs / 5);
        if (holding && !wait->holdLooked.isValid() && waited < firstLookMs) {
            wait->lastHold = int(Hold::None);
        } else if (!(holding || watching) || !wait->holdLooked.isValid() ||
                   wait->holdLooked.elapsed() >= HoldLookMs) {
            wait->lastHold = int(lookAtHold(wait));
            wait->holdLooked.start();
        }
        Hold hold = Hold(wait->lastHold);
        const HoldKind stoppedKind =
            hold == Hold::Stopped ? kindOfHold(wait->fd) : HoldKind::Backup;
        if (hold == Hold::Stopped && stoppedKind == HoldKind::Backup) {
            // A backup's hold that stopped ends the wait, saying so.
            wait->holdStopped = true;
            return endWait(wait, 0);
        }
        if (hold == Hold::Stopped && stoppedKind == HoldKind::Read) {
            // A read's that stopped: passed over, the wait counts again.
            hold = Hold::None;
        } else if (hold == Hold::Stopped) {
            // A write's: its workstation stopped in the middle of its save (a laptop
            // closed). Nothing of this one's is lost by waiting: the wait goes on until
            // that workstation goes on (its hold moves again) or its program is closed (its
            // locks go), and the user is told once, by the workstation's name.
            if (!wait->stoppedTold) {
                wait->stoppedTold = true;
                if (stoppedNotice())
                    stoppedNotice()(true, holderOf(wait->fd, wait->progress));
            }
            hold = Hold::Going;
        } else if (!wait->stoppedWriter && std::exchange(wait->stoppedTold, false) &&
                   stoppedNotice()) {
            stoppedNotice()(false, QString());
        }
        if (hold == Hold::Going) {
            if (!wait->holdSeen.isValid()) {
                wait->holdSeen.start();
                wait->holdKind = kindOfHold(wait->fd);
            }
            if (!wait->holdTold && !wait->stoppedTold &&
                (wait->holdKind == HoldKind::Backup || waited >= 2 * wait->timeoutMs / 5)) {
                wait->holdTold = true;
                if (holdNotice())
                    holdNotice()(true, wait->holdKind);
            }
        } else if (wait->holdSeen.isValid()) {
            forgetHold(wait);
            wait->counted = 0;
        } else {
            wait->counted += waited - wait->lastLook;
        }
        wait->lastLook = waited;
        // Another's commit: the file changed hands.
        if (!holding && !watching) {
            if (const auto changes = changeCounter(wait->fd); changes != wait->changes) {
                wait->changes = changes;
                wait->counted = 0;
            }
        }
        // Behind a write that stopped before it showed its hold, until it lets go of the
        // file or moves (shows its hold), looked at now and then.
        if (wait->stoppedWriter &&
            (hold != Hold::None ||
             (wait->writerLooked.elapsed() >= HoldLookMs && !stoppedWriteAhead(wait)))) {
            forgetHold(wait);
            wait->counted = 0;
        }
        qint64 left = hold == Hold::Going || wait->stoppedWriter
                          ? LaterPauseMs
                          : wait->timeoutMs - wait->counted;
        const bool pastDeadline =
            !wait->deadline.isForever() && wait->deadline.remainingTime() <= 0;
        if (!wait->deadline.isForever())
            left = std::min(left, wait->deadline.remainingTime());
        // Its wait over behind another workstation's write that has stopped (a laptop closed
        // within a tenth of a wait of its save's start, before its hold showed): it waits
        // on, as behind a write's hold that stopped, told once whose it is.
        if (left <= 0 && !pastDeadline && !holding && hold == Hold::None &&
            stoppedWriteAhead(wait)) {
            wait->stoppedWriter = true;
            if (!std::exchange(wait->stoppedTold, true) && stoppedNotice())
                stoppedNotice()(true, wait->stoppedName);
            left = LaterPauseMs;
        }
        if (left <= 0)
            return endWait(wait, 0);
        if (wait->stoppedTold)
            answerWhileStopped(wait);
        if (watching) {
            keepPacing(wait);
            // Watched until the write lock is let go, within what is left of the wait.
            qint64 watchFor = hold == Hold::Going || wait->stoppedWriter
                                  ? HolderWatchMs
                                  : std::min(HolderWatchMs, wait->timeoutMs - wait->counted);
            if (!wait->deadline.isForever())
                watchFor = std::min(watchFor, wait->deadline.remainingTime());
            if (watchHolder(wait, watchFor))
                continue;
            break;
        }
        // A holder's mark moves now and then, never so seldom that it looks stopped; not
        // within its first look's time.
        if (!holding ||
            (waited >= firstLookMs &&
             (wait->level < 0 || (wait->moved.isValid() && wait->moved.elapsed() >= StillMarkMs / 2))))
            markWaited(wait);
        answerIfDueOver(wait->db);
        sqlite3_sleep(
            int(std::min<qint64>(waited < FirstPausesForMs ? FirstPauseMs : LaterPauseMs, left)));
        if (!mayLetGo)
            break;
        const int longer = longerWaiters(wait);
        // Fewer ahead for a while: one went through (or gave up), the file changes hands
        // in turn, and the timeout counts afresh. Waiting behind others while they go
        // through one after another is not the file locked by another user; a longer
        // waiter that never goes (a hung workstation) is, and ends the wait. (A waiter's
        // mark shows on two bytes for a moment as it moves on: not another waiter.)
        if (longer >= wait->ahead) {
            wait->ahead = longer;
            wait->fewerSeen.invalidate();
        } else if (!wait->fewerSeen.isValid()) {
            wait->fewerSeen.start();
        } else if (wait->fewerSeen.elapsed() >= LongerWaiterGoneMs) {
            wait->ahead = longer;
            wait->fewerSeen.invalidate();
            wait->counted = 0;
        }
        if (longer > 0) {
            wait->longerSeen.start();
            continue;
        }
        // A long action's group that gives way lets a save's next step, which comes at once,
        // keep the save's place too.
        if (!wait->longerSeen.isValid() ||
            wait->longerSeen.elapsed() >= (wait->givingWay > 0 ? NextStepMs : LongerWaiterGoneMs))
            break;
    }
    if (holding) {
        // Its mark stays where it is until its write ends.
    } else if (watching) {
        // Its mark moves on beside its try, as from its turn.
    } else if (wait->toWrite) {
        // A waiter to write stays marked while it tries, moved to its time now: its try may
        // take a while to reach the file (a slow link), and a committer or a write that
        // begins meanwhile must still see it there. The mark goes as its write ends
        // (committed or rolled back, see leaveLine) or with its wait; one left behind
        // stays still and is passed over.
        if (turnPaced)
            pace(wait);
        if (!wait->pacing.joinable())
            markWaited(wait);
    } else {
        // A waiter to read stays marked while it tries too, moved to its time now: a write
        // that begins, or a commit that ends, while its try is on the way sees it there and
        // lets it take the file first. Otherwise, over a slow link, where a try takes a round
        // trip or more, the writes of quicker workstations, each of whose commits waits for a
        // long read's piece with SQLite's pending lock held, would take the file in the gaps
        // between its tries again and again. Over such a link its mark moves on beside its
        // try, as a write's on its way to the file does, so that it does not fall behind the
        // marks of the writes that began after it. The mark goes as SQLite takes its first
        // lock (readBegan), or with its wait.
        markWaited(wait);
        pace(wait);
    }
    return 1;
}

// The pacing of the waiter's mark is over: the byte it stands on is the waiter's again.
void stopPacing(Wait *wait)
{
    if (!wait->pacing.joinable())
        return;
    wait->paceOn = false;
    wait->pacing.join();
    wait->level = wait->pacedLevel;
    wait->moved.start();
}

// A write over a slow link whose turn has come goes on to the write lock: its own requests
// (the lock's, the look at the counter, its pages, its tries refused while another write
// holds the lock) take a while, and a mark that stood still meanwhile would fall behind the
// marks of the writes that began after it, which would then take the file first. Its mark
// moves on beside it, on a thread of its own; until the write holds the file (nobody takes
// it then), its line is left, or a whole wait has passed (a write that never came: its
// mark then stands still and is passed over; one still on its way paces again,
// keepPacing). A mark stands on its byte from its move's first request to the next move's
// second (a move marks the new byte, then lets go of the old one): each move goes to the
// time the write will have waited when the next move reaches the file (two moves' time, the
// last move's time taken for each), and PaceLeadMs further, so that a write begun after it
// never finds it below its own mark. A waiter to read (waitInLine), which lets nobody go
// first, and a write whose reads are quick are moved to the time they will have waited as
// each move arrives.
void pace(Wait *wait)
{
    stopPacing(wait);
    if (wait->fd < 0 || wait->level < 0 ||
        (wait->moveMs < SlowLookMs && !readsCrossASlowLink(wait->db)))
        return;
    wait->paceOn = true;
    wait->pacedLevel = wait->level;
    // A waiter to read, which takes no turn, moves its mark to its time as each move arrives;
    // so does a write whose reads do not cross a slow link (its moves slow now and then on a
    // busy machine).
    const bool ahead = wait->toWrite && readsCrossASlowLink(wait->db);
    wait->pacing = std::thread([wait, fd = wait->fd, link = wait->link, waited = wait->waited,
                                moveMs = wait->moveMs, boundMs = qint64(wait->timeoutMs),
                                givesWayMs = wait->givesWayMs - wait->carriedMs,
                                ahead]() mutable {
        goesBeside = true;
        currentLink = link;
        QElapsedTimer pacing;
        pacing.start();
        off_t level = wait->pacedLevel;
        while (wait->paceOn && pacing.elapsed() < boundMs) {
            const qint64 leadMs = ahead ? 2 * moveMs + PaceLeadMs : moveMs;
            const off_t next = std::max(level, levelOf(waited.elapsed() + leadMs, givesWayMs));
            if (next == level) {
                sqlite3_sleep(LaterPauseMs);
                continue;
            }
            QElapsedTimer moving;
            moving.start();
            setMark(fd, WaitLevelBase + next, F_RDLCK);
            setMark(fd, WaitLevelBase + level, F_UNLCK);
            level = next;
            wait->pacedLevel = level;
            moveMs = moving.elapsed();
        }
        // Its bound come, its mark stands still from here (keepPacing).
        wait->paceOn = false;
        currentLink = {};
    });
}

// SQLite's busy handler. Waiters take the file in the order they began waiting: each marks
// how long it has waited, and one that finds the mark of a longer waiter lets it try
// first (waitInLine). A write whose wait began as it began (takeTurn) goes on with that
// wait.
int busyWait(void *arg, int tries)
{
    auto *wait = static_cast<Wait *>(arg);
    // A write on its way to the write lock goes on with its wait through its refused tries,
    // its mark moving on beside it; any other wait stands its mark where the pacing left it.
    if (!wait->onItsWay || (tries == 0 && !wait->entered) || !waitsToWrite(wait->db)) {
        wait->onItsWay = false;
        stopPacing(wait);
    }
    OverLink link(wait, tries == 0);
    if (tries == 0) {
        const bool toWrite = waitsToWrite(wait->db);
        if (toWrite && wait->entered) {
            wait->entered = false;
            if (wait->gaveUp)
                return endWait(wait, 0);
        } else {
            ++wait->round;
            beginWait(wait, toWrite);
        }
    }
    return waitInLine(wait);
}

// The end of a write's transaction, committed or rolled back: its mark as a waiter goes.
void leaveLineOf(Wait *wait)
{
    stopPacing(wait);
    wait->onItsWay = false;
    wait->carriedMs = 0;
    wait->turnBegan.invalidate();
    wait->stepEnded.start();
    // A wait that ended by taking the file, with no look after the holder let go: what it
    // told goes with the transaction.
    forgetHold(wait);
    wait->entered = false;
    wait->gaveUp = false;
    // Under its own write lock (its commit under way) the mark goes as the lock is let go,
    // with the hold's marks, in one request (writeEnded).
    if (wait->level >= 0 && !wait->writing.isValid()) {
        OverLink link(wait, false);
        markLevel(wait, -1);
    }
}

// Unmarks `count` bytes of the file from `from` on, with one request.
void clearMarks(int fd, off_t from, off_t count)
{
    setMarks(fd, from, count, F_UNLCK);
}

void besideDone(Wait *wait);

// A read's hold shown goes: the read ended, or became a write, which shows a hold of its own.
void clearReadHold(Wait *wait)
{
    if (!std::exchange(wait->readHoldShown, false))
        return;
    besideDone(wait);
    OverLink link(wait, false);
    // The byte of a read's hold, a write's (not marked) and the bound lie in this order.
    clearMarks(wait->fd, ReadHoldByte, LongHoldBase + LongestHoldS + 1 - ReadHoldByte);
    clearMarks(wait->fd, ProgressBase + wait->holdProgress, 1);
    wait->holdProgress = -1;
}

// The connection's own hold of the file, as its main file tells it: it took the write lock,
// it came a step further (a request to the file under a lock), it let go of the write lock;
// it took the file to read, and let go of it.
void writeBegan(void *arg)
{
    auto *wait = static_cast<Wait *>(arg);
    clearReadHold(wait);
    // It holds the file now: a hold it waited for, told or not, is over.
    forgetHold(wait);
    // The file changed hands: a wait that goes on under this lock (a change written on its own
    // that waits for the readers to go) counts afresh, not with the time it waited for the file
    // (behind a workstation that stopped, far past its timeout).
    if (wait->waited.isValid()) {
        wait->counted = 0;
        wait->lastLook = wait->waited.elapsed();
    }
    // What it reads after its write (its commit's end) is no read's long hold.
    wait->reading.invalidate();
    wait->writing.start();
    wait->stepWaitedMs = !wait->turnBegan.isValid() ? 0
                         : wait->carriedMs > 0      ? -1
                                                    : wait->turnBegan.elapsed();
    wait->turnBegan.invalidate();
    // Nobody takes the file before it now: its mark need not move on (the pacing ends beside
    // the write, which does not wait for it).
    wait->paceOn = false;
    wait->onItsWay = false;
}

// Over a slow link, a waiter's mark in the line taken off beside the connection's own
// requests, on the thread that sends the hold's marks (beside()): once the move of the mark
// under way, if any, has reached the file, the byte it stands on is let go. False, and
// nothing sent, on a quick link or while the last batch is still on its way.
bool unmarkBeside(Wait *wait)
{
    if (wait->fd < 0 || wait->level < 0 || !wait->shown ||
        (wait->moveMs < SlowLookMs && !readsCrossASlowLink(wait->db)))
        return false;
    if (wait->showing.joinable())
        wait->showing.join();
    wait->paceOn = false;
    const auto pacing = std::make_shared<std::thread>(std::move(wait->pacing));
    const off_t level = wait->level;
    wait->shown = false;
    try {
        wait->showing = std::thread([wait, fd = wait->fd, link = wait->link, level, pacing] {
            goesBeside = true;
            currentLink = link;
            off_t at = level;
            if (pacing->joinable()) {
                pacing->join();
                at = wait->pacedLevel;
            }
            if (at >= 0)
                setMark(fd, WaitLevelBase + at, F_UNLCK);
            currentLink = {};
            wait->shown = true;
        });
    } catch (const std::system_error &) {
        // No thread to be had: the mark goes on this thread, where the pacing ends.
        if (pacing->joinable()) {
            pacing->join();
            wait->level = wait->pacedLevel;
        }
        wait->shown = true;
        return false;
    }
    wait->level = -1;
    wait->unmarking = true;
    wait->moved.start();
    return true;
}

void readBegan(void *arg)
{
    auto *wait = static_cast<Wait *>(arg);
    wait->reading.start();
    // A waiter to read has the file: its mark in the line goes (a write's stays until the
    // write ends). Over a slow link it goes beside the read's first requests (SQLite's looks
    // under the lock just taken): the others' commits wait for the read, not for its mark.
    if (wait->level >= 0 && !wait->toWrite && !wait->writing.isValid()) {
        if (unmarkBeside(wait))
            return;
        stopPacing(wait);
        OverLink link(wait, false);
        markLevel(wait, -1);
    }
}

void readEnded(void *arg)
{
    auto *wait = static_cast<Wait *>(arg);
    wait->reading.invalidate();
    clearReadHold(wait);
}

// Sends the marks that show the connection's hold, or move it on, beside the write's own
// requests: on a thread of their own, so that a write over a slow link does not wait for
// their round trips while it holds the file (the others wait for the write's requests, not
// for these). In their order, one batch at a time: false, and nothing sent, while the last
// batch is still on its way.
bool beside(Wait *wait, std::vector<std::pair<off_t, short>> marks)
{
    if (!wait->shown)
        return false;
    if (wait->showing.joinable())
        wait->showing.join();
    wait->shown = false;
    wait->showing = std::thread([fd = wait->fd, link = wait->link, marks = std::move(marks),
                                 &shown = wait->shown] {
        goesBeside = true;
        currentLink = link;
        for (const auto &[byte, type] : marks)
            setMark(fd, byte, type);
        currentLink = {};
        shown = true;
    });
    return true;
}

// The marks sent beside the write have all reached the file.
void besideDone(Wait *wait)
{
    if (wait->showing.joinable())
        wait->showing.join();
    wait->unmarking = false;
}

void writeStepped(void *arg)
{
    auto *wait = static_cast<Wait *>(arg);
    // A write's hold, or else a read's.
    const bool writes = wait->writing.isValid();
    if (wait->fd < 0 || (!writes && (!wait->reading.isValid() || wait->readHeldByJob)))
        return;
    if (wait->holdProgress < 0) {
        if ((writes ? wait->writing : wait->reading).elapsed() < wait->timeoutMs / 10 ||
            (!writes && writeUnderWay(wait->db)))
            return;
        // Held a while: shown as a long hold whose bound is a whole wait. The bound comes
        // last: a waiter that finds it finds the others.
        const off_t seconds =
            std::clamp<off_t>(off_t((std::max(wait->timeoutMs, 1) + 999) / 1000), 1, LongestHoldS);
        const off_t progress = wait->openByte >= 0
                                   ? wait->openByte
                                   : QRandomGenerator::global()->bounded(int(ProgressBytes));
        std::vector<std::pair<off_t, short>> marks = {
            {ProgressBase + progress, F_RDLCK}, {writes ? WriteHoldByte : ReadHoldByte, F_RDLCK}};
        if (writes && wait->openByte >= 0)
            marks.emplace_back(HolderBase + wait->openByte, F_RDLCK);
        marks.emplace_back(LongHoldBase + seconds, F_RDLCK);
        if (!beside(wait, std::move(marks)))
            return;
        wait->holdProgress = progress;
        wait->readHoldShown = !writes;
        wait->stepped.start();
        return;
    }
    if (wait->stepped.elapsed() < 2 * wait->timeoutMs / 5)
        return;
    const off_t next = (wait->holdProgress + 1) % ProgressBytes;
    if (!beside(wait, {{ProgressBase + next, F_RDLCK},
                       {ProgressBase + wait->holdProgress, F_UNLCK}}))
        return;
    wait->holdProgress = next;
    wait->stepped.start();
}

// Over a slow link, a write's hold shown and its marks (its writing mark, whose hold it is,
// its mark as a waiter, its progress) taken off beside SQLite's next requests, on the thread
// that sends the hold's marks (beside()): the write lock is let go, and the file's shared lock
// that SQLite lets go next is what the others' commits wait for, not these round trips. The
// next mark the connection sets waits until they have reached the file (markLevel,
// markWriting). False, and nothing sent, on a quick link or when no thread can be had.
bool unmarkWriteBeside(Wait *wait)
{
    if (wait->fd < 0 || wait->holdProgress < 0 || wait->openByte < 0 || !wait->shown ||
        (wait->moveMs < SlowLookMs && !readsCrossASlowLink(wait->db)))
        return false;
    const off_t writingFrom = WritingBase + wait->openByte;
    const off_t holdCount = ProgressBase + wait->holdProgress + 1 - WriteHoldByte;
    wait->shown = false;
    try {
        wait->showing = std::thread([fd = wait->fd, link = wait->link, writingFrom, holdCount,
                                     &shown = wait->shown] {
            goesBeside = true;
            currentLink = link;
            clearMarks(fd, writingFrom, HolderBase - WritingBase + 1);
            clearMarks(fd, WriteHoldByte, holdCount);
            currentLink = {};
            shown = true;
        });
    } catch (const std::system_error &) {
        wait->shown = true;
        return false;
    }
    wait->writingMarked = false;
    wait->level = -1;
    wait->holdProgress = -1;
    wait->unmarking = true;
    return true;
}

void writeEnded(void *arg)
{
    auto *wait = static_cast<Wait *>(arg);
    besideDone(wait);
    stopPacing(wait);
    wait->writing.invalidate();
    if (unmarkWriteBeside(wait))
        return;
    // A write's hold shown (a read's went as the write began) marked whose it is: that mark
    // goes with the one of the write under way, in one request.
    if (wait->holdProgress >= 0 && wait->openByte >= 0) {
        OverLink link(wait, false);
        clearMarks(wait->fd, WritingBase + wait->openByte, HolderBase - WritingBase + 1);
        wait->writingMarked = false;
    } else if (wait->writingMarked) {
        OverLink link(wait, false);
        markWriting(wait, false);
    }
    // Its mark as a waiter goes with the lock, its write over: its turn's, which its commit
    // left for this moment, or one its commit's wait for the readers to go set meanwhile.
    if (wait->holdProgress < 0 && wait->level < 0)
        return;
    OverLink link(wait, false);
    if (wait->holdProgress < 0) {
        markLevel(wait, -1);
        return;
    }
    // The byte of a write's hold and its bound, its mark as a waiter and its progress lie in
    // this order, and no other mark of the connection lies between.
    clearMarks(wait->fd, WriteHoldByte, ProgressBase + wait->holdProgress + 1 - WriteHoldByte);
    wait->level = -1;
    wait->holdProgress = -1;
}

// Looks for a copy marked on the file (CopyByte) across `link`; none found, the records that
// the connection's commits keep for an earlier copy go, with one request.
void lookForCopy(int fd, LinkRequests link, bool recordsHeld, std::atomic<int> &marked)
{
    const LinkRequests was = std::exchange(currentLink, link);
    const bool found = markedByAnother(fd, CopyByte, 1) >= 0;
    if (!found && recordsHeld)
        clearMarks(fd, CommitBase, ChangedBase + ChangedUnits - CommitBase);
    marked = found ? 1 : 2;
    currentLink = was;
}

// The look for a copy and the records sent beside a write have ended.
void recordsDone(Wait *wait)
{
    if (wait->copyLooking.joinable())
        wait->copyLooking.join();
    if (wait->recording.joinable())
        wait->recording.join();
}

// SQLite took the exclusive lock: its writes of the file come next. Over a slow link the
// look for a copy goes beside its requests (the journal's records and syncs come before the
// file's pages); on a quick one at once.
void exclusiveTaken(void *arg, bool slow, bool counterRead, quint32 counter)
{
    auto *wait = static_cast<Wait *>(arg);
    if (wait->fd < 0 || wait->copyLooked)
        return;
    recordsDone(wait);
    wait->copyLooked = true;
    wait->copyMarked = 0;
    wait->changedUnits.clear();
    wait->counterBefore = counterRead ? std::optional<quint32>(counter) : std::nullopt;
    wait->counterWritten.reset();
    wait->counterRecorded = false;
    wait->truncated = false;
    wait->slowRecord = slow;
    wait->recordFailed = false;
    if (slow)
        wait->copyLooking = std::thread(lookForCopy, wait->fd, wait->link, wait->recordsHeld,
                                        std::ref(wait->copyMarked));
    else
        lookForCopy(wait->fd, wait->link, wait->recordsHeld, wait->copyMarked);
}

void changesMade(void *arg, const void *bytes, int amount, qint64 offset)
{
    auto *wait = static_cast<Wait *>(arg);
    if (!wait->copyLooked)
        return;
    if (!bytes) {
        wait->truncated = true;
        return;
    }
    if (amount <= 0 || offset < 0)
        return;
    for (qint64 unit = offset / ChangedUnit; unit <= (offset + amount - 1) / ChangedUnit; ++unit)
        wait->changedUnits.push_back(unit);
    constexpr qint64 CounterAt = 24;
    if (offset <= CounterAt && offset + amount >= CounterAt + 4)
        wait->counterWritten =
            qFromBigEndian<quint32>(static_cast<const char *>(bytes) + (CounterAt - offset));
}

// The changes recorded when a copy is marked: the units side by side, then, when they all
// went, the counter of a commit (a write that wrote a new counter and did not truncate the
// file: a truncation is not recorded, and the copy then reads the whole file). Over a slow
// link beside the file's own writes; all before the exclusive lock is let go.
void changesGoing(void *arg, bool last)
{
    auto *wait = static_cast<Wait *>(arg);
    if (!wait->copyLooked)
        return;
    if (wait->copyLooking.joinable())
        wait->copyLooking.join();
    const auto finish = [wait, last] {
        if (!last)
            return;
        if (wait->recording.joinable())
            wait->recording.join();
        if (wait->recordFailed && wait->counterRecorded) {
            OverLink link(wait, false);
            clearMarks(wait->fd, CommitBase + off_t(*wait->counterWritten), 1);
        }
        wait->copyLooked = false;
        wait->changedUnits.clear();
    };
    if (wait->copyMarked != 1) {
        if (wait->copyMarked == 2)
            wait->recordsHeld = false;
        wait->changedUnits.clear();
        finish();
        return;
    }
    if (wait->recording.joinable())
        wait->recording.join();
    std::vector<qint64> &units = wait->changedUnits;
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    std::vector<std::pair<off_t, off_t>> runs;
    for (const qint64 unit : units) {
        if (unit >= ChangedUnits) {
            wait->recordFailed = true;
            break;
        }
        if (!runs.empty() && runs.back().first + runs.back().second == unit)
            ++runs.back().second;
        else
            runs.emplace_back(off_t(unit), 1);
    }
    units.clear();
    std::optional<quint32> counter;
    if (!wait->counterRecorded && !wait->truncated && wait->counterBefore &&
        wait->counterWritten && *wait->counterWritten != *wait->counterBefore) {
        counter = wait->counterWritten;
        wait->counterRecorded = true;
    }
    if (runs.empty() && !counter) {
        finish();
        return;
    }
    wait->recordsHeld = true;
    auto send = [fd = wait->fd, link = wait->link, runs = std::move(runs), counter,
                 &failed = wait->recordFailed] {
        const LinkRequests was = std::exchange(currentLink, link);
        std::atomic<bool> went{true};
        sideBySide(runs.size(), [&](size_t i) {
            if (!setMarks(fd, ChangedBase + runs[i].first, runs[i].second, F_RDLCK))
                went = false;
        });
        if (!went)
            failed = true;
        if (counter && !failed && !setMark(fd, CommitBase + off_t(*counter), F_RDLCK))
            failed = true;
        currentLink = was;
    };
    if (wait->slowRecord && !last)
        wait->recording = std::thread(std::move(send));
    else
        send();
    finish();
}

int onCommit(void *arg)
{
    leaveLineOf(static_cast<Wait *>(arg));
    return 0; // the commit goes on
}

void onRollback(void *arg)
{
    leaveLineOf(static_cast<Wait *>(arg));
}

} // namespace

int takeFileDescriptor(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat file = {};
    if (::stat(name.constData(), &file) == 0) {
        std::lock_guard<std::mutex> guard(spareLock());
        closeRemovedSpares();
        const auto found = spares().find({file.st_dev, file.st_ino});
        if (found != spares().end() && !found->second.empty()) {
            const int fd = found->second.back();
            found->second.pop_back();
            return fd;
        }
    }
    return openBelowGate(name.constData(), O_RDONLY | O_CLOEXEC);
}

void giveBackFileDescriptor(int fd)
{
    if (fd < 0)
        return;
    struct flock lock = {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = LongHoldBase;
    lock.l_len = 0; // to the end: every mark
    ::fcntl(fd, F_OFD_SETLK, &lock);
    struct stat file = {};
    if (::fstat(fd, &file) != 0)
        return; // kept open, for the reason above
    std::lock_guard<std::mutex> guard(spareLock());
    spares()[{file.st_dev, file.st_ino}].push_back(fd);
}

void installBusyWait(sqlite3 *db, const QString &path, int timeoutMs)
{
    auto *wait = new Wait;
    wait->db = db;
    wait->path = path;
    wait->timeoutMs = std::max(timeoutMs, 0);
    wait->deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    // Without a descriptor of its own the connection still waits, unmarked.
    wait->fd = takeFileDescriptor(path);
    if (wait->fd >= 0) {
        wait->openByte = markOpen(wait->fd);
        markName(wait->fd, wait->openByte);
    }
    Wait *replaced = nullptr;
    {
        std::lock_guard<std::mutex> guard(waitsLock());
        if (const auto it = waits().find(db); it != waits().end())
            replaced = it->second;
        waits()[db] = wait;
    }
    if (replaced) {
        besideDone(replaced);
        recordsDone(replaced);
        stopPacing(replaced);
        giveBackFileDescriptor(replaced->fd);
        delete replaced;
    }
    sqlite3_busy_handler(db, busyWait, wait);
    sqlite3_commit_hook(db, onCommit, wait);
    sqlite3_rollback_hook(db, onRollback, wait);
    watchMainFile(db, {wait, writeBegan, writeStepped, writeEnded, readBegan, readEnded,
                       exclusiveTaken, changesMade, changesGoing});
}

void removeBusyWait(sqlite3 *db)
{
    Wait *wait = nullptr;
    {
        std::lock_guard<std::mutex> guard(waitsLock());
        const auto it = waits().find(db);
        if (it == waits().end())
            return;
        wait = it->second;
        waits().erase(it);
    }
    sqlite3_busy_handler(db, nullptr, nullptr);
    sqlite3_commit_hook(db, nullptr, nullptr);
    sqlite3_rollback_hook(db, nullptr, nullptr);
    watchMainFile(db, {});
    besideDone(wait);
    recordsDone(wait);
    stopPacing(wait);
    giveBackFileDescriptor(wait->fd);
    delete wait;
}

namespace {

// A backup's hold (a long hold that is not a write's) is shown on the file.
bool backupHolds(Wait *wait)
{
    return longHoldBound(wait->fd) >= 0 && kindOfHold(wait->fd) == HoldKind::Backup;
}

// The living waiters, as livingWaiters counts them, and whether a long hold is shown: one
// request for both while nothing is marked.
int lookAtLine(Wait *wait, bool &held)
{
    const off_t first =
        markedByAnother(wait->fd, LongHoldBase, WaitLevelBase + WaitLevels - LongHoldBase);
    held = first >= 0 && first < WaitLevelBase;
    if (first < 0) {
        std::erase_if(wait->marks, [](const SeenMark &mark) {
            return mark.byte >= WaitLevelBase && mark.byte < WaitLevelBase + WaitLevels;
        });
        return 0;
    }
    return livingWaiters(wait);
}

// A write that finds a backup's last pass under way waits in line until it has ended,
// before it takes the write lock: it would hold the file while its commit waited for the
// pass, and every other workstation would wait behind it. The wait is not counted against
// the timeout (as every wait for a backup's hold) and the user is told why.
void waitOutBackup(Wait *wait)
{
    OverLink link(wait, true);
    // The wait goes on only when this write began it (takeTurn, just now): what another
    // wait saw (the hold's progress and since when) is no part of this one's.
    if (wait->level < 0 || !wait->entered) {
        ++wait->round;
        beginWait(wait, true);
        markLevel(wait, 0);
        wait->entered = true;
    }
    while (lookAtHold(wait) == Hold::Going && kindOfHold(wait->fd) == HoldKind::Backup) {
        if (!wait->holdSeen.isValid()) {
            wait->holdSeen.start();
            wait->holdKind = HoldKind::Backup;
        }
        if (!wait->holdTold) {
            wait->holdTold = true;
            if (holdNotice())
                holdNotice()(true, HoldKind::Backup);
        }
        markWaited(wait);
        answerIfDueOver(wait->db);
        sqlite3_sleep(LaterPauseMs);
    }
    forgetHold(wait);
    // Its wait counts afresh from here: the file changed hands.
    wait->counted = 0;
    wait->lastLook = wait->waited.elapsed();
}

void waitForTurn(Wait *wait, bool &held)
{
    OverLink link(wait, true);
    ++wait->round;
    // One look while nobody waits (a single request for the whole range).
    QElapsedTimer looking;
    looking.start();
    const int living = lookAtLine(wait, held);
    const bool slow = looking.elapsed() >= SlowLookMs;
    if (living == 0 && !slow)
        return;
    if (living == 0) {
        // Nobody ahead, over a slow link: in line at once, and on to its first try, its turn
        // come. Marked as a waiter that has waited as long as its look and its mark take to
        // reach the file, and as far ahead as its mark moves on from here (pace, at once):
        // a write that begins as the mark arrives waits behind it. The wait's look at the
        // file's counter goes beside the mark; the wait counts from its look at the line.
        const qint64 leadMs = readsCrossASlowLink(wait->db) ? PaceLeadMs : 0;
        const off_t level =
            levelOf(2 * looking.elapsed() + leadMs + wait->carriedMs, wait->givesWayMs);
        std::optional<quint32> changes;
        // A write that reads its pages ahead looks whether another writes before it takes a
        // lock, its writing mark set beside that look (takeTurn): both go here, beside its
        // mark in the line and the look at the counter, its turn having come.
        const bool lookNow = !held && willReadAhead(wait->db);
        sqlite3_file *file = lookNow ? mainFile(wait->db) : nullptr;
        bool another = false;
        // Its mark in the line and its writing mark are set on two threads at once below: the
        // last write's marks, still going beside (unmarkWriteBeside), are waited for here, on
        // this one, not by both of them.
        if (wait->unmarking)
            besideDone(wait);
        const auto inLine = [&] {
            beginWait(wait, true, false);
            wait->waited = looking;
            markLevel(wait, level);
            pace(wait);
        };
        besideOwn(
            wait,
            [&] {
                if (!lookNow) {
                    changes = changeCounter(wait->fd);
                    return;
                }
                besideOwn(
                    wait, [&] { changes = changeCounter(wait->fd); },
                    [&] { another = anotherWrites(file); });
            },
            [&] {
                if (!lookNow) {
                    inLine();
                    return;
                }
                besideOwn(
                    wait, [wait] { markWriting(wait, true); }, inLine);
            });
        wait->changes = changes;
        wait->entered = true;
        wait->lookedAtTurn = lookNow;
        wait->anotherAtTurn = another;
        return;
    }
    beginWait(wait, true);
    // Waiters of before: this write waits in line behind them, the file free or not.
    // Its wait ran out: the write tries the file once; a busy file refuses it at once.
    wait->gaveUp = waitInLine(wait, true) == 0;
    wait->entered = true;
}

} // namespace

void takeTurn(sqlite3 *db)
{
    Wait *wait = waitOf(db);
    if (!wait || wait->fd < 0 || sqlite3_txn_state(db, nullptr) != SQLITE_TXN_NONE)
        return;
    learnWriteTrees(db);
    stopPacing(wait);
    // A save's next step keeps the save's place in the line (a long action's groups carry
    // nothing: each gives way afresh).
    const bool nextStep = wait->givingWay == 0 && wait->stepEnded.isValid() &&
                          wait->stepEnded.elapsed() < NextStepMs && wait->stepWaitedMs > 0;
    wait->carriedMs = nextStep ? std::min(wait->stepWaitedMs, CarriedMostMs) : 0;
    wait->turnBegan.start();
    bool held = false;
    wait->lookedAtTurn = false;
    waitForTurn(wait, held);
    if (wait->gaveUp)
        return;
    if (held && backupHolds(wait)) {
        stopPacing(wait);
        waitOutBackup(wait);
    }
    // Its turn, over a slow link: the pages it will read are read as its first lock is
    // taken, under that lock, while the writers after it wait behind its mark, not under its
    // write lock (readAheadForWrite); once the write under way, which began before the mark,
    // has ended: its commit would leave them out of date. Its mark keeps moving meanwhile, as
    // from its turn: a still one would be passed over.
    if (!wait->pacing.joinable() || !wait->paceOn)
        pace(wait);
    if (willReadAhead(db)) {
        sqlite3_file *file = mainFile(db);
        QElapsedTimer writer;
        writer.start();
        bool waited = false;
        // Its writing mark goes beside its first look whether another writes: both before it
        // asks for a lock, neither waiting for the other's answer; both made with its mark in
        // the line when its turn came at once, unless a backup's pass was waited out since.
        // The file's counter goes beside each such look: its pages are read beside its first
        // lock's look at the counter when the last one tells that another committed since they
        // were read (no round trip after that look then; none read for nothing otherwise).
        bool another = false;
        std::optional<quint32> changes;
        const auto lookAtCounter = [&changes, wait] { changes = changeCounter(wait->fd); };
        if (std::exchange(wait->lookedAtTurn, false) && !held) {
            another = wait->anotherAtTurn;
            changes = wait->changes;
        } else {
            OverLink link(wait, false);
            besideOwn(
                wait, [&] { besideOwn(wait, lookAtCounter, [wait] { markWriting(wait, true); }); },
                [&another, file] { another = anotherWrites(file); });
        }
        // A backup's pass may begin while it waits: the look for a long hold shown goes beside
        // each look whether another writes, not in a round trip of its own once the write has
        // ended (whose the hold is, a request more, only when one is shown).
        bool holdShown = false;
        while (another && writer.elapsed() < wait->timeoutMs) {
            waited = true;
            answerIfDueOver(db);
            sqlite3_sleep(LaterPauseMs);
            besideOwn(
                wait,
                [&] {
                    besideOwn(wait, lookAtCounter,
                              [&holdShown, wait] { holdShown = longHoldBound(wait->fd) >= 0; });
                },
                [&another, file] { another = anotherWrites(file); });
        }
        readAheadForWrite(db, changes);
        if (OverLink link(wait, false); waited && holdShown && backupHolds(wait)) {
            stopPacing(wait);
            waitOutBackup(wait);
            pace(wait);
        }
    }
    OverLink link(wait, false);
    markWriting(wait, true);
    // On its way to the write lock over a slow link, its mark moving on beside it, through
    // refused tries too.
    wait->onItsWay = wait->pacing.joinable() && readsCrossASlowLink(db);
}

bool requestsGoBeside()
{
    return goesBeside;
}

void giveWay(sqlite3 *db, bool giving)
{
    Wait *wait = waitOf(db);
    if (!wait)
        return;
    wait->givingWay = std::max(wait->givingWay + (giving ? 1 : -1), 0);
    wait->givesWayMs = wait->givingWay > 0 ? GivesWayMs : 0;
}

void leaveLine(sqlite3 *db)
{
    if (Wait *wait = waitOf(db))
        leaveLineOf(wait);
}

void yieldAfterCommit(sqlite3 *db)
{
    Wait *wait = waitOf(db);
    if (!wait)
        return;
    leaveLineOf(wait);
    OverLink link(wait, true);
    ++wait->round;
    // The next write's gap counts from the end of the pause.
    const auto ended = qScopeGuard([wait] { wait->stepEnded.start(); });
    if (waitersThatWaited(wait) == 0)
        return;
    // Another connection waits: this one pauses until the file has changed hands (another
    // holds the write lock or has committed already) or no living waiter's mark has been
    // seen for TurnMs (a waiter to read keeps its mark until it holds its read lock), for at most
    // TurnBoundMs. A waiter to write stays marked until it has had the file, however long its
    // try takes to reach it; past the bound, the next write of this connection waits in line
    // behind it (takeTurn).
    sqlite3_file *file = mainFile(db);
    const std::optional<quint32> changes = changeCounter(wait->fd);
    QElapsedTimer paused;
    paused.start();
    qint64 seen = 0;
    while (paused.elapsed() < TurnBoundMs) {
        sqlite3_sleep(1);
        if (anotherWrites(file) || changeCounter(wait->fd) != changes)
            return;
        if (waitersThatWaited(wait) > 0)
            seen = paused.elapsed();
        else if (paused.elapsed() - seen >= TurnMs)
            return;
    }
}

void letWritersGoFirst(sqlite3 *db, qint64 waitedMs, qint64 maxMs)
{
    Wait *wait = waitOf(db);
    if (!wait || wait->fd < 0 || maxMs <= 0 || sqlite3_txn_state(db, nullptr) != SQLITE_TXN_NONE)
        return;
    OverLink link(wait, true);
    // With no other connection on the file nobody can write or wait before the read: one
    // look, and the read goes on at once (a connection that comes meanwhile comes after it).
    if (!anyMarkByAnother(wait->fd, OpenBase, OpenBytes))
        return;
    sqlite3_file *file = mainFile(db);
    // Nobody in the line (no waiter's mark, no long hold shown: one request for the bytes of
    // both, which lie side by side), no write holding the file, and none whose turn has come
    // on its way to the write lock (its writing mark, set before it asks for the lock and
    // looked at after the lock, so that one between the two looks is seen): nobody waited
    // before the read, and it goes at once. A write that comes later waits for the piece as
    // for any read. No pause is needed to catch a waiter between two of its marks: a waiter
    // to write keeps its mark from its first look until its write ends (a move marks the new
    // byte before it lets go of the old, and its tries keep it), and a waiter that has just
    // come has waited too little to go before the read; a waiter to read shares the file with
    // it. Anything seen takes the read into the line below, which tells the living from the
    // stopped.
    if (!anyMarkByAnother(wait->fd, ReadHoldByte, WaitLevelBase + WaitLevels - ReadHoldByte) &&
        !anotherWrites(file) && !anyMarkByAnother(wait->fd, WritingBase, OpenBytes))
        return;
    // Another connection holds the write lock: its commit would wait for the read.
    const auto writing = [file] { return anotherWrites(file); };
    // The read takes its place in the line as a waiter that has waited `waitedMs` when it
    // comes: the waiters of before go first, the later ones let it go first. It waits for
    // the write under way when it comes, and for the write of each waiter of before once
    // that one holds the file; a write that takes the file meanwhile without waiting
    // behind the read's mark waits for the read.
    bool holderAhead = writing();
    std::optional<quint32> changes = changeCounter(wait->fd);
    ++wait->round;
    wait->waited.start();
    wait->longerSeen.invalidate();
    QElapsedTimer noneAhead;
    for (qint64 paused = 0; paused < maxMs; paused = wait->waited.elapsed()) {
        markLevel(wait,
                  off_t(std::clamp<qint64>((waitedMs + paused) / LevelMs, 0, WaitLevels - 1)));
        const int longer = longerWaiters(wait);
        if (longer > 0)
            wait->longerSeen.start();
        // The write waited for has ended once the file is not held or has changed (the
        // next writer may have taken it at once). A waiter of before lets go of its mark
        // as it takes the file: a write that holds it soon after one was seen is taken for
        // that one's.
        if (const auto now = changeCounter(wait->fd); now != changes) {
            changes = now;
            holderAhead = false;
        }
        if (!writing())
            holderAhead = false;
        else if (wait->longerSeen.isValid() && wait->longerSeen.elapsed() < TakenForLongerMs)
            holderAhead = true;
        if (longer > 0 || holderAhead)
            noneAhead.invalidate();
        else if (!noneAhead.isValid())
            noneAhead.start();
        else if (noneAhead.elapsed() >= LongerWaiterGoneMs)
            break;
        answerIfDueOver(db);
        sqlite3_sleep(LaterPauseMs);
    }
    markLevel(wait, -1);
    wait->longerSeen.invalidate();
}

bool waitedForAtLeast(const QString &path, qint64 ms)
{
    const int fd = takeFileDescriptor(path);
    const off_t from = off_t(std::clamp<qint64>(ms / LevelMs, 0, WaitLevels - 1));
    const bool waited = markedByAnother(fd, WaitLevelBase + from, WaitLevels - from) >= 0;
    giveBackFileDescriptor(fd);
    return waited;
}

int othersOpen(sqlite3 *db)
{
    const Wait *wait = waitOf(db);
    return wait ? openMarksBesides(wait->fd) : 0;
}

int connectionsOpen(const QString &path)
{
    // A descriptor of the file holds no mark as it is taken.
    const int fd = takeFileDescriptor(path);
    const int count = openMarksBesides(fd);
    giveBackFileDescriptor(fd);
    return count;
}

qint64 openMarkByte(int place)
{
    return OpenBase + std::clamp<qint64>(place, 0, OpenBytes - 1);
}

StillMarks stillMarks(qint64 byte)
{
    const std::lock_guard<std::mutex> guard(stillCounts().lock);
    const auto passed = stillCounts().passedOver.find(off_t(byte));
    return {passed == stillCounts().passedOver.end() ? 0 : passed->second, stillCounts().verdicts};
}

qint64 waitMarkByte(qint64 waitedMs)
{
    return WaitLevelBase + std::clamp<qint64>(waitedMs / LevelMs, 0, WaitLevels - 1);
}

void setLongHoldNotice(std::function<void(bool, HoldKind)> notice)
{
    holdNotice() = std::move(notice);
}

void setStoppedSaveNotice(std::function<void(bool stopped, const QString &workstation)> notice)
{
    stoppedNotice() = std::move(notice);
}

void setAnswerWhileStopped(std::function<void()> answer)
{
    answerInWait() = std::move(answer);
}

bool answeringInWait(sqlite3 *db)
{
    return db && answeringFor == db;
}

void setWorkstationName(const QString &name)
{
    const std::lock_guard<std::mutex> guard(nameLock());
    workstationName() = name.toUtf8().left(NameBytes);
}

bool waitForFreeFile(sqlite3 *db, qint64 maxMs)
{
    Wait *wait = waitOf(db);
    if (!wait || wait->fd < 0)
        return true;
    OverLink link(wait, true);
    sqlite3_file *file = mainFile(db);
    ++wait->round;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // In the order letWritersGoFirst looks: the line, the write lock, then the writing
        // marks, which a write sets before it asks for the lock.
        bool held = false;
        if (lookAtLine(wait, held) == 0 && !anotherWrites(file) &&
            !anyMarkByAnother(wait->fd, WritingBase, OpenBytes))
            return true;
        if (waited.elapsed() >= maxMs)
            return false;
        answerIfDueOver(db);
        sqlite3_sleep(LaterPauseMs);
    }
}

bool takeLongHoldStopped(sqlite3 *db)
{
    Wait *wait = waitOf(db);
    return wait && std::exchange(wait->holdStopped, false);
}

LongHold::LongHold(const QString &path, qint64 boundMs, sqlite3 *reader)
    : m_fd(takeFileDescriptor(path))
    , m_progress(QRandomGenerator::global()->bounded(int(ProgressBytes)))
    , m_reader(reader)
{
    if (Wait *wait = reader ? waitOf(reader) : nullptr) {
        wait->readHeldByJob = true;
        clearReadHold(wait);
    }
    const off_t seconds = std::clamp<off_t>(off_t((boundMs + 999) / 1000), 1, LongestHoldS);
    if (m_fd >= 0) {
        setMark(m_fd, ProgressBase + m_progress, F_RDLCK);
        setMark(m_fd, LongHoldBase + seconds, F_RDLCK);
    }
}

LongHold::~LongHold()
{
    if (Wait *wait = m_reader ? waitOf(m_reader) : nullptr)
        wait->readHeldByJob = false;
    giveBackFileDescriptor(m_fd);
}

void LongHold::progressed()
{
    if (m_fd < 0)
        return;
    const int next = (m_progress + 1) % int(ProgressBytes);
    setMark(m_fd, ProgressBase + next, F_RDLCK);
    setMark(m_fd, ProgressBase + m_progress, F_UNLCK);
    m_progress = next;
}

BusyDeadline::BusyDeadline(sqlite3 *db, QDeadlineTimer deadline)
    : m_db(db)
{
    if (Wait *wait = waitOf(db))
        wait->deadline = deadline;
}

BusyDeadline::~BusyDeadline()
{
    if (Wait *wait = waitOf(m_db))
        wait->deadline = QDeadlineTimer(QDeadlineTimer::Forever);
}

namespace {

// The link the copy's requests for marks cross: the source connection's, when it is a
// modelled one.
class SourceLink
{
public:
    explicit SourceLink(sqlite3 *source)
    {
        LinkRequests link;
        if (sqlite3_file_control(source, "main", LinkRequestsFileControl, &link) == SQLITE_OK)
            m_was = std::exchange(currentLink, link);
        else
            m_was = currentLink;
    }
    ~SourceLink() { currentLink = m_was; }
    SourceLink(const SourceLink &) = delete;
    SourceLink &operator=(const SourceLink &) = delete;

private:
    LinkRequests m_was;
};

// The parts of [from, end) that another descriptor than fd marks, added to `found` in order:
// a look gives one mark of the range, whole; the parts on either side are looked at in turn.
void marksIn(int fd, off_t from, off_t end, std::vector<std::pair<off_t, off_t>> &found)
{
    // The part after each mark found in turn, the part before it looked at first (the
    // marks of the descriptors that marked before, as the system answers).
    while (from < end) {
        const std::optional<struct flock> lock = markIn(fd, from, end - from);
        if (!lock)
            return;
        const off_t begin = std::max<off_t>(lock->l_start, from);
        const off_t stop =
            lock->l_len == 0 ? end : std::min<off_t>(lock->l_start + lock->l_len, end);
        marksIn(fd, from, begin, found);
        if (!found.empty() && found.back().second >= begin)
            found.back().second = std::max(found.back().second, stop);
        else
            found.emplace_back(begin, stop);
        from = stop;
    }
}

} // namespace

CopyUnderWay::CopyUnderWay(sqlite3 *source)
    : m_source(source),
      m_fd(takeFileDescriptor(QString::fromUtf8(sqlite3_db_filename(source, "main"))))
{
}

CopyUnderWay::~CopyUnderWay()
{
    // Giving the descriptor back lets go of the mark.
    giveBackFileDescriptor(m_fd);
}

bool CopyUnderWay::mark()
{
    if (m_fd < 0)
        return false;
    const SourceLink link(m_source);
    m_marked = setMark(m_fd, CopyByte, F_RDLCK);
    return m_marked;
}

std::optional<std::vector<std::pair<qint64, qint64>>> CopyUnderWay::changedSince(quint32 from,
                                                                                 quint32 to) const
{
    if (!m_marked || to < from)
        return std::nullopt;
    const SourceLink link(m_source);
    // Every commit since the mark, each counter in (from, to], recorded: a look at each
    // counter not yet found gives the whole mark that holds it (one connection's commits
    // one after another are one mark).
    for (off_t counter = off_t(from) + 1; counter <= off_t(to);) {
        const std::optional<struct flock> lock = markIn(m_fd, CommitBase + counter, 1);
        if (!lock)
            return std::nullopt;
        counter = lock->l_len == 0
                      ? off_t(to) + 1
                      : std::max(counter + 1, lock->l_start + lock->l_len - CommitBase);
    }
    std::vector<std::pair<off_t, off_t>> units;
    marksIn(m_fd, ChangedBase, ChangedBase + ChangedUnits, units);
    std::vector<std::pair<qint64, qint64>> parts;
    parts.reserve(units.size());
    for (const auto &[begin, end] : units)
        parts.emplace_back(qint64(begin - ChangedBase) * ChangedUnit,
                           qint64(end - ChangedBase) * ChangedUnit);
    return parts;
}

} // namespace jet::detail

namespace jet {

RunningMark::RunningMark(const QString &path, qint64 key)
    : m_fd(detail::takeFileDescriptor(path))
{
    if (m_fd >= 0 && key >= 0)
        m_held = detail::setMark(m_fd, detail::RunningBase + off_t(key), F_RDLCK);
}

RunningMark::~RunningMark()
{
    // Giving the descriptor back lets go of its marks.
    detail::giveBackFileDescriptor(m_fd);
}

bool RunningMark::isRunning(const QString &path, qint64 key)
{
    if (key < 0)
        return false;
    const int fd = detail::takeFileDescriptor(path);
    const bool running = detail::markedByAnother(fd, detail::RunningBase + off_t(key), 1) >= 0;
    detail::giveBackFileDescriptor(fd);
    return running;
}

} // namespace jet
