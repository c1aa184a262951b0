// The payments received between the run's two dates: the payment list (a page and a
// workbook), the payments grouped by method or by tax code, and their summaries.
//
// Every statement takes the run's dates, both days included, through Global::SqlDate
// and each group's key through Global::SqlText. The lists show the receipt rows (type
// "P") and their totals are the sums of the rows listed (charge rows carry 0); the
// summaries sum every row of the range, a group a statement.
#include "register.h"

#include "core/sqlquote.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "reports/exports/excelexport.h"
#include "reports/reportframe.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"

#include <QVarLengthArray>
#include <cstring>

namespace reports {

namespace {

// "((Date) Between #from# And #to#)".
QString inRange(const ReportRun &run, const QString &column)
{
    return QStringLiteral("((") + column + QStringLiteral(") Between ") +
           Global::SqlDate(run.from) + QStringLiteral(" And ") + Global::SqlDate(run.to) +
           QStringLiteral(")");
}

// The receipts with the columns the pages show, in the order of Column. The columns are
// named: a statement of every column of the table would be read again a page at a time
// after its keys.
// `dates` is the test of their dates, the run's range unless given.
QString receiptsSql(const ReportRun &run, const QString &groupTest,
                    const QString &dates = QString())
{
    return QStringLiteral("SELECT PaymentID, ReceiptNo, [Date], ReceivedFrom, Amount, "
                          "GSTCollected, Method, DiscountAmount, AuthorisedBy FROM Payments "
                          "WHERE ") +
           (dates.isEmpty() ? inRange(run, QStringLiteral("Date")) : dates) + groupTest +
           QStringLiteral(" AND (Payments.Type='P') ORDER BY Date, PaymentID;");
}

// A range longer than this is listed in two pieces, its first days and then the rest.
constexpr qint64 LongRangeDays = 31;
constexpr qint64 FirstPieceDays = 7;

// The tests of the dates of the list's pieces, in the order of their dates: a range of more
// than a month in two, its first week and then the rest, so that the page's first rows
// (and with them the first part a viewer shows) are written once the first week has been
// read, not after every receipt of a year; a shorter range whole. The two cover the range
// exactly, whatever time of day a date holds.
QStringList receiptPieces(const ReportRun &run)
{
    if (run.from.daysTo(run.to) <= LongRangeDays)
        return {inRange(run, QStringLiteral("Date"))};
    const QString split = Global::SqlDate(run.from.addDays(FirstPieceDays));
    return {QStringLiteral("((Date) >= ") + Global::SqlDate(run.from) +
                QStringLiteral(" And (Date) < ") + split + QStringLiteral(")"),
            QStringLiteral("((Date) >= ") + split + QStringLiteral(" And (Date) <= ") +
                Global::SqlDate(run.to) + QStringLiteral(")")};
}

QString sumsSql(const ReportRun &run, const QString &groupTest)
{
    return QStringLiteral("SELECT Sum([Amount]), Sum([GSTCollected]) FROM Payments WHERE ") +
           inRange(run, QStringLiteral("Payments.[Date]")) + groupTest + QLatin1Char(';');
}

// An amount of the data file in a money format; Null (the sum of no rows) as nothing.
QString money(const QVariant &value, QString (*format)(vb::Currency))
{
    return value.isNull() || !value.isValid() ? QString() : format(vb::CCur(value));
}

vb::Currency amountOf(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? vb::Currency() : vb::CCur(value);
}

// The amount of a row's field as amountOf gives it of the field's value: from the amount as
// stored, without a QVariant, where the field is an amount stored as a number.
vb::Currency amountOf(RunRecordset &rs, int field)
{
    if (rs.fieldType(field) == jet::JetType::Currency) {
        if (const jet::StoredValue *v = rs.stored(field)) {
            if (v->kind == jet::StoredValue::Kind::Null)
                return vb::Currency();
            if (const std::optional<vb::Currency> amount = v->amount())
                return *amount;
        }
    }
    return amountOf(rs.value(field));
}

// The dates of one page's rows as "Short Date" writes them (read once; it follows the
// regional short date as it is when the page is written), in UTF-8. The rows come in
// order of date: a day's rows take the text of its first, found by the date as stored.
class ShortDates
{
public:
    QUtf8StringView operator()(RunRecordset &rs, int field)
    {
        static const vb::FormatPattern format(QStringLiteral("Short Date"));
        const jet::StoredValue *stored = rs.stored(field);
        const bool storedText = stored && stored->kind == jet::StoredValue::Kind::Text;
        if (storedText && stored->bytes.size() == m_lastSize &&
            std::memcmp(stored->bytes.data(), m_lastStored, size_t(m_lastSize)) == 0)
            return m_text;
        const QVariant value = rs.value(field);
        m_lastSize = -1;
        if (value.isNull() || !value.isValid())
            return QUtf8StringView();
        if (value.typeId() != m_last.typeId() || value != m_last) {
            m_text = format(value).toUtf8();
            m_last = value;
        }
        // A date as stored is some twenty bytes; a longer text is read again each row.
        if (storedText && stored->bytes.size() <= qsizetype(sizeof m_lastStored)) {
            m_lastSize = stored->bytes.size();
            std::memcpy(m_lastStored, stored->bytes.data(), size_t(m_lastSize));
        }
        return m_text;
    }

private:
    QVariant m_last;
    // The stored text of the last date read, its size -1 when there is none.
    char m_lastStored[32];
    qsizetype m_lastSize = -1;
    QByteArray m_text;
};

// The columns of a receipt row, in the order a page shows them.
enum class Column { Id, Receipt, Date, From, Amount, Tax, Method, Discount, Authorised };

const QString &headingOf(Column column)
{
    static const QStringList heads = {
        QStringLiteral("ID"),           QStringLiteral("RECEIPT#"),
        QStringLiteral("DATE"),         QStringLiteral("RECEIVED FROM"),
        QStringLiteral("AMOUNT"),       QStringLiteral("TAX INCL"),
        QStringLiteral("METHOD"),       QStringLiteral("DISCOUNT"),
        QStringLiteral("AUTHORISED BY")};
    return heads.at(int(column));
}

// A receipt's cell of the column, from the receipts statement's row (its columns are in
// the order of Column); the date's text is given for each row.
ReportFrame::RowField cellOf(Column column)
{
    using Look = ReportFrame::RowField::Look;
    const int field = int(column);
    switch (column) {
    case Column::Date: return {Look::CentredText, field, {}};
    case Column::From: return {Look::Left, field, {}};
    case Column::Amount:
    case Column::Tax:
    case Column::Discount: return {Look::Money, field, {}};
    default: return {Look::Centred, field, {}};
    }
}

// What the receipts listed add up to; no receipt sums to nothing (Null).
struct ReceiptSums
{
    qint64 rows = 0;
    vb::Currency amount, tax;
};

// The heading row, then one row per receipt of each record set added, each on one line.
// Gives the sums of the rows listed: a page's total is read with its rows, never by a
// statement of its own that another workstation's receipt saved meanwhile would change.
class ReceiptRows
{
public:
    ReceiptRows(ReportFrame &frame, const QList<Column> &columns)
        : m_frame(frame)
    {
        frame.lineRowStart();
        for (const Column c : columns)
            frame.headingCell(headingOf(c));
        frame.lineRowEnd();
        for (const Column c : columns) {
            if (c == Column::Date)
                m_date = m_cells.size();
            m_cells.append(cellOf(c));
        }
    }
    // The open record set's rows, after those added before.
    void add(RunRecordset &rs)
    {
        for (; !rs.eof(); rs.moveNext()) {
            if (m_date >= 0)
                m_cells[m_date].text = m_dates(rs, int(Column::Date));
            m_frame.fieldRow(rs, m_cells.constData(), m_cells.size());
            ++m_sums.rows;
            m_sums.amount += amountOf(rs, int(Column::Amount));
            m_sums.tax += amountOf(rs, int(Column::Tax));
        }
    }
    const ReceiptSums &sums() const { return m_sums; }

private:
    ReportFrame &m_frame;
    QVarLengthArray<ReportFrame::RowField, 9> m_cells;
    qsizetype m_date = -1;
    ShortDates m_dates;
    ReceiptSums m_sums;
};

ReceiptSums receiptRows(ReportFrame &frame, RunRecordset &rs, const QList<Column> &columns)
{
    ReceiptRows rows(frame, columns);
    rows.add(rs);
    return rows.sums();
}

// A group's caption over its receipts, by class: large, on the heads' grey (as
// "<td bgcolor='#C0C0C0' colspan='n'><font size='4'>" cell by cell).
const QString GroupCaptionStyle = QStringLiteral("td.k {font-size: large}");

// The page's head: its title, the size line on one line, the dates as typed; with
// receipt rows, their cells' and heads' style, and `style` after it.
void pageHead(ReportFrame &frame, const ReportRun &run, const QString &title, bool receipts = false,
              const QStringList &style = {})
{
    ReportFrame::Head head{title, QString()};
    if (receipts)
        head.style = ReportFrame::DataCellStyle() + ReportFrame::HeadingCellStyle() + style;
    frame.head(head);
    frame.dateRange(run.fromText, run.toText, true);
}

// "<br><b>Total " caption " Received: </b>" and the sums of the receipts listed; as
// nothing when the range holds no row at all (`rowsInRange` false: the sums of no rows).
QString totalLine(const QString &caption, const ReceiptSums &sums, bool rowsInRange = true)
{
    const auto shown = [&](vb::Currency amount, QString (*format)(vb::Currency)) {
        return sums.rows == 0 && !rowsInRange ? QString() : format(amount);
    };
    return QStringLiteral("<br><b>Total ") + caption + QStringLiteral(" Received: </b>") +
           shown(sums.amount, TotalMoney) + QStringLiteral(" (includes ") +
           shown(sums.tax, RowMoney) + QStringLiteral(" in Tax)");
}

void paymentList(ReportRun &run)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    pageHead(frame, run, QStringLiteral("Payment History"), true);
    frame.table(ReportFrame::Table::Standard);
    ReceiptRows rows(frame,
                     {Column::Id, Column::Receipt, Column::Date, Column::From, Column::Amount,
                      Column::Tax, Column::Method, Column::Discount, Column::Authorised});
    const QStringList pieces = receiptPieces(run);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // The run's turn before the next piece's read: its first part may be on show.
        if (i > 0)
            ReportPage::Progress::betweenReads();
        run.rsPrograms.open(receiptsSql(run, QString(), pieces.at(i)));
        rows.add(run.rsPrograms);
        run.rsPrograms.close();
    }
    const ReceiptSums &sums = rows.sums();
    frame.tableEnd();
    // No receipt listed: $0.00 when the range holds charges, nothing when it holds no row.
    bool rowsInRange = sums.rows > 0;
    if (!rowsInRange) {
        run.rsClasses.open(QStringLiteral("SELECT Count(*) FROM Payments WHERE ") +
                           inRange(run, QStringLiteral("Payments.[Date]")) + QLatin1Char(';'));
        rowsInRange = vb::CLng(vb::Nz(run.rsClasses.value(0), 0)) > 0;
        run.rsClasses.close();
    }
    frame.line(totalLine(QStringLiteral("Amount"), sums, rowsInRange));
    frame.line(QStringLiteral("<br><br>"));
    frame.footer();
    run.handOff();
}

