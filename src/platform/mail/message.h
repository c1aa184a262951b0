#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace mail {

// What one message is made of. The address, name and attachment lists are single texts
// whose entries are separated by ";" (blanks around an entry do not count); the n-th
// name belongs to the n-th address.
// The port on which a server speaks TLS from the first byte.
constexpr int ImplicitTlsPort = 465;

struct MailItems
{
    QString server;
    int port = 25;
    bool implicitTls = false; // TLS from the first byte; always so on ImplicitTlsPort
    QString fromAddress;
    QString fromName;
    QString recipients;
    QString recipientNames;
    QString copies;
    QString copyNames;
    QString blindCopies; // in the envelope only, never in a header
    QString subject;
    QString body;
    QString attachments; // file paths
    bool html = false;
    int priority = 3; // 1 high, 3 normal, 5 low
    bool receipt = false; // asks for a return receipt
    QString userName; // a log-in only when set
    QString password;
};

// The entries of a ";" list, each without its surrounding blanks, empty ones left out.
QStringList splitList(const QString &list);

// An address as a header shows it: "name <address>" (the address alone without a name),
// the name quoted when it holds a character that would end it (a "," or ";", say) and
// encoded when it is not ASCII.
QByteArray headerAddress(const QString &address, const QString &name);

// A header value as it is written: unchanged when it is printable ASCII, otherwise as
// encoded words (UTF-8, base64), folded onto lines of their own.
QByteArray headerText(const QString &text);

// Everything a message is sent to, in the order To, Cc, blind copies.
QStringList envelopeRecipients(const MailItems &items);

// The whole message, lines ending in CR LF: headers, the body and each attachment in
// base64 under its file name. Throws std::runtime_error naming a file that cannot be read.
QByteArray buildMessage(const MailItems &items, const QDateTime &date);

} // namespace mail
