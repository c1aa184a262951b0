// The sample certificate: a word processing template whose merge fields are the
// columns of the certificate data file of a stream of ten columns.
#include "platform/office/package.h"
#include "platform/vb/error.h"
#include "sampledata.h"

#include <string>

namespace SampleData {

namespace {

// Makes text fit for both places it is put, between tags and inside a double-quoted attribute: the
// characters &, <, > and the double quote become entities, and the result is UTF-8, as the XML
// declaration says.
std::string escaped(const QString &text)
{
    return text.toHtmlEscaped().toStdString();
}

// The text is escaped here, but properties is ready mark-up and goes in as it is. The preserve
// attribute keeps blanks at the ends of the text; without it the one after "Comment:" could be
// lost before the field.
std::string run(const QString &text, const char *properties = "")
{
    return std::string("<w:r><w:rPr>") + properties + "</w:rPr><w:t xml:space=\"preserve\">" +
           escaped(text) + "</w:t></w:r>";
}

// A merge field with the name between guillemets as its displayed result until a merge replaces
// it. The name stands unquoted in the instruction, so it must hold no blanks.
std::string field(const QString &name, const char *properties = "")
{
    return "<w:fldSimple w:instr=\" MERGEFIELD " + escaped(name) + " \">" +
           run(QString(QChar(0x00AB)) + name + QChar(0x00BB), properties) + "</w:fldSimple>";
}

// Content must be finished mark-up, such as runs and fields joined together; escaping it here
// would spoil their tags.
std::string paragraph(const std::string &content, const char *alignment = "left")
{
    return std::string("<w:p><w:pPr><w:jc w:val=\"") + alignment + "\"/></w:pPr>" + content +
           "</w:p>";
}

// The width is in twentieths of a point, so 2400 is 120 points. The text is wrapped in a paragraph
// because a table cell must hold at least one.
std::string cell(const std::string &content, int width)
{
    return "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) +
           "\" w:type=\"dxa\"/></w:tcPr>" + paragraph(content, "center") + "</w:tc>";
}

std::string documentXml()
{
    // Font sizes are in half-points: 48 is 24 point and 40 is 20 point.
    const char *big = "<w:b/><w:sz w:val=\"48\"/>";
    const char *name = "<w:b/><w:sz w:val=\"40\"/>";
    const char *bold = "<w:b/>";
    std::string body;
    body += paragraph(run(QStringLiteral("Certificate of Achievement"), big), "center");
    body += paragraph(run(QStringLiteral("This certificate is awarded to")), "center");
    body += paragraph(field(QStringLiteral("Name"), name), "center");
    body += paragraph(run(QStringLiteral("P: achieved   O: still to work on")), "center");

    const char *border = "<w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" "
                         "w:sz=\"4\"/><w:bottom w:val=\"single\" w:sz=\"4\"/><w:right "
                         "w:val=\"single\" w:sz=\"4\"/><w:insideH w:val=\"single\" "
                         "w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>";
    // The three grid columns repeat the width given to the cells below, so a change of width
    // belongs in both.
    std::string table = std::string("<w:tbl><w:tblPr><w:jc w:val=\"center\"/><w:tblBorders>") +
                        border +
                        "</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"2400\"/><w:gridCol "
                        "w:w=\"2400\"/><w:gridCol w:w=\"2400\"/></w:tblGrid>";
    table += "<w:tr>" + cell(run(QStringLiteral("Skill"), bold), 2400) +
             cell(run(QStringLiteral("This level"), bold), 2400) +
             cell(run(QStringLiteral("Next level"), bold), 2400) + "</w:tr>";
    // Gives the fields Pass1 to Pass10 and NextA1 to NextA10, one pair a row. The numbering starts
    // at 1 and the names must equal the data file's columns for the merge to fill them.
    for (int k = 1; k <= 10; ++k)
        table += "<w:tr>" + cell(run(QString::number(k)), 2400) +
                 cell(field(QStringLiteral("Pass%1").arg(k)), 2400) +
                 cell(field(QStringLiteral("NextA%1").arg(k)), 2400) + "</w:tr>";
    table += "</w:tbl>";
    body += table;

    body += paragraph(run(QStringLiteral("Comment: ")) + field(QStringLiteral("Comment")));
    body += paragraph(run(QStringLiteral("Instructor: ")) + field(QStringLiteral("Instructor")));
    body += paragraph(run(QStringLiteral("Certificate number ")) + field(QStringLiteral("Cert")));
    // The section's properties must come last in the body. The page is A4 with margins of 1440,
    // one inch, which leaves 9026 of its width for the table's 7200.
    body += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" "
            "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" "
            "w:gutter=\"0\"/></w:sectPr>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "</w:body></w:document>";
}

// The override's template type is what makes the package a template and not an ordinary document.
// Its part name starts with a slash, and must otherwise match the name in the parts list below.
const char *const ContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
    "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
    "PartName=\"/word/document.xml\" "
    "ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml\"/></Types>";

// Leads a reader from the package to its main part; the target is relative to the package's root
// and must follow the document part if that is renamed.
const char *const PackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
    "Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

} // namespace

bool WriteSampleCertificateTemplate(const QString &path)
{
    const std::vector<office::PackagePart> parts = {
        {"[Content_Types].xml", ContentTypes},
        {"_rels/.rels", PackageRelationships},
        {"word/document.xml", documentXml()},
    };
    try {
        // Any result but Ok gives false, just as error 48 does below; other errors go on to the
        // caller.
        return office::WritePackage(parts, path) == office::PackageWrite::Ok;
    } catch (const vb::Error &e) {
        // The office files' library cannot be loaded: the template is not made.
        if (e.number() != 48)
            throw;
        return false;
    }
}

} // namespace SampleData
