/*
 * Serves a recordset's rows by position, from a snapshot read whole or from a table read in pages
 * by key. SnapshotRows copies SQLite's values into cells and text blocks; a slot ties each
 * position either to a row as read or to a Row of its own, which is used in its place from then
 * on. TablePager reads the keys once, splits a position into page and offset and passes the
 * request to the SnapshotRows of that page. The text helpers at the end rewrite a query so that
 * the row identity comes as column 0, where keepRow() looks for it.
 */
#include "rowsource.h"

#include "convert.h"
#include "statement.h"

#include "platform/jet/connection.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace jet::detail {

// Goes through row(), which may build a whole Row for one value; both sources below override this
// so that a plain read does not.
QVariant RowSource::value(qint64 index, int column, JetType type)
{
    return fromStorage(row(index).values[size_t(column)], type);
}

// The type is asked before the value is fetched, because SQLite leaves the type undefined once a
// fetch has converted the value. Text and blob bytes are a view, not a copy. NULL takes the
// default branch and leaves the kind as StoredValue starts it.
StoredValue storedOf(sqlite3_stmt *statement, int column)
{
    sqlite3_value *v = sqlite3_column_value(statement, column);
    StoredValue stored;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        stored.kind = StoredValue::Kind::Integer;
        stored.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        stored.kind = StoredValue::Kind::Real;
        stored.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT: {
        // The text is fetched before its length, so that the length is that of the UTF-8 form just
        // returned.
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        stored.kind = StoredValue::Kind::Text;
        stored.bytes = QByteArrayView(text, sqlite3_value_bytes(v));
        break;
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(v));
        stored.kind = StoredValue::Kind::Blob;
        stored.bytes = QByteArrayView(data, sqlite3_value_bytes(v));
        break;
    }
    default: break;
    }
    return stored;
}

// Grows when a snapshot runs a query to its end, which includes the pages that TablePager::page()
// reads. Rows put in through keepRow() alone, such as the first page in keys(), are not counted.
thread_local qint64 snapshotRowsKept = 0;

SnapshotRows::SnapshotRows(Statement &query, bool withRowid, int columns)
    : SnapshotRows(withRowid, columns)
{
    while (query.step())
        keepRow(query.handle());
    snapshotRowsKept += qint64(m_slots.size());
}

SnapshotRows::SnapshotRows(bool withRowid, int columns)
    : m_columns(columns)
    , m_withRowid(withRowid)
{}

// Copies the row into the next free cells and its text through keep(), so nothing kept depends on
// the statement after its next step. The row's number is its index in m_rowCells and, with rowids,
// in m_rowids, so these must grow together.
void SnapshotRows::keepRow(sqlite3_stmt *st)
{
    // With the rowid in column 0 the values start one column later: 3 values are read from columns
    // 1 to 3 instead of 0 to 2.
    const int offset = m_withRowid ? 1 : 0;
    const size_t read = m_rowCells.size();
    if (m_rowsFree == 0) {
        // A new block has as many rows as were read so far, within 8 and 256: the blocks hold 8,
        // 8, 16, 32, 64, 128, 256 rows and 256 from there on. Earlier blocks stay where they are,
        // so the pointers in m_rowCells remain valid.
        m_blockRows = std::clamp<size_t>(read, 8, MaxRowsPerBlock);
        m_cells.push_back(std::make_unique_for_overwrite<Cell[]>(m_blockRows * size_t(m_columns)));
        m_rowsFree = m_blockRows;
    }
    Cell *cell = m_cells.back().get() + (m_blockRows - m_rowsFree) * size_t(m_columns);
    --m_rowsFree;
    m_rowCells.push_back(cell);
    if (m_withRowid)
        m_rowids.push_back(sqlite3_column_int64(st, 0));
    for (int c = offset; c < m_columns + offset; ++c, ++cell) {
        // One look-up of the column, then its value read through it.
        sqlite3_value *v = sqlite3_column_value(st, c);
        cell->type = sqlite3_value_type(v);
        // The cells' memory starts uninitialised, so the type, the length and one member of the
        // union must be written for every value, NULL included.
        cell->bytes = 0;
        switch (cell->type) {
        case SQLITE_INTEGER: cell->integer = sqlite3_value_int64(v); break;
        case SQLITE_FLOAT: cell->real = sqlite3_value_double(v); break;
        case SQLITE_TEXT: {
            const unsigned char *text = sqlite3_value_text(v);
            cell->bytes = quint32(sqlite3_value_bytes(v));
            cell->text = keep(text, cell->bytes);
            break;
        }
        case SQLITE_BLOB: {
            const void *data = sqlite3_value_blob(v);
            cell->bytes = quint32(sqlite3_value_bytes(v));
            cell->text = keep(data, cell->bytes);
            break;
        }
        default: cell->integer = 0; break;
        }
    }
    m_slots.push_back(Slot{qint32(read), nullptr});
}

