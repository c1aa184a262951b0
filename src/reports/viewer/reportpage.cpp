#include "reportpage.h"

#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/os/wholefile.h"
#include "platform/os/writeaside.h"
#include "platform/ui/htmlview.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

namespace reports {

namespace {

thread_local std::function<void(ReportPage &)> progress;
thread_local qint64 progressEveryMs = 100;
thread_local ReportPage::ShownAtClose *shownAtClose = nullptr;
thread_local ReportPage::FirstPartWithin *firstPartWithin = nullptr;
// The pages written on this thread, the last opened last.
thread_local std::vector<ReportPage *> pagesWritten;
// What is gathered before it goes to the file. Each write has a fixed cost in the file
// system (the file's time of change among it): a page of some megabytes written 64 KB at
// a time took a third of a millisecond more than in 1 MB writes. The buffer's memory is
// touched only as far as it is filled.
constexpr qsizetype OutBytes = 1024 * 1024;

// The bytes that Html writes as they are: ASCII but '<', '>', '&' and '"'.
constexpr auto PlainByte = [] {
    std::array<bool, 256> plain{};
    for (int c = 0; c < 128; ++c)
        plain[size_t(c)] = c != '<' && c != '>' && c != '&' && c != '"';
    return plain;
}();

bool isPlain(unsigned char c)
{
    return PlainByte[c];
}

bool isPlain(char16_t c)
{
    return c < 0x80 && PlainByte[c];
}

// Whether eight bytes are all ASCII that Html writes as they are (no byte has its high bit
// set or is '<', '>', '&' or '"').
constexpr bool plainAsciiBytes(quint64 bytes)
{
    constexpr quint64 Ones = 0x0101010101010101ULL;
    constexpr quint64 Highs = 0x8080808080808080ULL;
    const auto has = [bytes](unsigned char c) {
        const quint64 x = bytes ^ (Ones * c);
        return ((x - Ones) & ~x & Highs) != 0;
    };
    return (bytes & Highs) == 0 && !has('<') && !has('>') && !has('&') && !has('"');
}
static_assert(plainAsciiBytes(0x6867666564636261ULL) && !plainAsciiBytes(0x686766653c636261ULL) &&
              !plainAsciiBytes(0x8867666564636261ULL) && !plainAsciiBytes(0x2267666564636261ULL));

// Bytes copied to `out`, giving the end: the cells' mark-up and most of their texts are
// ten to thirty bytes, which two overlapping moves copy for less than a call to memcpy.
[[gnu::always_inline]] inline char *put(char *out, const char *in, qsizetype n)
{
    if (n > 32) {
        std::memcpy(out, in, size_t(n));
    } else if (n >= 16) {
        std::memcpy(out, in, 16);
        std::memcpy(out + n - 16, in + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = in[i];
    }
    return out + n;
}

// A cell's text as code units, and what is left of it from a character outside ASCII on.
const char16_t *charsOf(QStringView text)
{
    return text.utf16();
}

const unsigned char *charsOf(QUtf8StringView text)
{
    return reinterpret_cast<const unsigned char *>(text.data());
}

QString restOf(const char16_t *in, const char16_t *end)
{
    return QStringView(in, end).toString();
}

QString restOf(const unsigned char *in, const unsigned char *end)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(in), end - in);
}

// A cell's text escaped as Html escapes it into `out` (room for six bytes a code unit made),
// giving the end; `shows` tells whether it holds anything but blanks.
template <typename Text>
char *escapeInto(char *out, Text text, bool &shows)
{
    const auto *in = charsOf(text);
    const auto *const end = in + text.size();
    // Whether the text shows anything but blanks, for the page's plan (most texts show
    // their first character).
    const auto *shown = in;
    while (shown != end && (*shown == ' ' || *shown == '\t' || *shown == '\r' || *shown == '\n'))
        ++shown;
    shows = shown != end;
    if constexpr (sizeof(*in) == 1) {
        // UTF-8: eight bytes at a time while none is to be escaped or past ASCII.
        while (end - in >= 8) {
            quint64 eight;
            std::memcpy(&eight, in, 8);
            if (!plainAsciiBytes(eight))
                break;
            std::memcpy(out, &eight, 8);
            in += 8;
            out += 8;
        }
    }
    for (;;) {
        while (in != end && isPlain(*in))
            *out++ = char(*in++);
        if (in == end || *in >= 0x80)
            break;
        switch (*in) {
        case '<': std::memcpy(out, "&lt;", 4); out += 4; break;
        case '>': std::memcpy(out, "&gt;", 4); out += 4; break;
        case '&': std::memcpy(out, "&amp;", 5); out += 5; break;
        default: std::memcpy(out, "&quot;", 6); out += 6; break;
        }
        ++in;
    }
    if (in != end) {
        // Past ASCII: the rest as Qt escapes and encodes it (surrogates, and UTF-8 that
        // is none, as QString reads them), in the room already made.
        const QByteArray rest = restOf(in, end).toHtmlEscaped().toUtf8();
        std::memcpy(out, rest.constData(), size_t(rest.size()));
        out += rest.size();
    }
    return out;
}

} // namespace

