/*
 * Reads a class and its bookings from the data file and turns them into the text cells and colours
 * of the class view's grids. The student, waiting and catch-up lists share one path: a statement
 * is built, its rows go one at a time to a callback as a BookingLine, and a separate function
 * makes a GridLine of each. Field values stay variants until that last step, so a null can still
 * be told from a value when a cell is filled. Rows are mostly read by position, so the column
 * order of a statement and the reader behind it must change together. ReadClassBookings wraps such
 * reads, naming the pages they will need ahead of them.
 */
#include "classview.h"

#include "assessments/imodassessments.h"

#include "core/daypatterns.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/listfillers.h"
#include "core/readinwaves.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/ui/color.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"

#include <QHash>
#include <utility>

namespace classview {

namespace {

using Global::SqlNumber;

// The part after the semicolon is for negative amounts, which puts the minus before the dollar
// sign: 1234.5 gives "$1234.50" and -3 gives "-$3.00". Zero takes the first part and shows
// "$0.00". There is no thousands separator.
const QString OwingPattern = QStringLiteral("$#####0.00;-$#####0.00");

// Null and the text of length 0 count as empty.
bool empty(const QVariant &v)
{
    // The null test comes first, so CStr is never handed a null here.
    return v.isNull() || vb::CStr(v).isEmpty();
}

// Turns a null into an empty text, so its cell stays blank.
QString text(const QVariant &v)
{
    return v.isNull() ? QString() : vb::CStr(v);
}

// Blank when the stored birth date is empty or not a date: the row is shown all the same.
QString ageText(const QVariant &dateOfBirth, const QDate &today)
{
    // IsDate is asked before CDate below, so one bad birth date in the table cannot stop the whole
    // list from being read.
    if (empty(dateOfBirth) || !vb::IsDate(dateOfBirth))
        return {};
    return imodStudents::GetAgeText(vb::CDate(dateOfBirth).date(), today);
}

// Columns 4 to 7: the phones and the parents' name, each only when not empty.
void fillContacts(QStringList &cells, const BookingLine &b)
{
    cells[4] = text(b.homePhone);
    cells[5] = text(b.workPhone);
    cells[6] = text(b.mobilePhone);
    cells[7] = text(b.parentsName);
}

// Fills what the three booking lists have in common: the two numbers in columns 0 and 1 and the
// contacts in 4 to 7. Columns 2, 3, 8 and 9 are left blank for the caller, which sets them by
// index and so relies on all ten being there.
QStringList tenCells(const BookingLine &b)
{
    QStringList cells(10);
    cells[0] = text(b.bookingId);
    cells[1] = text(b.studentId);
    fillContacts(cells, b);
    return cells;
}

// The first name, one blank and the last name, when either is there.
QString fullName(const BookingLine &b)
{
    if (empty(b.firstName) && empty(b.lastName))
        return {};
    // The blank is added even when one of the names is missing: a last name alone gives " Smith".
    return text(b.firstName) + QLatin1Char(' ') + text(b.lastName);
}

// Reads statements whose first 13 columns stand in the order used below. The flags say which extra
// columns follow, and these must be selected in the order student notes, cancel date, session
// number, with none in between that no flag names.
void readLines(const QString &sql, bool withStudentNotes, bool withCancelDate, bool withSession,
               const std::function<void(const BookingLine &)> &row)
{
    auto rs = irecObjectCode::OpenRecordset(sql);
    for (; !rs->eof(); rs->moveNext()) {
        // A new line for each row, so an extra column that was not selected stays null instead of
        // keeping the previous row's value.
        BookingLine b;
        b.bookingId = rs->value(0);
        b.studentId = rs->value(1);
        b.firstName = rs->value(2);
        b.lastName = rs->value(3);
        b.dateOfBirth = rs->value(4);
        b.parentsName = rs->value(5);
        b.classId = rs->value(6);
        b.owing = rs->value(7);
        b.homePhone = rs->value(8);
        b.workPhone = rs->value(9);
        b.mobilePhone = rs->value(10);
        b.status = rs->value(11);
        b.bookingNotes = rs->value(12);
        // The position moves on only for columns that are there: with student notes and session
        // but no cancel date, the notes are read at 13 and the session at 14.
        int next = 13;
        if (withStudentNotes)
            b.studentNotes = rs->value(next++);
        if (withCancelDate)
            b.cancelDate = rs->value(next++);
        if (withSession)
            b.sessionNo = rs->value(next++);
        // The line lives only until the callback returns; a callback that keeps it must copy it.
        row(b);
    }
}

} // namespace

// --- The class record.

QString ClassRecordSql(qint32 classId)
{
    // Both outer joins keep the class row when its program or pool area is not stored; Program or
    // AreaName is then null. Classes.* has to stay first, since ReadClassRecord reads the leading
    // columns by position.
    return QStringLiteral("SELECT Classes.*, Programs.Program, AreaName "
                          "FROM (Programs RIGHT JOIN Classes ON Programs.ProgramID = "
                          "Classes.ProgramID) LEFT JOIN PoolAreas ON Classes.PoolArea = "
                          "PoolAreas.AreaID WHERE ClassID=") +
           SqlNumber(classId) + QLatin1Char(';');
}

// Gives no value when the class has no row, so the caller can tell a missing class from one with
// empty fields.
std::optional<ClassRow> ReadClassRecord(qint32 classId)
{
    auto rs = irecObjectCode::OpenRecordset(ClassRecordSql(classId));
    if (rs->eof())
        return std::nullopt;
    // Positions of the Classes columns; the rest by name.
    ClassRow r;
    r.classId = rs->value(0);
    r.description = rs->value(1);
    r.programId = rs->value(2);
    // Position 3 is passed over. These numbers follow the column order of the Classes table
    // itself, so a column inserted among the first thirteen would shift them.
    r.day = rs->value(4);
    r.time = rs->value(5);
    r.max = rs->value(6);
    r.cost = rs->value(7);
    r.startDate = rs->value(8);
    r.endDate = rs->value(9);
    r.waitingList = rs->value(10);
    r.chargePerSession = rs->value(11);
    r.attendChargeOn = rs->value(12);
    r.poolArea = rs->value(QStringLiteral("PoolArea"));
    r.classActive = rs->value(QStringLiteral("ClassActive"));
    r.activityName = rs->value(QStringLiteral("ActivityName"));
    r.notes = rs->value(QStringLiteral("Notes"));
    r.durationMins = rs->value(QStringLiteral("DurationMins"));
    r.program = rs->value(QStringLiteral("Program"));
    r.areaName = rs->value(QStringLiteral("AreaName"));
    return r;
}

QStringList ChargeModes()
{
    // "Attendance" has to keep this spelling: classsave::ChargePerSessionOf gives 1 for it and 0
    // for the other modes.
    return {QStringLiteral("Enrolment"), QStringLiteral("Attendance"),
            QStringLiteral("Enrolment (discount absence)"), QStringLiteral("Payment Plan")};
}

QStringList ActiveClassGroups()
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Description FROM ClassGroups WHERE Inactive = 0;"), false);
    QStringList groups;
    for (; !rs->eof(); rs->moveNext()) {
        const QVariant d = rs->value(0);
        // A group without a description is left out, so the list has no blank entry.
        if (!empty(d))
            groups << vb::CStr(d);
    }
    return groups;
}

