// The report run: from "View or Print" (or a run at once) through the loading window
// to the generator of the title, and what a failure leaves.
#include "runfixture.h"

#include "core/centresettings.h"
#include "core/listcontrol.h"
#include "core/sqlquote.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/reportcatalogue.h"
#include "reports/viewer/frmreportviewer.h"
#include "reports/viewer/reportpage.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "support/webwait.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace {

const QString Typed = QStringLiteral("Term 'A' #1; <b>&");

class ReportRunWindow : public ReportRunTest
{
protected:
    void SetUp() override
    {
        ReportRunTest::SetUp();
        for (const QString &name : {QStringLiteral("Term 1"), Typed, QStringLiteral("Term 2"),
                                    QStringLiteral("Squad A1"), QStringLiteral("Squad AB")})
            addProgram(name);
    }
    static frmReportViewer *viewer()
    {
        return qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    }
    QStringList reportFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("temp*.htm")}, QDir::Files);
    }
    // The page the fake generator writes, worked out here: the program pattern and one
    // row per program the pattern lets through.
    static QByteArray expectedPage(const QString &title, const QString &pattern,
                                   const QStringList &programs)
    {
        QString page = QStringLiteral("<html><head><title>") + title.toHtmlEscaped() +
                       QStringLiteral("</title></head><body>\r\n<b>Program: </b>") +
                       pattern.toHtmlEscaped() + QStringLiteral("\r\n");
        for (const QString &p : programs)
            page +=
                QStringLiteral("<tr><td>") + p.toHtmlEscaped() + QStringLiteral("</td></tr>\r\n");
        return QByteArrayLiteral("\xEF\xBB\xBF") +
               (page + QStringLiteral("</body></html>\r\n")).toUtf8();
    }
};

// "View or Print": a new temporary name, the options as they stand (a program typed with
// quotes, "#", ";" and "<b>&" carried as typed), the loading window, the run once as
// soon as the events the press posted have run (no timer: none fires here); the
// generator's page goes to the viewer, the loading window goes, no run waits.
TEST_F(ReportRunWindow, ViewOrPrintRunsTheGeneratorOnceTheLoadingWindowShows)
{
    registerFakes({QStringLiteral("Class List")});
    frmReportOpt *w = options(QStringLiteral("Class List"));
    w->showForm();
    w->optProgram->click();
    w->cboProgram->setEditText(Typed);
    w->optDay->click();
    w->cboDay->setCurrentIndex(2);
    w->Command1->click();
    EXPECT_TRUE(loadingWindowShown());
    EXPECT_TRUE(w->RunWaiting());
    EXPECT_TRUE(seen.isEmpty());
    const QString file = w->strTempFile;
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(w->strFilter, (std::array<QString, 4>{Typed, QStringLiteral("Tuesday"),
                                                    QStringLiteral("%"), QStringLiteral("%")}));

    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(seen.size(), 1);
    const SeenRun &run = seen[0];
    EXPECT_EQ(run.title, QStringLiteral("Class List"));
    EXPECT_EQ(run.tempFile, file);
    EXPECT_TRUE(run.loadingShown);
    EXPECT_TRUE(run.optProgram && run.optDay && !run.optInstructor && !run.optFamily);
    EXPECT_EQ(run.cboProgram, Typed);
    EXPECT_EQ(run.cboDay, QStringLiteral("Tuesday"));
    EXPECT_EQ(run.cboInstructor, w->cboInstructor->currentText());
    EXPECT_EQ(run.now, QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    EXPECT_TRUE(run.showTba);
    EXPECT_FALSE(run.from.isValid());

    ASSERT_NE(viewer(), nullptr);
    EXPECT_TRUE(viewer()->isVisible());
    EXPECT_EQ(viewer()->TempFile(), file);
    EXPECT_EQ(readBytes(file), expectedPage(QStringLiteral("Class List"), Typed, {Typed}));
    EXPECT_FALSE(loadingWindowShown());
    EXPECT_FALSE(w->RunWaiting());
    EXPECT_FALSE(ui::Hourglass::isShown());
    EXPECT_TRUE(w->isVisible()); // a shown window stays for another run
    EXPECT_TRUE(script->shown().isEmpty());
}

// The patterns: "%" for all, otherwise the text as typed, in which "%" and "_" are the
// only wildcards and quotes are doubled.
TEST_F(ReportRunWindow, PatternsMatchAsTyped)
{
    registerFakes({QStringLiteral("Class List")});
    const struct
    {
        bool individual;
        QString typed;
        QStringList programs;
    } cases[] = {
        {false, Typed, {"Term 1", Typed, "Term 2", "Squad A1", "Squad AB"}},
        {true, QStringLiteral("%"), {"Term 1", Typed, "Term 2", "Squad A1", "Squad AB"}},
        {true, QStringLiteral("Term %"), {"Term 1", Typed, "Term 2"}},
        {true, Typed, {Typed}},
        {true, QStringLiteral("Term 'A' #_; <b>&"), {Typed}},
        {true, QStringLiteral("Squad A_"), {"Squad A1", "Squad AB"}},
        {true, QStringLiteral("Squad A#"), {}},
        {true, QStringLiteral("squad a1"), {"Squad A1"}},
    };
    for (const auto &c : cases) {
        frmReportOpt *w = options(QStringLiteral("Class List"));
        (c.individual ? w->optProgram : w->optAllClasses)->setChecked(true);
        w->cboProgram->setEditText(c.typed);
        w->Command1->click();
        beginRun(w);
        const QString pattern = c.individual ? c.typed : QStringLiteral("%");
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.last().filter[0], pattern);
        EXPECT_EQ(readBytes(seen.last().tempFile),
                  expectedPage(QStringLiteral("Class List"), pattern, c.programs))
            << qPrintable(c.typed);
        w->unload();
    }
    EXPECT_EQ(reports::SqlPattern(QStringLiteral("O'Brien [1]*?")),
              QStringLiteral("'O''Brien [[]1][*][?]'"));
}

