/*
 * Builds small workbook packages on disk and inspects saved ones. The plain template is written by
 * libxlsxwriter as an ordinary workbook and then turned into a template by swapping its main
 * content type through libzip; the macro template starts from that file and has its parts edited
 * in memory. The two checkers give back a list of fault strings, so a caller compares the result
 * with an empty list. One follows the links between parts, sheets and names, the other reads the
 * XML parts themselves.
 */
#include "tickfixture.h"

#include "platform/office/package.h"
#include "platform/office/workbookfile.h"

#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <stdexcept>
#include <string>

namespace ovix::test {

// Leaves logo.png behind in pictureFolder, while the intermediate workbook beside path is removed.
// A test that compares folder listings must therefore take its first listing after this call.
void WriteTickTemplate(const QString &path, const QString &pictureFolder)
{
    const QString picture = pictureFolder + QStringLiteral("/logo.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.save(picture, "PNG");

    // The library gives the file an ordinary workbook's content type, so it is built under another
    // name, and the copy at path is the one changed.
    const QString built = path + QStringLiteral(".built.xlsx");
    lxw_workbook *book = workbook_new(QFile::encodeName(built).constData());
    lxw_format *heading = workbook_add_format(book);
    format_set_bold(heading);
    format_set_font_size(heading, 14);
    lxw_worksheet *a = workbook_add_worksheet(book, "Tick A");
    worksheet_write_string(a, 0, 0, "Lesson", nullptr);
    // Rows and columns count from zero here. The blank is stored because it carries a format,
    // which is what lets a test see the style survive in a copied sheet.
    worksheet_write_blank(a, 4, 1, heading); // B5, where the class heading goes
    worksheet_insert_image(a, 0, 5, QFile::encodeName(picture).constData());
    // Last row 40 and last column 10, counted from zero, give A1:K41, the range the name
    // "Everything" also covers.
    worksheet_print_area(a, 0, 0, 40, 10);
    worksheet_set_landscape(a);
    lxw_worksheet *b = workbook_add_worksheet(book, "Tick B");
    worksheet_write_string(b, 0, 0, "Plain", nullptr);
    // A name of the whole workbook that refers to "Tick A": once that sheet is deleted, the name
    // has nothing left to point at.
    workbook_define_name(book, "Everything", "='Tick A'!$A$1:$K$41");
    // The file is put together and written at the close, which also frees the book with its sheets
    // and formats; none of those pointers may be used after it.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("fixture template not written");

    // The same package as a template.
    QFile::remove(path);
    // QFile::copy does not overwrite a file, so whatever stood at path has to be removed first.
    QFile::copy(built, path);
    QFile::remove(built);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), 0, &error);
    zip_file_t *f = zip_fopen(zip, "[Content_Types].xml", 0);
    // The buffer is larger than the part and is then cut to the count of bytes read, so that no
    // trailing zeros are written back.
    std::string types(100000, '\0');
    types.resize(std::size_t(zip_fread(f, types.data(), types.size())));
    zip_fclose(f);
    const std::string sheet = "spreadsheetml.sheet.main+xml";
    types.replace(types.find(sheet), sheet.size(), "spreadsheetml.template.main+xml");
    // libzip takes over this buffer and releases it with free (the last argument below), so it
    // must come from malloc. The bytes are read at zip_close, so a pointer into a local string
    // would tie the package to that string's lifetime. The size is taken after the replacement,
    // which made the text three bytes longer.
    char *copy = static_cast<char *>(malloc(types.size()));
    memcpy(copy, types.data(), types.size());
    zip_source_t *src = zip_source_buffer(zip, copy, types.size(), 1);
    // The entry exists already; without the overwrite flag, adding a second one of the same name
    // fails.
    zip_file_add(zip, "[Content_Types].xml", src, ZIP_FL_OVERWRITE);
    zip_close(zip);
}

