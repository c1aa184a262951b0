#include "core/globaldata.h"
#include "core/longholdnotice.h"
#include "datafile.h"
#include "datafile/programoverlink.h"
#include "platform/jet/busywait.h"
#include "platform/jet/connection.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/jet/sql/error.h"
#include "platform/jet/vfsover.h"
#include "support/stoppeddesk.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>
#include <sqlite3.h>
#include <map>
#include <mutex>
#include <thread>

namespace {

using LongHoldNoticeTest = DataFileTest;

// A local disk on a machine with more work than its processors: every `every`-th read or
// write of a file waits `stall` in its middle (its thread waits for a processor), as long as a request
// over a slow link or longer. Connections opened while it lives read through it.
class StalledDisk
{
public:
    StalledDisk(int every, std::chrono::milliseconds stall)
    {
        s_every = every;
        s_stall = stall;
        s_stalls = 0;
        const std::lock_guard<std::mutex> guard(s_lock);
        s_requests.clear();
        sqlite3_vfs_register(&over().vfs, 1);
    }
    ~StalledDisk()
    {
        sqlite3_vfs_register(over().below, 1);
        sqlite3_vfs_unregister(&over().vfs);
    }
    StalledDisk(const StalledDisk &) = delete;
    StalledDisk &operator=(const StalledDisk &) = delete;

    int stalls() const { return s_stalls; }

private:
    static jet::detail::VfsOver &over()
    {
        static jet::detail::VfsOver made = [] {
            jet::detail::VfsOver v;
            jet::detail::passEverythingBelow(v, sqlite3_vfs_find(nullptr), "test-stalled-disk");
            v.vfs.xOpen = &open;
            return v;
        }();
        return made;
    }
    static int open(sqlite3_vfs *v, const char *name, sqlite3_file *f, int flags, int *out)
    {
        sqlite3_vfs *below = jet::detail::vfsBelow(v);
        const int rc = below->xOpen(below, name, f, flags, out);
        if (rc != SQLITE_OK || !f->pMethods)
            return rc;
        if (!s_below) {
            s_below = f->pMethods;
            s_methods = *f->pMethods;
            s_methods.xRead = &read;
            s_methods.xWrite = &write;
            // No memory-mapped reads: each page goes through xRead.
            if (s_methods.iVersion >= 3)
                s_methods.xFetch = &fetch;
        }
        if (f->pMethods == s_below) {
            f->pMethods = &s_methods;
            const std::lock_guard<std::mutex> guard(s_lock);
            s_requests[f] = 0;
        }
        return rc;
    }
    // Counted for each file on its own: the stalls of the requests of the data file, whose
    // times tell a slow link, are one in `every` however its requests and its journal's
    // alternate.
    static void request(sqlite3_file *f)
    {
        {
            const std::lock_guard<std::mutex> guard(s_lock);
            if (++s_requests[f] % s_every != 0)
                return;
        }
        ++s_stalls;
        std::this_thread::sleep_for(s_stall.load());
    }
    static int read(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
    {
        request(f);
        return s_below->xRead(f, buffer, amount, offset);
    }
    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
    {
        request(f);
        return s_below->xWrite(f, buffer, amount, offset);
    }

    static int fetch(sqlite3_file *, sqlite3_int64, int, void **out)
    {
        *out = nullptr;
        return SQLITE_OK;
    }

    static inline std::atomic<int> s_every{1};
    static inline std::atomic<std::chrono::milliseconds> s_stall{};
    static inline std::mutex s_lock;
    static inline std::map<sqlite3_file *, int> s_requests;
    static inline std::atomic<int> s_stalls{0};
    static inline const sqlite3_io_methods *s_below = nullptr;
    static inline sqlite3_io_methods s_methods{};
};

// A table of `count` rows of long notes: a read of them all reads about count / 2 pages.
void addRowsOfLongNotes(const QString &dataFile, int count)
{
    Global::DbConnection().execute(QStringLiteral("CREATE TABLE Rows (N INT, Note MEMO)"));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &db), SQLITE_OK);
    const QByteArray sql = QStringLiteral("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                                          "FROM k WHERE n < %1) INSERT INTO Rows SELECT n, "
                                          "printf('%.1900c', 'x') FROM k")
                               .arg(count)
                               .toUtf8();
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Another workstation's backup holds the file in its last pass: the save waits, the
// user is told why, and the notice goes when the backup lets go.
TEST_F(LongHoldNoticeTest, ASaveWaitingForABackupOfAnotherWorkstationSaysSo)
{
    Global::DbConnection().execute(QStringLiteral("CREATE TABLE Waits (N INT)"));
    // The window the user works in, on the screen.
    QWidget working;
    working.resize(600, 400);
    working.show();
    working.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&working));
    sqlite3 *backup = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &backup), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(backup, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto hold = std::make_unique<jet::detail::LongHold>(dataFile, 60000);
    // Joined however the save ends: a save that fails (throws) fails the test, never the
    // whole program.
    std::jthread ends([&](const std::stop_token &stop) {
        // Once the save has waited a while, the backup ends.
        while (!jet::detail::waitedForAtLeast(dataFile, 200) && !stop.stop_requested())
            std::this_thread::yield();
        sqlite3_exec(backup, "ROLLBACK", nullptr, nullptr, nullptr);
        hold.reset();
    });
    Global::DbConnection().execute(QStringLiteral("INSERT INTO Waits VALUES (1)"));
    ends.join();
    sqlite3_close(backup);

    auto *notice = qobject_cast<QLabel *>(core::LongHoldNoticeWindow());
    ASSERT_NE(notice, nullptr) << "the notice was never shown";
    EXPECT_EQ(notice->text(), core::LongHoldNoticeText);
    // Drawn inside the window on the screen: a new window of its own would not be painted
    // before the event loop runs again.
    EXPECT_EQ(notice->window(), &working);
    // Gone once the program runs on, however the wait ended.
    EXPECT_TRUE(QTest::qWaitFor([notice] { return !notice->isVisible(); }, 5000));
    EXPECT_EQ(ovix::test::FirstValue(QStringLiteral("SELECT Count(*) FROM Waits")).toInt(), 1);

    // A wait for another workstation's long save is told as that, in the same window.
    core::ShowLongHoldNotice(true, jet::detail::HoldKind::Save);
    EXPECT_EQ(core::LongHoldNoticeWindow(), notice);
    EXPECT_EQ(notice->text(), core::SaveHoldNoticeText);
    core::ShowLongHoldNotice(false, jet::detail::HoldKind::Save);
    EXPECT_FALSE(notice->isVisible());
    // One for another workstation's long read says so, and nothing of a backup or a save.
    core::ShowLongHoldNotice(true, jet::detail::HoldKind::Read);
    EXPECT_EQ(notice->text(),
              QStringLiteral("Another workstation is still reading the data file. Your work goes "
                             "on as soon as it is done."));
    core::ShowLongHoldNotice(false, jet::detail::HoldKind::Read);
    EXPECT_FALSE(notice->isVisible());

    // A wait behind a workstation that stopped in the middle of its save names it.
    core::ShowStoppedSaveNotice(true, QStringLiteral("Pool hall"));
    EXPECT_EQ(core::LongHoldNoticeWindow(), notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(),
              QStringLiteral("The workstation \"Pool hall\" stopped in the middle of a save and "
                             "still holds the data file. What you have typed is kept: your save "
                             "goes through as soon as that workstation goes on or its program is "
                             "closed."));
    // The name comes from the data file: shown as the text it is, never as markup.
    core::ShowStoppedSaveNotice(true, QStringLiteral("Pool <b>hall</b> & \"B\""));
    EXPECT_EQ(notice->textFormat(), Qt::PlainText);
    EXPECT_TRUE(notice->text().startsWith(
        QStringLiteral("The workstation \"Pool <b>hall</b> & \"B\"\" stopped")));
    core::ShowStoppedSaveNotice(false, QString());
    EXPECT_FALSE(notice->isVisible());
}

