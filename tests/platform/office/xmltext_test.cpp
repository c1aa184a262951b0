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
#include <xlsxwriter.h>

#include <set>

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
        {"the two non-characters",
         QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xFFFD),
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

// A workbook whose sheet holds a table, with a formula of the sheet and a calculated
// column naming it.
QString writeTableTemplate(const QString &path)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Tick T");
    worksheet_write_string(sheet, 0, 0, "Name", nullptr);
    worksheet_write_string(sheet, 0, 1, "Score", nullptr);
    lxw_table_column name{}, score{}, twice{};
    name.header = const_cast<char *>("Name");
    score.header = const_cast<char *>("Score");
    twice.header = const_cast<char *>("Twice");
    twice.formula = const_cast<char *>("=Ticks[[#This Row],[Score]]*2");
    lxw_table_column *columns[] = {&name, &score, &twice, nullptr};
    lxw_table_options options{};
    options.name = const_cast<char *>("Ticks");
    options.columns = columns;
    worksheet_add_table(sheet, 0, 0, 4, 2, &options);
    worksheet_write_formula(sheet, 6, 1, "=SUM(Ticks[Score])+SUM(OtherTicks[Score])", nullptr);
    workbook_define_name(book, "Ticks_2", "='Tick T'!$A$1");
    workbook_close(book);
    return path;
}

TEST(WorkbookFileTest, EachCopyOfASheetHasATableOfItsOwn)
{
    ovix::test::TempDir dir;
    office::WorkbookFile book(writeTableTemplate(dir.file(QStringLiteral("table.xlsx"))));
    book.copySheet(QStringLiteral("Tick T"), QStringLiteral("Monday"));
    book.copySheet(QStringLiteral("Tick T"), QStringLiteral("Tuesday"));
    book.deleteSheet(0);
    const QString out = dir.file(QStringLiteral("out.xlsx"));
    book.saveAs(out);
    EXPECT_EQ(ovix::test::PackageFaults(out), QStringList());
    EXPECT_EQ(ovix::test::XmlFaults(out), QStringList());

    office::WorkbookFile saved(out);
    const QStringList tables = saved.partNames().filter(QStringLiteral("xl/tables/"));
    ASSERT_EQ(tables.size(), 2);
    std::set<std::string> ids, names;
    for (const QString &part : tables) {
        pugi::xml_document doc;
        const QByteArray xml = saved.part(part);
        ASSERT_TRUE(doc.load_buffer(xml.constData(), std::size_t(xml.size())));
        const pugi::xml_node table = doc.child("table");
        ids.insert(table.attribute("id").value());
        names.insert(table.attribute("name").value());
        EXPECT_STREQ(table.attribute("name").value(), table.attribute("displayName").value());
        // The calculated column names its own table.
        const std::string formula =
            doc.select_node("//calculatedColumnFormula").node().text().get();
        EXPECT_EQ(formula,
                  std::string(table.attribute("name").value()) + "[[#This Row],[Score]]*2");
    }
    EXPECT_EQ(ids.size(), 2u);
    // Free of each other and of the defined name "Ticks_2".
    EXPECT_EQ(names, (std::set<std::string>{"Ticks_3", "Ticks_4"}));
    // Each sheet reaches its own table part, and its formulas name its own table.
    std::set<QString> reached;
    for (const QString &part : saved.partNames().filter(QStringLiteral("xl/worksheets/_rels/"))) {
        pugi::xml_document rels;
        const QByteArray xml = saved.part(part);
        rels.load_buffer(xml.constData(), std::size_t(xml.size()));
        for (pugi::xml_node rel : rels.child("Relationships").children("Relationship"))
            if (QString::fromUtf8(rel.attribute("Type").value()).endsWith(QLatin1String("/table")))
                reached.insert(QString::fromUtf8(rel.attribute("Target").value()));
    }
    EXPECT_EQ(reached.size(), 2u);
    QStringList sums;
    for (const QString &part : saved.partNames().filter(QStringLiteral("xl/worksheets/sheet"))) {
        pugi::xml_document sheet;
        const QByteArray xml = saved.part(part);
        sheet.load_buffer(xml.constData(), std::size_t(xml.size()));
        for (pugi::xpath_node f : sheet.select_nodes("//f")) {
            const QString formula = QString::fromUtf8(f.node().text().get());
            EXPECT_FALSE(formula.contains(QLatin1String("(Ticks[")) ||
                         formula.startsWith(QLatin1String("Ticks[")))
                << formula.toStdString();
            if (formula.startsWith(QLatin1String("SUM(")))
                sums << formula;
        }
    }
    sums.sort();
    EXPECT_EQ(sums, (QStringList{QStringLiteral("SUM(Ticks_3[Score])+SUM(OtherTicks[Score])"),
                                 QStringLiteral("SUM(Ticks_4[Score])+SUM(OtherTicks[Score])")}));
}

} // namespace
