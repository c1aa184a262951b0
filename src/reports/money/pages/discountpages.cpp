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
    for (rs.open(QStringLiteral("SELECT Payments.* FROM Payments WHERE ((Date) ") + period +
                 QStringLiteral(") And Payments.DiscountAmount > 0 ORDER BY Date, PaymentID;"));
         !rs.eof(); rs.moveNext()) {
        frame.lineRowStart();
        frame.centredCell(rs.value(Col::PaymentID));
        frame.centredCell(rs.value(Col::ReceiptNo));
        // The date as the runtime writes a date value (with its time of day when it has one).
        frame.centredCell(rs.value(Col::Date));
        frame.leftCell(rs.value(Col::ReceivedFrom));
        frame.centredCell(RowMoney(Money(rs.value(Col::DiscountAmount))));
        frame.centredCell(rs.value(Col::AuthorisedBy));
        frame.lineRowEnd();
    }
    rs.close();
    frame.tableEnd();

    rs.open(QStringLiteral("SELECT Sum([DiscountAmount]) FROM Payments WHERE ((Payments.[Date]) ") +
            period + QStringLiteral(") AND Payments.DiscountAmount > 0;"));
    // No discount in the period: the label alone.
    const QVariant total = rs.eof() ? QVariant() : rs.value(0);
    rs.close();
    frame.line(QStringLiteral("<br><b>Total Discount: </b>") +
               (total.isNull() || !total.isValid() ? QString() : TotalMoney(Money(total))));
    frame.line(QStringLiteral("<br><br><br>"));
    p.finish(run);
}

} // namespace discounts

void RegisterDiscountsPage()
{
    RegisterReportGenerator(QStringLiteral("Discounts"), discounts::page);
}

} // namespace reports::taxpages
