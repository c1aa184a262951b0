#include "fixture.h"

#include "platform/jet/answering.h"
#include "platform/jet/backup.h"
#include "platform/jet/busywait.h"
#include "platform/jet/filegate.h"
#include "platform/jet/groupsizes.h"
#include "platform/jet/lockwaits.h"
#include "platform/jet/recordset.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/jet/waitmarks.h"
#include "platform/jet/watchedfile.h"
#include "support/otherworkstation.h"
#include "support/stoppeddesk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace jet;
using jet::test::DataFileTest;
using jet::test::errorNumber;

namespace {

class ConnectionTest : public DataFileTest
{
protected:
    // The notices a test set are taken back however it ends (an assertion's early return
    // included): one left behind would call into the ended test's variables from the next.
    void TearDown() override
    {
        detail::setLongHoldNotice({});
        detail::setStoppedSaveNotice({});
        detail::setAnswerWhileStopped({});
        DataFileTest::TearDown();
    }

    // Another connection on the file whose requests cross `link`; those opened after it
    // reach the file directly.
    void openOver(SlowLink &link, Connection &other) const
    {
        const OverSlowLink through(link);
        openSecond(other);
    }
    // Sixty tables with long definitions: a structure of a dozen pages and more. The number
    // of the structure's pages.
    int widenStructure()
    {
        QString columns;
        for (int c = 0; c < 24; ++c)
            columns += QStringLiteral(", LongColumnName%1 TEXT").arg(c);
        for (int t = 0; t < 60; ++t) {
            const QByteArray sql = QStringLiteral("CREATE TABLE Wide%1 (ID INTEGER PRIMARY KEY%2); "
                                                  "INSERT INTO Wide%1 (ID, LongColumnName0) VALUES "
                                                  "(7, 'Row of %1')")
                                       .arg(t)
                                       .arg(columns)
                                       .toUtf8();
            if (sqlite3_exec(db.handle(), sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                return 0;
        }
        int structurePages = 0;
        sqlite3_stmt *pages = nullptr;
        if (sqlite3_prepare_v2(db.handle(),
                               "SELECT Count(*) FROM dbstat WHERE name = 'sqlite_schema'", -1,
                               &pages, nullptr) == SQLITE_OK &&
            sqlite3_step(pages) == SQLITE_ROW)
            structurePages = sqlite3_column_int(pages, 0);
        sqlite3_finalize(pages);
        return structurePages;
    }
    // Adds `rows` students in one transaction: row i the columns and values `row(i)` gives,
    // as "(Surname, Age) VALUES ('Pupil 1', 1)".
    void addStudents(int rows, const std::function<QString(int)> &row)
    {
        db.beginTrans();
        for (int i = 0; i < rows; ++i)
            db.execute(QStringLiteral("INSERT INTO Students ") + row(i));
        db.commitTrans();
    }
};

// A student whose entries in an index of the surnames are wide, ten to an age.
QString wideStudent(int i)
{
    return QStringLiteral("(Surname, Age) VALUES ('Pupil %1 %2', %3)")
        .arg(i)
        .arg(QString(36, QLatin1Char('x')))
        .arg(i % 10);
}

// Student i: "Pupil i", of an age from 0 to 19.
QString pupilOfAge(int i)
{
    return QStringLiteral("(Surname, Age) VALUES ('Pupil %1', %2)").arg(i).arg(i % 20);
}

QString pupil(int i)
{
    return QStringLiteral("(Surname) VALUES ('Pupil %1')").arg(i);
}

// SQLite's check of the whole file: "ok", or its first finding.
QString integrity(sqlite3 *db)
{
    sqlite3_stmt *check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) != SQLITE_OK)
        return QStringLiteral("not checked: ") + QString::fromUtf8(sqlite3_errmsg(db));
    const QString found =
        sqlite3_step(check) == SQLITE_ROW
            ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)))
            : QStringLiteral("no answer");
    sqlite3_finalize(check);
    return found;
}

// A surname of 40 of one letter, the letters in turn.
QString lettered(int i)
{
    return QStringLiteral("(Surname) VALUES ('%1')").arg(QString(40, QLatin1Char('a' + i % 26)));
}

// A surname that sorts by i, long with `filler`, and an age from 0 to 18.
QString filledPupil(int i, const QString &filler)
{
    return QStringLiteral("(Surname, Age) VALUES ('Pupil %1 %2', %3)")
        .arg(i, 4, 10, QLatin1Char('0'))
        .arg(filler)
        .arg(i % 19);
}

// A surname that sorts by i, long with `filler`, an age from 0 to 18 and a birth date of
// two years' days.
QString datedStudent(int i, const QString &filler)
{
    return QStringLiteral("(Surname, Age, Born) VALUES ('Pupil %1 %2', %3, #%4#)")
        .arg(i, 4, 10, QLatin1Char('0'))
        .arg(filler)
        .arg(i % 19)
        .arg(QDate(2010, 1, 5).addDays(i % 700).toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace

TEST_F(ConnectionTest, OpensTheDataSourceAndCloses)
{
    EXPECT_EQ(db.state(), ObjectState::Open);
    EXPECT_EQ(db.dataSource(), path);
    db.close();
    EXPECT_EQ(db.state(), ObjectState::Closed);
    EXPECT_EQ(errorNumber([&] { db.execute(QStringLiteral("DELETE FROM Classes")); }),
              err::ClosedObject);
    EXPECT_EQ(errorNumber([&] { Recordset rs(db, QStringLiteral("SELECT * FROM Classes")); }),
              err::ClosedObject);
    db.open();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Classes")).toInt(), 2);
}

// A path written by connectionStringFor is read back whole, with the other keywords of the
// loader's string around it; values are quoted as the OLE DB dialect quotes them.
TEST(ConnectionString, ThePathIsReadBackWhole)
{
    const struct
    {
        QString path;
        QString written; // the value as connectionStringFor writes it
    } cases[] = {
        {QStringLiteral("/data/swim.mdb"), QStringLiteral("/data/swim.mdb")},
        {QStringLiteral("/data/swim;old.mdb"), QStringLiteral("\"/data/swim;old.mdb\"")},
        {QStringLiteral("/data/say \"hi\";.mdb"), QStringLiteral("\"/data/say \"\"hi\"\";.mdb\"")},
        {QStringLiteral("\"q.mdb\""), QStringLiteral("\"\"\"q.mdb\"\"\"")},
        {QStringLiteral("'s.mdb'"), QStringLiteral("\"'s.mdb'\"")},
        {QStringLiteral(" lead.mdb"), QStringLiteral("\" lead.mdb\"")},
        {QStringLiteral("trail.mdb "), QStringLiteral("\"trail.mdb \"")},
        {QStringLiteral("it's #1 & x=y.mdb"), QStringLiteral("it's #1 & x=y.mdb")},
        {QStringLiteral("Plavání ü.mdb"), QStringLiteral("Plavání ü.mdb")},
        {QString(), QStringLiteral("\"\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString written = connectionStringFor(c.path);
        EXPECT_EQ(written, QStringLiteral("Data Source=") + c.written);
        for (const QString &whole :
             {written, test::connectionString(c.path), written + QStringLiteral("; Mode=Read ;")}) {
            Connection db(whole);
            EXPECT_EQ(db.dataSource(), c.path) << whole.toStdString();
        }
    }
}

// Keywords without regard to case, blanks around them and unquoted values dropped, single
// quotes, "==" in a keyword; a string that does not read as pairs fails.
TEST(ConnectionString, ValuesAreReadAsTheDialectWritesThem)
{
    const struct
    {
        const char *string;
        const char *value; // nullptr: fails
    } cases[] = {
        {"Provider=X;  data source =  /a b.mdb  ;Mode=Read", "/a b.mdb"},
        {"Data Source='it''s;\"here\"'", "it's;\"here\""},
        {"Data Source = \"x\"  ; Mode=Read", "x"},
        {"Mode=Read", ""},
        {";;Data Source=x;;", "x"},
        {"Odd==Key=1;Data Source=y", "y"},
        {"Data Source=\"open", nullptr},
        {"Data Source=\"x\" y", nullptr},
        {"Provider;Data Source=x", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.string);
        const QString string = QString::fromUtf8(c.string);
        if (c.value) {
            EXPECT_EQ(connectionStringValue(string, QStringLiteral("Data Source")),
                      QString::fromUtf8(c.value));
        } else {
            EXPECT_EQ(errorNumber([&] { connectionStringValue(string, QStringLiteral("Data Source")); }),
                      err::Unspecified);
            Connection db(string);
            EXPECT_EQ(errorNumber([&] { db.open(); }), err::Unspecified);
            EXPECT_FALSE(db.isOpen());
        }
    }
    EXPECT_EQ(connectionStringValue(QStringLiteral("A==B=1;C=2"), QStringLiteral("a=b")),
              QStringLiteral("1"));
}

TEST(ConnectionOpen, RefusesWhatIsNotADataFile)
{
    ovix::test::TempDir dir;
    const QString text = dir.write(QStringLiteral("notes.mdb"), "This is not a database at all.\n");
    const QString empty = dir.write(QStringLiteral("empty.mdb"), QByteArray());
    const struct
    {
        QString path;
        bool unrecognised;
    } cases[] = {
        {text, true},
        {empty, true},
        {dir.file(QStringLiteral("missing.mdb")), false},
        {dir.path(), false},
    };
    for (const auto &c : cases) {
        Connection db;
        try {
            db.open(test::connectionString(c.path));
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const Error &e) {
            EXPECT_EQ(e.number(), err::Unspecified) << c.path.toStdString();
            EXPECT_EQ(e.description().startsWith(QLatin1String("Unrecognized database format")),
                      c.unrecognised)
                << e.description().toStdString();
        }
        EXPECT_FALSE(db.isOpen());
    }
    // The refused file is left as it was.
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("This is not a database at all.\n"));
}

TEST(ConnectionOpen, UsesTheRollbackJournal)
{
    // A file left in write-ahead-log mode is put back to the rollback journal, which a file
    // on a network share needs.
    ovix::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("wal.mdb"));
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode = WAL; CREATE TABLE T (X INT)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    Connection db(test::connectionString(path));
    db.open();
    db.execute(QStringLiteral("INSERT INTO T (X) VALUES (1)"));
    db.close();

    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    sqlite3_stmt *mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "delete");
    sqlite3_finalize(mode);
    sqlite3_close(raw);
}

TEST_F(ConnectionTest, ExecuteGivesTheRowsAffected)
{
    EXPECT_EQ(db.execute(QStringLiteral("UPDATE Students SET Age = 10 WHERE Age > 6")), 2);
    EXPECT_EQ(db.execute(QStringLiteral("UPDATE Students SET Age = 10 WHERE Age > 60")), 0);
    EXPECT_EQ(db.execute(QStringLiteral("INSERT INTO Classes (ClassName) VALUES ('Wed 8:00')")), 1);
    EXPECT_EQ(db.execute(QStringLiteral("DELETE FROM Classes")), 3);
    EXPECT_EQ(db.execute(QStringLiteral("CREATE TABLE Extra (ID INT)")), 0);
}

// The Jet number of each failure; of the failures of the same number, only a repeated
// key or unique value is a duplicate.
TEST_F(ConnectionTest, FailuresCarryTheNumbersTheProgramTests)
{
    db.execute(QStringLiteral("CREATE UNIQUE INDEX ClassNames ON Classes (ClassName)"));
    const struct
    {
        const char *sql;
        long number;
        bool duplicate;
    } cases[] = {
        {"SELECT * FROM Nowhere", err::NoSuchTable, false},
        {"DROP TABLE Nowhere", err::NoSuchTable, false},
        {"CREATE TABLE Classes (X INT)", err::SyntaxError, false},
        {"SELEKT * FROM Classes", err::SyntaxError, false},
        {"SELECT Nothing FROM Classes", err::NoSuchColumn, false},
        {"ALTER TABLE Classes ADD COLUMN ClassName TEXT(50)", err::ColumnExists, false},
        {"INSERT INTO Classes (ClassID, ClassName) VALUES (1, 'again')", err::Unspecified, true},
        {"INSERT INTO Classes (ClassName) VALUES ('Mon 9:00')", err::Unspecified, true},
        {"INSERT INTO Students (Age) VALUES (3)", err::Unspecified, false}, // Surname is required
        {"SELECT CInt('abc') FROM Classes", err::TypeMismatch, false}, // raised inside a function
        {"SELECT Mid(ClassName, 0) FROM Classes", err::Unspecified, false},
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        try {
            db.execute(sql);
            ADD_FAILURE() << "ran " << c.sql;
        } catch (const Error &e) {
            EXPECT_EQ(e.number(), c.number) << c.sql << ": " << e.description().toStdString();
            EXPECT_EQ(e.isDuplicateKey(), c.duplicate) << c.sql;
            EXPECT_EQ(e.statement(), sql);
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
    // Nothing of a failed statement is left behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Classes")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students")).toInt(), 3);
}

TEST_F(ConnectionTest, TransactionsCommitRollBackAndNest)
{
    const auto classes = [&] {
        return scalar(QStringLiteral("SELECT Count(*) FROM Classes")).toInt();
    };
    EXPECT_EQ(db.beginTrans(), 1);
    db.execute(QStringLiteral("INSERT INTO Classes (ClassName) VALUES ('a')"));
    db.rollbackTrans();
    EXPECT_EQ(classes(), 2);

    db.beginTrans();
    db.execute(QStringLiteral("INSERT INTO Classes (ClassName) VALUES ('a')"));
    EXPECT_EQ(db.beginTrans(), 2);
    db.execute(QStringLiteral("INSERT INTO Classes (ClassName) VALUES ('b')"));
    db.rollbackTrans();
    db.commitTrans();
    EXPECT_EQ(classes(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Classes WHERE ClassName = 'b'")).toInt(),
              0);

    EXPECT_EQ(errorNumber([&] { db.commitTrans(); }), err::NoTransaction);
    EXPECT_EQ(errorNumber([&] { db.rollbackTrans(); }), err::NoTransaction);
}

namespace {

// The wait for another connection's lock while it lives, 50 ms unless given (for connections
// opened meanwhile).
class LockWait
{
public:
    explicit LockWait(int milliseconds = 50) { setBusyTimeout(milliseconds); }
    ~LockWait() { setBusyTimeout(m_saved); }

private:
    int m_saved = busyTimeout();
};

// Another workstation reading the file: its read transaction keeps every commit out.
struct Reader
{
    explicit Reader(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, "BEGIN; SELECT COUNT(*) FROM Classes;", nullptr, nullptr, nullptr);
    }
    ~Reader() { sqlite3_close(db); }
    void stop() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
    sqlite3 *db = nullptr;
};

} // namespace

// A commit that the file refuses as locked (another workstation's read lock outlasts the
// wait) ends the transaction: nothing of it is written, the connection holds no lock
// that keeps others out, and the next transaction is a transaction of its own that
// really writes.
TEST_F(ConnectionTest, ACommitRefusedAsLockedLeavesNoTransactionOpen)
{
    LockWait shortWait;
    db.close();
    db.open();
    for (const int levels : {1, 2}) {
        SCOPED_TRACE(levels);
        Reader reader(path);
        db.beginTrans();
        db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Lost' WHERE ClassID = 1"));
        if (levels == 2) {
            db.beginTrans();
            db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Lost' WHERE ClassID = 2"));
            db.commitTrans(); // the inner level waits for the outer one
        }
        try {
            db.commitTrans();
            FAIL() << "the commit went through";
        } catch (const Error &e) {
            EXPECT_EQ(e.number(), err::Unspecified);
            EXPECT_TRUE(e.locked());
            EXPECT_FALSE(e.isDuplicateKey());
            EXPECT_EQ(e.description(),
                      QStringLiteral("Could not update; currently locked by another user."));
        }
        EXPECT_EQ(db.transactionLevel(), 0);
        EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);
        reader.stop();

        // Another workstation writes at once: this one holds no lock.
        Connection other;
        openSecond(other);
        EXPECT_EQ(
            other.execute(QStringLiteral("UPDATE Students SET Age = Age + 1 WHERE StudentID = 1")),
            1);
        // The next save is a transaction of its own and is written.
        db.beginTrans();
        EXPECT_EQ(db.transactionLevel(), 1);
        db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Kept' WHERE ClassID = 2"));
        db.commitTrans();
        other.close();
        openSecond(other);
        EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 1"), &other)
                      .toString(),
                  QStringLiteral("Mon 9:00"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 2"), &other)
                      .toString(),
                  QStringLiteral("Kept"));
        db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Tue 10:00' WHERE ClassID = 2"));
    }
}

// A rollback whose ROLLBACK fails (refused here as SQLite prepares it, the transaction still
// open in SQLite) ends the transaction all the same: the failure is thrown, nothing of the
// transaction is written, the connection holds no lock that keeps others out, and the next
// transaction begins and writes.
TEST_F(ConnectionTest, ARollbackThatFailsLeavesNoTransactionOpen)
{
    db.beginTrans();
    db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Lost' WHERE ClassID = 1"));
    int rollbacks = 0;
    const auto refuseTheFirstRollback = [](void *counted, int action, const char *what,
                                           const char *, const char *, const char *) {
        const bool rollback = action == SQLITE_TRANSACTION && std::strcmp(what, "ROLLBACK") == 0;
        return rollback && (*static_cast<int *>(counted))++ == 0 ? SQLITE_DENY : SQLITE_OK;
    };
    ASSERT_EQ(sqlite3_set_authorizer(db.handle(), refuseTheFirstRollback, &rollbacks), SQLITE_OK);
    {
        const auto allowed =
            qScopeGuard([&] { sqlite3_set_authorizer(db.handle(), nullptr, nullptr); });
        EXPECT_NE(errorNumber([&] { db.rollbackTrans(); }), 0);
    }
    ASSERT_GE(rollbacks, 1) << "the ROLLBACK was not refused";
    EXPECT_EQ(db.transactionLevel(), 0);
    EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);

    Connection other;
    openSecond(other);
    EXPECT_EQ(
        other.execute(QStringLiteral("UPDATE Students SET Age = Age + 1 WHERE StudentID = 1")), 1);
    EXPECT_EQ(db.beginTrans(), 1);
    db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Kept' WHERE ClassID = 2"));
    db.commitTrans();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Count(*) FROM Classes WHERE ClassName = 'Lost'"), &other)
            .toInt(),
        0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 2"), &other)
                  .toString(),
              QStringLiteral("Kept"));
}

// Every way a write ends (a transaction's commit, a recordset's row, a statement, a statement
// written as several) that the file refuses, behind another workstation's read lock past
// the wait or behind a backup's hold that stopped answering, fails and leaves the
// connection out of any transaction: nothing of it is written, the next save reaches the
// file, and another workstation writes at once.
TEST_F(ConnectionTest, EveryEndOfAWriteThatIsRefusedLeavesNoTransactionOpen)
{
    LockWait shortWait;
    db.close();
    db.open();
    const QString locked = QStringLiteral("Could not update; currently locked by another user.");
    const QString stopped = QStringLiteral("Could not update; the backup on another workstation "
                                           "has stopped answering. Please try again when it has "
                                           "finished.");
    const struct
    {
        const char *what;
        std::function<void()> write;
    } writes[] = {
        {"a transaction",
         [&] {
             db.beginTrans();
             db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Lost' WHERE ClassID = 1"));
             db.commitTrans();
         }},
        {"a recordset's new row",
         [&] {
             Recordset rs(db, QStringLiteral("SELECT * FROM Classes"));
             rs.addNew();
             rs.setValue(QStringLiteral("ClassName"), QStringLiteral("Lost"));
             rs.update();
         }},
        {"a recordset's changed row",
         [&] {
             Recordset rs(db, QStringLiteral("SELECT * FROM Classes WHERE ClassID = 1"));
             rs.setValue(QStringLiteral("ClassName"), QStringLiteral("Lost"));
             rs.update();
         }},
        {"a statement",
         [&] {
             db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Lost' WHERE ClassID = 1"));
         }},
        {"a statement written as several",
         [&] { db.execute(QStringLiteral("ALTER TABLE Classes ALTER COLUMN ClassID COUNTER(1000, 1)")); }},
    };
    for (const bool holdStopped : {false, true}) {
        // A backup's hold that never comes a step further: the first wait for it gives it up
        // after its bound, every later one at once.
        std::unique_ptr<detail::LongHold> hold;
        if (holdStopped)
            hold = std::make_unique<detail::LongHold>(path, 1000);
        for (int i = 0; i < int(std::size(writes)); ++i) {
            SCOPED_TRACE(std::string(writes[i].what) + (holdStopped ? ", hold stopped" : ""));
            Reader reader(path);
            try {
                writes[i].write();
                ADD_FAILURE() << "the write went through";
            } catch (const Error &e) {
                EXPECT_TRUE(e.locked());
                EXPECT_EQ(e.description(), holdStopped ? stopped : locked);
            }
            EXPECT_EQ(db.transactionLevel(), 0);
            EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);
            reader.stop();

            // Another workstation writes at once, and sees the next save of this one.
            Connection other;
            openSecond(other);
            EXPECT_EQ(other.execute(QStringLiteral("UPDATE Students SET Born = Null WHERE "
                                                   "StudentID = 2")),
                      1);
            const int age = 20 + i + (holdStopped ? 10 : 0);
            EXPECT_EQ(errorNumber([&] {
                          db.execute(QStringLiteral("UPDATE Students SET Age = %1 WHERE "
                                                    "StudentID = 1")
                                         .arg(age));
                      }),
                      0);
            EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1"), &other)
                          .toInt(),
                      age);
            EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Classes WHERE ClassName = "
                                            "'Lost'"),
                             &other)
                          .toInt(),
                      0);
            other.close();
            if (!holdStopped)
                continue;
            // Nor is a transaction refused as begun within another.
            EXPECT_EQ(errorNumber([&] {
                          db.beginTrans();
                          db.execute(QStringLiteral("UPDATE Students SET Age = Age + 1 WHERE "
                                                    "StudentID = 1"));
                          db.commitTrans();
                      }),
                      0);
        }
    }
    db.execute(QStringLiteral("INSERT INTO Classes (ClassName) VALUES ('Next')"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Max(ClassID) FROM Classes")).toInt(), 3);
}

// Whether a statement would change the file is found by reading alone: no write lock is
// taken (another workstation holds one here past the wait), nothing is written, and the
// failure the statement would give is thrown as running it would throw it.
TEST_F(ConnectionTest, TellsWhetherAStatementWouldChangeTheFileByReadingOnly)
{
    LockWait shortWait;
    db.close();
    db.open();
    Connection writer;
    openSecond(writer);
    writer.beginTrans();
    writer.execute(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 101"));

    const struct
    {
        const char *sql;
        bool changes;
    } cases[] = {
        {"UPDATE Students SET Age = 7 WHERE StudentID = 1", false},
        {"UPDATE Students SET Age = 8 WHERE StudentID = 1", true},
        {"UPDATE Students SET Age = 0 WHERE Age IS NULL", false},
        {"UPDATE Students SET Born = #2010-01-05# WHERE Surname = 'Smith'", false},
        {"UPDATE Students SET Born = Null WHERE StudentID = 1", true},
        {"UPDATE Students SET Balance = 4.5 WHERE Balance > 0", false},
        {"UPDATE Students SET Surname = 'Smith' WHERE StudentID = 1", false},
        {"UPDATE Students SET Surname = 'SMITH' WHERE StudentID = 1", true}, // case alone
        {"UPDATE Students SET Surname = 'Brown', Age = 5 WHERE StudentID = 3", true},
        {"UPDATE Students AS s SET s.Age = 5 WHERE s.Surname = 'brown'", false},
        {"UPDATE Classes INNER JOIN Assessments ON Classes.ClassID = Assessments.ClassID SET "
         "Assessments.Processed = 0 WHERE Classes.ClassName = 'Mon 9:00'",
         false},
        {"UPDATE Classes INNER JOIN Assessments ON Classes.ClassID = Assessments.ClassID SET "
         "Assessments.Processed = Classes.ClassID WHERE Classes.ClassName = 'Tue 10:00'",
         true},
        {"UPDATE Students SET Age = 9 WHERE StudentID = 99", false},
        {"ALTER TABLE Students ALTER COLUMN Surname TEXT(50)", false},
        {"ALTER TABLE Students ALTER COLUMN Surname TEXT(100)", true}, // a new declared size
        {"ALTER TABLE Students ADD COLUMN Notes MEMO", true},
        {"ALTER TABLE Students ALTER COLUMN StudentID COUNTER (4, 1)", false},
        {"ALTER TABLE Students ALTER COLUMN StudentID COUNTER (10, 1)", true},
        {"INSERT INTO Classes (ClassName) VALUES ('Wed 8:00')", true},
        {"SELECT * FROM Students", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(db.wouldChange(QLatin1String(c.sql)), c.changes);
    }
    EXPECT_EQ(errorNumber([&] {
                  db.wouldChange(QStringLiteral("ALTER TABLE Students ADD COLUMN "
                                                "Age INT"));
              }),
              err::ColumnExists);
    EXPECT_NE(errorNumber([&] { db.wouldChange(QStringLiteral("CREATE TABLE Classes (X INT)")); }),
              0);
    EXPECT_NE(errorNumber([&] {
                  db.wouldChange(QStringLiteral("ALTER TABLE Students DROP COLUMN Missing"));
              }),
              0);
    writer.rollbackTrans();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 7);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Classes")).toInt(), 2);
    EXPECT_EQ(db.columns(QStringLiteral("Students")).size(), 6u);
}

// A table is "as created" only when its definition is the one the statement writes now.
TEST_F(ConnectionTest, TellsWhetherATableIsAsAStatementCreatesIt)
{
    const QString create = QStringLiteral("CREATE TABLE Kinds (KindID COUNTER PRIMARY KEY, Name "
                                          "NVARCHAR(255) NOT NULL, Days INT)");
    EXPECT_FALSE(db.hasTableAsCreated(create));
    db.execute(create);
    EXPECT_TRUE(db.hasTableAsCreated(create));
    EXPECT_FALSE(db.hasTableAsCreated(QStringLiteral(
        "CREATE TABLE Kinds (KindID COUNTER PRIMARY KEY, Name NVARCHAR(255), Days INT)")));
    db.execute(QStringLiteral("ALTER TABLE Kinds ADD COLUMN Extra INT"));
    EXPECT_FALSE(db.hasTableAsCreated(create));
}

namespace {

// Another workstation in a loop of transactions, each holding the file `holdMs` before its
// commit, the next begun as soon as one is committed (an import's batches, clicks in the
// attendance book). Stopped and joined however the test ends; a failure of the loop is
// kept for the test to check.
struct TransactionLoop
{
    TransactionLoop(const QString &path, int holdMs = 0)
        : thread([this, path, holdMs](const std::stop_token &stopping) {
            try {
                Connection looping;
                looping.open(test::connectionString(path));
                while (!stopping.stop_requested()) {
                    looping.beginTrans();
                    looping.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Round %1' "
                                                   "WHERE ClassID = 1")
                                        .arg(rounds.load()));
                    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                    looping.commitTrans();
                    ++rounds;
                }
            } catch (const Error &) {
                failed = true;
            }
        })
    {
    }
    // Returns once the loop has gone `count` rounds, or failed.
    void waitForRounds(int count) const
    {
        while (rounds < count && !failed)
            std::this_thread::yield();
    }
    void stop()
    {
        thread.request_stop();
        thread.join();
    }

    std::atomic<int> rounds = 0;
    std::atomic<bool> failed = false;
    std::jthread thread; // last: started once the counters are there
};

} // namespace

// A loop of short transactions that begins the next one as soon as one is committed (an
// import's batches, clicks in the attendance book) lets a connection that waits for the
// file in between: its change goes through after a round or two of the loop, well within
// its wait, while the loop goes on.
TEST_F(ConnectionTest, ALoopOfTransactionsLetsAWaitingConnectionIn)
{
    LockWait wait(3000);
    TransactionLoop loop(path);
    loop.waitForRounds(20);

    Connection waiting;
    openSecond(waiting);
    const int before = loop.rounds;
    const long failed = errorNumber([&] {
        waiting.beginTrans();
        waiting.execute(QStringLiteral("UPDATE Students SET Age = 30 WHERE StudentID = 1"));
        waiting.commitTrans();
    });
    const int during = loop.rounds - before;
    loop.stop();
    EXPECT_FALSE(loop.failed);
    EXPECT_EQ(failed, 0);
    EXPECT_LE(during, 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 30);
}

namespace {

int firstWaitMark(const QString &path);
int waitMarks(const QString &path, int most);

// Another workstation that saves once: a row of its own, in a transaction of its own that
// takes `savingMs` (a save over a slow link).
struct Saver
{
    // With `keepOpen`, its connection stays open after the save until close(), as a
    // workstation's does while it goes on working.
    Saver(const QString &path, const QString &name, int savingMs = 0, bool keepOpen = false)
        : thread([this, path, name, savingMs, keepOpen] {
            Connection own;
            started = true;
            try {
                own.open(test::connectionString(path));
                own.beginTrans();
                own.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('%1')").arg(name));
                std::this_thread::sleep_for(std::chrono::milliseconds(savingMs));
                own.commitTrans();
                saved = true;
            } catch (const Error &e) {
                locked = e.locked();
                failure = e.description();
            }
            waitedMs = clock.elapsed();
            done = true;
            if (keepOpen)
                closing.wait(false);
        })
    {}
    ~Saver()
    {
        close();
        if (thread.joinable())
            thread.join();
    }
    void close()
    {
        closing = true;
        closing.notify_one();
    }
    QElapsedTimer clock = [] { // from its beginning to its end
        QElapsedTimer begun;
        begun.start();
        return begun;
    }();
    std::atomic<bool> started = false, done = false, closing = false;
    qint64 waitedMs = 0;
    bool saved = false, locked = false;
    QString failure;
    std::thread thread;
};

} // namespace

