/*
 * Drives the award level window and the windows for assessing a class through their click
 * handlers, then checks the dialogs shown, the contents of the boxes and the rows left in the
 * database. Answers for dialogs are queued in script before the step that raises them, in the
 * order the boxes appear. The Assessing tests follow one path: the entry window checks an
 * employee, the class window lists his classes and students, a sheet records one assessment, and
 * finalising closes it. Along it the Processed column moves from 0 (placed or put back) to 1
 * (assessed) to 2 (finalised). Several tests change rows behind an open window, between what it
 * shows and what it writes, to check that a stale window overwrites nothing unasked.
 */
#include "assessments/assessing/frmassess.h"
#include "assessments/assessing/frmassess2.h"
#include "assessments/assessing/frmassess3.h"
#include "assessments/assessing/frmassessfs.h"
#include "assessments/assessing/frmawardlevels.h"
#include "assessments/assessing/register.h"
#include "assessments/assessmentfixture.h"
#include "assessments/imodassessments.h"
#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "shell/frmparent.h"
#include "support/screenshot.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>

namespace {

// Keeps the order of the box, so a comparison with an expected list checks the sorting as well as
// the entries. An empty box gives an empty list.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Makes the entry with exactly this text current; of several equal entries the first is taken. The
// ASSERT inside leaves only this helper, not the calling test, so after a miss the test goes on
// with whatever entry was current before.
void choose(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->setCurrentItem(found.first());
}

} // namespace

// --- Award levels.

class AwardLevels : public AssessmentTest
{
protected:
    // Used again within a test after the window was unloaded, so it must not be taken as a getter:
    // it shows the form each time.
    frmAwardLevels *open()
    {
        auto *w = ui::Forms::shared<frmAwardLevels>();
        w->showForm();
        return w;
    }
    // Needs at least one dialog shown already, because last() on an empty list is not allowed.
    // Read it right after the step that raised the box, before another one follows.
    const ui::ShownDialog &lastBox() { return script->shown().last(); }
};

TEST_F(AwardLevels, AnEmptyFileAndTheMenuEntry)
{
    // The main window's entries are enabled, and "Award Levels" opens the window.
    assessments::RegisterAssessmentWindows();
    auto *main = ui::Forms::shared<frmParent>();
    main->showForm();
    // ASSERT_NE stops the test at a missing entry, since the next line would use the null pointer;
    // the streamed name tells which of the three it was.
    for (const char *entry : {"mnuSettingsAwLevel", "mnuAssessClasses", "mnuAssessFinalise"}) {
        QAction *item = main->menuAction(QString::fromLatin1(entry));
        ASSERT_NE(item, nullptr) << entry;
        EXPECT_TRUE(item->isEnabled()) << entry;
    }
    EXPECT_EQ(main->menuAction(QStringLiteral("mnuSettingsAwLevel"))->text(),
              QStringLiteral("Award Levels"));
    main->menuAction(QStringLiteral("mnuSettingsAwLevel"))->trigger();
    // The cast gives null both when no window of that name is open and when it is of another
    // class, so the one ASSERT below covers both.
    auto *w = qobject_cast<frmAwardLevels *>(ui::Forms::find(QStringLiteral("frmAwardLevels")));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->caption(), QStringLiteral("Award Levels"));
    EXPECT_EQ(w->lstLevels->count(), 0);
    EXPECT_EQ(w->lstCompetency->count(), 0);
    // Ticked at opening, this box holds back levels such as the one stored with flag 1 in the next
    // test; unticking it lists them.
    EXPECT_TRUE(w->Check1->isChecked());
    // This hidden box carries the LevelID of the level shown. The tests read it as the sign of
    // whether a level is shown: a number after a save, empty after a deletion.
    EXPECT_TRUE(w->txtField[0]->isHidden());
    EXPECT_TRUE(w->txtField[5]->isHidden());
    // The unit box comes with a fixed set of units even when the file holds no level. Choosing
    // Forever hides the number box txtField[2], as a new level shows.
    EXPECT_EQ(items(w->cboField[3]),
              (QStringList{QStringLiteral("Days"), QStringLiteral("Years"), QStringLiteral("Forever")}));
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_FALSE(w->cmdAddC->isEnabled());
    // Edit enables the button for adding a competency although no level is shown. The click then
    // has no saved level to attach a criterion to and must end in the message, without asking for
    // a name.
    w->cmdEdit_Click();
    EXPECT_TRUE(w->cmdAddC->isEnabled());
    // The answer is queued first because the box is raised inside the click handler, which returns
    // only after the box has been answered.
    script->answer(ui::vbOK);
    w->cmdAddC_Click();
    EXPECT_EQ(lastBox().text, QStringLiteral("You must save this level before adding a competency."));
    EXPECT_EQ(lastBox().title, QStringLiteral("Wait a minute..."));
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("award-levels-empty"));
}

