// The page writer, the temporary report files and the hand-over to the viewer.
#include "core/centresettings.h"
#include "platform/os/ownedfiles.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/vb/currency.h"
#include "platform/vb/error.h"
#include "reports/viewer/frmreportviewer.h"
#include "reports/viewer/reportpage.h"
#include "support/filesizelimit.h"
#include "support/restore.h"
#include "support/tempdir.h"
#include "support/webwait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

class ReportFiles : public ::testing::Test
{
protected:
    void SetUp() override { Global::CentreSettings().setDataFilesDirectory(dir.path()); }
    void TearDown() override
    {
        ui::Forms::unloadAll(ui::CloseReason::Code);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Global::CentreSettings().setDataFilesDirectory({});
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static frmReportViewer *viewer()
    {
        return qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    }
    ovix::test::TempDir dir;
};

// Every line ends in CR LF after a byte-order mark; values from the data file are
// written as the runtime writes them and escaped, a Null as nothing.
TEST_F(ReportFiles, APageIsItsLinesInUtf8AfterAByteOrderMark)
{
    const QString path = dir.file(QStringLiteral("page.htm"));
    {
        reports::ReportPage page(path);
        page.line(QStringLiteral("<html>"));
        page.line(QStringLiteral("<td>") + reports::Html(QStringLiteral("Term 'A' #1; <b>&")) +
                  QStringLiteral("</td>"));
        page.line(QStringLiteral("<td>") + reports::Html(QVariant()) + reports::Html(12) +
                  QLatin1Char(' ') + reports::Html(QVariant::fromValue(vb::Currency(12.5))) +
                  QLatin1Char(' ') + reports::Html(true) + QStringLiteral(" Zoë \"Q\"</td>"));
        page.line(QString());
        page.close();
    }
    EXPECT_EQ(read(path), QByteArray("\xEF\xBB\xBF<html>\r\n"
                                     "<td>Term 'A' #1; &lt;b&gt;&amp;</td>\r\n"
                                     "<td>12 12.5 True Zo\xC3\xAB \"Q\"</td>\r\n"
                                     "\r\n"));
    EXPECT_EQ(reports::Html(QStringLiteral("\"Q\"")), QStringLiteral("&quot;Q&quot;"));
}

// A page far longer than what is gathered before it goes to the file, with a line
// longer than all of that, is its lines in order; nothing more goes to it once it is
// closed.
TEST_F(ReportFiles, ALongPageIsWholeInItsFile)
{
    static constexpr reports::CellMarkup cell(QLatin1StringView("<td>"),
                                              QLatin1StringView("</td>"));
    const QString path = dir.file(QStringLiteral("long.htm"));
    QByteArray expected("\xEF\xBB\xBF");
    {
        reports::ReportPage page(path);
        for (int i = 0; i < 60000; ++i) {
            const QByteArray text = QByteArray::number(i) + QByteArray(i % 97, 'x');
            page.line(QLatin1StringView(text));
            expected += text + "\r\n";
            if (i == 30000) {
                const QByteArray wide(3 * 1024 * 1024 + 7, 'w');
                page.line(QLatin1StringView(wide));
                expected += wide + "\r\n";
            }
        }
        page.close();
        for (const auto &write : std::initializer_list<std::function<void()>>{
                 [&] { page.line(QLatin1StringView("<p>")); },
                 [&] { page.rowStart(); },
                 [&] { page.cellLine(cell, QStringView(u"late")); }}) {
            try {
                write();
                ADD_FAILURE() << "written after close";
            } catch (const vb::Error &e) {
                EXPECT_EQ(e.number(), 75);
            }
        }
    }
    ASSERT_GT(expected.size(), 5 * 1024 * 1024);
    EXPECT_TRUE(read(path) == expected);
}

// A long page's full buffers go to its file on the writing thread while the page goes on in
// its other buffer: its own thread writes none of them (the bytes it writes, as the system
// counts them for it, stay as they were until its close), and the file is whole once closed.
// The test lets each buffer reach the file before the page goes on, so that the page never
// finds the writing thread not begun (it would write that buffer itself).
TEST_F(ReportFiles, ALongPagesBuffersGoToItsFileOffItsThread)
{
    // What a page gathers before it hands it to the file.
    constexpr qint64 Gathered = 1024 * 1024;
    const auto writtenByThisThread = [] {
        QFile io(QStringLiteral("/proc/thread-self/io"));
        if (!io.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray &line : io.readAll().split('\n'))
            if (line.startsWith("wchar:"))
                return line.mid(6).trimmed().toLongLong();
        return qint64(-1);
    };
    const QString path = dir.file(QStringLiteral("handed.htm"));
    QByteArray expected("\xEF\xBB\xBF");
    qint64 gathered = expected.size();
    qint64 handed = 0;
    const qint64 before = writtenByThisThread();
    ASSERT_GE(before, 0);
    {
        reports::ReportPage page(path);
        const QByteArray text = "<p>" + QByteArray(994, 'x') + "</p>";
        for (int i = 0; i < 5000; ++i) {
            page.line(QLatin1StringView(text));
            expected += text + "\r\n";
            gathered += text.size() + 2;
            if (gathered >= Gathered) {
                handed += std::exchange(gathered, 0);
                ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(path).size() == handed; },
                                            20000))
                    << QFileInfo(path).size() << " of " << handed;
            }
        }
        ASSERT_GE(handed, 4 * Gathered);
        EXPECT_LT(writtenByThisThread() - before, 64 * 1024);
        page.close();
    }
    EXPECT_TRUE(read(path) == expected);
}

