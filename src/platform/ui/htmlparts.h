#pragma once

#include <QByteArray>
#include <QList>
#include <memory>

namespace ui {

// A long HTML document cut into documents of about `budget` each, for showing one at a
// time: a web engine lays out and keeps in memory every row of a page it shows, so that
// a page of many thousand table rows takes seconds and gigabytes. What a line costs is
// its bytes, or 16 for each tag it opens or closes, or 64 for each table cell it opens,
// whichever is most (the engine's time goes by the elements and the cells rather than by
// the bytes).
// Each part is a whole document: the original's head (up to and including the line
// of its body tag), the font tags open where the part starts and, inside a table, the
// table's own opening tag; then the part's lines, and the tags that close them. Cuts
// fall only between lines: outside any table, or after a line ending a row of an
// outermost table. The parts' lines are the document's lines, each in one part and
// in order. A document that costs at most `budget`, or one without a body line, is one
// part: itself.
QList<QByteArray> SplitHtmlIntoParts(const QByteArray &html, qint64 budget);
// The same parts as places in the document, to be put together when wanted: the head
// is html[0, headEnd), the part's lines html[start, end), with the tags reopened before
// them and those that close them after.
struct HtmlPart
{
    qsizetype headEnd = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    QByteArray opening;
    QByteArray closing;
};
QList<HtmlPart> PlanHtmlParts(const QByteArray &html, qint64 budget);

// The same plan made as a document is written, line by line: the parts whose ends are
// known come out while the rest is still to come, so that the first can be shown early.
class HtmlPartPlanner
{
public:
    explicit HtmlPartPlanner(qint64 budget);
    ~HtmlPartPlanner();
    HtmlPartPlanner(const HtmlPartPlanner &) = delete;
    HtmlPartPlanner &operator=(const HtmlPartPlanner &) = delete;

    // The document's next line, with its line break (the last line may have none).
    void addLine(QByteArrayView line);
    // The same for a line that is one table cell: its cell's tag first, then what the cell
    // holds up to the tag that closes it, opening or closing no table, row or other cell.
    // Its writer tells what the line holds: its tags in all, whether the cell's tag gives
    // it a background colour, and whether it shows anything but blanks and "&nbsp;"
    // between its tags. Planned as addLine plans it, without reading the line.
    // A line of several cells of a row, written one after another, is told the same way:
    // its tags and cells in all, whether every cell is shaded, whether any shows text.
    struct Cell
    {
        int tags = 0;
        bool shaded = false;
        bool showsText = true;
        int cells = 1;
    };
    void addCellLine(QByteArrayView line, const Cell &cell);
    // The same for a line that is the tag opening a row and nothing else ("<tr>"), and for
    // one that is the tag closing it ("</tr>"): one tag each.
    void addRowStart(QByteArrayView line);
    void addRowEnd(QByteArrayView line);
    // The same for a line that is a whole row: its "<tr>", cells told as above (the row's
    // own two tags not counted), and its "</tr>".
    void addRowLine(QByteArrayView line, const Cell &cells);
    // The part under way ends at the next place a part may end once `rows` rows of the
    // outermost table (neither headings nor blank) have ended in it, whatever it costs by
    // then (a document whose rows come slowly shows its first ones early); the parts after
    // it go by the budget. Asked again, the fewer rows hold.
    void endPartSoon(qint64 rows = 1);
    // The part under way ends at the next place a part may once it costs `budget` (when
    // that is less than the planner's own): a first part that shows while the rest is
    // written is laid out in a moment. The parts after it go by the planner's budget.
    void endPartWithin(qint64 budget);
    // The parts finished so far (each but the last of the document), in order.
    const QList<HtmlPart> &finished() const { return m_parts; }
    // The bytes taken so far.
    qsizetype size() const { return m_size; }
    // Every part, once the whole document has been given: one part, the whole
    // document, when nothing was cut, or when only a first part asked to end within less
    // was and the document costs less than the budget.
    QList<HtmlPart> finish();

private:
    struct State;
    // Makes the cut that was due after the line before, now that another line comes.
    void cutWhenDue();
    // After a line of the document's body is taken: the heading rows a part repeats, and
    // the cut due after this line when it may end a part there.
    void lineTaken(bool endsRow);
    qint64 m_budget;
    qsizetype m_size = 0;
    qsizetype m_headEnd = -1;
    QList<HtmlPart> m_parts;
    std::unique_ptr<State> m_state;
};
QByteArray HtmlPartText(const QByteArray &html, const HtmlPart &part);
// The same read from the document's file, its head and the part's lines alone: empty when
// they cannot be read, or when `size` is given and the file is not of that size (written
// anew since it was planned).
QByteArray ReadHtmlPart(const QString &path, const HtmlPart &part, qint64 size = -1);

// The pieces a print of a document shown in parts loads one after another: consecutive
// parts put together, three a piece, as long as a piece's lines stay within `maxBytes`
// (a part longer alone is a piece of its own). Each piece is the head, the first part's
// opening, the parts' lines and the last one's closing.
QList<HtmlPart> PrintPiecesOfParts(const QList<HtmlPart> &parts, qint64 maxBytes = 1000 * 1000);

// Where the next tag of the name (in lower case) opens at or after `from`: "<" and the
// name without regard to case, then ">", a blank, "/" or the text's end; -1 when none.
qsizetype FindHtmlTag(QByteArrayView text, QByteArrayView name, qsizetype from = 0);

// What the document costs as above.
qint64 HtmlCost(QByteArrayView html);

// Whether mark-up shows any text between its tags but blanks and "&nbsp;". `inTag` says
// whether a tag is open where the text starts; it is left as it stands at the text's end
// when nothing shows (a row's lines are read one after another).
constexpr bool HtmlShowsText(QByteArrayView text, bool &inTag)
{
    constexpr char nbsp[] = "&nbsp;";
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') {
            inTag = true;
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag && c == '&') {
            qsizetype k = 0;
            while (k < 6 && i + k < text.size() && text[i + k] == nbsp[k])
                ++k;
            if (k < 6)
                return true;
            i += 5;
        } else if (!inTag && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return true;
        }
    }
    return false;
}

} // namespace ui
