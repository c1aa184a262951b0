#pragma once

namespace shell {

// SIGTERM, SIGHUP, SIGINT and SIGQUIT (a desktop logging out, a shutdown, a terminal closing,
// an interrupt or a quit typed in the terminal) end the program as the main window's close box
// does, without the backup window: each becomes an event on the program's thread (a pipe
// written by the handler, read by a socket notifier), which unloads the main window as the
// desktop session's end (ui::CloseReason::AppWindows) and quits once it has gone. A window with
// unsaved changes asks as it would at the close box, and a long action is told to stop: the
// program then stays. A signal that comes while a box waits for its answer is taken once the
// box has been answered. A signal that comes while the event queue runs inside a step of a
// window (the open, a backup, a print, a long action: ui::insideWork) is taken once that step
// has returned, never under it; a long action is told to stop where it can meanwhile.
// Installed once, after the application object is made.
void EndOnSignals();
// Puts back what the signals did before EndOnSignals (for tests).
void StopEndingOnSignals();

// What a signal does, called on the program's thread: also the way a test ends the
// program as a signal would.
void EndAsSignalled();

} // namespace shell
