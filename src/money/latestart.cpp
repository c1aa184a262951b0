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
    const qint32 studentId = imodEnrolments::GetBookingStudentID(bookingId);
    const qint32 programId =
        imodClasses::GetClassProgramId(imodEnrolments::GetBookingClassID(bookingId));
    const vb::Currency charge = -amount;
    const vb::Currency tax = Global::TaxAtRate(charge, imodPrograms::GetProgramGstRate(programId));
    return AddCharge(PaymentRowType::Charge, charge, tax,
                     imodPrograms::GetProgramRevenueAccount(programId), bookingId, studentId, 0,
                     imodPrograms::GetProgramTaxCode(programId), QString(), ledgerRow::For::LateStart,
                     ledgerRow::By::LateStart);
}

vb::Currency SessionsMissedDiscount(qint32 programId, int sessions)
{
    if (imodPrograms::IsProgramChargedPerSession(programId) == vb::Currency(1))
        return imodPrograms::GetProgramCostPerSession(programId) * vb::Currency(sessions);
    const int count = imodPrograms::GetProgramNumSessions(programId);
    if (count == 0)
        throw vb::Error(11, QStringLiteral("Division by zero"));
    return imodPrograms::GetProgramCost(programId) / vb::Currency(count) * vb::Currency(sessions);
}

} // namespace imodMoney
