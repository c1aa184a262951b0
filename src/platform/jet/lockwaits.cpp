#include "lockwaits.h"

#include <QByteArray>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace jet::detail {

namespace {

using WaitClock = std::chrono::steady_clock;

// A read of the file that takes SlowReadUs or longer, on average, crosses a slow link: the
// pages of a write are read ahead there.
constexpr qint64 SlowReadUs = 5000;
// The writes whose pages are read ahead (their union, the latest first), and the most pages
// read ahead: a long write (a program copied over the link) is not read again whole before
// each save after it.
constexpr size_t RememberedWrites = 4;
constexpr size_t MostPagesAhead = 256;
// Requests under way together while the pages are read ahead.
constexpr size_t ReadsUnderWay = 16;
// Where the file's header holds the change counter and what goes with it (SQLite reads these
// 16 bytes as it takes a lock, to tell whether another connection committed meanwhile).
constexpr qint64 CounterAt = 24;
constexpr int CounterBytes = 16;

// The methods of one watched file, SQLite's own (or those of a VFS over it, such as a
// modelled link) wrapped. The file's methods point at `methods`, the first member, so that
// each request finds its own state without a look-up. Touched by the connection's thread
// only, but for the waits' counts (read by any).
struct WatchedFile
{
    sqlite3_io_methods methods;
    const sqlite3_io_methods *below;
    bool waiting = false;
    bool toCommit = false;
    WaitClock::time_point since;
    std::atomic<qint64> allNs{0};
    std::atomic<qint64> toCommitNs{0};

    int level = SQLITE_LOCK_NONE; // SQLite's lock on the file
    WriteEvents events;

    // The pages the writes read: those of the write under way, of the last few writes, and
    // how long a read of the file takes (a moving average, in microseconds).
    std::vector<qint64> writeReads;
    std::deque<std::vector<qint64>> lastWrites;
    int pageSize = 0;
    qint64 readUs = 0;
    // The pages read ahead, by their place in the file, with the header's counter bytes at
    // that moment: `ahead` while SQLite's lock has not been let go since (or was taken again
    // and the counter found the same), `toCheck` from a new lock to SQLite's first read.
    std::unordered_map<qint64, QByteArray> pages;
    char counter[CounterBytes] = {};
    bool ahead = false;
    bool toCheck = false;

    static WatchedFile *of(sqlite3_file *f)
    {
        return reinterpret_cast<WatchedFile *>(const_cast<sqlite3_io_methods *>(f->pMethods));
    }

    void endWait()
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

    void dropPages()
    {
        pages.clear();
        ahead = false;
        toCheck = false;
    }

    // The bytes read ahead at that place, when the file is still as they were read and they
    // lie within one page read ahead; nullptr otherwise.
    const char *aheadAt(int amount, qint64 offset) const
    {
        if (!ahead || pageSize == 0)
            return nullptr;
        const qint64 page = offset - offset % pageSize;
        const auto found = pages.find(page);
        if (found == pages.end() || offset + amount > page + found->second.size())
            return nullptr;
        return found->second.constData() + (offset - page);
    }

    void step() const
    {
        if (level >= SQLITE_LOCK_RESERVED && events.step)
            events.step(events.arg);
    }

