#pragma once

#include <QString>
#include <sys/types.h>

// The gate below every open of the process. A descriptor of an open data file that anything
// but SQLite opened and closed would let go of every lock the process holds on the file,
// the transactions of its connections included, whatever library opened it (Qt, the
// picture libraries, the C++ streams, the web engine's threads) and by whatever name. So
// the process has its own open, openat, creat, fopen and freopen (the 64-bit and fortified
// forms too), defined here and exported from every executable that links the engine, so
// that the C library's callers in every library reach them first. Each refuses a file that
// names an open data file or one of its journals (device and inode; a journal not there yet
// by its name in the file's folder) with EACCES before any descriptor is made, and passes
// every other call to the C library's own function. SQLite is given the C library's own
// open before the first connection opens; the engine's own descriptors of the file come
// from openBelowGate.
namespace jet::detail {

// Known to the gate while the connection `owner` has the data file at `path` open; a file
// open on several connections is refused until the last of them is closed.
void gateDataFile(const void *owner, const QString &path);
void ungateDataFile(const void *owner);
// How many connections of this process have the file that `owner` registered open, `owner`
// among them (0 when it registered none).
int connectionsOfProcess(const void *owner);

// Makes SQLite open its files with the C library's own open, past the gate. Before the
// first connection opens; once is enough.
void keepSqliteBelowGate();

// The C library's own open, past the gate: for the engine's descriptors of its data file
// (and a test that stands in for another program).
int openBelowGate(const char *path, int flags, mode_t mode = 0);

// Whether the gate refuses opening `path` (relative to `dirfd`) with `flags`.
bool gateRefuses(int dirfd, const char *path, int flags);

} // namespace jet::detail
