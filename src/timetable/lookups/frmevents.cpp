/*
 * Edits the rows of the Events table, with a list in date order beside a name box and a date box.
 * CurrentEventId ties the steps together: showEntry takes it from the row, ClearFields puts it
 * back to 0, and fieldsKey, writeRow and deleteSql work from it. A save with 0 adds an event; with
 * another value it changes the event of that ID.
 */
#include "frmevents.h"

#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "lookuprules.h"
#include "platform/jet/recordset.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/labels.h"
#include "platform/vb/convert.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using timetable::lookups::Table;

frmEvents::frmEvents()
    : LookupEditor(QStringLiteral("frmEvents"), QStringLiteral("Events"), QStringLiteral("event"),
                   QStringLiteral("lstEvents"))
{
    lstEvents = listBox();
    txtEventName = new QLineEdit(this);
    txtEventName->setObjectName(QStringLiteral("txtEventName"));
    fieldsLayout()->addRow(QStringLiteral("Event:"), txtEventName);
    addNameBox(txtEventName);
    irecObjectCode::LimitToColumn(txtEventName, QStringLiteral("Events"),
                                  QStringLiteral("EventName"));
    dtEventDate = new ui::DatePicker(this);
    dtEventDate->setObjectName(QStringLiteral("dtEventDate"));
    dtEventDate->setCustomFormat(QStringLiteral("dd-MMM-yyyy"));
    dtEventDate->setDate(QDate::currentDate());
    fieldsLayout()->addRow(ui::boxLabel(QStringLiteral("Date:"), dtEventDate, this), dtEventDate);
    addEditControl(dtEventDate);
    showsColumn(QStringLiteral("EventName"), txtEventName);
    showsColumn(QStringLiteral("EventDate"), dtEventDate);
}

// Two events with the same name and date still give different texts, because the entry ends in the
// ID, such as "(ID#7)". The ID also settles their order.
QString frmEvents::listSql() const
{
    // In date order: the entries start with the date.
    return QStringLiteral("SELECT CStr(Events.EventDate) + ' - ' + EventName + ' (ID#' + "
                          "CStr(EventID) + ')' AS DisplayText, EventID FROM Events ORDER BY "
                          "Events.EventDate, Events.EventName, Events.EventID;");
}

LookupEditor::Rows frmEvents::rows() const
{
    return {QStringLiteral("Events"), QStringLiteral("EventID"), {QStringLiteral("EventName")}};
}

// While no stored event is shown the key is an empty QVariant, so 0 is not handed out as if it
// were an EventID.
QVariant frmEvents::fieldsKey() const
{
    return CurrentEventId == 0 ? QVariant() : QVariant(CurrentEventId);
}

void frmEvents::showEntry(const core::ShownRecord &row)
{
    // This has to come first: it sets CurrentEventId to 0 and the date to today, and would undo
    // the lines below if it ran after them.
    ClearFields();
    CurrentEventId = vb::CLng(row.value(QStringLiteral("EventID")));
    const QVariant name = row.value(QStringLiteral("EventName"));
    ui::showStoredText(txtEventName, name.isNull() ? QString() : vb::CStr(name));
    const QVariant date = row.value(QStringLiteral("EventDate"));
    // An event stored without a date leaves the box at today, as ClearFields has just set it.
    if (!date.isNull())
        dtEventDate->setValue(date);
}

void frmEvents::ClearFields()
{
    ui::showStoredText(txtEventName, QString());
    CurrentEventId = 0;
    dtEventDate->setDate(QDate::currentDate());
}

LookupEditor::Message frmEvents::saveRefusal()
{
    return timetable::lookups::NameRefusal(Table::Events, txtEventName->text());
}

LookupEditor::Message frmEvents::writeRow()
{
    std::unique_ptr<jet::Recordset> rs;
    if (CurrentEventId == 0) {
        rs = open(QStringLiteral("SELECT EventID, EventName, EventDate FROM Events;"));
        rs->addNew();
    } else {
        rs = open(
            QStringLiteral("SELECT EventID, EventName, EventDate FROM Events WHERE EventID = ") +
            Global::SqlNumber(CurrentEventId) + QLatin1Char(';'));
    }
    rs->setValue(QStringLiteral("EventName"), txtEventName->text());
    // The day itself, not a text that depends on the locale.
    rs->setValue(QStringLiteral("EventDate"), dtEventDate->date());
    rs->update();
    // Read from the recordset after the update, so that an event just added replaces the 0 with
    // its own ID and the next save changes that row instead of adding another.
    CurrentEventId = vb::CLng(rs->value(QStringLiteral("EventID")));
    rs->close();
    return {};
}

QString frmEvents::deleteSql() const
{
    return QStringLiteral("SELECT Events.* FROM Events WHERE EventID = ") +
           Global::SqlNumber(CurrentEventId) + QLatin1Char(';');
}
