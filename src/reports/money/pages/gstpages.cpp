// The GST pages: the revenue and tax of a period on the cash basis (what was received)
// and on the accrual basis (what was charged, less the discounts), as three totals or
// one line per ledger row. Every ledger row of the period counts, whatever its kind.
#include "taxpages.h"

#include "platform/vb/convert.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "students/imodstudents.h"

#include <QHash>

namespace reports::taxpages {

namespace gst {

// The ledger rows of the period by date: the date, the name and two amounts of each, as the
// cash detail and the discount table read them (columns 0 to 3). Only the columns a page
// writes: every value read is kept until the page is written.
QString ledgerRows(const QString &period, const QString &amounts)
{
    return QStringLiteral("SELECT Date, ReceivedFrom, ") + amounts +
           QStringLiteral(" FROM Payments WHERE ((Date) ") + period +
           QStringLiteral(") ORDER BY [Date];");
}

void headRow(ReportFrame &frame, std::initializer_list<const char *> heads)
{
    frame.lineRowStart();
    for (const char *head : heads)
        frame.headingCell(QString::fromLatin1(head));
    frame.lineRowEnd();
}

// The style of a detail's cells and heads.
QStringList detailStyle()
{
    return ReportFrame::DataCellStyle() + ReportFrame::HeadingCellStyle();
}

// One row of a detail table on one line: the date, the name and three amounts.
void detailRow(ReportFrame &frame, const QVariant &date, const QVariant &name, vb::Currency first,
               vb::Currency second, vb::Currency third)
{
    frame.lineRowStart();
    frame.centredCell(PageDate(date));
    frame.leftCell(name);
    frame.centredCell(DetailMoney(first));
    frame.centredCell(DetailMoney(second));
    frame.centredCell(DetailMoney(third));
    frame.lineRowEnd();
}

void summary(ReportRun &run, bool cash)
{
    PeriodPage p(run);
    p.frame.line(QStringLiteral("<br>"));
    vb::Currency revenue, tax;
    const QString where = QStringLiteral(" FROM Payments WHERE ((Payments.[Date]) ") + p.period +
                          QStringLiteral(");");
    if (cash) {
        run.rsClasses.open(QStringLiteral("SELECT Sum(RevenueAmount), Sum(GSTCollected)") + where);
        revenue = Money(run.rsClasses.value(0));
        tax = Money(run.rsClasses.value(1));
    } else {
        run.rsClasses.open(QStringLiteral("SELECT Sum(DiscountAmount), Sum(DiscountGST), "
                                          "Sum(ChargeAmount), Sum(ChargeGST)") +
                           where);
        const vb::Currency discount = Money(run.rsClasses.value(0));
        const vb::Currency discountTax = Money(run.rsClasses.value(1));
        const vb::Currency charge = Money(run.rsClasses.value(2));
        const vb::Currency chargeTax = Money(run.rsClasses.value(3));
        revenue = charge - chargeTax - discount;
        tax = chargeTax - discountTax;
    }
    run.rsClasses.close();
    p.frame.line(QStringLiteral("<b>Net Revenue Amount: </b>") + TotalMoney(revenue) +
                 QStringLiteral("<br>"));
    p.frame.line(QStringLiteral("<b>Net Tax Collected: </b>") + TotalMoney(tax) +
                 QStringLiteral("<br>"));
    p.frame.line(QStringLiteral("<b>Net Total Amount: </b>") + TotalMoney(revenue + tax) +
                 QStringLiteral("<br><br>"));
    p.finish(run);
}

void netTax(ReportFrame &frame, vb::Currency tax)
{
    frame.line(QStringLiteral("<br><br><font size='3'><b>Net Tax: </b>") + TotalMoney(tax) +
               QStringLiteral("</font><br><br>"));
}

// The opening of either detail: the break, the table and the heads of its first table.
void detailStart(ReportFrame &frame)
{
    frame.line(QStringLiteral("<br><br>"));
    frame.table(ReportFrame::Table::Standard);
    headRow(frame, {"DATE", "NAME", "REVENUE AMOUNT", "TAX COLLECTED", "TOTAL AMOUNT"});
}

// The end of the first table and its revenue and tax totals.
void revenueTotals(ReportFrame &frame, vb::Currency revenue, vb::Currency tax)
{
    frame.tableEnd();
    frame.line(QStringLiteral("<br><br><b>Total Revenue Amount: </b>") + TotalMoney(revenue) +
               QStringLiteral("<br>"));
    frame.line(QStringLiteral("<b>Total Tax Collected: </b>") + TotalMoney(tax) +
               QStringLiteral("<br>"));
}

void cashDetail(ReportRun &run)
{
    PeriodPage p(run, detailStyle());
    ReportFrame &frame = p.frame;
    detailStart(frame);
    vb::Currency revenueTotal, taxTotal;
    RunRecordset &rs = run.rsClasses;
    for (rs.open(ledgerRows(p.period, QStringLiteral("RevenueAmount, GSTCollected"))); !rs.eof();
         rs.moveNext()) {
        const vb::Currency revenue = Money(rs.value(2));
        const vb::Currency tax = Money(rs.value(3));
        detailRow(frame, rs.value(0), rs.value(1), revenue, tax, revenue + tax);
        revenueTotal += revenue;
        taxTotal += tax;
    }
    rs.close();
    revenueTotals(frame, revenueTotal, taxTotal);
    frame.line(QStringLiteral("<b>Total Amount: </b>") + TotalMoney(revenueTotal + taxTotal) +
               QStringLiteral("<br>"));
    netTax(frame, taxTotal);
    p.finish(run);
}

void accrualDetail(ReportRun &run)
{
    PeriodPage p(run, detailStyle());
    ReportFrame &frame = p.frame;
    detailStart(frame);

    // Each person's name is read once a run.
    QHash<qint32, QString> names;
    const auto nameOf = [&names](const QVariant &sid) {
        const qint32 id = sid.isNull() ? 0 : vb::CLng(sid);
        auto it = names.constFind(id);
        if (it == names.constEnd())
            it = names.insert(id, imodStudents::GetStudentName(id));
        return *it;
    };
    vb::Currency chargeRevenue, chargeTax;
    RunRecordset &rs = run.rsClasses;
    for (rs.open(QStringLiteral("SELECT PaymentID, Date, SID, ChargeAmount, ChargeGST FROM "
                                "Payments WHERE ((Date) ") +
                 p.period + QStringLiteral(") ORDER BY [Date];"));
         !rs.eof(); rs.moveNext()) {
        const vb::Currency charge = Money(rs.value(3));
        const vb::Currency tax = Money(rs.value(4));
        detailRow(frame, rs.value(1), nameOf(rs.value(2)), charge - tax, tax, charge);
        chargeRevenue += charge - tax;
        chargeTax += tax;
    }
    rs.close();
    revenueTotals(frame, chargeRevenue, chargeTax);
    frame.line(QStringLiteral("<b>Total Amount Received: </b>") +
               TotalMoney(chargeRevenue + chargeTax) + QStringLiteral("<br><br><br>"));

    frame.table(ReportFrame::Table::Standard);
    headRow(frame, {"DATE", "NAME", "DISCOUNT AMOUNT", "TAX COLLECTED", "TOTAL DISCOUNT"});
    vb::Currency discountTotal, discountTax;
    for (rs.open(ledgerRows(p.period, QStringLiteral("DiscountAmount, DiscountGST"))); !rs.eof();
         rs.moveNext()) {
        const vb::Currency discount = Money(rs.value(2));
        const vb::Currency tax = Money(rs.value(3));
        detailRow(frame, rs.value(0), rs.value(1), -discount, -tax, -(discount + tax));
        discountTotal -= discount;
        discountTax -= tax;
    }
    rs.close();
    frame.tableEnd();
    frame.line(QStringLiteral("<br><br><b>Total Discount Amount: </b>") +
               TotalMoney(discountTotal) + QStringLiteral("<br>"));
    frame.line(QStringLiteral("<b>Total Tax Collected: </b>") + TotalMoney(discountTax) +
               QStringLiteral("<br>"));
    frame.line(QStringLiteral("<b>Total Discount Allowed: </b>") +
               TotalMoney(discountTotal + discountTax) + QStringLiteral("<br>"));
    netTax(frame, chargeTax + discountTax);
    p.finish(run);
}

} // namespace gst

void RegisterGstPages()
{
    RegisterReportGenerator(QStringLiteral("GST Summary [Cash]"),
                            [](ReportRun &run) { gst::summary(run, true); });
    RegisterReportGenerator(QStringLiteral("GST Summary [Accrual]"),
                            [](ReportRun &run) { gst::summary(run, false); });
    RegisterReportGenerator(QStringLiteral("GST Detail [Cash]"), gst::cashDetail);
    RegisterReportGenerator(QStringLiteral("GST Detail [Accrual]"), gst::accrualDetail);
}

} // namespace reports::taxpages
