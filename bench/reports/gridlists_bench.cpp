// The attendance grid class lists, the catch-up list and the class notes on the big data
// file, each written to its closed page file, against the statements the engine ran,
// asked of SQLite directly: the attendance grid for the newest term and for all
// programs, the catch-up list for the newest term's first month, the class notes for all
// programs. Then the memory the program holds (its own and its web engine's) before the
// grid over all programs is shown, while it is shown, and after the viewer closed, and
// what a print of it leaves in the program once the viewer has closed.
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "reports/lists/register.h"
#include "reports/run/reportrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    QString newestTerm;
    QDate termStart;
    int pages = 0;

    Fixture()
    {
        benchdata::OpenCopyAsProgram(dir.path());
        Global::LoadGlobalSettings();
        reports::RegisterListReports();
        auto rs = irecObjectCode::OpenRecordset(QStringLiteral(
            "SELECT Program, StartDate FROM Programs ORDER BY StartDate DESC, ProgramID DESC"));
        newestTerm = rs->value(0).toString();
        termStart = vb::CDate(rs->value(1)).date();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

enum class Scope { NewestTerm, AllPrograms, FirstMonth };

// Runs the title as the options window's timer does; the page is written and closed when
// it returns. Gives the page's size.
qint64 runList(const QString &title, Scope scope)
{
    Fixture &f = fixture();
    reports::ReportRun run;
    run.title = title;
    run.tempFile = f.dir.filePath(QStringLiteral("temp%1.htm").arg(++f.pages));
    const bool newestTerm = scope == Scope::NewestTerm;
    run.optProgram = newestTerm;
    run.cboProgram = newestTerm ? f.newestTerm : QString();
    run.filter = {newestTerm ? f.newestTerm : QStringLiteral("%"), QStringLiteral("%"),
                  QStringLiteral("%"), QStringLiteral("%")};
    if (scope == Scope::FirstMonth) {
        run.from = f.termStart;
        run.to = f.termStart.addMonths(1).addDays(-1);
        run.fromText = vb::Format(QDateTime(run.from, {}), Global::DateFormat);
        run.toText = vb::Format(QDateTime(run.to, {}), Global::DateFormat);
    }
    reports::RunReport(run);
    const qint64 size = QFile(run.tempFile).size();
    if (!run.handedOff() || size == 0)
        throw std::runtime_error("the report failed: " + title.toStdString());
    return size;
}

void timeEngine(benchmark::State &state, const QString &title, Scope scope)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    qint64 bytes = 0;
    benchdata::ShowClock shown(state);
    for (auto _ : state) {
        bytes = runList(title, scope);
        shown.wait();
    }
    // The grid of all programs, some seconds a page: one round.
    benchdata::TimePagesBackToBack(state, [&] { runList(title, scope); },
                                   scope == Scope::AllPrograms ? 1 : 3);
    state.counters["page KB"] = double(bytes) / 1024.0;
}

void timeSqlite(benchmark::State &state, const QString &title, Scope scope)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    benchdata::StatementCatcher::Start();
    runList(title, scope);
    const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    // The page shown, so that its loading does not run beside SQLite's timing.
    benchdata::WaitUntilReportShown();
    sqlite3 *db = Global::DbConnection().handle();
    benchdata::TimeStatementsAsShown(state, db, statements, [&] { runList(title, scope); });
    state.counters["statements"] = double(statements.size());
    benchdata::CompareStatements(state, db, statements);
}

// The students' names of the grid's rows, in the page's order, as the PDF shows them: a
// student's row is a row of plain cells on one line (its heading rows are shaded, its
// spacer rows hold one cell) whose second cell, the name, is "<td class='l'>" with the
// name, then "&nbsp;" or, with an alert, a blank.
QStringList gridStudentRows(const QString &pageFile)
{
    QStringList names;
    QFile file(pageFile);
    if (!file.open(QIODevice::ReadOnly))
        return names;
    static const QByteArray nameCell("<td class='l'>");
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (!line.startsWith("<tr>" + nameCell))
            continue;
        const qsizetype at = line.indexOf(nameCell, 4 + nameCell.size());
        if (at < 0)
            continue;
        QByteArray name = line.mid(at + nameCell.size());
        // The name ends where its cell's text ends, or before the alert's font.
        qsizetype cut = name.indexOf("&nbsp;</td>");
        if (const qsizetype alert = name.indexOf(" <font"); alert >= 0 && (cut < 0 || alert < cut))
            cut = alert;
        if (cut >= 0)
            name.truncate(cut);
        names << QString::fromUtf8(name)
                     .replace(QLatin1String("&lt;"), QLatin1String("<"))
                     .replace(QLatin1String("&gt;"), QLatin1String(">"))
                     .replace(QLatin1String("&quot;"), QLatin1String("\""))
                     .replace(QLatin1String("&amp;"), QLatin1String("&"));
    }
    return names;
}

// The grid shown, then printed to a PDF file with every row: the printing's time, the
// engine's and the program's peak memory, the longest time without an answer, the file's
// pages, and every student's row looked for in it in order.
void timePrint(benchmark::State &state, const QString &title, Scope scope)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    benchdata::TimePrintOfReport(
        state, [&title, scope] { runList(title, scope); },
        fixture().dir.filePath(QStringLiteral("printed.pdf")), gridStudentRows);
}

// This process's own resident memory.
double ownMB()
{
    double kb = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                kb = line.mid(6).trimmed().split(' ').value(0).toDouble();
    return kb / 1024.0;
}

// This process's resident memory with its web engine's.
double programMB()
{
    return ownMB() + benchdata::EngineMemoryMB();
}

