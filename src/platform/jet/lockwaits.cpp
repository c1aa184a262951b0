// The watch of a connection's main file: its methods wrapped, so that every request of
// SQLite's reaches the engine. Counts the waits for the others' locks; tells the busy wait of
// the connection's holds (busywait.cpp, holdshown.cpp); over a slow link holds the file's
// writes back until its sync (heldwrites.cpp) and serves reads from the pages kept
// (fetchunderlock.cpp).
//
// Keeps: every wait of every statement is counted, whichever way it came; nothing SQLite
// relies on changes: no write counts as made before the file's sync, a read sees the writes
// held back, a write that failed drops the pages kept.
//
// Proved by DataFileTest.WaitsForOtherWorkstationsAreNotCountedAsTimeHeld and ConnectionTest's
// ACommitAsksTheShareForFewRequests, ALargeTransactionOverASlowLinkCommitsWhole,
// ASlowCommitThatGivesUpOnAReaderLeavesNothingOfIt,
// AfterSQLiteAbandonsATransactionNothingIsWrittenOnItsOwn and
// AFileSizeLimitIsReportedAsAFullDisk.

#include "watchedfile.h"
#include "lockwaits.h"
#include "vfsover.h"

#include <QByteArray>
#include <QtEndian>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

namespace jet::detail {

using namespace watch;

namespace watch {

int WatchedFile::send(sqlite3_file *f)
{
    const int rc = held.send(f, below);
    if (rc != SQLITE_OK) {
        dropPages();
        forgetSeen();
    }
    return rc;
}

WatchedFile *WatchedFile::of(sqlite3_file *f)
{
    return reinterpret_cast<WatchedFile *>(const_cast<sqlite3_io_methods *>(f->pMethods));
}

void WatchedFile::endWait()
{
    if (!waiting)
        return;
    waiting = false;
    const qint64 ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(WaitClock::now() - since)
            .count();
    allNs += ns;
    if (toCommit)
        toCommitNs += ns;
}

void WatchedFile::step() const
{
    if (level >= SQLITE_LOCK_SHARED && events.step)
        events.step(events.arg);
}

int WatchedFile::readBelow(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    if (std::exchange(counterAhead, false) && offset == CounterAt && amount == CounterBytes) {
        std::memcpy(buffer, counterAheadBytes, CounterBytes);
        return SQLITE_OK;
    }
    if (offset >= 0 && offset + amount <= firstPageAhead.size()) {
        std::memcpy(buffer, firstPageAhead.constData() + offset, size_t(amount));
        return SQLITE_OK;
    }
    // A page read beside the looks under this lock: the file's still.
    if (pageSize > 0 && amount == pageSize && offset % pageSize == 0) {
        if (const auto atLock = readAtLock.find(offset); atLock != readAtLock.end()) {
            std::memcpy(buffer, atLock->second.constData(), size_t(amount));
            return SQLITE_OK;
        }
    }
    int rc = SQLITE_OK;
    const auto readIt = [&] {
        const WaitClock::time_point asked = WaitClock::now();
        rc = below->xRead(f, buffer, amount, offset);
        readTime.took(WaitClock::now() - asked);
    };
    if (sqlite3_file *journal = journalToOpen()) {
        allAtOnce(2, [&](size_t i) {
            if (i == 0)
                readIt();
            else
                HeldJournal::opened(journal);
        });
    } else {
        readIt();
    }
    return rc;
}

sqlite3_file *WatchedFile::journalToOpen() const
{
    sqlite3_file *journal = nullptr;
    if (level < SQLITE_LOCK_RESERVED || !db ||
        sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) != SQLITE_OK ||
        !HeldJournal::toOpen(journal))
        return nullptr;
    return journal;
}

int WatchedFile::read(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    WatchedFile *w = of(f);
    int rc = w->send(f);
    if (rc != SQLITE_OK)
        return rc;
    if (w->toCheck) {
        // SQLite's first read under a new lock, the counter's bytes: the pages read ahead
        // are the file's still when they are the same.
        rc = w->readBelow(f, buffer, amount, offset);
        const bool same = rc == SQLITE_OK && !w->pages.empty() && offset <= CounterAt &&
                          offset + amount >= CounterAt + CounterBytes &&
                          std::memcmp(static_cast<char *>(buffer) + (CounterAt - offset),
                                      w->counter, CounterBytes) == 0;
        if (same) {
            w->toCheck = false;
            w->ahead = true;
        } else {
            // Another connection committed since: the file cannot change while this
            // lock is held, so the pages are read again now, all at once, for the write
            // that comes; under a lock that is not a write's, once it takes the write lock.
            // Pages a read fetched for itself, out of date at the lock of a read, ask for
            // no fetch; at the lock of a write announced, the write's pages come whatever
            // was kept (a read's pages then would leave its statements to walk their trees
            // a level a round trip under the write lock).
            const bool forRead = std::exchange(w->forRead, false);
            w->dropPages();
            if (rc == SQLITE_OK && w->slow()) {
                if (w->announced)
                    w->fetchPages(f);
                else if (!forRead)
                    w->refetch = true;
            }
        }
    } else if (const char *ahead = w->aheadAt(amount, offset)) {
        std::memcpy(buffer, ahead, size_t(amount));
    } else if (const char *had = w->seenAt(amount, offset)) {
        std::memcpy(buffer, had, size_t(amount));
    } else if (const std::vector<qint64> beside = amount == w->pageSize
                                                      ? w->neighboursToReadWith(offset)
                                                      : std::vector<qint64>();
               !beside.empty()) {
        std::vector<qint64> wanted{offset};
        wanted.insert(wanted.end(), beside.begin(), beside.end());
        std::vector<QByteArray> read = w->readAll(f, wanted);
        if (read[0].size() == amount)
            std::memcpy(buffer, read[0].constData(), size_t(amount));
        else
            rc = w->readBelow(f, buffer, amount, offset);
        for (size_t i = 1; i < wanted.size(); ++i) {
            if (read[i].size() == w->pageSize)
                w->pages.emplace(wanted[i], std::move(read[i]));
        }
    } else {
        rc = w->readBelow(f, buffer, amount, offset);
    }
    if (rc == SQLITE_OK) {
        if (!w->counterRead && w->level >= SQLITE_LOCK_SHARED && offset <= CounterAt &&
            offset + amount >= CounterAt + 4) {
            w->counterRead = true;
            w->counterAtLock =
                qFromBigEndian<quint32>(static_cast<const char *>(buffer) + (CounterAt - offset));
        }
        w->remember(buffer, amount, offset);
        w->see(buffer, amount, offset);
        if (offset == 0)
            w->firstPageRead(f, buffer, amount);
        if (!w->pendingWays.empty() && !w->counterToSee && w->level == SQLITE_LOCK_SHARED)
            w->walk(f, std::exchange(w->pendingWays, {}));
    }
    w->step();
    return rc;
}

int WatchedFile::write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    WatchedFile *w = of(f);
    w->counterAhead = false;
    w->firstPageAhead.clear();
    w->readAtLock.clear();
    if (offset <= StructureVersionAt && offset + amount >= StructureVersionAt + 4) {
        w->structureVersion = qFromBigEndian<quint32>(static_cast<const char *>(buffer) +
                                                      (StructureVersionAt - offset));
        w->structureVersionCounter.reset();
        if (offset <= CounterAt)
            w->structureVersionCounter =
                qFromBigEndian<quint32>(static_cast<const char *>(buffer) + (CounterAt - offset));
    } else if (offset <= CounterAt && offset + amount >= CounterAt + 4) {
        w->structureVersionCounter.reset();
    }
    // A page the write makes (a tree's new last page, where the next rows go) is read
    // by the next one as much as those it read.
    w->remember(buffer, amount, offset);
    // The connection's own commit changes the counter: the pages it did not write are
    // still the file's.
    if (w->ahead && offset <= CounterAt && offset + amount >= CounterAt + CounterBytes)
        std::memcpy(w->counter, static_cast<const char *>(buffer) + (CounterAt - offset),
                    CounterBytes);
    if (!w->pages.empty()) {
        for (auto it = w->pages.begin(); it != w->pages.end();) {
            if (it->first < offset + amount && offset < it->first + it->second.size())
                it = w->pages.erase(it);
            else
                ++it;
        }
    }
    if (w->seenValid) {
        if (offset <= CounterAt && offset + amount >= CounterAt + CounterBytes)
            std::memcpy(w->seenCounter,
                        static_cast<const char *>(buffer) + (CounterAt - offset), CounterBytes);
        for (auto it = w->seen.begin(); it != w->seen.end();) {
            if (it->first < offset + amount && offset < it->first + it->second.size())
                it = w->seen.erase(it);
            else
                ++it;
        }
        w->see(buffer, amount, offset);
    }
    // A whole page written is the file's as it is written (SQLite reads nothing back
    // before the held writes go): kept, so that the next write's fetch of its trees'
    // paths finds it.
    if (w->ahead && w->pageSize > 0 && amount == w->pageSize && offset % amount == 0 &&
        w->pages.size() < 4 * MostPagesAhead)
        w->pages.emplace(offset, QByteArray(static_cast<const char *>(buffer), amount));
    w->step();
    if (w->level == SQLITE_LOCK_EXCLUSIVE && w->events.changes) {
        w->events.changes(w->events.arg, buffer, amount, offset);
        // Its own commit's counter is the one a write of its after it began with.
        if (offset <= CounterAt && offset + amount >= CounterAt + 4) {
            w->counterRead = true;
            w->counterAtLock = qFromBigEndian<quint32>(static_cast<const char *>(buffer) +
                                                       (CounterAt - offset));
        }
    }
    if (w->slow() && w->held.hold(buffer, amount, offset))
        return SQLITE_OK;
    int rc = w->send(f);
    if (rc == SQLITE_OK)
        rc = w->below->xWrite(f, buffer, amount, offset);
    if (rc != SQLITE_OK) {
        w->dropPages();
        w->forgetSeen();
    }
    return rc;
}

