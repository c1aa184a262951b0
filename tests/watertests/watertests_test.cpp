/*
 * Checks the water-test record, the factory that loads records and months, and the rules that need
 * no window: month items, typed dates and list cells. Tests on a fixture write rows with addTest,
 * load them through Global::WaterTests() and compare getters, keys and stored columns; the plain
 * ones build their input in memory. Expected failures go through errorOf, which turns an exception
 * into a number to compare. The largest test counts round trips over a slowed link, so it works
 * out its expected months before the link is put in.
 */
#include "watertestfixture.h"

#include "core/csupercollection.h"
#include "datafile/programoverlink.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/vb/error.h"
#include "watertests/testentry.h"
#include "watertests/testlist.h"
#include "watertests/watertest.h"
#include "watertests/watertestfactory.h"

#include <chrono>
#include <set>

namespace {

// Gives 0 when nothing is thrown, the number of a vb::Error, and -1 for another exception. A check
// for "not 0" therefore accepts a failure of either kind.
long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::Error &e) {
        return e.number();
    } catch (...) {
        return -1;
    }
    return 0;
}

using RecordTest = WaterTestsTest;

// The 18 fields have the ids 0 to 17. Keys are matched by case, so "testid" gives -1 like an
// unknown key, and an id outside the range gives an empty key instead of an error.
TEST(WaterTestRecord, NamesOrdinalsAndCount)
{
    WaterTest t;
    EXPECT_EQ(t.Count(), 18);
    const struct
    {
        const char *key;
        int id;
    } keys[] = {{"TestID", 0}, {"Temperature", 17}, {"CalciumChloride", 13},
                {"testid", -1}, {"Bicarb", -1}};
    for (const auto &k : keys)
        EXPECT_EQ(t.GetFieldIdForKey(QString::fromLatin1(k.key)), k.id) << k.key;
    EXPECT_EQ(t.GetFieldKeyForId(13), "CalciumChloride");
    EXPECT_EQ(t.GetFieldKeyForId(18), "");
    EXPECT_EQ(t.GetFieldKeyForId(-1), "");
}

// A record that was not loaded holds no fields. Reading one fails as a missing key, while writing
// fails with 438, both through a setter and by key.
TEST(WaterTestRecord, NewRecordRefusesReadsAndWrites)
{
    WaterTest t;
    EXPECT_EQ(errorOf([&] { t.TestDate(); }), CSuperCollection::ErrKeyNotFound);
    EXPECT_EQ(errorOf([&] { t.pH(); }), CSuperCollection::ErrKeyNotFound);
    EXPECT_EQ(errorOf([&] { t.setpH(7.4); }), 438);
    EXPECT_EQ(errorOf([&] { t.setFields(QStringLiteral("Notes"), QStringLiteral("x")); }), 438);
}

TEST_F(RecordTest, RecordOfARowWithEmptyColumns)
{
    Row r;
    r.date = day(2010, 1, 5);
    r.pH = QStringLiteral("Null");
    r.notes = QStringLiteral("Null");
    r.temperature = QStringLiteral("Null");
    const qint32 id = addTest(r);
    auto test = Global::WaterTests().LoadTestById(id);
    ASSERT_TRUE(test);
    EXPECT_EQ(test->TestID(), id);
    EXPECT_EQ(test->Notes(), "");
    // LoadTestById hands an empty note over as an empty string, where LoadTestFromDb leaves the
    // Null in place.
    EXPECT_EQ(test->Fields(QStringLiteral("Notes")), QVariant(QString()));
    // An empty measurement has no number to give. The getter fails instead of returning 0, which
    // would pass for a real reading.
    EXPECT_EQ(errorOf([&] { test->pH(); }), vb::err::TypeMismatch);
    EXPECT_EQ(errorOf([&] { test->Temperature(); }), vb::err::TypeMismatch);
    EXPECT_EQ(test->Fields(0), test->Fields(QStringLiteral("TestID")));
    EXPECT_EQ(test->Fields(17), test->Fields(QStringLiteral("Temperature")));
    // The getter gives text in Global::DateFormat: 5 January under dd/mm/yyyy is 05/01/2010.
    EXPECT_EQ(test->TestDate(), "05/01/2010");
    EXPECT_EQ(test->TestTime(), "9:05:00 AM");
    EXPECT_DOUBLE_EQ(test->CombChlorine(), 0.3);
    EXPECT_EQ(test->PoolAreaID(), 1);
    EXPECT_EQ(test->Backwash(), "Yes");
    EXPECT_EQ(test->Name(), "Sam");

    // A column that was Null can still be set, because the loaded record has the field. The new
    // value is then seen through the getter and by position 3 alike.
    test->setpH(7.4);
    EXPECT_DOUBLE_EQ(test->pH(), 7.4);
    EXPECT_EQ(test->Fields(3), QVariant(7.4));
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(test->Fields(i), test->Fields(test->GetFieldKeyForId(i))) << i;

    // Written back: the change is stored, and the empty columns stay empty.
    test->setName(QStringLiteral("O'Brien"));
    // The apostrophe in O'Brien would end an SQL literal early if the save did not double it.
    test->SaveTestToDb();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT pH FROM WaterTesting")).toDouble(), 7.4);
    EXPECT_EQ(value(QStringLiteral("SELECT [Name] FROM WaterTesting")), "O'Brien");
    EXPECT_TRUE(value(QStringLiteral("SELECT Temperature FROM WaterTesting")).isNull());
}

