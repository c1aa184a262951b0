#pragma once

#include "tempdir.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ovix::test {

// A real SMTP server on 127.0.0.1 for the mail tests: smtpserver.py beside this file,
// run by the system's own python3 on Debian's python3-aiosmtpd. It keeps every message
// it accepts in a folder (see smtpserver.py); it is stopped when the object goes.
class SmtpServer
{
public:
    enum class Tls { None, StartTls, Implicit };
    struct Options
    {
        Tls tls = Tls::None;
        QStringList refused;   // recipients answered with 550
        QString user;          // a log-in is asked for when set
        QString password;
        bool holdReply = false; // takes a message's end and never answers it
        bool holdData = false; // DATA is never answered: a send stays under way until stopped
    };

    SmtpServer();
    explicit SmtpServer(const Options &options);
    ~SmtpServer();

    // Empty when the server listens; otherwise why it did not start.
    QString error() const { return m_error; }
    int port() const { return m_port; }
    // The certificate the server shows (self-signed, for 127.0.0.1 and localhost).
    static QString certificateFile();

    // One received message: its envelope, its headers read back, its body text and its
    // attachments (names and decoded contents).
    struct Received
    {
        QString from;
        QStringList to;
        QString login;
        QJsonObject headers; // names in lower case
        QString bodyType;
        QString body;
        QStringList attachments;
        QString folder;
        QByteArray raw;
        QByteArray attachment(const QString &name) const;
    };
    // Every message received so far, in order.
    QList<Received> messages() const;

private:
    TempDir m_dir;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};

// Texts an address could carry into a mail conversation: a CR, an LF, CR LF with a
// whole message or another command after it, and the angle brackets around an address.
// Each would end the command, header line or "<address>" it is written in.
QStringList hostileAddresses();

} // namespace ovix::test
