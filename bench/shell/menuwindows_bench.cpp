// Every window the menus open, on the big data file, as a user opens it from the main
// window: the time from the click to the window shown with its lists filled (the event
// queue run until nothing is left in it, so that lists filled between the window's events
// count), the statements the program ran and the rows SQLite gave them and walked in full
// scans, and beside it the reads among those statements run on SQLite alone.
//
//     bench_menuwindows [--benchmark_filter=<control or window>]
//
// OVIXIAN_BENCH_STATEMENTS=1 writes each window's statements to standard error.
#include "appwindows.h"
#include "benchdata.h"

#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "shell/frmparent.h"
#include "shell/menus.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    frmParent *main = nullptr;
    // Boxes a window shows on opening are answered as cancelled, and counted.
    std::unique_ptr<ui::DialogScript> boxes;

    Fixture()
    {
        benchdata::StatementCatcher::CountRows();
        benchdata::OpenCopyAsProgram(dir.path());
        // The benchmark's user (whose statements go unlogged) holds every right, as the
        // centre's administrator does.
        sqlite3_exec(Global::DbConnection().handle(),
                     "CREATE TEMP TABLE rightsOf AS SELECT * FROM Users WHERE UserID = 'sarah';"
                     "UPDATE rightsOf SET UserID = '<<NOLOGS>>';"
                     "INSERT INTO Users SELECT * FROM rightsOf; DROP TABLE rightsOf;",
                     nullptr, nullptr, nullptr);
        Global::LoadGlobalSettings();
        Global::LoadCurrentUserRights();
        app::RegisterWindows();
        boxes = std::make_unique<ui::DialogScript>(ui::DialogScript::Mode::Record);
        main = ui::Forms::shared<frmParent>();
        main->resize(1200, 900);
        main->showForm();
        // The web engine's warm-up a second after the main window, done before any timing.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 2500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    void closeAllButMain()
    {
        for (ui::Form *f : ui::Forms::all()) {
            // A window that asks whether to save its changes is told no.
            if (f != main && !f->unload(ui::CloseReason::Code)) {
                boxes->answer(ui::vbNo);
                f->unload(ui::CloseReason::Code);
            }
        }
        runUntilIdle();
    }

    // Runs the event queue until a pass finds nothing to do, twice in a row; false when
    // it is still busy after two minutes.
    static bool runUntilIdle()
    {
        QElapsedTimer bound;
        bound.start();
        int quiet = 0;
        while (quiet < 2) {
            if (bound.elapsed() > 120000)
                return false;
            quiet = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)
                        ? 0
                        : quiet + 1;
        }
        return true;
    }

    QStringList shownWindows() const
    {
        QStringList shown;
        for (ui::Form *f : ui::Forms::all())
            if (f != main && f->isVisible())
                shown << f->name();
        return shown;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void openFromMenu(benchmark::State &state, const QString &control)
{
    Fixture &f = fixture();
    QAction *action = f.main->menuAction(control);
    if (!action) {
        state.SkipWithError("no such menu item");
        return;
    }
    std::vector<double> seconds;
    benchdata::StatementCatcher::Counts first;
    std::vector<std::string> firstStatements;
    int boxes = 0;
    for (auto _ : state) {
        f.closeAllButMain();
        const auto boxesBefore = f.boxes->shown().size();
        benchdata::StatementCatcher::Start();
        QElapsedTimer clock;
        clock.start();
        action->trigger();
        const bool idle = Fixture::runUntilIdle();
        const double s = clock.nsecsElapsed() / 1e9;
        std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
        if (!idle) {
            state.SkipWithError("the window's events went on for two minutes");
            break;
        }
        state.SetIterationTime(s);
        if (seconds.empty()) {
            // OVIXIAN_BENCH_STATEMENTS=1 writes the first opening's statements to standard
            // error, as the program wrote them, for finding what a window reads.
            if (qEnvironmentVariableIntValue("OVIXIAN_BENCH_STATEMENTS") == 1)
                for (const QString &sql : benchdata::CaughtJetStatements())
                    std::fprintf(stderr, "  %s\n", qPrintable(sql));
            first = benchdata::StatementCatcher::LastCounts();
            firstStatements = std::move(statements);
            boxes = int(f.boxes->shown().size() - boxesBefore);
        }
        seconds.push_back(s);
    }
    const QStringList shown = f.shownWindows();
    f.closeAllButMain();
    if (seconds.empty())
        return;

    // The reads among the first opening's statements, on SQLite alone.
    std::vector<std::string> reads;
    for (const std::string &sql : firstStatements) {
        const auto start = sql.find_first_not_of(" \t\r\n(");
        if (start != std::string::npos &&
            (sql.compare(start, 6, "SELECT") == 0 || sql.compare(start, 6, "select") == 0 ||
             sql.compare(start, 4, "WITH") == 0))
            reads.push_back(sql);
    }
    QElapsedTimer sqliteClock;
    sqliteClock.start();
    benchdata::RunStatements(Global::DbConnection().handle(), reads);
    const double sqliteMs = sqliteClock.nsecsElapsed() / 1e6;

    state.counters["first s"] = seconds.front();
    state.counters["median s"] = benchdata::Median(seconds);
    state.counters["stmts"] = double(first.statements);
    state.counters["rows"] = double(first.rows);
    state.counters["scan steps"] = double(first.fullScanSteps);
    state.counters["reads sqlite ms"] = sqliteMs;
    state.counters["boxes"] = boxes;
    state.SetLabel(shown.isEmpty() ? "nothing shown" : shown.join(QLatin1Char(' ')).toStdString());
}

void registerAll()
{
    for (const shell::MenuItem &item : shell::MenuTree()) {
        if (item.action != shell::MenuAction::OpenWindow)
            continue;
        const std::string name = (item.control + QLatin1Char('/') + item.window).toStdString();
        benchmark::RegisterBenchmark(
            name.c_str(),
            [control = item.control](benchmark::State &state) { openFromMenu(state, control); })
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
