// What the user waits for from "View or Print" to the first rows of a big page: the
// options window pressed as a user presses it, in the main window's area, the page
// written under the loading window, until the viewer has loaded and laid out the page's
// first rows ("first s"), and until the whole page is with the viewer ("whole s"). The
// six big pages: the class list, the confirmed bookings, the attendance grid and the
// bookings owing over all programs, the owing reconciliation and a year's payment list;
// each with the viewer closed beforehand ("new viewer") and left open from the page
// before ("open viewer").
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "reports/lists/register.h"
#include "reports/money/pages/register.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/register.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/frmreportviewer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <memory>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    QDate lastPayment;
    // Left to the program's end, which unloads every window while the application lives.
    ui::Form *main = new ui::Form;

    Fixture()
    {
        benchdata::OpenCopyAsProgram(dir.path());
        Global::LoadGlobalSettings();
        reports::RegisterReportWindows();
        reports::RegisterListReports();
        reports::RegisterMoneyPages();
        auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT Max([Date]) FROM Payments"));
        lastPayment = vb::CDate(rs->value(0)).date();
        // The windows stand in the main window's area, as in the program.
        main->setObjectName(QStringLiteral("frmParent"));
        main->setMdiChild(false);
        auto *area = new QMdiArea(main);
        (new QVBoxLayout(main))->addWidget(area);
        main->resize(1200, 900);
        main->show();
        ui::MdiHost::setArea(area);
        // The web engine started as the program starts it, a second after its main
        // window loads.
        ui::HtmlView::warmUp();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ~Fixture() { ui::MdiHost::setArea(nullptr); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

frmReportViewer *viewer()
{
    return qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
}

struct Waited
{
    double first = -1;
    double whole = -1;
};

// Presses "View or Print" for the title and waits, the event loop running as the
// program's, until the page's first rows are laid out in the viewer and the page is whole.
Waited viewReport(const QString &title, bool dates)
{
    Fixture &f = fixture();
    auto *w = static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
    w->LoadReport(title, dates, false, false);
    if (dates) {
        const auto text = [](const QDate &d) {
            return vb::Format(QDateTime(d, QTime()), Global::DateFormat);
        };
        w->txtFrom->setText(text(f.lastPayment.addYears(-1).addDays(1)));
        w->txtTo->setText(text(f.lastPayment));
    }
    w->showForm();
    const QPointer<frmReportOpt> opt(w);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    Waited waited;
    QString page;
    const auto absolute = [](const QString &path) { return QFileInfo(path).absoluteFilePath(); };
    // Watched from a timer, which runs whenever the run lets events run: the viewer's
    // page of this run, loaded and its height read.
    QPointer<ui::HtmlView> watched;
    QMetaObject::Connection loaded;
    auto asked = std::make_shared<bool>(false);
    auto done = std::make_shared<double>(-1);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        frmReportViewer *v = viewer();
        if (!v || page.isEmpty() || watched == v->brw)
            return;
        watched = v->brw;
        const auto check = [&page, absolute, v, asked, done, clock](bool ok) {
            if (!ok || *asked || v->brw->isBusy() ||
                absolute(v->brw->url().toLocalFile()) != absolute(page))
                return;
            *asked = true;
            v->brw->webView()->page()->runJavaScript(
                QStringLiteral("document.body ? document.body.scrollHeight : 0"),
                QWebEngineScript::ApplicationWorld,
                [done, clock](const QVariant &) { *done = clock->nsecsElapsed() / 1e9; });
        };
        QObject::disconnect(loaded);
        loaded = QObject::connect(v->brw, &ui::HtmlView::loadFinished, v, check);
        check(true);
    });
    watch.start(5);
    w->Command1->click();
    page = w->strTempFile;
    while (*done < 0 || ui::Forms::find(reports::LoadingWindowName)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (waited.whole < 0 && !ui::Forms::find(reports::LoadingWindowName) && viewer() &&
            viewer()->FirstPartFile().isEmpty() && absolute(viewer()->TempFile()) == absolute(page))
            waited.whole = clock->nsecsElapsed() / 1e9;
        if (clock->elapsed() > 10 * 60 * 1000)
            break;
    }
    watch.stop();
    QObject::disconnect(loaded);
    waited.first = *done;
    if (waited.whole < 0)
        waited.whole = clock->nsecsElapsed() / 1e9;
    if (opt)
        opt->unload();
    return waited;
}

void timeFirstRows(benchmark::State &state, const QString &title, bool dates, bool openViewer)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    double first = 0, whole = 0, worst = 0;
    int pages = 0;
    // The page before, when the viewer is left open.
    if (openViewer)
        viewReport(title, dates);
    for (auto _ : state) {
        if (!openViewer) {
            if (frmReportViewer *v = viewer())
                v->unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const Waited waited = viewReport(title, dates);
        if (waited.first < 0) {
            state.SkipWithError("the first rows never showed");
            return;
        }
        first += waited.first;
        worst = qMax(worst, waited.first);
        whole += waited.whole;
        ++pages;
        state.SetIterationTime(waited.first);
    }
    if (frmReportViewer *v = viewer())
        v->unload();
    state.counters["first s"] = first / pages;
    state.counters["first max s"] = worst;
    state.counters["whole s"] = whole / pages;
}

void registerAll()
{
    const struct
    {
        const char *name;
        QString title;
        bool dates;
    } pages[] = {
        {"ClassList/allPrograms", QStringLiteral("Class List"), false},
        {"ConfirmedBookings/allPrograms", QStringLiteral("Confirmed Bookings"), false},
        {"AttendanceGrid/allPrograms", QStringLiteral("Class List with Attendance Grid"), false},
        {"AmountOwing/allPrograms", QStringLiteral("Amount Owing - Bookings List"), false},
        {"OwingReconciliation", QStringLiteral("Bookings Owing Reconciliation"), false},
        {"PaymentList/year", QStringLiteral("Payment List"), true},
    };
    const int iterations = qMax(1, qEnvironmentVariableIntValue("OVIXIAN_BENCH_FIRST_RUNS"));
    for (const auto &p : pages) {
        for (const bool open : {false, true}) {
            const std::string name =
                std::string("FirstRows/") + p.name + (open ? "/open viewer" : "/new viewer");
            benchmark::RegisterBenchmark(name.c_str(), timeFirstRows, p.title, p.dates, open)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(iterations);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
