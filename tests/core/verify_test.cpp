#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/structure.h"
#include "core/upgrade.h"
#include "datafile.h"
#include "datafile/filedump.h"
#include "datafile/programoverlink.h"
#include "platform/jet/connection.h"
#include "platform/jet/filegate.h"
#include "platform/jet/groupsizes.h"
#include "platform/jet/recordset.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/jet/sql/error.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/events.h"
#include "platform/ui/msgbox.h"
#include "support/countedstatements.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

QVariant scalar(const QString &sql)
{
    jet::Recordset rs(Global::DbConnection(), sql);
    return rs.eof() ? QVariant() : rs.value(0);
}

// Every row of every table as text, for comparing a file before and after.
QString dumpFile()
{
    auto &db = Global::DbConnection();
    QString out;
    for (const QString &table : db.tables()) {
        out += "== " + table + "\n";
        jet::Recordset rs(db, "SELECT * FROM [" + table + "]");
        while (!rs.eof()) {
            for (int i = 0; i < rs.fieldCount(); ++i)
                out += rs.value(i).toString() + "|";
            out += "\n";
            rs.moveNext();
        }
    }
    return out;
}

// Read past the engine's gate: the file may be open on the program's connection.
QByteArray fileBytes(const QString &path)
{
    QFile file;
    const int fd = jet::detail::openBelowGate(QFile::encodeName(path).constData(), O_RDONLY);
    return fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
               ? file.readAll()
               : QByteArray();
}

// The statements the verification's own connection runs while the payments' students are
// checked (the caption of that step up to the next one), as SQLite runs them.
class StatementsOfThePaymentCheck
{
public:
    StatementsOfThePaymentCheck()
    {
        ran().clear();
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen));
        imodData::SetVerifyCaption([](const QString &caption) {
            watching() = caption == "Verifying Data Links - Payments...";
        });
    }
    ~StatementsOfThePaymentCheck()
    {
        imodData::SetVerifyCaption({});
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(onOpen));
        watching() = false;
    }
    // Those that read the payments themselves.
    static QStringList readingPayments()
    {
        static const QRegularExpression payments("\\bPayments\\b");
        return ran().filter(payments);
    }

private:
    static QStringList &ran()
    {
        static QStringList statements;
        return statements;
    }
    static bool &watching()
    {
        static bool on = false;
        return on;
    }
    static int onOpen(sqlite3 *db, const char **, const sqlite3_api_routines *)
    {
        sqlite3_trace_v2(
            db, SQLITE_TRACE_STMT,
            [](unsigned, void *, void *statement, void *) {
                if (watching()) {
                    char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
                    ran() << QString::fromUtf8(sql);
                    sqlite3_free(sql);
                }
                return 0;
            },
            nullptr);
        return SQLITE_OK;
    }
};

QStringList backups(const QString &home)
{
    return QDir(home + "/Backups").entryList({"*autobackup*.mdb"}, QDir::Files);
}

} // namespace

// A data file as an older version of the program left it: the base tables with their base
// columns and a few columns that later versions dropped, and some rows.
class Verify : public DataFileTest
{
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        Global::DateFormat = "d/mm/yyyy";
        Global::CentreSettings().setShortAppName("Ovix");
        imodData::SetVerifyCaption([this](const QString &c) { captions << c; });
        imodData::SetProgramEnd([this](int code) { programEnd = code; });
    }
    void TearDown() override
    {
        imodData::SetVerifyCaption({});
        imodData::SetProgramEnd({});
        Global::DateFormat.clear();
        DataFileTest::TearDown();
    }

    QString home() const { return dir.path() + "/home"; }

    void makeOldFile() { ovix::test::FillOldDataFile(); }

    // The columns of every table compared with those of a new file's template.
    void expectCurrentStructure()
    {
        const QString templatePath = dir.file("compare.mdb");
        QFile::remove(templatePath);
        imodStructure::CreateTemplate(templatePath);
        jet::Connection current(jet::connectionStringFor(templatePath));
        current.open();
        auto &db = Global::DbConnection();
        EXPECT_EQ(db.tables(), current.tables());
        for (const QString &table : current.tables()) {
            const auto want = current.columns(table);
            const auto have = db.columns(table);
            ASSERT_EQ(have.size(), want.size()) << qPrintable(table);
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(have[i].name, want[i].name) << qPrintable(table) << " " << i;
                EXPECT_EQ(have[i].type, want[i].type) << qPrintable(have[i].name);
            }
        }
    }

    QStringList captions;
    int programEnd = 0;
};

TEST_F(Verify, BringsAnOldFileToTheCurrentStructure)
{
    makeOldFile();
    ui::DialogScript script;
    script.answer(ui::vbOK); // "Older File": Updated58 is created as 0

    EXPECT_EQ(imodData::VerifyDatabase(), 0);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Older File");
    EXPECT_EQ(script.shown()[0].text, "This data file was created with an older version of Ovix. "
                                      "Please contact Ovix support to have it upgraded.");
    EXPECT_EQ(Global::CurrentUserId, "i");
    expectCurrentStructure();

    // Settings: flags, one-time values and defaults.
    EXPECT_EQ(scalar("SELECT DataVersion FROM CentreInfo").toString(), "6.2");
    for (const char *flag : {"Updated61", "Updated62", "Updated62b", "Updated62c"})
        EXPECT_EQ(scalar(QString("SELECT %1 FROM CentreInfo").arg(flag)).toInt(), 1) << flag;
    EXPECT_EQ(scalar("SELECT Updated58 FROM CentreInfo").toInt(), 0);
    EXPECT_EQ(scalar("SELECT OverdueDays FROM CentreInfo").toInt(), 21);
    EXPECT_EQ(scalar("SELECT FormatOfDate FROM CentreInfo").toString(), "d/mm/yyyy");
    EXPECT_EQ(scalar("SELECT InvoiceMessage FROM CentreInfo").toString(),
              "Thank You For Your Business.");
    EXPECT_EQ(scalar("SELECT ShowPayEFT FROM CentreInfo").toInt(), 1);
    EXPECT_EQ(scalar("SELECT EmailOutgoingPort FROM CentreInfo").toString(), "25");

    // Added tables with their seeds.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Days").toInt(), 11);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Discounts").toInt(), 7);
    EXPECT_EQ(scalar("SELECT AreaID FROM PoolAreas WHERE AreaName = 'Main Pool'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT ActivityName FROM Activities").toString(), "Learn to Swim");

    // Fills of the core tables.
    EXPECT_EQ(scalar("SELECT AmountOverdue FROM Programs WHERE ProgramID = 1").toDateTime().date(),
              QDate(2009, 2, 22));
    EXPECT_TRUE(scalar("SELECT AmountOverdue FROM Programs WHERE ProgramID = 2").isNull());
    EXPECT_EQ(scalar("SELECT PoolArea FROM Classes WHERE ClassID = 1").toInt(), 1);
    EXPECT_EQ(scalar("SELECT ActivityName FROM Classes WHERE ClassID = 2").toString(),
              "Learn to Swim");
    EXPECT_EQ(scalar("SELECT DurationMins FROM Classes WHERE ClassID = 2").toInt(), 30);
    EXPECT_EQ(scalar("SELECT MaxInClass FROM ClassGroups").toInt(), 0);
    EXPECT_EQ(scalar("SELECT Stream FROM Levels").toInt(), 1);
    EXPECT_EQ(scalar("SELECT PoolArea FROM WaterTesting").toInt(), 1);
    EXPECT_EQ(scalar("SELECT ShowInOOE FROM Instructors").toInt(), 1);
    EXPECT_EQ(scalar("SELECT EnrolledByUserID FROM Bookings").toString(), "I");
    EXPECT_EQ(scalar("SELECT MoveBooking FROM Users").toInt(), 1);
    EXPECT_EQ(scalar("SELECT DeleteOOE FROM Users").toInt(), 0);
    EXPECT_EQ(scalar("SELECT SID FROM Payments WHERE PaymentID = 1").toInt(), 2);
    // Checked once: from now on the file marks what needs checking, and nothing is marked.
    EXPECT_TRUE(imodStructure::HasPaymentLinkTriggers(Global::DbConnection()));
    EXPECT_EQ(scalar("SELECT Marks FROM PaymentLinkMarks").toInt(), 0);
    EXPECT_EQ(scalar("SELECT TaxCode FROM Payments WHERE PaymentID = 1").toString(), "GST");
    EXPECT_EQ(scalar("SELECT DepositAccount FROM Payments WHERE PaymentID = 1").toString(),
              "11100");
    EXPECT_EQ(scalar("SELECT [Type] FROM Payments WHERE PaymentID = 1").toString(), "P");
    EXPECT_EQ(scalar("SELECT SID FROM Payments WHERE PaymentID = 2").toInt(), 0);
    EXPECT_TRUE(scalar("SELECT TaxCode FROM Payments WHERE PaymentID = 2").isNull());
    EXPECT_EQ(scalar("SELECT Student FROM Students WHERE StudentID = 1").toString(), "N");
    EXPECT_EQ(scalar("SELECT Employee FROM Students WHERE StudentID = 6").toString(), "Y");
    EXPECT_EQ(scalar("SELECT [Postcode] FROM Students WHERE StudentID = 2").toString(), "4000");

    // Class/instructor links: each class's former instructor.
    EXPECT_EQ(scalar("SELECT InstructorID FROM InstructorLink WHERE ClassID = 1").toInt(), 7);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM InstructorLink").toInt(), 2);

    // Families: one per phone number whose first student names parents.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Students WHERE Vendor = 'Y'").toInt(), 2);
    const int lee = scalar("SELECT Family FROM Students WHERE StudentID = 2").toInt();
    EXPECT_EQ(scalar("SELECT Family FROM Students WHERE StudentID = 3").toInt(), lee);
    EXPECT_EQ(scalar(QString("SELECT [First Name] & '/' & [Last Name] & '/' & Address FROM "
                             "Students WHERE StudentID = %1")
                         .arg(lee))
                  .toString(),
              "Ann & Bob/Lee/1 Pool St");
    const int oneil = scalar("SELECT Family FROM Students WHERE StudentID = 4").toInt();
    EXPECT_GT(oneil, 0);
    EXPECT_EQ(scalar(QString("SELECT [Last Name] FROM Students WHERE StudentID = %1").arg(oneil))
                  .toString(),
              "O'Neil");
    EXPECT_EQ(scalar("SELECT Family FROM Students WHERE StudentID = 5").toInt(), 0);

    // The key is reseeded after the highest one.
    Global::DbConnection().execute("INSERT INTO Students ([First Name]) VALUES ('New')");
    EXPECT_EQ(scalar("SELECT MAX(StudentID) FROM Students").toInt(), 9);

    // One automatic backup before the programs step, used by the payments step too, and a
    // complete data file of the file as it was.
    const QStringList made = backups(home());
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0].startsWith("autobackupdefaultmdb"));
    jet::Connection copy(jet::connectionStringFor(home() + "/Backups/" + made[0]));
    copy.open();
    EXPECT_EQ(copy.columns("Programs").size(), 17u);
    EXPECT_EQ(copy.columns("Payments").size(), 17u);

    EXPECT_EQ(captions.first(), "Verifying Database Structure - Global Settings...");
    EXPECT_TRUE(captions.contains("Updating Database Structure - Charges and Payments..."));
    EXPECT_TRUE(captions.contains("Creating Family Groupings (2 of 2)..."));
    EXPECT_EQ(captions.last(), "Verifying Database Structure - Class/Instructor Links...");
    EXPECT_EQ(programEnd, 0);
}

