/*
 * Checks the lookups behind the timetable: weekday numbers, day patterns, instructors, pool areas,
 * activities, class groups, class dates and levels. The weekday test needs no database. The two
 * fixtures extend DataFileTest and fill small tables through Global::DbConnection(), the
 * connection the tests also use to change rows before calling a lookup again. Many rows hold an
 * apostrophe, a Null or a repeated name, so that quoting, missing values and ambiguous matches are
 * put to the test.
 */
#include "core/daypatterns.h"
#include "core/globaldata.h"
#include "core/timetablelookups.h"
#include "datafile.h"
#include "platform/jet/connection.h"
#include "platform/jet/sql/error.h"
#include "platform/vb/error.h"

#include <QComboBox>
#include <QLineEdit>

// Two numberings meet here: Sunday-first runs from 1 to 7 and Monday-first from 0 to 6, so Sunday
// is 1 in one and 6 in the other. A name that is not a weekday gives 7, one past the last valid
// number, because 0 already means Monday.
TEST(Weekdays, ConversionsBetweenNamesAndNumbers)
{
    const struct
    {
        int sundayFirst;
        const char *name;
        int mondayFirst;
    } days[] = {
        {1, "Sunday", 6},   {2, "Monday", 0}, {3, "Tuesday", 1},  {4, "Wednesday", 2},
        {5, "Thursday", 3}, {6, "Friday", 4}, {7, "Saturday", 5},
    };
    for (const auto &d : days) {
        EXPECT_EQ(Global::DayNameForNumber(d.sundayFirst), d.name);
        EXPECT_EQ(Global::DayNumberForName(d.name), d.mondayFirst) << d.name;
        EXPECT_EQ(Global::DaysSinceMonday(d.sundayFirst), d.mondayFirst) << d.sundayFirst;
    }
    EXPECT_EQ(Global::DayNameForNumber(0), "");
    EXPECT_EQ(Global::DayNameForNumber(8), "");
    EXPECT_EQ(Global::DayNumberForName("sunday"), 7); // exact case
    EXPECT_EQ(Global::DayNumberForName("Mon/Wed"), 7);
    EXPECT_EQ(Global::DaysSinceMonday(8), 7);
    EXPECT_EQ(Global::DaysSinceMonday(0), 0);
    EXPECT_EQ(Global::DaysSinceMonday(9), 0);
}

// Gives each test a Days table whose rows are named patterns: one flag for each weekday from
// Monday to Sunday, then the place in the list.
class DayPatterns : public DataFileTest
{
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        auto &db = Global::DbConnection();
        db.execute("CREATE TABLE Days (DayName NVARCHAR(50) PRIMARY KEY, RunMon INT DEFAULT 0, "
                   "RunTue INT DEFAULT 0, RunWed INT DEFAULT 0, RunThu INT DEFAULT 0, RunFri INT "
                   "DEFAULT 0, RunSat INT DEFAULT 0, RunSun INT DEFAULT 0, Sequence INT)");
        // Values follow the column order of the table. The sequences have gaps, 2 among them, and
        // the last row has both an apostrophe in its name and a Null flag.
        const char *rows[] = {
            "'Monday', 1, 0, 0, 0, 0, 0, 0, 0",  "'Mon/Wed', 1, 0, 1, 0, 0, 0, 0, 1",
            "'Tue/Thu', 0, 1, 0, 1, 0, 0, 0, 3", "'Mon-Fri', 1, 1, 1, 1, 1, 0, 0, 9",
            "'Other', 0, 0, 0, 0, 0, 0, 0, 10",  "'Kids'' Fri', 0, 0, 0, 0, 1, 0, Null, 11",
        };
        for (const char *row : rows)
            db.execute(QStringLiteral("INSERT INTO Days VALUES (%1)").arg(QLatin1String(row)));
    }
};

// The result is the number of flags set for the pattern, so 'Mon-Fri' gives 5. A pattern without a
// row gives 0, the same as one that runs on no day.
TEST_F(DayPatterns, CountRunDays)
{
    EXPECT_EQ(imodGlobalSubs::CountRunDays("Mon-Fri"), 5);
    EXPECT_EQ(imodGlobalSubs::CountRunDays("Other"), 0);
    EXPECT_EQ(imodGlobalSubs::CountRunDays("Fortnightly"), 0);
    EXPECT_EQ(imodGlobalSubs::CountRunDays("Kids' Fri"), 1); // quoted name, Null flag skipped
    // With the table gone the query itself fails, and the count must still come back as 0.
    Global::DbConnection().execute("DROP TABLE Days");
    EXPECT_EQ(imodGlobalSubs::CountRunDays("Mon-Fri"), 0); // never fails
}

