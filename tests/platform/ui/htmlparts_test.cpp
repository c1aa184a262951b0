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
