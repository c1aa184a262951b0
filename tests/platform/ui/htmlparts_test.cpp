#include "platform/ui/htmlparts.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QByteArray Head =
    "\xEF\xBB\xBF<html>\r\n<head>\r\n<title>List</title>\r\n</head>\r\n<body>\r\n";

int count(const QByteArray &html, const char *pattern)
{
    return int(QString::fromUtf8(html).count(QRegularExpression(
        QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption)));
}

// A report page: the frame's fonts, a table of rows, lines outside tables, a layout
// table holding a table, and the footer.
QByteArray page(int rows)
{
    QByteArray html = Head + "<font face='Arial'>\r\n<font size='5'>List</font>\r\n"
                             "<font size='2'><br><br>\r\n";
    html += "<table border='1' width='710'>\r\n<tr>\r\n<td><font size='1'>NAME</font></td>\r\n"
            "</tr>\r\n";
    for (int i = 1; i <= rows; ++i)
        html += "<tr>\r\n<td><font size='2'>Row " + QByteArray::number(i) +
                " O'Neil</font></td>\r\n</tr>\r\n";
    html += "</table>\r\n<br><br>\r\n";
    for (int i = 1; i <= rows; ++i)
        html += "Name " + QByteArray::number(i) + "<br>\r\n";
    html += "<table border='0'>\r\n<tr>\r\n<td>\r\n<table>\r\n";
    for (int i = 1; i <= rows; ++i)
        html += "<tr><td>Inner " + QByteArray::number(i) + "</td></tr>\r\n";
    html += "</table>\r\n</td>\r\n</tr>\r\n</table>\r\n";
    html += "</font><font size='1'>Printed by Ovixian.</font></font>\r\n</body>\r\n</html>\r\n";
    return html;
}

} // namespace

// Small documents, and documents without a body line, stay whole; a document costs its
// bytes, 16 a tag or 64 a table cell, whichever is most.
TEST(HtmlParts, ShortOrHeadlessDocumentsStayWhole)
{
    const QByteArray small = page(3);
    EXPECT_EQ(ui::SplitHtmlIntoParts(small, ui::HtmlCost(small)), QList<QByteArray>{small});
    EXPECT_GT(ui::SplitHtmlIntoParts(small, small.size()).size(), 1);
    EXPECT_EQ(ui::HtmlCost("<b>x</b>"), 32);
    EXPECT_EQ(ui::HtmlCost(QByteArray(40, 'x') + "<br>"), 44);
    EXPECT_EQ(ui::HtmlCost("<td>x</td><TD align='center'>y</td><tdx>"), 128);
    const QByteArray headless = "<p>" + QByteArray(5000, 'x') + "</p>";
    EXPECT_EQ(ui::SplitHtmlIntoParts(headless, 100), QList<QByteArray>{headless});
}

// Every part is a document of its own: the head, the fonts and the table open where it
// starts, its lines, the closing tags. Its lines put back together are the original's;
// no part is cut inside a row or an inner table; each costs about the budget.
TEST(HtmlParts, PartsAreWholeDocumentsOfTheOriginalsLines)
{
    const QByteArray html = page(400);
    for (const qint64 budget : {600, 2000, 9000}) {
        const QList<QByteArray> parts = ui::SplitHtmlIntoParts(html, budget);
        ASSERT_GT(parts.size(), 2) << budget;
        QByteArray lines;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QByteArray &part = parts.at(i);
            ASSERT_TRUE(part.startsWith(Head)) << budget << " part " << i;
            EXPECT_TRUE(part.endsWith("</body>\r\n</html>\r\n"));
            EXPECT_EQ(count(part, "<table"), count(part, "</table>")) << budget << " part " << i;
            EXPECT_EQ(count(part, "<tr>"), count(part, "</tr>")) << budget << " part " << i;
            EXPECT_EQ(count(part, "<font"), count(part, "</font>")) << budget << " part " << i;
            EXPECT_EQ(count(part, "<body>"), 1);
            QByteArray body = part.mid(Head.size());
            if (i > 0) {
                // The tags reopened: the frame's two fonts, at most one table.
                const QByteArray opening = body.left(body.indexOf("\r\n") + 2);
                EXPECT_TRUE(opening.startsWith("<font face='Arial'><font size='2'>"))
                    << opening.constData();
                body.remove(0, opening.size());
            }
            if (i + 1 < parts.size()) {
                // The closing tags after the part's last line.
                body.chop(20);
                const QRegularExpressionMatch closing =
                    QRegularExpression(QStringLiteral("(</table>)?(</font>)*$"))
                        .match(QString::fromLatin1(body));
                EXPECT_EQ(closing.captured(0).count(QStringLiteral("</font>")), 2);
                body.chop(closing.capturedLength(0));
                // A table inside a table's cell is not cut: its part is longer.
                if (!body.contains("<table>")) {
                    EXPECT_LT(ui::HtmlCost(body), budget + 200) << budget << " part " << i;
                }
            } else {
                EXPECT_TRUE(body.contains("Printed by Ovixian."));
            }
            lines += body;
        }
        EXPECT_EQ(Head + lines, html) << budget;
    }
}

