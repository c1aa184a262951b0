#pragma once

#include <QString>

#include <functional>

namespace os {

// Opens a file (a path) or a web address with the desktop's associated program.
// Gives false when the desktop could not open it.
bool shellOpen(const QString &pathOrAddress);

// What shellOpen does in place of the desktop while set (tests: a desktop that opens
// nothing, or one that notes what it was given); an empty one puts the desktop back.
// Gives the one set before, for putting it back.
using ShellOpenHook = std::function<bool(const QString &pathOrAddress)>;
ShellOpenHook setShellOpenHook(ShellOpenHook hook);

} // namespace os
