/*
 * Puts the report registries, the clock and the date format into a known state for each test, and
 * lets a test take a report run step by step. registerFakes installs generators that copy what a
 * run carries into `seen`, write a small page to the run's temp file and hand it off. A test opens
 * an options window through options or pressedOptions, and beginRun then carries out the waiting
 * run without the event loop. The registrations and the clock outlive a fixture object, so
 * whatever SetUp or a test registers has to be cleared in TearDown.
 */
#include "runfixture.h"

#include "core/clock.h"
#include "core/globalsettings.h"
#include "platform/ui/forms.h"
#include "platform/ui/timer.h"
#include "platform/ui/windowregistry.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/register.h"
#include "reports/run/reportcatalogue.h"
#include "reports/viewer/reportpage.h"

#include <QFile>

void ReportRunTest::SetUp()
{
    TimetableTest::SetUp();
    Global::DateFormat = QStringLiteral("dd/mm/yyyy");
    core::SetClock([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
    reports::RegisterReportWindows();
}

void ReportRunTest::TearDown()
{
    // An empty function takes the place of each generator. The fakes hold the fixture's `this`, so
    // one left registered would write into a destroyed fixture during a later test.
    for (const reports::CatalogueEntry &entry : reports::ReportCatalogue())
        reports::RegisterReportGenerator(entry.title, {});
    for (const QString &title : reports::ReportExportTitles())
        reports::RegisterReportExport(title, {});
    ui::RegisterProcedure(reports::FamilyScheduleProcedure, {});
    for (const char *name : {"frmReportOpt", "frmLoadingRpt", "frmReports"})
        ui::RegisterWindow(QLatin1String(name), {});
    core::SetClock({});
    TimetableTest::TearDown();
}

void ReportRunTest::registerFakes(const QStringList &titles)
{
    for (const QString &title : titles) {
        reports::RegisterReportGenerator(title, [this](reports::ReportRun &run) {
            SeenRun s;
            s.title = run.title;
            s.argument = run.argument;
            s.tempFile = run.tempFile;
            s.filter = run.filter;
            s.optProgram = run.optProgram;
            s.optDay = run.optDay;
            s.optInstructor = run.optInstructor;
            s.optFamily = run.optFamily;
            s.cboProgram = run.cboProgram;
            s.cboDay = run.cboDay;
            s.cboInstructor = run.cboInstructor;
            s.cboFamily = run.cboFamily;
            s.fromText = run.fromText;
            s.toText = run.toText;
            s.from = run.from;
            s.to = run.to;
            s.showTba = run.showTba;
            s.now = run.now();
            // Asked while the generator is running, so it tells whether the loading window is up
            // during the run, not after it.
            s.loadingShown = loadingWindowShown();
            seen << s;
            reports::ReportPage page(run.tempFile);
            page.line(QStringLiteral("<html><head><title>") + reports::Html(run.title) +
                      QStringLiteral("</title></head><body>"));
            page.line(QStringLiteral("<b>Program: </b>") + reports::Html(run.filter[0]));
            // The pattern goes into the statement as it is, so it has to bring its own quotes.
            run.rsPrograms.open(QStringLiteral("SELECT Program FROM Programs WHERE Program Like ") +
                                run.pattern(0) + QStringLiteral(" ORDER BY ProgramID"));
            for (; !run.rsPrograms.eof(); run.rsPrograms.moveNext())
                page.line(QStringLiteral("<tr><td>") + reports::Html(run.rsPrograms.value(0)) +
                          QStringLiteral("</td></tr>"));
            page.line(QStringLiteral("</body></html>"));
            // Closed before the hand-off, so that the file is complete when it is passed on.
            page.close();
            run.handOff();
        });
    }
}

frmReportOpt *ReportRunTest::options(const QString &title, bool dateBased, bool family,
                                     bool exportButton)
{
    auto *w = static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
    w->LoadReport(title, dateBased, family, exportButton);
    return w;
}

frmReportOpt *ReportRunTest::pressedOptions(const QString &title)
{
    frmReportOpt *window = options(title);
    window->showForm();
    window->Command1->click();
    return window;
}

void ReportRunTest::beginRun(frmReportOpt *window)
{
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(window->RunWaiting());
    window->RunWithItNow();
}

frmReportOpt *ReportRunTest::hiddenOptions()
{
    for (ui::Form *f : ui::Forms::all()) {
        if (auto *w = qobject_cast<frmReportOpt *>(f); w && !w->isVisible())
            return w;
    }
    return nullptr;
}

bool ReportRunTest::loadingWindowShown()
{
    ui::Form *f = ui::Forms::find(reports::LoadingWindowName);
    // A loading window that exists but is hidden counts as not shown.
    return f && f->isVisible();
}

QString ReportRunTest::read(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray ReportRunTest::readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
