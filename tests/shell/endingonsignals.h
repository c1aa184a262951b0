#pragma once

#include "shell/endsignals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <csignal>

// While it lives, the ending signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT) end the program as
// they do in it (shell::EndOnSignals); what they did before comes back at its end.
class EndingOnSignals
{
public:
    EndingOnSignals() { shell::EndOnSignals(); }
    ~EndingOnSignals() { shell::StopEndingOnSignals(); }
    EndingOnSignals(const EndingOnSignals &) = delete;
    EndingOnSignals &operator=(const EndingOnSignals &) = delete;

    // A logout or a shutdown: the real signal, to this process.
    static void terminate() { ::raise(SIGTERM); }
    // Runs the queue until `done` holds, for at most `turns` turns; whether it held.
    template <typename Done> static bool runUntil(Done done, int turns = 200)
    {
        for (int i = 0; i < turns && !done(); ++i) {
            // A turn waits for what comes (a timer's), woken within a bound when nothing does.
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(10);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return done();
    }
};
