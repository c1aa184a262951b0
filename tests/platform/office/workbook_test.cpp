/*
 * Tests the writing of new workbooks and the copying, changing and saving of template sheets,
 * mostly by saving into a temporary folder and opening the result again. Values are compared as
 * cellText gives them, and the raw XML of a part is parsed where the stored type, style or width
 * matters. Sheet places count from zero, rows and columns from one. The fixture's "Tick A" and
 * "Tick B" hold places 0 and 1, so the first copy stands at 2 until a sheet is deleted. Failures
 * are expected as vb::Error, checked by number and often by text.
 */
#include "platform/office/docxmerge.h"
#include "platform/office/newworkbook.h"
#include "platform/office/package.h"
#include "platform/office/workbookfile.h"
#include "platform/os/systemlibrary.h"
#include "platform/vb/currency.h"
#include "platform/vb/error.h"
#include "support/filesizelimit.h"
#include "support/restore.h"
#include "support/tempdir.h"
#include "tickfixture.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

using office::NewWorkbook;
using office::WorkbookFile;

// Compares a template's bytes before and after it was worked on, without keeping the whole file
// for a failure message.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The cell element of a saved sheet, by reference.
pugi::xml_node cellOf(pugi::xml_document &sheet, const char *ref)
{
    // Searches the rows depth first and gives the first cell with this reference. Where there is
    // none, the node is empty: it tests false and its attributes read as empty strings.
    return sheet.child("worksheet").child("sheetData").find_node([ref](pugi::xml_node n) {
        return std::string(n.name()) == "c" && std::string(n.attribute("r").value()) == ref;
    });
}