// Workstations that wait for the file take it in the order they began waiting, not in
// the order they happen to try when it comes free.
TEST_F(ConnectionTest, WaitersTakeTheFileInTheOrderTheyBeganWaiting)
{
    LockWait wait(30'000);
    db.beginTrans();
    db.execute(QStringLiteral("UPDATE Students SET Age = 9 WHERE StudentID = 1"));
    // Ms at least between two waiters' beginnings. A waiter's mark tells how long it has
    // waited only while its thread runs to move it: one held off the processor for longer
    // than the gap would look newer than the next. Well under StillMarkMs, so that no mark
    // is passed over as stopped.
    constexpr int Apart = 600;
    const int passedBefore = detail::stillMarks().passedOver;
    std::vector<std::unique_ptr<Saver>> savers;
    for (int i = 0; i < 4; ++i) {
        // The mark of the waiter before (the lowest), or where it was: every mark below it is
        // this one's. A count of the marks would not tell: a mark shows on two bytes for a
        // moment as it moves on.
        const int before = i == 0 ? std::numeric_limits<int>::max() : firstWaitMark(path);
        savers.push_back(std::make_unique<Saver>(path, QStringLiteral("turn %1").arg(i)));
        // The next begins once this one is marked in the line and has waited a while, however
        // late a busy machine lets its thread begin or mark.
        for (;;) {
            const int first = firstWaitMark(path);
            if (first >= 0 && first < before)
                break;
            std::this_thread::yield();
        }
        while (firstWaitMark(path) < int(detail::waitMarkByte(Apart)))
            std::this_thread::yield();
    }
    db.rollbackTrans();
    savers.clear();
    Recordset rs(db, QStringLiteral("SELECT Surname FROM Students WHERE Surname LIKE 'turn *' "
                                    "ORDER BY StudentID"));
    QStringList order;
    for (; !rs.eof(); rs.moveNext())
        order << rs.value(0).toString();
    EXPECT_EQ(order, (QStringList{QStringLiteral("turn 0"), QStringLiteral("turn 1"),
                                  QStringLiteral("turn 2"), QStringLiteral("turn 3")}))
        << "marks passed over: " << detail::stillMarks().passedOver - passedBefore;
}

// Workstations queued to write each wait for the ones ahead to go through: the last of
// them waits far longer than the timeout in all, and is not refused, since each one ahead
// took the file within it.
TEST_F(ConnectionTest, AWaiterBehindOthersGoesThroughWhileTheyGoThroughInTurn)
{
    // The fourth waits longer than Wait in all; each only Saving as the next. A busy
    // machine makes a save last longer than it sleeps: well within a wait still.
    constexpr int Wait = 1000, Saving = 400;
    static_assert(3 * Saving > Wait && 2 * Saving < Wait);
    LockWait wait(Wait);
    // While they queue up behind the test's own transaction, their waits do not count (a
    // busy machine may take longer than a wait to start four threads): each has its whole
    // wait when the file comes free.
    db.beginTrans();
    db.execute(QStringLiteral("UPDATE Students SET Age = 9 WHERE StudentID = 1"));
    auto queueing = std::make_unique<detail::LongHold>(path, 60'000);
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<Saver>> savers;
    for (int i = 0; i < 4; ++i) {
        savers.push_back(
            std::make_unique<Saver>(path, QStringLiteral("queued %1").arg(i), Saving));
        while (!savers.back()->started || !detail::waitedForAtLeast(path, qint64(i + 1) * 20))
            std::this_thread::yield();
    }
    queueing.reset();
    db.rollbackTrans();
    for (auto &saver : savers) {
        saver->thread.join();
        EXPECT_TRUE(saver->saved) << qPrintable(saver->failure);
    }
    EXPECT_GE(clock.elapsed(), 4 * Saving);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname LIKE 'queued *'")).toInt(),
        4);
}

// A waiter ahead that does not go (its holder never lets go, a workstation hung while it
// waited) gives the ones behind it no more time: they are refused when their own wait is
// over, while the one ahead still waits (its wait a minute, its holder holding the file
// until the one behind has ended), not in the time a busy machine takes to run them.
TEST_F(ConnectionTest, AWaiterBehindOneThatNeverGoesIsRefusedInItsOwnTime)
{
    db.beginTrans();
    db.execute(QStringLiteral("UPDATE Students SET Age = 9 WHERE StudentID = 1"));
    std::unique_ptr<Saver> patient;
    {
        LockWait longWait(60'000);
        patient = std::make_unique<Saver>(path, QStringLiteral("patient"));
        while (!patient->started || !detail::waitedForAtLeast(path, 20))
            std::this_thread::yield();
    }
    constexpr int Wait = 300;
    LockWait wait(Wait);
    QElapsedTimer clock;
    clock.start();
    Saver behind(path, QStringLiteral("behind"));
    behind.thread.join();
    const qint64 waited = clock.elapsed();
    const bool aheadStillWaited = !patient->done;
    db.rollbackTrans();
    patient->thread.join();
    EXPECT_FALSE(behind.saved);
    EXPECT_TRUE(behind.locked) << qPrintable(behind.failure);
    EXPECT_GE(waited, Wait);
    EXPECT_TRUE(aheadStillWaited) << "refused only once the one ahead ended, after " << waited
                                  << " ms";
    EXPECT_TRUE(patient->saved) << qPrintable(patient->failure);
}

namespace {

// A call run on a thread of its own, joined however the test ends; a jet::Error it throws
// is kept.
struct InThread
{
    explicit InThread(std::function<void()> call)
        : thread([this, call] {
            try {
                call();
            } catch (const Error &e) {
                failure = e.description();
            }
            done = true;
        })
    {}
    ~InThread() { join(); }
    void join()
    {
        if (thread.joinable())
            thread.join();
    }
    std::atomic<bool> done = false;
    QString failure;
    std::thread thread;
};

// Another workstation's waiter, stood in for: the mark of one that has waited `waitedMs`,
// on a descriptor of the test's own, and still there (a workstation stopped while it
// waited) until the object goes.
struct StoppedWaiter
{
    StoppedWaiter(const QString &path, qint64 waitedMs)
        : fd(detail::takeFileDescriptor(path))
    {
        struct flock lock = {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = off_t(detail::waitMarkByte(waitedMs));
        lock.l_len = 1;
        marked = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    }
    ~StoppedWaiter() { detail::giveBackFileDescriptor(fd); }
    int fd;
    bool marked = false;
};

// Other workstations that have the file open and do nothing, stood in for: the open mark of
// every place, nameless, on a descriptor of the test's own, until the object goes.
struct IdleWorkstations
{
    explicit IdleWorkstations(const QString &path)
        : fd(detail::takeFileDescriptor(path))
    {
        struct flock lock = {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = off_t(detail::openMarkByte(0));
        lock.l_len = detail::OpenPlaces;
        marked = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    }
    ~IdleWorkstations() { detail::giveBackFileDescriptor(fd); }
    int fd;
    bool marked = false;
};

// Whether another connection shows a write's long hold on the file, looked at through `fd`
// (a descriptor of the test's own) with one request and no lock of the process taken: safe
// beside a fork.
bool writeHoldShown(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = detail::line::WriteHoldByte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// The first mark of another descriptor in [from, end) on `fd`, -1 when none. The system
// answers with any mark of the range (the first descriptor's): the part before it is asked
// again until the first mark is found.
off_t firstMarkIn(int fd, off_t from, off_t end)
{
    off_t first = -1;
    while (end > from) {
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = from;
        lock.l_len = end - from;
        if (::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
            break;
        first = end = lock.l_start;
    }
    return first;
}

// The byte of the first waiter's mark (the one that has waited least), -1 when none.
int firstWaitMark(const QString &path)
{
    const int fd = detail::takeFileDescriptor(path);
    const off_t first =
        firstMarkIn(fd, off_t(detail::waitMarkByte(0)),
                    off_t(detail::waitMarkByte(std::numeric_limits<qint64>::max())) + 1);
    detail::giveBackFileDescriptor(fd);
    return int(first);
}

// How many waiters of the file are marked, counted up to `most`.
int waitMarks(const QString &path, int most = 2)
{
    const int fd = detail::takeFileDescriptor(path);
    const off_t end = off_t(detail::waitMarkByte(std::numeric_limits<qint64>::max())) + 1;
    int count = 0;
    for (off_t from = off_t(detail::waitMarkByte(0)); count < most && from < end; ++count) {
        const off_t mark = firstMarkIn(fd, from, end);
        if (mark < 0)
            break;
        from = mark + 1;
    }
    detail::giveBackFileDescriptor(fd);
    return count;
}

} // namespace

namespace {

// Another workstation's writes, on a connection of its own on a thread: as a long action's
// groups (Connection::GroupsGiveWay) where `group`. Joined however the test ends.
struct Writes
{
    Writes(const QString &path, bool group, std::function<void(Connection &)> write)
        : thread([this, path, group, write = std::move(write)] {
            try {
                Connection own;
                own.open(test::connectionString(path));
                std::optional<Connection::GroupsGiveWay> givingWay;
                if (group)
                    givingWay.emplace(own);
                started = true;
                write(own);
                written = true;
            } catch (const Error &e) {
                failure = e.description();
            }
            started = true;
            done = true;
        })
    {}
    ~Writes()
    {
        if (thread.joinable())
            thread.join();
    }
    // None of `writes` has ended (written or failed): a wait for what they show on the file
    // goes on only while this holds.
    static bool underWay(std::initializer_list<const Writes *> writes)
    {
        return std::none_of(writes.begin(), writes.end(), [](const Writes *w) { return w->done.load(); });
    }
    std::atomic<bool> started = false;
    std::atomic<bool> done = false;
    bool written = false;
    QString failure;
    std::thread thread; // last: started once the flags are there
};

// A row of its own, added in a transaction (a group's or a save's).
std::function<void(Connection &)> addInTransaction(const QString &name)
{
    return [name](Connection &own) {
        own.beginTrans();
        own.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('%1')").arg(name));
        own.commitTrans();
    };
}

// The rows added under `names`, in the order they were added.
QStringList addedInOrder(Connection &db, const QStringList &names)
{
    Recordset rs(db, QStringLiteral("SELECT Surname FROM Students WHERE Surname IN ('%1') "
                                    "ORDER BY StudentID")
                         .arg(names.join(QStringLiteral("', '"))));
    QStringList order;
    for (; !rs.eof(); rs.moveNext())
        order << rs.value(0).toString();
    return order;
}

} // namespace

// A long action's group that waits for the file lets a save that comes after it go first,
// within a bound (a save over a slow link holds the file a second or two, and every save
// that comes meanwhile would otherwise wait for it and then for the group); a save that
// comes past the bound waits behind the group, which so gets its turn while the others
// keep saving.
TEST_F(ConnectionTest, ALongActionsGroupLetsTheSavesThatComeWithinABoundGoFirst)
{
    LockWait wait(60'000);
    // Another workstation's save holds the file.
    db.beginTrans();
    db.execute(QStringLiteral("UPDATE Students SET Age = 9 WHERE StudentID = 1"));
    Writes group(path, true, addInTransaction(QStringLiteral("group")));
    while (Writes::underWay({&group}) && (!group.started || waitMarks(path) < 1))
        std::this_thread::yield();
    QElapsedTimer sinceGroup;
    sinceGroup.start();
    Writes within(path, false, addInTransaction(QStringLiteral("within")));
    while (Writes::underWay({&group, &within}) && (!within.started || waitMarks(path) < 2))
        std::this_thread::yield();
    // The group has waited well past the bound (its mark came before the clock started; a
    // busy machine may move it on late by a good part of a second).
    while (sinceGroup.elapsed() < 2 * detail::GivesWayMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Writes past(path, false, addInTransaction(QStringLiteral("past")));
    while (Writes::underWay({&group, &within, &past}) && (!past.started || waitMarks(path, 3) < 3))
        std::this_thread::yield();
    db.rollbackTrans();
    for (Writes *w : {&group, &within, &past}) {
        w->thread.join();
        EXPECT_TRUE(w->written) << qPrintable(w->failure);
    }
    EXPECT_EQ(addedInOrder(db, {QStringLiteral("group"), QStringLiteral("within"),
                                QStringLiteral("past")}),
              (QStringList{QStringLiteral("within"), QStringLiteral("group"),
                           QStringLiteral("past")}));
}

// A save of two changes written on their own, the first of which waited: a long action's
// group that came while it waited does not go between them, whether the file comes free
// within the group's bound or past it (the first one's commit does not pause for the group,
// and the next one, begun at once, carries what the first one waited).
TEST_F(ConnectionTest, ALongActionsGroupDoesNotGoBetweenTheWritesOfASave)
{
    LockWait wait(60'000);
    for (const qint64 heldMs : {qint64(0), detail::GivesWayMs + 300}) {
        SCOPED_TRACE(heldMs);
        const QString desk = QStringLiteral("desk %1").arg(heldMs),
                      group = QStringLiteral("group %1").arg(heldMs);
        db.beginTrans();
        db.execute(QStringLiteral("UPDATE Students SET Age = 9 WHERE StudentID = 1"));
        Writes saving(path, false, [&desk](Connection &own) {
            own.execute(QStringLiteral("UPDATE Students SET Age = 11 WHERE StudentID = 1"));
            own.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('%1')").arg(desk));
        });
        while (Writes::underWay({&saving}) && (!saving.started || !detail::waitedForAtLeast(path, 20)))
            std::this_thread::yield();
        QElapsedTimer sinceGroup;
        sinceGroup.start();
        Writes grouped(path, true, addInTransaction(group));
        while (Writes::underWay({&saving, &grouped}) && (!grouped.started || waitMarks(path) < 2))
            std::this_thread::yield();
        while (sinceGroup.elapsed() < heldMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        db.rollbackTrans();
        for (Writes *w : {&saving, &grouped}) {
            w->thread.join();
            EXPECT_TRUE(w->written) << qPrintable(w->failure);
        }
        EXPECT_EQ(addedInOrder(db, {desk, group}), (QStringList{desk, group}));
    }
}

// A workstation on a slow link, each of whose requests for a lock (the engine's marks on the
// file too) takes 100 ms to come back, and whose reads and syncs are slow as well, gets its
// turn beside two workstations on the local disk that save in loops: it stays marked for its
// whole wait, each local write that begins sees it and waits in line behind it, the file
// free or not, and its save goes through within a few rounds of the loops.
TEST_F(ConnectionTest, AWaiterOnASlowLinkGetsItsTurnBesideALoopOfTransactions)
{
    LockWait wait(5000);
    SlowLink link;
    // The work of each save holds the file for a while.
    TransactionLoop first(path, 10), second(path, 10);
    first.waitForRounds(5);
    second.waitForRounds(5);

    Connection waiting;
    openOver(link, waiting);
    link.setDelays({.read = std::chrono::milliseconds(5),
                    .sync = std::chrono::milliseconds(20),
                    .lock = std::chrono::milliseconds(100)});
    link.takeCounts();
    const auto rounds = [&] { return first.rounds + second.rounds; };
    const int before = rounds();
    InThread save([&] {
        waiting.beginTrans();
        waiting.execute(QStringLiteral("UPDATE Students SET Age = 30 WHERE StudentID = 1"));
        waiting.commitTrans();
    });
    // Both loops go several seconds' worth of transactions when the slow one never gets in.
    constexpr int MostRounds = 200;
    while (!save.done && !first.failed && !second.failed && rounds() - before < MostRounds)
        std::this_thread::yield();
    const int during = rounds() - before;
    first.stop();
    second.stop();
    save.join();
    const LinkCounts asked = link.takeCounts();
    link.setDelays({});
    waiting.close();
    EXPECT_FALSE(first.failed);
    EXPECT_FALSE(second.failed);
    EXPECT_TRUE(save.failure.isEmpty()) << qPrintable(save.failure);
    EXPECT_LT(during, MostRounds);
    // The model took its marks over the link too.
    EXPECT_GT(asked.marks, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 30);
}

// A transaction over a share asks few requests of it, each of which the other workstations
// wait out while this one holds the file on a slow link: the journal is emptied at the
// commit, not deleted. Its syncs are those a power cut needs (tests/powercut): the journal
// twice before the file's pages are written (its pages, then its header that counts them),
// the file once after, and the emptying of the journal before the commit returns. A reader
// after another workstation's commit finds the emptied journal as none, and opens nothing
// to look into it.
TEST_F(ConnectionTest, ACommitAsksTheShareForFewRequests)
{
    // The commit's own requests are counted: with a wait of ten minutes its hold is never shown
    // (a tenth of a wait) and never moved on, however slowly a busy disk syncs; and the share is
    // never taken for a slow link, however long a busy machine holds a look off the processor
    // (its write would join the line as it begins, and its mark move on by the time).
    const LockWait longWait(10 * 60 * 1000);
    const detail::SlowLookFrom quickShare(10 * 60 * 1000);
    SlowLink link;
    Connection over;
    openOver(link, over);
    // The first commit makes the journal; the next ones find it there.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        link.takeCounts();
        over.beginTrans();
        over.execute(QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(20 + round));
        over.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('Round %1')").arg(round));
        over.commitTrans();
        const LinkCounts saved = link.takeCounts();
        EXPECT_EQ(saved.deletes, 0);
        EXPECT_EQ(saved.syncs, 4);
        EXPECT_LE(saved.opens, 1);
        // Taking, raising and letting go of SQLite's locks; the engine's looks for waiters, and
        // its look for a copy under way as it holds SQLite's exclusive lock.
        EXPECT_LE(saved.locks, 5);
        EXPECT_LE(saved.marks, 5);

        db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Seen %1' WHERE ClassID = 1").arg(round));
        EXPECT_EQ(Recordset(over, QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = "
                                                 "'Round %1'")
                                      .arg(round))
                      .value(0)
                      .toInt(),
                  1);
        const LinkCounts read = link.takeCounts();
        EXPECT_EQ(read.opens, 0);
        EXPECT_EQ(read.marks, 0);
    }
    // The emptied journal goes with the connection that closes while nobody writes.
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));
    over.close();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
}

// The modelled link counts a wave of requests side by side as one round trip however late its
// threads got a processor: a request of the wave begun alone on the link after one of the next
// wave is of its wave's round trip still. Requests sent on their own are one each.
TEST_F(ConnectionTest, AModelledLinkCountsAWaveSideBySideOnceHoweverLateItsThreadsBegin)
{
    SlowLink link;
    Connection over;
    openOver(link, over);
    sqlite3_file *file = nullptr;
    ASSERT_EQ(sqlite3_file_control(over.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file),
              SQLITE_OK);
    ASSERT_NE(file, nullptr);
    const auto readAs = [file](detail::SideBySideRun run) {
        const detail::SideBySideRun was = std::exchange(detail::watch::thisRun, run);
        char header[100];
        EXPECT_EQ(file->pMethods->xRead(file, header, sizeof header, 0), SQLITE_OK);
        detail::watch::thisRun = was;
    };
    const quint64 run = ++detail::watch::runsMade;
    link.takeCounts();
    // One after the other: the run's first wave, its second, a late thread of each, then two
    // requests on their own.
    for (const size_t wave : {0u, 1u, 0u, 1u})
        readAs({run, wave});
    readAs({});
    readAs({});
    const LinkCounts counts = link.takeCounts();
    EXPECT_EQ(counts.reads, 6);
    EXPECT_EQ(counts.readRounds, 4);
    EXPECT_EQ(counts.rounds, 4);
    EXPECT_EQ(counts.ownRounds, 4);
}

// The modelled link counts a request sent beside the connection's own (a commit's records for
// a copy, its look for one) in the round trip of the connection's request under way as it
// begins; begun while none is (its thread got a processor late), it is a round trip of the
// link's, never one the connection waits for.
TEST_F(ConnectionTest, AModelledLinkCountsARequestSentBesideInTheOwnRoundTripItGoesBeside)
{
    SlowLink link;
    Connection over;
    openOver(link, over);
    sqlite3_file *file = nullptr;
    ASSERT_EQ(sqlite3_file_control(over.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file),
              SQLITE_OK);
    ASSERT_NE(file, nullptr);
    detail::LinkRequests requests;
    ASSERT_EQ(
        sqlite3_file_control(over.handle(), "main", detail::LinkRequestsFileControl, &requests),
        SQLITE_OK);
    ASSERT_NE(requests.request, nullptr);
    const auto read = [file] {
        char header[100];
        EXPECT_EQ(file->pMethods->xRead(file, header, sizeof header, 0), SQLITE_OK);
    };
    const auto sentBeside = [&read] {
        std::thread([&read] {
            detail::line::sentBeside = true;
            read();
        }).join();
    };
    const struct
    {
        const char *what;
        bool ownUnderWay; // the beside request begins while a mark of the connection is under way
        int rounds;
        int ownRounds;
    } cases[] = {
        {"beside a mark under way", true, 2, 2},
        {"alone, its thread late", false, 3, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        link.takeCounts();
        requests.request(requests.link, true, true);
        if (c.ownUnderWay)
            sentBeside();
        requests.request(requests.link, true, false);
        if (!c.ownUnderWay)
            sentBeside();
        read();
        const LinkCounts counts = link.takeCounts();
        EXPECT_EQ(counts.reads, 2);
        EXPECT_EQ(counts.rounds, c.rounds);
        EXPECT_EQ(counts.ownRounds, c.ownRounds);
    }
}

// Under the write lock a save over a slow link asks for few locks and marks: SQLite's own
// (raising its lock to commit, letting go) and, for a save held long enough to show its
// hold, the hold's marks set and cleared together; its place in the line is given up with
// the hold, not on its own. The others wait for its round trips, not its requests: the
// hold's marks go beside the save's own requests, the journal's look past its end beside its
// records, and the journal's first records wait for its sync as the later ones do.
TEST_F(ConnectionTest, ASaveOverASlowLinkAsksFewLocksAndMarksUnderTheWriteLock)
{
    SlowLink link;
    Connection over;
    openOver(link, over);
    const auto delay = std::chrono::milliseconds(10);
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    const struct
    {
        const char *what;
        int waitMs;   // a tenth of it held shows the hold
        int readerMs; // a reader that holds the file as the save commits, this long
        // The save's own marks. Beside them, as many as the time things took makes go under
        // the lock: its mark in the line moving on its way to the lock, one move under way
        // as the lock comes (a mark set, the one before cleared); and a shown hold's progress
        // moved on (two) once for each two fifths of a wait it is held after a tenth of one,
        // its idle mark set or taken off as it shows and at most as often (the save's
        // requests held off the processor for idleAfterMs on a busy machine).
        int mostMarks;
        // Round trips under the write lock once the journal is there (a reader's wait: as
        // many tries as it lasts): the journal's opening, SQLite's lock raised, the journal's
        // records, its sync, its header, its sync, the file's pages, their sync, the journal
        // emptied, its sync, the lock let go.
        int mostRounds;
    } cases[] = {
        // Its look for a copy under way as it takes SQLite's exclusive lock, beside the
        // journal's records (no round trip of its own), in every case.
        {"a short save", 60'000, 0, 1, 11},
        // The hold's four marks (whose it is among them), cleared with its place in the line
        // in one request.
        {"a save held long enough to show its hold", 300, 0, 5, 11},
        // A look for a long hold once the wait has lasted a while, a move of its mark that
        // keeps it living.
        {"a save whose commit waits for a reader", 60'000, 400, 5, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LockWait wait(c.waitMs);
        over.close();
        openOver(link, over);
        for (int round = 0; round < 3; ++round) {
            db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Seen %1' WHERE ClassID = 1").arg(round));
            link.takeWriteLockCounts();
            over.beginTrans();
            over.execute(QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(20 + round));
            over.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('Round %1')").arg(round));
            std::optional<Reader> reader;
            std::jthread readerEnds;
            if (c.readerMs > 0) {
                reader.emplace(path);
                readerEnds = std::jthread([&reader, ms = c.readerMs] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    reader->stop();
                });
            }
            over.commitTrans();
            if (readerEnds.joinable())
                readerEnds.join();
            reader.reset();
            const LinkCounts under = link.takeWriteLockCounts();
            const std::vector<qint64> holds = link.takeWriteHolds();
            const qint64 held = holds.empty() ? 0 : holds.back();
            // SQLite's: raising its lock to commit, letting go (and its tries while a reader
            // holds the file, as many as the wait lasts).
            if (c.readerMs == 0)
                EXPECT_LE(under.locks, 3);
            // A move due as the hold ends counts: the beat keeps its own time, which a busy
            // machine sets a little apart from the hold's end as the link saw it.
            const qint64 every = 2 * c.waitMs / 5;
            const qint64 progressMoves =
                (std::max<qint64>(0, held - c.waitMs / 10) + every - 1) / every;
            const qint64 idleMarks =
                held >= detail::line::idleAfterMs(c.waitMs) ? 1 + progressMoves : 0;
            EXPECT_LE(under.marks, c.mostMarks + 2 + 2 * progressMoves + idleMarks)
                << held << " ms held";
            // The round trips the save waits for: its hold's marks go beside them, as often
            // as its beat moves them in the time it holds the file.
            if (c.mostRounds > 0 && round > 0)
                EXPECT_LE(under.ownRounds, c.mostRounds) << under.total() << " requests";
            // The file's counter is not looked at: nobody commits meanwhile.
            EXPECT_LE(under.reads, round == 0 ? 4 : 1);
        }
    }
    link.setDelays({});
    over.close();
}

// A transaction over a slow link: its first statement looks at the file's structure version
// under the write lock its BeginTrans took, which the others wait for. SQLite read the file's
// counter under that lock; the version the connection last read or wrote with that counter is
// the file's still (every commit moves the counter, and nobody commits while the lock is
// held): no request for it. After another workstation's change of the structure the version
// is read again, and the statement sees the new column.
TEST_F(ConnectionTest, ATransactionOverASlowLinkKnowsTheStructuresVersionUnderItsWriteLock)
{
    SlowLink link;
    const auto delay = std::chrono::milliseconds(10);
    int fewestReads = std::numeric_limits<int>::max();
    QStringList reads;
    // A connection's first transaction over the link, after another's commit, three times:
    // the fewest tell (a busy machine may add a read).
    for (int round = 1; round <= 3; ++round) {
        Connection over;
        openOver(link, over);
        over.execute(QStringLiteral("UPDATE Students SET Age = 30 WHERE StudentID = 1"));
        link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
        db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Seen %1' WHERE ClassID = 1")
                       .arg(round));
        over.beginTrans();
        link.takeWriteLockCounts();
        over.execute(
            QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(40 + round));
        const LinkCounts statement = link.takeWriteLockCounts();
        over.commitTrans();
        link.setDelays({});
        over.close();
        fewestReads = std::min(fewestReads, statement.reads);
        reads << QString::number(statement.reads);
    }
    // The row's page, which its first write had not fetched: 1 where 2 with the version.
    EXPECT_LE(fewestReads, 1) << "reads under the write lock: "
                              << reads.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 43);

    Connection over;
    openOver(link, over);
    over.execute(QStringLiteral("UPDATE Students SET Age = 30 WHERE StudentID = 1"));
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    db.execute(QStringLiteral("ALTER TABLE Students ADD COLUMN Nickname TEXT(20)"));
    over.beginTrans();
    over.execute(QStringLiteral("UPDATE Students SET Nickname = 'Fin' WHERE StudentID = 1"));
    over.commitTrans();
    link.setDelays({});
    over.close();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Nickname FROM Students WHERE StudentID = 1")).toString(),
        QStringLiteral("Fin"));
}

// A change written on its own over a slow link: its translation needs the structure's version
// looked at (a round trip), and its turn begins with a look at the line (another): the version
// goes beside that look, the translation once both are answered. After another workstation's
// change of the structure the statement sees the new column; one that cannot be translated
// leaves the line and is refused as before, and the next change goes on.
TEST_F(ConnectionTest, AChangeOnItsOwnOverASlowLinkLooksAtTheStructuresVersionBesideItsTurn)
{
    SlowLink link;
    Connection over;
    openOver(link, over);
    over.execute(QStringLiteral("UPDATE Students SET Age = 30 WHERE StudentID = 1"));
    const auto delay = std::chrono::milliseconds(10);
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    int fewest = std::numeric_limits<int>::max();
    QStringList rounds;
    // The fewest of three like changes tell (see ASlowSavesTurnAndHoldTakeFewRoundTrips).
    for (int round = 1; round <= 3; ++round) {
        db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Seen %1' WHERE ClassID = 1")
                       .arg(round));
        link.takeCounts();
        link.takeWriteLockCounts();
        over.execute(
            QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(40 + round));
        const LinkCounts change = link.takeCounts();
        const LinkCounts underLock = link.takeWriteLockCounts();
        fewest = std::min(fewest, change.ownRounds - underLock.ownRounds);
        rounds << QStringLiteral("%1 (under the write lock %2)")
                      .arg(change.ownRounds)
                      .arg(underLock.ownRounds);
    }
    // Before its write lock: the version beside the look at the line, the turn's marks and
    // looks, SQLite's first lock with its looks and pages, the write lock asked; after it the
    // file let go and the look for waiters. 7 where 8 with the version on its own.
    EXPECT_LE(fewest, 7) << rounds.join(QStringLiteral("; ")).toStdString();

    db.execute(QStringLiteral("ALTER TABLE Students ADD COLUMN Nickname TEXT(20)"));
    over.execute(QStringLiteral("UPDATE Students SET Nickname = 'Fin' WHERE StudentID = 1"));
    EXPECT_THROW(
        over.execute(QStringLiteral("UPDATE Students SET NoSuchColumn = 1 WHERE StudentID = 1")),
        Error);
    over.execute(QStringLiteral("UPDATE Students SET Nickname = 'Fiona' WHERE StudentID = 1"));
    link.setDelays({});
    over.close();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Nickname FROM Students WHERE StudentID = 1")).toString(),
        QStringLiteral("Fiona"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 43);
    EXPECT_FALSE(detail::waitedForAtLeast(path, 0)) << "a change's mark stayed on the file";
}

// A write over a slow link long enough to show its hold: once its write lock is let go, the
// file's shared lock goes next, and the others' commits wait for it. The marks that showed
// the hold and the write (its writing mark, whose hold it is, its progress) go beside that
// request rather than before it: the file is let go two round trips sooner.
TEST_F(ConnectionTest, ASlowWritesMarksGoBesideTheFileLetGo)
{
    LockWait shortWait(1000); // a hold shown after 100 ms
    SlowLink link;
    Connection over;
    openOver(link, over);
    over.execute(QStringLiteral("UPDATE Students SET Age = 30 WHERE StudentID = 1"));
    link.setDelays({.read = std::chrono::milliseconds(30), .write = std::chrono::milliseconds(30),
                    .sync = std::chrono::milliseconds(30), .lock = std::chrono::milliseconds(30)});
    int fewestAfter = std::numeric_limits<int>::max();
    QStringList rounds;
    for (int round = 1; round < 4; ++round) {
        over.beginTrans();
        over.execute(QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(30 + round));
        link.takeCounts();
        link.takeWriteLockCounts();
        over.commitTrans();
        const LinkCounts commit = link.takeCounts();
        const LinkCounts underLock = link.takeWriteLockCounts();
        fewestAfter = std::min(fewestAfter, commit.ownRounds - underLock.ownRounds);
        rounds << QStringLiteral("commit %1, under the write lock %2").arg(commit.ownRounds).arg(underLock.ownRounds);
    }
    // The file let go with the journal's close beside it, the look for waiters after the
    // commit: 2 where 5 (the two marks' requests, then the journal's close, before the file
    // let go). Each save pays for the order of its requests; the fewest tell it (a side thread
    // may run late on a loaded machine).
    EXPECT_LE(fewestAfter, 2) << rounds.join(QStringLiteral("; ")).toStdString();
    link.setDelays({});
    over.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 33);
    EXPECT_EQ(integrity(db.handle()), QStringLiteral("ok"));
    // No mark of the write is left on the file once the last batch has reached it.
    for (int looks = 0; looks < 1000 && detail::waitedForAtLeast(path, 0); ++looks)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(detail::waitedForAtLeast(path, 0)) << "the write's mark stayed on the file";
}

// A slow save's commit while another workstation waits for the file: the connection pauses
// until that waiter has had the file, so that its own next change does not take it first; the
// waiter, which tries every millisecond or two, has taken the file as the commit's letting go
// reaches it. The look whether another holds the write lock goes beside the first look at
// the line, not after the waiters' marks one by one and the file's counter; the write's marks
// go beside the file let go: the user of the save waits for each round trip. Counted from the
// write lock let go to the commit's end, the fewest of five like saves (see
// ASlowSavesTurnAndHoldTakeFewRoundTrips: a busy machine may keep the waiter from the file a
// while); the waiter's change is made each time.
TEST_F(ConnectionTest, ASlowCommitBeforeAWaiterEndsAsTheWaiterHasTheFile)
{
    LockWait shortWait(5000);
    SlowLink link;
    Connection over;
    openOver(link, over);
    over.execute(QStringLiteral("UPDATE Students SET Age = 30 WHERE StudentID = 1"));
    // The look at the write lock reaches the file a whole request after the file was let go
    // (the letting go's way back, the look's way there): 30 ms for the waiter, which tries every
    // millisecond or two, to take it, long enough beside 16 busy processes (10 ms was not, in
    // one run of eight).
    const auto delay = std::chrono::milliseconds(30);
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    int fewestAfter = std::numeric_limits<int>::max();
    QStringList rounds;
    for (int round = 1; round <= 5; ++round) {
        over.beginTrans();
        over.execute(
            QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(30 + round));
        InThread local([this, round] {
            db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Local %1' WHERE ClassID = 1")
                           .arg(round));
        });
        // It waits for the file (its mark in the line shows 50 ms).
        while (!local.done && !detail::waitedForAtLeast(path, 50))
            std::this_thread::yield();
        link.takeCounts();
        link.takeWriteLockCounts();
        over.commitTrans();
        const LinkCounts commit = link.takeCounts();
        const LinkCounts underLock = link.takeWriteLockCounts();
        local.join();
        EXPECT_TRUE(local.failure.isEmpty()) << qPrintable(local.failure);
        fewestAfter = std::min(fewestAfter, commit.ownRounds - underLock.ownRounds);
        rounds << QStringLiteral("commit %1, under the write lock %2")
                      .arg(commit.ownRounds)
                      .arg(underLock.ownRounds);
    }
    // The journal closed, the file let go with the write's marks beside it, the looks at the
    // line and the write lock side by side: 3, where 9 to 11 with the write's marks taken off
    // one after the other and the waiter's marks, the counter and the write lock looked at one
    // after the other.
    EXPECT_LE(fewestAfter, 3) << rounds.join(QStringLiteral("; ")).toStdString();
    link.setDelays({});
    over.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 35);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 1")).toString(),
              QStringLiteral("Local 5"));
}

// Saves over a slow link one after the other, each long enough to show its hold: the marks of
// one go beside the file let go while the next one's turn comes, its writing mark and its mark
// in the line set side by side, after the last one's have gone (two threads waiting for them
// at once is a race a thread checker reports here). Every save lands, and none of their marks
// is left behind.
TEST_F(ConnectionTest, SlowSavesBackToBackSetTheirMarksAfterTheLastOnesWent)
{
    LockWait shortWait(1000); // a hold shown after 100 ms
    SlowLink link;
    Connection over;
    openOver(link, over);
    over.execute(QStringLiteral("UPDATE Students SET Age = 30 WHERE StudentID = 1"));
    link.setDelays({.read = std::chrono::milliseconds(30), .write = std::chrono::milliseconds(30),
                    .sync = std::chrono::milliseconds(30), .lock = std::chrono::milliseconds(30)});
    constexpr int Saves = 12;
    for (int save = 1; save <= Saves; ++save) {
        over.beginTrans();
        over.execute(QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(30 + save));
        over.commitTrans();
    }
    link.setDelays({});
    over.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 30 + Saves);
    EXPECT_FALSE(detail::waitedForAtLeast(path, 0)) << "a write's mark stayed on the file";
}

