#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// Writes the pages of the PDF files, in order, into one PDF file (replacing it), with
// qpdf: any file a PDF reader opens (cross-reference tables or streams, object
// streams, incremental updates), whatever wrote it. False, and nothing written, when a
// file cannot be read as a PDF or the output cannot be written.
bool MergePdfFiles(const QStringList &inputs, const QString &output);

} // namespace ui
