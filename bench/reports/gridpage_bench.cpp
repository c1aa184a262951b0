// The grid page of the class search on the big data file: the newest term's classes
// (about 1,000 rows, every filter "(All)") filled into the results grid by the class
// search, then written as a page and shown in the report viewer. The page asks nothing
// of the database: the ratio reported is that of the search that filled the grid over
// its statements run on SQLite directly; the page's own time stands beside it.
#include "benchdata.h"

#include "classes/classsearch.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "reports/documents/gridreport.h"
#include "reports/viewer/frmreportviewer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    qint32 term = 0;
    QWidget window;
    ui::FlexGrid *grid = new ui::FlexGrid(&window);

    Fixture()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("config")));
        benchdata::OpenCopyAsProgram(dir.path(), QStringLiteral("i"));
        Global::LoadGlobalSettings();
        jet::Recordset last(Global::DbConnection(),
                            QStringLiteral("SELECT Max(ProgramID) FROM Programs"));
        term = last.value(0).toInt();
        (new QLabel(&window))->setObjectName(QStringLiteral("Label4"));
        window.resize(1200, 600);
        grid->resize(1180, 500);
        Global::SetupClassSearchGrid(grid, &window);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void search()
{
    Fixture &f = fixture();
    const QString all = QStringLiteral("(All)");
    Global::RunClassSearch(f.grid, &f.window, f.term, all, all, all, false, all, 0, all, all, all);
}

void GridSearch_engine(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        search();
    state.counters["rows"] = double(fixture().grid->rows() - 1);
}
BENCHMARK(GridSearch_engine)->Name("GridPageSearch/engine")->Unit(benchmark::kMillisecond);

void GridSearch_sqlite(benchmark::State &state)
{
    fixture();
    benchdata::StatementCatcher::Start();
    search();
    const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    // The program's connection: SQLite itself, with the engine's functions.
    sqlite3 *db = Global::DbConnection().handle();
    std::string failure;
    for (auto _ : state)
        failure = benchdata::RunStatements(db, statements);
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
    state.counters["statements"] = double(statements.size());
}
BENCHMARK(GridSearch_sqlite)->Name("GridPageSearch/sqlite")->Unit(benchmark::kMillisecond);

// The page written from the filled grid and shown; the viewer closed (deleting the
// page) outside the timing.
void GridPage(benchmark::State &state)
{
    Fixture &f = fixture();
    search();
    benchdata::ShowClock shown(state);
    for (auto _ : state) {
        Global::ShowGridAsHtmlReport(f.grid, QStringLiteral("Class Search Results"),
                                     QStringLiteral("Search Results"));
        shown.wait();
        state.PauseTiming();
        ui::Forms::unloadByName(QStringLiteral("frmReportViewer"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(f.grid->rows() - 1);
}
BENCHMARK(GridPage)->Name("GridPage/page")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv);
}
