#include "textfit.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace ovix::test {

bool FitsColumn(const QTableView *table, int column, const QString &text)
{
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    const int needed = std::max(table->fontMetrics().horizontalAdvance(text),
                                table->horizontalHeader()->fontMetrics().horizontalAdvance(text));
    return table->columnWidth(column) >= needed + 2 * margin;
}

QStringList ChildrenOutsideFrame(QWidget *window, QWidget *frame)
{
    QStringList outside;
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(window) || child->isWindow())
            continue;
        const QRect shown(child->mapTo(frame, QPoint(0, 0)), child->size());
        const QSize least = child->minimumSizeHint();
        const bool squeezed = least.isValid() && (child->width() < least.width() ||
                                                  child->height() < least.height());
        if (!frame->rect().contains(shown) || squeezed)
            outside << (child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                      : child->objectName());
    }
    return outside;
}

} // namespace ovix::test
