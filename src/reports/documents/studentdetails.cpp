/*
 * Shows one student's record as a report page of labelled lines. The registered procedure turns
 * its first argument into the student's key and hands ShowRecordPage a callback that reads the row
 * and fills the frame. A fixed table of column positions sets which values appear and in what
 * order. The line writer gets its values through a function of the position, so it doesn't depend
 * on an open recordset.
 */
#include "studentdetails.h"

#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "recordpage.h"
#include "reports/viewer/reportpage.h"

namespace mReports {

namespace {

// The printed lines in order: the column's position in Students, the label and what
// follows the value. Gender stands fourth although it is stored at 14.
struct DetailLine
{
    int position;
    const char *label;
    const char *after;
};

constexpr int DateOfBirth = 3;

// Positions count from 0 in the order SELECT Students.* gives the columns, so a column added or
// moved before 21 would put values under the wrong labels.
constexpr DetailLine DetailLines[] = {
    {0, "<b>Student ID:</b> ", "<br>"},
    {1, "<b>First Name:</b> ", "<br>"},
    {2, "<b>Last Name:</b> ", "<br>"},
    {14, "<b>Gender:</b> ", "<br>"},
    {DateOfBirth, "<b>Date of Birth:</b> ", "<br>"},
    {4, "<b>Contact Person:</b> ", "<br>"},
    {5, "<b>Address:</b> ", "<br>"},
    {6, "<b>City:</b> ", "<br>"},
    {7, "<b>State:</b> ", "<br>"},
    {8, "<b>Postcode:</b> ", "<br>"},
    {9, "<b>Home Phone:</b> ", "<br>"},
    {10, "<b>Work Phone:</b> ", "<br>"},
    {11, "<b>Mobile Phone:</b> ", "<br>"},
    {12, "<b>Email Address:</b> ", "<br>"},
    {13, "<b>Parent/Medical Notes:</b><br>", "<br><br>"},
    {21, "<b>Internal Notes:</b><br>", "<br><br>"},
};

// A null or invalid date of birth skips Format and goes through Html like the other columns. A
// formatted date bypasses Html, so it is escaped here.
QString detailValue(int position, const QVariant &value)
{
    if (position == DateOfBirth && !value.isNull() && value.isValid())
        return vb::Format(value, QStringLiteral("Short Date")).toHtmlEscaped();
    return reports::Html(value);
}

void studentDetailsBody(reports::ReportFrame &frame, qint32 studentId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Students.* FROM Students WHERE StudentID=") +
        Global::SqlNumber(studentId) + QLatin1Char(';'));
    // An unknown key writes no lines. The lambda borrows rs, which works because the columns are
    // all read before close().
    if (!rs->eof())
        WriteStudentDetailLines(frame, [&rs](int position) { return rs->value(position); });
    rs->close();
}

} // namespace

void WriteStudentDetailLines(reports::ReportFrame &frame,
                             const std::function<QVariant(int)> &column)
{
    for (const DetailLine &d : DetailLines)
        frame.line(QLatin1String(d.label) + detailValue(d.position, column(d.position)) +
                   QLatin1String(d.after));
}

void ShowStudentDetailsReport(qint32 studentId)
{
    ShowRecordPage(
        QStringLiteral("Student Full Details"),
        [studentId](reports::ReportFrame &frame) { studentDetailsBody(frame, studentId); });
}

void RegisterStudentDetailsReport()
{
    ui::RegisterProcedure(StudentDetailsReportName, [](const QVariantList &a) {
        // For an empty list value(0) gives an invalid QVariant, not an out-of-range access, and
        // CLng then decides the outcome.
        ShowStudentDetailsReport(vb::CLng(a.value(0)));
        return QVariant();
    });
}

} // namespace mReports
