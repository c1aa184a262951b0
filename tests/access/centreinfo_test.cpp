#include "accessfixture.h"

#include "platform/ui/dialogs.h"

#include "access/frmcentreinfo.h"
#include "access/frmdeclaration.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/upgrade.h"
#include "datafile/templatedatafile.h"
#include "platform/jet/connection.h"
#include "platform/ui/forms.h"
#include "support/desktop.h"
#include "support/filesizelimit.h"
#include "support/restore.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace Id = CentreSettingIds;

class CentreInfoTest : public AccessTest
{
protected:
    frmCentreInfo *open()
    {
        auto *w = ui::Forms::shared<frmCentreInfo>();
        w->showForm();
        return w;
    }
    QVariant stored(const char *column)
    {
        return value(QStringLiteral("SELECT [%1] FROM CentreInfo").arg(QLatin1String(column)));
    }
};

TEST_F(CentreInfoTest, ShowsAndSavesTheSettings)
{
    exec(QStringLiteral("UPDATE CentreInfo SET CentreName = 'Deep End', JoiningFee = 12.5, "
                        "OverdueDays = 14, DefaultStatus = 'Confirmed', EmailAuthentication = 0, "
                        "BackupLocation = Null, NextReceiptNo = 100, UserID = 'ann'"));
    Global::LoadGlobalSettings();
    frmCentreInfo *w = open();
    ovix::test::saveScreenshot(w, QStringLiteral("frmCentreInfo"));
    EXPECT_EQ(w->txtField[0]->text(), "Deep End");
    EXPECT_EQ(w->txtField[37]->text(), "$12.50");
    EXPECT_EQ(w->txtField[17]->text(), "14");
    EXPECT_EQ(w->txtField[41]->text(), frmCentreInfo::DefaultBackupText());
    EXPECT_EQ(w->combos.value("cboStatus")->currentText(), "Confirmed");
    EXPECT_FALSE(w->checks.value("chkSmtpAuthentication")->isChecked());
    EXPECT_FALSE(w->texts.value("txtEmailUsername")->isEnabled());

    w->txtField[0]->setText(QStringLiteral("Deep End's Pool"));
    w->txtField[17]->setText(QStringLiteral(" 2.6 "));
    w->txtField[37]->setText(QStringLiteral("$1,234.50"));
    w->checks.value("chkSimpleSearch")->setChecked(true);
    // Meanwhile a receipt is numbered and another user signs in elsewhere.
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 101, UserID = 'BOB'"));
    w->cmdOK_Click();
    flush();

    EXPECT_EQ(loaded(QStringLiteral("frmCentreInfo")), nullptr);
    EXPECT_EQ(stored("CentreName").toString(), "Deep End's Pool");
    EXPECT_EQ(stored("OverdueDays").toInt(), 3);
    EXPECT_DOUBLE_EQ(stored("JoiningFee").toDouble(), 1234.5);
    EXPECT_EQ(stored("SimpleSearch").toInt(), 1);
    EXPECT_EQ(stored("BackupLocation").toString(), QString());
    EXPECT_EQ(stored("NextReceiptNo").toInt(), 101);
    EXPECT_EQ(stored("UserID").toString(), "BOB");
    EXPECT_EQ(Global::CentreSettings().Settings(int(Id::CentreName)).toString(), "Deep End's Pool");
    EXPECT_TRUE(script->shown().isEmpty());
}

