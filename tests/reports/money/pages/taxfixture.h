#pragma once

// The ledger pages of the period on the receipts' data file: the GST pages, the
// discounts, the clear accounts history and the salesperson summary, run as the report
// run runs them and read back line by line.

#include "../../../money/receipts/receiptsfixture.h"

#include "core/centresettings.h"
#include "core/clock.h"
#include "core/globalsettings.h"
#include "platform/ui/windowregistry.h"
#include "reports/money/pages/register.h"
#include "reports/reportframe.h"
#include "reports/run/register.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"

#include <QFile>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline const QStringList TaxPageTitles = {
    "GST Summary [Cash]", "GST Summary [Accrual]",  "GST Detail [Cash]",  "GST Detail [Accrual]",
    "Discounts",          "Clear Accounts History", "Salesperson Summary"};

// A text with both quotes, "#", ";" and mark-up, and how a page shows it: escaped once.
inline const QString Awkward = QStringLiteral("O'Brien \"B\"; #1 <b>&");
inline const QString AwkwardHtml = QStringLiteral("O'Brien &quot;B&quot;; #1 &lt;b&gt;&amp;");

class TaxPagesTest : public ReceiptsTest
{
protected:
    void SetUp() override
    {
        ReceiptsTest::SetUp();
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        core::SetClock([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
        reports::RegisterReportWindows();
        reports::RegisterTaxPages();
    }
    void TearDown() override
    {
        for (const QString &title : TaxPageTitles)
            reports::RegisterReportGenerator(title, {});
        for (const char *name : {"frmReportOpt", "frmLoadingRpt", "frmReports"})
            ui::RegisterWindow(QLatin1String(name), {});
        core::SetClock({});
        ReceiptsTest::TearDown();
    }

    static QDateTime on(int month, int day, int hour = 10, int minute = 0)
    {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute));
    }

    // A column of a ledger row the row writer leaves as the payment window writes it.
    void setColumn(qint32 paymentId, const QString &column, const QVariant &value)
    {
        exec(QStringLiteral("UPDATE Payments SET [%1] = %2 WHERE PaymentID = %3")
                 .arg(column, Global::SqlValue(value), Global::SqlNumber(paymentId)));
    }

    // Runs the title for the period as the report run does and gives the page's lines;
    // fails the test when the run shows a message or hands over no page.
    QStringList page(const QString &title, const QDate &from = QDate(2026, 3, 1),
                     const QDate &to = QDate(2026, 3, 31))
    {
        reports::ReportRun run;
        run.title = title;
        run.tempFile = dir.file(QStringLiteral("temp%1.htm").arg(++m_pages));
        run.from = from;
        run.to = to;
        run.fromText = from.toString(QStringLiteral("dd/MM/yyyy"));
        run.toText = to.toString(QStringLiteral("dd/MM/yyyy"));
        const int shownBefore = script->shown().size();
        reports::RunReport(run);
        EXPECT_EQ(script->shown().size(), shownBefore)
            << qPrintable(script->shown().isEmpty() ? QString() : script->shown().last().text);
        EXPECT_TRUE(run.handedOff()) << qPrintable(title);
        QFile f(run.tempFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        QString text = QString::fromUtf8(bytes.mid(3));
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    // The page's lines between its date-range line and its footer, after checking the
    // frame around them: the head with the title as title and heading, the size line,
    // the date-range line of the period and the "Printed by" footer.
    QStringList body(const QString &title, const QDate &from = QDate(2026, 3, 1),
                     const QDate &to = QDate(2026, 3, 31))
    {
        const QStringList lines = page(title, from, to);
        QStringList head = {"<html>", "<head>", "<title>" + title + "</title>"};
        // The GST details and the discounts write their rows on one line, their cells' look
        // by class; they, the salesperson summary and the clear accounts history their
        // heads too.
        const bool dataCells =
            title.startsWith(QLatin1String("GST Detail")) || title == QLatin1String("Discounts");
        if (dataCells || title == QLatin1String("Salesperson Summary") ||
            title == QLatin1String("Clear Accounts History")) {
            head << "<style type='text/css'>";
            if (dataCells)
                head << "td.c {text-align: -webkit-center; font-size: small}"
                     << "td.l {font-size: small}";
            head << "td.h {text-align: -webkit-center; font-size: x-small}"
                 << "</style>";
        }
        head << "</head>"
             << "<body>"
             << "<font face='Arial'>"
             << "<font size='5'>" + title + "</font>"
             << "<font size='2'><br><br>"
             << "<b>From </b>" + from.toString("dd/MM/yyyy") + "<b> To </b>" +
                    to.toString("dd/MM/yyyy") + "<br>";
        const QStringList foot = {"</font><font size='1'>Printed by " +
                                      Global::CentreSettings().ApplicationName() +
                                      " at 15/03/2026 10:00:00 AM.</font></font>",
                                  "</body>", "</html>"};
        if (lines.size() < head.size() + foot.size()) {
            ADD_FAILURE() << "a short page: " << lines.join('\n').toStdString();
            return {};
        }
        EXPECT_EQ(lines.mid(0, head.size()), head) << qPrintable(title);
        EXPECT_EQ(lines.mid(lines.size() - foot.size()), foot) << qPrintable(title);
        return lines.mid(head.size(), lines.size() - head.size() - foot.size());
    }

private:
    int m_pages = 0;
};

// The cells of the pages.
inline QString centred(const QString &value)
{
    return "<td align='center'><font size='2'>" + value + "&nbsp;</font></td>";
}
inline QString left(const QString &value)
{
    return "<td><font size='2'>" + value + "&nbsp;</font></td>";
}
// The same in a row on one line.
inline QString lineCentred(const QString &value)
{
    return "<td class='c'>" + value + "&nbsp;</td>";
}
inline QString lineLeft(const QString &value)
{
    return "<td class='l'>" + value + "&nbsp;</td>";
}
// A column head, by class.
inline QString head(const QString &text, const QString &width = QString())
{
    return "<td bgcolor='#C0C0C0' class='h'" +
           (width.isEmpty() ? QString() : " width='" + width + "'") + ">" + text + "</td>";
}
inline const QString TableLine =
    QStringLiteral("<table border='1' width='710' align='center' cellpadding='0' cellspacing='0' "
                   "bordercolor='#000000' style='border-left-width: 0px; border-right-width: 0px; "
                   "border-bottom-width: 0px'>");
// A row of column heads, on one line.
inline QStringList headRow(const QStringList &heads, const QString &width = QString())
{
    QString row = QStringLiteral("<tr>");
    for (const QString &h : heads)
        row += head(h, width);
    return {row + QStringLiteral("</tr>")};
}
