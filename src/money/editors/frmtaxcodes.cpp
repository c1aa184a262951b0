/*
 * Lets the user list, add, change and delete tax codes, supplying the steps that are particular to
 * tax codes to the general editor it derives from. The code in box 0 is the key throughout: it
 * names the row that is shown, counted for links and deleted. A save is first judged by
 * saveRefusal, the one place here that checks the rate, and writeRow then passes the box texts on
 * as they stand. A deletion is judged by deleteRefusal, which looks for accounts and programs
 * still using the code. An empty message from these methods means there is nothing to object to.
 */
#include "frmtaxcodes.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/listcontrol.h"
#include "core/numbertext.h"
#include "money/moneytables.h"
#include "platform/jet/sql/error.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/labels.h"
#include "platform/vb/convert.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

frmTaxCodes::frmTaxCodes()
    : LookupEditor(QStringLiteral("frmTaxCodes"), QStringLiteral("Tax Codes"),
                   QStringLiteral("tax code"), QStringLiteral("lstUsers"))
{
    // The list belongs to the base class; this pointer is a second name for it.
    lstUsers = listBox();
    core::setListSorted(lstUsers, true);
    fieldsLayout()->addRow(ui::sectionLabel(QStringLiteral("Tax Code Information"), this));
    const struct
    {
        int index;
        const char *caption;
        int length;
    } boxes[] = {{0, "Tax Code:", 5}, {1, "Name:", 50}, {2, "Tax Rate:", 10}};
    // Boxes 0 and 1 take a plain captioned row. Box 2 shares its row with a percent sign, so its
    // field is a layout and not a single widget.
    for (const auto &b : boxes) {
        QLineEdit *box = txtField.add(b.index, new QLineEdit(this));
        addNameBox(box);
        box->setMaxLength(b.length);
        if (b.index != 2) {
            fieldsLayout()->addRow(QString::fromLatin1(b.caption), box);
            continue;
        }
        box->setMaximumWidth(90);
        auto *rate = new QHBoxLayout;
        rate->addWidget(box);
        rate->addWidget(new QLabel(QStringLiteral("%"), this));
        rate->addStretch(1);
        // A caption given as text would be tied to no box here, because the row holds a layout;
        // the label is therefore made for the rate box itself.
        fieldsLayout()->addRow(ui::boxLabel(QString::fromLatin1(b.caption), box, this), rate);
    }
    txtField[0]->setMaximumWidth(90);
    showsColumn(QStringLiteral("TaxCode"), txtField[0]);
    showsColumn(QStringLiteral("Description"), txtField[1]);
    showsColumn(QStringLiteral("TaxPercentage"), txtField[2]);
}

QString frmTaxCodes::listSql() const
{
    return moneytables::TaxCodeListSql;
}

LookupEditor::Rows frmTaxCodes::rows() const
{
    return {QStringLiteral("TaxCode"), QStringLiteral("TaxCode"), {QStringLiteral("TaxCode")}};
}

QVariant frmTaxCodes::fieldsKey() const
{
    // With no code in the box the key is an invalid QVariant and not an empty string, so blank
    // fields stand for no row.
    return txtField[0]->text().isEmpty() ? QVariant() : QVariant(txtField[0]->text());
}

void frmTaxCodes::showEntry(const core::ShownRecord &row)
{
    // All three boxes are emptied first, so nothing of the entry shown before can remain.
    ClearFields();
    const QVariant rate = row.value(QStringLiteral("TaxPercentage"));
    ui::showStoredText(txtField[0], vb::CStr(vb::Nz(row.value(QStringLiteral("TaxCode")))));
    ui::showStoredText(txtField[1], vb::CStr(vb::Nz(row.value(QStringLiteral("Description")))));
    // A Null rate leaves the box blank, which keeps it apart from a stored rate of 0.
    txtField[2]->setText(rate.isNull() ? QString() : vb::CStr(rate));
}

void frmTaxCodes::ClearFields()
{
    for (int i = 0; i < 3; ++i)
        ui::showStoredText(txtField[i], QString());
}

void frmTaxCodes::clearForNew()
{
    // The rate shown stays as the new code's starting rate.
    ui::showStoredText(txtField[0], QString());
    ui::showStoredText(txtField[1], QString());
}

LookupEditor::Message frmTaxCodes::saveRefusal()
{
    if (txtField[0]->text().isEmpty())
        return {QStringLiteral("You must enter a Tax Code"),
                QStringLiteral("Forgetting something?"), ui::vbExclamation, txtField[0]};
    // The rate is read as its column of real numbers takes it ("1e400" is none), and is a
    // percentage of an amount: below 0 a charge's tax would be a credit, and -100 leaves
    // nothing to take the tax included in an amount out of; above 100 is no tax rate.
    const std::optional<double> rate = core::ReadRealNumber(txtField[2]->text());
    // Both ends are allowed: 0 and 100 pass, while -0.5 and 100.5 are refused. The test for a
    // missing number comes first because the comparisons read the value.
    if (!rate || *rate < 0 || *rate > 100)
        return QStringLiteral("Please enter a proper number for the tax code percentage.");
    return {};
}

LookupEditor::Message frmTaxCodes::writeRow()
{
    // The rate goes on as the text typed, not as the number saveRefusal read from it.
    moneytables::SaveTaxCode(isAdding(), txtField[0]->text(), txtField[1]->text(),
                             txtField[2]->text());
    return {};
}

LookupEditor::Message frmTaxCodes::saveError(const core::ErrorInfo &error) const
{
    // A key that is already taken gets its own wording; every other error is left to the base
    // class.
    if (error.duplicateKey)
        return {QStringLiteral("A tax code with the name you entered already exists. This tax "
                               "code cannot be created."),
                QStringLiteral("Oops!"), ui::vbCritical};
    return LookupEditor::saveError(error);
}

LookupEditor::Message frmTaxCodes::deleteRefusal()
{
    const QString code = txtField[0]->text();
    // This code is refused before any counting, so it stays even when no account or program uses
    // it.
    if (code == moneytables::UntaxedCode)
        return QStringLiteral("You cannot delete the N-T Tax Code.");
    const QString app = Global::CentreSettings().ShortAppName();
    const struct
    {
        int (*count)(const QString &);
        const char *what;
    } uses[] = {{moneytables::CountAccountsWithTaxCode, "accounts"},
                {moneytables::CountProgramsWithTaxCode, "programs"}};
    // The first kind of use found ends the search. With 3 accounts and 2 programs linked, the
    // message speaks of the 3 accounts, and the programs come up only once those are reassigned.
    for (const auto &use : uses) {
        const int n = use.count(code);
        if (n > 0)
            return {QStringLiteral("This tax code is linked to ") + QString::number(n) +
                        QLatin1Char(' ') + QLatin1String(use.what) + QStringLiteral(" in ") + app +
                        QStringLiteral(". You cannot delete it without first reassigning "
                                       "different tax codes to these ") +
                        QLatin1String(use.what) + QLatin1Char('.'),
                    QStringLiteral("Sorry"), ui::vbExclamation};
    }
    return {};
}

QString frmTaxCodes::deleteSql() const
{
    // The row is named by the same box whose code deleteRefusal counted the uses of.
    return moneytables::TaxCodeRowSql(txtField[0]->text());
}
