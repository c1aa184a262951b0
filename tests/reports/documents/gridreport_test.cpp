/*
 * Checks the report that turns a grid into an HTML page and shows it in the report viewer. The
 * fixture builds a four-column grid with one hidden column and fixes the clock, data folder and
 * application name, since the page's footer and file depend on them. Tests add rows, call the
 * report, then read the file the viewer holds and compare it line by line with the page expected.
 * Others compare the cells' layout, follow the file until the viewer closes, and try a folder that
 * does not exist.
 */
#include "core/centresettings.h"
#include "core/clock.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "reports/documents/gridreport.h"
#include "reports/viewer/frmreportviewer.h"
#include "support/celllook.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Holds the data folder and the grid for each test. The settings, the clock and the open forms are
// shared by the whole process, so TearDown() has to put them back.
class GridReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::CentreSettings().setDataFilesDirectory(dir.path());
        Global::CentreSettings().setApplicationName(QStringLiteral("Ovixian"));
        // The footer prints this moment, so page() can hold it as the fixed text "15/03/2026
        // 10:00:00 AM".
        core::SetClock([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
        // Level | Secret (hidden) | Mon | Total.
        grid.setFixedCols(0);
        grid.setCols(4);
        // One row, the headings; tests add theirs below it.
        grid.setRows(1);
        const QStringList headings = {"Level", "Secret", "Mon", "Total"};
        for (int c = 0; c < headings.size(); ++c)
            grid.setTextMatrix(0, c, headings[c]);
        // Zero width is what makes the column hidden. Its heading and values must then be missing
        // from the page.
        grid.setColWidth(1, 0);
    }
    void TearDown() override
    {
        // The viewer is closed first, while the data folder is still set, because it deletes its
        // page as it closes.
        ui::Forms::unloadAll(ui::CloseReason::Code);
        // Deferred deletes wait for an event loop, which does not run here, so they are delivered
        // by hand. Otherwise a closed form could still be there in the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::SetClock({});
        Global::CentreSettings().setDataFilesDirectory({});
        Global::CentreSettings().setApplicationName({});
    }

    static frmReportViewer *viewer()
    {
        return qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    }
    // Needs a viewer that is already showing a page. The first three bytes are the byte-order
    // mark, and the last CR LF is cut so that the split leaves no empty entry at the end.
    static QStringList shownPage()
    {
        QFile file(viewer()->TempFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll().mid(3));
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }
    // The title must come already escaped, as it is placed twice without change; the sub-heading
    // is markup and is placed as given.
    static QStringList page(const QString &title, const QString &subHeading,
                            const QStringList &table)
    {
        return QStringList{"<html>",
                           "<head>",
                           "<title>" + title + "</title>",
                           "<style type='text/css'>",
                           "td {text-align: -webkit-center}",
                           "</style>",
                           "</head>",
                           "<body><font face='Arial' size='2'>",
                           "<font size='4'><b>",
                           title,
                           "</b></font>",
                           "<br>",
                           "<br>",
                           subHeading,
                           "<br>",
                           "<br>",
                           "<table border='1' width='100%' cellpadding='0' cellspacing='0'>"} +
               table +
               QStringList{"</table>", "<br>",
                           "</font><font size='1'>Printed by Ovixian at 15/03/2026 10:00:00 "
                           "AM.</font></font>",
                           "</body>", "</html>"};
    }

    ovix::test::TempDir dir;
    ui::FlexGrid grid;
};

// Each row on one line, its cells centred by the page's style.
const QStringList HeadingRow = {"<tr><td bgcolor='#C0C0C0'><b>Level</b></td><td "
                                "bgcolor='#C0C0C0'><b>Mon</b></td><td "
                                "bgcolor='#C0C0C0'><b>Total</b></td></tr>"};

