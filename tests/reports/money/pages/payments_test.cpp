// The payment list and the payments by method and by tax code: whole pages worked out
// from the ledger the test wrote, a table of the cases each page must get right, empty
// ranges and names that hold quotes and mark-up.
#include "paymentsfixture.h"

#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/msgbox.h"
#include "reports/reportframe.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"
#include "support/celllook.h"
#include "support/restore.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <sqlite3.h>

namespace {

using Pick = std::function<bool(const PaymentRow &)>;

const QString From = QStringLiteral("01/03/2026");
const QString To = QStringLiteral("31/03/2026");
const QString Tricky = QStringLiteral("Bob's \"B\" #1; <b>&Card");
const QString TrickyPayer = QStringLiteral("O'Brien \"B\" & <Sons>; #1 <b>&");

bool inMarch(const PaymentRow &row)
{
    return row.time.date() >= QDate(2026, 3, 1) && row.time.date() <= QDate(2026, 3, 31);
}

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// A summary's cell of a row on one line, its look by class: "left" (the name) or "center".
QString summaryCell(const QString &align, const QString &text)
{
    return (align == "left" ? "<td class='p'>" : "<td class='c'>") + text + "</td>";
}

// A summary's head, with its cells' and heads' look by class.
QStringList summaryHead(const QString &title, const QString &from, const QString &to)
{
    QStringList lines = expect::head(title, from, to);
    lines.insert(3, "<style type='text/css'>");
    lines.insert(4, "td.p {text-align: -webkit-left; font-size: small}");
    lines.insert(5, "td.c {text-align: -webkit-center; font-size: small}");
    lines.insert(6, "td.h {text-align: -webkit-center; font-size: x-small}");
    lines.insert(7, "</style>");
    return lines;
}

using expect::headRow;

// Whether the lines hold the run of lines, one after the other.
bool holds(const QStringList &lines, const QStringList &run)
{
    for (qsizetype i = 0; i + run.size() <= lines.size(); ++i)
        if (lines.mid(i, run.size()) == run)
            return true;
    return false;
}

// The page's lines into `lines`, each ending with `end` (a value may hold line breaks of its
// own), after its byte order mark: `pairs` lines each written twice in a row, then the page's
// end.
void pairedLines(const QString &path, const char *end, int pairs, QList<QByteArray> &lines)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    lines = f.readAll().mid(3).split('\n');
    for (qsizetype i = lines.size() - 1; i > 0; --i)
        if (!lines.at(i - 1).endsWith(end))
            lines[i - 1] += '\n' + lines.takeAt(i);
    ASSERT_EQ(lines.size(), 2 * pairs + 1);
    for (int i = 0; i < pairs; ++i)
        EXPECT_EQ(lines.at(2 * i), lines.at(2 * i + 1)) << i;
}

} // namespace

class PaymentsTest : public PaymentPagesTest
{
protected:
    void SetUp() override
    {
        PaymentPagesTest::SetUp();
        for (const QString &m : {QStringLiteral("Cash"), QStringLiteral("Card"), Tricky})
            addMethod(m);
        // First by its code, last by its description.
        addTaxCode(QStringLiteral("AAA"), QStringLiteral("Zoo levy"));
    }

    // The ledger of March and the days around it.
    void writeLedger()
    {
        auto row = [](int month, int day, const QString &receipt, const char *amount,
                      const char *tax, const QString &method = QStringLiteral("Cash"),
                      const QString &code = QStringLiteral("GST")) {
            PaymentRow r;
            r.time = QDateTime(QDate(2026, month, day), QTime(10, 0));
            r.receiptNo = receipt;
            r.amount = vb::Currency(QString::fromLatin1(amount).toDouble());
            r.tax = vb::Currency(QString::fromLatin1(tax).toDouble());
            r.method = method;
            r.taxCode = code;
            return r;
        };
        add(row(2, 28, "100", "11", "1"));                   // the day before From
        add(row(3, 1, "101", "1234.5", "1122.27"));          // From
        add(row(3, 31, "102", "20", "0", "Card", "AAA"));    // To
        add(row(4, 1, "103", "99", "9"));                    // the day after
        add(row(3, 10, "104", "30", "2.73", "Card"));        // reversed ...
        add(row(3, 10, "Reversal", "-30", "-2.73", "Card")); // ... and its contra row
        PaymentRow discount = row(3, 12, "105", "0", "0");
        discount.discount = vb::Currency(15);
        add(discount);
        PaymentRow late = row(3, 15, "106", "10", "0.91");
        late.time.setTime(QTime(16, 0));
        add(late);
        PaymentRow early = row(3, 15, "107", "12", "1.09");
        early.time.setTime(QTime(8, 0));
        add(early);
        add(row(3, 20, "108", "40", "3.64", "Cheque")); // no BankLink row
        PaymentRow charge = row(3, 5, "", "0", "0", "", "N-T");
        charge.type = "C";
        charge.charge = vb::Currency(100);
        add(charge);
        add(row(3, 22, "109", "5", "0", "Cash", ""));
        add(row(3, 23, "110", "6", "0", "Card", "XX"));
        PaymentRow tricky = row(3, 25, "111", "7.5", "0.68", Tricky);
        tricky.payer = TrickyPayer;
        tricky.authorisedBy = QStringLiteral("Jo \"J\" <b>&'");
        add(tricky);
    }

