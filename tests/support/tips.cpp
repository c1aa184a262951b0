/*
 * Sends a control the tooltip event itself, without moving the pointer, and reads the label that
 * Qt puts up as a top-level window in answer.
 */
#include "tips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>

namespace ovix::test {

namespace {

QLabel *tipLabel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *label = qobject_cast<QLabel *>(w);
        if (label && label->windowType() == Qt::ToolTip && label->isVisible())
            return label;
    }
    return nullptr;
}

} // namespace

ShownTip TipOf(QWidget *widget, QPoint pos)
{
    if (pos == QPoint(-1, -1))
        pos = widget->rect().center();
    QHelpEvent rest(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &rest);
    ShownTip tip;
    if (QLabel *label = tipLabel()) {
        tip.shown = true;
        tip.text = label->text();
        tip.format = label->textFormat();
        tip.size = label->sizeHint();
    }
    QToolTip::hideText();
    // Qt may take the tip down by a timer, so up to 5 seconds are waited out here lest the next
    // call find this tip's label.
    QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000);
    return tip;
}

} // namespace ovix::test
