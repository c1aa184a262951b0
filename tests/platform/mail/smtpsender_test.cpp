// The SMTP sender against a real SMTP server on 127.0.0.1: what goes into the envelope
// and the headers, the body and attachments as they arrive, TLS both ways, the log-in,
// a refused recipient and a server that never answers.
#include "platform/mail/smtpsender.h"
#include "support/smtpserver.h"
#include "support/tempdir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using ovix::test::SmtpServer;

// What one send raised, in order.
struct Outcome
{
    QStringList events; // "progress", "status", "failed", "succeeded" as raised
    QList<int> percents;
    QStringList statusLines;
    QString failure;
    bool succeeded = false;
};

Outcome send(const mail::MailItems &items)
{
    mail::SmtpSender sender;
    Outcome o;
    QObject::connect(&sender, &mail::SmtpSender::progress, [&o](int p) {
        o.events << QStringLiteral("progress");
        o.percents << p;
    });
    QObject::connect(&sender, &mail::SmtpSender::status, [&o](const QString &line) {
        o.events << QStringLiteral("status");
        o.statusLines << line;
    });
    QObject::connect(&sender, &mail::SmtpSender::failed, [&o](const QString &why) {
        o.events << QStringLiteral("failed");
        o.failure = why;
    });
    QObject::connect(&sender, &mail::SmtpSender::succeeded, [&o] {
        o.events << QStringLiteral("succeeded");
        o.succeeded = true;
    });
    sender.send(items);
    return o;
}

class SmtpSenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mail::SmtpSender::setTrustedCertificates(SmtpServer::certificateFile());
    }
    void TearDown() override
    {
        mail::SmtpSender::setTrustedCertificates({});
        mail::SmtpSender::setTimeLimits(30, 600);
    }
    static mail::MailItems items(const SmtpServer &server)
    {
        mail::MailItems m;
        m.server = QStringLiteral("127.0.0.1");
        m.port = server.port();
        m.fromAddress = QStringLiteral("office@swim.test");
        m.fromName = QStringLiteral("Swim School");
        m.recipients = {{QStringLiteral("ann@home.test"), {}}};
        m.subject = QStringLiteral("Lessons");
        m.body = QStringLiteral("See you.");
        return m;
    }
    ovix::test::TempDir dir;
};

