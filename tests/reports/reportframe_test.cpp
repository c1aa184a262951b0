// The frame of the generated report pages: head, summaries, blocks, formats, footer.
#include "core/centresettings.h"
#include "core/clock.h"
#include "platform/ui/htmlparts.h"
#include "platform/ui/htmlview.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "reports/reportframe.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"
#include "support/tempdir.h"

#include <QFile>
#include <QScopeGuard>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using reports::ReportFrame;

// Mixes characters that HTML must escape with quotes, a hash and a semicolon that must stay as
// they are, so both too little and too much escaping show up.
const QString Nasty = QStringLiteral("Term 'A' #1; <b>&");
const QString NastyHtml = QStringLiteral("Term 'A' #1; &lt;b&gt;&amp;");

// The lines a frame writes through the given steps, read back from the page's file.
QStringList written(const std::function<void(ReportFrame &)> &steps)
{
    // Each call has its own folder, so the fixed file name never meets a page from an earlier
    // call.
    ovix::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("page.htm"));
    {
        // The inner block ends the frame and then the page before the file is read; the frame is
        // declared second because it is built on the page.
        reports::ReportPage page(path);
        ReportFrame frame(page);
        steps(frame);
        // The steps may have closed the page already, as the footer does, so it is closed here
        // only if it is still open.
        if (page.isOpen())
            page.close();
    }
    QFile f(path);
    // An ASSERT would not compile here: it returns without a value, and this function returns a
    // list.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // The page starts with the three bytes of the UTF-8 byte order mark, which are checked and
    // then dropped before decoding.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // The last line end is removed so that the split gives no empty string at the end: "a", CRLF,
    // "b", CRLF becomes the two lines "a" and "b".
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

QStringList headStart(const QString &title)
{
    // The title is inserted as given, so a caller expecting an escaped title passes it already
    // escaped.
    return {"<html>", "<head>", "<title>" + title + "</title>"};
}