ReportPage::Progress::Progress(std::function<void(ReportPage &)> call)
    : m_previous(std::exchange(progress, std::move(call)))
    , m_previousEvery(progressEveryMs)
{
    progressEveryMs = 100;
}

ReportPage::Progress::~Progress()
{
    progress = std::move(m_previous);
    progressEveryMs = m_previousEvery;
}

void ReportPage::Progress::setEvery(qint64 ms)
{
    progressEveryMs = ms;
}

void ReportPage::Progress::betweenReads()
{
    if (!progress || pagesWritten.empty())
        return;
    ReportPage &page = *pagesWritten.back();
    if (!page.isOpen() || page.m_sinceProgress.elapsed() < progressEveryMs)
        return;
    progress(page);
    page.m_sinceProgress.restart();
}

qint64 ReportPage::Progress::everyMs()
{
    return progress ? progressEveryMs : -1;
}

ReportPage::ShownAtClose::ShownAtClose(const QString &path, Show show)
    : m_previous(std::exchange(shownAtClose, this))
    , m_path(path)
    , m_show(std::move(show))
{}

ReportPage::ShownAtClose::~ShownAtClose()
{
    shownAtClose = m_previous;
    // A first part prepared for a page that was not shown (stopped, failed) goes.
    ui::HtmlView::dropPreparedPart(m_path);
}

ReportPage::FirstPartWithin::FirstPartWithin(const QString &path, qint64 bytes)
    : m_previous(std::exchange(firstPartWithin, this))
    , m_path(path)
    , m_bytes(bytes)
{}

ReportPage::FirstPartWithin::~FirstPartWithin()
{
    firstPartWithin = m_previous;
}

ReportPage::ReportPage(const QString &path)
    : m_file(os::checkedPath(path))
    , m_planner(ui::HtmlView::partLimit())
    , m_partLimit(ui::HtmlView::partLimit())
{
    if (const QString folder = QFileInfo(path).absolutePath(); !QFileInfo(folder).isDir())
        throw vb::FolderNotFound(folder, os::Folders::whyMissing(folder));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw vb::FileNotWritten(m_file);
    m_out.resize(OutBytes + 4096);
    m_buffer = m_out.data();
    m_room = m_out.size();
    m_pending = QByteArrayLiteral("\xEF\xBB\xBF");
    std::memcpy(room(m_pending.size()), m_pending.constData(), size_t(m_pending.size()));
    m_used += m_pending.size();
    for (const FirstPartWithin *within = firstPartWithin; within; within = within->m_previous) {
        if (within->m_path == path) {
            m_planner.endPartWithin(within->m_bytes);
            break;
        }
    }
    m_sinceProgress.start();
    pagesWritten.push_back(this);
}

ReportPage::~ReportPage()
{
    pagesWritten.erase(std::remove(pagesWritten.begin(), pagesWritten.end(), this),
                       pagesWritten.end());
    if (m_file.isOpen()) {
        m_writing.abandon();
        m_file.close();
        m_file.remove();
    }
}

void ReportPage::line(const QString &text)
{
    // Into the bytes to be written: a line of ASCII alone (most of them) is copied as it
    // is, without a buffer of its own.
    const qsizetype size = text.size();
    char *const out = room(size + 2);
    const QChar *in = text.constData();
    qsizetype i = 0;
    while (i < size && in[i].unicode() < 0x80) {
        out[i] = char(in[i].unicode());
        ++i;
    }
    if (i < size) {
        const QByteArray utf8 = text.toUtf8();
        char *const to = room(utf8.size() + 2);
        std::memcpy(to, utf8.constData(), size_t(utf8.size()));
        to[utf8.size()] = '\r';
        to[utf8.size() + 1] = '\n';
        take(utf8.size() + 2);
        return;
    }
    out[size] = '\r';
    out[size + 1] = '\n';
    take(size + 2);
}

