#include "backup.h"

#include "busywait.h"
#include "connection.h"
#include "sqliteerror.h"
#include "platform/os/datafileguard.h"
#include "platform/os/ownedfiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace jet::detail {

namespace {

struct Database
{
    sqlite3 *db = nullptr;
    ~Database() { sqlite3_close_v2(db); }
};

// Short waits: a workstation that writes often leaves only brief gaps between its commits.
constexpr int RetrySleepMs = 5;

[[noreturn]] void fail(const QString &target, const QString &why)
{
    throw Error(err::Unspecified,
                QStringLiteral("The data file could not be copied to '%1': %2").arg(target, why));
}

// The writer of a partial copy keeps its first byte locked until the copy is in place or
// gone; the lock belongs to the writer's own descriptor (an open-file-description lock),
// so SQLite closing its descriptors of the file does not release it, and SQLite's own
// locks (at 1 GiB) never meet it. False when another descriptor holds it.
bool takeInUseLock(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// A copy being written beside its target ("<target>.XXXXXX.part"), removed with its
// journal unless it was moved into place.
class PartialCopy
{
public:
    PartialCopy(const QString &target, const char *permissionsOf)
    {
        const QString base = QFileInfo(target).absoluteFilePath() + QLatin1Char('.');
        // Made afresh when another backup took the new file for a leftover in the instant
        // before it was locked.
        for (int made = 0; !create(base, target, permissionsOf); ++made) {
            if (made == 100)
                fail(target, QString::fromLocal8Bit(std::strerror(ENOENT)));
        }
    }
    ~PartialCopy()
    {
        if (!m_placed) {
            QFile::remove(m_path);
            QFile::remove(m_path + QStringLiteral("-journal"));
        }
        ::close(m_fd);
    }
    PartialCopy(const PartialCopy &) = delete;
    PartialCopy &operator=(const PartialCopy &) = delete;

    QString path() const { return m_path; }
    int descriptor() const { return m_fd; }
    void placed() { m_placed = true; }

private:
    // Creates the copy as "<base>XXXXXX.new", locks it and names it "<base>XXXXXX.part";
    // false when the new file was taken for a leftover before it was locked or named.
    bool create(const QString &base, const QString &target, const char *permissionsOf)
    {
        QString made;
        m_fd = -1;
        for (int attempt = 0; m_fd < 0; ++attempt) {
            made = base + os::randomTag() + QStringLiteral(".new");
            m_fd = ::open(QFile::encodeName(made).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (m_fd < 0 && (errno != EEXIST || attempt == 100))
                fail(target, QString::fromLocal8Bit(std::strerror(errno)));
        }
        // Locked before it takes the name that removeLeftoverCopies looks for, so that a
        // backup or restore running meanwhile never takes it for a leftover. Held already:
        // such a run took it for one and is removing it, so this copy starts afresh.
        if (!takeInUseLock(m_fd) && (errno == EAGAIN || errno == EACCES)) {
            ::close(m_fd);
            return false;
        }
        // The copy has the permissions of the file it copies: a data file shared by the
        // office's users stays readable and writable to them in its backups.
        struct stat st;
        if (permissionsOf && ::stat(permissionsOf, &st) == 0)
            ::fchmod(m_fd, st.st_mode & 07777);
        // Named without replacing a file of that name (another copy's, however unlikely).
        const QByteArray from = QFile::encodeName(made);
        for (int attempt = 0;; ++attempt) {
            m_path = base + os::randomTag() + QStringLiteral(".part");
            const QByteArray to = QFile::encodeName(m_path);
            if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                            RENAME_NOREPLACE) == 0)
                return true;
            // A file system without the flag: a plain rename.
            if (errno == EINVAL && ::rename(from.constData(), to.constData()) == 0)
                return true;
            if (errno == ENOENT) {
                ::close(m_fd);
                return false;
            }
            if (errno != EEXIST || attempt == 100) {
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                QFile::remove(made);
                ::close(m_fd);
                m_fd = -1;
                fail(target, why);
            }
        }
    }

    int m_fd = -1;
    QString m_path;
    bool m_placed = false;
};

std::function<void(Synced, const QString &)> &syncObserver()
{
    static auto *observer = new std::function<void(Synced, const QString &)>;
    return *observer;
}

void synced(Synced what, const QString &path)
{
    if (syncObserver())
        syncObserver()(what, path);
}

[[noreturn]] void syncFailed(int error, const QString &path)
{
    throw sqliteError(resultOfSystemError(SQLITE_IOERR_FSYNC, error),
                      QString::fromLocal8Bit(std::strerror(error)), {}, path);
}

// Whether a file starts as a rollback journal: its magic, or (a journal not yet synced,
// as a killed copy leaves it) zeros in place of the magic and the record count, then the
// header's nonce, the page count, and a sector size and page size that SQLite could use.
bool isJournalStart(const QByteArray &start)
{
    static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    if (start.startsWith(magic))
        return true;
    if (start.size() < 28 || start.left(12).count('\0') != 12)
        return false;
    const auto sizeAt = [&](int offset) {
        return qFromBigEndian<quint32>(start.constData() + offset);
    };
    const auto powerOfTwo = [](quint32 n, quint32 low, quint32 high) {
        return n >= low && n <= high && (n & (n - 1)) == 0;
    };
    return powerOfTwo(sizeAt(20), 32, 65536) && powerOfTwo(sizeAt(24), 512, 65536);
}

// Whether a file is what a copy leaves: nothing yet, a database (whole or in part) or a
// rollback journal. A file of someone else's that only has such a name is never touched.
bool isCopyOrJournal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(28);
    static const QByteArray database("SQLite format 3\0", 16);
    return start.isEmpty() || start.startsWith(database) || isJournalStart(start) ||
           start.count('\0') == start.size();
}

