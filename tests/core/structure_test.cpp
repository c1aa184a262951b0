/*
 * Checks the table definitions of a new data file and the template file built from them. The first
 * test looks at the definitions in memory; the others make a real file through InstallTemplate or
 * CreateTemplate, and two of them open it with a Jet connection to compare its columns, starting
 * rows and unique keys. The last test covers creation that fails. Paths come from the fixture's
 * own folder, so the tests do not share files.
 */
#include "core/structure.h"
#include "datafile.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/jet/sql/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace imodStructure;

namespace {

// Gives the first column of the first row, or an invalid QVariant when the query finds no row.
// Both that and a database Null answer true to isNull(), and toInt() makes 0 of both, so a caller
// that must tell them apart has to check the row count as well.
QVariant scalar(jet::Connection &db, const QString &sql)
{
    jet::Recordset rs(db, sql);
    return rs.eof() ? QVariant() : rs.value(0);
}

// Runs a statement and gives 0 on success or the number of the jet::Error it raised. Exceptions of
// other types pass through and fail the test.
long failureOf(jet::Connection &db, const QString &sql)
{
    try {
        db.execute(sql);
        return 0;
    } catch (const jet::Error &e) {
        return e.number();
    }
}

} // namespace

using Template = DataFileTest;

// Positions count from 0. A column inserted or moved in the middle of a table shifts those after
// it, and code that reads by position would then get the wrong field without an error.
TEST_F(Template, PositionsThatWindowsReadAreWhereTheyExpectThem)
{
    const struct
    {
        const char *table;
        int position;
        const char *column;
    } cases[] = {
        {"CentreInfo", 0, "CentreName"},
        {"CentreInfo", 35, "DataVersion"},
        {"CentreInfo", 65, "EmailAuthentication"},
        {"Users", 57, "NewBooking"},
        {"Users", 76, "Discounts"},
        {"Programs", 17, "AmountOverdue"},
        {"Classes", 15, "Notes"},
        {"Classes", 18, "DurationMins"},
        {"Students", 9, "Home Phone"},
        {"Students", 16, "DetailsFormCompleted"},
        {"Students", 17, "Student"},
        {"Students", 18, "Employee"},
        {"Students", 21, "InternalNotes"},
        {"Students", 22, "StaffNotes"},
        {"Students", 25, "Family"},
        {"Bookings", 8, "CancelDate"},
        {"Payments", 16, "DepositAccount"},
        {"Payments", 24, "SessionNo"},
        {"Attend", 1, "BKID"},
        {"Attend", 3, "StudentID"},
        {"Attend", 4, "Status"},
        {"ClassGroups", 3, "MaxInClass"},
        {"Levels", 6, "Stream"},
        {"QualRec", 4, "Expires"},
        {"QualRec", 7, "Inactive"},
        {"TaxCode", 2, "TaxPercentage"},
        {"WaterTesting", 17, "Temperature"},
        {"Assessments", 11, "CertificateComment"},
        {"Companies", 9, "Notes"},
        {"PoolAreas", 1, "AreaName"},
    };
    for (const auto &c : cases) {
        const TableDef *t = FindTable(QLatin1String(c.table));
        // These two assertions end the test before a null table or a position past the end is used
        // below.
        ASSERT_NE(t, nullptr) << c.table;
        ASSERT_LT(size_t(c.position), t->columns.size()) << c.table;
        EXPECT_EQ(t->columns[size_t(c.position)].name, QLatin1String(c.column))
            << c.table << " " << c.position;
    }
    // The counts pin the end of a table: a column added after the last one would pass the position
    // checks above. CentreInfo has 66 columns, so its position 65 is the last.
    const struct
    {
        const char *table;
        size_t count;
    } counts[] = {{"CentreInfo", 66},   {"Users", 77},      {"Payments", 28},
                  {"Programs", 18},     {"Bookings", 12},   {"Levels", 7},
                  {"WaterTesting", 18}, {"Instructors", 4}, {"Companies", 10}};
    for (const auto &c : counts)
        EXPECT_EQ(FindTable(QLatin1String(c.table))->columns.size(), c.count) << c.table;
}

