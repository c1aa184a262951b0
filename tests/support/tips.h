#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;

namespace ovix::test {

// A tip as the user sees it when the pointer rests on a control.
struct ShownTip
{
    bool shown = false;
    QString text;
    Qt::TextFormat format = Qt::AutoText; // how the tip's label takes its text
    QSize size;                           // the tip's size as laid out
};

// Rests the pointer on `widget` at `pos` (its middle when not given), as the window system
// tells it, and gives the tip that shows; the tip is gone again on return.
ShownTip TipOf(QWidget *widget, QPoint pos = QPoint(-1, -1));

} // namespace ovix::test
