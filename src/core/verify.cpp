// The structure check that runs at every open of a data file, and its automatic backup.
#include "upgrade.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalpaths.h"
#include "core/imodvista.h"
#include "core/readinranges.h"
#include "core/structure.h"
#include "core/upgradesupport.h"
#include "platform/jet/groupsizes.h"
#include "platform/jet/recordset.h"
#include "platform/os/folders.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/events.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <memory>

namespace imodData {

using detail::Failure;

namespace {

CaptionWriter &captionWriter()
{
    static CaptionWriter writer;
    return writer;
}

std::function<void(int)> &programEnd()
{
    static std::function<void(int)> end = [](int code) { QCoreApplication::exit(code); };
    return end;
}

// A check query that could not run: the verification stops with 91.
struct CheckFailed
{
    Failure failure;
};

// The errors of the run's own connection that are passed over; never a lock of another
// workstation nor a failure of the file, which the same number may stand for.
bool ignorable(const jet::Error &e)
{
    const long number = e.number();
    return (number == jet::err::Unspecified || number == jet::err::SyntaxError ||
            number == jet::err::NoSuchTable || number == jet::err::ColumnExists) &&
           detail::passable(e);
}

class Run
{
public:
    explicit Run(jet::Connection &own)
        : m_own(own)
    {}

    // True when the query gives fewer than n columns.
    bool fewerColumns(const QString &sql, int n)
    {
        try {
            return m_own.columnCount(sql) < n;
        } catch (const jet::Error &e) {
            throw CheckFailed{{e.number(), e.description()}};
        }
    }

    // Runs a query and closes it.
    void touch(const QString &sql)
    {
        try {
            jet::Recordset rs(m_own, sql);
            rs.close();
        } catch (const jet::Error &e) {
            if (!ignorable(e))
                throw;
        }
    }

    // Gives each payment the student of its booking where the two differ; true when every
    // range was weighed. The payments are weighed by ranges of their bookings' keys, each
    // range a short reading statement of its own that the index of the payments' bookings
    // and students serves (the bookings found by their key), and a range is written, in a
    // short transaction of its own, only when it holds payments to put right. A reader
    // holds up the other workstations' saves, and a range costs its statements' requests
    // to the file whatever its size (over a slow link, most of its time; the pages of a
    // range are fetched side by side before it, jet::Connection::readAhead): the ranges are
    // sized by their time per booking over that fixed cost (jet::PieceSizes), starting
    // small, each holding the file about RangeHoldMs or twice the fixed cost where that
    // is more, their waits for the others not counted (jet::HeldClock); before each range
    // the saves that wait go first, and the program answers.
    bool linkPaymentsToStudents()
    {
        constexpr int FirstRange = 10; // booking keys
        constexpr int RangeHoldMs = 100;
        constexpr int MostPagesAhead = 512; // 2 MB of pages of 4 KB
        const QString update = QStringLiteral(
            "UPDATE Bookings INNER JOIN Payments ON Bookings.BookingID = Payments.BookingID SET "
            "Payments.SID = Bookings.StudentID WHERE (((Payments.SID)<>[Bookings].[StudentID]))");
        try {
            const QVariant first =
                firstValue(QStringLiteral("SELECT MIN(BookingID) FROM Payments;"));
            const QVariant last =
                firstValue(QStringLiteral("SELECT MAX(BookingID) FROM Payments;"));
            if (first.isNull() || last.isNull())
                return true;
            // Payments written from now on with bookings past the last are marked, if any.
            core::ReadInRanges(
                m_own, first.toLongLong(), last.toLongLong(), FirstRange, RangeHoldMs,
                [&](qint64 from, qint64 to) -> qint64 {
                    const QString ranged =
                        update + QStringLiteral(" AND Payments.BookingID BETWEEN %1 AND %2;")
                                     .arg(from)
                                     .arg(to);
                    jet::HeldClock held(m_own);
                    // Over a slow link the range's entries of the payments' index and its
                    // bookings come side by side, not one request a page.
                    bool changes = false;
                    m_own.readAhead({{QStringLiteral("Payments"), QStringLiteral("BookingID")},
                                     {QStringLiteral("Bookings"), QStringLiteral("BookingID")}},
                                    from, to, MostPagesAhead,
                                    [&] { changes = m_own.wouldChange(ranged); });
                    if (!changes)
                        return held.elapsed();
                    m_own.beginTrans();
                    try {
                        m_own.execute(ranged);
                        // Up to the commit, which then lets the waiting saves go first.
                        const qint64 heldMs = held.elapsed();
                        m_own.commitTrans();
                        return heldMs;
                    } catch (...) {
                        if (m_own.transactionLevel() > 0)
                            m_own.rollbackTrans();
                        throw;
                    }
                });
            return true;
        } catch (const jet::Error &e) {
            if (!ignorable(e))
                throw;
            return false;
        }
    }

