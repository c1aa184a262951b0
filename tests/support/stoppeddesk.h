#pragma once

#include "platform/jet/busywait.h"
#include "platform/jet/connection.h"

#include <QString>
#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ovix::test {

// Another workstation, named `workstation`, stopped in the middle of its save (a laptop
// closed): a child process (a fork) that opens the file, begins a transaction, runs `sql`
// and stops (SIGSTOP) right there, holding the write lock, before its hold has shown. The
// constructor returns once it has stopped; goOn() lets it commit and waits for its end. It
// is killed however the test ends. For the executables that link the engine. It forks: no
// other thread of the test may be inside the engine or SQLite as it is made (the child would
// find a lock taken there held for ever), so that a test that waits for it meanwhile looks
// at the file's locks itself; a link made the default one (SlowLink::use) goes along. Where
// `asItWrites`, it stops as a commit does while it writes the file's pages: its statement
// writes pages to the file before it ends (its cache holds few), so that it holds the file
// whole, the others' reads kept out too. Where `runningMs`, it stops only once it has held the
// file that long after its statement, its program running (its hold shown to the others by
// then when that is past a tenth of a wait).
class StoppedDesk
{
public:
    StoppedDesk(const QString &file, const QString &workstation, const QString &sql,
                bool asItWrites = false, int runningMs = 0)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            jet::detail::setWorkstationName(workstation);
            try {
                jet::Connection own(jet::connectionStringFor(file));
                own.open();
                own.beginTrans();
                if (asItWrites &&
                    sqlite3_exec(own.handle(), "PRAGMA cache_size = 10; PRAGMA cache_spill = 10",
                                 nullptr, nullptr, nullptr) != SQLITE_OK)
                    ::_exit(3);
                own.execute(sql);
                if (runningMs > 0)
                    ::usleep(useconds_t(runningMs) * 1000);
                const char held = 1;
                if (::write(ready[1], &held, 1) != 1)
                    ::_exit(1);
                ::raise(SIGSTOP);
                own.commitTrans();
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char held = 0;
        int status = 0;
        m_stopped = m_child > 0 && ::read(ready[0], &held, 1) == 1 &&
                    ::waitpid(m_child, &status, WUNTRACED) == m_child && WIFSTOPPED(status);
        ::close(ready[0]);
    }
    ~StoppedDesk()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    StoppedDesk(const StoppedDesk &) = delete;
    StoppedDesk &operator=(const StoppedDesk &) = delete;

    // Whether it stopped holding the file.
    bool stopped() const { return m_stopped; }
    // Lets it go on from another thread than the waiting one (async-signal-safe).
    void wake() const
    {
        if (m_child > 0)
            ::kill(m_child, SIGCONT);
    }
    // Lets it go on and waits for its end: whether its save went through.
    bool goOn()
    {
        wake();
        int status = 0;
        const bool ended = m_child > 0 && ::waitpid(m_child, &status, 0) == m_child;
        m_child = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_child = -1;
    bool m_stopped = false;
};

} // namespace ovix::test
