#include "bookingops.h"

#include "core/dbtransaction.h"
#include "core/imoddata.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "enrolments/cancellation.h"
#include "enrolments/imodenrolments.h"
#include "money/imodmoney.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "timetable/classes.h"

namespace classview {

void MarkBookingNoShow(qint32 bookingId, qint32 programId, bool clearBalance)
{
    Global::DbTransaction transaction;
    if (clearBalance) {
        const vb::Currency balance = imodEnrolments::GetBookingOwing(bookingId);
        if (balance != vb::Currency())
            imodEnrolments::AddClearingRow(bookingId,
                                           imodEnrolments::GetBookingStudentID(bookingId),
                                           programId, balance,
                                           imodMoney::ReceiptNoMarker::NoShow);
    }
    if (!imodEnrolments::SetBookingStatus(bookingId, imodEnrolments::BookingStatus::NoShow))
        throw vb::Error(5, QStringLiteral("The booking's status could not be written."));
    transaction.commit();
}

int RemoveListedBooking(qint32 bookingId)
{
    return imodData::ExecSQL(QStringLiteral("DELETE * FROM Bookings WHERE BookingID = ") +
                                 Global::SqlNumber(bookingId) + QLatin1Char(';'),
                             false);
}

int FreePlacesOf(const QString &classIdText, const QString &maxText)
{
    try {
        return imodClasses::GetClassSpots(vb::CLng(classIdText), vb::CInt(maxText));
    } catch (...) {
        return 0;
    }
}

} // namespace classview
