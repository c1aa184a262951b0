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
        {"UPDATE Students SET Surname = jet_fit('a', 5) || 'b' WHERE StudentID = 4",
         WriteTarget::Kind::RowByKey,
         "students",
         {{"studentid", Kind::Number, 4}}},
        // New rows from a query: the columns it gives as literals are every row's.
        {R"(INSERT INTO "Pay" ("BookingID", "Type", "Amount", "Note", "Sum") SELECT "B"."BookingID", jet_fit('C', 50), (-80), 'a' || 'b', 0 FROM "Bookings" AS "B" WHERE "B"."ClassID" = 3)",
         WriteTarget::Kind::Insert,
         "pay",
         {{"bookingid", Kind::Unknown},
          {"type", Kind::Text, 0, "C"},
          {"amount", Kind::Unknown},
          {"note", Kind::Unknown},
          {"sum", Kind::Number, 0}}},
        {"INSERT INTO Students (Surname, Age) SELECT DISTINCT 'x', Age FROM Old ORDER BY 'y'",
         WriteTarget::Kind::Insert,
         "students",
         {{"surname", Kind::Text, 0, "x"}, {"age", Kind::Unknown}}},
        {"BEGIN IMMEDIATE", WriteTarget::Kind::None, "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const WriteTarget target = writeTargetOf(QByteArray(c.sql));
        EXPECT_EQ(target.kind, c.kind);
        EXPECT_EQ(target.fromQuery, QByteArray(c.sql).contains("SELECT"));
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

// A b-tree page of 4,096 bytes as SQLite lays it out: the header's fields at their places
// (two bytes each but the type and the fragments), big-endian.
QByteArray pageOf(uchar type, int cells, int contentAt, int fragments, int firstBlock = 0)
{
    QByteArray page(4096, '\0');
    const auto put = [&page](int at, int value) {
        page[at] = char(value >> 8);
        page[at + 1] = char(value & 0xff);
    };
    page[0] = char(type);
    put(1, firstBlock);
    put(3, cells);
    put(5, contentAt);
    page[7] = char(fragments);
    return page;
}

// Whether a new index entry splits its leaf: the entry's size from its values and a row key,
// the leaf's free bytes from the gap between its cell list and its cells, its fragments and
// its free blocks. An entry of a number of two bytes and a text of three takes 16 bytes
// (its size, its record's header of three types, the row key's four bytes, its values, its
// place in the cell list).
TEST(WritePaths, ANewEntrySplitsItsLeafWhenItsBytesExceedTheLeafsFreeBytes)
{
    const std::vector<KeyValue> entry{{Kind::Number, 1234, {}}, {Kind::Text, 0, "abc"}};
    const auto withBlocks = [] {
        // Free blocks of 4 and 6 bytes among the cells, and a gap of 6 before them.
        QByteArray page = pageOf(10, 10, 34, 0, 3000);
        page[3000] = char(3100 >> 8);
        page[3001] = char(3100 & 0xff);
        page[3003] = 4;
        page[3103] = 6;
        return page;
    };
    const struct
    {
        const char *what;
        QByteArray leaf;
        std::vector<KeyValue> values;
        bool splits;
    } cases[] = {
        {"its bytes free exactly", pageOf(10, 10, 44, 0), entry, false},
        {"a byte short", pageOf(10, 10, 43, 0), entry, true},
        {"a byte short but for a fragment", pageOf(10, 10, 43, 1), entry, false},
        {"free blocks among the cells", withBlocks(), entry, false},
        {"free blocks and a byte short", [&] {
             QByteArray page = withBlocks();
             page[3103] = 5;
             return page;
         }(), entry, true},
        {"a null and a 0 or 1 take no bytes",
         pageOf(10, 10, 39, 0),
         {{Kind::Null, 0, {}}, {Kind::Number, 1, {}}},
         false},
        {"a real number takes eight", pageOf(10, 10, 43, 0), {{Kind::Number, 2.5, {}}}, true},
        {"a long text's type takes two", pageOf(10, 10, 28 + 70, 0),
         {{Kind::Text, 0, QByteArray(60, 'x')}}, true},
        {"a value not known", pageOf(10, 10, 28, 0), {{Kind::Unknown, 0, {}}}, false},
        {"a table's leaf", pageOf(13, 10, 28, 0), entry, false},
        {"an index's inner page", pageOf(2, 10, 28, 0), entry, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(entryOverflowsLeaf(c.leaf, 0, c.values), c.splits) << c.what;
}

// The pages SQLite reads beside a child it splits: a neighbour on each side where it has
// them, else the two on its one side, every other child under a parent of two children.
TEST(WritePaths, AChildThatSplitsIsReadWithItsNeighboursInItsParent)
{
    // An index's inner page whose cells point to 10, 11, 12, 13 in order, 99 its right-most.
    const auto parentOf = [](const std::vector<quint32> &lefts) {
        QByteArray page = pageOf(2, int(lefts.size()), 4000, 0);
        page[8] = 0;
        page[9] = 0;
        page[10] = 0;
        page[11] = 99;
        for (size_t i = 0; i < lefts.size(); ++i) {
            const int cell = 4000 + 8 * int(i);
            page[12 + 2 * int(i)] = char(cell >> 8);
            page[13 + 2 * int(i)] = char(cell & 0xff);
            page[cell + 3] = char(lefts[i]);
            page[cell + 4] = 1; // a payload of one byte
        }
        return page;
    };
    using Pages = std::vector<quint32>;
    const QByteArray four = parentOf({10, 11, 12, 13});
    const QByteArray one = parentOf({10});
    const struct
    {
        const QByteArray &parent;
        quint32 child;
        Pages neighbours;
    } cases[] = {
        {four, 10, {11, 12}}, {four, 11, {10, 12}}, {four, 13, {12, 99}},
        {four, 99, {12, 13}}, {one, 10, {99}},      {one, 99, {10}},
        {four, 55, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitNeighbours(c.parent, 0, c.child), c.neighbours) << c.child;
}

} // namespace