// Rows on one line, cell by cell or in one go, written far past what is gathered before it
// goes to the file (a row now and then straddling a write), are each whole on their line,
// their cells escaped; the page's plan is the plan of its file read line by line.
TEST_F(ReportFiles, RowsOnOneLineAreWholeAndPlannedAsTheirFileReads)
{
    static constexpr reports::CellMarkup cell(QLatin1StringView("<td class='c'>"),
                                              QLatin1StringView("&nbsp;</td>"));
    static constexpr reports::CellMarkup s(QLatin1StringView("<td class='s'>"),
                                           QLatin1StringView("</td>"));
    static constexpr reports::CellMarkup m(QLatin1StringView("<td class='m'>"),
                                           QLatin1StringView("&nbsp;</td>"));
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(64 * 1024);
    const QString path = dir.file(QStringLiteral("rows.htm"));
    QByteArray expected("\xEF\xBB\xBF<html><head></head><body>\r\n<table>\r\n");
    QList<ui::HtmlPart> soFar;
    {
        reports::ReportPage page(path);
        page.line(QLatin1StringView("<html><head></head><body>"));
        page.line(QLatin1StringView("<table>"));
        for (int i = 0; i < 40000; ++i) {
            const QByteArray name = "Row " + QByteArray::number(i) + QByteArray(i % 61, 'x');
            // Each third row in one go.
            if (i % 3 == 1) {
                const reports::ReportPage::RowCell cells[] = {{&cell, name, false},
                                                              {&cell, "Term 'A' #1; <b>&", false},
                                                              {&s, "-", true},
                                                              {&m, "", true}};
                page.rowLine(cells, 4);
            } else {
                page.rowLineStart();
                page.cellLine(cell, QUtf8StringView(name.constData(), name.size()));
                page.cellLine(cell, QStringView(u"Term 'A' #1; <b>&"));
                page.cellsLine("<td class='s'>-</td><td class='m'>&nbsp;</td>",
                               {4, false, true, 2});
                page.rowLineEnd();
            }
            expected += "<tr><td class='c'>" + name +
                        "&nbsp;</td><td class='c'>Term 'A' #1; &lt;b&gt;&amp;&nbsp;</td>"
                        "<td class='s'>-</td><td class='m'>&nbsp;</td></tr>\r\n";
        }
        page.line(QLatin1StringView("</table></body></html>"));
        expected += "</table></body></html>\r\n";
        soFar = page.partsSoFar();
        page.close();
    }
    ASSERT_GT(expected.size(), 3 * 1024 * 1024);
    const QByteArray written = read(path);
    EXPECT_TRUE(written == expected);
    const QList<ui::HtmlPart> whole = ui::PlanHtmlParts(written, 64 * 1024);
    ASSERT_GT(soFar.size(), 10);
    ASSERT_GE(whole.size(), soFar.size());
    for (qsizetype i = 0; i < soFar.size(); ++i)
        EXPECT_EQ(ui::HtmlPartText(written, soFar.at(i)), ui::HtmlPartText(written, whole.at(i)))
            << i;
}

// A row written in one go is planned as its file reads, whatever it holds: rows on the heads'
// grey (repeated atop the parts under them), rows that show nothing but blanks (a part's
// heads are those of the first row after its cut that shows something), and rows of one
// cell and of many, at every place in a part.
TEST_F(ReportFiles, ARowInOneGoIsPlannedAsItsFileReads)
{
    // Cells that cost what a cell does, then cells whose tags cost more.
    static constexpr reports::CellMarkup plainCells[] = {
        {QLatin1StringView("<td class='c'>"), QLatin1StringView("&nbsp;</td>")},
        {QLatin1StringView("<td class='c'><b><i>"), QLatin1StringView("&nbsp;</i></b></td>")}};
    static constexpr reports::CellMarkup heads[] = {
        {QLatin1StringView("<td bgcolor='#C0C0C0' class='h'>"), QLatin1StringView("</td>")},
        {QLatin1StringView("<td bgcolor='#C0C0C0' class='h'><b><i>"),
         QLatin1StringView("</i></b></td>")}};
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(4 * 1024);
    const QString path = dir.file(QStringLiteral("planned.htm"));
    QList<ui::HtmlPart> soFar;
    {
        reports::ReportPage page(path);
        page.line(QLatin1StringView("<html><head></head><body>"));
        page.line(QLatin1StringView("<table>"));
        for (int i = 0; i < 3000; ++i) {
            using Cell = reports::ReportPage::RowCell;
            const QByteArray number = QByteArray::number(i);
            const QByteArray cells(1 + i % 5, 'x');
            const reports::CellMarkup &plain = plainCells[i / 1500];
            const reports::CellMarkup &head = heads[i / 1500];
            switch (i % 7) {
            case 0: { // heads, the second shading nothing
                // A cell holds a view of its text: the text outlives the row.
                const QByteArray heading = "Heads " + number;
                const Cell row[] = {{&head, heading, false}, {&head, "", true}};
                page.rowLine(row, 2);
                break;
            }
            case 3: { // a blank row, then heads that show nothing but are a heading still
                const Cell blank[] = {{&plain, "  ", false}, {&plain, "", true}};
                page.rowLine(blank, 2);
                const Cell row[] = {{&head, number, true}};
                page.rowLine(row, 1);
                break;
            }
            case 5: { // heads and a plain cell: no heading
                const Cell row[] = {{&head, "Heads", false}, {&plain, number, true}};
                page.rowLine(row, 2);
                break;
            }
            default: {
                const QByteArray bold = "<b>" + number;
                QList<Cell> row;
                for (const char &c : cells)
                    row.append({&plain, QByteArrayView(&c, 1), true});
                row.append({&plain, bold, false});
                page.rowLine(row.constData(), row.size());
            }
            }
        }
        page.line(QLatin1StringView("</table></body></html>"));
        soFar = page.partsSoFar();
        page.close();
    }
    const QByteArray written = read(path);
    const QList<ui::HtmlPart> whole = ui::PlanHtmlParts(written, 4 * 1024);
    ASSERT_GT(soFar.size(), 100);
    ASSERT_GE(whole.size(), soFar.size());
    for (qsizetype i = 0; i < soFar.size(); ++i)
        ASSERT_EQ(ui::HtmlPartText(written, soFar.at(i)), ui::HtmlPartText(written, whole.at(i)))
            << i;
}

