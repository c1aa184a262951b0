#pragma once

#include "platform/vb/currency.h"

#include <QString>

// The rules behind the class view's booking buttons, without a window: the
// bookings that keep a class from being deleted, a no-show with the charge that
// clears its balance, and the removal of a waiting-list or catch-up booking.
namespace classview {

// What became of a change to a booking chosen from the list.
enum class ListedBooking {
    Done,
    Cancelled, // cancelled since the list was read: left as it is
    Moved,     // moved out since: left as it is
    Changed,   // gone, or its balance is no longer the one asked about: nothing written
};

// Sets the status of a booking that the list showed neither cancelled nor moved,
// in one transaction that reads its status first, so that a booking cancelled or
// moved since (another workstation) is left as it is. A failing statement reaches
// the caller.
ListedBooking SetListedBookingStatus(qint32 bookingId, const QString &status);

// Marks the booking "No Show". With clearBalance, a charge row marked "No Show"
// first brings the booking's balance to exactly 0 (owing or credit), at the tax
// rate, tax code and revenue account of the program. Row and status are one
// transaction: a failure writes nothing and reaches the caller. The transaction
// reads the booking first: one cancelled or moved since the list was read, or
// (with clearBalance) whose balance is no longer the one the question showed, is
// left as it is.
ListedBooking MarkBookingNoShow(qint32 bookingId, qint32 programId, bool clearBalance,
                                vb::Currency balanceShown);

// Deletes one booking of the waiting list or the catch-ups, showing nothing; its
// ledger and attendance rows stay. The transaction reads its status first: a
// booking that no longer holds the status its list showed ("Waiting", "Catch Up")
// - upgraded into the class and charged, say - is left as it is (Changed), and
// `statusNow` gets the status it holds ("" when the booking is gone). A failing
// statement reaches the caller.
ListedBooking RemoveListedBooking(qint32 bookingId, const QString &listedStatus,
                                  QString *statusNow = nullptr);

// The free places of the class view's class from its ClassID and size texts;
// 0 when either is no number or the count fails.
int FreePlacesOf(const QString &classIdText, const QString &maxText);

} // namespace classview
