#pragma once

#include <QString>

namespace office {

// Text as an office file's XML can hold it: the characters XML 1.0 forbids (the
// control characters other than the tab, line feed and carriage return, U+FFFE,
// U+FFFF and halves of a surrogate pair standing alone) are left out, the vertical
// tab and the form feed becoming a blank. Every text a workbook or a document writer
// puts into a cell, a sheet name or a merged document goes through it.
QString XmlText(const QString &text);

// The most characters a spreadsheet's cell holds; a workbook with a longer text in a cell
// is one the spreadsheet program finds damaged.
constexpr qsizetype CellTextMax = 32767;

// Text as a workbook's cell holds it: XmlText's, cut to CellTextMax characters (never
// between the halves of a surrogate pair).
QString CellText(const QString &text);

} // namespace office
