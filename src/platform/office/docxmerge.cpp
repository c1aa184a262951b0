#include "docxmerge.h"
#include "package.h"
#include "xmltext.h"

#include "platform/os/datafileguard.h"
#include "platform/os/ownedfiles.h"
#include "platform/os/wholefile.h"
#include "platform/vb/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace office {

namespace {

[[noreturn]] void notADocument(const QString &why)
{
    throw vb::Error(5, QStringLiteral("The letter template is not a word processing document: ") +
                           why);
}

std::vector<PackagePart> readPackage(const QString &path)
{
    os::refuseOpenDataFile(path);
    if (!QFileInfo::exists(path))
        throw vb::Error(53);
    QFile file(os::checkedPath(path));
    if (!file.open(QIODevice::ReadOnly))
        throw vb::FileNotRead(path, file.errorString());
    std::vector<PackagePart> parts;
    switch (ReadPackage(file.readAll(), parts)) {
    case PackageRead::Ok:
        return parts;
    case PackageRead::NotAPackage:
        notADocument(QStringLiteral("it cannot be opened as a package."));
    case PackageRead::PartUnreadable:
        break;
    }
    throw vb::FileNotRead(path, QStringLiteral("a part of it cannot be unpacked"));
}

PackagePart *findPart(std::vector<PackagePart> &parts, const std::string &name)
{
    for (PackagePart &p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

struct StringWriter : pugi::xml_writer
{
    std::string out;
    void write(const void *data, size_t size) override
    {
        out.append(static_cast<const char *>(data), size);
    }
};

std::string xmlText(const pugi::xml_document &doc)
{
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.out;
}

// Appends a node as it is written inside its document.
void appendXml(std::string &out, pugi::xml_node node)
{
    StringWriter writer;
    writer.out = std::move(out);
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    out = std::move(writer.out);
}

// The field name of a field instruction " MERGEFIELD  Name \* MERGEFORMAT", or empty.
QString mergeFieldName(const QString &instruction)
{
    const QStringList words = instruction.simplified().split(QLatin1Char(' '));
    if (words.size() < 2 || words.first().compare(QLatin1String("MERGEFIELD"),
                                                  Qt::CaseInsensitive) != 0)
        return {};
    QString name = words.at(1);
    if (name.startsWith(QLatin1Char('"')))
        name = instruction.section(QLatin1Char('"'), 1, 1);
    return name;
}

// A run holding the value, in the given run properties; line breaks as w:br.
void insertValueRun(pugi::xml_node parent, pugi::xml_node before, pugi::xml_node properties,
                    const QString &value)
{
    pugi::xml_node run = before ? parent.insert_child_before("w:r", before) : parent.append_child("w:r");
    if (properties)
        run.append_copy(properties);
    const QStringList lines = XmlText(value)
                                  .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                  .split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            run.append_child("w:br");
        pugi::xml_node t = run.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.text().set(lines.at(i).toStdString().c_str());
    }
}

using FieldValue = std::function<QString(const QString &name)>;

void fillSimpleFields(pugi::xml_node root, const FieldValue &value)
{
    std::vector<pugi::xml_node> fields;
    for (pugi::xpath_node x : root.select_nodes(".//w:fldSimple"))
        fields.push_back(x.node());
    for (pugi::xml_node field : fields) {
        const QString name = mergeFieldName(QString::fromUtf8(field.attribute("w:instr").value()));
        if (name.isEmpty())
            continue;
        const pugi::xml_node firstRun = field.child("w:r");
        insertValueRun(field.parent(), field, firstRun.child("w:rPr"), value(name));
        field.parent().remove_child(field);
    }
}

// Complex fields: begin, instruction runs, separate, result runs, end; a MERGEFIELD
// whose runs stand in one paragraph becomes one run of its value.
void fillComplexFields(pugi::xml_node root, const FieldValue &value)
{
    std::vector<pugi::xml_node> runs;
    for (pugi::xpath_node x : root.select_nodes(".//w:r"))
        runs.push_back(x.node());
    struct Field
    {
        std::vector<pugi::xml_node> runs;
        QString instruction;
        pugi::xml_node resultProperties;
        bool inResult = false;
    };
    std::vector<Field> open;
    std::vector<Field> done;
    for (pugi::xml_node run : runs) {
        const std::string kind = run.child("w:fldChar").attribute("w:fldCharType").value();
        // A run inside a nested field belongs to every field around it.
        for (Field &f : open)
            f.runs.push_back(run);
        if (kind == "begin") {
            open.push_back({});
            open.back().runs.push_back(run);
            open.back().resultProperties = run.child("w:rPr");
            continue;
        }
        if (open.empty())
            continue;
        Field &f = open.back();
        if (kind == "separate") {
            f.inResult = true;
        } else if (kind == "end") {
            if (open.size() == 1)
                done.push_back(std::move(f));
            open.pop_back();
        } else if (!f.inResult) {
            for (pugi::xml_node t : run.children("w:instrText"))
                f.instruction += QString::fromUtf8(t.text().get());
        } else if (run.child("w:t") && run.child("w:rPr")) {
            f.resultProperties = run.child("w:rPr");
        }
    }
    for (const Field &f : done) {
        const QString name = mergeFieldName(f.instruction);
        if (name.isEmpty())
            continue;
        pugi::xml_node parent = f.runs.front().parent();
        bool oneParent = true;
        for (pugi::xml_node r : f.runs)
            oneParent = oneParent && r.parent() == parent;
        if (!oneParent)
            continue;
        insertValueRun(parent, f.runs.front(), f.resultProperties, value(name));
        for (pugi::xml_node r : f.runs)
            parent.remove_child(r);
    }
}

// The main document written as it is made: the template's main text kept aside, and each
// filled copy of it serialised and appended to a temporary file as it is made, after the
// head of the document (everything before the body's content). The tail (the body's
// section properties and what closes the document) is written after the copies when the
// document is saved; no more than one copy is ever a tree.
struct Body
{
    pugi::xml_document doc; // the document without its main text
    std::string tail;       // what follows the body's content in doc, serialised
    std::string separator;  // ends the section of the copy before the next one
    pugi::xml_document original;
    pugi::xml_node letter; // the template's main text
    long idStride = 1;
    int copies = 0;
    // What precedes the body's content in doc, serialised, then the copies. Named for this
    // running copy (os::ownedFileTemplate): one that a copy ended during a merge left
    // behind goes at the next start.
    QTemporaryFile text{os::ownedFileTemplate(QDir::tempPath(), QStringLiteral("ovixian-document"),
                                              QStringLiteral(".xml"))};
    qint64 written = 0; // the bytes of the file
};

void collectIds(pugi::xml_node root, const char *element, const char *attribute, long &max)
{
    for (pugi::xpath_node x : root.select_nodes((std::string(".//") + element).c_str()))
        max = std::max(max, long(x.node().attribute(attribute).as_llong()));
}

void shiftIds(pugi::xml_node root, const char *element, const char *attribute, long by)
{
    for (pugi::xpath_node x : root.select_nodes((std::string(".//") + element).c_str())) {
        pugi::xml_attribute a = x.node().attribute(attribute);
        if (a)
            a.set_value(a.as_llong() + by);
    }
}

void writeText(Body &b, const std::string &bytes)
{
    if (!os::writeEvery(b.text, QByteArrayView(bytes.data(), qsizetype(bytes.size()))))
        throw vb::FileNotWritten(b.text);
    b.written += qint64(bytes.size());
}

void loadBody(Body &b, const std::string &xml)
{
    if (!b.doc.load_buffer(xml.data(), xml.size(),
                           pugi::parse_default | pugi::parse_ws_pcdata_single))
        notADocument(QStringLiteral("its main document cannot be read."));
    pugi::xml_node body = b.doc.child("w:document").child("w:body");
    if (!body)
        notADocument(QStringLiteral("its main document has no body."));
    pugi::xml_node sectionProperties; // the body's own, last; may be missing
    std::vector<pugi::xml_node> content;
    for (pugi::xml_node child : body.children()) {
        if (std::string(child.name()) == "w:sectPr")
            sectionProperties = child;
        else
            content.push_back(child);
    }
    b.letter = b.original.append_child("letter");
    for (pugi::xml_node child : content) {
        b.letter.append_copy(child);
        body.remove_child(child);
    }
    long max = 0;
    collectIds(b.letter, "w:bookmarkStart", "w:id", max);
    collectIds(b.letter, "w:bookmarkEnd", "w:id", max);
    collectIds(b.letter, "wp:docPr", "id", max);
    b.idStride = max + 1;

    // The copies go where the main text was: before the section properties.
    pugi::xml_node mark = sectionProperties
                              ? body.insert_child_before("ovixian-copies", sectionProperties)
                              : body.append_child("ovixian-copies");
    std::string marked = xmlText(b.doc);
    body.remove_child(mark);
    const std::string markText = "<ovixian-copies/>";
    const size_t at = marked.find(markText);
    b.tail = marked.substr(at + markText.size());

    pugi::xml_document separator;
    pugi::xml_node properties = separator.append_child("w:p").append_child("w:pPr");
    if (sectionProperties)
        properties.append_copy(sectionProperties);
    else
        properties.append_child("w:sectPr");
    appendXml(b.separator, separator.first_child());

    // Unbuffered: a write the disk takes only in part fails where it is made, with the system's
    // reason (os::writeEvery), never later at a flush that tells none.
    if (!static_cast<QFile &>(b.text).open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw vb::FileNotWritten(b.text);
    writeText(b, marked.substr(0, at));
}

// Appends the filled copy: the copy before it ends its section with the body's
// section properties; bookmark and drawing ids move past those of earlier copies.
void appendCopy(Body &b, pugi::xml_node holder)
{
    const long shift = b.idStride * b.copies;
    if (shift > 0) {
        shiftIds(holder, "w:bookmarkStart", "w:id", shift);
        shiftIds(holder, "w:bookmarkEnd", "w:id", shift);
        shiftIds(holder, "wp:docPr", "id", shift);
    }
    std::string bytes;
    if (b.copies > 0)
        bytes = b.separator;
    for (pugi::xml_node child : holder.children())
        appendXml(bytes, child);
    writeText(b, bytes);
    ++b.copies;
}

void setText(pugi::xml_node t, const std::string &text)
{
    t.text().set(text.c_str());
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
}

// Replaces the placeholders in the paragraphs below root, across their runs; text
// boxes are left alone. An occurrence's replacement goes into the text of the run
// where it begins; the rest of it is taken out of the runs it spans.
void replacePlaceholders(pugi::xml_node root, const Placeholders &placeholders)
{
    if (placeholders.isEmpty())
        return;
    for (pugi::xpath_node px : root.select_nodes(".//w:p[not(ancestor::w:txbxContent)]")) {
        std::vector<pugi::xml_node> texts;
        for (pugi::xpath_node tx : px.node().select_nodes(".//w:t[not(ancestor::w:txbxContent)]"))
            texts.push_back(tx.node());
        if (texts.empty())
            continue;
        std::vector<QString> parts;
        parts.reserve(texts.size());
        QString whole;
        for (pugi::xml_node t : texts) {
            parts.push_back(QString::fromUtf8(t.text().get()));
            whole += parts.back();
        }
        bool changed = false;
        for (const auto &[find, replacement] : placeholders) {
            if (find.isEmpty() || !whole.contains(find))
                continue;
            // From the last occurrence back, so that earlier positions hold.
            for (qsizetype at = whole.lastIndexOf(find); at >= 0;
                 at = at >= find.size() ? whole.lastIndexOf(find, at - find.size()) : -1) {
                const qsizetype end = at + find.size();
                qsizetype from = 0; // where the part starts in the text before this replacement
                bool placed = false;
                for (QString &part : parts) {
                    const qsizetype to = from + part.size();
                    if (to > at && from < end) {
                        const qsizetype cutFrom = std::max(at, from) - from;
                        const qsizetype cutTo = std::min(end, to) - from;
                        part.replace(cutFrom, cutTo - cutFrom, placed ? QString() : replacement);
                        placed = true;
                    }
                    from = to;
                }
                whole.replace(at, find.size(), replacement);
                changed = true;
            }
        }
        if (changed)
            for (size_t i = 0; i < texts.size(); ++i)
                setText(texts[i], XmlText(parts[i]).toStdString());
    }
}

// The tables of a main text in document order, tables inside tables and text
// boxes left out.
std::vector<pugi::xml_node> tablesOf(pugi::xml_node root)
{
    std::vector<pugi::xml_node> tables;
    for (pugi::xpath_node x :
         root.select_nodes(".//w:tbl[not(ancestor::w:tbl) and not(ancestor::w:txbxContent)]"))
        tables.push_back(x.node());
    return tables;
}

// Writes the text into a cell: its first paragraph keeps its properties and the
// first run's, and holds the text alone; further paragraphs go.
void setCellText(pugi::xml_node cell, const QString &text)
{
    pugi::xml_node paragraph = cell.child("w:p");
    if (!paragraph)
        paragraph = cell.append_child("w:p");
    for (pugi::xml_node extra = paragraph.next_sibling("w:p"); extra;) {
        pugi::xml_node next = extra.next_sibling("w:p");
        cell.remove_child(extra);
        extra = next;
    }
    pugi::xml_node runProperties;
    if (pugi::xpath_node r = paragraph.select_node(".//w:r/w:rPr"))
        runProperties = r.node();
    pugi::xml_document keep;
    if (runProperties)
        runProperties = keep.append_copy(runProperties);
    std::vector<pugi::xml_node> drop;
    for (pugi::xml_node child : paragraph.children())
        if (std::string(child.name()) != "w:pPr")
            drop.push_back(child);
    for (pugi::xml_node child : drop)
        paragraph.remove_child(child);
    // An empty cell keeps its run's properties for the text a later row copy gets.
    if (!text.isEmpty() || runProperties)
        insertValueRun(paragraph, pugi::xml_node(), runProperties, text);
}

void fillTable(pugi::xml_node table, const QList<QStringList> &rows)
{
    std::vector<pugi::xml_node> tableRows;
    for (pugi::xml_node r : table.children("w:tr"))
        tableRows.push_back(r);
    if (tableRows.empty())
        notADocument(QStringLiteral("a table to fill has no rows."));
    for (int i = 0; i < rows.size(); ++i) {
        const size_t at = size_t(i) + 1;
        if (at >= tableRows.size()) {
            pugi::xml_node added = table.insert_copy_after(tableRows.back(), tableRows.back());
            // A copy of the heading row is no heading row.
            if (pugi::xml_node trPr = added.child("w:trPr"))
                trPr.remove_child("w:tblHeader");
            for (pugi::xml_node cell : added.children("w:tc"))
                setCellText(cell, QString());
            tableRows.push_back(added);
        }
        int column = 0;
        for (pugi::xml_node cell : tableRows[at].children("w:tc")) {
            if (column >= rows.at(i).size())
                break;
            setCellText(cell, rows.at(i).at(column++));
        }
    }
}

// The settings part without its link to a data source of its own.
std::string withoutMailMergeSettings(const std::string &xml)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size()))
        return xml;
    pugi::xml_node settings = doc.child("w:settings");
    if (!settings.child("w:mailMerge"))
        return xml;
    settings.remove_child("w:mailMerge");
    return xmlText(doc);
}

