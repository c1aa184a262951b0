// The exports on the big data file: a payment table of 200,000 rows written as a
// workbook, the student file of every person, and the tick sheets of the newest
// term's classes; each beside the statements it runs, asked of SQLite directly.
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/office/workbookfile.h"
#include "platform/os/shell.h"
#include "reports/exports/csvexports.h"
#include "reports/exports/excelexport.h"
#include "reports/exports/tickexport.h"
#include "tickfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// The order makes the choice of rows definite: the 200,000 lowest payment ids, or all of them in a
// smaller file.
const QString PaymentSql = QStringLiteral(
    "SELECT TOP 200000 PaymentID, BookingID, [Date], [Time], Amount, Method, ReceivedFrom, "
    "Type, ReceiptNo FROM Payments ORDER BY PaymentID");

struct Fixture
{
    QTemporaryDir dir;
    // The hook that was in place before, put back by the destructor.
    os::ShellOpenHook desktop;
    QString templ;
    tickexport::Request tick;

    Fixture()
    {
        benchdata::OpenCopyAsProgram(dir.path());
        Global::LoadGlobalSettings();
        // The desktop takes each workbook the exports would open, and removes it.
        desktop = os::setShellOpenHook([](const QString &path) {
            QFile::remove(path);
            return true;
        });
        templ = dir.filePath(QStringLiteral("Tick Sheets.xltx"));
        ovix::test::WriteTickTemplate(templ, dir.path());
        jet::Recordset last(Global::DbConnection(),
                            QStringLiteral("SELECT Program FROM Programs WHERE ProgramID = "
                                           "(SELECT Max(ProgramID) FROM Programs)"));
        // The template must have been written by now, and the program name set before ClassGroups
        // is asked for that program's groups. Every group found is added to the request, so the
        // number of classes decides how much work a pass does.
        tick.templatePath = templ;
        tick.program = last.value(0).toString();
        tick.instructor = tickexport::All;
        tick.day = tickexport::All;
        tick.startRow = QStringLiteral("5");
        tick.startColumn = QStringLiteral("B");
        for (const QString &group : tickexport::ClassGroups(tick.program))
            tick.groups.append({group, QStringLiteral("Tick A")});
    }
    ~Fixture() { os::setShellOpenHook(desktop); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The payments as the money reports hand them over: indexed column, then row.
QList<QVariantList> payments()
{
    const auto rows = irecObjectCode::OpenRecordset(PaymentSql);
    // One list for each column, even when no row comes back. Each row then adds one value to every
    // list, so the value of column c in row r is table[c][r].
    QList<QVariantList> table(rows->fieldCount());
    for (; !rows->eof(); rows->moveNext())
        for (int c = 0; c < rows->fieldCount(); ++c)
            table[c] << rows->value(c);
    return table;
}

// Runs the export once in full to catch its statements, files and all, then times only the replay
// of those statements.
template <typename Run> void againstSqlite(benchmark::State &state, Run run)
{
    // Built before the catching starts; otherwise the fixture's own queries would be caught the
    // first time round.
    fixture();
    benchdata::StatementCatcher::Start();
    run();
    const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    sqlite3 *db = Global::DbConnection().handle();
    std::string failure;
    for (auto _ : state)
        failure = benchdata::RunStatements(db, statements);
    // Each pass overwrites the message, so it is the outcome of the last replay that decides
    // whether the benchmark is marked as failed.
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
    state.counters["statements"] = double(statements.size());
}

void PaymentTable_engine(benchmark::State &state)
{
    fixture();
    // Read once, ahead of the clock, so this figure is for writing the workbook; the reading is
    // what the twin below times.
    const QList<QVariantList> table = payments();
    // The length of any column is the number of rows. The first one exists even for an empty
    // result, as the table is sized by its fields.
    const qint32 rows = qint32(table.first().size());
    for (auto _ : state)
        Global::ExportTableToExcel(table, QStringLiteral("Payment History"), rows,
                                   qint32(table.size()));
    state.counters["rows"] = double(rows);
}
BENCHMARK(PaymentTable_engine)->Name("PaymentWorkbook/engine")->Unit(benchmark::kMillisecond);

void PaymentTable_sqlite(benchmark::State &state)
{
    againstSqlite(state, [] { payments(); });
}
BENCHMARK(PaymentTable_sqlite)->Name("PaymentWorkbook/sqlite")->Unit(benchmark::kMillisecond);

void StudentCsv_engine(benchmark::State &state)
{
    // Asking the fixture for the path also builds it, so no separate call is needed before the
    // loop.
    const QString path = fixture().dir.filePath(QStringLiteral("students.csv"));
    qint32 rows = 0;
    for (auto _ : state)
        rows = csvexports::WriteStudents(path);
    state.counters["rows"] = double(rows);
}
BENCHMARK(StudentCsv_engine)->Name("StudentCsv/engine")->Unit(benchmark::kMillisecond);

void StudentCsv_sqlite(benchmark::State &state)
{
    const QString path = fixture().dir.filePath(QStringLiteral("students.csv"));
    // The path is captured by reference, which holds because againstSqlite calls the lambda before
    // it returns.
    againstSqlite(state, [&path] { csvexports::WriteStudents(path); });
}
BENCHMARK(StudentCsv_sqlite)->Name("StudentCsv/sqlite")->Unit(benchmark::kMillisecond);

void TickSheets_engine(benchmark::State &state)
{
    Fixture &f = fixture();
    qsizetype sheets = 0;
    for (auto _ : state) {
        // Each run starts with a progress object of its own, so nothing carries over from the pass
        // before.
        tickexport::Progress progress;
        const QString out = tickexport::Run(f.tick, progress);
        // Opening the workbook to count its sheets, and deleting it, are not part of the export,
        // so the clock is stopped. An empty path means there is no workbook to count, and the
        // earlier count is kept.
        state.PauseTiming();
        if (!out.isEmpty())
            sheets = office::WorkbookFile(out).sheetNames().size();
        QFile::remove(out);
        state.ResumeTiming();
    }
    state.counters["sheets"] = double(sheets);
}
BENCHMARK(TickSheets_engine)->Name("TickSheets/engine")->Unit(benchmark::kMillisecond);

void TickSheets_sqlite(benchmark::State &state)
{
    againstSqlite(state, [] {
        tickexport::Progress progress;
        // The one workbook made while catching is deleted at once; the replays make none.
        QFile::remove(tickexport::Run(fixture().tick, progress));
    });
}
BENCHMARK(TickSheets_sqlite)->Name("TickSheets/sqlite")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv);
}