// Dates: a date report needs dates in both boxes, the birthday report one year; a
// refused run starts nothing and the window stays for a correction.
TEST_F(ReportRunWindow, DateAndBirthdayChecks)
{
    registerFakes({QStringLiteral("Birthday Report"), QStringLiteral("Discounts"),
                   QStringLiteral("Class List")});
    const QString birthdays = QStringLiteral(
        "The birthday report must be run with the same year chosen for the from and to dates.");
    const QString notDates = QStringLiteral("Please enter the From and To dates as dates.");
    const struct
    {
        const char *title;
        const char *from;
        const char *to;
        QString message;
        QDate runFrom, runTo;
    } cases[] = {
        {"Birthday Report", "01/12/2025", "31/01/2026", birthdays, {}, {}},
        {"Birthday Report", "01/01/2026", "31/12/2026", {}, {2026, 1, 1}, {2026, 12, 31}},
        {"Birthday Report", "31/02/2026", "31/12/2026", notDates, {}, {}},
        {"Discounts", "31/02/2026", "15/03/2026", notDates, {}, {}},
        {"Discounts", "01/03/2026", "", notDates, {}, {}},
        {"Discounts", "1/12/2025", "31/01/2026", {}, {2025, 12, 1}, {2026, 1, 31}},
        {"Class List", "nonsense", "", {}, {}, {}}, // not a date report
    };
    for (const auto &c : cases) {
        const QString title = QLatin1String(c.title);
        frmReportOpt *w = options(title, title != QLatin1String("Class List"));
        w->showForm();
        w->txtFrom->setText(QLatin1String(c.from));
        w->txtTo->setText(QLatin1String(c.to));
        const qsizetype before = seen.size();
        const QStringList files = reportFiles();
        if (!c.message.isEmpty())
            script->answer(ui::vbOK);
        w->Command1->click();
        if (!c.message.isEmpty()) {
            ASSERT_FALSE(script->shown().isEmpty());
            EXPECT_EQ(script->shown().last().text, c.message) << c.title << c.from;
            EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
            EXPECT_FALSE(w->RunWaiting()) << c.title << c.from;
            EXPECT_FALSE(loadingWindowShown());
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(reportFiles(), files);
        } else {
            beginRun(w);
            ASSERT_EQ(seen.size(), before + 1) << c.title << c.from;
            EXPECT_EQ(seen.last().from, c.runFrom) << c.title << c.from;
            EXPECT_EQ(seen.last().to, c.runTo) << c.title << c.from;
            EXPECT_EQ(seen.last().fromText, QLatin1String(c.from));
        }
        w->unload();
    }
}

// Every press is a new run with a new file; the viewer shows the second, and the first,
// no longer shown, is deleted (the files are in the data folder, on a network share the
// server's disk: a viewer left open would leave one there for every page shown).
TEST_F(ReportRunWindow, TwoRunsTwoFiles)
{
    registerFakes({QStringLiteral("Tentative Bookings")});
    frmReportOpt *w = options(QStringLiteral("Tentative Bookings"));
    w->showForm();
    w->Command1->click();
    beginRun(w);
    w->Command1->click();
    beginRun(w);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_NE(seen[0].tempFile, seen[1].tempFile);
    EXPECT_EQ(viewer()->TempFile(), seen[1].tempFile);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(seen[0].tempFile); }, 30000));
    EXPECT_TRUE(QFile::exists(seen[1].tempFile));
    viewer()->unload();
    EXPECT_FALSE(QFile::exists(seen[1].tempFile));
}

// One run at a time: from "View or Print" until the generator has returned both buttons
// are off, and neither a press nor a call queued before they went off starts another
// run or an export; afterwards they are back. A window closed before its run begins drops
// its run and takes the loading window, unless another window's run waits for it.
TEST_F(ReportRunWindow, OneRunAtATimeAndAClosedWindowTakesItsLoadingWindow)
{
    const QString title = QStringLiteral("Payment List");
    int runs = 0, exports = 0;
    frmReportOpt *running = nullptr;
    auto pressAll = [&] {
        running->Command1->click();
        running->cmdExport->click();
        running->Command1_Click();
        running->cmdExport_Click();
    };
    reports::RegisterReportGenerator(title, [&](reports::ReportRun &run) {
        ++runs;
        EXPECT_FALSE(running->Command1->isEnabled());
        EXPECT_FALSE(running->cmdExport->isEnabled());
        pressAll();
        reports::ReportPage page(run.tempFile);
        page.line(QStringLiteral("<html><body>Paid</body></html>"));
        page.close();
        run.handOff();
    });
    reports::RegisterReportExport(title, [&](reports::ReportRun &) { ++exports; });
    running = options(title, true, false, true);
    running->showForm();
    ASSERT_TRUE(running->Command1->isEnabled() && running->cmdExport->isEnabled());
    running->Command1->click();
    const QString file = running->strTempFile;
    pressAll();
    EXPECT_EQ(running->strTempFile, file);
    beginRun(running);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(exports, 0);
    EXPECT_FALSE(running->RunWaiting());
    EXPECT_EQ(viewer()->TempFile(), file);
    EXPECT_TRUE(running->Command1->isEnabled() && running->cmdExport->isEnabled());
    running->unload();

    for (const bool otherWaiting : {false, true}) {
        SCOPED_TRACE(otherWaiting);
        frmReportOpt *other = nullptr;
        if (otherWaiting) {
            other = options(title, true);
            other->showForm();
            other->Command1->click();
        }
        frmReportOpt *closed = options(title, true);
        closed->showForm();
        closed->Command1->click();
        const QString closedFile = closed->strTempFile;
        ASSERT_TRUE(loadingWindowShown());
        closed->close();
        flush();
        EXPECT_EQ(loadingWindowShown(), otherWaiting);
        if (other) {
            running = other;
            beginRun(other);
            EXPECT_FALSE(loadingWindowShown());
            other->unload();
        }
        EXPECT_EQ(runs, otherWaiting ? 2 : 1);
        EXPECT_FALSE(QFile::exists(closedFile));
    }
}

