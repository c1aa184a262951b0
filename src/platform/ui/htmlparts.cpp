#include "htmlparts.h"
#include "platform/os/datafileguard.h"

#include <QByteArrayView>
#include <QFile>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <optional>

namespace ui {

namespace {

// The tags of a line that the plan follows, found in one pass over it: each "<" is read
// once, its name compared without regard to case as FindHtmlTag compares it.
struct LineTags
{
    enum Kind : char { Table, TableEnd, Font, FontEnd, Tr, Td };
    struct Tag
    {
        qsizetype at;
        Kind kind;
        // The name is followed by ">", a blank, "/" or the line's end (else it is another
        // tag whose name only begins so).
        bool bounded;
    };
    QVarLengthArray<Tag, 16> tags;
    qsizetype opens = 0; // every "<"

    explicit LineTags(QByteArrayView line)
    {
        const char *const data = line.data();
        const qsizetype size = line.size();
        for (const char *p = static_cast<const char *>(std::memchr(data, '<', size)); p;
             p = static_cast<const char *>(std::memchr(p + 1, '<', data + size - p - 1))) {
            ++opens;
            const qsizetype at = p - data;
            qsizetype name = at + 1;
            const bool closing = name < size && data[name] == '/';
            if (closing)
                ++name;
            const auto is = [&](const char *lower, qsizetype length) {
                if (name + length > size)
                    return false;
                for (qsizetype k = 0; k < length; ++k)
                    if ((data[name + k] | 0x20) != lower[k])
                        return false;
                return true;
            };
            const auto add = [&](Kind kind, qsizetype length) {
                const qsizetype end = name + length;
                const bool bounded = end == size || data[end] == '>' || data[end] == ' ' ||
                                     data[end] == '\t' || data[end] == '/' || data[end] == '\r' ||
                                     data[end] == '\n';
                tags.push_back({at, kind, bounded});
            };
            if (name >= size)
                continue;
            switch (data[name] | 0x20) {
            case 't':
                if (is("table", 5))
                    add(closing ? TableEnd : Table, 5);
                else if (!closing && is("tr", 2))
                    add(Tr, 2);
                else if (!closing && is("td", 2))
                    add(Td, 2);
                break;
            case 'f':
                if (is("font", 4))
                    add(closing ? FontEnd : Font, 4);
                break;
            default: break;
            }
        }
    }

    qsizetype count(Kind kind) const
    {
        qsizetype n = 0;
        for (const Tag &t : tags)
            n += t.kind == kind && t.bounded;
        return n;
    }
    qsizetype first(Kind kind) const
    {
        for (const Tag &t : tags)
            if (t.kind == kind && t.bounded)
                return t.at;
        return -1;
    }
};

qsizetype countTags(QByteArrayView line, QByteArrayView tag)
{
    qsizetype n = 0;
    for (qsizetype at = FindHtmlTag(line, tag, 0); at >= 0; at = FindHtmlTag(line, tag, at + 1))
        ++n;
    return n;
}

// The line without its line break and trailing blanks.
QByteArrayView trimmedEnd(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' ||
                               line.back() == '\t'))
        line.chop(1);
    return line;
}

// Follows the tags that a cut must close and reopen: the font tags open outside
// tables, the outermost table's opening tag, and the heading rows of that table that
// the rows since sit under (a group's caption and the heads of the columns).
struct Context
{
    // A row longer than this is no heading and is not kept.
    static constexpr qsizetype MostRowBytes = 64 * 1024;

    QList<QByteArray> fonts;
    QByteArray table;
    int tableDepth = 0;
    // The heading rows of the outermost table that the last rows sit under.
    QByteArray headings;
    // The last row of the outermost table that ended was a heading row.
    bool afterHeading = false;
    // Rows of the outermost table ended so far, and whether the last was a heading.
    qint64 rowsEnded = 0;
    bool lastRowHeading = false;
    bool lastRowBlank = false;
    // The outermost table's row being read: its bytes so far, what it holds so far (a
    // heading while every cell is shaded, blank while nothing but blanks show between
    // its tags), and its lines while it may be a heading.
    bool inRow = false;
    qsizetype rowBytes = 0;
    int rowCells = 0;
    bool rowShaded = true;
    bool rowBlank = true;
    bool rowInTag = false;
    QByteArray row;