int WatchedFile::truncate(sqlite3_file *f, sqlite3_int64 size)
{
    WatchedFile *w = of(f);
    w->counterAhead = false;
    w->firstPageAhead.clear();
    w->readAtLock.clear();
    w->dropPages();
    w->forgetSeen();
    if (w->level == SQLITE_LOCK_EXCLUSIVE && w->events.changes)
        w->events.changes(w->events.arg, nullptr, 0, size);
    int rc = w->send(f);
    if (rc == SQLITE_OK)
        rc = w->below->xTruncate(f, size);
    w->step();
    return rc;
}

int WatchedFile::sync(sqlite3_file *f, int flags)
{
    WatchedFile *w = of(f);
    w->step();
    if (w->level == SQLITE_LOCK_EXCLUSIVE && w->events.changesGo)
        w->events.changesGo(w->events.arg, false);
    int rc = w->send(f);
    if (rc == SQLITE_OK)
        rc = w->below->xSync(f, flags);
    if (rc != SQLITE_OK) {
        w->dropPages();
        w->forgetSeen();
    }
    w->step();
    return rc;
}

int WatchedFile::fileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    WatchedFile *w = of(f);
    const int rc = w->send(f);
    return rc != SQLITE_OK ? rc : w->below->xFileSize(f, size);
}

