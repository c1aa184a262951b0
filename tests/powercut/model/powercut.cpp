#include "powercut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <algorithm>

namespace ovix::test {

namespace {

// The path as the model compares it: the folder's canonical path and the file's name.
QString comparable(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

void grow(QByteArray &bytes, qint64 size)
{
    if (bytes.size() < size)
        bytes.append(QByteArray(size - bytes.size(), '\0'));
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Our file: SQLite's own file of the VFS below follows it in the same allocation.
struct PowerCutFile
{
    sqlite3_file base;
    sqlite3_file *real;
    PowerCut *model;
    int file;         // the model's file, -1 for one not watched
    bool syncsFolder; // its next sync syncs the folder too (a journal opened to create)

    static PowerCutFile *of(sqlite3_file *f) { return reinterpret_cast<PowerCutFile *>(f); }
    static sqlite3_file *below(sqlite3_file *f) { return of(f)->real; }

    static int close(sqlite3_file *f)
    {
        sqlite3_file *r = below(f);
        const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
        f->pMethods = nullptr;
        return rc;
    }
    static int read(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
    {
        return below(f)->pMethods->xRead(below(f), buffer, amount, offset);
    }
    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
    {
        const int rc = below(f)->pMethods->xWrite(below(f), buffer, amount, offset);
        if (rc == SQLITE_OK && of(f)->file >= 0)
            of(f)->model->write(of(f)->file, offset,
                                QByteArray(static_cast<const char *>(buffer), amount),
                                below(f)->pMethods->xSectorSize(below(f)));
        return rc;
    }
    static int truncate(sqlite3_file *f, sqlite3_int64 size)
    {
        const int rc = below(f)->pMethods->xTruncate(below(f), size);
        if (rc == SQLITE_OK && of(f)->file >= 0)
            of(f)->model->truncate(of(f)->file, size);
        return rc;
    }
    // The disk of the model is what it records: a sync of the real file would only cost
    // time, so none reaches it (nor the folder's sync that SQLite's file layer makes with it).
    static int sync(sqlite3_file *f, int)
    {
        if (of(f)->file >= 0) {
            of(f)->model->sync(of(f)->file, of(f)->syncsFolder);
            of(f)->syncsFolder = false;
        }
        return SQLITE_OK;
    }
    static int fileSize(sqlite3_file *f, sqlite3_int64 *size)
    {
        return below(f)->pMethods->xFileSize(below(f), size);
    }
    static int lock(sqlite3_file *f, int level)
    {
        return below(f)->pMethods->xLock(below(f), level);
    }
    static int unlock(sqlite3_file *f, int level)
    {
        return below(f)->pMethods->xUnlock(below(f), level);
    }
    static int checkReservedLock(sqlite3_file *f, int *out)
    {
        return below(f)->pMethods->xCheckReservedLock(below(f), out);
    }
    static int fileControl(sqlite3_file *f, int op, void *arg)
    {
        return below(f)->pMethods->xFileControl(below(f), op, arg);
    }
    static int sectorSize(sqlite3_file *f) { return below(f)->pMethods->xSectorSize(below(f)); }
    static int deviceCharacteristics(sqlite3_file *f)
    {
        return below(f)->pMethods->xDeviceCharacteristics(below(f));
    }
    static int shmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
    {
        return below(f)->pMethods->xShmMap(below(f), region, size, extend, out);
    }
    static int shmLock(sqlite3_file *f, int offset, int n, int flags)
    {
        return below(f)->pMethods->xShmLock(below(f), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file *f) { below(f)->pMethods->xShmBarrier(below(f)); }
    static int shmUnmap(sqlite3_file *f, int deleteFlag)
    {
        return below(f)->pMethods->xShmUnmap(below(f), deleteFlag);
    }
    // No memory-mapped access: every write goes through xWrite and is seen.
    static int fetch(sqlite3_file *, sqlite3_int64, int, void **out)
    {
        *out = nullptr;
        return SQLITE_OK;
    }
    static int unfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
    {
        return page ? below(f)->pMethods->xUnfetch(below(f), offset, page) : SQLITE_OK;
    }

    static const sqlite3_io_methods methods;

    static int open(sqlite3_vfs *vfs, const char *name, sqlite3_file *f, int flags, int *outFlags)
    {
        auto *model = static_cast<PowerCut *>(vfs->pAppData);
        auto *file = of(f);
        file->real = reinterpret_cast<sqlite3_file *>(file + 1);
        file->model = model;
        file->file = -1;
        file->syncsFolder = false;
        sqlite3_vfs *below = model->m_below;
        const int rc = below->xOpen(below, name, file->real, flags, outFlags);
        if (rc == SQLITE_OK) {
            if (const int watched = model->watched(name); watched >= 0) {
                file->file = model->fileOf(watched, flags & SQLITE_OPEN_CREATE);
                // As SQLite's own file layer: the folder is synced at the first sync of a
                // journal opened to be created if need be.
                file->syncsFolder = (flags & SQLITE_OPEN_CREATE) &&
                                    (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL |
                                              SQLITE_OPEN_WAL));
            }
        }
        // SQLite calls xClose only on a file whose methods are set.
        f->pMethods = file->real->pMethods ? &methods : nullptr;
        return rc;
    }
};

const sqlite3_io_methods PowerCutFile::methods = {
    3,
    PowerCutFile::close,
    PowerCutFile::read,
    PowerCutFile::write,
    PowerCutFile::truncate,
    PowerCutFile::sync,
    PowerCutFile::fileSize,
    PowerCutFile::lock,
    PowerCutFile::unlock,
    PowerCutFile::checkReservedLock,
    PowerCutFile::fileControl,
    PowerCutFile::sectorSize,
    PowerCutFile::deviceCharacteristics,
    PowerCutFile::shmMap,
    PowerCutFile::shmLock,
    PowerCutFile::shmBarrier,
    PowerCutFile::shmUnmap,
    PowerCutFile::fetch,
    PowerCutFile::unfetch,
};

QByteArray PowerCut::File::now() const
{
    QByteArray bytes = lasting;
    for (const Change &c : pending) {
        if (c.truncation) {
            grow(bytes, c.offset);
            bytes.truncate(c.offset);
        } else {
            grow(bytes, c.offset + c.bytes.size());
            bytes.replace(c.offset, c.bytes.size(), c.bytes);
        }
    }
    return bytes;
}

PowerCut::PowerCut(const QString &dataFile, quint64 seed, int cuts)
    : m_vfs(new sqlite3_vfs)
    , m_below(sqlite3_vfs_find(nullptr))
    , m_vfsName("ovixian-powercut-" + std::to_string(reinterpret_cast<quintptr>(this)))
    , m_seed(seed)
    , m_cuts(std::max(cuts, 1))
    , m_pick(seed)
{
    m_names[0] = comparable(dataFile);
    m_names[1] = m_names[0] + QStringLiteral("-journal");
    for (int n = 0; n < 2; ++n) {
        if (QFileInfo::exists(m_names[n])) {
            m_files.push_back({readWhole(m_names[n]), {}});
            m_now[n] = m_lasting[n] = int(m_files.size()) - 1;
        }
    }
    *m_vfs = *m_below;
    m_vfs->iVersion = std::min(m_below->iVersion, 3);
    m_vfs->zName = m_vfsName.c_str();
    m_vfs->szOsFile = int(sizeof(PowerCutFile)) + m_below->szOsFile;
    m_vfs->xOpen = PowerCutFile::open;
    m_vfs->xDelete = PowerCut::deleteFile;
    m_vfs->pAppData = this;
    m_vfs->pNext = nullptr;
    sqlite3_vfs_register(m_vfs, 0);
}

PowerCut::~PowerCut()
{
    if (sqlite3_vfs_find(nullptr) == m_vfs)
        sqlite3_vfs_register(m_below, 1);
    sqlite3_vfs_unregister(m_vfs);
    delete m_vfs;
}

void PowerCut::use(bool over)
{
    sqlite3_vfs_register(over ? m_vfs : m_below, 1);
}

int PowerCut::begin(const QString &name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_actions.push_back(name);
    m_inFlight = int(m_actions.size()) - 1;
    return m_inFlight;
}

void PowerCut::done()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_told = int(m_actions.size());
    m_inFlight = -1;
}

void PowerCut::cutNow()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_disks.push_back(cut(m_steps));
}

qint64 PowerCut::steps() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_steps;
}

std::vector<PowerCut::Disk> PowerCut::disks() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<Disk> disks = m_disks;
    std::stable_sort(disks.begin(), disks.end(),
                     [](const Disk &a, const Disk &b) { return a.step < b.step; });
    return disks;
}

bool PowerCut::writeOut(const Disk &disk, const QString &folder)
{
    QDir dir(folder);
    dir.removeRecursively();
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    for (const auto &[name, bytes] : disk.files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

int PowerCut::watched(const char *path) const
{
    if (!path)
        return -1;
    const QString name = comparable(QString::fromUtf8(path));
    for (int n = 0; n < 2; ++n)
        if (name == m_names[n])
            return n;
    return -1;
}

int PowerCut::fileOf(int name, bool create)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_now[name] >= 0 || !create)
        return m_now[name];
    step();
    m_files.push_back({});
    m_now[name] = int(m_files.size()) - 1;
    m_folderPending.push_back({m_names[name], m_now[name]});
    return m_now[name];
}

// Every step may be a cut: the disks of `m_cuts` steps drawn evenly from all of them so far
// (each step's chance of being among them the same, however many come).
void PowerCut::step()
{
    ++m_steps;
    if (qint64(m_disks.size()) < m_cuts) {
        m_disks.push_back(cut(m_steps));
        return;
    }
    const quint64 slot = m_pick() % quint64(m_steps);
    if (slot < quint64(m_cuts))
        m_disks[slot] = cut(m_steps);
}

void PowerCut::write(int file, qint64 offset, const QByteArray &bytes, int sector)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    step();
    sector = std::max(sector, 512);
    for (qint64 at = 0; at < bytes.size();) {
        const qint64 end = std::min<qint64>(bytes.size(), ((offset + at) / sector + 1) * sector - offset);
        m_files[file].pending.push_back({offset + at, bytes.mid(at, end - at), false});
        at = end;
    }
}

