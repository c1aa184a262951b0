// The student value pages on the big data file, each written to its closed page file,
// against the statements the engine ran, asked of SQLite directly: the lifetime value and
// average spend on both bases, the active and inactive students of the newest term, the
// most valuable families, the birthdays of a month and the total enrolments.
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogscript.h"
#include "platform/vb/convert.h"
#include "reports/money/pages/register.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"

#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Range
{
    QDate from, to;
};

struct Fixture
{
    QTemporaryDir dir;
    QDate termStart, termEnd;
    int pages = 0;

    Fixture()
    {
        benchdata::OpenCopyAsProgram(dir.path());
        Global::LoadGlobalSettings();
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        reports::RegisterMoneyPages();
        auto rs = irecObjectCode::OpenRecordset(QStringLiteral(
            "SELECT StartDate, EndDate FROM Programs ORDER BY StartDate DESC, ProgramID DESC"));
        termStart = vb::CDate(rs->value(0)).date();
        termEnd = vb::CDate(rs->value(1)).date();
    }
};

qint64 runPage(const QString &title, const Range &range);

Fixture &opened()
{
    static Fixture f;
    return f;
}

// The big file opened, and the viewer shown once, so that no page pays for either.
Fixture &fixture()
{
    Fixture &f = opened();
    static const bool warm = [] {
        ui::DialogScript quiet(ui::DialogScript::Mode::Record);
        runPage(QStringLiteral("Total Enrolments - Program Summary"), {});
        return true;
    }();
    (void)warm;
    return f;
}

// Runs the title as the options window's timer does; the page is written and closed
// when it returns. Gives the page's size.
qint64 runPage(const QString &title, const Range &range)
{
    Fixture &f = opened();
    reports::ReportRun run;
    run.title = title;
    run.argument = reports::FindCatalogueEntry(title)->argument;
    run.tempFile = f.dir.filePath(QStringLiteral("temp%1.htm").arg(++f.pages));
    run.filter = {QStringLiteral("%"), QStringLiteral("%"), QStringLiteral("%"),
                  QStringLiteral("%")};
    if (range.from.isValid()) {
        run.fromText = range.from.toString(QStringLiteral("dd/MM/yyyy"));
        run.toText = range.to.toString(QStringLiteral("dd/MM/yyyy"));
        if (!reports::DateRefusal(title, run.fromText, run.toText, &run.from, &run.to).isEmpty())
            throw std::runtime_error("the dates were refused: " + title.toStdString());
    }
    reports::RunReport(run);
    const qint64 size = QFile(run.tempFile).size();
    if (!run.handedOff() || size == 0)
        throw std::runtime_error("the report failed: " + title.toStdString());
    return size;
}

Range rangeOf(const std::string &which)
{
    const Fixture &f = fixture();
    if (which == "term")
        return {f.termStart, f.termEnd};
    if (which == "month")
        return {QDate(f.termStart.year(), 3, 1), QDate(f.termStart.year(), 3, 31)};
    return {};
}

void timeEngine(benchmark::State &state, const QString &title, const std::string &which)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    const Range range = rangeOf(which);
    qint64 bytes = 0;
    benchdata::ShowClock shown(state);
    for (auto _ : state) {
        bytes = runPage(title, range);
        shown.wait();
    }
    state.counters["page KB"] = double(bytes) / 1024.0;
}

void timeSqlite(benchmark::State &state, const QString &title, const std::string &which)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    const Range range = rangeOf(which);
    benchdata::StatementCatcher::Start();
    runPage(title, range);
    const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    // The page shown, so that its loading does not run beside SQLite's timing.
    benchdata::WaitUntilReportShown();
    sqlite3 *db = Global::DbConnection().handle();
    benchdata::TimeStatementsAsShown(state, db, statements, [&] { runPage(title, range); });
    state.counters["statements"] = double(statements.size());
}

void registerPage(const std::string &name, const QString &title, const std::string &which = {})
{
    benchmark::RegisterBenchmark((name + "/engine").c_str(), timeEngine, title, which)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((name + "/sqlite").c_str(), timeSqlite, title, which)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

void registerAll()
{
    registerPage("LifetimeValueCash", QStringLiteral("Average Life Time Value [Cash]"));
    registerPage("LifetimeValueAccrual", QStringLiteral("Average Life Time Value [Accrual]"));
    registerPage("AverageSpendCash", QStringLiteral("Average Spend - Program Summary [Cash]"));
    registerPage("AverageSpendAccrual",
                 QStringLiteral("Average Spend - Program Summary [Accrual]"));
    registerPage("ActiveStudents/newestTerm", QStringLiteral("Active Students"), "term");
    registerPage("InactiveStudents/newestTerm", QStringLiteral("Inactive Students"), "term");
    registerPage("MostValuableFamilies", QStringLiteral("Most Valuable Families"));
    registerPage("Birthdays/month", QStringLiteral("Birthday Report"), "month");
    registerPage("TotalEnrolments", QStringLiteral("Total Enrolments - Program Summary"));
}

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