// To, Cc and blind copies all reach the envelope; no blind copy shows in any header;
// names with "," and ";" and outside ASCII read back as given; the HTML body, the
// priority and the return-receipt request arrive; the attachments decode back byte
// for byte under their names, quotes and backslashes included. Progress runs up to 100
// before the success.
TEST_F(SmtpSenderTest, TheMessageArrivesAsGiven)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    mail::MailItems m = items(server);
    m.recipients = {{QStringLiteral("ann@home.test"), QStringLiteral("Smith, Ann")},
                    {QStringLiteral(" bob@home.test "), QStringLiteral("Zoë Ünal")},
                    {QString(), QStringLiteral("Nobody")}};
    m.copies = {{QStringLiteral("coach@club.test"), QStringLiteral("Coach")}};
    m.blindCopies = {QStringLiteral("hidden@secret.test"), QStringLiteral(" ")};
    m.fromName = QStringLiteral("Swim; School");
    m.subject = QStringLiteral("Größe O'Brien; <b>&amp; #1");
    m.body = QStringLiteral("<p>Line one</p><br />Zoë");
    m.html = true;
    m.priority = 1;
    m.receipt = true;

    QByteArray binary(70000, Qt::Uninitialized);
    for (char &c : binary)
        c = char(QRandomGenerator::global()->bounded(256));
    const struct
    {
        QString name;
        QByteArray content;
    } files[] = {{QStringLiteral("report page.htm"), "<html>\r\nx\n</html>"},
                 {QStringLiteral("photo.jpg"), binary},
                 {QStringLiteral("Übersicht.txt"), QByteArray("no final line break")},
                 {QStringLiteral("Say \"hi\" \\ #1 <b>&.htm"), QByteArray("<b>&</b>")}};
    QStringList paths;
    for (const auto &f : files)
        paths << dir.write(f.name, f.content);
    m.attachments = QStringLiteral(" ") + paths.join(QLatin1Char(';')) + QStringLiteral(" ");

    const Outcome o = send(m);
    ASSERT_TRUE(o.succeeded) << qPrintable(o.failure);
    EXPECT_EQ(o.events.last(), QStringLiteral("succeeded"));
    ASSERT_FALSE(o.percents.isEmpty());
    EXPECT_EQ(o.percents.last(), 100);
    EXPECT_TRUE(std::is_sorted(o.percents.begin(), o.percents.end()));

    const auto received = server.messages();
    ASSERT_EQ(received.size(), 1);
    const auto &r = received.first();
    EXPECT_EQ(r.from, QStringLiteral("office@swim.test"));
    EXPECT_EQ(r.to, (QStringList{"ann@home.test", "bob@home.test", "coach@club.test",
                                 "hidden@secret.test"}));
    EXPECT_FALSE(r.raw.contains("hidden@secret.test"));
    EXPECT_FALSE(r.headers.contains(QStringLiteral("bcc")));
    EXPECT_EQ(r.headers.value("to").toString(),
              QStringLiteral("\"Smith, Ann\" <ann@home.test>, Zoë Ünal <bob@home.test>"));
    EXPECT_EQ(r.headers.value("cc").toString(), QStringLiteral("Coach <coach@club.test>"));
    EXPECT_EQ(r.headers.value("from").toString(),
              QStringLiteral("\"Swim; School\" <office@swim.test>"));
    EXPECT_EQ(r.headers.value("subject").toString(), m.subject);
    EXPECT_EQ(r.headers.value("x-priority").toString(), QStringLiteral("1"));
    EXPECT_EQ(r.headers.value("disposition-notification-to").toString(),
              QStringLiteral("\"Swim; School\" <office@swim.test>"));
    EXPECT_EQ(r.bodyType, QStringLiteral("text/html"));
    EXPECT_EQ(r.body, m.body);
    ASSERT_EQ(r.attachments.size(), qsizetype(std::size(files)));
    for (qsizetype i = 0; i < r.attachments.size(); ++i) {
        EXPECT_EQ(r.attachments.at(i), files[i].name);
        EXPECT_EQ(r.attachment(files[i].name), files[i].content) << qPrintable(files[i].name);
    }
}

// A plain message at normal priority without a receipt request carries neither header
// value of the other case; the text keeps its line breaks.
TEST_F(SmtpSenderTest, APlainMessageAtNormalPriority)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    mail::MailItems m = items(server);
    m.body = QStringLiteral("Line one\r\nLine two");
    m.priority = 3;
    const Outcome o = send(m);
    ASSERT_TRUE(o.succeeded) << qPrintable(o.failure);
    const auto r = server.messages().value(0);
    EXPECT_EQ(r.bodyType, QStringLiteral("text/plain"));
    EXPECT_EQ(r.body, m.body);
    EXPECT_EQ(r.headers.value("x-priority").toString(), QStringLiteral("3"));
    EXPECT_FALSE(r.headers.contains(QStringLiteral("disposition-notification-to")));
    EXPECT_TRUE(r.attachments.isEmpty());
}