void PowerCut::truncate(int file, qint64 size)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    step();
    m_files[file].pending.push_back({size, {}, true});
}

void PowerCut::sync(int file, bool folderToo)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    step();
    m_files[file].lasting = m_files[file].now();
    m_files[file].pending.clear();
    if (folderToo)
        syncFolder();
}

void PowerCut::remove(int name, bool syncFolderToo)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    step();
    m_now[name] = -1;
    m_folderPending.push_back({m_names[name], -1});
    if (syncFolderToo)
        syncFolder();
}

void PowerCut::syncFolder()
{
    for (int n = 0; n < 2; ++n)
        m_lasting[n] = m_now[n];
    m_folderPending.clear();
}

PowerCut::Disk PowerCut::cut(qint64 step) const
{
    std::mt19937_64 chance(m_seed ^ (quint64(step) * 0x9e3779b97f4a7c15ull));
    Disk disk;
    disk.step = step;
    disk.told = m_told;
    disk.inFlight = m_inFlight;
    int held[2] = {m_lasting[0], m_lasting[1]};
    const size_t kept = size_t(chance() % (m_folderPending.size() + 1));
    for (size_t i = 0; i < kept; ++i)
        held[m_folderPending[i].name == m_names[0] ? 0 : 1] = m_folderPending[i].file;
    for (int n = 0; n < 2; ++n) {
        if (held[n] < 0)
            continue;
        File file{m_files[size_t(held[n])].lasting, {}};
        for (const Change &c : m_files[size_t(held[n])].pending)
            if (chance() & 1)
                file.pending.push_back(c);
        disk.files[QFileInfo(m_names[n]).fileName()] = file.now();
    }
    return disk;
}

int PowerCut::deleteFile(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    auto *model = static_cast<PowerCut *>(vfs->pAppData);
    const int rc = model->m_below->xDelete(model->m_below, name, 0);
    if (const int watched = model->watched(name); watched >= 0 && rc == SQLITE_OK)
        model->remove(watched, syncDir);
    return rc;
}

} // namespace ovix::test
