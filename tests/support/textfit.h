#pragma once

#include <QString>

class QTableView;
class QWidget;

namespace ovix::test {

// Whether the text shows whole in a column of the table, a cell's margins included.
bool FitsColumn(const QTableView *table, int column, const QString &text);

// The visible children of the window that do not show whole: outside the frame that
// shows the window on screen (its MDI subwindow, or the window itself), or smaller
// than they need (a picture or a text cut; a label scaling its picture needs no more
// than it has). Their names.
QStringList ChildrenOutsideFrame(QWidget *window, QWidget *frame);

} // namespace ovix::test

namespace ovix::test {

// What a screen reader could not name in a window: the shown text boxes that no label
// has as its buddy and that have no accessible name of their own (a combo box's own box
// aside), and the shown buttons without a caption whose accessible name is empty.
// Their names.
QStringList UnlabelledBoxes(QWidget *window);
QStringList UnnamedPictureButtons(QWidget *window);

} // namespace ovix::test
