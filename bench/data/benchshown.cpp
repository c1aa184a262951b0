#include "benchdata.h"

#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QPdfDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <valgrind/callgrind.h>
#include <utility>

namespace benchdata {

namespace {

struct EngineProcess
{
    qint64 pid;
    double mb;
    // What the engine made it for: its --type (a renderer, the GPU process, a utility, the
    // zygote), a utility's kind after a slash.
    QByteArray kind;
};

// The process's --type and, for a utility, its --utility-sub-type, from its command line.
QByteArray processKind(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    QByteArray type, sub;
    for (const QByteArray &arg : cmdline.readAll().split('\0')) {
        if (arg.startsWith("--type="))
            type = arg.mid(7);
        else if (arg.startsWith("--utility-sub-type="))
            sub = arg.mid(19).split('.').last();
    }
    return sub.isEmpty() ? type : type + '/' + sub;
}

// The figure in kB after `key` in a /proc file of "Key: value kB" lines, in MB; 0 when the
// file or the key is not there.
double procFieldMB(const QString &path, const QByteArray &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A process's proportional share of the memory it touches (its own pages whole, the
// pages it shares divided among their sharers): summed over processes, what they take
// together, where resident sizes count each shared page once for every sharer.
double proportionalMB(qint64 pid)
{
    return procFieldMB(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:");
}

// The QtWebEngineProcess processes below this one, with their resident memory.
QList<EngineProcess> engineProcesses()
{
    QHash<qint64, qint64> parents;
    QHash<qint64, EngineProcess> engines;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        QByteArray name;
        qint64 parent = 0;
        double kb = 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                name = line.mid(5).trimmed();
            else if (line.startsWith("PPid:"))
                parent = line.mid(5).trimmed().toLongLong();
            else if (line.startsWith("VmRSS:"))
                kb = line.mid(6).trimmed().split(' ').value(0).toDouble();
        }
        parents.insert(pid, parent);
        if (name.startsWith("QtWebEngineProc"))
            engines.insert(pid, {pid, kb / 1024.0, {}});
    }
    const qint64 self = getpid();
    QList<EngineProcess> ours;
    for (const EngineProcess &engine : std::as_const(engines)) {
        for (qint64 p = parents.value(engine.pid); p > 1; p = parents.value(p)) {
            if (p == self) {
                ours.append(engine);
                // A renderer is forked by a zygote and keeps the zygote's command line.
                ours.last().kind = parents.value(engine.pid) == self ? processKind(engine.pid)
                                                                     : QByteArray("renderer");
                break;
            }
        }
    }
    return ours;
}

// This process's resident memory.
double programMemoryMB()
{
    return procFieldMB(QStringLiteral("/proc/self/status"), "VmRSS:");
}

// Samples the engine's memory every 50 ms while it lives; past the limit, kills the
// biggest process and calls `killed` once.
class EngineWatch
{
public:
    EngineWatch(double killAboveMB, std::function<void()> killed)
        : m_limit(killAboveMB)
        , m_killed(std::move(killed))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start(50);
    }

