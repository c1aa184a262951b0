/*
 * Drives the user accounts window through its widgets and click handlers and checks three things
 * against each other: what the widgets show, which message boxes came up, and what the Users table
 * holds. Rows that the list must show on loading are written before open(), because that call
 * fills the list; select() then brings one account into the fields and tick boxes. Answers to
 * message boxes are queued in script before the call that raises them. The tests count on two
 * accounts being there at the start, "Ann Lee" (ANN) and "Default User" (i), so expected row
 * counts and list contents change if the starting data does.
 */
#include "accessfixture.h"

#include "platform/ui/dialogs.h"

#include "access/frmusers.h"
#include "access/permissions.h"
#include "access/signin.h"
#include "core/globaldata.h"
#include "core/passwords.h"
#include "datafile/templatedatafile.h"
#include "platform/jet/connection.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "support/beforetransaction.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "support/textfit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>

// Helpers shared by the tests below. They reach the window's widgets directly, so a test can
// compare a widget with the stored row without going through the window's own code twice.
class UsersTest : public AccessTest
{
protected:
    // Shows the shared window, then loads it with no new account, no editing and an empty filter,
    // which lists every account. Tests that need another mode call LoadUp themselves. No test
    // deletes the pointer it gets.
    frmUsers *open()
    {
        auto *w = ui::Forms::shared<frmUsers>();
        w->showForm();
        w->LoadUp(false, false, QString());
        return w;
    }
    // Picks an account by the text in the list, which is its name, or its UserID where the name is
    // Null. The text must match one row exactly. The function returns void because ASSERT_EQ
    // leaves by a plain return; that ends this helper only, so the calling test runs on after a
    // failed search.
    static void select(frmUsers *w, const QString &text)
    {
        const auto found = w->lstUsers->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << qPrintable(text);
        w->lstUsers->setCurrentItem(found.first());
    }
    // Reads one rights column of one account. The user goes between single quotes as given, so a
    // quote in a UserID must be doubled by the caller: "o''k" reads the row of o'k.
    int flag(const char *user, const char *column)
    {
        return value(QStringLiteral("SELECT [%1] FROM Users WHERE UserID = '%2'")
                         .arg(QLatin1String(column), QLatin1String(user)))
            .toInt();
    }
    // The windows open in the area, as in the main window, until the test ends.
    static void inMainWindow(QMdiArea &area, QSize size, ovix::test::Restore &restore)
    {
        // The area is sized and set before the window is opened, as the window has to find it
        // there to be placed in it. The undo takes the area away again, so that later tests open
        // their windows without one.
        area.resize(size);
        area.show();
        ui::MdiHost::setArea(&area);
        restore.undo([] { ui::MdiHost::setArea(nullptr); });
    }
    // Returns the texts in row order, so comparing the result with a list checks the sorting as
    // well as the contents.
    QStringList listed(frmUsers *w)
    {
        QStringList out;
        for (int i = 0; i < w->lstUsers->count(); ++i)
            out << w->lstUsers->item(i)->text();
        return out;
    }
};

