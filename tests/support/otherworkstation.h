#pragma once

#include "platform/jet/connection.h"

#include <QStringList>
#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ovix::test {

// Another workstation: a child process (a fork) with a connection of its own open to each of
// the files, from the constructor, which returns once they are open, until end(). It ends
// killed, closing nothing, as a workstation that loses its power or its link does. For the
// executables that link the engine.
class OtherWorkstation
{
public:
    explicit OtherWorkstation(const QStringList &files)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            std::vector<std::unique_ptr<jet::Connection>> connections;
            char opened = 1;
            try {
                for (const QString &file : files) {
                    connections.push_back(
                        std::make_unique<jet::Connection>(jet::connectionStringFor(file)));
                    connections.back()->open();
                }
            } catch (...) {
                opened = 0;
            }
            if (::write(ready[1], &opened, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char opened = 0;
        // The child's end of the pipe closes when it dies before it tells.
        m_open = m_child > 0 && ::read(ready[0], &opened, 1) == 1 && opened == 1;
        ::close(ready[0]);
    }
    ~OtherWorkstation() { end(); }
    OtherWorkstation(const OtherWorkstation &) = delete;
    OtherWorkstation &operator=(const OtherWorkstation &) = delete;

    // Whether every file was opened.
    bool open() const { return m_open; }
    // Kills the workstation and waits for its end.
    void end()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        m_child = -1;
        m_open = false;
    }

private:
    pid_t m_child = -1;
    bool m_open = false;
};

} // namespace ovix::test