QString PriceCaption(const QVariant &chargePerSession)
{
    // Only a stored 1 means a price per session; null, an empty text and other numbers take the
    // program caption. The empty test comes first, so CLng gets only a value that is there.
    return !empty(chargePerSession) && vb::CLng(chargePerSession) == 1
               ? QStringLiteral("Cost p/session:")
               : QStringLiteral("Program cost:");
}

// The program's sessions times the weekdays the pattern runs on: 10 sessions on a pattern of two
// weekdays make 20.
int SessionCount(qint32 programId, const QString &dayName)
{
    // Program 0 stands for no program, so no row is looked up.
    if (programId == 0)
        return 0;
    const int weeks = irecObjectCode::GetIntegerField(QStringLiteral("Programs"),
                                                      QStringLiteral("ProgramID"), programId,
                                                      QStringLiteral("[Sessions]"));
    return weeks * imodGlobalSubs::CountRunDays(dayName);
}

QString SessionsCaption(int sessions)
{
    // A count of 0, as for a class without a program, gives a blank caption rather than "0
    // sessions".
    return sessions > 0 ? QString::number(sessions) + QStringLiteral(" sessions for this class.")
                        : QString();
}

QString ActiveCaption(const QString &day, const QString &time, const QString &level)
{
    return QStringLiteral("Viewing Class Details - ") + day + QLatin1Char(' ') + time +
           QLatin1Char(' ') + level;
}