// Needs a snapshot read with rowids. Only the slots are rebuilt; cells and m_rowids keep the order
// of reading. With rows read as 7, 3 and the keys 3, 5, 7, the slots become read row 1, a gone row
// for 5, and read row 0.
void SnapshotRows::arrange(const qint64 *rowids, size_t count)
{
    QHash<qint64, qint32> readOf;
    readOf.reserve(qsizetype(m_rowids.size()));
    for (size_t i = 0; i < m_rowids.size(); ++i)
        readOf.insert(m_rowids[i], qint32(i));
    std::vector<Slot> ordered;
    ordered.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (auto it = readOf.constFind(rowids[i]); it != readOf.constEnd()) {
            ordered.push_back(Slot{*it, nullptr});
        } else {
            // Deleted by someone else since the keys were read.
            auto gone = std::make_unique<Row>();
            gone->rowid = rowids[i];
            gone->gone = true;
            gone->values.resize(size_t(m_columns));
            // The read number -1 is no valid index; it is never used because the readers look at
            // the slot's own Row first.
            ordered.push_back(Slot{-1, gone.get()});
            m_own.push_back(std::move(gone));
        }
    }
    m_slots = std::move(ordered);
}

SnapshotRows::~SnapshotRows() = default;

// Copies the bytes into memory that lives as long as the snapshot and returns where they lie. No
// terminator is added, so the length in the cell must go with the pointer.
const char *SnapshotRows::keep(const void *data, size_t bytes)
{
    static const char empty = 0;
    if (bytes == 0)
        return &empty; // empty text, not Null
    // The limit is a quarter of the largest block, 16384 bytes, so giving up the rest of a block
    // for a new one wastes a bounded amount.
    if (bytes > MaxTextBlock / 4) {
        // A long value gets a block of its own, before the current one.
        auto own = std::make_unique_for_overwrite<char[]>(bytes);
        std::memcpy(own.get(), data, bytes);
        const char *kept = own.get();
        // The last element must stay the block being filled, since m_textBlock and m_textFree
        // describe it. When the list is empty the long value does become the last, but m_textFree
        // is then 0 and the next short value starts a new block.
        m_text.insert(m_text.end() - (m_text.empty() ? 0 : 1), std::move(own));
        return kept;
    }
    if (bytes > m_textFree) {
        // Sizes double from 1024 up to 65536. A first value of 5000 bytes takes 1024 through 2048
        // and 4096 to 8192; values that get here are at most 16384 bytes, so the loop stays within
        // the largest size.
        m_textBlock = std::clamp<size_t>(m_textBlock * 2, 1024, MaxTextBlock);
        while (m_textBlock < bytes)
            m_textBlock *= 2;
        m_text.push_back(std::make_unique_for_overwrite<char[]>(m_textBlock));
        m_textFree = m_textBlock;
    }
    // The used part lies at the front: with 1024 bytes in the block and 1000 free, the next value
    // goes to offset 24.
    char *at = m_text.back().get() + (m_textBlock - m_textFree);
    std::memcpy(at, data, bytes);
    m_textFree -= bytes;
    return at;
}

const SnapshotRows::Cell *SnapshotRows::cells(qint32 read) const
{
    return m_rowCells[size_t(read)];
}

// Text and bytes are copied, so the QVariant does not depend on the snapshot's memory.
QVariant SnapshotRows::raw(const Cell &cell)
{
    switch (cell.type) {
    case SQLITE_INTEGER: return QVariant(qlonglong(cell.integer));
    case SQLITE_FLOAT: return QVariant(cell.real);
    case SQLITE_TEXT: return QVariant(QString::fromUtf8(cell.text, cell.bytes));
    case SQLITE_BLOB: return QVariant(QByteArray(cell.text, cell.bytes));
    default: return QVariant();
    }
}

