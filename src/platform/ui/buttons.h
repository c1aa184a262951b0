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

// The default button of the window that holds the widget (its form, or its top-level
// window): the form's default button (Form::setDefaultButton), or else a push button of
// it marked default; shown and enabled; nullptr when none.
QPushButton *defaultButtonOf(QWidget *widget);

// One of the application style's standard pictures. Each is read once a run: reading
// one decodes its image files, which a window opened often should not pay for again.
QIcon standardIcon(QStyle::StandardPixmap picture);

} // namespace ui
