#pragma once

#include "report/ratioreporter.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace ui {
class HtmlView;
}

// What every benchmark on the big data file shares: the file itself, made once and kept
// outside the repository, and the report of each hot path's time against SQLite's.
namespace benchdata {

// The folder the big file is kept in: $OVIXIAN_BENCH_DATA when set, else
// ~/.cache/ovixian-bench. Made when missing.
QString CacheFolder();

// The big data file, generated on first use (it takes minutes) and reused afterwards.
// Its name carries the generator's version, seed and day, so that a changed generator
// makes a new file. Benchmarks that write must work on a copy (CopyOfBigFile).
QString BigDataFile();

// A private copy of the big file in `folder` (an online copy through SQLite), named `name`.
QString CopyOfBigFile(const QString &folder, const QString &name);

// Opens a private copy of the big file in `folder` ("default.mdb") as the program's
// connection, the way a workstation opens its centre's file: the program's globals set
// for `userId` ("<<NOLOGS>>" keeps the statement log out of the timings), the home and
// data folders inside `folder`, and, unless `ensureIndexes` is false, the indexes the
// data-file loader puts in place (a big file made before an index was added lacks it).
// Gives the copy's path.
QString OpenCopyAsProgram(const QString &folder,
                          const QString &userId = QStringLiteral("<<NOLOGS>>"),
                          bool ensureIndexes = true);

// The whole main() of a benchmark program on the big file: an offscreen application, a
// desktop that opens nothing (os::shellOpen starts no program; a benchmark that counts what
// was opened sets a hook of its own), the statement catcher, the benchmarks that
// `registerAll` adds beside the static ones, the ratio report; then every window is
// unloaded and the connection dropped.
int RunBenchmarkProgram(int argc, char **argv, const std::function<void()> &registerAll = {});

// The report of every benchmark program (engine over SQLite ratios).
using benchreport::RatioReporter;

// The statements the engine hands to SQLite, caught on their way in so that a benchmark
// can ask SQLite the same questions directly. Install() once in main(), before any
// connection opens; between Start() and Stop() every statement any connection of the
// process prepares is kept, with its values in place.
class StatementCatcher
{
public:
    static void Install();
    static void Start();
    static std::vector<std::string> Stop();

