/*
 * Turns a failed SQLite call into the Error that the program reports. The overload that takes a
 * connection first corrects the result code by the system's errno, then looks for a wait that
 * ended on a stopped backup, and otherwise passes code, message and file name to the overload that
 * takes a message. There mappedError picks number and description: first from a message raised
 * inside a SQL function, then from the result code, last from the wording of the message. The
 * SQLite result code is attached to the finished Error, so it is not lost when several failures
 * share one Jet number.
 */
#include "sqliteerror.h"

#include "busywait.h"

#include <QRegularExpression>
#include <cerrno>
#include <sqlite3.h>

namespace jet::detail {

namespace {

// The name in a message such as "no such table: main.Foo" (without the schema).
QString nameAfter(const QString &message, const QString &prefix)
{
    // Only the length of the prefix counts here: the callers have already matched it against the
    // lower-cased message. The name is cut from the original message, so it keeps its case.
    QString name = message.mid(prefix.size()).trimmed();
    // Five characters are the length of "main.". A NOT NULL failure names table and column, so
    // "Orders.Name" stays whole.
    if (name.startsWith(QLatin1String("main.")))
        name = name.mid(5);
    return name;
}

// A runtime error raised inside a SQL function: "[13] Type mismatch".
bool runtimeError(const QString &message, long &number, QString &description)
{
    // The dot has to match line breaks too: without that option a message with a line break inside
    // its description would not match, and its number would be missed.
    static const QRegularExpression re(QStringLiteral("^\\[(\\d+)\\]\\s*(.*)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(message);
    if (!m.hasMatch())
        return false;
    // The outputs are written only on a match. Digits too large for a long give 0 here.
    number = m.captured(1).toLong();
    description = m.captured(2);
    return true;
}

} // namespace

int resultOfSystemError(int resultCode, int systemError)
{
    const bool noSpace = systemError == EFBIG || systemError == ENOSPC || systemError == EDQUOT;
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff is 10, SQLITE_IOERR. A changed result is the plain SQLITE_FULL, without the extended
    // part; an unchanged one keeps it.
    return (resultCode & 0xff) == SQLITE_IOERR && noSpace ? SQLITE_FULL : resultCode;
}

int resultOfSystemError(sqlite3 *db, int resultCode)
{
    if ((resultCode & 0xff) != SQLITE_IOERR)
        return resultCode;
    // SQLite reads errno for the connection only once it has rolled back, when a later
    // call may have changed it; the file keeps the error of its own failed write.
    int systemError = sqlite3_system_errno(db);
    // Zero means that the connection has no system error noted. If the file has none either, the
    // value stays 0 and the result code is kept as it came.
    if (systemError == 0)
        sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &systemError);
    return resultOfSystemError(resultCode, systemError);
}

QString longHoldStoppedMessage()
{
    return QStringLiteral("Could not update; the backup on another workstation has stopped "
                          "answering. Please try again when it has finished.");
}

QString unrecognisedFormat(const QString &file)
{
    return QStringLiteral("Unrecognized database format '%1'.").arg(file);
}

namespace {

// The Jet/ADO number and description of a SQLite failure.
Error mappedError(int resultCode, const QString &message, const QString &statement,
                  const QString &file)
{
    // The switch below works on the primary code. The full code is still needed where only the
    // extended part tells the case: SQLITE_READONLY_DBMOVED has the primary code SQLITE_READONLY,
    // so it must be tested before the switch or it would be reported as read-only.
    const int primary = resultCode & 0xff;
    // For the tests only; names and texts shown to the user are taken from the message in its own
    // case.
    const QString lower = message.toLower();

    long vbNumber = 0;
    QString vbDescription;
    // Tried before the result code, because a failure raised by a SQL function carries its number
    // only in the message.
    if (runtimeError(message, vbNumber, vbDescription)) {
        // 13 gets the same number and text as SQLITE_MISMATCH, so a mismatch reads alike whether a
        // function or SQLite itself found it.
        if (vbNumber == 13)
            return Error(err::TypeMismatch,
                         QStringLiteral("Data type mismatch in criteria expression."), statement);
        if (vbNumber == err::FieldTooSmall)
            return Error(err::FieldTooSmall, vbDescription, statement);
        // The number is dropped and only the description goes on: "[11] Division by zero" becomes
        // err::Unspecified with "Division by zero".
        return Error(err::Unspecified, vbDescription, statement);
    }

    // The file's name no longer leads to the file open (renamed, deleted, its folder or share
    // gone): no write is taken, as its journal could not put it back, and the user is told
    // where the file was, not that it is read-only.
    if (resultCode == SQLITE_READONLY_DBMOVED)
        return Error(err::Unspecified,
                     QStringLiteral("Cannot update. The data file '%1' has been moved, renamed or "
                                    "deleted since it was opened.")
                         .arg(file),
                     statement);

    switch (primary) {
    case SQLITE_NOTADB: return Error(err::Unspecified, unrecognisedFormat(file), statement);
    case SQLITE_CANTOPEN:
        return Error(err::Unspecified,
                     QStringLiteral("Could not find file '%1', or it cannot be opened.").arg(file),
                     statement);
    // A wait that ended on a stopped backup does not get this far when a connection is given:
    // sqliteError answers it before calling here.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error(err::Unspecified,
                     QStringLiteral("Could not update; currently locked by another user."),
                     statement);
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Error(err::Unspecified,
                     QStringLiteral("Cannot update. Database or object is read-only."), statement);
    case SQLITE_FULL:
        return Error(err::Unspecified, QStringLiteral("Not enough space on disk."), statement);
    case SQLITE_MISMATCH:
        return Error(err::TypeMismatch,
                     QStringLiteral("Data type mismatch in criteria expression."), statement);
    case SQLITE_CORRUPT: return Error(err::Unspecified, unrecognisedFormat(file), statement);
    case SQLITE_CONSTRAINT: {
        // The extended code catches a duplicate key whose message is worded otherwise. It is
        // compared with resultCode, as primary has lost the extended part.
        if (lower.startsWith(QLatin1String("unique constraint failed")) ||
            (resultCode == SQLITE_CONSTRAINT_PRIMARYKEY))
            return Error(
                err::Unspecified,
                QStringLiteral(
                    "The changes you requested to the table were not successful because they "
                    "would create duplicate values in the index, primary key, or relationship. "
                    "Change the data in the field or fields that contain duplicate data, remove "
                    "the index, or redefine the index to permit duplicate entries and try again."),
                statement);
        if (lower.startsWith(QLatin1String("not null constraint failed: ")))
            return Error(
                err::Unspecified,
                QStringLiteral("The field '%1' cannot contain a Null value because the "
                               "Required property for this field is set to True. Enter "
                               "a value in this field.")
                    .arg(nameAfter(message, QStringLiteral("NOT NULL constraint failed: "))),
                statement);
        // Other constraints, such as CHECK or a foreign key, keep SQLite's own message.
        return Error(err::Unspecified, message, statement);
    }
    // A statement that cannot be prepared mostly fails with the general SQLITE_ERROR, so from here
    // on only the wording of the message tells the cases apart.
    default: break;
    }