// Removes a partial copy and its journal unless its writer still holds it. A new file
// goes only when it is empty, as a copy is until it takes its name.
void removeUnlessInUse(const QString &path, bool onlyWhenEmpty = false)
{
    if (!isCopyOrJournal(path) || (onlyWhenEmpty && QFileInfo(path).size() != 0))
        return;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    if (takeInUseLock(fd)) {
        QFile::remove(path);
        const QString journal = path + QStringLiteral("-journal");
        if (isCopyOrJournal(journal))
            QFile::remove(journal);
    }
    ::close(fd);
}

// The failure of a copy that SQLite reported, with the system's error of the file being
// written, so that a file-size limit reads as the full disk it is to the user.
Error copyFailure(sqlite3 *written, int resultCode, const QString &file)
{
    const int code = resultOfSystemError(written, resultCode);
    return sqliteError(code, QString::fromUtf8(sqlite3_errstr(code)), {}, file);
}

bool isBusy(int rc)
{
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// How long a copy waits for other connections to let go of the file: per step, and
// longer for a copy in one step, which then holds the file until it is complete.
int stepWaitMs()
{
    return 2 * busyTimeout();
}
int wholeCopyWaitMs()
{
    return 4 * busyTimeout();
}

// Copies with SQLite's backup in steps until it is complete (SQLITE_DONE) or has begun
// again `steps.restarts` times (SQLITE_OK); any other result is a failure.
int copyInSteps(sqlite3 *source, sqlite3_backup *backup, const CopySteps &steps,
                const std::function<void(int pagesCopied)> &copiedTo)
{
    const auto copied = [&] {
        return sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup);
    };
    int restarts = 0;
    // The end of the wait for a step that found the source locked; none while steps go.
    std::optional<QDeadlineTimer> waitEnds;
    while (restarts < steps.restarts) {
        const int before = copied();
        // The wait begins with the step that first finds the source locked: that step's own
        // wait in SQLite counts towards it.
        const QDeadlineTimer stepEnds = waitEnds ? *waitEnds : QDeadlineTimer(stepWaitMs());
        int rc;
        {
            // A step waits for the source's lock in SQLite (the source's busy wait).
            const BusyDeadline bound(source, stepEnds);
            rc = sqlite3_backup_step(backup, steps.pages);
        }
        if (isBusy(rc)) {
            if (steps.foundLocked)
                steps.foundLocked();
            if (!waitEnds)
                waitEnds = stepEnds;
            if (waitEnds->hasExpired())
                return rc;
            sqlite3_sleep(RetrySleepMs);
            continue;
        }
        if (rc != SQLITE_OK)
            return rc;
        waitEnds.reset();
        // Another connection committed since the last step: SQLite began again at the
        // first page.
        if (before > 0 && copied() <= before)
            ++restarts;
        copiedTo(copied());
        if (steps.between)
            steps.between(restarts);
        // A pause, not a spin: a workstation waiting to commit takes the file meanwhile,
        // and the window waits a moment only.
        if (steps.pauseMs > 0)
            sqlite3_sleep(steps.pauseMs);
    }
    return SQLITE_OK;
}

