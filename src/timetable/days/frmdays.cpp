/*
 * Shows the rows of Days as an ordered list beside one pattern's name and weekday boxes, where
 * patterns are added, changed, deleted and reordered. Choosing an entry makes lst_Click read its
 * row into the fields and into m_shown, which saves and deletions pass to core::writeShown. An
 * enabled cmdSave marks edit mode, and its tag tells an addition from an edit. The arrows move
 * list entries alone; SaveSequence compares them with m_listed, the order last read or written,
 * and stores a changed order before a pattern is saved or when the window is asked to close.
 */
#include "frmdays.h"
#include "timetable/classes.h"
#include "core/ledgerrows.h"

#include "classes/classsearch.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/imoddata.h"
#include "core/imodglobalsubs.h"
#include "core/imodvista.h"
#include "core/sqlquote.h"
#include "core/workingwindow.h"
#include "daypatternsave.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

namespace {

// Tag put on cmdSave by cmdNew_Click. While it is there, a save adds a row; without it, a save
// writes over the row selected in the list.
const QString addMarker = QStringLiteral("Add");

void warn(const QString &text, const QString &title = QStringLiteral("Oops!"))
{
    ui::Dialogs::msgBox(text, ui::vbExclamation, title);
}

} // namespace

frmDays::frmDays()
{
    setObjectName(QStringLiteral("frmDays"));
    setCaption(QStringLiteral("Days"));

    Image1 = core::NewLogoLabel(this);
    auto *title = ui::headingLabel(QStringLiteral("Days"), this);

    lst = new QListWidget(this);
    lst->setObjectName(QStringLiteral("lst"));
    cmdUp = ui::pictureButton(QStyle::SP_ArrowUp, QStringLiteral("cmdUp"),
                              QStringLiteral("Position the day higher in the list"), this);
    cmdDown = ui::pictureButton(QStyle::SP_ArrowDown, QStringLiteral("cmdDown"),
                                QStringLiteral("Position the day lower in the list"), this);

    auto *nameLabel = new QLabel(QStringLiteral("Day Name:"), this);
    txtDayName = new QLineEdit(this);
    txtDayName->setObjectName(QStringLiteral("txtDayName"));
    txtDayName->setMaxLength(50);
    nameLabel->setBuddy(txtDayName);

    const char *const names[] = {"chkMonday", "chkTuesday",  "chkWednesday", "chkThursday",
                                 "chkFriday", "chkSaturday", "chkSunday"};
    const char *const captions[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                    "Friday", "Saturday", "Sunday"};
    // The index is the weekday with Monday as 0, the same order as daypatterns::RunDays and the
    // columns RunMon to RunSun. Loading and saving rely on that match, so the order of the two
    // arrays above must not change.
    for (int day = 0; day < 7; ++day) {
        m_weekdays[day] = new QCheckBox(QString::fromLatin1(captions[day]), this);
        m_weekdays[day]->setObjectName(QString::fromLatin1(names[day]));
    }
    // The named members point at the same boxes as m_weekdays; no second set of widgets exists.
    chkMonday = m_weekdays[0];
    chkTuesday = m_weekdays[1];
    chkWednesday = m_weekdays[2];
    chkThursday = m_weekdays[3];
    chkFriday = m_weekdays[4];
    chkSaturday = m_weekdays[5];
    chkSunday = m_weekdays[6];

    cmdNew = ui::namedButton(QStringLiteral("New"), QStringLiteral("cmdNew"), this);
    cmdEdit = ui::namedButton(QStringLiteral("Edit"), QStringLiteral("cmdEdit"), this);
    cmdSave = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);
    cmdDelete = ui::namedButton(QStringLiteral("Delete"), QStringLiteral("cmdDelete"), this);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(title, 1);

    auto *arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(cmdUp);
    arrows->addWidget(cmdDown);
    arrows->addStretch(1);

    auto *fields = new QGridLayout;
    fields->addWidget(nameLabel, 0, 0, 1, 2);
    fields->addWidget(txtDayName, 1, 0, 1, 2);
    // Four boxes to a column: Monday to Thursday (0 to 3) fill rows 2 to 5 of column 0. Friday is
    // 4, so 4 % 4 and 4 / 4 put it in row 2 of column 1, with Saturday and Sunday below it.
    for (int day = 0; day < 7; ++day)
        fields->addWidget(m_weekdays[day], 2 + day % 4, day / 4);
    fields->setRowStretch(6, 1);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdNew, cmdEdit, cmdSave, cmdDelete})
        buttons->addWidget(b);

    auto *body = new QHBoxLayout;
    body->addWidget(lst, 1);
    body->addLayout(arrows);
    body->addSpacing(8);
    body->addLayout(fields, 1);

    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(body, 1);
    all->addLayout(buttons);
    resize(460, 360);

    // The lambda drops the row number that the signal carries; lst_Click reads the current item
    // itself, so LoadList can call it directly as well.
    connect(lst, &QListWidget::currentRowChanged, this, [this] { lst_Click(); });
    connect(cmdNew, &QPushButton::clicked, this, &frmDays::cmdNew_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmDays::cmdEdit_Click);
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, &frmDays::cmdDelete_Click);
    connect(cmdUp, &QPushButton::clicked, this, &frmDays::cmdUp_Click);
    connect(cmdDown, &QPushButton::clicked, this, &frmDays::cmdDown_Click);

    // Starts closed for editing. onQueryUnload takes an enabled cmdSave for unsaved work, so the
    // button must be disabled before the window can be closed.
    SetEditMode(false);
}

