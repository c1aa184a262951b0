#include "smtpserver.h"

#include "processwait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace ovix::test {

namespace {

// The build's tests/support, found upwards from the test executable's folder.
QString supportFolder()
{
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (dir.exists(QStringLiteral("support/smtpserver.py")))
            return dir.filePath(QStringLiteral("support"));
    } while (dir.cdUp());
    return {};
}

QJsonObject readJson(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &e : v.toArray())
        out << e.toString();
    return out;
}

} // namespace

QString SmtpServer::certificateFile()
{
    return supportFolder() + QStringLiteral("/smtpserver-cert.pem");
}

SmtpServer::SmtpServer()
    : SmtpServer(Options())
{
}

SmtpServer::SmtpServer(const Options &options)
{
    QStringList args{supportFolder() + QStringLiteral("/smtpserver.py"), QStringLiteral("--dir"),
                     m_dir.path()};
    for (const QString &r : options.refused)
        args << QStringLiteral("--refuse") << r;
    if (options.tls != Tls::None) {
        args << QStringLiteral("--tls")
             << (options.tls == Tls::StartTls ? QStringLiteral("starttls")
                                              : QStringLiteral("implicit"))
             << QStringLiteral("--cert") << certificateFile() << QStringLiteral("--key")
             << supportFolder() + QStringLiteral("/smtpserver-key.pem");
    }
    if (!options.user.isEmpty())
        args << QStringLiteral("--user") << options.user << QStringLiteral("--password")
             << options.password;
    if (options.holdReply)
        args << QStringLiteral("--hold-reply");
    if (options.holdData)
        args << QStringLiteral("--hold-data");
    // The system's own interpreter, which Debian's python3-aiosmtpd belongs to.
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    const QDeadlineTimer deadline(ovix::test::ProcessWaitMs);
    QByteArray line;
    while (!deadline.hasExpired()) {
        if (m_process.canReadLine()) {
            line = m_process.readLine().trimmed();
            if (line.startsWith("READY "))
                break;
            continue;
        }
        if (m_process.state() == QProcess::NotRunning ||
            !m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    if (line.startsWith("READY ")) {
        m_port = line.mid(6).toInt();
        return;
    }
    m_error = QStringLiteral("the test SMTP server did not start (it needs /usr/bin/python3 with "
                             "the Debian package python3-aiosmtpd): ") +
              QString::fromUtf8(m_process.readAllStandardError());
}

SmtpServer::~SmtpServer()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

QList<SmtpServer::Received> SmtpServer::messages() const
{
    QList<Received> out;
    for (int n = 1;; ++n) {
        const QString folder = m_dir.file(QString::number(n));
        if (!QDir(folder).exists())
            break;
        Received r;
        r.folder = folder;
        const QJsonObject envelope = readJson(folder + QStringLiteral("/envelope.json"));
        r.from = envelope.value(QStringLiteral("from")).toString();
        r.to = strings(envelope.value(QStringLiteral("to")));
        r.login = envelope.value(QStringLiteral("login")).toString();
        const QJsonObject summary = readJson(folder + QStringLiteral("/summary.json"));
        r.headers = summary.value(QStringLiteral("headers")).toObject();
        r.bodyType = summary.value(QStringLiteral("bodyType")).toString();
        r.body = summary.value(QStringLiteral("body")).toString();
        r.attachments = strings(summary.value(QStringLiteral("attachments")));
        r.raw = readAll(folder + QStringLiteral("/message.eml"));
        out << r;
    }
    return out;
}

QByteArray SmtpServer::Received::attachment(const QString &name) const
{
    return readAll(folder + QStringLiteral("/attachments/") + name);
}

QStringList hostileAddresses()
{
    return {QStringLiteral("ann@home.test\rDATA"), QStringLiteral("ann@home.test\nDATA"),
            QStringLiteral("ann@home.test>\r\nDATA\r\nSubject: forged\r\n\r\nForged.\r\n.\r\nQUIT"),
            QStringLiteral("ann@home.test\r\nRCPT TO:<evil@evil.test>"),
            QStringLiteral("<ann@home.test"), QStringLiteral("ann@home.test>")};
}

} // namespace ovix::test
