#pragma once

#include "platform/vb/currency.h"

#include <QString>
#include <stdexcept>

// The discount a late starter is given for the sessions already missed: one charge
// row lowering the booking's balance.
namespace imodMoney {

// Writes the discount row of the booking as the file holds it now: a charge ("C") of
// minus the amount, under what the booking was charged (BookingChargedUnder: its tax
// code, the rate of it as tax, its revenue account; the program of its class now where
// its charges name none), for the booking's student. The booking, its class, its rows and
// the program are read here, so inside the caller's transaction they are the rows the row
// is written on. A negative amount is an increase. False when AddCharge could not write it
// (it has said so); failures of the look-ups reach the caller. A booking cancelled, or moved
// (its rows handed to its new booking), takes no discount: the cancellation settled what it
// owes, and a row left on it would be a credit nobody paid for. LateStartRefused is raised,
// nothing written, for the caller to tell once its transaction is rolled back.
bool WriteLateStartDiscount(qint32 bookingId, vb::Currency amount);
struct LateStartRefused : std::runtime_error
{
    explicit LateStartRefused(const QString &why)
        : std::runtime_error("the booking takes no late starter's discount")
        , message(why)
    {}
    QString message; // what the user is told
};

// The discount for a number of missed sessions (above 0): the sessions times the
// program's price per session when it charges per session, else its cost divided
// by its number of sessions times the sessions. Failures reach the caller.
vb::Currency SessionsMissedDiscount(qint32 programId, int sessions);

// The discount the booking is offered for a number of missed sessions (above 0): a booking
// charged up front (imodEnrolments::BookingCarriesUpFront) is given back that share of
// what its rows charged it (GetBookingChargedUpFront) over its class's sessions, whatever
// its class or program is priced at now; any other booking, or one of a class with no
// sessions, SessionsMissedDiscount of its class's program. Failures reach the caller.
vb::Currency LateStartDiscountFor(qint32 bookingId, int sessions);

} // namespace imodMoney
