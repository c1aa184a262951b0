/*
 * Turns the visible columns of a grid into an HTML table in a temporary file and hands that file
 * to the report viewer. The head is written as plain lines; each grid row is then gathered into
 * one byte string and passed to the page with a tally of its cells and tags.
 */
#include "gridreport.h"

#include "platform/ui/flexgrid.h"
#include "recordpage.h"
#include "reports/reportframe.h"
#include "reports/viewer/frmreportviewer.h"
#include "reports/viewer/reportpage.h"

namespace Global {

void ShowGridAsHtmlReport(const ui::FlexGrid *grid, const QString &title, const QString &subHeading)
{
    // The grid is read through its current cell, as the grid's callers see it move.
    auto *cursor = const_cast<ui::FlexGrid *>(grid);
    // The inner block ends the page's life before the path goes to the viewer.
    const QString path = mReports::GetTempReportFileName(true);
    {
        reports::ReportPage page(path);
        reports::ReportFrame frame(page);
        // Escaped once and used twice, as the page title and as the large heading.
        const QString heading = reports::Html(title);
        for (const QString &text :
             {QStringLiteral("<html>"), QStringLiteral("<head>"),
              QStringLiteral("<title>") + heading + QStringLiteral("</title>"),
              // Every cell centred, as its own align='center' did.
              QStringLiteral("<style type='text/css'>"),
              QStringLiteral("td {text-align: -webkit-center}"), QStringLiteral("</style>"),
              QStringLiteral("</head>"), QStringLiteral("<body><font face='Arial' size='2'>"),
              QStringLiteral("<font size='4'><b>"), heading, QStringLiteral("</b></font>"),
              QStringLiteral("<br>"), QStringLiteral("<br>"), subHeading, QStringLiteral("<br>"),
              QStringLiteral("<br>"),
              QStringLiteral("<table border='1' width='100%' cellpadding='0' cellspacing='0'>")})
            frame.line(text);
        const int rows = grid->rows();
        const int cols = grid->cols();
        // Each row on one line; the first, the heads, shaded.
        QByteArray cells;
        for (int r = 0; r < rows; ++r) {
            cursor->setGridRow(r);
            cells.truncate(0);
            ui::HtmlPartPlanner::Cell told{0, r == 0, false, 0};
            for (int c = 0; c < cols; ++c) {
                // Needed before text(), which reads the current cell. It runs for hidden columns
                // too, so the grid ends on its last column even if that one is skipped.
                cursor->setGridCol(c);
                if (grid->colWidth(c) <= 0)
                    continue;
                const QByteArray text = grid->text().toHtmlEscaped().toUtf8();
                cells += r == 0 ? "<td bgcolor='#C0C0C0'><b>" + text + "</b></td>"
                                : "<td>" + text + "</td>";
                // Must match the markup just added: a head cell has td and b, opened and closed,
                // so 4 tags, and a data cell 2. With three visible columns a head row tells 12
                // tags and 3 cells, a data row 6 and 3.
                told.tags += r == 0 ? 4 : 2;
                ++told.cells;
            }
            // Starts afresh for each row, as a row's string begins outside any tag.
            bool inTag = false;
            told.showsText = ui::HtmlShowsText(cells, inTag);
            page.rowLineStart();
            page.cellsLine(cells, told);
            page.rowLineEnd();
        }
        frame.tableEnd();
        frame.line(QStringLiteral("<br>"));
        frame.footer();
    }
    mReports::HandToViewer(path);
}

} // namespace Global
