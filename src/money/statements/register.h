#pragma once

namespace money {

// Registers the statement printing window "frmPrintStatements" (one shared window)
// by name, which enables its menu item, and the operation "Print Statements" of the
// authorisation window, which shows it.
void RegisterStatementPrinting();

} // namespace money