// A save over a slow link after another workstation's commit: the others wait behind its
// mark for its turn (from its mark in the line to its write lock) and then its hold, for
// the round trips the save waits for. Only what must follow an answer goes after it: the
// wait's look at the file's counter goes beside its mark in the line, its writing mark
// beside its look whether another writes; once SQLite holds its first lock, the looks for
// a journal and a write-ahead log and the file's counter go side by side; the journal's
// records, and SQLite's look past them, beside the request that raises its lock to commit,
// when they are all written by then (a save that adds pages to the file has journaled the
// file's first page before); otherwise they wait for the first page's record, which SQLite
// writes once it holds that lock, and go with it, one write.
TEST_F(ConnectionTest, ASlowSavesTurnAndHoldTakeFewRoundTrips)
{
    SlowLink link;
    const auto delay = std::chrono::milliseconds(10);
    const struct
    {
        const char *what;
        int rows;
        int mostHoldRounds;
        int mostHoldWrites; // 0: not counted (the file's new pages, as many runs as they make)
    } cases[] = {
        // SQLite's lock raised, the journal opened beside it; the journal's records with the
        // look past them; its sync, its header, its sync; the file's pages, their sync; the
        // journal emptied, its sync; the lock let go (10, 11 when the records are not sent
        // as the lock comes back). Its writes: the journal's records with the first page's
        // (5 when that one goes on its own, a round trip before the journal's sync), the
        // header, the file's pages (one run), the journal emptied.
        {"a save within the file's pages", 1, 11, 4},
        // The journal opened and its records sent, with the look past them, beside the lock
        // raised.
        {"a save that adds pages to the file", 200, 10, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Connection over;
        openOver(link, over);
        link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
        const QString surname = QStringLiteral("%1 rows ").arg(c.rows) + QString(40, QLatin1Char('n'));
        const auto write = [&](int round) {
            over.execute(QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(20 + round));
            for (int row = 0; row < c.rows; ++row)
                over.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('%1')").arg(surname));
        };
        // Its pages, its journal, as its writes read and make them.
        over.beginTrans();
        write(0);
        over.commitTrans();
        // The same save three times over, each after another's commit. The requests that go
        // side by side go from threads of their own, and the model counts round trips by
        // the requests under way together: on a machine with more work than processors a
        // thread may run only once the other request's answer is back, a round trip the link
        // does not cost. Every save pays for the order of the requests; the fewest tell it.
        int fewestTurn = std::numeric_limits<int>::max();
        int fewestHold = std::numeric_limits<int>::max();
        int fewestWrites = std::numeric_limits<int>::max();
        QStringList rounds;
        for (int round = 1; round < 4; ++round) {
            db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Seen %1' WHERE ClassID = 1").arg(round));
            link.takeCounts();
            over.beginTrans();
            const LinkCounts turn = link.takeCounts();
            link.takeWriteLockCounts();
            write(round);
            over.commitTrans();
            const LinkCounts hold = link.takeWriteLockCounts();
            fewestTurn = std::min(fewestTurn, turn.ownRounds);
            fewestHold = std::min(fewestHold, hold.ownRounds);
            fewestWrites = std::min(fewestWrites, hold.writes);
            rounds << QStringLiteral("turn %1 (%2 requests), hold %3 (%4 requests, %5 writes)")
                          .arg(turn.ownRounds)
                          .arg(turn.total())
                          .arg(hold.ownRounds)
                          .arg(hold.total())
                          .arg(hold.writes);
        }
        // Its look at the line; its mark in the line beside the wait's look at the counter,
        // its look whether another writes and its writing mark; SQLite's first lock; its
        // looks and the counter; the pages another's commit put out of date; the write lock
        // (7 when the look whether another writes went after the mark).
        EXPECT_LE(fewestTurn, 6) << rounds.join(QStringLiteral("; ")).toStdString();
        EXPECT_LE(fewestHold, c.mostHoldRounds) << rounds.join(QStringLiteral("; ")).toStdString();
        if (c.mostHoldWrites > 0)
            EXPECT_LE(fewestWrites, c.mostHoldWrites) << rounds.join(QStringLiteral("; ")).toStdString();
        link.setDelays({});
        over.close();
        EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = '%1'").arg(surname)).toInt(),
                  4 * c.rows);
    }
}

// A slow save whose turn comes while another workstation's write holds the file waits for
// that write to end, one look a round trip, before it takes a lock (its pages read then would
// go out of date at that write's commit). Its look whether a backup's pass began meanwhile goes
// beside those looks: once the write has ended, SQLite's first lock is its next round trip.
// Counted as the turn's round trips beyond its lock requests (each look at the write lock,
// SQLite's own locks), the fewest of three like saves (see ASlowSavesTurnAndHoldTakeFewRoundTrips).
TEST_F(ConnectionTest, ASlowSaveBehindAnothersWriteTakesItsLockAsThatWriteEnds)
{
    LockWait wait(5000);
    SlowLink link;
    Connection over;
    {
        OverSlowLink through(link);
        openSecond(over);
    }
    const auto delay = std::chrono::milliseconds(10);
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    const auto save = [&](int round) {
        over.beginTrans();
        const LinkCounts turn = link.takeCounts();
        over.execute(QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(round));
        over.commitTrans();
        return turn;
    };
    save(0); // its pages, its journal
    int fewest = std::numeric_limits<int>::max();
    QStringList turns;
    for (int round = 1; round < 4; ++round) {
        db.beginTrans();
        db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Held %1' WHERE ClassID = 1")
                       .arg(round));
        link.takeCounts();
        LinkCounts turn;
        InThread slow([&] { turn = save(round); });
        // Its turn has come (its mark in the line is there): it waits for the write held.
        while (!slow.done && !detail::waitedForAtLeast(path, 200))
            std::this_thread::yield();
        db.commitTrans();
        slow.join();
        EXPECT_TRUE(slow.failure.isEmpty()) << qPrintable(slow.failure);
        fewest = std::min(fewest, turn.ownRounds - turn.locks);
        turns << QStringLiteral("%1 round trips, %2 lock requests")
                     .arg(turn.ownRounds)
                     .arg(turn.locks);
    }
    // Its look at the line; its mark with the counter's look and its first look at the write
    // lock; SQLite's looks under its first lock; the pages another's commit put out of date (4
    // with the look for a backup's pass on its own).
    EXPECT_LE(fewest, 3) << turns.join(QStringLiteral("; ")).toStdString();
    link.setDelays({});
    over.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 3);
}

// A slow save after another workstation's commit that added pages where its last writes
// went, its reads since gone through a tree those writes did not reach: before its write
// lock it fetches the pages of its last writes, then, side by side, their new pages and the
// first level down that tree's right-most edge, not one after the other.
TEST_F(ConnectionTest, ASlowSaveFetchesItsNewPagesBesideTheWayDownATreeItRead)
{
    const QString filler(36, QLatin1Char('f'));
    db.beginTrans();
    for (int i = 0; i < 3000; ++i) {
        db.execute(QStringLiteral("INSERT INTO Students (Surname, Age) VALUES ('Pupil %1 %2', 5)").arg(i).arg(filler));
        db.execute(QStringLiteral("INSERT INTO Classes (ClassName) VALUES ('Class %1 %2')").arg(i).arg(filler));
    }
    db.commitTrans();
    SlowLink link;
    Connection over;
    openOver(link, over);
    const auto delay = std::chrono::milliseconds(10);
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    const auto save = [&over, &filler](int round) {
        over.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('Slow %1 %2')").arg(round).arg(filler));
    };
    // As in ASlowSavesTurnAndHoldTakeFewRoundTrips: the fewest of three like saves tell the
    // order of their requests, a busy machine's late threads aside.
    int fewestTurn = std::numeric_limits<int>::max();
    QStringList turns;
    for (int round = 0; round < 3; ++round) {
        over.beginTrans();
        save(round);
        over.commitTrans();
        // A class read by its key, as a window shows it before the next save.
        over.execute(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = %1").arg(1500 + round));
        // Another workstation's rows at the students' end, pages of their own.
        db.beginTrans();
        for (int i = 0; i < 200; ++i)
            db.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('Local %1 %2')").arg(i).arg(filler));
        db.commitTrans();
        link.takeCounts();
        over.beginTrans();
        const LinkCounts turn = link.takeCounts();
        save(10 + round);
        over.commitTrans();
        fewestTurn = std::min(fewestTurn, turn.ownRounds);
        turns << QStringLiteral("%1 (%2 requests)").arg(turn.ownRounds).arg(turn.total());
    }
    // As a save's turn with nothing of the kind (seven round trips), and one for the new pages
    // and the way down the classes' tree together.
    EXPECT_LE(fewestTurn, 8) << turns.join(QStringLiteral("; ")).toStdString();
    link.setDelays({});
    over.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname LIKE 'Slow *'")).toInt(), 6);
}

// A write over a slow link whose turn has come keeps its place in the line on its way to the
// write lock, its requests (SQLite's locks, the look at the counter, its pages) taking a
// while: a write of another workstation that began after it waits behind it, and takes the
// file once the slow one has saved. Unless the slow write's mark stood still for StillMarkMs
// meanwhile (the thread that moves it held off the processor that long on a busy machine) and
// the other's wait passed it over, as the line passes over a workstation that stopped: told
// by the pass-over counts, not by the time.
TEST_F(ConnectionTest, ASlowWriteKeepsItsPlaceInTheLineOnItsWayToTheFile)
{
    SlowLink link;
    Connection over;
    openOver(link, over);
    const auto delay = std::chrono::milliseconds(60);
    const auto save = [&over](const QString &surname) {
        over.beginTrans();
        over.execute(QStringLiteral("UPDATE Students SET Surname = '%1' WHERE StudentID = 1")
                         .arg(surname));
        over.commitTrans();
    };
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    save(QStringLiteral("Slow")); // its pages, as its writes read them
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Another workstation's commit: the slow one fetches its pages on its way.
        db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Seen %1' WHERE ClassID = 2").arg(round));
        std::atomic<bool> saved = false;
        QString failure;
        std::jthread slow([&] {
            try {
                save(QStringLiteral("Slow %1").arg(round));
            } catch (const Error &e) {
                failure = e.description();
            }
            saved = true;
        });
        // Its turn has come (its mark as a waiter shows), when the other one begins.
        while (!saved && !detail::waitedForAtLeast(path, 0))
            std::this_thread::yield();
        EXPECT_FALSE(saved) << "the slow write ended before the other began";
        const int passedBefore = detail::stillMarks().passedOver;
        db.execute(QStringLiteral("UPDATE Students SET Surname = 'Local %1' WHERE StudentID = 1").arg(round));
        const int passed = detail::stillMarks().passedOver - passedBefore;
        slow.join();
        EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
        // The later one wrote last; or else it went first over a mark passed over.
        const QString last = scalar(QStringLiteral("SELECT Surname FROM Students WHERE StudentID = 1")).toString();
        EXPECT_TRUE(last == QStringLiteral("Local %1").arg(round) ||
                    (last == QStringLiteral("Slow %1").arg(round) && passed > 0))
            << qPrintable(last) << " wrote last, marks passed over: " << passed;
    }
    link.setDelays({});
    over.close();
}

// A write over a slow link whose turn came at once, on its way to the write lock (refused
// while a local write holds it), moves its mark on ahead of its wait, so that the writes
// begun after it stay behind it; but no further than a few of its moves: a local save that
// began waiting well before it (a second) and comes into the line now (a save's next step,
// which carries the wait of its step before) finds the slow write's mark below its own, and
// goes first, rather than wait for the slow write's turn and hold.
TEST_F(ConnectionTest, ASlowWritesMarkOnItsWayPassesNoWaitBegunWellBeforeIt)
{
    SlowLink link;
    Connection over;
    openOver(link, over);
    const auto delay = std::chrono::milliseconds(60);
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    // Its reads seen to cross the link, and its pages, as its writes read them.
    over.execute(QStringLiteral("UPDATE Students SET Surname = 'Slow' WHERE StudentID = 1"));
    db.beginTrans();
    db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Held' WHERE ClassID = 1"));
    // Longer than any wait of the slow write from here.
    QElapsedTimer sinceBefore;
    sinceBefore.start();
    InThread slow([&] {
        over.execute(QStringLiteral("UPDATE Students SET Surname = 'Slow again' WHERE StudentID = 1"));
    });
    while (!slow.done && !detail::waitedForAtLeast(path, 0))
        std::this_thread::yield();
    // Until its mark stands for a wait of a second and a half, each look: no mark stands for a
    // wait a second longer than the slow write's.
    qint64 passedAt = -1;
    while (!slow.done && !detail::waitedForAtLeast(path, 1500)) {
        const qint64 began = sinceBefore.elapsed() + 1000;
        if (detail::waitedForAtLeast(path, began)) {
            passedAt = began - 1000;
            break;
        }
        std::this_thread::yield();
    }
    EXPECT_FALSE(slow.done) << "the slow write ended while the file was held";
    db.commitTrans();
    slow.join();
    link.setDelays({});
    over.close();
    EXPECT_TRUE(slow.failure.isEmpty()) << qPrintable(slow.failure);
    EXPECT_EQ(passedAt, -1) << "the slow write's mark passed a wait begun a second before it, "
                            << passedAt << " ms after it began";
}

// A write over a slow link refused the write lock (a local write took the file first) keeps
// its place in the line while it waits to try again: its mark moves on as a waiting write's
// does, and it tries as soon as the holder has let go of the file. The local writes begun
// after it, the holder's and another local workstation's, wait behind it however many they
// write one after another: it gets the file at the holder's commit. A connection's first
// write, which reads nothing ahead, so that its first request for the write lock is
// refused; the link slow enough that a mark standing still through a refused try is passed
// over.
TEST_F(ConnectionTest, ASlowWriteRefusedTheLockGetsTheFileAtTheHoldersCommit)
{
    LockWait wait(5000);
    SlowLink link;
    Connection over;
    openOver(link, over);
    Connection other;
    openSecond(other);
    link.setDelays({.read = std::chrono::milliseconds(5), .lock = std::chrono::milliseconds(300)});
    db.execute(QStringLiteral("UPDATE Students SET Age = 0 WHERE StudentID = 2"));
    db.beginTrans();
    db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Held' WHERE ClassID = 1"));
    // The slow write keeps, in its own row, the count of the local writes before it.
    InThread slow([&] {
        over.execute(QStringLiteral("UPDATE Students SET Age = (SELECT Age FROM Students "
                                    "WHERE StudentID = 2) WHERE StudentID = 1"));
    });
    // It has waited a while behind the holder, refused and trying again: its mark, once
    // seen, has moved on by a second and a half.
    const auto longestWaitMarked = [this] {
        qint64 ms = 0;
        while (detail::waitedForAtLeast(path, ms + 100))
            ms += 100;
        return ms;
    };
    while (!slow.done && !detail::waitedForAtLeast(path, 0))
        std::this_thread::yield();
    const qint64 firstSeen = longestWaitMarked();
    while (!slow.done && !detail::waitedForAtLeast(path, firstSeen + 1500))
        std::this_thread::yield();
    db.commitTrans();
    // The local workstations write on, one change after another, each counted.
    constexpr int MostWrites = 8;
    int writes = 0;
    while (!slow.done && writes < MostWrites) {
        (writes % 2 == 0 ? db : other)
            .execute(QStringLiteral("UPDATE Students SET Age = Age + 1 WHERE StudentID = 2"));
        ++writes;
    }
    slow.join();
    const detail::LockWaits waited = detail::lockWaits(over.handle());
    link.setDelays({});
    over.close();
    other.close();
    EXPECT_TRUE(slow.failure.isEmpty()) << qPrintable(slow.failure);
    EXPECT_GT(waited.allMs, 0) << "the slow write was never refused";
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 0)
        << "local writes begun after the slow one came first (of " << writes << " tried)";
}

