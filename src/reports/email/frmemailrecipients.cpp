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
#include <QVBoxLayout>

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

// Moves one entry (or, with nullptr, every entry) from one list to the other.
void moveEntries(QListWidget *from, QListWidget *to, QListWidgetItem *only)
{
    QList<QListWidgetItem *> items;
    if (only)
        items << from->takeItem(from->row(only));
    else
        while (from->count() > 0)
            items << from->takeItem(from->count() - 1);
    to->setSortingEnabled(false);
    for (QListWidgetItem *item : items)
        to->addItem(item);
    to->sortItems();
    to->setSortingEnabled(true);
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
    cboAll->setSortingEnabled(false);
    cboAll->clear();
    if (fromIds) {
        cboTo->setSortingEnabled(false);
        cboTo->clear();
    }
    for (const auto &p : people) {
        if (fromIds) {
            if (reports::email::IsChosen(m_ids, p.id)) {
                if (!chosen.contains(p.id))
                    cboTo->addItem(new PersonItem(p.display, p.id));
                chosen.insert(p.id);
                continue;
            }
        } else if (chosen.contains(p.id)) {
            continue;
        }
        cboAll->addItem(new PersonItem(p.display, p.id));
    }
    for (QListWidget *list : {cboAll, cboTo}) {
        if (!list->isSortingEnabled()) {
            list->sortItems();
            list->setSortingEnabled(true);
        }
    }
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
