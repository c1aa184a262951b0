// Several workstations on one data file, on a local disk and over a network share: while
// one heavy action of the program runs on the big file, two other workstations save every
// 100 ms through the program's own save paths, in turn a booking, its payment and the
// shared receipt counter in one Global::DbTransaction, and a change written on its own as
// the windows write theirs (a statement through imodData::ExecSQL and a recordset's row),
// and a third opens the file again and again as the loader does (the structure
// verification). Each workstation is a process of its
// own (this program started again with --workstation), with its own connection. Per
// action: the saves and how many were refused, the longest wait of a save, the opens and
// how many were refused, and the action's own time (the statement batch's also its
// pages, and pages a second; a backup's also how long its last pass held the file, as the
// backup itself measured it, "last pass s"). Each action runs with two and with
// four saving workstations; the statement batch also with none (and no opener), for its
// time with nobody else saving. OVIXIAN_BENCH_OPENER=0 leaves the opener out, =1 adds it
// even beside no savers: what an open costs the others, against the same run without it.
//
// The share is modelled by a SQLite VFS over the default one (jet::SlowLink): every
// read or write of the data file or its journal waits 0.3 ms plus its bytes at 100 MB/s,
// every sync 2 ms (a share whose client cache the other workstations' writes keep
// breaking). OVIXIAN_BENCH_SHARE_READ_MS, _WRITE_MS, _SYNC_MS and _MBPS try other links.
//
// A slow workstation beside two savers ("SlowWorkstation/lock:N ms"): the two save as above
// over the share, a third saves the same way over a slow link (a VPN to a second pool, a
// busy share) and a fourth opens the file again and again over that link. Over it every
// request takes N ms more (30 and 100): every read and write (the others' commits leave
// nothing in its cache), every lock request (the engine's marks on the file included),
// every open, close and deletion of a file, every look for a journal and every sync. For
// OVIXIAN_BENCH_SLOW_RUN_S seconds (60 unless set), or as long as the heavy action that
// runs beside them ("SlowWorkstation/lock:N ms/<action>", on the share) takes: the slow
// one's saves, their longest (from its beginning to its end, the wait for the file
// included: the longest time it went without saving; OVIXIAN_BENCH_SLOW_DESKS=2 puts two
// such savers on the link, counted together; OVIXIAN_BENCH_OPENER=0 leaves the opener
// over the link out), the two savers' saves and longest,
// the opens over the link and the longest of them, and what was refused.
// Before each booking save the savers over the link read what the booking window reads of
// the student and the class (OVIXIAN_BENCH_READ_FIRST=0: nothing, a save with nothing read
// before); their save's time counts those reads.
// OVIXIAN_BENCH_TRACE_HOLDS_MS=n tells each hold of the write lock over the slow link of n ms
// or longer with its requests, on standard error; OVIXIAN_BENCH_TRACE_WAITS_MS=n each save
// or open of n ms or longer and a backup's last look, by the machine's clock.
// Beside them, a heavy action's own work is told on standard error as it ends: its requests
// of the link (round trips, reads, locks; all and under the write lock), its statements,
// write transactions and the classes its groups asked for, and its holds of the file
// (OVIXIAN_BENCH_COUNTS_EVERY=n: also every n transactions; OVIXIAN_BENCH_GROUPS=1: each
// transaction's hold, classes and statements).
// A frozen desk beside two savers ("FrozenWorkstation/lock:N ms"): the same workstations as
// for the slow one, each with a name of its own (the two savers "Office 1" and "Office 2", the
// desk over the link "Pool hall"). Ten seconds in, the desk is stopped (SIGSTOP, a laptop
// closed) in the middle of a save: once SQLite's write lock on the file (its reserved byte)
// has been the desk's for OVIXIAN_BENCH_FROZEN_AFTER_MS (six requests of the link unless set,
// about the middle of its hold), and the lock still its own once it stands still. It stays stopped
// for OVIXIAN_BENCH_FROZEN_S seconds (20 unless set), then goes on (SIGCONT). The savers tell
// each of their saves of a second or more, and each told that a workstation stopped: when it
// was told and the name it was told, how often the program answered meanwhile
// (jet::detail::setAnswerWhileStopped) and the longest gap between the answers, and whether it
// went through. Per run: how long the desk stood still and whether its hold was shown then;
// the savers' saves held behind it, how many were told and by the desk's own name, the longest
// time from a save's start (and from the stop) to the notice, the longest gap between the
// answers, how many went through once the desk went on; the desk's own save through; and the
// counts of the slow workstation's case. On standard error: the writes the file marks as under
// way and whose hold it shows, as the desk stopped and three seconds later (the names the
// others' notices are read from), and each save held behind it.
// OVIXIAN_BENCH_MARKED=1 marks the file as one whose payments are checked at the next open
// (as a write that may leave a payment with another student than its booking's does), so
// that the first open over the link checks them. An open still under way as the run ends is
// waited for OVIXIAN_BENCH_OPEN_WAIT_S seconds (600 unless set), then counted as not ended
// ("opens unfinished"), its time so far in the longest open.
//
// Run by hand in a release build: bench_sharedfile [--benchmark_filter=...]. The actions:
// an open, the program copy with its students, re-pricing a program, the reset of its
// charge mode, the fix of its classes' dates, its deletion, a payment plan's charge to its
// bookings, an import of 100,000
// accounts, 1,000 attendance marks one after the other, the statement batch (stopped after
// OVIXIAN_BENCH_BATCH_S seconds, 60 unless set; 0 runs it whole), the two biggest report
// pages (all programs' confirmed bookings and class list), a backup of the file beside it,
// and the same backup with the whole share at 100 Mbit/s (OVIXIAN_BENCH_SLOW_MBPS), whose
// last pass holds the file far longer than a wait.
#include "benchdata.h"

#include "appwindows.h"

#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/imoddata.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/longholdnotice.h"
#include "core/upgrade.h"
#include "enrolments/attendance.h"
#include "enrolments/imodenrolments.h"
#include "enrolments/enrolling.h"
#include "enrolments/paymentplan.h"
#include "money/accountsimport.h"
#include "money/imodmoney.h"
#include "platform/jet/backup.h"
#include "platform/jet/connection.h"
#include "platform/jet/lockwaits.h"
#include "platform/jet/recordset.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/jet/waitmarks.h"
#include "platform/ui/closereason.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/printers.h"
#include "reports/documents/statements.h"
#include "reports/lists/register.h"
#include "reports/run/reportrun.h"
#include "shell/dataloader.h"
#include "students/imodstudents.h"
#include "students/studentrecord.h"
#include "platform/ui/simplecombo.h"
#include "shell/frmalerts.h"
#include "shell/appfiles.h"
#include "timetable/classes.h"
#include "timetable/programs.h"
#include "timetable/programs/programrules.h"
#include "timetable/rollover/frmprogcopy.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The machine's steady clock in seconds, the same in every workstation's process: what the
// traces of the waits, the holds and a backup's pass are told against.
double clockS(Clock::time_point at = Clock::now())
{
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

double setting(const char *name, double otherwise)
{
    bool ok = false;
    const double value = qEnvironmentVariable(name).toDouble(&ok);
    return ok ? value : otherwise;
}

// ---------------------------------------------------------------------------------------
// The share's delays: the modelled link (jet::SlowLink) before each read, write and sync of
// a main data file or its journal.

jet::SlowLink &shareLink()
{
    static jet::SlowLink link([] {
        const auto ms = [](const char *name, double otherwise) {
            return std::chrono::microseconds(qint64(setting(name, otherwise) * 1000));
        };
        jet::LinkDelays d;
        d.read = ms("OVIXIAN_BENCH_SHARE_READ_MS", 0.3);
        d.write = ms("OVIXIAN_BENCH_SHARE_WRITE_MS", 0.3);
        d.sync = ms("OVIXIAN_BENCH_SHARE_SYNC_MS", 2);
        d.megabytesPerSecond = setting("OVIXIAN_BENCH_SHARE_MBPS", 100);
        d.lock = ms("OVIXIAN_BENCH_SHARE_LOCK_MS", 0);
        return d;
    }());
    return link;
}

// Makes the share (or the local disk) the way of every connection opened from now on.
void useShare(bool share)
{
    shareLink().use(share);
}

// ---------------------------------------------------------------------------------------
// The other workstations: this program again, with --workstation ROLE FILE SHARE GO. Each
// says "ready" once its connection is open and what it reads to begin with is read, begins
// to work when it reads "go" on its standard input (at once when GO is 0 or left out),
// works until its standard input closes, then writes its figures on one line and ends.
// The figures are those of the action alone: no workstation works while another one is
// still starting.

// A save of a named workstation that took a second or more, or in which it was told that
// another workstation stopped in the middle of its save; times by the machine's clock (clockS).
struct LongSave
{
    double startS = 0;
    double endS = 0;
    bool saved = false;
    // When the stopped notice came first, and when it went last; -1 when it did not.
    double noticeS = -1;
    double hiddenS = -1;
    std::string name; // the workstation the notice named
    int answers = 0;  // setAnswerWhileStopped's calls
    // The longest gap between the notice, the answers and the notice gone.
    double longestGapMs = 0;
};

struct Figures
{
    int done = 0;
    int refused = 0;
    double longestMs = 0;
    std::string firstRefusal;
    // An open still under way when the run ended and not done within the wait for it
    // (OVIXIAN_BENCH_OPEN_WAIT_S): counted apart, its time so far in longestMs.
    int unfinished = 0;
    std::vector<LongSave> longSaves; // a named workstation's (OVIXIAN_BENCH_DESK_NAME)
};

// The program's globals of a workstation with the data file open on its connection.
void openAsWorkstation(const QString &path, const QString &userId)
{
    Global::DatabaseType = QStringLiteral("Jet");
    Global::CurrentUserId = userId;
    Global::CurrentDataFile = QFileInfo(path).fileName();
    Global::CentreSettings().setDataFilesDirectory(QFileInfo(path).absolutePath());
    jet::Connection &db = Global::DbConnection();
    // The name the connection marks on the file for the others' notices, when the parent gave
    // one (every workstation of a run is on this one machine).
    if (const QString name = qEnvironmentVariable("OVIXIAN_BENCH_DESK_NAME"); !name.isEmpty())
        jet::detail::setWorkstationName(name);
    db.open(jet::connectionStringFor(path));
}

// The steps of the save under way, each with when it began and ended (by the machine's
// clock), how long its statements waited for the locks of the others and the round trips of
// the link it waited for (its reads of the file, and their round trips): told with a save
// past OVIXIAN_BENCH_TRACE_WAITS_MS, so that its wait can be placed (its turn, a read, a
// change written on its own: its statement, the recordset's open, the row taken up for the
// change and written; its commit).
std::string &saveSteps()
{
    static std::string steps;
    return steps;
}

template <typename Step> auto savedStep(const char *name, Step step)
{
    const Clock::time_point start = Clock::now();
    const qint64 waited = jet::detail::lockWaits(Global::DbConnection().handle()).allMs;
    shareLink().takeCounts();
    const auto told = qScopeGuard([&] {
        const jet::LinkCounts link = shareLink().takeCounts();
        char line[200];
        std::snprintf(line, sizeof line,
                      "; %s %.3f-%.3f s (lock waits %lld ms; round trips %d, reads %d in %d)", name,
                      clockS(start), clockS(),
                      static_cast<long long>(
                          jet::detail::lockWaits(Global::DbConnection().handle()).allMs - waited),
                      link.ownRounds, link.reads, link.readRounds);
        saveSteps() += line;
    });
    return step();
}

// One save: a booking, its payment and the next receipt number, as the payment window
// writes them together.
void saveOnce(qint32 studentId, qint32 classId)
{
    jet::Connection &db = Global::DbConnection();
    std::optional<Global::DbTransaction> transaction;
    savedStep("turn", [&] { transaction.emplace(); });
    const qint32 receipt = savedStep("receipt", [] { return imodMoney::TakeNextReceiptNo(); });
    db.execute(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Owing, Status, "
                              "Description) VALUES (%1, %2, 0, 'Confirmed', 'bench save')")
                   .arg(studentId)
                   .arg(classId));
    jet::Recordset rs(db, QStringLiteral("SELECT Max(BookingID) FROM Bookings"));
    const qint32 bookingId = rs.value(0).toInt();
    rs.close();
    db.execute(QStringLiteral("INSERT INTO Payments (BookingID, SID, [Time], [Date], Amount, "
                              "Method, Type, ReceiptNo) VALUES (%1, %2, Now(), Date(), 10, "
                              "'Cash', 'Payment', '%3')")
                   .arg(bookingId)
                   .arg(studentId)
                   .arg(receipt));
    savedStep("commit", [&] { transaction->commit(); });
}