// Copies the rest with SQLite's backup in one step.
int copyWhole(sqlite3 *source, sqlite3_backup *backup)
{
    const QDeadlineTimer waitEnds(wholeCopyWaitMs());
    const BusyDeadline bound(source, waitEnds);
    for (;;) {
        const int rc = sqlite3_backup_step(backup, -1);
        if (!isBusy(rc) || waitEnds.hasExpired())
            return rc;
        sqlite3_sleep(RetrySleepMs);
    }
}

// The value a pragma gives, in lower case.
QByteArray pragmaValue(sqlite3 *db, const char *pragma)
{
    QByteArray value;
    sqlite3_exec(
        db, pragma,
        [](void *out, int, char **values, char **) {
            *static_cast<QByteArray *>(out) = QByteArray(values[0] ? values[0] : "").toLower();
            return 0;
        },
        &value, nullptr);
    return value;
}

// Whether the source's file alone holds its committed content, as a rollback journal
// leaves it: no write-ahead log, and no transaction of the source's own connection whose
// changes may lie in the file uncommitted.
bool fileHoldsTheData(sqlite3 *source)
{
    if (!sqlite3_get_autocommit(source))
        return false;
    const QByteArray mode = pragmaValue(source, "PRAGMA main.journal_mode");
    return !mode.isEmpty() && mode != "wal";
}

// Sends the copy to the disk as it is written, a few MiB behind: its pages never pile up
// in memory, so that the other workstations' syncs, which may have to write them first,
// stay short, and so does the sync of the finished copy.
class WriteBehind
{
public:
    explicit WriteBehind(int fd)
        : m_fd(fd)
    {}

    // The copy is written up to `end` (less than before: the copy began again).
    void writtenTo(qint64 end)
    {
        constexpr qint64 Lag = 16 << 20;
        if (end < m_started)
            m_started = m_waited = 0;
        if (end > m_started)
            ::sync_file_range(m_fd, m_started, end - m_started, SYNC_FILE_RANGE_WRITE);
        m_started = std::max(m_started, end);
        if (end - Lag > m_waited) {
            ::sync_file_range(m_fd, m_waited, end - Lag - m_waited,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER);
            m_waited = end - Lag;
        }
    }

private:
    int m_fd;
    qint64 m_started = 0;
    qint64 m_waited = 0;
};

// A read transaction on the source: while it lasts no other connection writes the file,
// and a journal left by a writer that died has been rolled back into it. Reads the file
// through SQLite's own handle of it, whose locks a descriptor of ours would release.
class SourceRead
{
public:
    // Waits up to waitMs, in real time, for other connections to let the file be read.
    SourceRead(sqlite3 *source, const QString &target, int waitMs)
        : m_target(target)
    {
        const QDeadlineTimer waitEnds(waitMs);
        const BusyDeadline bound(source, waitEnds);
        for (;;) {
            int rc = sqlite3_exec(source, "BEGIN", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) {
                rc = sqlite3_exec(source, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr,
                                  nullptr);
                if (rc == SQLITE_OK)
                    break;
                sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            if (!isBusy(rc) || waitEnds.hasExpired())
                throw copyFailure(source, rc, target);
            sqlite3_sleep(RetrySleepMs);
        }
        m_db = source;
        sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &m_file);
        if (!m_file || !m_file->pMethods) {
            end();
            fail(target, QStringLiteral("the data file cannot be read."));
        }
    }
    ~SourceRead() { end(); }
    SourceRead(const SourceRead &) = delete;
    SourceRead &operator=(const SourceRead &) = delete;

