#include "shownrecord.h"

#include "core/dbtransaction.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"

namespace core {

namespace {

QString bracketed(const QString &name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

QString keyText(const QVariant &key)
{
    if (key.typeId() == QMetaType::QString)
        return Global::SqlText(key.toString());
    return Global::SqlNumber(key.toLongLong());
}

// The row of the key: every column by upper-case name; false when there is none.
bool readRow(const QString &table, const QString &keyColumn, const QVariant &key,
             QVariantMap &values)
{
    values.clear();
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT * FROM ") + bracketed(table) +
                                            QStringLiteral(" WHERE ") + bracketed(keyColumn) +
                                            QStringLiteral(" = ") + keyText(key) +
                                            QLatin1Char(';'));
    const bool found = !rs->eof();
    if (found) {
        for (int i = 0; i < rs->fieldCount(); ++i)
            values.insert(rs->fieldName(i).toUpper(), rs->value(i));
    }
    rs->close();
    return found;
}

// The rows of a statement as one text: every value of every row, in order.
QString rowsText(const QString &sql)
{
    QStringList parts;
    auto rs = irecObjectCode::OpenRecordset(sql);
    for (; !rs->eof(); rs->moveNext()) {
        QStringList row;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const QVariant v = rs->value(i);
            row << (v.isNull() ? QStringLiteral("\x01") : v.toString());
        }
        parts << row.join(QLatin1Char('\x1f'));
    }
    rs->close();
    return parts.join(QLatin1Char('\x1e'));
}

QString named(const ShownRecord &shown)
{
    const QString name = shown.name();
    return QStringLiteral("This ") + shown.kind() +
           (name.isEmpty() ? QString() : QStringLiteral(" (\"") + name + QStringLiteral("\")"));
}

} // namespace

ShownRecord ShownRecord::read(const QString &kind, const QString &table, const QString &keyColumn,
                              const QVariant &key, const QStringList &nameColumns,
                              const QStringList &compared)
{
    ShownRecord r;
    r.m_kind = kind;
    r.m_table = table;
    r.m_keyColumn = keyColumn;
    r.m_key = key;
    r.m_nameColumns = nameColumns;
    for (const QString &c : compared)
        r.m_compared << c.toUpper();
    r.m_found = readRow(table, keyColumn, key, r.m_values);
    return r;
}

QVariant ShownRecord::value(const QString &column) const
{
    return m_values.value(column.toUpper());
}

ShownRecord ShownRecord::comparing(const QStringList &columns) const
{
    ShownRecord r = *this;
    r.m_compared.clear();
    for (const QString &c : columns)
        r.m_compared << c.toUpper();
    return r;
}

void ShownRecord::setShown(const QString &column, const QVariant &value)
{
    m_values.insert(column.toUpper(), value);
    if (!m_compared.isEmpty() && !m_compared.contains(column.toUpper()))
        m_compared << column.toUpper();
}

void ShownRecord::withRows(const QString &sql)
{
    m_rowsSql = sql;
    m_rows = rowsText(sql);
}

QString ShownRecord::name() const
{
    QStringList parts;
    for (const QString &c : m_nameColumns) {
        const QVariant v = value(c);
        if (!v.isNull() && !v.toString().isEmpty())
            parts << v.toString();
    }
    return parts.isEmpty() ? m_fallbackName : parts.join(QLatin1Char(' '));
}

ShownRecord::Now ShownRecord::compare() const
{
    QVariantMap now;
    if (!readRow(m_table, m_keyColumn, m_key, now))
        return Now::Gone;
    if (!m_found)
        return Now::Changed; // not there when shown, there now
    const QStringList columns = m_compared.isEmpty() ? now.keys() : m_compared;
    for (const QString &c : columns) {
        const QVariant a = m_values.value(c), b = now.value(c);
        if (a.isNull() != b.isNull())
            return Now::Changed;
        // A value the window gave itself may be of another type than the column's.
        if (!a.isNull() && a != b && (a.typeId() == b.typeId() || a.toString() != b.toString()))
            return Now::Changed;
    }
    if (!m_rowsSql.isEmpty() && rowsText(m_rowsSql) != m_rows)
        return Now::Changed;
    return Now::Same;
}

