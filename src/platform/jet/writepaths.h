#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

// Where a write statement goes in the file's b-trees, found from the statement and the pages
// themselves (SQLite's file format), so that the pages on its way can be read side by side
// before SQLite walks them one at a time.
namespace jet::detail {

// A value as the trees order it: nulls first, then numbers, then texts; a value the
// statement computes (a function, an expression) is not known and taken to come last.
struct KeyValue
{
    enum class Kind { Null, Number, Text, Unknown };
    Kind kind = Kind::Unknown;
    double number = 0;
    QByteArray text;
};

// What a write statement changes: a new row of `table` with its columns' values (names in
// lower case; or new rows from a query, with the values it gives as literals), or the row
// of `table` whose `column` equals `values[0]` (an update or deletion by one key). Nothing
// for any other statement.
struct WriteTarget
{
    enum class Kind { None, Insert, RowByKey };
    Kind kind = Kind::None;
    QByteArray table;
    std::vector<std::pair<QByteArray, KeyValue>> values;
    // New rows from a query (INSERT ... SELECT): a value given as a literal is every row's,
    // an Unknown one may be another in each.
    bool fromQuery = false;
};

// Read from the statement's text as SQLite runs it (its parameters in place).
WriteTarget writeTargetOf(const QByteArray &sql);

// The columns (in lower case) that an index's entries must have non-null, read from the
// statement that made it: none for an index of every row; nullopt for a partial index whose
// condition is anything but such columns joined by AND ("a" IS NOT NULL AND "b" NOTNULL).
std::optional<std::vector<QByteArray>> indexNeedsNotNull(const QByteArray &createIndexSql);

// A literal as SQL writes it (a number, a quoted text, NULL); Unknown for anything else.
KeyValue literalValue(const QByteArray &sql);

// One column of an index, as it orders its entries.
struct IndexColumn
{
    bool noCase = false;
    bool descending = false;
};

// The child of an interior page of a table's b-tree (the page's bytes, its b-tree header at
// `headerAt`) that holds `rowKey` (nullopt-like `last`: past every key); 0 for a leaf or a
// page that cannot be read.
quint32 tableChildFor(const QByteArray &page, int headerAt, qint64 rowKey, bool last);

// The child of an interior page of an index's b-tree where a new entry with those values
// goes (after the entries equal to it: a new row's key is the highest); 0 for a leaf or a
// page that cannot be read.
quint32 indexChildFor(const QByteArray &page, int headerAt, const std::vector<KeyValue> &values,
                      const std::vector<IndexColumn> &columns);

// SQLite's file format: the big-endian number of `bytes` bytes at p; the varint at p, none
// past `end` (`length` its bytes, 0 when it runs past `end`).
quint32 bigEndianAt(const uchar *p, int bytes);
quint64 varintAt(const uchar *p, const uchar *end, int &length);

// Every child of an interior b-tree page (the right-most first); none for a leaf.
std::vector<quint32> allChildren(const QByteArray &page, int headerAt);

// Whether a new entry with those values (and a row key) does not fit on an index's leaf
// page (its b-tree header at `headerAt`), so that SQLite splits it: the entry's size
// reckoned from its values, the page's free bytes from its header and free blocks. False
// for a page that is not an index's leaf, or a value whose size is not known.
bool entryOverflowsLeaf(const QByteArray &leaf, int headerAt, const std::vector<KeyValue> &values);

// Whether an index's leaf (its b-tree header at `headerAt`) would not hold another entry the
// size of its largest: where entries alike go (growing keys at a tree's end, a key's run),
// the next one splits it. False for a page that is not an index's leaf.
bool likeEntryOverflowsLeaf(const QByteArray &leaf, int headerAt);

// The pages SQLite reads beside `child` of an interior page `parent` as it splits that
// child: its neighbours among the parent's children (up to two, the child left out); none
// when the child is not one of the parent's.
std::vector<quint32> splitNeighbours(const QByteArray &parent, int headerAt, quint32 child);

} // namespace jet::detail
