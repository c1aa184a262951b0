#pragma once

#include "platform/os/writeaside.h"
#include "platform/ui/htmlparts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QVariant>
#include <functional>

namespace reports {

// The mark-up around a table cell's text: the opening (the cell's tag first) and the
// closing up to the cell's own end, opening or closing no table, row or other cell, each
// closing every tag it opens. What the page's plan needs of it is worked out as it is
// made (when compiled, for constants): its tags, whether the cell's tag gives it a
// background colour, and whether the mark-up shows anything but blanks and "&nbsp;".
struct CellMarkup
{
    QLatin1StringView opening;
    QLatin1StringView closing;
    int tags;
    bool shaded;
    bool showsText;

    constexpr CellMarkup(QLatin1StringView opening_, QLatin1StringView closing_)
        : opening(opening_)
        , closing(closing_)
        , tags(tagsIn(opening_) + tagsIn(closing_))
        , shaded(hasBackground(opening_))
        , showsText(shows(opening_) || shows(closing_))
    {}

private:
    static constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
    static constexpr int tagsIn(QLatin1StringView text)
    {
        int n = 0;
        for (qsizetype i = 0; i < text.size(); ++i)
            n += text.data()[i] == '<';
        return n;
    }
    // "bgcolor" in the first tag.
    static constexpr bool hasBackground(QLatin1StringView text)
    {
        constexpr char name[] = "bgcolor";
        for (qsizetype i = 0; i < text.size() && text.data()[i] != '>'; ++i) {
            qsizetype k = 0;
            while (k < 7 && i + k < text.size() && lower(text.data()[i + k]) == name[k])
                ++k;
            if (k == 7)
                return true;
        }
        return false;
    }
    static constexpr bool shows(QLatin1StringView text)
    {
        bool inTag = false;
        return ui::HtmlShowsText(QByteArrayView(text.data(), text.size()), inTag);
    }
};

// One HTML report page being written to its file: every line is its text followed
// by CR LF, in UTF-8 after a byte-order mark. The file is created (or emptied) when
// the page opens; a page dropped before close() is deleted, so that a report that
// fails half-way leaves no file behind. What it gathers goes to the file a megabyte at a
// time on the writing thread (os::AsideWrite) while the page fills its other buffer.
// Errors: vb::FolderNotFound (76) when the folder is missing, vb::FileNotWritten (75) when
// the file cannot be written (a megabyte that failed on the writing thread, at the next one's
// hand-over or at close()), each named with the system's reason.
//
// The page plans the parts the viewer shows a long page in while it is written
// (ui::HtmlPartPlanner, at the view's part limit), so that its first part can be shown
// before the page is whole and the viewer need not plan the page again once it is.
class ReportPage
{
public:
    explicit ReportPage(const QString &path);
    ~ReportPage();
    ReportPage(const ReportPage &) = delete;
    ReportPage &operator=(const ReportPage &) = delete;

