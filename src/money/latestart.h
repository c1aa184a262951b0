#pragma once

#include "platform/vb/currency.h"

// The discount a late starter is given for the sessions already missed: one charge
// row lowering the booking's balance.
namespace imodMoney {

// Writes the discount row of the booking as the file holds it now: a charge ("C") of
// minus the amount with minus the amount times the tax rate of the program the
// booking's class is in now as its tax, that program's revenue account and tax code,
// for the booking's student. The booking, its class and the program are read here, so
// inside the caller's transaction they are the rows the row is written on. A negative
// amount is an increase. False when AddCharge could not write it (it has said so);
// failures of the look-ups reach the caller.
bool WriteLateStartDiscount(qint32 bookingId, vb::Currency amount);

// The discount for a number of missed sessions (above 0): the sessions times the
// program's price per session when it charges per session, else its cost divided
// by its number of sessions times the sessions. Failures reach the caller.
vb::Currency SessionsMissedDiscount(qint32 programId, int sessions);

} // namespace imodMoney
