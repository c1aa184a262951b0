#pragma once

namespace reports {

// Registers the generators of the money report pages with the report run.
void RegisterMoneyPages();
void RegisterOwingPages();

} // namespace reports
