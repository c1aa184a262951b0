/*
 * Records the SQL that passes through the process, replays it through SQLite or the engine for
 * comparison, and makes, caches and copies the data file the benchmarks use. Two hooks, one on the
 * Jet text and one on each SQLite connection, fill file-level lists while a single flag is on.
 * Stop() turns the flag off and moves the lists out: the SQLite text goes to the caller, while the
 * Jet text and the totals stay here until the next Stop(). CompareStatements relies on that kept
 * Jet text, so it must run before another catch ends.
 */
#include "benchdata.h"

#include "core/irecobjectcode.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "sampledata/sampledata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>
#include <utility>

namespace benchdata {

namespace {

// Raise when the generator changes what it writes, so that cached files are made again.
constexpr int GeneratorVersion = 6;
// Goes into both the generator's options and the file name, so another seed gets a file of its
// own.
constexpr std::uint32_t Seed = 1;

// The hooks stay installed for the life of the process; while this is false they drop what they
// see.
bool catching = false;
std::vector<std::string> caught;
bool countingRows = false;
// Atomic because a trace callback runs on whichever thread is using its connection; relaxed order
// is enough for plain totals.
std::atomic<long> rowsGiven{0}, scanSteps{0};
StatementCatcher::Counts lastCounts;

std::vector<QString> caughtJet;
std::vector<QString> lastJet;

void watchJet(const QString &jetSql)
{
    if (catching)
        caughtJet.push_back(jetSql);
}

// For the three events asked for, SQLite passes the prepared statement as the third argument. Row
// and profile events only add to the totals; a statement event falls through to the bottom and
// keeps the text.
int traceStatement(unsigned what, void *, void *statement, void *)
{
    if (!catching)
        return 0;
    if (what == SQLITE_TRACE_ROW) {
        rowsGiven.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    if (what == SQLITE_TRACE_PROFILE) {
        // The last argument, 1, resets the statement's counter after reading. A prepared statement
        // run twice with 100 scan steps each time thus adds 100 and 100, not 100 and 200.
        scanSteps.fetch_add(sqlite3_stmt_status(static_cast<sqlite3_stmt *>(statement),
                                                SQLITE_STMTSTATUS_FULLSCAN_STEP, 1),
                            std::memory_order_relaxed);
        return 0;
    }
    // The expanded text has the bound values written in, so it can be run again without binding.
    // It is null when memory runs out or the text passes SQLite's length limit, and that statement
    // is then not kept. The string belongs to the caller and is released with sqlite3_free.
    if (char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement))) {
        caught.emplace_back(sql);
        sqlite3_free(sql);
    }
    return 0;
}

// SQLite calls this for each connection as it opens. The event mask is fixed at that moment, which
// is why CountRows() has no effect on connections already open. A result other than SQLITE_OK
// would make the open fail.
int attachCatcher(sqlite3 *db, const char **, const struct sqlite3_api_routines *)
{
    sqlite3_trace_v2(db,
                     countingRows ? SQLITE_TRACE_STMT | SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE
                                  : SQLITE_TRACE_STMT,
                     &traceStatement, nullptr);
    return SQLITE_OK;
}

} // namespace

void StatementCatcher::Install()
{
    jet::setStatementWatcher(&watchJet);
    // The registration takes a plain void function pointer, although SQLite calls it with the
    // three arguments of attachCatcher; hence the cast.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&attachCatcher));
}

void StatementCatcher::CountRows()
{
    countingRows = true;
}

StatementCatcher::Counts StatementCatcher::LastCounts()
{
    return lastCounts;
}

void StatementCatcher::Start()
{
    caught.clear();
    caughtJet.clear();
    rowsGiven = 0;
    scanSteps = 0;
    // Switched on last, after the lists and totals of the previous catch are cleared.
    catching = true;
}

std::vector<std::string> StatementCatcher::Stop()
{
    catching = false;
    // Must come before the exchange below, which empties the list whose size is counted here.
    lastCounts = {long(caught.size()), rowsGiven.load(), scanSteps.load()};
    lastJet = std::exchange(caughtJet, {});
    return std::exchange(caught, {});
}

