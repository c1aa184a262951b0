// The line of waiters: how a connection waits for the shared file while another holds it,
// and in which order the writes take it (the whole design is told in busywait.h).
//
// Keeps: writes take the file in the order they began waiting, whatever their workstation;
// a wait's timeout counts afresh each time the file changes hands; a waiter's mark that
// stands still for StillMarkMs is passed over, once for the connection's life; a connection
// that has just committed gives the turn to a waiter of before it; a long action's groups
// let the saves that come within GivesWayMs go first; a long read takes its turn too.
//
// Proved by ConnectionTest's ALoopOfTransactionsLetsAWaitingConnectionIn,
// WaitersTakeTheFileInTheOrderTheyBeganWaiting, AWaitersOwnStallDoesNotPassOverALivingWaiter,
// AWaiterBehindOthersGoesThroughWhileTheyGoThroughInTurn,
// AWaiterBehindOneThatNeverGoesIsRefusedInItsOwnTime,
// ALongActionsGroupLetsTheSavesThatComeWithinABoundGoFirst,
// ALongActionsGroupDoesNotGoBetweenTheWritesOfASave,
// AWaiterOnASlowLinkGetsItsTurnBesideALoopOfTransactions,
// EveryWriteTakesItsTurnAndPassesOverAWaiterThatStopped,
// AMarkWhereAnotherStoodIsNotTakenForOneThatStopped,
// AStoppedWaiterIsPassedOverOnceAcrossTheWaitsOfAConnection,
// AWaitCountsAfreshEachTimeAnotherWorkstationCommits, ALongReadTakesItsTurnInTheLineOfWrites,
// ALongReadAloneOrBesideIdleConnectionsGoesAfterAFewLooks,
// ASlowWriteKeepsItsPlaceInTheLineOnItsWayToTheFile,
// ASlowWritesMarkOnItsWayPassesNoWaitBegunWellBeforeIt,
// ASlowWriteRefusedTheLockGetsTheFileAtTheHoldersCommit and
// ACommitThatWaitedForAReadLeavesNoMarkInTheLine.

#include "waitmarks.h"
#include "busywait.h"

#include "answering.h"
#include "lockwaits.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

