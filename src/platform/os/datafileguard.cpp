#include "datafileguard.h"

#include "platform/vb/error.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace os {

namespace {

struct Identity
{
    dev_t device;
    ino_t inode;
    bool operator==(const Identity &) const = default;
};

// stat, never open: opening and closing the data file would drop the process's locks.
std::optional<Identity> identityOf(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

const char *const Journals[] = {"-journal", "-wal", "-shm"};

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
    if (const std::optional<Identity> target = identityOf(path)) {
        if (identityOf(dataFile) == target)
            return true;
        for (const char *journal : Journals)
            if (identityOf(dataFile + QLatin1String(journal)) == target)
                return true;
        return false;
    }
    // Nothing there (or a link to nothing): a journal the engine would make or find there.
    QFileInfo name(path);
    if (name.isSymLink())
        name = QFileInfo(name.symLinkTarget());
    const QFileInfo data(dataFile);
    const std::optional<Identity> folder = identityOf(name.absolutePath());
    if (!folder || folder != identityOf(data.absolutePath()))
        return false;
    for (const char *journal : Journals)
        if (name.fileName() == data.fileName() + QLatin1String(journal))
            return true;
    return false;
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

bool isOpenDataFileUrl(const QUrl &url)
{
    return url.isLocalFile() && isOpenDataFile(url.toLocalFile());
}

QUrl checkedUrl(const QUrl &url)
{
    if (url.isLocalFile())
        refuseOpenDataFile(url.toLocalFile());
    return url;
}

} // namespace os