    void take(QByteArrayView line, const LineTags &tags)
    {
        // Font tags count only outside tables (inside a cell they close on their line),
        // up to a table that the line opens.
        const qsizetype tableAt = tags.first(LineTags::Table);
        if (tableDepth == 0) {
            const QByteArrayView outside = tableAt >= 0 ? line.first(tableAt) : line;
            qsizetype at = 0;
            for (const LineTags::Tag &tag : tags.tags) {
                if (tag.at >= outside.size())
                    break;
                if (tag.at < at || (tag.kind != LineTags::Font && tag.kind != LineTags::FontEnd))
                    continue;
                // A name that ends where the part before the table ends is whole there.
                const qsizetype nameEnd =
                    tag.at + (tag.kind == LineTags::Font ? 5 : 6);
                if (!tag.bounded && nameEnd != outside.size())
                    continue;
                if (tag.kind == LineTags::Font) {
                    const qsizetype end = outside.indexOf('>', tag.at);
                    if (end < 0)
                        break;
                    fonts.append(outside.sliced(tag.at, end - tag.at + 1).toByteArray());
                    at = end + 1;
                } else {
                    if (!fonts.isEmpty())
                        fonts.removeLast();
                    at = tag.at + 1;
                }
            }
        }
        const qsizetype opens = tags.count(LineTags::Table);
        const qsizetype closes = tags.count(LineTags::TableEnd);
        const int depthBefore = tableDepth;
        if (tableDepth == 0 && opens > 0) {
            const qsizetype end = line.indexOf('>', tableAt);
            table = end < 0 ? QByteArray() : line.sliced(tableAt, end - tableAt + 1).toByteArray();
        }
        tableDepth = qMax(0, int(tableDepth + opens - closes));
        // Rows are followed on the lines that lie wholly inside the outermost table, as
        // the page writer writes them: a row on a line of its own, or its "<tr>", its
        // cells and its "</tr>" on lines of their own.
        if (depthBefore == 1 && tableDepth >= 1) {
            if (!inRow && tags.first(LineTags::Tr) >= 0)
                startRow();
            if (inRow) {
                rowLine(line, tags);
                if (tableDepth == 1 && trimmedEnd(line).endsWith("</tr>"))
                    endRow();
            }
        }
        if (tableDepth == 0) {
            table.clear();
            headings.clear();
            afterHeading = false;
            inRow = false;
            row.truncate(0);
        }
    }

    void startRow()
    {
        inRow = true;
        rowBytes = 0;
        rowCells = 0;
        rowShaded = true;
        rowBlank = true;
        rowInTag = false;
        // Emptied, its memory kept for the next row.
        row.truncate(0);
    }

    // A line of the row: its cells and what it shows are read once, its bytes kept only
    // while the row may be a heading.
    void rowLine(QByteArrayView line, const LineTags &tags)
    {
        rowBytes += line.size();
        if (rowBytes > MostRowBytes)
            return;
        if (rowShaded) {
            for (const LineTags::Tag &tag : tags.tags) {
                if (tag.kind != LineTags::Td || !tag.bounded)
                    continue;
                ++rowCells;
                if (!isShaded(line, tag.at)) {
                    rowShaded = false;
                    break;
                }
            }
            if (rowShaded)
                row += line;
        }
        if (rowBlank)
            rowBlank = !HtmlShowsText(line, rowInTag);
    }

    // A line of the row that is one cell, its tag first, as its writer tells it.
    void cellLine(QByteArrayView line, bool shaded, bool showsText, int cells)
    {
        rowBytes += line.size();
        if (rowBytes > MostRowBytes)
            return;
        if (rowShaded) {
            rowCells += cells;
            rowShaded = shaded;
            if (rowShaded)
                row += line;
        }
        // The line closes every tag it opens.
        if (rowBlank) {
            rowBlank = !showsText;
            rowInTag = false;
        }
    }

    // A line of the row that is the row's own tag and nothing else.
    void rowTagLine(QByteArrayView line)
    {
        rowBytes += line.size();
        if (rowBytes > MostRowBytes)
            return;
        if (rowShaded)
            row += line;
        if (rowBlank)
            rowInTag = false;
    }

