#pragma once

#include <QString>

#include <functional>

namespace os {

// What became of an opening that was started, once it is known: whether a program
// opened the file.
using ShellOpenOutcome = std::function<void(bool opened)>;

// Opens a file (a path) or a web address with the desktop's associated program.
// Gives false when the desktop could not start opening it. When it gives true, outcome
// (if given) runs once on this thread with what became of it: on a desktop whose
// launcher is xdg-open, when the launcher has ended (it ends with a status other than 0,
// 3 or 4 say, when no program could open the file), without blocking meanwhile; on any
// other desktop, and with a hook set, at once with true. The desktop is never handed the
// data file in use: error 70 (checkedPath).
bool shellOpen(const QString &pathOrAddress, const ShellOpenOutcome &outcome = {});

// What shellOpen does in place of the desktop while set (tests: a desktop that opens
// nothing, or one that notes what it was given); an empty one puts the desktop back.
// Gives the one set before, for putting it back.
using ShellOpenHook = std::function<bool(const QString &pathOrAddress)>;
ShellOpenHook setShellOpenHook(ShellOpenHook hook);

} // namespace os