// STARTTLS when the server offers it and TLS from the first byte, each with a log-in:
// the message arrives, the server saw the user's name, and neither the password nor
// anything that carries it reaches a status line. A certificate nobody trusts fails.
TEST_F(SmtpSenderTest, TlsAndLogIn)
{
    const QString password = QStringLiteral("pa55-Secret!");
    const struct
    {
        const char *name;
        SmtpServer::Tls tls;
        bool implicit;
    } cases[] = {{"STARTTLS", SmtpServer::Tls::StartTls, false},
                 {"implicit TLS", SmtpServer::Tls::Implicit, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server({c.tls, {}, QStringLiteral("office"), password});
        ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
        mail::MailItems m = items(server);
        m.implicitTls = c.implicit;
        m.userName = QStringLiteral("office");
        m.password = password;
        const Outcome o = send(m);
        ASSERT_TRUE(o.succeeded) << qPrintable(o.failure);
        ASSERT_EQ(server.messages().size(), 1);
        EXPECT_EQ(server.messages().first().login, QStringLiteral("office"));
        const QByteArray plain = QByteArray("\0office\0", 8) + password.toUtf8();
        for (const QString &line : o.statusLines) {
            EXPECT_FALSE(line.contains(password)) << qPrintable(line);
            EXPECT_FALSE(line.contains(QString::fromLatin1(plain.toBase64())));
            EXPECT_FALSE(line.contains(QString::fromLatin1(password.toUtf8().toBase64())));
        }
        EXPECT_TRUE(o.statusLines.contains(QStringLiteral("220 Ready to start TLS")) ||
                    c.implicit);
        EXPECT_TRUE(std::any_of(o.statusLines.begin(), o.statusLines.end(),
                                [](const QString &l) { return l.startsWith("235"); }));

        // A wrong password: the server's refusal, still without the password typed.
        m.password = QStringLiteral("wrong-") + password;
        const Outcome refused = send(m);
        EXPECT_FALSE(refused.succeeded);
        EXPECT_TRUE(refused.failure.startsWith(QStringLiteral("535"))) << qPrintable(refused.failure);
        EXPECT_FALSE(refused.failure.contains(password));
        for (const QString &line : refused.statusLines)
            EXPECT_FALSE(line.contains(password));

        // The system's certificates do not vouch for the test server's own.
        mail::SmtpSender::setTrustedCertificates({});
        m.password = password;
        const Outcome untrusted = send(m);
        EXPECT_FALSE(untrusted.succeeded);
        EXPECT_EQ(server.messages().size(), 1);
        mail::SmtpSender::setTrustedCertificates(SmtpServer::certificateFile());
    }
}

// A recipient the server refuses ends the attempt with the server's own words; nothing
// is delivered, and failed is the last thing raised.
TEST_F(SmtpSenderTest, ARefusedRecipientFails)
{
    SmtpServer server({SmtpServer::Tls::None, {QStringLiteral("gone@home.test")}, {}, {}});
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    mail::MailItems m = items(server);
    m.copies = {{QStringLiteral("gone@home.test"), {}}};
    const Outcome o = send(m);
    EXPECT_FALSE(o.succeeded);
    EXPECT_EQ(o.events.last(), QStringLiteral("failed"));
    EXPECT_EQ(o.failure,
              QStringLiteral("550 5.1.1 <gone@home.test>: Recipient address rejected: no such user"));
    EXPECT_TRUE(o.statusLines.contains(o.failure));
    EXPECT_TRUE(server.messages().isEmpty());
}

// A server that takes the connection and never says a word: the attempt ends at the
// limit on the whole send, with a failure.
TEST_F(SmtpSenderTest, ASilentServerEndsAtTheLimit)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    mail::SmtpSender::setTimeLimits(5, 2);
    mail::MailItems m;
    m.server = QStringLiteral("127.0.0.1");
    m.port = silent.serverPort();
    m.fromAddress = QStringLiteral("office@swim.test");
    m.recipients = {{QStringLiteral("ann@home.test"), {}}};
    QElapsedTimer clock;
    clock.start();
    const Outcome o = send(m);
    EXPECT_FALSE(o.succeeded);
    EXPECT_FALSE(o.failure.isEmpty());
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 15000);
}

// An attachment that cannot be read fails before anything is sent, naming the file.
TEST_F(SmtpSenderTest, AnUnreadableAttachmentFailsFirst)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    mail::MailItems m = items(server);
    m.attachments = dir.file(QStringLiteral("gone.pdf"));
    const Outcome o = send(m);
    EXPECT_EQ(o.events, QStringList{QStringLiteral("failed")});
    EXPECT_TRUE(o.failure.contains(m.attachments)) << qPrintable(o.failure);
    EXPECT_TRUE(server.messages().isEmpty());
}