void ShownRecord::reread()
{
    if (isSet())
        m_found = readRow(m_table, m_keyColumn, m_key, m_values);
    if (!m_rowsSql.isEmpty())
        m_rows = rowsText(m_rowsSql);
}

QString ShownGoneText(const ShownRecord &shown, ShownAction action)
{
    switch (action) {
    case ShownAction::Save:
        return named(shown) + QStringLiteral(" was deleted on another workstation, so nothing was "
                                             "saved. What you typed is still in the window.");
    case ShownAction::Delete:
        return named(shown) + QStringLiteral(" was already deleted on another workstation.");
    case ShownAction::Change: break;
    }
    return named(shown) +
           QStringLiteral(" was deleted on another workstation, so nothing was changed.");
}

QString ShownChangedText(const ShownRecord &shown, ShownAction action)
{
    const QString first = named(shown) + QStringLiteral(" was changed on another workstation "
                                                        "after it was shown here.\r\n\r\n");
    const QString no = QStringLiteral(" Choose No to see the ") + shown.kind() +
                       QStringLiteral(" as it is now");
    switch (action) {
    case ShownAction::Save:
        return first + QStringLiteral("Save what you typed over those changes?") + no +
               QStringLiteral("; what you typed is then dropped.");
    case ShownAction::Delete:
        return first + QStringLiteral("Delete it all the same?") + no + QLatin1Char('.');
    case ShownAction::Change: break;
    }
    return first + QStringLiteral("Go ahead all the same?") + no + QLatin1Char('.');
}

QString ShownChangedRefusalText(const ShownRecord &shown)
{
    return named(shown) + QStringLiteral(" was changed on another workstation after it was shown "
                                         "here, so nothing was changed. It is shown as it is now.");
}

void TellShownGone(const ShownRecord &shown, ShownAction action)
{
    ui::Dialogs::msgBox(ShownGoneText(shown, action), ui::vbExclamation, QStringLiteral("Oops!"));
}

ShownRecord ShownByWindow(const QString &form, const QVariant &key)
{
    for (ui::Form *f : ui::Forms::all()) {
        // A window of that name that offers no record is passed over.
        if (f->name() != form || f->metaObject()->indexOfMethod("shownRecord()") < 0)
            continue;
        const QVariant offered = ui::callByName(f, QStringLiteral("shownRecord"));
        if (!offered.canConvert<ShownRecord>())
            continue;
        const ShownRecord shown = offered.value<ShownRecord>();
        if (shown.isSet() && shown.key().toString() == key.toString())
            return shown;
    }
    return {};
}

void TellListEntryGone(const QString &kind, const QString &entry)
{
    ui::Dialogs::msgBox(QStringLiteral("This ") + kind + QStringLiteral(" (\"") + entry +
                            QStringLiteral("\") was deleted on another workstation. The list is "
                                           "filled again."),
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

ShownWrite writeShown(ShownRecord &shown, ShownAction action, const std::function<bool()> &write,
                      bool offerOverwrite)
{
    for (;;) {
        ShownRecord::Now now = ShownRecord::Now::Same;
        {
            Global::DbTransaction transaction;
            if (shown.isSet()) {
                now = shown.compare();
                // What the user is told of is what a Yes writes over: a later change of
                // another workstation is asked about again, never written over unseen.
                if (now == ShownRecord::Now::Changed)
                    shown.reread();
            }
            if (now == ShownRecord::Now::Same) {
                if (!write())
                    return ShownWrite::Refused; // rolled back as the transaction ends
                transaction.commit();
                shown.reread();
                return ShownWrite::Written;
            }
        } // rolled back: no box waits inside the transaction
        if (now == ShownRecord::Now::Gone) {
            TellShownGone(shown, action);
            return ShownWrite::Gone;
        }
        if (!offerOverwrite) {
            ui::Dialogs::msgBox(ShownChangedRefusalText(shown), ui::vbExclamation,
                                QStringLiteral("Changed on Another Workstation"));
            return ShownWrite::Reload;
        }
        const int answer = ui::Dialogs::msgBox(ShownChangedText(shown, action),
                                               ui::vbYesNo | ui::vbExclamation,
                                               QStringLiteral("Changed on Another Workstation"));
        if (answer != ui::vbYes)
            return ShownWrite::Reload;
    }
}

} // namespace core