int WatchedFile::fileControl(sqlite3_file *f, int op, void *arg)
{
    WatchedFile *w = of(f);
    const int rc = w->send(f);
    return rc != SQLITE_OK ? rc : w->below->xFileControl(f, op, arg);
}

int WatchedFile::lockBesideJournal(sqlite3_file *f, int level)
{
    sqlite3_file *journal = nullptr;
    if (level != SQLITE_LOCK_EXCLUSIVE || this->level != SQLITE_LOCK_RESERVED || !slow() ||
        !db || sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) != SQLITE_OK ||
        !HeldJournal::isHeld(journal))
        return below->xLock(f, level);
    const HeldJournal *j = HeldJournal::of(journal);
    const QByteArray firstPage = j->firstPageToCome() ? firstPageNow() : QByteArray();
    const bool recordsWait = j->held.runs.empty() ||
                             (j->firstPageToCome() && j->firstPageRecord(firstPage).isEmpty());
    if (recordsWait && !HeldJournal::toOpen(journal))
        return below->xLock(f, level);
    int rc = SQLITE_OK;
    int sent = SQLITE_OK;
    allAtOnce(2, [&](size_t i) {
        if (i == 0)
            rc = below->xLock(f, level);
        else if (recordsWait)
            sent = HeldJournal::opened(journal);
        else
            sent = HeldJournal::sendWithLookPast(journal, firstPage);
    });
    // A journal that could not be opened or written: SQLite finds it so at its next
    // request of it (its sync at the latest), which fails.
    if (sent != SQLITE_OK && HeldJournal::of(journal)->lostRecords == SQLITE_OK)
        HeldJournal::of(journal)->lostRecords = sent;
    return rc;
}