// --- The student lists.

QString OwingText(const QVariant &amount)
{
    // A stored amount that is not a number is shown blank, its row listed all the same.
    if (amount.isNull() || !vb::IsNumeric(amount))
        return {};
    return vb::Format(QVariant::fromValue(vb::CCur(amount)), OwingPattern);
}

QColor StatusColor(const QString &status)
{
    return ui::fromVbColor(imodGlobalSubs::GetStatusColour(status).toLongLong());
}

// Runs the caller's read with the pages it will need named beforehand, in steps: the class number
// leads to booking, student and link numbers, and these lead to ledger, assessment and instructor
// numbers. The read itself does not depend on what was found here; a list that starts reading
// another table should have that table added to the steps.
void ReadClassBookings(qint32 classId, const std::function<void()> &read)
{
    // Class 0 has nothing to name ahead, but the read must still run, since the caller's work is
    // inside it.
    if (classId == 0) {
        read();
        return;
    }
    const QString klass = SqlNumber(classId);
    core::ReadInWaves(
        512 /* 2 MB of pages of 4 KB */,
        [&](core::PagesAhead &pages) {
            // The class's row and the small tables its record names (program, pool area,
            // instructors, day patterns: the last by their row ids), the class's entries in the
            // bookings' and the links' indexes of classes, and the levels whole.
            pages.add(QStringLiteral("Classes"), QStringLiteral("ClassID"), {{classId, classId}});
            for (const auto &[table, key] :
                 {std::pair{"Programs", "ProgramID"}, std::pair{"PoolAreas", "AreaID"},
                  std::pair{"Instructors", "InstructorID"}, std::pair{"Days", ""},
                  std::pair{"Levels", "LevelID"}})
                pages.add(QString::fromLatin1(table), QString::fromLatin1(key), core::EveryKey());
            pages.add(QStringLiteral("Bookings"), QStringLiteral("ClassID"), {{classId, classId}});
            pages.add(QStringLiteral("InstructorLink"), QStringLiteral("ClassID"),
                      {{classId, classId}});
            // Declared outside the wave because its function fills them by reference and the steps
            // after it use them.
            core::KeyRuns bookings, students, links;
            pages.wave([&] {
                bookings =
                    core::RunsOf(QStringLiteral("SELECT BookingID FROM Bookings WHERE ClassID = ") +
                                 klass + QLatin1Char(';'));
                students =
                    core::RunsOf(QStringLiteral("SELECT StudentID FROM Bookings WHERE ClassID = ") +
                                 klass + QLatin1Char(';'));
                links = core::RunsOf(
                    QStringLiteral("SELECT InstructorLinkID FROM InstructorLink WHERE ClassID = ") +
                    klass + QLatin1Char(';'));
            });
            // The bookings' rows and ledger entries, the students' rows and assessments'
            // entries, the links' rows.
            pages.add(QStringLiteral("Bookings"), QStringLiteral("BookingID"), bookings);
            pages.add(QStringLiteral("Payments"), QStringLiteral("BookingID"), bookings);
            pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"), students);
            pages.add(QStringLiteral("Assessments"), QStringLiteral("StudentID"), students);
            pages.add(QStringLiteral("InstructorLink"), QStringLiteral("InstructorLinkID"), links);
            // Without bookings and links there are no numbers to follow, so the second wave is
            // skipped.
            if (bookings.empty() && links.empty())
                return;
            core::KeyRuns ledger, assessments, instructors;
            pages.wave([&] {
                // Bookings and links are tested apart: a class with an instructor but no students
                // still gets its instructor looked up, while the ledger and assessment runs stay
                // empty.
                if (!bookings.empty()) {
                    ledger = core::RunsOf(
                        QStringLiteral("SELECT PaymentID FROM Payments WHERE BookingID IN "
                                       "(SELECT BookingID FROM Bookings WHERE ClassID = ") +
                        klass + QStringLiteral(");"));
                    assessments = core::RunsOf(
                        QStringLiteral("SELECT AssessmentID FROM Assessments WHERE StudentID IN "
                                       "(SELECT StudentID FROM Bookings WHERE ClassID = ") +
                        klass + QStringLiteral(");"));
                }
                // These are StudentID values, not instructor numbers: an instructor's row points
                // to a row in Students, which is why the run is added to that table below.
                if (!links.empty())
                    instructors = core::RunsOf(
                        QStringLiteral("SELECT Instructors.StudentID FROM Instructors INNER JOIN "
                                       "InstructorLink ON Instructors.InstructorID = "
                                       "InstructorLink.InstructorID WHERE InstructorLink.ClassID "
                                       "= ") +
                        klass + QLatin1Char(';'));
            });
            // Payments and Assessments were added above by booking and by student; now that their
            // own numbers are known, they are added again by these.
            pages.add(QStringLiteral("Payments"), QStringLiteral("PaymentID"), ledger);
            pages.add(QStringLiteral("Assessments"), QStringLiteral("AssessmentID"), assessments);
            pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"), instructors);
        },
        read);
}

