// The program figures of the business overview on the big data file, against the
// statements the engine ran, asked of SQLite directly: the program summary of the
// busiest term, its figures over the whole term's sessions and days, and the window
// opened on it (program list, both grids).
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/clock.h"
#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/vb/datetime.h"
#include "reports/money/business/frmbusiness.h"
#include "reports/money/imodstatistics.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Built once and shared by the benchmarks here: it opens the copy, picks the program with the most
// live bookings, reads that term's dates and fixes the clock inside it. The grid is shared too.
// Each timed function leaves its row count there for timeEngine to read.
struct Fixture
{
    QTemporaryDir dir;
    qint32 program = 0;
    int sessions = 0;
    QDate start, end;
    ui::FlexGrid grid;

    Fixture()
    {
        benchdata::OpenCopyAsProgram(dir.path());
        Global::LoadGlobalSettings();
        // Only confirmed and tentative bookings count towards the busiest program. Just the first
        // row is read, so a tie for the top place still gives one program.
        jet::Recordset busiest(
            Global::DbConnection(),
            QStringLiteral("SELECT TOP 1 Classes.ProgramID FROM Bookings INNER JOIN Classes ON "
                           "Bookings.ClassID = Classes.ClassID WHERE Bookings.Status = "
                           "'Confirmed' OR Bookings.Status = 'Tentative' GROUP BY "
                           "Classes.ProgramID ORDER BY Count(*) DESC"));
        program = busiest.value(0).toInt();
        jet::Recordset term(Global::DbConnection(),
                            QStringLiteral("SELECT StartDate, EndDate, [Sessions] FROM Programs "
                                           "WHERE ProgramID = %1")
                                .arg(program));
        start = vb::DateValue(term.value(0)).date();
        end = vb::DateValue(term.value(1)).date();
        sessions = term.value(2).toInt();
        grid.setFixedRows(0);
        grid.setFixedCols(0);
        grid.setCols(2);
        // The window opens on a Wednesday in the middle of the term, on its program.
        const QDate today = start.addDays(7 * (sessions / 2) + 2);
        // The lambda holds the day by value, so the time stays at 10:00 for the rest of the run.
        // With 10 sessions the day is 7 * 5 + 2 = 37 days after the start; with 9 the division
        // rounds down to 4, giving 30 days.
        core::SetClock([today] { return QDateTime(today, QTime(10, 0)); });
        // openWindow passes no program, so the choice has to be left here before the window is
        // first opened.
        frmBusiness::setLastProgramId(program);
    }
};

// The fixture is built on the first call, inside a benchmark, so registering the benchmarks opens
// no database.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void summary()
{
    Fixture &f = fixture();
    imodStatistics::FillProgramStats(f.program, &f.grid);
}

void wholeTerm()
{
    Fixture &f = fixture();
    imodStatistics::FillProgramPeriodStats(f.program, 1, f.sessions, f.start, f.end, &f.grid);
}

// The window's row counts are copied to the shared grid before unload, because timeEngine reads
// the counter after the window has gone. Deferred deletions are then delivered by hand: no event
// loop runs between iterations, so pending ones would otherwise pile up.
void openWindow()
{
    auto *w = ui::Forms::shared<frmBusiness>();
    fixture().grid.setRows(w->grdStats->rows() + w->grdStats2->rows());
    w->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The rows counted are those filled: of the grid, or of the window's two grids.
void timeEngine(benchmark::State &state, const std::function<void()> &run)
{
    fixture();
    for (auto _ : state)
        run();
    state.counters["rows"] = double(fixture().grid.rows());
}

void timeSqlite(benchmark::State &state, const std::function<void()> &run)
{
    // Called before the catcher starts, so that the statements of opening the file and choosing
    // the program are not counted as the work's own.
    fixture();
    benchdata::StatementCatcher::Start();
    run();
    const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    sqlite3 *db = Global::DbConnection().handle();
    for (auto _ : state)
        benchmark::DoNotOptimize(benchdata::RunStatements(db, statements));
    state.counters["statements"] = double(statements.size());
}

void ProgramSummary_engine(benchmark::State &state) { timeEngine(state, summary); }
void ProgramSummary_sqlite(benchmark::State &state) { timeSqlite(state, summary); }
void WholeTerm_engine(benchmark::State &state) { timeEngine(state, wholeTerm); }
void WholeTerm_sqlite(benchmark::State &state) { timeSqlite(state, wholeTerm); }
void OpenBusiness_engine(benchmark::State &state) { timeEngine(state, openWindow); }
void OpenBusiness_sqlite(benchmark::State &state) { timeSqlite(state, openWindow); }

// Both twins share the name before the slash, so a filter on that part runs the pair together.
BENCHMARK(ProgramSummary_engine)->Name("ProgramSummary/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(ProgramSummary_sqlite)->Name("ProgramSummary/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK(WholeTerm_engine)->Name("ProgramWholeTerm/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(WholeTerm_sqlite)->Name("ProgramWholeTerm/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenBusiness_engine)->Name("OpenBusinessOverview/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenBusiness_sqlite)->Name("OpenBusinessOverview/sqlite")->Unit(benchmark::kMillisecond);

} // namespace

// No registering function is passed, since the BENCHMARK macros have already registered everything
// during static initialisation.
int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv);
}
