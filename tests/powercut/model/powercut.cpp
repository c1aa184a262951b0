#include <atomic>
#include <chrono>
#include <thread>
#include "powercut.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovix::test {

namespace {

// A request's time over a link (PowerCut::setLinkDelayUs): the engine's ways for a slow link
// run under the cuts.
std::atomic<int> linkDelayUs{0};
void linkDelay()
{
    if (const int us = linkDelayUs.load())
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// The model in use, for the C library's calls of the program's own code.
std::atomic<PowerCut *> inUse{nullptr};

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
        linkDelay();
        return below(f)->pMethods->xRead(below(f), buffer, amount, offset);
    }
    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
    {
        linkDelay();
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
        const QString watched = name ? model->watched(QString::fromUtf8(name)) : QString();
        const bool existed = !watched.isEmpty() && QFileInfo::exists(QString::fromUtf8(name));
        const int rc = below->xOpen(below, name, file->real, flags, outFlags);
        if (rc == SQLITE_OK) {
            if (!watched.isEmpty()) {
                file->file = model->fileOf(watched, existed, flags & SQLITE_OPEN_CREATE);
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
    , m_folder(QFileInfo(comparable(dataFile)).path())
    , m_seed(seed)
    , m_cuts(std::max(cuts, 1))
    , m_pick(seed)
{
    // Every file of the folder and its subfolders present now is on the disk for good.
    QDirIterator present(m_folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (present.hasNext())
        adopt(QDir(m_folder).relativeFilePath(present.next()), true);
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
    PowerCut *self = this;
    inUse.compare_exchange_strong(self, nullptr);
    if (sqlite3_vfs_find(nullptr) == m_vfs)
        sqlite3_vfs_register(m_below, 1);
    sqlite3_vfs_unregister(m_vfs);
    delete m_vfs;
}

void PowerCut::use(bool over)
{
    sqlite3_vfs_register(over ? m_vfs : m_below, 1);
    inUse = over ? this : nullptr;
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
    // The disks are looked at below the folder from now on: nothing more is watched.
    m_over = true;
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
        if (!dir.mkpath(QFileInfo(dir.filePath(name)).path()))
            return false;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

QString PowerCut::watched(const QString &path) const
{
    if (m_over)
        return QString();
    const QString full = comparable(path);
    return full.startsWith(m_folder + QLatin1Char('/')) ? full.mid(m_folder.size() + 1)
                                                        : QString();
}

QString PowerCut::folderOf(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : name.left(slash);
}

int PowerCut::adopt(const QString &name, bool lasting)
{
    m_files.push_back({readWhole(m_folder + QLatin1Char('/') + name), {}});
    const int file = int(m_files.size()) - 1;
    m_now[name] = file;
    if (lasting)
        m_lasting[name] = file;
    else
        m_folderPending.push_back({name, file});
    return file;
}

int PowerCut::fileOf(const QString &name, bool existed, bool create)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (const auto known = m_now.find(name); known != m_now.end())
        return known->second;
    if (existed)
        return adopt(name, true);
    if (!create)
        return -1;
    step();
    m_files.push_back({});
    m_now[name] = int(m_files.size()) - 1;
    m_folderPending.push_back({name, m_now[name]});
    return m_now[name];
}

void PowerCut::rename(const QString &from, const QString &to)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    step();
    const auto known = m_now.find(from);
    const int file = known != m_now.end() ? known->second : adopt(from, false);
    m_now.erase(from);
    m_now[to] = file;
    m_folderPending.push_back({to, file});
    m_folderPending.push_back({from, -1});
}

// Every step may be a cut: the disks of `m_cuts` steps drawn evenly from all of them so far
// (each step's chance of being among them the same, however many come).
void PowerCut::setLinkDelayUs(int us)
{
    linkDelayUs = us;
}

void PowerCut::step()
{
    if (m_over)
        return;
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
        syncFolder(QString());
}

void PowerCut::remove(const QString &name, bool syncFolderToo)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    step();
    m_now.erase(name);
    m_folderPending.push_back({name, -1});
    if (syncFolderToo)
        syncFolder(folderOf(name));
}

void PowerCut::syncFolder(const QString &folder)
{
    std::vector<Entry> others;
    for (const Entry &e : m_folderPending) {
        if (folderOf(e.name) != folder)
            others.push_back(e);
        else if (e.file < 0)
            m_lasting.erase(e.name);
        else
            m_lasting[e.name] = e.file;
    }
    m_folderPending = std::move(others);
}

PowerCut::Disk PowerCut::cut(qint64 step) const
{
    std::mt19937_64 chance(m_seed ^ (quint64(step) * 0x9e3779b97f4a7c15ull));
    Disk disk;
    disk.step = step;
    disk.told = m_told;
    disk.inFlight = m_inFlight;
    std::map<QString, int> held = m_lasting;
    // Of each folder's changes since its sync, a first part in their order.
    std::map<QString, std::vector<const Entry *>> byFolder;
    for (const Entry &e : m_folderPending)
        byFolder[folderOf(e.name)].push_back(&e);
    for (const auto &[folder, changes] : byFolder) {
        const size_t kept = size_t(chance() % (changes.size() + 1));
        for (size_t i = 0; i < kept; ++i) {
            if (changes[i]->file < 0)
                held.erase(changes[i]->name);
            else
                held[changes[i]->name] = changes[i]->file;
        }
    }
    for (const auto &[name, index] : held) {
        File file{m_files[size_t(index)].lasting, {}};
        for (const Change &c : m_files[size_t(index)].pending)
            if (chance() & 1)
                file.pending.push_back(c);
        disk.files[name] = file.now();
    }
    return disk;
}

int PowerCut::deleteFile(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    auto *model = static_cast<PowerCut *>(vfs->pAppData);
    const int rc = model->m_below->xDelete(model->m_below, name, 0);
    if (const QString watched = model->watched(QString::fromUtf8(name));
        !watched.isEmpty() && rc == SQLITE_OK)
        model->remove(watched, syncDir);
    return rc;
}

// The C library's calls of the program's own code (the engine's backup, a sync of a
// folder) on the files of the watched folder, recorded as the VFS records SQLite's. Only
// the executable's own code reaches these definitions: they are not exported, so SQLite's
// and Qt's calls go to the C library's as before.
struct CLibrary
{
    template <typename Function> static Function real(const char *name)
    {
        return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
    }

    static QString pathOf(int fd)
    {
        char link[64], path[PATH_MAX];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, path, sizeof path - 1);
        if (n <= 0)
            return {};
        const QString named = QFile::decodeName(QByteArray(path, int(n)));
        return named.endsWith(QLatin1String(" (deleted)")) ? QString() : named;
    }

    // The model's file behind a descriptor, -1 for one not watched; taken when first met
    // as created then, with what the disk holds of it now.
    static int fileOf(PowerCut *model, int fd)
    {
        const QString name = model->watched(pathOf(fd));
        if (name.isEmpty())
            return -1;
        std::lock_guard<std::recursive_mutex> guard(model->m_lock);
        const auto known = model->m_now.find(name);
        return known != model->m_now.end() ? known->second : model->adopt(name, false);
    }

    // The model's sync of a descriptor; false when it is not watched (the real sync is made).
    static bool sync(int fd)
    {
        PowerCut *model = inUse;
        if (!model)
            return false;
        const QString path = pathOf(fd);
        struct stat st;
        if (!path.isEmpty() && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            const QString folder = path == model->m_folder ? QStringLiteral("")
                                                            : model->watched(path);
            if (folder.isNull())
                return false;
            std::lock_guard<std::recursive_mutex> guard(model->m_lock);
            model->step();
            model->syncFolder(folder);
            return true;
        }
        const int file = fileOf(model, fd);
        if (file < 0)
            return false;
        model->sync(file, false);
        return true;
    }

    static ssize_t pwrite(const char *name, int fd, const void *buffer, size_t count, off_t offset)
    {
        PowerCut *model = inUse;
        const int file = model ? fileOf(model, fd) : -1;
        const ssize_t written =
            real<ssize_t (*)(int, const void *, size_t, off_t)>(name)(fd, buffer, count, offset);
        if (file >= 0 && written > 0)
            model->write(file, offset, QByteArray(static_cast<const char *>(buffer), int(written)),
                         4096);
        return written;
    }

    static int ftruncate(const char *name, int fd, off_t size)
    {
        PowerCut *model = inUse;
        const int file = model ? fileOf(model, fd) : -1;
        const int rc = real<int (*)(int, off_t)>(name)(fd, size);
        if (file >= 0 && rc == 0)
            model->truncate(file, size);
        return rc;
    }

    // A removal within the watched folder; `unlink` makes the real one.
    template <typename Unlink> static int unlink(const char *path, Unlink unlink)
    {
        PowerCut *model = inUse;
        const QString name = model ? model->watched(QFile::decodeName(path)) : QString();
        if (name.isEmpty())
            return unlink();
        std::lock_guard<std::recursive_mutex> guard(model->m_lock);
        const int rc = unlink();
        if (rc == 0)
            model->remove(name, false);
        return rc;
    }

    // A rename within the watched folder; `rename` makes the real one.
    template <typename Rename> static int rename(const char *from, const char *to, Rename rename)
    {
        PowerCut *model = inUse;
        const QString was = model ? model->watched(QFile::decodeName(from)) : QString();
        const QString will = model ? model->watched(QFile::decodeName(to)) : QString();
        if (was.isEmpty() || will.isEmpty())
            return rename();
        std::lock_guard<std::recursive_mutex> guard(model->m_lock);
        if (model->m_now.find(was) == model->m_now.end())
            model->adopt(was, false);
        const int rc = rename();
        if (rc == 0)
            model->rename(was, will);
        return rc;
    }
};

} // namespace ovix::test

using ovix::test::CLibrary;

extern "C" {

int fsync(int fd)
{
    return CLibrary::sync(fd) ? 0 : CLibrary::real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd)
{
    return CLibrary::sync(fd) ? 0 : CLibrary::real<int (*)(int)>("fdatasync")(fd);
}

ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    return CLibrary::pwrite("pwrite", fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off_t offset)
{
    return CLibrary::pwrite("pwrite64", fd, buffer, count, offset);
}

int ftruncate(int fd, off_t size)
{
    return CLibrary::ftruncate("ftruncate", fd, size);
}

int ftruncate64(int fd, off_t size)
{
    return CLibrary::ftruncate("ftruncate64", fd, size);
}

int rename(const char *from, const char *to)
{
    return CLibrary::rename(from, to, [&] {
        return CLibrary::real<int (*)(const char *, const char *)>("rename")(from, to);
    });
}

int unlink(const char *path)
{
    return CLibrary::unlink(
        path, [&] { return CLibrary::real<int (*)(const char *)>("unlink")(path); });
}

int unlinkat(int dir, const char *path, int flags)
{
    const auto real = [&] {
        return CLibrary::real<int (*)(int, const char *, int)>("unlinkat")(dir, path, flags);
    };
    if (dir != AT_FDCWD || (flags & AT_REMOVEDIR))
        return real();
    return CLibrary::unlink(path, real);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    const auto real = [&] {
        return CLibrary::real<int (*)(int, const char *, int, const char *, unsigned int)>(
            "renameat2")(fromDir, from, toDir, to, flags);
    };
    if (fromDir != AT_FDCWD || toDir != AT_FDCWD)
        return real();
    return CLibrary::rename(from, to, real);
}

} // extern "C"
