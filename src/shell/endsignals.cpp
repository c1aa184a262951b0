#include "endsignals.h"

#include "platform/ui/closereason.h"
#include "platform/ui/events.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/longaction.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <utility>

namespace shell {

namespace {

// The pipe between the handler and the program's thread.
int signalPipe[2] = {-1, -1};
QSocketNotifier *signalNotifier = nullptr;
// The signals that end the program: a logout or a shutdown, a terminal closing, an interrupt
// or a quit typed in the terminal it was started from.
constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
struct sigaction before[std::size(EndingSignals)];
// Grows each time the program stops ending on signals: an end waiting for its moment from
// before then is not taken.
int endingRound = 0;

void onSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Takes the end again once what keeps it now is over: the step that runs the queue has
// returned, or (a box shown without a loop of its own) a moment later. One wait at a time;
// a wait left from before the program last stopped ending on signals does not count.
void endLater()
{
    static int waitingRound = -1;
    if (waitingRound == endingRound)
        return;
    waitingRound = endingRound;
    auto again = [round = endingRound] {
        if (round != endingRound)
            return;
        waitingRound = -1;
        EndAsSignalled();
    };
    if (ui::insideWork())
        ui::whenOutOfWork(std::move(again));
    else
        QTimer::singleShot(100, qApp, std::move(again));
}

} // namespace

void EndAsSignalled()
{
    // A box waiting for an answer keeps the program until it is answered: the user is in
    // the middle of something, and closing its windows from under it would lose it.
    if (QApplication::activeModalWidget()) {
        endLater();
        return;
    }
    // The queue runs inside a step of a window (the open, a backup, a print, a long
    // action): its windows stay until the step has returned, and the end is taken then.
    if (ui::insideWork()) {
        // A long action is told to stop where it can (its window closes once it has), so
        // that the end comes soon.
        for (ui::Form *f : ui::Forms::all())
            if (ui::LongAction::isRunning(f))
                f->unload(ui::CloseReason::AppWindows);
        endLater();
        return;
    }
    ui::Form *parent = ui::Forms::find(QStringLiteral("frmParent"));
    if (parent && parent->isLoaded()) {
        // The close box's way out: a window with unsaved changes asks, a long action is
        // stopped, and either keeps the program.
        if (!parent->unload(ui::CloseReason::AppWindows))
            return;
    } else {
        // Before the main window (the data-file window, the sign-in, the set-up wizard):
        // its windows asked as at the session's end.
        const QList<ui::Form *> loaded = [] {
            QList<ui::Form *> out;
            for (ui::Form *f : ui::Forms::all())
                if (f->isLoaded())
                    out << f;
            return out;
        }();
        if (!ui::Forms::unloadTogether(loaded, ui::CloseReason::AppWindows))
            return;
    }
    QCoreApplication::quit();
}

void EndOnSignals()
{
    if (signalPipe[0] >= 0)
        return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    signalNotifier = notifier;
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        // On a turn of its own, out of whatever emitted the notifier.
        QTimer::singleShot(0, qApp, [round = endingRound] {
            if (round == endingRound)
                EndAsSignalled();
        });
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
        ::sigaction(EndingSignals[i], &action, &before[i]);
}

void StopEndingOnSignals()
{
    if (signalPipe[0] < 0)
        return;
    ++endingRound;
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
        ::sigaction(EndingSignals[i], &before[i], nullptr);
    delete std::exchange(signalNotifier, nullptr);
    ::close(std::exchange(signalPipe[0], -1));
    ::close(std::exchange(signalPipe[1], -1));
}

} // namespace shell
