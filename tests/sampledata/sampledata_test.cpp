/*
 * Generates sample data files and checks what ends up in them: the links between rows, the
 * ledger's sums, receipt numbers, dates and the certificate layout. The SampleFile tests share one
 * file made before the first of them runs, so they read it through read-only SQLite, and the one
 * test that opens it as the program does works on a copy. The SampleData tests make files of their
 * own in a temporary folder, through the library or the command line tool. Most rules are written
 * as SQL that counts offending rows, so 0 is a pass, with other queries proving that the rows in
 * question exist at all.
 */
#include "core/centresettings.h"
#include "core/envguard.h"
#include "core/globaldata.h"
#include "core/upgrade.h"
#include "sampledata/sampledata.h"
#include "platform/jet/connection.h"
#include "platform/ui/dialogscript.h"
#include "support/tempdir.h"
#include "support/processwait.h"

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <zip.h>

namespace {

// Plain SQLite on the generated file, so that the checks do not lean on the engine that
// wrote it.
class RawFile
{
public:
    explicit RawFile(const QString &path)
    {
        // Read-only, so a check can neither alter the file under test nor create an empty one when
        // the path is wrong.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    // The handle is closed with the object. A temporary such as RawFile(copy).dump() has therefore
    // let go of the file by the end of its statement, before the program opens the same file.
    ~RawFile() { sqlite3_close_v2(m_db); }

    // The first column of the first row, as text ("" without a row).
    QString scalar(const char *sql) const
    {
        // The query runs to its end and the first row is picked afterwards. A NULL value reads as
        // empty text, just like a missing row.
        const QStringList rows = column(sql);
        return rows.isEmpty() ? QString() : rows.front();
    }
    // Text that is no number, and a query without a row, both count as 0. A mistyped query cannot
    // pass as "0 offenders" all the same, because column() has by then recorded a failure.
    qint64 count(const char *sql) const { return scalar(sql).toLongLong(); }
    QStringList column(const char *sql) const
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            // ADD_FAILURE marks the test as failed but lets it run on, so one bad statement does
            // not hide the results of the others. SQLite leaves the statement null when preparing
            // fails, so there is nothing to finalize on this way out.
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        // An open statement would keep the connection from really closing: sqlite3_close_v2 puts
        // the close off until the last statement is finalized.
        sqlite3_finalize(st);
        return out;
    }
    // Every row of every table, in key order, as text by table.
    std::map<QString, QString> dump() const
    {
        std::map<QString, QString> tables;
        for (const QString &table :
             column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
            // Indexing creates the entry even if the table has no rows, so an empty table still
            // appears in the dump, and a table added or dropped changes the size of the map.
            QString &out = tables[table];
            // Every open writes the students' key counter again: its value counts, not
            // where its row lies.
            const QByteArray order = table == "sqlite_sequence" ? "name" : "rowid";
            // The name is quoted so that a table called like an SQL keyword can still be read. The
            // fixed order makes two dumps comparable as plain text; without ORDER BY, SQLite
            // promises no order.
            const QByteArray sql = "SELECT * FROM \"" + table.toUtf8() + "\" ORDER BY " + order;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr);
            while (st && sqlite3_step(st) == SQLITE_ROW) {
                // Each value ends in a bar and each row in a line feed: the values 1, NULL and Ann
                // become "1||Ann|". NULL and empty text look the same here.
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    out += QString::fromUtf8(
                               reinterpret_cast<const char *>(sqlite3_column_text(st, i))) +
                           "|";
                out += "\n";
            }
            sqlite3_finalize(st);
        }
        return tables;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Holds one generated file for the whole group of tests, as generating it once per test would
// repeat the same work. The tests must leave s_path unchanged, since each sees the same file and
// their order must not matter.
class SampleFile : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // On the heap, so that the folder lives from the first test of the group to the last and
        // is released in TearDownTestSuite, not at the exit of the program.
        s_dir = new ovix::test::TempDir;
        s_path = s_dir->file("sample.mdb");
        // Default options. The checks against FixedToday() below rely on these giving the fixed
        // day, not the real one.
        SampleData::Generate(s_path, SampleData::Options{});
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    static ovix::test::TempDir *s_dir;
    static QString s_path;
};

ovix::test::TempDir *SampleFile::s_dir = nullptr;
QString SampleFile::s_path;

} // namespace

