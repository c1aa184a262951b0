#include "reportpage.h"

#include "platform/ui/htmlview.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"

#include <QFileInfo>
#include <QUrl>

namespace reports {

namespace {

thread_local std::function<void(ReportPage &)> progress;

constexpr qint64 ProgressEveryMs = 100;

} // namespace

ReportPage::Progress::Progress(std::function<void(ReportPage &)> call)
    : m_previous(std::exchange(progress, std::move(call)))
{}

ReportPage::Progress::~Progress()
{
    progress = std::move(m_previous);
}

ReportPage::ReportPage(const QString &path)
    : m_file(path)
    , m_planner(ui::HtmlView::partLimit())
    , m_partLimit(ui::HtmlView::partLimit())
{
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw vb::Error(vb::err::PathNotFound);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw vb::Error(75);
    m_pending = QByteArrayLiteral("\xEF\xBB\xBF");
    write(m_pending);
    m_sinceProgress.start();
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
    // Into one buffer kept from line to line: a line of ASCII alone (most of them) is
    // copied as it is, without an allocation for each line.
    const qsizetype size = text.size();
    m_line.resize(size + 2);
    char *out = m_line.data();
    const QChar *in = text.constData();
    qsizetype i = 0;
    while (i < size && in[i].unicode() < 0x80) {
        out[i] = char(in[i].unicode());
        ++i;
    }
    if (i < size)
        m_line = text.toUtf8() + QByteArrayLiteral("\r\n");
    else {
        out[size] = '\r';
        out[size + 1] = '\n';
    }
    write(m_line);
    if (m_pending.isEmpty()) {
        m_planner.addLine(m_line);
    } else {
        m_planner.addLine(m_pending + m_line);
        m_pending.clear();
    }
    // The clock read every few lines only: a page writes hundreds of thousands.
    if (progress && (++m_lines & 31) == 0 && m_sinceProgress.elapsed() >= ProgressEveryMs) {
        progress(*this);
        m_sinceProgress.restart();
    }
}

QByteArray ReportPage::partText(int index)
{
    const QList<ui::HtmlPart> &parts = m_planner.finished();
    if (index < 0 || index >= parts.size() || !m_file.isOpen() || !m_file.flush())
        return {};
    const ui::HtmlPart &part = parts.at(index);
    QFile written(m_file.fileName());
    if (!written.open(QIODevice::ReadOnly))
        return {};
    // The head and the part's lines, as the document's own bytes.
    QByteArray html = written.read(part.end);
    if (html.size() != part.end)
        return {};
    return ui::HtmlPartText(html, part);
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
    const qint64 size = m_file.size();
    m_file.close();
    ui::HtmlView::offerPlan(m_file.fileName(), size, m_partLimit, m_planner.finish());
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
