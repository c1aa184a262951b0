// The programs window's writes to every class of a program, a group of classes a transaction:
// what a group holds the file for, a reset of the charge mode stopped anywhere, and its offer
// to be finished.
#include "timetable/fixture/timetablefixture.h"

#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "enrolments/moving.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "support/beforetransaction.h"
#include "support/countedstatements.h"
#include "support/restore.h"
#include "support/statementspertransaction.h"
#include "support/walk.h"
#include "timetable/classes.h"
#include "timetable/programs.h"
#include "timetable/programs/frmprograms.h"
#include "timetable/programs/programrules.h"

#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <numeric>
#include <sqlite3.h>

using ovix::test::StatementsPerTransaction;

class ProgramWritesTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        addIncomeAccount();
        program = addProgram(QStringLiteral("Autumn"));
        elsewhere = addClass(addProgram(QStringLiteral("Winter")));
    }

    // Classes of every charge mode, each with an enrolled student marked at three sessions
    // ("Attended", "DNA", "Sick"), a waiting one and one cancelled.
    void addClasses(int n)
    {
        const QStringList modes = {QStringLiteral("Enrolment"), QStringLiteral("Attendance"),
                                   QStringLiteral("Enrolment (discount absence)"),
                                   QStringLiteral("Payment Plan")};
        for (int i = 0; i < n; ++i) {
            const QString level = QStringLiteral("Level %1").arg(i + 1);
            const qint32 cls =
                addClass(program, level, QStringLiteral("Monday"), 16, 30, vb::Currency(80 + i), 10,
                         i % 5 == 1 ? 1 : 0, modes[i % modes.size()]);
            classes << cls;
            const qint32 booking = addBooking(cls, addStudent(QStringLiteral("Sam"), level));
            exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, ChargeAmount, ChargeGST, "
                                "Type, AttendanceID) SELECT BookingID, StudentID, %1, 0, 'C', 0 "
                                "FROM Bookings WHERE BookingID = %2")
                     .arg(80 + i)
                     .arg(booking));
            int session = 0;
            for (const char *mark : {"Attended", "DNA", "Sick"})
                addAttend(booking, ++session, QString::fromLatin1(mark));
            addBooking(cls, addStudent(QStringLiteral("Kim"), level), QStringLiteral("Waiting"));
            addBooking(cls, addStudent(QStringLiteral("Lee"), level), QStringLiteral("Cancelled"));
        }
    }

    // Twelve classes of the program whose bookings are each a student of their own with a
    // long ledger.
    void addClassesOfStudentsWithLongLedgers()
    {
        for (int i = 0; i < 12; ++i)
            classes << addClass(program, QStringLiteral("Level %1").arg(i + 1),
                                QStringLiteral("Monday"), 16, 30, vb::Currency(80), 10, 0,
                                i % 2 ? QStringLiteral("Enrolment") : QStringLiteral("Attendance"));
        // 480 students with wide notes (two to a page), a booking each; every tenth is one of the
        // program's (four a class), the others another program's. Each student has 40 rows of
        // the ledger (a leaf of the students' entries holds some 400), and each of the program's
        // bookings two marked sessions.
        runSqlite(
            QStringLiteral(
                "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 480) "
                "INSERT INTO Students ([First Name], [Last Name], Notes) SELECT 'Sam', 'No ' || "
                "k, hex(zeroblob(900)) FROM n; "
                "INSERT INTO Bookings (StudentID, ClassID, Status) SELECT StudentID, CASE WHEN "
                "StudentID % 10 = 0 THEN %1 + (StudentID / 10) % 12 ELSE %2 END, 'Confirmed' "
                "FROM Students ORDER BY StudentID; "
                "WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 2) "
                "INSERT INTO Attend (BKID, [Session], StudentID, Status) SELECT B.BookingID, "
                "s.v, B.StudentID, 'Attended' FROM s CROSS JOIN Bookings AS B WHERE B.ClassID "
                "<> %2 ORDER BY s.v, B.BookingID; "
                "WITH RECURSIVE r(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM r WHERE v < 40) "
                "INSERT INTO Payments (BookingID, SID, ChargeAmount, ChargeGST, Type, "
                "AttendanceID) SELECT B.BookingID, B.StudentID, 80, 8, 'C', 0 FROM r CROSS "
                "JOIN Bookings AS B ORDER BY r.v, B.BookingID;")
                .arg(classes.first())
                .arg(elsewhere)
                .toUtf8());
    }

    // The classes of both programs and every booking's ledger by session, as text.
    QString state()
    {
        QStringList rows;
        for (const QString &sql :
             {QStringLiteral("SELECT ClassID, AttendChargeOn, Cost, ChargePerSession FROM Classes "
                             "ORDER BY ClassID"),
              QStringLiteral("SELECT P.BookingID, A.[Session], Sum(P.ChargeAmount), "
                             "Sum(P.ChargeGST) FROM Payments AS P LEFT JOIN Attend AS A ON "
                             "A.AttendanceID = P.AttendanceID GROUP BY P.BookingID, A.[Session] "
                             "ORDER BY P.BookingID, A.[Session]"),
              QStringLiteral("SELECT ProgramID, Mode, ClassID FROM ModeReset")}) {
            jet::Recordset rs(Global::DbConnection(), sql);
            for (; !rs.eof(); rs.moveNext()) {
                QStringList row;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    row << rs.value(i).toString();
                rows << row.join(QLatin1Char('|'));
            }
        }
        return rows.join(QLatin1Char('\n'));
    }

    // The classes of the program reset to "Attendance".
    int classesReset()
    {
        return count(QStringLiteral("SELECT * FROM Classes WHERE ProgramID = %1 AND "
                                    "AttendChargeOn = 'Attendance' AND Cost = 0")
                         .arg(program));
    }

    // A copy of the file (the data file unless given) as it is now; the program's
    // connection is closed first (nothing of the process opens the file in use).
    QString copyOfFile(const QString &name, const QString &from = {})
    {
        Global::DropDbConnection();
        const QString file = dir.file(name);
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(from.isEmpty() ? dataFile : from, file));
        return file;
    }
    static void openDataFile(const QString &file)
    {
        Global::DropDbConnection();
        Global::DbConnection().open(jet::connectionStringFor(file));
    }

    // The link's requests from each write transaction's beginning to the next one's, and of
    // them those under the write lock (what the others wait for), of `run` on a copy of
    // `before` over a link whose every request takes a few ms; `whole` is what the file
    // comes to.
    using Counts = std::pair<jet::LinkCounts, jet::LinkCounts>;
    std::vector<Counts>
    overSlowLink(const QString &before, const std::function<void()> &run, QString &whole,
                 std::chrono::milliseconds request = std::chrono::milliseconds(6))
    {
        jet::SlowLink link;
        {
            jet::OverSlowLink over(link);
            openDataFile(copyOfFile(QStringLiteral("slow.mdb"), before));
        }
        // The link is found slow by the connection's first reads.
        link.setDelays({.read = request, .write = request, .sync = request, .lock = request});
        count(QStringLiteral("SELECT * FROM ModeReset"));
        std::vector<Counts> transactions;
        std::pair<jet::SlowLink *, std::vector<Counts> *> watched{&link, &transactions};
        const auto onStatement = [](unsigned, void *watching, void *statement, void *) {
            if (QByteArray(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)))
                    .startsWith("BEGIN IMMEDIATE")) {
                auto *w = static_cast<decltype(watched) *>(watching);
                w->second->push_back({w->first->takeCounts(), w->first->takeWriteLockCounts()});
            }
            return 0;
        };
        sqlite3 *handle = Global::DbConnection().handle();
        link.takeWriteLockCounts();
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, onStatement, &watched);
        run();
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        transactions.push_back({link.takeCounts(), link.takeWriteLockCounts()});
        link.setDelays({});
        whole = state();
        openDataFile(dataFile);
        return transactions;
    }

    qint32 program = 0;
    qint32 elsewhere = 0;
    QList<qint32> classes;
};