// Dumps the file, opens it the way the program does, runs the structure check and dumps it again.
// A generated file must already have the structure the program expects, so the check has to return
// 0, show no box and leave the rows as they were.
TEST_F(SampleFile, PassesTheStructureVerificationWithoutAChange)
{
    // A copy, so that the other tests read the file as generated.
    ovix::test::TempDir dir;
    const QString copy = dir.file("default.mdb");
    ASSERT_TRUE(QFile::copy(s_path, copy));
    // Points the home folder into the temporary one before anything is opened, so that the last
    // line of the test can look for a Backups folder there and the user's own folder stays out of
    // it.
    EnvGuard home("OVIXIAN_HOME", (dir.path() + "/home").toUtf8());
    // Must come before the program opens the copy, or changes made on opening would already be
    // part of the "before" state.
    const auto before = RawFile(copy).dump();

    // These globals belong to the whole process, not to this test. They are set before the
    // connection is opened and put back below, so that later tests in the same run do not inherit
    // them.
    Global::DatabaseType = "Jet";
    Global::CurrentUserId = "i";
    Global::CurrentDataFile = "default.mdb";
    Global::CentreSettings().setDataFilesDirectory(dir.path());
    Global::DbConnection().open(jet::connectionStringFor(copy));
    // Starts at a value the check below refuses, so only a real 0 from the verification passes.
    int result = -1;
    {
        ui::DialogScript script; // any box fails the test
        result = imodData::VerifyDatabase();
        EXPECT_TRUE(script.shown().isEmpty());
    }
    // The connection is dropped before the second dump, so that the file is read after the program
    // has finished with it. Between opening and this point only EXPECT is used: a failed ASSERT
    // would leave the function and skip the clean-up.
    Global::DropDbConnection();
    Global::DatabaseType.clear();
    Global::CurrentUserId.clear();
    Global::CurrentDataFile.clear();
    Global::CentreSettings().setDataFilesDirectory({});

    EXPECT_EQ(result, 0);
    const auto after = RawFile(copy).dump();
    EXPECT_EQ(after.size(), before.size());
    // Equal table counts, plus each earlier table found again with the same text, mean that the
    // dumps are equal. Going table by table names the one that differs instead of printing both
    // dumps. The count() test comes first because at() throws for a missing table.
    for (const auto &[table, rows] : before)
        EXPECT_TRUE(after.count(table) && after.at(table) == rows) << table.toStdString();
    EXPECT_FALSE(QFile::exists(dir.path() + "/home/Backups"));
}

