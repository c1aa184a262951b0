#include "filegate.h"

#include "platform/jet/sql/error.h"
#include "platform/os/datafileguard.h"

#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace jet::detail {

namespace {

// The files open now, read by every open of the process without a lock: a slot holds a
// file while a connection has it open. What a slot points to is never freed, so that a
// check under way never reads a file's identity taken away meanwhile; a file opened again
// takes the identity it had.
constexpr size_t Slots = 256;
std::atomic<const os::DataFileIdentity *> openFiles[Slots];
std::atomic<size_t> slotsInUse{0}; // the slots below this one are read

struct Registry
{
    std::mutex lock;
    std::vector<std::unique_ptr<os::DataFileIdentity>> known;
    size_t connections[Slots] = {};
    std::map<const void *, size_t> slotOf;
};

bool sameFile(const os::DataFileIdentity &a, const os::DataFileIdentity &b)
{
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode &&
           a.folderExists == b.folderExists && a.folderDevice == b.folderDevice &&
           a.folderInode == b.folderInode && a.name == b.name && a.journals[0] == b.journals[0];
}

Registry &registry()
{
    // Never destroyed: opens of other threads go on while the process ends.
    static Registry *instance = [] {
        auto *r = new Registry;
        // A child forked while another thread changes the files open would find the lock
        // held by a thread it does not have.
        pthread_atfork([] { registry().lock.lock(); }, [] { registry().lock.unlock(); },
                       [] { registry().lock.unlock(); });
        return r;
    }();
    return *instance;
}

// The C library's own functions, found once (the first call may come before main).
template <typename F> F real(std::atomic<void *> &found, const char *name)
{
    void *f = found.load(std::memory_order_acquire);
    if (!f) {
        f = ::dlsym(RTLD_NEXT, name);
        found.store(f, std::memory_order_release);
    }
    return reinterpret_cast<F>(f);
}

using OpenFn = int (*)(const char *, int, ...);
using OpenAtFn = int (*)(int, const char *, int, ...);
using FortifiedOpenFn = int (*)(const char *, int);
using FortifiedOpenAtFn = int (*)(int, const char *, int);
using CreatFn = int (*)(const char *, mode_t);
using FopenFn = FILE *(*)(const char *, const char *);
using FreopenFn = FILE *(*)(const char *, const char *, FILE *);

std::atomic<void *> realOpen, realOpen64, realOpenat, realOpenat64, realFopen, realFopen64,
    realFreopen, realFreopen64, realCreat, realCreat64, realOpen2, realOpen64_2, realOpenat2,
    realOpenat64_2;

bool needsMode(int flags)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

int refused()
{
    errno = EACCES;
    return -1;
}

// Refuses opening a file of the gate; otherwise has `call` call the C library's function
// `name`, or makes the system call itself when the C library has none.
template <typename F, typename Call>
int gated(std::atomic<void *> &found, const char *name, int dirfd, const char *path, int flags,
          mode_t mode, Call call)
{
    if (gateRefuses(dirfd, path, flags))
        return refused();
    if (const auto f = real<F>(found, name))
        return call(f);
    return int(::syscall(SYS_openat, dirfd, path, flags, mode));
}

// What fopen's mode makes of a file not there.
int fopenFlags(const char *mode)
{
    return mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a')) ? O_CREAT : 0;
}

FILE *fopenVia(std::atomic<void *> &found, const char *name, const char *path, const char *mode)
{
    if (gateRefuses(AT_FDCWD, path, fopenFlags(mode))) {
        errno = EACCES;
        return nullptr;
    }
    if (const auto f = real<FopenFn>(found, name))
        return f(path, mode);
    errno = ENOSYS;
    return nullptr;
}

FILE *freopenVia(std::atomic<void *> &found, const char *name, const char *path, const char *mode,
                 FILE *stream)
{
    if (path && gateRefuses(AT_FDCWD, path, fopenFlags(mode))) {
        // As a failed reopen leaves it: the stream given is closed.
        if (stream)
            std::fclose(stream);
        errno = EACCES;
        return nullptr;
    }
    if (const auto f = real<FreopenFn>(found, name))
        return f(path, mode, stream);
    errno = ENOSYS;
    return nullptr;
}

// SQLite's open, without the variable arguments of the C library's.
int sqliteOpen(const char *path, int flags, int mode)
{
    return openBelowGate(path, flags, mode_t(mode));
}

} // namespace