// Covers viewing only: nothing is edited, so Save stays off and the UserID read-only.
TEST_F(UsersTest, ShowsAccountsAndTheirRights)
{
    exec(QStringLiteral("UPDATE Users SET [Name] = 'Default' WHERE UserID = 'i'"));
    // With a Null name the list has to fall back on the UserID, here "NN".
    exec(QStringLiteral("INSERT INTO Users (UserID, [Name], Password) VALUES ('NN', Null, 'x')"));
    frmUsers *w = open();
    EXPECT_EQ(listed(w), QStringList({"Ann Lee", "Default", "NN"}));
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->txtField[0]->isReadOnly());

    select(w, QStringLiteral("Ann Lee"));
    EXPECT_EQ(w->txtField[0]->text(), "ANN");
    EXPECT_TRUE(w->txtField[2]->text().isEmpty()) << "the stored password is never shown";
    // The number is the index of the right, not of a widget: 0 belongs to the column EditClasses,
    // 63 to Days and 72 to Discounts, as the later tests show.
    EXPECT_TRUE(w->permissionBox(0)->isChecked());
    EXPECT_FALSE(w->permissionBox(17)->isChecked()) << "2 is not a granted flag";
    EXPECT_TRUE(w->permissionBox(72)->isChecked());
    // Some rights have no tick box, and the lookup then gives null. Code that walks over the
    // indexes must test the pointer before using it.
    EXPECT_EQ(w->permissionBox(16), nullptr);
    // isHidden() tells whether the strip itself was hidden, whatever the state of its parents, so
    // the check does not depend on the window being visible on screen.
    EXPECT_TRUE(w->shpWarning->isHidden());

    select(w, QStringLiteral("Default"));
    EXPECT_TRUE(w->txtField[2]->text().isEmpty());
    // For the default account the password field is switched off, not merely empty: an empty field
    // alone looks the same for Ann Lee.
    EXPECT_FALSE(w->txtField[2]->isEnabled());
    EXPECT_TRUE(w->lblWarning->text().startsWith("This is the default account."));
    EXPECT_FALSE(w->shpWarning->isHidden());
    ovix::test::saveScreenshot(w, QStringLiteral("frmUsers"));
    w->tabs->setCurrentIndex(1);
    ovix::test::saveScreenshot(w, QStringLiteral("frmUsers-rights"));
}