// The load-up window shows each caption and lets the queue run (paints, timers); the
// upgrade's steps write inside transactions, where nothing queued may run: a call queued at
// every caption runs only once no write holds the file.
TEST_F(Verify, NothingQueuedRunsInsideTheUpgradesWrites)
{
    makeOldFile();
    ui::DialogScript script;
    script.answer(ui::vbOK); // "Older File"
    struct Ran
    {
        QString caption;
        int level;
    };
    QList<Ran> ran;
    int queued = 0;
    QObject queue; // what is still queued goes with the test
    imodData::SetVerifyCaption([&](const QString &caption) {
        captions << caption;
        ++queued;
        QTimer::singleShot(0, &queue, [&ran, caption] {
            ran.append({caption, Global::DbConnection().transactionLevel()});
        });
        ui::answerWhileWorking();
        ui::doEvents();
    });

    EXPECT_EQ(imodData::VerifyDatabase(), 0);
    ui::doEvents();
    EXPECT_TRUE(captions.contains("Creating Family Groupings (2 of 2)..."));
    EXPECT_EQ(ran.size(), queued);
    for (const Ran &r : ran)
        EXPECT_EQ(r.level, 0) << qPrintable(r.caption);
}

TEST_F(Verify, ASecondVerificationChangesNothing)
{
    makeOldFile();
    {
        ui::DialogScript script;
        script.answer(ui::vbOK);
        ASSERT_EQ(imodData::VerifyDatabase(), 0);
    }
    const QString before = dumpFile();
    const auto structure = Global::DbConnection().columns("Students");
    ui::DialogScript script;
    script.answer(ui::vbOK); // "Older File" at every open of such a file
    EXPECT_EQ(imodData::VerifyDatabase(), 0);
    EXPECT_EQ(script.shown().size(), 1);
    EXPECT_EQ(dumpFile(), before);
    EXPECT_EQ(Global::DbConnection().columns("Students").size(), structure.size());
    EXPECT_EQ(backups(home()).size(), 1);
}

TEST_F(Verify, ANewFileFromTheTemplateOpensWithoutAnything)
{
    Global::DropDbConnection();
    QFile::remove(dataFile);
    imodStructure::CreateTemplate(dataFile);
    const QByteArray bytes = fileBytes(dataFile);
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
    const QString before = dumpFile();

    ui::DialogScript script;
    EXPECT_EQ(imodData::VerifyDatabase(), 0);
    EXPECT_TRUE(script.shown().isEmpty());
    EXPECT_EQ(dumpFile(), before);
    EXPECT_TRUE(backups(home()).isEmpty());
    // Nothing was written.
    EXPECT_TRUE(fileBytes(dataFile) == bytes);
}

// The fills of every open, and those of whole tables on a file whose structure stamp is
// older than the current structure's (on a stamped one they are passed over: see
// TheStructureStampTellsWhetherWholeTablesAreRead).
TEST_F(Verify, EveryOpenFillsPutBackWhatUsersChanged)
{
    Global::DropDbConnection();
    QFile::remove(dataFile);
    imodStructure::CreateTemplate(dataFile);
    {
        sqlite3 *file = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &file), SQLITE_OK);
        sqlite3_exec(file, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
        sqlite3_close(file);
    }
    auto &db = Global::DbConnection();
    db.open(jet::connectionStringFor(dataFile));
    for (const char *sql : {
             "UPDATE Days SET Sequence = 5 WHERE DayName = 'Monday'",
             "DELETE FROM Days WHERE DayName = 'Mon-Fri'",
             "DELETE FROM Days WHERE DayName = 'Sunday'",
             "INSERT INTO Days (DayName, Sequence) VALUES ('Weekend', 20)",
             "INSERT INTO Classes (Description, ProgramID) VALUES ('Level 1', 1)",
             "INSERT INTO Activities (ActivityName) VALUES ('Aqua''s Club')",
             "INSERT INTO ClassGroups (Description) VALUES ('Level 1')",
             "INSERT INTO MemTypes (MemTypeName, MemType, Duration) VALUES ('Pass', 1, 1)",
             "INSERT INTO Students ([First Name], Inactive) VALUES ('Ian', 1)",
             "INSERT INTO Instructors (StudentID) VALUES (1)",
             "INSERT INTO QualRec (InstructorID, Inactive) VALUES (1, 0)",
             "UPDATE CentreInfo SET AssessGenCount = 5, OverdueDays = Null",
             "INSERT INTO Bookings (StudentID, ClassID) VALUES (1, 1)",
             "INSERT INTO Payments (BookingID, SID) VALUES (1, 9)",
         })
        db.execute(QLatin1String(sql));

    ui::DialogScript script;
    EXPECT_EQ(imodData::VerifyDatabase(), 0);
    EXPECT_EQ(scalar("SELECT Sequence FROM Days WHERE DayName = 'Monday'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT Sequence FROM Days WHERE DayName = 'Mon-Fri'").toInt(), 9);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Days WHERE DayName = 'Sunday'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT Sequence FROM Days WHERE DayName = 'Weekend'").toInt(), 20);
    EXPECT_EQ(scalar("SELECT InstructorID FROM InstructorLink").toInt(), 1);
    EXPECT_EQ(scalar("SELECT ActivityName FROM Classes").toString(), "Aqua's Club"); // the first
    EXPECT_EQ(scalar("SELECT DurationMins FROM Classes").toInt(), 30);
    EXPECT_EQ(scalar("SELECT MaxInClass FROM ClassGroups").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MemTypes").toInt(), 0);
    EXPECT_EQ(scalar("SELECT Inactive FROM QualRec").toInt(), 1);
    EXPECT_EQ(scalar("SELECT AssessGenCount FROM CentreInfo").toInt(), 1);
    EXPECT_EQ(scalar("SELECT OverdueDays FROM CentreInfo").toInt(), 21);
    EXPECT_EQ(scalar("SELECT SID FROM Payments").toInt(), 1); // the booking's student
}

TEST_F(Verify, ANewerFileIsOpenedAfterAWarning)
{
    Global::DropDbConnection();
    QFile::remove(dataFile);
    imodStructure::CreateTemplate(dataFile);
    auto &db = Global::DbConnection();
    db.open(jet::connectionStringFor(dataFile));
    for (int i = 1; i <= 4; ++i)
        db.execute(QString("ALTER TABLE CentreInfo ADD COLUMN Later%1 INT").arg(i));

    ui::DialogScript script;
    script.answer(ui::vbOK);
    EXPECT_EQ(imodData::VerifyDatabase(), 0);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Newer Data File");
    EXPECT_EQ(script.shown()[0].icon, ui::vbInformation);
    EXPECT_EQ(script.shown()[0].text,
              "This data file is newer than this version of Ovix is designed to read. It is "
              "advised that you upgrade the Ovix software on this computer to ensure that data "
              "integrity is maintained and no errors occur.");
}

// A file a later version left, told by settings columns this version does not know or by a
// later structure stamp, holding what that version may mean otherwise: a setting above this
// version's range, student 1 as a student, a column and an index it gave up, a day's place.
// The open warns and writes nothing: no step of this version puts back its own meaning.
TEST_F(Verify, ANewerFileIsLeftAsItIs)
{
    const struct
    {
        const char *newer;
        const char *sql;
    } cases[] = {
        {"settings columns", "ALTER TABLE CentreInfo ADD COLUMN Later1 INT"},
        {"structure stamp", "PRAGMA user_version = 99"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.newer);
        Global::DropDbConnection();
        QFile::remove(dataFile);
        imodStructure::CreateTemplate(dataFile);
        auto &db = Global::DbConnection();
        db.open(jet::connectionStringFor(dataFile));
        for (const char *sql : {"UPDATE CentreInfo SET AssessGenCount = 3, OverdueDays = Null",
                                "INSERT INTO Students (StudentID, Student) VALUES (1, 'Y')",
                                "ALTER TABLE Classes DROP COLUMN Notes",
                                "CREATE INDEX BookingID ON Payments (BookingID)",
                                "UPDATE Days SET Sequence = 5 WHERE DayName = 'Monday'"})
            db.execute(QLatin1String(sql));
        ASSERT_EQ(sqlite3_exec(db.handle(), c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        Global::DropDbConnection();
        const QByteArray bytes = fileBytes(dataFile);
        Global::DbConnection().open(jet::connectionStringFor(dataFile));

        ui::DialogScript script;
        script.answer(ui::vbOK);
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].title, "Newer Data File");
        Global::DropDbConnection();
        EXPECT_TRUE(fileBytes(dataFile) == bytes);
    }
}

TEST_F(Verify, AMissingTableStopsWithResult91)
{
    makeOldFile();
    Global::DbConnection().execute("DROP TABLE Levels");
    ui::DialogScript script;
    script.answer(ui::vbOK);
    EXPECT_EQ(imodData::VerifyDatabase(), 91);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Could not lock table");
    EXPECT_TRUE(script.shown()[0].text.startsWith(
        "Ovix encountered an error when loading the database. This could be because the "
        "database is exclusively locked by another user.\r\nError 91 "));
    EXPECT_EQ(Global::CurrentUserId, "i");
    EXPECT_EQ(captions.last(), "Verifying Database Structure - Award Levels...");
}

TEST_F(Verify, AFailedBackupStopsBeforeTheProgramsStep)
{
    makeOldFile();
    QDir().mkpath(home());
    QFile blocker(home() + "/Backups");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();

    ui::DialogScript script;
    script.answer(ui::vbOK);
    const int result = imodData::VerifyDatabase();
    // What the run showed and how far it came, should it ever stop elsewhere.
    QString seen = "last step: " + captions.value(captions.size() - 1);
    for (const ui::ShownDialog &box : script.shown())
        seen += "\nbox: " + box.title + ": " + box.text;
    for (const QString &failure : script.failures())
        seen += "\nscript: " + failure;
    EXPECT_EQ(result, 625) << qPrintable(seen);
    ASSERT_EQ(script.shown().size(), 1) << qPrintable(seen);
    EXPECT_EQ(script.shown()[0].title, "Oops!");
    EXPECT_EQ(script.shown()[0].text,
              "Your data file could not be backed up and as a precaution Ovix did not continue "
              "with the upgrade operation.\r\n\r\nPath not found: there is no folder '" +
                  home() + "/Backups' (Not a directory)");
    EXPECT_FALSE(imodData::VerifyState().AutoBackupDone);
    EXPECT_EQ(Global::CurrentUserId, "i");
    EXPECT_EQ(Global::DbConnection().columns("Bookings").size(), 11u); // done before
    EXPECT_EQ(Global::DbConnection().columns("Programs").size(), 17u); // not done
    EXPECT_EQ(Global::DbConnection().columns("Students").size(), 25u);
}

