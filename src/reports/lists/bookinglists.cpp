// The class-grouped booking lists: the bookings of one status, the current students
// without attendance, the students with alerts and the students by passport.
#include "classwalk.h"
#include "register.h"

#include "core/sqlquote.h"
#include "enrolments/imodenrolments.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "reports/reportframe.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"

namespace reports::lists {

namespace {

// The booking row's columns, by position.
enum Column {
    // Positions in the row that ListBookingQuery selects, so its column order and these numbers
    // must change together. A column that writeBooking reads also has to be named in
    // writtenColumns.
    BookingID = 0,
    StudentID = 1,
    BookingNotes = 5,
    Student = 11,
    ParentsName = 12,
    HomePhone = 13,
    WorkPhone = 14,
    MobilePhone = 15,
    StudentNotes = 17,
    InternalNotes = 18,
    // Present only when the query appends Students.Issued after the common columns 0 to 18, as the
    // Row::Passport list does; the other lists must not read it.
    Issued = 19,
};
// The booking's ClassID, by which a program's bookings are kept for their classes.
constexpr int BookingClassID = 2;

// Plain and Passport write the same first seven cells and differ in the eighth: the amount owed or
// the passport state. OpenBottom also ends with the amount owed, but its cells have no bottom
// border, so that a note row can join on.
enum class Row { Plain, OpenBottom, Passport };
enum class Note { None, Parent, Internal, All };

// One list as data: the three functions give the SQL for the programs, classes and rows, while row
// and note choose what writeBooking puts out. writeList runs any such description.
struct BookingList
{
    QString pageTitle;
    // The programs, of those whose classes meet the condition on Classes.ProgramID.
    std::function<QString(const ReportRun &, const QString &programCondition)> programs;
    std::function<QString(const ReportRun &, qint32 programId)> classes;
    // The program's bookings, of the classes meeting the condition when one is given.
    std::function<QString(qint32 programId, const QString &classCondition)> bookings;
    Row row = Row::Plain;
    Note note = Note::None;
};

// The cells of the alert and passport lists: no bottom border and no borders between
// neighbours, so that a booking row and the note row under it read as one block. Their
// look by class: the first (BKID), the middle ones (SID and the contact cells), the name
// and the last.
constexpr CellMarkup OpenFirst(QLatin1StringView("<td class='b'>"),
                               QLatin1StringView("&nbsp;</td>"));
constexpr CellMarkup OpenMiddle(QLatin1StringView("<td class='i'>"),
                                QLatin1StringView("&nbsp;</td>"));
constexpr CellMarkup OpenName(QLatin1StringView("<td class='n'>"),
                              QLatin1StringView("&nbsp;</td>"));
constexpr CellMarkup OpenLast(QLatin1StringView("<td class='e'>"),
                              QLatin1StringView("&nbsp;</td>"));
// As "<td align='center' style='border-bottom-style: none; border-right-style: none'><font
// size='2'>" and the others gave it cell by cell.
const QStringList OpenCellStyle = {
    QStringLiteral("td.b {text-align: -webkit-center; font-size: small; border-bottom-style: none; "
                   "border-right-style: none}"),
    QStringLiteral("td.i {text-align: -webkit-center; font-size: small; border-bottom-style: none; "
                   "border-left-style: none; border-right-style: none}"),
    QStringLiteral("td.n {font-size: small; border-bottom-style: none; border-left-style: none; "
                   "border-right-style: none}"),
    QStringLiteral("td.e {text-align: -webkit-center; font-size: small; border-bottom-style: none; "
                   "border-left-style: none}"),
    // The note row under a booking's row, without its top border.
    QStringLiteral("td.t {font-size: small; border-top-style: none; border-top-width: none}")};

// Tries the value as stored first; when cell returns false for it, the value is read through at()
// and written from that instead.
void openCell(ReportFrame &frame, const CellMarkup &markup, const KeptRow &booking, int column)
{
    if (!frame.cell(markup, booking.stored(column), booking.type(column)))
        frame.cell(markup, booking.at(column));
}
// The note spans all eight cells of the booking row above it: BKID, SID, name, four contact cells
// and the amount owed. A change in the number of cells must be carried over here.
const QString NoteRowStart = QStringLiteral("<tr><td colspan='8' class='t'>");
const QString NoteRowEnd = QStringLiteral("</td></tr>");

void writeBooking(ReportFrame &frame, const BookingList &list, const KeptRow &booking,
                  const QHash<qint32, vb::Currency> &owing)
{
    // A lambda, so that the passport list, for which owing stays empty, never looks an amount up.
    // An id stored as an integer is taken directly and other kinds go through CLng; a booking
    // without an entry counts as owing 0.
    const auto owedAmount = [&] {
        const jet::StoredValue id = booking.stored(BookingID);
        const qint32 key = id.kind == jet::StoredValue::Kind::Integer ? qint32(id.integer)
                                                                       : vb::CLng(booking.at(BookingID));
        return owing.value(key, vb::Currency(0));
    };
    if (list.row == Row::OpenBottom) {
        frame.lineRowStart();
        openCell(frame, OpenFirst, booking, BookingID);
        openCell(frame, OpenMiddle, booking, StudentID);
        openCell(frame, OpenName, booking, Student);
        for (int column : {ParentsName, HomePhone, WorkPhone, MobilePhone})
            openCell(frame, OpenMiddle, booking, column);
        frame.cell(OpenLast, owedAmount());
        frame.lineRowEnd();
    } else {
        frame.lineRowStart();
        CentredCell(frame, booking, BookingID);
        CentredCell(frame, booking, StudentID);
        LeftCell(frame, booking, Student);
        for (int column : {ParentsName, HomePhone, WorkPhone, MobilePhone})
            CentredCell(frame, booking, column);
        // Nz turns a Null Issued into 0, so 0 and Null both print None and 2 prints Out. Any other
        // value would print None too, so the list's booking condition must admit only 2, 0 and
        // Null.
        if (list.row == Row::Passport)
            frame.centredCell(vb::CLng(vb::Nz(booking.at(Issued), 0)) == 2
                                  ? QStringLiteral("Out ")
                                  : QStringLiteral("None "));
        else
            frame.rowMoneyCell(owedAmount());
        frame.lineRowEnd();
    }
    switch (list.note) {
    case Note::None: break;
    case Note::Parent:
        frame.line(NoteRowStart + QStringLiteral("Parent Note: ") + Html(booking.at(StudentNotes)) +
                   NoteRowEnd);
        break;
    case Note::Internal:
        frame.line(NoteRowStart + QStringLiteral("Internal Note: ") +
                   Html(booking.at(InternalNotes)) + NoteRowEnd);
        break;
    // All three labels are written even when some notes are empty, since one filled note is enough
    // to bring the booking into this list.
    case Note::All:
        frame.line(NoteRowStart + QStringLiteral("Parent Note: ") + Html(booking.at(StudentNotes)) +
                   QStringLiteral("&nbsp;<br>Internal Note: ") + Html(booking.at(InternalNotes)) +
                   QStringLiteral("&nbsp;<br>Booking Note: ") + Html(booking.at(BookingNotes)) +
                   NoteRowEnd);
        break;
    }
}

// The columns of the booking row that the list writes.
QList<int> writtenColumns(const BookingList &list)
{
    // The class ID is not among these columns because readAsListed is given it separately, as the
    // key by which the rows are kept.
    QList<int> columns = {BookingID,   StudentID, Student,    ParentsName,
                          HomePhone,   WorkPhone, MobilePhone};
    switch (list.note) {
    case Note::None: break;
    case Note::Parent: columns << StudentNotes; break;
    case Note::Internal: columns << InternalNotes; break;
    case Note::All: columns << StudentNotes << InternalNotes << BookingNotes; break;
    }
    if (list.row == Row::Passport)
        columns << Issued;
    return columns;
}

// Runs one list from head to footer. WalkClasses drives the hooks: programStart opens the table
// and reads the program's data, eachClass writes from what was read, and programEnd closes the
// table. The footer and the hand-off must follow the walk, when the body is complete.
void writeList(ReportRun &run, const BookingList &list)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    ReportFrame::Head head{list.pageTitle, QString()};
    // Cells name their look by class, so the style in the head must suit the kind of row. The note
    // row's td.t comes from OpenCellStyle, so a list with a note needs Row::OpenBottom.
    head.style = list.row == Row::OpenBottom ? OpenCellStyle : ReportFrame::DataCellStyle();
    head.blocksByClass = true;
    frame.head(head);
    frame.filterSummary(run);
    const bool passport = list.row == Row::Passport;
    const QString lastHead = passport ? QStringLiteral("PASSPORT") : QStringLiteral("OWING");
    QByteArray heads; // made at the first class, once for the page
    WalkStatements statements;
    statements.programs = list.programs(run, QString());
    statements.programsOf = [&](const QString &programs) { return list.programs(run, programs); };
    statements.classes = [&](qint32 programId) { return list.classes(run, programId); };
    // The program's bookings and what each owes, read once for all its classes.
    RowsByClass bookings;
    const QList<int> columns = writtenColumns(list);
    QHash<qint32, vb::Currency> owing;
    WalkHooks hooks;
    hooks.programStart = [&](const WalkProgram &program) {
        frame.programHeading(program.program);
        frame.table(ReportFrame::Table::Standard);
        // What the bookings owe, read in the same pieces as they are.
        owing.clear();
        // The last function adds the amounts for one piece of classes at a time, which is why
        // owing is emptied before this call and not inside it. The passport list has no money cell
        // and skips that query.
        bookings.readAsListed(
            program,
            [&](const QString &classes) { return list.bookings(program.programId, classes); },
            BookingClassID, columns,
            [&](const QString &classes) {
                if (!passport)
                    owing.insert(
                        imodEnrolments::GetProgramBookingOwing(program.programId, classes));
            });
    };
    hooks.eachClass = [&](const WalkClass &cls) {
        if (heads.isEmpty())
            heads = ListHeadCells(lastHead, MobileHead());
        ListClassBlock(frame, cls, bookings.of(cls.classId), heads,
                       [&](const KeptRow &booking) {
                           writeBooking(frame, list, booking, owing);
                       });
    };
    hooks.programEnd = [&](const WalkProgram &) {
        frame.tableEnd();
        frame.line(QStringLiteral("<br><br>"));
    };
    WalkClasses(run, statements, hooks);
    frame.footer();
    run.handOff();
}

// The same status filters the programs, the classes and the bookings. row and note keep their
// defaults, so the rows are plain, end with the amount owed and have no notes. The lambdas copy
// the status because they run after this function has returned.
BookingList statusList(const QString &pageTitle, const QString &status)
{
    BookingList list;
    list.pageTitle = pageTitle;
    list.programs = [status](const ReportRun &run, const QString &programs) {
        return StatusProgramQuery(run, status, programs);
    };
    list.classes = [status](const ReportRun &run, qint32 programId) {
        return StatusClassQuery(run, status, programId);
    };
    list.bookings = [status](qint32 programId, const QString &classes) {
        return ListBookingQuery(programId,
                                QStringLiteral("Bookings.Status=") + Global::SqlText(status),
                                QString(), classes);
    };
    return list;
}

// The outer brackets let this and CurrentBooking be joined to other tests with AND, which binds
// tighter than OR. Without them "test AND Confirmed OR Tentative" would admit every tentative
// booking, whatever the test says.
const QString CurrentTmp =
    QStringLiteral("((Tmp.Status = 'Confirmed') OR (Tmp.Status='Tentative'))");
const QString CurrentBooking =
    QStringLiteral("(Bookings.Status='Tentative' OR Bookings.Status='Confirmed')");

// The program and class conditions speak of the alias Tmp and the booking condition of Bookings,
// because they go into different queries. They should agree: the first two decide which classes
// appear, the last which rows stand under them.
BookingList conditionList(const QString &pageTitle, const QString &programCondition,
                          const QString &classCondition, const QString &bookingCondition)
{
    BookingList list;
    list.pageTitle = pageTitle;
    list.programs = [programCondition](const ReportRun &run, const QString &programs) {
        return ConditionProgramQuery(run, programCondition, programs);
    };
    list.classes = [classCondition](const ReportRun &run, qint32 programId) {
        return ConditionClassQuery(run, classCondition, programId);
    };
    list.bookings = [bookingCondition](qint32 programId, const QString &classes) {
        return ListBookingQuery(programId, bookingCondition, QString(), classes);
    };
    return list;
}

// The alert and passport lists: current bookings of the students that meet the student
// condition (on "Stud") bring their classes in; the rows are the current bookings that
// meet the booking condition.
BookingList studentList(const QString &pageTitle, const QString &studentCondition,
                        const QString &bookingCondition, Row row, Note note)
{
    // studentCondition may hold an OR without brackets of its own, since it is the whole WHERE of
    // the subquery, which is closed before the AND.
    const QString tmp =
        QStringLiteral("Tmp.StudentID In (SELECT Stud.StudentID FROM Students AS Stud WHERE ") +
        studentCondition + QStringLiteral(") AND ") + CurrentTmp;
    // Here the condition follows an AND, so it is put in brackets. Without them "current AND
    // parent note OR internal note" would also list cancelled bookings of students with an
    // internal note.
    BookingList list = conditionList(pageTitle, tmp, tmp,
                                     CurrentBooking + QStringLiteral(" AND (") + bookingCondition +
                                         QLatin1Char(')'));
    list.row = row;
    list.note = note;
    // Replaces the function set by conditionList with one that keeps the condition but also
    // selects Students.Issued, which the last cell of a passport row reads.
    if (row == Row::Passport)
        list.bookings = [bookingCondition](qint32 programId, const QString &classes) {
            return ListBookingQuery(programId,
                                    CurrentBooking + QStringLiteral(" AND (") + bookingCondition +
                                        QLatin1Char(')'),
                                    QStringLiteral(", Students.Issued"), classes);
        };
    return list;
}

// The lambda keeps its own copy of the list for later runs. The title registered here may differ
// from the one on the page: "Waiting List Bookings" prints as "Waiting Bookings".
void registerList(const QString &title, const BookingList &list)
{
    RegisterReportGenerator(title, [list](ReportRun &run) { writeList(run, list); });
}

} // namespace

