/*
 * Runs the CSV reader and writer, the letter merge and the template copies on files made on the
 * spot, then checks what comes out. CSV text goes through ParseCsv or ReadDataFile into a
 * MergeData, which meets a template in MergeFormLetters; TemplateCopies instead collects filled
 * copies one call at a time until it is saved. The resulting package is opened again with libzip
 * and its XML compared as text, so a change in how the writer spells an element can fail a test
 * even where the meaning is the same. Some tests also list the folder they write to, so a stray
 * file there changes the result. Failures are expected as vb::Error, and an ADD_FAILURE directly
 * after a call that must throw catches the case where it returns.
 */
#include "platform/office/csv.h"
#include "platform/office/docxfixture.h"
#include "platform/office/docxmerge.h"
#include "platform/os/ownedfiles.h"
#include "platform/vb/error.h"
#include "support/filesizelimit.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <map>
#include <string>

namespace {

using office::CsvField;
using office::ParseCsv;

// A value gains quotes when it holds the separator, a quote or a line break, and stays bare
// otherwise, also when it is empty. A quote inside is doubled: Ann "Jo" Lee is written with four
// quotes around Jo and one at each end, six in all.
TEST(CsvTest, QuotesOnlyWhatNeedsIt)
{
    const struct
    {
        const char *value, *written;
    } cases[] = {
        {"Smith", "Smith"},
        {"", ""},
        {"12 High St, Unit 3", "\"12 High St, Unit 3\""},
        {"Ann \"Jo\" Lee", "\"Ann \"\"Jo\"\" Lee\""},
        {"line1\r\nline2", "\"line1\r\nline2\""},
        {"Zoë", "Zoë"},
    };
    // The table holds UTF-8 bytes, so both sides are decoded before they are compared; the ë in
    // Zoë is two bytes there but one QChar.
    for (const auto &c : cases)
        EXPECT_EQ(CsvField(QString::fromUtf8(c.value)), QString::fromUtf8(c.written)) << c.value;
}

TEST(CsvTest, ReadsBackWhatItWrites)
{
    // One value for each thing that can go wrong on the way back: a separator, quotes, a line
    // break inside a field, a null string and a letter outside ASCII.
    const QStringList values{QStringLiteral("Ann"), QStringLiteral("12 High St, Unit 3"),
                             QStringLiteral("say \"hi\""), QStringLiteral("a\r\nb"),
                             QString(), QStringLiteral("Zoë")};
    // Below the header stand the written line, an empty line and a short line that ends in a bare
    // line feed. That gives three records: the last line break ends record 2 and starts no fourth
    // one, and both kinds of line end are taken in one text.
    const QString text = QStringLiteral("A,B,C,D,E,F\r\n") + office::CsvLine(values) +
                         QStringLiteral("\r\n\r\nx,y\n");
    // The three bytes in front are the UTF-8 byte order mark. Were it kept as text, the first
    // column would not equal "A" and the check of the fields would fail.
    const office::MergeData data = ParseCsv("\xEF\xBB\xBF" + text.toUtf8());
    EXPECT_EQ(data.fields, (QStringList{"A", "B", "C", "D", "E", "F"}));
    ASSERT_EQ(data.records.size(), 3);
    // The fifth value went in as a null QString and may come back as an empty one; Qt compares the
    // two as equal.
    EXPECT_EQ(data.records[0], values);
    EXPECT_TRUE(data.records[1].isEmpty()); // an empty line is an empty record
    // Record 2 is x,y, with only two of the six columns filled. The lower-case "b" finds column B,
    // the second, so the value is y.
    EXPECT_EQ(data.value(2, QStringLiteral("b")), QStringLiteral("y"));
    // A column the record is too short for gives an empty string, and so does a column the header
    // doesn't have; neither is an error.
    EXPECT_EQ(data.value(1, QStringLiteral("A")), QString());
    EXPECT_EQ(data.value(0, QStringLiteral("Missing")), QString());
}

// A data file that cannot be read is told by its name and the system's reason, by either
// reader; a missing one as not found.
TEST(CsvTest, ADataFileThatCannotBeReadIsToldByItsNameAndTheSystemsReason)
{
    ovix::test::TempDir dir;
    const struct
    {
        QString path;
        long number;
        // The text is compared whole. A folder exists but does not open as a file, so it is told
        // as error 75 with the reason in brackets, while a path with nothing at it gets the plain
        // text of its own error.
        QString told;
    } cases[] = {
        {dir.path(), 75,
         QStringLiteral("Path/File access error: '%1' could not be read (file to open is a "
                        "directory)")
             .arg(dir.path())},
        {dir.file("none.csv"), vb::err::FileNotFound, QStringLiteral("File not found")},
    };
    // The lambdas give both readers one call type that returns nothing, so the loop below can run
    // each path through each reader: two paths and two readers, four calls.
    const std::function<void(const QString &)> readers[] = {
        [](const QString &path) { office::ReadCsvFile(path); },
        [](const QString &path) { office::ReadDataFile(path); },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        for (const auto &read : readers) {
            try {
                read(c.path);
                ADD_FAILURE() << "read";
            } catch (const vb::Error &e) {
                EXPECT_EQ(e.number(), c.number);
                EXPECT_EQ(e.description(), c.told);
            }
        }
    }
}

// A small letter template: a simple field, a complex field with its formatted
// result, and a field that is no merge field.
class DocxMergeTest : public ::testing::Test
{
protected:
    // Writes a package with one entry for each element of the map. An ASSERT in here returns from
    // this helper alone: the failure is recorded, but the calling test goes on.
    void writeZip(const QString &path, const std::map<std::string, std::string> &parts)
    {
        int error = 0;
        // With both flags the archive is created when it is missing and emptied when it is there,
        // so no entry of an earlier file at the path is left in it.
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_TRUE(zip);
        for (const auto &[name, data] : parts) {
            // The last argument, 0, leaves the buffer with the caller, and libzip reads it only
            // when zip_close writes the archive. The strings must therefore live until then; they
            // do, as data refers into the caller's map and not to a copy made in the loop.
            zip_source_t *s = zip_source_buffer(zip, data.data(), data.size(), 0);
            ASSERT_GE(zip_file_add(zip, name.c_str(), s, ZIP_FL_OVERWRITE), 0);
        }
        ASSERT_EQ(zip_close(zip), 0);
    }
    // Gives the unpacked bytes of one entry. An empty string comes back both when the archive does
    // not open and when it has no such entry, so the result alone does not tell the two apart.
    std::string readPart(const QString &path, const char *name)
    {
        int error = 0;
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!zip)
            return {};
        std::string out;
        zip_stat_t st;
        if (zip_stat(zip, name, 0, &st) == 0) {
            zip_file_t *f = zip_fopen(zip, name, 0);
            // The size in the entry's record is the uncompressed one, so the string can be given
            // its full length first and filled by a single read.
            out.resize(st.size);
            zip_fread(f, out.data(), st.size);
            zip_fclose(f);
        }
        zip_close(zip);
        return out;
    }
    // The part's system and external file attributes.
    std::pair<int, quint32> attributes(const QString &path, const char *name)
    {
        int error = 0;
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        // Failures have marks of their own in the first value: -1 when the archive does not open,
        // 255 when the entry is not found or its attributes cannot be read.
        if (!zip)
            return {-1, 0};
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        const zip_int64_t index = zip_name_locate(zip, name, 0);
        if (index < 0 || zip_file_get_external_attributes(zip, zip_uint64_t(index), 0, &system,
                                                          &attributes) != 0)
            system = 0xff;
        zip_close(zip);
        return {system, attributes};
    }
    // Writes a small package and returns its path. The flag decides only the content type of the
    // main part, and the name's extension is taken as given, so the caller has to keep the two in
    // step.
    QString makeTemplate(const QString &name, bool dotx)
    {
        // Set into the content type below, this gives "wordprocessingml.template.main+xml" or
        // "wordprocessingml.document.main+xml"; the main text is the same for both.
        const std::string type = dotx ? "template" : "document";
        // The result of the first field is bold and that of the second italic, so a test can see
        // whether a merged value keeps the run formatting of the field it replaces.
        const std::string body =
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
            R"(<w:p><w:r><w:t xml:space="preserve">Dear </w:t></w:r>)"
            R"(<w:fldSimple w:instr=" MERGEFIELD FirstName "><w:r><w:rPr><w:b/></w:rPr><w:t>«FirstName»</w:t></w:r></w:fldSimple>)"
            R"(<w:r><w:t>,</w:t></w:r></w:p>)"
            R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
            R"(<w:r><w:instrText xml:space="preserve"> MERGEFIELD  Address \* MERGEFORMAT </w:instrText></w:r>)"
            R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)"
            R"(<w:r><w:rPr><w:i/></w:rPr><w:t>«Address»</w:t></w:r>)"
            R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)"
            R"(<w:r><w:t xml:space="preserve"> on </w:t></w:r>)"
            R"(<w:fldSimple w:instr=" DATE \@ &quot;d MMMM yyyy&quot; "><w:r><w:t>today</w:t></w:r></w:fldSimple></w:p>)"
            R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>)";
        const QString path = dir.path() + QLatin1Char('/') + name;
        // The settings hold one element that the merge has to take out, mailMerge, and one that it
        // has to leave, zoom. Tests that look for both can tell an edited settings part from a
        // dropped one.
        writeZip(path,
                 {{"[Content_Types].xml",
                   R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                   R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                   R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.)" +
                       type + R"(.main+xml"/></Types>)"},
                  {"_rels/.rels",
                   R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                   R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
                  {"word/document.xml", body},
                  {"word/settings.xml",
                   R"(<?xml version="1.0"?><w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                   R"(<w:mailMerge><w:mainDocumentType w:val="formLetters"/></w:mailMerge><w:zoom w:percent="100"/></w:settings>)"}});
        return path;
    }
    // googletest builds a new fixture object for each test, so a test starts with a folder of its
    // own and can count the files in it.
    ovix::test::TempDir dir;
};

TEST_F(DocxMergeTest, WritesOneLetterPerRecord)
{
    // Both rounds write to the same letters.docx, so the second merge also has to replace a
    // document that is already there.
    for (bool dotx : {false, true}) {
        SCOPED_TRACE(dotx ? "dotx" : "docx");
        const QString tmpl = makeTemplate(dotx ? "letter.dotx" : "letter.docx", dotx);
        // Three records: Ann with a comma in the address, the empty line, and a name with XML's
        // special characters whose address holds a line break.
        office::MergeData data = ParseCsv(
            "FirstName,Address\r\nAnn,\"1 Bay Rd, Cove\"\r\n\r\nBo & <Co>,\"Line 1\r\nLine 2\"\r\n");
        const QString out = dir.path() + "/letters.docx";
        office::MergeFormLetters(tmpl, data, out);

        const QString doc = QString::fromStdString(readPart(out, "word/document.xml"));
        EXPECT_FALSE(doc.contains("MERGEFIELD"));
        EXPECT_FALSE(doc.contains(QString::fromUtf8("«")));
        // The empty record gets a letter too, with nothing in its fields, so the count is three
        // and not two.
        EXPECT_EQ(doc.count("Dear "), 3);
        // Each letter a section of its own, with the template's page size.
        EXPECT_EQ(doc.count(R"(<w:br w:type="page"/>)"), 0);
        // Three letters need two breaks between them, each with its own copy of the section
        // properties, and the third set is the one that closes the body.
        EXPECT_EQ(doc.count("<w:sectPr>"), 3);
        EXPECT_EQ(doc.count(R"(<w:pgSz w:w="11906" w:h="16838"/>)"), 3);
        // The field's wrapper is gone and its result run stands alone, still bold. The text
        // element gains xml:space="preserve", which keeps blanks at either end of a value.
        EXPECT_TRUE(doc.contains(R"(<w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">Ann</w:t></w:r>)"))
            << doc.toStdString();
        EXPECT_TRUE(doc.contains(R"(<w:rPr><w:i/></w:rPr><w:t xml:space="preserve">1 Bay Rd, Cove</w:t>)"));
        EXPECT_TRUE(doc.contains("Bo &amp; &lt;Co&gt;"));
        // One CR LF in the value becomes one line break element between two text elements of the
        // same run; it neither counts as two breaks nor starts a paragraph.
        EXPECT_TRUE(doc.contains(R"(Line 1</w:t><w:br/><w:t xml:space="preserve">Line 2)"));
        // The date field is no merge field and stays.
        EXPECT_EQ(doc.count("DATE"), 3);
        // The letters keep their order.
        EXPECT_LT(doc.indexOf("Ann"), doc.indexOf("Bo &amp;"));

        const std::string types = readPart(out, "[Content_Types].xml");
        // Holds for both rounds: a template's main part is given the document type, and a
        // document's keeps it.
        EXPECT_NE(types.find("wordprocessingml.document.main+xml"), std::string::npos);
        EXPECT_EQ(types.find("template"), std::string::npos);
        const std::string settings = readPart(out, "word/settings.xml");
        EXPECT_EQ(settings.find("mailMerge"), std::string::npos);
        EXPECT_NE(settings.find("zoom"), std::string::npos);
        // Nothing beside it: the partial copy took its name.
        EXPECT_EQ(QDir(dir.path()).entryList({"letters*"}, QDir::Files),
                  QStringList{"letters.docx"});
    }
}

TEST_F(DocxMergeTest, RefusesWhatIsNoDocumentAndKeepsTheOldOutput)
{
    const QString out = dir.path() + "/letters.docx";
    QFile keep(out);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("old");
    keep.close();

    const QString binary = dir.path() + "/letter.doc";
    QFile b(binary);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // Eight bytes and 504 zeros, 512 in all, are enough for DocumentKindOf to report BinaryWord;
    // no readable document is needed behind them.
    b.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'));
    b.close();
    EXPECT_EQ(office::DocumentKindOf(binary), office::DocumentKind::BinaryWord);
    EXPECT_EQ(office::DocumentKindOf(makeTemplate("t.docx", false)), office::DocumentKind::OpenXml);
    // A path with no file is answered with Other and does not throw; it is the merge that reports
    // the missing file.
    EXPECT_EQ(office::DocumentKindOf(dir.path() + "/none.docx"), office::DocumentKind::Other);

    const struct
    {
        // A file that exists but is of the wrong kind is refused with 5, a missing one with 53.
        QString path;
        long number;
    } cases[] = {{binary, 5}, {dir.path() + "/none.docx", 53}};
    for (const auto &c : cases) {
        try {
            // The data is empty on purpose of the call: with no letters to write, the template
            // still has to be examined and refused.
            office::MergeFormLetters(c.path, {}, out);
            ADD_FAILURE() << "merged " << c.path.toStdString();
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), c.number);
        }
        // Read back after each refusal, so the old output must outlive both kinds and not just the
        // last one.
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old");
    }
}