// What the booking window reads of the student and the class before it books one into the
// other (imodEnrolments::BookNow's checks, in its order): a desk over a slow link reads
// them, and so the trees the save goes through, before each booking save.
void readAsTheBookingWindowDoes(qint32 studentId, qint32 classId, qint32 programId)
{
    if (!imodEnrolments::ReadEnrolmentChecks(studentId, classId, programId, true).clashes)
        imodEnrolments::ReadEnrolmentClashes(studentId, classId, programId);
}

// A student of this workstation's own, added for its changes written on their own: two
// workstations changing one row would each find it changed by the other.
qint32 ownStudent()
{
    const QString name = QStringLiteral("bench %1").arg(QCoreApplication::applicationPid());
    if (imodData::ExecSQL(QStringLiteral("INSERT INTO Students ([First Name], [Last Name]) "
                                         "VALUES ('Bench', '%1')")
                              .arg(name),
                          false) != 0)
        throw std::runtime_error("the workstation's own student could not be added");
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT StudentID FROM Students WHERE [Last Name] = '%1'").arg(name));
    return rs->value(0).toInt();
}

// One change written on its own, as the program's windows write most of theirs: a statement
// through imodData::ExecSQL and a recordset's row, each a write of its own outside any
// transaction.
void saveOnItsOwn(qint32 studentId, int round)
{
    const QString postcode = QString::number(4000 + round % 1000);
    if (const int number = savedStep("statement",
                                     [&] {
                                         return imodData::ExecSQL(
                                             QStringLiteral("UPDATE Students SET Postcode = "
                                                            "'%1' WHERE StudentID = %2")
                                                 .arg(postcode)
                                                 .arg(studentId),
                                             false);
                                     });
        number != 0)
        throw std::runtime_error("a change through ExecSQL was refused (Err#" +
                                 std::to_string(number) + ")");
    auto rs = savedStep("open", [&] {
        return irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT * FROM Students WHERE StudentID = %1").arg(studentId));
    });
    savedStep("take-up", [&] { rs->setValue(QStringLiteral("Postcode"), postcode); });
    savedStep("row", [&] { rs->update(); });
    rs->close();
}

// A refused open: the verification gave other than 0, raised, or said something.
bool openOnce(const QString &path, std::string &why)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    bool ok = false;
    const Clock::time_point start = Clock::now();
    try {
        Global::DbConnection().open(jet::connectionStringFor(path));
        ok = imodData::VerifyDatabase() == 0 && quiet.shown().isEmpty();
        if (setting("OVIXIAN_BENCH_STEPS", 0) != 0)
            std::fprintf(stderr, "open %.0f ms\n", msSince(start));
        if (!ok && why.empty())
            why = quiet.shown().isEmpty() ? "the verification did not pass"
                                          : quiet.shown().first().text.toStdString();
    } catch (...) {
        if (why.empty())
            why = core::currentError().description.toStdString();
    }
    Global::DropDbConnection();
    return ok;
}

// The program's start as a user at the desk sees it, its windows offscreen: the data-file
// loader (the open, the workstation's mark, the sign-in, the main window and "Things Coming
// Up..."), then Continue, and the first class search. Written on standard error: when the
// main window, the alerts window and the class search came, and the longest time the
// program answered nothing (its event loop not turned). False when the class search did
// not come before the run ended (`stop`), or something was refused or said.
int slowStatement(unsigned, void *, void *statement, void *nanoseconds);

// OVIXIAN_BENCH_STEPS=1: the statements of the start, counted, and the ones that took
// longest in each step with their time, to be written with the step.
struct StartStatements
{
    static inline qint64 count = 0;
    static inline std::map<std::string, std::pair<int, double>> timeBySql; // runs, ms

    static int onStatement(unsigned type, void *, void *statement, void *nanoseconds)
    {
        if (type == SQLITE_TRACE_STMT) {
            ++count;
            return 0;
        }
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
        auto &[runs, ms] = timeBySql[std::string(sql ? sql : "").substr(0, 160)];
        ++runs;
        ms += double(*static_cast<sqlite3_int64 *>(nanoseconds)) / 1e6;
        return setting("OVIXIAN_BENCH_SLOW_MS", 0) > 0
                   ? slowStatement(type, nullptr, statement, nanoseconds)
                   : 0;
    }
    static int onOpen(sqlite3 *db, const char **, const struct sqlite3_api_routines *)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &onStatement, nullptr);
        return SQLITE_OK;
    }
    // The step's figures since the last call: time, statements, the link's requests, and
    // the statements that took longest; and when it ended by the machine's clock, to be set
    // beside the traced waits of the others.
    static void writeStep(const std::string &step, double ms)
    {
        static qint64 counted = 0;
        const jet::LinkCounts link = shareLink().takeCounts();
        std::fprintf(stderr,
                     "start step %.1f s, %lld statements, %d reads (%d rounds), %d requests, "
                     "ended at %.3f s: %s\n",
                     ms / 1000, static_cast<long long>(count - counted), link.reads,
                     link.readRounds, link.total(), clockS(), step.c_str());
        counted = count;
        std::vector<std::pair<double, std::string>> longest;
        for (const auto &[sql, figures] : timeBySql)
            longest.emplace_back(figures.second,
                                 std::to_string(figures.first) + " x " + sql);
        std::sort(longest.rbegin(), longest.rend());
        for (std::size_t i = 0; i < longest.size() && i < 6 && longest[i].first >= 100; ++i)
            std::fprintf(stderr, "    %.0f ms: %s\n", longest[i].first, longest[i].second.c_str());
        timeBySql.clear();
    }
};