// In the main window, the account's warning strip makes the window taller by its height
// while it shows, the frame along: the strip no longer takes its room from the list of users.
TEST_F(UsersTest, TheWarningStripGrowsTheWindowInTheMainWindow)
{
    exec(QStringLiteral("UPDATE Users SET [Name] = 'Default' WHERE UserID = 'i'"));
    // Declared before restore and so destroyed after it: the undo clears the host's pointer while
    // the area still exists.
    QMdiArea area;
    ovix::test::Restore restore;
    inMainWindow(area, QSize(1100, 1000), restore);
    frmUsers *w = open();
    // Outside an area the frame is the window itself. The test stops here in that case, since the
    // heights below would then say nothing about the frame around it.
    ASSERT_NE(w->frame(), w);
    select(w, QStringLiteral("Ann Lee"));
    // Layout changes are posted as events. They have to run before the heights are read, or the
    // old sizes would be measured.
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->shpWarning->isHidden());
    // Both heights are taken without the strip and serve as the baseline for the growth and for
    // the way back.
    const int frameHeight = w->frame()->height();
    const int listHeight = w->lstUsers->height();

    select(w, QStringLiteral("Default"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(w->shpWarning->isHidden());
    EXPECT_GT(w->frame()->height(), frameHeight);
    EXPECT_GE(w->lstUsers->height(), listHeight) << "the strip took its room from the list";

    select(w, QStringLiteral("Ann Lee"));
    QCoreApplication::processEvents();
    // Equality, not just a smaller height: showing and hiding the strip must not leave the window
    // a little taller each time.
    EXPECT_EQ(w->frame()->height(), frameHeight);
    EXPECT_EQ(w->lstUsers->height(), listHeight);
}

// On a laptop's screen (1366 by 768: 749 high under the main window's menu) the window shows
// whole in the main window, its warning strip too: every tick box and button of every page
// within its frame, none squeezed, no caption cut.
TEST_F(UsersTest, FitsALaptopScreenWithEveryPage)
{
    exec(QStringLiteral("UPDATE Users SET [Name] = 'Default' WHERE UserID = 'i'"));
    QMdiArea area;
    ovix::test::Restore restore;
    inMainWindow(area, QSize(1366, 1200), restore); // room to spare: the window takes its own size
    frmUsers *w = open();
    ASSERT_NE(w->frame(), w);
    // The first account shows no strip and the second does, so every page is measured in both
    // states.
    for (const QString &account : {QStringLiteral("Ann Lee"), QStringLiteral("Default")}) {
        select(w, account);
        QCoreApplication::processEvents();
        EXPECT_LE(w->frame()->height(), 749) << qPrintable(account);
        EXPECT_LE(w->frame()->width(), 1366) << qPrintable(account);
        for (int page = 0; page < w->tabs->count(); ++page) {
            w->tabs->setCurrentIndex(page);
            // The pending layout requests of all widgets go first, since the page just brought
            // forward may not have been laid out yet; the remaining events follow.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QString where = account + QStringLiteral(", ") + w->tabs->tabText(page);
            // Comparing the joined names with an empty string, rather than testing for emptiness,
            // makes a failure print which widgets lie outside.
            EXPECT_EQ(ovix::test::ChildrenOutsideFrame(w, w->frame()).join(", ").toStdString(), "")
                << qPrintable(where);
            EXPECT_EQ(ovix::test::ClippedCaptions(w).join(QLatin1Char('\n')).toStdString(), "")
                << qPrintable(where);
        }
    }
    // The loop ends on the default account, so the strip must still be up here. If it were not,
    // the second round would have measured the same window as the first.
    EXPECT_FALSE(w->shpWarning->isHidden()) << "the strip was measured";
}

// A new account starts with no rights, whatever the account shown before had.
TEST_F(UsersTest, NewAccountStartsWithoutRightsAndIsStored)
{
    frmUsers *w = open();
    // Ann Lee has rights ticked, among them 0 and 72, so the loop below would find any tick that
    // cmdNew_Click left behind.
    select(w, QStringLiteral("Ann Lee"));
    w->cmdNew_Click();
    EXPECT_FALSE(w->txtField[0]->isReadOnly());
    for (int i = 0; i < Global::PermissionCount; ++i) {
        if (QCheckBox *box = w->permissionBox(i)) {
            EXPECT_FALSE(box->isChecked()) << i;
        }
    }
    // UserID, name and password each hold an apostrophe, so a save that put them unquoted into its
    // SQL text would break or store something else.
    w->txtField[0]->setText(QStringLiteral("o'k"));
    w->txtField[1]->setText(QStringLiteral("Kim O'Hara"));
    w->txtField[2]->setText(QStringLiteral("pa'ss"));
    w->permissionBox(20)->setChecked(true);
    w->permissionBox(63)->setChecked(true);
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(value(QStringLiteral("SELECT [Name] FROM Users WHERE UserID = 'o''k'")).toString(),
              "Kim O'Hara");
    // The stored value is checked through PasswordMatches rather than compared with the typed
    // text, so the test does not depend on the form in which passwords are kept.
    EXPECT_TRUE(Global::PasswordMatches(
        value(QStringLiteral("SELECT Password FROM Users WHERE UserID = 'o''k'")),
        QStringLiteral("pa'ss")));
    // Box 20 lands in UserAccounts and box 63 in Days, while EditClasses, whose box 0 was left
    // alone, is stored as 0. This pins the mapping from index to column.
    EXPECT_EQ(flag("o''k", "UserAccounts"), 1);
    EXPECT_EQ(flag("o''k", "Days"), 1);
    EXPECT_EQ(flag("o''k", "EditClasses"), 0);
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(listed(w).contains(QStringLiteral("Kim O'Hara")));
    // A save that succeeds is silent: no message box at all.
    EXPECT_TRUE(script->shown().isEmpty());
}

// Runs each refusal in turn on one new account that is never stored, then the ways to close a
// window with entries pending.
TEST_F(UsersTest, SaveChecksKeepTheEntries)
{
    // What is typed, and the title and text of the message expected for it. Each row has a single
    // fault, so it is clear which check answered.
    struct Case
    {
        // The last row types "ann" while the stored account is ANN: the check for an existing
        // UserID must disregard case.
        const char *id;
        const char *password;
        const char *title;
        const char *text;
    } cases[] = {
        {"", "pw", "Oops!", "You must enter a User ID."},
        {"BOB", "", "Sorry!",
         "This account has a zero-length password. You cannot have a blank password."},
        {"ann", "pw", "Oops!",
         "A User Account with this UserID already exists. Please correct this and try again."},
    };
    frmUsers *w = open();
    // Pressed once for all rows. A refused save has to leave the window in editing, and the next
    // round relies on that.
    w->cmdNew_Click();
    for (const Case &c : cases) {
        w->txtField[0]->setText(QString::fromLatin1(c.id));
        w->txtField[1]->setText(QStringLiteral("Typed"));
        w->txtField[2]->setText(QString::fromLatin1(c.password));
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        EXPECT_EQ(script->shown().last().title, c.title);
        EXPECT_EQ(script->shown().last().text, c.text);
        EXPECT_TRUE(w->cmdSave->isEnabled());
        EXPECT_EQ(w->txtField[1]->text(), "Typed");
    }
    // Still the two accounts from the start, so no refused save wrote a row.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 2);

    // Closing with Yes and a refused save keeps the window and the entries.
    w->txtField[0]->clear();
    // Two boxes come up in this order: Yes to the question about saving, then OK to the message
    // that the UserID, just cleared, is missing.
    script->answer(ui::vbYes).answer(ui::vbOK);
    EXPECT_FALSE(w->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(loaded(QStringLiteral("frmUsers")), w);
    EXPECT_EQ(w->txtField[1]->text(), "Typed");
    // Cancel keeps the window open without trying to save, so one answer is enough. No, further
    // down, closes it and drops the entries.
    script->answer(ui::vbCancel);
    EXPECT_FALSE(w->unload(ui::CloseReason::ControlMenu));
    script->answer(ui::vbNo);
    EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 2);
}

// Another workstation adds the UserID typed before the save's write: refused inside the
// write, the other's account kept as it wrote it, what was typed kept.
TEST_F(UsersTest, AUserIdAddedElsewhereBeforeTheWriteIsRefused)
{
    frmUsers *w = open();
    w->cmdNew_Click();
    w->txtField[0]->setText(QStringLiteral("kim"));
    w->txtField[1]->setText(QStringLiteral("Typed"));
    w->txtField[2]->setText(QStringLiteral("pw"));
    {
        // The insert runs in the gap between the window's own check of the UserID and its write,
        // so only a second check inside the transaction can catch it. The braces end the hook
        // before the queries that follow.
        ovix::test::BeforeTransaction other(1, [&] {
            jet::Connection elsewhere(jet::connectionStringFor(dataFile));
            elsewhere.open();
            // Stored as KIM while the window holds kim, so the check inside the write must
            // disregard case too.
            elsewhere.execute(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], "
                                             "Admin) VALUES ('KIM', 'Elsewhere', '', 0)"));
            // Closed before the window's write goes on, so that the refusal comes from the
            // duplicate and not from a second open connection.
            elsewhere.close();
        });
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        // Without this a hook that never ran would go unnoticed, and the test would no longer be
        // about the race.
        EXPECT_TRUE(other.ran);
    }
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().last().text,
              "A User Account with this UserID already exists. Please correct this and try again.");
    EXPECT_EQ(value(QStringLiteral("SELECT [Name] FROM Users WHERE UserID = 'KIM'")).toString(),
              "Elsewhere");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Users WHERE UserID = 'KIM'")).toInt(), 1);
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_EQ(w->txtField[1]->text(), "Typed");
    script->answer(ui::vbNo);
    EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu));
}

