#pragma once

#include <QString>

namespace office {

// Text as an office file's XML can hold it: the characters XML 1.0 forbids (the
// control characters other than the tab, line feed and carriage return, U+FFFE,
// U+FFFF and halves of a surrogate pair standing alone) are left out, the vertical
// tab and the form feed becoming a blank. Every text a workbook or a document writer
// puts into a cell, a sheet name or a merged document goes through it.
QString XmlText(const QString &text);

} // namespace office