    // The receipts of March that pick takes, by date, then key.
    QList<Entry> listed(const Pick &pick) const
    {
        QList<Entry> out;
        for (const Entry &e : ledger)
            if (inMarch(e.row) && e.row.type == "P" && pick(e.row))
                out << e;
        std::stable_sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) {
            return std::pair(a.row.time.date(), a.id) < std::pair(b.row.time.date(), b.id);
        });
        return out;
    }

    // The amounts and taxes of every row of March that pick takes.
    std::pair<vb::Currency, vb::Currency> sums(const Pick &pick) const
    {
        vb::Currency amount, tax;
        for (const Entry &e : ledger)
            if (inMarch(e.row) && pick(e.row)) {
                amount += e.row.amount;
                tax += e.row.tax;
            }
        return {amount, tax};
    }

    static QString cell(const Entry &e, const QString &head)
    {
        using expect::lineCentred;
        if (head == "ID")
            return lineCentred(QString::number(e.id));
        if (head == "RECEIPT#")
            return lineCentred(esc(e.row.receiptNo));
        if (head == "DATE")
            return lineCentred(e.row.time.date().toString("dd/MM/yyyy"));
        if (head == "RECEIVED FROM")
            return expect::lineLeft(esc(e.row.payer));
        if (head == "AMOUNT")
            return lineCentred(reports::RowMoney(e.row.amount));
        if (head == "TAX INCL")
            return lineCentred(reports::RowMoney(e.row.tax));
        if (head == "METHOD")
            return lineCentred(esc(e.row.method));
        if (head == "DISCOUNT")
            return lineCentred(reports::RowMoney(e.row.discount));
        return lineCentred(esc(e.row.authorisedBy));
    }

    // A table of every type of field, its rows holding each kind of value a cell shows,
    // read whole into `rs` with an expression of text and one of a number.
    void openCellKinds(reports::RunRecordset &rs);

    // The heading row and the receipts' rows, each on one line.
    QStringList table(const QStringList &heads, const Pick &pick) const
    {
        QStringList lines{headRow(heads)};
        for (const Entry &e : listed(pick)) {
            QString row = "<tr>";
            for (const QString &h : heads)
                row += cell(e, h);
            lines << row + "</tr>";
        }
        return lines;
    }
};

namespace {

const QStringList ListHeads = {"ID",       "RECEIPT#", "DATE",     "RECEIVED FROM", "AMOUNT",
                               "TAX INCL", "METHOD",   "DISCOUNT", "AUTHORISED BY"};
const QStringList MethodHeads = {"ID",     "RECEIPT#", "DATE",     "RECEIVED FROM",
                                 "AMOUNT", "TAX INCL", "DISCOUNT", "AUTHORISED BY"};
const QStringList TaxCodeHeads = {"ID",       "RECEIPT#", "DATE",   "RECEIVED FROM", "AMOUNT",
                                  "TAX INCL", "DISCOUNT", "METHOD", "AUTHORISED BY"};

// The groups the ledger's March fills: methods by name, tax codes by description.
const QStringList MethodGroups = {Tricky, "Card", "Cash"};
const QList<std::pair<QString, QString>> TaxCodeGroups = {
    {"GST", "Goods and Services Tax"}, {"N-T", "Not Reportable"}, {"AAA", "Zoo levy"}};

} // namespace

// The payment list of March: the receipts by date, then key, and the totals of every row.
TEST_F(PaymentsTest, PaymentListPage)
{
    writeLedger();
    const auto all = [](const PaymentRow &) { return true; };
    const auto [amount, tax] = sums(all);
    QStringList expected = expect::head("Payment History", From, To, true);
    expected << expect::tableLine() << table(ListHeads, all) << "</table>"
             << "<br><b>Total Amount Received: </b>" + reports::TotalMoney(amount) + " (includes " +
                    reports::RowMoney(tax) + " in Tax)"
             << "<br><br>" << expect::footer();
    EXPECT_EQ(page("Payment List", From, To), expected);
}