TEST_F(RecordTest, LoadFromDatabaseKeepsNulls)
{
    Row r;
    r.date = day(2010, 1, 5);
    r.notes = QStringLiteral("Null");
    const qint32 id = addTest(r);
    WaterTest t;
    t.LoadTestFromDb(id);
    EXPECT_TRUE(t.Fields(QStringLiteral("Notes")).isNull());
    EXPECT_DOUBLE_EQ(t.pH(), 7.4);
    t.setTemperature(30);
    EXPECT_DOUBLE_EQ(t.Temperature(), 30);
    WaterTest missing;
    // The table holds one row, so id + 1 names no test. Loading into a record throws, while the
    // factory answers with a null pointer; callers of the two must check differently.
    EXPECT_NE(errorOf([&] { missing.LoadTestFromDb(id + 1); }), 0);
    EXPECT_FALSE(Global::WaterTests().LoadTestById(id + 1));
}

using FactoryTest = WaterTestsTest;

TEST_F(FactoryTest, TestsOfAnAreaInAMonth)
{
    const auto add = [this](qint32 id, qint32 area, QDateTime date, const char *pH) {
        Row r;
        r.id = id;
        r.area = area;
        r.date = date;
        r.pH = QString::fromLatin1(pH);
        addTest(r);
    };
    // At 23:30 this test lies after midnight of 31 March, so a range that ended at the start of
    // that day would lose it.
    add(5, 1, day(2010, 3, 31, 23, 30), "7.1"); // late on the month's last day
    add(9, 1, day(2010, 3, 1), "7.2");
    add(10, 2, day(2010, 3, 10), "7.9");        // another area
    add(11, 1, day(2010, 4, 1), "7.9");         // the next month
    add(12, 1, day(2010, 3, 15), "7.3");
    add(13, 1, QDateTime(), "7.9");             // no date

    auto tests = Global::WaterTests().LoadAllTestsInPoolAreaAndDateRange(1, 3, 2010);
    ASSERT_EQ(tests->Count(), 3);
    // The order is that of TestID as a number, not of date or text: 5 comes first though it is the
    // month's latest, and "12" follows "9".
    const char *keys[] = {"5", "9", "12"};
    const double pHs[] = {7.1, 7.2, 7.3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tests->Key(i), QString::fromLatin1(keys[i]));
        EXPECT_DOUBLE_EQ(WaterTestFactory::TestAt(*tests, i)->pH(), pHs[i]);
        // Lookup by key and by position must reach the same object, or a change made through one
        // would not show through the other.
        EXPECT_EQ(CSuperCollection::objectOf(tests->Item(QString::fromLatin1(keys[i]))),
                  WaterTestFactory::TestAt(*tests, i));
    }
    EXPECT_EQ(Global::WaterTests().LoadAllTestsInPoolAreaAndDateRange(1, 2, 2010)->Count(), 0);
    // A month number outside the calendar gives an empty collection, not an error.
    EXPECT_EQ(Global::WaterTests().LoadAllTestsInPoolAreaAndDateRange(1, 13, 2010)->Count(), 0);
    // Without a date range the undated test 13 counts too: 5, 9, 11, 12 and 13.
    EXPECT_EQ(Global::WaterTests().LoadAllTestsInPoolArea(1)->Count(), 5);
    auto all = Global::WaterTests().LoadAllTests();
    ASSERT_EQ(all->Count(), 6);
    EXPECT_EQ(all->Key(5), "13");
}

