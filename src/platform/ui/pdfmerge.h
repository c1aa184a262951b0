#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// Writes the pages of the PDF files, in order, into one PDF file (replacing it). It
// reads files with a classic cross-reference table (as the web engine and Qt write
// them), keeps every object as it is apart from its number, and hangs each file's page
// tree under one new root. False, and nothing written, when a file cannot be read as
// such or the output cannot be written.
bool MergePdfFiles(const QStringList &inputs, const QString &output);

} // namespace ui