TEST_F(AwardLevels, NewLevelsSavedReselectedAndRefused)
{
    // Stored with flag 1, so it stays out of the list while Check1 is ticked. It still takes part
    // in the check for equal names further down.
    addLevel(QStringLiteral("Old"), 1);
    frmAwardLevels *w = open();
    EXPECT_EQ(items(w->lstLevels), QStringList());
    // Unticking brings the level into the list, and the second click puts the filter back, so the
    // rest of the test runs with "Old" hidden.
    w->Check1->click();
    EXPECT_EQ(items(w->lstLevels).size(), 1);
    w->Check1->click();

    // New mode starts with the unit Forever, which needs no number, so the duration box is hidden.
    // Criteria wait until the level has a key, and the list is locked so that no other level can
    // be picked while the new one is unsaved.
    w->cmdNew_Click();
    EXPECT_EQ(w->cboField[3]->currentText(), QStringLiteral("Forever"));
    EXPECT_TRUE(w->txtField[2]->isHidden());
    EXPECT_FALSE(w->cmdAddC->isEnabled());
    EXPECT_FALSE(w->lstLevels->isEnabled());
    EXPECT_TRUE(w->Check1->isEnabled());
    // Quotes, a semicolon, a hash and markup are characters that SQL text or a rich text label
    // could swallow or misread. The name has to come back from the database and the list
    // unchanged.
    w->txtField[1]->setText(QStringLiteral("Star \"fish\"; #1 <b>&"));
    ASSERT_TRUE(w->cmdSave_Click());
    // toInt() gives 0 for an empty or unreadable text, so the check for more than 0 also catches a
    // save that did not fill in the new key.
    const qint32 id = w->txtField[0]->text().toInt();
    ASSERT_GT(id, 0);
    // The new entry must be current as well as present; the null check comes first because the
    // next line reads its text.
    ASSERT_NE(w->lstLevels->currentItem(), nullptr);
    EXPECT_EQ(w->lstLevels->currentItem()->text(),
              QStringLiteral("Star \"fish\"; #1 <b>& (ID#%1)").arg(id));
    // Forever is stored as a NULL duration and not as 0, so a reader of this column must expect
    // NULL.
    EXPECT_TRUE(value(QStringLiteral("SELECT DurationValue FROM Levels WHERE LevelID = %1").arg(id))
                    .isNull());
    EXPECT_FALSE(w->cmdSave->isEnabled());

    // A name another level has: the message, and the window stays in new mode.
    w->cmdNew_Click();
    // Differs from the stored "Old" only in its first letter's case and still counts as the same
    // name. That level is not in the list at this moment, so the check has to look at the table
    // and not at the entries shown.
    w->txtField[1]->setText(QStringLiteral("old"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(lastBox().text, QStringLiteral("An award level with the name you entered already "
                                             "exists. This award level cannot be created."));
    EXPECT_EQ(lastBox().icon, ui::vbCritical);
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_EQ(w->txtField[1]->text(), QStringLiteral("old"));
    // "Old" and the starred level make two rows; a third would mean the refused name was written.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Levels")), 2);

    // Closing: Cancel keeps it; Yes with a refused save keeps it and its entries.
    script->answer(ui::vbCancel);
    EXPECT_FALSE(w->unload(ui::CloseReason::ControlMenu));
    // Two boxes follow here: Yes to the question about saving starts the save, which meets the
    // equal name again and shows its message, answered with OK. The refused save must then stop
    // the closing too.
    script->answer(ui::vbYes).answer(ui::vbOK);
    EXPECT_FALSE(w->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(w->txtField[1]->text(), QStringLiteral("old"));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    // No drops the entries and lets the window close, so unload() returns true while the two rows
    // stay as they were.
    script->answer(ui::vbNo);
    EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Levels")), 2);
}

TEST_F(AwardLevels, EditingKeepsEmptiedBoxesAndDeleting)
{
    const qint32 id = addLevel(QStringLiteral("Starfish"));
    const qint32 s = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    frmAwardLevels *w = open();
    EXPECT_EQ(w->txtField[1]->text(), QStringLiteral("Starfish"));
    w->cmdEdit_Click();
    // An emptied name box does not blank the stored name: the save keeps "Starfish" and puts it
    // back in the box, while the duration changed in the same save is written.
    w->txtField[1]->clear();
    w->cboField[3]->setCurrentText(QStringLiteral("Years"));
    w->txtField[2]->setText(QStringLiteral("2"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(w->lstLevels->currentItem()->text(), QStringLiteral("Starfish (ID#%1)").arg(id));
    EXPECT_EQ(w->txtField[1]->text(), QStringLiteral("Starfish"));
    // The SQL & joins both columns into one text, so the unit "Years" and the value 2 read as
    // "Years2" and one comparison checks the pair.
    EXPECT_EQ(value(QStringLiteral("SELECT DurationUnit & DurationValue FROM Levels")),
              QStringLiteral("Years2"));

    // Three finalised assessments (state 2) of no class point at this level. They make the
    // deletion refuse, and their number appears in the message.
    for (int i = 0; i < 3; ++i)
        addAssessment(s, 0, id, 2);
    // The message quotes this setting, so the test fixes it instead of relying on what the
    // settings hold.
    Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
    script->answer(ui::vbOK);
    // A linked level is refused outright with a single OK box; the question whether to delete is
    // not reached.
    w->cmdDelete_Click();
    EXPECT_EQ(lastBox().text, QStringLiteral("This award level is linked to 3 assessments in Ovix. "
                                             "You cannot delete it or these assessment records "
                                             "will be lost."));
    EXPECT_EQ(lastBox().title, QStringLiteral("Sorry"));

    // With the linked rows gone, the same button now gets as far as asking.
    exec(QStringLiteral("DELETE FROM Assessments"));
    script->answer(ui::vbNo);
    // No keeps the row and its entry in the list, but the window no longer shows the level: the
    // hidden key and the name are emptied and nothing is current.
    w->cmdDelete_Click();
    EXPECT_EQ(lastBox().title, QStringLiteral("Just making sure..."));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Levels")), 1);
    EXPECT_TRUE(w->txtField[0]->text().isEmpty());
    EXPECT_TRUE(w->txtField[1]->text().isEmpty());
    EXPECT_EQ(w->lstLevels->currentItem(), nullptr);
    EXPECT_EQ(w->lstLevels->count(), 1);

    // The level must be chosen again, because the answer No above left no level shown and a
    // deletion acts on the level shown.
    choose(w->lstLevels, QStringLiteral("Starfish (ID#%1)").arg(id));
    script->answer(ui::vbYes);
    w->cmdDelete_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Levels")), 0);
    EXPECT_EQ(w->lstLevels->count(), 0);
}

// With no level shown (after a deletion answered No), Edit edits nothing: the focus that
// leaves the Edit button must not make the list's first level current and show it.
TEST_F(AwardLevels, EditWithNoLevelShownShowsNone)
{
    const qint32 first = addLevel(QStringLiteral("Dolphin"));
    addLevel(QStringLiteral("Starfish"));
    frmAwardLevels *w = open();
    // Focus moves only in an active window, and this test is about what a change of focus does, so
    // it waits for the activation before the first click.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Builds the entry of the second level from the first key plus one, which relies on the two
    // rows added in a row getting consecutive keys.
    choose(w->lstLevels, QStringLiteral("Starfish (ID#%1)").arg(first + 1));
    script->answer(ui::vbNo);
    // A real mouse click instead of a call of cmdDelete_Click(), so that the button takes the
    // focus as it does under a user's hand. The same holds for the clicks below.
    QTest::mouseClick(w->cmdDelete, Qt::LeftButton);
    ASSERT_TRUE(w->txtField[0]->text().isEmpty());
    QTest::mouseClick(w->cmdDelete, Qt::LeftButton); // nothing shown: nothing to delete
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    // Save being enabled shows that edit mode was entered; the three checks after it show that no
    // level slipped in with it.
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->txtField[0]->text().isEmpty());
    EXPECT_TRUE(w->txtField[1]->text().isEmpty());
    EXPECT_EQ(w->lstLevels->currentItem(), nullptr);
}

// Deleted on another workstation while this window edits it: Save says so and keeps
// editing with what was typed.
TEST_F(AwardLevels, ASaveOfALevelDeletedElsewhereSaysSoAndKeepsEditing)
{
    const qint32 id = addLevel(QStringLiteral("Starfish"));
    frmAwardLevels *w = open();
    w->cmdEdit_Click();
    // The typed name differs from the stored one so that the two can be told apart afterwards: the
    // message names the level as it was, "Starfish", while the box keeps "Seahorse".
    w->txtField[1]->setText(QStringLiteral("Seahorse"));
    exec(QStringLiteral("DELETE FROM Levels WHERE LevelID = %1").arg(id));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(lastBox().text, QStringLiteral("This award level (\"Starfish\") was deleted on "
                                             "another workstation, so nothing was saved. What you "
                                             "typed is still in the window."));
    EXPECT_EQ(w->txtField[1]->text(), QStringLiteral("Seahorse"));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    // A save that inserted a row when its update found none would bring the level back; the count
    // of 0 rules that out.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Levels")), 0);
}

// A duration below 0 is refused as a text is: an award lasts no negative time.
TEST_F(AwardLevels, NumberBoxesHoldingNoNumberAreRefusedAndNothingIsWritten)
{
    const qint32 id = addLevel(QStringLiteral("Starfish"));
    // Gives the row known values, so that an untouched level reads exactly "1/Starfish/30" after
    // each attempt.
    exec(QStringLiteral("UPDATE Levels SET DurationUnit = 'Days', DurationValue = 30"));
    // The four texts fail in different ways: no digits, a number too large for a double (its limit
    // lies near 1.8e308), a stray separator between digits, and a number below 0. Each is tried on
    // a new and on an edited level, which makes eight rounds.
    for (const char *typed : {"abc", "1e400", "12;3", "-2"}) {
        for (const bool adding : {true, false}) {
            SCOPED_TRACE(std::string(typed) + (adding ? " new" : " edited"));
            // The window is opened again in each round because the round before ended by unloading
            // it.
            frmAwardLevels *w = open();
            if (adding)
                w->cmdNew_Click();
            else
                w->cmdEdit_Click();
            // No other level has this name, so the save cannot stop at the message about equal
            // names and has to reach the number check.
            w->txtField[1]->setText(QStringLiteral("Seal"));
            // A new level starts at Forever, for which no number is asked. Days makes the duration
            // count.
            w->cboField[3]->setCurrentText(QStringLiteral("Days"));
            w->txtField[2]->setText(QString::fromLatin1(typed));
            script->answer(ui::vbOK);
            EXPECT_FALSE(w->cmdSave_Click());
            EXPECT_EQ(lastBox().text,
                      QStringLiteral("Please enter a proper number for the award duration."));
            EXPECT_EQ(lastBox().title, QStringLiteral("Oops!"));
            EXPECT_EQ(lastBox().icon, ui::vbExclamation);
            // The tests that expect a closed window to be gone call flush() before they look for
            // it. Calling it here too makes the next check meaningful: the refused save has not
            // closed the window with a delay.
            flush();
            // The window stays, editing what was typed; nothing was written.
            ASSERT_EQ(ui::Forms::find(QStringLiteral("frmAwardLevels")), w);
            EXPECT_TRUE(w->cmdSave->isEnabled());
            EXPECT_EQ(w->txtField[2]->text(), QString::fromLatin1(typed));
            // Joins three facts into one text: the row still exists, has its old name and its old
            // duration. "Seal" or another number in it would mean that part of the refused save
            // was written.
            EXPECT_EQ(value(QStringLiteral("SELECT Count(*) & '/' & Max(Description) & '/' & "
                                           "Max(DurationValue) FROM Levels WHERE LevelID = %1")
                                .arg(id)),
                      QStringLiteral("1/Starfish/30"));
            // The query above looks at one key only; this count also catches a row inserted in the
            // rounds that add a level.
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM Levels")), 1);
            // No to the question about saving throws the typed text away, so the next round starts
            // without it.
            script->answer(ui::vbNo);
            EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu));
            flush();
        }
    }
}

TEST_F(AwardLevels, LockedBoxesLookLocked)
{
    addLevel(QStringLiteral("Starfish"));
    frmAwardLevels *w = open();
    // A locked box takes the background colour of the window around it, and an open one the
    // application's usual colour for input fields.
    const QColor locked = w->palette().color(QPalette::Window);
    const QColor unlocked = QApplication::palette().color(QPalette::Base);
    // With a palette in which both colours were equal the checks below could not tell locked from
    // open, so the test stops here instead of passing for no reason.
    ASSERT_NE(locked, unlocked);
    // Gives one word a box, in the order name, duration, unit, criteria list. "other" keeps a
    // third colour from being counted as either state, and a joined text shows at once which box
    // is wrong.
    const auto colours = [&] {
        QStringList out;
        for (QWidget *box : std::initializer_list<QWidget *>{w->txtField[1], w->txtField[2],
                                                             w->cboField[3], w->lstCompetency})
            out << (box->palette().color(QPalette::Base) == locked     ? QStringLiteral("locked")
                    : box->palette().color(QPalette::Base) == unlocked ? QStringLiteral("open")
                                                                       : QStringLiteral("other"));
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(colours(), QStringLiteral("locked locked locked locked"));
    w->cmdEdit_Click();
    EXPECT_EQ(colours(), QStringLiteral("open open open open"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(colours(), QStringLiteral("locked locked locked locked"));
    w->cmdNew_Click(); // the criteria of a new level wait for its save
    EXPECT_EQ(colours(), QStringLiteral("open open open locked"));
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("award-levels-new"));
}

TEST_F(AwardLevels, Competencies)
{
    const qint32 id = addLevel(QStringLiteral("Starfish"));
    frmAwardLevels *w = open();
    w->cmdEdit_Click();
    // One text exactly at the limit of 50 characters and one just past it, so both sides of the
    // boundary are tested. Different letters keep them apart in the results.
    const QString fifty(50, QLatin1Char('x')), fiftyOne(51, QLatin1Char('y'));
    // Queued in the order of the three boxes of one click: the prompt gets 51 characters, the
    // message about the length gets OK, and the prompt that comes again gets 50.
    script->input(fiftyOne).answer(ui::vbOK).input(fifty);
    w->cmdAddC_Click();
    ASSERT_EQ(script->shown().size(), 3);
    EXPECT_EQ(script->shown()[0].text, QStringLiteral("Enter the Criterion Name:"));
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("New Criterion"));
    EXPECT_EQ(script->shown()[1].text, QStringLiteral("You have entered 51 characters and this "
                                                      "field accepts a maximum of 50. Please try "
                                                      "again."));
    EXPECT_EQ(script->shown()[1].title, QStringLiteral("Too Big"));
    // The second prompt opens with the rejected text, so the user can shorten it instead of typing
    // it again.
    EXPECT_EQ(script->shown()[2].initial, fiftyOne);
    EXPECT_EQ(imodAssessments::LevelCriteria(id), QStringList{fifty});

    // The same name may stand twice in one level, so two clicks give two rows called "Kick".
    script->input(QStringLiteral("Kick")).input(QStringLiteral("Kick"));
    w->cmdAddC_Click();
    w->cmdAddC_Click();
    // An empty input, as from a cancelled prompt, adds no criterion and raises no message.
    script->input(QString());
    w->cmdAddC_Click();
    EXPECT_EQ(items(w->lstCompetency), (QStringList{QStringLiteral("Kick"), QStringLiteral("Kick"), fifty}));
    // Row 0 is one of the two equal entries. The deletion must take away one row and not each row
    // with that name.
    w->lstCompetency->setCurrentRow(0);
    w->cmdDelC_Click();
    EXPECT_EQ(items(w->lstCompetency), (QStringList{QStringLiteral("Kick"), fifty}));
    // The two orders differ on purpose: the window lists "Kick" first, while LevelCriteria() gives
    // the long name first, which was also added first.
    EXPECT_EQ(imodAssessments::LevelCriteria(id), (QStringList{fifty, QStringLiteral("Kick")}));
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("award-levels"));

    // A criterion, then the level, deleted on another workstation: each is told by name and
    // nothing is written.
    execElsewhere(QStringLiteral("DELETE FROM LevelCriterion WHERE CriterionName = 'Kick'"));
    // The window still lists "Kick", since nothing has filled the list again after the row
    // vanished. The click therefore acts on an entry that no longer has a row.
    w->lstCompetency->setCurrentRow(0);
    script->answer(ui::vbOK);
    w->cmdDelC_Click();
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This criterion (\"Kick\") was deleted on another workstation. The "
                             "list is filled again."));
    EXPECT_EQ(items(w->lstCompetency), QStringList{fifty});
    execElsewhere(QStringLiteral("DELETE FROM Levels WHERE LevelID = %1").arg(id));
    // The name is asked for before the missing level is noticed, so the script needs an input
    // first and then an OK for the message.
    script->input(QStringLiteral("Glide")).answer(ui::vbOK);
    w->cmdAddC_Click();
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This award level (\"Starfish\") was deleted on another "
                             "workstation, so nothing was changed."));
    // Checks the table directly, since a criterion written for a level that no longer exists would
    // be listed in no window.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM LevelCriterion WHERE CriterionName = 'Glide'")),
              0);
}

