// The salesperson summary: for each name on the ledger rows of the period, the money
// taken, the discounts and the refunds given, their sum and the shares of the discounts
// and refunds in it, with a line of totals.
#include "taxpages.h"

#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/vb/format.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"

namespace reports::taxpages {

namespace salespeople {

struct Figures
{
    vb::Currency sales, discounts, refunds;
    vb::Currency total() const { return sales + discounts + refunds; }
    // A part's share of the total; 0 when the total is 0.
    double share(vb::Currency part) const
    {
        const vb::Currency sum = total();
        return sum == vb::Currency(0) ? 0.0 : part.toDouble() / sum.toDouble();
    }
    bool any() const
    {
        return sales != vb::Currency(0) || discounts != vb::Currency(0) ||
               refunds != vb::Currency(0);
    }
};

QString share(double value)
{
    return vb::Format(value, QStringLiteral("$##0.00%;-$##0.00%"));
}

// The cells of a figures row, each opened by `opening` and closed by `closing`.
void cells(ReportFrame &frame, const Figures &f, const QString &opening, const QString &closing)
{
    for (const vb::Currency amount : {f.sales, f.discounts, f.refunds, f.total()})
        frame.line(opening + TotalMoney(amount) + closing);
    frame.line(opening + share(f.share(f.discounts)) + closing);
    frame.line(opening + share(f.share(f.refunds)) + closing);
}

void page(ReportRun &run)
{
    PeriodPage p(run, ReportFrame::HeadingCellStyle());
    ReportFrame &frame = p.frame;
    const QString &period = p.period;
    frame.line(QStringLiteral("<br><br>"));
    frame.table(ReportFrame::Table::Standard);
    frame.lineRowStart();
    frame.headingCell(QStringLiteral("EMPLOYEE"), QStringLiteral("58%"));
    for (const char *head :
         {"SALES", "DISCOUNTS", "REFUNDS", "TOTAL", "DISCOUNT % TOTAL", "REFUND % TOTAL"})
        frame.headingCell(QString::fromLatin1(head), QStringLiteral("7%"));
    frame.lineRowEnd();

    const QString inPeriod =
        QStringLiteral(" FROM Payments WHERE ((Payments.[Date]) ") + period + QStringLiteral(")");
    Figures totals;
    const auto names = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT AuthorisedBy") + inPeriod +
        QStringLiteral(" GROUP BY AuthorisedBy ORDER BY AuthorisedBy;"));
    RunRecordset &rs = run.rsClasses;
    for (; !names->eof(); names->moveNext()) {
        // The rows without a name are an entry of their own, apart from an empty name.
        const QVariant name = names->value(0);
        const QString ofName = name.isNull() ? QStringLiteral(" AND Payments.AuthorisedBy Is Null")
                                             : QStringLiteral(" AND Payments.AuthorisedBy=") +
                                                   Global::SqlText(name.toString());
        Figures f;
        rs.open(QStringLiteral("SELECT Sum(Amount), Sum(DiscountAmount), Sum(DiscountGST)") +
                inPeriod + ofName + QStringLiteral(" AND NOT (Payments.Method Like '%Refund%');"));
        f.sales = Money(rs.value(0));
        f.discounts = Money(rs.value(1)) + Money(rs.value(2));
        rs.close();
        rs.open(QStringLiteral("SELECT Sum(Amount)") + inPeriod + ofName +
                QStringLiteral(" AND (Payments.Method Like '%Refund%');"));
        f.refunds = -Money(rs.value(0));
        rs.close();
        totals.sales += f.sales;
        totals.discounts += f.discounts;
        totals.refunds += f.refunds;
        if (!f.any())
            continue;
        frame.rowStart();
        frame.line(QStringLiteral("<td width='58%' align='left'>") + Html(name) +
                   QStringLiteral("&nbsp;</td>"));
        cells(frame, f, QStringLiteral("<td width='7%' align='center'>"),
              QStringLiteral("&nbsp;</td>"));
        frame.rowEnd();
    }
    names->close();

    frame.line(QStringLiteral("<tr><td></td>"));
    cells(frame, totals, QStringLiteral("<td align='center'><b>"), QStringLiteral("</b></td>"));
    frame.rowEnd();
    frame.line(QStringLiteral("</table><br><br>"));
    p.finish(run);
}

} // namespace salespeople

void RegisterSalespersonPage()
{
    RegisterReportGenerator(QStringLiteral("Salesperson Summary"), salespeople::page);
}

} // namespace reports::taxpages