    void sample()
    {
        double mb = 0;
        // The proportional shares once a second: each walks the process's whole map, in
        // this thread, whose answering is measured meanwhile.
        const bool proportional =
            !m_proportionalClock.isValid() || m_proportionalClock.elapsed() >= 1000;
        if (proportional)
            m_proportionalClock.start();
        double shared = proportional ? proportionalMB(getpid()) : 0;
        const QList<EngineProcess> engines = engineProcesses();
        const EngineProcess *biggest = nullptr;
        QMap<QByteArray, QPair<int, double>> kinds;
        for (const EngineProcess &engine : engines) {
            mb += engine.mb;
            if (proportional)
                shared += proportionalMB(engine.pid);
            auto &kind = kinds[engine.kind.isEmpty() ? QByteArray("?") : engine.kind];
            ++kind.first;
            kind.second += engine.mb;
            if (!biggest || engine.mb > biggest->mb)
                biggest = &engine;
        }
        m_peak = qMax(m_peak, mb);
        m_engineNow = mb;
        m_programNow = programMemoryMB();
        m_programPeak = qMax(m_programPeak, m_programNow);
        m_togetherPeak = qMax(m_togetherPeak, m_programNow + mb);
        if (proportional) {
            m_proportionalNow = shared;
            m_proportionalPeak = qMax(m_proportionalPeak, shared);
        }
        m_kindsNow.clear();
        for (auto k = kinds.cbegin(); k != kinds.cend(); ++k)
            m_kindsNow += QStringLiteral("%1%2 %3, ")
                              .arg(QString::fromLatin1(k.key()))
                              .arg(k.value().first > 1 ? QStringLiteral(" x%1").arg(k.value().first)
                                                       : QString())
                              .arg(k.value().second, 0, 'f', 0);
        m_kindsNow.chop(2);
        if (mb > m_limit && biggest && m_killed) {
            ::kill(pid_t(biggest->pid), SIGKILL);
            std::exchange(m_killed, {})();
        }
    }
    double peak() const { return m_peak; }
    double programPeak() const { return m_programPeak; }
    double engineNow() const { return m_engineNow; }
    double programNow() const { return m_programNow; }
    // The program's and its engine's resident memory together at the highest sample.
    double togetherPeak() const { return m_togetherPeak; }
    // The same counted proportionally (pages shared between them counted once).
    double proportionalPeak() const { return m_proportionalPeak; }
    double proportionalNow() const { return m_proportionalNow; }
    // The engine's processes by kind at the last sample: "renderer x2 310, gpu-process 80".
    QString kindsNow() const { return m_kindsNow; }

private:
    QTimer m_timer;
    double m_limit;
    std::function<void()> m_killed;
    double m_peak = 0;
    double m_programPeak = 0;
    double m_engineNow = 0;
    double m_programNow = 0;
    double m_togetherPeak = 0;
    double m_proportionalPeak = 0;
    double m_proportionalNow = 0;
    QElapsedTimer m_proportionalClock;
    QString m_kindsNow;
};

} // namespace

double EngineMemoryMB()
{
    double mb = 0;
    for (const EngineProcess &engine : engineProcesses())
        mb += engine.mb;
    return mb;
}

Shown WaitUntilShown(ui::HtmlView *view, double killAboveMB)
{
    Shown shown;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    const auto finish = [&](bool ok, const QString &failure = {}) {
        if (done)
            return;
        done = true;
        shown.ok = ok;
        shown.failure = failure;
        shown.seconds = clock.nsecsElapsed() / 1e9;
    };
    const QString tooBig = QStringLiteral("the web engine passed %1 MB").arg(killAboveMB);
    EngineWatch watch(killAboveMB, [&] { finish(false, tooBig); });
    // A late answer of the page's script finds the wait over.
    const auto waiting = std::make_shared<bool>(true);
    QWebEnginePage *page = view->webView()->page();
    const QMetaObject::Connection died =
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated,
                         [&] { finish(false, QStringLiteral("the page's renderer ended")); });
    const QMetaObject::Connection loaded =
        QObject::connect(view, &ui::HtmlView::loadFinished, [&](bool ok) {
            if (!ok) {
                finish(false, QStringLiteral("the page did not load"));
                return;
            }
            // Reading the height lays the page out.
            page->runJavaScript(QStringLiteral("document.body ? document.body.scrollHeight : 0"),
                                QWebEngineScript::ApplicationWorld,
                                [&finish, waiting](const QVariant &) {
                                    if (*waiting)
                                        finish(true);
                                });
        });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout,
                     [&] { finish(false, QStringLiteral("the page was not shown in time")); });
    timeout.start(15 * 60 * 1000);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    *waiting = false;
    QObject::disconnect(died);
    QObject::disconnect(loaded);
    watch.sample();
    shown.peakEngineMB = watch.peak();
    shown.parts = view->partCount();
    return shown;
}

namespace {

ui::HtmlView *reportView()
{
    QWidget *viewer = ui::Forms::find(QStringLiteral("frmReportViewer"));
    return viewer ? viewer->findChild<ui::HtmlView *>(QStringLiteral("brw")) : nullptr;
}

} // namespace

Shown WaitUntilReportShown(double killAboveMB)
{
    ui::HtmlView *view = reportView();
    if (!view) {
        Shown none;
        none.failure = QStringLiteral("no report viewer");
        return none;
    }
    return WaitUntilShown(view, killAboveMB);
}

