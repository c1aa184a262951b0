#pragma once

#include <QString>

class QTableView;
class QWidget;

namespace ovix::test {

// Whether the text shows whole in a column of the table, a cell's margins included.
bool FitsColumn(const QTableView *table, int column, const QString &text);

// Whether every visible child of the window lies inside the frame that shows it on
// screen (its MDI subwindow, or the window itself); the names of those that do not.
QStringList ChildrenOutsideFrame(QWidget *window, QWidget *frame);

} // namespace ovix::test
