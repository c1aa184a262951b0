#include "accessfixture.h"

#include "platform/ui/dialogs.h"

#include "access/frmlogin.h"
#include "access/frmnamebar.h"
#include "access/permissions.h"
#include "access/signin.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "support/restore.h"
#include "support/screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPixmap>
#include <QScopeGuard>
#include <stdexcept>

using useraccess::LoginUser;

namespace {

const QString invalidUser = QStringLiteral("Invalid Username");
const QString wrongPassword = QStringLiteral("Incorrect Password");

} // namespace

class SignInTest : public AccessTest
{
protected:
    // The log-in window as the failed sign-in left it: shown, with the ID kept.
    void expectBackAtLogin(const QString &typedId)
    {
        ui::Form *login = loaded(QStringLiteral("frmLogin"));
        ASSERT_NE(login, nullptr);
        EXPECT_TRUE(login->isVisible());
        EXPECT_EQ(login->findChild<QLineEdit *>(QStringLiteral("txtUserID"))->text(), typedId);
        EXPECT_TRUE(login->findChild<QLineEdit *>(QStringLiteral("txtPassword"))->text().isEmpty());
        EXPECT_EQ(loaded(QStringLiteral("frmParent")), nullptr);
        EXPECT_EQ(loaded(QStringLiteral("frmLoadUp")), nullptr);
    }
    QString centreUser()
    {
        return value(QStringLiteral("SELECT UserID FROM CentreInfo")).toString();
    }
};

TEST_F(SignInTest, RightPasswordSignsInAndOpensTheMainWindow)
{
    exec(QStringLiteral("UPDATE CentreInfo SET UserID = 'someone'"));
    makers[QStringLiteral("frmLoadUp")]()->load();
    ASSERT_TRUE(LoginUser(QStringLiteral("ann"), QStringLiteral("Secret"), true));

    EXPECT_EQ(Global::CurrentUserId, "ANN");
    EXPECT_EQ(Global::CurrentUserName, "Ann Lee");
    EXPECT_EQ(Global::SignOutCaption, "Sign out");
    EXPECT_EQ(Global::CurrentUserRights().Permissions(0), 1);
    EXPECT_EQ(Global::CurrentUserRights().Permissions(17), 2);
    EXPECT_EQ(centreUser(), "ann");
    EXPECT_EQ(steps, QStringList({"Validating username and password...", "Logging in as Ann Lee...",
                                  "Checking User Access permissions...", "Finalising login...",
                                  "Loading User Interface..."}));
    ASSERT_NE(loaded(QStringLiteral("frmParent")), nullptr);
    EXPECT_TRUE(loaded(QStringLiteral("frmParent"))->isVisible());
    EXPECT_TRUE(loaded(QStringLiteral("Main"))->isVisible());
    EXPECT_EQ(loaded(QStringLiteral("frmLoadUp")), nullptr);
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(SignInTest, RefusedSignInsReturnToTheLogInWindow)
{
    struct Case
    {
        const char *id;
        const char *password;
        bool capsLock;
        const char *title;
        const char *text;
    } cases[] = {
        {"ann", "secret", false, "Incorrect Password", "The password you entered was incorrect."},
        {"ANN", "", false, "Incorrect Password", "The password you entered was incorrect."},
        {"ann", "SECRET", true, "Incorrect Password",
         "The password you entered was incorrect. Please check the password and try again.\r\n"
         "Ovix has detected that the Caps Lock is on which may be causing you to type your "
         "password incorrectly."},
        {"bob", "Secret", false, "Invalid Username", "The username could not be found."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id + std::string(" ") + c.password);
        useraccess::SetCapsLockProbe([&c] { return c.capsLock; });
        ui::DialogScript boxes;
        boxes.answer(ui::vbOK);
        EXPECT_FALSE(LoginUser(QString::fromLatin1(c.id), QString::fromLatin1(c.password), true));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].title, c.title);
        EXPECT_EQ(boxes.shown()[0].text, c.text);
        EXPECT_EQ(boxes.shown()[0].icon, ui::vbCritical);
        EXPECT_TRUE(Global::CurrentUserId.isEmpty());
        expectBackAtLogin(QString::fromLatin1(c.id));
        EXPECT_NE(centreUser(), QString::fromLatin1(c.id));
    }
}