// Each string is prepared once and only its first statement is run. DoNotOptimize keeps the
// compiler from dropping column reads whose values nobody uses.
std::string RunStatements(sqlite3 *db, const std::vector<std::string> &statements)
{
    std::string failure;
    for (const std::string &sql : statements) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const int columns = sqlite3_column_count(st);
                for (int c = 0; c < columns; ++c) {
                    switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER:
                        benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                        break;
                    case SQLITE_FLOAT:
                        benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                        break;
                    case SQLITE_TEXT:
                        benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                        benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
                        break;
                    case SQLITE_BLOB:
                        benchmark::DoNotOptimize(sqlite3_column_blob(st, c));
                        benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
                        break;
                    // A NULL column has no value to fetch.
                    default: break;
                    }
                }
            }
        } else if (failure.empty()) {
            failure = sqlite3_errmsg(db);
        }
        // Also reached after a failed prepare, when the pointer is null and finalize does nothing.
        sqlite3_finalize(st);
    }
    return failure;
}

std::vector<QString> CaughtJetStatements()
{
    return lastJet;
}

// Statements that don't begin with SELECT, ignoring case and leading spaces, are passed over, so a
// caught INSERT or UPDATE is not carried out again.
void RunEngineStatements(const std::vector<QString> &jetStatements)
{
    for (const QString &sql : jetStatements) {
        if (!sql.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive))
            continue;
        jet::Recordset rs;
        irecObjectCode::PrepareRecordset(rs);
        rs.setSource(sql);
        rs.open();
        const int fields = rs.fieldCount();
        while (!rs.eof()) {
            for (int f = 0; f < fields; ++f)
                benchmark::DoNotOptimize(rs.value(f));
            rs.moveNext();
        }
    }
}

// Engine and SQLite take turns within each round, so a slow spell of the machine tends to touch
// both. Totals of 30 ms and 20 ms over 3 rounds give 10 ms per round and a ratio of 1.5.
void CompareStatements(benchmark::State &state, sqlite3 *db,
                       const std::vector<std::string> &statements, int rounds)
{
    const std::vector<QString> jetStatements = CaughtJetStatements();
    QElapsedTimer clock;
    double engine = 0, sqlite = 0;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        RunEngineStatements(jetStatements);
        engine += clock.nsecsElapsed() / 1e6;
        clock.start();
        benchmark::DoNotOptimize(RunStatements(db, statements));
        sqlite += clock.nsecsElapsed() / 1e6;
    }
    state.counters["engine stmts ms"] = engine / rounds;
    // A SQLite total of zero gives a ratio of 0 instead of a division by zero.
    state.counters["stmts ratio"] = sqlite > 0 ? engine / sqlite : 0;
}

QString CacheFolder()
{
    // A variable set to an empty string counts as not set.
    QString folder = qEnvironmentVariable("OVIXIAN_BENCH_DATA");
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.cache/ovixian-bench");
    QDir().mkpath(folder);
    return folder;
}

QString BigDataFile()
{
    SampleData::Options options;
    options.size = SampleData::Size::Big;
    options.seed = Seed;
    const QString path =
        QDir(CacheFolder())
            .filePath(QStringLiteral("big-v%1-seed%2-%3.mdb")
                          .arg(GeneratorVersion)
                          .arg(Seed)
                          .arg(options.today.toString(QStringLiteral("yyyyMMdd"))));
    // The name alone decides reuse; the contents are not looked at.
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "Generating the big data file %s (a few minutes)...\n", qPrintable(path));
    QElapsedTimer timer;
    timer.start();
    SampleData::Generate(path, options);
    std::fprintf(stderr, "...written in %.0f s\n", timer.elapsed() / 1000.0);
    return path;
}

QString CopyOfBigFile(const QString &folder, const QString &name)
{
    const QString target = QDir(folder).filePath(name);
    // An earlier copy of the same name is removed first, so the backup starts on a new file.
    QFile::remove(target);
    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(BigDataFile()).constData(), &from,
                             SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open(QFile::encodeName(target).constData(), &to);
    if (rc == SQLITE_OK) {
        sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
        // A page count of -1 copies the whole database in one step. Success is reported as
        // SQLITE_DONE, which is turned into SQLITE_OK below so that one test covers the opens and
        // the copy.
        rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
        if (b)
            sqlite3_backup_finish(b);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    // Runs on failure too: a failed open can still leave a handle to close, and closing a null one
    // does nothing.
    sqlite3_close_v2(to);
    sqlite3_close_v2(from);
    if (rc != SQLITE_OK)
        throw std::runtime_error("the big data file could not be copied");
    return target;
}

} // namespace benchdata