// A month of more receipts than a page of a table's rows: the list shows each once, read by
// one statement, and its totals are the sums of the rows it lists.
TEST_F(PaymentsTest, ManyReceiptsAreReadOnce)
{
    PaymentRow r;
    r.amount = vb::Currency(2);
    r.method = QStringLiteral("Cash");
    r.taxCode = QStringLiteral("GST");
    Global::DbConnection().beginTrans();
    for (int i = 0; i < 450; ++i) {
        r.time = QDateTime(QDate(2026, 3, 1 + i % 31), QTime(10, 0));
        r.receiptNo = QStringLiteral("R%1").arg(i);
        add(r);
    }
    Global::DbConnection().commitTrans();

    QStringList statements;
    sqlite3 *db = Global::DbConnection().handle();
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void *list, void *, void *sql) {
            *static_cast<QStringList *>(list) << QString::fromUtf8(static_cast<const char *>(sql));
            return 0;
        },
        &statements);
    const QStringList lines = page("Payment List", From, To);
    sqlite3_trace_v2(db, 0, nullptr, nullptr);

    EXPECT_EQ(lines.count(headRow(ListHeads)), 1);
    EXPECT_EQ(lines.filter(QRegularExpression("^<tr><td class='c'>.*</tr>$")).size(), 450);
    for (const Entry &e : ledger)
        EXPECT_EQ(lines.filter(QRegularExpression(
                                   "^<tr>" + QRegularExpression::escape(expect::lineCentred(
                                                 QString::number(e.id)))))
                      .size(),
                  1)
            << e.id;
    const auto [amount, tax] = sums([](const PaymentRow &) { return true; });
    EXPECT_EQ(amount, vb::Currency(900));
    EXPECT_TRUE(lines.contains("<br><b>Total Amount Received: </b>" + reports::TotalMoney(amount) +
                               " (includes " + reports::RowMoney(tax) + " in Tax)"));
    EXPECT_EQ(statements.filter("Payments").size(), 1) << qPrintable(statements.join('\n'));
}

namespace {
QStringList *receiptReads = nullptr;
} // namespace