void gateDataFile(const void *owner, const QString &path)
{
    // By the name SQLite gives it, whose journals are named after it: links resolved.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const os::DataFileIdentity file =
        os::identifyDataFile(canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical);
    ungateDataFile(owner);
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    size_t slot = Slots;
    for (size_t i = 0; i < Slots && slot == Slots; ++i)
        if (r.connections[i] > 0 && sameFile(*openFiles[i].load(), file))
            slot = i;
    if (slot == Slots) {
        for (size_t i = 0; i < Slots && slot == Slots; ++i)
            if (r.connections[i] == 0)
                slot = i;
        if (slot == Slots)
            throw Error(err::Unspecified, QStringLiteral("Too many data files are open."));
        const os::DataFileIdentity *identity = nullptr;
        for (const auto &k : r.known)
            if (sameFile(*k, file))
                identity = k.get();
        if (!identity) {
            r.known.push_back(std::make_unique<os::DataFileIdentity>(file));
            identity = r.known.back().get();
        }
        openFiles[slot].store(identity, std::memory_order_release);
        if (slot >= slotsInUse.load())
            slotsInUse.store(slot + 1, std::memory_order_release);
    }
    ++r.connections[slot];
    r.slotOf[owner] = slot;
}

void ungateDataFile(const void *owner)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.slotOf.find(owner);
    if (it == r.slotOf.end())
        return;
    const size_t slot = it->second;
    r.slotOf.erase(it);
    if (--r.connections[slot] > 0)
        return;
    openFiles[slot].store(nullptr, std::memory_order_release);
    size_t inUse = slotsInUse.load();
    while (inUse > 0 && r.connections[inUse - 1] == 0)
        --inUse;
    slotsInUse.store(inUse, std::memory_order_release);
}

int connectionsOfProcess(const void *owner)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.slotOf.find(owner);
    return it == r.slotOf.end() ? 0 : r.connections[it->second];
}

void keepSqliteBelowGate()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        // The unix VFSs share one table of system calls.
        if (sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr); vfs && vfs->xSetSystemCall)
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&sqliteOpen));
    });
}

int openBelowGate(const char *path, int flags, mode_t mode)
{
    if (const auto f = real<OpenFn>(realOpen, "open"))
        return f(path, flags, mode);
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

bool gateRefuses(int dirfd, const char *path, int flags)
{
    const size_t inUse = slotsInUse.load(std::memory_order_acquire);
    if (inUse == 0 || !path)
        return false;
    const os::DataFileIdentity *open[Slots];
    size_t count = 0;
    for (size_t i = 0; i < inUse; ++i)
        if (const os::DataFileIdentity *file = openFiles[i].load(std::memory_order_acquire))
            open[count++] = file;
    return count > 0 && os::namesDataFile(dirfd, path, open, count, (flags & O_CREAT) != 0);
}

} // namespace jet::detail

// The process's own functions, by the C library's names. The names are given as the
// symbols' (asm labels), so that the headers' declarations (redirected to the 64-bit
// names, or fortified) do not meet them. This file is compiled alone: the engine's names
// are used here as they are.
using namespace jet::detail;