void ReportPage::line(QLatin1StringView ascii)
{
    const qsizetype size = ascii.size();
    char *const out = room(size + 2);
    std::memcpy(out, ascii.data(), size_t(size));
    out[size] = '\r';
    out[size + 1] = '\n';
    take(size + 2);
}

void ReportPage::cellLine(const CellMarkup &markup, QStringView text)
{
    escapedCell(markup, text);
}

void ReportPage::cellLine(const CellMarkup &markup, QUtf8StringView text)
{
    escapedCell(markup, text);
}

template <typename Text>
void ReportPage::escapedCell(const CellMarkup &markup, Text text)
{
    const QLatin1StringView before = markup.opening;
    const QLatin1StringView after = markup.closing;
    // The text escaped straight into the bytes to be written: at most six bytes a
    // character ("&quot;"), three for one outside ASCII (or for a byte of UTF-8 that is
    // none, which becomes the replacement character).
    char *const start = room(before.size() + 6 * text.size() + after.size() + 2);
    char *out = put(start, before.data(), before.size());
    bool shows = false;
    out = escapeInto(out, text, shows);
    out = put(out, after.data(), after.size());
    cellWritten(start, out, markup, markup.showsText || shows);
}

void ReportPage::plainCellLine(const CellMarkup &markup, QLatin1StringView text)
{
    plainCellLine(markup, QByteArrayView(text.data(), text.size()));
}

void ReportPage::plainCellLine(const CellMarkup &markup, QByteArrayView text)
{
    const QLatin1StringView before = markup.opening;
    const QLatin1StringView after = markup.closing;
    char *const start = room(before.size() + text.size() + after.size() + 2);
    char *out = put(start, before.data(), before.size());
    out = put(out, text.data(), text.size());
    out = put(out, after.data(), after.size());
    cellWritten(start, out, markup, markup.showsText || !text.isEmpty());
}

void ReportPage::cellWritten(char *start, char *end, const CellMarkup &markup, bool showsText)
{
    if (m_rowAt >= 0) {
        m_used += end - start;
        addToRow({markup.tags, markup.shaded, showsText, 1});
        return;
    }
    *end++ = '\r';
    *end++ = '\n';
    take(end - start, LineKind::Cell, {markup.tags, markup.shaded, showsText});
}

void ReportPage::addToRow(const ui::HtmlPartPlanner::Cell &cells)
{
    m_rowCells.tags += cells.tags;
    m_rowCells.cells += cells.cells;
    m_rowCells.shaded = m_rowCells.shaded && cells.shaded;
    m_rowCells.showsText = m_rowCells.showsText || cells.showsText;
}

void ReportPage::rowLineStart()
{
    if (m_rowAt >= 0)
        throw vb::Error(5); // a row inside a row
    constexpr QLatin1StringView tag("<tr>");
    char *const out = room(tag.size());
    std::memcpy(out, tag.data(), size_t(tag.size()));
    m_rowAt = m_used;
    m_used += tag.size();
    m_rowCells = {0, true, false, 0};
}

void ReportPage::rowLineEnd()
{
    if (m_rowAt < 0)
        throw vb::Error(5);
    constexpr QLatin1StringView tag("</tr>\r\n");
    char *const out = room(tag.size());
    std::memcpy(out, tag.data(), size_t(tag.size()));
    m_used += tag.size();
    const qsizetype size = m_used - m_rowAt;
    m_used = m_rowAt;
    m_rowAt = -1;
    take(size, LineKind::Row, m_rowCells);
}