// The list is read here and not in the constructor, which builds the widgets and leaves the Days
// table alone.
void frmDays::onLoad()
{
    core::PlaceOnMainWindow(this);
    LoadList();
    core::ShowClassSearchLogo(Image1);
}

void frmDays::LoadList()
{
    // Clearing, filling and selecting would each emit currentRowChanged and run lst_Click on a
    // half-filled list. The signals stay blocked until m_listed is set, then lst_Click is called
    // once by hand.
    lst->blockSignals(true);
    lst->clear();
    try {
        jet::Recordset rs(Global::DbConnection(),
                          Global::AdaptSql(QStringLiteral("SELECT DayName FROM Days ORDER BY "
                                                          "Sequence;")));
        for (; !rs.eof(); rs.moveNext())
            lst->addItem(rs.value(0).toString());
    } catch (const std::exception &) {
        // The list keeps what was read.
    }
    // Taken from the list and not from the query, so that it matches the entries even after a read
    // that broke off. Right after a refill reordered() is therefore false.
    m_listed.clear();
    for (int i = 0; i < lst->count(); ++i)
        m_listed << lst->item(i)->text();
    if (lst->count() > 0)
        lst->setCurrentRow(0);
    lst->blockSignals(false);
    // An empty list has no current item, and lst_Click would return without touching the fields,
    // so they are cleared here instead.
    if (lst->count() > 0)
        lst_Click();
    else
        ClearFields();
}

// Reads the selected pattern twice: first into m_shown, the copy that a later save or deletion is
// checked against, then into the visible fields.
void frmDays::lst_Click()
{
    QListWidgetItem *item = lst->currentItem();
    if (!item)
        return;
    // Set when the read worked and found no row. A read that failed leaves it false, so a database
    // error is not reported as a pattern deleted elsewhere.
    bool gone = false;
    try {
        m_shown = core::ShownRecord::read(
            QStringLiteral("day"), QStringLiteral("Days"), QStringLiteral("DayName"), item->text(),
            {QStringLiteral("DayName")},
            {QStringLiteral("RunMon"), QStringLiteral("RunTue"), QStringLiteral("RunWed"),
             QStringLiteral("RunThu"), QStringLiteral("RunFri"), QStringLiteral("RunSat"),
             QStringLiteral("RunSun")});
        gone = !m_shown.found();
    } catch (const std::exception &) {
        // Without this the record of the pattern selected before would stay in m_shown, and a save
        // would be checked against the wrong row.
        m_shown.clear();
    }
    if (gone) {
        // Renamed or deleted on another workstation since the list was filled.
        core::TellListEntryGone(QStringLiteral("day"), item->text());
        // LoadList selects the first row and calls this method again for it, so there is nothing
        // left to do here afterwards.
        LoadList();
        return;
    }
    try {
        jet::Recordset rs(
            Global::DbConnection(),
            Global::AdaptSql(QStringLiteral("SELECT DayName, RunMon, RunTue, RunWed, RunThu, "
                                            "RunFri, RunSat, RunSun FROM Days WHERE DayName = ") +
                             Global::SqlText(item->text()) + QStringLiteral(";")));
        if (rs.eof())
            return;
        ui::showStoredText(txtDayName, rs.value(0).toString());
        // Column 0 is DayName, so weekday n is column n + 1: Monday is column 1 and Sunday column
        // 7. A box is ticked for the value 1 and for no other.
        for (int day = 0; day < 7; ++day)
            m_weekdays[day]->setChecked(rs.value(1 + day).toInt() == 1);
        // The columns are tied to their boxes only when the first read succeeded; m_shown was
        // cleared otherwise.
        if (m_shown.isSet()) {
            static const char *const columns[] = {"RunMon", "RunTue", "RunWed", "RunThu",
                                                  "RunFri", "RunSat", "RunSun"};
            for (int day = 0; day < 7; ++day)
                m_shown.showsIn(QString::fromLatin1(columns[day]), m_weekdays[day]);
        }
    } catch (const std::exception &) {
        // A pattern that cannot be read leaves the fields as they were.
    }
}