bool startOnce(const QString &path, const std::atomic<bool> &stop, std::string &why)
{
    const bool steps = setting("OVIXIAN_BENCH_STEPS", 0) != 0;
    if (steps) {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&StartStatements::onOpen));
        shareLink().takeCounts();
    }
    std::string step = "before the loader";
    Clock::time_point stepBegan = Clock::now();
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    const Clock::time_point start = Clock::now();
    double silentMs = 0;
    Clock::time_point lastTurn = start;
    QTimer turns;
    // Where the program was when it answered again: the loading window's step, or the
    // windows loaded.
    std::string silentAt;
    const auto where = [] {
        QStringList seen;
        if (ui::Form *loadUp = ui::Forms::find(QStringLiteral("frmLoadUp")))
            for (const QLabel *label : loadUp->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    seen << label->text();
        for (const char *name : {"frmParent", "frmAlerts", "Main", "frmLoading"})
            if (ui::Forms::find(QLatin1String(name)))
                seen << QLatin1String(name);
        return seen.join(QStringLiteral(" | ")).toStdString();
    };
    // A turn of the event loop: its timer's, and every pass of the queue (timers are held
    // back while the program answers from inside a request over the link).
    const auto turned = [&] {
        const double gap = msSince(lastTurn);
        if (gap > silentMs) {
            silentMs = gap;
            silentAt = where() + " (at " + std::to_string(int(msSince(start) / 1000)) + " s)";
        }
        if (gap > 500)
            std::fprintf(stderr, "start: silent %.1f s until %.1f s: %s\n", gap / 1000,
                         msSince(start) / 1000, where().c_str());
        if (steps) {
            if (const std::string now = where(); now != step) {
                StartStatements::writeStep(step, msSince(stepBegan));
                step = now;
                stepBegan = Clock::now();
            }
        }
        lastTurn = Clock::now();
    };
    QObject::connect(&turns, &QTimer::timeout, turned);
    const QMetaObject::Connection passes =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                         turned);
    turns.start(10);
    const auto answer = [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    double mainMs = -1, alertsMs = -1, searchMs = -1;
    try {
        QString folder = QFileInfo(path).absolutePath();
        QString name = QFileInfo(path).fileName();
        bool keep = false;
        const shell::LoadResult loaded = shell::LoadDataFile2(folder, name, false, keep);
        std::fprintf(stderr, "start: loaded at %.1f s\n", msSince(start) / 1000);
        if (loaded != shell::LoadResult::SignIn)
            why = "the load stopped";
        if (ui::Forms::find(QStringLiteral("frmParent")))
            mainMs = msSince(start);
        if (auto *alerts = qobject_cast<frmAlerts *>(ui::Forms::find(QStringLiteral("frmAlerts")))) {
            alertsMs = msSince(start);
            answer();
            alerts->cmdContinue->click();
        }
        bool loading = false;
        while (!stop) {
            answer();
            const bool now = ui::Forms::find(QStringLiteral("frmLoading")) != nullptr;
            if (loading && !now) {
                searchMs = msSince(start);
                break;
            }
            loading = loading || now;
        }
    } catch (...) {
        if (why.empty())
            why = core::currentError().description.toStdString();
    }
    turns.stop();
    QObject::disconnect(passes);
    if (steps)
        StartStatements::writeStep(step + " (the class search's end)", msSince(stepBegan));
    if (why.empty() && !quiet.shown().isEmpty())
        why = quiet.shown().first().text.toStdString();
    std::fprintf(stderr,
                 "start: main window %.1f s, \"Things Coming Up...\" %.1f s, class search %.1f s%s, "
                 "longest silence %.2f s, then %s\n",
                 mainMs / 1000, alertsMs / 1000, (searchMs < 0 ? msSince(start) : searchMs) / 1000,
                 searchMs < 0 ? " (not reached)" : "", silentMs / 1000, silentAt.c_str());
    return why.empty() && searchMs >= 0;
}

int runWorkstation(const QString &role, const QString &path, bool share, bool waitForGo)
{
    useShare(share);
    // OVIXIAN_BENCH_TRACE_HOLDS_MS=n: each hold of the write lock over the slow link that lasts
    // n ms or longer is told on standard error with its requests (jet::SlowLink).
    if (qEnvironmentVariableIsSet("OVIXIAN_BENCH_SHARE_LOCK_MS"))
        shareLink().traceWriteHoldsOver(qint64(setting("OVIXIAN_BENCH_TRACE_HOLDS_MS", 0)));
    imodData::SetProgramEnd([](int) {});
    std::atomic<bool> stop = false;
    std::atomic<bool> going = !waitForGo;
    Figures figures;
    // The beginning of the open under way (ns of the steady clock), 0 between opens: when
    // the run ends during one, the figures so far and its time so far are told at once, so
    // that an open which never ends is counted as such if the parent stops waiting for it.
    std::atomic<qint64> openSince = 0;
    // The counts and the longest, which the watch below reads as the run ends.
    std::mutex figuresLock;
    std::thread stdinWatch([&stop, &going, &openSince, &figures, &figuresLock] {
        char line[64];
        while (std::fgets(line, sizeof line, stdin)) {
            if (std::strncmp(line, "go", 2) == 0)
                going = true;
        }
        stop = true;
        going = true;
        if (const qint64 since = openSince; since != 0) {
            const double ms = double(Clock::now().time_since_epoch().count() - since) / 1e6;
            const std::lock_guard<std::mutex> counts(figuresLock);
            std::printf("under way %.1f %d %d %.1f\n", ms, figures.done, figures.refused,
                        figures.longestMs);
            std::fflush(stdout);
        }
    });
    const auto waitForTheOthers = [&going] {
        while (!going)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // OVIXIAN_BENCH_TRACE_WAITS_MS=n: each save or open of n ms or longer is told on
    // standard error, when it began and ended by the machine's clock (clockS).
    const double traceWaitsMs = setting("OVIXIAN_BENCH_TRACE_WAITS_MS", 0);
    const auto measure = [&figures, &figuresLock, traceWaitsMs, &role](
                             const std::function<bool(std::string &)> &step) {
        const Clock::time_point start = Clock::now();
        const bool ok = step(figures.firstRefusal);
        if (traceWaitsMs > 0 && msSince(start) >= traceWaitsMs)
            std::fprintf(stderr, "%s (%s) %.0f ms, from %.3f s to %.3f s%s\n", qPrintable(role),
                         qEnvironmentVariableIsSet("OVIXIAN_BENCH_SHARE_LOCK_MS") ? "slow link"
                                                                                  : "share",
                         msSince(start), clockS(start), clockS(), saveSteps().c_str());
        saveSteps().clear();
        const std::lock_guard<std::mutex> counts(figuresLock);
        figures.longestMs = std::max(figures.longestMs, msSince(start));
        ++(ok ? figures.done : figures.refused);
        return start;
    };
    const double pauseMs = setting("OVIXIAN_BENCH_OPEN_PAUSE_MS", 100);
    if (role == QLatin1String("save")) {
        openAsWorkstation(path, QStringLiteral("<<NOLOGS>>"));
        // One row: over a slow link every page read costs the link's time.
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT TOP 1 Bookings.StudentID, Bookings.ClassID FROM Bookings "
                           "ORDER BY BookingID DESC"));
        const qint32 studentId = rs->value(0).toInt(), classId = rs->value(1).toInt();
        rs->close();
        const qint32 ownId = ownStudent();
        // Over the slow link each booking save comes after the booking window's reads
        // (OVIXIAN_BENCH_READ_FIRST=0 leaves them out: a save with nothing read before).
        const bool readFirst = qEnvironmentVariableIsSet("OVIXIAN_BENCH_SHARE_LOCK_MS") &&
                               setting("OVIXIAN_BENCH_READ_FIRST", 1) != 0;
        const qint32 programId = readFirst ? imodClasses::GetClassProgramId(classId) : 0;
        // A named workstation tells its long saves, and what it was told in them of a
        // workstation stopped in the middle of its save: the program's own notice and answers
        // run as they do, each call noted first.
        const bool named = qEnvironmentVariableIsSet("OVIXIAN_BENCH_DESK_NAME");
        LongSave current;
        double lastAnswerS = -1; // the notice or the answer before, while the notice shows
        const auto gapTo = [&](double now) {
            if (lastAnswerS >= 0)
                current.longestGapMs = std::max(current.longestGapMs, (now - lastAnswerS) * 1000);
        };
        if (named) {
            jet::detail::setStoppedSaveNotice([&](bool stopped, const QString &workstation) {
                const double now = clockS();
                gapTo(now);
                if (stopped && current.noticeS < 0) {
                    current.noticeS = now;
                    current.name = workstation.toStdString();
                }
                if (!stopped)
                    current.hiddenS = now;
                lastAnswerS = stopped ? now : -1;
                core::ShowStoppedSaveNotice(stopped, workstation);
            });
            jet::detail::setAnswerWhileStopped([&] {
                const double now = clockS();
                gapTo(now);
                lastAnswerS = now;
                ++current.answers;
                core::AnswerWhileStoppedSaveWaits();
            });
        }
        std::printf("ready\n");
        std::fflush(stdout);
        waitForTheOthers();
        // Every other save is written outside a transaction.
        for (int round = 0; !stop; ++round) {
            current = LongSave();
            current.startS = clockS();
            lastAnswerS = -1;
            const Clock::time_point start = measure([&](std::string &why) {
                try {
                    if (round % 2 == 0) {
                        if (readFirst)
                            readAsTheBookingWindowDoes(studentId, classId, programId);
                        saveOnce(studentId, classId);
                    }
                    else
                        saveOnItsOwn(ownId, round);
                    current.saved = true;
                    return true;
                } catch (const std::runtime_error &e) {
                    if (why.empty())
                        why = e.what();
                    return false;
                } catch (...) {
                    if (why.empty())
                        why = core::currentError().description.toStdString();
                    return false;
                }
            });
            current.endS = clockS();
            gapTo(current.endS);
            if (named && (current.endS - current.startS >= 1 || current.noticeS >= 0))
                figures.longSaves.push_back(current);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(100));
        }
        if (named) {
            jet::detail::setStoppedSaveNotice(&core::ShowStoppedSaveNotice);
            jet::detail::setAnswerWhileStopped(&core::AnswerWhileStoppedSaveWaits);
        }
    } else if (role == QLatin1String("start")) {
        std::printf("ready\n");
        std::fflush(stdout);
        waitForTheOthers();
        measure([&](std::string &why) { return startOnce(path, stop, why); });
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
        Global::DatabaseType = QStringLiteral("Jet");
        Global::CurrentUserId = QStringLiteral("<<NOLOGS>>");
        Global::CurrentDataFile = QFileInfo(path).fileName();
        Global::CentreSettings().setDataFilesDirectory(QFileInfo(path).absolutePath());
        // OVIXIAN_BENCH_STEPS=1: each step of the verification, with its time, on standard
        // error.
        if (setting("OVIXIAN_BENCH_STEPS", 0) != 0)
            imodData::SetVerifyCaption([last = Clock::now(), step = QString()](
                                           const QString &caption) mutable {
                std::fprintf(stderr, "open step %.0f ms: %s\n", msSince(last),
                             qPrintable(step));
                last = Clock::now();
                step = caption;
            });
        std::printf("ready\n");
        std::fflush(stdout);
        waitForTheOthers();
        while (!stop) {
            openSince = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            Clock::now().time_since_epoch())
                            .count();
            measure([&](std::string &why) { return openOnce(path, why); });
            openSince = 0;
            std::this_thread::sleep_for(std::chrono::microseconds(qint64(pauseMs * 1000)));
        }
    }
    Global::DropDbConnection();
    // Over the slow link: how long its writes held the write lock (the others' wait).
    if (std::vector<qint64> holds = shareLink().takeWriteHolds();
        !holds.empty() && qEnvironmentVariableIsSet("OVIXIAN_BENCH_SHARE_LOCK_MS")) {
        std::sort(holds.begin(), holds.end());
        std::fprintf(stderr, "slow write holds: %zu, median %lld ms, longest %lld ms\n",
                     holds.size(), static_cast<long long>(holds[holds.size() / 2]),
                     static_cast<long long>(holds.back()));
    }
    for (const LongSave &l : figures.longSaves)
        std::printf("long %.3f %.3f %d %.3f %.3f %d %.1f %s\n", l.startS, l.endS, int(l.saved),
                    l.noticeS, l.hiddenS, l.answers, l.longestGapMs, l.name.c_str());
    std::printf("figures %d %d %.1f %s\n", figures.done, figures.refused, figures.longestMs,
                figures.firstRefusal.c_str());
    std::fflush(stdout);
    stdinWatch.join();
    return 0;
}

