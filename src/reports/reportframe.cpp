/*
 * Writes the HTML of a report page through a ReportPage: head, filter and date lines, tables,
 * rows, cells and footer. head comes first, since it settles whether group headers and spacers are
 * styled by class, and footer last, since it closes the page. Between lineRowStart and lineRowEnd
 * the cell pointers switch to short class mark-up, which the centred, left and row money cells
 * follow. Field values take a quick path from their stored form where that is what the cell shows,
 * and go through a QVariant otherwise.
 */
#include "reportframe.h"

#include "core/centresettings.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"

#include <QStringEncoder>
#include <algorithm>
#include <charconv>

namespace reports {

namespace {

// Ends with the bracket that closes the tag, so the caller leaves its table tag open just before
// this text and adds no attribute after it.
QString tableBorders()
{
    return QStringLiteral(" cellpadding='0' cellspacing='0' bordercolor='#000000' style='border-left-"
                          "width: 0px; border-right-width: 0px; border-bottom-width: 0px'>");
}

// The data cells' mark-up.
constexpr CellMarkup CentredCell(QLatin1StringView("<td align='center'><font size='2'>"),
                                 QLatin1StringView("&nbsp;</font></td>"));
// The closing part starts with a non-breaking space, so a cell with no value still holds
// something.
constexpr CellMarkup LeftCell(QLatin1StringView("<td><font size='2'>"),
                              QLatin1StringView("&nbsp;</font></td>"));
// The same by class, in a row on one line.
constexpr CellMarkup ClassCentredCell(QLatin1StringView("<td class='c'>"),
                                      QLatin1StringView("&nbsp;</td>"));
// Alignment and size come from the td.c and td.l rules of DataCellStyle, so a page with data rows
// on one line has to put them in its head.
constexpr CellMarkup ClassLeftCell(QLatin1StringView("<td class='l'>"),
                                   QLatin1StringView("&nbsp;</td>"));
static_assert(ClassCentredCell.tags == 2 && !ClassCentredCell.showsText);
// A heading cell's, without a width of its own.
constexpr CellMarkup HeadingCell(QLatin1StringView("<td bgcolor='#C0C0C0' align='center'><font "
                                                   "size='1'>"),
                                 QLatin1StringView("</font></td>"));
// The same by class, in a row on one line: the colour marks the row a heading.
constexpr CellMarkup ClassHeadingCell(QLatin1StringView("<td bgcolor='#C0C0C0' class='h'>"),
                                      QLatin1StringView("</td>"));
static_assert(CentredCell.tags == 4 && LeftCell.tags == 4 && HeadingCell.tags == 4);
// headingCell passes 2 tags by hand for a class cell with a width; this check stops the build if
// the mark-up changes and that number no longer fits.
static_assert(ClassHeadingCell.shaded && ClassHeadingCell.tags == 2);
static_assert(!CentredCell.shaded && !CentredCell.showsText && !LeftCell.showsText);
static_assert(HeadingCell.shaded && !HeadingCell.showsText);

// A value as a cell shows it, before it is escaped: as the runtime writes it, Null as
// nothing.
QString cellText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    // The commonest, as CStr gives them.
    case QMetaType::QString: return value.toString();
    case QMetaType::Int: return QString::number(value.toInt());
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    default: return vb::CStr(value);
    }
}

QString optionLine(const QString &name, bool chosen, const QString &text)
{
    if (!chosen)
        return QStringLiteral("<b>") + name + QStringLiteral(":</b> (All)<br>");
    return QStringLiteral("<b>") + name + QStringLiteral(": </b>") + Html(text) +
           QStringLiteral("<br>");
}