// The first call for a position builds its Row from the cells, and later calls give the same one.
// From then on value() reads that Row and stored() gives nothing, even if the Row was not changed.
// The reference outlives changes to m_slots, because m_own holds the Row on the heap.
Row &SnapshotRows::row(qint64 index)
{
    Slot &slot = m_slots[size_t(index)];
    if (!slot.row) {
        auto row = std::make_unique<Row>();
        const Cell *first = cells(slot.read);
        row->values.reserve(size_t(m_columns));
        for (int c = 0; c < m_columns; ++c)
            row->values.push_back(raw(first[c]));
        // The rowid is found by the read number, not by the position: arrange() and remove()
        // change the slots but leave m_rowids alone.
        if (!m_rowids.empty())
            row->rowid = m_rowids[size_t(slot.read)];
        slot.row = row.get();
        m_own.push_back(std::move(row));
    }
    return *slot.row;
}

// Numbers and text are converted straight from the cell without a QVariant of the raw value in
// between; a blob goes through raw().
QVariant SnapshotRows::value(qint64 index, int column, JetType type)
{
    const Slot &slot = m_slots[size_t(index)];
    if (slot.row)
        return fromStorage(slot.row->values[size_t(column)], type);
    const Cell &cell = cells(slot.read)[column];
    switch (cell.type) {
    case SQLITE_INTEGER: return fromStorageInteger(cell.integer, type);
    case SQLITE_FLOAT: return fromStorageReal(cell.real, type);
    case SQLITE_TEXT: return fromStorageText(cell.text, cell.bytes, type);
    case SQLITE_NULL: return {};
    default: return fromStorage(raw(cell), type);
    }
}

// Inlined where a row's values are read one after another.
[[gnu::always_inline]] inline StoredValue SnapshotRows::storedOf(const Cell &cell)
{
    StoredValue v;
    switch (cell.type) {
    case SQLITE_INTEGER:
        v.kind = StoredValue::Kind::Integer;
        v.integer = cell.integer;
        break;
    case SQLITE_FLOAT:
        v.kind = StoredValue::Kind::Real;
        v.real = cell.real;
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        v.kind = cell.type == SQLITE_TEXT ? StoredValue::Kind::Text : StoredValue::Kind::Blob;
        v.bytes = QByteArrayView(cell.text, qsizetype(cell.bytes));
        break;
    default: break;
    }
    return v;
}

// A row of its own may hold values that differ from its cells, so nothing is given for it and the
// caller has to use value().
std::optional<StoredValue> SnapshotRows::stored(qint64 index, int column)
{
    const Slot &slot = m_slots[size_t(index)];
    if (slot.row)
        return std::nullopt;
    return storedOf(cells(slot.read)[column]);
}

bool SnapshotRows::storedRow(qint64 index, std::vector<StoredValue> &values)
{
    // The check comes before `values` is resized, so a refusal leaves the caller's vector as it
    // was.
    const Slot &slot = m_slots[size_t(index)];
    if (slot.row)
        return false;
    const Cell *first = cells(slot.read);
    values.resize(size_t(m_columns));
    for (int c = 0; c < m_columns; ++c)
        values[size_t(c)] = storedOf(first[c]);
    return true;
}

// The new row has no cells, only a Row of its own, and takes the last position, which is therefore
// known at once.
std::optional<qint64> SnapshotRows::append(Row row)
{
    auto own = std::make_unique<Row>(std::move(row));
    m_slots.push_back(Slot{-1, own.get()});
    m_own.push_back(std::move(own));
    return count() - 1;
}

TablePager::TablePager(Connection &connection, QString rowsSql, Statement rows, QString table,
                       int columnCount, QString jetSql, std::vector<sql::Parameter> parameters)
    : m_connection(connection)
    , m_rowsSql(std::move(rowsSql))
    , m_rowsQuery(std::move(rows))
    , m_table(std::move(table))
    , m_columnCount(columnCount)
    , m_jetSql(std::move(jetSql))
    , m_parameters(std::move(parameters))
{}