// A document that cannot be written, or a template that cannot be read, is told by the file's
// name and the system's reason; a document at the name stays as it was, nothing left beside it.
TEST_F(DocxMergeTest, AFileNotWrittenOrReadIsToldByItsNameAndTheSystemsReason)
{
    const QString tmpl = makeTemplate("letter.dotx", true);
    const QString kept = dir.path() + "/kept.docx";
    QFile old(kept);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QString folder = dir.path() + "/folder.docx";
    // This folder serves twice below, once as the name to write to and once as the template to
    // read.
    ASSERT_TRUE(QDir().mkdir(folder));
    const office::MergeData letters = ParseCsv("FirstName,Address\r\nAnn,Bay Rd\r\n");
    // Both values go into one arg call, so a "%2" that happened to stand in the path would not be
    // taken for the second place.
    const auto written = [](const QString &path, const char *why) {
        return QStringLiteral("Path/File access error: '%1' could not be written (%2)")
            .arg(path, QString::fromUtf8(why));
    };
    const struct
    {
        const char *name;
        QString templ, out;
        office::MergeData data;
        // The largest file size, in bytes, allowed during the merge. Going past it fails the write
        // with "File too large", which is why the cases of a filling disk expect that reason.
        rlim_t limit;
        QString told;
    } cases[] = {
        {"a folder that is not there", tmpl, dir.path() + "/none/letters.docx", letters,
         RLIM_INFINITY, written(dir.path() + "/none/letters.docx", "No such file or directory")},
        {"a folder at the name", tmpl, folder, letters, RLIM_INFINITY,
         written(folder, "Is a directory")},
        {"a disk that fills, with letters", tmpl, kept, letters, 600,
         written(kept, "File too large")},
        {"a disk that fills, without letters",
         tmpl,
         kept,
         {},
         600,
         written(kept, "File too large")},
        {"a template that is a folder", folder, kept, letters, RLIM_INFINITY,
         QStringLiteral("Path/File access error: '%1' could not be read (%2)")
             .arg(folder, QStringLiteral("file to open is a directory"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The object lives in the try block alone, so it is destroyed before the handler runs
            // and before the files are read back below.
            ovix::test::FileSizeLimit full(c.limit);
            office::MergeFormLetters(c.templ, c.data, c.out);
            ADD_FAILURE() << "merged";
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), 75);
            EXPECT_EQ(e.description(), c.told);
        }
        // Checked after every case, also where the merge was aimed at another name: no failure may
        // touch this document.
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old");
        // Only files are asked for, so folder.docx is not in the list, and they come sorted by
        // name. A partial copy left behind by a failed merge would show here as a third entry.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  QStringList({"kept.docx", "letter.dotx"}));
    }
}

