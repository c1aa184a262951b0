/*
 * Describes every table of the application's data file and turns that description into SQL, new
 * files and checks of existing ones. makeTables builds the list once, Tables and FindTable hand it
 * out, and CreateTableSql and CreateIndexSql make statements from it, whole or without the added
 * columns. The triggers, one partial index and the stamp in user_version go straight to SQLite
 * through the connection's handle, and their writers throw unless a transaction is open. A new
 * file passes from InstallTemplate through CreateTemplate to WriteDataFile, which fills a partial
 * file in one transaction, stamps it and then places it under its real name.
 */
#include "structure.h"

#include "core/imodvista.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/sql/error.h"
#include "platform/jet/sqliteerror.h"
#include "platform/os/datafileguard.h"
#include "platform/os/wholefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <sqlite3.h>
#include <tuple>

namespace imodStructure {

namespace {

// The false marks the column as part of the base structure, so it is written whether or not a
// caller asks for baseOnly. The type text goes into CREATE TABLE as it stands, so it may carry a
// default or NOT NULL as well.
ColumnDef base(const char *name, const char *type)
{
    return {QString::fromLatin1(name), QString::fromLatin1(type), false};
}

// The true marks a column the upgrade brings. With baseOnly, CreateTableSql leaves it out and
// CreateIndexSql leaves out each index that uses it, so moving a column between base() and added()
// changes what both of them write.
ColumnDef added(const char *name, const char *type)
{
    return {QString::fromLatin1(name), QString::fromLatin1(type), true};
}

// The name is made from the columns alone, without the table: StudentID names an index on
// Bookings, on Attend and on Membership. An index is therefore told apart by its table and name
// together, which is how RetiredIndexes lists them.
IndexDef index(QStringList columns, bool unique = false)
{
    // The name is joined before the columns are moved into the result. {"Last Name", "First Name"}
    // gives "Last NameFirst Name" and, with the spaces gone, LastNameFirstName; CreateIndexSql
    // writes the name without brackets, so a space left in it would break the statement.
    QString name = columns.join(QString());
    name.remove(QLatin1Char(' '));
    return {name, std::move(columns), unique};
}

// The settings row: 16 base columns, then the settings the upgrade adds (position = id).
TableDef centreInfo()
{
    // The order of the pushes is the order of the columns in the file, and a setting's position is
    // its id. A new setting goes at the end of the list below: one put in between would shift the
    // id of each setting after it.
    TableDef t{QStringLiteral("CentreInfo")};
    for (const char *name : {"CentreName", "ABN", "Address", "City", "State"})
        t.columns.push_back(base(name, "NVARCHAR(255)"));
    // Postcode is pushed on its own because it is shorter than its neighbours but must keep its
    // place between State and Phone. The counts add up to 5 + 1 + 10 = 16 base columns.
    t.columns.push_back(base("Postcode", "NVARCHAR(10)"));
    for (const char *name : {"Phone", "Email", "Website", "Message", "UserID", "ReceiptName",
                             "Manager1", "Position1", "Manager2", "Position2"})
        t.columns.push_back(base(name, "NVARCHAR(255)"));
    // Pairs of a column's name and its type, all marked as added. None of these types has a
    // default, so a setting that an INSERT leaves out is null in the new row.
    static const char *const settings[][2] = {
        {"NextReceiptNo", "INT"},
        {"OverdueDays", "INT"},
        {"RequireLogonAtStart", "INT"},
        {"DefaultProgramName", "NVARCHAR(255)"},
        {"AllowOverfill", "INT"},
        {"DetailsFormsExpire", "INT"},
        {"DefaultAttend", "NVARCHAR(255)"},
        {"AssessGenCount", "INT"},
        {"DepositAccount", "NVARCHAR(255)"},
        {"ClearAccMethod", "NVARCHAR(255)"},
        {"AttendChargeOn", "NVARCHAR(255)"},
        {"AllowNegativePayments", "INT"},
        {"MYOB_QB", "NVARCHAR(255)"},
        {"DisplayCalendar", "INT"},
        {"Attended", "NVARCHAR(255)"},
        {"DNA", "NVARCHAR(255)"},
        {"Contacted", "NVARCHAR(255)"},
        {"Sick", "NVARCHAR(255)"},
        {"Absent", "NVARCHAR(255)"},
        {"DataVersion", "NVARCHAR(10)"},
        {"ExcelStartRow", "INT"},
        {"JoiningFee", "CURRENCY"},
        {"JoiningFeeTaxCode", "NVARCHAR(255)"},
        {"JoiningFeeAccount", "NVARCHAR(255)"},
        {"DefaultStatus", "NVARCHAR(255)"},
        {"BackupLocation", "NVARCHAR(255)"},
        {"DefaultAccount", "NVARCHAR(255)"},
        {"DefaultTaxCode", "NVARCHAR(255)"},
        {"SimpleSearch", "INT"},
        {"AccountName", "NVARCHAR(255)"},
        {"BSB", "NVARCHAR(255)"},
        {"AccountNumber", "NVARCHAR(255)"},
        {"Updated58", "INT"},
        {"Updated61", "INT"},
        {"Updated62", "INT"},
        {"Updated62b", "INT"},
        {"FormatOfDate", "NVARCHAR(50)"},
        {"Updated62c", "INT"},
        {"InvoiceMessage", "NVARCHAR(255)"},
        {"ShowPayCheque", "INT"},
        {"ShowPayCounter", "INT"},
        {"ShowPayEFT", "INT"},
        {"ShowPayCreditCard", "INT"},
        {"ShowBalOtherPrograms", "INT"},
        {"EmailServer", "NVARCHAR(255)"},
        {"EmailUsername", "NVARCHAR(255)"},
        {"EmailPassword", "NVARCHAR(255)"},
        {"EmailOutgoingPort", "NVARCHAR(5)"},
        {"EmailEncryptionRequired", "INT"},
        {"EmailAuthentication", "INT"},
    };
    for (const auto &s : settings)
        t.columns.push_back(added(s[0], s[1]));
    return t;
}

} // namespace

// The names serve twice: users() makes a column of each, and TemplateRowsSql grants each to the
// two seeded users. The order matters, since users() takes the first BaseUserPermissions names as
// base columns and the rest as added. A new permission belongs at the end; one put near the front
// would push a base column over that boundary.
const QStringList &UserPermissionColumns()
{
    static const QStringList names = {"EditClasses",
                                      "AddClasses",
                                      "DeleteClasses",
                                      "EditStudents",
                                      "AddStudents",
                                      "DeleteStudents",
                                      "ViewEmployees",
                                      "AddEditEmployees",
                                      "DeleteEmployees",
                                      "AssessClasses",
                                      "PrepareCreateAssess",
                                      "FinaliseAssess",
                                      "WaterTesting",
                                      "DeleteWaterTests",
                                      "ReceivePayments",
                                      "ReceiptsJournal",
                                      "ClearAccounts",
                                      "Reports",
                                      "Numbers",
                                      "CentreInfo",
                                      "UserAccounts",
                                      "Programs",
                                      "ClassGroups",
                                      "AwardLevels",
                                      "GLAccounts",
                                      "TaxCodes",
                                      "DeletePayments",
                                      "OverfillClasses",
                                      "DeleteBookings",
                                      "ViewCompanies",
                                      "BankLink",
                                      "AddEditCompanies",
                                      "DeleteCompanies",
                                      "ViewStudents",
                                      "WebBrowser",
                                      "Dropouts",
                                      "Duplicates",
                                      "AuditTrail",
                                      "ImportMYOBAccounts",
                                      "ImportMYOBTaxCodes",
                                      "ExportStudents",
                                      "ReassignInstructors",
                                      "ImportCompanies",
                                      "ExportCompanies",
                                      "PoolArea",
                                      "TickSheets",
                                      "DeleteFamily",
                                      "ViewOOE",
                                      "AddEditOOE",
                                      "DeleteOOE",
                                      "AssessAll",
                                      "MoveBooking",
                                      "CancelBooking",
                                      "NewBooking",
                                      "MarkAttendance",
                                      "BusinessOverview",
                                      "PreEnrolments",
                                      "PrintStatements",
                                      "MarkAsNoShow",
                                      "Activities",
                                      "AttendanceBook",
                                      "ClassNotes",
                                      "CopyProgram",
                                      "Days",
                                      "DeleteCatchUp",
                                      "NewCatchUp",
                                      "DeleteWaitList",
                                      "NewWaitList",
                                      "QuickLaunch",
                                      "WaterTestUtility",
                                      "Events",
                                      "IssuePassports",
                                      "Discounts"};
    return names;
}

namespace {

TableDef users()
{
    TableDef t{QStringLiteral("Users")};
    // These four come first and the permission flags follow. UserID is text and the primary key,
    // so two users cannot share one.
    t.columns = {base("UserID", "NVARCHAR(50)"), base("Name", "NVARCHAR(255)"),
                 base("Password", "NVARCHAR(255)"), base("Admin", "INT DEFAULT 0")};
    const QStringList &flags = UserPermissionColumns();
    // The position alone decides: a flag at index BaseUserPermissions or later is marked as added.
    // Each flag defaults to 0, so a user inserted without naming a permission does not get it.
    for (int i = 0; i < flags.size(); ++i)
        t.columns.push_back({flags[i], QStringLiteral("INT DEFAULT 0"), i >= BaseUserPermissions});
    t.primaryKey = {QStringLiteral("UserID")};
    return t;
}

// Builds the list that Tables() keeps. FillTemplate creates the tables in this order, so a table
// named in a foreign key must stand before the one that refers to it: Levels and Cert before
// CertRowLink, CertificateStream before Cert, CertRow before CertCrit.
std::vector<TableDef> makeTables()
{
    std::vector<TableDef> tables;
    tables.push_back(centreInfo());
    tables.push_back(users());

    // The fields are given by position: name, whether the upgrade creates the table, columns,
    // primary key, foreign keys, indexes. Empty braces further down hold the place of a key or
    // foreign keys a table lacks, so that its indexes land in the last field.
    tables.push_back({QStringLiteral("Computers"),
                      false,
                      {base("ComputerID", "COUNTER"), base("Name", "NVARCHAR(255)"),
                       base("InUse", "NVARCHAR(1)")}});

    // The index on Program is not unique, so the file allows two programs of one name and a
    // look-up by name must expect several rows.
    tables.push_back(
        {QStringLiteral("Programs"),
         false,
         {base("ProgramID", "COUNTER"), base("Program", "NVARCHAR(255)"),
          base("Inactive", "INT DEFAULT 0"), base("DefaultCost", "CURRENCY"),
          base("DefaultMax", "INT"), base("StartDate", "DATE"), base("DefaultDay", "NVARCHAR(50)"),
          base("EndDate", "DATE"), base("Sessions", "INT"), base("AssessGen", "INT"),
          base("TaxCode", "NVARCHAR(50)"), base("RevenueAccount", "NVARCHAR(50)"),
          base("AssumeAttendance", "INT DEFAULT 0"), base("AssessFinalise", "INT DEFAULT 0"),
          base("AttendChargeOn", "NVARCHAR(50)"), base("PricePerSession", "CURRENCY"),
          base("ChargePerSession", "INT DEFAULT 0"), added("AmountOverdue", "DATE")},
         {},
         {},
         // The class-grouped pages find a term's programs by name.
         {index({"Program"})}});

    // A program copy not yet finished: its first row is written with the new program's
    // classes, then one row a group of classes done (the last class of the group and the
    // keys of the bookings and charges it wrote), and while the group's credit questions
    // are owed a row with that class negated and the keys of the charges; the last group
    // removes them all once its questions are asked.
    tables.push_back({QStringLiteral("ProgramCopy"),
                      true,
                      {base("ProgramID", "INT"), base("SourceID", "INT"), base("Students", "INT"),
                       base("ClassID", "INT"), base("BookingsAfter", "INT"),
                       base("BookingsUpTo", "INT"), base("PaymentsAfter", "INT"),
                       base("PaymentsUpTo", "INT"), base("Time", "DATE")},
                      {},
                      {},
                      {index({"ProgramID"})}});

    // A reset of a program's charge mode not yet finished: its classes are reset in
    // groups, in the order of their keys; the row holds the mode and the last class done,
    // and the group that does the last class removes it.
    tables.push_back({QStringLiteral("ModeReset"),
                      true,
                      {base("ProgramID", "INT"), base("Mode", "NVARCHAR(50)"),
                       base("ClassID", "INT"), base("Time", "DATE")},
                      {},
                      {},
                      {index({"ProgramID"})}});

    // The marks of classes without an instructor go by the rows of InstructorLink, not by the
    // InstructorID column here: a class with an InstructorID but no link row still counts as
    // unlinked. The triggers watch inserts, deletes and changes of ClassID on this table.
    tables.push_back({QStringLiteral("Classes"),
                      false,
                      {base("ClassID", "COUNTER"), base("Description", "NVARCHAR(50)"),
                       base("ProgramID", "INT"), base("InstructorID", "INT"),
                       base("Day", "NVARCHAR(50)"), base("Time", "DATE"), base("Max", "INT"),
                       base("Cost", "CURRENCY"), base("StartDate", "DATE"), base("EndDate", "DATE"),
                       base("WaitingList", "INT DEFAULT 0"), added("ChargePerSession", "INT"),
                       added("AttendChargeOn", "NVARCHAR(50)"), added("ClassActive", "INT"),
                       added("PoolArea", "INT"), added("Notes", "MEMO"), added("NoDates", "INT"),
                       added("ActivityName", "NVARCHAR(50)"), added("DurationMins", "INT")},
                      {},
                      {},
                      {index({"ProgramID"}), index({"Description"}), index({"EndDate"})}});

    // Several names here hold spaces, so SQL that uses them needs brackets, as nameList writes
    // them. The added NOT NULL columns carry a default because rows already in the table need a
    // value when the column arrives; with INT DEFAULT 0 NOT NULL they read 0.
    tables.push_back({QStringLiteral("Students"),
                      false,
                      {base("StudentID", "COUNTER"),
                       base("First Name", "NVARCHAR(50)"),
                       base("Last Name", "NVARCHAR(50)"),
                       base("Date of Birth", "DATE"),
                       base("Parents Name", "NVARCHAR(255)"),
                       base("Address", "NVARCHAR(255)"),
                       base("City", "NVARCHAR(255)"),
                       base("State", "NVARCHAR(50)"),
                       base("Postcode", "NVARCHAR(5)"),
                       base("Home Phone", "NVARCHAR(50)"),
                       base("Work Phone", "NVARCHAR(50)"),
                       base("Mobile Phone", "NVARCHAR(50)"),
                       base("Email Address", "NVARCHAR(255)"),
                       base("Notes", "MEMO"),
                       base("Gender", "NVARCHAR(50)"),
                       base("Extra", "NVARCHAR(255)"),
                       base("DetailsFormCompleted", "DATE"),
                       base("Student", "NVARCHAR(1)"),
                       base("Employee", "NVARCHAR(1)"),
                       base("Vendor", "NVARCHAR(1)"),
                       base("Special", "NVARCHAR(1)"),
                       base("InternalNotes", "MEMO"),
                       base("StaffNotes", "MEMO"),
                       added("NewStudent", "INT DEFAULT 0 NOT NULL"),
                       added("Issued", "INT DEFAULT 0 NOT NULL"),
                       added("Family", "INT DEFAULT 0 NOT NULL"),
                       added("Barcode", "NVARCHAR(50)"),
                       added("Inactive", "INT DEFAULT 0 NOT NULL"),
                       added("Password", "NVARCHAR(100)"),
                       added("SchoolName", "NVARCHAR(255)")},
                      {},
                      {},
                      {index({"Family"}), index({"Barcode"}), index({"Home Phone"}),
                       index({"Last Name", "First Name"}),
                       // The week's birthdays read by ranges of birth dates, names and all.
                       index({"Date of Birth", "First Name", "Last Name"})}});

    // StudentID is what the payment link triggers compare with Payments.SID, so a write that
    // changes it can leave a mark. The index on ClassID and Status also serves look-ups by ClassID
    // alone, but not by Status alone, since an index is searched from its first column.
    tables.push_back(
        {QStringLiteral("Bookings"),
         false,
         {base("BookingID", "COUNTER"), base("StudentID", "INT"), base("ClassID", "INT"),
          base("Owing", "CURRENCY"), base("Status", "NVARCHAR(50)"), base("Notes", "MEMO"),
          base("Description", "NVARCHAR(255)"), added("SessionNo", "INT DEFAULT 0"),
          added("CancelDate", "DATE"), added("CancelReason", "NVARCHAR(255)"),
          added("EnrolledByUserID", "NVARCHAR(50)"),
          // The source booking a program copy made this one of (a move carries it on).
          added("CopiedFrom", "INT")},
         {},
         {},
         // The due cancellations are counted through an index of SQLite's own
         // (DueCancellationsIndex). A copy looks its source bookings up by CopiedFrom.
         {index({"ClassID", "Status"}), index({"StudentID"}), index({"CopiedFrom"})}});

    // Charges and payments leave Banked, PassportFee and SessionNo to the defaults.
    tables.push_back({QStringLiteral("Payments"),
                      false,
                      {base("PaymentID", "COUNTER"),
                       base("BookingID", "INT"),
                       base("Time", "DATE"),
                       base("Amount", "CURRENCY"),
                       base("Method", "NVARCHAR(255)"),
                       base("ReceivedFrom", "NVARCHAR(255)"),
                       base("AuthorisedBy", "NVARCHAR(255)"),
                       base("Date", "DATE"),
                       base("Banked", "INT DEFAULT 0"),
                       base("Type", "NVARCHAR(50)"),
                       base("Notes", "MEMO"),
                       base("ReceiptNo", "NVARCHAR(50)"),
                       base("DiscountAmount", "CURRENCY"),
                       base("RevenueAccount", "NVARCHAR(50)"),
                       base("GSTCollected", "CURRENCY"),
                       base("RevenueAmount", "CURRENCY"),
                       base("DepositAccount", "NVARCHAR(50)"),
                       added("DiscountGST", "CURRENCY"),
                       added("TaxCode", "NVARCHAR(50)"),
                       added("SID", "INT"),
                       added("AttendanceID", "INT"),
                       added("ChargeAmount", "CURRENCY"),
                       added("ChargeGST", "CURRENCY"),
                       added("PassportFee", "INT DEFAULT 0"),
                       added("SessionNo", "INT DEFAULT 0"),
                       // What the row is for and which action wrote it (core/ledgerrows.h).
                       added("ChargeFor", "NVARCHAR(50)"),
                       added("WrittenBy", "NVARCHAR(50)"),
                       added("ChargeDateID", "INT")},
                      {},
                      {},
                      {index({"SID"}), index({"ReceiptNo"}), index({"Date"}),
                       index({"AttendanceID"}), index({"Method", "Banked"}), index({"Time"}),
                       // The open's check of the payments' students reads it alone; it serves
                       // every look-up by booking too.
                       index({"BookingID", "SID"})}});

    // The index on BKID and Session is not unique, so the file itself does not stop two rows for
    // the same pair; code that adds rows must see to that. Its first column serves look-ups by
    // BKID alone.
    tables.push_back({QStringLiteral("Attend"),
                      false,
                      {base("AttendanceID", "COUNTER"), base("BKID", "INT"), base("Session", "INT"),
                       base("StudentID", "INT"), base("Status", "NVARCHAR(50)")},
                      {},
                      {},
                      {index({"BKID", "Session"}), index({"StudentID"})}});

    // LogTime is text, not a date, so sorting by it compares characters. The DeleteLogID counter
    // does not depend on how the time was written.
    tables.push_back({QStringLiteral("DeleteLog"),
                      false,
                      {base("DeleteLogID", "COUNTER"), base("LogTime", "NVARCHAR(50)"),
                       base("Record", "NVARCHAR(255)"), base("Action", "NVARCHAR(255)"),
                       base("UserID", "NVARCHAR(50)")}});

    // Lookup tables of the timetable.
    tables.push_back({QStringLiteral("ClassGroups"),
                      false,
                      {base("ClassGroupCode", "COUNTER"), base("Description", "NVARCHAR(50)"),
                       base("Inactive", "INT DEFAULT 0"), added("MaxInClass", "INT")}});
    // Description has a unique index, so a second level with a description already in use is
    // refused by the file and the INSERT or UPDATE fails.
    tables.push_back({QStringLiteral("Levels"),
                      false,
                      {base("LevelID", "COUNTER"), base("Description", "NVARCHAR(50)"),
                       base("DurationUnit", "NVARCHAR(50)"), base("DurationValue", "INT"),
                       added("Inactive", "INT"), added("Sequence", "INT"), added("Stream", "INT")},
                      {},
                      {},
                      {index({"Description"}, true)}});
    tables.push_back({QStringLiteral("LevelCriterion"),
                      false,
                      {base("LevelCritID", "COUNTER"), base("Level", "INT"),
                       base("CriterionName", "NVARCHAR(50)")},
                      {},
                      {},
                      {index({"Level"})}});
    // TemplateRowsSql fills this table without naming the columns, so the order here is part of
    // those statements: name, the seven days from Monday, then Sequence. The row
    // 'Mon/Wed',1,0,1,0,0,0,0,1 sets RunMon and RunWed and puts the row second, as Sequence starts
    // at 0. A column added or moved here needs the same change there.
    tables.push_back({QStringLiteral("Days"),
                      true,
                      {base("DayName", "NVARCHAR(50)"), base("RunMon", "INT DEFAULT 0"),
                       base("RunTue", "INT DEFAULT 0"), base("RunWed", "INT DEFAULT 0"),
                       base("RunThu", "INT DEFAULT 0"), base("RunFri", "INT DEFAULT 0"),
                       base("RunSat", "INT DEFAULT 0"), base("RunSun", "INT DEFAULT 0"),
                       base("Sequence", "INT")},
                      {QStringLiteral("DayName")}});
    // The name is itself the key, so renaming an activity changes its key, and rows elsewhere that
    // hold the old name, such as Classes.ActivityName, do not follow by themselves.
    tables.push_back({QStringLiteral("Activities"),
                      true,
                      {base("ActivityName", "NVARCHAR(50)")},
                      {QStringLiteral("ActivityName")}});
    tables.push_back({QStringLiteral("PoolAreas"),
                      true,
                      {base("AreaID", "COUNTER"), base("AreaName", "NVARCHAR(50)")}});
    tables.push_back({QStringLiteral("Events"),
                      true,
                      {base("EventID", "COUNTER"), base("EventName", "NVARCHAR(50)"),
                       base("EventDate", "DATE")}});

    // Instructors and staff.
    tables.push_back({QStringLiteral("Instructors"),
                      false,
                      {base("InstructorID", "COUNTER"), base("StudentID", "INT"),
                       base("UserID", "NVARCHAR(50)"), added("ShowInOOE", "INT")}});
    // A class may have several rows here and counts as linked while at least one is left. The
    // index on ClassID serves the NOT EXISTS test that the link triggers run on writes to this
    // table and to Classes.
    tables.push_back({QStringLiteral("InstructorLink"),
                      true,
                      {base("InstructorLinkID", "COUNTER"), base("InstructorID", "INT DEFAULT 0"),
                       base("ClassID", "INT DEFAULT 0")},
                      {},
                      {},
                      {index({"ClassID"}), index({"InstructorID"})}});
    tables.push_back({QStringLiteral("QualRec"),
                      false,
                      {base("QualRecID", "COUNTER"), base("InstructorID", "INT"),
                       base("Qualification", "NVARCHAR(255)"), base("Number", "NVARCHAR(255)"),
                       base("Expires", "DATE"), base("AuthorisedBy", "NVARCHAR(255)"),
                       base("Notes", "NVARCHAR(255)"), added("Inactive", "INT")},
                      {},
                      {},
                      {index({"InstructorID"})}});

    // Students' extras.
    tables.push_back({QStringLiteral("Membership"),
                      true,
                      {base("MembershipID", "COUNTER"), base("StudentID", "INT NOT NULL"),
                       base("MemType", "INT NOT NULL"), base("Duration", "INT NOT NULL"),
                       base("StartDate", "DATE NOT NULL"), base("VisitsUsed", "INT"),
                       base("Barcode", "NVARCHAR(50)")},
                      {},
                      {},
                      {index({"StudentID"})}});
    tables.push_back({QStringLiteral("MemTypes"),
                      true,
                      {base("MemTypeID", "COUNTER"), base("MemTypeName", "NVARCHAR(255) NOT NULL"),
                       base("MemType", "INT NOT NULL"), base("Duration", "INT NOT NULL"),
                       base("Description", "NVARCHAR(255)")}});
    // The key is the pair, so a student can be listed once for each program. It starts with
    // StudentID and cannot serve a search by program, hence the separate index on ProgramID.
    tables.push_back({QStringLiteral("PreEnrol"),
                      true,
                      {base("StudentID", "INT"), base("ProgramID", "INT"),
                       base("Preferences", "NVARCHAR(255)"), base("ListedAt", "TIMESTAMP")},
                      {QStringLiteral("StudentID"), QStringLiteral("ProgramID")},
                      {},
                      {index({"ProgramID"})}});
    tables.push_back({QStringLiteral("School"),
                      true,
                      {base("SchoolName", "NVARCHAR(255)"), base("Address", "NVARCHAR(255)"),
                       base("City", "NVARCHAR(255)"), base("SchoolState", "NVARCHAR(255)"),
                       base("Postcode", "NVARCHAR(10)"), base("Phone", "NVARCHAR(255)"),
                       base("PrincipalName", "NVARCHAR(255)"), base("Notes", "NVARCHAR(255)")},
                      {QStringLiteral("SchoolName")}});

    // Money.
    tables.push_back(
        {QStringLiteral("Discounts"),
         true,
         {base("DiscountID", "COUNTER"), base("DiscountName", "NVARCHAR(75)"),
          base("Amount", "CURRENCY"), base("PoolDiscounts", "INT"), base("PerSession", "INT")}});
    tables.push_back({QStringLiteral("ChargeDate"),
                      true,
                      {base("ChargeDateID", "COUNTER"), base("ProgramID", "INT"),
                       base("Date", "DATE"), base("Amount", "CURRENCY"), base("Run", "INT")},
                      {},
                      {},
                      {index({"ProgramID"})}});
    // A payment plan's row being charged, a group of bookings a transaction (each booking's
    // instalment names the row: Payments.ChargeDateID): the last booking charged; the group
    // that marks the row run removes it.
    tables.push_back({QStringLiteral("PlanCharging"),
                      true,
                      {base("ChargeDateID", "INT"), base("BookingID", "INT"),
                       base("Time", "DATE")},
                      {},
                      {},
                      {index({"ChargeDateID"})}});
    // The unique index allows one row for each payment type; a second INSERT for the same type
    // fails, so a change of account has to be an UPDATE.
    tables.push_back({QStringLiteral("BankLink"),
                      false,
                      {base("BankLinkID", "COUNTER"), base("PaymentType", "NVARCHAR(50)"),
                       base("Account", "NVARCHAR(50)"), base("Exclude", "INT DEFAULT 0")},
                      {},
                      {},
                      {index({"PaymentType"}, true)}});
    // Both the number and the name identify an account: AccountNo is the primary key and Name has
    // a unique index, so neither can repeat. AccountNo is text, so 11100 is kept and compared as
    // characters.
    tables.push_back({QStringLiteral("Accounts"),
                      false,
                      {base("AccountNo", "NVARCHAR(50)"), base("Name", "NVARCHAR(255)"),
                       base("Type", "NVARCHAR(50)"), base("TaxCode", "NVARCHAR(50)"),
                       base("Bank", "INT DEFAULT 0")},
                      {QStringLiteral("AccountNo")},
                      {},
                      {index({"Name"}, true)}});
    // The table and its key column share the name TaxCode, so a statement that joins it should
    // qualify the column. TaxPercentage holds whole percents: the seeded GST row has 10, not 0.10.
    tables.push_back({QStringLiteral("TaxCode"),
                      false,
                      {base("TaxCode", "NVARCHAR(50)"), base("Description", "NVARCHAR(255)"),
                       base("TaxPercentage", "DOUBLE")},
                      {QStringLiteral("TaxCode")}});
    tables.push_back({QStringLiteral("ClearAcc"),
                      false,
                      {base("CAID", "COUNTER"), base("Date", "DATE"), base("Time", "DATE"),
                       base("ClearedBy", "NVARCHAR(255)")}});
    // CAID is also the counter of ClearAcc, and CADID in the next table is the counter of this
    // one. No foreign key is declared on either, so the file accepts a value that matches no row,
    // and the code that writes or deletes these rows has to keep them in step.
    tables.push_back(
        {QStringLiteral("ClearAccDetail"),
         false,
         {base("CADID", "COUNTER"), base("CAID", "INT"), base("Account", "NVARCHAR(50)")}});
    tables.push_back(
        {QStringLiteral("ClearAccListing"),
         false,
         {base("CALID", "COUNTER"), base("CADID", "INT"), base("Account", "NVARCHAR(50)"),
          base("Total", "CURRENCY"), base("Tax", "CURRENCY"), base("TaxCode", "NVARCHAR(50)")}});

    // Other records.
    tables.push_back({QStringLiteral("Companies"),
                      false,
                      {base("CompanyID", "COUNTER"), base("CompanyName", "NVARCHAR(255)"),
                       base("Address", "NVARCHAR(255)"), base("City", "NVARCHAR(255)"),
                       base("State", "NVARCHAR(50)"), base("Postcode", "NVARCHAR(10)"),
                       base("Phone", "NVARCHAR(255)"), base("Web", "NVARCHAR(255)"),
                       base("Email", "NVARCHAR(255)"), base("Notes", "MEMO")}});
    // The index starts with PoolArea, so the tests of one pool are found in order of date; a
    // search by date over all pools cannot use it in the same way. Temperature is a whole number,
    // while the other readings are DOUBLE.
    tables.push_back(
        {QStringLiteral("WaterTesting"),
         false,
         {base("TestID", "COUNTER"), base("Date", "DATE"), base("Time", "DATE"),
          base("pH", "DOUBLE"), base("Free", "DOUBLE"), base("Total", "DOUBLE"),
          base("Comb", "DOUBLE"), base("Alkalinity", "DOUBLE"), base("Hardness", "DOUBLE"),
          base("Backwash", "NVARCHAR(255)"), base("AcidIn", "DOUBLE"),
          base("SaltCellChange", "DOUBLE"), base("SodiumHypo", "DOUBLE"),
          base("CalciumChloride", "DOUBLE"), base("Name", "NVARCHAR(255)"), base("Notes", "MEMO"),
          added("PoolArea", "INT"), added("Temperature", "INT")},
         {},
         {},
         {index({"PoolArea", "Date"})}});

    // Assessments and certificates.
    tables.push_back(
        {QStringLiteral("Assessments"),
         false,
         {base("AssessmentID", "COUNTER"), base("StudentID", "INT"), base("Date", "DATE"),
          base("InstructorID", "INT"), base("LevelID", "INT"), base("Notes", "MEMO"),
          base("RenewalDate", "DATE"), base("RenewalNoticeSent", "INT DEFAULT 0"),
          base("PassLevel", "INT DEFAULT 0"), base("Processed", "INT DEFAULT 0"),
          base("ClassID", "INT"), added("CertificateComment", "NVARCHAR(255)")},
         {},
         {},
         {index({"StudentID", "Date"}), index({"ClassID", "Processed"}), index({"LevelID"}),
          index({"RenewalDate"})}});
    tables.push_back({QStringLiteral("AssessCrit"),
                      false,
                      {base("AssessCritID", "COUNTER"), base("AssessmentID", "INT"),
                       base("Text", "NVARCHAR(50)"), base("Attained", "INT")},
                      {},
                      {},
                      {index({"AssessmentID"})}});
    // Stands before Cert, whose foreign key refers to it.
    tables.push_back({QStringLiteral("CertificateStream"),
                      true,
                      {base("StreamID", "COUNTER"), base("Description", "NVARCHAR(255)"),
                       base("MaxCompetencies", "INT")}});
    tables.push_back(
        {QStringLiteral("Cert"),
         true,
         {base("CertID", "COUNTER"), base("CertName", "NVARCHAR(255)"), base("StreamID", "INT")},
         {},
         {QStringLiteral("FOREIGN KEY (StreamID) REFERENCES CertificateStream")}});
    tables.push_back({QStringLiteral("CertRow"),
                      true,
                      {base("CertRowID", "COUNTER"), base("RowName", "NVARCHAR(255)")}});
    // The key is the pair of CertRowID and Sequence, so a place in the sequence is used once
    // within a row but may repeat in another row. CertRow has to exist already, both as a table
    // when this one is made and as a row when a criterion is added.
    tables.push_back(
        {QStringLiteral("CertCrit"),
         true,
         {base("CertRowID", "INT"), base("Sequence", "INT"), base("LevelCritID", "INT"),
          base("UseCustomValue", "INT"), base("CustomValue", "NVARCHAR(5)")},
         {QStringLiteral("CertRowID"), QStringLiteral("Sequence")},
         {QStringLiteral("FOREIGN KEY (CertRowID) REFERENCES CertRow")}});
    // Four columns make the key, so the same Sequence may occur again for another level or another
    // IncludeWhen of the same certificate. CustomValue is a number here but text of up to 5
    // characters in CertCrit, so a value cannot be passed from one to the other unchecked.
    tables.push_back(
        {QStringLiteral("CertRowLink"),
         true,
         {base("CertID", "INT"), base("LevelID", "INT"), base("IncludeWhen", "INT"),
          base("Sequence", "INT"), base("CertRowID", "INT"), base("UseCustomValue", "INT"),
          base("CustomValue", "INT"), base("ColumnCountFrom", "INT")},
         {QStringLiteral("CertID"), QStringLiteral("LevelID"), QStringLiteral("IncludeWhen"),
          QStringLiteral("Sequence")},
         {QStringLiteral("FOREIGN KEY (CertID) REFERENCES Cert"),
          QStringLiteral("FOREIGN KEY (LevelID) REFERENCES Levels")}});
    // The marks of payments that may no longer have their booking's student: one row, its
    // count raised by the file's own triggers (PaymentLinkTriggersSql) and cleared by the
    // open's check of the payments' students.
    tables.push_back({PaymentLinkMarksTable,
                      true,
                      {base("MarkID", "INT"), base("Marks", "INT")},
                      {QStringLiteral("MarkID")}});
    // The classes that may have no instructor link: their keys, written by the file's own
    // triggers (InstructorLinkTriggersSql), cleared by the open's check of the links.
    tables.push_back({InstructorLinkMarksTable,
                      true,
                      {base("ClassID", "INT")},
                      {QStringLiteral("ClassID")}});
    return tables;
}

// Brackets let a name hold spaces, as in [First Name], or match a word of SQL, as [Date] or [Time]
// might. A name must not contain a closing bracket, which would end it early; none of the names in
// the tables above does.
QString bracketed(const QString &name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// {"Last Name", "First Name"} becomes [Last Name], [First Name]. An empty list gives an empty
// string, so CreateTableSql tests for a primary key before it calls this.
QString nameList(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << bracketed(n);
    return out.join(QStringLiteral(", "));
}

// Tells CreateIndexSql whether an index has to wait for the upgrade. One added column is enough:
// on Payments the index on BookingID and SID counts as added because SID is, though BookingID is a
// base column. Names are compared exactly, case included.
bool hasAddedColumn(const TableDef &table, const QStringList &columns)
{
    for (const ColumnDef &c : table.columns) {
        if (c.added && columns.contains(c.name))
            return true;
    }
    return false;
}

// The values must already be SQL text: numbers as they stand, strings through SqlText. Columns and
// values pair by position and their lengths are not compared here.
QString insert(const QString &table, const QStringList &columns, const QStringList &values)
{
    // All three parts go in through one arg call, which replaces the places in a single pass. With
    // chained calls a value that held %2 or %3 itself would be taken for a place and overwritten.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
        .arg(table, nameList(columns), values.join(QStringLiteral(", ")));
}

} // namespace

// The list is built at the first call and stays unchanged until the program ends, so references to
// it and the pointers FindTable returns remain valid.
const std::vector<TableDef> &Tables()
{
    static const std::vector<TableDef> tables = makeTables();
    return tables;
}

// Reads the size out of the type's text and answers 0 for a type without one. NVARCHAR(255) NOT
// NULL gives 255, because the pattern is tied to the start of the text but not to its end; INT
// DEFAULT 0, MEMO and TEXT without a size give 0. A caller should take 0 as no declared limit, not
// as a limit of nothing.
int DeclaredTextSize(const ColumnDef &column)
{
    static const QRegularExpression sized(
        QStringLiteral("^\\s*(?:N?VARCHAR|TEXT|N?CHAR)\\s*\\(\\s*(\\d+)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = sized.match(column.type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Pairs of a table and an index name as index() would form it, so CancelDate and Status give
// CancelDateStatus. An index listed here must not stand in makeTables as well, or new files would
// be given it again.
const std::vector<RetiredIndex> &RetiredIndexes()
{
    // Payments (BookingID) is the first column of Payments (BookingID, SID): one more
    // descent for each payment written, and nothing read through it alone. A tax code's
    // name is plain text that two codes may share: the code alone is the key. Bookings
    // (CancelDate) and Bookings (CancelDate, Status) held every booking cancelled long ago
    // in the range of the count of the due cancellations: DueCancellationsIndex counts them.
    static const std::vector<RetiredIndex> retired{
        {QStringLiteral("Payments"), QStringLiteral("BookingID")},
        {QStringLiteral("TaxCode"), QStringLiteral("Description")},
        {QStringLiteral("Bookings"), QStringLiteral("CancelDate")},
        {QStringLiteral("Bookings"), QStringLiteral("CancelDateStatus")},
    };
    return retired;
}

// The name must match exactly, case included. The result points into the list held by Tables(), so
// the caller must not free it, and it is null for an unknown name.
const TableDef *FindTable(const QString &name)
{
    for (const TableDef &t : Tables()) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

// Computers gives CREATE TABLE Computers ([ComputerID] COUNTER, [Name] NVARCHAR(255), [InUse]
// NVARCHAR(1)). With baseOnly the added columns are left out, but whether the table itself is one
// the upgrade creates is not looked at, so a caller who wants the base structure chooses the
// tables itself.
QString CreateTableSql(const TableDef &table, bool baseOnly)
{
    QStringList parts;
    for (const ColumnDef &c : table.columns) {
        if (baseOnly && c.added)
            continue;
        parts << bracketed(c.name) + QLatin1Char(' ') + c.type;
    }
    // The key and the foreign keys follow the columns, as SQL expects of table constraints. They
    // are written in full even with baseOnly, so a primary key may name base columns only; that
    // holds for each table above.
    if (!table.primaryKey.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(nameList(table.primaryKey));
    parts << table.foreignKeys;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, parts.join(QStringLiteral(", ")));
}

// Levels gives CREATE UNIQUE INDEX Description ON Levels ([Description]). With baseOnly, Bookings
// yields its indexes on ClassID and Status and on StudentID but not the one on CopiedFrom, whose
// column would not exist yet.
QStringList CreateIndexSql(const TableDef &table, bool baseOnly)
{
    QStringList out;
    for (const IndexDef &i : table.indexes) {
        if (baseOnly && hasAddedColumn(table, i.columns))
            continue;
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), i.name, table.name,
                        nameList(i.columns));
    }
    return out;
}

// The statements that put the first rows into a new file, in the order they are to run. The
// settings row is given as two long lists that pair by position, OverdueDays with 21 and
// DetailsFormsExpire with 6, so an entry added to one needs its partner at the same place in the
// other. Columns not named stay null.
QStringList TemplateRowsSql()
{
    using Global::SqlText;
    QStringList sql;

    // The settings row of a file that has not been set up, at the current version.
    sql << insert(QStringLiteral("CentreInfo"),
                  {"CentreName",
                   "NextReceiptNo",
                   "OverdueDays",
                   "RequireLogonAtStart",
                   "AllowOverfill",
                   "DetailsFormsExpire",
                   "DefaultAttend",
                   "AssessGenCount",
                   "DepositAccount",
                   "ClearAccMethod",
                   "AttendChargeOn",
                   "AllowNegativePayments",
                   "MYOB_QB",
                   "DisplayCalendar",
                   "Attended",
                   "DNA",
                   "Contacted",
                   "Sick",
                   "Absent",
                   "DataVersion",
                   "JoiningFee",
                   "JoiningFeeTaxCode",
                   "JoiningFeeAccount",
                   "DefaultStatus",
                   "DefaultAccount",
                   "DefaultTaxCode",
                   "SimpleSearch",
                   "Updated61",
                   "Updated62",
                   "Updated62b",
                   "FormatOfDate",
                   "Updated62c",
                   "InvoiceMessage",
                   "ShowPayCheque",
                   "ShowPayCounter",
                   "ShowPayEFT",
                   "ShowPayCreditCard",
                   "ShowBalOtherPrograms",
                   "EmailOutgoingPort",
                   "EmailEncryptionRequired",
                   "EmailAuthentication"},
                  {SqlText("New Ovix User"),
                   "0",
                   "21",
                   "0",
                   "0",
                   "6",
                   SqlText("Attended"),
                   "0",
                   SqlText("11100"),
                   SqlText("Single"),
                   SqlText("Enrolment"),
                   "0",
                   SqlText("MYOB"),
                   "1",
                   SqlText("Attended"),
                   SqlText("DNA"),
                   SqlText("Contacted"),
                   SqlText("Sick"),
                   SqlText("Absent"),
                   SqlText("6.2"),
                   "0",
                   SqlText("GST"),
                   SqlText("40010"),
                   SqlText("Confirmed"),
                   SqlText("40020"),
                   SqlText("FRE"),
                   "1",
                   "1",
                   "1",
                   "1",
                   SqlText("dd/mm/yyyy"),
                   "1",
                   SqlText("Thank You For Your Business."),
                   "1",
                   "1",
                   "1",
                   "1",
                   "1",
                   SqlText("25"),
                   "0",
                   "0"});

    // The built-in default user and the default administrator, allowed everything.
    for (const auto &[id, name, admin] :
         {std::tuple{"i", "Default User", "0"}, std::tuple{"a", "Administrator", "1"}}) {
        // Text goes through SqlText, while admin is a number already and is put in as it stands: 0
        // for the user i, 1 for the user a.
        QStringList columns = {"UserID", "Name", "Password", "Admin"};
        QStringList values = {SqlText(id), SqlText(name), SqlText(QString()), admin};
        // Both users get 1 for each permission, so a name added to UserPermissionColumns is
        // granted to them in new files without a change here. The two differ in the Admin column,
        // not in these flags.
        for (const QString &flag : UserPermissionColumns()) {
            columns << flag;
            values << QStringLiteral("1");
        }
        sql << insert(QStringLiteral("Users"), columns, values);
    }

    // The seeds of the tables the upgrade creates, as it inserts them.
    sql << QStringLiteral("INSERT INTO Days VALUES ('Monday',1,0,0,0,0,0,0,0);")
        << QStringLiteral("INSERT INTO Days VALUES ('Mon/Wed',1,0,1,0,0,0,0,1);")
        << QStringLiteral("INSERT INTO Days VALUES ('Tuesday',0,1,0,0,0,0,0,2);")
        << QStringLiteral("INSERT INTO Days VALUES ('Tue/Thu',0,1,0,1,0,0,0,3);")
        << QStringLiteral("INSERT INTO Days VALUES ('Wednesday',0,0,1,0,0,0,0,4);")
        << QStringLiteral("INSERT INTO Days VALUES ('Thursday',0,0,0,1,0,0,0,5);")
        << QStringLiteral("INSERT INTO Days VALUES ('Friday',0,0,0,0,1,0,0,6);")
        << QStringLiteral("INSERT INTO Days VALUES ('Saturday',0,0,0,0,0,1,0,7);")
        << QStringLiteral("INSERT INTO Days VALUES ('Sunday',0,0,0,0,0,0,1,8);")
        << QStringLiteral("INSERT INTO Days VALUES ('Mon-Fri',1,1,1,1,1,0,0,9);")
        << QStringLiteral("INSERT INTO Days VALUES ('Other',0,0,0,0,0,0,0,10);")
        << QStringLiteral("INSERT INTO Activities (ActivityName) VALUES ('Learn to Swim');")
        << QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Main Pool');");
    // The keys 1 to 7 are written out although DiscountID is a counter, so each of these discounts
    // has the same key in all files made from this list. The amounts are negative, to be added to
    // a charge rather than taken from it. PerSession is 1 in all of them, while PoolDiscounts is 0
    // in the last two.
    sql << QStringLiteral("INSERT INTO Discounts (DiscountID, DiscountName, Amount, PoolDiscounts, "
                          "PerSession) VALUES (1,'Upfront payment of term',-1.00,1,1)")
        << QStringLiteral("INSERT INTO Discounts (DiscountID, DiscountName, Amount, PoolDiscounts, "
                          "PerSession) VALUES (2,'4 week block',-0.50,1,1)")
        << QStringLiteral("INSERT INTO Discounts (DiscountID, DiscountName, Amount, PoolDiscounts, "
                          "PerSession) VALUES (3,'Second/third night',-4.00,1,1)")
        << QStringLiteral("INSERT INTO Discounts (DiscountID, DiscountName, Amount, PoolDiscounts, "
                          "PerSession) VALUES (4,'Call sick discount',-4.00,1,1)")
        << QStringLiteral("INSERT INTO Discounts (DiscountID, DiscountName, Amount, PoolDiscounts, "
                          "PerSession) VALUES (5,'Staff discount',-4.00,1,1)")
        << QStringLiteral(
               "INSERT INTO Discounts (DiscountID, DiscountName, Amount, PoolDiscounts, "
               "PerSession) VALUES (6,'Credit for missed class but no makeup',-3.50,0,1)")
        << QStringLiteral(
               "INSERT INTO Discounts (DiscountID, DiscountName, Amount, PoolDiscounts, "
               "PerSession) VALUES (7,'Credit for missed class but no makeup',-3.00,0,1)");

    // The tax codes the default settings name, and the code of untaxed items.
    sql << QStringLiteral("INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES "
                          "('GST', 'Goods and Services Tax', 10);")
        << QStringLiteral("INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES "
                          "('FRE', 'GST Free', 0);")
        << QStringLiteral("INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES "
                          "('N-T', 'Not Reportable', 0);");
    return sql;
}

namespace {

// The whole number the SQLite statement `sql` gives in its first row. Throws jet::Error.
int sqliteNumber(jet::Connection &db, const QByteArray &sql);

// The same for a statement on the file's structure: over a slow link its pages are fetched
// side by side first, not one request a page under the read lock.
int structureNumber(jet::Connection &db, const QByteArray &sql)
{
    int number = 0;
    // The statement runs inside the callback and its result comes out through number, which is
    // captured by reference. An error in the statement is thrown from within the callback.
    db.readStructureAhead([&] { number = sqliteNumber(db, sql); });
    return number;
}

int sqliteNumber(jet::Connection &db, const QByteArray &sql)
{
    sqlite3 *handle = db.openHandle();
    sqlite3_stmt *stmt = nullptr;
    // The length -1 makes SQLite read up to the terminating zero, which QByteArray keeps behind
    // its data. When preparing fails stmt stays null, so there is nothing to finalize before the
    // throw.
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw jet::detail::sqliteError(handle, sqlite3_extended_errcode(handle));
    const int rc = sqlite3_step(stmt);
    // The value is read before sqlite3_finalize, since the columns belong to the statement. A null
    // in the column reads as 0.
    const int number = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    // Finalized before the result is tested, so that the error path does not leave the statement
    // open; an open one could keep its read lock on the file.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        throw jet::detail::sqliteError(handle, rc);
    return number;
}

// Whether the file has every trigger of `names` (whose text holds `holding`, when given).
// Throws jet::Error.
bool hasTriggers(jet::Connection &db, const QStringList &names, const QString &holding = {})
{
    // Trigger names are unique within a file, so the count equals the length of names exactly when
    // all of them are there. The names go into the text unescaped and must hold no quote.
    QString sql = QStringLiteral("SELECT Count(*) FROM sqlite_schema WHERE type = 'trigger' AND "
                                 "name IN ('%1')")
                      .arg(names.join(QStringLiteral("', '")));
    // The column sql of sqlite_schema holds the text a trigger was created with, so this tells
    // triggers of the present kind from older ones of the same name. In '%%1%' the middle %1 is
    // replaced and the outer signs stay as the wildcards of LIKE. The text sought should hold no %
    // or _, which LIKE would read as wildcards too.
    if (!holding.isEmpty())
        sql += QStringLiteral(" AND sql LIKE '%%1%'").arg(holding);
    return structureNumber(db, sql.toUtf8()) == int(names.size());
}

// Runs SQLite statements inside the connection's open transaction. Throws jet::Error.
void writeInTransaction(jet::Connection &db, const QStringList &statements, const char *what)
{
    // Checked before anything is written: outside a transaction SQLite would commit each statement
    // by itself, and a failure halfway would leave part of the set in the file. The text in what
    // becomes the error's message.
    if (db.transactionLevel() == 0)
        throw jet::Error(jet::err::Unspecified, QString::fromLatin1(what));
    sqlite3 *handle = db.openHandle();
    for (const QString &sql : statements) {
        // The text goes to SQLite as it is, past the connection's own execute. The first failure
        // throws and the remaining statements are not run; those already done stay in the
        // transaction until the caller rolls it back.
        if (const int rc =
                sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
            rc != SQLITE_OK)
            throw jet::detail::sqliteError(handle, rc);
    }
}

} // namespace

// user_version is a whole number in the header of the SQLite file and reads as 0 until something
// sets it. It needs no search through sqlite_schema, so it is read directly and not through
// structureNumber.
int FileStructureStamp(jet::Connection &db)
{
    return sqliteNumber(db, "PRAGMA user_version");
}

// Raises the stamp to StructureStamp. The change belongs to the transaction, so the stamp and the
// structure it vouches for are committed or rolled back together; write it after the structure it
// stands for.
void WriteStructureStamp(jet::Connection &db)
{
    if (db.transactionLevel() == 0)
        throw jet::Error(jet::err::Unspecified,
                         QStringLiteral("The structure stamp is written inside a transaction."));
    // The stamp is not lowered: a file that already carries a higher number, from a program with a
    // later structure, keeps it.
    if (FileStructureStamp(db) >= StructureStamp)
        return;
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(StructureStamp);
    sqlite3 *handle = db.openHandle();
    if (const int rc = sqlite3_exec(handle, sql.constData(), nullptr, nullptr, nullptr);
        rc != SQLITE_OK)
        throw jet::detail::sqliteError(handle, rc);
}

QStringList PaymentLinkTriggersSql()
{
    // A payment's student differs from its booking's only after one of these writes; the
    // check's own writes, which give a payment its booking's student, leave no mark. Each
    // mark raises both counts: the marks not checked yet (row 1) and every mark ever made
    // (row 2), which only grows and so orders the marks against a check's start.
    const QString mark = QStringLiteral(
        " BEGIN INSERT OR IGNORE INTO PaymentLinkMarks (MarkID, Marks) VALUES (1, 0); "
        "INSERT OR IGNORE INTO PaymentLinkMarks (MarkID, Marks) VALUES (2, 0); "
        "UPDATE PaymentLinkMarks SET Marks = Coalesce(Marks, 0) + 1 WHERE MarkID IN (1, 2); END");
    // A payment with SID 7 on a booking of student 9 leaves a mark, one with SID 9 does not. A
    // null on either side makes <> null, and a payment whose booking does not exist finds no row,
    // so neither case leaves a mark.
    const QString paymentDiffers = QStringLiteral(
        "EXISTS (SELECT 1 FROM Bookings WHERE BookingID = NEW.BookingID AND StudentID <> NEW.SID)");
    // The same test from the booking's side. Both are needed because either row may be written
    // last, and the later write is the one that sees the two together. The search goes by
    // BookingID, the first column of the index on BookingID and SID.
    const QString bookingDiffers = QStringLiteral(
        "EXISTS (SELECT 1 FROM Payments WHERE BookingID = NEW.BookingID AND SID <> NEW.StudentID)");
    // UPDATE OF fires when a column is named in the statement, even if its value stays the same,
    // so the WHEN clauses compare old and new first. IS NOT treats null as a value: a change from
    // null to 9 counts, which <> would miss. The INSERT OR IGNORE in each body relies on MarkID
    // being the primary key; without it each mark would add rows instead of raising the two
    // counts.
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PaymentLinkMarkPaymentAdded AFTER INSERT ON "
                       "Payments WHEN ") +
            paymentDiffers + mark,
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PaymentLinkMarkPaymentChanged AFTER UPDATE "
                       "OF BookingID, SID ON Payments WHEN (NEW.BookingID IS NOT OLD.BookingID OR "
                       "NEW.SID IS NOT OLD.SID) AND ") +
            paymentDiffers + mark,
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PaymentLinkMarkBookingAdded AFTER INSERT ON "
                       "Bookings WHEN ") +
            bookingDiffers + mark,
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PaymentLinkMarkBookingChanged AFTER UPDATE "
                       "OF BookingID, StudentID ON Bookings WHEN (NEW.BookingID IS NOT "
                       "OLD.BookingID OR NEW.StudentID IS NOT OLD.StudentID) AND ") +
            bookingDiffers + mark,
    };
}

