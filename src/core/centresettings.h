#pragma once

#include "core/globalsettings.h"

#include <QString>

// The centre's settings of the open data file and the date format.
namespace Global {

// The one settings object, made on first use and kept for the life of the program.
GlobalSettings &CentreSettings();

// The pattern with which dates are shown: the language file's "DateFormat" for the
// user's language (set by LoadDateFormat).
inline QString DateFormat;

// Sets DateFormat from the language file and makes the same pattern the runtime's short
// date (vb::SetShortDateFormat), so that a date reads and shows alike wherever the
// program writes it: by DateFormat, "Short Date", CStr or the general date. A pattern the
// runtime cannot take as a short date (no language entry) leaves the runtime's own.
// The runtime reads typed numbers with the user's locale's decimal symbol too
// (vb::SetDecimalSeparator: ',' where the locale's is a comma, else '.'), set first. A
// language file that cannot be read raises what imodLanguage::Translate raises.
void LoadDateFormat();

// Loads the centre's settings from the open data file and the date format (LoadDateFormat).
void LoadGlobalSettings();

} // namespace Global