// A letter template with fields of every kind: simple, complex, a complex one whose
// instruction is split over runs, a name with an underscore for a column with a
// blank; a bookmark and a drawing whose ids must stay unique; a first-page header.
constexpr const char *LetterBody =
    R"(<w:p><w:bookmarkStart w:id="0" w:name="Top"/><w:r><w:t xml:space="preserve">Dear </w:t></w:r>)"
    R"(<w:fldSimple w:instr=" MERGEFIELD First_Name "><w:r><w:t>«First_Name»</w:t></w:r></w:fldSimple>)"
    R"(<w:bookmarkEnd w:id="0"/></w:p>)"
    R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
    R"(<w:r><w:instrText xml:space="preserve"> MERGE</w:instrText></w:r>)"
    R"(<w:r><w:instrText xml:space="preserve">FIELD "Parents_Name" </w:instrText></w:r>)"
    R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>«Parents_Name»</w:t></w:r>)"
    R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)"
    R"(<w:r><w:drawing><wp:inline><wp:docPr id="1" name="Logo"/></wp:inline></w:drawing></w:r></w:p>)"
    R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
    R"(<w:r><w:instrText> MERGEFIELD City </w:instrText></w:r>)"
    R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>«City»</w:t></w:r>)"
    R"(<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)"
    R"(<w:sectPr><w:headerReference w:type="first" r:id="rIdH"/><w:titlePg/></w:sectPr>)";