    // The marks of payments that may have lost their booking's student (see
    // imodStructure::PaymentLinkTriggersSql): the check runs while there are any, and on a
    // file that has no triggers yet, which gets them first with a mark, so that it is
    // checked once. A check that went through clears only the marks made before it began
    // (by the count of every mark, which only grows): those that writes of this or another
    // workstation made meanwhile stay for the next open, whatever another check clears.
    void checkPaymentLinks()
    {
        if (!imodStructure::HasPaymentLinkTriggers(m_own))
            detail::runStep([] {
                detail::execNumber(imodStructure::CreateTableSql(
                    *imodStructure::FindTable(imodStructure::PaymentLinkMarksTable)));
                detail::execNumber(
                    QStringLiteral("UPDATE PaymentLinkMarks SET Marks = 1 WHERE MarkID = 1;"));
                detail::execNumber(
                    QStringLiteral("INSERT INTO PaymentLinkMarks (MarkID, Marks) VALUES (1, 1);"));
                imodStructure::WritePaymentLinkTriggers(Global::DbConnection());
            });
        // Without the triggers (their step put off by another workstation's lock) the
        // payments are checked and no mark is cleared.
        const bool marked = imodStructure::HasPaymentLinkTriggers(m_own);
        const MarkCounts began = marked ? markCounts() : MarkCounts{};
        if ((marked && began.unchecked == 0) || !linkPaymentsToStudents() || !marked)
            return;
        try {
            // Read again inside the write: the marks made since the check began.
            m_own.beginTrans();
            const qint64 since = markCounts().made - began.made;
            m_own.execute(QStringLiteral("UPDATE PaymentLinkMarks SET Marks = %1 WHERE MarkID = 1 "
                                         "AND Marks > %1;")
                              .arg(std::max<qint64>(since, 0)));
            m_own.commitTrans();
        } catch (const jet::Error &e) {
            if (m_own.transactionLevel() > 0)
                m_own.rollbackTrans();
            // Another workstation's lock: the marks stay, and the next open checks again.
            if (!ignorable(e) && !e.locked())
                throw;
        }
    }

private:
    // The file's counts of the payments' marks: those not checked yet (row 1) and every one
    // ever made (row 2); a missing row counts 0.
    struct MarkCounts
    {
        qint64 unchecked = 0;
        qint64 made = 0;
    };
    MarkCounts markCounts()
    {
        MarkCounts counts;
        jet::Recordset rs(m_own, QStringLiteral("SELECT MarkID, Marks FROM PaymentLinkMarks "
                                                "WHERE MarkID IN (1, 2);"));
        for (; !rs.eof(); rs.moveNext())
            (rs.value(0).toInt() == 1 ? counts.unchecked : counts.made) = rs.value(1).toLongLong();
        rs.close();
        return counts;
    }