// Counts the days from a start day, numbered Sunday-first, to the nth run day after it. The start
// day itself does not count: 'Tue/Thu' from Tuesday (3) reaches Thursday after 2 days for n = 1
// and the next Tuesday after 7 for n = 2. 'Monday' from Sunday (1) with n = 2 is 1 + 7 = 8.
TEST_F(DayPatterns, DaysToRunDay)
{
    // With n at 0 or below the answer is 0 even for a pattern with no run day or no row, as there
    // is nothing to look for.
    const struct
    {
        const char *pattern;
        int start;
        int n;
        int days;
    } cases[] = {
        {"Tue/Thu", 3, 0, 0},     {"Tue/Thu", 3, 1, 2}, {"Tue/Thu", 3, 2, 7},
        {"Mon/Wed", 2, 1, 2},     {"Mon/Wed", 4, 1, 5}, {"Mon-Fri", 2, 1, 1},
        {"Monday", 2, 1, 7},      {"Mon-Fri", 6, 1, 3}, {"Monday", 1, 2, 8},
        {"Other", 2, 0, 0},       {"Other", 2, -1, 0},  {"Kids' Fri", 7, 1, 6},
        {"Fortnightly", 2, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(imodGlobalSubs::DaysToRunDay(c.pattern, c.start, c.n), c.days)
            << c.pattern << " from " << c.start << " n " << c.n;
}

TEST_F(DayPatterns, DaysToRunDayFailsAtOnceWhereNoRunDayCanBeReached)
{
    // 'Other' has a row but no flag set, so stepping from day to day would never arrive. The call
    // must raise an error instead of looping.
    try {
        imodGlobalSubs::DaysToRunDay("Other", 2, 1);
        FAIL() << "no error";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number(), vb::err::InvalidProcedureCall);
        EXPECT_EQ(e.description(), "The day pattern \"Other\" runs on no day of the week.");
    }
    // Here the pattern has no row at all, and the error is the database's own for reading without
    // a current record.
    try {
        imodGlobalSubs::DaysToRunDay("Fortnightly", 2, 1);
        FAIL() << "no error";
    } catch (const jet::Error &e) {
        EXPECT_EQ(e.number(), jet::err::NoCurrentRecord);
    }
}

TEST_F(DayPatterns, SequencesAndTheDayCombo)
{
    EXPECT_EQ(imodGlobalSubs::GetDayNameForSequence(3), "Tue/Thu");
    EXPECT_EQ(imodGlobalSubs::GetDayNameForSequence(2), "");
    EXPECT_EQ(imodGlobalSubs::GetDaySequence("Kids' Fri"), 11);
    // An unknown name gives 0, which is also the sequence of 'Monday', so the result alone does
    // not prove that the pattern exists.
    EXPECT_EQ(imodGlobalSubs::GetDaySequence("Fortnightly"), 0);
    EXPECT_EQ(imodGlobalSubs::GetMaxDaySequence(), 11);

    QComboBox combo;
    // An item from before, to show that filling replaces the list: 7 is '(All)' plus the six rows.
    combo.addItem("old");
    imodGlobalSubs::FillDayCombo(&combo, true, 0);
    ASSERT_EQ(combo.count(), 7);
    EXPECT_EQ(combo.itemText(0), "(All)");
    EXPECT_EQ(combo.itemText(1), "Monday");
    EXPECT_EQ(combo.itemText(6), "Kids' Fri");
    EXPECT_EQ(combo.currentIndex(), 0);
    // Without '(All)' the rows start at index 0, and -1 leaves nothing selected.
    imodGlobalSubs::FillDayCombo(&combo, false, -1);
    EXPECT_EQ(combo.count(), 6);
    EXPECT_EQ(combo.currentIndex(), -1);
    // Six items have the indexes 0 to 5, so selecting 6 is an error rather than being ignored.
    EXPECT_THROW(imodGlobalSubs::FillDayCombo(&combo, false, 6), vb::Error);

    Global::DbConnection().execute("DELETE FROM Days");
    imodGlobalSubs::FillDayCombo(&combo, true, 0);
    EXPECT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.currentText(), "(All)");
    // A maximum over no rows is one row holding Null, and turning that Null into a number raises
    // the error.
    EXPECT_THROW(imodGlobalSubs::GetMaxDaySequence(), vb::Error); // Null maximum
}

