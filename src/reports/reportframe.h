#pragma once

#include "platform/jet/sql/types.h"
#include "platform/jet/storedvalue.h"
#include "platform/vb/currency.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace reports {

class ReportPage;
class ReportRun;
class RunRecordset;
struct CellMarkup;

// An amount in a table row: "$#####0.00;-$#####0.00" ($12345.50, -$12.50).
QString RowMoney(vb::Currency amount);
// A total or summary amount, with the locale's thousands separator ($12,345.50); the
// two total formats of the pages give the same text.
QString TotalMoney(vb::Currency amount);
// A class's time as "hh:mm AMPM" (09:30 AM); Null as nothing.
QString ClassTime(const QVariant &time);

// The caption of a class's group header row: day, time, description, then the
// instructors and the program on a second line. It closes the row's bold itself.
// Every value is escaped.
QString ClassHeaderCaption(const QVariant &day, const QVariant &time,
                           const QVariant &description, const QString &instructorNames,
                           const QVariant &program);
// The one-line caption of a class on the pages without tables (the class list).
QString ClassCaptionLine(const QVariant &day, const QVariant &time, const QVariant &description,
                         const QString &instructorNames, const QVariant &program);
// A class's notes as page text: escaped, then each line break as the class view or an
// older file wrote it (CR LF, CR alone, LF alone) one "<br>"; Null as nothing.
QString NotesHtml(const QVariant &notes);

// The frame every generated report page shares, written line by line onto its page:
// the head, the option summaries, the table blocks and the "Printed by" footer. Texts
// from the data file or the options window are HTML-escaped; the frame's own mark-up
// is written as it is.
class ReportFrame
{
public:
    // How the head opens the page's size-2 font: "<font size='2'><br><br>" on one
    // line, as "<font size='2'>" and "<br><br>" on two, or not at all.
    enum class SizeLine { OneLine, TwoLines, None };
    enum class Table { Standard, Narrow, FullWidth, Layout };

    struct Head
    {
        QString title;
        // The page's heading; empty for the title itself.
        QString heading;
        // The style block that keeps a printed table from being split across pages.
        bool pageBreakStyle = false;
        SizeLine sizeLine = SizeLine::OneLine;
        // The page's own style rules (the look of its cells by class), one a line.
        QStringList style = {};
        // The group header, heading and spacer rows written each on one line, their look
        // by class (BlockStyle, added to the style above).
        bool blocksByClass = false;
    };

    explicit ReportFrame(ReportPage &page);

    void head(const Head &head);
    // Program, instructor and day as chosen in the run, then "<br><br>" unless left out.
    void filterSummary(const ReportRun &run, bool closingBreak = true);
    // The From and To boxes as typed, then "<br><br>" when asked.
    void dateRange(const QString &fromText, const QString &toText, bool closingBreak);