// In groups of classes a reset leaves the classes and every ledger as one whole transaction
// would, and no transaction of it runs more statements in a bigger program: each holds the
// file for its group, not for the program.
TEST_F(ProgramWritesTest, EachGroupHoldsTheFileForItsClassesAloneAndTheResultIsTheWholeOnes)
{
    const struct
    {
        int classes;
        int perTransaction;
    } cases[] = {{4, 2}, {16, 2}, {16, 5}, {16, 100}};
    QMap<int, int> mostByGroup; // the most statements of a transaction, by group size
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 classes, %2 a transaction")
                         .arg(c.classes)
                         .arg(c.perTransaction)
                         .toStdString());
        openDataFile(dataFile);
        exec(QStringLiteral("DELETE FROM Payments"));
        exec(QStringLiteral("DELETE FROM Attend"));
        exec(QStringLiteral("DELETE FROM Bookings"));
        exec(QStringLiteral("DELETE FROM Classes WHERE ProgramID = %1").arg(program));
        classes.clear();
        addClasses(c.classes);
        const QString before = copyOfFile(QStringLiteral("before.mdb"));

        // The same reset in one group, on a copy: what the groups must come to.
        openDataFile(copyOfFile(QStringLiteral("whole.mdb")));
        programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"), 1000);
        const QString whole = state();

        openDataFile(before);
        count(QStringLiteral("SELECT * FROM ModeReset")); // the file's structure read first
        {
            StatementsPerTransaction statements;
            programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"),
                                               c.perTransaction);
            // The beginning and one transaction a group (the last also ends the reset).
            EXPECT_EQ(statements.counts.size(),
                      1 + (c.classes + c.perTransaction - 1) / c.perTransaction)
                << statements.counts.size();
            const int most =
                *std::max_element(statements.counts.cbegin(), statements.counts.cend());
            if (c.perTransaction < c.classes) {
                if (!mostByGroup.contains(c.perTransaction))
                    mostByGroup[c.perTransaction] = most;
                EXPECT_LE(most, mostByGroup[c.perTransaction]) << "grew with the program";
                EXPECT_LE(most, 20 + 2 * c.perTransaction);
            }
        }
        EXPECT_EQ(state(), whole);
        EXPECT_EQ(value(QStringLiteral("SELECT AttendChargeOn FROM Classes WHERE ClassID = %1")
                            .arg(elsewhere))
                      .toString(),
                  "Enrolment");
    }
    openDataFile(dataFile);
}