// A cell's text is escaped as Html escapes it whether it comes as UTF-8 (a value as the
// data file holds it) or as Unicode: a character to escape, or one past ASCII (or a byte
// that is no UTF-8), at every place of texts short and long.
TEST_F(ReportFiles, ACellsTextIsEscapedAlikeFromUtf8AndFromUnicode)
{
    static constexpr reports::CellMarkup cell(QLatin1StringView("<td>"),
                                              QLatin1StringView("</td>"));
    QList<QByteArray> texts = {QByteArray(), "        ", "Term 'A' #1; <b>&"};
    for (const QByteArray odd : {"<", ">", "&", "\"", "\xC3\xA9", "\xFF", "\t"})
        for (int length = 1; length <= 19; ++length)
            for (int at = 0; at < length; ++at)
                texts << QByteArray(at, 'a') + odd + QByteArray(length - at - 1, 'z');
    const QString path = dir.file(QStringLiteral("cells.htm"));
    {
        reports::ReportPage page(path);
        for (const QByteArray &text : texts) {
            page.cellLine(cell, QUtf8StringView(text.constData(), text.size()));
            page.cellLine(cell, QString::fromUtf8(text));
        }
        page.close();
    }
    const QList<QByteArray> lines = read(path).mid(3).split('\n');
    ASSERT_EQ(lines.size(), 2 * texts.size() + 1);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QByteArray expected =
            "<td>" + reports::Html(QString::fromUtf8(texts[i])).toUtf8() + "</td>\r";
        EXPECT_EQ(lines[2 * i], expected) << i;
        EXPECT_EQ(lines[2 * i + 1], expected) << i;
    }
}

// A cell is written whole whatever the lengths of its mark-up and its text: each way of
// writing a cell (a text escaped, a plain one, a line of cells), in a row on one line and
// on a line of its own, for openings of 4 to 44 bytes and texts of 0 to 40.
TEST_F(ReportFiles, ACellIsWholeAtEveryLengthOfItsMarkUpAndText)
{
    const QString path = dir.file(QStringLiteral("lengths.htm"));
    QList<QByteArray> openings;
    openings << "<td>";
    for (int n = 0; n <= 36; ++n)
        openings << "<td c='" + QByteArray(n, 'c') + "'>";
    QList<QByteArray> expected;
    {
        reports::ReportPage page(path);
        for (const QByteArray &opening : openings) {
            const reports::CellMarkup markup(QLatin1StringView(opening), QLatin1StringView("</td>"));
            for (int length = 0; length <= 40; ++length) {
                QByteArray digits;
                for (int i = 0; i < length; ++i)
                    digits += char('0' + i % 10);
                const QByteArray cell = opening + digits + "</td>";
                page.cellLine(markup, QUtf8StringView(digits.constData(), digits.size()));
                page.plainCellLine(markup, QLatin1StringView(digits));
                page.cellsLine(cell, {2, false, true, 1});
                expected << cell + '\r' << cell + '\r' << cell + '\r';
                page.rowLineStart();
                page.cellLine(markup, QUtf8StringView(digits.constData(), digits.size()));
                page.plainCellLine(markup, QLatin1StringView(digits));
                page.cellsLine(cell, {2, false, true, 1});
                page.rowLineEnd();
                expected << "<tr>" + cell + cell + cell + "</tr>\r";
                const QByteArrayView text(digits);
                const reports::ReportPage::RowCell cells[] = {{&markup, text, false},
                                                              {&markup, text, true}};
                page.rowLine(cells, 2);
                expected << "<tr>" + cell + cell + "</tr>\r";
            }
        }
        page.close();
    }
    QList<QByteArray> lines = read(path).mid(3).split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray());
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], expected[i]) << i;
}

