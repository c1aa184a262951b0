// The GST pages: every ledger row of the period in the totals and the tables, on either
// basis; the detail's net tax against the summary's; an empty period.
#include "taxfixture.h"

namespace {

// Checks the GST summary and detail pages, cash and accrual, line by line against a small March
// 2026 ledger. SetUp writes the ledger from a list the fixture keeps, then adds a row on either
// side of the period that the list leaves out. One test compares whole pages with text written by
// hand, one works the totals out again from the kept list through sum(), and the last asks for a
// month without rows. A changed row in SetUp therefore needs the hand-written pages changed too,
// while the totals from sum() follow it.
class GstPages : public TaxPagesTest
{
protected:
    // The ledger of March and the rows on either side of it; kept to work the totals out.
    void SetUp() override
    {
        TaxPagesTest::SetUp();
        // The students' names match the payer texts of their rows below, so the expected name cell
        // is the same text whichever of the two a page reads.
        amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        ben = addStudent(QStringLiteral("Ben"), QStringLiteral("O'Hara"));
        cat = addStudent(QStringLiteral("Cat"), QStringLiteral("Lee"));
        const vb::Currency none;
        // The list holds only rows inside the period, since sum() adds up all of it. A charge
        // includes its GST (1357.95 holds 123.45), while a discount leaves it out (90, with 9 on
        // top). ID 9999 must belong to no student added above. The reversal is at 5 in the
        // afternoon of the To day, so a period that stopped at that day's midnight would lose it
        // and the cash revenue would come to 1,284.50.
        rows = {
            // A receipt on the From day.
            {.receiptNo = "101",
             .time = on(3, 1),
             .payer = "Amy Ng",
             .student = amy,
             .amount = vb::Currency(1357.95),
             .tax = vb::Currency(123.45),
             .revenue = vb::Currency(1234.50)},
            {.receiptNo = "102",
             .time = on(3, 5),
             .payer = "Cat Lee",
             .student = cat,
             .amount = vb::Currency(55),
             .tax = vb::Currency(5),
             .revenue = vb::Currency(50)},
            // A charge: nothing received.
            {.receiptNo = "",
             .time = on(3, 10),
             .payer = "Amy Ng",
             .student = amy,
             .amount = none,
             .tax = none,
             .revenue = none,
             .type = "C",
             .method = "",
             .charge = vb::Currency(1357.95),
             .chargeTax = vb::Currency(123.45)},
            // A discount with its GST.
            {.receiptNo = "",
             .time = on(3, 15),
             .payer = "Ben O'Hara",
             .student = ben,
             .amount = none,
             .tax = none,
             .revenue = none,
             .discount = vb::Currency(90),
             .discountTax = vb::Currency(9),
             .method = "Discount"},
            // A charge of a person who is no more.
            {.receiptNo = "",
             .time = on(3, 20),
             .payer = "",
             .student = 9999,
             .amount = none,
             .tax = none,
             .revenue = none,
             .type = "C",
             .method = "",
             .charge = vb::Currency(22),
             .chargeTax = vb::Currency(2)},
            // The second receipt reversed, on the To day.
            {.receiptNo = "Reversal",
             .time = on(3, 31, 17),
             .payer = "Cat Lee",
             .student = cat,
             .amount = vb::Currency(-55),
             .tax = vb::Currency(-5),
             .revenue = vb::Currency(-50)},
        };
        // The ledger is written from the same list sum() reads, so the pages and the worked-out
        // totals start from the same figures.
        for (const PaymentRow &row : rows)
            addPayment(row);
        // The days before and after the period.
        addPayment({.time = on(2, 28),
                    .payer = "Early",
                    .amount = vb::Currency(33),
                    .tax = vb::Currency(3),
                    .revenue = vb::Currency(30),
                    .discount = vb::Currency(7),
                    .charge = vb::Currency(44)});
        // This row and the one before it go straight to the ledger and not into the list. Between
        // them they fill the received, charge and discount columns and both GST columns, so a row
        // let in from either side changes the totals on both bases.
        addPayment({.time = on(4, 1),
                    .payer = "Late",
                    .amount = vb::Currency(66),
                    .tax = vb::Currency(6),
                    .revenue = vb::Currency(60),
                    .discountTax = vb::Currency(1),
                    .chargeTax = vb::Currency(4)});
    }

