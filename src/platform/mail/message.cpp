/*
 * Turns a MailItems into MIME message text and works out which addresses it goes to. List texts
 * are split into entries first, with places kept so that a name stays with its address.
 * buildMessage then writes the headers through headerAddress and headerText, and the body and
 * attachments through base64Lines. Blind copies appear only in the result of envelopeRecipients.
 * Neither of those two calls badAddress, so a caller that wants faulty addresses caught has to run
 * it first. The functions share no changing state, but each build draws fresh random identifiers.
 */
#include "message.h"

#include "platform/os/datafileguard.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>
#include <stdexcept>

namespace mail {

namespace {

const QByteArray CrLf("\r\n");

// True for an empty text. Tabs and line breaks fail, so a name or subject holding one is encoded
// and never reaches a header line raw.
bool isPrintableAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// The raw pieces of a ";" list, blanks trimmed, empty ones kept (so that names stay
// beside their addresses).
QStringList pieces(const QString &list)
{
    QStringList out = list.split(QLatin1Char(';'));
    for (QString &p : out)
        p = p.trimmed();
    return out;
}

// Base64 in lines of 76 characters, each ending in CR LF.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Two bytes of line end for each full line and two for a short last one: 100 encoded
    // characters make lines of 76 and 24, 104 bytes in all. Empty data gives no line.
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + CrLf;
    return out;
}

// Encoded words of at most 75 characters each, never splitting a character.
QList<QByteArray> encodedWords(const QString &text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    const auto flush = [&] {
        if (!chunk.isEmpty())
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString one(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            one += text.at(++i);
        // A character is measured whole before it is added, so a word may stop short of the limit:
        // thirty "é" of 2 bytes each give a word of 22 (44 bytes) and one of 8.
        const QByteArray utf8 = one.toUtf8();
        // 45 bytes make 60 base64 characters, 72 with the word's frame.
        if (chunk.size() + utf8.size() > 45)
            flush();
        chunk += utf8;
    }
    flush();
    return words;
}

QByteArray header(const char *name, const QByteArray &value)
{
    return QByteArray(name) + ": " + value + CrLf;
}

// One address to a line; the blank after each line break marks the next line as a continuation of
// the same header. The result is empty when no entry has an address, and buildMessage then leaves
// the header out.
QByteArray addressList(const QList<Mailbox> &boxes)
{
    QList<QByteArray> out;
    for (const Mailbox &box : boxes) {
        const QString address = box.address.trimmed();
        if (!address.isEmpty())
            out << headerAddress(address, box.name.trimmed());
    }
    return out.join("," + CrLf + " ");
}

// Base64 has no "_" in its alphabet, so no line of an encoded part can be taken for this mark.
QByteArray boundary()
{
    return "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);
}

// The backslashes are doubled before the quotes are escaped; the other way round, those added for
// the quotes would be doubled too. Names beyond printable ASCII take the percent-encoded form:
// "é.txt" becomes name*=UTF-8''%C3%A9.txt.
QByteArray fileParameter(const char *name, const QString &fileName)
{
    if (isPrintableAscii(fileName)) {
        QString quoted = fileName;
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QByteArray(name) + "=\"" + quoted.toLatin1() + '"';
    }
    return QByteArray(name) + "*=UTF-8''" + fileName.toUtf8().toPercentEncoding();
}

} // namespace

QStringList splitList(const QString &list)
{
    QStringList out = pieces(list);
    out.removeAll(QString());
    return out;
}

// Both lists are walked by place before empty addresses are dropped: "a;;c" with "Ann;;Cy" gives a
// with Ann and c with Cy. A names list that is too short leaves the remaining names empty.
QList<Mailbox> mailboxes(const QString &addresses, const QString &names)
{
    const QStringList a = pieces(addresses);
    const QStringList n = splitNames(names);
    QList<Mailbox> out;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!a.at(i).isEmpty())
            out.append({a.at(i), n.value(i)});
    }
    return out;
}

