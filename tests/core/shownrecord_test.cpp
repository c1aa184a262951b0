#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/shownrecord.h"
#include "datafile.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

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
    // The notes as stored; "<null>" for Null.
    QString notes()
    {
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT Notes FROM PoolAreas WHERE AreaID = 1"));
        if (rs.eof())
            return QStringLiteral("<gone>");
        return rs.value(0).isNull() ? QStringLiteral("<null>") : rs.value(0).toString();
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
// save; the window writes every column it shows (an empty box as empty text). Only what
// the user changed is stored: a column changed elsewhere alone stays as it was left, with
// no question; one changed here and elsewhere is asked about by name. The row is read
// inside the write's transaction and no box waits inside it.
TEST_F(ShownRecordTest, ASaveStoresOnlyWhatTheUserChanged)
{
    const struct
    {
        const char *typed;     // the name box at the save
        const char *elsewhere; // empty: nothing
        int answer;            // to the question of a change; 0: none asked
        core::ShownWrite outcome;
        const char *told; // the box's text; empty: none
        const char *nameAfter, *notesAfter;
    } cases[] = {
        {"Typed", "", 0, core::ShownWrite::Written, "", "Typed", "<null>"},
        // Nothing typed: nothing written, the empty box no change of the Null shown.
        {"Deep End", "", 0, core::ShownWrite::Written, "", "Deep End", "<null>"},
        // A column the window does not compare is no change of what it shows.
        {"Typed", "UPDATE PoolAreas SET Depth = 3 WHERE AreaID = 1", 0, core::ShownWrite::Written,
         "", "Typed", "<null>"},
        {"Typed", "UPDATE PoolAreas SET Notes = 'Shallow' WHERE AreaID = 1", 0,
         core::ShownWrite::Written, "", "Typed", "Shallow"},
        {"Deep End", "UPDATE PoolAreas SET Notes = 'Shallow' WHERE AreaID = 1", 0,
         core::ShownWrite::Written, "", "Deep End", "Shallow"},
        {"Typed", "UPDATE PoolAreas SET AreaName = 'Elsewhere', Notes = 'Shallow' WHERE AreaID = 1",
         ui::vbYes, core::ShownWrite::Written,
         "This location (\"Deep End\") was changed on another workstation after it was shown "
         "here.\r\n\r\nAreaName was changed on another workstation to \"Elsewhere\".\r\n\r\n"
         "Save what you typed over those changes? Choose No to see the location as it is now; "
         "what you typed is then dropped.",
         "Typed", "Shallow"},
        {"Typed", "UPDATE PoolAreas SET AreaName = 'Elsewhere' WHERE AreaID = 1", ui::vbNo,
         core::ShownWrite::Reload, "", "Elsewhere", "<null>"},
        {"Typed", "DELETE FROM PoolAreas WHERE AreaID = 1", 0, core::ShownWrite::Gone,
         "This location (\"Deep End\") was deleted on another workstation, so nothing was "
         "saved. What you typed is still in the window.",
         "<gone>", "<gone>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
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
                    QStringLiteral("UPDATE PoolAreas SET AreaName = '%1', Notes = '' WHERE "
                                   "AreaID = 1")
                        .arg(QLatin1String(c.typed)));
                return true;
            });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(name(), QString::fromLatin1(c.nameAfter));
        EXPECT_EQ(notes(), QString::fromLatin1(c.notesAfter));
        if (outcome == core::ShownWrite::Written) {
            EXPECT_TRUE(insideTransaction);
            EXPECT_EQ(shown.name(), QString::fromLatin1(c.typed)) << "taken as the window wrote it";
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

// Yes writes over the change the user was told of, and only that: the same column changed
// again while the question waited is asked about again (No then leaves it in place);
// another column changed meanwhile is not the user's and stays.
TEST_F(ShownRecordTest, AChangeMadeWhileTheQuestionWaitsIsAskedAboutAgain)
{
    const struct
    {
        const char *whileAsked;
        int questions;
        core::ShownWrite outcome;
        const char *nameAfter, *notesAfter;
    } cases[] = {
        {"UPDATE PoolAreas SET AreaName = 'Renamed' WHERE AreaID = 1", 2, core::ShownWrite::Reload,
         "Renamed", "<null>"},
        {"UPDATE PoolAreas SET Notes = 'Shallow' WHERE AreaID = 1", 1, core::ShownWrite::Written,
         "Typed", "Shallow"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.whileAsked);
        Global::DbConnection().execute(
            "UPDATE PoolAreas SET AreaName = 'Deep End', Notes = Null WHERE AreaID = 1");
        core::ShownRecord shown = core::ShownRecord::read(
            QStringLiteral("location"), QStringLiteral("PoolAreas"), QStringLiteral("AreaID"), 1,
            {QStringLiteral("AreaName")}, {QStringLiteral("AreaName"), QStringLiteral("Notes")});
        elsewhere(QStringLiteral("UPDATE PoolAreas SET AreaName = 'Other' WHERE AreaID = 1"));
        ui::DialogScript script;
        script.answer(ui::vbYes, [&](const ui::ShownDialog &) {
            elsewhere(QString::fromLatin1(c.whileAsked));
        });
        if (c.questions == 2)
            script.answer(ui::vbNo);
        const core::ShownWrite outcome = core::writeShown(shown, core::ShownAction::Save, [&] {
            Global::DbConnection().execute(
                "UPDATE PoolAreas SET AreaName = 'Typed', Notes = '' WHERE AreaID = 1");
            return true;
        });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(name(), QString::fromLatin1(c.nameAfter));
        EXPECT_EQ(notes(), QString::fromLatin1(c.notesAfter));
        ASSERT_EQ(script.shown().size(), c.questions);
        EXPECT_TRUE(script.shown().last().text.contains(
            c.questions == 2 ? "AreaName was changed on another workstation to \"Renamed\"."
                             : "AreaName was changed on another workstation to \"Other\"."))
            << script.shown().last().text.toStdString();
        EXPECT_FALSE(Global::DbTransaction::isOpen());
    }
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

// A save that changes the row's key (a renamed entry) and says so: the row is settled under
// the new key, another workstation's change kept there, and the record taken by it.
TEST_F(ShownRecordTest, ASaveThatChangesTheKeySettlesTheRowUnderTheNewOne)
{
    core::ShownRecord shown = core::ShownRecord::read(
        QStringLiteral("location"), QStringLiteral("PoolAreas"), QStringLiteral("AreaID"), 1,
        {QStringLiteral("AreaName")}, {QStringLiteral("AreaName"), QStringLiteral("Notes")});
    elsewhere(QStringLiteral("UPDATE PoolAreas SET Notes = 'Shallow' WHERE AreaID = 1"));
    ui::DialogScript script;
    EXPECT_EQ(core::writeShown(shown, core::ShownAction::Save,
                               [] {
                                   Global::DbConnection().execute(
                                       "UPDATE PoolAreas SET AreaID = 7, AreaName = 'Typed', "
                                       "Notes = '' WHERE AreaID = 1");
                                   core::shownKeyChanged(7);
                                   return true;
                               }),
              core::ShownWrite::Written);
    jet::Recordset rs(Global::DbConnection(),
                      QStringLiteral("SELECT AreaName, Notes FROM PoolAreas WHERE AreaID = 7"));
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value(0).toString(), "Typed");
    EXPECT_EQ(rs.value(1).toString(), "Shallow");
    EXPECT_EQ(shown.key().toInt(), 7);
    EXPECT_TRUE(script.shown().isEmpty());
}

// The boxes decide what the user changed: a box left alone keeps its column as stored
// whatever the write makes of its text (a memo's CR LF read back as LF, a price shown
// rounded), a box typed in is the user's even where its value is what was shown. The
// question names the column by the box's caption.
TEST_F(ShownRecordTest, TheBoxTheUserTypedInDecidesWhatIsTheUsers)
{
    const struct
    {
        const char *typedName, *typedNotes; // null: the box left alone
        const char *elsewhere;
        int answer;
        const char *nameAfter, *notesAfter;
        const char *asked; // a line of the question, or none asked
    } cases[] = {
        {nullptr, nullptr, "", 0, "Deep End", "Line 1\r\nLine 2", ""},
        {"Typed", nullptr, "", 0, "Typed", "Line 1\r\nLine 2", ""},
        // Another workstation's change of the memo stays: the box was not touched.
        {"Typed", nullptr, "UPDATE PoolAreas SET Notes = 'ALLERGY' WHERE AreaID = 1", 0, "Typed",
         "ALLERGY", ""},
        {nullptr, "Line 1\nLine 3", "", 0, "Deep End", "Line 1\nLine 3", ""},
        {nullptr, "Line 1\nLine 3", "UPDATE PoolAreas SET Notes = 'ALLERGY' WHERE AreaID = 1",
         ui::vbNo, "Deep End", "ALLERGY",
         "Remarks was changed on another workstation to \"ALLERGY\"."},
        // Typed back as it was shown: left alone.
        {"Deep End", nullptr, "UPDATE PoolAreas SET AreaName = 'Other' WHERE AreaID = 1", 0,
         "Other", "Line 1\r\nLine 2", ""},
        {"Typed", nullptr, "UPDATE PoolAreas SET AreaName = 'Other' WHERE AreaID = 1", ui::vbYes,
         "Typed", "Line 1\r\nLine 2", "Pool area was changed on another workstation to \"Other\"."},
    };
    QWidget window;
    auto *name = new QLineEdit(&window);
    auto *memo = new QPlainTextEdit(&window);
    ui::boxLabel(QStringLiteral("&Pool area:"), name, &window);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typedName ? c.typedName : "-");
        SCOPED_TRACE(c.typedNotes ? c.typedNotes : "-");
        {
            jet::Recordset rs(Global::DbConnection(),
                              QStringLiteral("SELECT * FROM PoolAreas WHERE AreaID = 1"));
            rs.setValue(QStringLiteral("AreaName"), QStringLiteral("Deep End"));
            rs.setValue(QStringLiteral("Notes"), QStringLiteral("Line 1\r\nLine 2"));
            rs.update();
        }
        core::ShownRecord shown = core::ShownRecord::read(
            QStringLiteral("location"), QStringLiteral("PoolAreas"), QStringLiteral("AreaID"), 1,
            {QStringLiteral("AreaName")}, {QStringLiteral("AreaName"), QStringLiteral("Notes")});
        // The window's loader: a plain text box holds LF line ends.
        name->setText(shown.value(QStringLiteral("AreaName")).toString());
        memo->setPlainText(shown.value(QStringLiteral("Notes")).toString());
        shown.showsIn(QStringLiteral("AreaName"), name);
        shown.showsIn(QStringLiteral("Notes"), memo, QStringLiteral("Remarks:"));
        if (c.typedName) {
            name->setText(QStringLiteral("Typing"));
            name->setText(QString::fromLatin1(c.typedName));
        }
        if (c.typedNotes)
            memo->setPlainText(QString::fromLatin1(c.typedNotes));
        if (*c.elsewhere)
            elsewhere(QString::fromLatin1(c.elsewhere));
        ui::DialogScript script;
        if (c.answer)
            script.answer(c.answer);
        // The window writes every box as it holds it.
        core::writeShown(shown, core::ShownAction::Save, [&] {
            jet::Recordset rs(Global::DbConnection(),
                              QStringLiteral("SELECT * FROM PoolAreas WHERE AreaID = 1"));
            rs.setValue(QStringLiteral("AreaName"), name->text());
            rs.setValue(QStringLiteral("Notes"), memo->toPlainText());
            rs.update();
            return true;
        });
        EXPECT_EQ(this->name().toStdString(), c.nameAfter);
        EXPECT_EQ(notes().toStdString(), c.notesAfter);
        QStringList texts;
        for (const ui::ShownDialog &box : script.shown())
            texts << box.text;
        if (*c.asked) {
            ASSERT_EQ(texts.size(), 1);
            EXPECT_TRUE(texts.first().contains(QString::fromLatin1(c.asked)))
                << texts.first().toStdString();
        } else {
            EXPECT_EQ(texts.join(QLatin1Char('|')).toStdString(), "");
        }
        if (!c.answer || c.answer == ui::vbYes) {
            // Taken as shown now: a second save with nothing more typed writes nothing.
            elsewhere(QStringLiteral("UPDATE PoolAreas SET Notes = 'Later' WHERE AreaID = 1"));
            ui::DialogScript again;
            EXPECT_EQ(core::writeShown(shown, core::ShownAction::Save,
                                       [&] {
                                           Global::DbConnection().execute(
                                               QStringLiteral("UPDATE PoolAreas SET Notes = '%1' "
                                                              "WHERE AreaID = 1")
                                                   .arg(memo->toPlainText()));
                                           return true;
                                       }),
                      core::ShownWrite::Written);
            EXPECT_EQ(notes(), "Later");
            EXPECT_TRUE(again.shown().isEmpty());
        }
    }
}