// Runs a table of rules over the shared file. To add a rule, write a query that counts the rows
// breaking it; the loop below needs no change.
TEST_F(SampleFile, RowsHoldTogether)
{
    const RawFile db(s_path);
    struct Check
    {
        // Names the fault, not the rule, since it is printed when offending rows are found.
        const char *what;
        const char *sql; // counts the rows that break the rule
    };
    // Comparisons in SQLite give 0 or 1, so (Status = 'Catch Up') <> (SessionNo > 0) catches both
    // a catch-up without a session and a session on another booking. Owing is the charges less
    // payments, discounts and discount GST: 100 charged, 60 paid, 10 and 1 discounted leaves 29;
    // the 0.00005 allows for floating point sums. BookingID 0 marks a joining fee, which is why
    // the ledger rules treat it apart. A level needs 4 links, one for each pairing of IncludeWhen
    // 0 or 1 with Sequence 0 or 1.
    const Check checks[] = {
        {"booking without its class",
         "SELECT Count(*) FROM Bookings WHERE ClassID NOT IN (SELECT ClassID FROM Classes)"},
        {"booking without its student",
         "SELECT Count(*) FROM Bookings WHERE StudentID NOT IN (SELECT StudentID FROM Students "
         "WHERE Student = 'Y')"},
        {"ledger row without its booking",
         "SELECT Count(*) FROM Payments WHERE BookingID <> 0 AND BookingID NOT IN "
         "(SELECT BookingID FROM Bookings)"},
        {"ledger row of another student than its booking's",
         "SELECT Count(*) FROM Payments P JOIN Bookings B ON B.BookingID = P.BookingID "
         "WHERE P.SID <> B.StudentID"},
        {"joining fee row not marked or of no student",
         "SELECT Count(*) FROM Payments WHERE BookingID = 0 AND (PassportFee <> 1 OR SID NOT IN "
         "(SELECT StudentID FROM Students WHERE Student = 'Y'))"},
        {"child without a family",
         "SELECT Count(*) FROM Students WHERE Student = 'Y' AND Family = 0"},
        {"family member pointing to no family row",
         "SELECT Count(*) FROM Students S WHERE Family <> 0 AND NOT EXISTS (SELECT 1 FROM "
         "Students F WHERE F.StudentID = S.Family AND F.Vendor = 'Y' AND F.Family = 0)"},
        {"booking whose Owing is not the net of its ledger rows",
         "SELECT Count(*) FROM Bookings B WHERE abs(B.Owing - (SELECT "
         "coalesce(Sum(ChargeAmount - Amount - DiscountAmount - DiscountGST), 0) FROM Payments "
         "WHERE BookingID = B.BookingID)) > 0.00005"},
        {"waiting, catch-up or moved booking that owes",
         "SELECT Count(*) FROM Bookings WHERE Status IN ('Waiting', 'Catch Up', 'Moved') AND "
         "Owing <> 0"},
        {"charge row not written as the ledger writes charges",
         "SELECT Count(*) FROM Payments WHERE Type = 'C' AND (Amount <> 0 OR DiscountAmount <> 0 "
         "OR ReceiptNo NOT IN ('Charge', 'Moved'))"},
        {"catch-up without its session",
         "SELECT Count(*) FROM Bookings WHERE (Status = 'Catch Up') <> (SessionNo > 0)"},
        {"cancelled booking without its date",
         "SELECT Count(*) FROM Bookings WHERE (Status = 'Cancelled') <> (CancelDate IS NOT NULL)"},
        {"attendance of no booking or of another student",
         "SELECT Count(*) FROM Attend A LEFT JOIN Bookings B ON B.BookingID = A.BKID "
         "WHERE B.BookingID IS NULL OR B.StudentID <> A.StudentID OR B.Status = 'Waiting'"},
        {"attendance twice for one session",
         "SELECT Count(*) FROM (SELECT BKID, Session FROM Attend GROUP BY BKID, Session "
         "HAVING Count(*) > 1)"},
        {"attendance of a session after the program's last",
         "SELECT Count(*) FROM Attend A JOIN Bookings B ON B.BookingID = A.BKID JOIN Classes C "
         "ON C.ClassID = B.ClassID JOIN Programs P ON P.ProgramID = C.ProgramID "
         "WHERE A.Session < 1 OR A.Session > P.Sessions"},
        {"class of no program, day pattern, class group or pool",
         "SELECT Count(*) FROM Classes WHERE ProgramID NOT IN (SELECT ProgramID FROM Programs) "
         "OR Day NOT IN (SELECT DayName FROM Days) OR Description NOT IN (SELECT Description "
         "FROM ClassGroups) OR PoolArea NOT IN (SELECT AreaID FROM PoolAreas)"},
        {"class without an instructor link",
         "SELECT Count(*) FROM Classes WHERE ClassID NOT IN (SELECT ClassID FROM InstructorLink "
         "WHERE InstructorID IN (SELECT InstructorID FROM Instructors))"},
        {"instructor without a staff row",
         "SELECT Count(*) FROM Instructors WHERE StudentID NOT IN (SELECT StudentID FROM "
         "Students WHERE Employee = 'Y')"},
        {"assessment of no student, level or class",
         "SELECT Count(*) FROM Assessments WHERE StudentID NOT IN (SELECT StudentID FROM "
         "Students) OR LevelID NOT IN (SELECT LevelID FROM Levels) OR ClassID NOT IN (SELECT "
         "ClassID FROM Classes)"},
        {"criterion result of no assessment or not of its level",
         "SELECT Count(*) FROM AssessCrit C LEFT JOIN Assessments A ON A.AssessmentID = "
         "C.AssessmentID WHERE A.AssessmentID IS NULL OR NOT EXISTS (SELECT 1 FROM "
         "LevelCriterion L WHERE L.Level = A.LevelID AND L.CriterionName = C.Text)"},
        {"assessed result that is not its criteria's (achieved only with every one attained)",
         "SELECT Count(*) FROM Assessments A WHERE Processed > 0 AND EXISTS (SELECT 1 FROM "
         "AssessCrit C WHERE C.AssessmentID = A.AssessmentID) AND PassLevel <> (NOT EXISTS "
         "(SELECT 1 FROM AssessCrit C WHERE C.AssessmentID = A.AssessmentID AND Attained = 0))"},
        {"certificate of no stream, or link of no certificate, level or row",
         "SELECT (SELECT Count(*) FROM Cert WHERE StreamID NOT IN (SELECT StreamID FROM "
         "CertificateStream)) + (SELECT Count(*) FROM CertRowLink WHERE CertID NOT IN (SELECT "
         "CertID FROM Cert) OR LevelID NOT IN (SELECT LevelID FROM Levels) OR CertRowID NOT IN "
         "(SELECT CertRowID FROM CertRow) OR ColumnCountFrom NOT IN (0, CertRowID))"},
        {"row entry naming no criterion, or entries not numbered from 0 without gaps",
         "SELECT (SELECT Count(*) FROM CertCrit WHERE LevelCritID NOT IN (SELECT LevelCritID FROM "
         "LevelCriterion)) + (SELECT Count(*) FROM (SELECT CertRowID FROM CertCrit GROUP BY "
         "CertRowID HAVING Max(Sequence) <> Count(*) - 1 OR Min(Sequence) <> 0))"},
        {"level without links for both results and both blocks",
         "SELECT Count(*) FROM Levels L WHERE (SELECT Count(*) FROM CertRowLink K WHERE "
         "K.LevelID = L.LevelID AND K.IncludeWhen IN (0, 1) AND K.Sequence IN (0, 1)) <> 4"},
        // Banked 1 is the mark a reversal leaves: the receipt then refuses to be reversed.
        {"payment marked reversed without its reversal row",
         "SELECT Count(*) FROM Payments P WHERE Banked = 1 AND NOT EXISTS (SELECT 1 FROM "
         "Payments R WHERE R.ReceiptNo = 'Reversal' AND R.BookingID = P.BookingID AND R.SID = "
         "P.SID AND R.Amount = -P.Amount)"},
        {"payment of an unknown method",
         "SELECT Count(*) FROM Payments WHERE Type = 'P' AND ReceiptNo NOT IN ('', 'Moved') AND "
         "Method NOT IN (SELECT PaymentType FROM BankLink)"},
    };
    // EXPECT lets the loop go on, so one run lists all the broken rules.
    for (const Check &c : checks)
        EXPECT_EQ(db.count(c.sql), 0) << c.what;

    // Every status a booking can be in is there, and the ledger as a whole adds up.
    EXPECT_EQ(db.column("SELECT DISTINCT Status FROM Bookings ORDER BY Status"),
              QStringList({"Cancelled", "Catch Up", "Confirmed", "Moved", "No Show", "Tentative",
                           "Waiting"}));
    // The query yields the comparison itself, 0 for equal and 1 for different, after rounding to 4
    // decimals. Joining fees are left out because no booking's Owing includes them.
    EXPECT_EQ(db.count("SELECT round((SELECT Sum(ChargeAmount - Amount - DiscountAmount - "
                       "DiscountGST) FROM Payments WHERE BookingID <> 0) - (SELECT Sum(Owing) "
                       "FROM Bookings), 4) <> 0"),
              0);
    // Without discounts in the data, the discount terms in the sums above would be tested on zeros
    // alone.
    EXPECT_GT(db.count("SELECT Count(*) FROM Payments WHERE DiscountAmount > 0"), 0);
    EXPECT_GT(db.count("SELECT Count(*) FROM Bookings WHERE Owing < 0"), 0); // credits held
}