QString StudentListSql(qint32 classId)
{
    // NetOwing is charges less payments, discounts and discount GST: 100 charged, 60 paid and a
    // discount of 10 plus 1 GST leave 29. A sum over no rows is null, so a booking without ledger
    // rows shows a blank amount, not "$0.00". SessionNo = 0 keeps out the catch-up bookings, which
    // CatchUpSql selects.
    return QStringLiteral("SELECT Bookings.BookingID, Bookings.StudentID,"
                          " Students.[First Name], Students.[Last Name],"
                          " Students.[Date of Birth], Students.[Parents Name],"
                          " Bookings.ClassID, Bookings.Owing, Students.[Home Phone],"
                          " Students.[Work Phone], Students.[Mobile Phone],"
                          " Bookings.Status, Bookings.Notes, Students.Notes, "
                          " Bookings.CancelDate,"
                          "("
                          " SELECT Sum(ChargeAmount) - Sum(Amount) - Sum(DiscountAmount) - "
                          "Sum(DiscountGST) AS Total"
                          " FROM Payments WHERE Payments.BookingID = Bookings.BookingID"
                          ") AS NetOwing"
                          " FROM Bookings INNER JOIN Students"
                          " ON Bookings.StudentID = Students.StudentID"
                          " WHERE Bookings.ClassID=") +
           SqlNumber(classId) + QStringLiteral(" AND Bookings.SessionNo = 0;");
}