namespace {

// A page of class tables as the report frame writes them: per program a table, per
// class a grey caption row over the grey heads of the columns, its rows, a spacer row.
QByteArray classTables(int programs, int classes, int rows)
{
    QByteArray html = Head + "<font face='Arial'>\r\n<font size='2'><br><br>\r\n";
    for (int p = 1; p <= programs; ++p) {
        html += "<font size='4'>Program " + QByteArray::number(p) + "</font><br>\r\n";
        html += "<table border='1' width='710' align='center'>\r\n";
        for (int c = 1; c <= classes; ++c) {
            const QByteArray id = QByteArray::number(p) + "." + QByteArray::number(c);
            html += "<tr>\r\n<td colspan='2' bgcolor='#C0C0C0' align='center'><font "
                    "size='2'><b>Class " +
                    id + "</b></font></td>\r\n</tr>\r\n";
            html += "<tr>\r\n<td BGCOLOR='#C0C0C0' align='center'><font size='1'>AGE</font></td>"
                    "\r\n<td bgcolor='#C0C0C0' align='center'><font size='1'>NAME " +
                    id + "</font></td>\r\n</tr>\r\n";
            for (int r = 1; r <= rows; ++r)
                html += "<tr>\r\n<td align='center'><font size='2'>7&nbsp;</font></td>\r\n"
                        "<td><font size='2'>Row " +
                        id + "." + QByteArray::number(r) + "&nbsp;</font></td>\r\n</tr>\r\n";
            html += "<tr><td colspan='2' style='border-left-style: none'>&nbsp;</td></tr>\r\n";
        }
        html += "</table>\r\n";
    }
    html += "</font><font size='1'>Printed by Ovixian.</font></font>\r\n</body>\r\n</html>\r\n";
    return html;
}

} // namespace

// A part that starts inside a class's rows repeats the class's caption and the heads of
// its columns; one that starts with a class, or outside a table, repeats nothing; no part
// ends on a heading whose rows are in the next.
TEST(HtmlParts, APartStartingInsideAClassRepeatsItsCaptionAndColumnHeads)
{
    const QByteArray html = classTables(3, 4, 30);
    const QRegularExpression firstRow(QStringLiteral("Row (\\d+\\.\\d+)\\.\\d+"));
    const QRegularExpression lastRowOrHead(
        QStringLiteral("(Row \\d+\\.\\d+\\.\\d+|Class \\d+\\.\\d+|NAME \\d+\\.\\d+)"));
    for (const qint64 budget : {700, 1500, 4000}) {
        const QList<ui::HtmlPart> plan = ui::PlanHtmlParts(html, budget);
        ASSERT_GT(plan.size(), 6) << budget;
        int repeated = 0;
        for (qsizetype i = 0; i < plan.size(); ++i) {
            const ui::HtmlPart &part = plan.at(i);
            const QString lines = QString::fromUtf8(html.mid(part.start, part.end - part.start));
            const QString text = QString::fromUtf8(ui::HtmlPartText(html, part));
            EXPECT_EQ(count(text.toUtf8(), "<tr>"), count(text.toUtf8(), "</tr>"));
            // What the part ends on is a row (or no table), never a class's heads.
            QRegularExpressionMatchIterator all = lastRowOrHead.globalMatch(lines);
            QString last;
            while (all.hasNext())
                last = all.next().captured(1);
            if (i + 1 < plan.size() && !last.isEmpty()) {
                EXPECT_TRUE(last.startsWith(QLatin1String("Row"))) << budget << " part " << i;
            }
            const QRegularExpressionMatch row = firstRow.match(lines);
            const qsizetype classAt = lines.indexOf(QLatin1String("Class "));
            if (i == 0 || !row.hasMatch() || (classAt >= 0 && classAt < row.capturedStart()) ||
                part.opening.isEmpty() || !part.opening.contains("<table")) {
                EXPECT_FALSE(part.opening.contains("bgcolor")) << budget << " part " << i;
                continue;
            }
            // Started inside a class: its caption and heads, once, before its first row.
            const QString id = row.captured(1);
            const QString opening = QString::fromUtf8(part.opening);
            EXPECT_EQ(opening.count(QLatin1String("<b>Class ")), 1) << budget << " part " << i;
            EXPECT_TRUE(opening.contains(QLatin1String("<b>Class ") + id + QLatin1String("</b>")))
                << budget << " part " << i;
            EXPECT_TRUE(opening.contains(QLatin1String("NAME ") + id + QLatin1String("</font>")))
                << budget << " part " << i;
            EXPECT_EQ(opening.count(QLatin1String("NAME ")), 1);
            ++repeated;
        }
        EXPECT_GT(repeated, 2) << budget;
    }
}