    void end()
    {
        if (sqlite3 *db = std::exchange(m_db, nullptr))
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }

    qint64 size() const
    {
        sqlite3_int64 bytes = 0;
        if (const int rc = m_file->pMethods->xFileSize(m_file, &bytes); rc != SQLITE_OK)
            throw copyFailure(m_db, rc, m_target);
        return bytes;
    }
    void read(char *into, qint64 bytes, qint64 offset) const
    {
        if (const int rc = m_file->pMethods->xRead(m_file, into, int(bytes), offset);
            rc != SQLITE_OK)
            throw copyFailure(m_db, rc, m_target);
    }
    // The file change counter of the header, which every commit of a rollback journal
    // changes.
    quint32 changeCounter() const
    {
        char counter[4];
        read(counter, sizeof counter, 24);
        return qFromBigEndian<quint32>(counter);
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_file *m_file = nullptr;
    QString m_target;
};

void writeCopy(int fd, const char *from, qint64 bytes, qint64 offset, const QString &target)
{
    while (bytes > 0) {
        const ssize_t written = ::pwrite(fd, from, size_t(bytes), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            throw sqliteError(resultOfSystemError(SQLITE_IOERR_WRITE, error),
                              QString::fromLocal8Bit(std::strerror(error)), {}, target);
        }
        from += written;
        bytes -= written;
        offset += written;
    }
}

// What a chunk of the copy holds, weighed without reading the copy again.
struct ChunkSum
{
    size_t a = 0, b = 0;
    bool operator==(const ChunkSum &) const = default;
};

ChunkSum chunkSum(const char *data, qint64 bytes)
{
    return {qHashBits(data, size_t(bytes), 0x9e3779b97f4a7c15u),
            qHashBits(data, size_t(bytes), 0xc2b2ae3d27d4eb4fu)};
}

// Whether another connection, of this process or another, holds the write lock of the
// source's file.
bool anotherWrites(sqlite3 *source)
{
    sqlite3_file *file = nullptr;
    int reserved = 0;
    return sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
           file && file->pMethods &&
           file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK && reserved;
}

// How often the last pass lets a write that took the file under it go first and begins
// again; then it reads on, and the write's commit waits for it.
constexpr int MostWaysGiven = 3;

// The last pass reads this many chunks a request: over a share each request costs a round
// trip besides its bytes, and every other workstation waits for the whole pass.
constexpr qint64 ChunksARead = 8;

// Copies the source's file as it lies into the partial copy `fd`: in steps as a stepped
// backup does, each under a read transaction of its own, so that other connections
// commit between them. When the file's change counter stayed the same from the first
// step to a last look under one read transaction, no commit came in between and the
// copy is complete. Otherwise that transaction reads again what the commits since the
// first step changed, as they recorded it (CopyUnderWay: the copy is marked under the
// first step's read lock), and what lies past the part copied; when a commit did not
// record (its connection closed or ended, or it records nothing), it reads the whole file
// once more and writes again the chunks that differ from what their step wrote. It holds
// the file for the time that reading takes (the other workstations wait it out, see
// LongHold), not to write a copy nor to read the copy back.
void copyFileInSteps(sqlite3 *source, int fd, const CopySteps &steps, const QString &target,
                     int restarts)
{
    const qint64 chunk = qint64(std::max(steps.pages, 1)) * 4096;
    WriteBehind behind(fd);
    QByteArray buffer(chunk, Qt::Uninitialized);
    std::vector<ChunkSum> sums; // of what each step wrote
    std::optional<quint32> counter;
    CopyUnderWay record(source);
    std::optional<quint32> markedAt; // the counter as the copy was marked
    bool committedMeanwhile = false;
    qint64 copiedSize = 0;
    qint64 stepsMs = 0; // what the steps took to read and write, without their waits
    for (qint64 offset = 0;;) {
        SourceRead read(source, target, stepWaitMs());
        QElapsedTimer step;
        step.start();
        const quint32 now = read.changeCounter();
        if (!counter && record.mark())
            markedAt = now;
        committedMeanwhile = committedMeanwhile || (counter && *counter != now);
        counter = now;
        const qint64 bytes = std::min(chunk, read.size() - offset);
        if (bytes <= 0)
            break;
        read.read(buffer.data(), bytes, offset);
        read.end();
        writeCopy(fd, buffer.constData(), bytes, offset, target);
        stepsMs += step.elapsed();
        sums.push_back(chunkSum(buffer.constData(), bytes));
        offset += bytes;
        copiedSize = offset;
        behind.writtenTo(offset);
        if (steps.between)
            steps.between(restarts);
        if (steps.pauseMs > 0)
            sqlite3_sleep(steps.pauseMs);
    }

    // The pass reads up to ChunksARead chunks a request: what the commits recorded, or the
    // whole file, each chunk weighed against what its step wrote and written only when it
    // differs. Each request and each chunk weighed is a step of the hold: one may take three
    // times what as many steps took, and two busy waits more, before the waiters take the
    // backup for one that stopped. The pass as a whole takes as long as the link lets it,
    // however it compares with the steps.
    //
    // The hold is shown before the read lock is taken: a write that begins meanwhile waits
    // for the pass before it takes the write lock (takeTurn), rather than take it and then
    // hold it, its commit waiting for the pass, while every other workstation waits behind
    // it. It is shown once the file is free (for up to a wait): a save that begins while
    // another workstation's write holds the file waits for that write alone, not for it and
    // then the pass. The pass begins once no write holds the file; one that took it all the
    // same (it looked just before the hold was shown) is let through, and the pass begins
    // again.
    const qint64 stepMs = stepsMs / std::max(qint64(sums.size()), qint64(1));
    waitForFreeFile(source, busyTimeout());
    std::optional<LongHold> hold;
    hold.emplace(QString::fromUtf8(sqlite3_db_filename(source, "main")),
                 3 * ChunksARead * stepMs + 2 * busyTimeout(), source);
    const QDeadlineTimer writesEnd(wholeCopyWaitMs());
    QElapsedTimer held;
    std::optional<SourceRead> read;
    QByteArray passBuffer;
    qint64 size = 0;
    for (int giveWay = 0;; ++giveWay) {
        QElapsedTimer stepped;
        stepped.start();
        while (anotherWrites(source) && !writesEnd.hasExpired()) {
            sqlite3_sleep(RetrySleepMs);
            if (stepped.elapsed() >= busyTimeout() / 4) {
                hold->progressed();
                stepped.start();
            }
        }
        read.emplace(source, target, wholeCopyWaitMs());
        held.start();
        if (steps.underLock)
            steps.underLock();
        size = read->size();
        const quint32 now = read->changeCounter();
        if (!(committedMeanwhile || now != counter || size != copiedSize))
            break;
        // What to read: the parts the commits recorded and what lies past the part copied;
        // or, without a record to go by, the whole file.
        std::vector<std::pair<qint64, qint64>> parts;
        std::optional<std::vector<std::pair<qint64, qint64>>> recorded;
        if (markedAt)
            recorded = record.changedSince(*markedAt, now);
        if (recorded) {
            recorded->emplace_back(std::min(copiedSize, size), size);
            for (const auto &[begin, end] : *recorded) {
                const qint64 to = std::min(end, size);
                if (begin >= to)
                    continue;
                if (!parts.empty() && parts.back().second >= begin)
                    parts.back().second = std::max(parts.back().second, to);
                else
                    parts.emplace_back(begin, to);
            }
        } else {
            parts.emplace_back(0, size);
        }
        bool gaveWay = false;
        for (const auto &[begin, end] : parts) {
            for (qint64 from = begin; from < end && !gaveWay; from += ChunksARead * chunk) {
                // A write that holds the file waits for the pass to commit: it goes first.
                if (giveWay < MostWaysGiven && anotherWrites(source)) {
                    gaveWay = true;
                    break;
                }
                const qint64 length = std::min(ChunksARead * chunk, end - from);
                passBuffer.resize(length);
                read->read(passBuffer.data(), length, from);
                hold->progressed();
                // Weighed chunk by chunk against what its step wrote (a part recorded is
                // written as it is).
                for (qint64 offset = from; offset < from + length;) {
                    const qint64 index = offset / chunk;
                    const qint64 bytes = std::min((index + 1) * chunk, from + length) - offset;
                    const char *data = passBuffer.constData() + (offset - from);
                    if (steps.inPass)
                        steps.inPass(int(index));
                    hold->progressed();
                    if (recorded || size_t(index) >= sums.size() ||
                        bytes != std::min(chunk, copiedSize - offset) ||
                        !(chunkSum(data, bytes) == sums[size_t(index)]))
                        writeCopy(fd, data, bytes, offset, target);
                    offset += bytes;
                }
            }
        }
        if (!gaveWay)
            break;
        read.reset();
        committedMeanwhile = true;
    }
    read.reset();
    hold.reset();
    if (steps.lastLockHeld)
        steps.lastLockHeld(held.elapsed());
    if (::ftruncate(fd, size) != 0) {
        const int error = errno;
        throw sqliteError(resultOfSystemError(SQLITE_IOERR_TRUNCATE, error),
                          QString::fromLocal8Bit(std::strerror(error)), {}, target);
    }
}

} // namespace

