#include "datafileguard.h"

#include "platform/vb/error.h"

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace os {

namespace {

const char *const Journals[] = {"-journal", "-wal", "-shm"};

// Whether `name` is `base` followed by one of the journals' endings.
bool isJournalName(const char *name, size_t length, const std::string &base)
{
    if (length <= base.size() || base.compare(0, base.size(), name, base.size()) != 0)
        return false;
    for (const char *journal : Journals)
        if (std::strcmp(name + base.size(), journal) == 0)
            return true;
    return false;
}

OpenDataFileProbe &probe()
{
    static OpenDataFileProbe instance = nullptr;
    return instance;
}

} // namespace

bool namesDataFile(const QString &path, const QString &dataFile)
{
    if (path.isEmpty() || dataFile.isEmpty())
        return false;
    const DataFileIdentity file = identifyDataFile(dataFile);
    const DataFileIdentity *files[] = {&file};
    return namesDataFile(AT_FDCWD, QFile::encodeName(path).constData(), files, 1, true);
}

DataFileIdentity identifyDataFile(const QString &dataFile)
{
    DataFileIdentity file;
    struct stat st;
    const QByteArray path = QFile::encodeName(dataFile);
    if (::stat(path.constData(), &st) == 0) {
        file.exists = true;
        file.device = st.st_dev;
        file.inode = st.st_ino;
    }
    const QFileInfo info(dataFile);
    if (::stat(QFile::encodeName(info.absolutePath()).constData(), &st) == 0) {
        file.folderExists = true;
        file.folderDevice = st.st_dev;
        file.folderInode = st.st_ino;
    }
    file.name = QFile::encodeName(info.fileName()).toStdString();
    for (size_t i = 0; i < std::size(Journals); ++i)
        file.journals[i] = path.toStdString() + Journals[i];
    return file;
}

namespace {

// Whether the name `path` (relative to `dirfd`) is where a journal of one of the files lies:
// its own name in the file's folder, the folder known by device and inode.
bool journalByName(int dirfd, const char *path, const DataFileIdentity *const *files, size_t count)
{
    char named[PATH_MAX];
    const size_t pathLength = std::strlen(path);
    if (pathLength >= sizeof named)
        return false;
    std::memcpy(named, path, pathLength + 1);
    char *slash = std::strrchr(named, '/');
    const char *name = slash ? slash + 1 : named;
    const size_t nameLength = std::strlen(name);
    const char *folder = ".";
    if (slash == named)
        folder = "/";
    else if (slash) {
        *slash = '\0';
        folder = named;
    }
    struct stat folderStatus;
    bool folderKnown = false;
    for (size_t i = 0; i < count; ++i) {
        const DataFileIdentity &file = *files[i];
        if (!file.folderExists || !isJournalName(name, nameLength, file.name))
            continue;
        if (!folderKnown) {
            if (::fstatat(dirfd, folder, &folderStatus, 0) != 0)
                return false;
            folderKnown = true;
        }
        if (folderStatus.st_dev == file.folderDevice && folderStatus.st_ino == file.folderInode)
            return true;
    }
    return false;
}

// Whether the file `target` is one of the files or a journal of one there now.
bool sameFile(const struct stat &target, const DataFileIdentity *const *files, size_t count,
              bool journalsToo)
{
    for (size_t i = 0; i < count; ++i) {
        const DataFileIdentity &file = *files[i];
        if (file.exists && file.device == target.st_dev && file.inode == target.st_ino)
            return true;
        // A journal lies in the file's folder, on its device.
        if (!journalsToo || (file.exists && file.device != target.st_dev))
            continue;
        for (const std::string &journal : file.journals) {
            struct stat st;
            if (::stat(journal.c_str(), &st) == 0 && st.st_dev == target.st_dev &&
                st.st_ino == target.st_ino)
                return true;
        }
    }
    return false;
}

} // namespace

// stat, never open: opening and closing the data file would drop the process's locks.
bool namesDataFile(int dirfd, const char *path, const DataFileIdentity *const *files, size_t count,
                   bool missingByName)
{
    if (!path || !*path || count == 0)
        return false;
    struct stat target;
    if (::fstatat(dirfd, path, &target, AT_SYMLINK_NOFOLLOW) != 0)
        return missingByName && journalByName(dirfd, path, files, count); // nothing there
    if (S_ISLNK(target.st_mode)) {
        if (::fstatat(dirfd, path, &target, 0) == 0)
            return S_ISREG(target.st_mode) && sameFile(target, files, count, true);
        if (!missingByName)
            return false;
        // A link to nothing: a journal the engine would make or find where it leads.
        char link[PATH_MAX], named[PATH_MAX];
        const ssize_t linkLength = ::readlinkat(dirfd, path, link, sizeof link - 1);
        if (linkLength <= 0)
            return false;
        link[linkLength] = '\0';
        const char *slash = std::strrchr(path, '/');
        const size_t keep = link[0] == '/' || !slash ? 0 : size_t(slash - path) + 1;
        if (keep + size_t(linkLength) >= sizeof named)
            return false;
        std::memcpy(named, path, keep);
        std::memcpy(named + keep, link, size_t(linkLength) + 1);
        return journalByName(dirfd, named, files, count);
    }
    if (!S_ISREG(target.st_mode))
        return false;
    // A file of one name, as SQLite makes its journals, is a journal only by that name in
    // the data file's folder: one stat more at most, and only for such a name. A file of
    // several names is compared with the journals there.
    if (target.st_nlink == 1)
        return sameFile(target, files, count, false) || journalByName(dirfd, path, files, count);
    return sameFile(target, files, count, true);
}

OpenDataFileProbe setOpenDataFileProbe(OpenDataFileProbe given)
{
    return std::exchange(probe(), given);
}

QString openDataFile()
{
    return probe() ? probe()() : QString();
}

bool isOpenDataFile(const QString &path)
{
    return namesDataFile(path, openDataFile());
}

QString openDataFileRefusal(const QString &path)
{
    return QStringLiteral("The file at ") + path +
           QStringLiteral(" is the data file in use. Please choose another file.");
}

void refuseOpenDataFile(const QString &path)
{
    if (isOpenDataFile(path))
        throw vb::Error(vb::err::PermissionDenied, openDataFileRefusal(path));
}

QString checkedPath(const QString &path)
{
    refuseOpenDataFile(path);
    return path;
}

QString localPathOf(const QUrl &url)
{
    // QUrl::toLocalFile() keeps a host as "//host/…", a name of no file here, while the
    // web engine reads the path on this machine.
    return url.isLocalFile() ? url.path(QUrl::FullyDecoded) : QString();
}

bool isOpenDataFileUrl(const QUrl &url)
{
    return url.isLocalFile() && isOpenDataFile(localPathOf(url));
}

QUrl checkedUrl(const QUrl &url)
{
    if (url.isLocalFile())
        refuseOpenDataFile(localPathOf(url));
    return url;
}

} // namespace os
