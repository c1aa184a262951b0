/*
 * Edits an existing spreadsheet package in memory: copies, deletes, fills and activates sheets,
 * then writes the result to a path. The constructor reads the parts as raw bytes; Data::xml parses
 * one when it is first needed, and from then on the parsed document is that part's content, while
 * untouched parts are written back as read. Sheets are found through the workbook's relationships
 * and addressed by position from 0. Copying clones the parts a sheet reaches; deleting drops those
 * that no relationship reaches any more. Methods marked const parse and cache as well, so they too
 * change the shared Data.
 */
#include "workbookfile.h"
#include "package.h"
#include "xmltext.h"

#include "platform/os/datafileguard.h"
#include "platform/vb/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pugixml.hpp>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace office {

namespace {

// Declared on a copied sheet's entry by copySheet when no element above it declares the prefix of
// its id.
const char *const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char *const WorksheetType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
// saveAs gives the workbook part this type or the macro one below, which turns a template into a
// workbook.
const char *const WorkbookContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char *const MacroWorkbookContentType = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
const char *const TableContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml";

// Never returns, which lets callers go on without a break or return after it, as the constructor's
// switch does.
[[noreturn]] void notAWorkbook(const QString &why)
{
    throw vb::Error(5, QStringLiteral("The file is not a workbook that can be read: ") + why);
}

[[noreturn]] void itemNotFound()
{
    throw vb::Error(3265, QStringLiteral("Item not found in this collection."));
}

// Relationship types are compared by their end, as the part before the last word differs between
// the transitional and strict forms of the format. The size test comes first, since the
// subtraction would wrap for a text shorter than the end.
bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "xl/worksheets/sheet1.xml" gives "xl/worksheets"; a part at the package's root gives an empty
// text, which the callers take as the root.
std::string folderOf(const std::string &part)
{
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash);
}

std::string fileOf(const std::string &part)
{
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? part : part.substr(slash + 1);
}

// The place the package format fixes for a part's relationships: "xl/workbook.xml" has them in
// "xl/_rels/workbook.xml.rels", a root part "a.xml" in "_rels/a.xml.rels".
std::string relsOf(const std::string &part)
{
    const std::string folder = folderOf(part);
    return (folder.empty() ? std::string() : folder + "/") + "_rels/" + fileOf(part) + ".rels";
}

