#pragma once

namespace reports {

// Registers the generators of the money report pages with the report run.
void RegisterMoneyPages();

// The lifetime value, average spend, active and inactive students, most valuable
// families, birthday and total enrolment pages, and the total enrolments workbook.
void RegisterStudentValuePages();

} // namespace reports