// Switches between browsing and editing. The enabled state of cmdSave doubles as the edit flag
// that SaveSequence and onQueryUnload read, so it must not be changed elsewhere for another
// purpose. The two arrows are left out and work in both modes.
void frmDays::SetEditMode(bool editing)
{
    // Open fields on the system window colour, closed ones on the button face.
    const QColor background = ui::fromVbColor(editing ? 0x80000005LL : 0x8000000FLL);
    QPalette p = txtDayName->palette();
    p.setColor(QPalette::Base, background);
    txtDayName->setPalette(p);
    txtDayName->setReadOnly(!editing);
    for (QCheckBox *box : m_weekdays)
        box->setEnabled(editing);
    cmdSave->setEnabled(editing);
    for (QWidget *w : {static_cast<QWidget *>(lst), static_cast<QWidget *>(cmdNew),
                       static_cast<QWidget *>(cmdEdit), static_cast<QWidget *>(cmdDelete)})
        w->setEnabled(!editing);
}

void frmDays::ClearFields()
{
    ui::showStoredText(txtDayName, QString());
    for (QCheckBox *box : m_weekdays)
        box->setChecked(false);
}

void frmDays::cmdNew_Click()
{
    // The list keeps its current item while a pattern is added. The tag set below is what stops
    // cmdSave_Click from treating that item as the row to overwrite.
    ClearFields();
    SetEditMode(true);
    ui::setTag(cmdSave, addMarker);
    imodVista::SafeSetFocus(txtDayName);
}

void frmDays::cmdEdit_Click()
{
    // Leaves the tag of cmdSave as it is. An edit therefore depends on the tag having been cleared
    // when the previous addition ended, as cmdSave_Click does.
    SetEditMode(true);
}

bool frmDays::IsValidDaySetup() const
{
    // Collects the ticks Monday first and leaves the rule to daypatterns. With the name "Monday",
    // ticking Monday alone passes, while Monday and Tuesday together are refused.
    daypatterns::RunDays runs{};
    for (int day = 0; day < 7; ++day)
        runs[day] = m_weekdays[day]->isChecked();
    return daypatterns::IsValidDaySetup(txtDayName->text(), runs);
}

