#pragma once

#include <QString>
#include <sys/types.h>

namespace ovix::test {

// Where SQLite keeps its locks of a data file: the bytes from 1 GiB on.
constexpr off_t SqliteLockBytes = 0x40000000;

// Whether another process finds a lock on the bytes of the file [start, start + length)
// that keeps it from writing there: asked from a child process (a fork that only opens
// the file and asks, F_GETLK), so that the locks this process holds count as another
// workstation's. False when the file cannot be opened.
bool LockedForAnotherProcess(const QString &path, off_t start = SqliteLockBytes,
                             off_t length = 512);

// The lock SQLite holds on a data file during a write transaction, held by this process
// (on a descriptor of its own) while the object lives: opening and closing the file
// anywhere else in the process would let go of it. held() is false when it could not be
// taken.
class HeldWriteLock
{
public:
    explicit HeldWriteLock(const QString &path);
    ~HeldWriteLock();
    HeldWriteLock(const HeldWriteLock &) = delete;
    HeldWriteLock &operator=(const HeldWriteLock &) = delete;
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

} // namespace ovix::test
