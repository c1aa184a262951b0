#include "fixture.h"

#include "platform/jet/recordset.h"

#include <sqlite3.h>

using namespace jet;
using jet::test::DataFileTest;

namespace {

const QString TooSmall = QStringLiteral("The field is too small to accept the amount of data you "
                                        "attempted to add. Try inserting or pasting less data.");

// Surname and ClassName are TEXT(50).
class TextSizeTest : public DataFileTest
{
protected:
    // The error a call raised: its number and description; 0 when it raised none.
    static std::pair<long, QString> refusal(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const Error &e) {
            return {e.number(), e.description()};
        }
        return {0, {}};
    }
    int surnames(const QString &surname)
    {
        Recordset rs(
            db, QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = '%1'").arg(surname));
        return rs.value(0).toInt();
    }
};

} // namespace

// A text longer than its column's declared size is refused by every kind of write, with the
// engine's number and words, and nothing of the write is stored; a text of exactly the size is
// stored. Characters are counted, not bytes: fifty accented letters fit, and a character
// outside the basic plane counts as two.
TEST_F(TextSizeTest, AWriteLongerThanTheColumnIsRefused)
{
    const QString fits = QString(50, QLatin1Char('f'));
    const QString over = QString(51, QLatin1Char('o'));
    const QString accented = QString(50, QChar(0xE9));
    const QString astral = QString(24, QLatin1Char('a')) + QStringLiteral("\U0001F30A") +
                           QString(25, QLatin1Char('a')); // 49 characters, 51 UTF-16 units
    const struct
    {
        const char *write;
        std::function<void(const QString &)> run;
    } writes[] = {
        {"INSERT VALUES",
         [&](const QString &s) {
             db.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('%1')").arg(s));
         }},
        {"INSERT SELECT",
         [&](const QString &s) {
             db.execute(QStringLiteral("INSERT INTO Students (Surname) SELECT '%1' & '' FROM "
                                       "Classes WHERE ClassID = 1")
                            .arg(s));
         }},
        {"INSERT SELECT UNION",
         [&](const QString &s) {
             db.execute(QStringLiteral("INSERT INTO Students (Surname) SELECT 'a' FROM Classes "
                                       "WHERE ClassID = 1 UNION SELECT '%1' & '' FROM Classes "
                                       "WHERE ClassID = 1")
                            .arg(s));
         }},
        {"INSERT SELECT *",
         [&](const QString &s) {
             db.execute(QStringLiteral("INSERT INTO Students (Surname) SELECT * FROM (SELECT "
                                       "'%1' & '' AS S FROM Classes WHERE ClassID = 1)")
                            .arg(s));
         }},
        {"UPDATE",
         [&](const QString &s) {
             db.execute(
                 QStringLiteral("UPDATE Students SET Surname = '%1' WHERE StudentID = 3").arg(s));
         }},
        {"recordset AddNew",
         [&](const QString &s) {
             Recordset rs(db, QStringLiteral("SELECT * FROM Students WHERE StudentID = 0"));
             rs.addNew();
             rs.setValue(QStringLiteral("Surname"), s);
             rs.update();
         }},
        {"recordset Edit",
         [&](const QString &s) {
             Recordset rs(db, QStringLiteral("SELECT * FROM Students WHERE StudentID = 2"));
             rs.setValue(QStringLiteral("Surname"), s);
             rs.update();
         }},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.write);
        for (const QString &refused : {over, astral}) {
            const auto [number, description] = refusal([&] { w.run(refused); });
            EXPECT_EQ(number, err::FieldTooSmall);
            EXPECT_EQ(description, TooSmall);
            EXPECT_EQ(surnames(refused), 0);
        }
        for (const QString &stored : {fits, accented}) {
            EXPECT_EQ(refusal([&] { w.run(stored); }).first, 0);
            EXPECT_GE(surnames(stored), 1);
        }
    }
    // The rows the refused writes would have changed are as they were.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname IN ('Smith', "
                                    "'brown', 'Jones')"))
                  .toInt(),
              1);
}

// A file that already holds a text longer than its column (written by another tool) stays
// readable, and a write that leaves that text alone is not refused for it.
TEST_F(TextSizeTest, ALongerTextAlreadyInTheFileStaysReadable)
{
    const QString longer = QString(300, QLatin1Char('x'));
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    const QByteArray sql =
        "UPDATE Students SET Surname = '" + longer.toLatin1() + "' WHERE StudentID = 1";
    ASSERT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    Recordset rs(db, QStringLiteral("SELECT * FROM Students WHERE StudentID = 1"));
    EXPECT_EQ(rs.value(QStringLiteral("Surname")).toString(), longer);
    rs.setValue(QStringLiteral("Age"), 12);
    EXPECT_NO_THROW(rs.update());
    EXPECT_NO_THROW(db.execute(QStringLiteral("UPDATE Students SET Age = 13 WHERE StudentID = 1")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Surname FROM Students WHERE StudentID = 1")).toString(),
              longer);
    // Copied into a column of the same size, it is refused as any text that long.
    EXPECT_EQ(refusal([&] {
                  db.execute(QStringLiteral("INSERT INTO Classes (ClassName) SELECT Surname FROM "
                                            "Students WHERE StudentID = 1"));
              }).first,
              err::FieldTooSmall);
}

// A column given a larger size takes the longer texts; one made smaller refuses them.
TEST_F(TextSizeTest, ANewSizeIsTheSizeEnforced)
{
    const QString sixty = QString(60, QLatin1Char('s'));
    db.execute(QStringLiteral("ALTER TABLE Classes ALTER COLUMN ClassName TEXT(80)"));
    EXPECT_NO_THROW(db.execute(
        QStringLiteral("UPDATE Classes SET ClassName = '%1' WHERE ClassID = 1").arg(sixty)));
    // Another connection sees the new size too.
    Connection other;
    openSecond(other);
    Recordset rs(other, QStringLiteral("SELECT * FROM Classes WHERE ClassID = 2"));
    rs.setValue(QStringLiteral("ClassName"), sixty);
    EXPECT_NO_THROW(rs.update());
    EXPECT_EQ(rs.field(QStringLiteral("ClassName")).size(), 80);
    db.execute(QStringLiteral("ALTER TABLE Classes ALTER COLUMN ClassName TEXT(10)"));
    EXPECT_EQ(refusal([&] {
                  db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'eleven char'"));
              }).first,
              err::FieldTooSmall);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 1")).toString(),
              sixty);
}

// The values after a star of a copy are held to the columns they go into, not to those the
// star's columns go into.
TEST_F(TextSizeTest, ValuesAfterAStarAreHeldToTheirOwnColumns)
{
    db.execute(QStringLiteral("CREATE TABLE Codes (Code TEXT(1), Kind LONG)"));
    db.execute(QStringLiteral("CREATE TABLE Coded (Code TEXT(1), Kind LONG, Name TEXT(10))"));
    db.execute(QStringLiteral("INSERT INTO Codes (Code, Kind) VALUES ('a', 1)"));
    EXPECT_EQ(refusal([&] {
                  db.execute(QStringLiteral("INSERT INTO Coded SELECT *, 'ten chars.' FROM Codes"));
              }).first,
              0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Coded")).toString(), "ten chars.");
    EXPECT_EQ(refusal([&] {
                  db.execute(
                      QStringLiteral("INSERT INTO Coded SELECT *, 'eleven char' FROM Codes"));
              }).first,
              err::FieldTooSmall);
}