// Planned line by line as a page is written, the parts are those of the whole document,
// and each is known as soon as the line after its last has come: the first part can be
// shown while most of the page is still to be written.
TEST(HtmlParts, APlanMadeWhileThePageIsWrittenGivesEachPartAsSoonAsItEnds)
{
    // The page writer tells the lines that are one cell each, with what they hold, and
    // those that are a row's tag alone (the plan must be the same).
    // A line of several cells, and a row on one line, are told the same way (the row's
    // own tags not counted).
    const auto isCell = [](QByteArrayView line) {
        return line.startsWith("<td") && line.endsWith("</td>\r\n");
    };
    const auto isRow = [](QByteArrayView line) {
        return line.startsWith("<tr><td") && line.endsWith("</tr>\r\n");
    };
    const auto cellOf = [](QByteArrayView line) {
        const QString text = QString::fromUtf8(line);
        QString shown = text;
        shown.remove(QRegularExpression(QStringLiteral("<[^>]*>")))
            .remove(QStringLiteral("&nbsp;"))
            .remove(QRegularExpression(QStringLiteral("[ \t\r\n]")));
        ui::HtmlPartPlanner::Cell cell;
        cell.tags = int(line.count('<'));
        cell.cells = int(count(line.toByteArray(), "<td[ >]"));
        cell.shaded = true;
        for (const QString &td : text.split(QStringLiteral("<td")).mid(1))
            cell.shaded = cell.shaded && td.left(td.indexOf(QLatin1Char('>')))
                                             .contains(QLatin1String("bgcolor"), Qt::CaseInsensitive);
        cell.showsText = !shown.isEmpty();
        return cell;
    };
    // Rows on one line, some of them headings, and rows whose cells share a line.
    QByteArray rowLines = Head + "<font face='Arial'>\r\n<table border='1'>\r\n";
    for (int r = 1; r <= 300; ++r) {
        if (r % 9 == 1)
            rowLines += "<tr><td colspan='3' bgcolor='#C0C0C0'><b>Class " + QByteArray::number(r) +
                        "</b></td></tr>\r\n<tr><td bgcolor='#C0C0C0'>AGE</td><td "
                        "bgcolor='#C0C0C0'>1</td><td bgcolor='#C0C0C0'>2</td></tr>\r\n";
        if (r % 3 == 0)
            rowLines += "<tr>\r\n<td class='l'>7&nbsp;</td>\r\n<td class='s'>-</td><td "
                        "class='m'>&nbsp;</td>\r\n</tr>\r\n";
        else
            rowLines += "<tr><td class='l'>" + QByteArray::number(r) +
                        "&nbsp;</td><td class='s'>-</td><td class='m'>&nbsp;</td></tr>\r\n";
        if (r % 9 == 0)
            rowLines += "<tr><td colspan='3' style='border-left-style: none'>&nbsp;</td></tr>\r\n";
    }
    rowLines += "</table>\r\n</font>\r\n</body>\r\n</html>\r\n";
    // Cells of few tags, whose cost is their cells', in groups under a heading row, a
    // row that shows nothing between one group and the next.
    QByteArray bareCells = Head + "<table>\r\n";
    for (int r = 1; r <= 200; ++r) {
        if (r % 7 == 1)
            bareCells += "<tr>\r\n<td bgcolor='#C0C0C0'>Group " + QByteArray::number(r) +
                         "</td>\r\n<td BGCOLOR='#C0C0C0'>&nbsp;</td>\r\n</tr>\r\n";
        bareCells += "<tr>\r\n<td>" + QByteArray::number(r) + "</td>\r\n<td>&nbsp;</td>\r\n</tr>\r\n";
        if (r % 7 == 0)
            bareCells += "<tr>\r\n<td> &nbsp; </td>\r\n<td></td>\r\n</tr>\r\n";
    }
    bareCells += "</table>\r\n</body>\r\n</html>\r\n";
    for (const bool cellLines : {false, true})
    for (const QByteArray &html : {classTables(3, 4, 30), page(400), bareCells, rowLines}) {
        for (const qint64 budget : {700, 4000}) {
            const QList<ui::HtmlPart> whole = ui::PlanHtmlParts(html, budget);
            ASSERT_GT(whole.size(), 2);
            ui::HtmlPartPlanner planner(budget);
            qsizetype firstKnownAt = -1;
            for (qsizetype at = 0; at < html.size();) {
                const qsizetype next = html.indexOf('\n', at) + 1;
                const QByteArrayView line = QByteArrayView(html).sliced(at, next - at);
                if (cellLines && isCell(line)) {
                    planner.addCellLine(line, cellOf(line));
                } else if (cellLines && isRow(line)) {
                    ui::HtmlPartPlanner::Cell cells = cellOf(line);
                    cells.tags -= 2;
                    planner.addRowLine(line, cells);
                }
                else if (cellLines && line == "<tr>\r\n")
                    planner.addRowStart(line);
                else if (cellLines && line == "</tr>\r\n")
                    planner.addRowEnd(line);
                else
                    planner.addLine(line);
                at = next;
                if (firstKnownAt < 0 && !planner.finished().isEmpty())
                    firstKnownAt = at;
                // What is known is final.
                for (qsizetype i = 0; i < planner.finished().size(); ++i)
                    ASSERT_EQ(planner.finished().at(i).end, whole.at(i).end) << budget << cellLines;
            }
            EXPECT_EQ(firstKnownAt, html.indexOf('\n', whole.first().end) + 1) << budget;
            EXPECT_LT(firstKnownAt, html.size() / 2);
            const QList<ui::HtmlPart> planned = planner.finish();
            ASSERT_EQ(planned.size(), whole.size());
            for (qsizetype i = 0; i < whole.size(); ++i)
                EXPECT_EQ(ui::HtmlPartText(html, planned.at(i)),
                          ui::HtmlPartText(html, whole.at(i)))
                    << budget << " part " << i << (cellLines ? " with cell lines" : "");
        }
    }
    // A page under the budget is one part, itself.
    const QByteArray small = page(3);
    ui::HtmlPartPlanner planner(ui::HtmlCost(small) * 2);
    planner.addLine(small);
    const QList<ui::HtmlPart> one = planner.finish();
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(ui::HtmlPartText(small, one.first()), small);
}

