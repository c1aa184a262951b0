/*
 * Checks the shared database layer against a real data file: the SQL text filter and its monthly
 * log, the single shared connection, running and counting statements, and nested transactions with
 * the message boxes that wait for them. Statements pass through Global::AdaptSql, which also
 * writes the log, and a failing log must not stop the statement. Boxes are answered by a
 * DialogScript, which records what was shown and at which transaction depth. The last tests hold
 * the file locked from a second connection and tell a failure where no error is handled.
 */
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/imoddata.h"
#include "core/imodglobalsubs.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "datafile.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/jet/sql/error.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace {

// The month in the form the log file names end with, so logText finds the file that a statement
// logged now was written to.
QString thisMonth()
{
    return vb::Now().toString(QStringLiteral("yyyy-MM"));
}

} // namespace

using DataCore = DataFileTest;

TEST_F(DataCore, AdaptSqlPassesJetTextAndNothingBeforeAFileIsOpen)
{
    EXPECT_EQ(Global::AdaptSql("SELECT * FROM Students WHERE DOB > #2009-07-01#"),
              "SELECT * FROM Students WHERE DOB > #2009-07-01#");
    // With no database type, or one in another spelling, the result is an empty text and not the
    // statement itself, so a caller has nothing to run.
    Global::DatabaseType.clear();
    EXPECT_EQ(Global::AdaptSql("UPDATE CentreInfo SET UserID = 'i'"), "");
    Global::DatabaseType = "jet"; // compared exactly
    EXPECT_EQ(Global::AdaptSql("DELETE FROM Attend"), "");
}

TEST_F(DataCore, LogsEverythingButTextsBeginningWithSelect)
{
    const struct
    {
        const char *sql;
        bool logged;
    } cases[] = {
        {"SELECT * FROM Classes", false},
        {"SELECT", false},
        {"SELECTED", false},
        {"select * FROM Classes", true},
        {" SELECT * FROM Classes", true},
        {"Select 1", true},
        {"UPDATE Classes SET Size = 10", true},
        {"", true},
    };
    QStringList expected;
    for (const auto &c : cases) {
        // Called only for the log line it leaves. The test is for the exact capitals at the very
        // start: SELECTED is left out as well, while lower case or a leading space is enough to be
        // logged.
        Global::AdaptSql(c.sql);
        if (c.logged)
            expected << QString::fromUtf8(c.sql);
    }
    QStringList statements;
    // Each line ends in a line break, so the split leaves an empty last part, which is dropped
    // here. The empty statement is still kept, because its line has a time and a user.
    const QStringList lines = logText(thisMonth()).split("\r\n", Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList columns = line.split('\t');
        // Time, user and statement are parted by tabs. An empty statement still has to give three
        // columns, the last one empty.
        ASSERT_EQ(columns.size(), 3) << line.toStdString();
        EXPECT_EQ(columns[1], "i");
        statements << columns[2];
    }
    EXPECT_EQ(statements, expected);
}

TEST_F(DataCore, NoLogsMarkerSwitchesTheLogOffExactly)
{
    Global::CurrentUserId = "<<NOLOGS>>";
    Global::AdaptSql("UPDATE Classes SET Size = 1");
    // Not even the folder is made while logging is off. The marker takes the place of the user's
    // id and is compared with its case, so the lower-case form below is logged like any other
    // user.
    EXPECT_FALSE(QDir(dir.path() + "/Logs").exists());
    Global::CurrentUserId = "<<nologs>>";
    Global::AdaptSql("UPDATE Classes SET Size = 2");
    EXPECT_TRUE(logText(thisMonth()).contains("\t<<nologs>>\tUPDATE Classes SET Size = 2\r\n"));
}

TEST_F(DataCore, LogFileNamesAndLines)
{
    // Dots in the data file's name become dashes, its extension included, and the year and month
    // follow.
    EXPECT_EQ(Global::SqlLogFileName("default.mdb", vb::makeDateTime(2009, 7, 15)),
              "default-mdb-2009-07.txt");
    EXPECT_EQ(Global::SqlLogFileName("my.data.mdb", vb::makeDateTime(2009, 7, 1)),
              "my-data-mdb-2009-07.txt");

    // The year and the month turn over with the clock.
    Global::WriteSqlLog("DELETE FROM Attend WHERE ID = 1",
                        vb::makeDateTime(2009, 12, 31, 23, 59, 59));
    Global::WriteSqlLog("DELETE FROM Attend WHERE ID = 2", vb::makeDateTime(2010, 1, 1, 0, 0, 0));
    EXPECT_EQ(logText("2009-12"), "31/12/2009 11:59:59 PM\ti\tDELETE FROM Attend WHERE ID = 1\r\n");
    EXPECT_EQ(logText("2010-01"), "1/01/2010 12:00:00 AM\ti\tDELETE FROM Attend WHERE ID = 2\r\n");

    // Lines are appended; a statement with line breaks stays one line.
    Global::WriteSqlLog("UPDATE Students\r\nSET Notes = 'a\\b'\nWHERE ID = 3",
                        vb::makeDateTime(2010, 1, 2, 9, 5, 3));
    EXPECT_EQ(
        logText("2010-01"),
        "1/01/2010 12:00:00 AM\ti\tDELETE FROM Attend WHERE ID = 2\r\n"
        "2/01/2010 9:05:03 AM\ti\tUPDATE Students\\r\\nSET Notes = 'a\\\\b'\\nWHERE ID = 3\r\n");
}