int WatchedFile::lock(sqlite3_file *f, int level)
{
    HeldJournal::closePutOff();
    WatchedFile *w = of(f);
    if (const int sent = w->send(f); sent != SQLITE_OK)
        return sent;
    const WaitClock::time_point asked = WaitClock::now();
    const int rc = w->lockBesideJournal(f, level);
    if (rc == SQLITE_BUSY) {
        if (!w->waiting) {
            w->waiting = true;
            w->toCommit = level == SQLITE_LOCK_EXCLUSIVE;
            w->since = asked;
        }
    } else {
        w->endWait();
    }
    if (rc == SQLITE_OK && level > w->level) {
        const int was = w->level;
        w->level = level;
        if (was == SQLITE_LOCK_NONE && w->events.readBegan)
            w->events.readBegan(w->events.arg);
        if (was == SQLITE_LOCK_NONE) {
            w->counterToSee = true;
            w->lookAhead(f);
        }
        // Another connection may have committed since the lock was let go (and a write
        // that comes fetches its pages).
        if (was == SQLITE_LOCK_NONE &&
            (!w->pages.empty() || (w->announced && w->wantsPages()))) {
            w->ahead = false;
            w->toCheck = true;
        }
        if (level == SQLITE_LOCK_EXCLUSIVE && w->events.exclusive)
            w->events.exclusive(w->events.arg, w->slow(), w->counterRead, w->counterAtLock);
        if (was < SQLITE_LOCK_RESERVED && level >= SQLITE_LOCK_RESERVED) {
            if (w->slow() && !w->journalName.empty())
                slowJournalUnderWriteLock = w->journalName;
            w->writeReads.clear();
            if (w->events.began)
                w->events.began(w->events.arg);
            w->announced = false;
            if (std::exchange(w->refetch, false) && w->slow() && !w->ahead)
                w->fetchPages(f);
            if (!w->pendingWays.empty())
                w->walk(f, std::exchange(w->pendingWays, {}));
        }
    }
    return rc;
}

int WatchedFile::unlock(sqlite3_file *f, int level)
{
    WatchedFile *w = of(f);
    w->endWait();
    if (const int sent = w->send(f); sent != SQLITE_OK)
        return sent;
    if (w->level == SQLITE_LOCK_EXCLUSIVE && level < SQLITE_LOCK_EXCLUSIVE &&
        w->events.changesGo)
        w->events.changesGo(w->events.arg, true);
    int rc = SQLITE_OK;
    if (level == SQLITE_LOCK_NONE && closeBeside.file == w && closeBeside.putOff) {
        // The journal's close beside the file let go.
        const ClosingBeside closing = std::exchange(closeBeside, {});
        allAtOnce(2, [&](size_t i) {
            if (i == 0)
                rc = w->below->xUnlock(f, level);
            else
                HeldJournal::closePutOff(closing);
        });
    } else {
        HeldJournal::closePutOff();
        rc = w->below->xUnlock(f, level);
    }
    if (rc == SQLITE_OK && level < w->level) {
        const int was = w->level;
        w->level = level;
        if (was >= SQLITE_LOCK_RESERVED && level < SQLITE_LOCK_RESERVED) {
            w->noJournalPutOff();
            // SQLite closes the journal next, then lets go of the file: over a slow link (the
            // journal's requests tell, the file's reads may all have come from those kept).
            sqlite3_file *journal = nullptr;
            if (level == SQLITE_LOCK_SHARED && w->db &&
                sqlite3_file_control(w->db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) ==
                    SQLITE_OK &&
                HeldJournal::isHeld(journal) &&
                (w->slow() || HeldJournal::of(journal)->sideBySide()))
                closeBeside = {w, journal, false, nullptr};
            if (!w->writeReads.empty()) {
                w->lastWrites.push_back(std::move(w->writeReads));
                w->readInner.clear();
                w->readLeaves.clear();
                if (w->lastWrites.size() > RememberedWrites)
                    w->lastWrites.pop_front();
                if (!w->known.empty()) {
                    const std::vector<qint64> wanted = w->wantedPages();
                    std::erase_if(w->known, [&wanted](const auto &page) {
                        return std::find(wanted.begin(), wanted.end(), page.first) ==
                               wanted.end();
                    });
                }
            }
            w->writeReads.clear();
            w->walkedTables.clear();
            w->announced = false;
            if (w->events.ended)
                w->events.ended(w->events.arg);
        }
        if (level == SQLITE_LOCK_NONE) {
            w->heldTogether = false;
            w->counterRead = false;
            w->forgetLooks();
            w->ahead = false;
            w->toCheck = false;
            w->pendingWays.clear();
            w->walkedTables.clear();
            if (w->events.readEnded)
                w->events.readEnded(w->events.arg);
        }
    }
    return rc;
}

