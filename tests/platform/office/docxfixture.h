/*
 * Builds zip archives on disk with libzip and reads single entries back as text, so a test can
 * hand a package to the code it tries and inspect the result. WriteWordPackage gathers the parts
 * in a map from entry name to content, and WriteZip turns that map into the file. ReadZipPart
 * opens the archive afresh for each call, so it sees what is on disk, not what another open handle
 * still holds.
 */
#pragma once

// Small word processing packages written by tests, and parts read back from them.
#include <QFile>
#include <QString>

#include <zip.h>

#include <map>
#include <string>

namespace ovix::test {

inline bool WriteZip(const QString &path, const std::map<std::string, std::string> &parts)
{
    int error = 0;
    // ZIP_TRUNCATE drops the entries of a file already at the path, so the archive holds just the
    // given parts.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const auto &[name, data] : parts) {
        // The final 0 leaves the buffer with the caller: libzip keeps the pointer and reads it in
        // zip_close. The loop must therefore bind by reference; a copy would be gone by then.
        zip_source_t *s = zip_source_buffer(zip, data.data(), data.size(), 0);
        if (zip_file_add(zip, name.c_str(), s, ZIP_FL_OVERWRITE) < 0)
            return false;
    }
    // The archive is written here, so a full disk or a bad path may show only now.
    return zip_close(zip) == 0;
}

// A part of a package, or the empty text when there is none.
inline std::string ReadZipPart(const QString &path, const char *name)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    std::string out;
    zip_stat_t st;
    // The size is the uncompressed one, which is what zip_fread delivers. A missing part, an empty
    // one and an archive that does not open all give the same empty text.
    if (zip_stat(zip, name, 0, &st) == 0) {
        zip_file_t *f = zip_fopen(zip, name, 0);
        out.resize(st.size);
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    zip_close(zip);
    return out;
}

// Put on the root of the document, header and footer, so the fragments passed in may use w:, r:
// and wp: undeclared.
constexpr const char *WordNamespaces =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")";

// A .dotx (template) or .docx package whose main document's body is `body` (its
// section properties included), with a settings part linked to a data source and,
// when given, a header part and a footer part; with macros, a .dotm or .docm.
inline bool WriteWordPackage(const QString &path, const std::string &body, bool asTemplate,
                             const std::string &header = {}, const std::string &footer = {},
                             bool macros = false)
{
    // The flags alone decide the type, not the path's extension. A template without macros gives
    // "...wordprocessingml.template.main+xml".
    const std::string type =
        macros ? (asTemplate ? "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"
                             : "application/vnd.ms-word.document.macroEnabled.main+xml")
               : std::string("application/vnd.openxmlformats-officedocument.wordprocessingml.") +
                     (asTemplate ? "template" : "document") + ".main+xml";
    // The body goes in unescaped, so it must be well-formed XML.
    std::map<std::string, std::string> parts = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/word/document.xml" ContentType=")" + type + R"("/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
        {"word/document.xml", std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document )") +
                                  WordNamespaces + "><w:body>" + body + "</w:body></w:document>"},
        {"word/settings.xml",
         R"(<?xml version="1.0"?><w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
         R"(<w:mailMerge><w:mainDocumentType w:val="formLetters"/></w:mailMerge><w:zoom w:percent="100"/></w:settings>)"},
    };
    if (!header.empty()) {
        parts["word/header1.xml"] = std::string(R"(<?xml version="1.0"?><w:hdr )") + WordNamespaces +
                                    ">" + header + "</w:hdr>";
        // The body's section properties must name "rIdH" to use this header.
        parts["word/_rels/document.xml.rels"] =
            R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rIdH" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/></Relationships>)";
    }
    if (!footer.empty())
        parts["word/footer1.xml"] = std::string(R"(<?xml version="1.0"?><w:ftr )") + WordNamespaces +
                                    ">" + footer + "</w:ftr>";
    return WriteZip(path, parts);
}

} // namespace ovix::test