// A workstation process of the parent, started and stopped by it.
class Workstation
{
public:
    // `slowMs`: over a slow link, each request (read, write, lock, sync, ...) that much longer.
    // `name`: the workstation's name on the file, and its long saves told (LongSave).
    Workstation(const QString &role, const QString &path, bool share, double mbps,
                double slowMs = 0, const QString &name = {})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (mbps > 0 || slowMs > 0 || !name.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (!name.isEmpty())
                env.insert(QStringLiteral("OVIXIAN_BENCH_DESK_NAME"), name);
            if (mbps > 0)
                env.insert(QStringLiteral("OVIXIAN_BENCH_SHARE_MBPS"), QString::number(mbps));
            if (slowMs > 0) {
                env.insert(QStringLiteral("OVIXIAN_BENCH_SHARE_LOCK_MS"), QString::number(slowMs));
                env.insert(QStringLiteral("OVIXIAN_BENCH_SHARE_SYNC_MS"),
                           QString::number(slowMs + setting("OVIXIAN_BENCH_SHARE_SYNC_MS", 2)));
                env.insert(QStringLiteral("OVIXIAN_BENCH_SHARE_READ_MS"),
                           QString::number(slowMs + setting("OVIXIAN_BENCH_SHARE_READ_MS", 0.3)));
                env.insert(QStringLiteral("OVIXIAN_BENCH_SHARE_WRITE_MS"),
                           QString::number(slowMs + setting("OVIXIAN_BENCH_SHARE_WRITE_MS", 0.3)));
            }
            m_process.setProcessEnvironment(env);
        }
        m_opens = role == QLatin1String("open");
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--workstation"), role, path,
                         share ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("1")});
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(120'000))
                throw std::runtime_error("a workstation did not start");
        }
        m_process.readLine();
    }
    ~Workstation()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    qint64 pid() const { return m_process.processId(); }
    // All the workstations are ready: this one begins to work.
    void go()
    {
        m_process.write("go\n");
        m_process.waitForBytesWritten(120'000);
    }
    Figures stop()
    {
        m_process.closeWriteChannel();
        // OVIXIAN_BENCH_OPEN_WAIT_S: how long an open under way as the run ends is waited for;
        // the others' saves, however long, are waited for to their end.
        const double waitS = m_opens ? setting("OVIXIAN_BENCH_OPEN_WAIT_S", 600) : 600;
        bool killed = false;
        if (!m_process.waitForFinished(int(waitS * 1000))) {
            m_process.kill();
            m_process.waitForFinished();
            killed = true;
        }
        if (!killed &&
            (m_process.exitStatus() == QProcess::CrashExit || m_process.exitCode() != 0))
            std::fprintf(stderr, "a workstation ended with %s %d\n",
                         m_process.exitStatus() == QProcess::CrashExit ? "a crash" : "exit code",
                         m_process.exitCode());
        Figures f;
        std::vector<LongSave> longSaves;
        for (const QByteArray &line : m_process.readAll().split('\n')) {
            if (killed && line.startsWith("under way ")) {
                const QList<QByteArray> parts = line.split(' ');
                f.unfinished = 1;
                f.done = parts.value(3).toInt();
                f.refused = parts.value(4).toInt();
                f.longestMs = std::max(parts.value(5).toDouble(),
                                       parts.value(2).toDouble() + waitS * 1000);
            }
            if (line.startsWith("long ")) {
                // long start end saved notice hidden answers gap name (the name the rest).
                const QList<QByteArray> parts = line.split(' ');
                LongSave l;
                l.startS = parts.value(1).toDouble();
                l.endS = parts.value(2).toDouble();
                l.saved = parts.value(3).toInt() != 0;
                l.noticeS = parts.value(4).toDouble();
                l.hiddenS = parts.value(5).toDouble();
                l.answers = parts.value(6).toInt();
                l.longestGapMs = parts.value(7).toDouble();
                qsizetype at = 0;
                for (int i = 0; i < 8 && at >= 0; ++i)
                    at = line.indexOf(' ', at + 1);
                l.name = at < 0 ? std::string() : line.mid(at + 1).toStdString();
                longSaves.push_back(l);
            }
            if (!line.startsWith("figures "))
                continue;
            const QList<QByteArray> parts = line.split(' ');
            f.done = parts.value(1).toInt();
            f.refused = parts.value(2).toInt();
            f.longestMs = parts.value(3).toDouble();
            f.firstRefusal = line.mid(parts.value(0).size() + parts.value(1).size() +
                                      parts.value(2).size() + parts.value(3).size() + 4)
                                 .toStdString();
        }
        f.longSaves = std::move(longSaves);
        return f;
    }

private:
    QProcess m_process;
    bool m_opens = false;
};

// ---------------------------------------------------------------------------------------
// The heavy actions, each on the program's connection of this process.

struct Action
{
    std::string name;
    std::function<void(const QString &folder)> run;
    double mbps = 0; // the share's rate for this action, when not the usual one
    // Works on the program with the most bookings (biggestProgram), found before the run.
    bool onBiggestProgram = false;
};

qint32 newestProgram()
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ProgramID FROM Programs ORDER BY StartDate DESC, ProgramID DESC"));
    return rs->value(0).toInt();
}

// The active program with the most bookings (the copy window offers active ones only):
// the biggest copy and re-pricing.
// Found once a process: every run begins on a fresh copy of the same big file. Found before
// the other workstations start and the action's clock runs, as the user picks the program in
// its window: the look-up reads every booking under one read lock, a wait of the others that
// is the benchmark's own, not the action's.
qint32 biggestProgram()
{
    static const qint32 found = [] {
        auto rs = irecObjectCode::OpenRecordset(QStringLiteral(
            "SELECT Classes.ProgramID, Count(*) AS Taken FROM (Bookings INNER JOIN Classes ON "
            "Bookings.ClassID = Classes.ClassID) INNER JOIN Programs ON Classes.ProgramID = "
            "Programs.ProgramID WHERE Nz(Programs.Inactive, 0) = 0 GROUP BY Classes.ProgramID "
            "ORDER BY Count(*) DESC"));
        return rs->value(0).toInt();
    }();
    return found;
}

// What the last box of an action said, for its failure.
std::string toldIn(const ui::DialogScript &script)
{
    return script.shown().isEmpty() ? std::string()
                                    : ": " + script.shown().last().text.toStdString();
}

void runOpen(const QString &)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    if (imodData::VerifyDatabase() != 0)
        throw std::runtime_error("the open did not pass" + toldIn(quiet));
}

// The copy window: the program with the most bookings copied with its students and
// waiting lists.
void runProgramCopy(const QString &)
{
    ui::DialogScript script(ui::DialogScript::Mode::Record);
    script.answer(ui::vbOK);
    const qint32 source = biggestProgram();
    auto *w = ui::Forms::shared<frmProgCopy>();
    w->showForm();
    w->cboProgram->setCurrentIndex(-1);
    for (int i = 0; i < w->cboProgram->count(); ++i) {
        if (core::listItemData(w->cboProgram, i) == source)
            w->cboProgram->setCurrentIndex(i);
    }
    if (w->cboProgram->currentIndex() < 0)
        throw std::runtime_error("the program to copy is not offered");
    w->txtField[1]->setText(QStringLiteral("Bench copy"));
    w->txtField[5]->setText(QStringLiteral("4/05/2027"));
    w->txtField[7]->setText(QStringLiteral("10/07/2027"));
    w->txtField[8]->setText(QStringLiteral("10"));
    w->txtField[3]->setText(QStringLiteral("$150.00"));
    w->txtField[15]->setText(QStringLiteral("$15.00"));
    w->chkCopyStudents->setChecked(true);
    w->chkCopyWaitList->setChecked(true);
    w->cmdOK_Click();
    if (ui::Forms::find(QStringLiteral("frmProgCopy")))
        w->unload();
    if (script.shown().isEmpty() || script.shown().last().title != QLatin1String("Yay!"))
        throw std::runtime_error("the copy did not succeed" + toldIn(script));
}

void runReprice(const QString &)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    if (imodClasses::ResetProgramClassPrices(biggestProgram(), vb::Currency(160), 0) != 1)
        throw std::runtime_error("the re-pricing did not succeed" + toldIn(quiet));
}

