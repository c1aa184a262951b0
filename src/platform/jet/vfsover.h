#pragma once

#include <sqlite3.h>

#include <string>

namespace jet::detail {

// The head of a VFS of ours over another (the held journal's, the answering layer's): it is
// the first member of the layer's own struct, so that SQLite's `sqlite3_vfs *` is the layer's.
struct VfsOver
{
    sqlite3_vfs vfs;
    sqlite3_vfs *below;
    std::string name;
};

inline sqlite3_vfs *vfsBelow(sqlite3_vfs *v)
{
    return reinterpret_cast<VfsOver *>(v)->below;
}

// Makes `over` a VFS named `name` over `below` whose every call goes straight below; the
// layer then puts its own opens, deletions and looks in their place and registers it.
void passEverythingBelow(VfsOver &over, sqlite3_vfs *below, std::string name);

} // namespace jet::detail
