#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace mail {

// The port on which a server speaks TLS from the first byte.
constexpr int ImplicitTlsPort = 465;

// One address of a message with the name shown beside it in its header (none when the
// name is empty). The two travel together, so that no name can slip onto another's
// address.
struct Mailbox
{
    QString address;
    QString name;
    bool operator==(const Mailbox &) const = default;
};

// What one message is made of. The attachment list is a single text whose paths are
// separated by ";" (blanks around a path do not count); a path holding a ";" stands in
// double quotes (pathEntry).
struct MailItems
{
    QString server;
    int port = 25;
    bool implicitTls = false; // TLS from the first byte; always so on ImplicitTlsPort
    QString fromAddress;
    QString fromName;
    QList<Mailbox> recipients; // To
    QList<Mailbox> copies;     // Cc
    QStringList blindCopies;   // in the envelope only, never in a header
    QString subject;
    QString body;
    QString attachments; // file paths, each as pathEntry writes it
    bool html = false;
    int priority = 3; // 1 high, 3 normal, 5 low
    bool receipt = false; // asks for a return receipt
    QString userName; // a log-in only when set
    QString password;
};

// The entries of a ";" list, each without its surrounding blanks, empty ones left out.
QStringList splitList(const QString &list);
// The addresses of a ";" list (a text typed into a box), each beside the name at its
// place in the names list (splitNames); empty addresses left out.
QList<Mailbox> mailboxes(const QString &addresses, const QString &names = {});

// A display name as an entry of a names list: as it is, or in double quotes (a "\" before
// each '"' and "\" inside) when it holds a ";" or starts with a '"', so that a ";" of the
// name does not end it and the names stay beside their addresses.
QString nameEntry(const QString &name);
// The entries of a names list in their places (empty ones kept), each without its
// surrounding blanks and quotes: the n-th belongs to the n-th address.
QStringList splitNames(const QString &names);

// A file's path as an entry of an attachment list, written as nameEntry writes a name:
// a ";" of the path (a folder or a file named so) does not end it.
QString pathEntry(const QString &path);
// The paths of an attachment list, each without its surrounding blanks and quotes (as
// splitNames reads them), empty ones left out.
QStringList splitPaths(const QString &list);

// Whether an address may go into the SMTP envelope and a header: it holds no control
// character (a line break would end the command or header line it is written in) and no
// "<" or ">" (which would end the "<address>" around it).
bool isSafeAddress(const QString &address);

// The most bytes an address may have (UTF-8, without the blanks around it): an SMTP path
// is at most 256 bytes with its "<" and ">".
constexpr int MaxAddressBytes = 254;

// What keeps an address from being sent: it is empty (the blanks around it do not count),
// it is not safe (isSafeAddress), or it is longer than MaxAddressBytes.
enum class AddressFault { None, Empty, Unsafe, TooLong };
AddressFault addressFault(const QString &address);

// The first address of the items that cannot be sent, as it was given, and its fault:
// the sender's (which must not be empty), then those of the recipients, the copies and
// the blind copies (of which empty ones are left out of the message, never sent).
struct BadAddress
{
    QString address;
    AddressFault fault = AddressFault::None;
    bool sender = false; // the items' fromAddress
    explicit operator bool() const { return fault != AddressFault::None; }
};
BadAddress badAddress(const MailItems &items);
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
// base64 under its file name. Throws std::runtime_error naming a file that cannot be read,
// or the open data file (os::isOpenDataFile), which is refused without being opened.
QByteArray buildMessage(const MailItems &items, const QDateTime &date);

} // namespace mail
