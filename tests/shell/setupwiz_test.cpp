/*
 * Drives the setup wizard through its own buttons and fields, then checks what reached the disk.
 * Page texts should land in the CentreInfo row of the data file, and the last page's text in a
 * separate declaration file. The fixture rebuilds both before each test, and the wizard is opened
 * through the loader's own entry point. Answers to message boxes are queued on the shared script
 * before the click that raises them, and the box titles gathered since the test began are compared
 * afterwards. The cases cover moving forward, back, finishing, cancelling, and saves that fail.
 */
#include "maintenancefixture.h"

#include "core/globaldata.h"
#include "platform/ui/forms.h"
#include "shell/frmsetupwiz.h"
#include "shell/startupservices.h"
#include "support/screenshot.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <sqlite3.h>

// Gives each test a centre with known details and a known declaration, plus helpers that look at
// the files themselves, so a check does not rest on what the wizard displays.
class SetupWizTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        // The connection is let go before the data file is made again at the same path, and opened
        // last, once the details and the declaration are in place.
        Global::DropDbConnection();
        makeDataFile(dataFile(), QStringLiteral("New Ovix User"));
        execute(dataFile(), QStringLiteral("UPDATE CentreInfo SET ABN = '12 345', City = 'Perth'"));
        writeDeclaration("I declare that the details are true.");
        openDataFile();
    }

    QString declarationFile() const
    {
        return dataFolder() + QStringLiteral("/DetailsDeclaration.txt");
    }
    void writeDeclaration(const QByteArray &text)
    {
        QFile f(declarationFile());
        // Opened without text mode, so the bytes land exactly as given and line endings can be
        // compared byte for byte. A failed assertion returns from this helper only, not from the
        // test calling it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QString column(const QString &name) const
    {
        // The name goes into the statement unquoted, so it must be a plain column name.
        return queryValue(dataFile(), QStringLiteral("SELECT %1 FROM CentreInfo").arg(name))
            .toString();
    }

    // The wizard as the loader shows it.
    frmSetupWiz *showWizard()
    {
        shell::ShowSetupWizard();
        // The cast gives null when no form of that name is found, which is why the first test
        // asserts on the pointer before using it.
        return qobject_cast<frmSetupWiz *>(ui::Forms::find(QStringLiteral("frmSetupWiz")));
    }
};

TEST_F(SetupWizTest, TheLoaderShowsTheWizardWithTheTemplatesDetails)
{
    frmSetupWiz *w = showWizard();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The file holds "New Ovix User" as the centre's name, yet the field starts empty, while the
    // ABN and city set by the fixture are shown as stored.
    EXPECT_EQ(w->txtCentreInfo[0]->text(), QString());
    EXPECT_EQ(w->txtCentreInfo[1]->text(), QStringLiteral("12 345"));
    EXPECT_EQ(w->txtCentreInfo[3]->text(), QStringLiteral("Perth"));
    EXPECT_EQ(w->txtCentreInfo[4]->maxLength(), 3);
    EXPECT_EQ(w->txtCentreInfo[5]->maxLength(), 10);
    EXPECT_EQ(w->txtDeclaration->toPlainText(),
              QStringLiteral("I declare that the details are true."));
    EXPECT_FALSE(w->cmdBack->isVisible());
    // Green marks the page on screen; the next test sees this marker turn white once its page has
    // been left.
    EXPECT_TRUE(w->shp[0]->styleSheet().contains(QStringLiteral("rgb(0, 255, 0)")));
    EXPECT_TRUE(script->shown().isEmpty());
    ovix::test::saveScreenshot(w, QStringLiteral("frmSetupWiz-welcome"));
}