// Over a slow link each group of a charge-mode reset or a re-pricing fetches the pages of its
// classes' bookings, their sessions and their ledger rows side by side, a level of the
// b-trees at a time: a group whose rows lie on many pages costs a few round trips, not one a
// page, and the program comes to what it does on a quick link. Bounded by the round trips,
// not by their time.
TEST_F(ProgramWritesTest, EachGroupOverASlowLinkFetchesItsPagesSideBySide)
{
    for (int i = 0; i < 12; ++i)
        classes << addClass(program, QStringLiteral("Level %1").arg(i + 1), QStringLiteral("Monday"),
                            16, 30, vb::Currency(80), 10, 0,
                            i % 2 ? QStringLiteral("Enrolment") : QStringLiteral("Attendance"));
    const qint32 student = addStudent(QStringLiteral("Sam"), QStringLiteral("Fish"));
    // Every tenth of 480 bookings is one of the program's (four a class), the others another
    // program's between them, each with wide notes (two to a page); six marked sessions of
    // every booking, a session's rows of all the bookings together; a wide ledger row for
    // each booking and each marked session of the program's.
    runSqlite(QStringLiteral(
                  "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 480) "
                  "INSERT INTO Bookings (StudentID, ClassID, Status, Notes) SELECT %1, CASE WHEN "
                  "k % 10 = 0 THEN %2 + (k / 10) % 12 ELSE %3 END, 'Confirmed', "
                  "hex(zeroblob(900)) FROM n; "
                  "WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 6) "
                  "INSERT INTO Attend (BKID, [Session], StudentID, Status) SELECT B.BookingID, "
                  "s.v, %1, CASE WHEN s.v % 3 = 0 THEN 'DNA' ELSE 'Attended' END FROM s CROSS "
                  "JOIN Bookings AS B ORDER BY s.v, B.BookingID; "
                  "INSERT INTO Payments (BookingID, SID, ChargeAmount, ChargeGST, Type, "
                  "AttendanceID, Notes) SELECT BookingID, %1, 80, 8, 'C', 0, hex(zeroblob(900)) "
                  "FROM Bookings; "
                  "INSERT INTO Payments (BookingID, SID, ChargeAmount, ChargeGST, Type, "
                  "AttendanceID, Notes) SELECT A.BKID, %1, 8, 0.8, 'C', A.AttendanceID, "
                  "hex(zeroblob(900)) FROM Attend AS A INNER JOIN Bookings AS B ON B.BookingID = "
                  "A.BKID WHERE B.ClassID <> %3 ORDER BY A.AttendanceID;")
                  .arg(student)
                  .arg(classes.first())
                  .arg(elsewhere)
                  .toUtf8());
    ASSERT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID IN (SELECT ClassID FROM "
                                   "Classes WHERE ProgramID = %1)")
                        .arg(program)),
              48);
    const QString before = copyOfFile(QStringLiteral("before.mdb"));
    // The charge-mode reset and the re-pricing of the program, three classes a group; the
    // reset's first transaction is its mark.
    const struct
    {
        const char *what;
        std::function<void()> run;
        size_t firstGroup; // the transactions before the groups, the reads before them one
    } cases[] = {
        {"reset",
         [&] { programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"), 3); }, 2},
        {"re-pricing", [&] { imodClasses::ResetProgramClassPrices(program, vb::Currency(95), 0, 3); },
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        openDataFile(copyOfFile(QStringLiteral("quick.mdb"), before));
        c.run();
        const QString whole = state();

        QString slow;
        const auto transactions = overSlowLink(before, c.run, slow);
        EXPECT_EQ(slow, whole);

        // Four groups.
        ASSERT_EQ(transactions.size(), c.firstGroup + 4);
        for (size_t group = c.firstGroup; group < transactions.size(); ++group) {
            SCOPED_TRACE(group - c.firstGroup + 1);
            const auto &[counts, underLock] = transactions[group];
            EXPECT_GE(counts.reads, 40) << "a group whose rows lie on many pages";
            // The b-trees' levels of the classes, of their bookings, and of the bookings'
            // sessions and ledger rows, side by side; the first group also looks up the
            // trees' roots and learns the tables' trees, once a connection. One a page before.
            EXPECT_LE(counts.readRounds, group == c.firstGroup ? 40 : 10)
                << counts.reads << " reads";
            // Those reads, the lock's requests, the journal's and the file's writes and
            // their syncs (13 here, where 60): the round trips the write waits for. Its hold's
            // marks go beside them, moved by its beat as often as the group's time allows.
            if (group > c.firstGroup)
                EXPECT_LE(underLock.ownRounds, 20) << underLock.reads << " reads";
        }
    }
}

// The same where each booking is a student of its own with a long ledger: a group's new
// ledger rows take their payers' names from the students' rows and go to each student's
// entries in the ledger, a page of their own for every student of the group; those pages
// come side by side with the bookings', not one request each under the write lock.
TEST_F(ProgramWritesTest, EachGroupOverASlowLinkFetchesItsStudentsPagesSideBySide)
{
    addClassesOfStudentsWithLongLedgers();
    ASSERT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID IN (SELECT ClassID FROM "
                                   "Classes WHERE ProgramID = %1)")
                        .arg(program)),
              48);
    const QString before = copyOfFile(QStringLiteral("before.mdb"));
    const struct
    {
        const char *what;
        std::function<void()> run;
        size_t firstGroup; // the transactions before the groups
    } cases[] = {
        {"reset",
         [&] { programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"), 3); }, 2},
        {"re-pricing", [&] { imodClasses::ResetProgramClassPrices(program, vb::Currency(95), 0, 3); },
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        openDataFile(copyOfFile(QStringLiteral("quick.mdb"), before));
        c.run();
        const QString whole = state();
        openDataFile(dataFile);

        QString slow;
        const auto transactions = overSlowLink(before, c.run, slow);
        EXPECT_EQ(slow, whole);
        ASSERT_EQ(transactions.size(), c.firstGroup + 4);
        for (size_t group = c.firstGroup + 1; group < transactions.size(); ++group) {
            SCOPED_TRACE(group - c.firstGroup + 1);
            const auto &underLock = transactions[group].second;
            // The walks side by side, the lock's requests, the journal's and the file's
            // writes and their syncs; a request more for each of the group's twelve
            // students before. Those the write waits for (its hold's marks go beside them).
            EXPECT_LE(underLock.ownRounds, 20) << underLock.reads << " reads";
        }
    }
}

// A reset's group writes its classes' new ledger rows with one statement a class, rows from
// a query of the class's bookings whose time, date, method, receipt and session are every
// row's: over a slow link the ways down the ledger's indexes by those values come side by
// side with its table's, not one index after the other, a level a round trip, under the
// write lock. Counted for the reset's first group, whose pages nothing before it fetched.
TEST_F(ProgramWritesTest, AGroupsNewLedgerRowsGoDownTheLedgersIndexesSideBySide)
{
    addClassesOfStudentsWithLongLedgers();
    const QString before = copyOfFile(QStringLiteral("before.mdb"));
    const auto reset = [&] {
        programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"), 3);
    };
    openDataFile(copyOfFile(QStringLiteral("quick.mdb"), before));
    reset();
    const QString whole = state();
    openDataFile(dataFile);

    QString slow;
    const auto transactions = overSlowLink(before, reset, slow);
    EXPECT_EQ(slow, whole);
    constexpr size_t FirstGroup = 2; // after the reads before it and the reset's mark
    ASSERT_EQ(transactions.size(), FirstGroup + 4);
    const jet::LinkCounts &underLock = transactions[FirstGroup].second;
    // The fetch of the group's pages in its three steps (each a level a round trip), the
    // group's own look-ups (the program's classes, their bookings, the tax code, the days),
    // the ledger's trees walked together: 14, where 21 (its time, method, date and receipt
    // indexes one after the other, a level at a time).
    EXPECT_LE(underLock.readRounds, 14) << underLock.reads << " reads";
}

// Over a link where one class already holds the file longer than a group aims at, a reset
// sized by time still takes more classes a group: a group's requests under the write lock
// are as many for four classes as for one (its pages fetched side by side), so each class
// a group of its own paid the group's fixed cost again. Bounded by the requests, not their
// time: the groups are fewer than the classes, none asks for more round trips under the
// write lock than a group of one class, and the program comes to what a quick link makes.
TEST_F(ProgramWritesTest, AGroupOverASlowLinkGrowsPastOneClassWhileItsHoldStaysBounded)
{
    addClassesOfStudentsWithLongLedgers();
    const QString before = copyOfFile(QStringLiteral("before.mdb"));
    const auto reset = [&] {
        programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"),
                                           programrules::ClassesResetPerTransaction);
    };
    openDataFile(copyOfFile(QStringLiteral("quick.mdb"), before));
    reset();
    const QString whole = state();
    openDataFile(dataFile);

    // 30 ms a request: a group of one class holds the file over half a second.
    QString slow;
    const auto transactions = overSlowLink(before, reset, slow, std::chrono::milliseconds(30));
    EXPECT_EQ(slow, whole);
    constexpr size_t FirstGroup = 2; // after the reads before it and the reset's mark
    ASSERT_GT(transactions.size(), FirstGroup);
    // How far the groups grow depends on the times measured, which a busy machine stretches
    // (6 groups on a quiet one, 9 seen at load 68); a group a class would be 12.
    const size_t groups = transactions.size() - FirstGroup;
    EXPECT_LT(groups, size_t(classes.size())) << "a group a class";
    for (size_t group = FirstGroup; group < transactions.size(); ++group) {
        SCOPED_TRACE(group - FirstGroup + 1);
        const auto &underLock = transactions[group].second;
        // The first groups also learn the tables' trees, the first class of either charge
        // mode (18 and 17 round trips for one class and two); later ones 10-13. Those the
        // write waits for: its hold's marks go beside them, moved by its beat as often as the
        // group's time allows.
        EXPECT_LE(underLock.ownRounds, group < FirstGroup + 2 ? 32 : 16)
            << underLock.reads << " reads, " << underLock.writes << " writes";
    }
}

// The reset killed at moments spread over the whole of it, each in a child process of its
// own: the file it leaves is reset whole, not at all, or marked unfinished, which the next
// run of the reset or finishing it (taken in turn) makes whole.
TEST_F(ProgramWritesTest, AResetKilledAnywhereEndsWholeByItsNextRunOrItsFinish)
{
    addClasses(6);
    using ovix::test::CountedStatements;
    CountedStatements counted;
    const QString before = copyOfFile(QStringLiteral("before.mdb"));
    openDataFile(before);
    const QString untouched = state();
    openDataFile(copyOfFile(QStringLiteral("clean.mdb")));
    CountedStatements::count = 0;
    programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"), 2);
    const qint64 statements = CountedStatements::count;
    const QString whole = state();
    Global::DropDbConnection();

    QStringList files;
    for (qint64 moment = 1; moment <= statements; moment += std::max<qint64>(1, statements / 20)) {
        files << copyOfFile(QStringLiteral("killed%1.mdb").arg(moment), before);
        const pid_t child = ::fork();
        if (child == 0) {
            openDataFile(files.last());
            CountedStatements::count = 0;
            CountedStatements::killAt = moment;
            programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"), 2);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << moment;
    }
    int unfinished = 0;
    for (const QString &file : files) {
        SCOPED_TRACE(qPrintable(file));
        openDataFile(file);
        const QList<programrules::UnfinishedModeReset> resets =
            programrules::UnfinishedModeResets();
        ASSERT_LE(resets.size(), 1);
        if (resets.isEmpty()) {
            const QString now = state();
            EXPECT_TRUE(now == untouched || now == whole) << qPrintable(now);
            continue;
        }
        EXPECT_EQ(resets[0].programId, program);
        EXPECT_EQ(resets[0].mode, "Attendance");
        EXPECT_EQ(resets[0].classes, 6);
        EXPECT_LT(resets[0].classesDone, 6);
        if (++unfinished % 2 == 1)
            programrules::FinishModeReset(program, 2);
        else
            programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"));
        EXPECT_EQ(state(), whole);
    }
    EXPECT_GE(unfinished, 4);
    openDataFile(dataFile);
}

// A reset stopped by a failure after some groups keeps them and stays marked: the Programs
// window offers it when it opens (No leaves it for later, Yes finishes it), and a reset of
// the program that another job runs is neither offered nor begun again.
TEST_F(ProgramWritesTest, AResetStoppedPartWayIsOfferedWhenTheWindowOpensAndFinished)
{
    addClasses(4);
    const QString before = copyOfFile(QStringLiteral("before.mdb"));
    openDataFile(dataFile);
    programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"), 1);
    const QString whole = state();
    openDataFile(before);

    runSqlite("CREATE TRIGGER refuse BEFORE UPDATE ON Classes WHEN OLD.Description = 'Level 3' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_ANY_THROW(programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"), 1));
    runSqlite("DROP TRIGGER refuse;");
    EXPECT_EQ(classesReset(), 2);
    {
        // Running here (as a job of another window would): not offered, not begun again.
        std::optional<programrules::ModeReset> running = programrules::ModeReset::resume(program);
        EXPECT_TRUE(programrules::UnfinishedModeResets().isEmpty());
        Global::DbTransaction transaction;
        EXPECT_THROW(programrules::ModeReset(program, QStringLiteral("Attendance")),
                     programrules::ModeResetTakenOver);
    }

    for (const bool finish : {false, true}) {
        const int boxes = int(script->shown().size());
        script->answer(finish ? ui::vbYes : ui::vbNo);
        if (finish)
            script->answer(ui::vbOK);
        auto *w = ui::Forms::shared<frmPrograms>();
        w->showForm();
        flush();
        ASSERT_EQ(script->shown().size(), boxes + (finish ? 2 : 1));
        EXPECT_EQ(script->shown()[boxes].title, "Reset Class Charge Mode");
        EXPECT_TRUE(script->shown()[boxes].text.startsWith(
            QStringLiteral("The reset of the classes of the program \"Autumn\" to be charged by "
                           "Attendance was not finished: 2 of its 4 classes have been reset, the "
                           "last on ")))
            << qPrintable(script->shown()[boxes].text);
        if (finish) {
            EXPECT_EQ(script->shown()[boxes + 1].text,
                      "The classes of the program \"Autumn\" are now charged by Attendance.");
        }
        w->unload();
        flush();
        EXPECT_EQ(classesReset(), finish ? 4 : 2);
    }
    EXPECT_EQ(state(), whole);
    openDataFile(dataFile);
}

// Fix All Dates a group of classes a transaction: each transaction runs the statements of
// its group alone, whatever the size of the program, and the classes come to the same
// dates as in one; a failure keeps the groups before it, tells them by number, and a run
// after it dates the rest.
TEST_F(ProgramWritesTest, FixAllDatesHoldsTheFileForAGroupAndTellsWhatAFailureLeft)
{
    const QString dates =
        QStringLiteral("SELECT ClassID, StartDate, EndDate FROM Classes ORDER BY ClassID");
    const auto datesNow = [&] {
        QStringList rows;
        jet::Recordset rs(Global::DbConnection(), dates);
        for (; !rs.eof(); rs.moveNext())
            rows << rs.value(0).toString() + QLatin1Char('|') + rs.value(1).toString() +
                        QLatin1Char('|') + rs.value(2).toString();
        return rows.join(QLatin1Char('\n'));
    };
    QMap<int, int> mostByGroup;
    for (const int classCount : {4, 12}) {
        SCOPED_TRACE(classCount);
        exec(QStringLiteral("DELETE FROM Classes WHERE ProgramID = %1").arg(program));
        const QStringList days = {QStringLiteral("Monday"), QStringLiteral("Mon/Wed"),
                                  QStringLiteral("Other")};
        for (int i = 0; i < classCount; ++i)
            addClass(program, QStringLiteral("Level %1").arg(i + 1), days[i % days.size()]);
        exec(QStringLiteral("UPDATE Classes SET StartDate = #2026-01-01#, EndDate = #2026-01-02#"));
        const QDate start(2026, 2, 5), end(2026, 3, 20);
        ASSERT_EQ(programrules::FixAllClassDates(program, start, end, 1000), classCount);
        const QString whole = datesNow();
        exec(QStringLiteral("UPDATE Classes SET StartDate = #2026-01-01#, EndDate = #2026-01-02#"));
        StatementsPerTransaction statements;
        ASSERT_EQ(programrules::FixAllClassDates(program, start, end, 3), classCount);
        EXPECT_EQ(statements.counts.size(), (classCount + 2) / 3);
        const int most = *std::max_element(statements.counts.cbegin(), statements.counts.cend());
        if (!mostByGroup.contains(3))
            mostByGroup[3] = most;
        EXPECT_LE(most, mostByGroup[3]) << "grew with the program";
        EXPECT_EQ(datesNow(), whole);
    }
    exec(QStringLiteral("UPDATE Classes SET StartDate = #2026-01-01#, EndDate = #2026-01-02#"));
    runSqlite("CREATE TRIGGER refuse BEFORE UPDATE ON Classes WHEN OLD.Description = 'Level 5' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    int updated = -1;
    EXPECT_ANY_THROW(programrules::FixAllClassDates(program, QDate(2026, 2, 5), QDate(2026, 3, 20),
                                                    2, &updated));
    EXPECT_EQ(updated, 4);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE StartDate = #2026-01-01#")), 9);
}

// A program deleted a group of classes a transaction: no transaction runs more statements in
// a bigger program, and every class goes with its bookings, their payments and its links. A
// deletion stopped by a failure leaves the program with the classes it had not reached, each
// whole, and deleting it again ends it.
TEST_F(ProgramWritesTest, ADeletionHoldsTheFileForAGroupAndLeavesNoClassHalfDeleted)
{
    const qint32 instructor = addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const auto fill = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const qint32 cls = addClass(program, QStringLiteral("Level %1").arg(i + 1));
            linkInstructor(cls, instructor);
            const qint32 booking =
                addBooking(cls, addStudent(QStringLiteral("Sam"), QStringLiteral("Fish")));
            exec(QStringLiteral("INSERT INTO Payments (BookingID, ChargeAmount) VALUES (%1, 10)")
                     .arg(booking));
        }
    };
    // Rows that hang on nothing, and what is left of the program.
    const auto left = [&] {
        return QList<int>{
            count(QStringLiteral("SELECT * FROM Payments WHERE BookingID NOT IN (SELECT BookingID "
                                 "FROM Bookings)")),
            count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID NOT IN (SELECT ClassID FROM "
                                 "Classes)")),
            count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID NOT IN (SELECT "
                                 "ClassID FROM Classes)")),
            count(QStringLiteral("SELECT * FROM Programs WHERE ProgramID = %1").arg(program)),
            count(QStringLiteral("SELECT * FROM Classes WHERE ProgramID = %1").arg(program))};
    };
    QList<int> most;
    for (const int classCount : {4, 12}) {
        SCOPED_TRACE(classCount);
        program = addProgram(QStringLiteral("Term %1").arg(classCount));
        fill(classCount);
        StatementsPerTransaction statements;
        ASSERT_EQ(imodPrograms::DeleteProgramCascade(program, std::nullopt, 3), 0);
        EXPECT_EQ(statements.counts.size(), (classCount + 2) / 3);
        most << *std::max_element(statements.counts.cbegin(), statements.counts.cend());
        EXPECT_EQ(left(), QList<int>({0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(most[1], most[0]) << "grew with the program";
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE ClassID = %1").arg(elsewhere)), 1);

    program = addProgram(QStringLiteral("Term 5"));
    fill(5);
    block(QStringLiteral("Programs"), QStringLiteral("DELETE"));
    EXPECT_NE(imodPrograms::DeleteProgramCascade(program, std::nullopt, 2), 0);
    EXPECT_EQ(left(), QList<int>({0, 0, 0, 1, 1}));
    runSqlite("DROP TRIGGER BlockProgramsDELETE;");
    EXPECT_EQ(imodPrograms::DeleteProgramCascade(program), 0);
    EXPECT_EQ(left(), QList<int>({0, 0, 0, 0, 0}));
}

// A booking made in (or moved into) a class the deletion had not reached yet, by another
// workstation between its groups, is not deleted with the program: the deletion stops before
// that class, keeping it, its bookings and their payments, and the program; run again, it
// ends.
TEST_F(ProgramWritesTest, ADeletionKeepsABookingMadeInAClassItHadNotReached)
{
    QList<qint32> classes;
    for (int i = 0; i < 3; ++i) {
        classes << addClass(program, QStringLiteral("Level %1").arg(i + 1));
        addBooking(classes.last(), addStudent(QStringLiteral("Sam"), QStringLiteral("Fish")));
    }
    const qint32 late = addStudent(QStringLiteral("Late"), QStringLiteral("Comer"));
    // The booking and its payment arrive as the first group commits, as if saved between
    // the groups.
    runSqlite(QStringLiteral("CREATE TRIGGER arrives AFTER DELETE ON Classes WHEN OLD.ClassID = "
                             "%1 BEGIN INSERT INTO Bookings (StudentID, ClassID, Status) VALUES "
                             "(%2, %3, 'Confirmed'); INSERT INTO Payments (BookingID, Amount) "
                             "VALUES (last_insert_rowid(), 50); END;")
                  .arg(classes[0])
                  .arg(late)
                  .arg(classes[2])
                  .toUtf8());
    imodPrograms::ProgramDeletionDone done;
    EXPECT_EQ(imodPrograms::DeleteProgramCascade(program, 3, 1, &done),
              imodPrograms::ProgramBookingsArrived);
    EXPECT_EQ(done.classesDeleted, 2);
    EXPECT_EQ(done.classesBefore, 3);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE ProgramID = %1").arg(program)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID = %1").arg(classes[2])),
              2);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID IN (SELECT BookingID "
                                   "FROM Bookings WHERE StudentID = %1)")
                        .arg(late)),
              1);
    runSqlite("DROP TRIGGER arrives;");
    EXPECT_EQ(imodPrograms::DeleteProgramCascade(program), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Programs WHERE ProgramID = %1").arg(program)), 0);
}

