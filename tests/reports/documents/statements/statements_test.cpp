// The statement's transaction table and the invoice and statement page, against sums
// computed from the fixture.
#include "statementfixture.h"

#include "core/centresettings.h"
#include "core/sqlquote.h"
#include "platform/ui/forms.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "reports/documents/statements.h"
#include "reports/viewer/frmreportviewer.h"
#include "support/celllook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

const QString TransactionTable = QStringLiteral("<table width='600' height='250'");

// The rows of a transaction table without the heading, filler and total rows.
QList<QStringList> ledgerRowsOf(const QList<QStringList> &rows, bool opening)
{
    return rows.mid(opening ? 2 : 1, rows.size() - (opening ? 4 : 3));
}

} // namespace

using StatementPages = StatementTest;

// Both modes, for a family (asked by a member) and for an individual: the rows in
// order, the opening row and "Amount Due" equal what the fixture adds up to.
TEST_F(StatementPages, TransactionTablesAddUpToTheFixture)
{
    const struct
    {
        const char *what;
        QList<qint32> programs;
    } modes[] = {{"period", {0}}, {"term 1 and program 0", {term1, 0}}, {"term 2", {term2}}};
    for (const auto &mode : modes) {
        const bool period = mode.programs.first() == 0;
        // What the table lists, and what its opening row brings forward.
        const auto listed = [&](const FixtureEntry &e) {
            return period ? e.row.date >= periodStart && e.row.date <= periodEnd
                          : mode.programs.contains(e.program);
        };
        const auto before = [&](const FixtureEntry &e) {
            return period ? e.row.date < periodStart
                          : e.program != NoProgram && !mode.programs.contains(e.program);
        };
        for (const qint32 asked : {zoe, cy}) {
            SCOPED_TRACE(std::string(mode.what) + " " + nameOf[asked].toStdString());
            const qint32 holder = asked == zoe ? contact : cy;
            const vb::Currency opening =
                mReports::StatementOpeningBalance(holder, periodStart, mode.programs);
            EXPECT_EQ(opening, net(holder, before));
            const QString html = mReports::BuildStatementTransactions(
                opening, periodStart, periodEnd, asked, mode.programs, 600, true);
            const QList<QStringList> rows = tableRows(html, TransactionTable);
            ASSERT_GE(rows.size(), 4);
            EXPECT_EQ(rows[0], (QStringList{"Date", "Description", "Student", "Tax Incl", "Amount"}));
            // The opening row's tax is that of the rows its balance brings forward, of a
            // period; beside the other programs' balance, every row's up to two days before
            // the start.
            const auto taxCounted = [&](const FixtureEntry &e) {
                return period ? e.row.date < periodStart : e.row.date <= periodStart.addDays(-2);
            };
            EXPECT_EQ(rows[1],
                      (QStringList{period ? vb::CStr(QVariant(periodStart)) : "&nbsp;",
                                   period ? "Opening Balance" : "Balance of other Programs",
                                   "&nbsp;", dollars(taxOwing(holder, taxCounted)),
                                   dollars(opening)}));
            EXPECT_EQ(ledgerRowsOf(rows, true), expectedRows(holder, listed));
            EXPECT_EQ(rows.last().value(3), "<b>Amount Due:&nbsp;&nbsp;</b>");
            EXPECT_EQ(rows.last().value(4),
                      "<b>" + dollars(opening + tableSum(holder, listed)) + "</b>");
        }
    }
    // A row of each kind, in the order charge, discount, payment; the notes escaped.
    const QString html = mReports::BuildStatementTransactions(
        vb::Currency(), periodStart, periodEnd, contact, {0}, 600, false);
    EXPECT_TRUE(html.contains("Charge Term &lt;b&gt;&amp; &quot;1&quot;</td>"));
    EXPECT_TRUE(html.contains(">Discount </td>"));
    EXPECT_TRUE(html.contains(">-$1.00</td>"));
    EXPECT_TRUE(html.contains(">-$4.55</td>"));
    EXPECT_LT(html.indexOf(">Charge </td><td align='center' style='border-right-style:solid;"
                           "border-right-width:1px;padding:0 4px;'>Zoe Lee</td><td align='center' "
                           "style='border-right-style:solid;border-right-width:1px;padding:0 4px;'>"
                           "$0.00</td><td align='center' style='border-right-style:solid;"
                           "border-right-width:1px;padding:0 4px;'>$15.00"),
              html.indexOf(">Payment. Thank You. </td><td align='center' style='border-right-style:"
                           "solid;border-right-width:1px;padding:0 4px;'>Zoe Lee</td><td align="
                           "'center' style='border-right-style:solid;border-right-width:1px;"
                           "padding:0 4px;'>$0.00</td><td align='center' style='border-right-style:"
                           "solid;border-right-width:1px;padding:0 4px;'>-$15.00"));
}