// Editing keeps the flags without a box; the signed-in user's rights change only
// when the window closes.
TEST_F(UsersTest, EditingAnAccountAndReloadingRightsAtClose)
{
    // These two rights are set to values that a careless save would change: writing 0 for a right
    // without a box loses both, and reducing to 0 or 1 turns the 5 into 1.
    exec(QStringLiteral("UPDATE Users SET ClearAccounts = 1, MarkAttendance = 5 WHERE UserID = "
                        "'ANN'"));
    Global::CurrentUserId = QStringLiteral("ANN");
    // Loads Ann's rights as the signed-in user's before the edit. They are the old state that must
    // hold until the window closes.
    Global::LoadCurrentUserRights();
    frmUsers *w = open();
    select(w, QStringLiteral("Ann Lee"));
    w->cmdEdit_Click();
    EXPECT_TRUE(w->txtField[0]->isReadOnly());
    w->txtField[1]->setText(QStringLiteral("Ann Smith"));
    w->permissionBox(0)->setChecked(false);
    w->lblField_Click(11); // Setup: ticks the whole group
    EXPECT_TRUE(w->permissionBox(19)->isChecked());
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(flag("ANN", "EditClasses"), 0);
    EXPECT_EQ(flag("ANN", "CentreInfo"), 1);
    EXPECT_EQ(flag("ANN", "Days"), 1);
    EXPECT_EQ(flag("ANN", "ClearAccounts"), 1);
    EXPECT_EQ(flag("ANN", "MarkAttendance"), 5);
    EXPECT_EQ(value(QStringLiteral("SELECT [Name] FROM Users WHERE UserID = 'ANN'")).toString(),
              "Ann Smith");

    // The table already says 0 for this right, but the rights in memory still say 1. Unloading
    // reads them again, after which right 0 is gone and right 19, ticked through the heading, is
    // there.
    EXPECT_EQ(Global::CurrentUserRights().Permissions(0), 1);
    EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(Global::CurrentUserRights().Permissions(0), 0);
    EXPECT_EQ(Global::CurrentUserRights().Permissions(19), 1);
}

