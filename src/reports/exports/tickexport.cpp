/*
 * Finds the classes that match the wizard's criteria and writes one sheet for each into a copy of
 * the template workbook. The list functions supply the texts the wizard offers, and those texts
 * come back in a Request and are compared with the database again, so both sides must spell them
 * alike. Run goes through the mapped groups, asks ClassesSql for the classes of each, and for
 * every class copies the group's sheet, names it by SheetName and fills in heading and students.
 * The template's own sheets are removed only after the last copy, and the file is saved at the
 * very end.
 */
#include "tickexport.h"

#include "classes/classsearchquery.h"
#include "core/fieldvalues.h"
#include "core/irecobjectcode.h"
#include "core/listfillers.h"
#include "core/sqlquote.h"
#include "core/timetablelookups.h"
#include "platform/jet/recordset.h"
#include "platform/office/newworkbook.h"
#include "platform/office/workbookfile.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QFileInfo>

namespace tickexport {

namespace {

// The longest sheet name the export gives.
constexpr int NameLength = 30;

// Quotes a criterion for a Like comparison. Only a criterion that is exactly "%" stays a wildcard;
// in other texts LikeLiteral makes wildcard characters count as themselves.
QString likeValue(const QString &criterion)
{
    return criterion == QLatin1String("%") ? Global::SqlText(criterion)
                                           : Global::SqlText(classsearch::LikeLiteral(criterion));
}

using core::detail::text;

// Runs one action; an "item not found" is told and the run goes on.
template <typename Action>
bool goOn(const Request &request, const Progress &progress, Action action)
{
    try {
        action();
        return true;
    } catch (const vb::Error &e) {
        // Only number 3265 is swallowed. Other vb::Error numbers are thrown on, and exceptions of
        // other types are not caught here at all.
        if (e.number() != 3265)
            throw;
    }
    // Called after the handler has ended, so whatever the callback throws goes straight out of the
    // run. The false result lets the caller skip work that needed the failed action.
    if (request.itemNotFound)
        request.itemNotFound(progress);
    return false;
}

} // namespace

QStringList ActivePrograms()
{
    QStringList names;
    const auto rows = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Program FROM Programs WHERE Inactive = 0;"));
    for (; !rows->eof(); rows->moveNext())
        names << text(rows->value(0));
    return names;
}

// Joins the names with one blank, just as ClassesSql does in its instructor condition; a different
// join here would make a chosen instructor match no class.
QStringList InstructorNames()
{
    QStringList names;
    const auto rows = irecObjectCode::OpenRecordset(QStringLiteral(
        "SELECT Instructors.InstructorID, Students.[First Name], Students.[Last Name], "
        "Students.[Date of Birth], Students.Address, Students.City, Students.State, "
        "Students.Postcode, Students.[Home Phone], Students.[Work Phone], Students.[Mobile "
        "Phone], Students.[Email Address], Students.Notes, Students.Gender, Instructors.UserID, "
        "Students.Student, Students.Employee, Students.Vendor, Students.Special, "
        "Students.InternalNotes, Students.StaffNotes, Instructors.StudentID FROM Students INNER "
        "JOIN Instructors ON Students.StudentID = Instructors.StudentID;"));
    for (; !rows->eof(); rows->moveNext())
        names << text(rows->value(1)) + QLatin1Char(' ') + text(rows->value(2));
    return names;
}

// Apart from "(All)", the entries are compared with Classes.Day as they stand, so their wording
// has to match what is stored there.
QStringList DayList()
{
    return {All,
            QStringLiteral("Monday"),
            QStringLiteral("Tuesday"),
            QStringLiteral("Wednesday"),
            QStringLiteral("Thursday"),
            QStringLiteral("Friday"),
            QStringLiteral("Saturday"),
            QStringLiteral("Sunday"),
            QStringLiteral("Other")};
}

QStringList ClassGroups(const QString &programText)
{
    QStringList groups;
    // DISTINCT gives one row for classes that share a description, so a single mapping covers them
    // all.
    const auto rows = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT DISTINCT Classes.Description FROM Classes, Programs WHERE "
                       "Classes.ProgramID = Programs.ProgramID AND (Programs.Program Like ") +
        Global::SqlText(QLatin1Char('%') + classsearch::LikeLiteral(programText) +
                        QLatin1Char('%')) +
        QStringLiteral(") ORDER BY Classes.Description;"));
    for (; !rows->eof(); rows->moveNext()) {
        const QString group = text(rows->value(0));
        if (!group.isEmpty())
            groups << group;
    }
    return groups;
}

