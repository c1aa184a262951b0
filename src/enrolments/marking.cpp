// Marking attendance by clicks on an attendance grid: the status cycle of a
// session cell, a whole session from the header row, and the passport cycle.
#include "attendance.h"
#include "core/ledgerrows.h"

#include "core/bookingchanges.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/irecobjectcode.h"
#include "core/lookups.h"
#include "core/shownrecord.h"
#include "core/sqlquote.h"
#include "imodenrolments.h"
#include "money/imodmoney.h"
#include "platform/jet/recordset.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/colorsquare.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/form.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"

#include <QCheckBox>

namespace imodEnrolments {

namespace {

const QString AttendanceMode = QStringLiteral("Attendance");

// What marking a session needs to know of its booking.
struct SessionContext
{
    qint32 bookingId = 0;
    qint32 classId = 0;
    qint32 studentId = 0;
    QString mode;
};

SessionContext contextOf(qint32 bookingId)
{
    SessionContext s;
    s.bookingId = bookingId;
    s.classId = GetBookingClassID(bookingId);
    s.studentId = imodStudents::GetStudentIDFromBooking(bookingId);
    s.mode = imodClasses::GetClassChargeMode(s.classId);
    return s;
}

// Brings the session's ledger rows, in the caller's transaction, to what the mark
// makes of the booking's class as it is now (imodClasses::SettleBookingSession).
void settleSession(const SessionContext &s, int session, const QString &mark,
                   qint32 attendanceId)
{
    imodClasses::SettleBookingSession(s.bookingId, session, mark, attendanceId,
                                      imodClasses::SessionSettling::Rewrite);
}

// Writes the status word into the booking's first Attend row of the session, or
// deletes that row when the word is empty; false when there is no such row.
bool changeMark(qint32 bookingId, int session, const QString &status)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Attend.* FROM Attend WHERE BKID=%1;").arg(bookingId));
    for (; !rs->eof(); rs->moveNext()) {
        if (vb::CLng(vb::Nz(rs->value(2), 0)) != session)
            continue;
        if (status.isEmpty()) {
            rs->deleteRecord();
        } else {
            rs->setValue(4, status);
            rs->update();
        }
        return true;
    }
    return false;
}

// The status word of the booking's first Attend row of the session; nothing when
// the session has no mark.
std::optional<QString> storedMark(qint32 bookingId, int session)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Attend.* FROM Attend WHERE BKID=%1;").arg(bookingId));
    for (; !rs->eof(); rs->moveNext()) {
        if (vb::CLng(vb::Nz(rs->value(2), 0)) == session)
            return vb::CStr(vb::Nz(rs->value(4)));
    }
    return std::nullopt;
}

// Whether the booking is still in the file.
bool bookingStands(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT BookingID FROM Bookings WHERE BookingID=") +
        Global::SqlNumber(bookingId) + QLatin1Char(';'));
    return !rs->eof();
}

// Told, after the write was rolled back, when the booking of the grid's row is no longer
// in the file: the row's student names it.
void tellBookingGone(ui::FlexGrid *grid, int row)
{
    core::TellListEntryGone(QStringLiteral("booking"), grid->textMatrix(row, 0));
}

// Whether the booking's status still shows as the row's cell in the column shows it (its
// letter): one moved, cancelled or marked a no-show elsewhere since the grid was read is not
// marked from the row as it was.
bool statusAsShown(qint32 bookingId, ui::FlexGrid *grid, int row, int column)
{
    return GridStatusLetter(GetBookingStatus(bookingId)) == grid->textMatrix(row, column);
}

// Told, after the write, for the rows whose bookings were not marked because their status
// changed elsewhere since the grid was read: by their students' names.
void tellStatusChanged(const QStringList &names)
{
    ui::Dialogs::msgBox(BookingsChangedSinceListedText(names), ui::vbExclamation,
                        QStringLiteral("Oops!"));
}

// How a step of what a cell showed went.
enum class Step { Done, Changed, Gone, StatusChanged };

// Told when a mark the grid showed was changed elsewhere since the grid was read.
void tellMarkChanged()
{
    ui::Dialogs::msgBox(QStringLiteral("This session's mark has been changed on another computer "
                                       "since the grid was shown; it was left as it is. The grid "
                                       "now shows it."),
                        ui::vbExclamation, QStringLiteral("Marking Attendance"));
}

struct KeyColours
{
    QColor attended, dna, sick, absent, called;
};

