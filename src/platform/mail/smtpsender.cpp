#include "smtpsender.h"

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

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Runs the transfer; gives the explanation of a failure, or the empty text.
QString transfer(Transfer &t, const MailItems &items, const QStringList &to)
{
    CURL *curl = curl_easy_init();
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
        recipients = curl_slist_append(recipients, ("<" + address.toUtf8() + ">").constData());
    const QByteArray user = items.userName.toUtf8();
    const QByteArray password = items.password.toUtf8();
    const QByteArray trusted = trustedFile().toLocal8Bit();

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(t.data.size()));
    if (!implicitTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trusted.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, trusted.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(connectLimit.load()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(totalLimit.load()));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, transferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugData);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &t);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &t);

    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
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
    return errors[0] ? QString::fromUtf8(errors) : QString::fromUtf8(curl_easy_strerror(result));
}

} // namespace

SmtpSender::SmtpSender(QObject *parent)
    : QObject(parent)
{
    initialiseOnce();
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
