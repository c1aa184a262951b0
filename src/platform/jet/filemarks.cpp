// The marks on the file and the descriptors they are made with: bytes past SQLite's own lock
// bytes, locked one request a mark (waitmarks.h gives where each kind lies); the open mark
// and workstation name of every connection; the running marks of jobs.
//
// Keeps: no descriptor of a data file is closed while its file is there (closing any
// descriptor lets go of every lock the process holds on the file, SQLite's too); every open
// connection is counted by its mark until it closes or its process ends.
//
// Proved by ConnectionTest's EveryOpenConnectionMarksItsFileUntilItClosesOrItsProcessEnds,
// ATransactionKeepsItsLockWhileOtherUsesOfTheFileComeAndGo,
// OpeningFileAfterFileKeepsNoDescriptorOfTheRemovedOnes and
// NeitherABackupNorARestoreReplacesAFileAnotherConnectionHasOpen.

#include "waitmarks.h"
#include "busywait.h"

#include "filegate.h"
#include "lockwaits.h"
#include "runningmark.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <optional>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jet::detail {

using namespace line;

namespace line {

namespace {

std::mutex &nameLock()
{
    static std::mutex lock;
    return lock;
}

QByteArray &workstationName()
{
    static auto *name = new QByteArray;
    return *name;
}

} // namespace

// The waits of the open connections. A connection belongs to one thread, but connections
// of several threads open and close.
std::mutex &waitsLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<sqlite3 *, Wait *> &waits()
{
    static auto *all = new std::unordered_map<sqlite3 *, Wait *>;
    return *all;
}

Wait *waitOf(sqlite3 *db)
{
    std::lock_guard<std::mutex> guard(waitsLock());
    const auto it = waits().find(db);
    return it == waits().end() ? nullptr : it->second;
}

// Marks [from, from + count) (or unmarks it, F_UNLCK) with one request; false when it did
// not go.
bool setMarks(int fd, off_t from, off_t count, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = from;
    lock.l_len = count;
    return acrossLink(true, [&] { return ::fcntl(fd, F_OFD_SETLK, &lock) == 0; });
}

bool setMark(int fd, off_t byte, short type)
{
    return setMarks(fd, byte, 1, type);
}

// A mark another descriptor than fd holds in [from, from + count) (the whole of it, as the
// system answers: that of the descriptor that marked first); none when none does, or the
// look did not go.
std::optional<struct flock> markIn(int fd, off_t from, off_t count)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = from;
    lock.l_len = count;
    if (acrossLink(true, [&] { return ::fcntl(fd, F_OFD_GETLK, &lock); }) != 0 ||
        lock.l_type == F_UNLCK)
        return std::nullopt;
    return lock;
}

// The first byte of [from, from + count) on which another descriptor than fd holds a mark;
// -1 when none does. The system answers with the mark of the descriptor that marked the
// file first, wherever it lies in the range: the part before it is asked again, until
// nothing lies before the mark found.
off_t markedByAnother(int fd, off_t from, off_t count)
{
    if (fd < 0 || count <= 0)
        return -1;
    off_t first = -1;
    for (off_t end = from + count; end > from;) {
        const std::optional<struct flock> lock = markIn(fd, from, end - from);
        if (!lock)
            break;
        first = std::max<off_t>(lock->l_start, from);
        end = first;
    }
    return first;
}

// Whether another descriptor than fd holds a mark anywhere in [from, from + count): one
// request, whichever mark it is.
bool anyMarkByAnother(int fd, off_t from, off_t count)
{
    if (fd < 0 || count <= 0)
        return false;
    return markIn(fd, from, count).has_value();
}

namespace {

// How many bytes of [from, end) another descriptor than fd marks. A look gives one of the
// marks in the range, not always the first: the bytes on either side of it are looked at
// in turn.
int marksBesides(int fd, off_t from, off_t end)
{
    if (from >= end)
        return 0;
    const off_t byte = markedByAnother(fd, from, end - from);
    if (byte < 0)
        return 0;
    return 1 + marksBesides(fd, from, byte) + marksBesides(fd, byte + 1, end);
}

int openMarksBesides(int fd)
{
    return marksBesides(fd, OpenBase, OpenBase + OpenBytes);
}

} // namespace

