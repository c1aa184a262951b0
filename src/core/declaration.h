#pragma once

#include <QString>

// The centre's declaration printed at the foot of every student details form: the
// file "DetailsDeclaration.txt" of the data folder, shared by every workstation.
namespace Module2 {

// The whole declaration, line breaks included, read as UTF-8 when valid, else as cp1252
// (core::DecodeText); a missing file is created empty. Any failure gives the empty text,
// unreported.
QString LoadDeclarationText();
// Replaces the declaration (one blank for an empty text; no line break added),
// written as WriteDeclarationFile writes it. A failure is reported in a "Save Error"
// box; gives whether it was saved.
bool SaveDeclarationText(const QString &text);
// Writes the text as the whole declaration file, as it is (an empty text leaves the
// file empty), in UTF-8 with every line break (LF or CR LF) written as CR LF: the one
// writer of the file. A failure throws vb::Error.
void WriteDeclarationFile(const QString &text);

} // namespace Module2