// The dispatcher reaches the generator of every title with its argument; a title in
// another case runs nothing, and the loading window goes all the same. A run at once
// never shows its window and releases it.
TEST_F(ReportRunWindow, EveryTitleIsDispatchedAtOnce)
{
    QStringList titles;
    for (const reports::CatalogueEntry &entry : reports::ReportCatalogue())
        if (entry.title != reports::FamilyScheduleTitle)
            titles << entry.title;
    ASSERT_EQ(titles.size(), 51);
    registerFakes(titles);
    // The window loaded at once runs the family schedule with what its lists hold: the
    // first family and the centre's default program.
    const qint32 smiths = addStudent(QStringLiteral("Jo"), QStringLiteral("Smith"));
    exec(QStringLiteral("UPDATE Students SET Vendor = 'Y', Special = 'N' WHERE StudentID = %1")
             .arg(smiths));
    exec(QStringLiteral("UPDATE CentreInfo SET DefaultProgramName = 'Term 2'"));
    Global::LoadGlobalSettings();
    QVariantList family;
    ui::RegisterProcedure(reports::FamilyScheduleProcedure, [&family](const QVariantList &args) {
        family = args;
        return QVariant();
    });
    for (const QString &title :
         titles + QStringList{QStringLiteral("Family Schedule"), QStringLiteral("class list")}) {
        const qsizetype before = seen.size();
        const qsizetype boxes = script->shown().size();
        const bool dates =
            reports::FindCatalogueEntry(title) &&
            reports::FindCatalogueEntry(title)->options == reports::ReportOptions::Dates;
        if (dates)
            script->answer(ui::vbOK); // the boxes of a window loaded at once are empty
        auto *w =
            static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
        w->LoadStraightAway(title);
        if (dates) {
            // Refused: said once, and the window is gone.
            ASSERT_EQ(script->shown().size(), boxes + 1) << qPrintable(title);
            EXPECT_EQ(script->shown().last().text,
                      QStringLiteral("Please enter the From and To dates as dates."));
            flush();
            EXPECT_EQ(hiddenOptions(), nullptr) << qPrintable(title);
            continue;
        }
        frmReportOpt *pending = hiddenOptions();
        ASSERT_EQ(pending, w);
        beginRun(w);
        flush();
        EXPECT_EQ(hiddenOptions(), nullptr) << qPrintable(title);
        EXPECT_FALSE(loadingWindowShown()) << qPrintable(title);
        if (title == QLatin1String("class list")) {
            EXPECT_EQ(seen.size(), before);
            continue;
        }
        if (title == QLatin1String("Family Schedule")) {
            EXPECT_EQ(
                family,
                QVariantList({false, false, QStringLiteral("Smith, Jo (ID#%1)").arg(smiths),
                              QStringLiteral("Term 2"), QStringLiteral("%"), QStringLiteral("%")}));
            continue;
        }
        ASSERT_EQ(seen.size(), before + 1) << qPrintable(title);
        const SeenRun &run = seen.last();
        EXPECT_EQ(run.title, title);
        EXPECT_EQ(run.filter, (std::array<QString, 4>{"%", "%", "%", "%"}));
        QVariant argument;
        if (title == QLatin1String("Most Valuable Families"))
            argument = 20;
        else if (title == QLatin1String("Class List with Attendance Grid"))
            argument = false;
        else if (title == QLatin1String("Class List with Blank Attendance Grid"))
            argument = true;
        EXPECT_EQ(run.argument, argument) << qPrintable(title);
        EXPECT_FALSE(run.from.isValid());
    }
    EXPECT_EQ(script->pending(), 0);
    EXPECT_EQ(viewer()->TempFile(), seen.last().tempFile);
}

// A catalogue title without its generator says so; the procedure "Report:" + title runs
// a report at once for windows that know no report class.
TEST_F(ReportRunWindow, NotAvailableAndTheReportProcedure)
{
    script->answer(ui::vbOK);
    auto *w = static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
    w->LoadStraightAway(QStringLiteral("Classes List"));
    beginRun(w);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text, QStringLiteral("This report is not available yet."));
    EXPECT_FALSE(loadingWindowShown());
    EXPECT_TRUE(reportFiles().isEmpty());

    registerFakes({QStringLiteral("Most Valuable Families")});
    ui::CallProcedure(QStringLiteral("Report:Most Valuable Families"));
    frmReportOpt *pending = hiddenOptions();
    ASSERT_NE(pending, nullptr);
    beginRun(pending);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].argument, QVariant(20));
    EXPECT_TRUE(viewer()->isVisible());
}

