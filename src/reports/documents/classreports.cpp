#include "classreports.h"

#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "recordpage.h"
#include "reports/viewer/reportpage.h"
#include "timetable/classes.h"

namespace mReports {

namespace {

constexpr int Sessions = 15;

// The class row of both pages: ClassID, Day, ClassDescription, Classes.ProgramID,
// Time, Programs.ProgramID, Program, Notes. A class whose program has no row is
// not found.
std::unique_ptr<jet::Recordset> openClassRow(qint32 classId)
{
    return irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Classes.ClassID, Classes.Day, Classes.Description AS "
                       "ClassDescription, Classes.ProgramID, Classes.[Time], Programs.ProgramID, "
                       "Programs.Program, Classes.Notes FROM Classes, Programs WHERE "
                       "Classes.ProgramID = Programs.ProgramID AND Classes.ClassID=") +
        Global::SqlNumber(classId));
}

QString instructorsOf(const QVariant &classId)
{
    return imodClasses::GetClassInstructorNames(vb::CLng(classId), false);
}

bool hasText(const QVariant &value)
{
    return !value.isNull() && value.isValid() && !vb::CStr(value).isEmpty();
}

void classNotesBody(reports::ReportFrame &frame, qint32 classId)
{
    auto rs = openClassRow(classId);
    for (; !rs->eof(); rs->moveNext()) {
        frame.line(reports::ClassCaptionLine(rs->value(1), rs->value(4), rs->value(2),
                                             instructorsOf(rs->value(0)), rs->value(6)));
        frame.line(reports::NotesHtml(rs->value(7)));
        frame.line(QStringLiteral("<br><br>"));
    }
    rs->close();
}

void attendanceGridBody(reports::ReportFrame &frame, qint32 classId)
{
    auto rs = openClassRow(classId);
    if (!rs->eof()) {
        frame.table(reports::ReportFrame::Table::FullWidth);
        frame.groupHeaderRow(
            Sessions + 1, reports::ClassHeaderCaption(rs->value(1), rs->value(4), rs->value(2),
                                                      instructorsOf(rs->value(0)), rs->value(6)));
        frame.rowStart();
        frame.headingCell(QStringLiteral("NAME"));
        for (int n = 1; n <= Sessions; ++n)
            frame.line(QStringLiteral("<td width='30' bgcolor='#C0C0C0' align='center'><font "
                                      "size='1'>") +
                       QString::number(n) + QStringLiteral("</font></td>"));
        frame.rowEnd();

        auto bookings = irecObjectCode::OpenRecordset(
            QStringLiteral(
                "SELECT Bookings.BookingID, Bookings.StudentID, Bookings.ClassID, Bookings.Owing, "
                "Bookings.Status, Bookings.Notes, Bookings.Description, Classes.Day, "
                "Classes.Description AS ClassDescription, Classes.ProgramID, Classes.[Time], "
                "Classes.ClassID, Students.[First Name] & ' ' & Students.[Last Name] AS Student, "
                "Students.[Parents Name], Students.[Home Phone], Students.[Work Phone], "
                "Students.[Mobile Phone], Programs.Program, Students.Notes, Students.InternalNotes "
                "FROM Classes, Bookings, Students, Programs ") +
            QStringLiteral("WHERE Classes.ClassID = Bookings.ClassID AND Bookings.StudentID = "
                           "Students.StudentID AND Classes.ProgramID = Programs.ProgramID AND "
                           "((Bookings.Status='Tentative') OR (Bookings.Status='Confirmed')) AND "
                           "Bookings.ClassID=") +
            Global::SqlNumber(vb::CLng(rs->value(0))) +
            QStringLiteral(" ORDER BY Students.[First Name];"));
        for (; !bookings->eof(); bookings->moveNext()) {
            frame.rowStart();
            frame.line(QStringLiteral("<td><font size='2'>") + reports::Html(bookings->value(12)) +
                       (hasText(bookings->value(18))
                            ? QStringLiteral(" </font><font size='1'>&nbsp;&nbsp;&nbsp;&nbsp;"
                                             "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;ALERT!</font></td>")
                            : QStringLiteral("&nbsp;</font></td>")));
            for (int n = 1; n <= Sessions; ++n)
                frame.line(QStringLiteral("<td width='30' align='center'>&nbsp;</td>"));
            frame.rowEnd();
        }
        bookings->close();
        frame.line(QStringLiteral("</table><br><br>"));
    }
    rs->close();
}

} // namespace

void ShowClassNotesReport(qint32 classId)
{
    ShowRecordPage(QStringLiteral("Class Notes"),
                   [classId](reports::ReportFrame &frame) { classNotesBody(frame, classId); });
}

void ShowAttendanceGridReport(qint32 classId)
{
    ShowRecordPage(QStringLiteral("Class List with Attendance Grid"),
                   [classId](reports::ReportFrame &frame) { attendanceGridBody(frame, classId); });
}

void RegisterClassReports()
{
    ui::RegisterProcedure(ClassNotesReportName, [](const QVariantList &a) {
        ShowClassNotesReport(vb::CLng(a.value(0)));
        return QVariant();
    });
    ui::RegisterProcedure(AttendanceGridReportName, [](const QVariantList &a) {
        ShowAttendanceGridReport(vb::CLng(a.value(0)));
        return QVariant();
    });
}

} // namespace mReports
