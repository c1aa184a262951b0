/*
 * Lists the general ledger accounts and lets one be added, changed or deleted. LoadAccountList
 * fills the list and selects an entry, lstUsers_Click reads that account into m_shown, and
 * showShown copies it into the controls through the column names in their tags. SetEditMode
 * switches between browsing and editing, and an enabled Save button marks an edit in progress.
 * m_adding tells cmdSave_Click whether to append a row or update the one shown. Saves and deletes
 * pass m_shown to core::writeShown, so that a change made on another workstation is noticed.
 * onQueryUnload runs the same save when the window closes.
 */
#include "frmaccounts.h"

#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/imodvista.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/workingwindow.h"
#include "money/moneytables.h"
#include "platform/jet/recordset.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"
#include "platform/vb/convert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows a column's value in a bound control.
void accountsShowValue(QWidget *control, const QVariant &value)
{
    if (auto *check = qobject_cast<QCheckBox *>(control)) {
        // A stored flag is 0 or not: the box ticks, as the other editors' flags do (the
        // box's own state numbers would make 1 its undecided third state).
        check->setChecked(vb::CLng(value) != 0);
        return;
    }
    // The match ignores case, so a stored "asset" selects "Asset". A value that is not in the list
    // gives index -1, which leaves the box with nothing selected. For cboType a changed selection
    // also runs cboType_Click.
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        combo->setCurrentIndex(combo->findText(vb::CStr(value), Qt::MatchFixedString));
        return;
    }
    ui::showStoredText(control, vb::CStr(value));
}

void accountsWarn(const QString &text, int icon = ui::vbExclamation,
                  const QString &title = QStringLiteral("Oops!"))
{
    ui::Dialogs::msgBox(text, icon, title);
}

} // namespace

// Builds and wires the controls but reads no data; the lists are filled in onLoad. The part of a
// tag before the slash names the column, so "TaxCode/E" ties cboTaxCode to TaxCode. showShown
// depends on that form and passes over a control without a tag.
frmAccounts::frmAccounts()
{
    setObjectName(QStringLiteral("frmAccounts"));
    setCaption(QStringLiteral("General Ledger Accounts"));

    Image1 = core::NewLogoLabel(this);
    auto *heading = ui::headingLabel(QStringLiteral("General Ledger Accounts"), this);
    lstUsers = new QListWidget(this);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    lstUsers->setMinimumWidth(240);

    // Makes one text box of the control array. The index has to stay the one the rest of the class
    // uses, and the length caps what can be typed.
    const auto box = [this](int index, const char *tag, int length) {
        QLineEdit *b = txtField.add(index, new QLineEdit(this));
        ui::setTag(b, QString::fromLatin1(tag));
        b->setMaxLength(length);
        return b;
    };
    box(0, "AccountNo/E", 50);
    box(1, "Name/E", 255);
    cboType = new QComboBox(this);
    cboType->setObjectName(QStringLiteral("cboType"));
    ui::setTag(cboType, QStringLiteral("Type/E"));
    cboTaxCode = new QComboBox(this);
    cboTaxCode->setObjectName(QStringLiteral("cboTaxCode"));
    ui::setTag(cboTaxCode, QStringLiteral("TaxCode/E"));
    // chkAdmin lives inside this frame, so cboType_Click shows or hides the tick box by showing or
    // hiding the frame.
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    chkAdmin = new QCheckBox(QStringLiteral("Include when Clearing Accounts?"), Frame1);
    chkAdmin->setObjectName(QStringLiteral("chkAdmin"));
    ui::setTag(chkAdmin, QStringLiteral("Bank/R"));
    (new QVBoxLayout(Frame1))->addWidget(chkAdmin);

    cmdNew = ui::namedButton(QStringLiteral("New"), QStringLiteral("cmdNew"), this);
    cmdEdit = ui::namedButton(QStringLiteral("Edit"), QStringLiteral("cmdEdit"), this);
    cmdSave = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);
    cmdDelete = ui::namedButton(QStringLiteral("Delete"), QStringLiteral("cmdDelete"), this);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(heading, 1);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Account ID:"), txtField[0]);
    fields->addRow(QStringLiteral("Name:"), txtField[1]);
    fields->addRow(QStringLiteral("Type:"), cboType);
    fields->addRow(QStringLiteral("Tax Code:"), cboTaxCode);
    fields->addRow(Frame1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdNew, cmdEdit, cmdSave, cmdDelete})
        buttons->addWidget(b);
    auto *right = new QVBoxLayout;
    right->addLayout(fields);
    right->addStretch(1);
    right->addLayout(buttons);
    auto *body = new QHBoxLayout;
    body->addWidget(lstUsers, 1);
    body->addLayout(right, 1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(body, 1);
    resize(640, 360);

    // The row is -1 when the list loses its selection, for example when it is emptied; there is no
    // account to show then.
    connect(lstUsers, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            lstUsers_Click();
    });
    // This signal also comes when the program changes the type, so the frame follows the account
    // being shown as well as the user's choice.
    connect(cboType, &QComboBox::currentTextChanged, this, &frmAccounts::cboType_Click);
    connect(cmdNew, &QPushButton::clicked, this, &frmAccounts::cmdNew_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmAccounts::cmdEdit_Click);
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, &frmAccounts::cmdDelete_Click);
}

