// The pages of what bookings owe on the big data file, each written to its closed page
// file, against the statements the engine ran, asked of SQLite directly: the amount
// owing by booking for the newest term and for all programs, the credit and
// deleted-class balances, the two program summaries and the reconciliation.
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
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
    QString newestTerm;
    int pages = 0;

    Fixture()
    {
        benchdata::OpenCopyAsProgram(dir.path());
        Global::LoadGlobalSettings();
        reports::RegisterMoneyPages();
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT Program FROM Programs ORDER BY StartDate DESC, ProgramID DESC"));
        newestTerm = rs->value(0).toString();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Runs the title as the options window's timer does, for the newest term or all
// programs; the page is written and closed when it returns. Gives the page's size.
qint64 runPage(const QString &title, bool newestTerm)
{
    Fixture &f = fixture();
    reports::ReportRun run;
    run.title = title;
    run.tempFile = f.dir.filePath(QStringLiteral("temp%1.htm").arg(++f.pages));
    run.optProgram = newestTerm;
    run.cboProgram = newestTerm ? f.newestTerm : QString();
    run.filter = {newestTerm ? f.newestTerm : QStringLiteral("%"), QStringLiteral("%"),
                  QStringLiteral("%"), QStringLiteral("%")};
    reports::RunReport(run);
    const qint64 size = QFile(run.tempFile).size();
    if (!run.handedOff() || size == 0)
        throw std::runtime_error("the report failed: " + title.toStdString());
    return size;
}

void timeEngine(benchmark::State &state, const QString &title, bool newestTerm)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    qint64 bytes = 0;
    benchdata::ShowClock shown(state);
    for (auto _ : state) {
        bytes = runPage(title, newestTerm);
        shown.wait();
    }
    state.counters["page KB"] = double(bytes) / 1024.0;
}

void timeSqlite(benchmark::State &state, const QString &title, bool newestTerm)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    benchdata::StatementCatcher::Start();
    runPage(title, newestTerm);
    const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    // The page shown, so that its loading does not run beside SQLite's timing.
    benchdata::WaitUntilReportShown();
    sqlite3 *db = Global::DbConnection().handle();
    benchdata::TimeStatementsAsShown(state, db, statements, [&] { runPage(title, newestTerm); });
    state.counters["statements"] = double(statements.size());
    benchdata::CompareStatements(state, db, statements);
}

void registerPage(const std::string &name, const QString &title, bool newestTerm, int iterations)
{
    benchmark::RegisterBenchmark((name + "/engine").c_str(), timeEngine, title, newestTerm)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
    benchmark::RegisterBenchmark((name + "/sqlite").c_str(), timeSqlite, title, newestTerm)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
}

void registerAll()
{
    registerPage("AmountOwingBookings/newestTerm", QStringLiteral("Amount Owing - Bookings List"),
                 true, 3);
    registerPage("AmountOwingBookings/allPrograms",
                 QStringLiteral("Amount Owing - Bookings List"), false, 1);
    registerPage("CreditBalances", QStringLiteral("Bookings with Credit Balances"), false, 1);
    registerPage("DeletedClassBalances", QStringLiteral("Balances from Deleted Classes"), false, 1);
    registerPage("OwingProgramSummary", QStringLiteral("Amount Owing - Program Summary"), false, 3);
    registerPage("ReceivedProgramSummary", QStringLiteral("Amount Received - Program Summary"),
                 false, 3);
    registerPage("OwingReconciliation", QStringLiteral("Bookings Owing Reconciliation"), false, 1);
}

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