// A deletion meets another workstation's ledger row on a booking of a class it has not reached
// yet, written between its groups: a payment taken there (a receipt given) stops it before that
// class, which keeps the booking, the payment and the rest with the program until the deletion
// is run again; a charge there, or a payment on another program's booking, does not.
TEST_F(ProgramWritesTest, ADeletionStopsBeforeAClassWhoseBookingWasPaidSinceItBegan)
{
    const struct
    {
        const char *name;
        bool ownBooking; // on the program's last class, else on another program's booking
        const char *chargeFor;
        int result;
        int classesLeft;
    } cases[] = {{"paid", true, "Payment", imodPrograms::ProgramPaymentsArrived, 1},
                 {"charged", true, "Session", 0, 0},
                 {"paid elsewhere", false, "Payment", 0, 0}};
    const qint32 away =
        addBooking(elsewhere, addStudent(QStringLiteral("Ann"), QStringLiteral("Away")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        program = addProgram(QStringLiteral("Term %1").arg(QLatin1String(c.name)));
        QList<qint32> classes, bookings;
        for (int i = 0; i < 3; ++i) {
            classes << addClass(program, QStringLiteral("Level %1").arg(i + 1));
            bookings << addBooking(classes.last(),
                                   addStudent(QStringLiteral("Sam"), QStringLiteral("Fish")));
            chargeEnrolment(bookings.last(), vb::Currency(80));
        }
        const qint32 on = c.ownBooking ? bookings[2] : away;
        const QString row =
            QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, ChargeAmount, Type, "
                           "ReceiptNo, ChargeFor, WrittenBy) SELECT BookingID, StudentID, %1, %2, "
                           "'%3', '%4', '%5', '%5' FROM Bookings WHERE BookingID = %6")
                .arg(c.chargeFor == QLatin1String("Payment") ? 50 : 0)
                .arg(c.chargeFor == QLatin1String("Payment") ? 0 : 20)
                .arg(c.chargeFor == QLatin1String("Payment") ? QLatin1String("P")
                                                             : QLatin1String("C"))
                .arg(QStringLiteral("R-%1").arg(QLatin1String(c.name)), QLatin1String(c.chargeFor))
                .arg(on);
        imodPrograms::ProgramDeletionDone done;
        int result = -99;
        {
            // Another workstation's row, committed as the second group is about to begin.
            ovix::test::BeforeTransaction between(2, [&] { execElsewhere(row); });
            result = imodPrograms::DeleteProgramCascade(program, 3, 1, &done);
            ASSERT_TRUE(between.ran);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(done.classesBefore, 3);
        EXPECT_EQ(done.classesDeleted, 3 - c.classesLeft);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE ProgramID = %1").arg(program)),
                  c.classesLeft);
        const int rowStands =
            count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = 'R-%1' AND BookingID = "
                                 "%2 AND BookingID IN (SELECT BookingID FROM Bookings)")
                      .arg(QLatin1String(c.name))
                      .arg(on));
        EXPECT_EQ(rowStands, c.ownBooking && c.result == 0 ? 0 : 1);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID <> 0 AND BookingID "
                                       "NOT IN (SELECT BookingID FROM Bookings)")),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID NOT IN (SELECT "
                                       "ClassID FROM Classes)")),
                  0);
        // Run again, it is the user's to delete as it stands now.
        if (c.result != 0)
            EXPECT_EQ(imodPrograms::DeleteProgramCascade(program), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Programs WHERE ProgramID = %1").arg(program)),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE ProgramID = %1").arg(program)),
                  0);
    }
}

