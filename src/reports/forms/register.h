#pragma once

namespace mReports {

// Registers the printed forms by name: the confirmation slip "frmRptConfSlip" and the
// receipt "frmRptReceipt" (one shared window each), and the maker of the details form
// that the student record and the payment windows print with.
void RegisterPrintedForms();

} // namespace mReports