// A range of more than a month is listed from two reads, its first week's receipts and then
// the rest's: the page's first part ends (the run's turn seeing it) with the first week
// read alone, and the page is that of one read of the range, each receipt once by date and
// key, those on the day before the second read's first and on the range's last day
// included, the days around the range left out. A month is still read whole.
TEST_F(PaymentsTest, ALongRangesFirstRowsAreWrittenFromItsFirstWeeksReceipts)
{
    const auto on = [this](QDate day, int receipts) {
        PaymentRow r;
        r.method = QStringLiteral("Cash");
        r.taxCode = QStringLiteral("GST");
        for (int i = 0; i < receipts; ++i) {
            r.time = QDateTime(day, QTime(9 + i % 8, 0));
            r.receiptNo = QStringLiteral("R%1-%2").arg(day.toString("MMdd")).arg(i);
            r.amount = vb::Currency(1 + i);
            add(r);
        }
    };
    Global::DbConnection().beginTrans();
    on(QDate(2025, 12, 31), 2);
    on(QDate(2026, 1, 7), 12); // the first week's last day, then the rest's first
    for (int day = 1; day <= 6; ++day)
        on(QDate(2026, 1, day), 3);
    on(QDate(2026, 1, 8), 2);
    on(QDate(2026, 2, 14), 2);
    on(QDate(2026, 3, 31), 2);
    on(QDate(2026, 4, 1), 2);
    Global::DbConnection().commitTrans();
    const QDate from(2026, 1, 1), to(2026, 3, 31);

    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(3000); // some ten rows
    QStringList reads;
    receiptReads = &reads;
    restore.undo([] {
        jet::setStatementWatcher(nullptr);
        receiptReads = nullptr;
    });
    jet::setStatementWatcher([](const QString &sql) {
        if (sql.contains(QLatin1String("FROM Payments")))
            *receiptReads << sql;
    });
    reports::ReportRun run;
    run.title = QStringLiteral("Payment List");
    run.tempFile = dir.file(QStringLiteral("long.htm"));
    run.fromText = from.toString("dd/MM/yyyy");
    run.toText = to.toString("dd/MM/yyyy");
    ASSERT_EQ(reports::DateRefusal(run.title, run.fromText, run.toText, &run.from, &run.to),
              QString());
    qsizetype readsAtFirstPart = -1;
    {
        reports::ReportPage::Progress turns([&](reports::ReportPage &page) {
            if (readsAtFirstPart < 0 && !page.partsSoFar().isEmpty())
                readsAtFirstPart = reads.size();
        });
        turns.setEvery(0);
        reports::ReportGeneratorOf(run.title)(run);
    }
    EXPECT_EQ(readsAtFirstPart, 1);
    EXPECT_EQ(reads.size(), 2) << qPrintable(reads.join('\n'));

    // Each receipt of the range once, by date and key, and the sums of those rows.
    QList<Entry> inRange;
    vb::Currency amount, tax;
    for (const Entry &e : ledger)
        if (e.row.time.date() >= from && e.row.time.date() <= to) {
            inRange << e;
            amount += e.row.amount;
            tax += e.row.tax;
        }
    std::stable_sort(inRange.begin(), inRange.end(), [](const Entry &a, const Entry &b) {
        return std::pair(a.row.time.date(), a.id) < std::pair(b.row.time.date(), b.id);
    });
    QFile f(run.tempFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"));
    QStringList ids, expectedIds;
    static const QRegularExpression firstCell("^<tr><td class='c'>(\\d+)&nbsp;</td>");
    for (const QString &line : lines)
        if (const QRegularExpressionMatch m = firstCell.match(line); m.hasMatch())
            ids << m.captured(1);
    for (const Entry &e : inRange)
        expectedIds << QString::number(e.id);
    EXPECT_EQ(ids, expectedIds);
    EXPECT_TRUE(lines.contains("<br><b>Total Amount Received: </b>" + reports::TotalMoney(amount) +
                               " (includes " + reports::RowMoney(tax) + " in Tax)"));

    // A month's list, its first week no shorter, is one read.
    reads.clear();
    page("Payment List", QStringLiteral("01/01/2026"), QStringLiteral("01/02/2026"));
    EXPECT_EQ(reads.size(), 1) << qPrintable(reads.join('\n'));
}

// A receipt another workstation saves while the list is written, after the list has read
// its rows: the total is the sum of the rows listed, never of rows it does not show.
TEST_F(PaymentsTest, TheListsTotalIsTheSumOfTheRowsItLists)
{
    writeLedger();
    struct Elsewhere
    {
        std::function<void()> save;
        int seen = 0;
        bool saved = false, failed = false;
    } elsewhere;
    elsewhere.save = [this] {
        execElsewhere(QStringLiteral(
            "INSERT INTO Payments (BookingID, SID, [Date], [Time], Amount, GSTCollected, Type, "
            "Method, ReceiptNo) VALUES (0, 0, #2026-03-15#, #2026-03-15#, 1000, 0, 'P', 'Cash', "
            "'R999')"));
    };
    sqlite3 *db = Global::DbConnection().handle();
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void *self, void *, void *sql) {
            auto *e = static_cast<Elsewhere *>(self);
            if (!QByteArray(static_cast<const char *>(sql)).contains("Payments") ||
                ++e->seen < 2 || e->saved)
                return 0;
            e->saved = true;
            try {
                e->save();
            } catch (...) {
                e->failed = true;
            }
            return 0;
        },
        &elsewhere);
    const QStringList lines = page("Payment List", From, To);
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    EXPECT_FALSE(elsewhere.failed);
    const auto [amount, tax] = sums([](const PaymentRow &) { return true; });
    EXPECT_TRUE(lines.contains("<br><b>Total Amount Received: </b>" + reports::TotalMoney(amount) +
                               " (includes " + reports::RowMoney(tax) + " in Tax)"))
        << qPrintable(lines.filter("Total").join('\n'));
    EXPECT_FALSE(lines.join(QString()).contains(QStringLiteral("R999")));
}

// Each group a table of its receipts and a total over its rows of any type; a method
// without a BankLink row and codes without a TaxCode row make no group.
TEST_F(PaymentsTest, DetailPages)
{
    writeLedger();
    QStringList methods = expect::head("Payment Method Detail", From, To, true, true);
    for (const QString &m : MethodGroups) {
        const Pick pick = [m](const PaymentRow &r) { return r.method == m; };
        const auto [amount, tax] = sums(pick);
        methods << expect::tableLine() << expect::captionRow(8, esc(m)) << table(MethodHeads, pick)
                << "</table>"
                << "<br><b>Total " + esc(m) + " Received: </b>" + reports::TotalMoney(amount) +
                       " (includes " + reports::RowMoney(tax) + " in Tax)"
                << "<br><br><br>";
    }
    EXPECT_EQ(page("Payment Method Detail", From, To), methods << expect::footer());

    QStringList codes = expect::head("Payments by Tax Code Detail", From, To, true, true);
    for (const auto &[code, description] : TaxCodeGroups) {
        const Pick pick = [code](const PaymentRow &r) { return r.taxCode == code; };
        const auto [amount, tax] = sums(pick);
        codes << expect::tableLine() << expect::captionRow(9, description)
              << table(TaxCodeHeads, pick) << "</table>"
              << "<br><b>Total " + description + " Received: </b>" + reports::TotalMoney(amount) +
                     " (includes " + reports::RowMoney(tax) + " in Tax)"
              << "<br><br><br>";
    }
    EXPECT_EQ(page("Payments by Tax Code Detail", From, To), codes << expect::footer());
}