    void line(const QString &text);
    // A line of ASCII mark-up, as it is.
    void line(QLatin1StringView ascii);
    // A line that is one table cell: the mark-up's opening, a text HTML-escaped on its
    // way to the page (as Html escapes it), and the mark-up's closing.
    void cellLine(const CellMarkup &markup, QStringView text);
    // The same for a text in UTF-8 (a value as the data file holds it).
    void cellLine(const CellMarkup &markup, QUtf8StringView text);
    // The same for an ASCII text that holds nothing to escape and no blank (a number, an
    // amount), or nothing: copied as it is.
    void plainCellLine(const CellMarkup &markup, QLatin1StringView text);
    // The same for a text already as the page holds it (escaped, in UTF-8), not blank.
    void plainCellLine(const CellMarkup &markup, QByteArrayView html);
    // A line of several cells of a row, mark-up already escaped, and what it holds.
    void cellsLine(QByteArrayView markup, const ui::HtmlPartPlanner::Cell &cells);
    // A cell of a row written whole (rowLine): its mark-up and its text in UTF-8, either
    // escaped on its way as cellLine escapes it, or, when `plain` (ASCII that holds nothing
    // to escape and no blank, or nothing), copied as plainCellLine copies it.
    struct RowCell
    {
        const CellMarkup *markup;
        QByteArrayView text;
        bool plain;
    };
    // A row on one line written in one go: the same bytes, and the same line for the page's
    // plan, as rowLineStart, a cellLine or plainCellLine for each cell and rowLineEnd give.
    void rowLine(const RowCell *cells, qsizetype count);
    // The lines "<tr>" and "</tr>" that open and close a table row.
    void rowStart();
    void rowEnd();
    // A row written whole on one line: "<tr>", then the cells that cellLine and cellsLine
    // add meanwhile (without line breaks of their own), then "</tr>" and the line break.
    void rowLineStart();
    void rowLineEnd();
    // Closes the file; the page is then finished and stays, its plan offered to the
    // view that shows it (ui::HtmlView::offerPlan). A page in parts that a ShownAtClose
    // waits for hands its first part over while its last bytes go to the file.
    void close();

    QString path() const { return m_file.fileName(); }
    bool isOpen() const { return m_file.isOpen(); }

    // The parts whose ends are known so far, and the text of one of them as it shows: the
    // first as the page kept it when it ended, the others read back from what has been
    // written.
    const QList<ui::HtmlPart> &partsSoFar() const { return m_planner.finished(); }
    // The first part, while it has not ended, ends at the next place it may once it has
    // `rows` rows (ui::HtmlPartPlanner::endPartSoon): a page whose rows come slowly shows
    // them early.
    void endFirstPartSoon(qint64 rows);
    QByteArray partText(int index);

    // While a Progress lives, every page written on this thread calls it after about
    // each tenth of a second of writing (or as often as it is told), and at the line that
    // ends its first part: a run that lets the program answer meanwhile,
    // shows the first part once it is whole, and stops the page by raising (the page,
    // dropped, is deleted).
    class Progress
    {
    public:
        explicit Progress(std::function<void(ReportPage &)> call);
        ~Progress();
        Progress(const Progress &) = delete;
        Progress &operator=(const Progress &) = delete;
        // Calls it after about every `ms` of writing instead (a tenth of a second until
        // told otherwise).
        void setEvery(qint64 ms);

        // Between two statements of what a page reads (no line written while they read):
        // the call, when it is due, for the page written last on this thread that is still
        // open, as its lines would give it. A statement that reads for long gives the run
        // no turn of its own, so a page's reading comes here between its statements.
        static void betweenReads();
        // How often the run asks for its call while one lives (ms; 0: at every chance), -1
        // when none lives: what a page reads between two calls aims within a few of these.
        static qint64 everyMs();

    private:
        std::function<void(ReportPage &)> m_previous;
        qint64 m_previousEvery;
    };

    // While a ShownAtClose lives, the page written on this thread to its path that ends in
    // parts gives its first part to `show` as it closes, while its last bytes go to the file
    // on a thread of their own: the view's load of the first part and the page's last write
    // go side by side, not one after the other. The first part's own file is written on the
    // writing thread as soon as the part ends, while the page goes on
    // (ui::HtmlView::preparePart), so that the show only loads it. close() returns once both
    // are done, the page whole; a write that failed fails the page with 75 as ever (the file
    // gone). A page not in parts is shown from its file, once written: it is left to its
    // hand-over.
    class ShownAtClose
    {
    public:
        using Show = std::function<void(const QString &path, const QByteArray &firstPart)>;
        ShownAtClose(const QString &path, Show show);
        ~ShownAtClose();
        ShownAtClose(const ShownAtClose &) = delete;
        ShownAtClose &operator=(const ShownAtClose &) = delete;

    private:
        ShownAtClose *m_previous;
        QString m_path;
        Show m_show;
        friend class ReportPage;
    };