    // Whether the cell's tag at `at` has a background colour.
    static bool isShaded(QByteArrayView line, qsizetype at)
    {
        const qsizetype end = line.indexOf('>', at);
        const QByteArrayView tag = line.sliced(at, (end < 0 ? line.size() : end) - at);
        const char *const data = tag.data();
        for (qsizetype k = 0; k + 7 <= tag.size(); ++k) {
            if ((data[k] | 0x20) != 'b')
                continue;
            qsizetype i = 1;
            while (i < 7 && (data[k + i] | 0x20) == "bgcolor"[i])
                ++i;
            if (i == 7)
                return true;
        }
        return false;
    }

    void endRow()
    {
        inRow = false;
        ++rowsEnded;
        const bool tooLong = rowBytes > MostRowBytes;
        lastRowHeading = !tooLong && rowShaded && rowCells > 0;
        lastRowBlank = !tooLong && !lastRowHeading && rowBlank;
        if (lastRowHeading) {
            if (!afterHeading)
                headings.clear();
            headings += row;
        }
        afterHeading = lastRowHeading;
        row.truncate(0);
    }

    QByteArray opening(bool withHeadings = false) const
    {
        QByteArray text = fonts.join();
        if (tableDepth > 0)
            text += table;
        if (text.isEmpty())
            return text;
        text += "\r\n";
        if (tableDepth > 0 && withHeadings)
            text += headings;
        return text;
    }

    QByteArray closing() const
    {
        QByteArray text = tableDepth > 0 ? QByteArray("</table>") : QByteArray();
        for (qsizetype i = 0; i < fonts.size(); ++i)
            text += "</font>";
        return text + "\r\n</body>\r\n</html>\r\n";
    }
};

} // namespace