TEST_F(Verify, AVersionBlockIsMarkedOnlyWhenItsWorkIsInPlace)
{
    makeOldFile();
    // A long postcode is never cut: the narrowing waits.
    Global::DbConnection().execute("UPDATE Students SET Postcode = 'SW1A 1AA' WHERE StudentID = 5");
    {
        ui::DialogScript script;
        script.answer(ui::vbOK);
        ASSERT_EQ(imodData::VerifyDatabase(), 0);
    }
    EXPECT_EQ(scalar("SELECT Updated62b FROM CentreInfo").toInt(), 0);
    EXPECT_EQ(scalar("SELECT Postcode FROM Students WHERE StudentID = 5").toString(), "SW1A 1AA");

    // A block whose tables exist already is marked done: it is not left to do forever.
    auto &db = Global::DbConnection();
    db.execute("UPDATE CentreInfo SET Updated61 = 0");
    db.execute("UPDATE Students SET Postcode = '2000' WHERE StudentID = 5");
    ui::DialogScript script;
    script.answer(ui::vbOK);
    ASSERT_EQ(imodData::VerifyDatabase(), 0);
    EXPECT_EQ(scalar("SELECT Updated61 FROM CentreInfo").toInt(), 1);
    EXPECT_EQ(scalar("SELECT Updated62b FROM CentreInfo").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PoolAreas").toInt(), 1);
    // Narrowed: a postcode longer than five characters is refused from now on.
    try {
        db.execute("UPDATE Students SET Postcode = 'SW1A 1AA' WHERE StudentID = 5");
        ADD_FAILURE() << "an eight-character postcode was stored";
    } catch (const jet::Error &e) {
        EXPECT_EQ(e.number(), jet::err::FieldTooSmall);
    }
}

// A text column narrower in the file than in the program's structure (a file upgraded
// while a new size changed nothing in the file) is given the structure's size, its rows
// kept, so that the texts the windows let through are not refused.
TEST_F(Verify, ATextColumnNarrowerThanTheStructureIsWidened)
{
    Global::DropDbConnection();
    QFile::remove(dataFile);
    imodStructure::CreateTemplate(dataFile);
    auto &db = Global::DbConnection();
    db.open(jet::connectionStringFor(dataFile));
    db.execute("UPDATE CentreInfo SET Postcode = '3000'");
    db.execute("ALTER TABLE CentreInfo ALTER COLUMN Postcode NVARCHAR(4)");
    const auto declared = [&] {
        for (const jet::Column &c : db.columns("CentreInfo"))
            if (c.name == "Postcode")
                return c.size;
        return -1;
    };
    ASSERT_EQ(declared(), 4);
    {
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    }
    EXPECT_EQ(declared(), 10);
    EXPECT_EQ(scalar("SELECT Postcode FROM CentreInfo").toString(), "3000");
    EXPECT_NO_THROW(db.execute("UPDATE CentreInfo SET Postcode = '3000123456'"));
}

TEST_F(Verify, StudentKeyReseedHandlesAnEmptyTableAndDeletedRows)
{
    Global::DropDbConnection();
    QFile::remove(dataFile);
    imodStructure::CreateTemplate(dataFile);
    auto &db = Global::DbConnection();
    db.open(jet::connectionStringFor(dataFile));
    {
        ui::DialogScript script; // no "Data Error" for the empty table
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
        EXPECT_TRUE(script.shown().isEmpty());
    }
    db.execute("INSERT INTO Students (StudentID, [First Name]) VALUES (500, 'A')");
    db.execute("INSERT INTO Students (StudentID, [First Name]) VALUES (600, 'B')");
    db.execute("DELETE FROM Students WHERE StudentID = 600");
    ui::DialogScript script;
    EXPECT_EQ(imodData::VerifyDatabase(), 0);
    db.execute("INSERT INTO Students ([First Name]) VALUES ('C')");
    EXPECT_EQ(scalar("SELECT MAX(StudentID) FROM Students").toInt(), 501);
}

TEST_F(Verify, AutoBackupCopiesOncePerVerification)
{
    makeOldFile();
    imodData::VerifyState() = {};
    ASSERT_TRUE(imodData::AutoBackup());
    ASSERT_TRUE(imodData::AutoBackup());
    EXPECT_EQ(backups(home()).size(), 1);
    imodData::VerifyState() = {}; // a new verification copies again
    QFile::rename(home() + "/Backups/" + backups(home())[0], home() + "/Backups/first.mdb");
    ASSERT_TRUE(imodData::AutoBackup());
    EXPECT_EQ(backups(home()).size(), 1);

    // A disk with no room for the copy: no backup, none counted, and the reason kept for the
    // box that stops the upgrade; the next try copies.
    imodData::VerifyState() = {};
    QDir(home() + "/Backups").removeRecursively();
    QDir().mkpath(home() + "/Backups");
    {
        ovix::test::FileSizeLimit full(4096);
        EXPECT_FALSE(imodData::AutoBackup());
    }
    EXPECT_FALSE(imodData::VerifyState().AutoBackupDone);
    EXPECT_TRUE(QRegularExpression("^Path/File access error: '" +
                                   QRegularExpression::escape(home()) +
                                   "/Backups/autobackup[^']+\\.mdb' could not be written \\(Not "
                                   "enough space on disk\\)$")
                    .match(imodData::VerifyState().AutoBackupFailure)
                    .hasMatch())
        << qPrintable(imodData::VerifyState().AutoBackupFailure);
    EXPECT_TRUE(QDir(home() + "/Backups").isEmpty());
    ASSERT_TRUE(imodData::AutoBackup());
    EXPECT_TRUE(imodData::VerifyState().AutoBackupFailure.isEmpty());
    EXPECT_EQ(backups(home()).size(), 1);
}

TEST_F(Verify, AFailingStepShowsItsDataErrorAndTheOpenGoesOn)
{
    Global::DropDbConnection();
    QFile::remove(dataFile);
    imodStructure::CreateTemplate(dataFile);
    auto &db = Global::DbConnection();
    db.open(jet::connectionStringFor(dataFile));
    db.execute("DROP TABLE InstructorLink");
    db.execute("UPDATE CentreInfo SET Updated62 = Null"); // nothing will make the table again

    ui::DialogScript script;
    script.answer(ui::vbOK);
    EXPECT_EQ(imodData::VerifyDatabase(), 0);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Data Error");
    EXPECT_EQ(script.shown()[0].icon, ui::vbExclamation);
    const QString text = script.shown()[0].text;
    EXPECT_TRUE(text.startsWith("An error occurred while checking and updating the "
                                "instructor/class links. \r\nErr#"))
        << qPrintable(text);
    EXPECT_TRUE(text.endsWith(".\r\nPlease contact Ovix support.")) << qPrintable(text);
}

TEST_F(Verify, AnOldFileGainsTheIndexesOfTheCurrentStructure)
{
    makeOldFile();
    // An index of the earlier structure that another one now serves in full, and one whose
    // rule the data does not have (a tax code's name is not unique).
    Global::DbConnection().execute("CREATE INDEX BookingID ON Payments (BookingID)");
    Global::DbConnection().execute("CREATE UNIQUE INDEX Description ON TaxCode (Description)");
    ui::DialogScript script;
    script.answer(ui::vbOK);
    ASSERT_EQ(imodData::VerifyDatabase(), 0);
    Global::DropDbConnection();

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &db), SQLITE_OK);
    QStringList indexes;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        indexes << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    for (const char *name : {"Payments_SID", "Payments_BookingIDSID", "Bookings_ClassIDStatus",
                             "Students_Family", "InstructorLink_ClassID", "ChargeDate_ProgramID",
                             "Levels_Description", "Membership_StudentID"})
        EXPECT_TRUE(indexes.contains(QLatin1String(name))) << name;
    for (const char *name : {"Payments_BookingID", "TaxCode_Description"})
        EXPECT_FALSE(indexes.contains(QLatin1String(name))) << name;
}

TEST_F(Verify, SettingsRowProblems)
{
    Global::DropDbConnection();
    QFile::remove(dataFile);
    imodStructure::CreateTemplate(dataFile);
    auto &db = Global::DbConnection();
    db.open(jet::connectionStringFor(dataFile));

    // No settings row: a warning, and the open goes on.
    db.execute("DELETE FROM CentreInfo");
    {
        ui::DialogScript script;
        script.answer(ui::vbOK);
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].title, "No Data");
        EXPECT_EQ(script.shown()[0].text, "There was no global settings information found. You "
                                          "may need to restore a backup.");
        EXPECT_EQ(programEnd, 0);
    }

    // No settings table: the settings step fails, and the program ends with its number.
    db.execute("DROP TABLE CentreInfo");
    ui::DialogScript script;
    script.answer(ui::vbOK);
    const int result = imodData::VerifyDatabase();
    EXPECT_NE(result, 0);
    EXPECT_EQ(programEnd, result);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Data Error");
    EXPECT_TRUE(script.shown()[0].text.startsWith(
        "An error occurred while updating Global Settings. (Err#" + QString::number(result)));
    EXPECT_EQ(captions.last(), "Verifying Database Structure - Global Settings...");
    EXPECT_EQ(Global::CurrentUserId, "i");
}

namespace {

using ovix::test::CountedStatements;

// Opens the data file on the shared connection, as the program's data file, and verifies
// it, every box answered.
int openAndVerify(const QString &file)
{
    Global::CurrentDataFile = QFileInfo(file).fileName();
    Global::DbConnection().open(jet::connectionStringFor(file));
    ui::DialogScript script(ui::DialogScript::Mode::Record);
    const int result = imodData::VerifyDatabase();
    Global::DropDbConnection();
    return result;
}

// Runs each job in a child process of its own, a fork of this one that shares no
// connection with it, four at a time; the status of each as waitpid gives it.
std::vector<int> inChildren(const std::vector<std::function<void()>> &jobs)
{
    Global::DropDbConnection();
    constexpr size_t AtOnce = 4;
    std::vector<int> statuses(jobs.size(), -1);
    for (size_t first = 0; first < jobs.size(); first += AtOnce) {
        std::vector<pid_t> children;
        for (size_t i = first; i < std::min(jobs.size(), first + AtOnce); ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                try {
                    jobs[i]();
                } catch (...) {
                    ::_exit(3);
                }
                ::_exit(0);
            }
            children.push_back(child);
        }
        for (size_t k = 0; k < children.size(); ++k)
            if (children[k] > 0)
                ::waitpid(children[k], &statuses[first + k], 0);
    }
    return statuses;
}

// A shorter wait for another connection's lock while it lives.
class ShortLockWait
{
public:
    ShortLockWait() { jet::setBusyTimeout(50); }
    ~ShortLockWait() { jet::setBusyTimeout(m_saved); }

private:
    int m_saved = jet::busyTimeout();
};

} // namespace

// The old file of makeOldFile kept aside ("old.mdb"), and what a whole upgrade of it
// gives; statements counted and written without waiting for the disk meanwhile.
class VerifyOldFile : public Verify
{
protected:
    void SetUp() override
    {
        Verify::SetUp();
        Global::DropDbConnection();
        Global::DbConnection().open(jet::connectionStringFor(dataFile));
        makeOldFile();
        Global::DropDbConnection();
        ASSERT_TRUE(QFile::copy(dataFile, old));
        const QString clean = copyOfOld("clean.mdb");
        CountedStatements::count = 0;
        ASSERT_EQ(openAndVerify(clean), 0);
        statements = CountedStatements::count;
        upgraded = ovix::test::DumpDataFile(clean);
    }

    // A fresh copy of the old file under that name.
    QString copyOfOld(const QString &name)
    {
        const QString file = dir.file(name);
        QFile::remove(file);
        return QFile::copy(old, file) ? file : QString();
    }

    CountedStatements counted;
    const QString old = dir.file("old.mdb");
    qint64 statements = 0; // of the whole upgrade
    QString upgraded;
};

// The upgrade killed at moments spread evenly over the whole of it, before one of its
// statements (as the task manager would): the next open brings the file to exactly what
// an upgrade never killed gives, the same tables, columns, rows and rights.
TEST_F(VerifyOldFile, AnUpgradeKilledAtAnyMomentEndsAsAnUnbrokenOne)
{
    ASSERT_GT(statements, 100);
    constexpr int Moments = 24;
    std::vector<qint64> moments;
    std::vector<QString> files;
    std::vector<std::function<void()>> kills, reopens;
    for (int i = 0; i < Moments; ++i) {
        const qint64 moment = 1 + i * statements / Moments;
        const QString file = copyOfOld(QString("killed%1.mdb").arg(moment));
        moments.push_back(moment);
        files.push_back(file);
        kills.push_back([=] {
            CountedStatements::count = 0;
            CountedStatements::killAt = moment;
            openAndVerify(file);
        });
        // The next open.
        reopens.push_back([=] {
            CountedStatements::killAt = 0;
            ::_exit(openAndVerify(file) == 0 ? 0 : 1);
        });
    }
    const std::vector<int> killed = inChildren(kills);
    const std::vector<int> reopened = inChildren(reopens);
    for (int i = 0; i < Moments; ++i) {
        SCOPED_TRACE(QString("killed before statement %1").arg(moments[i]).toStdString());
        EXPECT_TRUE(WIFSIGNALED(killed[i]) && WTERMSIG(killed[i]) == SIGKILL);
        EXPECT_TRUE(WIFEXITED(reopened[i]) && WEXITSTATUS(reopened[i]) == 0);
        EXPECT_EQ(ovix::test::FirstDifference(ovix::test::DumpDataFile(files[i]), upgraded), "");
    }
}