TEST_F(GridReport, GoldenPages)
{
    const struct
    {
        const char *name;
        // The second column's value, "hidden value", must not reach the page. The row "\t\t\t4"
        // shows that empty cells are still written, so the 4 stays under Total.
        QStringList rows; // tab-separated, added below the heading row
        // The report escapes the title but passes the sub-heading through: "<b>Program: </b>"
        // stays markup, and its "&amp;" is not escaped again.
        QString title, subHeading;
        QStringList table;
    } cases[] = {
        {"the heading row only", {}, "Number Enrolled", "<b>Program: </b>Term &amp; 1", HeadingRow},
        {"a hidden column, cells escaped, an empty cell",
         {"<b>Tom</b> & \"Co\" 'A' #1;\thidden value\t3\t3", "\t\t\t4"},
         "Class <Search> & Results",
         "",
         HeadingRow + QStringList{"<tr><td>&lt;b&gt;Tom&lt;/b&gt; &amp; &quot;Co&quot; 'A' "
                                  "#1;</td><td>3</td><td>3</td></tr>",
                                  "<tr><td></td><td></td><td>4</td></tr>"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cuts the grid back to its headings, or the rows of one case would be left for the next.
        grid.setRows(1);
        for (const QString &row : c.rows)
            grid.addItem(row);
        // Starts from the first cell, so that the position checked afterwards can only come from
        // the report's own reading.
        grid.setGridRow(0);
        grid.setGridCol(0);
        Global::ShowGridAsHtmlReport(&grid, c.title, c.subHeading);
        EXPECT_EQ(shownPage(), page(QString(c.title).toHtmlEscaped(), c.subHeading, c.table));
        // Read through the current cell, which stays on the last cell read.
        EXPECT_EQ(grid.gridRow(), grid.rows() - 1);
        // Column 3 is Total, the last one. With the second case's two rows the current cell ends
        // at row 2, column 3; with the headings alone, at row 0, column 3.
        EXPECT_EQ(grid.gridCol(), 3);
        EXPECT_FALSE(ui::Hourglass::isShown());
    }
}

// The cells centred by the page's style look as those centred each by its own align did:
// every cell and every cell's text in the same place.
TEST_F(GridReport, TheCentredCellsLookAsTheirOwnMarkUp)
{
    // Forty filled rows, then an empty one, so that cells without text are compared too.
    for (int i = 0; i < 40; ++i)
        grid.addItem(QStringLiteral("Level %1 & <more>\tx\t%2\t\t").arg(i).arg(i * 7));
    grid.addItem(QStringLiteral("\t\t\t"));
    Global::ShowGridAsHtmlReport(&grid, QStringLiteral("Class Search"), QStringLiteral("Term 1"));
    const QString byStyle = shownPage().join(QStringLiteral("\r\n"));
    // The comparison page is made from the page itself: the style block is taken out and every
    // cell gets its own align, so nothing else can differ.
    QString own = byStyle;
    own.remove(QStringLiteral("<style type='text/css'>\r\ntd {text-align: -webkit-center}\r\n"
                              "</style>\r\n"));
    own.replace(QStringLiteral("<td"), QStringLiteral("<td align='center'"));
    // 1 heading row, 40 filled rows and 1 empty row make 42, each with 3 visible cells, so 126
    // cells must have been rewritten.
    ASSERT_EQ(own.count(QStringLiteral("<td align='center'")), 3 * 42);
    EXPECT_TRUE(
        own.contains(QStringLiteral("<td align='center' bgcolor='#C0C0C0'><b>Mon</b></td>")));
    const QString ownPlaces = ovix::test::CellPlaces(own, dir.file(QStringLiteral("own.htm")));
    // Makes sure that cells were really measured, since two empty results would also be equal.
    ASSERT_TRUE(ownPlaces.startsWith(QStringLiteral("[[")));
    EXPECT_EQ(ovix::test::CellPlaces(byStyle, dir.file(QStringLiteral("bystyle.htm"))), ownPlaces);
}

TEST_F(GridReport, TheViewerOwnsEachPageAndDeletesItWhenItCloses)
{
    Global::ShowGridAsHtmlReport(&grid, QStringLiteral("Number Enrolled"), QString());
    const QString first = viewer()->TempFile();
    Global::ShowGridAsHtmlReport(&grid, QStringLiteral("Number Enrolled"), QString());
    frmReportViewer *shown = viewer();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    const QString path = shown->TempFile();
    EXPECT_NE(path, first);
    // The page is written straight into the data folder, not in a folder below it.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    ASSERT_TRUE(shown->unload());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(GridReport, AFolderThatCannotBeWrittenRaisesAndShowsNothing)
{
    // A folder that is never created, so the page's file cannot be opened.
    Global::CentreSettings().setDataFilesDirectory(dir.file(QStringLiteral("missing")));
    EXPECT_ANY_THROW(
        Global::ShowGridAsHtmlReport(&grid, QStringLiteral("Number Enrolled"), QString()));
    EXPECT_EQ(viewer(), nullptr);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

} // namespace