// The inner query joins through InstructorLink, so a class without an instructor is not found even
// when the instructor is "%". Using it as an In list also keeps a class with two instructors to
// one row, and so to one sheet.
QString ClassesSql(qint32 programId, const QString &group, const QString &day,
                   const QString &instructor)
{
    return QStringLiteral(
               "SELECT Classes.ClassID, Classes.Description, Classes.ProgramID, "
               "Programs.Program, Programs.Inactive, Classes.Day, Classes.Time, Classes.Max, "
               "Classes.PoolArea FROM (Programs INNER JOIN Classes ON Programs.ProgramID = "
               "Classes.ProgramID) WHERE ((Classes.ProgramID=") +
           QString::number(programId) + QStringLiteral(") And ((Description) Like ") +
           likeValue(group) + QStringLiteral(") And (([Day]) Like ") + likeValue(day) +
           QStringLiteral(
               ")) AND ((Classes.ClassID) In (SELECT Classes.ClassID FROM ((Instructors INNER "
               "JOIN InstructorLink ON Instructors.InstructorID = InstructorLink.InstructorID) "
               "INNER JOIN Students ON Instructors.StudentID = Students.StudentID) INNER JOIN "
               "Classes ON InstructorLink.ClassID = Classes.ClassID WHERE (((([First "
               "Name]&\" \"&[Last Name])) Like ") +
           likeValue(instructor) + QStringLiteral(")))) ORDER BY Classes.Day, Classes.Time;");
}

// Ends the name with the class id, so that two classes with the same day, time and description
// still get different sheets.
QString SheetName(const QString &day, const QVariant &time, const QString &description,
                  qint32 classId)
{
    const QString id = QString::number(classId);
    const QString name = day.left(3) + QLatin1Char(' ') +
                         vb::Format(time, QStringLiteral("hhmm AMPM")) + QLatin1Char(' ') +
                         description;
    // For "Monday", 4:30 PM, "Learn to Swim Level 1" and id 1234, 30 - 2 * 4 leaves 22 characters:
    // "Mon 0430 PM Learn to S", then " 1234", 27 in all. An id of d digits gives at most 31 - d
    // characters, so the id fits within the limit at this point.
    const QString cut =
        name.left(std::max(0, NameLength - 2 * int(id.size()))) + QLatin1Char(' ') + id;
    return office::WorkbookFile::SheetNameFit(cut).left(NameLength);
}