// A hostile sender, recipient, copy or blind copy fails before anything is sent, naming
// the address with its control characters written out; so does a send without a server.
// The server never hears of any of them.
TEST_F(SmtpSenderTest, AnUnsafeAddressOrNoServerSendsNothing)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    enum Place { From, To, Cc, Blind };
    for (const Place place : {From, To, Cc, Blind}) {
        for (const QString &hostile : ovix::test::hostileAddresses()) {
            SCOPED_TRACE(std::to_string(place) + ": " + mail::visibleText(hostile).toStdString());
            mail::MailItems m = items(server);
            m.copies = {{QStringLiteral("coach@club.test"), {}}};
            switch (place) {
            case From: m.fromAddress = hostile; break;
            case To: m.recipients.append({hostile, QStringLiteral("Ann Able")}); break;
            case Cc: m.copies.append({hostile, {}}); break;
            case Blind: m.blindCopies = {QStringLiteral("b@home.test"), hostile}; break;
            }
            const Outcome o = send(m);
            EXPECT_EQ(o.events, QStringList{QStringLiteral("failed")});
            EXPECT_TRUE(o.failure.contains(QLatin1Char('"') + mail::visibleText(hostile).trimmed() +
                                           QLatin1Char('"')))
                << qPrintable(o.failure);
        }
    }
    mail::MailItems m = items(server);
    m.server = QStringLiteral(" ");
    const Outcome o = send(m);
    EXPECT_EQ(o.events, QStringList{QStringLiteral("failed")});
    EXPECT_EQ(o.failure, QStringLiteral("No outgoing mail server is set."));
    EXPECT_TRUE(server.messages().isEmpty());

    // The same message with plain addresses goes: the server was there to be reached.
    EXPECT_TRUE(send(items(server)).succeeded);
    EXPECT_EQ(server.messages().size(), 1);
}

// A server setting becomes the transfer's address as it is: one that holds more than a
// host (a user before "@", a path, a port) would be taken for another address, so it fails
// before anything is sent, named. Here each such setting still leads to the test's server,
// which hears nothing of any of them.
TEST_F(SmtpSenderTest, AServerSettingThatIsNoServerNameSendsNothing)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    for (const QString &setting : {QStringLiteral("office@127.0.0.1"),
                                   QStringLiteral("127.0.0.1/relay"), QStringLiteral("127.0.0.1#b"),
                                   QStringLiteral("127.0.0.1?x"), QStringLiteral(" 127.0.0.1 x")}) {
        SCOPED_TRACE(setting.toStdString());
        mail::MailItems m = items(server);
        m.server = setting;
        const Outcome o = send(m);
        EXPECT_EQ(o.events, QStringList{QStringLiteral("failed")});
        EXPECT_EQ(o.failure, QStringLiteral("The outgoing mail server \"") + setting.trimmed() +
                                 QStringLiteral("\" is not a server name or an IP address."));
    }
    EXPECT_TRUE(server.messages().isEmpty());
    mail::MailItems m = items(server);
    m.server = QStringLiteral(" 127.0.0.1 ");
    EXPECT_TRUE(send(m).succeeded);
}

