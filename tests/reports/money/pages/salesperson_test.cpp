// The salesperson summary: the sales, discounts and refunds of each name on the ledger
// rows of the period, their total and shares, and the totals line.
#include "taxfixture.h"

namespace {

class SalespersonPage : public TaxPagesTest
{
};

// A ledger row of a case: who, the method (Null when invalid), the amount received and
// the discount with its GST.
struct Sale
{
    QVariant by;
    QVariant method;
    double amount;
    double discount = 0;
    double discountTax = 0;
    QString type = QStringLiteral("P");
    QDate date = QDate(2026, 3, 10);
};

// A person's row: the name and the six figures.
struct Figures
{
    QString name;
    QStringList cells;
};

QStringList personRow(const Figures &f)
{
    QStringList lines = {"<tr>", "<td width='58%' align='left'>" + f.name + "&nbsp;</td>"};
    for (const QString &cell : f.cells)
        lines << "<td width='7%' align='center'>" + cell + "&nbsp;</td>";
    return lines << "</tr>";
}

QStringList totalsRow(const QStringList &cells)
{
    QStringList lines = {"<tr><td></td>"};
    for (const QString &cell : cells)
        lines << "<td align='center'><b>" + cell + "</b></td>";
    return lines << "</tr>"
                 << "</table><br><br>";
}

const QStringList Zero = {"$0.00", "$0.00", "$0.00", "$0.00", "$0.00%", "$0.00%"};

// Each case on a ledger of its own: the rows shown, by name, and the totals line.
TEST_F(SalespersonPage, FiguresOfEachName)
{
    const QVariant null;
    const QString sue = QStringLiteral("Sue");
    const struct
    {
        const char *name;
        QList<Sale> rows;
        QList<Figures> shown;
        QStringList totals;
    } cases[] = {
        {"an empty period", {{sue, "Cash", 10, 0, 0, "P", QDate(2026, 4, 1)}}, {}, Zero},
        {"900 sales and a discount of 90 + 10",
         {{sue, "Cash", 900}, {sue, "Discount", 0, 90, 10}},
         {{"Sue", {"$900.00", "$100.00", "$0.00", "$1,000.00", "$10.00%", "$0.00%"}}},
         {"$900.00", "$100.00", "$0.00", "$1,000.00", "$10.00%", "$0.00%"}},
        {"a refund of -50 beside a sale of 150",
         {{sue, "Cash", 150}, {sue, "Refund", -50}},
         {{"Sue", {"$150.00", "$0.00", "$50.00", "$200.00", "$0.00%", "$25.00%"}}},
         {"$150.00", "$0.00", "$50.00", "$200.00", "$0.00%", "$25.00%"}},
        {"named only on charge rows: no row", {{"Tom", "", 0, 0, 0, "C"}}, {}, Zero},
        {"a row without a method counts nowhere", {{sue, null, 70}}, {}, Zero},
        {"an empty name, a Null name and a name with a quote, '#', ';' and mark-up, each apart",
         {{"", "Cash", 20}, {null, "Cash", 30}, {null, "Cash", 5}, {Awkward, "Cash", 40}},
         {{"", {"$35.00", "$0.00", "$0.00", "$35.00", "$0.00%", "$0.00%"}},
          {"", {"$20.00", "$0.00", "$0.00", "$20.00", "$0.00%", "$0.00%"}},
          {AwkwardHtml, {"$40.00", "$0.00", "$0.00", "$40.00", "$0.00%", "$0.00%"}}},
         {"$95.00", "$0.00", "$0.00", "$95.00", "$0.00%", "$0.00%"}},
    };
    for (const auto &c : cases) {
        exec(QStringLiteral("DELETE FROM Payments"));
        for (const Sale &s : c.rows) {
            const qint32 id = addPayment({.time = QDateTime(s.date, QTime(10, 0)),
                                          .amount = vb::Currency(s.amount),
                                          .discount = vb::Currency(s.discount),
                                          .discountTax = vb::Currency(s.discountTax),
                                          .type = s.type});
            setColumn(id, QStringLiteral("AuthorisedBy"), s.by);
            setColumn(id, QStringLiteral("Method"), s.method);
        }
        QString heads = "<tr>" + head("EMPLOYEE", "58%");
        for (const char *h :
             {"SALES", "DISCOUNTS", "REFUNDS", "TOTAL", "DISCOUNT % TOTAL", "REFUND % TOTAL"})
            heads += head(QLatin1String(h), "7%");
        QStringList expected = {"<br><br>", TableLine, heads + "</tr>"};
        for (const Figures &f : c.shown)
            expected += personRow(f);
        expected += totalsRow(c.totals);
        EXPECT_EQ(body("Salesperson Summary"), expected) << c.name;
    }
}

} // namespace