std::string withoutMailMergeRelationships(const std::string &xml)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size()))
        return xml;
    pugi::xml_node rels = doc.child("Relationships");
    std::vector<pugi::xml_node> drop;
    for (pugi::xml_node r : rels.children("Relationship")) {
        const std::string type = r.attribute("Type").value();
        if (type.find("/mailMerge") != std::string::npos)
            drop.push_back(r);
    }
    for (pugi::xml_node r : drop)
        rels.remove_child(r);
    return xmlText(doc);
}

void writePackage(const std::vector<PackagePart> &parts, const QString &outputPath)
{
    QString why;
    if (WritePackage(parts, outputPath, &why) != PackageWrite::Ok)
        throw vb::FileNotWritten(outputPath, why);
}

// The package with the document's main part: the copies as written, between the head and
// the tail; the template's document emptied of its main text when there are none.
void writeDocument(Body &b, std::vector<PackagePart> parts, const QString &outputPath)
{
    PackagePart *main = findPart(parts, "word/document.xml");
    if (b.copies == 0) {
        main->data = xmlText(b.doc);
        writePackage(parts, outputPath);
        return;
    }
    // A library that cannot be loaded is told before the tail goes to the copies.
    LoadPackageLibrary();
    main->data.clear();
    main->file = b.text.fileName();
    const qint64 before = b.written;
    bool flushed = false;
    try {
        writeText(b, b.tail);
        flushed = b.text.flush();
    } catch (...) {
        // A tail written in part goes too, so that the copies so far stay whole.
        b.written = before;
        b.text.resize(before);
        b.text.seek(before);
        throw;
    }
    b.written = before;
    std::optional<vb::Error> failure;
    QString why;
    if (!flushed)
        failure = vb::FileNotWritten(b.text);
    else if (WritePackage(parts, outputPath, &why) != PackageWrite::Ok)
        failure = vb::FileNotWritten(outputPath, why);
    // The tail goes again, so that copies may still be added.
    if ((!b.text.resize(before) || !b.text.seek(before)) && !failure)
        failure = vb::FileNotWritten(b.text);
    if (failure)
        throw *failure;
}

} // namespace