// A refused save keeps the window and what was typed, and stores nothing.
TEST_F(CentreInfoTest, NumberChecksKeepTheWindowOpen)
{
    struct Case
    {
        int field; // txtField's index, or -1 for the outgoing port, -2 for the server
        const char *text;
        const char *message;
    } cases[] = {
        {17, "", "Fee Overdue day should be a number. Please try again."},
        {21, "abc", "Details Valid for X days should be a number. Please try again."},
        {37, "$12.x",
         "The currency amount you entered for the joining fee amount is invalid. "
         "Please try again."},
        // Numbers the settings cannot hold are refused before anything is stored.
        {17, "9e99", "Fee Overdue day should be a number. Please try again."},
        {21, "1e10", "Details Valid for X days should be a number. Please try again."},
        {37, "1e400",
         "The currency amount you entered for the joining fee amount is invalid. "
         "Please try again."},
        {37, "12;3",
         "The currency amount you entered for the joining fee amount is invalid. "
         "Please try again."},
        // A passport fee below nothing would be charged as a credit.
        {37, "-$25.00",
         "The currency amount you entered for the joining fee amount is invalid. "
         "Please try again."},
        {37, "(0.01)",
         "The currency amount you entered for the joining fee amount is invalid. "
         "Please try again."},
        // A port no message could be sent through.
        {-1, "25x5", "The outgoing email port \"25x5\" is not a whole number. Please try again."},
        {-1, "70000",
         "The outgoing email port \"70000\" is not between 1 and 65535. Please try again."},
        // A server no message could be sent through, or one that would send elsewhere.
        {-2, "smtp <b>&;#",
         "The outgoing email server \"smtp <b>&;#\" is not a server name or an IP address. "
         "Please try again."},
        {-2, "office@smtp.example.com",
         "The outgoing email server \"office@smtp.example.com\" is not a server name or an IP "
         "address. Please try again."},
        {-2, "smtp.example.com:2525",
         "The outgoing email server \"smtp.example.com:2525\" is not a server name or an IP "
         "address. Please try again."},
    };
    frmCentreInfo *w = open();
    w->txtField[0]->setText(QStringLiteral("Typed Name"));
    QLineEdit *port = w->texts.value("txtEmailPort");
    QLineEdit *server = w->texts.value("txtEmailServer");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        server->setText(QStringLiteral("smtp.example.com"));
        w->txtField[17]->setText(QStringLiteral("5"));
        w->txtField[21]->setText(QStringLiteral("12"));
        w->txtField[37]->setText(QStringLiteral("$0.00"));
        port->setText(QStringLiteral("587"));
        QLineEdit *box = c.field == -2 ? server : c.field < 0 ? port : w->txtField[c.field];
        box->setText(QString::fromLatin1(c.text));
        script->answer(ui::vbOK);
        w->cmdOK_Click();
        EXPECT_EQ(script->shown().last().text, c.message);
        EXPECT_EQ(script->shown().last().title, "Oops!");
        EXPECT_EQ(loaded(QStringLiteral("frmCentreInfo")), w);
        EXPECT_EQ(box->text(), c.text);
    }
    EXPECT_EQ(w->txtField[0]->text(), "Typed Name");
    EXPECT_NE(stored("CentreName").toString(), "Typed Name");
    EXPECT_NE(stored("EmailOutgoingPort").toString(), "587");
    EXPECT_NE(stored("EmailServer").toString(), "smtp.example.com");
}

// A save the file refuses (another workstation holds it past the wait) is told, stores
// nothing, and leaves nothing of what was typed in the centre's settings: every window
// goes on using what the file holds. The typed values stay in the window for a retry.
TEST_F(CentreInfoTest, ASaveTheFileRefusesIsNotKeptInTheSettings)
{
    ovix::test::Restore restore;
    ovix::test::ShortenLockWait(restore, dataFile);
    exec(QStringLiteral("UPDATE CentreInfo SET CentreName = 'Deep End', OverdueDays = 14"));
    Global::LoadGlobalSettings();
    frmCentreInfo *w = open();
    w->txtField[0]->setText(QStringLiteral("Typed Name"));
    w->txtField[17]->setText(QStringLiteral("30"));
    jet::Connection other(QStringLiteral("Data Source=") + dataFile);
    other.open();
    other.beginTrans();
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    other.rollbackTrans();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_TRUE(script->shown().last().text.startsWith("The settings could not be saved: "));
    EXPECT_EQ(loaded(QStringLiteral("frmCentreInfo")), w);
    EXPECT_EQ(w->txtField[0]->text(), "Typed Name");
    EXPECT_EQ(stored("CentreName").toString(), "Deep End");
    EXPECT_EQ(Global::CentreSettings().Settings(int(Id::CentreName)).toString(), "Deep End");
    EXPECT_EQ(Global::CentreSettings().Settings(int(Id::OverdueDays)).toInt(), 14);
    // Tried again once the file is free, the typed values are saved.
    w->cmdOK_Click();
    flush();
    EXPECT_EQ(stored("CentreName").toString(), "Typed Name");
    EXPECT_EQ(Global::CentreSettings().Settings(int(Id::OverdueDays)).toInt(), 30);
}