namespace jet::detail {

using namespace line;

namespace line {

StillCounts &stillCounts()
{
    static auto *counts = new StillCounts;
    return *counts;
}

namespace {

// The marks of others in [from, end) that have not stayed still on their bytes for
// StillMarkMs: no living waiter keeps its mark still. `marks` holds the marks as last seen,
// and since when (at `now`) they are on their bytes; those outside the range stay as they
// were, so that looks at parts of the range (a waiter's at the marks above its own) and
// looks at the whole keep one account. A mark is on its byte since the look of the round
// under way (`round`) that first saw it there, or, passed over once, since it was first seen.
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
        if (lastLiving >= 0 && at - lastLivingAt >= slowLookMs() &&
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

} // namespace

// The connection's clock of sightings, in ms: the time between two of its looks counts up to
// SightingGapMostMs, so that its own stall (its process held off the processor, its machine
// paused a while) does not make the living waiters' marks, or a long hold's progress,
// stalled beside it or not yet moved since, look as if they had stood still.
qint64 sightingTime(Wait *wait)
{
    if (!wait->clock.isValid()) {
        wait->clock.start();
        wait->lastSighting = 0;
    }
    const qint64 now = wait->clock.elapsed();
    wait->sightings += std::min(now - wait->lastSighting, SightingGapMostMs);
    wait->lastSighting = now;
    return wait->sightings;
}

namespace {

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
// The first byte of the line above the marks of the waiters that waited less than the write
// just committed did: a save's next step, begun at once, goes before those.
off_t thatWaitedFrom(Wait *wait)
{
    return WaitLevelBase + std::max<off_t>(levelOf(std::max<qint64>(wait->stepWaitedMs, 0), 0), 0) +
           1;
}

int waitersThatWaited(Wait *wait)
{
    return livingMarks(wait->fd, thatWaitedFrom(wait), WaitLevelBase + WaitLevels,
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

} // namespace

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

namespace {

// Whether the connection's wait is to begin writing: outside a transaction, with a write
// under way. Decided here, where every wait passes, whichever way the statement came: no
// write goes around its turn.
bool waitsToWrite(sqlite3 *db)
{
    return sqlite3_txn_state(db, nullptr) == SQLITE_TXN_NONE && writeUnderWay(db);
}

} // namespace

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
    wait->writingDown = false;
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

namespace {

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

} // namespace

// The first look of a wait for a lock: a wait to begin writing (`toWrite`) or another.
void beginWait(Wait *wait, bool toWrite, bool lookAtCounter)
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
    wait->progressSeen = -1;
    wait->idleLooked.invalidate();
    wait->idleCounted = wait->stillByBeat = wait->beatSlow = false;
    wait->writerStill.invalidate();
    wait->writerLooked.invalidate();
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

namespace {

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

} // namespace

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
        // Given up from there: the wait ends at its next look.
        if (wait->givenUp)
            return true;
        answerIfDueOver(wait->db);
        sqlite3_sleep(LaterPauseMs);
        held = anotherWrites(file);
        // A look of the waiter's: its clock of sightings goes on while it watches, so that
        // a hold looked at a watch apart is judged by the time it stood still.
        sightingTime(wait);
        if (!held)
            changedHands();
    }
    return false;
}

namespace {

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
        // The user gave up the wait behind a workstation that stopped (and so every wait of
        // what the user began): refused as a wait that ran out.
        if (wait->givenUp)
            return endWait(wait, 0);
        // A write that waits for the readers to go (its commit) comes further all the while:
        // its beat does not tell it idle.
        if (holding)
            wait->lastStepMs = wait->writing.elapsed();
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
        // Whose the hold is, when it matters: it may have ended since it was looked at (a
        // workstation that stopped in its save, closed), and is nothing to wait for then.
        std::optional<HoldKind> kind;
        if (hold == Hold::Stopped || (hold == Hold::Going && !wait->holdSeen.isValid())) {
            kind = kindOfHold(wait->fd);
            if (!kind) {
                hold = Hold::None;
                wait->lastHold = int(hold);
            }
        }
        const HoldKind stoppedKind = hold == Hold::Stopped ? *kind : HoldKind::Backup;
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
                wait->holdKind = *kind;
            }
            if (!wait->holdTold && !wait->stoppedTold &&
                (wait->holdKind == HoldKind::Backup || waited >= 2 * wait->timeoutMs / 5)) {
                wait->holdTold = true;
                if (holdNotice())
                    holdNotice()(true, wait->holdKind);
            }
        } else if (wait->holdSeen.isValid()) {
            forgetHold(wait);
            // The hold over: the wait counts afresh. Or a living write's hold that gets
            // nowhere: it counts from there, and on from there each time that write is idle
            // again, so that a write that now and then comes a step further holds no waiter for
            // ever.
            if (hold != Hold::Idle || !std::exchange(wait->idleCounted, true))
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
        // So too, told at once, behind one that has held the write lock, marked as under way,
        // for longer than a living one takes to show its hold and StillMarkMs more, looked at
        // now and then once the wait has lasted a tenth of itself (most waits are over by
        // then, and a look asks the link a request or two).
        const bool writerAhead = !pastDeadline && !holding && hold == Hold::None;
        if (writerAhead &&
            (left <= 0 ? stoppedWriteAhead(wait)
                       : !wait->stoppedWriter && waited >= wait->timeoutMs / 10 &&
                             (!wait->writerLooked.isValid() ||
                              wait->writerLooked.elapsed() >= HoldLookMs) &&
                             writeStoodStill(wait))) {
            wait->stoppedWriter = true;
            if (!std::exchange(wait->stoppedTold, true) && stoppedNotice())
                stoppedNotice()(true, wait->stoppedName);
            left = LaterPauseMs;
        }
        if (left <= 0)
            return endWait(wait, 0);
        if (wait->stoppedTold)
            answerWhileStopped(wait);
        if (wait->givenUp)
            return endWait(wait, 0);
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

} // namespace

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
        (wait->moveMs < slowLookMs() && !readsCrossASlowLink(wait->db)))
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

namespace {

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
    // A write whose turn has come, refused the file because another holds it, is no write
    // under way while it waits: its writing mark goes (its mark in the line stays), and comes
    // again as it takes the write lock (writeBegan). A waiter behind a workstation stopped in
    // the middle of its save so finds that workstation's mark alone, and names it.
    if (tries == 0 && wait->writingMarked && !wait->writing.isValid()) {
        markWriting(wait, false);
        wait->writingDown = true;
    }
    return waitInLine(wait);
}

} // namespace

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

} // namespace line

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
        stopBeat(replaced);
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
    stopBeat(wait);
    besideDone(wait);
    recordsDone(wait);
    stopPacing(wait);
    giveBackFileDescriptor(wait->fd);
    delete wait;
}