// Marks the file open on a byte of its own: drawn at random, again when another
// connection holds the byte drawn (a few times), so that the connections are counted.
off_t markOpen(int fd)
{
    off_t byte = OpenBase;
    for (int draw = 0; draw < 8; ++draw) {
        byte = OpenBase + QRandomGenerator::global()->bounded(int(OpenBytes));
        if (markedByAnother(fd, byte, 1) < 0)
            break;
    }
    setMark(fd, byte, F_RDLCK);
    return byte - OpenBase;
}

// Marks the workstation's name for the connection whose open mark is at `place`.
void markName(int fd, off_t place)
{
    QByteArray name;
    {
        const std::lock_guard<std::mutex> guard(nameLock());
        name = workstationName().left(NameBytes);
    }
    for (int i = 0; i < name.size(); ++i)
        setMark(fd, NameBase + (place * NameBytes + i) * 256 + uchar(name[i]), F_RDLCK);
}

// The name marked for the connection whose open mark is at `place`; empty when none is.
QString nameMarkedAt(int fd, off_t place)
{
    QByteArray name;
    for (int i = 0; i < NameBytes; ++i) {
        const off_t from = NameBase + (place * NameBytes + i) * 256;
        const off_t byte = markedByAnother(fd, from, 256);
        if (byte < 0)
            break;
        name.append(char(byte - from));
    }
    return QString::fromUtf8(name);
}

// The workstation whose write's hold stands at `progress`: the one marked as the hold's
// (HolderBase). A hold that marks none (shown by an earlier version) began at its
// connection's open place and came a few steps further since.
QString holderOf(int fd, off_t progress)
{
    if (const off_t holder = markedByAnother(fd, HolderBase, OpenBytes); holder >= 0)
        return nameMarkedAt(fd, holder - HolderBase);
    constexpr int MostSteps = 16;
    for (int steps = 0; steps < MostSteps; ++steps) {
        const off_t place = ((progress - ProgressBase) - steps + ProgressBytes) % ProgressBytes;
        if (markedByAnother(fd, OpenBase + place, 1) >= 0)
            return nameMarkedAt(fd, place);
    }
    return {};
}

namespace {

// Descriptors of the data files that no connection uses at the moment, by file.
//
// A descriptor of ours is never closed: closing any descriptor of a file lets go of every
// lock the process holds on it, SQLite's own locks of the other connections included, and
// another workstation could then write into the file under a transaction of this one. A
// descriptor given back is kept, without marks, for the next connection to the same file.
// Only one whose file is gone from its folder is closed: no other process can lock that
// file any more, so that the locks the close lets go of guard nothing.
using FileId = std::pair<dev_t, ino_t>;

std::mutex &spareLock()
{
    static std::mutex lock;
    return lock;
}

std::map<FileId, std::vector<int>> &spares()
{
    static auto *all = new std::map<FileId, std::vector<int>>;
    // A child process (a fork) shares the descriptors it was born with, and their marks,
    // with its parent: it takes descriptors of its own, so that its marks go with it.
    static pid_t owner = ::getpid();
    if (owner != ::getpid()) {
        all->clear();
        owner = ::getpid();
    }
    return *all;
}

// Closes the kept descriptors of files that are no longer there (a removed file, one
// replaced by another): the program opens many files in turn (new files, restores) and
// would otherwise run out of descriptors. Called under spareLock().
void closeRemovedSpares()
{
    for (auto it = spares().begin(); it != spares().end();) {
        std::vector<int> &kept = it->second;
        for (auto fd = kept.begin(); fd != kept.end();) {
            struct stat file = {};
            if (::fstat(*fd, &file) == 0 && file.st_nlink == 0) {
                ::close(*fd);
                fd = kept.erase(fd);
            } else {
                ++fd;
            }
        }
        it = kept.empty() ? spares().erase(it) : std::next(it);
    }
}

} // namespace

// The change counter in the file's header, which every commit changes; none when it cannot
// be read.
std::optional<quint32> changeCounter(int fd)
{
    uchar counter[4];
    if (fd < 0 || acrossLink(false, [&] { return ::pread(fd, counter, sizeof counter, 24); }) !=
                      ssize_t(sizeof counter))
        return std::nullopt;
    return qFromBigEndian<quint32>(counter);
}