    // What SQLite did for every connection between Start() and Stop(): the statements
    // begun, the rows they gave, and the steps of full scans over a table or an index (rows
    // walked without a key). Rows and steps are counted only on connections opened after
    // CountRows() was called, so that other benchmarks pay nothing for the count.
    struct Counts
    {
        long statements = 0;
        long rows = 0;
        long fullScanSteps = 0;
    };
    static void CountRows();
    static Counts LastCounts();
};

// The Jet statements of the program caught between the last Start() and Stop() (the
// engine's own text, before translation).
std::vector<QString> CaughtJetStatements();

// Opens each SELECT statement of `jetStatements` as the program's recordsets do and
// reads every field of every row: the engine's own time for a page's statements.
void RunEngineStatements(const std::vector<QString> &jetStatements);

// After a benchmark's SQLite loop over `statements` (caught by StatementCatcher): times
// the same statements run through the engine (the Jet ones caught with them) and through
// SQLite, `rounds` times each, and gives the counters "engine stmts ms" and "stmts ratio"
// (the engine's time for them over SQLite's).
void CompareStatements(benchmark::State &state, sqlite3 *db,
                       const std::vector<std::string> &statements, int rounds = 3);

// Runs each statement on `db` and steps through all its rows, reading every column of
// every row as the engine's recordsets do (by its type: number, text or blob). Gives
// SQLite's message of the first statement that failed to prepare (the others still
// run), empty when none did.
std::string RunStatements(sqlite3 *db, const std::vector<std::string> &statements);

// The resident memory of this process's web engine (its QtWebEngineProcess processes
// together), in MB.
double EngineMemoryMB();

// What the user waits for once a page is written: the view asked to show it, until the
// page has loaded (the first part, for a page shown in parts) and been laid out (its
// height read). The web engine's memory is sampled meanwhile; past `killAboveMB` its
// biggest process is killed and the wait fails.
struct Shown
{
    bool ok = false;
    double seconds = 0;
    double peakEngineMB = 0;
    // This process's own resident memory at its peak (a print's).
    double peakProgramMB = 0;
    // The program's and its engine's memory together at their highest sample: resident
    // sizes summed, and proportional shares summed (each shared page counted once).
    double peakTogetherMB = 0;
    double peakProportionalMB = 0;
    // The longest the program left its event loop unturned while printing.
    double longestGapS = 0;
    int parts = 1;
    QString failure;
};
Shown WaitUntilShown(ui::HtmlView *view, double killAboveMB = 6000);
// The same for the shared report viewer, which a report's hand-off has just asked to
// show its page.
Shown WaitUntilReportShown(double killAboveMB = 6000);

// Prints the page the shared report viewer shows to a PDF file (through a PDF printer,
// as a user would), waiting until it is written; the web engine's memory and the
// program's own sampled meanwhile as above. Gives the printing's time and the file's
// pages in `parts`. With OVIXIAN_BENCH_PRINT_PIECES=n a print in pieces is stopped after
// its n-th piece (a bounded run of a print that takes many minutes: `parts` the pieces
// printed); OVIXIAN_BENCH_PRINT_LOG=k writes the memory after every k-th
// piece to standard error.
Shown PrintReportShown(const QString &pdfPath, double killAboveMB = 6000);

// A benchmark of printing: each round runs `showPage` (a report handed to the viewer)
// and waits until it is shown, both off the clock, then times printing it to
// `pdfPath`; the counters "engine MB" (the peak of showing and printing), "program MB"
// (the program's own peak while printing), "gap max s" (the longest the program's event
// loop went unturned while printing: a 10 ms timer's longest interval) and "pdf pages"
// go with the benchmark, and a page not shown or not printed fails it.
// With `rowsOfPage` (the texts of the page's rows, in order, from its file), each row is
// then looked for in the PDF's text (RowsInOrder), off the clock: "page rows" and "pdf
// rows" (found in order) go with the benchmark, and a row not found fails it.
void TimePrintOfReport(benchmark::State &state, const std::function<void()> &showPage,
                       const QString &pdfPath,
                       const std::function<QStringList(const QString &)> &rowsOfPage = {});

// How many of `rows` stand in the PDF file's text one after the other, each found after
// the one before it (across pages); at the first one missing, `failure` says which.
int RowsInOrder(const QString &pdfPath, const QStringList &rows, QString *failure);

// Times SQLite's answers to `statements` in the state each page is timed in (see
// ShowClock): every round after the page, which `writePage` writes again off the clock,
// has been shown and the same idle gap has passed (IdleGap). Timed right after the page
// was shown, the statements met the web engine still painting and loading, and took 1.5
// to 3 times their back-to-back time on a busy machine (against 1.3 on a quiet one): a
// ratio that improved as the machine got busier. The counter "median ms" is the median
// of the rounds, which the ratio report sets against the page's own ("page / statements,
// same state"); "back to back ms" gives the statements' time back to back beside it. A
// page not shown fails the benchmark.
void TimeStatementsAsShown(benchmark::State &state, sqlite3 *db,
                           const std::vector<std::string> &statements,
                           const std::function<void()> &writePage);

// The page's time back to back, set beside the statements' (TimeStatementsAsShown's "back
// to back ms"): after the benchmark's rounds, `writePage` once, then `rounds` times more
// one right after another, without the viewer's load or the idle gap between them, as the
// statements' rounds back to back follow their timed rounds; the counter "back to back ms"
// is the mean of those rounds. The pages are then shown and the gap passes, off the clock.
// A page timed after the gap runs in processor caches and memory that the viewer and the
// web engine have used meanwhile, as its statements timed alone in the same state do;
// back to back both run warm.
void TimePagesBackToBack(benchmark::State &state, const std::function<void()> &writePage,
                         int rounds = 3);

// Puts what the user waits for beside a benchmark's time: wait() right after each page
// handed to the viewer, inside the benchmark's loop, waits off the benchmark's clock
// until the page is shown and then the idle gap (IdleGap), so that each page is written
// in the state its statements are timed in (TimeStatementsAsShown); at the end the
// counters "shown s" (the mean), "engine MB" (the peak), "parts" and "median ms" (the
// median of the pages' own times, from the end of one gap to the next wait()) go with the
// benchmark. A page not shown fails the benchmark. The first clock of a program starts
// the web engine beforehand, as the program does once its main window is up (not when
// OVIXIAN_BENCH_COLD is set).
// The quiet between a page shown and the next timed round, the event loop running: the
// web engine has painted and settled, as between two pages a user asks for.
void IdleGap();

// The median of the values (0 when none).
double Median(std::vector<double> values);

// What the calling thread has used so far: its processor time, the pages it faulted in,
// the times it waited (gave the processor up) and was made to give it up.
struct ThreadUse
{
    double cpuMs = 0;
    long minorFaults = 0;
    long voluntarySwitches = 0;
    long involuntarySwitches = 0;
    // The program's connection's reads of pages its cache did not hold (each one a read of
    // the file through the connection's file layers).
    long fileReads = 0;
};
ThreadUse threadUse();

class ShowClock
{
public:
    explicit ShowClock(benchmark::State &state);
    ~ShowClock();
    ShowClock(const ShowClock &) = delete;
    ShowClock &operator=(const ShowClock &) = delete;

    void wait();

private:
    benchmark::State &m_state;
    QElapsedTimer m_round;
    std::vector<double> m_roundsMs;
    // Each round's processor time of this thread, its page faults, waits and preemptions.
    std::vector<double> m_cpuMs, m_faults, m_switches, m_preempted, m_fileReads;
    ThreadUse m_use;
    double m_seconds = 0;
    double m_peakMB = 0;
    int m_parts = 1;
    int m_pages = 0;
    bool m_failed = false;
};

} // namespace benchdata
