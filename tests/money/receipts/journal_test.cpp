#include "receiptsfixture.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "datafile/programoverlink.h"
#include "money/imodmoney.h"
#include "money/receipts.h"
#include "money/receipts/frmjournalreceipts.h"
#include "money/receipts/frmreceiptsummary.h"
#include "platform/jet/recordset.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "support/screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <chrono>

// Stands in for the report options window: how it was laid out and its date boxes.
class OptionsStandIn : public ui::Form
{
    Q_OBJECT
public:
    OptionsStandIn()
    {
        setObjectName(QStringLiteral("frmReportOpt"));
        setMdiChild(false);
        txtFrom = new QLineEdit(this);
        txtFrom->setObjectName(QStringLiteral("txtFrom"));
        txtTo = new QLineEdit(this);
        txtTo->setObjectName(QStringLiteral("txtTo"));
    }
    Q_INVOKABLE void LoadReport(const QString &title, bool dates, bool family, bool exportButton)
    {
        calls << QStringLiteral("%1|%2|%3|%4").arg(title).arg(dates).arg(family).arg(exportButton);
    }
    QLineEdit *txtFrom;
    QLineEdit *txtTo;
    QStringList calls;
};

namespace {

class Journal : public ReceiptsTest
{
protected:
    frmJournalReceipts *open()
    {
        auto *w = ui::Forms::shared<frmJournalReceipts>();
        w->showForm();
        return w;
    }
    static QString typed(const QDate &date) { return vb::Format(QDateTime(date, QTime()), Global::DateFormat); }
    static QStringList lines(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
};

TEST_F(Journal, TheRangeTakesWholeDaysAndEveryPaymentRow)
{
    const QDate first(2026, 1, 1), last(2026, 1, 31);
    const struct
    {
        QDateTime time;
        const char *type;
        const char *receiptNo;
        bool listed;
    } rows[] = {
        {QDateTime(first, QTime(0, 0)), "P", "1", true},
        {QDateTime(last, QTime(23, 59, 59)), "P", "2", true},
        {QDateTime(last.addDays(1), QTime(0, 0)), "P", "3", false},
        {QDateTime(first.addDays(-1), QTime(23, 59)), "P", "4", false},
        {QDateTime(QDate(2026, 1, 10), QTime(9, 0)), "P", "Reversal", true},
        {QDateTime(QDate(2026, 1, 10), QTime(9, 0)), "C", "Charge", false},
    };
    QStringList expected;
    for (const auto &r : rows) {
        PaymentRow row;
        row.time = r.time;
        row.type = QString::fromLatin1(r.type);
        row.receiptNo = QString::fromLatin1(r.receiptNo);
        row.payer = QStringLiteral("Payer ") + row.receiptNo;
        const qint32 id = addPayment(row);
        if (r.listed)
            expected << vb::CStr(QVariant(r.time)) + QStringLiteral(" - ") + row.payer +
                            QStringLiteral(" (#%1)").arg(id);
    }
    auto *w = open();
    w->txtDateFrom->setText(typed(first));
    w->txtDateTo->setText(typed(last));
    w->cmdShow_Click();
    EXPECT_EQ(lines(w->List1), expected);
    EXPECT_EQ(w->lblStatus->text(), "3 payments matching the criteria were found");

    // From after to: nothing.
    w->txtDateFrom->setText(typed(last));
    w->txtDateTo->setText(typed(first));
    w->cmdShow_Click();
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_EQ(w->lblStatus->text(), "0 payments matching the criteria were found");
}

// A month of thousands of payments is read in short ranges of keys, each a read of its own:
// over a slow link a few round trips a hold, where the one statement held the file a round
// trip a page; the lines those of that statement, with a row far apart in its key and a payer
// holding quotes and marks.
TEST_F(Journal, AMonthOfThousandsIsReadInShortRangesAsTheOneStatementListedIt)
{
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 3000) "
              "INSERT INTO Payments (PaymentID, [Time], Type, ReceivedFrom, Amount) SELECT k, "
              "CASE WHEN k % 2 = 1 THEN printf('2026-01-%02d 10:00:00', k % 28 + 1) ELSE "
              "'2025-12-10 10:00:00' END, CASE WHEN k % 7 = 0 THEN 'C' ELSE 'P' END, "
              "printf('%.150c %d', 'x', k), 5 FROM n;");
    runSqlite("INSERT INTO Payments (PaymentID, [Time], Type, ReceivedFrom, Amount) VALUES "
              "(2000000000, '2026-01-20 09:00:00', 'P', 'O''Neil #1; <b>&', 5);");
    const QDate first(2026, 1, 1), last(2026, 1, 31);
    QStringList expected;
    {
        jet::Recordset rs(Global::DbConnection(),
                          Global::AdaptSql(QStringLiteral(
                              "SELECT PaymentID, [Time], ReceivedFrom FROM Payments WHERE Type = "
                              "'P' AND [Time] >= #2026-01-01# AND [Time] < #2026-02-01# ORDER BY "
                              "PaymentID;")));
        for (; !rs.eof(); rs.moveNext())
            expected << imodMoney::JournalLineText(rs.value(1), rs.value(2).toString(),
                                                   rs.value(0).toInt());
    }
    ASSERT_EQ(expected.size(), 1500 - 214 + 1); // the odd keys, less the charges among them
    EXPECT_TRUE(expected.last().contains(QStringLiteral(" - O'Neil #1; <b>& (#2000000000)")));

