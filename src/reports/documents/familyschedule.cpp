/*
 * Writes tables of families' current bookings, either as a page of their own or inside a page the
 * caller has open. BuildFamilySchedule finds the families and runs one booking query for each,
 * looking up instructors and owing row by row. FamilySchedules instead reads the bookings and
 * amounts of many families in its constructor, and write() then draws one family from memory. Both
 * paths turn records into ScheduleRow values through scheduleRow and draw them with
 * scheduleRowsTable, which receives the two lookups as functions. They also share the SELECT list,
 * the joins and the sort order, which keeps their tables alike.
 */
#include "familyschedule.h"

#include "core/centresettings.h"
#include "core/irecobjectcode.h"
#include "core/listtext.h"
#include "core/sqlquote.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "reports/reportframe.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/frmreportviewer.h"
#include "reports/viewer/reportpage.h"
#include "timetable/classes.h"

#include <functional>

namespace mReports {

namespace {

// Each cell draws only its top and left edge, so neighbours do not double the lines. The right
// edge is added to the last column and the bottom edge to the last row to close the box.
const QString ScheduleCell = QStringLiteral(
    "padding: 2px; border-top-style: solid; border-top-width: 1px; border-left-style: solid; "
    "border-left-width: 1px;");
const QString ScheduleRight =
    QStringLiteral("border-right-style: solid; border-right-width: 1px;");
const QString ScheduleBottom =
    QStringLiteral("border-bottom-style: solid; border-bottom-width: 1px;");

// Selects the contact rows, those Students rows whose StudentID other students carry in Family.
// Booking status is not tested here, so a family whose matching bookings are all of other statuses
// is still listed, with an empty table. The condition must come with balanced brackets, as the
// closing ones here end only this function's own test and the IN subquery.
QString scheduleFamiliesSql(const QString &programCondition, bool oneFamily, qint32 familyId)
{
    // Like '%' matches any text but not null, so a contact with no Parents Name value is left out
    // of the list of all families. The query for one family has no such test.
    if (!oneFamily)
        return QStringLiteral(
                   "SELECT StudentID, [Parents Name], [First Name], [Last Name] FROM Students "
                   "WHERE StudentID IN (SELECT Students.Family FROM (Students INNER JOIN "
                   "(Programs INNER JOIN (Classes INNER JOIN Bookings ON Classes.ClassID = "
                   "Bookings.ClassID) ON Programs.ProgramID = Classes.ProgramID) ON "
                   "Students.StudentID = Bookings.StudentID) INNER JOIN Students AS Family ON "
                   "Students.Family = Family.StudentID WHERE ") +
               programCondition + QStringLiteral(" AND ((Family.[Parents Name]) Like '%'));");
    return QStringLiteral("SELECT StudentID, [Parents Name], [First Name], [Last Name] FROM "
                          "Students ") +
           QStringLiteral("WHERE StudentID IN (SELECT Students.Family ") +
           QStringLiteral("FROM (Students INNER JOIN (Programs INNER JOIN ") +
           QStringLiteral("(Classes INNER JOIN Bookings ON Classes.ClassID = Bookings.ClassID) ") +
           QStringLiteral("ON Programs.ProgramID = Classes.ProgramID) ON Students.StudentID = "
                          "Bookings.StudentID)") +
           QStringLiteral("INNER JOIN Students AS Family ON Students.Family = Family.StudentID ") +
           QStringLiteral("WHERE  ") + programCondition +
           QStringLiteral(" AND ((Family.StudentID) = ") + Global::SqlNumber(familyId) +
           QStringLiteral("));");
}

// scheduleRow reads these columns by number, and the batch constructor takes Students.Family from
// position 12, so a new column belongs at the end.
QString bookingsSelect()
{
    return QStringLiteral(
        "SELECT Bookings.BookingID, Bookings.Status, Classes.Description, Classes.Day, "
        "Classes.Time, Classes.StartDate, Classes.EndDate, Classes.PoolArea, "
        "Programs.Program, Students.[First Name], Students.[Last Name], "
        "Family.[Parents Name], Students.Family, Bookings.ClassID, Classes.ProgramID ");
}

// The booked (Confirmed or Tentative) rows of the programs of the condition, of the
// families whose contact matches `family` (" = 12" or " IN (12, 15)").
QString scheduleBookingsFrom(const QString &programCondition, const QString &family)
{
    // The text in family lands between an opening and a closing bracket: " = 12" gives
    // ((Family.[StudentID]) = 12). Students is joined twice, once for the member who is booked and
    // once as Family for the contact.
    return QStringLiteral(
               "FROM Students AS Family "
               "INNER JOIN (Programs INNER JOIN (Students INNER JOIN (Bookings INNER JOIN "
               "Classes ON Bookings.ClassID = Classes.ClassID) ON Students.StudentID = "
               "Bookings.StudentID) ON Programs.ProgramID = Classes.ProgramID) ON "
               "Family.StudentID = Students.Family WHERE ") +
           programCondition + QStringLiteral(" AND ((Family.[StudentID])") + family +
           QStringLiteral(") AND ((Bookings.Status='Confirmed') OR "
                          "(Bookings.Status='Tentative')) ");
}

// A family's rows in the order its table shows them.
const QString ScheduleOrder =
    QStringLiteral("ORDER BY Students.[First Name], Classes.StartDate, Bookings.BookingID;");

// One family's statement: the shared columns, joins and order with an equality test on the
// contact's ID.
QString scheduleBookingsSql(const QString &programCondition, const QVariant &familyId)
{
    return bookingsSelect() +
           scheduleBookingsFrom(programCondition,
                                QStringLiteral(" = ") + Global::SqlNumber(vb::CLng(familyId))) +
           ScheduleOrder;
}

QString scheduleDate(const QVariant &value)
{
    return reports::Html(vb::Format(value, Global::DateFormat));
}

// One booking row of a family's table, as the page shows it.
struct ScheduleRow
{
    // These texts are already escaped and go into the page as they are; escaping them again would
    // show the entities. The IDs are kept for the instructor and owing lookups.
    QString student, dayTimeClass, program, start, end, status;
    qint32 bookingId = 0, classId = 0, programId = 0;
};

// Copies the current record and does not move the recordset, so the caller's loop stays in charge
// of it.
ScheduleRow scheduleRow(jet::Recordset &rs)
{
    ScheduleRow row;
    row.student = reports::Html(rs.value(9)) + QLatin1Char(' ') + reports::Html(rs.value(10));
    const QVariant time = rs.value(4);
    // Day, time and description are joined by spaces. A time of half past three in the afternoon
    // shows as 3:30 PM; a null time leaves two spaces side by side, which a browser shows as one.
    row.dayTimeClass = reports::Html(rs.value(3)) + QLatin1Char(' ') +
                       (time.isNull() ? QString() : vb::Format(time, QStringLiteral("h:mm AMPM"))) +
                       QLatin1Char(' ') + reports::Html(rs.value(2));
    row.program = reports::Html(rs.value(8));
    row.start = scheduleDate(rs.value(5));
    row.end = scheduleDate(rs.value(6));
    row.status = reports::Html(rs.value(1));
    row.bookingId = vb::CLng(rs.value(0));
    row.classId = vb::CLng(rs.value(13));
    // A null ProgramID becomes 0 before the conversion.
    row.programId = vb::CLng(vb::Nz(rs.value(14), 0));
    return row;
}

// Draws one table from rows already read. The two functions decide where instructors and owing
// come from: a lookup for each row, or data loaded beforehand. Instructor names are expected as
// plain text, as they are escaped here, while headColour goes in unescaped and must be a literal
// from the code. With no rows the table has neither heads nor message, just its opening and
// closing tags and the line break.
void scheduleRowsTable(reports::ReportPage &page, const QList<ScheduleRow> &rows,
                       const std::function<QString(const ScheduleRow &)> &instructors,
                       const std::function<vb::Currency(const ScheduleRow &)> &owing,
                       const QString &headColour, const QString &tableWidth, bool messageRow)
{
    page.line(QStringLiteral("<table border='0' width='") + reports::Html(tableWidth) +
              QStringLiteral("' align='center' cellpadding='0' cellspacing='0' "
                             "bordercolor='#000000' style='border-left-width: 0px; "
                             "border-right-width: 0px; border-bottom-width: 0px'>"));
    const qint64 rowCount = rows.size();
    if (rowCount > 0) {
        page.line(QStringLiteral("<tr>"));
        // The style attribute is left open on purpose, so that the OWING head can add its right
        // edge before the quote is closed.
        const QString head = QStringLiteral("<td bgcolor='") + headColour +
                             QStringLiteral("' align='center' style='") + ScheduleCell;
        for (const char *caption : {"STUDENT", "CLASS", "INSTRUCTOR", "PROGRAM", "START DATE",
                                    "END DATE", "STATUS"})
            page.line(head + QStringLiteral("'><font size='1'>") + QLatin1String(caption) +
                      QStringLiteral("</font></td>"));
        page.line(head + ScheduleRight + QStringLiteral("'><font size='1'>OWING</font></td>"));
        page.line(QStringLiteral("</tr>"));
    }
    QString lastRow;
    qint64 number = 0;
    for (const ScheduleRow &row : rows) {
        // Counting up before the comparison makes the last row match: of 3 rows, the third sets
        // lastRow. It then stays set, which gives the message row below its bottom edge too.
        if (++number == rowCount)
            lastRow = ScheduleBottom;
        const QString prefix = QStringLiteral("<td align='center' style='") + ScheduleCell +
                               lastRow + QStringLiteral("'><font size='2'>");
        const QString end = QStringLiteral("&nbsp;</font></td>");
        page.line(QStringLiteral("<tr>"));
        page.line(QStringLiteral("<td style='") + ScheduleCell + lastRow +
                  QStringLiteral("'><font size='2'>") + row.student + end);
        page.line(prefix + row.dayTimeClass + end);
        page.line(prefix + instructors(row).toHtmlEscaped() + end);
        page.line(prefix + row.program + end);
        page.line(prefix + row.start + end);
        page.line(prefix + row.end + end);
        page.line(prefix + row.status + end);
        // The second half of the format is for negative amounts: 45 shows as $45.00 and -45 as
        // -$45.00, while zero uses the first half.
        page.line(QStringLiteral("<td align='center' style='") + ScheduleCell + lastRow +
                  ScheduleRight + QStringLiteral("'><font size='2'>") +
                  vb::Format(QVariant::fromValue(owing(row)),
                             QStringLiteral("$#,###,#0.00;-$#,###,#0.00")) +
                  end);
        page.line(QStringLiteral("</tr>"));
    }
    // The span of 8 covers the seven captions in the list above plus OWING; change it when a
    // column is added or removed.
    if (messageRow && rowCount > 0)
        page.line(QStringLiteral("<tr><td colspan='8' align='center' style='padding: 4px; "
                                 "border-left-style: solid; border-left-width: 1px;") +
                  lastRow + ScheduleRight + QStringLiteral("'><font size='2'><strong>") +
                  reports::Html(Global::CentreSettings().Settings(CentreSettingIds::InvoiceMessage)) +
                  QStringLiteral("</strong></font></td></tr>"));
    page.line(QStringLiteral("</table>"));
    page.line(QStringLiteral("<br>"));
}

void scheduleTable(reports::ReportPage &page, qint32 familyId, const QString &programCondition,
                   const QString &headColour, const QString &tableWidth, bool messageRow)
{
    QList<ScheduleRow> rows;
    {
        // All rows are read and the recordset is closed before any instructor or owing lookup
        // starts. The number of rows must also be known before drawing, to find the last one.
        auto rs = irecObjectCode::OpenRecordset(scheduleBookingsSql(programCondition, familyId));
        for (; !rs->eof(); rs->moveNext())
            rows << scheduleRow(*rs);
        rs->close();
    }
    scheduleRowsTable(
        page, rows,
        [](const ScheduleRow &row) { return imodClasses::GetClassInstructorNames(row.classId, false); },
        [](const ScheduleRow &row) { return imodEnrolments::GetBookingOwing(row.bookingId); },
        headColour, tableWidth, messageRow);
}

} // namespace

std::optional<qint32> FamilyIdInText(const QString &familyText)
{
    // Zero and negative numbers count as no family, so a caller need only test whether a value
    // came back.
    const qint32 id = core::NumberAfterMarker(familyText, QStringLiteral("(ID#"));
    if (id <= 0)
        return std::nullopt;
    return id;
}

void BuildFamilySchedule(bool individualProgram, bool individualFamily, const QString &familyText,
                         const QString &programText, const QString &programPattern,
                         const QString & /*familyPattern*/, reports::ReportPage &page,
                         bool reportForm, const QString &tableWidth, bool messageRow)
{
    ui::Hourglass::show();
    std::optional<qint32> familyId;
    // The refusal comes before the first line is written, so the caller's page is untouched by it.
    // The hourglass is already showing by then, and the caller has to reset it.
    if (individualFamily) {
        familyId = FamilyIdInText(familyText);
        if (!familyId)
            throw vb::Error(vb::err::TypeMismatch, QStringLiteral("Type mismatch"));
    }
    page.line(QStringLiteral("<font face='Arial'>"));
    page.line(QStringLiteral("<font size='2'>"));
    // Carries its own outer brackets, so that AND terms can follow it in each statement it is put
    // into.
    const QString programCondition = QStringLiteral("((Programs.Program) Like ") +
                                     reports::SqlPattern(programPattern) + QLatin1Char(')');
    if (reportForm) {
        page.line(QStringLiteral("<br><br>"));
        page.line(individualProgram ? QStringLiteral("<b>Program: </b>") +
                                          reports::Html(programText) + QStringLiteral("<br>")
                                    : QStringLiteral("<b>Program:</b> (All)<br>"));
        page.line(individualFamily ? QStringLiteral("<b>Family: </b>") +
                                         reports::Html(familyText) + QStringLiteral("<br>")
                                   : QStringLiteral("<b>Family:</b> (All)<br>"));
        page.line(QStringLiteral("<br><br>"));
    }
    // The 0 is a mere filler: the function ignores the ID unless one family was asked for, and in
    // that case familyId is set.
    auto families = irecObjectCode::OpenRecordset(
        scheduleFamiliesSql(programCondition, individualFamily, familyId.value_or(0)));
    // The fallback looks up the contact by ID alone, so the report can still show the name above
    // an empty table. If that ID has no row either, the loop below writes nothing.
    if (individualFamily && families->eof()) {
        // A chosen family is listed even when its members have no booking there.
        families->close();
        families = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT StudentID, [Parents Name], [First Name], [Last Name] FROM "
                           "Students WHERE StudentID = ") +
            Global::SqlNumber(*familyId) + QLatin1Char(';'));
    }
    const QString headColour =
        reportForm ? QStringLiteral("#C0C0C0") : QStringLiteral("#E4EAF4");
    for (; !families->eof(); families->moveNext()) {
        if (reportForm)
            page.line(QStringLiteral("<font size='4'>") + reports::Html(families->value(2)) +
                      QLatin1Char(' ') + reports::Html(families->value(3)) +
                      QStringLiteral("</font><br>"));
        // Value 0 is the contact's StudentID, which the booking query compares with
        // Students.Family through the Family join.
        scheduleTable(page, vb::CLng(families->value(0)), programCondition, headColour,
                      tableWidth, messageRow);
    }
    families->close();
    // Closes the two font tags opened at the start, so the caller's following markup does not
    // inherit them.
    page.line(QStringLiteral("</font></font>"));
}

