// The discounts page: the rows of the period with a discount above 0, by date and then
// by row, their discounts without GST, and the total.
#include "taxfixture.h"

namespace {

// A ledger row of the case: its day of 2026, the discount and its GST.
struct Discount
{
    int month, day;
    const char *payer;
    double amount;
    double tax = 0;
};

class DiscountsPage : public TaxPagesTest
{
protected:
    // The discount's ledger row (no receipt, nothing received); its ID.
    qint32 addDiscount(const Discount &d)
    {
        return addPayment({.receiptNo = "",
                           .time = on(d.month, d.day),
                           .payer = d.payer,
                           .amount = vb::Currency(0),
                           .tax = vb::Currency(0),
                           .revenue = vb::Currency(0),
                           .discount = vb::Currency(d.amount),
                           .discountTax = vb::Currency(d.tax),
                           .method = "Discount"});
    }
};

// A row on one line.
QStringList discountRow(qint32 id, const QString &date, const QString &payer, const QString &amount)
{
    return {"<tr>" + lineCentred(QString::number(id)) + lineCentred("") + lineCentred(date) +
            lineLeft(payer) + lineCentred(amount) + lineCentred("Office") + "</tr>"};
}

// Each case on a ledger of its own: which rows are listed, in what order, and the total.
TEST_F(DiscountsPage, RowsAndTotal)
{
    const struct
    {
        const char *name;
        QList<Discount> rows;
        QList<int> listed; // the rows listed, by their place in the case
        const char *total;
    } cases[] = {
        {"an empty period", {}, {}, ""},
        {"the From and To days in, the days around them out",
         {{3, 1, "Amy", 10}, {3, 31, "Ben", 20}, {2, 28, "Early", 30}, {4, 1, "Late", 40}},
         {0, 1},
         "$30.00"},
        {"the GST of a discount neither shown nor counted", {{3, 5, "Amy", 90, 9}}, {0}, "$90.00"},
        {"a discount of 0 or below neither listed nor counted",
         {{3, 5, "Amy", 0, 1}, {3, 6, "Ben", -5}, {3, 7, "Cat", 5}},
         {2},
         "$5.00"},
        {"1,234.50: the separator in the total only", {{3, 5, "Amy", 1234.5}}, {0}, "$1,234.50"},
        {"by date, then by row",
         {{3, 9, "Later", 1}, {3, 8, "First", 2}, {3, 8, "Second", 3}},
         {1, 2, 0},
         "$6.00"},
    };
    for (const auto &c : cases) {
        exec(QStringLiteral("DELETE FROM Payments"));
        QList<qint32> ids;
        for (const Discount &d : c.rows)
            ids << addDiscount(d);
        QStringList expected =
            QStringList{"<br><br>", TableLine} +
            headRow({"ID", "RECEIPT#", "DATE", "RECEIVED FROM", "DISCOUNT", "AUTHORISED BY"});
        for (int i : c.listed) {
            const Discount &d = c.rows[i];
            expected += discountRow(ids[i], QDate(2026, d.month, d.day).toString("dd/MM/yyyy"),
                                    d.payer, reports::RowMoney(vb::Currency(d.amount)));
        }
        expected +=
            {"</table>", QStringLiteral("<br><b>Total Discount: </b>") + c.total, "<br><br><br>"};
        EXPECT_EQ(body("Discounts"), expected) << c.name;
    }
}

// A period written with its last day first holds the same days: the page lists the same
// rows, and the salesperson summary gives the same figures.
TEST_F(DiscountsPage, PeriodWrittenBackwards)
{
    QList<qint32> ids;
    for (const Discount &d : QList<Discount>{
             {3, 1, "Amy", 10}, {3, 31, "Ben", 20}, {2, 28, "Early", 30}, {4, 1, "Late", 40}})
        ids << addDiscount(d);
    const QDate first(2026, 3, 1), last(2026, 3, 31);
    const QStringList expected =
        QStringList{"<br><br>", TableLine} +
        headRow({"ID", "RECEIPT#", "DATE", "RECEIVED FROM", "DISCOUNT", "AUTHORISED BY"}) +
        discountRow(ids[0], "01/03/2026", "Amy", "$10.00") +
        discountRow(ids[1], "31/03/2026", "Ben", "$20.00") +
        QStringList{"</table>", "<br><b>Total Discount: </b>$30.00", "<br><br><br>"};
    EXPECT_EQ(body("Discounts", first, last), expected);
    EXPECT_EQ(body("Discounts", last, first), expected);

    const QStringList summary = body("Salesperson Summary", first, last);
    EXPECT_TRUE(summary.contains("<td align='center'><b>$30.00</b></td>")) << summary.join('\n').toStdString();
    EXPECT_EQ(body("Salesperson Summary", last, first), summary);
}

// The cells are read by their places in the ledger's columns: the receipt number, a date
// with its time of day, the payer and who authorised it, escaped.
TEST_F(DiscountsPage, CellsOfARow)
{
    const qint32 id = addPayment({.receiptNo = "R<7>",
                                  .time = on(3, 5),
                                  .payer = Awkward,
                                  .amount = vb::Currency(0),
                                  .tax = vb::Currency(0),
                                  .revenue = vb::Currency(0),
                                  .discount = vb::Currency(12.5),
                                  .discountTax = vb::Currency(1.25),
                                  .method = "Discount"});
    setColumn(id, QStringLiteral("AuthorisedBy"), Awkward);
    setColumn(id, QStringLiteral("Date"), on(3, 5, 14, 30));
    const QStringList lines = body("Discounts");
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[3], "<tr>" + lineCentred(QString::number(id)) + lineCentred("R&lt;7&gt;") +
                            lineCentred("05/03/2026 2:30:00 PM") + lineLeft(AwkwardHtml) +
                            lineCentred("$12.50") + lineCentred(AwkwardHtml) + "</tr>");
}

} // namespace
