// The record window's passport list: issuing a passport offers to charge its fee.
#include "frmstudentdetails.h"
#include "core/ledgerrows.h"

#include "core/bookingchanges.h"
#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "core/lookups.h"
#include "core/shownrecord.h"
#include "money/imodmoney.h"
#include "money/payments.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"

#include <QComboBox>
#include <QSignalBlocker>

void frmStudentDetails::cboPassport_Click()
{
    // Each step's failure is passed over; the list's tag follows in any case.
    try {
        GlobalSettings &settings = Global::CentreSettings();
        const vb::Currency fee =
            vb::CCur(vb::Nz(settings.Settings(CentreSettingIds::JoiningFee), 0));
        const int position = cboPassport->currentIndex();
        if (ui::tag(cboPassport) == QLatin1String("Not Issued") &&
            (position == 1 || position == 2) && fee != vb::Currency()) {
            const QString prompt =
                QStringLiteral("You have just issued a passport for this student. Would you "
                               "like to charge the ") +
                vb::Format(QVariant::fromValue(fee),
                           QStringLiteral("$#,###,##0.00;-#,###,##0.00")) +
                QStringLiteral(" passport fee now?");
            if (ui::Dialogs::msgBox(prompt, ui::vbYesNo | ui::vbQuestion,
                                    QStringLiteral("Charge Fee?")) == ui::vbYes) {
                ui::Hourglass hourglass;
                const QString taxCode =
                    vb::CStr(vb::Nz(settings.Settings(CentreSettingIds::JoiningFeeTaxCode)));
                const vb::Currency tax =
                    imodMoney::JoiningFeeRowTax(fee, Global::GetTaxRate(taxCode));
                const qint32 studentId = vb::CLng(QVariant(fieldText(0)));
                // The passport the fee is charged on is read again with the charge: a student
                // deleted, or a passport issued, on another workstation meanwhile is told
                // (a Yes charges all the same), never charged twice unasked.
                core::ShownRecord passport = m_shown.comparing({QStringLiteral("Issued")});
                bool charged = false;
                core::ShownWrite written = core::ShownWrite::Refused;
                try {
                    written = core::writeShown(passport, core::ShownAction::Change, [&] {
                        charged = imodMoney::AddCharge(
                            imodMoney::PaymentRowType::Charge, fee, tax,
                            vb::CStr(
                                vb::Nz(settings.Settings(CentreSettingIds::JoiningFeeAccount))),
                            0, studentId, 0, taxCode, imodMoney::PassportFeeNotes,
                            ledgerRow::For::PassportFee, ledgerRow::By::Passport);
                        return charged;
                    });
                } catch (...) {
                    // Refused by the file (another workstation's lock), rolled back: told.
                    warnRefused(QStringLiteral("The passport fee could not be charged."));
                }
                // The charge reaches this window's charges and balance through its notice.
                if (written == core::ShownWrite::Written && charged)
                    core::BookingChanges::tell(0, studentId);
                if (written == core::ShownWrite::Reload) {
                    // The passport as another workstation left it; what else was typed stays.
                    passport.reread();
                    const int issued = vb::CInt(vb::Nz(passport.value(QStringLiteral("Issued")), 0));
                    if (issued >= 0 && issued < cboPassport->count()) {
                        const QSignalBlocker quiet(cboPassport);
                        cboPassport->setCurrentIndex(issued);
                    }
                }
            }
        }
    } catch (...) {
    }
    ui::setTag(cboPassport, cboPassport->currentText());
}