// The memory after the events of a closing have run: sampled until it has not fallen for
// a second (at most ten).
double settledMB(double (*measure)() = programMB)
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer still;
    still.start();
    double last = measure();
    while (still.elapsed() < 1000 && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double now = measure();
        if (now < last - 1) {
            last = now;
            still.restart();
        }
    }
    return last;
}

// What a print leaves in the program once the viewer has closed: the newest term's grid
// shown, printed to a PDF file and closed first (what stays for good comes then: the
// printing's libraries, the fonts, the engine's first print), then the grid over all
// programs (a 197 MB page, some 260 pieces joined 32 at a time and then as one, 5,366
// PDF pages) the same way. The program's own resident memory after its close is set
// against that before it ("left MB"): more than a few megabytes fails the benchmark
// (before the print's threads gave their freed memory back: 89 MB). Beside it, what the
// first print left ("first left MB", the printing's own included) and the web engine's
// processes before and after the second ("engine before MB", "engine closed MB").
void timeMemoryLeftByPrint(benchmark::State &state, const QString &title)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    benchdata::ShowClock warm(state);
    constexpr double AllowedMB = 8;
    double before = 0, printed = 0, closed = 0, firstLeft = 0, engineBefore = 0;
    for (auto _ : state) {
        for (const Scope scope : {Scope::NewestTerm, Scope::AllPrograms}) {
            ui::Forms::unloadByName(QStringLiteral("frmReportViewer"));
            before = settledMB(ownMB);
            engineBefore = settledMB(benchdata::EngineMemoryMB);
            runList(title, scope);
            const benchdata::Shown view = benchdata::WaitUntilReportShown();
            const benchdata::Shown pdf =
                view.ok ? benchdata::PrintReportShown(
                              fixture().dir.filePath(QStringLiteral("memory.pdf")))
                        : benchdata::Shown();
            if (!view.ok || !pdf.ok) {
                state.SkipWithError((view.failure + pdf.failure).toStdString().c_str());
                return;
            }
            printed = settledMB(ownMB);
            ui::Forms::unloadByName(QStringLiteral("frmReportViewer"));
            closed = settledMB(ownMB);
            if (scope == Scope::NewestTerm)
                firstLeft = closed - before;
        }
    }
    state.counters["first left MB"] = firstLeft;
    state.counters["engine before MB"] = engineBefore;
    state.counters["engine closed MB"] = settledMB(benchdata::EngineMemoryMB);
    state.counters["before MB"] = before;
    state.counters["printed MB"] = printed;
    state.counters["closed MB"] = closed;
    state.counters["left MB"] = closed - before;
    if (closed - before > AllowedMB)
        state.SkipWithError(QStringLiteral("the print left %1 MB in the program once the viewer "
                                           "closed (more than %2 MB)")
                                .arg(closed - before, 0, 'f', 1)
                                .arg(AllowedMB)
                                .toStdString()
                                .c_str());
}

// The grid over all programs shown (and printed, when asked), then the viewer closed: the
// memory before, while it is shown, after the print has ended and after the close.
void timeMemory(benchmark::State &state, const QString &title, bool print)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    benchdata::ShowClock warm(state);
    double before = 0, shown = 0, printed = 0, closed = 0;
    for (auto _ : state) {
        ui::Forms::unloadByName(QStringLiteral("frmReportViewer"));
        before = settledMB();
        runList(title, Scope::AllPrograms);
        const benchdata::Shown view = benchdata::WaitUntilReportShown();
        shown = programMB();
        benchdata::Shown pdf;
        pdf.ok = true;
        if (print) {
            pdf = benchdata::PrintReportShown(fixture().dir.filePath(QStringLiteral("memory.pdf")));
            printed = settledMB();
        }
        if (!view.ok || !pdf.ok) {
            state.SkipWithError((view.failure + pdf.failure).toStdString().c_str());
            return;
        }
        ui::Forms::unloadByName(QStringLiteral("frmReportViewer"));
        closed = settledMB();
    }
    state.counters["before MB"] = before;
    state.counters["shown MB"] = shown;
    if (print)
        state.counters["printed MB"] = printed;
    state.counters["closed MB"] = closed;
}

void registerList(const std::string &name, const QString &title, Scope scope)
{
    // Three rounds each, the pages over all programs too: the figures are the rounds' medians.
    const int iterations = 3;
    benchmark::RegisterBenchmark((name + "/engine").c_str(), timeEngine, title, scope)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
    benchmark::RegisterBenchmark((name + "/sqlite").c_str(), timeSqlite, title, scope)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
}

void registerAll()
{
    const QString grid = QStringLiteral("Class List with Attendance Grid");
    registerList("AttendanceGrid/newestTerm", grid, Scope::NewestTerm);
    registerList("AttendanceGrid/allPrograms", grid, Scope::AllPrograms);
    benchmark::RegisterBenchmark("AttendanceGrid/newestTerm/print", timePrint, grid,
                                 Scope::NewestTerm)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("AttendanceGrid/allPrograms/print", timePrint, grid,
                                 Scope::AllPrograms)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    registerList("CatchUpList/firstMonth", QStringLiteral("Catch-Up List"), Scope::FirstMonth);
    registerList("ClassNotes/allPrograms", QStringLiteral("Class Notes"), Scope::AllPrograms);
    benchmark::RegisterBenchmark("AttendanceGrid/allPrograms/memory", timeMemory, grid, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark("AttendanceGrid/allPrograms/memory/printed", timeMemory, grid,
                                 true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("AttendanceGrid/allPrograms/memory/leftByPrint",
                                 timeMemoryLeftByPrint, grid)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
