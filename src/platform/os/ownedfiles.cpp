#include "ownedfiles.h"

#include "datafileguard.h"
#include "folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

const QString MarkStart = QStringLiteral(".ovixian-");
const QString MarkEnd = QStringLiteral(".run");

QString folderKey(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString markFile(const QString &folder, const QString &mark)
{
    return folder + QLatin1Char('/') + MarkStart + mark + MarkEnd;
}

// The mark a file is locked under: its first byte, write-locked by the copy that holds it,
// read-locked for a moment by a copy that deletes what an ended copy left.
bool lockMark(int fd, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether the descriptor's file is still the one at the path (a copy cleaning up may
// have deleted it between its making and its lock).
bool stillNamed(int fd, const QString &path)
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void removeFile(const QString &path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    QFile::remove(path);
}

// The files given to removeFileAside, deleted one after another on a thread started with
// the first. The remover lives as long as the process (its thread with it): what needs
// its files gone waits for them (waitForFilesRemovedAside). A child forked from the
// program has no such thread: it deletes at once.
class AsideRemover
{
public:
    void add(const QString &path)
    {
        if (::getpid() != m_pid) {
            removeFile(path);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_paths.push_back(path);
            if (!m_started) {
                m_started = true;
                std::thread([this] { run(); }).detach();
            }
        }
        m_more.notify_one();
    }

    void wait()
    {
        if (::getpid() != m_pid)
            return;
        std::unique_lock<std::mutex> lock(m_lock);
        m_done.wait(lock, [this] { return m_paths.empty() && !m_removing; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_more.wait(lock, [this] { return !m_paths.empty(); });
            const QString path = std::move(m_paths.front());
            m_paths.pop_front();
            m_removing = true;
            lock.unlock();
            removeFile(path);
            lock.lock();
            m_removing = false;
            if (m_paths.empty())
                m_done.notify_all();
        }
    }

    const pid_t m_pid = ::getpid();
    std::mutex m_lock;
    std::condition_variable m_more;
    std::condition_variable m_done;
    std::deque<QString> m_paths;
    bool m_removing = false;
    bool m_started = false;
};

AsideRemover &asideRemover()
{
    static AsideRemover *const remover = new AsideRemover;
    return *remover;
}

// The files and folders of the mark in the folder (its mark file not among them).
void removeMarked(const QString &folder, const QString &mark)
{
    const QDir dir(folder);
    const QStringList pattern = {QStringLiteral("*-") + mark + QStringLiteral("-*")};
    for (const QString &name : dir.entryList(pattern, QDir::Files | QDir::Hidden | QDir::System))
        removeFile(dir.filePath(name));
    for (const QString &name :
         dir.entryList(pattern, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(dir.filePath(name)).removeRecursively();
}

// The mark in a name ownedFileName gives a file of a running copy: "<stem>-<mark>-", four
// pairs of a lower-case letter and a digit, then the extension; empty for any other name.
QString markOfOwnedName(const QString &name)
{
    static const QRegularExpression owned(
        QStringLiteral("^.+-([a-z0-9]{6})-(?:[a-z][0-9]){4}(?:\\.[^.]*)?$"));
    const QRegularExpressionMatch m = owned.match(name);
    return m.hasMatch() ? m.captured(1) : QString();
}

std::function<void()> &cleanUpHook()
{
    static std::function<void()> hook;
    return hook;
}

struct FolderMark
{
    QString mark;
    int fd = -1;
};

struct Owned
{
    QMutex lock;
    QHash<QString, FolderMark> marks;
    QHash<QString, QList<QPointer<QObject>>> holders;
};

Owned &owned()
{
    static Owned o;
    return o;
}

} // namespace

QString randomTag()
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(chars[QRandomGenerator::system()->bounded(36)]);
    return tag;
}

void removeFilesOfEndedCopies(const QString &folder)
{
    const QString key = folderKey(folder);
    const QDir dir(key);
    const QStringList marks = dir.entryList({MarkStart + QStringLiteral("??????") + MarkEnd},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : marks) {
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(checkedPath(path)).constData(),
                              O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        // A copy still running holds its mark (this one's too: a lock of another
        // descriptor); one just made and not yet locked sees the file gone and makes
        // another.
        if (lockMark(fd, F_RDLCK) && stillNamed(fd, path)) {
            removeMarked(key, name.mid(MarkStart.size(), 6));
            QFile::remove(path);
        }
        ::close(fd);
    }
}

QString removeFilesNoCopyHas(const QString &folder, const QString &pattern)
{
    removeFilesOfEndedCopies(folder);
    const QDir dir(folderKey(folder));
    if (cleanUpHook())
        cleanUpHook()();
    QString failed;
    for (const QString &name :
         dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        // Only a name this program gave a file of a copy; that copy's mark file, made and
        // locked before its first file, looked at now: one there is a copy running or
        // starting (or one ended since the look above, whose files go at the next).
        const QString mark = markOfOwnedName(name);
        if (mark.isEmpty() || QFileInfo::exists(markFile(dir.path(), mark)))
            continue;
        const QString path = dir.filePath(name);
        removeFile(path);
        if (failed.isEmpty() && QFileInfo::exists(path))
            failed = path;
    }
    return failed;
}

void setCleanUpHook(std::function<void()> hook)
{
    cleanUpHook() = std::move(hook);
}

QString runningMarkIn(const QString &folder)
{
    const QString key = folderKey(folder);
    Owned &o = owned();
    const QMutexLocker locker(&o.lock);
    if (const auto it = o.marks.constFind(key); it != o.marks.cend()) {
        // Still the file locked: a folder deleted and made again has lost it.
        if (stillNamed(it->fd, markFile(key, it->mark)))
            return it->mark;
        ::close(it->fd);
        o.marks.erase(it);
    }
    if (!QFileInfo(key).isDir())
        return {};
    removeFilesOfEndedCopies(key);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString mark = randomTag();
        const QString path = markFile(key, mark);
        const int fd = ::open(QFile::encodeName(checkedPath(path)).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        if (lockMark(fd, F_WRLCK) && stillNamed(fd, path)) {
            o.marks.insert(key, {mark, fd});
            return mark;
        }
        ::close(fd);
    }
    return {};
}

QString ownedFileName(const QString &folder, const QString &stem, const QString &extension,
                      QRandomGenerator *random)
{
    const QString mark = runningMarkIn(folder);
    QString start = folder + QLatin1Char('/') + stem;
    if (!mark.isEmpty())
        start += QLatin1Char('-') + mark + QLatin1Char('-');
    return Folders::freeRandomName(start, extension, random);
}

QString ownedFileTemplate(const QString &folder, const QString &stem, const QString &extension)
{
    const QString mark = runningMarkIn(folder);
    return folder + QLatin1Char('/') + stem +
           (mark.isEmpty() ? QString() : QLatin1Char('-') + mark) + QStringLiteral("-XXXXXX") +
           extension;
}

void removeOwnFiles()
{
    Owned &o = owned();
    const QMutexLocker locker(&o.lock);
    for (auto it = o.marks.cbegin(); it != o.marks.cend(); ++it) {
        if (stillNamed(it->fd, markFile(it.key(), it->mark))) {
            removeMarked(it.key(), it->mark);
            QFile::remove(markFile(it.key(), it->mark));
        }
        ::close(it->fd);
    }
    o.marks.clear();
}

void holdFile(const QString &path, QObject *holder)
{
    Owned &o = owned();
    const QMutexLocker locker(&o.lock);
    auto &list = o.holders[QFileInfo(path).absoluteFilePath()];
    list.removeIf([holder](const QPointer<QObject> &h) { return !h || h == holder; });
    list.append(holder);
}

void removeFileAside(const QString &path)
{
    asideRemover().add(path);
}

void waitForFilesRemovedAside()
{
    asideRemover().wait();
}

bool letGoFile(const QString &path, QObject *holder, bool aside)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    {
        Owned &o = owned();
        const QMutexLocker locker(&o.lock);
        const auto it = o.holders.find(file);
        if (it == o.holders.end() || !it->contains(holder))
            return true;
        it->removeIf([holder](const QPointer<QObject> &h) { return !h || h == holder; });
        if (!it->isEmpty())
            return true;
        o.holders.erase(it);
    }
    if (aside) {
        removeFileAside(file);
        return true;
    }
    if (!QFileInfo::exists(file))
        return true;
    removeFile(file);
    return !QFileInfo::exists(file);
}

bool isFileHeld(const QString &path, const QObject *except)
{
    Owned &o = owned();
    const QMutexLocker locker(&o.lock);
    const auto it = o.holders.constFind(QFileInfo(path).absoluteFilePath());
    return it != o.holders.cend() &&
           std::any_of(it->cbegin(), it->cend(),
                       [except](const QPointer<QObject> &h) { return h && h != except; });
}

} // namespace os
