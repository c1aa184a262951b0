#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

class QWidget;

// The one rule of every window that writes, deletes or moves a record it shows: the
// window keeps what the row held when it was shown (a ShownRecord, taken by the row's
// key), and the write goes through writeShown(), which reads the row again by its key
// inside the write's transaction before anything is written. A row deleted meanwhile
// (another workstation) is told by name and nothing is written. A save stores only the
// columns whose value the user changed since the row was shown: the others keep what the
// row holds now, whoever changed them; a column changed both here and on another
// workstation is asked about by name. Nothing is ever written over another workstation's
// change in silence. Whether the user changed a column is decided where the user changes
// it: the box that shows it, against what the window put there (showsIn()).
namespace core {

class ShownRecord
{
public:
    ShownRecord() = default;

    // Reads the row of `table` whose `keyColumn` holds `key` (a number or a text), as
    // the window shows it now. `nameColumns` are the columns whose values, joined by a
    // space, name the row in the messages; `kind` is the record as the messages name it
    // ("location", "class"). `compared` lists the columns a change of which counts
    // (the window's own fields); empty: every column. Failures of the engine reach the
    // caller.
    static ShownRecord read(const QString &kind, const QString &table, const QString &keyColumn,
                            const QVariant &key, const QStringList &nameColumns,
                            const QStringList &compared = {});

    // Whether a row was taken (read() was called), and whether it was there then.
    bool isSet() const { return !m_table.isEmpty(); }
    bool found() const { return m_found; }
    QVariant key() const { return m_key; }
    QString kind() const { return m_kind; }
    QString table() const { return m_table; }
    // The row's value as shown (a column of any case); invalid when the row was not there.
    QVariant value(const QString &column) const;
    // The row's name as shown ("Deep End"), empty when it has none.
    QString name() const;

    // How the row is now against what was shown.
    enum class Now { Same, Changed, Gone };
    // Reads the row again by its key; the name follows what is read when the row is there.
    Now compare() const;
    // Takes the row again as it is now (after a write, or to show it anew).
    void reread();

    // What the window showed of a column when that came from elsewhere than the row
    // read (a list filled earlier): the row is compared with it, and the column's boxes
    // are taken as showing it now.
    void setShown(const QString &column, const QVariant &value);
    // Rows of another table that the window shows as part of the record (an
    // assessment's results): `sql` selects them in a fixed order; they are taken now, and
    // compare() counts any difference in them as a change of the record.
    void withRows(const QString &sql);
    // The box that shows a column, and the caption the window gives it ("Program cost:";
    // none: the label whose buddy the box is, else a tick's own text, else the name a
    // screen reader gives the box). What the box holds when this is called is taken for what the window put
    // there: at a save the column is the user's only when its box holds another text by
    // then, whatever the window's write stores; so a box that cannot show the stored value
    // exactly (line ends, decimals, a time of day) leaves it as stored unless the user
    // edits it. The questions name the column by its caption. Called once the window has
    // filled the box; a column shown in several boxes (option buttons) is the user's when
    // any of them changed. A column with no box is the user's when the write stores
    // another value than the one shown.
    void showsIn(const QString &column, QWidget *box, const QString &caption = {});
    // Takes what every box of showsIn() holds now for what the window put there (a save's
    // write does it once committed; a window that shows a record anew in the same boxes).
    void boxesShown();
    // Whether the user changed the column's box since the window filled it; none when the
    // record knows no box of it.
    std::optional<bool> typedIn(const QString &column) const;
    // How the messages name a column: its box's caption without the colon, else its name.
    QString columnCaption(const QString &column) const;
    // How the messages show a value of a column that the window shows as something else
    // than the value (a family by its contact's name, not its number).
    void showsValueAs(const QString &column, const std::function<QString(const QVariant &)> &text);
    // A value of the column as the messages show it.
    QVariant valueText(const QString &column, const QVariant &value) const;

    // The name the messages give when the row was not there to name it (its list entry).
    void setName(const QString &name) { m_fallbackName = name; }

    // The same row as shown, compared on those columns alone (a write of part of what
    // the window shows).
    ShownRecord comparing(const QStringList &columns) const;

