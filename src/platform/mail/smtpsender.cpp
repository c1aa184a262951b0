#include "smtpsender.h"

#include "curllibrary.h"
#include "platform/os/systemlibrary.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace mail {

namespace {

// The functions of libcurl a send calls, taken from the library at the first send (its
// typed calls are a macro of curl's header when compiled with optimisation, hence names of
// their own here).
struct Curl
{
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

Curl &curlCalls()
{
    static Curl functions;
    return functions;
}

os::SystemLibrary &curlLibrary()
{
    using L = os::SystemLibrary;
    Curl &c = curlCalls();
    static L library(OVIXIAN_CURL_LIBRARY, {L::function("curl_global_init", c.global_init),
                                            L::function("curl_easy_init", c.easy_init),
                                            L::function("curl_easy_setopt", c.easy_setopt),
                                            L::function("curl_easy_perform", c.easy_perform),
                                            L::function("curl_easy_cleanup", c.easy_cleanup),
                                            L::function("curl_easy_strerror", c.easy_strerror),
                                            L::function("curl_slist_append", c.slist_append),
                                            L::function("curl_slist_free_all", c.slist_free_all)});
    return library;
}

std::atomic<int> connectLimit{30};
std::atomic<int> totalLimit{600};
std::atomic<int> afterStopLimit{30};

// Where a send stands, for a stop: while Sending, a stop abandons it (Stopped); once the
// message's end has gone (HandedOver), the server's answer is waited for.
enum SendState : int { Sending, Stopped, HandedOver };

QString &trustedFile()
{
    static QString file;
    return file;
}

// One attempt's state, shared by the worker thread (which alone writes it while the
// transfer runs) and the caller's thread (which reads it once the worker has ended).
struct Transfer
{
    SmtpSender *sender = nullptr;
    QByteArray data;
    qsizetype sent = 0;
    int lastPercent = -1;
    QByteArray partialLine;
    QString refusal; // the server's last reply of refusal (4xx, 5xx)
    std::atomic<int> *state = nullptr; // shared with SmtpSender::stop
    bool stopped = false;              // the transfer was abandoned on a stop
    // The connection's sockets, so that a wait for an answer that does not come can be
    // cut from the caller's thread; a socket is closed only under the lock.
    std::mutex socketLock;
    std::vector<curl_socket_t> sockets;
    bool unanswered = false; // cut after a stop: no answer came in time (under the lock)
};

curl_socket_t openSocket(void *user, curlsocktype, curl_sockaddr *address)
{
    auto *t = static_cast<Transfer *>(user);
    const curl_socket_t s = ::socket(address->family, address->socktype, address->protocol);
    if (s != CURL_SOCKET_BAD) {
        const std::lock_guard lock(t->socketLock);
        t->sockets.push_back(s);
    }
    return s;
}

int closeSocket(void *user, curl_socket_t s)
{
    auto *t = static_cast<Transfer *>(user);
    const std::lock_guard lock(t->socketLock);
    t->sockets.erase(std::remove(t->sockets.begin(), t->sockets.end(), s), t->sockets.end());
    return ::close(s);
}

// Ends a wait for the server once a stop has waited long enough: the connection is shut,
// so that libcurl's wait (for the answer to the message's end, or to its farewell after
// an abandoned message) ends at once with an error.
void cutConnection(Transfer &t, bool messageHandedOver)
{
    const std::lock_guard lock(t.socketLock);
    t.unanswered = messageHandedOver;
    for (curl_socket_t s : t.sockets)
        ::shutdown(s, SHUT_RDWR);
}

// Raises a signal on the sender's own thread, after what was posted before.
template <class F> void post(Transfer *t, F f)
{
    QMetaObject::invokeMethod(t->sender, std::move(f), Qt::QueuedConnection);
}

size_t readMessage(char *buffer, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const qsizetype n = std::min<qsizetype>(qsizetype(size * count), t->data.size() - t->sent);
    // The message's last piece (after which libcurl sends the line that ends it) goes
    // only when no stop came first; a stop after it finds the message's end gone.
    if (t->sent + n == t->data.size()) {
        int sending = Sending;
        if (!t->state->compare_exchange_strong(sending, HandedOver) && sending == Stopped)
            return CURL_READFUNC_ABORT;
    }
    memcpy(buffer, t->data.constData() + t->sent, size_t(n));
    t->sent += n;
    return size_t(n);
}

int transferInfo(void *user, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow)
{
    auto *t = static_cast<Transfer *>(user);
    // A stop abandons the message while its end has not been handed over: the server
    // never takes a message whose end it has not had. Once it has, the reply is waited
    // for, so that what is told of the message is what became of it.
    if (t->state->load() == Stopped)
        return 1;
    if (upTotal <= 0)
        return 0;
    const int percent = int(upNow * 100 / upTotal);
    if (percent != t->lastPercent) {
        t->lastPercent = percent;
        SmtpSender *s = t->sender;
        post(t, [s, percent] { emit s->progress(percent); });
    }
    return 0;
}

// Only what the server says (CURLINFO_HEADER_IN) is reported, line by line; what this
// side sends, the log-in among it, and libcurl's own notes are dropped here.
int debugData(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto *t = static_cast<Transfer *>(user);
    t->partialLine.append(data, qsizetype(size));
    qsizetype end;
    while ((end = t->partialLine.indexOf('\n')) >= 0) {
        QByteArray line = t->partialLine.left(end);
        t->partialLine.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(QLatin1Char('4')) || text.startsWith(QLatin1Char('5')))
            t->refusal = text;
        SmtpSender *s = t->sender;
        post(t, [s, text] { emit s->status(text); });
    }
    return 0;
}

// libcurl loaded and set up, once for the program; else why it cannot be.
QString loadCurl()
{
    os::SystemLibrary &library = curlLibrary();
    if (!library.load())
        return QStringLiteral("Mail cannot be sent: the library that sends it (%1) could not be "
                              "loaded.\r\n%2")
            .arg(QString::fromLocal8Bit(library.file()), library.failure());
    static std::once_flag once;
    std::call_once(once, [] { curlCalls().global_init(CURL_GLOBAL_DEFAULT); });
    return {};
}

// Runs the transfer; gives the explanation of a failure, or the empty text.
QString transfer(Transfer &t, const MailItems &items, const QStringList &to)
{
    if (const QString failure = loadCurl(); !failure.isEmpty())
        return failure;
    const Curl &lib = curlCalls();
    CURL *curl = lib.easy_init();
    if (!curl)
        return QStringLiteral("The mail transfer could not be started.");
    char errors[CURL_ERROR_SIZE] = {};
    QString host = items.server.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const bool implicitTls = items.implicitTls || items.port == ImplicitTlsPort;
    const QByteArray url = (implicitTls ? QByteArray("smtps://") : QByteArray("smtp://")) +
                           host.toUtf8() + ":" + QByteArray::number(items.port);
    const QByteArray from = "<" + items.fromAddress.trimmed().toUtf8() + ">";
    curl_slist *recipients = nullptr;
    for (const QString &address : to)
        recipients = lib.slist_append(recipients, ("<" + address.toUtf8() + ">").constData());
    const QByteArray user = items.userName.toUtf8();
    const QByteArray password = items.password.toUtf8();
    const QByteArray trusted = trustedFile().toLocal8Bit();

    lib.easy_setopt(curl, CURLOPT_URL, url.constData());
    lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    lib.easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    lib.easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    lib.easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    lib.easy_setopt(curl, CURLOPT_READDATA, &t);
    lib.easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(t.data.size()));
    if (!implicitTls)
        lib.easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trusted.isEmpty())
        lib.easy_setopt(curl, CURLOPT_CAINFO, trusted.constData());
    if (!user.isEmpty()) {
        lib.easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        lib.easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(connectLimit.load()));
    lib.easy_setopt(curl, CURLOPT_TIMEOUT, long(totalLimit.load()));
    lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, transferInfo);
    lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    lib.easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    lib.easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugData);
    lib.easy_setopt(curl, CURLOPT_DEBUGDATA, &t);
    lib.easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    lib.easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &t);
    lib.easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
    lib.easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &t);

    const CURLcode result = lib.easy_perform(curl);
    lib.slist_free_all(recipients);
    lib.easy_cleanup(curl);
    if (result == CURLE_OK)
        return {};
    {
        const std::lock_guard lock(t.socketLock);
        if (t.unanswered)
            return QStringLiteral("The mail server did not answer within %1 seconds after the "
                                  "send was stopped, so it is not known whether it took the "
                                  "message. Please check with a recipient before sending it "
                                  "again.")
                .arg(afterStopLimit.load());
    }
    // Stopped before the message's end went, however the conversation then ended.
    if (result == CURLE_ABORTED_BY_CALLBACK || t.state->load() == Stopped) {
        t.stopped = true;
        return QStringLiteral("The send was stopped.");
    }
    // A refusal is told in the server's own words.
    if (!t.refusal.isEmpty())
        return t.refusal;
    return errors[0] ? QString::fromUtf8(errors) : QString::fromUtf8(lib.easy_strerror(result));
}

} // namespace