void exportPaymentList(ReportRun &run)
{
    ui::Hourglass::show();
    run.rsPrograms.open(receiptsSql(run, QString()));
    QList<QVariantList> table = {
        {QStringLiteral("ID")},           {QStringLiteral("Receipt #")},
        {QStringLiteral("Date")},         {QStringLiteral("Received From")},
        {QStringLiteral("Amount")},       {QStringLiteral("Tax Incl")},
        {QStringLiteral("Method")},       {QStringLiteral("Discount")},
        {QStringLiteral("Authorised By")}};
    qint32 rows = 1;
    for (RunRecordset &rs = run.rsPrograms; !rs.eof(); rs.moveNext()) {
        const QVariant date = rs.value(QStringLiteral("Date"));
        table[0] << rs.value(QStringLiteral("PaymentID"));
        table[1] << rs.value(QStringLiteral("ReceiptNo"));
        table[2] << (date.isNull() ? QVariant() : QVariant(vb::CDate(date)));
        table[3] << rs.value(QStringLiteral("ReceivedFrom"));
        table[4] << money(rs.value(QStringLiteral("Amount")), RowMoney);
        table[5] << money(rs.value(QStringLiteral("GSTCollected")), RowMoney);
        table[6] << rs.value(QStringLiteral("Method"));
        table[7] << money(rs.value(QStringLiteral("DiscountAmount")), RowMoney);
        table[8] << rs.value(QStringLiteral("AuthorisedBy"));
        ++rows;
        if (run.step)
            run.step();
    }
    run.rsPrograms.close();
    Global::ExportTableToExcel(table, QStringLiteral("Payment History"), rows, 9, run.step);
    ui::Hourglass::reset();
}

