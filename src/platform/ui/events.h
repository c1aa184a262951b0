#pragma once

namespace ui {

// Lets the event queue run (repaints, timers, input) inside a long loop.
void doEvents();

// Inside long work the user waits for without a window to work in meanwhile (the open of
// the data file): the program answers between the work's pieces. Paints, timers and the
// window system's requests run; the user's input stays queued until the work is over, so
// that nothing starts another piece of work in the middle of this one.
void answerWhileWorking();

} // namespace ui
