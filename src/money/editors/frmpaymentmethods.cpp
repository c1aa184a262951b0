/*
 * Edits the payment methods kept in BankLink: a name, an account and a flag that excludes the
 * method from figures. LookupEditor drives the window and calls the overrides here to fill, check,
 * write and delete. The account box has to be filled before the base class loads, since showEntry
 * can only choose an account that is already listed. txtField[0] holds the key of the method shown
 * and txtField[1] its name. Saving tests the name first, then writes; an account deleted meanwhile
 * and a duplicate name each get a message of their own.
 */
#include "frmpaymentmethods.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "money/moneytables.h"
#include "platform/jet/sql/error.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/labels.h"
#include "platform/vb/convert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

frmPaymentMethods::frmPaymentMethods()
    : LookupEditor(QStringLiteral("frmPaymentMethods"), QStringLiteral("Payment Methods"),
                   QStringLiteral("payment method"), QStringLiteral("lstUsers"))
{
    lstUsers = listBox();
    core::setListSorted(lstUsers, true);
    setListFill(ListFill::FillListFromSql);
    // After a save the list has no selection and the fields keep the saved method.
    setAfterSave(AfterSave::KeepFields);

    fieldsLayout()->addRow(ui::sectionLabel(QStringLiteral("Payment Method Information"), this));
    fieldsLayout()->addRow(QStringLiteral("Method ID:"), txtField.add(0, new QLineEdit(this)));
    fieldsLayout()->addRow(QStringLiteral("Method:"), txtField.add(1, new QLineEdit(this)));
    addReadOnlyBox(txtField[0]);
    addNameBox(txtField[1]);
    irecObjectCode::LimitToColumn(txtField[1], QStringLiteral("BankLink"),
                                  QStringLiteral("PaymentType"));
    // Left empty here; onLoad fills it.
    cboAccount = new QComboBox(this);
    cboAccount->setObjectName(QStringLiteral("cboAccount"));
    fieldsLayout()->addRow(QStringLiteral("Account:"), cboAccount);
    addEditControl(cboAccount);
    chkAdmin = new QCheckBox(QStringLiteral("Exclude from figures when clearing accounts?"), this);
    chkAdmin->setObjectName(QStringLiteral("chkAdmin"));
    fieldsLayout()->addRow(QString(), chkAdmin);
    addEditControl(chkAdmin, true);
    // The column names match those showEntry reads, so the two places change together.
    showsColumn(QStringLiteral("PaymentType"), txtField[1]);
    showsColumn(QStringLiteral("Account"), cboAccount);
    showsColumn(QStringLiteral("Exclude"), chkAdmin);
}

void frmPaymentMethods::onLoad()
{
    // The accounts first, so that the first method shows its account.
    try {
        // A failure is told and then passed over, so the methods are still listed, though without
        // accounts to choose from.
        irecObjectCode::FillListFromSql(cboAccount, moneytables::AccountNumbersSql, 0);
    } catch (...) {
        irecObjectCode::TellListNotLoaded();
    }
    LookupEditor::onLoad();
}

QString frmPaymentMethods::listSql() const
{
    return moneytables::PaymentMethodListSql;
}

LookupEditor::Rows frmPaymentMethods::rows() const
{
    return {QStringLiteral("BankLink"), QStringLiteral("BankLinkID"),
            {QStringLiteral("PaymentType")}};
}

// The key is taken from the ID box and not from the list, because after a save the list has no
// selection while the fields still show the method.
QVariant frmPaymentMethods::fieldsKey() const
{
    return txtField[0]->text().isEmpty() ? QVariant() : QVariant(idOf(txtField[0]));
}