KeyColours keyColours(QWidget *host)
{
    return {ui::squareFillColor(host, QStringLiteral("shpAttended")),
            ui::squareFillColor(host, QStringLiteral("shpDNA")),
            ui::squareFillColor(host, QStringLiteral("shpSick")),
            ui::squareFillColor(host, QStringLiteral("shpAbsent")),
            ui::squareFillColor(host, QStringLiteral("shpCalled"))};
}

// The last column of the block whose header row is given: its "Owing" column, the
// last header cell that holds a text.
int owingColumnOf(ui::FlexGrid *grid, int headerRow)
{
    for (int c = grid->cols() - 1; c > 0; --c) {
        if (!grid->textMatrix(headerRow, c).isEmpty())
            return c;
    }
    return grid->cols() - 1;
}

// The passport cycle None -> In -> Out -> None, with the fee offered on the way to In.
// The step is from the code the cell shows, read again inside the write with the
// booking: one changed or gone since the grid was read is told, nothing written.
Step stepPassport(ui::FlexGrid *grid, int row)
{
    const qint32 bookingId = vb::CLng(grid->textMatrix(row, 1));
    const QString shown = grid->text();
    qint32 studentId = 0;
    QString code;
    Step step = Step::Done;
    {
        Global::DbTransaction transaction;
        studentId = GetBookingStudentID(bookingId);
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT StudentID, Issued FROM Students WHERE StudentID=") +
            Global::SqlNumber(studentId) + QLatin1Char(';'));
        if (!bookingStands(bookingId) || rs->eof()) {
            step = Step::Gone;
        } else if (imodStudents::PassportCodeFor(rs->value(1)) != shown) {
            step = Step::Changed;
        } else {
            const int issued = vb::CLng(vb::Nz(rs->value(1), 0));
            const int next = issued == 2 ? 0 : (issued == 1 ? 2 : 1);
            rs->setValue(1, next);
            rs->update();
            code = imodStudents::PassportCodeFor(next);
            rs->close();
            transaction.commit();
        }
    }
    if (step == Step::Gone) {
        tellBookingGone(grid, row);
        return step;
    }
    if (step == Step::Changed) {
        ui::Dialogs::msgBox(QStringLiteral("This student's passport has been changed on another "
                                           "computer since the grid was shown; it was left as it "
                                           "is. The grid now shows it."),
                            ui::vbExclamation, QStringLiteral("Passport"));
        return step;
    }
    grid->setText(code);

    GlobalSettings &settings = Global::CentreSettings();
    const vb::Currency fee = vb::CCur(vb::Nz(settings.Settings(CentreSettingIds::JoiningFee), 0));
    if (code != QLatin1String("In") || fee == vb::Currency())
        return step;
    const QString prompt =
        QStringLiteral("You have just issued a passport for this student. Would you like to "
                       "charge the ") +
        vb::Format(QVariant::fromValue(fee), QStringLiteral("$#,###,##0.00;-#,###,##0.00")) +
        QStringLiteral(" passport fee now?");
    if (ui::Dialogs::msgBox(prompt, ui::vbYesNo | ui::vbQuestion, QStringLiteral("Charge Fee?")) !=
        ui::vbYes)
        return step;
    const QString taxCode =
        vb::CStr(vb::Nz(settings.Settings(CentreSettingIds::JoiningFeeTaxCode)));
    // The fee includes its tax.
    const vb::Currency tax = Global::TaxIncluded(fee, Global::GetTaxRate(taxCode));
    bool stillIssued = false;
    {
        // The fee is for the passport just issued: read again inside the write, one
        // changed on another workstation while the question waited is not charged.
        Global::DbTransaction transaction;
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT StudentID, Issued FROM Students WHERE StudentID=") +
            Global::SqlNumber(studentId) + QLatin1Char(';'));
        stillIssued = !rs->eof() && vb::CLng(vb::Nz(rs->value(1), 0)) == 1;
        rs->close();
        if (stillIssued) {
            imodMoney::AddCharge(
                imodMoney::PaymentRowType::Charge, fee, tax,
                vb::CStr(vb::Nz(settings.Settings(CentreSettingIds::JoiningFeeAccount))), 0,
                studentId, 0, taxCode, imodMoney::PassportFeeNotes, ledgerRow::For::PassportFee,
                ledgerRow::By::Passport);
            transaction.commit();
            core::BookingChanges::tell(0, studentId);
        }
    }
    if (!stillIssued)
        ui::Dialogs::msgBox(QStringLiteral("This student's passport has been changed on another "
                                           "computer since it was issued here. The fee was not "
                                           "charged."),
                            ui::vbExclamation, QStringLiteral("Charge Fee?"));
    return step;
}

