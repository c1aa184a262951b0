#pragma once

#include <QString>
#include <functional>

struct sqlite3;

namespace jet::detail {

// How a backup steps through the source. Each step holds the source's read lock for a
// few hundred pages only, so that other workstations commit between steps. A commit of
// another connection makes SQLite start a stepped copy over; after `restarts` of them
// the file is copied as it lies, in steps of the same size, each step noting the file's
// change counter. When no commit came between the first step and a last look under the
// read lock, the copy is complete as it is; otherwise the file is read once more under
// one read lock, and what changed meanwhile (weighed against what each step wrote) is
// written again into the copy. That lock is held for as long as reading the file takes:
// meanwhile the other workstations' saves and opens wait it out instead of giving up
// (LongHold). (A source whose file alone does not hold its data, in a transaction of its
// own or with a write-ahead log, is copied by SQLite in one step instead.)
//
// Every wait of a backup for another connection's lock is bounded in real time: twice
// the busy timeout for a step, four times for the copy in one step or the last pass.
struct CopySteps
{
    // Pages per step; the file as it lies is copied in steps of as many 4 KiB blocks.
    int pages = 256;
    // The pause after each step, in which a workstation waiting to commit takes the file.
    int pauseMs = 1;
    int restarts = 3;
    // Called between two steps with the number of restarts so far (tests and benchmarks
    // write and watch there).
    std::function<void(int restarts)> between;
    // Called once under the read lock of the last look at the file (tests hold it there).
    std::function<void()> underLock;
    // Called after each chunk that the last pass reads (tests make the pass slow there).
    std::function<void(int chunk)> inPass;
    // Called once the last look has let go of its read lock, with how long it held it, in
    // ms: from the lock taken to the lock let go, the last pass included when there is one
    // (benchmarks set the waits of others beside it).
    std::function<void(qint64 heldMs)> lastLockHeld;
    // Called each time a step of the copy finds the source locked, before it is tried again
    // or given up (tests count the tries of a wait there).
    std::function<void()> foundLocked;
};

// Copies the open database to `target` with SQLite's online backup, so that the copy
// is consistent while other connections use the file. The copy is written beside the
// target under a temporary name ("<target>.XXXXXX.part", with the source file's
// permissions), synced to disk, given to `check` when there is one, and moved into place
// only when it is complete and checked: an existing file at `target` is replaced only by
// a good copy, and the journal of the file it replaces goes with it. Throws jet::Error.
void backupDatabase(sqlite3 *source, const QString &target,
                    const std::function<void(const QString &copy)> &check = {},
                    const CopySteps &steps = {});

// Writes the whole content of the data file at `source` into the open database `target`
// with SQLite's backup, which takes the target's write lock (waiting as its statements
// do) and writes through the target's own journal. Throws jet::Error; locked() when
// another connection held the target.
void restoreDatabase(sqlite3 *target, const QString &source);

// Syncs that make a copy survive a power cut once it is said to be done: a file's content
// (through a descriptor of ours, or through SQLite's own handle of an open database, whose
// locks a descriptor of ours closed would let go of), and the names in the folder that holds
// a file (an entry made, replaced or removed there). Every sync of a backup or a restore
// goes through these: the copy's content before it takes the target's name (and so before
// the file there goes), the folder after; a restored file and its folder before the
// restore returns. Failures throw jet::Error.
enum class Synced { File, Folder };
void syncFile(int fd, const QString &path);
void syncFolderOf(const QString &path);
// The file of the open database `db` and its folder, in that order.
void syncFileAndFolder(sqlite3 *db);
// Called after each of those syncs has returned, with what was synced and the path of the
// file (the file in the folder, for a folder); tests and the power-cut model watch here. An
// empty one removes it.
void setSyncObserver(std::function<void(Synced what, const QString &path)> observer);

// Removes from a folder what a killed backup or restore left: partial copies
// ("*.XXXXXX.part", and "*.XXXXXX.copy" of earlier versions), their journals, and the
// empty "*.XXXXXX.new" a copy is created as before it takes its name. A copy that a
// running backup is still writing is held under a lock and stays; a file with such a
// name that is neither empty, a database nor a journal is not one of ours.
void removeLeftoverCopies(const QString &folder);

} // namespace jet::detail