TEST_F(Template, IsInstalledOnceWithTheRowsANewFileStartsWith)
{
    const QString path = InstallTemplate();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(path, dir.path() + "/home/new.md_");
    // No file under the working name may remain once the template has its final name.
    EXPECT_FALSE(QFile::exists(path + ".part"));

    // Installed only when missing: an existing template is left alone.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Taken before the second call, so that a rewrite of the file would show as a later time.
    const QDateTime written = QFileInfo(path).lastModified();
    EXPECT_EQ(InstallTemplate(), path);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);

    jet::Connection db(jet::connectionStringFor(path));
    db.open();
    for (const TableDef &t : Tables()) {
        std::vector<jet::Column> columns = db.columns(t.name);
        // Must hold before the loop, which uses one index for both lists. The names are then
        // compared in order, so the file has to keep the positions of the definitions.
        ASSERT_EQ(columns.size(), t.columns.size()) << qPrintable(t.name);
        for (size_t i = 0; i < columns.size(); ++i)
            EXPECT_EQ(columns[i].name, t.columns[i].name) << qPrintable(t.name);
    }
    EXPECT_EQ(scalar(db, "SELECT CentreName FROM CentreInfo").toString(), "New Ovix User");
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM CentreInfo").toInt(), 1);
    EXPECT_EQ(scalar(db, "SELECT DataVersion FROM CentreInfo").toString(), "6.2");
    // Stands for a Null in the row, not a missing row, because the count above has shown that
    // there is one.
    EXPECT_TRUE(scalar(db, "SELECT Updated58 FROM CentreInfo").isNull());
    EXPECT_EQ(scalar(db, "SELECT Updated62c FROM CentreInfo").toInt(), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM Days").toInt(), 11);
    EXPECT_EQ(scalar(db, "SELECT Sequence FROM Days WHERE DayName = 'Other'").toInt(), 10);
    EXPECT_EQ(scalar(db, "SELECT ActivityName FROM Activities").toString(), "Learn to Swim");
    EXPECT_EQ(scalar(db, "SELECT AreaID FROM PoolAreas WHERE AreaName = 'Main Pool'").toInt(), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM Discounts").toInt(), 7);
    EXPECT_EQ(scalar(db, "SELECT Name FROM Users WHERE UserID = 'i'").toString(), "Default User");
    EXPECT_EQ(scalar(db, "SELECT Discounts FROM Users WHERE UserID = 'a'").toInt(), 1);
    EXPECT_EQ(scalar(db, "SELECT TaxPercentage FROM TaxCode WHERE TaxCode = 'GST'").toInt(), 10);
}

TEST_F(Template, RefusesDuplicatesThatWindowsReportAsSuch)
{
    const QString path = dir.file("template.mdb");
    CreateTemplate(path);
    jet::Connection db(jet::connectionStringFor(path));
    db.open();
    // In each entry the last statement must be refused, and those before it put in the row it
    // clashes with. An entry with one statement clashes with a row already there: 'gst' and 'I'
    // differ from the template's keys in case alone. The last entry depends on the third, which
    // has added an account named 'Bank'.
    const char *const duplicates[] = {
        "INSERT INTO TaxCode (TaxCode, Description) VALUES ('gst', 'Another')",
        "INSERT INTO Users (UserID, Name) VALUES ('I', 'Second')",
        "INSERT INTO Accounts (AccountNo, Name) VALUES ('1', 'Bank'); "
        "INSERT INTO Accounts (AccountNo, Name) VALUES ('1', 'Other')",
        "INSERT INTO Levels (Description) VALUES ('Level 1'); "
        "INSERT INTO Levels (Description) VALUES ('LEVEL 1')",
        "INSERT INTO BankLink (PaymentType) VALUES ('Cash'); "
        "INSERT INTO BankLink (PaymentType) VALUES ('Cash')",
        "INSERT INTO Accounts (AccountNo, Name) VALUES ('2', 'Bank')",
    };
    for (const char *sql : duplicates) {
        // The split is on a semicolon and a space, so no value in the statements may contain that
        // pair.
        const QStringList statements = QString::fromLatin1(sql).split("; ");
        // Runs all but the last statement: none for an entry of one, the first for an entry of
        // two.
        for (int i = 0; i + 1 < statements.size(); ++i)
            ASSERT_EQ(failureOf(db, statements[i]), 0) << statements[i].toStdString();
        EXPECT_EQ(failureOf(db, statements.last()), jet::err::Unspecified) << sql;
    }
    // Names that may repeat.
    EXPECT_EQ(failureOf(db, "INSERT INTO Discounts (DiscountName) VALUES ('Staff discount')"), 0);
    EXPECT_EQ(failureOf(db, "INSERT INTO TaxCode (TaxCode, Description) VALUES ('XYZ', 'GST Free')"),
              0);
}

// A file that cannot be made, or cannot be put at its name, is told with the system's reason
// and leaves nothing behind.
TEST_F(Template, IsNotLeftHalfMadeWhenItCannotBeWritten)
{
    // A folder with a file in it takes the target name, so a finished file cannot be moved over
    // it.
    QDir().mkpath(dir.file("taken.md_"));
    dir.write("taken.md_/inside.txt", "a folder holds the name");
    const struct
    {
        // An empty description means that the wording of the error is not compared.
        QString path, description;
    } cases[] = {
        {dir.file("missing-folder/new.md_"), ""},
        {dir.file("taken.md_"),
         "The file '" + dir.file("taken.md_") + "' could not be written (Is a directory)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            CreateTemplate(c.path);
            // ADD_FAILURE does not leave the test as FAIL would, so the checks for leftovers below
            // still run.
            ADD_FAILURE() << "written";
        } catch (const jet::Error &e) {
            if (!c.description.isEmpty())
                EXPECT_EQ(e.description().toStdString(), c.description.toStdString());
        }
        // Asks for a plain file rather than mere existence, since in the second case the folder
        // rightly keeps the name.
        EXPECT_FALSE(QFileInfo(c.path).isFile());
        // Looks in the target's parent folder for working files. Where that folder does not exist,
        // the list is empty as well.
        EXPECT_EQ(QDir(QFileInfo(c.path).path()).entryList({"*.part*"}, QDir::Files),
                  QStringList());
    }
}