// The part a relationship's target names, from the folder of the part it belongs to.
std::string resolve(const std::string &fromFolder, const std::string &target)
{
    // Gives names in the form Data's maps use, without a leading slash. From "xl/worksheets", the
    // target "../tables/table1.xml" becomes the pieces xl, worksheets, then ".." drops worksheets,
    // leaving "xl/tables/table1.xml". A target that starts with "/" counts from the root, and a
    // ".." above the root is ignored.
    std::vector<std::string> pieces;
    std::string path = target.starts_with('/')
                           ? target.substr(1)
                           : (fromFolder.empty() ? target : fromFolder + "/" + target);
    std::stringstream in(path);
    std::string piece;
    while (std::getline(in, piece, '/')) {
        if (piece.empty() || piece == ".")
            continue;
        if (piece == "..") {
            if (!pieces.empty())
                pieces.pop_back();
            continue;
        }
        pieces.push_back(piece);
    }
    std::string out;
    for (const std::string &p : pieces)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// Raw format adds no line breaks or indents, which would otherwise become part of the sheet's
// markup.
std::string serializedXml(const pugi::xml_document &doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// The r:id attribute of an element, whatever the prefix of the relationships namespace.
pugi::xml_attribute relId(pugi::xml_node node)
{
    // The name "sheetId" has no colon and does not match. With no match the empty attribute
    // returned reads as an empty text, so callers can ask for its value without a test.
    for (pugi::xml_attribute a : node.attributes()) {
        const std::string name = a.name();
        if (name == "r:id" || (endsWith(name, ":id") && name != "xml:id"))
            return a;
    }
    return {};
}

// Counts in base 26 with digits 1 to 26 and no zero, hence the column - 1. For 28: 27 % 26 = 1
// gives B, 27 / 26 = 1 is left; 0 % 26 = 0 gives A before it, so "AB". 26 gives "Z" and stops.
std::string columnLetters(int column)
{
    std::string letters;
    while (column > 0) {
        const int r = (column - 1) % 26;
        letters.insert(letters.begin(), char('A' + r));
        column = (column - 1) / 26;
    }
    return letters;
}

// The column (from 1) of a cell reference ("AB12" gives 28).
int columnOfRef(const char *ref)
{
    // The reverse of columnLetters: A makes 1, then B makes 1 * 26 + 2 = 28. It stops at the first
    // character that is no letter, so a reference without letters gives 0.
    int column = 0;
    for (; *ref && std::isalpha(static_cast<unsigned char>(*ref)); ++ref)
        column = column * 26 + (std::toupper(static_cast<unsigned char>(*ref)) - 'A' + 1);
    return column;
}

// An apostrophe inside a quoted name is doubled: It's becomes 'It''s'! in a formula.
std::string quotedSheet(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return (QLatin1Char('\'') + q + QStringLiteral("'!")).toStdString();
}

// Whether a formula's text refers to the sheet, quoted or not.
bool refersTo(const std::string &formula, const QString &sheet)
{
    return formula.find(quotedSheet(sheet)) != std::string::npos ||
           formula.find((sheet + QLatin1Char('!')).toStdString()) != std::string::npos;
}

std::string replaceSheet(std::string formula, const QString &from, const QString &to)
{
    // The new name is written quoted even where the old one was not, since quotes are valid for
    // any sheet name and needed for one with spaces: Data!A1 copied to Q 1 becomes 'Q 1'!A1.
    const std::string target = quotedSheet(to);
    for (const std::string &old : {quotedSheet(from), (from + QLatin1Char('!')).toStdString()}) {
        for (std::size_t at = formula.find(old); at != std::string::npos;
             at = formula.find(old, at + target.size())) {
            // An unquoted name must not be the end of a longer name.
            if (old.front() != '\'' && at > 0 &&
                (std::isalnum(static_cast<unsigned char>(formula[at - 1])) ||
                 formula[at - 1] == '_' || formula[at - 1] == '\'')) {
                at += 1;
                continue;
            }
            // The search goes on behind the text put in, so a new name that contains the old one
            // is not replaced again.
            formula.replace(at, old.size(), target);
        }
    }
    return formula;
}

// The formula with its structured references to the table `from` ("from[Column]",
// "from[[#This Row],[Column]]") made references to the table `to`; names of tables
// are matched without regard to the case of their ASCII letters.
std::string replaceTable(std::string formula, const std::string &from, const std::string &to)
{
    // Lowers byte by byte, so the folded text keeps the formula's length and a place found in it
    // is the same place in the formula.
    auto fold = [](std::string text) {
        for (char &c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string folded = fold(formula);
    // The bracket limits the match to structured references; the same word elsewhere in the
    // formula stays.
    const std::string wanted = fold(from) + "[";
    // From the last back, so that the places of earlier ones hold.
    for (std::size_t at = folded.rfind(wanted); at != std::string::npos;
         at = at > 0 ? folded.rfind(wanted, at - 1) : std::string::npos) {
        // A match at the very start counts as having a space before it. A byte of 0x80 or more
        // belongs to a UTF-8 letter outside ASCII, so it too makes the match the tail of a longer
        // name.
        const unsigned char before = at > 0 ? static_cast<unsigned char>(folded[at - 1]) : ' ';
        // Not the end of a longer name.
        if (!std::isalnum(before) && before != '_' && before != '.' && before != '\\' &&
            before < 0x80)
            formula.replace(at, from.size(), to);
    }
    return formula;
}

} // namespace

// The package while it is edited. A part's content is in bytes or, once parsed, in parsed; xml
// moves it from the first to the second, and put moves it back. Parsed documents are held by
// pointer, so nodes taken from one stay valid while other parts are parsed or added, which the
// copying code relies on.
struct WorkbookFile::Data
{
    std::vector<std::string> order; // part names as read, new ones appended
    std::map<std::string, std::string> bytes;
    std::map<std::string, std::unique_ptr<pugi::xml_document>> parsed;
    std::string workbook; // the workbook part's name

    bool has(const std::string &name) const { return bytes.count(name) || parsed.count(name); }

    // Creates an empty document under a name no part has, and that part is then saved with the
    // rest. Code that must not add a part asks has first.
    pugi::xml_document &xml(const std::string &name)
    {
        auto found = parsed.find(name);
        if (found != parsed.end())
            return *found->second;
        auto doc = std::make_unique<pugi::xml_document>();
        auto text = bytes.find(name);
        if (text != bytes.end()) {
            // The extra flag keeps a text of spaces alone when it is its element's whole content,
            // such as a cell that holds one space; the default would drop it.
            if (!doc->load_buffer(text->second.data(), text->second.size(),
                                  pugi::parse_default | pugi::parse_ws_pcdata_single))
                notAWorkbook(QStringLiteral("the part %1 cannot be read.")
                                 .arg(QString::fromStdString(name)));
            // The document has its own copy of the text, so the raw bytes can go. Keeping them
            // would leave two contents for one part.
            bytes.erase(text);
        } else {
            order.push_back(name);
        }
        return *parsed.emplace(name, std::move(doc)).first->second;
    }

    // The content as it would be saved now. An unknown name gives an empty text rather than an
    // error.
    std::string text(const std::string &name) const
    {
        auto found = parsed.find(name);
        if (found != parsed.end())
            return serializedXml(*found->second);
        auto text = bytes.find(name);
        return text == bytes.end() ? std::string() : text->second;
    }

    void put(const std::string &name, std::string data)
    {
        // The parsed form would win over the new bytes in text, so it goes first. Nodes taken from
        // it are invalid afterwards.
        parsed.erase(name);
        if (!bytes.count(name))
            order.push_back(name);
        bytes[name] = std::move(data);
    }

    // Takes the part out of the package's contents alone; its relationships and content type are
    // the caller's to remove.
    void remove(const std::string &name)
    {
        takenBelow.clear();
        parsed.erase(name);
        bytes.erase(name);
        order.erase(std::remove(order.begin(), order.end(), name), order.end());
    }

    pugi::xml_node types() { return xml("[Content_Types].xml").child("Types"); }

    // Content types name parts with a leading slash, the maps here without one. The node is null
    // for a part whose type comes from its extension's default, and callers test for that.
    pugi::xml_node overrideOf(const std::string &part)
    {
        return types().find_child_by_attribute("Override", "PartName", ("/" + part).c_str());
    }

    pugi::xml_node workbookRoot() { return xml(workbook).child("workbook"); }
    pugi::xml_node workbookRels() { return xml(relsOf(workbook)).child("Relationships"); }

    // A list of handles to the live nodes: changing one changes the workbook, but the list does
    // not follow sheets added or removed later.
    std::vector<pugi::xml_node> sheets()
    {
        std::vector<pugi::xml_node> list;
        for (pugi::xml_node s : workbookRoot().child("sheets").children("sheet"))
            list.push_back(s);
        return list;
    }

    // The sheets' names and parts, in workbook order, read once and kept while the sheets
    // stay as they are: a workbook of a thousand copied sheets is written cell by cell.
    struct Listed
    {
        QString name;
        std::string part;
        // False when the sheet's id matches no relationship. Such a sheet still counts and has a
        // name; asking sheetPart for it raises.
        bool hasPart = false;
    };
    std::vector<Listed> listed;
    bool listedRead = false;

    const std::vector<Listed> &sheetList()
    {
        if (listedRead)
            return listed;
        // Each relationship by its id, the first of an id as a search for it finds it.
        std::map<std::string, std::string> targets;
        // emplace does nothing for an id already there, which is what keeps the first.
        for (pugi::xml_node rel : workbookRels().children("Relationship"))
            targets.emplace(rel.attribute("Id").value(), rel.attribute("Target").value());
        listed.clear();
        for (pugi::xml_node s : sheets()) {
            Listed sheet{QString::fromUtf8(s.attribute("name").value())};
            const auto found = targets.find(relId(s).value());
            if (found != targets.end()) {
                sheet.part = resolve(folderOf(workbook), found->second);
                sheet.hasPart = true;
            }
            listed.push_back(std::move(sheet));
        }
        listedRead = true;
        return listed;
    }

    // Must follow a removal from the workbook's sheet list, or positions and names here no longer
    // match it. copySheet appends to the list instead, which saves reading it again.
    void sheetsChanged() { listedRead = false; }

    std::string sheetPart(int index)
    {
        const std::vector<Listed> &list = sheetList();
        // Positions outside 0 to count - 1 raise here, so callers that go through this need no
        // test of their own.
        if (index < 0 || index >= int(list.size()))
            itemNotFound();
        if (!list[std::size_t(index)].hasPart)
            notAWorkbook(QStringLiteral("a sheet has no part."));
        return list[std::size_t(index)].part;
    }

    // The lowest number of each name's stem known to be taken with every one below it,
    // so that the thousandth copy does not try the 999 before it. A part removed may
    // free a number: then it is forgotten.
    std::map<std::string, int> takenBelow;

    // For "xl/worksheets/sheet1.xml" the stem is "sheet" and the ending ".xml"; with sheet1 and
    // sheet2 present the result is "xl/worksheets/sheet3.xml". The name is not reserved: it stays
    // free until the caller stores a part under it.
    std::string freeName(const std::string &like)
    {
        const std::string folder = folderOf(like);
        std::string file = fileOf(like);
        const auto dot = file.rfind('.');
        const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
        std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
        while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back())))
            stem.pop_back();
        const std::string start = (folder.empty() ? "" : folder + "/") + stem;
        // The line break keeps stem and ending apart in the key. A new entry starts at 0, which
        // max raises to 1.
        int &known = takenBelow[start + "\n" + ext];
        for (int n = std::max(known, 1);; ++n) {
            const std::string name = start + std::to_string(n) + ext;
            if (!has(name)) {
                // Stores n, not n + 1, since the caller may not use the name; the next call tests
                // n once more.
                known = n;
                return name;
            }
        }
    }

    // Copies a part under a free name of its folder, with its content type and its
    // relationships; the parts it reaches are copied too, pictures excepted (shared).
    std::string clonePart(const std::string &name)
    {
        // The copy lies in the folder of its original, so relationship targets copied with it
        // still lead to the same places until they are changed below.
        const std::string copy = freeName(name);
        put(copy, text(name));
        // A part without an entry of its own gets its type from its extension, which the copy
        // shares.
        if (pugi::xml_node over = overrideOf(name)) {
            pugi::xml_node added = types().append_copy(over);
            added.attribute("PartName").set_value(("/" + copy).c_str());
        }
        const std::string rels = relsOf(name);
        if (has(rels)) {
            put(relsOf(copy), text(rels));
            pugi::xml_node root = xml(relsOf(copy)).child("Relationships");
            for (pugi::xml_node rel : root.children("Relationship")) {
                // An external target, such as a web link, is no part of the package; the copied
                // relationship already serves.
                if (std::string(rel.attribute("TargetMode").value()) == "External")
                    continue;
                const std::string type = rel.attribute("Type").value();
                if (endsWith(type, "/image"))
                    continue;
                const std::string target = rel.attribute("Target").value();
                const std::string reached = resolve(folderOf(name), target);
                if (!has(reached))
                    continue;
                // Goes down the whole chain: a sheet's drawing is copied, then the drawing's
                // chart. Each level rewrites the targets in its own copied relationships.
                const std::string cloned = clonePart(reached);
                std::string newTarget = target;
                const auto slash = newTarget.rfind('/');
                // Changes the file name and keeps the path before it: "../drawings/drawing1.xml"
                // becomes "../drawings/drawing2.xml", right because a clone stays in its
                // original's folder.
                newTarget =
                    (slash == std::string::npos ? std::string() : newTarget.substr(0, slash + 1)) +
                    fileOf(cloned);
                rel.attribute("Target").set_value(newTarget.c_str());
            }
        }
        return copy;
    }

    // The parts of the package's tables.
    std::vector<std::string> tableParts()
    {
        // Found by content type, not by folder or file name. Tables just cloned are among them, as
        // clonePart copies their type entry; substr(1) drops the leading slash.
        std::vector<std::string> parts;
        for (pugi::xml_node over : types().children("Override"))
            if (std::string(over.attribute("ContentType").value()) == TableContentType)
                parts.push_back(std::string(over.attribute("PartName").value()).substr(1));
        return parts;
    }

    // Gives the tables of a sheet's copy (each already a part of its own) an id and a
    // name that no other table of the workbook has: the name is the copied one with
    // "_2", "_3"... after it, free among the tables and the defined names. The copy's
    // formulas that name its tables name them anew.
    void renameCopiedTables(const std::string &sheet)
    {
        // Expects the path of the copied sheet after clonePart, when its relationships already
        // lead to the cloned tables. Called with the template's path it would rename the
        // template's own tables.
        const std::string rels = relsOf(sheet);
        if (!has(rels))
            return;
        std::vector<std::string> copied;
        for (pugi::xml_node rel : xml(rels).child("Relationships").children("Relationship"))
            if (endsWith(rel.attribute("Type").value(), "/table"))
                copied.push_back(resolve(folderOf(sheet), rel.attribute("Target").value()));
        if (copied.empty())
            return;
        unsigned maxId = 0;
        // Held in lower case, because these names are the same to the spreadsheet program whatever
        // their case.
        std::set<QString> taken;
        for (const std::string &part : tableParts()) {
            pugi::xml_node table = xml(part).child("table");
            maxId = std::max(maxId, table.attribute("id").as_uint());
            taken.insert(QString::fromUtf8(table.attribute("name").value()).toLower());
            taken.insert(QString::fromUtf8(table.attribute("displayName").value()).toLower());
        }
        for (pugi::xml_node name : workbookRoot().child("definedNames").children("definedName"))
            taken.insert(QString::fromUtf8(name.attribute("name").value()).toLower());

        std::vector<std::pair<std::string, std::string>> renamed;
        for (const std::string &part : copied) {
            if (!has(part))
                continue;
            pugi::xml_node table = xml(part).child("table");
            const std::string old = table.attribute("displayName").value();
            QString name;
            // The empty name makes the loop run at least once. "Sales" gives "Sales_2", or
            // "Sales_3" when that is taken; a copy of "Sales_2" gives "Sales_2_2".
            for (int n = 2; name.isEmpty() || taken.count(name.toLower()); ++n)
                name = QString::fromStdString(old) + QStringLiteral("_") + QString::number(n);
            // Reserved at once, so that another table of the same sheet cannot get it.
            taken.insert(name.toLower());
            const std::string fresh = name.toStdString();
            table.attribute("id").set_value(++maxId);
            if (pugi::xml_attribute a = table.attribute("name"))
                a.set_value(fresh.c_str());
            table.attribute("displayName").set_value(fresh.c_str());
            renamed.emplace_back(old, fresh);
        }
        // Puts a formula's text through every rename, since one formula may name several of the
        // sheet's tables.
        auto refer = [&renamed](pugi::xml_node formula) {
            std::string text = formula.text().get();
            for (const auto &[from, to] : renamed)
                text = replaceTable(text, from, to);
            formula.text().set(text.c_str());
        };
        // Matching by local name finds the formulas whether or not the file puts a prefix on its
        // elements.
        for (pugi::xpath_node f : xml(sheet).select_nodes("//*[local-name()='f']"))
            refer(f.node());
        // A table keeps formulas of its own for calculated columns and total rows; left alone,
        // they would go on naming the template's table.
        for (const std::string &part : copied)
            if (has(part))
                for (pugi::xpath_node f :
                     xml(part).select_nodes("//*[local-name()='calculatedColumnFormula' or "
                                            "local-name()='totalsRowFormula']"))
                    refer(f.node());
    }

    // Removes every part that no relationship reaches from the package's root.
    void dropUnreached()
    {
        std::set<std::string> reached{"[Content_Types].xml", "_rels/.rels"};
        // The empty name stands for the package itself, whose relationships are in "_rels/.rels".
        // From there the walk goes to the workbook, then to its sheets, then to their drawings and
        // tables.
        std::deque<std::string> todo{""};
        while (!todo.empty()) {
            const std::string from = todo.front();
            todo.pop_front();
            const std::string rels = from.empty() ? std::string("_rels/.rels") : relsOf(from);
            if (!has(rels))
                continue;
            reached.insert(rels);
            for (pugi::xml_node rel : xml(rels).child("Relationships").children("Relationship")) {
                if (std::string(rel.attribute("TargetMode").value()) == "External")
                    continue;
                const std::string target = resolve(folderOf(from), rel.attribute("Target").value());
                // A target is queued the first time it is met, so parts that refer to each other
                // do not keep the walk going.
                if (reached.insert(target).second)
                    todo.push_back(target);
            }
        }
        // A copy, because remove takes names out of order during the loop.
        const std::vector<std::string> all = order;
        for (const std::string &name : all) {
            if (reached.count(name))
                continue;
            // An entry left behind would give a content type to a part that is not in the package.
            if (pugi::xml_node over = overrideOf(name))
                types().remove_child(over);
            remove(name);
        }
    }
};

