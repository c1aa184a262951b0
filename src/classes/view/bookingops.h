#pragma once

#include "platform/vb/currency.h"

#include <QString>

// The rules behind the class view's booking buttons, without a window: the
// bookings that keep a class from being deleted, a no-show with the charge that
// clears its balance, and the removal of a waiting-list or catch-up booking.
namespace classview {

// Marks the booking "No Show". With clearBalance, a charge row marked "No Show"
// first brings the booking's balance to exactly 0 (owing or credit), at the tax
// rate, tax code and revenue account of the program. Row and status are one
// transaction: a failure writes nothing and reaches the caller.
void MarkBookingNoShow(qint32 bookingId, qint32 programId, bool clearBalance);

// Deletes one booking of the waiting list or the catch-ups, showing nothing; its
// ledger and attendance rows stay. 0, or the error number.
int RemoveListedBooking(qint32 bookingId);

// The free places of the class view's class from its ClassID and size texts;
// 0 when either is no number or the count fails.
int FreePlacesOf(const QString &classIdText, const QString &maxText);

} // namespace classview