// Letters more than the disk takes are told with the system's reason, also where the disk took
// part of a write; no document is left.
TEST_F(DocxMergeTest, LettersTheDiskTakesOnlyPartOfAreToldWithTheSystemsReason)
{
    const QString tmpl = makeTemplate("letter.dotx", true);
    QByteArray csv = "FirstName,Address\r\n";
    // A merged letter takes a few hundred bytes of XML, so 400 of them come to far more than the
    // 40000 bytes allowed below. The failure thus comes with many letters already made, unlike the
    // limit of 600 in the test before.
    for (int i = 0; i < 400; ++i)
        csv += "Ann,Bay Rd\r\n";
    const QString out = dir.path() + "/letters.docx";
    try {
        // Set after the template was written, so the limit meets the merge and not the making of
        // its input.
        ovix::test::FileSizeLimit full(40000);
        office::MergeFormLetters(tmpl, ParseCsv(csv), out);
        ADD_FAILURE() << "merged";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number(), 75);
        // Only the end of the text is compared, so the check holds whatever path the message
        // names.
        EXPECT_TRUE(
            e.description().endsWith(QStringLiteral(" could not be written (File too large)")))
            << e.description().toStdString();
    }
    // There was no document at this name before, so nothing at all may be there now.
    EXPECT_FALSE(QFile::exists(out));
}

