#pragma once

#include "platform/jet/slowlink/slowlink.h"

#include <QString>
#include <sys/types.h>

namespace ovix::test {

// Another workstation, named `workstation`, stopped in the middle of its save (a laptop
// closed): a program of its own (ovix_stopped_desk, started fresh: it shares nothing of the
// test's process, no thread nor lock) that opens the file with the test's lock wait, begins a
// transaction, runs `sql` and stops (SIGSTOP) right there, holding the write lock, before
// its hold has shown. The constructor returns once it has stopped; goOn() lets it commit and
// waits for its end. It is killed however the test ends, the test's process killed too: a
// small keeper in between holds the stopped one and kills it as the test's end of their
// channel goes. Where `asItWrites`, it stops as a commit does while it writes the file's
// pages: its statement writes pages to the file before it ends (its cache holds few), so
// that it holds the file whole, the others' reads kept out too. Where `runningMs`, it stops
// only once it has held the file that long after its statement, its program running (its
// hold shown to the others by then when that is past a tenth of a wait). With `over` it
// reaches the file across a modelled link of those delays.
class StoppedDesk
{
public:
    StoppedDesk(const QString &file, const QString &workstation, const QString &sql,
                bool asItWrites = false, int runningMs = 0, const jet::LinkDelays &over = {});
    ~StoppedDesk();
    StoppedDesk(const StoppedDesk &) = delete;
    StoppedDesk &operator=(const StoppedDesk &) = delete;

    // Whether it stopped holding the file.
    bool stopped() const { return m_stopped; }
    // Lets it go on, from any thread (async-signal-safe).
    void wake() const;
    // Lets it go on and waits for its end: whether its save went through.
    bool goOn();

private:
    pid_t m_keeper = -1;
    int m_channel = -1; // the keeper's word: go on; its end kills the stopped one
    int m_reports = -1; // the keeper's reports: stopped, then how the save ended
    bool m_stopped = false;
};

} // namespace ovix::test
