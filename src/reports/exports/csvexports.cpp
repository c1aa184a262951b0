/*
 * Turns the rows of a database statement into a comma-separated text file. Each public writer
 * chooses a header, a statement and the column positions to keep, and hands them to writeFile,
 * which does all the file work. Header and positions are matched by order alone, so a change to
 * one needs the same change to the other. The target is replaced only after the last row, so an
 * error or a raising step before that leaves the old file in place.
 */
#include "csvexports.h"

#include "core/fieldvalues.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/office/csv.h"
#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/os/wholefile.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace csvexports {

namespace {

// Sixteen names for the sixteen positions WriteStudents passes: 0 to 14, then 21 for the last.
const QString StudentHeader = QStringLiteral(
    "Student ID,First Name,Last Name,Date of Birth,Parent's Name,Address,City,State,Postcode,"
    "Home Phone,Work Phone,Mobile Phone,Email Address,Notes,Gender,Internal Notes");
const QString CompanyHeader =
    QStringLiteral("Company ID,Company Name,Address,City,State,Postcode,Phone,Web,Email,Notes");
const QString RenewalHeader =
    QStringLiteral("Date,ExpiryDate,Name,Address,CSP,HomePhone,WorkPhone,MobilePhone,AwardName");

// Writes the header and a line per row of the statement, the values at the given
// column positions; the file replaces the old one only once complete.
qint32 writeFile(const QString &path, const QString &header, const QString &sql,
                 const QList<int> &columns, const std::function<void()> &step)
{
    QSaveFile file(os::checkedPath(path));
    if (!file.open(QIODevice::WriteOnly)) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QFileInfo(folder).isDir())
            throw vb::FolderNotFound(folder, os::Folders::whyMissing(folder));
        throw vb::FileNotWritten(file);
    }
    const QByteArray eol("\r\n");
    file.write(header.toUtf8() + eol);
    // Opened after the file on purpose or not, a failing statement costs nothing: QSaveFile drops
    // its temporary file when it is destroyed without a commit.
    const std::unique_ptr<jet::Recordset> rows = irecObjectCode::OpenRecordset(sql);
    qint32 written = 0;
    QStringList values;
    while (!rows->eof()) {
        values.clear();
        for (const int column : columns)
            values << core::detail::text(rows->value(column));
        file.write(office::CsvLine(values).toUtf8() + eol);
        ++written;
        rows->moveNext();
        if (step)
            step();
    }
    rows->close();
    // The results of the writes above are not looked at one by one, because QSaveFile remembers a
    // failed write and then refuses to commit.
    if (QString why; !os::commitWhole(file, &why))
        throw vb::FileNotWritten(path, why);
    if (QString why; !os::syncFolderOf(path, &why))
        throw vb::FileNotWritten(path, why);
    return written;
}

} // namespace

// On the 25th of a 31-day month, ThisWeek ends on the 1st of the next month, TwoWeeks on the 8th
// and ThisMonth on the 31st. On the last day of a month, ThisMonth covers today alone.
QDate RenewalRangeEnd(RenewalRange range, const QDate &today)
{
    switch (range) {
    case RenewalRange::ThisWeek: return today.addDays(7);
    case RenewalRange::TwoWeeks: return today.addDays(14);
    case RenewalRange::ThisMonth: break;
    }
    return QDate(today.year(), today.month(), today.daysInMonth());
}

QString RenewalSql(const QDate &today, const QDate &end)
{
    // In Jet, & treats Null as empty text while + gives Null, so one missing part of city, state
    // or postcode makes the whole CSP Null. A Null RenewalNoticeSent fails the < 1 test and drops
    // the row.
    return QStringLiteral(
               "SELECT Assessments.[Date], Assessments.RenewalDate, "
               "Assessments.RenewalNoticeSent, Students.[First Name] & ' ' & Students.[Last Name] "
               "AS StudentName, Students.Address, Students.City + ' ' + Students.State + ' ' + "
               "Students.Postcode AS CSP, Students.[Home Phone], Students.[Work Phone], "
               "Students.[Mobile Phone], Levels.Description FROM Assessments, Students, Levels "
               "WHERE Assessments.StudentID = Students.StudentID AND Assessments.LevelID = "
               "Levels.LevelID AND (Assessments.RenewalNoticeSent < 1) AND "
               "((Assessments.RenewalDate) Between ") +
           Global::SqlDate(today) + QStringLiteral(" And ") + Global::SqlDate(end) +
           QStringLiteral(")");
}

qint32 WriteStudents(const QString &path, const std::function<void()> &step)
{
    QList<int> columns;
    for (int i = 0; i <= 14; ++i)
        columns << i;
    // The positions follow the column order of the Students table, so a column inserted there
    // shifts what is exported.
    columns << 21;
    return writeFile(path, StudentHeader, QStringLiteral("SELECT Students.* FROM Students;"),
                     columns, step);
}

qint32 WriteCompanies(const QString &path, const std::function<void()> &step)
{
    QList<int> columns;
    for (int i = 0; i <= 9; ++i)
        columns << i;
    return writeFile(path, CompanyHeader, QStringLiteral("SELECT Companies.* FROM Companies;"),
                     columns, step);
}

qint32 WriteRenewals(const QString &path, const QDate &today, const QDate &end,
                     const std::function<void()> &step)
{
    // Every column but RenewalNoticeSent (2).
    return writeFile(path, RenewalHeader, RenewalSql(today, end),
                     QList<int>{0, 1, 3, 4, 5, 6, 7, 8, 9}, step);
}

} // namespace csvexports
