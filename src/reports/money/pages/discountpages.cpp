// The discounts page: every ledger row of the period with a discount above 0, with who
// received and who authorised it, and the total of the discounts given (their GST not
// included).
#include "taxpages.h"

#include "money/imodmoney.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"

namespace reports::taxpages {

namespace discounts {

void page(ReportRun &run)
{
    PeriodPage p(run, ReportFrame::DataCellStyle() + ReportFrame::HeadingCellStyle());
    ReportFrame &frame = p.frame;
    const QString &period = p.period;
    frame.line(QStringLiteral("<br><br>"));
    frame.table(ReportFrame::Table::Standard);
    frame.lineRowStart();
    for (const char *head :
         {"ID", "RECEIPT#", "DATE", "RECEIVED FROM", "DISCOUNT", "AUTHORISED BY"})
        frame.headingCell(QString::fromLatin1(head));
    frame.lineRowEnd();

    namespace Col = imodMoney::PaymentsColumn;
    RunRecordset &rs = run.rsPrograms;
    // The total is the sum of the rows listed (a statement of its own would count a
    // discount another workstation saves while the page is written, and not list it).
    qint64 listed = 0;
    vb::Currency total;
    for (rs.open(QStringLiteral("SELECT Payments.* FROM Payments WHERE ((Date) ") + period +
                 QStringLiteral(") And Payments.DiscountAmount > 0 ORDER BY Date, PaymentID;"));
         !rs.eof(); rs.moveNext()) {
        frame.lineRowStart();
        frame.centredCell(rs.value(Col::PaymentID));
        frame.centredCell(rs.value(Col::ReceiptNo));
        // The date as the runtime writes a date value (with its time of day when it has one).
        frame.centredCell(rs.value(Col::Date));
        frame.leftCell(rs.value(Col::ReceivedFrom));
        const vb::Currency discount = Money(rs.value(Col::DiscountAmount));
        frame.centredCell(RowMoney(discount));
        frame.centredCell(rs.value(Col::AuthorisedBy));
        frame.lineRowEnd();
        ++listed;
        total += discount;
    }
    rs.close();
    frame.tableEnd();

    // No discount in the period: the label alone.
    frame.line(QStringLiteral("<br><b>Total Discount: </b>") +
               (listed == 0 ? QString() : TotalMoney(total)));
    frame.line(QStringLiteral("<br><br><br>"));
    p.finish(run);
}

} // namespace discounts

void RegisterDiscountsPage()
{
    RegisterReportGenerator(QStringLiteral("Discounts"), discounts::page);
}

} // namespace reports::taxpages
