#pragma once

#include <QString>
#include <QStringList>

// A two-sheet workbook template built for the tests: "Tick A" with a picture, a
// print area, a styled heading cell (B5) and printer settings; "Tick B" plain.
// Written as a template (.xltx content type) at path.
namespace ovix::test {

void WriteTickTemplate(const QString &path, const QString &pictureFolder);
// The same template macro-enabled (.xltm): the macro template's content type and a macro
// project part (xl/vbaProject.bin) that the workbook refers to.
void WriteMacroTickTemplate(const QString &path, const QString &pictureFolder);
// The bytes of the macro project part WriteMacroTickTemplate writes.
inline const char MacroProjectBytes[] = "macro project stand-in";

// Checks a saved workbook's package: every internal relationship of every part
// reaches a part that is there, every defined name's sheet place is a sheet, and
// the content types name every part. Gives the faults found.
QStringList PackageFaults(const QString &path);

// Checks that every XML part (.xml, .rels) of a saved package (a workbook or a word
// processing document) is well-formed XML 1.0: it parses (pugixml), none of its texts
// or attribute values holds a character XML 1.0 forbids (written as it is or as a
// character reference), and a strict reader (QXmlStreamReader) reads it to its end.
// Gives the faults found, each naming its part.
QStringList XmlFaults(const QString &path);

} // namespace ovix::test