void ReportPage::rowLine(const RowCell *cells, qsizetype count)
{
    if (m_rowAt >= 0)
        throw vb::Error(5); // a row inside a row
    constexpr QLatin1StringView rowStart("<tr>");
    constexpr QLatin1StringView rowEnd("</tr>\r\n");
    // Room for the whole row at once, each text as long as its escaping may make it.
    qsizetype most = rowStart.size() + rowEnd.size();
    for (qsizetype i = 0; i < count; ++i) {
        const RowCell &c = cells[i];
        most += c.markup->opening.size() + c.markup->closing.size() +
                (c.plain ? 1 : 6) * c.text.size();
    }
    char *const start = room(most);
    char *out = put(start, rowStart.data(), rowStart.size());
    ui::HtmlPartPlanner::Cell row{0, true, false, int(count)};
    for (qsizetype i = 0; i < count; ++i) {
        const RowCell &c = cells[i];
        const CellMarkup &markup = *c.markup;
        out = put(out, markup.opening.data(), markup.opening.size());
        bool shows;
        if (c.plain) {
            out = put(out, c.text.data(), c.text.size());
            shows = !c.text.isEmpty();
        } else {
            out = escapeInto(out, QUtf8StringView(c.text.data(), c.text.size()), shows);
        }
        out = put(out, markup.closing.data(), markup.closing.size());
        row.tags += markup.tags;
        row.shaded = row.shaded && markup.shaded;
        row.showsText = row.showsText || markup.showsText || shows;
    }
    out = put(out, rowEnd.data(), rowEnd.size());
    take(out - start, LineKind::Row, row);
}

void ReportPage::cellsLine(QByteArrayView markup, const ui::HtmlPartPlanner::Cell &cells)
{
    const qsizetype size = markup.size();
    char *const out = room(size + 2);
    put(out, markup.data(), size);
    if (m_rowAt >= 0) {
        m_used += size;
        addToRow(cells);
        return;
    }
    out[size] = '\r';
    out[size + 1] = '\n';
    take(size + 2, LineKind::Cell, cells);
}

void ReportPage::rowStart()
{
    rowTag(QLatin1StringView("<tr>"), LineKind::RowStart);
}

void ReportPage::rowEnd()
{
    rowTag(QLatin1StringView("</tr>"), LineKind::RowEnd);
}

void ReportPage::rowTag(QLatin1StringView tag, LineKind kind)
{
    char *const out = room(tag.size() + 2);
    std::memcpy(out, tag.data(), size_t(tag.size()));
    out[tag.size()] = '\r';
    out[tag.size() + 1] = '\n';
    take(tag.size() + 2, kind);
}

char *ReportPage::makeRoom(qsizetype bytes)
{
    // Nothing more is written to a page once it is closed.
    if (!m_file.isOpen())
        throw vb::Error(75);
    if (m_used + bytes > m_out.size()) {
        // A row being written on one line stays, at the start, until it is whole.
        const qsizetype row = m_rowAt >= 0 ? m_used - m_rowAt : 0;
        m_used -= row;
        const qint64 handed = m_written;
        writeOut();
        if (row > 0) {
            // From the buffer handed to the file (past what goes there), or this one when
            // nothing was handed.
            const char *const from =
                (m_written != handed ? m_spare.constData() : m_out.constData()) + m_rowAt;
            if (m_out.size() < row + bytes)
                m_out.resize(row + bytes);
            std::memmove(m_out.data(), from, size_t(row));
            m_rowAt = 0;
            m_used = row;
        }
        if (m_used + bytes > m_out.size())
            m_out.resize(m_used + bytes);
    }
    m_buffer = m_out.data();
    m_room = m_out.size();
    return m_buffer + m_used;
}

void ReportPage::take(qsizetype size, LineKind kind, const ui::HtmlPartPlanner::Cell &cell)
{
    const QByteArrayView line(m_buffer + m_used, size);
    m_used += size;
    if (m_pending.isEmpty()) {
        switch (kind) {
        case LineKind::Any: m_planner.addLine(line); break;
        case LineKind::Cell: m_planner.addCellLine(line, cell); break;
        case LineKind::RowStart: m_planner.addRowStart(line); break;
        case LineKind::RowEnd: m_planner.addRowEnd(line); break;
        case LineKind::Row: m_planner.addRowLine(line, cell); break;
        }
    } else {
        m_planner.addLine(m_pending + line.toByteArray());
        m_pending.clear();
    }
    bool firstEndedNow = false;
    if (!m_firstEnded && !m_planner.finished().isEmpty()) [[unlikely]] {
        keepFirstPart(m_planner.finished().first());
        firstEndedNow = true;
        // A page to be shown as it closes has its first part's file written meanwhile.
        if (shownAtClose && !m_firstPart.isEmpty() && shownAtClose->m_path == m_file.fileName())
            ui::HtmlView::preparePart(m_file.fileName(), m_firstPart);
    }
    if (m_used >= OutBytes)
        writeOut();
    // The clock read every few lines only: a page writes hundreds of thousands. The line
    // that ends the first part calls at once, whatever the clock: the run shows the part
    // then, not after its next stretch of writing or a statement read before it.
    const bool counted = (++m_lines & 31) == 0;
    if (progress && (firstEndedNow || (counted && m_sinceProgress.elapsed() >= progressEveryMs))) {
        progress(*this);
        m_sinceProgress.restart();
    }
}