    jet::SlowLink link({.read = std::chrono::milliseconds(20)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    link.takeHoldRounds();
    QStringList read;
    for (const auto &line : imodMoney::ReadJournal(first, last))
        read << line.text;
    EXPECT_EQ(read, expected);
    const std::vector<int> holds = link.takeHoldRounds();
    // Several short holds of a few waves each; and few of them: the gap of two billion keys
    // is passed over, not walked a range at a time.
    ASSERT_GT(holds.size(), 3u);
    EXPECT_LE(holds.size(), 40u);
    EXPECT_LE(*std::max_element(holds.begin(), holds.end()), 10);
}

TEST_F(Journal, LoadsOnThisMonthAndRefusesDatesThatAreNone)
{
    PaymentRow today;
    today.time = QDateTime(QDate::currentDate(), QTime(0, 0)); // this month's on its first day too
    addPayment(today);
    auto *w = open();
    EXPECT_EQ(w->caption(), "Receipts Journal");
    const QDate now = QDate::currentDate();
    EXPECT_EQ(w->txtDateFrom->text(), typed(QDate(now.year(), now.month(), 1)));
    EXPECT_EQ(w->txtDateTo->text(), typed(now));
    EXPECT_EQ(w->List1->count(), 1);
    EXPECT_EQ(w->cmdShow->text(), "Display");
    EXPECT_EQ(w->Command1->text(), "View or Print");
    EXPECT_FALSE(w->Command1->isEnabled()); // until the report options window is registered
    QStringList captions;
    for (QLabel *l : w->findChildren<QLabel *>())
        captions << l->text();
    for (const char *caption : {"Dated from:", "to", "Receipts Journal"})
        EXPECT_TRUE(captions.contains(QString::fromLatin1(caption))) << caption;
    ovix::test::saveScreenshot(w, QStringLiteral("frmJournalReceipts"));

    const QString status = w->lblStatus->text();
    for (const char *bad : {"", "31/02/2026", "soon"}) {
        w->txtDateTo->setText(QString::fromLatin1(bad));
        script->answer(ui::vbOK);
        w->cmdShow_Click();
        EXPECT_EQ(script->shown().last().text, "The dates you entered are invalid.") << bad;
        EXPECT_EQ(script->shown().last().title, "Oops!");
        EXPECT_EQ(w->List1->count(), 0);
        EXPECT_EQ(w->lblStatus->text(), status);
    }
}

// The last day the engine stores is listed to its end; a day before the first year it stores
// is told as the dates being incorrect, nothing listed.
TEST_F(Journal, TheLastStoredDayIsListedAndADayOutsideTheStoredYearsIsTold)
{
    PaymentRow last;
    last.time = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59));
    last.payer = QStringLiteral("Late payer");
    const qint32 id = addPayment(last);
    auto *w = open();
    w->txtDateFrom->setText(QStringLiteral("01/01/2020"));
    w->txtDateTo->setText(QStringLiteral("31/12/9999"));
    const qsizetype boxes = script->shown().size();
    w->cmdShow->click();
    EXPECT_EQ(script->shown().size(), boxes);
    EXPECT_EQ(lines(w->List1), QStringList{vb::CStr(QVariant(last.time)) +
                                           QStringLiteral(" - Late payer (#%1)").arg(id)});

