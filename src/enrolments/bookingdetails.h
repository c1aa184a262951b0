#pragma once

#include "platform/vb/currency.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What the booking window and the student quick launch read and write: a
// booking's related enrolments and payment history, its notes, its payer, and a
// student found by barcode. Failures of the engine reach the caller.
namespace imodEnrolments {

// Runs `read`, the reads of the booking window (the booking's row, its owing and payment
// history, its student's name and notes, its class's program, the related enrolments of the
// student's family with their instructors and owing): over a slow link their pages are
// fetched side by side first, in a few waves (the keys each wave finds lead to the next), and
// `read` runs under the same read lock as the last, rather than each statement and each
// related enrolment's look-ups reading a page a round trip. `read` must not wait for the user
// (it holds the file). On a quick link `read` just runs.
void ReadBookingWindow(qint32 bookingId, const std::function<void()> &read);

// One "Confirmed" or "Tentative" booking of a family member in the program.
struct RelatedEnrolment
{
    qint32 bookingId = 0;
    qint32 classId = 0;
    QString student;   // "First Last"
    QString classText; // "Monday 04:30 PM Level 1"
    QString instructor;
    QString status;
    vb::Currency owing;
};
// The "Confirmed" and "Tentative" bookings of every member of the family (the
// StudentID of the family row) in classes of the program, by first name, class
// start date and BookingID. None for family 0 or a family row that does not exist.
QList<RelatedEnrolment> ReadRelatedEnrolments(qint32 programId, qint32 familyId);

// One payment row ("P") of a booking.
struct PaymentHistoryLine
{
    qint32 paymentId = 0;
    qint32 bookingId = 0;
    QString program;
    QString classText; // "[Day] Time Level Description" as the database writes it
    vb::Currency amount;
    QString method; // "" when the row has none
};
// The booking's payment rows by PaymentID, whatever the class's InstructorID holds.
QList<PaymentHistoryLine> ReadPaymentHistory(qint32 bookingId);

// The booking's CancelReason; "" when Null or there is no such booking.
QString ReadCancelReason(qint32 bookingId);

// Writes the text into the booking's Notes and nothing else; false when there is
// no such booking.
bool SaveBookingNotes(qint32 bookingId, const QString &notes);

// The first student whose Barcode is the code upper-cased.
struct BarcodeStudent
{
    qint32 studentId = 0;
    QString firstName;
    QString lastName;
    QString barcode;
};
std::optional<BarcodeStudent> FindStudentByBarcode(const QString &code);

} // namespace imodEnrolments