// The program's save waits behind another workstation that stopped at its save's start:
// meanwhile the program answers (what was posted to it runs, the notice is on the screen
// and stays), while the user's typing and the timers wait for the save to go through.
TEST_F(LongHoldNoticeTest, WhileASaveWaitsForAStoppedWorkstationTheProgramAnswersAndKeepsTheTyping)
{
    Global::DbConnection().execute(QStringLiteral("CREATE TABLE Waits (N INT)"));
    ovix::test::Restore restore; // the wait put back however the test ends
    ovix::test::ShortenLockWait(restore, dataFile, 1000);
    QLineEdit typed;
    typed.show();
    typed.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&typed));

    ovix::test::StoppedDesk desk(dataFile, QStringLiteral("Pool hall"),
                                 QStringLiteral("INSERT INTO Waits VALUES (2)"));
    ASSERT_TRUE(desk.stopped());

    // Posted before the save: an answer the program owes, a key the user typed, a timer.
    std::atomic<bool> answered = false;
    QString noticeMeanwhile, typedMeanwhile;
    bool timerMeanwhile = false, timerFired = false;
    QMetaObject::invokeMethod(
        &typed,
        [&] {
            if (QWidget *notice = core::LongHoldNoticeWindow(); notice && notice->isVisible())
                noticeMeanwhile = qobject_cast<QLabel *>(notice)->text();
            typedMeanwhile = typed.text();
            timerMeanwhile = timerFired;
            answered = true;
        },
        Qt::QueuedConnection);
    QCoreApplication::postEvent(&typed,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    QTimer::singleShot(1, &typed, [&] { timerFired = true; });
    // The stopped workstation goes on once the program has answered (or the save has
    // waited far longer than the wait).
    std::jthread goesOn([&](const std::stop_token &stop) {
        while (!answered && !stop.stop_requested() &&
               !jet::detail::waitedForAtLeast(dataFile, 20'000))
            std::this_thread::yield();
        desk.wake();
    });
    QString failure;
    try {
        Global::DbConnection().execute(QStringLiteral("INSERT INTO Waits VALUES (1)"));
    } catch (const jet::Error &e) {
        failure = e.description();
    }
    goesOn.join();
    EXPECT_TRUE(desk.goOn());
    EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
    EXPECT_TRUE(answered);
    EXPECT_EQ(noticeMeanwhile, core::StoppedSaveNoticeText(QStringLiteral("Pool hall")));
    EXPECT_EQ(typedMeanwhile, QString());
    EXPECT_FALSE(timerMeanwhile);
    // After the save: the typing and the timer, and the notice gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return typed.text() == "a" && timerFired; }, 5000));
    QWidget *notice = core::LongHoldNoticeWindow();
    EXPECT_TRUE(QTest::qWaitFor([notice] { return !notice || !notice->isVisible(); }, 5000));
    EXPECT_EQ(ovix::test::FirstValue(QStringLiteral("SELECT Count(*) FROM Waits")).toInt(), 2);
}

// The program's answer while it waits holds back the timers' events. One posted rather than
// timed (the web engine asks for its next step so) would never come again by itself: it comes
// once the answer is over, once, as a timer's does.
TEST_F(LongHoldNoticeTest, ATimerEventPostedDuringAnAnswerComesOnceItIsOver)
{
    struct Counter : QObject
    {
        int fired = 0;
        void timerEvent(QTimerEvent *) override { ++fired; }
    } posted, timed;
    QCoreApplication::postEvent(&posted, new QTimerEvent(0));
    const int timer = timed.startTimer(0);
    core::AnswerWhileStoppedSaveWaits();
    EXPECT_EQ(posted.fired, 0);
    EXPECT_EQ(timed.fired, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return posted.fired > 0 && timed.fired > 0; }, 5000));
    timed.killTimer(timer);
    QCoreApplication::processEvents();
    EXPECT_EQ(posted.fired, 1);
}