// A group list: the payment methods or the tax codes carried by a row of the range.
struct Grouping
{
    QString listSql;       // the groups, in the page's order
    QString captionColumn; // the group's caption
    QString keyColumn;     // the group's key, as the payments carry it
    QString paymentColumn; // the payments' column holding the key
};

Grouping methods(const ReportRun &run)
{
    return {QStringLiteral("SELECT BankLink.* FROM BankLink WHERE BankLink.PaymentType In (SELECT "
                           "Tmp.Method FROM Payments AS Tmp WHERE ") +
                inRange(run, QStringLiteral("Date")) +
                QStringLiteral(" GROUP BY Tmp.Method HAVING Count(*) > 0) ORDER BY "
                               "BankLink.PaymentType;"),
            QStringLiteral("PaymentType"), QStringLiteral("PaymentType"),
            QStringLiteral("Payments.Method")};
}

Grouping taxCodes(const ReportRun &run)
{
    return {QStringLiteral("SELECT TaxCode.* FROM TaxCode WHERE TaxCode.TaxCode In (SELECT "
                           "Tmp.TaxCode FROM Payments AS Tmp WHERE ") +
                inRange(run, QStringLiteral("Date")) +
                QStringLiteral(" GROUP BY Tmp.TaxCode HAVING Count(*) > 0) ORDER BY "
                               "TaxCode.Description;"),
            QStringLiteral("Description"), QStringLiteral("TaxCode"),
            QStringLiteral("Payments.TaxCode")};
}