void ReportPage::endFirstPartSoon(qint64 rows)
{
    if (!m_firstEnded && m_planner.finished().isEmpty())
        m_planner.endPartSoon(rows);
}

void ReportPage::keepFirstPart(const ui::HtmlPart &part)
{
    m_firstEnded = true;
    // The head starts the file: the part is whole among the bytes gathered only while
    // none has been written.
    if (m_written != 0 || part.headEnd > m_used || part.start < 0 || part.end > m_used ||
        part.start > part.end)
        return;
    m_firstPart = ui::HtmlPartText(QByteArray::fromRawData(m_buffer, m_used), part);
}

QByteArray ReportPage::partText(int index)
{
    const QList<ui::HtmlPart> &parts = m_planner.finished();
    if (index < 0 || index >= parts.size() || !m_file.isOpen())
        return {};
    if (index == 0 && !m_firstPart.isEmpty())
        return m_firstPart;
    writeOut();
    if (!writesDone())
        throw vb::FileNotWritten(m_file);
    // The head and the part's lines, as the document's own bytes.
    return ui::ReadHtmlPart(m_file.fileName(), parts.at(index));
}

void ReportPage::close()
{
    if (!m_file.isOpen())
        return;
    m_room = 0;
    // The plan's last parts end with the page: a first part among them is kept while its
    // bytes are still here.
    QList<ui::HtmlPart> parts = m_planner.finish();
    if (!m_firstEnded && !parts.isEmpty())
        keepFirstPart(parts.first());
    bool written = false;
    const ShownAtClose *shown = shownAtClose;
    const QString path = m_file.fileName();
    if (shown && parts.size() > 1 && !m_firstPart.isEmpty() && shown->m_path == path) {
        // Nothing else touches the file or the bytes gathered until the writer is joined. A
        // thread of its own: one made now starts on a processor that has time, where a
        // thread kept for it and woken now waited behind this one for milliseconds on a
        // busy machine.
        std::thread writer([this, &written] { written = writeLast(); });
        try {
            shown->m_show(path, m_firstPart);
        } catch (...) {
            writer.join();
            m_file.close();
            m_file.remove();
            throw;
        }
        writer.join();
    } else {
        written = writeLast();
    }
    if (!written) {
        const vb::Error failure = vb::FileNotWritten(m_file);
        m_file.close();
        m_file.remove();
        throw failure;
    }
    const qint64 size = m_file.size();
    m_file.close();
    // A page that goes whole offers no first part.
    QByteArray first = parts.size() > 1 ? m_firstPart : QByteArray();
    ui::HtmlView::offerPlan(m_file.fileName(), size, m_partLimit, std::move(parts),
                            std::move(first));
}

void ReportPage::writeOut()
{
    if (m_used == 0)
        return;
    if (!m_file.isOpen())
        throw vb::Error(75);
    if (!writesDone())
        throw vb::FileNotWritten(m_file);
    // What is gathered goes to the file on the writing thread while the page goes on in the
    // other buffer; its result is taken before that buffer is filled again.
    std::swap(m_out, m_spare);
    const char *const bytes = m_spare.constData();
    const qsizetype size = m_used;
    m_writing = os::AsideWrite(
        [this, bytes, size] { return os::writeEvery(m_file, QByteArrayView(bytes, size)); });
    m_written += size;
    m_used = 0;
    if (m_out.size() < OutBytes + 4096)
        m_out.resize(OutBytes + 4096);
    m_buffer = m_out.data();
    m_room = m_out.size();
}

bool ReportPage::writesDone()
{
    return !m_writing.pending() || m_writing.result();
}

bool ReportPage::writeLast()
{
    if (!writesDone())
        return false;
    if (m_used > 0) {
        if (!os::writeEvery(m_file, QByteArrayView(m_out.constData(), m_used)))
            return false;
        m_written += m_used;
        m_used = 0;
    }
    return m_file.flush();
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
    return QUrl::fromLocalFile(os::checkedPath(localPath))
        .toString(QUrl::FullyEncoded)
        .toHtmlEscaped();
}

} // namespace reports