// The programs window's reset of the charge mode of every class of the program with the
// most bookings (credits of the enrolments, the classes, the settling of the marked
// sessions). OVIXIAN_BENCH_RESET_CLASSES=n resets n classes a transaction (a number above
// the program's classes: all in one) rather than groups sized by their time.
void runChargeModeReset(const QString &)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    programrules::ResetClassChargeMode(
        biggestProgram(), QStringLiteral("Attendance"),
        int(setting("OVIXIAN_BENCH_RESET_CLASSES", programrules::ClassesResetPerTransaction)));
}

// The programs window's other writes to every class of that program: its dates fixed, and
// the program deleted with its classes, bookings and payments.
void runFixAllDates(const QString &)
{
    const qint32 program = biggestProgram();
    programrules::FixAllClassDates(program, QDate(2027, 5, 4), QDate(2027, 7, 10));
}

void runDeleteProgram(const QString &)
{
    if (const int failed = imodPrograms::DeleteProgramCascade(biggestProgram()); failed != 0)
        throw std::runtime_error("the program was not deleted: error " + std::to_string(failed));
}

// A payment plan's due row charged, as a log-in charges it: one charge for every enrolled
// booking of the program with the most bookings.
void runPlanCharge(const QString &)
{
    const QDate today = QDate::currentDate();
    if (imodEnrolments::SavePlanRow(0, biggestProgram(), today.addDays(-1), vb::Currency(50)) !=
        imodEnrolments::PlanChange::Done)
        throw std::runtime_error("the plan row was not saved");
    const QList<imodEnrolments::PlanRow> due = imodEnrolments::ListDueCharges(today);
    if (due.isEmpty())
        throw std::runtime_error("the plan row is not due");
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    if (imodEnrolments::ChargeDuePlanRow(due.last().chargeDateId, today).outcome !=
        imodEnrolments::ChargeOutcome::Charged)
        throw std::runtime_error("the plan row was not charged" + toldIn(quiet));
}

// 100,000 accounts, every 50th a header account (removed at the end).
void runImport(const QString &)
{
    const int count = int(setting("OVIXIAN_BENCH_ACCOUNTS", 100'000));
    QString text = imodMoney::AccountFileHeader + QLatin1Char('\r');
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("7-%1,Bench account %1,%2,GST,%3\r")
                    .arg(i, 6, 10, QLatin1Char('0'))
                    .arg(i % 50 == 0 ? QStringLiteral("Income") : QStringLiteral("Expense"))
                    .arg(i % 50 == 0 ? QStringLiteral("H") : QString());
    }
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    const imodMoney::ImportResult result = imodMoney::ImportAccountText(text);
    if (result.outcome != imodMoney::ImportOutcome::Completed)
        throw std::runtime_error("the import did not complete: " +
                                 result.error.description.toStdString());
}

// 1,000 marks of the newest program's bookings, one after the other, each its own write.
void runAttendance(const QString &)
{
    const qint32 program = newestProgram();
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Bookings.BookingID, Bookings.StudentID, Programs.StartDate FROM "
                       "(Bookings INNER JOIN Classes ON Bookings.ClassID = Classes.ClassID) "
                       "INNER JOIN Programs ON Classes.ProgramID = Programs.ProgramID WHERE "
                       "Classes.ProgramID = %1 AND Bookings.Status = 'Confirmed'")
            .arg(program));
    struct Mark
    {
        qint32 booking, student;
        QDateTime date;
    };
    std::vector<Mark> marks;
    for (; !rs->eof() && marks.size() < 1000; rs->moveNext())
        marks.push_back({rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toDateTime()});
    rs->close();
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    for (const Mark &m : marks)
        imodEnrolments::MarkAttendanceOnDate(m.booking, m.student, m.date,
                                             imodEnrolments::AttendanceStatus::Attended,
                                             imodEnrolments::BookingStatus::Confirmed);
}

// The statements the last batch printed: a batch stopped after a while is compared by its
// pages a second.
int statementsPrinted = -1;

// The statement batch of the newest program on a PDF printer, stopped after a while.
void runStatements(const QString &folder)
{
    const QString printer = QStringLiteral("Bench statements");
    ui::Printers::addPdfPrinter(printer, QDir(folder).filePath(QStringLiteral("statements.pdf")));
    ui::HtmlView view;
    view.resize(800, 600);
    view.show();
    mReports::StatementBatchStop stop;
    // 0: the batch runs whole.
    if (const double seconds = setting("OVIXIAN_BENCH_BATCH_S", 60); seconds > 0)
        QTimer::singleShot(int(seconds * 1000), &stop, [&stop] { stop.ask(); });
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    statementsPrinted = mReports::PrintStatementBatch({newestProgram()}, &view, QDate(1900, 1, 1),
                                                      QDate::currentDate(), true, false, printer,
                                                      &stop);
    ui::Printers::addPdfPrinter(printer, {});
}

// A list page over all programs, written to its file and handed to the viewer.
void runReport(const QString &folder, const QString &title)
{
    static int pages = 0;
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    reports::ReportRun run;
    run.title = title;
    run.tempFile = QDir(folder).filePath(QStringLiteral("page%1.htm").arg(++pages));
    run.optProgram = false;
    run.filter = {QStringLiteral("%"), QStringLiteral("%"), QStringLiteral("%"),
                  QStringLiteral("%")};
    reports::RunReport(run);
    if (!run.handedOff())
        throw std::runtime_error("the page was not written: " + title.toStdString());
}

// How long the last backup's last look at the file held its read lock (its last pass when
// it made one), as the backup measured it; -1 when none.
double lastLockHeldMs = -1;

// A backup of the file into the action's folder, as the backup window makes it (the
// window's Connection::backupTo, with the same steps), its last look timed.
void runBackup(const QString &folder)
{
    jet::detail::CopySteps steps;
    const bool trace = setting("OVIXIAN_BENCH_TRACE_WAITS_MS", 0) > 0;
    steps.underLock = [trace] {
        if (trace)
            std::fprintf(stderr, "backup: last look's read lock at %.3f s\n", clockS());
    };
    steps.lastLockHeld = [trace](qint64 ms) {
        lastLockHeldMs = double(ms);
        if (trace)
            std::fprintf(stderr, "backup: last look held %lld ms, let go at %.3f s\n",
                         static_cast<long long>(ms), clockS());
    };
    jet::detail::backupDatabase(Global::DbConnection().openHandle(),
                                QDir(folder).filePath(QStringLiteral("backup.mdb")), {}, steps);
}

// Search > Students as its window reads it: the list in pieces, the first shown at once (its
// time told on standard error), the rest behind.
void runStudentSearch(const QString &)
{
    ui::SimpleCombo list;
    imodStudents::PersonPieces pieces(true, false, false, false, false);
    QElapsedTimer clock;
    clock.start();
    int read = 0;
    while (pieces.fillNext(&list)) {
        if (++read == 1)
            std::fprintf(stderr, "student search: first piece (%d names) at %.2f s\n",
                         list.count(), double(clock.elapsed()) / 1000);
    }
    std::fprintf(stderr, "student search: %d names in %d pieces, %.2f s\n", list.count(),
                 read + 1, double(clock.elapsed()) / 1000);
}

// A student opened from the search: the record window's reads (the last booking's student).
void runStudentOpen(const QString &)
{
    const qint32 student =
        irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT StudentID FROM Bookings WHERE BookingID = (SELECT "
                           "Max(BookingID) FROM Bookings);"))
            ->value(0)
            .toInt();
    int rows = 0;
    imodStudents::ReadStudentRecord(student, [&] {
        (void)imodStudents::GetStudentBalance(student);
        (void)imodStudents::ReadStudentDetails(student);
        rows += int(imodStudents::LoadBookingHistory(student).size());
        rows += int(imodStudents::LoadLedgerHistory(student, true).size());
        rows += int(imodStudents::LoadLedgerHistory(student, false).size());
        rows += int(imodStudents::LoadAssessmentHistory(student).size());
    });
    std::fprintf(stderr, "student open: %d rows\n", rows);
}

const std::vector<Action> &actions()
{
    static const std::vector<Action> all{
        {"Open", runOpen},
        {"ProgramCopy", runProgramCopy, 0, true},
        {"Reprice", runReprice, 0, true},
        {"ChargeModeReset", runChargeModeReset, 0, true},
        {"FixAllDates", runFixAllDates, 0, true},
        {"DeleteProgram", runDeleteProgram, 0, true},
        {"PlanCharge", runPlanCharge, 0, true},
        {"ImportAccounts", runImport},
        {"AttendanceMarks", runAttendance},
        {"StatementBatch", runStatements},
        {"ConfirmedBookings/allPrograms",
         [](const QString &folder) { runReport(folder, QStringLiteral("Confirmed Bookings")); }},
        {"ClassList/allPrograms",
         [](const QString &folder) { runReport(folder, QStringLiteral("Class List")); }},
        {"Backup", runBackup},
        {"StudentSearch", runStudentSearch},
        {"StudentOpen", runStudentOpen},
        // A backup whose last pass holds the file far longer than a wait: the whole share
        // at 100 Mbit/s (OVIXIAN_BENCH_SLOW_MBPS).
        {"BackupSlowLink", runBackup, setting("OVIXIAN_BENCH_SLOW_MBPS", 12.5)},
    };
    return all;
}

