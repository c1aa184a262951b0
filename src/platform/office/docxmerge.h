#pragma once

#include "csv.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

// The form-letter merge of word processing documents: a .docx or .dotx template
// whose merge fields name the data file's columns becomes one new .docx document
// with one letter per record, each letter on a page of its own. A macro-enabled
// template (.docm, .dotm) becomes a macro-enabled document (.docm) that keeps its
// macros: the word processor opens a file only when its extension agrees with its
// content.
namespace office {

enum class DocumentKind { OpenXml, BinaryWord, Other };
// What the file holds, by its first bytes: a zip package (.docx/.dotx), a binary
// compound file (.doc/.dot), or anything else (a missing file included; the open data
// file too, which is never opened here: the merge refuses it).
DocumentKind DocumentKindOf(const QString &path);

// The message that refuses a binary .doc or .dot template.
QString BinaryTemplateMessage();

// Merges the records into the template and writes the result to outputPath (an
// existing file is replaced only once the new one is complete). Merge fields are
// the simple and the complex MERGEFIELD fields of the main document, their names
// matched as MergeData::value matches them; a field whose name is no column merges
// as empty; a value's line breaks become line breaks, and a value is written as
// XmlText gives it (so are placeholders' replacements and table cells below). Each
// letter is a section of its own with the template's section properties (its headers
// and footers, a first-page header included, start again with every letter); bookmark
// and drawing ids are numbered anew in each letter, so that they stay unique. Each
// letter is written out (to a temporary file) as it is made: the merge takes the
// memory of one. Failures raise vb::Error: 53 a missing template, 75 a file that
// cannot be read or written, 5 a template that is not a word processing document, 70
// (os::refuseOpenDataFile) a template that is the open data file, before it is opened.
void MergeFormLetters(const QString &templatePath, const MergeData &data,
                      const QString &outputPath);

// The extension of the document a template gives, for its file name: ".docm" when the
// template is macro-enabled, ".docx" otherwise (a file that cannot be read included:
// the merge tells why).
QString DocumentSuffixFor(const QString &templatePath);

// Where the letters of a data file are written: "<data file name> Letters.docx"
// beside the data file, or "<name> Letters (2).docx" and so on when that exists (with
// the suffix given, from DocumentSuffixFor).
QString LettersPathFor(const QString &dataFile, const QString &suffix = QStringLiteral(".docx"));
// The first of "<base>.docx", "<base> (2).docx", ... that does not exist in the folder.
QString FreeDocumentPath(const QString &folder, const QString &base,
                         const QString &suffix = QStringLiteral(".docx"));

// Writes a word processing template (.dotx) whose main document is the given XML
// (a w:document), replacing the file only once the new one is complete. Raises 75
// when it cannot be written, 5 when the XML is no main document.
void WriteWordTemplate(const QString &path, const QByteArray &documentXml);

// Text placeholders replaced in place of the pair's first text by its second.
using Placeholders = QList<QPair<QString, QString>>;

// A document made of copies of a template's main text, one after the other, each a
// section of its own with the template's section properties. Placeholders are plain
// text of the main text, found across the runs of a paragraph; headers, footers and
// text boxes are left as they are. Each copy is written out (to a temporary file) as it
// is made, so that a document of thousands of copies takes the memory of one.
// The constructor raises what MergeFormLetters raises for a template.
class TemplateCopies
{
public:
    // inEveryCopy: placeholders replaced in every copy after its own and after its
    // table is filled.
    explicit TemplateCopies(const QString &templatePath, const Placeholders &inEveryCopy = {});
    ~TemplateCopies();
    TemplateCopies(const TemplateCopies &) = delete;
    TemplateCopies &operator=(const TemplateCopies &) = delete;

    // The tables of the template's main text (tables inside tables not counted).
    int tableCount() const;
    int copies() const;
    // Appends a copy of the template's main text with its placeholders replaced, in
    // the order given, and its table number `table` (from 1) filled from its second
    // row downwards: a row the table lacks is added as a copy of its last row; a
    // value goes into the cell of its column; cells of a row beyond its values and
    // rows beyond the values keep what the template has.
    void addCopy(const Placeholders &placeholders, int table, const QList<QStringList> &rows);
    // Writes the document (a .docx) as MergeFormLetters writes its letters; copies may
    // still be added afterwards.
    void save(const QString &outputPath) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace office
