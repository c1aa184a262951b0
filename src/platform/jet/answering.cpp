#include "answering.h"

#include "busywait.h"
#include "lockwaits.h"
#include "vfsover.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace jet::detail {

namespace answeringlayer {

using Clock = std::chrono::steady_clock;

std::mutex setLock;
std::function<void()> answer;            // read on the answering thread only
std::atomic<std::thread::id> answeringThread{};
// On the answering thread: the last answer, and whether one runs just now.
Clock::time_point lastAnswered;
thread_local bool answering = false;

bool onAnsweringThread()
{
    return answeringThread.load() == std::this_thread::get_id() && !answering && answer;
}

void answerNow()
{
    answering = true;
    try {
        answer();
    } catch (...) {
        answering = false;
        lastAnswered = Clock::now();
        throw;
    }
    answering = false;
    lastAnswered = Clock::now();
}

// Makes `request` (returning SQLite's code): on this thread as it comes, or, from the
// answering thread over a slow link, on a thread of its own while this one answers. The
// request's time is taken where it is made: the hand over to its thread and back is no part
// of the link's (on a busy machine it may be long). A sync (`timed` false) is the disk's
// time, not the link's: a local disk that syncs slowly is no slow link, and its syncs are not
// timed.
template <typename Request>
int make(LinkTime &time, Request &&request, bool timed = true)
{
    const auto timedRequest = [&] {
        const Clock::time_point asked = Clock::now();
        const int rc = request();
        if (timed)
            time.took(Clock::now() - asked);
        return rc;
    };
    if (!time.slow() || !onAnsweringThread())
        return timedRequest();
    std::mutex lock;
    std::condition_variable doneNow;
    bool done = false;
    int rc = SQLITE_OK;
    {
        std::jthread sent([&] {
            const int made = timedRequest();
            const std::lock_guard<std::mutex> guard(lock);
            rc = made;
            done = true;
            doneNow.notify_one();
        });
        std::unique_lock<std::mutex> waiting(lock);
        while (!doneNow.wait_until(waiting, lastAnswered + std::chrono::milliseconds(AnswerEveryMs),
                                   [&] { return done; })) {
            waiting.unlock();
            answerNow();
            waiting.lock();
        }
    }
    return rc;
}

// The methods of one file opened through the VFS: SQLite's own (or a modelled link's)
// wrapped. The file's methods point at `methods` until a layer over this one wraps them.
struct AnsweringFile
{
    sqlite3_io_methods methods;
    const sqlite3_io_methods *below;
    // The times of the file's requests: those of its name, kept across its opens (a journal
    // is opened at every write), or its own (a file without a name).
    LinkTime own;
    LinkTime *time = &own;
    // The link's own answer to the engine's marks (LinkRequestsFileControl), passed on by
    // `request` so that those requests answer too.
    LinkRequests link;

    // Layers over this one (the watch of the main file) point the file's methods at theirs:
    // each file's own found by the file.
    static std::mutex &filesLock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::unordered_map<sqlite3_file *, AnsweringFile *> &files()
    {
        static auto *all = new std::unordered_map<sqlite3_file *, AnsweringFile *>;
        return *all;
    }
    static AnsweringFile *of(sqlite3_file *f)
    {
        const std::lock_guard<std::mutex> guard(filesLock());
        return files().at(f);
    }
    // Each request finds the file's own once: a page read is the commonest request of all.
    template <typename Request>
    static int make(const AnsweringFile *a, Request &&request, bool timed = true)
    {
        return answeringlayer::make(*a->time, std::forward<Request>(request), timed);
    }

    static int read(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
    {
        const AnsweringFile *a = of(f);
        const auto *below = a->below;
        return make(a, [=] { return below->xRead(f, buffer, amount, offset); });
    }
    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
    {
        const AnsweringFile *a = of(f);
        const auto *below = a->below;
        return make(a, [=] { return below->xWrite(f, buffer, amount, offset); });
    }
    static int truncate(sqlite3_file *f, sqlite3_int64 size)
    {
        const AnsweringFile *a = of(f);
        const auto *below = a->below;
        return make(a, [=] { return below->xTruncate(f, size); });
    }
    static int sync(sqlite3_file *f, int flags)
    {
        const AnsweringFile *a = of(f);
        const auto *below = a->below;
        return make(a, [=] { return below->xSync(f, flags); }, false);
    }
    static int fileSize(sqlite3_file *f, sqlite3_int64 *size)
    {
        const AnsweringFile *a = of(f);
        const auto *below = a->below;
        return make(a, [=] { return below->xFileSize(f, size); });
    }
    static int lock(sqlite3_file *f, int level)
    {
        const AnsweringFile *a = of(f);
        const auto *below = a->below;
        return make(a, [=] { return below->xLock(f, level); });
    }
    static int unlock(sqlite3_file *f, int level)
    {
        const AnsweringFile *a = of(f);
        const auto *below = a->below;
        return make(a, [=] { return below->xUnlock(f, level); });
    }
    static int checkReservedLock(sqlite3_file *f, int *out)
    {
        const AnsweringFile *a = of(f);
        const auto *below = a->below;
        return make(a, [=] { return below->xCheckReservedLock(f, out); });
    }
    static void request(void *file, bool lock, bool before)
    {
        auto *a = static_cast<AnsweringFile *>(file);
        answeringlayer::make(*a->time, [=] {
            a->link.request(a->link.link, lock, before);
            return SQLITE_OK;
        });
    }
    static int fileControl(sqlite3_file *f, int op, void *arg)
    {
        AnsweringFile *a = of(f);
        const int rc = a->below->xFileControl(f, op, arg);
        if (op == LinkRequestsFileControl && rc == SQLITE_OK) {
            auto *asked = static_cast<LinkRequests *>(arg);
            if (asked->link && asked->request) {
                a->link = *asked;
                *asked = {a, &AnsweringFile::request};
            }
        }
        return rc;
    }
    static int close(sqlite3_file *f)
    {
        AnsweringFile *a = of(f);
        const auto *below = a->below;
        const int rc = make(a, [=] { return below->xClose(f); });
        {
            const std::lock_guard<std::mutex> guard(filesLock());
            files().erase(f);
        }
        f->pMethods = nullptr;
        delete a;
        return rc;
    }

    static AnsweringFile *wrap(sqlite3_file *f)
    {
        auto *a = new AnsweringFile;
        a->methods = *f->pMethods;
        a->below = f->pMethods;
        a->methods.xRead = &AnsweringFile::read;
        a->methods.xWrite = &AnsweringFile::write;
        a->methods.xTruncate = &AnsweringFile::truncate;
        a->methods.xSync = &AnsweringFile::sync;
        a->methods.xFileSize = &AnsweringFile::fileSize;
        a->methods.xLock = &AnsweringFile::lock;
        a->methods.xUnlock = &AnsweringFile::unlock;
        a->methods.xCheckReservedLock = &AnsweringFile::checkReservedLock;
        a->methods.xClose = &AnsweringFile::close;
        a->methods.xFileControl = &AnsweringFile::fileControl;
        f->pMethods = &a->methods;
        const std::lock_guard<std::mutex> guard(filesLock());
        files()[f] = a;
        return a;
    }
};

// The VFS over another one. Its own requests (opens, looks, deletions) are timed together.
struct AnsweringVfs
{
    VfsOver over;
    LinkTime time;