// A workstation that holds the file past the wait while a step is written: the step is
// rolled back whole and the verification ends with the lock's failure and number, never
// passing it over; once the lock is gone the next open ends as an upgrade never held up.
TEST_F(VerifyOldFile, AStepHeldUpByAnotherWorkstationIsNeverPassedOver)
{
    ShortLockWait shortWait;

    // The step whose caption shows when the other workstation starts reading.
    for (const char *caption : {"Verifying Database Structure - Global Settings...",
                                "Verifying Database Structure - Award Levels...",
                                "Updating Database Structure - Students and Employees...",
                                "Updating Database Structure - Charges and Payments...",
                                "Verifying Database Structure - Days..."}) {
        SCOPED_TRACE(caption);
        const QString file = copyOfOld("held.mdb");
        Global::DbConnection().open(jet::connectionStringFor(file));
        jet::Connection other(jet::connectionStringFor(file));
        other.open();
        imodData::SetVerifyCaption([&](const QString &c) {
            if (c == QLatin1String(caption)) {
                // A read transaction keeps the file from being written until it ends.
                sqlite3_exec(other.handle(), "BEGIN; SELECT COUNT(*) FROM CentreInfo;", nullptr,
                             nullptr, nullptr);
            }
        });
        {
            ui::DialogScript script(ui::DialogScript::Mode::Record);
            EXPECT_EQ(imodData::VerifyDatabase(), jet::err::Unspecified);
            ASSERT_FALSE(script.shown().isEmpty());
            EXPECT_EQ(script.shown().last().title, "Oops!");
            EXPECT_EQ(script.shown().last().text,
                      "An error occurred - Could not update; currently locked by another user. "
                      "(Err#-2147467259)");
        }
        EXPECT_EQ(Global::DbConnection().transactionLevel(), 0);
        sqlite3_exec(other.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        other.close();
        imodData::SetVerifyCaption({});
        {
            ui::DialogScript script(ui::DialogScript::Mode::Record);
            EXPECT_EQ(imodData::VerifyDatabase(), 0);
        }
        Global::DropDbConnection();
        EXPECT_EQ(ovix::test::FirstDifference(ovix::test::DumpDataFile(file), upgraded), "");
    }
}

// Two workstations open the old file at once: while the first stands between two steps
// (before a step it has found due, or before any), the second upgrades the file whole and
// its user changes what the upgrade first filled in. Both opens go through and the first
// finishes without redoing a step: the user's values stay.
TEST_F(VerifyOldFile, AFileUpgradedElsewhereMeanwhileIsFinishedWithoutRedoingAStep)
{
    const QStringList changes = {
        "UPDATE Users SET MoveBooking = 0",
        "UPDATE Levels SET Stream = 2",
        "UPDATE Classes SET ClassActive = 0",
        "UPDATE Programs SET AmountOverdue = #2009-03-01# WHERE ProgramID = 1",
        "UPDATE Payments SET TaxCode = 'FRE' WHERE PaymentID = 1",
        "UPDATE CentreInfo SET InvoiceMessage = 'Thanks'",
    };
    const QStringList kept = {
        "SELECT COUNT(*) FROM Users WHERE MoveBooking <> 0",
        "SELECT COUNT(*) FROM Levels WHERE Stream <> 2",
        "SELECT COUNT(*) FROM Classes WHERE ClassActive <> 0",
        "SELECT COUNT(*) FROM Programs WHERE ProgramID = 1 AND AmountOverdue <> #2009-03-01#",
        "SELECT COUNT(*) FROM Payments WHERE PaymentID = 1 AND TaxCode <> 'FRE'",
        "SELECT COUNT(*) FROM CentreInfo WHERE InvoiceMessage <> 'Thanks'",
    };
    int n = 0;
    for (const char *caption : {"Verifying Database Structure - Global Settings...",
                                "Updating Database Structure - Programs...",
                                "Updating Database Structure - Charges and Payments...",
                                "Updating Database Structure - Ledger Rows...",
                                "Verifying Database Structure - Class/Instructor Links..."}) {
        SCOPED_TRACE(caption);
        const QString file = copyOfOld(QString("twice%1.mdb").arg(++n));
        int go[2], told[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(told), 0);
        // The second workstation: a process of its own, which upgrades when asked, then
        // changes the filled values, and tells whether both went through.
        const pid_t second = ::fork();
        if (second == 0) {
            ::close(go[1]);
            ::close(told[0]);
            char done = 1;
            try {
                char c;
                if (::read(go[0], &c, 1) == 1 && openAndVerify(file) == 0) {
                    jet::Connection db(jet::connectionStringFor(file));
                    db.open();
                    for (const QString &sql : changes)
                        db.execute(sql);
                    db.close();
                    done = 0;
                }
            } catch (...) {
            }
            (void)!::write(told[1], &done, 1);
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(told[1]);
        char theirs = 1;
        imodData::SetVerifyCaption([&](const QString &c) {
            if (c != QLatin1String(caption) || theirs == 0)
                return;
            const char ask = 1;
            if (::write(go[1], &ask, 1) == 1 && ::read(told[0], &theirs, 1) != 1)
                theirs = 1;
        });
        Global::CurrentDataFile = QFileInfo(file).fileName();
        Global::DbConnection().open(jet::connectionStringFor(file));
        {
            ui::DialogScript script(ui::DialogScript::Mode::Record);
            EXPECT_EQ(imodData::VerifyDatabase(), 0);
            for (const ui::ShownDialog &box : script.shown())
                EXPECT_EQ(box.title, "Older File") << qPrintable(box.text);
        }
        imodData::SetVerifyCaption({});
        ::close(go[1]);
        ::close(told[0]);
        int status = 0;
        ::waitpid(second, &status, 0);
        EXPECT_EQ(theirs, 0);
        for (const QString &sql : kept)
            EXPECT_EQ(scalar(sql).toInt(), 0) << qPrintable(sql);
        Global::DropDbConnection();
    }
}

// Two workstations upgrade the old file at once, the second starting as the first reaches a
// point of its upgrade (at its start, inside the students' step, before the ledger's, at the
// payments' check): each waits for the other's step where they meet, both opens go through
// with no box but the older file's, and the file ends as one upgrade alone leaves it.
// (Processes of their own without the statements' counter, whose setting at each open is
// refused while the other holds the file.)
TEST_F(Verify, TwoWorkstationsUpgradingAtOnceBothOpenAndTheFileEndsAsOneUpgrade)
{
    makeOldFile();
    Global::DropDbConnection();
    const QString old = dir.file("old.mdb");
    ASSERT_TRUE(QFile::copy(dataFile, old));
    const auto copyOfOld = [&](const QString &name) {
        const QString file = dir.file(name);
        QFile::remove(file);
        return QFile::copy(old, file) ? file : QString();
    };
    const QString clean = copyOfOld("clean.mdb");
    ASSERT_EQ(openAndVerify(clean), 0);
    const QString upgraded = ovix::test::DumpDataFile(clean);
    int n = 0;
    for (const char *caption : {"Verifying Database Structure - Global Settings...",
                                "Creating Family Groupings (1 of 2)...",
                                "Updating Database Structure - Ledger Rows...",
                                "Verifying Data Links - Payments..."}) {
        SCOPED_TRACE(caption);
        const QString file = copyOfOld(QString("atonce%1.mdb").arg(++n));
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        // The first tells the second to start at the caption; each exits 0 when its open
        // went through with no other box.
        const auto workstation = [&](bool first) {
            const pid_t child = ::fork();
            if (child != 0)
                return child;
            bool through = false;
            try {
                ::close(first ? go[0] : go[1]);
                char c;
                if (!first && ::read(go[0], &c, 1) != 1)
                    ::_exit(2);
                imodData::SetVerifyCaption([&](const QString &shown) {
                    const char start = 1;
                    if (first && shown == QLatin1String(caption) && go[1] >= 0 &&
                        ::write(go[1], &start, 1) == 1) {
                        ::close(go[1]);
                        go[1] = -1;
                    }
                });
                Global::CurrentDataFile = QFileInfo(file).fileName();
                Global::DbConnection().open(jet::connectionStringFor(file));
                ui::DialogScript script(ui::DialogScript::Mode::Record);
                through = imodData::VerifyDatabase() == 0;
                for (const ui::ShownDialog &box : script.shown())
                    through = through && box.title == QLatin1String("Older File");
                Global::DropDbConnection();
            } catch (...) {
                through = false;
            }
            ::_exit(through ? 0 : 1);
        };
        const pid_t first = workstation(true), second = workstation(false);
        ::close(go[0]);
        ::close(go[1]);
        int firstStatus = -1, secondStatus = -1;
        ::waitpid(first, &firstStatus, 0);
        ::waitpid(second, &secondStatus, 0);
        EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
        EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << secondStatus;
        EXPECT_EQ(ovix::test::FirstDifference(ovix::test::DumpDataFile(file), upgraded), "");
    }
}

// A file of the current structure with a student, a booking and payments, verified once.
class VerifyCurrentFile : public Verify
{
protected:
    void SetUp() override
    {
        Verify::SetUp();
        Global::DropDbConnection();
        QFile::remove(dataFile);
        imodStructure::CreateTemplate(dataFile);
        auto &db = Global::DbConnection();
        db.open(jet::connectionStringFor(dataFile));
        for (const char *sql : {
                 "INSERT INTO Students (StudentID, [First Name]) VALUES (2, 'Tom')",
                 "INSERT INTO Students (StudentID, [First Name]) VALUES (3, 'Sue')",
                 "INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (1, 2, 1)",
                 "INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (2, 3, 1)",
                 "INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (1, 1, 2, 20)",
                 "INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (2, 2, 3, 20)",
             })
            db.execute(QLatin1String(sql));
        ui::DialogScript script;
        ASSERT_EQ(imodData::VerifyDatabase(), 0);
    }
};

// Every step reads first and finds nothing to do: the open writes nothing and takes no
// write lock, so that it goes through while another workstation holds a read or a write
// transaction past the wait, and leaves the file the same byte for byte.
TEST_F(VerifyCurrentFile, OpensWithoutWritingWhileAnotherWorkstationHoldsTheFile)
{
    ShortLockWait shortWait;
    Global::DropDbConnection();
    const QByteArray current = fileBytes(dataFile);
    ASSERT_FALSE(current.isEmpty());
    const struct
    {
        const char *holds;
        const char *sql;
    } others[] = {
        {"nothing", ""},
        {"a read transaction", "BEGIN; SELECT COUNT(*) FROM Payments;"},
        {"a write transaction", "BEGIN IMMEDIATE; UPDATE Students SET Postcode = '4001';"},
    };
    for (const auto &other : others) {
        SCOPED_TRACE(other.holds);
        jet::Connection holder(jet::connectionStringFor(dataFile));
        holder.open();
        ASSERT_EQ(sqlite3_exec(holder.handle(), other.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        Global::DbConnection().open(jet::connectionStringFor(dataFile));
        {
            ui::DialogScript script(ui::DialogScript::Mode::Record);
            EXPECT_EQ(imodData::VerifyDatabase(), 0);
            EXPECT_TRUE(script.shown().isEmpty());
        }
        sqlite3_exec(holder.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        holder.close();
        Global::DropDbConnection();
        EXPECT_TRUE(fileBytes(dataFile) == current);
    }
}

// A file written before instalments named their plan row, with a plan row being charged (a
// PlanCharging row: charged in the order of the bookings' keys up to booking 11): at the open
// each enrolled booking of its program up to that key has its latest charge of the row's
// amount on no session named as the row's; a session's charge, a charge of the same amount
// on a booking beyond the mark or no longer enrolled, and an earlier row's instalment are not.
TEST_F(VerifyCurrentFile, AnOldFilesInstalmentsOfAPlanRowBeingChargedNameTheirRow)
{
    auto &db = Global::DbConnection();
    db.execute("ALTER TABLE Payments DROP COLUMN ChargeDateID");
    for (const char *sql : {
             "INSERT INTO Classes (ClassID, ProgramID) VALUES (5, 7)",
             "INSERT INTO Bookings (BookingID, StudentID, ClassID, Status) VALUES (10, 2, 5, "
             "'Confirmed')",
             "INSERT INTO Bookings (BookingID, StudentID, ClassID, Status) VALUES (11, 3, 5, "
             "'Tentative')",
             "INSERT INTO Bookings (BookingID, StudentID, ClassID, Status) VALUES (9, 3, 5, "
             "'Moved')",
             "INSERT INTO Bookings (BookingID, StudentID, ClassID, Status) VALUES (12, 2, 5, "
             "'Confirmed')",
             "INSERT INTO ChargeDate (ChargeDateID, ProgramID, Amount, Run) VALUES (1, 7, 30, 1)",
             "INSERT INTO ChargeDate (ChargeDateID, ProgramID, Amount, Run) VALUES (2, 7, 30, 0)",
             "INSERT INTO PlanCharging (ChargeDateID, BookingID) VALUES (2, 11)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Type, AttendanceID, ChargeAmount) "
             "VALUES (10, 10, 2, 'C', 0, 30)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Type, AttendanceID, ChargeAmount) "
             "VALUES (11, 10, 2, 'C', 0, 30)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Type, AttendanceID, ChargeAmount) "
             "VALUES (12, 10, 2, 'C', 4, 30)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Type, AttendanceID, ChargeAmount) "
             "VALUES (13, 11, 3, 'C', 0, 30)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Type, AttendanceID, ChargeAmount) "
             "VALUES (14, 9, 3, 'C', 0, 30)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Type, AttendanceID, ChargeAmount) "
             "VALUES (15, 12, 2, 'C', 0, 30)",
         })
        db.execute(QLatin1String(sql));
    ui::DialogScript script;
    ASSERT_EQ(imodData::VerifyDatabase(), 0);
    QStringList named;
    jet::Recordset rs(db, "SELECT PaymentID FROM Payments WHERE ChargeDateID = 2 ORDER BY "
                          "PaymentID");
    for (; !rs.eof(); rs.moveNext())
        named << rs.value(0).toString();
    EXPECT_EQ(named, (QStringList{"11", "13"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Payments WHERE ChargeDateID Is Not Null").toInt(), 2);
}

// A file written before copied bookings named their source, with a program copy not
// finished (its group row: bookings 20 and 21 written): at the open each booking the copy
// wrote names the booking of its student in the source class at its class's place; one
// the copy did not write is left alone.
TEST_F(VerifyCurrentFile, AnOldFilesUnfinishedCopyNamesTheSourcesOfItsBookings)
{
    auto &db = Global::DbConnection();
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           "DROP INDEX IF EXISTS Bookings_CopiedFrom; ALTER TABLE Bookings DROP "
                           "COLUMN CopiedFrom;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const char *sql : {
             "INSERT INTO Classes (ClassID, ProgramID) VALUES (5, 7)",
             "INSERT INTO Classes (ClassID, ProgramID) VALUES (6, 7)",
             "INSERT INTO Classes (ClassID, ProgramID) VALUES (15, 8)",
             "INSERT INTO Classes (ClassID, ProgramID) VALUES (16, 8)",
             "INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (10, 2, 5)",
             "INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (11, 3, 6)",
             "INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (12, 2, 6)",
             "INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (20, 2, 15)",
             "INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (21, 3, 16)",
             "INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (22, 2, 16)",
             "INSERT INTO ProgramCopy (ProgramID, SourceID, Students, ClassID, BookingsAfter, "
             "BookingsUpTo) VALUES (8, 7, 1, 0, 0, 0)",
             "INSERT INTO ProgramCopy (ProgramID, SourceID, Students, ClassID, BookingsAfter, "
             "BookingsUpTo) VALUES (8, 7, 1, 16, 19, 21)",
         })
        db.execute(QLatin1String(sql));
    ui::DialogScript script;
    ASSERT_EQ(imodData::VerifyDatabase(), 0);
    QStringList named;
    jet::Recordset rs(db, "SELECT BookingID, CopiedFrom FROM Bookings WHERE CopiedFrom Is Not "
                          "Null ORDER BY BookingID");
    for (; !rs.eof(); rs.moveNext())
        named << rs.value(0).toString() + "<" + rs.value(1).toString();
    EXPECT_EQ(named, (QStringList{"20<10", "21<11"}));
}

// Payments whose student is not their booking's, wherever their keys and their bookings'
// keys lie, are put right; the others, and a payment without a booking, keep their student.
TEST_F(VerifyCurrentFile, PaymentsGetTheirBookingsStudentInEveryRangeOfKeys)
{
    auto &db = Global::DbConnection();
    for (const char *sql : {
             "INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (5000, 3, 1)",
             "INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (90000, 2, 1)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (3, 90000, 3, 5)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (90002, 5000, 2, 5)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (90003, 5000, 3, 5)",
             "UPDATE Payments SET SID = 9 WHERE PaymentID = 1",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (4999, 2, 2, 5)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (5001, 1, 3, 5)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (90000, 2, Null, 5)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (90001, 1, 2, 5)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (250000, 2, 2, 5)",
             "INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (250001, 77, 4, 5)",
         })
        db.execute(QLatin1String(sql));
    ui::DialogScript script;
    ASSERT_EQ(imodData::VerifyDatabase(), 0);
    const std::pair<int, QVariant> expected[] = {
        {1, 2},     {2, 3},      {4999, 3},   {5001, 2}, {90000, QVariant()},
        {90001, 2}, {250000, 3}, {250001, 4}, {3, 2},    {90002, 3},
        {90003, 3},
    };
    for (const auto &[payment, student] : expected)
        EXPECT_EQ(scalar(QString("SELECT SID FROM Payments WHERE PaymentID = %1").arg(payment)),
                  student.isNull() ? QVariant() : QVariant(student.toInt()))
            << payment;
}

// Over a slow link each statement costs its requests to the file, whatever it reads: a current
// file opens in a bounded number of statements. The structure is read at once, not a table at
// a time nor again after each index found in place; the settings row is read once, with no
// fill weighed that it does not need; the payments are not read.
TEST_F(VerifyCurrentFile, ACurrentFileOpensInABoundedNumberOfStatements)
{
    static int statements = 0;
    static const auto count = +[](unsigned, void *, void *, void *) {
        ++statements;
        return 0;
    };
    const auto onOpen = +[](sqlite3 *db, const char **, const sqlite3_api_routines *) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, count, nullptr);
        return SQLITE_OK;
    };
    statements = 0;
    sqlite3_trace_v2(Global::DbConnection().handle(), SQLITE_TRACE_STMT, count, nullptr);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen));
    {
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    }
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(onOpen));
    sqlite3_trace_v2(Global::DbConnection().handle(), 0, nullptr, nullptr);
    EXPECT_LE(statements, 150); // 478 when each table and each fill was read on its own
}

// Over a link every request is a round trip: the open of a current file asks the file for
// a bounded number of reads, its look at each table's structure among them.
TEST_F(VerifyCurrentFile, ACurrentFileOpensInABoundedNumberOfReadsOverALink)
{
    jet::SlowLink link;
    const ovix::test::ProgramOverSlowLink over(link, dataFile);
    link.takeCounts();
    {
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    }
    const jet::LinkCounts counts = link.takeCounts();
    // 338 when the open looked at each table's structure again after the steps and
    // checked each day pattern's place on its own.
    EXPECT_LE(counts.reads, 250);
}

// The open's looks at the file's structure (the payment and link marks' triggers, the due
// cancellations' index) over a slow link, each after another workstation's commit (nothing
// kept is known to be the file's still): the structure's pages come side by side, a level
// at a time, under the look's read lock, not one request a page as SQLite walks them.
TEST_F(VerifyCurrentFile, TheOpensLooksAtTheStructureOverASlowLinkFetchItsPagesSideBySide)
{
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    const ovix::test::ProgramOverSlowLink over(link, dataFile);
    jet::Connection &db = Global::DbConnection();
    int structurePages = 0;
    {
        sqlite3_stmt *pages = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.handle(),
                                     "SELECT Count(*) FROM dbstat WHERE name = 'sqlite_schema'",
                                     -1, &pages, nullptr),
                  SQLITE_OK);
        if (sqlite3_step(pages) == SQLITE_ROW)
            structurePages = sqlite3_column_int(pages, 0);
        sqlite3_finalize(pages);
    }
    const struct
    {
        const char *look;
        std::function<bool()> found;
    } looks[] = {
        {"payment link triggers", [&] { return imodStructure::HasPaymentLinkTriggers(db); }},
        {"instructor link triggers", [&] { return imodStructure::HasInstructorLinkTriggers(db); }},
        {"due cancellations' index", [&] { return imodStructure::HasDueCancellationsIndex(db); }},
    };
    int round = 0;
    for (const auto &l : looks) {
        SCOPED_TRACE(l.look);
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(dataFile.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other,
                               QStringLiteral("UPDATE CentreInfo SET CentreName = 'Seen %1'")
                                   .arg(++round)
                                   .toUtf8()
                                   .constData(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
        link.takeCounts();
        EXPECT_TRUE(l.found());
        const jet::LinkCounts counts = link.takeCounts();
        // The first page with SQLite's lock, then the structure's levels side by side: 3
        // round trips whatever its size (a round more where the machine is slow to send them
        // together), where one a page of the structure, 10, before.
        EXPECT_LE(counts.readRounds, 4)
            << counts.reads << " reads; the structure " << structurePages << " pages";
    }
}

// A connection's open over a slow link reads SQLite's structure, the tables and their columns
// under one read lock, the structure's pages side by side, not a lock for each and a request a
// page; the verification's own connection reads the file's stamp with its open. What they read
// is what a quick link reads.
TEST_F(VerifyCurrentFile, TheOpenOverASlowLinkReadsTheStructureAndTheStampUnderOneLock)
{
    const auto catalogOf = [](jet::Connection &db) {
        QStringList all;
        for (const QString &table : db.tables()) {
            for (const jet::Column &c : db.columns(table))
                all << QStringLiteral("%1.%2 %3 %4 %5 %6 %7")
                           .arg(table, c.name, jet::declaredType(c))
                           .arg(c.size)
                           .arg(c.nullable)
                           .arg(c.defaultValue.toString())
                           .arg(c.primaryKey);
        }
        return all;
    };
    const QStringList quick = catalogOf(Global::DbConnection());
    ASSERT_GT(quick.size(), 100);
    Global::DropDbConnection();
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    auto over = std::make_unique<jet::OverSlowLink>(link);
    const auto reopen = qScopeGuard([&] {
        imodData::SetVerifyCaption({});
        Global::DropDbConnection();
        over.reset();
        Global::DbConnection().open(jet::connectionStringFor(dataFile));
    });
    link.takeCounts();
    link.takeHoldReads();
    jet::Connection &db = Global::DbConnection();
    db.open(jet::connectionStringFor(dataFile));
    EXPECT_TRUE(db.tableExists(QStringLiteral("CentreInfo")));
    EXPECT_FALSE(db.columns(QStringLiteral("Students")).empty());
    const size_t openLocks = link.takeHoldReads().size();
    const jet::LinkCounts open = link.takeCounts();
    EXPECT_EQ(catalogOf(db), quick);
    // The journal emptied and synced at each commit, as on any link.
    const auto pragma = [&db](const char *sql) {
        sqlite3_stmt *s = nullptr;
        QString value;
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return value;
    };
    EXPECT_EQ(pragma("PRAGMA journal_mode"), QStringLiteral("truncate"));
    EXPECT_EQ(pragma("PRAGMA synchronous"), QStringLiteral("2"));
    // Five read locks and 17 read round trips before (the structure as SQLite read it, the
    // tables' names, their columns, each a page a request; the journal's mode). Now SQLite's
    // first page, the structure's levels side by side, and the look at the structure's
    // version before each of the two statements (a round more where the machine is slow to
    // send them together).
    EXPECT_EQ(openLocks, 1u);
    EXPECT_LE(open.readRounds, 6) << open.reads << " reads";

    // The verification opens a connection of its own and reads the file's stamp before its
    // first step: one lock and a few round trips, where four locks and 14.
    size_t verifyLocks = 0;
    jet::LinkCounts verify;
    bool first = true;
    imodData::SetVerifyCaption([&](const QString &) {
        if (!std::exchange(first, false))
            return;
        verifyLocks = link.takeHoldReads().size();
        verify = link.takeCounts();
    });
    link.takeHoldReads();
    link.takeCounts();
    {
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    }
    EXPECT_FALSE(first);
    EXPECT_EQ(verifyLocks, 1u);
    EXPECT_LE(verify.readRounds, 4) << verify.reads << " reads";
    // The stamp as a quick link reads it: the file is current.
    EXPECT_TRUE(imodData::VerifyState().StructureCurrent);
}

// A current file's verification over a slow link: the structure statements of the older
// versions' steps, which the file's structure as last checked refuses (a column there already,
// one dropped), are not sent, each a look at the file's structure version (a round trip)
// before its refusal; the close of the verification's own connection leaves the journal to the
// program's connection, which writes it again, rather than taking a lock, looking for it and
// deleting it over the link. The file is left as before; the journal goes with the last
// connection of the program.
TEST_F(VerifyCurrentFile, AVerificationOverASlowLinkSendsNoStepInPlaceAndLeavesTheJournalOpen)
{
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    jet::Connection &db = Global::DbConnection();
    db.execute(QStringLiteral("UPDATE Students SET Postcode = '4000' WHERE StudentID = 2"));
    const QString journal = dataFile + QStringLiteral("-journal");
    ASSERT_TRUE(QFile::exists(journal));
    QString before;
    over.elsewhere([&] { before = ovix::test::DumpDataFile(dataFile); });
    static int structureStatements = 0;
    structureStatements = 0;
    jet::setStatementWatcher(+[](const QString &sql) {
        const QString text = sql.trimmed();
        for (const char *word : {"CREATE", "ALTER", "DROP"})
            structureStatements += text.startsWith(QLatin1String(word), Qt::CaseInsensitive);
    });
    const auto unwatch = qScopeGuard([] { jet::setStatementWatcher(nullptr); });
    link.takeCounts();
    {
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    }
    const jet::LinkCounts counts = link.takeCounts();
    // 95 and 166 read round trips before, with a deletion of the journal. Sent still: those
    // the structure as checked lets run (a text column's size, the key's seed, the unique
    // indexes, which the catalogue does not hold), each refused by the file itself.
    EXPECT_LE(structureStatements, 5);
    EXPECT_LE(counts.readRounds, 85) << counts.reads << " reads";
    EXPECT_EQ(counts.deletes, 0);
    EXPECT_TRUE(QFile::exists(journal));
    QString after;
    over.elsewhere([&] { after = ovix::test::DumpDataFile(dataFile); });
    EXPECT_EQ(ovix::test::FirstDifference(after, before), "");
    EXPECT_TRUE(imodData::VerifyState().StructureCurrent);
    Global::DropDbConnection();
    EXPECT_FALSE(QFile::exists(journal));
}

// The settings row over a slow link after another workstation changed it: its table's page
// comes with the read's lock, side by side with the lock's looks, and the statement's look at
// the structure's version is answered under that lock, not a round trip each before it. The
// values are the file's as the other left them.
TEST_F(VerifyCurrentFile, TheSettingsRowOverASlowLinkComesWithItsReadLock)
{
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    Global::LoadGlobalSettings();
    const int nameId = int(CentreSettingIds::CentreName);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const QString name = QStringLiteral("Centre %1").arg(round);
        over.elsewhere([&] {
            jet::Connection other(jet::connectionStringFor(dataFile));
            other.open();
            other.execute(QStringLiteral("UPDATE CentreInfo SET CentreName = '%1'").arg(name));
        });
        link.takeCounts();
        Global::LoadGlobalSettings();
        const jet::LinkCounts counts = link.takeCounts();
        EXPECT_EQ(Global::CentreSettings().Settings(nameId).toString(), name);
        // The look at the structure, SQLite's first page and the table's page one after the
        // other before: 3 read round trips and 5 in all. Now the first page and the table's
        // together (a round more where the machine is slow to send them together).
        EXPECT_LE(counts.readRounds, 2) << counts.reads << " reads";
        EXPECT_LE(counts.rounds, 4) << counts.total() << " requests";
    }
}

