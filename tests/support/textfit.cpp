#include "textfit.h"

#include "platform/ui/boxtext.h"
#include "platform/ui/controlarray.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>

namespace ovix::test {

bool FitsColumn(const QTableView *table, int column, const QString &text)
{
    // A cell: the width the style asks for the text on one line (its exact width and the
    // margins), left of the grid line.
    QStyleOptionViewItem cell;
    cell.initFrom(table);
    cell.font = table->font();
    cell.fontMetrics = table->fontMetrics();
    cell.text = text;
    cell.features = QStyleOptionViewItem::HasDisplay;
    const int cellWidth =
        table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), table).width() +
        (table->showGrid() ? 1 : 0);
    // A heading: cut when its exact width passes the room within the heading's margins.
    const QHeaderView *header = table->horizontalHeader();
    const qreal headingRoom =
        table->columnWidth(column) -
        2 * table->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    return cellWidth <= table->columnWidth(column) &&
           QFontMetricsF(header->font()).horizontalAdvance(text) <= headingRoom;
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

namespace {

// Not hidden by the window, though perhaps on a page of a stack (a tab) not shown now.
bool onSomePage(const QWidget *w, const QWidget *window)
{
    for (; w && w != window; w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return false;
    }
    return w == window;
}

// A box a user types into or picks from, or a button; the edit line of a combo box or a
// spin box is part of that box, and the parts of a grid or list (its corner button, a
// cell's editor) are read out as its cells.
bool isControl(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(p))
            return false;
    }
    const QWidget *parent = w->parentWidget();
    if (qobject_cast<const QLineEdit *>(w))
        return !qobject_cast<const QComboBox *>(parent) &&
               !qobject_cast<const QAbstractSpinBox *>(parent);
    return qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractButton *>(w);
}

// A name says something when it holds a letter or a digit: "..." or "<" read out says
// nothing of what the control is for.
bool saysSomething(const QString &name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool named(QWidget *w)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    if (!a)
        return false;
    for (const auto &[label, relation] : a->relations(QAccessible::Label)) {
        if (label && saysSomething(label->text(QAccessible::Name)))
            return true;
    }
    // A combo box's name is its text on X11, whatever name it is given: only its label
    // names it there.
    if (a->role() == QAccessible::ComboBox)
        return false;
    return saysSomething(a->text(QAccessible::Name));
}

// "txtField(3)"; a control without a name of its own by its place: "QLineEdit of cbo".
QString controlName(const QWidget *w)
{
    if (w->objectName().isEmpty() && w->parentWidget())
        return nameOf(w) + QStringLiteral(" of ") + controlName(w->parentWidget());
    const int index = ui::controlIndex(w);
    return nameOf(w) + (index >= 0 ? QStringLiteral("(%1)").arg(index) : QString());
}

} // namespace

QStringList UnnamedControls(QWidget *window)
{
    QStringList out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (isControl(w) && onSomePage(w, window) && !named(w))
            out << controlName(w);
    }
    return out;
}

QList<LineBox> LineBoxes(QWidget *window)
{
    QList<LineBox> out;
    for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
        QWidget *control = box;
        if (qobject_cast<QComboBox *>(box->parentWidget()))
            control = box->parentWidget();
        else if (qobject_cast<QAbstractSpinBox *>(box->parentWidget()))
            continue;
        if (!isControl(control) || !onSomePage(control, window))
            continue;
        bool marked = false; // the box, or the control it is part of (a search list's line)
        for (QWidget *w = box; w && w != window && !marked; w = w->parentWidget())
            marked = ui::isMarkedNotSavedAsText(w);
        out.push_back({controlName(control), box->maxLength(), marked});
    }
    return out;
}

QStringList CaptionsLosingAmpersands(QWidget *window)
{
    QStringList out;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->buddy() || !label->text().contains(QLatin1Char('&')))
            continue;
        QString written = label->text();
        written.replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (ShownText(label) != written)
            out << label->text();
    }
    return out;
}

QString ShownText(QLabel *label)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(label);
    return a ? a->text(QAccessible::Name) : QString();
}

} // namespace ovix::test
