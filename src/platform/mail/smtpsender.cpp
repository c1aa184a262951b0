#include "smtpsender.h"

#include <QDateTime>
#include <QEventLoop>
#include <curl/curl.h>
#include <atomic>
#include <mutex>
#include <thread>

namespace mail {

namespace {

std::atomic<int> connectLimit{30};
std::atomic<int> totalLimit{600};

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
    const std::atomic<bool> *stop = nullptr; // set by SmtpSender::stop
    bool stopped = false;                    // the transfer was abandoned on a stop
};

// Raises a signal on the sender's own thread, after what was posted before.
template <class F> void post(Transfer *t, F f)
{
    QMetaObject::invokeMethod(t->sender, std::move(f), Qt::QueuedConnection);
}

size_t readMessage(char *buffer, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const qsizetype n = std::min<qsizetype>(qsizetype(size * count), t->data.size() - t->sent);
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
    if (t->stop->load() && t->sent < t->data.size())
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

    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (result == CURLE_OK)
        return {};
    if (result == CURLE_ABORTED_BY_CALLBACK) {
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

void SmtpSender::setTimeLimits(int connectSeconds, int totalSeconds)
{
    connectLimit = connectSeconds;
    totalLimit = totalSeconds;
}

void SmtpSender::setTrustedCertificates(const QString &pemFile)
{
    trustedFile() = pemFile;
}

void SmtpSender::stop()
{
    if (m_sending)
        m_stop = true;
}

void SmtpSender::send(const MailItems &items)
{
    if (m_sending)
        return;
    Transfer t;
    t.sender = this;
    t.stop = &m_stop;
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
    m_stop = false;
    QEventLoop wait;
    std::thread worker([&] {
        explanation = transfer(t, items, to);
        QEventLoop *loop = &wait;
        post(&t, [loop] { loop->quit(); });
    });
    wait.exec();
    worker.join();
    m_sending = false;
    m_stop = false;
    if (t.stopped)
        emit stopped();
    else if (explanation.isEmpty())
        emit succeeded();
    else
        emit failed(explanation);
}

} // namespace mail