// A page formats thousands of amounts: the row's amount is written straight from its
// ten-thousandths, to the cent half away from zero, as the pattern gives it, at the end
// of `text`; the total's pattern is read once.
QLatin1StringView rowMoneyText(vb::Currency amount, char (&text)[32])
{
    const qint64 raw = amount.raw();
    // Negated as unsigned, since the lowest qint64 has no positive counterpart.
    const quint64 magnitude = raw < 0 ? 0 - quint64(raw) : quint64(raw);
    // Half a cent rounds away from zero: raw 12350 (1.2350) gives (12350 + 50) / 100 = 124, so
    // $1.24, and raw -12350 gives -$1.24.
    quint64 cents = (magnitude + 50) / 100;
    // Digits come out lowest first, so the text is filled backwards from the end of the buffer.
    // The longest, 17 digits with point, dollar sign and minus, takes 20 of the 32 characters. No
    // terminator is written: the view's length marks the end.
    char *const end = text + sizeof text;
    char *at = end;
    for (int digit = 0; digit < 2; ++digit, cents /= 10)
        *--at = char('0' + cents % 10);
    *--at = '.';
    // Runs at least once, so 5 cents gives $0.05 with its leading zero.
    do {
        *--at = char('0' + cents % 10);
        cents /= 10;
    } while (cents > 0);
    *--at = '$';
    // The sign comes from the amount before rounding: raw -40 rounds to no cents and is written
    // -$0.00.
    if (raw < 0)
        *--at = '-';
    return QLatin1StringView(at, end - at);
}

// The text of a cell that shows nothing.
constexpr QLatin1StringView NoText("");

// A value as stored in a column of the type as the text its cell shows, when the runtime
// writes it as stored: Null as nothing, a whole number's digits (written into `digits`),
// both plain, and a text field's text, to be escaped. False for any other value, which is
// written from its QVariant.
bool storedCellText(const jet::StoredValue &v, jet::JetType type, char (&digits)[32],
                    ReportPage::RowCell &cell)
{
    using Kind = jet::StoredValue::Kind;
    // The cell's text is a view: it points into digits or into the stored value's bytes, so both
    // must last until the cell is written.
    switch (v.kind) {
    case Kind::Null:
        cell.text = QByteArrayView(NoText.data(), 0);
        cell.plain = true;
        return true;
    case Kind::Text:
        // The column's type has to agree with the stored kind. A text in a column of another type
        // returns false and goes through the QVariant, and so does an integer outside the
        // whole-number types below.
        if (type == jet::JetType::Text || type == jet::JetType::Memo ||
            type == jet::JetType::Unknown) {
            cell.text = v.bytes;
            cell.plain = false;
            return true;
        }
        return false;
    case Kind::Integer:
        if (type == jet::JetType::Counter || type == jet::JetType::Long ||
            type == jet::JetType::Short || type == jet::JetType::Byte ||
            type == jet::JetType::Unknown) {
            const auto written = std::to_chars(digits, digits + sizeof digits, v.integer);
            cell.text = QByteArrayView(digits, written.ptr - digits);
            cell.plain = true;
            return true;
        }
        return false;
    default: return false;
    }
}

// A field's amount as stored as rowMoneyCell writes it (Null as nothing), plain; false
// when the field is no CURRENCY field or its value is not stored as a number.
bool storedMoneyText(RunRecordset &rs, int field, char (&text)[32], ReportPage::RowCell &cell)
{
    const jet::StoredValue *v = rs.stored(field);
    if (!v || rs.fieldType(field) != jet::JetType::Currency)
        return false;
    if (v->kind == jet::StoredValue::Kind::Null) {
        cell.text = QByteArrayView(NoText.data(), 0);
        cell.plain = true;
        return true;
    }
    const std::optional<vb::Currency> amount = v->amount();
    if (!amount)
        return false;
    const QLatin1StringView money = rowMoneyText(*amount, text);
    cell.text = QByteArrayView(money.data(), money.size());
    cell.plain = true;
    return true;
}

} // namespace

QString RowMoney(vb::Currency amount)
{
    // fromLatin1 copies the characters, so the string outlives this buffer.
    char text[32];
    const QLatin1StringView money = rowMoneyText(amount, text);
    return QString::fromLatin1(money.data(), money.size());
}