// An individual's rows of one day as written, in both modes: in the order they were
// written (their key), a credit (a negative charge) as a "Charge" row, every text
// escaped.
TEST_F(StatementPages, RowsOfOneDayInTheOrderWrittenWithTextsEscaped)
{
    const qint32 mum = person(QStringLiteral("Kim"), QStringLiteral("O'Neil"),
                              QStringLiteral("Kim O'Neil"), QStringLiteral("6 Reef Rd"));
    const qint32 jo = person(QStringLiteral("Jo \"JJ\""), QStringLiteral("O'Neil #1; <b>&"),
                             QStringLiteral("Kim O'Neil"), QStringLiteral("6 Reef Rd"));
    setFamily(jo, mum);
    const qint32 first = addBooking(classTuesday, jo), second = addBooking(classMonday, jo);
    const QDate day(2026, 3, 4);
    // Written in an order that neither the bookings, the notes nor the amounts give.
    addRow({.booking = second, .student = jo, .type = "C", .charge = vb::Currency(120),
            .chargeTax = vb::Currency(12), .date = day, .notes = "Term fee"});
    addRow({.booking = first, .student = jo, .amount = vb::Currency(50), .date = day,
            .notes = "Paid; #2 \"cash\""});
    addRow({.booking = second, .student = jo, .type = "C",
            .charge = vb::Currency::fromRaw(-125000), .date = day, .notes = "Credit <b>&"});
    addRow({.booking = first, .student = jo, .discount = vb::Currency(5), .date = day});

    const QString D = "<td align='center' height='18' style='border-left-style:solid;"
                      "border-left-width:1px;border-right-style:solid;border-right-width:1px;"
                      "padding:0 4px;white-space:nowrap;'>";
    const QString T = "<td style='border-right-style:solid;border-right-width:1px;padding:0 4px;'>";
    const QString C = "<td align='center' style='border-right-style:solid;border-right-width:1px;"
                      "padding:0 4px;'>";
    const auto row = [&](const QString &description, const QString &tax, const QString &amount) {
        return "<tr>" + D + vb::CStr(QVariant(day)) + "</td>" + T + description + "</td>" + C +
               "Jo &quot;JJ&quot; O'Neil #1; &lt;b&gt;&amp;</td>" + C + tax + "</td>" + C + amount +
               "</td></tr>";
    };
    const QString golden = row("Charge Term fee", "$12.00", "$120.00") +
                           row("Payment. Thank You. Paid; #2 &quot;cash&quot;", "$0.00", "-$50.00") +
                           row("Charge Credit &lt;b&gt;&amp;", "$0.00", "-$12.50") +
                           row("Discount ", "$0.00", "-$5.00");
    for (const QList<qint32> &programs : {QList<qint32>{0}, QList<qint32>{term1, 0}}) {
        SCOPED_TRACE(programs.first());
        const QString html = mReports::BuildStatementTransactions(
            vb::Currency(), periodStart, periodEnd, jo, programs, 600, false);
        const qsizetype from = html.indexOf("<tr>" + D + vb::CStr(QVariant(day)));
        ASSERT_GE(from, 0);
        EXPECT_EQ(html.mid(from, golden.size()).split("</tr>"), golden.split("</tr>"));
        EXPECT_TRUE(html.contains("<b>$52.50</b>"));
    }
}