void frmAccounts::onLoad()
{
    // Each step of the load goes on when one before it failed.
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    // The types are in the box before any account is shown, because showing one selects its type
    // by looking for it in this list.
    cboType->addItems(moneytables::AccountTypes());
    try {
        // When this fails the tax code box stays empty and the window still opens; cmdNew_Click
        // checks the count for that reason.
        irecObjectCode::FillListFromSql(cboTaxCode, moneytables::AccountTaxCodesSql, 0);
    } catch (...) {
    }
    // This has to come before LoadAccountList: it enables Edit and Delete, and LoadAccountList
    // disables them again until an account has been shown.
    SetEditMode(false, false);
    cboType_Click();
    LoadAccountList();
}

// Rebuilds the list from the file and, when nothing is selected afterwards, selects the first
// entry, which shows that account through lstUsers_Click. With no accounts, or after a failed
// read, Edit and Delete stay disabled.
void frmAccounts::LoadAccountList()
{
    // Nothing is selected until an entry is shown.
    cmdEdit->setEnabled(false);
    cmdDelete->setEnabled(false);
    // Emptying and filling the list must not run lstUsers_Click for passing selections. Both ways
    // out of the block below turn the signals on again; without that the list would stop answering
    // clicks.
    lstUsers->blockSignals(true);
    core::listClear(lstUsers);
    // Each entry keeps its account's code: a click shows that account as it is now.
    try {
        // The rows are gathered first and added together, so a read that fails halfway leaves the
        // list empty and not half filled.
        QList<QPair<QString, QVariant>> items;
        auto rs = irecObjectCode::OpenRecordset(moneytables::AccountListSql);
        for (; !rs->eof(); rs->moveNext()) {
            // Column 0 is the text to show and column 1 the account's code, kept as the key. A row
            // with a Null or empty text is left out; lstUsers_Click would ignore such an entry
            // anyway.
            const QVariant text = rs->value(0);
            if (!text.isNull() && !vb::CStr(text).isEmpty())
                items.append({vb::CStr(text), rs->value(1)});
        }
        rs->close();
        core::listAddKeyedItems(lstUsers, items);
    } catch (...) {
        lstUsers->blockSignals(false);
        irecObjectCode::TellListNotLoaded();
    }
    // The signals are back on before the first entry is selected below, since it is the row change
    // that shows the account.
    lstUsers->blockSignals(false);
    if (core::listCount(lstUsers) > 0 && core::listIndex(lstUsers) < 0)
        core::setListIndex(lstUsers, 0);
}