QString TotalMoney(vb::Currency amount)
{
    // Unlike RowMoney it groups thousands: 1234567.5 is $1,234,567.50 here and $1234567.50 there.
    static const vb::FormatPattern format(QStringLiteral("$##,###,##0.00;-$##,###,##0.00"));
    return format(QVariant::fromValue(amount));
}

QString ClassTime(const QVariant &time)
{
    static const vb::FormatPattern format(QStringLiteral("hh:mm AMPM"));
    return time.isNull() || !time.isValid() ? QString() : format(time);
}

QString ClassHeaderCaption(const QVariant &day, const QVariant &time,
                           const QVariant &description, const QString &instructorNames,
                           const QVariant &program)
{
    // Closes a bold it never opens: groupHeaderRow writes the opening tag just before its caption.
    // The time goes in unescaped because its pattern yields digits, a colon and AM or PM.
    return Html(day) + QLatin1Char(' ') + ClassTime(time) + QLatin1Char(' ') + Html(description) +
           QStringLiteral("</b><br>Instructor: ") + Html(instructorNames) +
           QStringLiteral(" &nbsp;&nbsp;&nbsp;Program: ") + Html(program);
}

QString ClassCaptionLine(const QVariant &day, const QVariant &time, const QVariant &description,
                         const QString &instructorNames, const QVariant &program)
{
    return QStringLiteral("<b>") + Html(day) + QLatin1Char(' ') + ClassTime(time) +
           QLatin1Char(' ') + Html(description) + QStringLiteral("</b><br><b>Instructor: </b>") +
           Html(instructorNames) + QStringLiteral(" &nbsp;&nbsp;&nbsp;<b>Program: </b>") +
           Html(program) + QStringLiteral("<br>");
}

QString NotesHtml(const QVariant &notes)
{
    // Escaped before the breaks go in, or their tags would be escaped too.
    QString text = Html(notes);
    // The pair is replaced first; taken singly, one CR LF would become two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return text;
}

ReportFrame::ReportFrame(ReportPage &page)
    : m_page(page)
    , m_centred(&CentredCell)
    , m_left(&LeftCell)
{}

QStringList ReportFrame::DataCellStyle()
{
    // As the cells' own attributes: align='center' is -webkit-center, font size 2 small.
    return {QStringLiteral("td.c {text-align: -webkit-center; font-size: small}"),
            QStringLiteral("td.l {font-size: small}")};
}

QStringList ReportFrame::HeadingCellStyle()
{
    // The heading cell's font size 1 is x-small.
    return {QStringLiteral("td.h {text-align: -webkit-center; font-size: x-small}")};
}

// Includes the heading rules, so a page that sets blocksByClass need not add HeadingCellStyle; the
// data cells' rules are not included.
QStringList ReportFrame::BlockStyle()
{
    // A group header's cell has a centred cell's look; the spacer's borders are those its
    // own style gave it.
    return HeadingCellStyle() +
           QStringList{QStringLiteral("td.g {text-align: -webkit-center; font-size: small}"),
                       QStringLiteral("td.x {border-left-style: none; border-left-width: medium; "
                                      "border-right-style: none; border-right-width: medium; "
                                      "border-bottom-style: none; border-bottom-width: medium}")};
}

void ReportFrame::lineRowStart()
{
    m_page.rowLineStart();
    // The pointer also serves as a flag: headingCell compares m_centred to tell that it is inside
    // such a row.
    m_centred = &ClassCentredCell;
    m_left = &ClassLeftCell;
}

void ReportFrame::lineRowEnd()
{
    // Without this reset, later cells would stay in class mark-up outside a one-line row.
    m_centred = &CentredCell;
    m_left = &LeftCell;
    m_page.rowLineEnd();
}

void ReportFrame::line(const QString &text)
{
    m_page.line(text);
}

void ReportFrame::line(QLatin1StringView ascii)
{
    m_page.line(ascii);
}

