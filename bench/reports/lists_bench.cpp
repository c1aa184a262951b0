// The class-grouped lists on the big data file, each written to its closed page file,
// against the statements the engine ran, asked of SQLite directly: for the newest term
// the confirmed bookings, all alerts, the students who haven't attended, the class list,
// the classes list, the class lists with full details, summary data and assessments, and
// the student details list; for all programs the confirmed bookings, the class list and the
// classes list.
// Last, the newest term's class list again on the file cut down to that term alone (its
// other programs, their classes and bookings deleted), to compare with the same page on
// the whole file. The confirmed bookings of all programs again with another desk's
// connection open on the file, idle.
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogscript.h"
#include "reports/lists/register.h"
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
        reports::RegisterListReports();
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

// Runs the title as the options window's timer does, for one program or all; the page is
// written and closed when it returns. Gives the page's size.
qint64 runList(const QString &title, bool newestTerm)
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

// The engine writes the page (the big file opened beforehand); SQLite answers the
// statements one run handed over.
void timeEngine(benchmark::State &state, const QString &title, bool newestTerm)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    qint64 bytes = 0;
    benchdata::ShowClock shown(state);
    for (auto _ : state) {
        bytes = runList(title, newestTerm);
        shown.wait();
    }
    state.counters["page KB"] = double(bytes) / 1024.0;
}

void timeSqlite(benchmark::State &state, const QString &title, bool newestTerm)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    benchdata::StatementCatcher::Start();
    runList(title, newestTerm);
    const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    // The page shown, so that its loading does not run beside SQLite's timing.
    benchdata::WaitUntilReportShown();
    sqlite3 *db = Global::DbConnection().handle();
    benchdata::TimeStatementsAsShown(state, db, statements, [&] { runList(title, newestTerm); });
    state.counters["statements"] = double(statements.size());
    benchdata::CompareStatements(state, db, statements);
}

// The page over all programs shown, then printed to a PDF file with every row: the
// printing's time, the engine's peak memory and the file's pages.
void timePrint(benchmark::State &state, const QString &title)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    benchdata::TimePrintOfReport(
        state, [&title] { runList(title, false); },
        fixture().dir.filePath(QStringLiteral("printed.pdf")));
}

// Cuts the program's copy of the file down to the newest term: every other program, its
// classes and their bookings, attendance and instructor links deleted, the file compacted.
void keepNewestTermAlone()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Fixture &f = fixture();
    sqlite3 *db = Global::DbConnection().handle();
    const std::string keep = "(SELECT ProgramID FROM Programs WHERE Program = '" +
                             QString(f.newestTerm).replace('\'', "''").toStdString() + "')";
    const std::string others = "(SELECT ClassID FROM Classes WHERE ProgramID NOT IN " + keep + ")";
    const std::string statements[] = {
        "DELETE FROM Attend WHERE BKID IN (SELECT BookingID FROM Bookings WHERE ClassID IN " +
            others + ")",
        "DELETE FROM Bookings WHERE ClassID IN " + others,
        "DELETE FROM InstructorLink WHERE ClassID IN " + others,
        "DELETE FROM Classes WHERE ProgramID NOT IN " + keep,
        "DELETE FROM Programs WHERE ProgramID NOT IN " + keep,
        "VACUUM",
    };
    std::string sql;
    for (const std::string &statement : statements)
        sql += statement + ";";
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error("cutting the file down failed: " + message);
    }
}

void timeTermAlone(benchmark::State &state, bool engine)
{
    fixture();
    keepNewestTermAlone();
    if (engine)
        timeEngine(state, QStringLiteral("Class List"), true);
    else
        timeSqlite(state, QStringLiteral("Class List"), true);
}

// The page over all programs with another desk's connection open on the file, idle (as
// in an office, where the other desks are always open).
void timeBesideIdleDesk(benchmark::State &state, const QString &title)
{
    fixture();
    jet::Connection idle;
    idle.open(Global::DbConnection().connectionString());
    timeEngine(state, title, false);
    idle.close();
}

void registerList(const std::string &name, const QString &title, bool newestTerm)
{
    // Three rounds each, the pages over all programs too: the figures are the rounds' medians.
    const int iterations = 3;
    benchmark::RegisterBenchmark((name + "/engine").c_str(), timeEngine, title, newestTerm)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
    benchmark::RegisterBenchmark((name + "/sqlite").c_str(), timeSqlite, title, newestTerm)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
}

void registerAll()
{
    registerList("ConfirmedBookings/newestTerm", QStringLiteral("Confirmed Bookings"), true);
    registerList("AllAlerts/newestTerm", QStringLiteral("All Alerts"), true);
    registerList("NotAttended/newestTerm", QStringLiteral("Students Who Haven't Attended"), true);
    registerList("ClassList/newestTerm", QStringLiteral("Class List"), true);
    registerList("ClassesList/newestTerm", QStringLiteral("Classes List"), true);
    registerList("FullDetails/newestTerm", QStringLiteral("Class List with Full Student Details"),
                 true);
    registerList("SummaryData/newestTerm", QStringLiteral("Class List with Summary Data"), true);
    registerList("Assessments/newestTerm", QStringLiteral("Class List with Assessments"), true);
    registerList("StudentDetails/newestTerm", QStringLiteral("Student Full Details"), true);
    registerList("ConfirmedBookings/allPrograms", QStringLiteral("Confirmed Bookings"), false);
    registerList("ClassList/allPrograms", QStringLiteral("Class List"), false);
    registerList("ClassesList/allPrograms", QStringLiteral("Classes List"), false);
    benchmark::RegisterBenchmark("ConfirmedBookings/allPrograms/besideIdleDesk/engine",
                                 timeBesideIdleDesk, QStringLiteral("Confirmed Bookings"))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("ConfirmedBookings/allPrograms/print", timePrint,
                                 QStringLiteral("Confirmed Bookings"))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    // Changes the file: after every other benchmark.
    benchmark::RegisterBenchmark("ClassList/newestTerm/termAlone/engine", timeTermAlone, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("ClassList/newestTerm/termAlone/sqlite", timeTermAlone, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
