/*
 * Runs the two spreadsheet exports and reads the saved workbooks back, cell by cell and, for
 * column widths and number cells, from the raw sheet XML. Each test creates its OpenedFiles before
 * exporting, since that object catches the path meant for the desktop, which the test then opens
 * and deletes. In both exports the data starts in sheet row 3, and the row arithmetic in the tests
 * rests on that.
 */
#include "exportsfixture.h"
#include "platform/office/workbookfile.h"
#include "platform/vb/currency.h"
#include "platform/vb/error.h"
#include "reports/exports/excelexport.h"
#include "support/tempdir.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The widths of a saved sheet's columns, by column number.
QMap<int, double> widths(const office::WorkbookFile &book)
{
    // Keyed by the first column of each range. A column with no width of its own is absent, so
    // value() gives 0 for it and fails a minimum check.
    QMap<int, double> out;
    const QString xml = QString::fromUtf8(book.part(QStringLiteral("xl/worksheets/sheet1.xml")));
    const QRegularExpression col(
        QStringLiteral("<col min=\"(\\d+)\" max=\"\\d+\" width=\"([0-9.]+)\""));
    for (auto m = col.globalMatch(xml); m.hasNext();) {
        const auto hit = m.next();
        out[hit.captured(1).toInt()] = hit.captured(2).toDouble();
    }
    return out;
}

TEST(ExcelExportTest, ColumnsListWritesLabelsAndNumbersUnderTheTitle)
{
    // All three labels and numbers are passed both times, so count alone decides how many are
    // written. With 0 the title must still be there and row 3 empty.
    for (const int count : {0, 3}) {
        OpenedFiles opened;
        const QStringList labels{QStringLiteral("Term 1"),
                                 QStringLiteral("A much longer program name"),
                                 QStringLiteral("O'Brien; <b>&amp; #1")};
        Global::ExportColumnsToExcel(labels, {12, 3.5, 0}, count,
                                     QStringLiteral("Total Enrolments"));
        ASSERT_EQ(opened.given.size(), 1);
        const QString path = opened.given.first();
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Total Enrolments")));
        office::WorkbookFile book(path);
        EXPECT_EQ(book.cellText(0, 1, 1), QStringLiteral("Total Enrolments"));
        EXPECT_EQ(book.cellText(0, 2, 1), QString());
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(book.cellText(0, i + 3, 1), labels[i]);
            EXPECT_EQ(book.cellText(0, i + 3, 2), QString::number(QList<double>{12, 3.5, 0}[i]));
        }
        EXPECT_EQ(book.cellText(0, count + 3, 1), QString());
        // Column A fits its widest text: the title, or the longest label.
        const QMap<int, double> w = widths(book);
        // The longest label has 26 characters and the title 16, so with count 0 the unused labels
        // must not be needed for the fit.
        EXPECT_GE(w.value(1), count ? 26 : QStringLiteral("Total Enrolments").size());
        EXPECT_FALSE(w.contains(2));
        QFile::remove(path);
    }
}

TEST(ExcelExportTest, TableKeepsEachValuesTypeAndFitsEveryColumn)
{
    OpenedFiles opened;
    // Indexed column, then row; row 0 the headings.
    const QList<QVariantList> table{
        {QStringLiteral("Date"), QDateTime(QDate(2026, 3, 10), QTime(0, 0)), QVariant()},
        {QStringLiteral("Amount"), QVariant::fromValue(vb::Currency::fromRaw(1234500)), 7},
        {QStringLiteral("Name"), QStringLiteral("O'Brien; <b>&amp; #1"), QStringLiteral("x")},
    };
    // The last two arguments are the number of rows, headings included, and the number of columns.
    Global::ExportTableToExcel(table, QStringLiteral("Payment History"), 3, 3);
    ASSERT_EQ(opened.given.size(), 1);
    office::WorkbookFile book(opened.given.first());
    EXPECT_EQ(book.cellText(0, 3, 1), QStringLiteral("Date"));
    // 10 March 2026 is day 46091 counted from 30 December 1899; midnight adds no fraction.
    EXPECT_EQ(book.cellText(0, 4, 1), QStringLiteral("46091"));
    EXPECT_EQ(book.cellText(0, 5, 1), QString());
    // A raw currency value is in ten-thousandths: 1234500 / 10000 = 123.45.
    EXPECT_EQ(book.cellText(0, 4, 2), QStringLiteral("123.45"));
    EXPECT_EQ(book.cellText(0, 5, 2), QStringLiteral("7"));
    EXPECT_EQ(book.cellText(0, 4, 3), QStringLiteral("O'Brien; <b>&amp; #1"));
    // The patterns below allow only a style between the cell's reference and its value, so a cell
    // with a text type attribute would not match.
    const QString sheet = QString::fromUtf8(book.part(QStringLiteral("xl/worksheets/sheet1.xml")));
    // Numbers and dates are numbers; the text is text.
    EXPECT_TRUE(
        sheet.contains(QRegularExpression(QStringLiteral("<c r=\"A4\" s=\"\\d+\"><v>46091</v>"))));
    EXPECT_TRUE(
        sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B4\" s=\"\\d+\"><v>123.45</v>"))));
    const QMap<int, double> w = widths(book);
    EXPECT_EQ(w.keys(), (QList<int>{1, 2, 3}));
    EXPECT_GE(w.value(1), 10);
    EXPECT_GE(w.value(2), 6);
    EXPECT_GE(w.value(3), 20);
    QFile::remove(opened.given.first());
}

TEST(ExcelExportTest, FortyThousandRowsPassTheOldLimit)
{
    OpenedFiles opened;
    // Above 32,767, the largest signed 16-bit number. Index r lands in sheet row r + 3, so the
    // last, 39999, is in row 40002.
    const qint32 rows = 40000;
    QList<QVariantList> table(2);
    for (qint32 r = 0; r < rows; ++r) {
        table[0] << r;
        table[1] << QStringLiteral("row %1").arg(r);
    }
    Global::ExportTableToExcel(table, QStringLiteral("Big"), rows, 2);
    ASSERT_EQ(opened.given.size(), 1);
    office::WorkbookFile book(opened.given.first());
    EXPECT_EQ(book.cellText(0, rows + 2, 1), QString::number(rows - 1));
    EXPECT_EQ(book.cellText(0, rows + 2, 2), QStringLiteral("row %1").arg(rows - 1));
    QFile::remove(opened.given.first());
}

TEST(ExcelExportTest, FailuresReachTheCallerAndNothingOpens)
{
    // The first call has a label but no number to go with it.
    OpenedFiles opened;
    EXPECT_THROW(Global::ExportColumnsToExcel({QStringLiteral("a")}, {}, 1, QStringLiteral("T")),
                 vb::Error);
    // A table with fewer rows than asked for.
    EXPECT_THROW(Global::ExportTableToExcel({{QStringLiteral("a")}}, QStringLiteral("T"), 2, 1),
                 vb::Error);
    EXPECT_TRUE(opened.given.isEmpty());
}

} // namespace