// One action on a fresh copy of the big file while `savers` workstations save and one
// opens the file again and again (none of them with no savers; OVIXIAN_BENCH_OPENER says
// otherwise).
void timeAction(benchmark::State &state, const Action &action, bool share, int savers)
{
    QTemporaryDir dir;
    Global::DropDbConnection();
    useShare(false);
    const QString path = benchdata::OpenCopyAsProgram(dir.path());
    {
        // Brought to the program's structure first, as the first open after an upgrade
        // does: the actions and the workstations then find every table they use.
        ui::DialogScript quiet(ui::DialogScript::Mode::Record);
        if (imodData::VerifyDatabase() != 0)
            throw std::runtime_error("the copy of the big file did not pass its verification" +
                                     toldIn(quiet));
    }
    Global::DropDbConnection();
    useShare(share);
    const jet::LinkDelays usual = shareLink().delays();
    if (action.mbps > 0) {
        jet::LinkDelays slower = usual;
        slower.megabytesPerSecond = action.mbps;
        shareLink().setDelays(slower);
    }
    Global::DbConnection().open(jet::connectionStringFor(path));
    Global::LoadGlobalSettings();
    if (action.onBiggestProgram)
        biggestProgram();
    for (auto _ : state) {
        std::vector<std::unique_ptr<Workstation>> saving;
        for (int i = 0; i < savers; ++i)
            saving.push_back(
                std::make_unique<Workstation>(QStringLiteral("save"), path, share, action.mbps));
        std::unique_ptr<Workstation> opener;
        if (setting("OVIXIAN_BENCH_OPENER", savers > 0 ? 1 : 0) != 0)
            opener = std::make_unique<Workstation>(QStringLiteral("open"), path, share,
                                                   action.mbps);
        for (auto &w : saving)
            w->go();
        if (opener)
            opener->go();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // An action refused by another workstation's lock is counted, not ended: the
        // figures of the others still tell where the file was held.
        const Clock::time_point start = Clock::now();
        statementsPrinted = -1;
        lastLockHeldMs = -1;
        std::string failure;
        try {
            action.run(dir.path());
        } catch (const std::exception &e) {
            failure = e.what();
        } catch (...) {
            failure = core::currentError().description.toStdString();
        }
        state.counters["action s"] = msSince(start) / 1000;
        if (statementsPrinted >= 0) {
            state.counters["pages"] = statementsPrinted;
            state.counters["pages/s"] = statementsPrinted / state.counters["action s"];
        }
        if (lastLockHeldMs >= 0)
            state.counters["last pass s"] = lastLockHeldMs / 1000;
        state.counters["action failed"] = failure.empty() ? 0 : 1;
        if (!failure.empty())
            std::fprintf(stderr, "%s: the action failed: %s\n", action.name.c_str(),
                         failure.c_str());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::vector<Figures> saved;
        for (auto &w : saving)
            saved.push_back(w->stop());
        const Figures o = opener ? opener->stop() : Figures();
        int saves = 0, refused = 0;
        double longest = 0;
        for (const Figures &f : saved) {
            saves += f.done + f.refused;
            refused += f.refused;
            longest = std::max(longest, f.longestMs);
        }
        state.counters["saves"] = saves;
        state.counters["saves refused"] = refused;
        state.counters["longest save s"] = longest / 1000;
        state.counters["opens"] = o.done + o.refused + o.unfinished;
        state.counters["opens refused"] = o.refused;
        state.counters["opens unfinished"] = o.unfinished;
        state.counters["longest open s"] = o.longestMs / 1000;
        saved.push_back(o);
        for (const Figures &f : saved) {
            if (!f.firstRefusal.empty())
                std::fprintf(stderr, "%s: refused: %s\n", action.name.c_str(),
                             f.firstRefusal.c_str());
        }
    }
    shareLink().setDelays(usual);
    ui::Forms::unloadAll(ui::CloseReason::Code);
    Global::DropDbConnection();
    useShare(false);
}

// The link's counts added up.
void addCounts(jet::LinkCounts &to, const jet::LinkCounts &c)
{
    to.locks += c.locks;
    to.marks += c.marks;
    to.reads += c.reads;
    to.writes += c.writes;
    to.syncs += c.syncs;
    to.opens += c.opens;
    to.closes += c.closes;
    to.deletes += c.deletes;
    to.looks += c.looks;
    to.readRounds += c.readRounds;
    to.rounds += c.rounds;
    to.ownRounds += c.ownRounds;
}

// What a heavy action asks of the link and of the engine while it runs, on its connection
// (the only one of this process): its requests (in all and under the write lock), its
// statements, its write transactions and, for the programs window's writes, the classes its
// groups asked for. Told on standard error as it ends (tell), and with
// OVIXIAN_BENCH_COUNTS_EVERY=n every n transactions, so that a run stopped by its timeout
// still tells its work by the groups done; with OVIXIAN_BENCH_GROUPS=1 each transaction's
// hold, classes and statements as the next one begins, what the groups' sizes are made from.
class ActionCounts
{
public:
    explicit ActionCounts(sqlite3 *db)
        : m_db(db)
    {
        shareLink().takeCounts();
        shareLink().takeWriteLockCounts();
        shareLink().takeWriteHolds();
        shareLink().takeHolds();
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &ActionCounts::onStatement, this);
    }
    ~ActionCounts() { stop(); }
    ActionCounts(const ActionCounts &) = delete;
    ActionCounts &operator=(const ActionCounts &) = delete;
    void stop()
    {
        if (m_db)
            sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
        m_db = nullptr;
    }

    // Everything counted, with the holds of the file (count, sum, median, longest).
    void tell()
    {
        take();
        const auto requests = [](const char *what, const jet::LinkCounts &c) {
            std::fprintf(stderr,
                         "action's requests %s: %d (round trips %d, own %d; reads %d in %d "
                         "round trips; locks %d, marks %d; writes %d, syncs %d; journal opens "
                         "%d, closes %d, deletions %d, looks %d)\n",
                         what, c.total(), c.rounds, c.ownRounds, c.reads, c.readRounds, c.locks,
                         c.marks, c.writes, c.syncs, c.opens, c.closes, c.deletes, c.looks);
        };
        requests("in all", m_all);
        requests("under the write lock", m_locked);
        const auto holds = [](const char *what, std::vector<qint64> ms) {
            if (ms.empty())
                return;
            qint64 sum = 0;
            for (const qint64 m : ms)
                sum += m;
            std::sort(ms.begin(), ms.end());
            std::fprintf(stderr,
                         "action's %s: %zu, %.1f s in all, median %lld ms, longest %lld ms\n",
                         what, ms.size(), double(sum) / 1000,
                         static_cast<long long>(ms[ms.size() / 2]),
                         static_cast<long long>(ms.back()));
        };
        holds("holds of the write lock", shareLink().takeWriteHolds());
        holds("holds of the file (any lock)", shareLink().takeHolds());
        // Each transaction's hold split into its work and its commit's wait for the others'
        // reads, with its wait for its turn: which of them holds the file past the bound.
        if (m_transactions > int(m_groups.size()))
            noteGroup();
        int past = 0, workPast = 0, commitsWaited = 0, longTurns = 0;
        qint64 longestWork = 0, longestCommitWait = 0, commitWaits = 0, longestTurn = 0;
        for (const Group &g : m_groups) {
            past += g.heldMs > 1'500;
            workPast += g.heldMs - g.commitWaitMs > 1'500;
            commitsWaited += g.commitWaitMs > 0;
            longTurns += g.turnMs >= 1'000;
            commitWaits += g.commitWaitMs;
            longestWork = std::max(longestWork, g.heldMs - g.commitWaitMs);
            longestCommitWait = std::max(longestCommitWait, g.commitWaitMs);
            longestTurn = std::max(longestTurn, g.turnMs);
        }
        std::fprintf(stderr,
                     "action's transactions %zu: past 1.5 s %d, of them past it without their "
                     "commit's wait for readers %d; longest work %lld ms; commits that waited for "
                     "readers %d, %.1f s in all, longest %lld ms; turns of 1 s or more %d, "
                     "longest %lld ms\n",
                     m_groups.size(), past, workPast, static_cast<long long>(longestWork),
                     commitsWaited, double(commitWaits) / 1000,
                     static_cast<long long>(longestCommitWait), longTurns,
                     static_cast<long long>(longestTurn));
        std::fprintf(stderr, "action's statements %d, write transactions %d, classes asked %d\n",
                     m_statements, m_transactions, m_classes);
    }

private:
    void take()
    {
        addCounts(m_all, shareLink().takeCounts());
        addCounts(m_locked, shareLink().takeWriteLockCounts());
    }
    void tellSoFar()
    {
        take();
        std::fprintf(stderr,
                     "so far at %.0f s: transactions %d, classes asked %d, statements %d; round "
                     "trips %d, reads %d in %d round trips, locks %d, marks %d, writes %d; under "
                     "the write lock round trips %d, reads %d in %d round trips\n",
                     msSince(m_start) / 1000, m_transactions, m_classes, m_statements,
                     m_all.rounds, m_all.reads, m_all.readRounds, m_all.locks, m_all.marks,
                     m_all.writes, m_locked.rounds, m_locked.reads, m_locked.readRounds);
    }
    static int onStatement(unsigned, void *self, void *statement, void *)
    {
        auto *counted = static_cast<ActionCounts *>(self);
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
        ++counted->m_statements;
        if (!sql)
            return 0;
        if (std::strncmp(sql, "BEGIN IMMEDIATE", 15) == 0) {
            if (counted->m_transactions > 0)
                counted->noteGroup();
            ++counted->m_transactions;
            static const int every = int(setting("OVIXIAN_BENCH_COUNTS_EVERY", 0));
            if (every > 0 && counted->m_transactions % every == 0)
                counted->tellSoFar();
            static const bool groups = setting("OVIXIAN_BENCH_GROUPS", 0) != 0;
            if (groups && counted->m_transactions > 1)
                std::fprintf(stderr,
                             "transaction %d: held %lld ms (its commit waited %lld ms for "
                             "readers; its turn %lld ms), asked for %d classes, %d statements; the next "
                             "begins at %.3f s\n",
                             counted->m_transactions - 1,
                             static_cast<long long>(counted->m_groups.back().heldMs),
                             static_cast<long long>(counted->m_groups.back().commitWaitMs),
                             static_cast<long long>(counted->m_groups.back().turnMs),
                             std::exchange(counted->m_groupClasses, 0),
                             counted->m_statements - std::exchange(counted->m_statementsAtLast,
                                                                   counted->m_statements),
                             clockS());
        }
        // A group's look-up of its classes and whether more follow (LIMIT n + 1).
        if (std::strstr(sql, "FROM \"Classes\" WHERE") != nullptr &&
            std::strstr(sql, "\"ProgramID\" =") != nullptr) {
            if (const char *limit = std::strstr(sql, " LIMIT ")) {
                counted->m_groupClasses = std::atoi(limit + 7) - 1;
                counted->m_classes += counted->m_groupClasses;
            }
        }
        return 0;
    }

    // The transaction that ended last: its hold, its commit's wait for the others' reads, and
    // its wait for its turn.
    void noteGroup()
    {
        const jet::Connection &db = Global::DbConnection();
        const qint64 commitWaits = jet::detail::lockWaits(db.handle()).toCommitMs;
        m_groups.push_back({db.lastTransactionMs(),
                            std::max<qint64>(commitWaits - std::exchange(m_commitWaits, commitWaits), 0),
                            db.lastTurnMs()});
    }

    struct Group
    {
        qint64 heldMs = 0;
        qint64 commitWaitMs = 0;
        qint64 turnMs = 0;
    };
    sqlite3 *m_db;
    Clock::time_point m_start = Clock::now();
    std::vector<Group> m_groups;
    qint64 m_commitWaits = m_db ? jet::detail::lockWaits(m_db).toCommitMs : 0;
    jet::LinkCounts m_all, m_locked;
    int m_statements = 0;
    int m_transactions = 0;
    int m_classes = 0;
    int m_groupClasses = 0;
    int m_statementsAtLast = 0;
};