// " AND Payments.Method = 'key'".
QString groupTest(const Grouping &grouping, const QVariant &key)
{
    return QStringLiteral(" AND ") + grouping.paymentColumn + QStringLiteral(" = ") +
           Global::SqlText(vb::CStr(vb::Nz(key)));
}

void groupDetail(ReportRun &run, const QString &title, const Grouping &grouping,
                 const QList<Column> &columns)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    pageHead(frame, run, title, true, {GroupCaptionStyle});
    // The caption's cell over the columns; its colour marks its row a heading, as the
    // column heads' do.
    const QByteArray captionOpening =
        "<td bgcolor='#C0C0C0' colspan='" + QByteArray::number(columns.size()) + "' class='k'>";
    const CellMarkup captionCell(QLatin1StringView(captionOpening), QLatin1StringView("</td>"));
    for (run.rsClasses.open(grouping.listSql); !run.rsClasses.eof(); run.rsClasses.moveNext()) {
        const QVariant group = run.rsClasses.value(grouping.captionColumn);
        const QString caption = Html(group);
        const QString test = groupTest(grouping, run.rsClasses.value(grouping.keyColumn));
        frame.table(ReportFrame::Table::Standard);
        frame.lineRowStart();
        frame.cell(captionCell, group);
        frame.lineRowEnd();
        run.rsPrograms.open(receiptsSql(run, test));
        const ReceiptSums sums = receiptRows(frame, run.rsPrograms, columns);
        run.rsPrograms.close();
        frame.tableEnd();
        // The group is there for a row of the range: its total is never the sums of none.
        frame.line(totalLine(caption, sums));
        frame.line(QStringLiteral("<br><br><br>"));
    }
    run.rsClasses.close();
    frame.footer();
    run.handOff();
}

