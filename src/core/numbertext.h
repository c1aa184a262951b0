#pragma once

#include "platform/vb/currency.h"

#include <QString>
#include <optional>

// Numbers typed into boxes, read as the column they are written into takes them
// (the runtime's conversions the data engine uses), so that a text the column would
// refuse is refused with the window's own message before anything is written.
namespace core {

// For a whole-number column (32 bits): "12", " 1,234 ", "1e3", "$4"; a fraction is
// rounded half to even as the column rounds it. Nothing for an empty text, text that
// is no number ("abc", "12;3") or a number the column cannot hold ("1e10", "1e400").
std::optional<qint32> ReadWholeNumber(const QString &text);
// For a column of real numbers: nothing for an empty text, text that is no number or
// a number too large for one ("1e400").
std::optional<double> ReadRealNumber(const QString &text);
// For a currency column: "4", "$4.00", "-$4.00", "(4.00)", "1,234.5"; nothing for an
// empty text, text that is no amount or an amount the column does not keep exactly
// (beyond jet::LargestStoredAmount, 99,999,999,999.9999 either way).
std::optional<vb::Currency> ReadCurrency(const QString &text);

} // namespace core