// Each payment taken has a receipt number of its own, as the payment window gives one:
// a receipt reprinted shows that payment alone. Numbers rise with the days of a term,
// and the next automatic number follows the last.
TEST_F(SampleFile, EachPaymentHasItsOwnReceiptNumber)
{
    const RawFile db(s_path);
    // Shared by the two queries below, so that the rows proved to exist are the same ones whose
    // numbers are then examined. Rows marked 'Moved' carry that word in place of a number.
    const char *const taken = "Type = 'P' AND Amount <> 0 AND ReceiptNo <> 'Moved'";
    // Guards the checks that follow: on a file with hardly any payments, they would find no
    // offenders and prove nothing.
    EXPECT_GT(db.count(QByteArray("SELECT Count(*) FROM Payments WHERE ") + taken), 100);
    // The number must survive the trip to integer and back: "12" gives 12 and again "12", while
    // "012" comes back as "12" and is caught. A word casts to 0 and fails the test for less than
    // 1.
    EXPECT_EQ(db.count(QByteArray("SELECT Count(*) FROM Payments WHERE ") + taken +
                       " AND (ReceiptNo IS NULL OR CAST(ReceiptNo AS INTEGER) < 1 OR "
                       "CAST(CAST(ReceiptNo AS INTEGER) AS TEXT) <> ReceiptNo)"),
              0);
    EXPECT_EQ(
        db.count("SELECT Count(*) FROM (SELECT ReceiptNo FROM Payments WHERE Type = 'P' "
                 "AND ReceiptNo NOT IN ('', 'Moved') GROUP BY ReceiptNo HAVING Count(*) > 1)"),
        0);
    // Within this term (program 2) a later number is never an earlier day.
    EXPECT_EQ(
        db.count("SELECT Count(*) FROM Payments A JOIN Payments B ON "
                 "CAST(B.ReceiptNo AS INTEGER) = CAST(A.ReceiptNo AS INTEGER) + 1 "
                 "JOIN Bookings K ON K.BookingID = A.BookingID JOIN Classes C ON "
                 "C.ClassID = K.ClassID JOIN Bookings L ON L.BookingID = B.BookingID "
                 "JOIN Classes D ON D.ClassID = L.ClassID WHERE C.ProgramID = 2 AND "
                 "D.ProgramID = 2 AND A.Type = 'P' AND B.Type = 'P' AND A.ReceiptNo "
                 "NOT IN ('', 'Moved') AND B.ReceiptNo NOT IN ('', 'Moved') AND B.Date < A.Date"),
        0);
    // The cast matters, as the numbers are stored as text: compared as text "99" is greater than
    // "100", and the highest number would come out wrong.
    EXPECT_EQ(db.count("SELECT NextReceiptNo FROM CentreInfo"),
              db.count("SELECT Max(CAST(ReceiptNo AS INTEGER)) FROM Payments WHERE Type = 'P' "
                       "AND ReceiptNo NOT IN ('', 'Moved')") +
                  1);
}