// Needs all four triggers, each with the update of both counts in its text. The words sought must
// stay exactly as PaymentLinkTriggersSql writes them, spaces included; if one is reworded without
// the other, this answers false even right after the triggers were written.
bool HasPaymentLinkTriggers(jet::Connection &db)
{
    return hasTriggers(db,
                       {QStringLiteral("PaymentLinkMarkPaymentAdded"),
                        QStringLiteral("PaymentLinkMarkPaymentChanged"),
                        QStringLiteral("PaymentLinkMarkBookingAdded"),
                        QStringLiteral("PaymentLinkMarkBookingChanged")},
                       QStringLiteral("WHERE MarkID IN (1, 2)"));
}

void WritePaymentLinkTriggers(jet::Connection &db)
{
    // One of an earlier kind (a count without the order) is made anew.
    QStringList statements;
    // The name is the sixth word of the statement, counted from 0 as word 5: CREATE, TRIGGER, IF,
    // NOT, EXISTS, name. The statements must therefore keep that opening with single spaces. The
    // DROP is needed because IF NOT EXISTS would otherwise keep an older trigger of the same name.
    for (const QString &sql : PaymentLinkTriggersSql())
        statements << QStringLiteral("DROP TRIGGER IF EXISTS ") +
                          sql.section(QLatin1Char(' '), 5, 5) + QStringLiteral(";")
                   << sql;
    writeInTransaction(db, statements, "The payments' marks are made inside a transaction.");
}