// The process that holds SQLite's write lock on the file (its reserved byte, one past the
// lock-byte page's pending byte, held from a write's start to its commit's end), looked at
// through `fd` (a descriptor this process holds no lock with); -1 when none does.
qint64 writeLockHolder(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000 + 1;
    lock.l_len = 1;
    if (::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
        return -1;
    return lock.l_pid;
}

// Whether the process stands stopped (by a signal).
bool processStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state follows the program's name, which is in brackets and may hold anything.
    const qsizetype named = line.lastIndexOf(')');
    return named >= 0 && line.mid(named + 2, 1) == "T";
}

// When a desk stood still, by the machine's clock (clockS); -1 when it was not caught.
struct Freeze
{
    double stoppedS = -1;
    double wentOnS = -1;
    bool holdShown = false; // its write's hold shown to the others as it stopped
};

// Stops the workstation `desk` in the middle of a save (SIGSTOP), once its write has held the
// write lock for `afterMs`, and only while it holds it still once stopped; lets it go on
// (SIGCONT) `frozenS` seconds later. Looks until `until`.
Freeze freezeInItsSave(Workstation &desk, const QString &path, double afterMs, double frozenS,
                       Clock::time_point until)
{
    Freeze freeze;
    const qint64 pid = desk.pid();
    const int fd = jet::detail::takeFileDescriptor(path);
    const auto giveBack = qScopeGuard([fd] { jet::detail::giveBackFileDescriptor(fd); });
    if (fd < 0 || pid <= 0)
        return freeze;
    std::optional<Clock::time_point> heldSince;
    while (Clock::now() < until) {
        if (writeLockHolder(fd) != pid) {
            heldSince.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (!heldSince)
            heldSince = Clock::now();
        if (msSince(*heldSince) < afterMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const Clock::time_point stoppedAt = Clock::now();
        const double stoppedS = clockS(stoppedAt);
        ::kill(pid_t(pid), SIGSTOP);
        const auto goOn = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
        for (QDeadlineTimer bound(10'000); !processStopped(pid) && !bound.hasExpired();)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Its save ended as it was stopped: the next one.
        if (!processStopped(pid) || writeLockHolder(fd) != pid) {
            heldSince.reset();
            continue;
        }
        freeze.stoppedS = stoppedS;
        namespace line = jet::detail::line;
        freeze.holdShown = line::markedByAnother(fd, line::WriteHoldByte, 1) >= 0;
        // What the file tells the others of the writes under way (each marked one's name) and
        // of whose write shows its hold: as the desk stopped, and once the others wait.
        const auto tellMarks = [fd](const char *when) {
            std::string writing;
            for (off_t from = line::WritingBase, end = line::WritingBase + line::OpenBytes;;) {
                const off_t marked = line::markedByAnother(fd, from, end - from);
                if (marked < 0)
                    break;
                writing += " \"" +
                           line::nameMarkedAt(fd, marked - line::WritingBase).toStdString() + "\"";
                from = marked + 1;
            }
            const off_t holder = line::markedByAnother(fd, line::HolderBase, line::OpenBytes);
            const std::string holderName =
                holder < 0 ? std::string("none")
                           : "\"" + line::nameMarkedAt(fd, holder - line::HolderBase).toStdString() +
                                 "\"";
            std::fprintf(stderr,
                         "frozen desk, %s: the writes marked under way:%s; the hold shown: %s\n",
                         when, writing.empty() ? " none" : writing.c_str(), holderName.c_str());
        };
        std::fprintf(stderr, "frozen desk: stopped after %.0f ms of its write lock, its hold %s\n",
                     msSince(*heldSince), freeze.holdShown ? "shown" : "not shown");
        tellMarks("as it stopped");
        if (frozenS > 3) {
            std::this_thread::sleep_until(stoppedAt + std::chrono::seconds(3));
            tellMarks("3 s later");
        }
        std::this_thread::sleep_until(stoppedAt +
                                      std::chrono::milliseconds(qint64(frozenS * 1000)));
        freeze.wentOnS = clockS();
        return freeze;
    }
    return freeze;
}

// The frozen desk's figures: how long it stood still, its own save, and the savers' saves
// held behind it (every one under way for a second of the freeze, or told of it).
void tellFreeze(benchmark::State &state, const Freeze &freeze, const std::string &deskName,
                const std::vector<LongSave> &deskSaves, const std::vector<LongSave> &localSaves)
{
    const bool caught = freeze.stoppedS >= 0;
    state.counters["frozen s"] = caught ? freeze.wentOnS - freeze.stoppedS : 0;
    state.counters["frozen hold shown"] = freeze.holdShown ? 1 : 0;
    if (!caught)
        std::fprintf(stderr, "frozen desk: not caught in a save\n");
    bool deskSaved = false;
    for (const LongSave &d : deskSaves) {
        if (caught && d.startS <= freeze.stoppedS && d.endS >= freeze.stoppedS)
            deskSaved = d.saved && d.endS >= freeze.wentOnS;
    }
    state.counters["frozen desk saved"] = deskSaved ? 1 : 0;
    int behind = 0, told = 0, named = 0, through = 0, answers = 0;
    double noticeS = 0, noticeAfterFreezeS = 0, gapS = 0;
    for (const LongSave &w : localSaves) {
        const bool held = caught && w.startS < freeze.wentOnS && w.endS > freeze.stoppedS + 1;
        if (!held && w.noticeS < 0)
            continue;
        ++behind;
        through += w.saved && caught && w.endS >= freeze.wentOnS;
        if (w.noticeS >= 0) {
            ++told;
            named += w.name == deskName;
            answers += w.answers;
            noticeS = std::max(noticeS, w.noticeS - w.startS);
            noticeAfterFreezeS =
                std::max(noticeAfterFreezeS, w.noticeS - std::max(w.startS, freeze.stoppedS));
            gapS = std::max(gapS, w.longestGapMs / 1000);
        }
        const double from = caught ? freeze.stoppedS : w.startS;
        std::fprintf(stderr,
                     "frozen desk: a save behind it from %+.2f s to %+.2f s of the stop, %s; told "
                     "%s%s%s, %d answers, the longest gap %.0f ms\n",
                     w.startS - from, w.endS - from, w.saved ? "saved" : "refused",
                     w.noticeS < 0 ? "nothing" : ("at " + std::to_string(w.noticeS - from) +
                                                  " s naming \"").c_str(),
                     w.noticeS < 0 ? "" : w.name.c_str(), w.noticeS < 0 ? "" : "\"", w.answers,
                     w.longestGapMs);
    }
    state.counters["waits behind"] = behind;
    state.counters["waits told"] = told;
    state.counters["waits named"] = named;
    state.counters["waits through"] = through;
    state.counters["answers"] = answers;
    state.counters["notice s"] = noticeS;
    state.counters["notice after freeze s"] = noticeAfterFreezeS;
    state.counters["answer gap s"] = gapS;
}

// A workstation over a slow link (`slowMs` a request) saving and another opening the file
// over it, beside two that save over the share, for a while or as long as the heavy action
// (when one is given) runs beside them. `frozen`: the workstations named, and the one saving
// over the link stopped in the middle of a save for a while (freezeInItsSave).
void timeSlowWorkstation(benchmark::State &state, double slowMs, const Action *action,
                         bool frozen = false)
{
    QTemporaryDir dir;
    Global::DropDbConnection();
    useShare(false);
    const QString path = benchdata::OpenCopyAsProgram(dir.path());
    {
        ui::DialogScript quiet(ui::DialogScript::Mode::Record);
        if (imodData::VerifyDatabase() != 0)
            throw std::runtime_error("the copy of the big file did not pass its verification" +
                                     toldIn(quiet));
    }
    if (setting("OVIXIAN_BENCH_MARKED", 0) != 0) {
        Global::DbConnection().execute(QStringLiteral("DELETE FROM PaymentLinkMarks"));
        Global::DbConnection().execute(
            QStringLiteral("INSERT INTO PaymentLinkMarks (MarkID, Marks) VALUES (1, 1)"));
    }
    Global::DropDbConnection();
    if (action) {
        useShare(true);
        Global::DbConnection().open(jet::connectionStringFor(path));
        Global::LoadGlobalSettings();
        if (action->onBiggestProgram)
            biggestProgram();
    }
    for (auto _ : state) {
        std::vector<std::unique_ptr<Workstation>> local;
        // OVIXIAN_BENCH_LOCAL_SAVERS=0 (with OVIXIAN_BENCH_SLOW_DESKS=0): the workstation
        // over the link alone on the file.
        const QString deskName = QStringLiteral("Pool hall");
        for (int i = 0; i < int(setting("OVIXIAN_BENCH_LOCAL_SAVERS", 2)); ++i)
            local.push_back(std::make_unique<Workstation>(
                QStringLiteral("save"), path, true, 0, 0,
                frozen ? QStringLiteral("Office %1").arg(i + 1) : QString()));
        std::vector<std::unique_ptr<Workstation>> slow;
        for (int i = 0; i < int(setting("OVIXIAN_BENCH_SLOW_DESKS", 1)); ++i)
            slow.push_back(std::make_unique<Workstation>(
                QStringLiteral("save"), path, true, 0, slowMs,
                !frozen ? QString() : i == 0 ? deskName : deskName + QStringLiteral(" %1").arg(i + 1)));
        // OVIXIAN_BENCH_OPENER=0 (or OVIXIAN_BENCH_SLOW_OPENER=0) leaves the opener over the
        // link out: what the action alone costs the others. OVIXIAN_BENCH_START=1: the
        // program's start over the link, once, in place of opens.
        std::optional<Workstation> opener;
        if (setting("OVIXIAN_BENCH_OPENER", 1) != 0 && setting("OVIXIAN_BENCH_SLOW_OPENER", 1) != 0)
            opener.emplace(setting("OVIXIAN_BENCH_START", 0) != 0 ? QStringLiteral("start")
                                                                 : QStringLiteral("open"),
                           path, true, 0, slowMs);
        for (auto &w : local)
            w->go();
        for (auto &w : slow)
            w->go();
        if (opener)
            opener->go();
        const Clock::time_point start = Clock::now();
        std::string failure;
        if (action) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            // OVIXIAN_BENCH_ACTION_OVER_LINK=1: the action itself runs over the slow link,
            // as from the desk in the pool hall.
            const jet::LinkDelays usual = shareLink().delays();
            if (setting("OVIXIAN_BENCH_ACTION_OVER_LINK", 0) != 0) {
                // The action's own long holds told as the workstations' are.
                shareLink().traceWriteHoldsOver(qint64(setting("OVIXIAN_BENCH_TRACE_HOLDS_MS", 0)));
                const auto more = std::chrono::microseconds(qint64(slowMs * 1000));
                jet::LinkDelays slower = usual;
                slower.read += more;
                slower.write += more;
                slower.sync += more;
                slower.lock += more;
                shareLink().setDelays(slower);
            }
            ActionCounts counts(Global::DbConnection().handle());
            try {
                action->run(dir.path());
            } catch (const std::exception &e) {
                failure = e.what();
            } catch (...) {
                failure = core::currentError().description.toStdString();
            }
            counts.stop();
            shareLink().setDelays(usual);
            shareLink().traceWriteHoldsOver(0);
            counts.tell();
            state.counters["action s"] = msSince(start) / 1000;
            state.counters["action failed"] = failure.empty() ? 0 : 1;
            if (!failure.empty())
                std::fprintf(stderr, "%s: the action failed: %s\n", action->name.c_str(),
                             failure.c_str());
        }
        Clock::time_point runEnd =
            start + std::chrono::milliseconds(qint64(setting("OVIXIAN_BENCH_SLOW_RUN_S", 60) * 1000));
        Freeze freeze;
        if (frozen && !slow.empty()) {
            // Past the desk's first saves; the run goes on ten seconds at least once it has
            // gone on.
            std::this_thread::sleep_until(start + std::chrono::seconds(10));
            const double frozenS = setting("OVIXIAN_BENCH_FROZEN_S", 20);
            freeze = freezeInItsSave(*slow.front(), path,
                                     setting("OVIXIAN_BENCH_FROZEN_AFTER_MS", 6 * slowMs), frozenS,
                                     runEnd);
            runEnd = std::max(runEnd, Clock::now() + std::chrono::seconds(10));
        }
        std::this_thread::sleep_until(runEnd);
        const auto stopEach = [](std::vector<std::unique_ptr<Workstation>> &workstations) {
            std::vector<Figures> each;
            for (auto &w : workstations)
                each.push_back(w->stop());
            return each;
        };
        const auto together = [](const std::vector<Figures> &each) {
            Figures all;
            for (const Figures &f : each) {
                all.done += f.done;
                all.refused += f.refused;
                all.longestMs = std::max(all.longestMs, f.longestMs);
                if (all.firstRefusal.empty())
                    all.firstRefusal = f.firstRefusal;
                all.longSaves.insert(all.longSaves.end(), f.longSaves.begin(), f.longSaves.end());
            }
            return all;
        };
        const std::vector<Figures> slowEach = stopEach(slow);
        const Figures s = together(slowEach);
        const Figures o = opener ? opener->stop() : Figures();
        const Figures l = together(stopEach(local));
        state.counters["slow saves"] = s.done;
        state.counters["slow refused"] = s.refused;
        state.counters["slow longest s"] = s.longestMs / 1000;
        state.counters["saves"] = l.done + l.refused;
        state.counters["saves refused"] = l.refused;
        state.counters["longest save s"] = l.longestMs / 1000;
        state.counters["opens"] = o.done + o.refused + o.unfinished;
        state.counters["opens refused"] = o.refused;
        state.counters["opens unfinished"] = o.unfinished;
        state.counters["longest open s"] = o.longestMs / 1000;
        for (const Figures &f : {s, l, o}) {
            if (!f.firstRefusal.empty())
                std::fprintf(stderr, "slow workstation: refused: %s\n", f.firstRefusal.c_str());
        }
        if (frozen)
            tellFreeze(state, freeze, deskName.toStdString(), slowEach.empty()
                                                                 ? std::vector<LongSave>()
                                                                 : slowEach.front().longSaves,
                       l.longSaves);
    }
    ui::Forms::unloadAll(ui::CloseReason::Code);
    Global::DropDbConnection();
    useShare(false);
}

// With OVIXIAN_BENCH_SLOW_MS set, each statement of a process (the acting one or a
// workstation) that ran longer than that (from its first step to its end) is written to
// standard error with its time, its end by the machine's clock (clockS) and who ran it: what
// held the file while the others waited.
std::string slowWho = "action";

int slowStatement(unsigned, void *, void *statement, void *nanoseconds)
{
    static const double slowMs = setting("OVIXIAN_BENCH_SLOW_MS", 0);
    const double ms = double(*static_cast<sqlite3_int64 *>(nanoseconds)) / 1e6;
    if (ms < slowMs)
        return 0;
    const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
    std::fprintf(stderr, "slow statement (%s, ended at %.3f s) %.0f ms: %.400s\n",
                 slowWho.c_str(), clockS(), ms, sql ? sql : "");
    return 0;
}

int watchSlowStatements(sqlite3 *db, const char **, const struct sqlite3_api_routines *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &slowStatement, nullptr);
    return SQLITE_OK;
}

void watchSlowStatementsOf(const std::string &who)
{
    slowWho = who;
    if (setting("OVIXIAN_BENCH_SLOW_MS", 0) > 0)
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watchSlowStatements));
}

