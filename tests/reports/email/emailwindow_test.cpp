// The e-mail window sending to a real SMTP server on 127.0.0.1: who the message goes to,
// what a success and a failure leave behind, a hidden attempt after a failed one, the
// attachments chosen, the priority keys, the setup warning, the port setting and the
// texts as typed.
#include "core/emailwindow.h"
#include "core/sqlquote.h"
#include "emailfixture.h"
#include "platform/jet/recordset.h"
#include "platform/mail/smtpsender.h"
#include "platform/os/ownedfiles.h"
#include "platform/os/systemlibrary.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/longaction.h"
#include "platform/ui/msgbox.h"
#include "reports/email/emailrules.h"
#include "reports/email/frmemail.h"
#include "reports/email/frmemailrecipients.h"
#include "reports/viewer/frmreportviewer.h"
#include "shell/frmparent.h"
#include "shell/menus.h"
#include "shell/startupservices.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "support/webwait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using ovix::test::SmtpServer;

const QString Failed = QStringLiteral("Your attempt to send mail failed for the following "
                                      "reason(s): \r\n");
const QString Sent = QStringLiteral("Your message was sent successfully.");

class EmailWindowTest : public EmailTest
{
protected:
    // A new e-mail window, as a person's window opens one.
    frmEmail *open()
    {
        auto *w = qobject_cast<frmEmail *>(ui::CreateWindowByName(core::EmailWindowName));
        w->showForm();
        return w;
    }
    // Presses Send, expecting one box; gives its text.
    QString send(frmEmail *w)
    {
        const int before = int(script->shown().size());
        script->answer(ui::vbOK);
        w->cmdSend->click();
        EXPECT_EQ(script->pending(), 0);
        EXPECT_EQ(script->shown().size(), before + 1);
        return script->shown().isEmpty() ? QString() : script->shown().last().text;
    }
};

// Who the message goes to, by "Hide Recipients" and whether anyone is chosen: the
// envelope, and the To and Cc headers as they arrive. Each success closes its window.
TEST_F(EmailWindowTest, RecipientsByHidingAndChoosing)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    const reports::email::Recipient ann{1, QStringLiteral("Ann Able"),
                                        QStringLiteral("ann@home.test")};
    const reports::email::Recipient di{12, QStringLiteral("Di Dunn"),
                                       QStringLiteral("di@home.test")};
    const struct
    {
        const char *name;
        bool hide;
        QList<reports::email::Recipient> to;
        const char *cc;
        QStringList envelope;
        const char *toHeader, *ccHeader; // nullptr: no such header
    } cases[] = {
        {"chosen and typed",
         false,
         {ann, di},
         "coach@club.test",
         {"ann@home.test", "di@home.test", "coach@club.test"},
         "Ann Able <ann@home.test>, Di Dunn <di@home.test>",
         "coach@club.test"},
        {"typed only",
         false,
         {},
         "coach@club.test, mum@home.test",
         {"coach@club.test", "mum@home.test"},
         "coach@club.test, mum@home.test",
         nullptr},
        {"hidden, chosen and typed",
         true,
         {ann, di},
         "coach@club.test",
         {"office@swim.test", "ann@home.test", "di@home.test", "coach@club.test"},
         "Swim School <office@swim.test>",
         nullptr},
        {"hidden, typed with a final ;",
         true,
         {},
         "coach@club.test;",
         {"office@swim.test", "coach@club.test"},
         "Swim School <office@swim.test>",
         nullptr},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        frmEmail *w = open();
        const QPointer<frmEmail> alive(w);
        w->setRecipients(c.to);
        w->txtCc->setText(QLatin1String(c.cc));
        w->chkBcc->setChecked(c.hide);
        w->txtSubject->setText(QStringLiteral("Lessons"));
        EXPECT_EQ(send(w), Sent);
        EXPECT_EQ(script->shown().last().icon, 0);
        EXPECT_EQ(script->shown().last().title, QCoreApplication::applicationName());
        flush();
        EXPECT_TRUE(alive.isNull()) << "a success closes the window";
        const auto received = server.messages();
        ASSERT_EQ(received.size(), ++n);
        const auto &r = received.last();
        EXPECT_EQ(r.from, QStringLiteral("office@swim.test"));
        EXPECT_EQ(r.to, c.envelope);
        EXPECT_EQ(r.headers.value("to").toString(), QLatin1String(c.toHeader));
        EXPECT_EQ(r.headers.contains("cc"), c.ccHeader != nullptr);
        if (c.ccHeader) {
            EXPECT_EQ(r.headers.value("cc").toString(), QLatin1String(c.ccHeader));
        }
        EXPECT_FALSE(r.headers.contains("bcc"));
    }
}

