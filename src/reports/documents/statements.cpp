/*
 * Builds the HTML tax invoice / statement of an account holder and prints a batch of them. A
 * writer gathers a StatementPageParts (address, period line, transaction table, schedules) and
 * writeStatementPage turns it into a file, which goes to the report viewer or, in a batch, through
 * an HtmlView page by page. Batch pages of programs come from chunks of holders read together; the
 * remaining pages are read one by one. Both ways share the ledger SQL, ledgerRows and
 * statementTable, so their tables agree. A first program id of 0 means a statement of a period,
 * not of programs.
 */
#include "statements.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/imodlanguage.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "familyschedule.h"
#include "money/imodmoney.h"
#include "platform/jet/groupsizes.h"
#include "platform/jet/recordset.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/events.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/printers.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "reports/run/reportcatalogue.h"
#include "reports/viewer/frmreportviewer.h"
#include "reports/viewer/reportpage.h"
#include "students/imodstudents.h"
#include "timetable/programs.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

namespace mReports {

namespace {

// Kept as text because it is mostly joined into mark-up; the transaction table takes it as a
// number through toInt().
const QString StatementWidth = QStringLiteral("600");
// How long the batch waits for one page to load, and again for it to print.
constexpr int StatementWaitMs = 30000;

QVariant statementSetting(int id)
{
    return Global::CentreSettings().Settings(id);
}

// The result is ready for mark-up, so callers join it in as it is and must not escape it a second
// time.
QString statementSettingText(int id)
{
    return reports::Html(statementSetting(id));
}

// A payment block shows only when its setting holds exactly 1.
bool statementSettingIsOne(int id)
{
    // The number 1 and the text "1" both pass. A Null, a text that is no number and a -1 all give
    // false, so a block stays hidden unless it was plainly switched on.
    bool ok = false;
    const double value = statementSetting(id).toDouble(&ok);
    return ok && value == 1;
}

// Every value but 0, Null included, asks for the opening row.
bool statementShowsOtherPrograms()
{
    bool ok = false;
    const QVariant value = statementSetting(CentreSettingIds::ShowBalOtherPrograms);
    // A text that is no number leaves ok false and so asks for the row too; only what converts to
    // 0, such as 0 or "0", hides it.
    const double number = value.toDouble(&ok);
    return value.isNull() || !ok || number != 0;
}

// A non-zero, non-Null amount of a ledger row.
std::optional<vb::Currency> statementAmount(const QVariant &value)
{
    // Null and zero end in the same empty result, so that ledgerRows can skip a charge, discount
    // or payment with a single test.
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    const vb::Currency amount = vb::CCur(value);
    if (amount == vb::Currency())
        return std::nullopt;
    return amount;
}

QString statementStudentSql(qint32 studentId)
{
    // The order of the columns matters: statementBillTo can read them by position, with Parents
    // Name at 4 and Postcode at 8. A column put in before these would shift the address on the
    // invoice.
    return QStringLiteral("SELECT Students.StudentID, Students.[First Name], Students.[Last Name], ") +
           QStringLiteral("Students.Family, Students.[Parents Name], Students.Address, Students.City, ") +
           QStringLiteral("Students.State, Students.Postcode, Students.[Home Phone], Students.Family ") +
           QStringLiteral("FROM Students WHERE ((StudentID = ") + Global::SqlNumber(studentId) +
           QStringLiteral("));");
}

// The "Bill To" values: Parents Name, Address, City, State, Postcode. A person without
// a row raises the engine's no-current-record error.
QVariantList statementBillTo(qint32 studentId, bool byName)
{
    auto rs = irecObjectCode::OpenRecordset(statementStudentSql(studentId));
    QVariantList values;
    if (byName) {
        for (const char *name : {"Parents Name", "Address", "City", "State", "Postcode"})
            values << rs->value(QLatin1String(name));
    } else {
        // Columns 4 to 8 of statementStudentSql are the same five fields, in the same order, as
        // the names in the other branch; writeStatementPage relies on that order.
        for (int column = 4; column <= 8; ++column)
            values << rs->value(column);
    }
    rs->close();
    return values;
}

QString programFilter(const QList<qint32> &programIds)
{
    // Ids 3 and 5 give "(Classes.ProgramID = 3) OR (Classes.ProgramID = 5)". The whole is not
    // bracketed, so whoever joins it to other conditions with AND must put brackets round it, as
    // programLedgerSql does. An empty list gives an empty text.
    QString filter;
    for (const qint32 id : programIds) {
        if (!filter.isEmpty())
            filter += QStringLiteral(" OR ");
        filter += QStringLiteral("(Classes.ProgramID = ") + Global::SqlNumber(id) +
                  QLatin1Char(')');
    }
    return filter;
}

// The rows of the members of the families whose holders are listed ("12, 15"): a
// condition on the payments' own index, so that a family's rows are read by student, not
// found by reading every payment of the file.
QString membersOf(const QString &holderIds)
{
    // The closing space is needed, since GROUP BY is joined on straight after this text.
    return QStringLiteral("WHERE Payments.SID IN (SELECT StudentID FROM Students WHERE "
                          "Family IN (") +
           holderIds + QStringLiteral(")) ");
}

// The ledger rows of a statement of a period, grouped; `where` ("WHERE ... ") is applied
// before the grouping.
QString periodHead(const QString &where = {})
{
    // ledgerRows reads these columns by position: the date at 0, the names at 2 and 3, the charge
    // and its tax at 5 and 6, the payment at 7 and 8, the discount at 9 and 10. Because PaymentID
    // is among the grouping columns, two payments that agree in everything else still come out as
    // two rows.
    return QStringLiteral("SELECT Payments.Date, Payments.SID, Students.[First Name], "
                          "Students.[Last Name], ") +
           QStringLiteral("Students.Family, Payments.ChargeAmount, Payments.ChargeGST, "
                          "Payments.Amount, ") +
           QStringLiteral("Payments.GSTCollected, Payments.DiscountAmount, Payments.DiscountGST, ") +
           QStringLiteral("Sum([ChargeAmount]-[Amount]-[DiscountAmount]-[DiscountGST]) AS Net, "
                          "Payments.PaymentID, ") +
           QStringLiteral("Payments.Notes ") +
           QStringLiteral("FROM Payments LEFT JOIN Students ON Payments.SID = Students.StudentID ") +
           where + QStringLiteral("GROUP BY Payments.Date, Payments.Notes, Payments.SID, "
                          "Students.[First Name], Students.[Last Name], ") +
           QStringLiteral("Students.Family, Payments.ChargeAmount, Payments.ChargeGST, "
                          "Payments.Amount, ") +
           QStringLiteral("Payments.GSTCollected, Payments.DiscountAmount, Payments.DiscountGST, "
                          "Payments.PaymentID ");
}

// The ledger rows of a statement of programs, grouped; `where` as in periodHead.
QString programHead(const QString &where = {})
{
    // Columns 0 to 12 match periodHead, so ledgerRows can read either; ProgramID then takes place
    // 13 and moves Notes to 14. The inner join leaves out payments without a booking, since only a
    // booking's class can tie a payment to a program.
    return QStringLiteral("SELECT Payments.Date, Payments.SID, Students.[First Name], "
                          "Students.[Last Name], ") +
           QStringLiteral("Students.Family, Payments.ChargeAmount, Payments.ChargeGST, "
                          "Payments.Amount, ") +
           QStringLiteral("Payments.GSTCollected, Payments.DiscountAmount, Payments.DiscountGST, ") +
           QStringLiteral("Sum([ChargeAmount]-[Amount]-[DiscountAmount]-[DiscountGST]) AS Net, "
                          "Payments.PaymentID, ") +
           QStringLiteral("Classes.ProgramID, Payments.Notes ") +
           QStringLiteral("FROM ((Payments INNER JOIN Bookings ON Payments.BookingID = "
                          "Bookings.BookingID) ") +
           QStringLiteral("LEFT JOIN Students ON Payments.SID = Students.StudentID) LEFT JOIN "
                          "Classes ") +
           QStringLiteral("ON Bookings.ClassID = Classes.ClassID ") + where +
           QStringLiteral("GROUP BY Payments.Date, Payments.Notes, ") +
           QStringLiteral("Payments.SID, Students.[First Name], Students.[Last Name], "
                          "Students.Family, ") +
           QStringLiteral("Payments.ChargeAmount, Payments.ChargeGST, Payments.Amount, "
                          "Payments.GSTCollected, ") +
           QStringLiteral("Payments.DiscountAmount, Payments.DiscountGST, Payments.PaymentID, "
                          "Classes.ProgramID ");
}

// The statements of the ledger rows of a statement of the programs of the filter, for the
// account holders listed ("12" or "12, 15"): their own rows (the holder in column 1), then
// their members' rows (the holder in column 4), each holder's rows in the order its table
// shows them.
std::pair<QString, QString> programLedgerSql(const QString &holderIds, const QString &filter)
{
    // Family is 0 for a holder and the holder's id for a member, so no row is in both results.
    // Sorting by SID in the first and by Family in the second keeps each holder's rows together,
    // and for a single holder the order is the same as without that key. The filter stands in
    // brackets of its own, as its ORs would otherwise break out of the AND.
    return {programHead() + QStringLiteral("HAVING (((Students.Family)=0) AND ((Payments.SID) IN (") +
                holderIds + QStringLiteral(")) AND (") + filter + QStringLiteral(")) ") +
                QStringLiteral("ORDER BY Payments.SID, Payments.Date, Payments.PaymentID;"),
            programHead(membersOf(holderIds)) + QStringLiteral("HAVING (((Students.Family) IN (") +
                holderIds + QStringLiteral(")) AND (") + filter + QStringLiteral(")) ") +
                QStringLiteral("ORDER BY Students.Family, Payments.SID, Payments.Date, "
                               "Payments.PaymentID;")};
}

// The table's cells have no padding of their own (cellpadding 0): each text keeps a few
// pixels from the lines beside it, and a date stays on one line, so that where long
// descriptions and names leave a column only what its texts need, a date does not run on
// into the description after it.
const QString DateCell = QStringLiteral(
    "<td align='center' height='18' style='border-left-style:solid;border-left-width:1px;"
    "border-right-style:solid;border-right-width:1px;padding:0 4px;white-space:nowrap;'>");
// This cell and CentredCell draw only their right line. The left edge of the table comes from
// DateCell, so a row has to begin with that one.
const QString TextCell =
    QStringLiteral("<td style='border-right-style:solid;border-right-width:1px;padding:0 4px;'>");
const QString CentredCell = QStringLiteral(
    "<td align='center' style='border-right-style:solid;border-right-width:1px;padding:0 4px;'>");

// The table rows of one ledger row; the running balance follows them. The student's name
// is the row's own (its columns 2 and 3).
void ledgerRows(jet::Recordset &rs, QString &table, vb::Currency &balance)
{
    // The day alone, in the short date form: a stored time of day is not shown.
    const QString date = reports::Html(vb::Format(rs.value(0), QStringLiteral("Short Date")));
    // Read by name because its place differs: 13 in the rows of periodHead, 14 in those of
    // programHead.
    const QString notes = reports::Html(rs.value(QStringLiteral("Notes")));
    // The two names are joined first and escaped once as a whole.
    const QString student = (vb::CStr(vb::Nz(rs.value(2))) + QLatin1Char(' ') +
                             vb::CStr(vb::Nz(rs.value(3))))
                                .toHtmlEscaped();
    // A tax that is Null leaves its cell empty.
    auto row = [&](const char *label, std::optional<vb::Currency> tax, vb::Currency amount) {
        // Five cells, in the order of the headings in statementTable: date, description, student,
        // tax, amount. A cell added here needs a heading, a filler cell and a place in the total
        // row there.
        table += QStringLiteral("<tr>") + DateCell + date + QStringLiteral("</td>") + TextCell +
                 QLatin1String(label) + notes + QStringLiteral("</td>") + CentredCell + student +
                 QStringLiteral("</td>") + CentredCell +
                 (tax ? reports::TotalMoney(*tax) : QString()) + QStringLiteral("</td>") +
                 CentredCell + reports::TotalMoney(amount) + QStringLiteral("</td></tr>");
    };
    // Unlike statementAmount this keeps a zero, so a tax of 0 is shown as an amount and only a
    // Null tax leaves the cell blank. The sign turns the tax of discounts and payments negative,
    // to match their amounts.
    auto tax = [&](int column, int sign) -> std::optional<vb::Currency> {
        const QVariant v = rs.value(column);
        if (v.isNull() || !v.isValid())
            return std::nullopt;
        return vb::CCur(v) * vb::Currency(sign);
    };
    // One ledger row can give up to three table rows. With a charge of 110.00, a discount of 10.00
    // and a payment of 50.00 the table shows 110.00, -10.00 and -50.00, and the balance rises by
    // 50.00. A row whose three amounts are zero or Null adds nothing.
    if (const auto charge = statementAmount(rs.value(5))) {
        row("Charge ", tax(6, 1), *charge);
        balance += *charge;
    }
    if (const auto discount = statementAmount(rs.value(9))) {
        // The discount's tax is shown; only the discount itself comes off.
        row("Discount ", tax(10, -1), *discount * vb::Currency(-1));
        balance -= *discount;
    }
    if (const auto payment = statementAmount(rs.value(7))) {
        row("Payment. Thank You. ", tax(8, -1), *payment * vb::Currency(-1));
        balance -= *payment;
    }
}

// What the page of one holder is made of; the invoice and the batch differ only here.
struct StatementPageParts
{
    // The account holder, not a member of the family: it is printed as the payment reference and
    // picks the family in the schedules.
    qint32 holderId = 0;
    // Five values in the order of statementBillTo. They are unescaped; the page escapes them as it
    // writes them.
    QVariantList billTo;
    QString periodLine; // mark-up, values escaped
    // Finished mark-up from statementTable, written out as it is.
    QString transactions;
    // Plain program names, one schedule each; not read when the schedules callback is set.
    QStringList schedulePrograms;
    QString familyPattern;
    // When given, writes the schedules in place of reading them program by program.
    std::function<void(reports::ReportPage &)> schedules;
    // The invoice puts the message under the schedule's table; the batch after the
    // schedules as a paragraph of its own.
    bool messageParagraph = false;
};

// Writes the page from top to bottom into the file: heading and address, period line,
// transactions, enrolment details, ways to pay, footer. The lines open and close nested tables
// across many calls, so a block can be moved only together with its closing tags.
void writeStatementPage(const QString &filePath, const StatementPageParts &parts)
{
    using namespace CentreSettingIds;
    reports::ReportPage page(filePath);
    auto line = [&page](const QString &text) { page.line(text); };
    // The centre's name and address are fetched once because they appear twice or more: the name
    // and address in the cheque block and in the footer, the name also as the page's heading.
    const QString centre = statementSettingText(CentreName);
    const QString address = statementSettingText(Address);
    const QString city = statementSettingText(City);
    const QString state = statementSettingText(State);
    const QString postcode = statementSettingText(Postcode);
    const QString &width = StatementWidth;

    line(QStringLiteral("<html><head><title>Invoice / Statement</title>"));
    line(QStringLiteral("<style type='text/css'>"));
    line(QStringLiteral("<!--"));
    line(QStringLiteral("body,td,th { font-family: Calibri, Trebuchet MS, Arial, Helvetica, "
                        "sans-serif; font-size: 12px; color: #000000;}"));
    line(QStringLiteral("body {background-color: #FFFFFF;}h1 {font-size: 28px;color: #000000;}h2 "
                        "{font-size: 18px;}"));
    line(QStringLiteral("h3 {font-size: 16px;}.style1 {font-size: 11px}"));
    line(QStringLiteral("-->"));
    line(QStringLiteral("</style></head>"));
    line(QStringLiteral("<body>"));
    line(QStringLiteral("<table width='") + width +
         QStringLiteral("'  border='0' cellspacing='0' cellpadding='0' align='center'>"));
    // The picture is named without a folder, so it is looked for beside the page file; the same
    // goes for the one in the footer.
    line(QStringLiteral("<tr><td colspan='2' height='120' valign='top' "
                        "style='padding:2px;background-image:url(statement_top.jpg);"
                        "background-repeat: repeat-x;'><h1>") +
         centre + QStringLiteral("</h1>"));
    line(QStringLiteral("<table width='") + width +
         QStringLiteral("' border='0' cellspacing='0' cellpadding='0'>"));
    line(QStringLiteral("<tr><td style=\"padding-left: 5px;\">"));
    line(QStringLiteral("<br><br><br><br><strong>Bill To</strong><br><br><br><br><br><br>") +
         reports::Html(parts.billTo.value(0)) + QStringLiteral("<br>") +
         reports::Html(parts.billTo.value(1)) + QStringLiteral("<br>") +
         reports::Html(parts.billTo.value(2)) + QStringLiteral("&nbsp;") +
         reports::Html(parts.billTo.value(3)) + QStringLiteral("&nbsp;") +
         reports::Html(parts.billTo.value(4)) + QStringLiteral("<br>"));
    line(QStringLiteral("<br><br><br></td>"));
    line(QStringLiteral("<td align='right' valign='middle'><h3>TAX INVOICE / "
                        "<br>STATEMENT</h3><br>"));
    line(parts.periodLine);
    line(QStringLiteral("</td></tr></table></td></tr>"));
    line(QStringLiteral("<tr><td>&nbsp;</td><td>&nbsp;</td></tr>"));
    line(QStringLiteral("<tr><td colspan='2'>") + parts.transactions + QStringLiteral("</td></tr>"));
    line(QStringLiteral("<tr><td>&nbsp;</td><td>&nbsp;</td></tr>"));
    line(QStringLiteral(
        "<tr valign='top'><td colspan='2' bgcolor='#E4EAF4' style='border-color: #000000; "
        "border-right-width: 1px; border-right-style: solid; border-left-width: 1px; "
        "border-left-style: solid; border-top-width: 1px; border-top-style: solid; "
        "padding:3px'><b>&nbsp;ENROLMENT DETAILS </b></td></tr>"));
    line(QStringLiteral("<tr><td colspan='2'>"));
    // For holder 12 this is "(ID#12)", which BuildFamilySchedule receives together with the
    // holder's name.
    const QString familyText =
        QStringLiteral("(ID#") + QString::number(parts.holderId) + QLatin1Char(')');
    // The callback gets the page while the table cell is still open, so what it writes lands in
    // the same place as the schedules built here. The last argument of BuildFamilySchedule is the
    // reverse of messageParagraph, so the message is asked for in one of the two places and not in
    // both.
    if (parts.schedules)
        parts.schedules(page);
    else
        for (const QString &program : parts.schedulePrograms)
            BuildFamilySchedule(true, true, familyText, program, program, parts.familyPattern,
                                page, false, width, !parts.messageParagraph);
    if (parts.messageParagraph)
        line(QStringLiteral("<p align='center'><font size='2'><strong>") +
             statementSettingText(InvoiceMessage) + QStringLiteral("</strong></font></p>"));
    line(QStringLiteral("</td></tr>"));
    line(QStringLiteral("<tr><td>&nbsp;</td><td>&nbsp;</td></tr>"));
    line(QStringLiteral("<tr>"));
    line(QStringLiteral("<td colspan='2' bordercolor='#000000'>"));
    line(QStringLiteral("<table width='") + width +
         QStringLiteral("' cellpadding='0' cellspacing='0' style='border: 1px solid #000000'>"));
    line(QStringLiteral("<tr valign='top'><td colspan='4' style='border-bottom: 1px solid "
                        "#00000' bgcolor='#E4EAF4' style='padding:3px'><b>&nbsp;HOW TO PAY "
                        "</b></td></tr>"));
    line(QStringLiteral("<tr valign='top'><td width='5%'>&nbsp;</td>"));
    line(QStringLiteral("<td width='50%'>"));
    // Each of the four ways to pay fills its cell with a blank when it is switched off, so that
    // the columns of the others keep their places.
    if (statementSettingIsOne(ShowPayCheque)) {
        line(QStringLiteral("<strong>Send a ") +
             imodLanguage::Translate(QStringLiteral("Cheque")).toHtmlEscaped() +
             QStringLiteral(" by Mail to: <br>"));
        line(QStringLiteral("</strong>") + centre + QStringLiteral("<br>") + address +
             QStringLiteral("<br>") + city + QStringLiteral("&nbsp;") + state +
             QStringLiteral("&nbsp;") + postcode);
    } else {
        line(QStringLiteral("&nbsp;"));
    }
    line(QStringLiteral("</td>"));
    line(QStringLiteral("<td width='5%'>&nbsp;</td><td width='50%'>"));
    if (statementSettingIsOne(ShowPayEFT)) {
        line(QStringLiteral("<p><strong>Pay Online by Electronic Funds Transfer:<br>"));
        line(QStringLiteral("</strong>Make a deposit or funds transfer into our bank account:<br>"));
        line(QStringLiteral("BSB: ") + statementSettingText(BSB) +
             QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Account Number: ") +
             statementSettingText(AccountNumber));
        line(QStringLiteral("<br>"));
        line(QStringLiteral("Account Name: ") + statementSettingText(AccountName) +
             QStringLiteral("<br>"));
        // Holder 12 gives the reference "F12". It is the holder's number even when the invoice was
        // asked for a member, as the ledger is kept together under the holder.
        line(QStringLiteral("Use the following text as a reference: F") +
             QString::number(parts.holderId));
        line(QStringLiteral("</p>"));
    } else {
        line(QStringLiteral("&nbsp;"));
    }
    line(QStringLiteral("</td></tr>"));
    line(QStringLiteral("<tr valign='top'><td width='5%'>&nbsp;</td><td>&nbsp;</td><td "
                        "width='5%'>&nbsp;</td><td>&nbsp;</td></tr>"));
    line(QStringLiteral("<tr valign='top'><td width='5%'>&nbsp;</td>"));
    line(QStringLiteral("<td>"));
    line(statementSettingIsOne(ShowPayCounter)
             ? QStringLiteral("<strong>Pay Over the Counter:</strong><br>Come in and see us to "
                              "pay over the counter. ")
             : QStringLiteral("&nbsp;"));
    line(QStringLiteral("</td>"));
    line(QStringLiteral("<td width='5%'>&nbsp;</td><td>"));
    line(statementSettingIsOne(ShowPayCreditCard)
             ? QStringLiteral("<strong>Pay by Credit Card over the Phone:<br></strong>Call our "
                              "office on ") +
                   statementSettingText(Phone) + QStringLiteral(" to pay over the phone.")
             : QStringLiteral("&nbsp;"));
    line(QStringLiteral("</td></tr>"));
    line(QStringLiteral("</table>"));
    line(QStringLiteral("</td></tr>"));
    line(QStringLiteral("<tr><td>&nbsp;</td><td>&nbsp;</td></tr>"));
    line(QStringLiteral("<tr><td colspan='2' background='statement_bottom.jpg'><div "
                        "align='center' class='style1'>"));
    line(QStringLiteral(" <p>") + centre + QStringLiteral("<br>") + address +
         QStringLiteral(", ") + city + QStringLiteral(", ") + state + QLatin1Char(' ') +
         postcode + QStringLiteral("<br>") + QStringLiteral("Phone: ") +
         statementSettingText(Phone) + QStringLiteral("<br>Email: ") +
         statementSettingText(Email) + QStringLiteral("<br>") + statementSettingText(Website) +
         QStringLiteral("<br>&nbsp;</p></div></td>"));
    line(QStringLiteral("</tr></table></body></html>"));
    // Reached only when every line has been written. An error earlier leaves the page unclosed,
    // and a page not closed is deleted when it goes out of scope.
    page.close();
}

// Waits, letting window events run, until the view gives the signal, the time is up
// or the stop (when given) is asked; start begins what gives it. Nothing when the
// time ran out or the stop came first, else its result.
template <typename Signal>
std::optional<bool> statementWait(ui::HtmlView *view, Signal signal,
                                  const std::function<bool()> &start,
                                  const StatementBatchStop *stop = nullptr)
{
    // A loop of its own lets the function wait in place while the view goes on loading or printing
    // through window events.
    QEventLoop loop;
    std::optional<bool> result;
    // Connected before start() runs, so that a signal given during start() itself is not missed.
    const QMetaObject::Connection connection =
        QObject::connect(view, signal, &loop, [&](bool ok) {
            result = ok;
            loop.quit();
        });
    // A stop ends the loop but leaves result empty, just as a timeout does; the caller tells the
    // two apart by asking the stop. It emits its signal once only, so a stop asked before this
    // connection is seen through asked(), not here.
    if (stop)
        QObject::connect(stop, &StatementBatchStop::stopAsked, &loop, &QEventLoop::quit);
    // The loop is the timer's context object: when the wait ends early and the loop goes out of
    // scope, the pending shot goes with it.
    QTimer::singleShot(StatementWaitMs, &loop, &QEventLoop::quit);
    // A quit() given before exec() does not carry over into it. Without the test of result, a
    // signal that came during start() would be followed by the full wait of 30000 ms. When start()
    // returns false there is nothing to wait for, and the empty result reports the failure.
    if (start() && !result)
        loop.exec();
    // The lambda refers to result and loop, both local, so it is cut off from the view before they
    // go; the view lives on and gives the same signal for the next page.
    QObject::disconnect(connection);
    return result;
}

// The transaction table around its ledger rows (rows, adding rowsBalance); the opening
// row's tax is asked for only when the row is shown.
QString statementTable(int width, bool showOpening, bool periodMode, const QDate &periodStart,
                       vb::Currency openingBalance, const std::function<vb::Currency()> &openingTax,
                       const QString &rows, vb::Currency rowsBalance)
{
    // An opening balance that is not shown is not counted either, so the amount due is the sum of
    // the rows a reader can see. With 40.00 opening and 60.00 of rows it is 100.00 when the
    // opening row is shown and 60.00 when it is not.
    const vb::Currency balance = (showOpening ? openingBalance : vb::Currency()) + rowsBalance;
    const QString headStyle = QStringLiteral(
        "style='border-right-style:solid;border-right-width:1px;border-top-width:1px;"
        "border-top-style:solid;border-bottom-width:1px;border-bottom-style:solid;'>");
    QString table = QStringLiteral("<table width='") + QString::number(width) +
                    QStringLiteral("' height='250' border='0' bordercolor='#000000' "
                                   "cellspacing='0' cellpadding='0' "
                                   "style='border-color:#000000;'>");
    table += QStringLiteral(
        "<tr><td bgcolor='#E4EAF4' align='center' height='18'style='border-left-style:solid;"
        "border-left-width:1px;border-right-style:solid;border-right-width:1px;"
        "border-top-width:1px;border-top-style:solid;border-bottom-width:1px;"
        "border-bottom-style:solid;'>Date</td>");
    for (const char *caption : {"Description", "Student", "Tax Incl"})
        table += QStringLiteral("<td bgcolor='#E4EAF4' align='center' ") + headStyle +
                 QLatin1String(caption) + QStringLiteral("</td>");
    table += QStringLiteral("<td bgcolor='#E4EAF4' align='center' ") + headStyle +
             QStringLiteral("Amount</td></tr>");
    if (showOpening) {
        table += QStringLiteral("<tr>");
        // Of a period, the row is dated with the first day. Of programs it has no date, because
        // what it sums up is everything outside those programs and not everything before a day.
        if (periodMode)
            table += DateCell + reports::Html(vb::Format(periodStart, Global::DateFormat)) +
                     QStringLiteral("</td>") + TextCell + QStringLiteral("Opening Balance</td>");
        else
            table += DateCell + QStringLiteral("&nbsp;</td>") + TextCell +
                     QStringLiteral("Balance of other Programs</td>");
        table += TextCell + QStringLiteral("&nbsp;</td>");
        table += CentredCell +
                 reports::TotalMoney(openingTax()) +
                 QStringLiteral("</td>");
        table += CentredCell + reports::TotalMoney(openingBalance) + QStringLiteral("</td>");
        table += QStringLiteral("</tr>");
    }
    table += rows;
    // A blank row with side lines only. It has no height of its own, so on a short statement it
    // can take up what is left of the table's 250 pixels and the total stands at the foot.
    table += QStringLiteral("<tr>") +
             QStringLiteral("<td style='border-left-width:1px;border-right-width:1px;"
                            "border-left-style:solid;border-right-style:solid;'>&nbsp;</td>");
    // Four cells after the first, to make up the five columns.
    for (int i = 0; i < 4; ++i)
        table += QStringLiteral("<td style='border-left-width:0px;border-right-width:1px;"
                                "border-right-style:solid;'>&nbsp;</td>");
    table += QStringLiteral("</tr>");
    table += QStringLiteral("<tr>") +
             QStringLiteral("<td height='18' style='border-top-style:solid;border-top-width:1px;' "
                            "align='center'>&nbsp;</td>");
    // One blank cell before, these two, the label and the amount make five again, so the total
    // stands under the Amount column.
    for (int i = 0; i < 2; ++i)
        table += QStringLiteral(
            "<td height='18' style='border-top-style:solid;border-top-width:1px;'>&nbsp;</td>");
    table += QStringLiteral("<td align='right' style='border-top-style:solid;border-top-width:1px;"
                            "border-right-style:solid;border-right-width:1px;'><b>Amount "
                            "Due:&nbsp;&nbsp;</b></td>");
    table += QStringLiteral("<td align='center' height='18' style='border-right-style:solid;"
                            "border-right-width:1px;border-top-style:solid;border-top-width:1px;"
                            "border-bottom-style:solid;border-bottom-width:1px;'><b>") +
             reports::TotalMoney(balance) + QStringLiteral("</b></td>") + QStringLiteral("</tr>");
    table += QStringLiteral("</table>");
    return table;
}

} // namespace

// The sum a statement starts from: what was owing before the first day of a period, or, for a
// statement of programs, what is owing outside them. It belongs with the rows that
// BuildStatementTransactions picks for the same ids; pass the same list to both, or amounts are
// counted twice or left out.
vb::Currency StatementOpeningBalance(qint32 holderId, const QDate &periodStart,
                                     const QList<qint32> &programIds)
{
    // value(0) gives 0 for an empty list as well, so a list without programs also means a
    // statement of the period.
    if (programIds.value(0) == 0)
        // Every row dated before the first day of the period: the balances as at a date
        // count the rows up to two days before it.
        return imodMoney::GetBalanceAsAt(holderId, periodStart.addDays(1), true);
    return imodMoney::GetBalanceOutsidePrograms(holderId, programIds);
}

// Puts together the transaction table of the family that personId belongs to, whether that person
// is the holder or a member. The caller works out the opening balance beforehand; it is ignored
// when showOpening is false.
QString BuildStatementTransactions(vb::Currency openingBalance, const QDate &periodStart,
                                   const QDate &periodEnd, qint32 personId,
                                   const QList<qint32> &programIds, int width, bool showOpening)
{
    const QString filter = programFilter(programIds);
    const qint32 holder = imodStudents::GetAccountHolderID(personId);
    const QString holderId = Global::SqlNumber(holder);
    // Only the first id decides. A 0 further on in the list, as WriteInvoiceStatement passes it,
    // leaves this a statement of programs.
    const bool periodMode = programIds.value(0) == 0;
    // Rows of one day in the order they were written (their key).
    QString ownSql, familySql;
    if (periodMode) {
        // Both dates belong to the period. One bracket is left open here on purpose: the
        // conditions joined on below close it, in each of the two statements.
        const QString between = QStringLiteral("HAVING (((Payments.Date) Between ") +
                                Global::SqlDate(periodStart) + QStringLiteral(" And ") +
                                Global::SqlDate(periodEnd) + QStringLiteral(") ");
        ownSql = periodHead() + between +
                 QStringLiteral("AND ((Students.Family)=0) AND ((Payments.SID)=") + holderId +
                 QStringLiteral(")) ") +
                 QStringLiteral("ORDER BY Payments.[Date], Payments.PaymentID;");
        // Sorted by student before date, so each member's rows stand together; the holder's own
        // rows above need only the date.
        familySql = periodHead(membersOf(holderId)) + between +
                    QStringLiteral("AND ((Students.Family)=") + holderId +
                    QStringLiteral(")) ") +
                    QStringLiteral("ORDER BY Payments.SID, Payments.[Date], Payments.PaymentID;");
    } else {
        // The two dates do not limit these rows: a statement of programs lists all that was booked
        // to them, as its line "All of ..." says.
        std::tie(ownSql, familySql) = programLedgerSql(holderId, filter);
    }
    auto own = irecObjectCode::OpenRecordset(ownSql);
    auto family = irecObjectCode::OpenRecordset(familySql);

    QString rows;
    vb::Currency rowsBalance;
    // The holder's rows come first, then the members', and one balance runs through both, so the
    // total is that of the whole family.
    for (jet::Recordset *rs : {own.get(), family.get()})
        for (; !rs->eof(); rs->moveNext())
            ledgerRows(*rs, rows, rowsBalance);
    own->close();
    family->close();
    // periodStart can be captured by reference because statementTable calls the function before it
    // returns and does not keep it.
    return statementTable(
        width, showOpening, periodMode, periodStart, openingBalance,
        [holder, &periodStart, periodMode] {
            // Of a period, the tax of the rows its opening balance brings
            // forward: every row dated before its first day.
            return imodMoney::GetGstOwingAsAt(
                holder, periodMode ? periodStart.addDays(1) : periodStart, true);
        },
        rows, rowsBalance);
}

// Writes the invoice asked for from a person's record. A programId of 0 gives the statement of the
// period; any other gives the statement of that program.
void WriteInvoiceStatement(qint32 studentId, const QDate &periodStart, const QDate &periodEnd,
                           const QString &filePath, qint32 programId)
{
    // With programId 7 the first id is 7, so the rows are filtered by "7 or 0"; with programId 0
    // the first id is 0, which selects the period.
    const QList<qint32> programs = {programId, 0};
    const bool showOpening = statementShowsOtherPrograms();
    StatementPageParts parts;
    // The address is that of the student asked for, while the ledger, the ID and the schedule
    // below are the account holder's. A batch page takes the address from the holder as well.
    parts.billTo = statementBillTo(studentId, false);
    parts.holderId = imodStudents::GetAccountHolderID(studentId);
    const vb::Currency opening = StatementOpeningBalance(parts.holderId, periodStart, programs);
    const QString programName = imodPrograms::GetProgramName(programId);
    // Only the values are escaped, since the line itself carries a <br> and is written as mark-up.
    parts.periodLine =
        programId != 0
            ? QStringLiteral("Statement Period <br>All of ") + programName.toHtmlEscaped()
            : QStringLiteral("Statement Period <br>") +
                  reports::Html(vb::Format(periodStart, Global::DateFormat)) +
                  QStringLiteral(" to ") + reports::Html(vb::Format(periodEnd, Global::DateFormat));
    parts.transactions = BuildStatementTransactions(opening, periodStart, periodEnd, studentId,
                                                    programs, StatementWidth.toInt(), showOpening);
    // The plain name goes to the schedule; the escaped one is for the period line only.
    parts.schedulePrograms = {programName};
    parts.familyPattern = imodStudents::GetStudentName(parts.holderId);
    writeStatementPage(filePath, parts);
}

// Writes the invoice into a new temporary file and opens it in the viewer. The unnamed flag has no
// effect, but it keeps its place because the registered procedure passes its arguments by
// position.
void ShowInvoiceStatement(qint32 studentId, const QDate &periodStart, const QDate &periodEnd,
                          bool /*flag*/, qint32 programId)
{
    ui::Hourglass::show();
    try {
        const QString path = GetTempReportFileName(true);
        WriteInvoiceStatement(studentId, periodStart, periodEnd, path, programId);
        ShowReportFile(path);
    } catch (...) {
        // The pointer is put back on both ways out, here before the error passes on and below
        // after the viewer has the file.
        ui::Hourglass::reset();
        throw;
    }
    ui::Hourglass::reset();
}

// Writes one batch page with readings of its own. StatementBatchPages comes back to this for a
// statement of the period and for a person its chunk has no address for, so the two must go on
// giving the same page.
void WriteBatchStatement(qint32 personId, const QDate &periodStart, const QDate &periodEnd,
                         const QString &filePath, const QList<qint32> &programIds,
                         bool showOpening)
{
    StatementPageParts parts;
    // The holder is found first because the address, unlike the invoice's, is read from the
    // holder's row.
    parts.holderId = imodStudents::GetAccountHolderID(personId);
    parts.billTo = statementBillTo(parts.holderId, true);
    QStringList names;
    for (const qint32 id : programIds)
        names << imodPrograms::GetProgramName(id);
    // Two programs A and B give "All of A and B". The names are joined before escaping, so the
    // <br> in front stays mark-up.
    parts.periodLine = QStringLiteral("Statement Period <br>All of ") +
                       names.join(QStringLiteral(" and ")).toHtmlEscaped();
    // The balance is read only when its row is shown; the zero in its place is not counted by
    // statementTable.
    const vb::Currency opening =
        showOpening ? StatementOpeningBalance(parts.holderId, periodStart, programIds)
                    : vb::Currency();
    parts.transactions = BuildStatementTransactions(opening, periodStart, periodEnd, personId,
                                                    programIds, StatementWidth.toInt(),
                                                    showOpening);
    parts.schedulePrograms = names;
    parts.familyPattern = imodStudents::GetStudentName(parts.holderId);
    parts.messageParagraph = true;
    writeStatementPage(filePath, parts);
}

// Lists the account holders to write to. Payments are summed per student and not per family, so
// with owingOnly a holder is listed as soon as one person of the family has a balance, even if the
// family's sum is zero.
QList<qint32> StatementDebtors(const QList<qint32> &programIds, bool owingOnly)
{
    QString ids;
    // Ids 3 and 5 give " 3, 5". The list must hold at least one id, since an empty IN () is not
    // valid SQL.
    for (const qint32 id : programIds)
        ids += (ids.isEmpty() ? QStringLiteral(" ") : QStringLiteral(", ")) +
               Global::SqlNumber(id);
    // The test is "not zero" and not "above zero", so a student in credit is listed as well.
    const QString having =
        owingOnly ? QStringLiteral(" HAVING (Sum([ChargeAmount]) - Sum([Amount]) - "
                                   "Sum([DiscountAmount]) - Sum([DiscountGST])) <> 0 ")
                  : QStringLiteral(" ");
    // The first half finds holders with payments of their own, the second the holders of members
    // with payments. UNION drops duplicates: holder 12, with payments for himself and for two
    // members, comes out once and gets one statement.
    const QString sql =
        QStringLiteral("SELECT StudentID AS Col FROM Students WHERE Family = 0 AND StudentID <> 0 ") +
        QStringLiteral("AND StudentID IN (SELECT SID FROM Payments WHERE BookingID IN (SELECT "
                       "BookingID FROM Bookings WHERE ClassID IN (SELECT ClassID FROM Classes "
                       "WHERE ") +
        QStringLiteral(" ProgramID IN (") + ids + QStringLiteral(") ") +
        QStringLiteral(")) GROUP BY SID ") + having + QStringLiteral(") ") +
        QStringLiteral("UNION ") + QStringLiteral("SELECT DISTINCT Family FROM Students ") +
        QStringLiteral("WHERE Family <> 0 AND StudentID IN (SELECT SID FROM Payments WHERE "
                       "BookingID IN (SELECT BookingID FROM Bookings WHERE ClassID IN (SELECT "
                       "ClassID FROM Classes WHERE ") +
        QStringLiteral(" ProgramID IN (") + ids + QStringLiteral(") ") +
        QStringLiteral(")) GROUP BY SID ") + having + QStringLiteral(");");
    auto rs = irecObjectCode::OpenRecordset(sql, false);
    QList<qint32> debtors;
    for (; !rs->eof(); rs->moveNext())
        debtors << vb::CLng(rs->value(0));
    rs->close();
    return debtors;
}

// What the pages of a chunk of debtors read, read for the chunk at once.
struct StatementBatchPages::Chunk
{
    QHash<qint32, QVariantList> billTo; // of each debtor that is its own account holder
    QHash<qint32, QString> rows;        // the ledger rows of each holder's table
    // Keyed by holder. A holder without an entry reads as zero through value(), which is right for
    // one with no rows or no balance elsewhere; opening and tax are filled only when the opening
    // row is shown.
    QHash<qint32, vb::Currency> rowsBalance, opening, tax;
    // In the order of the program names, which is the order they are written on the page.
    std::vector<std::unique_ptr<FamilySchedules>> schedules; // one a program
};

// The debtors are listed once, here, and the batch keeps to that list; write() deals with a person
// whose record has changed by the time the page is due. A firstChunk of 0 or less becomes 1, so
// that a chunk holds at least one debtor.
StatementBatchPages::StatementBatchPages(const QList<qint32> &programIds,
                                         const QDate &periodStart, const QDate &periodEnd,
                                         bool showOpening, bool owingOnly, int firstChunk)
    : m_programIds(programIds), m_periodStart(periodStart), m_periodEnd(periodEnd),
      m_showOpening(showOpening), m_debtors(StatementDebtors(programIds, owingOnly)),
      m_nextChunk(std::clamp(firstChunk, 1, MostChunk))
{
    for (const qint32 id : programIds)
        m_programNames << imodPrograms::GetProgramName(id);
}

// Defined here and not in the class because the chunk is held by a unique_ptr, which needs the
// complete Chunk type to delete it.
StatementBatchPages::~StatementBatchPages() = default;

// Reads all that the pages of the next debtors need, from position first on, with one set of
// queries for the whole group in place of one set for each page. It replaces the chunk before it.
void StatementBatchPages::readChunk(qsizetype first)
{
    // The time the chunk held the file: its waits for the others' commits not counted.
    jet::HeldClock reading(Global::DbConnection());
    // mid() gives fewer at the end of the list: with 45 debtors and a size of 20, the chunk that
    // begins at 40 holds 5.
    const QList<qint32> holders = m_debtors.mid(first, m_nextChunk);
    auto chunk = std::make_unique<Chunk>();
    const QString ids = Global::SqlNumberList(holders);
    {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT StudentID, Family, [Parents Name], Address, City, State, "
                           "Postcode FROM Students WHERE StudentID IN (") +
            ids + QStringLiteral(");"));
        for (; !rs->eof(); rs->moveNext()) {
            // A debtor that has joined a family since is written on its own.
            if (vb::CLng(vb::Nz(rs->value(1), 0)) != 0)
                continue;
            // The same five fields in the same order as statementBillTo gives them, since
            // writeStatementPage reads them by position.
            QVariantList values;
            for (const char *name : {"Parents Name", "Address", "City", "State", "Postcode"})
                values << rs->value(QLatin1String(name));
            chunk->billTo.insert(vb::CLng(rs->value(0)), values);
        }
        rs->close();
    }
    // The holders' own rows, then their members' rows, each holder's in the order its
    // own statement gives them.
    const auto [ownSql, familySql] = programLedgerSql(ids, programFilter(m_programIds));
    // The holder is the student of the row itself (column 1) in the first result and the student's
    // Family (column 4) in the second. The order of the pairs matters: the members' rows are added
    // on below the holder's own.
    for (const auto &[sql, holderColumn] : {std::pair{ownSql, 1}, std::pair{familySql, 4}}) {
        auto rs = irecObjectCode::OpenRecordset(sql);
        for (; !rs->eof(); rs->moveNext()) {
            const qint32 holder = vb::CLng(rs->value(holderColumn));
            // The [] makes an empty text and a zero balance at a holder's first row, and
            // ledgerRows adds to both from then on.
            ledgerRows(*rs, chunk->rows[holder], chunk->rowsBalance[holder]);
        }
        rs->close();
    }
    // Both are left empty when the row is not shown, as nothing on the page would use them.
    if (m_showOpening) {
        chunk->opening = imodMoney::GetBalancesOutsidePrograms(holders, m_programIds);
        chunk->tax = imodMoney::GetGstOwingAsAtOfHolders(holders, m_periodStart);
    }
    for (const QString &name : m_programNames)
        chunk->schedules.push_back(std::make_unique<FamilySchedules>(name, holders));
    // The chunk and its range are put in place only after everything has been read. A query that
    // fails on the way leaves the earlier chunk and its range still matching each other.
    m_chunk = std::move(chunk);
    m_chunkFirst = first;
    m_chunkCount = holders.size();
    // The size of the next chunk follows from this one's size and the time it took, measured
    // against ChunkReadMs, and does not go above MostChunk.
    m_nextChunk = std::min(jet::GroupSizes::sizedFor(m_nextChunk, reading.elapsed(), ChunkReadMs),
                           MostChunk);
}

