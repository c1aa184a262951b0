#include "frmemailrecipients.h"

#include "core/errorinfo.h"
#include "emailrules.h"
#include "frmemail.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/ui/longaction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// An entry of the lists: sorted by its text without regard to case; the StudentID as
// its item data.
class PersonItem : public QListWidgetItem
{
public:
    PersonItem(const QString &text, qint32 id)
        : QListWidgetItem(text)
    {
        setData(Qt::UserRole, id);
    }
    bool operator<(const QListWidgetItem &other) const override
    {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

qint32 idOf(const QListWidgetItem *item)
{
    return item->data(Qt::UserRole).toInt();
}

QListWidget *personList(const char *name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSortingEnabled(true);
    return list;
}

// Fills the empty list with the items, in the order its own sort gives them (the order
// PersonItem compares them in, reached by the same sort over the same sequence), the
// list's sorting left enabled. The texts are compared as they are, once read: the
// items' own comparison reads both texts through their data at every step, which on a
// list of tens of thousands of people is most of the chooser's time.
void placeSorted(QListWidget *list, const QList<QListWidgetItem *> &items)
{
    // Each text, and for one of ASCII alone its letters in lower case: two such texts
    // compare as their lower-case bytes do, without the case folding of every character.
    struct Key
    {
        QString text;
        std::string lower;
        bool ascii = true;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(items.size()));
    for (const QListWidgetItem *item : items) {
        Key key{item->text(), {}, true};
        key.lower.reserve(std::size_t(key.text.size()));
        for (const QChar c : key.text) {
            if (c.unicode() >= 0x80) {
                key.ascii = false;
                break;
            }
            key.lower.push_back(char(c.unicode() >= 'A' && c.unicode() <= 'Z'
                                         ? c.unicode() + ('a' - 'A')
                                         : c.unicode()));
        }
        keys.push_back(std::move(key));
    }
    std::vector<std::pair<QListWidgetItem *, int>> order;
    order.reserve(std::size_t(items.size()));
    for (int i = 0; i < int(items.size()); ++i)
        order.emplace_back(items.at(i), i);
    std::sort(order.begin(), order.end(), [&keys](const auto &a, const auto &b) {
        const Key &x = keys[std::size_t(a.second)];
        const Key &y = keys[std::size_t(b.second)];
        if (x.ascii && y.ascii)
            return x.lower < y.lower;
        return x.text.compare(y.text, Qt::CaseInsensitive) < 0;
    });
    list->setSortingEnabled(false);
    {
        // Into the empty list without a word to its view for each item: the view is
        // told once, as it is told of a cleared list.
        const QSignalBlocker quiet(list->model());
        for (const auto &entry : order)
            list->addItem(entry.first);
    }
    list->reset();
    list->setSortingEnabled(true);
}

// Every item of the list, in its order, taken out of it; the view is told once.
QList<QListWidgetItem *> takeAll(QListWidget *list)
{
    QList<QListWidgetItem *> items;
    {
        const QSignalBlocker quiet(list->model());
        while (list->count() > 0)
            items << list->takeItem(list->count() - 1);
    }
    list->reset();
    std::reverse(items.begin(), items.end());
    return items;
}

// Moves one entry (or, with nullptr, every entry) from one list to the other, which is
// sorted again with the entries after its own.
void moveEntries(QListWidget *from, QListWidget *to, QListWidgetItem *only)
{
    QList<QListWidgetItem *> items;
    if (only) {
        items << from->takeItem(from->row(only));
    } else {
        items = takeAll(from);
        std::reverse(items.begin(), items.end());
    }
    // The entry current and those selected in the list stay so among the new ones.
    QListWidgetItem *current = to->currentItem();
    const QList<QListWidgetItem *> selected = to->selectedItems();
    placeSorted(to, takeAll(to) + items);
    if (current)
        to->setCurrentItem(current, QItemSelectionModel::NoUpdate);
    for (QListWidgetItem *item : selected)
        item->setSelected(true);
}

} // namespace

frmEmailRecipients::frmEmailRecipients()
{
    setCaption(QStringLiteral("Choose Recipients"));
    cboAll = personList("cboAll", this);
    cboTo = personList("cboTo", this);
    optStudents = new QRadioButton(QStringLiteral("Students"), this);
    optStudents->setObjectName(QStringLiteral("optStudents"));
    optEmployees = new QRadioButton(QStringLiteral("Employees"), this);
    optEmployees->setObjectName(QStringLiteral("optEmployees"));
    optAll = new QRadioButton(QStringLiteral("All"), this);
    optAll->setObjectName(QStringLiteral("optAll"));
    optAll->setChecked(true);
    cmdAdd = ui::namedButton(QStringLiteral(">"), QStringLiteral("cmdAdd"), this);
    cmdAdd->setToolTip(QStringLiteral("Adds the selected address."));
    cmdRemove = ui::namedButton(QStringLiteral("<"), QStringLiteral("cmdRemove"), this);
    cmdRemove->setToolTip(QStringLiteral("Removes the selected address."));
    cmdAddAll = ui::namedButton(QStringLiteral(">>"), QStringLiteral("cmdAddAll"), this);
    cmdAddAll->setToolTip(QStringLiteral("Adds all addresses to the To field."));
    cmdRemoveAll = ui::namedButton(QStringLiteral("<<"), QStringLiteral("cmdRemoveAll"), this);
    cmdRemoveAll->setToolTip(QStringLiteral("Removes all addresses from the To field."));
    cmdOK = ui::namedButton(QStringLiteral("&OK"), QStringLiteral("cmdOK"), this);

    auto *filters = new QHBoxLayout;
    for (QRadioButton *o : {optStudents, optEmployees, optAll})
        filters->addWidget(o);
    filters->addStretch(1);
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    for (QPushButton *b : {cmdAdd, cmdRemove, cmdAddAll, cmdRemoveAll})
        middle->addWidget(b);
    middle->addStretch(1);
    auto *lists = new QHBoxLayout;
    lists->addWidget(cboAll, 1);
    lists->addLayout(middle);
    lists->addWidget(cboTo, 1);
    auto *ok = new QHBoxLayout;
    ok->addStretch(1);
    ok->addWidget(cmdOK);
    auto *all = new QVBoxLayout(this);
    all->addWidget(ui::headingLabel(QStringLiteral("Recipients"), this));
    all->addWidget(
        ui::wrappedLabel(QStringLiteral("Select the people you would like to send this email to."),
                         this));
    all->addLayout(filters);
    all->addLayout(lists, 1);
    all->addLayout(ok);
    resize(560, 420);

    for (QRadioButton *o : {optStudents, optEmployees, optAll})
        connect(o, &QRadioButton::clicked, this, &frmEmailRecipients::LoadLists);
    connect(cmdAdd, &QPushButton::clicked, this, &frmEmailRecipients::cmdAdd_Click);
    connect(cboAll, &QListWidget::itemDoubleClicked, this, &frmEmailRecipients::cmdAdd_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmEmailRecipients::cmdRemove_Click);
    connect(cmdAddAll, &QPushButton::clicked, this, &frmEmailRecipients::cmdAddAll_Click);
    connect(cmdRemoveAll, &QPushButton::clicked, this, &frmEmailRecipients::cmdRemoveAll_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmEmailRecipients::cmdOK_Click);
}

namespace {

// A look-up that failed: "Oops!" with its description and number; the window stays.
void tellFailure()
{
    const core::ErrorInfo e = core::currentError();
    ui::Dialogs::msgBox(e.description + QStringLiteral(" (Err#") + QString::number(e.number) +
                            QStringLiteral(")"),
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

void frmEmailRecipients::LoadUp(frmEmail *Message, const QString &IDs)
{
    m_message = Message;
    m_ids = IDs;
    // Opened on this window afresh: with "All", so that every person of its IDs who may
    // be chosen starts chosen, whatever the filter of an earlier window was.
    optAll->setChecked(true);
    fill(true);
}

void frmEmailRecipients::LoadLists()
{
    // Until the lists were made from the window's IDs, a refill makes them so.
    fill(!m_listsLoaded);
}

// Fills the lists from the statement of the filter. From the window's IDs, both lists
// are made afresh; otherwise the chosen list stays and only the people not in it are
// offered. A statement that fails leaves the lists as they were; one that fails when
// the lists are made from the IDs leaves them empty, and OK then writes nothing.
void frmEmailRecipients::fill(bool fromIds)
{
    using reports::email::PeopleFilter;
    const PeopleFilter filter = optStudents->isChecked()    ? PeopleFilter::Students
                                : optEmployees->isChecked() ? PeopleFilter::Employees
                                                            : PeopleFilter::All;
    QList<reports::email::Person> people;
    try {
        people = reports::email::ChoosablePeople(filter);
    } catch (...) {
        if (fromIds) {
            m_listsLoaded = false;
            cboAll->clear();
            cboTo->clear();
        }
        tellFailure();
        return;
    }
    QSet<qint32> chosen;
    if (!fromIds) {
        for (int i = 0; i < cboTo->count(); ++i)
            chosen.insert(idOf(cboTo->item(i)));
    }
    cboAll->clear();
    QList<QListWidgetItem *> offered;
    QList<QListWidgetItem *> chosenItems;
    if (fromIds)
        cboTo->clear();
    const reports::email::ChosenIds ofIds(fromIds ? m_ids : QString());
    for (const auto &p : people) {
        if (fromIds) {
            if (ofIds.contains(p.id)) {
                if (!chosen.contains(p.id))
                    chosenItems << new PersonItem(p.display, p.id);
                chosen.insert(p.id);
                continue;
            }
        } else if (chosen.contains(p.id)) {
            continue;
        }
        offered << new PersonItem(p.display, p.id);
    }
    placeSorted(cboAll, offered);
    if (fromIds)
        placeSorted(cboTo, chosenItems);
    m_listsLoaded = true;
}

void frmEmailRecipients::cmdAdd_Click()
{
    if (QListWidgetItem *item = cboAll->currentItem(); item && item->isSelected())
        moveEntries(cboAll, cboTo, item);
}

void frmEmailRecipients::cmdRemove_Click()
{
    if (QListWidgetItem *item = cboTo->currentItem(); item && item->isSelected())
        moveEntries(cboTo, cboAll, item);
}

void frmEmailRecipients::cmdAddAll_Click()
{
    moveEntries(cboAll, cboTo, nullptr);
}

void frmEmailRecipients::cmdRemoveAll_Click()
{
    moveEntries(cboTo, cboAll, nullptr);
}

void frmEmailRecipients::cmdOK_Click()
{
    // The e-mail window it was opened on has closed: the choice has nowhere to go. Lists
    // that could not be made from its IDs hold no choice: its recipients stay.
    if (!m_message || !m_listsLoaded) {
        frmEmail *message = m_message;
        unload(ui::CloseReason::Code);
        if (message)
            message->showForm();
        return;
    }
    // Its message is on its way and the window closes once it has gone: a choice written
    // into it now would go with it unseen. The chooser stays as it is.
    if (ui::LongAction::isRunning(m_message)) {
        ui::Dialogs::msgBox(QStringLiteral("The Send Email window is sending its message. Please "
                                           "choose recipients once it has gone."),
                            ui::vbExclamation, QStringLiteral("Choose Recipients"));
        return;
    }
    QList<qint32> ids;
    QStringList numbers;
    for (int i = 0; i < cboTo->count(); ++i) {
        ids << idOf(cboTo->item(i));
        numbers << QString::number(ids.last());
    }
    QList<reports::email::Recipient> chosen;
    try {
        chosen = reports::email::ChosenRecipients(ids);
    } catch (...) {
        tellFailure();
        return;
    }
    frmEmail *message = m_message;
    message->setRecipients(chosen);
    message->setStrIDs(numbers.join(QLatin1Char(',')));
    unload(ui::CloseReason::Code);
    message->showForm();
}