// The verification's look whether every instructor's student is marked an employee, over a
// slow link after another workstation's commit: the instructors' students' rows come side by
// side (the instructors whole, then their students by key), not a request a student. The
// marks as on a quick link: an instructor's student not marked is marked, the others kept.
TEST_F(VerifyCurrentFile, TheInstructorsStudentsAreReadSideBySideOverASlowLink)
{
    Global::DropDbConnection();
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(dataFile.toUtf8().constData(), &raw), SQLITE_OK);
        // Students of long notes, a few a page; every fifteenth an instructor, marked.
        ASSERT_EQ(sqlite3_exec(raw,
                               "BEGIN; WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 "
                               "FROM n WHERE i < 609) INSERT INTO Students (StudentID, "
                               "[First Name], Notes, Employee) SELECT i, 'Student ' || i, "
                               "printf('%.600c', 'n'), CASE WHEN i % 15 = 0 THEN 'Y' ELSE 'N' "
                               "END FROM n; INSERT INTO Instructors (StudentID) SELECT StudentID "
                               "FROM Students WHERE StudentID % 15 = 0; COMMIT;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    const auto verifyCounting = [&](int *rounds) {
        bool inStep = false;
        imodData::SetVerifyCaption([&](const QString &caption) {
            const jet::LinkCounts counts = link.takeCounts();
            if (inStep)
                *rounds = counts.readRounds;
            inStep = caption == QStringLiteral(
                                    "Updating Database Structure - Students and Employees...");
        });
        const auto unhook = qScopeGuard([] { imodData::SetVerifyCaption({}); });
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    };
    const auto commitElsewhere = [&](const char *sql) {
        over.elsewhere([&] {
            jet::Connection other(jet::connectionStringFor(dataFile));
            other.open();
            other.execute(QLatin1String(sql));
        });
    };
    // Nothing to mark: the look alone.
    commitElsewhere("UPDATE Students SET Postcode = '4000' WHERE StudentID = 2");
    int rounds = -1;
    verifyCounting(&rounds);
    // The step's read round trips: 52 before, one a student; now the instructors' and their
    // students' pages side by side, with the step's other statements 13 (a round more or two
    // where the machine is slow to send them together).
    EXPECT_GE(rounds, 0);
    EXPECT_LE(rounds, 16);
    // One instructor's student not marked: it is marked, and only it.
    commitElsewhere("UPDATE Students SET Employee = 'N' WHERE StudentID = 300");
    verifyCounting(&rounds);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Count(*) FROM Students WHERE Employee = 'Y'")).toInt(), 40);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Employee FROM Students WHERE StudentID = 300")).toString(), "Y");
}