TEST(MailServer, WhatIsAServerName)
{
    const struct
    {
        const char *server;
        bool name;
    } cases[] = {
        {"127.0.0.1", true},
        {"localhost", true},
        {"smtp.example.com", true},
        {" smtp.example.com ", true},
        {"smtp.example.com.", true},
        {"mail_relay.office-1.local", true},
        {"[::1]", true},
        {"fe80::1", true},
        {"[::ffff:192.0.2.1]", true},
        {"smtp.b\xc3\xbc"
         "cher.example",
         true},
        {"", false},
        {"  ", false},
        {"smtp <b>&;#\"q'", false},
        {"user@smtp.example.com", false},
        {"smtp.example.com/x", false},
        {"smtp.example.com:2525", false},
        {"smtp.example.com:", false},
        {"beef:25", false},
        {"[::1", false},
        {"[smtp.example.com]", false},
        {"smtp..example.com", false},
        {".example.com", false},
        {"smtp.example.com\r\nRCPT", false},
        {"smtp\texample", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(mail::isServerName(QString::fromUtf8(c.server)), c.name);
    }
    const QString label = QStringLiteral("a").repeated(63);
    EXPECT_TRUE(mail::isServerName(label + QStringLiteral(".example")));
    EXPECT_FALSE(mail::isServerName(label + QStringLiteral("a.example")));
    EXPECT_FALSE(mail::isServerName(QStringList(5, label).join(QLatin1Char('.'))));
}

// What keeps an address from being sent, in one table: nothing but blanks, a control
// character or an angle bracket, more than 254 bytes (letters of several bytes counted as
// their bytes).
TEST(MailAddress, FaultsOfAnAddress)
{
    const QString local = QStringLiteral("a").repeated(240);
    const struct
    {
        QString address;
        mail::AddressFault fault;
    } cases[] = {
        {QStringLiteral("ann@home.test"), mail::AddressFault::None},
        {QStringLiteral(" ann@home.test "), mail::AddressFault::None},
        {QString(), mail::AddressFault::Empty},
        {QStringLiteral("  "), mail::AddressFault::Empty},
        {QStringLiteral("ann@home.test\r\nDATA"), mail::AddressFault::Unsafe},
        {QStringLiteral("<ann@home.test"), mail::AddressFault::Unsafe},
        {local + QStringLiteral("@home.test1234"), mail::AddressFault::None}, // 254
        {QStringLiteral(" ") + local + QStringLiteral("@home.test1234 "), mail::AddressFault::None},
        {local + QStringLiteral("@home.test12345"), mail::AddressFault::TooLong}, // 255
        {local.left(239) + QStringLiteral("ü@home.test1234"),
         mail::AddressFault::TooLong}, // 254 letters
    };
    for (const auto &c : cases)
        EXPECT_EQ(mail::addressFault(c.address), c.fault) << qPrintable(c.address);
}

// A message without a sender address, or with an address longer than a path may be in
// any place, fails before anything is sent; empty entries of the lists go nowhere and
// are no fault.
TEST_F(SmtpSenderTest, NoSenderOrATooLongAddressSendsNothing)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    const QString tooLong = QStringLiteral("a").repeated(250) + QStringLiteral("@home.test");
    enum Place { From, To, Cc, Blind };
    for (const Place place : {From, To, Cc, Blind}) {
        SCOPED_TRACE(place);
        mail::MailItems m = items(server);
        switch (place) {
        case From: m.fromAddress = tooLong; break;
        case To: m.recipients.append({tooLong, QStringLiteral("Ann Able")}); break;
        case Cc: m.copies.append({tooLong, {}}); break;
        case Blind: m.blindCopies = {QStringLiteral("b@home.test"), tooLong}; break;
        }
        const Outcome o = send(m);
        EXPECT_EQ(o.events, QStringList{QStringLiteral("failed")});
        EXPECT_TRUE(o.failure.contains(QLatin1Char('"') + tooLong + QLatin1Char('"')))
            << qPrintable(o.failure);
    }
    for (const QString &sender : {QString(), QStringLiteral(" ")}) {
        mail::MailItems m = items(server);
        m.fromAddress = sender;
        const Outcome o = send(m);
        EXPECT_EQ(o.events, QStringList{QStringLiteral("failed")});
        EXPECT_EQ(o.failure, QStringLiteral("No sender address is set."));
    }
    EXPECT_TRUE(server.messages().isEmpty());

    mail::MailItems m = items(server);
    m.copies = {{QStringLiteral(" "), QStringLiteral("Nobody")}};
    m.blindCopies = {QString()};
    EXPECT_TRUE(send(m).succeeded);
    EXPECT_EQ(server.messages().size(), 1);
}

// A stop while the server has not yet had the message's end abandons the conversation:
// whether the server had said nothing yet or the message was on its way, the send ends
// with "stopped" alone, the server keeps nothing, and the next send of the same sender
// goes as usual.
TEST_F(SmtpSenderTest, AStopBeforeTheMessagesEndKeepsNothing)
{
    mail::SmtpSender::setTimeLimits(60, 60);
    {
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        mail::SmtpSender sender;
        QStringList events;
        QObject::connect(&silent, &QTcpServer::newConnection, &sender, [&] { sender.stop(); });
        QObject::connect(&sender, &mail::SmtpSender::failed, [&] { events << "failed"; });
        QObject::connect(&sender, &mail::SmtpSender::succeeded, [&] { events << "succeeded"; });
        QObject::connect(&sender, &mail::SmtpSender::stopped, [&] { events << "stopped"; });
        mail::MailItems m;
        m.server = QStringLiteral("127.0.0.1");
        m.port = silent.serverPort();
        m.fromAddress = QStringLiteral("office@swim.test");
        m.recipients = {{QStringLiteral("ann@home.test"), {}}};
        QElapsedTimer clock;
        clock.start();
        sender.send(m);
        EXPECT_EQ(events, QStringList{"stopped"});
        EXPECT_LT(clock.elapsed(), 30000);
    }

    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    mail::SmtpSender sender;
    QStringList events;
    bool stopOnTheWay = true;
    // Stopped once the message is on its way: 8 MB go in many pieces.
    QObject::connect(&sender, &mail::SmtpSender::progress, [&](int percent) {
        if (stopOnTheWay && percent > 0 && percent < 50)
            sender.stop();
    });
    QObject::connect(&sender, &mail::SmtpSender::failed, [&] { events << "failed"; });
    QObject::connect(&sender, &mail::SmtpSender::succeeded, [&] { events << "succeeded"; });
    QObject::connect(&sender, &mail::SmtpSender::stopped, [&] { events << "stopped"; });
    mail::MailItems m = items(server);
    m.attachments = dir.write(QStringLiteral("big.bin"), QByteArray(8 << 20, 'x'));
    sender.send(m);
    EXPECT_EQ(events, QStringList{"stopped"});

    // Nothing of the stop lasts: asked for again between sends, it changes nothing.
    sender.stop();
    stopOnTheWay = false;
    m.attachments.clear();
    sender.send(m);
    EXPECT_EQ(events, (QStringList{"stopped", "succeeded"}));
    const auto received = server.messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received.first().attachments.isEmpty());
}

