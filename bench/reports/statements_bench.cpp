// The statements and the family schedule on the big data file, each against the
// statements the engine ran, asked of SQLite directly: the statement page of the largest
// family for the newest term, the pages of every debtor of that term (written, not
// printed), and the family schedule of every family of the term.
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "reports/documents/familyschedule.h"
#include "reports/documents/statements.h"
#include "reports/viewer/reportpage.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Built once and shared by the three runs: a copy of the file opened in the temporary directory,
// and the term and student the pages are made for.
struct Fixture
{
    QTemporaryDir dir;
    qint32 program = 0;
    QString programName;
    // A StudentID, not a family number: the statement page is asked for through one student of the
    // family.
    qint32 member = 0;
    QDate start;
    QDate end;

    // The copy is opened first, since the settings and the queries below read from it. The columns
    // are read by position, so value(0) to value(3) must keep the order of the SELECT list.
    Fixture()
    {
        benchdata::OpenCopyAsProgram(dir.path());
        Global::LoadGlobalSettings();
        auto newest = irecObjectCode::OpenRecordset(QStringLiteral(
            "SELECT ProgramID, Program, StartDate, EndDate FROM Programs ORDER BY StartDate DESC"));
        program = vb::CLng(newest->value(0));
        programName = vb::CStr(newest->value(1));
        start = newest->value(2).toDate();
        end = newest->value(3).toDate();
        // A member of the family with the most bookings in the term.
        auto largest = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT TOP 1 Students.Family, Count(Bookings.BookingID) AS Booked "
                           "FROM (Students INNER JOIN Bookings ON Students.StudentID = "
                           "Bookings.StudentID) INNER JOIN Classes ON Bookings.ClassID = "
                           "Classes.ClassID WHERE Students.Family <> 0 AND Classes.ProgramID = ") +
            QString::number(program) +
            QStringLiteral(" GROUP BY Students.Family ORDER BY Count(Bookings.BookingID) DESC"));
        // The grouped query leaves out Family 0, so students stored under 0 are not counted
        // together as one family. Without an ORDER BY, which member comes first is left to the
        // engine.
        auto first = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT StudentID FROM Students WHERE Family = ") +
            QString::number(vb::CLng(largest->value(0))));
        member = vb::CLng(first->value(0));
    }
    QString page() const { return dir.filePath(QStringLiteral("bench.htm")); }
};

// The fixture is built on the first call, which is why engine() and sqlite() call this before
// timing or catching: the set-up would otherwise fall inside the measurement.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

int statementPage()
{
    Fixture &f = fixture();
    mReports::WriteInvoiceStatement(f.member, f.start, f.end, f.page(), f.program);
    return 1;
}

// The debtors are looked up inside the run, so that work counts in the engine's time as well as
// the writing. Gives the number of pages, 0 when nobody owes.
int debtorPages()
{
    Fixture &f = fixture();
    int pages = 0;
    for (const qint32 debtor : mReports::StatementDebtors({f.program}, false)) {
        mReports::WriteBatchStatement(debtor, QDate(1900, 1, 1), f.end, f.page(), {f.program},
                                      true);
        ++pages;
    }
    return pages;
}

int termSchedule()
{
    Fixture &f = fixture();
    reports::ReportPage page(f.page());
    mReports::BuildFamilySchedule(true, false, QStringLiteral("%"), f.programName, f.programName,
                                  QStringLiteral("%"), page, true, QStringLiteral("600"), false);
    // Closed before the run returns, so finishing the page is part of the time.
    page.close();
    return 1;
}

// The count is replaced on each round, not added up: a statement page run 500 times still reports
// 1 page.
void engine(benchmark::State &state, const std::function<int()> &run)
{
    fixture();
    int count = 0;
    for (auto _ : state)
        count = run();
    state.counters["pages"] = double(count);
}

// Runs the pages once, untimed, to collect their statements, then times the whole list on the
// program's own connection, once per round.
void sqlite(benchmark::State &state, const std::function<int()> &run)
{
    fixture();
    benchdata::StatementCatcher::Start();
    run();
    const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    sqlite3 *db = Global::DbConnection().handle();
    for (auto _ : state)
        benchmark::DoNotOptimize(benchdata::RunStatements(db, statements));
    state.counters["statements"] = double(statements.size());
}

// Registering only stores the cases; the fixture, and so the big file, waits until a benchmark
// runs.
void registerAll()
{
    const struct
    {
        const char *name;
        int (*run)();
        int iterations;
    } cases[] = {{"StatementPage", statementPage, 0},
                 {"TermDebtorPages", debtorPages, 1},
                 {"TermFamilySchedule", termSchedule, 0}};
    for (const auto &c : cases) {
        // The function pointer is captured by value because the cases array is gone by the time
        // the benchmark runs.
        auto *e = benchmark::RegisterBenchmark((std::string(c.name) + "/engine").c_str(),
                                               [run = c.run](benchmark::State &s) { engine(s, run); });
        auto *q = benchmark::RegisterBenchmark((std::string(c.name) + "/sqlite").c_str(),
                                               [run = c.run](benchmark::State &s) { sqlite(s, run); });
        for (auto *b : {e, q}) {
            b->Unit(benchmark::kMillisecond);
            // An iteration count of 0 leaves the number of rounds to the library; the debtors' 1
            // holds that long run to a single round.
            if (c.iterations)
                b->Iterations(c.iterations);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
