#include "events.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QFocusEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace ui {

namespace {

// How many of the program's steps let the queue run just now (nested).
int &runningInside()
{
    static int depth = 0;
    return depth;
}

std::vector<std::function<void()>> &waiting()
{
    static std::vector<std::function<void()>> calls;
    return calls;
}

int (*writeProbe)() = nullptr;

// Whether a write holds the data file just now: the queue does not run inside it.
bool insideWrite()
{
    return writeProbe && writeProbe() > 0;
}

bool retryPosted = false;

void retryWaiting(int afterMs)
{
    if (retryPosted || waiting().empty() || !QCoreApplication::instance())
        return;
    retryPosted = true;
    QTimer::singleShot(afterMs, QCoreApplication::instance(), [] {
        retryPosted = false;
        std::vector<std::function<void()>> calls = std::exchange(waiting(), {});
        for (auto &call : calls)
            whenOutOfWork(std::move(call));
    });
}

// While it lives, the queue runs inside a step of the program's own.
class Inside
{
public:
    Inside() { ++runningInside(); }
    ~Inside()
    {
        // The step goes on, or returns to the queue: what waits for it looks again at the
        // queue's next turn.
        if (--runningInside() == 0)
            retryWaiting(0);
    }
    Inside(const Inside &) = delete;
    Inside &operator=(const Inside &) = delete;
};

// Lets what is queued run but for the user's input.
void runWithoutInput()
{
    Inside inside;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

bool focusLeftWindow(const QFocusEvent *event)
{
    return event->reason() == Qt::ActiveWindowFocusReason ||
           event->reason() == Qt::PopupFocusReason;
}

void setTransactionProbe(int (*probe)())
{
    writeProbe = probe;
}

void doEvents()
{
    if (insideWrite())
        return;
    Inside inside;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void doEvents(int mostMs)
{
    if (insideWrite())
        return;
    Inside inside;
    QCoreApplication::processEvents(QEventLoop::AllEvents, mostMs);
}

void waitForEvents()
{
    Inside inside;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void answerWhileWorking()
{
    if (!insideWrite())
        runWithoutInput();
}

namespace {
int engineAnswers = 0;
}

void answerInsideEngineWork()
{
    ++engineAnswers;
    const auto done = qScopeGuard([] { --engineAnswers; });
    runWithoutInput();
}

void answerInsideEngineWorkWithInput()
{
    ++engineAnswers;
    const auto done = qScopeGuard([] { --engineAnswers; });
    Inside inside;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool answeringInsideEngineWork()
{
    return engineAnswers > 0;
}

namespace {
QPointer<QWidget> &inWork()
{
    static QPointer<QWidget> window;
    return window;
}
} // namespace

void setWindowInWork(QWidget *window)
{
    inWork() = window;
}

QWidget *windowInWork()
{
    return inWork();
}

void answerUntilOnScreen(QWidget *window, int mostMs)
{
    if (insideWrite())
        return;
    QElapsedTimer waited;
    waited.start();
    QWindow *handle = window && window->isVisible() ? window->window()->windowHandle() : nullptr;
    while (handle && !handle->isExposed() && waited.elapsed() < mostMs) {
        // Waits for the window system's answer, woken within a bound when none comes.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(10);
        Inside inside;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    }
    answerWhileWorking();
}

bool insideWork()
{
    // The main loop runs at level 1 (0 where none runs, as in tests); a nested loop (a
    // wait of its own, a box's) stands on the code that started it.
    return runningInside() > 0 || QThread::currentThread()->loopLevel() > 1;
}

void whenOutOfWork(std::function<void()> then)
{
    if (!insideWork()) {
        then();
        return;
    }
    waiting().push_back(std::move(then));
    // Inside a nested loop no step of ours returns to say so: looked at again shortly.
    if (runningInside() == 0)
        retryWaiting(50);
}

} // namespace ui
