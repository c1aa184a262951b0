/*
 * Runs the window that lists, shows, adds, edits and deletes programs and that pushes a program's
 * dates, price or charge mode out to its classes. Choosing a list row leads to showProgram, which
 * fills the boxes and keeps the row as read in m_shown; a save of an existing program and a charge
 * mode reset hand that record to core::writeShown, so that a row changed elsewhere is noticed. The
 * window is either viewing or editing, and the enabled state of cmdSave is the one sign of which:
 * cmdNew_Click and cmdEdit_Click open the boxes, setViewing locks them again. boolNewProgram
 * decides whether a save adds a row or updates the one whose key is in box 0. Checks, calculations
 * and writes are left to programrules, imodPrograms and imodClasses, while the code here collects
 * the entries, asks the questions and reports the outcome.
 */
#include "frmprograms.h"
#include "core/ledgerrows.h"

#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/labels.h"
#include "programrules.h"

#include "classes/classsearch.h"
#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/errorinfo.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/numbertext.h"
#include "core/workingwindow.h"
#include "platform/jet/recordset.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/color.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/longaction.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <optional>

namespace {

// The tag of an amount or sessions box whose text has changed since it was last filled or used in
// a calculation. txtField_LostFocus recalculates when it finds this mark.
const QString changedMark = QStringLiteral("Changed");
const QString blankLine = QStringLiteral("\r\n\r\n");

// The boxes whose change recalculates the amounts.
constexpr int FullCost = 3;
constexpr int CostPerSession = 15;
constexpr int Sessions = 8;
// A key of cboField. Like the three numbers above it is also the column's position in the Programs
// table, because showProgram reads rs->value(index) with the same number; renumbering a control
// would make it show another column.
constexpr int ChargeModeList = 14;

// Open: unlocked on the window colour; locked: the button-face colour. A list
// cannot be locked, so a locked one is disabled.
void setOpen(QWidget *control, bool open)
{
    // A read-only line edit still lets its text be selected and copied, which a disabled one would
    // not.
    if (auto *box = qobject_cast<QLineEdit *>(control))
        box->setReadOnly(!open);
    else
        control->setEnabled(open);
    QPalette p = control->palette();
    // Base is the palette role that entry boxes paint as their background. The rest of the palette
    // is a copy of the control's own, so the text colour stays as it was.
    p.setColor(QPalette::Base, ui::fromVbColor(open ? 0x80000005 : 0x8000000F));
    control->setPalette(p);
}

// Runs one step of filling the window; a step that fails leaves its field as it is.
void step(const std::function<void()> &fill)
{
    // Nothing is reported or passed on, so this suits display work and not writes, whose failure
    // would go unnoticed. Steps may be nested: a failing inner step does not end the outer one.
    try {
        fill();
    } catch (...) {
    }
}

// An empty picker gives a null QDate, so that "no date" reaches the rules as such and not as a
// date the picker happens to hold.
QDate pickerDate(const ui::DatePicker *picker)
{
    return picker->isEmpty() ? QDate() : picker->date();
}

// Called from within a catch block, since it reads the error being handled. The text says that no
// class was changed, so the caller must first have made sure of that.
void showClassesNotChanged()
{
    const core::ErrorInfo error = core::currentError();
    ui::Dialogs::msgBox(QStringLiteral("Error #") + QString::number(error.number) +
                            QStringLiteral(" (") + error.description +
                            QStringLiteral(") occurred when updating the classes of this "
                                           "program. No class was changed."),
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

// A reset of the charge mode that stopped part way: what it did is told as the file has it.
void showResetNotFinished(const core::ErrorInfo &error, qint32 programId)
{
    // This wording stays when the counts cannot be read or the program is not among the unfinished
    // resets. Otherwise it is replaced by the counts, for example "12 of its 30 classes have been
    // reset". The error is passed in as a value because reading the counts can fail in its turn.
    QString done = QStringLiteral("The classes reset before it stay reset");
    try {
        for (const programrules::UnfinishedModeReset &u : programrules::UnfinishedModeResets()) {
            if (u.programId == programId)
                done = QStringLiteral("%1 of its %2 classes have been reset")
                           .arg(u.classesDone)
                           .arg(u.classes);
        }
    } catch (...) {
        // told without the counts
    }
    ui::Dialogs::msgBox(
        QStringLiteral("Error #") + QString::number(error.number) + QStringLiteral(" (") +
            error.description +
            QStringLiteral(") occurred when resetting the charge mode of the classes of this "
                           "program. ") +
            done +
            QStringLiteral(", each with its students' charges; the others are as they were. "
                           "Reset the charge mode of this program again to finish it; the "
                           "Programs window also offers to finish it when it opens."),
        ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

// Builds the controls first and connects the signals last, so that setting the defaults runs no
// handler on a half-built window. The lists are still empty at the end; onLoad fills them.
frmPrograms::frmPrograms()
{
    setObjectName(QStringLiteral("frmPrograms"));
    setCaption(QStringLiteral("Programs"));

    Image1 = core::NewLogoLabel(this);
    auto *title = ui::headingLabel(QStringLiteral("Programs"), this);

    auto button = [this](const char *name, const char *caption) {
        return ui::namedButton(QString::fromLatin1(caption), QString::fromLatin1(name), this);
    };
    cmdNew = button("cmdNew", "New");
    cmdDelete = button("cmdDelete", "Delete");
    cmdEdit = button("cmdEdit", "Edit");
    cmdSave = button("cmdSave", "Save");

    lstUsers = new QListWidget(this);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    // The list orders its rows itself, so a row number says nothing about the program. The
    // ProgramID travels with the row as item data.
    core::setListSorted(lstUsers, true);
    Check1 = new QCheckBox(QStringLiteral("Hide inactive"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    // Ticked before its signal is connected, so the default does not load the list by itself;
    // onLoad makes the first load.
    Check1->setChecked(true);

    // A box without a length holds a key, a number or an amount, read into its type.
    auto textBox = [this](int index, int maxLength = 0) {
        // The index is the key under which the other methods reach the box, and eventFilter gets
        // it back from the control through ui::controlIndex.
        auto *box = txtField.add(index, new QLineEdit(this));
        if (maxLength > 0)
            box->setMaxLength(maxLength);
        else
            ui::markNotSavedAsText({box});
        return box;
    };
    // The lists take no typing, so currentText is either one of the items or empty. The
    // comparisons of the charge mode and the entries handed to the save rely on this.
    auto list = [this](int index) {
        auto *combo = cboField.add(index, new QComboBox(this));
        combo->setEditable(false);
        return combo;
    };
    // A caption is the buddy of its box: a screen reader names the box by it.
    auto caption = [this](int index, const char *text, QWidget *box) {
        return lblField.add(index, ui::boxLabel(QString::fromLatin1(text), box, this));
    };
    auto row = [&caption](QFormLayout *form, int index, const char *text, QWidget *box) {
        form->addRow(caption(index, text, box), box);
    };
    auto picker = [this](const char *name) {
        auto *p = new ui::DatePicker(this);
        p->setObjectName(QString::fromLatin1(name));
        p->setCustomFormat(QStringLiteral("dd-MMM-yyyy"));
        p->setCheckBox(true); // a program without the date shows none
        return p;
    };

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));

    // Program Details.
    auto *details = new QWidget;
    auto *detailsForm = new QFormLayout(details);
    row(detailsForm, 0, "Program ID:", textBox(0));
    row(detailsForm, 1, "Program:", textBox(1, 50));
    chkInactive = new QCheckBox(QStringLiteral("This program is inactive"), this);
    chkInactive->setObjectName(QStringLiteral("chkInactive"));
    detailsForm->addRow(QString(), chkInactive);
    dtFeesDue = picker("dtFeesDue");
    row(detailsForm, 17, "Fees Due On:", dtFeesDue);
    row(detailsForm, 10, "Tax Code:", list(10));
    row(detailsForm, 11, "Revenue A/C:", list(11));
    row(detailsForm, 6, "First Day to View:", list(6));
    tabs->addTab(details, QStringLiteral("Program Details"));

    // Default Values for Classes.
    auto *defaults = new QWidget;
    auto *defaultsLayout = new QVBoxLayout(defaults);
    auto *note = new QLabel(QStringLiteral("These values will be used as default values for "
                                           "classes created in this program:"),
                            this);
    note->setWordWrap(true);
    defaultsLayout->addWidget(note);
    auto *datesForm = new QFormLayout;
    dtStartDate = picker("dtStartDate");
    dtEndDate = picker("dtEndDate");
    row(datesForm, 5, "Start Date:", dtStartDate);
    row(datesForm, 7, "End Date:", dtEndDate);
    row(datesForm, 8, "Number of weeks:", textBox(Sessions));
    // The box is hidden but has to exist, because showProgram, cmdNew_Click and setViewing reach
    // it by its index 4.
    QLabel *maxLabel = caption(4, "Max students in class:", textBox(4));
    datesForm->addRow(maxLabel, txtField[4]);
    maxLabel->hide();
    txtField[4]->hide();
    defaultsLayout->addLayout(datesForm);

    fraCost = new QGroupBox(QStringLiteral("Cost + Charges"), this);
    fraCost->setObjectName(QStringLiteral("fraCost"));
    auto *costGrid = new QGridLayout(fraCost);
    costGrid->addWidget(
        caption(ChargeModeList, "Costing Method is to charge upon", list(ChargeModeList)), 0, 0);
    costGrid->addWidget(cboField[ChargeModeList], 0, 1);
    chkPSession = new QCheckBox(QStringLiteral("Charge per session"), this);
    chkPSession->setObjectName(QStringLiteral("chkPSession"));
    costGrid->addWidget(chkPSession, 1, 1);
    // The two arrays and lblNotApplicable run in step: position 0 is the cost per session in grid
    // row 2, position 1 the full cost in grid row 3. The label shares a cell with its amount and
    // takes its place when the mode is a payment plan.
    const int amountBoxes[2] = {CostPerSession, FullCost};
    const char *amountCaptions[2] = {"Cost per session:", "Cost for Full Program:"};
    for (int i = 0; i < 2; ++i) {
        QLineEdit *amount = textBox(amountBoxes[i]);
        costGrid->addWidget(caption(amountBoxes[i], amountCaptions[i], amount), 2 + i, 0);
        auto *cell = new QHBoxLayout;
        cell->addWidget(amount);
        lblNotApplicable[i] = new QLabel(QStringLiteral("not applicable"), this);
        lblNotApplicable[i]->setObjectName(QStringLiteral("lblNotApplicable"));
        lblNotApplicable[i]->hide();
        cell->addWidget(lblNotApplicable[i]);
        costGrid->addLayout(cell, 2 + i, 1);
    }
    cmdPaymentPlan = button("cmdPaymentPlan", "Edit Payment Plan");
    costGrid->addWidget(cmdPaymentPlan, 4, 1);
    costGrid->setColumnStretch(1, 1);
    defaultsLayout->addWidget(fraCost);

    cmdFixAllDates = button("cmdFixAllDates", "Fix All Dates in this Program");
    cmdFixPrice = button("cmdFixPrice", "Reset Class Prices");
    cmdUpdateChargeMode = button("cmdUpdateChargeMode", "Reset Class Charge Mode");
    auto *operations = new QHBoxLayout;
    for (QPushButton *b : {cmdFixAllDates, cmdFixPrice, cmdUpdateChargeMode})
        operations->addWidget(b);
    operations->addStretch(1);
    defaultsLayout->addLayout(operations);
    defaultsLayout->addStretch(1);
    tabs->addTab(defaults, QStringLiteral("Default Values for Classes"));

    // Arrangement: logo and heading, the toolbar, then the list beside the tabs.
    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(title, 1);
    auto *toolbar = new QHBoxLayout;
    for (QPushButton *b : {cmdNew, cmdDelete, cmdEdit, cmdSave})
        toolbar->addWidget(b);
    toolbar->addStretch(1);
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(lstUsers, 1);
    listColumn->addWidget(Check1);
    auto *body = new QHBoxLayout;
    body->addLayout(listColumn, 2);
    body->addWidget(tabs, 5);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(toolbar);
    all->addLayout(body, 1);
    resize(760, 520);

    connect(cmdNew, &QPushButton::clicked, this, &frmPrograms::cmdNew_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmPrograms::cmdEdit_Click);
    // The lambda drops the result of the save, which matters to onQueryUnload and not to a click.
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, &frmPrograms::cmdDelete_Click);
    connect(cmdFixAllDates, &QPushButton::clicked, this, &frmPrograms::cmdFixAllDates_Click);
    connect(cmdFixPrice, &QPushButton::clicked, this, &frmPrograms::cmdFixPrice_Click);
    connect(cmdUpdateChargeMode, &QPushButton::clicked, this,
            &frmPrograms::cmdUpdateChargeMode_Click);
    connect(cmdPaymentPlan, &QPushButton::clicked, this, &frmPrograms::cmdPaymentPlan_Click);
    // This signal comes from the keyboard, the mouse and setCurrentRow alike. onLoad uses that to
    // show the first program, and Load_Program_List has to block it while it refills the list.
    connect(lstUsers, &QListWidget::currentItemChanged, this, [this] { lstUsers_Click(); });
    connect(Check1, &QCheckBox::toggled, this, &frmPrograms::Load_Program_List);
    connect(cboField[ChargeModeList], &QComboBox::currentIndexChanged, this,
            [this] { cboField_Click(ChargeModeList); });
    connect(chkPSession, &QCheckBox::toggled, this, &frmPrograms::chkPSession_Click);
    for (int index : {FullCost, CostPerSession, Sessions}) {
        QLineEdit *box = txtField[index];
        // textChanged also fires for text the window itself sets, not just for typing. That is why
        // showProgram clears the marks once it has filled the boxes.
        connect(box, &QLineEdit::textChanged, box, [box] { ui::setTag(box, changedMark); });
        box->installEventFilter(this);
    }

    // The window starts out viewing. setViewing does not touch the payment plan button, whose
    // visibility follows the charge mode in cboField_Click, so it is hidden here until a mode is
    // shown.
    setViewing();
    cmdPaymentPlan->hide();
}

// Recalculates when the focus leaves a box and not at every keystroke, so a half-typed amount is
// not used. The boxes of txtField share one object name, which tells them from other watched
// controls. The event always goes on to the base class, so the box still handles its own loss of
// focus.
bool frmPrograms::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched->objectName() == txtField.name())
        txtField_LostFocus(ui::controlIndex(watched));
    return ui::Form::eventFilter(watched, event);
}

// Whoever enables cmdSave switches the window to editing, and with it the editing branches of
// cboField_Click and chkPSession_Click and the question asked on closing. The place of that call
// within a method therefore matters.
bool frmPrograms::isEditing() const
{
    return cmdSave->isEnabled();
}

// The lists of accounts, tax codes, days and modes are filled before the first program is
// selected, because showProgram can choose just what is already in them. A list that fails to load
// does not keep the others from loading.
void frmPrograms::onLoad()
{
    core::PlaceOnMainWindow(this);
    step([this] { core::ShowClassSearchLogo(Image1); });
    step([this] { Load_Program_List(); });
    step([this] { Load_Account_List(); });
    step([this] { Load_TaxCode_List(); });
    step([this] { imodGlobalSubs::FillDayCombo(cboField[6], false, 0); });
    step([this] {
        QComboBox *modes = cboField[ChargeModeList];
        // Filling the list would otherwise run cboField_Click for the first mode added, though no
        // program is shown yet.
        modes->blockSignals(true);
        modes->clear();
        modes->addItems(programrules::ChargeModes());
        modes->setCurrentIndex(-1);
        modes->blockSignals(false);
    });
    // Load_Program_List left no current row, so this counts as a change and shows the first
    // program through lstUsers_Click.
    if (lstUsers->count() > 0)
        lstUsers->setCurrentRow(0);
    // The offer may lead to a long write, so it is made only when a long action can start;
    // otherwise the unfinished resets are left as they are.
    ui::LongAction action(this);
    if (action.started())
        OfferUnfinishedModeResets();
}

// The list of resets is read once, then gone through one by one. A No or a failure moves on to the
// next reset, so one program that cannot be finished does not hold back the others.
void frmPrograms::OfferUnfinishedModeResets()
{
    QList<programrules::UnfinishedModeReset> resets;
    try {
        resets = programrules::UnfinishedModeResets();
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The unfinished resets of charge modes could not be "
                                           "read.\r\nError #") +
                                QString::number(error.number) + QStringLiteral(" - ") +
                                error.description,
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    for (const programrules::UnfinishedModeReset &reset : resets) {
        if (ui::Dialogs::msgBox(
                QStringLiteral("The reset of the classes of the program \"%1\" to be charged by "
                               "%2 was not finished: %3 of its %4 classes have been reset, the "
                               "last on %5.\r\n\r\nClick Yes to finish the reset now, or No to "
                               "leave it as it is for now.")
                    .arg(reset.program, reset.mode)
                    .arg(reset.classesDone)
                    .arg(reset.classes)
                    .arg(vb::Format(reset.lastWritten, QStringLiteral("General Date"))),
                ui::vbYesNo | ui::vbQuestion,
                QStringLiteral("Reset Class Charge Mode")) != ui::vbYes)
            continue;
        ui::Hourglass::show();
        try {
            // Only the id is passed. The charge mode shown in this window may belong to another
            // program and plays no part here.
            programrules::FinishModeReset(reset.programId);
        } catch (...) {
            // Taken before anything else is called, since showResetNotFinished does reading of its
            // own that can fail. The hourglass goes before the message box appears, here as on the
            // way to the success message.
            const core::ErrorInfo error = core::currentError();
            ui::Hourglass::reset();
            showResetNotFinished(error, reset.programId);
            continue;
        }
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(QStringLiteral("The classes of the program \"%1\" are now charged by "
                                           "%2.")
                                .arg(reset.program, reset.mode),
                            ui::vbInformation, QStringLiteral("Success!"));
    }
}

// Refills the list without changing the fields, so a program just saved stays on show although no
// row is selected. It is also called by name from outside the window after a deletion, so renaming
// it would break that reload.
void frmPrograms::Load_Program_List()
{
    // Without the block, emptying and filling the list would move the current item and run
    // lstUsers_Click, replacing what the fields show.
    const QSignalBlocker quiet(lstUsers);
    imodPrograms::FillProgramCombo(lstUsers, !Check1->isChecked());
    // With no current row, selecting any row is a change, so even the program selected before can
    // be chosen again and is read afresh.
    lstUsers->setCurrentRow(-1);
}

void frmPrograms::Load_Account_List()
{
    QComboBox *accounts = cboField[11];
    accounts->clear();
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT Accounts.* FROM Accounts;"));
    for (; !rs->eof(); rs->moveNext()) {
        // The account type is compared here letter for letter, so "income" would not be listed,
        // nor would an account whose type is Null, which reads as empty text. If no account
        // passes, cmdNew_Click refuses to start a program.
        if (rs->value(2).toString() == QStringLiteral("Income"))
            accounts->addItem(vb::CStr(rs->value(0)));
    }
}

void frmPrograms::Load_TaxCode_List()
{
    irecObjectCode::FillListFromSql(cboField[10], QStringLiteral("SELECT TaxCode.* FROM TaxCode;"),
                                    0);
}

void frmPrograms::lstUsers_Click()
{
    const int row = lstUsers->currentRow();
    // There is no current item when the list has been emptied; the fields then keep what they
    // show.
    if (row < 0)
        return;
    showProgram(core::listItemData(lstUsers, row));
}

// Box 0 is emptied along with the rest, so shownProgramId gives nothing until a row has been read.
// The buttons that act on a program therefore cannot act on the one shown before.
void frmPrograms::clearFields()
{
    for (int index : txtField.indexes())
        ui::showStoredText(txtField[index], QString());
    chkInactive->setChecked(false);
    chkPSession->setChecked(false);
    for (int index : {6, 10, 11})
        cboField[index]->setCurrentIndex(-1);
    // Goes through selectChargeMode so that the payment plan button and the "not applicable"
    // labels are put back as well, even when no mode was selected before.
    selectChargeMode(-1);
    for (ui::DatePicker *p : {dtFeesDue, dtStartDate, dtEndDate})
        p->setValue(QVariant());
}

// Fills the window from one Programs row. Every column is read in a step of its own, so one that
// cannot be converted leaves its box empty while the others still come in. If the row is gone or
// cannot be read, the fields stay empty and m_shown stays unset.
void frmPrograms::showProgram(qint32 programId)
{
    // Every field is emptied first: a column without a value shows nothing, never
    // what the program shown before had.
    clearFields();
    m_shown.clear();
    // m_shown is read before the first box is filled. Should that fail, the outer step ends with
    // the fields empty, so no program is displayed without the record that a later write compares
    // with.
    step([&] {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT * FROM Programs WHERE ProgramID = ") +
            QString::number(programId) + QStringLiteral(";"));
        if (rs->eof())
            return;
        // The columns the window writes.
        m_shown = core::ShownRecord::read(
            QStringLiteral("program"), QStringLiteral("Programs"), QStringLiteral("ProgramID"),
            programId, {QStringLiteral("Program")},
            {QStringLiteral("Program"), QStringLiteral("Inactive"), QStringLiteral("DefaultCost"),
             QStringLiteral("StartDate"), QStringLiteral("DefaultDay"), QStringLiteral("EndDate"),
             QStringLiteral("Sessions"), QStringLiteral("TaxCode"),
             QStringLiteral("RevenueAccount"), QStringLiteral("AttendChargeOn"),
             QStringLiteral("PricePerSession"), QStringLiteral("ChargePerSession"),
             QStringLiteral("AmountOverdue")});
        // The boxes are read by position in SELECT *, so the column order of the Programs table
        // counts: 0 is the key, 1 the name, 2 the inactive flag and 16 the charge per session
        // flag. The dates further down are read by name.
        step([&] { txtField[0]->setText(vb::CStr(rs->value(0))); });
        step([&] { ui::showStoredText(txtField[1], vb::CStr(rs->value(1))); });
        for (int index : {FullCost, 4, Sessions})
            step([&] { txtField[index]->setText(vb::CStr(rs->value(index))); });
        step([&] { chkInactive->setChecked(vb::CInt(rs->value(2)) == 1); });
        step([&] {
            // The stored day is a position in the day list and not a name. With 7 patterns listed,
            // 0 to 6 are accepted; a position outside the list selects nothing instead of a wrong
            // day.
            const int position = vb::CInt(rs->value(6));
            if (position >= 0 && position < cboField[6]->count())
                cboField[6]->setCurrentIndex(position);
        });
        for (int index : {10, 11, ChargeModeList}) {
            step([&] {
                // A stored text that is no longer in its list, such as a deleted tax code, leaves
                // the list without a choice. The comparison includes letter case.
                const int found = cboField[index]->findText(
                    vb::CStr(rs->value(index)), Qt::MatchExactly | Qt::MatchCaseSensitive);
                if (found < 0)
                    return;
                if (index == ChargeModeList)
                    selectChargeMode(found);
                else
                    cboField[index]->setCurrentIndex(found);
            });
        }
        step([&] {
            txtField[CostPerSession]->setText(
                programrules::FormatProgramAmount(vb::CCur(rs->value(CostPerSession))));
        });
        // The loop above put the full cost in as the plain text of the column; here it gets the
        // same amount format as the cost per session.
        reformat(FullCost);
        step([&] { chkPSession->setChecked(vb::CInt(rs->value(16)) == 1); });
        const std::pair<const char *, ui::DatePicker *> dates[] = {
            {"AmountOverdue", dtFeesDue}, {"StartDate", dtStartDate}, {"EndDate", dtEndDate}};
        for (const auto &[column, picker] : dates) {
            step([&] {
                const QVariant when = rs->value(QString::fromLatin1(column));
                // A Null date leaves the picker empty, as clearFields set it.
                if (!when.isNull())
                    picker->setValue(vb::CDate(when).date());
            });
        }
    });
    // Filling the boxes has marked them as changed. Were the marks kept, merely passing through a
    // box while editing would recalculate: a session price shown as $33.33 for 3 sessions would
    // turn a full cost of $100.00 into $99.99.
    for (int index : {FullCost, CostPerSession, Sessions})
        ui::setTag(txtField[index], QString());
    if (!m_shown.isSet())
        return;
    // The boxes of the columns the window writes, as filled.
    const std::pair<const char *, QWidget *> boxes[] = {
        {"Program", txtField[1]},
        {"Inactive", chkInactive},
        {"DefaultCost", txtField[FullCost]},
        {"StartDate", dtStartDate},
        {"DefaultDay", cboField[6]},
        {"EndDate", dtEndDate},
        {"Sessions", txtField[Sessions]},
        {"TaxCode", cboField[10]},
        {"RevenueAccount", cboField[11]},
        {"AttendChargeOn", cboField[ChargeModeList]},
        {"PricePerSession", txtField[CostPerSession]},
        {"ChargePerSession", chkPSession},
        {"AmountOverdue", dtFeesDue}};
    // The pairs name the same thirteen columns as the read above. A column added to what the
    // window saves belongs in both places.
    for (const auto &[column, box] : boxes)
        m_shown.showsIn(QString::fromLatin1(column), box);
}

// Blocks the signal and calls the handler itself, so cboField_Click runs exactly once. Left to the
// signal, it would not run at all when the index stays the same, and the dependent controls could
// keep the state of another program.
void frmPrograms::selectChargeMode(int index)
{
    {
        const QSignalBlocker quiet(cboField[ChargeModeList]);
        cboField[ChargeModeList]->setCurrentIndex(index);
    }
    cboField_Click(ChargeModeList);
}

// Works in two parts. The first, which decides what is visible for the mode, runs while viewing
// too; the second, which decides which amount can be typed, runs just while editing. With no mode
// selected the text is empty, which counts as not being a payment plan.
void frmPrograms::cboField_Click(int index)
{
    if (index != ChargeModeList)
        return;
    const QString mode = cboField[ChargeModeList]->currentText();
    const bool plan = mode == programrules::PaymentPlanMode;
    cmdPaymentPlan->setVisible(plan);
    // The payment plan window may not be part of this program.
    cmdPaymentPlan->setEnabled(shell::IsWindowRegistered(QStringLiteral("frmPayPlan")));
    cmdFixPrice->setEnabled(!plan);
    txtField[CostPerSession]->setVisible(!plan);
    txtField[FullCost]->setVisible(!plan);
    for (QLabel *label : lblNotApplicable)
        label->setVisible(plan);
    if (!isEditing())
        return;
    // The tick follows from the mode chosen, so it is set below and not left to the user.
    chkPSession->setEnabled(false);
    if (mode == programrules::AttendanceMode) {
        // Changing the tick runs chkPSession_Click, which opens and locks the same two boxes. The
        // calls after it are still needed: a tick that was already right sends no signal.
        chkPSession->setChecked(true);
        setOpen(txtField[FullCost], false);
        setOpen(txtField[CostPerSession], true);
    } else if (plan) {
        // Both amounts are hidden in this mode, so there is none to open.
        chkPSession->setChecked(false);
    } else if (programrules::ChargeModes().contains(mode)) {
        chkPSession->setChecked(false);
        setOpen(txtField[FullCost], true);
        setOpen(txtField[CostPerSession], false);
    }
}

// Keeps one of the two amounts open and the other locked, the locked one being calculated from the
// open one. showProgram also changes the tick while viewing, and the check for editing keeps both
// boxes locked then.
void frmPrograms::chkPSession_Click()
{
    if (!isEditing())
        return;
    const bool perSession = chkPSession->isChecked();
    setOpen(txtField[CostPerSession], perSession);
    setOpen(txtField[FullCost], !perSession);
}

void frmPrograms::setBoxText(int index, const QString &text)
{
    // Setting a line edit's text, even to the same text, clears its undo history and selection, so
    // an unchanged text is left alone.
    if (txtField[index]->text() != text)
        txtField[index]->setText(text);
}

void frmPrograms::reformat(int index)
{
    // Text that does not read as an amount stays as typed, so the user can correct it and the
    // check before saving sees what was entered.
    if (const auto amount = core::ReadCurrency(txtField[index]->text()))
        setBoxText(index, programrules::FormatProgramAmount(*amount));
}

// Keeps the amount the user typed and works out the other from it and the number of weeks. With 8
// weeks, a full cost of 120 gives 15 per session, and 15 per session gives 120 back.
void frmPrograms::txtField_LostFocus(int index)
{
    if (index != FullCost && index != CostPerSession && index != Sessions)
        return;
    QLineEdit *box = txtField[index];
    // A box the user cannot type in recalculates nothing: the window's own
    // formatting must not turn a rounded session price back into the full cost.
    if (ui::tag(box) != changedMark || box->isReadOnly())
        return;
    const QString full = txtField[FullCost]->text();
    const QString each = txtField[CostPerSession]->text();
    const QString sessions = txtField[Sessions]->text();
    // An empty result means that no amount could be worked out from the texts; the target box then
    // keeps what it has.
    auto setAmount = [this](int target, const std::optional<vb::Currency> &amount) {
        if (amount)
            setBoxText(target, programrules::FormatProgramAmount(*amount));
    };
    if (index == FullCost) {
        setAmount(CostPerSession, programrules::CostPerSessionFor(full, sessions));
        ui::setTag(box, QString());
        reformat(CostPerSession);
        reformat(FullCost);
    } else if (index == CostPerSession) {
        setAmount(FullCost, programrules::FullCostFor(each, sessions));
        ui::setTag(box, QString());
        reformat(CostPerSession);
        reformat(FullCost);
    } else {
        // When the number of weeks changes, the tick tells which price stands. Going from 8 to 10
        // weeks, a price of $15.00 per session stays and the full cost becomes $150.00; without
        // the tick a full cost of $120.00 stays and the session price becomes $12.00.
        if (chkPSession->isChecked())
            setAmount(FullCost, programrules::FullCostFor(each, sessions));
        else
            setAmount(CostPerSession, programrules::CostPerSessionFor(full, sessions));
        ui::setTag(box, QString());
    }
}

void frmPrograms::cmdNew_Click()
{
    // Tells cmdSave_Click to add a row. It is set back to false after a successful write and not
    // before, so a refused save followed by another try still adds.
    boolNewProgram = true;
    // Selecting another program now would overwrite what is being typed.
    lstUsers->setEnabled(false);
    // With the key box empty, shownProgramId gives nothing: the buttons for dates, price and
    // charge mode do nothing, and the payment plan button says to save first.
    txtField[0]->clear();
    for (int index : {1, FullCost, 4, Sessions}) {
        setOpen(txtField[index], true);
        ui::showStoredText(txtField[index], QString());
    }
    setOpen(cboField[6], true);
    core::setListIndex(cboField[6], cboField[6]->count() > 0 ? 0 : -1);
    setOpen(cboField[ChargeModeList], true);
    // cmdSave is still disabled, so cboField_Click sets just what is visible. The tick and the
    // locked session price are set by hand further down.
    selectChargeMode(0);
    for (int index : {10, 11}) {
        setOpen(cboField[index], true);
        cboField[index]->setCurrentIndex(cboField[index]->count() > 0 ? 0 : -1);
    }
    if (cboField[10]->count() == 0 || cboField[11]->count() == 0) {
        ui::Dialogs::msgBox(
            QStringLiteral("There are no income accounts. You must create an income-type account "
                           "before you can create programs. The programs window will now close."),
            ui::vbExclamation, QStringLiteral("Oops"));
        // Save has not been enabled yet, so the window does not count as editing and closes
        // without asking to save. The method returns at once, as it must not go on with a window
        // that is closing.
        unload(ui::CloseReason::Code);
        return;
    }
    for (ui::DatePicker *p : {dtFeesDue, dtStartDate, dtEndDate})
        p->setEnabled(true);
    chkPSession->setEnabled(false);
    chkPSession->setChecked(false);
    setOpen(txtField[CostPerSession], false);
    // The starting texts can be read as amounts and a number, so a recalculation has values to
    // work with before everything is typed.
    txtField[CostPerSession]->setText(QStringLiteral("$0.00"));
    txtField[FullCost]->setText(QStringLiteral("$0.00"));
    txtField[Sessions]->setText(QStringLiteral("0"));
    chkInactive->setEnabled(true);
    chkInactive->setChecked(false);
    // Enabled near the end on purpose: this is what makes isEditing true, and the handlers run by
    // the settings above were meant to treat the window as viewing.
    cmdSave->setEnabled(true);
    for (QWidget *w : {cmdNew, cmdEdit, cmdDelete})
        w->setEnabled(false);
}

void frmPrograms::cmdEdit_Click()
{
    for (ui::DatePicker *p : {dtFeesDue, dtStartDate, dtEndDate})
        p->setEnabled(true);
    setOpen(txtField[1], true);
    setOpen(cboField[6], true);
    setOpen(txtField[Sessions], true);
    for (int index : {10, 11, ChargeModeList})
        setOpen(cboField[index], true);
    chkInactive->setEnabled(true);
    chkPSession->setEnabled(cboField[ChargeModeList]->currentText() ==
                            programrules::AttendanceMode);
    // Opens the amount that is typed for this program; the other is calculated from it by
    // txtField_LostFocus and stays locked.
    setOpen(chkPSession->isChecked() ? txtField[CostPerSession] : txtField[FullCost], true);
    // From here on the window counts as editing. The list and the other toolbar buttons are shut
    // off below so that the program being edited cannot be swapped for another.
    cmdSave->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{cmdEdit, cmdNew, cmdDelete, lstUsers})
        w->setEnabled(false);
}