// --- Entering the class assessment.

class Assessing : public AssessmentTest
{
protected:
    // Lays out two opposite employees: Bob teaches the Monday class and may assess each class
    // (AssessAll 1), Cat teaches the Tuesday class and may assess only her own (0). The level
    // "Starfish" gets two criteria, so a sheet can be ticked in part.
    void SetUp() override
    {
        AssessmentTest::SetUp();
        program = addProgram(QStringLiteral("Term 1"));
        bob = addInstructor(QStringLiteral("Bob"), QStringLiteral("Ray"));
        cat = addInstructor(QStringLiteral("Cat"), QStringLiteral("Ng"));
        setUser(bob, QStringLiteral("BOB"), QStringLiteral("pw"), 1);
        setUser(cat, QStringLiteral("CAT"), QStringLiteral("cw"), 0);
        monday = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30);
        tuesday = addClass(program, QStringLiteral("Level 2"), QStringLiteral("Tuesday"), 9, 0);
        linkInstructor(monday, bob);
        linkInstructor(tuesday, cat);
        level = addLevel(QStringLiteral("Starfish"));
        addCriterion(level, QStringLiteral("Float"));
        addCriterion(level, QStringLiteral("Kick"));
    }
    // Creates the user row first and then points the instructor at it. The SQL has no quotes
    // around the text markers because SqlText() supplies them. The two texts go into a single
    // arg() call, which replaces both in one pass, and the number follows into %3: "BOB", "pw" and
    // 1 end up as the ID and name BOB, the password pw and AssessAll 1.
    void setUser(qint32 instructor, const QString &user, const QString &password, int assessAll)
    {
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], AssessAll) VALUES "
                            "(%1, %1, %2, %3)")
                 .arg(Global::SqlText(user), Global::SqlText(password))
                 .arg(assessAll));
        exec(QStringLiteral("UPDATE Instructors SET UserID = %1 WHERE InstructorID = %2")
                 .arg(Global::SqlText(user))
                 .arg(instructor));
    }
    // The sheet that a press of a button of the class window opens: a new one each time.
    static frmAssess3 *newSheet(const std::function<void()> &press)
    {
        // Taken before the press, so that whatever is open afterwards and not in this list was
        // opened by it. Looking a sheet up by its class name would not do, since two sheets of the
        // same class can be open. The result is null when nothing new opened or when the new form
        // is no sheet.
        const QList<ui::Form *> before = ui::Forms::all();
        press();
        for (ui::Form *f : ui::Forms::all())
            if (!before.contains(f))
                return qobject_cast<frmAssess3 *>(f);
        return nullptr;
    }
    // Opens the class window without the entry window and its password check. The form is loaded
    // and given the program before LoadUp() fills the lists, and shown last. An employee of 0
    // stands for Bob.
    frmAssess2 *classWindow(bool assessAll, qint32 employee = 0)
    {
        auto *w = ui::Forms::shared<frmAssess2>();
        w->load();
        w->txtProgramID->setText(QString::number(program));
        w->LoadUp(program, employee ? employee : bob, QStringLiteral("Bob Ray"), assessAll);
        w->showForm();
        return w;
    }
    // Keys of the rows made in SetUp(), which runs before each test; 0 means not created yet.
    qint32 program = 0, bob = 0, cat = 0, monday = 0, tuesday = 0, level = 0;
};