// A statement whose requests cross a slow link, long by the pages it reads or writes:
// meanwhile the program answers (what was posted to it runs), while the timers wait for the
// statement's end (and so does the window system's input, ui::answerWhileWorking). A
// statement begun from the answer is refused as locked, told, and the outer statement's
// result is whole.
TEST_F(LongHoldNoticeTest, AStatementOverASlowLinkLetsTheProgramAnswerAndHoldsBackTheTimers)
{
    // 300 rows of long notes: a read of them all reads some 150 pages.
    addRowsOfLongNotes(dataFile, 300);
    using std::chrono::milliseconds;
    jet::SlowLink link({.read = milliseconds(8), .lock = milliseconds(8)});
    auto over = std::make_unique<ovix::test::ProgramOverSlowLink>(link, dataFile);
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Before the statements: a timer.
    bool timerFired = false;
    QTimer::singleShot(1, &window, [&] { timerFired = true; });
    // A read, and a write with its commit, each long by its pages.
    const struct
    {
        const char *what;
        QString sql;
        QString check;
        qint64 expected;
    } cases[] = {
        {"a read", QStringLiteral("SELECT Sum(N + Len(Note)) FROM Rows"), QString(),
         300 * 301 / 2 + 300 * 1900},
        {"a write", QStringLiteral("UPDATE Rows SET N = N + 1000, Note = Note & 'y'"),
         QStringLiteral("SELECT Sum(N + Len(Note)) FROM Rows"),
         300 * 301 / 2 + 300 * 1000 + 300 * 1901},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Posted before the statement: an answer the program owes, which tries a statement
        // of its own.
        bool answered = false, inStatement = false, timerMeanwhile = true;
        QString refusedInside;
        QMetaObject::invokeMethod(
            &window,
            [&] {
                answered = inStatement;
                timerMeanwhile = timerFired;
                try {
                    Global::DbConnection().execute(
                        QStringLiteral("INSERT INTO Rows (N) VALUES (-1)"));
                } catch (const jet::Error &e) {
                    refusedInside = e.description();
                }
            },
            Qt::QueuedConnection);
        inStatement = true;
        QVariant result;
        if (c.check.isEmpty())
            result = ovix::test::FirstValue(c.sql);
        else
            Global::DbConnection().execute(c.sql);
        inStatement = false;
        if (!c.check.isEmpty())
            result = ovix::test::FirstValue(c.check);
        EXPECT_EQ(result.toLongLong(), c.expected);
        EXPECT_TRUE(answered) << "the program answered nothing while the statement ran";
        EXPECT_EQ(refusedInside,
                  QStringLiteral("Could not update; currently locked by another user."));
        EXPECT_FALSE(timerMeanwhile);
    }
    over.reset();
    // After the statements: the timer; nothing begun from the answers written.
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerFired; }, 5000));
    EXPECT_EQ(ovix::test::FirstValue(QStringLiteral("SELECT Count(*) FROM Rows")).toInt(), 300);
}