TEST(ReportFrame, HeadVariants)
{
    // Expected only where the head's third value is true, and placed between the title and the end
    // of the head.
    const QStringList style = {"<style type='text/css'>", "<!--", "table {",
                               "page-break-inside: avoid;", "}", "-->", "</style>"};
    const QStringList open = {"</head>", "<body>", "<font face='Arial'>"};
    struct Case
    {
        // Filled in order: the window title, the heading shown on the page, the flag for the table
        // style, the form of the size line and, optionally, style lines of the page's own. An
        // empty heading falls back to the title, as the first case shows.
        ReportFrame::Head head;
        QStringList expected;
    };
    // The size line has three forms: the font tag and the breaks on one line, the same on two
    // lines, or nothing at all. As the lists are compared line by line, where the breaks fall
    // counts as well as the text.
    const Case cases[] = {
        {{"Tentative Bookings", {}, false, ReportFrame::SizeLine::OneLine},
         headStart("Tentative Bookings") + open +
             QStringList{"<font size='5'>Tentative Bookings</font>", "<font size='2'><br><br>"}},
        {{"Waiting List Bookings", "Waiting Bookings", true, ReportFrame::SizeLine::OneLine},
         headStart("Waiting List Bookings") + style + open +
             QStringList{"<font size='5'>Waiting Bookings</font>", "<font size='2'><br><br>"}},
        {{"Average Spend [Cash]", {}, false, ReportFrame::SizeLine::TwoLines},
         headStart("Average Spend [Cash]") + open +
             QStringList{"<font size='5'>Average Spend [Cash]</font>", "<font size='2'>",
                         "<br><br>"}},
        {{Nasty, {}, false, ReportFrame::SizeLine::None},
         headStart(NastyHtml) + open + QStringList{"<font size='5'>" + NastyHtml + "</font>"}},
        // The page's own rules: the data cells' look by class.
        {{"Confirmed Bookings", {}, false, ReportFrame::SizeLine::OneLine,
          ReportFrame::DataCellStyle()},
         headStart("Confirmed Bookings") +
             QStringList{"<style type='text/css'>",
                         "td.c {text-align: -webkit-center; font-size: small}",
                         "td.l {font-size: small}", "</style>"} +
             open +
             QStringList{"<font size='5'>Confirmed Bookings</font>", "<font size='2'><br><br>"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(written([&](ReportFrame &f) { f.head(c.head); }), c.expected)
            << c.head.title.toStdString();
}

// Chosen options carry the blank inside the bold and their escaped combo text; the
// others read "(All)" outside it, whatever the boxes hold.
TEST(ReportFrame, FilterSummaryAndDateRange)
{
    // The options are left off while a combo text is set, so "Summer" must not reach the page.
    reports::ReportRun all;
    all.cboProgram = QStringLiteral("Summer");
    // Without a second argument the summary ends with a line of two breaks; the call below passes
    // false and that line is gone.
    EXPECT_EQ(written([&](ReportFrame &f) { f.filterSummary(all); }),
              (QStringList{"<b>Program:</b> (All)<br>", "<b>Instructor:</b> (All)<br>",
                           "<b>Day:</b> (All)<br>", "<br><br>"}));

    reports::ReportRun chosen;
    chosen.optProgram = chosen.optInstructor = chosen.optDay = true;
    chosen.cboProgram = Nasty;
    // A double quote in the text becomes &quot;, unlike the single quotes in the program's name,
    // which stay.
    chosen.cboInstructor = QStringLiteral("Ann \"Jo\" Lee");
    chosen.cboDay = QStringLiteral("Mon/Wed");
    EXPECT_EQ(written([&](ReportFrame &f) { f.filterSummary(chosen, false); }),
              (QStringList{"<b>Program: </b>" + NastyHtml + "<br>",
                           "<b>Instructor: </b>Ann &quot;Jo&quot; Lee<br>",
                           "<b>Day: </b>Mon/Wed<br>"}));

    // The dates are taken as text: they are not reformatted, so "1/2/26" stays short, but they are
    // escaped. The last argument decides whether the line of breaks follows.
    EXPECT_EQ(written([](ReportFrame &f) { f.dateRange("1/2/26", "<x>", true); }),
              (QStringList{"<b>From </b>1/2/26<b> To </b>&lt;x&gt;<br>", "<br><br>"}));
    EXPECT_EQ(written([](ReportFrame &f) { f.dateRange("01/02/2026", "31/12/2026", false); }),
              (QStringList{"<b>From </b>01/02/2026<b> To </b>31/12/2026<br>"}));
}

TEST(ReportFrame, Blocks)
{
    // The common tail of the three bordered tables, which differ only in their width and
    // alignment; the layout table has no border and carries no style.
    const QString borders = "cellpadding='0' cellspacing='0' bordercolor='#000000' "
                            "style='border-left-width: 0px; border-right-width: 0px; "
                            "border-bottom-width: 0px'>";
    // The tail of a spacer row after its colspan. The whole row, from its opening to its closing
    // tag, is a single line of the file.
    const QString spacerStyle = "style='border-left-style: none; border-left-width: medium; "
                                "border-right-style: none; border-right-width: medium; "
                                "border-bottom-style: none; border-bottom-width: medium'>"
                                "&nbsp;</td></tr>";
    struct Case
    {
        const char *name;
        // Each case holds its own calls, which run only when the loop at the end hands them to
        // written().
        std::function<void(ReportFrame &)> steps;
        QStringList expected;
    };
    const Case cases[] = {
        {"standard",
         [](ReportFrame &f) { f.table(ReportFrame::Table::Standard); },
         {"<table border='1' width='710' align='center' " + borders}},
        {"narrow",
         [](ReportFrame &f) { f.table(ReportFrame::Table::Narrow); },
         {"<table border='1' width='500' " + borders}},
        {"full width",
         [](ReportFrame &f) { f.table(ReportFrame::Table::FullWidth); },
         {"<table border='1' width='100%' " + borders}},
        {"layout",
         [](ReportFrame &f) { f.table(ReportFrame::Table::Layout); },
         {"<table border='0' width='100%' cellpadding='0' cellspacing='0' "
          "bordercolor='#000000'>"}},
        {"rows and end",
         [](ReportFrame &f) {
             f.rowStart();
             f.rowEnd();
             f.tableEnd();
         },
         {"<tr>", "</tr>", "</table>"}},
        {"heading cells",
         [](ReportFrame &f) {
             // The width is optional: without it the attribute is left out altogether, and with it
             // the text is written as given, here 25%.
             f.headingCell("BKID");
             f.headingCell("A&B", "25%");
         },
         {"<td bgcolor='#C0C0C0' align='center'><font size='1'>BKID</font></td>",
          "<td bgcolor='#C0C0C0' align='center' width='25%'><font size='1'>A&amp;B</font></td>"}},
        {"data cells",
         [](ReportFrame &f) {
             // Each data cell ends its value with a non-breaking space, so a null value leaves a
             // cell holding just that space, the same as emptyCell.
             f.centredCell(Nasty);
             f.centredCell(QVariant());
             f.leftCell(Nasty);
             f.leftCell(42);
             f.emptyCell();
         },
         {"<td align='center'><font size='2'>" + NastyHtml + "&nbsp;</font></td>",
          "<td align='center'><font size='2'>&nbsp;</font></td>",
          "<td><font size='2'>" + NastyHtml + "&nbsp;</font></td>",
          "<td><font size='2'>42&nbsp;</font></td>", "<td><font size='2'>&nbsp;</font></td>"}},
        // A row on one line: the same cells by class, the amounts too.
        {"data cells in a row on one line",
         [](ReportFrame &f) {
             // From here to lineRowEnd the cells are joined without line ends and name a class
             // instead of carrying a font tag. Class c is the centred look and l the left one; the
             // amount takes c and the empty cell l.
             f.lineRowStart();
             f.centredCell(Nasty);
             f.centredCell(QVariant());
             f.leftCell(Nasty);
             f.leftCell(42);
             f.emptyCell();
             f.rowMoneyCell(vb::Currency(-12.5));
             f.lineRowEnd();
             // Written after the row's end to show that the one-line form is over: the cell is
             // back to its own font tag and its own line.
             f.centredCell(QStringLiteral("after"));
         },
         {"<tr><td class='c'>" + NastyHtml + "&nbsp;</td><td class='c'>&nbsp;</td><td class='l'>" +
              NastyHtml + "&nbsp;</td><td class='l'>42&nbsp;</td><td class='l'>&nbsp;</td>"
                          "<td class='c'>-$12.50&nbsp;</td></tr>",
          "<td align='center'><font size='2'>after&nbsp;</font></td>"}},
        {"group header and spacer of 8",
         [](ReportFrame &f) {
             // The row opens the bold but leaves closing it to the caller, whose text is written
             // as mark-up, not escaped. A caption therefore has to bring its own closing tag and
             // escape its own data. The number is the colspan.
             f.groupHeaderRow(8, "Monday</b>");
             f.spacerRow(8);
         },
         {"<tr>",
          "<td colspan='8' bgcolor='#C0C0C0' align='center'><font size='2'><b>Monday</b>"
          "</font></td>",
          "</tr>", "<tr><td colspan='8'" + spacerStyle}},
        {"group header and spacer of 11",
         [](ReportFrame &f) {
             f.groupHeaderRow(11, "x</b>");
             f.spacerRow(11);
         },
         {"<tr>",
          "<td colspan='11' bgcolor='#C0C0C0' align='center'><font size='2'><b>x</b>"
          "</font></td>",
          "</tr>", "<tr><td colspan='11'" + spacerStyle}},
        {"program heading",
         [](ReportFrame &f) { f.programHeading(Nasty); },
         {"<font size='4'>" + NastyHtml + "</font><br>"}},
        {"cell of the page's own opening",
         [](ReportFrame &f) {
             // The opening mark-up is written as given and only the value is escaped; the cell
             // adds the space and the closing font and td tags, so the opening must leave exactly
             // those two open.
             f.openedCell("<td style='border-bottom-style: none'><font size='2'>", Nasty);
             f.openedCell("<td><font size='2'>", QVariant());
         },
         {"<td style='border-bottom-style: none'><font size='2'>" + NastyHtml +
              "&nbsp;</font></td>",
          "<td><font size='2'>&nbsp;</font></td>"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(written(c.steps), c.expected) << c.name;
}

TEST(ReportFrame, MoneyFormats)
{
    struct Case
    {
        // The two formats differ only in grouping: 12345.5 is $12345.50 in a row and $12,345.50 in
        // a total. The minus sign stands before the dollar sign in both.
        double amount;
        const char *row;
        const char *total;
    };
    const Case cases[] = {
        {-12.5, "-$12.50", "-$12.50"},
        {12.5, "$12.50", "$12.50"},
        {0, "$0.00", "$0.00"},
        {12345.5, "$12345.50", "$12,345.50"},
        {-1234567.25, "-$1234567.25", "-$1,234,567.25"},
    };
    for (const Case &c : cases) {
        const vb::Currency amount(c.amount);
        EXPECT_EQ(reports::RowMoney(amount), QString::fromLatin1(c.row)) << c.amount;
        EXPECT_EQ(reports::TotalMoney(amount), QString::fromLatin1(c.total)) << c.amount;
        // The pages' other total format writes the same text.
        EXPECT_EQ(vb::Format(QVariant::fromValue(amount),
                             QStringLiteral("$#,###,##0.00;-$#,###,##0.00")),
                  QString::fromLatin1(c.total))
            << c.amount;
    }
}

// The row's amount is written without the pattern: it gives what the pattern gives,
// cent by cent, rounding and sign included, up to the largest amounts.
TEST(ReportFrame, RowMoneyIsItsPatternsText)
{
    // The pattern is built once, outside the loop, and applied to some sixty thousand amounts.
    const vb::FormatPattern pattern(QStringLiteral("$#####0.00;-$#####0.00"));
    std::vector<qint64> raws;
    // A raw value counts ten-thousandths, as in VB's Currency, so this covers -3.00 to 3.00 in
    // steps of 0.0001: every rounding position around zero, on both sides.
    for (qint64 raw = -30000; raw <= 30000; ++raw)
        raws.push_back(raw);
    // The first two sit on either side of a rounding step: 12345678.9049 is just below half a cent
    // and 12345678.9050 exactly on it, the latter also tried as a negative. The range stops one
    // above the smallest qint64, whose negation does not fit in a qint64.
    for (const qint64 raw : {qint64(123456789049), qint64(123456789050), qint64(-123456789050),
                             std::numeric_limits<qint64>::max(),
                             std::numeric_limits<qint64>::min() + 1})
        raws.push_back(raw);
    int wrong = 0;
    for (const qint64 raw : raws) {
        const vb::Currency amount = vb::Currency::fromRaw(raw);
        const QString expected = pattern(QVariant::fromValue(amount));
        // The counter rises only on a mismatch, because the second operand is evaluated only then.
        // The first five are reported in full and the rest just counted, so a broad failure does
        // not flood the log.
        if (reports::RowMoney(amount) != expected && ++wrong <= 5)
            ADD_FAILURE() << raw << ": " << reports::RowMoney(amount).toStdString() << " not "
                          << expected.toStdString();
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ReportFrame, ClassCaptions)
{
    const QVariant time = QTime(17, 5);
    // The time is written on a twelve-hour clock with two digits for the hour, so 17:05 becomes
    // 05:05 PM; a null value gives an empty text rather than midnight.
    EXPECT_EQ(reports::ClassTime(QTime(9, 30)), QStringLiteral("09:30 AM"));
    EXPECT_EQ(reports::ClassTime(time), QStringLiteral("05:05 PM"));
    EXPECT_EQ(reports::ClassTime(QVariant()), QString());

    // The caption closes a bold it never opened, which suits groupHeaderRow, where the opening tag
    // comes from the row. Its text parts are escaped here, since that row writes its caption as it
    // is.
    EXPECT_EQ(reports::ClassHeaderCaption(QStringLiteral("Mon/Wed"), time, Nasty,
                                          QStringLiteral("Ann \"Jo\" Lee and <i>Bo</i>"), Nasty),
              "Mon/Wed 05:05 PM " + NastyHtml +
                  "</b><br>Instructor: Ann &quot;Jo&quot; Lee and &lt;i&gt;Bo&lt;/i&gt; "
                  "&nbsp;&nbsp;&nbsp;Program: " +
                  NastyHtml);
    // This one opens and closes each of its bolds and ends with a break, so it stands by itself as
    // a line of the page.
    EXPECT_EQ(reports::ClassCaptionLine(QStringLiteral("Monday"), time, QStringLiteral("Lvl 1"),
                                        QStringLiteral("(none)"), Nasty),
              "<b>Monday 05:05 PM Lvl 1</b><br><b>Instructor: </b>(none) "
              "&nbsp;&nbsp;&nbsp;<b>Program: </b>" +
                  NastyHtml + "<br>");
}

// The footer names the application at the report clock's time, ends the page and
// closes it.
TEST(ReportFrame, FooterClosesThePage)
{
    // The name holds an ampersand and angle brackets to show that the footer escapes it.
    Global::CentreSettings().setApplicationName(QStringLiteral("Swim & <Co>"));
    // A fixed time makes the printed text predictable. 14:05:09 is expected as 2:05:09 PM, here
    // without a leading zero on the hour.
    core::SetClock([] { return QDateTime(QDate(2026, 3, 15), QTime(14, 5, 9)); });
    const QStringList lines = written([](ReportFrame &f) {
        f.footer();
        // Checked inside the steps because the frame exists only while they run. written() then
        // finds the page closed and does not close it again.
        EXPECT_THROW(f.line(QString()), vb::Error); // the page is closed
    });
    // The clock and the name are shared by the whole process, so both are reset before the
    // comparison and do not carry over into other tests.
    core::SetClock({});
    Global::CentreSettings().setApplicationName({});
    EXPECT_EQ(lines, (QStringList{"</font><font size='1'>Printed by Swim &amp; &lt;Co&gt; at "
                                  "15/03/2026 2:05:09 PM.</font></font>",
                                  "</body>", "</html>"}));
}

} // namespace

// The parts a page plans as it is written, its rows' tags and cells told rather than
// read, are those the viewer plans from the file: heading rows repeated where a part
// starts among the rows under them, rows that show nothing, texts escaped and past ASCII;
// in the cells' own mark-up, a row's lines each, and by class, each row on one line with
// its group's header and spacer.
TEST(ReportFrame, APagePlansThePartsTheViewerPlansFromItsFile)
{
    // These four checks run at compile time. A cell counts as shaded by its bgcolor attribute, in
    // capitals or not; the word as the value of another attribute, as in the second check, does
    // not count.
    static_assert(reports::CellMarkup(QLatin1StringView("<td BGCOLOR='#C0C0C0'><b>"),
                                      QLatin1StringView("</b></td>"))
                      .shaded);
    static_assert(!reports::CellMarkup(QLatin1StringView("<td><font color='bgcolor'>"),
                                       QLatin1StringView("</font></td>"))
                       .shaded);
    // Text counts as shown when something visible stands outside the tags, here the dollar sign.
    // Blanks, &nbsp; and tags alone, as in the check below, show nothing.
    static_assert(reports::CellMarkup(QLatin1StringView("<td>$"), QLatin1StringView("</td>"))
                      .showsText);
    static_assert(!reports::CellMarkup(QLatin1StringView("<td> &nbsp;<b>"),
                                       QLatin1StringView("</b>&nbsp;</td>"))
                       .showsText);
    // The limit is shared by the process. The guard reads the old value before the loop changes it
    // and puts it back on every way out, including the early return of a failed ASSERT.
    const auto restore = qScopeGuard([limit = ui::HtmlView::partLimit()] {
        ui::HtmlView::setPartLimit(limit);
    });
    ovix::test::TempDir dir;
    // Each budget in the cells' own mark-up, by class, and by class with the heads of
    // ASCII words a row made once.
    for (int run = 0; run < 12; ++run) {
        // The quotient picks the budget, 1500 to 3000 in steps of 500, and the remainder the way
        // of writing. Run 7 gives 1500 + 500 * 2 = 2500 and remainder 1, which is by class with
        // ordinary headings.
        const qint64 budget = 1500 + 500 * (run / 3);
        const bool byClass = run % 3 != 0;
        const bool madeHeads = run % 3 == 2;
        SCOPED_TRACE(!byClass ? "own mark-up" : madeHeads ? "heads made once" : "by class");
        // Set before the page is created, so that the page plans with the same budget that
        // PlanHtmlParts is given later.
        ui::HtmlView::setPartLimit(budget);
        const QString path = dir.file(QStringLiteral("plan%1-%2.htm").arg(budget).arg(run % 3));
        // Declared outside the block so that the plan outlives the page it is copied from.
        QList<ui::HtmlPart> planned;
        {
            reports::ReportPage page(path);
            ReportFrame frame(page);
            // The class rules and the flag in the last place go together: rows that name the
            // classes need the rules in the head to look right.
            frame.head({QStringLiteral("Plan"), QString(), false, ReportFrame::SizeLine::OneLine,
                        byClass ? ReportFrame::DataCellStyle() : QStringList(), byClass});
            frame.table(ReportFrame::Table::Standard);
            const auto rowStart = [&] { byClass ? frame.lineRowStart() : frame.rowStart(); };
            const auto rowEnd = [&] { byClass ? frame.lineRowEnd() : frame.rowEnd(); };
            // Groups under their heading rows, a row that shows nothing after each.
            for (int group = 0; group < 12; ++group) {
                if (byClass)
                    frame.groupHeaderRow(2, QStringLiteral("Group</b> ") + QString::number(group));
                if (madeHeads) {
                    // The heading cells are collected in a buffer first and then written as one
                    // row, along with their number, 2. They are added as plain text, which the
                    // digits and the word AMOUNT allow as they need no escaping.
                    QByteArray heads;
                    ReportFrame::AddPlainHeadingCell(
                        heads, QLatin1StringView(QByteArray::number(group)));
                    ReportFrame::AddPlainHeadingCell(heads, QLatin1StringView("AMOUNT"));
                    frame.plainHeadingRow(heads, 2);
                } else {
                    rowStart();
                    frame.headingCell(QStringLiteral("NAME ") + QString::number(group));
                    frame.headingCell(QStringLiteral("AMOUNT"), QStringLiteral("20%"));
                    rowEnd();
                }
                for (int r = 0; r < 20; ++r) {
                    rowStart();
                    // The escapes and the two-byte ë make the written length differ from the
                    // text's length in characters, so a plan that counted characters instead of
                    // bytes would drift from the file.
                    frame.leftCell(Nasty + QStringLiteral(" Zoë ") + QString::number(r));
                    frame.centredCell(QVariant(r));
                    rowEnd();
                }
                // By class the spacer is the row that shows nothing, so the blank row below is
                // left to the other way of writing.
                if (byClass) {
                    frame.spacerRow(2);
                    continue;
                }
                rowStart();
                // A blank, a tab and a null value: the row has cells but nothing to see in them.
                frame.leftCell(QStringLiteral(" \t"));
                frame.centredCell(QVariant());
                rowEnd();
            }
            frame.tableEnd();
            // The two font tags opened by the head are closed by hand, because the footer would
            // also close the page before its plan could be taken.
            frame.line(QLatin1StringView("</font></font>"));
            // Taken before the page is closed, when the last part is still unfinished and
            // therefore not in the list.
            planned = page.partsSoFar();
            page.close();
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Read whole, with the byte order mark kept, since the positions in both plans refer to
        // the bytes of the file.
        const QByteArray html = f.readAll();
        const QList<ui::HtmlPart> whole = ui::PlanHtmlParts(html, budget);
        // Makes sure that the budget really splits the page; with a single part there would be
        // little to compare.
        ASSERT_GT(planned.size(), 4) << budget;
        // The file's plan has one part more, the last one, which the page had not finished when it
        // was asked.
        ASSERT_EQ(planned.size(), whole.size() - 1) << budget;
        int repeated = 0;
        for (qsizetype i = 0; i < planned.size(); ++i) {
            // The texts made from the parts are compared, so a difference counts when it changes
            // what a part would show.
            EXPECT_EQ(ui::HtmlPartText(html, planned.at(i)), ui::HtmlPartText(html, whole.at(i)))
                << budget << " part " << i;
            // Adds one for each part whose opening holds the heading row, recognised by a word
            // that is in the headings of all three ways of writing.
            repeated += whole.at(i).opening.contains("AMOUNT");
        }
        // Without this the comparison could pass with no heading ever repeated, leaving that rule
        // untested.
        EXPECT_GT(repeated, 2) << budget;
    }
}