// Reads the keys on the first call and gives the same list afterwards, changed only by remove()
// and append(). The whole query is stepped through for its keys, but values are kept for the first
// 200 rows only.
const std::vector<qint64> &TablePager::keys()
{
    if (!m_keys) {
        // Prepared again when the connection was closed and opened since.
        sqlite3 *db = m_connection.openHandle();
        if (!m_rowsQuery || sqlite3_db_handle(m_rowsQuery->handle()) != db) {
            m_rowsQuery.emplace(Statement::cached(db, m_rowsSql, m_jetSql));
            m_rowsQuery->bind(m_parameters);
        }
        std::vector<qint64> keys;
        auto first = std::make_unique<SnapshotRows>(true, m_columnCount);
        while (m_rowsQuery->step()) {
            keys.push_back(m_rowsQuery->columnInt(0));
            if (keys.size() <= size_t(PageSize))
                first->keepRow(m_rowsQuery->handle());
        }
        // Giving up the statement here ends its read of the file; the later pages are fetched by
        // key and do not need it.
        m_rowsQuery.reset();
        // Rows this recordset added before: at their place when the query gives them,
        // else at the end, as a static recordset keeps its new rows.
        const size_t queried = keys.size();
        for (const Row &row : m_added)
            if (std::find(keys.begin(), keys.end(), *row.rowid) == keys.end())
                keys.push_back(*row.rowid);
        m_added.clear();
        m_keys = std::move(keys);
        // The first page is kept only if it holds all the keys of page 0. With 150 rows from the
        // query and one added key, page 0 has 151 keys but only 150 rows were read, so it is left
        // to page() to read by key. With 200 or more from the query, added keys fall on later
        // pages.
        if (queried == m_keys->size() || queried >= size_t(PageSize)) {
            m_pages[0] = std::move(first);
            m_pageOrder.push_back(0);
        }
    }
    return *m_keys;
}

qint64 TablePager::count()
{
    return qint64(keys().size());
}

// Gives the page from those kept, or reads it by its slice of the keys. The reference, and that of
// a Row in it, lasts only until the page is dropped by later reads, remove() or append().
SnapshotRows &TablePager::page(qint64 pageNumber)
{
    if (auto it = m_pages.find(pageNumber); it != m_pages.end()) {
        // Moves the page to the end of the order, so that the front is the one unused for longest.
        if (m_pageOrder.back() != pageNumber) {
            std::erase(m_pageOrder, pageNumber);
            m_pageOrder.push_back(pageNumber);
        }
        return *it->second;
    }
    const std::vector<qint64> &all = keys();
    const size_t first = size_t(pageNumber) * PageSize;
    // The last page may be short: with 450 keys, page 2 covers the keys 400 to 449.
    const size_t last = std::min(all.size(), first + PageSize);

    QString list;
    list.reserve(int(last - first) * 8);
    for (size_t i = first; i < last; ++i) {
        if (i > first)
            list += QLatin1Char(',');
        list += QString::number(all[i]);
    }
    Statement query(
        m_connection.openHandle(),
        QStringLiteral("SELECT _rowid_, * FROM %1 WHERE _rowid_ IN (%2)").arg(m_table, list),
        m_jetSql);
    auto rows = std::make_unique<SnapshotRows>(query, true, m_columnCount);
    // An IN list promises no order and skips rows that no longer exist, so the rows are put back
    // in step with the keys before a position may be looked up.
    rows->arrange(all.data() + first, last - first);
    if (m_pageOrder.size() >= PagesKept) {
        m_pages.erase(m_pageOrder.front());
        m_pageOrder.erase(m_pageOrder.begin());
    }
    m_pageOrder.push_back(pageNumber);
    return *(m_pages[pageNumber] = std::move(rows));
}

Row &TablePager::row(qint64 index)
{
    // Position 450 is row 50 of page 2.
    return page(index / PageSize).row(index % PageSize);
}

QVariant TablePager::value(qint64 index, int column, JetType type)
{
    return page(index / PageSize).value(index % PageSize, column, type);
}

std::optional<StoredValue> TablePager::stored(qint64 index, int column)
{
    return page(index / PageSize).stored(index % PageSize, column);
}

bool TablePager::storedRow(qint64 index, std::vector<StoredValue> &values)
{
    return page(index / PageSize).storedRow(index % PageSize, values);
}

// The keys must have been read already. Every later row moves up by one and crosses page borders
// (key 200 moves into page 0), so all pages are dropped and read again when needed.
void TablePager::remove(qint64 index)
{
    std::vector<qint64> &all = *m_keys;
    all.erase(all.begin() + index);
    m_pages.clear();
    m_pageOrder.clear();
}