// A stop once the message's end has gone waits for the server's answer, but no longer
// than its own limit: a server that takes the end and never answers ends the send at
// that limit (long before the whole send's), with a failure saying the message's fate
// is not known.
TEST_F(SmtpSenderTest, AStopAfterTheMessagesEndWaitsForTheAnswerNoLongerThanItsLimit)
{
    SmtpServer::Options stalls;
    stalls.holdReply = true;
    SmtpServer server(stalls);
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    mail::SmtpSender::setTimeLimits(10, 40, 2);
    mail::SmtpSender sender;
    QStringList events;
    QString failure;
    bool awaiting = false;
    QElapsedTimer sinceStop;
    // Stopped as soon as the message's end has gone.
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!sender.awaitingReply() || sinceStop.isValid())
            return;
        sender.stop();
        sinceStop.start();
        awaiting = sender.awaitingReply();
    });
    look.start();
    QObject::connect(&sender, &mail::SmtpSender::failed, [&](const QString &why) {
        events << "failed";
        failure = why;
    });
    QObject::connect(&sender, &mail::SmtpSender::succeeded, [&] { events << "succeeded"; });
    QObject::connect(&sender, &mail::SmtpSender::stopped, [&] { events << "stopped"; });
    sender.send(items(server));
    ASSERT_TRUE(sinceStop.isValid());
    EXPECT_TRUE(awaiting);
    EXPECT_GE(sinceStop.elapsed(), 1900);
    EXPECT_LT(sinceStop.elapsed(), 15000);
    EXPECT_EQ(events, QStringList{"failed"});
    EXPECT_EQ(failure, QStringLiteral("The mail server did not answer within 2 seconds after the "
                                      "send was stopped, so it is not known whether it took the "
                                      "message. Please check with a recipient before sending it "
                                      "again."));
    EXPECT_FALSE(sender.awaitingReply());
}

// Each name stays beside its own address: one holding ";" or ",", one starting with a
// quote and holding a "\" read back as given. A names list typed beside an addresses
// list (the Cc box's) keeps a ";" of a name in the quotes of its entry.
TEST_F(SmtpSenderTest, NamesStayWithTheirAddresses)
{
    SmtpServer server;
    ASSERT_TRUE(server.error().isEmpty()) << qPrintable(server.error());
    const QList<mail::Mailbox> boxes = {
        {QStringLiteral("lee@home.test"), QStringLiteral("Lee; Jr Aa")},
        {QStringLiteral("bob@home.test"), QStringLiteral("\"Bud\" O\\Neil")},
        {QStringLiteral("cy@home.test"), QStringLiteral("Cole, Cy")}};
    mail::MailItems m = items(server);
    m.recipients = boxes;
    const Outcome o = send(m);
    ASSERT_TRUE(o.succeeded) << qPrintable(o.failure);
    EXPECT_EQ(server.messages().value(0).headers.value("to").toString(),
              QStringLiteral("\"Lee; Jr Aa\" <lee@home.test>, \"\\\"Bud\\\" O\\\\Neil\" "
                             "<bob@home.test>, \"Cole, Cy\" <cy@home.test>"));

    QStringList entries;
    for (const mail::Mailbox &b : boxes)
        entries << mail::nameEntry(b.name);
    EXPECT_EQ(mail::mailboxes(QStringLiteral("lee@home.test;bob@home.test ; cy@home.test;"),
                              entries.join(QStringLiteral("; "))),
              boxes);
}

} // namespace
