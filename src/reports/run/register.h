#pragma once

namespace reports {

// Registers the report run's windows by name: "frmReportOpt" (a new window for each
// report), "frmLoadingRpt" and "frmReports" (one shared window each), and the
// operations the authorisation window carries out for them: "Reports" and "Family
// Schedule" (right 17) and "Clear Accounts History" (right 16).
void RegisterReportWindows();

} // namespace reports
