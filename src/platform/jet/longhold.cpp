// Long holds of the file: a job's that lasts longer than a wait (a backup's last pass), and a
// write's or a read's shown to the others (holdshown.cpp). A waiter waits for a hold as long
// as it comes further; the user is told why the program waits and whose the hold is.
//
// Keeps: a hold that stops answering ends every wait for it, of any workstation, once, and is
// not waited for again; a save behind a workstation that stopped in its write is told once
// by that workstation's name, within a StillMarkMs or so of its hold standing still (never
// for one that goes on, nor for one the waiter's own stall kept it from seeing move, and at
// most once in a wait for one whose hold moves seldom), keeps the program answering, and may
// be given up there, refused as locked; a save behind a living write that gets nowhere ends
// refused as locked, its wait counted as behind any holder; a backup's last pass begins as
// the file is free, so that it refuses no save.
//
// Proved by ConnectionTest's WhenALongHoldEndsEveryWaiterGoesThrough,
// AWaitBehindALivingWriteThatGetsNowhereEndsRefused,
// AHoldThatKeepsComingFurtherIsWaitedOut, AHoldThatStopsAnsweringEndsEveryWaitForItOnce,
// AWriteThatKeepsMovingIsWaitedOutAndOneThatStopsIsToldOnceByName,
// ASaveBehindAWorkstationThatStoppedAtItsSavesStartWaitsAndAnswers,
// ASaveRefusedTheFileIsNotMarkedAsAWriteUnderWayWhileItWaits,
// ASaveThatWaitedOutAStoppedWorkstationWaitsForTheReadersAtItsCommit,
// AStoppedWorkstationIsToldBeforeAWaitRunsOutAndASlowOneGoingOnNever,
// AWaitersOwnStallDoesNotTakeALivingHoldForStopped,
// AWaitBehindAStoppedWorkstationGivenUpIsRefusedAsLocked,
// AReadThatKeepsMovingIsWaitedOutAndOneThatStopsIsRefused,
// ABackupWhileAnotherWorkstationSavesRefusesNoSave,
// ABackupWhoseLastPassReadsSlowlyRefusesNoSave, NoWriteHoldsTheFileWhileABackupsLastPassReadsIt,
// AReadShownBesideABackupsPassKeepsASaveWaitingForThePass and
// ASaveBehindAWriteAsABackupsLastPassComesGoesBeforeThePass.

#include "waitmarks.h"
#include "busywait.h"

#include "answering.h"
#include "lockwaits.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <functional>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace jet::detail {

using namespace line;