// The row must carry its rowid. Before the keys are read it waits in m_added, where added() finds
// it; afterwards only its key is kept, and its values are read from the table with its page.
std::optional<qint64> TablePager::append(Row row)
{
    if (!m_keys) {
        m_added.push_back(std::move(row));
        return std::nullopt;
    }
    m_keys->push_back(*row.rowid);
    const qint64 index = qint64(m_keys->size()) - 1;
    // Only the last page can hold the new row; read it again when it is next needed.
    m_pages.erase(index / PageSize);
    // The order list must name the same pages as m_pages, or a page no longer held would count
    // towards the limit.
    std::erase(m_pageOrder, index / PageSize);
    return index;
}

// Finds rows only until keys() has run, which empties m_added; the pointer is also lost when
// another append() makes the vector grow.
Row *TablePager::added(qint64 rowid)
{
    for (Row &row : m_added)
        if (row.rowid == rowid)
            return &row;
    return nullptr;
}

// Reads the keys if they are not known yet, which gives the waiting rows their positions. A rowid
// that is not among them gives count(), the position of EOF.
qint64 TablePager::indexOfAdded(qint64 rowid)
{
    const std::vector<qint64> &all = keys();
    const auto it = std::find(all.begin(), all.end(), rowid);
    return it == all.end() ? qint64(all.size()) : qint64(it - all.begin());
}

namespace {

// Where the keyword `word` stands at the top level of `sql` (outside quotes, brackets
// and parentheses), searching from `from`; -1 when it does not.
qsizetype topLevelKeyword(const QString &sql, QLatin1String word, qsizetype from)
{
    int depth = 0;
    const qsizetype n = sql.size();
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = from; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            // A doubled quote needs no case of its own: in 'it''s' the scan ends at the second
            // quote and the next turn opens a new quoted part at the third. An unclosed quote runs
            // to the end, and the result is -1.
            for (++i; i < n && sql.at(i) != close; ++i) {
            }
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && (i == 0 || !isNameChar(sql.at(i - 1))) &&
                 QStringView(sql).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
                 (i + word.size() >= n || !isNameChar(sql.at(i + word.size()))))
            return i;
    }
    return -1;
}

// The position just after a leading SELECT, or -1.
qsizetype afterSelect(const QString &sql)
{
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    if (QStringView(sql).mid(i, 6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0)
        return -1;
    i += 6;
    // The word must end here, so SELECTED is refused, and so is SELECT* without a space.
    if (i < sql.size() && !sql.at(i).isSpace())
        return -1;
    return i;
}

} // namespace

namespace {

// Turns SELECT T.* FROM T WHERE x into SELECT T._rowid_, T.* FROM T WHERE x, and a bare * gets a
// plain _rowid_. A list with a comma or without the star gives nothing. The text from FROM on is
// taken over unchanged, so the order and the parameters stay the same.
std::optional<QString> makeRowsQuery(const QString &selectSql)
{
    const qsizetype start = afterSelect(selectSql);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = topLevelKeyword(selectSql, QLatin1String("FROM"), start);
    if (from < 0)
        return std::nullopt;
    const QString list = selectSql.mid(start, from - start).trimmed();
    QString key;
    if (list == QLatin1String("*"))
        key = QStringLiteral("_rowid_");
    else if (list.endsWith(QLatin1String(".*")) && !list.contains(QLatin1Char(',')))
        key = list.left(list.size() - 1) + QStringLiteral("_rowid_");
    else
        return std::nullopt;
    return QStringLiteral("SELECT ") + key + QStringLiteral(", ") + list + QLatin1Char(' ') +
           selectSql.mid(from);
}

} // namespace

std::optional<QString> rowsQueryFor(const QString &selectSql)
{
    // A program opens the same few tables again and again: each text is read once.
    thread_local QHash<QString, std::optional<QString>> made;
    if (const auto it = made.constFind(selectSql); it != made.constEnd())
        return *it;
    // Emptying the whole cache at 256 texts bounds its memory; a text dropped this way is just
    // worked out again. Refused queries are remembered too, as an empty optional.
    if (made.size() >= 256)
        made.clear();
    return *made.insert(selectSql, makeRowsQuery(selectSql));
}

std::optional<QString> withRowid(const QString &selectSql)
{
    const qsizetype start = afterSelect(selectSql);
    if (start < 0)
        return std::nullopt;
    // The position is that of the space after SELECT, which then separates the rest: SELECT a FROM
    // T becomes SELECT _rowid_ AS jet_rowid_, a FROM T.
    return selectSql.left(start) + QStringLiteral(" _rowid_ AS jet_rowid_,") + selectSql.mid(start);
}

} // namespace jet::detail