Shown PrintReportShown(const QString &pdfPath, double killAboveMB)
{
    Shown printed;
    ui::HtmlView *view = reportView();
    if (!view) {
        printed.failure = QStringLiteral("no report viewer");
        return printed;
    }
    const QString printer = QStringLiteral("Benchmark PDF");
    ui::Printers::addPdfPrinter(printer, pdfPath);
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    EngineWatch watch(killAboveMB, [&] {
        printed.failure = QStringLiteral("the web engine passed %1 MB").arg(killAboveMB);
        done = true;
    });
    const QMetaObject::Connection finished =
        QObject::connect(view, &ui::HtmlView::printFinished, [&](bool ok) {
            printed.ok = ok;
            if (!ok)
                printed.failure = QStringLiteral("the page did not print");
            done = true;
        });
    // The pieces of a print in pieces: each off-screen page's prints counted.
    const int stopAfter = qEnvironmentVariableIntValue("OVIXIAN_BENCH_PRINT_PIECES");
    const int logEvery = qEnvironmentVariableIntValue("OVIXIAN_BENCH_PRINT_LOG");
    int pieces = 0;
    QList<QPointer<QWebEnginePage>> counted;
    QTimer pieceWatch;
    QObject::connect(&pieceWatch, &QTimer::timeout, [&] {
        for (QWebEnginePage *page : view->findChildren<QWebEnginePage *>()) {
            if (page == view->webView()->page() || counted.contains(page))
                continue;
            counted.append(page);
            // The page for context: the view drops its own connections from a page it
            // is done with, its last piece's print among them.
            QObject::connect(page, &QWebEnginePage::pdfPrintingFinished, page, [&] {
                ++pieces;
                if (logEvery > 0 && pieces % logEvery == 0) {
                    watch.sample();
                    fprintf(stderr,
                            "piece %d at %.0f s: program %.0f MB, engine %.0f MB (%s), "
                            "proportionally together %.0f MB; peaks so far: program %.0f, "
                            "engine %.0f, together %.0f, proportionally %.0f MB; longest "
                            "without an answer %.2f s\n",
                            pieces, clock.nsecsElapsed() / 1e9, watch.programNow(),
                            watch.engineNow(), qPrintable(watch.kindsNow()),
                            watch.proportionalNow(), watch.programPeak(), watch.peak(),
                            watch.togetherPeak(), watch.proportionalPeak(), printed.longestGapS);
                }
                if (stopAfter > 0 && pieces == stopAfter)
                    view->stopPrint();
            });
        }
    });
    pieceWatch.start(1);
    // The program's answering: the longest time between two turns of a 10 ms timer.
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        printed.longestGapS = qMax(printed.longestGapS, sinceTurn.nsecsElapsed() / 1e9);
        sinceTurn.restart();
    });
    turns.start(10);
    view->print(printer);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    pieceWatch.stop();
    turns.stop();
    QObject::disconnect(finished);
    ui::Printers::addPdfPrinter(printer, {});
    watch.sample();
    printed.peakEngineMB = watch.peak();
    printed.peakProgramMB = watch.programPeak();
    printed.peakTogetherMB = watch.togetherPeak();
    printed.peakProportionalMB = watch.proportionalPeak();
    printed.seconds = clock.nsecsElapsed() / 1e9;
    QPdfDocument pdf;
    printed.parts = pdf.load(pdfPath) == QPdfDocument::Error::None ? pdf.pageCount() : 0;
    if (stopAfter > 0 && view->printStopped()) {
        printed.ok = true;
        printed.failure.clear();
        printed.parts = pieces;
    }
    return printed;
}

