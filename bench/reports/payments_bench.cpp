// The payment pages on the big data file, each written to its closed page file (the
// workbook for the export), against the statements they ran asked of SQLite directly:
// the payment list for the newest month and year, each grouped or summary page for the
// newest quarter, and the payment list's workbook for the newest year.
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/os/shell.h"
#include "platform/ui/dialogscript.h"
#include "platform/vb/convert.h"
#include "reports/money/pages/register.h"
#include "reports/run/reportrun.h"

#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

enum class Span { Month, Quarter, Year };

struct Fixture
{
    QTemporaryDir dir;
    int opened = 0; // the workbooks the export handed the desktop
    os::ShellOpenHook desktop;
    QDate last;
    int pages = 0;

    Fixture()
    {
        benchdata::OpenCopyAsProgram(dir.path());
        Global::LoadGlobalSettings();
        reports::RegisterPaymentPages();
        // The desktop takes each workbook the export would open, and removes it.
        desktop = os::setShellOpenHook([this](const QString &path) {
            ++opened;
            QFile::remove(path);
            return true;
        });
        auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT Max([Date]) FROM Payments"));
        last = vb::CDate(rs->value(0)).date();
    }
    ~Fixture() { os::setShellOpenHook(desktop); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Runs the title (or its export) for the span ending on the newest payment's day, as the
// options window does; gives the page's size, or the number of workbooks opened.
qint64 runPage(const QString &title, Span span, bool exportIt)
{
    Fixture &f = fixture();
    reports::ReportRun run;
    run.title = title;
    run.to = f.last;
    run.from = span == Span::Month     ? f.last.addMonths(-1).addDays(1)
               : span == Span::Quarter ? f.last.addMonths(-3).addDays(1)
                                       : f.last.addYears(-1).addDays(1);
    run.fromText = run.from.toString(QStringLiteral("dd/MM/yyyy"));
    run.toText = run.to.toString(QStringLiteral("dd/MM/yyyy"));
    if (exportIt) {
        const int before = f.opened;
        reports::RunExport(run);
        if (f.opened != before + 1)
            throw std::runtime_error("the export failed: " + title.toStdString());
        return 1;
    }
    run.tempFile = f.dir.filePath(QStringLiteral("temp%1.htm").arg(++f.pages));
    reports::RunReport(run);
    const qint64 size = QFile(run.tempFile).size();
    if (!run.handedOff() || size == 0)
        throw std::runtime_error("the report failed: " + title.toStdString());
    return size;
}

void timeEngine(benchmark::State &state, const QString &title, Span span, bool exportIt)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    qint64 bytes = 0;
    if (exportIt) {
        for (auto _ : state)
            bytes = runPage(title, span, exportIt);
        return;
    }
    // Once before the timing: the first pages after the viewer is made take memory the
    // program has not used before (some two hundred page faults), which later pages
    // find (the first page after start-up has a benchmark of its own).
    runPage(title, span, exportIt);
    benchdata::WaitUntilReportShown();
    benchdata::ShowClock shown(state);
    for (auto _ : state) {
        bytes = runPage(title, span, exportIt);
        shown.wait();
    }
    benchdata::TimePagesBackToBack(state, [&] { runPage(title, span, exportIt); });
    state.counters["page KB"] = double(bytes) / 1024.0;
}

void timeSqlite(benchmark::State &state, const QString &title, Span span, bool exportIt)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    benchdata::StatementCatcher::Start();
    runPage(title, span, exportIt);
    const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    sqlite3 *db = Global::DbConnection().handle();
    if (exportIt) {
        for (auto _ : state)
            benchmark::DoNotOptimize(benchdata::RunStatements(db, statements));
    } else {
        benchdata::WaitUntilReportShown();
        benchdata::TimeStatementsAsShown(state, db, statements,
                                         [&] { runPage(title, span, false); });
    }
    state.counters["statements"] = double(statements.size());
    benchdata::CompareStatements(state, db, statements);
}

// The first page after start-up: the web engine started as the main window starts it
// (see benchdata::ShowClock; not when OVIXIAN_BENCH_COLD is set), then the month's list
// shown. The month's own benchmark that follows shows the same page again.
void timeFirst(benchmark::State &state)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    benchdata::ShowClock shown(state);
    for (auto _ : state) {
        runPage(QStringLiteral("Payment List"), Span::Month, false);
        shown.wait();
    }
}

void registerPage(const std::string &name, const QString &title, Span span, bool exportIt = false,
                  int rounds = 3)
{
    benchmark::RegisterBenchmark((name + "/engine").c_str(), timeEngine, title, span, exportIt)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(rounds);
    benchmark::RegisterBenchmark((name + "/sqlite").c_str(), timeSqlite, title, span, exportIt)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(rounds);
}

void registerAll()
{
    const QString list = QStringLiteral("Payment List");
    benchmark::RegisterBenchmark("PaymentList/month/first", timeFirst)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    // The month's page takes some 20 ms: seven rounds, so that its median is not one
    // round that the machine's other work held up.
    registerPage("PaymentList/month", list, Span::Month, false, 7);
    registerPage("PaymentList/year", list, Span::Year, false, 7);
    registerPage("MethodDetail/quarter", QStringLiteral("Payment Method Detail"), Span::Quarter);
    registerPage("TaxCodeDetail/quarter", QStringLiteral("Payments by Tax Code Detail"),
                 Span::Quarter);
    registerPage("MethodSummary/quarter", QStringLiteral("Payment Method Summary"), Span::Quarter);
    registerPage("TaxCodeSummary/quarter", QStringLiteral("Payments by Tax Code Summary"),
                 Span::Quarter);
    registerPage("TaxCodeByMethod/quarter", QStringLiteral("Tax Code Summary by Payment Method"),
                 Span::Quarter);
    registerPage("PaymentWorkbook/year", list, Span::Year, true);
}

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}

