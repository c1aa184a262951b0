/*
 * Runs SQLite statements and throws their failures as the Error built by sqliteError. A Statement
 * prepares its SQL, or takes it ready from a cache kept for each thread and connection, is bound
 * and stepped, and on its end finalises the handle or gives it back to the cache. ReadTransaction
 * and WriteSavepoint build on it to bracket reads and writes, and a write is ended by endWrite or
 * given up by undoWrite. As the caches belong to a thread, forgetCachedStatements has to run on
 * the thread that used the connection, before it closes.
 */
#include "statement.h"

#include "busywait.h"
#include "lockwaits.h"
#include "sqliteerror.h"

#include <QHash>
#include <algorithm>
#include <list>
#include <sqlite3.h>
#include <unordered_map>

namespace jet::detail {

namespace {

// The last statements of each connection, most recently used first: enough for the
// shapes of a report's loop.
class StatementCache
{
public:
    static constexpr size_t Capacity = 256;

    // Takes the entry out of the cache, so a handle has one owner at a time: a second Statement
    // with the same text, made while the first lives, finds nothing and prepares its own.
    sqlite3_stmt *take(const QString &sql)
    {
        const auto it = m_index.find(sql);
        if (it == m_index.end())
            return nullptr;
        sqlite3_stmt *stmt = it.value()->second;
        // The list entry goes first, because erasing from the index makes `it` invalid.
        m_entries.erase(it.value());
        m_index.erase(it);
        return stmt;
    }

    void give(const QString &sql, sqlite3_stmt *stmt)
    {
        // A statement left at a row would go on holding its read lock while it lies in the cache,
        // and old bindings would reach the next user of the same text.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // Two statements of the same text were in use at once: the first to come back is kept,
        // this one is finalised.
        if (m_index.contains(sql)) {
            sqlite3_finalize(stmt);
            return;
        }
        // The index can hold list iterators because they stay valid while other entries come and
        // go.
        m_entries.emplace_front(sql, stmt);
        m_index.insert(sql, m_entries.begin());
        // Trimmed after the insertion: the 257th entry pushes out the one at the back, given back
        // longest ago. Its key is read from the entry, so the index is cleared before the entry is
        // popped.
        if (m_entries.size() > Capacity) {
            m_index.remove(m_entries.back().first);
            sqlite3_finalize(m_entries.back().second);
            m_entries.pop_back();
        }
    }

    ~StatementCache()
    {
        for (auto &entry : m_entries)
            sqlite3_finalize(entry.second);
    }

private:
    std::list<std::pair<QString, sqlite3_stmt *>> m_entries;
    QHash<QString, std::list<std::pair<QString, sqlite3_stmt *>>::iterator> m_index;
};

// A connection is used by one thread; each thread keeps the caches of its connections.
// Never destroyed, so that a connection that closes at exit still finds it.
std::unordered_map<sqlite3 *, StatementCache> &caches()
{
    thread_local auto *all = new std::unordered_map<sqlite3 *, StatementCache>;
    return *all;
}

} // namespace

Statement Statement::cached(sqlite3 *db, const QString &sql, const QString &jetSql)
{
    // The index operator creates the connection's cache on first use, while release() only looks
    // for one. The key is the SQLite text alone, so the Jet text is set anew for each use.
    if (sqlite3_stmt *stmt = caches()[db].take(sql)) {
        Statement statement;
        statement.m_db = db;
        statement.m_stmt = stmt;
        statement.m_jetSql = jetSql.isEmpty() ? sql : jetSql;
        statement.m_cacheKey = sql;
        return statement;
    }
    // The key is set only after the statement was prepared; text that fails to prepare throws and
    // leaves nothing in the cache.
    Statement statement(db, sql, jetSql);
    statement.m_cacheKey = sql;
    return statement;
}

void forgetCachedStatements(sqlite3 *db)
{
    // Destroying the cache finalises what lies in it. Statements in use at this moment are not
    // among them; release() finds no cache for them later and finalises them.
    caches().erase(db);
}

Statement::Statement(sqlite3 *db, const QString &sql, const QString &jetSql)
    : m_db(db)
    , m_jetSql(jetSql.isEmpty() ? sql : jetSql)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The error is built first, as it reads the connection's last message. The handle is
        // finalised here because no destructor runs for an object whose constructor throws.
        Error e = sqliteError(db, rc, m_jetSql);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw e;
    }
}

