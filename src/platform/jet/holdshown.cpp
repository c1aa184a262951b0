// A connection's own hold of the file, as its main file tells it (the write lock taken, each
// step, let go; the first read lock taken, the last let go): shown to the others once it has
// lasted a tenth of a wait, moved on (a write's by its beat, a read's by its steps), taken
// off as it ends. Over a slow link
// these marks, and the waiter's mark taken off, go beside the connection's own requests.
//
// Keeps: a hold that moves is waited out, and its marks cost the write no round trip of its
// own; a write's hold stands still only when its program does; it is told idle while its
// requests have stood still for idleAfterMs, its program running, however long they
// came on before; the end of a write, committed or rolled back, leaves the line.
//
// Proved by ConnectionTest's AWriteThatKeepsMovingIsWaitedOutAndOneThatStopsIsToldOnceByName,
// AStoppedWorkstationIsToldBeforeAWaitRunsOutAndASlowOneGoingOnNever,
// AWaitBehindALivingWriteThatGetsNowhereEndsRefused,
// AReadThatKeepsMovingIsWaitedOutAndOneThatStopsIsRefused,
// ASaveOverASlowLinkAsksFewLocksAndMarksUnderTheWriteLock,
// ASlowWritesMarksGoBesideTheFileLetGo, SlowSavesBackToBackSetTheirMarksAfterTheLastOnesWent,
// ASlowSavesTurnAndHoldTakeFewRoundTrips and
// AWaiterToReadOverASlowLinkTakesItsMarkOffBesideItsRead.

#include "waitmarks.h"
#include "busywait.h"

#include "lockwaits.h"

#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace jet::detail {

using namespace line;

