#pragma once

namespace businessoverview {

// Registers the business overview window "frmBusiness" by name (which enables the
// main window's "Business Overview") and its authorised operation "Business
// Overview" (the BusinessOverview flag, checked by name).
void RegisterBusinessOverview();

} // namespace businessoverview