Statement::~Statement()
{
    release();
}

void Statement::release()
{
    // Kept only while the connection is open (it forgets its cache when it closes).
    if (m_stmt && !m_cacheKey.isEmpty()) {
        auto &all = caches();
        if (const auto it = all.find(m_db); it != all.end()) {
            it->second.give(m_cacheKey, m_stmt);
            m_stmt = nullptr;
            return;
        }
    }
    // Also reached with a null handle, as after a move, where finalising does nothing.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db)
    , m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_jetSql(std::move(other.m_jetSql))
    , m_cacheKey(std::move(other.m_cacheKey))
{}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        // Must come before the members are overwritten: the old handle goes back under the old
        // connection and key. Without the test above, a self-move would give its own handle away.
        release();
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_jetSql = std::move(other.m_jetSql);
        m_cacheKey = std::move(other.m_cacheKey);
    }
    return *this;
}

void Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(m_stmt, index, value.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; the local array is
            // gone before the statement runs. The same holds for the texts below.
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), quint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        // Strings, and other types such as dates, are bound as the text that QVariant makes of
        // them.
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), quint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw sqliteError(m_db, rc, m_jetSql);
}

void Statement::bind(const std::vector<sql::Parameter> &values)
{
    // There may be more values than the text has parameters; binding one past the last would fail
    // with a range error.
    const int count = std::min(int(values.size()), sqlite3_bind_parameter_count(m_stmt));
    for (int i = 0; i < count; ++i) {
        const sql::Parameter &p = values[size_t(i)];
        int rc = SQLITE_OK;
        switch (p.kind) {
        // Goes on to the next value and leaves the parameter as it was: Null on a new statement or
        // one from the cache, whose bindings give() cleared.
        case sql::Parameter::Kind::Unused: continue;
        case sql::Parameter::Kind::Integer: rc = sqlite3_bind_int64(m_stmt, i + 1, p.integer); break;
        case sql::Parameter::Kind::Real: rc = sqlite3_bind_double(m_stmt, i + 1, p.real); break;
        case sql::Parameter::Kind::Text: {
            const QByteArray text = p.text.toUtf8();
            rc = sqlite3_bind_text64(m_stmt, i + 1, text.constData(), quint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
        if (rc != SQLITE_OK)
            throw sqliteError(m_db, rc, m_jetSql);
    }
}

bool Statement::step()
{
    // Over a slow link a write's trees are walked side by side before SQLite walks them.
    if (!sqlite3_stmt_busy(m_stmt) && !sqlite3_stmt_readonly(m_stmt))
        fetchWritePaths(m_db, m_stmt);
    // The walk above happens once for each run: the statement counts as busy from its first row
    // until it ends or is reset.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        // After this the statement is at its start again, so a further step() would run it anew;
        // callers stop at the first false.
        sqlite3_reset(m_stmt);
        // A connection over a slow link learns its trees' roots once, outside its writes.
        if (sqlite3_txn_state(m_db, nullptr) == SQLITE_TXN_NONE)
            learnWriteTrees(m_db);
        return false;
    }
    // Built before the reset, while the connection still tells of this failure. The reset then
    // frees the locks and leaves the statement ready to be used again.
    Error e = sqliteError(m_db, rc, m_jetSql);
    sqlite3_reset(m_stmt);
    throw e;
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QVariant Statement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_TEXT: {
        // The text is asked for before its length: the first call may convert the value to UTF-8,
        // and the length has to be that of the converted bytes.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, index)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, index));
        // An empty blob comes as a null pointer with length 0, which gives an empty array.
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, index)));
    }
    default: return QVariant();
    }
}

qint64 Statement::columnInt(int index) const
{
    // SQLite converts what is not an integer; Null gives 0, so use column() where the two must be
    // told apart.
    return sqlite3_column_int64(m_stmt, index);
}

namespace {
// SQLite gives null where there is nothing to name, such as the table or declared type of a
// computed column.
QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}
} // namespace