TEST_F(Assessing, TheEntryWindowChecksTheChosenEmployee)
{
    // Same first and last name as Bob but his own key, user and password. Anything that looks an
    // employee up by name would mix the two up.
    const qint32 twin = addInstructor(QStringLiteral("Bob"), QStringLiteral("Ray"));
    setUser(twin, QStringLiteral("BOB2"), QStringLiteral("twin"), 0);
    // Stored with flag 1, this employee must be missing from the list checked below.
    addInstructor(QStringLiteral("Old"), QStringLiteral("Timer"), 1);
    auto *w = ui::Forms::shared<frmAssess>();
    w->showForm();
    EXPECT_EQ(w->caption(), QStringLiteral("Load Assessments"));
    EXPECT_EQ(items(w->cboEmployee), (QStringList{QStringLiteral("(none)"), QStringLiteral("Bob Ray"),
                                                  QStringLiteral("Bob Ray"), QStringLiteral("Cat Ng")}));
    EXPECT_EQ(w->cboEmployee->currentText(), QStringLiteral("(none)"));
    EXPECT_EQ(w->cboProgram->currentText(), QStringLiteral("Term 1"));
    EXPECT_EQ(w->txtPassword->echoMode(), QLineEdit::Password);
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("load-assessments"));

    w->cmdOK_Click(); // "(none)": nothing
    EXPECT_TRUE(script->shown().isEmpty());

    // The twin of Bob Ray: his own password, his own right (none to assess all),
    // although the signed-in user holds every right.
    const int twinIndex = w->cboEmployee->findData(twin);
    // Index 0 is "(none)" and findData() gives -1 for an unknown key, so more than 0 rules out
    // both.
    ASSERT_GT(twinIndex, 0);
    w->cboEmployee->setCurrentIndex(twinIndex);
    // This is the password of the other Bob Ray. It has to fail, which shows that the password is
    // checked against the chosen key and not against the name.
    w->txtPassword->setText(QStringLiteral("pw"));
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The username and password combination do not match."));
    EXPECT_EQ(script->shown().last().icon, ui::vbCritical);
    EXPECT_TRUE(w->isLoaded());

    w->txtPassword->setText(QStringLiteral("twin"));
    w->cmdOK_Click();
    auto *assess2 = qobject_cast<frmAssess2 *>(ui::Forms::find(QStringLiteral("frmAssess2")));
    ASSERT_NE(assess2, nullptr);
    EXPECT_EQ(assess2->txtEmpID->text(), QString::number(twin));
    EXPECT_EQ(assess2->txtProgramID->text(), QString::number(program));
    // No "(All)" entry and no other instructor: the right comes from the employee's own AssessAll,
    // which is 0 for the twin.
    EXPECT_EQ(items(assess2->cboInstructor), QStringList{QStringLiteral("Bob Ray")});
    EXPECT_EQ(assess2->cboClass->count(), 0); // the twin teaches no class
    // The entry window has handed over to the class window; flush() lets its closing finish before
    // it is looked up.
    flush();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmAssess")), nullptr);
}

// Employees whose names sort before "(none)" (a leading blank, "!", "'") come after it,
// and "(none)" is chosen at opening.
TEST_F(Assessing, NoneStaysFirstWhateverTheNames)
{
    addInstructor(QStringLiteral(" Al"), QStringLiteral("Ames"));
    addInstructor(QStringLiteral("!Bo"), QStringLiteral("Bart"));
    addInstructor(QStringLiteral("'Cy"), QStringLiteral("Cole"));
    auto *w = ui::Forms::shared<frmAssess>();
    w->showForm();
    // By character code a blank is 32, the exclamation mark 33 and the apostrophe 39, all below
    // the opening bracket at 40. A plain sort over the whole list would therefore put these three
    // names above "(none)".
    EXPECT_EQ(items(w->cboEmployee), (QStringList{"(none)", " Al Ames", "!Bo Bart", "'Cy Cole",
                                                  "Bob Ray", "Cat Ng"}));
    EXPECT_EQ(w->cboEmployee->currentText(), QStringLiteral("(none)"));
    w->cmdOK_Click(); // "(none)": nothing
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_TRUE(w->isLoaded());
}

TEST_F(Assessing, TheEntryWindowOpensTheChosenOfTwoProgramsOfOneName)
{
    const qint32 twin = addProgram(QStringLiteral("Term 1"));
    auto *w = ui::Forms::shared<frmAssess>();
    w->showForm();
    // Chosen by key, because both entries read "Term 1" and a choice by text could not pick the
    // second.
    w->cboProgram->setCurrentIndex(w->cboProgram->findData(twin));
    ASSERT_EQ(w->cboProgram->currentText(), QStringLiteral("Term 1"));
    w->cboEmployee->setCurrentIndex(w->cboEmployee->findData(bob));
    w->txtPassword->setText(QStringLiteral("pw"));
    w->cmdOK_Click();
    auto *assess2 = qobject_cast<frmAssess2 *>(ui::Forms::find(QStringLiteral("frmAssess2")));
    ASSERT_NE(assess2, nullptr);
    // The key of the chosen program must arrive. The classes from SetUp() belong to the first
    // program, so an empty class list confirms it from the other side.
    EXPECT_EQ(assess2->txtProgramID->text(), QString::number(twin));
    EXPECT_EQ(assess2->cboClass->count(), 0) << "the second Term 1 has no class";
}

TEST_F(Assessing, AnEmployeeWhoMayAssessEveryClass)
{
    auto *w = ui::Forms::shared<frmAssess>();
    w->showForm();
    w->cboEmployee->setCurrentIndex(w->cboEmployee->findData(bob));
    w->txtPassword->setText(QStringLiteral("pw"));
    w->cmdOK_Click();
    auto *assess2 = qobject_cast<frmAssess2 *>(ui::Forms::find(QStringLiteral("frmAssess2")));
    ASSERT_NE(assess2, nullptr);
    // Bob's AssessAll of 1 adds "(All)" and the other instructors of the program, and with "(All)"
    // in front both classes are listed.
    EXPECT_EQ(items(assess2->cboInstructor),
              (QStringList{QStringLiteral("(All)"), QStringLiteral("Bob Ray"), QStringLiteral("Cat Ng")}));
    EXPECT_EQ(assess2->cboClass->count(), 2);
}