TEST_F(SetupWizTest, NextWritesEachPageAndFinishGoesBackToTheDataFileWindow)
{
    frmSetupWiz *w = showWizard();
    // Pages count from 0, so this first click only leaves the welcome page; the centre's details
    // are on page 1 and are written by the second click.
    w->cmdNext->click();
    EXPECT_EQ(w->page(), 1);
    EXPECT_TRUE(w->cmdBack->isVisible());
    w->txtCentreInfo[0]->setText(QStringLiteral("Splash Swim School"));
    w->txtCentreInfo[6]->setText(QStringLiteral("08 9999 0000"));
    ovix::test::saveScreenshot(w, QStringLiteral("frmSetupWiz-centre"));
    w->cmdNext->click();
    EXPECT_EQ(column(QStringLiteral("CentreName")), QStringLiteral("Splash Swim School"));
    EXPECT_EQ(column(QStringLiteral("Phone")), QStringLiteral("08 9999 0000"));
    // The ABN was not touched on the page, so writing the page must leave the value it was loaded
    // with.
    EXPECT_EQ(column(QStringLiteral("ABN")), QStringLiteral("12 345"));

    w->txtCentreInfo[12]->setText(QStringLiteral("Jo Manager"));
    w->txtCentreInfo[13]->setText(QStringLiteral("Owner"));
    w->cmdNext->click();
    EXPECT_EQ(column(QStringLiteral("Manager1")), QStringLiteral("Jo Manager"));
    EXPECT_EQ(column(QStringLiteral("Position1")), QStringLiteral("Owner"));
    EXPECT_EQ(w->page(), 3);
    EXPECT_EQ(w->cmdNext->text(), QStringLiteral("Finish"));
    EXPECT_TRUE(w->shp[3]->styleSheet().contains(QStringLiteral("rgb(0, 255, 0)")));
    EXPECT_TRUE(w->shp[0]->styleSheet().contains(QStringLiteral("white")));
    ovix::test::saveScreenshot(w, QStringLiteral("frmSetupWiz-declaration"));

    // Finish with an empty declaration leaves one space in the file.
    w->txtDeclaration->clear();
    // Queued ahead of the click, because the box is raised and answered while the click is still
    // running.
    script->answer(ui::vbOK);
    w->cmdNext->click();
    EXPECT_EQ(boxTitles(), QStringList{QStringLiteral("Yay!")});
    EXPECT_EQ(readBytes(declarationFile()), QByteArray(" "));
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmSetupWiz")), nullptr);
    EXPECT_NE(ui::Forms::find(QStringLiteral("frmOpen")), nullptr);
    EXPECT_EQ(endProgramCalls, 0);
}

TEST_F(SetupWizTest, BackSavesThePageItLeaves)
{
    frmSetupWiz *w = showWizard();
    // Three clicks lead from page 0 to page 3, the declaration.
    for (int i = 0; i < 3; ++i)
        w->cmdNext->click();
    w->txtDeclaration->setPlainText(QStringLiteral("New declaration"));
    w->cmdBack->click();
    EXPECT_EQ(readBytes(declarationFile()), QByteArray("New declaration"));
    EXPECT_EQ(w->cmdNext->text(), QStringLiteral("Next >"));
    w->cmdNext->click();
    w->txtDeclaration->clear();
    w->cmdBack->click();
    // Back writes a cleared declaration as an empty file, unlike Finish, which writes one space.
    EXPECT_EQ(readBytes(declarationFile()), QByteArray());

    // The last Back led from page 3 to page 2, so two more reach page 0, where the button is
    // hidden.
    w->cmdBack->click();
    w->cmdBack->click();
    EXPECT_EQ(w->page(), 0);
    EXPECT_FALSE(w->cmdBack->isVisible());
    EXPECT_TRUE(script->shown().isEmpty());
}

// Back and Finish write the declaration's lines with CR LF, as every writer of the file.
TEST_F(SetupWizTest, TheDeclarationIsWrittenWithCrLfEitherWay)
{
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "Back" : "Finish");
        // Resets the file so that the text saved by the first pass cannot satisfy the check in the
        // second.
        writeDeclaration("Old");
        frmSetupWiz *w = showWizard();
        for (int i = 0; i < 3; ++i)
            w->cmdNext->click();
        // Mixes a bare LF with a CR LF: both must come out as one CR LF, with no CR doubled.
        w->txtDeclaration->setPlainText(QStringLiteral("I agree.\nSigned\r\n"));
        if (back) {
            w->cmdBack->click();
            // Back leaves the wizard open, so it is unloaded here and the next pass starts with a
            // new one; Finish closes it by itself.
            ui::Forms::unloadAll(ui::CloseReason::Code);
        } else {
            script->answer(ui::vbOK);
            w->cmdNext->click();
        }
        EXPECT_EQ(readBytes(declarationFile()), QByteArray("I agree.\r\nSigned\r\n"));
    }
}