// A page that is dropped before it is closed (the report failed half-way) leaves no
// file; one that cannot be written says why.
TEST_F(ReportFiles, APageNotFinishedIsDeleted)
{
    const QString path = dir.file(QStringLiteral("half.htm"));
    try {
        reports::ReportPage page(path);
        page.line(QStringLiteral("<html>"));
        EXPECT_TRUE(QFile::exists(path));
        throw vb::Error(3021);
    } catch (const vb::Error &) {
    }
    EXPECT_FALSE(QFile::exists(path));

    // The folder or the file is named, with the system's reason.
    const struct
    {
        QString path;
        long number;
        QString told;
    } cases[] = {{dir.file(QStringLiteral("missing/page.htm")), vb::err::PathNotFound,
                  QStringLiteral("Path not found: there is no folder '%1' (No such file or "
                                 "directory)")
                      .arg(dir.file(QStringLiteral("missing")))},
                 {dir.path(), 75,
                  QStringLiteral("Path/File access error: '%1' could not be written (Is a "
                                 "directory)")
                      .arg(dir.path())}};
    for (const auto &c : cases) {
        try {
            reports::ReportPage page(c.path);
            ADD_FAILURE() << qPrintable(c.path);
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), c.number) << qPrintable(c.path);
            EXPECT_EQ(e.description(), c.told);
        }
    }
}

// A write that fails part-way (the disk full, here the file's size limit) fails the page
// with 75, and the page goes: never a page cut short that counts as written.
TEST_F(ReportFiles, AWriteThatFailsFailsThePage)
{
    ovix::test::Restore restore;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    restore.undo([limit, previous] {
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, previous);
    });
    rlimit small = limit;
    small.rlim_cur = 3 * 1024 * 1024 / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString path = dir.file(QStringLiteral("cut.htm"));
    long failed = 0;
    QString told;
    try {
        reports::ReportPage page(path);
        const QByteArray text(1000, 'x');
        for (int i = 0; i < 4000; ++i)
            page.line(QLatin1StringView(text));
        page.close();
    } catch (const vb::Error &e) {
        failed = e.number();
        told = e.description();
    }
    EXPECT_EQ(failed, 75);
    // Told by its name and the system's reason, also where the disk took part of a write.
    EXPECT_EQ(told,
              QStringLiteral("Path/File access error: '%1' could not be written (File too large)")
                  .arg(path));
    EXPECT_FALSE(QFile::exists(path));

    // So too when its last bytes fail beside the show of its first part.
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(16 * 1024);
    int shows = 0;
    failed = 0;
    told.clear();
    try {
        reports::ReportPage::ShownAtClose shown(path,
                                                [&](const QString &, const QByteArray &) { ++shows; });
        reports::ReportPage page(path);
        page.line(QLatin1StringView("<html><body><table>"));
        const QByteArray row = "<tr><td>" + QByteArray(1000, 'x') + "</td></tr>";
        for (int i = 0; i < 1800; ++i)
            page.line(QLatin1StringView(row));
        page.line(QLatin1StringView("</table></body></html>"));
        page.close();
    } catch (const vb::Error &e) {
        failed = e.number();
        told = e.description();
    }
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(failed, 75);
    EXPECT_TRUE(told.endsWith(QStringLiteral(" (File too large)"))) << told.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

// A report file written in one piece is whole or it is not there: a page the disk takes only
// part of, or none of, fails the write, told with the system's reason.
TEST_F(ReportFiles, AReportFileIsWrittenWholeOrRefusedAndRemoved)
{
    const QByteArray page = "<html><body>" + QByteArray(2000, 'x') + "</body></html>\r\n";
    const struct
    {
        const char *what;
        rlim_t limit;
        bool written;
    } cases[] = {
        {"room for the page", rlim_t(RLIM_INFINITY), true},
        {"the disk full before its last bytes", 100, false},
        {"the disk full at its first byte", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Global::TempReportFile();
        long failed = 0;
        QString told;
        {
            std::optional<ovix::test::FileSizeLimit> limit;
            if (c.limit != RLIM_INFINITY)
                limit.emplace(c.limit);
            try {
                mReports::WriteReportFile(path, page);
            } catch (const vb::Error &e) {
                failed = e.number();
                told = e.description();
            }
        }
        EXPECT_EQ(failed, c.written ? 0 : 75);
        EXPECT_EQ(told.contains(path), !c.written) << told.toStdString();
        // With the system's reason, also where the disk took part of a write.
        EXPECT_EQ(told.endsWith(QStringLiteral(" (File too large)")), !c.written)
            << told.toStdString();
        EXPECT_EQ(read(path), c.written ? page : QByteArray());
        EXPECT_EQ(QFile::exists(path), c.written);
        QFile::remove(path);
    }
}

// Names are the data folder, "temp-", this copy's mark in the folder and "-", four
// letter-digit pairs and ".htm"; a name that a file already has (another workstation's
// report) is drawn again.
TEST_F(ReportFiles, TemporaryNamesAreDrawnAgainWhenTaken)
{
    const QRegularExpression pattern(QStringLiteral("^temp-[a-z0-9]{6}-([a-z][0-9]){4}\\.htm$"));
    Global::SeedTempReportFileNames(7);
    const QString first = Global::TempReportFile();
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(pattern.match(QFileInfo(first).fileName()).hasMatch()) << qPrintable(first);
    Global::SeedTempReportFileNames(7);
    EXPECT_EQ(Global::TempReportFile(), first);

    QFile taken(first);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    Global::SeedTempReportFileNames(7);
    const QString second = Global::TempReportFile();
    EXPECT_NE(second, first);
    EXPECT_TRUE(pattern.match(QFileInfo(second).fileName()).hasMatch()) << qPrintable(second);
    EXPECT_FALSE(QFile::exists(second));

    const QString bare = mReports::GetTempReportFileName(false);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/temp-[a-z0-9]{6}-([a-z][0-9]){4}$"))
                    .match(bare)
                    .hasMatch())
        << qPrintable(bare);
    EXPECT_TRUE(mReports::GetTempReportFileName(true).endsWith(QStringLiteral(".htm")));
}