TEST_F(Assessing, ClassListsByInstructorAndDay)
{
    frmAssess2 *w = classWindow(true);
    EXPECT_EQ(w->caption(), QStringLiteral("Assessing Students"));
    EXPECT_EQ(w->tab->tabText(1), QStringLiteral("Unassessed Students"));
    // An entry is built from day, time on a 12-hour clock, level, instructor and key: the class
    // stored as Monday 16 and 30 reads "Monday 04:30 PM". Two blanks stand before the bracket with
    // the key.
    EXPECT_EQ(items(w->cboClass),
              (QStringList{QStringLiteral("Monday 04:30 PM Level 1 [Bob Ray]  (CID#%1)").arg(monday),
                           QStringLiteral("Tuesday 09:00 AM Level 2 [Cat Ng]  (CID#%1)").arg(tuesday)}));
    EXPECT_EQ(items(w->cboClass2), items(w->cboClass));
    EXPECT_EQ(w->cboDay->itemText(0), QStringLiteral("(All)"));

    w->cboInstructor->setCurrentText(QStringLiteral("Cat Ng"));
    // The test sets the box and then calls the handler itself, as a user's choice would; the same
    // pair of steps recurs for the other boxes.
    w->cboInstructor_Click();
    EXPECT_EQ(w->cboClass->count(), 1);
    EXPECT_EQ(w->chosenClass(), tuesday);
    // Back to "(All)" so that the day filter is seen working alone. With Cat still chosen, Monday
    // would leave no class.
    w->cboInstructor->setCurrentIndex(0);
    w->cboDay->setCurrentText(QStringLiteral("Monday"));
    w->cboDay_Click();
    EXPECT_EQ(w->chosenClass(), monday);
    EXPECT_EQ(w->cboClass->count(), 1);

    // An employee without the right sees only his own classes.
    w->LoadUp(program, cat, QStringLiteral("Cat Ng"), false);
    EXPECT_EQ(items(w->cboInstructor), QStringList{QStringLiteral("Cat Ng")});
    EXPECT_EQ(w->chosenClass(), tuesday);
    EXPECT_EQ(w->cboClass->count(), 1);
}

TEST_F(Assessing, AssessingAClassFromPlacingToFinalising)
{
    // The apostrophe in the name would end an SQL text early if it were not escaped, so this
    // student goes through placing, assessing and deleting.
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("O'Neil"));
    const qint32 ben = addStudent(QStringLiteral("Ben"), QStringLiteral("Lee"));
    addBooking(monday, amy);
    addBooking(tuesday, ben);
    frmAssess2 *w = classWindow(true);
    // Entries of enrolled students end in their student key (SID); those of students placed for
    // assessment only end in the key of the assessment row (AID).
    EXPECT_EQ(items(w->lstStudents), QStringList{QStringLiteral("Amy O'Neil (SID%1)").arg(amy)});

    // Choosing the other class on the second tab moves the first tab too.
    w->cboClass2->setCurrentIndex(1);
    w->cboClass2_Click();
    EXPECT_EQ(w->cboClass->currentIndex(), 1);
    EXPECT_EQ(items(w->lstStudents), QStringList{QStringLiteral("Ben Lee (SID%1)").arg(ben)});
    w->cboClass->setCurrentIndex(0);
    w->cboClass_Click();
    EXPECT_EQ(w->cboClass2->currentIndex(), 0);

    // Place Ben in Monday's class twice: two rows, two entries.
    exec(QStringLiteral("UPDATE Students SET Special = 'N'"));
    // The second round shows that a placement does not look for an earlier one of the same
    // student: each press gives its own row and its own entry.
    for (int round = 0; round < 2; ++round) {
        w->cmdAddStudent_Click();
        // Looked up again in each round, since the window closes after a student has been added.
        auto *fs = qobject_cast<frmAssessFS *>(ui::Forms::find(QStringLiteral("frmAssessFS")));
        ASSERT_NE(fs, nullptr);
        EXPECT_TRUE(fs->lblStatus->text().endsWith(QStringLiteral(" students on file")));
        fs->cbo->setListIndex(fs->cbo->listWidget()
                                  ->row(fs->cbo->listWidget()
                                            ->findItems(QStringLiteral("Lee, Ben (SID#%1)").arg(ben),
                                                        Qt::MatchExactly)
                                            .first()));
        if (round == 1)
            ovix::test::saveScreenshot(fs->frame(), QStringLiteral("assess-add-student"));
        script->answer(ui::vbOK);
        fs->cmdNext_Click();
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("Ben Lee has been successfully added to this assessment class"));
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Yay!"));
        flush();
    }
    // Looks for state 0 together with class, instructor and student, so a placement written with a
    // wrong key would be missing from the count of 2.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments WHERE Processed = 0 AND ClassID = %1 "
                                   "AND InstructorID = %2 AND StudentID = %3")
                        .arg(monday)
                        .arg(bob)
                        .arg(ben)),
              2);
    // Only placements carry "(AID", so this filter drops Amy's entry, which has an SID.
    const QStringList placed = items(w->lstStudents).filter(QStringLiteral("(AID"));
    ASSERT_EQ(placed.size(), 2);

    // Remove Student: refused for an enrolled student, done for a placement.
    choose(w->lstStudents, QStringLiteral("Amy O'Neil (SID%1)").arg(amy));
    // Two boxes: the question whether to remove, then the refusal. A placement, further down,
    // needs only the first.
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdRemoveStudent_Click();
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This student cannot be removed from the class for assessment "
                             "purposes because they are enrolled in the class."));
    choose(w->lstStudents, placed.first());
    script->answer(ui::vbYes);
    w->cmdRemoveStudent_Click();
    // The two entries have different assessment keys, so removing one leaves the row of the other.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments WHERE Processed = 0")), 1);

    // Assess Amy on a sheet: the save refreshes both lists.
    choose(w->lstStudents, QStringLiteral("Amy O'Neil (SID%1)").arg(amy));
    w->cmdAssess_Click();
    auto *sheet = qobject_cast<frmAssess3 *>(ui::Forms::find(QStringLiteral("frmAssess3")));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->txtName->text(), QStringLiteral("Amy O'Neil"));
    sheet->cboField[4]->setCurrentText(QStringLiteral("Starfish"));
    // Choosing the level fills the sheet with that level's criteria, none of which a new
    // assessment has stored yet.
    sheet->cboField_Click(4);
    EXPECT_EQ(items(sheet->lst), (QStringList{QStringLiteral("Float"), QStringLiteral("Kick")}));
    // Only one of the two criteria is attained, which is why the stored PassLevel is expected to
    // be 0 below.
    sheet->lst->item(0)->setCheckState(Qt::Checked);
    sheet->txtMemo[5]->setPlainText(QStringLiteral("Amy's \"kick\"; #2 <b>&"));
    ovix::test::saveScreenshot(sheet->frame(), QStringLiteral("assessment-sheet"));
    sheet->cmdOK_Click();
    flush();
    // Ben's remaining placement is still in state 0, so the one row in state 1 must be Amy's. A
    // missing row gives 0 and stops the test at the next line.
    const qint32 aid = value(QStringLiteral("SELECT AssessmentID FROM Assessments WHERE "
                                            "Processed = 1"))
                           .toInt();
    ASSERT_GT(aid, 0);
    const QString entry = QStringLiteral("Amy O'Neil (AID%1)").arg(aid);
    EXPECT_EQ(items(w->lstStudents2), QStringList{entry});
    // Amy has moved to the list of the assessed, and Ben's placement is not put back when the list
    // is filled again, so nothing remains here.
    EXPECT_EQ(items(w->lstStudents), QStringList());
    EXPECT_EQ(value(QStringLiteral("SELECT Notes & '/' & PassLevel FROM Assessments WHERE "
                                   "AssessmentID = %1")
                        .arg(aid)),
              QStringLiteral("Amy's \"kick\"; #2 <b>&/0"));
    w->tab->setCurrentIndex(2);
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("assessing-students"));

    // Delete Assessment puts it back to state 0; Amy is unassessed again.
    choose(w->lstStudents2, entry);
    script->answer(ui::vbYes);
    w->cmdDel_Click();
    EXPECT_EQ(items(w->lstStudents2), QStringList());
    // The entry carries the student key again, not the assessment key, because Amy is listed
    // through her booking.
    EXPECT_EQ(items(w->lstStudents), QStringList{QStringLiteral("Amy O'Neil (SID%1)").arg(amy)});
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit")), 0);

    // Finalise: No changes nothing; Yes raises state 1 to 2.
    exec(QStringLiteral("UPDATE Assessments SET Processed = 1 WHERE AssessmentID = %1").arg(aid));
    // The state was raised by SQL, which the window does not notice. The list must be filled again
    // before Finalise, which works on the entries listed.
    w->cboClass2_Click();
    // Even after No a second box follows, telling that nothing was done, so two answers are needed
    // either way.
    script->answer(ui::vbNo).answer(ui::vbOK);
    w->cmdFinalise_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("It's Okay"));
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdFinalise_Click();
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Finalisation operation complete."));
    EXPECT_EQ(value(QStringLiteral("SELECT Processed FROM Assessments WHERE AssessmentID = %1")
                        .arg(aid)),
              2);
}