// Marks every unmarked booking of the block "Attended" in the column's session,
// all rows or none. A row whose booking's status no longer shows as the row does (moved
// or cancelled elsewhere since the grid was read) is passed over and told by its
// student's name once the others are written. True when a session the grid showed
// unmarked was found marked elsewhere (and kept its mark), a row was passed over so, or
// a booking of the block was found deleted (nothing written, told by its student's name).
bool markWholeSession(QWidget *host, ui::FlexGrid *grid, int headerRow, int column)
{
    QList<int> painted;
    QStringList passedOver;
    bool failed = false;
    bool markedElsewhere = false;
    int goneRow = -1;
    {
        Global::DbTransaction transaction;
        int row = headerRow;
        while (row < grid->rows() - 1 && !grid->mergeRow(row)) {
            ++row;
            if (grid->hasCellBackColor(row, column))
                continue;
            grid->setGridRow(row);
            // A booking marked elsewhere since the grid was read keeps its mark.
            const AttendWrite written =
                WriteAttendRow(vb::CLng(grid->textMatrix(row, 1)), column - 1, grid, host, column);
            if (written == AttendWrite::Failed) {
                failed = true;
                break;
            }
            if (written == AttendWrite::Gone) {
                failed = true;
                goneRow = row;
                break;
            }
            if (written == AttendWrite::Written)
                painted << row;
            else if (written == AttendWrite::StatusChanged)
                passedOver << grid->textMatrix(row, 0);
            else
                markedElsewhere = true;
        }
        if (!failed)
            transaction.commit();
    }
    if (failed) {
        for (int row : painted)
            grid->setCellBackColor(row, column, QColor());
    }
    if (goneRow >= 0) {
        tellBookingGone(grid, goneRow);
        return true;
    }
    if (failed)
        return false;
    if (!passedOver.isEmpty())
        tellStatusChanged(passedOver);
    return markedElsewhere || !passedOver.isEmpty();
}

// Steps the session's mark on from the one the cell showed, with the ledger row it
// carries, in one transaction that reads the booking and its stored mark first:
// Changed or Gone, nothing written, when it is no longer the mark shown or the booking
// is no longer in the file.
Step stepStoredMark(qint32 bookingId, int session, const QString &shown, const KeyColours &key,
                    int &phase, ui::FlexGrid *grid, int row, int column)
{
    const QColor colour = grid->cellBackColor(row, column);
    QString next;
    QColor after;
    bool changed = false;
    Global::DbTransaction transaction;
    if (!bookingStands(bookingId))
        return Step::Gone;
    if (!statusAsShown(bookingId, grid, row, column))
        return Step::StatusChanged;
    if (storedMark(bookingId, session) != shown)
        return Step::Changed;
    // The class as it is now: its mode and price decide the session's ledger rows.
    const SessionContext s = contextOf(bookingId);
    if (colour == key.attended) {
        phase = 9;
        next = AttendanceStatus::DNA;
        after = key.dna;
    } else if (colour == key.dna) {
        phase = 11;
        next = AttendanceStatus::Sick;
        after = key.sick;
    } else if (colour == key.sick) {
        phase = 12;
        next = AttendanceStatus::Absent;
        after = key.absent;
    } else if (colour == key.absent) {
        phase = 13;
        next = AttendanceStatus::Other;
        after = key.called;
    } else {
        phase = 14;
    }
    if (next.isEmpty()) {
        // The rows go before the mark they hang on.
        settleSession(s, session, QString(), 0);
        changed = changeMark(bookingId, session, QString());
    } else {
        changed = changeMark(bookingId, session, next);
        if (phase == 9)
            phase = 10;
        settleSession(s, session, next, Global::GetAttendanceId(bookingId, session));
    }
    transaction.commit();
    core::BookingChanges::tell(s.classId, s.studentId);
    // Without a mark to change the cell keeps its colour (the ledger step still ran).
    if (changed)
        grid->setCellBackColor(row, column, after);
    return Step::Done;
}