TEST(NewWorkbookTest, EachValueKeepsItsTypeAndColumnsFitTheirText)
{
    ovix::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("out.xlsx"));
    // Holds an apostrophe, markup and something that already looks escaped, so that a missing
    // escape and a doubled one both change the text read back.
    const QString odd = QStringLiteral("O'Brien; <b>&amp; #1");
    {
        // The book's scope ends before the file is opened again, so the checks below rest on what
        // reached the disk.
        NewWorkbook book(path);
        book.writeTitle(1, 1, QStringLiteral("Title"));
        book.write(3, 1, odd);
        book.write(3, 2, 12.5);
        book.write(4, 1, QVariant::fromValue(vb::Currency::fromRaw(1234567))); // 123.4567
        book.write(4, 2, QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
        book.write(5, 1, QVariant());
        book.write(5, 2, 42);
        book.fitColumns(1, 2);
        book.save();
    }
    // The sheet of a new workbook is at place 0. Row 2 was never written and reads as empty, just
    // as the null value in row 5 does.
    WorkbookFile read(path);
    EXPECT_EQ(read.cellText(0, 1, 1), QStringLiteral("Title"));
    EXPECT_EQ(read.cellText(0, 2, 1), QString());
    EXPECT_EQ(read.cellText(0, 3, 1), odd);
    EXPECT_EQ(read.cellText(0, 3, 2), QStringLiteral("12.5"));
    EXPECT_EQ(read.cellText(0, 4, 1), QStringLiteral("123.4567"));
    // The stored serial is given, not the date as shown; midnight adds no fraction.
    EXPECT_EQ(read.cellText(0, 4, 2), QStringLiteral("46091")); // 10 March 2026 as a serial
    EXPECT_EQ(read.cellText(0, 5, 1), QString());
    EXPECT_EQ(read.cellText(0, 5, 2), QStringLiteral("42"));

    pugi::xml_document sheet;
    const QByteArray xml = read.part(QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(sheet.load_buffer(xml.constData(), std::size_t(xml.size())));
    // Numbers, amounts and dates are numbers (no text type); the date has a date format.
    for (const char *ref : {"B3", "A4", "B4", "B5"})
        EXPECT_STREQ(cellOf(sheet, ref).attribute("t").value(), "") << ref;
    // A null value leaves no cell element at all, not an element without content.
    EXPECT_FALSE(cellOf(sheet, "A5"));
    pugi::xml_document styles;
    const QByteArray st = read.part(QStringLiteral("xl/styles.xml"));
    styles.load_buffer(st.constData(), std::size_t(st.size()));
    // The s attribute is a place, counted from zero, in the list of cell formats, so the loop
    // counts its way to that entry.
    const int dateStyle = cellOf(sheet, "B4").attribute("s").as_int();
    int i = 0;
    pugi::xml_node xf;
    for (pugi::xml_node x : styles.child("styleSheet").child("cellXfs").children("xf"))
        if (i++ == dateStyle)
            xf = x;
    // The numFmts list holds custom formats, so this also asks that the date's format be one of
    // the workbook's own and not a built-in number.
    const std::string numFmtId = xf.attribute("numFmtId").value();
    EXPECT_TRUE(std::string(styles.child("styleSheet")
                                .child("numFmts")
                                .find_child_by_attribute("numFmt", "numFmtId", numFmtId.c_str())
                                .attribute("formatCode")
                                .value())
                    .find("yyyy") != std::string::npos);
    // The title is Arial bold 12.
    const int titleStyle = cellOf(sheet, "A1").attribute("s").as_int();
    // Two steps lead to the font: the cell's style picks an entry of cellXfs, and that entry's
    // fontId picks a font, again counted from zero.
    i = 0;
    for (pugi::xml_node x : styles.child("styleSheet").child("cellXfs").children("xf"))
        if (i++ == titleStyle)
            xf = x;
    i = 0;
    pugi::xml_node font;
    for (pugi::xml_node f : styles.child("styleSheet").child("fonts").children("font"))
        if (i++ == xf.attribute("fontId").as_int())
            font = f;
    EXPECT_STREQ(font.child("name").attribute("val").value(), "Arial");
    EXPECT_TRUE(font.child("b"));
    EXPECT_STREQ(font.child("sz").attribute("val").value(), "12");
    // Column A holds the longest text (20 characters), column B a date.
    const pugi::xml_node cols = sheet.child("worksheet").child("cols");
    // The element is found by the first column it covers. Columns A and B need an element each, as
    // a shared one would leave the search for "2" without a result and a width of 0.
    const double widthA =
        cols.find_child_by_attribute("col", "min", "1").attribute("width").as_double();
    const double widthB =
        cols.find_child_by_attribute("col", "min", "2").attribute("width").as_double();
    // With 20 characters the width must be at least 20 and under 24: room for the text and little
    // more. Ten is the length of a date such as 10/03/2026.
    EXPECT_GE(widthA, odd.size());
    EXPECT_LT(widthA, odd.size() + 4);
    EXPECT_GE(widthB, 10);
}

// On a machine whose locale writes a decimal comma (German), the file still holds numbers
// with a point, in cells and in column widths: "12,5" is no number to the spreadsheet
// program. The machine's locale is the program's again once the book is written.
TEST(NewWorkbookTest, NumbersAreWrittenWithAPointWhateverTheMachinesLocale)
{
    // A null locale asks for the current one without changing it. The answer is copied because a
    // later setlocale call may overwrite the text it points to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ovix::test::Restore restore;
    // Registered before the locale changes, so it is in place for the skip and for a failed
    // assertion, which both leave the test early.
    restore.undo([before] { std::setlocale(LC_NUMERIC, before.c_str()); });
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "the machine has no German locale (de_DE.UTF-8)";
    ovix::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("out.xlsx"));
    {
        NewWorkbook book(path);
        book.write(1, 1, 12.5);
        book.write(2, 1, QVariant::fromValue(vb::Currency::fromRaw(1234567))); // 123.4567
        book.write(2, 2, QStringLiteral("A text of some length"));
        book.fitColumns(1, 2);
        book.save();
    }
    // Asked before the test puts the locale back itself; otherwise it would not show that the book
    // left the comma in force.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    // The reading below runs in the usual locale, so a comma found there can come from the writing
    // alone.
    std::setlocale(LC_NUMERIC, before.c_str());

    WorkbookFile read(path);
    EXPECT_EQ(read.cellText(0, 1, 1), QStringLiteral("12.5"));
    EXPECT_EQ(read.cellText(0, 2, 1), QStringLiteral("123.4567"));
    pugi::xml_document sheet;
    const QByteArray xml = read.part(QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(sheet.load_buffer(xml.constData(), std::size_t(xml.size())));
    for (const char *column : {"1", "2"}) {
        const QString width = QString::fromUtf8(sheet.child("worksheet")
                                                    .child("cols")
                                                    .find_child_by_attribute("col", "min", column)
                                                    .attribute("width")
                                                    .value());
        bool number = false;
        EXPECT_GT(width.toDouble(&number), 0) << column << ": " << qPrintable(width);
        EXPECT_TRUE(number) << column << ": " << qPrintable(width);
    }
}

// A column of numbers or amounts is as wide as the text each shows: a number as its 15
// significant digits give it, an amount with two decimals; one more for the margins.
TEST(NewWorkbookTest, NumberColumnsFitTheTextTheyShow)
{
    // Picks values whose text length is easy to get wrong: signs, zeros, whole numbers on both
    // sides of the 15 digits, a fraction that does not end, a truth value, and amounts that round.
    // Raw amounts count ten-thousandths, so -100 is -0.01.
    const QList<QVariant> values = {
        0.0,
        -0.0,
        7,
        -123456,
        qint64(123456789012),
        999999999999999.0,
        1e15,
        -12.5,
        1.0 / 3,
        true,
        QVariant::fromValue(vb::Currency::fromRaw(-100)),     // -0.01
        QVariant::fromValue(vb::Currency::fromRaw(1234500)),  // 123.45
        QVariant::fromValue(vb::Currency::fromRaw(-9990000)), // -999.00
        QVariant::fromValue(vb::Currency::fromRaw(99995)),    // 9.9995
        QVariant::fromValue(vb::Currency::fromRaw(0)),
    };
    ovix::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("out.xlsx"));
    {
        NewWorkbook book(path);
        // Value i goes to column i + 1, and the check below finds its width by the same sum.
        for (int i = 0; i < values.size(); ++i)
            book.write(1, i + 1, values[i]);
        book.fitColumns(1, int(values.size()));
        book.save();
    }
    WorkbookFile read(path);
    pugi::xml_document sheet;
    const QByteArray xml = read.part(QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(sheet.load_buffer(xml.constData(), std::size_t(xml.size())));
    const pugi::xml_node cols = sheet.child("worksheet").child("cols");
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        // Works out the expected text independently of the writer. 999999999999999 takes 15
        // characters but 1e15 becomes "1e+15", which takes 5; a third gives 17. The amount 9.9995
        // rounds to "10.00", one character more than its whole part suggests. True counts as the
        // number 1.
        const QString shown = v.typeId() == qMetaTypeId<vb::Currency>()
                                  ? QString::number(v.value<vb::Currency>().toDouble(), 'f', 2)
                                  : QString::number(v.toDouble(), 'g', 15);
        // For -123456 the text has 7 characters, so the width rounded down must be 8. Rounding
        // down takes off the padding, which holds as long as that stays under one character.
        const std::string column = std::to_string(i + 1);
        // The file holds the width with the cell's padding added (under a character).
        EXPECT_EQ(std::floor(cols.find_child_by_attribute("col", "min", column.c_str())
                                 .attribute("width")
                                 .as_double()),
                  shown.size() + 1)
            << shown.toStdString();
    }
}

