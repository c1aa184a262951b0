#pragma once

namespace ui {

// The OpenGL context the web engine's views share with each other (the application's
// shared context). Made with the application, as the application and the web engine make
// it otherwise, it loads the graphics driver (on a machine without one, the software
// driver and its compiler: some tenths of a second of processor) before the program can
// show anything; the program makes it behind its splash instead.

// Before the application is made: a context not yet made stands in its place, so that
// neither the application nor the web engine makes one of its own. Nothing once the
// application is up or a shared context is in place.
void DeferSharedContext();

// Makes the shared context in place of the one deferred; nothing when none was deferred
// or it has been made already. Called before anything of the web engine starts.
void MakeSharedContext();

} // namespace ui