TEST_F(DataCore, LogFailuresOnlyLoseTheLine)
{
    // The data folder is set to a plain file, so no Logs folder can be made below it and the write
    // has to fail.
    const QString notAFolder = dir.write("plain.txt", "x");
    Global::CentreSettings().setDataFilesDirectory(notAFolder);
    EXPECT_NO_THROW(Global::AdaptSql("UPDATE Classes SET Size = 1"));
    Global::CentreSettings().setDataFilesDirectory({});
    // With no data folder the path would start at the root of the disk. The state before is kept
    // for comparison, since the machine may already have such a folder.
    const bool rootLogsBefore = QDir("/Logs").exists();
    EXPECT_NO_THROW(Global::AdaptSql("UPDATE Classes SET Size = 1"));
    EXPECT_EQ(QDir("/Logs").exists(), rootLogsBefore); // no data folder: no log anywhere
    // The log still has nowhere to go, yet the statement itself runs and succeeds.
    EXPECT_EQ(imodData::ExecSQL("CREATE TABLE T (ID INT)", false), 0);
}

// A line the disk has no room for is lost as a whole: nothing of it is left for the next
// line to run on from.
TEST_F(DataCore, ALineTheDiskHasNoRoomForLeavesNothingOfIt)
{
    const QDateTime at = vb::makeDateTime(2010, 1, 2, 9, 5, 3);
    Global::WriteSqlLog("DELETE FROM Attend WHERE ID = 1", at);
    const QString kept = logText("2010-01");
    ASSERT_FALSE(kept.isEmpty());
    {
        // Room for a part of the line.
        ovix::test::FileSizeLimit full(kept.toUtf8().size() + 20);
        EXPECT_NO_THROW(Global::WriteSqlLog("DELETE FROM Attend WHERE ID = 2", at));
    }
    Global::WriteSqlLog("DELETE FROM Attend WHERE ID = 3", at);
    EXPECT_EQ(logText("2010-01"),
              kept + "2/01/2010 9:05:03 AM\ti\tDELETE FROM Attend WHERE ID = 3\r\n");
}

TEST_F(DataCore, DbConnectionIsMadeOnFirstUse)
{
    jet::Connection *first = &Global::DbConnection();
    EXPECT_TRUE(first->isOpen());
    EXPECT_EQ(&Global::DbConnection(), first);
    // After the drop the next call makes a new connection, and it is closed: making one does not
    // open the data file. Code that drops the connection has to open it again before running
    // statements.
    Global::DropDbConnection();
    EXPECT_FALSE(Global::DbConnection().isOpen());
    try {
        Global::DbConnection().execute("CREATE TABLE T (ID INT)");
        FAIL() << "a fresh connection is not open";
    } catch (const jet::Error &e) {
        EXPECT_EQ(e.number(), jet::err::ClosedObject);
    }
}

