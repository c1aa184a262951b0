// The class lists with an attendance grid: one narrow column per session of the program,
// showing the marks recorded or empty boxes to fill in by hand.
#include "classwalk.h"
#include "register.h"
#include "studentrows.h"

#include "core/sqlquote.h"
#include "enrolments/attendance.h"
#include "enrolments/imodenrolments.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/htmlparts.h"
#include "platform/vb/convert.h"
#include "reports/reportframe.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <string>

namespace reports::lists {

namespace grid {

// The booking row's columns, by position (the common booking select).
enum Column {
    BookingID = 0,
    ClassID = 2,
    Student = 11,
    InternalNotes = 18,
    SessionNo = 19,
    DateOfBirth = 20
};

const QString GridTitle = QStringLiteral("Class List with Attendance Grid");
// The session cells' look, by class: thirty pixels wide and centred, a mark in the
// smallest font (as "<td style='width:30px;' align='center'>" and "<font size='1'>").
const QStringList SessionStyle = {
    QStringLiteral("td.s {width: 30px; text-align: -webkit-center}"),
    QStringLiteral("td.m {width: 30px; text-align: -webkit-center; font-size: x-small}")};
// The session cells that are the same wherever they stand.
constexpr QByteArrayView OtherSessionCell("<td class='s'>-</td>");
constexpr QByteArrayView BlankSessionCell("<td class='s'>&nbsp;</td>");

// A session's cell and what the page's plan needs of it.
struct SessionCell
{
    QByteArray markup;
    bool showsText = false;
};

SessionCell markCell(const QString &labelHtml)
{
    SessionCell cell;
    cell.markup = "<td class='m'>" + labelHtml.toUtf8() + "</td>";
    bool inTag = false;
    cell.showsText = ui::HtmlShowsText(cell.markup, inTag);
    return cell;
}

// The cell of each mark's status word, made once a page: the centre's label for it is
// the same on every row.
class MarkCells
{
public:
    const SessionCell &unmarked() const { return m_unmarked; }
    const SessionCell &of(const QString &status)
    {
        for (const auto &[word, cell] : m_cells) {
            if (word == status)
                return cell;
        }
        m_cells.emplace_back(
            status, markCell(imodEnrolments::GetAttendanceLabel(status).toHtmlEscaped()));
        return m_cells.back().second;
    }

private:
    const SessionCell m_unmarked = markCell(QStringLiteral("&nbsp;"));
    std::deque<std::pair<QString, SessionCell>> m_cells; // a cell stays where it is made
};

// The programs of the classes that pass the patterns and the instructor test, with the
// number of sessions of each, by start date.
QString gridProgramQuery(const ReportRun &run, const QString &programCondition = QString())
{
    return QStringLiteral("SELECT ProgramID, Program, Sessions FROM Programs WHERE "
                          "Programs.ProgramID In (SELECT Classes.ProgramID FROM Classes, Programs "
                          "WHERE Classes.ProgramID = Programs.ProgramID") +
           AndClasses(programCondition) + QStringLiteral(" AND Programs.Program Like ") +
           run.pattern(0) + QStringLiteral(" AND ") +
           InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) +
           QStringLiteral(") ORDER BY Programs.StartDate, Programs.ProgramID");
}

// The tentative, confirmed and catch-up bookings of the program's classes, each class's by
// first name only (one first name by BookingID). The rows come class by class, as the page
// writes them: a class's rows are kept side by side, not scattered over the program's.
QString gridBookingQuery(qint32 programId, const QString &classCondition)
{
    return CommonBookingQuery(
        programId,
        QStringLiteral("(Bookings.Status='Tentative') OR "
                       "(Bookings.Status='Confirmed') OR "
                       "(Bookings.Status='Catch Up')"),
        QStringLiteral("Bookings.ClassID, Students.[First Name], Bookings.BookingID"),
        classCondition);
}

void attendanceGrid(ReportRun &run)
{
    ui::Hourglass::show();
    const bool blank = run.argument.toBool();
    const QDate today = run.now().date();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    ReportFrame::Head head{GridTitle, QString()};
    head.style = ReportFrame::DataCellStyle() + SessionStyle;
    // The classes' header, heads and spacer rows each on one line by class.
    head.blocksByClass = true;
    frame.head(head);
    frame.filterSummary(run, false);
    // A program without a number of sessions (Null, or below 0) gets AGE and NAME only.
    int sessions = 0;
    // The program's bookings and marks, read once for all its classes.
    RowsByClass bookings;
    imodEnrolments::SessionMarks marks;
    // The cell of each of the program's mark words, by its position in marks.words() + 1;
    // the first is the unmarked session's.
    std::vector<const SessionCell *> markCellOf;
    MarkCells markCells;
    WalkHooks hooks;
    hooks.programStart = [&](const WalkProgram &program) {
        sessions = std::max(0, vb::CLng(vb::Nz(program.more.value(0), 0)));
        // The marks read in the same pieces as the bookings, each beside its own.
        marks = imodEnrolments::SessionMarks(sessions);
        markCellOf.assign(1, &markCells.unmarked());
        bookings.readAsListed(
            program,
            [&](const QString &classes) { return gridBookingQuery(program.programId, classes); },
            ClassID, {BookingID, Student, InternalNotes, SessionNo, DateOfBirth},
            blank ? std::function<void(const QString &)>()
                  : [&](const QString &classes) {
                        imodEnrolments::AddProgramMarks(marks, program.programId, classes);
                        for (qsizetype word = qsizetype(markCellOf.size()) - 1;
                             word < marks.words().size(); ++word)
                            markCellOf.push_back(&markCells.of(marks.words().at(word)));
                    });
        frame.line(QStringLiteral("<br><br>"));
        frame.line(QStringLiteral("<font size ='4'>") + Html(program.program) +
                   QStringLiteral("</font><br>"));
        frame.table(ReportFrame::Table::Standard);
    };
    AgeCells ages(today);
    // A row's session cells, gathered to go to the page in one go (its room kept from row
    // to row), and whether any shows text.
    std::string sessionCells;
    bool sessionsShowText = false;
    const auto sessionCell = [&](QByteArrayView markup, bool showsText) {
        sessionCells.append(markup.data(), size_t(markup.size()));
        sessionsShowText = sessionsShowText || showsText;
    };
    // A class's heads (AGE, NAME and the session numbers) on one line, the same for every
    // class of as many sessions: made again only when the number changes.
    QByteArray heads;
    int headsFor = -1;
    hooks.eachClass = [&](const WalkClass &cls) {
        const int columns = sessions + 2;
        frame.groupHeaderRow(columns,
                             ClassHeaderCaption(cls.day, cls.time, cls.description,
                                                cls.instructorNames(false), cls.program));
        if (headsFor != sessions) {
            headsFor = sessions;
            heads.clear();
            ReportFrame::AddPlainHeadingCell(heads, QLatin1StringView("AGE"));
            ReportFrame::AddPlainHeadingCell(heads, QLatin1StringView("NAME"));
            for (int n = 1; n <= sessions; ++n) {
                char digits[12];
                const auto written = std::to_chars(digits, digits + sizeof digits, n);
                ReportFrame::AddPlainHeadingCell(heads,
                                                 QLatin1StringView(digits, written.ptr - digits));
            }
        }
        frame.plainHeadingRow(heads, columns);
        for (const KeptRow &booking : bookings.of(cls.classId)) {
            frame.lineRowStart();
            ages.write(frame, booking, DateOfBirth);
            if (HasText(booking, InternalNotes))
                page.cellsLine(("<td class='l'>" + Html(booking.at(Student)) +
                                QStringLiteral(" <font size='1'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
                                               "&nbsp;&nbsp;&nbsp;&nbsp;ALERT!</font></td>"))
                                   .toUtf8(),
                               {4, false, true, 1});
            else
                LeftCell(frame, booking, Student);
            const qint32 bookingId = WholeNumber(booking, BookingID);
            const qint32 sessionNo = WholeNumber(booking, SessionNo);
            const qint32 *rowMarks = blank ? nullptr : marks.of(bookingId);
            sessionCells.clear();
            sessionsShowText = false;
            for (int n = 1; n <= sessions; ++n) {
                if (sessionNo > 0 && sessionNo != n) {
                    sessionCell(OtherSessionCell, true);
                } else if (blank) {
                    sessionCell(BlankSessionCell, false);
                } else {
                    const SessionCell &cell = *markCellOf[rowMarks ? size_t(rowMarks[n - 1]) : 0];
                    sessionCell(cell.markup, cell.showsText);
                }
            }
            if (sessions > 0)
                page.cellsLine(QByteArrayView(sessionCells.data(), qsizetype(sessionCells.size())),
                               {2 * sessions, false, sessionsShowText, sessions});
            frame.lineRowEnd();
        }
        frame.spacerRow(columns);
    };
    hooks.programEnd = [&](const WalkProgram &) { frame.tableEnd(); };
    WalkClasses(run,
                {gridProgramQuery(run),
                 [&run](qint32 programId) { return VariantBClassQuery(run, programId); },
                 QString(),
                 [&run](const QString &programs) { return gridProgramQuery(run, programs); }},
                hooks);
    frame.line(QStringLiteral("<br>"));
    frame.footer();
    run.handOff();
}

} // namespace grid

void RegisterAttendanceLists()
{
    RegisterReportGenerator(grid::GridTitle, &grid::attendanceGrid);
    RegisterReportGenerator(QStringLiteral("Class List with Blank Attendance Grid"),
                            &grid::attendanceGrid);
}

} // namespace reports::lists