// One row per group with its sums, and the grand line over the rows shown.
TEST_F(PaymentsTest, SummaryPages)
{
    writeLedger();
    struct Group
    {
        QString caption;
        Pick pick;
    };
    QList<Group> methods, codes;
    for (const QString &m : MethodGroups)
        methods << Group{esc(m), [m](const PaymentRow &r) { return r.method == m; }};
    for (const auto &[code, description] : TaxCodeGroups)
        codes << Group{description, [code](const PaymentRow &r) { return r.taxCode == code; }};
    for (const auto &[title, groups] :
         {std::pair{QStringLiteral("Payment Method Summary"), methods},
          std::pair{QStringLiteral("Payments by Tax Code Summary"), codes}}) {
        QStringList expected = summaryHead(title, From, To);
        expected << expect::tableLine() << headRow({"NAME", "TOTAL", "TAX INCLUDED"});
        vb::Currency total, tax;
        for (const Group &g : groups) {
            const auto [a, t] = sums(g.pick);
            expected << "<tr>" + summaryCell("left", g.caption) +
                            summaryCell("center", reports::TotalMoney(a)) +
                            summaryCell("center", reports::RowMoney(t)) + "</tr>";
            total += a;
            tax += t;
        }
        expected << "</table><br><br>"
                 << "<font size='3'>Total received " + reports::TotalMoney(total) + "  (includes " +
                        reports::TotalMoney(tax) + " in tax)</font>"
                 << "<br><br>" << expect::footer();
        EXPECT_EQ(page(title, From, To), expected) << qPrintable(title);
    }
}

// Per method its tax codes (any order the grouping gives), the method's line, and the
// grand line over the methods.
TEST_F(PaymentsTest, TaxCodeByPaymentMethodPage)
{
    writeLedger();
    const QString title = QStringLiteral("Tax Code Summary By Payment Method");
    QStringList expected = summaryHead(title, From, To);
    const QString descriptionOf[][2] = {{"GST", "Goods and Services Tax"}, {"AAA", "Zoo levy"}};
    vb::Currency grand, grandTax;
    const QStringList got = page("Tax Code Summary by Payment Method", From, To);
    for (const QString &m : MethodGroups) {
        expected << "<font size=3>" + esc(m) + "</font><br>"
                 << "<table border='1' width='100%' cellpadding='0' cellspacing='0' "
                    "bordercolor='#000000' style='border-left-width: 0px; border-right-width: "
                    "0px; border-bottom-width: 0px'>"
                 << headRow({"TAX CODE", "TOTAL", "TAX INCLUDED"});
        QStringList codes;
        for (const Entry &e : ledger)
            if (inMarch(e.row) && e.row.method == m && !codes.contains(e.row.taxCode))
                codes << e.row.taxCode;
        QStringList rows;
        vb::Currency total, tax;
        for (const QString &code : codes) {
            QString description;
            for (const auto &d : descriptionOf)
                if (d[0] == code)
                    description = d[1];
            const auto [a, t] =
                sums([&](const PaymentRow &r) { return r.method == m && r.taxCode == code; });
            rows << "<tr>" + summaryCell("left", description + "&nbsp;(" + code + ")") +
                        "<td class='c' width='25%'>" + reports::TotalMoney(a) +
                        "</td><td class='c' width='25%'>" + reports::RowMoney(t) + "</td></tr>";
            total += a;
            tax += t;
        }
        rows.sort();
        expected << rows << "</table><br>"
                 << "Total " + esc(m) + " received " + reports::TotalMoney(total) + " (includes " +
                        reports::TotalMoney(tax) + " in tax)<br><br><br>";
        grand += total;
        grandTax += tax;
    }
    expected << "<font size='3'>Total received " + reports::TotalMoney(grand) + "  (includes " +
                    reports::TotalMoney(grandTax) + " in tax)</font>"
             << "<br><br>" << expect::footer();
    // The rows of a method's table, a line each, compared in a fixed order.
    QStringList folded;
    for (qsizetype i = 0; i < got.size();) {
        if (got[i].startsWith("<tr><td class='p'>")) {
            QStringList block;
            for (; i < got.size() && got[i].startsWith("<tr><td class='p'>"); ++i)
                block << got[i];
            block.sort();
            folded << block;
        } else {
            folded << got[i++];
        }
    }
    EXPECT_EQ(folded, expected);
}

