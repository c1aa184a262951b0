#include "busywait.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jet::detail {

namespace {

// Past SQLite's lock bytes (the pending byte at 1 GiB, the reserved byte and 510 shared
// bytes after it), in the same page, which SQLite never uses for data.
constexpr off_t WaitMarkByte = 0x40000000 + 1024;
constexpr off_t LongHoldByte = WaitMarkByte + 1;
// The longest a wait goes on past its timeout for another connection's long hold.
constexpr qint64 LongestWaitOutMs = 10 * 60 * 1000;

// The pause of a waiter between two tries: a millisecond for the first tenth of a second,
// two afterwards.
constexpr int FirstPauseMs = 1;
constexpr int LaterPauseMs = 2;
constexpr qint64 FirstPausesForMs = 100;
// The pause of a committer that finds a waiter: longer than a waiter's pause.
constexpr int TurnMs = LaterPauseMs + 1;

struct Wait
{
    int timeoutMs = 0;
    int fd = -1;             // our own descriptor of the file, for the mark
    QDeadlineTimer deadline; // of a BusyDeadline; forever when none
    QElapsedTimer waited;    // since the first try of the lock being waited for
};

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

bool setMark(int fd, off_t byte, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether another descriptor than fd holds a mark on the byte.
bool markedByAnother(int fd, off_t byte)
{
    if (fd < 0)
        return false;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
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

int busyWait(void *arg, int tries)
{
    auto *wait = static_cast<Wait *>(arg);
    if (tries == 0)
        wait->waited.start();
    const qint64 waited = wait->waited.elapsed();
    qint64 left = wait->timeoutMs - waited;
    if (left <= 0 && waited < LongestWaitOutMs && markedByAnother(wait->fd, LongHoldByte))
        left = LaterPauseMs;
    if (!wait->deadline.isForever())
        left = std::min(left, wait->deadline.remainingTime());
    if (left <= 0)
        return 0;
    const int pause =
        int(std::min<qint64>(waited < FirstPausesForMs ? FirstPauseMs : LaterPauseMs, left));
    const bool marked = wait->fd >= 0 && setMark(wait->fd, WaitMarkByte, F_RDLCK);
    sqlite3_sleep(pause);
    if (marked)
        setMark(wait->fd, WaitMarkByte, F_UNLCK);
    return 1;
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
    return ::open(name.constData(), O_RDONLY | O_CLOEXEC);
}

void giveBackFileDescriptor(int fd)
{
    if (fd < 0)
        return;
    setMark(fd, WaitMarkByte, F_UNLCK);
    setMark(fd, LongHoldByte, F_UNLCK);
    struct stat file = {};
    if (::fstat(fd, &file) != 0)
        return; // kept open, for the reason above
    std::lock_guard<std::mutex> guard(spareLock());
    spares()[{file.st_dev, file.st_ino}].push_back(fd);
}

void installBusyWait(sqlite3 *db, const QString &path, int timeoutMs)
{
    auto *wait = new Wait;
    wait->timeoutMs = std::max(timeoutMs, 0);
    wait->deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    // Without a descriptor of its own the connection still waits, unmarked.
    wait->fd = takeFileDescriptor(path);
    Wait *replaced = nullptr;
    {
        std::lock_guard<std::mutex> guard(waitsLock());
        if (const auto it = waits().find(db); it != waits().end())
            replaced = it->second;
        waits()[db] = wait;
    }
    if (replaced) {
        giveBackFileDescriptor(replaced->fd);
        delete replaced;
    }
    sqlite3_busy_handler(db, busyWait, wait);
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
    giveBackFileDescriptor(wait->fd);
    delete wait;
}

void yieldAfterCommit(sqlite3 *db)
{
    const Wait *wait = waitOf(db);
    if (wait && markedByAnother(wait->fd, WaitMarkByte))
        sqlite3_sleep(TurnMs);
}

LongHold::LongHold(const QString &path)
    : m_fd(takeFileDescriptor(path))
{
    if (m_fd >= 0)
        setMark(m_fd, LongHoldByte, F_RDLCK);
}

LongHold::~LongHold()
{
    giveBackFileDescriptor(m_fd);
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