// findText returns -1 for an account that is not listed, and setCurrentIndex(-1) is what empties
// the box. Qt::MatchFixedString ignores case, so a stored "bank" finds a listed "Bank".
void frmPaymentMethods::showEntry(const core::ShownRecord &row)
{
    ClearFields();
    txtField[0]->setText(vb::CStr(row.value(QStringLiteral("BankLinkID"))));
    ui::showStoredText(txtField[1], vb::CStr(vb::Nz(row.value(QStringLiteral("PaymentType")))));
    // An account that is not listed leaves the box without a choice.
    cboAccount->setCurrentIndex(cboAccount->findText(
        vb::CStr(vb::Nz(row.value(QStringLiteral("Account")))), Qt::MatchFixedString));
    chkAdmin->setChecked(vb::CInt(vb::Nz(row.value(QStringLiteral("Exclude")), 0)) != 0);
}

void frmPaymentMethods::ClearFields()
{
    txtField[0]->clear();
    ui::showStoredText(txtField[1], QString());
    cboAccount->setCurrentIndex(-1);
    chkAdmin->setChecked(false);
}

// A new method starts on the first account listed, unlike ClearFields, which leaves none chosen;
// with an empty list the index stays at -1.
void frmPaymentMethods::clearForNew()
{
    ClearFields();
    cboAccount->setCurrentIndex(cboAccount->count() > 0 ? 0 : -1);
}

// Does not look for a duplicate name; that shows up as a duplicate key when the row is written and
// is worded by saveError.
LookupEditor::Message frmPaymentMethods::saveRefusal()
{
    const QString name = txtField[1]->text();
    if (name.isEmpty())
        return QStringLiteral("Sorry, you cannot have a blank payment method name.");
    if (name.contains(QLatin1Char('\'')))
        return QStringLiteral("You cannot have a ' character in the payment method name.");
    return {};
}

LookupEditor::Message frmPaymentMethods::writeRow()
{
    // Id 0 stands for a new method; the number returned by the save then goes into the ID box, so
    // a later save or delete addresses that row.
    const qint32 id = isAdding() ? 0 : idOf(txtField[0]);
    qint32 saved = 0;
    try {
        // A box without a choice passes an empty account. Only AccountGone is turned into a
        // message here, and returning at that point leaves the ID box and the typed values as they
        // were; other exceptions go on to the caller.
        saved = moneytables::SavePaymentMethod(
            id, txtField[1]->text(),
            cboAccount->currentIndex() < 0 ? QString() : cboAccount->currentText(),
            chkAdmin->isChecked() ? 1 : 0);
    } catch (const moneytables::AccountGone &g) {
        return {QStringLiteral("The account \"") + g.account +
                    QStringLiteral("\" was deleted on another workstation, so nothing was saved. "
                                   "Choose the payment method's account again; what you typed is "
                                   "still in the window."),
                QStringLiteral("Changed on Another Workstation"), ui::vbExclamation};
    }
    txtField[0]->setText(QString::number(saved));
    return {};
}

// Only the duplicate key gets its own words; the rest keep the base class's message.
LookupEditor::Message frmPaymentMethods::saveError(const core::ErrorInfo &error) const
{
    if (error.duplicateKey)
        return {QStringLiteral("An payment method with the name you entered already exists. This "
                               "payment method cannot be created."),
                QStringLiteral("Oops!"), ui::vbCritical};
    return LookupEditor::saveError(error);
}

LookupEditor::Message frmPaymentMethods::deleteRefusal()
{
    // Payments are counted by the method's name, not its ID. A count of 0 gives an empty message,
    // which refuses nothing; a count of 3 refuses the deletion and names the 3 transactions.
    const int n = moneytables::CountPaymentsWithMethod(txtField[1]->text());
    if (n < 1)
        return {};
    return {QStringLiteral("This payment method is linked to ") + QString::number(n) +
                QStringLiteral(" uncleared transactions in ") +
                Global::CentreSettings().ShortAppName() +
                QStringLiteral(". You cannot delete these payment methods until the clear "
                               "accounts utility has been run."),
            QStringLiteral("Sorry"), ui::vbExclamation};
}

QString frmPaymentMethods::deleteSql() const
{
    return moneytables::PaymentMethodRowSql(idOf(txtField[0]));
}
