// The report options window on the big data file, against the statements the engine ran,
// asked of SQLite directly: the window loaded with its lists (the days, the active
// programs, the instructors who teach and every family, thousands of them, sorted once),
// as every report of the tree and the menus opens it.
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/ui/forms.h"
#include "reports/run/frmreportopt.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

struct Fixture
{
    QTemporaryDir dir;

    Fixture()
    {
        benchdata::OpenCopyAsProgram(dir.path());
        Global::LoadGlobalSettings();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Loads a window, as the tree does for each report; gives the number of families listed.
int loadWindow()
{
    auto *w = ui::Forms::create<frmReportOpt>();
    const int families = w->cboFamily->count();
    w->unload();
    return families;
}

void LoadOptions_engine(benchmark::State &state)
{
    fixture();
    int families = 0;
    for (auto _ : state) {
        families = loadWindow();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["families"] = double(families);
}
BENCHMARK(LoadOptions_engine)->Name("LoadReportOptions/engine")->Unit(benchmark::kMillisecond);

void LoadOptions_sqlite(benchmark::State &state)
{
    fixture();
    benchdata::StatementCatcher::Start();
    loadWindow();
    const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sqlite3 *db = Global::DbConnection().handle();
    for (auto _ : state)
        benchmark::DoNotOptimize(benchdata::RunStatements(db, statements));
    state.counters["statements"] = double(statements.size());
}
BENCHMARK(LoadOptions_sqlite)->Name("LoadReportOptions/sqlite")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv);
}
