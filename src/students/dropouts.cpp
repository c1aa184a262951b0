#include "dropouts.h"

#include "bookingranges.h"
#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "core/readinranges.h"
#include "core/sqlquote.h"
#include "fieldvalues.h"
#include "listdocument.h"
#include "platform/office/csv.h"
#include "platform/os/datafileguard.h"
#include "platform/os/wholefile.h"

#include <QFileInfo>
#include <QSet>

namespace imodStudents {

using detail::number;
using detail::text;

QList<QPair<QString, qint32>> ActivePrograms()
{
    QList<QPair<QString, qint32>> programs;
    auto rs = detail::open(QStringLiteral("SELECT Programs.* FROM Programs;"));
    for (; !rs->eof(); rs->moveNext())
        if (number(rs->value(QStringLiteral("Inactive"))) == 0)
            programs.append({text(rs->value(QStringLiteral("Program"))),
                             number(rs->value(QStringLiteral("ProgramID")))});
    return programs;
}

QString DropoutItemText(const QString &lastName, const QString &firstName, qint32 studentId)
{
    return lastName + QStringLiteral(", ") + firstName + QStringLiteral(" (SID") +
           QString::number(studentId) + QLatin1Char(')');
}

QList<QPair<QString, qint32>> ListDropouts(qint32 program1, qint32 program2)
{
    const auto classesOf = [](qint32 program) {
        return core::KeysOf(QStringLiteral("SELECT Classes.ClassID FROM Classes, Programs WHERE "
                                           "Classes.ProgramID = Programs.ProgramID AND "
                                           "Programs.ProgramID=") +
                            Global::SqlNumber(program) + QLatin1Char(';'));
    };
    const QString booked = QStringLiteral("((Bookings.Status = 'Confirmed') OR "
                                          "(Bookings.Status = 'Tentative'))");
    QList<QPair<QString, qint32>> items;
    const QList<qint64> first = classesOf(program1);
    if (first.isEmpty())
        return items;
    // The students booked in the second program, then the first program's bookings of the
    // others: both read in short ranges of booking keys, by their keys. A booking another
    // workstation moves meanwhile gets a new key, past the highest a walk reads up to, and
    // its old row is "Moved": the bookings made since the list began are read after each
    // walk, in one statement, those the walk read left out, so that a student moved between
    // two classes of a program is neither left out nor listed twice.
    const QList<qint64> highest =
        core::KeysOf(QStringLiteral("SELECT Max(BookingID) FROM Bookings;"));
    const QString madeSince = QStringLiteral("Bookings.BookingID > ") +
                              QString::number(highest.isEmpty() ? 0 : highest.first()) +
                              QStringLiteral(" AND (");
    QSet<qint32> stayed;
    const QList<qint64> second = classesOf(program2);
    const QString secondBooked =
        detail::ClassesCondition(second) + QStringLiteral(" AND ") + booked;
    const auto readStayed = [&](const QString &where) {
        int rows = 0;
        auto rs = detail::open(QStringLiteral("SELECT Bookings.StudentID FROM Bookings WHERE ") +
                               where + QLatin1Char(';'));
        for (; !rs->eof(); rs->moveNext(), ++rows)
            if (!rs->value(0).isNull())
                stayed.insert(number(rs->value(0)));
        return rows;
    };
    detail::ReadBookingsInRanges(second, secondBooked, false, readStayed);
    if (!second.isEmpty())
        readStayed(madeSince + secondBooked + QLatin1Char(')'));
    QSet<qint32> read, listed; // the walk's bookings, and the students it listed
    const auto readLeft = [&](const QString &where, bool walked) {
        int rows = 0;
        // Every booking of the range counted, those of no student's row left out.
        auto rs = detail::open(
            QStringLiteral("SELECT Bookings.BookingID, Students.StudentID, Students.[First "
                           "Name], Students.[Last Name] FROM Bookings LEFT JOIN Students ON "
                           "Bookings.StudentID = Students.StudentID WHERE ") +
            where + QStringLiteral(" ORDER BY Bookings.BookingID;"));
        for (; !rs->eof(); rs->moveNext(), ++rows) {
            const qint32 booking = number(rs->value(0));
            if (!walked && read.contains(booking))
                continue;
            if (walked)
                read.insert(booking);
            if (rs->value(1).isNull())
                continue;
            const qint32 student = number(rs->value(1));
            // A booking made since the list began, of a student listed already, stands for
            // the one moved.
            if (stayed.contains(student) || (!walked && listed.contains(student)))
                continue;
            if (walked)
                listed.insert(student);
            items.append(
                {DropoutItemText(text(rs->value(3)), text(rs->value(2)), student), student});
        }
        return rows;
    };
    const QString firstBooked = detail::ClassesCondition(first) + QStringLiteral(" AND ") + booked;
    detail::ReadBookingsInRanges(first, firstBooked, true,
                                 [&](const QString &where) { return readLeft(where, true); });
    readLeft(madeSince + firstBooked + QLatin1Char(')'), false);
    return items;
}

QStringList DropoutDocumentLines(const QString &program1, const QString &program2,
                                 const QStringList &items, const QString &applicationName,
                                 const QDateTime &printedAt)
{
    QStringList body{QStringLiteral("<b>") + program1.toHtmlEscaped() + QStringLiteral(" to ") +
                         program2.toHtmlEscaped() + QStringLiteral("</b>"),
                     QStringLiteral("<br><br><br>")};
    for (const QString &item : items)
        body << item.toHtmlEscaped() + QStringLiteral("<br>");
    body << QStringLiteral("<br>");
    return ListDocumentLines(QStringLiteral("Dropouts from ") + program1 + QStringLiteral(" to ") +
                                 program2,
                             QStringLiteral("Dropouts List"), body, applicationName, printedAt);
}

QString DropoutCsvHeader()
{
    return QStringLiteral("FirstName,LastName,ContactName,Address,City,State,Postcode,"
                          "DropoutProgram,CurrentProgram,HomePhone,WorkPhone,MobilePhone,"
                          "EmailAddress,CentreName,CentrePhone,Manager1,Position1,Manager2,"
                          "Position2");
}

QString DropoutCsvLine(qint32 studentId, const QString &program1, const QString &program2)
{
    auto rs = detail::open(QStringLiteral("SELECT Students.* FROM Students WHERE StudentID=") +
                           Global::SqlNumber(studentId) + QLatin1Char(';'));
    for (; !rs->eof(); rs->moveNext()) {
        QStringList values;
        for (int column : {1, 2, 4, 5, 6, 7, 8})
            values << text(rs->value(column));
        values << program2 << program1;
        for (int column : {9, 10, 11, 12})
            values << text(rs->value(column));
        GlobalSettings &settings = Global::CentreSettings();
        for (int setting :
             {CentreSettingIds::CentreName, CentreSettingIds::Phone, CentreSettingIds::Manager1,
              CentreSettingIds::Position1, CentreSettingIds::Manager2, CentreSettingIds::Position2})
            values << text(settings.Settings(setting));
        return office::CsvLine(values);
    }
    return {};
}

void WriteDropoutDataFile(const QString &path, const QList<qint32> &students,
                          const QString &program1, const QString &program2)
{
    os::refuseOpenDataFile(path);
    // A file the user may not write keeps its content: it is not replaced from beside it.
    const QFileInfo target(path);
    if (target.exists() && !target.isWritable())
        throw vb::Error(70);
    QByteArray bytes = (DropoutCsvHeader() + QStringLiteral("\r\n")).toUtf8();
    for (const qint32 student : students)
        bytes += (DropoutCsvLine(student, program1, program2) + QStringLiteral("\r\n")).toUtf8();
    // Whole or not at all: a failure leaves the file there as it was.
    QString why;
    if (!os::writeWholeFile(path, bytes, &why)) {
        if (!QFileInfo(target.absolutePath()).isWritable())
            throw vb::Error(70);
        throw vb::FileNotWritten(path, why);
    }
}

} // namespace imodStudents