// A generator that fails: its page is gone (closed or not), no viewer, the pointer back,
// no loading window, no run waiting, and one message with the error.
TEST_F(ReportRunWindow, AFailingGeneratorLeavesNothingBehind)
{
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(16 * 1024);
    // Not closed; closed; closed in parts, its first part given to the viewer as it closed.
    for (int closedFirst : {0, 1, 2}) {
        SCOPED_TRACE(closedFirst);
        reports::RegisterReportGenerator(
            QStringLiteral("Class Notes"), [closedFirst](reports::ReportRun &run) {
                ui::Hourglass::show();
                reports::ReportPage page(run.tempFile);
                page.line(QStringLiteral("<html><body><table>"));
                for (int i = 0; closedFirst == 2 && i < 1000; ++i)
                    page.line(QStringLiteral("<tr><td>Row %1</td></tr>").arg(i));
                if (closedFirst) {
                    page.line(QStringLiteral("</table></body></html>"));
                    page.close();
                }
                run.rsClasses.open(QStringLiteral("SELECT NoSuchColumn FROM Classes"));
            });
        frmReportOpt *w = options(QStringLiteral("Class Notes"));
        w->showForm();
        script->answer(ui::vbOK);
        w->Command1->click();
        beginRun(w);
        ASSERT_EQ(script->shown().size(), 1);
        const ui::ShownDialog &box = script->shown()[0];
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("The report could not be created. (Err#")))
            << qPrintable(box.text);
        EXPECT_TRUE(box.text.contains(QStringLiteral("NoSuchColumn"))) << qPrintable(box.text);
        EXPECT_EQ(box.title, QStringLiteral("Oops!"));
        EXPECT_EQ(box.icon, ui::vbExclamation);
        EXPECT_TRUE(reportFiles().isEmpty()) << closedFirst;
        EXPECT_EQ(viewer(), nullptr);
        EXPECT_FALSE(loadingWindowShown());
        EXPECT_FALSE(w->RunWaiting());
        EXPECT_FALSE(ui::Hourglass::isShown());
        w->unload();
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

namespace {

// The presses of a mouse button that reach a widget.
class Presses : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++count;
        return false;
    }
};

} // namespace

// As in the program, the windows stand in the main window's area: while a page is written
// the viewer, a window of that area, takes the user's input, and the area's other windows
// (the options) wait.
TEST_F(ReportRunWindow, InTheMainWindowsAreaTheViewerTakesInputWhileAPageIsWritten)
{
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(4000);
    ui::Form main;
    main.setObjectName(QStringLiteral("frmParent"));
    main.setMdiChild(false);
    auto *area = new QMdiArea(&main);
    (new QVBoxLayout(&main))->addWidget(area);
    main.resize(1000, 800);
    main.show();
    ui::MdiHost::setArea(area);
    restore.undo([] {
        ui::Forms::unloadAll(ui::CloseReason::Code);
        ui::MdiHost::setArea(nullptr);
    });

    frmReportOpt *w = nullptr;
    Presses viewerPresses;
    bool dayChosen = false;
    bool clicked = false;
    reports::RegisterReportGenerator(QStringLiteral("Class Notes"), [&](reports::ReportRun &run) {
        reports::ReportPage page(run.tempFile);
        page.line(QStringLiteral("<html><head><title>Long</title></head><body><table>"));
        for (int i = 1; !clicked; ++i) {
            page.line(QStringLiteral("<tr><td>Row %1</td></tr>").arg(i));
            frmReportViewer *v = viewer();
            if (v && v->FirstPartFile() == run.tempFile) {
                ASSERT_NE(v->frame(), v) << "the viewer is not in the area";
                clicked = true;
                v->lblTitle->installEventFilter(&viewerPresses);
                QTest::mouseClick(v->lblTitle, Qt::LeftButton);
                v->lblTitle->removeEventFilter(&viewerPresses);
                QTest::mouseClick(dayChosen ? w->optAllDays : w->optDay, Qt::LeftButton);
            }
            ASSERT_LT(i, 2000000) << "the first part never showed";
        }
        page.line(QStringLiteral("</table></body></html>"));
        page.close();
        run.handOff();
    });
    w = pressedOptions(QStringLiteral("Class Notes"));
    dayChosen = w->optDay->isChecked();
    beginRun(w);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(viewerPresses.count, 1);
    EXPECT_EQ(w->optDay->isChecked(), dayChosen);
}