TEST_F(DataCore, ExecSqlReportsThroughItsResult)
{
    ui::DialogScript dialogs;
    // The result is 0 for success, not a count of rows, and otherwise the error's number. The
    // second argument chooses whether a failure is also shown in a box.
    EXPECT_EQ(imodData::ExecSQL("CREATE TABLE Pools (ID INT, Name NVARCHAR(50))", false), 0);
    EXPECT_EQ(imodData::ExecSQL("INSERT INTO Pools (ID, Name) VALUES (1, " +
                                    Global::SqlText("O'Brien's \"big\" pool; #1") + ")",
                                false),
              0);
    // One changed row proves that the quotes, the semicolon and the # came through SqlText and
    // were stored unchanged, since the same text finds the row again.
    EXPECT_EQ(Global::DbConnection().execute("UPDATE Pools SET ID = 2 WHERE Name = " +
                                             Global::SqlText("O'Brien's \"big\" pool; #1")),
              1);

    const int failed = imodData::ExecSQL("INSERT INTO Nowhere (ID) VALUES (1)", false);
    // The numbers are negative, so callers must test for not 0 rather than for greater than 0. The
    // failed statement is in the log all the same.
    EXPECT_EQ(failed, jet::err::NoSuchTable);
    EXPECT_LT(failed, 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(logText(thisMonth()).contains("\ti\tINSERT INTO Nowhere (ID) VALUES (1)\r\n"));
}

TEST_F(DataCore, ExecSqlShowsTheFailureWhenAsked)
{
    ui::DialogScript dialogs;
    dialogs.answer(ui::vbOK);
    const int failed = imodData::ExecSQL("DELETE FROM Nowhere", true);
    ASSERT_NE(failed, 0);
    ASSERT_EQ(dialogs.shown().size(), 1);
    const ui::ShownDialog &box = dialogs.shown().first();
    EXPECT_EQ(box.title, "Oops!");
    EXPECT_EQ(box.icon, ui::vbExclamation);
    EXPECT_EQ(box.buttons, ui::vbOKOnly);
    // The box quotes the statement and ends with the same number that the call returns, so what
    // the user reads can be matched with what the caller got.
    EXPECT_TRUE(box.text.startsWith("Executing the statement:\r\n'DELETE FROM Nowhere'\r\n"
                                    " caused the following error:\r\n"))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(" (Err#" + QString::number(failed) + ")"));
}

TEST_F(DataCore, CountRecordsIsExactAboveSixteenBits)
{
    auto &db = Global::DbConnection();
    db.execute("CREATE TABLE Numbers (N INT)");
    // One transaction around the inserts, as otherwise each of the 40000 would be committed to the
    // file by itself.
    db.beginTrans();
    for (int n = 0; n < 40000; ++n)
        db.execute(QStringLiteral("INSERT INTO Numbers (N) VALUES (%1)").arg(n));
    db.commitTrans();

    // 40000 is above 32767, the largest signed 16-bit number, so a count kept in a short would
    // come out wrong.
    EXPECT_EQ(imodGlobalSubs::CountRecords("SELECT * FROM Numbers"), 40000);
    EXPECT_EQ(imodGlobalSubs::CountRecords("SELECT N FROM Numbers WHERE N < 5"), 5);
    EXPECT_EQ(imodGlobalSubs::CountRecords("SELECT N FROM Numbers WHERE N < 0"), 0);
    // A statement that cannot be parsed, a missing table and a closed connection all give 0. A
    // caller cannot tell them from a query that finds no rows.
    EXPECT_EQ(imodGlobalSubs::CountRecords("SELECT FROM WHERE"), 0);
    EXPECT_EQ(imodGlobalSubs::CountRecords("SELECT * FROM Nowhere"), 0);
    Global::DbConnection().close();
    EXPECT_EQ(imodGlobalSubs::CountRecords("SELECT * FROM Numbers"), 0);
}

TEST_F(DataCore, PrepareRecordsetUsesTheSharedConnection)
{
    jet::Recordset rs;
    irecObjectCode::PrepareRecordset(rs);
    EXPECT_EQ(rs.activeConnection(), &Global::DbConnection());
}

// A box never waits on the user while the program's connection holds the file: a
// scripted box shown inside a transaction fails, with the depth it was shown at, and the
// same box told meanwhile shows once the transaction has ended.
TEST_F(DataCore, ABoxInsideATransactionFailsTheScriptAndATellWaitsForTheEnd)
{
    auto &db = Global::DbConnection();
    db.execute("CREATE TABLE Pools (ID INT, Name NVARCHAR(50))");
    ui::DialogScript dialogs;
    dialogs.answer(ui::vbOK);
    {
        Global::DbTransaction outer;
        Global::DbTransaction inner;
        db.execute("INSERT INTO Pools (ID, Name) VALUES (1, 'Main')");
        // The refused box is recorded but does not use up the scripted answer. That is why the
        // later box can still take it and nothing is pending at the end.
        EXPECT_THROW(ui::Dialogs::msgBox("Shown at once", ui::vbExclamation, "Pools"),
                     ui::UnexpectedDialog);
        Global::TellAfterTransaction("Told meanwhile", ui::vbExclamation, "Pools");
        inner.commit();
        // Committing the inner transaction does not release the waiting message, because the outer
        // one is still open. The outer one is never committed, and its end by rollback releases
        // the message just the same.
        EXPECT_EQ(dialogs.shown().size(), 1);
    }
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown().at(0).transactionLevel, 2);
    EXPECT_FALSE(dialogs.shown().at(0).answer.isValid());
    EXPECT_EQ(dialogs.shown().at(1).text, "Told meanwhile");
    EXPECT_EQ(dialogs.shown().at(1).transactionLevel, 0);
    EXPECT_EQ(dialogs.shown().at(1).answer.toInt(), ui::vbOK);
    EXPECT_EQ(dialogs.failures().size(), 1);
    EXPECT_EQ(dialogs.pending(), 0);
}