// Holds the tables for the lookups by id and by name. An instructor's name is kept in Students and
// reached through Instructors.StudentID, so the counter values given to the students, 1 to 3 in
// order of insertion, must match the instructor rows.
class TimetableLookups : public DataFileTest
{
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        auto &db = Global::DbConnection();
        db.execute("CREATE TABLE Students (StudentID COUNTER PRIMARY KEY, [First Name] "
                   "NVARCHAR(50), [Last Name] NVARCHAR(50), [Date of Birth] DATE, Address "
                   "NVARCHAR(50), City NVARCHAR(50), State NVARCHAR(50), Postcode NVARCHAR(5), "
                   "[Home Phone] NVARCHAR(50), [Work Phone] NVARCHAR(50), [Mobile Phone] "
                   "NVARCHAR(50), [Email Address] NVARCHAR(50), Notes NVARCHAR(255), Gender "
                   "NVARCHAR(10), Student NVARCHAR(1), Employee NVARCHAR(1), Vendor NVARCHAR(1), "
                   "Special NVARCHAR(1), InternalNotes NVARCHAR(255), StaffNotes NVARCHAR(255))");
        db.execute("CREATE TABLE Instructors (InstructorID INT PRIMARY KEY, StudentID INT, UserID "
                   "NVARCHAR(50))");
        db.execute("INSERT INTO Students ([First Name], [Last Name]) VALUES ('Sam', 'O''Neil')");
        db.execute("INSERT INTO Students ([First Name], [Last Name]) VALUES ('Sam', 'O''Neil')");
        db.execute("INSERT INTO Students ([First Name], [Last Name]) VALUES ('Kim', 'Lee')");
        // These ids are above 32767, so a lookup that passed them through a 16-bit integer would
        // fail.
        db.execute("INSERT INTO Instructors VALUES (40000, 1, 'sam1')");
        db.execute("INSERT INTO Instructors VALUES (40001, 2, 'sam2')");
        db.execute("INSERT INTO Instructors VALUES (7, 3, Null)");
        db.execute("CREATE TABLE PoolAreas (AreaID COUNTER, AreaName NVARCHAR(50))");
        db.execute("INSERT INTO PoolAreas (AreaName) VALUES ('Main Pool')");
        db.execute("INSERT INTO PoolAreas (AreaName) VALUES ('Kids'' Pool')");
        db.execute("CREATE TABLE Activities (ActivityName NVARCHAR(50) PRIMARY KEY)");
        db.execute("INSERT INTO Activities VALUES ('Squad')");
        // Added second but first by name, which lets the test of the default activity tell name
        // order from insertion order.
        db.execute("INSERT INTO Activities VALUES ('Aqua''robics')");
        db.execute("CREATE TABLE ClassGroups (ClassGroupCode INT, Description NVARCHAR(50), "
                   "Inactive INT, MaxInClass INT)");
        db.execute("INSERT INTO ClassGroups VALUES (1, 'Seal''s Group', 0, 6)");
        db.execute("INSERT INTO ClassGroups VALUES (2, 'Dolphins', 0, Null)");
        db.execute("CREATE TABLE Levels (LevelID INT, Description NVARCHAR(50), Unit "
                   "NVARCHAR(20), Duration INT, Inactive INT)");
        // The table has no key, so LevelID 2 can have two rows and 'Level 1' can belong to two
        // ids.
        db.execute("INSERT INTO Levels VALUES (1, 'Level 1', 'Forever', 0, 0)");
        db.execute("INSERT INTO Levels VALUES (2, 'Level 1', 'Forever', 0, 0)");
        db.execute("INSERT INTO Levels VALUES (2, 'Level 2', 'Forever', 0, 0)");
        db.execute("INSERT INTO Levels VALUES (3, 'Kids'' Level', 'Forever', 0, 1)");
    }
};

TEST_F(TimetableLookups, Instructors)
{
    EXPECT_EQ(Global::GetInstructorName(40001), "Sam O'Neil");
    // There is a student 1 but no instructor 1, so an empty name shows that the argument is taken
    // as an InstructorID.
    EXPECT_EQ(Global::GetInstructorName(1), "");
    // Two of the same name are told apart by their keys.
    EXPECT_EQ(Global::GetInstructorUserId(40000), "SAM1");
    // User ids come back in capitals although they are stored as 'sam1' and 'sam2'.
    EXPECT_EQ(Global::GetInstructorUserId(40001), "SAM2");
    EXPECT_EQ(Global::GetInstructorUserId(7), ""); // Null UserID
    EXPECT_EQ(Global::GetInstructorUserId(1), "");
    // Instructor 7 is left out because its UserID is Null. The two equal names stay separate
    // entries, told apart by id.
    const QList<QPair<QString, qint32>> staff{{"Sam O'Neil", 40000}, {"Sam O'Neil", 40001}};
    EXPECT_EQ(Global::GetInstructorsWithUserId(), staff);
    EXPECT_EQ(Global::GetInstructorIdOfUser("sam2"), 40001);
    // The search ignores case, so an id as GetInstructorUserId returns it finds its row again.
    EXPECT_EQ(Global::GetInstructorIdOfUser("SAM1"), 40000);
    EXPECT_EQ(Global::GetInstructorIdOfUser("nobody"), 0);
    EXPECT_TRUE(Global::IsUserInstructor("sam2"));
    // A last name is not a user id, and its apostrophe must not break the query.
    EXPECT_FALSE(Global::IsUserInstructor("o'neil"));
}