namespace line {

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

namespace {

void waitForTurn(Wait *wait, bool &held, const std::function<void()> &besideFirstLook)
{
    OverLink link(wait, true);
    ++wait->round;
    // One look while nobody waits (a single request for the whole range).
    QElapsedTimer looking;
    looking.start();
    int living = 0;
    if (besideFirstLook && (wait->moveMs >= slowLookMs() || readsMayCrossASlowLink(wait->db))) {
        besideOwn(wait, besideFirstLook, [&] { living = lookAtLine(wait, held); });
    } else {
        if (besideFirstLook)
            besideFirstLook();
        living = lookAtLine(wait, held);
    }
    const bool slow = looking.elapsed() >= slowLookMs();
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
} // namespace line

void takeTurn(sqlite3 *db, const std::function<void()> &besideFirstLook)
{
    Wait *wait = waitOf(db);
    if (!wait || wait->fd < 0 || sqlite3_txn_state(db, nullptr) != SQLITE_TXN_NONE) {
        if (besideFirstLook)
            besideFirstLook();
        return;
    }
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
    waitForTurn(wait, held, besideFirstLook);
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

bool requestsSentBeside()
{
    return sentBeside;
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
    sqlite3_file *file = mainFile(db);
    std::optional<quint32> changes;
    // Over a slow link, where each look is a round trip that the save's user waits for, the
    // look whether another holds the write lock goes beside the first look at the line: a
    // waiter that has taken the file already (it tries every millisecond or two, and the
    // commit's letting go reached the file before these looks) ends the pause in one round
    // trip, where the waiters' marks, the file's counter and its write lock were looked at one
    // after the other; with nobody marked, one round trip as before. The counter, which the
    // pause needs only when a waiter is still to come, goes beside the look at the waiters.
    const bool slow = readsCrossASlowLink(db);
    int waiting = 0;
    if (slow) {
        bool marked = false;
        bool another = false;
        besideOwn(
            wait, [&another, file] { another = anotherWrites(file); },
            [&] {
                marked = markedByAnother(wait->fd, thatWaitedFrom(wait),
                                         WaitLevelBase + WaitLevels - thatWaitedFrom(wait)) >= 0;
            });
        if (!marked || another)
            return;
        besideOwn(
            wait, [&] { changes = changeCounter(wait->fd); },
            [&] { waiting = waitersThatWaited(wait); });
    } else {
        waiting = waitersThatWaited(wait);
    }
    if (waiting == 0)
        return;
    // Another connection waits: this one pauses until the file has changed hands (another
    // holds the write lock or has committed already) or no living waiter's mark has been
    // seen for TurnMs (a waiter to read keeps its mark until it holds its read lock), for at most
    // TurnBoundMs. A waiter to write stays marked until it has had the file, however long its
    // try takes to reach it; past the bound, the next write of this connection waits in line
    // behind it (takeTurn).
    if (!slow)
        changes = changeCounter(wait->fd);
    QElapsedTimer paused;
    paused.start();
    qint64 seen = 0;
    while (paused.elapsed() < TurnBoundMs) {
        sqlite3_sleep(1);
        bool another = false;
        std::optional<quint32> now;
        if (slow)
            besideOwn(
                wait, [&] { now = changeCounter(wait->fd); },
                [&another, file] { another = anotherWrites(file); });
        else if (!(another = anotherWrites(file)))
            now = changeCounter(wait->fd);
        if (another || now != changes)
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

} // namespace jet::detail