    void table(Table kind);
    void tableEnd();
    void rowStart();
    void rowEnd();
    // A row written whole on one line: between the two, the data cells (centred, left,
    // amounts, empty) take their look by class, as DataCellStyle gives it in the page's
    // head ("<td class='c'>1&nbsp;</td>" for "<td align='center'><font size='2'>1&nbsp;
    // </font></td>"). Nothing but cells is written meanwhile.
    void lineRowStart();
    void lineRowEnd();
    // The style rules of the data cells of rows on one line, for Head::style.
    static QStringList DataCellStyle();
    // The style rule of heading cells by class, for Head::style.
    static QStringList HeadingCellStyle();
    // The same with the group header's and the spacer's (Head::blocksByClass).
    static QStringList BlockStyle();
    // A grey column head; width (such as "25%") is added after the alignment when given.
    // In a row on one line its look is by class ("<td bgcolor='#C0C0C0' class='h'>",
    // BlockStyle; the colour stays, as it marks a heading row to the page's plan).
    void headingCell(const QString &text, const QString &width = QString());
    // The same of an ASCII text that holds nothing to escape (a number, a word).
    void plainHeadingCell(QLatin1StringView text);
    // A row of such heads written whole on one line, their look by class (HeadingCellStyle):
    // the cells' mark-up, made once with AddPlainHeadingCell, and how many cells it holds.
    static void AddPlainHeadingCell(QByteArray &cells, QLatin1StringView text);
    // The same of any text, escaped as headingCell escapes it.
    static void AddHeadingCell(QByteArray &cells, const QString &text);
    void plainHeadingRow(QByteArrayView cells, int count);
    void centredCell(const QVariant &value);
    void centredCell(const QString &text);
    void centredCell(QUtf8StringView text);
    void leftCell(const QVariant &value);
    void leftCell(const QString &text);
    // A left cell of a text already as the page holds it (escaped, in UTF-8), not blank.
    void leftHtmlCell(QByteArrayView html);
    // The current row's value of a field of the record set, as the two above write it: a
    // text or a whole number as the data file holds it goes to the page without a QVariant.
    void centredCell(RunRecordset &rs, int field);
    void leftCell(RunRecordset &rs, int field);
    // A value as stored in a column of the type, as the two above write it: true when it
    // was written (Null, a text, a whole number), false for any other value, which the
    // caller writes from its QVariant.
    bool centredCell(const jet::StoredValue &value, jet::JetType type);
    bool leftCell(const jet::StoredValue &value, jet::JetType type);
    // An amount as RowMoney writes it, in a centred cell; Null as nothing. From a field,
    // an amount as the data file holds it goes to the page without a QVariant.
    void rowMoneyCell(const QVariant &amount);
    void rowMoneyCell(RunRecordset &rs, int field);
    void rowMoneyCell(vb::Currency amount);
    void emptyCell();
    // A cell of a row written whole by fieldRow: a field of the record set's current row as
    // centredCell(rs, field), leftCell(rs, field) or rowMoneyCell(rs, field) writes it, or a
    // text in UTF-8 as centredCell(text) writes it.
    struct RowField
    {
        enum class Look { Centred, Left, Money, CentredText };
        Look look = Look::Centred;
        int field = -1;
        QUtf8StringView text;
    };
    // A row on one line of such cells, the same bytes as lineRowStart, the cells one by one
    // and lineRowEnd write: made in one go when every field's value is as its cell shows it
    // (stored as a text, a whole number, an amount or Null), else cell by cell.
    void fieldRow(RunRecordset &rs, const RowField *fields, qsizetype count);
    // A data cell of the page's own markup (its look by a class of the page's head): the
    // value as centredCell and leftCell write it, an amount as rowMoneyCell. The stored
    // value is written when it was (see centredCell), else false.
    void cell(const CellMarkup &markup, const QVariant &value);
    bool cell(const CellMarkup &markup, const jet::StoredValue &value, jet::JetType type);
    void cell(const CellMarkup &markup, vb::Currency amount);
    // A whole cell of the page's own mark-up ("<td ...>...</td>", its values escaped by the
    // caller), inside a row on one line or on a line of its own.
    void ownCell(const QString &markup);
    // A cell of the page's own opening mark-up (up to and including its "<font ...>"),
    // then the value and "&nbsp;</font></td>".
    void openedCell(const QString &opening, const QVariant &value);
    // A grey row over the table's columns holding the caption (mark-up, built by the
    // caption functions above). With Head::blocksByClass, on one line, its look by class.
    void groupHeaderRow(int columns, const QString &caption);
    // The borderless row that separates one group from the next; likewise.
    void spacerRow(int columns);
    void programHeading(const QVariant &program);

    // "Printed by" the application's name at the report clock's time, the page's end,
    // and the page closed.
    void footer();

    // A line of the generator's own mark-up.
    void line(const QString &text);
    void line(QLatin1StringView ascii);

private:
    void fieldCell(const CellMarkup &markup, RunRecordset &rs, int field);
    bool storedCell(const CellMarkup &markup, const jet::StoredValue &value, jet::JetType type);

    ReportPage &m_page;
    // The data cells' mark-up: by class inside a row on one line.
    const CellMarkup *m_centred;
    const CellMarkup *m_left;
    bool m_blocksByClass = false;
    // The spacer row's cell, for the columns it was last made for.
    QByteArray m_spacer;
    // The group header row's cell, its memory kept from one row to the next.
    QByteArray m_groupCell;
    int m_spacerColumns = -1;
};

} // namespace reports