// A reset of the charge mode or a re-pricing stopped part-way by a failure, a student moved
// (out of a class done into one not reached, or the other way), then the action run again:
// the program and every ledger come to what the move and then the whole action make of
// them, the moved enrolment settled once, by the class it ended in.
TEST_F(ProgramWritesTest, AResetOrRepricingRunAgainAfterAStopAndAMoveSettlesTheMovedStudentOnce)
{
    addClasses(4);
    const auto enrolled = [&](qint32 cls) {
        return value(QStringLiteral("SELECT BookingID FROM Bookings WHERE ClassID = %1 AND Status "
                                    "= 'Confirmed'")
                         .arg(cls))
            .toInt();
    };
    const struct
    {
        const char *name;
        std::function<void(int perTransaction)> run;
        bool toldStop; // the stop is told in a box
    } actions[] = {
        {"reset",
         [&](int perTransaction) {
             try {
                 programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"),
                                                    perTransaction);
             } catch (...) {
             }
         },
         false},
        {"re-pricing",
         [&](int perTransaction) {
             imodClasses::ResetProgramClassPrices(program, vb::Currency(120), 0, perTransaction);
         },
         true},
    };
    // Levels 1 and 2 are done when Level 3 refuses; Level 4 is not reached.
    const struct
    {
        const char *name;
        int from, to;
    } moves[] = {{"from a class done", 0, 3}, {"into a class done", 3, 0}};
    const QString before = copyOfFile(QStringLiteral("before.mdb"));
    const auto move = [&](int from, int to) {
        script->answer(ui::vbOK); // "Student has been successfully moved."
        imodEnrolments::MoveBookingToClass(enrolled(classes[from]), true, classes[to], {},
                                           QString(), 0);
    };
    // With the centre's setting to copy attendance on a move, and without it.
    ovix::test::Restore restore;
    const QVariant copiesAttendance =
        Global::CentreSettings().Settings(int(CentreSettingIds::AllowOverfill));
    restore.undo([copiesAttendance] {
        Global::CentreSettings().setSettings(int(CentreSettingIds::AllowOverfill),
                                             copiesAttendance);
    });
    for (const int copyAttendance : {0, 1})
    for (const auto &a : actions) {
        for (const auto &m : moves) {
            SCOPED_TRACE(QStringLiteral("%1, %2, attendance copied %3")
                             .arg(QLatin1String(a.name), QLatin1String(m.name))
                             .arg(copyAttendance)
                             .toStdString());
            Global::CentreSettings().setSettings(int(CentreSettingIds::AllowOverfill),
                                                 copyAttendance);
            openDataFile(copyOfFile(QStringLiteral("whole.mdb"), before));
            move(m.from, m.to);
            a.run(1000);
            const QString whole = state();

            openDataFile(copyOfFile(QStringLiteral("stopped.mdb"), before));
            runSqlite("CREATE TRIGGER refuse BEFORE UPDATE ON Classes WHEN OLD.Description = "
                      "'Level 3' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
            if (a.toldStop)
                script->answer(ui::vbOK); // "Price Reset Error"
            a.run(1);
            runSqlite("DROP TRIGGER refuse;");
            ASSERT_NE(state(), whole) << "not stopped";
            const qint32 moved = enrolled(classes[m.from]);
            move(m.from, m.to);
            ASSERT_EQ(value(QStringLiteral("SELECT Status FROM Bookings WHERE BookingID = %1")
                                .arg(moved))
                          .toString(),
                      "Moved");
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM Attend WHERE BKID = (SELECT "
                                           "Max(BookingID) FROM Bookings)")),
                      3 * copyAttendance);
            a.run(1);
            EXPECT_EQ(state(), whole);
            EXPECT_EQ(script->pending(), 0);
        }
    }
    openDataFile(dataFile);
}

// A booking moved, between the groups of a program's deletion, out of a class it had not
// reached into another program goes on there with every row of its ledger, and the deletion
// ends; one moved into a class not reached stops the deletion before that class, as a booking
// made there does.
TEST_F(ProgramWritesTest, ADeletionLeavesABookingMovedOutOfItAndStopsForOneMovedIn)
{
    const struct
    {
        const char *name;
        bool out; // into the other program's class, else into the program's third class
        int result;
        int classesLeft;
    } cases[] = {{"moved out", true, 0, 0},
                 {"moved in", false, imodPrograms::ProgramBookingsArrived, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        program = addProgram(QStringLiteral("Term %1").arg(QLatin1String(c.name)));
        QList<qint32> classes, students, bookings;
        for (int i = 0; i < 3; ++i) {
            classes << addClass(program, QStringLiteral("Level %1").arg(i + 1));
            students << addStudent(QStringLiteral("Sam"), QStringLiteral("Fish"));
            bookings << addBooking(classes.last(), students.last());
            exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, ChargeAmount) SELECT "
                                "BookingID, StudentID, 80 FROM Bookings WHERE BookingID = %1")
                     .arg(bookings.last()));
        }
        // The second class's booking moves as the first group commits, as if another
        // workstation moved it between the groups: a booking anew, its rows carried to it.
        const qint32 target = c.out ? elsewhere : classes[2];
        runSqlite(QStringLiteral(
                      "CREATE TRIGGER moves AFTER DELETE ON Classes WHEN OLD.ClassID = %1 BEGIN "
                      "INSERT INTO Bookings (StudentID, ClassID, Status) SELECT StudentID, %2, "
                      "Status FROM Bookings WHERE BookingID = %3; UPDATE Payments SET "
                      "BookingID = last_insert_rowid() WHERE BookingID = %3; UPDATE Bookings "
                      "SET Status = 'Moved' WHERE BookingID = %3; END;")
                      .arg(classes[0])
                      .arg(target)
                      .arg(bookings[1])
                      .toUtf8());
        EXPECT_EQ(imodPrograms::DeleteProgramCascade(program, 3, 1), c.result);
        runSqlite("DROP TRIGGER moves;");
        const qint32 movedTo =
            value(QStringLiteral("SELECT BookingID FROM Bookings WHERE ClassID = %1 AND "
                                 "StudentID = %2")
                      .arg(target)
                      .arg(students[1]))
                .toInt();
        ASSERT_NE(movedTo, 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1 AND "
                                       "ChargeAmount = 80")
                            .arg(movedTo)),
                  1);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE ProgramID = %1").arg(program)),
                  c.classesLeft);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID NOT IN (SELECT "
                                       "BookingID FROM Bookings)")),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID NOT IN (SELECT "
                                       "ClassID FROM Classes)")),
                  0);
        if (c.result != 0)
            EXPECT_EQ(imodPrograms::DeleteProgramCascade(program), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Programs WHERE ProgramID = %1").arg(program)),
                  0);
    }
}