void ReportFrame::head(const Head &head)
{
    line(QStringLiteral("<html>"));
    line(QStringLiteral("<head>"));
    line(QStringLiteral("<title>") + Html(head.title) + QStringLiteral("</title>"));
    if (head.pageBreakStyle) {
        for (const char *text : {"<style type='text/css'>", "<!--", "table {",
                                 "page-break-inside: avoid;", "}", "-->", "</style>"})
            line(QString::fromLatin1(text));
    }
    // Kept for groupHeaderRow and spacerRow, which write cells of class g and x when it is set and
    // full attributes otherwise.
    m_blocksByClass = head.blocksByClass;
    // The caller's rules come before the block rules, so where two of equal weight clash the block
    // rules win.
    if (!head.style.isEmpty() || head.blocksByClass) {
        line(QLatin1StringView("<style type='text/css'>"));
        for (const QString &rule : head.style)
            line(rule);
        if (head.blocksByClass) {
            for (const QString &rule : BlockStyle())
                line(rule);
        }
        line(QLatin1StringView("</style>"));
    }
    line(QStringLiteral("</head>"));
    // The body and the fonts opened from here on stay open for the rows; footer writes the closing
    // tags.
    line(QStringLiteral("<body>"));
    line(QStringLiteral("<font face='Arial'>"));
    line(QStringLiteral("<font size='5'>") +
         Html(head.heading.isEmpty() ? head.title : head.heading) + QStringLiteral("</font>"));
    switch (head.sizeLine) {
    case SizeLine::OneLine:
        line(QStringLiteral("<font size='2'><br><br>"));
        break;
    case SizeLine::TwoLines:
        line(QStringLiteral("<font size='2'>"));
        line(QStringLiteral("<br><br>"));
        break;
    case SizeLine::None:
        break;
    }
}

void ReportFrame::filterSummary(const ReportRun &run, bool closingBreak)
{
    line(optionLine(QStringLiteral("Program"), run.optProgram, run.cboProgram));
    line(optionLine(QStringLiteral("Instructor"), run.optInstructor, run.cboInstructor));
    line(optionLine(QStringLiteral("Day"), run.optDay, run.cboDay));
    if (closingBreak)
        line(QStringLiteral("<br><br>"));
}

void ReportFrame::dateRange(const QString &fromText, const QString &toText, bool closingBreak)
{
    line(QStringLiteral("<b>From </b>") + Html(fromText) + QStringLiteral("<b> To </b>") +
         Html(toText) + QStringLiteral("<br>"));
    if (closingBreak)
        line(QStringLiteral("<br><br>"));
}

void ReportFrame::table(Table kind)
{
    switch (kind) {
    case Table::Standard:
        // tableBorders closes the tag opened here; Layout below writes a whole tag itself, as it
        // draws no borders.
        line(QStringLiteral("<table border='1' width='710' align='center'") + tableBorders());
        break;
    case Table::Narrow:
        line(QStringLiteral("<table border='1' width='500'") + tableBorders());
        break;
    case Table::FullWidth:
        line(QStringLiteral("<table border='1' width='100%'") + tableBorders());
        break;
    case Table::Layout:
        line(QStringLiteral("<table border='0' width='100%' cellpadding='0' cellspacing='0' "
                            "bordercolor='#000000'>"));
        break;
    }
}

void ReportFrame::tableEnd()
{
    line(QLatin1StringView("</table>"));
}

void ReportFrame::rowStart()
{
    m_page.rowStart();
}

void ReportFrame::rowEnd()
{
    m_page.rowEnd();
}

void ReportFrame::headingCell(const QString &text, const QString &width)
{
    // In a one-line row the class form is used, which needs the td.h rule in the head.
    const bool byClass = m_centred == &ClassCentredCell;
    if (width.isEmpty()) {
        m_page.cellLine(byClass ? ClassHeadingCell : HeadingCell, text);
        return;
    }
    // ClassHeadingCell has no place for a width, so this cell is built by hand and its figures are
    // given: two tags, shaded, shows text, one cell.
    if (byClass) {
        const QByteArray cell = "<td bgcolor='#C0C0C0' class='h' width='" + Html(width).toUtf8() +
                                "'>" + Html(text).toUtf8() + "</td>";
        m_page.cellsLine(cell, {2, true, true, 1});
        return;
    }
    line(QStringLiteral("<td bgcolor='#C0C0C0' align='center' width='") + Html(width) +
         QLatin1Char('\'') +
         QStringLiteral("><font size='1'>") + Html(text) + QStringLiteral("</font></td>"));
}