// Over a slow link, the pages a write reads are read before it takes the write lock, all at
// once, while the writers after it wait behind its mark: under the write lock its statements
// ask nothing of the link, and its commit writes, the journal's records in one request. When another workstation commits
// between that read and the write lock, the pages are read from the file again, and the
// write sees what was committed.
TEST_F(ConnectionTest, AWriteOverASlowLinkReadsItsPagesBeforeItTakesTheWriteLock)
{
    db.execute(QStringLiteral("CREATE INDEX Surnames ON Students (Surname)"));
    db.execute(QStringLiteral("CREATE INDEX Ages ON Students (Age)"));
    addStudents(2000, pupilOfAge);
    SlowLink link;
    Connection over;
    openOver(link, over);
    link.setDelays({.read = std::chrono::milliseconds(6), .write = std::chrono::milliseconds(6)});
    const auto save = [&] {
        over.beginTrans();
        over.execute(QStringLiteral("UPDATE Students SET Born = Now() WHERE StudentID = 1500"));
        over.execute(QStringLiteral("INSERT INTO Classes (ClassName) VALUES ('Over')"));
        over.commitTrans();
    };
    save(); // its pages, as the write reads them
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Another workstation's commit: what SQLite keeps of the file is out of date.
        db.execute(QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 2").arg(round));
        link.takeCounts();
        over.beginTrans();
        const LinkCounts before = link.takeCounts();
        over.execute(QStringLiteral("UPDATE Students SET Born = Now() WHERE StudentID = 1500"));
        over.execute(QStringLiteral("INSERT INTO Classes (ClassName) VALUES ('Over')"));
        over.commitTrans();
        const LinkCounts under = link.takeCounts();
        EXPECT_GT(before.reads, 2);
        // The commit's look past the journal's end, no more.
        EXPECT_LE(under.reads, 1);
        // The journal's records sent as one request (three writes a page else), the file's
        // pages at its sync.
        EXPECT_LE(under.writes, 10);
    }

    // A commit between the read ahead and the write lock.
    sqlite3 *handle = over.handle();
    const auto surname = [handle] {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(handle, "SELECT Surname FROM Students WHERE StudentID = 1500", -1,
                           &statement, nullptr);
        const QString name = sqlite3_step(statement) == SQLITE_ROW
                                 ? QString::fromUtf8(reinterpret_cast<const char *>(
                                       sqlite3_column_text(statement, 0)))
                                 : QString();
        sqlite3_finalize(statement);
        return name;
    };
    save();
    detail::readAheadForWrite(handle);
    db.execute(QStringLiteral("UPDATE Students SET Surname = 'Changed' WHERE StudentID = 1500"));
    link.takeCounts();
    ASSERT_EQ(sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(surname(), QStringLiteral("Changed"));
    EXPECT_GT(link.takeCounts().reads, 1);
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    link.setDelays({});
    over.close();
}

// Over a slow link a read of keys of its own for each tree (rows by their key, the first
// index entry of a value) fetches their pages a level at a time, side by side, and the read
// asks the link for nothing more; what it fetched is never served after another
// workstation's commit.
TEST_F(ConnectionTest, AReadOfKeysOverASlowLinkFetchesTheirPagesSideBySideAndNotPastACommit)
{
    // Wide entries: each age's entries span several pages of the index.
    db.execute(QStringLiteral("CREATE INDEX Ages ON Students (Age, Surname)"));
    addStudents(4000, wideStudent);
    SlowLink link;
    Connection over;
    openOver(link, over);
    link.setDelays({.read = std::chrono::milliseconds(6)});
    // The connection's reads timed from here on: its link is found slow.
    over.readAhead({}, 1, [&] {
        scalar(QStringLiteral("SELECT Max(Surname) FROM Students"), &over);
    });
    const QStringList sqls{QStringLiteral("SELECT Surname FROM Students WHERE StudentID = 100"),
                           QStringLiteral("SELECT Surname FROM Students WHERE StudentID = 1701"),
                           QStringLiteral("SELECT Min(Surname) FROM Students WHERE Age = 3"),
                           QStringLiteral("SELECT Min(Surname) FROM Students WHERE Age = 7")};
    const auto expected = [&] {
        QStringList values;
        for (const QString &sql : sqls)
            values << scalar(sql).toString();
        return values;
    };
    const auto read = [&](LinkCounts &counts) {
        QStringList seen;
        link.takeCounts();
        const int fetched = over.readAhead(
            {{QStringLiteral("Students"), QStringLiteral("StudentID"), {{100, 100}, {1700, 1701}}},
             {QStringLiteral("Students"), QStringLiteral("Age"), {{3, 3}, {7, 7}}, true}},
            64, [&] {
                counts = link.takeCounts();
                for (const QString &sql : sqls)
                    seen << scalar(sql, &over).toString();
                const LinkCounts reading = link.takeCounts();
                EXPECT_EQ(reading.reads, 0) << "pages read one by one";
            });
        EXPECT_GT(fetched, 4);
        // The ages' entries of each value beyond the first are not fetched.
        EXPECT_LE(fetched, 12);
        return seen;
    };
    LinkCounts fetching;
    EXPECT_EQ(read(fetching), expected());
    EXPECT_LE(fetching.readRounds, 4) << fetching.reads << " reads";

    db.execute(QStringLiteral("UPDATE Students SET Surname = 'Changed' WHERE StudentID = 100"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Surname FROM Students WHERE StudentID = 100"), &over)
                  .toString(),
              QStringLiteral("Changed"));
    db.execute(QStringLiteral("UPDATE Students SET Surname = 'Again' WHERE StudentID = 100"));
    EXPECT_EQ(read(fetching), expected());
    EXPECT_EQ(expected().front(), QStringLiteral("Again"));
    link.setDelays({});
    over.close();
}

// Over a slow link a read after another workstation's commit goes down the trees its latest
// reads (whatever it wrote since), or its last write, went through: their inner pages are
// fetched beside its looks at its lock and serve its walk, not a level a round trip: while it
// holds the file, a row read again by its key costs the looks and its leaf.
TEST_F(ConnectionTest, AReadAfterAnothersCommitOverASlowLinkFetchesTheInnerPagesOfItsLastTreesBesideItsLooks)
{
    // Long rows: the students' table three levels deep.
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE "
                           "k < 3000) INSERT INTO Students (Surname, Age) SELECT printf('%.1200c', "
                           "'x'), 1 FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    SlowLink link;
    Connection over;
    openOver(link, over);
    link.setDelays({.read = std::chrono::milliseconds(6)});
    const QString row = QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1500");
    scalar(row, &over); // its reads timed from here on: its link is found slow
    // Another workstation's commit elsewhere in the table: the file's counter changes, and
    // the connection's reads go to the file again.
    int commits = 0;
    const auto anotherCommits = [&] {
        db.execute(QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 10").arg(++commits));
    };
    const auto readRow = [&] { scalar(row, &over); };
    const auto writeRow = [&] {
        over.execute(QStringLiteral("UPDATE Students SET Age = 5 WHERE StudentID = 1500"));
    };
    const auto writeElsewhere = [&] {
        over.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Moved' WHERE ClassID = 1"));
    };
    const struct
    {
        const char *name;
        std::vector<std::function<void()>> before;
        int age;
        int rounds;
    } cases[] = {
        {"after its read", {readRow}, 1, 3},
        // The row its change just wrote: the leaf comes with the looks too.
        {"after its write", {writeRow}, 5, 2},
        {"after its read and a write of another table", {readRow, writeElsewhere}, 5, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        anotherCommits();
        for (const auto &step : c.before)
            step();
        anotherCommits();
        link.takeHoldRounds();
        EXPECT_EQ(scalar(row, &over).toInt(), c.age);
        // Its hold of the file: the looks with the header and the inner pages, the leaf, the
        // lock let go: 3, where 5; 2 with the leaf its last write went through.
        const std::vector<int> holds = link.takeHoldRounds();
        ASSERT_EQ(holds.size(), 1u);
        EXPECT_LE(holds.front(), c.rounds);
    }
    link.setDelays({});
    over.close();
}

// Over a slow link a read of ranges of the texts an index's first column holds fetches the
// pages of those ranges alone, side by side, in the index's NOCASE order (names written in
// either case, bounds too), a range without an end to the index's last entry; a statement
// of the range then asks the link for nothing.
TEST_F(ConnectionTest, AReadOfTextRangesOverASlowLinkFetchesTheirIndexPagesSideBySide)
{
    db.execute(QStringLiteral("CREATE INDEX Surnames ON Students (Surname)"));
    addStudents(4000, [](int i) {
        return QStringLiteral("(Surname) VALUES ('%1 %2 %3')")
            .arg(i % 2 == 0 ? QStringLiteral("NAME") : QStringLiteral("name"))
            .arg(i, 4, 10, QLatin1Char('0'))
            .arg(QString(36, QLatin1Char('x')));
    });
    SlowLink link;
    Connection over;
    openOver(link, over);
    link.setDelays({.read = std::chrono::milliseconds(6)});
    over.readAhead({}, 1, [&] {
        scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE StudentID = 1"), &over);
    });
    // The count of a range, as SQLite runs it on a connection.
    const auto count = [](sqlite3 *handle, const QString &from, const QString &to) {
        const QString sql =
            QStringLiteral("SELECT count(*) FROM Students WHERE Surname >= '%1'").arg(from) +
            (to.isEmpty() ? QString() : QStringLiteral(" AND Surname < '%1'").arg(to));
        sqlite3_stmt *statement = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            n = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return n;
    };
    const std::pair<QString, QString> ranges[] = {{QStringLiteral("name 1000"), QStringLiteral("name 1030")},
                                                  {QStringLiteral("NAME 2000"), QStringLiteral("Name 2030")},
                                                  {QStringLiteral("name 3990"), QString()}};
    for (const auto &[from, to] : ranges) {
        SCOPED_TRACE(qPrintable(from + QStringLiteral("..") + to));
        link.takeCounts();
        LinkCounts fetching, reading;
        int found = -1;
        const int fetched = over.readAhead(
            {{QStringLiteral("Students"), QStringLiteral("Surname"), {}, false, {{from, to}}, true}},
            64, [&] {
                fetching = link.takeCounts();
                found = count(over.handle(), from, to);
                reading = link.takeCounts();
            });
        EXPECT_EQ(found, count(db.handle(), from, to));
        EXPECT_GE(found, 10);
        EXPECT_EQ(reading.reads, 0) << "pages read one by one";
        // The index spans some 60 pages: the range's one or two, the root and the header's.
        EXPECT_LE(fetched, 5);
        EXPECT_LE(fetching.readRounds, 3);
    }
    link.setDelays({});
    over.close();
}

// Over a slow link, after another workstation's commit a read takes the file's first page
// beside its first looks under its lock (the journal's, the write-ahead log's, the counter):
// SQLite's read of that page, which follows the counter's whenever the file changed, asks the
// link for nothing. After another's change of the structure, the structure's pages, which
// SQLite then reads anew one at a time, come side by side. The values read are the file's,
// the new structure's included. Counted in read round trips, from the lock to the row.
TEST_F(ConnectionTest, AReadAfterAnothersCommitOverASlowLinkTakesItsHeaderAndStructureSideBySide)
{
    // A structure of many pages: tables with long texts of their own.
    db.beginTrans();
    for (int t = 0; t < 60; ++t) {
        QStringList columns;
        for (int c = 0; c < 12; ++c)
            columns << QStringLiteral("Column%1Of%2WithALongerName TEXT(50)").arg(c).arg(t);
        db.execute(QStringLiteral("CREATE TABLE Extra%1 (ExtraID COUNTER, %2)")
                       .arg(t)
                       .arg(columns.join(QStringLiteral(", "))));
    }
    db.commitTrans();
    // One statement of SQLite's on a connection, its first column.
    const auto value = [](sqlite3 *handle, const char *sql) {
        sqlite3_stmt *statement = nullptr;
        QByteArray text;
        if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return text;
    };
    ASSERT_GE(value(db.handle(), "SELECT sum(length(sql)) FROM sqlite_schema").toInt(),
              8 * value(db.handle(), "PRAGMA page_size").toInt());
    SlowLink link;
    Connection over;
    {
        OverSlowLink through(link);
        openSecond(over);
    }
    link.setDelays({.read = std::chrono::milliseconds(6), .lock = std::chrono::milliseconds(6)});
    const char *name = "SELECT ClassName FROM Classes WHERE ClassID = 1";
    // The link found slow by its reads, and the structure read.
    for (int i = 0; i < 4; ++i) {
        db.execute(
            QStringLiteral("UPDATE Classes SET ClassName = 'Read %1' WHERE ClassID = 1").arg(i));
        value(over.handle(), name);
    }
    const struct
    {
        const char *change;
        QString sql;
        // The looks under its lock with the counter and the first page, the class's page;
        // after a change of the structure SQLite takes its lock three times (it finds the
        // change, reads the structure, runs the statement), each with its looks, and the
        // structure's pages come in one round trip (3 and 18 before).
        int mostReadRounds;
    } cases[] = {
        {"a row", QStringLiteral("UPDATE Classes SET ClassName = 'Row' WHERE ClassID = 1"), 2},
        {"the structure", QStringLiteral("CREATE INDEX ClassesByName ON Classes (ClassName)"), 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        db.execute(c.sql);
        db.execute(QStringLiteral("UPDATE Classes SET ClassName = '%1' WHERE ClassID = 1")
                       .arg(QLatin1String(c.change)));
        link.takeCounts();
        EXPECT_EQ(value(over.handle(), name), QByteArray(c.change));
        const LinkCounts read = link.takeCounts();
        EXPECT_LE(read.readRounds, c.mostReadRounds) << read.reads << " reads";
        EXPECT_EQ(sqlite3_txn_state(over.handle(), nullptr), SQLITE_TXN_NONE);
    }
    // A read ahead of a tree the connection has not read ahead before looks the tree up in
    // the structure, whose pages come side by side too: its looks, the structure's pages,
    // the tree's (16 before).
    db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Ahead' WHERE ClassID = 1"));
    link.takeCounts();
    QByteArray ahead;
    over.readAhead({{QStringLiteral("Classes"), QStringLiteral("ClassID"), {{1, 1}}}}, 16,
                   [&] { ahead = value(over.handle(), name); });
    const LinkCounts readAhead = link.takeCounts();
    EXPECT_EQ(ahead, QByteArray("Ahead"));
    EXPECT_LE(readAhead.readRounds, 3) << readAhead.reads << " reads";
    // Read ahead again after another's commit: the tree's root (here its only page) comes
    // beside the looks under the lock (2 before).
    db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Again' WHERE ClassID = 1"));
    link.takeCounts();
    over.readAhead({{QStringLiteral("Classes"), QStringLiteral("ClassID"), {{1, 1}}}}, 16,
                   [&] { ahead = value(over.handle(), name); });
    const LinkCounts again = link.takeCounts();
    EXPECT_EQ(ahead, QByteArray("Again"));
    EXPECT_LE(again.readRounds, 1) << again.reads << " reads";
    // The new structure is the connection's.
    const char *structure =
        "SELECT group_concat(name) FROM sqlite_schema WHERE tbl_name = 'Classes'";
    EXPECT_EQ(value(over.handle(), structure), value(db.handle(), structure));
    EXPECT_TRUE(value(over.handle(), structure).contains("ClassesByName"));
    link.setDelays({});
    over.close();
}

// Reads held together over a slow link: a run of read aheads reads under one read lock
// while it is young, each read's values those of the file; once a lock has been held for
// half a second the next read takes one of its own, so that the others' commits wait for no
// read long; and a statement of the connection's own is no part of it: a change written on
// its own is committed as it returns, and the file is free for the others' writes.
TEST_F(ConnectionTest, ReadsHeldTogetherShareALockWhileItIsYoungAndEndBeforeAStatementOfTheirOwn)
{
    addStudents(4000, wideStudent);
    SlowLink link;
    Connection over;
    openOver(link, over);
    const auto reads = [&](int count, std::chrono::milliseconds readMs, int firstKey) {
        // Another's commit: no page of the table is the connection's still, and each read
        // below fetches its leaf over the link.
        db.execute(QStringLiteral("UPDATE Students SET Age = Age + 1 WHERE StudentID = 1"));
        link.setDelays({.read = readMs});
        over.readAhead(
            {}, 1, [&] { scalar(QStringLiteral("SELECT Max(StudentID) FROM Students"), &over); });
        link.takeHoldReads();
        {
            const Connection::ReadsTogether together(over);
            // Ranges of keys far apart: each read fetches leaves of its own.
            for (int i = 0; i < count; ++i) {
                const int key = firstKey + 600 * i;
                QString surname;
                over.readAhead(
                    {{QStringLiteral("Students"), QStringLiteral("StudentID"), {{key, key}}}}, 16,
                    [&] {
                        surname = scalar(QStringLiteral("SELECT Surname FROM Students "
                                                        "WHERE StudentID = %1")
                                             .arg(key),
                                         &over)
                                      .toString();
                    });
                EXPECT_EQ(surname, scalar(QStringLiteral("SELECT Surname FROM Students WHERE "
                                                         "StudentID = %1")
                                              .arg(key))
                                       .toString());
            }
        }
        link.setDelays({});
        return link.takeHoldReads().size();
    };
    // Six reads of a few round trips each: one lock (six before), two where the machine is
    // slow to run them.
    EXPECT_LE(reads(6, std::chrono::milliseconds(6), 150), 2u);
    // Each read at least 300 ms (leaves of its own, none of them read before): a lock takes
    // at most two of four.
    EXPECT_GE(reads(4, std::chrono::milliseconds(300), 450), 2u);

    // A change of its own, written between two reads held together, is in the file as it
    // returns, and the connection holds no lock after it.
    link.setDelays({.read = std::chrono::milliseconds(6)});
    {
        const Connection::ReadsTogether together(over);
        over.readAhead(
            {{QStringLiteral("Students"), QStringLiteral("StudentID"), {{10, 10}}}}, 16, [&] {
                scalar(QStringLiteral("SELECT Surname FROM Students WHERE StudentID = 10"), &over);
            });
        over.execute(QStringLiteral("UPDATE Students SET Surname = 'Own' WHERE StudentID = 10"));
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT Surname FROM Students WHERE StudentID = 10")).toString(),
            QStringLiteral("Own"));
        over.readAhead(
            {{QStringLiteral("Students"), QStringLiteral("StudentID"), {{20, 20}}}}, 16, [&] {
                scalar(QStringLiteral("SELECT Surname FROM Students WHERE StudentID = 20"), &over);
            });
        scalar(QStringLiteral("SELECT Surname FROM Students WHERE StudentID = 30"), &over);
        EXPECT_EQ(sqlite3_txn_state(over.handle(), nullptr), SQLITE_TXN_NONE);
        EXPECT_EQ(db.execute(QStringLiteral("UPDATE Students SET Age = 99 WHERE StudentID = 20")),
                  1);
    }
    link.setDelays({});
    over.close();
}

// The read aheads over a slow link begin a read transaction of their own and fetch their
// pages under it, letting the program answer while they wait. An answer that throws there
// (before the read's own statements) reaches the caller with the read transaction ended:
// no read lock of the file is left held, and the other workstations' saves go on.
TEST_F(ConnectionTest, AnAnswerThatThrowsWhileAReadAheadFetchesLeavesNoTransactionOpen)
{
    ASSERT_GE(widenStructure(), 12);
    addStudents(400, wideStudent); // the students' tree two levels deep
    SlowLink link;
    Connection over;
    openOver(link, over);
    link.setDelays({.read = std::chrono::milliseconds(100)});
    // Its link found slow by a read of SQLite's own (not the engine's statement, after which
    // the connection learns its trees at once).
    ASSERT_EQ(
        sqlite3_exec(over.handle(), "SELECT Count(*) FROM Students", nullptr, nullptr, nullptr),
        SQLITE_OK);
    ASSERT_TRUE(jet::detail::readsCrossASlowLink(over.handle()));
    // Armed, the program's answer throws once from a wait with no statement of the connection
    // under way: from the fetch of a read ahead, never from inside SQLite's own requests.
    std::atomic<bool> armed{false};
    jet::detail::setAnswerDuringRequests([&] {
        if (!armed)
            return;
        for (sqlite3_stmt *s = sqlite3_next_stmt(over.handle(), nullptr); s;
             s = sqlite3_next_stmt(over.handle(), s)) {
            if (sqlite3_stmt_busy(s))
                return;
        }
        armed = false;
        throw std::runtime_error("the answer failed");
    });
    const auto noAnswer = qScopeGuard([] { jet::detail::setAnswerDuringRequests({}); });
    bool readRan = false;
    const struct
    {
        const char *name;
        std::function<void()> readAhead;
    } reads[] = {
        // Before a write's turn (the trees of its tables learned from the structure). Learned
        // afresh: on a busy machine the open's reads may have looked slow and learned them.
        {"the trees learned for the writes",
         [&] {
             jet::detail::forgetWriteTrees(over.handle());
             jet::detail::learnWriteTrees(over.handle());
         }},
        {"a read of the structure",
         [&] {
             over.readStructureAhead([&] {
                 readRan = true;
                 scalar(QStringLiteral("SELECT Count(*) FROM sqlite_schema"), &over);
             });
         }},
        {"a read of a student",
         [&] {
             over.readAhead({{QStringLiteral("Students"), QStringLiteral("StudentID"), {{1, 1}}}},
                            16, [&] {
                                readRan = true;
                                scalar(QStringLiteral("SELECT Surname FROM Students WHERE "
                                                      "StudentID = 1"),
                                       &over);
                            });
         }},
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(r.name);
        // Another workstation's commit: the pages are fetched anew, over the link.
        db.execute(QStringLiteral("UPDATE Students SET Age = Age + 1 WHERE StudentID = 2"));
        armed = true;
        EXPECT_THROW(r.readAhead(), std::runtime_error);
        EXPECT_FALSE(armed) << "the answer threw";
        EXPECT_FALSE(readRan);
        EXPECT_EQ(sqlite3_txn_state(over.handle(), nullptr), SQLITE_TXN_NONE);
        EXPECT_NE(sqlite3_get_autocommit(over.handle()), 0);
    }
    armed = false;
    // Nothing held: another workstation commits at once, and the connection reads on.
    link.setDelays({});
    db.execute(QStringLiteral("UPDATE Students SET Age = 70 WHERE StudentID = 1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1"), &over).toInt(),
              70);
    over.close();
}

// A read ahead of a tree whose root it has not looked up yet, after another connection's
// commit (SQLite's own copies of the file's pages gone): the look-up's pages of a structure of
// many pages come side by side, a level at a time, not one request a page as it walks them;
// once the roots are known, nothing of the structure is read again.
// A read ahead of a table's rows by their row ids over a slow link: SQLite reads a list of
// one column through the smallest index that holds it, so the roots of the table's indexes
// come beside its own walk; also once the connection has learned the tables' trees for its
// writes, where such a read ahead fetched nothing. After another workstation's commit the
// list then reads no page of its own.
TEST_F(ConnectionTest, AReadAheadOfATablesRowsFetchesItsIndexesRootsToo)
{
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           "CREATE TABLE Kinds (KindID INTEGER PRIMARY KEY, KindName TEXT UNIQUE, "
                           "Notes TEXT); INSERT INTO Kinds (KindName, Notes) VALUES ('Squad', "
                           "'x'), ('Learn to Swim', 'y'), ('Aqua', 'z')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    SlowLink link;
    Connection over;
    {
        OverSlowLink through(link);
        openSecond(over);
    }
    link.setDelays({.read = std::chrono::milliseconds(6)});
    // The connection's reads timed from here on: its link is found slow.
    over.readAhead({}, 1, [&] { scalar(QStringLiteral("SELECT Count(*) FROM Students"), &over); });
    const auto names = [&] {
        QStringList found;
        sqlite3_stmt *list = nullptr;
        if (sqlite3_prepare_v2(over.handle(), "SELECT KindName FROM Kinds", -1, &list,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(list) == SQLITE_ROW)
                found << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
        }
        sqlite3_finalize(list);
        return found;
    };
    for (const bool learned : {false, true}) {
        SCOPED_TRACE(learned ? "trees learned for the writes" : "nothing written");
        if (learned)
            over.execute(QStringLiteral("UPDATE Students SET Age = Age WHERE StudentID = 1"));
        db.execute(QStringLiteral("UPDATE Students SET Age = Age + 1 WHERE StudentID = 1"));
        QStringList read;
        LinkCounts listed;
        over.readAhead({{QStringLiteral("Kinds"),
                         QString(),
                         {{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}}}},
                       8, [&] {
                           link.takeCounts();
                           read = names();
                           listed = link.takeCounts();
                       });
        EXPECT_EQ(read, (QStringList{"Aqua", "Learn to Swim", "Squad"}));
        // The index's page read on its own before (the table's alone, or nothing, fetched).
        EXPECT_EQ(listed.reads, 0);
    }
}

TEST_F(ConnectionTest, AReadAheadLooksUpItsRootsInTheStructureFetchedSideBySide)
{
    const int structurePages = widenStructure();
    ASSERT_GE(structurePages, 12);
    SlowLink link;
    Connection over;
    {
        OverSlowLink through(link);
        openSecond(over);
    }
    link.setDelays({.read = std::chrono::milliseconds(6)});
    // The connection's reads timed from here on (the structure's pages): its link is found
    // slow.
    over.readAhead({}, 1, [&] {
        scalar(QStringLiteral("SELECT Count(*) FROM Students"), &over);
        sqlite3_exec(over.handle(), "SELECT Count(*) FROM sqlite_schema", nullptr, nullptr,
                     nullptr);
    });
    const struct
    {
        const char *table;
        int mostRounds;
    } reads[] = {
        // The header's page under the lock, the structure's levels, the table's page: 4 read
        // round trips (a round more where the machine is slow to send them together), where
        // one a page of the structure, 14, before.
        {"Wide41", 5},
        // The root known: no page of the structure read.
        {"Wide41", 3},
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(r.table);
        db.execute(QStringLiteral("UPDATE Students SET Age = Age + 1 WHERE StudentID = 1"));
        link.takeCounts();
        QVariant value;
        over.readAhead({{QString::fromLatin1(r.table), QStringLiteral("ID"), {{7, 7}}}}, 8, [&] {
            value = scalar(QStringLiteral("SELECT LongColumnName0 FROM %1 WHERE ID = 7")
                               .arg(QString::fromLatin1(r.table)),
                           &over);
        });
        const LinkCounts counts = link.takeCounts();
        EXPECT_EQ(value.toString(), QStringLiteral("Row of 41"));
        EXPECT_LE(counts.readRounds, r.mostRounds)
            << counts.reads << " reads; the structure " << structurePages << " pages";
    }
    link.setDelays({});
    over.close();
}

// Inside a transaction that holds the write lock over a slow link, a read of keys fetches
// their pages side by side too, and the read sees what the transaction wrote: the pages its
// own writes sent to the file before the fetch (a cache too small to keep them) are fetched
// as written, and a rollback leaves none of them kept.
TEST_F(ConnectionTest, AReadOfKeysInsideAWriteOverASlowLinkSeesTheWritesOwnRows)
{
    addStudents(4000, wideStudent);
    SlowLink link;
    Connection over;
    openOver(link, over);
    link.setDelays({.read = std::chrono::milliseconds(6)});
    // A cache of a few pages: the transaction's changed pages go to the file before it ends.
    ASSERT_EQ(sqlite3_exec(over.handle(), "PRAGMA cache_size = 8", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QString mine =
        QStringLiteral("SELECT Count(*) FROM Students WHERE StudentID BETWEEN 900 AND 1700 AND "
                       "Surname LIKE 'Mine%'");
    scalar(mine, &over); // the link found slow
    over.beginTrans();
    over.execute(QStringLiteral("UPDATE Students SET Surname = 'Mine ' & StudentID WHERE "
                                "StudentID BETWEEN 1000 AND 1600"));
    int spilled = 0, highest = 0;
    sqlite3_db_status(over.handle(), SQLITE_DBSTATUS_CACHE_SPILL, &spilled, &highest, 0);
    EXPECT_GT(spilled, 0) << "pages sent to the file before the transaction's end";
    // The cache back to its size: the read's statement spills nothing more.
    ASSERT_EQ(sqlite3_exec(over.handle(), "PRAGMA cache_size = 2000", nullptr, nullptr, nullptr),
              SQLITE_OK);
    link.takeCounts();
    LinkCounts fetching, reading;
    int changed = -1;
    const int fetched = over.readAhead(
        {{QStringLiteral("Students"), QStringLiteral("StudentID"), {{900, 1700}}}}, 512, [&] {
            fetching = link.takeCounts();
            changed = scalar(mine, &over).toInt();
            reading = link.takeCounts();
        });
    EXPECT_EQ(changed, 601);
    EXPECT_GT(fetched, 10);
    EXPECT_LE(fetching.readRounds, 4) << fetching.reads << " reads";
    EXPECT_EQ(reading.reads, 0) << "pages read one by one";
    over.rollbackTrans();
    over.readAhead({{QStringLiteral("Students"), QStringLiteral("StudentID"), {{900, 1700}}}}, 512,
                   [&] { changed = scalar(mine, &over).toInt(); });
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(scalar(mine).toInt(), 0);
    link.setDelays({});
    over.close();
}

// Over a slow link, when another workstation committed since the pages of a write were read
// ahead (or they were not read ahead at all), the write fetches them again as soon as it
// holds the file, side by side: a round trip or two, not one a page, and none of its own
// reads under the write lock. What the other one committed is what the write sees.
TEST_F(ConnectionTest, AWriteFetchesItsPagesSideBySideWhenAnotherCommittedBeforeItsLock)
{
    db.execute(QStringLiteral("CREATE INDEX Surnames ON Students (Surname)"));
    db.execute(QStringLiteral("CREATE INDEX Ages ON Students (Age)"));
    addStudents(4000, pupilOfAge);
    SlowLink link;
    Connection over;
    openOver(link, over);
    link.setDelays({.read = std::chrono::milliseconds(6), .write = std::chrono::milliseconds(6)});
    sqlite3 *handle = over.handle();
    const auto run = [handle](const char *sql) {
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        QString first;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_count(statement) > 0)
            first = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return first;
    };
    const auto save = [&] {
        over.beginTrans();
        over.execute(QStringLiteral("UPDATE Students SET Born = Now() WHERE StudentID = 3500"));
        over.execute(QStringLiteral("UPDATE Students SET Age = Age + 1 WHERE StudentID = 100"));
        over.commitTrans();
    };
    // Read through a descriptor kept open: closing one would let go of SQLite's locks.
    const auto counter = [this] {
        const int fd = detail::takeFileDescriptor(path);
        uchar bytes[4] = {};
        EXPECT_EQ(::pread(fd, bytes, sizeof bytes, 24), ssize_t(sizeof bytes));
        detail::giveBackFileDescriptor(fd);
        return qFromBigEndian<quint32>(bytes);
    };
    // The file's counter as the write's turn looked at it: none, before the other's commit
    // (the pages kept look the file's still: the counter read at the lock tells), after it
    // (known out of date: the pages come beside the header's look).
    enum class Seen { None, Before, After };
    const struct
    {
        const char *what;
        bool readAhead;   // its pages read ahead before the other's commit
        bool transaction; // in a transaction; else a change written on its own
        Seen seen;
        // The header's look, the pages side by side, the journal's header and the commit's
        // look past its end; the pages beside the header's look when known out of date.
        int mostRounds;
    } cases[] = {
        {"a transaction, read ahead", true, true, Seen::None, 4},
        {"a change on its own, read ahead", true, false, Seen::None, 4},
        {"a transaction, nothing read ahead", false, true, Seen::None, 4},
        {"a transaction, read ahead, its counter seen before", true, true, Seen::Before, 4},
        {"a transaction, read ahead, its counter seen after", true, true, Seen::After, 2},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        save(); // its pages, as the write reads them
        if (c.readAhead && c.seen != Seen::After)
            detail::readAheadForWrite(handle, c.seen == Seen::Before
                                                  ? std::optional<quint32>(counter())
                                                  : std::nullopt);
        const QString name = QStringLiteral("Changed %1").arg(++round);
        db.execute(QStringLiteral("UPDATE Students SET Surname = '%1' WHERE StudentID = 3500")
                       .arg(name));
        if (c.readAhead && c.seen == Seen::After)
            detail::readAheadForWrite(handle, counter());
        link.takeCounts();
        link.takeWriteLockCounts();
        QString seen;
        if (c.transaction) {
            run("BEGIN IMMEDIATE");
            seen = run("SELECT Surname FROM Students WHERE StudentID = 3500");
            run("UPDATE Students SET Age = Age + 1 WHERE StudentID = 100");
            run("COMMIT");
        } else {
            run("UPDATE Students SET Age = Age + 1 WHERE StudentID = 100");
            seen = run("SELECT Surname FROM Students WHERE StudentID = 3500");
        }
        const LinkCounts write = link.takeCounts();
        const LinkCounts underLock = link.takeWriteLockCounts();
        EXPECT_EQ(seen, name);
        EXPECT_LE(write.readRounds, c.mostRounds) << write.reads << " reads";
        EXPECT_GT(write.reads, write.readRounds); // some side by side
        EXPECT_LE(underLock.readRounds, 2);
    }
    link.setDelays({});
    over.close();
}

// Rows another workstation added since a slow write's last one went to new pages at the ends
// of the trees (the table's, its index's): the write fetches those with the pages it knew,
// side by side, before its write lock, and reads none of them one by one under it.
TEST_F(ConnectionTest, AWriteFetchesTheNewPagesOfItsTreesSideBySide)
{
    db.execute(QStringLiteral("CREATE INDEX Surnames ON Students (Surname)"));
    SlowLink link;
    Connection over;
    openOver(link, over);
    link.setDelays({.read = std::chrono::milliseconds(6), .write = std::chrono::milliseconds(6)});
    const auto add = [](Connection &to, const QString &surname) {
        to.execute(QStringLiteral("INSERT INTO Students (Surname, Age) VALUES ('%1', 1)").arg(surname));
    };
    add(over, QStringLiteral("Slow 0")); // its pages, as the write reads and writes them
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        db.beginTrans();
        for (int i = 0; i < 300; ++i)
            add(db, QStringLiteral("Local %1 %2").arg(round).arg(i, 4, 10, QLatin1Char('0')));
        db.commitTrans();
        link.takeCounts();
        link.takeWriteLockCounts();
        add(over, QStringLiteral("Slow %1").arg(round));
        const LinkCounts write = link.takeCounts();
        const LinkCounts underLock = link.takeWriteLockCounts();
        // The look at the structure's version, the header's, the pages it knew, those their
        // inner pages point to since; under the write lock the journal's look past its end.
        EXPECT_LE(write.readRounds, 5) << write.reads << " reads";
        EXPECT_LE(underLock.readRounds, 1) << underLock.reads << " reads under the write lock";
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname LIKE 'Slow *'")).toInt(), 4);
    link.setDelays({});
    over.close();
}

// A connection's first save over a slow link has no writes of its own to go by: it fetches
// the trees' inner pages and the leaves its reads went through, and the trees' last leaves,
// side by side before its write lock, even when another workstation committed since its
// reads, and reads none of them one by one under the lock.
TEST_F(ConnectionTest, AConnectionsFirstSaveFetchesWhatItsReadsWentThroughSideBySide)
{
    db.execute(QStringLiteral("CREATE INDEX Surnames ON Students (Surname)"));
    db.execute(QStringLiteral("CREATE INDEX Ages ON Students (Age)"));
    const QString filler(38, QLatin1Char('s'));
    addStudents(4000, [&filler](int i) {
        return QStringLiteral("(Surname, Age, Born) VALUES ('Pupil %1 %2', %3, #2010-01-05#)")
            .arg(i, 4, 10, QLatin1Char('0'))
            .arg(filler)
            .arg(i % 19);
    });
    SlowLink link;
    const struct
    {
        const char *what;
        QString save;
        int mostRounds; // under the write lock
    } cases[] = {
        // The journal's look past its end.
        {"a row it read changed",
         QStringLiteral("UPDATE Students SET Born = #2011-02-03# WHERE StudentID = 3500"), 1},
        // And the page of the table's counter.
        {"a row added at the trees' ends",
         QStringLiteral("INSERT INTO Students (Surname, Age) VALUES ('Pupil 9999 %1', 19)").arg(filler), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Connection over;
        link.setDelays({.read = std::chrono::milliseconds(6), .write = std::chrono::milliseconds(6)});
        openOver(link, over);
        // What a window shows before the save: a row by its key, rows by each index.
        over.execute(QStringLiteral("SELECT Surname FROM Students WHERE StudentID = 3500"));
        over.execute(QStringLiteral("SELECT StudentID FROM Students WHERE Surname = 'Pupil 2000 %1'").arg(filler));
        over.execute(QStringLiteral("SELECT Count(*) FROM Students WHERE Age = 3"));
        db.execute(QStringLiteral("UPDATE Students SET Born = Now() WHERE StudentID = 1"));
        link.takeCounts();
        link.takeWriteLockCounts();
        over.execute(c.save);
        const LinkCounts underLock = link.takeWriteLockCounts();
        EXPECT_LE(underLock.readRounds, c.mostRounds) << underLock.reads << " reads under the write lock";
        link.setDelays({});
        over.close();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Born = #2011-02-03#")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Age = 19")).toInt(), 1);
}

// A connection's first save that read nothing before it has no pages of its own to go by:
// the ways down the trees it writes (the table's, each index's to where its new entry goes,
// the table of counters) are found from the statement and fetched a level at a time, every
// tree's side by side, so that the round trips under the write lock do not grow with the
// trees it writes.
TEST_F(ConnectionTest, AFirstSaveWithNothingReadFetchesTheWaysDownItsTreesSideBySide)
{
    db.execute(QStringLiteral("CREATE INDEX Surnames ON Students (Surname)"));
    db.execute(QStringLiteral("CREATE INDEX Ages ON Students (Age)"));
    db.execute(QStringLiteral("CREATE INDEX Borns ON Students (Born)"));
    const QString filler(38, QLatin1Char('s'));
    addStudents(4000, [&filler](int i) { return datedStudent(i, filler); });
    SlowLink link;
    const struct
    {
        const char *what;
        std::function<void(Connection &, const QString &surname)> save;
        int mostRounds; // under the write lock
    } cases[] = {
        // The journal's look past its end.
        {"a row added in a transaction",
         [](Connection &over, const QString &surname) {
             over.beginTrans();
             over.execute(QStringLiteral("INSERT INTO Students (Surname, Age, Born) VALUES ('%1', 7, #2010-06-01#)")
                              .arg(surname));
             over.commitTrans();
         },
         3},
        {"a row added on its own",
         [](Connection &over, const QString &surname) {
             over.execute(QStringLiteral("INSERT INTO Students (Surname, Age, Born) VALUES ('%1', 7, #2010-06-01#)")
                              .arg(surname));
         },
         1},
        {"a recordset's new row",
         [](Connection &over, const QString &surname) {
             Recordset rs(over, QStringLiteral("SELECT * FROM Students WHERE StudentID = 0"));
             rs.addNew();
             rs.setValue(QStringLiteral("Surname"), surname);
             rs.setValue(QStringLiteral("Age"), 7);
             rs.setValue(QStringLiteral("Born"), QDate(2010, 6, 1));
             rs.update();
         },
         1},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString surname = QStringLiteral("Pupil 2000 ") + filler.left(37) + QChar(u'a' + ++round);
        Connection over;
        link.setDelays({.read = std::chrono::milliseconds(6), .write = std::chrono::milliseconds(6)});
        openOver(link, over);
        // Another workstation's commit: nothing the connection read is the file's still.
        db.execute(QStringLiteral("UPDATE Students SET Born = Now() WHERE StudentID = 1"));
        link.takeCounts();
        link.takeWriteLockCounts();
        c.save(over, surname);
        const LinkCounts underLock = link.takeWriteLockCounts();
        EXPECT_LE(underLock.readRounds, c.mostRounds) << underLock.reads << " reads under the write lock";
        link.setDelays({});
        over.close();
        EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = '%1' AND Age = 7 AND Born = #2010-06-01#")
                             .arg(surname))
                      .toInt(),
                  1);
    }
    EXPECT_EQ(integrity(db.handle()), QStringLiteral("ok"));
}

// A slow save that changes one table, then adds a row to another whose trees it has not
// read: SQLite opens the journal at its first change, and the open goes beside the walk
// down the second table's trees, not a round trip of its own before it; the journal holds
// every record it gets before it was opened, and the save commits whole.
TEST_F(ConnectionTest, ASlowSavesJournalOpensBesideItsNextRequest)
{
    db.execute(QStringLiteral("CREATE INDEX Surnames ON Students (Surname)"));
    const QString filler(38, QLatin1Char('s'));
    addStudents(4000, [&filler](int i) { return filledPupil(i, filler); });
    SlowLink link;
    const auto delay = std::chrono::milliseconds(10);
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    Connection over;
    openOver(link, over);
    db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Seen' WHERE ClassID = 1"));
    over.beginTrans();
    over.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Slow' WHERE ClassID = 2"));
    link.takeWriteLockCounts();
    over.execute(QStringLiteral("INSERT INTO Students (Surname, Age) VALUES ('Slow %1', 7)").arg(filler));
    const LinkCounts added = link.takeWriteLockCounts();
    over.commitTrans();
    // The ways down the students' two trees, a level at a time (the journal opened beside the
    // first).
    EXPECT_LE(added.ownRounds, 2) << added.total() << " requests";
    EXPECT_EQ(added.opens, 1);
    link.setDelays({});
    over.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'Slow %1' AND Age = 7").arg(filler)).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 2")).toString(), QStringLiteral("Slow"));
}

// A slow save whose journal was opened before its commit (beside a page read under its
// write lock): as SQLite raises its lock to commit, the journal's records go beside that
// request with the file's first page's record, which SQLite writes only once it holds the
// lock, written ahead from the page as the file holds it; SQLite's own write of it then
// asks nothing, and the save commits whole, its journal played back by no one.
TEST_F(ConnectionTest, ASlowCommitsFirstPageRecordGoesBesideItsLock)
{
    db.execute(QStringLiteral("CREATE INDEX Surnames ON Students (Surname)"));
    const QString filler(38, QLatin1Char('s'));
    addStudents(4000, [&filler](int i) { return filledPupil(i, filler); });
    SlowLink link;
    const auto delay = std::chrono::milliseconds(10);
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    Connection over;
    openOver(link, over);
    // As in ASlowSavesTurnAndHoldTakeFewRoundTrips: the fewest of three like saves tell the
    // order of their requests, a busy machine's late threads aside.
    int fewest = std::numeric_limits<int>::max();
    int fewestWrites = std::numeric_limits<int>::max();
    QStringList commits;
    for (int round = 0; round < 3; ++round) {
        db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Seen %1' WHERE ClassID = 1").arg(round));
        over.beginTrans();
        over.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Slow %1' WHERE ClassID = 2").arg(round));
        // Amid the surnames' index, a leaf of its own each time: read under the write lock.
        over.execute(QStringLiteral("INSERT INTO Students (Surname, Age) VALUES ('Pupil %1 slow', 7)")
                         .arg(1000 * round + 500, 4, 10, QLatin1Char('0')));
        const LinkCounts before = link.takeWriteLockCounts();
        over.commitTrans();
        const LinkCounts commit = link.takeWriteLockCounts();
        EXPECT_EQ(before.opens, 1) << "the journal opened before the commit";
        fewest = std::min(fewest, commit.ownRounds);
        fewestWrites = std::min(fewestWrites, commit.writes);
        commits << QStringLiteral("%1 round trips (%2 requests, %3 writes)")
                       .arg(commit.ownRounds)
                       .arg(commit.total())
                       .arg(commit.writes);
    }
    // The lock raised with the records beside it; the journal's sync, its header, its sync;
    // the file's pages, their sync; the journal emptied, its sync; the lock let go.
    EXPECT_LE(fewest, 9) << commits.join(QStringLiteral("; ")).toStdString();
    // Its writes: the journal's records with the first page's, its header, the file's pages
    // (the four runs this save makes: the first page, the classes' page, the surnames' leaf,
    // the students' new page), the journal emptied; 8 with the first page's record a write,
    // and a round trip before the journal's sync, of its own.
    EXPECT_LE(fewestWrites, 7) << commits.join(QStringLiteral("; ")).toStdString();
    link.setDelays({});
    over.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname LIKE 'Pupil % slow' AND Age = 7")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 2")).toString(), QStringLiteral("Slow 2"));
    EXPECT_EQ(integrity(db.handle()), QStringLiteral("ok"));
}

// A slow commit that gives up its wait for a reader, the journal's records and the first
// page's written ahead beside its lock: its rollback finds only its own records, and the
// file and what the connection reads of it keep nothing of the save; it saves again after.
TEST_F(ConnectionTest, ASlowCommitThatGivesUpOnAReaderLeavesNothingOfIt)
{
    db.execute(QStringLiteral("CREATE INDEX Surnames ON Students (Surname)"));
    const QString filler(38, QLatin1Char('s'));
    addStudents(4000, [&filler](int i) { return filledPupil(i, filler); });
    LockWait wait(300);
    SlowLink link;
    const auto delay = std::chrono::milliseconds(10);
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    Connection over;
    openOver(link, over);
    const auto closeFirst = qScopeGuard([&] { over.close(); });
    db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Seen' WHERE ClassID = 1"));
    over.beginTrans();
    over.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Given up' WHERE ClassID = 2"));
    // Amid the surnames' index: its leaf read under the write lock, the journal opened beside.
    over.execute(QStringLiteral("INSERT INTO Students (Surname, Age) VALUES ('Pupil 2500 given up', 7)"));
    {
        Reader reader(path);
        EXPECT_NE(errorNumber([&] { over.commitTrans(); }), 0);
        // No transaction left behind.
        EXPECT_EQ(over.transactionLevel(), 0);
        if (over.transactionLevel() > 0)
            over.rollbackTrans();
        reader.stop();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 2"), &over).toString(),
              scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 2")).toString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'Pupil 2500 given up'"), &over).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 1"), &over).toString(), QStringLiteral("Seen"));
    EXPECT_EQ(integrity(db.handle()), QStringLiteral("ok"));
    over.beginTrans();
    over.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Kept' WHERE ClassID = 2"));
    over.commitTrans();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 2")).toString(), QStringLiteral("Kept"));
    EXPECT_EQ(integrity(db.handle()), QStringLiteral("ok"));
}