qsizetype FindHtmlTag(QByteArrayView text, QByteArrayView name, qsizetype from)
{
    while (true) {
        const qsizetype at = text.indexOf('<', from);
        if (at < 0 || at + 1 + name.size() > text.size())
            return -1;
        if (text.sliced(at + 1, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
            const qsizetype end = at + 1 + name.size();
            if (end == text.size() || text[end] == '>' || text[end] == ' ' || text[end] == '\t' ||
                text[end] == '/' || text[end] == '\r' || text[end] == '\n')
                return at;
        }
        from = at + 1;
    }
}

QList<HtmlPart> PrintPiecesOfParts(const QList<HtmlPart> &parts, qint64 maxBytes)
{
    // Parts are cut after the row that reaches their budget, so each is a little over it:
    // counted by parts, not by three budgets' bytes (which took two parts a piece).
    constexpr int PartsPerPiece = 3;
    QList<HtmlPart> pieces;
    int inLast = 0;
    for (const HtmlPart &part : parts) {
        if (!pieces.isEmpty() && inLast < PartsPerPiece && part.start == pieces.last().end &&
            part.end - pieces.last().start <= maxBytes) {
            pieces.last().end = part.end;
            pieces.last().closing = part.closing;
            ++inLast;
        } else {
            pieces.append(part);
            inLast = 1;
        }
    }
    return pieces;
}

QByteArray ReadHtmlPart(const QString &path, const HtmlPart &part, qint64 size)
{
    QFile file(os::checkedPath(path));
    if (!file.open(QIODevice::ReadOnly) || (size >= 0 && file.size() != size))
        return {};
    const QByteArray head = file.read(part.headEnd);
    if (head.size() != part.headEnd || !file.seek(part.start))
        return {};
    const QByteArray lines = file.read(part.end - part.start);
    if (lines.size() != part.end - part.start)
        return {};
    return head + part.opening + lines + part.closing;
}

qint64 HtmlCost(QByteArrayView html)
{
    return std::max<qint64>({html.size(), 16 * html.count('<'), 64 * countTags(html, "td")});
}

struct HtmlPartPlanner::State
{
    Context context;
    HtmlPart part;
    qint64 tags = 0;
    qint64 cells = 0;
    // A part that starts inside a table repeats the heading rows its first rows sit
    // under, unless its first row that shows something is a heading itself: known once
    // that row has ended.
    QByteArray headedOpening;
    qint64 rowsAtCut = -1;
    // A cut is due here: made when another line follows.
    qsizetype cutAt = -1;
    QByteArray cutClosing;
    QByteArray cutOpening;
    bool cutHeaded = false;
    QByteArray cutHeadedOpening;
    qint64 cutRows = 0;
    // Rows of the outermost table ended in the part under way (neither headings nor
    // blank), and how many it ends at the next place it may once it has (endPartSoon; 0:
    // by its cost alone).
    qint64 partRows = 0;
    qint64 soonRows = 0;
    // The budget of the part under way, when it was asked to end within less (endPartWithin;
    // 0: the planner's).
    qint64 partBudget = 0;
    // A first part that ended within less than the budget: its bytes, tags and cells, so
    // that the document goes whole when the rest would have gone with it (finish).
    struct Cost
    {
        qint64 bytes = 0, tags = 0, cells = 0;
    };
    std::optional<Cost> firstWithin;
};

HtmlPartPlanner::HtmlPartPlanner(qint64 budget)
    : m_budget(budget)
    , m_state(std::make_unique<State>())
{}

HtmlPartPlanner::~HtmlPartPlanner() = default;

void HtmlPartPlanner::addLine(QByteArrayView line)
{
    m_size += line.size();
    if (m_headEnd < 0) {
        // The head: everything up to and including the line that holds the body tag.
        if (FindHtmlTag(line, "body") >= 0 && line.endsWith('\n')) {
            m_headEnd = m_size;
            m_state->part = {m_headEnd, m_headEnd, m_headEnd, {}, {}};
        }
        return;
    }
    cutWhenDue();
    State &st = *m_state;
    const LineTags tags(line);
    st.context.take(line, tags);
    st.tags += tags.opens;
    st.cells += tags.count(LineTags::Td);
    lineTaken(trimmedEnd(line).endsWith("</tr>"));
}

void HtmlPartPlanner::cutWhenDue()
{
    State &st = *m_state;
    if (st.cutAt < 0)
        return;
    // More follows the line the cut was due after: the part ends there.
    st.part.end = st.cutAt;
    st.part.closing = st.cutClosing;
    m_parts.append(st.part);
    st.part = {m_headEnd, st.cutAt, st.cutAt, st.cutOpening, {}};
    if (st.cutHeaded) {
        st.headedOpening = st.cutHeadedOpening;
        st.rowsAtCut = st.cutRows;
    }
    st.cutAt = -1;
}

void HtmlPartPlanner::lineTaken(bool endsRow)
{
    State &st = *m_state;
    Context &context = st.context;
    if (st.rowsAtCut >= 0 && context.tableDepth > 0 && context.rowsEnded > st.rowsAtCut &&
        context.lastRowBlank) {
        st.rowsAtCut = context.rowsEnded;
    } else if (st.rowsAtCut >= 0 && (context.tableDepth == 0 || context.rowsEnded > st.rowsAtCut)) {
        if (context.tableDepth > 0 && !context.lastRowHeading)
            st.part.opening = st.headedOpening;
        st.rowsAtCut = -1;
    }
    if (endsRow && context.tableDepth == 1 && !context.inRow && !context.lastRowHeading &&
        !context.lastRowBlank)
        ++st.partRows;
    // Not between a heading and the rows under it.
    const bool cuttable = context.tableDepth == 0 || (context.tableDepth == 1 && !context.inRow &&
                                                      !context.afterHeading && endsRow);
    if (cuttable &&
        ((st.soonRows > 0 && st.partRows >= st.soonRows) ||
         std::max<qint64>({m_size - st.part.start, 16 * st.tags, 64 * st.cells}) >=
             (st.partBudget > 0 ? st.partBudget : m_budget))) {
        if (st.partBudget > 0 && m_parts.isEmpty())
            st.firstWithin = State::Cost{m_size - st.part.start, st.tags, st.cells};
        st.soonRows = 0;
        st.partBudget = 0;
        st.partRows = 0;
        st.tags = 0;
        st.cells = 0;
        st.cutAt = m_size;
        st.cutClosing = context.closing();
        st.cutOpening = context.opening();
        st.cutHeaded = context.tableDepth > 0 && !context.headings.isEmpty();
        if (st.cutHeaded) {
            st.cutHeadedOpening = context.opening(true);
            st.cutRows = context.rowsEnded;
        }
    }
}

void HtmlPartPlanner::endPartSoon(qint64 rows)
{
    State &st = *m_state;
    rows = std::max<qint64>(rows, 1);
    st.soonRows = st.soonRows > 0 ? std::min(st.soonRows, rows) : rows;
}

void HtmlPartPlanner::endPartWithin(qint64 budget)
{
    State &st = *m_state;
    if (budget > 0 && budget < m_budget)
        st.partBudget = st.partBudget > 0 ? std::min(st.partBudget, budget) : budget;
}

void HtmlPartPlanner::addCellLine(QByteArrayView line, const Cell &cell)
{
    State &st = *m_state;
    Context &context = st.context;
    // Outside a row of a table, or where a cut is due, it is read as any other line.
    if (m_headEnd < 0 || st.cutAt >= 0 || !context.inRow || context.tableDepth < 1) {
        addLine(line);
        return;
    }
    // Inside a row nothing is cut and no tag that a cut follows opens or closes: the line
    // counts, and tells its row whether it is shaded or blank.
    m_size += line.size();
    if (context.tableDepth == 1)
        context.cellLine(line, cell.shaded, cell.showsText, cell.cells);
    st.tags += cell.tags;
    st.cells += cell.cells;
}

void HtmlPartPlanner::addRowStart(QByteArrayView line)
{
    Context &context = m_state->context;
    // Only a row of the outermost table is followed; any other is read as any other line.
    if (m_headEnd < 0 || context.tableDepth != 1 || context.inRow) {
        addLine(line);
        return;
    }
    m_size += line.size();
    cutWhenDue();
    context.startRow();
    context.rowTagLine(line);
    ++m_state->tags;
    lineTaken(false);
}

void HtmlPartPlanner::addRowEnd(QByteArrayView line)
{
    Context &context = m_state->context;
    if (m_headEnd < 0 || context.tableDepth != 1 || !context.inRow) {
        addLine(line);
        return;
    }
    m_size += line.size();
    cutWhenDue();
    context.rowTagLine(line);
    context.endRow();
    ++m_state->tags;
    lineTaken(true);
}

void HtmlPartPlanner::addRowLine(QByteArrayView line, const Cell &cells)
{
    Context &context = m_state->context;
    if (m_headEnd < 0 || context.tableDepth != 1 || context.inRow) {
        addLine(line);
        return;
    }
    m_size += line.size();
    cutWhenDue();
    context.startRow();
    context.cellLine(line, cells.shaded, cells.showsText, cells.cells);
    context.endRow();
    m_state->tags += cells.tags + 2;
    m_state->cells += cells.cells;
    lineTaken(true);
}

QList<HtmlPart> HtmlPartPlanner::finish()
{
    const HtmlPart whole{0, 0, m_size, {}, {}};
    if (m_parts.isEmpty() || m_headEnd < 0)
        return {whole};
    // A first part that ended early only because it was asked to, and the rest, within the
    // budget together: one part, as it would have been.
    if (const std::optional<State::Cost> &first = m_state->firstWithin;
        first && m_parts.size() == 1 &&
        std::max<qint64>({first->bytes + m_size - m_state->part.start,
                          16 * (first->tags + m_state->tags),
                          64 * (first->cells + m_state->cells)}) < m_budget)
        return {whole};
    QList<HtmlPart> parts = m_parts;
    HtmlPart last = m_state->part;
    last.end = m_size;
    last.closing.clear();
    parts.append(last);
    return parts;
}

QList<HtmlPart> PlanHtmlParts(const QByteArray &html, qint64 budget)
{
    if (HtmlCost(html) <= budget)
        return {HtmlPart{0, 0, html.size(), {}, {}}};
    HtmlPartPlanner planner(budget);
    for (qsizetype at = 0; at < html.size();) {
        qsizetype next = html.indexOf('\n', at);
        next = next < 0 ? html.size() : next + 1;
        planner.addLine(QByteArrayView(html).sliced(at, next - at));
        at = next;
    }
    return planner.finish();
}

QByteArray HtmlPartText(const QByteArray &html, const HtmlPart &part)
{
    QByteArray text;
    text.reserve(part.headEnd + part.opening.size() + (part.end - part.start) +
                 part.closing.size());
    text += QByteArrayView(html).first(part.headEnd);
    text += part.opening;
    text += QByteArrayView(html).sliced(part.start, part.end - part.start);
    text += part.closing;
    return text;
}

QList<QByteArray> SplitHtmlIntoParts(const QByteArray &html, qint64 budget)
{
    QList<QByteArray> texts;
    for (const HtmlPart &part : PlanHtmlParts(html, budget))
        texts.append(HtmlPartText(html, part));
    return texts;
}

} // namespace ui