// What the class-grouped lists show is there: alerts of both kinds and booking notes,
// passports held and out, and current bookings of this term without any attendance
// (tentative ones), besides no-shows without attendance.
TEST_F(SampleFile, HoldsWhatTheListsShow)
{
    const RawFile db(s_path);
    // Each query must find at least one row. char(13, 10) is the CR LF pair, so the last one finds
    // notes with a line break inside.
    const char *const present[] = {
        "SELECT Count(*) FROM Students WHERE Student = 'Y' AND Notes <> ''",
        "SELECT Count(*) FROM Students WHERE Student = 'Y' AND InternalNotes <> ''",
        "SELECT Count(*) FROM Bookings WHERE Notes <> '' AND Status IN ('Confirmed', 'Tentative')",
        "SELECT Count(*) FROM Students WHERE Student = 'Y' AND Issued = 1",
        "SELECT Count(*) FROM Students WHERE Student = 'Y' AND Issued = 2",
        "SELECT Count(*) FROM Students WHERE Student = 'Y' AND Issued = 0",
        "SELECT Count(*) FROM Bookings B JOIN Classes C ON C.ClassID = B.ClassID WHERE "
        "C.ProgramID = 2 AND B.Status IN ('Confirmed', 'Tentative') AND NOT EXISTS (SELECT 1 "
        "FROM Attend WHERE BKID = B.BookingID)",
        // Class notes, some of several lines.
        "SELECT Count(*) FROM Classes WHERE Notes LIKE '%' || char(13, 10) || '%'",
    };
    // The query itself is the failure message, as these entries have no description of their own.
    for (const char *sql : present)
        EXPECT_GT(db.count(sql), 0) << sql;
    // About one class in ten has notes.
    const qint64 classes = db.count("SELECT Count(*) FROM Classes");
    // The bounds are a twentieth and a fifth of the classes: with 80 classes, 4 to 16 may have
    // notes. Multiplying the smaller number avoids the rounding of an integer division.
    const qint64 withNotes = db.count("SELECT Count(*) FROM Classes WHERE Notes <> ''");
    EXPECT_GE(withNotes * 20, classes);
    EXPECT_LE(withNotes * 5, classes);
    // The other half of the rule: tentative and no-show bookings must have no attendance at all,
    // not just some of them.
    EXPECT_EQ(db.count("SELECT Count(*) FROM Attend A JOIN Bookings B ON B.BookingID = A.BKID "
                       "WHERE B.Status IN ('Tentative', 'No Show')"),
              0);
}