// The lists as the window hands them over: each chosen person's addresses (two in one
// field, ";" or "," between them) beside that person's name; the typed ones beside the
// Cc names in their places; hidden, every address a blind copy and the message to the
// sender under its own name, ";" and all. Empty entries go nowhere.
TEST(EmailRecipients, TheListsOfEachCase)
{
    using reports::email::Recipient;
    const Recipient kim{7, QStringLiteral("Kim; Lee"), QStringLiteral("a@x.test, b@x.test;")};
    const Recipient mary{8, QStringLiteral("Mary Ames"), QStringLiteral("m@x.test")};
    const mail::Mailbox office{QStringLiteral("o@x.test"), QStringLiteral("Swim; Dive Centre")};
    const auto box = [](const char *address, const QString &name = {}) {
        return mail::Mailbox{QLatin1String(address), name};
    };
    const struct
    {
        const char *what;
        bool hide;
        QList<Recipient> to;
        const char *cc;
        QString ccName;
        QList<mail::Mailbox> recipients, copies;
        QStringList blind;
    } cases[] = {
        {"chosen and typed",
         false,
         {kim, mary},
         "c@x.test; d@x.test;",
         mail::nameEntry(QStringLiteral("Smith; Sons")),
         {box("a@x.test", kim.name), box("b@x.test", kim.name), box("m@x.test", mary.name)},
         {box("c@x.test", QStringLiteral("Smith; Sons")), box("d@x.test")},
         {}},
        {"typed only", false, {}, "c@x.test;", {}, {box("c@x.test")}, {}, {}},
        {"hidden, chosen and typed",
         true,
         {kim, mary},
         "c@x.test",
         {},
         {office},
         {},
         {"a@x.test", "b@x.test", "m@x.test", "c@x.test"}},
        {"hidden, typed with a final \"; \"",
         true,
         {},
         "c@x.test; ",
         {},
         {office},
         {},
         {"c@x.test"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        mail::MailItems items;
        reports::email::SetRecipients(
            items, {c.to, QLatin1String(c.cc), c.ccName, c.hide, office.address, office.name});
        EXPECT_EQ(items.recipients, c.recipients);
        EXPECT_EQ(items.copies, c.copies);
        EXPECT_EQ(items.blindCopies, c.blind);
    }
}

// A failure shows the server's explanation and keeps everything typed, the Cc addresses
// rewritten with ";"; Send is enabled again and the status list holds the server's
// lines, none selected. A hidden attempt afterwards does not send to the earlier copy
// list: the refused address is gone from the Cc box and goes out nowhere.
TEST_F(EmailWindowTest, AFailureKeepsEverythingAndAHiddenAttemptStartsAfresh)
{
    SmtpServer server({SmtpServer::Tls::None, {QStringLiteral("gone@home.test")}, {}, {}});
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    frmEmail *w = open();
    w->AddressTo(QStringLiteral("ann@home.test"), QStringLiteral("Ann Able"), QStringLiteral("1"));
    w->txtCc->setText(QStringLiteral("coach@club.test, gone@home.test"));
    w->txtSubject->setText(QStringLiteral("Lessons"));
    w->txtMsg->setPlainText(QStringLiteral("See you."));
    w->ckReceipt->setChecked(true);

    EXPECT_EQ(send(w),
              Failed + "550 5.1.1 <gone@home.test>: Recipient address rejected: no such user");
    EXPECT_EQ(script->shown().last().icon, 0);
    EXPECT_EQ(w->txtCc->text(), QStringLiteral("coach@club.test; gone@home.test"));
    EXPECT_EQ(w->recipients(),
              (QList<reports::email::Recipient>{
                  {1, QStringLiteral("Ann Able"), QStringLiteral("ann@home.test")}}));
    EXPECT_EQ(w->strIDs(), QStringLiteral("1"));
    EXPECT_EQ(w->ToFriendly->toPlainText(), QStringLiteral("Ann Able (ann@home.test)"));
    EXPECT_EQ(w->txtSubject->text(), QStringLiteral("Lessons"));
    EXPECT_EQ(w->txtMsg->toPlainText(), QStringLiteral("See you."));
    EXPECT_TRUE(w->ckReceipt->isChecked());
    EXPECT_TRUE(w->cmdSend->isEnabled());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->lblProgress->text(), QString());
    ASSERT_GT(w->lstStatus->count(), 0);
    EXPECT_TRUE(w->lstStatus->selectedItems().isEmpty());
    bool refusalListed = false;
    for (int i = 0; i < w->lstStatus->count(); ++i)
        refusalListed |= w->lstStatus->item(i)->text().startsWith(QStringLiteral("550"));
    EXPECT_TRUE(refusalListed);
    EXPECT_TRUE(server.messages().isEmpty());

    w->txtCc->setText(QStringLiteral("carl@home.test"));
    w->chkBcc->setChecked(true);
    EXPECT_EQ(send(w), Sent);
    ASSERT_EQ(server.messages().size(), 1);
    const auto r = server.messages().first();
    EXPECT_EQ(r.to, (QStringList{"office@swim.test", "ann@home.test", "carl@home.test"}));
    EXPECT_FALSE(r.headers.contains("cc"));
    EXPECT_FALSE(r.raw.contains("gone@home.test"));
    EXPECT_FALSE(r.raw.contains("coach@club.test"));
    EXPECT_TRUE(r.headers.contains("disposition-notification-to"));
}

// The mail library is loaded at the first send. One that cannot be loaded is told in one
// box at each Send, naming it and why; nothing reaches the server and the window keeps the
// message, which goes once the library is there.
TEST_F(EmailWindowTest, AMailLibraryThatCannotBeLoadedIsToldOnceAtEachSend)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    frmEmail *w = open();
    w->AddressTo(QStringLiteral("ann@home.test"), QStringLiteral("Ann Able"), QStringLiteral("1"));
    w->txtSubject->setText(QStringLiteral("Lessons"));
    w->txtMsg->setPlainText(QStringLiteral("See you."));
    {
        const os::SystemLibrary::Override missing(mail::SmtpSender::library(),
                                                  "libovixian-none.so.4");
        for (int attempt = 0; attempt < 2; ++attempt) {
            const QString told = send(w);
            EXPECT_TRUE(told.startsWith(Failed + "Mail cannot be sent: the library that sends it "
                                                 "(libovixian-none.so.4) could not be loaded.\r\n"))
                << told.toStdString();
            EXPECT_TRUE(told.contains("cannot open shared object file")) << told.toStdString();
        }
        EXPECT_TRUE(server.messages().isEmpty());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->txtSubject->text(), QStringLiteral("Lessons"));
    }
    EXPECT_EQ(send(w), Sent);
    EXPECT_EQ(server.messages().size(), 1);
}

// Subject and message arrive as typed, marks and all; with HTML ticked each line break
// becomes "<br />", without it the lines stay lines.
TEST_F(EmailWindowTest, TextsArriveAsTyped)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    const QString typed = QStringLiteral("O'Brien; <b>&amp; #1");
    const struct
    {
        bool html;
        QString message, body, type;
    } cases[] = {
        {false, typed, typed, QStringLiteral("text/plain")},
        {false, QStringLiteral("one\ntwo"), QStringLiteral("one\r\ntwo"), QStringLiteral("text/plain")},
        {true, QStringLiteral("one\ntwo"), QStringLiteral("one<br />two"), QStringLiteral("text/html")},
    };
    int n = 0;
    for (const auto &c : cases) {
        frmEmail *w = open();
        w->txtCc->setText(QStringLiteral("ann@home.test"));
        w->txtSubject->setText(typed);
        w->txtMsg->setPlainText(c.message);
        w->ckHtml->click();
        if (!c.html)
            w->ckHtml->click();
        EXPECT_EQ(w->boolHtml(), c.html);
        EXPECT_EQ(send(w), Sent);
        const auto received = server.messages();
        ASSERT_EQ(received.size(), ++n);
        EXPECT_EQ(received.last().headers.value("subject").toString(), typed);
        EXPECT_EQ(received.last().body, c.body);
        EXPECT_EQ(received.last().bodyType, c.type);
    }
}

