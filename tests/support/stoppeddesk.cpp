/*
 * Starts the keeper with a socket as its standard input and a pipe as its standard output, then
 * blocks until a byte tells whether the workstation stopped. One byte down the socket lets it go
 * on, and the next byte read back is the exit code of its save. The destructor closes both ends
 * before it waits, since the keeper may still be blocked reading its input.
 */
#include "stoppeddesk.h"

#include "platform/jet/connection.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace ovix::test {

namespace {

// A byte read from `fd`, through interruptions; -1 at its end or on a failure.
int readByte(int fd)
{
    unsigned char byte = 0;
    ssize_t n;
    while ((n = ::read(fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    return n == 1 ? byte : -1;
}

} // namespace

StoppedDesk::StoppedDesk(const QString &file, const QString &workstation, const QString &sql,
                         bool asItWrites, int runningMs, const jet::LinkDelays &over)
{
    int channel[2];
    int reports[2];
    // Close-on-exec keeps the test's own ends out of the keeper: if it inherited channel[0], its
    // input would not end when the test dies.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
        return;
    if (::pipe2(reports, O_CLOEXEC) != 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return;
    }
    const std::vector<std::string> args = {
        OVIX_STOPPED_DESK_PATH,
        file.toStdString(),
        workstation.toStdString(),
        sql.toStdString(),
        asItWrites ? "1" : "0",
        std::to_string(runningMs),
        std::to_string(jet::busyTimeout()),
        std::to_string(over.read.count()),
        std::to_string(over.write.count()),
        std::to_string(over.sync.count()),
        std::to_string(over.lock.count()),
    };
    // These pointers lead into the strings of args, which must stay unchanged until the spawn
    // returns.
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 0);
    posix_spawn_file_actions_adddup2(&actions, reports[1], 1);
    const bool started =
        ::posix_spawn(&m_keeper, argv.front(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    ::close(reports[1]);
    m_channel = channel[0];
    m_reports = reports[0];
    if (!started) {
        m_keeper = -1;
        return;
    }
    // An 'F', or -1 from a keeper that ended without reporting, leaves this false.
    m_stopped = readByte(m_reports) == 'S';
}

StoppedDesk::~StoppedDesk()
{
    // Its channel's end tells the keeper to kill the stopped one (one going on ends itself).
    if (m_channel >= 0)
        ::close(m_channel);
    if (m_reports >= 0)
        ::close(m_reports);
    if (m_keeper > 0)
        ::waitpid(m_keeper, nullptr, 0);
}

void StoppedDesk::wake() const
{
    // MSG_NOSIGNAL makes a keeper already gone a failed send, not a SIGPIPE that ends the test.
    if (m_channel >= 0)
        ::send(m_channel, "g", 1, MSG_NOSIGNAL);
}

bool StoppedDesk::goOn()
{
    // A second call returns false here, as the first leaves m_keeper at -1; the destructor then
    // skips its wait too.
    if (m_keeper <= 0)
        return false;
    wake();
    const int code = readByte(m_reports);
    ::waitpid(std::exchange(m_keeper, -1), nullptr, 0);
    return code == 0;
}

} // namespace ovix::test
