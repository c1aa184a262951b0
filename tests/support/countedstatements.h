#pragma once

#include <sqlite3.h>

#include <csignal>
#include <QtGlobal>

namespace ovix::test {

// While it lives, connections opened write without waiting for the disk (a process that
// dies loses nothing it handed to the system, so tests that kill many writes stay quick),
// and the statements SQLite starts on them are counted: the process is killed (SIGKILL, as
// the task manager does it) just before the one numbered killAt.
class CountedStatements
{
public:
    CountedStatements() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen)); }
    ~CountedStatements() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(onOpen)); }
    CountedStatements(const CountedStatements &) = delete;
    CountedStatements &operator=(const CountedStatements &) = delete;

    static inline qint64 count = 0;
    static inline qint64 killAt = 0; // 0: never

private:
    static int onStatement(unsigned type, void *, void *, void *)
    {
        if (type == SQLITE_TRACE_STMT && ++count == killAt)
            std::raise(SIGKILL);
        return 0;
    }
    static int onOpen(sqlite3 *db, const char **, const sqlite3_api_routines *)
    {
        sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
        return SQLITE_OK;
    }
};

} // namespace ovix::test
