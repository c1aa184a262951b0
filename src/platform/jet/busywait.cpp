#include "busywait.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>
#include <unordered_map>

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

void installBusyWait(sqlite3 *db, const QString &path, int timeoutMs)
{
    auto *wait = new Wait;
    wait->timeoutMs = std::max(timeoutMs, 0);
    wait->deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    // Without a descriptor of its own the connection still waits, unmarked.
    wait->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    {
        std::lock_guard<std::mutex> guard(waitsLock());
        if (const auto it = waits().find(db); it != waits().end()) {
            if (it->second->fd >= 0)
                ::close(it->second->fd);
            delete it->second;
        }
        waits()[db] = wait;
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
    if (wait->fd >= 0)
        ::close(wait->fd);
    delete wait;
}

void yieldAfterCommit(sqlite3 *db)
{
    const Wait *wait = waitOf(db);
    if (wait && markedByAnother(wait->fd, WaitMarkByte))
        sqlite3_sleep(TurnMs);
}

LongHold::LongHold(const QString &path)
    : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
{
    if (m_fd >= 0)
        setMark(m_fd, LongHoldByte, F_RDLCK);
}

LongHold::~LongHold()
{
    if (m_fd >= 0)
        ::close(m_fd);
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