// The summaries' cells, by class: a name left (td.p, "<td align='left'><font size='2'>"
// as it was cell by cell), an amount centred, and a tax code's amount centred a quarter
// wide.
constexpr CellMarkup SummaryAmount(QLatin1StringView("<td class='c'>"), QLatin1StringView("</td>"));
constexpr CellMarkup QuarterAmount(QLatin1StringView("<td class='c' width='25%'>"),
                                   QLatin1StringView("</td>"));

// A summary's head: the page's head with its cells' and heads' look by class, then the
// dates as typed.
void summaryHead(ReportFrame &frame, const ReportRun &run, const QString &title)
{
    ReportFrame::Head head{title, QString()};
    head.style = QStringList{QStringLiteral("td.p {text-align: -webkit-left; font-size: small}"),
                             ReportFrame::DataCellStyle().constFirst()} +
                 ReportFrame::HeadingCellStyle();
    frame.head(head);
    frame.dateRange(run.fromText, run.toText, true);
}

// A summary's row on one line: the name's cell (mark-up, escaped), the total and the tax
// in it, Null as nothing.
void summaryRow(ReportFrame &frame, const QString &nameCell, const CellMarkup &amountCell,
                const QVariant &total, const QVariant &tax)
{
    frame.lineRowStart();
    frame.ownCell(nameCell);
    frame.cell(amountCell, QVariant(money(total, TotalMoney)));
    if (tax.isNull() || !tax.isValid())
        frame.cell(amountCell, QVariant());
    else
        frame.cell(amountCell, vb::CCur(tax));
    frame.lineRowEnd();
}

// The summaries' column heads, on one line by class.
void summaryHeads(ReportFrame &frame, std::initializer_list<const char *> heads)
{
    frame.lineRowStart();
    for (const char *head : heads)
        frame.headingCell(QString::fromLatin1(head));
    frame.lineRowEnd();
}

QString grandLine(vb::Currency total, vb::Currency tax)
{
    return QStringLiteral("<font size='3'>Total received ") + TotalMoney(total) +
           QStringLiteral("  (includes ") + TotalMoney(tax) + QStringLiteral(" in tax)</font>");
}

void groupSummary(ReportRun &run, const QString &title, const Grouping &grouping)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    summaryHead(frame, run, title);
    frame.table(ReportFrame::Table::Standard);
    summaryHeads(frame, {"NAME", "TOTAL", "TAX INCLUDED"});
    vb::Currency total;
    vb::Currency tax;
    for (run.rsClasses.open(grouping.listSql); !run.rsClasses.eof(); run.rsClasses.moveNext()) {
        run.rsPrograms.open(
            sumsSql(run, groupTest(grouping, run.rsClasses.value(grouping.keyColumn))));
        const QVariant amount = run.rsPrograms.value(0);
        const QVariant included = run.rsPrograms.value(1);
        summaryRow(frame,
                   QStringLiteral("<td class='p'>") +
                       Html(run.rsClasses.value(grouping.captionColumn)) + QStringLiteral("</td>"),
                   SummaryAmount, amount, included);
        total += amountOf(amount);
        tax += amountOf(included);
        run.rsPrograms.close();
    }
    run.rsClasses.close();
    frame.line(QStringLiteral("</table><br><br>"));
    frame.line(grandLine(total, tax));
    frame.line(QStringLiteral("<br><br>"));
    frame.footer();
    run.handOff();
}