// Hands over each session 0 booking whatever its status, waiting and cancelled ones included;
// ShownInStudentList is a separate test for the caller to apply.
void ReadStudentList(qint32 classId, const std::function<void(const BookingLine &)> &row)
{
    auto rs = irecObjectCode::OpenRecordset(StudentListSql(classId));
    for (; !rs->eof(); rs->moveNext()) {
        BookingLine b;
        b.bookingId = rs->value(0);
        b.studentId = rs->value(1);
        b.firstName = rs->value(2);
        b.lastName = rs->value(3);
        b.dateOfBirth = rs->value(4);
        b.parentsName = rs->value(5);
        b.classId = rs->value(6);
        b.homePhone = rs->value(8);
        b.workPhone = rs->value(9);
        b.mobilePhone = rs->value(10);
        b.status = rs->value(11);
        b.bookingNotes = rs->value(12);
        b.studentNotes = rs->value(13);
        b.cancelDate = rs->value(14);
        // The list shows the net owing of the ledger, not the booking's Owing column.
        b.owing = rs->value(15);
        row(b);
    }
}

bool ShownInStudentList(const QString &status, bool showAll)
{
    // Comes before showAll, so even the full list leaves out waiting bookings, which have their
    // own list.
    if (status == QLatin1String("Waiting"))
        return false;
    // The comparison is exact and case-sensitive. A booking with another status, or with none,
    // appears only when all are shown.
    return showAll || status == QLatin1String("Confirmed") || status == QLatin1String("Tentative");
}

GridLine StudentLine(const BookingLine &b, const QDate &today)
{
    const QString status = text(b.status);
    // A cancel date alone is enough to colour the row as cancelled, even while the status still
    // reads "Confirmed".
    const bool cancelling = !empty(b.cancelDate);
    GridLine line;
    line.rowColor = StatusColor(cancelling ? QStringLiteral("Cancelled") : status);
    line.cells = tenCells(b);
    line.cells[2] = ageText(b.dateOfBirth, today);
    // A student without a first name shows a blank before the last name.
    QString name = text(b.firstName);
    if (!empty(b.lastName))
        name += QLatin1Char(' ') + text(b.lastName);
    line.cells[3] = name;
    line.cells[8] = OwingText(b.owing);
    // Student notes go before booking notes: both give "N", but only student notes set the red
    // flag colour.
    if (!empty(b.studentNotes)) {
        line.cells[9] = QStringLiteral("N");
        line.flagColor = NotesRed;
    } else if (!empty(b.bookingNotes)) {
        line.cells[9] = QStringLiteral("N");
    }
    // Must follow the notes, since "C" replaces an "N". A confirmed booking with a cancel date and
    // student notes shows "C" and keeps the red flag colour; one whose status is already
    // "Cancelled" keeps its "N".
    if (cancelling && status != QLatin1String("Cancelled"))
        line.cells[9] = QStringLiteral("C");
    return line;
}

QString WaitingListSql(qint32 classId)
{
    // Selects by status alone, whatever the session number, with the lowest booking number first.
    // The 13 columns are just those readLines always reads.
    return QStringLiteral(
               "SELECT Bookings.BookingID, Bookings.StudentID, Students.[First Name], "
               "Students.[Last Name], Students.[Date of Birth], Students.[Parents Name], "
               "Bookings.ClassID, Bookings.Owing, Students.[Home Phone], Students.[Work Phone], "
               "Students.[Mobile Phone], Bookings.Status, Bookings.Notes "
               "FROM Bookings INNER JOIN Students ON Bookings.StudentID = Students.StudentID "
               "WHERE (Bookings.ClassID=") +
           SqlNumber(classId) +
           QStringLiteral(") And (Bookings.Status='Waiting') ORDER BY Bookings.BookingID;");
}

void ReadWaitingList(qint32 classId, const std::function<void(const BookingLine &)> &row)
{
    readLines(WaitingListSql(classId), false, false, false, row);
}

GridLine WaitingLine(const BookingLine &b, const QDate &today)
{
    GridLine line;
    // The statement lets through only waiting bookings, so the colour need not be taken from the
    // row.
    line.rowColor = StatusColor(QStringLiteral("Waiting"));
    line.cells = tenCells(b);
    line.cells[2] = ageText(b.dateOfBirth, today);
    line.cells[3] = fullName(b);
    // This is the booking's stored Owing column, whereas the student list shows the net of the
    // ledger.
    line.cells[8] = OwingText(b.owing);
    if (!empty(b.bookingNotes))
        line.cells[9] = QStringLiteral("N");
    return line;
}

