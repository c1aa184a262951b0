/*
 * Edits the centre's discounts in a window whose list and edit mode come from LookupEditor, while
 * the class here supplies the SQL, the fields and the checks. A listed row reaches the boxes
 * through showEntry, and typed values pass saveRefusal before writeRow hands them to moneytables.
 * txtDiscountID holds the key of the discount shown; fieldsKey, writeRow and deleteSql read it
 * from there, so it has to stay in step with the other boxes.
 */
#include "frmdiscounts.h"

#include "core/listcontrol.h"
#include "enrolments/cancellation.h"
#include "money/moneytables.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/labels.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

QLineEdit *box(const char *name, QWidget *parent)
{
    auto *b = new QLineEdit(parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QCheckBox *check(const QString &caption, const char *name, QWidget *parent)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

} // namespace

frmDiscounts::frmDiscounts()
    : LookupEditor(QStringLiteral("frmDiscounts"), QStringLiteral("Discounts"),
                   QStringLiteral("discount"), QStringLiteral("lstDiscounts"))
{
    lstDiscounts = listBox();
    core::setListSorted(lstDiscounts, true);
    setListFill(ListFill::FillListFromSql);
    // A save keeps the discount saved shown, chosen in the list filled again.
    setAfterSave(AfterSave::ShowSaved);

    fieldsLayout()->addRow(ui::sectionLabel(QStringLiteral("Discount Information"), this));
    txtDiscountID = box("txtDiscountID", this);
    txtName = box("txtName", this);
    txtAmount = box("txtAmount", this);
    fieldsLayout()->addRow(QStringLiteral("Discount ID:"), txtDiscountID);
    fieldsLayout()->addRow(QStringLiteral("Name:"), txtName);
    fieldsLayout()->addRow(QStringLiteral("Amount"), txtAmount);
    addReadOnlyBox(txtDiscountID);
    addNameBox(txtName);
    addNameBox(txtAmount);
    txtAmount->setMaxLength(32767);
    txtAmount->setMaximumWidth(120);
    ui::markNotSavedAsText({txtAmount});
    chkPool = check(QStringLiteral("Calculate discount from base class price"), "chkPool", this);
    chkPerSession = check(QStringLiteral("Per session"), "chkPerSession", this);
    for (QCheckBox *c : {chkPool, chkPerSession}) {
        fieldsLayout()->addRow(QString(), c);
        addEditControl(c, true);
    }
    // These column names are the ones showEntry reads from the row, so a renamed column has to
    // change in both places.
    showsColumn(QStringLiteral("DiscountName"), txtName);
    showsColumn(QStringLiteral("Amount"), txtAmount);
    showsColumn(QStringLiteral("PoolDiscounts"), chkPool);
    showsColumn(QStringLiteral("PerSession"), chkPerSession);
}

QString frmDiscounts::listSql() const
{
    return moneytables::DiscountListSql;
}

LookupEditor::Rows frmDiscounts::rows() const
{
    return {QStringLiteral("Discounts"), QStringLiteral("DiscountID"),
            {QStringLiteral("DiscountName")}};
}

// An empty ID box gives a null key, so idOf is asked only when the box holds text.
QVariant frmDiscounts::fieldsKey() const
{
    return txtDiscountID->text().isEmpty() ? QVariant() : QVariant(idOf(txtDiscountID));
}

void frmDiscounts::showEntry(const core::ShownRecord &row)
{
    ClearFields();
    // CCur runs only after IsNumeric has agreed, so an amount that is Null or not a number is
    // shown as a zero amount instead of failing.
    const QVariant amount = row.value(QStringLiteral("Amount"));
    txtDiscountID->setText(vb::CStr(row.value(QStringLiteral("DiscountID"))));
    ui::showStoredText(txtName, vb::CStr(vb::Nz(row.value(QStringLiteral("DiscountName")))));
    txtAmount->setText(vb::Format(
        QVariant::fromValue(vb::IsNumeric(amount) ? vb::CCur(amount) : vb::Currency()),
        moneytables::AmountBoxFormat));
    // Null counts as 0 and leaves the box unticked; the test is for non-zero, so a stored -1 and a
    // stored 1 both show a tick.
    chkPool->setChecked(vb::CInt(vb::Nz(row.value(QStringLiteral("PoolDiscounts")), 0)) != 0);
    chkPerSession->setChecked(vb::CInt(vb::Nz(row.value(QStringLiteral("PerSession")), 0)) != 0);
}

void frmDiscounts::ClearFields()
{
    txtDiscountID->clear();
    ui::showStoredText(txtName, QString());
    txtAmount->clear();
    chkPool->setChecked(false);
    chkPerSession->setChecked(false);
}

// The first check that fails gives the message, and an empty message means there is nothing to
// refuse.
LookupEditor::Message frmDiscounts::saveRefusal()
{
    const QString name = txtName->text();
    if (name.isEmpty())
        return QStringLiteral("You must enter a discount name.");
    if (name.contains(QLatin1Char('\'')))
        return QStringLiteral("You cannot have a ' character in the discount name.");
    // The amount is read as its currency column takes it, before anything is written.
    if (!imodEnrolments::ReadMoneyText(txtAmount->text()))
        return {QStringLiteral("Please enter a proper number for the discount amount."),
                QStringLiteral("Oops!"), ui::vbExclamation, txtAmount};
    // Tested only when adding: DiscountNameExists gets the name alone, so an existing discount
    // saved under its unchanged name would be taken for its own duplicate.
    if (isAdding() && !nameTaken().isEmpty())
        return QStringLiteral("There is already a discount with this name.");
    return {};
}

QString frmDiscounts::nameTaken()
{
    const QString name = txtName->text();
    return moneytables::DiscountNameExists(name) ? name : QString();
}

LookupEditor::Message frmDiscounts::writeRow()
{
    // Id 0 stands for a discount not yet in the table. The amount goes on as typed text, which
    // saveRefusal has already found readable as money.
    const qint32 saved = moneytables::SaveDiscount(
        isAdding() ? 0 : idOf(txtDiscountID), txtName->text(), txtAmount->text(),
        chkPool->isChecked() ? 1 : 0, chkPerSession->isChecked() ? 1 : 0);
    txtDiscountID->setText(QString::number(saved)); // a discount added is shown by its number
    return {};
}

QString frmDiscounts::deleteSql() const
{
    return moneytables::DiscountRowSql(idOf(txtDiscountID));
}
