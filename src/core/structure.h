#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace jet {
class Connection;
}

// The structure of a data file: every table with its columns in their order (several
// windows read columns by position, so the order is part of the structure), the keys,
// the unique indexes that make a duplicate fail, and the indexes the program's queries
// need. The template data file "new.md_" is made from it.
namespace imodStructure {

struct ColumnDef
{
    QString name;
    QString type;       // as the Jet DDL writes it: "NVARCHAR(255)", "INT DEFAULT 0 NOT NULL"
    bool added = false; // added by an upgrade step: an older file lacks it
};

struct IndexDef
{
    QString name;
    QStringList columns;
    bool unique = false;
};

struct TableDef
{
    TableDef(QString name, bool added = false, std::vector<ColumnDef> columns = {},
             QStringList primaryKey = {}, QStringList foreignKeys = {},
             std::vector<IndexDef> indexes = {})
        : name(std::move(name))
        , added(added)
        , columns(std::move(columns))
        , primaryKey(std::move(primaryKey))
        , foreignKeys(std::move(foreignKeys))
        , indexes(std::move(indexes))
    {}

    QString name;
    bool added = false; // created by the upgrade: an older file lacks the whole table
    std::vector<ColumnDef> columns;
    QStringList primaryKey;  // besides a COUNTER, which is always the key
    QStringList foreignKeys; // "FOREIGN KEY (StreamID) REFERENCES CertificateStream"
    std::vector<IndexDef> indexes;
};

// An index of an earlier structure that the current one no longer has (another index
// serves every read it served, or the rule it kept is no rule of the data): its table and
// its name as the structure named it.
struct RetiredIndex
{
    QString table;
    QString name;
};

// The template's file name in the application data folder.
inline const QString TemplateFileName = QStringLiteral("new.md_");

// The permission columns of Users in the order of their index (column = index + 4); the
// first BaseUserPermissions are base columns, the others are added by the upgrade.
const QStringList &UserPermissionColumns();
constexpr int BaseUserPermissions = 42;

// Every table of a current data file, in name order of creation.
const std::vector<TableDef> &Tables();
// The indexes an older file may have that the structure has given up; the verification
// drops them.
const std::vector<RetiredIndex> &RetiredIndexes();
// The table of that name (exact spelling), or nullptr.
const TableDef *FindTable(const QString &name);
// The characters a text column of the structure takes ("NVARCHAR(50)": 50); 0 for a
// column of another type or of no size.
int DeclaredTextSize(const ColumnDef &column);

// The Jet statement that creates the table: every column, or with baseOnly the columns
// an older file has before the upgrade adds its own (an older file has no added table).
QString CreateTableSql(const TableDef &table, bool baseOnly = false);
// The Jet statements that create the table's indexes (those on columns an older
// file lacks are left out with baseOnly).
QStringList CreateIndexSql(const TableDef &table, bool baseOnly = false);
// The rows a new data file starts with, as Jet INSERT statements.
QStringList TemplateRowsSql();

// The structure stamp of a data file, kept in its header (SQLite's user version): a file
// that this program wrote whole, or that a verification brought whole to the current
// structure, has StructureStamp; a file of an earlier structure, or one no verification of
// this structure finished on, a lower one (a new empty file has 1). Raised with every change
// of the verification's steps, so that the next open of every file runs them whole again.
constexpr int StructureStamp = 3;
// The stamp of the connection's file (a read of its header). Throws jet::Error.
int FileStructureStamp(jet::Connection &db);
// Gives the connection's file StructureStamp, inside the connection's open transaction;
// a file stamped so (or higher) already is left alone. Throws jet::Error.
void WriteStructureStamp(jet::Connection &db);

// Payments that may no longer have their booking's student are marked in the file itself:
// its triggers raise two counts of PaymentLinkMarksTable at every write that can give a
// payment a student other than its booking's (a payment added, or given another booking or
// student; a booking added, or given another student or key), whichever workstation or
// program writes it: row 1, the marks not checked yet, and row 2, every mark ever made (it
// only grows). The open's check of the payments' students runs while row 1 is above 0; it
// notes row 2 as it begins and at its end leaves row 1 no more than the marks made since,
// so that a mark made during a check (this workstation's or another's) stays.
inline const QString PaymentLinkMarksTable = QStringLiteral("PaymentLinkMarks");
// The triggers as SQLite statements, each made only where it is missing.
QStringList PaymentLinkTriggersSql();
// Whether the file has every one of them, as written now. Throws jet::Error.
bool HasPaymentLinkTriggers(jet::Connection &db);
// Makes them anew, inside the connection's open transaction (the table must be there).
// Throws jet::Error.
void WritePaymentLinkTriggers(jet::Connection &db);

// Classes that may have lost their last instructor link are marked in the file itself, by
// its triggers: a class added or given another key without a link, a class's last link
// deleted or moved to another class, whichever workstation or program writes it; a link
// added for a class, or the class deleted, takes its mark away. The open's check of the
// classes' links reads the marked classes alone. EveryClassMark marks every class (a file
// whose links were never checked since it got the triggers).
inline const QString InstructorLinkMarksTable = QStringLiteral("InstructorLinkMarks");
constexpr int EveryClassMark = -1;
// The triggers as SQLite statements, each made only where it is missing.
QStringList InstructorLinkTriggersSql();
// Whether the file has every one of them. Throws jet::Error.
bool HasInstructorLinkTriggers(jet::Connection &db);
// Makes those missing, inside the connection's open transaction (the marks' table and
// InstructorLink must be there). Throws jet::Error.
void WriteInstructorLinkTriggers(jet::Connection &db);

// The bookings with a cancellation date alone, by status then date: the count of the
// cancellations due passes over the cancelled bookings without reading them. A partial
// index, which the Jet statements cannot make: made by SQLite's own statement.
inline const QString DueCancellationsIndex = QStringLiteral("Bookings_DueCancellations");
// Whether the file has it. Throws jet::Error.
bool HasDueCancellationsIndex(jet::Connection &db);
// Makes it where it is missing, inside the connection's open transaction. Throws jet::Error.
void WriteDueCancellationsIndex(jet::Connection &db);

// Makes an empty data file at path (replacing nothing: fails when the file exists).
// Throws jet::Error.
void CreateEmptyDataFile(const QString &path);

// Writes a data file to path: an empty one is filled inside one transaction, stamped with
// the current structure, and appears under its name only when complete (an existing file
// there is replaced).
// Throws jet::Error, or what fill throws; nothing is left behind then.
void WriteDataFile(const QString &path, const std::function<void(jet::Connection &)> &fill);

// Makes every table and index of the structure and the rows a new data file starts with.
void FillTemplate(jet::Connection &db);

// Writes the template data file to path: every table and index, and the rows a new
// data file starts with. The file appears only when complete; an existing file there
// is replaced. Throws jet::Error.
void CreateTemplate(const QString &path);

// The template in the application data folder, made when missing. Gives its path, or the
// empty text when it could not be made.
QString InstallTemplate();

} // namespace imodStructure