WorkbookFile::WorkbookFile(const QString &path)
    : d(std::make_unique<Data>())
{
    QFile file(os::checkedPath(path));
    if (!file.exists())
        throw vb::Error(vb::err::FileNotFound, QStringLiteral("File not found"));
    if (!file.open(QIODevice::ReadOnly))
        throw vb::FileNotRead(path, file.errorString());
    const QByteArray content = file.readAll();
    file.close();
    // Tested before the package is read, so that the user is told how to convert the file instead
    // of getting the general message below.
    static const QByteArray binary("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (content.startsWith(binary))
        notAWorkbook(QStringLiteral("it is a binary workbook (.xls or .xlt); save it as an "
                                    ".xltx or .xlsx workbook and load that."));
    std::vector<PackagePart> parts;
    switch (ReadPackage(content, parts)) {
    case PackageRead::Ok:
        break;
    case PackageRead::NotAPackage:
        notAWorkbook(QStringLiteral("it cannot be opened as a package."));
    case PackageRead::PartUnreadable:
        notAWorkbook(QStringLiteral("a part cannot be read."));
    }
    // Kept in stored order, which saveAs follows except for the content types. No part is parsed
    // here.
    for (PackagePart &part : parts) {
        d->order.push_back(part.name);
        d->bytes[part.name] = std::move(part.data);
    }

    if (!d->has("[Content_Types].xml") || !d->has("_rels/.rels"))
        notAWorkbook(QStringLiteral("it is no spreadsheet package."));
    // The workbook's place is taken from the package's relationships, not assumed to be
    // "xl/workbook.xml".
    for (pugi::xml_node rel : d->xml("_rels/.rels").child("Relationships").children("Relationship"))
        if (endsWith(rel.attribute("Type").value(), "/officeDocument"))
            d->workbook = resolve("", rel.attribute("Target").value());
    // has comes before workbookRoot, which would create a missing part. The root test parses the
    // part and turns away packages of another kind, such as text documents, whose root element is
    // not a workbook.
    if (d->workbook.empty() || !d->has(d->workbook) || !d->workbookRoot())
        notAWorkbook(QStringLiteral("it holds no workbook."));
}

// Defined here because the pointer to Data can be deleted only where Data is complete.
WorkbookFile::~WorkbookFile() = default;

QStringList WorkbookFile::sheetNames() const
{
    QStringList names;
    for (const Data::Listed &sheet : d->sheetList())
        names << sheet.name;
    return names;
}

int WorkbookFile::sheetCount() const
{
    return int(d->sheetList().size());
}

// Gives the position the other methods take, or -1. Case is ignored, so "data" finds "Data" and
// copySheet refuses one beside the other.
int WorkbookFile::sheetIndex(const QString &name) const
{
    const std::vector<Data::Listed> &list = d->sheetList();
    for (int i = 0; i < int(list.size()); ++i)
        if (list[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Appends the copy as the last sheet, so the positions of the others hold. The steps go from the
// new parts to the relationship, the sheet entry and then the sheet's own defined names, each
// using what the step before it made.
void WorkbookFile::copySheet(const QString &source, const QString &newName)
{
    const QString sheetName = XmlText(newName);
    const int from = sheetIndex(source);
    if (from < 0)
        itemNotFound();
    // A name the spreadsheet program would not give a sheet makes a workbook it repairs:
    // one of the characters SheetNameFit replaces, or an apostrophe first or last.
    const bool unfit = SheetNameFit(sheetName) != sheetName ||
                       sheetName.startsWith(QLatin1Char('\'')) ||
                       sheetName.endsWith(QLatin1Char('\''));
    // The checks come before the first change, so a refused name leaves the workbook as it was. 31
    // characters is the longest name a sheet may have.
    if (sheetIndex(sheetName) >= 0 || sheetName.isEmpty() || sheetName.size() > 31 || unfit)
        throw vb::Error(vb::err::ApplicationDefined,
                        QStringLiteral("That name is already taken or is no sheet name: ") +
                            sheetName);
    // Taken from the workbook rather than from source, which may differ in case; replaceSheet
    // looks for the exact spelling.
    const QString sourceName = d->sheetList().at(std::size_t(from)).name;
    const std::string part = d->clonePart(d->sheetPart(from));
    d->renameCopiedTables(part);
    // A copy is never selected with its template.
    pugi::xml_document &sheet = d->xml(part);
    for (pugi::xml_node view : sheet.child("worksheet").child("sheetViews").children("sheetView"))
        view.remove_attribute("tabSelected");

    pugi::xml_node rels = d->workbookRels();
    // The lowest "rId" number no relationship has: the numbers taken, as "rId" and the
    // number written without leading zeros.
    // The lowest is at most one more than the relationships there are.
    std::size_t count = 0;
    for ([[maybe_unused]] pugi::xml_node r : rels.children("Relationship"))
        ++count;
    // Places 1 to count + 1 are enough: count relationships can take at most count of them, so one
    // is free and the search below ends inside the vector. With rId1, rId2 and rId4 the count is
    // 3, the size 5, and the number found 3.
    std::vector<bool> taken(count + 2, false);
    for (pugi::xml_node r : rels.children("Relationship")) {
        const std::string_view id = r.attribute("Id").value();
        // At most nine digits pass, so the number fits. Other ids cannot equal one written as
        // "rId" and a plain number below, and are left out.
        if (id.size() < 4 || id.size() > 12 || !id.starts_with("rId") || id[3] == '0')
            continue;
        std::size_t number = 0;
        bool digits = true;
        for (const char c : id.substr(3)) {
            digits = digits && c >= '0' && c <= '9';
            number = number * 10 + std::size_t(c - '0');
        }
        if (digits && number < taken.size())
            taken[number] = true;
    }
    std::size_t n = 1;
    while (taken[n])
        ++n;
    const std::string id = "rId" + std::to_string(n);
    pugi::xml_node rel = rels.append_child("Relationship");
    rel.append_attribute("Id") = id.c_str();
    rel.append_attribute("Type") = WorksheetType;
    std::string target = part;
    const std::string folder = folderOf(d->workbook);
    // The target is written relative to the workbook's folder: "xl/worksheets/sheet2.xml" becomes
    // "worksheets/sheet2.xml". A part outside that folder is named from the root with a leading
    // slash.
    if (!folder.empty() && target.starts_with(folder + "/"))
        target = target.substr(folder.size() + 1);
    else
        target = "/" + target;
    rel.append_attribute("Target") = target.c_str();

    pugi::xml_node sheets = d->workbookRoot().child("sheets");
    // The sheetId is an identity, not a position, and may have gaps after deletions; one more than
    // the highest is unused.
    unsigned maxId = 0;
    std::string idName = "r:id"; // as the last sheet names its relationship's id
    for (pugi::xml_node s : sheets.children("sheet"))
        maxId = std::max(maxId, s.attribute("sheetId").as_uint());
    for (pugi::xml_node s = sheets.last_child(); s; s = s.previous_sibling()) {
        if (std::string_view(s.name()) == "sheet") {
            idName = relId(s).name();
            break;
        }
    }
    pugi::xml_node added = sheets.append_child("sheet");
    added.append_attribute("name") = sheetName.toUtf8().constData();
    added.append_attribute("sheetId") = maxId + 1;
    added.append_attribute(idName.c_str()) = id.c_str();
    // A workbook may declare the id's prefix on each sheet rather than on the workbook
    // (some programs write it so): the new sheet then declares it too, or its id would
    // have an unknown prefix once the sheets that declare it are deleted.
    const std::string prefix = "xmlns:" + idName.substr(0, idName.find(':'));
    bool declared = false;
    // Looks from the sheets element up to the root, as a declaration on any of these covers the
    // new entry; one on a sibling sheet does not.
    for (pugi::xml_node n = sheets; n && !declared; n = n.parent())
        declared = bool(n.attribute(prefix.c_str()));
    if (!declared)
        added.prepend_attribute(prefix.c_str()) = RelNs;
    // Keeps the cached list in step with the entry just added; the position computed next depends
    // on it.
    if (d->listedRead)
        d->listed.push_back({sheetName, part, true});
    const int to = int(d->sheetList().size()) - 1;

    pugi::xml_node names = d->workbookRoot().child("definedNames");
    // Gathered first, so that the loop over the names does not run into the copies appended to
    // them.
    std::vector<pugi::xml_node> own;
    for (pugi::xml_node name : names.children("definedName"))
        if (name.attribute("localSheetId") && name.attribute("localSheetId").as_int() == from)
            own.push_back(name);
    for (pugi::xml_node name : own) {
        pugi::xml_node copy = names.append_copy(name);
        copy.attribute("localSheetId").set_value(to);
        copy.text().set(replaceSheet(name.text().get(), sourceName, sheetName).c_str());
    }
}

void WorkbookFile::setCellText(int sheet, qint32 row, int column, const QString &text)
{
    // The sheet limits of the format: 1048576 rows and 16384 columns, the last being XFD.
    if (row < 1 || row > 1048576 || column < 1 || column > 16384)
        throw vb::Error(vb::err::ApplicationDefined,
                        QStringLiteral("Application-defined or object-defined error"));
    pugi::xml_node ws = d->xml(d->sheetPart(sheet)).child("worksheet");
    pugi::xml_node data = ws.child("sheetData");
    // The format fixes the order of a worksheet's children: sheetData comes after cols, which
    // comes after sheetFormatPr.
    if (!data)
        data = ws.insert_child_after("sheetData", ws.child("cols") ? ws.child("cols")
                                                                   : ws.child("sheetFormatPr"));
    pugi::xml_node rowNode;
    // The first row behind the wanted one. Rows must stay in rising order: with rows 1, 3 and 7,
    // writing row 5 stops at 7 and inserts before it.
    pugi::xml_node before;
    for (pugi::xml_node r : data.children("row")) {
        const long long at = r.attribute("r").as_llong();
        if (at == row) {
            rowNode = r;
            break;
        }
        if (at > row) {
            before = r;
            break;
        }
    }
    if (!rowNode) {
        rowNode = before ? data.insert_child_before("row", before) : data.append_child("row");
        rowNode.append_attribute("r") = row;
    }
    const std::string ref = columnLetters(column) + std::to_string(row);
    pugi::xml_node cell;
    pugi::xml_node next;
    for (pugi::xml_node c : rowNode.children("c")) {
        // Compared as numbers, since as text "AA1" would come before "B1".
        const int at = columnOfRef(c.attribute("r").value());
        if (at == column) {
            cell = c;
            break;
        }
        if (at > column) {
            next = c;
            break;
        }
    }
    if (!cell) {
        cell = next ? rowNode.insert_child_before("c", next) : rowNode.append_child("c");
        cell.append_attribute("r") = ref.c_str();
        // An empty cell takes the row's style, else its column's.
        std::string style;
        // A row's style number applies to its empty cells only when the row is marked
        // customFormat.
        if (rowNode.attribute("customFormat").as_bool())
            style = rowNode.attribute("s").value();
        else
            for (pugi::xml_node col : ws.child("cols").children("col"))
                if (col.attribute("min").as_int() <= column &&
                    column <= col.attribute("max").as_int())
                    style = col.attribute("style").value();
        // Style 0 is the default a cell has without the attribute.
        if (!style.empty() && style != "0")
            cell.append_attribute("s") = style.c_str();
    }
    // Drops the old value and a formula, if there was one. The style is an attribute and stays.
    while (cell.first_child())
        cell.remove_child(cell.first_child());
    cell.remove_attribute("t");
    // The text goes into the cell itself, so the shared strings, which other cells point into,
    // need no change.
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node t = cell.append_child("is").append_child("t");
    // Without this, spaces at the start or end of the text may be dropped when the file is opened.
    t.append_attribute("xml:space") = "preserve";
    t.text().set(CellText(text).toUtf8().constData());
}

// Gives the stored content, not what the sheet shows. A row or cell that is not there gives an
// empty text, but a bad sheet position raises.
QString WorkbookFile::cellText(int sheet, qint32 row, int column) const
{
    pugi::xml_node ws = d->xml(d->sheetPart(sheet)).child("worksheet");
    const std::string ref = columnLetters(column) + std::to_string(row);
    pugi::xml_node cell;
    for (pugi::xml_node r : ws.child("sheetData").children("row")) {
        if (r.attribute("r").as_llong() != row)
            continue;
        cell = r.find_child_by_attribute("c", "r", ref.c_str());
        break;
    }
    if (!cell)
        return {};
    // A text with mixed formatting is split into runs, each with a t element: the runs "Ab" and
    // "cd" give "Abcd".
    auto joined = [](pugi::xml_node holder) {
        std::string all;
        for (pugi::xpath_node t : holder.select_nodes(".//t"))
            all += t.node().text().get();
        return QString::fromUtf8(all.c_str());
    };
    const std::string type = cell.attribute("t").value();
    if (type == "inlineStr")
        return joined(cell.child("is"));
    const std::string value = cell.child("v").text().get();
    // Here v holds a position from 0 in the shared string table, not the text. A position past the
    // table's end gives an empty text.
    if (type == "s") {
        for (pugi::xml_node rel : d->workbookRels().children("Relationship")) {
            if (!endsWith(rel.attribute("Type").value(), "/sharedStrings"))
                continue;
            const std::string part =
                resolve(folderOf(d->workbook), rel.attribute("Target").value());
            int i = 0;
            const int wanted = std::stoi(value);
            for (pugi::xml_node si : d->xml(part).child("sst").children("si"))
                if (i++ == wanted)
                    return joined(si);
        }
        return {};
    }
    // For a number this is its stored form, for a formula its last computed result; a date comes
    // out as its serial number.
    return QString::fromUtf8(value.c_str());
}

void WorkbookFile::deleteSheet(int sheet)
{
    const std::vector<pugi::xml_node> list = d->sheets();
    if (sheet < 0 || sheet >= int(list.size()))
        itemNotFound();
    // Name and id are read before the node goes, as both are needed after it: the id for the
    // relationship, the name for the defined names.
    const QString name = QString::fromUtf8(list[std::size_t(sheet)].attribute("name").value());
    const std::string id = relId(list[std::size_t(sheet)]).value();
    pugi::xml_node root = d->workbookRoot();
    root.child("sheets").remove_child(list[std::size_t(sheet)]);
    d->sheetsChanged();
    pugi::xml_node rels = d->workbookRels();
    rels.remove_child(rels.find_child_by_attribute("Relationship", "Id", id.c_str()));

    pugi::xml_node names = root.child("definedNames");
    std::vector<pugi::xml_node> gone;
    for (pugi::xml_node n : names.children("definedName")) {
        pugi::xml_attribute local = n.attribute("localSheetId");
        // Names tied to a sheet follow the positions: when sheet 1 of 0, 1 and 2 goes, names of 1
        // go, those of 2 become 1 and those of 0 stay. A name of the whole workbook goes if its
        // formula refers to the deleted sheet.
        if (local && local.as_int() == sheet)
            gone.push_back(n);
        else if (local && local.as_int() > sheet)
            local.set_value(local.as_int() - 1);
        else if (!local && refersTo(n.text().get(), name))
            gone.push_back(n);
    }
    // Done after the loop, which would lose its place if the node it stands on were removed.
    for (pugi::xml_node n : gone)
        names.remove_child(n);
    if (names && !names.first_child())
        root.remove_child(names);

    // The calculation chain names cells by sheet: the spreadsheet program rebuilds it.
    std::vector<pugi::xml_node> chains;
    for (pugi::xml_node rel : rels.children("Relationship"))
        if (endsWith(rel.attribute("Type").value(), "/calcChain"))
            chains.push_back(rel);
    // Removing the relationship is enough; dropUnreached then takes the part and its type entry.
    for (pugi::xml_node rel : chains)
        rels.remove_child(rel);

    for (pugi::xml_node view : root.child("bookViews").children("workbookView")) {
        // These are positions from before the deletion and could point past the last sheet.
        // Without them the first sheet is the active one.
        view.remove_attribute("activeTab");
        view.remove_attribute("firstSheet");
    }
    // Has to come last, when the relationships to the sheet and the chain are gone. A picture
    // shared with another sheet is still reached and stays.
    d->dropUnreached();
}

void WorkbookFile::activateSheet(int sheet)
{
    const int count = int(d->sheets().size());
    if (sheet < 0 || sheet >= count)
        itemNotFound();
    // Visits all sheets, not just the chosen one: a second sheet left selected would be grouped
    // with it, and typing in one would change both.
    for (int i = 0; i < count; ++i) {
        pugi::xml_node views = d->xml(d->sheetPart(i)).child("worksheet").child("sheetViews");
        bool first = true;
        for (pugi::xml_node view : views.children("sheetView")) {
            view.remove_attribute("tabSelected");
            // Just the first view is marked. A sheet without a sheetViews element gets no mark.
            if (i == sheet && first)
                view.prepend_attribute("tabSelected") = "1";
            first = false;
        }
    }
    for (pugi::xml_node view : d->workbookRoot().child("bookViews").children("workbookView")) {
        view.remove_attribute("firstSheet");
        view.remove_attribute("activeTab");
        // 0 is the default, so the attribute is left out for the first sheet.
        if (sheet > 0)
            view.append_attribute("activeTab") = sheet;
    }
}

// Decided by the content type, not by the name of the file read: a macro-enabled template gives
// ".xlsm". A workbook part without a type entry gives ".xlsx".
QString WorkbookFile::savedSuffix() const
{
    const pugi::xml_node over = d->overrideOf(d->workbook);
    return IsMacroEnabledType(over.attribute("ContentType").value()) ? QStringLiteral(".xlsm")
                                                                      : QStringLiteral(".xlsx");
}

void WorkbookFile::saveAs(const QString &path) const
{
    // A workbook, not a template.
    if (pugi::xml_node over = d->overrideOf(d->workbook)) {
        // Each of the two types leads savedSuffix to the same answer as before, so saving again
        // changes nothing.
        over.attribute("ContentType")
            .set_value(savedSuffix() == QLatin1String(".xlsm") ? MacroWorkbookContentType
                                                               : WorkbookContentType);
    }
    // The document's list of sheet titles would tell of sheets no longer there.
    if (d->has("docProps/app.xml")) {
        // The first child is the root element, since the parser leaves out the XML declaration.
        pugi::xml_node props = d->xml("docProps/app.xml").first_child();
        props.remove_child("HeadingPairs");
        props.remove_child("TitlesOfParts");
    }

    std::vector<PackagePart> out;
    // Put first in the archive, wherever it stood when read. The loop then skips it, or it would
    // be written twice.
    out.push_back({"[Content_Types].xml", d->text("[Content_Types].xml")});
    for (const std::string &name : d->order)
        if (name != "[Content_Types].xml")
            out.push_back({name, d->text(name)});

    QString why;
    if (WritePackage(out, path, &why) != PackageWrite::Ok)
        throw vb::FileNotWritten(path, why);
}

QStringList WorkbookFile::partNames() const
{
    QStringList names;
    for (const std::string &name : d->order)
        names << QString::fromStdString(name);
    return names;
}

// A part already parsed comes back serialized, so its bytes may differ from the file's though its
// content is the same. An unknown name gives an empty array.
QByteArray WorkbookFile::part(const QString &name) const
{
    return QByteArray::fromStdString(d->text(name.toStdString()));
}

// Replaces one character by one, so "Q1/Q2" becomes "Q1-Q2" and the length stays. It neither
// shortens a name nor touches apostrophes; copySheet tests those itself and refuses a name that
// this would change.
QString WorkbookFile::SheetNameFit(const QString &name)
{
    QString fit = name;
    for (QChar &ch : fit)
        if (QStringLiteral("\\/?*[]:").contains(ch))
            ch = QLatin1Char('-');
    return fit;
}

} // namespace office