// A part asked to end soon ends after the rows asked for (the fewest of two asks), headings
// and blank rows not counted, at a row that may end it, however little it costs; the parts
// after it go by the budget (here none: one more part, the rest).
TEST(HtmlParts, APartAskedToEndSoonEndsAfterItsNextRow)
{
    ui::HtmlPartPlanner planner(1 << 30);
    const auto add = [&planner](const QByteArray &line) { planner.addLine(line + "\r\n"); };
    for (const QByteArray &line : Head.split('\n'))
        if (!line.isEmpty())
            planner.addLine(line + '\n');
    planner.endPartSoon(3);
    add("<font face='Arial'>");
    add("<table border='1'>");
    add("<tr><td bgcolor='#C0C0C0'>Class</td></tr>");
    add("<tr><td bgcolor='#C0C0C0'>NAME</td></tr>");
    add("<tr><td>&nbsp;</td></tr>");
    planner.endPartSoon(5);
    for (int i = 1; i <= 3; ++i)
        add("<tr><td>Row " + QByteArray::number(i) + "</td></tr>");
    EXPECT_TRUE(planner.finished().isEmpty()); // due, made as the next line comes
    add("<tr><td>Row 4</td></tr>");
    ASSERT_EQ(planner.finished().size(), 1);
    for (int i = 5; i <= 500; ++i)
        add("<tr><td>Row " + QByteArray::number(i) + "</td></tr>");
    add("</table>");
    add("</font>");
    add("</body>");
    add("</html>");
    const QList<ui::HtmlPart> parts = planner.finish();
    ASSERT_EQ(parts.size(), 2);
    QByteArray html = Head + "<font face='Arial'>\r\n<table border='1'>\r\n"
                             "<tr><td bgcolor='#C0C0C0'>Class</td></tr>\r\n"
                             "<tr><td bgcolor='#C0C0C0'>NAME</td></tr>\r\n<tr><td>&nbsp;</td></tr>\r\n";
    for (int i = 1; i <= 500; ++i)
        html += "<tr><td>Row " + QByteArray::number(i) + "</td></tr>\r\n";
    html += "</table>\r\n</font>\r\n</body>\r\n</html>\r\n";
    const QByteArray first = ui::HtmlPartText(html, parts.at(0));
    EXPECT_TRUE(first.contains("Row 3<") && !first.contains("Row 4<")) << first.constData();
    EXPECT_TRUE(first.contains("</table>"));
    const QByteArray second = ui::HtmlPartText(html, parts.at(1));
    EXPECT_TRUE(second.contains("NAME") && second.contains("Row 4<") && second.contains("Row 500<"));
}

