#pragma once

#include <functional>

class QFocusEvent;
class QWidget;

namespace ui {

// Lets the event queue run (repaints, timers, input) inside a long loop; the second for at
// most `mostMs`. While the data file's write is open on the program's connection (see
// setTransactionProbe) these, answerWhileWorking and answerUntilOnScreen let nothing run:
// the write holds the file's lock, and nothing else (a timer, another window, a close of
// the window whose code is running) may run inside it. The data engine's own answering
// (answerInsideEngineWork) is not held back.
void doEvents();
void doEvents(int mostMs);
// Waits until events come and runs them (the caller's timer makes sure one comes).
void waitForEvents();

// The depth of the transactions open on the program's connection to the data file; set by
// the owner of that connection. Without a probe no step counts as inside a write.
void setTransactionProbe(int (*probe)());

// Inside long work the user waits for without a window to work in meanwhile (the open of
// the data file): the program answers between the work's pieces. Paints, timers and the
// window system's requests run; the user's input stays queued until the work is over, so
// that nothing starts another piece of work in the middle of this one.
void answerWhileWorking();

// The same, from inside the data engine's work on the window thread (a statement under way
// over a slow link, a wait behind another workstation's stopped save). Meanwhile a window
// asked to close waits for the step to return (Form): its own code may be the one whose
// statement is under way, and what it runs to close could not read the file.
void answerInsideEngineWork();
// The same with the user's input let through (a wait behind another workstation that stopped
// in the middle of its save, which lasts as long as that workstation is stopped), but for the
// window in work (below), whose input the caller holds back.
void answerInsideEngineWorkWithInput();
// Whether the queue runs just now from inside the data engine's work (above).
bool answeringInsideEngineWork();
// The window whose own code waits inside the data engine's work while the user's input goes
// to the others (the one whose save waits behind a stopped workstation); none by default, and
// none once it has gone. It may not go until the work has returned (Form).
void setWindowInWork(QWidget *window);
QWidget *windowInWork();

// The same, first until a window just shown is on the screen (exposed to the window
// system), for at most `mostMs`: a window shown before long work is painted before the
// work begins, rather than standing blank until it ends.
void answerUntilOnScreen(QWidget *window, int mostMs = 1000);

// Whether the event queue runs just now inside a step of the program that waits for it to
// come back (one of the three above, or a nested event loop): a window whose code is on the
// stack below may not go.
bool insideWork();
// Runs `then` at once when not insideWork(), else at the first turn of the queue after the
// step returns at which nothing waits below (an end asked from outside, a signal, is taken
// there).
void whenOutOfWork(std::function<void()> then);
// Whether a box lost the focus to another window (a message box, a window of another
// program) rather than to the user moving on within its own window: the box's check on
// leaving it waits for the user's moving on.
bool focusLeftWindow(const QFocusEvent *event);

} // namespace ui