void RegisterBookingLists()
{
    namespace S = imodEnrolments::BookingStatus;
    registerList(QStringLiteral("Tentative Bookings"),
                 statusList(QStringLiteral("Tentative Bookings"), S::Tentative));
    registerList(QStringLiteral("Cancelled Bookings"),
                 statusList(QStringLiteral("Cancelled Bookings"), S::Cancelled));
    registerList(QStringLiteral("Confirmed Bookings"),
                 statusList(QStringLiteral("Confirmed Bookings"), S::Confirmed));
    registerList(QStringLiteral("Waiting List Bookings"),
                 statusList(QStringLiteral("Waiting Bookings"), S::Waiting));
    registerList(QStringLiteral("No Show Bookings"),
                 statusList(QStringLiteral("No Show Bookings"), S::NoShow));

    // A class comes in when a current booking in it has no Attend row for its student; its rows
    // are the current bookings without any Attend row. A student who attended under another
    // booking is still listed, because Attend is matched by booking.
    registerList(
        QStringLiteral("Students Who Haven't Attended"),
        conditionList(
            QStringLiteral("Students Who Haven't Attended"),
            QStringLiteral("Tmp.StudentID NOT IN (SELECT StudentID FROM Attend WHERE Attend.BKID "
                           "= Tmp.BookingID) AND ") +
                CurrentTmp,
            QStringLiteral("Tmp.StudentID NOT IN (SELECT StudentID FROM Attend WHERE "
                           "Tmp.BookingID = Attend.BKID) AND ") +
                CurrentTmp,
            CurrentBooking + QStringLiteral(" AND Bookings.BookingID NOT IN (SELECT Attend.BKID "
                                            "FROM Attend WHERE Attend.BKID = "
                                            "Bookings.BookingID)")));

    // NOT (Notes = '') leaves out Null notes as well as empty ones, since in SQL a comparison with
    // Null stays Null when negated and so is not true.
    registerList(QStringLiteral("Parent Alerts"),
                 studentList(QStringLiteral("Students with Parent Alerts"),
                             QStringLiteral("(NOT Stud.Notes = '')"),
                             QStringLiteral("NOT (Students.Notes = '')"), Row::OpenBottom,
                             Note::Parent));
    registerList(QStringLiteral("Internal Alerts"),
                 studentList(QStringLiteral("Students with Internal Alerts"),
                             QStringLiteral("(NOT Stud.InternalNotes = '')"),
                             QStringLiteral("NOT (Students.InternalNotes = '')"), Row::OpenBottom,
                             Note::Internal));
    registerList(
        QStringLiteral("All Alerts"),
        studentList(QStringLiteral("Students with Alerts"),
                    QStringLiteral("(NOT Stud.Notes = '') OR (NOT Stud.InternalNotes = '')"),
                    QStringLiteral("(NOT (Students.Notes = '')) OR (NOT "
                                   "(Students.InternalNotes = '')) OR (NOT "
                                   "(Bookings.Notes = ''))"),
                    Row::OpenBottom, Note::All));

    // This list and the next two each hold a single passport state, named in the title, so their
    // rows end with the amount owed. Only the mixed list at the end uses Row::Passport to tell its
    // states apart.
    registerList(QStringLiteral("Students with Passport Held In the Centre"),
                 studentList(QStringLiteral("Students With Passport Held In the Centre"),
                             QStringLiteral("(Stud.Issued = 1)"),
                             QStringLiteral("Students.Issued = 1"), Row::OpenBottom, Note::None));
    registerList(QStringLiteral("Students with Passport Out of the Centre"),
                 studentList(QStringLiteral("Students With Passport Out of the Centre"),
                             QStringLiteral("(Stud.Issued = 2)"),
                             QStringLiteral("Students.Issued = 2"), Row::OpenBottom, Note::None));
    // Null and 0 both count as no passport; Null needs its own test, since Issued = 0 is not true
    // for it.
    registerList(QStringLiteral("Students with No Passport"),
                 studentList(QStringLiteral("Students With No Passport"),
                             QStringLiteral("(Stud.Issued Is Null) OR (Stud.Issued = 0)"),
                             QStringLiteral("(Students.Issued Is Null) OR (Students.Issued = 0)"),
                             Row::OpenBottom, Note::None));
    registerList(QStringLiteral("Students With Passport Out or No Passport"),
                 studentList(QStringLiteral("Students With Passport Out or No Passport"),
                             QStringLiteral("(Stud.Issued = 2) OR (Stud.Issued = 0) OR "
                                            "(Stud.Issued Is Null)"),
                             QStringLiteral("(Students.Issued = 2) OR (Students.Issued = 0) OR "
                                            "(Students.Issued Is Null)"),
                             Row::Passport, Note::None));
}

} // namespace reports::lists