// Writes the page of the debtor at this position. Positions are best asked for in rising order: a
// chunk then serves all its debtors, whereas each jump out of it costs a new reading.
void StatementBatchPages::write(qsizetype index, const QString &filePath)
{
    const qint32 person = m_debtors.at(index);
    // A statement of the period is written as it always was.
    if (m_programIds.value(0) == 0) {
        WriteBatchStatement(person, m_periodStart, m_periodEnd, filePath, m_programIds,
                            m_showOpening);
        return;
    }
    // A chunk that begins at 20 and holds 20 debtors serves positions 20 to 39; position 40 reads
    // the next one, beginning at itself.
    if (!m_chunk || index < m_chunkFirst || index >= m_chunkFirst + m_chunkCount)
        readChunk(index);
    const Chunk &chunk = *m_chunk;
    if (!chunk.billTo.contains(person)) {
        // Changed or gone since the batch began: its own reading tells what it is.
        WriteBatchStatement(person, m_periodStart, m_periodEnd, filePath, m_programIds,
                            m_showOpening);
        return;
    }
    StatementPageParts parts;
    parts.holderId = person;
    parts.billTo = chunk.billTo.value(person);
    parts.periodLine = QStringLiteral("Statement Period <br>All of ") +
                       m_programNames.join(QStringLiteral(" and ")).toHtmlEscaped();
    const vb::Currency tax = chunk.tax.value(person);
    // The mode is fixed to programs, since a statement of the period has already returned above;
    // the start date is then not shown.
    parts.transactions = statementTable(
        StatementWidth.toInt(), m_showOpening, false, m_periodStart, chunk.opening.value(person),
        [tax] { return tax; }, chunk.rows.value(person), chunk.rowsBalance.value(person));
    parts.schedulePrograms = m_programNames;
    // The chunk is captured by reference. That holds because the page is written before this
    // method returns, and only a later readChunk() replaces the chunk.
    parts.schedules = [&chunk, person](reports::ReportPage &page) {
        for (const auto &schedule : chunk.schedules)
            schedule->write(page, person, StatementWidth);
    };
    parts.messageParagraph = true;
    writeStatementPage(filePath, parts);
}