void registerAll()
{
    imodData::SetProgramEnd([](int) {});
    watchSlowStatementsOf("action");
    reports::RegisterListReports();
    for (const int slowMs : {30, 100}) {
        const std::string name = "SlowWorkstation/lock:" + std::to_string(slowMs) + "ms";
        benchmark::RegisterBenchmark(
            name.c_str(),
            [slowMs](benchmark::State &state) { timeSlowWorkstation(state, slowMs, nullptr); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
        for (const Action &action : actions())
            benchmark::RegisterBenchmark((name + "/" + action.name).c_str(),
                                         [slowMs, &action](benchmark::State &state) {
                                             timeSlowWorkstation(state, slowMs, &action);
                                         })
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kSecond);
    }
    // The desk over the link stopped in the middle of a save beside them.
    for (const int slowMs : {30, 100})
        benchmark::RegisterBenchmark(
            ("FrozenWorkstation/lock:" + std::to_string(slowMs) + "ms").c_str(),
            [slowMs](benchmark::State &state) { timeSlowWorkstation(state, slowMs, nullptr, true); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
    // Two and four workstations saving; the statement batch also alone, for the time it
    // takes with nobody else saving.
    for (const bool share : {false, true}) {
        for (const Action &action : actions()) {
            for (const int savers : {0, 2, 4}) {
                if (savers == 0 && action.name != "StatementBatch")
                    continue;
                benchmark::RegisterBenchmark((action.name + (share ? "/share" : "/local") +
                                              "/savers:" + std::to_string(savers))
                                                 .c_str(),
                                             [&action, share, savers](benchmark::State &state) {
                                                 timeAction(state, action, share, savers);
                                             })
                    ->Iterations(1)
                    ->UseRealTime()
                    ->Unit(benchmark::kSecond);
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--workstation") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The main window of a start warms the page engine up, as in the benchmarks.
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QApplication app(argc, argv);
        if (std::strcmp(argv[2], "start") == 0) {
            app::RegisterWindows();
            shell::InstallApplicationFiles();
            Global::LoadDateFormat();
        }
        watchSlowStatementsOf(std::string(argv[2]) + " " +
                              std::to_string(QCoreApplication::applicationPid()));
        return runWorkstation(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                              std::strcmp(argv[4], "1") == 0,
                              argc == 6 && std::strcmp(argv[5], "1") == 0);
    }
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