    static AnsweringVfs *of(sqlite3_vfs *v) { return reinterpret_cast<AnsweringVfs *>(v); }
    static sqlite3_vfs *under(sqlite3_vfs *v) { return vfsBelow(v); }

    // The times of the requests to the file of that name through this VFS, kept for the
    // process's life (a few names).
    static LinkTime &timeOf(sqlite3_vfs *v, const char *name)
    {
        static std::mutex lock;
        static auto *kept = new std::map<std::pair<sqlite3_vfs *, std::string>, LinkTime>;
        const std::lock_guard<std::mutex> guard(lock);
        return (*kept)[{v, std::string(name)}];
    }

    static int open(sqlite3_vfs *v, const char *name, sqlite3_file *f, int flags, int *out)
    {
        const int rc =
            make(of(v)->time, [=] { return under(v)->xOpen(under(v), name, f, flags, out); });
        if (rc == SQLITE_OK && f->pMethods) {
            AnsweringFile *a = AnsweringFile::wrap(f);
            if (name)
                a->time = &timeOf(v, name);
        }
        return rc;
    }
    static int remove(sqlite3_vfs *v, const char *name, int syncDir)
    {
        return make(of(v)->time, [=] { return under(v)->xDelete(under(v), name, syncDir); });
    }
    static int access(sqlite3_vfs *v, const char *name, int flags, int *out)
    {
        return make(of(v)->time, [=] { return under(v)->xAccess(under(v), name, flags, out); });
    }
};

static_assert(std::is_standard_layout_v<AnsweringVfs>);

} // namespace answeringlayer

void setAnswerDuringRequests(std::function<void()> call)
{
    using namespace answeringlayer;
    const std::lock_guard<std::mutex> guard(setLock);
    answer = std::move(call);
    answeringThread = answer ? std::this_thread::get_id() : std::thread::id();
    lastAnswered = Clock::now();
}

bool answeringDuringRequest()
{
    using namespace answeringlayer;
    return answering;
}

void answerIfDue()
{
    using namespace answeringlayer;
    if (onAnsweringThread() &&
        Clock::now() - lastAnswered >= std::chrono::milliseconds(AnswerEveryMs))
        answerNow();
}

void answerIfDueOver(sqlite3 *db)
{
    if (readsCrossASlowLink(db))
        answerIfDue();
}

const LinkTime *linkTimeOf(sqlite3_file *f)
{
    using namespace answeringlayer;
    const std::lock_guard<std::mutex> guard(AnsweringFile::filesLock());
    const auto found = AnsweringFile::files().find(f);
    return found == AnsweringFile::files().end() ? nullptr : found->second->time;
}

sqlite3_vfs *answeringVfs(sqlite3_vfs *below)
{
    using namespace answeringlayer;
    if (!below)
        return nullptr;
    static std::mutex lock;
    static auto *made = new std::map<sqlite3_vfs *, AnsweringVfs *>;
    const std::lock_guard<std::mutex> guard(lock);
    AnsweringVfs *&shim = (*made)[below];
    if (!shim) {
        shim = new AnsweringVfs;
        passEverythingBelow(shim->over, below,
                            "ovixian-answering-" +
                                std::to_string(reinterpret_cast<std::uintptr_t>(below)));
        sqlite3_vfs &v = shim->over.vfs;
        v.xOpen = &AnsweringVfs::open;
        v.xDelete = &AnsweringVfs::remove;
        v.xAccess = &AnsweringVfs::access;
        sqlite3_vfs_register(&v, 0);
    }
    return &shim->over.vfs;
}

} // namespace jet::detail