// The summaries' cells by class (heads, names, amounts) look as the cells of their own
// mark-up did: each page written back in that mark-up lays out every cell and its text in
// the same place.
TEST_F(PaymentsTest, TheSummariesCellsByClassLookAsTheirOwnMarkUp)
{
    writeLedger();
    ovix::test::ExpectPagesLookAsTheirOwnMarkUp(
        {
            {"Payment Method Summary",
             "<td align='left'><font size='2'>Bob's &quot;B&quot; #1; "
             "&lt;b&gt;&amp;Card</font></td>",
             10},
            {"Payments by Tax Code Summary",
             "<td bgcolor='#C0C0C0' align='center'><font size='1'>TAX INCLUDED</font></td>", 10},
            {"Tax Code Summary by Payment Method",
             "<td align='center' width='25%'><font size='2'>$7.50</font></td>", 20},
        },
        [this](const QString &title) { return page(title, From, To).join(QStringLiteral("\r\n")); },
        dir.path(), {{"p", {" align='left'", "<font size='2'>"}}});
}

// The receipt lists' cells by class (heads, group captions, rows) look as the cells of their
// own mark-up did: each page written back in that mark-up lays out every cell and its text
// in the same place.
TEST_F(PaymentsTest, TheListsCellsByClassLookAsTheirOwnMarkUp)
{
    writeLedger();
    ovix::test::ExpectPagesLookAsTheirOwnMarkUp(
        {
            {"Payment List",
             "<td bgcolor='#C0C0C0' align='center'><font size='1'>AUTHORISED BY</font></td>", 100},
            {"Payment Method Detail",
             "<td bgcolor='#C0C0C0' colspan='8'><font size='4'>Bob's &quot;B&quot; #1; "
             "&lt;b&gt;&amp;Card</font></td>",
             100},
            {"Payments by Tax Code Detail",
             "<td bgcolor='#C0C0C0' colspan='9'><font size='4'>Zoo levy</font></td>", 100},
        },
        [this](const QString &title) { return page(title, From, To).join(QStringLiteral("\r\n")); },
        dir.path(), {{"k", {"", "<font size='4'>"}}});
}

// What each page must get right, each shown by the lines it must (or must not) hold.
TEST_F(PaymentsTest, Cases)
{
    writeLedger();
    using namespace expect;
    const QString NotReportable = summaryCell("left", "Not Reportable");
    struct Case
    {
        const char *what;
        const char *title;
        QStringList lines;
        bool shown;
    };
    const Case cases[] = {
        {"a payment on the From day", "Payment List", {lineCentred("01/03/2026")}, true},
        {"a payment on the To day", "Payment List", {lineCentred("31/03/2026")}, true},
        {"a payment the day after", "Payment List", {lineCentred("01/04/2026")}, false},
        {"a payment the day before", "Payment List", {lineCentred("28/02/2026")}, false},
        {"the contra row of a reversal",
         "Payment List",
         {lineCentred("Reversal"), lineCentred("10/03/2026"), lineLeft("Amy Ng"),
          lineCentred("-$30.00"), lineCentred("-$2.73")},
         true},
        {"a discount entry",
         "Payment List",
         {lineCentred("$0.00"), lineCentred("$0.00"), lineCentred("Cash"), lineCentred("$15.00")},
         true},
        {"1234.5 in a row",
         "Payment List",
         {lineCentred("$1234.50"), lineCentred("$1122.27")},
         true},
        {"the list's total: separator in the amount, none in the tax",
         "Payment List",
         {"<br><b>Total Amount Received: </b>$1,335.00 (includes $1128.59 in Tax)"},
         true},
        {"a charge row is not listed", "Payment List", {lineCentred("05/03/2026")}, false},
        {"a method without a BankLink row is listed",
         "Payment List",
         {lineCentred("Cheque")},
         true},
        {"... and makes no group", "Payment Method Detail", {captionRow(8, "Cheque")}, false},
        {"... nor counts in the method summary",
         "Payment Method Summary",
         {"<font size='3'>Total received $1,295.00  (includes $1,124.95 in tax)</font>"},
         true},
        {"a code carried only by a charge: its detail",
         "Payments by Tax Code Detail",
         {"<br><b>Total Not Reportable Received: </b>$0.00 (includes $0.00 in Tax)"},
         true},
        {"... and its summary row",
         "Payments by Tax Code Summary",
         {NotReportable, summaryCell("center", "$0.00"), summaryCell("center", "$0.00")},
         true},
        {"an empty code in the breakdown",
         "Tax Code Summary by Payment Method",
         {summaryCell("left", "&nbsp;()")},
         true},
        {"an unknown code in the breakdown",
         "Tax Code Summary by Payment Method",
         {summaryCell("left", "&nbsp;(XX)")},
         true},
        {"a payer with quotes and mark-up",
         "Payment List",
         {lineLeft("O'Brien &quot;B&quot; &amp; &lt;Sons&gt;; #1 &lt;b&gt;&amp;")},
         true},
        {"an authoriser with mark-up",
         "Payment List",
         {lineCentred("Jo &quot;J&quot; &lt;b&gt;&amp;'")},
         true},
        {"a method with quotes and mark-up grouped",
         "Payment Method Detail",
         {captionRow(8, "Bob's &quot;B&quot; #1; &lt;b&gt;&amp;Card")},
         true},
        {"... its total",
         "Payment Method Detail",
         {"<br><b>Total Bob's &quot;B&quot; #1; &lt;b&gt;&amp;Card Received: </b>$7.50 (includes "
          "$0.68 in Tax)"},
         true},
        {"... in the method summary",
         "Payment Method Summary",
         {summaryCell("left", "Bob's &quot;B&quot; #1; &lt;b&gt;&amp;Card"),
          summaryCell("center", "$7.50")},
         true},
        {"... in the breakdown",
         "Tax Code Summary by Payment Method",
         {"<font size=3>Bob's &quot;B&quot; #1; &lt;b&gt;&amp;Card</font><br>"},
         true},
    };
    QHash<QString, QStringList> pages;
    for (const Case &c : cases) {
        const QString title = QString::fromLatin1(c.title);
        if (!pages.contains(title))
            pages.insert(title, rowsCellByCell(page(title, From, To)));
        EXPECT_EQ(holds(pages[title], c.lines), c.shown) << c.what;
    }
    // Two payments of one day by key, whatever their time.
    const QStringList list = pages["Payment List"];
    EXPECT_LT(list.indexOf(lineCentred("106")), list.indexOf(lineCentred("107")));
}