// Asks the batch to stop. The signal goes out at the first call only; later calls change nothing.
void StatementBatchStop::ask()
{
    if (m_asked)
        return;
    // Set before the signal, so that whoever is woken by it already finds asked() true.
    m_asked = true;
    emit stopAsked();
}

// Takes the account holder's id; a caller that has a member's id looks up the holder first, as
// PrintStatementBatch does.
QString StatementPdfName(qint32 holderId)
{
    return ui::Printers::pdfFileName(imodStudents::GetStudentListName(holderId));
}

// Prints the debtors' statements one after another and returns how many were finished. Each page
// is written, loaded into the view, printed or saved as a PDF, and deleted before the next is
// begun, so at most one page file exists at a time. The first failure ends the batch.
qint32 PrintStatementBatch(const QList<qint32> &programIds, ui::HtmlView *view,
                           const QDate &periodStart, const QDate &periodEnd, bool showOpening,
                           bool owingOnly, const QString &printerName, StatementBatchStop *stop,
                           const QString &pdfFolder, qint32 *printedSoFar)
{
    // The stop may be null, which means the batch cannot be stopped.
    const auto stopped = [stop] { return stop && stop->asked(); };
    ui::Hourglass::show();
    ui::doEvents();
    qint32 count = 0;
    // Kept up to date after each page because an error leaves the caller without a return value;
    // this tells how many were finished before it.
    if (printedSoFar)
        *printedSoFar = 0;
    try {
        StatementBatchPages pages(programIds, periodStart, periodEnd, showOpening, owingOnly);
        for (qsizetype index = 0; index < pages.debtors().size(); ++index) {
            const qint32 person = pages.debtors().at(index);
            // Asked before a file is named, so a stop between two pages leaves nothing to delete.
            if (stopped())
                break;
            const QString path = GetTempReportFileName(true);
            pages.write(index, path);
            // From here on the page file exists and belongs to this loop, so each way out has to
            // delete it: the stop, an error and the normal end.
            try {
                // The error names the account holder, whose name and number stand on the
                // statement, so that the page that failed can be found. It always throws, so the
                // lines after a call to it can rely on the result.
                auto fail = [person](long number, const QString &what) {
                    const qint32 holder = imodStudents::GetAccountHolderID(person);
                    throw vb::Error(number, QStringLiteral("The statement of ") +
                                                imodStudents::GetStudentName(holder) +
                                                QStringLiteral(" (ID#") + QString::number(holder) +
                                                QStringLiteral(") ") + what);
                };
                // navigate() is only the start; the page is ready when loadFinished comes, so the
                // wait is begun with true.
                const auto loaded = statementWait(
                    view, &ui::HtmlView::loadFinished,
                    [&] {
                        view->navigate(path);
                        return true;
                    },
                    stop);
                // Tested before the result of the load: a stop also leaves loaded empty, and would
                // otherwise be reported as a page that could not be loaded.
                if (stopped()) {
                    // The page in hand is dropped unprinted.
                    view->stop();
                    QFile::remove(path);
                    break;
                }
                // Empty means that the time ran out, false that the view reported a failure; both
                // end the batch.
                if (!loaded || !*loaded)
                    fail(vb::err::FileNotFound, QStringLiteral("could not be loaded."));
                // A job sent to the printer is let finish, so that it is never cut short.
                const auto printed = statementWait(view, &ui::HtmlView::printFinished, [&] {
                    // An empty folder means paper. Both calls return whether the job was begun; on
                    // false the wait ends at once and the page counts as not printed.
                    if (pdfFolder.isEmpty())
                        return view->print(printerName);
                    return view->printToFile(QDir(pdfFolder).filePath(
                        StatementPdfName(imodStudents::GetAccountHolderID(person))));
                });
                if (!printed || !*printed)
                    fail(vb::err::PrinterError, QStringLiteral("could not be printed."));
            } catch (...) {
                QFile::remove(path);
                throw;
            }
            // Deleted only after printFinished, when the view has no more need of the page.
            QFile::remove(path);
            ++count;
            if (printedSoFar)
                *printedSoFar = count;
        }
    } catch (...) {
        // The pages already printed stay printed, and printedSoFar still holds their number.
        ui::Hourglass::reset();
        throw;
    }
    ui::Hourglass::reset();
    return count;
}

