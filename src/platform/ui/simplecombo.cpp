#include "simplecombo.h"

#include "buttons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace ui {

namespace {

constexpr int DataRole = Qt::UserRole;

// List items sorted without regard to case; equal texts keep their order. The item
// data is a member of its own, so that a long list fills without a second value per
// item.
class SortedItem : public QListWidgetItem
{
public:
    SortedItem(const QString &text, long data)
        : QListWidgetItem(text)
        , m_data(data)
    {}
    bool operator<(const QListWidgetItem &other) const override
    {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
    QVariant data(int role) const override
    {
        return role == DataRole ? QVariant(qlonglong(m_data)) : QListWidgetItem::data(role);
    }
    void setData(int role, const QVariant &value) override
    {
        if (role == DataRole)
            m_data = long(value.toLongLong());
        else
            QListWidgetItem::setData(role, value);
    }

private:
    long m_data;
};

// Every item is one line of text in the list's font, so the list lays its items out at one
// size, that of the first (QListView::uniformItemSizes): a list of tens of thousands is laid
// out without laying out each item's text, again at every piece added. The size is as wide
// as the widest text the list holds, so that a long name is reached by the scroll bar as
// before rather than cut short.
class OneSizeDelegate : public QStyledItemDelegate
{
public:
    OneSizeDelegate(const QString &widest, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_widest(widest)
    {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text = m_widest;
        const QWidget *widget = option.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget);
    }

private:
    const QString &m_widest;
};

} // namespace

SimpleCombo::SimpleCombo(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_list(new QListWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit);
    layout->addWidget(m_list);
    m_list->setSortingEnabled(true);
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new OneSizeDelegate(m_widest, m_list));
    setFocusProxy(m_edit);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!m_choosing)
            follow(t);
        emit change();
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_choosing = true;
        m_edit->setText(item->text());
        m_choosing = false;
        emit click();
    });
}

void SimpleCombo::measure(const QString &text)
{
    const qsizetype width = m_list->fontMetrics().horizontalAdvance(text);
    if (width > m_widestWidth) {
        m_widestWidth = width;
        m_widest = text;
    }
}

int SimpleCombo::addItem(const QString &text, long data)
{
    measure(text);
    auto *item = new SortedItem(text, data);
    m_list->addItem(item);
    m_list->sortItems();
    return m_list->row(item);
}

void SimpleCombo::addItems(const QList<QPair<QString, long>> &items)
{
    for (const auto &item : items)
        measure(item.first);
    m_list->setSortingEnabled(false);
    if (m_list->count() == 0) {
        // An empty list takes the items already in order: sorting the texts here
        // is far cheaper than sorting the list's items, each compare of which
        // copies both texts out of the items. Each text is folded once, so that a
        // compare is a plain one.
        struct Folded
        {
            QString key;
            qsizetype index;
        };
        std::vector<Folded> order;
        order.reserve(size_t(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i)
            order.push_back({items[i].first.toCaseFolded(), i});
        std::stable_sort(order.begin(), order.end(),
                         [](const Folded &a, const Folded &b) { return a.key < b.key; });
        for (const Folded &f : order) {
            const auto &[text, data] = items[f.index];
            m_list->addItem(new SortedItem(text, data));
        }
        m_list->setSortingEnabled(true);
        return;
    }
    // A list in order takes each item in its place, found by halves, after the equal texts:
    // a piece of a long list added without sorting the list again.
    std::vector<qsizetype> order(size_t(items.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return items[a].first.compare(items[b].first, Qt::CaseInsensitive) < 0;
    });
    int from = 0;
    for (const qsizetype i : order) {
        const auto &[text, data] = items[i];
        int below = from, above = m_list->count();
        while (below < above) {
            const int middle = below + (above - below) / 2;
            if (m_list->item(middle)->text().compare(text, Qt::CaseInsensitive) <= 0)
                below = middle + 1;
            else
                above = middle;
        }
        m_list->insertItem(below, new SortedItem(text, data));
        from = below + 1;
    }
    m_list->setSortingEnabled(true);
}

void SimpleCombo::clear()
{
    m_widest.clear();
    m_widestWidth = 0;
    m_list->clear();
}

int SimpleCombo::count() const
{
    return m_list->count();
}

QString SimpleCombo::list(int index) const
{
    const QListWidgetItem *item = m_list->item(index);
    return item ? item->text() : QString();
}

void SimpleCombo::followText()
{
    follow(m_edit->text());
}

void SimpleCombo::setItemText(int index, const QString &text)
{
    if (QListWidgetItem *item = m_list->item(index)) {
        measure(text);
        item->setText(text);
    }
}

long SimpleCombo::itemData(int index) const
{
    const QListWidgetItem *item = m_list->item(index);
    return item ? long(item->data(DataRole).toLongLong()) : 0;
}

void SimpleCombo::setItemData(int index, long data)
{
    if (QListWidgetItem *item = m_list->item(index))
        item->setData(DataRole, qlonglong(data));
}

QString SimpleCombo::text() const
{
    return m_edit->text();
}

void SimpleCombo::setText(const QString &text)
{
    m_edit->setText(text);
}

void SimpleCombo::setCaption(const QString &caption)
{
    m_edit->setAccessibleName(caption);
    m_list->setAccessibleName(caption);
}

int SimpleCombo::listIndex() const
{
    const QString t = m_edit->text();
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->text().compare(t, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void SimpleCombo::setListIndex(int index)
{
    QListWidgetItem *item = m_list->item(index);
    m_choosing = true;
    m_list->setCurrentItem(item);
    m_edit->setText(item ? item->text() : QString());
    m_choosing = false;
    if (item)
        m_list->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

int SimpleCombo::chosenIndex() const
{
    const QString t = m_edit->text();
    if (t.isEmpty())
        return -1;
    const QListWidgetItem *marked = m_list->currentItem();
    if (marked && marked->text().startsWith(t, Qt::CaseInsensitive))
        return m_list->row(marked);
    return listIndex();
}

void SimpleCombo::keyPressEvent(QKeyEvent *event)
{
    // The line and the list pass Enter on: it presses the window's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (QPushButton *button = defaultButtonOf(this)) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void SimpleCombo::follow(const QString &typed)
{
    if (typed.isEmpty()) {
        m_list->clearSelection();
        m_list->setCurrentItem(nullptr);
        return;
    }
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (item->text().startsWith(typed, Qt::CaseInsensitive)) {
            m_list->setCurrentItem(item);
            m_list->scrollToItem(item, QAbstractItemView::PositionAtTop);
            return;
        }
    }
    // No item begins with the text: no item is marked, so that a name nobody has
    // shows no one else's as found.
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr);
}

} // namespace ui
