#include "catalog.h"

#include "lockwaits.h"
#include "statement.h"

#include "platform/jet/sql/translator.h"

#include <sqlite3.h>

#include <utility>

namespace jet {

FileCatalog::FileCatalog(sqlite3 *db)
    : m_db(db)
{}

void FileCatalog::setDatabase(sqlite3 *db)
{
    m_versionQuery.reset();
    m_db = db;
    m_schemaVersion = -1;
    m_writeLocked = false;
    invalidate();
}

void FileCatalog::setWriteLocked(bool locked)
{
    m_writeLocked = locked;
    m_checkedUnderLock = false;
}

FileCatalog::~FileCatalog() = default;

void FileCatalog::invalidate()
{
    m_columns.clear();
    m_allColumnsRead = false;
    m_tables.reset();
    m_checkedUnderLock = false;
    // Translations depend on the tables they name. (Nothing to forget when the file
    // closes: the next file clears them when it opens.)
    if (m_db)
        sql::clearTranslationCache();
}

void FileCatalog::sync()
{
    if (!m_db)
        return;
    // (SQLite may end a transaction of its own accord, after some failures: the lock is
    // then gone.)
    if (m_writeLocked && m_checkedUnderLock && !sqlite3_get_autocommit(m_db))
        return;
    if (std::exchange(m_checkedAtTurn, false))
        return;
    qint64 now = -1;
    // Under a lock of the file the version may be known already (the first statement of a
    // transaction, its write lock taken: over a slow link a round trip the others wait for).
    if (const std::optional<quint32> known = detail::structureVersionUnderLock(m_db))
        now = *known;
    else
        now = versionOnFile();
    syncTo(now);
}

qint64 FileCatalog::versionOnFile() const
{
    // The schema version is the big-endian number at offset 40 of the file's header: read
    // there through SQLite's own handle of the file (a file of our own would drop SQLite's
    // locks when closed), it costs no statement and no lock before every statement.
    unsigned char cookie[4];
    sqlite3_file *file = nullptr;
    if (m_db && sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
        file && file->pMethods &&
        file->pMethods->xRead(file, cookie, sizeof cookie, 40) == SQLITE_OK)
        return qint64(quint32(cookie[0]) << 24 | quint32(cookie[1]) << 16 |
                      quint32(cookie[2]) << 8 | quint32(cookie[3]));
    return -1;
}

void FileCatalog::syncTo(qint64 now)
{
    if (!m_db)
        return;
    if (now < 0) {
        if (!m_versionQuery)
            m_versionQuery =
                std::make_unique<detail::Statement>(m_db, QStringLiteral("PRAGMA schema_version"));
        now = m_versionQuery->step() ? m_versionQuery->columnInt(0) : -1;
        m_versionQuery->reset();
    }
    if (now != m_schemaVersion) {
        invalidate();
        // Statements prepared before another connection changed the structure describe
        // their columns as they were until they next run: prepared afresh.
        if (m_schemaVersion >= 0)
            detail::forgetCachedStatements(m_db);
        m_schemaVersion = now;
    }
    m_checkedUnderLock = m_writeLocked;
}

void FileCatalog::checkedAtTurn(qint64 now)
{
    syncTo(now);
    m_checkedAtTurn = true;
}

void FileCatalog::readUnderLock()
{
    if (!m_db)
        return;
    invalidate();
    m_schemaVersion = -1;
    {
        detail::Statement version(m_db, QStringLiteral("PRAGMA schema_version"));
        if (version.step())
            m_schemaVersion = version.columnInt(0);
    }
    readAllColumns();
}

QStringList FileCatalog::tables() const
{
    if (!m_tables) {
        QStringList names;
        if (m_db) {
            // Over a slow link the structure's pages come side by side, not one a request.
            detail::readStructureAhead(m_db, [&] {
                detail::Statement list(
                    m_db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                                         "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name "
                                         "COLLATE NOCASE"));
                while (list.step())
                    names << list.column(0).toString();
            });
        }
        m_tables = names;
    }
    return *m_tables;
}

std::optional<QString> FileCatalog::tableName(const QString &table) const
{
    for (const QString &name : tables())
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return name;
    return std::nullopt;
}

std::optional<std::vector<Column>> FileCatalog::columns(const QString &table) const
{
    const QString key = table.toLower();
    if (const auto it = m_columns.constFind(key); it != m_columns.constEnd())
        return *it;
    if (m_db && !m_allColumnsRead) {
        // Over a slow link the structure's pages come side by side, not one a request.
        detail::readStructureAhead(m_db, [this] { readAllColumns(); });
        if (const auto it = m_columns.constFind(key); it != m_columns.constEnd())
            return *it;
    }
    m_columns.insert(key, std::nullopt);
    return std::nullopt;
}

void FileCatalog::readAllColumns() const
{
    // Every table and its columns in one statement: over a slow link each statement costs
    // its requests to the file, and the structure is read whole at every open.
    detail::Statement info(
        m_db, QStringLiteral("SELECT m.name, m.sql, p.name, p.type, p.\"notnull\", p.dflt_value, "
                             "p.pk FROM sqlite_schema AS m, pragma_table_info(m.name) AS p "
                             "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE "
                             "'\\' ORDER BY m.name COLLATE NOCASE, p.cid"));
    QString current;
    QStringList names;
    std::vector<Column> columns;
    bool autoincrement = false;
    const auto keep = [&] {
        if (!current.isEmpty()) {
            m_columns.insert(current.toLower(), std::move(columns));
            names << current;
        }
        columns.clear();
    };
    while (info.step()) {
        const QString table = info.column(0).toString();
        if (table != current) {
            keep();
            current = table;
            // COUNTER is an INTEGER PRIMARY KEY of a table made with AUTOINCREMENT.
            autoincrement = info.column(1).toString().contains(QLatin1String("AUTOINCREMENT"),
                                                               Qt::CaseInsensitive);
        }
        columns.push_back(columnFromDeclared(info.column(2).toString(), info.column(3).toString(),
                                             info.columnInt(4) != 0, info.column(5).toString(),
                                             info.columnInt(6) > 0, autoincrement));
    }
    keep();
    // The tables too, in the order tables() gives them.
    if (!m_tables)
        m_tables = names;
    m_allColumnsRead = true;
}

} // namespace jet