namespace {

// A VFS over the default one as it is made (a modelled link), whose main journals lose one
// write once `armed`: the request fails (SQLITE_IOERR_WRITE) and nothing of it is written.
// Every other file is the one below's as it is. Registered as the default as it is made;
// still the default as it goes, it gives the place back to the one below, else it leaves the
// default as it finds it (a link's scope ended meanwhile, the link itself gone first or not).
class JournalWriteLost
{
public:
    JournalWriteLost()
        : m_below(sqlite3_vfs_find(nullptr))
    {
        m_vfs = *m_below;
        m_vfs.zName = "ovixian-test-journal-write-lost";
        m_vfs.szOsFile = int(sizeof(File)) + m_below->szOsFile;
        m_vfs.pAppData = this;
        m_vfs.pNext = nullptr;
        m_vfs.xOpen = &JournalWriteLost::open;
        m_vfs.xDelete = [](sqlite3_vfs *v, const char *name, int syncDir) {
            sqlite3_vfs *b = static_cast<JournalWriteLost *>(v->pAppData)->m_below;
            return b->xDelete(b, name, syncDir);
        };
        m_vfs.xAccess = [](sqlite3_vfs *v, const char *name, int flags, int *out) {
            sqlite3_vfs *b = static_cast<JournalWriteLost *>(v->pAppData)->m_below;
            return b->xAccess(b, name, flags, out);
        };
        m_vfs.xFullPathname = [](sqlite3_vfs *v, const char *name, int size, char *out) {
            sqlite3_vfs *b = static_cast<JournalWriteLost *>(v->pAppData)->m_below;
            return b->xFullPathname(b, name, size, out);
        };
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~JournalWriteLost()
    {
        if (sqlite3_vfs_find(nullptr) == &m_vfs)
            sqlite3_vfs_register(m_below, 1);
        sqlite3_vfs_unregister(&m_vfs);
    }
    JournalWriteLost(const JournalWriteLost &) = delete;
    JournalWriteLost &operator=(const JournalWriteLost &) = delete;

    // The next write of a main journal is lost.
    std::atomic<bool> armed{false};

private:
    struct File
    {
        sqlite3_file base;
        JournalWriteLost *owner;
        sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
        static File *of(sqlite3_file *f) { return reinterpret_cast<File *>(f); }
    };
    template <auto Method, typename... Args>
    static int below(sqlite3_file *f, Args... args)
    {
        sqlite3_file *r = File::of(f)->real();
        return (r->pMethods->*Method)(r, args...);
    }
    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
    {
        if (File::of(f)->owner->armed.exchange(false))
            return SQLITE_IOERR_WRITE;
        return below<&sqlite3_io_methods::xWrite>(f, buffer, amount, offset);
    }
    static int close(sqlite3_file *f)
    {
        sqlite3_file *r = File::of(f)->real();
        const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
        f->pMethods = nullptr;
        return rc;
    }
    static int open(sqlite3_vfs *vfs, const char *name, sqlite3_file *f, int flags, int *out)
    {
        auto *self = static_cast<JournalWriteLost *>(vfs->pAppData);
        if (!(flags & SQLITE_OPEN_MAIN_JOURNAL))
            return self->m_below->xOpen(self->m_below, name, f, flags, out);
        File *file = File::of(f);
        file->owner = self;
        const int rc = self->m_below->xOpen(self->m_below, name, file->real(), flags, out);
        f->pMethods = file->real()->pMethods ? &methods : nullptr;
        return rc;
    }
    static constexpr sqlite3_io_methods methods = {
        1,
        &close,
        &below<&sqlite3_io_methods::xRead, void *, int, sqlite3_int64>,
        &write,
        &below<&sqlite3_io_methods::xTruncate, sqlite3_int64>,
        &below<&sqlite3_io_methods::xSync, int>,
        &below<&sqlite3_io_methods::xFileSize, sqlite3_int64 *>,
        &below<&sqlite3_io_methods::xLock, int>,
        &below<&sqlite3_io_methods::xUnlock, int>,
        &below<&sqlite3_io_methods::xCheckReservedLock, int *>,
        &below<&sqlite3_io_methods::xFileControl, int, void *>,
        &below<&sqlite3_io_methods::xSectorSize>,
        &below<&sqlite3_io_methods::xDeviceCharacteristics>,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };

    sqlite3_vfs *m_below;
    sqlite3_vfs m_vfs;
};

} // namespace

// A slow commit whose journal records, sent beside the lock raised to commit, are lost on
// the way (the link failed that request, whose answer SQLite never sees): the commit fails,
// not said done with a journal that could not have put the file back, and the file keeps
// nothing of it, whole; the connection reads the file as it is and saves again.
TEST_F(ConnectionTest, ASlowCommitWhoseJournalRecordsAreLostFails)
{
    db.execute(QStringLiteral("CREATE INDEX Surnames ON Students (Surname)"));
    const QString filler(38, QLatin1Char('s'));
    addStudents(4000, [&filler](int i) { return filledPupil(i, filler); });
    SlowLink link;
    const auto delay = std::chrono::milliseconds(10);
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    Connection over;
    std::optional<JournalWriteLost> lost;
    {
        const OverSlowLink through(link);
        lost.emplace();
        openSecond(over);
    }
    const auto closeFirst = qScopeGuard([&] { over.close(); });
    db.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Seen' WHERE ClassID = 1"));
    over.beginTrans();
    over.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Lost' WHERE ClassID = 2"));
    // Amid the surnames' index: its leaf read under the write lock, the journal opened beside.
    over.execute(QStringLiteral("INSERT INTO Students (Surname, Age) VALUES ('Pupil 2500 lost', 7)"));
    lost->armed = true;
    EXPECT_NE(errorNumber([&] { over.commitTrans(); }), 0);
    EXPECT_FALSE(lost->armed) << "the records were not sent beside the lock";
    // No transaction left behind.
    EXPECT_EQ(over.transactionLevel(), 0);
    if (over.transactionLevel() > 0)
        over.rollbackTrans();
    // What it holds of the file is the file's, not the save it could not commit.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 2"), &over).toString(),
              scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 2")).toString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'Pupil 2500 lost'"), &over).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'Pupil 2500 lost'")).toInt(), 0);
    EXPECT_EQ(integrity(db.handle()), QStringLiteral("ok"));
    over.beginTrans();
    over.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Kept' WHERE ClassID = 2"));
    over.commitTrans();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 2")).toString(), QStringLiteral("Kept"));
}

// A partial index that leaves out a new row (its condition needs a column the row leaves
// null) is not where SQLite goes with it: a save over a slow link fetches none of that
// index's pages, neither its first save nor a later one after another workstation's commit
// (where its other trees' pages are those of its last writes, fetched side by side), so that
// the index costs no round trips under the write lock; a row the index takes goes in whole.
TEST_F(ConnectionTest, ASaveLeftOutOfAPartialIndexFetchesNoneOfItsPages)
{
    db.execute(QStringLiteral("CREATE INDEX Ages ON Students (Age)"));
    // As the program makes its own (the dialect has none).
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           "CREATE INDEX Leavers ON Students (Born, Surname) WHERE Born IS NOT NULL",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QString filler(38, QLatin1Char('s'));
    addStudents(4000, [&filler](int i) { return datedStudent(i, filler); });
    SlowLink link;
    const struct
    {
        const char *what;
        bool inTransaction;
        int mostFirst; // read round trips under the write lock, its first save
        int mostLater; // and each later one
    } cases[] = {
        // The tree's depth a level at a time, the journal's look; later, the journal's look.
        {"rows added in transactions", true, 3, 1},
        // Walked before the write lock; the journal's look.
        {"rows added on their own", false, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Connection over;
        link.setDelays({.read = std::chrono::milliseconds(6), .write = std::chrono::milliseconds(6)});
        openOver(link, over);
        const auto add = [&](const QString &values) {
            if (c.inTransaction)
                over.beginTrans();
            over.execute(QStringLiteral("INSERT INTO Students (Surname, Age, Born) VALUES (%1)").arg(values));
            if (c.inTransaction)
                over.commitTrans();
        };
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            // Another workstation's commit: the pages its last writes read are fetched again.
            db.execute(QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(round));
            link.takeWriteLockCounts();
            add(QStringLiteral("'Slow %1 %2', 7, NULL").arg(round).arg(c.what));
            const LinkCounts underLock = link.takeWriteLockCounts();
            EXPECT_LE(underLock.readRounds, round == 0 ? c.mostFirst : c.mostLater)
                << underLock.reads << " reads under the write lock";
        }
        add(QStringLiteral("'Leaver %1', 7, #2030-06-01#").arg(c.what));
        link.setDelays({});
        over.close();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname LIKE 'Slow *' AND Born IS NULL")).toInt(), 8);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Born = #2030-06-01#")).toInt(), 2);
    EXPECT_EQ(integrity(db.handle()), QStringLiteral("ok"));
}

// Over a slow link a large transaction, whose journal and file take runs of many pages held
// back until their sync, commits whole, and the file stays sound.
TEST_F(ConnectionTest, ALargeTransactionOverASlowLinkCommitsWhole)
{
    SlowLink link;
    Connection over;
    openOver(link, over);
    link.setDelays({.read = std::chrono::milliseconds(6), .write = std::chrono::milliseconds(6)});
    over.execute(QStringLiteral("UPDATE Students SET Age = 3 WHERE StudentID = 1"));
    const QString filler(30, QLatin1Char('y'));
    over.beginTrans();
    for (int i = 0; i < 8000; ++i)
        over.execute(
            QStringLiteral("INSERT INTO Students (Surname) VALUES ('Pupil %1 %2')").arg(i).arg(filler));
    over.commitTrans();
    // Every page of the table in the journal.
    over.beginTrans();
    over.execute(QStringLiteral("UPDATE Students SET Age = Age + 1"));
    over.commitTrans();
    link.setDelays({});
    over.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Age = 1")).toInt(), 8000);
    EXPECT_EQ(integrity(db.handle()), QStringLiteral("ok"));
}

// Over a quick share too, a write's journal records go at its sync as a few runs, not as one
// request for each page the write changes: a long write's group of many pages would
// otherwise hold the file for those requests alone, and grow no bigger than a few items.
TEST_F(ConnectionTest, AWritesJournalRecordsGoAtItsSyncOverAQuickShareToo)
{
    SlowLink link;
    Connection over;
    openOver(link, over);
    const QString filler(30, QLatin1Char('y'));
    over.beginTrans();
    for (int i = 0; i < 8000; ++i)
        over.execute(
            QStringLiteral("INSERT INTO Students (Surname) VALUES ('Pupil %1 %2')").arg(i).arg(filler));
    over.commitTrans();
    sqlite3_stmt *count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(over.handle(), "PRAGMA page_count", -1, &count, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    const int filePages = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    ASSERT_GT(filePages, 100);

    link.takeCounts();
    over.beginTrans();
    // Every page of the table changed, each first journaled.
    over.execute(QStringLiteral("UPDATE Students SET Age = 7"));
    EXPECT_EQ(link.takeCounts().writes, 0) << "a journal record sent before the sync";
    over.commitTrans();
    // The file's pages (at most every page of the file) and the journal's runs in pieces,
    // its header and its emptying: with a request for each record, about twice the pages.
    EXPECT_LE(link.takeCounts().writes, filePages + filePages / 4);
    over.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Nz(Age, 0) <> 7")).toInt(),
              0);
}

// Every write waits for the file in its turn, whichever way it comes: a transaction, a
// change written on its own, a recordset's new row or deleted row, a statement run on the
// connection's own handle. Behind a waiter that has waited longer it lets that one go
// first, and every write of the engine does so as it begins, the file free or not; a
// waiter's mark that stays where it is (its workstation stopped while it waited) is passed
// over after a while, and the write goes through.
TEST_F(ConnectionTest, EveryWriteTakesItsTurnAndPassesOverAWaiterThatStopped)
{
    LockWait wait(5000);
    db.close();
    db.open();
    Connection holder;
    openSecond(holder);
    db.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('Gone 1')"));
    db.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('Gone 2')"));
    int deleted = 0;
    const struct
    {
        const char *what;
        std::function<void()> write;
        bool engines = true; // whether it comes through the engine (not the bare handle)
    } writes[] = {
        {"a transaction",
         [&] {
             db.beginTrans();
             db.execute(QStringLiteral("UPDATE Students SET Age = 11 WHERE StudentID = 1"));
             db.commitTrans();
         }},
        {"a change on its own",
         [&] { db.execute(QStringLiteral("UPDATE Students SET Age = 12 WHERE StudentID = 1")); }},
        {"a recordset's new row",
         [&] {
             Recordset rs(db, QStringLiteral("SELECT * FROM Students WHERE StudentID = 0"));
             rs.addNew();
             rs.setValue(QStringLiteral("Surname"), QStringLiteral("Turn"));
             rs.update();
         }},
        {"a recordset's deleted row",
         [&] {
             Recordset rs(db, QStringLiteral("SELECT * FROM Students WHERE Surname = 'Gone %1'")
                                  .arg(++deleted));
             rs.deleteRecord();
         }},
        {"a statement on the handle",
         [&] {
             if (sqlite3_exec(db.handle(), "UPDATE Students SET Age = 13 WHERE StudentID = 1",
                              nullptr, nullptr, nullptr) != SQLITE_OK)
                 throw Error(err::Unspecified, QString::fromUtf8(sqlite3_errmsg(db.handle())));
         },
         false},
    };
    qint64 stoppedFor = 60'000; // a byte of its own for each stopped waiter
    for (const auto &write : writes) {
        SCOPED_TRACE(write.what);
        holder.beginTrans();
        holder.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Held' WHERE ClassID = 1"));
        InThread writing(write.write);
        while (!writing.done && !detail::waitedForAtLeast(path, 20))
            std::this_thread::yield();
        StoppedWaiter stopped(path, stoppedFor += 1000);
        ASSERT_TRUE(stopped.marked);
        QElapsedTimer clock;
        clock.start();
        // The writer has looked at the marks since (its own moved twice): it has seen the
        // stopped one, rather than being on its way to the file already.
        for (int moves = 0, mark = firstWaitMark(path); moves < 2 && !writing.done;) {
            if (const int now = firstWaitMark(path); now != mark) {
                mark = now;
                ++moves;
            }
        }
        holder.rollbackTrans();
        writing.join();
        EXPECT_TRUE(writing.failure.isEmpty()) << qPrintable(writing.failure);
        EXPECT_GE(clock.elapsed(), detail::StillMarkMs);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 13);
    // The file free: the engine's writes wait behind the waiter's mark all the same.
    for (const auto &write : writes) {
        if (!write.engines)
            continue;
        SCOPED_TRACE(write.what);
        StoppedWaiter stopped(path, stoppedFor += 1000);
        ASSERT_TRUE(stopped.marked);
        QElapsedTimer clock;
        clock.start();
        InThread writing(write.write);
        writing.join();
        EXPECT_TRUE(writing.failure.isEmpty()) << qPrintable(writing.failure);
        EXPECT_GE(clock.elapsed(), detail::StillMarkMs);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname LIKE 'Gone *'"))
                  .toInt(),
              0);
}

// A waiter's mark is taken for one that stopped only once the connection has seen it stand
// on its byte, look after look, for a while: a mark seen on a byte by an earlier look and
// there again a second later (another waiter's, come where the last one stood, as a slow
// workstation's next save marks where its last one began) is a waiter that has just come,
// and a write that begins waits in line behind it.
TEST_F(ConnectionTest, AMarkWhereAnotherStoodIsNotTakenForOneThatStopped)
{
    LockWait wait(5000);
    constexpr qint64 WaitedMs = 60'000;
    // The commit pauses for a waiter's mark (its waiter never takes the file): seen there.
    std::optional<StoppedWaiter> first;
    db.beginTrans();
    db.execute(QStringLiteral("UPDATE Students SET Age = 1 WHERE StudentID = 1"));
    first.emplace(path, WaitedMs);
    ASSERT_TRUE(first->marked);
    QElapsedTimer sinceSeen;
    sinceSeen.start();
    db.commitTrans();
    first.reset();
    while (sinceSeen.elapsed() <= detail::StillMarkMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::optional<StoppedWaiter> second(std::in_place, path, WaitedMs);
    ASSERT_TRUE(second->marked);
    InThread writing([&] { db.execute(QStringLiteral("UPDATE Students SET Age = 2 WHERE StudentID = 1")); });
    while (!writing.done && waitMarks(path) < 2)
        std::this_thread::yield();
    EXPECT_FALSE(writing.done) << "the write went before a waiter that had just come";
    second.reset();
    writing.join();
    EXPECT_TRUE(writing.failure.isEmpty()) << qPrintable(writing.failure);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 2);
}

// A waiter's mark that stays where it is (its workstation stopped while it waited) is passed
// over once by a connection: at its next waits for the file, behind another's transaction,
// it does not wait for that mark again, and goes as soon as the file is let go. Over a slow
// link a look at the line ends at a mark found just above a living waiter's (that one's,
// moved on): the stopped mark stays passed over when a waiter comes right below it.
TEST_F(ConnectionTest, AStoppedWaiterIsPassedOverOnceAcrossTheWaitsOfAConnection)
{
    LockWait wait(5000);
    constexpr qint64 StoppedMs = 60'000;
    const struct
    {
        const char *what;
        bool slow;
    } cases[] = {
        {"a quick link", false},
        {"a slow link, a waiter come just below the stopped one", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Connection holder;
        openSecond(holder);
        std::optional<SlowLink> link;
        Connection over;
        if (c.slow) {
            link.emplace(SlowLink::Delays{.lock = std::chrono::milliseconds(20)});
            openOver(*link, over);
        }
        Connection &writer = c.slow ? over : db;
        StoppedWaiter stopped(path, StoppedMs);
        ASSERT_TRUE(stopped.marked);
        const qint64 stoppedByte = detail::waitMarkByte(StoppedMs);
        const int passedBefore = detail::stillMarks(stoppedByte).passedOver;
        int passedAtFirst = 0;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            holder.beginTrans();
            holder.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Held' WHERE ClassID = 1"));
            InThread writing([&] {
                writer.beginTrans();
                writer.execute(QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(round));
                writer.commitTrans();
            });
            // The writer waits, marked beside the stopped one.
            while (!writing.done && waitMarks(path) < 2)
                std::this_thread::yield();
            if (c.slow && round > 0) {
                // A waiter comes a step below the stopped one and goes again, seen by a few looks.
                std::optional<StoppedWaiter> below(std::in_place, path, StoppedMs - 5);
                ASSERT_TRUE(below->marked);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                below.reset();
            }
            QElapsedTimer clock;
            clock.start();
            holder.rollbackTrans();
            writing.join();
            EXPECT_TRUE(writing.failure.isEmpty()) << qPrintable(writing.failure);
            // Passed over by the first waits (the writer's, and the holder's own as its write
            // began behind the mark), never again: a wait that waited for it anew would have
            // passed it over once more. A hang would show here too.
            const int passed = detail::stillMarks(stoppedByte).passedOver;
            if (round == 0) {
                EXPECT_GT(passed, passedBefore);
                passedAtFirst = passed;
            } else {
                EXPECT_EQ(passed, passedAtFirst) << "the stopped mark was waited for again";
            }
            EXPECT_LT(clock.elapsed(), 30'000);
        }
        if (c.slow)
            over.close();
        EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 2);
    }
}