// Finalise acts on the assessments listed, each read again: one put back on another
// workstation while the question waited stops it, nothing finalised and told; one assessed
// there after the list was filled is not finalised unseen; an empty list finalises nothing
// and the finalisation still says it is complete.
TEST_F(Assessing, FinalisingWhatTheListShows)
{
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Lee"));
    const qint32 ben = addStudent(QStringLiteral("Ben"), QStringLiteral("Lee"));
    const qint32 amyA = addAssessment(amy, monday, level, 1);
    const qint32 benA = addAssessment(ben, monday, level, 1);
    frmAssess2 *w = classWindow(true);
    // Narrowing to Monday makes sure that the class holding both assessments is the chosen one.
    w->cboDay->setCurrentText(QStringLiteral("Monday"));
    w->cboDay_Click();
    ASSERT_EQ(w->lstStudents2->count(), 2);
    // Reads both states as one text, Amy's before the slash and Ben's after it: "1/0" means that
    // Amy is still assessed and Ben has been put back.
    const auto states = [&] {
        return value(QStringLiteral("SELECT Processed & '/' FROM Assessments WHERE "
                                    "AssessmentID = %1")
                         .arg(amyA))
                   .toString() +
               value(QStringLiteral("SELECT Processed FROM Assessments WHERE AssessmentID = %1")
                         .arg(benA))
                   .toString();
    };
    // The function passed to answer() runs while the question is on the screen. The change thus
    // falls after the list was filled and before anything is written, which is the moment this
    // test is about.
    script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
        execElsewhere(QStringLiteral("UPDATE Assessments SET Processed = 0 WHERE AssessmentID = %1")
                          .arg(benA));
    });
    script->answer(ui::vbOK);
    w->cmdFinalise_Click();
    EXPECT_EQ(
        script->shown().last().text,
        QStringLiteral("The assessment of Ben Lee (AID%1) was finalised, deleted or changed on "
                       "another workstation since the list was shown, so no assessment was "
                       "finalised. The list is filled again.")
            .arg(benA));
    // Amy's row was unchanged and could have been finalised, yet it stays at 1: one stale entry
    // stops the whole step.
    EXPECT_EQ(states(), QStringLiteral("1/0"));
    EXPECT_EQ(items(w->lstStudents2), QStringList{QStringLiteral("Amy Lee (AID%1)").arg(amyA)});

    // Ben is assessed again after the list was filled without him. Only Amy is listed, so only her
    // row goes to 2 and his stays at 1.
    script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
        execElsewhere(QStringLiteral("UPDATE Assessments SET Processed = 1 WHERE AssessmentID = %1")
                          .arg(benA));
    });
    script->answer(ui::vbOK);
    w->cmdFinalise_Click();
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Finalisation operation complete."));
    EXPECT_EQ(states(), QStringLiteral("2/1"));

    exec(QStringLiteral("UPDATE Assessments SET Processed = 2"));
    // With both rows finalised, filling the list again leaves it empty.
    w->cboClass2_Click();
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdFinalise_Click();
    // Nothing listed: nothing changes, and the finalisation still says it is complete.
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Finalisation operation complete."));
    EXPECT_EQ(states(), QStringLiteral("2/2"));
}

// The list offered the assessment as assessed; another workstation finalises it
// before this one's Delete writes: the finalised assessment stays, criteria and all.
TEST_F(Assessing, DeletingAnAssessmentFinalisedMeanwhileIsRefused)
{
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Lee"));
    addBooking(monday, amy);
    const qint32 aid = addAssessment(amy, monday, level, 1);
    addCrit(aid, QStringLiteral("Float"), 1);
    frmAssess2 *w = classWindow(true);
    w->cboDay->setCurrentText(QStringLiteral("Monday"));
    w->cboDay_Click();
    choose(w->lstStudents2, QStringLiteral("Amy Lee (AID%1)").arg(aid));
    // The finalising happens while the question waits, so the state read when the list was filled
    // is out of date by the time Yes is given.
    script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
        execElsewhere(QStringLiteral("UPDATE Assessments SET Processed = 2 WHERE AssessmentID = %1")
                          .arg(aid));
    });
    script->answer(ui::vbOK);
    w->cmdDel_Click();
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This assessment has been finalised since the list was shown and can "
                             "no longer be deleted. Nothing was changed."));
    // State, level and notes in one text: a deletion would have put the state to 0, so "2/…/note"
    // shows the row as the other workstation left it.
    EXPECT_EQ(value(QStringLiteral("SELECT Processed & '/' & LevelID & '/' & Notes FROM "
                                   "Assessments WHERE AssessmentID = %1")
                        .arg(aid)),
              QStringLiteral("2/%1/note").arg(level));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit WHERE AssessmentID = %1").arg(aid)),
              1);
    EXPECT_EQ(items(w->lstStudents2), QStringList()) << "the list shows it finalised";
}

TEST_F(Assessing, EntriesActOnTheirOwnKeysWhateverTheNamesHold)
{
    // Zed's placement is assessment p; Ann's first name claims that number.
    const qint32 zed = addStudent(QStringLiteral("Zed"), QStringLiteral("Kay"));
    // Zed is placed first because Ann's name is built from the key this returns.
    const imodAssessments::PlacedStudent placed = imodAssessments::PlaceStudent(zed, bob, monday);
    // A search for "(AID" in the text of Ann's entry would find Zed's assessment. Her entry must
    // be handled by its stored keys, and the markup in the name must stay plain text.
    const QString annFirst = QStringLiteral("Ann (AID%1) <b>&amp;").arg(placed.assessmentId);
    const qint32 ann = addStudent(annFirst, QStringLiteral("Lee"));
    addBooking(monday, ann);
    frmAssess2 *w = classWindow(true);
    // The placement was written without the window, so its entry has to be added to the list by
    // hand.
    w->addPlacedStudent(placed.entry());
    const QString annEntry = annFirst + QStringLiteral(" Lee (SID%1)").arg(ann);
    EXPECT_EQ(items(w->lstStudents),
              (QStringList{annEntry, QStringLiteral("Zed Kay (AID%1)").arg(placed.assessmentId)}));

    // Remove Student on Ann's entry: she is enrolled; Zed's placement stays. The
    // question quotes her name as it is written.
    choose(w->lstStudents, annEntry);
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdRemoveStudent_Click();
    // The last box is the refusal, so the question is the one before it.
    const ui::ShownDialog &question = script->shown().at(script->shown().size() - 2);
    EXPECT_EQ(question.text, QStringLiteral("Are you sure you want to remove ") + annEntry +
                                 QStringLiteral(" from this class for assessment purposes?"));
    // Plain text keeps the dialog from rendering the <b> and &amp; in the name as markup, which
    // would show the user a different name from the one in the list.
    EXPECT_EQ(question.textFormat, Qt::PlainText);
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("This student cannot be removed from the class")));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments WHERE AssessmentID = %1")
                        .arg(placed.assessmentId)),
              1);

    // Assess Student on Ann's entry opens Ann's sheet.
    choose(w->lstStudents, annEntry);
    w->cmdAssess_Click();
    auto *sheet = qobject_cast<frmAssess3 *>(ui::Forms::find(QStringLiteral("frmAssess3")));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->txtName->text(), annFirst + QStringLiteral(" Lee"));
    sheet->unload(ui::CloseReason::Code);
    flush();

    // Remove Student on Zed's entry takes back his placement.
    choose(w->lstStudents, QStringLiteral("Zed Kay (AID%1)").arg(placed.assessmentId));
    script->answer(ui::vbYes);
    w->cmdRemoveStudent_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 0);
    EXPECT_EQ(items(w->lstStudents), QStringList{annEntry});

    // Two instructors of one name: each filters his own classes.
    const qint32 catTwin = addInstructor(QStringLiteral("Cat"), QStringLiteral("Ng"));
    linkInstructor(monday, catTwin);
    // Loads the window again, as the instructor and the link were added after its lists had been
    // filled.
    w->LoadUp(program, bob, QStringLiteral("Bob Ray"), true);
    // Both instructors read "Cat Ng" in the box, so each is chosen by key and must lead to a class
    // of her own: Tuesday for the first, Monday for the second. Monday now has two instructors,
    // Bob and the second Cat.
    for (const auto &[instructor, cls] : {std::pair{cat, tuesday}, std::pair{catTwin, monday}}) {
        w->cboInstructor->setCurrentIndex(w->cboInstructor->findData(instructor));
        ASSERT_EQ(w->cboInstructor->currentText(), QStringLiteral("Cat Ng"));
        w->cboInstructor_Click();
        EXPECT_EQ(w->cboClass->count(), 1);
        EXPECT_EQ(w->chosenClass(), cls);
    }
}