// A stored value that its list does not offer is not shown, and not blanked.
TEST_F(CentreInfoTest, ValuesOutsideTheirListsAreKept)
{
    exec(QStringLiteral("UPDATE CentreInfo SET DefaultStatus = 'Pending', DefaultProgramName = "
                        "'Gone', JoiningFeeTaxCode = 'ZZZ'"));
    Global::LoadGlobalSettings();
    frmCentreInfo *w = open();
    EXPECT_EQ(w->combos.value("cboStatus")->currentIndex(), -1);
    EXPECT_EQ(w->combos.value("cboProgram")->currentIndex(), -1);
    w->cmdOK_Click();
    EXPECT_EQ(stored("DefaultStatus").toString(), "Pending");
    EXPECT_EQ(stored("DefaultProgramName").toString(), "Gone");
    EXPECT_EQ(stored("JoiningFeeTaxCode").toString(), "ZZZ");
}

TEST_F(CentreInfoTest, ImportedLogoIsFittedAndWrittenAtOnce)
{
    const QString jpeg = dir.file(QStringLiteral("wide.jpg"));
    QImage wide(600, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(jpeg, "JPG"));
    const QString notPicture = dir.file(QStringLiteral("notes.jpg"));
    QFile text(notPicture);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    frmCentreInfo *w = open();
    const QString logo = dir.file(QStringLiteral("bwlogo.bmp"));
    const QString bar = dir.file(QStringLiteral("barlogo.bmp"));

    script->openFile(notPicture).answer(ui::vbOK);
    w->btnLoadPic_Click();
    EXPECT_EQ(script->shown().last().text,
              "This file is not a valid picture file. Please try again.");
    EXPECT_FALSE(QFile::exists(logo));

    script->openFile(jpeg).answer(ui::vbYes);
    w->btnLoadPic_Click();
    EXPECT_EQ(script->shown().last().title, "Display Logo in Ovix");
    const QImage written(logo);
    ASSERT_FALSE(written.isNull());
    const QRect inner = w->picLogoContainer->contentsRect();
    EXPECT_EQ(written.width(), inner.width());
    EXPECT_EQ(written.height(), qRound(inner.width() / 6.0));
    const QImage barLogo(bar);
    EXPECT_EQ(barLogo.size(), QSize(95, 95));
    EXPECT_EQ(QColor(barLogo.pixel(47, 47)).red() > 200, true) << "the logo fills the square";
    EXPECT_FALSE(QFile::exists(logo + QStringLiteral(".new")));

    // Cancelling the dialog changes nothing; Delete writes the built-in pictures.
    script->openFile(QString());
    w->btnLoadPic_Click();
    EXPECT_EQ(QImage(logo).size(), written.size());
    w->btnDelPic_Click();
    EXPECT_EQ(QImage(logo).size(), QSize(75, 75));
    EXPECT_EQ(QImage(bar).pixel(47, 47), frmCentreInfo::DefaultBarLogo().pixel(47, 47));
}

