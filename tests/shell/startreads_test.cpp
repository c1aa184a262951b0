// What the program's start reads of the data file: the week's birthdays, the other alerts and
// the due cancellations, each read through an index, never a whole table.
#include "core/globaldata.h"
#include "core/listfillers.h"
#include "core/sqlquote.h"
#include "core/upgrade.h"
#include "datafile/programoverlink.h"
#include "datafile/templatedatafile.h"
#include "platform/jet/connection.h"
#include "platform/jet/lockwaits.h"
#include "platform/jet/recordset.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/vb/datetime.h"
#include "shell/alerts.h"
#include "shell/dataloader.h"
#include "shell/frmalerts.h"
#include "support/countedstatements.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QListWidget>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>

namespace {

class StartReads : public ::testing::Test
{
protected:
    void SetUp() override { dataFile = ovix::test::OpenTemplateDataFile(dir.path()); }
    void TearDown() override { ovix::test::CloseTemplateDataFile(); }

    // Runs SQLite statements on the file as they are written.
    void sql(const QString &statements)
    {
        ASSERT_EQ(sqlite3_exec(Global::DbConnection().handle(), statements.toUtf8().constData(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << qPrintable(statements);
    }

    ovix::test::TempDir dir;
    QString dataFile;
};

} // namespace

// Only today's year is looked in, so a period that runs past 31 December ends there; a
// birthday on 29 February falls on the 28th in a year without the 29th; the age is the one
// reached this year. Birth dates with a time and one the file keeps as a number read as
// dates.
TEST_F(StartReads, BirthdaysAcrossTheYearEndAndTheLeapDay)
{
    sql("INSERT INTO Students (\"First Name\", \"Last Name\", \"Date of Birth\") VALUES "
        "('Amy', 'Dec28', '2008-12-28'), ('Bea', 'Dec31', '2010-12-31 10:30:00'), "
        "('Cal', 'Jan1', '2011-01-01'), ('Dan', 'Jan3', '2012-01-03'), "
        "('Eve', 'Leap08', '2008-02-29'), ('Fay', 'Feb28', '2009-02-28'), "
        "('Gus', 'Mar1', '2009-03-01'), ('Hal', 'Leap16', '2016-02-29'), "
        "('Ida', 'Dec30', '1955-12-30'), ('Jon', 'Later', '2030-12-29'), "
        "('Kim', 'None', NULL), ('Lou', 'Serial', 39445.0)");
    const struct
    {
        QDate today;
        int days;
        QStringList entries; // sorted
    } cases[] = {
        {{2027, 12, 28},
         7,
         {" Today! - Amy Dec28   (Turning 19)", " Tomorrow! - Jon Later   (Turning -3)",
          " Tomorrow! - Lou Serial   (Turning 20)", "02 days away - Ida Dec30   (Turning 72)",
          "03 days away - Bea Dec31   (Turning 17)"}},
        {{2027, 12, 31}, 14, {" Today! - Bea Dec31   (Turning 17)"}},
        {{2027, 1, 1}, 1, {" Today! - Cal Jan1   (Turning 16)"}},
        {{2027, 2, 25},
         7,
         {"03 days away - Eve Leap08   (Turning 19)", "03 days away - Fay Feb28   (Turning 18)",
          "03 days away - Hal Leap16   (Turning 11)", "04 days away - Gus Mar1   (Turning 18)"}},
        {{2027, 2, 28},
         0,
         {" Today! - Eve Leap08   (Turning 19)", " Today! - Fay Feb28   (Turning 18)",
          " Today! - Hal Leap16   (Turning 11)"}},
        {{2027, 3, 1}, 0, {" Today! - Gus Mar1   (Turning 18)"}},
        {{2028, 2, 28}, 0, {" Today! - Fay Feb28   (Turning 19)"}},
        {{2028, 2, 29},
         1,
         {" Today! - Eve Leap08   (Turning 20)", " Today! - Hal Leap16   (Turning 12)",
          " Tomorrow! - Gus Mar1   (Turning 19)"}},
        {{2027, 6, 1}, 14, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.today.toString(Qt::ISODate) + " + " + QString::number(c.days)));
        QStringList entries;
        alerts::LoadBirthdays(c.today, c.days, entries);
        entries.sort();
        EXPECT_EQ(entries, c.entries);
    }
}

// Each list and count of the start, and the open's check of the classes' instructor links,
// reads a few pages of a file whose tables hold hundreds of wide rows: none reads a table
// from end to end, nor a row for each booking cancelled long ago or each student born in
// another week.
TEST_F(StartReads, TheStartsListsAndCountsReadAFewPagesOfAnyFile)
{
    constexpr int Rows = 600;
    const QDate today = vb::Date().date();
    // Students born over 40 years, bookings half of them cancelled in the past and some
    // cancelled for a date to come or one past, assessments renewed over two years, and
    // classes each with its link; every row with notes that make it wide.
    sql(QStringLiteral(
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO Students (StudentID, \"First Name\", \"Last Name\", \"Date of Birth\", "
            "Notes) SELECT k, 'S' || k, 'L' || k, date('%2', '-' || (k * 24) || ' days'), "
            "printf('%.500c', 'n') FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO Bookings (BookingID, StudentID, ClassID, Status, CancelDate, Notes) "
            "SELECT k, k, k, CASE WHEN k % 2 = 0 THEN 'Cancelled' ELSE 'Confirmed' END, "
            "CASE WHEN k % 2 = 0 THEN date('%2', '-' || (k * 5) || ' days') "
            "WHEN k % 50 = 1 THEN date('%2', '-' || k || ' days') "
            "WHEN k % 50 = 3 THEN date('%2', '+' || k || ' days') END, "
            "printf('%.500c', 'n') FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO Assessments (AssessmentID, StudentID, LevelID, RenewalDate, "
            "RenewalNoticeSent, Notes) SELECT k, k, 1, date('%2', '+' || (k - 300) || ' days'), "
            "k % 2, printf('%.500c', 'n') FROM n; "
            "INSERT INTO Levels (LevelID, Description) VALUES (1, 'Bronze'); "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO Classes (ClassID, Description, Notes) SELECT k, 'C' || k, "
            "printf('%.500c', 'n') FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT %1 + 1 UNION ALL SELECT k + 1 FROM n WHERE k < 5 * %1) "
            "INSERT INTO Classes (ClassID, Description) SELECT k, 'C' || k FROM n; "
            "INSERT INTO InstructorLink (ClassID, InstructorID) SELECT ClassID, 1 FROM Classes;")
            .arg(Rows)
            .arg(today.toString(Qt::ISODate)));

    // The figures the reads must give, worked out here.
    int dueCancellations = 0;
    for (int k = 1; k <= Rows; ++k)
        dueCancellations += k % 2 == 1 && k % 50 == 1 ? 1 : 0;
    QStringList week;
    for (int k = 1; k <= Rows; ++k) {
        const QDate born = today.addDays(-24 * k);
        const QDate birthday = alerts::BirthdayThisYear(born, today.year());
        const qint64 d = today.daysTo(birthday);
        if (d >= 0 && d <= 7)
            week << alerts::BirthdayEntry(int(d), QStringLiteral("S%1").arg(k),
                                          QStringLiteral("L%1").arg(k),
                                          today.year() - born.year());
    }
    week.sort();
    int renewals = 0;
    for (int k = 1; k <= Rows; ++k)
        renewals += k % 2 == 0 && k - 300 >= 0 && k - 300 <= 7 ? 1 : 0;

    // The program's connection over a link that counts what each hold of the file read.
    ovix::test::CountedStatements counted;
    jet::SlowLink link;
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    const struct
    {
        const char *read;
        std::function<void()> run;
        int mostPages;
    } reads[] = {
        {"the week's birthdays",
         [&] {
             QStringList entries;
             alerts::LoadBirthdays(today, 7, entries);
             entries.sort();
             EXPECT_EQ(entries, week);
         },
         30},
        {"the other alerts",
         [&] {
             QStringList entries;
             alerts::LoadOtherAlerts(today, 7, entries);
             EXPECT_EQ(entries, QStringList{alerts::RenewalEntry(renewals)});
         },
         20},
        // 12 when the count read every booking cancelled in the past, in ranges of days.
        {"the due cancellations",
         [&] { EXPECT_EQ(imodGlobalSubs::CountDueCancellations(), dueCancellations); }, 8},
        {"the classes' instructor links", [] { imodData::FixInstructorLinks(); }, 10},
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(r.read);
        link.takeHoldReads();
        ovix::test::CountedStatements::fullScans.clear();
        r.run();
        const std::vector<int> holds = link.takeHoldReads();
        EXPECT_LE(std::accumulate(holds.begin(), holds.end(), 0), r.mostPages);
        // The structure's own rows aside, no statement steps through a table or an index.
        for (const auto &[statement, rows] : ovix::test::CountedStatements::fullScans)
            if (!statement.contains(QLatin1String("sqlite_schema")))
                EXPECT_LT(rows, 20) << qPrintable(statement.left(300));
    }
}

// The qualifications among the alerts name their holders, each holder's name read once and
// several holders a statement (a statement a holder took a round of requests each over a
// slow link): expired ones and those of the period listed, later and inactive ones not, a
// holder the file no longer has listed without a name.
TEST_F(StartReads, QualificationsNameTheirHoldersSeveralAStatement)
{
    constexpr int Holders = 40;
    const QDate today = vb::Date().date();
    // Holder k (instructor k, student k) holds "A", expiring k - 20 days from today, and the
    // even ones "B" too, the same day; every holder an inactive "Old" that expired; holder
    // 99 is not in the file.
    sql(QStringLiteral(
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO Students (StudentID, \"First Name\", \"Last Name\") "
            "SELECT k, 'F' || k, 'L' || k FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO Instructors (InstructorID, StudentID) SELECT k, k FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO QualRec (InstructorID, Qualification, Expires, Inactive) "
            "SELECT k, 'A', date('%2', printf('%+d days', k - 20)), 0 FROM n UNION ALL "
            "SELECT k, 'B', date('%2', printf('%+d days', k - 20)), 0 FROM n WHERE k % 2 = 0 "
            "UNION ALL SELECT k, 'Old', date('%2', '-3 days'), 1 FROM n UNION ALL "
            "SELECT 99, 'A', date('%2', '+2 days'), 0;")
            .arg(Holders)
            .arg(today.toString(Qt::ISODate)));
    QStringList expected{alerts::QualificationEntry(2, QString(), QStringLiteral("A"))};
    for (int k = 1; k <= Holders && k - 20 <= 7; ++k) {
        const QString name = QStringLiteral("F%1 L%1").arg(k);
        expected << alerts::QualificationEntry(k - 20, name, QStringLiteral("A"));
        if (k % 2 == 0)
            expected << alerts::QualificationEntry(k - 20, name, QStringLiteral("B"));
    }
    expected.sort();

    Global::DropDbConnection();
    ovix::test::CountedStatements counted;
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
    QStringList entries;
    alerts::LoadOtherAlerts(today, 7, entries); // the file's structure read once
    entries.clear();
    const qint64 before = ovix::test::CountedStatements::count;
    alerts::LoadOtherAlerts(today, 7, entries);
    const qint64 statements = ovix::test::CountedStatements::count - before;
    entries.sort();
    EXPECT_EQ(entries.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    // The qualifications, the events and the renewals a statement each, and the 27 holders'
    // names in a few ranges (31 statements when each name was a statement of its own).
    EXPECT_LE(statements, 16);
    Global::DropDbConnection();
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
}


// Over a slow link the week's birthdays read each range of birth years' pages of the index
// side by side, then the range from them: a few round trips a range, not one for each birth
// year's page. The entries are those read on a quick link, worked out here.
TEST_F(StartReads, TheWeeksBirthdaysOverASlowLinkTakeAFewRoundTripsARange)
{
    // Two students a week over 40 years, their long names a page of the index for each few
    // weeks.
    constexpr int Rows = 4200;
    // A day whose whole week lies within its year (the list ends on 31 December).
    const QDate today(2026, 6, 10);
    sql(QStringLiteral(
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO Students (StudentID, \"First Name\", \"Last Name\", \"Date of Birth\") "
            "SELECT k, 'S' || k, printf('%.120c', 'L') || k, date('%2', '-' || (k * 7 / 2) || "
            "' days') FROM n;")
            .arg(Rows)
            .arg(today.toString(Qt::ISODate)));
    QStringList week;
    for (int k = 1; k <= Rows; ++k) {
        const QDate born = today.addDays(-(k * 7 / 2));
        const qint64 d = today.daysTo(alerts::BirthdayThisYear(born, today.year()));
        if (d >= 0 && d <= 7)
            week << alerts::BirthdayEntry(int(d), QStringLiteral("S%1").arg(k),
                                          QString(120, QLatin1Char('L')) + QString::number(k),
                                          today.year() - born.year());
    }
    week.sort();
    ASSERT_GE(week.size(), 40);

    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    Global::DbConnection().execute(QStringLiteral("SELECT Count(*) FROM Students"));
    link.takeCounts();
    // The ranges read: how many, a busy machine decides (each is sized by its time).
    static int ranges = 0;
    ranges = 0;
    jet::setStatementWatcher([](const QString &jetSql) {
        if (jetSql.startsWith(QLatin1String("SELECT [First Name]")))
            ++ranges;
    });
    const auto unwatched = qScopeGuard([] { jet::setStatementWatcher(nullptr); });
    QStringList entries;
    alerts::LoadBirthdays(today, 7, entries);
    const jet::LinkCounts counts = link.takeCounts();
    entries.sort();
    EXPECT_EQ(entries, week);
    // 40 birth years' pages of the index: 80 round trips, one a page, when each was read as
    // the statement came to it. Side by side a range takes two or three (13 in all for three
    // ranges), and the lowest and highest birth dates, read first, a few.
    ASSERT_GE(ranges, 1);
    EXPECT_LE(counts.readRounds, 3 * ranges + 6)
        << ranges << " ranges, " << counts.reads << " reads";
}

// Over a slow link the other alerts fetch the pages they read side by side: the
// qualifications and events whole, then the holders' instructor rows, then their people's
// rows, each person on a page of their own, and read the names from them; the entries are
// those read on a quick link.
TEST_F(StartReads, TheOtherAlertsOverASlowLinkFetchTheirHoldersPagesSideBySide)
{
    constexpr int Holders = 40;
    const QDate today = vb::Date().date();
    // Holder k is instructor k, student 1000 + k, with a qualification expiring k - 30 days
    // from today, and an event each day of the coming week.
    sql(QStringLiteral(
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO Students (StudentID, \"First Name\", \"Last Name\", Notes) "
            "SELECT 1000 + k, 'F' || k, 'L' || k, printf('%.2500c', 'n') FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO Instructors (InstructorID, StudentID) SELECT k, 1000 + k FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO QualRec (InstructorID, Qualification, Expires, Inactive) "
            "SELECT k, 'A', date('%2', printf('%+d days', k - 30)), 0 FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 6) "
            "INSERT INTO Events (EventName, EventDate) SELECT 'E' || k, date('%2', printf('%+d "
            "days', k)) FROM n;")
            .arg(Holders)
            .arg(today.toString(Qt::ISODate)));
    QStringList expected;
    for (int k = 1; k <= Holders && k - 30 <= 7; ++k)
        expected << alerts::QualificationEntry(k - 30, QStringLiteral("F%1 L%1").arg(k),
                                               QStringLiteral("A"));
    for (int k = 0; k < 7; ++k)
        expected << alerts::EventEntry(k, QStringLiteral("E%1").arg(k));
    expected.sort();

    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    Global::DbConnection().execute(QStringLiteral("SELECT Count(*) FROM Students"));
    link.takeCounts();
    QStringList entries;
    alerts::LoadOtherAlerts(today, 7, entries);
    const jet::LinkCounts counts = link.takeCounts();
    entries.sort();
    EXPECT_EQ(entries.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    // 54 round trips, one a page, when each statement read its pages as it came to them; 22
    // side by side.
    EXPECT_LE(counts.readRounds, 30) << counts.reads << " reads";
}

// Over a slow link the due cancellations' three counts fetch their ranges of the index side
// by side and count from them, passing over the bookings cancelled long ago; the count is
// the one worked out here.
TEST_F(StartReads, TheDueCancellationsOverASlowLinkFetchTheirRangesSideBySide)
{
    constexpr int Rows = 6000;
    const QDate today = vb::Date().date();
    // Booking k: cancelled long ago but every tenth, whose status is another one (in "Moved"
    // and "No Show", before and after "Cancelled" and "Moved", with the case the user gave),
    // due before today for even k, later for odd.
    sql(QStringLiteral(
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO Bookings (BookingID, StudentID, ClassID, Status, CancelDate) "
            "SELECT k, k, k, CASE WHEN k % 10 <> 0 THEN 'Cancelled' WHEN k % 40 = 0 THEN "
            "'Confirmed' WHEN k % 40 = 10 THEN 'moved' WHEN k % 40 = 20 THEN 'No Show' ELSE "
            "'Waiting' END, date('%2', printf('%+d days', CASE WHEN k % 10 <> 0 THEN -k - 400 "
            "WHEN k % 20 = 0 THEN -k ELSE k END)) FROM n;")
            .arg(Rows)
            .arg(today.toString(Qt::ISODate)));
    int due = 0;
    for (int k = 10; k <= Rows; k += 10)
        due += k % 20 == 0 && k % 40 != 10 ? 1 : 0;
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    Global::DbConnection().execute(QStringLiteral("SELECT Count(*) FROM Students"));
    link.takeCounts();
    EXPECT_EQ(imodGlobalSubs::CountDueCancellations(), due);
    const jet::LinkCounts counts = link.takeCounts();
    // 13 round trips, one a page, when each count read its pages as it came to them; 3 side
    // by side.
    EXPECT_LE(counts.readRounds, 6) << counts.reads << " reads";
}

// Over a slow link the alerts window's lists read under a few read locks, not one for each
// read: the first pages of both lists side by side, and the reads after under the same lock
// while it is young (the birthdays by ranges of birth years, the qualifications, their
// holders' instructors and people, the events, the renewals' dates, assessments, students
// and levels); Continue's two counts under one. The entries and counts are those worked out
// here.
TEST_F(StartReads, TheStartsListsOverASlowLinkReadUnderAFewReadLocks)
{
    constexpr int Students = 1600, Holders = 20, Assessments = 300;
    const QDate today = vb::Date().date();
    // Student k born 9k days ago, with a long name; holder k is instructor k, student 5000 +
    // k on a page of their own, with a qualification expiring k - 15 days from today; an event
    // each day of the week; assessment k, a page of its own, of a student 53 students after
    // the one before, renewed k - 150 days from today, its notice sent for every third, of
    // level 1, 2 or 3 (3 not in the file);
    // bookings cancelled long ago but every tenth, due before today for every twentieth; a
    // charge date due and not run, one run.
    sql(QStringLiteral(
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
            "INSERT INTO Students (StudentID, \"First Name\", \"Last Name\", \"Date of Birth\") "
            "SELECT k, 'S' || k, printf('%.120c', 'L') || k, date('%5', '-' || (k * 9) || "
            "' days') FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %2) "
            "INSERT INTO Students (StudentID, \"First Name\", \"Last Name\", Notes) "
            "SELECT 5000 + k, 'F' || k, 'H' || k, printf('%.2500c', 'n') FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %2) "
            "INSERT INTO Instructors (InstructorID, StudentID) SELECT k, 5000 + k FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %2) "
            "INSERT INTO QualRec (InstructorID, Qualification, Expires, Inactive) "
            "SELECT k, 'A', date('%5', printf('%+d days', k - 15)), 0 FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 6) "
            "INSERT INTO Events (EventName, EventDate) SELECT 'E' || k, date('%5', printf('%+d "
            "days', k)) FROM n; "
            "INSERT INTO Levels (LevelID, Description) VALUES (1, 'Bronze'), (2, 'Silver'); "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %3) "
            "INSERT INTO Assessments (AssessmentID, StudentID, LevelID, RenewalDate, "
            "RenewalNoticeSent, Notes) SELECT k, 1 + k * 53 % %1, 1 + k % 3, date('%5', "
            "printf('%+d "
            "days', k - 150)), CASE WHEN k % 3 = 0 THEN 1 ELSE 0 END, printf('%.3000c', 'n') "
            "FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %4) "
            "INSERT INTO Bookings (BookingID, StudentID, ClassID, Status, CancelDate) "
            "SELECT k, k, k, CASE WHEN k % 10 <> 0 THEN 'Cancelled' ELSE 'Confirmed' END, "
            "date('%5', printf('%+d days', CASE WHEN k % 10 <> 0 THEN -k - 400 WHEN k % 20 = 0 "
            "THEN -k ELSE k END)) FROM n;")
            .arg(Students)
            .arg(Holders)
            .arg(Assessments)
            .arg(3000)
            .arg(today.toString(Qt::ISODate)));
    Global::DbConnection().execute(
        QStringLiteral("INSERT INTO ChargeDate ([Date], Run) VALUES (%1, 0)")
            .arg(Global::SqlDate(today.addDays(-3))));
    Global::DbConnection().execute(
        QStringLiteral("INSERT INTO ChargeDate ([Date], Run) VALUES (%1, 1)")
            .arg(Global::SqlDate(today.addDays(-3))));
    QStringList birthdays;
    for (int k = 1; k <= Students; ++k) {
        const QDate born = today.addDays(-9 * k);
        const qint64 d = today.daysTo(alerts::BirthdayThisYear(born, today.year()));
        if (d >= 0 && d <= 7)
            birthdays << alerts::BirthdayEntry(int(d), QStringLiteral("S%1").arg(k),
                                               QString(120, QLatin1Char('L')) + QString::number(k),
                                               today.year() - born.year());
    }
    birthdays.sort();
    // Four or five birthdays a day: 20 and more in a week that lies within the year, fewer
    // on its last days, where the list ends on 31 December.
    const qint64 daysShown = std::min<qint64>(8, today.daysTo(QDate(today.year(), 12, 31)) + 1);
    ASSERT_GE(birthdays.size(), 20 * daysShown / 8);
    QStringList others;
    for (int k = 1; k <= Holders; ++k)
        others << alerts::QualificationEntry(k - 15, QStringLiteral("F%1 H%1").arg(k),
                                             QStringLiteral("A"));
    for (int k = 0; k < 7; ++k)
        others << alerts::EventEntry(k, QStringLiteral("E%1").arg(k));
    int renewals = 0;
    for (int k = 150; k <= 157; ++k)
        renewals += k % 3 != 0 && 1 + k % 3 <= 2 ? 1 : 0;
    others << alerts::RenewalEntry(renewals);
    others.sort();

    // Counted whatever the machine's speed: a slow one does not age the read lock that the
    // reads held together share.
    const jet::detail::ReadsHeldTogetherFor young(30'000);
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    Global::DbConnection().execute(QStringLiteral("SELECT Count(*) FROM Students"));
    const auto items = [](const QListWidget *list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        texts.sort();
        return texts;
    };
    {
        frmAlerts window;
        link.takeHoldReads();
        link.takeCounts();
        // The ranges the birthdays and the qualifications' holders are read in: how many, a
        // busy machine decides (each is sized by its time); 5 at the fewest.
        static int ranges = 0;
        ranges = 0;
        jet::setStatementWatcher([](const QString &jetSql) {
            if (jetSql.startsWith(QLatin1String("SELECT [First Name], [Last Name], ")))
                ++ranges;
        });
        const auto unwatched = qScopeGuard([] { jet::setStatementWatcher(nullptr); });
        window.RefreshAlerts();
        const size_t locks = link.takeHoldReads().size();
        const jet::LinkCounts counts = link.takeCounts();
        EXPECT_EQ(items(window.lstBirthdays).join(QLatin1Char('\n')),
                  birthdays.join(QLatin1Char('\n')));
        EXPECT_EQ(items(window.lstAlerts).join(QLatin1Char('\n')), others.join(QLatin1Char('\n')));
        // A read lock for each read ahead, 11, and 40 read round trips, before (the renewals'
        // count one page at a time); one lock and 17 to 20 round trips now in the fewest
        // ranges, and a round trip or so for each range more (35 in 21 ranges, 70 in 60).
        EXPECT_EQ(locks, 1u);
        ASSERT_GE(ranges, 2);
        EXPECT_LE(counts.readRounds, 16 + 2 * ranges)
            << ranges << " ranges, " << counts.reads << " reads";
    }
    // The renewals' count alone, after another workstation's commit (nothing read before is
    // known to be the file's still): its assessments' and students' pages side by side.
    sqlite3 *other = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(dataFile.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO Events (EventName) VALUES ('Later')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    link.takeCounts();
    EXPECT_EQ(alerts::CountRenewals(today, 7), renewals);
    const jet::LinkCounts counting = link.takeCounts();
    // 21 round trips, one a page, when the count read its pages as it came to them; 9 now.
    EXPECT_LE(counting.readRounds, 12) << counting.reads << " reads";
    link.takeHoldReads();
    {
        const jet::Connection::ReadsTogether together(Global::DbConnection());
        EXPECT_EQ(imodGlobalSubs::CountDueCancellations(), 3000 / 20);
        EXPECT_EQ(imodGlobalSubs::CountDueCharges(), 1);
    }
    // Two before.
    EXPECT_EQ(link.takeHoldReads().size(), 1u);
}

// This computer's mark at the start, over a slow link: the connection's first write, whose
// journal has no requests of its own timed yet. Its records go side by side, beside the lock
// raised to commit with SQLite's look past them, as every later write's do; the commit's
// round trips under the write lock those of any save within the file's pages. The row is
// added, marked. Three files, each its first write (a request meant to go beside another
// may run only once the other's answer is back on a busy machine: the fewest tell it).
TEST_F(StartReads, TheWorkstationsMarkOverASlowLinkCommitsInAFewRoundTrips)
{
    jet::SlowLink link;
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    Global::DropDbConnection(); // copied closed: the gate refuses an open data file
    const auto delay = std::chrono::milliseconds(10);
    link.setDelays({.read = delay, .write = delay, .sync = delay, .lock = delay});
    int fewest = std::numeric_limits<int>::max();
    QStringList rounds;
    for (int copy = 1; copy <= 3; ++copy) {
        const QString file = dir.path() + QStringLiteral("/copy%1.mdb").arg(copy);
        ASSERT_TRUE(QFile::copy(dataFile, file));
        Global::DropDbConnection();
        Global::DbConnection().open(jet::connectionStringFor(file));
        Global::DbConnection().execute(QStringLiteral("SELECT Count(*) FROM Students"));
        link.takeWriteLockCounts();
        shell::RegisterWorkstation();
        const jet::LinkCounts held = link.takeWriteLockCounts();
        fewest = std::min(fewest, held.ownRounds);
        rounds << QStringLiteral("%1 (%2 requests)").arg(held.ownRounds).arg(held.total());
        jet::Recordset marked(Global::DbConnection(),
                              QStringLiteral("SELECT Count(*) FROM Computers WHERE Name = %1 "
                                             "AND InUse = '1'")
                                  .arg(Global::SqlText(shell::WorkstationName())));
        EXPECT_EQ(marked.value(0).toInt(), 1);
    }
    // The lock raised beside the journal's open, its records and the look past them; the
    // first page's record, its sync; the header, its sync; the file's pages, their sync; the
    // journal emptied, its sync; the lock let go: 11 (12 with the records one after the
    // other and the look after them).
    EXPECT_LE(fewest, 11) << rounds.join(QStringLiteral(", ")).toStdString();
}