namespace {

// Another workstation's waiter that lives, stood in for: a mark on a descriptor of the test's
// own, moved on as the time it has waited (from `waitedMs`) comes to the next level, except
// while held (its workstation held off the processor). Taken off as the object goes.
struct LivingWaiter
{
    LivingWaiter(const QString &path, qint64 waitedMs)
        : fd(detail::takeFileDescriptor(path)), thread([this, waitedMs](std::stop_token stop) {
            QElapsedTimer clock;
            clock.start();
            off_t at = -1;
            while (!stop.stop_requested()) {
                const off_t next = off_t(detail::waitMarkByte(waitedMs + clock.elapsed()));
                if (!held && next != at) {
                    mark(next, F_RDLCK);
                    if (at >= 0)
                        mark(at, F_UNLCK);
                    at = next;
                    byte = at;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (at >= 0)
                mark(at, F_UNLCK);
        })
    {}
    ~LivingWaiter()
    {
        thread.request_stop();
        thread.join();
        detail::giveBackFileDescriptor(fd);
    }
    void mark(off_t at, short type)
    {
        struct flock lock = {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = at;
        lock.l_len = 1;
        ::fcntl(fd, F_OFD_SETLK, &lock);
    }
    int fd;
    std::atomic<bool> held = false;
    std::atomic<off_t> byte = -1;
    std::jthread thread; // last: started once the rest is there
};

} // namespace

// A waiter's own stall (its workstation held off the processor, or paused) is not taken for a
// standstill of the others' marks: a living waiter's mark, held as long beside it and not
// moved yet as the waiter looks again, is not passed over, and the waiter keeps its place
// behind it. The stall stood in for by one request of the waiter's across its link taking
// 1.5 s, the living waiter held meanwhile and going on as the waiter's requests come again.
TEST_F(ConnectionTest, AWaitersOwnStallDoesNotPassOverALivingWaiter)
{
    LockWait wait(30'000);
    SlowLink link;
    Connection over;
    openOver(link, over);
    db.beginTrans();
    db.execute(QStringLiteral("UPDATE Students SET Age = 9 WHERE StudentID = 1"));
    std::optional<LivingWaiter> ahead(std::in_place, path, 60'000);
    while (ahead->byte < 0)
        std::this_thread::yield();
    InThread writing([&] {
        over.beginTrans();
        over.execute(QStringLiteral("UPDATE Students SET Age = 10 WHERE StudentID = 1"));
        over.commitTrans();
    });
    while (!writing.done && waitMarks(path) < 2)
        std::this_thread::yield();
    // The file let go: the writer waits for the living waiter ahead alone.
    db.rollbackTrans();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int passedBefore = detail::stillMarks().passedOver;
    ahead->held = true;
    const qint64 heldAt = ahead->byte;
    // Each half of a request waits half of the delay as it was when that half began: the
    // first half of the request under way lasts beyond the delay's end.
    link.setDelays({.lock = std::chrono::milliseconds(3000)});
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    link.setDelays({});
    link.takeCounts();
    // The living waiter goes on once the writer's requests come again, a few looks at the line
    // among them: well before the writer's looks have seen its mark still for a second since.
    for (int requests = 0; requests < 20;) {
        requests += link.takeCounts().marks;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ahead->held = false;
    while (!writing.done && ahead->byte == heldAt)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(writing.done) << "the writer went before the living waiter";
    EXPECT_EQ(detail::stillMarks().passedOver, passedBefore)
        << "a living waiter's mark was passed over";
    ahead.reset();
    writing.join();
    EXPECT_TRUE(writing.failure.isEmpty()) << qPrintable(writing.failure);
    over.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 10);
}

// A waiter's own stall is not taken for a living write's hold standing still: the holder and
// its waiter on one busy workstation, held off together (one request of each across their
// link taking 1.5 s), the holder's beat not yet moved on as the waiter looks again. The
// waiter is not told that the holder stopped, no verdict is marked, and both saves go
// through.
TEST_F(ConnectionTest, AWaitersOwnStallDoesNotTakeALivingHoldForStopped)
{
    LockWait wait(10'000);
    SlowLink link;
    Connection holder, waiter;
    openOver(link, holder);
    openOver(link, waiter);
    std::mutex toldLock;
    QStringList stopped;
    detail::setStoppedSaveNotice([&](bool shown, const QString &workstation) {
        const std::lock_guard<std::mutex> guard(toldLock);
        if (shown)
            stopped << workstation;
    });
    const int probe = detail::takeFileDescriptor(path);
    const auto giveBack = qScopeGuard([probe] { detail::giveBackFileDescriptor(probe); });
    const auto progress = [probe] {
        return firstMarkIn(probe, detail::line::ProgressBase,
                           detail::line::ProgressBase + detail::line::ProgressBytes);
    };
    holder.beginTrans();
    holder.execute(QStringLiteral("UPDATE Students SET Age = 9 WHERE StudentID = 1"));
    InThread saving([&] {
        waiter.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('behind')"));
    });
    // A guard far past the waits ends the test with what was seen rather than leave it
    // waiting for ever behind a beat that never moved.
    QDeadlineTimer guard(60'000);
    while (!saving.done && !writeHoldShown(probe) && !guard.hasExpired())
        std::this_thread::yield();
    // A move of the beat, and a few requests of the waiter's looks after it.
    const auto nextMove = [&] {
        const off_t at = progress();
        while (!saving.done && progress() == at && !guard.hasExpired())
            std::this_thread::yield();
        link.takeCounts();
        for (int requests = 0; !saving.done && requests < 20;) {
            requests += link.takeCounts().marks;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // The waiter has seen the hold move; the stall begins just after it saw a move, so that
    // the next one reaches the file after the waiter's slow request.
    nextMove();
    nextMove();
    ASSERT_FALSE(saving.done) << qPrintable(saving.failure);
    const int verdictsBefore = detail::stillMarks().holdVerdicts;
    // Each half of a request waits half of the delay as it was when that half began.
    link.setDelays({.lock = std::chrono::milliseconds(3000)});
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    link.setDelays({});
    // The beat moves on again, and the waiter looks at it after.
    nextMove();
    const int verdicts = detail::stillMarks().holdVerdicts - verdictsBefore;
    holder.commitTrans();
    saving.join();
    detail::setStoppedSaveNotice({});

    EXPECT_EQ(verdicts, 0) << "a living hold was taken for stopped";
    EXPECT_TRUE(stopped.isEmpty()) << "told stopped: " << qPrintable(stopped.join(u','));
    EXPECT_TRUE(saving.failure.isEmpty()) << qPrintable(saving.failure);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 9);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'behind'")).toInt(), 1);
}

// A commit that waits for another workstation's read marks the file as a waiter while it
// holds the write lock; the mark goes with its write. One left behind would stand in the
// line for nobody: the next writes of the others would let it go first, and this
// connection's next write would go on with that old wait.
TEST_F(ConnectionTest, ACommitThatWaitedForAReadLeavesNoMarkInTheLine)
{
    std::atomic<bool> reading = false, committed = false, seenWaiting = false;
    std::jthread reader([&] {
        Reader read(path);
        reading = true;
        // Until the commit shows its mark (it waits for this read), or it ended without.
        while (!committed && !detail::waitedForAtLeast(path, 0))
            std::this_thread::yield();
        seenWaiting = !committed;
        read.stop();
    });
    while (!reading)
        std::this_thread::yield();
    EXPECT_NO_THROW({
        db.beginTrans();
        db.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('After the read')"));
        db.commitTrans();
    });
    committed = true;
    reader.join();
    EXPECT_TRUE(seenWaiting) << "the commit did not wait for the read";
    EXPECT_FALSE(detail::waitedForAtLeast(path, 0)) << "the commit's mark stayed on the file";
}

// A long read's next piece takes its turn in the line of writes, as one that has waited
// a while: behind a transaction under way it waits, marked as a waiter is, and begins
// once that one has committed, and reads its row; behind a waiter's mark that never goes
// (a workstation stopped while it waited) it pauses no longer than it was given. With
// nobody else writing, with the write lock its own, or with only a waiter that has waited
// less, it begins at once.
TEST_F(ConnectionTest, ALongReadTakesItsTurnInTheLineOfWrites)
{
    Connection holder;
    openSecond(holder);
    QElapsedTimer clock;
    for (const bool ownTransaction : {false, true}) {
        SCOPED_TRACE(ownTransaction ? "its own transaction" : "nobody writes");
        if (ownTransaction) {
            db.beginTrans();
            db.execute(QStringLiteral("UPDATE Students SET Age = 8 WHERE StudentID = 1"));
        }
        clock.start();
        db.letWritersGoFirst(500, 60'000);
        EXPECT_LT(clock.elapsed(), 30'000);
        if (ownTransaction)
            db.rollbackTrans();
    }

    holder.beginTrans();
    holder.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('Under way')"));
    std::atomic<bool> letThrough = false;
    QVariant seen;
    InThread reading([&] {
        db.letWritersGoFirst(500, 600'000);
        letThrough = true;
        seen = scalar(QStringLiteral("SELECT COUNT(*) FROM Students WHERE Surname = 'Under way'"));
    });
    // The read waits in line, marked as a waiter is.
    while (!letThrough && !detail::waitedForAtLeast(path, 20))
        std::this_thread::yield();
    EXPECT_FALSE(letThrough);
    holder.commitTrans();
    reading.join();
    EXPECT_TRUE(reading.failure.isEmpty()) << qPrintable(reading.failure);
    EXPECT_EQ(seen.toInt(), 1);

    // A transaction begun after the read came, without waiting behind it, is not waited for.
    holder.beginTrans();
    holder.execute(QStringLiteral("UPDATE Classes SET ClassName = 'First' WHERE ClassID = 1"));
    letThrough = false;
    QElapsedTimer readWaited;
    InThread readingBeside([&] {
        readWaited.start();
        db.letWritersGoFirst(500, 60'000);
        letThrough = true;
    });
    while (!letThrough && waitMarks(path) < 1)
        std::this_thread::yield();
    holder.commitTrans();
    holder.beginTrans();
    holder.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Next' WHERE ClassID = 1"));
    readingBeside.join();
    EXPECT_LT(readWaited.elapsed(), 30'000);
    holder.rollbackTrans();

    // A save that has waited longer behind a transaction goes through before the read, once
    // that transaction has committed, however long it then holds the file.
    holder.beginTrans();
    holder.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Held' WHERE ClassID = 1"));
    Saver behind(path, QStringLiteral("Waited longer"), 200);
    while (!behind.done && !detail::waitedForAtLeast(path, 600))
        std::this_thread::yield();
    letThrough = false;
    InThread readingAfter([&] {
        db.letWritersGoFirst(500, 600'000);
        letThrough = true;
        seen = scalar(
            QStringLiteral("SELECT COUNT(*) FROM Students WHERE Surname = 'Waited longer'"));
    });
    while (!letThrough && waitMarks(path) < 2)
        std::this_thread::yield();
    EXPECT_FALSE(letThrough);
    holder.commitTrans();
    readingAfter.join();
    behind.thread.join();
    EXPECT_TRUE(behind.saved) << qPrintable(behind.failure);
    EXPECT_EQ(seen.toInt(), 1);

    // A waiter of a moment ago waits for the read: the read goes without waiting for it (its
    // mark, which never moves, is not waited for until it is passed over as stopped), well
    // within the time it was given however slowly a busy machine runs its look. One that has
    // waited longer goes first, and one that never goes holds the read up no longer than it
    // was given.
    for (const auto &[waitedMs, given] : {std::pair<qint64, qint64>{100, 20'000}, {60'000, 300}}) {
        SCOPED_TRACE(waitedMs);
        StoppedWaiter stopped(path, waitedMs);
        ASSERT_TRUE(stopped.marked);
        const int passedBefore = detail::stillMarks(detail::waitMarkByte(waitedMs)).passedOver;
        clock.start();
        db.letWritersGoFirst(500, given);
        if (waitedMs < 500) {
            EXPECT_EQ(detail::stillMarks(detail::waitMarkByte(waitedMs)).passedOver, passedBefore);
            EXPECT_LT(clock.elapsed(), given);
        } else {
            EXPECT_GE(clock.elapsed(), given);
            EXPECT_LT(clock.elapsed(), 30'000);
        }
    }
}

namespace {

// The students counted through SQLite's own statement on the connection (-1: no answer).
int studentsOf(Connection &connection)
{
    int students = -1;
    sqlite3_exec(
        connection.openHandle(), "SELECT COUNT(*) FROM Students",
        [](void *to, int, char **values, char **) {
            *static_cast<int *>(to) = values[0] ? std::atoi(values[0]) : -1;
            return 0;
        },
        &students, nullptr);
    return students;
}

} // namespace

// A read over a slow link that must wait for the file (a booking window's read on a desk
// over a VPN), beside a long read in pieces and three workstations that save in loops, each
// of whose commits waits for the piece under way while it keeps new reads out, lets only the
// saves that were in the line before it go first: it stays in the line for its whole wait,
// its tries too, so that a save begun meanwhile waits behind it and a commit pauses until it
// has read. Otherwise the quick saves take the file in the gaps between its tries, piece
// after piece. Each read is one statement under one lock: no save commits while it holds it.
TEST_F(ConnectionTest, AWaiterToReadOverASlowLinkGetsInBesideALongReadInPiecesAndLoopsOfSaves)
{
    LockWait wait(60'000);
    SlowLink link;
    Connection reading;
    openOver(link, reading);
    link.setDelays({.read = std::chrono::milliseconds(5),
                    .sync = std::chrono::milliseconds(20),
                    .lock = std::chrono::milliseconds(30)});
    const auto readStudents = [&] { return studentsOf(reading); };
    const int alone = readStudents();

    Connection pieces;
    openSecond(pieces);
    TransactionLoop loops[3] = {TransactionLoop(path), TransactionLoop(path), TransactionLoop(path)};
    const auto saves = [&] {
        int rounds = 0;
        for (const TransactionLoop &loop : loops)
            rounds += loop.rounds;
        return rounds;
    };
    // The long read: pieces that each hold the file a while, the waiting saves let in
    // between (as core::ReadInRanges reads), until the slow reads are done (or, should they
    // never get in, so many pieces have gone by that the test ends).
    std::atomic<bool> read = false;
    std::atomic<int> piecesRead = 0;
    constexpr int MostPieces = 600;
    InThread longRead([&] {
        while (!read && piecesRead < MostPieces) {
            pieces.letWritersGoFirst(0, 500);
            sqlite3_exec(pieces.openHandle(), "BEGIN; SELECT COUNT(*) FROM Classes;", nullptr,
                         nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sqlite3_exec(pieces.openHandle(), "COMMIT", nullptr, nullptr, nullptr);
            ++piecesRead;
        }
    });
    for (const TransactionLoop &loop : loops)
        loop.waitForRounds(5);
    while (piecesRead < 2)
        std::this_thread::yield();
    // Several reads, one after the other: the saves that commit during each.
    constexpr int Reads = 12;
    QList<int> counts, savesDuring;
    InThread slowReads([&] {
        for (int i = 0; i < Reads; ++i) {
            const int before = saves();
            counts << readStudents();
            savesDuring << saves() - before;
        }
        read = true;
    });
    slowReads.join();
    longRead.join();
    for (TransactionLoop &loop : loops) {
        loop.stop();
        EXPECT_FALSE(loop.failed);
    }
    link.setDelays({});
    reading.close();
    pieces.close();
    EXPECT_TRUE(slowReads.failure.isEmpty()) << qPrintable(slowReads.failure);
    EXPECT_EQ(counts, QList<int>(Reads, alone));
    // Before each read: the three in the line before it, and the few that began before its
    // mark showed (its first look takes a round trip or two). Taken in the gaps between its
    // tries, piece after piece, they come by the dozen.
    EXPECT_LE(*std::max_element(savesDuring.begin(), savesDuring.end()), 12)
        << "saves during each read: " << ::testing::PrintToString(savesDuring);
    EXPECT_FALSE(detail::waitedForAtLeast(path, 0)) << "a waiter's mark stayed on the file";
}

// A waiter to read over a slow link takes the file as another workstation's hold lets go:
// its mark in the line, moved on beside its tries, goes beside the read's first requests,
// not in round trips of its own while it holds the file (the others' commits wait for the
// read): the read asks no more than one that never waited. The mark is gone from the file
// all the same.
TEST_F(ConnectionTest, AWaiterToReadOverASlowLinkTakesItsMarkOffBesideItsRead)
{
    LockWait wait(60'000);
    SlowLink link;
    Connection reading;
    openOver(link, reading);
    link.setDelays({.read = std::chrono::milliseconds(5),
                    .sync = std::chrono::milliseconds(20),
                    .lock = std::chrono::milliseconds(30)});
    const auto readStudents = [&] { return studentsOf(reading); };
    const int students = readStudents();
    link.takeHoldRounds();
    ASSERT_EQ(readStudents(), students);
    const std::vector<int> alone = link.takeHoldRounds();
    ASSERT_EQ(alone.size(), 1u);

    // Another workstation holds the file as a commit does (its exclusive lock), then lets go
    // with nothing changed: the file, and the pages the reader has seen, stay as they were.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::atomic<int> read = -1;
    InThread waiter([&] { read = readStudents(); });
    // Its mark moved on a few times beside its tries.
    while (!detail::waitedForAtLeast(path, 300) && !waiter.done)
        std::this_thread::yield();
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    waiter.join();
    EXPECT_TRUE(waiter.failure.isEmpty()) << qPrintable(waiter.failure);
    EXPECT_EQ(read, students);
    const std::vector<int> waited = link.takeHoldRounds();
    ASSERT_EQ(waited.size(), 1u);
    EXPECT_LE(waited.front(), alone.front());
    // The mark's last request is on its way beside (a round trip or two).
    for (int looks = 0; looks < 1000 && detail::waitedForAtLeast(path, 0); ++looks)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(detail::waitedForAtLeast(path, 0)) << "the waiter's mark stayed on the file";
    link.setDelays({});
    reading.close();
}

// A long read's piece on a file no other connection has open asks for one look and goes:
// nobody can write or wait before it. Beside other connections that are open but idle (the
// other desks of an office), a few looks find nobody in the line, no write and no hold, and
// each piece goes at once, without marking itself a waiter or pausing.
TEST_F(ConnectionTest, ALongReadAloneOrBesideIdleConnectionsGoesAfterAFewLooks)
{
    SlowLink link;
    Connection over;
    openOver(link, over);
    db.close();
    const struct
    {
        const char *beside;
        bool dbOpen;
        int mostRequests;
    } cases[] = {{"alone", false, 1}, {"beside an idle connection", true, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.beside);
        if (c.dbOpen)
            db.open();
        link.takeCounts();
        for (int piece = 0; piece < 3; ++piece) {
            over.letWritersGoFirst(500, 60'000);
            const LinkCounts counts = link.takeCounts();
            EXPECT_LE(counts.lockRequests(), c.mostRequests) << "piece " << piece;
            EXPECT_EQ(counts.total(), counts.lockRequests()) << "piece " << piece;
        }
    }
    over.close();
}

// A wait, to read or to write on its own, counts afresh each time another workstation
// commits: the file changes hands, it is not locked by another user. Behind one that holds
// it and never commits, the same wait is refused in its own time.
TEST_F(ConnectionTest, AWaitCountsAfreshEachTimeAnotherWorkstationCommits)
{
    constexpr int Wait = 1000, Apart = 250, Commits = 6;
    static_assert(Commits * Apart > Wait);
    LockWait wait(Wait);
    db.close();
    db.open();
    // Another workstation keeps the file from being read (SQLite's pending byte) and
    // commits now and then, as the header's change counter shows.
    const int other =
        detail::openBelowGate(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    const auto commit = [other](quint32 counter) {
        const uchar bytes[4] = {uchar(counter >> 24), uchar(counter >> 16), uchar(counter >> 8),
                                uchar(counter)};
        return ::pwrite(other, bytes, 4, 24) == 4;
    };
    const auto pending = [other](short type) {
        struct flock lock = {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000000;
        lock.l_len = 1;
        return ::fcntl(other, F_OFD_SETLK, &lock) == 0;
    };
    const struct
    {
        const char *what;
        std::function<void()> use;
    } waits[] = {
        {"a read", [&] { scalar(QStringLiteral("SELECT Count(*) FROM Students")); }},
        {"a change on its own",
         [&] { db.execute(QStringLiteral("UPDATE Students SET Age = 21 WHERE StudentID = 1")); }},
    };
    quint32 counter = 1000;
    for (const auto &use : waits) {
        SCOPED_TRACE(use.what);
        ASSERT_TRUE(pending(F_WRLCK));
        InThread waiting(use.use);
        for (int i = 1; i <= Commits; ++i) {
            while (!waiting.done && !detail::waitedForAtLeast(path, qint64(i) * Apart))
                std::this_thread::yield();
            EXPECT_TRUE(commit(++counter));
        }
        const bool waitedThrough = !waiting.done;
        ASSERT_TRUE(pending(F_UNLCK));
        waiting.join();
        EXPECT_TRUE(waitedThrough);
        EXPECT_TRUE(waiting.failure.isEmpty()) << qPrintable(waiting.failure);

        // No commit: refused in its own time.
        ASSERT_TRUE(pending(F_WRLCK));
        QElapsedTimer clock;
        clock.start();
        InThread refused(use.use);
        refused.join();
        ASSERT_TRUE(pending(F_UNLCK));
        EXPECT_EQ(refused.failure, QStringLiteral("Could not update; currently locked by another user."));
        EXPECT_GE(clock.elapsed(), Wait);
    }
    // No connection of the test holds a lock on the file: closing this descriptor lets go
    // of none of theirs.
    ::close(other);
}

// A backup's last pass holds the file far longer than a wait: the workstations that wait
// it out, one to commit and others to begin, all go through in turn when it ends, each
// with its whole wait still ahead; none is refused. The wait is long beside a saver's own
// 50 ms, so that a busy machine keeping the saver ahead from running does not use it up.
TEST_F(ConnectionTest, WhenALongHoldEndsEveryWaiterGoesThrough)
{
    constexpr int Wait = 1500;
    LockWait wait(Wait);
    auto reader = std::make_unique<Reader>(path); // the pass's read lock
    auto hold = std::make_unique<detail::LongHold>(path, 60'000);
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<Saver>> savers;
    for (int i = 0; i < 3; ++i)
        savers.push_back(std::make_unique<Saver>(path, QStringLiteral("held %1").arg(i), 50));
    for (const auto &saver : savers) {
        while (!saver->started)
            std::this_thread::yield();
    }
    const qint64 allWaiting = clock.elapsed();
    // Every one of them waits past its own timeout.
    while (clock.elapsed() - allWaiting < 2 * Wait || !detail::waitedForAtLeast(path, 2 * Wait))
        std::this_thread::yield();
    reader->stop();
    reader.reset();
    hold.reset();
    for (auto &saver : savers) {
        saver->thread.join();
        EXPECT_TRUE(saver->saved) << qPrintable(saver->failure);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname LIKE 'held *'"))
                  .toInt(),
              3);
}

// A hold that keeps coming further is waited out however long it lasts: its bound is how
// long it may go without a step, not how long it may last.
TEST_F(ConnectionTest, AHoldThatKeepsComingFurtherIsWaitedOut)
{
    LockWait wait(100);
    auto reader = std::make_unique<Reader>(path);
    constexpr int Bound = 1000, Steps = 10;
    auto hold = std::make_unique<detail::LongHold>(path, Bound);
    Saver saver(path, QStringLiteral("patient"));
    // A step each quarter of the bound, as the saver's wait shows, for 2.5 bounds.
    for (int step = 1; step <= Steps; ++step) {
        while (!saver.done && !detail::waitedForAtLeast(path, qint64(step) * Bound / 4))
            std::this_thread::yield();
        hold->progressed();
    }
    const bool waitedThrough = !saver.done;
    reader->stop();
    reader.reset();
    hold.reset();
    saver.thread.join();
    EXPECT_TRUE(waitedThrough);
    EXPECT_TRUE(saver.saved) << qPrintable(saver.failure);
    EXPECT_GE(saver.waitedMs, Steps * Bound / 4);
}

// A hold that goes without a step past its bound (a backup that stopped in its pass, a
// hung workstation) has stopped answering: every wait for it ends then, together, saying
// so, not each at a bound of its own, and a save that comes later does not wait for it
// again. The waiting workstation is told of the hold while it waits.
TEST_F(ConnectionTest, AHoldThatStopsAnsweringEndsEveryWaitForItOnce)
{
    LockWait wait(100);
    Reader reader(path);
    constexpr int Bound = 1000;
    detail::LongHold hold(path, Bound);
    // The backup's notices; a saver that waits a while behind the other's write (its commit
    // refused) is told of that write's hold besides, as a wait for any save is.
    std::mutex toldLock;
    QList<bool> told;
    int toldOfSaves = 0;
    detail::setLongHoldNotice([&](bool held, detail::HoldKind kind) {
        const std::lock_guard<std::mutex> guard(toldLock);
        if (kind == detail::HoldKind::Backup)
            told << held;
        else
            toldOfSaves += held ? 1 : 0;
    });
    const int verdictsBefore = detail::stillMarks().holdVerdicts;
    const int passedBefore = detail::stillMarks().passedOver;
    auto first = std::make_unique<Saver>(path, QStringLiteral("first"));
    while (!first->done && !detail::waitedForAtLeast(path, Bound / 2))
        std::this_thread::yield();
    auto second = std::make_unique<Saver>(path, QStringLiteral("second"));
    first->thread.join();
    second->thread.join();
    Saver later(path, QStringLiteral("later"));
    later.thread.join();
    detail::setLongHoldNotice({});

    const QString stopped = QStringLiteral("Could not update; the backup on another workstation "
                                           "has stopped answering. Please try again when it has "
                                           "finished.");
    for (const Saver *saver : {first.get(), second.get(), &later}) {
        EXPECT_FALSE(saver->saved);
        EXPECT_TRUE(saver->locked);
        EXPECT_EQ(saver->failure, stopped);
    }
    EXPECT_GE(first->waitedMs, Bound);
    EXPECT_LT(first->waitedMs, 10 * Bound);
    // One verdict, the first's: the second (begun half a bound later) ended on it with the
    // first, and the later one found it, neither waiting out a bound of its own.
    EXPECT_EQ(detail::stillMarks().holdVerdicts - verdictsBefore, 1);
    EXPECT_EQ(told.count(true), 2) << "passed over " << detail::stillMarks().passedOver - passedBefore
                                   << ", told of saves " << toldOfSaves;
    EXPECT_EQ(told.count(false), 2);
}

// A save that waits out a backup's last pass goes on waiting while another workstation's
// long read shows its hold beside the pass: it takes no write lock until the pass has ended,
// so that nobody waits behind it for the pass, and it goes through then.
TEST_F(ConnectionTest, AReadShownBesideABackupsPassKeepsASaveWaitingForThePass)
{
    LockWait wait(100);
    auto reader = std::make_unique<Reader>(path); // the pass's read lock
    auto hold = std::make_unique<detail::LongHold>(path, 60'000);
    Saver saver(path, QStringLiteral("after the pass"));
    while (!saver.done && !detail::waitedForAtLeast(path, 50))
        std::this_thread::yield();
    // The other workstation's read, shown as reads show their holds: its byte, its bound of a
    // second and its progress.
    const int shown = detail::takeFileDescriptor(path);
    for (const off_t byte : {detail::line::ReadHoldByte, detail::line::LongHoldBase + 1,
                             detail::line::ProgressBase})
        ASSERT_TRUE(detail::line::setMark(shown, byte, F_RDLCK));
    // Until the save has taken the write lock, or has waited on a good while beside the read.
    sqlite3_file *file = detail::line::mainFile(db.handle());
    while (!saver.done && !detail::line::anotherWrites(file) &&
           !detail::waitedForAtLeast(path, 400))
        std::this_thread::yield();
    const bool tookTheLock = detail::line::anotherWrites(file);
    detail::giveBackFileDescriptor(shown);
    EXPECT_FALSE(tookTheLock);
    EXPECT_FALSE(saver.done);
    hold.reset();
    reader->stop();
    saver.thread.join();
    EXPECT_TRUE(saver.saved) << qPrintable(saver.failure);
}

// A write that holds the file for longer than a wait (its reads cross a slow link) shows the
// others that it moves on: a workstation waiting for it waits it out, however long, and is
// told why. One whose workstation stops in the middle of its save once it has come that far
// (a laptop closed, its program stopped) is taken for stopped: its waiter is told so once, by
// that workstation's name, and waits on rather than fail, so that nothing typed is lost; its
// save goes through once the stopped one goes on. The name is the stopped one's whichever
// places the open marks of the other workstations, idle ones, take.
TEST_F(ConnectionTest, AWriteThatKeepsMovingIsWaitedOutAndOneThatStopsIsToldOnceByName)
{
    constexpr int Wait = 1000;
    LockWait wait(Wait);
    addStudents(4000, pupil);
    const IdleWorkstations idle(path);
    ASSERT_TRUE(idle.marked);
    SlowLink link;
    std::mutex toldLock;
    QList<std::pair<bool, bool>> told;
    QList<std::pair<bool, QString>> stopped;
    detail::setLongHoldNotice([&](bool held, detail::HoldKind kind) {
        const std::lock_guard<std::mutex> guard(toldLock);
        told << std::pair(held, kind == detail::HoldKind::Save);
    });
    detail::setStoppedSaveNotice([&](bool shown, const QString &workstation) {
        const std::lock_guard<std::mutex> guard(toldLock);
        stopped << std::pair(shown, workstation);
    });
    // Any stop told ends the wait here; whose it was is checked below, so that a wrong name
    // fails the test rather than leave it waiting.
    const auto toldStopped = [&] {
        const std::lock_guard<std::mutex> guard(toldLock);
        return std::any_of(stopped.begin(), stopped.end(),
                           [](const auto &told) { return told.first; });
    };
    // Every page of the table read over the link, each a step: longer than a wait.
    const QString update = QStringLiteral("UPDATE Students SET Age = Age + 1");
    const int probe = detail::takeFileDescriptor(path);
    const auto giveBack = qScopeGuard([probe] { detail::giveBackFileDescriptor(probe); });
    for (const bool stops : {false, true}) {
        SCOPED_TRACE(stops ? "it stops" : "it moves on");
        // One that moves on takes longer for each read than a tenth of the wait: a write
        // across a slow link, not one that gets nowhere.
        link.setDelays({.read = std::chrono::milliseconds(stops ? 100 : 150)});
        if (!stops) {
            Connection over;
            {
                OverSlowLink through(link);
                detail::setWorkstationName(QStringLiteral("Pool hall"));
                openSecond(over);
                detail::setWorkstationName(QString());
            }
            std::atomic<bool> holding = false, go = false;
            InThread writing([&] {
                over.beginTrans();
                holding = true;
                while (!go)
                    std::this_thread::yield();
                over.execute(update);
                over.commitTrans();
            });
            while (!holding)
                std::this_thread::yield();
            Saver behind(path, QStringLiteral("behind"));
            while (!behind.done && !detail::waitedForAtLeast(path, 20))
                std::this_thread::yield();
            go = true;
            behind.thread.join();
            writing.join();
            EXPECT_TRUE(writing.failure.isEmpty()) << qPrintable(writing.failure);
            EXPECT_TRUE(behind.saved) << qPrintable(behind.failure);
            // Waited out well past its own wait, not refused at its end.
            EXPECT_GE(behind.waitedMs, 2 * Wait);
        } else {
            // The workstation in a process of its own, over a link like this one, that stops
            // (SIGSTOP) once its statement has read the table: made on a thread of its own, as
            // it is there once it has stopped; the save behind it begins once its hold shows
            // (and ends after it, which a failure here kills).
            std::unique_ptr<Saver> behind;
            std::unique_ptr<ovix::test::StoppedDesk> desk;
            InThread making([&] {
                desk = std::make_unique<ovix::test::StoppedDesk>(
                    path, QStringLiteral("Pool hall"), update, false, 0, link.delays());
            });
            while (!making.done && !writeHoldShown(probe))
                std::this_thread::yield();
            behind = std::make_unique<Saver>(path, QStringLiteral("behind"));
            making.join();
            ASSERT_TRUE(desk && desk->stopped());
            // Told within a few waits; a guard far past them ends the test with what was told
            // rather than leave it waiting for ever.
            QDeadlineTimer guard(60 * Wait);
            while (!behind->done && !toldStopped() && !guard.hasExpired())
                std::this_thread::yield();
            const bool waitedOn = !behind->done;
            desk->wake();
            behind->thread.join();
            EXPECT_TRUE(desk->goOn());
            EXPECT_TRUE(waitedOn);
            EXPECT_TRUE(behind->saved) << qPrintable(behind->failure);
            EXPECT_GE(behind->waitedMs, 2 * Wait);
        }
        link.setDelays({});
        EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'behind'"))
                      .toInt(),
                  1);
        ASSERT_EQ(db.execute(QStringLiteral("DELETE FROM Students WHERE Surname = 'behind'")), 1);
    }
    detail::setLongHoldNotice({});
    detail::setStoppedSaveNotice({});
    // Both saves went through, each once.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Age = 2")).toInt(), 4000);
    // Told as a save of another workstation, not a backup; the stop once, and gone again.
    EXPECT_TRUE(told.contains(std::pair(true, true)));
    EXPECT_FALSE(told.contains(std::pair(true, false)));
    EXPECT_EQ(stopped.count(std::pair(true, QStringLiteral("Pool hall"))), 1)
        << "told: " << (stopped.isEmpty() ? "nothing" : qPrintable(stopped.first().second));
    EXPECT_EQ(stopped.size(), 2);
    EXPECT_EQ(stopped.last().first, false);
}

// A workstation that stops in the middle of its save right at its start (a laptop closed),
// before its hold shows: a save of another workstation that waits behind it is not refused
// when its wait is over but waits on, told once by that workstation's name, and goes through
// once it goes on. Meanwhile the waiting program answers, now and then, and a statement of
// the waiting connection begun from there is refused: that connection is inside its own.
TEST_F(ConnectionTest, ASaveBehindAWorkstationThatStoppedAtItsSavesStartWaitsAndAnswers)
{
    constexpr int Wait = 1000;
    LockWait wait(Wait);
    ovix::test::StoppedDesk desk(path, QStringLiteral("Pool hall"),
                                 QStringLiteral("UPDATE Students SET Age = 30 WHERE StudentID = 1"));
    ASSERT_TRUE(desk.stopped());
    std::mutex toldLock;
    QList<std::pair<bool, QString>> stopped;
    detail::setStoppedSaveNotice([&](bool shown, const QString &workstation) {
        const std::lock_guard<std::mutex> guard(toldLock);
        stopped << std::pair(shown, workstation);
    });
    const auto toldStopped = [&] {
        const std::lock_guard<std::mutex> guard(toldLock);
        return !stopped.isEmpty() && stopped.front().first;
    };
    Connection waiting;
    openSecond(waiting);
    std::atomic<int> answers = 0;
    QString refusedInside;
    detail::setAnswerWhileStopped([&] {
        if (answers++ > 0)
            return;
        try {
            waiting.execute(QStringLiteral("UPDATE Students SET Age = 31 WHERE StudentID = 2"));
        } catch (const Error &e) {
            refusedInside = e.description();
        }
    });
    InThread saving([&] {
        waiting.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('behind')"));
    });
    while (!saving.done && (!toldStopped() || answers < 3))
        std::this_thread::yield();
    const bool waitedOn = !saving.done;
    desk.wake();
    saving.join();
    const bool deskSaved = desk.goOn();
    detail::setStoppedSaveNotice({});
    detail::setAnswerWhileStopped({});

    EXPECT_TRUE(waitedOn);
    EXPECT_TRUE(saving.failure.isEmpty()) << qPrintable(saving.failure);
    EXPECT_TRUE(deskSaved);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'behind'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 30);
    EXPECT_NE(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 2")).toInt(), 31);
    EXPECT_EQ(refusedInside, QStringLiteral("Could not update; currently locked by another user."));
    const std::lock_guard<std::mutex> guard(toldLock);
    ASSERT_FALSE(stopped.isEmpty());
    EXPECT_EQ(stopped.front(), std::pair(true, QStringLiteral("Pool hall")));
    EXPECT_EQ(stopped.count(std::pair(true, QStringLiteral("Pool hall"))), 1);
}

namespace {

// The workstations' names of the writes marked as under way on the file, as another
// workstation's waiter finds them (looked at through a descriptor of the test's own).
QStringList writesUnderWay(const QString &path)
{
    const int fd = detail::takeFileDescriptor(path);
    QStringList names;
    const off_t end = detail::line::WritingBase + detail::OpenPlaces;
    for (off_t from = detail::line::WritingBase; from < end;) {
        const off_t mark = firstMarkIn(fd, from, end);
        if (mark < 0)
            break;
        names << detail::line::nameMarkedAt(fd, mark - detail::line::WritingBase);
        from = mark + 1;
    }
    detail::giveBackFileDescriptor(fd);
    return names;
}

} // namespace

// A save whose turn has come and that is refused the file, because a workstation stopped in
// the middle of its save holds it, is not marked as a write under way while it waits: a
// waiter of a third workstation finds the stopped one's mark alone, and names it. Its mark
// comes again as it takes the file, for as long as it holds it.
TEST_F(ConnectionTest, ASaveRefusedTheFileIsNotMarkedAsAWriteUnderWayWhileItWaits)
{
    LockWait wait(5000);
    detail::setWorkstationName(QStringLiteral("Front desk"));
    const auto named = qScopeGuard([] { detail::setWorkstationName(QString()); });
    ovix::test::StoppedDesk desk(path, QStringLiteral("Pool hall"),
                                 QStringLiteral("UPDATE Students SET Age = 30 WHERE StudentID = 1"));
    ASSERT_TRUE(desk.stopped());
    EXPECT_EQ(writesUnderWay(path), QStringList{QStringLiteral("Pool hall")});
    Connection waiting;
    openSecond(waiting);
    std::atomic<bool> holding = false, commitNow = false;
    InThread saving([&] {
        waiting.beginTrans();
        waiting.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('behind')"));
        holding = true;
        while (!commitNow)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waiting.commitTrans();
    });
    // The save has waited a while behind the stopped workstation.
    while (!saving.done && !detail::waitedForAtLeast(path, 300))
        std::this_thread::yield();
    const QStringList whileWaiting = writesUnderWay(path);
    desk.wake();
    while (!saving.done && !holding)
        std::this_thread::yield();
    // Its mark comes beside its write, and the stopped one's goes just after that one let go
    // of the file: looked at until they have, or the save has ended.
    QStringList whileHolding;
    for (int look = 0; look < 10'000 && !saving.done; ++look) {
        whileHolding = writesUnderWay(path);
        if (whileHolding == QStringList{QStringLiteral("Front desk")})
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    commitNow = true;
    saving.join();
    const bool deskSaved = desk.goOn();

    EXPECT_EQ(whileWaiting, QStringList{QStringLiteral("Pool hall")});
    EXPECT_EQ(whileHolding, QStringList{QStringLiteral("Front desk")});
    EXPECT_TRUE(writesUnderWay(path).isEmpty());
    EXPECT_TRUE(saving.failure.isEmpty()) << qPrintable(saving.failure);
    EXPECT_TRUE(deskSaved);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'behind'")).toInt(), 1);
}

// A workstation stopped as its commit writes the file's pages (a laptop closed then): it
// holds the file whole, the others' reads kept out too. A save of another workstation behind
// it waits on, told once by that workstation's name, the program answering now and then, and
// goes through once that workstation goes on.
TEST_F(ConnectionTest, ASaveBehindAWorkstationStoppedAsItsCommitWritesIsToldAndAnswers)
{
    constexpr int Wait = 1000;
    LockWait wait(Wait);
    addStudents(2000, pupilOfAge);
    Connection waiting;
    openSecond(waiting);
    ovix::test::StoppedDesk desk(path, QStringLiteral("Pool hall"),
                                 QStringLiteral("UPDATE Students SET Age = 30"), true);
    ASSERT_TRUE(desk.stopped());
    {
        // Its hold keeps the readers out: it wrote the file's pages.
        sqlite3 *reader = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &reader, SQLITE_OPEN_READONLY,
                                  nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(reader, "SELECT Count(*) FROM Students", nullptr, nullptr, nullptr),
                  SQLITE_BUSY);
        sqlite3_close(reader);
    }
    std::mutex toldLock;
    QList<std::pair<bool, QString>> stopped;
    detail::setStoppedSaveNotice([&](bool shown, const QString &workstation) {
        const std::lock_guard<std::mutex> guard(toldLock);
        stopped << std::pair(shown, workstation);
    });
    const auto toldStopped = [&] {
        const std::lock_guard<std::mutex> guard(toldLock);
        return !stopped.isEmpty() && stopped.front().first;
    };
    std::atomic<int> answers = 0;
    detail::setAnswerWhileStopped([&] { ++answers; });
    InThread saving([&] {
        waiting.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('behind')"));
    });
    // Told within a few waits; a guard far past them ends the test with what was told rather
    // than leave it waiting for ever.
    QDeadlineTimer guard(60 * Wait);
    while (!saving.done && (!toldStopped() || answers < 3) && !guard.hasExpired())
        std::this_thread::yield();
    const bool waitedOn = !saving.done;
    const bool told = toldStopped();
    const int answered = answers;
    desk.wake();
    saving.join();
    const bool deskSaved = desk.goOn();
    detail::setStoppedSaveNotice({});
    detail::setAnswerWhileStopped({});

    EXPECT_TRUE(waitedOn);
    EXPECT_TRUE(told);
    EXPECT_GE(answered, 3);
    EXPECT_TRUE(saving.failure.isEmpty()) << qPrintable(saving.failure);
    EXPECT_TRUE(deskSaved);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'behind'")).toInt(), 1);
    const std::lock_guard<std::mutex> seen(toldLock);
    ASSERT_FALSE(stopped.isEmpty());
    EXPECT_EQ(stopped.front(), std::pair(true, QStringLiteral("Pool hall")));
    EXPECT_EQ(stopped.count(std::pair(true, QStringLiteral("Pool hall"))), 1);
}

// A workstation stopped in the middle of its save is told by its hold standing still for a
// second or so (its program beats while it runs), not by a whole wait: the notice comes before
// the waiting save's own wait has run out, whether that workstation stopped before its hold
// showed, after, or as its commit writes. One whose requests cross a slow link (100 ms each),
// its commit slow but going on, is never taken for stopped: it is told as still saving, and
// waited out.
TEST_F(ConnectionTest, AStoppedWorkstationIsToldBeforeAWaitRunsOutAndASlowOneGoingOnNever)
{
    constexpr int Wait = 5000; // the program's own
    LockWait wait(Wait);
    addStudents(4000, pupilOfAge);
    std::mutex toldLock;
    QList<std::pair<bool, QString>> stopped;
    bool stoppedBeforeWaitRanOut = false, toldSaving = false;
    detail::setLongHoldNotice([&](bool held, detail::HoldKind kind) {
        const std::lock_guard<std::mutex> guard(toldLock);
        toldSaving = toldSaving || (held && kind == detail::HoldKind::Save);
    });
    detail::setStoppedSaveNotice([&](bool shown, const QString &workstation) {
        const bool ranOut = shown && detail::waitedForAtLeast(path, Wait);
        const std::lock_guard<std::mutex> guard(toldLock);
        if (shown && stopped.isEmpty())
            stoppedBeforeWaitRanOut = !ranOut;
        stopped << std::pair(shown, workstation);
    });
    const auto toldStopped = [&] {
        const std::lock_guard<std::mutex> guard(toldLock);
        return !stopped.isEmpty() && stopped.front().first;
    };
    const QString update = QStringLiteral("UPDATE Students SET Age = Age + 1");
    enum Desk { AtItsStart, HoldShown, AsItsCommitWrites, SlowGoingOn };
    const struct
    {
        const char *what;
        Desk desk;
    } cases[] = {
        {"stopped at its save's start", AtItsStart},
        {"stopped once its hold showed", HoldShown},
        {"stopped as its commit writes", AsItsCommitWrites},
        {"going on over a slow link", SlowGoingOn},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            const std::lock_guard<std::mutex> guard(toldLock);
            stopped.clear();
            stoppedBeforeWaitRanOut = toldSaving = false;
        }
        const int before = scalar(QStringLiteral("SELECT Sum(Age) FROM Students")).toInt();
        if (c.desk != SlowGoingOn) {
            ovix::test::StoppedDesk desk(path, QStringLiteral("Pool hall"), update,
                                         c.desk == AsItsCommitWrites,
                                         c.desk == HoldShown ? Wait / 10 + detail::StillMarkMs : 0);
            ASSERT_TRUE(desk.stopped());
            Saver behind(path, QStringLiteral("behind"));
            // A guard far past the wait ends the test with what was told rather than leave it
            // waiting for ever.
            QDeadlineTimer guard(12 * Wait);
            while (!behind.done && !toldStopped() && !guard.hasExpired())
                std::this_thread::yield();
            const bool waitedOn = !behind.done;
            desk.wake();
            behind.thread.join();
            EXPECT_TRUE(desk.goOn());
            EXPECT_TRUE(waitedOn);
            EXPECT_TRUE(behind.saved) << qPrintable(behind.failure);
            const std::lock_guard<std::mutex> seen(toldLock);
            ASSERT_FALSE(stopped.isEmpty());
            EXPECT_EQ(stopped.front(), std::pair(true, QStringLiteral("Pool hall")));
            EXPECT_TRUE(stoppedBeforeWaitRanOut);
        } else {
            SlowLink link;
            Connection over;
            {
                OverSlowLink through(link);
                detail::setWorkstationName(QStringLiteral("Pool hall"));
                openSecond(over);
                detail::setWorkstationName(QString());
            }
            constexpr auto RoundTrip = std::chrono::milliseconds(100);
            link.setDelays({.read = RoundTrip, .write = RoundTrip, .sync = RoundTrip,
                            .lock = RoundTrip});
            std::atomic<bool> holding = false;
            InThread writing([&] {
                over.beginTrans();
                holding = true;
                over.execute(update);
                over.commitTrans();
            });
            while (!holding)
                std::this_thread::yield();
            Saver behind(path, QStringLiteral("behind"));
            behind.thread.join();
            writing.join();
            link.setDelays({});
            EXPECT_TRUE(writing.failure.isEmpty()) << qPrintable(writing.failure);
            EXPECT_TRUE(behind.saved) << qPrintable(behind.failure);
            const std::lock_guard<std::mutex> seen(toldLock);
            // Long enough to be told as another's save, and never as stopped.
            EXPECT_TRUE(toldSaving);
            EXPECT_TRUE(stopped.isEmpty())
                << "told stopped: " << qPrintable(stopped.isEmpty() ? QString() : stopped.front().second);
        }
        EXPECT_EQ(scalar(QStringLiteral("SELECT Sum(Age) FROM Students")).toInt(),
                  before + scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname <> "
                                                 "'behind'"))
                               .toInt());
        ASSERT_EQ(db.execute(QStringLiteral("DELETE FROM Students WHERE Surname = 'behind'")), 1);
    }
    detail::setLongHoldNotice({});
    detail::setStoppedSaveNotice({});
}

// The user gives up a wait behind a workstation stopped in its save, from the program's
// answer: the save is refused as the file locked, nothing of it written and no transaction
// left; so is a new connection's open behind it. From that answer no statement of another
// connection, nor an open, begins: each would wait behind that workstation again with nobody
// answering. The stopped workstation's save goes through once it goes on.
TEST_F(ConnectionTest, AWaitBehindAStoppedWorkstationGivenUpIsRefusedAsLocked)
{
    constexpr int Wait = 1000;
    LockWait wait(Wait);
    addStudents(2000, pupilOfAge);
    const QString locked = QStringLiteral("Could not update; currently locked by another user.");
    Connection other;
    openSecond(other);
    const struct
    {
        const char *what;
        bool opens;
    } cases[] = {{"a save", false}, {"an open", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Connection waiting;
        if (!c.opens)
            openSecond(waiting);
        ovix::test::StoppedDesk desk(path, QStringLiteral("Pool hall"),
                                     QStringLiteral("UPDATE Students SET Age = 30"), true);
        ASSERT_TRUE(desk.stopped());
        std::atomic<bool> told = false;
        detail::setStoppedSaveNotice([&](bool shown, const QString &) {
            if (shown)
                told = true;
        });
        QString refusedOther, refusedOpen;
        int answers = 0;
        detail::setAnswerWhileStopped([&] {
            if (answers++ > 0)
                return;
            try {
                other.execute(QStringLiteral("UPDATE Students SET Age = 31 WHERE StudentID = 2"));
            } catch (const Error &e) {
                refusedOther = e.description();
            }
            try {
                Connection another;
                openSecond(another);
            } catch (const Error &e) {
                refusedOpen = e.description();
            }
            detail::giveUpStoppedWait();
        });
        InThread givingUp([&] {
            if (c.opens) {
                openSecond(waiting);
            } else {
                waiting.beginTrans();
                waiting.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('given up')"));
                waiting.commitTrans();
            }
        });
        // Ended by the answer; a guard far past it against a hang.
        QDeadlineTimer guard(60 * Wait);
        while (!givingUp.done && !guard.hasExpired())
            std::this_thread::yield();
        desk.wake();
        givingUp.join();
        EXPECT_TRUE(desk.goOn());
        detail::setStoppedSaveNotice({});
        detail::setAnswerWhileStopped({});
        detail::forgetGivenUp();

        EXPECT_TRUE(told);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(givingUp.failure, locked);
        EXPECT_EQ(refusedOther, locked);
        EXPECT_EQ(refusedOpen, locked);
        EXPECT_EQ(c.opens, !waiting.isOpen());
        EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'given up'")).toInt(), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Age <> 30")).toInt(), 0);
        // Nothing of the wait given up is left: the connection saves (or opens) as ever.
        if (c.opens)
            openSecond(waiting);
        waiting.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('after')"));
        EXPECT_EQ(db.execute(QStringLiteral("DELETE FROM Students WHERE Surname = 'after'")), 1);
        db.execute(QStringLiteral("UPDATE Students SET Age = 20"));
    }
}

// A write left in the middle of its transaction by a program that runs on (a transaction
// held open after its first statement) is a living holder: a save behind it is refused as the
// file locked at the end of its wait, never waits on as behind a workstation that stopped,
// however long that write holds the file. So too when the write's hold moves seldom (its
// beat's thread held off, its marks slowed across a link) for longer than a stopped one's
// stands still: taken for stopped once at most, the wait still ends. So too when the write
// came on for longer than a whole wait before it stood still (stuck after long work).
TEST_F(ConnectionTest, AWaitBehindALivingWriteThatGetsNowhereEndsRefused)
{
    constexpr int Wait = 1500; // the save's behind it
    addStudents(4000, pupil);
    std::atomic<int> toldStopped = 0;
    detail::setStoppedSaveNotice([&](bool shown, const QString &) {
        if (shown)
            ++toldStopped;
    });
    const int probe = detail::takeFileDescriptor(path);
    const auto holdShown = [probe] { return writeHoldShown(probe); };
    using std::chrono::milliseconds;
    const struct
    {
        const char *what;
        int holdersWait;      // its hold told idle once its requests, which stopped within
                              // it, stood still for idleAfterMs of it
        milliseconds request; // each of its marks' requests (a move of its hold: two)
        milliseconds read;    // each of its statement's reads of the table's pages
        int mostToldStopped;
    } cases[] = {
        {"its hold moving on time", 1000, milliseconds(0), milliseconds(0), 0},
        // Moves 1.45 s apart: longer than a stopped hold stands still, within its bound (2 s).
        {"its hold moving seldom", 2000, milliseconds(600), milliseconds(0), 1},
        {"standing still after coming on past its wait", 1000, milliseconds(0),
         milliseconds(100), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        toldStopped = 0;
        SlowLink link;
        Connection holder;
        {
            LockWait holders(c.holdersWait);
            openOver(link, holder);
        }
        holder.beginTrans();
        link.setDelays({.read = c.read});
        QElapsedTimer worked;
        worked.start();
        holder.execute(QStringLiteral("UPDATE Students SET Age = 40"));
        if (c.read.count() > 0)
            ASSERT_GT(worked.elapsed(), c.holdersWait) << "came on for less than its wait";
        link.setDelays({.lock = c.request});
        // A guard far past the wait ends the test with what was found rather than a hang.
        QDeadlineTimer guard(20 * Wait);
        while (!holdShown() && !guard.hasExpired())
            std::this_thread::yield();
        ASSERT_TRUE(holdShown());
        LockWait waiters(Wait);
        Saver behind(path, QStringLiteral("behind"));
        while (!behind.done && !guard.hasExpired())
            std::this_thread::yield();
        const bool ended = behind.done;
        link.setDelays({});
        holder.rollbackTrans();
        behind.thread.join();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(behind.locked) << qPrintable(behind.failure);
        EXPECT_LE(toldStopped, c.mostToldStopped);
        EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'behind'"))
                      .toInt(),
                  0);
    }
    detail::giveBackFileDescriptor(probe);
    detail::setStoppedSaveNotice({});
}

// A change written on its own that waited out a workstation stopped at its save's start,
// far past its own wait, takes the file once that workstation's program is closed; another
// workstation's read then keeps its commit out: it waits for the read with a whole wait of
// its own, not with what is left of the one it spent behind the stopped workstation.
TEST_F(ConnectionTest, ASaveThatWaitedOutAStoppedWorkstationWaitsForTheReadersAtItsCommit)
{
    constexpr int Wait = 1000;
    LockWait wait(Wait);
    // Its save changes nothing: once its program is closed the file is as it was, and no
    // commit of it tells the waiting save that the file changed hands before it takes it.
    auto desk = std::make_unique<ovix::test::StoppedDesk>(
        path, QStringLiteral("Pool hall"),
        QStringLiteral("UPDATE Students SET Age = 30 WHERE StudentID = 0"));
    ASSERT_TRUE(desk->stopped());
    std::atomic<bool> told = false;
    detail::setStoppedSaveNotice([&](bool shown, const QString &) {
        if (shown)
            told = true;
    });
    // SQLite's pending byte and reserved byte, as another workstation sees them.
    const int probe = detail::takeFileDescriptor(path);
    const auto locked = [probe](off_t byte) {
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = byte;
        lock.l_len = 1;
        return ::fcntl(probe, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    };
    Connection waiting;
    openSecond(waiting);
    InThread saving([&] {
        waiting.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('behind')"));
    });
    while (!saving.done && !told)
        std::this_thread::yield();
    auto reader = std::make_unique<Reader>(path);
    desk.reset();
    // The save holds the write lock, and its commit waits for the read to go.
    while (!saving.done && !(locked(0x40000001) && locked(0x40000000)))
        std::this_thread::yield();
    const bool waitedForTheRead = !saving.done;
    reader->stop();
    reader.reset();
    saving.join();
    detail::setStoppedSaveNotice({});
    detail::giveBackFileDescriptor(probe);

    EXPECT_TRUE(waitedForTheRead);
    EXPECT_TRUE(saving.failure.isEmpty()) << qPrintable(saving.failure);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'behind'")).toInt(), 1);
}

// Whose a long hold is, told by the marks beside its bound. A hold that has ended by the time
// they are looked at (a workstation that stopped in its save, then closed) is nobody's: never
// a backup's, whose stop would refuse the save that waited for it.
TEST_F(ConnectionTest, AHoldIsNamedByTheMarksBesideItsBoundAndOneThatEndedIsNoBackup)
{
    using namespace detail::line;
    using detail::HoldKind;
    struct Case
    {
        const char *what;
        std::vector<off_t> marks;
        std::optional<HoldKind> kind;
    };
    const off_t bound = LongHoldBase + 5;
    const Case cases[] = {
        {"a backup's", {bound}, HoldKind::Backup},
        {"a save's", {WriteHoldByte, bound}, HoldKind::Save},
        {"a read's", {ReadHoldByte, bound}, HoldKind::Read},
        {"a read's and a save's", {ReadHoldByte, WriteHoldByte, bound}, HoldKind::Save},
        {"one that ended", {}, std::nullopt},
    };
    const int looking = detail::takeFileDescriptor(path);
    ASSERT_GE(looking, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int holder = detail::takeFileDescriptor(path);
        ASSERT_GE(holder, 0);
        for (const off_t byte : c.marks)
            EXPECT_TRUE(setMark(holder, byte, F_RDLCK));
        EXPECT_EQ(kindOfHold(looking), c.kind);
        clearMarks(holder, ReadHoldByte, bound + 1 - ReadHoldByte);
        detail::giveBackFileDescriptor(holder);
    }
    detail::giveBackFileDescriptor(looking);
}

// A read that holds the file for longer than a wait (every page of a table over a slow link,
// in one statement) shows its hold while it moves, as a write does: a save whose commit waits
// for it waits it out and is told that another workstation reads, never a backup. One that
// stops moving (its workstation stopped in the middle of the read) is passed over after a
// whole wait without a step: the save is refused as locked, not kept waiting for ever.
TEST_F(ConnectionTest, AReadThatKeepsMovingIsWaitedOutAndOneThatStopsIsRefused)
{
    constexpr int Wait = 1000;
    LockWait wait(Wait);
    addStudents(8000, pupil);
    SlowLink link;
    std::mutex toldLock;
    QList<std::pair<bool, detail::HoldKind>> told;
    detail::setLongHoldNotice([&](bool held, detail::HoldKind kind) {
        const std::lock_guard<std::mutex> guard(toldLock);
        told << std::pair(held, kind);
    });
    const auto toldRead = [&] {
        const std::lock_guard<std::mutex> guard(toldLock);
        return told.contains(std::pair(true, detail::HoldKind::Read));
    };
    for (const bool stops : {false, true}) {
        SCOPED_TRACE(stops ? "it stops" : "it moves on");
        Connection over;
        openOver(link, over);
        // Called for each row the read reads; holds the read still once asked to.
        struct Pause
        {
            std::atomic<bool> asked = false, release = false;
        } pause;
        sqlite3_create_function(
            over.handle(), "pass", 1, SQLITE_UTF8, &pause,
            [](sqlite3_context *context, int, sqlite3_value **) {
                auto *p = static_cast<Pause *>(sqlite3_user_data(context));
                while (p->asked && !p->release)
                    std::this_thread::yield();
                sqlite3_result_int(context, 1);
            },
            nullptr, nullptr);
        link.setDelays({.read = std::chrono::milliseconds(60)});
        std::atomic<bool> go = false;
        int readRc = SQLITE_OK;
        QElapsedTimer readFor;
        qint64 readMs = 0;
        InThread reading([&] {
            while (!go)
                std::this_thread::yield();
            readFor.start();
            readRc = sqlite3_exec(over.handle(),
                                  "SELECT count(*) FROM Students WHERE pass(StudentID) AND "
                                  "Age IS NULL",
                                  nullptr, nullptr, nullptr);
            readMs = readFor.elapsed();
        });
        link.takeCounts();
        go = true;
        // Begun once the read holds the file: its commit waits for the read to go.
        for (int reads = 0; reads < 3; reads += link.takeCounts().reads)
            std::this_thread::yield();
        Saver behind(path, QStringLiteral("behind"));
        if (stops) {
            while (!behind.done && !toldRead())
                std::this_thread::yield();
            pause.asked = true;
            // Bounded by the marks, not the clock: a wait that outlasts many waits has not
            // ended.
            while (!behind.done && !detail::waitedForAtLeast(path, 20 * Wait))
                std::this_thread::yield();
            EXPECT_TRUE(behind.done) << "still waiting for a read that stopped";
            pause.release = true;
        }
        behind.thread.join();
        reading.join();
        link.setDelays({});
        EXPECT_EQ(readRc, SQLITE_OK);
        if (stops) {
            EXPECT_FALSE(behind.saved);
            EXPECT_TRUE(behind.locked) << qPrintable(behind.failure);
            EXPECT_EQ(behind.failure,
                      QStringLiteral("Could not update; currently locked by another user."));
        } else {
            EXPECT_GE(readMs, 2 * Wait) << "the read holds the file for more than a wait";
            EXPECT_TRUE(behind.saved) << qPrintable(behind.failure);
        }
    }
    detail::setLongHoldNotice({});
    // Told as a read of another workstation, once in each run; never as a backup or a save.
    EXPECT_EQ(told.count(std::pair(true, detail::HoldKind::Read)), 2);
    for (const auto &[held, kind] : told)
        EXPECT_EQ(kind, detail::HoldKind::Read);
}

// While this connection is in a transaction, another connection of the program opening
// and closing the file, or a backup's long hold coming and going, leaves the transaction's
// lock on the file in place: another workstation still finds the file locked.
TEST_F(ConnectionTest, ATransactionKeepsItsLockWhileOtherUsesOfTheFileComeAndGo)
{
    // Seen as another workstation sees it: a lock of a description of its own.
    const int probe =
        detail::openBelowGate(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    const auto lockedForOthers = [&] {
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000000; // SQLite's lock bytes
        lock.l_len = 512;
        return ::fcntl(probe, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    };
    db.beginTrans();
    db.execute(QStringLiteral("UPDATE Students SET Age = 8 WHERE StudentID = 1"));
    ASSERT_TRUE(lockedForOthers());

    const struct
    {
        const char *what;
        std::function<void()> come;
    } uses[] = {
        {"another connection",
         [&] {
             Connection other;
             openSecond(other);
             other.close();
         }},
        {"a long hold", [&] { detail::LongHold hold(path, 60000); }},
    };
    for (const auto &use : uses) {
        SCOPED_TRACE(use.what);
        use.come();
        EXPECT_TRUE(lockedForOthers());
    }
    db.rollbackTrans();
    EXPECT_FALSE(lockedForOthers());
    ::close(probe);
}

// The descriptors kept open for the files the program opened go once a file is gone: a
// program that opens, closes and removes one file after another (new files, restores, a
// test suite's files) does not run out of descriptors.
TEST_F(ConnectionTest, OpeningFileAfterFileKeepsNoDescriptorOfTheRemovedOnes)
{
    db.close(); // copied below, which nothing but the engine does to a file it has open
    const auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
    const auto before = openDescriptors();
    for (int i = 0; i < 40; ++i) {
        const QString file = dir.file(QStringLiteral("turn%1.mdb").arg(i));
        ASSERT_TRUE(QFile::copy(path, file));
        Connection turn;
        turn.open(test::connectionString(file));
        {
            detail::LongHold hold(file, 60000);
        }
        turn.close();
        ASSERT_TRUE(QFile::remove(file));
    }
    EXPECT_LE(openDescriptors(), before + 3);
}

// When SQLite gives the whole transaction up (here a trigger rolls it back), what the
// caller runs afterwards in the belief that it is still inside its transaction is refused,
// never written on its own, and the commit fails too.
TEST_F(ConnectionTest, AfterSQLiteAbandonsATransactionNothingIsWrittenOnItsOwn)
{
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           "CREATE TRIGGER refuse BEFORE INSERT ON Classes WHEN NEW.ClassName = "
                           "'Bad' BEGIN SELECT RAISE(ROLLBACK, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const int levels : {1, 2}) {
        SCOPED_TRACE(levels);
        db.beginTrans();
        if (levels == 2)
            db.beginTrans();
        db.execute(QStringLiteral("INSERT INTO Classes (ClassName) VALUES ('First')"));
        EXPECT_NE(errorNumber([&] {
                      db.execute(QStringLiteral("INSERT INTO Classes (ClassName) VALUES ('Bad')"));
                  }),
                  0);
        EXPECT_TRUE(db.transactionLost());
        // A caller that passes the failure over goes on.
        EXPECT_EQ(errorNumber([&] {
                      db.execute(
                          QStringLiteral("INSERT INTO Classes (ClassName) VALUES ('After')"));
                  }),
                  err::Unspecified);
        EXPECT_NE(errorNumber([&] { Recordset rs(db, QStringLiteral("SELECT * FROM Classes")); }),
                  0);
        if (levels == 2)
            db.rollbackTrans(); // the inner level ends quietly; the outer commit fails
        EXPECT_EQ(errorNumber([&] { db.commitTrans(); }), err::Unspecified);
        EXPECT_EQ(db.transactionLevel(), 0);
        EXPECT_FALSE(db.transactionLost());
        EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Classes")).toInt(), 2);
    }
}

TEST_F(ConnectionTest, TwoConnectionsShareOneFile)
{
    Connection other;
    openSecond(other);
    // A recordset holds no lock: the other connection writes while it is open.
    Recordset rs(db, QStringLiteral("SELECT * FROM Classes ORDER BY ClassID"));
    EXPECT_EQ(other.execute(
                  QStringLiteral("UPDATE Classes SET ClassName = 'Sat 8:00' WHERE ClassID = 2")),
              1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 2")).toString(),
              QStringLiteral("Sat 8:00"));
    // A structure change on one is seen by the other.
    other.execute(QStringLiteral("ALTER TABLE Classes ADD COLUMN Notes MEMO"));
    EXPECT_TRUE(db.columnExists(QStringLiteral("Classes"), QStringLiteral("Notes")));
    EXPECT_EQ(db.columnCount(QStringLiteral("SELECT * FROM Classes")), 3);
    // A transaction on one is invisible to the other until it commits.
    db.beginTrans();
    db.execute(QStringLiteral("DELETE FROM Classes WHERE ClassID = 1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Classes"), &other).toInt(), 2);
    db.commitTrans();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Classes"), &other).toInt(), 1);
}

// While a transaction holds the file, the structure is read once; a change made inside the
// transaction, its rollback, and a change by another connection after it are all seen.
TEST_F(ConnectionTest, StructureChangesAroundATransactionAreSeen)
{
    const QString all = QStringLiteral("SELECT Classes.* FROM Classes");
    db.beginTrans();
    EXPECT_EQ(Recordset(db, all).fieldCount(), 2);
    db.execute(QStringLiteral("ALTER TABLE Classes ADD COLUMN Notes MEMO"));
    EXPECT_TRUE(db.columnExists(QStringLiteral("Classes"), QStringLiteral("Notes")));
    EXPECT_EQ(Recordset(db, all).fieldCount(), 3);
    db.rollbackTrans();
    EXPECT_FALSE(db.columnExists(QStringLiteral("Classes"), QStringLiteral("Notes")));
    EXPECT_EQ(Recordset(db, all).fieldCount(), 2);

    db.beginTrans();
    EXPECT_EQ(Recordset(db, all).fieldCount(), 2);
    db.commitTrans();
    Connection other;
    openSecond(other);
    other.execute(QStringLiteral("ALTER TABLE Classes ADD COLUMN Room TEXT(20)"));
    db.beginTrans();
    EXPECT_EQ(Recordset(db, all).fieldCount(), 3);
    db.commitTrans();
}

TEST_F(ConnectionTest, BackupCopiesTheOpenFile)
{
    const QString copy = dir.file(QStringLiteral("copy.mdb"));
    QFile stale(copy);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("an older file of that name");
    stale.close();

    db.backupTo(copy);
    db.execute(QStringLiteral("DELETE FROM Students"));

    Connection restored;
    restored.open(test::connectionString(copy));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students"), &restored).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students")).toInt(), 0);
    // Nothing but the copy is left beside it (and the open file's emptied journal).
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.removeAll(QFileInfo(path).fileName() + QStringLiteral("-journal"));
    EXPECT_EQ(files.size(), 2);

    const QString nowhere = dir.file(QStringLiteral("no/such/folder/copy.mdb"));
    EXPECT_EQ(errorNumber([&] { db.backupTo(nowhere); }), err::Unspecified);
    EXPECT_FALSE(QFile::exists(nowhere));
}

// A backup copies a few pages at a time; a commit of another connection between two
// steps makes it begin again. Past a few such restarts it copies the file in steps and
// then reads it once more under one lock, writing again what changed meanwhile. Either
// way the copy holds every row committed before it was complete.
TEST_F(ConnectionTest, AStepwiseBackupBeginsAgainAfterACommitAndCopiesTheFileAfterAFew)
{
    addStudents(300, lettered);
    Connection other;
    openSecond(other);

    const struct
    {
        const char *what;
        int commits; // between the first steps; -1: between every step
        int restarts;
        // The source's connection has begun a transaction of its own (nothing read yet):
        // its file may not hold what the copy must, so SQLite copies the rest in one step.
        bool ownTransaction = false;
    } cases[] = {
        {"two commits", 2, 2},
        {"a commit between every step", -1, 3},
        {"a commit between every step, the source in a transaction", -1, 3, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        detail::CopySteps steps;
        steps.pages = 4;
        steps.pauseMs = 0;
        steps.restarts = 3;
        int between = 0;
        int restarts = 0;
        steps.between = [&](int soFar) {
            restarts = soFar;
            if (c.commits < 0 || between < c.commits)
                other.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('during')"));
            ++between;
        };
        const QString copy = dir.file(QStringLiteral("copy.mdb"));
        if (c.ownTransaction)
            sqlite3_exec(db.openHandle(), "BEGIN", nullptr, nullptr, nullptr);
        detail::backupDatabase(db.openHandle(), copy, {}, steps);
        if (c.ownTransaction)
            sqlite3_exec(db.openHandle(), "COMMIT", nullptr, nullptr, nullptr);
        EXPECT_EQ(restarts, c.restarts);
        EXPECT_GT(between, 3);

        Connection copied;
        copied.open(test::connectionString(copy));
        EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students"), &copied).toInt(),
                  scalar(QStringLiteral("SELECT Count(*) FROM Students")).toInt());
        sqlite3_stmt *check = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(copied.openHandle(), "PRAGMA quick_check", -1, &check, nullptr),
            SQLITE_OK);
        EXPECT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
    }
}

namespace {

// Whether SQLite finds the file whole.
bool wellFormed(Connection &connection)
{
    sqlite3_stmt *check = nullptr;
    if (sqlite3_prepare_v2(connection.openHandle(), "PRAGMA quick_check", -1, &check, nullptr) !=
        SQLITE_OK)
        return false;
    const bool ok =
        sqlite3_step(check) == SQLITE_ROW &&
        qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0;
    sqlite3_finalize(check);
    return ok;
}

} // namespace

// A backup is never written over the file it copies, by any name of it, nor over its
// journal: the copy would be renamed over the live file under the other workstations'
// saves. The file stays as it was and nothing is left beside it.
TEST_F(ConnectionTest, ABackupRefusesTheFileItCopiesByAnyName)
{
    ASSERT_TRUE(QFile::link(path, dir.file(QStringLiteral("alias.mdb"))));
    ASSERT_TRUE(QFile::link(dir.path(), dir.file(QStringLiteral("mounted"))));
    const QString name = QFileInfo(path).fileName();
    db.beginTrans();
    db.execute(QStringLiteral("UPDATE Students SET Age = 9 WHERE StudentID = 1"));
    for (const QString &target :
         {path, dir.file(QStringLiteral("alias.mdb")), dir.file(QStringLiteral("mounted/") + name),
          path + QStringLiteral("-journal"), path + QStringLiteral("-wal")}) {
        SCOPED_TRACE(target.toStdString());
        try {
            db.backupTo(target);
            ADD_FAILURE() << "not refused";
        } catch (const Error &e) {
            EXPECT_EQ(e.description(), QStringLiteral("The data file could not be copied to '") +
                                           target +
                                           QStringLiteral("': the file there is the data file "
                                                          "being copied."));
        }
    }
    db.commitTrans();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 9);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

// Every open connection marks its file until it closes or its process ends, whatever the
// file's rows say: the others count it, of this process or another workstation.
TEST_F(ConnectionTest, EveryOpenConnectionMarksItsFileUntilItClosesOrItsProcessEnds)
{
    EXPECT_EQ(Connection::connectionsTo(path), 1);
    EXPECT_EQ(db.otherConnections(), 0);
    {
        Connection second;
        openSecond(second);
        EXPECT_EQ(db.otherConnections(), 1);
        EXPECT_EQ(second.otherConnections(), 1);
        EXPECT_EQ(Connection::connectionsTo(path), 2);
    }
    EXPECT_EQ(db.otherConnections(), 0);
    ovix::test::OtherWorkstation other({path});
    ASSERT_TRUE(other.open());
    EXPECT_EQ(db.otherConnections(), 1);
    other.end(); // killed: nothing closed
    EXPECT_EQ(db.otherConnections(), 0);
    db.close();
    EXPECT_EQ(db.otherConnections(), 0);
    EXPECT_EQ(Connection::connectionsTo(path), 0);
    EXPECT_EQ(Connection::connectionsTo(dir.file(QStringLiteral("missing.mdb"))), 0);
}

namespace {

// Watches the syncs of backups and restores while it lives.
class SyncWatch
{
public:
    explicit SyncWatch(std::function<void(detail::Synced, const QString &)> watch)
    {
        detail::setSyncObserver(std::move(watch));
    }
    ~SyncWatch() { detail::setSyncObserver({}); }
    SyncWatch(const SyncWatch &) = delete;
    SyncWatch &operator=(const SyncWatch &) = delete;
};

// The description of the error a call throws; empty when it throws none.
QString descriptionOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Error &e) {
        return e.description();
    }
    return QString();
}

QByteArray startOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
}

} // namespace

// A backup is on the disk before it takes the target's name (so before the file there goes),
// the removal of the old file's journal before that, and the new name before it returns; a
// restore's file and folder before it returns, the file's own setting of syncs as it was.
TEST_F(ConnectionTest, ABackupAndARestoreAreOnTheDiskBeforeTheyReturn)
{
    const QString copy = dir.file(QStringLiteral("copy.mdb"));
    const QString journal = copy + QStringLiteral("-journal");
    for (const QString &stale : {copy, journal}) {
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an older file of that name");
    }
    struct Seen
    {
        detail::Synced what;
        QString path;
        QByteArray target; // how the file at the target began
        bool journal;      // whether the old journal was still there
    };
    std::vector<Seen> seen;
    {
        SyncWatch watch([&](detail::Synced what, const QString &synced) {
            seen.push_back({what, synced, startOf(copy), QFile::exists(journal)});
        });
        db.backupTo(copy);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].what, detail::Synced::File);
    EXPECT_TRUE(seen[0].path.startsWith(copy + QLatin1Char('.')) &&
                seen[0].path.endsWith(QStringLiteral(".part")))
        << seen[0].path.toStdString();
    EXPECT_EQ(seen[0].target, QByteArray("an older file of"));
    EXPECT_EQ(seen[1].what, detail::Synced::Folder);
    EXPECT_FALSE(seen[1].journal);
    EXPECT_EQ(seen[1].target, QByteArray("an older file of"));
    EXPECT_EQ(seen[2].what, detail::Synced::Folder);
    EXPECT_EQ(seen[2].path, copy);
    EXPECT_EQ(seen[2].target, QByteArray("SQLite format 3\0", 16));

    seen.clear();
    Connection restored;
    restored.open(test::connectionString(copy));
    db.execute(QStringLiteral("DELETE FROM Students"));
    {
        SyncWatch watch([&](detail::Synced what, const QString &synced) {
            seen.push_back({what, synced, {}, false});
        });
        restored.restoreFrom(path);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].what, detail::Synced::File);
    EXPECT_EQ(seen[0].path, copy);
    EXPECT_EQ(seen[1].what, detail::Synced::Folder);
    EXPECT_EQ(seen[1].path, copy);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students"), &restored).toInt(), 0);
    sqlite3_stmt *synchronous = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(restored.openHandle(), "PRAGMA synchronous", -1, &synchronous,
                                 nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(synchronous), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(synchronous, 0), 2); // FULL, as every connection has it
    sqlite3_finalize(synchronous);
}

// Neither a backup nor a restore replaces a file that another connection has open, of this
// process or another workstation: refused, the file as it was; once it has closed, both go.
TEST_F(ConnectionTest, NeitherABackupNorARestoreReplacesAFileAnotherConnectionHasOpen)
{
    const QString copy = dir.file(QStringLiteral("copy.mdb"));
    db.backupTo(copy);
    db.execute(QStringLiteral("DELETE FROM Students"));
    const QString refusal = QStringLiteral("The data file could not be copied to '") + copy +
                            QStringLiteral("': the file there is open on another workstation.");
    Connection restoring;
    restoring.open(test::connectionString(copy));
    for (const bool anotherProcess : {false, true}) {
        SCOPED_TRACE(anotherProcess ? "another workstation" : "another connection");
        Connection holder;
        std::optional<ovix::test::OtherWorkstation> other;
        if (anotherProcess) {
            other.emplace(QStringList{copy});
            ASSERT_TRUE(other->open());
        } else {
            holder.open(test::connectionString(copy));
        }
        EXPECT_EQ(descriptionOf([&] { restoring.restoreFrom(path); }), refusal);
        restoring.close();
        EXPECT_EQ(descriptionOf([&] { db.backupTo(copy); }), refusal);
        restoring.open(test::connectionString(copy));
        EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students"), &restoring).toInt(), 3);
    }
    EXPECT_EQ(descriptionOf([&] { restoring.restoreFrom(path); }), QString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students"), &restoring).toInt(), 0);
    restoring.close();
    db.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('Lee')"));
    EXPECT_EQ(descriptionOf([&] { db.backupTo(copy); }), QString());
    restoring.open(test::connectionString(copy));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students"), &restoring).toInt(), 1);
}

// A backup that finds the file locked by another workstation gives up when its wait is
// over, counted from the step that first found the file locked (twice the busy wait for a
// step): that step waits for the lock until the wait is over (the holder shows no save under
// way), and no try follows it. Neither a whole wait more after that step nor a wait begun
// again at every try (tries without end: let go at the sixth, the backup then goes through).
// Counted in tries, which a busy machine does not add to as it may to the time.
TEST_F(ConnectionTest, ABackupGivesUpOnALockedFileWhenItsWaitIsOver)
{
    constexpr int Wait = 500;
    LockWait wait(Wait);
    db.close();
    db.open();
    Connection holder;
    openSecond(holder);
    ASSERT_EQ(sqlite3_exec(holder.handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    QElapsedTimer timer;
    int tries = 0;
    qint64 firstTryMs = -1;
    detail::CopySteps steps;
    steps.foundLocked = [&] {
        if (firstTryMs < 0)
            firstTryMs = timer.elapsed();
        if (++tries == 6)
            sqlite3_exec(holder.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    };
    timer.start();
    try {
        detail::backupDatabase(db.openHandle(), dir.file(QStringLiteral("copy.mdb")), {}, steps);
        ADD_FAILURE() << "the backup went through a locked file";
    } catch (const Error &e) {
        EXPECT_TRUE(e.locked());
    }
    EXPECT_GE(firstTryMs, 2 * Wait - 10) << "the first step gave up before the wait was over";
    EXPECT_EQ(tries, 1) << "tried again after the wait was over";
    sqlite3_exec(holder.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("copy.mdb"))));
}

namespace {

// A backup's steps a page each, without pauses, given up after `restarts` passes begun again.
detail::CopySteps PageSteps(int restarts)
{
    detail::CopySteps steps;
    steps.pages = 1;
    steps.pauseMs = 0;
    steps.restarts = restarts;
    return steps;
}

// Between the backup's steps: `sql` once, a commit the last look reads the file again for.
std::function<void(int)> CommitOnce(Connection &db, const QString &sql)
{
    return [&db, sql, committed = false](int) mutable {
        if (!std::exchange(committed, true))
            db.execute(sql);
    };
}

// Whether `db` sees another connection hold SQLite's write lock of its file.
bool writeLockedBeside(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    int reserved = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    return file && file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK &&
           reserved != 0;
}

} // namespace

namespace {

// A commit of a connection that records nothing of its changes for a copy under way (a
// program that is not this engine).
void commitUnrecorded(const QString &path, const char *sql)
{
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    sqlite3_busy_timeout(raw, 5000);
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

// A commit of another workstation (a child process with a connection of its own), which is
// then killed, closing nothing.
void commitThenKilled(const QString &path, const QString &jetSql)
{
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    // A failed fork gives -1, which kill() below would take for every process of the user.
    ASSERT_GE(child, 0) << "no process for the other workstation";
    if (child == 0) {
        ::close(done[0]);
        char committed = 0;
        try {
            Connection other(connectionStringFor(path));
            other.open();
            other.execute(jetSql);
            committed = 1;
        } catch (...) {
        }
        if (::write(done[1], &committed, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(done[1]);
    char committed = 0;
    EXPECT_EQ(::read(done[0], &committed, 1), 1);
    EXPECT_EQ(committed, 1);
    ::close(done[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// The bytes of the file at `path`, read through a descriptor kept open (closing one would
// let go of the process's locks on the file, SQLite's among them).
QByteArray fileBytes(const QString &path)
{
    const int fd = detail::takeFileDescriptor(path);
    QByteArray bytes;
    char buffer[65536];
    for (ssize_t got; (got = ::pread(fd, buffer, sizeof buffer, bytes.size())) > 0;)
        bytes.append(buffer, got);
    detail::giveBackFileDescriptor(fd);
    return bytes;
}

// The first 4 KiB page where two files differ, -1 when they are the same.
qint64 firstPageApart(const QByteArray &a, const QByteArray &b)
{
    for (qint64 at = 0; at < std::max(a.size(), b.size()); at += 4096) {
        if (a.mid(at, 4096) != b.mid(at, 4096))
            return at / 4096;
    }
    return -1;
}

} // namespace

// Another workstation saves again and again while a backup runs: the backup falls back to
// its last pass under one read lock, and holds it here past the saving workstation's whole
// wait; that workstation's save waits it out and is written, none is refused, and the copy
// is whole and holds what was saved before it.
TEST_F(ConnectionTest, ABackupWhileAnotherWorkstationSavesRefusesNoSave)
{
    // A busy machine may keep a thread from running for a good part of a short wait: the
    // saves' waits are long enough that only the backup's hold outlasts them.
    constexpr int Wait = 1000;
    LockWait wait(Wait);
    db.close();
    db.open();
    addStudents(100, lettered);

    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> stop = false;
    std::atomic<int> saves = 0, refused = 0;
    std::atomic<qint64> committingSince = -1; // while a save waits or goes on
    QString firstRefusal; // read once the saving thread has ended
    // Stopped and joined however the backup ends (a backup that throws fails the test, not
    // the whole program).
    std::jthread saving([&](const std::stop_token &stopping) {
        Connection other;
        other.open(test::connectionString(path));
        while (!stop && !stopping.stop_requested()) {
            try {
                committingSince = clock.elapsed();
                other.beginTrans();
                other.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('saved')"));
                other.commitTrans();
                ++saves;
            } catch (const Error &e) {
                if (++refused == 1)
                    firstRefusal = QStringLiteral("after %1 ms of its save: %2")
                                       .arg(clock.elapsed() - committingSince)
                                       .arg(e.description());
            }
            committingSince = -1;
        }
    });
    const int before = saves;
    detail::CopySteps steps = PageSteps(2);
    // A save between every two steps.
    steps.between = [&](int) {
        const int seen = saves;
        while (saves == seen && refused == 0)
            std::this_thread::yield();
    };
    bool held = false;
    steps.underLock = [&] {
        while (refused == 0 &&
               (committingSince < 0 || clock.elapsed() - committingSince < 3 * Wait / 2))
            std::this_thread::yield();
        held = true;
    };
    const QString copy = dir.file(QStringLiteral("copy.mdb"));
    detail::backupDatabase(db.openHandle(), copy, {}, steps);
    const int after = saves + 1; // one may be committed but not yet counted
    stop = true;
    saving.join();

    EXPECT_TRUE(held);
    EXPECT_EQ(refused, 0) << qPrintable(firstRefusal);
    Connection copied;
    copied.open(test::connectionString(copy));
    EXPECT_TRUE(wellFormed(copied));
    const int inCopy = scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = "
                                             "'saved'"),
                              &copied)
                           .toInt();
    EXPECT_GE(inCopy, before);
    EXPECT_LE(inCopy, after);
}

// The backup's last pass reads the file far slower than its earlier steps did (the steps
// found it cached, the pass reads it over the link): it goes on as long as it comes a
// chunk further within its bound, however long it takes in all, and the save waiting for
// it is not refused. The backup tells how long its last look held the file: the whole
// slow pass.
TEST_F(ConnectionTest, ABackupWhoseLastPassReadsSlowlyRefusesNoSave)
{
    constexpr int Wait = 500, Chunks = 8, ChunkMs = 400;
    LockWait wait(Wait);
    db.close();
    db.open();
    addStudents(200, [](int i) {
        return QStringLiteral("(Surname) VALUES ('%1')")
            .arg(QString(48, QLatin1Char('a' + i % 26)));
    });

    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> stop = false;
    std::atomic<int> saves = 0, refused = 0;
    std::atomic<qint64> committingSince = -1; // while a save waits or goes on
    std::atomic<bool> unrecordedDue = false;
    std::jthread saving([&](const std::stop_token &stopping) {
        Connection other;
        other.open(test::connectionString(path));
        while (!stop && !stopping.stop_requested()) {
            if (unrecordedDue.exchange(false))
                commitUnrecorded(path, "UPDATE Students SET Age = 1 WHERE StudentID = 1");
            try {
                committingSince = clock.elapsed();
                other.beginTrans();
                other.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('saved')"));
                other.commitTrans();
                ++saves;
            } catch (const Error &) {
                ++refused;
            }
            committingSince = -1;
        }
    });
    detail::CopySteps steps = PageSteps(2);
    // A commit that records nothing of its changes, made by the saving thread after the
    // first step of the copy as the file lies (SQLite's own copy, begun again twice, comes
    // before): the pass reads the whole file.
    steps.between = [&, last = 0](int restarts) mutable {
        if (restarts == 2 && ++last == 2)
            unrecordedDue = true;
        const int seen = saves;
        while (saves == seen && refused == 0)
            std::this_thread::yield();
    };
    // A save waits for the pass from its start.
    qint64 lockTaken = -1, slowChunksRead = -1, heldMs = -1;
    steps.underLock = [&] {
        lockTaken = clock.elapsed();
        while (refused == 0 && committingSince < 0)
            std::this_thread::yield();
    };
    steps.lastLockHeld = [&](qint64 ms) { heldMs = ms; };
    // The first Chunks chunks each as slow as ChunkMs of the save's wait: the pass takes
    // longer in all than its bound, each chunk far less.
    qint64 passed = 0;
    steps.inPass = [&](int chunk) {
        if (chunk >= Chunks)
            return;
        while (refused == 0 && clock.elapsed() - committingSince < qint64(chunk + 1) * ChunkMs)
            std::this_thread::yield();
        passed = clock.elapsed() - committingSince;
        slowChunksRead = clock.elapsed();
    };
    QElapsedTimer whole;
    whole.start();
    detail::backupDatabase(db.openHandle(), dir.file(QStringLiteral("copy.mdb")), {}, steps);
    const qint64 wholeMs = whole.elapsed();
    stop = true;
    saving.join();
    EXPECT_GE(passed, Chunks * ChunkMs);
    EXPECT_EQ(refused, 0);
    // Held from before the first look under the lock to after the last slow chunk (a
    // millisecond for the clocks' rounding), and no longer than the backup took.
    ASSERT_GE(lockTaken, 0);
    EXPECT_GE(heldMs + 1, slowChunksRead - lockTaken);
    EXPECT_LE(heldMs, wholeMs);
}

// Beside a backup's last pass no write holds the file: a save that begins while the pass
// is shown waits for it before it takes the write lock, and a write that took the lock as
// the pass began (it looked just before) goes first, the pass beginning again after it. So
// no commit waits for the pass while its write lock keeps every other workstation waiting.
TEST_F(ConnectionTest, NoWriteHoldsTheFileWhileABackupsLastPassReadsIt)
{
    LockWait wait(1000);
    db.close();
    db.open();
    addStudents(100, lettered);
    // Another workstation's view of SQLite's write lock.
    sqlite3 *probe = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &probe), SQLITE_OK);
    sqlite3_busy_timeout(probe, 5000);
    const auto writeLocked = [probe] { return writeLockedBeside(probe); };
    for (const bool tookTheLock : {false, true}) {
        SCOPED_TRACE(tookTheLock ? "a write that took the lock as the pass began"
                                 : "a save that begins during the pass");
        std::optional<Saver> saver;
        std::jthread raw;
        std::atomic<bool> rawDone = false;
        int rawResult = -1;
        int chunksWhileLocked = 0, passes = 0;
        detail::CopySteps steps = PageSteps(0);
        steps.between =
        CommitOnce(db, QStringLiteral("UPDATE Students SET Age = Age + 1 WHERE StudentID = 1"));
        steps.underLock = [&] {
            if (++passes > 1)
                return;
            if (tookTheLock) {
                raw = std::jthread([&] {
                    sqlite3 *other = nullptr;
                    sqlite3_open(QFile::encodeName(path).constData(), &other);
                    sqlite3_busy_timeout(other, 5000);
                    sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                    sqlite3_exec(other, "UPDATE Students SET Age = 2 WHERE StudentID = 2",
                                 nullptr, nullptr, nullptr);
                    rawResult = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
                    sqlite3_close(other);
                    rawDone = true;
                });
                while (!writeLocked() && !rawDone)
                    std::this_thread::yield();
            } else {
                saver.emplace(path, QStringLiteral("beside the pass"));
                while (!saver->done && !detail::waitedForAtLeast(path, 20))
                    std::this_thread::yield();
            }
        };
        int chunks = 0;
        steps.inPass = [&](int) {
            ++chunks;
            if (writeLocked())
                ++chunksWhileLocked;
        };
        detail::backupDatabase(db.openHandle(), dir.file(QStringLiteral("copy.mdb")), {}, steps);
        if (raw.joinable())
            raw.join();
        if (saver)
            saver->thread.join();
        EXPECT_EQ(chunksWhileLocked, 0);
        EXPECT_GT(chunks, 0);
        if (tookTheLock) {
            EXPECT_EQ(rawResult, SQLITE_OK);
            EXPECT_EQ(passes, 2);
        } else {
            EXPECT_TRUE(saver->saved) << qPrintable(saver->failure);
        }
        QFile::remove(dir.file(QStringLiteral("copy.mdb")));
    }
    sqlite3_close(probe);
}

// A backup's last pass, which every other workstation waits for, reads the file over the
// share in few requests: several chunks a request, each weighed against what its step
// wrote. The copy is the file as the pass found it.
TEST_F(ConnectionTest, ABackupsLastPassReadsTheFileInFewRequests)
{
    addStudents(1000, lettered);
    SlowLink link;
    Connection source;
    openOver(link, source);
    const qint64 chunks = (QFileInfo(path).size() + 4095) / 4096;
    ASSERT_GE(chunks, 16);
    detail::CopySteps steps = PageSteps(0);
    steps.between = CommitOnce(db, QStringLiteral("UPDATE Students SET Age = 7 WHERE StudentID = 500"));
    int passes = 0;
    LinkCounts pass;
    steps.underLock = [&] {
        ++passes;
        link.takeCounts();
    };
    steps.lastLockHeld = [&](qint64) { pass = link.takeCounts(); };
    const QString copy = dir.file(QStringLiteral("copy.mdb"));
    detail::backupDatabase(source.openHandle(), copy, {}, steps);
    source.close();

    EXPECT_EQ(passes, 1);
    // The header's counter, then the chunks eight a request.
    EXPECT_LE(pass.reads, 1 + (chunks + 7) / 8);
    Connection copied;
    copied.open(test::connectionString(copy));
    EXPECT_TRUE(wellFormed(copied));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 500"), &copied)
                  .toInt(),
              7);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students"), &copied).toInt(),
              scalar(QStringLiteral("SELECT Count(*) FROM Students")).toInt());
}

// The commits since a backup's first step record where they changed the file, and its last
// pass reads only that (and what lies past the part copied): a transaction begun before the
// backup's mark and committed during its steps among them (it looks for the mark at its
// commit, under SQLite's exclusive lock, not as it began). When it cannot go by the record,
// the pass reads the whole file: a connection that recorded closed before the pass, or one
// that records nothing committed. The copy is the file as the pass found it, every time.
TEST_F(ConnectionTest, ABackupsLastPassReadsWhatTheCommitsSinceItsFirstStepChanged)
{
    addStudents(5000, lettered);
    const qint64 chunks = (QFileInfo(path).size() + 4095) / 4096;
    ASSERT_GE(chunks, 64);
    const qint64 wholeReads = 1 + (chunks + 7) / 8;
    enum class Writer { BegunBeforeTheBackup, ClosedBeforeThePass, KilledBeforeThePass, RecordsNothing };
    const struct
    {
        Writer writer;
        const char *what;
        bool readsAll;
    } cases[] = {
        {Writer::BegunBeforeTheBackup, "a transaction begun before the backup", false},
        {Writer::ClosedBeforeThePass, "a connection that closed before the pass", true},
        {Writer::KilledBeforeThePass, "a workstation killed before the pass", true},
        {Writer::RecordsNothing, "a connection that records nothing", true},
    };
    int age = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SlowLink link;
        Connection source;
        openOver(link, source);
        Connection writer;
        openSecond(writer);
        ++age;
        // A row on the file's second page, which the steps have copied when it changes.
        const QString change =
            QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(age);
        if (c.writer == Writer::BegunBeforeTheBackup) {
            writer.beginTrans();
            writer.execute(change);
        }
        detail::CopySteps steps = PageSteps(0);
        steps.between = [&, stepped = 0](int) mutable {
            if (++stepped != 3)
                return;
            switch (c.writer) {
            case Writer::BegunBeforeTheBackup:
                writer.commitTrans();
                break;
            case Writer::ClosedBeforeThePass:
                writer.execute(change);
                writer.close();
                break;
            case Writer::KilledBeforeThePass:
                commitThenKilled(path, change);
                break;
            case Writer::RecordsNothing:
                commitUnrecorded(path, change.toUtf8().constData());
                break;
            }
        };
        QByteArray atPass;
        LinkCounts pass;
        steps.underLock = [&] {
            atPass = fileBytes(path);
            link.takeCounts();
        };
        steps.lastLockHeld = [&](qint64) { pass = link.takeCounts(); };
        const QString copy = dir.file(QStringLiteral("copy.mdb"));
        detail::backupDatabase(source.openHandle(), copy, {}, steps);
        source.close();

        if (c.readsAll)
            EXPECT_EQ(pass.reads, wholeReads);
        else // the counter, then page 1 and the row's page
            EXPECT_LE(pass.reads, 3);
        EXPECT_EQ(firstPageApart(fileBytes(copy), atPass), -1);
        Connection copied;
        copied.open(test::connectionString(copy));
        EXPECT_TRUE(wellFormed(copied));
        EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1"),
                         &copied)
                      .toInt(),
                  age);
        copied.close();
        QFile::remove(copy);
    }
}

// Beside a copy under way, a save over a slow link records where it changed the file and
// the counter it committed, and the others wait no longer for it: the look for the copy and
// the records go beside its own requests, not after them.
TEST_F(ConnectionTest, ASaveOverASlowLinkRecordsItsChangesForACopyBesideItsOwnRequests)
{
    SlowLink link;
    Connection over;
    openOver(link, over);
    const auto delay = std::chrono::milliseconds(10);
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    const auto counter = [this] {
        return quint32(qFromBigEndian<quint32>(fileBytes(path).constData() + 24));
    };
    // Marked while nobody writes, as a backup marks under its first step's read lock.
    detail::CopyUnderWay copy(db.openHandle());
    ASSERT_TRUE(copy.mark());
    const quint32 marked = counter();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        link.takeWriteLockCounts();
        over.beginTrans();
        over.execute(QStringLiteral("UPDATE Students SET Age = %1 WHERE StudentID = 1").arg(20 + round));
        over.execute(QStringLiteral("INSERT INTO Students (Surname) VALUES ('Round %1')").arg(round));
        over.commitTrans();
        const LinkCounts under = link.takeWriteLockCounts();
        // As many round trips under the write lock as without a copy (see
        // ASaveOverASlowLinkAsksFewLocksAndMarksUnderTheWriteLock), the records' marks besides:
        // those the save waits for, its hold's marks going beside them.
        if (round > 0)
            EXPECT_LE(under.ownRounds, 11) << under.total() << " requests";
        EXPECT_GT(under.marks, 2);
    }
    const auto changed = copy.changedSince(marked, counter());
    ASSERT_TRUE(changed.has_value());
    // Page 1 (the counter) and the table's page, which the file holds on a page of its own.
    ASSERT_FALSE(changed->empty());
    EXPECT_EQ(changed->front().first, 0);
    qint64 bytes = 0;
    for (const auto &[begin, end] : *changed)
        bytes += end - begin;
    EXPECT_LT(bytes, QFileInfo(path).size());
    link.setDelays({});
    over.close();
    // The connection that recorded has gone: its commits are no longer told.
    EXPECT_FALSE(copy.changedSince(marked, counter()).has_value());
}

// Seeded random commits of two connections (the backup's own source among them), one between
// every two steps of the backup, the other's some in transactions held open across steps, one
// begun before the backup: whatever they changed, the copy is, page for page, the file as the
// last pass found it, and whole.
TEST_F(ConnectionTest, ABackupsCopyIsTheFileAsItsLastPassFoundItWhateverTheCommitsMeanwhile)
{
    addStudents(400, [](int i) {
        return QStringLiteral("(Surname) VALUES ('%1')")
            .arg(QString(1 + i % 50, QLatin1Char('a' + i % 26)));
    });
    for (const quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        Connection other;
        openSecond(other);
        Connection *const writers[] = {&db, &other};
        Connection *open = nullptr; // the writer whose transaction is open across steps
        int next = 100000;
        // An insert, an update or a deletion of a random row, in a transaction of its own,
        // or in one begun now (unless `last`) and committed some steps later.
        const auto act = [&](bool last) {
            Connection *writer = open ? open : writers[random.bounded(2)];
            const int row = random.bounded(1, 500);
            const QString text(random.bounded(1, 51), QLatin1Char('a' + random.bounded(26)));
            const QString sql[] = {
                QStringLiteral("INSERT INTO Students (Surname) VALUES ('%1')").arg(text),
                QStringLiteral("UPDATE Students SET Surname = '%1', Age = %2 WHERE StudentID = %3")
                    .arg(text)
                    .arg(++next)
                    .arg(row),
                QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(row),
            };
            // The source reads between the steps: only the other holds a transaction open.
            const bool begins = !open && !last && writer == &other && random.bounded(3) == 0;
            if (begins) {
                writer->beginTrans();
                open = writer;
            }
            writer->execute(sql[random.bounded(3)]);
            if (open && !begins && (last || random.bounded(3) == 0)) {
                open->commitTrans();
                open = nullptr;
            }
        };
        other.beginTrans();
        open = &other;
        act(false);
        detail::CopySteps steps = PageSteps(0);
        qint64 stepped = 0;
        // After the step that reached the file's end, nothing is left open for the pass to
        // wait for.
        steps.between = [&](int) {
            stepped += 4096;
            act(stepped >= QFileInfo(path).size());
        };
        QByteArray atPass;
        steps.underLock = [&] { atPass = fileBytes(path); };
        const QString copy = dir.file(QStringLiteral("copy.mdb"));
        detail::backupDatabase(db.openHandle(), copy, {}, steps);
        EXPECT_EQ(open, nullptr);
        EXPECT_EQ(firstPageApart(fileBytes(copy), atPass), -1);
        Connection copied;
        copied.open(test::connectionString(copy));
        EXPECT_TRUE(wellFormed(copied));
        copied.close();
        QFile::remove(copy);
        if (open)
            open->commitTrans();
        other.close();
    }
}

// A backup's last pass begins as the file is free. Another workstation's write holds the
// file as the steps end, and a save begins behind it: the save waits for that write alone
// and goes, and the pass, read once, begins after it; it does not wait for the write and
// then for the whole pass. The copy holds both writes.
TEST_F(ConnectionTest, ASaveBehindAWriteAsABackupsLastPassComesGoesBeforeThePass)
{
    // The pass waits for a free file up to a wait: long beside what the write's commit, the
    // save's open and its commit take on a busy machine and disk.
    LockWait wait(5000);
    db.close();
    db.open();
    addStudents(100, lettered);
    const qint64 chunks = (QFileInfo(path).size() + 4095) / 4096;

    std::atomic<bool> writing = false, release = false;
    int rawResult = -1;
    // The other workstation's write: from the first step until the save waits behind it.
    std::jthread raw;
    std::optional<Saver> saver;
    std::jthread starter; // joined before the saver goes
    detail::CopySteps steps = PageSteps(0);
    qint64 stepped = 0;
    steps.between = [&](int) {
        if (++stepped == 1) {
            // A commit between two steps: the last look reads the file again.
            db.execute(QStringLiteral("UPDATE Students SET Age = Age + 1 WHERE StudentID = 1"));
            raw = std::jthread([&] {
                sqlite3 *other = nullptr;
                sqlite3_open(QFile::encodeName(path).constData(), &other);
                sqlite3_busy_timeout(other, 5000);
                sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                sqlite3_exec(other, "UPDATE Students SET Age = 2 WHERE StudentID = 2", nullptr,
                             nullptr, nullptr);
                writing = true;
                while (!release)
                    std::this_thread::yield();
                rawResult = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
                sqlite3_close(other);
            });
            while (!writing)
                std::this_thread::yield();
        }
        // The steps have ended: the save begins while the write holds the file. Its
        // connection stays open until the backup has ended: a close, whose deletion of the
        // emptied journal takes the write lock, that looked for the pass's hold just before
        // it was shown may still take that lock under the pass, which lets it go first.
        if (stepped == chunks)
            starter = std::jthread([&] {
                saver.emplace(path, QStringLiteral("beside the write"), 0, true);
                while (!saver->done && !detail::waitedForAtLeast(path, 20))
                    std::this_thread::yield();
                release = true;
            });
    };
    int passes = 0;
    // The save as the file holds it under the pass's read lock (the saver's thread tells
    // its end a moment after its commit has let go of the file).
    int savedAtThePass = -1;
    steps.underLock = [&] {
        if (++passes > 1)
            return;
        sqlite3_exec(
            db.openHandle(), "SELECT Count(*) FROM Students WHERE Surname = 'beside the write'",
            [](void *count, int, char **values, char **) {
                *static_cast<int *>(count) = std::atoi(values[0]);
                return 0;
            },
            &savedAtThePass, nullptr);
    };
    const QString copy = dir.file(QStringLiteral("copy.mdb"));
    detail::backupDatabase(db.openHandle(), copy, {}, steps);
    ASSERT_TRUE(starter.joinable());
    starter.join();
    raw.join();
    saver->close();
    saver->thread.join();

    EXPECT_EQ(stepped, chunks);
    EXPECT_EQ(rawResult, SQLITE_OK);
    EXPECT_TRUE(saver->saved) << qPrintable(saver->failure);
    EXPECT_EQ(savedAtThePass, 1);
    EXPECT_EQ(passes, 1);
    Connection copied;
    copied.open(test::connectionString(copy));
    EXPECT_TRUE(wellFormed(copied));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Surname = 'beside the "
                                    "write'"),
                     &copied)
                  .toInt(),
              1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 2"), &copied)
                  .toInt(),
              2);
}

// A connection that closes while a backup's last pass reads leaves its emptied journal: its
// deletion, under the write lock, would make the pass let that lock go first and read the
// file again. Lock requests cross the closing connection's link slowly, so that a deletion
// would hold the lock while the pass reads on.
TEST_F(ConnectionTest, AConnectionClosedDuringABackupsLastPassTakesNoWriteLockUnderIt)
{
    SlowLink link;
    Connection closing;
    openOver(link, closing);
    link.setDelays({.lock = std::chrono::milliseconds(20)});
    detail::CopySteps steps = PageSteps(0);
    steps.between =
        CommitOnce(db, QStringLiteral("UPDATE Students SET Age = Age + 1 WHERE StudentID = 1"));
    int passes = 0;
    std::atomic<bool> closed = false;
    std::jthread closer;
    steps.underLock = [&] {
        if (++passes > 1)
            return;
        closer = std::jthread([&] {
            closing.close();
            closed = true;
        });
        while (!closed && !writeLockedBeside(db.openHandle()))
            std::this_thread::yield();
    };
    detail::backupDatabase(db.openHandle(), dir.file(QStringLiteral("copy.mdb")), {}, steps);
    closer.join();

    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));
}

// A write past the file-size limit fails as the disk being full does, whether a statement
// grows the data file or a backup writes its copy.
TEST_F(ConnectionTest, AFileSizeLimitIsReportedAsAFullDisk)
{
    db.execute(QStringLiteral("CREATE TABLE Notes (Body MEMO)"));
    const qint64 size = QFileInfo(path).size();
    struct Limit
    {
        rlimit before = {};
        void (*handler)(int) = nullptr;
        explicit Limit(rlim_t bytes)
        {
            ::getrlimit(RLIMIT_FSIZE, &before);
            handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = before;
            limit.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~Limit()
        {
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, handler);
        }
    };
    // A workstation over a slow link, whose commit sends its writes together at the sync.
    SlowLink link;
    Connection over;
    openOver(link, over);
    link.setDelays({.read = std::chrono::milliseconds(6), .write = std::chrono::milliseconds(6)});
    over.execute(QStringLiteral("DELETE FROM Notes"));
    const QString full = QStringLiteral("Not enough space on disk.");
    const struct
    {
        const char *what;
        rlim_t limit;
        std::function<void()> write;
    } cases[] = {
        {"a statement", rlim_t(size + 2048),
         [&] {
             db.execute(QStringLiteral("INSERT INTO Notes (Body) VALUES ('%1')")
                            .arg(QString(20000, QLatin1Char('x'))));
         }},
        {"a transaction over a slow link", rlim_t(size + 2048),
         [&] {
             over.beginTrans();
             over.execute(QStringLiteral("INSERT INTO Notes (Body) VALUES ('%1')")
                              .arg(QString(20000, QLatin1Char('x'))));
             over.commitTrans();
         }},
        {"a backup", rlim_t(size / 2), [&] { db.backupTo(dir.file(QStringLiteral("copy.mdb"))); }},
        {"a backup copying the file", rlim_t(size / 2),
         [&] {
             detail::CopySteps steps;
             steps.restarts = 0;
             detail::backupDatabase(db.openHandle(), dir.file(QStringLiteral("copy.mdb")), {},
                                    steps);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Limit limit(c.limit);
        EXPECT_EQ(descriptionOf(c.write), full);
    }
    EXPECT_EQ(over.transactionLevel(), 0);
    link.setDelays({});
    over.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Notes")).toInt(), 0);
    // Nothing beside the file but its emptied journal.
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.removeAll(QFileInfo(path).fileName() + QStringLiteral("-journal"));
    EXPECT_EQ(files.size(), 1);
}

// A data file taken from under its open connection (renamed, deleted and another put in its
// place, its folder renamed as when a share is dropped) takes no write, by a statement or in a
// transaction: each is refused, naming the file and what became of it, no transaction is left
// open, and nothing reaches the file. Put back where it was opened, it takes the next save.
TEST_F(ConnectionTest, ADataFileTakenFromUnderItsConnectionTakesNoWriteAndSaysSo)
{
    const QString share = dir.file(QStringLiteral("share"));
    const QString file = share + QStringLiteral("/school.mdb");
    ASSERT_TRUE(QDir().mkpath(share));
    db.backupTo(file);
    Connection open(jet::test::connectionString(file));
    open.open();
    const std::string refusal = QStringLiteral("Cannot update. The data file '%1' has been "
                                               "moved, renamed or deleted since it was opened.")
                                    .arg(file)
                                    .toStdString();
    const auto rename = [](const QString &from, const QString &to) {
        return [from, to] { ASSERT_TRUE(QFile::rename(from, to)); };
    };
    const QString aside = dir.file(QStringLiteral("aside"));
    const struct
    {
        const char *what;
        std::function<void()> away, back;
    } cases[] = {
        {"renamed", rename(file, file + QStringLiteral(".old")),
         rename(file + QStringLiteral(".old"), file)},
        {"its folder renamed", rename(share, aside), rename(aside, share)},
        {"deleted and another in its place",
         [&] {
             ASSERT_TRUE(QFile::remove(file));
             // A copy made anew: the file open is never read through another descriptor.
             db.backupTo(file);
         },
         {}},
    };
    int saved = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.away();
        EXPECT_EQ(descriptionOf([&] {
                      open.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Away' WHERE "
                                                  "ClassID = 1"));
                  }).toStdString(),
                  refusal);
        EXPECT_EQ(descriptionOf([&] {
                      open.beginTrans();
                      open.execute(QStringLiteral("UPDATE Classes SET ClassName = 'Away' WHERE "
                                                  "ClassID = 2"));
                      open.commitTrans();
                  }).toStdString(),
                  refusal);
        if (open.transactionLevel() > 0)
            open.rollbackTrans();
        EXPECT_EQ(open.transactionLevel(), 0);
        if (!c.back)
            continue;
        c.back();
        const QString name = QStringLiteral("Saved %1").arg(++saved);
        open.execute(
            QStringLiteral("UPDATE Classes SET ClassName = '%1' WHERE ClassID = 1").arg(name));
        Connection reread(jet::test::connectionString(file));
        reread.open();
        EXPECT_EQ(scalar(QStringLiteral("SELECT ClassName FROM Classes WHERE ClassID = 1"), &reread)
                      .toString()
                      .toStdString(),
                  name.toStdString());
    }
    open.close();
    Connection reread(jet::test::connectionString(file));
    reread.open();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Count(*) FROM Classes WHERE ClassName = 'Away'"), &reread)
            .toInt(),
        0);
}

TEST_F(ConnectionTest, DescribesTheStructure)
{
    EXPECT_EQ(db.tables(), (QStringList{QStringLiteral("Assessments"), QStringLiteral("CentreInfo"),
                                        QStringLiteral("Classes"), QStringLiteral("Students")}));
    EXPECT_TRUE(db.tableExists(QStringLiteral("students")));
    EXPECT_FALSE(db.tableExists(QStringLiteral("Pupils")));
    EXPECT_TRUE(db.columnExists(QStringLiteral("Students"), QStringLiteral("surname")));
    EXPECT_FALSE(db.columnExists(QStringLiteral("Students"), QStringLiteral("Postcode")));

    const std::vector<Column> columns = db.columns(QStringLiteral("Students"));
    const struct
    {
        const char *name;
        JetType type;
        int size;
        bool nullable;
        QVariant defaultValue;
    } expected[] = {
        {"StudentID", JetType::Counter, 0, false, {}}, {"Surname", JetType::Text, 50, false, {}},
        {"Born", JetType::Date, 0, true, {}},          {"Balance", JetType::Currency, 0, true, {}},
        {"Age", JetType::Long, 0, true, QVariant(0)},  {"Flag", JetType::YesNo, 0, true, {}},
    };
    ASSERT_EQ(columns.size(), std::size(expected));
    for (size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(columns[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(columns[i].size, expected[i].size) << expected[i].name;
        EXPECT_EQ(columns[i].nullable, expected[i].nullable) << expected[i].name;
        EXPECT_EQ(columns[i].defaultValue.toInt(), expected[i].defaultValue.toInt())
            << expected[i].name;
        EXPECT_EQ(columns[i].defaultValue.isNull(), expected[i].defaultValue.isNull())
            << expected[i].name;
    }
    EXPECT_TRUE(columns[0].primaryKey);
    EXPECT_EQ(errorNumber([&] { db.columns(QStringLiteral("Pupils")); }), err::NoSuchTable);

    // Column counts of queries that give no rows.
    EXPECT_EQ(db.columnCount(QStringLiteral("SELECT * FROM Students WHERE StudentID = 0;")), 6);
    EXPECT_EQ(db.columnCount(QStringLiteral("SELECT MAX(ClassID) FROM Classes;")), 1);
    EXPECT_EQ(errorNumber([&] {
                  db.columnCount(QStringLiteral("SELECT * FROM Levels WHERE LevelID = 0;"));
              }),
              err::NoSuchTable);

    // Structure statements are seen at once.
    db.execute(QStringLiteral("ALTER TABLE Students ADD COLUMN Postcode TEXT(10)"));
    EXPECT_TRUE(db.columnExists(QStringLiteral("Students"), QStringLiteral("Postcode")));
    EXPECT_EQ(db.columnCount(QStringLiteral("SELECT * FROM Students WHERE StudentID = 0;")), 7);
    db.execute(QStringLiteral("DROP TABLE CentreInfo"));
    EXPECT_FALSE(db.tableExists(QStringLiteral("CentreInfo")));
}

TEST_F(ConnectionTest, RenamesAColumnInPlace)
{
    db.renameColumn(QStringLiteral("Students"), QStringLiteral("age"), QStringLiteral("Years"));
    EXPECT_TRUE(db.columnExists(QStringLiteral("Students"), QStringLiteral("Years")));
    EXPECT_FALSE(db.columnExists(QStringLiteral("Students"), QStringLiteral("Age")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Years FROM Students WHERE Surname = 'Jones'")).toInt(),
              9);

    const auto rename = [&](const char *table, const char *from, const char *to) {
        return errorNumber([&] {
            db.renameColumn(QString::fromUtf8(table), QString::fromUtf8(from),
                            QString::fromUtf8(to));
        });
    };
    EXPECT_EQ(rename("Pupils", "Age", "Years"), err::NoSuchTable);
    EXPECT_EQ(rename("Students", "Age", "Years"), err::ItemNotFound);
    EXPECT_EQ(rename("Students", "Years", "Surname"), err::ColumnExists);
}

// The next group of a long write is sized by how long the last one held the file: about
// the hold asked for, never less than one item, and growing at most twofold a group, how
// quick the last one was notwithstanding.
TEST(GroupSizes, SizeTheNextGroupByTheTimeTheLastHeldTheFile)
{
    const struct
    {
        int size;
        qint64 heldMs;
        int expected;
    } cases[] = {
        {10, 750, 10}, {10, 1500, 5}, {10, 30'000, 1}, {10, 500, 15},
        {10, 300, 20}, {10, 100, 20}, {1, 0, 2},       {50'000, 1, 100'000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        SCOPED_TRACE(c.heldMs);
        EXPECT_EQ(GroupSizes::sizedFor(c.size, c.heldMs, 750), c.expected);
    }
}
