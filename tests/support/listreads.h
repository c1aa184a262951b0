#pragma once

#include <sqlite3.h>

#include <QString>
#include <algorithm>

namespace ovix::test {

// While it lives, the reads in ranges of the Students table that the connection runs (a
// list of people filled in ranges) are counted, with the most columns any of them asked for.
// The connection's trace is taken away when it goes, however the test ends.
class PeopleListReads
{
public:
    explicit PeopleListReads(sqlite3 *db)
        : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, onStatement, this);
    }
    ~PeopleListReads() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    PeopleListReads(const PeopleListReads &) = delete;
    PeopleListReads &operator=(const PeopleListReads &) = delete;

    int reads = 0;
    int widest = 0;

private:
    static int onStatement(unsigned, void *self, void *stmt, void *)
    {
        auto *st = static_cast<sqlite3_stmt *>(stmt);
        const QString sql = QString::fromUtf8(sqlite3_sql(st));
        if (sql.contains(QLatin1String(R"(FROM "Students" WHERE)")) &&
            sql.contains(QLatin1String("BETWEEN"))) {
            auto *reads = static_cast<PeopleListReads *>(self);
            ++reads->reads;
            reads->widest = std::max(reads->widest, sqlite3_column_count(st));
        }
        return 0;
    }

    sqlite3 *m_db;
};

} // namespace ovix::test
