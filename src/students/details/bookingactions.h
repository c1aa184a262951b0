#pragma once

#include "platform/vb/currency.h"

#include <QString>
#include <optional>

// The changes the student record window makes to a person's bookings and to the
// person's row: each finds its row by key and writes in one transaction, so that
// a failure changes nothing. Failures reach the caller. Each change written is told
// to the open windows after the commit (core::BookingChanges), with the booking's
// class and student; a change refused or failed tells nothing.
namespace imodStudents {

// Deletes the person: the DeleteLog row ("Delete Student", the name as shown, the
// user upper-cased), every booking of the person and the Students row, together;
// then, after the commit, the photograph file. Payments, attendance and the rest
// stay. The transaction counts the person's bookings first: when they are no
// longer the number the user was told (bookingsTold), nothing is written.
enum class StudentDeletion { Deleted, Missing, BookingsChanged };
StudentDeletion DeleteStudentRecord(qint32 studentId, const QString &shownName,
                                    const QString &userId, const QString &photoFile,
                                    qint32 bookingsTold);

// Deletes one booking with its DeleteLog row ("Delete", "<student> from Class #n",
// the user upper-cased). False when there is no such booking.
bool DeleteBookingRecord(qint32 bookingId, const QString &userId);

enum class StatusChange { Changed, Kept, Refused, NotFound };
// Changes the booking's status from one word to the other, in one transaction that
// reads it first: Kept when it holds the target already, Refused (with the stored
// word in *status) when it holds another, NotFound when the booking or its student
// is gone.
StatusChange ChangeBookingStatus(qint32 bookingId, const QString &from, const QString &to,
                                 QString *status = nullptr);

// What the booking owes before it is marked a no-show; nothing when the booking or
// its student is gone.
std::optional<vb::Currency> NoShowBalance(qint32 bookingId);
// Marks the booking "No Show" and, when clear is not 0, writes the charge row
// that takes it off the booking (ChargeAmount -clear with the tax of the booking's
// own program, found by its key), both together. The transaction reads the booking
// first: Gone when it or its student is gone, Cancelled or Moved when it is (a
// moved booking's rows are its new booking's, and a booking marked could be restored
// into its class), Changed when it has been put on a waiting list or (with clear) no
// longer owes the amount the question showed; nothing is written then.
enum class NoShowResult { Recorded, Gone, Changed, Cancelled, Moved };
NoShowResult RecordNoShow(qint32 bookingId, qint32 studentId, const vb::Currency &clear);

// Deletes a waiting-list booking when exactly one row has that key and it is still
// "Waiting" when the transaction reads it; otherwise nothing is deleted.
enum class WaitingRemoval { Removed, NotFound, Duplicate, NotWaiting };
WaitingRemoval RemoveWaitingBooking(qint32 bookingId);

} // namespace imodStudents
