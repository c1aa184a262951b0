#include "textfit.h"

#include "platform/ui/boxtext.h"
#include "platform/ui/controlarray.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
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

namespace ovix::test {

namespace {

// The style option a control paints itself with (its own initStyleOption, which Qt keeps
// for the control and its subclasses).
template <class Control, class Option> Option styleOptionOf(const Control *control)
{
    struct Open : Control
    {
        static void init(const Control *c, Option *o) { (c->*&Open::initStyleOption)(o); }
    };
    Option option;
    Open::init(control, &option);
    return option;
}

QSize tabSizeHintOf(const QTabBar *bar, int index)
{
    struct Open : QTabBar
    {
        static QSize hint(const QTabBar *b, int i) { return (b->*&Open::tabSizeHint)(i); }
    };
    return Open::hint(bar, index);
}

// Whether a tab stands under a scroll button its bar shows when its tabs pass its width.
bool underScrollButton(const QTabBar *bar, const QRect &tab)
{
    for (const QToolButton *scroll : bar->findChildren<QToolButton *>()) {
        if (scroll->isVisibleTo(bar) && scroll->geometry().intersects(tab))
            return true;
    }
    return false;
}

// A part of a control Qt builds of its own (a combo box's list, a spin box's line, a
// calendar's month buttons, a grid's cells): Qt lays those out, the window does not.
bool insideCompoundControl(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QComboBox *>(p) ||
            qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QCalendarWidget *>(p))
            return true;
    }
    return false;
}

// Where a text of the given size stands in the room, as the alignment puts it.
QRect aligned(const QRect &room, QSize size, Qt::Alignment alignment)
{
    return QStyle::alignedRect(Qt::LeftToRight, alignment, size, room);
}

// What is cut of a label's text, and the rect its text takes within the label.
QString labelCut(const QLabel *label, QRect *textRect)
{
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                -label->margin());
    const Qt::Alignment align = label->alignment();
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
        if (align & Qt::AlignTop)
            room.setTop(room.top() + indent);
        if (align & Qt::AlignBottom)
            room.setBottom(room.bottom() - indent);
    }
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    QSize need;
    if (label->wordWrap()) {
        need = QSize(room.width(),
                     label->heightForWidth(label->width()) - (label->height() - room.height()));
    } else if (rich) {
        need = label->sizeHint() - (label->size() - room.size());
    } else {
        // Its lines as it lays them out: a buddy's caption takes "&" for a shortcut key.
        need = QFontMetrics(label->font())
                   .size(label->buddy() ? int(Qt::TextShowMnemonic) : 0, label->text());
    }
    *textRect = aligned(room, need, align);
    if (need.width() > room.width())
        return QStringLiteral("%1 wide in %2").arg(need.width()).arg(room.width());
    if (need.height() > room.height())
        return QStringLiteral("%1 high in %2").arg(need.height()).arg(room.height());
    return {};
}

// What is cut of a button's caption: its text (and picture) against the room the style
// paints it in.
QString buttonCut(const QAbstractButton *button)
{
    const QFontMetrics fm(button->font());
    const QSize text = fm.size(Qt::TextShowMnemonic, button->text());
    const int picture = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    QRect room;
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        const auto option = styleOptionOf<QPushButton, QStyleOptionButton>(push);
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        if (push->menu())
            room.setWidth(room.width() - push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator,
                                                                    &option, push));
    } else if (const auto *check = qobject_cast<const QCheckBox *>(button)) {
        const auto option = styleOptionOf<QCheckBox, QStyleOptionButton>(check);
        room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
    } else if (const auto *radio = qobject_cast<const QRadioButton *>(button)) {
        const auto option = styleOptionOf<QRadioButton, QStyleOptionButton>(radio);
        room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    } else {
        // A tool button showing its text: the style's own measure of what it needs.
        const auto *tool = qobject_cast<const QToolButton *>(button);
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return {};
        const QSize hint = button->sizeHint();
        if (hint.width() > button->width())
            return QStringLiteral("%1 wide in %2").arg(hint.width()).arg(button->width());
        return {};
    }
    if (text.width() + picture > room.width())
        return QStringLiteral("%1 wide in %2").arg(text.width() + picture).arg(room.width());
    if (text.height() > room.height())
        return QStringLiteral("%1 high in %2").arg(text.height()).arg(room.height());
    return {};
}