// A long page under the loading window: the program answers while it is written, its
// first part shows in the viewer (buttons off) while the rest is still to be written,
// and the whole page then shows in parts with that part still on show. Stopped from the
// loading window, the page goes with no message, and the viewer that showed only its
// first part goes with it. Meanwhile the program's other windows take no input.
TEST_F(ReportRunWindow, ALongPageShowsItsFirstPartWhileWrittenAndStops)
{
    const qint64 limit = ui::HtmlView::partLimit();
    ui::HtmlView::setPartLimit(4000);
    struct Restore
    {
        qint64 limit;
        ~Restore() { ui::HtmlView::setPartLimit(limit); }
    } restore{limit};

    std::function<void()> clickWhileWritten;
    for (const bool stop : {false, true}) {
        int linesWhenShown = -1;
        int linesWritten = 0;
        bool wholeWhenShown = true;
        reports::RegisterReportGenerator(
            QStringLiteral("Class Notes"), [&, stop](reports::ReportRun &run) {
                reports::ReportPage page(run.tempFile);
                page.line(QStringLiteral("<html><head><title>Long</title></head><body>"));
                page.line(QStringLiteral("<table border='1'>"));
                page.line(QStringLiteral("<tr><td bgcolor='#C0C0C0'>NAME</td></tr>"));
                run.setProgress(1, 4);
                // Rows until the viewer has shown the first part (and as many again), or
                // until the run is stopped from the loading window (which it is at the
                // page's next turn of the events, however many rows that is).
                for (int i = 1; linesWhenShown < 0 || i <= 2 * linesWhenShown || stop; ++i) {
                    page.line(QStringLiteral("<tr><td>Row %1</td></tr>").arg(i));
                    linesWritten = i;
                    frmReportViewer *v = viewer();
                    if (linesWhenShown < 0 && v && v->FirstPartFile() == run.tempFile &&
                        !v->brw->isBusy() && v->brw->title() == QStringLiteral("Long")) {
                        linesWhenShown = i;
                        wholeWhenShown = !page.isOpen();
                        EXPECT_FALSE(v->cmdPrint->isEnabled());
                        EXPECT_FALSE(v->cmdSave->isEnabled());
                        EXPECT_TRUE(loadingWindowShown());
                        if (clickWhileWritten)
                            clickWhileWritten();
                        // The bar shows how far the run has come.
                        if (auto *bar = ui::Forms::find(reports::LoadingWindowName)
                                            ->findChild<QProgressBar *>()) {
                            EXPECT_EQ(bar->maximum(), 4);
                            EXPECT_EQ(bar->value(), 1);
                        }
                        QString text;
                        bool read = false;
                        v->brw->webView()->page()->toPlainText([&](const QString &t) {
                            text = t;
                            read = true;
                        });
                        while (!read)
                            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                        EXPECT_TRUE(text.contains(QStringLiteral("NAME")));
                        EXPECT_TRUE(text.contains(QStringLiteral("Row 1\n")) ||
                                    text.endsWith(QStringLiteral("Row 1")))
                            << qPrintable(text.left(200));
                        ovix::test::saveScreenshot(v, QStringLiteral("report-viewer-first-part"));
                        if (auto *loading = ui::Forms::find(reports::LoadingWindowName))
                            ovix::test::saveScreenshot(loading,
                                                       QStringLiteral("report-loading-stop"));
                        if (stop) {
                            auto *loading = ui::Forms::find(reports::LoadingWindowName);
                            ASSERT_NE(loading, nullptr);
                            auto *button =
                                loading->findChild<QPushButton *>(QStringLiteral("cmdStop"));
                            ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
                            button->click();
                        }
                    }
                    ASSERT_LT(i, 2000000) << "the first part never showed";
                }
                page.line(QStringLiteral("</table></body></html>"));
                page.close();
                run.handOff();
            });
        frmReportOpt *w = pressedOptions(QStringLiteral("Class Notes"));
        // The options window's choice, clicked while the page is written, is held.
        const bool dayChosen = w->optDay->isChecked();
        clickWhileWritten = [w, dayChosen] {
            QTest::mouseClick(dayChosen ? w->optAllDays : w->optDay, Qt::LeftButton);
        };
        beginRun(w);
        clickWhileWritten = nullptr;
        EXPECT_EQ(w->optDay->isChecked(), dayChosen);
        ASSERT_GT(linesWhenShown, 0);
        EXPECT_FALSE(wholeWhenShown);
        EXPECT_FALSE(loadingWindowShown());
        EXPECT_TRUE(script->shown().isEmpty());
        if (stop) {
            EXPECT_LT(linesWritten, 2000000);
            EXPECT_TRUE(reportFiles().isEmpty());
            EXPECT_EQ(viewer(), nullptr);
        } else {
            frmReportViewer *v = viewer();
            ASSERT_NE(v, nullptr);
            EXPECT_TRUE(v->FirstPartFile().isEmpty());
            EXPECT_TRUE(v->cmdSave->isEnabled());
            EXPECT_GT(v->brw->partCount(), 2);
            EXPECT_EQ(v->brw->currentPart(), 0);
            EXPECT_EQ(v->brw->url(),
                      QUrl::fromLocalFile(QFileInfo(v->TempFile()).absoluteFilePath()));
            v->unload();
        }
        w->unload();
    }
}

// A run's page in parts is on show in the viewer as it closes, its first part given
// beside the page's last write, before the run hands it over; the hand-over then only tells
// the viewer of the other parts. A page of one part is shown once handed over.
TEST_F(ReportRunWindow, APageInPartsIsOnShowAsItCloses)
{
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(16 * 1024);
    for (const int rows : {1000, 10}) {
        SCOPED_TRACE(rows);
        bool onShowAtClose = false;
        QString shownFile;
        reports::RegisterReportGenerator(
            QStringLiteral("Class Notes"), [&, rows](reports::ReportRun &run) {
                reports::ReportPage page(run.tempFile);
                page.line(QStringLiteral("<html><head><title>Rows</title></head><body><table>"));
                for (int i = 0; i < rows; ++i)
                    page.line(QStringLiteral("<tr><td>Row %1</td></tr>").arg(i));
                page.line(QStringLiteral("</table></body></html>"));
                page.close();
                shownFile = viewer() ? viewer()->FirstPartFile() : QString();
                onShowAtClose = shownFile == run.tempFile;
                run.handOff();
            });
        frmReportOpt *w = pressedOptions(QStringLiteral("Class Notes"));
        beginRun(w);
        EXPECT_EQ(onShowAtClose, rows == 1000) << qPrintable(shownFile);
        ASSERT_NE(viewer(), nullptr);
        EXPECT_EQ(viewer()->TempFile(), w->strTempFile);
        EXPECT_TRUE(viewer()->FirstPartFile().isEmpty());
        EXPECT_TRUE(viewer()->cmdSave->isEnabled());
        EXPECT_EQ(viewer()->brw->partCount() > 1, rows == 1000);
        EXPECT_EQ(viewer()->brw->currentPart(), 0);
        viewer()->unload();
        w->unload();
    }
}