namespace line {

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

namespace {

std::function<void()> &answerInWait()
{
    static auto *answer = new std::function<void()>;
    return *answer;
}

// The connection whose wait lets the program answer just now, on this thread.
thread_local sqlite3 *answeringFor = nullptr;

} // namespace

// How long another's long hold may go without coming a step further, in ms; -1 when none
// holds the file.
qint64 longHoldBound(int fd)
{
    const off_t byte = markedByAnother(fd, LongHoldBase, LongestHoldS + 1);
    return byte < 0 ? -1 : qint64(byte - LongHoldBase) * 1000;
}

// Whose the long hold shown on the file is, by the byte beside its bound: a backup's (none),
// a write's or a read's; none when no long hold is shown any more. A hold seen a moment ago
// may have ended since (its marks go in one request): a backup's is named only when its
// bound is still there once no byte beside it was found, so that the end of a write's or a
// read's hold is never taken for a backup. One request, two for a backup's.
std::optional<HoldKind> kindOfHold(int fd)
{
    // The lower byte is found first: a write's shown beside a read's is looked for again.
    const off_t byte = markedByAnother(fd, ReadHoldByte, WriteHoldByte + 1 - ReadHoldByte);
    if (byte < 0)
        return longHoldBound(fd) >= 0 ? std::optional(HoldKind::Backup) : std::nullopt;
    if (byte == WriteHoldByte || markedByAnother(fd, WriteHoldByte, 1) >= 0)
        return HoldKind::Save;
    return HoldKind::Read;
}

namespace {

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

} // namespace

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

namespace {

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

} // namespace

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

namespace {

// Whether the hold whose progress has stood still for `stillMs` since it was last seen to
// move is a beating write's that stood still for StillMarkMs: such a write's hold moves while
// its program runs (beatMs), so that one that stood still that long is a workstation stopped
// in the middle of its save. A write's hold that does not beat (BeatHoldByte) moves only with
// its requests and is waited for its whole bound. Whose the hold is is looked at once, as it
// has stood still that long.
bool stillBeat(Wait *wait, qint64 stillMs)
{
    if (stillMs <= StillMarkMs || wait->beatSlow)
        return false;
    if (!std::exchange(wait->progressKindLooked, true))
        wait->progressBeats = markedByAnother(wait->fd, WriteHoldByte, 1) >= 0 &&
                              markedByAnother(wait->fd, BeatHoldByte, 1) >= 0;
    return wait->progressBeats;
}

// Whether the hold is a living write's that gets nowhere (IdleHoldByte), looked at now and
// then once the wait has lasted a tenth of itself (most waits are over by then, and a look
// asks a slow link a request): a write is told idle only once its requests stood still for
// idleAfterMs.
bool idleWrite(Wait *wait)
{
    if (!wait->waited.isValid() || wait->waited.elapsed() < wait->timeoutMs / 10)
        return false;
    if (!wait->idleLooked.isValid() || wait->idleLooked.elapsed() >= HoldLookMs) {
        wait->idleSeen = markedByAnother(wait->fd, IdleHoldByte, 1) >= 0;
        wait->idleLooked.start();
    }
    return wait->idleSeen;
}

} // namespace

Hold lookAtHold(Wait *wait)
{
    const qint64 bound = longHoldBound(wait->fd);
    if (bound < 0) {
        wait->progress = -1;
        wait->progressSeen = -1;
        wait->idleLooked.invalidate();
        return Hold::None;
    }
    const off_t progress = markedByAnother(wait->fd, ProgressBase, ProgressBytes);
    if (progress >= 0 &&
        markedByAnother(wait->fd, VerdictBase + (progress - ProgressBase), 1) >= 0)
        return Hold::Stopped;
    // Counted on the clock of sightings, from this look's requests answered: the waiter's own
    // stall, one of them slow among them, is not taken for the hold standing still.
    const qint64 now = sightingTime(wait);
    if (progress != wait->progress || wait->progressSeen < 0) {
        // Taken for stopped by its beat standing still, it moved again: a living program
        // whose beat comes seldom (its thread held off the processor, its moves slowed across
        // its link). For the rest of the wait it is taken for stopped only by its bound.
        if (std::exchange(wait->stillByBeat, false) && wait->progressSeen >= 0)
            wait->beatSlow = true;
        wait->progress = progress;
        wait->progressSeen = now;
        wait->progressKindLooked = false;
    } else if (const qint64 stillMs = now - wait->progressSeen;
               stillMs > bound || stillBeat(wait, stillMs)) {
        wait->stillByBeat = stillMs <= bound;
        if (progress >= 0)
            markVerdict(wait->path, progress);
        return Hold::Stopped;
    }
    // Its program runs, but its write gets nowhere: waited for as any holder, the wait
    // counting, so that it ends refused rather than go on for as long as the write is left.
    if (idleWrite(wait))
        return Hold::Idle;
    return Hold::Going;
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
    wait->writerPlaces = places;
    return !places.empty();
}

bool writeStoodStill(Wait *wait)
{
    const std::vector<off_t> before = std::exchange(wait->writerPlaces, {});
    if (!stoppedWriteAhead(wait)) {
        wait->writerStill.invalidate();
        return false;
    }
    if (!wait->writerStill.isValid() || wait->writerPlaces != before ||
        wait->writerCounter != wait->changes) {
        wait->writerStill.start();
        wait->writerCounter = wait->changes;
        return false;
    }
    return wait->writerStill.elapsed() >= wait->timeoutMs / 10 + StillMarkMs;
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

// A backup's hold (a long hold that is not a write's) is shown on the file.
bool backupHolds(Wait *wait)
{
    return kindOfHold(wait->fd) == HoldKind::Backup;
}

// A write that finds a backup's last pass under way waits in line until it has ended,
// before it takes the write lock: it would hold the file while its commit waited for the
// pass, and every other workstation would wait behind it. The wait is not counted against
// the timeout (as every wait for a backup's hold) and the user is told why. A read's hold
// shown beside the pass (another workstation's long read) names the read, not the pass:
// the wait goes on through it; one that another write's hold names ends it (that write has
// the lock, and this one waits behind it).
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
    const auto passOrRead = [wait] {
        const std::optional<HoldKind> kind = kindOfHold(wait->fd);
        return kind && *kind != HoldKind::Save;
    };
    while (lookAtHold(wait) == Hold::Going && passOrRead()) {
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

} // namespace line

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

bool answeringInAnyWait()
{
    return answeringFor != nullptr;
}

void giveUpStoppedWait()
{
    if (!answeringFor)
        return;
    const std::lock_guard<std::mutex> guard(waitsLock());
    if (const auto it = waits().find(answeringFor); it != waits().end())
        it->second->givenUp = true;
}

void forgetGivenUp()
{
    const std::lock_guard<std::mutex> guard(waitsLock());
    for (auto &[db, wait] : waits())
        wait->givenUp = false;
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

bool longHoldShown(sqlite3 *db)
{
    const Wait *wait = waitOf(db);
    return wait && wait->fd >= 0 && longHoldBound(wait->fd) >= 0;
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

} // namespace jet::detail