// A control that only holds others (a frame drawn behind them, a page): its caption aside,
// a caption standing on it is not covered by it.
bool holdsOthers(const QWidget *w)
{
    return w->metaObject() == &QWidget::staticMetaObject ||
           w->metaObject() == &QFrame::staticMetaObject || qobject_cast<const QGroupBox *>(w) ||
           qobject_cast<const QStackedWidget *>(w);
}

// What stands over a text shown at the rect (in the control's own place): the edge of a
// control it stands in, or a shown control beside it. Empty when nothing does.
QString coveredBy(const QWidget *control, const QRect &textRect, const QWidget *window)
{
    const QWidget *parent = control->parentWidget();
    const QRect inParent = textRect.translated(control->pos());
    for (const QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (sibling == control || sibling->isWindow() || !sibling->isVisibleTo(window))
            continue;
        // A label of one line paints nothing beside its text.
        QRect area = sibling->geometry();
        const auto *label = qobject_cast<const QLabel *>(sibling);
        if (label && !label->wordWrap() && !label->text().isEmpty() && label->pixmap().isNull() &&
            label->frameWidth() == 0 && !label->autoFillBackground()) {
            labelCut(label, &area);
            area.translate(sibling->pos());
        }
        if (!area.intersects(inParent))
            continue;
        if (holdsOthers(sibling) && sibling->geometry().contains(control->geometry()))
            continue;
        return QStringLiteral("under ") + controlName(sibling);
    }
    // Past the edge of a control it stands in, up to the window; a scrolled area shows
    // its page's parts as the user scrolls.
    QRect r = inParent;
    for (const QWidget *w = parent; w; w = w->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
        if (area && area->viewport() == w)
            break;
        if (!w->rect().contains(r))
            return QStringLiteral("past the edge of ") + controlName(w);
        if (w == window)
            break;
        r.translate(w->pos());
    }
    return {};
}

} // namespace

QStringList ClippedCaptions(QWidget *window)
{
    QStringList out;
    const auto report = [&](const QWidget *w, const QString &text, const QString &why) {
        out << controlName(w) + QStringLiteral(": ") + text + QStringLiteral(" (") + why +
                   QLatin1Char(')');
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || insideCompoundControl(w, window))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text().isEmpty())
                continue;
            QRect textRect;
            QString why = labelCut(label, &textRect);
            if (why.isEmpty())
                why = coveredBy(label, textRect, window);
            if (!why.isEmpty())
                report(label, label->text(), why);
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (button->text().isEmpty())
                continue;
            QString why = buttonCut(button);
            if (why.isEmpty())
                why = coveredBy(button, button->rect(), window);
            if (!why.isEmpty())
                report(button, button->text(), why);
        } else if (auto *frame = qobject_cast<QGroupBox *>(w)) {
            if (frame->title().isEmpty())
                continue;
            const auto option = styleOptionOf<QGroupBox, QStyleOptionGroupBox>(frame);
            QRect title = frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, frame);
            if (frame->isCheckable())
                title |= frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                        QStyle::SC_GroupBoxCheckBox, frame);
            if (!frame->rect().contains(title))
                report(frame, frame->title(),
                       QStringLiteral("title to %1 in %2").arg(title.right()).arg(frame->width()));
        } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i))
                    continue;
                const QRect tab = bar->tabRect(i);
                const QSize hint = tabSizeHintOf(bar, i);
                if (tab.width() < hint.width() || tab.height() < hint.height())
                    report(bar, bar->tabText(i),
                           QStringLiteral("tab %1x%2 of %3x%4")
                               .arg(tab.width())
                               .arg(tab.height())
                               .arg(hint.width())
                               .arg(hint.height()));
                else if (!bar->rect().contains(tab) || underScrollButton(bar, tab))
                    report(bar, bar->tabText(i), QStringLiteral("tab off its bar"));
            }
        }
    }
    return out;
}

} // namespace ovix::test