namespace {

// InstructorLinkTriggersSql picks the names by index, so the order here fixes which name goes with
// which event: added, changed and deleted for classes at 0 to 2, then the same for links at 3 to
// 5.
const QStringList instructorLinkTriggerNames = {
    QStringLiteral("InstructorLinkMarkClassAdded"),
    QStringLiteral("InstructorLinkMarkClassChanged"),
    QStringLiteral("InstructorLinkMarkClassDeleted"),
    QStringLiteral("InstructorLinkMarkLinkAdded"),
    QStringLiteral("InstructorLinkMarkLinkChanged"),
    QStringLiteral("InstructorLinkMarkLinkDeleted"),
};

} // namespace

// Keeps InstructorLinkMarks in step with writes to Classes and InstructorLink. Class 40 inserted
// without a link is marked; its first link removes the mark; deleting one of two links changes
// nothing, and deleting the last marks the class again. The table holds keys, not counts, and its
// primary key on ClassID is what lets INSERT OR IGNORE pass over a class already marked.
QStringList InstructorLinkTriggersSql()
{
    // The argument is NEW or OLD, the row of the trigger whose class is tested. The triggers run
    // after the write, so a link just deleted is no longer found and one just added is.
    const auto unlinked = [](const char *row) {
        return QStringLiteral("NOT EXISTS (SELECT 1 FROM InstructorLink WHERE ClassID = %1.ClassID)")
            .arg(QLatin1String(row));
    };
    const auto mark = [](const char *row) {
        return QStringLiteral("INSERT OR IGNORE INTO InstructorLinkMarks (ClassID) VALUES "
                              "(%1.ClassID);")
            .arg(QLatin1String(row));
    };
    const auto unmark = [](const char *row) {
        return QStringLiteral("DELETE FROM InstructorLinkMarks WHERE ClassID = %1.ClassID;")
            .arg(QLatin1String(row));
    };
    // Keeps a class that is itself gone from being marked. When a class is deleted before its
    // links, the deletes of the links find no class and leave no mark; when the links go first,
    // the class is marked and its own delete trigger then removes the mark.
    const QString classOfOld =
        QStringLiteral("EXISTS (SELECT 1 FROM Classes WHERE ClassID = OLD.ClassID)");
    const QStringList &n = instructorLinkTriggerNames;
    // In the two triggers on a changed ClassID one class has to lose its mark and the other may
    // need one. WHEN applies to the whole body, so the second part has its condition inside the
    // statement, as INSERT with SELECT and WHERE, which inserts nothing when the condition fails.
    // The same change on a link moves it between classes: the new class is unmarked, the old one
    // marked if that was its last link.
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON Classes WHEN %2 BEGIN %3 "
                       "END")
            .arg(n[0], unlinked("NEW"), mark("NEW")),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF ClassID ON Classes WHEN "
                       "NEW.ClassID IS NOT OLD.ClassID BEGIN %2 INSERT OR IGNORE INTO "
                       "InstructorLinkMarks (ClassID) SELECT NEW.ClassID WHERE %3; END")
            .arg(n[1], unmark("OLD"), unlinked("NEW")),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON Classes BEGIN %2 END")
            .arg(n[2], unmark("OLD")),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON InstructorLink BEGIN %2 "
                       "END")
            .arg(n[3], unmark("NEW")),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF ClassID ON InstructorLink "
                       "WHEN NEW.ClassID IS NOT OLD.ClassID BEGIN %2 INSERT OR IGNORE INTO "
                       "InstructorLinkMarks (ClassID) SELECT OLD.ClassID WHERE %3 AND %4; END")
            .arg(n[4], unmark("NEW"), unlinked("OLD"), classOfOld),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON InstructorLink WHEN %2 "
                       "AND %3 BEGIN %4 END")
            .arg(n[5], unlinked("OLD"), classOfOld, mark("OLD")),
    };
}

