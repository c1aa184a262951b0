// The clear accounts history: the runs of the period in date order, each with its
// header, its head row and one line per income account of each deposit account.
#include "taxfixture.h"

namespace {

class ClearAccountsPage : public TaxPagesTest
{
protected:
    qint32 clearing(const QDate &date, const QTime &time, const QString &by)
    {
        exec(QStringLiteral("INSERT INTO ClearAcc ([Date], [Time], ClearedBy) VALUES (%1, %2, %3)")
                 .arg(Global::SqlDate(date), Global::SqlTime(time), Global::SqlText(by)));
        return value(QStringLiteral("SELECT Max(CAID) FROM ClearAcc")).toInt();
    }
    qint32 deposit(qint32 run, const QString &account)
    {
        exec(QStringLiteral("INSERT INTO ClearAccDetail (CAID, Account) VALUES (%1, %2)")
                 .arg(Global::SqlNumber(run), Global::SqlText(account)));
        return value(QStringLiteral("SELECT Max(CADID) FROM ClearAccDetail")).toInt();
    }
    void income(qint32 deposit, const QString &account, double total, double tax,
                const QString &code = QStringLiteral("GST"))
    {
        exec(QStringLiteral("INSERT INTO ClearAccListing (CADID, Account, Total, Tax, TaxCode) "
                            "VALUES (%1, %2, %3, %4, %5)")
                 .arg(Global::SqlNumber(deposit), Global::SqlText(account),
                      Global::SqlNumber(vb::Currency(total)), Global::SqlNumber(vb::Currency(tax)),
                      Global::SqlText(code)));
    }
    void account(const QString &number, const QString &name)
    {
        exec(QStringLiteral("INSERT INTO Accounts (AccountNo, Name) VALUES (%1, %2)")
                 .arg(Global::SqlText(number), Global::SqlText(name)));
    }
};

QStringList runHead(const QString &when, const QString &by)
{
    return {TableLine,
            "<tr><td bgcolor='#C0C0C0' colspan='7' align='center'><font size='3'><b>" + when +
                " </b><br>Cleared By: " + by + "</font></td></tr>",
            "<tr><td colspan='2' bgcolor='#C0C0C0' class='h'>DEPOSIT A/C</td><td colspan='2' "
            "bgcolor='#C0C0C0' class='h'>INCOME A/C</td>" +
                head("TOTAL RECEIVED") + head("TAX INCL") + head("TAX CODE") + "</tr>"};
}

QStringList line(const QString &deposit, const QString &depositName, const QString &income,
                 const QString &incomeName, const QString &total, const QString &tax,
                 const QString &code)
{
    const auto number = [](const QString &v) {
        return "<td align='center' style='border-right-style: none'><font size='2'>" + v +
               "&nbsp;</font></td>";
    };
    const auto name = [](const QString &v) {
        return "<td align='center' style='border-left-style: none'><font size='2'>" + v +
               "&nbsp;</font></td>";
    };
    return {"<tr>",         number(deposit), name(depositName), number(income), name(incomeName),
            centred(total), centred(tax),    centred(code),     "</tr>"};
}

const QStringList RunEnd = {"</table>", "<br><br>"};

// The runs of March in date order (two on one day in the order they were written, their
// times not ordering them); a run at 9:05 in the morning; lines by deposit, then income
// account; an account missing from the list with an empty name; a deposit account
// without income lines and a run whose only deposit has none (header and head rows
// alone); a line without its total or tax (empty cells) of an account named with quotes
// and mark-up; the runs before and after March left out; no totals.
TEST_F(ClearAccountsPage, RunsOfThePeriod)
{
    account(QStringLiteral("1-1100"), QStringLiteral("Cheque Account"));
    account(QStringLiteral("1-2000"), QStringLiteral("Float \"B\" #2; <b>&"));
    account(QStringLiteral("4-1000"), QStringLiteral("Swim Fees"));
    account(QStringLiteral("4-3000"), Awkward);

    const qint32 late = clearing(QDate(2026, 3, 20), QTime(16, 0), QStringLiteral("Max"));
    income(deposit(late, QStringLiteral("1-1100")), QStringLiteral("4-1000"), 10, 1);
    const qint32 morning = clearing(QDate(2026, 3, 1), QTime(9, 5), Awkward);
    const qint32 cheque = deposit(morning, QStringLiteral("1-1100"));
    deposit(morning, QStringLiteral("1-1000")); // no income lines
    const qint32 missing = deposit(morning, QStringLiteral("1-9999"));
    income(cheque, QStringLiteral("4-3000"), 1234.5, 112.23);
    income(cheque, QStringLiteral("4-1000"), 110, 10);
    income(missing, QStringLiteral("4-2000"), -5, 0, QStringLiteral("FRE"));
    exec(QStringLiteral("INSERT INTO ClearAccListing (CADID, Account, Total, Tax, TaxCode) VALUES "
                        "(%1, '4-1000', Null, Null, 'GST')")
             .arg(deposit(morning, QStringLiteral("1-2000"))));
    const qint32 early = clearing(QDate(2026, 3, 20), QTime(14, 30), QStringLiteral("Lee"));
    income(deposit(early, QStringLiteral("1-1100")), QStringLiteral("4-1000"), 20, 2);
    const qint32 empty = clearing(QDate(2026, 3, 31), QTime(23, 59), QStringLiteral("Kim"));
    deposit(empty, QStringLiteral("1-1100"));
    for (const QDate &outside : {QDate(2026, 2, 28), QDate(2026, 4, 1)})
        income(deposit(clearing(outside, QTime(12, 0), QStringLiteral("Out")),
                       QStringLiteral("1-1100")),
               QStringLiteral("4-1000"), 1, 0);

    QStringList expected = {"<br><br>"};
    expected += runHead("01/03/2026 9:05 AM", AwkwardHtml);
    expected += line("1-1100", "Cheque Account", "4-1000", "Swim Fees", "$110.00", "$10.00", "GST");
    expected +=
        line("1-1100", "Cheque Account", "4-3000", AwkwardHtml, "$1234.50", "$112.23", "GST");
    expected += line("1-2000", "Float &quot;B&quot; #2; &lt;b&gt;&amp;", "4-1000", "Swim Fees", "",
                     "", "GST");
    expected += line("1-9999", "", "4-2000", "", "-$5.00", "$0.00", "FRE");
    expected += RunEnd;
    expected += runHead("20/03/2026 4:00 PM", "Max");
    expected += line("1-1100", "Cheque Account", "4-1000", "Swim Fees", "$10.00", "$1.00", "GST");
    expected += RunEnd;
    expected += runHead("20/03/2026 2:30 PM", "Lee");
    expected += line("1-1100", "Cheque Account", "4-1000", "Swim Fees", "$20.00", "$2.00", "GST");
    expected += RunEnd;
    expected += runHead("31/03/2026 11:59 PM", "Kim");
    expected += RunEnd;
    EXPECT_EQ(body("Clear Accounts History"), expected);
}

// No run in the period: the opening break alone.
TEST_F(ClearAccountsPage, NoRun)
{
    income(deposit(clearing(QDate(2026, 4, 1), QTime(12, 0), QStringLiteral("Out")),
                   QStringLiteral("1-1100")),
           QStringLiteral("4-1000"), 1, 0);
    EXPECT_EQ(body("Clear Accounts History"), QStringList{"<br><br>"});
}

} // namespace