// Deleted on another workstation while this window edits it: Save says so and keeps
// editing with what was typed.
TEST_F(UsersTest, ASaveOfAnAccountDeletedElsewhereSaysSoAndKeepsEditing)
{
    frmUsers *w = open();
    select(w, QStringLiteral("Ann Lee"));
    w->cmdEdit_Click();
    w->txtField[1]->setText(QStringLiteral("Ann Smith"));
    // The row goes only after editing has begun, so the window holds an account that its save can
    // no longer find.
    exec(QStringLiteral("DELETE FROM Users WHERE UserID = 'ANN'"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    ASSERT_FALSE(script->shown().isEmpty());
    // The message names the account as it was loaded, "Ann Lee", not by the name typed since.
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This user account (\"Ann Lee\") was deleted on another workstation, "
                             "so nothing was saved. What you typed is still in the window."));
    EXPECT_EQ(w->txtField[1]->text(), QStringLiteral("Ann Smith"));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    script->answer(ui::vbNo);
    EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu)) << "closed without saving";
}

// A heading ticks its whole group unless all of it is ticked already, in which case it clears the
// group. From the mixed state here the first click gives all ticks and the second none.
TEST_F(UsersTest, HeadingsTickThenClearTheirGroup)
{
    frmUsers *w = open();
    select(w, QStringLiteral("Ann Lee"));
    w->lblField_Click(3); // Classes: EditClasses was ticked, the rest not
    for (int f : {0, 1, 2, 61})
        EXPECT_TRUE(w->permissionBox(f)->isChecked()) << f;
    w->lblField_Click(3);
    for (int f : {0, 1, 2, 61})
        EXPECT_FALSE(w->permissionBox(f)->isChecked()) << f;
    EXPECT_TRUE(w->permissionBox(72)->isChecked()) << "Discounts follows no heading";
    // Label 0 heads no account change: clicking it must leave the account on display as it was.
    w->lblField_Click(0);
    EXPECT_EQ(w->txtField[0]->text(), "ANN");
}

// Takes the three outcomes in order: the default account is refused, No keeps the account, Yes
// deletes it.
TEST_F(UsersTest, DeletingAccounts)
{
    frmUsers *w = open();
    select(w, QStringLiteral("Default User"));
    script->answer(ui::vbOK);
    w->cmdDelete_Click();
    EXPECT_EQ(script->shown().last().title, "Hold it right there");

    select(w, QStringLiteral("Ann Lee"));
    script->answer(ui::vbNo);
    w->cmdDelete_Click();
    EXPECT_EQ(script->shown().last().title, "Confirm Delete");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 2);
    script->answer(ui::vbYes);
    // No new selection is needed: after the answer No the same account is still the current one.
    w->cmdDelete_Click();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 1);
    EXPECT_EQ(listed(w), QStringList({"Default User"}));
}

