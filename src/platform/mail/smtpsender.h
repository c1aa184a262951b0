#pragma once

#include "message.h"

#include <QObject>
#include <QString>

#include <atomic>

class QTimer;

namespace os {
class SystemLibrary;
}

namespace mail {

// Whether a server setting (the blanks around it left out) names a host and nothing more,
// so that the transfer's address means what the user typed: a name of letters, digits,
// "-" and "_" in parts joined by "." (a last "." allowed), or an IPv6 address with or
// without its brackets. A blank, "/", "#", "?", "@", a quote or a port after ":" would
// make it another address, or none.
bool isServerName(const QString &server);

// Sends one message at a time over SMTP. send() returns when the attempt is over; the
// transfer runs on a worker thread while the caller's thread waits in a local event
// loop (windows keep painting), and every signal is raised on the caller's thread
// before send() returns: progress and status while the message goes, then failed or
// succeeded. Port 465 speaks TLS from the start; on any other port the connection
// turns to TLS whenever the server offers STARTTLS; the server's certificate is
// verified. A log-in is made only when the items name a user. Only the server's reply
// lines become status lines: nothing this side sends (log-in commands, credentials)
// is ever reported. An address that cannot be sent (badAddress: no sender, one not safe
// or too long), a missing server or one that is not a server name (isServerName), an unreadable
// attachment or no recipient fails before anything is sent; a send asked for while one goes is
// ignored. The mail library is loaded at the first send (library()); one that cannot be loaded
// fails the send, saying so.
class SmtpSender : public QObject
{
    Q_OBJECT
public:
    explicit SmtpSender(QObject *parent = nullptr);

    void send(const MailItems &items);
    bool isSending() const { return m_sending; }
    // Asks the send under way to stop. While the message's end has not gone to the
    // server, the conversation is abandoned (the server keeps nothing of it) and the send
    // ends with stopped() in place of failed() or succeeded(); once it has gone, the
    // server's reply is waited for, no longer than afterStopSeconds() from the stop, and
    // the send ends as it would have, or with failed() saying that no answer came, so
    // that whether the server took the message is not known.
    void stop();
    // The message's end has gone to the server in the send under way: a stop now waits
    // for the server's answer.
    bool awaitingReply() const;

    // The time limits of every send: for connecting, for the whole attempt, and for the
    // wait for the server's answer after a stop.
    static void setTimeLimits(int connectSeconds, int totalSeconds, int afterStopSeconds = 30);
    static int afterStopSeconds();
    // The file of certificates a server's certificate is verified against, in place of
    // the system's bundle; empty for the system's.
    static void setTrustedCertificates(const QString &pemFile);
    // The mail library, loaded at the first send.
    static os::SystemLibrary &library();

signals:
    void progress(int percent);
    void status(const QString &line);
    void failed(const QString &explanation);
    void succeeded();
    void stopped();

private:
    bool m_sending = false;
    std::atomic<int> m_state{0};
    QTimer *m_answerWait = nullptr; // while a send goes
};

} // namespace mail
