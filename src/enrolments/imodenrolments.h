#pragma once

#include "core/errorinfo.h"
#include "platform/vb/currency.h"
#include "platform/vb/error.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Bookings: one row per student in a class, with its status word.
namespace imodEnrolments {

// The status words of Bookings.Status, compared with case.
namespace BookingStatus {
inline const QString Confirmed = QStringLiteral("Confirmed"); // takes a place
inline const QString Tentative = QStringLiteral("Tentative"); // takes a place
inline const QString Waiting = QStringLiteral("Waiting");     // on the waiting list
inline const QString CatchUp = QStringLiteral("Catch Up");    // one session, SessionNo
inline const QString Moved = QStringLiteral("Moved");         // left behind by a move
inline const QString Cancelled = QStringLiteral("Cancelled");
inline const QString NoShow = QStringLiteral("No Show");
} // namespace BookingStatus

// The numbered errors of the enrolment procedures. Each is raised with the
// source text of the window whose procedure raised it, which its handler keeps
// beside the number.
namespace EnrolmentErrorCode {
enum : int {
    AlreadyInClass = 614,   // "Ovix.frmAddBooking", or "Ovix.frmViewClass" on an upgrade
    AlreadyInProgram = 615, // as 614
    AlreadyWaiting = 616,   // "Ovix.frmAddBooking"
    ClassFull = 621,        // "Ovix.frmMoveStudent"
};
} // namespace EnrolmentErrorCode

// An enrolment error: the runtime error's number and description, and the source.
class EnrolmentError : public vb::Error
{
public:
    EnrolmentError(int number, QString source);
    const QString &source() const noexcept { return m_source; }

private:
    QString m_source;
};

// The description of an enrolment error number; "" for any other number.
QString EnrolmentErrorDescription(int number);
// Throws the EnrolmentError of that number and source.
[[noreturn]] void RaiseEnrolmentError(int number, const QString &source);

// The ClassID of the booking; 0 when there is none (a failing read gives 0 too).
qint32 GetBookingClassID(qint32 bookingId);
// "First Last" of the booked student; "" when the booking or its class is missing.
QString GetBookingStudentName(qint32 bookingId);
// What the booking owes: the sum of its ledger rows' charges less their payments,
// discounts and discount tax (charge and payment rows alike); negative is a
// credit, 0 without rows.
vb::Currency GetBookingOwing(qint32 bookingId);
// Whether the booking was charged up front at all: it holds an Enrolment row (one of 0 for
// a class priced at nothing). Its class's mode now says nothing of it: another workstation
// may have switched the class to a mode that charges nothing up front since.
bool BookingCarriesUpFront(qint32 bookingId);
// What the booking was charged up front: the sum of its Enrolment rows (0 when none).
vb::Currency GetBookingChargedUpFront(qint32 bookingId);
// What each booking of the class owes, as GetBookingOwing gives it, read in one grouped
// statement; a booking without ledger rows has no entry (it owes 0). Failures reach
// the caller.
QHash<qint32, vb::Currency> GetClassBookingOwing(qint32 classId);
// The same for every booking of the program's classes (of those meeting classCondition, a
// condition on Classes.ClassID, when given), in one grouped statement.
QHash<qint32, vb::Currency> GetProgramBookingOwing(qint32 programId,
                                                   const QString &classCondition = QString());
// The same for the bookings whose keys the statement `bookingIds` selects ("SELECT
// Bookings.BookingID FROM ..."), in one grouped statement.
QHash<qint32, vb::Currency> GetSelectedBookingOwing(const QString &bookingIds);
// Every booking of the student, whatever its status. Failures reach the caller.
qint32 CountStudentBookings(qint32 studentId);

// The student's "Confirmed" and "Tentative" bookings in the class / "Waiting"
// ones, counted only in a class whose program row exists. Failures reach the caller.
qint32 CountBookingsInClass(qint32 studentId, qint32 classId);
qint32 CountWaitListInClass(qint32 studentId, qint32 classId);
// The booking's StudentID; 0 when there is no such booking.
qint32 GetBookingStudentID(qint32 bookingId);
// The booking's class and student, read in one statement; zeros when there is no
// such booking. Failures reach the caller.
struct BookingOwner
{
    qint32 classId = 0;
    qint32 studentId = 0;
};
BookingOwner GetBookingOwner(qint32 bookingId);
// Tells the open windows that the booking's student changed in its class
// (core::BookingChanges), as the booking reads now; for a write that has committed.
// A booking that cannot be read tells nothing: the change stays written.
void TellBookingChanged(qint32 bookingId);
// Whether the booking has a CancelDate (false for no booking), and that date:
// the zero date when there is none.
bool HasCancelDate(qint32 bookingId);
QDateTime GetCancelDate(qint32 bookingId);
// Writes the status word into the booking; false when the statement failed, its error
// then given through failure (when asked for).
bool SetBookingStatus(qint32 bookingId, const QString &status,
                      core::ErrorInfo *failure = nullptr);
// The booking's status word; "" when there is no such booking.
QString GetBookingStatus(qint32 bookingId);

// --- The session calendar. A class's sessions are numbered 1, 2, 3 ... in date
// order, one per run day of its day pattern in each week of its program; weeks
// run from Sunday to Saturday. Failures (a class or program that does not exist,
// a Null date) reach the caller.

// The date of session n: the first session date of the class's pattern in its
// program, n's week of the program and its run day within the week. The zero
// date when the pattern runs on no weekday.
QDateTime GetSessionDate(qint32 classId, qint32 session);
// The session of a class on a date. For a pattern of one weekday: 1 + the weeks
// from the class's first day (its StartDate when that falls on the pattern's
// weekday, else the first such weekday from the program's start). For a pattern
// of several run days: the session GetSessionDate dates on that day, on a day
// that is no run day the next session, before the first session 0.
int GetSessionNumber(qint32 classId, const QDateTime &date);
// The same two questions for the classes of one program, each look-up they need read
// once: the program's classes in one statement, a day pattern's and the program's
// figures when first needed (a look-up that fails fails again when asked again).
class ProgramSessions
{
public:
    explicit ProgramSessions(qint32 programId);
    ~ProgramSessions();
    ProgramSessions(const ProgramSessions &) = delete;
    ProgramSessions &operator=(const ProgramSessions &) = delete;
    QDateTime date(qint32 classId, qint32 session);
    int number(qint32 classId, const QDateTime &date);

private:
    struct Lookups;
    std::unique_ptr<Lookups> m_look;
};
// The week of the program that holds the date: 0 for the week of its start date
// and for dates outside the program.
int GetProgramWeek(qint32 programId, const QDateTime &date);
// Fills the list (list box or combo box) with the student's bookings, whatever
// their status, in classes running on the date (its weekday is a run day of the
// class's pattern, or the pattern is "Other", and the date lies within the
// class's dates): "Term 1 - Monday 04:30 PM Level 2 (BKID#812)", each line keeping
// its BookingID as its item data. Gives the number of lines; with `statuses`, each
// listed booking's status as read with it, by BookingID.
int ListBookingsOnDate(qint32 studentId, const QDateTime &date, QWidget *list,
                       QHash<qint32, QString> *statuses = nullptr);

// Charges each booking that `where` chooses (a condition on the bookings as B and their
// classes as C, all of the program) as ChargeBooking charges one: what its class makes it
// owe up front (imodClasses::UpFrontCharge) with the program's ledger settings, none in a
// class whose mode charges nothing up front. One statement, in the order of the bookings'
// keys. Gives the number
// of charges; failures reach the caller.
qint64 ChargeBookings(qint32 programId, const QString &where);

// Charges a new booking what its class makes it owe up front (imodClasses::UpFrontCharge:
// the price of the whole program in the two "Enrolment" modes, a price of one session times
// the class's sessions), with the program's tax, revenue account and tax code; nothing in a
// mode that charges nothing up front ("Attendance", "Payment Plan"). Asks nothing and opens no
// transaction: it is part of the caller's. Gives 1 when done and 0 after an error, which it has
// shown ("Charge Student Error"), a charge row that could not be written included.
int ChargeBooking(qint32 bookingId, qint32 studentId, qint32 classId, qint32 programId);

// Reloads the open class views of the class (every window "frmViewClass" whose
// txtField(0) holds the ClassID): with the waiting-list flag set their waiting list;
// otherwise, with the catch-up flag clear, their students, assessment grid and (once
// its tab has been read) attendance grid; with the catch-up flag set their catch-ups.
// A failure is shown ("Charge Student Error") and gives false. The booking writes
// already tell the open windows (core::BookingChanges): this is for a caller that
// wants the windows read again at once.
bool RefreshClassWindow(qint32 classId, int catchUp, int waitList);
// Reloads the booking history of the open student records of the student (every
// window "frmStudentDetails" whose txtField(0) holds the StudentID). A failure is
// shown ("Refresh Error") and gives false.
bool RefreshStudentWindow(qint32 studentId);

// After a new booking's charge was committed: when the student held a credit
// before it, asks "Use credit this term?" and on Yes moves that credit onto this
// booking (at most what the booking was charged): the collection and the credit row in one
// transaction of their own, which reads the balance again first: a credit changed
// since the question (another workstation) is not applied, and the user is told. A
// booking moved meanwhile is found again by its first ledger row, which the move carries
// to the booking it makes: the credit goes onto that booking, under what that booking was
// charged (imodMoney::BookingChargedUnder), and its class is told.
// Nothing for a booking charged nothing up front (no Enrolment row: a class charged by
// attendance or payment plan when it was booked), whatever its class's mode is now. Gives
// 1 when done (No and such a refusal included) and 0 after an error it has shown.
// `newCharges`: the new charges the balance holds that the credit before this booking
// leaves out, when more than this booking's own were written together (its own and the
// student's other new bookings' not offered yet, as their rows charge them); by default
// what this booking's rows charge it up front (its Enrolment rows, read again with the
// write), this booking's charge the only new one: a price changed on another workstation
// since the booking was charged changes neither the credit offered nor the credit applied.
int OfferStudentCredit(qint32 bookingId, qint32 studentId, qint32 classId, qint32 programId,
                       std::optional<vb::Currency> newCharges = std::nullopt);

// After the charges of new bookings written together (the ledger rows with keys in
// (paymentsAfter, paymentsUpTo], bookings of the program's classes) were committed:
// offers each student's credit as charging the bookings one at a time would, in the order
// the bookings were charged (their first new rows), through OfferStudentCredit: the credit before a
// booking is the student's balance less what the student's bookings not offered yet (that booking
// and the later ones) owe now, all their rows, so that a credit used on one booking is not offered
// again on the next, what a Yes leaves is offered on the next, and offers made again over
// the same rows (after a stop) offer no credit already applied. The students' balances
// are read in one statement: a student not in credit before any of those bookings is not
// asked. Each booking is taken as it is when its turn comes, found by its first new row:
// one another workstation moved while an earlier question waited is offered at its new key
// and class, one it deleted or cancelled is offered nothing. A failure is shown ("Charge
// Student Error") and ends the offers; a credit that could not be applied (shown) ends them
// too when `offered` is given, else the next booking is offered. `offered` is called with a
// booking's first new row once the booking has been offered its student's credit
// (OfferStudentCredit has returned 1: applied, answered No or refused as changed), so that
// the booking a failure came on and the later ones can be offered again. Gives whether every
// booking was offered without a failure.
bool OfferCreditOnNewCharges(qint32 programId, qint32 paymentsAfter, qint32 paymentsUpTo,
                             const std::function<void(qint32)> &offered = {});

} // namespace imodEnrolments
