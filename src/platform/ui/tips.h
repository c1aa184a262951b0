#pragma once

namespace ui {

// Every tip the program shows, whatever gives it (a control's tip, a list's or grid's item, a
// tab, a menu command), shows its text as written: a name from the data file holding "<b>" or
// "<img src=…>" shows those characters, and no picture or other file it names is read. Only
// a web page's own tips, which the page view writes with the page's text escaped, show as
// mark-up. One filter of the application does it, installed when the application object is
// made; this installs it where that has not happened yet, once.
void showTipsAsWritten();

} // namespace ui