void ReportFrame::plainHeadingCell(QLatin1StringView text)
{
    // Uses the full mark-up even inside a one-line row, and does not escape: the text must be
    // ready HTML.
    m_page.plainCellLine(HeadingCell, text);
}

void ReportFrame::AddPlainHeadingCell(QByteArray &cells, QLatin1StringView text)
{
    // Builds up the buffer that plainHeadingRow takes; the text must be ready HTML, whereas
    // AddHeadingCell escapes its own.
    cells.append(ClassHeadingCell.opening).append(text).append(ClassHeadingCell.closing);
}

void ReportFrame::AddHeadingCell(QByteArray &cells, const QString &text)
{
    cells.append(ClassHeadingCell.opening)
        .append(Html(text).toUtf8())
        .append(ClassHeadingCell.closing);
}

void ReportFrame::plainHeadingRow(QByteArrayView cells, int count)
{
    m_page.rowLineStart();
    // count must be the number of cells in the buffer, as the figures are worked out from it and
    // not from the text: 5 cells make 10 tags.
    m_page.cellsLine(cells, {ClassHeadingCell.tags * count, true,
                             ClassHeadingCell.showsText || count > 0, count});
    m_page.rowLineEnd();
}

void ReportFrame::centredCell(const QVariant &value)
{
    centredCell(cellText(value));
}

void ReportFrame::centredCell(const QString &text)
{
    m_page.cellLine(*m_centred, text);
}

void ReportFrame::centredCell(QUtf8StringView text)
{
    m_page.cellLine(*m_centred, text);
}

void ReportFrame::leftCell(const QVariant &value)
{
    leftCell(cellText(value));
}

void ReportFrame::leftCell(const QString &text)
{
    m_page.cellLine(*m_left, text);
}

void ReportFrame::leftHtmlCell(QByteArrayView html)
{
    // Goes through unescaped, so any value inside the HTML must already be escaped.
    m_page.plainCellLine(*m_left, html);
}

void ReportFrame::centredCell(RunRecordset &rs, int field)
{
    fieldCell(*m_centred, rs, field);
}

void ReportFrame::leftCell(RunRecordset &rs, int field)
{
    fieldCell(*m_left, rs, field);
}

void ReportFrame::fieldCell(const CellMarkup &markup, RunRecordset &rs, int field)
{
    // The field may have no stored value, and storedCell writes nothing when it returns false, so
    // the cell is written once either way.
    if (const jet::StoredValue *v = rs.stored(field); v && storedCell(markup, *v, rs.fieldType(field)))
        return;
    m_page.cellLine(markup, cellText(rs.value(field)));
}

bool ReportFrame::centredCell(const jet::StoredValue &value, jet::JetType type)
{
    // False means that no cell was written and the caller must write it, or the row comes up one
    // short.
    return storedCell(*m_centred, value, type);
}

bool ReportFrame::leftCell(const jet::StoredValue &value, jet::JetType type)
{
    return storedCell(*m_left, value, type);
}

bool ReportFrame::storedCell(const CellMarkup &markup, const jet::StoredValue &v,
                             jet::JetType type)
{
    // Null, a text field's text and a whole-number field's number are what the runtime
    // writes of them as stored; any other value is read as a QVariant.
    char digits[32];
    ReportPage::RowCell cell;
    if (!storedCellText(v, type, digits, cell))
        return false;
    // Digits and blanks hold nothing to escape; a text field's bytes are read as UTF-8 and take
    // the escaping path.
    if (cell.plain)
        m_page.plainCellLine(markup, cell.text);
    else
        m_page.cellLine(markup, QUtf8StringView(cell.text.data(), cell.text.size()));
    return true;
}