// Makes the plain template first and rewrites it in place, so the two differ in the main content
// type, the macro project part and what declares and refers to it.
void WriteMacroTickTemplate(const QString &path, const QString &pictureFolder)
{
    WriteTickTemplate(path, pictureFolder);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("fixture template not read");
    std::vector<office::PackagePart> parts;
    office::ReadPackage(file.readAll(), parts);
    // The package is wholly in memory by now, and the file is closed before WritePackage writes to
    // the same path.
    file.close();
    // Changes the first occurrence and throws when there is none, so a package whose text is not
    // as expected stops the test instead of giving a template without macros.
    const auto replace = [](std::string &text, const std::string &from, const std::string &to) {
        const auto at = text.find(from);
        if (at == std::string::npos)
            throw std::runtime_error("fixture template: " + from + " not found");
        text.replace(at, from.size(), to);
    };
    for (office::PackagePart &part : parts) {
        if (part.name == "[Content_Types].xml") {
            // The whole type is matched, not just its end, because the part before "template"
            // differs between the two types as well.
            replace(part.data,
                    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
                    "application/vnd.ms-excel.template.macroEnabled.main+xml");
            // A default for the extension gives the project part its type without an override of
            // its own.
            replace(part.data, "</Types>",
                    "<Default Extension=\"bin\" "
                    "ContentType=\"application/vnd.ms-office.vbaProject\"/></Types>");
        } else if (part.name == "xl/_rels/workbook.xml.rels") {
            // The target is relative to the folder of workbook.xml, so it reaches the part added
            // below as xl/vbaProject.bin. The id has to differ from the others in this part.
            replace(part.data, "</Relationships>",
                    "<Relationship Id=\"rId99\" Type=\"http://schemas.microsoft.com/office/2006/"
                    "relationships/vbaProject\" Target=\"vbaProject.bin\"/></Relationships>");
        }
    }
    parts.push_back({"xl/vbaProject.bin", MacroProjectBytes});
    if (office::WritePackage(parts, path) != office::PackageWrite::Ok)
        throw std::runtime_error("fixture template not written");
}

// A path that WorkbookFile cannot open raises from its constructor and gives no list. The part
// names are read once and compared exactly, upper and lower case included.
QStringList PackageFaults(const QString &path)
{
    QStringList faults;
    office::WorkbookFile book(path);
    const QStringList parts = book.partNames();
    pugi::xml_document types;
    const QByteArray typesXml = book.part(QStringLiteral("[Content_Types].xml"));
    types.load_buffer(typesXml.constData(), std::size_t(typesXml.size()));
    for (const QString &part : parts) {
        if (!part.endsWith(QLatin1String(".rels")))
            continue;
        // "a/_rels/b.xml.rels" belongs to "a/b.xml".
        QString owner = part;
        // "xl/_rels/workbook.xml.rels" becomes "xl/workbook.xml.rels", then "xl/workbook.xml",
        // with folder "xl". The package's own "_rels/.rels" ends up empty, so its targets count
        // from the root.
        owner.remove(QStringLiteral("_rels/"));
        owner.chop(5);
        const QString folder = owner.contains(QLatin1Char('/'))
                                   ? owner.left(owner.lastIndexOf(QLatin1Char('/')))
                                   : QString();
        pugi::xml_document rels;
        const QByteArray xml = book.part(part);
        rels.load_buffer(xml.constData(), std::size_t(xml.size()));
        for (pugi::xml_node rel : rels.child("Relationships").children("Relationship")) {
            // An external target is an address outside the package, so there is no part to look
            // for.
            if (std::string(rel.attribute("TargetMode").value()) == "External")
                continue;
            QString target = QString::fromUtf8(rel.attribute("Target").value());
            // A leading slash means the target counts from the package root; otherwise it counts
            // from the owner's folder.
            QString full = target.startsWith(QLatin1Char('/'))
                               ? target.mid(1)
                               : (folder.isEmpty() ? target : folder + QLatin1Char('/') + target);
            QStringList pieces;
            // Takes the ".." steps out, since part names hold none:
            // "xl/worksheets/../drawings/drawing1.xml" becomes "xl/drawings/drawing1.xml".
            for (const QString &p : full.split(QLatin1Char('/'), Qt::SkipEmptyParts))
                p == QLatin1String("..") ? (void)pieces.removeLast() : pieces.append(p);
            full = pieces.join(QLatin1Char('/'));
            if (!parts.contains(full))
                faults << part + QStringLiteral(" -> ") + full;
        }
    }
    for (pugi::xml_node over : types.child("Types").children("Override")) {
        // Part names in the content types start with a slash, those in the list do not. The check
        // goes from each override to its part.
        const QString name = QString::fromUtf8(over.attribute("PartName").value()).mid(1);
        if (!parts.contains(name))
            faults << QStringLiteral("content type of missing ") + name;
    }
    pugi::xml_document workbook;
    const QByteArray wb = book.part(QStringLiteral("xl/workbook.xml"));
    workbook.load_buffer(wb.constData(), std::size_t(wb.size()));
    const int sheets = int(book.sheetNames().size());
    for (pugi::xml_node name :
         workbook.child("workbook").child("definedNames").children("definedName")) {
        // localSheetId is a sheet's place counted from zero, so with two sheets 0 and 1 are fit
        // and 2 is a fault. A name without the attribute belongs to the whole workbook.
        if (name.attribute("localSheetId") && name.attribute("localSheetId").as_int() >= sheets)
            faults << QStringLiteral("name of no sheet: ") + QString::fromUtf8(name.text().get());
        const QString formula = QString::fromUtf8(name.text().get());
        if (formula.contains(QLatin1Char('!'))) {
            // Takes the sheet's name out of the formula: 'It''s 7'!$A$1 gives the quoted name
            // before the exclamation mark, then It''s 7 without its outer quotes, then It's 7, as
            // the workbook lists it.
            QString referred = formula.left(formula.indexOf(QLatin1Char('!')));
            if (referred.startsWith(QLatin1Char('=')))
                referred = referred.mid(1);
            if (referred.startsWith(QLatin1Char('\'')))
                referred = referred.mid(1, referred.size() - 2)
                               .replace(QStringLiteral("''"), QStringLiteral("'"));
            if (book.sheetIndex(referred) < 0)
                faults << QStringLiteral("name refers to missing sheet: ") + formula;
        }
    }
    const pugi::xml_node view = workbook.child("workbook").child("bookViews").child("workbookView");
    // A view without the attribute reads as 0, the first sheet.
    if (view.attribute("activeTab").as_int() >= sheets)
        faults << QStringLiteral("active tab past the sheets");
    return faults;
}