// A charge whose tax is Null leaves its Tax Incl cell empty (a payment's Null tax too),
// and a ledger date that carries a time of day shows the day alone, as the short date.
TEST_F(StatementPages, ANullTaxAddsNothingAndADateShowsNoTimeOfDay)
{
    const qint32 kit = person(QStringLiteral("Kit"), QStringLiteral("Wu"), QStringLiteral("Kit Wu"),
                              QStringLiteral("1 Bay St"));
    const qint32 booking = addBooking(classTuesday, kit);
    const QDate day(2026, 3, 4);
    const qint32 charge = addRow({.booking = booking, .student = kit, .type = "C",
                                  .charge = vb::Currency(40), .date = day, .notes = "Fee"});
    const qint32 paid = addRow({.booking = booking, .student = kit,
                                .amount = vb::Currency(10), .date = day, .notes = "Cash"});
    exec(QStringLiteral("UPDATE Payments SET ChargeGST = Null WHERE PaymentID = %1").arg(charge));
    exec(QStringLiteral("UPDATE Payments SET GSTCollected = Null, [Date] = %1 WHERE PaymentID = %2")
             .arg(Global::SqlDate(QDateTime(day, QTime(10, 15), Qt::UTC)))
             .arg(paid));
    const QString dayText = vb::Format(QVariant(day), QStringLiteral("Short Date"));
    for (const QList<qint32> &programs : {QList<qint32>{0}, QList<qint32>{term1, 0}}) {
        SCOPED_TRACE(programs.first());
        const QList<QStringList> rows = ledgerRowsOf(
            tableRows(mReports::BuildStatementTransactions(vb::Currency(), periodStart, periodEnd,
                                                           kit, programs, 600, false),
                      TransactionTable),
            false);
        EXPECT_EQ(rows, (QList<QStringList>{{dayText, "Charge Fee", "Kit Wu", "", "$40.00"},
                                            {dayText, "Payment. Thank You. Cash", "Kit Wu", "",
                                             "-$10.00"}}));
    }
}

// The page of one student: the opening row by ShowBalOtherPrograms, the payment blocks
// by their settings, the period line by the program.
TEST_F(StatementPages, InvoicePageFollowsTheSettings)
{
    const QString path = dir.file("statement.htm");
    const auto term1Rows = [&](const FixtureEntry &e) {
        return e.program == term1 || e.program == 0;
    };
    const auto otherPrograms = [&](const FixtureEntry &e) {
        return e.program != NoProgram && e.program != term1 && e.program != 0;
    };
    const struct
    {
        QVariant showBalance;
        bool opening;
    } balanceCases[] = {{0, false}, {1, true}, {QVariant(), true}};
    for (const auto &c : balanceCases) {
        SCOPED_TRACE(c.showBalance.toString().toStdString());
        Global::CentreSettings().setSettings(CentreSettingIds::ShowBalOtherPrograms, c.showBalance);
        mReports::WriteInvoiceStatement(zoe, periodStart, periodEnd, path, term1);
        const QString html = readPage(path);
        const QList<QStringList> rows = tableRows(html, TransactionTable);
        EXPECT_EQ(html.contains("Balance of other Programs"), c.opening);
        EXPECT_EQ(ledgerRowsOf(rows, c.opening), expectedRows(contact, term1Rows));
        const vb::Currency opening = c.opening ? net(contact, otherPrograms) : vb::Currency();
        EXPECT_EQ(rows.last().value(4),
                  "<b>" + dollars(opening + tableSum(contact, term1Rows)) + "</b>");
        EXPECT_TRUE(html.contains("Statement Period <br>All of Term 1\r\n"));
    }

    using namespace CentreSettingIds;
    const struct
    {
        int id;
        const char *shown;
    } blocks[] = {{ShowPayCheque, "<strong>Send a Cheque by Mail to: <br>"},
                  {ShowPayEFT, "<p><strong>Pay Online by Electronic Funds Transfer:<br>"},
                  {ShowPayCounter, "<strong>Pay Over the Counter:</strong>"},
                  {ShowPayCreditCard, "<strong>Pay by Credit Card over the Phone:<br></strong>"}};
    for (const QVariant &value : {QVariant(0), QVariant(1), QVariant()}) {
        SCOPED_TRACE(value.toString().toStdString());
        for (const auto &b : blocks)
            Global::CentreSettings().setSettings(b.id, value);
        mReports::WriteInvoiceStatement(zoe, periodStart, periodEnd, path, term1);
        const QString html = readPage(path);
        const bool shown = value == QVariant(1);
        for (const auto &b : blocks)
            EXPECT_EQ(html.contains(QString::fromUtf8(b.shown)), shown) << b.shown;
        // The heading and table of the ways to pay stay.
        EXPECT_TRUE(html.contains("<b>&nbsp;HOW TO PAY </b>"));
        EXPECT_EQ(html.count("\r\n&nbsp;\r\n"), shown ? 0 : 4);
    }

    // Program 0: the dated period line and every row of the period.
    Global::CentreSettings().setSettings(CentreSettingIds::ShowBalOtherPrograms, 1);
    mReports::WriteInvoiceStatement(zoe, periodStart, periodEnd, path, 0);
    const QString html = readPage(path);
    EXPECT_TRUE(html.contains("Statement Period <br>" + vb::Format(periodStart, Global::DateFormat) +
                              " to " + vb::Format(periodEnd, Global::DateFormat) + "\r\n"));
    EXPECT_TRUE(html.contains("Opening Balance"));
}