// A number that is not one or is infinite, and a date that is none, leave their cells
// empty: the sheet holds no "nan" or "inf" the spreadsheet program would repair, and the
// cells beside them are written.
TEST(NewWorkbookTest, NoNumberAndNoDateLeaveTheCellEmpty)
{
    ovix::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("odd.xlsx"));
    // The float is there beside the doubles because a QVariant keeps it as a type of its own. An
    // invalid date is likewise still a date by type, so it does not pass for a null value.
    const QVariant odd[] = {std::nan(""),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            QDate(),
                            QDateTime()};
    {
        NewWorkbook book(path);
        int column = 0;
        for (const QVariant &value : odd)
            book.write(2, ++column, value);
        // Lands in column 7, after the six odd values, and shows that none of them ended the row.
        book.write(2, ++column, 1.5);
        book.write(3, 1, QStringLiteral("after"));
        // Fitting runs over the odd values as well, so they must not spoil the widths either.
        book.fitColumns(1, column);
        book.save();
    }
    WorkbookFile read(path);
    for (int column = 1; column <= int(std::size(odd)); ++column)
        EXPECT_EQ(read.cellText(0, 2, column), QString()) << column;
    EXPECT_EQ(read.cellText(0, 2, int(std::size(odd)) + 1), QStringLiteral("1.5"));
    EXPECT_EQ(read.cellText(0, 3, 1), QStringLiteral("after"));
    const QString sheet = QString::fromUtf8(read.part(QStringLiteral("xl/worksheets/sheet1.xml")));
    // Looks through the whole part, widths included, and ignores case to catch spellings such as
    // "NaN" and "INF".
    EXPECT_FALSE(sheet.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    EXPECT_FALSE(sheet.contains(QStringLiteral("inf"), Qt::CaseInsensitive));
}

// The sheet counts its days as the spreadsheet program does, which takes 1900 for a leap
// year: a day of January or February 1900 is numbered one less than the data file's
// serial, a later day the same; a day before 1900, which it cannot hold as a date, is
// the text of the date's format.
TEST(NewWorkbookTest, DatesBeforeMarch1900ShowTheirOwnDay)
{
    // Counted from 30 December 1899, 1 January 1900 is day 2 and 28 February day 60; the sheet
    // wants 1 and 59. From 1 March both say 61, since the sheet gives 60 to a 29 February that
    // never was. Six in the morning adds a quarter of a day. The texts show a time where the value
    // has one, and write the year 105 with four digits.
    const struct
    {
        QVariant value;
        const char *cell;
        bool text;
    } cases[] = {
        {QDate(1900, 1, 1), "1", false},
        {QDateTime(QDate(1900, 1, 1), QTime(6, 0)), "1.25", false},
        {QDate(1900, 2, 28), "59", false},
        {QDate(1900, 3, 1), "61", false},
        {QDate(1899, 12, 31), "31/12/1899", true},
        {QDate(1899, 12, 30), "30/12/1899", true},
        {QDateTime(QDate(1850, 5, 1), QTime(22, 30)), "01/05/1850 10:30 PM", true},
        {QDate(105, 7, 9), "09/07/0105", true},
    };
    ovix::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("dates.xlsx"));
    {
        NewWorkbook book(path);
        int row = 0;
        for (const auto &c : cases)
            book.write(++row, 1, c.value);
        // The column mixes serials and texts, so fitting has to cope with both kinds of date.
        book.fitColumns(1, 1);
        book.save();
    }
    WorkbookFile read(path);
    pugi::xml_document sheet;
    const QByteArray xml = read.part(QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(sheet.load_buffer(xml.constData(), std::size_t(xml.size())));
    int row = 0;
    for (const auto &c : cases) {
        ++row;
        EXPECT_EQ(read.cellText(0, row, 1).toStdString(), c.cell);
        const std::string ref = "A" + std::to_string(row);
        // A number carries no type attribute and a text is stored in its cell as "inlineStr". The
        // value alone would not tell a serial from the same digits written as text.
        EXPECT_EQ(std::string(cellOf(sheet, ref.c_str()).attribute("t").value()),
                  c.text ? "inlineStr" : "")
            << c.cell;
    }
}