namespace line {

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

namespace {

// The beat of a write's hold (Wait::beating): shows the hold once the write has held the file
// a tenth of a wait, then moves its progress on every beatMs for as long as the program runs,
// and marks the hold idle (IdleHoldByte) while the write's requests have stood still for
// idleAfterMs (see below). Its requests go beside the write's own, across its link.
void beat(Wait *wait, QElapsedTimer held, LinkRequests link)
{
    goesBeside = true;
    currentLink = link;
    const qint64 showAfterMs = wait->timeoutMs / 10;
    const qint64 everyMs = beatMs(wait->timeoutMs);
    const auto stopped = [wait] { return !wait->beatOn; };
    if (wait->writingAgain)
        setMark(wait->fd, WritingBase + wait->openByte, F_RDLCK);
    std::unique_lock<std::mutex> lock(wait->beatLock);
    if (!wait->beatWake.wait_for(
            lock, std::chrono::milliseconds(std::max<qint64>(showAfterMs - held.elapsed(), 0)),
            stopped)) {
        // Held a while: shown as a long hold whose bound is a whole wait. The bound comes last:
        // a waiter that finds it finds the others.
        const off_t seconds = std::clamp<off_t>(
            off_t((std::max(wait->timeoutMs, 1) + 999) / 1000), 1, LongestHoldS);
        off_t progress = wait->openByte >= 0
                             ? wait->openByte
                             : QRandomGenerator::global()->bounded(int(ProgressBytes));
        // A write whose requests have stood still for idleAfterMs (a transaction left
        // open, or stuck after its long work, however long it came on before) still beats,
        // its program running: it is told as idle, so that its waiters count their waits and
        // are refused at their end, as behind any holder, rather than wait for it as for one
        // that comes further. Only a program that stopped stops beating.
        const auto idleNow = [wait, &held] {
            return held.elapsed() - wait->lastStepMs >= idleAfterMs(wait->timeoutMs);
        };
        bool idle = idleNow();
        std::vector<std::pair<off_t, short>> marks = {
            {ProgressBase + progress, F_RDLCK}, {BeatHoldByte, F_RDLCK}, {WriteHoldByte, F_RDLCK}};
        if (idle)
            marks.emplace_back(IdleHoldByte, F_RDLCK);
        if (wait->openByte >= 0)
            marks.emplace_back(HolderBase + wait->openByte, F_RDLCK);
        marks.emplace_back(LongHoldBase + seconds, F_RDLCK);
        wait->beatProgress = progress;
        lock.unlock();
        for (const auto &[byte, type] : marks)
            setMark(wait->fd, byte, type);
        lock.lock();
        while (!wait->beatWake.wait_for(lock, std::chrono::milliseconds(everyMs), stopped)) {
            const bool nowIdle = idleNow();
            const off_t next = (progress + 1) % ProgressBytes;
            wait->beatProgress = next;
            lock.unlock();
            if (nowIdle != idle)
                setMark(wait->fd, IdleHoldByte, nowIdle ? F_RDLCK : F_UNLCK);
            idle = nowIdle;
            setMark(wait->fd, ProgressBase + next, F_RDLCK);
            setMark(wait->fd, ProgressBase + progress, F_UNLCK);
            lock.lock();
            progress = next;
        }
    }
    currentLink = {};
}

// The write lock taken: its beat begins. Without a thread to be had, its hold is shown and
// moved by its requests (writeStepped).
void startBeat(Wait *wait)
{
    if (wait->fd < 0)
        return;
    stopBeat(wait);
    {
        const std::lock_guard<std::mutex> guard(wait->beatLock);
        wait->beatOn = true;
        wait->beatProgress = -1;
    }
    wait->lastStepMs = 0;
    try {
        wait->beating = std::thread(beat, wait, wait->writing, wait->link);
    } catch (const std::system_error &) {
        const std::lock_guard<std::mutex> guard(wait->beatLock);
        wait->beatOn = false;
    }
}

// The beat's end asked (it ends once a move under way has reached the file); whether it
// showed the hold, so that its marks are on the file once it has ended.
bool endBeatAsked(Wait *wait)
{
    if (!wait->beating.joinable())
        return false;
    const std::lock_guard<std::mutex> guard(wait->beatLock);
    wait->beatOn = false;
    wait->beatWake.notify_all();
    return wait->beatProgress >= 0;
}

// The beat ended: the progress byte it showed, -1 when none.
off_t beatEnded(Wait *wait, std::thread &beating)
{
    if (beating.joinable())
        beating.join();
    const std::lock_guard<std::mutex> guard(wait->beatLock);
    return std::exchange(wait->beatProgress, -1);
}

} // namespace

// The beat ended and its marks taken off, before the connection's wait goes (its close).
void stopBeat(Wait *wait)
{
    if (!endBeatAsked(wait) && !wait->beating.joinable())
        return;
    const off_t progress = beatEnded(wait, wait->beating);
    if (progress >= 0 && wait->fd >= 0)
        clearMarks(wait->fd, IdleHoldByte, ProgressBase + progress + 1 - IdleHoldByte);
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
    // Its writing mark, taken off while it was refused the file, comes again with the lock.
    wait->writingAgain =
        std::exchange(wait->writingDown, false) && wait->fd >= 0 && wait->openByte >= 0;
    if (wait->writingAgain)
        wait->writingMarked = true;
    startBeat(wait);
    if (wait->writingAgain && !wait->beating.joinable()) {
        OverLink link(wait, false);
        setMark(wait->fd, WritingBase + wait->openByte, F_RDLCK);
    }
}

// Over a slow link, a waiter's mark in the line taken off beside the connection's own
// requests, on the thread that sends the hold's marks (beside()): once the move of the mark
// under way, if any, has reached the file, the byte it stands on is let go. False, and
// nothing sent, on a quick link or while the last batch is still on its way.
bool unmarkBeside(Wait *wait)
{
    if (wait->fd < 0 || wait->level < 0 || !wait->shown ||
        (wait->moveMs < slowLookMs() && !readsCrossASlowLink(wait->db)))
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
    // A write's hold is its beat's to show and move on, as long as its requests keep coming.
    if (writes && wait->beating.joinable()) {
        wait->lastStepMs = wait->writing.elapsed();
        return;
    }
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
// that SQLite lets go next is what the others' commits wait for, not these round trips. So
// too the marks of a hold too short to be shown (its writing mark, its mark as a waiter),
// which went one after the other, each a round trip the save's user and the others' commits
// waited for. The next mark the connection sets waits until they have reached the file
// (markLevel, markWriting). False, and nothing sent, on a quick link, with no mark to take
// off, or when no thread can be had.
bool unmarkWriteBeside(Wait *wait, bool beatShown)
{
    const bool marked =
        wait->holdProgress >= 0 || beatShown || wait->writingMarked || wait->level >= 0;
    if (wait->fd < 0 || !marked || wait->openByte < 0 || !wait->shown ||
        (wait->moveMs < slowLookMs() && !readsCrossASlowLink(wait->db)))
        return false;
    const off_t writingFrom = WritingBase + wait->openByte;
    // The beat's progress is known once it has ended, there: every byte it may stand on.
    const off_t holdCount = beatShown ? ProgressBase + ProgressBytes - IdleHoldByte
                                      : ProgressBase + wait->holdProgress + 1 - IdleHoldByte;
    const auto beating = std::make_shared<std::thread>(std::move(wait->beating));
    wait->shown = false;
    try {
        wait->showing = std::thread([wait, fd = wait->fd, link = wait->link, writingFrom,
                                     holdCount, beating, &shown = wait->shown] {
            goesBeside = true;
            currentLink = link;
            beatEnded(wait, *beating);
            clearMarks(fd, writingFrom, HolderBase - WritingBase + 1);
            clearMarks(fd, IdleHoldByte, holdCount);
            currentLink = {};
            shown = true;
        });
    } catch (const std::system_error &) {
        wait->beating = std::move(*beating);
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
    const bool beatShown = endBeatAsked(wait);
    if (unmarkWriteBeside(wait, beatShown))
        return;
    if (const off_t progress = beatEnded(wait, wait->beating); progress >= 0)
        wait->holdProgress = progress;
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
    // The bytes of a write's hold (idle, beating, a write's) and its bound, its mark as a
    // waiter and its progress lie in this order, and no other mark of the connection lies
    // between (a read's hold went as the write began).
    clearMarks(wait->fd, IdleHoldByte, ProgressBase + wait->holdProgress + 1 - IdleHoldByte);
    wait->level = -1;
    wait->holdProgress = -1;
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

} // namespace line
} // namespace jet::detail