TEST_F(Assessing, WithoutLevelsOrCriteriaNoSheetOpens)
{
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Lee"));
    addBooking(monday, amy);
    // Takes away the criteria but leaves the level, which leads to the first of the two messages.
    // Deleting the levels afterwards leads to the other.
    exec(QStringLiteral("DELETE FROM LevelCriterion"));
    frmAssess2 *w = classWindow(true);
    choose(w->lstStudents, QStringLiteral("Amy Lee (SID%1)").arg(amy));
    script->answer(ui::vbOK);
    w->cmdAssess_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Big Problem"));
    EXPECT_TRUE(script->shown().last().text.startsWith(QStringLiteral("There are no criterion")));
    exec(QStringLiteral("DELETE FROM Levels"));
    script->answer(ui::vbOK);
    w->cmdAssess_Click();
    EXPECT_TRUE(script->shown().last().text.startsWith(QStringLiteral("There are no Award Levels.")));
    // Both refusals come before a sheet is made, so none may be left open, hidden or not.
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmAssess3")), nullptr);
}

TEST_F(Assessing, PlacingAfterTheClassWindowClosedWritesNothing)
{
    addStudent(QStringLiteral("Amy"), QStringLiteral("Lee"));
    exec(QStringLiteral("UPDATE Students SET Special = 'N'"));
    frmAssess2 *w = classWindow(true);
    w->cmdAddStudent_Click();
    auto *fs = qobject_cast<frmAssessFS *>(ui::Forms::find(QStringLiteral("frmAssessFS")));
    ASSERT_NE(fs, nullptr);
    ASSERT_GT(fs->cbo->count(), 0);
    fs->cbo->setListIndex(0);
    // The search window outlives the class window it was opened from. It has a student chosen but
    // no class to add him to.
    w->unload(ui::CloseReason::Code);
    flush();
    script->answer(ui::vbOK);
    fs->cmdNext_Click();
    EXPECT_EQ(script->shown().last().text, QStringLiteral("The Assessing Students window has been "
                                                          "closed. The student was not added."));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 0);
}

TEST_F(Assessing, TheSheetOfAStoredAssessment)
{
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Lee"));
    addBooking(monday, amy);
    const qint32 aid = addAssessment(amy, monday, level, 1, QStringLiteral("2026-03-01"), 0, bob);
    // This criterion is not among those of the level "Starfish". It shows that the sheet of a
    // stored assessment lists the criteria saved with it, not those the level has now.
    addCrit(aid, QStringLiteral("Old criterion"), 1);
    addCrit(aid, QStringLiteral("Kick"), 0);
    frmAssess2 *w = classWindow(true);
    choose(w->lstStudents2, QStringLiteral("Amy Lee (AID%1)").arg(aid));
    w->cmdAssess2_Click();
    auto *sheet = qobject_cast<frmAssess3 *>(ui::Forms::find(QStringLiteral("frmAssess3")));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->caption(), QStringLiteral("New Assessment"));
    EXPECT_EQ(sheet->cboField[4]->currentText(), QStringLiteral("Starfish"));
    EXPECT_EQ(items(sheet->lst), (QStringList{QStringLiteral("Old criterion"), QStringLiteral("Kick")}));
    EXPECT_EQ(sheet->lst->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(sheet->lst->item(1)->checkState(), Qt::Unchecked);

    // The Delete key drops the current criterion: the rest are all attained.
    sheet->lst->setCurrentRow(1);
    // sendEvent() delivers at once and does not take ownership, so an event on the stack is fine
    // and can be sent again to the second sheet below.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet->lst, &del);
    EXPECT_EQ(items(sheet->lst), QStringList{QStringLiteral("Old criterion")});

    // Closing: Yes with a bad date keeps the sheet; No writes nothing.
    sheet->txtField[2]->setText(QStringLiteral("not a date"));
    // Yes starts a save, the date check stops it with a message, and the sheet therefore stays
    // open: one answer for each box.
    script->answer(ui::vbYes).answer(ui::vbOK);
    EXPECT_FALSE(sheet->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The date you entered is not in a valid format. A valid date is "
                             "required before you proceed."));
    script->answer(ui::vbNo);
    EXPECT_TRUE(sheet->unload(ui::CloseReason::ControlMenu));
    flush();
    // The criterion was dropped on the sheet only. Without a save both stored rows are still
    // there.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit")), 2);

    // Saved after the class window closed: no call-back, the rows written.
    w->cmdAssess2_Click();
    // The first sheet is closed, so this finds the new one, which shows both stored criteria
    // again; "Kick" has to be dropped a second time.
    sheet = qobject_cast<frmAssess3 *>(ui::Forms::find(QStringLiteral("frmAssess3")));
    ASSERT_NE(sheet, nullptr);
    sheet->lst->setCurrentRow(1);
    QCoreApplication::sendEvent(sheet->lst, &del);
    // Closes the window that opened the sheet, so that the save has no lists left to refresh.
    w->unload(ui::CloseReason::Code);
    flush();
    sheet->cmdOK_Click();
    flush();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmAssess2")), nullptr);
    // With the criterion not attained removed, the remaining one is ticked, so the assessment now
    // counts as passed: PassLevel 1, still in state 1.
    EXPECT_EQ(value(QStringLiteral("SELECT PassLevel & '/' & Processed FROM Assessments")),
              QStringLiteral("1/1"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit")), 1);
}

TEST_F(Assessing, ASheetSavedAfterItsAssessmentWasResetIsRefused)
{
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Lee"));
    addBooking(monday, amy);
    const qint32 aid = addAssessment(amy, monday, level, 1, QStringLiteral("2026-03-01"), 0, bob);
    addCrit(aid, QStringLiteral("Kick"), 1);
    frmAssess2 *w = classWindow(true);
    const QString entry = QStringLiteral("Amy Lee (AID%1)").arg(aid);
    // Two ways the state changes under an open sheet: Delete Assessment in the class
    // window, and another workstation finalising it.
    const struct
    {
        const char *name;
        // The functions capture the window and the entry by reference, which is sound because the
        // array lives in the same scope and is used up in the loop below.
        std::function<void()> change;
        int stored; // Processed afterwards
    } cases[] = {
        {"reset by Delete Assessment",
         [&] {
             choose(w->lstStudents2, entry);
             script->answer(ui::vbYes);
             w->cmdDel_Click();
         },
         0},
        {"finalised elsewhere",
         [&] { exec(QStringLiteral("UPDATE Assessments SET Processed = 2")); }, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the starting state, since the first case leaves the assessment at 0. There is
        // only one row in the table, so no condition on the key is needed.
        exec(QStringLiteral("UPDATE Assessments SET Processed = 1, PassLevel = 1, LevelID = %1")
                 .arg(level));
        // The criteria are cleared and added again because the first case deletes them; without
        // the deletion a second "Kick" could pile up.
        exec(QStringLiteral("DELETE FROM AssessCrit"));
        addCrit(aid, QStringLiteral("Kick"), 1);
        w->cboClass2_Click();
        choose(w->lstStudents2, entry);
        w->cmdAssess2_Click();
        auto *sheet = qobject_cast<frmAssess3 *>(ui::Forms::find(QStringLiteral("frmAssess3")));
        ASSERT_NE(sheet, nullptr);
        c.change();
        // Counted after the change, since the two cases differ: Delete Assessment leaves 0
        // criteria, finalising leaves 1. The refused save must not alter either number.
        const int critsBefore = count(QStringLiteral("SELECT * FROM AssessCrit"));
        sheet->txtMemo[5]->setPlainText(QStringLiteral("typed after"));
        script->answer(ui::vbOK);
        sheet->cmdOK_Click();
        flush();
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("This assessment has been deleted, reset or finalised elsewhere "
                                 "since the sheet was opened; nothing was saved."));
        EXPECT_EQ(value(QStringLiteral("SELECT Processed FROM Assessments")).toInt(), c.stored);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit")), critsBefore);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments WHERE Notes = 'typed after'")), 0);
        // The refused sheet stays open with what was typed.
        ASSERT_EQ(ui::Forms::find(QStringLiteral("frmAssess3")), sheet);
        // Without closing this sheet the lookup by name in the next round could find it instead of
        // the new one.
        sheet->unload(ui::CloseReason::Code);
        flush();
    }
}