// Runs one template with the same data in two file formats. The fields First_Name and Parents_Name
// have to find the columns "First Name" and "Parents Name", so the lookup must treat an underscore
// and a blank alike.
TEST_F(DocxMergeTest, MergesEachLetterAsASectionWithUniqueIds)
{
    const QString tmpl = dir.path() + "/letter.dotx";
    ASSERT_TRUE(ovix::test::WriteWordPackage(tmpl, LetterBody, true,
                                             "<w:p><w:r><w:t>Bay Swim</w:t></w:r></w:p>"));
    // The same three letters from a ";" file (a value holding a quoted ";") and a
    // "," file.
    const struct
    {
        // Each format needs its own quoting. "Lee; Jo" is quoted only where ";" separates, while
        // the city is quoted in both files because it holds quotes itself. Cy has no parents'
        // name, which must leave that field empty and not shift Ayr into it.
        const char *name, *text;
    } files[] = {
        {"semi.txt", "First Name;Parents Name;City\r\nAnn;\"Lee; Jo\";Cove\r\nBo;Di;\"Bay, \"\"North\"\"\"\r\nCy;;Ayr\r\n"},
        {"comma.csv", "First Name,Parents Name,City\r\nAnn,Lee; Jo,Cove\r\nBo,Di,\"Bay, \"\"North\"\"\"\r\nCy,,Ayr\r\n"},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const QString data = dir.path() + "/" + f.name;
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.text);
        file.close();
        // No separator is handed over, so the values come out right only if the reader finds it
        // from the file.
        const office::MergeData merge = office::ReadDataFile(data);
        ASSERT_EQ(merge.records.size(), 3);
        const QString out = office::LettersPathFor(data);
        office::MergeFormLetters(tmpl, merge, out);

        const QString doc = QString::fromStdString(readPart(out, "word/document.xml"));
        EXPECT_FALSE(doc.contains("MERGEFIELD")) << doc.toStdString();
        // A quote in element text may stand as it is or as an entity, and both are valid XML, so
        // either spelling is accepted.
        for (const char *value : {"Ann", "Lee; Jo", "Cove", "Bo", "Bay, &quot;North&quot;", "Ayr"})
            EXPECT_TRUE(doc.contains(QString::fromUtf8(value)) || doc.contains(QString::fromUtf8(value).replace("&quot;", "\""))) << value;
        // The angle brackets tie the search to a whole text element, so letters inside a longer
        // word are not taken for the name.
        EXPECT_LT(doc.indexOf("Ann"), doc.indexOf(">Bo<"));
        EXPECT_LT(doc.indexOf(">Bo<"), doc.indexOf("Ayr"));
        // A section per letter, each with the first-page header.
        EXPECT_EQ(doc.count("<w:sectPr>"), 3);
        EXPECT_EQ(doc.count(R"(<w:headerReference w:type="first" r:id="rIdH"/><w:titlePg/>)"), 3);
        // Ids unique over the letters.
        for (const char *pattern : {"<w:bookmarkStart w:id=\"(\\d+)\"", "<w:bookmarkEnd w:id=\"(\\d+)\"",
                                    "<wp:docPr id=\"(\\d+)\""}) {
            // Counted twice: three matches show that each letter has its element, and three after
            // removing duplicates show that no id repeats. Were the template's id copied as it is,
            // the second count would be 1.
            QStringList ids;
            for (const QRegularExpressionMatch &m : QRegularExpression(pattern).globalMatch(doc))
                ids << m.captured(1);
            EXPECT_EQ(ids.size(), 3) << pattern;
            ids.removeDuplicates();
            EXPECT_EQ(ids.size(), 3) << pattern;
        }
        // A document, not a template, without a data source of its own.
        EXPECT_NE(readPart(out, "[Content_Types].xml").find("document.main+xml"), std::string::npos);
        EXPECT_EQ(readPart(out, "word/settings.xml").find("mailMerge"), std::string::npos);
        // The header is compared byte for byte with the template's: the merge works on the main
        // text and passes this part through.
        EXPECT_EQ(readPart(out, "word/header1.xml"), readPart(tmpl, "word/header1.xml"));
    }
    // The output names: beside each data file, the next free name after a first.
    EXPECT_TRUE(QFile::exists(dir.path() + "/semi Letters.docx"));
    // The loop left a document at the first name for each data file, so both functions now have to
    // answer with "(2)".
    EXPECT_EQ(office::LettersPathFor(dir.path() + "/semi.txt"), dir.path() + "/semi Letters (2).docx");
    EXPECT_EQ(office::FreeDocumentPath(dir.path(), "comma Letters"), dir.path() + "/comma Letters (2).docx");
}

// Each kind of template gives the document kind the word processor opens under the
// name given: a macro-enabled template or document a macro-enabled document (".docm",
// its content type, its macro project kept), a plain one a plain ".docx"; the letters'
// names and the statements' take that extension. No template type is left.
TEST_F(DocxMergeTest, AMacroEnabledTemplateGivesAMacroEnabledDocument)
{
    // The main type is what the template declares, the document type what the output has to
    // declare. The two are equal where the input is a document already.
    const struct
    {
        const char *name, *mainType, *suffix, *documentType;
    } cases[] = {
        {"plain.dotx", "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
         ".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"},
        {"plain.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
         ".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"},
        {"macro.dotm", "application/vnd.ms-word.template.macroEnabledTemplate.main+xml", ".docm",
         "application/vnd.ms-word.document.macroEnabled.main+xml"},
        {"macro.docm", "application/vnd.ms-word.document.macroEnabled.main+xml", ".docm",
         "application/vnd.ms-word.document.macroEnabled.main+xml"},
    };
    // The merge has only to carry these bytes over unchanged, so their content is of no matter to
    // the test.
    const std::string project = "macro project stand-in";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString tmpl = dir.path() + "/" + c.name;
        // The type that the merge must change stands in the Override for the main part. The
        // Default for "bin" and the relationship tie the macro project to the document.
        writeZip(tmpl,
                 {{"[Content_Types].xml",
                   std::string(R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                               R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                               R"(<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/>)"
                               R"(<Override PartName="/word/document.xml" ContentType=")") +
                       c.mainType + R"("/></Types>)"},
                  {"_rels/.rels",
                   R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                   R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
                  {"word/document.xml",
                   R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                   R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
                   R"(<w:p><w:fldSimple w:instr=" MERGEFIELD Name "><w:r><w:t>«Name»</w:t></w:r></w:fldSimple></w:p>)"
                   R"(<w:sectPr/></w:body></w:document>)"},
                  {"word/_rels/document.xml.rels",
                   R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                   R"(<Relationship Id="rIdV" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/></Relationships>)"},
                  {"word/vbaProject.bin", project}});

        // The suffix is found first and handed on, because the two naming functions below get a
        // folder or data path and never see the template.
        const QString suffix = office::DocumentSuffixFor(tmpl);
        EXPECT_EQ(suffix, QString::fromLatin1(c.suffix));
        // No file is made at this path: the letters' name is worked out from the path alone.
        const QString data = dir.path() + "/names.txt";
        const QString out = office::LettersPathFor(data, suffix);
        EXPECT_EQ(out, dir.path() + "/names Letters" + c.suffix);
        EXPECT_EQ(office::FreeDocumentPath(dir.path(), "Statements", suffix),
                  dir.path() + "/Statements" + c.suffix);
        office::MergeFormLetters(tmpl, ParseCsv("Name\r\nAnn\r\n"), out);
        const std::string types = readPart(out, "[Content_Types].xml");
        EXPECT_NE(types.find(std::string("ContentType=\"") + c.documentType + "\""), std::string::npos)
            << types;
        // Without its first letter the word matches both "template" and the "Template" inside
        // "macroEnabledTemplate".
        EXPECT_EQ(types.find("emplate"), std::string::npos) << types;
        EXPECT_EQ(readPart(out, "word/vbaProject.bin"), project);
        EXPECT_NE(readPart(out, "word/document.xml").find(">Ann<"), std::string::npos);
        // Two cases share each suffix. If the document stayed, the second one of a pair would be
        // given "names Letters (2)" and the check of the name would fail.
        QFile::remove(out);
    }
    // A file that cannot be read names no macro document: the merge tells why.
    EXPECT_EQ(office::DocumentSuffixFor(dir.path() + "/none.dotm"), ".docx");
}

