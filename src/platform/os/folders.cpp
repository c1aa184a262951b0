#include "folders.h"

#include "datafileguard.h"
#include "platform/vb/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace os {

namespace {
constexpr long PathFileAccessError = 75;

QString &documentsSet()
{
    static QString folder;
    return folder;
}
} // namespace

QString Folders::appData()
{
    QString path = qEnvironmentVariable("OVIXIAN_HOME");
    if (path.isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        path = QDir(base).filePath(QStringLiteral("Ovixian"));
    }
    path = QDir::cleanPath(QDir(path).absolutePath());
    if (!QDir().mkpath(path)) {
        // Named with the system's reason: every later step that needs the folder tells the
        // user this description.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        throw vb::Error(PathFileAccessError,
                        QStringLiteral("Path/File access error: the folder '%1' could not be "
                                       "made (%2)")
                            .arg(path, why));
    }
    return path + QLatin1Char('/');
}

QString Folders::program()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

QString Folders::temp()
{
    return QDir::cleanPath(QDir::tempPath());
}

QString Folders::documents()
{
    QString path = documentsSet();
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty())
        path = QDir::homePath();
    path = QDir::cleanPath(QDir(path).absolutePath());
    QDir().mkpath(path);
    return path;
}

QString Folders::setDocuments(const QString &folder)
{
    return std::exchange(documentsSet(), folder);
}

QString Folders::file(const QString &folder, const QString &name)
{
    const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString exact = dir + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList names =
        QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : names)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir + entry;
    return exact;
}

QString Folders::freeRandomName(const QString &start, const QString &extension,
                                QRandomGenerator *random)
{
    QRandomGenerator &draw = random ? *random : *QRandomGenerator::global();
    for (;;) {
        QString name = start;
        for (int i = 0; i < 4; ++i) {
            name += QChar(char16_t(u'a' + draw.bounded(26)));
            name += QChar(char16_t(u'0' + draw.bounded(10)));
        }
        name += extension;
        if (!QFileInfo::exists(name))
            return name;
    }
}

bool Folders::canWriteFile(const QString &path)
{
    const QFileInfo info(path);
    // The open data file is never opened here: closing the descriptor again would let go
    // of the process's locks on it.
    if (info.isDir() || isOpenDataFile(path))
        return false;
    QFile file(checkedPath(path));
    if (info.exists())
        return file.open(QIODevice::WriteOnly | QIODevice::Append);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.close();
    file.remove();
    return true;
}

bool Folders::make(const QString &folder, QString *why)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(QDir::cleanPath(folder)).toStdString(),
                                        error);
    if (!error)
        return true;
    if (why)
        *why = QString::fromLocal8Bit(error.message());
    return false;
}

QString Folders::whyMissing(const QString &folder)
{
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return S_ISDIR(info.st_mode) ? QString() : QString::fromLocal8Bit(std::strerror(ENOTDIR));
}

} // namespace os