TEST_F(FactoryTest, MonthsNewestFirstWithoutUndatedTests)
{
    EXPECT_EQ(Global::WaterTests().GetListOfMonths()->Count(), 0);
    Row r;
    r.date = day(2009, 3, 12);
    addTest(r);
    // Two tests on 31 January at 22:00 make one entry, dated the first of the month at midnight.
    // Their area plays no part.
    r.date = day(2010, 1, 31, 22, 0);
    r.area = 2;
    addTest(r);
    addTest(r);
    r.date = QDateTime();
    addTest(r);
    auto months = Global::WaterTests().GetListOfMonths();
    ASSERT_EQ(months->Count(), 2);
    EXPECT_EQ(months->Item(0).toDateTime(), day(2010, 1, 1));
    EXPECT_EQ(months->Item(1).toDateTime(), day(2009, 3, 1));
}

// Years of tests, some far apart in their keys, one whose date is a text that is no date:
// the months are read in short ranges of test keys, each a read of its own, over a slow link
// a few round trips a hold where the one statement held the file a round trip a page; they
// are the months of that statement's dates.
TEST_F(FactoryTest, TheMonthsAreReadInShortRangesAsTheOneStatementFoundThem)
{
    // The message is copied before sqlite3_free releases it. A failed ASSERT leaves this lambda,
    // not the test around it.
    const auto run = [](const QByteArray &sql) {
        char *error = nullptr;
        const int rc = sqlite3_exec(Global::DbConnection().handle(), sql.constData(), nullptr,
                                    nullptr, &error);
        const QByteArray why = error ? QByteArray(error) : QByteArray();
        sqlite3_free(error);
        ASSERT_EQ(rc, SQLITE_OK) << why.constData();
    };
    // The day offset is k * 3 / 5 in whole numbers, so k = 2 and 3 share a day and k = 6000 lands
    // 3600 days on, in November 2024. The long names and notes make the rows wide, so the table
    // spans many pages.
    run("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 6000) "
        "INSERT INTO WaterTesting (TestID, [Date], [Time], pH, [Name], Notes, PoolArea) SELECT "
        "k, datetime('2015-01-01', printf('+%d days', k * 3 / 5)), '1899-12-30 09:00:00', 7.4, "
        "printf('%.100c', 'n'), printf('%.150c', 'x'), k % 3 + 1 FROM n;");
    // Three keys lie hundreds of millions apart, so a reader that walked the empty ranges step by
    // step would take far too long. Their dates are a text, a Null and a real one older than the
    // rest.
    run("INSERT INTO WaterTesting (TestID, [Date], [Name], PoolArea) VALUES (1000000000, "
        "'O''Neil #1; <b>&', 'O''Neil #1; <b>&', 1), (1500000000, NULL, 'Sam', 2), "
        "(2000000000, '1999-07-04 00:00:00', 'D''Arcy; #2', 3);");

    // The statement the months were found with.
    const auto foundAtOnce = [] {
        // The set drops repeated months and, ordered by greater, yields the newest first, the
        // order GetListOfMonths must match.
        std::set<QDate, std::greater<QDate>> months;
        jet::Recordset rs(Global::DbConnection(),
                          Global::AdaptSql(QStringLiteral(
                              "SELECT DISTINCT [Date] FROM WaterTesting WHERE [Date] Is Not Null")));
        for (; !rs.eof(); rs.moveNext())
            if (rs.value(0).typeId() == QMetaType::QDateTime) {
                const QDate day = rs.value(0).toDateTime().date();
                months.insert(QDate(day.year(), day.month(), 1));
            }
        QList<QDateTime> listed;
        for (const QDate &month : months)
            listed << QDateTime(month, QTime());
        return listed;
    };
    const QList<QDateTime> expected = foundAtOnce();
    // January 2015 to November 2024 is 119 months, and July 1999 makes 120.
    ASSERT_GT(expected.size(), 100); // ten years of months
    EXPECT_EQ(expected.last(), day(1999, 7, 1));
    const auto months = [] {
        QList<QDateTime> listed;
        const auto found = Global::WaterTests().GetListOfMonths();
        for (int i = 0; i < found->Count(); ++i)
            listed << found->Item(i).toDateTime();
        return listed;
    };

    const qint64 tests = value(QStringLiteral("SELECT Count(*) FROM WaterTesting")).toLongLong();
    const QString dataFile = dir.path() + QStringLiteral("/default.mdb");
    jet::SlowLink link({.read = std::chrono::milliseconds(20)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    // The longest hold is kept as the measure for the single statement below.
    const int longest = ovix::test::ExpectShortHolds(
        ovix::test::HoldRoundsOf(link, [&] { EXPECT_EQ(months(), expected); }),
        tests, 10);

    // The one statement, after another workstation's commit: one hold of a round trip a page.
    link.setDelays({});
    // A commit from another connection makes SQLite drop its cached pages. Without it the
    // statement could be answered from memory and show no round trips to count.
    over.elsewhere([&] {
        jet::Connection other;
        other.open(jet::connectionStringFor(dataFile));
        other.execute(QStringLiteral("UPDATE WaterTesting SET Notes = 'x' WHERE TestID = 1"));
    });
    const std::vector<int> once =
        ovix::test::HoldRoundsOf(link, [&] { EXPECT_EQ(foundAtOnce(), expected); });
    ASSERT_EQ(once.size(), 1u);
    // The ratio is compared, not a time, so the result does not hang on the speed of the machine.
    EXPECT_GT(once.front(), 6 * longest);
}

TEST(WaterTestRules, MonthItemsPutTodaysMonthFirstWhenMissing)
{
    CSuperCollection months;
    months.setBaseIndex(0);
    months.Add(vb::makeDateTime(2010, 1, 1));
    months.Add(vb::makeDateTime(2009, 3, 1));
    auto items = watertests::MonthListItems(months, vb::makeDateTime(2010, 6, 15, 14, 30));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].text, "June 2010");
    // The number is 1, then the month in two digits, then the year: June 2010 is 1 06 2010.
    // ReadMonthItem takes 1032009 apart again into 3 and 2009.
    EXPECT_EQ(items[0].itemData, 1062010);
    EXPECT_EQ(items[1].text, "January 2010");
    EXPECT_EQ(items[2].text, "March 2009");
    EXPECT_EQ(items[2].itemData, 1032009);
    int month = 0, year = 0;
    ASSERT_TRUE(watertests::ReadMonthItem(items[2].itemData, month, year));
    EXPECT_EQ(month, 3);
    EXPECT_EQ(year, 2009);
    // Today's month already listed: once, in its place.
    items = watertests::MonthListItems(months, vb::makeDateTime(2010, 1, 20));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].text, "January 2010");
}

