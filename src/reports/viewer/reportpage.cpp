#include "reportpage.h"

#include "platform/ui/htmlview.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cstring>

namespace reports {

namespace {

thread_local std::function<void(ReportPage &)> progress;

constexpr qint64 ProgressEveryMs = 100;
// What is gathered before it goes to the file.
constexpr qsizetype OutBytes = 64 * 1024;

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
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw vb::Error(75);
    m_out.reserve(OutBytes + 4096);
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
    take();
}

void ReportPage::line(QLatin1StringView ascii)
{
    const qsizetype size = ascii.size();
    m_line.resize(size + 2);
    char *out = m_line.data();
    std::memcpy(out, ascii.data(), size_t(size));
    out[size] = '\r';
    out[size + 1] = '\n';
    take();
}

void ReportPage::cellLine(QLatin1StringView before, QStringView text, QLatin1StringView after)
{
    // The text escaped straight into the line's buffer: at most six bytes a character
    // ("&quot;"), three for one outside ASCII.
    m_line.resize(before.size() + 6 * text.size() + after.size() + 2);
    char *const start = m_line.data();
    char *out = start;
    std::memcpy(out, before.data(), size_t(before.size()));
    out += before.size();
    const char16_t *in = text.utf16();
    const char16_t *const end = in + text.size();
    for (; in != end; ++in) {
        const char16_t c = *in;
        if (c >= 0x80)
            break;
        switch (c) {
        case '<': std::memcpy(out, "&lt;", 4); out += 4; break;
        case '>': std::memcpy(out, "&gt;", 4); out += 4; break;
        case '&': std::memcpy(out, "&amp;", 5); out += 5; break;
        case '"': std::memcpy(out, "&quot;", 6); out += 6; break;
        default: *out++ = char(c);
        }
    }
    if (in != end) {
        // Past ASCII: the rest as Qt escapes and encodes it (surrogates and all).
        const QByteArray rest =
            QStringView(in, end).toString().toHtmlEscaped().toUtf8();
        const qsizetype at = out - start;
        m_line.resize(at + rest.size() + after.size() + 2);
        out = m_line.data() + at;
        std::memcpy(out, rest.constData(), size_t(rest.size()));
        out += rest.size();
    }
    std::memcpy(out, after.data(), size_t(after.size()));
    out += after.size();
    *out++ = '\r';
    *out++ = '\n';
    m_line.resize(out - m_line.data());
    take(int(std::count(before.begin(), before.end(), '<') +
             std::count(after.begin(), after.end(), '<')));
}

void ReportPage::take(int cellTags)
{
    write(m_line);
    if (m_pending.isEmpty()) {
        if (cellTags >= 0)
            m_planner.addCellLine(m_line, cellTags);
        else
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
    if (index < 0 || index >= parts.size() || !m_file.isOpen())
        return {};
    writeOut();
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
    try {
        writeOut();
    } catch (...) {
        m_file.close();
        m_file.remove();
        throw;
    }
    if (!m_file.flush()) {
        m_file.close();
        m_file.remove();
        throw vb::Error(75);
    }
    const qint64 size = m_file.size();
    m_file.close();
    ui::HtmlView::offerPlan(m_file.fileName(), size, m_partLimit, m_planner.finish());
}

void ReportPage::write(QByteArrayView bytes)
{
    if (!m_file.isOpen())
        throw vb::Error(75);
    m_out.append(bytes);
    if (m_out.size() >= OutBytes)
        writeOut();
}

void ReportPage::writeOut()
{
    if (m_out.isEmpty())
        return;
    if (m_file.write(m_out) != m_out.size())
        throw vb::Error(75);
    // Emptied, its memory kept.
    m_out.truncate(0);
}

QString Html(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    QString text = vb::CStr(value);
    // Most texts hold nothing to escape: they are given back as they are, not copied.
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (u == '<' || u == '>' || u == '&' || u == '"')
            return text.toHtmlEscaped();
    }
    return text;
}

QString FileUrl(const QString &localPath)
{
    // Fully encoded, a URL holds no quote, blank or '#'; '&' is kept by URLs and escaped
    // for the attribute.
    return QUrl::fromLocalFile(localPath).toString(QUrl::FullyEncoded).toHtmlEscaped();
}

} // namespace reports
