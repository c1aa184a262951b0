/*
 * Builds two pages about one class, its notes and an attendance sheet, and registers each under a
 * name that other windows can call. Each page hands ShowRecordPage a title or head and a function
 * that writes the body; that function opens the class's row with openClassRow and writes through
 * the frame it is given. The attendance sheet then runs a second query for the bookings of that
 * class. Both bodies pick columns by position, so a SELECT list and the numbers passed to value()
 * must change together.
 */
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

// Drives the numbered heads, the boxes of each student row and the span of the class's header row,
// so the three stay in step.
constexpr int Sessions = 15;

// The class row of both pages: ClassID, Day, ClassDescription, Classes.ProgramID,
// Time, Programs.ProgramID, Program, Notes. A class whose program has no row is
// not found.
std::unique_ptr<jet::Recordset> openClassRow(qint32 classId)
{
    // The WHERE clause works as an inner join. Both ProgramID columns are selected, which puts
    // Program at 6 and Notes at 7; add a new column at the end to keep these positions.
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

// Null and invalid values are ruled out first, so only a real value is turned into text and tested
// for being empty.
bool hasText(const QVariant &value)
{
    return !value.isNull() && value.isValid() && !vb::CStr(value).isEmpty();
}

void classNotesBody(reports::ReportFrame &frame, qint32 classId)
{
    auto rs = openClassRow(classId);
    // With no row the body never runs and no caption is written. Columns 1, 4, 2 and 6 are the
    // day, time, description and program, in the order the caption takes them.
    for (; !rs->eof(); rs->moveNext()) {
        frame.line(reports::ClassCaptionLine(rs->value(1), rs->value(4), rs->value(2),
                                             instructorsOf(rs->value(0)), rs->value(6)));
        frame.line(reports::NotesHtml(rs->value(7)));
        frame.line(QStringLiteral("<br><br>"));
    }
    rs->close();
}

// The attendance sheet's boxes to fill in by hand: thirty pixels wide, centred, by class
// (as "<td width='30' align='center'>" box by box).
const QString BoxStyle = QStringLiteral("td.w {width: 30px; text-align: -webkit-center}");
constexpr reports::CellMarkup BoxCell(QLatin1StringView("<td class='w'>"),
                                      QLatin1StringView("&nbsp;</td>"));
// The boxes' heads, their session numbers: a heading cell as wide as a box (as
// "<td width='30' bgcolor='#C0C0C0' align='center'><font size='1'>" head by head; the colour
// stays, as it marks the row a heading to the page's plan).
const QString BoxHeadStyle =
    QStringLiteral("td.n {width: 30px; text-align: -webkit-center; font-size: x-small}");
constexpr reports::CellMarkup BoxHeadCell(QLatin1StringView("<td bgcolor='#C0C0C0' class='n'>"),
                                          QLatin1StringView("</td>"));
// Stops the build if the heading cell's markup no longer counts as shaded.
static_assert(BoxHeadCell.shaded);

// The sheet's head: its names' cells (td.l), boxes, their heads, the other heads and the
// header by class.
reports::ReportFrame::Head attendanceGridHead()
{
    reports::ReportFrame::Head head{QStringLiteral("Class List with Attendance Grid"), QString()};
    // Only the last of the shared data-cell rules is taken, the one for class l, which the
    // hand-written alert cell below also names.
    head.style =
        QStringList{reports::ReportFrame::DataCellStyle().constLast(), BoxStyle, BoxHeadStyle};
    head.blocksByClass = true;
    return head;
}

void attendanceGridBody(reports::ReportFrame &frame, qint32 classId)
{
    auto rs = openClassRow(classId);
    if (!rs->eof()) {
        frame.table(reports::ReportFrame::Table::FullWidth);
        // One name column plus 15 sessions makes this row span 16 columns.
        frame.groupHeaderRow(
            Sessions + 1, reports::ClassHeaderCaption(rs->value(1), rs->value(4), rs->value(2),
                                                      instructorsOf(rs->value(0)), rs->value(6)));
        frame.lineRowStart();
        frame.headingCell(QStringLiteral("NAME"));
        for (int n = 1; n <= Sessions; ++n)
            frame.cell(BoxHeadCell, QVariant(n));
        frame.lineRowEnd();

        // Jet's & treats a null name as empty text. Sorting uses the first name alone, so students
        // who share one come in no set order. Column 12 is the joined name and column 18 is
        // Students.Notes, not the booking's own Notes at 5.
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
            frame.lineRowStart();
            // The flag is markup, so this cell is written whole and the name has to be escaped
            // here.
            if (hasText(bookings->value(18)))
                frame.ownCell(QStringLiteral("<td class='l'>") +
                              reports::Html(bookings->value(12)) +
                              QStringLiteral(" <font size='1'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
                                             "&nbsp;&nbsp;&nbsp;&nbsp;ALERT!</font></td>"));
            else
                frame.leftCell(bookings->value(12));
            // Null: the box without a text.
            for (int n = 1; n <= Sessions; ++n)
                frame.cell(BoxCell, jet::StoredValue(), jet::JetType::Unknown);
            frame.lineRowEnd();
        }
        bookings->close();
        // Stays inside the test because the table was opened there; a class that is not found gets
        // neither tag.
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
    // The lambda holds its own copy of the ID, so it does not depend on this call's parameter.
    ShowRecordPage(attendanceGridHead(),
                   [classId](reports::ReportFrame &frame) { attendanceGridBody(frame, classId); });
}

void RegisterClassReports()
{
    // The ID is the first argument. Neither procedure has a result, so each returns an empty
    // QVariant.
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