// A text longer than a cell holds (a long note) is cut to the 32,767 characters a cell
// holds, in a new workbook and in a template's copied sheet alike, never between the two
// halves of a character; the file is written and every part is XML.
TEST(NewWorkbookTest, ATextLongerThanACellHoldsIsCut)
{
    // QString counts UTF-16 units, so this is exactly the limit, one unit for each letter.
    const QString full(32767, QLatin1Char('a'));
    // One character outside the basic plane, held as two units.
    const QString pair = QStringLiteral("\U0001F600");
    // In the third case the pair would take units 32,767 and 32,768, so the limit falls inside it
    // and the whole pair goes, leaving 32,766. In the fourth it takes 32,766 and 32,767 and just
    // fits, so the "b" after it is all that is cut.
    const struct
    {
        const char *name;
        QString text, kept;
    } cases[] = {
        {"as long as a cell holds", full, full},
        {"longer", full + QStringLiteral("bcd"), full},
        {"a pair across the end", full.left(32766) + pair + QStringLiteral("b"), full.left(32766)},
        {"a pair just before the end", full.left(32765) + pair + QStringLiteral("b"),
         full.left(32765) + pair},
    };
    ovix::test::TempDir dir;
    const QString fresh = dir.file(QStringLiteral("new.xlsx"));
    const QString templ = dir.file(QStringLiteral("tick.xltx"));
    ovix::test::WriteTickTemplate(templ, dir.path());
    const QString ticks = dir.file(QStringLiteral("ticks.xlsx"));
    {
        NewWorkbook book(fresh);
        // Titles are written by a method of their own, so the cut is checked for them too, with a
        // text of twice the limit.
        book.writeTitle(1, 1, full + full);
        WorkbookFile copies(templ);
        // The copy stands at place 2, after the template's two sheets, which are kept here.
        copies.copySheet(QStringLiteral("Tick A"), QStringLiteral("Mon"));
        // The first case goes to row 3, clear of the title. In the copied sheet the cases fill B3
        // to B6, so one of them lands in the template's existing B5 and the others need new cells.
        int row = 2;
        for (const auto &c : cases) {
            book.write(++row, 1, c.text);
            copies.setCellText(2, row, 2, c.text);
        }
        book.fitColumns(1, 1);
        book.save();
        copies.saveAs(ticks);
    }
    EXPECT_EQ(ovix::test::XmlFaults(fresh), QStringList());
    EXPECT_EQ(ovix::test::XmlFaults(ticks), QStringList());
    WorkbookFile written(fresh);
    WorkbookFile copied(ticks);
    EXPECT_EQ(written.cellText(0, 1, 1), full);
    int row = 2;
    for (const auto &c : cases) {
        ++row;
        EXPECT_EQ(written.cellText(0, row, 1), c.kept) << c.name;
        EXPECT_EQ(copied.cellText(2, row, 2), c.kept) << c.name;
    }
}

TEST(NewWorkbookTest, UnwritableFolderRaisesAndLeavesNothing)
{
    ovix::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("missing/out.xlsx"));
    // The constructor, the write and the save stand together because the test leaves open which of
    // them raises.
    EXPECT_THROW(
        {
            NewWorkbook book(path);
            book.write(1, 1, QStringLiteral("x"));
            book.save();
        },
        vb::Error);
    EXPECT_FALSE(QFile::exists(path));
}

// A workbook whose folder is not there, or that the disk has no room for, is told by its name
// and the system's reason, and nothing is left at its name.
TEST(NewWorkbookTest, AWorkbookNotWrittenIsToldByItsNameAndTheSystemsReason)
{
    ovix::test::TempDir dir;
    // A full disk is imitated by a limit on the size of a file, which is why its reason reads
    // "File too large". RLIM_INFINITY sets no limit for the other case.
    const struct
    {
        const char *name;
        QString path;
        rlim_t limit;
        const char *why;
    } cases[] = {
        {"a folder that is not there", dir.file(QStringLiteral("none/out.xlsx")), RLIM_INFINITY,
         "No such file or directory"},
        {"a disk that fills", dir.file(QStringLiteral("out.xlsx")), 2000, "File too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Made before the book and so destroyed after it: the limit still holds while a book
            // that failed is cleaned up.
            ovix::test::FileSizeLimit full(c.limit);
            NewWorkbook book(c.path);
            // Enough rows to take the file past the 2,000 bytes of the second case.
            for (int row = 1; row <= 200; ++row)
                book.write(row, 1, QStringLiteral("row %1").arg(row));
            book.save();
            ADD_FAILURE() << "saved";
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), 75);
            EXPECT_EQ(e.description(),
                      QStringLiteral("Path/File access error: '%1' could not be written (%2)")
                          .arg(c.path, QString::fromUtf8(c.why)));
        }
        // Hidden files are listed too, so a temporary file whose name starts with a dot would be
        // seen. The folder was empty at the start.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

TEST(NewWorkbookTest, FreeTemporaryPathSkipsTakenNames)
{
    // The slash and the colon cannot stay in a file name and each becomes an underscore, while
    // spaces are kept. Just the end of the path is compared, as the folder depends on the machine.
    const QString first =
        office::FreeTemporaryPath(QStringLiteral("Pay/ments: 2026"), QStringLiteral(".xlsx"));
    EXPECT_TRUE(first.endsWith(QStringLiteral("Pay_ments_ 2026.xlsx"))) << first.toStdString();
    QFile f(first);
    // An existing file is what makes the name taken, so the same request must now move on to
    // "(2)".
    f.open(QIODevice::WriteOnly);
    f.close();
    const QString second =
        office::FreeTemporaryPath(QStringLiteral("Pay/ments: 2026"), QStringLiteral(".xlsx"));
    EXPECT_TRUE(second.endsWith(QStringLiteral("Pay_ments_ 2026 (2).xlsx")));
    QFile::remove(first);
}