// Collects the entries as they stand. Numbers and amounts stay text, so that CheckProgramEntries
// can refuse what does not read as a number instead of having a conversion fail here.
programrules::ProgramEntries frmPrograms::entries() const
{
    programrules::ProgramEntries e;
    e.name = txtField[1]->text();
    e.inactive = chkInactive->isChecked();
    e.fullCost = txtField[FullCost]->text();
    e.costPerSession = txtField[CostPerSession]->text();
    e.startDate = pickerDate(dtStartDate);
    e.endDate = pickerDate(dtEndDate);
    e.feesDue = pickerDate(dtFeesDue);
    // The position in the day list is what gets stored, and it is -1 when no day is chosen.
    e.defaultDay = cboField[6]->currentIndex();
    e.sessions = txtField[Sessions]->text();
    e.taxCode = cboField[10]->currentText();
    e.revenueAccount = cboField[11]->currentText();
    e.chargeMode = cboField[ChargeModeList]->currentText();
    e.chargePerSession = chkPSession->isChecked();
    return e;
}

// Gives true when the program was written, which onQueryUnload needs to know before it lets the
// window close. A refusal or an error leaves the window editing with the entries intact; a program
// changed elsewhere may instead be shown again, locked, and that counts as not saved too.
bool frmPrograms::cmdSave_Click()
{
    const programrules::ProgramEntries e = entries();
    const QString refusal = programrules::CheckProgramEntries(e);
    if (!refusal.isEmpty()) {
        ui::Dialogs::msgBox(refusal, ui::vbExclamation, QStringLiteral("Oops!"));
        return false;
    }
    try {
        // Empty for a new program, else the key from box 0. The name check, the write and the
        // settling afterwards all depend on this difference.
        std::optional<qint32> programId;
        if (!boolNewProgram)
            programId = vb::CLng(txtField[0]->text());
        // Programs are found by name: a name another program carries is refused.
        if (const QString taken = programrules::RefuseNameInUse(e.name, programId);
            !taken.isEmpty()) {
            ui::Dialogs::msgBox(taken, ui::vbExclamation, QStringLiteral("Oops!"));
            return false;
        }
        // A program shown is read again inside the write: deleted or changed on another
        // workstation meanwhile, it is told.
        qint32 saved = 0;
        // The sessions stored before the save: a change of them changes what the enrolments
        // of every class of the program owe.
        const int sessionsBefore =
            programId ? imodPrograms::GetProgramNumSessions(*programId) : 0;
        // A new program is written with an empty record, because m_shown still holds the program
        // that was on show before New was clicked.
        core::ShownRecord none;
        switch (core::writeShown(programId ? m_shown : none, core::ShownAction::Save, [&] {
            saved = programrules::SaveProgram(e, programId);
            core::whenShownKeptElsewhere([&](const QVariantMap &) { showProgram(saved); });
            return true;
        })) {
        case core::ShownWrite::Written: break;
        case core::ShownWrite::Reload:
            // Comes before showProgram, so that the handlers run while filling treat the window as
            // viewing and leave the boxes locked.
            setViewing();
            showProgram(*programId); // as another workstation left it
            return false;
        case core::ShownWrite::Gone:
        case core::ShownWrite::Refused: return false; // told; what was typed stays
        }
        // Set right after the write, together with the key below. If the settling that follows
        // fails, saving again then updates this program instead of adding a second one.
        boolNewProgram = false;
        txtField[0]->setText(QString::number(saved));
        // Compares the number stored before with the number stored now, not with the typed text,
        // and asks about settling the students' charges just when it differs. A program that has
        // just been added is passed over.
        if (programId && imodPrograms::GetProgramNumSessions(saved) != sessionsBefore)
            imodClasses::AskAndSettleAfterChange(
                QStringLiteral("C.ProgramID = ") + QString::number(saved),
                ledgerRow::By::Sessions);
    } catch (const programrules::ProgramChoiceGone &g) {
        // Nothing was written in this case, and the window stays in editing, so the user only has
        // to choose again the one entry named in the message.
        const QString kind = g.kind == programrules::ProgramChoiceGone::TaxCode
                                 ? QStringLiteral("tax code")
                                 : QStringLiteral("revenue account");
        ui::Dialogs::msgBox(QStringLiteral("The ") + kind + QStringLiteral(" \"") + g.name +
                                QStringLiteral("\" was deleted on another workstation, so "
                                               "nothing was saved. Choose the program's ") +
                                kind +
                                QStringLiteral(" again; what you typed is still in the window."),
                            ui::vbExclamation, QStringLiteral("Changed on Another Workstation"));
        return false;
    } catch (const programrules::ProgramNameTaken &taken) {
        // Given to another program since the check above; the write rolled back.
        ui::Dialogs::msgBox(taken.text, ui::vbExclamation, QStringLiteral("Oops!"));
        return false;
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("Error #") + QString::number(error.number) +
                                QStringLiteral(" (") + error.description +
                                QStringLiteral(") occurred when saving the program. It may not "
                                               "have been saved correctly."),
                            ui::vbCritical, QStringLiteral("Something went wrong"));
        return false;
    }
    setViewing();
    // The name or the inactive state may have changed, so the list is filled again. The program is
    // already saved, and a failure to refill does not make the save count as failed.
    step([this] { Load_Program_List(); });
    return true;
}