// A member's statement: the member's own "Bill To", the contact's reference, the
// contact's schedule with its members only, the centre's texts escaped.
TEST_F(StatementPages, MemberStatementBillsTheMemberForTheFamily)
{
    using namespace CentreSettingIds;
    Global::CentreSettings().setSettings(ShowPayEFT, 1);
    Global::CentreSettings().setSettings(CentreName, "Splash & <Dash>");
    Global::CentreSettings().setSettings(InvoiceMessage, "Pay by Friday <b>please</b>");
    Global::CentreSettings().setSettings(Website, QVariant());
    const QString path = dir.file("statement.htm");
    mReports::WriteInvoiceStatement(zoe, periodStart, periodEnd, path, term1);
    const QString html = readPage(path);

    EXPECT_TRUE(html.contains("<strong>Bill To</strong><br><br><br><br><br><br>Zoe's "
                              "Dad<br>2 Beach Rd<br>Perth&nbsp;WA&nbsp;6000<br>\r\n"));
    EXPECT_TRUE(html.contains("Use the following text as a reference: F" +
                              QString::number(contact) + "\r\n"));
    EXPECT_TRUE(html.contains("<h1>Splash &amp; &lt;Dash&gt;</h1>"));
    EXPECT_FALSE(html.contains("<Dash>"));
    EXPECT_TRUE(html.contains("<strong>Pay by Friday &lt;b&gt;please&lt;/b&gt;</strong>"));
    // No website: the line goes straight on.
    EXPECT_TRUE(html.contains("<br><br>&nbsp;</p></div></td>\r\n"));

    // The schedule: Ben's booking, then Zoe's two by their classes' start; the contact's
    // own booking and the waiting one left out; the border under the last row only.
    const QList<QStringList> schedule =
        tableRows(html, "<table border='0' width='600' align='center'");
    ASSERT_EQ(schedule.size(), 5); // heads, three bookings, message
    EXPECT_EQ(schedule[0].first(), "<font size='1'>STUDENT</font>");
    EXPECT_EQ(schedule[1][0], "<font size='2'>Ben Lee&nbsp;</font>");
    EXPECT_EQ(schedule[1][6], "<font size='2'>Confirmed&nbsp;</font>");
    EXPECT_EQ(schedule[1][7], "<font size='2'>-$12.50&nbsp;</font>");
    EXPECT_EQ(schedule[2][0], "<font size='2'>Zoe Lee&nbsp;</font>");
    EXPECT_EQ(schedule[2][6], "<font size='2'>Tentative&nbsp;</font>");
    EXPECT_EQ(schedule[3][0], "<font size='2'>Zoe Lee&nbsp;</font>");
    EXPECT_EQ(schedule[3][7], "<font size='2'>$139.00&nbsp;</font>");
    EXPECT_TRUE(schedule[1][1].startsWith("<font size='2'>Tuesday 9:05 AM Level 2"));
    EXPECT_TRUE(schedule[3][1].startsWith("<font size='2'>Monday 4:30 PM Level 1"));
    const QString scheduleHtml =
        html.mid(html.indexOf("ENROLMENT DETAILS"), html.indexOf("HOW TO PAY") -
                                                        html.indexOf("ENROLMENT DETAILS"));
    EXPECT_EQ(scheduleHtml.count("border-bottom-style: solid"), 8 + 1);
    EXPECT_FALSE(scheduleHtml.contains("Ann Lee"));
    // The eight heads, and the heading of the ways to pay after them.
    EXPECT_EQ(scheduleHtml.count("#E4EAF4"), 8 + 1);
}

