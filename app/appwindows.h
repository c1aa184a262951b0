#pragma once

namespace app {

// Makes every subsystem's windows and procedures known by name (ui::RegisterWindow,
// ui::RegisterProcedure), so that they reach each other; the program does it at
// start-up, and tests that open the windows as the program does.
void RegisterWindows();

} // namespace app