// Checks the entries, stores an arranged order, then writes the pattern through core::writeShown.
// Each refusal or failure returns false, which onQueryUnload uses to keep the window open.
bool frmDays::cmdSave_Click()
{
    // Names hold no quotes: the box shows the name as it is stored.
    const QString name = daypatterns::CleanDayName(txtDayName->text());
    // The cleaned name must be in the box before IsValidDaySetup runs, since that method reads the
    // box and not this variable.
    if (name != txtDayName->text())
        txtDayName->setText(name);
    if (name.isEmpty()) {
        warn(QStringLiteral("You must enter a day name."));
        return false;
    }
    if (!IsValidDaySetup()) {
        warn(daypatterns::InvalidSetupMessage(name));
        return false;
    }
    const bool adding = ui::tag(cmdSave) == addMarker;
    // The key of the row to overwrite is the list entry, not the name box, which may already hold
    // a new name. For an addition it stays empty.
    const QString stored = !adding && lst->currentItem() ? lst->currentItem()->text() : QString();
    daypatterns::RunDays runs{};
    for (int day = 0; day < 7; ++day)
        runs[day] = m_weekdays[day]->isChecked();
    // The order, when the user arranged one, is written over the order stored now first
    // (the pattern's own save leaves its place as stored).
    SaveSequence();
    try {
        // The weekdays a pattern runs on count its classes' sessions: a change of their
        // number changes what the enrolments of those classes owe.
        const int runDaysBefore = adding ? 0 : imodGlobalSubs::CountRunDays(stored);
        if (daypatterns::DayNameTaken(name, stored)) {
            warn(QStringLiteral(
                "A day with that name already exists. Please enter a different day name."));
            return false;
        }
        // A pattern shown is read again inside the write: deleted or changed on another
        // workstation meanwhile, it is told.
        core::ShownRecord none;
        bool taken = false;
        const core::ShownWrite outcome =
            core::writeShown(adding ? none : m_shown, core::ShownAction::Save, [&] {
                // The name checked above, asked again under the write's lock.
                if (daypatterns::DayNameTaken(name, stored)) {
                    // Tells this refusal apart from the other ways the write can end without
                    // storing. It is tested before the outcome, so the user gets the message about
                    // the name.
                    taken = true;
                    return false;
                }
                daypatterns::SaveDayPattern(adding, stored, name, runs, lst->currentRow());
                return true;
            });
        if (taken) {
            warn(core::NameAddedElsewhereText(QStringLiteral("day"), name),
                 QStringLiteral("Changed on Another Workstation"));
            return false; // what was typed stays
        }
        switch (outcome) {
        case core::ShownWrite::Written: break;
        case core::ShownWrite::Reload:
            // The stored row replaces what was typed, so the edit ends here: the tag is cleared
            // and the fields are closed before the row is read again.
            ui::setTag(cmdSave, QString());
            SetEditMode(false);
            lst_Click(); // as another workstation left it
            return false;
        case core::ShownWrite::Gone:
        case core::ShownWrite::Refused: return false; // told; what was typed stays
        }
        // Asked for by the new name, because a rename has moved the classes to it by now. It is
        // the number of weekdays that counts: going from Monday and Wednesday to Tuesday and
        // Thursday keeps 2 and asks nothing, while adding Friday makes 3 and does.
        if (!adding && imodGlobalSubs::CountRunDays(name) != runDaysBefore)
            imodClasses::AskAndSettleAfterChange(QStringLiteral("C.[Day] = ") +
                                                     Global::SqlText(name),
                                                 ledgerRow::By::DayPattern);
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        // A duplicate key refused by the engine gets the plain message about the name instead of
        // an error number.
        if (error.duplicateKey) {
            warn(core::NameTakenText(QStringLiteral("day"), name));
            return false; // what was typed stays
        }
        warn(QStringLiteral("An error occurred when saving the day.\r\nErr#") +
             QString::number(error.number) + QStringLiteral(" - ") + error.description +
             QStringLiteral("."));
        return false;
    }
    // Clearing the tag lets the next Edit overwrite its row rather than add one. Edit mode ends
    // before the refill, which selects the first pattern and not necessarily the one just saved.
    ui::setTag(cmdSave, QString());
    SetEditMode(false);
    LoadList();
    return true;
}

void frmDays::cmdDelete_Click()
{
    QListWidgetItem *item = lst->currentItem();
    if (!item)
        return;
    const QString entry = item->text();
    // Shared by the count made before the question and the one made inside the deletion, so both
    // refusals read alike.
    const auto refuse = [](int classes) {
        warn(QStringLiteral("You cannot delete this day because there are ") +
                 QString::number(classes) + QStringLiteral(" classes running on this day."),
             QStringLiteral("Can't Delete"));
    };
    // Counting first spares the user a confirmation for a deletion that would be refused anyway.
    const int classes =
        imodGlobalSubs::CountRecords(QStringLiteral("SELECT [Day] FROM Classes WHERE [Day] = ") +
                                     Global::SqlText(entry) + QStringLiteral(";"));
    if (classes >= 1) {
        refuse(classes);
        return;
    }
    if (ui::Dialogs::msgBox(
            QStringLiteral("Are you sure you wish to delete ") + entry + QStringLiteral("?"),
            ui::vbYesNo | ui::vbQuestion, QStringLiteral("Confirm Delete")) != ui::vbYes)
        return;
    // Counted again inside the deletion: a class may have been put on the day meanwhile.
    int added = 0;
    try {
        const core::ShownWrite written =
            core::writeShown(m_shown, core::ShownAction::Delete, [&] {
                added = daypatterns::DeleteDayPattern(entry);
                // DeleteDayPattern gives 0 when no class stood in the way. With 2 classes found it
                // changes nothing, and false reports that to writeShown.
                return added < 1;
            });
        if (written == core::ShownWrite::Reload) {
            lst_Click();
            return;
        }
    } catch (...) {
        warn(QStringLiteral("An error occurred when deleting the day."));
        return;
    }
    // A count of 1 or more means a class appeared after the first count. Otherwise the list is
    // read afresh, which drops the deleted entry.
    if (added >= 1)
        refuse(added);
    else
        LoadList();
}

