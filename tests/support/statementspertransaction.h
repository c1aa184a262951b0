#pragma once

#include "core/globaldata.h"
#include "platform/jet/connection.h"

#include <QByteArray>
#include <QList>
#include <sqlite3.h>

namespace ovix::test {

// While it lives, the statements each write transaction of the program's connection runs,
// from its BEGIN to its end, are counted (a long write's groups: what each holds the file
// for). A trigger the file runs for a row is part of the statement that wrote the row, not
// a statement of its own.
class StatementsPerTransaction
{
public:
    StatementsPerTransaction()
    {
        sqlite3_trace_v2(Global::DbConnection().handle(), SQLITE_TRACE_STMT, onStatement, this);
    }
    ~StatementsPerTransaction()
    {
        sqlite3_trace_v2(Global::DbConnection().handle(), 0, nullptr, nullptr);
    }
    StatementsPerTransaction(const StatementsPerTransaction &) = delete;
    StatementsPerTransaction &operator=(const StatementsPerTransaction &) = delete;

    QList<int> counts; // one a transaction, in their order

    int most() const
    {
        int most = 0;
        for (const int n : counts)
            most = n > most ? n : most;
        return most;
    }

private:
    static int onStatement(unsigned, void *self, void *statement, void *text)
    {
        // A trigger's start comes as a comment in place of the statement's text.
        if (text && QByteArray(static_cast<const char *>(text)).trimmed().startsWith("--"))
            return 0;
        auto *me = static_cast<StatementsPerTransaction *>(self);
        auto *stmt = static_cast<sqlite3_stmt *>(statement);
        const QByteArray sql = QByteArray(sqlite3_sql(stmt)).trimmed().toUpper();
        if (sql.startsWith("BEGIN"))
            me->counts << 0;
        else if (!sqlite3_get_autocommit(sqlite3_db_handle(stmt)) && !me->counts.isEmpty())
            ++me->counts.last();
        return 0;
    }
};

} // namespace ovix::test