// The viewer is there, shown and painted, before a page's first line is written (made
// for it when there was none), and the page goes on while the viewer loads its first
// part: lines are written after the part was handed over, until it has loaded (the part
// has the thread from its hand-over until its frame is painted, a quarter second at most,
// so it may have loaded by the line after). A run that ends without handing its page over
// takes away the viewer made for it.
TEST_F(ReportRunWindow, TheViewerComesFirstAndThePageGoesOnWhileItsFirstPartLoads)
{
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(256 * 1024);
    // Whether a widget of a report viewer has been painted.
    struct Paints : QObject
    {
        bool viewerPainted = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && watched->isWidgetType())
                for (QObject *o = watched; o && !viewerPainted; o = o->parent())
                    viewerPainted = qobject_cast<frmReportViewer *>(o) != nullptr;
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    restore.undo([&paints] { qApp->removeEventFilter(&paints); });
    for (const bool handOver : {true, false}) {
        SCOPED_TRACE(handOver ? "handed over" : "not handed over");
        paints.viewerPainted = false;
        bool viewerFirst = false;
        int shownAtLine = -1, loadedAtLine = -1;
        reports::RegisterReportGenerator(
            QStringLiteral("Class Notes"), [&, handOver](reports::ReportRun &run) {
                frmReportViewer *v = viewer();
                viewerFirst = v && v->isVisible() && paints.viewerPainted &&
                              v->FirstPartFile().isEmpty() && !v->cmdSave->isEnabled();
                reports::ReportPage page(run.tempFile);
                page.line(QStringLiteral("<html><head><title>Long</title></head><body><table>"));
                // Rows until the first part has loaded in the viewer.
                for (int i = 1; loadedAtLine < 0; ++i) {
                    page.line(QStringLiteral("<tr><td>Row %1</td><td>Swimmer of the long lane, "
                                             "Thursday at ten</td></tr>")
                                  .arg(i));
                    v = viewer();
                    if (shownAtLine < 0 && v && v->FirstPartFile() == run.tempFile)
                        shownAtLine = i;
                    if (shownAtLine > 0 && v && !v->brw->isBusy() &&
                        v->brw->title() == QStringLiteral("Long"))
                        loadedAtLine = i;
                    ASSERT_LT(i, 5000000) << "the first part never loaded";
                }
                // The part may have loaded by the line after its hand-over: rows enough
                // beside it for the page to pass the part limit and show in parts.
                for (int i = 0; i < 4000; ++i)
                    page.line(QStringLiteral("<tr><td>After %1</td><td>Swimmer of the long lane, "
                                             "Thursday at ten</td></tr>")
                                  .arg(i));
                page.line(QStringLiteral("</table></body></html>"));
                page.close();
                if (handOver)
                    run.handOff();
                else
                    QFile::remove(run.tempFile);
            });
        frmReportOpt *w = pressedOptions(QStringLiteral("Class Notes"));
        beginRun(w);
        EXPECT_TRUE(viewerFirst);
        ASSERT_GT(shownAtLine, 0);
        EXPECT_GE(loadedAtLine, shownAtLine);
        if (handOver) {
            ASSERT_NE(viewer(), nullptr);
            EXPECT_TRUE(viewer()->cmdSave->isEnabled());
            EXPECT_EQ(viewer()->TempFile(), w->strTempFile);
            EXPECT_EQ(viewer()->brw->currentPart(), 0);
            EXPECT_GT(viewer()->brw->partCount(), 1);
            viewer()->unload();
        } else {
            EXPECT_EQ(viewer(), nullptr);
        }
        EXPECT_FALSE(loadingWindowShown());
        EXPECT_TRUE(script->shown().isEmpty());
        w->unload();
    }
}

// From the first part's hand-over the viewer's engine has the program's thread until the
// part's frame is painted on the view (each step of the engine's load and paint waits for
// the thread): the writing goes on once the view has painted the part, and the page is
// whole at the end. The wait's bound is set past any machine's time here, so that the
// frame, not the bound, ends it.
TEST_F(ReportRunWindow, AFirstPartHasTheThreadFromItsHandOverUntilItsFrameIsPainted)
{
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(256 * 1024);
    restore.undo([before = reports::SetFirstFrameWaitMs(ovix::test::WebEngineWaitMs)] {
        reports::SetFirstFrameWaitMs(before);
    });
    // Paints of the viewer's page since the page's commit in it.
    struct Paints : QObject
    {
        QPointer<ui::HtmlView> view;
        bool committed = false;
        int paints = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && committed && view && watched->isWidgetType()) {
                QWidget *page = view->pageWidget();
                auto *widget = static_cast<QWidget *>(watched);
                if (widget == page || page->isAncestorOf(widget))
                    ++paints;
            }
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    restore.undo([&paints] { qApp->removeEventFilter(&paints); });
    int handedAtRow = -1, rows = 0;
    bool loadedAtHandOver = false;
    int paintsAtHandOver = 0;
    reports::RegisterReportGenerator(QStringLiteral("Class Notes"), [&](reports::ReportRun &run) {
        reports::ReportPage page(run.tempFile);
        page.line(QStringLiteral("<html><head><title>Long</title></head><body><table>"));
        for (int i = 1; handedAtRow < 0 || i < handedAtRow + 2000; ++i) {
            page.line(QStringLiteral("<tr><td>Row %1</td><td>Swimmer of the long lane, "
                                     "Thursday at ten</td></tr>")
                          .arg(i));
            rows = i;
            frmReportViewer *v = viewer();
            if (v && !paints.view) {
                paints.view = v->brw;
                QObject::connect(
                    v->brw, &ui::HtmlView::urlChanged, &paints,
                    [&paints, path = QFileInfo(run.tempFile).absoluteFilePath()](const QUrl &url) {
                        paints.committed = QFileInfo(url.toLocalFile()).absoluteFilePath() == path;
                    });
            }
            if (handedAtRow < 0 && v && v->FirstPartFile() == run.tempFile) {
                handedAtRow = i;
                paintsAtHandOver = paints.paints;
                loadedAtHandOver = !v->brw->isBusy() && v->brw->title() == QStringLiteral("Long");
            }
            ASSERT_LT(i, 5000000) << "the first part was never handed over";
        }
        page.line(QStringLiteral("</table></body></html>"));
        page.close();
        run.handOff();
    });
    frmReportOpt *w = pressedOptions(QStringLiteral("Class Notes"));
    beginRun(w);
    ASSERT_GT(handedAtRow, 0);
    // A paint once loaded, or a second since the commit (the first may be the view's frame
    // before the part's).
    EXPECT_TRUE((loadedAtHandOver && paintsAtHandOver >= 1) || paintsAtHandOver >= 2)
        << paintsAtHandOver << " paints, " << (loadedAtHandOver ? "loaded" : "not loaded");
    EXPECT_EQ(rows, handedAtRow + 1999);
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(viewer()->TempFile(), w->strTempFile);
    EXPECT_GT(viewer()->brw->partCount(), 1);
    viewer()->unload();
    w->unload();
}