    // Takes the column as a member pointer, so one loop serves whichever money column a test
    // needs. Reversals count with their minus: revenue is 1234.50 + 50 - 50 = 1234.50.
    vb::Currency sum(vb::Currency PaymentRow::*column) const
    {
        vb::Currency total;
        for (const PaymentRow &row : rows)
            total += row.*column;
        return total;
    }

    // The period's rows only; a row added here also appears in the tables of both detail pages.
    QList<PaymentRow> rows;
    qint32 amy = 0, ben = 0, cat = 0;
};

// Gives a list of one string because the page writes a table row on a single line, and the tests
// compare line by line. The amounts arrive as finished text, so the expected page does not depend
// on the money formatting being tested.
QStringList row(const QString &date, const QString &name, const QString &first,
                const QString &second, const QString &third)
{
    return {"<tr>" + lineCentred(date) + lineLeft(name) + lineCentred(first) + lineCentred(second) +
            lineCentred(third) + "</tr>"};
}

// The three lines of a summary page. The total is passed in rather than added up here, so the
// cases state it independently.
QStringList totals(const QString &revenue, const QString &tax, const QString &total)
{
    return {"<b>Net Revenue Amount: </b>" + revenue + "<br>",
            "<b>Net Tax Collected: </b>" + tax + "<br>",
            "<b>Net Total Amount: </b>" + total + "<br><br>"};
}

// Heads both the cash table and the first accrual table; the last three match the order of the
// amounts given to row().
const QStringList ChargeHeads = {"DATE", "NAME", "REVENUE AMOUNT", "TAX COLLECTED", "TOTAL AMOUNT"};
const QStringList DiscountHeads = {"DATE", "NAME", "DISCOUNT AMOUNT", "TAX COLLECTED",
                                   "TOTAL DISCOUNT"};

// Each page of the March ledger, whole: rows by date, the From and To days in and the
// days around them out; every row in every table whatever its kind (a charge with $0.00
// received, a receipt with $0.00 charged and discounted); the reversal with the minus
// before the dollar sign; the person who is no more with an empty name; 1,234.50 with
// its separator.
TEST_F(GstPages, EachPageOfTheLedger)
{
    const QString zero = "$0.00";
    QStringList cash = QStringList{"<br><br>", TableLine} + headRow(ChargeHeads);
    cash += row("01/03/2026", "Amy Ng", "$1,234.50", "$123.45", "$1,357.95");
    cash += row("05/03/2026", "Cat Lee", "$50.00", "$5.00", "$55.00");
    // On the cash basis a charge or a discount brings in nothing, yet its row is still listed with
    // zeros.
    cash += row("10/03/2026", "Amy Ng", zero, zero, zero);
    cash += row("15/03/2026", "Ben O'Hara", zero, zero, zero);
    cash += row("20/03/2026", "", zero, zero, zero);
    cash += row("31/03/2026", "Cat Lee", "-$50.00", "-$5.00", "-$55.00");
    // The receipt of 55.00 and its reversal cancel out, which leaves the first receipt's figures
    // as the totals. Nothing is deducted on this basis, so the net tax equals the tax collected.
    cash += {"</table>", "<br><br><b>Total Revenue Amount: </b>$1,234.50<br>",
             "<b>Total Tax Collected: </b>$123.45<br>", "<b>Total Amount: </b>$1,357.95<br>",
             "<br><br><font size='3'><b>Net Tax: </b>$123.45</font><br><br>"};

    QStringList accrual = QStringList{"<br><br>", TableLine} + headRow(ChargeHeads);
    accrual += row("01/03/2026", "Amy Ng", zero, zero, zero);
    accrual += row("05/03/2026", "Cat Lee", zero, zero, zero);
    // The revenue is the charge less the GST inside it: 1357.95 - 123.45 = 1234.50.
    accrual += row("10/03/2026", "Amy Ng", "$1,234.50", "$123.45", "$1,357.95");
    accrual += row("15/03/2026", "Ben O'Hara", zero, zero, zero);
    accrual += row("20/03/2026", "", "$20.00", "$2.00", "$22.00");
    accrual += row("31/03/2026", "Cat Lee", zero, zero, zero);
    // Both charges together: 1234.50 + 20.00 revenue and 123.45 + 2.00 tax. The last line already
    // opens the discount table.
    accrual += {"</table>", "<br><br><b>Total Revenue Amount: </b>$1,254.50<br>",
                "<b>Total Tax Collected: </b>$125.45<br>",
                "<b>Total Amount Received: </b>$1,379.95<br><br><br>", TableLine};
    accrual += headRow(DiscountHeads);
    accrual += row("01/03/2026", "Amy Ng", zero, zero, zero);
    accrual += row("05/03/2026", "Cat Lee", zero, zero, zero);
    accrual += row("10/03/2026", "Amy Ng", zero, zero, zero);
    // The discount's GST is added to it, 90 + 9 = 99, and all three amounts carry a minus.
    accrual += row("15/03/2026", "Ben O'Hara", "-$90.00", "-$9.00", "-$99.00");
    accrual += row("20/03/2026", "", zero, zero, zero);
    accrual += row("31/03/2026", "Cat Lee", zero, zero, zero);
    // The net tax spans both tables: 125.45 on charges less 9.00 on discounts is 116.45.
    accrual +=
        {"</table>", "<br><br><b>Total Discount Amount: </b>-$90.00<br>",
         "<b>Total Tax Collected: </b>-$9.00<br>", "<b>Total Discount Allowed: </b>-$99.00<br>",
         "<br><br><font size='3'><b>Net Tax: </b>$116.45</font><br><br>"};

    // The accrual summary takes the discounts off the charges: 1254.50 - 90.00 = 1164.50 revenue
    // and 1379.95 - 99.00 = 1280.95 in total. The member body is the expected text, while the call
    // body() below fetches the page.
    const struct
    {
        const char *title;
        QStringList body;
    } cases[] = {
        {"GST Summary [Cash]", QStringList{"<br>"} + totals("$1,234.50", "$123.45", "$1,357.95")},
        {"GST Summary [Accrual]",
         QStringList{"<br>"} + totals("$1,164.50", "$116.45", "$1,280.95")},
        {"GST Detail [Cash]", cash},
        {"GST Detail [Accrual]", accrual},
    };
    for (const auto &c : cases)
        EXPECT_EQ(body(QLatin1String(c.title)), c.body) << c.title;
}

// The totals against the figures of the rows written: cash from what was received,
// accrual from what was charged less the discounts; each detail's net tax is its
// summary's; the accrual summary's net total is the detail's total received plus its
// total discount allowed.
TEST_F(GstPages, TotalsAreTheLedgersFigures)
{
    // Finds the first line holding the label and returns the text from there to the next tag. The
    // labels include the closing bold tag so that the figure follows directly. A label that is not
    // found gives "(none)", which matches no amount.
    const auto valueOf = [](const QStringList &lines, const QString &label) {
        for (const QString &line : lines) {
            const qsizetype at = line.indexOf(label);
            if (at >= 0) {
                const QString rest = line.mid(at + label.size());
                return rest.left(rest.indexOf('<'));
            }
        }
        return QStringLiteral("(none)");
    };
    // Uses the reports' own formatting, so these checks are about the figures; the hand-written
    // pages above fix the format.
    const auto money = [](vb::Currency amount) { return reports::TotalMoney(amount); };

    const vb::Currency cashRevenue = sum(&PaymentRow::revenue);
    const vb::Currency cashTax = sum(&PaymentRow::tax);
    // Charges include GST and discounts do not, so only the charge tax is taken off: 1379.95 -
    // 125.45 - 90 = 1164.50.
    const vb::Currency accrualRevenue =
        sum(&PaymentRow::charge) - sum(&PaymentRow::chargeTax) - sum(&PaymentRow::discount);
    const vb::Currency accrualTax = sum(&PaymentRow::chargeTax) - sum(&PaymentRow::discountTax);

    const QStringList cashSummary = body("GST Summary [Cash]");
    EXPECT_EQ(valueOf(cashSummary, "Net Revenue Amount: </b>"), money(cashRevenue));
    EXPECT_EQ(valueOf(cashSummary, "Net Tax Collected: </b>"), money(cashTax));
    EXPECT_EQ(valueOf(cashSummary, "Net Total Amount: </b>"), money(cashRevenue + cashTax));
    const QStringList cashDetail = body("GST Detail [Cash]");
    EXPECT_EQ(valueOf(cashDetail, "Total Revenue Amount: </b>"), money(cashRevenue));
    // Compares page with page. The summary's figure was checked against the ledger just above, so
    // two missing labels cannot pass as equal.
    EXPECT_EQ(valueOf(cashDetail, "Net Tax: </b>"),
              valueOf(cashSummary, "Net Tax Collected: </b>"));

    const QStringList accrualSummary = body("GST Summary [Accrual]");
    EXPECT_EQ(valueOf(accrualSummary, "Net Revenue Amount: </b>"), money(accrualRevenue));
    EXPECT_EQ(valueOf(accrualSummary, "Net Tax Collected: </b>"), money(accrualTax));
    const QStringList accrualDetail = body("GST Detail [Accrual]");
    EXPECT_EQ(valueOf(accrualDetail, "Net Tax: </b>"),
              valueOf(accrualSummary, "Net Tax Collected: </b>"));
    // Turns a printed amount back into a number: "-$99.00" loses two characters and gets its sign
    // back at the end, "$1,379.95" loses the dollar sign and the comma. The label must be on the
    // page, because the parsed result is used directly.
    const auto amount = [&](const QString &label) {
        const QString text = valueOf(accrualDetail, label);
        const bool negative = text.startsWith('-');
        const vb::Currency value =
            *vb::Currency::parse(text.mid(negative ? 2 : 1).remove(QLatin1Char(',')));
        return negative ? -value : value;
    };
    // The discount total is already negative, so it is added: 1379.95 + (-99.00) = 1280.95.
    EXPECT_EQ(
        valueOf(accrualSummary, "Net Total Amount: </b>"),
        money(amount("Total Amount Received: </b>") + amount("Total Discount Allowed: </b>")));
    EXPECT_EQ(amount("Total Discount Allowed: </b>"),
              -(sum(&PaymentRow::discount) + sum(&PaymentRow::discountTax)));
}

// A period without ledger rows: $0.00 in every total, the details with their head rows
// and no data rows.
TEST_F(GstPages, EmptyPeriod)
{
    // The earliest ledger row is on 28 February, so January has none.
    const QDate from(2026, 1, 1), to(2026, 1, 31);
    const QString zero = "$0.00";
    // The lines both details share after the first table; the total line that follows is worded
    // differently on each basis, so the cases add it themselves.
    const QStringList detailTotals = {"</table>", "<br><br><b>Total Revenue Amount: </b>$0.00<br>",
                                      "<b>Total Tax Collected: </b>$0.00<br>"};
    // The discount totals, negative in the March ledger, must read $0.00 here without a minus.
    const struct
    {
        const char *title;
        QStringList body;
    } cases[] = {
        {"GST Summary [Cash]", QStringList{"<br>"} + totals(zero, zero, zero)},
        {"GST Summary [Accrual]", QStringList{"<br>"} + totals(zero, zero, zero)},
        {"GST Detail [Cash]",
         QStringList{"<br><br>", TableLine} + headRow(ChargeHeads) + detailTotals +
             QStringList{"<b>Total Amount: </b>$0.00<br>",
                         "<br><br><font size='3'><b>Net Tax: </b>$0.00</font><br><br>"}},
        {"GST Detail [Accrual]",
         QStringList{"<br><br>", TableLine} + headRow(ChargeHeads) + detailTotals +
             QStringList{"<b>Total Amount Received: </b>$0.00<br><br><br>", TableLine} +
             headRow(DiscountHeads) +
             QStringList{"</table>", "<br><br><b>Total Discount Amount: </b>$0.00<br>",
                         "<b>Total Tax Collected: </b>$0.00<br>",
                         "<b>Total Discount Allowed: </b>$0.00<br>",
                         "<br><br><font size='3'><b>Net Tax: </b>$0.00</font><br><br>"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(body(QLatin1String(c.title), from, to), c.body) << c.title;
}

} // namespace