// A range without payments: the list's sums print as nothing, the summaries give $0.00,
// the detail pages and the breakdown hold no table.
TEST_F(PaymentsTest, EmptyRange)
{
    writeLedger();
    const QString from = QStringLiteral("01/01/2020"), to = QStringLiteral("31/01/2020");
    using namespace expect;
    QStringList list = head("Payment History", from, to, true);
    list << tableLine() << headRow(ListHeads) << "</table>"
         << "<br><b>Total Amount Received: </b> (includes  in Tax)"
         << "<br><br>" << footer();
    EXPECT_EQ(page("Payment List", from, to), list);
    for (const char *title : {"Payment Method Detail", "Payments by Tax Code Detail"})
        EXPECT_EQ(page(title, from, to), head(title, from, to, true, true) << footer()) << title;
    const QString zero = "<font size='3'>Total received $0.00  (includes $0.00 in tax)</font>";
    for (const char *title : {"Payment Method Summary", "Payments by Tax Code Summary"})
        EXPECT_EQ(page(title, from, to),
                  summaryHead(title, from, to)
                      << tableLine() << headRow({"NAME", "TOTAL", "TAX INCLUDED"})
                      << "</table><br><br>" << zero << "<br><br>" << footer())
            << title;
    EXPECT_EQ(page("Tax Code Summary by Payment Method", from, to),
              summaryHead("Tax Code Summary By Payment Method", from, to)
                  << zero << "<br><br>" << footer());
}

// A field's cell written from its value as stored is the cell its value gives, for every
// type of field and each kind of value it may hold: Null, texts to escape, past ASCII or
// not UTF-8 at all, whole numbers, a text where a number belongs, amounts (also as money),
// dates, Yes/No, and expressions.
TEST_F(PaymentsTest, AFieldsCellAsStoredIsTheCellOfItsValue)
{
    reports::RunRecordset rs;
    openCellKinds(rs);
    const QString path = dir.file(QStringLiteral("cells.htm"));
    int cells = 0;
    {
        reports::ReportPage page(path);
        reports::ReportFrame frame(page);
        for (; !rs.eof(); rs.moveNext()) {
            for (int f = 0; f < rs.fieldCount(); ++f) {
                frame.centredCell(rs, f);
                frame.centredCell(rs.value(f));
                frame.leftCell(rs, f);
                frame.leftCell(rs.value(f));
                cells += 2;
            }
            // The amount, as a money cell.
            ASSERT_EQ(rs.fieldType(6), jet::JetType::Currency);
            frame.rowMoneyCell(rs, 6);
            frame.rowMoneyCell(rs.value(6));
            ++cells;
        }
        page.close();
    }
    QList<QByteArray> lines;
    ASSERT_NO_FATAL_FAILURE(pairedLines(path, "</td>\r", cells, lines));
    EXPECT_TRUE(lines.contains("<td align='center'><font size='2'>-7&nbsp;</font></td>\r"));
    EXPECT_TRUE(lines.contains("<td><font size='2'>" + esc(TrickyPayer).toUtf8() +
                               "&nbsp;</font></td>\r"));
    EXPECT_TRUE(lines.contains("<td><font size='2'>A\xEF\xBF\xBD" "B&nbsp;</font></td>\r"));
    EXPECT_TRUE(lines.contains("<td><font size='2'>a\r\nb&nbsp;</font></td>\r"));
    for (const char *money : {"$12.50", "$0.00", "$4.50"})
        EXPECT_TRUE(lines.contains("<td align='center'><font size='2'>" + QByteArray(money) +
                                   "&nbsp;</font></td>\r"))
            << money;
}