void taxCodeByMethod(ReportRun &run)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    summaryHead(frame, run, QStringLiteral("Tax Code Summary By Payment Method"));
    const Grouping grouping = methods(run);
    vb::Currency grandTotal;
    vb::Currency grandTax;
    for (run.rsClasses.open(grouping.listSql); !run.rsClasses.eof(); run.rsClasses.moveNext()) {
        const QVariant method = run.rsClasses.value(QStringLiteral("PaymentType"));
        run.rsPrograms.open(
            QStringLiteral("SELECT Sum([Amount]), Sum([GSTCollected]), Payments.TaxCode, "
                           "TaxCode.Description FROM Payments LEFT JOIN TaxCode ON "
                           "Payments.TaxCode = TaxCode.TaxCode WHERE ") +
            inRange(run, QStringLiteral("Payments.[Date]")) + groupTest(grouping, method) +
            QStringLiteral(" GROUP BY Payments.TaxCode, TaxCode.Description;"));
        frame.line(QStringLiteral("<font size=3>") + Html(method) + QStringLiteral("</font><br>"));
        frame.table(ReportFrame::Table::FullWidth);
        summaryHeads(frame, {"TAX CODE", "TOTAL", "TAX INCLUDED"});
        vb::Currency total;
        vb::Currency tax;
        for (RunRecordset &rs = run.rsPrograms; !rs.eof(); rs.moveNext()) {
            summaryRow(frame,
                       QStringLiteral("<td class='p'>") + Html(rs.value(3)) +
                           QStringLiteral("&nbsp;(") + Html(rs.value(2)) + QStringLiteral(")</td>"),
                       QuarterAmount, rs.value(0), rs.value(1));
            total += amountOf(rs.value(0));
            tax += amountOf(rs.value(1));
        }
        frame.line(QStringLiteral("</table><br>"));
        run.rsPrograms.close();
        frame.line(QStringLiteral("Total ") + Html(method) + QStringLiteral(" received ") +
                   TotalMoney(total) + QStringLiteral(" (includes ") + TotalMoney(tax) +
                   QStringLiteral(" in tax)<br><br><br>"));
        grandTotal += total;
        grandTax += tax;
    }
    run.rsClasses.close();
    frame.line(grandLine(grandTotal, grandTax));
    frame.line(QStringLiteral("<br><br>"));
    frame.footer();
    run.handOff();
}

const QList<Column> MethodColumns = {Column::Id,       Column::Receipt,   Column::Date,
                                     Column::From,     Column::Amount,    Column::Tax,
                                     Column::Discount, Column::Authorised};
const QList<Column> TaxCodeColumns = {Column::Id,       Column::Receipt, Column::Date,
                                      Column::From,     Column::Amount,  Column::Tax,
                                      Column::Discount, Column::Method,  Column::Authorised};

} // namespace

void RegisterPaymentPages()
{
    RegisterReportGenerator(QStringLiteral("Payment List"), paymentList);
    RegisterReportExport(QStringLiteral("Payment List"), exportPaymentList);
    RegisterReportGenerator(QStringLiteral("Payment Method Detail"), [](ReportRun &run) {
        groupDetail(run, QStringLiteral("Payment Method Detail"), methods(run), MethodColumns);
    });
    RegisterReportGenerator(QStringLiteral("Payments by Tax Code Detail"), [](ReportRun &run) {
        groupDetail(run, QStringLiteral("Payments by Tax Code Detail"), taxCodes(run),
                    TaxCodeColumns);
    });
    RegisterReportGenerator(QStringLiteral("Payment Method Summary"), [](ReportRun &run) {
        groupSummary(run, QStringLiteral("Payment Method Summary"), methods(run));
    });
    RegisterReportGenerator(QStringLiteral("Payments by Tax Code Summary"), [](ReportRun &run) {
        groupSummary(run, QStringLiteral("Payments by Tax Code Summary"), taxCodes(run));
    });
    RegisterReportGenerator(QStringLiteral("Tax Code Summary by Payment Method"), taxCodeByMethod);
}

} // namespace reports