// The hand-over: the viewer shows the file and owns it. A page it replaces is deleted
// once the viewer no longer reads it (the files are in the data folder, often a server's
// disk, and a viewer left open would otherwise leave one there per page shown): not while
// a print of it is still reading it, and never the page handed over again. Closing
// deletes the one it owns, read-only or not.
TEST_F(ReportFiles, AReplacedPageIsDeletedOnceTheViewerNoLongerReadsIt)
{
    const qint64 limit = ui::HtmlView::partLimit();
    ui::HtmlView::setPartLimit(4000);
    const auto restore = qScopeGuard([limit] { ui::HtmlView::setPartLimit(limit); });
    // Written as a report is, so that its print reads the file a piece at a time.
    const QString first = dir.file(QStringLiteral("tempa1b2c3d4.htm"));
    {
        reports::ReportPage page(first);
        page.line(QStringLiteral("<html><head><title>First</title></head><body><table>"));
        for (int i = 0; i < 600; ++i)
            page.line(QStringLiteral("<tr><td>Row %1 of the first page</td></tr>").arg(i));
        page.line(QStringLiteral("</table></body></html>"));
        page.close();
    }
    const QString second = dir.write(QStringLiteral("tempe5f6g7h8.htm"),
                                     "<html><head><title>Second</title></head></html>");
    const QString third = dir.write(QStringLiteral("tempi9j0k1l2.htm"),
                                    "<html><head><title>Third</title></head></html>");
    const auto showAndWait = [this](const QString &path) {
        mReports::ShowReportFile(path);
        QSignalSpy loaded(viewer()->brw, &ui::HtmlView::loadFinished);
        return loaded.wait(ovix::test::WebEngineWaitMs) &&
               QTest::qWaitFor([&] { return viewer()->brw->url().toLocalFile() ==
                                            QFileInfo(path).absoluteFilePath(); },
                               ovix::test::WebEngineWaitMs);
    };
    ASSERT_TRUE(showAndWait(first));
    EXPECT_TRUE(viewer()->isVisible());
    ASSERT_GT(viewer()->brw->partCount(), 2);

    // Replaced while it prints: it stays until the print has read it whole.
    QSignalSpy printed(viewer()->brw, &ui::HtmlView::printFinished);
    ASSERT_TRUE(viewer()->brw->printToFile(dir.file(QStringLiteral("first.pdf"))));
    ASSERT_TRUE(showAndWait(second));
    EXPECT_EQ(viewer()->TempFile(), second);
    EXPECT_EQ(viewer()->LocalFile(), second);
    ASSERT_TRUE(printed.count() > 0 || printed.wait(ovix::test::WebEngineWaitMs));
    EXPECT_TRUE(printed.first().at(0).toBool());
    os::waitForFilesRemovedAside();
    EXPECT_FALSE(QFile::exists(first));

    // The same page handed over again stays; replaced on show, it goes once the next
    // page shows.
    ASSERT_TRUE(showAndWait(second));
    EXPECT_TRUE(QFile::exists(second));
    ASSERT_TRUE(showAndWait(third));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(second); }, 30000));
    EXPECT_TRUE(QFile::exists(third));

    // A page in parts replaced by a run's page whose first part is on its way to the engine
    // as the page is handed over: it goes once that part has loaded, not on the new page's
    // way.
    const auto runPage = [](const QString &path) {
        reports::ReportPage::ShownAtClose shown(path, &mReports::ShowFirstPartOfReport);
        reports::ReportPage page(path);
        page.line(QStringLiteral("<html><head><title>Run</title></head><body><table>"));
        for (int i = 0; i < 600; ++i)
            page.line(QStringLiteral("<tr><td>Row %1 of the run's page</td></tr>").arg(i));
        page.line(QStringLiteral("</table></body></html>"));
        page.close();
    };
    const QString fourth = dir.file(QStringLiteral("tempq1r2s3t4.htm"));
    runPage(fourth);
    ASSERT_TRUE(showAndWait(fourth));
    ASSERT_GT(viewer()->brw->partCount(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(third); }, 30000));
    const QString fifth = dir.file(QStringLiteral("tempu5v6w7x8.htm"));
    QSignalSpy partLoaded(viewer()->brw, &ui::HtmlView::loadFinished);
    runPage(fifth);
    mReports::ShowReportFile(fifth);
    os::waitForFilesRemovedAside();
    EXPECT_TRUE(QFile::exists(fourth));
    ASSERT_TRUE(!partLoaded.isEmpty() || partLoaded.wait(ovix::test::WebEngineWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(fourth); }, 30000));

    QFile(fifth).setPermissions(QFileDevice::ReadOwner);
    viewer()->unload();
    EXPECT_FALSE(QFile::exists(fifth));
}

