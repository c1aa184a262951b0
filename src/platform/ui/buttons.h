#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>

class QPushButton;
class QWidget;

namespace ui {

// A push button with its caption and its control name (the name other windows and
// tests reach it by: "cmdSave").
QPushButton *namedButton(const QString &caption, const QString &name, QWidget *parent);

// A button without a caption that shows one of the style's standard pictures, with its
// control name and tool tip, which is also its accessible name.
QPushButton *pictureButton(QStyle::StandardPixmap picture, const QString &name, const QString &tip,
                           QWidget *parent);

// The window whose keys a widget answers to: its nearest form (itself when it is one),
// or else its top-level window. A window in the main window's MDI area is a form of its
// own, so neither it nor its buttons are the main window's.
QWidget *keyWindowOf(QWidget *widget);

// The default button of the window that holds the widget (keyWindowOf): the form's
// default button (Form::setDefaultButton), or else a push button of that window, not of
// a window inside it, marked default; shown and enabled; nullptr when none.
QPushButton *defaultButtonOf(QWidget *widget);

// One of the application style's standard pictures. Each is read once a run: reading
// one decodes its image files, which a window opened often should not pay for again.
QIcon standardIcon(QStyle::StandardPixmap picture);

} // namespace ui