// Locks what cmdNew_Click and cmdEdit_Click open, without changing what the fields contain. A
// control that either of them opens has to be locked here as well.
void frmPrograms::setViewing()
{
    for (ui::DatePicker *p : {dtFeesDue, dtStartDate, dtEndDate})
        p->setEnabled(false);
    for (int index : {1, FullCost, 4, Sessions, CostPerSession})
        setOpen(txtField[index], false);
    // The key box is locked here and opened nowhere: the key comes from the stored row or from the
    // save.
    setOpen(txtField[0], false);
    for (int index : {6, ChargeModeList, 10, 11})
        setOpen(cboField[index], false);
    chkPSession->setEnabled(false);
    chkInactive->setEnabled(false);
    // This ends editing, since isEditing looks at this button.
    cmdSave->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{cmdEdit, cmdNew, cmdDelete, lstUsers})
        w->setEnabled(true);
}

// Goes by the key box and not by the list's selection, because the list has no current row after a
// reload while a program is still on show. Empty text is not a number and gives nothing.
std::optional<qint32> frmPrograms::shownProgramId() const
{
    bool ok = false;
    const qint32 id = txtField[0]->text().trimmed().toInt(&ok);
    return ok ? std::optional<qint32>(id) : std::nullopt;
}

// Asks and counts, then hands over to the confirmation window; no row is deleted here. With 12
// classes and 85 bookings the user gets the question about the classes, then the stronger one
// naming the 85, and the request carries 85 along. A program without classes goes straight to the
// confirmation.
void frmPrograms::cmdDelete_Click()
{
    const auto id = shownProgramId();
    if (!id)
        return;
    const int classes = imodPrograms::GetProgramNumClasses(*id);
    // The bookings the user is told of (none without classes): the deletion checks
    // them again when it runs.
    int enrolments = 0;
    if (classes > 0) {
        if (ui::Dialogs::msgBox(QStringLiteral("This program is linked to ") +
                                    QString::number(classes) + QStringLiteral(" classes in ") +
                                    Global::CentreSettings().ShortAppName() +
                                    QStringLiteral(". Are you sure you want to delete this "
                                                   "program AND the linked classes?"),
                                ui::vbYesNo | ui::vbQuestion,
                                QStringLiteral("A very important question")) != ui::vbYes)
            return;
        enrolments = imodPrograms::GetProgramNumEnrolments(*id);
        if (enrolments < 1) {
            if (ui::Dialogs::msgBox(QStringLiteral("Are you sure you wish to delete this program?"),
                                    ui::vbYesNo | ui::vbQuestion,
                                    QStringLiteral("Confirm Delete")) != ui::vbYes)
                return;
        } else if (ui::Dialogs::msgBox(
                       QStringLiteral("There are ") + QString::number(enrolments) +
                           QStringLiteral(" enrolments for this program.") + blankLine +
                           QStringLiteral("If you delete the program, all associated classes, "
                                          "bookings and payments received will be deleted. This "
                                          "operation cannot be undone.") +
                           blankLine + QStringLiteral("Are you sure you want to proceed?"),
                       ui::vbYesNo | ui::vbExclamation,
                       QStringLiteral("Are You Really Sure?")) != ui::vbYes) {
            ui::Dialogs::msgBox(QStringLiteral("The program was not be deleted."),
                                ui::vbExclamation, QStringLiteral("Oops!"));
            return;
        }
    }
    frmConfirmDelete::Request(QStringLiteral("Delete Program"), QString::number(*id),
                              Global::CurrentUserId, enrolments);
}

