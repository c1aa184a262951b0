#pragma once

namespace reports {

// Registers the generators of the money report pages with the report run.
void RegisterMoneyPages();
void RegisterTaxPages(); // GST, discounts, clear accounts history, salesperson summary
void RegisterOwingPages(); // amounts owing, credit and deleted-class balances, reconciliation

// The lifetime value, average spend, active and inactive students, most valuable
// families, birthday and total enrolment pages, and the total enrolments workbook.
void RegisterStudentValuePages();
// The payment list, its workbook, and the payments by method and by tax code.
void RegisterPaymentPages();

} // namespace reports