extern "C" {

// Named by the linker, so that every executable that links the engine takes this file.
void ovixFileGate()
{}

int ovixOpen(const char *path, int flags, ...) __asm__("open");
int ovixOpen64(const char *path, int flags, ...) __asm__("open64");
int ovixOpenat(int dirfd, const char *path, int flags, ...) __asm__("openat");
int ovixOpenat64(int dirfd, const char *path, int flags, ...) __asm__("openat64");
int ovixCreat(const char *path, mode_t mode) __asm__("creat");
int ovixCreat64(const char *path, mode_t mode) __asm__("creat64");
FILE *ovixFopen(const char *path, const char *mode) __asm__("fopen");
FILE *ovixFopen64(const char *path, const char *mode) __asm__("fopen64");
FILE *ovixFreopen(const char *path, const char *mode, FILE *stream) __asm__("freopen");
FILE *ovixFreopen64(const char *path, const char *mode, FILE *stream) __asm__("freopen64");
int ovixOpen2(const char *path, int flags) __asm__("__open_2");
int ovixOpen64_2(const char *path, int flags) __asm__("__open64_2");
int ovixOpenat2(int dirfd, const char *path, int flags) __asm__("__openat_2");
int ovixOpenat64_2(int dirfd, const char *path, int flags) __asm__("__openat64_2");

#define OVIX_MODE_ARGUMENT(flags, mode)                                                            \
    mode_t mode = 0;                                                                               \
    if (needsMode(flags)) {                                                                        \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        mode = va_arg(arguments, mode_t);                                                          \
        va_end(arguments);                                                                         \
    }

int ovixOpen(const char *path, int flags, ...)
{
    OVIX_MODE_ARGUMENT(flags, mode)
    return gated<OpenFn>(realOpen, "open", AT_FDCWD, path, flags, mode,
                         [&](OpenFn f) { return f(path, flags, mode); });
}

int ovixOpen64(const char *path, int flags, ...)
{
    OVIX_MODE_ARGUMENT(flags, mode)
    return gated<OpenFn>(realOpen64, "open64", AT_FDCWD, path, flags, mode,
                         [&](OpenFn f) { return f(path, flags, mode); });
}

int ovixOpenat(int dirfd, const char *path, int flags, ...)
{
    OVIX_MODE_ARGUMENT(flags, mode)
    return gated<OpenAtFn>(realOpenat, "openat", dirfd, path, flags, mode,
                           [&](OpenAtFn f) { return f(dirfd, path, flags, mode); });
}

int ovixOpenat64(int dirfd, const char *path, int flags, ...)
{
    OVIX_MODE_ARGUMENT(flags, mode)
    return gated<OpenAtFn>(realOpenat64, "openat64", dirfd, path, flags, mode,
                           [&](OpenAtFn f) { return f(dirfd, path, flags, mode); });
}

#undef OVIX_MODE_ARGUMENT

int ovixCreat(const char *path, mode_t mode)
{
    return gated<CreatFn>(realCreat, "creat", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode,
                          [&](CreatFn f) { return f(path, mode); });
}

int ovixCreat64(const char *path, mode_t mode)
{
    return gated<CreatFn>(realCreat64, "creat64", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC,
                          mode, [&](CreatFn f) { return f(path, mode); });
}

FILE *ovixFopen(const char *path, const char *mode)
{
    return fopenVia(realFopen, "fopen", path, mode);
}

FILE *ovixFopen64(const char *path, const char *mode)
{
    return fopenVia(realFopen64, "fopen64", path, mode);
}

FILE *ovixFreopen(const char *path, const char *mode, FILE *stream)
{
    return freopenVia(realFreopen, "freopen", path, mode, stream);
}

FILE *ovixFreopen64(const char *path, const char *mode, FILE *stream)
{
    return freopenVia(realFreopen64, "freopen64", path, mode, stream);
}

// The fortified forms, called without a mode.
int ovixOpen2(const char *path, int flags)
{
    return gated<FortifiedOpenFn>(realOpen2, "__open_2", AT_FDCWD, path, flags, 0,
                                  [&](FortifiedOpenFn f) { return f(path, flags); });
}

int ovixOpen64_2(const char *path, int flags)
{
    return gated<FortifiedOpenFn>(realOpen64_2, "__open64_2", AT_FDCWD, path, flags, 0,
                                  [&](FortifiedOpenFn f) { return f(path, flags); });
}

int ovixOpenat2(int dirfd, const char *path, int flags)
{
    return gated<FortifiedOpenAtFn>(realOpenat2, "__openat_2", dirfd, path, flags, 0,
                                    [&](FortifiedOpenAtFn f) { return f(dirfd, path, flags); });
}

int ovixOpenat64_2(int dirfd, const char *path, int flags)
{
    return gated<FortifiedOpenAtFn>(realOpenat64_2, "__openat64_2", dirfd, path, flags, 0,
                                    [&](FortifiedOpenAtFn f) { return f(dirfd, path, flags); });
}

} // extern "C"