// A picture with transparent parts: in both files they show the logo box's background
// (a bitmap keeps no transparency), never black; the opaque parts keep their colour.
TEST_F(CentreInfoTest, TransparentPartsOfALogoTakeTheBoxsBackground)
{
    const QString png = dir.file(QStringLiteral("clear.png"));
    QImage clear(40, 40, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            clear.setPixelColor(x, y, Qt::red);
    ASSERT_TRUE(clear.save(png, "PNG"));

    frmCentreInfo *w = open();
    const QColor box = w->picLogo->palette().color(w->picLogo->backgroundRole());
    script->openFile(png).answer(ui::vbYes);
    w->btnLoadPic_Click();
    const QImage logo(dir.file(QStringLiteral("bwlogo.bmp")));
    ASSERT_EQ(logo.size(), QSize(40, 40));
    EXPECT_EQ(logo.pixelColor(5, 20), QColor(Qt::red));
    EXPECT_EQ(logo.pixelColor(35, 20), box);
    // The bar logo's square holds the logo over 75 pixels from x = 10: its right half
    // is the transparent part.
    const QImage bar(dir.file(QStringLiteral("barlogo.bmp")));
    EXPECT_EQ(bar.pixelColor(20, 47), QColor(Qt::red));
    EXPECT_EQ(bar.pixelColor(75, 47), box);
}

// Pictures the disk has room for only in part are told with the system's reason, and the files
// there stay as they were: the bar logo's last bytes fail only as its file is closed.
TEST_F(CentreInfoTest, LogosTheDiskHasNoRoomForAreToldAndTheOldOnesStay)
{
    const QString png = dir.file(QStringLiteral("small.png"));
    QImage small(40, 40, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(png, "PNG"));
    const QString logo = dir.file(QStringLiteral("bwlogo.bmp"));
    const QString bar = dir.file(QStringLiteral("barlogo.bmp"));
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    frmCentreInfo *w = open();
    w->btnDelPic_Click();
    const QByteArray logoBefore = bytes(logo), barBefore = bytes(bar);
    ASSERT_FALSE(barBefore.isEmpty());

    script->openFile(png).answer(ui::vbYes).answer(ui::vbOK);
    {
        // Room for the small logo, not for the whole bar logo.
        ovix::test::FileSizeLimit full(20000);
        w->btnLoadPic_Click();
    }
    EXPECT_EQ(script->pending(), 0);
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The following error occurred when processing the picture - The "
                             "picture files could not be written to ") +
                  QDir::toNativeSeparators(Global::CentreSettings().DataFilesDirectory()) +
                  QStringLiteral(" (File too large) (Err #75)"));
    EXPECT_EQ(bytes(logo), logoBefore);
    EXPECT_EQ(bytes(bar), barBefore);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.new")}, QDir::Files), QStringList());
}