bool isServerName(const QString &server)
{
    QString host = server.trimmed();
    if (host.isEmpty() || host.toUtf8().size() > 253)
        return false;
    const bool bracketed = host.startsWith(QLatin1Char('['));
    if (bracketed) {
        if (!host.endsWith(QLatin1Char(']')))
            return false;
        host = host.mid(1, host.size() - 2);
    }
    if (bracketed || host.contains(QLatin1Char(':'))) {
        // IPv6: hexadecimal groups between ":" (at least two), an IPv4 tail allowed.
        if (host.count(QLatin1Char(':')) < 2)
            return false;
        for (const QChar c : std::as_const(host)) {
            const char16_t u = c.unicode();
            const bool hex =
                (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
            if (!hex && u != u':' && u != u'.')
                return false;
        }
        return true;
    }
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    for (const QStringView label : QStringView(host).split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > 63)
            return false;
        for (const QChar c : label) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
                return false;
        }
    }
    return true;
}

SmtpSender::SmtpSender(QObject *parent)
    : QObject(parent)
{}

os::SystemLibrary &SmtpSender::library()
{
    return curlLibrary();
}

void SmtpSender::setTimeLimits(int connectSeconds, int totalSeconds, int afterStopSeconds)
{
    connectLimit = connectSeconds;
    totalLimit = totalSeconds;
    afterStopLimit = afterStopSeconds;
}

