/*
 * Edits the ClassGroups table through LookupEditor, with rows keyed by the number ClassGroupCode,
 * so a description can change without touching the key. The read-only box txtField[0] holds that
 * code, and fieldsKey, writeRow and deleteSql take the row from it. The overrides supply queries,
 * checks and writes to the base class, while Check1 decides whether listSql leaves out inactive
 * groups.
 */
#include "frmclassgroups.h"

#include "classes/classsearch.h"
#include "core/errorinfo.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "lookuprules.h"
#include "platform/jet/recordset.h"
#include "platform/ui/boxtext.h"
#include "platform/vb/convert.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

using timetable::lookups::Table;

namespace {

// A text column as shown: without leading and trailing blanks, Null as empty.
QString shown(const QVariant &value)
{
    return value.isNull() ? QString() : vb::CStr(value).trimmed();
}

} // namespace

frmClassGroups::frmClassGroups()
    : LookupEditor(QStringLiteral("frmClassGroups"), QStringLiteral("Class Groups"),
                   QStringLiteral("class group"), QStringLiteral("lstLevels"))
{
    lstLevels = listBox();
    // The indexes match the column positions that writeRow uses. Position 2 is Inactive, shown by
    // chkInactive, so txtField has no box 2 and a loop over the boxes must skip it.
    const struct
    {
        int index;
        const char *caption;
    } boxes[] = {{0, "ID:"}, {1, "Name:"}, {3, "Max in Class:"}};
    for (const auto &b : boxes) {
        QLineEdit *box = txtField.add(b.index, new QLineEdit(this));
        fieldsLayout()->addRow(QString::fromLatin1(b.caption), box);
    }
    addReadOnlyBox(txtField[0]);
    addNameBox(txtField[1]);
    irecObjectCode::LimitToColumn(txtField[1], QStringLiteral("ClassGroups"),
                                  QStringLiteral("Description"));
    addNameBox(txtField[3]);
    txtField[3]->setMaximumWidth(90);
    chkInactive = new QCheckBox(QStringLiteral("Inactive"), this);
    chkInactive->setObjectName(QStringLiteral("chkInactive"));
    fieldsLayout()->addRow(QString(), chkInactive);
    addEditControl(chkInactive);
    showsColumn(QStringLiteral("Description"), txtField[1]);
    showsColumn(QStringLiteral("MaxInClass"), txtField[3]);
    showsColumn(QStringLiteral("Inactive"), chkInactive);

    Check1 = new QCheckBox(QStringLiteral("Hide inactive"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    // Ticked before the signal is connected below, so building the window does not run
    // Check1_Click.
    Check1->setChecked(true);
    listColumn()->addWidget(Check1);
    // Reloading the list while adding or editing would show another row over
    // what was typed.
    addBrowseControl(Check1);
    connect(Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
}

QString frmClassGroups::listSql() const
{
    // Group 7 named "Juniors" is listed as "Juniors (ID#7)". The code tells groups with the same
    // description apart and, as second sort column, fixes their order.
    return QStringLiteral("SELECT ClassGroups.Description & ' (ID#' & "
                          "CStr(ClassGroups.ClassGroupCode) & ')' AS Expr1, "
                          "ClassGroups.ClassGroupCode FROM ClassGroups") +
           (Check1->isChecked() ? QStringLiteral(" WHERE Inactive = 0") : QString()) +
           QStringLiteral(" ORDER BY ClassGroups.Description, ClassGroups.ClassGroupCode;");
}

LookupEditor::Rows frmClassGroups::rows() const
{
    return {QStringLiteral("ClassGroups"), QStringLiteral("ClassGroupCode"),
            {QStringLiteral("Description")}};
}

QVariant frmClassGroups::fieldsKey() const
{
    // An empty ID box means that no stored group is shown, and the key is then null rather than a
    // number made from empty text.
    return txtField[0]->text().isEmpty() ? QVariant() : QVariant(idOf(txtField[0]));
}

void frmClassGroups::showEntry(const core::ShownRecord &row)
{
    ClearFields();
    txtField[0]->setText(shown(row.value(QStringLiteral("ClassGroupCode"))));
    ui::showStoredText(txtField[1], shown(row.value(QStringLiteral("Description"))));
    const QVariant inactive = row.value(QStringLiteral("Inactive"));
    // Null is tested first and counts as active; any number other than 0 counts as inactive.
    chkInactive->setChecked(!inactive.isNull() && vb::CLng(inactive) != 0);
    txtField[3]->setText(shown(row.value(QStringLiteral("MaxInClass"))));
}

void frmClassGroups::ClearFields()
{
    // clearForNew empties the text boxes and leaves chkInactive as it stands; the tick is removed
    // here in addition.
    clearForNew();
    chkInactive->setChecked(false);
}

void frmClassGroups::clearForNew()
{
    for (int i : {0, 1, 3})
        ui::showStoredText(txtField[i], QString());
}

LookupEditor::Message frmClassGroups::saveRefusal()
{
    QString refusal = timetable::lookups::NameRefusal(Table::ClassGroups, txtField[1]->text());
    // The first refusal wins: the maximum is looked at once the name has passed.
    if (refusal.isEmpty())
        refusal = timetable::lookups::MaxInClassRefusal(txtField[3]->text());
    return refusal;
}

LookupEditor::Message frmClassGroups::writeRow()
{
    std::unique_ptr<jet::Recordset> rs;
    if (isAdding()) {
        rs = open(QStringLiteral("SELECT * FROM ClassGroups;"));
        rs->addNew();
    } else {
        // The code comes from the read-only ID box, so a changed description still reaches the
        // same row.
        rs = open(QStringLiteral("SELECT * FROM ClassGroups WHERE ClassGroupCode = ") +
                  Global::SqlNumber(idOf(txtField[0])) + QLatin1Char(';'));
    }
    // Columns are set by position in SELECT *: 1 is the description, 2 the inactive flag and 3 the
    // maximum. Inserting or moving a column of ClassGroups would send these values to the wrong
    // fields. Column 0, the code, is not written.
    rs->setValue(1, txtField[1]->text());
    // Stores 0 for an active group, the value that the filter in listSql looks for.
    rs->setValue(2, chkInactive->isChecked() ? 1 : 0);
    rs->setValue(3, txtField[3]->text());
    rs->update();
    rs->close();
    return {};
}

QString frmClassGroups::deleteSql() const
{
    // Selects by code, so another group with the same description is not touched.
    return QStringLiteral("SELECT ClassGroups.* FROM ClassGroups WHERE ClassGroupCode=") +
           Global::SqlNumber(idOf(txtField[0])) + QLatin1Char(';');
}

QString frmClassGroups::deleteError(const core::ErrorInfo &error) const
{
    return QStringLiteral("An error occurred when deleting the class group.\r\nErr#") +
           QString::number(error.number) + QStringLiteral(" - ") + error.description +
           QLatin1Char('.');
}

void frmClassGroups::refreshClassSearch()
{
    // The routine is named by a string, which the compiler cannot check; renaming it means
    // changing the text here too.
    classsearch::CallMain(QStringLiteral("Load_Level_List"));
}
