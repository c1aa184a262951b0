// The clear accounts history: each recorded clearing run of the period with its date,
// time and the person who ran it, and under it one line per income account of each of
// its deposit accounts, with the amount received, the tax in it and its tax code.
#include "taxpages.h"

#include "core/sqlquote.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"

namespace reports::taxpages {

namespace clearaccounts {

// The two cells of an account, its number and its name, read as one.
const QString NumberCell =
    QStringLiteral("<td align='center' style='border-right-style: none'><font size='2'>");
const QString NameCell =
    QStringLiteral("<td align='center' style='border-left-style: none'><font size='2'>");

// The columns of a run's lines, by position.
enum Line { DepositAccount = 6, RE_Account, Total, Tax, TaxCode, DepositAcName, IncomeAcName };

void page(ReportRun &run)
{
    PeriodPage p(run, ReportFrame::HeadingCellStyle());
    ReportFrame &frame = p.frame;
    const QString &period = p.period;
    frame.line(QStringLiteral("<br><br>"));

    // The runs of the period. The sub-query's Date is the run's own: the deposit rows
    // carry no date.
    RunRecordset &runs = run.rsClasses;
    RunRecordset &lines = run.rsPrograms;
    for (runs.open(QStringLiteral("SELECT ClearAcc.* FROM ClearAcc WHERE ClearAcc.CAID In (SELECT "
                                  "Tmp.CAID FROM ClearAccDetail AS Tmp WHERE ((Date) ") +
                   period +
                   QStringLiteral(") GROUP BY Tmp.CAID HAVING Count(*) > 0) ORDER BY [Date]"));
         !runs.eof(); runs.moveNext()) {
        frame.table(ReportFrame::Table::Standard);
        const QVariant time = runs.value(2);
        frame.line(QStringLiteral("<tr><td bgcolor='#C0C0C0' colspan='7' align='center'><font "
                                  "size='3'><b>") +
                   Html(PageDate(runs.value(1))) + QLatin1Char(' ') +
                   (time.isNull() || !time.isValid()
                        ? QString()
                        : Html(vb::Format(time, QStringLiteral("h:mm AMPM")))) +
                   QStringLiteral(" </b><br>Cleared By: ") + Html(runs.value(3)) +
                   QStringLiteral("</font></td></tr>"));
        frame.line(QLatin1StringView(
            "<tr><td colspan='2' bgcolor='#C0C0C0' class='h'>DEPOSIT A/C</td><td colspan='2' "
            "bgcolor='#C0C0C0' class='h'>INCOME A/C</td><td bgcolor='#C0C0C0' class='h'>TOTAL "
            "RECEIVED</td><td bgcolor='#C0C0C0' class='h'>TAX INCL</td><td bgcolor='#C0C0C0' "
            "class='h'>TAX CODE</td></tr>"));

        for (lines.open(
                 QStringLiteral(
                     "SELECT ClearAcc.CAID, ClearAccDetail.CADID, ClearAccListing.CALID, "
                     "ClearAcc.Date, ClearAcc.Time, ClearAcc.ClearedBy, ClearAccDetail.Account AS "
                     "DepositAccount, ClearAccListing.Account AS RE_Account, "
                     "ClearAccListing.Total, "
                     "ClearAccListing.Tax, ClearAccListing.TaxCode, (SELECT Ac1.Name FROM Accounts "
                     "AS Ac1 WHERE Ac1.AccountNo = ClearAccDetail.Account) AS DepositAcName, "
                     "(SELECT Ac2.Name FROM Accounts AS Ac2 WHERE Ac2.AccountNo = "
                     "ClearAccListing.Account) AS IncomeAcName FROM ClearAcc, ClearAccDetail, "
                     "ClearAccListing WHERE ClearAccDetail.CAID = ") +
                 Global::SqlNumber(vb::CLng(runs.value(0))) +
                 QStringLiteral(" AND ClearAcc.CAID = ClearAccDetail.CAID AND ClearAccDetail.CADID "
                                "= ClearAccListing.CADID AND((ClearAcc.Date) ") +
                 period +
                 QStringLiteral(") ORDER BY ClearAcc.Date, ClearAccDetail.Account, "
                                "ClearAccListing.Account"));
             !lines.eof(); lines.moveNext()) {
            frame.rowStart();
            frame.openedCell(NumberCell, lines.value(DepositAccount));
            frame.openedCell(NameCell, lines.value(DepositAcName));
            frame.openedCell(NumberCell, lines.value(RE_Account));
            frame.openedCell(NameCell, lines.value(IncomeAcName));
            frame.rowMoneyCell(lines, Total); // Null as an empty cell
            frame.rowMoneyCell(lines, Tax);
            frame.centredCell(lines.value(TaxCode));
            frame.rowEnd();
        }
        lines.close();
        frame.tableEnd();
        frame.line(QStringLiteral("<br><br>"));
    }
    runs.close();
    p.finish(run);
}

} // namespace clearaccounts

void RegisterClearAccountsPage()
{
    RegisterReportGenerator(QStringLiteral("Clear Accounts History"), clearaccounts::page);
}

} // namespace reports::taxpages