DocumentKind DocumentKindOf(const QString &path)
{
    // Never opened here: the merge that follows refuses it with its message.
    if (os::isOpenDataFile(path))
        return DocumentKind::Other;
    QFile file(os::checkedPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return DocumentKind::Other;
    const QByteArray head = file.read(8);
    if (head.startsWith("PK\x03\x04"))
        return DocumentKind::OpenXml;
    if (head == QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return DocumentKind::BinaryWord;
    return DocumentKind::Other;
}

QString BinaryTemplateMessage()
{
    return QStringLiteral("This letter template is a binary .doc file, which cannot be merged. "
                          "Please save it as a .docx or .dotx document and choose that file.");
}

namespace {

// The template's parts, its main document found; a template's main part becomes
// a document's, and the settings lose their link to a data source.
struct Package
{
    std::vector<PackagePart> parts;
    PackagePart *main = nullptr;
};

// The main part's content types of a template and of the document made from it: a
// macro-enabled template gives a macro-enabled document, which keeps its macros.
const std::pair<std::string, std::string> DocumentOfTemplate[] = {
    {"wordprocessingml.template.main+xml", "wordprocessingml.document.main+xml"},
    {"ms-word.template.macroEnabledTemplate.main+xml", "ms-word.document.macroEnabled.main+xml"},
};

// Whether the package's main document is macro-enabled (a .docm or .dotm).
bool macroEnabled(const PackagePart &types)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(types.data.data(), types.data.size()))
        return false;
    for (pugi::xml_node over : doc.child("Types").children("Override"))
        if (std::string_view(over.attribute("PartName").value()) == "/word/document.xml")
            return IsMacroEnabledType(over.attribute("ContentType").value());
    return false;
}

void openPackage(Package &p, const QString &templatePath)
{
    p.parts = readPackage(templatePath);
    PackagePart *types = findPart(p.parts, "[Content_Types].xml");
    p.main = findPart(p.parts, "word/document.xml");
    if (!types || !p.main)
        notADocument(QStringLiteral("it has no main document."));
    for (const auto &[templateType, documentType] : DocumentOfTemplate)
        for (size_t at = types->data.find(templateType); at != std::string::npos;
             at = types->data.find(templateType, at))
            types->data.replace(at, templateType.size(), documentType);
    if (PackagePart *settings = findPart(p.parts, "word/settings.xml"))
        settings->data = withoutMailMergeSettings(settings->data);
    if (PackagePart *rels = findPart(p.parts, "word/_rels/settings.xml.rels"))
        rels->data = withoutMailMergeRelationships(rels->data);
}

} // namespace

