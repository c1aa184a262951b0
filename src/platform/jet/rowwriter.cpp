/*
 * Turns the edits of one recordset row into parameterised UPDATE, INSERT and DELETE statements on
 * the tables behind its columns. Updates and deletes take a condition from locate() (the key, or
 * the rowid), which unchanged() widens with the values as read, so a row altered meanwhile matches
 * nothing and a change count of 0 becomes a conflict. Updates and inserts then read the stored row
 * back into the Row. The recordset's fields, a row's values and the assigned values are parallel
 * lists: one index means the same column in each.
 */
#include "rowwriter.h"

#include "busywait.h"
#include "statement.h"

#include "platform/jet/sql/error.h"

#include <sqlite3.h>

namespace jet::detail {

namespace {

[[noreturn]] void conflict(const QString &statement)
{
    throw Error(err::WriteConflict,
                QStringLiteral("Row cannot be located for updating. Some values may have been "
                               "changed since it was last read."),
                statement);
}

[[noreturn]] void noKey(const QString &statement)
{
    throw Error(err::NotUpdatable,
                QStringLiteral("Insufficient key column information for updating or refreshing."),
                statement);
}

// A text given to a column longer than the column's declared size is refused, as the
// statements refuse it (jet_fit): nothing of the write is done.
void refuseTooLong(const std::vector<sql::ResultColumn> &fields,
                   const std::vector<std::optional<QVariant>> &assigned, const QString &statement)
{
    for (size_t i = 0; i < assigned.size() && i < fields.size(); ++i) {
        const sql::ResultColumn &f = fields[i];
        // Null values, computed columns and columns without a declared size pass. The length is
        // QString's, in UTF-16 units: with a size of 5, "abcde" passes and "abcdef" is refused,
        // and a character outside the basic plane counts as two.
        if (!assigned[i] || f.type != JetType::Text || f.size <= 0 || f.baseColumn.isEmpty() ||
            assigned[i]->isNull())
            continue;
        if (assigned[i]->toString().size() > f.size)
            throw Error(err::FieldTooSmall, FieldTooSmallText(), statement);
    }
}

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// The catalog and the field list are kept by reference and the connection by pointer, so the
// caller must keep them alive as long as the writer.
RowWriter::RowWriter(sqlite3 *db, const FileCatalog &catalog,
                     const std::vector<sql::ResultColumn> &fields, QString table, bool hasRowid,
                     QString jetSql)
    : m_db(db)
    , m_catalog(catalog)
    , m_fields(fields)
    , m_table(std::move(table))
    , m_hasRowid(hasRowid)
    , m_jetSql(std::move(jetSql))
{}

// Gives the indexes in ascending order and leaves out fields without a base column. The read-back
// code maps result columns to fields by their position in this list, so its order must stay the
// same between building a statement and reading it.
std::vector<int> RowWriter::fieldsOf(const QString &table) const
{
    std::vector<int> result;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (same(m_fields[i].baseTable, table) && !m_fields[i].baseColumn.isEmpty())
            result.push_back(int(i));
    return result;
}

QString RowWriter::realName(const QString &table) const
{
    return quoteName(m_catalog.tableName(table).value_or(table));
}

// True only when the table has a primary key and the recordset selects each column of it. With a
// key of (A, B) and only A selected it is false, as A alone could match several rows; a table
// unknown to the catalog or without a key gives false too.
bool RowWriter::keyComplete(const QString &table) const
{
    const auto columns = m_catalog.columns(table);
    if (!columns)
        return false;
    bool any = false;
    for (const Column &c : *columns) {
        if (!c.primaryKey)
            continue;
        any = true;
        bool selected = false;
        for (int f : fieldsOf(table))
            selected = selected || same(m_fields[size_t(f)].baseColumn, c.name);
        if (!selected)
            return false;
    }
    return any;
}

std::optional<RowWriter::Locator> RowWriter::locate(const QString &table,
                                                    const std::vector<QVariant> &values,
                                                    const std::optional<qint64> &rowid) const
{
    Locator at;
    if (keyComplete(table)) {
        const auto columns = m_catalog.columns(table);
        for (const Column &c : *columns) {
            if (!c.primaryKey)
                continue;
            for (int f : fieldsOf(table)) {
                if (!same(m_fields[size_t(f)].baseColumn, c.name))
                    continue;
                // IS instead of = lets a null key value match a null in the table, where = would
                // match no row. A key of Id and Line gives "Id IS ? AND Line IS ?", with the
                // values pushed in the same order.
                at.where += (at.where.isEmpty() ? QString() : QStringLiteral(" AND ")) +
                            quoteName(c.name) + QStringLiteral(" IS ?");
                at.values.push_back(values[size_t(f)]);
                // A key column selected twice gives one condition, so placeholders and values stay
                // equal in number.
                break;
            }
        }
        return at;
    }
    // The rowid a row carries belongs to the query's single table, so it can't find a row in
    // another one.
    if (m_hasRowid && rowid && same(table, m_table)) {
        at.where = QStringLiteral("_rowid_ = ?");
        at.values.push_back(*rowid);
        return at;
    }
    return std::nullopt;
}

RowWriter::Locator RowWriter::unchanged(const QString &table, const Row &row) const
{
    // A row marked as gone is a conflict at once, before any SQL is built.
    if (row.gone)
        conflict(m_jetSql);
    auto at = locate(table, row.values, row.rowid);
    if (!at)
        noKey(m_jetSql);
    for (int f : fieldsOf(table)) {
        // The explicit BINARY collation makes a change of case alone count as a change, even on a
        // column declared with a case-blind collation. Key columns appear a second time here,
        // which only repeats their condition.
        at->where += QStringLiteral(" AND ") + quoteName(m_fields[size_t(f)].baseColumn) +
                     QStringLiteral(" IS ? COLLATE BINARY");
        at->values.push_back(row.values[size_t(f)]);
    }
    return *at;
}

qint64 RowWriter::run(const QString &sql, const std::vector<QVariant> &values) const
{
    Statement statement = Statement::cached(m_db, sql, m_jetSql);
    for (size_t i = 0; i < values.size(); ++i)
        statement.bind(int(i) + 1, values[i]);
    statement.run();
    // The count belongs to the last completed insert, update or delete on the connection, so it
    // has to be read before another write runs there.
    return sqlite3_changes64(m_db);
}

void RowWriter::reread(const QString &table, const Locator &at, Row &row) const
{
    const std::vector<int> fields = fieldsOf(table);
    QStringList columns;
    for (int f : fields)
        columns << quoteName(m_fields[size_t(f)].baseColumn);
    // The rowid takes result column 0, which is why the field at position i is read from column i
    // + 1 below.
    Statement statement =
        Statement::cached(m_db,
                          QStringLiteral("SELECT _rowid_, %1 FROM %2 WHERE %3")
                              .arg(columns.join(QLatin1String(", ")), realName(table), at.where),
                          m_jetSql);
    for (size_t i = 0; i < at.values.size(); ++i)
        statement.bind(int(i) + 1, at.values[i]);
    // When no row matches, the row keeps the values it came with.
    if (!statement.step())
        return;
    if (m_hasRowid && same(table, m_table))
        row.rowid = statement.columnInt(0);
    for (size_t i = 0; i < fields.size(); ++i)
        row.values[size_t(fields[i])] = statement.column(int(i) + 1);
    // Ends the read after its first row, so that the cached statement isn't left open on the
    // table.
    statement.reset();
}

void RowWriter::update(Row &row, const std::vector<std::optional<QVariant>> &assigned)
{
    // Checked before the savepoint opens, so a refused text reaches no table.
    refuseTooLong(m_fields, assigned, m_jetSql);
    QStringList tables;
    for (size_t i = 0; i < assigned.size(); ++i)
        if (assigned[i] && !tables.contains(m_fields[i].baseTable, Qt::CaseInsensitive))
            tables << m_fields[i].baseTable;
    if (tables.isEmpty())
        return;

    WriteSavepoint write(m_db, QStringLiteral("jet_write"));
    // The new values gather in a copy, and the caller's row is replaced only after write.end(). An
    // exception on the way leaves that row as it was read.
    Row written = row;
    for (const QString &table : tables) {
        // Built from the row as read, not from the copy: the condition must hold the old values,
        // the key's included, even when the key itself is being changed.
        const Locator at = unchanged(table, row);
        QStringList sets;
        std::vector<QVariant> values;
        for (int f : fieldsOf(table)) {
            if (!assigned[size_t(f)])
                continue;
            sets << quoteName(m_fields[size_t(f)].baseColumn) + QStringLiteral(" = ?");
            values.push_back(*assigned[size_t(f)]);
            written.values[size_t(f)] = *assigned[size_t(f)];
        }
        // Placeholders are numbered from left to right, so the SET values come before those of the
        // condition. Renaming row 7, read as 'Ann', to 'Eve' gives "SET Name = ? WHERE Id IS ? AND
        // Id IS ? AND Name IS ?", bound to 'Eve', 7, 7, 'Ann'.
        values.insert(values.end(), at.values.begin(), at.values.end());
        if (run(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(realName(table), sets.join(QLatin1String(", ")), at.where),
                values) == 0)
            conflict(m_jetSql);
        // Read back what the table holds now, found by the key as written.
        if (const auto now = locate(table, written.values, written.rowid))
            reread(table, *now, written);
    }
    write.end();
    row = std::move(written);
}

Row RowWriter::insert(const std::vector<std::optional<QVariant>> &assigned)
{
    refuseTooLong(m_fields, assigned, m_jetSql);
    QStringList tables;
    for (size_t i = 0; i < assigned.size(); ++i)
        if (assigned[i] && !tables.contains(m_fields[i].baseTable, Qt::CaseInsensitive))
            tables << m_fields[i].baseTable;
    // With nothing assigned a row of defaults is still added, to the query's own table or else to
    // that of the first field that has one.
    if (tables.isEmpty()) {
        QString table = m_table;
        for (size_t i = 0; table.isEmpty() && i < m_fields.size(); ++i)
            table = m_fields[i].baseTable;
        if (table.isEmpty())
            throw Error(err::NotUpdatable,
                        QStringLiteral("Cannot update. Database or object is read-only."),
                        m_jetSql);
        tables << table;
    }

    Row row;
    row.values.resize(m_fields.size());
    // One table: one statement that gives the row as stored, atomic on its own.
    if (tables.size() == 1) {
        insertReturning(tables.front(), assigned, row);
        return row;
    }
    WriteSavepoint write(m_db, QStringLiteral("jet_write"));
    for (const QString &table : tables) {
        QStringList columns;
        std::vector<QVariant> values;
        for (int f : fieldsOf(table)) {
            if (!assigned[size_t(f)])
                continue;
            columns << quoteName(m_fields[size_t(f)].baseColumn);
            values.push_back(*assigned[size_t(f)]);
        }
        // SQL has no INSERT with an empty column list, so a row without values needs the DEFAULT
        // VALUES form.
        const QString sql =
            columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(realName(table))
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(realName(table), columns.join(QLatin1String(", ")),
                                         QStringList(columns.size(), QStringLiteral("?"))
                                             .join(QLatin1String(", ")));
        run(sql, values);
        // The new row is found by its rowid because its key may have been made by the table
        // itself. The rowid is read before the next table's insert replaces it.
        Locator at;
        at.where = QStringLiteral("_rowid_ = ?");
        at.values.push_back(qlonglong(sqlite3_last_insert_rowid(m_db)));
        reread(table, at, row);
        if (m_hasRowid && same(table, m_table))
            row.rowid = sqlite3_last_insert_rowid(m_db);
    }
    write.end();
    return row;
}

void RowWriter::insertReturning(const QString &table,
                                const std::vector<std::optional<QVariant>> &assigned, Row &row) const
{
    const std::vector<int> fields = fieldsOf(table);
    QString columns;
    QString values;
    // Every field of the table is read back, not just the assigned ones, so defaults and generated
    // keys reach the row. With Id, Name and City selected and the last two assigned, the insert
    // names "Name, City" with "?, ?" while this list becomes "_rowid_, Id, Name, City".
    QString returned = QStringLiteral("_rowid_");
    columns.reserve(qsizetype(fields.size()) * 16);
    returned.reserve(qsizetype(fields.size()) * 16);
    // Points into the assigned values instead of copying them; they must stay unmoved until the
    // binding is done.
    std::vector<const QVariant *> bound;
    for (int f : fields) {
        const QString column = quoteName(m_fields[size_t(f)].baseColumn);
        returned += QLatin1String(", ");
        returned += column;
        if (!assigned[size_t(f)])
            continue;
        if (!bound.empty()) {
            columns += QLatin1String(", ");
            values += QLatin1String(", ");
        }
        columns += column;
        values += QLatin1Char('?');
        bound.push_back(&*assigned[size_t(f)]);
    }
    const QString name = realName(table);
    const QString insert = bound.empty()
                               ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(name)
                               : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(name, columns, values);
    // Inside a transaction this connection holds the file's write lock, and a failure
    // after the insert undoes the transaction: the row is read back by its rowid, which
    // costs SQLite less than RETURNING's table of rows.
    const bool locked = !sqlite3_get_autocommit(m_db);
    // A row added on its own waits in line behind the writers that wait already.
    if (!locked)
        takeTurn(m_db);
    Statement statement = Statement::cached(
        m_db, locked ? insert : insert + QStringLiteral(" RETURNING ") + returned, m_jetSql);
    for (size_t i = 0; i < bound.size(); ++i)
        statement.bind(int(i) + 1, *bound[i]);
    if (locked) {
        statement.run();
        // The insert has to run before this point: the select is bound to the rowid which that
        // insert has just produced.
        statement = Statement::cached(
            m_db, QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_ = ?1").arg(returned, name),
            m_jetSql);
        statement.bind(1, qlonglong(sqlite3_last_insert_rowid(m_db)));
    }
    if (!statement.step())
        return;
    if (m_hasRowid && same(table, m_table))
        row.rowid = statement.columnInt(0);
    for (size_t i = 0; i < fields.size(); ++i)
        row.values[size_t(fields[i])] = statement.column(int(i) + 1);
    // Steps past the row just read. Outside a transaction SQLite commits an INSERT with RETURNING
    // when its statement finishes, not when the row is handed out.
    statement.run();
}

void RowWriter::remove(const Row &row)
{
    // The table whose key the recordset selects: the query's own table first.
    QString target;
    if (!m_table.isEmpty() && (keyComplete(m_table) || (m_hasRowid && row.rowid)))
        target = m_table;
    // In a join the first field whose table has its whole key selected decides the table; the row
    // is deleted from that one alone.
    for (size_t i = 0; target.isEmpty() && i < m_fields.size(); ++i)
        if (!m_fields[i].baseTable.isEmpty() && keyComplete(m_fields[i].baseTable))
            target = m_fields[i].baseTable;
    if (target.isEmpty())
        noKey(m_jetSql);

    // Throws for a missing key or a row already gone before any waiting in line begins.
    const Locator at = unchanged(target, row);
    // A deletion written on its own waits in line behind the writers that wait already.
    if (sqlite3_get_autocommit(m_db))
        takeTurn(m_db);
    if (run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(realName(target), at.where), at.values) ==
        0)
        conflict(m_jetSql);
}

} // namespace jet::detail