// The office files' libraries are loaded at their first use: one that cannot be loaded fails
// each action that needs it with error 48, naming it, and writes nothing.
TEST(OfficeLibrariesTest, ALibraryThatCannotBeLoadedFailsTheActionSayingWhich)
{
    // The templates and the open book are made while the libraries still load, so that inside the
    // loop nothing but the action itself can fail.
    ovix::test::TempDir dir;
    const QString templ = dir.file(QStringLiteral("tick.xltx"));
    ovix::test::WriteTickTemplate(templ, dir.path());
    const QString letter = dir.file(QStringLiteral("letter.dotx"));
    office::WriteWordTemplate(
        letter,
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
        R"(<w:body><w:p><w:r><w:t>Dear</w:t></w:r></w:p></w:body></w:document>)");
    // Opened beforehand, so the save case fails at the saving and not at the reading.
    const WorkbookFile book(templ);
    // Taken after the setup, so it already holds the templates and the fixture's picture.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    const QString out = dir.file(QStringLiteral("out"));
    const QString packages =
        QStringLiteral("Office files cannot be read or written: the library that does it "
                       "(libovixian-none.so.4) could not be loaded.\r\n");
    const struct
    {
        const char *what;
        // A reference, because the override has to act on the very object the code under test
        // uses.
        os::SystemLibrary &library;
        QString message;
        // The action that reads a workbook uses braces, as WorkbookFile(templ); would declare a
        // variable named templ instead of opening the file.
        std::function<void()> action;
    } cases[] = {
        {"a new workbook", NewWorkbook::library(),
         QStringLiteral("Workbooks cannot be written: the library that writes them "
                        "(libovixian-none.so.4) could not be loaded.\r\n"),
         [&] { NewWorkbook(out).save(); }},
        {"a workbook read", office::PackageLibrary(), packages, [&] { WorkbookFile{templ}; }},
        {"a workbook saved", office::PackageLibrary(), packages, [&] { book.saveAs(out); }},
        {"letters merged", office::PackageLibrary(), packages,
         [&] { office::MergeFormLetters(letter, office::ParseCsv("Name\nAnn\n"), out); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Holds for this turn of the loop, so each case goes without one library and the next case
        // starts with it available again.
        const os::SystemLibrary::Override missing(c.library, "libovixian-none.so.4");
        // Done twice, since a first failed load must not be remembered in a way that makes the
        // second use fail differently or go through.
        for (int use = 0; use < 2; ++use) {
            try {
                c.action();
                ADD_FAILURE() << "no error";
            } catch (const vb::Error &e) {
                EXPECT_EQ(e.number(), 48);
                // Compares the beginning, because the loader's own reason follows and its wording
                // is partly the system's.
                EXPECT_TRUE(e.description().startsWith(c.message)) << e.description().toStdString();
                EXPECT_TRUE(e.description().contains(QStringLiteral("cannot open shared object")))
                    << e.description().toStdString();
            }
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
    }
    // Loaded once they can be.
    NewWorkbook(out).save();
    // The same name the failed actions were given, which had to stay free until now.
    EXPECT_TRUE(QFile::exists(out));
}

TEST(WorkbookFileTest, CopiesRenamesWritesAndDeletesSheetsIntoANewWorkbook)
{
    ovix::test::TempDir dir;
    const QString templ = dir.file(QStringLiteral("tick.xltx"));
    ovix::test::WriteTickTemplate(templ, dir.path());
    // Kept to show at the end that copying, deleting and saving elsewhere did not touch the
    // template's file.
    const QByteArray before = fileHash(templ);

    WorkbookFile book(templ);
    EXPECT_EQ(book.sheetNames(), (QStringList{QStringLiteral("Tick A"), QStringLiteral("Tick B")}));
    // The lower case is deliberate: a sheet is found whatever the case of its letters.
    book.copySheet(QStringLiteral("tick a"), QStringLiteral("Mon 0930 AM Squad 12345"));
    // The apostrophe has to be doubled where a defined name refers to this sheet, which is checked
    // further down.
    book.copySheet(QStringLiteral("Tick A"), QStringLiteral("Tue 1000 AM It's 7"));
    book.copySheet(QStringLiteral("Tick B"), QStringLiteral("Wed"));
    // An unknown sheet raises and adds nothing, so the copies stay at places 2, 3 and 4.
    EXPECT_THROW(book.copySheet(QStringLiteral("Tick C"), QStringLiteral("x")), vb::Error);
    // Written out of order on purpose. Row 5 is there in the template, row 7 comes after it, and
    // row 3 has to be put in before both, since a sheet keeps its rows in ascending order.
    book.setCellText(2, 5, 2, QStringLiteral("Heading"));
    book.setCellText(2, 7, 2, QStringLiteral("ANN LEE"));
    book.setCellText(2, 3, 2, QStringLiteral("before the rest"));
    // Places are looked up afresh for each deletion: once "Tick A" is gone, "Tick B" moves from 1
    // to 0. After both deletions the copies stand at 0, 1 and 2.
    book.deleteSheet(book.sheetIndex(QStringLiteral("Tick A")));
    book.deleteSheet(book.sheetIndex(QStringLiteral("Tick B")));
    book.activateSheet(0);
    const QString out = dir.file(QStringLiteral("out.xlsx"));
    book.saveAs(out);

    EXPECT_EQ(fileHash(templ), before);
    WorkbookFile saved(out);
    EXPECT_EQ(saved.sheetNames(),
              (QStringList{QStringLiteral("Mon 0930 AM Squad 12345"),
                           QStringLiteral("Tue 1000 AM It's 7"), QStringLiteral("Wed")}));
    EXPECT_EQ(saved.cellText(0, 5, 2), QStringLiteral("Heading"));
    EXPECT_EQ(saved.cellText(0, 7, 2), QStringLiteral("ANN LEE"));
    EXPECT_EQ(saved.cellText(0, 3, 2), QStringLiteral("before the rest"));
    // Nothing was written to the second and third copies, so they show the text of the sheets they
    // came from.
    EXPECT_EQ(saved.cellText(1, 1, 1), QStringLiteral("Lesson"));
    EXPECT_EQ(saved.cellText(2, 1, 1), QStringLiteral("Plain"));
    EXPECT_EQ(ovix::test::PackageFaults(out), QStringList());

    const QString workbookXml = QString::fromUtf8(saved.part(QStringLiteral("xl/workbook.xml")));
    // Each copy of "Tick A" has its own print area; the name of the deleted sheet went.
    EXPECT_EQ(workbookXml.count(QStringLiteral("_xlnm.Print_Area")), 2);
    // The copy was at place 3 when made and is at 1 after the two deletions, so the print area's
    // place has to move with it.
    EXPECT_TRUE(workbookXml.contains(QStringLiteral("localSheetId=\"1\">'Tue 1000 AM It''s 7'!")));
    EXPECT_FALSE(workbookXml.contains(QStringLiteral("Everything")));
    const QString types = QString::fromUtf8(saved.part(QStringLiteral("[Content_Types].xml")));
    // The saved file is an ordinary workbook, so the template's content type must be replaced as
    // well as its sheets.
    EXPECT_TRUE(types.contains(QStringLiteral("spreadsheetml.sheet.main+xml")));
    EXPECT_FALSE(types.contains(QStringLiteral("template.main")));
    // Both copies have their own drawing, which shows the one picture.
    const QStringList parts = saved.partNames();
    EXPECT_EQ(parts.filter(QStringLiteral("xl/drawings/drawing")).size(), 2);
    EXPECT_EQ(parts.filter(QStringLiteral("xl/media/")).size(), 1);
    // The heading cell keeps the template cell's style.
    bool styled = false;
    // Searches all sheet parts, since a part's number need not match the sheet's place. The
    // pattern wants a style other than 0, the default, so a heading that lost its format does not
    // match.
    for (const QString &part : parts.filter(QStringLiteral("xl/worksheets/sheet")))
        if (QString::fromUtf8(saved.part(part))
                .contains(QRegularExpression(
                    QStringLiteral("<c r=\"B5\" s=\"[1-9][0-9]*\" t=\"inlineStr\"><is><t "
                                   "xml:space=\"preserve\">Heading</t>"))))
            styled = true;
    EXPECT_TRUE(styled);
}

// A copy is never given a name the spreadsheet program would not give a sheet: such a
// name is refused (1004) and the workbook keeps its sheets; a fit one is taken.
TEST(WorkbookFileTest, ACopyTakesOnlyANameASheetCanHave)
{
    // The limit shows in the pair of 32 and 31 characters, the first refused and the second taken.
    // "TICK b" clashes with "Tick B" because case does not count. An apostrophe is refused at
    // either end but allowed inside.
    const struct
    {
        QString name;
        bool taken;
    } cases[] = {
        {QString(), false},
        {QString(32, QLatin1Char('x')), false},
        {QStringLiteral("TICK b"), false},
        {QStringLiteral("Mon [Squad]"), false},
        {QStringLiteral("Mon: Squad"), false},
        {QStringLiteral("1/2 Squad"), false},
        {QStringLiteral("1\\2 Squad"), false},
        {QStringLiteral("Squad?"), false},
        {QStringLiteral("Squad*"), false},
        {QStringLiteral("'Squad"), false},
        {QStringLiteral("Squad'"), false},
        {QStringLiteral("O'Brien's Squad"), true},
        {QString(31, QLatin1Char('y')), true},
    };
    ovix::test::TempDir dir;
    const QString templ = dir.file(QStringLiteral("tick.xltx"));
    ovix::test::WriteTickTemplate(templ, dir.path());
    WorkbookFile book(templ);
    // Grows with the names that are taken, so comparing it after each turn also shows that a
    // refusal added no sheet.
    QStringList names = book.sheetNames();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        try {
            book.copySheet(QStringLiteral("Tick B"), c.name);
            // Reached when the copy went through, so a name that should be refused fails here.
            EXPECT_TRUE(c.taken);
            names << c.name;
        } catch (const vb::Error &e) {
            EXPECT_FALSE(c.taken);
            EXPECT_EQ(e.number(), 1004);
        }
        EXPECT_EQ(book.sheetNames(), names);
    }
    const QString out = dir.file(QStringLiteral("out.xlsx"));
    book.saveAs(out);
    EXPECT_EQ(ovix::test::XmlFaults(out), QStringList());
    // Read back from the file, so the names taken also survive the saving, the apostrophes
    // included.
    EXPECT_EQ(WorkbookFile(out).sheetNames(), names);
}

// A sheet deleted between copies: the places, names and parts the workbook gives are
// those of its sheets as they are now, and the next copy takes the part name it freed.
TEST(WorkbookFileTest, CopiesAfterADeleteFindTheSheetsAsTheyAreNow)
{
    ovix::test::TempDir dir;
    const QString templ = dir.file(QStringLiteral("tick.xltx"));
    ovix::test::WriteTickTemplate(templ, dir.path());
    WorkbookFile book(templ);
    // Lists the sheet parts as they are at the time of each call, because the book is held by
    // reference. The pattern leaves out the sheets' relationship parts, and sorting makes two
    // lists comparable whatever order the parts are in.
    const auto sheetParts = [&book] {
        QStringList parts = book.partNames().filter(
            QRegularExpression(QStringLiteral("^xl/worksheets/sheet[0-9]+\\.xml$")));
        parts.sort();
        return parts;
    };
    book.copySheet(QStringLiteral("Tick B"), QStringLiteral("First"));
    book.setCellText(2, 9, 3, QStringLiteral("first"));
    // Three parts at this point: the template's two sheets and the first copy.
    const QStringList partsBefore = sheetParts();
    book.deleteSheet(book.sheetIndex(QStringLiteral("Tick A")));
    EXPECT_EQ(book.sheetCount(), 2);
    // "First" moved from 2 to 1 with the deletion, and is found by its name in another case.
    EXPECT_EQ(book.sheetIndex(QStringLiteral("first")), 1);
    book.copySheet(QStringLiteral("Tick B"), QStringLiteral("Second"));
    // One part went and one came. The lists are equal when the new copy uses the freed name and
    // does not take a fourth number.
    EXPECT_EQ(sheetParts(), partsBefore);
    // Place 2 meant "First" when the earlier text was written and now means "Second". A place
    // remembered from before the deletion would put this text in the wrong sheet.
    book.setCellText(2, 9, 3, QStringLiteral("second"));
    book.setCellText(1, 10, 3, QStringLiteral("first again"));

    EXPECT_EQ(book.sheetNames(), (QStringList{QStringLiteral("Tick B"), QStringLiteral("First"),
                                              QStringLiteral("Second")}));
    EXPECT_EQ(book.sheetCount(), 3);
    // The three sheets are read at the same cell, so a text that reached a neighbour, or two
    // sheets sharing one part, would show.
    EXPECT_EQ(book.cellText(0, 9, 3), QString());
    EXPECT_EQ(book.cellText(1, 9, 3), QStringLiteral("first"));
    EXPECT_EQ(book.cellText(1, 10, 3), QStringLiteral("first again"));
    EXPECT_EQ(book.cellText(2, 9, 3), QStringLiteral("second"));
    const QString out = dir.file(QStringLiteral("out.xlsx"));
    book.saveAs(out);
    EXPECT_EQ(ovix::test::PackageFaults(out), QStringList());
}

// A template whose sheets each declare the relationships' prefix of their id (as some
// programs write a workbook) rather than the workbook: the copies declare it too, so that
// the workbook part still reads as XML once the template's sheets are deleted.
TEST(WorkbookFileTest, CopiesDeclareThePrefixOfTheirIdWhereTheTemplateDoes)
{
    ovix::test::TempDir dir;
    const QString templ = dir.file(QStringLiteral("tick.xltx"));
    ovix::test::WriteTickTemplate(templ, dir.path());
    {
        QFile file(templ);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        std::vector<office::PackagePart> parts;
        ASSERT_EQ(office::ReadPackage(file.readAll(), parts), office::PackageRead::Ok);
        file.close();
        // The leading space belongs to it: it parts the declaration from the element's name when
        // inserted, and is erased along with it.
        const std::string declaration =
            " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        for (office::PackagePart &part : parts) {
            if (part.name != "xl/workbook.xml")
                continue;
            const auto at = part.data.find(declaration);
            // Without this check, a workbook part that wrote the declaration differently would
            // leave the template unchanged and the test would prove nothing.
            ASSERT_NE(at, std::string::npos);
            part.data.erase(at, declaration.size());
            // Adding 6 places the text right behind "<sheet". The space in the search keeps
            // "<sheets>" out, and going on from one past the last find keeps the loop from finding
            // the same element again.
            for (auto sheet = part.data.find("<sheet "); sheet != std::string::npos;
                 sheet = part.data.find("<sheet ", sheet + 1))
                part.data.insert(sheet + 6, declaration);
        }
        ASSERT_EQ(office::WritePackage(parts, templ), office::PackageWrite::Ok);
    }
    WorkbookFile book(templ);
    book.copySheet(QStringLiteral("Tick A"), QStringLiteral("Mon"));
    book.copySheet(QStringLiteral("Tick B"), QStringLiteral("Tue"));
    book.setCellText(2, 5, 2, QStringLiteral("Heading"));
    // With the template's sheets gone, the copies are the sole elements left that can declare the
    // prefix they use.
    book.deleteSheet(book.sheetIndex(QStringLiteral("Tick A")));
    book.deleteSheet(book.sheetIndex(QStringLiteral("Tick B")));
    const QString out = dir.file(QStringLiteral("out.xlsx"));
    book.saveAs(out);

    // This is the check that counts here: the strict reader reports an undeclared prefix, while
    // pugixml would accept it.
    EXPECT_EQ(ovix::test::XmlFaults(out), QStringList());
    EXPECT_EQ(ovix::test::PackageFaults(out), QStringList());
    WorkbookFile saved(out);
    EXPECT_EQ(saved.sheetNames(), (QStringList{QStringLiteral("Mon"), QStringLiteral("Tue")}));
    EXPECT_EQ(saved.cellText(0, 5, 2), QStringLiteral("Heading"));
    EXPECT_EQ(saved.cellText(1, 1, 1), QStringLiteral("Plain"));
}

// A macro-enabled template gives a macro-enabled workbook: its extension for the name,
// the workbook's macro content type, and the macro project kept; a plain template gives
// a plain workbook.
TEST(WorkbookFileTest, AMacroTemplateStaysMacroEnabled)
{
    ovix::test::TempDir dir;
    // The two runs differ in the template alone, so each expectation below holds for one and is
    // turned round for the other.
    const struct
    {
        const char *name;
        bool macros;
    } cases[] = {{"tick.xltx", false}, {"tick.xltm", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString templ = dir.file(QString::fromUtf8(c.name));
        if (c.macros)
            ovix::test::WriteMacroTickTemplate(templ, dir.path());
        else
            ovix::test::WriteTickTemplate(templ, dir.path());
        WorkbookFile book(templ);
        const QString suffix = c.macros ? QStringLiteral(".xlsm") : QStringLiteral(".xlsx");
        // Asked of the template before anything is saved, because a caller needs the extension to
        // form the name to save under.
        EXPECT_EQ(book.savedSuffix(), suffix);
        book.copySheet(QStringLiteral("Tick A"), QStringLiteral("Mon"));
        book.deleteSheet(book.sheetIndex(QStringLiteral("Tick A")));
        const QString out = dir.file(QStringLiteral("out") + suffix);
        book.saveAs(out);

        WorkbookFile saved(out);
        EXPECT_EQ(saved.savedSuffix(), suffix);
        const QString types = QString::fromUtf8(saved.part(QStringLiteral("[Content_Types].xml")));
        EXPECT_EQ(types.contains(QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.main+xml")),
                  c.macros);
        // The macro type does not contain this text, so exactly one of the two types is found in
        // each run.
        EXPECT_EQ(types.contains(QStringLiteral("spreadsheetml.sheet.main+xml")), !c.macros);
        EXPECT_FALSE(types.contains(QStringLiteral("template")));
        // A part that is not there reads as empty bytes, which is what the plain workbook must
        // give. The comparison takes the project's bytes without the array's closing zero.
        EXPECT_EQ(saved.part(QStringLiteral("xl/vbaProject.bin")),
                  c.macros ? QByteArray(ovix::test::MacroProjectBytes) : QByteArray());
        EXPECT_EQ(ovix::test::PackageFaults(out), QStringList());
    }
}

// A workbook that cannot be saved is told by the file's name and the system's reason; a file
// at the name stays as it was, nothing left beside it.
TEST(WorkbookFileTest, ASaveNotWrittenIsToldByTheFilesNameAndTheSystemsReason)
{
    ovix::test::TempDir dir;
    const QString templ = dir.file(QStringLiteral("tick.xltx"));
    ovix::test::WriteTickTemplate(templ, dir.path());
    // A file with known content stands at the name of the third case, so a save that wrote
    // straight over it would be noticed.
    const QString kept = dir.write(QStringLiteral("kept.xlsx"), "old");
    const QString folder = dir.file(QStringLiteral("folder.xlsx"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // Lists files and no folders, so the folder made above does not appear in it.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    const struct
    {
        const char *name;
        QString path;
        rlim_t limit;
        const char *why;
    } cases[] = {
        {"a folder that is not there", dir.file(QStringLiteral("none/out.xlsx")), RLIM_INFINITY,
         "No such file or directory"},
        {"a folder at the name", folder, RLIM_INFINITY, "Is a directory"},
        {"a disk that fills", kept, 1000, "File too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh book for each case, opened and changed outside the try block, so that an error
        // caught below can come from the save alone.
        WorkbookFile book(templ);
        book.copySheet(QStringLiteral("Tick A"), QStringLiteral("Mon"));
        try {
            // The limit covers just the save. The template and the kept file were written before
            // it.
            ovix::test::FileSizeLimit full(c.limit);
            book.saveAs(c.path);
            ADD_FAILURE() << "saved";
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), 75);
            EXPECT_EQ(e.description(),
                      QStringLiteral("Path/File access error: '%1' could not be written (%2)")
                          .arg(c.path, QString::fromUtf8(c.why)));
        }
        // Checked after every case, though just the third saves to this name, because the other
        // two must not touch it either.
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    }
}

TEST(WorkbookFileTest, RefusesWhatIsNoWorkbook)
{
    ovix::test::TempDir dir;
    // The length is given by hand: eight leading bytes and the four letters of "rest".
    const QString binary = dir.write(QStringLiteral("old.xlt"),
                                     QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12));
    const QString text = dir.write(QStringLiteral("note.xltx"), "not a package");
    // Three ways of being no workbook: a binary file, a plain text and a name with no file. Either
    // number is accepted for any of them, since the loop does not say which belongs to which.
    for (const QString &path : {binary, text, dir.file(QStringLiteral("none.xltx"))}) {
        try {
            WorkbookFile book(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const vb::Error &e) {
            EXPECT_TRUE(e.number() == 5 || e.number() == 53) << e.number();
        }
    }
    // Opens the binary file again for the sake of the message alone. That it raises at all was
    // settled by the loop above.
    try {
        WorkbookFile book(binary);
    } catch (const vb::Error &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("binary workbook")));
    }
    // A file that cannot be read (a folder at its name) is told by its name and the system's
    // reason.
    try {
        // A folder exists but cannot be read as a file, so it gets the access error 75 and not one
        // of the numbers above.
        WorkbookFile book(dir.path());
        ADD_FAILURE() << "read";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_EQ(e.description(),
                  QStringLiteral("Path/File access error: '%1' could not be read (file to open "
                                 "is a directory)")
                      .arg(dir.path()));
    }
}

} // namespace
