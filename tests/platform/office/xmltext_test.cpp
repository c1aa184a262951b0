#include "platform/office/docxfixture.h"
#include "platform/office/docxmerge.h"
#include "platform/office/newworkbook.h"
#include "platform/office/workbookfile.h"
#include "platform/office/xmltext.h"
#include "support/tempdir.h"
#include "tickfixture.h"

#include <QFile>

#include <gtest/gtest.h>
#include <pugixml.hpp>


namespace {

// "Ann", every control character U+0001 to U+001F, "Lee".
QString controlName()
{
    QString name = QStringLiteral("Ann");
    for (char16_t c = 1; c < 0x20; ++c)
        name += QChar(c);
    return name + QStringLiteral("Lee");
}

// What the writers make of it: tab, line feed and carriage return kept, the vertical
// tab and the form feed a blank each, the rest left out.
const QString CleanName = QStringLiteral("Ann\t\n  \rLee");

TEST(XmlTextTest, LeavesOutWhatXmlCannotHold)
{
    const struct
    {
        const char *name;
        QString text, written;
    } cases[] = {
        {"plain text as it is", QStringLiteral("O'Brien & <Co> Zoë"),
         QStringLiteral("O'Brien & <Co> Zoë")},
        {"the control characters", controlName(), CleanName},
        {"a pair of surrogates kept, halves alone left out",
         QStringLiteral("a") + QChar(0xD83D) + QChar(0xDE00) + QChar(0xD83D) + QStringLiteral("b") +
             QChar(0xDE00),
         QStringLiteral("a") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("b")},
        {"the two non-characters", QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) +
                                       QChar(0xFFFD),
         QStringLiteral("x") + QChar(0xFFFD)},
        {"empty", QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(office::XmlText(c.text), c.written) << c.name;
}

// Names from the data file holding control characters go into a new workbook, a
// template's sheet copies (cell and sheet name) and merged documents (merge fields,
// placeholders, table cells): every part of every file is still XML, and the names
// read back without the characters.
TEST(XmlTextTest, NamesWithControlCharactersLeaveEveryPartWellFormed)
{
    ovix::test::TempDir dir;
    const QString name = controlName();

    const QString fresh = dir.file(QStringLiteral("new.xlsx"));
    {
        office::NewWorkbook book(fresh);
        book.writeTitle(1, 1, name);
        book.write(3, 1, name);
        book.save();
    }
    EXPECT_EQ(ovix::test::XmlFaults(fresh), QStringList());
    office::WorkbookFile written(fresh);
    // The library writes the carriage return as its escape "_x000D_", which
    // spreadsheet programs read as the character.
    EXPECT_EQ(written.cellText(0, 3, 1), QStringLiteral("Ann\t\n  _x000D_Lee"));

    const QString templ = dir.file(QStringLiteral("tick.xltx"));
    ovix::test::WriteTickTemplate(templ, dir.path());
    const QString ticks = dir.file(QStringLiteral("ticks.xlsx"));
    {
        office::WorkbookFile book(templ);
        book.copySheet(QStringLiteral("Tick A"), QStringLiteral("Mon ") + name.left(16));
        book.setCellText(2, 5, 2, name);
        book.deleteSheet(0);
        book.saveAs(ticks);
    }
    EXPECT_EQ(ovix::test::XmlFaults(ticks), QStringList());
    office::WorkbookFile filled(ticks);
    EXPECT_EQ(filled.sheetNames().last(), QStringLiteral("Mon Ann\t\n  \r"));
    // XML reads a carriage return as a line feed.
    EXPECT_EQ(filled.cellText(1, 5, 2), QStringLiteral("Ann\t\n  \nLee"));

    const QString letter = dir.file(QStringLiteral("letter.dotx"));
    ASSERT_TRUE(ovix::test::WriteWordPackage(
        letter,
        R"(<w:p><w:fldSimple w:instr=" MERGEFIELD Name "><w:r><w:t>«Name»</w:t></w:r></w:fldSimple></w:p>)"
        R"(<w:p><w:r><w:t>&lt;&lt;Name&gt;&gt;</w:t></w:r></w:p>)"
        R"(<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>)",
        true));
    office::MergeData data;
    data.fields = QStringList{QStringLiteral("Name")};
    data.records = {QStringList{name}};
    const QString letters = dir.file(QStringLiteral("letters.docx"));
    office::MergeFormLetters(letter, data, letters);
    EXPECT_EQ(ovix::test::XmlFaults(letters), QStringList());
    office::TemplateCopies copies(letter, {{QStringLiteral("<<Name>>"), name}});
    copies.addCopy({}, 1, {{name}});
    const QString statements = dir.file(QStringLiteral("statements.docx"));
    copies.save(statements);
    EXPECT_EQ(ovix::test::XmlFaults(statements), QStringList());
    for (const QString &document : {letters, statements}) {
        pugi::xml_document doc;
        const std::string xml = ovix::test::ReadZipPart(document, "word/document.xml");
        ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
        std::string text;
        for (pugi::xpath_node t : doc.select_nodes("//w:t"))
            text += t.node().text().get();
        // The line feed is a line break of the run; the carriage return is read as a
        // line feed, as XML reads it.
        EXPECT_NE(text.find("Ann\t  \nLee"), std::string::npos) << document.toStdString();
    }
}

} // namespace
