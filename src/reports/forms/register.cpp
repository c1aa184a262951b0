/*
 * Ties two window names to functions that return one shared window each, and lets the details form
 * install its own maker; no form is built here.
 */
#include "register.h"

#include "frmrptconfslip.h"
#include "frmrptdetailsform.h"
#include "frmrptreceipt.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"

namespace mReports {

void RegisterPrintedForms()
{
    ui::RegisterWindow(QStringLiteral("frmRptConfSlip"),
                       [] { return ui::Forms::shared<frmRptConfSlip>(); });
    ui::RegisterWindow(QStringLiteral("frmRptReceipt"),
                       [] { return ui::Forms::shared<frmRptReceipt>(); });
    frmRptDetailsForm::Register();
}

} // namespace mReports
