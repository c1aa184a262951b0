/*
 * Gives tests a working data file and returns the program's globals to their former state
 * afterwards. Opening saves the globals once, creates the file from the template, points the
 * globals at it and connects; closing disconnects, blanks the globals and lets the saved values go
 * back. The saved state lives in one static holder shared by the two. The remaining helpers work
 * on the program's global connection, so a data file must be open before statements are run or old
 * data is filled in.
 */
#include "templatedatafile.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/structure.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"

#include <QDir>
#include <QLocale>
#include <memory>

namespace ovix::test {

namespace {

// What OpenTemplateDataFile found, put back by CloseTemplateDataFile.
std::unique_ptr<Restore> &keptGlobals()
{
    // Null means that nothing is saved at the moment; opening fills the holder and closing empties
    // it, and both test or reset it through this reference.
    static std::unique_ptr<Restore> kept;
    return kept;
}

} // namespace

void KeepProgramGlobals(Restore &restore)
{
    restore.keep(Global::DateFormat)
        .keep(Global::DatabaseType)
        .keep(Global::CurrentUserId)
        .keep(Global::CurrentDataFile);
    // The init-captures read the present values while the undo is being registered, not when it
    // runs, so this function must be called before a test changes any of them.
    restore.undo([pattern = vb::ShortDateFormat()] { vb::SetShortDateFormat(pattern); });
    restore.undo([symbol = vb::DecimalSeparator()] { vb::SetDecimalSeparator(symbol); });
    restore.undo([locale = QLocale()] { QLocale::setDefault(locale); });
    GlobalSettings &settings = Global::CentreSettings();
    restore.undo([&settings, folder = settings.DataFilesDirectory(),
                  name = settings.ApplicationName(), shortName = settings.ShortAppName()] {
        settings.setDataFilesDirectory(folder);
        settings.setApplicationName(name);
        settings.setShortAppName(shortName);
    });
}

QString OpenTemplateDataFile(const QString &folder)
{
    // A second open without a close between keeps the first saved state; saving again would record
    // the test's own values as the ones to go back to.
    if (!keptGlobals()) {
        keptGlobals() = std::make_unique<Restore>();
        KeepProgramGlobals(*keptGlobals());
    }
    const QString dataFile = QDir(folder).filePath(QStringLiteral("default.mdb"));
    imodStructure::CreateTemplate(dataFile);
    Global::DatabaseType = QStringLiteral("Jet");
    Global::CurrentDataFile = QStringLiteral("default.mdb");
    // The folder, file name and adapter are set before the settings are loaded at the end, so the
    // load runs with the globals and the connection already on the new file.
    Global::CentreSettings().setDataFilesDirectory(folder);
    Global::CentreSettings().setApplicationName(QStringLiteral("Ovixian"));
    Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
    Global::LoadGlobalSettings();
    return dataFile;
}

void CloseTemplateDataFile()
{
    // The connection goes first, while the globals still describe the file it is open on.
    Global::DropDbConnection();
    // Clearing has to come before the reset below, which puts the saved values back; in the other
    // order the clearing would wipe them. When nothing was saved, the reset does nothing and the
    // globals simply stay empty.
    Global::DatabaseType.clear();
    Global::CurrentUserId.clear();
    Global::CurrentDataFile.clear();
    Global::CentreSettings().setDataFilesDirectory({});
    keptGlobals().reset();
}

void FillOldDataFile()
{
    auto &db = Global::DbConnection();
    for (const auto &t : imodStructure::Tables()) {
        // Tables marked as added are left out, since the file should look as it did before they
        // existed.
        if (t.added)
            continue;
        db.execute(imodStructure::CreateTableSql(t, true));
        for (const QString &sql : imodStructure::CreateIndexSql(t, true))
            db.execute(sql);
    }
    // The statements run in this order, with columns added before the rows that use them: MinAge
    // must exist before the ClassGroups insert. Rows refer to each other by number, counting on
    // keys that start at 1 in the order of insertion, so 'Level 1' with ProgramID 1 belongs to
    // 'Term 1' and 'Level 2' to 'Undated'. Inserting a row in between would shift those links.
    for (const char *sql : {
             "ALTER TABLE ClassGroups ADD COLUMN MinAge INT",
             "ALTER TABLE ClassGroups ADD COLUMN MaxAge INT",
             "ALTER TABLE ClassGroups ADD COLUMN DisplayUnit NVARCHAR(10)",
             "ALTER TABLE Classes ADD COLUMN FinishTime DATE",
             "ALTER TABLE Students ADD COLUMN ThankYouCardSent NVARCHAR(1)",
             "ALTER TABLE Students ADD COLUMN SchoolCode NVARCHAR(10)",
             // Postcodes were longer before the narrowing of the version 62b block.
             "ALTER TABLE Students ALTER COLUMN Postcode NVARCHAR(10)",
             "INSERT INTO CentreInfo (CentreName, Postcode) VALUES ('Old Pool', '4000')",
             "INSERT INTO Users (UserID, Name, Password, Admin) VALUES ('bob', 'Bob', 'x', 1)",
             "INSERT INTO Programs (Program, StartDate) VALUES ('Term 1', #2009-02-01#)",
             "INSERT INTO Programs (Program, TaxCode) VALUES ('Undated', 'GST')",
             "INSERT INTO Classes (Description, ProgramID, InstructorID, [Day]) "
             "VALUES ('Level 1', 1, 7, 'Monday')",
             "INSERT INTO Classes (Description, ProgramID, InstructorID, [Day]) "
             "VALUES ('Level 2', 2, 0, 'Tuesday')",
             "INSERT INTO ClassGroups (Description, MinAge) VALUES ('Level 1', 3)",
             "INSERT INTO Levels (Description) VALUES ('Level 1')",
             "INSERT INTO WaterTesting (pH) VALUES (7.2)",
             "INSERT INTO Instructors (StudentID, UserID) VALUES (6, 'bob')",
             "INSERT INTO QualRec (InstructorID, Qualification) VALUES (1, 'Swim teacher')",
             "INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) "
             "VALUES ('GST', 'Goods and Services Tax', 10)",
         })
        db.execute(QLatin1String(sql));
    // Without a WHERE this reaches both programs, so 'Term 1', inserted without a tax code, gets
    // 'GST' as well.
    db.execute("UPDATE Programs SET TaxCode = 'GST'");
    // Students: 1 the centre itself; 2 and 3 share a phone; 4 has a phone with quotes;
    // 5 has no phone; 6 is an instructor.
    const char *const students[][5] = {
        {"Centre", "Row", "", "", "Y"},
        {"Tom", "Lee", "555 1234", "Ann & Bob Lee", "Y"},
        {"Sue", "Lee", "555 1234", "", "Y"},
        {"Max", "O'Neil", "55'5 \"9\"", "Smith", "Y"},
        {"Ned", "Nobody", "", "Some Parent", "Y"},
        {"Ian", "Teacher", "", "", "N"},
    };
    // Last names and phones have their single quotes doubled for SQL, so O'Neil is written as
    // O''Neil. The other fields go in as they stand and must hold no single quote.
    for (const auto &s : students)
        db.execute(QString("INSERT INTO Students ([First Name], [Last Name], [Home Phone], "
                           "[Parents Name], Student, Address, Postcode) VALUES ('%1', '%2', "
                           "'%3', '%4', '%5', '1 Pool St', '4000')")
                       .arg(QString(s[0]), QString(s[1]).replace("'", "''"),
                            QString(s[2]).replace("'", "''"), QString(s[3]), QString(s[4])));
    db.execute("INSERT INTO Bookings (StudentID, ClassID, Status) VALUES (2, 1, 'Confirmed')");
    // Uses the column's present name, so it has to run before the rename at the end.
    db.execute("INSERT INTO Payments (BookingID, Amount, DepositAccount) VALUES (1, 20, "
               "'11100')");
    db.execute("INSERT INTO Payments (BookingID, Amount) VALUES (99, 5)");
    // Older files spell the deposit account's column so.
    db.renameColumn("Payments", "DepositAccount", "DepositAccout");
}

void Exec(const QString &sql)
{
    Global::DbConnection().execute(sql);
}

// Reads over the program's own connection; further rows and columns are ignored.
QVariant FirstValue(const QString &sql)
{
    jet::Recordset rs(Global::DbConnection(), sql);
    return rs.eof() ? QVariant() : rs.value(0);
}

void ShortenLockWait(Restore &restore, const QString &dataFile, int milliseconds)
{
    // The old wait is read and its undo registered before the new one is set, so what goes back is
    // the value found here. The undo resets the wait alone and does not reopen the connection.
    const int wait = jet::busyTimeout();
    restore.undo([wait] { jet::setBusyTimeout(wait); });
    jet::setBusyTimeout(milliseconds);
    // The open connection is dropped and made anew after the wait has changed, so that the new one
    // starts with the short wait.
    Global::DropDbConnection();
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
}

} // namespace ovix::test
