/*
 * Works out and posts the credit for sessions missed before a late start. LateStartDiscountFor
 * finds the figure from the booking's own up-front charges or, failing that, through
 * SessionsMissedDiscount from the program's present prices. WriteLateStartDiscount posts whatever
 * amount its caller passes and does not compare it with that figure.
 */
#include "latestart.h"
#include "core/ledgerrows.h"

#include "core/lookups.h"
#include "enrolments/imodenrolments.h"
#include "imodmoney.h"
#include "platform/vb/error.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

namespace imodMoney {

bool WriteLateStartDiscount(qint32 bookingId, vb::Currency amount)
{
    const QString status = imodEnrolments::GetBookingStatus(bookingId);
    // Both status checks come before AddCharge, so a refusal leaves no row behind.
    if (status.compare(imodEnrolments::BookingStatus::Cancelled, Qt::CaseInsensitive) == 0)
        throw LateStartRefused(QStringLiteral("This booking is cancelled, so no late starter's "
                                              "discount can be given on it. Nothing was written."));
    if (status.compare(imodEnrolments::BookingStatus::Moved, Qt::CaseInsensitive) == 0)
        throw LateStartRefused(QStringLiteral("This booking was moved to another class, so no "
                                              "late starter's discount can be given on it. "
                                              "Nothing was written."));
    const qint32 studentId = imodEnrolments::GetBookingStudentID(bookingId);
    const qint32 programId =
        imodClasses::GetClassProgramId(imodEnrolments::GetBookingClassID(bookingId));
    const ChargedUnder under = BookingChargedUnder(bookingId, programId);
    // Net owing adds ChargeAmount, so a discount of 50 is posted as -50 and lowers the balance by
    // 50 before tax.
    const vb::Currency charge = -amount;
    return AddCharge(PaymentRowType::Charge, charge, Global::TaxAtRate(charge, under.rate),
                     under.account, bookingId, studentId, 0, under.taxCode, QString(),
                     ledgerRow::For::LateStart, ledgerRow::By::LateStart);
}

vb::Currency SessionsMissedDiscount(qint32 programId, int sessions)
{
    if (imodPrograms::IsProgramChargedPerSession(programId) == vb::Currency(1))
        return imodPrograms::GetProgramCostPerSession(programId) * vb::Currency(sessions);
    const int count = imodPrograms::GetProgramNumSessions(programId);
    // A program without sessions has no price per session, so the caller gets error 11 instead of
    // a figure.
    if (count == 0)
        throw vb::Error(11, QStringLiteral("Division by zero"));
    // A cost of 200 over 8 sessions with 2 missed gives 25 x 2 = 50.
    return imodPrograms::GetProgramCost(programId) / vb::Currency(count) * vb::Currency(sessions);
}

vb::Currency LateStartDiscountFor(qint32 bookingId, int sessions)
{
    const qint32 classId = imodEnrolments::GetBookingClassID(bookingId);
    if (imodEnrolments::BookingCarriesUpFront(bookingId)) {
        // With 300 charged up front, 10 sessions and 2 missed, the offer is 60; a count of 0 falls
        // through to the program's prices.
        const int count = imodClasses::GetClassPricing(classId).sessions;
        if (count > 0)
            return imodEnrolments::GetBookingChargedUpFront(bookingId).scaled(sessions, count);
    }
    return SessionsMissedDiscount(imodClasses::GetClassProgramId(classId), sessions);
}

} // namespace imodMoney