// A student without a row is no statement: the error reaches the caller, no page is
// left and no viewer shows.
TEST_F(StatementPages, AStudentWithoutARowLeavesNoPage)
{
    EXPECT_ANY_THROW(
        mReports::ShowInvoiceStatement(cy + 1000, periodStart, periodEnd, true, term1));
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmReportViewer")), nullptr);
    EXPECT_TRUE(QDir(dir.path()).entryList({"temp*.htm"}).isEmpty());

    mReports::ShowInvoiceStatement(cy, periodStart, periodEnd, true, 0);
    auto *viewer =
        qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(readPage(viewer->TempFile()).contains("<title>Invoice / Statement</title>"));
}

// Laid out by the web engine, each date of the transaction table stays within its column
// with room to spare, and the description beside it starts clear of the date's border:
// long descriptions and names take the table's width and leave the dates only what they
// need.
TEST_F(StatementPages, EachDateStaysClearOfTheDescriptionBesideIt)
{
    const qint32 ravi = person(QStringLiteral("Ravindra"), QStringLiteral("Papadopoulos-Whitfield"),
                               QStringLiteral("Ravi's Mum"), QStringLiteral("9 Long Rd"));
    const qint32 booking = addBooking(classMonday, ravi);
    const QDate day(2026, 3, 4);
    addRow({.booking = booking, .student = ravi, .type = "C", .charge = vb::Currency(185),
            .date = day, .notes = "Credit for lessons not taken in the term"});
    addRow({.booking = booking, .student = ravi, .amount = vb::Currency(185), .date = day,
            .notes = "Paid over the counter by card"});
    const QString path = dir.file("statement.htm");
    mReports::WriteInvoiceStatement(ravi, periodStart, periodEnd, path, 0);
    const QString html = readPage(path);
    const QJsonArray places =
        QJsonDocument::fromJson(ovix::test::CellPlaces(html, dir.file("look.htm")).toUtf8()).array();
    ASSERT_FALSE(places.isEmpty());
    // The cells in the order the engine lists them: the page's own, one for each tag.
    static const QRegularExpression cellTag(QStringLiteral("<td[\\s>]"));
    QList<qsizetype> cellStarts;
    for (auto it = cellTag.globalMatch(html); it.hasNext();)
        cellStarts.append(it.next().capturedStart());
    ASSERT_EQ(cellStarts.size(), places.size());
    // Each cell's box and its text's: left, width (in pixels).
    const auto box = [&](qsizetype cell) {
        const QJsonArray p = places.at(cell).toArray();
        return std::array<double, 4>{p.at(0).toDouble(), p.at(2).toDouble(), p.at(4).toDouble(),
                                     p.at(6).toDouble()};
    };
    const QStringList dates = {vb::Format(QVariant(day), QStringLiteral("Short Date")),
                               vb::Format(periodStart, Global::DateFormat)};
    constexpr double Room = 3;
    int checked = 0;
    for (qsizetype cell = 0; cell + 1 < cellStarts.size(); ++cell) {
        const qsizetype textAt = html.indexOf(QLatin1Char('>'), cellStarts[cell]) + 1;
        if (!std::any_of(dates.cbegin(), dates.cend(), [&](const QString &d) {
                return html.mid(textAt, d.size() + 5) == d + QStringLiteral("</td>");
            }))
            continue;
        ++checked;
        const auto [left, width, textLeft, textWidth] = box(cell);
        SCOPED_TRACE(html.mid(textAt, 20).toStdString());
        EXPECT_GE(textLeft - left, Room);
        EXPECT_GE(left + width - (textLeft + textWidth), Room);
        const double nextTextLeft = box(cell + 1)[2];
        EXPECT_GE(nextTextLeft - (left + width), Room);
    }
    // The opening row's date and the two rows'.
    EXPECT_EQ(checked, 3);
}