// Another workstation holding the file past the wait refuses the deletion: the user is
// told in the engine's words, the account stays, and once the file is free it goes.
TEST_F(UsersTest, ADeletionRefusedByAnotherWorkstationsLockIsTold)
{
    ovix::test::Restore restore;
    // Done before the window touches the file, so that the refusal comes soon instead of after the
    // full wait.
    ovix::test::ShortenLockWait(restore, dataFile);

    frmUsers *w = open();
    select(w, QStringLiteral("Ann Lee"));
    jet::Connection other(jet::connectionStringFor(dataFile));
    other.open();
    // The open transaction is what holds the file; nothing needs to be written in it.
    other.beginTrans();
    // Yes confirms the deletion, OK closes the message about the failure. The count of two below
    // shows that there was no further box.
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdDelete_Click();
    // Ended before the checks, since the query and the second deletion need the file free.
    other.rollbackTrans();
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown().last().title, "Something went wrong");
    EXPECT_TRUE(
        script->shown().last().text.contains("Could not update; currently locked by another user."))
        << qPrintable(script->shown().last().text);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Users WHERE UserID = 'ANN'")).toInt(), 1);

    script->answer(ui::vbYes);
    w->cmdDelete_Click();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Users WHERE UserID = 'ANN'")).toInt(), 0);
}

// Calls LoadUp with the other arguments: a UserID as filter opens that account straight in
// editing, and a true first argument starts a new one.
TEST_F(UsersTest, OneAccountOrANewOneFromTheEmployeeWindow)
{
    auto *w = ui::Forms::shared<frmUsers>();
    w->showForm();
    w->LoadUp(false, true, QStringLiteral("ANN"));
    EXPECT_EQ(listed(w), QStringList({"Ann Lee"}));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->txtField[0]->isReadOnly());
    // Loads the same window again without closing it, so the fields must lose Ann's entries and
    // the UserID must become writable.
    w->LoadUp(true, true, QString());
    EXPECT_FALSE(w->txtField[0]->isReadOnly());
    EXPECT_TRUE(w->txtField[0]->text().isEmpty());
    w->txtField[0]->setText(QStringLiteral("NEW"));
    w->txtField[2]->setText(QStringLiteral("pw"));
    ASSERT_TRUE(w->cmdSave_Click());
    // The two accounts from the start and NEW: after the save the list is filled again without the
    // earlier filter on ANN.
    EXPECT_EQ(listed(w).size(), 3) << "an empty filter lists every account";
}

// A display step that fails asks whether to go on; either way no box keeps a tick
// of the account shown before, and the answer Yes shows the remaining boxes.
TEST_F(UsersTest, FailingDisplayStepLeavesNoOtherAccountsTicks)
{
    // Days is set and EditClasses made Null, so the display fails at box 0 and still has a tick to
    // show at box 63, further on.
    exec(QStringLiteral("INSERT INTO Users (UserID, [Name], Password, Days) VALUES ('NUL', "
                        "'Null Flag', 'x', 1)"));
    exec(QStringLiteral("UPDATE Users SET EditClasses = Null WHERE UserID = 'NUL'"));
    frmUsers *w = open();
    for (int answer : {ui::vbYes, ui::vbNo}) {
        // Goes back to Ann Lee each round, so that her tick at 72 is there to be wrongly carried
        // over.
        select(w, QStringLiteral("Ann Lee"));
        ASSERT_TRUE(w->permissionBox(72)->isChecked());
        // Queued before the selection, because showing the account is what raises the question.
        script->answer(answer);
        select(w, QStringLiteral("Null Flag"));
        ASSERT_EQ(script->shown().last().title, "Error");
        EXPECT_EQ(script->shown().last().text,
                  "An error occurred when loading the user's permissions.\r\nErr#94 - Invalid use "
                  "of Null.\r\n\r\nWould you like to attempt to continue?");
        EXPECT_FALSE(w->permissionBox(72)->isChecked()) << answer;
        EXPECT_FALSE(w->permissionBox(0)->isChecked()) << answer;
        // Only Yes promises the later steps, so nothing is asked of box 63 after No.
        if (answer == ui::vbYes) {
            EXPECT_TRUE(w->permissionBox(63)->isChecked()) << "the steps after the failure run";
            EXPECT_EQ(w->txtField[0]->text(), "NUL");
        }
    }
    // Edit + Save then stores no ticks of another account.
    script->answer(ui::vbYes);
    select(w, QStringLiteral("Ann Lee"));
    script->answer(ui::vbYes);
    select(w, QStringLiteral("Null Flag"));
    w->cmdEdit_Click();
    ASSERT_TRUE(w->cmdSave_Click());
    // Discounts was ticked for Ann Lee just before; had her tick survived on screen, this save
    // would have granted it to NUL.
    EXPECT_EQ(flag("NUL", "Discounts"), 0);
    EXPECT_EQ(flag("NUL", "Days"), 1);
}

