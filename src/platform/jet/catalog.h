#pragma once

#include "platform/jet/sql/types.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace jet {

namespace detail {
class Statement;
}

// The tables and columns of an open data file, read from SQLite's schema and kept
// until the structure changes (a DDL statement here, or a change by another
// connection, seen through the file's schema version).
class FileCatalog : public Catalog
{
public:
    explicit FileCatalog(sqlite3 *db = nullptr);
    ~FileCatalog() override;
    FileCatalog(const FileCatalog &) = delete;
    FileCatalog &operator=(const FileCatalog &) = delete;

    void setDatabase(sqlite3 *db);

    std::optional<std::vector<Column>> columns(const QString &table) const override;
    // The program's tables, in name order (SQLite's own tables left out).
    QStringList tables() const;
    // The table's name as the file spells it, or nothing when there is no such table.
    std::optional<QString> tableName(const QString &table) const;

    // Forgets everything read so far.
    void invalidate();
    // Every table and its columns are held, of the structure's version last checked.
    bool holdsEveryTable() const { return m_db && m_allColumnsRead && m_schemaVersion >= 0; }
    // Reads every table and its columns now, with the structure's version they are of: for
    // a caller that holds a read lock of the file (or its write lock) for the whole.
    void readUnderLock();
    // Forgets it (and the statements prepared on the file) when the file's structure changed
    // since it was read.
    void sync();
    // The structure's version as the file's header gives it now, read through the
    // connection's handle of the file (a round trip over a slow link; no statement, no
    // lock): -1 when it cannot be read so. Safe on another thread while the connection's
    // own waits in line (it touches nothing of the catalog).
    qint64 versionOnFile() const;
    // Forgets what was read when the structure's version is not `now` (-1: asked of SQLite).
    void syncTo(qint64 now);
    // The version looked at beside a change's turn (Connection::execute): the change's
    // translation next takes it as checked.
    void checkedAtTurn(qint64 now);
    // The next sync() asks again (the change's translation has been made, or failed).
    void forgetCheckedAtTurn() { m_checkedAtTurn = false; }
    // While the connection holds the file's write lock (from BeginTrans to the end of the
    // transaction), no other connection can change the structure: sync() then reads the
    // file's schema version once.
    void setWriteLocked(bool locked);

private:
    // Reads the columns of every table at once.
    void readAllColumns() const;

    sqlite3 *m_db = nullptr;
    mutable QHash<QString, std::optional<std::vector<Column>>> m_columns; // by lower-case name
    mutable std::optional<QStringList> m_tables;
    mutable bool m_allColumnsRead = false;
    qint64 m_schemaVersion = -1;
    bool m_writeLocked = false;
    bool m_checkedUnderLock = false;
    bool m_checkedAtTurn = false;
    std::unique_ptr<detail::Statement> m_versionQuery;
};

} // namespace jet