void removeLeftoverCopies(const QString &folder)
{
    const QDir dir(folder);
    const auto filters = QDir::Files | QDir::Hidden | QDir::System;
    for (const QString &name :
         dir.entryList({QStringLiteral("*.??????.part"), QStringLiteral("*.??????.copy")}, filters))
        removeUnlessInUse(dir.filePath(name));
    for (const QString &name : dir.entryList({QStringLiteral("*.??????.new")}, filters))
        removeUnlessInUse(dir.filePath(name), true);
    // A journal whose copy is gone belongs to nothing.
    const QLatin1String suffix("-journal");
    for (const QString &name : dir.entryList(
             {QStringLiteral("*.??????.part") + suffix, QStringLiteral("*.??????.copy") + suffix},
             filters)) {
        const QString journal = dir.filePath(name);
        if (!QFileInfo::exists(journal.chopped(suffix.size())) && isCopyOrJournal(journal))
            QFile::remove(journal);
    }
}

void backupDatabase(sqlite3 *source, const QString &target,
                    const std::function<void(const QString &copy)> &check, const CopySteps &steps)
{
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        fail(target, QStringLiteral("the folder does not exist."));
    // Never over the file itself (by any name) or its journal: the copy would be renamed
    // over the live file while other workstations save into it.
    if (os::namesDataFile(target, QString::fromUtf8(sqlite3_db_filename(source, "main"))))
        fail(target, QStringLiteral("the file there is the data file being copied."));
    if (os::isOpenDataFile(target))
        fail(target, QStringLiteral("the file there is the data file in use."));
    removeLeftoverCopies(info.absolutePath());

    PartialCopy part(target, sqlite3_db_filename(source, "main"));
    {
        Database dest;
        int rc = sqlite3_open_v2(QFile::encodeName(part.path()).constData(), &dest.db,
                                 SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK)
            fail(target, QString::fromUtf8(sqlite3_errmsg(dest.db)));
        // The partial copy needs no journal: a failed copy is thrown away whole. Nor does
        // it sync while the source is held: it is synced once, after the copy.
        sqlite3_exec(dest.db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr,
                     nullptr, nullptr);

        sqlite3_backup *backup = sqlite3_backup_init(dest.db, "main", source, "main");
        if (!backup)
            fail(target, QString::fromUtf8(sqlite3_errmsg(dest.db)));
        const qint64 pageSize = pragmaValue(source, "PRAGMA main.page_size").toLongLong();
        WriteBehind behind(part.descriptor());
        rc = copyInSteps(source, backup, steps,
                         [&](int pages) { behind.writtenTo(pages * pageSize); });
        // Other workstations kept committing: the file is copied as it lies, or, when
        // the file alone does not hold the data, in one step.
        const bool asFile = rc == SQLITE_OK && fileHoldsTheData(source);
        if (rc == SQLITE_OK && !asFile)
            rc = copyWhole(source, backup);
        const int finished = sqlite3_backup_finish(backup);
        if (!asFile && rc != SQLITE_DONE)
            throw copyFailure(dest.db, rc, target);
        if (!asFile && finished != SQLITE_OK)
            throw copyFailure(dest.db, finished, target);
        if (asFile) {
            sqlite3_close_v2(std::exchange(dest.db, nullptr));
            copyFileInSteps(source, part.descriptor(), steps, target, steps.restarts);
        }
    }
    // On the disk before it takes the target's name: a power cut never leaves the name on
    // a copy whose pages were still on the way.
    syncFile(part.descriptor(), part.path());
    if (check)
        check(part.path());
    // Never over a file that another workstation (or connection) has opened meanwhile.
    if (connectionsOpen(target) > 0)
        fail(target, QStringLiteral("the file there is open on another workstation."));

    // A journal beside the target belongs to the file being replaced; left there, the
    // next open would play it into the copy. Its removal is on the disk before the copy
    // takes the name, so that a power cut between the two never brings it back beside the
    // copy.
    const QString journal = target + QStringLiteral("-journal");
    if (QFileInfo::exists(journal)) {
        if (!QFile::remove(journal))
            fail(target, QStringLiteral("the journal '%1' of the file there cannot be removed.")
                             .arg(journal));
        syncFolderOf(target);
    }
    // Only a complete copy replaces what is at the target.
    if (::rename(QFile::encodeName(part.path()).constData(),
                 QFile::encodeName(target).constData()) != 0)
        fail(target, QString::fromLocal8Bit(std::strerror(errno)));
    part.placed();
    // The new name on the disk before the backup is said to be done.
    syncFolderOf(target);
}