QString nameEntry(const QString &name)
{
    // The blanks are trimmed for this test because splitNames skips them before it looks for an
    // opening quote.
    if (!name.contains(QLatin1Char(';')) && !name.trimmed().startsWith(QLatin1Char('"')))
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString pathEntry(const QString &path)
{
    // A backslash is an escape only inside quotes: C:\a stays as it is, while C:\a;b is written
    // "C:\\a;b", and splitPaths gives both back unchanged.
    return nameEntry(path);
}

QStringList splitPaths(const QString &list)
{
    QStringList out = splitNames(list);
    out.removeAll(QString());
    return out;
}

// Scans entry by entry and yields at least one, even for an empty text; a ";" at the end adds an
// empty last entry. Text between a closing quote and the next ";" is joined to the entry: "a;b"
// c;d gives a;b c and d.
QStringList splitNames(const QString &names)
{
    QStringList out;
    const qsizetype n = names.size();
    qsizetype i = 0;
    while (true) {
        while (i < n && names.at(i).isSpace())
            ++i;
        QString entry;
        if (i < n && names.at(i) == QLatin1Char('"')) {
            // A quoted name runs to its closing quote; a quote never closed is plain text.
            QString inner;
            qsizetype j = i + 1;
            bool closed = false;
            for (; j < n; ++j) {
                const QChar c = names.at(j);
                if (c == QLatin1Char('\\') && j + 1 < n) {
                    inner += names.at(++j);
                } else if (c == QLatin1Char('"')) {
                    closed = true;
                    ++j;
                    break;
                } else {
                    inner += c;
                }
            }
            // Without a closing quote i still stands on the opening one, so the entry is read
            // again as plain text and ends at its first ";": "a;b yields "a and b.
            if (closed) {
                entry = inner;
                i = j;
            }
        }
        // The search starts behind a closed quote, so a ";" inside it is passed over.
        qsizetype end = names.indexOf(QLatin1Char(';'), i);
        if (end < 0)
            end = n;
        entry += names.mid(i, end - i);
        out << entry.trimmed();
        if (end >= n)
            break;
        i = end + 1;
    }
    return out;
}

bool isSafeAddress(const QString &address)
{
    for (QChar c : address) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('<') ||
            c == QLatin1Char('>'))
            return false;
    }
    return true;
}

// Safety is judged on the address as given, so a line break at its end is a fault even though
// trimming would remove it. Length counts bytes, not characters: 130 "é" are 260 bytes and too
// long.
AddressFault addressFault(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return AddressFault::Empty;
    if (!isSafeAddress(address))
        return AddressFault::Unsafe;
    if (trimmed.toUtf8().size() > MaxAddressBytes)
        return AddressFault::TooLong;
    return AddressFault::None;
}

BadAddress badAddress(const MailItems &items)
{
    // The sender is tested directly, so an empty one is a fault here; the lists go through check,
    // which lets empty entries pass.
    if (const AddressFault fault = addressFault(items.fromAddress); fault != AddressFault::None)
        return {items.fromAddress, fault, true};
    // An empty entry of a list goes nowhere: it is no fault.
    const auto check = [](const QString &address) {
        const AddressFault fault = addressFault(address);
        return fault == AddressFault::Empty ? AddressFault::None : fault;
    };
    for (const QList<Mailbox> *list : {&items.recipients, &items.copies}) {
        for (const Mailbox &box : *list) {
            if (const AddressFault fault = check(box.address); fault != AddressFault::None)
                return {box.address, fault, false};
        }
    }
    for (const QString &address : items.blindCopies) {
        if (const AddressFault fault = check(address); fault != AddressFault::None)
            return {address, fault, false};
    }
    return {};
}

// For display only: a backslash already in the text is not escaped, so the result cannot be turned
// back reliably.
QString visibleText(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c.category() != QChar::Other_Control)
            out += c;
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return out;
}

QByteArray headerText(const QString &text)
{
    // Plain text is not folded here, so a long one is encoded as well to get short lines: 901
    // ASCII characters become 21 words, the last holding a single character.
    if (isPrintableAscii(text) && text.size() <= 900)
        return text.toLatin1();
    // Readers drop the white space between neighbouring encoded words, so folding adds no blanks
    // to the text.
    return encodedWords(text).join(CrLf + " ");
}