TEST(CsvTest, TheSeparatorIsGivenOrTakenFromTheHeader)
{
    EXPECT_EQ(CsvField("a;b", QLatin1Char(';')), "\"a;b\"");
    // What needs quotes depends on the separator in use: with ";" a comma is plain text, and so
    // "1,5" stays bare in the line below too.
    EXPECT_EQ(CsvField("a,b", QLatin1Char(';')), "a,b");
    EXPECT_EQ(office::CsvLine({"O'Brien; <b>", "x\"y", "1,5"}, QLatin1Char(';')),
              "\"O'Brien; <b>\";\"x\"\"y\";1,5");
    // Only the header line counts: in the first two texts the other character stands in the data
    // and is ignored. In the third the semicolon is inside a quoted name, so the comma wins, and
    // an empty text falls back to the comma.
    const struct
    {
        const char *text;
        char separator;
    } cases[] = {
        {"A;B\r\n1,2;3\r\n", ';'},
        {"A,B\r\n1;2,3\r\n", ','},
        {"\"A;x\",B\r\n", ','},
        {"", ','},
    };
    for (const auto &c : cases)
        EXPECT_EQ(office::HeaderSeparator(c.text), QLatin1Char(c.separator)) << c.text;
    const office::MergeData data = ParseCsv("Parents Name;Home_Phone\r\nLee;\"1;2\"\r\n", QLatin1Char(';'));
    // Names match without regard to case and with underscore and blank as equals, in both
    // directions: "parents_name" finds "Parents Name", and "Home Phone" finds "Home_Phone".
    EXPECT_EQ(data.value(0, "parents_name"), "Lee");
    EXPECT_EQ(data.value(0, "Home Phone"), "1;2");
}

// A statement template: a heading table, the transaction table (heading row and one
// empty row), a third table; placeholders split over runs, one in a text box, one
// in the header.
constexpr const char *CopiesBody =
    R"(<w:p><w:r><w:t>To &lt;&lt;Cust</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>omerName&gt;</w:t></w:r><w:r><w:t>&gt;, &lt;&lt;Centre&gt;&gt;!</w:t></w:r></w:p>)"
    R"(<w:p><w:r><w:drawing><wp:anchor><w:txbxContent><w:p><w:r><w:t>&lt;&lt;CustomerName&gt;&gt;</w:t></w:r></w:p></w:txbxContent></wp:anchor></w:drawing></w:r></w:p>)"
    R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Head</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
    R"(<w:tbl><w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc><w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Date</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>What</w:t></w:r></w:p></w:tc></w:tr>)"
    R"(<w:tr><w:tc><w:p><w:pPr><w:jc w:val="right"/></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>x</w:t></w:r></w:p><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>)"
    R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Foot</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
    R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/></w:sectPr>)";