// One step of a booking's mark in a session, with the ledger row it carries. True
// when the mark was found changed elsewhere (and was left as it is) or the booking
// deleted (told by its student's name).
bool stepMark(QWidget *host, ui::FlexGrid *grid, int row, int column, int &phase)
{
    phase = 7;
    const qint32 bookingId = vb::CLng(grid->textMatrix(row, 1));
    const int session = column - 1;
    const KeyColours key = keyColours(host);
    if (!grid->hasCellBackColor(row, column)) {
        phase = 8;
        const AttendWrite written = WriteAttendRow(bookingId, session, grid, host, column);
        if (written == AttendWrite::Gone) {
            tellBookingGone(grid, row);
            return true;
        }
        if (written == AttendWrite::StatusChanged) {
            tellStatusChanged({grid->textMatrix(row, 0)});
            return true;
        }
        if (written != AttendWrite::AlreadyMarked)
            return false;
        tellMarkChanged();
        return true;
    }

    const QColor colour = grid->cellBackColor(row, column);
    // The mark the cell's colour shows, read again inside the write: one changed
    // elsewhere since the grid was read is not stepped on from the stale colour.
    QString shown;
    if (colour == key.attended)
        shown = AttendanceStatus::Attended;
    else if (colour == key.dna)
        shown = AttendanceStatus::DNA;
    else if (colour == key.sick)
        shown = AttendanceStatus::Sick;
    else if (colour == key.absent)
        shown = AttendanceStatus::Absent;
    else if (colour == key.called)
        shown = AttendanceStatus::Other;
    else
        return false; // a heading or any other colour
    const Step step = stepStoredMark(bookingId, session, shown, key, phase, grid, row, column);
    if (step == Step::Done)
        return false;
    if (step == Step::Gone)
        tellBookingGone(grid, row);
    else if (step == Step::StatusChanged)
        tellStatusChanged({grid->textMatrix(row, 0)});
    else
        tellMarkChanged();
    return true;
}

// The class view's students and grid, or the attendance book, read again, for marks
// found changed elsewhere: a mark written reaches the class views through its notice.
void refreshClassView(QWidget *host, ui::FlexGrid *grid)
{
    auto *view = qobject_cast<ui::Form *>(host);
    if (view && view->name() == QLatin1String("frmAttendanceBook")) {
        ui::callByName(view, QStringLiteral("cmdShow_Click"));
        return;
    }
    if (!view || view->name() != QLatin1String("frmViewClass"))
        return;
    ui::callByName(view, QStringLiteral("Load_Students"));
    const auto *showAll = view->findChild<QCheckBox *>(QStringLiteral("Check2"));
    LoadAttendanceGrid(vb::CLng(view->recordId()), grid, host,
                       showAll && showAll->isChecked() ? 1 : 0, -1);
}

} // namespace

AttendWrite WriteAttendRow(qint32 bookingId, int session, ui::FlexGrid *grid, QWidget *host,
                           int column)
{
    double phase = 0.1;
    try {
        const QColor attended = ui::squareFillColor(host, QStringLiteral("shpAttended"));
        const int row = grid->gridRow();
        Global::DbTransaction transaction;
        // A booking deleted since the grid was read takes no mark.
        if (!bookingStands(bookingId))
            return AttendWrite::Gone;
        // Nor does one whose status changed since (moved or cancelled elsewhere): the row
        // showed it as it was. A row shown moved or cancelled is marked as it shows.
        if (!statusAsShown(bookingId, grid, row, column))
            return AttendWrite::StatusChanged;
        // The grid showed the session unmarked; a mark added since (another window or
        // workstation) is kept, never doubled.
        if (storedMark(bookingId, session))
            return AttendWrite::AlreadyMarked;
        // The class as it is now: its mode and price decide the session's charge.
        const SessionContext s = contextOf(bookingId);
        phase = 0.2;
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT * FROM Attend WHERE BKID = %1;").arg(bookingId));
        phase = 0.3;
        rs->addNew();
        phase = 0.4;
        rs->setValue(QStringLiteral("BKID"), bookingId);
        rs->setValue(QStringLiteral("StudentID"), s.studentId);
        phase = 0.5;
        rs->setValue(QStringLiteral("Session"), session);
        phase = 0.6;
        rs->setValue(QStringLiteral("Status"), AttendanceStatus::Attended);
        phase = 0.7;
        rs->update();
        phase = 0.8;
        const qint32 attendanceId = vb::CLng(rs->value(QStringLiteral("AttendanceID")));
        phase = 0.9;
        rs.reset();

        phase = 2;
        if (s.mode == AttendanceMode) {
            phase = 3;
            phase = Global::SessionPaymentExists(bookingId, session) != 0 ? 5 : 4;
        }
        settleSession(s, session, AttendanceStatus::Attended, attendanceId);
        transaction.commit();
        core::BookingChanges::tell(s.classId, s.studentId);
        phase = 1;
        grid->setGridCol(column);
        grid->setCellBackColor(row, column, attended);
        return AttendWrite::Written;
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        // A whole session is marked in one transaction: it is undone before the box.
        Global::TellAfterTransaction(
            QStringLiteral("An error occurred when marking the attendance.\r\n"
                           "Phase#") +
                QString::number(phase) + QStringLiteral(" / Err#") + QString::number(e.number) +
                QStringLiteral(" - ") + e.description +
                QStringLiteral(".\r\nThe attendance may not have been recorded "
                               "successfully."),
            ui::vbExclamation, QStringLiteral("Marking Attendance"));
        return AttendWrite::Failed;
    }
}

