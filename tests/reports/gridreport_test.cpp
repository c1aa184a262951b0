/*
 * Checks that a grid is turned into an HTML page and shown in the report viewer.
 * Global::ShowGridAsHtmlReport writes the page into the data files folder, and the viewer knows
 * the file's path and deletes the file when it unloads. The folder and application name are global
 * settings, so the fixture points them at a temporary folder and clears them afterwards.
 */
#include "core/centresettings.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/vb/error.h"
#include "reports/gridreport.h"
#include "reports/viewer/frmreportviewer.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class GridReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::CentreSettings().setDataFilesDirectory(dir.path());
        Global::CentreSettings().setApplicationName(QStringLiteral("Ovixian"));
        // Level | Secret (hidden) | Mon | Total, one level row and a totals row.
        grid.setFixedCols(0);
        grid.setCols(4);
        grid.setRows(1);
        const QStringList headings = {"Level", "Secret", "Mon", "Total"};
        for (int c = 0; c < headings.size(); ++c)
            grid.setTextMatrix(0, c, headings[c]);
        // Zero width is what makes the column hidden, and the report must then leave out both its
        // heading and its cells.
        grid.setColWidth(1, 0);
        // Tabs part the cells of a row. The first cell holds mark-up and an ampersand to show that
        // cell text is escaped.
        grid.addItem(QStringLiteral("<b>Tom</b> & Co\thidden value\t3\t3"));
        // Two leading tabs leave Level and Secret empty, so the totals fall under Mon and Total.
        grid.addItem(QStringLiteral("\t\t3\t3"));
    }
    void TearDown() override
    {
        ui::Forms::unloadAll(ui::CloseReason::Code);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Global::CentreSettings().setDataFilesDirectory({});
        Global::CentreSettings().setApplicationName({});
    }

    static frmReportViewer *viewer()
    {
        // Null when no viewer is open, which the failure test relies on.
        return qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    }

    ovix::test::TempDir dir;
    ui::FlexGrid grid;
};

TEST_F(GridReport, WritesThePageAndTheViewerDeletesItWhenItCloses)
{
    Global::ShowGridAsHtmlReport(&grid, QStringLiteral("Number Enrolled"),
                                 QStringLiteral("<b>Program: </b>Term &amp; 1"));
    frmReportViewer *shown = viewer();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    const QString path = shown->TempFile();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    // Closed before the viewer unloads, because Windows will not delete a file that is held open
    // this way.
    file.close();

    EXPECT_TRUE(html.contains(QStringLiteral("<title>Number Enrolled</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Number Enrolled</b>")));
    // The sub-heading is HTML already and goes in as it stands.
    EXPECT_TRUE(html.contains(QStringLiteral("\r\n<b>Program: </b>Term &amp; 1\r\n")));
    // The visible columns in grid order, cell text escaped; the hidden column nowhere.
    const qsizetype level = html.indexOf(QStringLiteral("Level"));
    const qsizetype mon = html.indexOf(QStringLiteral("Mon"));
    const qsizetype total = html.indexOf(QStringLiteral("Total"));
    // indexOf gives -1 for missing text, so a first position of at least 0 and rising ones after
    // it prove that all three headings are present.
    EXPECT_TRUE(level >= 0 && level < mon && mon < total);
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Tom&lt;/b&gt; &amp; Co")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>Tom</b>")));
    EXPECT_FALSE(html.contains(QStringLiteral("Secret")));
    EXPECT_FALSE(html.contains(QStringLiteral("hidden value")));
    // One heading row, one level row and one totals row.
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 3);
    EXPECT_TRUE(html.contains(QStringLiteral("width: 100%")));
    EXPECT_TRUE(html.contains(QStringLiteral("#C0C0C0")));
    EXPECT_TRUE(html.contains(QStringLiteral("Printed by Ovixian at ")));

    ASSERT_TRUE(shown->unload());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(GridReport, AFolderThatCannotBeWrittenRaisesAndShowsNothing)
{
    // This subfolder is never created, so the page cannot be written.
    Global::CentreSettings().setDataFilesDirectory(dir.file(QStringLiteral("missing")));
    try {
        Global::ShowGridAsHtmlReport(&grid, QStringLiteral("Number Enrolled"), QString());
        FAIL() << "no error raised";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number(), 75);
    }
    // The error has to come before a viewer opens, or an empty window would be left behind.
    EXPECT_EQ(viewer(), nullptr);
}

} // namespace
