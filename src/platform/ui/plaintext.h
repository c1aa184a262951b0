#pragma once

#include <QString>

// Text from the data file shows as written wherever the windows show it: the shared labels
// (labels.h) and the boxes (dialogs.h) take it as plain text, and what follows does the same
// for tips, window titles and menu commands.
namespace ui {

// Every tip the program shows, whatever gives it (a control's tip, a list's or grid's item, a
// tab, a menu command, an element of a web page), shows its text as written: a name from the
// data file holding "<b>" or "<img src=…>" shows those characters, and no picture or other
// file it names is read. One filter of the application does it, installed when the
// application object is made; this installs it where that has not happened yet, once.
void showTipsAsWritten();

// A window title for Qt that shows `text` as written: Qt takes "[*]" in a title for the place
// of its changed mark, and drops it.
QString titleAsWritten(const QString &text);
// The text a title made by titleAsWritten shows.
QString shownTitle(const QString &title);
// A menu command's caption that shows `text` as written: Qt takes "&" in a caption for the
// mark of its shortcut key.
QString menuTextAsWritten(const QString &text);

} // namespace ui