int SmtpSender::afterStopSeconds()
{
    return afterStopLimit;
}

void SmtpSender::setTrustedCertificates(const QString &pemFile)
{
    trustedFile() = pemFile;
}

void SmtpSender::stop()
{
    if (!m_sending)
        return;
    int sending = Sending;
    m_state.compare_exchange_strong(sending, Stopped);
    // However the server behaves, a stopped send ends within the limit.
    if (m_answerWait && !m_answerWait->isActive())
        m_answerWait->start(afterStopLimit.load() * 1000);
}

bool SmtpSender::awaitingReply() const
{
    return m_sending && m_state.load() == HandedOver;
}

void SmtpSender::send(const MailItems &items)
{
    if (m_sending)
        return;
    Transfer t;
    t.sender = this;
    t.state = &m_state;
    QString explanation;
    // An address is written into the conversation as it is: one that could end its line
    // or its "<...>", or that is longer than a path may be, never goes; nor a message
    // without a sender.
    if (const BadAddress bad = badAddress(items)) {
        const QString shown = visibleText(bad.address).trimmed();
        switch (bad.fault) {
        case AddressFault::Empty: explanation = QStringLiteral("No sender address is set."); break;
        case AddressFault::TooLong:
            explanation = QStringLiteral("The address \"%1\" cannot be used: it is longer than "
                                         "%2 characters.")
                              .arg(shown)
                              .arg(MaxAddressBytes);
            break;
        case AddressFault::Unsafe:
        case AddressFault::None:
            explanation = QStringLiteral("The address \"%1\" cannot be used: it holds a line "
                                         "break, another control character or an angle bracket.")
                              .arg(shown);
            break;
        }
    } else if (items.server.trimmed().isEmpty()) {
        explanation = QStringLiteral("No outgoing mail server is set.");
    } else if (!isServerName(items.server)) {
        explanation = QStringLiteral("The outgoing mail server \"%1\" is not a server name or "
                                     "an IP address.")
                          .arg(visibleText(items.server.trimmed()));
    }
    if (explanation.isEmpty()) {
        try {
            t.data = buildMessage(items, QDateTime::currentDateTime());
        } catch (const std::exception &e) {
            explanation = QString::fromStdString(e.what());
        }
    }
    const QStringList to = envelopeRecipients(items);
    if (explanation.isEmpty() && to.isEmpty())
        explanation = QStringLiteral("The message has no recipient.");
    if (!explanation.isEmpty()) {
        emit failed(explanation);
        return;
    }

    m_sending = true;
    m_state = Sending;
    QTimer answerWait;
    answerWait.setSingleShot(true);
    // Never sooner than the limit told to the user (a coarse timer may end 5 % early).
    answerWait.setTimerType(Qt::PreciseTimer);
    connect(&answerWait, &QTimer::timeout, this,
            [this, &t] { cutConnection(t, m_state.load() == HandedOver); });
    m_answerWait = &answerWait;
    QEventLoop wait;
    std::thread worker([&] {
        explanation = transfer(t, items, to);
        QEventLoop *loop = &wait;
        post(&t, [loop] { loop->quit(); });
    });
    wait.exec();
    worker.join();
    m_answerWait = nullptr;
    m_sending = false;
    m_state = Sending;
    if (t.stopped)
        emit stopped();
    else if (explanation.isEmpty())
        emit succeeded();
    else
        emit failed(explanation);
}

} // namespace mail