// "Browse...": three files chosen at once follow what the box held, ";" between them; a
// cancelled dialog changes nothing. The files go out as attachments; a file that is no
// longer there is named before anything is sent.
TEST_F(EmailWindowTest, BrowseAddsFilesAndMissingOnesAreNamed)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    frmEmail *w = open();
    const QString first = dir.write(QStringLiteral("first.htm"), "<p>1</p>");
    const QStringList three{dir.write(QStringLiteral("a b.txt"), "a"),
                            dir.write(QStringLiteral("c.jpg"), QByteArray("\xff\xd8\x00", 3)),
                            dir.write(QStringLiteral("d.pdf"), "%PDF")};
    w->txtAttach->setText(first);
    script->openFiles(three);
    w->cmdBrowse->click();
    EXPECT_EQ(w->txtAttach->text(), first + ";" + three.join(QLatin1Char(';')));
    const ui::ShownDialog &dialog = script->shown().last();
    EXPECT_EQ(dialog.kind, ui::DialogKind::OpenFiles);
    EXPECT_EQ(dialog.title, QStringLiteral("Select File Attachment(s)"));
    EXPECT_EQ(dialog.filter,
              QStringLiteral("All Files (*.*)|*.*|HTML Files (*.htm;*.html;*.shtml)|*.htm;*.html;"
                             "*.shtml|Images (*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif"));
    script->openFiles({});
    w->cmdBrowse->click();
    EXPECT_EQ(w->txtAttach->text(), first + ";" + three.join(QLatin1Char(';')));

    // A file gone since: named, nothing sent, Send still there.
    const QString gone = dir.file(QStringLiteral("gone report.htm"));
    w->txtAttach->setText(w->txtAttach->text() + ";" + gone);
    w->txtCc->setText(QStringLiteral("ann@home.test"));
    const QString said = send(w);
    EXPECT_TRUE(said.contains(gone)) << qPrintable(said);
    EXPECT_TRUE(server.messages().isEmpty());
    EXPECT_TRUE(w->cmdSend->isEnabled());
    EXPECT_EQ(w->lstStatus->count(), 0);

    w->txtAttach->setText(first + ";" + three.join(QLatin1Char(';')) + " ");
    EXPECT_EQ(send(w), Sent);
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.messages().first().attachments,
              (QStringList{"first.htm", "a b.txt", "c.jpg", "d.pdf"}));
    EXPECT_EQ(server.messages().first().attachment("c.jpg"), QByteArray("\xff\xd8\x00", 3));
}

// A path holding a ";" (a data folder named so, a file chosen) is one attachment: the
// report page handed over, a file added by Browse and one typed in quotes arrive whole
// under their names, beside a plain one.
TEST_F(EmailWindowTest, APathHoldingASemicolonIsOneAttachment)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    const QString page = dir.write(QStringLiteral("Swim; Club list.htm"), "<p>Rows</p>");
    core::EmailReport(page, QStringLiteral("Class List"));
    auto *w = qobject_cast<frmEmail *>(ui::LoadWindowByName(core::EmailWindowShared));
    ASSERT_NE(w, nullptr);
    const QStringList chosen{dir.write(QStringLiteral("plain.txt"), "p"),
                             dir.write(QStringLiteral("fees;2026 \"term\".txt"), "f")};
    script->openFiles(chosen);
    w->cmdBrowse->click();
    const QString typed = dir.write(QStringLiteral("a;b.txt"), "ab");
    w->txtAttach->setText(w->txtAttach->text() + QStringLiteral(";\"") + typed +
                          QStringLiteral("\""));
    w->txtCc->setText(QStringLiteral("coach@club.test"));
    EXPECT_EQ(send(w), Sent);
    ASSERT_EQ(server.messages().size(), 1);
    const auto message = server.messages().first();
    EXPECT_EQ(message.attachments, (QStringList{"Swim; Club list.htm", "plain.txt",
                                                "fees;2026 \"term\".txt", "a;b.txt"}));
    EXPECT_EQ(message.attachment(QStringLiteral("Swim; Club list.htm")), QByteArray("<p>Rows</p>"));
    EXPECT_EQ(message.attachment(QStringLiteral("fees;2026 \"term\".txt")), QByteArray("f"));
    EXPECT_EQ(message.attachment(QStringLiteral("a;b.txt")), QByteArray("ab"));
}

// The priority list takes no typing: Up and Down change it and the priority follows.
TEST_F(EmailWindowTest, PriorityChangesByUpAndDownOnly)
{
    frmEmail *w = open();
    EXPECT_EQ(w->cboPriority->currentText(), QStringLiteral("Normal"));
    EXPECT_EQ(w->lngPriority(), 3);
    EXPECT_EQ(w->cboPriority->toolTip(), QStringLiteral("Sets the Prioirty of the Mail Message"));
    const struct
    {
        int key;
        const char *text;
        int priority;
    } steps[] = {{Qt::Key_Down, "High", 1}, {Qt::Key_L, "High", 1},   {Qt::Key_Down, "Low", 5},
                 {Qt::Key_N, "Low", 5},     {Qt::Key_Home, "Low", 5}, {Qt::Key_Up, "High", 1},
                 {Qt::Key_Up, "Normal", 3}};
    for (const auto &s : steps) {
        QTest::keyClick(w->cboPriority, Qt::Key(s.key));
        EXPECT_EQ(w->cboPriority->currentText(), QLatin1String(s.text));
        EXPECT_EQ(w->lngPriority(), s.priority);
    }
    w->cboPriority->setCurrentIndex(2); // as a mouse choice
    EXPECT_EQ(w->lngPriority(), 5);
}