// Three combinations are used: (false, false) for browsing, (true, true) for a new account and
// (true, false) for changing an existing one. In the last the code stays locked because
// cmdSave_Click finds the row by the code in the box; an altered code would lead it to another row
// or to none.
void frmAccounts::SetEditMode(bool editing, bool codeEditable)
{
    // The bound controls are switched as a group first; the lines below then set the particular
    // state of the code, the name and the other fields, so they have to come after it.
    irecObjectCode::EnableBoundControls(this, editing, QString());
    txtField[0]->setReadOnly(!(editing && codeEditable));
    txtField[1]->setReadOnly(!editing);
    if (editing && !codeEditable) {
        // The code stays locked, in the window's own colour.
        QPalette locked = txtField[0]->palette();
        locked.setColor(QPalette::Base, palette().color(QPalette::Window));
        txtField[0]->setPalette(locked);
    }
    cboType->setEnabled(editing);
    cboTaxCode->setEnabled(editing);
    chkAdmin->setEnabled(editing);
    cmdSave->setEnabled(editing);
    // These are the reverse of Save. Locking the list during an edit keeps a click on another
    // account from overwriting what was typed.
    for (QWidget *w : {static_cast<QWidget *>(cmdNew), static_cast<QWidget *>(cmdEdit),
                       static_cast<QWidget *>(cmdDelete), static_cast<QWidget *>(lstUsers)})
        w->setEnabled(!editing);
}

// Reads the selected account afresh, using the code kept with the entry and not the entry's text,
// and shows it. If the account no longer exists the user is told and the list is rebuilt.
void frmAccounts::lstUsers_Click()
{
    const int index = core::listIndex(lstUsers);
    const QString entry = core::listText(lstUsers);
    if (index < 0 || entry.isEmpty())
        return;
    // Noted here and acted on after the try block, so that the hourglass has ended before the
    // message appears and the rebuilt list can call this method again for its new first entry.
    bool gone = false;
    try {
        ui::Hourglass hourglass;
        // The account of the code the entry keeps, as the file holds it now.
        m_shown = core::ShownRecord::read(QStringLiteral("general ledger account"),
                                          QStringLiteral("Accounts"), QStringLiteral("AccountNo"),
                                          core::listItemKey(lstUsers, index).toString(),
                                          {QStringLiteral("AccountNo"), QStringLiteral("Name")});
        gone = !m_shown.found();
        if (!gone)
            showShown();
    } catch (...) {
        accountsWarn(QStringLiteral("An error occurred when showing the account. (Err#") +
                     QString::number(core::currentError().number) + QLatin1Char(')'));
    }
    if (gone) {
        core::TellListEntryGone(QStringLiteral("general ledger account"), entry);
        LoadAccountList();
        return;
    }
    cmdDelete->setEnabled(true);
    cmdEdit->setEnabled(true);
}

// Finds the controls by their tags, so a new bound control needs just a tag naming its column to
// be filled here. Buttons, whose names start with "cmd", are passed over even if they carry a tag.
void frmAccounts::showShown()
{
    // A control whose column is Null keeps what it showed.
    for (QWidget *control : findChildren<QWidget *>()) {
        const QString tag = ui::tag(control).trimmed();
        if (tag.isEmpty() || control->objectName().startsWith(QLatin1String("cmd")))
            continue;
        // Takes the text before the slash: "AccountNo/E" gives "AccountNo".
        const QString column = tag.section(QLatin1Char('/'), 0, 0);
        const QVariant value = m_shown.value(column);
        if (!value.isNull())
            accountsShowValue(control, value);
        // This is done for a Null column too, although the control was not changed.
        m_shown.showsIn(column, control);
    }
}

// Shows the clearing tick box just for the account types that take part in clearing. onLoad calls
// it directly as well, so the frame is right before any account has been shown.
void frmAccounts::cboType_Click()
{
    Frame1->setVisible(moneytables::IsClearingAccountType(cboType->currentText()));
}

// Starts a new account with empty code and name and preset choices. Nothing is written until
// cmdSave_Click, and m_shown still holds the account shown before, which is why the save passes an
// empty record in its place.
void frmAccounts::cmdNew_Click()
{
    m_adding = true;
    ui::showStoredText(txtField[0], QString());
    ui::showStoredText(txtField[1], QString());
    // The box cannot be typed in, so this selects the entry if the list has it and otherwise
    // changes nothing.
    cboType->setCurrentText(QStringLiteral("Asset"));
    if (cboTaxCode->count() > 0)
        cboTaxCode->setCurrentIndex(0);
    chkAdmin->setChecked(false);
    // Editing is switched on before the focus is moved, because a disabled control cannot take the
    // focus.
    SetEditMode(true, true);
    imodVista::SafeSetFocus(txtField[0]);
}

