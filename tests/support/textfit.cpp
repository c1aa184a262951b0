#include "textfit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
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
        // A label that scales its picture to its size shows it whole at any size.
        const auto *picture = qobject_cast<const QLabel *>(child);
        const QSize least =
            picture && picture->hasScaledContents() ? QSize() : child->minimumSizeHint();
        const bool squeezed = least.isValid() && (child->width() < least.width() ||
                                                  child->height() < least.height());
        if (!frame->rect().contains(shown) || squeezed)
            outside << (child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                      : child->objectName());
    }
    return outside;
}

} // namespace ovix::test

namespace ovix::test {

namespace {
QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}
} // namespace

QStringList UnlabelledBoxes(QWidget *window)
{
    QSet<const QWidget *> buddies;
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy())
            buddies.insert(label->buddy());
    QStringList out;
    for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
        if (!box->isVisibleTo(window) || qobject_cast<QComboBox *>(box->parentWidget()) ||
            qobject_cast<QAbstractSpinBox *>(box->parentWidget()))
            continue;
        if (!buddies.contains(box) && box->accessibleName().isEmpty())
            out << nameOf(box);
    }
    return out;
}

QStringList UnnamedPictureButtons(QWidget *window)
{
    QStringList out;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(window) && b->text().isEmpty() && b->accessibleName().isEmpty())
            out << nameOf(b);
    return out;
}

} // namespace ovix::test
