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

} // namespace ovix::test
