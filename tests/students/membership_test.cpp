/*
 * Checks how a membership object is loaded, updated and saved against a test database, then the
 * list, visit counting, deletion and the rules for expiry text and durations. Rows are put in with
 * raw SQL or through the object, and the result is read back with SQL or a second object, so a
 * save is judged by what reached the table. Message boxes go through a script: a reply is queued
 * before the call that shows the box, and the boxes shown are inspected afterwards. The rules test
 * at the end runs without the database fixture.
 */
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/ui/msgbox.h"
#include "students/membership.h"
#include "timetable/fixture/timetablefixture.h"

#include <QDateTime>

namespace {

class MembershipTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because addStudent and the SQL helpers used here are
        // inherited from it.
        TimetableTest::SetUp();
        // A global setting, fixed here because the list test expects an expiry date written day
        // first, as in 31/03/2026.
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        student = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    }
    // Inserts a row directly, bypassing the Membership object. Visits and barcode are pasted in as
    // SQL text, so a caller passes Null, 2 or 'B' with its quotes, and start must be a date that
    // can stand between # marks. The highest key is returned as that of the new row, which relies
    // on keys rising with each insert.
    qint32 addMembership(int type, int duration, const QString &start, const QString &visits,
                         const QString &barcode)
    {
        exec(QStringLiteral("INSERT INTO Membership (StudentID, MemType, Duration, StartDate, "
                            "VisitsUsed, Barcode) VALUES (%1, %2, %3, #%4#, %5, %6)")
                 .arg(student)
                 .arg(type)
                 .arg(duration)
                 .arg(start, visits, barcode));
        return value(QStringLiteral("SELECT MAX(MembershipID) FROM Membership")).toInt();
    }
    qint32 student = 0;
};

TEST_F(MembershipTest, AMissingKeyLeavesANewObjectAsItWasAndItSavesAsANewRow)
{
    Membership m;
    // Kept before the load, since the start date of a new object has no fixed value to compare
    // with.
    const QDateTime created = m.StartDate;
    // The table is empty in this test, so the key cannot match a row.
    m.LoadMembership(999);
    EXPECT_FALSE(m.Loaded);
    EXPECT_EQ(m.MembershipID, 0);
    EXPECT_EQ(m.MemType, 1);
    EXPECT_EQ(m.StartDate, created);
    EXPECT_TRUE(script->shown().isEmpty());

    // Never loaded or updated: nothing is written.
    EXPECT_FALSE(m.SaveMembership());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Membership")), 0);

    m.VisitsUsed = 7; // a new row starts with no visits whatever the object holds
    // The duration (10) comes before the type (0) here, the reverse of addMembership.
    m.UpdateMembership(student, 10, 0, QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                       QStringLiteral("M-1"));
    ASSERT_TRUE(m.SaveMembership());
    EXPECT_GT(m.MembershipID, 0);
    EXPECT_EQ(m.VisitsUsed, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT VisitsUsed FROM Membership WHERE MembershipID = %1")
                        .arg(m.MembershipID))
                  .toInt(),
              0);
    // A second save changes the same row.
    const qint32 key = m.MembershipID;
    // Setting the field directly is enough for this save; the key kept from the first save makes
    // it an update, so the row count stays at 1.
    m.duration = 12;
    ASSERT_TRUE(m.SaveMembership());
    EXPECT_EQ(m.MembershipID, key);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Membership")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Duration FROM Membership")).toInt(), 12);
}