// The window offers the last user each time it comes up. A refused sign-in brings it back
// with the ID the user typed, and the window system's activation that follows (also when a
// message box over it closes) leaves the typed ID alone: the user retypes a password for
// the account they chose, not for the last user's.
TEST_F(SignInTest, RefusedSignInKeepsTheTypedIdOverTheLastUser)
{
    Global::CentreSettings().setSettings(int(CentreSettingIds::UserID), QStringLiteral("zed"));
    auto *login = ui::Forms::shared<frmLogin>();
    const auto activate = [login] {
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(login, &activation);
    };

    for (const char *typed : {"bob", "ann"}) {
        SCOPED_TRACE(typed);
        ui::DialogScript boxes;
        boxes.answer(ui::vbOK);
        EXPECT_FALSE(LoginUser(QString::fromLatin1(typed), QStringLiteral("wrong"), true));
        activate();
        expectBackAtLogin(QString::fromLatin1(typed));
    }

    login->hideForm();
    Global::CentreSettings().setSettings(int(CentreSettingIds::UserID), QStringLiteral("carol"));
    useraccess::ShowLoginWindow();
    activate();
    EXPECT_EQ(login->txtUserID->text(), "carol");
}

// A password never set lets in only an empty typed password; an empty one too.
TEST_F(SignInTest, NullPasswordMatchesOnlyAnEmptyPassword)
{
    exec(QStringLiteral("UPDATE Users SET Password = Null WHERE UserID = 'ANN'"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(LoginUser(QStringLiteral("ann"), QStringLiteral("anything"), true));
    EXPECT_EQ(script->shown().value(0).title, wrongPassword);
    EXPECT_TRUE(LoginUser(QStringLiteral("ann"), QString(), true));
    EXPECT_EQ(Global::CurrentUserId, "ANN");
}

TEST_F(SignInTest, UserIdWithAQuoteSignsIn)
{
    exec(QStringLiteral("INSERT INTO Users (UserID, [Name], Password) VALUES ('O''BRIEN', '', "
                        "'pw')"));
    ASSERT_TRUE(LoginUser(QStringLiteral("o'brien"), QStringLiteral("pw"), true));
    EXPECT_EQ(Global::CurrentUserId, "O'BRIEN");
    EXPECT_EQ(Global::CurrentUserName, QString());
    EXPECT_TRUE(steps.contains(QStringLiteral("Logging in as ...")));
    EXPECT_EQ(centreUser(), "o'brien");
}

TEST_F(SignInTest, DefaultUserSignsInWithoutPasswordAndIsNotRecorded)
{
    exec(QStringLiteral("UPDATE CentreInfo SET UserID = 'ann'"));
    ASSERT_TRUE(LoginUser(QStringLiteral("I"), QString(), false));
    EXPECT_EQ(Global::CurrentUserId, "i");
    EXPECT_TRUE(steps.contains(QStringLiteral("Logging in as the default user...")));
    EXPECT_EQ(centreUser(), "ann");
    EXPECT_EQ(Global::CurrentUserRights().Permissions(19), 1);

    exec(QStringLiteral("DELETE FROM Users WHERE UserID = 'i'"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(LoginUser(QStringLiteral("i"), QString(), false));
    EXPECT_EQ(script->shown().value(0).title, invalidUser);
}

TEST_F(SignInTest, DisplayCalendarShowsTheAlertsFirst)
{
    Global::CentreSettings().setSettings(int(CentreSettingIds::DisplayCalendar), 1);
    ASSERT_TRUE(LoginUser(QStringLiteral("i"), QString(), false));
    EXPECT_TRUE(loaded(QStringLiteral("frmAlerts"))->isVisible());
    ASSERT_NE(loaded(QStringLiteral("Main")), nullptr);
    EXPECT_FALSE(loaded(QStringLiteral("Main"))->isVisible());
}

// A failure while finding the user never signs anyone in, whatever the answer;
// a failure after that asks, and Yes goes on while No returns to the log-in window.
TEST_F(SignInTest, FailedLookUpNeverSignsIn)
{
    exec(QStringLiteral("DROP TABLE Users"));
    script->answer(ui::vbYes);
    EXPECT_FALSE(LoginUser(QStringLiteral("ann"), QStringLiteral("Secret"), true));
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Login User Error");
    EXPECT_TRUE(script->shown()[0].text.startsWith("An error occurred when logging in the user. "));
    EXPECT_TRUE(script->shown()[0].text.endsWith("Do you want Ovix to continue loading?"));
    EXPECT_TRUE(Global::CurrentUserId.isEmpty());
    expectBackAtLogin(QStringLiteral("ann"));
}

// After the user is found, a failing step asks: Yes goes on, No returns to the
// log-in window.
TEST_F(SignInTest, ErrorQuestionAfterTheUserIsFound)
{
    makers[QStringLiteral("frmParent")] = []() -> ui::Form * {
        throw std::runtime_error("no main window");
    };
    script->answer(ui::vbYes);
    EXPECT_TRUE(LoginUser(QStringLiteral("ann"), QStringLiteral("Secret"), true));
    EXPECT_EQ(Global::CurrentUserId, "ANN");
    EXPECT_EQ(script->shown().value(0).title, "Login User Error");
    EXPECT_EQ(centreUser(), "ann");
    EXPECT_EQ(loaded(QStringLiteral("frmLoadUp")), nullptr);

    ui::Forms::unloadAll(ui::CloseReason::Code);
    flush();
    script->answer(ui::vbNo);
    EXPECT_FALSE(LoginUser(QStringLiteral("i"), QString(), false));
    EXPECT_TRUE(loaded(QStringLiteral("frmLogin"))->isVisible());
    EXPECT_EQ(loaded(QStringLiteral("Main")), nullptr);
}

TEST_F(SignInTest, LogInWindowButtons)
{
    Global::CentreSettings().setSettings(int(CentreSettingIds::UserID), QStringLiteral("ann"));
    auto *login = ui::Forms::shared<frmLogin>();
    login->showForm();
    ovix::test::saveScreenshot(login, QStringLiteral("frmLogin"));
    EXPECT_EQ(login->caption(), "Login");
    EXPECT_EQ(login->txtUserID->text(), "ann");

    login->txtUserID->clear();
    script->answer(ui::vbOK);
    login->cmdOK_Click();
    EXPECT_EQ(script->shown().value(0).text, "You must enter a User ID, or click Auto-Login");
    EXPECT_TRUE(login->isVisible());

    login->txtUserID->setText(QStringLiteral("ann"));
    login->txtPassword->setText(QStringLiteral("Secret"));
    login->cmdOK_Click();
    EXPECT_FALSE(login->isVisible());
    EXPECT_TRUE(login->txtPassword->text().isEmpty());
    EXPECT_EQ(Global::CurrentUserId, "ANN");

    useraccess::SignOut();
    EXPECT_EQ(loaded(QStringLiteral("frmParent")), nullptr);
    EXPECT_TRUE(login->isVisible());
    login->CoolButton1_Click();
    EXPECT_EQ(Global::CurrentUserId, "i");
    EXPECT_TRUE(loaded(QStringLiteral("frmParent"))->isVisible());
}

// The centre's bar logo is far wider than the log-in window's logo space: it shows whole,
// scaled down with its proportions, never cut to its middle.
TEST_F(SignInTest, TheBarLogoShowsWholeInTheLogInWindow)
{
    const QString file = QDir(Global::CentreSettings().DataFilesDirectory())
                             .filePath(QStringLiteral("barlogo.bmp"));
    ASSERT_FALSE(QFile::exists(file));
    QImage bar(600, 80, QImage::Format_RGB32);
    bar.fill(Qt::white);
    ASSERT_TRUE(bar.save(file));
    const auto removed = qScopeGuard([&] { QFile::remove(file); });

    auto *login = ui::Forms::shared<frmLogin>();
    login->showForm();
    const QPixmap shown = login->Image1->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(login->Image1->isVisible());
    EXPECT_EQ(shown.width(), login->Image1->width());
    EXPECT_NEAR(shown.height(), login->Image1->width() * 80 / 600, 1);
}

TEST_F(SignInTest, ExitReleasesTheWorkstationAndEndsThroughTheBackup)
{
    exec(QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES (%1, 1)")
             .arg(Global::SqlText(Global::GetWorkstationName())));
    ASSERT_TRUE(LoginUser(QStringLiteral("i"), QString(), false));
    auto *login = ui::Forms::shared<frmLogin>();
    login->showForm();
    login->cmdClose_Click();
    flush();
    EXPECT_EQ(value(QStringLiteral("SELECT InUse FROM Computers")).toInt(), 0);
    EXPECT_EQ(loaded(QStringLiteral("frmParent")), nullptr);
    EXPECT_EQ(loaded(QStringLiteral("frmLogin")), nullptr);
    auto *backup = qobject_cast<AccessFakeWindow *>(loaded(QStringLiteral("frmBackup")));
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(backup->onClose, 1);
}

// In the main window's area the bar is a strip of its own size: no title bar (none fits
// 50 pixels), nothing to close it by; shown, laid out again, it stays so.
TEST_F(SignInTest, NameBarInTheAreaIsAStripWithoutATitleBar)
{
    ASSERT_TRUE(LoginUser(QStringLiteral("ann"), QStringLiteral("Secret"), true));
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    ovix::test::Restore restore;
    restore.undo([] { ui::MdiHost::setArea(nullptr); });
    ui::MdiHost::setArea(&area);
    auto *bar = ui::Forms::shared<frmNameBar>();
    bar->showForm();
    for (int i = 0; i < 2; ++i) {
        bar->Reload();
        const QWidget *frame = bar->frame();
        ASSERT_NE(frame, bar);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(frame->size(), bar->size());
        EXPECT_TRUE(area.rect().contains(frame->geometry()));
    }
    bar->unload();
}

TEST_F(SignInTest, NameBarShowsTheUserAndSignsOut)
{
    ASSERT_TRUE(LoginUser(QStringLiteral("ann"), QStringLiteral("Secret"), true));
    auto *bar = ui::Forms::shared<frmNameBar>();
    bar->Reload();
    EXPECT_EQ(bar->Label1->text(), "Ann Lee");
    EXPECT_EQ(bar->Label2->text(), "Sign out");
    ovix::test::saveScreenshot(bar, QStringLiteral("frmNameBar"));
    // As wide as the name and 230 twips (15 pixels), at least 750 twips (50 pixels); both
    // labels whole inside the bar, apart.
    for (const char *name : {"Ann Lee", "Al", "Alexandra Montgomery-Whitfield"}) {
        SCOPED_TRACE(name);
        Global::CurrentUserName = QString::fromUtf8(name);
        bar->Reload();
        EXPECT_EQ(bar->Label1->text(), QString::fromUtf8(name));
        EXPECT_EQ(bar->width(), std::max(bar->Label1->width() + 15, 50));
        EXPECT_GE(bar->Label1->width(),
                  bar->Label1->fontMetrics().horizontalAdvance(QString::fromUtf8(name)));
        for (const QLabel *label : {bar->Label1, bar->Label2})
            EXPECT_TRUE(bar->rect().contains(label->geometry())) << label->geometry().x();
        EXPECT_FALSE(bar->Label1->geometry().intersects(bar->Label2->geometry()));
    }
    Global::CurrentUserName = QStringLiteral("Ann Lee");

    bar->Label2_Click();
    flush();
    EXPECT_EQ(loaded(QStringLiteral("frmParent")), nullptr);
    EXPECT_TRUE(loaded(QStringLiteral("frmLogin"))->isVisible());
    EXPECT_EQ(Global::CurrentUserId, "ANN");
}
