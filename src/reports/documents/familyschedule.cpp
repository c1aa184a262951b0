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

namespace mReports {

namespace {

const QString ScheduleCell = QStringLiteral(
    "padding: 2px; border-top-style: solid; border-top-width: 1px; border-left-style: solid; "
    "border-left-width: 1px;");
const QString ScheduleRight =
    QStringLiteral("border-right-style: solid; border-right-width: 1px;");
const QString ScheduleBottom =
    QStringLiteral("border-bottom-style: solid; border-bottom-width: 1px;");

QString scheduleFamiliesSql(const QString &programCondition, bool oneFamily, qint32 familyId)
{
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

QString scheduleBookingsSql(const QString &programCondition, const QVariant &familyId)
{
    return QStringLiteral(
               "SELECT Bookings.BookingID, Bookings.Status, Classes.Description, Classes.Day, "
               "Classes.Time, Classes.StartDate, Classes.EndDate, Classes.PoolArea, "
               "Programs.Program, Students.[First Name], Students.[Last Name], "
               "Family.[Parents Name], Students.Family, Bookings.ClassID FROM Students AS Family "
               "INNER JOIN (Programs INNER JOIN (Students INNER JOIN (Bookings INNER JOIN "
               "Classes ON Bookings.ClassID = Classes.ClassID) ON Students.StudentID = "
               "Bookings.StudentID) ON Programs.ProgramID = Classes.ProgramID) ON "
               "Family.StudentID = Students.Family WHERE ") +
           programCondition + QStringLiteral(" AND ((Family.[StudentID]) = ") +
           Global::SqlNumber(vb::CLng(familyId)) +
           QStringLiteral(") AND ((Bookings.Status='Confirmed') OR "
                          "(Bookings.Status='Tentative')) ORDER BY Students.[First Name], "
                          "Classes.StartDate, Bookings.BookingID;");
}

QString scheduleDate(const QVariant &value)
{
    return reports::Html(vb::Format(value, Global::DateFormat));
}

void scheduleTable(reports::ReportPage &page, qint32 familyId, const QString &programCondition,
                   const QString &headColour, const QString &tableWidth, bool messageRow)
{
    page.line(QStringLiteral("<table border='0' width='") + reports::Html(tableWidth) +
              QStringLiteral("' align='center' cellpadding='0' cellspacing='0' "
                             "bordercolor='#000000' style='border-left-width: 0px; "
                             "border-right-width: 0px; border-bottom-width: 0px'>"));
    auto rs = irecObjectCode::OpenRecordset(scheduleBookingsSql(programCondition, familyId));
    const qint64 rowCount = rs->recordCount();
    if (rowCount > 0) {
        page.line(QStringLiteral("<tr>"));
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
    qint64 row = 0;
    for (; !rs->eof(); rs->moveNext()) {
        if (++row == rowCount)
            lastRow = ScheduleBottom;
        const QString prefix = QStringLiteral("<td align='center' style='") + ScheduleCell +
                               lastRow + QStringLiteral("'><font size='2'>");
        const QString end = QStringLiteral("&nbsp;</font></td>");
        page.line(QStringLiteral("<tr>"));
        page.line(QStringLiteral("<td style='") + ScheduleCell + lastRow +
                  QStringLiteral("'><font size='2'>") + reports::Html(rs->value(9)) +
                  QLatin1Char(' ') + reports::Html(rs->value(10)) + end);
        const QVariant time = rs->value(4);
        page.line(prefix + reports::Html(rs->value(3)) + QLatin1Char(' ') +
                  (time.isNull() ? QString() : vb::Format(time, QStringLiteral("h:mm AMPM"))) +
                  QLatin1Char(' ') + reports::Html(rs->value(2)) + end);
        page.line(prefix +
                  imodClasses::GetClassInstructorNames(vb::CLng(rs->value(13)), false)
                      .toHtmlEscaped() +
                  end);
        page.line(prefix + reports::Html(rs->value(8)) + end);
        page.line(prefix + scheduleDate(rs->value(5)) + end);
        page.line(prefix + scheduleDate(rs->value(6)) + end);
        page.line(prefix + reports::Html(rs->value(1)) + end);
        page.line(QStringLiteral("<td align='center' style='") + ScheduleCell + lastRow +
                  ScheduleRight + QStringLiteral("'><font size='2'>") +
                  vb::Format(QVariant::fromValue(
                                 imodEnrolments::GetBookingOwing(vb::CLng(rs->value(0)))),
                             QStringLiteral("$#,###,#0.00;-$#,###,#0.00")) +
                  end);
        page.line(QStringLiteral("</tr>"));
    }
    rs->close();
    if (messageRow && rowCount > 0)
        page.line(QStringLiteral("<tr><td colspan='8' align='center' style='padding: 4px; "
                                 "border-left-style: solid; border-left-width: 1px;") +
                  lastRow + ScheduleRight + QStringLiteral("'><font size='2'><strong>") +
                  reports::Html(Global::CentreSettings().Settings(CentreSettingIds::InvoiceMessage)) +
                  QStringLiteral("</strong></font></td></tr>"));
    page.line(QStringLiteral("</table>"));
    page.line(QStringLiteral("<br>"));
}

} // namespace

std::optional<qint32> FamilyIdInText(const QString &familyText)
{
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
    if (individualFamily) {
        familyId = FamilyIdInText(familyText);
        if (!familyId)
            throw vb::Error(vb::err::TypeMismatch, QStringLiteral("Type mismatch"));
    }
    page.line(QStringLiteral("<font face='Arial'>"));
    page.line(QStringLiteral("<font size='2'>"));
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
    auto families = irecObjectCode::OpenRecordset(
        scheduleFamiliesSql(programCondition, individualFamily, familyId.value_or(0)));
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
        scheduleTable(page, vb::CLng(families->value(0)), programCondition, headColour,
                      tableWidth, messageRow);
    }
    families->close();
    page.line(QStringLiteral("</font></font>"));
}

void ShowFamilySchedule(bool individualProgram, bool individualFamily, const QString &familyText,
                        const QString &programText, const QString &programPattern,
                        const QString &familyPattern)
{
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
        BuildFamilySchedule(individualProgram, individualFamily, familyText, programText,
                            programPattern, familyPattern, page, true, QStringLiteral("600"),
                            false);
        frame.footer();
    } catch (...) {
        ui::Hourglass::reset();
        throw;
    }
    ui::Hourglass::reset();
    ShowReportFile(path);
    ui::Forms::unloadByName(reports::LoadingWindowName);
}

} // namespace mReports