TEST_F(MembershipTest, ANullBarcodeAndVisitCountLoadWithoutAWarning)
{
    const qint32 id = addMembership(1, 40000, QStringLiteral("2026-03-01"), QStringLiteral("Null"),
                                    QStringLiteral("Null"));
    Membership m;
    m.LoadMembership(id);
    EXPECT_TRUE(m.Loaded);
    EXPECT_EQ(m.MembershipID, id);
    EXPECT_EQ(m.StudentID, student);
    EXPECT_EQ(m.MemType, 1);
    EXPECT_EQ(m.duration, 40000); // beyond 16 bits
    EXPECT_EQ(m.StartDate.date(), QDate(2026, 3, 1));
    EXPECT_EQ(m.VisitsUsed, 0);
    // QString treats null and empty as equal, so this holds whichever of the two the load leaves.
    EXPECT_EQ(m.Barcode, QString());
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(MembershipTest, SavingAStoredMembershipKeepsVisitsCountedElsewhere)
{
    const qint32 id = addMembership(0, 10, QStringLiteral("2026-03-01"), QStringLiteral("2"),
                                    QStringLiteral("'B'"));
    Membership m;
    m.LoadMembership(id);
    ASSERT_EQ(m.VisitsUsed, 2);

    // Another workstation counts three visits while the window is open.
    jet::Connection other(jet::connectionStringFor(dataFile));
    // A second connection to the same data file changes the row without the object noticing: it
    // still holds 2 visits.
    other.open();
    other.execute(
        QStringLiteral("UPDATE Membership SET VisitsUsed = 5 WHERE MembershipID = %1").arg(id));

    // The save must write the new duration but not the stale count of 2. Afterwards both the
    // object and the row hold 5, so the object takes the count from the table.
    m.UpdateMembership(student, 20, 0, m.StartDate, QStringLiteral("B"));
    ASSERT_TRUE(m.SaveMembership());
    EXPECT_EQ(m.VisitsUsed, 5);
    EXPECT_EQ(value(QStringLiteral("SELECT VisitsUsed FROM Membership WHERE MembershipID = %1")
                        .arg(id))
                  .toInt(),
              5);
    EXPECT_EQ(value(QStringLiteral("SELECT Duration FROM Membership WHERE MembershipID = %1")
                        .arg(id))
                  .toInt(),
              20);
}

TEST_F(MembershipTest, SavingAMembershipDeletedMeanwhileSaysSoAndWritesNothing)
{
    const qint32 id = addMembership(0, 10, QStringLiteral("2026-03-01"), QStringLiteral("0"),
                                    QStringLiteral("''"));
    Membership m;
    m.LoadMembership(id);
    // The row goes while the object keeps its key, so the save is an attempt to update and must
    // not fall back to inserting.
    exec(QStringLiteral("DELETE FROM Membership WHERE MembershipID = %1").arg(id));
    m.duration = 11;
    script->answer(ui::vbOK);
    EXPECT_FALSE(m.SaveMembership());
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("An error occurred when saving the membership.\r\nErr #3021 - ")));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Membership")), 0);
    // The key survives the failed save; were it reset to 0, a retry would add a new row.
    EXPECT_EQ(m.MembershipID, id);
}

