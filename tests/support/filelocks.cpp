#include "filelocks.h"

#include <QFile>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ovix::test {

namespace {

// Opened as another program would, by the system call itself: the data engine's gate below
// the process's open refuses the data file it has open, and this process stands in for
// another workstation (or, holding the lock, for SQLite).
int openAsAnotherProgram(const char *path, int flags)
{
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, 0));
}

} // namespace

bool LockedForAnotherProcess(const QString &path, off_t start, off_t length)
{
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only what is safe after a fork of a process with threads.
        const int fd = openAsAnotherProgram(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            ::_exit(2);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = start;
        lock.l_len = length;
        if (::fcntl(fd, F_GETLK, &lock) != 0)
            ::_exit(2);
        ::_exit(lock.l_type == F_UNLCK ? 1 : 0);
    }
    if (child < 0)
        return false;
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

HeldWriteLock::HeldWriteLock(const QString &path)
    : m_fd(openAsAnotherProgram(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC))
{
    if (m_fd < 0)
        return;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = SqliteLockBytes;
    lock.l_len = 1;
    m_held = ::fcntl(m_fd, F_SETLK, &lock) == 0;
}

HeldWriteLock::~HeldWriteLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace ovix::test