// No server set: the warning once, at load; the shared window opened again from the menu
// does not repeat it. Its fields are the Part's.
TEST_F(EmailWindowTest, TheSetupWarningShowsOnceAtLoad)
{
    setSetting(CentreSettingIds::EmailServer, QString());
    script->answer(ui::vbOK);
    ui::Form *shared = ui::LoadWindowByName(core::EmailWindowShared);
    shared->showForm();
    ui::Form *again = ui::LoadWindowByName(core::EmailWindowShared);
    EXPECT_EQ(again, shared);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Email Setup Incomplete"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("Your outgoing email server settings have not been configured. You "
                             "will not be able to send email.\r\nPlease enter these details in the "
                             "Email tab of the Global Settings window."));
    EXPECT_EQ(script->shown()[0].icon, ui::vbExclamation);
    auto *w = qobject_cast<frmEmail *>(shared);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption(), QStringLiteral("Send Email"));
    EXPECT_EQ(w->FromLabel->text(), QStringLiteral("Swim School"));
    EXPECT_EQ(w->FromAddressLabel->text(), QStringLiteral("office@swim.test"));
    EXPECT_FALSE(w->txtCcName->isVisible());
    EXPECT_TRUE(w->txtCc->isVisible());
    EXPECT_TRUE(w->ToFriendly->isReadOnly());
    EXPECT_EQ(w->chkBcc->text(), QStringLiteral("Hide Recipients ( BCC)"));
    EXPECT_FALSE(w->ckHtml->isChecked());
    EXPECT_FALSE(w->ckReceipt->isChecked());
    EXPECT_EQ(w->property("strIDs").toString(), QString());
    ovix::test::saveScreenshot(w, QStringLiteral("email-window"));

    // No one to send to.
    script->answer(ui::vbOK);
    w->cmdSend->click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("No Recipient"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("Please select a student to send the message to, or enter an "
                             "address in the Cc field."));
}

// The port setting: empty means 25 (where nothing listens here, so the attempt fails
// naming it); one that is not a whole number, or a whole number no port has, is said and
// nothing is sent. Without a server the load's warning comes again and nothing is sent.
TEST_F(EmailWindowTest, ThePortAndServerSettings)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    frmEmail *w = open();
    w->txtCc->setText(QStringLiteral("ann@home.test"));
    const QString enter =
        QStringLiteral(". Please enter it in the Email tab of the Global Settings window.");
    const struct
    {
        const char *port;
        QString said;
    } cases[] = {
        {"abc", QStringLiteral("The outgoing email port \"abc\" is not a whole number") + enter},
        {"70000",
         QStringLiteral("The outgoing email port \"70000\" is not between 1 and 65535") + enter},
        {"-5", QStringLiteral("The outgoing email port \"-5\" is not between 1 and 65535") + enter},
        {"0", QStringLiteral("The outgoing email port \"0\" is not between 1 and 65535") + enter},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        setSetting(CentreSettingIds::EmailOutgoingPort, QLatin1String(c.port));
        EXPECT_EQ(send(w), c.said);
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Email Setup Incomplete"));
        EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
        EXPECT_EQ(w->lstStatus->count(), 0);
        EXPECT_TRUE(w->cmdSend->isEnabled());
    }

    // A server setting that is more than a host name is said, and nothing goes, though it
    // would lead to the test's server.
    useServer(server);
    for (const char *setting : {"office@127.0.0.1", "127.0.0.1/x"}) {
        SCOPED_TRACE(setting);
        setSetting(CentreSettingIds::EmailServer, QLatin1String(setting));
        EXPECT_EQ(send(w), QStringLiteral("The outgoing email server \"") + QLatin1String(setting) +
                               QStringLiteral("\" is not a server name or an IP address") + enter);
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Email Setup Incomplete"));
        EXPECT_EQ(w->lstStatus->count(), 0);
        EXPECT_TRUE(w->cmdSend->isEnabled());
    }
    EXPECT_TRUE(server.messages().isEmpty());

    useServer(server);
    setSetting(CentreSettingIds::EmailServer, QString());
    EXPECT_EQ(send(w),
              QStringLiteral("Your outgoing email server settings have not been configured. You "
                             "will not be able to send email.\r\nPlease enter these details in the "
                             "Email tab of the Global Settings window."));
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Email Setup Incomplete"));
    EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
    EXPECT_EQ(w->lstStatus->count(), 0);
    EXPECT_TRUE(w->cmdSend->isEnabled());
    EXPECT_TRUE(server.messages().isEmpty());

    // An empty port is the mail port, 25. A mail server of the machine's own listening
    // there would take the message: the port is tried only where nothing answers on it.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, 25);
    if (probe.waitForConnected(5000))
        return;
    setSetting(CentreSettingIds::EmailServer, QStringLiteral("127.0.0.1"));
    setSetting(CentreSettingIds::EmailOutgoingPort, QString());
    const QString failed = send(w);
    EXPECT_TRUE(failed.startsWith(Failed)) << qPrintable(failed);
    EXPECT_TRUE(failed.contains(QStringLiteral("port 25"))) << qPrintable(failed);
}

// An address that could break into the mail conversation (a line break, another control
// character, "<" or ">"), typed into To or Cc, stored as a person's address and chosen,
// or set as the centre's address: named before anything is sent, the window left as it
// was. The server hears nothing of any of them.
TEST_F(EmailWindowTest, AnAddressThatWouldBreakIntoTheConversationIsRefused)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    enum Place { To, Cc, Stored, Sender };
    const std::pair<Place, const char *> places[] = {
        {To, "To"}, {Cc, "Cc"}, {Stored, "a person's stored address"}, {Sender, "the centre's"}};
    for (const auto &[place, placeName] : places) {
        for (const QString &address : ovix::test::hostileAddresses()) {
            SCOPED_TRACE(std::string(placeName) + ": " + mail::visibleText(address).toStdString());
            Global::DbConnection().execute(
                QStringLiteral("UPDATE Students SET [Email Address] = %1 WHERE StudentID = 1")
                    .arg(Global::SqlText(place == Stored ? address
                                                         : QStringLiteral("ann@home.test"))));
            setSetting(CentreSettingIds::Email,
                       place == Sender ? address : QStringLiteral("office@swim.test"));
            frmEmail *w = open();
            if (place == To) {
                w->AddressTo(address, QStringLiteral("Ann Able"), QStringLiteral("1"));
            } else if (place == Stored) {
                w->setStrIDs(QStringLiteral("1"));
                w->lblSelectTo_Click();
                auto *chooser = qobject_cast<frmEmailRecipients *>(
                    ui::Forms::find(QStringLiteral("frmEmailRecipients")));
                ASSERT_NE(chooser, nullptr);
                chooser->cmdOK->click();
                ASSERT_EQ(w->recipients().value(0).address, address);
            }
            w->txtCc->setText(place == Cc ? QStringLiteral("coach@club.test; ") + address
                                          : QStringLiteral("coach@club.test"));
            const QString said = send(w);
            EXPECT_EQ(script->shown().last().title, QStringLiteral("Invalid Email Address"));
            EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
            EXPECT_TRUE(said.contains(QLatin1Char('"') + mail::visibleText(address) +
                                      QLatin1Char('"')))
                << qPrintable(said);
            EXPECT_EQ(said.startsWith(QStringLiteral("The centre's")), place == Sender);
            EXPECT_EQ(w->lstStatus->count(), 0);
            EXPECT_TRUE(w->cmdSend->isEnabled());
            EXPECT_TRUE(w->isVisible());
            w->unload();
        }
    }
    EXPECT_TRUE(server.messages().isEmpty());
}