TEST_F(DocxMergeTest, CopiesFillTheirOwnTableAndPlaceholdersOfTheMainText)
{
    const QString tmpl = dir.path() + "/Sample statement.dotx";
    ASSERT_TRUE(ovix::test::WriteWordPackage(tmpl, CopiesBody, true,
                                             "<w:p><w:r><w:t>&lt;&lt;CustomerName&gt;&gt;</w:t></w:r></w:p>"));
    // Values given here go into every copy; those passed to addCopy are for that copy alone. The
    // centre is therefore named once and still turns up in both.
    office::TemplateCopies copies(tmpl, {{"<<Centre>>", "Bay"}});
    EXPECT_EQ(copies.tableCount(), 3);
    // Tables are numbered from 1, so 2 is the transaction table. It has one empty row and three
    // are needed, so two more have to be made; the last row gives a text for only one of the two
    // cells.
    copies.addCopy({{"<<CustomerName>>", "Ann & <Co>"}}, 2, {{"1/3", "Opening"}, {"2/3", "Charge"}, {"3/3"}});
    copies.addCopy({{"<<CustomerName>>", "Bo"}}, 2, {{"1/3", "Opening"}});
    EXPECT_EQ(copies.copies(), 2);
    try {
        // The template has three tables, so number 4 is refused with error 9. The counts checked
        // below, such as two heads and two feet, also show that the refused call adds no copy to
        // the document.
        copies.addCopy({}, 4, {});
        ADD_FAILURE() << "filled a fourth table";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number(), 9);
    }
    const QString out = dir.path() + "/statements.docx";
    copies.save(out);

    const QString doc = QString::fromStdString(readPart(out, "word/document.xml"));
    // Left in the text boxes alone.
    EXPECT_EQ(doc.count("Cust"), 2) << doc.toStdString();
    EXPECT_EQ(doc.count("<w:txbxContent><w:p><w:r><w:t>&lt;&lt;CustomerName&gt;&gt;"), 2);
    // The placeholder starts in the first run, goes on in the bold one and ends in the third. The
    // value goes where it starts, the bold run stays with empty text, and the third keeps what
    // follows the placeholder, with its own one filled: ", Bay!".
    EXPECT_TRUE(doc.contains(R"(<w:t xml:space="preserve">To Ann &amp; &lt;Co&gt;</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve"></w:t></w:r><w:r><w:t xml:space="preserve">, Bay!</w:t>)"));
    EXPECT_TRUE(doc.contains("To Bo"));
    // The header is one part shared by all copies and could not hold a name for each, so its
    // placeholder stays unfilled.
    EXPECT_EQ(readPart(out, "word/header1.xml").find("CustomerName") != std::string::npos, true);
    // The first copy's transaction table: its own row used first, then rows copied
    // from the last one, not heading rows; the other tables untouched.
    EXPECT_EQ(doc.count("<w:tr>"), 2 + 4 + 2 + 2);
    // One heading row for each copy; a row copied from the heading would raise this number.
    EXPECT_EQ(doc.count("<w:tblHeader/>"), 2);
    // The three rows of the first copy and the one of the second keep the right alignment and the
    // italics of the template's empty row.
    EXPECT_EQ(doc.count(R"(<w:tc><w:p><w:pPr><w:jc w:val="right"/></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">)"), 4);
    // These two positions bound the first copy, so a row filled into the wrong copy shows up by
    // its place.
    const qsizetype first = doc.indexOf("Ann"), second = doc.indexOf("To Bo");
    for (const char *text : {">1/3<", ">2/3<", ">3/3<", ">Charge<"}) {
        EXPECT_GT(doc.indexOf(text), first) << text;
        EXPECT_LT(doc.indexOf(text), second) << text;
    }
    // The same text was given to both copies, so its last occurrence has to lie in the second.
    EXPECT_GT(doc.lastIndexOf(">1/3<"), second);
    EXPECT_EQ(doc.count(">Head<"), 2);
    EXPECT_EQ(doc.count(">Foot<"), 2);
    EXPECT_EQ(doc.count(">x<"), 0);
}

} // namespace