QString DocumentSuffixFor(const QString &templatePath)
{
    std::vector<PackagePart> parts;
    try {
        parts = readPackage(templatePath);
    } catch (const vb::Error &) {
        return QStringLiteral(".docx"); // the merge tells why it cannot read it
    }
    const PackagePart *types = findPart(parts, "[Content_Types].xml");
    return types && macroEnabled(*types) ? QStringLiteral(".docm") : QStringLiteral(".docx");
}

void MergeFormLetters(const QString &templatePath, const MergeData &data,
                      const QString &outputPath)
{
    Package p;
    openPackage(p, templatePath);
    Body b;
    loadBody(b, p.main->data);
    for (int record = 0; record < data.records.size(); ++record) {
        pugi::xml_document copy;
        pugi::xml_node holder = copy.append_copy(b.letter);
        const FieldValue value = [&](const QString &name) { return data.value(record, name); };
        fillSimpleFields(holder, value);
        fillComplexFields(holder, value);
        appendCopy(b, holder);
    }
    writeDocument(b, p.parts, outputPath);
}

QString FreeDocumentPath(const QString &folder, const QString &base, const QString &suffix)
{
    const QString start = folder + QLatin1Char('/') + base;
    QString path = start + suffix;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = start + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + suffix;
    return path;
}