void frmAccounts::cmdEdit_Click()
{
    m_adding = false;
    SetEditMode(true, false);
    imodVista::SafeSetFocus(txtField[1]);
}

// Checks the code, writes inside core::writeShown, and then reports. The write step shows no
// message itself: it leaves its reason in codeTaken, goneTaxCode or failure and returns false, and
// those are looked at before the result of writeShown.
bool frmAccounts::cmdSave_Click()
{
    const QString code = txtField[0]->text();
    // A blank code is refused before the file is touched, for a new account and for an existing
    // one alike.
    if (code.isEmpty()) {
        imodVista::SafeSetFocus(txtField[0]);
        accountsWarn(QStringLiteral("You must enter an Account ID"));
        return false;
    }
    try {
        // The engine gives one number for a duplicate code, a duplicate name and a
        // lock: the code is looked up first.
        if (m_adding && moneytables::AccountExists(code)) {
            accountsWarn(QStringLiteral("An account with the Account Code you entered already "
                                        "exists. This account cannot be created."),
                         ui::vbCritical);
            return false;
        }
        // An account shown is read again inside the write: deleted or changed on another
        // workstation meanwhile, it is told. A failure is told once the write has ended.
        QString failure, goneTaxCode;
        bool codeTaken = false;
        core::ShownRecord none;
        const core::ShownWrite written =
            core::writeShown(m_adding ? none : m_shown, core::ShownAction::Save, [&] {
                // The code checked above, asked again under the write's lock.
                if (m_adding && moneytables::AccountExists(code)) {
                    codeTaken = true;
                    return false;
                }
                // A new account gets a pending row from addNew, while an existing one is opened by
                // its code. Because of that pending row, the ways out below cancel the update
                // before closing the recordset.
                std::unique_ptr<jet::Recordset> rs;
                if (m_adding) {
                    rs = irecObjectCode::OpenRecordset(
                        QStringLiteral("SELECT Accounts.* FROM Accounts;"));
                    rs->addNew();
                } else {
                    rs = irecObjectCode::OpenRecordset(moneytables::AccountRowSql(code));
                }
                // The tax code chosen, read again with the write unless the account holds it
                // already: one deleted on another workstation meanwhile is refused.
                const QString taxCode = cboTaxCode->currentText();
                if (!taxCode.isEmpty() &&
                    (m_adding || rs->eof() ||
                     vb::CStr(vb::Nz(rs->value(QStringLiteral("TaxCode")))) != taxCode) &&
                    irecObjectCode::OpenRecordset(moneytables::TaxCodeRowSql(taxCode))->eof()) {
                    if (rs->editMode() != jet::EditMode::None)
                        rs->cancelUpdate();
                    goneTaxCode = taxCode;
                    rs->close();
                    return false;
                }
                // From here on the controls are disabled, so a failure has to switch editing back
                // on. The refusals above return earlier and leave the controls as they were.
                irecObjectCode::EnableBoundControls(this, false, QString());
                const auto cancelPending = [&rs] {
                    if (rs->editMode() != jet::EditMode::None)
                        rs->cancelUpdate();
                };
                // Copies the bound controls into the row; a result other than 0 means that it
                // failed and the row must not be stored.
                if (irecObjectCode::SaveFormToRecord(this, *rs) != 0) {
                    cancelPending();
                    failure = QStringLiteral("An error occurred when sending data to the data "
                                             "file.");
                    rs->close();
                    return false;
                }
                int saved = 0;
                // An exception is turned into a plain nonzero result, so both kinds of failure go
                // through the same clean-up below and do not reach the outer handler, which closes
                // the window.
                try {
                    saved = irecObjectCode::SaveRecordset(*rs);
                } catch (...) {
                    saved = -1; // an engine number beyond 16 bits
                }
                if (saved != 0) {
                    cancelPending();
                    failure = QStringLiteral("An error occurred when saving the record.");
                    rs->close();
                    return false;
                }
                rs->close();
                return true;
            });
        if (codeTaken) {
            accountsWarn(core::NameAddedElsewhereText(QStringLiteral("account"), code),
                         ui::vbExclamation, QStringLiteral("Changed on Another Workstation"));
            return false; // what was typed stays
        }
        if (!goneTaxCode.isEmpty()) {
            accountsWarn(QStringLiteral("The tax code \"") + goneTaxCode +
                             QStringLiteral("\" was deleted on another workstation, so nothing "
                                            "was saved. Choose the account's tax code again; "
                                            "what you typed is still in the window."),
                         ui::vbExclamation, QStringLiteral("Changed on Another Workstation"));
            return false;
        }
        if (!failure.isEmpty()) {
            accountsWarn(failure);
            // The code can be edited again just when the account is new, as it was before the
            // save.
            SetEditMode(true, m_adding);
            return false;
        }
        if (written == core::ShownWrite::Gone)
            return false; // told; what was typed stays
        // The edit is given up here: the window goes back to browsing and shows the account as
        // reread, or rebuilds the list if it can no longer be found.
        if (written == core::ShownWrite::Reload) {
            SetEditMode(false, false);
            m_shown.reread();
            if (m_shown.found())
                showShown(); // as another workstation left it
            else
                LoadAccountList();
            return false;
        }
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        accountsWarn(QStringLiteral("An unexpected error occurred (") +
                         QString::number(error.number) +
                         QStringLiteral("). The General Ledger Accounts window will be closed."),
                     ui::vbCritical, QStringLiteral("Something went wrong"));
        // Leaving edit mode disables Save, and onQueryUnload takes that as nothing left to ask
        // about, so the close below does not offer to save again.
        SetEditMode(false, false);
        m_saveFailedBadly = true;
        // When the save was started from onQueryUnload the window is already closing, so it is not
        // unloaded a second time; m_saveFailedBadly lets that close go on.
        if (!m_askingToClose)
            unload();
        return false;
    }
    // The list is rebuilt after editing has ended, since an added account or a new name changes
    // its entries and SetEditMode would otherwise enable Edit and Delete after the reload had
    // disabled them.
    SetEditMode(false, false);
    LoadAccountList();
    return true;
}

