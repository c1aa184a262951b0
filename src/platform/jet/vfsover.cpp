/*
 * Sets up a sqlite3_vfs that hands its calls on to the VFS below it. passEverythingBelow takes
 * over the sizes and version of that VFS and installs the forwarding functions, each of which
 * finds its target through vfsBelow.
 */
#include "vfsover.h"

#include <algorithm>

namespace jet::detail {

// Kept in a namespace of their own: their names are the C library's.
namespace passbelow {

sqlite3_vfs *under(sqlite3_vfs *v)
{
    return vfsBelow(v);
}

int open(sqlite3_vfs *v, const char *name, sqlite3_file *f, int flags, int *out)
{
    // The target gets its own sqlite3_vfs, not `v`, as its methods may read their own data from
    // it. It also fills in `f` itself, so reads and writes of the opened file go straight to it.
    return under(v)->xOpen(under(v), name, f, flags, out);
}
int remove(sqlite3_vfs *v, const char *name, int syncDir)
{
    return under(v)->xDelete(under(v), name, syncDir);
}
int access(sqlite3_vfs *v, const char *name, int flags, int *out)
{
    return under(v)->xAccess(under(v), name, flags, out);
}
int fullPathname(sqlite3_vfs *v, const char *name, int size, char *out)
{
    return under(v)->xFullPathname(under(v), name, size, out);
}
void *dlOpen(sqlite3_vfs *v, const char *name)
{
    return under(v)->xDlOpen(under(v), name);
}
void dlError(sqlite3_vfs *v, int size, char *out)
{
    under(v)->xDlError(under(v), size, out);
}
void (*dlSym(sqlite3_vfs *v, void *library, const char *symbol))(void)
{
    return under(v)->xDlSym(under(v), library, symbol);
}
void dlClose(sqlite3_vfs *v, void *library)
{
    under(v)->xDlClose(under(v), library);
}
int randomness(sqlite3_vfs *v, int size, char *out)
{
    return under(v)->xRandomness(under(v), size, out);
}
int sleep(sqlite3_vfs *v, int us)
{
    return under(v)->xSleep(under(v), us);
}
int currentTime(sqlite3_vfs *v, double *out)
{
    return under(v)->xCurrentTime(under(v), out);
}
int lastError(sqlite3_vfs *v, int size, char *out)
{
    return under(v)->xGetLastError(under(v), size, out);
}
int currentTimeInt64(sqlite3_vfs *v, sqlite3_int64 *out)
{
    return under(v)->xCurrentTimeInt64(under(v), out);
}

} // namespace passbelow

void passEverythingBelow(VfsOver &over, sqlite3_vfs *below, std::string name)
{
    over.below = below;
    over.name = std::move(name);
    using namespace passbelow;
    sqlite3_vfs &v = over.vfs;
    v = {};
    // Version 3 adds the system call methods, which are not forwarded here: 3 below becomes 2, and
    // 1 stays 1.
    v.iVersion = std::min(below->iVersion, 2);
    v.szOsFile = below->szOsFile;
    v.mxPathname = below->mxPathname;
    // Points into over.name, so `over` must stay where it is, its name unchanged, for as long as
    // SQLite knows this VFS.
    v.zName = over.name.c_str();
    v.xOpen = &open;
    v.xDelete = &remove;
    v.xAccess = &access;
    v.xFullPathname = &fullPathname;
    v.xDlOpen = &dlOpen;
    v.xDlError = &dlError;
    v.xDlSym = &dlSym;
    v.xDlClose = &dlClose;
    v.xRandomness = &randomness;
    v.xSleep = &sleep;
    v.xCurrentTime = &currentTime;
    v.xGetLastError = &lastError;
    if (v.iVersion >= 2)
        v.xCurrentTimeInt64 = &currentTimeInt64;
}

} // namespace jet::detail
