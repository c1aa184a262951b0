#pragma once

namespace reports {

// Registers the generators of the money report pages with the report run.
void RegisterMoneyPages();
// The payment list, its workbook, and the payments by method and by tax code.
void RegisterPaymentPages();

} // namespace reports