// SQLite's own file of the connection's data file; nullptr when there is none.
sqlite3_file *mainFile(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK)
        return nullptr;
    return file;
}

// Whether another connection, of this process or another, holds the file's write lock.
bool anotherWrites(sqlite3_file *file)
{
    int reserved = 0;
    return file && file->pMethods &&
           file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK && reserved;
}

// Unmarks `count` bytes of the file from `from` on, with one request.
void clearMarks(int fd, off_t from, off_t count)
{
    setMarks(fd, from, count, F_UNLCK);
}

} // namespace line

int takeFileDescriptor(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat file = {};
    if (::stat(name.constData(), &file) == 0) {
        std::lock_guard<std::mutex> guard(spareLock());
        closeRemovedSpares();
        const auto found = spares().find({file.st_dev, file.st_ino});
        if (found != spares().end() && !found->second.empty()) {
            const int fd = found->second.back();
            found->second.pop_back();
            return fd;
        }
    }
    return openBelowGate(name.constData(), O_RDONLY | O_CLOEXEC);
}

void giveBackFileDescriptor(int fd)
{
    if (fd < 0)
        return;
    struct flock lock = {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = LongHoldBase;
    lock.l_len = 0; // to the end: every mark
    ::fcntl(fd, F_OFD_SETLK, &lock);
    struct stat file = {};
    if (::fstat(fd, &file) != 0)
        return; // kept open, for the reason above
    std::lock_guard<std::mutex> guard(spareLock());
    spares()[{file.st_dev, file.st_ino}].push_back(fd);
}

int othersOpen(sqlite3 *db)
{
    const Wait *wait = waitOf(db);
    return wait ? openMarksBesides(wait->fd) : 0;
}

int connectionsOpen(const QString &path)
{
    // A descriptor of the file holds no mark as it is taken.
    const int fd = takeFileDescriptor(path);
    const int count = openMarksBesides(fd);
    giveBackFileDescriptor(fd);
    return count;
}

qint64 openMarkByte(int place)
{
    return OpenBase + std::clamp<qint64>(place, 0, OpenBytes - 1);
}

StillMarks stillMarks(qint64 byte)
{
    const std::lock_guard<std::mutex> guard(stillCounts().lock);
    const auto &all = stillCounts().passedOver;
    if (byte < 0) {
        int passed = 0;
        for (const auto &[at, times] : all)
            passed += times;
        return {passed, stillCounts().verdicts};
    }
    const auto passed = all.find(off_t(byte));
    return {passed == all.end() ? 0 : passed->second, stillCounts().verdicts};
}

namespace {

std::atomic<qint64> &slowLookFrom()
{
    static std::atomic<qint64> ms = SlowLookMs;
    return ms;
}

} // namespace

qint64 slowLookMs()
{
    return slowLookFrom();
}

SlowLookFrom::SlowLookFrom(qint64 ms)
    : m_before(slowLookFrom().exchange(ms))
{}

SlowLookFrom::~SlowLookFrom()
{
    slowLookFrom() = m_before;
}

qint64 waitMarkByte(qint64 waitedMs)
{
    return WaitLevelBase + std::clamp<qint64>(waitedMs / LevelMs, 0, WaitLevels - 1);
}

void setWorkstationName(const QString &name)
{
    const std::lock_guard<std::mutex> guard(nameLock());
    workstationName() = name.toUtf8().left(NameBytes);
}

} // namespace jet::detail

namespace jet {

RunningMark::RunningMark(const QString &path, qint64 key)
    : m_fd(detail::takeFileDescriptor(path))
{
    if (m_fd >= 0 && key >= 0)
        m_held = detail::setMark(m_fd, detail::RunningBase + off_t(key), F_RDLCK);
}

RunningMark::~RunningMark()
{
    // Giving the descriptor back lets go of its marks.
    detail::giveBackFileDescriptor(m_fd);
}

bool RunningMark::isRunning(const QString &path, qint64 key)
{
    if (key < 0)
        return false;
    const int fd = detail::takeFileDescriptor(path);
    const bool running = detail::markedByAnother(fd, detail::RunningBase + off_t(key), 1) >= 0;
    detail::giveBackFileDescriptor(fd);
    return running;
}

} // namespace jet