// People chosen together, one whose name holds ";", one with two addresses in her
// field (";" between them) and one with two (","), beside another; the person with two
// addresses opened from her own window; a company so named in Cc with a typed address
// after it: each name stays beside its own addresses in the headers as they arrive.
TEST_F(EmailWindowTest, ANameWithASemicolonOrTwoAddressesKeepsItsAddresses)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    for (const char *person : {"30, 'Lee; Jr', 'Aa', 'lee@home.test'",
                               "31, 'Kim', 'Abbot', 'kim@work.test; kim@home.test'",
                               "32, 'Mary', 'Ames', 'mary@home.test, mary@work.test'"})
        Global::DbConnection().execute(QStringLiteral("INSERT INTO Students VALUES (%1, 'N', "
                                                      "'Y', 'N')")
                                           .arg(QLatin1String(person)));

    frmEmail *chosen = open();
    chosen->setStrIDs(QStringLiteral("30,1,31,32"));
    chosen->lblSelectTo_Click();
    auto *chooser =
        qobject_cast<frmEmailRecipients *>(ui::Forms::find(QStringLiteral("frmEmailRecipients")));
    ASSERT_NE(chooser, nullptr);
    chooser->cmdOK->click();
    EXPECT_EQ(chosen->ToFriendly->toPlainText(),
              QStringLiteral("Lee; Jr Aa (lee@home.test); Kim Abbot (kim@work.test; "
                             "kim@home.test); Ann Able (ann@home.test); Mary Ames "
                             "(mary@home.test, mary@work.test)"));
    EXPECT_EQ(chosen->strIDs(), QStringLiteral("30,31,1,32"));
    EXPECT_EQ(send(chosen), Sent);

    core::EmailPerson(QStringLiteral("kim@work.test; kim@home.test"), QStringLiteral("Kim; Abbot"),
                      QStringLiteral("31"));
    auto *person = qobject_cast<frmEmail *>(ui::Forms::find(core::EmailWindowName));
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->ToFriendly->toPlainText(),
              QStringLiteral("Kim; Abbot (kim@work.test; kim@home.test)"));
    EXPECT_EQ(person->strIDs(), QStringLiteral("31"));
    person->txtCcName->setText(mail::nameEntry(QStringLiteral("Smith; Sons")));
    person->txtCc->setText(QStringLiteral("office@smith.test, ann@home.test"));
    EXPECT_EQ(send(person), Sent);

    const auto received = server.messages();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].to, (QStringList{"lee@home.test", "kim@work.test", "kim@home.test",
                                           "ann@home.test", "mary@home.test", "mary@work.test"}));
    EXPECT_EQ(received[0].headers.value("to").toString(),
              QStringLiteral("\"Lee; Jr Aa\" <lee@home.test>, Kim Abbot <kim@work.test>, Kim "
                             "Abbot <kim@home.test>, Ann Able <ann@home.test>, Mary Ames "
                             "<mary@home.test>, Mary Ames <mary@work.test>"));
    EXPECT_EQ(received[1].headers.value("to").toString(),
              QStringLiteral("\"Kim; Abbot\" <kim@work.test>, \"Kim; Abbot\" <kim@home.test>"));
    EXPECT_EQ(received[1].headers.value("cc").toString(),
              QStringLiteral("\"Smith; Sons\" <office@smith.test>, ann@home.test"));
}

// The log-in of the settings: the message goes, and the password shows in no status line
// nor in the message of a refused log-in.
TEST_F(EmailWindowTest, ThePasswordIsNeverShown)
{
    const QString password = QStringLiteral("Secret-Pa55");
    SmtpServer server({SmtpServer::Tls::StartTls, {}, QStringLiteral("office"), password});
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    mail::SmtpSender::setTrustedCertificates(SmtpServer::certificateFile());
    setSetting(CentreSettingIds::EmailUsername, QStringLiteral("office"));
    setSetting(CentreSettingIds::EmailPassword, QStringLiteral("wrong") + password);
    frmEmail *w = open();
    w->txtCc->setText(QStringLiteral("ann@home.test"));
    const QString refused = send(w);
    EXPECT_TRUE(refused.startsWith(Failed + "535")) << qPrintable(refused);
    EXPECT_FALSE(refused.contains(password));
    ASSERT_GT(w->lstStatus->count(), 0);
    for (int i = 0; i < w->lstStatus->count(); ++i)
        EXPECT_FALSE(w->lstStatus->item(i)->text().contains(password));

    setSetting(CentreSettingIds::EmailPassword, password);
    EXPECT_EQ(send(w), Sent);
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.messages().first().login, QStringLiteral("office"));
}

// A person's window is never the menu's or the viewer's: the menu gives the one shared
// window, and the viewer fills that one with the page's path (its blank as a blank), its
// title and the message; the page goes out as the attachment.
TEST_F(EmailWindowTest, TheMenuAndTheViewerUseTheSharedWindow)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    core::EmailPerson(QStringLiteral("ann@home.test"), QStringLiteral("Ann Able"),
                      QStringLiteral("1"));
    auto *person = qobject_cast<frmEmail *>(ui::Forms::find(core::EmailWindowName));
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->recipients().value(0).address, QStringLiteral("ann@home.test"));
    EXPECT_EQ(person->strIDs(), QStringLiteral("1"));

    const shell::MenuItem *item = shell::FindMenuItem(QStringLiteral("mnuUtilitiesSendEmail"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->caption, QStringLiteral("Send Email"));
    EXPECT_EQ(item->rightKind, shell::RightKind::None);
    EXPECT_FALSE(item->fresh);
    ui::Form *menu = ui::LoadWindowByName(item->window);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu, person);
    EXPECT_EQ(ui::LoadWindowByName(item->window), menu);
    auto *shared = qobject_cast<frmEmail *>(menu);
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->recipients().isEmpty());

    const QString page = dir.write(
        QStringLiteral("class list page.htm"),
        "<html><head><title>Class List</title></head><body>Rows</body></html>");
    mReports::ShowReportFile(page);
    auto *viewer = qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    ASSERT_NE(viewer, nullptr);
    QSignalSpy loaded(viewer->brw, &ui::HtmlView::loadFinished);
    ASSERT_TRUE(loaded.wait(ovix::test::WebEngineWaitMs));
    ASSERT_TRUE(viewer->cmdEmail->isEnabled());
    viewer->cmdEmail->click();
    EXPECT_EQ(shared->txtAttach->text(), page);
    EXPECT_EQ(shared->txtSubject->text(), QStringLiteral("Class List"));
    EXPECT_EQ(shared->txtMsg->toPlainText(),
              QStringLiteral("Please find attached report 'Class List'."));
    EXPECT_EQ(person->txtAttach->text(), QString());

    shared->txtCc->setText(QStringLiteral("coach@club.test"));
    EXPECT_EQ(send(shared), Sent);
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.messages().first().attachments, QStringList{"class list page.htm"});
    EXPECT_EQ(server.messages().first().attachment(QStringLiteral("class list page.htm")),
              QByteArray("<html><head><title>Class List</title></head><body>Rows</body></html>"));
}

