/*
 * Drives a payment report from its date texts to the file it writes, and builds the HTML lines
 * that file is compared with. SetUp fixes the date format and the clock before a report runs,
 * since the page text depends on both. Rows put in through add go to the database and to the
 * ledger together, so expectations can be worked out from the same data. The functions in expect
 * build the page as a list of lines, the same shape that page returns, so the two can be compared
 * directly.
 */
#include "paymentsfixture.h"

#include "core/centresettings.h"
#include "core/clock.h"
#include "core/globalsettings.h"
#include "platform/ui/windowregistry.h"
#include "reports/money/pages/register.h"
#include "reports/run/register.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"

#include <QFile>

void PaymentPagesTest::SetUp()
{
    ReceiptsTest::SetUp();
    Global::DateFormat = QStringLiteral("dd/mm/yyyy");
    core::SetClock([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
    reports::RegisterReportWindows();
    reports::RegisterPaymentPages();
}

// Undoes SetUp by registering empty values under the same titles and window names. These
// registrations are made through free functions, not held by the fixture, so they would otherwise
// stay in place for the next test.
void PaymentPagesTest::TearDown()
{
    for (const reports::CatalogueEntry &entry : reports::ReportCatalogue())
        reports::RegisterReportGenerator(entry.title, {});
    for (const QString &title : reports::ReportExportTitles())
        reports::RegisterReportExport(title, {});
    for (const char *name : {"frmReportOpt", "frmLoadingRpt", "frmReports"})
        ui::RegisterWindow(QLatin1String(name), {});
    core::SetClock({});
    ReceiptsTest::TearDown();
}

qint32 PaymentPagesTest::add(const PaymentRow &row)
{
    const qint32 id = addPayment(row);
    ledger << Entry{id, row};
    return id;
}

void PaymentPagesTest::addMethod(const QString &method)
{
    exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account) VALUES (%1, '1-1100')")
             .arg(Global::SqlText(method)));
}

// The two-argument arg fills both places in one pass, so a "%2" inside the code is not replaced by
// the description.
void PaymentPagesTest::addTaxCode(const QString &code, const QString &description)
{
    exec(QStringLiteral(
             "INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES (%1, %2, 0)")
             .arg(Global::SqlText(code), Global::SqlText(description)));
}

QStringList PaymentPagesTest::page(const QString &title, const QString &from, const QString &to)
{
    static int pages = 0;
    reports::ReportRun run;
    run.title = title;
    // The counter is static, so each call gets a new file name and cannot read the page of an
    // earlier run.
    run.tempFile = dir.file(QStringLiteral("temp%1.htm").arg(++pages));
    run.fromText = from;
    run.toText = to;
    // Besides checking that the dates are accepted, this call fills run.from and run.to, so it
    // must come before RunReport.
    EXPECT_EQ(reports::DateRefusal(title, from, to, &run.from, &run.to), QString());
    // Counted rather than expected to be zero, because the test may already have shown messages
    // before this run.
    const int shownBefore = script->shown().size();
    reports::RunReport(run);
    EXPECT_EQ(script->shown().size(), shownBefore)
        << qPrintable(script->shown().isEmpty() ? QString() : script->shown().last().text);
    EXPECT_TRUE(run.handedOff());
    QFile f(run.tempFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // Without this, the split would add an empty string after the last line.
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

namespace expect {

QStringList head(const QString &title, const QString &from, const QString &to, bool receiptRows,
                 bool groupCaptions)
{
    QStringList style = {
        "<style type='text/css'>", "td.c {text-align: -webkit-center; font-size: small}",
        "td.l {font-size: small}", "td.h {text-align: -webkit-center; font-size: x-small}"};
    // Matters only with receiptRows, as the whole style block is left out otherwise.
    if (groupCaptions)
        style << "td.k {font-size: large}";
    style << "</style>";
    return QStringList{"<html>", "<head>", "<title>" + title + "</title>"} +
           (receiptRows ? style : QStringList()) +
           QStringList{
            "</head>",
            "<body>",
            "<font face='Arial'>",
            "<font size='5'>" + title + "</font>",
            "<font size='2'><br><br>",
            "<b>From </b>" + from + "<b> To </b>" + to + "<br>",
            "<br><br>"};
}

QStringList footer()
{
    // The time is the one SetUp gives the clock; the closing tags end the size 2 and Arial fonts
    // opened in head.
    return {"</font><font size='1'>Printed by " +
                Global::CentreSettings().ApplicationName().toHtmlEscaped() +
                " at 15/03/2026 10:00:00 AM.</font></font>",
            "</body>", "</html>"};
}

QString tableLine()
{
    return "<table border='1' width='710' align='center' cellpadding='0' cellspacing='0' "
           "bordercolor='#000000' style='border-left-width: 0px; border-right-width: 0px; "
           "border-bottom-width: 0px'>";
}

QString headRow(const QStringList &heads)
{
    QString row = "<tr>";
    for (const QString &head : heads)
        row += "<td bgcolor='#C0C0C0' class='h'>" + head + "</td>";
    return row + "</tr>";
}

QString captionRow(int columns, const QString &caption)
{
    return QStringLiteral("<tr><td bgcolor='#C0C0C0' colspan='%1' class='k'>").arg(columns) +
           caption + "</td></tr>";
}

QString centred(const QString &text)
{
    return "<td align='center'><font size='2'>" + text + "&nbsp;</font></td>";
}

QString left(const QString &text)
{
    return "<td><font size='2'>" + text + "&nbsp;</font></td>";
}

QString lineCentred(const QString &text)
{
    return "<td class='c'>" + text + "&nbsp;</td>";
}

QString lineLeft(const QString &text)
{
    return "<td class='l'>" + text + "&nbsp;</td>";
}

// "<tr><td class='c'>1</td><td class='l'>A</td></tr>" becomes four lines: "<tr>", the two cells
// and "</tr>". Lines of another form, such as headRow's with bgcolor first, pass unchanged.
QStringList rowsCellByCell(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("<tr><td class=")) || !line.endsWith(QLatin1String("</tr>"))) {
            out << line;
            continue;
        }
        out << QStringLiteral("<tr>");
        // Drops the 4 characters of "<tr>" and the 5 of "</tr>".
        const QString cells = line.mid(4).chopped(5);
        for (qsizetype at = 0; at < cells.size();) {
            // Searching from at + 1 skips the tag that opens the current cell; the last cell finds
            // no other and runs to the end.
            qsizetype next = cells.indexOf(QLatin1String("<td"), at + 1);
            if (next < 0)
                next = cells.size();
            out << cells.mid(at, next - at);
            at = next;
        }
        out << QStringLiteral("</tr>");
    }
    return out;
}

} // namespace expect