// Loading the list shows its first account once: one question for one bad flag.
TEST_F(UsersTest, ListLoadShowsTheFirstAccountOnce)
{
    // Ann Lee sorts first, so the bad flag is met while the list loads, before any selection by
    // the test. Showing her twice would ask twice.
    exec(QStringLiteral("UPDATE Users SET EditClasses = Null WHERE UserID = 'ANN'"));
    script->answer(ui::vbYes);
    frmUsers *w = open();
    EXPECT_EQ(w->lstUsers->currentItem()->text(), "Ann Lee");
    EXPECT_EQ(script->shown().size(), 1);
}

// Compared by character codes the order would be Ann Lee, Default User, Zoe, abe, bob, as capitals
// come before small letters. The expected order differs from that at the very first entry.
TEST_F(UsersTest, ListSortsWithoutRegardToCase)
{
    exec(QStringLiteral("INSERT INTO Users (UserID, [Name], Password) VALUES ('ab', 'abe', 'x')"));
    exec(QStringLiteral("INSERT INTO Users (UserID, [Name], Password) VALUES ('Zo', 'Zoe', 'x')"));
    exec(QStringLiteral("INSERT INTO Users (UserID, [Name], Password) VALUES ('bo', 'bob', 'x')"));
    frmUsers *w = open();
    EXPECT_EQ(listed(w), QStringList({"abe", "Ann Lee", "bob", "Default User", "Zoe"}));
    EXPECT_EQ(w->txtField[0]->text(), "ab") << "the first entry in sorted order is shown";
}

// A database error's own number reaches the question.
TEST_F(UsersTest, DatabaseErrorShowsItsNumber)
{
    frmUsers *w = open();
    // Dropped after loading, so the list still has its entries and the click is the first read to
    // fail.
    exec(QStringLiteral("DROP TABLE Users"));
    script->answer(ui::vbNo);
    w->lstUsers_Click();
    ASSERT_EQ(script->shown().size(), 1);
    const QString text = script->shown().last().text;
    // The number must be negative, as database errors are here, unlike the 94 of a Null flag; a 0
    // would mean that it was lost on the way.
    EXPECT_TRUE(text.startsWith("An error occurred when loading the user's permissions.\r\nErr#-"))
        << qPrintable(text);
    EXPECT_FALSE(text.contains("Err#0 ")) << qPrintable(text);
}

// The same growth without a main window, measured on the window itself. No events are processed
// between selecting and measuring, so the new height must be in place when select() returns.
TEST_F(UsersTest, GrowsWhileTheWarningShows)
{
    frmUsers *w = open();
    select(w, QStringLiteral("Ann Lee"));
    const int plain = w->height();
    select(w, QStringLiteral("Default User"));
    EXPECT_GT(w->height(), plain);
    select(w, QStringLiteral("Ann Lee"));
    EXPECT_EQ(w->height(), plain);
}
