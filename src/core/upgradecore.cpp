// Upgrade steps of the settings row and the core tables.
#include "upgrade.h"

#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/familygroupings.h"
#include "core/ledgerrows.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "core/structure.h"
#include "core/upgradesupport.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/vb/convert.h"
#include "platform/vb/currency.h"
#include "platform/vb/datetime.h"

#include <QStringList>
#include <limits>
#include <vector>

namespace imodData {

using detail::Failure;

namespace {

using detail::exec;
using detail::runStep;

// Runs statements one after another on the shared connection, through the adapter or
// as they are written; the first failure is thrown.
void runStatements(const QStringList &statements, bool adapt)
{
    for (const QString &sql : statements)
        detail::run(adapt ? Global::AdaptSql(sql) : sql);
}

void runAdapted(const QStringList &statements)
{
    runStatements(statements, true);
}

// The rows of a query, read at once.
std::vector<std::vector<QVariant>> readRows(jet::Connection &db, const QString &sql)
{
    jet::Recordset rs(db, sql);
    std::vector<std::vector<QVariant>> rows;
    while (!rs.eof()) {
        std::vector<QVariant> row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row.push_back(rs.value(i));
        rows.push_back(std::move(row));
        rs.moveNext();
    }
    rs.close();
    return rows;
}

} // namespace

int UpgradeCentreInfo()
{
    VerifyRunState &todo = VerifyState();
    // The columns and their one-time values in one transaction: a flag column is never
    // left without its 0, which is what makes its block run.
    const auto failure = runStep([&] {
        exec(QStringLiteral("ALTER TABLE CentreInfo ALTER COLUMN Postcode NVARCHAR(10);"));

        // The settings columns 16 to 47, in their order.
        const auto &columns = imodStructure::FindTable(QStringLiteral("CentreInfo"))->columns;
        for (size_t pos = 16; pos <= 47; ++pos)
            exec(QStringLiteral("ALTER TABLE CentreInfo ADD COLUMN %1 %2;")
                     .arg(columns[pos].name, columns[pos].type));

        // The version flags and later settings, each with its one-time value.
        struct Later
        {
            const char *column;
            const char *type;
            QString fill;
            bool *flag;
        };
        const std::vector<Later> later = {
            {"Updated58", "INT", QStringLiteral("UPDATE CentreInfo SET Updated58 = 0;"),
             &todo.Updated58},
            {"Updated61", "INT", QStringLiteral("UPDATE CentreInfo SET Updated61 = 0;"),
             &todo.Updated61},
            {"Updated62", "INT", QStringLiteral("UPDATE CentreInfo SET Updated62 = 0;"),
             &todo.Updated62},
            {"Updated62b", "INT", QStringLiteral("UPDATE CentreInfo SET Updated62b = 0;"),
             &todo.Updated62b},
            {"FormatOfDate", "NVARCHAR(50)",
             QStringLiteral("UPDATE CentreInfo SET FormatOfDate = ") +
                 Global::SqlText(Global::DateFormat) + QLatin1Char(';'),
             nullptr},
            {"Updated62c", "INT", QStringLiteral("UPDATE CentreInfo SET Updated62c = 0;"),
             &todo.Updated62c},
            {"InvoiceMessage", "NVARCHAR(255)",
             QStringLiteral("UPDATE CentreInfo SET InvoiceMessage = \"Thank You For Your "
                            "Business.\";"),
             nullptr},
            {"ShowPayCheque", "INT", QStringLiteral("UPDATE CentreInfo SET ShowPayCheque = 1;"),
             nullptr},
            {"ShowPayCounter", "INT", QStringLiteral("UPDATE CentreInfo SET ShowPayCounter = 1;"),
             nullptr},
            {"ShowPayEFT", "INT", QStringLiteral("UPDATE CentreInfo SET ShowPayEFT = 1;"), nullptr},
            {"ShowPayCreditCard", "INT",
             QStringLiteral("UPDATE CentreInfo SET ShowPayCreditCard = 1;"), nullptr},
            {"ShowBalOtherPrograms", "INT",
             QStringLiteral("UPDATE CentreInfo SET ShowBalOtherPrograms = 1;"), nullptr},
            {"EmailServer", "NVARCHAR(255)", QString(), nullptr},
            {"EmailUsername", "NVARCHAR(255)", QString(), nullptr},
            {"EmailPassword", "NVARCHAR(255)", QString(), nullptr},
            {"EmailOutgoingPort", "NVARCHAR(5)",
             QStringLiteral("UPDATE CentreInfo SET EmailOutgoingPort = '25';"), nullptr},
            {"EmailEncryptionRequired", "INT",
             QStringLiteral("UPDATE CentreInfo SET EmailEncryptionRequired = 0;"), nullptr},
            {"EmailAuthentication", "INT",
             QStringLiteral("UPDATE CentreInfo SET EmailAuthentication = 0;"), nullptr},
        };
        for (const Later &l : later) {
            const bool added = exec(QStringLiteral("ALTER TABLE CentreInfo ADD COLUMN %1 %2;")
                                        .arg(QLatin1String(l.column), QLatin1String(l.type)));
            if (!added)
                continue;
            if (!l.fill.isEmpty())
                exec(l.fill);
            if (l.flag)
                *l.flag = true;
        }
    });
    if (failure) {
        detail::tableErrorBox(QStringLiteral("An error occurred while updating Global Settings."),
                              *failure);
        return failure->number == 0 ? -1 : int(failure->number);
    }

    struct Fill
    {
        const char *column;
        const char *sql;
        bool aboveOne = false; // a value above 1, not a missing one
    };
    static const Fill everyOpen[] = {
        {"NextReceiptNo", "UPDATE CentreInfo SET NextReceiptNo = 0 WHERE NextReceiptNo IS NULL;"},
        {"OverdueDays", "UPDATE CentreInfo SET OverdueDays = 21 WHERE OverdueDays IS NULL;"},
        {"RequireLogonAtStart",
         "UPDATE CentreInfo SET RequireLogonAtStart = 0 WHERE RequireLogonAtStart IS NULL;"},
        {"AllowOverfill", "UPDATE CentreInfo SET AllowOverfill = 0 WHERE AllowOverfill IS NULL;"},
        {"DetailsFormsExpire",
         "UPDATE CentreInfo SET DetailsFormsExpire = 6 WHERE DetailsFormsExpire IS NULL;"},
        {"DefaultAttend",
         "UPDATE CentreInfo SET DefaultAttend = 'Attended' WHERE DefaultAttend IS NULL;"},
        {"AssessGenCount",
         "UPDATE CentreInfo SET AssessGenCount = 0 WHERE AssessGenCount IS NULL;"},
        {"DepositAccount",
         "UPDATE CentreInfo SET DepositAccount = '11100' WHERE DepositAccount IS NULL;"},
        {"ClearAccMethod",
         "UPDATE CentreInfo SET ClearAccMethod = 'Single' WHERE ClearAccMethod IS NULL;"},
        {"AttendChargeOn",
         "UPDATE CentreInfo SET AttendChargeOn = 'Enrolment' WHERE AttendChargeOn IS NULL;"},
        {"AllowNegativePayments",
         "UPDATE CentreInfo SET AllowNegativePayments = 0 WHERE AllowNegativePayments IS NULL;"},
        {"MYOB_QB", "UPDATE CentreInfo SET MYOB_QB = 'MYOB' WHERE MYOB_QB IS NULL;"},
        {"DisplayCalendar",
         "UPDATE CentreInfo SET DisplayCalendar = 1 WHERE DisplayCalendar IS NULL;"},
        {"Attended", "UPDATE CentreInfo SET Attended = 'Attended' WHERE Attended IS NULL;"},
        {"DNA", "UPDATE CentreInfo SET DNA = 'DNA' WHERE DNA IS NULL;"},
        {"Contacted", "UPDATE CentreInfo SET Contacted = 'Contacted' WHERE Contacted IS NULL;"},
        {"Sick", "UPDATE CentreInfo SET Sick = 'Sick' WHERE Sick IS NULL;"},
        {"Absent", "UPDATE CentreInfo SET Absent = 'Absent' WHERE Absent IS NULL;"},
        {"JoiningFeeTaxCode",
         "UPDATE CentreInfo SET JoiningFeeTaxCode = 'GST' WHERE JoiningFeeTaxCode IS NULL;"},
        {"JoiningFeeAccount",
         "UPDATE CentreInfo SET JoiningFeeAccount = '40010' WHERE JoiningFeeAccount IS NULL;"},
        {"DefaultStatus",
         "UPDATE CentreInfo SET DefaultStatus='Confirmed' WHERE DefaultStatus IS NULL;"},
        {"DefaultAccount",
         "UPDATE CentreInfo SET DefaultAccount='40020' WHERE DefaultAccount IS NULL;"},
        {"DefaultTaxCode",
         "UPDATE CentreInfo SET DefaultTaxCode='FRE' WHERE DefaultTaxCode IS NULL;"},
        {"JoiningFee", "UPDATE CentreInfo SET JoiningFee=0.00 WHERE JoiningFee IS NULL;"},
        {"SimpleSearch", "UPDATE CentreInfo SET SimpleSearch=1 WHERE SimpleSearch IS NULL;"},
        {"AssessGenCount", "UPDATE CentreInfo SET AssessGenCount = 1 WHERE AssessGenCount > 1;",
         true},
        {"FormatOfDate",
         "UPDATE CentreInfo SET FormatOfDate = 'dd/mm/yyyy' WHERE FormatOfDate IS NULL;"},
        {"EmailOutgoingPort",
         "UPDATE CentreInfo SET EmailOutgoingPort = '25' WHERE EmailOutgoingPort IS NULL;"},
        {"EmailEncryptionRequired", "UPDATE CentreInfo SET EmailEncryptionRequired = 0 WHERE "
                                    "EmailEncryptionRequired IS NULL;"},
    };
    QStringList fills;
    bool noRow = false;
    auto fillFailure = detail::capture([&] {
        jet::Recordset rs(Global::DbConnection(), QStringLiteral("SELECT * FROM CentreInfo"));
        noRow = rs.eof();
        for (const Fill &f : everyOpen) {
            bool needed = false;
            for (rs.moveFirst(); !rs.eof() && !needed; rs.moveNext()) {
                const QVariant v = rs.value(QLatin1String(f.column));
                needed = f.aboveOne ? !v.isNull() && v.toInt() > 1 : v.isNull();
            }
            if (needed)
                fills << QString::fromLatin1(f.sql);
        }
        if (!noRow) {
            rs.moveFirst();
            const auto isZero = [&](const char *column) {
                const QVariant v = rs.value(QLatin1String(column));
                return !v.isNull() && v.toInt() == 0;
            };
            todo.Updated58 = todo.Updated58 || isZero("Updated58");
            todo.Updated61 = todo.Updated61 || isZero("Updated61");
            todo.Updated62 = todo.Updated62 || isZero("Updated62");
            todo.Updated62b = todo.Updated62b || isZero("Updated62b");
            todo.Updated62c = todo.Updated62c || isZero("Updated62c");
        }
        rs.close();
    });
    if (!fillFailure && noRow)
        ui::Dialogs::msgBox(QStringLiteral("There was no global settings information found. You "
                                           "may need to restore a backup."),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("No Data"));
    // The fills of every open: each puts a value only where there is none. The row is read
    // once and only the fills it needs are weighed and run: over a slow link every
    // statement costs its requests to the file.
    if (!fillFailure && !fills.isEmpty())
        fillFailure = runStep([&fills] { runAdapted(fills); });
    if (fillFailure) {
        detail::tableErrorBox(QStringLiteral("An error occurred while updating Global Settings."),
                              *fillFailure);
        return fillFailure->number == 0 ? -1 : int(fillFailure->number);
    }
    return 0;
}

void UpgradeBookings()
{
    // Its failures are passed over.
    runStep([] {
        if (exec(QStringLiteral("ALTER TABLE Bookings ADD COLUMN SessionNo INT DEFAULT 0")))
            exec(QStringLiteral("UPDATE Bookings SET SessionNo = 0 WHERE SessionNo IS NULL;"));
        exec(QStringLiteral("ALTER TABLE Bookings ADD COLUMN CancelDate DATE"));
        exec(QStringLiteral("ALTER TABLE Bookings ADD COLUMN CancelReason NVARCHAR(255);"));
        exec(QStringLiteral("ALTER TABLE Bookings ADD COLUMN EnrolledByUserID NVARCHAR(50);"));
        exec(QStringLiteral(
            "UPDATE Bookings SET EnrolledByUserID = \"I\" WHERE EnrolledByUserID IS NULL;"));
    });
}

void UpgradePrograms()
{
    ShowVerifyCaption(QStringLiteral("Updating Database Structure - Programs..."));
    // The column and every program's date in one transaction.
    const auto failure = runStep([] {
        if (!exec(QStringLiteral("ALTER TABLE Programs ADD COLUMN AmountOverdue DATE")))
            return;
        auto &db = Global::DbConnection();
        const auto settings = readRows(db, QStringLiteral("SELECT OverdueDays FROM CentreInfo;"));
        const int overdueDays = settings.empty() ? 0 : settings.front().front().toInt();
        QStringList updates;
        for (const auto &row :
             readRows(db, QStringLiteral("SELECT ProgramID, StartDate, AmountOverdue FROM "
                                         "Programs;"))) {
            // A program without a start date has no date from which it is overdue.
            const QString due =
                row[1].isNull()
                    ? Global::SqlNull()
                    : Global::SqlDate(vb::DateAdd(QStringLiteral("d"), overdueDays, row[1]).date());
            updates << Global::AdaptSql(QStringLiteral("UPDATE Programs SET AmountOverdue = ") +
                                        due + QStringLiteral(" WHERE ProgramID = ") +
                                        Global::SqlNumber(row[0].toLongLong()) + QLatin1Char(';'));
        }
        runStatements(updates, false);
    });
    if (failure)
        detail::tableErrorBox(QStringLiteral("An error occurred while updating programs table."),
                              *failure);
}

void UpgradeClasses()
{
    // Its failures are passed over.
    runStep([] {
        if (exec(QStringLiteral("ALTER TABLE Classes ADD COLUMN ChargePerSession INT")))
            exec(QStringLiteral("UPDATE Classes SET Classes.ChargePerSession = 0;"));
        if (exec(QStringLiteral("ALTER TABLE Classes ADD COLUMN AttendChargeOn NVARCHAR(50)")))
            exec(QStringLiteral("UPDATE Classes SET Classes.AttendChargeOn= 'Enrolment';"));
        if (exec(QStringLiteral("ALTER TABLE Classes ADD COLUMN ClassActive INT")))
            exec(QStringLiteral("UPDATE Classes SET Classes.ClassActive = '1';"));
        if (exec(QStringLiteral("ALTER TABLE Classes ADD COLUMN PoolArea INT")))
            exec(QStringLiteral("UPDATE Classes SET Classes.PoolArea = '1';"));
        exec(QStringLiteral("ALTER TABLE Classes ADD COLUMN Notes MEMO"));
        if (exec(QStringLiteral("ALTER TABLE Classes ADD Column NoDates INT")))
            exec(QStringLiteral("UPDATE Classes SET Classes.NoDates = 0;"));
        if (exec(QStringLiteral("ALTER TABLE Classes ADD COLUMN ActivityName NVARCHAR(50)")))
            exec(QStringLiteral(
                "UPDATE Classes SET ActivityName = 'Learn to Swim' WHERE ActivityName IS NULL;"));
        exec(QStringLiteral("ALTER TABLE Classes DROP COLUMN FinishTime;"));
        exec(QStringLiteral("ALTER TABLE Classes ADD COLUMN DurationMins INT;"));
        detail::fill(
            QStringLiteral("UPDATE Classes SET DurationMins = 30 WHERE DurationMins IS NULL;"));
    });
}

void UpgradeStudents()
{
    ShowVerifyCaption(QStringLiteral("Updating Database Structure - Students and Employees..."));
    // The columns, the families and the fills in one transaction: the families are made
    // in the open that adds the Family column, or (killed half-way) in a later one.
    std::optional<Failure> familyFailure;
    const auto failure = runStep([&] {
        familyFailure.reset();
        for (const char *sql :
             {"ALTER TABLE Students DROP COLUMN ThankYouCardSent;",
              "ALTER TABLE Students DROP COLUMN BirthdayCardSent;",
              "ALTER TABLE Students DROP COLUMN BdayView;",
              "ALTER TABLE Students DROP COLUMN ThankYouLetterSent;",
              "ALTER TABLE Students DROP COLUMN PriorityLetterSent;",
              "ALTER TABLE Students ADD COLUMN NewStudent INT DEFAULT 0 NOT NULL;",
              "ALTER TABLE Students ADD COLUMN Issued INT DEFAULT 0 NOT NULL;"})
            exec(QLatin1String(sql));
        if (exec(QStringLiteral("ALTER TABLE Students ADD COLUMN Family INT DEFAULT 0 NOT NULL;")))
            familyFailure =
                imodDataMaint::CreateFamilyGroupingsOn(Global::DbConnection(), VerifyCaption());
        for (const char *sql : {"ALTER TABLE Students ADD COLUMN Barcode NVARCHAR(50);",
                                "ALTER TABLE Students ADD COLUMN Inactive INT DEFAULT 0 NOT NULL;",
                                "ALTER TABLE Students ADD COLUMN [Password] NVARCHAR(100);",
                                "ALTER TABLE Students DROP COLUMN SchoolCode;",
                                "ALTER TABLE Students ADD COLUMN SchoolName NVARCHAR(255);"})
            exec(QLatin1String(sql));

        auto &db = Global::DbConnection();
        detail::fill(QStringLiteral("UPDATE Students SET Students.Inactive = 0 WHERE "
                                    "Students.Inactive Is Null;"));
        runAdapted({QStringLiteral("UPDATE Students SET Students.Student = 'N' WHERE "
                                   "Students.StudentID=1;")});
        detail::fill(QStringLiteral("UPDATE Students SET Students.Issued=0 WHERE (Students.Issued "
                                    "Is Null);"));
        detail::fill(QStringLiteral("UPDATE Students SET Students.NewStudent=0 WHERE "
                                    "(Students.NewStudent Is Null);"));
        // Every instructor is an employee. Over a slow link the instructors' students' rows
        // come side by side first (the instructors' table whole, then their students by key)
        // and the update, or its look whether it would change a row, reads them under that
        // read lock, not a request a student.
        {
            const jet::Connection::ReadsTogether together(db);
            std::vector<std::pair<qint64, qint64>> instructors;
            db.readAhead(
                {{QStringLiteral("Instructors"),
                  QString(),
                  {{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}}}},
                64, [&] {
                    for (const auto &row :
                         readRows(db, QStringLiteral("SELECT StudentID FROM Instructors;")))
                        if (!row.front().isNull())
                            instructors.emplace_back(row.front().toLongLong(),
                                                     row.front().toLongLong());
                });
            db.readAhead({{QStringLiteral("Students"), QStringLiteral("StudentID"), instructors}},
                         256, [] {
                             runAdapted({QStringLiteral("UPDATE Students SET Employee = 'Y' WHERE "
                                                        "StudentID IN (SELECT StudentID FROM "
                                                        "Instructors)")});
                         });
        }

        // The next key follows the highest one. An empty table has none: nothing to reseed.
        const auto highest = readRows(db, QStringLiteral("SELECT MAX(StudentID) FROM Students;"));
        if (highest.empty() || highest.front().front().isNull())
            return;
        const qint64 next = highest.front().front().toLongLong() + 1;
        detail::run(QStringLiteral("ALTER TABLE Students ALTER COLUMN StudentID COUNTER (") +
                    Global::SqlNumber(next) + QStringLiteral(",1); "));
    });
    // The families made before a failure of their own stay with the step.
    if (!failure && familyFailure)
        imodDataMaint::ShowFamilyGroupingsFailure(*familyFailure);
    if (failure)
        detail::tableErrorBox(QStringLiteral("An error occurred while updating students table."),
                              *failure);
}

void UpgradeUsers()
{
    const QStringList &flags = imodStructure::UserPermissionColumns();
    // The value every existing account gets for each added permission, from index 42 on.
    static const int initial[] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1,
                                  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    static_assert(sizeof(initial) / sizeof(initial[0]) == 31);
    // Each right and the value every account gets for it, in one transaction.
    const auto failure = runStep([&] {
        for (int i = imodStructure::BaseUserPermissions; i < flags.size(); ++i) {
            const QString &column = flags[i];
            if (!exec(QStringLiteral("ALTER TABLE Users ADD COLUMN ") + column +
                      QStringLiteral(" INT DEFAULT 0")))
                continue;
            const int value = initial[i - imodStructure::BaseUserPermissions];
            if (i == flags.size() - 1)
                exec(QStringLiteral("UPDATE Users SET Discounts = 1;"));
            else
                exec(QStringLiteral("UPDATE Users SET Users.%1 = %2;").arg(column).arg(value));
        }
    });
    if (failure)
        detail::tableErrorBox(QStringLiteral("An error occurred while updating users table."),
                              *failure);
}

void UpgradePayments()
{
    ShowVerifyCaption(QStringLiteral("Updating Database Structure - Charges and Payments..."));
    // The columns and their values in one transaction.
    const auto failure = runStep([] {
        auto &db = Global::DbConnection();
        exec(QStringLiteral("ALTER TABLE Payments ADD COLUMN DiscountGST CURRENCY;"));
        if (exec(QStringLiteral("ALTER TABLE Payments ADD COLUMN TaxCode NVARCHAR(50);"))) {
            QStringList updates;
            for (const auto &row : readRows(
                     db,
                     QStringLiteral(
                         "SELECT PaymentID, Payments.BookingID, Payments.TaxCode, Classes.ClassID, "
                         "Classes.ProgramID, Bookings.BookingID, Programs.TaxCode From Payments, "
                         "Bookings, Classes, Programs WHERE Bookings.BookingID = "
                         "Payments.BookingID "
                         "AND Bookings.ClassID = Classes.ClassID AND Classes.ProgramID = "
                         "Programs.ProgramID;")))
                updates << QStringLiteral("UPDATE Payments SET TaxCode = ") +
                               Global::SqlText(row[6].toString()) +
                               QStringLiteral(" WHERE PaymentID = ") +
                               Global::SqlNumber(row[0].toLongLong()) + QLatin1Char(';');
            runStatements(updates, false);
        }
        if (exec(QStringLiteral("ALTER TABLE Payments ADD COLUMN SID INT;"))) {
            QStringList updates;
            for (const auto &row :
                 readRows(db, QStringLiteral("SELECT PaymentID, Payments.BookingID, SID, "
                                             "Bookings.BookingID, Bookings.StudentID From "
                                             "Payments, Bookings WHERE Bookings.BookingID = "
                                             "Payments.BookingID;")))
                updates << QStringLiteral("UPDATE Payments SET SID = ") + Global::SqlValue(row[4]) +
                               QStringLiteral(" WHERE PaymentID = ") +
                               Global::SqlNumber(row[0].toLongLong()) + QLatin1Char(';');
            runStatements(updates, false);
        }
        for (const char *sql : {"ALTER TABLE Payments ADD COLUMN AttendanceID INT;",
                                "ALTER TABLE Payments ADD COLUMN ChargeAmount CURRENCY;",
                                "ALTER TABLE Payments ADD COLUMN ChargeGST CURRENCY;",
                                "ALTER TABLE Payments ADD COLUMN PassportFee INT;",
                                "ALTER TABLE Payments ADD COLUMN SessionNo INT;"})
            exec(QLatin1String(sql));
        runAdapted(
            {QStringLiteral("UPDATE Payments SET DiscountGST = 0 WHERE DiscountGST Is Null;"),
             QStringLiteral("UPDATE Payments SET SID = 0 WHERE SID Is Null;"),
             QStringLiteral("UPDATE Payments SET AttendanceID = 0 WHERE AttendanceID Is Null;"),
             QStringLiteral("UPDATE Payments SET ChargeAmount = 0 WHERE ChargeAmount Is Null;"),
             QStringLiteral("UPDATE Payments SET ChargeGST = 0 WHERE ChargeGST Is Null;"),
             QStringLiteral("UPDATE Payments SET PassportFee = 0 WHERE PassportFee Is Null;"),
             QStringLiteral(
                 "UPDATE Payments SET Payments.[Type] = 'P' WHERE Payments.[Type] Is Null;"),
             QStringLiteral("UPDATE Payments SET DiscountAmount = 0 WHERE DiscountAmount Is Null;"),
             QStringLiteral("UPDATE Payments SET Amount = 0 WHERE Amount Is Null;"),
             QStringLiteral("UPDATE Payments SET RevenueAmount = 0 WHERE RevenueAmount Is Null;"),
             QStringLiteral("UPDATE Payments SET SessionNo = 0 WHERE SessionNo IS NULL;")});
    });
    if (failure)
        detail::tableErrorBox(QStringLiteral("An error occurred while updating payments table."),
                              *failure);
}

namespace {

// Gives ChargeFor to the older file's rows that have none, by the rule written at
// UpgradeLedgerRows; the rows of enrolled bookings it could not place (placed: false) and
// the bookings holding them.
struct LedgerRowsPlaced
{
    qint64 rows = 0;
    qint64 bookings = 0;
};

LedgerRowsPlaced placeLedgerRows(jet::Connection &db)
{
    namespace For = ledgerRow::For;
    const QString unset = QStringLiteral("ChargeFor Is Null");
    const auto set = [&](const QString &purpose, const QString &where) {
        detail::run(Global::AdaptSql(QStringLiteral("UPDATE Payments SET ChargeFor = ") +
                                     Global::SqlText(purpose) + QStringLiteral(" WHERE ") + unset +
                                     QStringLiteral(" AND (") + where + QStringLiteral(");")));
    };
    // Rows that move no charge: money received, discounts, reversals.
    set(For::Reversal, QStringLiteral("ReceiptNo = 'Reversal'"));
    set(For::Discount, QStringLiteral("Nz(ChargeAmount, 0) = 0 AND (Nz(DiscountAmount, 0) <> 0 "
                                      "OR Nz(DiscountGST, 0) <> 0)"));
    set(For::Payment, QStringLiteral("Nz(ChargeAmount, 0) = 0"));
    // Charges told by a column of their own.
    set(For::PassportFee, QStringLiteral("PassportFee = 1"));
    set(For::Session, QStringLiteral("Nz(AttendanceID, 0) <> 0"));
    set(For::Closing, QStringLiteral("ReceiptNo IN ('Cancelled', 'No Show', 'Moved')"));
    set(For::CreditCollected, QStringLiteral("BookingID = 0"));
    // The charges left on an enrolled booking are its enrolment's, its plan's instalments,
    // late-start credits and credits collected or applied: told apart by what they come to.
    struct Held
    {
        qint32 bookingId = 0;
        QString mode;
        vb::Currency cost, sum;
        int perSession = 0;
        QString day;
        int programSessions = 0;
        qint32 programId = 0;
    };
    std::vector<Held> held;
    for (const auto &row : readRows(
             db, Global::AdaptSql(QStringLiteral(
                     "SELECT B.BookingID, C.AttendChargeOn, C.Cost, C.ChargePerSession, C.[Day], "
                     "Pr.Sessions, C.ProgramID, Sum(P.ChargeAmount) FROM ((Payments AS P INNER "
                     "JOIN Bookings AS B ON B.BookingID = P.BookingID) INNER JOIN Classes AS C ON "
                     "C.ClassID = B.ClassID) LEFT JOIN Programs AS Pr ON Pr.ProgramID = "
                     "C.ProgramID WHERE P.ChargeFor Is Null AND (B.Status = 'Confirmed' OR "
                     "B.Status = 'Tentative') GROUP BY B.BookingID, C.AttendChargeOn, C.Cost, "
                     "C.ChargePerSession, C.[Day], Pr.Sessions, C.ProgramID;"))))
        held.push_back({vb::CLng(row[0]), vb::CStr(vb::Nz(row[1])), vb::CCur(vb::Nz(row[2], 0)),
                        vb::CCur(vb::Nz(row[7], 0)), vb::CLng(vb::Nz(row[3], 0)) == 1 ? 1 : 0,
                        vb::CStr(vb::Nz(row[4])), vb::CLng(vb::Nz(row[5], 0)),
                        vb::CLng(vb::Nz(row[6], 0))});
    QStringList enrolment;
    const auto byKeys = [&](const QString &purpose, const QStringList &keys) {
        for (qsizetype first = 0; first < keys.size(); first += 500)
            set(purpose, QStringLiteral("BookingID IN (") +
                             keys.mid(first, 500).join(QStringLiteral(", ")) + QLatin1Char(')'));
    };
    for (const Held &h : held) {
        const QString key = Global::SqlNumber(h.bookingId);
        vb::Currency sum = h.sum;
        if (h.mode.compare(QLatin1String("Payment Plan"), Qt::CaseInsensitive) == 0) {
            // A plan's charges are its rows' amounts.
            const QString instalments =
                QStringLiteral("BookingID = ") + key +
                QStringLiteral(" AND ChargeAmount IN (SELECT Amount FROM ChargeDate WHERE "
                               "ProgramID = ") +
                Global::SqlNumber(h.programId) + QLatin1Char(')');
            set(For::Instalment, instalments);
            sum = vb::CCur(vb::Nz(
                readRows(db, Global::AdaptSql(QStringLiteral("SELECT Sum(ChargeAmount) FROM "
                                                             "Payments WHERE ") +
                                              unset + QStringLiteral(" AND BookingID = ") + key +
                                              QLatin1Char(';')))
                    .front()
                    .front(),
                0));
        }
        // What the class makes an enrolment owe up front now (the two "Enrolment" modes:
        // the whole program's price; any other mode nothing).
        const bool upFront =
            h.mode.compare(QLatin1String("Enrolment"), Qt::CaseInsensitive) == 0 ||
            h.mode.compare(QLatin1String("Enrolment (discount absence)"), Qt::CaseInsensitive) ==
                0;
        const vb::Currency owed =
            !upFront ? vb::Currency()
            : h.perSession == 1
                ? h.cost * vb::Currency(imodGlobalSubs::CountRunDays(h.day) * h.programSessions)
                : h.cost;
        if (sum == owed)
            enrolment << key;
    }
    byKeys(For::Enrolment, enrolment);
    LedgerRowsPlaced unplaced;
    for (const auto &row : readRows(
             db, Global::AdaptSql(QStringLiteral(
                     "SELECT P.BookingID, Count(*) FROM Payments AS P INNER JOIN Bookings AS B "
                     "ON B.BookingID = P.BookingID WHERE P.ChargeFor Is Null AND (B.Status = "
                     "'Confirmed' OR B.Status = 'Tentative') GROUP BY P.BookingID;")))) {
        unplaced.rows += vb::CLng(vb::Nz(row[1], 0));
        ++unplaced.bookings;
    }
    set(For::Unplaced, QStringLiteral("1 = 1"));
    detail::run(Global::AdaptSql(QStringLiteral("UPDATE Payments SET WrittenBy = ") +
                                 Global::SqlText(ledgerRow::By::Upgrade) +
                                 QStringLiteral(" WHERE WrittenBy Is Null;")));
    return unplaced;
}

} // namespace

// An older file's ledger gets ChargeFor and WrittenBy, and its rows a ChargeFor by this
// rule, in one transaction with the columns, each row by the first that fits:
//   1. ReceiptNo "Reversal": Reversal.
//   2. No charge (ChargeAmount 0) with a discount: Discount; any other without a charge:
//      Payment.
//   3. A charge with PassportFee 1: PassportFee; on a session (AttendanceID): Session;
//      ReceiptNo "Cancelled", "No Show" or "Moved" (the rows clearing a booking's
//      balance): Closing; on booking 0: CreditCollected.
//   4. The charges left on a "Confirmed" or "Tentative" booking: in a "Payment Plan" class
//      each whose amount is one of its program's plan rows is an Instalment; then the rest
//      of the booking's are its Enrolment rows when they come to exactly what its class
//      makes an enrolment owe up front now (nothing in a mode that charges nothing up
//      front).
//   5. Every other row (late-start credits, credits applied and enrolment charges that no
//      longer match their class, on enrolled bookings; the charges of bookings no longer
//      enrolled): Unplaced. No settling counts an Unplaced row or changes the booking that
//      holds one; the rows of enrolled bookings left so are told once the step is done.
// Every row gets WrittenBy "Upgrade".
void UpgradeLedgerRows()
{
    ShowVerifyCaption(QStringLiteral("Updating Database Structure - Ledger Rows..."));
    LedgerRowsPlaced unplaced;
    const auto failure = runStep([&unplaced] {
        exec(QStringLiteral("ALTER TABLE Payments ADD COLUMN ChargeFor NVARCHAR(50);"));
        exec(QStringLiteral("ALTER TABLE Payments ADD COLUMN WrittenBy NVARCHAR(50);"));
        unplaced = placeLedgerRows(Global::DbConnection());
    });
    if (failure) {
        detail::tableErrorBox(QStringLiteral("An error occurred while updating payments table."),
                              *failure);
        return;
    }
    if (unplaced.rows > 0)
        ui::Dialogs::msgBox(
            QString::number(unplaced.rows) +
                QStringLiteral(" charge rows of %1 enrolled bookings, written by an earlier "
                               "version, could not be told apart as enrolment charges, "
                               "credits or instalments. Those bookings keep what they were "
                               "charged when their classes are re-priced or their charge "
                               "mode is reset: check their balances.")
                    .arg(unplaced.bookings),
            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Ledger Rows Not Placed"));
}

bool RenameColumn(jet::Connection &connection, const QString &table, const QString &oldName,
                  const QString &newName)
{
    try {
        connection.renameColumn(table, oldName, newName);
        return true;
    } catch (const jet::Error &e) {
        if (!detail::passable(e))
            throw;
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace imodData
