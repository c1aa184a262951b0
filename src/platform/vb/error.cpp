/*
 * Builds runtime errors that carry a number and a text. The file and folder functions compose a
 * message with the path, add the system's reason in brackets when there is one, and pass it with
 * error 75 or 76 to the constructor. An empty text is replaced there by the one describe holds for
 * the number. The functions return the error and leave the throwing to their caller.
 */
#include "error.h"

#include <QFileDevice>

namespace vb {

// The base is built before the members, so it reads the description before m_description moves it
// away. Both fall back on the same table text, so what() and description() agree.
Error::Error(long number, QString description)
    : std::runtime_error(description.isEmpty() ? describe(number).toStdString()
                                               : description.toStdString())
    , m_number(number)
    , m_description(description.isEmpty() ? describe(number) : std::move(description))
{}

namespace {

Error fileNotTaken(const QString &path, const QString &how, const QString &why)
{
    // Both values go into one arg call, so a '%2' inside the path stays as it is.
    QString description =
        QStringLiteral("Path/File access error: '%1' could not be %2").arg(path, how);
    // The reason is formatted apart and then appended, so percent signs in the path can't be taken
    // for a place marker.
    if (!why.isEmpty())
        description += QStringLiteral(" (%1)").arg(why);
    return Error(75, description);
}

} // namespace

Error FileNotWritten(const QString &path, const QString &why)
{
    return fileNotTaken(path, QStringLiteral("written"), why);
}

Error FileNotRead(const QString &path, const QString &why)
{
    return fileNotTaken(path, QStringLiteral("read"), why);
}

Error FolderNotFound(const QString &folder, const QString &why)
{
    QString description = QStringLiteral("Path not found: there is no folder '%1'").arg(folder);
    if (!why.isEmpty())
        description += QStringLiteral(" (%1)").arg(why);
    return Error(err::PathNotFound, description);
}

Error FileNotWritten(const QFileDevice &file)
{
    // An empty reason leaves out the brackets when the file reports no error.
    return FileNotWritten(file.fileName(),
                          file.error() == QFileDevice::NoError ? QString() : file.errorString());
}

QString Error::describe(long number)
{
    switch (number) {
    case 3: return QStringLiteral("Return without GoSub");
    case 5: return QStringLiteral("Invalid procedure call or argument");
    case 6: return QStringLiteral("Overflow");
    case 7: return QStringLiteral("Out of memory");
    case 9: return QStringLiteral("Subscript out of range");
    case 10: return QStringLiteral("This array is fixed or temporarily locked");
    case 11: return QStringLiteral("Division by zero");
    case 13: return QStringLiteral("Type mismatch");
    case 52: return QStringLiteral("Bad file name or number");
    case 53: return QStringLiteral("File not found");
    case 55: return QStringLiteral("File already open");
    case 57: return QStringLiteral("Device I/O error");
    case 58: return QStringLiteral("File already exists");
    case 61: return QStringLiteral("Disk full");
    case 62: return QStringLiteral("Input past end of file");
    case 70: return QStringLiteral("Permission denied");
    case 75: return QStringLiteral("Path/File access error");
    case 76: return QStringLiteral("Path not found");
    case 91: return QStringLiteral("Object variable or With block variable not set");
    case 94: return QStringLiteral("Invalid use of Null");
    case 380: return QStringLiteral("Invalid property value");
    case 424: return QStringLiteral("Object required");
    case 438: return QStringLiteral("Object doesn't support this property or method");
    case 440: return QStringLiteral("Automation error");
    case 482: return QStringLiteral("Printer error");
    case 484:
        return QStringLiteral("Problem getting printer information from the system. Make sure the "
                              "printer is set up correctly");
    // A number without an entry, such as 1004, gives an empty text.
    default: return {};
    }
}

} // namespace vb
