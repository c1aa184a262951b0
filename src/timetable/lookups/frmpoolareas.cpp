/*
 * Edits the rows of the PoolAreas table, which the texts on screen call locations. The tags of the
 * two boxes name their columns: showEntry fills the boxes by them, and writeRow hands the whole
 * window to SaveFormToRecord. The read-only ID box is also the key, read again whenever the row
 * shown has to be found for a save, a deletion or the count of its classes.
 */
#include "frmpoolareas.h"

#include "classes/classsearch.h"
#include "classes/classsearchquery.h"
#include "core/imodglobalsubs.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "lookuprules.h"
#include "platform/jet/recordset.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/tag.h"
#include "platform/vb/convert.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>

using timetable::lookups::Table;

frmPoolAreas::frmPoolAreas()
    : LookupEditor(QStringLiteral("frmPoolAreas"), QStringLiteral("Locations"),
                   QStringLiteral("location"), QStringLiteral("lstLevels"))
{
    lstLevels = listBox();
    // The position in this table becomes the index of the box, so the ID has to stay first and the
    // name second: the other methods read txtField[0] as the key and txtField[1] as the name.
    const struct
    {
        const char *caption;
        const char *tag;
    } boxes[] = {{"ID:", "AreaID/R"}, {"Location:", "AreaName/E"}};
    for (int i = 0; i < 2; ++i) {
        QLineEdit *box = txtField.add(i, new QLineEdit(this));
        ui::setTag(box, QString::fromLatin1(boxes[i].tag));
        fieldsLayout()->addRow(QString::fromLatin1(boxes[i].caption), box);
    }
    addReadOnlyBox(txtField[0]);
    addNameBox(txtField[1]);
    irecObjectCode::LimitToColumn(txtField[1], QStringLiteral("PoolAreas"),
                                  QStringLiteral("AreaName"));
    showsColumn(QStringLiteral("AreaName"), txtField[1]);
}

QString frmPoolAreas::listSql() const
{
    return QStringLiteral("SELECT PoolAreas.AreaName + ' (ID#' + CStr(PoolAreas.AreaID) + ')' "
                          "AS Expr1, PoolAreas.AreaID FROM PoolAreas ORDER BY PoolAreas.AreaName, "
                          "PoolAreas.AreaID;");
}

LookupEditor::Rows frmPoolAreas::rows() const
{
    return {QStringLiteral("PoolAreas"), QStringLiteral("AreaID"), {QStringLiteral("AreaName")}};
}

// An empty ID box means that no stored location is shown. Testing for that first keeps idOf away
// from a box that holds no number.
QVariant frmPoolAreas::fieldsKey() const
{
    return txtField[0]->text().isEmpty() ? QVariant() : QVariant(idOf(txtField[0]));
}

void frmPoolAreas::showEntry(const core::ShownRecord &row)
{
    ClearFields();
    // Each box shows the column its tag names.
    for (QLineEdit *box : txtField) {
        // The part before the slash, in upper case: the tag "AreaName/E" asks the row for
        // "AREANAME".
        const QString column = ui::tag(box).trimmed().toUpper().section(QLatin1Char('/'), 0, 0);
        const QVariant value = row.value(column);
        // A Null becomes empty text here, before CStr would have to convert it.
        ui::showStoredText(box, value.isNull() ? QString() : vb::CStr(value));
    }
}

void frmPoolAreas::ClearFields()
{
    for (QLineEdit *box : txtField)
        ui::showStoredText(box, QString());
}

LookupEditor::Message frmPoolAreas::saveRefusal()
{
    const QString name = txtField[1]->text();
    const QString refusal = timetable::lookups::NameRefusal(Table::PoolAreas, name);
    if (!refusal.isEmpty())
        return refusal;
    // The duplicate query is for a new location only. An edited one that keeps its name would find
    // its own row and be refused.
    if (isAdding() && !nameTaken().isEmpty())
        return QStringLiteral("There is already a location with this name.");
    return {};
}

// Gives the typed name itself when a location already has it and empty text when none does, so
// callers test for empty and not for true or false.
QString frmPoolAreas::nameTaken()
{
    // Like: a name in other case is the same name whatever its letters ("=" folds A to Z
    // alone); a wildcard typed stands for itself.
    const QString name = txtField[1]->text();
    return imodGlobalSubs::CountRecords(
               QStringLiteral("SELECT PoolAreas.* FROM PoolAreas WHERE PoolAreas.AreaName Like ") +
               Global::SqlText(classsearch::LikeLiteral(name)) + QLatin1Char(';')) > 0
               ? name
               : QString();
}

LookupEditor::Message frmPoolAreas::writeRow()
{
    std::unique_ptr<jet::Recordset> rs;
    if (isAdding()) {
        rs = open(QStringLiteral("SELECT PoolAreas.* FROM PoolAreas;"));
        rs->addNew();
    } else {
        rs = open(QStringLiteral("SELECT PoolAreas.* FROM PoolAreas WHERE PoolAreas.AreaID = ") +
                  Global::SqlNumber(idOf(txtField[0])) + QLatin1Char(';'));
    }
    // Both steps report 0 for success. The recordset is saved only if the boxes were taken over
    // without an error, so the number in the warning is that of the first step that failed.
    int result = irecObjectCode::SaveFormToRecord(this, *rs);
    if (result == 0)
        result = irecObjectCode::SaveRecordset(*rs);
    if (result != 0) {
        // A failed step can leave the added or changed row pending. It is dropped here, and only
        // if there is one to drop.
        if (rs->editMode() != jet::EditMode::None)
            rs->cancelUpdate();
        return QStringLiteral("An error occurred when saving the location. (Err#") +
               QString::number(result) + QLatin1Char(')');
    }
    rs->close();
    return {};
}

// One class is enough to refuse. With 3 classes at the location the warning begins "There are 3
// classes assigned to this location."
LookupEditor::Message frmPoolAreas::deleteRefusal()
{
    const int classes = timetable::lookups::ClassesInArea(idOf(txtField[0]));
    if (classes < 1)
        return {};
    return QStringLiteral("There are ") + QString::number(classes) +
           QStringLiteral(" classes assigned to this location. You cannot delete it until these "
                          "classes are reassigned to a new location.");
}

QString frmPoolAreas::deleteSql() const
{
    return QStringLiteral("SELECT PoolAreas.* FROM PoolAreas WHERE AreaID = ") +
           Global::SqlNumber(idOf(txtField[0])) + QLatin1Char(';');
}

void frmPoolAreas::refreshClassSearch()
{
    classsearch::RefreshGridLayout();
}