// Goes by the names alone, unlike the check of the payment triggers, so it does not notice a
// trigger of the same name with other text.
bool HasInstructorLinkTriggers(jet::Connection &db)
{
    return hasTriggers(db, instructorLinkTriggerNames);
}

// The statements say IF NOT EXISTS and nothing is dropped first, so triggers already in the file
// stay as they are. A change to their text reaches such files only if the old trigger is dropped
// or the new one gets another name.
void WriteInstructorLinkTriggers(jet::Connection &db)
{
    writeInTransaction(db, InstructorLinkTriggersSql(),
                       "The classes' link marks are made inside a transaction.");
}

// Looks the index up by name in sqlite_schema, where index names are unique, so the count is 0 or
// 1. The columns and the condition of the index are not compared.
bool HasDueCancellationsIndex(jet::Connection &db)
{
    return structureNumber(db, QStringLiteral("SELECT Count(*) FROM sqlite_schema WHERE type = "
                                              "'index' AND name = '%1'")
                                   .arg(DueCancellationsIndex)
                                   .toUtf8()) == 1;
}

// A partial index: bookings without a CancelDate are not in it, which keeps it small and leaves
// most writes to Bookings without an entry to keep. Status comes first, so for one status a range
// of dates is a single run of entries. SQLite uses it just for queries whose condition rules out a
// null CancelDate, as a comparison with a date does. CancelDate is an added column and must exist
// before this runs.
void WriteDueCancellationsIndex(jet::Connection &db)
{
    writeInTransaction(db,
                       {QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON \"Bookings\" "
                                       "(\"Status\", \"CancelDate\") WHERE \"CancelDate\" IS "
                                       "NOT NULL")
                            .arg(DueCancellationsIndex)},
                       "The due cancellations' index is made inside a transaction.");
}