void restoreDatabase(sqlite3 *target, const QString &source)
{
    const QString targetPath = QString::fromUtf8(sqlite3_db_filename(target, "main"));
    removeLeftoverCopies(QFileInfo(targetPath).absolutePath());

    Database from;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from.db, SQLITE_OPEN_READONLY,
                             nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(rc, QString::fromUtf8(sqlite3_errmsg(from.db)), {}, source);
    // Never under another workstation (or connection) that has the file open.
    if (othersOpen(target) > 0)
        fail(targetPath, QStringLiteral("the file there is open on another workstation."));
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", from.db, "main");
    if (!backup)
        throw sqliteError(target, sqlite3_errcode(target));
    // One step: the target's write lock is taken (its busy wait applies), a hot journal
    // of the target is rolled back into the target first, and every page is written in
    // one transaction of the target. Its end syncs as the most careful setting does: the
    // journal emptied, or removed and its folder, on the disk before the restore returns,
    // so that a power cut never brings the old journal back to undo the restore.
    const QByteArray synchronous = pragmaValue(target, "PRAGMA main.synchronous");
    sqlite3_exec(target, "PRAGMA main.synchronous = EXTRA", nullptr, nullptr, nullptr);
    rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (!synchronous.isEmpty())
        sqlite3_exec(target, ("PRAGMA main.synchronous = " + synchronous).constData(), nullptr,
                     nullptr, nullptr);
    if (rc != SQLITE_DONE)
        throw copyFailure(target, rc, targetPath);
    if (finished != SQLITE_OK)
        throw copyFailure(target, finished, targetPath);
    syncFileAndFolder(target);
}

void syncFile(int fd, const QString &path)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            syncFailed(errno, path);
    }
    synced(Synced::File, path);
}

void syncFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        syncFailed(errno, folder);
    int result = 0;
    while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    const int error = errno;
    ::close(fd);
    // A file system that cannot sync a folder keeps its names on its own.
    if (result != 0 && error != EINVAL)
        syncFailed(error, folder);
    synced(Synced::Folder, path);
}

void syncFileAndFolder(sqlite3 *db)
{
    const QString path = QString::fromUtf8(sqlite3_db_filename(db, "main"));
    sqlite3_file *file = nullptr;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    if (!file || !file->pMethods)
        syncFailed(EBADF, path);
    if (const int rc = file->pMethods->xSync(file, SQLITE_SYNC_FULL); rc != SQLITE_OK)
        throw copyFailure(db, rc, path);
    synced(Synced::File, path);
    syncFolderOf(path);
}

void setSyncObserver(std::function<void(Synced, const QString &)> observer)
{
    syncObserver() = std::move(observer);
}

} // namespace jet::detail