// Holds what the constructor read, plus a cache that write() fills. The cache is mutable because
// write() is const; since a const call can change it, two threads must not write from one object
// at once.
struct FamilySchedules::Data
{
    QHash<qint32, QList<ScheduleRow>> rows; // by family, in the page's order
    QHash<qint32, vb::Currency> owing;      // by booking
    mutable std::map<qint32, imodClasses::ProgramInstructorNames> instructors; // by program
};

FamilySchedules::FamilySchedules(const QString &programPattern, const QList<qint32> &familyIds)
    : d(std::make_unique<Data>())
{
    // An empty list would produce IN (), which is not valid SQL. The maps stay empty, and write()
    // then draws an empty table.
    if (familyIds.isEmpty())
        return;
    const QString programCondition = QStringLiteral("((Programs.Program) Like ") +
                                     reports::SqlPattern(programPattern) + QLatin1Char(')');
    // The same FROM and WHERE text serves both statements below, so the amounts are asked for
    // exactly the bookings that the rows describe.
    const QString from = scheduleBookingsFrom(
        programCondition, QStringLiteral(" IN (") + Global::SqlNumberList(familyIds) +
                              QLatin1Char(')'));
    {
        // One family's rows keep the order its own statement gives them.
        auto rs = irecObjectCode::OpenRecordset(bookingsSelect() + from + ScheduleOrder);
        // The sort runs across all families, but appending keeps the relative order. If rows
        // arrive for families 12, 15, 12, the list of 12 holds the first and third in that order.
        for (; !rs->eof(); rs->moveNext())
            d->rows[vb::CLng(rs->value(12))] << scheduleRow(*rs);
        rs->close();
    }
    // No ORDER BY is needed, as the amounts are looked up by BookingID.
    d->owing = imodEnrolments::GetSelectedBookingOwing(QStringLiteral("SELECT Bookings.BookingID ") +
                                                       from);
}

