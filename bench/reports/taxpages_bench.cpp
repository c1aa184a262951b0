// The GST pages, the discounts and the salesperson summary on the big data file, each
// written to its closed page file, against the statements the engine ran, asked of
// SQLite directly: the details for the last quarter of the file's last full financial
// year, the summaries, the discounts and the salesperson summary for that year.
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/ui/dialogscript.h"
#include "reports/money/pages/register.h"
#include "reports/run/reportrun.h"

#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    int pages = 0;

    Fixture()
    {
        benchdata::OpenCopyAsProgram(dir.path());
        Global::LoadGlobalSettings();
        reports::RegisterTaxPages();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

struct Period
{
    QDate from, to;
};

const Period Year{QDate(2025, 7, 1), QDate(2026, 6, 30)};
const Period Quarter{QDate(2026, 4, 1), QDate(2026, 6, 30)};

// Runs the title for the period as the options window's timer does; the page is written
// and closed when it returns. Gives the page's size.
qint64 runPage(const QString &title, const Period &period)
{
    Fixture &f = fixture();
    reports::ReportRun run;
    run.title = title;
    run.tempFile = f.dir.filePath(QStringLiteral("temp%1.htm").arg(++f.pages));
    run.from = period.from;
    run.to = period.to;
    run.fromText = period.from.toString(QStringLiteral("dd/MM/yyyy"));
    run.toText = period.to.toString(QStringLiteral("dd/MM/yyyy"));
    reports::RunReport(run);
    const qint64 size = QFile(run.tempFile).size();
    if (!run.handedOff() || size == 0)
        throw std::runtime_error("the report failed: " + title.toStdString());
    return size;
}

void timeEngine(benchmark::State &state, const QString &title, const Period &period)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    // Once before the timing: the viewer's first showing and the statements' first
    // translation are not the page's.
    qint64 bytes = runPage(title, period);
    benchdata::WaitUntilReportShown();
    benchdata::ShowClock shown(state);
    for (auto _ : state) {
        bytes = runPage(title, period);
        shown.wait();
    }
    state.counters["page KB"] = double(bytes) / 1024.0;
}

void timeSqlite(benchmark::State &state, const QString &title, const Period &period)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    benchdata::StatementCatcher::Start();
    runPage(title, period);
    const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    // The page shown, so that its loading does not run beside SQLite's timing.
    benchdata::WaitUntilReportShown();
    sqlite3 *db = Global::DbConnection().handle();
    benchdata::TimeStatementsAsShown(state, db, statements, [&] { runPage(title, period); });
    state.counters["statements"] = double(statements.size());
    benchdata::CompareStatements(state, db, statements);
}

void registerPage(const std::string &name, const QString &title, const Period &period)
{
    benchmark::RegisterBenchmark((name + "/engine").c_str(), timeEngine, title, period)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((name + "/sqlite").c_str(), timeSqlite, title, period)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

void registerAll()
{
    registerPage("GstSummaryCash/year", QStringLiteral("GST Summary [Cash]"), Year);
    registerPage("GstSummaryAccrual/year", QStringLiteral("GST Summary [Accrual]"), Year);
    registerPage("GstDetailCash/quarter", QStringLiteral("GST Detail [Cash]"), Quarter);
    registerPage("GstDetailAccrual/quarter", QStringLiteral("GST Detail [Accrual]"), Quarter);
    registerPage("Discounts/year", QStringLiteral("Discounts"), Year);
    registerPage("SalespersonSummary/year", QStringLiteral("Salesperson Summary"), Year);
}

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
