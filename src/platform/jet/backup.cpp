#include "backup.h"

#include "connection.h"
#include "sqliteerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Six letters or digits, drawn from the system's randomness (never the same in two
// processes, forks included).
QString randomTag()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(letters[QRandomGenerator::system()->bounded(62)]);
    return tag;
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
    void placed() { m_placed = true; }

    // Writes what the copy holds to the disk.
    void sync() const
    {
        if (::fsync(m_fd) == 0)
            return;
        const int error = errno;
        throw sqliteError(resultOfSystemError(SQLITE_IOERR_FSYNC, error),
                          QString::fromLocal8Bit(std::strerror(error)), {}, m_path);
    }

private:
    // Creates the copy as "<base>XXXXXX.new", locks it and names it "<base>XXXXXX.part";
    // false when the new file was gone before it was named.
    bool create(const QString &base, const QString &target, const char *permissionsOf)
    {
        QString made;
        m_fd = -1;
        for (int attempt = 0; m_fd < 0; ++attempt) {
            made = base + randomTag() + QStringLiteral(".new");
            m_fd = ::open(QFile::encodeName(made).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (m_fd < 0 && (errno != EEXIST || attempt == 100))
                fail(target, QString::fromLocal8Bit(std::strerror(errno)));
        }
        // Locked before it takes the name that removeLeftoverCopies looks for, so that a
        // backup or restore running meanwhile never takes it for a leftover.
        takeInUseLock(m_fd);
        // The copy has the permissions of the file it copies: a data file shared by the
        // office's users stays readable and writable to them in its backups.
        struct stat st;
        if (permissionsOf && ::stat(permissionsOf, &st) == 0)
            ::fchmod(m_fd, st.st_mode & 07777);
        // Named without replacing a file of that name (another copy's, however unlikely).
        const QByteArray from = QFile::encodeName(made);
        for (int attempt = 0;; ++attempt) {
            m_path = base + randomTag() + QStringLiteral(".part");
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
    return sqliteError(resultOfSystemError(written, resultCode),
                       QString::fromUtf8(sqlite3_errstr(resultCode)), {}, file);
}

bool isBusy(int rc)
{
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Runs the backup: in steps while other connections leave the source alone long enough,
// else in one step. Gives SQLite's last result (SQLITE_DONE when the copy is complete).
int copyPages(sqlite3_backup *backup, const CopySteps &steps)
{
    // How long a copy waits for other connections to let go of the file: per step, and
    // longer for the copy in one step, which then holds the file until it is complete.
    const int busyWaitMs = 2 * busyTimeout();
    const int wholeCopyWaitMs = 4 * busyTimeout();
    const auto copied = [&] {
        return sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup);
    };

    int restarts = 0;
    int waited = 0;
    int rc = SQLITE_OK;
    while (restarts < steps.restarts) {
        const int before = copied();
        rc = sqlite3_backup_step(backup, steps.pages);
        if (isBusy(rc)) {
            if (waited >= busyWaitMs)
                return rc;
            sqlite3_sleep(RetrySleepMs);
            waited += RetrySleepMs;
            continue;
        }
        if (rc != SQLITE_OK)
            return rc;
        waited = 0;
        // Another connection committed since the last step: SQLite began again at the
        // first page.
        if (before > 0 && copied() <= before)
            ++restarts;
        if (steps.between)
            steps.between(restarts);
        // A pause, not a spin: a workstation waiting to commit takes the file meanwhile,
        // and the window waits a moment only.
        if (steps.pauseMs > 0)
            sqlite3_sleep(steps.pauseMs);
    }

    waited = 0;
    for (;;) {
        rc = sqlite3_backup_step(backup, -1);
        if (!isBusy(rc) || waited >= wholeCopyWaitMs)
            return rc;
        sqlite3_sleep(RetrySleepMs);
        waited += RetrySleepMs;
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
        rc = copyPages(backup, steps);
        const int finished = sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            throw copyFailure(dest.db, rc, target);
        if (finished != SQLITE_OK)
            throw copyFailure(dest.db, finished, target);
    }
    part.sync();
    if (check)
        check(part.path());

    // A journal beside the target belongs to the file being replaced; left there, the
    // next open would play it into the copy.
    const QString journal = target + QStringLiteral("-journal");
    if (QFileInfo::exists(journal) && !QFile::remove(journal))
        fail(target,
             QStringLiteral("the journal '%1' of the file there cannot be removed.").arg(journal));
    // Only a complete copy replaces what is at the target.
    if (::rename(QFile::encodeName(part.path()).constData(),
                 QFile::encodeName(target).constData()) != 0)
        fail(target, QString::fromLocal8Bit(std::strerror(errno)));
    part.placed();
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
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", from.db, "main");
    if (!backup)
        throw sqliteError(target, sqlite3_errcode(target));
    // One step: the target's write lock is taken (its busy wait applies), a hot journal
    // of the target is rolled back into the target first, and every page is written in
    // one transaction of the target.
    rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw copyFailure(target, rc, targetPath);
    if (finished != SQLITE_OK)
        throw copyFailure(target, finished, targetPath);
}

} // namespace jet::detail