namespace {

// The first character of the text that XML 1.0 cannot hold, or 0.
char32_t forbidden(const char *utf8)
{
    // Goes by whole code points, so a character outside the basic plane is not taken for two
    // surrogates. Tab, line feed and carriage return are the control characters let through below
    // 0x20. As 0 means that nothing was found, a zero character would be given as 0x110000, one
    // past the last code point.
    for (const char32_t c : QString::fromUtf8(utf8).toUcs4())
        if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF)
            return c ? c : 0x110000;
    return 0;
}

// Visits the node and all below it, adding to the caller's list. A bad character in an attribute r
// reads like "xl/workbook.xml: U+0001 in r".
void walk(pugi::xml_node node, const QString &part, QStringList &faults)
{
    auto check = [&](const char *text, const char *where) {
        if (const char32_t c = forbidden(text))
            faults << QStringLiteral("%1: U+%2 in %3")
                          .arg(part)
                          .arg(uint(c), 4, 16, QLatin1Char('0'))
                          .arg(QString::fromUtf8(where));
    };
    // pugixml gives a text node a value and no name, and an element a name and no value, so this
    // check works on texts and their faults end without a place.
    check(node.value(), node.name());
    for (pugi::xml_attribute a : node.attributes())
        check(a.value(), a.name());
    for (pugi::xml_node child : node.children())
        walk(child, part, faults);
}

} // namespace

// Reads the package without WorkbookFile, so that a word processing document can be checked too. A
// file that cannot be read comes back as a fault, which fails a comparison with an empty list.
QStringList XmlFaults(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    std::vector<office::PackagePart> parts;
    if (office::ReadPackage(file.readAll(), parts) != office::PackageRead::Ok)
        return {QStringLiteral("no package: ") + path};
    QStringList faults;
    for (const office::PackagePart &part : parts) {
        const QString name = QString::fromStdString(part.name);
        if (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".rels")))
            continue;
        pugi::xml_document doc;
        if (!doc.load_buffer(part.data.data(), part.data.size())) {
            faults << name + QStringLiteral(": does not parse");
            continue;
        }
        walk(doc, name, faults);
        // The second reading finds what pugixml lets pass, such as a namespace prefix that is
        // never declared.
        QXmlStreamReader strict(QByteArray::fromStdString(part.data));
        // atEnd is also true after an error, so the loop ends at the first one and hasError tells
        // the two endings apart.
        while (!strict.atEnd())
            strict.readNext();
        if (strict.hasError())
            faults << name + QStringLiteral(": ") + strict.errorString();
    }
    return faults;
}

} // namespace ovix::test
