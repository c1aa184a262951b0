#include "lockwaits.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <type_traits>

namespace jet::detail {

namespace {

using WaitClock = std::chrono::steady_clock;

// The methods of one watched file, SQLite's own (or those of a VFS over it, such as a
// modelled link) with the lock requests timed. The file's methods point at `methods`, the
// first member, so that each request finds its own counts without a look-up.
struct WatchedFile
{
    sqlite3_io_methods methods;
    const sqlite3_io_methods *below;
    // Touched by the thread of the connection only; read by it too.
    bool waiting = false;
    bool toCommit = false;
    WaitClock::time_point since;
    std::atomic<qint64> allNs{0};
    std::atomic<qint64> toCommitNs{0};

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
        return rc;
    }

    // Letting go of a lock ends a wait given up.
    static int unlock(sqlite3_file *f, int level)
    {
        WatchedFile *w = of(f);
        w->endWait();
        return w->below->xUnlock(f, level);
    }

    static int close(sqlite3_file *f)
    {
        WatchedFile *w = of(f);
        const int rc = w->below->xClose(f);
        f->pMethods = nullptr;
        delete w;
        return rc;
    }
};

static_assert(std::is_standard_layout_v<WatchedFile>);

WatchedFile *watched(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return nullptr;
    if (file->pMethods->xLock == &WatchedFile::lock)
        return WatchedFile::of(file);
    auto *w = new WatchedFile;
    w->methods = *file->pMethods;
    w->below = file->pMethods;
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

} // namespace jet::detail