    w->txtDateFrom->setText(QStringLiteral("01/01/0050"));
    script->answer(ui::vbOK);
    w->cmdShow->click();
    ASSERT_EQ(script->shown().size(), boxes + 1);
    EXPECT_EQ(script->shown().last().text, "The dates you entered were incorrect");
    EXPECT_EQ(script->shown().last().title, "Oops!");
    EXPECT_EQ(w->List1->count(), 0);
}

TEST_F(Journal, EachLineOpensItsOwnRow)
{
    PaymentRow row;
    row.time = QDateTime(QDate::currentDate(), QTime(0, 0, 1));
    const qint32 a = addPayment(row);
    row.receiptNo = QStringLiteral("102");
    const qint32 b = addPayment(row);
    auto *w = open();
    ASSERT_EQ(w->List1->count(), 2);
    // A double click on no line does nothing.
    w->List1->setCurrentRow(-1);
    w->List1_DblClick();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmReceiptSummary")), nullptr);
    for (int line : {1, 0}) {
        w->List1->setCurrentRow(line);
        w->List1_DblClick();
        auto *summary = qobject_cast<frmReceiptSummary *>(
            ui::Forms::find(QStringLiteral("frmReceiptSummary")));
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->txtField[0]->property("text").toString(),
                  QString::number(line == 0 ? a : b));
        EXPECT_EQ(summary->txtField[11]->property("text").toString(), line == 0 ? "101" : "102");
    }
    // A line whose row is gone opens nothing new.
    exec(QStringLiteral("DELETE FROM Payments WHERE PaymentID = %1").arg(b));
    w->List1->setCurrentRow(1);
    w->List1_DblClick();
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(Journal, TheLineCarriesItsPaymentId)
{
    const struct
    {
        const char *line;
        qint32 id;
    } cases[] = {{"5/03/2026 10:15:00 AM - Amy (#12) Ng (#345)", 345},
                 {"5/03/2026 - Amy Ng (#)", 0},
                 {"", 0},
                 {"Amy Ng (#12) ", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(imodMoney::JournalLinePaymentId(QString::fromLatin1(c.line)), c.id) << c.line;
}

// "View or Print" waits for the options window and for the payment list's generator;
// it opens the window laid out for the payment list with the journal's dates.
TEST_F(Journal, ViewOrPrintWaitsForThePaymentListAndHandsOnItsDates)
{
    ui::RegisterWindow(QStringLiteral("frmReportOpt"), [] { return new OptionsStandIn; });
    auto *w = open();
    EXPECT_FALSE(w->Command1->isEnabled()); // the window, but no generator
    w->unload();
    flush();
    const QVariant nothing;
    ui::RegisterProcedure(QStringLiteral("Report:Payment List"),
                          [nothing](const QVariantList &) { return nothing; });
    w = open();
    EXPECT_TRUE(w->Command1->isEnabled());
    w->txtDateFrom->setText(typed(QDate(2026, 2, 1)));
    w->txtDateTo->setText(typed(QDate(2026, 2, 28)));
    w->Command1->click();
    auto *options = qobject_cast<OptionsStandIn *>(ui::Forms::find(QStringLiteral("frmReportOpt")));
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(options->calls, QStringList{QStringLiteral("Payment List|1|0|0")});
    EXPECT_EQ(options->txtFrom->text(), typed(QDate(2026, 2, 1)));
    EXPECT_EQ(options->txtTo->text(), typed(QDate(2026, 2, 28)));
    ui::RegisterProcedure(QStringLiteral("Report:Payment List"), {});
    ui::RegisterWindow(QStringLiteral("frmReportOpt"), {});
}

} // namespace

#include "journal_test.moc"