void ReportFrame::rowMoneyCell(vb::Currency amount)
{
    char text[32];
    m_page.plainCellLine(*m_centred, rowMoneyText(amount, text));
}

void ReportFrame::rowMoneyCell(const QVariant &amount)
{
    // Null shows as a blank cell, not as $0.00.
    if (amount.isNull() || !amount.isValid()) {
        m_page.plainCellLine(*m_centred, NoText);
        return;
    }
    char text[32];
    m_page.plainCellLine(*m_centred, rowMoneyText(vb::CCur(amount), text));
}

void ReportFrame::rowMoneyCell(RunRecordset &rs, int field)
{
    char text[32];
    ReportPage::RowCell cell;
    // A field that is not currency, or whose value is not stored as a number, falls back to its
    // QVariant and CCur.
    if (storedMoneyText(rs, field, text, cell)) {
        m_page.plainCellLine(*m_centred, cell.text);
        return;
    }
    rowMoneyCell(rs.value(field));
}

void ReportFrame::fieldRow(RunRecordset &rs, const RowField *fields, qsizetype count)
{
    // Each cell's text as stored (a text escaped as the row is written, digits and amounts
    // written here), then the row in one go.
    constexpr qsizetype Most = 32;
    // The arrays live on the stack with room for 32 cells; a longer row is written cell by cell
    // below.
    if (count <= Most) {
        ReportPage::RowCell cells[Most];
        char texts[Most][32];
        bool stored = true;
        // Nothing is written in this loop. The first field that cannot be shown as stored ends it,
        // and the fallback then writes the whole row, with no half row already out.
        for (qsizetype i = 0; i < count && stored; ++i) {
            const RowField &f = fields[i];
            ReportPage::RowCell &cell = cells[i];
            // The same class mark-up that lineRowStart selects, so both paths give cells of the
            // same look.
            cell.markup = f.look == RowField::Look::Left ? &ClassLeftCell : &ClassCentredCell;
            switch (f.look) {
            case RowField::Look::CentredText:
                cell.text = QByteArrayView(f.text.data(), f.text.size());
                cell.plain = false;
                break;
            // Each cell has its own 32 characters, because the views must all hold until rowLine.
            case RowField::Look::Money: stored = storedMoneyText(rs, f.field, texts[i], cell); break;
            case RowField::Look::Centred:
            case RowField::Look::Left: {
                const jet::StoredValue *v = rs.stored(f.field);
                stored = v && storedCellText(*v, rs.fieldType(f.field), texts[i], cell);
                break;
            }
            }
        }
        if (stored) {
            m_page.rowLine(cells, count);
            return;
        }
    }
    // A value that is not as its cell shows it: the row cell by cell.
    lineRowStart();
    for (qsizetype i = 0; i < count; ++i) {
        const RowField &f = fields[i];
        switch (f.look) {
        case RowField::Look::Centred: centredCell(rs, f.field); break;
        case RowField::Look::Left: leftCell(rs, f.field); break;
        case RowField::Look::Money: rowMoneyCell(rs, f.field); break;
        case RowField::Look::CentredText: centredCell(f.text); break;
        }
    }
    lineRowEnd();
}

void ReportFrame::openedCell(const QString &opening, const QVariant &value)
{
    // The opening must hold a td and a font tag, since both are closed here.
    line(opening + Html(value) + QStringLiteral("&nbsp;</font></td>"));
}

void ReportFrame::emptyCell()
{
    m_page.plainCellLine(*m_left, NoText);
}

void ReportFrame::cell(const CellMarkup &markup, const QVariant &value)
{
    m_page.cellLine(markup, cellText(value));
}

bool ReportFrame::cell(const CellMarkup &markup, const jet::StoredValue &value, jet::JetType type)
{
    return storedCell(markup, value, type);
}

void ReportFrame::cell(const CellMarkup &markup, vb::Currency amount)
{
    char text[32];
    m_page.plainCellLine(markup, rowMoneyText(amount, text));
}