QString Statement::columnName(int index) const
{
    return text(sqlite3_column_name(m_stmt, index));
}

QString Statement::columnDeclaredType(int index) const
{
    return text(sqlite3_column_decltype(m_stmt, index));
}

QString Statement::columnTable(int index) const
{
    return text(sqlite3_column_table_name(m_stmt, index));
}

QString Statement::columnOrigin(int index) const
{
    return text(sqlite3_column_origin_name(m_stmt, index));
}

bool Statement::readOnly() const
{
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

// Autocommit is off while a transaction is open. Inside one, m_own is false and neither commit()
// nor the destructor touches it.
ReadTransaction::ReadTransaction(sqlite3 *db)
    : m_db(db)
    , m_own(sqlite3_get_autocommit(db) != 0)
{
    // A plain BEGIN takes no lock yet; the first read does.
    if (m_own)
        Statement::cached(db, QStringLiteral("BEGIN")).run();
}

ReadTransaction::~ReadTransaction()
{
    // Run without a Statement, since a destructor must not throw; the result is ignored.
    if (m_own)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void ReadTransaction::commit()
{
    if (m_own) {
        // Given up only once it is ended: a COMMIT that fails leaves the destructor's
        // ROLLBACK to end it.
        Statement::cached(m_db, QStringLiteral("COMMIT")).run();
        m_own = false;
    }
}

void endWrite(sqlite3 *db, const QString &savepoint, bool beganTransaction)
{
    try {
        // The name is joined into the SQL without quotes, here and in the other savepoint
        // statements, so it must be a plain identifier.
        Statement::cached(db, savepoint.isEmpty() ? QStringLiteral("COMMIT")
                                                  : QStringLiteral("RELEASE ") + savepoint)
            .run();
    } catch (...) {
        // The failure in flight was built before this, so it still tells why the end was refused.
        // An empty savepoint means a COMMIT, hence the whole transaction.
        undoWrite(db, savepoint, beganTransaction || savepoint.isEmpty());
        throw;
    }
}

void undoWrite(sqlite3 *db, const QString &savepoint, bool beganTransaction)
{
    if (sqlite3_get_autocommit(db))
        return; // SQLite has given the whole transaction up already
    if (beganTransaction || savepoint.isEmpty()) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    const QByteArray name = savepoint.toUtf8();
    // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it takes it
    // off the stack.
    sqlite3_exec(db, ("ROLLBACK TO " + name).constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, ("RELEASE " + name).constData(), nullptr, nullptr, nullptr);
}

// Autocommit is read before the SAVEPOINT runs, which would turn it off and hide that this write
// began the transaction.
WriteSavepoint::WriteSavepoint(sqlite3 *db, const QString &name)
    : m_db(db)
    , m_name(name)
    , m_beganTransaction(sqlite3_get_autocommit(db) != 0)
{
    // A write that begins the transaction waits in line behind the writers that wait
    // already, the file free or not.
    if (m_beganTransaction)
        takeTurn(db);
    Statement::cached(db, QStringLiteral("SAVEPOINT ") + name).run();
}

WriteSavepoint::~WriteSavepoint()
{
    if (m_open)
        undoWrite(m_db, m_name, m_beganTransaction);
    // Its place in the line, when the transaction it began wrote nothing.
    if (m_beganTransaction)
        leaveLine(m_db);
}

void WriteSavepoint::end()
{
    // Cleared first, because endWrite has already undone the write if it throws. A second undo
    // from the destructor could roll back to an outer savepoint of the same name.
    m_open = false;
    endWrite(m_db, m_name, m_beganTransaction);
}

QString quoteName(const QString &name)
{
    const qsizetype quotes = name.count(QLatin1Char('"'));
    // Room for each doubled quote and the two outer ones, filled exactly by the loop: a"b has 3
    // characters and 1 quote, so 3 + 1 + 2 = 6 for "a""b".
    QString quoted(name.size() + quotes + 2, Qt::Uninitialized);
    QChar *out = quoted.data();
    *out++ = QLatin1Char('"');
    for (const QChar c : name) {
        *out++ = c;
        if (c == QLatin1Char('"'))
            *out++ = c;
    }
    *out = QLatin1Char('"');
    return quoted;
}

} // namespace jet::detail