    if (lower.startsWith(QLatin1String("no such table: ")))
        return Error(err::NoSuchTable,
                     QStringLiteral("The database engine cannot find the input table or query "
                                    "'%1'. Make sure it exists and that its name is spelled "
                                    "correctly.")
                         .arg(nameAfter(message, QStringLiteral("no such table: "))),
                     statement);
    // The quotes are optional and the name is matched lazily, so that both 'table Foo already
    // exists' and 'table "Foo" already exists' give Foo.
    static const QRegularExpression tableExists(QStringLiteral("^table \"?(.*?)\"? already exists"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (const auto m = tableExists.match(message); m.hasMatch())
        return Error(err::SyntaxError,
                     QStringLiteral("Table '%1' already exists.").arg(m.captured(1)), statement);
    // Jet takes a name it cannot resolve for a parameter without a value, hence this description,
    // which leaves the name out.
    if (lower.startsWith(QLatin1String("no such column: ")))
        return Error(err::NoSuchColumn,
                     QStringLiteral("No value given for one or more required parameters."),
                     statement);
    if (lower.startsWith(QLatin1String("duplicate column name: ")))
        return Error(err::ColumnExists,
                     QStringLiteral("Field '%1' already exists in table.")
                         .arg(nameAfter(message, QStringLiteral("duplicate column name: "))),
                     statement);
    if (lower.startsWith(QLatin1String("no such function: ")))
        return Error(err::SyntaxError,
                     QStringLiteral("Undefined function '%1' in expression.")
                         .arg(nameAfter(message, QStringLiteral("no such function: "))),
                     statement);
    // Searched anywhere in the text, since SQLite puts the place first, as in 'near "FROM": syntax
    // error'; the other two stand at the start.
    if (lower.contains(QLatin1String("syntax error")) ||
        lower.startsWith(QLatin1String("incomplete input")) ||
        lower.startsWith(QLatin1String("wrong number of arguments")))
        return Error(err::SyntaxError,
                     QStringLiteral("Syntax error in SQL statement (%1).").arg(message), statement);
    return Error(err::Unspecified, message, statement);
}

} // namespace

Error sqliteError(int resultCode, const QString &message, const QString &statement,
                  const QString &file)
{
    // mappedError leaves the result code out of its many returns; it is added here once for all of
    // them.
    const Error e = mappedError(resultCode, message, statement, file);
    return Error(e.number(), e.description(), e.statement(), resultCode);
}

Error sqliteError(sqlite3 *db, int resultCode, const QString &statement)
{
    // The file name and the corrections below need a connection. Without one, the general text of
    // the result code stands in for the message, and the description names an empty file.
    const char *file = db ? sqlite3_db_filename(db, "main") : nullptr;
    if (db)
        resultCode = resultOfSystemError(db, resultCode);
    // A wait that ended on a backup of another workstation that stopped in its pass.
    if (db && (resultCode & 0xff) == SQLITE_BUSY && takeLongHoldStopped(db))
        return Error(err::Unspecified, longHoldStoppedMessage(), statement, resultCode);
    return sqliteError(resultCode,
                       QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(resultCode)),
                       statement, QString::fromUtf8(file ? file : ""));
}

} // namespace jet::detail