QString CatchUpSql(qint32 classId)
{
    // Student notes and then SessionNo end the column list, in the order readLines expects for the
    // flags ReadCatchUps passes.
    return QStringLiteral(
               "SELECT Bookings.BookingID, Bookings.StudentID, Students.[First Name], "
               "Students.[Last Name], Students.[Date of Birth], Students.[Parents Name], "
               "Bookings.ClassID, Bookings.Owing, Students.[Home Phone], Students.[Work Phone], "
               "Students.[Mobile Phone], Bookings.Status, Bookings.Notes, Students.Notes, "
               "Bookings.SessionNo FROM Bookings INNER JOIN Students ON Bookings.StudentID = "
               "Students.StudentID WHERE Bookings.ClassID=") +
           SqlNumber(classId) +
           QStringLiteral(" AND Bookings.SessionNo <> 0 ORDER BY Bookings.SessionNo;");
}

void ReadCatchUps(qint32 classId, const std::function<void(const BookingLine &)> &row)
{
    readLines(CatchUpSql(classId), true, false, true, row);
}

// The amount comes from the caller and the line's own owing is not used. The row colour is left as
// GridLine sets it, unlike in the other two lists.
GridLine CatchUpLine(const BookingLine &b, const QVariant &owing)
{
    GridLine line;
    line.cells = tenCells(b);
    // Column 2 holds the session number here, where the other lists show the age.
    line.cells[2] = text(b.sessionNo);
    line.cells[3] = fullName(b);
    // An invalid variant means there is no amount to show, and the cell stays blank.
    line.cells[8] = owing.isValid() ? OwingText(owing) : QString();
    if (!empty(b.bookingNotes))
        line.cells[9] = QStringLiteral("N");
    // Tested after the booking notes, but the result is the same as in StudentLine: "N" for
    // either, red only for student notes.
    if (!empty(b.studentNotes)) {
        line.cells[9] = QStringLiteral("N");
        line.flagColor = NotesRed;
    }
    return line;
}

// --- The assessment grid.

QList<AssessmentLine> ClassAssessments(qint32 classId)
{
    const QString id = SqlNumber(classId);
    // The latest assessments are fetched once for the whole class, keyed by student number, so the
    // loop below needs only a lookup for each row and no statement of its own.
    const QHash<qint32, imodAssessments::LatestAssessment> latest =
        imodAssessments::ClassLatestAssessments(classId);

    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Bookings.BookingID, Bookings.StudentID, Students.[First Name], "
                       "Students.[Last Name], Bookings.ClassID, Bookings.Owing, Bookings.Status, "
                       "Bookings.Notes, Students.Notes, Bookings.CancelDate "
                       "FROM Bookings INNER JOIN Students "
                       "ON Bookings.StudentID = Students.StudentID "
                       "WHERE Bookings.ClassID=") +
        id +
        QStringLiteral(" AND Bookings.SessionNo = 0 "
                       "ORDER BY Students.[First Name], Students.[Last Name];"));
    QList<AssessmentLine> lines;
    for (; !rs->eof(); rs->moveNext()) {
        const QString status = text(rs->value(6));
        // Waiting, cancelled and other bookings are passed over here, as the statement does not
        // filter by status. A cancel date is not looked at: a confirmed booking that has one is
        // still listed.
        if (status != QLatin1String("Tentative") && status != QLatin1String("Confirmed"))
            continue;
        AssessmentLine line;
        line.name = text(rs->value(2)) + QLatin1Char(' ') + text(rs->value(3));
        const auto found = latest.constFind(vb::CLng(rs->value(1)));
        // A student without an assessment is still listed, by name, with the other fields as
        // AssessmentLine starts them.
        if (found != latest.constEnd()) {
            line.date = found->date;
            line.level = found->level;
            line.result = found->result;
        }
        lines << line;
    }
    return lines;
}

} // namespace classview