// Makes a file that holds a SQLite header and no tables. An existing file is refused rather than
// opened, since the clean-up after an error deletes whatever stands at path.
void CreateEmptyDataFile(const QString &path)
{
    if (QFile::exists(path))
        throw jet::Error(jet::err::Unspecified,
                         QStringLiteral("The file '%1' already exists.").arg(path));
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) // writes the file's header: an empty database has none
        rc = sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    // The message is copied before the handle is closed, because its text belongs to the handle.
    // After a failed open there is usually still a handle that has to be closed; it is null when
    // SQLite had no memory for one, and closing null does nothing.
    const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        // Removed after the close, since Windows does not delete a file that is still held open.
        QFile::remove(path);
        throw jet::Error(
            jet::err::Unspecified,
            QStringLiteral("The file '%1' could not be created: %2").arg(path, message));
    }
}

// Writes a whole data file or leaves path as it was: the work is done in a partial file beside it,
// which takes the real name once it is complete. fill runs inside an open transaction and must
// neither commit it nor close the connection, because the stamp and the commit follow here. The
// partial name differs by process and not by call, so one process should write a given path once
// at a time.
void WriteDataFile(const QString &path, const std::function<void(jet::Connection &)> &fill)
{
    // Named for this process, so that two programs writing at once do not share it.
    const QString partial =
        path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    // Clears what an interrupted run with the same process number may have left;
    // CreateEmptyDataFile would otherwise refuse to start.
    QFile::remove(partial);
    try {
        CreateEmptyDataFile(partial);
        jet::Connection db(jet::connectionStringFor(partial));
        db.open();
        // One transaction covers the structure, the rows and the stamp. The writers of the
        // triggers, of the due cancellations' index and of the stamp throw without it.
        db.beginTrans();
        fill(db);
        WriteStructureStamp(db);
        db.commitTrans();
        // Closed before the file is placed, so that the file is moved with its contents complete
        // and no connection on it.
        db.close();
    } catch (...) {
        // db is a local of the try block, so it has been destroyed by the time the partial file is
        // removed. The error then goes on to the caller unchanged.
        QFile::remove(partial);
        throw;
    }
    QString why;
    // path is touched here for the first time, after the commit. When placing fails, the reason is
    // added to the message if the call gave one.
    if (!os::placeWholeFile(partial, path, &why)) {
        throw jet::Error(
            jet::err::Unspecified,
            why.isEmpty()
                ? QStringLiteral("The file '%1' could not be written.").arg(path)
                : QStringLiteral("The file '%1' could not be written (%2).").arg(path, why));
    }
}