void ReportFrame::ownCell(const QString &markup)
{
    const QByteArray cell = markup.toUtf8();
    // Tags are counted by their opening brackets, so a bracket meant as text must be written as an
    // entity. The cell is reported as unshaded, showing text and single, whatever the mark-up
    // holds.
    m_page.cellsLine(cell, {int(cell.count('<')), false, true, 1});
}

void ReportFrame::groupHeaderRow(int columns, const QString &caption)
{
    // A shaded cell that shows its caption, written as one in a buffer kept from one row
    // to the next: three tags of its own by class (five in its own mark-up) and those of
    // the caption.
    char digits[12];
    const auto written = std::to_chars(digits, digits + sizeof digits, columns);
    const auto *const text = caption.utf16();
    // The caption is ready HTML and its tags count too: one from ClassHeaderCaption has 2, the end
    // of the bold and a break, so the row reports 5 tags by class or 7 in full.
    const auto tags = std::count(text, text + caption.size(), u'<');
    QByteArray &cell = m_groupCell;
    // truncate keeps the buffer's memory for the next row, where clear would free it.
    cell.truncate(0);
    cell.append("<td colspan='")
        .append(digits, written.ptr - digits)
        .append(m_blocksByClass ? QByteArrayView("' bgcolor='#C0C0C0' class='g'><b>")
                                : QByteArrayView("' bgcolor='#C0C0C0' align='center'><font "
                                                 "size='2'><b>"));
    const qsizetype at = cell.size();
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // requiredSpace is an upper bound, so the buffer is grown to it, encoded into directly, then
    // cut to what was really written.
    cell.resize(at + utf8.requiredSpace(caption.size()));
    char *const end = utf8.appendToBuffer(cell.data() + at, caption);
    cell.truncate(end - cell.constData());
    if (m_blocksByClass) {
        cell.append("</td>");
        m_page.rowLineStart();
        m_page.cellsLine(cell, {int(3 + tags), true, true, 1});
        m_page.rowLineEnd();
        return;
    }
    cell.append("</font></td>");
    rowStart();
    m_page.cellsLine(cell, {int(5 + tags), true, true, 1});
    m_page.rowEnd();
}

void ReportFrame::spacerRow(int columns)
{
    // The same for every class of a page: made once.
    if (columns != m_spacerColumns) {
        // The saved cell is keyed by the column count alone, so m_blocksByClass must not change
        // after the first spacer: head has to run before it.
        m_spacerColumns = columns;
        m_spacer = "<td colspan='" + QByteArray::number(columns) +
                   (m_blocksByClass ? QByteArray("' class='x'>&nbsp;</td>")
                                    : QByteArray("'style='border-left-style: none; "
                                                 "border-left-width: medium; "
                                                 "border-right-style: none; border-right-width: "
                                                 "medium; border-bottom-style: none; "
                                                 "border-bottom-width: medium'>&nbsp;</td>"));
    }
    m_page.rowLineStart();
    // Two tags, unshaded and no text shown: the lone space does not count as text.
    m_page.cellsLine(m_spacer, {2, false, false, 1});
    m_page.rowLineEnd();
}

void ReportFrame::programHeading(const QVariant &program)
{
    line(QStringLiteral("<font size='4'>") + Html(program) + QStringLiteral("</font><br>"));
}

void ReportFrame::footer()
{
    // The first closing tag ends the size font, when head opened one with its size line, and the
    // last one the Arial font.
    line(QStringLiteral("</font><font size='1'>Printed by ") +
         Html(Global::CentreSettings().ApplicationName()) + QStringLiteral(" at ") +
         vb::Format(ReportNow(), QStringLiteral("General Date")) +
         QStringLiteral(".</font></font>"));
    line(QStringLiteral("</body>"));
    line(QStringLiteral("</html>"));
    // The page is finished here, so footer must be the last call that writes through the frame.
    m_page.close();
}

} // namespace reports