    QVariant firstValue(const QString &sql)
    {
        jet::Recordset rs(m_own, sql);
        const QVariant value = rs.eof() ? QVariant() : rs.value(0);
        rs.close();
        return value;
    }

public:
private:
    jet::Connection &m_own;
};

using detail::execNumber;
using detail::runStep;

// Whether a table or column is there, as the transaction of the step sees it.
bool tableExists(const QString &table)
{
    return Global::DbConnection().tableExists(table);
}

bool columnExists(const QString &table, const QString &column)
{
    return tableExists(table) && Global::DbConnection().columnExists(table, column);
}

// Creates the tables of version 6.1. Done when each of them is in place, made now or
// before; a block that is not done stays to do for the next open. One transaction: the
// pool area's first row is made with its table, and the mark with the last of them.
void version61()
{
    bool done = false;
    runStep([&] {
        const bool chargeDate =
            execNumber(QStringLiteral("CREATE TABLE ChargeDate ([ChargeDateID] COUNTER, "
                                      "[ProgramID] INT, [Date] DATE, [Amount] CURRENCY, [Run] "
                                      "INT)")) == 0 ||
            tableExists(QStringLiteral("ChargeDate"));
        const bool stream =
            execNumber(QStringLiteral("CREATE TABLE CertificateStream ([StreamID] COUNTER, "
                                      "[Description] NVARCHAR(255))")) == 0 ||
            tableExists(QStringLiteral("CertificateStream"));
        bool poolAreas;
        if (execNumber(QStringLiteral(
                "CREATE TABLE PoolAreas (AreaID COUNTER, AreaName NVARCHAR(50));")) == 0)
            poolAreas = execNumber(QStringLiteral(
                            "INSERT INTO PoolAreas (AreaName) VALUES ('Main Pool');")) == 0;
        else
            poolAreas = tableExists(QStringLiteral("PoolAreas"));
        if (!chargeDate || !stream || !poolAreas)
            return;
        detail::run(Global::AdaptSql(QStringLiteral("UPDATE CentreInfo SET Updated61 = 1;")));
        done = true;
    });
    if (done)
        VerifyState().Updated61 = false;
}

// Narrows the students' postcode; never while a stored postcode is longer than the new
// width, so that no text is cut: the narrowing waits for a later open.
void version62b()
{
    VerifyState().Updated62b = false;
    runStep([] {
        bool longer = true;
        try {
            jet::Recordset rs(Global::DbConnection(),
                              QStringLiteral("SELECT Count(*) FROM Students WHERE Len(Postcode) "
                                             "> 5;"));
            longer = !rs.eof() && rs.value(0).toLongLong() > 0;
            rs.close();
        } catch (const jet::Error &e) {
            if (!detail::passable(e))
                throw;
            return; // cannot tell: the narrowing waits
        }
        if (longer)
            return;
        if (execNumber(QStringLiteral("ALTER TABLE Students ALTER COLUMN Postcode NVARCHAR(5);")) ==
            0)
            execNumber(QStringLiteral("UPDATE CentreInfo SET Updated62b = 1;"));
    });
}

// The certificate tables; done when they are all in place. One transaction.
void version62c()
{
    VerifyState().Updated62c = false;
    runStep([] {
        bool done =
            execNumber(QStringLiteral(
                "ALTER TABLE CertificateStream ADD COLUMN MaxCompetencies INT;")) == 0 ||
            columnExists(QStringLiteral("CertificateStream"), QStringLiteral("MaxCompetencies"));
        done = (execNumber(QStringLiteral(
                    "ALTER TABLE CertificateStream ADD PRIMARY KEY (StreamID);")) == 0 ||
                tableExists(QStringLiteral("CertificateStream"))) &&
               done;
        const struct
        {
            const char *table;
            QString sql;
        } creates[] = {
            {"Cert", QStringLiteral("CREATE TABLE Cert (CertID COUNTER, CertName NVARCHAR(255), "
                                    "StreamID INT, PRIMARY KEY (CertID), FOREIGN KEY (StreamID) "
                                    "REFERENCES CertificateStream)")},
            {"CertRow", QStringLiteral("CREATE TABLE CertRow (CertRowID COUNTER, RowName "
                                       "NVARCHAR(255), PRIMARY KEY (CertRowID))")},
            {"CertCrit",
             QStringLiteral("CREATE TABLE CertCrit (CertRowID INT, [Sequence] INT, LevelCritID "
                            "INT, UseCustomValue INT, CustomValue NVARCHAR(5), PRIMARY KEY "
                            "(CertRowID, Sequence), FOREIGN KEY (CertRowID) REFERENCES CertRow)")},
            {"CertRowLink",
             QStringLiteral("CREATE TABLE CertRowLink (CertID INT, LevelID INT, IncludeWhen INT, "
                            "Sequence INT, CertRowID INT, UseCustomValue INT, CustomValue INT, "
                            "ColumnCountFrom INT, PRIMARY KEY (CertID, LevelID, IncludeWhen, "
                            "Sequence), FOREIGN KEY (CertID) REFERENCES Cert, FOREIGN KEY "
                            "(LevelID) REFERENCES Levels)")},
        };
        for (const auto &c : creates)
            done = (execNumber(c.sql) == 0 || tableExists(QLatin1String(c.table))) && done;
        if (done)
            execNumber(QStringLiteral("UPDATE CentreInfo SET Updated62c = 1;"));
    });
}

// One instructor per class becomes a class/instructor link, in one transaction with the
// new table and the marks. When the links cannot be copied the whole block is rolled
// back (the new table goes with it), so that the next open tries it again.
void version62()
{
    VerifyState().Updated62 = false;
    int copyFailed = 0;
    runStep([&] {
        if (execNumber(QStringLiteral("CREATE TABLE InstructorLink ([InstructorLinkID] COUNTER, "
                                      "[InstructorID] INT DEFAULT 0, [ClassID] INT DEFAULT 0)")) ==
            0) {
            copyFailed = execNumber(QStringLiteral(
                "INSERT INTO InstructorLink ( ClassID, InstructorID ) SELECT Classes.ClassID, "
                "Classes.InstructorID FROM Classes;"));
            if (copyFailed != 0)
                return false;
        } else if (!tableExists(QStringLiteral("InstructorLink"))) {
            return true;
        }
        execNumber(QStringLiteral("UPDATE CentreInfo SET Updated62 = 1;"));
        execNumber(QStringLiteral("UPDATE CentreInfo SET DataVersion=\"6.2\";"));
        return true;
    });
    if (copyFailed != 0)
        ui::Dialogs::msgBox(
            QStringLiteral("There was an error when upgrading Instructors.\r\nExecuting the SQL "
                           "statement returned an error code of ") +
                QString::number(copyFailed) +
                QStringLiteral(".\r\nSome classes may not display correctly."),
            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Instructor Upgrade Error"));
}

void backupFailed()
{
    const QString app = detail::shortAppName();
    const QString why = VerifyState().AutoBackupFailure;
    ui::Dialogs::msgBox(
        QStringLiteral("Your data file could not be backed up and as a precaution ") + app +
            QStringLiteral(" did not continue with the upgrade operation.") +
            (why.isEmpty() ? QString() : vb::vbCrLf + vb::vbCrLf + why),
        ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
}

constexpr int BackupFailed = 625;

// Whether the file's structure is newer than this version's: its settings table has columns
// this version does not know, or a later version stamped it (as the verification's own
// connection read the stamp at its open). Unknown (no settings table): not newer, and the
// settings step tells what is wrong.
bool newerFile(jet::Connection &own)
{
    try {
        return own.userVersionAtOpen() > imodStructure::StructureStamp ||
               int(Global::DbConnection().columns(QStringLiteral("CentreInfo")).size()) >
                   Global::CentreSettings().Count();
    } catch (const jet::Error &) {
        return false;
    }
}

// Gives the file the current structure's stamp, in a short transaction of its own, once
// every step went through. Another workstation's lock leaves it unstamped: the next open
// runs the fills of whole tables again.
void stampStructure()
{
    try {
        Global::DbTransaction stamp;
        imodStructure::WriteStructureStamp(Global::DbConnection());
        stamp.commit();
    } catch (const jet::Error &e) {
        if (!e.locked())
            throw;
    }
}

// The steps in their order; 0, or the result that ends the verification.
int runSteps(jet::Connection &own)
{
    Run run(own);
    VerifyRunState &todo = VerifyState();
    // A file stamped with the current structure has had the fills of whole tables. The
    // stamp as the verification's own connection read it at its open, just now (over a slow
    // link under the open's read lock, not a lock of its own).
    todo.StructureCurrent = own.userVersionAtOpen() >= imodStructure::StructureStamp;

    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Global Settings..."));
    // A newer file is opened as it is, after the warning: no step of this version runs on
    // it, since each would put back what the later version changed on purpose (a setting's
    // range, a column or index it gave up, a default it no longer writes).
    if (newerFile(own)) {
        const QString app = detail::shortAppName();
        ui::Dialogs::msgBox(
            QStringLiteral("This data file is newer than this version of ") + app +
                QStringLiteral(" is designed to read. It is advised that you upgrade the ") + app +
                QStringLiteral(" software on this computer to ensure that data integrity is "
                               "maintained and no errors occur."),
            ui::vbOKOnly | ui::vbInformation, QStringLiteral("Newer Data File"));
        return 0;
    }
    if (const int rc = UpgradeCentreInfo(); rc != 0) {
        programEnd()(rc);
        return rc;
    }
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Class Groups..."));
    UpgradeClassGroups();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Award Levels..."));
    if (run.fewerColumns(QStringLiteral("SELECT * FROM Levels WHERE LevelID = 0;"), 7))
        UpgradeLevels();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Water Testing..."));
    if (run.fewerColumns(QStringLiteral("SELECT * FROM WaterTesting;"), 18))
        UpgradeWaterTesting();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Instructors..."));
    if (run.fewerColumns(QStringLiteral("SELECT * FROM Instructors WHERE InstructorID = 0;"), 4))
        UpgradeInstructors();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Bookings..."));
    if (run.fewerColumns(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = 0;"), 11))
        UpgradeBookings();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Programs..."));
    if (run.fewerColumns(QStringLiteral("SELECT * FROM Programs WHERE ProgramID = 0;"), 18)) {
        if (!AutoBackup()) {
            backupFailed();
            return BackupFailed;
        }
        UpgradePrograms();
    }
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Classes..."));
    run.touch(QStringLiteral("SELECT MAX(ClassID) FROM Classes;"));
    run.touch(QStringLiteral("SELECT * FROM Classes WHERE ClassID = 0;"));
    UpgradeClasses();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Students..."));
    run.touch(QStringLiteral("SELECT MAX(StudentID) FROM Students;"));
    UpgradeStudents();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Users..."));
    if (run.fewerColumns(QStringLiteral("SELECT * FROM Users;"), 77))
        UpgradeUsers();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Payments..."));
    run.touch(QStringLiteral("SELECT MAX(PaymentID) FROM Payments;"));
    RenameColumn(own, QStringLiteral("Payments"), QStringLiteral("DepositAccout"),
                 QStringLiteral("DepositAccount"));
    if (run.fewerColumns(QStringLiteral("SELECT * FROM Payments WHERE PaymentID = 0;"), 25)) {
        if (!AutoBackup()) {
            backupFailed();
            return BackupFailed;
        }
        UpgradePayments();
    }
    if (run.fewerColumns(QStringLiteral("SELECT * FROM Payments WHERE PaymentID = 0;"), 27)) {
        if (!AutoBackup()) {
            backupFailed();
            return BackupFailed;
        }
        UpgradeLedgerRows();
    }
    ShowVerifyCaption(QStringLiteral("Verifying Data Links - Payments..."));
    // The check reads through the payments' indexes: a file that lacks one gets it first.
    EnsureIndexes(QStringLiteral("Payments"));
    run.checkPaymentLinks();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Assessments..."));
    execNumber(
        QStringLiteral("ALTER TABLE Assessments ADD COLUMN CertificateComment NVARCHAR(255)"));
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Schools..."));
    execNumber(
        QStringLiteral("CREATE TABLE School (SchoolName NVARCHAR(255) PRIMARY KEY, Address "
                       "NVARCHAR(255), City NVARCHAR(255), SchoolState NVARCHAR(255), Postcode "
                       "NVARCHAR(10), Phone NVARCHAR(255), PrincipalName NVARCHAR(255), Notes "
                       "NVARCHAR(255));"));
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Days..."));
    UpgradeDays();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Activities..."));
    UpgradeActivities();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Memberships..."));
    UpgradeMemberships();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Qualifications..."));
    UpgradeQualifications();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Events..."));
    UpgradeEvents();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Discounts..."));
    UpgradeDiscounts();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Pre-Enrolments..."));
    UpgradePreEnrol();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Program Copies..."));
    UpgradeProgramCopy();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Unfinished Writes..."));
    UpgradeModeReset();
    UpgradePlanCharging();
    if (todo.Updated61)
        version61();
    if (todo.Updated62b)
        version62b();
    if (todo.Updated62c)
        version62c();
    if (todo.Updated62)
        version62();
    ShowVerifyCaption(QStringLiteral("Verifying Database Structure - Class/Instructor Links..."));
    FixInstructorLinks();
    EnsureIndexes();
    // A file stamped with the current structure has its texts' sizes: each table's look
    // at the structure would ask the file once more (over a slow link, a request each).
    if (!todo.StructureCurrent)
        EnsureTextSizes();
    if (!todo.StructureCurrent && !todo.StepFailed)
        stampStructure();
    if (todo.Updated58) {
        const QString app = detail::shortAppName();
        ui::Dialogs::msgBox(QStringLiteral("This data file was created with an older version of ") +
                                app + QStringLiteral(". Please contact ") + app +
                                QStringLiteral(" support to have it upgraded."),
                            ui::vbOKOnly | ui::vbInformation, QStringLiteral("Older File"));
    }
    return 0;
}

} // namespace

void SetVerifyCaption(CaptionWriter writer)
{
    captionWriter() = std::move(writer);
}

void ShowVerifyCaption(const QString &caption)
{
    if (const CaptionWriter &writer = captionWriter())
        writer(caption);
    ui::answerWhileWorking();
}

const CaptionWriter &VerifyCaption()
{
    return captionWriter();
}

void SetProgramEnd(std::function<void(int)> end)
{
    programEnd() = std::move(end);
}

VerifyRunState &VerifyState()
{
    static VerifyRunState state;
    return state;
}

int VerifyDatabase()
{
    VerifyState() = {};
    const QString savedUserId = Global::CurrentUserId;
    std::unique_ptr<jet::Connection> own;
    int result = 0;
    try {
        own = detail::openOwnConnection();
        Global::CurrentUserId = Global::NoLogsUserId;
        result = runSteps(*own);
    } catch (const CheckFailed &e) {
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(
            detail::shortAppName() +
                QStringLiteral(" encountered an error when loading the database. This could be "
                               "because the database is exclusively locked by another user.\r\n"
                               "Error 91 ") +
                e.failure.description,
            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Could not lock table"));
        result = 91;
    } catch (...) {
        const Failure f = detail::currentFailure();
        result = f.number == 0 ? -1 : int(f.number);
        ui::Hourglass::reset();
        try {
            ui::Dialogs::msgBox(QStringLiteral("An error occurred - ") + f.description +
                                    QStringLiteral(" (Err#") + QString::number(result) +
                                    QLatin1Char(')'),
                                ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
        } catch (...) {
            // The result still tells the caller.
        }
    }
    if (own)
        own->close();
    Global::CurrentUserId = savedUserId;
    return result;
}

bool AutoBackup()
{
    VerifyRunState &state = VerifyState();
    if (state.AutoBackupDone)
        return true;
    try {
        const QString folder = Global::DefaultBackupFolder() + QLatin1Char('/');
        QString name = Global::CurrentDataFile;
        name.remove(QLatin1Char('.'));
        const QString target = folder + QStringLiteral("autobackup") + name +
                               vb::Format(vb::Now(), QStringLiteral("yyyymmddhhmmss")) +
                               QStringLiteral(".mdb");
        QString why;
        if (!os::Folders::make(folder, &why))
            throw vb::FolderNotFound(Global::DefaultBackupFolder(), why);
        try {
            Global::DbConnection().backupTo(target);
        } catch (const jet::Error &e) {
            // The engine's reason alone does not say which file.
            QString why = e.description();
            if (why.endsWith(QLatin1Char('.')))
                why.chop(1);
            throw vb::FileNotWritten(target, why);
        }
        state.AutoBackupDone = true;
        state.AutoBackupFailure.clear();
    } catch (...) {
        state.AutoBackupDone = false;
        state.AutoBackupFailure = detail::currentFailure().description;
    }
    return state.AutoBackupDone;
}

} // namespace imodData