// A change whose commit the file refuses as locked (another workstation reads past the
// wait): the failure reaches the caller with its number, nothing of the change is
// written, and the next change is a transaction of its own that is written, also when the
// refused one was nested in another.
TEST_F(DataCore, AChangeRefusedAtItsCommitWritesNothingAndTheNextOneIsWritten)
{
    const int savedWait = jet::busyTimeout();
    // The short wait is set before the connection is opened again, so that the refused commits
    // below fail quickly. It is put back at once for the connections opened later.
    jet::setBusyTimeout(50);
    Global::DropDbConnection();
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
    jet::setBusyTimeout(savedWait);
    auto &db = Global::DbConnection();
    db.execute("CREATE TABLE Pools (ID INT, Name NVARCHAR(50))");
    db.execute("INSERT INTO Pools (ID, Name) VALUES (1, 'Main')");
    // Reads through a fresh connection, which sees only what has been committed to the file. The
    // shared connection would also see its own uncommitted changes.
    const auto nameOnDisk = [&] {
        jet::Connection fresh(jet::connectionStringFor(dataFile));
        fresh.open();
        jet::Recordset rs(fresh, "SELECT Name FROM Pools WHERE ID = 1");
        return rs.value(0).toString();
    };

    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested" : "alone");
        sqlite3 *reader = nullptr;
        sqlite3_open(QFile::encodeName(dataFile).constData(), &reader);
        // The read inside an open transaction keeps a shared lock until the reader is closed. The
        // updates can still be made under it, but the commit needs the file to itself and is
        // refused.
        sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM Pools;", nullptr, nullptr, nullptr);
        long number = 0;
        ui::DialogScript dialogs;
        dialogs.answer(ui::vbOK);
        try {
            Global::DbTransaction outer;
            db.execute("UPDATE Pools SET Name = 'Lost' WHERE ID = 1");
            Global::TellAfterTransaction("Told meanwhile", ui::vbInformation, "Pools");
            if (nested) {
                // The inner commit succeeds, because it writes nothing to the file yet. The
                // refusal comes only at the outer commit, which has to undo both updates.
                Global::DbTransaction inner;
                db.execute("UPDATE Pools SET Name = 'Lost too' WHERE ID = 1");
                inner.commit();
            }
            EXPECT_TRUE(dialogs.shown().isEmpty());
            // The throw leaves the block, so the outer transaction is destroyed before the handler
            // runs. By then the change is undone and the waiting message has been shown.
            outer.commit();
        } catch (...) {
            number = core::currentError().number;
        }
        // Closing the reader gives up its lock. Without this the commit of the next change would
        // be refused as well.
        sqlite3_close(reader);
        EXPECT_EQ(number, jet::err::Unspecified);
        EXPECT_EQ(db.transactionLevel(), 0);
        // What was told while the change was open shows once it has ended, failed or not,
        // and no transaction is counted open any more.
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown().first().text, "Told meanwhile");
        EXPECT_FALSE(Global::DbTransaction::isOpen());
        EXPECT_EQ(nameOnDisk(), "Main");

        Global::DbTransaction next;
        db.execute("UPDATE Pools SET Name = 'Saved' WHERE ID = 1");
        next.commit();
        EXPECT_EQ(nameOnDisk(), "Saved");
        // Runs after the commit, as a change of its own, and puts the name back so that the nested
        // round starts from the same row.
        db.execute("UPDATE Pools SET Name = 'Main' WHERE ID = 1");
    }
}

// The helpers that tell a failure read the error being handled. One reached where none is
// handled tells an unknown error (number 0) instead of ending the program on the spot.
TEST_F(DataCore, AFailureToldWhereNoErrorIsHandledDoesNotEndTheProgram)
{
    ui::DialogScript dialogs;
    dialogs.answer(ui::vbOK);
    // Called outside any catch block, so there is no error to read. The box still appears, with
    // the number 0 in its text.
    irecObjectCode::TellListNotLoaded();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "An error occurred while loading the list. (Err#0)");
    EXPECT_EQ(core::currentError().description, "Unknown error");
    try {
        throw vb::Error(76);
    } catch (...) {
        EXPECT_EQ(core::currentError().number, 76); // inside a handler, the error handled
    }
}