// A part asked to end within less than the budget ends at the first row that reaches
// that cost (a row that may end it); the parts after it go by the budget again. An ask for
// more than the budget changes nothing; a document that costs less than the budget is one
// part, as it would have been without the ask.
TEST(HtmlParts, APartAskedToEndWithinLessEndsThereAndTheNextGoByTheBudget)
{
    const auto plan = [](qint64 within, int rows = 200) {
        ui::HtmlPartPlanner planner(4000);
        for (const QByteArray &line : Head.split('\n'))
            if (!line.isEmpty())
                planner.addLine(line + '\n');
        planner.endPartWithin(within);
        planner.addLine("<table>\r\n");
        for (int i = 1; i <= rows; ++i)
            planner.addLine("<tr><td>Row " + QByteArray::number(1000 + i) + "</td></tr>\r\n");
        planner.addLine("</table></body></html>\r\n");
        QList<qint64> sizes;
        for (const ui::HtmlPart &part : planner.finish())
            sizes.append(part.end - part.start);
        return sizes;
    };
    // A row costs 64 (its cell) and takes 28 bytes: 300 is reached at the fifth row of the
    // part (the table's tag costs 16), 4000 at the 63rd.
    const QList<qint64> budget = plan(0);
    const QList<qint64> small = plan(300);
    ASSERT_GE(small.size(), 3);
    EXPECT_EQ(small.at(0), 9 + 5 * 28);
    EXPECT_EQ(budget.at(0), 9 + 63 * 28);
    EXPECT_EQ(small.at(1), 63 * 28);
    EXPECT_EQ(plan(8000), budget);
    // 40 rows: 2,576 in all.
    const QList<qint64> whole = plan(300, 40);
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole, plan(0, 40));
}

// A print's pieces are three parts each, parts a little over their budget included (as
// the planner cuts them: after the row that reaches it), as long as a piece's lines stay
// within the bound; a part over it alone is a piece of its own; each piece holds its
// parts' lines in order, the first one's opening and the last one's closing.
TEST(HtmlParts, APrintPutsThreePartsAPieceWithinItsBound)
{
    constexpr qint64 KB = 1024;
    const struct
    {
        const char *what;
        QList<qint64> sizes;
        QList<int> partsAPiece;
    } cases[] = {
        {"parts a little over a quarter megabyte", QList<qint64>(9, 263 * KB), {3, 3, 3}},
        {"small parts", QList<qint64>(7, 10 * KB), {3, 3, 1}},
        {"two parts over the bound together", {600 * KB, 600 * KB, 100 * KB}, {1, 2}},
        {"a part over the bound alone", {100 * KB, 1200 * KB, 100 * KB}, {1, 1, 1}},
        {"one part", {5 * KB}, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<ui::HtmlPart> parts;
        qsizetype at = 100;
        for (const qint64 size : c.sizes) {
            ui::HtmlPart part;
            part.headEnd = 100;
            part.start = at;
            part.end = at += size;
            part.opening = "<table>" + QByteArray::number(parts.size());
            part.closing = "</table>" + QByteArray::number(parts.size());
            parts.append(part);
        }
        const QList<ui::HtmlPart> pieces = ui::PrintPiecesOfParts(parts, 1000 * 1000);
        ASSERT_EQ(pieces.size(), c.partsAPiece.size());
        int first = 0;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const int last = first + c.partsAPiece.at(i) - 1;
            EXPECT_EQ(pieces.at(i).start, parts.at(first).start) << i;
            EXPECT_EQ(pieces.at(i).end, parts.at(last).end) << i;
            EXPECT_EQ(pieces.at(i).opening, parts.at(first).opening) << i;
            EXPECT_EQ(pieces.at(i).closing, parts.at(last).closing) << i;
            first = last + 1;
        }
        EXPECT_EQ(first, parts.size());
    }
}