TEST_F(SampleFile, IsASmallCentreOfThisTermAndTheLast)
{
    const RawFile db(s_path);
    EXPECT_EQ(db.count("SELECT Count(*) FROM Programs"), 2);
    EXPECT_EQ(db.count("SELECT Count(*) FROM Classes WHERE ProgramID = 2"), 40);
    // Most classes show the booking status panel; a few keep the waiting-list look.
    EXPECT_EQ(db.count("SELECT Count(*) FROM Classes WHERE ProgramID = 2 AND WaitingList = 1"), 4);
    // The 4 and the 36 add up to the 40 classes above, so no class of the term holds another value
    // in WaitingList.
    EXPECT_EQ(db.count("SELECT Count(*) FROM Classes WHERE ProgramID = 2 AND WaitingList = 0"), 36);
    // A range, not an exact number, so that the generator can change in detail while the centre
    // stays small.
    const qint64 children = db.count("SELECT Count(*) FROM Students WHERE Student = 'Y'");
    EXPECT_GE(children, 200);
    EXPECT_LE(children, 500);
    // The fixed day lies in the current term's fourth week.
    const QDate today = SampleData::Options::FixedToday();
    // The first ten characters are the date, whatever time follows. If they cannot be read, the
    // date is invalid, daysTo() returns 0 and the check for at least 21 fails.
    const QDate start = QDate::fromString(
        db.scalar("SELECT StartDate FROM Programs WHERE ProgramID = 2").left(10), Qt::ISODate);
    // Days 21 to 27 after the start are the fourth week. For a fixed day of 2026-08-19 the term
    // has to start between 2026-07-23 and 2026-07-29.
    EXPECT_GE(start.daysTo(today), 21);
    EXPECT_LT(start.daysTo(today), 28);
    EXPECT_EQ(db.scalar("SELECT CentreName FROM CentreInfo"), "Bluewater Swim School");
    EXPECT_EQ(db.scalar("SELECT DefaultProgramName FROM CentreInfo"),
              db.scalar("SELECT Program FROM Programs WHERE ProgramID = 2"));
    // Nothing is dated after the day the file was made for.
    EXPECT_EQ(db.count("SELECT Count(*) FROM Payments WHERE Date > '" +
                       today.toString(Qt::ISODate).toUtf8() + "'"),
              0);
}

