#pragma once

#include "closereason.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <functional>
#include <stdexcept>

class QWidget;

namespace ui {
class Form;

// Raised by LongAction::checkStop once the window of the action was closed; the
// action ends without telling anything and leaves no partial result.
class ActionStopped : public std::runtime_error
{
public:
    ActionStopped()
        : std::runtime_error("the action's window was closed")
    {}
};

// A long action of a window (an export, a merge, a run that lets the event queue go
// on or asks a question on the way). While the object lives:
// - a second action of the same window, or one of a window already closed, is refused: started() is false and the caller
//   returns at once, however it was reached (a button, Enter, a double-click, a call
//   by name);
// - the window's push buttons that were enabled are disabled, so that neither a click
//   nor Enter on its default button starts anything; they are enabled again at the end;
// - closing the window is held: the window stays while the action runs, the action
//   sees stopRequested() (checkStop() raises ActionStopped) and ends without a message,
//   and the window closes, with the reason it was closed with, once the action is over.
class LongAction
{
public:
    explicit LongAction(Form *window);
    ~LongAction();
    LongAction(const LongAction &) = delete;
    LongAction &operator=(const LongAction &) = delete;

    // False when the window was already running an action: this one does nothing.
    bool started() const { return m_started; }
    // The window was closed (or is gone) since the action started.
    bool stopRequested() const;
    // Raises ActionStopped when stopRequested().
    void checkStop() const;
    // Between two pieces of the action's work: once stepMs() of work have gone since the
    // last turn (50 ms), the event queue runs (ui::doEvents), so that the program never
    // stands silent through a long run; then checkStop().
    void step();
    static int stepMs();
    // For tests: a turn at every step (0), or back to 50.
    static void setStepMs(int ms);
    // Disables another control of the window for the action's life (a list whose
    // choice decides the buttons' states), enabled again at the end when it was.
    void disable(QWidget *control);
    // Leaves a push button of the window enabled during the action: its Cancel, whose
    // closing of the window is what stops the action.
    void keep(QWidget *control);
    // Run once, at the moment the window is closed during the action, so that an action
    // waiting for something (a page to load) ends its wait at once rather than at its
    // next look at stopRequested().
    void onStop(std::function<void()> handler) { m_onStop = std::move(handler); }

    // Whether an action of the window is running.
    static bool isRunning(const Form *window);

private:
    friend class Form;
    void stopAsked();

    QPointer<Form> m_window;
    QList<QPointer<QWidget>> m_disabled;
    std::function<void()> m_onStop;
    QElapsedTimer m_sinceTurn;
    bool m_started = false;
};

} // namespace ui