    // A read of the file that went to it: timed, and its page kept in mind for a write.
    int readBelow(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
    {
        const WaitClock::time_point asked = WaitClock::now();
        const int rc = below->xRead(f, buffer, amount, offset);
        const qint64 us =
            std::chrono::duration_cast<std::chrono::microseconds>(WaitClock::now() - asked)
                .count();
        readUs = readUs == 0 ? us : (3 * readUs + us) / 4;
        return rc;
    }

    void remember(int amount, sqlite3_int64 offset)
    {
        // Whole pages only (SQLite reads a few header bytes on their own too).
        if (level < SQLITE_LOCK_RESERVED || amount < 512 || (amount & (amount - 1)) != 0 ||
            offset % amount != 0)
            return;
        pageSize = amount;
        if (writeReads.size() < MostPagesAhead &&
            std::find(writeReads.begin(), writeReads.end(), offset) == writeReads.end())
            writeReads.push_back(offset);
    }

    static int read(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
    {
        WatchedFile *w = of(f);
        int rc = SQLITE_OK;
        if (w->toCheck) {
            // SQLite's first read under a new lock, the counter's bytes: the pages read ahead
            // are the file's still when they are the same.
            rc = w->readBelow(f, buffer, amount, offset);
            const bool same = rc == SQLITE_OK && offset <= CounterAt &&
                              offset + amount >= CounterAt + CounterBytes &&
                              std::memcmp(static_cast<char *>(buffer) + (CounterAt - offset),
                                          w->counter, CounterBytes) == 0;
            if (same) {
                w->toCheck = false;
                w->ahead = true;
            } else {
                w->dropPages();
            }
        } else if (const char *ahead = w->aheadAt(amount, offset)) {
            std::memcpy(buffer, ahead, size_t(amount));
        } else {
            rc = w->readBelow(f, buffer, amount, offset);
        }
        w->remember(amount, offset);
        w->step();
        return rc;
    }

    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
    {
        WatchedFile *w = of(f);
        if (!w->pages.empty()) {
            for (auto it = w->pages.begin(); it != w->pages.end();) {
                if (it->first < offset + amount && offset < it->first + it->second.size())
                    it = w->pages.erase(it);
                else
                    ++it;
            }
        }
        const int rc = w->below->xWrite(f, buffer, amount, offset);
        w->step();
        return rc;
    }

    static int truncate(sqlite3_file *f, sqlite3_int64 size)
    {
        WatchedFile *w = of(f);
        w->dropPages();
        const int rc = w->below->xTruncate(f, size);
        w->step();
        return rc;
    }

    static int sync(sqlite3_file *f, int flags)
    {
        WatchedFile *w = of(f);
        const int rc = w->below->xSync(f, flags);
        w->step();
        return rc;
    }

    static int lock(sqlite3_file *f, int level)
    {
        WatchedFile *w = of(f);
        const WaitClock::time_point asked = WaitClock::now();
        const int rc = w->below->xLock(f, level);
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
            // Another connection may have committed since the lock was let go.
            if (was == SQLITE_LOCK_NONE && !w->pages.empty()) {
                w->ahead = false;
                w->toCheck = true;
            }
            if (was < SQLITE_LOCK_RESERVED && level >= SQLITE_LOCK_RESERVED) {
                w->writeReads.clear();
                if (w->events.began)
                    w->events.began(w->events.arg);
            }
        }
        return rc;
    }

    // Letting go of a lock ends a wait given up.
    static int unlock(sqlite3_file *f, int level)
    {
        WatchedFile *w = of(f);
        w->endWait();
        const int rc = w->below->xUnlock(f, level);
        if (rc == SQLITE_OK && level < w->level) {
            const int was = w->level;
            w->level = level;
            if (was >= SQLITE_LOCK_RESERVED && level < SQLITE_LOCK_RESERVED) {
                if (!w->writeReads.empty()) {
                    w->lastWrites.push_back(std::move(w->writeReads));
                    if (w->lastWrites.size() > RememberedWrites)
                        w->lastWrites.pop_front();
                }
                w->writeReads.clear();
                if (w->events.ended)
                    w->events.ended(w->events.arg);
            }
            if (level == SQLITE_LOCK_NONE) {
                w->ahead = false;
                w->toCheck = false;
            }
        }
        return rc;
    }

    static int close(sqlite3_file *f)
    {
        WatchedFile *w = of(f);
        const int rc = w->below->xClose(f);
        f->pMethods = nullptr;
        delete w;
        return rc;
    }

    // Reads the pages of the last writes all at once, under SQLite's shared lock.
    void readAhead(sqlite3_file *f)
    {
        std::vector<qint64> wanted{0}; // the header's page, for its counter
        for (auto write = lastWrites.rbegin();
             write != lastWrites.rend() && wanted.size() < MostPagesAhead; ++write) {
            for (const qint64 page : *write) {
                if (wanted.size() < MostPagesAhead &&
                    std::find(wanted.begin(), wanted.end(), page) == wanted.end())
                    wanted.push_back(page);
            }
        }
        std::vector<QByteArray> read(wanted.size(), QByteArray(pageSize, Qt::Uninitialized));
        std::atomic<size_t> next{0};
        std::atomic<bool> failed{false};
        const auto reader = [&] {
            for (size_t i = next++; i < wanted.size(); i = next++) {
                if (below->xRead(f, read[i].data(), pageSize, wanted[i]) != SQLITE_OK)
                    failed = true;
            }
        };
        std::vector<std::thread> readers;
        for (size_t i = 1; i < std::min(ReadsUnderWay, wanted.size()); ++i)
            readers.emplace_back(reader);
        reader();
        for (std::thread &t : readers)
            t.join();
        dropPages();
        if (failed)
            return;
        std::memcpy(counter, read[0].constData() + CounterAt, CounterBytes);
        for (size_t i = 0; i < wanted.size(); ++i)
            pages.emplace(wanted[i], std::move(read[i]));
        ahead = true;
    }
};

static_assert(std::is_standard_layout_v<WatchedFile>);

sqlite3_file *mainFileOf(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return nullptr;
    return file;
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
    file->pMethods = &w->methods;
    return w;
}

} // namespace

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

void readAheadForWrite(sqlite3 *db)
{
    WatchedFile *w = watched(db);
    if (!w || w->lastWrites.empty() || w->pageSize == 0 || w->readUs < SlowReadUs ||
        sqlite3_txn_state(db, nullptr) != SQLITE_TXN_NONE)
        return;
    // SQLite's shared lock, taken by a read of a transaction of its own and held to its end:
    // no other connection commits meanwhile.
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    if (sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr) ==
            SQLITE_OK &&
        w->level >= SQLITE_LOCK_SHARED)
        w->readAhead(mainFileOf(db));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (sqlite3_get_autocommit(db) == 0)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace jet::detail