void IdleGap()
{
    // Half a second: the first part of the biggest page is painted well within it.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

namespace {

// Under callgrind (valgrind --tool=callgrind --instr-atstart=no), each page's round and
// each run of its statements counted on its own: instrumented only meanwhile, the counts
// written as "page" and "statements" (callgrind_annotate gives each file's total).
void countStart()
{
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
}

void countEnd(const char *what)
{
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(what);
}

} // namespace

void TimeStatementsAsShown(benchmark::State &state, sqlite3 *db,
                           const std::vector<std::string> &statements,
                           const std::function<void()> &writePage)
{
    std::vector<double> rounds, cpuMs, faults, fileReads;
    for (auto _ : state) {
        state.PauseTiming();
        writePage();
        const Shown shown = WaitUntilReportShown();
        if (shown.ok)
            IdleGap();
        state.ResumeTiming();
        if (!shown.ok) {
            state.SkipWithError(shown.failure.toStdString().c_str());
            return;
        }
        QElapsedTimer clock;
        countStart();
        const ThreadUse before = threadUse();
        clock.start();
        benchmark::DoNotOptimize(RunStatements(db, statements));
        rounds.push_back(clock.nsecsElapsed() / 1e6);
        const ThreadUse after = threadUse();
        cpuMs.push_back(after.cpuMs - before.cpuMs);
        faults.push_back(double(after.minorFaults - before.minorFaults));
        fileReads.push_back(double(after.fileReads - before.fileReads));
        countEnd("statements");
    }
    state.counters["median ms"] = Median(rounds);
    state.counters["cpu ms"] = Median(cpuMs);
    state.counters["faults"] = Median(faults);
    state.counters["file reads"] = Median(fileReads);
    // Beside it, the same statements back to back, as they were once timed.
    QElapsedTimer clock;
    clock.start();
    constexpr int Rounds = 3;
    for (int i = 0; i < Rounds; ++i)
        benchmark::DoNotOptimize(RunStatements(db, statements));
    state.counters["back to back ms"] = clock.nsecsElapsed() / 1e6 / Rounds;
}

void TimePagesBackToBack(benchmark::State &state, const std::function<void()> &writePage,
                         int rounds)
{
    writePage();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i)
        writePage();
    state.counters["back to back ms"] = clock.nsecsElapsed() / 1e6 / rounds;
    if (const Shown shown = WaitUntilReportShown(); !shown.ok)
        state.SkipWithError(shown.failure.toStdString().c_str());
    IdleGap();
}

ThreadUse threadUse()
{
    ThreadUse use;
    timespec cpu{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        use.cpuMs = double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) == 0) {
        use.minorFaults = usage.ru_minflt;
        use.voluntarySwitches = usage.ru_nvcsw;
        use.involuntarySwitches = usage.ru_nivcsw;
    }
    if (jet::Connection &db = Global::DbConnection(); db.isOpen()) {
        int reads = 0, highest = 0;
        if (sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_MISS, &reads, &highest, 0) ==
            SQLITE_OK)
            use.fileReads = reads;
    }
    return use;
}