// A page handed to the Send Email window from the viewer stays while the window may still
// send it: after the viewer shows another page and after the viewer closes. It goes once
// its message has gone or the window closes, unless the viewer still shows it; a file the
// user opened in the viewer is never the program's to delete.
TEST_F(EmailWindowTest, TheEmailWindowKeepsThePageItWasHandedUntilItIsDone)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    const QByteArray text = "<html><head><title>Class List</title></head><body>Rows</body></html>";
    const auto viewer = [] {
        return qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    };
    // Shows the file as a report page of the program's (taken over by the viewer) or as a
    // saved report the user opened, and presses "Email this Report".
    const auto showAndEmail = [&](const QString &file, bool programsPage) {
        if (programsPage) {
            mReports::ShowReportFile(file);
        } else {
            ui::Forms::shared<frmReportViewer>()->showForm();
            viewer()->SetLocalFile(file);
            viewer()->brw->navigate(file);
        }
        QSignalSpy loaded(viewer()->brw, &ui::HtmlView::loadFinished);
        EXPECT_TRUE(loaded.wait(ovix::test::WebEngineWaitMs));
        viewer()->cmdEmail->click();
        auto *mail = qobject_cast<frmEmail *>(ui::LoadWindowByName(core::EmailWindowShared));
        EXPECT_NE(mail, nullptr);
        if (mail) {
            EXPECT_EQ(mail->txtAttach->text(), file);
        }
        return mail;
    };
    const auto showAnother = [&](const QString &name) {
        mReports::ShowReportFile(dir.write(name, text));
        QSignalSpy loaded(viewer()->brw, &ui::HtmlView::loadFinished);
        EXPECT_TRUE(loaded.wait(ovix::test::WebEngineWaitMs));
    };

    // Another page shown, then the viewer closed: the page waits for its message, which
    // takes it whole; once the window has closed on the success it is gone.
    const QString sent = dir.write(QStringLiteral("sent.htm"), text);
    frmEmail *mail = showAndEmail(sent, true);
    ASSERT_NE(mail, nullptr);
    showAnother(QStringLiteral("next.htm"));
    EXPECT_TRUE(QFileInfo::exists(sent)) << "after the viewer showed another page";
    viewer()->unload();
    flush();
    EXPECT_TRUE(QFileInfo::exists(sent)) << "after the viewer closed";
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("next.htm"))));
    mail->txtCc->setText(QStringLiteral("coach@club.test"));
    EXPECT_EQ(send(mail), Sent);
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.messages().first().attachment(QStringLiteral("sent.htm")), text);
    flush();
    EXPECT_FALSE(QFileInfo::exists(sent));

    // The window closed unsent while the viewer still shows the page: the viewer keeps it,
    // and it goes when the viewer shows another.
    const QString shown = dir.write(QStringLiteral("shown.htm"), text);
    mail = showAndEmail(shown, true);
    ASSERT_NE(mail, nullptr);
    mail->unload();
    flush();
    EXPECT_TRUE(QFileInfo::exists(shown));
    showAnother(QStringLiteral("last.htm"));
    os::waitForFilesRemovedAside();
    EXPECT_FALSE(QFileInfo::exists(shown));

    // A saved report of the user's, e-mailed from the viewer: it stays whatever closes.
    const QString saved = dir.write(QStringLiteral("saved report.htm"), text);
    mail = showAndEmail(saved, false);
    ASSERT_NE(mail, nullptr);
    mail->unload();
    viewer()->unload();
    flush();
    EXPECT_TRUE(QFileInfo::exists(saved));
}

// While the message goes Send, Browse, Choose and the boxes that make the message are
// disabled, and Send pressed again, by click, Enter or Space, or its handler run again,
// starts nothing and leaves the attempt as it was: one message reaches the server.
// Progress shows as "n% complete" and is cleared at the end.
TEST_F(EmailWindowTest, OneMessageWhileSending)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    frmEmail *w = open();
    w->txtCc->setText(QStringLiteral("ann@home.test"));
    auto *sender = w->findChild<mail::SmtpSender *>();
    ASSERT_NE(sender, nullptr);
    QList<bool> enabled;
    QStringList progress;
    int statusBefore = -1, statusAfter = -1;
    bool hourglass = false;
    QObject::connect(sender, &mail::SmtpSender::status, w, [&] {
        for (QWidget *c : std::initializer_list<QWidget *>{w->cmdSend, w->cmdBrowse, w->lblSelectTo,
                                                           w->txtCc, w->txtSubject, w->txtMsg,
                                                           w->txtAttach, w->fraOptions})
            enabled << c->isEnabled();
        if (statusBefore >= 0)
            return;
        ovix::test::saveScreenshot(w, QStringLiteral("email-window-sending"));
        statusBefore = w->lstStatus->count();
        w->cmdSend->click();
        QTest::mouseClick(w->cmdSend, Qt::LeftButton);
        QTest::keyClick(w->cmdSend, Qt::Key_Return);
        QTest::keyClick(w->cmdSend, Qt::Key_Space);
        QTest::keyClick(w->txtCc, Qt::Key_Enter);
        QTest::keyClick(w, Qt::Key_Return);
        w->cmdSend_Click();
        statusAfter = w->lstStatus->count();
        enabled << w->cmdSend->isEnabled();
        hourglass = ui::Hourglass::isShown();
    });
    QObject::connect(sender, &mail::SmtpSender::progress, w,
                     [&] { progress << w->lblProgress->text(); });
    EXPECT_EQ(send(w), Sent);
    ASSERT_FALSE(enabled.isEmpty());
    EXPECT_FALSE(enabled.contains(true));
    EXPECT_TRUE(hourglass);
    EXPECT_EQ(statusAfter, statusBefore) << "the status lines are kept";
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), QStringLiteral("100% complete"));
    EXPECT_EQ(server.messages().size(), 1);
}

