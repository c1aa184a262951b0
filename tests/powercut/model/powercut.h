#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

struct sqlite3_vfs;

namespace ovix::test {

// A power cut as a model of the disk under the program: a SQLite VFS over the default one
// that passes every request on to the real file, and the C library's calls of the
// program's own code that write, sync, truncate or rename a file (a backup's copy, the
// sync of a folder), record for the files of the data file's folder what reached the disk
// for good and what did not yet. Its subfolders are watched too, each with its own changes
// and syncs (a file's name is its path below the folder).
//  - A write, split into the file's sectors, and a truncation wait in the file until its
//    next sync, which makes them lasting.
//  - The folder's entries: a file created, renamed or deleted (through the program's own
//    calls of the C library, or SQLite's) waits in its folder until that folder is synced
//    (a sync of a descriptor of the folder). SQLite's own file layer syncs
//    the folder at the first sync of a journal it opened to create, and at a deletion asked
//    to sync it; the model takes the folder as synced at those two. A file first met
//    through the C library's calls (created outside SQLite) counts as created then.
// At a cut the disk keeps what was synced, a random first part of the folder's changes
// since its sync (the file system journals them in order), and of each file's writes since
// its sync a random subset, sector by sector (a truncation kept or lost as one of them).
// Removals and renames that the program makes through Qt are not seen: a file so removed
// stays on the model's disk. Folders are taken as there (their own making is not modelled).
//
// The cuts fall at random steps (every write, truncation, sync, creation, rename and
// deletion is a step), as many as asked and spread evenly over the steps of a run: their
// disks are kept and looked at once the run is over, each written out as files and opened
// as the program opens a data file. The seed decides the steps and the disks; a run with
// the same seed and the same requests gives the same cuts. No sync of a connection opened
// over the model reaches the real disk, nor one of the program's own of a watched file or
// the folder while the model is in use: the model keeps its own disk, and the real one is
// only what the connections read back. For the tests.
class PowerCut
{
public:
    // What a cut left: each file of the folder by its name.
    struct Disk
    {
        qint64 step = 0;
        int told = 0;      // actions said done before the cut
        int inFlight = -1; // the action under way at the cut, or -1
        std::map<QString, QByteArray> files;
    };

    // Watches the folder of `dataFile` and its subfolders (every file present now taken as
    // lasting, any other when first met), keeping `cuts` of the run's steps.
    PowerCut(const QString &dataFile, quint64 seed, int cuts);
    // Taken off; the connections opened over it must be closed before.
    ~PowerCut();
    PowerCut(const PowerCut &) = delete;
    PowerCut &operator=(const PowerCut &) = delete;

    // Connections opened from now on reach their files through the model (true), or
    // directly again (false).
    void use(bool over);

    // The actions of the run: `begin` gives the action's number; from `done` on it is said
    // done, and every later cut must keep it.
    int begin(const QString &name);
    void done();
    const std::vector<QString> &actions() const { return m_actions; }

    // A last cut after everything (every action said done kept); nothing is watched after.
    void cutNow();
    // Every read and write of the data file and its journal takes `us` more (0: none), as
    // over a slow link. Process-wide; put back to 0 by the test that sets it.
    static void setLinkDelayUs(int us);

    // The steps so far, and the disks the cuts left, in the order of their steps.
    qint64 steps() const;
    std::vector<Disk> disks() const;
    // Writes a disk's files into `folder` (emptied first); false when one could not be written.
    static bool writeOut(const Disk &disk, const QString &folder);

    quint64 seed() const { return m_seed; }

private:
    friend struct PowerCutFile;
    struct Change
    {
        qint64 offset = 0;
        QByteArray bytes;
        bool truncation = false; // to `offset`
    };
    struct File
    {
        QByteArray lasting;
        std::vector<Change> pending;
        QByteArray now() const;
    };
    struct Entry
    {
        QString name;
        int file = -1; // -1: deleted
    };

    // The file's name when it lies in the watched folder, else empty.
    QString watched(const QString &path) const;
    // The model's file of that name: one met for the first time taken from the disk (as
    // lasting when it `existed` before SQLite opened it, else as just created), or made
    // anew when `create`; -1 when there is none.
    int fileOf(const QString &name, bool existed, bool create);
    int adopt(const QString &name, bool lasting);
    void rename(const QString &from, const QString &to);
    void step();
    void write(int file, qint64 offset, const QByteArray &bytes, int sector);
    void truncate(int file, qint64 size);
    void sync(int file, bool folderToo);
    void remove(const QString &name, bool syncFolder);
    void syncFolder(const QString &folder);
    // The folder of a name, relative to the watched one ("" for itself).
    static QString folderOf(const QString &name);
    Disk cut(qint64 step) const;
    static int deleteFile(sqlite3_vfs *vfs, const char *name, int syncDir);
    friend struct CLibrary;

    sqlite3_vfs *m_vfs;
    sqlite3_vfs *m_below;
    std::string m_vfsName;
    QString m_folder; // canonical
    quint64 m_seed;
    int m_cuts;
    mutable std::recursive_mutex m_lock;
    std::mt19937_64 m_pick;
    qint64 m_steps = 0;
    std::vector<File> m_files;
    std::map<QString, int> m_now;     // the file each name holds now
    std::map<QString, int> m_lasting; // and as the folder last synced
    std::vector<Entry> m_folderPending;
    std::vector<QString> m_actions;
    int m_told = 0;
    int m_inFlight = -1;
    std::vector<Disk> m_disks;
    std::atomic<bool> m_over{false}; // after cutNow
};

// While it lives, connections opened reach their files through the model.
class UnderPowerCut
{
public:
    explicit UnderPowerCut(PowerCut &model)
        : m_model(model)
    {
        m_model.use(true);
    }
    ~UnderPowerCut() { m_model.use(false); }
    UnderPowerCut(const UnderPowerCut &) = delete;
    UnderPowerCut &operator=(const UnderPowerCut &) = delete;

private:
    PowerCut &m_model;
};

} // namespace ovix::test