    // While a FirstPartWithin lives, a page begun on this thread to its path ends its first
    // part once that costs `bytes` (ui::HtmlPartPlanner::endPartWithin), the parts after it
    // going by the viewer's limit: a page shown while it is written gives the viewer a first
    // part that is laid out in a moment.
    class FirstPartWithin
    {
    public:
        FirstPartWithin(const QString &path, qint64 bytes);
        ~FirstPartWithin();
        FirstPartWithin(const FirstPartWithin &) = delete;
        FirstPartWithin &operator=(const FirstPartWithin &) = delete;

    private:
        FirstPartWithin *m_previous;
        QString m_path;
        qint64 m_bytes;
        friend class ReportPage;
    };

private:
    // Room for `bytes` more after what is gathered to be written (which goes to the file
    // first when they would not fit).
    char *room(qsizetype bytes)
    {
        if (m_used + bytes <= m_room) [[likely]]
            return m_buffer + m_used;
        return makeRoom(bytes);
    }
    char *makeRoom(qsizetype bytes);
    // The line of `size` bytes (its CR LF included) just put in that room: kept and
    // planned, as a line of the kind its writer knows it to be.
    enum class LineKind { Any, Cell, RowStart, RowEnd, Row };
    void take(qsizetype size, LineKind kind = LineKind::Any,
              const ui::HtmlPartPlanner::Cell &cell = {});
    void rowTag(QLatin1StringView tag, LineKind kind);
    void addToRow(const ui::HtmlPartPlanner::Cell &cells);
    // The cell line's text escaped into the room made for it, then its closing.
    template <typename Text>
    void escapedCell(const CellMarkup &markup, Text text);
    // The cell of `size` bytes just put in the room at `start` (its line break not yet):
    // added to the row on one line, or taken as a line of its own.
    void cellWritten(char *start, char *end, const CellMarkup &markup, bool showsText);
    // Hands what is gathered to the file (on the writing thread, while the page goes on in
    // the other buffer; os::AsideWrite); 75 when what was handed before failed.
    void writeOut();
    // Whether what was handed to the file has all gone there, once it has.
    bool writesDone();
    // Writes what is gathered after what was handed, and flushes the file: whether it all
    // went.
    bool writeLast();
    // The first part's text from the bytes not yet written, once the plan has its end;
    // none when they have gone to the file already (a head or a line far longer than a
    // part).
    void keepFirstPart(const ui::HtmlPart &part);

    QFile m_file;
    ui::HtmlPartPlanner m_planner;
    qint64 m_partLimit;
    QByteArray m_pending; // the byte-order mark, planned with the first line
    // What goes to the file next, up to a megabyte at a time: its first m_used.
    QByteArray m_out;
    // The buffer before it, on its way to the file (m_writing) while m_out fills.
    QByteArray m_spare;
    os::AsideWrite m_writing;
    qsizetype m_used = 0;
    // What has gone to the file before m_out's first byte.
    qint64 m_written = 0;
    // The first part's text, kept as it ended, for the view to show without reading the
    // file back; whether the part has ended.
    QByteArray m_firstPart;
    bool m_firstEnded = false;
    // m_out's bytes, and their number while the page is open (none once it is closed, so
    // that every line goes through makeRoom and is refused).
    char *m_buffer = nullptr;
    qsizetype m_room = 0;
    QElapsedTimer m_sinceProgress;
    quint32 m_lines = 0;
    // The row being written on one line: where it starts in m_out (-1 when none), and what
    // its cells hold so far.
    qsizetype m_rowAt = -1;
    ui::HtmlPartPlanner::Cell m_rowCells;
};

// A value from the data file as the runtime writes it (numbers, dates and Yes/No as
// text, Null as nothing), HTML-escaped for the page.
QString Html(const QVariant &value);

// A local file (a logo, a picture) as a page addresses it: its file URL, every
// character that a URL or an attribute could misread encoded, to be written between
// double quotes (src="...").
QString FileUrl(const QString &localPath);

} // namespace reports
