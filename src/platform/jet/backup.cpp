#include "backup.h"

#include "connection.h"
#include "sqliteerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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
        QString made;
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
                break;
            // A file system without the flag: a plain rename.
            if (errno == EINVAL && ::rename(from.constData(), to.constData()) == 0)
                break;
            if (errno != EEXIST || attempt == 100) {
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                QFile::remove(made);
                ::close(m_fd);
                fail(target, why);
            }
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

private:
    int m_fd = -1;
    QString m_path;
    bool m_placed = false;
};

// Whether a file is what a copy leaves: nothing yet, a database (whole or in part) or a
// rollback journal. A file of someone else's that only has such a name is never touched.
bool isCopyOrJournal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(16);
    static const QByteArray database("SQLite format 3\0", 16);
    static const QByteArray journal("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    return start.isEmpty() || start == database || start.startsWith(journal) ||
           start.count('\0') == start.size();
}

// Removes a partial copy and its journal unless its writer still holds it.
void removeUnlessInUse(const QString &path)
{
    if (!isCopyOrJournal(path))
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

} // namespace

void removeLeftoverCopies(const QString &folder)
{
    const QDir dir(folder);
    const auto filters = QDir::Files | QDir::Hidden | QDir::System;
    for (const QString &name :
         dir.entryList({QStringLiteral("*.??????.part"), QStringLiteral("*.??????.copy")}, filters))
        removeUnlessInUse(dir.filePath(name));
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
                    const std::function<void(const QString &copy)> &check)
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

        sqlite3_backup *backup = sqlite3_backup_init(dest.db, "main", source, "main");
        if (!backup)
            fail(target, QString::fromUtf8(sqlite3_errmsg(dest.db)));
        // How long a copy waits for other connections to let go of the file.
        const int busyWaitMs = 2 * busyTimeout();
        int waited = 0;
        do {
            rc = sqlite3_backup_step(backup, -1);
            if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < busyWaitMs) {
                sqlite3_sleep(RetrySleepMs);
                waited += RetrySleepMs;
            }
        } while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
                 waited < busyWaitMs);
        const int finished = sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            throw sqliteError(rc, QString::fromUtf8(sqlite3_errstr(rc)), {}, target);
        if (finished != SQLITE_OK)
            throw sqliteError(dest.db, finished);
    }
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
        throw sqliteError(rc, QString::fromUtf8(sqlite3_errstr(rc)), {}, targetPath);
    if (finished != SQLITE_OK)
        throw sqliteError(target, finished);
}

} // namespace jet::detail
