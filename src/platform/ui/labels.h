#pragma once

#include <QString>

class QLabel;
class QWidget;

// The labels the windows share. Each shows its text as written (plain text): a text set
// later from the data file never shows as mark-up.
namespace ui {

// A label whose text wraps at the window's width.
QLabel *wrappedLabel(const QString &text, QWidget *parent);
// A window's large bold heading.
QLabel *headingLabel(const QString &text, QWidget *parent);
// A bold heading of the normal size, above one part of a window.
QLabel *sectionLabel(const QString &text, QWidget *parent);
// The caption beside a box: the box's buddy, so that a screen reader names the box by it
// (a simple combo by its line and list, a date picker by its edit and check box). As a buddy's
// caption takes "&" for a shortcut key, one it shows is written "&&".
QLabel *boxLabel(const QString &text, QWidget *box, QWidget *parent);

} // namespace ui
