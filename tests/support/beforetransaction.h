#pragma once

#include "core/globaldata.h"
#include "platform/jet/connection.h"

#include <sqlite3.h>

#include <QByteArray>
#include <functional>
#include <utility>

namespace ovix::test {

// Runs a step (as another workstation's write) just before the program's connection begins a
// write transaction, while it holds nothing of the file: before its nth, or before each one
// (the step given the count so far, from 1). Between the groups of a long write, that is
// between two groups.
class BeforeTransaction
{
public:
    BeforeTransaction(int n, std::function<void()> step)
        : BeforeTransaction([n, step = std::move(step)](int begun) {
            if (begun == n)
                step();
        })
    {
        m_n = n;
    }
    explicit BeforeTransaction(std::function<void(int)> each)
        : m_each(std::move(each))
    {
        sqlite3_trace_v2(Global::DbConnection().handle(), SQLITE_TRACE_STMT, onStatement, this);
    }
    ~BeforeTransaction() { sqlite3_trace_v2(Global::DbConnection().handle(), 0, nullptr, nullptr); }
    BeforeTransaction(const BeforeTransaction &) = delete;
    BeforeTransaction &operator=(const BeforeTransaction &) = delete;
    // Whether the nth came (for the first form); the transactions begun so far.
    bool ran = false;
    int begun = 0;

private:
    static int onStatement(unsigned, void *self, void *statement, void *)
    {
        auto *me = static_cast<BeforeTransaction *>(self);
        const QByteArray sql =
            QByteArray(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))).trimmed().toUpper();
        if (sql.startsWith("BEGIN")) {
            me->m_each(++me->begun);
            me->ran = me->m_n > 0 && me->begun >= me->m_n;
        }
        return 0;
    }
    int m_n = 0;
    std::function<void(int)> m_each;
};

} // namespace ovix::test
