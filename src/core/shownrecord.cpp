#include "shownrecord.h"

#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/vb/convert.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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

QString rowSql(const QString &table, const QString &keyColumn, const QVariant &key)
{
    return QStringLiteral("SELECT * FROM ") + bracketed(table) + QStringLiteral(" WHERE ") +
           bracketed(keyColumn) + QStringLiteral(" = ") + keyText(key) + QLatin1Char(';');
}

// The row of the key: every column by upper-case name (and, when asked, the columns' own
// spellings, and the values as the file holds them, unconverted); false when there is none.
bool readRow(const QString &table, const QString &keyColumn, const QVariant &key,
             QVariantMap &values, QMap<QString, QString> *names = nullptr,
             QVariantMap *held = nullptr)
{
    values.clear();
    if (held)
        held->clear();
    auto rs = irecObjectCode::OpenRecordset(rowSql(table, keyColumn, key));
    const bool found = !rs->eof();
    if (found) {
        for (int i = 0; i < rs->fieldCount(); ++i) {
            values.insert(rs->fieldName(i).toUpper(), rs->value(i));
            if (names)
                names->insert(rs->fieldName(i).toUpper(), rs->fieldName(i));
            if (held)
                held->insert(rs->fieldName(i).toUpper(), rs->heldValue(i));
        }
    }
    rs->close();
    return found;
}

bool isEmptyValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Two values of a column the same to the user: Null and empty text are one value; a value
// the window gave itself may be of another type than the column's.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isEmptyValue(a) || isEmptyValue(b))
        return isEmptyValue(a) && isEmptyValue(b);
    return a == b || (a.typeId() != b.typeId() && a.toString() == b.toString());
}

// Two values of a column stored alike (both read from the row).
bool storedAlike(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull() || !a.isValid() || !b.isValid())
        return a.isNull() == b.isNull() && a.isValid() == b.isValid();
    return a.typeId() == b.typeId() && a == b;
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

// What a box shows, whatever kind it is: a tick as ticked or not, a list by its text.
QString boxState(QWidget *box)
{
    if (!box)
        return {};
    if (auto *button = qobject_cast<QAbstractButton *>(box))
        return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *combo = qobject_cast<QComboBox *>(box))
        return combo->currentText();
    if (auto *combo = qobject_cast<ui::SimpleCombo *>(box))
        return combo->text();
    if (auto *picker = qobject_cast<ui::DatePicker *>(box))
        return picker->value().toString();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(box))
        return spin->text();
    return ui::boxText(box);
}

