#include "wholefile.h"

#include "datafileguard.h"
#include "ownedfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

bool failed(QString *why, int error)
{
    if (why)
        *why = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

bool syncDescriptor(int fd)
{
    int result = 0;
    while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

bool writeAll(int fd, const char *bytes, qint64 size, qint64 &at)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, bytes + done, size_t(size - done), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
        at += n;
    }
    return true;
}

// Removes the partial copy on every way out that did not place it.
class Partial
{
public:
    explicit Partial(const QString &path)
        : m_path(path)
    {}
    ~Partial()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_created && !m_placed)
            ::unlink(QFile::encodeName(m_path).constData());
    }
    Partial(const Partial &) = delete;
    Partial &operator=(const Partial &) = delete;

    // Made with `mode`, or (-1) with the permissions and group of the file it replaces: a
    // file the office's users share stays theirs to write.
    bool create(int mode, const QString &replaced)
    {
        m_fd = ::open(QFile::encodeName(checkedPath(m_path)).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return false;
        m_created = true;
        if (mode >= 0)
            return ::fchmod(m_fd, mode_t(mode)) == 0;
        struct stat old;
        if (::stat(QFile::encodeName(replaced).constData(), &old) == 0) {
            [[maybe_unused]] const int regrouped = ::fchown(m_fd, uid_t(-1), old.st_gid);
            ::fchmod(m_fd, old.st_mode & 07777);
        }
        return true;
    }
    // Synced and closed, ready to take its name.
    bool finish()
    {
        const bool synced = syncDescriptor(m_fd);
        const int error = errno;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        errno = synced ? errno : error;
        return synced && closed;
    }
    int fd() const { return m_fd; }
    const QString &path() const { return m_path; }
    void placed() { m_placed = true; }
    void adopt() { m_created = true; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_created = false;
    bool m_placed = false;
};

// Renames the synced partial copy to `path` and syncs the folder.
bool place(Partial &partial, const QString &path, AtTheName existing, QString *why)
{
    const QByteArray from = QFile::encodeName(partial.path());
    if (existing == AtTheName::Keep) {
        // Made only where no file is, whoever made one there meanwhile.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD,
                        QFile::encodeName(checkedPath(path)).constData(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                return true;
            // A file system without the flag.
            if (errno != EINVAL)
                return failed(why, errno);
            if (QFileInfo::exists(path))
                return true;
            if (::rename(from.constData(), QFile::encodeName(checkedPath(path)).constData()) != 0)
                return failed(why, errno);
        }
        partial.placed();
        return syncFolderOf(path, why);
    }
    if (::rename(from.constData(), QFile::encodeName(checkedPath(path)).constData()) != 0)
        return failed(why, errno);
    partial.placed();
    return syncFolderOf(path, why);
}

// The file a name stands for: a symbolic link's target, through every link in turn, so that a
// file kept in a shared folder and linked is replaced where it is, for everyone who links to it.
QString targetOf(const QString &path)
{
    QString at = path;
    // As many links as the system itself follows.
    for (int links = 0; links < 40; ++links) {
        const QFileInfo info(at);
        if (!info.isSymLink())
            break;
        at = info.symLinkTarget();
    }
    return at;
}

} // namespace

QString partialNameFor(const QString &path)
{
    const QFileInfo info(targetOf(path));
    // The partial copy's name is the file's own with this copy's mark, a random part and
    // ".new" added (20 characters): a long name is cut for it, so that the partial copy's
    // fits wherever the file's own does (255 bytes).
    constexpr qsizetype NameMax = 255, Added = 20;
    QString stem = info.fileName();
    while (QFile::encodeName(stem).size() > NameMax - Added) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return ownedFileName(info.absolutePath(), stem, QStringLiteral(".new"));
}

bool syncFolderOf(const QString &path, QString *why)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(QFile::encodeName(checkedPath(folder)).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(why, errno);
    const bool synced = syncDescriptor(fd);
    const int error = errno;
    ::close(fd);
    // A file system that cannot sync a folder keeps its names on its own.
    return synced || error == EINVAL || failed(why, error);
}

bool removeFileForGood(const QString &path, QString *why)
{
    if (::unlink(QFile::encodeName(checkedPath(path)).constData()) != 0 && errno != ENOENT)
        return failed(why, errno);
    return syncFolderOf(path, why);
}

bool writeWholeFile(const QString &name, const QByteArray &bytes, QString *why,
                    AtTheName existing)
{
    const QString path = targetOf(name);
    if (existing == AtTheName::Keep && QFileInfo::exists(path))
        return true;
    Partial partial(partialNameFor(path));
    qint64 at = 0;
    if (!partial.create(-1, path) || !writeAll(partial.fd(), bytes.constData(), bytes.size(), at) ||
        !partial.finish())
        return failed(why, errno);
    return place(partial, path, existing, why);
}

bool copyWholeFile(const QString &from, const QString &name, QString *why, AtTheName existing,
                   int mode)
{
    const QString path = targetOf(name);
    if (existing == AtTheName::Keep && QFileInfo::exists(path))
        return true;
    const int source =
        ::open(QFile::encodeName(checkedPath(from)).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return failed(why, errno);
    Partial partial(partialNameFor(path));
    bool copied = partial.create(mode, path);
    char buffer[1 << 16];
    qint64 at = 0;
    while (copied) {
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            copied = n == 0;
            break;
        }
        copied = writeAll(partial.fd(), buffer, n, at);
    }
    const int error = errno;
    ::close(source);
    if (!copied || !partial.finish())
        return failed(why, copied ? errno : error);
    return place(partial, path, existing, why);
}

bool placeWholeFile(const QString &partialPath, const QString &name, QString *why)
{
    const QString path = targetOf(name);
    Partial partial(partialPath);
    partial.adopt();
    const int fd =
        ::open(QFile::encodeName(checkedPath(partialPath)).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return failed(why, errno);
    // The permissions of the file it replaces.
    struct stat old;
    if (::stat(QFile::encodeName(path).constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    const bool synced = syncDescriptor(fd);
    const int error = errno;
    ::close(fd);
    if (!synced)
        return failed(why, error);
    return place(partial, path, AtTheName::Replace, why);
}

bool commitWhole(QSaveFile &file, QString *why)
{
    // A flush that leaves bytes unwritten fails here, where commit() would not look.
    if (!file.flush() || file.bytesToWrite() > 0) {
        // A write the disk took only part of (it filled) tells no reason; the write of the
        // rest fails with the system's.
        file.flush();
        if (why)
            *why = file.errorString();
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

bool writeEvery(QFileDevice &file, QByteArrayView bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace os
