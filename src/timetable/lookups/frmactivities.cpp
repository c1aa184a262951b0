/*
 * Edits the Activities table through LookupEditor: the constructor hands the base class its boxes,
 * and the overrides supply the queries, checks and row writes that it runs. The name is both the
 * visible text and the key of a row. CurrentActivityName therefore keeps the stored name while
 * txtActivityName may already hold a new one, and an edit finds its row by the former.
 */
#include "frmactivities.h"

#include "classes/classsearch.h"
#include "classes/classsearchquery.h"
#include "core/imodglobalsubs.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "lookuprules.h"
#include "platform/jet/recordset.h"
#include "platform/ui/boxtext.h"
#include "platform/vb/convert.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>

using timetable::lookups::Table;

frmActivities::frmActivities()
    : LookupEditor(QStringLiteral("frmActivities"), QStringLiteral("Activities"),
                   QStringLiteral("activity"), QStringLiteral("lstActivities"))
{
    lstActivities = listBox();
    txtActivityName = new QLineEdit(this);
    txtActivityName->setObjectName(QStringLiteral("txtActivityName"));
    fieldsLayout()->addRow(QStringLiteral("Activity:"), txtActivityName);
    addNameBox(txtActivityName);
    irecObjectCode::LimitToColumn(txtActivityName, QStringLiteral("Activities"),
                                  QStringLiteral("ActivityName"));
    showsColumn(QStringLiteral("ActivityName"), txtActivityName);
}

QString frmActivities::listSql() const
{
    // The first column is the text listed and the second the key of the row. They are the same
    // here because the table is keyed by name.
    return QStringLiteral("SELECT ActivityName, ActivityName AS ActivityKey FROM Activities "
                          "ORDER BY ActivityName;");
}

LookupEditor::Rows frmActivities::rows() const
{
    return {QStringLiteral("Activities"), QStringLiteral("ActivityName"),
            {QStringLiteral("ActivityName")}};
}

QVariant frmActivities::fieldsKey() const
{
    // A rename changes the key: the name as saved.
    return CurrentActivityName.isEmpty() ? QVariant() : QVariant(txtActivityName->text());
}

void frmActivities::showEntry(const core::ShownRecord &row)
{
    // ClearFields also empties CurrentActivityName, so it has to come before the stored name is
    // taken from the row.
    ClearFields();
    CurrentActivityName = vb::CStr(row.value(QStringLiteral("ActivityName")));
    ui::showStoredText(txtActivityName, CurrentActivityName);
}

void frmActivities::ClearFields()
{
    ui::showStoredText(txtActivityName, QString());
    CurrentActivityName.clear();
}

LookupEditor::Message frmActivities::saveRefusal()
{
    const QString name = txtActivityName->text();
    const QString refusal = timetable::lookups::NameRefusal(Table::Activities, name);
    if (!refusal.isEmpty())
        return refusal;
    // nameTaken counts any matching row, the edited one included. On an edit an unchanged name
    // would match itself, so the check is limited to additions.
    if (isAdding() && !nameTaken().isEmpty())
        return QStringLiteral("There is already an activity with this name.");
    return {};
}

QString frmActivities::nameTaken()
{
    // Like: a name in other case is the same name whatever its letters ("=" folds A to Z
    // alone); a wildcard typed stands for itself.
    const QString name = txtActivityName->text();
    // Gives back the typed name when at least one row matches, else an empty string. Typing "yoga"
    // when "Yoga" is stored counts 1 and returns "yoga".
    return imodGlobalSubs::CountRecords(
               QStringLiteral("SELECT Activities.* FROM Activities WHERE ActivityName Like ") +
               Global::SqlText(classsearch::LikeLiteral(name)) + QLatin1Char(';')) > 0
               ? name
               : QString();
}

LookupEditor::Message frmActivities::writeRow()
{
    std::unique_ptr<jet::Recordset> rs;
    if (isAdding()) {
        rs = open(QStringLiteral("SELECT Activities.* FROM Activities;"));
        rs->addNew();
    } else {
        // A rename changes the key; classes keep the name they carry.
        rs = open(QStringLiteral("SELECT Activities.* FROM Activities WHERE ActivityName = ") +
                  Global::SqlText(CurrentActivityName) + QLatin1Char(';'));
    }
    rs->setValue(QStringLiteral("ActivityName"), txtActivityName->text());
    rs->update();
    rs->close();
    return {};
}

LookupEditor::Message frmActivities::deleteRefusal()
{
    // Classes refer to an activity by name, so they are counted by name. deleteSql takes its name
    // from the same box, which keeps the row checked and the row deleted the same.
    const int classes = timetable::lookups::ClassesOfActivity(txtActivityName->text());
    if (classes < 1)
        return {};
    return QStringLiteral("There are ") + QString::number(classes) +
           QStringLiteral(" classes assigned to this activity. You cannot delete it while these "
                          "classes exist.");
}

QString frmActivities::deleteSql() const
{
    // Selects the row and does not delete it; the removal itself is left to the base class.
    return QStringLiteral("SELECT Activities.* FROM Activities WHERE ActivityName = ") +
           Global::SqlText(txtActivityName->text()) + QLatin1Char(';');
}

void frmActivities::refreshClassSearch()
{
    classsearch::RefreshGridLayout();
}