// A caption as it shows, without its colon: "&Name:" is "Name".
QString plainCaption(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

// The caption the window shows for a box: the label whose buddy it is, else a tick's text,
// else the name a screen reader gives it.
QString boxCaption(QWidget *box)
{
    if (!box)
        return {};
    for (QLabel *label : box->window()->findChildren<QLabel *>()) {
        if (label->buddy() == box)
            return plainCaption(label->text());
    }
    if (auto *button = qobject_cast<QAbstractButton *>(box))
        return plainCaption(button->text());
    return plainCaption(box->accessibleName());
}

QSet<QString> &rowsDeletedHere()
{
    static QSet<QString> rows;
    return rows;
}

// The row named by its data file too: a number taken again in another file is another row.
QString deletedRowName(const QString &table, const QVariant &key)
{
    return Global::DbConnection().dataSource() + QLatin1Char('\n') + table.toLower() +
           QLatin1Char('\n') + key.toString();
}

void forgetDeletedHere(const QString &table, const QVariant &key)
{
    if (!rowsDeletedHere().isEmpty())
        rowsDeletedHere().remove(deletedRowName(table, key));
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
    r.m_found = readRow(table, keyColumn, key, r.m_values, &r.m_names);
    if (r.m_found)
        forgetDeletedHere(table, key); // the key stored again: a row of its own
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
    // Its box shows that value now.
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        if (it.key() == column.toUpper())
            it->shown = boxState(it->box);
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

void ShownRecord::showsIn(const QString &column, QWidget *box, const QString &caption)
{
    // A box shown anew is taken anew.
    for (auto it = m_boxes.begin(); it != m_boxes.end();)
        it = it.key() == column.toUpper() && it->box == box ? m_boxes.erase(it) : std::next(it);
    m_boxes.insert(column.toUpper(), Box{box, boxState(box), caption});
}

void ShownRecord::boxesShown()
{
    for (Box &b : m_boxes)
        b.shown = boxState(b.box);
}

std::optional<bool> ShownRecord::typedIn(const QString &column) const
{
    const auto boxes = m_boxes.values(column.toUpper());
    if (boxes.isEmpty())
        return std::nullopt;
    return std::any_of(boxes.begin(), boxes.end(),
                       [](const Box &b) { return b.box && boxState(b.box) != b.shown; });
}

QString ShownRecord::columnCaption(const QString &column) const
{
    for (const Box &b : m_boxes.values(column.toUpper())) {
        const QString caption = b.caption.isEmpty() ? boxCaption(b.box) : plainCaption(b.caption);
        if (!caption.isEmpty())
            return caption;
    }
    return m_names.value(column.toUpper(), column);
}

void ShownRecord::showsValueAs(const QString &column,
                               const std::function<QString(const QVariant &)> &text)
{
    m_valueTexts.insert(column.toUpper(), text);
}

QVariant ShownRecord::valueText(const QString &column, const QVariant &value) const
{
    const auto text = m_valueTexts.value(column.toUpper());
    return text && !isEmptyValue(value) ? QVariant(text(value)) : value;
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
        if (!sameValue(m_values.value(c), now.value(c)))
            return Now::Changed;
    }
    if (!m_rowsSql.isEmpty() && rowsText(m_rowsSql) != m_rows)
        return Now::Changed;
    return Now::Same;
}

void ShownRecord::reread()
{
    if (isSet())
        m_found = readRow(m_table, m_keyColumn, m_key, m_values, &m_names);
    if (!m_rowsSql.isEmpty())
        m_rows = rowsText(m_rowsSql);
}

void noteDeletedHere(const QString &table, const QVariant &key)
{
    rowsDeletedHere().insert(deletedRowName(table, key));
}

bool deletedHere(const QString &table, const QVariant &key)
{
    return !rowsDeletedHere().isEmpty() &&
           rowsDeletedHere().contains(deletedRowName(table, key));
}

QString NameAddedElsewhereText(const QString &kind, const QString &name)
{
    return QStringLiteral("The ") + kind + QStringLiteral(" \"") + name +
           QStringLiteral("\" was added on another workstation, so nothing was saved. Enter "
                          "another name; what you typed is still in the window.");
}

QString NameTakenText(const QString &kind, const QString &name)
{
    return QStringLiteral("The name \"") + name + QStringLiteral("\" is taken by another ") + kind +
           QStringLiteral(", so nothing was saved. Enter another name; what you typed is still "
                          "in the window.");
}

QString ShownGoneText(const ShownRecord &shown, ShownAction action)
{
    // Deleted through another window of this workstation, or on another workstation.
    const QString where = deletedHere(shown.table(), shown.key())
                              ? QStringLiteral("in another window")
                              : QStringLiteral("on another workstation");
    switch (action) {
    case ShownAction::Save:
        return named(shown) + QStringLiteral(" was deleted ") + where +
               QStringLiteral(", so nothing was saved. What you typed is still in the window.");
    case ShownAction::Delete:
        return named(shown) + QStringLiteral(" was already deleted ") + where + QLatin1Char('.');
    case ShownAction::Change: break;
    }
    return named(shown) + QStringLiteral(" was deleted ") + where +
           QStringLiteral(", so nothing was changed.");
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

QString ShownChangedText(const ShownRecord &shown, const QVariantMap &fields)
{
    QString lines;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        lines += it.key() + (isEmptyValue(it.value())
                                 ? QStringLiteral(" was emptied on another workstation.")
                                 : QStringLiteral(" was changed on another workstation to \"") +
                                       vb::CStr(it.value()) + QStringLiteral("\"."));
        lines += QStringLiteral("\r\n");
    }
    const QString text = ShownChangedText(shown, ShownAction::Save);
    const int question = text.indexOf(QStringLiteral("Save what you typed"));
    return lines.isEmpty()
               ? text
               : text.left(question) + lines + QStringLiteral("\r\n") + text.mid(question);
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

void TellNotInList(const QString &kind, const QString &typed)
{
    const QString choose =
        QStringLiteral("Please choose a ") + kind + QStringLiteral(" from the list.");
    ui::Dialogs::msgBox(typed.isEmpty() ? choose
                                        : QStringLiteral("There is no ") + kind +
                                              QStringLiteral(" \"") + typed +
                                              QStringLiteral("\" in the list. ") + choose,
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

namespace {
// What the write of a save tells while it runs: the steps that wait for its row to be
// settled, and the row's new key when the write changed it. None outside a save.
struct SaveInWrite
{
    std::vector<std::function<void()>> steps;
    bool settling = false; // the steps run: a step told now runs at once
    std::optional<QVariant> key;
    std::function<void(const QVariantMap &)> show; // whenShownKeptElsewhere()
    // shownValueWritable(): the values a Yes wrote over, and those to ask about (by their
    // caption, and by id), with their values now.
    const QVariantMap *accepted = nullptr;
    QVariantMap asked, askedNow;
};

// The key under which a value of another row is kept among the columns.
QString otherValueKey(const QString &id)
{
    return QStringLiteral("\x01") + id;
}
SaveInWrite *saveInWrite = nullptr;
} // namespace

// A save of a record that was there when shown, settled column by column (writeShown).
struct SettledSave
{
    explicit SettledSave(ShownRecord &record)
        : shown(record)
    {}

    ShownRecord &shown;
    // The columns' values a Yes wrote over, as they were when asked; the rows likewise.
    QVariantMap accepted;
    std::optional<QString> acceptedRows;
    // What the last run found changed both here and elsewhere: by the column's own
    // spelling, its value now; and the rows.
    QVariantMap conflicts;
    bool rowsChanged = false;
    QVariantMap conflictsNow; // by upper-case name, for `accepted`
    QString rowsNow;

    // One run in one transaction: Gone, Refused, Written, or Reload for a question.
    ShownWrite run(const std::function<bool()> &write)
    {
        conflicts.clear();
        conflictsNow.clear();
        rowsChanged = false;
        Global::DbTransaction transaction;
        QVariantMap now, written, nowHeld, writtenHeld;
        if (!readRow(shown.m_table, shown.m_keyColumn, shown.m_key, now, nullptr, &nowHeld))
            return ShownWrite::Gone;
        if (!shown.m_rowsSql.isEmpty()) {
            rowsNow = rowsText(shown.m_rowsSql);
            rowsChanged = rowsNow != shown.m_rows && rowsNow != acceptedRows;
        }
        SaveInWrite told;
        told.accepted = &accepted;
        // The steps that wait for the row to be settled, run with the save's values asked.
        const auto runSteps = [&] {
            told.settling = true;
            SaveInWrite *outer = std::exchange(saveInWrite, &told);
            const auto restore = qScopeGuard([&] { saveInWrite = outer; });
            for (std::size_t i = 0; i < told.steps.size(); ++i)
                told.steps[i]();
        };
        // Values of other rows changed both here and elsewhere end the run in the question.
        const auto askedOthers = [&] {
            for (auto it = told.asked.cbegin(); it != told.asked.cend(); ++it)
                conflicts.insert(it.key(), it.value());
            for (auto it = told.askedNow.cbegin(); it != told.askedNow.cend(); ++it)
                conflictsNow.insert(it.key(), it.value());
            return !told.asked.isEmpty();
        };
        {
            SaveInWrite *outer = std::exchange(saveInWrite, &told);
            const auto restore = qScopeGuard([&] { saveInWrite = outer; });
            if (!write())
                return ShownWrite::Refused;
        }
        const QVariant key = told.key.value_or(shown.m_key);
        if (!readRow(shown.m_table, shown.m_keyColumn, key, written, nullptr, &writtenHeld)) {
            // The write removed the row itself: nothing of it to settle.
            if (rowsChanged)
                return ShownWrite::Reload;
            runSteps();
            if (askedOthers())
                return ShownWrite::Reload;
            transaction.commit();
            shown.reread();
            return ShownWrite::Written;
        }
        QVariantMap back; // by the column's own spelling: what the row held before the write
        QVariantMap backHeld; // the same, as the file held it (a text a date column holds)
        QStringList untouched; // by upper-case name: the columns the user left alone
        const QStringList columns = shown.m_compared.isEmpty() ? now.keys() : shown.m_compared;
        for (const QString &c : columns) {
            if (!now.contains(c) || c == shown.m_keyColumn.toUpper())
                continue;
            const QVariant was = shown.m_values.value(c), before = now.value(c),
                           after = written.value(c);
            const QString name = shown.m_names.value(c, c);
            // The user's change is the box's, when the window named it: what the write
            // made of an untouched box (a memo's line ends, a price's decimals) is not.
            const std::optional<bool> typed = shown.typedIn(c);
            if (typed ? !*typed : sameValue(after, was)) {
                // Not the user's change: the row keeps what it held.
                untouched << c;
                // Compared as the file holds them too: a text in a date or amount column,
                // read as Null, is put back as it was.
                if (!storedAlike(after, before) ||
                    !storedAlike(writtenHeld.value(c), nowHeld.value(c))) {
                    back.insert(name, before);
                    backHeld.insert(name, nowHeld.value(c));
                }
            } else if (!sameValue(before, was) && !sameValue(after, before) &&
                       !(accepted.contains(c) && storedAlike(accepted.value(c), before))) {
                conflicts.insert(shown.columnCaption(c), shown.valueText(c, before));
                conflictsNow.insert(c, before);
            }
        }
        if (askedOthers() || !conflicts.isEmpty() || rowsChanged)
            return ShownWrite::Reload; // rolled back as the transaction ends
        if (!back.isEmpty()) {
            auto rs = irecObjectCode::OpenRecordset(rowSql(shown.m_table, shown.m_keyColumn, key));
            for (auto it = backHeld.cbegin(); it != backHeld.cend(); ++it)
                rs->setHeldValue(it.key(), it.value());
            rs->update();
            rs->close();
        }
        runSteps();
        if (askedOthers())
            return ShownWrite::Reload;
        transaction.commit();
        shown.m_key = key;
        if (!back.isEmpty() && told.show) {
            // The window shows the columns kept to another workstation's values as the
            // row holds them, and the record is taken as stored.
            shown.reread();
            told.show(back);
            shown.boxesShown();
            return ShownWrite::Written;
        }
        // What the window shows: what the user changed as the write stored it, the rest as
        // it showed it before (the boxes left alone still show that).
        for (const QString &c : std::as_const(untouched))
            written.insert(c, shown.m_values.value(c));
        shown.m_values = written;
        if (!shown.m_rowsSql.isEmpty())
            shown.m_rows = rowsText(shown.m_rowsSql);
        shown.boxesShown();
        return ShownWrite::Written;
    }
};

void whenShownSettled(const std::function<void()> &step)
{
    if (saveInWrite && !saveInWrite->settling)
        saveInWrite->steps.push_back(step);
    else
        step();
}

bool shownValueWritable(const QString &id, const QString &caption, const QVariant &shown,
                        const QVariant &now, const QVariant &written)
{
    if (!saveInWrite || sameValue(now, shown) || sameValue(now, written))
        return true;
    const QString key = otherValueKey(id);
    if (saveInWrite->accepted && saveInWrite->accepted->contains(key) &&
        storedAlike(saveInWrite->accepted->value(key), now))
        return true;
    saveInWrite->asked.insert(caption, now);
    saveInWrite->askedNow.insert(key, now);
    return false;
}

void whenShownKeptElsewhere(const std::function<void(const QVariantMap &)> &show)
{
    if (saveInWrite)
        saveInWrite->show = show;
}

void shownKeyChanged(const QVariant &key)
{
    if (saveInWrite)
        saveInWrite->key = key;
}

ShownWrite writeShown(ShownRecord &shown, ShownAction action, const std::function<bool()> &write,
                      bool offerOverwrite)
{
    const auto changedTitle = QStringLiteral("Changed on Another Workstation");
    if (action == ShownAction::Save && shown.isSet() && shown.found()) {
        SettledSave save(shown);
        for (;;) {
            const ShownWrite outcome = save.run(write);
            if (outcome == ShownWrite::Gone)
                TellShownGone(shown, action);
            if (outcome != ShownWrite::Reload)
                return outcome;
            if (!offerOverwrite) {
                ui::Dialogs::msgBox(ShownChangedRefusalText(shown), ui::vbExclamation,
                                    changedTitle);
                return ShownWrite::Reload;
            }
            const QString question = save.conflicts.isEmpty()
                                         ? ShownChangedText(shown, action)
                                         : ShownChangedText(shown, save.conflicts);
            if (ui::Dialogs::msgBox(question, ui::vbYesNo | ui::vbExclamation, changedTitle) !=
                ui::vbYes)
                return ShownWrite::Reload;
            for (auto it = save.conflictsNow.cbegin(); it != save.conflictsNow.cend(); ++it)
                save.accepted.insert(it.key(), it.value());
            if (save.rowsChanged)
                save.acceptedRows = save.rowsNow;
        }
    }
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
                if (action == ShownAction::Delete && shown.isSet())
                    noteDeletedHere(shown.table(), shown.key());
                shown.reread();
                return ShownWrite::Written;
            }
        } // rolled back: no box waits inside the transaction
        if (now == ShownRecord::Now::Gone) {
            TellShownGone(shown, action);
            return ShownWrite::Gone;
        }
        if (!offerOverwrite) {
            ui::Dialogs::msgBox(ShownChangedRefusalText(shown), ui::vbExclamation, changedTitle);
            return ShownWrite::Reload;
        }
        const int answer = ui::Dialogs::msgBox(ShownChangedText(shown, action),
                                               ui::vbYesNo | ui::vbExclamation, changedTitle);
        if (answer != ui::vbYes)
            return ShownWrite::Reload;
    }
}

} // namespace core
