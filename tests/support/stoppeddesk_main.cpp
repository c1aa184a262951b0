// ovix_stopped_desk: another workstation stopped in the middle of its save, for the tests
// (ovix::test::StoppedDesk). A keeper, started fresh, makes the workstation a process of its
// own (a fork taken before anything else runs), which opens the file, begins a transaction,
// runs the statement and stops itself (SIGSTOP) holding the write lock. The keeper tells the
// test on standard output 'S' once it has stopped ('F' when it did not get that far), lets it
// go on at the test's word on standard input, and then tells how its save ended (its exit
// code as a byte, 0 committed). The end of standard input before that word (the test over,
// however it ended) kills the stopped one, so that none is left holding the file.
//
//   ovix_stopped_desk FILE WORKSTATION SQL AS_IT_WRITES RUNNING_MS WAIT_MS READ_US WRITE_US SYNC_US LOCK_US

#include "platform/jet/busywait.h"
#include "platform/jet/connection.h"
#include "platform/jet/slowlink/slowlink.h"

#include <QString>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The workstation itself: what it does before it stops, and its commit once it goes on.
[[noreturn]] void workstation(char **argv, int held)
{
    const QString file = QString::fromLocal8Bit(argv[1]);
    const bool asItWrites = std::atoi(argv[4]) != 0;
    const int runningMs = std::atoi(argv[5]);
    jet::setBusyTimeout(std::atoi(argv[6]));
    jet::detail::setWorkstationName(QString::fromLocal8Bit(argv[2]));
    jet::LinkDelays delays;
    delays.read = std::chrono::microseconds(std::atoll(argv[7]));
    delays.write = std::chrono::microseconds(std::atoll(argv[8]));
    delays.sync = std::chrono::microseconds(std::atoll(argv[9]));
    delays.lock = std::chrono::microseconds(std::atoll(argv[10]));
    std::unique_ptr<jet::SlowLink> link;
    if (delays.read.count() > 0 || delays.write.count() > 0 || delays.sync.count() > 0 ||
        delays.lock.count() > 0) {
        link = std::make_unique<jet::SlowLink>(delays);
        link->use(true);
    }
    try {
        jet::Connection own(jet::connectionStringFor(file));
        own.open();
        own.beginTrans();
        if (asItWrites &&
            sqlite3_exec(own.handle(), "PRAGMA cache_size = 10; PRAGMA cache_spill = 10", nullptr,
                         nullptr, nullptr) != SQLITE_OK)
            ::_exit(3);
        own.execute(QString::fromLocal8Bit(argv[3]));
        if (runningMs > 0)
            ::usleep(useconds_t(runningMs) * 1000);
        const char byte = 1;
        if (::write(held, &byte, 1) != 1)
            ::_exit(1);
        ::raise(SIGSTOP);
        own.commitTrans();
    } catch (...) {
        ::_exit(2);
    }
    // The link and the connection's file are the process's to the end: nothing is closed
    // after the commit that a test could wait for.
    ::_exit(0);
}

void report(char byte)
{
    ssize_t n;
    while ((n = ::write(1, &byte, 1)) < 0 && errno == EINTR) {
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 11)
        return 64;
    int held[2];
    if (::pipe(held) != 0)
        return 1;
    const pid_t desk = ::fork();
    if (desk < 0)
        return 1;
    if (desk == 0) {
        ::close(held[0]);
        // The test's channel and reports are the keeper's alone.
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, 0);
        ::dup2(nothing, 1);
        workstation(argv, held[1]);
    }
    ::close(held[1]);
    // The test gone before it reads a report must not end the keeper: it still has the
    // stopped one to kill.
    std::signal(SIGPIPE, SIG_IGN);
    char byte = 0;
    ssize_t n;
    while ((n = ::read(held[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    int status = 0;
    const bool stopped =
        n == 1 && ::waitpid(desk, &status, WUNTRACED) == desk && WIFSTOPPED(status);
    report(stopped ? 'S' : 'F');
    if (!stopped) {
        ::kill(desk, SIGKILL);
        ::waitpid(desk, nullptr, 0);
        return 1;
    }
    char word = 0;
    while ((n = ::read(0, &word, 1)) < 0 && errno == EINTR) {
    }
    if (n != 1) {
        ::kill(desk, SIGKILL);
        ::waitpid(desk, nullptr, 0);
        return 0;
    }
    ::kill(desk, SIGCONT);
    while (::waitpid(desk, &status, 0) < 0 && errno == EINTR) {
    }
    report(WIFEXITED(status) ? char(WEXITSTATUS(status)) : char(-1));
    return 0;
}