namespace {

// The letters' main document exactly: each letter's copy of the main text after the one
// before, a section break with the template's section properties between them, ids past
// the earlier letters'; with no section properties, and with no records.
TEST_F(DocxMergeTest, WritesTheMainDocumentExactly)
{
    // The start of the main part, with the namespaces the helper writes, has to come through the
    // merge unchanged, as the comparison below covers the part from its first byte to its last.
    const std::string head =
        R"(<?xml version="1.0"?><w:document )" + std::string(ovix::test::WordNamespaces) + ">";
    const QString letter = dir.path() + "/letter.dotx";
    ASSERT_TRUE(ovix::test::WriteWordPackage(letter, LetterBody, true, "<w:p/>"));
    const QString bare = dir.path() + "/bare.dotx";
    // This main text has no section properties, so the merge finds none to repeat between letters
    // or to put at the end.
    ASSERT_TRUE(ovix::test::WriteWordPackage(
        bare,
        R"(<w:p><w:r><w:t>Hi </w:t></w:r><w:fldSimple w:instr=" MERGEFIELD City "><w:r><w:t>x</w:t>)"
        R"(</w:r></w:fldSimple></w:p>)",
        true));
    // The second record ends in an empty city, and its parents' value holds a line break; the
    // expected text has an empty run for the one and a break element for the other.
    const office::MergeData two =
        ParseCsv("First Name,Parents Name,City\r\nAnn,Lee; Jo,Cove\r\nBo & <Co>,\"Di\r\nX\",\r\n");
    // A header line alone gives columns but no records.
    const office::MergeData none = ParseCsv("First Name\r\n");
    // The ids in the letter template are 0 for the bookmark and 1 for the drawing, so the second
    // letter's move up by two, to 2 and 3, and the bookmark's start and end move together. Without
    // section properties the break is an empty sectPr and none closes the body. With no records
    // only the template's own section properties remain, or an empty body.
    const struct
    {
        const QString &tmpl;
        const office::MergeData &data;
        std::string body;
    } cases[] = {
        {letter, two,
         R"(<w:body><w:p><w:bookmarkStart w:id="0" w:name="Top"/><w:r>)"
         R"(<w:t xml:space="preserve">Dear </w:t></w:r><w:r><w:t xml:space="preserve">Ann</w:t>)"
         R"(</w:r><w:bookmarkEnd w:id="0"/></w:p><w:p><w:r><w:t xml:space="preserve">Lee; Jo</w:t>)"
         R"(</w:r><w:r><w:drawing><wp:inline><wp:docPr id="1" name="Logo"/></wp:inline></w:drawing>)"
         R"(</w:r></w:p><w:p><w:r><w:t xml:space="preserve">Cove</w:t></w:r></w:p><w:p><w:pPr>)"
         R"(<w:sectPr><w:headerReference w:type="first" r:id="rIdH"/><w:titlePg/></w:sectPr></w:pPr>)"
         R"(</w:p><w:p><w:bookmarkStart w:id="2" w:name="Top"/><w:r>)"
         R"(<w:t xml:space="preserve">Dear </w:t></w:r><w:r>)"
         R"(<w:t xml:space="preserve">Bo &amp; &lt;Co&gt;</w:t></w:r><w:bookmarkEnd w:id="2"/></w:p>)"
         R"(<w:p><w:r><w:t xml:space="preserve">Di</w:t><w:br/><w:t xml:space="preserve">X</w:t>)"
         R"(</w:r><w:r><w:drawing><wp:inline><wp:docPr id="3" name="Logo"/></wp:inline></w:drawing>)"
         R"(</w:r></w:p><w:p><w:r><w:t xml:space="preserve"></w:t></w:r></w:p><w:sectPr>)"
         R"(<w:headerReference w:type="first" r:id="rIdH"/><w:titlePg/></w:sectPr></w:body>)"},
        {bare, two,
         R"(<w:body><w:p><w:r><w:t>Hi </w:t></w:r><w:r><w:t xml:space="preserve">Cove</w:t></w:r>)"
         R"(</w:p><w:p><w:pPr><w:sectPr/></w:pPr></w:p><w:p><w:r><w:t>Hi </w:t></w:r><w:r>)"
         R"(<w:t xml:space="preserve"></w:t></w:r></w:p></w:body>)"},
        {letter, none,
         R"(<w:body><w:sectPr><w:headerReference w:type="first" r:id="rIdH"/><w:titlePg/></w:sectPr>)"
         R"(</w:body>)"},
        {bare, none, R"(<w:body/>)"},
    };
    for (const auto &c : cases) {
        const QString out = dir.path() + "/out.docx";
        office::MergeFormLetters(c.tmpl, c.data, out);
        EXPECT_EQ(readPart(out, "word/document.xml"), head + c.body + "</w:document>");
        // Stored as the other parts are, whichever way it was written.
        EXPECT_EQ(attributes(out, "word/document.xml"), attributes(out, "[Content_Types].xml"));
    }
}

// The copies wait in a file of the temporary folder that carries this running copy's
// mark, so that a start after a copy ended during a merge deletes it; it goes with the
// copies.
TEST_F(DocxMergeTest, TheCopiesWaitInAFileOfThisRunningCopy)
{
    const QString tmpl = dir.path() + "/Sample statement.dotx";
    ASSERT_TRUE(ovix::test::WriteWordPackage(tmpl, CopiesBody, true, "<w:p/>"));
    // This is the system's temporary folder and not the fixture's. The test counts on no other
    // file of this pattern being there, as it expects exactly one and later none.
    const QDir temp(QDir::tempPath());
    const QStringList pattern{QStringLiteral("ovixian-document-*.xml")};
    {
        // The block sets the life of the copies: the file is looked for while they exist, and
        // again after the closing brace has destroyed them.
        office::TemplateCopies copies(tmpl, {{"<<Centre>>", "Bay"}});
        copies.addCopy({{"<<CustomerName>>", "Ann"}}, 2, {});
        // Named on the disk once the document is written from it.
        copies.save(dir.path() + "/out.docx");
        const QStringList waiting = temp.entryList(pattern, QDir::Files);
        ASSERT_EQ(waiting.size(), 1);
        // The mark is looked up in the same folder the copies use; it must not be empty, or the
        // check of the file's name would prove nothing.
        const QString mark = os::runningMarkIn(QDir::tempPath());
        ASSERT_FALSE(mark.isEmpty());
        EXPECT_TRUE(waiting.first().startsWith("ovixian-document-" + mark + "-")) << waiting.first().toStdString();
    }
    EXPECT_EQ(temp.entryList(pattern, QDir::Files), QStringList());
}

// Copies added after the document was saved go into the next save.
TEST_F(DocxMergeTest, CopiesGoOnAfterASave)
{
    const QString tmpl = dir.path() + "/Sample statement.dotx";
    ASSERT_TRUE(ovix::test::WriteWordPackage(tmpl, CopiesBody, true, "<w:p/>"));
    office::TemplateCopies copies(tmpl, {{"<<Centre>>", "Bay"}});
    copies.addCopy({{"<<CustomerName>>", "Ann"}}, 2, {});
    const QString first = dir.path() + "/first.docx", second = dir.path() + "/second.docx";
    copies.save(first);
    copies.addCopy({{"<<CustomerName>>", "Bo"}}, 2, {});
    copies.save(second);
    const std::string one = readPart(first, "word/document.xml");
    const std::string two = readPart(second, "word/document.xml");
    // What closes the document after the last copy. A save has to write it to the output without
    // adding it to the collected copies, or the next copy would land behind the end of the body.
    const std::string tail =
        R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/></w:sectPr></w:body></w:document>)";
    ASSERT_TRUE(one.ends_with(tail)) << one;
    // Cut the tail off the first document and the rest, its one copy, has to be the exact
    // beginning of the second.
    ASSERT_TRUE(two.ends_with(tail)) << two;
    // The second holds the first's copy, a section break and the new copy.
    EXPECT_EQ(two.substr(0, one.size() - tail.size()), one.substr(0, one.size() - tail.size()));
    EXPECT_EQ(QString::fromStdString(two).count(">To Ann<"), 1);
    EXPECT_EQ(QString::fromStdString(two).count(">To Bo<"), 1);
    EXPECT_EQ(QString::fromStdString(two).count(">, Bay!<"), 2);
    // One set is in the break between the two copies and one at the end of the body.
    EXPECT_EQ(QString::fromStdString(two).count("<w:sectPr>"), 2);
}

} // namespace