TEST_F(SampleFile, HoldsACertificateLayoutForItsLevels)
{
    const RawFile db(s_path);
    // Joining the two columns checks in one comparison that there is a single stream, its name and
    // its limit of 10 skills, the same number of Pass and NextA pairs the certificate template is
    // tested for below.
    EXPECT_EQ(db.column("SELECT Description || '/' || MaxCompetencies FROM CertificateStream"),
              QStringList({"Learn to Swim/10"}));
    EXPECT_EQ(db.count("SELECT Count(*) FROM Cert"), db.count("SELECT Count(*) FROM Levels"));
    // An achieved level's NextA block shows the next level's skills as still to do.
    EXPECT_EQ(db.count("SELECT Count(*) FROM CertRowLink WHERE UseCustomValue = 1"),
              db.count("SELECT Count(*) FROM Levels"));
    // The custom value belongs to one kind of link: the second block (Sequence 1) of an achieved
    // level (IncludeWhen 1), with the value 0. With the count above, that allows as many such
    // links as there are levels.
    EXPECT_EQ(db.count("SELECT Count(*) FROM CertRowLink WHERE UseCustomValue = 1 AND "
                       "(IncludeWhen <> 1 OR Sequence <> 1 OR CustomValue <> 0)"),
              0);
}

// Opens the written template as the zip archive it is, and compares the merge fields in its main
// document part, in order, with the expected column names. A field renamed on one side would no
// longer be filled in a mail merge.
TEST(SampleData, TheSampleCertificateTemplateNamesTheDataFileColumns)
{
    ovix::test::TempDir dir;
    const QString path = dir.file("Sample certificate.dotx");
    ASSERT_TRUE(SampleData::WriteSampleCertificateTemplate(path));
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    ASSERT_TRUE(zip);
    zip_stat_t st;
    ASSERT_EQ(zip_stat(zip, "word/document.xml", 0, &st), 0);
    // The size from zip_stat is the uncompressed one, so a single read can fill the string with
    // the whole part.
    std::string doc(st.size, '\0');
    zip_file_t *f = zip_fopen(zip, "word/document.xml", 0);
    zip_fread(f, doc.data(), st.size);
    zip_fclose(f);
    // zip_name_locate returns an index, so 0 means that the content types part is the first entry
    // of the archive, not merely that it is there.
    EXPECT_EQ(zip_name_locate(zip, "[Content_Types].xml", 0), 0);
    zip_close(zip);
    QStringList fields;
    // The name is captured up to the blank after it, so each field instruction has to have a space
    // following its name.
    const QRegularExpression merge(QStringLiteral("MERGEFIELD (\\w+) "));
    for (auto m = merge.globalMatch(QString::fromStdString(doc)); m.hasNext();)
        fields << m.next().captured(1);
    // The order counts: Name, then Pass1, NextA1, Pass2, NextA2 and so on to NextA10, then the
    // last three, 24 fields in all.
    QStringList expected = {"Name"};
    for (int k = 1; k <= 10; ++k)
        expected << QStringLiteral("Pass%1").arg(k) << QStringLiteral("NextA%1").arg(k);
    expected << "Comment" << "Instructor" << "Cert";
    EXPECT_EQ(fields, expected);
}

