#pragma once

#include "core/globaldata.h"
#include "platform/jet/connection.h"

#include <sqlite3.h>

#include <QByteArray>
#include <functional>
#include <utility>

namespace ovix::test {

// Runs a step (as another workstation's write) just before the program's connection runs the
// first statement whose SQLite text, in capitals, `at` accepts.
class BeforeStatement
{
public:
    BeforeStatement(std::function<bool(const QByteArray &)> at, std::function<void()> step)
        : m_at(std::move(at))
        , m_step(std::move(step))
    {
        sqlite3_trace_v2(Global::DbConnection().handle(), SQLITE_TRACE_STMT, onStatement, this);
    }
    ~BeforeStatement() { sqlite3_trace_v2(Global::DbConnection().handle(), 0, nullptr, nullptr); }
    BeforeStatement(const BeforeStatement &) = delete;
    BeforeStatement &operator=(const BeforeStatement &) = delete;
    bool ran = false;

private:
    static int onStatement(unsigned, void *self, void *statement, void *)
    {
        auto *me = static_cast<BeforeStatement *>(self);
        const QByteArray sql =
            QByteArray(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))).toUpper();
        if (!me->ran && me->m_at(sql)) {
            me->ran = true;
            me->m_step();
        }
        return 0;
    }
    std::function<bool(const QByteArray &)> m_at;
    std::function<void()> m_step;
};

} // namespace ovix::test