// The payments are checked at an open only after a write that can leave one with a student
// other than its booking's, whoever made it: the file's own triggers mark it, and the check
// at the next open puts the payment right and clears the mark. After any other write the
// open reads no payment.
TEST_F(VerifyCurrentFile, ThePaymentsAreCheckedOnlyAfterAWriteThatCanLeaveThemWrong)
{
    // Bookings 1 (student 2) and 2 (student 3), each with a payment of its student.
    const struct
    {
        const char *write;
        std::vector<const char *> sql;
        bool marks;
    } writes[] = {
        {"a payment of another student",
         {"INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (3, 1, 3, 5)"}, true},
        {"a payment given another student", {"UPDATE Payments SET SID = 3 WHERE PaymentID = 1"},
         true},
        {"a payment moved to another booking",
         {"UPDATE Payments SET BookingID = 2 WHERE PaymentID = 1"}, true},
        {"a booking moved to another student",
         {"UPDATE Bookings SET StudentID = 2 WHERE BookingID = 2"}, true},
        {"a booking made with the key of a deleted one",
         {"DELETE FROM Bookings WHERE BookingID = 2",
          "INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (2, 3, 1)"},
         true},
        {"a payment of its booking's student",
         {"INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (4, 1, 2, 5)"}, false},
        {"a payment's amount changed", {"UPDATE Payments SET Amount = 7 WHERE PaymentID = 4"},
         false},
        {"a student deleted", {"DELETE FROM Students WHERE StudentID = 3"}, false},
        {"a booking deleted", {"DELETE FROM Bookings WHERE BookingID = 1"}, false},
    };
    auto &db = Global::DbConnection();
    for (const auto &w : writes) {
        SCOPED_TRACE(w.write);
        for (const char *sql : w.sql)
            db.execute(QLatin1String(sql));
        EXPECT_EQ(scalar("SELECT Marks FROM PaymentLinkMarks").toInt() > 0, w.marks);
        StatementsOfThePaymentCheck check;
        ui::DialogScript script;
        ASSERT_EQ(imodData::VerifyDatabase(), 0);
        EXPECT_EQ(check.readingPayments().isEmpty(), !w.marks);
        EXPECT_EQ(scalar("SELECT Marks FROM PaymentLinkMarks").toInt(), 0);
        EXPECT_EQ(scalar("SELECT Count(*) FROM Payments INNER JOIN Bookings ON "
                         "Payments.BookingID = Bookings.BookingID WHERE SID <> StudentID")
                      .toInt(),
                  0);
    }
}

// Two workstations check at once: the other's check ends and a payment is then given a
// student other than its booking's, past the bookings this check weighs, before this check
// clears its marks. The mark of that payment stays for the next open, which puts it right.
TEST_F(VerifyCurrentFile, ACheckClearsOnlyTheMarksMadeBeforeItBegan)
{
    auto &db = Global::DbConnection();
    db.execute(QStringLiteral("UPDATE Payments SET SID = 3 WHERE PaymentID = 1"));
    ASSERT_GT(scalar("SELECT Marks FROM PaymentLinkMarks WHERE MarkID = 1").toInt(), 0);
    // The other workstation: a connection of its own, below the program's turns.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &other), SQLITE_OK);
    static sqlite3 *otherHandle = nullptr;
    static bool rangesRead = false, written = false;
    otherHandle = other;
    rangesRead = written = false;
    static const auto onOpen = +[](sqlite3 *opened, const char **, const sqlite3_api_routines *) {
        sqlite3_trace_v2(
            opened, SQLITE_TRACE_STMT,
            [](unsigned, void *, void *statement, void *) {
                const QString sql =
                    QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
                if (sql.contains("BETWEEN"))
                    rangesRead = true;
                // Once the payments are weighed, before the marks are cleared.
                else if (rangesRead && !written &&
                         (sql.startsWith("BEGIN") || sql.contains("PaymentLinkMarks"))) {
                    written = true;
                    sqlite3_exec(otherHandle,
                                 "UPDATE PaymentLinkMarks SET Marks = 0 WHERE MarkID = 1; "
                                 "INSERT INTO Bookings (BookingID, StudentID, ClassID) "
                                 "VALUES (5, 2, 1); "
                                 "INSERT INTO Payments (PaymentID, BookingID, SID, Amount) "
                                 "VALUES (5, 5, 3, 5);",
                                 nullptr, nullptr, nullptr);
                }
                return 0;
            },
            nullptr);
        return SQLITE_OK;
    };
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen));
    {
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    }
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(onOpen));
    sqlite3_close(other);
    ASSERT_TRUE(written);
    EXPECT_EQ(scalar("SELECT SID FROM Payments WHERE PaymentID = 1").toInt(), 2);
    EXPECT_EQ(scalar("SELECT SID FROM Payments WHERE PaymentID = 5").toInt(), 3);
    EXPECT_GT(scalar("SELECT Marks FROM PaymentLinkMarks WHERE MarkID = 1").toInt(), 0);
    {
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    }
    EXPECT_EQ(scalar("SELECT SID FROM Payments WHERE PaymentID = 5").toInt(), 2);
    EXPECT_EQ(scalar("SELECT Marks FROM PaymentLinkMarks WHERE MarkID = 1").toInt(), 0);
}

