#pragma once

namespace reports {

// Registers the e-mail window by name: "frmEmail" makes a new window for each person
// or company, core::EmailWindowShared gives the one shared window (the main window's
// menu and the report viewer).
void RegisterEmailWindows();

} // namespace reports
