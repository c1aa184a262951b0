#pragma once

#include <QString>

// What a ledger row (Payments) is for (ChargeFor) and which action wrote it (WrittenBy).
// Every writer of the ledger names both; the upgrade of an older file gives its rows the
// first by a rule of its own (imodData::UpgradeLedgerRows) and WrittenBy "Upgrade".
namespace ledgerRow {

namespace For {
inline const QString Payment = QStringLiteral("Payment");     // money received
inline const QString Reversal = QStringLiteral("Reversal");   // the contra row of a reversal
inline const QString Discount = QStringLiteral("Discount");   // a discount granted
// What an enrolment owes up front: its charge and each of its settlements. Their sum is
// what the booking carries up front.
inline const QString Enrolment = QStringLiteral("Enrolment");
inline const QString Session = QStringLiteral("Session");         // a session's charge or credit
inline const QString Instalment = QStringLiteral("Instalment");   // a payment plan row's charge
inline const QString LateStart = QStringLiteral("LateStart");     // a late start's credit
// A credit taken off a booking that held it, to be applied elsewhere.
inline const QString CreditCollected = QStringLiteral("CreditCollected");
inline const QString CreditApplied = QStringLiteral("CreditApplied"); // a credit applied
inline const QString PassportFee = QStringLiteral("PassportFee");     // the joining fee
// The row clearing a booking's balance at its deletion, cancellation or no-show.
inline const QString Closing = QStringLiteral("Closing");
// A row of an older file the upgrade's rule could not place: never counted as any of
// the above; the bookings holding one are left as they are by every settling.
inline const QString Unplaced = QStringLiteral("Unplaced");
} // namespace For

namespace By {
inline const QString Booking = QStringLiteral("Booking");         // a booking, its upgrade
inline const QString Move = QStringLiteral("Move");
inline const QString PreEnrol = QStringLiteral("PreEnrol");
inline const QString ClassView = QStringLiteral("ClassView");     // a class's save
inline const QString ModeReset = QStringLiteral("ModeReset");     // the charge-mode reset
inline const QString PriceReset = QStringLiteral("PriceReset");   // a program's price reset
inline const QString Sessions = QStringLiteral("Sessions");       // a program's sessions
inline const QString DayPattern = QStringLiteral("DayPattern");   // a day pattern's weekdays
inline const QString ProgramCopy = QStringLiteral("ProgramCopy");
inline const QString ClassCopy = QStringLiteral("ClassCopy");
inline const QString Marking = QStringLiteral("Marking");         // attendance marks
inline const QString PlanCharge = QStringLiteral("PlanCharge");
inline const QString LateStart = QStringLiteral("LateStart");
inline const QString Credit = QStringLiteral("Credit");           // a credit offered and used
inline const QString Passport = QStringLiteral("Passport");
inline const QString Payment = QStringLiteral("Payment");         // the payment window
inline const QString Reversal = QStringLiteral("Reversal");
inline const QString Discount = QStringLiteral("Discount");
inline const QString Cancellation = QStringLiteral("Cancellation");
inline const QString NoShow = QStringLiteral("NoShow");
inline const QString Deletion = QStringLiteral("Deletion");       // a booking's deletion
inline const QString Upgrade = QStringLiteral("Upgrade");         // an older file's rows
} // namespace By

} // namespace ledgerRow
