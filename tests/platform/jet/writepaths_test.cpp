#include "platform/jet/writepaths.h"

#include <gtest/gtest.h>

using namespace jet::detail;

namespace {

using Kind = KeyValue::Kind;

// What a write statement, as the engine hands it to SQLite (names quoted, texts checked
// for their size, parameters in place), is read to change: the table and the values its
// trees are ordered by. A value it cannot know is Unknown, never a wrong one.
TEST(WritePaths, AStatementIsReadForItsTableAndItsKeysValues)
{
    struct Expected
    {
        const char *column;
        Kind kind;
        double number = 0;
        const char *text = "";
    };
    const struct
    {
        const char *sql;
        WriteTarget::Kind kind;
        const char *table;
        std::vector<Expected> values;
    } cases[] = {
        {R"(INSERT INTO "Students" ("Surname", "Age", "Born") VALUES (jet_fit('O''Neil, (Jo)', 50), -7, NULL))",
         WriteTarget::Kind::Insert,
         "students",
         {{"surname", Kind::Text, 0, "O'Neil, (Jo)"}, {"age", Kind::Number, -7}, {"born", Kind::Null}}},
        {R"(INSERT INTO [Pay "Ments"] ([Time], Amount) VALUES (jet_now(1, (2)), 2.5e1) RETURNING _rowid_)",
         WriteTarget::Kind::Insert,
         "pay \"ments\"",
         {{"time", Kind::Unknown}, {"amount", Kind::Number, 25}}},
        {R"(insert into "Students" default values)", WriteTarget::Kind::Insert, "students", {}},
        {R"(UPDATE "Students" SET "Surname" = 'a, (b) WHERE x = 1', "Age" = "Age" + 1 WHERE "StudentID" = 3500)",
         WriteTarget::Kind::RowByKey,
         "students",
         {{"studentid", Kind::Number, 3500}}},
        {"DELETE FROM Students WHERE StudentID = 12 AND Age = 3",
         WriteTarget::Kind::RowByKey,
         "students",
         {{"studentid", Kind::Number, 12}}},
        // Rows found otherwise than by one key, rows from a query, reads: nothing.
        {"UPDATE Students SET Age = 1 WHERE Surname = 'x'", WriteTarget::Kind::None, "", {}},
        {"UPDATE Students SET Age = 1", WriteTarget::Kind::None, "", {}},
        {"INSERT INTO Students (Surname) SELECT Surname FROM Old", WriteTarget::Kind::None, "", {}},
        {"BEGIN IMMEDIATE", WriteTarget::Kind::None, "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const WriteTarget target = writeTargetOf(QByteArray(c.sql));
        EXPECT_EQ(target.kind, c.kind);
        if (c.kind == WriteTarget::Kind::None)
            continue;
        EXPECT_EQ(target.table, QByteArray(c.table));
        ASSERT_EQ(target.values.size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(target.values[i].first, QByteArray(c.values[i].column));
            EXPECT_EQ(target.values[i].second.kind, c.values[i].kind) << c.values[i].column;
            EXPECT_EQ(target.values[i].second.number, c.values[i].number) << c.values[i].column;
            EXPECT_EQ(target.values[i].second.text, QByteArray(c.values[i].text)) << c.values[i].column;
        }
    }
}

// A partial index leaves out the rows its condition refuses: the columns it needs non-null
// are read from the statement that made it, and any other condition is told as not read
// (its index is then walked as any other).
TEST(WritePaths, APartialIndexIsReadForTheColumnsItsRowsNeedNonNull)
{
    using Columns = std::vector<QByteArray>;
    const struct
    {
        const char *sql;
        std::optional<Columns> notNull;
    } cases[] = {
        {R"(CREATE INDEX "Due" ON "Bookings" ("Status", "CancelDate") WHERE "CancelDate" IS NOT NULL)",
         Columns{"canceldate"}},
        {"create unique index if not exists [Two] on T (a collate nocase desc, b) "
         "where (A notnull) and [b c] is not null",
         Columns{"a", "b c"}},
        {R"(CREATE INDEX "All" ON "Bookings" ("StudentID"))", Columns{}},
        {"CREATE INDEX Open ON Bookings (Status) WHERE CancelDate IS NULL", std::nullopt},
        {"CREATE INDEX Some ON Bookings (Status) WHERE Status = 'Confirmed'", std::nullopt},
        {"CREATE INDEX Either ON Bookings (Status) WHERE a IS NOT NULL OR b IS NOT NULL", std::nullopt},
        {"CREATE INDEX Expr ON Bookings (Status) WHERE a + 1 IS NOT NULL", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(indexNeedsNotNull(QByteArray(c.sql)), c.notNull);
    }
}

} // namespace