// Closed while its message goes, by itself or with the program's main window: the send
// is stopped, the window says the message was not sent and then closes, and the server
// keeps nothing. The main window stays meanwhile, having told what it stopped, its data
// file still marked in use and no way out begun; closed again afterwards it leaves.
TEST_F(EmailWindowTest, ClosingDuringASendStopsItWithAWord)
{
    // The server never answers DATA: the message's end cannot go before the window
    // closes, however late the close comes on a loaded machine.
    SmtpServer::Options held;
    held.holdData = true;
    SmtpServer server(held);
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    auto &db = Global::DbConnection();
    db.execute(QStringLiteral("CREATE TABLE Computers (ComputerID INT, Name NVARCHAR(50), "
                              "InUse NVARCHAR(1))"));
    db.execute(QStringLiteral("INSERT INTO Computers VALUES (1, %1, '1')")
                   .arg(Global::SqlText(shell::WorkstationName())));
    const auto inUse = [&db] {
        jet::Recordset rs(db, QStringLiteral("SELECT InUse FROM Computers"));
        return rs.value(0).toString();
    };
    const QString big = dir.write(QStringLiteral("pool plan.bin"), QByteArray(8 << 20, 'p'));
    ovix::test::Restore restore;
    restore.keep(modMenuXP::XPMenusInstalled);
    auto *main = ui::Forms::shared<frmParent>();
    main->showForm();

    for (const bool closeMain : {false, true}) {
        SCOPED_TRACE(closeMain ? "the main window" : "the e-mail window");
        frmEmail *w = open();
        const QPointer<frmEmail> kept(w);
        w->txtCc->setText(QStringLiteral("ann@home.test"));
        w->txtAttach->setText(big);
        auto *sender = w->findChild<mail::SmtpSender *>();
        ASSERT_NE(sender, nullptr);
        bool asked = false, heldOpen = false, mainStays = false;
        QObject::connect(sender, &mail::SmtpSender::status, w, [&] {
            if (asked)
                return;
            asked = true;
            if (closeMain)
                main->close();
            else
                w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            heldOpen = kept && w->isLoaded() && ui::LongAction::isRunning(w);
            mainStays = ui::Forms::find(QStringLiteral("frmParent")) == main;
        });
        const int before = int(script->shown().size());
        script->answer(ui::vbOK);
        if (closeMain)
            script->answer(ui::vbOK);
        w->cmdSend->click();
        EXPECT_EQ(script->pending(), 0);
        ASSERT_EQ(script->shown().size(), before + (closeMain ? 2 : 1));
        if (closeMain) {
            EXPECT_EQ(script->shown()[before].title, QStringLiteral("Stopped"));
            EXPECT_TRUE(script->shown()[before].text.contains(w->caption()));
        }
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("Your message was not sent: its window was closed while it was "
                                 "being sent."));
        EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
        EXPECT_TRUE(asked);
        EXPECT_TRUE(heldOpen);
        EXPECT_TRUE(mainStays);
        flush();
        EXPECT_FALSE(kept);
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmParent")), main);
        EXPECT_EQ(inUse(), QStringLiteral("1"));
    }
    EXPECT_TRUE(server.messages().isEmpty());

    main->close();
    flush();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmParent")), nullptr);
    EXPECT_EQ(inUse(), QStringLiteral("0"));
}

// Closed once the message's end has gone to a server that never answers: the window
// says it waits for the server's answer, waits no longer than the limit after the
// close, says that the message's fate is not known, and closes.
TEST_F(EmailWindowTest, ClosingWhileTheServerHoldsItsAnswerWaitsBrieflyAndSaysSo)
{
    SmtpServer::Options stalls;
    stalls.holdReply = true;
    SmtpServer server(stalls);
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    frmEmail *w = open();
    const QPointer<frmEmail> kept(w);
    w->txtCc->setText(QStringLiteral("ann@home.test"));
    auto *sender = w->findChild<mail::SmtpSender *>();
    ASSERT_NE(sender, nullptr);
    mail::SmtpSender::setTimeLimits(10, 40, 2);
    QString said;
    QElapsedTimer sinceClose;
    // Closed as soon as the message's end has gone.
    QTimer look;
    look.setInterval(5);
    QStringList shownMeanwhile; // what the progress line shows while the window waits
    QObject::connect(&look, &QTimer::timeout, w, [&] {
        if (sinceClose.isValid()) {
            if (!shownMeanwhile.contains(w->lblProgress->text()))
                shownMeanwhile << w->lblProgress->text();
            return;
        }
        if (!sender->awaitingReply())
            return;
        sinceClose.start();
        w->close();
        said = w->lblProgress->text();
    });
    look.start();
    const QString told = send(w);
    mail::SmtpSender::setTimeLimits(30, 600);
    ASSERT_TRUE(sinceClose.isValid());
    EXPECT_LT(sinceClose.elapsed(), 15000);
    EXPECT_EQ(said, QStringLiteral("The message has gone to the mail server. Waiting up to 2 "
                                   "seconds for its answer..."));
    EXPECT_EQ(shownMeanwhile, QStringList{said});
    EXPECT_EQ(told, Failed + QStringLiteral("The mail server did not answer within 2 seconds "
                                            "after the send was stopped, so it is not known "
                                            "whether it took the message. Please check with a "
                                            "recipient before sending it again."));
    flush();
    EXPECT_FALSE(kept);
}

