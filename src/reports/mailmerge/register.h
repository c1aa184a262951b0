#pragma once

namespace mailmerge {

// Registers the mail-merge centre "frmMailM" and the letter chooser "frmLetters" (one
// shared window each) by name, and the procedure "mReports::MergeWithWord" (template
// path, data file path), which the certificates call by name.
void RegisterMailMergeWindows();

} // namespace mailmerge