// Fills an empty file with the current structure and the first rows; it must run inside a
// transaction, as WriteDataFile provides. All tables come before the triggers, which name several
// of them, and the indexes follow the tables they belong to. Added columns have to be included:
// the triggers use SID and the settings row uses NextReceiptNo.
void FillTemplate(jet::Connection &db)
{
    for (const TableDef &t : Tables())
        db.execute(CreateTableSql(t));
    for (const TableDef &t : Tables()) {
        for (const QString &sql : CreateIndexSql(t))
            db.execute(sql);
    }
    WritePaymentLinkTriggers(db);
    WriteInstructorLinkTriggers(db);
    WriteDueCancellationsIndex(db);
    // The rows come last, when their tables are there. None of them goes into Classes,
    // InstructorLink, Bookings or Payments, so the triggers made above do not fire and a new file
    // starts without marks.
    for (const QString &sql : TemplateRowsSql())
        db.execute(sql);
}

// FillTemplate does the filling, and WriteDataFile supplies the transaction, the stamp and the
// partial file. Errors are thrown to the caller.
void CreateTemplate(const QString &path)
{
    WriteDataFile(path, FillTemplate);
}

// Gives the path of the template in the application's data folder and makes the file first if it
// is missing. One already there is returned as it stands, without a look at its stamp. Unlike the
// functions it calls, this one does not throw: any failure gives an empty string, which the caller
// has to test for, and the reason is lost.
QString InstallTemplate()
{
    try {
        // The two parts are joined without a separator, so one of them has to supply it.
        const QString path = imodVista::GetAppDataFolder() + TemplateFileName;
        if (!QFile::exists(path))
            CreateTemplate(path);
        return path;
    } catch (...) {
        return {};
    }
}

} // namespace imodStructure