QString LettersPathFor(const QString &dataFile, const QString &suffix)
{
    const QFileInfo info(dataFile);
    return FreeDocumentPath(info.absolutePath(), info.completeBaseName() + QStringLiteral(" Letters"),
                            suffix);
}

void WriteWordTemplate(const QString &path, const QByteArray &documentXml)
{
    pugi::xml_document check;
    if (!check.load_buffer(documentXml.constData(), size_t(documentXml.size())) ||
        !check.child("w:document").child("w:body"))
        notADocument(QStringLiteral("its main document cannot be read."));
    const std::vector<PackagePart> parts = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"/>)"
         R"(</Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
         R"(</Relationships>)"},
        {"word/document.xml", documentXml.toStdString()},
    };
    writePackage(parts, path);
}

struct TemplateCopies::Data
{
    Package package;
    Body body;
    Placeholders inEveryCopy;
};

TemplateCopies::TemplateCopies(const QString &templatePath, const Placeholders &inEveryCopy)
    : d(std::make_unique<Data>())
{
    d->inEveryCopy = inEveryCopy;
    openPackage(d->package, templatePath);
    loadBody(d->body, d->package.main->data);
}

TemplateCopies::~TemplateCopies() = default;

int TemplateCopies::tableCount() const
{
    return int(tablesOf(d->body.letter).size());
}

int TemplateCopies::copies() const
{
    return d->body.copies;
}

void TemplateCopies::addCopy(const Placeholders &placeholders, int table,
                             const QList<QStringList> &rows)
{
    pugi::xml_document copy;
    pugi::xml_node holder = copy.append_copy(d->body.letter);
    replacePlaceholders(holder, placeholders);
    const std::vector<pugi::xml_node> tables = tablesOf(holder);
    if (table < 1 || size_t(table) > tables.size())
        throw vb::Error(9, QStringLiteral("The document has no table number ") +
                               QString::number(table) + QLatin1Char('.'));
    fillTable(tables[size_t(table) - 1], rows);
    replacePlaceholders(holder, d->inEveryCopy);
    appendCopy(d->body, holder);
}

void TemplateCopies::save(const QString &outputPath) const
{
    writeDocument(d->body, d->package.parts, outputPath);
}

} // namespace office
