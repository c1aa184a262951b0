#pragma once

#include "platform/vb/currency.h"

#include <QList>
#include <QString>

#include <optional>

namespace ui {
class Form;
}

// Enrolling: a request to place a student into a class becomes a Bookings row
// and its charge; the waiting list's upgrade and over-fill, and the deletion of a
// booking with its balancing charge.
//
// Windows of later work are reached by name: the double-booking window
// "frmDoubleBook" (members LoadMe, LoadMeUWL), the late-starter window
// "frmAbsentRec" (Init), the add-booking window "frmAddBooking" (LoadUp), and the
// booking windows "frmBooking", matched by the record ID in their txtField(0). Each
// booking written is told to the open windows after its commit
// (core::BookingChanges): the class views and student records reload from there.
namespace imodEnrolments {

// One enrolment request.
struct EnrolmentRequest
{
    ui::Form *caller = nullptr; // the add-booking window; closed once the booking is made
    qint32 studentId = 0;
    QString studentName;        // shown in the questions, handed to the double-booking window
    qint32 programId = 0;
    qint32 classId = 0;
    int waitList = 0;           // nonzero: a place on the class's waiting list
    vb::Currency price;         // the class price as the caller sees it
    int override = 0;           // nonzero: no questions and no double-enrolment checks
    int session = 0;            // nonzero: a catch-up booking for that session
    QString userId;             // EnrolledByUserID; empty: the signed-in user
    bool placeFree = false;     // decided on a free place in the class (no over-fill asked):
                                // a class filled since, on another workstation, refuses it
};

// Makes the booking of the request. The no-show question (not for a catch-up) and
// the overdue question, then the refusals 614 (already in the class), 615 (already
// in the program; plain enrolments only) and 616 (already waiting), each skipped
// with the override flag. The student and the class are read again inside the write:
// one deleted on another workstation is told and nothing is written; so are the clashes
// refused on: a booking of the student made on another workstation since they were read
// rolls the write back and is refused as it would have been before, the clashes in the
// program read again on the program the class is in as the write finds it (the double-booking
// window opened on it); a request made on a
// free place that finds the class full (its last place taken elsewhere) is refused by
// "Full Class" and nothing is written; so is an enrolment (not a waiting-list place nor a
// catch-up) into a class whose bookings were turned off since ("Allow Bookings?", told), and a
// catch-up the student already holds in that session of the class (told, whatever the override
// flag: no student holds two places in one session). The row and its charge are written in one
// transaction (a plain enrolment only; "Attendance" and "Payment Plan" classes are not charged),
// the charge under the program the class is in as the write finds it; after the commit the
// booking told, the credit offer, the late-starter window for a class that started on an earlier
// day, the caller closed and, unless a catch-up, the class search refilled. 614 and 615 open a
// new double-booking window, 616 shows "For Your Information", anything else "Error in BookNow".
// A row or charge that could not be written leaves nothing and the caller open.
void BookNow(const EnrolmentRequest &request);

// What BookNow reads before it asks or refuses, each group in one read: over a slow link
// their pages are fetched side by side once for the group (imodStudents::
// ReadWithStudentBookings), not once a statement. The warnings come before the questions
// they raise; the clashes after them, all three read whatever the request, and again
// inside the booking's write.
struct EnrolmentWarnings
{
    qint32 noShows = 0;
    vb::Currency overdue;
};
EnrolmentWarnings ReadEnrolmentWarnings(qint32 studentId);
struct EnrolmentClashes
{
    bool inClass = false;   // a booking of the student in the class
    bool inProgram = false; // a Confirmed or Tentative booking in the program
    bool waiting = false;   // on the class's waiting list
};
EnrolmentClashes ReadEnrolmentClashes(qint32 studentId, qint32 classId, qint32 programId);
// The booking's reads before it asks anything: the warnings and, when none of them is to
// be asked about (`askNoShows`: the no-show count is asked about), the clashes too, both
// under one read lock while it is young (jet::Connection::ReadsTogether). With a question
// to ask the clashes are left to be read after it (no question waits under a read lock):
// `clashes` empty.
struct EnrolmentChecks
{
    EnrolmentWarnings warnings;
    std::optional<EnrolmentClashes> clashes;
};
EnrolmentChecks ReadEnrolmentChecks(qint32 studentId, qint32 classId, qint32 programId,
                                    bool askNoShows);

// Adds the Bookings row: "Waiting" for a waiting-list place, "Catch Up" with its
// SessionNo for a catch-up, else the centre's DefaultStatus; Owing 0;
// EnrolledByUserID the user ID, or the signed-in user when empty. Gives the new
// BookingID, or 0 after an error it has shown ("Add New Booking Error").
qint32 AddBookingRow(qint32 studentId, qint32 classId, int waitList, int session,
                     const QString &userId);

// Shows the add-booking window and calls its LoadUp with mode 1 ("New Booking"),
// the class, 0, the enrolling user and no pre-enrolment window. The first
// argument is not used. Nothing while no window "frmAddBooking" is registered.
void OpenAddBooking(const QString &userId, qint32 classId, const QString &enrollingUserId);

// Puts the student on the program's pre-enrolment list with the preferences as
// typed and the date and time of listing. 0, PreEnrolStudentGone when the student is no
// longer in the file, PreEnrolAlreadyListed when the program's list holds the student
// already (put there since the window's list was filled, on another workstation say), both
// read inside the write (nothing written), or the number of the database error.
inline constexpr int PreEnrolStudentGone = -3021;
inline constexpr int PreEnrolAlreadyListed = -3022;
int AddToPreEnrolList(qint32 studentId, qint32 programId, const QString &preferences);

// Takes a waiting-list booking into its class: unless skipChecks, refuses 614 and
// 615 (a new double-booking window opens), read before the write and again inside it
// (a booking made on another workstation meanwhile is refused, nothing written); charges what the
// class, read again with the write, makes an enrolment owe up front (imodClasses::UpFrontCharge;
// `price` only goes on to the double-booking window) and sets the centre's DefaultStatus together,
// recording the user in EnrolledByUserID when one is given, and tells it; offers the late-starter
// window when the class started on an earlier day. A booking no longer waiting is
// left as it is, and the class views reload their waiting lists; one deleted on another
// workstation is told so, nothing written, and every open class view reloads its waiting
// list. Decided on a free place
// (onFreePlace: no over-fill asked), a class found full inside the write (its last place
// taken on another workstation) is told by "Full Class", nothing written, and the class
// views reload their students. Other errors show "Error"; a failed charge leaves the
// booking waiting.
void UpgradeFromWaitList(qint32 bookingId, int skipChecks, vb::Currency price,
                         const QString &userId, bool onFreePlace = false);
// Whether the booking a waiting list shows is still waiting, read now: false when it was
// deleted, or taken into the class, cancelled or moved, on another workstation since the
// list was shown; each told as the upgrade tells it, and the waiting lists read again.
// Asked before anything is asked about taking it into its class.
bool StillWaiting(qint32 bookingId);
// Writes the "Overfill Class" audit row for the user, then upgrades the booking at
// its class's price for the enrolling user. A booking deleted on another workstation, or
// no longer waiting, is told as the upgrade tells it, and nothing is written, not even
// the audit row. A failure of the audit row reaches the caller and nothing is upgraded.
void OverfillFromWaitList(const QString &userId, qint32 bookingId,
                          const QString &enrollingUserId);

// Deletes a booking: its audit row, the charge that brings what it owes to 0
// (written even when it owes nothing) and the row, in one transaction, told once
// committed; then the class search is refilled and the booking's open booking
// windows close. Gives 0, or the
// number of the error that stopped it (nothing written, no window closed), with
// its description when asked. Shows nothing itself.
qint32 DeleteBookingRecord(const QString &userId, qint32 bookingId,
                           QString *description = nullptr);
// The rows of that deletion alone (audit row, balancing charge, the booking) in
// one transaction, with no window refreshed, for a caller that is inside a
// transaction of its own. The deletion is told once this transaction commits; the
// windows hear of it after the caller's has ended. False when there is no such
// booking; the booking's class in *classId. Failures reach the caller.
bool DeleteBookingRows(const QString &userId, qint32 bookingId, qint32 *classId = nullptr);

// The student's "Confirmed" and "Tentative" bookings in classes of the program,
// as the double-booking window lists them: "Monday 4:30 PM Level 1 (BKID#12)".
struct ProgramEnrolment
{
    qint32 bookingId = 0;
    QString text;
};
QList<ProgramEnrolment> ListProgramEnrolments(qint32 studentId, qint32 programId);

// Whether the class started on an earlier calendar day than today.
bool ClassStartedBeforeToday(qint32 classId);

} // namespace imodEnrolments