// A page whose rows come slowly shows its first ones early: its first part, which its
// cost would not end (a part limit far past the page), ends at a row soon after the viewer
// was asked for and shows while the page is written, the run's turns coming between its
// reads; once handed over, the page (far under its part limit) shows whole.
TEST_F(ReportRunWindow, APageOfSlowRowsShowsItsFirstRowsWhileItIsWritten)
{
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(qint64(1) << 40);
    int shownAtRow = -1;
    reports::RegisterReportGenerator(QStringLiteral("Class Notes"), [&](reports::ReportRun &run) {
        reports::ReportPage page(run.tempFile);
        page.line(QStringLiteral("<html><head><title>Slow</title></head><body>"));
        page.line(QStringLiteral("<table>"));
        for (int i = 1; shownAtRow < 0; ++i) {
            page.line(QStringLiteral("<tr><td>Row %1</td></tr>").arg(i));
            // What the page reads next gives the run its turn.
            reports::ReportPage::Progress::betweenReads();
            frmReportViewer *v = viewer();
            if (v && v->FirstPartFile() == run.tempFile)
                shownAtRow = i;
            ASSERT_LT(i, 5000000) << "the first part never showed";
        }
        page.line(QStringLiteral("<tr><td>Last</td></tr>"));
        page.line(QStringLiteral("</table></body></html>"));
        page.close();
        run.handOff();
    });
    frmReportOpt *w = pressedOptions(QStringLiteral("Class Notes"));
    beginRun(w);
    EXPECT_GT(shownAtRow, 0);
    ASSERT_NE(viewer(), nullptr);
    EXPECT_TRUE(viewer()->FirstPartFile().isEmpty());
    EXPECT_EQ(viewer()->TempFile(), w->strTempFile);
    EXPECT_EQ(viewer()->brw->partCount(), 1);
    viewer()->unload();
    w->unload();
}

// A page shown while it is written has a small first part, which the viewer lays out at
// once: a long page's parts after it go by the viewer's limit, and a page that costs less
// than the limit shows whole once written, as it would have without the small part.
TEST_F(ReportRunWindow, APagesFirstPartIsSmallAndTheOthersGoByTheLimit)
{
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(256 * 1024);
    for (const bool lng : {true, false}) {
        SCOPED_TRACE(lng ? "a long page" : "a page under the limit");
        QList<qint64> sizes;
        reports::RegisterReportGenerator(
            QStringLiteral("Class Notes"), [&](reports::ReportRun &run) {
                reports::ReportPage page(run.tempFile);
                page.line(QStringLiteral("<html><head><title>Long</title></head><body><table>"));
                // Rows alike (two cells: a cost of 128 each) until two parts have ended, or
                // 1,600 rows: more bytes than a page the viewer shows whole at once, less
                // cost than the limit.
                for (int i = 1; lng ? page.partsSoFar().size() < 2 : i <= 1600; ++i) {
                    page.line(QStringLiteral("<tr><td>Row %1</td><td>O'Neil &amp; Sons</td></tr>")
                                  .arg(i, 7, 10, QLatin1Char('0')));
                    ASSERT_LT(i, 100000) << "two parts never ended";
                }
                for (const ui::HtmlPart &part : page.partsSoFar())
                    sizes.append(part.end - part.start);
                page.line(QStringLiteral("</table></body></html>"));
                page.close();
                run.handOff();
            });
        frmReportOpt *w = pressedOptions(QStringLiteral("Class Notes"));
        beginRun(w);
        ASSERT_NE(viewer(), nullptr);
        if (lng) {
            // The first part an eighth of the second, as 32 KB of the limit's 256 KB.
            ASSERT_EQ(sizes.size(), 2);
            EXPECT_GT(sizes.at(0), 0);
            EXPECT_GE(sizes.at(1), 7 * sizes.at(0));
            EXPECT_LE(sizes.at(1), 9 * sizes.at(0));
        } else {
            ASSERT_EQ(sizes.size(), 1);
            EXPECT_EQ(viewer()->brw->partCount(), 1);
        }
        viewer()->unload();
        w->unload();
    }
}

