#pragma once

#include <sqlite3.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>
#include <csignal>

namespace ovix::test {

// While it lives, connections opened write without waiting for the disk (a process that
// dies loses nothing it handed to the system, so tests that kill many writes stay quick),
// and the statements SQLite starts on them are counted: the process is killed (SIGKILL, as
// the task manager does it) just before the one numbered killAt. Each statement that
// stepped through a whole table or index (no key or range narrowed it) is noted in
// fullScans when it ends: its SQLite text and the rows it stepped through so.
class CountedStatements
{
public:
    CountedStatements() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen)); }
    ~CountedStatements() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(onOpen)); }
    CountedStatements(const CountedStatements &) = delete;
    CountedStatements &operator=(const CountedStatements &) = delete;

    static inline qint64 count = 0;
    static inline qint64 killAt = 0; // 0: never
    static inline QList<QPair<QString, int>> fullScans;

private:
    static int onStatement(unsigned type, void *, void *statement, void *)
    {
        if (type == SQLITE_TRACE_STMT && ++count == killAt)
            std::raise(SIGKILL);
        if (type == SQLITE_TRACE_PROFILE) {
            auto *stmt = static_cast<sqlite3_stmt *>(statement);
            if (const int steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1))
                fullScans.append({QString::fromUtf8(sqlite3_sql(stmt)), steps});
        }
        return 0;
    }
    static int onOpen(sqlite3 *db, const char **, const sqlite3_api_routines *)
    {
        sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, onStatement, nullptr);
        return SQLITE_OK;
    }
};

} // namespace ovix::test