// A class added to the program while a reset of the charge mode, a re-pricing or Fix All
// Dates runs (another workstation's, saved as the first group commits) is reached by a later
// group: the program ends with no class left as it was.
TEST_F(ProgramWritesTest, AClassAddedBetweenTheGroupsIsWrittenAsTheOthersAre)
{
    addClasses(3);
    const struct
    {
        const char *name;
        std::function<void()> run;
        const char *columns; // what it writes of a class
    } actions[] = {
        {"reset",
         [&] { programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"), 1); },
         "AttendChargeOn, Cost, ChargePerSession"},
        {"re-pricing",
         [&] {
             EXPECT_EQ(imodClasses::ResetProgramClassPrices(program, vb::Currency(120), 0, 1), 1);
         },
         "Cost, ChargePerSession"},
        {"Fix All Dates",
         [&] {
             programrules::FixAllClassDates(program, QDate(2026, 2, 5), QDate(2026, 3, 20), 1);
         },
         "StartDate, EndDate"},
    };
    const QString before = copyOfFile(QStringLiteral("before.mdb"));
    for (const auto &a : actions) {
        SCOPED_TRACE(a.name);
        openDataFile(copyOfFile(QStringLiteral("added.mdb"), before));
        // As the first class, Level 1, is written: a class like it, dated and priced apart.
        runSqlite(QStringLiteral("CREATE TRIGGER added AFTER UPDATE ON Classes WHEN NEW.ClassID = "
                                 "%1 AND NOT EXISTS (SELECT * FROM Classes WHERE Description = "
                                 "'Late') BEGIN INSERT INTO Classes (ProgramID, Description, "
                                 "[Day], Cost, ChargePerSession, AttendChargeOn, StartDate, "
                                 "EndDate) VALUES (%2, 'Late', 'Monday', 80, 0, 'Enrolment', "
                                 "'2026-01-01', '2026-01-02'); END;")
                      .arg(classes[0])
                      .arg(program)
                      .toUtf8());
        a.run();
        runSqlite("DROP TRIGGER added;");
        const qint32 late =
            value(QStringLiteral("SELECT ClassID FROM Classes WHERE Description = 'Late'")).toInt();
        ASSERT_NE(late, 0);
        const auto written = [&](qint32 cls) {
            QStringList row;
            jet::Recordset rs(Global::DbConnection(),
                              QStringLiteral("SELECT %1 FROM Classes WHERE ClassID = %2")
                                  .arg(QLatin1String(a.columns))
                                  .arg(cls));
            for (int i = 0; i < rs.fieldCount(); ++i)
                row << rs.value(i).toString();
            return row.join(QLatin1Char('|')).toStdString();
        };
        EXPECT_EQ(written(late), written(classes[0]));
    }
    openDataFile(dataFile);
}

// A program deleted a class a transaction while another workstation, between the groups, makes
// bookings in it and elsewhere, moves bookings (its rows carried to a booking anew), pays on
// them, deletes them (their rows kept, a closing row beside them), adds classes to the program
// and moves classes into and out of it; at times the file refuses one of the program's classes
// and the deletion, stopped there, is run again until it ends. Each run deletes only bookings
// the program had as the run began, each with every row it carries and the class it was in;
// every other booking keeps its class and rows, and nothing hangs on a booking or class gone.
// OVIXIAN_DELETION_SEED runs another seed.
TEST_F(ProgramWritesTest, EveryOrderOfChangesBetweenTheGroupsDeletesOnlyWhatTheDeletionFound)
{
    constexpr unsigned OwnSeed = 3;
    ovix::test::Walk walk("OVIXIAN_DELETION_SEED", OwnSeed);
    const unsigned seed = walk.seed();
    // The model: each booking that stands with its class and the rows it carries (their number
    // and their charges, in hundredths), each class with its program, and the rows of
    // bookings deleted elsewhere.
    struct Rows
    {
        int n = 0;
        qint64 cents = 0;
        bool operator==(const Rows &) const = default;
    };
    struct Booking
    {
        qint32 cls = 0, student = 0;
        Rows rows;
    };
    QMap<qint32, Booking> bookings;
    QMap<qint32, qint32> classes; // class -> program
    QMap<qint32, Rows> keptRows;  // rows of bookings deleted elsewhere
    const auto rowsOf = [&](jet::Connection &db, qint32 booking) {
        jet::Recordset rs(db, QStringLiteral("SELECT Count(*), Sum(ChargeAmount) FROM Payments "
                                             "WHERE BookingID = %1")
                                  .arg(booking));
        return Rows{vb::CLng(rs.value(0)),
                    qint64(std::llround(vb::CDbl(vb::Nz(rs.value(1), 0)) * 100))};
    };

    jet::Connection other(jet::connectionStringFor(dataFile));
    other.open();
    const auto lastKey = [&](const char *key, const char *table) {
        return vb::CLng(jet::Recordset(other, QStringLiteral("SELECT Max(%1) FROM %2")
                                                  .arg(QLatin1String(key), QLatin1String(table)))
                            .value(0));
    };
    const auto charge = [&](qint32 booking, int cents) {
        other.execute(QStringLiteral("INSERT INTO Payments (BookingID, SID, ChargeAmount, "
                                     "ChargeGST, Type, AttendanceID) VALUES (%1, %2, %3, 0, 'C', "
                                     "0)")
                          .arg(booking)
                          .arg(bookings[booking].student)
                          .arg(cents / 100.0, 0, 'f', 2));
        ++bookings[booking].rows.n;
        bookings[booking].rows.cents += cents;
    };
    const auto book = [&](qint32 cls) {
        other.execute(QStringLiteral("INSERT INTO Students ([First Name], [Last Name]) VALUES "
                                     "('Kid', 'Walk')"));
        const qint32 student = lastKey("StudentID", "Students");
        other.execute(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) VALUES "
                                     "(%1, %2, 'Confirmed')")
                          .arg(student)
                          .arg(cls));
        const qint32 booking = lastKey("BookingID", "Bookings");
        bookings.insert(booking, {cls, student, {}});
        return booking;
    };
    const auto addClassTo = [&](qint32 programId) {
        other.execute(QStringLiteral("INSERT INTO Classes (ProgramID, Description, [Day]) VALUES "
                                     "(%1, 'Walk', 'Monday')")
                          .arg(programId));
        const qint32 cls = lastKey("ClassID", "Classes");
        classes.insert(cls, programId);
        return cls;
    };
    const auto classesOf = [&](qint32 programId) {
        QList<qint32> of;
        for (auto it = classes.cbegin(); it != classes.cend(); ++it)
            if (it.value() == programId)
                of << it.key();
        return of;
    };

    int changes = 0, stops = 0, arrivals = 0;
    for (int round = 1; round <= 10; ++round) {
        program = addProgram(QStringLiteral("Term %1").arg(round));
        const qint32 kept = addProgram(QStringLiteral("Kept %1").arg(round));
        // What another workstation does, committed before the program's next group begins.
        const auto changeElsewhere = [&]() -> QString {
            other.beginTrans();
            // Picked among the bookings and classes the file holds now: the groups done so far
            // have deleted some.
            const auto keys = [&](const QString &sql) {
                QList<qint32> out;
                for (jet::Recordset rs(other, sql); !rs.eof(); rs.moveNext())
                    out << vb::CLng(rs.value(0));
                return out;
            };
            const QList<qint32> standing = keys(QStringLiteral(
                "SELECT BookingID FROM Bookings WHERE Status = 'Confirmed' ORDER BY BookingID"));
            const QList<qint32> all =
                keys(QStringLiteral("SELECT ClassID FROM Classes ORDER BY ClassID"));
            QString what;
            switch (standing.isEmpty() ? 0 : walk.pick(7)) {
            case 0: {
                const qint32 cls = walk.pickOf(all);
                charge(book(cls), 100 * (1 + walk.pick(90)));
                what = QStringLiteral("booked into class %1").arg(cls);
                break;
            }
            case 1: {
                const qint32 from = walk.pickOf(standing);
                const qint32 to = walk.pickOf(all);
                const Booking moved = bookings.take(from);
                other.execute(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) "
                                             "VALUES (%1, %2, 'Confirmed')")
                                  .arg(moved.student)
                                  .arg(to));
                const qint32 anew = lastKey("BookingID", "Bookings");
                other.execute(QStringLiteral("UPDATE Payments SET BookingID = %1 WHERE BookingID "
                                             "= %2")
                                  .arg(anew)
                                  .arg(from));
                other.execute(QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE "
                                             "BookingID = %1")
                                  .arg(from));
                bookings.insert(from, {moved.cls, moved.student, {}});
                bookings.insert(anew, {to, moved.student, moved.rows});
                what = QStringLiteral("moved booking %1 to class %2 as %3")
                           .arg(from)
                           .arg(to)
                           .arg(anew);
                break;
            }
            case 2: {
                const qint32 paid = walk.pickOf(standing);
                charge(paid, -100 * (1 + walk.pick(50)));
                what = QStringLiteral("paid on booking %1").arg(paid);
                break;
            }
            case 3: {
                const qint32 gone = walk.pickOf(standing);
                const Booking b = bookings.take(gone);
                other.execute(QStringLiteral("INSERT INTO Payments (BookingID, SID, ChargeAmount, "
                                             "ChargeGST, Type, AttendanceID) VALUES (%1, %2, %3, "
                                             "0, 'C', 0)")
                                  .arg(gone)
                                  .arg(b.student)
                                  .arg(-b.rows.cents / 100.0, 0, 'f', 2));
                other.execute(
                    QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(gone));
                keptRows.insert(gone, {b.rows.n + 1, 0});
                what = QStringLiteral("deleted booking %1").arg(gone);
                break;
            }
            case 4: {
                const qint32 cls = addClassTo(program);
                if (walk.pick(2))
                    charge(book(cls), 5000);
                what = QStringLiteral("added class %1 to the program").arg(cls);
                break;
            }
            case 5: {
                // A class of the program moved out, or one of another program moved in.
                const bool out = walk.pick(2) == 0;
                QList<qint32> from;
                for (const qint32 cls : out ? classesOf(program) : classesOf(kept))
                    if (all.contains(cls))
                        from << cls;
                if (from.isEmpty())
                    break;
                const qint32 cls = walk.pickOf(from);
                classes[cls] = out ? kept : program;
                other.execute(QStringLiteral("UPDATE Classes SET ProgramID = %1 WHERE ClassID = %2")
                                  .arg(classes[cls])
                                  .arg(cls));
                what = QStringLiteral("moved class %1 %2").arg(cls).arg(out ? "out" : "in");
                break;
            }
            default: break;
            }
            other.commitTrans();
            return what;
        };

        for (int c = 0; c < 6; ++c) {
            const qint32 cls = addClass(program, QStringLiteral("Level %1").arg(c + 1));
            classes.insert(cls, program);
            for (int i = 0, n = walk.pick(3); i < n; ++i) {
                const qint32 student = addStudent(QStringLiteral("Sam"), QStringLiteral("Fish"));
                const qint32 booking = addBooking(cls, student);
                bookings.insert(booking, {cls, student, {}});
                addAttend(booking, 1, QStringLiteral("Attended"));
                exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, ChargeAmount, "
                                    "ChargeGST, Type, AttendanceID) VALUES (%1, %2, 80, 0, 'C', "
                                    "0)")
                         .arg(booking)
                         .arg(student));
                bookings[booking].rows = {1, 8000};
            }
        }
        for (int c = 0; c < 2; ++c)
            classes.insert(addClass(kept, QStringLiteral("Kept %1").arg(c + 1)), kept);

        for (int run = 1;; ++run) {
            ASSERT_LT(run, 40) << "seed " << seed << ": the deletion never ended";
            // What the program holds as the run begins: all that it may delete.
            QSet<qint32> found;
            for (auto it = bookings.cbegin(); it != bookings.cend(); ++it)
                if (classes.value(it->cls) == program)
                    found.insert(it.key());
            const QList<qint32> ofProgram = classesOf(program);
            const bool stop = !ofProgram.isEmpty() && walk.pick(3) == 0;
            if (stop)
                runSqlite(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Classes WHEN "
                                         "OLD.ClassID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); "
                                         "END;")
                              .arg(walk.pickOf(ofProgram))
                              .toUtf8());
            QStringList done;
            int result = 0;
            {
                ovix::test::BeforeTransaction between([&](int begun) {
                    if (begun > 1 && walk.pick(2) == 0) {
                        const QString what = changeElsewhere();
                        if (!what.isEmpty())
                            done << what;
                    }
                });
                result = imodPrograms::DeleteProgramCascade(program, std::nullopt, 1);
            }
            if (stop)
                runSqlite("DROP TRIGGER refuse;");
            changes += int(done.size());
            const QString trace = QStringLiteral("seed %1, round %2, run %3 (result %4): %5")
                                      .arg(seed)
                                      .arg(round)
                                      .arg(run)
                                      .arg(result)
                                      .arg(done.join(QStringLiteral("; ")));
            SCOPED_TRACE(trace.toStdString());
            if (result == imodPrograms::ProgramBookingsArrived)
                ++arrivals;
            else if (result != 0) {
                ASSERT_TRUE(stop) << "failed without a refusal";
                ++stops;
            }

            // Every booking stands with its class and rows, but for those the program had as
            // the run began, which go whole with their class.
            for (auto it = bookings.begin(); it != bookings.end();) {
                const qint32 id = it.key();
                const bool stands =
                    count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = %1 AND ClassID "
                                         "= %2")
                              .arg(id)
                              .arg(it->cls)) == 1;
                const bool classStands =
                    count(
                        QStringLiteral("SELECT * FROM Classes WHERE ClassID = %1").arg(it->cls)) ==
                    1;
                if (stands) {
                    EXPECT_TRUE(classStands) << "booking " << id;
                    EXPECT_TRUE(rowsOf(Global::DbConnection(), id) == it->rows)
                        << "booking " << id << " lost or gained rows";
                    ++it;
                    continue;
                }
                EXPECT_TRUE(found.contains(id)) << "booking " << id << " was not the program's";
                EXPECT_FALSE(classStands) << "booking " << id << " went without its class";
                EXPECT_EQ(rowsOf(Global::DbConnection(), id).n, 0)
                    << "booking " << id << " left rows";
                it = bookings.erase(it);
            }
            for (auto it = keptRows.cbegin(); it != keptRows.cend(); ++it)
                EXPECT_TRUE(rowsOf(Global::DbConnection(), it.key()) == it.value())
                    << "the rows of booking " << it.key() << " deleted elsewhere";
            // A class goes only as the program's, and with it what hangs on it.
            for (auto it = classes.begin(); it != classes.end();) {
                if (count(QStringLiteral("SELECT * FROM Classes WHERE ClassID = %1 AND ProgramID "
                                         "= %2")
                              .arg(it.key())
                              .arg(it.value())) == 1) {
                    ++it;
                    continue;
                }
                EXPECT_EQ(it.value(), program) << "class " << it.key();
                it = classes.erase(it);
            }
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID NOT IN (SELECT "
                                           "ClassID FROM Classes)")),
                      0);
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID <> 0 AND "
                                           "BookingID NOT IN (SELECT BookingID FROM Bookings)")),
                      int(std::accumulate(keptRows.cbegin(), keptRows.cend(), 0,
                                          [](int n, const Rows &r) { return n + r.n; })));
            const bool programStands =
                count(QStringLiteral("SELECT * FROM Programs WHERE ProgramID = %1").arg(program)) ==
                1;
            EXPECT_EQ(programStands, result != 0);
            if (!programStands)
                EXPECT_TRUE(classesOf(program).isEmpty());
            if (HasFailure())
                return;
            if (result == 0)
                break;
        }
    }
    // The walk's own seed meets what it is for: changes between the groups, stops and
    // bookings arriving in classes not reached.
    if (seed == OwnSeed) {
        EXPECT_GE(changes, 10);
        EXPECT_GE(stops, 1);
        EXPECT_GE(arrivals, 1);
    }
}