// Deletes the account shown, after a chain of checks. Programs and payments that use it forbid the
// deletion; clearing records bring a warning that the user may override; a last question confirms
// it.
void frmAccounts::cmdDelete_Click()
{
    // Delete is disabled during an edit and the code box is read-only while browsing, so this is
    // the code of the account shown.
    const QString code = txtField[0]->text();
    if (code == moneytables::ProtectedAccountCode) {
        accountsWarn(QStringLiteral("You cannot delete the GST Account"));
        return;
    }
    const QString app = Global::CentreSettings().ShortAppName();
    // Why the account cannot go, or the empty text: asked before the questions and
    // again inside the deletion's transaction, so that an account that came into use
    // meanwhile (another workstation) is kept.
    const auto refusal = [&code, &app]() -> QString {
        // The first reason found is the one given: an account used by 2 programs and 5 payments is
        // reported with the 2 programs.
        if (const int programs = moneytables::CountProgramsWithAccount(code); programs > 0)
            return QStringLiteral("This account is linked to ") + QString::number(programs) +
                   QStringLiteral(" programs in ") + app +
                   QStringLiteral(". You cannot delete it without first reassigning "
                                  "different revenue accounts to these programs.");
        if (const int rows = moneytables::CountPaymentsWithAccount(code); rows > 0)
            return QStringLiteral("This account is linked to ") + QString::number(rows) +
                   QStringLiteral(" payment/refund transactions in ") + app +
                   QStringLiteral(". You cannot delete it as these transaction records "
                                  "will be lost.");
        return {};
    };
    try {
        if (const QString refused = refusal(); !refused.isEmpty()) {
            accountsWarn(refused, ui::vbExclamation, QStringLiteral("Sorry"));
            return;
        }
        // The two counts are asked about separately, so an account found in both gets two
        // warnings, and any answer but Yes to either one stops the deletion.
        for (int (*clearCount)(const QString &) :
             {moneytables::CountClearListingsWithAccount, moneytables::CountClearDetailsWithAccount}) {
            const int n = clearCount(code);
            if (n > 0 &&
                ui::Dialogs::msgBox(
                    QStringLiteral("WARNING - this account is linked to ") + QString::number(n) +
                        QStringLiteral(" clear account operations in ") + app +
                        QStringLiteral(". Deleting it may have very serious implications "
                                       "including the loss of transactions. It is highly "
                                       "recommended that you do not delete this account. Are you "
                                       "completely sure you want to continue?"),
                    ui::vbYesNo | ui::vbExclamation,
                    QStringLiteral("This could be fatal...")) != ui::vbYes)
                return;
        }
        // Checked before the last question, so the user is not asked to confirm the deletion of an
        // account that has already gone.
        if (m_shown.isSet() && m_shown.compare() == core::ShownRecord::Now::Gone) {
            core::TellShownGone(m_shown, core::ShownAction::Delete);
            LoadAccountList();
            return;
        }
        {
            auto rs = irecObjectCode::OpenRecordset(moneytables::AccountRowSql(code));
            if (rs->eof())
                rs->deleteRecord(); // the account is gone: fails before anything is asked
            rs->close();
        }
        if (ui::Dialogs::msgBox(
                QStringLiteral("Are you sure you wish to delete this general ledger account?"),
                ui::vbYesNo | ui::vbQuestion, QStringLiteral("Confirm Delete")) == ui::vbYes) {
            // Asked again inside the deletion: an account that came into use, or was
            // changed or deleted meanwhile (another workstation), is kept and told.
            QString refused;
            const core::ShownWrite written =
                core::writeShown(m_shown, core::ShownAction::Delete, [&] {
                    // A refusal is kept in the outer variable and told after the write has ended;
                    // returning false leaves the account undeleted.
                    refused = refusal();
                    if (!refused.isEmpty())
                        return false;
                    auto rs = irecObjectCode::OpenRecordset(moneytables::AccountRowSql(code));
                    rs->deleteRecord();
                    rs->close();
                    return true;
                });
            if (!refused.isEmpty()) {
                accountsWarn(refused, ui::vbExclamation, QStringLiteral("Sorry"));
                return;
            }
            // The account is shown as it now stands and kept. If it cannot be found any more, the
            // code goes on to rebuild the list.
            if (written == core::ShownWrite::Reload) {
                m_shown.reread();
                if (m_shown.found()) {
                    showShown();
                    return;
                }
            }
            cmdDelete->setEnabled(false);
            cmdEdit->setEnabled(false);
        }
    } catch (...) {
        accountsWarn(QStringLiteral("An error occurred when deleting the account."));
        return;
    }
    // This is also reached when the question was answered No, so the list is read again in that
    // case too.
    LoadAccountList();
}