// Two sheets of one assessment open: the first saves; the second's save tells that the
// assessment was saved elsewhere and asks. No: nothing is written, the first's marks are
// kept and the second shows them. Yes (after another change of the marks): the second's
// sheet is written over them.
TEST_F(Assessing, TheSecondSheetOfOneAssessmentKeepsTheFirstsMarks)
{
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Lee"));
    addBooking(monday, amy);
    const qint32 aid = addAssessment(amy, monday, level, 1, QStringLiteral("2026-03-01"), 0, bob);
    addCrit(aid, QStringLiteral("Kick"), 0);
    frmAssess2 *w = classWindow(true);
    // Picks the same entry and presses the same button each time; newSheet() returns the sheet
    // that this press opened, so both can be held apart.
    const auto open = [&] {
        return newSheet([&] {
            choose(w->lstStudents2, QStringLiteral("Amy Lee (AID%1)").arg(aid));
            w->cmdAssess2_Click();
        });
    };
    frmAssess3 *first = open();
    frmAssess3 *second = open();
    ASSERT_TRUE(first && second && first != second);
    // The stored mark is 0 and both sheets opened with it. After this save the second sheet holds
    // an outdated mark.
    first->lst->item(0)->setCheckState(Qt::Checked);
    first->cmdOK_Click();
    flush();
    EXPECT_EQ(value(QStringLiteral("SELECT Attained FROM AssessCrit")).toInt(), 1);

    second->txtMemo[5]->setPlainText(QStringLiteral("typed in the second"));
    script->answer(ui::vbNo);
    second->cmdOK_Click();
    flush();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Changed on Another Workstation"));
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("This assessment (\"Amy Lee\") was changed on another workstation")))
        << script->shown().last().text.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT Attained FROM AssessCrit")).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments WHERE Notes = 'typed in the second'")),
              0);
    ASSERT_TRUE(second->isLoaded());
    ASSERT_EQ(second->lst->count(), 1);
    // The second sheet opened with this criterion unticked. The tick now comes from the first
    // sheet's save, read again after the answer No.
    EXPECT_EQ(second->lst->item(0)->checkState(), Qt::Checked) << "the sheet shows the marks kept";

    // Changes the mark behind the sheet once more, so that the next save finds a difference again
    // and has a reason to ask.
    exec(QStringLiteral("UPDATE AssessCrit SET Attained = 0"));
    // A saved sheet may be deleted while it closes. QPointer turns null in that case, where the
    // plain pointer would dangle, so the last check tests it before asking isLoaded().
    const QPointer<frmAssess3> saving = second;
    second->txtMemo[5]->setPlainText(QStringLiteral("typed in the second"));
    script->answer(ui::vbYes);
    second->cmdOK_Click();
    flush();
    // The mark was just set to 0 and the second sheet shows it ticked, so 1 proves that Yes wrote
    // the sheet over the newer row.
    EXPECT_EQ(value(QStringLiteral("SELECT Attained FROM AssessCrit")).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments WHERE Notes = 'typed in the second'")),
              1);
    EXPECT_TRUE(!saving || !saving->isLoaded());
}

// Two new sheets of one unassessed student (opened from the list before either was saved,
// on this desk or two): the first saves; the second's save is refused in words, writes no
// second assessment and stays open with what was typed, and the class window's lists show
// the student as assessed.
TEST_F(Assessing, ASecondNewSheetOfOneStudentWritesNoSecondAssessment)
{
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Lee"));
    addBooking(monday, amy);
    frmAssess2 *w = classWindow(true);
    const auto open = [&] {
        return newSheet([&] {
            choose(w->lstStudents, QStringLiteral("Amy Lee (SID%1)").arg(amy));
            w->cmdAssess_Click();
        });
    };
    frmAssess3 *first = open();
    frmAssess3 *second = open();
    ASSERT_TRUE(first && second && first != second);
    // Both sheets get a level, so that the second save cannot stop at the request to select one
    // and reaches the check for an existing assessment.
    for (frmAssess3 *sheet : {first, second}) {
        sheet->cboField[4]->setCurrentText(QStringLiteral("Starfish"));
        sheet->cboField_Click(4);
    }
    first->lst->item(0)->setCheckState(Qt::Checked);
    first->cmdOK_Click();
    flush();
    ASSERT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 1);

    second->txtMemo[5]->setPlainText(QStringLiteral("typed in the second"));
    // The class window lists Amy as unassessed again, as another desk's would.
    w->lstStudents->clear();
    // The first save refilled the lists and took Amy off this one, so she is put back by hand. The
    // last value, the assessment key, is 0 because an enrolled student has no assessment row yet.
    w->addPlacedStudent({QStringLiteral("Amy Lee (SID%1)").arg(amy), amy, 0});
    script->answer(ui::vbOK);
    second->cmdOK_Click();
    flush();
    // Exactly one box in the whole test: the first save went through silently and the second
    // raised only its refusal.
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This student has been assessed in this class on another sheet or "
                             "workstation since the list was shown; nothing was saved. The "
                             "class's lists are filled again."));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT * FROM Assessments WHERE Notes = 'typed in the second'")), 0);
    // The one tick belongs to the first sheet, as nothing was ticked on the second.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit WHERE Attained = 1")), 1);
    ASSERT_EQ(ui::Forms::find(QStringLiteral("frmAssess3")), second);
    EXPECT_EQ(second->txtMemo[5]->toPlainText(), QStringLiteral("typed in the second"));
    // The entry added by hand is gone, which shows that the refusal filled both lists again from
    // the database.
    EXPECT_EQ(items(w->lstStudents), QStringList());
    EXPECT_EQ(w->lstStudents2->count(), 1);
    second->unload(ui::CloseReason::Code);
    flush();
}

// Needs no fixture, since the sheet is neither loaded nor saved and only its comment box is used.
TEST(AssessmentSheet, CommentTypedPastItsLimitKeepsWhatWasTyped)
{
    frmAssess3 sheet;
    QPlainTextEdit *comment = sheet.txtMemo[11];
    // 179 letters and four more make 183 characters. The b is the 180th and still fits; X, Y and Z
    // are past the limit and must be dropped, not pushed in at another place.
    const QString typed = QString(179, QLatin1Char('a')) + QStringLiteral("bXYZ");
    // Sent key by key because the limit acts while typing. Cutting the text by setting it anew
    // would move the cursor to the start, and the next letters would land there.
    QTest::keyClicks(comment, typed);
    EXPECT_EQ(comment->toPlainText(), typed.left(180));
    // The cursor must stay behind the last accepted letter, so that typing or deleting goes on at
    // the end.
    EXPECT_EQ(comment->textCursor().position(), 180);
}

TEST_F(Assessing, ASheetWithoutALevelIsRefused)
{
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Lee"));
    addBooking(monday, amy);
    frmAssess2 *w = classWindow(true);
    choose(w->lstStudents, QStringLiteral("Amy Lee (SID%1)").arg(amy));
    w->cmdAssess_Click();
    auto *sheet = qobject_cast<frmAssess3 *>(ui::Forms::find(QStringLiteral("frmAssess3")));
    ASSERT_NE(sheet, nullptr);
    script->answer(ui::vbOK);
    // The sheet is saved as it opened, without a level chosen. The refusal comes before any write,
    // so the table stays empty and the sheet stays open.
    sheet->cmdOK_Click();
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Please select a level."));
    EXPECT_TRUE(sheet->isLoaded());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 0);
}