TEST_F(MembershipTest, BarcodesAreStoredAsTyped)
{
    // These hold characters with a meaning in SQL or markup: quotes of both kinds, date marks, a
    // semicolon, tags and an entity. They must come back unchanged, neither escaped nor cut.
    for (const QString &barcode :
         {QStringLiteral("O'Brien \"7\""), QStringLiteral("#12#"), QStringLiteral("a; DROP"),
          QStringLiteral("<b>&amp;</b>")}) {
        Membership m;
        m.UpdateMembership(student, 5, 0, QDateTime(QDate(2026, 1, 5), QTime(0, 0)), barcode);
        ASSERT_TRUE(m.SaveMembership()) << barcode.toStdString();
        // Reading through a fresh object proves the text came from the table and not from the
        // object that saved it.
        Membership back;
        back.LoadMembership(m.MembershipID);
        EXPECT_EQ(back.Barcode, barcode);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Membership")), 4);
}

TEST_F(MembershipTest, TheListShowsEachTypeAndVisitsChangeWithinTheirBounds)
{
    // A pass with all 10 of its visits used, so that the next one goes past the duration.
    const qint32 pass = addMembership(0, 10, QStringLiteral("2026-03-01"), QStringLiteral("10"),
                                      QStringLiteral("''"));
    addMembership(1, 30, QStringLiteral("2026-03-01"), QStringLiteral("Null"),
                  QStringLiteral("''"));
    addMembership(2, 0, QStringLiteral("2026-03-01"), QStringLiteral("0"), QStringLiteral("''"));
    // Type 7 is outside 0 to 2. The list still has to show the row, as Never Expires with an
    // unknown expiry.
    const qint32 odd = addMembership(7, 0, QStringLiteral("2026-03-01"), QStringLiteral("0"),
                                     QStringLiteral("''"));
    exec(QStringLiteral("INSERT INTO Membership (StudentID, MemType, Duration, StartDate) VALUES "
                        "(%1, 0, 1, #2026-01-01#)")
             .arg(student + 1)); // someone else's

    ASSERT_TRUE(imodStudents::ChangeVisitsUsed(pass, 1)); // past the duration: no bound
    // The call succeeds although the count stays at 0; false is what a key without a row gives.
    ASSERT_TRUE(imodStudents::ChangeVisitsUsed(odd, -1)); // never below 0
    EXPECT_FALSE(imodStudents::ChangeVisitsUsed(9999, 1));

    const auto rows = imodStudents::LoadMembershipList(student);
    ASSERT_EQ(rows.size(), 4);
    // Rows are expected in the order they were inserted. The pass went from 10 to 11 visits, so 10
    // - 11 gives -1 left. The time-based row runs 30 days from 1 March, to 31 March, and its Null
    // visit count shows as 0.
    const QStringList expected[] = {
        {QStringLiteral("Multi-Visit Pass"), QStringLiteral("01-Mar-2026"),
         QStringLiteral("-1 visits left."), QStringLiteral("11")},
        {QStringLiteral("Time-Based"), QStringLiteral("01-Mar-2026"), QStringLiteral("31/03/2026"),
         QStringLiteral("0")},
        {QStringLiteral("Never Expires"), QStringLiteral("01-Mar-2026"),
         QStringLiteral("No Expiry Date"), QStringLiteral("0")},
        {QStringLiteral("Never Expires"), QStringLiteral("01-Mar-2026"),
         QStringLiteral("Expiry Unknown"), QStringLiteral("0")},
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((QStringList{rows[i].type, rows[i].started, rows[i].expires, rows[i].visitsUsed}),
                  expected[i])
            << i;

    EXPECT_NO_THROW(imodStudents::DeleteMembership(pass));
    EXPECT_EQ(imodStudents::LoadMembershipList(student).size(), 3);
}

// Has no fixture behind it, so it sets the global date format itself and does not depend on which
// test ran before.
TEST(MembershipRules, ExpiryLineAndDuration)
{
    Global::DateFormat = QStringLiteral("dd/mm/yyyy");
    const struct
    {
        // All inputs are text as typed in the window, so blank and unreadable entries are cases
        // too: a blank one gives a prompt in angle brackets, while a time-based one that cannot be
        // read gives #Err.
        const char *type, *duration, *start, *expected;
    } cases[] = {
        {"Multi-Visit Pass", "10", "01/03/2026", "After 10 visits"},
        {"Multi-Visit Pass", "ten", "", "After ten visits"}, // as typed
        {"Time-Based", "30", "01/03/2026", "31/03/2026"},
        {"Time-Based", "30", "", "<Enter Start Date>"},
        {"Time-Based", "30", "soon", "#Err"},
        {"Time-Based", "many", "01/03/2026", "#Err"},
        {"Time-Based", "", "01/03/2026", "<Enter Duration>"},
        {"Never Expires", "Forever", "01/03/2026", "Never Expires"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(imodStudents::MembershipExpiryText(QString::fromLatin1(c.type),
                                                     QString::fromLatin1(c.duration),
                                                     QString::fromLatin1(c.start)),
                  QString::fromLatin1(c.expected))
            << c.type << " " << c.duration << " " << c.start;

    using imodStudents::MembershipDuration;
    EXPECT_EQ(MembershipDuration(0, QStringLiteral("10")), 10);
    EXPECT_EQ(MembershipDuration(1, QStringLiteral("2.5")), 2);  // halves to even
    EXPECT_EQ(MembershipDuration(1, QStringLiteral("3.5")), 4);
    EXPECT_EQ(MembershipDuration(0, QStringLiteral("40000")), 40000);
    // Type 2 ignores the text and stores 0, where the same word under type 0 would be no number.
    EXPECT_EQ(MembershipDuration(2, QStringLiteral("Forever")), 0);
    // An empty optional marks text that gives no duration, which keeps it apart from a real 0.
    EXPECT_EQ(MembershipDuration(0, QString()), std::nullopt);
    EXPECT_EQ(MembershipDuration(0, QStringLiteral("ten")), std::nullopt);
    // Too large for 32 bits; the next value exceeds even a double. Both must be refused, not
    // wrapped or clipped.
    EXPECT_EQ(MembershipDuration(0, QStringLiteral("99999999999")), std::nullopt);
    EXPECT_EQ(MembershipDuration(0, QStringLiteral("1e400")), std::nullopt);
    EXPECT_EQ(MembershipDuration(0, QStringLiteral("12;3")), std::nullopt);
}

} // namespace