// A row of fields written in one go is the row its cells give one by one, for every type of
// field and each kind of value above, centred and left, beside an amount (stored as a
// number, as a text and Null) and a given text: whether its values are as their cells show
// them (the row in one go) or not (a date, Yes/No, a real number: cell by cell).
TEST_F(PaymentsTest, ARowOfFieldsInOneGoIsTheRowCellByCell)
{
    reports::RunRecordset rs;
    openCellKinds(rs);
    using Look = reports::ReportFrame::RowField::Look;
    const QString path = dir.file(QStringLiteral("rows.htm"));
    int rows = 0;
    {
        reports::ReportPage page(path);
        reports::ReportFrame frame(page);
        for (; !rs.eof(); rs.moveNext()) {
            for (int f = 0; f < rs.fieldCount(); ++f) {
                for (const Look look : {Look::Centred, Look::Left}) {
                    const reports::ReportFrame::RowField fields[] = {
                        {look, f, {}}, {Look::Money, 6, {}}, {Look::CentredText, -1, "Zo\xC3\xAB <&>"}};
                    frame.fieldRow(rs, fields, 3);
                    frame.lineRowStart();
                    look == Look::Centred ? frame.centredCell(rs, f) : frame.leftCell(rs, f);
                    frame.rowMoneyCell(rs, 6);
                    frame.centredCell(QUtf8StringView("Zo\xC3\xAB <&>"));
                    frame.lineRowEnd();
                    ++rows;
                }
            }
        }
        page.close();
    }
    QList<QByteArray> lines;
    ASSERT_NO_FATAL_FAILURE(pairedLines(path, "</tr>\r", rows, lines));
    EXPECT_TRUE(lines.contains("<tr><td class='c'>-7&nbsp;</td><td class='c'>$12.50&nbsp;</td>"
                               "<td class='c'>Zo\xC3\xAB &lt;&amp;&gt;&nbsp;</td></tr>\r"));
    EXPECT_TRUE(lines.contains("<tr><td class='l'>" + esc(TrickyPayer).toUtf8() +
                               "&nbsp;</td><td class='c'>$12.50&nbsp;</td>"
                               "<td class='c'>Zo\xC3\xAB &lt;&amp;&gt;&nbsp;</td></tr>\r"));
}

void PaymentsTest::openCellKinds(reports::RunRecordset &rs)
{
    exec(QStringLiteral("CREATE TABLE CellKinds (ID COUNTER, Name TEXT(50), Notes MEMO, "
                        "Number LONG, Small SHORT, Tiny BYTE, Price CURRENCY, Born DATETIME, "
                        "Done YESNO, Ratio DOUBLE)"));
    exec(QStringLiteral("INSERT INTO CellKinds (Name, Notes, Number, Small, Tiny, Price, Born, "
                        "Done, Ratio) VALUES ('") +
         QString(TrickyPayer).replace(QLatin1Char('\''), QStringLiteral("''")) +
         QStringLiteral("', ' Zoë \"Q\" ', -7, 300, 255, 12.5, #2026-03-04#, True, 0.25)"));
    exec(QStringLiteral("INSERT INTO CellKinds (Name, Number, Price, Done) VALUES ('  ', 0, 0, "
                        "False)"));
    exec(QStringLiteral("INSERT INTO CellKinds (Notes) VALUES (NULL)"));
    runSqlite("INSERT INTO CellKinds (Name, Notes, Number, Price) VALUES "
              "(CAST(X'41FF42' AS TEXT), 'a\r\nb', 'twelve', '4.50');");
    rs.open(QStringLiteral("SELECT CellKinds.*, Name & '!' AS Joined, Number + 1 AS Next "
                           "FROM CellKinds ORDER BY ID"));
}

// A statement that fails: the run's "Oops!" with the error number, no page left behind.
TEST_F(PaymentsTest, FailingStatementLeavesNoPage)
{
    writeLedger();
    runSqlite("DROP TABLE BankLink;");
    for (const char *title : {"Payment Method Detail", "Payment Method Summary",
                              "Tax Code Summary by Payment Method"}) {
        reports::ReportRun run;
        run.title = QString::fromLatin1(title);
        run.tempFile = dir.file(QStringLiteral("failing.htm"));
        run.fromText = From;
        run.toText = To;
        reports::DateRefusal(run.title, From, To, &run.from, &run.to);
        script->answer(ui::vbOK);
        reports::RunReport(run);
        ASSERT_EQ(script->shown().size(), 1) << title;
        EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
        EXPECT_TRUE(script->shown()[0].text.startsWith("The report could not be created. (Err#"));
        EXPECT_FALSE(QFile::exists(run.tempFile)) << title;
        EXPECT_FALSE(run.handedOff());
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}
