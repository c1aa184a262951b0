/*
 * Changes one booking at a time for the class view's list, and counts a class's free places. Each
 * change opens a transaction, reads the booking again inside it, and returns the reason early when
 * the booking is no longer what the list showed. Otherwise it reads the booking's owner, writes,
 * commits, and only then tells the open windows. An early return or an exception leaves before the
 * commit.
 */
#include "bookingops.h"

#include "core/bookingchanges.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/imoddata.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "enrolments/cancellation.h"
#include "enrolments/imodenrolments.h"
#include "money/imodmoney.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "timetable/classes.h"

#include <optional>

namespace classview {

namespace {

// The booking as the transaction finds it, when it is no longer one the list's
// buttons may change.
std::optional<ListedBooking> listedBookingGone(qint32 bookingId)
{
    const QString status = imodEnrolments::GetBookingStatus(bookingId);
    // An empty status stands for a booking that is gone, so the caller gets Changed and writes
    // nothing.
    if (status.isEmpty())
        return ListedBooking::Changed;
    if (status == imodEnrolments::BookingStatus::Cancelled)
        return ListedBooking::Cancelled;
    if (status == imodEnrolments::BookingStatus::Moved)
        return ListedBooking::Moved;
    return std::nullopt;
}

// A status the data file refused: raised with the data file's own words, so that the
// window tells what failed (the transaction rolls back on the way).
[[noreturn]] void statusNotWritten(const core::ErrorInfo &failure)
{
    // A failure that carries no number (0) is raised as InvalidProcedureCall, so that the error
    // still has a number.
    throw vb::Error(failure.number ? failure.number : vb::err::InvalidProcedureCall,
                    QStringLiteral("The booking's status could not be written: ") +
                        failure.description);
}

// Tells the open windows of the booking's class and student, read before the write.
void tellListed(const imodEnrolments::BookingOwner &owner)
{
    core::BookingChanges::tell(owner.classId, owner.studentId);
}

} // namespace

ListedBooking SetListedBookingStatus(qint32 bookingId, const QString &status)
{
    Global::DbTransaction transaction;
    if (const auto gone = listedBookingGone(bookingId))
        return *gone;
    const imodEnrolments::BookingOwner owner = imodEnrolments::GetBookingOwner(bookingId);
    core::ErrorInfo failure;
    if (!imodEnrolments::SetBookingStatus(bookingId, status, &failure))
        statusNotWritten(failure);
    transaction.commit();
    tellListed(owner);
    return ListedBooking::Done;
}

ListedBooking MarkBookingNoShow(qint32 bookingId, qint32 programId, bool clearBalance,
                                vb::Currency balanceShown)
{
    Global::DbTransaction transaction;
    if (const auto gone = listedBookingGone(bookingId))
        return *gone;
    if (clearBalance) {
        const vb::Currency balance = imodEnrolments::GetBookingOwing(bookingId);
        // Compared inside the transaction with the amount the user agreed to clear: shown 50.00
        // but now 30.00 returns Changed, with neither charge nor status written.
        if (balance != balanceShown)
            return ListedBooking::Changed;
        // A balance of 0 needs no charge row, but the booking still goes on to the status change.
        if (balance != vb::Currency())
            imodEnrolments::AddClearingRow(bookingId,
                                           imodEnrolments::GetBookingStudentID(bookingId),
                                           programId, balance,
                                           imodMoney::ReceiptNoMarker::NoShow);
    }
    const imodEnrolments::BookingOwner owner = imodEnrolments::GetBookingOwner(bookingId);
    core::ErrorInfo failure;
    // A refused status throws before the commit, which takes the charge row added above with it.
    if (!imodEnrolments::SetBookingStatus(bookingId, imodEnrolments::BookingStatus::NoShow,
                                          &failure))
        statusNotWritten(failure);
    transaction.commit();
    tellListed(owner);
    return ListedBooking::Done;
}

ListedBooking RemoveListedBooking(qint32 bookingId, const QString &listedStatus,
                                  QString *statusNow)
{
    Global::DbTransaction transaction;
    const QString status = imodEnrolments::GetBookingStatus(bookingId);
    // Filled before the comparison, so the caller gets the status whether or not the booking is
    // then deleted.
    if (statusNow)
        *statusNow = status;
    if (status != listedStatus)
        return ListedBooking::Changed;
    // Read before the DELETE: afterwards no booking row is left to give the class and student.
    const imodEnrolments::BookingOwner owner = imodEnrolments::GetBookingOwner(bookingId);
    Global::DbConnection().execute(
        Global::AdaptSql(QStringLiteral("DELETE * FROM Bookings WHERE BookingID = ") +
                         Global::SqlNumber(bookingId) + QLatin1Char(';')));
    transaction.commit();
    tellListed(owner);
    return ListedBooking::Done;
}

int FreePlacesOf(const QString &classIdText, const QString &maxText)
{
    // The conversions stand inside the try as well, so a text they refuse ends as 0 places, like a
    // failing count.
    try {
        return imodClasses::GetClassSpots(vb::CLng(classIdText), vb::CInt(maxText));
    } catch (...) {
        return 0;
    }
}

} // namespace classview