// Another workstation moves a booking whose payment names another student while the check
// walks the bookings: the booking anew past the walk's end carries the payment, and the move
// marks it. The check leaves that mark, and the next open puts the payment right.
TEST_F(VerifyCurrentFile, APaymentMovedPastTheWalkWhileItIsCheckedIsPutRightAtTheNextOpen)
{
    auto &db = Global::DbConnection();
    // Past the first range of booking keys: the walk reaches it after the move.
    db.execute(QStringLiteral("INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (50, "
                              "2, 1)"));
    db.execute(QStringLiteral("INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES "
                              "(7, 50, 3, 5)"));
    ASSERT_GT(scalar("SELECT Marks FROM PaymentLinkMarks WHERE MarkID = 1").toInt(), 0);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &other), SQLITE_OK);
    static sqlite3 *otherHandle = nullptr;
    static bool moved = false;
    otherHandle = other;
    moved = false;
    static const auto onOpen = +[](sqlite3 *opened, const char **, const sqlite3_api_routines *) {
        sqlite3_trace_v2(
            opened, SQLITE_TRACE_STMT,
            [](unsigned, void *, void *statement, void *) {
                const QString sql =
                    QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
                // As the first range is weighed, the move as a move writes it.
                if (!moved && sql.contains("BETWEEN")) {
                    moved = sqlite3_exec(otherHandle,
                                         "INSERT INTO Bookings (BookingID, StudentID, ClassID, "
                                         "Status) VALUES (60, 2, 1, 'Confirmed'); "
                                         "UPDATE Payments SET BookingID = 60 WHERE BookingID = "
                                         "50; UPDATE Bookings SET Status = 'Moved' WHERE "
                                         "BookingID = 50;",
                                         nullptr, nullptr, nullptr) == SQLITE_OK;
                }
                return 0;
            },
            nullptr);
        return SQLITE_OK;
    };
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen));
    {
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    }
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(onOpen));
    sqlite3_close(other);
    ASSERT_TRUE(moved);
    EXPECT_EQ(scalar("SELECT BookingID FROM Payments WHERE PaymentID = 7").toInt(), 60);
    EXPECT_GT(scalar("SELECT Marks FROM PaymentLinkMarks WHERE MarkID = 1").toInt(), 0);
    {
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    }
    EXPECT_EQ(scalar("SELECT SID FROM Payments WHERE PaymentID = 7").toInt(), 2);
    EXPECT_EQ(scalar("SELECT Marks FROM PaymentLinkMarks WHERE MarkID = 1").toInt(), 0);
}

// A file whose triggers count the marks without their order (an earlier program's) gets them
// anew at the next open, which checks its payments once; from then on a mark raises both counts.
TEST_F(VerifyCurrentFile, TriggersThatCountWithoutTheOrderAreMadeAnew)
{
    auto &db = Global::DbConnection();
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           "DROP TRIGGER PaymentLinkMarkPaymentChanged; "
                           "CREATE TRIGGER PaymentLinkMarkPaymentChanged AFTER UPDATE OF BookingID, "
                           "SID ON Payments WHEN EXISTS (SELECT 1 FROM Bookings WHERE BookingID = "
                           "NEW.BookingID AND StudentID <> NEW.SID) BEGIN UPDATE PaymentLinkMarks "
                           "SET Marks = Coalesce(Marks, 0) + 1 WHERE MarkID = 1; END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_FALSE(imodStructure::HasPaymentLinkTriggers(db));
    db.execute(QStringLiteral("UPDATE Payments SET SID = 3 WHERE PaymentID = 1"));
    {
        ui::DialogScript script;
        ASSERT_EQ(imodData::VerifyDatabase(), 0);
    }
    EXPECT_TRUE(imodStructure::HasPaymentLinkTriggers(db));
    EXPECT_EQ(scalar("SELECT SID FROM Payments WHERE PaymentID = 1").toInt(), 2);
    EXPECT_EQ(scalar("SELECT Marks FROM PaymentLinkMarks WHERE MarkID = 1").toInt(), 0);
    const int made = scalar("SELECT Marks FROM PaymentLinkMarks WHERE MarkID = 2").toInt();
    db.execute(QStringLiteral("UPDATE Payments SET SID = 3 WHERE PaymentID = 1"));
    EXPECT_EQ(scalar("SELECT Marks FROM PaymentLinkMarks WHERE MarkID = 1").toInt(), 1);
    EXPECT_EQ(scalar("SELECT Marks FROM PaymentLinkMarks WHERE MarkID = 2").toInt(), made + 1);
}

// On a workstation on a slow link the check of the payments' students reads the payments in
// ranges sized by their time per booking over the fixed cost of a range: from a small first
// range to a few large ones, never one a booking, and none holding the file for much more
// than the fixed cost. Bounded by the reads each range makes, not by their time.
TEST_F(VerifyCurrentFile, ThePaymentCheckReadsInRangesSizedByTheirCostPerBooking)
{
    auto &db = Global::DbConnection();
    // 300 bookings of students 2 and 3 in turn, six payments each, one of them wrong.
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           "WITH RECURSIVE n(k) AS (SELECT 3 UNION ALL SELECT k + 1 FROM n WHERE "
                           "k < 302) INSERT INTO Bookings (BookingID, StudentID, ClassID) "
                           "SELECT k, 2 + k % 2, 1 FROM n; "
                           "WITH RECURSIVE n(k) AS (SELECT 3 UNION ALL SELECT k + 1 FROM n WHERE "
                           "k < 1800) INSERT INTO Payments (PaymentID, BookingID, SID, Amount) "
                           "SELECT k, 3 + k % 300, 2 + (3 + k % 300) % 2, 5 FROM n; "
                           "UPDATE Payments SET SID = 9 WHERE PaymentID = 1234",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    jet::SlowLink link;
    std::vector<int> reads; // of each hold of the file while the payments are checked
    imodData::SetVerifyCaption([&](const QString &caption) {
        const bool payments = caption == "Verifying Data Links - Payments...";
        if (!payments && !link.delays().read.count())
            return;
        // Each page read over the link takes 110 ms: a range costs more than its budget of
        // 0.1 s whatever its size.
        link.setDelays({.read = std::chrono::milliseconds(payments ? 110 : 0)});
        const std::vector<int> held = link.takeHoldReads();
        if (!payments)
            reads = held;
    });
    {
        jet::OverSlowLink over(link);
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    }
    imodData::SetVerifyCaption({});
    // How many ranges depends on the times measured, which a busy machine stretches; ranges
    // of a booking or two would be 150 or more.
    ASSERT_GE(reads.size(), 5u);
    EXPECT_LE(reads.size(), 50u) << "ranges of a booking or two";
    const int fewest = *std::min_element(reads.begin(), reads.end());
    EXPECT_LE(*std::max_element(reads.begin(), reads.end()), 3 * fewest + 10);
    EXPECT_EQ(scalar("SELECT Count(*) FROM Payments INNER JOIN Bookings ON Payments.BookingID = "
                     "Bookings.BookingID WHERE SID <> StudentID")
                  .toInt(),
              0);
    EXPECT_EQ(scalar("SELECT Marks FROM PaymentLinkMarks").toInt(), 0);
}

// Over a slow link each range of the payment check fetches its pages of the payments' index
// and of the bookings side by side before it reads them: a range of many pages costs a few
// round trips over the link (the b-trees' levels, the locks' looks at the file), not one a
// page. Bounded by the round trips of each range, not by their time; the range of many pages
// is the first, whose size is a count of bookings, not a time.
TEST_F(VerifyCurrentFile, ThePaymentCheckOverASlowLinkFetchesEachRangesPagesSideBySide)
{
    auto &db = Global::DbConnection();
    // 300 bookings with long notes, two to a page, six payments each, and the first ten
    // (the check's first range, whatever the machine's speed) 2,000 more each, their entries
    // of the payments' index some 50 pages; one was given another student and back, which
    // marks the file for the check and leaves no range to write.
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           "WITH RECURSIVE n(k) AS (SELECT 3 UNION ALL SELECT k + 1 FROM n WHERE "
                           "k < 302) INSERT INTO Bookings (BookingID, StudentID, ClassID, Notes) "
                           "SELECT k, 2 + k % 2, 1, hex(zeroblob(900)) FROM n; "
                           "WITH RECURSIVE n(k) AS (SELECT 3 UNION ALL SELECT k + 1 FROM n WHERE "
                           "k < 1800) INSERT INTO Payments (PaymentID, BookingID, SID, Amount) "
                           "SELECT k, 3 + k % 300, 2 + (3 + k % 300) % 2, 5 FROM n; "
                           "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE "
                           "k < 19999) INSERT INTO Payments (PaymentID, BookingID, SID, Amount) "
                           "SELECT 10000 + k, 3 + k % 10, 2 + (3 + k % 10) % 2, 5 FROM n; "
                           "UPDATE Payments SET SID = 9 WHERE PaymentID = 1234; "
                           "UPDATE Payments SET SID = 3 WHERE PaymentID = 1234",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    jet::SlowLink link;
    bool payments = false;
    // The link's requests between two turns of the event queue, which the check lets run
    // before each range: after the check's beginning (the first that reads), each a range.
    std::vector<jet::LinkCounts> ranges;
    imodData::SetVerifyCaption([&](const QString &caption) {
        if (payments)
            ranges.push_back(link.takeCounts());
        payments = caption == "Verifying Data Links - Payments...";
        link.setDelays({.read = std::chrono::milliseconds(payments ? 20 : 0)});
        link.takeCounts();
    });
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (payments)
            ranges.push_back(link.takeCounts());
    });
    turn.start();
    {
        jet::OverSlowLink over(link);
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    }
    turn.stop();
    imodData::SetVerifyCaption({});
    const auto beginning = std::find_if(ranges.begin(), ranges.end(),
                                        [](const jet::LinkCounts &c) { return c.reads > 0; });
    ASSERT_GE(ranges.end() - beginning, 4);
    int mostReads = 0;
    for (auto range = beginning + 1; range != ranges.end(); ++range) {
        SCOPED_TRACE(range - beginning);
        // A few: the looks at the file's counter as the fetch and the range's statement
        // take the file, a level of the b-trees (roots, leaves) at a time, 32 pages side
        // by side; one a page before.
        EXPECT_LE(range->readRounds, 6 + range->reads / 32) << range->reads << " reads";
        mostReads = std::max(mostReads, range->reads);
    }
    EXPECT_GE(mostReads, 40) << "a range of many pages";
    EXPECT_EQ(scalar("SELECT Count(*) FROM Payments INNER JOIN Bookings ON Payments.BookingID = "
                     "Bookings.BookingID WHERE SID <> StudentID")
                  .toInt(),
              0);
}