// While the viewer is on its way, the engine takes each step of its load as it comes
// (its steps come from its other threads and processes one after another): the writing
// shares the program's thread with the event loop, turn and turn about. Once the first
// part has loaded and had its half second to paint, the writing has the thread again
// but for a look at the events now and then.
TEST_F(ReportRunWindow, TheEventsShareTheThreadOnlyWhileTheViewerIsOnItsWay)
{
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(256 * 1024);
    // The turns the events had within the lines of a stretch of writing: a call posted before
    // a line that has run once it returns; how many rows, and the shortest such line.
    struct Turns
    {
        int rows = 0;
        int turns = 0;
        qint64 shortestNs = std::numeric_limits<qint64>::max();
        qint64 ms = 0;
    };
    Turns onTheWay, afterwards;
    bool loaded = false;
    reports::RegisterReportGenerator(QStringLiteral("Class Notes"), [&](reports::ReportRun &run) {
        reports::ReportPage page(run.tempFile);
        page.line(QStringLiteral("<html><head><title>Long</title></head><body><table>"));
        int row = 0;
        // Shared with the posted call, which may run after the page has ended.
        const auto ran = std::make_shared<bool>(false);
        bool posted = false;
        // Rows for `ms` of the clock, each after a fifth of a millisecond of work of its
        // own, or until `enough`.
        const auto write = [&](qint64 ms, const std::function<bool()> &enough) {
            Turns seen;
            QElapsedTimer all;
            all.start();
            while (all.elapsed() < ms && !(enough && enough())) {
                QElapsedTimer work;
                work.start();
                while (work.nsecsElapsed() < 200 * 1000) {
                }
                if (!posted) {
                    posted = true;
                    QMetaObject::invokeMethod(
                        qApp, [ran] { *ran = true; }, Qt::QueuedConnection);
                }
                work.start();
                page.line(QStringLiteral("<tr><td>Row %1</td><td>Swimmer of the long lane, "
                                         "Thursday at ten</td></tr>")
                              .arg(++row));
                ++seen.rows;
                if (*ran) {
                    *ran = posted = false;
                    ++seen.turns;
                    seen.shortestNs = std::min(seen.shortestNs, work.nsecsElapsed());
                }
            }
            seen.ms = all.elapsed();
            return seen;
        };
        onTheWay = write(400, nullptr);
        // Until the first part has loaded, then past its half second.
        write(ovix::test::WebEngineWaitMs, [&] {
            frmReportViewer *v = viewer();
            loaded = v && v->FirstPartFile() == run.tempFile && !v->brw->isBusy() &&
                     v->brw->title() == QStringLiteral("Long");
            return loaded;
        });
        write(700, nullptr);
        afterwards = write(400, nullptr);
        page.line(QStringLiteral("</table></body></html>"));
        page.close();
        run.handOff();
    });
    frmReportOpt *w = pressedOptions(QStringLiteral("Class Notes"));
    beginRun(w);
    ASSERT_TRUE(loaded);
    // On the way, a turn after every 10 ms of writing, the clock read every 32 lines: with
    // each row a fifth of a millisecond or more, a turn at least every 64 rows, however busy
    // the machine; each turn the events' until they are quiet for a few milliseconds (a
    // quick look at them, as afterwards, gave them a fifth of the time).
    EXPECT_GE(onTheWay.turns, onTheWay.rows / 64 - 1) << onTheWay.rows << " rows";
    EXPECT_GE(onTheWay.shortestNs, 3'000'000);
    // Afterwards a look every tenth of a second, never more often, however quick the rows.
    EXPECT_GE(afterwards.turns, 1);
    EXPECT_LE(afterwards.turns, afterwards.ms / 100 + 1) << afterwards.rows << " rows";
    ASSERT_NE(viewer(), nullptr);
    viewer()->unload();
    w->unload();
}

// Exports: the registered export with the dates of the boxes, no loading window and no
// file; a window loaded only to export goes afterwards; other titles do nothing.
TEST_F(ReportRunWindow, ExportsRunWithoutLoadingWindowOrFile)
{
    QList<SeenRun> exported;
    for (const QString &title : reports::ReportExportTitles())
        reports::RegisterReportExport(title, [&exported](reports::ReportRun &run) {
            SeenRun s;
            s.title = run.title;
            s.tempFile = run.tempFile;
            s.from = run.from;
            s.to = run.to;
            s.loadingShown = loadingWindowShown();
            exported << s;
        });
    auto *hidden =
        static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
    hidden->ExportStraightAway(QStringLiteral("Total Enrolments - Program Summary"));
    flush();
    EXPECT_EQ(hiddenOptions(), nullptr);
    ASSERT_EQ(exported.size(), 1);
    EXPECT_TRUE(exported[0].tempFile.isEmpty());
    EXPECT_FALSE(exported[0].loadingShown);

    frmReportOpt *w = options(QStringLiteral("Payment List"), true, false, true);
    w->showForm();
    EXPECT_TRUE(w->cmdExport->isEnabled());
    w->txtFrom->setText(QStringLiteral("01/07/2025"));
    w->txtTo->setText(QStringLiteral("30/06/2026"));
    w->cmdExport->click();
    ASSERT_EQ(exported.size(), 2);
    EXPECT_EQ(exported[1].title, QStringLiteral("Payment List"));
    EXPECT_EQ(exported[1].from, QDate(2025, 7, 1));
    EXPECT_EQ(exported[1].to, QDate(2026, 6, 30));
    EXPECT_TRUE(w->isVisible());
    w->ExportStraightAway(QStringLiteral("Discounts"));
    EXPECT_EQ(exported.size(), 2);

    // A failing export: the same message as a failing report.
    reports::RegisterReportExport(QStringLiteral("Payment List"), [](reports::ReportRun &) {
        throw vb::Error(vb::err::PermissionDenied);
    });
    script->answer(ui::vbOK);
    w->cmdExport->click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("The report could not be created. (Err#70 - ")));
    EXPECT_TRUE(reportFiles().isEmpty());
}

} // namespace
