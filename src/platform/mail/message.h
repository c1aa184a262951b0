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

// A display name as an entry of a names list: as it is, or in double quotes (a "\" before
// each '"' and "\" inside) when it holds a ";" or starts with a '"', so that a ";" of the
// name does not end it and the names stay beside their addresses.
QString nameEntry(const QString &name);
// The entries of a names list in their places (empty ones kept), each without its
// surrounding blanks and quotes: the n-th belongs to the n-th address.
QStringList splitNames(const QString &names);

// Whether an address may go into the SMTP envelope and a header: it holds no control
// character (a line break would end the command or header line it is written in) and no
// "<" or ">" (which would end the "<address>" around it).
bool isSafeAddress(const QString &address);
// The first address of the items that is not safe, as it stands in its list: the
// sender's, then those of the recipients, the copies and the blind copies; empty when
// every one is safe.
QString unsafeAddress(const MailItems &items);
// A text as a message may show it: each control character written as an escape ("\r",
// "\n", "\t", "\x07"), the rest as it is.
QString visibleText(const QString &text);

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
