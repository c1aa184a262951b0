#pragma once

#include <QString>
#include <stdexcept>

namespace jet {

// Every failure of the data engine: a Jet/ADO error number, a description and
// the statement that failed (empty when none ran). A failure that SQLite reported
// also keeps SQLite's (extended) result code, which tells apart what the Jet number
// does not: a lock held by another connection, a failure of the file itself, a row
// refused for repeating a unique key.
class Error : public std::runtime_error
{
public:
    Error(long number, const QString &description, const QString &statement = {},
          int sqliteCode = 0)
        : std::runtime_error(description.toStdString())
        , m_number(number)
        , m_description(description)
        , m_statement(statement)
        , m_sqliteCode(sqliteCode)
    {}

    long number() const noexcept { return m_number; }
    const QString &description() const noexcept { return m_description; }
    const QString &statement() const noexcept { return m_statement; }
    // SQLite's primary result code (SQLITE_BUSY ...); 0 when SQLite reported nothing.
    int sqliteCode() const noexcept { return m_sqliteCode & 0xff; }
    // Another connection held the file longer than the wait (SQLITE_BUSY or SQLITE_LOCKED):
    // the same statement may succeed later, and nothing may take the failure for "done".
    bool locked() const noexcept { return sqliteCode() == 5 || sqliteCode() == 6; }
    // The row would repeat the value of a unique index or primary key
    // (SQLITE_CONSTRAINT_UNIQUE or SQLITE_CONSTRAINT_PRIMARYKEY). The Jet number of such a
    // refusal is the one of a lock, a read-only or full file and most other failures.
    bool isDuplicateKey() const noexcept { return m_sqliteCode == 2067 || m_sqliteCode == 1555; }

private:
    long m_number;
    QString m_description;
    QString m_statement;
    int m_sqliteCode;
};

// The error numbers the program tests for.
namespace err {
constexpr long Unspecified = -2147467259;   // duplicate key, unrecognised file, generic failure
constexpr long NoSuchTable = -2147217865;   // the table does not exist
constexpr long SyntaxError = -2147217900;   // syntax error; also a table that already exists
constexpr long NoSuchColumn = -2147217904;  // no value given for a parameter (unknown column)
constexpr long TypeMismatch = -2147217913;  // data type mismatch in criteria expression
constexpr long WriteConflict = -2147217864; // the row changed or was deleted since it was read
constexpr long ColumnExists = -2147217887;  // a field of that name already exists (ADD COLUMN)
constexpr long ClosedObject = 3704;         // operation not allowed when the object is closed
constexpr long OpenObject = 3705;           // operation not allowed when the object is open
constexpr long NoTransaction = -2147168242; // commit or roll back without a transaction
constexpr long NotUpdatable = -2147217911;  // the field or recordset cannot be updated
constexpr long NoCurrentRecord = 3021;      // BOF or EOF is true, or the record was deleted
constexpr long InvalidArgument = 3001;      // an argument out of range (a record position)
constexpr long ItemNotFound = 3265;         // item not found in this collection (field name)
constexpr long FieldTooSmall = 3163;        // a text longer than its column's declared size
} // namespace err

// The description of err::FieldTooSmall.
inline QString FieldTooSmallText()
{
    return QStringLiteral("The field is too small to accept the amount of data you attempted to "
                          "add. Try inserting or pasting less data.");
}

} // namespace jet
