#pragma once

namespace reports {

// Registers the export windows by name, one shared window each: "frmTickExport",
// "frmExportStudents", "frmExportCompanies" and "frmExportRenewals", and the
// operations the authorisation window carries out for them: "Tick Sheets" (right
// 45), "Export Students" (40), "Export Companies" (43) and "Export Renewals" (40).
void RegisterExportWindows();

} // namespace reports