// "Email this Report" while the shared window's message goes: refused with a word, the
// window's subject, attachment and text left as they are; the message goes as it was
// written. Once it has gone the report fills the shared window again.
TEST_F(EmailWindowTest, EmailThisReportDuringASendIsRefusedWithAWord)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    const QString page = dir.write(QStringLiteral("class list.htm"), "<html>Rows</html>");
    auto *shared = qobject_cast<frmEmail *>(ui::LoadWindowByName(core::EmailWindowShared));
    ASSERT_NE(shared, nullptr);
    shared->showForm();
    shared->txtCc->setText(QStringLiteral("coach@club.test"));
    shared->txtSubject->setText(QStringLiteral("Pool closed"));
    shared->txtMsg->setPlainText(QStringLiteral("No lessons on Monday."));
    auto *sender = shared->findChild<mail::SmtpSender *>();
    ASSERT_NE(sender, nullptr);
    QStringList during;
    QObject::connect(sender, &mail::SmtpSender::status, shared, [&] {
        if (!during.isEmpty())
            return;
        script->answer(ui::vbOK);
        core::EmailReport(page, QStringLiteral("Class List"));
        const ui::ShownDialog &box = script->shown().last();
        during << box.title << box.text << shared->txtSubject->text() << shared->txtAttach->text()
               << shared->txtMsg->toPlainText();
    });
    const int before = int(script->shown().size());
    script->answer(ui::vbOK);
    shared->cmdSend->click();
    EXPECT_EQ(script->pending(), 0);
    ASSERT_EQ(script->shown().size(), before + 2);
    EXPECT_EQ(script->shown().last().text, Sent);
    EXPECT_EQ(during, (QStringList{QStringLiteral("Send Email"),
                                   QStringLiteral("A message is being sent from the Send Email "
                                                  "window. Please email this report once it has "
                                                  "gone."),
                                   QStringLiteral("Pool closed"), QString(),
                                   QStringLiteral("No lessons on Monday.")}));
    const auto received = server.messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().headers.value("subject").toString(), QStringLiteral("Pool closed"));
    EXPECT_TRUE(received.first().attachments.isEmpty());

    // The window closed on success; a new one may take the same address, so it is watched.
    QPointer<frmEmail> sent(shared);
    flush();
    EXPECT_TRUE(sent.isNull());
    core::EmailReport(page, QStringLiteral("Class List"));
    auto *again = qobject_cast<frmEmail *>(ui::LoadWindowByName(core::EmailWindowShared));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->txtSubject->text(), QStringLiteral("Class List"));
    EXPECT_EQ(again->txtAttach->text(), page);
}

// The recipients chooser opened on a window before its send: OK while the message goes
// is refused with a word and writes nothing into the window, which keeps its people.
TEST_F(EmailWindowTest, TheChoosersOkDuringASendIsRefusedWithAWord)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    frmEmail *w = open();
    w->AddressTo(QStringLiteral("ann@home.test"), QStringLiteral("Ann Able"), QStringLiteral("1"));
    w->lblSelectTo_Click();
    auto *chooser =
        qobject_cast<frmEmailRecipients *>(ui::Forms::find(QStringLiteral("frmEmailRecipients")));
    ASSERT_NE(chooser, nullptr);
    chooser->cmdRemoveAll_Click();
    auto *sender = w->findChild<mail::SmtpSender *>();
    ASSERT_NE(sender, nullptr);
    QStringList during;
    QObject::connect(sender, &mail::SmtpSender::status, w, [&] {
        if (!during.isEmpty())
            return;
        script->answer(ui::vbOK);
        chooser->cmdOK->click();
        const ui::ShownDialog &box = script->shown().last();
        during << box.title << box.text << w->ToFriendly->toPlainText() << w->strIDs();
    });
    const int before = int(script->shown().size());
    script->answer(ui::vbOK);
    w->cmdSend->click();
    EXPECT_EQ(script->pending(), 0);
    ASSERT_EQ(script->shown().size(), before + 2);
    EXPECT_EQ(script->shown().last().text, Sent);
    EXPECT_EQ(during, (QStringList{QStringLiteral("Choose Recipients"),
                                   QStringLiteral("The Send Email window is sending its message. "
                                                  "Please choose recipients once it has gone."),
                                   QStringLiteral("Ann Able (ann@home.test)"),
                                   QStringLiteral("1")}));
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.messages().first().to, QStringList{"ann@home.test"});
}

// Without the centre's address no message goes ("Email Setup Incomplete"); an address
// longer than 254 characters, as the centre's, typed into Cc or handed in by a person's
// window, is named by its start ("Invalid Email Address"). The window stays as it was and
// the server hears of none of them.
TEST_F(EmailWindowTest, NoCentreAddressOrATooLongOneIsRefused)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    useServer(server);
    const QString tooLong = QStringLiteral("b").repeated(245) + QStringLiteral("@home.test");
    const QString named = QLatin1Char('"') + tooLong.left(57) + QStringLiteral("...\"");
    enum Place { NoSender, BlankSender, LongSender, LongCc, LongTo };
    const struct
    {
        Place place;
        const char *title;
        QString start;
    } cases[] = {
        {NoSender, "Email Setup Incomplete",
         QStringLiteral("The centre's email address has not been configured. You will not be "
                        "able to send email.\r\nPlease enter it in the Centre Details tab of "
                        "the Global Settings window.")},
        {BlankSender, "Email Setup Incomplete", QStringLiteral("The centre's email address has")},
        {LongSender, "Invalid Email Address",
         QStringLiteral("The centre's email address ") + named +
             QStringLiteral(" is longer than 254 characters, which an address cannot be. Please "
                            "correct it in the Global Settings window.")},
        {LongCc, "Invalid Email Address",
         QStringLiteral("The email address ") + named +
             QStringLiteral(" is longer than 254 characters, which an address cannot be. The "
                            "message has not been sent.")},
        {LongTo, "Invalid Email Address", QStringLiteral("The email address ") + named},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.place);
        setSetting(CentreSettingIds::Email, c.place == NoSender      ? QString()
                                            : c.place == BlankSender ? QStringLiteral("  ")
                                            : c.place == LongSender
                                                ? tooLong
                                                : QStringLiteral("office@swim.test"));
        frmEmail *w = open();
        w->txtCc->setText(c.place == LongCc ? QStringLiteral("coach@club.test; ") + tooLong
                                            : QStringLiteral("coach@club.test"));
        if (c.place == LongTo)
            w->AddressTo(tooLong, QStringLiteral("Ann Able"), QStringLiteral("1"));
        const QString said = send(w);
        EXPECT_EQ(script->shown().last().title, QLatin1String(c.title));
        EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
        EXPECT_TRUE(said.startsWith(c.start)) << qPrintable(said);
        EXPECT_EQ(w->lstStatus->count(), 0);
        EXPECT_TRUE(w->cmdSend->isEnabled());
        EXPECT_TRUE(w->isVisible());
        w->unload();
    }
    EXPECT_TRUE(server.messages().isEmpty());
}

} // namespace