// A page's first part goes to the view as the page kept it when the part ended, the
// part its file's plan gives, and is not read back from the file: the file's rows
// changed after the page was closed (their bytes as many) still show as written; as
// they do while the page is written, before the part's bytes have gone to the file. A
// first part that had gone to the file already (a head longer than all that is
// gathered before a write) is read back.
TEST_F(ReportFiles, AFirstPartGoesToTheViewAsWrittenNotReadBack)
{
    static constexpr reports::CellMarkup cell(QLatin1StringView("<td class='c'>"),
                                              QLatin1StringView("</td>"));
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(16 * 1024);
    struct Case
    {
        const char *name;
        qsizetype headBytes;
    };
    for (const Case &c : {Case{"tempa2b3c4d5.htm", 0}, Case{"tempe6f7g8h9.htm", 1200 * 1024}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name));
        QByteArray whileWritten;
        {
            reports::ReportPage page(path);
            page.line(QLatin1StringView("<html><head><title>Rows</title><style>/*" +
                                        QByteArray(c.headBytes, 'h') +
                                        "*/</style></head><body>"));
            page.line(QLatin1StringView("<table>"));
            for (int i = 0; i < 3000; ++i) {
                const QByteArray name = "Row " + QByteArray::number(i);
                page.rowLineStart();
                page.cellLine(cell, QUtf8StringView(name.constData(), name.size()));
                page.cellLine(cell, QStringView(u"Term 'A' #1; <b>&"));
                page.rowLineEnd();
                if (whileWritten.isEmpty() && !page.partsSoFar().isEmpty())
                    whileWritten = page.partText(0);
            }
            page.line(QLatin1StringView("</table></body></html>"));
            page.close();
        }
        QByteArray written = read(path);
        const QList<ui::HtmlPart> plan = ui::PlanHtmlParts(written, 16 * 1024);
        ASSERT_GT(plan.size(), 2);
        const QByteArray first = ui::HtmlPartText(written, plan.first());
        ASSERT_TRUE(first.contains("<td class='c'>Row 0</td>"));
        EXPECT_TRUE(whileWritten == first);

        written.replace("<td class='c'>Row ", "<td class='c'>Wor ");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(written), written.size());
        }
        mReports::ShowReportFile(path);
        QSignalSpy loaded(viewer()->brw, &ui::HtmlView::loadFinished);
        ASSERT_TRUE(loaded.wait(ovix::test::WebEngineWaitMs));
        EXPECT_EQ(viewer()->brw->partCount(), plan.size());
        const QByteArray shown = read(viewer()->brw->webView()->url().toLocalFile());
        EXPECT_TRUE(shown == (c.headBytes == 0 ? first : ui::HtmlPartText(written, plan.first())))
            << shown.left(200).toStdString();
        viewer()->unload();
    }
}

// The run's call comes at the line that ends a page's first part, whatever its clock says
// (here never due): the part is shown then, not after more rows or a statement read before
// the next call; the page's other lines make no call of their own.
TEST_F(ReportFiles, TheRunsCallComesAtTheLineThatEndsTheFirstPart)
{
    static constexpr reports::CellMarkup cell(QLatin1StringView("<td class='c'>"),
                                              QLatin1StringView("</td>"));
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(4 * 1024);
    QList<qsizetype> partsAtCalls;
    qsizetype rowsAtCall = -1, rows = 0, rowsAtFirstPart = -1;
    {
        reports::ReportPage::Progress turns([&](reports::ReportPage &at) {
            partsAtCalls << at.partsSoFar().size();
            rowsAtCall = rows;
        });
        turns.setEvery(std::numeric_limits<qint32>::max());
        reports::ReportPage page(dir.file(QStringLiteral("calls.htm")));
        page.line(QLatin1StringView("<html><head><title>Rows</title></head><body><table>"));
        for (; rows < 400; ++rows) {
            if (rowsAtFirstPart < 0 && !page.partsSoFar().isEmpty())
                rowsAtFirstPart = rows;
            const QByteArray name = "Row " + QByteArray::number(rows);
            page.rowLineStart();
            page.cellLine(cell, QUtf8StringView(name.constData(), name.size()));
            page.rowLineEnd();
        }
        page.line(QLatin1StringView("</table></body></html>"));
        page.close();
    }
    ASSERT_GT(rowsAtFirstPart, 0);
    EXPECT_EQ(partsAtCalls, QList<qsizetype>{1});
    // Called within the row after which the part was seen to have ended.
    EXPECT_EQ(rowsAtCall, rowsAtFirstPart - 1);
}