// A local disk on a busy machine, whose reads now and then wait for a processor as long as
// one over a slow link or far longer, is no slow link: a read and a write of many pages let
// nothing run in their middle.
TEST_F(LongHoldNoticeTest, ALocalDiskStalledNowAndThenByABusyMachineLetsNothingRunInsideAStatement)
{
    addRowsOfLongNotes(dataFile, 100);
    Global::DropDbConnection();
    auto disk = std::make_unique<StalledDisk>(4, std::chrono::milliseconds(25));
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
    QWidget window;
    window.show();
    const QString statements[] = {QStringLiteral("SELECT Sum(N + Len(Note)) FROM Rows"),
                                  QStringLiteral("UPDATE Rows SET Note = Note & 'y'")};
    int ranInside = 0;
    for (const QString &sql : statements) {
        SCOPED_TRACE(qPrintable(sql));
        bool inStatement = false;
        QMetaObject::invokeMethod(
            &window, [&] { ranInside += inStatement ? 1 : 0; }, Qt::QueuedConnection);
        const int stalledBefore = disk->stalls();
        inStatement = true;
        if (sql.startsWith(QLatin1String("SELECT")))
            EXPECT_EQ(ovix::test::FirstValue(sql).toLongLong(), 100 * 101 / 2 + 100 * 1900);
        else
            Global::DbConnection().execute(sql);
        inStatement = false;
        QCoreApplication::processEvents();
        // The model stalled the statement long enough for an answer.
        EXPECT_GE(disk->stalls() - stalledBefore, 4);
    }
    EXPECT_EQ(ranInside, 0);
    Global::DropDbConnection();
    disk.reset();
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
}

// A local disk that syncs slowly is no slow link: its commits, however long their syncs,
// let nothing run in the middle of them.
TEST_F(LongHoldNoticeTest, SlowSyncsOfALocalDiskLetNothingRunInsideACommit)
{
    Global::DbConnection().execute(QStringLiteral("CREATE TABLE Rows (N INT)"));
    jet::SlowLink link({.sync = std::chrono::milliseconds(30)});
    auto over = std::make_unique<ovix::test::ProgramOverSlowLink>(link, dataFile);
    QWidget window;
    window.show();
    int ranInside = 0;
    for (int i = 0; i < 6; ++i) {
        bool inStatement = false;
        QMetaObject::invokeMethod(
            &window, [&] { ranInside += inStatement ? 1 : 0; }, Qt::QueuedConnection);
        inStatement = true;
        Global::DbConnection().execute(QStringLiteral("INSERT INTO Rows (N) VALUES (%1)").arg(i));
        inStatement = false;
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(ranInside, 0);
    over.reset();
    EXPECT_EQ(ovix::test::FirstValue(QStringLiteral("SELECT Count(*) FROM Rows")).toInt(), 6);
}

// A wait told while no window is on the screen (a workstation's first open) draws the
// notice in a window of its own; told again while that one is still shown or active, the
// notice stays a window of its own rather than being put inside itself.
TEST_F(LongHoldNoticeTest, ANoticeToldAgainWithNothingElseOnTheScreenStaysItsOwnWindow)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        ASSERT_FALSE(w->isVisible()) << "a window is on the screen already";
    core::ShowLongHoldNotice(true, jet::detail::HoldKind::Save);
    QPointer<QLabel> notice = qobject_cast<QLabel *>(core::LongHoldNoticeWindow());
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->isVisible());
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active ? "the notice active" : "the notice shown");
        if (active) {
            notice->activateWindow();
            QTest::qWaitFor([&] { return QApplication::activeWindow() == notice; }, 2000);
        }
        core::ShowStoppedSaveNotice(true, QStringLiteral("Pool hall"));
        ASSERT_EQ(core::LongHoldNoticeWindow(), notice);
        EXPECT_EQ(notice->parentWidget(), nullptr);
        EXPECT_TRUE(notice->isWindow());
        EXPECT_TRUE(notice->isVisible());
    }
    core::ShowLongHoldNotice(false, jet::detail::HoldKind::Backup);
    EXPECT_FALSE(notice->isVisible());
    delete notice.data();
}

} // namespace