ShowClock::ShowClock(benchmark::State &state)
    : m_state(state)
{
    // The web engine started as the program starts it, a second after its main window
    // loads: the pages' times are then not the engine's start (the first page after
    // start-up has a benchmark of its own).
    static bool started = false;
    if (!started && qEnvironmentVariableIsEmpty("OVIXIAN_BENCH_COLD")) {
        started = true;
        ui::HtmlView::warmUp();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // The first page after the same gap as every later one.
    IdleGap();
    countStart();
    m_use = threadUse();
    m_round.start();
}

void ShowClock::wait()
{
    if (m_failed)
        return;
    m_roundsMs.push_back(m_round.nsecsElapsed() / 1e6);
    {
        const ThreadUse now = threadUse();
        m_cpuMs.push_back(now.cpuMs - m_use.cpuMs);
        m_faults.push_back(double(now.minorFaults - m_use.minorFaults));
        m_fileReads.push_back(double(now.fileReads - m_use.fileReads));
        m_switches.push_back(double(now.voluntarySwitches - m_use.voluntarySwitches));
        m_preempted.push_back(double(now.involuntarySwitches - m_use.involuntarySwitches));
    }
    countEnd("page");
    m_state.PauseTiming();
    // With OVIXIAN_BENCH_KEEP_PAGES set, each page handed over is copied into that folder
    // (numbered in the order the program shows them), to compare what two builds write.
    if (const QString keep = qEnvironmentVariable("OVIXIAN_BENCH_KEEP_PAGES"); !keep.isEmpty()) {
        if (ui::HtmlView *view = reportView(); view && view->url().isLocalFile()) {
            static int kept = 0;
            QDir().mkpath(keep);
            const QString target = QDir(keep).filePath(
                QStringLiteral("page-%1.htm").arg(++kept, 3, 10, QLatin1Char('0')));
            QFile::remove(target);
            QFile::copy(view->url().toLocalFile(), target);
        }
    }
    const Shown shown = WaitUntilReportShown();
    m_state.ResumeTiming();
    m_peakMB = qMax(m_peakMB, shown.peakEngineMB);
    if (!shown.ok) {
        m_failed = true;
        m_state.SkipWithError(shown.failure.toStdString().c_str());
        return;
    }
    m_seconds += shown.seconds;
    m_parts = shown.parts;
    ++m_pages;
    // The gap before the next page, off the clock.
    m_state.PauseTiming();
    IdleGap();
    m_state.ResumeTiming();
    countStart();
    m_use = threadUse();
    m_round.restart();
}

ShowClock::~ShowClock()
{
    if (m_pages > 0)
        m_state.counters["shown s"] = m_seconds / m_pages;
    if (!m_roundsMs.empty())
        m_state.counters["median ms"] = Median(m_roundsMs);
    if (!m_cpuMs.empty()) {
        m_state.counters["cpu ms"] = Median(m_cpuMs);
        m_state.counters["faults"] = Median(m_faults);
        m_state.counters["file reads"] = Median(m_fileReads);
        m_state.counters["waits"] = Median(m_switches);
        m_state.counters["preempted"] = Median(m_preempted);
    }
    m_state.counters["engine MB"] = m_peakMB;
    m_state.counters["parts"] = m_parts;
}

int RowsInOrder(const QString &pdfPath, const QStringList &rows, QString *failure)
{
    QPdfDocument pdf;
    if (pdf.load(pdfPath) != QPdfDocument::Error::None) {
        *failure = QStringLiteral("the PDF file could not be read");
        return 0;
    }
    // Page after page, each page's text read as the rows are looked for in it: a row is
    // looked for from where the one before it was found, on that page or a later one.
    QString text;
    qsizetype at = 0;
    int page = 0;
    int found = 0;
    for (const QString &row : rows) {
        qsizetype where = text.indexOf(row, at);
        while (where < 0 && page < pdf.pageCount()) {
            // The text before the last row found is done with.
            text = text.mid(at) + QLatin1Char('\n') + pdf.getAllText(page++).text();
            at = 0;
            where = text.indexOf(row, at);
        }
        if (where < 0) {
            *failure = QStringLiteral("row %1 of %2 (\"%3\") is not in the PDF after row %4")
                           .arg(found + 1)
                           .arg(rows.size())
                           .arg(row)
                           .arg(found);
            return found;
        }
        at = where + row.size();
        ++found;
    }
    return found;
}

void TimePrintOfReport(benchmark::State &state, const std::function<void()> &showPage,
                       const QString &pdfPath,
                       const std::function<QStringList(const QString &)> &rowsOfPage)
{
    for (auto _ : state) {
        state.PauseTiming();
        showPage();
        const Shown shown = WaitUntilReportShown();
        const ui::HtmlView *view = reportView();
        const QString pageFile = view ? view->url().toLocalFile() : QString();
        state.ResumeTiming();
        const Shown printed = PrintReportShown(pdfPath);
        if (!shown.ok || !printed.ok) {
            state.SkipWithError((shown.failure + printed.failure).toStdString().c_str());
            return;
        }
        state.counters["engine MB"] = qMax(shown.peakEngineMB, printed.peakEngineMB);
        state.counters["program MB"] = printed.peakProgramMB;
        state.counters["together MB"] = printed.peakTogetherMB;
        state.counters["together pss MB"] = printed.peakProportionalMB;
        state.counters["gap max s"] = printed.longestGapS;
        state.counters["pdf pages"] = printed.parts;
        if (rowsOfPage) {
            // Off the clock: every row of the page looked for in the PDF's text, in order.
            state.PauseTiming();
            const QStringList rows = rowsOfPage(pageFile);
            QString failure;
            const int found = RowsInOrder(pdfPath, rows, &failure);
            state.ResumeTiming();
            state.counters["page rows"] = rows.size();
            state.counters["pdf rows"] = found;
            if (rows.isEmpty())
                failure = QStringLiteral("the page has no rows to look for");
            if (!failure.isEmpty()) {
                state.SkipWithError(failure.toStdString().c_str());
                return;
            }
        }
    }
}

} // namespace benchdata