// Sets progress ahead of each stage, so that itemNotFound and the caller can tell where the run
// was. The start cell is checked before the template is opened.
QString Run(const Request &request, Progress &progress)
{
    progress = Progress{};
    // The starting cell: a whole number and a letter A to Z.
    const qint32 startRow = vb::CLng(request.startRow);
    const int startColumn = Global::ColumnNumberForLetter(request.startColumn, 1);
    if (startRow < 1 || startColumn < 1)
        throw vb::Error(vb::err::ApplicationDefined,
                        QStringLiteral("Application-defined or object-defined error"));

    office::WorkbookFile book(request.templatePath);
    // Kept from before the first copy: this list later tells whether a sheet was added and which
    // sheets to delete.
    const QStringList templateSheets = book.sheetNames();

    progress.step = 3;
    // Tells of each mapped sheet that the template lacks before any class is handled. Throwing
    // inside goOn sends it the same way as a 3265 raised by a real lookup.
    for (const auto &mapping : request.groups)
        if (book.sheetIndex(mapping.second) < 0)
            goOn(request, progress, [] { throw vb::Error(3265); });

    // Turns "(All)" into the "%" that likeValue lets through as a wildcard.
    auto any = [](const QString &criterion) {
        return criterion == All ? QStringLiteral("%") : criterion;
    };
    const QString instructor = any(request.instructor);
    const QString program = any(request.program);
    const QString day = any(request.day);
    const qint32 programId = imodPrograms::GetProgramIdForName(program);
    const bool severalAreas = Global::CountPoolAreas() > 1;

    progress.step = 4;
    for (const auto &[group, sheet] : request.groups) {
        // Set again for every group, because the end of the loop leaves it at 6.
        progress.step = 5;
        const auto classes =
            irecObjectCode::OpenRecordset(ClassesSql(programId, group, day, instructor));
        for (; !classes->eof(); classes->moveNext()) {
            progress.part = 0;
            const qint32 classId = vb::CLng(classes->value(0));

            progress.part = 1;
            const auto row = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT Classes.* FROM Classes WHERE ClassID=") +
                QString::number(classId) + QStringLiteral(";"));
            progress.part = 2;
            const QString dayName = text(row->value(QStringLiteral("Day")));
            const QVariant time = row->value(QStringLiteral("Time"));
            // Description and program id are read by position from Classes.*, so columns 1 and 2
            // of that table must keep their places.
            const QString description = text(row->value(1));
            QString heading =
                dayName + QLatin1Char(' ') + vb::Format(time, QStringLiteral("h:mmAMPM")) +
                QLatin1Char(' ') + description + QStringLiteral("    ") +
                imodClasses::GetClassInstructorNames(classId, false) + QStringLiteral("    ") +
                imodPrograms::GetProgramName(vb::CLng(row->value(2)));
            if (severalAreas)
                heading += QStringLiteral("     ") +
                           Global::GetPoolAreaName(
                               vb::CLng(vb::Nz(row->value(QStringLiteral("PoolArea")), 0)));
            const QString name = SheetName(dayName, time, description, classId);
            row->close();

            // The copy of the group's sheet, after the last, named after the class.
            progress.part = 3;
            if (!goOn(request, progress, [&] { book.copySheet(sheet, name); }))
                continue;
            // The copy was added after the last sheet, so its index is the count less one.
            const int current = book.sheetCount() - 1;
            book.setCellText(current, startRow, startColumn, heading);

            progress.part = 4;
            const auto students = irecObjectCode::OpenRecordset(
                QStringLiteral(
                    "SELECT Bookings.BookingID, Bookings.StudentID, Students.[First Name], "
                    "Students.[Last Name], Students.[Date of Birth], Students.[Parents Name], "
                    "Bookings.ClassID, Bookings.Owing, Students.[Home Phone], Students.[Work "
                    "Phone], Students.[Mobile Phone], Bookings.Status, Bookings.Notes, "
                    "Students.Notes, Students.InternalNotes FROM Bookings INNER JOIN Students ON "
                    "Bookings.StudentID = Students.StudentID WHERE (ClassID=") +
                QString::number(classId) +
                QStringLiteral(
                    ") AND ((Bookings.Status='Confirmed') OR (Bookings.Status='Tentative')) "
                    "ORDER BY Students.[First Name], Students.[Last Name];"));
            qint32 k = 0;
            for (; !students->eof(); students->moveNext()) {
                ++k;
                // Columns 13 and 14 are the student's Notes and InternalNotes; either one puts "+
                // " before the name. The booking's own notes in column 12 do not count.
                const bool noted =
                    !text(students->value(13)).isEmpty() || !text(students->value(14)).isEmpty();
                const QString student =
                    (text(students->value(2)) + QLatin1Char(' ') + text(students->value(3)))
                        .toUpper();
                // Students stand on every second row below the heading: with start row 5 they go
                // to rows 7, 9 and 11. The sum is done in 64 bits so that a large start row cannot
                // overflow before the check against 1048576, the last row of an Excel sheet.
                const qint64 at = qint64(startRow) + 2 * qint64(k);
                if (at > 1048576)
                    throw vb::Error(vb::err::ApplicationDefined,
                                    QStringLiteral("Application-defined or object-defined error"));
                book.setCellText(current, qint32(at), startColumn,
                                 (noted ? QStringLiteral("+ ") : QString()) + student);
                if (request.step)
                    request.step();
            }
            progress.part = 5;
            // Called once more per class, so that a class without students also gives the program
            // a chance to answer.
            if (request.step)
                request.step();
        }
        progress.part = 0;
        progress.step = 6;
    }

    progress.step = 7;
    // Copies only add sheets, so an unchanged count means that no class matched or that every copy
    // failed with 3265.
    if (book.sheetCount() == templateSheets.size())
        return {};
    progress.step = 8;
    for (const QString &sheet : templateSheets)
        goOn(request, progress, [&] {
            // Looked up by name each time, because every deletion shifts the indexes of the sheets
            // behind it. At least one copy exists by now, so the workbook is not left without
            // sheets.
            const int at = book.sheetIndex(sheet);
            if (at < 0)
                throw vb::Error(3265);
            book.deleteSheet(at);
        });
    progress.step = 9;
    if (book.sheetCount() > 0)
        book.activateSheet(0);
    // A macro template gives a macro-enabled workbook, named so.
    const QString path = office::FreeTemporaryPath(
        QFileInfo(request.templatePath).completeBaseName(), book.savedSuffix());
    // The workbook is saved only here, under a new path, so a run that fails or is stopped earlier
    // leaves no tick sheets behind. The name keeps all but the last suffix of the template:
    // "Swim.v2.xlt" gives "Swim.v2" as its base.
    book.saveAs(path);
    progress.step = 10;
    return path;
}

} // namespace tickexport