DateMark MarkAttendanceOnDate(qint32 bookingId, qint32 studentId, const QDateTime &date,
                              const QString &status, const QString &listedStatus)
{
    // The write lock from the start: two workstations never add two rows for one
    // booking and session.
    Global::DbTransaction transaction;
    // The booking as it was listed, read again: one deleted, moved or changed otherwise
    // on another workstation since takes no mark.
    if (!bookingStands(bookingId))
        return DateMark::Gone;
    const QString bookingStatus = GetBookingStatus(bookingId);
    if (bookingStatus != listedStatus)
        return DateMark::Changed;
    const qint32 classId = GetBookingClassID(bookingId);
    const int session = GetSessionNumber(classId, date);
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Attend.* FROM Attend WHERE (([Session] = ") +
        Global::SqlNumber(session) + QStringLiteral(") AND (BKID = ") +
        Global::SqlNumber(bookingId) + QStringLiteral("));"));
    // The mark already there, entered again on a booking that re-pricing leaves as it
    // was charged (one no longer enrolled): its rows stay as they are.
    const bool keepsItsRows = !rs->eof() && vb::CStr(vb::Nz(rs->value(4))) == status &&
                              bookingStatus != BookingStatus::Confirmed &&
                              bookingStatus != BookingStatus::Tentative;
    if (rs->eof()) {
        rs->close();
        // A selection that reads no row: the table is never read whole to add one.
        rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT Attend.* FROM Attend WHERE AttendanceID = 0;"));
        rs->addNew();
        rs->setValue(1, bookingId); // BKID
    }
    rs->setValue(2, session);   // Session
    rs->setValue(3, studentId); // StudentID
    rs->setValue(4, status);    // Status
    rs->update();
    const qint32 attendanceId = vb::CLng(rs->value(0));
    rs->close();

    if (!keepsItsRows) {
        SessionContext s = contextOf(bookingId);
        s.studentId = studentId;
        settleSession(s, session, status, attendanceId);
    }
    transaction.commit();
    core::BookingChanges::tell(classId, studentId);
    return DateMark::Marked;
}

void MarkGridAttendance(QWidget *host, ui::FlexGrid *grid, int headerRow)
{
    int phase = 1;
    try {
        const int row = grid->gridRow(), column = grid->gridCol();
        if (grid->hasCellBackColor(row, column) &&
            grid->cellBackColor(row, column) == NotASessionColor)
            return;
        if (grid->text().size() > 10)
            return;
        // The block's own last columns: cells right of its "Owing" are no cells of it.
        const int owingColumn = owingColumnOf(grid, headerRow);
        if (column >= owingColumn)
            return;
        phase = 2;
        if (column == owingColumn - 1 && row == headerRow)
            return;

        phase = 3;
        phase = 4;
        bool markedElsewhere = false;
        if (column == owingColumn - 1) {
            phase = 5;
            markedElsewhere = stepPassport(grid, row) != Step::Done;
        } else if (row == headerRow) {
            if (column > 1) {
                phase = 6;
                markedElsewhere = markWholeSession(host, grid, headerRow, column);
            }
        } else if (column > 1) {
            markedElsewhere = stepMark(host, grid, row, column, phase);
        }

        phase = 15;
        if (markedElsewhere)
            refreshClassView(host, grid);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("An error occurred in MarkAttendance.\r\nPhase#") +
                                QString::number(phase) + QStringLiteral("/Err#") +
                                QString::number(e.number) + QStringLiteral(" - ") + e.description +
                                QLatin1Char('.'),
                            ui::vbExclamation, QStringLiteral("Unexpected error"));
    }
}

} // namespace imodEnrolments