// The check of the payments' students reads the payments through an index alone, their
// bookings by their key: whatever the size of the payments' rows, it reads a small part of
// the file.
TEST_F(VerifyCurrentFile, ThePaymentCheckReadsThePaymentsThroughAnIndexAlone)
{
    // A payment of another student than its booking's: the file is checked.
    Global::DbConnection().execute("UPDATE Payments SET SID = 3 WHERE PaymentID = 1");
    static QStringList ran;
    static bool watching = false;
    ran.clear();
    const auto onOpen = +[](sqlite3 *db, const char **, const sqlite3_api_routines *) {
        sqlite3_trace_v2(
            db, SQLITE_TRACE_STMT,
            [](unsigned, void *, void *statement, void *) {
                if (watching) {
                    char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
                    ran << QString::fromUtf8(sql);
                    sqlite3_free(sql);
                }
                return 0;
            },
            nullptr);
        return SQLITE_OK;
    };
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen));
    imodData::SetVerifyCaption(
        [](const QString &caption) { watching = caption == "Verifying Data Links - Payments..."; });
    {
        ui::DialogScript script;
        EXPECT_EQ(imodData::VerifyDatabase(), 0);
    }
    imodData::SetVerifyCaption({});
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(onOpen));
    watching = false;

    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dataFile).constData(), &file,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    int readsOfPayments = 0;
    for (const QString &sql : ran) {
        if (!sql.contains("Payments") || !sql.startsWith("SELECT", Qt::CaseInsensitive))
            continue;
        sqlite3_stmt *plan = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(file, ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1,
                                     &plan, nullptr),
                  SQLITE_OK)
            << qPrintable(sql);
        while (sqlite3_step(plan) == SQLITE_ROW) {
            const QString step =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(plan, 3)));
            EXPECT_FALSE(step.startsWith("SCAN")) << qPrintable(step + "\n" + sql);
            if (step.contains("Payments")) {
                ++readsOfPayments;
                EXPECT_TRUE(step.contains("COVERING INDEX")) << qPrintable(step + "\n" + sql);
            }
        }
        sqlite3_finalize(plan);
    }
    sqlite3_close(file);
    EXPECT_GE(readsOfPayments, 2); // the first booking, and a range weighed
}

// The classes' instructor links are checked at an open only where the file's own triggers
// marked a class that may have none, whoever wrote it: the check gives such a class the
// first instructor and clears the marks; after any other write the open reads no class.
TEST_F(VerifyCurrentFile, TheClassesLinksAreCheckedOnlyWhereTheFileMarkedAClass)
{
    auto &db = Global::DbConnection();
    for (const char *sql : {"INSERT INTO Classes (ClassID, Description) VALUES (10, 'A')",
                            "INSERT INTO Classes (ClassID, Description) VALUES (11, 'B')",
                            "INSERT INTO InstructorLink (ClassID, InstructorID) VALUES (10, 5)",
                            "INSERT INTO InstructorLink (ClassID, InstructorID) VALUES (11, 5)",
                            "INSERT INTO InstructorLink (ClassID, InstructorID) VALUES (11, 6)"})
        db.execute(QLatin1String(sql));
    const struct
    {
        const char *write;
        std::vector<const char *> sql;
        bool marks;
    } writes[] = {
        {"a class added without a link",
         {"INSERT INTO Classes (ClassID, Description) VALUES (20, 'C')"}, true},
        {"a class added with its link",
         {"INSERT INTO Classes (ClassID, Description) VALUES (21, 'D')",
          "INSERT INTO InstructorLink (ClassID, InstructorID) VALUES (21, 5)"},
         false},
        {"a class's only link deleted", {"DELETE FROM InstructorLink WHERE ClassID = 21"}, true},
        {"one of two links deleted",
         {"DELETE FROM InstructorLink WHERE ClassID = 11 AND InstructorID = 6"}, false},
        {"the only link moved to another class",
         {"UPDATE InstructorLink SET ClassID = 11 WHERE ClassID = 10"}, true},
        {"a class deleted with its links",
         {"DELETE FROM InstructorLink WHERE ClassID = 20", "DELETE FROM Classes WHERE ClassID = 20"},
         false},
        {"a class given another key", {"UPDATE Classes SET ClassID = 30 WHERE ClassID = 21"}, true},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.write);
        for (const char *sql : w.sql)
            db.execute(QLatin1String(sql));
        EXPECT_EQ(scalar("SELECT Count(*) FROM InstructorLinkMarks").toInt() > 0, w.marks);
        ui::DialogScript script;
        ASSERT_EQ(imodData::VerifyDatabase(), 0);
        EXPECT_EQ(scalar("SELECT Count(*) FROM InstructorLinkMarks").toInt(), 0);
        EXPECT_EQ(scalar("SELECT Count(*) FROM Classes WHERE NOT EXISTS (SELECT 1 FROM "
                         "InstructorLink WHERE InstructorLink.ClassID = Classes.ClassID)")
                      .toInt(),
                  0);
    }
    // A class left without its link was given the first instructor; the others kept theirs.
    EXPECT_EQ(scalar("SELECT Count(*) FROM InstructorLink WHERE InstructorID = 1").toInt(), 3);
    EXPECT_EQ(scalar("SELECT Count(*) FROM InstructorLink WHERE InstructorID = 5").toInt(), 2);
}

// A file that has never had the marks (one of an earlier version) gets them at its open,
// and its classes are checked whole once, in ranges of keys: the next open reads none.
TEST_F(VerifyCurrentFile, AFileWithoutTheClassesMarksIsCheckedWholeOnce)
{
    auto &db = Global::DbConnection();
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE "
                           "k < 400) INSERT INTO Classes (ClassID, Description) SELECT k, 'C' || "
                           "k FROM n; INSERT INTO InstructorLink (ClassID, InstructorID) SELECT "
                           "ClassID, 7 FROM Classes WHERE ClassID % 100 <> 17; "
                           "DROP TRIGGER InstructorLinkMarkClassAdded; "
                           "DROP TRIGGER InstructorLinkMarkLinkDeleted; "
                           "DROP TABLE InstructorLinkMarks;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    Global::DropDbConnection();
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        CountedStatements counted;
        CountedStatements::fullScans.clear();
        EXPECT_EQ(openAndVerify(dataFile), 0);
        QStringList wholeTables;
        for (const auto &[sql, steps] : CountedStatements::fullScans)
            if (steps >= 100 && sql.contains("Classes"))
                wholeTables << sql;
        EXPECT_EQ(wholeTables.join("\n"), "") << "the classes are read in ranges, or not at all";
        Global::DbConnection().open(jet::connectionStringFor(dataFile));
        EXPECT_TRUE(imodStructure::HasInstructorLinkTriggers(Global::DbConnection()));
        EXPECT_EQ(scalar("SELECT Count(*) FROM InstructorLinkMarks").toInt(), 0);
        EXPECT_EQ(scalar("SELECT Count(*) FROM InstructorLink WHERE InstructorID = 1").toInt(), 4);
        Global::DropDbConnection();
    }
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
}

// A workstation on a slow link leaves a missing index of a table that grows with the school
// to the next open of one on a quick link (building it reads the whole table under the write
// lock), and makes a missing unique one, which keeps duplicates out.
TEST_F(VerifyCurrentFile, AnIndexOfAGrowingTableIsBuiltOnlyOverAQuickLink)
{
    const auto has = [](const char *index) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(Global::DbConnection().handle(),
                           "SELECT Count(*) FROM sqlite_schema WHERE type = 'index' AND name = ?",
                           -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, index, -1, SQLITE_STATIC);
        const bool found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1;
        sqlite3_finalize(stmt);
        return found;
    };
    ASSERT_EQ(sqlite3_exec(Global::DbConnection().handle(),
                           "DROP INDEX Students_DateofBirthFirstNameLastName; "
                           "DROP INDEX Levels_Description;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    Global::DropDbConnection();
    {
        jet::SlowLink link({.read = std::chrono::milliseconds(6)});
        jet::OverSlowLink over(link);
        EXPECT_EQ(openAndVerify(dataFile), 0);
    }
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
    EXPECT_FALSE(has("Students_DateofBirthFirstNameLastName"));
    EXPECT_TRUE(has("Levels_Description"));
    Global::DropDbConnection();
    EXPECT_EQ(openAndVerify(dataFile), 0);
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
    EXPECT_TRUE(has("Students_DateofBirthFirstNameLastName"));
}

// The file's structure stamp says which open runs the fills of whole tables: a stamped file
// (a new one, or one a whole verification brought to the current structure) opens without
// any statement reading the students, bookings, payments or classes from end to end while
// other workstations' saves wait; a file of an older stamp gets the fills and the stamp.
TEST_F(VerifyCurrentFile, TheStructureStampTellsWhetherWholeTablesAreRead)
{
    constexpr int Rows = 150; // of each table that grows with the school; 5 instructors
    auto &db = Global::DbConnection();
    for (int n = 10; n < 10 + Rows; ++n) {
        const bool staff = n < 15;
        for (const QString &sql : {
                 QString("INSERT INTO Students (StudentID, [First Name], Inactive, Employee) "
                         "VALUES (%1, 'S%1', %2, '%3')")
                     .arg(n)
                     .arg(n % 2)
                     .arg(staff ? "Y" : "N"),
                 QString("INSERT INTO Classes (ClassID, Description, ProgramID, DurationMins) "
                         "VALUES (%1, 'Level %1', 1, %2)")
                     .arg(n)
                     .arg(n == 10 ? QString("Null") : QString("45")),
                 QString("INSERT INTO InstructorLink (ClassID, InstructorID) VALUES (%1, 1)")
                     .arg(n),
                 QString("INSERT INTO Bookings (BookingID, StudentID, ClassID) VALUES (%1, %1, "
                         "%1)")
                     .arg(n),
                 QString("INSERT INTO Payments (PaymentID, BookingID, SID, Amount) VALUES (%1, "
                         "%1, %1, 20)")
                     .arg(n),
             })
            db.execute(sql);
        if (staff) {
            db.execute(QString("INSERT INTO Instructors (InstructorID, StudentID) VALUES (%1, %1)")
                           .arg(n));
            db.execute(QString("INSERT INTO QualRec (InstructorID, Inactive) VALUES (%1, %2)")
                           .arg(n)
                           .arg(n % 2));
        }
    }
    ASSERT_EQ(imodData::VerifyDatabase(), 0); // the student key reseeded
    Global::DropDbConnection();
    const auto stampOf = [this] {
        jet::Connection file(jet::connectionStringFor(dataFile));
        file.open();
        return imodStructure::FileStructureStamp(file);
    };
    ASSERT_EQ(stampOf(), imodStructure::StructureStamp);

    CountedStatements counted;
    const struct
    {
        const char *file;
        int stamp;
        QVariant duration; // of the class without one
    } opens[] = {{"stamped", imodStructure::StructureStamp, QVariant()},
                 {"of an older stamp", 1, 30},
                 {"stamped by that open", imodStructure::StructureStamp, 30}};
    for (const auto &open : opens) {
        SCOPED_TRACE(open.file);
        if (open.stamp < imodStructure::StructureStamp) {
            sqlite3 *file = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &file), SQLITE_OK);
            sqlite3_exec(file, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
            sqlite3_close(file);
        }
        CountedStatements::fullScans.clear();
        EXPECT_EQ(openAndVerify(dataFile), 0);
        QStringList wholeTables;
        for (const auto &[sql, steps] : CountedStatements::fullScans)
            if (steps >= Rows - 1)
                wholeTables << sql;
        if (open.stamp == imodStructure::StructureStamp)
            EXPECT_EQ(wholeTables.join("\n"), "");
        else
            EXPECT_FALSE(wholeTables.isEmpty());
        EXPECT_EQ(stampOf(), imodStructure::StructureStamp);
        Global::DbConnection().open(jet::connectionStringFor(dataFile));
        EXPECT_EQ(scalar("SELECT DurationMins FROM Classes WHERE ClassID = 10"), open.duration);
        Global::DropDbConnection();
    }

    // The qualifications of staff made inactive since are still made inactive at every
    // open of a stamped file.
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
    Global::DbConnection().execute("UPDATE Students SET Inactive = 1 WHERE StudentID = 12");
    Global::DropDbConnection();
    EXPECT_EQ(openAndVerify(dataFile), 0);
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
    EXPECT_EQ(scalar("SELECT Inactive FROM QualRec WHERE InstructorID = 12").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QualRec WHERE Inactive = 1").toInt(), 3);
}