// Gives the program's classes the dates shown in the two pickers, an empty picker passing a null
// date.
void frmPrograms::cmdFixAllDates_Click()
{
    const auto id = shownProgramId();
    if (!id)
        return;
    // Counted up by FixAllClassDates as it goes, so the number is known even when the call ends
    // with an error. Classes are dated a group per transaction, and the groups done before the
    // error stay.
    int updated = 0;
    ui::Hourglass::show();
    try {
        programrules::FixAllClassDates(*id, pickerDate(dtStartDate), pickerDate(dtEndDate),
                                       programrules::ClassesDatedPerTransaction, &updated);
    } catch (...) {
        ui::Hourglass::reset();
        // At 0 the failure came before a class had been updated, so the message can say that none
        // changed. At 40, say, those 40 keep their new dates and the user is told to run it again
        // for the rest.
        if (updated == 0) {
            showClassesNotChanged();
            return;
        }
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("Error #") + QString::number(error.number) +
                                QStringLiteral(" (") + error.description +
                                QStringLiteral(") occurred when updating the classes of this "
                                               "program. ") +
                                QString::number(updated) +
                                QStringLiteral(" classes were updated before it, the others "
                                               "were not: fix all dates again to update them."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    ui::Hourglass::reset();
    ui::Dialogs::msgBox(QString::number(updated) + QStringLiteral(" classes were updated."),
                        ui::vbInformation, QStringLiteral("Success!"));
}

void frmPrograms::cmdFixPrice_Click()
{
    const auto id = shownProgramId();
    if (!id)
        return;
    // Both amounts have to be readable, as the question quotes both, though one is applied: the
    // cost per session when the tick is set, else the full cost.
    const auto fullCost = core::ReadCurrency(txtField[FullCost]->text());
    const auto costPerSession = core::ReadCurrency(txtField[CostPerSession]->text());
    // A price below nothing would credit every enrolled student of the program.
    if (!fullCost || !costPerSession || *fullCost < vb::Currency() ||
        *costPerSession < vb::Currency()) {
        ui::Dialogs::msgBox(QStringLiteral("Please check the values entered in class price."),
                            ui::vbExclamation, QStringLiteral("Invalid value"));
        return;
    }
    // cboField_Click disables the button in this mode; the check here keeps the rule whichever way
    // the method is reached.
    if (cboField[ChargeModeList]->currentText() == programrules::PaymentPlanMode) {
        ui::Dialogs::msgBox(QStringLiteral("You cannot update the price for a payment plan class."),
                            ui::vbExclamation, QStringLiteral("Option Unavailable"));
        return;
    }
    if (ui::Dialogs::msgBox(
            QStringLiteral("This will reset the price of ALL classes in this program to the "
                           "default price of ") +
                programrules::FormatConfirmAmount(*fullCost) +
                QStringLiteral(" for the program (") +
                programrules::FormatConfirmAmount(*costPerSession) +
                QStringLiteral(" per session). ") + blankLine +
                QStringLiteral("Are you sure you want to do this?"),
            ui::vbYesNo | ui::vbExclamation, QStringLiteral("Question")) != ui::vbYes)
        return;
    // The re-pricing shows its own message when it fails.
    const int done = chkPSession->isChecked()
                         ? imodClasses::ResetProgramClassPrices(*id, *costPerSession, 1)
                         : imodClasses::ResetProgramClassPrices(*id, *fullCost, 0);
    // Another result than 1 ends quietly here, the message having been shown already.
    if (done == 1)
        ui::Dialogs::msgBox(QStringLiteral("Price change successful."), ui::vbInformation,
                            QStringLiteral("Success!"));
}

// Works in two stages: the reset is begun inside the check that the program is still as shown,
// then run outside it. A failure in the first stage means that no class was touched; one in the
// second can leave some classes reset, and is told with the counts.
void frmPrograms::cmdUpdateChargeMode_Click()
{
    const auto id = shownProgramId();
    if (!id)
        return;
    const QString mode = cboField[ChargeModeList]->currentText();
    if (ui::Dialogs::msgBox(QStringLiteral("This will update ALL classes in the program to be "
                                           "charged by ") +
                                mode + QStringLiteral(".") + blankLine +
                                QStringLiteral("Are you sure you want to do this?"),
                            ui::vbYesNo | ui::vbExclamation,
                            QStringLiteral("Are You Sure?")) != ui::vbYes)
        return;
    // The program shown is read again inside the write: one deleted elsewhere is told by
    // name, one changed elsewhere is asked about (or shown again) before its classes change.
    // It begins (marked running and unfinished) in the write of the program shown, then
    // resets the classes a group at a time.
    std::optional<programrules::ModeReset> reset;
    try {
        switch (core::writeShown(m_shown, core::ShownAction::Change, [&] {
            // Lets go of a reset begun by an earlier call of this function before another is
            // started.
            reset.reset();
            reset.emplace(*id, mode);
            return true;
        })) {
        case core::ShownWrite::Written: break;
        case core::ShownWrite::Reload:
            setViewing();
            showProgram(*id); // as another workstation left it
            return;
        case core::ShownWrite::Gone:
        case core::ShownWrite::Refused: return; // told
        }
    } catch (...) {
        // Covers the beginning alone. The classes are reset by run() further down, so saying that
        // none was changed holds here.
        showClassesNotChanged();
        return;
    }
    // Shown after writeShown has returned, so the hourglass does not cover the questions that call
    // may ask.
    ui::Hourglass::show();
    try {
        reset->run();
    } catch (...) {
        // Taken first, because ending the reset and reading the counts both happen before the
        // error is shown.
        const core::ErrorInfo error = core::currentError();
        reset.reset(); // no longer running: told as unfinished
        ui::Hourglass::reset();
        showResetNotFinished(error, *id);
        return;
    }
    ui::Hourglass::reset();
    ui::Dialogs::msgBox(QStringLiteral("Classes updated successfully."), ui::vbInformation,
                        QStringLiteral("Success!"));
}

void frmPrograms::cmdPaymentPlan_Click()
{
    // A new program has no key until it is saved, and the plan is loaded by key.
    const auto id = shownProgramId();
    if (!id) {
        ui::Dialogs::msgBox(
            QStringLiteral("You must save this program before a payment plan can be created."),
            ui::vbExclamation, QStringLiteral("Not quite yet"));
        return;
    }
    // The window is found and called by name, so this code needs nothing from its class. When it
    // cannot be loaded the pointer is null and nothing happens.
    if (ui::Form *plan = shell::LoadWindowByName(QStringLiteral("frmPayPlan")))
        ui::callByName(plan, QStringLiteral("LoadProgram"), {*id});
}

// The base class decides first, and a close it has cancelled raises no question. While editing, No
// lets the window close and drops what was typed, and Cancel keeps it open.
void frmPrograms::onQueryUnload(ui::CloseReason reason, bool &cancel)
{
    ui::Form::onQueryUnload(reason, cancel);
    if (cancel || !isEditing())
        return;
    const int answer =
        ui::Dialogs::msgBox(QStringLiteral("Do you want to save changes to this program?"),
                            ui::vbYesNoCancel | ui::vbQuestion, QStringLiteral("Wait a minute"));
    if (answer == ui::vbCancel)
        cancel = true;
    else if (answer == ui::vbYes && !cmdSave_Click())
        cancel = true; // a refused or failed save keeps the window and what was typed
}

void frmPrograms::onUnload(ui::CloseReason reason, bool &cancel)
{
    ui::Form::onUnload(reason, cancel);
    if (cancel)
        return;
    // Runs once the close is certain, so that the class search window lists the programs as they
    // now are. A failure there is swallowed and does not keep this window from closing.
    step([] { classsearch::CallMain(QStringLiteral("Load_Program_List")); });
}