TEST_F(CentreInfoTest, DeclarationIsEditedInItsFile)
{
    frmCentreInfo *w = open();
    w->cmdDeclaration_Click();
    auto *declaration = qobject_cast<frmDeclaration *>(loaded(QStringLiteral("frmDeclaration")));
    ASSERT_NE(declaration, nullptr);
    EXPECT_TRUE(declaration->txtDeclaration->toPlainText().isEmpty());
    declaration->txtDeclaration->setPlainText(QStringLiteral("I agree – to swim."));
    declaration->Command1_Click();
    flush();
    QFile file(dir.file(QStringLiteral("DetailsDeclaration.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("I agree – to swim."));

    w->cmdDeclaration_Click();
    declaration = qobject_cast<frmDeclaration *>(loaded(QStringLiteral("frmDeclaration")));
    EXPECT_EQ(declaration->txtDeclaration->toPlainText(), QStringLiteral("I agree – to swim."));
    declaration->txtDeclaration->setPlainText(QStringLiteral("changed"));
    declaration->Command3_Click();
    file.seek(0);
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("I agree – to swim."));
}

// Every caption, heading and note the window shows, word for word.
TEST_F(CentreInfoTest, CaptionsAreTheWindowsOwnWords)
{
    frmCentreInfo *w = open();
    QStringList shown;
    for (QLabel *label : w->findChildren<QLabel *>())
        shown << label->text();
    for (QCheckBox *box : w->findChildren<QCheckBox *>())
        shown << box->text();
    for (QGroupBox *frame : w->findChildren<QGroupBox *>())
        shown << frame->title();
    const char *expected[] = {
        "Centre Information", "Address Details", "Other Contact Details", "Management Details",
        "Fees and Payments", "Passports", "Defaults", "Attendance",
        "Alternative Attendance Status Text", "Bank Account Information", "Other Settings",
        "Backup Settings", "Send Email Configuration", "Settings for Slips", "Authentication",
        "Invoices can be paid by:", "Fees are considered Overdue", "days after starting date",
        "Details and Declaration Forms are valid for ", "months",
        "You have the option of setting a default backup location. Please specify a drive or "
        "folder:",
        "Example C:\\My Backups\\",
        "The cost of the passport is charged when it is issued.",
        "Please specify the default tax code and revenue account to use when a link is broken.",
        "The following information will appear on invoices to allow customers to pay into your "
        "bank account.",
        "These are the same settings used to set up your email account. You can find them in "
        "your email program (Microsoft Outlook, Outlook Express, Windows Mail, Eudora, "
        "Thunderbird etc) or by looking at the information supplied by your internet service "
        "provider when you established your account.",
        "Centre Name:", "Postcode:", "Cost of Passport:", "Called:", "Account No:",
        "Connect using a username and password", "Use HTML Forms",
    };
    for (const char *text : expected)
        EXPECT_TRUE(shown.contains(QString::fromLatin1(text))) << text;
    EXPECT_EQ(shown.count(QStringLiteral("Attendance")), 1) << "a heading, not a tab's label";
}

// The default backup folder shown is the one the backup writes into.
TEST_F(CentreInfoTest, DefaultBackupFolderIsWhereBackupsAreWritten)
{
    frmCentreInfo *w = open();
    const QString shown = w->txtField[41]->text();
    ASSERT_TRUE(imodData::AutoBackup());
    const QStringList written =
        QDir(shown).entryList({QStringLiteral("autobackup*.mdb")}, QDir::Files);
    EXPECT_EQ(written.size(), 1) << qPrintable(shown);
}

// The footer picture goes to the desktop's picture editor, there or not, without waiting
// for it; when no program opens it, at once or by the launcher's later word, "Paint
// Could Not Be Launched" says so.
TEST_F(CentreInfoTest, FooterPictureGoesToTheDesktopsEditor)
{
    const QString text = QStringLiteral("An error occurred when opening the Confirmation Slip "
                                        "Footer.\r\nErr#53 - The picture editor could not be "
                                        "started.");
    const auto toldLast = [&] {
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Paint Could Not Be Launched"));
        EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
        EXPECT_EQ(script->shown().last().text, text);
    };
    frmCentreInfo *w = open();
    const QString footer =
        QDir(Global::CentreSettings().DataFilesDirectory()).filePath(QStringLiteral("confslip.bmp"));
    {
        ovix::test::Desktop desktop;
        w->cmdConfslipFooter_Click();
        EXPECT_EQ(desktop.given, QStringList{footer});
        EXPECT_TRUE(script->shown().isEmpty());
    }
    {
        ovix::test::Desktop desktop(false);
        script->answer(ui::vbOK);
        w->cmdConfslipFooter_Click();
        EXPECT_EQ(desktop.given, QStringList{footer});
        EXPECT_EQ(script->shown().size(), 1);
        toldLast();
    }
    // A launcher that finds no program for the file says so when it ends.
    const QString four = dir.path() + QStringLiteral("/four");
    ASSERT_TRUE(QDir().mkpath(four));
    ovix::test::Restore restore;
    restore.undo([old = Global::CentreSettings().DataFilesDirectory()] {
        Global::CentreSettings().setDataFilesDirectory(old);
    });
    Global::CentreSettings().setDataFilesDirectory(four);
    ovix::test::StandInLauncher launcher;
    script->answer(ui::vbOK);
    w->cmdConfslipFooter_Click();
    EXPECT_EQ(script->shown().size(), 1) << "told only once the launcher has ended";
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->shown().size() == 2; }, 20000));
    toldLast();
    EXPECT_EQ(launcher.given(), QStringList{four + QStringLiteral("/confslip.bmp")});
}