    // Forgets the row (a window showing no record, or a new one being added).
    void clear() { *this = ShownRecord(); }

private:
    friend struct SettledSave;
    QString m_kind, m_table, m_keyColumn;
    QString m_rowsSql, m_rows; // withRows(): the statement and the rows as taken
    QVariant m_key;
    QStringList m_nameColumns, m_compared;
    QVariantMap m_values; // by upper-case column name
    QMap<QString, QString> m_names; // the columns' own spellings, by upper-case name
    QString m_fallbackName;
    bool m_found = false;
    struct Box
    {
        QPointer<QWidget> box;
        QString shown;   // what the window put there
        QString caption; // given by the window; empty: the box's label
    };
    QMultiMap<QString, Box> m_boxes; // by upper-case column name
    QMap<QString, std::function<QString(const QVariant &)>> m_valueTexts; // showsValueAs()
};

// What a write of a shown record became.
enum class ShownWrite {
    Written,  // written and committed; the record is taken again as now stored
    Refused,  // the write itself gave up (its own refusal, already told or to be told)
    Gone,     // deleted meanwhile: told; nothing written, the window keeps what was typed
    Reload,   // changed meanwhile and the user chose to see it as it is now
};

// What the write does to the record, for its messages.
enum class ShownAction { Save, Delete, Change };

// Runs `write` inside one transaction (DbTransaction; a write that opens its own
// nests in it), after reading the shown record again by its key in that transaction.
// `write` gives false to give up (its transaction is rolled back and Refused given). It
// may run again after a question (the run before rolled back), so it keeps nothing of a
// run in what the next one reads.
//  - gone: rolled back, then a warning names the record and says nothing was written;
//  - a save (ShownAction::Save) of a record that was there when shown: `write` runs as
//    the window writes (every column it shows, say), then the row is settled column by
//    column (those compared, or all) against what was shown, what the row held just
//    before the write, and what the write stored. A column whose box the user left alone
//    (showsIn()), or without a box one whose stored value is the shown one (Null and
//    empty text are one value), was not changed by the user and gets back what the row
//    held before the write, so a change made elsewhere stays and a save with nothing
//    typed changes none of them. A column the user changed is kept; when another
//    workstation changed it too, to another value, the write is rolled back and the user
//    is asked, each such column named (by its caption) with its value now: Yes writes again
//    (a column changed once more while the question waited is asked about again), No
//    gives Reload. Changed rows of withRows() are asked about the same way. After the
//    commit the record is taken as the window wrote it: what it shows (but for columns
//    kept to another workstation's values, see whenShownKeptElsewhere());
//  - any other action on a changed record: rolled back, then the user is asked whether to
//    go ahead over those changes (Yes: read again and written in a new transaction) or
//    to see the record as it is now (No: Reload, the caller shows it again).
// A record not taken (isSet() false: a new record) is written without a check. An error
// raised by `write` or the engine rolls everything back and reaches the caller.
// With `offerOverwrite` false a change asked about is only told (nothing is written,
// Reload given): for an action whose ground the change took away (a member moved to
// another family is not one of this family to remove).
ShownWrite writeShown(ShownRecord &shown, ShownAction action, const std::function<bool()> &write,
                      bool offerOverwrite = true);

// A step of a write that copies what a shown record's row holds to other rows (a family's
// contact details to its members): inside a save of writeShown() it runs, in the same
// transaction, once the row is settled (a value changed elsewhere and left alone here is
// what is copied); anywhere else at once.
void whenShownSettled(const std::function<void()> &step);
// Inside a save's write (or a step of whenShownSettled()): a value of another row than the
// record's that the save writes (an employee's account link, a member's copy of the
// family's address), which the window showed as `shown`; `now` is what that row holds and
// `written` what the save would store there. Changed on another workstation since it was
// shown (now is not shown) to another value than `written`, it is asked about as a column
// of the record is, named `caption` in the window's words: false is given, the value is
// not to be written and the save ends in the question (nothing written); a Yes runs the
// write again, which may then write over that very value. `id` tells the value from the
// others of the save. True: the value may be written. Outside a save: true.
bool shownValueWritable(const QString &id, const QString &caption, const QVariant &shown,
                        const QVariant &now, const QVariant &written);
// Told by a save's write how the window shows what the file holds: once the save has
// committed, when columns the user left alone were kept to the values another workstation
// wrote, `show` gets those columns (their own spelling) with the values the row holds, and
// the window shows them (or the whole record as stored). The shown record is then taken as
// stored, so a later save compares with what the window shows. A window that tells none
// keeps showing what it wrote, and its shown record stays as the window wrote it. Nothing
// outside a save.
void whenShownKeptElsewhere(const std::function<void(const QVariantMap &)> &show);
// Told by a save's write that changes the key of the row it writes (a renamed day
// pattern): the row is settled under its new key. Nothing outside a save.
void shownKeyChanged(const QVariant &key);

// A new name refused as another row's: taken by a row added on another workstation since the
// window checked the name (`kind` the record as the messages name it), or held by another row
// as the file's unique index tells when it refuses the write.
QString NameAddedElsewhereText(const QString &kind, const QString &name);
QString NameTakenText(const QString &kind, const QString &name);

// The messages of the rule, as told; for the tests and for windows that tell the same
// things outside a write (a row found gone when it is clicked in a list).
QString ShownGoneText(const ShownRecord &shown, ShownAction action);
QString ShownChangedText(const ShownRecord &shown, ShownAction action);
// The question of a save whose columns were changed here and on another workstation:
// `fields` names each (as the window's caption does) and its value now.
QString ShownChangedText(const ShownRecord &shown, const QVariantMap &fields);
QString ShownChangedRefusalText(const ShownRecord &shown);
// A row this workstation deleted (through one of its windows): a window still showing it
// is told it was deleted in another window, not on another workstation. A delete through
// writeShown() is noted by it; one written otherwise is noted by its writer once committed.
// A row read again under that key (ShownRecord::read) is a new one: the note is dropped.
void noteDeletedHere(const QString &table, const QVariant &key);
bool deletedHere(const QString &table, const QVariant &key);
// Tells the record is gone (a warning titled "Oops!").
void TellShownGone(const ShownRecord &shown, ShownAction action);
// The record as an open window named `form` shows it, when one shows the record of
// `key`: for a write confirmed in another window (the delete confirmation) on what the
// window showed. A window offers it by a Q_INVOKABLE shownRecord() giving a QVariant
// that holds a ShownRecord. Not set when no such window shows that record.
ShownRecord ShownByWindow(const QString &form, const QVariant &key);
// Tells that the record of a list's entry, chosen by the key the entry keeps, is no
// longer in the file: the list is to be filled again (a warning titled "Oops!").
void TellListEntryGone(const QString &kind, const QString &entry);
// Tells that the text in a list's line (`typed`, empty when none) is none of the list's
// entries: nothing is opened, and the user is asked to choose one (a warning titled "Oops!").
void TellNotInList(const QString &kind, const QString &typed);

} // namespace core

Q_DECLARE_METATYPE(core::ShownRecord)
