#include "reportpage.h"

#include "platform/vb/convert.h"
#include "platform/vb/error.h"

#include <QFileInfo>
#include <QUrl>

namespace reports {

ReportPage::ReportPage(const QString &path)
    : m_file(path)
{
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw vb::Error(vb::err::PathNotFound);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw vb::Error(75);
    write(QByteArrayLiteral("\xEF\xBB\xBF"));
}

ReportPage::~ReportPage()
{
    if (m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    }
}

void ReportPage::line(const QString &text)
{
    write(text.toUtf8() + QByteArrayLiteral("\r\n"));
}

void ReportPage::close()
{
    if (!m_file.isOpen())
        return;
    if (!m_file.flush()) {
        m_file.close();
        m_file.remove();
        throw vb::Error(75);
    }
    m_file.close();
}

void ReportPage::write(const QByteArray &bytes)
{
    if (!m_file.isOpen() || m_file.write(bytes) != bytes.size())
        throw vb::Error(75);
}

QString Html(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    return vb::CStr(value).toHtmlEscaped();
}

QString FileUrl(const QString &localPath)
{
    // Fully encoded, a URL holds no quote, blank or '#'; '&' is kept by URLs and escaped
    // for the attribute.
    return QUrl::fromLocalFile(localPath).toString(QUrl::FullyEncoded).toHtmlEscaped();
}

} // namespace reports