TEST_F(TimetableLookups, PoolAreasAndActivities)
{
    EXPECT_EQ(Global::GetPoolAreaName(2), "Kids' Pool");
    EXPECT_EQ(Global::GetPoolAreaId("Kids' Pool"), 2);
    EXPECT_EQ(Global::GetPoolAreaId("Spa"), 0);
    EXPECT_TRUE(Global::PoolAreaExists("Kids' Pool"));
    EXPECT_FALSE(Global::PoolAreaExists("Spa"));
    EXPECT_EQ(Global::CountPoolAreas(), 2);

    Global::DbConnection().execute("DELETE FROM PoolAreas WHERE AreaID = 1");
    // The counter does not reuse the deleted 1, so 'Spa' becomes area 3 and area 2 is now the
    // lowest.
    Global::DbConnection().execute("INSERT INTO PoolAreas (AreaName) VALUES ('Spa')");
    // A deleted area: the area with the lowest AreaID stands in, its id in the box.
    QLineEdit box;
    EXPECT_EQ(Global::GetPoolAreaName(1), "Kids' Pool");
    EXPECT_EQ(Global::ShowPoolAreaName(1, &box), "Kids' Pool");
    EXPECT_EQ(box.text(), "2");
    EXPECT_EQ(Global::ShowPoolAreaName(3, &box), "Spa");
    EXPECT_EQ(box.text(), "2");
    Global::DbConnection().execute("DELETE FROM PoolAreas");
    // With no area left there is nothing to stand in, so the lookup fails instead of returning an
    // empty name.
    EXPECT_THROW(Global::GetPoolAreaName(1), jet::Error);

    EXPECT_EQ(Global::GetDefaultActivity(), "Aqua'robics");
    EXPECT_TRUE(Global::ActivityExists("Aqua'robics"));
    EXPECT_FALSE(Global::ActivityExists("Diving"));
    EXPECT_EQ(Global::CountActivities(), 2);
}

TEST_F(TimetableLookups, ClassGroupsClassDatesAndLevels)
{
    EXPECT_EQ(Global::GetClassGroupMax("Seal's Group"), 6);
    EXPECT_EQ(Global::GetClassGroupMax("Whales"), 0);
    // An unknown group gives 0, but a group whose maximum is Null raises an error.
    EXPECT_THROW(Global::GetClassGroupMax("Dolphins"), vb::Error);

    auto &db = Global::DbConnection();
    db.execute("CREATE TABLE Classes (ClassID COUNTER, Description NVARCHAR(50), ProgramID INT, "
               "InstructorID INT, [Day] NVARCHAR(50), [Time] DATE, [Max] INT, Cost CURRENCY, "
               "StartDate DATE, EndDate DATE)");
    db.execute("INSERT INTO Classes (Description, StartDate, EndDate) VALUES ('Dolphins', "
               "#2009-07-01#, #2009-09-23#)");
    // Day first, with no leading zero on the day but two digits for the month.
    EXPECT_EQ(Global::GetClassDatesText(1), "1/07/2009 to 23/09/2009");
    EXPECT_EQ(Global::GetClassDatesText(2), "");

    EXPECT_EQ(Global::GetLevelName(2), "Level 2");        // the last of the rows
    EXPECT_EQ(Global::GetLevelDescription(2), "Level 1"); // the first
    EXPECT_EQ(Global::GetLevelName(9), "");
    // Rows of level 1 and level 2 both carry this name, and the later one decides.
    EXPECT_EQ(Global::GetLevelIdForName("Level 1"), 2);
    // This level is marked inactive and is found all the same.
    EXPECT_EQ(Global::GetLevelIdForName("Kids' Level"), 3);
    EXPECT_EQ(Global::GetLevelIdForName("level 2"), 0); // found by the database, not equal
}
