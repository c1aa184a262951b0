#pragma once

#include "platform/vb/currency.h"

#include <QString>

// Moving a booking into another class, and booking a student off a program's
// pre-enrolment list. A move into a full class that the signed-in user may not
// over-fill is parked in the pending values below until another user approves it
// in the authorisation window, which then resumes it. One pending move of each
// kind is kept; a later one overwrites it, and nothing clears them.
namespace Global {

extern qint32 PendingMoveBookingID;
extern qint32 PendingMoveClassID; // also the target of a pending pre-enrolment move
extern vb::Currency PendingMoveCost;
extern QString PendingMoveOpener;
extern int PendingMoveFlag;

// The name the parked move's class was chosen by, for the message when it is gone.
extern QString PendingMoveClassName;
extern qint32 PendingPreEnrolStudentID;
extern qint32 PendingPreEnrolProgramID;
extern QString PendingPreEnrolNotes;

} // namespace Global

namespace imodEnrolments {

// The name under which the booking move is registered as a procedure (the
// double-booking window calls it by this name).
inline const QString MoveBookingProcedure = QStringLiteral("imodEnrolments::MoveBookingToClass");
// The texts of the two over-fill approvals.
inline const QString MoveToFullClassOperation = QStringLiteral("Move to Full Class");
inline const QString PreEnrolIntoFullClassOperation = QStringLiteral("PreEnrol into Full Class");

// Moves the booking into the class: a new booking of the student with the old
// status, every ledger row of the old booking handed to it, its attendance too
// when the centre copies attendance on a move, a cancellation recorded for a later
// date (its date and reason) so that it falls due on the new booking, the old booking
// marked "Moved", and, when the class charges on enrolment, the difference of the two classes'
// up-front prices charged on the new booking. waitingBookingId, when it names a
// "Waiting" booking of the same student in the target class, is deleted with
// its audit row and balancing charge: the student now has a place there. All of
// this is one transaction, told for both classes once committed. A full class asks
// first ("Full Class"); without the over-fill right the authorisation window is
// asked and the move parked. The class search is refreshed and every move window
// closed after a move, and after the not-found and zero-BookingID messages. cost
// and the opener are only kept with a parked move. The transaction reads the booking's status
// again: one changed since it was read before the question and the approval, or
// one already "Moved", is refused ("Oops!") and nothing is written. It reads the class
// again too: a class no longer in the file (deleted on another workstation since it
// was shown), found before the question or inside the transaction, is told by name
// ("Oops!": className, the name the caller showed it by, else its caption read at the
// start), nothing is written, and the class search and the move windows search again. A
// move decided on a free place (no over-fill asked) of a booking that takes a place finds the
// class full inside the transaction (its last place taken on another workstation): told
// ("Full Class"), nothing written, and the class search and the move windows search again.
// A student is in a class once: one who holds a place there already is not moved in, nor is
// a waiting booking of one who waits there already ("Oops!", nothing written, the move
// windows left open); a booking that takes a place takes the student off the class's waiting
// list, every waiting booking of theirs there deleted as waitingBookingId is.
void MoveBookingToClass(qint32 bookingId, bool overfillAuthorised, qint32 classId,
                        vb::Currency cost, const QString &opener, int waitingBookingId,
                        const QString &className = QString());
// The parked booking move, approved.
void ResumeMoveBooking();

// Books the listed student into the class: a "Tentative" booking whose notes are
// the preferences and whose enrolling user is the user code, the class's up-front
// price (even 0) charged with the tax code and account of the class's own program
// when the class charges on enrolment, and the student's entry for programId (the
// entry being worked through) removed, in one transaction, told once committed.
// Then every list window reloads, the class search is refreshed,
// "Success!" is shown and every move window closed. A full class asks as the
// booking move does; the authorisation request names the list window. An entry
// gone before that question (moved elsewhere since the list was shown), or when the
// transaction looks for it (moved meanwhile), is refused ("Oops!") and nothing is
// written or parked; a class gone, or found full when it was decided on a free place, is
// told as the booking move tells it. A student who holds a place in the class already is not
// booked into it (told as the booking move tells it, the entry kept); one waiting for it is
// taken off its waiting list as a booking moved in is.
void MovePreEnrolToClass(qint32 studentId, qint32 programId, bool overfillAuthorised,
                         qint32 classId, const QString &preferences, const QString &userCode,
                         const QString &className = QString());
// The parked pre-enrolment move, approved, for the user code "I".
void ResumePreEnrolMove();

} // namespace imodEnrolments
