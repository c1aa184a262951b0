#pragma once

#include "platform/vb/currency.h"

#include <QDate>
#include <QList>
#include <QString>

// Payment plans: the ChargeDate rows on which every enrolment of a program is
// charged a fixed amount, and their charging once they fall due.
namespace imodEnrolments {

// One ChargeDate row.
struct PlanRow
{
    qint32 chargeDateId = 0;
    qint32 programId = 0;
    QDate date;
    vb::Currency amount;
    bool run = false;   // executed: charged at a log-in, never changed again
    bool begun = false; // partly charged (not run): no longer changed either
};

// The program's plan in date order. Failures reach the caller.
QList<PlanRow> ReadPaymentPlan(qint32 programId);

enum class PlanChange {
    Done,
    Executed, // the row has run: nothing changed
};

// Saves a plan row of the program (chargeDateId 0 adds one) with Run 0, in one
// transaction that reads Run again first: a row that has run meanwhile is
// refused. A missing row and engine failures reach the caller, nothing written.
PlanChange SavePlanRow(qint32 chargeDateId, qint32 programId, const QDate &date,
                       vb::Currency amount);
// Deletes a plan row that has not run; an executed row is refused. A missing
// row and engine failures reach the caller.
PlanChange DeletePlanRow(qint32 chargeDateId);

// The plan rows dated on or before the day that have not run, in the order the
// data file gives them. Failures reach the caller.
QList<PlanRow> ListDueCharges(const QDate &today);

enum class ChargeOutcome {
    Charged,
    Skipped, // run meanwhile (by another workstation): nothing posted
    Gone,    // deleted meanwhile: nothing posted
    NotDue,  // dated after the day meanwhile: nothing posted, left for its day
    Failed,  // a charge row could not be written (reported by AddCharge): that group posted
             // nothing, the groups before it stay and the row stays due
};

// What charging a plan row came to, and the row as it was read for it.
struct PlanCharge
{
    ChargeOutcome outcome = ChargeOutcome::Skipped;
    PlanRow row; // as the file held it at the charge (empty when gone)
};

// Charges one due plan row as the file holds it at the write: the row (its amount,
// program, date and Run) is read inside each transaction, and every "Confirmed" and
// "Tentative" booking in a class of the row's program that carries no instalment of the
// row yet gets one charge row of the row's amount (with that program's tax, account and
// tax code) naming the row, a group of bookings a transaction, so that other workstations
// save in between; the last group marks the row run. A booking moved meanwhile carries its
// instalment to its new key, so a move, a stop and a charge run again on any workstation
// charge each student once. Until the row has run it is marked begun (PlanCharging), is
// no longer changed or deleted (SavePlanRow, DeletePlanRow: Executed) and stays due. Each
// booking is told once its group is committed. A row run, deleted or dated after `today`
// before the first group posts nothing. A charge row that cannot be written (Failed) and
// engine failures keep the groups before them. The groups are sized by the time they hold
// the file (jet::GroupSizes), the first of BookingsChargedFirst bookings, unless
// bookingsPerTransaction (above 0) gives their size.
constexpr int BookingsChargedFirst = 1;
PlanCharge ChargeDuePlanRow(qint32 chargeDateId, const QDate &today,
                            int bookingsPerTransaction = 0);

} // namespace imodEnrolments