TEST(WaterTestRules, TypedDatesReadInTheUsersPattern)
{
    // The pattern decides the order of day and month, so 3/4/2010 is 3 April or 4 March. The
    // separator need not match it, a two-digit 10 is 2010, a time alone falls on 30 December 1899,
    // and 31 February is refused, not carried into March.
    const struct
    {
        const char *text;
        const char *pattern;
        QDateTime expected; // invalid: refused
    } cases[] = {
        {"3/4/2010", "dd/mm/yyyy", vb::makeDateTime(2010, 4, 3)},
        {"3/4/2010", "mm/dd/yyyy", vb::makeDateTime(2010, 3, 4)},
        {"2010/04/03", "yyyy/mm/dd", vb::makeDateTime(2010, 4, 3)},
        {"03-04-10", "dd/mm/yyyy", vb::makeDateTime(2010, 4, 3)},
        {"3/4/2010 2:30 PM", "dd/mm/yyyy", vb::makeDateTime(2010, 4, 3, 14, 30)},
        {"3 Apr 2010", "dd/mm/yyyy", vb::makeDateTime(2010, 4, 3)},
        {"02:30 PM", "mm/dd/yyyy", vb::makeDateTime(1899, 12, 30, 14, 30)},
        {"14:30", "dd/mm/yyyy", vb::makeDateTime(1899, 12, 30, 14, 30)},
        {"31/02/2010", "dd/mm/yyyy", QDateTime()},
        {"half past two", "dd/mm/yyyy", QDateTime()},
        {"", "dd/mm/yyyy", QDateTime()},
    };
    for (const auto &c : cases) {
        const auto read = watertests::ReadUserDate(QString::fromLatin1(c.text),
                                                   QString::fromLatin1(c.pattern));
        // A refusal becomes an invalid QDateTime, which equals the invalid one in the table, so
        // one comparison serves both outcomes.
        EXPECT_EQ(read.value_or(QDateTime()), c.expected) << c.text << " " << c.pattern;
    }
}

TEST_F(RecordTest, ListRowShowsEmptyMeasurementsAsEmptyCells)
{
    Row r;
    r.date = day(2010, 3, 31, 23, 30);
    r.temperature = QStringLiteral("Null");
    r.notes = QStringLiteral("'<b>&amp;'");
    const qint32 id = addTest(r);
    auto test = Global::WaterTests().LoadTestById(id);
    // The cells follow the list's columns. The missing temperature is an empty cell, the time
    // loses its seconds, and mark-up in the notes stays as stored.
    EXPECT_EQ(watertests::ListRowCells(*test),
              (QStringList{QString::number(id), "31/03/2010", "9:05 AM", "", "7.4", "1.2", "1.5",
                           "0.3", "100", "200", "<b>&amp;"}));
}

} // namespace
