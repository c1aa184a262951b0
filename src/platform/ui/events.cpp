#include "events.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ui {

bool focusLeftWindow(const QFocusEvent *event)
{
    return event->reason() == Qt::ActiveWindowFocusReason ||
           event->reason() == Qt::PopupFocusReason;
}

void doEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void answerWhileWorking()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void answerUntilOnScreen(QWidget *window, int mostMs)
{
    QElapsedTimer waited;
    waited.start();
    QWindow *handle = window && window->isVisible() ? window->window()->windowHandle() : nullptr;
    while (handle && !handle->isExposed() && waited.elapsed() < mostMs) {
        // Waits for the window system's answer, woken within a bound when none comes.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(10);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    }
    answerWhileWorking();
}

} // namespace ui
