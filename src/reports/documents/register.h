#pragma once

namespace mReports {

// Registers the documents' procedures by name, through which the record windows show
// them: the receipt page, the class notes and attendance grid, the student details
// page, the invoice statement and the family schedule.
void RegisterDocuments();

} // namespace mReports
