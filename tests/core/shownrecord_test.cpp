#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/shownrecord.h"
#include "datafile.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/msgbox.h"

namespace {

class ShownRecordTest : public DataFileTest
{
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        auto &db = Global::DbConnection();
        db.execute("CREATE TABLE PoolAreas (AreaID COUNTER, AreaName NVARCHAR(50), Depth DOUBLE, "
                   "Notes NVARCHAR(50))");
        db.execute("INSERT INTO PoolAreas (AreaName, Depth, Notes) VALUES ('Deep End', 2.5, "
                   "Null)");
    }
    // A statement run as a second workstation would, committed before it returns.
    void elsewhere(const QString &sql)
    {
        jet::Connection other(jet::connectionStringFor(dataFile));
        other.open();
        other.execute(sql);
        other.close();
    }
    QString name()
    {
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT AreaName FROM PoolAreas WHERE AreaID = 1"));
        return rs.eof() ? QStringLiteral("<gone>") : rs.value(0).toString();
    }
};

} // namespace

// A record shown, then left alone, changed or deleted on another workstation before the
// write: the write runs only on the row as shown or when the user chooses to write over
// the change; the row is read inside the write's transaction and no box waits inside it.
TEST_F(ShownRecordTest, AWriteRunsOnlyOnTheRowAsShownOrWhenTheUserSaysSo)
{
    const struct
    {
        const char *elsewhere; // empty: nothing
        int answer;            // to the question of a change; 0: none asked
        core::ShownWrite outcome;
        const char *told; // the box's text; empty: none
        const char *nameAfter;
    } cases[] = {
        {"", 0, core::ShownWrite::Written, "", "Typed"},
        // A column the window does not show is no change of what it shows.
        {"UPDATE PoolAreas SET Depth = 3 WHERE AreaID = 1", 0, core::ShownWrite::Written, "",
         "Typed"},
        {"UPDATE PoolAreas SET Notes = 'Shallow' WHERE AreaID = 1", ui::vbYes,
         core::ShownWrite::Written,
         "This location (\"Deep End\") was changed on another workstation after it was shown "
         "here.\r\n\r\nSave what you typed over those changes? Choose No to see the location as "
         "it is now; what you typed is then dropped.",
         "Typed"},
        {"UPDATE PoolAreas SET AreaName = 'Elsewhere' WHERE AreaID = 1", ui::vbNo,
         core::ShownWrite::Reload, "", "Elsewhere"},
        {"DELETE FROM PoolAreas WHERE AreaID = 1", 0, core::ShownWrite::Gone,
         "This location (\"Deep End\") was deleted on another workstation, so nothing was "
         "saved. What you typed is still in the window.",
         "<gone>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.elsewhere);
        Global::DbConnection().execute("DELETE FROM PoolAreas");
        Global::DbConnection().execute(
            "INSERT INTO PoolAreas (AreaID, AreaName, Depth, Notes) VALUES (1, 'Deep End', 2.5, "
            "Null)");
        core::ShownRecord shown = core::ShownRecord::read(
            QStringLiteral("location"), QStringLiteral("PoolAreas"), QStringLiteral("AreaID"), 1,
            {QStringLiteral("AreaName")}, {QStringLiteral("AreaName"), QStringLiteral("Notes")});
        ASSERT_TRUE(shown.found());
        if (*c.elsewhere)
            elsewhere(QString::fromLatin1(c.elsewhere));
        ui::DialogScript script;
        if (c.answer)
            script.answer(c.answer);
        else if (*c.told)
            script.answer(ui::vbOK);
        bool insideTransaction = false;
        const core::ShownWrite outcome =
            core::writeShown(shown, core::ShownAction::Save, [&] {
                insideTransaction = Global::DbTransaction::isOpen();
                Global::DbConnection().execute(
                    "UPDATE PoolAreas SET AreaName = 'Typed' WHERE AreaID = 1");
                return true;
            });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(name(), QString::fromLatin1(c.nameAfter));
        if (outcome == core::ShownWrite::Written) {
            EXPECT_TRUE(insideTransaction);
            EXPECT_EQ(shown.name(), "Typed") << "taken again as written";
        }
        if (*c.told) {
            ASSERT_FALSE(script.shown().isEmpty());
            EXPECT_EQ(script.shown().first().text, QString::fromLatin1(c.told));
        } else if (!c.answer) {
            EXPECT_TRUE(script.shown().isEmpty());
        }
        for (const ui::ShownDialog &box : script.shown())
            EXPECT_EQ(box.transactionLevel, 0) << "a box waited inside the write";
        EXPECT_FALSE(Global::DbTransaction::isOpen());
    }
}

// Yes writes over the change the user was told of, and only that: another change made
// while the question waited is asked about again, and No then leaves it in place.
TEST_F(ShownRecordTest, AChangeMadeWhileTheQuestionWaitsIsAskedAboutAgain)
{
    core::ShownRecord shown = core::ShownRecord::read(
        QStringLiteral("location"), QStringLiteral("PoolAreas"), QStringLiteral("AreaID"), 1,
        {QStringLiteral("AreaName")}, {QStringLiteral("AreaName"), QStringLiteral("Notes")});
    elsewhere(QStringLiteral("UPDATE PoolAreas SET Notes = 'Shallow' WHERE AreaID = 1"));
    ui::DialogScript script;
    script.answer(ui::vbYes, [&](const ui::ShownDialog &) {
        elsewhere(QStringLiteral("UPDATE PoolAreas SET AreaName = 'Renamed' WHERE AreaID = 1"));
    });
    script.answer(ui::vbNo);
    int writes = 0;
    const core::ShownWrite outcome = core::writeShown(shown, core::ShownAction::Save, [&] {
        ++writes;
        Global::DbConnection().execute("UPDATE PoolAreas SET AreaName = 'Typed' WHERE AreaID = 1");
        return true;
    });
    EXPECT_EQ(outcome, core::ShownWrite::Reload);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(name(), "Renamed");
    ASSERT_EQ(script.shown().size(), 2);
    EXPECT_TRUE(script.shown()[1].text.startsWith("This location (\"Renamed\") was changed"))
        << script.shown()[1].text.toStdString();
    EXPECT_FALSE(Global::DbTransaction::isOpen());
}

// A write that gives up is rolled back; an error it raises reaches the caller with
// nothing written and no transaction left open.
TEST_F(ShownRecordTest, AWriteThatGivesUpOrFailsLeavesNothing)
{
    core::ShownRecord shown = core::ShownRecord::read(
        QStringLiteral("location"), QStringLiteral("PoolAreas"), QStringLiteral("AreaID"), 1,
        {QStringLiteral("AreaName")});
    const auto rename = [] {
        Global::DbConnection().execute("UPDATE PoolAreas SET AreaName = 'Typed' WHERE AreaID = 1");
    };
    EXPECT_EQ(core::writeShown(shown, core::ShownAction::Save,
                               [&] {
                                   rename();
                                   return false;
                               }),
              core::ShownWrite::Refused);
    EXPECT_EQ(name(), "Deep End");
    EXPECT_THROW(core::writeShown(shown, core::ShownAction::Save,
                                  [&]() -> bool {
                                      rename();
                                      throw std::runtime_error("refused");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(name(), "Deep End");
    EXPECT_FALSE(Global::DbTransaction::isOpen());
}

// Rows of another table shown with the record (its results): a change, an addition or a
// removal of one on another workstation is a change of the record; a write takes them
// again.
TEST_F(ShownRecordTest, RowsShownWithTheRecordCountAsItsOwn)
{
    auto &db = Global::DbConnection();
    db.execute("CREATE TABLE Lanes (LaneID COUNTER, AreaID INT, Lane NVARCHAR(50))");
    const char *changes[] = {
        "UPDATE Lanes SET Lane = 'Slow' WHERE Lane = 'Fast'",
        "INSERT INTO Lanes (AreaID, Lane) VALUES (1, 'Medium')",
        "DELETE FROM Lanes WHERE Lane = 'Fast'",
    };
    for (const char *change : changes) {
        SCOPED_TRACE(change);
        db.execute("DELETE FROM Lanes");
        db.execute("INSERT INTO Lanes (AreaID, Lane) VALUES (1, 'Fast')");
        db.execute("INSERT INTO Lanes (AreaID, Lane) VALUES (2, 'Other')");
        core::ShownRecord shown = core::ShownRecord::read(
            QStringLiteral("location"), QStringLiteral("PoolAreas"), QStringLiteral("AreaID"), 1,
            {QStringLiteral("AreaName")}, {QStringLiteral("AreaName")});
        shown.withRows(
            QStringLiteral("SELECT Lane FROM Lanes WHERE AreaID = 1 ORDER BY LaneID;"));
        elsewhere("INSERT INTO Lanes (AreaID, Lane) VALUES (2, 'Not shown')");
        EXPECT_EQ(shown.compare(), core::ShownRecord::Now::Same);
        elsewhere(QString::fromLatin1(change));
        EXPECT_EQ(shown.compare(), core::ShownRecord::Now::Changed);
        ui::DialogScript script;
        script.answer(ui::vbYes);
        EXPECT_EQ(core::writeShown(shown, core::ShownAction::Save, [] { return true; }),
                  core::ShownWrite::Written);
        EXPECT_EQ(shown.compare(), core::ShownRecord::Now::Same) << "taken again as written";
    }
}