// A page in parts that is to be shown as it closes gives its first part over while its
// last bytes are on their way to the file, and is whole when close() returns. The page's
// file is a pipe that only the show drains: a close that wrote first would wait for the
// show forever (a watch drains it after half a minute, and the test fails). A page not in parts,
// and a page of another path, are not shown: written as ever.
TEST_F(ReportFiles, APageInPartsIsShownBesideItsLastWrite)
{
    static constexpr reports::CellMarkup cell(QLatin1StringView("<td class='c'>"),
                                              QLatin1StringView("</td>"));
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(16 * 1024);
    const auto writePage = [](const QString &path, int rows) {
        reports::ReportPage page(path);
        page.line(QLatin1StringView("<html><head><title>Rows</title></head><body><table>"));
        for (int i = 0; i < rows; ++i) {
            const QByteArray name = "Row " + QByteArray::number(i);
            page.rowLineStart();
            page.cellLine(cell, QUtf8StringView(name.constData(), name.size()));
            page.cellLine(cell, QStringView(u"Term 'A' #1; <b>&"));
            page.rowLineEnd();
        }
        page.line(QLatin1StringView("</table></body></html>"));
        page.close();
    };
    struct Shows
    {
        int count = 0;
        QString path;
        QByteArray first;
    };
    const auto showing = [](Shows &shows) {
        return [&shows](const QString &path, const QByteArray &first) {
            ++shows.count;
            shows.path = path;
            shows.first = first;
        };
    };

    const QString plain = dir.file(QStringLiteral("plain.htm"));
    writePage(plain, 3000);
    const QByteArray whole = read(plain);
    const QList<ui::HtmlPart> plan = ui::PlanHtmlParts(whole, 16 * 1024);
    ASSERT_GT(plan.size(), 2);

    // Through the pipe: more than it holds, less than a page gathers before it writes.
    const QString piped = dir.file(QStringLiteral("piped.htm"));
    ASSERT_EQ(mkfifo(QFile::encodeName(piped).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(piped).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto closeReader = qScopeGuard([reader] { ::close(reader); });
    ASSERT_GT(whole.size(), fcntl(reader, F_GETPIPE_SZ));
    ASSERT_LT(whole.size(), 1024 * 1024);
    QByteArray drained;
    const auto drain = [&] {
        char bytes[65536];
        for (int idle = 0; drained.size() < whole.size() && idle < 600;) {
            pollfd in{reader, POLLIN, 0};
            if (::poll(&in, 1, 100) <= 0) {
                ++idle;
                continue;
            }
            const ssize_t got = ::read(reader, bytes, sizeof bytes);
            if (got > 0)
                drained.append(bytes, got);
            else
                ++idle;
        }
    };
    std::atomic<bool> shown{false};
    bool watchDrained = false;
    std::mutex watchLock;
    std::condition_variable watchWakes;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(watchLock);
        if (!watchWakes.wait_for(lock, std::chrono::seconds(30), [&] { return shown.load(); })) {
            watchDrained = true;
            drain();
        }
    });
    // A page that throws on its way leaves no watch running behind the test.
    const auto endWatch = qScopeGuard([&] {
        {
            const std::lock_guard<std::mutex> lock(watchLock);
            shown = true;
        }
        watchWakes.notify_one();
        if (watch.joinable())
            watch.join();
    });
    Shows atClose;
    {
        reports::ReportPage::ShownAtClose shownAtClose(
            piped, [&](const QString &path, const QByteArray &first) {
                showing(atClose)(path, first);
                {
                    const std::lock_guard<std::mutex> lock(watchLock);
                    shown = true;
                }
                watchWakes.notify_one();
                drain();
            });
        writePage(piped, 3000);
    }
    {
        const std::lock_guard<std::mutex> lock(watchLock);
        shown = true;
    }
    watchWakes.notify_one();
    watch.join();
    EXPECT_FALSE(watchDrained);
    EXPECT_EQ(atClose.count, 1);
    EXPECT_EQ(atClose.path, piped);
    EXPECT_TRUE(atClose.first == ui::HtmlPartText(whole, plan.first()));
    EXPECT_TRUE(drained == whole) << drained.size() << " of " << whole.size();

    // Not shown: a page of one part, and one of another path; each whole.
    for (const auto &[name, rows, path] :
         {std::tuple{"one part", 20, QStringLiteral("short.htm")},
          std::tuple{"another path", 3000, QStringLiteral("other.htm")}}) {
        SCOPED_TRACE(name);
        Shows shows;
        reports::ReportPage::ShownAtClose shownAtClose(dir.file(QStringLiteral("short.htm")),
                                                       showing(shows));
        writePage(dir.file(path), rows);
        EXPECT_EQ(shows.count, 0);
        writePage(plain, rows);
        EXPECT_TRUE(read(dir.file(path)) == read(plain));
    }
}