void RegisterStatementProcedures()
{
    // True only as a Yes/No true or the runtime's -1.
    auto isTrue = [](const QVariant &v) {
        // The number 1 is therefore not true, while the text "-1" is, as toInt() reads it as a
        // number.
        return v.typeId() == QMetaType::Bool ? v.toBool() : v.toInt() == -1;
    };
    // The arguments are taken by position, the two flags first and then the four texts. value()
    // gives an empty variant for an argument that was left out, so a short list does not fail
    // here.
    ui::RegisterProcedure(reports::FamilyScheduleProcedure, [isTrue](const QVariantList &a) {
        ShowFamilySchedule(isTrue(a.value(0)), isTrue(a.value(1)), a.value(2).toString(),
                           a.value(3).toString(), a.value(4).toString(), a.value(5).toString());
        return QVariant();
    });
    // In order: the student, the first and last day, the flag without effect and the program. The
    // page is shown as a side effect, so an empty variant is returned.
    ui::RegisterProcedure(QStringLiteral("mReports::ShowInvoiceStatement"),
                          [](const QVariantList &a) {
                              ShowInvoiceStatement(vb::CLng(a.value(0)), a.value(1).toDate(),
                                                   a.value(2).toDate(), a.value(3).toBool(),
                                                   vb::CLng(a.value(4)));
                              return QVariant();
                          });
}

} // namespace mReports