// Benchmarks and tests can count on the same data only if nothing but the options decides the
// content. The dumps compare rows, not bytes, so differences in how the file is laid out do not
// matter.
TEST(SampleData, OneSeedGivesOneFile)
{
    ovix::test::TempDir dir;
    SampleData::Options options;
    options.seed = 7;
    SampleData::Generate(dir.file("a.mdb"), options);
    SampleData::Generate(dir.file("b.mdb"), options);
    options.seed = 8;
    SampleData::Generate(dir.file("c.mdb"), options);
    const auto a = RawFile(dir.file("a.mdb")).dump();
    EXPECT_EQ(a, RawFile(dir.file("b.mdb")).dump());
    // A different seed must give different rows; otherwise the equality above would also hold for
    // a generator that ignores the seed.
    EXPECT_NE(a, RawFile(dir.file("c.mdb")).dump());
    // The whole folder is listed to show that generating leaves no journal or other working file
    // beside the result.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.mdb", "b.mdb", "c.mdb"}));
}

TEST(SampleData, InstallWritesTheFileOnlyWhenMissing)
{
    ovix::test::TempDir dir;
    // This folder does not exist yet, so the first call has to create it as well as the file.
    const QString folder = dir.path() + "/appdata";
    const QString path = SampleData::InstallSampleFile(folder);
    ASSERT_EQ(path, folder + "/sample.mdb");
    // Dated around the real day: the current term started three to four weeks ago.
    const QDate start = QDate::fromString(
        RawFile(path).scalar("SELECT Max(StartDate) FROM Programs").left(10), Qt::ISODate);
    EXPECT_GE(start.daysTo(QDate::currentDate()), 21);
    EXPECT_LT(start.daysTo(QDate::currentDate()), 28);

    // A file that is there is kept as it is.
    QFile::remove(path);
    // Text that is no database at all: were the file generated again, opened or repaired, these
    // four letters would not survive.
    dir.write("appdata/sample.mdb", "kept");
    // The path comes back for an existing file too, so a caller need not tell the two cases apart.
    EXPECT_EQ(SampleData::InstallSampleFile(folder), path);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
}

TEST(SampleData, AFileThatCannotBeWrittenGivesNoPath)
{
    ovix::test::TempDir dir;
    // An ordinary file takes the name of the folder, so nothing can be created beneath it.
    dir.write("blocked", "a file where the folder should be");
    EXPECT_EQ(SampleData::InstallSampleFile(dir.file("blocked")), QString());
    // The failed attempt must leave no partial file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"blocked"}));
}

TEST(SampleData, TheCommandDatesAPracticeFileTheDayItIsMadeAndABenchmarkFileTheFixedDay)
{
    ovix::test::TempDir dir;
    // Without --today the file is dated by the real day. The second case ties the date written on
    // the command line to FixedToday(), and the third shows that another day is followed as well.
    const struct
    {
        QStringList args;
        QDate today;
    } cases[] = {
        {{"--size", "sample"}, QDate::currentDate()},
        {{"--size", "sample", "--today", "2026-08-19"}, SampleData::Options::FixedToday()},
        {{"--size", "sample", "--today", "2025-03-03"}, QDate(2025, 3, 3)},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // A new name for each case, made1.mdb to made3.mdb, so that no case can pass by reading
        // the file of the one before.
        const QString out = dir.file(QStringLiteral("made%1.mdb").arg(++n));
        QProcess tool;
        tool.start(QStringLiteral(OVIXGEN_PATH), c.args + QStringList{out});
        // ASSERT ends the test here, since without a finished tool there is no file to read; the
        // trace above tells which arguments were in use.
        ASSERT_TRUE(tool.waitForFinished(ovix::test::ProcessWaitMs));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        // The current term started three to four weeks before the file's day.
        const QDate start = QDate::fromString(
            RawFile(out).scalar("SELECT Max(StartDate) FROM Programs").left(10), Qt::ISODate);
        EXPECT_GE(start.daysTo(c.today), 21);
        EXPECT_LT(start.daysTo(c.today), 28);
    }
}