// Asks about unsaved changes while an edit is in progress. Yes saves, No closes without saving,
// and Cancel keeps the window open.
void frmAccounts::onQueryUnload(ui::CloseReason reason, bool &cancel)
{
    ui::Form::onQueryUnload(reason, cancel);
    // Save is enabled just during an edit, so it serves as the test for unsaved input. A close the
    // base class has already cancelled is not asked about.
    if (cancel || !cmdSave->isEnabled())
        return;
    const int answer = ui::Dialogs::msgBox(QStringLiteral("Do you want to save changes to Account ") +
                                               txtField[0]->text() +
                                               QStringLiteral("'s data?"),
                                           ui::vbYesNoCancel | ui::vbQuestion,
                                           QStringLiteral("Wait a minute"));
    if (answer == ui::vbCancel)
        cancel = true;
    if (answer != ui::vbYes)
        return;
    // Tells cmdSave_Click that a close is under way, so it leaves the unloading to this one. The
    // failure flag is cleared first, because an earlier save may have set it. With an empty
    // Account ID, for example, the save returns false without setting the flag, and the close is
    // cancelled.
    m_askingToClose = true;
    m_saveFailedBadly = false;
    const bool saved = cmdSave_Click();
    m_askingToClose = false;
    // A refused save keeps the window and what was typed; an unexpected error closes it.
    if (!saved && !m_saveFailedBadly)
        cancel = true;
}
