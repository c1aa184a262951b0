#pragma once

#include "platform/vb/currency.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;
namespace ui {
class FlexGrid;
}

// Attendance: one Attend row per booking and marked session, shown as a grid of
// one row per booking and one column per session, and marked by clicks on it.
//
// The grid of a class of N sessions has N + 4 columns: "Name", "BKID", "1" ...
// "N", "PP" (the passport code) and "Owing". Its header is an ordinary row in the
// fixed-cell colour; a hidden light grey row closes each class's block. A session
// cell is painted in the colour of its mark, taken from the host window's key
// squares (shpAttended, shpDNA, shpSick, shpAbsent, shpCalled); an unmarked cell
// has no colour of its own; light grey is no session of the booking (a catch-up
// booking's other sessions). Bookings "No Show", "Cancelled" and "Moved" show
// "N", "C" or "M" in every session cell.
namespace imodEnrolments {

// The status words of Attend.Status, compared with case.
namespace AttendanceStatus {
inline const QString Attended = QStringLiteral("Attended");
inline const QString DNA = QStringLiteral("DNA"); // did not attend
inline const QString Sick = QStringLiteral("Sick");
inline const QString Absent = QStringLiteral("Absent");
inline const QString Other = QStringLiteral("Other"); // the key calls it "Called"
} // namespace AttendanceStatus

// The cells that are no session of their booking, and the closing rows.
inline const QColor NotASessionColor = QColor(224, 224, 224);

// What every session cell of a booking of that status shows: "N", "C" or "M" for one
// "No Show", "Cancelled" or "Moved", nothing for any other.
QString GridStatusLetter(const QString &bookingStatus);

// Told when bookings a grid or list showed were moved, cancelled or otherwise changed
// on another workstation since, so that no attendance was recorded for them: each
// entry as its line showed it.
QString BookingsChangedSinceListedText(const QStringList &entries);

// Puts the header row of a grid of N sessions in place: with reset -1 the grid is
// emptied and the header is row 0, otherwise it is appended below what the grid
// holds (the grid then keeps its width when it is wider, so that blocks above
// keep all their columns, and no column is left narrower than a text of the blocks
// above). The grid stays hidden. Gives 0, or the number of the
// error that stopped it, which it has shown ("Set Up Error").
int SetUpAttendanceGrid(ui::FlexGrid *grid, int reset, int sessions);

// Fills the grid for one class: its bookings (with showAll 1 every booking, else
// only "Confirmed", "Tentative" and "Catch Up" ones) by first and last name, their
// marks, passport codes and amounts owing, then the hidden closing row; sets the
// grid's tag to "Loaded" and shows it. A ClassID below 1 leaves the grid alone.
// An error is shown ("Oops!") and ends the load, the rows so far kept, the grid hidden.
void LoadAttendanceGrid(qint32 classId, ui::FlexGrid *grid, QWidget *host, int showAll, int reset);

// The status word of the first mark (by AttendanceID) of each booking and session of
// the class, keyed by (BookingID, session): the class's marks read in one statement.
QHash<QPair<qint32, int>, QString> GetClassMarks(qint32 classId);
// The first marks of every class of a program, sessions 1 to `sessions` of each booking side
// by side, read in one statement from the values as the file holds them.
class SessionMarks
{
public:
    explicit SessionMarks(int sessions = 0) : m_sessions(std::max(0, sessions)) {}
    int sessions() const { return m_sessions; }
    // The status words of the marks, each once.
    const QList<QString> &words() const { return m_words; }
    // The booking's sessions(), from session 1: each the position in words() of its first
    // mark's word plus 1, or 0 for a session without a mark; null for a booking without
    // a mark in those sessions.
    const qint32 *of(qint32 bookingId) const
    {
        const auto found = m_first.constFind(bookingId);
        return found == m_first.cend() ? nullptr : m_marks.data() + found.value();
    }

private:
    friend void AddProgramMarks(SessionMarks &marks, qint32 programId,
                                const QString &classCondition);
    int m_sessions = 0;
    QList<QString> m_words;
    QHash<qint32, size_t> m_first; // where each booking's sessions begin in m_marks
    std::vector<qint32> m_marks;
};
// The marks of every class of the program at once, as GetClassMarks gives them, for
// sessions 1 to `sessions` (none when below 1).
SessionMarks GetProgramMarks(qint32 programId, int sessions);
// The marks of the program's classes that meet classCondition (a condition on
// Classes.ClassID; empty: every class) added to `marks`, for its sessions: the words it holds
// keep their places and a new one comes after them. A booking's marks are all of its class,
// so a program read in pieces of its classes gives each booking the marks of the whole.
void AddProgramMarks(SessionMarks &marks, qint32 programId, const QString &classCondition);

// The centre's label for an attendance status word; any other word unchanged.
QString GetAttendanceLabel(const QString &status);
// The label of the booking's mark in the session, escaped for HTML; "&nbsp;"
// when the session is not marked.
QString GetSessionStatusHtml(qint32 bookingId, int session);

// Acts on a click on the grid's current cell. The header row is the block's
// header row (0 in the class view). A session cell of a booking moves its mark
// one step round unmarked, "Attended", "DNA", "Sick", "Absent", "Other"; a
// header-row session cell marks every unmarked booking of the block "Attended";
// the "PP" cell moves the passport None, In, Out, offering the passport fee on
// the way to In. Classes charged by "Attendance" are charged each attended
// session; "Enrolment (discount absence)" classes are credited one session's
// charge for a "DNA", "Sick" or "Absent" mark. A mark and its ledger rows change
// together or not at all (a header-row click: the whole column); a failure leaves
// the marks and cells as they were. Each change is told to the open windows once
// committed (core::BookingChanges), so the class views reload their students and
// grid. Each cell is stepped from what it shows, read again inside the write: a mark
// or passport found changed elsewhere is left as it is and told, a booking found
// deleted is told by its student's name (nothing of a header click written), a
// booking whose status no longer shows as its row does (moved or cancelled
// elsewhere) is not marked and is told by its student's name (a header click marks
// the other rows of the column); then a host window named "frmViewClass" reloads its
// students and grid itself, one named "frmAttendanceBook" is shown again
// (cmdShow_Click). Errors are shown ("Unexpected error").
void MarkGridAttendance(QWidget *host, ui::FlexGrid *grid, int headerRow);

// Adds an "Attended" mark (BKID, Session, StudentID, Status) for the booking's
// session, with its charge in an "Attendance" class (the class and its price read
// inside the write), tells it once committed, and paints the current row's cell in
// the column: Written.
// A session already marked when the transaction looks (since the grid was read)
// keeps its mark: AlreadyMarked, nothing written. A booking no longer in the file:
// Gone, nothing written nor told. A booking whose status no longer shows as the
// current row's cell in the column does (GridStatusLetter): StatusChanged, nothing
// written nor told. Failed, having shown why ("Marking Attendance") and written
// nothing, on a failure.
enum class AttendWrite { Written, AlreadyMarked, Gone, StatusChanged, Failed };
AttendWrite WriteAttendRow(qint32 bookingId, int session, ui::FlexGrid *grid, QWidget *host,
                           int column);

// How a mark by date went: Marked; Gone or Changed, nothing written, when the booking is
// no longer in the file or its status is no longer the one it was listed with.
enum class DateMark { Marked, Gone, Changed };
// Marks one booking's session of a date with the status, as the attendance-by-date
// window does, the booking as that window listed it (`listedStatus`: its status then).
// The booking is read again first: deleted, or its status changed (moved, cancelled) on
// another workstation since, nothing is written. The session is GetSessionNumber of the
// booking's class on the date; the booking's first row of that session takes the status
// and the student, else one row is added (BKID, Session, StudentID, Status). The
// session's ledger rows are brought to what the status makes of the booking's class as
// it is now, as the grid's marking does (imodClasses::SettleBookingSession), a row added
// for the booking's student with the program's tax, account and tax code when there is
// none; the mark already there entered again on a booking that is neither "Confirmed"
// nor "Tentative" (which re-pricing leaves as it was charged) leaves its rows as they
// are. All of it in one write transaction, told once committed: a failure (a charge
// that cannot be written included) leaves nothing and reaches the caller.
DateMark MarkAttendanceOnDate(qint32 bookingId, qint32 studentId, const QDateTime &date,
                              const QString &status, const QString &listedStatus);

} // namespace imodEnrolments