void WatchedFile::noJournalPutOff() const
{
    if (!journalName.empty() && slowJournalUnderWriteLock == journalName)
        slowJournalUnderWriteLock.clear();
}

int WatchedFile::close(sqlite3_file *f)
{
    HeldJournal::closePutOff();
    WatchedFile *w = of(f);
    togetherScopesOpen -= w->togetherScopes;
    w->noJournalPutOff();
    w->forgetLooks();
    const int sent = w->send(f);
    const int rc = w->below->xClose(f);
    f->pMethods = nullptr;
    delete w;
    return sent != SQLITE_OK ? sent : rc;
}

sqlite3_file *mainFileOf(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return nullptr;
    return file;
}

// The watch of the connection's main file when it has one already (none is made).
WatchedFile *watchedAlready(sqlite3 *db)
{
    sqlite3_file *file = mainFileOf(db);
    return file && file->pMethods->xLock == &WatchedFile::lock ? WatchedFile::of(file) : nullptr;
}

WatchedFile *watched(sqlite3 *db)
{
    sqlite3_file *file = mainFileOf(db);
    if (!file)
        return nullptr;
    if (file->pMethods->xLock == &WatchedFile::lock)
        return WatchedFile::of(file);
    auto *w = new WatchedFile;
    w->methods = *file->pMethods;
    w->below = file->pMethods;
    w->methods.xRead = &WatchedFile::read;
    w->methods.xWrite = &WatchedFile::write;
    w->methods.xTruncate = &WatchedFile::truncate;
    w->methods.xSync = &WatchedFile::sync;
    w->methods.xLock = &WatchedFile::lock;
    w->methods.xUnlock = &WatchedFile::unlock;
    w->methods.xClose = &WatchedFile::close;
    w->methods.xFileSize = &WatchedFile::fileSize;
    w->methods.xFileControl = &WatchedFile::fileControl;
    w->db = db;
    sqlite3_vfs *own = nullptr;
    // The looks go below the connection's own VFS (the held journal's, whose own looks
    // answer those made ahead).
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &own) == SQLITE_OK && own &&
        own->xAccess == &HeldJournalVfs::access) {
        w->looksBelow = vfsBelow(own);
        if (const char *name = sqlite3_db_filename(db, "main"); name && *name) {
            if (const char *journal = sqlite3_filename_journal(name))
                w->journalName = journal;
            if (const char *wal = sqlite3_filename_wal(name))
                w->walName = wal;
        }
    }
    file->pMethods = &w->methods;
    return w;
}

// A number the connection answers from one statement (-1 when it does not).
int numberOf(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

} // namespace watch

LockWaits lockWaits(sqlite3 *db)
{
    WatchedFile *w = watched(db);
    if (!w)
        return {};
    return {w->allNs.load() / 1'000'000, w->toCommitNs.load() / 1'000'000};
}

void watchMainFile(sqlite3 *db, const WriteEvents &events)
{
    if (WatchedFile *w = watched(db))
        w->events = events;
}

bool readsCrossASlowLink(sqlite3 *db)
{
    const WatchedFile *w = watched(db);
    return w && w->slow();
}

std::optional<quint32> structureVersionUnderLock(sqlite3 *db)
{
    const WatchedFile *w = watchedAlready(db);
    if (!w || w->level < SQLITE_LOCK_SHARED || !w->counterRead || w->structureVersion < 0 ||
        w->structureVersionCounter != w->counterAtLock)
        return std::nullopt;
    return quint32(w->structureVersion);
}

bool readsMayCrossASlowLink(sqlite3 *db)
{
    const WatchedFile *w = watched(db);
    return w && (w->slow() || w->readTime.lastSlow());
}

} // namespace jet::detail