// A declaration that cannot be saved: "Save Error" alone, the wizard stays on its page and
// the data-file window does not show; once the file can be written, Finish finishes.
TEST_F(SetupWizTest, FinishAfterAFailedSaveClaimsNoSuccess)
{
    frmSetupWiz *w = showWizard();
    for (int i = 0; i < 3; ++i)
        w->cmdNext->click();
    // The file's place taken by a folder: nothing can be written there.
    ASSERT_TRUE(QFile::remove(declarationFile()));
    // The inner folder keeps the outer one from being empty, so it cannot be removed as an empty
    // folder or replaced by renaming a file onto it.
    ASSERT_TRUE(QDir().mkpath(declarationFile() + QStringLiteral("/held")));
    w->txtDeclaration->setPlainText(QStringLiteral("I agree."));
    script->answer(ui::vbOK);
    w->cmdNext->click();
    EXPECT_EQ(boxTitles(), QStringList{QStringLiteral("Save Error")});
    // The same window must still be there, not a new one; the assertion stops the test before the
    // pointer is used again.
    ASSERT_EQ(ui::Forms::find(QStringLiteral("frmSetupWiz")), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->page(), 3);
    EXPECT_EQ(w->txtDeclaration->toPlainText(), QStringLiteral("I agree."));
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmOpen")), nullptr);
    ovix::test::saveScreenshot(w, QStringLiteral("frmSetupWiz-save-failed"));

    ASSERT_TRUE(QDir(declarationFile()).removeRecursively());
    writeDeclaration("Old");
    script->answer(ui::vbOK);
    w->cmdNext->click();
    // Titles add up over the test, so the earlier "Save Error" is still first in the list.
    EXPECT_EQ(boxTitles(), (QStringList{QStringLiteral("Save Error"), QStringLiteral("Yay!")}));
    EXPECT_EQ(readBytes(declarationFile()), QByteArray("I agree."));
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmSetupWiz")), nullptr);
    EXPECT_NE(ui::Forms::find(QStringLiteral("frmOpen")), nullptr);
}

// Centre details the file refuses: the file's words, the wizard stays on the page with what
// was typed, and Next once the file takes them goes on with them written.
TEST_F(SetupWizTest, APageTheFileRefusesIsToldAndKept)
{
    frmSetupWiz *w = showWizard();
    w->cmdNext->click();
    w->txtCentreInfo[0]->setText(QStringLiteral("Splash Swim School"));
    // The file's own refusal, as SQLite gives it.
    const auto sqlite = [this](const char *sql) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile()).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    // ABORT undoes the update that fired the trigger, so the row keeps its old name, and the text
    // "refused" is what the message box must begin with. Reading the row is not affected.
    sqlite("CREATE TRIGGER NoCentre BEFORE UPDATE ON CentreInfo BEGIN SELECT RAISE(ABORT, "
           "'refused'); END;");
    script->answer(ui::vbOK);
    w->cmdNext->click();
    // Asserted rather than expected, since the next check takes the first box shown and needs one
    // to exist.
    ASSERT_EQ(boxTitles(), QStringList{QStringLiteral("Oops!")});
    EXPECT_TRUE(script->shown().first().text.startsWith(QStringLiteral("refused (Err#")))
        << script->shown().first().text.toStdString();
    EXPECT_EQ(w->page(), 1);
    EXPECT_EQ(w->txtCentreInfo[0]->text(), QStringLiteral("Splash Swim School"));
    EXPECT_EQ(column(QStringLiteral("CentreName")), QStringLiteral("New Ovix User"));

    sqlite("DROP TRIGGER NoCentre;");
    w->cmdNext->click();
    EXPECT_EQ(w->page(), 2);
    EXPECT_EQ(column(QStringLiteral("CentreName")), QStringLiteral("Splash Swim School"));
    // Still the one box from the refusal: the second Next succeeded without showing another.
    EXPECT_EQ(script->shown().size(), 1);
}

TEST_F(SetupWizTest, CancelKeepsThePagesLeftButNotThePageOnScreen)
{
    frmSetupWiz *w = showWizard();
    w->cmdNext->click();
    w->txtCentreInfo[0]->setText(QStringLiteral("Splash"));
    w->cmdNext->click();
    // Typed on page 2 and never followed by Next or Back, so Cancel must drop it, while the name
    // on page 1 was already written when that page was left.
    w->txtCentreInfo[12]->setText(QStringLiteral("Not Saved"));
    w->cmdClose->click();
    // Ending the program is only counted here, so the test runs on and can read the file
    // afterwards.
    EXPECT_EQ(endProgramCalls, 1);
    EXPECT_EQ(column(QStringLiteral("CentreName")), QStringLiteral("Splash"));
    // Compared for inequality because the fixture sets no manager of its own.
    EXPECT_NE(column(QStringLiteral("Manager1")), QStringLiteral("Not Saved"));
}

TEST_F(SetupWizTest, AMissingDeclarationFileEndsTheProgram)
{
    QFile::remove(declarationFile());
    script->answer(ui::vbOK);
    // The returned pointer is not used: the outcome is judged by the box and by the count of calls
    // to end the program.
    showWizard();
    EXPECT_EQ(boxTitles(), QStringList{QStringLiteral("Oops!")});
    EXPECT_TRUE(script->shown().first().text.startsWith(
        QStringLiteral("The details and declaration file could not be found.")));
    EXPECT_EQ(endProgramCalls, 1);
}
