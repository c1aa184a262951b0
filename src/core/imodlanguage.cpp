#include "imodlanguage.h"

#include "core/imodini.h"
#include "core/imodvista.h"
#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/os/language.h"
#include "platform/os/wholefile.h"
#include "platform/vb/error.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <sys/stat.h>

namespace imodLanguage {

QString GetLocaleText(int lcType)
{
    if (lcType == LOCALE_ILANGUAGE)
        return QStringLiteral("%1").arg(GetUserLanguageId().toInt(), 4, 16, QLatin1Char('0'));
    return {};
}

QString GetUserLanguageId()
{
    return os::Language::userLanguageId();
}

namespace {

QString languageFilePath()
{
    return os::Folders::file(imodVista::GetAppDataFolder(), QStringLiteral("Language.ini"));
}

} // namespace

QString LanguageFile()
{
    const QString path = languageFilePath();
    if (!QFile::exists(path)) {
        QFile resource(QStringLiteral(":/core/Language.ini"));
        if (resource.open(QIODevice::ReadOnly) &&
            os::writeWholeFile(path, resource.readAll(), nullptr, os::AtTheName::Keep))
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                            QFile::ReadGroup | QFile::ReadOther);
    }
    return path;
}

namespace {

// What tells one state of a file from another: which file, its size and the times of
// its last change of content and of its status (the latter cannot be set back).
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileStamp of(const QString &path)
    {
        FileStamp s;
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return s;
        s.exists = true;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.modified = st.st_mtim;
        s.changed = st.st_ctim;
        return s;
    }
    bool operator==(const FileStamp &o) const
    {
        auto same = [](const timespec &a, const timespec &b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               same(modified, o.modified) && same(changed, o.changed);
    }
};

// The language file as last read. A change made within the same tick of the file
// system's clock as the one read could leave the stamp as it was: the file is trusted
// to be unchanged while its stamp holds only once it was read well after its last
// change; until then it is read on every call (and parsed again when its bytes differ).
struct LanguageCache
{
    QString path;
    FileStamp stamp;
    bool trusted = false;
    QByteArray contents;
    imodINI::IniFile file;
};

constexpr qint64 SettledSeconds = 2;

// The language file built into the program, read where the application data folder holds
// none and cannot be given one (a folder that cannot be made, or one that is read-only):
// the texts stay the program's, never their keys.
const imodINI::IniFile &builtInLanguage()
{
    static const imodINI::IniFile file = [] {
        QFile resource(QStringLiteral(":/core/Language.ini"));
        return imodINI::IniFile::fromContents(
            resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray());
    }();
    return file;
}

const imodINI::IniFile &languageFileRead()
{
    static LanguageCache cache;
    QString path;
    try {
        path = languageFilePath();
    } catch (const vb::Error &) {
        return builtInLanguage();
    }
    FileStamp stamp = FileStamp::of(path);
    if (!stamp.exists) {
        LanguageFile(); // installs it
        stamp = FileStamp::of(path);
        if (!stamp.exists)
            return builtInLanguage();
    }
    if (cache.trusted && cache.path == path && cache.stamp == stamp)
        return cache.file;
    cache.trusted = false;
    const QByteArray contents = imodINI::IniFile::contentsOf(path);
    if (cache.path != path || contents != cache.contents) {
        cache.file = imodINI::IniFile::fromContents(contents);
        cache.contents = contents;
        cache.path = path;
    }
    cache.stamp = stamp;
    const qint64 lastChange = std::max(stamp.modified.tv_sec, stamp.changed.tv_sec);
    cache.trusted = QDateTime::currentSecsSinceEpoch() - lastChange > SettledSeconds;
    return cache.file;
}

} // namespace

QString Translate(const QString &text)
{
    const QString value = languageFileRead().value(GetUserLanguageId(), text);
    return value.isEmpty() ? text : value;
}

} // namespace imodLanguage