FamilySchedules::~FamilySchedules() = default;

void FamilySchedules::write(reports::ReportPage &page, qint32 familyId,
                            const QString &tableWidth) const
{
    ui::Hourglass::show();
    page.line(QStringLiteral("<font face='Arial'>"));
    page.line(QStringLiteral("<font size='2'>"));
    // value() returns an empty list for a family without rows, where operator[] could not be used
    // in a const method to add one.
    scheduleRowsTable(
        page, d->rows.value(familyId),
        [this](const ScheduleRow &row) {
            // The names of a program are loaded when its first row is drawn and reused for later
            // rows and families. Ten classes of one program build one ProgramInstructorNames, and
            // of() then picks the names for each class.
            auto it = d->instructors.find(row.programId);
            if (it == d->instructors.end())
                it = d->instructors.emplace(row.programId, imodClasses::ProgramInstructorNames(row.programId))
                         .first;
            return it->second.of(row.classId, false);
        },
        [this](const ScheduleRow &row) { return d->owing.value(row.bookingId); },
        QStringLiteral("#E4EAF4"), tableWidth, false);
    page.line(QStringLiteral("</font></font>"));
}

void ShowFamilySchedule(bool individualProgram, bool individualFamily, const QString &familyText,
                        const QString &programText, const QString &programPattern,
                        const QString &familyPattern)
{
    // The text is checked before any file is made. The hourglass and the loading window go first,
    // so neither is left up while the message waits for an answer.
    if (individualFamily && !FamilyIdInText(familyText)) {
        ui::Hourglass::reset();
        ui::Forms::unloadByName(reports::LoadingWindowName);
        ui::Dialogs::msgBox(QStringLiteral("Please choose a family from the list."),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    ui::Hourglass::show();
    QString path;
    try {
        // A page that fails half-way is deleted when it goes out of scope.
        reports::ReportPage page(GetTempReportFileName(true));
        path = page.path();
        reports::ReportFrame frame(page);
        reports::ReportFrame::Head head;
        head.title = QStringLiteral("Family Schedule");
        head.sizeLine = reports::ReportFrame::SizeLine::None;
        frame.head(head);
        // The same page object is behind the frame, so the schedule lands between the head and the
        // footer. The arguments ask for the report form, a width of 600 and no invoice message.
        BuildFamilySchedule(individualProgram, individualFamily, familyText, programText,
                            programPattern, familyPattern, page, true, QStringLiteral("600"),
                            false);
        frame.footer();
    } catch (...) {
        // Resets the hourglass that was shown above, then passes the same error on to the caller.
        ui::Hourglass::reset();
        throw;
    }
    // Leaving the try block has destroyed the page object, so the viewer is given a file that is
    // no longer being written. The path was copied out beforehand for this.
    ui::Hourglass::reset();
    ShowReportFile(path);
    ui::Forms::unloadByName(reports::LoadingWindowName);
}

} // namespace mReports
