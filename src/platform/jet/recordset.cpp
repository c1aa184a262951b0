/*
 * Runs a query through a connection and serves its rows as a cursor whose current row can be read,
 * edited, added to or deleted. Opening translates the source, executes at once whatever is not a
 * select, and otherwise puts a pager (plain tables) or a snapshot behind m_rows. The cursor's
 * place is held jointly by m_pos, m_addedRowid and m_currentDeleted, while assigned values wait in
 * m_assigned until update() passes them to a RowWriter. Moving to another record writes pending
 * values first, so a move can fail with a write error. Rows and fields can be reached only after a
 * select has been opened.
 */
#include "recordset.h"

#include "convert.h"
#include "rowsource.h"
#include "rowwriter.h"
#include "statement.h"

#include "platform/jet/sql/error.h"

#include <algorithm>
#include <cstring>

namespace jet {

namespace {

[[noreturn]] void noCurrentRecord()
{
    throw Error(err::NoCurrentRecord,
                QStringLiteral("Either BOF or EOF is True, or the current record has been "
                               "deleted. Requested operation requires a current record."));
}

bool hasPrimaryKey(const std::vector<Column> &columns)
{
    for (const Column &c : columns)
        if (c.primaryKey)
            return true;
    return false;
}

} // namespace

Recordset::Recordset() = default;

Recordset::Recordset(Connection &connection, const QString &source)
{
    open(source, connection);
}

Recordset::~Recordset() = default;

void Recordset::setSource(const QString &source)
{
    if (m_open)
        throw Error(err::OpenObject,
                    QStringLiteral("Operation is not allowed when the object is open."));
    m_source = source;
}

void Recordset::setActiveConnection(Connection *connection)
{
    if (m_open)
        throw Error(err::OpenObject,
                    QStringLiteral("Operation is not allowed when the object is open."));
    m_connection = connection;
}

// Both setters refuse while a recordset is open, so an open one keeps its source and connection
// and has to be closed first.
void Recordset::open(const QString &source, Connection &connection)
{
    setSource(source);
    setActiveConnection(&connection);
    open();
}

void Recordset::checkCanOpen() const
{
    if (m_open)
        throw Error(err::OpenObject,
                    QStringLiteral("Operation is not allowed when the object is open."));
    if (!m_connection)
        throw Error(err::ClosedObject,
                    QStringLiteral("The connection cannot be used to perform this operation. It "
                                   "is either closed or invalid in this context."));
}

// Returns the translation of a select. Any other source is executed here and gives nullopt, which
// leaves the recordset closed without an error.
std::optional<sql::Translation> Recordset::translateToRead()
{
    checkCanOpen();
    sql::Translation t = m_connection->translateShaped(m_source);
    if (t.kind != sql::Translation::Kind::Select || t.statements.empty()) {
        m_connection->execute(m_source);
        return std::nullopt;
    }
    return t;
}

void Recordset::open()
{
    // Runs before reset(), so a refused open leaves the state of an already open recordset
    // untouched.
    const std::optional<sql::Translation> source = translateToRead();
    if (!source)
        return;
    const sql::Translation &t = *source;
    reset();
    try {
        // openPaged() replaces this with the catalog's own spelling of the name; the snapshot path
        // keeps it as translated.
        m_table = t.table;
        // A query of one SQLite statement reads its rows in one go; one written as several
        // reads them under one lock of the file.
        std::optional<detail::ReadTransaction> read;
        if (t.statements.size() > 1)
            read.emplace(m_connection->openHandle());
        // The pager is tried only for a plain table read by one statement. When openPaged()
        // declines, the same translation is read as a snapshot.
        if (!(t.plainTable && t.statements.size() == 1 && openPaged(t)))
            openSnapshot(t);
        if (read)
            read->commit();
    } catch (...) {
        reset();
        throw;
    }
    // Set last: if anything above throws, the recordset stays closed and reset() has cleared the
    // half-filled fields.
    m_open = true;
}

// Clears all that belongs to one opened result. m_source and m_connection stay, which is what lets
// requery() open again, and m_open is left to the callers.
void Recordset::reset()
{
    m_fields.clear();
    m_bySpelling.clear();
    m_known.clear();
    m_table.clear();
    m_hasRowid = false;
    m_rows.reset();
    m_pos = 0;
    m_addedRowid.reset();
    m_currentDeleted = false;
    m_editMode = EditMode::None;
    m_assigned.clear();
}

// Returns false when the table cannot be paged. Each such return has to come before m_fields is
// touched, because openSnapshot() then appends its own fields to the same list.
bool Recordset::openPaged(const sql::Translation &t)
{
    const FileCatalog &catalog = m_connection->catalogAsChecked();
    const auto rowsSql = detail::rowsQueryFor(t.statements.front());
    const auto table = catalog.tableName(t.table);
    const auto columns = catalog.columns(t.table);
    if (!rowsSql || !table || !columns)
        return false;
    // Prepared now, so that a statement that cannot run fails at open; run later.
    detail::Statement rows =
        detail::Statement::cached(m_connection->openHandle(), *rowsSql, m_source);
    rows.bind(t.parameters);
    // The rows query has to yield the table's columns plus one for the rowid: a table of 3 columns
    // needs 4 here. Any other count would put values under the wrong fields.
    if (rows.columnCount() != int(columns->size()) + 1)
        return false;

    // Names from the translation are used only if there is one for each column; otherwise, or
    // where one is empty, the catalog's name serves. baseColumn keeps the catalog's name either
    // way, so writes reach the real column under an alias.
    const bool named = t.columns.size() == columns->size();
    for (size_t i = 0; i < columns->size(); ++i) {
        const Column &c = (*columns)[i];
        sql::ResultColumn f;
        f.name = named && !t.columns[i].name.isEmpty() ? t.columns[i].name : c.name;
        f.type = c.type;
        f.size = c.size;
        f.baseTable = *table;
        f.baseColumn = c.name;
        m_fields.push_back(std::move(f));
    }
    m_hasRowid = true;
    m_table = *table;
    m_rows = std::make_unique<detail::TablePager>(*m_connection, *rowsSql, std::move(rows),
                                                  detail::quoteName(*table), int(columns->size()),
                                                  m_source, t.parameters);
    return true;
}

// Runs the setup statements, prepares the last one as the query and fills m_fields from it.
// Expects at least one statement and a preceding reset(), since it appends to m_fields and only
// ever turns m_hasRowid on.
detail::Statement Recordset::prepareQuery(const sql::Translation &t, bool withRowid)
{
    sqlite3 *db = m_connection->openHandle();
    const FileCatalog &catalog = m_connection->catalogAsChecked();
    // All but the last statement are run for their effect: of three, the first two run here and
    // the third becomes the query.
    for (size_t i = 0; i + 1 < t.statements.size(); ++i) {
        detail::Statement setup(db, t.statements[i], m_source);
        setup.bind(t.parameters);
        setup.run();
    }

    // A table without a primary key is written by rowid, so the query reads it too.
    std::optional<detail::Statement> query;
    if (withRowid && !t.table.isEmpty()) {
        const auto columns = catalog.columns(t.table);
        if (columns && !hasPrimaryKey(*columns))
            if (const auto sql = detail::withRowid(t.statements.back())) {
                try {
                    query.emplace(detail::Statement::cached(db, *sql, m_source));
                    // Reached only if the statement was prepared, so m_hasRowid never claims a
                    // column the query lacks.
                    m_hasRowid = true;
                } catch (const Error &) {
                    // Not of the expected shape: read without the identity.
                }
            }
    }
    if (!query)
        query.emplace(detail::Statement::cached(db, t.statements.back(), m_source));
    query->bind(t.parameters);

    // The rowid, when read, is column 0 and is not a field. A query of 4 columns with it gives 3
    // fields, and field 0 is query column 1.
    const int offset = m_hasRowid ? 1 : 0;
    const int count = query->columnCount() - offset;
    // The translation's descriptions are matched by position, so they are trusted only when their
    // number equals the number of fields.
    const bool described = int(t.columns.size()) == count;
    for (int i = 0; i < count; ++i) {
        sql::ResultColumn f;
        if (described) {
            f = t.columns[size_t(i)];
        } else {
            f.name = query->columnName(i + offset);
            f.baseTable = query->columnTable(i + offset);
            f.baseColumn = query->columnOrigin(i + offset);
        }
        // A type still unknown is looked up in the base table's catalog entry. A size the
        // translation already gave is kept.
        if (f.type == JetType::Unknown && !f.baseTable.isEmpty())
            if (const auto columns = catalog.columns(f.baseTable))
                for (const Column &c : *columns)
                    if (c.name.compare(f.baseColumn, Qt::CaseInsensitive) == 0) {
                        f.type = c.type;
                        f.size = f.size ? f.size : c.size;
                    }
        // Last resort: the type declared in the statement. With none declared, the field stays
        // Unknown.
        if (f.type == JetType::Unknown) {
            const QString declared = query->columnDeclaredType(i + offset);
            if (!declared.isEmpty()) {
                const Column c = columnFromDeclared(f.name, declared, false, {}, false, false);
                f.type = c.type;
                if (f.size == 0)
                    f.size = c.size;
            }
        }
        m_fields.push_back(std::move(f));
    }
    // The explicit move is needed because *query is not a plain local variable, so the return
    // would not move it by itself.
    return std::move(*query);
}

void Recordset::openSnapshot(const sql::Translation &t)
{
    // Has to come first: it sets m_hasRowid and m_fields, which the next line passes on.
    detail::Statement query = prepareQuery(t, true);
    m_rows = std::make_unique<detail::SnapshotRows>(query, m_hasRowid, int(m_fields.size()));
}

// Streams the rows to a callback without keeping them, and leaves the recordset closed whether it
// ends normally or by an exception, including one from the callback. An empty columns list means
// every column; indexes outside the result are ignored.
void Recordset::readEachRow(const EachStoredRow &row, const std::vector<int> &columns)
{
    const std::optional<sql::Translation> source = translateToRead();
    if (!source)
        return;
    const sql::Translation &t = *source;
    reset();
    try {
        std::optional<detail::ReadTransaction> read;
        if (t.statements.size() > 1)
            read.emplace(m_connection->openHandle());
        // Read without the rowid, so field c is also query column c in the loop below.
        detail::Statement query = prepareQuery(t, false);
        std::vector<JetType> types;
        types.reserve(m_fields.size());
        for (const sql::ResultColumn &f : m_fields)
            types.push_back(f.type);
        // One buffer serves all rows and is overwritten at each step, so a callback must copy what
        // it wants to keep. Columns not asked for keep their default value.
        std::vector<StoredValue> values(m_fields.size());
        std::vector<int> wanted;
        for (int c = 0; c < int(values.size()); ++c)
            if (columns.empty() || std::find(columns.cbegin(), columns.cend(), c) != columns.cend())
                wanted.push_back(c);
        while (query.step()) {
            for (const int c : wanted)
                values[size_t(c)] = detail::storedOf(query.handle(), c);
            row(types, values);
        }
        if (read)
            read->commit();
    } catch (...) {
        reset();
        throw;
    }
    reset();
}

qint64 Recordset::snapshotRowsKept()
{
    return detail::snapshotRowsKept;
}

// Pending values are dropped, not written. Closing a recordset that is already closed does no
// harm.
void Recordset::close()
{
    reset();
    m_open = false;
}

// Runs the same source again and starts at the first row; pending values are lost with the old
// result.
void Recordset::requery()
{
    checkOpen();
    close();
    open();
}

void Recordset::checkOpen() const
{
    if (!m_open)
        throw Error(err::ClosedObject,
                    QStringLiteral("Operation is not allowed when the object is closed."));
}

// Returns -1 for an unknown name. Two caches stand before the case-insensitive scan, and misses
// are cached too. Among fields of equal name the first one wins.
int Recordset::fieldIndex(const QString &name) const
{
    // A loop asks for the same few names on every row: each is resolved once a statement,
    // then found again by where its text lies.
    const QChar *at = name.constData();
    // The address alone proves nothing, since freed memory can come to hold another name; length
    // and characters are compared as well.
    for (const KnownName &k : m_known)
        if (k.at == at && k.text.size() == name.size() &&
            std::memcmp(at, k.text.constData(), size_t(name.size()) * sizeof(QChar)) == 0)
            return k.index;
    int index = -1;
    if (const auto it = m_bySpelling.constFind(name); it != m_bySpelling.constEnd()) {
        index = *it;
    } else {
        for (size_t i = 0; i < m_fields.size() && index < 0; ++i)
            if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                index = int(i);
        // A key of its own as well: a name made over another's characters (fromRawData)
        // would otherwise change inside the table when they change.
        if (m_bySpelling.size() < 256)
            m_bySpelling.insert(QString(name.constData(), name.size()), index);
    }
    if (m_known.size() < 32)
        // A copy of its own: the text at that place may change once the name is gone.
        m_known.push_back({at, QString(at, name.size()), index});
    return index;
}

int Recordset::checkedIndex(const QString &name) const
{
    checkOpen();
    const int index = fieldIndex(name);
    if (index < 0)
        throw Error(err::ItemNotFound,
                    QStringLiteral("Item cannot be found in the collection corresponding to the "
                                   "requested name or ordinal."));
    return index;
}

void Recordset::checkIndex(int index) const
{
    // Asked for every value of every row: the refusals are made apart.
    if (!m_open || size_t(index) >= m_fields.size()) [[unlikely]]
        refuseIndex();
}

void Recordset::refuseIndex() const
{
    // Checked first so that a closed recordset reports being closed rather than a missing item.
    checkOpen();
    throw Error(err::ItemNotFound,
                QStringLiteral("Item cannot be found in the collection corresponding to the "
                               "requested name or ordinal."));
}

Field Recordset::field(int index)
{
    checkIndex(index);
    return Field(*this, index);
}

Field Recordset::field(const QString &name)
{
    return Field(*this, checkedIndex(name));
}

QString Recordset::fieldName(int index) const
{
    checkIndex(index);
    return m_fields[size_t(index)].name;
}

JetType Recordset::fieldType(int index) const
{
    checkIndex(index);
    return m_fields[size_t(index)].type;
}

int Recordset::fieldSize(int index) const
{
    checkIndex(index);
    return detail::definedSize(m_fields[size_t(index)].type, m_fields[size_t(index)].size);
}

// Turns a row known only by its rowid, as update() may leave it, into an index. Needed before any
// arithmetic on m_pos, which until then still holds an older place.
void Recordset::resolvePosition()
{
    if (m_addedRowid) {
        m_pos = m_rows->indexOfAdded(*m_addedRowid);
        m_addedRowid.reset();
    }
}

qint64 Recordset::recordCount()
{
    checkOpen();
    return m_rows->count();
}

bool Recordset::eof()
{
    checkOpen();
    // A row being added, or just added, is a current record, so the answer is no without looking
    // at m_pos.
    if (m_editMode == EditMode::Add || m_addedRowid)
        return false;
    return m_pos >= m_rows->count();
}

bool Recordset::bof()
{
    checkOpen();
    if (m_editMode == EditMode::Add || m_addedRowid)
        return false;
    // An empty result has m_pos 0 and a count of 0, so bof() and eof() are both true.
    return m_pos < 0 || m_rows->count() == 0;
}

void Recordset::moveFirst()
{
    checkOpen();
    writePending();
    m_addedRowid.reset();
    m_currentDeleted = false;
    m_pos = 0;
}

void Recordset::moveLast()
{
    checkOpen();
    writePending();
    m_addedRowid.reset();
    m_currentDeleted = false;
    // On an empty result count - 1 is -1; the lower bound keeps m_pos at 0, the same state as
    // after opening.
    m_pos = std::max<qint64>(0, m_rows->count() - 1);
}

void Recordset::moveNext()
{
    checkOpen();
    writePending();
    // After writePending(), because writing a new row may itself set m_addedRowid.
    resolvePosition();
    if (m_currentDeleted) {
        m_currentDeleted = false; // m_pos already holds the row after the deleted one
        return;
    }
    // With 3 rows, moving from index 2 gives 3, which is EOF; a further move is refused.
    if (m_pos >= m_rows->count())
        noCurrentRecord();
    ++m_pos;
}

void Recordset::movePrevious()
{
    checkOpen();
    writePending();
    resolvePosition();
    if (m_currentDeleted) {
        m_currentDeleted = false;
        // m_pos names the row that followed the deleted one, so the row before it is one less.
        // After deleting index 2, m_pos is still 2 and this goes to 1; deleting index 0 leads to
        // -1, which is BOF.
        m_pos = std::max<qint64>(-1, m_pos - 1);
        return;
    }
    if (m_pos < 0 || m_rows->count() == 0)
        noCurrentRecord();
    --m_pos;
}

qint64 Recordset::absolutePosition()
{
    checkOpen();
    resolvePosition();
    if (m_pos < 0)
        return PosBOF;
    if (m_pos >= m_rows->count())
        return PosEOF;
    return m_pos + 1;
}

void Recordset::setAbsolutePosition(qint64 position)
{
    checkOpen();
    writePending();
    if (position < 1 || position > m_rows->count())
        throw Error(err::InvalidArgument,
                    QStringLiteral("Arguments are of the wrong type, are out of acceptable range, "
                                   "or are in conflict with one another."));
    m_addedRowid.reset();
    m_currentDeleted = false;
    // Positions count from 1 outside and from 0 inside: position 1 is m_pos 0.
    m_pos = position - 1;
}

// Returns a reference into the row source, or throws when there is no current record. An added row
// is looked up by rowid first, and by index only if that finds nothing.
detail::Row &Recordset::currentRow()
{
    checkOpen();
    if (m_addedRowid) {
        if (detail::Row *row = m_rows->added(*m_addedRowid))
            return *row;
        resolvePosition();
    }
    if (m_currentDeleted || m_pos < 0 || m_pos >= m_rows->count())
        noCurrentRecord();
    return m_rows->row(m_pos);
}

QVariant Recordset::value(int index)
{
    checkIndex(index);
    const JetType type = m_fields[size_t(index)].type;
    // Assigned values hide the stored ones until they are written or discarded. They are held in
    // storage form, hence the conversion back.
    if (m_editMode != EditMode::None && m_assigned[size_t(index)])
        return detail::fromStorage(*m_assigned[size_t(index)], type);
    if (m_editMode == EditMode::Add)
        return {};
    // The common case, read in place; currentRow() sorts out the others.
    if (!m_addedRowid && !m_currentDeleted && m_pos >= 0 && m_pos < m_rows->count())
        return m_rows->value(m_pos, index, type);
    return detail::fromStorage(currentRow().values[size_t(index)], type);
}

std::optional<StoredValue> Recordset::stored(int index)
{
    checkIndex(index);
    if (!currentAsRead())
        return std::nullopt;
    return m_rows->stored(m_pos, index);
}

bool Recordset::storedRow(std::vector<StoredValue> &values)
{
    checkOpen();
    return currentAsRead() && m_rows->storedRow(m_pos, values);
}

// True when the current record is exactly the row at m_pos, with nothing pending, added or deleted
// in between. Only then may stored() and storedRow() go straight to the row source.
bool Recordset::currentAsRead()
{
    return m_editMode == EditMode::None && !m_addedRowid && !m_currentDeleted && m_pos >= 0 &&
           m_pos < m_rows->count();
}

void Recordset::setValue(int index, const QVariant &value)
{
    checkIndex(index);
    const sql::ResultColumn &f = m_fields[size_t(index)];
    if (f.baseTable.isEmpty() || f.baseColumn.isEmpty())
        throw Error(err::NotUpdatable, QStringLiteral("Field '%1' cannot be updated.").arg(f.name));
    // Called for its check alone: an edit needs a current record to begin on.
    if (m_editMode == EditMode::None)
        currentRow();
    // Converted before the edit mode changes, so a value that is refused does not leave an edit
    // begun.
    QVariant stored = detail::toStorage(value, f.type, f.name);
    if (m_editMode == EditMode::None) {
        m_editMode = EditMode::InProgress;
        // One slot per field. An empty slot means not assigned, which differs from a slot holding
        // a null value.
        m_assigned.assign(m_fields.size(), std::nullopt);
    }
    m_assigned[size_t(index)] = std::move(stored);
}

// Like value(), but in storage form, without conversion to the field's type.
QVariant Recordset::heldValue(int index)
{
    checkIndex(index);
    if (m_editMode != EditMode::None && m_assigned[size_t(index)])
        return *m_assigned[size_t(index)];
    if (m_editMode == EditMode::Add)
        return {};
    return currentRow().values[size_t(index)];
}

void Recordset::setHeldValue(int index, const QVariant &held)
{
    checkIndex(index);
    const sql::ResultColumn &f = m_fields[size_t(index)];
    if (f.baseTable.isEmpty() || f.baseColumn.isEmpty())
        throw Error(err::NotUpdatable, QStringLiteral("Field '%1' cannot be updated.").arg(f.name));
    if (m_editMode == EditMode::None) {
        currentRow();
        m_editMode = EditMode::InProgress;
        m_assigned.assign(m_fields.size(), std::nullopt);
    }
    // Taken as it is, with no conversion: the caller has to pass storage form, such as heldValue()
    // returns.
    m_assigned[size_t(index)] = held;
}

detail::RowWriter Recordset::writer()
{
    return detail::RowWriter(m_connection->openHandle(), m_connection->catalogAsChecked(), m_fields,
                             m_table, m_hasRowid, m_source);
}

// If the write throws, the calling move stops before changing its position, and the values stay
// pending.
void Recordset::writePending()
{
    if (m_editMode != EditMode::None)
        update();
}

void Recordset::discardPending()
{
    m_editMode = EditMode::None;
    m_assigned.clear();
}

void Recordset::addNew()
{
    checkOpen();
    writePending();
    // Saved after writePending(), so cancelUpdate() returns to the row that was current once
    // earlier changes were written.
    m_posBeforeAdd = m_pos;
    m_addedRowidBeforeAdd = m_addedRowid;
    m_editMode = EditMode::Add;
    m_assigned.assign(m_fields.size(), std::nullopt);
}

void Recordset::update()
{
    checkOpen();
    if (m_editMode == EditMode::Add) {
        detail::Row row = writer().insert(m_assigned);
        // Copied out now, because the row is moved away on the next line.
        const std::optional<qint64> rowid = row.rowid;
        const auto index = m_rows->append(std::move(row));
        discardPending();
        m_currentDeleted = false;
        // If the row source can tell the new row's index, that is the position. If not, the rowid
        // stands for it until resolvePosition() is called.
        if (index) {
            m_pos = *index;
            m_addedRowid.reset();
        } else {
            m_addedRowid = rowid;
        }
    } else if (m_editMode == EditMode::InProgress) {
        writer().update(currentRow(), m_assigned);
        // Only after the write has succeeded; a failed update() keeps the assigned values, to be
        // retried or cancelled.
        discardPending();
    }
}

void Recordset::cancelUpdate()
{
    checkOpen();
    // Only addNew() needs a place restored; an edit in progress never left its row.
    if (m_editMode == EditMode::Add) {
        m_pos = m_posBeforeAdd;
        m_addedRowid = m_addedRowidBeforeAdd;
    }
    discardPending();
}

void Recordset::deleteRecord()
{
    checkOpen();
    // A new row not yet written exists only in m_assigned, so deleting it means cancelling it.
    if (m_editMode == EditMode::Add) {
        cancelUpdate();
        return;
    }
    discardPending();
    detail::Row &row = currentRow();
    // The database goes first: if this throws, the row source still holds the row and it stays
    // current.
    writer().remove(row);
    // m_rows removes by index, so a row known by rowid has to be located first.
    resolvePosition();
    m_rows->remove(m_pos);
    m_currentDeleted = true;
}

} // namespace jet
