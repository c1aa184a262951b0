#pragma once

#include <QString>

namespace ui {

// Opens a file the program has just written (a workbook, merged letters, an export)
// with the desktop's program for it. When the desktop opens nothing, the box "Oops!"
// says so, with error 429 (no program could be started), and names the file's path,
// where it stays; gives whether its opening was started. When the desktop's launcher
// says only later that no program opened the file, the box comes then.
bool OpenSavedFile(const QString &path);

// The text of that box for the path.
QString SavedFileNotOpenedText(const QString &path);

} // namespace ui