QByteArray headerAddress(const QString &address, const QString &name)
{
    if (name.isEmpty())
        return address.toUtf8();
    const QByteArray angle = "<" + address.toUtf8() + ">";
    if (!isPrintableAscii(name))
        return encodedWords(name).join(CrLf + " ") + " " + angle;
    // A blank is not among these: Ann Lee is written bare, while Lee, Ann gets quotes, as its
    // comma would otherwise separate two addresses.
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    bool plain = true;
    for (QChar c : name) {
        if (specials.contains(c))
            plain = false;
    }
    if (plain)
        return name.toLatin1() + " " + angle;
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return "\"" + quoted.toLatin1() + "\" " + angle;
}

// Trims and drops empty entries as addressList does. Duplicates stay: an address in both To and Cc
// is listed twice.
QStringList envelopeRecipients(const MailItems &items)
{
    QStringList out;
    for (const QList<Mailbox> *list : {&items.recipients, &items.copies}) {
        for (const Mailbox &box : *list)
            out << box.address.trimmed();
    }
    for (const QString &address : items.blindCopies)
        out << address.trimmed();
    out.removeAll(QString());
    return out;
}

QByteArray buildMessage(const MailItems &items, const QDateTime &date)
{
    QByteArray out;
    out += header("Date", date.toString(Qt::RFC2822Date).toLatin1());
    out += header("From", headerAddress(items.fromAddress, items.fromName));
    const QByteArray to = addressList(items.recipients);
    if (!to.isEmpty())
        out += header("To", to);
    const QByteArray cc = addressList(items.copies);
    if (!cc.isEmpty())
        out += header("Cc", cc);
    out += header("Subject", headerText(items.subject));
    // What follows the last "@", or the whole address when it has none; "localhost" stands in when
    // nothing is left.
    const QByteArray domain = items.fromAddress.section(QLatin1Char('@'), -1).toUtf8();
    out += header("Message-ID", "<" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) +
                                    "@" + (domain.isEmpty() ? QByteArray("localhost") : domain) +
                                    ">");
    out += header("MIME-Version", "1.0");
    out += header("X-Priority", QByteArray::number(items.priority));
    if (items.receipt)
        out += header("Disposition-Notification-To",
                      headerAddress(items.fromAddress, items.fromName));

    // The part carries its own headers and the blank line that ends them. It can therefore finish
    // the message's header block when there are no attachments, or follow a boundary line when
    // there are.
    const QByteArray bodyPart =
        header("Content-Type", items.html ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8") +
        header("Content-Transfer-Encoding", "base64") + CrLf + base64Lines(items.body.toUtf8());

    const QStringList files = splitPaths(items.attachments);
    if (files.isEmpty())
        return out + bodyPart;

    const QByteArray mark = boundary();
    out += header("Content-Type", "multipart/mixed; boundary=\"" + mark + "\"");
    // The sentence stands before the first boundary, where MIME readers ignore it.
    out += CrLf + "This is a message in MIME format." + CrLf;
    out += "--" + mark + CrLf + bodyPart;
    const QMimeDatabase types;
    for (const QString &path : files) {
        // The data file is read by the data engine alone: a descriptor of our own, closed
        // again, would let go of the locks the process holds on it.
        if (os::isOpenDataFile(path))
            throw std::runtime_error(
                QStringLiteral("The attachment \"%1\" is the data file in use and cannot be "
                               "attached.")
                    .arg(path)
                    .toStdString());
        QFile file(os::checkedPath(path));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                QStringLiteral("The attachment \"%1\" cannot be read.").arg(path).toStdString());
        const QString name = QFileInfo(path).fileName();
        // The type is taken from the file name alone, without looking at the content.
        const QByteArray type =
            types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
        out += "--" + mark + CrLf;
        out += header("Content-Type", type + "; " + fileParameter("name", name));
        out += header("Content-Transfer-Encoding", "base64");
        out += header("Content-Disposition", "attachment; " + fileParameter("filename", name));
        // The whole file is held in memory. Its last line ends in CR LF, so the next boundary
        // starts on a line of its own, as it must.
        out += CrLf + base64Lines(file.readAll());
    }
    // The "--" after the mark tells the reader that no further part follows.
    out += "--" + mark + "--" + CrLf;
    return out;
}

} // namespace mail