// Fix All Dates, a class a transaction, while another workstation adds classes to the program,
// deletes classes and moves classes into and out of it (undated) between the groups; at times the
// file refuses one class and the run, stopped there, is made again. Each run dates every class the
// program holds throughout it, and every class that joins it ahead of the run's place (a key
// after the last class dated); a class it has dated stays dated wherever it goes, and a class
// of another program it never reached keeps its dates. OVIXIAN_DATES_SEED runs another seed.
TEST_F(ProgramWritesTest, EveryOrderOfChangesBetweenTheGroupsOfFixAllDatesDatesTheProgramsClasses)
{
    constexpr unsigned OwnSeed = 5;
    ovix::test::Walk walk("OVIXIAN_DATES_SEED", OwnSeed);
    const unsigned seed = walk.seed();
    const qint32 other = addProgram(QStringLiteral("Other"));
    const QString undated = QStringLiteral("StartDate = #2026-01-01# AND EndDate = #2026-01-02#");
    const QStringList days = {QStringLiteral("Monday"), QStringLiteral("Mon/Wed"),
                              QStringLiteral("Other")};
    // The model: each class with its program and whether the run must leave it dated.
    struct Class
    {
        qint32 program = 0;
        bool dated = false;
    };
    QMap<qint32, Class> model;
    const auto addUndated = [&](qint32 to, const std::function<void(const QString &)> &run) {
        run(QStringLiteral("INSERT INTO Classes (ProgramID, Description, [Day], StartDate, "
                           "EndDate) VALUES (%1, 'Walk', '%2', #2026-01-01#, #2026-01-02#)")
                .arg(to)
                .arg(days[walk.pick(int(days.size()))]));
    };
    for (int i = 0; i < 6; ++i) {
        addUndated(program, [&](const QString &sql) { exec(sql); });
        addUndated(other, [&](const QString &sql) { exec(sql); });
    }
    const auto isDated = [&](jet::Connection &db, qint32 cls) {
        return jet::Recordset(db, QStringLiteral("SELECT Count(*) FROM Classes WHERE ClassID = %1 "
                                                 "AND NOT (%2)")
                                      .arg(cls)
                                      .arg(undated))
                   .value(0)
                   .toInt() == 1;
    };
    {
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT ClassID, ProgramID FROM Classes WHERE ProgramID "
                                         "IN (%1, %2)")
                              .arg(program)
                              .arg(other));
        for (; !rs.eof(); rs.moveNext())
            model.insert(vb::CLng(rs.value(0)), {vb::CLng(rs.value(1)), false});
    }

    jet::Connection elsewhereDesk(jet::connectionStringFor(dataFile));
    elsewhereDesk.open();
    int changes = 0, stops = 0;
    for (int run = 1; run <= 24; ++run) {
        // The program's classes as the run begins are all to be dated, from no dates: a class
        // dated in the file is one the run has dated. The others keep what they have.
        exec(QStringLiteral("UPDATE Classes SET StartDate = #2026-01-01#, EndDate = #2026-01-02# "
                            "WHERE ProgramID = %1")
                 .arg(program));
        for (auto it = model.begin(); it != model.end(); ++it)
            if (it->program == program)
                it->dated = true;
        const QList<qint32> ofProgram = [&] {
            QList<qint32> of;
            for (auto it = model.cbegin(); it != model.cend(); ++it)
                if (it->program == program)
                    of << it.key();
            return of;
        }();
        const bool stop = !ofProgram.isEmpty() && walk.pick(4) == 0;
        qint32 refused = 0;
        if (stop) {
            refused = walk.pickOf(ofProgram);
            runSqlite(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Classes WHEN "
                                     "OLD.ClassID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                          .arg(refused)
                          .toUtf8());
        }
        QStringList done;
        qint32 reached = 0; // the last class the run has dated: where it is
        bool threw = false;
        {
            ovix::test::BeforeTransaction between([&](int begun) {
                if (begun == 1)
                    return;
                for (auto it = model.cbegin(); it != model.cend(); ++it)
                    if (it->program == program && it.key() > reached &&
                        isDated(elsewhereDesk, it.key()))
                        reached = it.key();
                if (walk.pick(2) != 0)
                    return;
                // The class the file refuses to change is left alone here too.
                QList<qint32> inProgram, outside;
                for (auto it = model.cbegin(); it != model.cend(); ++it)
                    if (it.key() != refused)
                        (it->program == program ? inProgram : outside) << it.key();
                switch (walk.pick(4)) {
                case 0:
                    addUndated(program, [&](const QString &sql) { elsewhereDesk.execute(sql); });
                    model.insert(
                        vb::CLng(jet::Recordset(elsewhereDesk, QStringLiteral("SELECT Max(ClassID) "
                                                                              "FROM Classes"))
                                     .value(0)),
                        {program, true});
                    done << QStringLiteral("class added");
                    break;
                case 1: {
                    if (inProgram.isEmpty())
                        break;
                    const qint32 cls = walk.pickOf(inProgram);
                    elsewhereDesk.execute(
                        QStringLiteral("DELETE FROM Classes WHERE ClassID = %1").arg(cls));
                    model.remove(cls);
                    done << QStringLiteral("class %1 deleted").arg(cls);
                    break;
                }
                case 2: {
                    if (inProgram.isEmpty())
                        break;
                    const qint32 cls = walk.pickOf(inProgram);
                    elsewhereDesk.execute(QStringLiteral("UPDATE Classes SET ProgramID = %1 WHERE "
                                                         "ClassID = %2")
                                              .arg(other)
                                              .arg(cls));
                    model[cls] = {other, isDated(elsewhereDesk, cls)};
                    done << QStringLiteral("class %1 moved out").arg(cls);
                    break;
                }
                default: {
                    if (outside.isEmpty())
                        break;
                    const qint32 cls = walk.pickOf(outside);
                    elsewhereDesk.execute(QStringLiteral("UPDATE Classes SET ProgramID = %1, "
                                                         "StartDate = #2026-01-01#, EndDate = "
                                                         "#2026-01-02# WHERE ClassID = %2")
                                              .arg(program)
                                              .arg(cls));
                    model[cls] = {program, cls > reached};
                    done << QStringLiteral("class %1 moved in past %2").arg(cls).arg(reached);
                    break;
                }
                }
            });
            try {
                programrules::FixAllClassDates(program, QDate(2026, 2, 5), QDate(2026, 3, 20), 1);
            } catch (...) {
                threw = true;
            }
        }
        if (stop)
            runSqlite("DROP TRIGGER refuse;");
        changes += int(done.size());
        SCOPED_TRACE(QStringLiteral("seed %1, run %2%3: %4")
                         .arg(seed)
                         .arg(run)
                         .arg(stop ? QStringLiteral(", class %1 refused").arg(refused) : QString())
                         .arg(done.join(QStringLiteral("; ")))
                         .toStdString());
        if (threw) {
            ASSERT_TRUE(stop) << "failed without a refusal";
            ++stops;
            // A stopped run is made again: the classes it had not reached are as they were.
            for (auto it = model.begin(); it != model.end(); ++it)
                if (it.key() >= refused && it->program == program)
                    it->dated = isDated(Global::DbConnection(), it.key());
        }
        for (auto it = model.cbegin(); it != model.cend(); ++it) {
            EXPECT_EQ(value(QStringLiteral("SELECT ProgramID FROM Classes WHERE ClassID = %1")
                                .arg(it.key()))
                          .toInt(),
                      it->program)
                << "class " << it.key();
            EXPECT_EQ(isDated(Global::DbConnection(), it.key()), it->dated)
                << "class " << it.key() << " of program " << it->program;
        }
        if (HasFailure())
            return;
    }
    if (seed == OwnSeed) {
        EXPECT_GE(changes, 10);
        EXPECT_GE(stops, 1);
    }
}