// A page that is to be shown as it closes has its first part's own file written while the
// page goes on, once the part has ended, and its show loads that file rather than write
// one on the part's way to the engine. A page dropped before its close leaves no part file.
TEST_F(ReportFiles, AFirstPartsFileIsWrittenWhileThePageGoesOnAndLoadedAsItCloses)
{
    static constexpr reports::CellMarkup cell(QLatin1StringView("<td class='c'>"),
                                              QLatin1StringView("</td>"));
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(16 * 1024);
    const auto partFiles = [this] {
        return QDir(dir.path()).entryList({".part-*"}, QDir::Files | QDir::Hidden);
    };
    const auto rows = [](reports::ReportPage &page, int from, int to) {
        for (int i = from; i < to; ++i) {
            const QByteArray name = "Row " + QByteArray::number(i);
            page.rowLineStart();
            page.cellLine(cell, QUtf8StringView(name.constData(), name.size()));
            page.cellLine(cell, QStringView(u"Term 'A' #1; <b>&"));
            page.rowLineEnd();
        }
    };
    const QString path = dir.file(QStringLiteral("tempw1x2y3z4.htm"));
    QStringList before;
    QByteArray first;
    {
        reports::ReportPage::ShownAtClose shown(path, &mReports::ShowFirstPartOfReport);
        reports::ReportPage page(path);
        page.line(QLatin1StringView("<html><head><title>Rows</title></head><body><table>"));
        int written = 0;
        for (; page.partsSoFar().isEmpty(); written += 100)
            rows(page, written, written + 100);
        first = page.partText(0);
        ASSERT_FALSE(first.isEmpty());
        // Bounded: the writing thread is on it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return partFiles().size() == 1; }, 20000))
            << partFiles().join(' ').toStdString() << " in " << dir.path().toStdString();
        before = partFiles();
        rows(page, written, 3000);
        EXPECT_TRUE(read(dir.file(before.first())) == first);
        page.line(QLatin1StringView("</table></body></html>"));
        page.close();
        // No other part file was written for its show.
        EXPECT_EQ(partFiles(), before);
    }
    ASSERT_NE(viewer(), nullptr);
    QSignalSpy loaded(viewer()->brw, &ui::HtmlView::loadFinished);
    ASSERT_TRUE(!loaded.isEmpty() || loaded.wait(ovix::test::WebEngineWaitMs));
    EXPECT_EQ(viewer()->brw->webView()->url().fileName(), before.first());
    EXPECT_TRUE(read(viewer()->brw->webView()->url().toLocalFile()) == first);

    // Dropped after its first part ended: its part file goes with it.
    viewer()->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    os::waitForFilesRemovedAside();
    ASSERT_EQ(partFiles(), QStringList());
    const QString dropped = dir.file(QStringLiteral("tempa5b6c7d8.htm"));
    {
        reports::ReportPage::ShownAtClose shown(dropped, &mReports::ShowFirstPartOfReport);
        reports::ReportPage page(dropped);
        page.line(QLatin1StringView("<html><head><title>Rows</title></head><body><table>"));
        rows(page, 0, 3000);
        ASSERT_FALSE(page.partsSoFar().isEmpty());
    }
    EXPECT_EQ(partFiles(), QStringList());
    EXPECT_FALSE(QFile::exists(dropped));
}

// A page written as a report shows in parts, read from its file a part at a time; when
// a run that followed it is stopped, the page comes back in parts too, not whole (a big
// page laid out whole holds the program for minutes).
TEST_F(ReportFiles, ThePageBeforeComesBackInPartsAfterAStoppedRun)
{
    const qint64 limit = ui::HtmlView::partLimit();
    ui::HtmlView::setPartLimit(4000);
    const auto restore = qScopeGuard([limit] { ui::HtmlView::setPartLimit(limit); });
    const QString page = dir.file(QStringLiteral("tempm3n4o5p6.htm"));
    {
        reports::ReportPage writer(page);
        writer.line(QStringLiteral("<html><body><table>"));
        for (int i = 0; i < 600; ++i)
            writer.line(QStringLiteral("<tr><td>Row %1</td></tr>").arg(i));
        writer.line(QStringLiteral("</table></body></html>"));
        writer.close();
    }
    mReports::ShowReportFile(page);
    QSignalSpy loaded(viewer()->brw, &ui::HtmlView::loadFinished);
    ASSERT_TRUE(loaded.wait(ovix::test::WebEngineWaitMs));
    const int parts = viewer()->brw->partCount();
    ASSERT_GT(parts, 2);
    const QString next = dir.file(QStringLiteral("tempq7r8s9t0.htm"));
    mReports::AwaitReport(next);
    mReports::ShowFirstPartOfReport(next, "<html><body>Next</body></html>");
    mReports::DropFirstPartOfReport(next);
    EXPECT_EQ(viewer()->brw->url().toLocalFile().toStdString(),
              QFileInfo(page).absoluteFilePath().toStdString());
    EXPECT_EQ(viewer()->brw->partCount(), parts);
}

// At the program's end the pages it named and wrote are deleted, except the one a viewer
// owns (deleted as it closes); a page of another workstation's stays.
TEST_F(ReportFiles, PagesLeftBehindAreDeletedAtTheEnd)
{
    const QString left = Global::TempReportFile();
    const QString shown = Global::TempReportFile();
    for (const QString &path : {left, shown}) {
        reports::ReportPage page(path);
        page.line(QStringLiteral("<html><body>Page</body></html>"));
        page.close();
    }
    const QString others =
        dir.write(QStringLiteral("tempz0z0z0z0.htm"), "<html><body>Theirs</body></html>");
    mReports::ShowReportFile(shown);
    mReports::DeleteLeftReportFiles();
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(shown));
    EXPECT_TRUE(QFile::exists(others));
    viewer()->unload();
    EXPECT_FALSE(QFile::exists(shown));
}

} // namespace