// Moves the current entry by one place in the list alone; nothing is written until SaveSequence
// runs. Without a selection, or past either end, it does nothing.
void frmDays::moveEntry(int by)
{
    const int from = lst->currentRow();
    const int to = from + by;
    if (from < 0 || to < 0 || to >= lst->count())
        return;
    // The entry moves with the pattern it shows: the fields, being edited or
    // not, stay as they are.
    lst->blockSignals(true);
    // takeItem runs before the insertion, so `to` is a position in the shortened list. Moving B
    // down in A, B, C leaves A, C, and inserting at 2 gives A, C, B.
    lst->insertItem(to, lst->takeItem(from));
    lst->setCurrentRow(to);
    lst->blockSignals(false);
}

void frmDays::cmdUp_Click()
{
    moveEntry(-1);
}

void frmDays::cmdDown_Click()
{
    moveEntry(1);
}

// Compares names position by position with m_listed. An entry moved up and then down again counts
// as unchanged, and nothing is written.
bool frmDays::reordered() const
{
    QStringList names;
    for (int i = 0; i < lst->count(); ++i)
        names << lst->item(i)->text();
    return names != m_listed;
}

// True means the caller may go on, not that an order was written: it also covers an unchanged
// order and one given up because the days changed elsewhere. False is kept for a write the file
// refused.
bool frmDays::SaveSequence()
{
    if (!reordered())
        return true; // an order another workstation arranged stays
    QStringList names;
    for (int i = 0; i < lst->count(); ++i)
        names << lst->item(i)->text();
    const daypatterns::SequenceSave saved = daypatterns::SaveDaySequence(m_listed, names);
    if (saved.written) {
        // The new order is now the stored one; without this the next call would try to write it
        // again.
        m_listed = names;
        return true;
    }
    // Tested before `gone`, because `written` is false in both cases and an empty error is what
    // marks a list that changed elsewhere.
    if (!saved.error.isEmpty()) {
        // The arrangement stays in the list, not taken for the stored order: a later
        // close or move tries again.
        ui::Dialogs::msgBox(QStringLiteral("The order of the days could not be saved, so it was "
                                           "not changed. ") +
                                saved.error,
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return false;
    }
    if (!saved.gone.isEmpty())
        core::TellListEntryGone(QStringLiteral("day"), saved.gone.first());
    else
        ui::Dialogs::msgBox(QStringLiteral("The days were changed on another workstation since "
                                           "the list was shown; the order arranged here was not "
                                           "saved."),
                            ui::vbExclamation, QStringLiteral("Changed on Another Workstation"));
    // The list shows the order stored now; a pattern being edited keeps what was typed.
    if (!cmdSave->isEnabled())
        LoadList();
    return true;
}

void frmDays::onQueryUnload(ui::CloseReason reason, bool &cancel)
{
    ui::Form::onQueryUnload(reason, cancel);
    if (cancel)
        return;
    // Answering No matches neither branch below: the typed entries are dropped and closing goes
    // on.
    if (cmdSave->isEnabled()) {
        const int answer = ui::Dialogs::msgBox(
            QStringLiteral("Do you want to save changes to this day?"),
            ui::vbYesNoCancel | ui::vbQuestion, QStringLiteral("Wait a minute"));
        if (answer == ui::vbCancel)
            cancel = true;
        else if (answer == ui::vbYes && !cmdSave_Click())
            cancel = true; // a refused or failed save keeps the window and the entries
    }
    // The order the user arranged is kept whether or not the window closes; one the file
    // refused keeps the window open with it, for another try.
    if (!SaveSequence())
        cancel = true;
}

void frmDays::onUnload(ui::CloseReason reason, bool &cancel)
{
    ui::Form::onUnload(reason, cancel);
    if (cancel)
        return;
    // Runs once the closing is certain, so that the class search offers the patterns as they were
    // left by additions, renames, deletions and moves.
    classsearch::RefillDayFilter();
}
