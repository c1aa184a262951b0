// The payment list's workbook read back, a workbook that cannot be written, and the
// ways the user reaches the payment pages: the report tree, its export button and the
// receipts journal's "View or Print".
#include "exportsfixture.h"
#include "paymentsfixture.h"

#include "money/receipts/frmjournalreceipts.h"
#include "platform/office/workbookfile.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/longaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tree.h"
#include "platform/ui/windowregistry.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/frmreports.h"
#include "reports/run/reportcatalogue.h"
#include "support/restore.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {

const QStringList PaymentTitles = {"Payment List",
                                   "Payment Method Detail",
                                   "Payment Method Summary",
                                   "Tax Code Summary by Payment Method",
                                   "Payments by Tax Code Detail",
                                   "Payments by Tax Code Summary"};

// The text of each cell of one column of the page's receipt rows (each on one line).
QStringList pageColumn(const QStringList &lines, int column)
{
    QStringList out;
    static const QRegularExpression cell(QStringLiteral("<td class='.'>(.*?)&nbsp;</td>"));
    for (const QString &line : lines) {
        if (!line.startsWith("<tr><td class="))
            continue;
        QRegularExpressionMatchIterator it = cell.globalMatch(line);
        for (int c = 0; c < column && it.hasNext(); ++c)
            it.next();
        out << (it.hasNext() ? it.next().captured(1) : QString());
    }
    return out;
}

} // namespace

class PaymentExportTest : public PaymentPagesTest
{
protected:
    void SetUp() override
    {
        PaymentPagesTest::SetUp();
        for (const auto &[day, receipt, amount, tax, discount] :
             {std::tuple{9, "200", 1234.5, 112.23, 0.0}, std::tuple{10, "201", 20.0, 1.82, 0.0},
              std::tuple{10, "Reversal", -20.0, -1.82, 0.0}, std::tuple{11, "202", 0.0, 0.0, 7.5},
              std::tuple{12, "203", 99.0, 9.0, 0.0}}) {
            PaymentRow r;
            r.time = QDateTime(QDate(2026, 3, day), QTime(9, 0));
            r.receiptNo = receipt;
            r.amount = vb::Currency(amount);
            r.tax = vb::Currency(tax);
            r.discount = vb::Currency(discount);
            r.payer = QStringLiteral("O'Brien & <Sons>; #%1").arg(day);
            add(r);
        }
    }

    // The options window of the payment list with the export button, its dates typed.
    frmReportOpt *exportWindow(const QString &from, const QString &to)
    {
        auto *w =
            static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
        w->LoadReport(QStringLiteral("Payment List"), true, false, true);
        w->showForm();
        w->txtFrom->setText(from);
        w->txtTo->setText(to);
        return w;
    }
};

// Three payments: the title in A1, the headings in row 3, one row each from row 4, the
// dates as dates and the money as the page writes it; the pointer put back.
TEST_F(PaymentExportTest, WorkbookReadBack)
{
    OpenedFiles opened;
    frmReportOpt *w = exportWindow(QStringLiteral("10/03/2026"), QStringLiteral("11/03/2026"));
    ASSERT_TRUE(w->cmdExport->isEnabled());
    w->cmdExport->click();
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_FALSE(ui::Hourglass::isShown());
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmLoadingRpt")), nullptr);
    ASSERT_EQ(opened.given.size(), 1);
    const office::WorkbookFile book(opened.given.first());
    EXPECT_EQ(book.cellText(0, 1, 1), QStringLiteral("Payment History"));
    const QStringList heads = {"ID",       "Receipt #", "Date",     "Received From", "Amount",
                               "Tax Incl", "Method",    "Discount", "Authorised By"};
    for (int c = 0; c < heads.size(); ++c)
        EXPECT_EQ(book.cellText(0, 3, c + 1), heads[c]);
    const QStringList lines = page(QStringLiteral("Payment List"), QStringLiteral("10/03/2026"),
                                   QStringLiteral("11/03/2026"));
    const QStringList ids = pageColumn(lines, 0);
    ASSERT_EQ(ids, (QStringList{QString::number(ledger[1].id), QString::number(ledger[2].id),
                                QString::number(ledger[3].id)}));
    const QString sheet = QString::fromUtf8(book.part(QStringLiteral("xl/worksheets/sheet1.xml")));
    for (int r = 0; r < 3; ++r) {
        const Entry &e = ledger[r + 1];
        EXPECT_EQ(book.cellText(0, r + 4, 1), ids[r]);
        EXPECT_EQ(book.cellText(0, r + 4, 2), e.row.receiptNo);
        EXPECT_EQ(book.cellText(0, r + 4, 3),
                  QString::number(QDate(1899, 12, 30).daysTo(e.row.time.date())));
        EXPECT_TRUE(sheet.contains(
            QRegularExpression(QStringLiteral("<c r=\"C%1\" s=\"\\d+\"><v>\\d+</v>").arg(r + 4))));
        EXPECT_EQ(book.cellText(0, r + 4, 4), e.row.payer);
        for (const auto &[column, pageCell] : {std::pair{5, 4}, {6, 5}, {8, 7}})
            EXPECT_EQ(book.cellText(0, r + 4, column), pageColumn(lines, pageCell)[r]);
        EXPECT_EQ(book.cellText(0, r + 4, 7), QStringLiteral("Cash"));
        EXPECT_EQ(book.cellText(0, r + 4, 9), QStringLiteral("Office"));
    }
    EXPECT_EQ(book.cellText(0, 4, 5), QStringLiteral("$20.00"));
    EXPECT_EQ(book.cellText(0, 5, 5), QStringLiteral("-$20.00"));
    EXPECT_EQ(book.cellText(0, 7, 1), QString());
    QFile::remove(opened.given.first());
    w->unload();
}

// An empty range writes the title and the headings alone; dates that are not dates are
// refused before anything is written.
TEST_F(PaymentExportTest, EmptyRangeAndRefusedDates)
{
    OpenedFiles opened;
    frmReportOpt *w = exportWindow(QStringLiteral("01/01/2020"), QStringLiteral("31/01/2020"));
    w->cmdExport->click();
    ASSERT_EQ(opened.given.size(), 1);
    const office::WorkbookFile book(opened.given.first());
    EXPECT_EQ(book.cellText(0, 1, 1), QStringLiteral("Payment History"));
    EXPECT_EQ(book.cellText(0, 3, 1), QStringLiteral("ID"));
    EXPECT_EQ(book.cellText(0, 4, 1), QString());
    QFile::remove(opened.given.first());

    w->txtTo->setText(QStringLiteral("31/02/2026x"));
    script->answer(ui::vbOK);
    w->cmdExport->click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("Please enter the From and To dates as dates."));
    EXPECT_EQ(opened.given.size(), 1);
    w->unload();
}

// A workbook that cannot be written: "Oops!" with the error number, nothing opened, the
// pointer put back.
TEST_F(PaymentExportTest, WorkbookThatCannotBeWritten)
{
    OpenedFiles opened;
    const QByteArray before = qgetenv("TMPDIR");
    // The temporary folder is a file: nothing can be written under it, not even by root.
    const QString notAFolder = QDir(dir.path()).filePath(QStringLiteral("not-a-folder"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    qputenv("TMPDIR", notAFolder.toUtf8());
    frmReportOpt *w = exportWindow(QStringLiteral("01/03/2026"), QStringLiteral("31/03/2026"));
    script->answer(ui::vbOK);
    w->cmdExport->click();
    if (before.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", before);
    ASSERT_EQ(script->shown().size(), 1) << qPrintable(opened.given.value(0));
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
    EXPECT_TRUE(
        script->shown()[0].text.contains(QRegularExpression(QStringLiteral("\\(Err#-?\\d+"))))
        << qPrintable(script->shown()[0].text);
    EXPECT_TRUE(opened.given.isEmpty());
    EXPECT_FALSE(ui::Hourglass::isShown());
    w->unload();
}

// The report tree: the six nodes enabled, "Payment List" with its export button, which
// opens the options window with its own export button; View runs the page.
TEST_F(PaymentExportTest, ReportTreeNodesAndExport)
{
    auto *w = static_cast<frmReports *>(ui::LoadWindowByName(QStringLiteral("frmReports")));
    QTreeWidgetItem *list = nullptr;
    QStringList enabled;
    for (QTreeWidgetItemIterator it(w->tree); *it; ++it) {
        if ((*it)->flags() & Qt::ItemIsEnabled)
            enabled << (*it)->text(0);
        if ((*it)->text(0) == "Payment List")
            list = *it;
    }
    for (const QString &title : PaymentTitles) {
        EXPECT_TRUE(reports::IsReportAvailable(title)) << qPrintable(title);
        EXPECT_TRUE(enabled.contains(title)) << qPrintable(title);
    }
    ASSERT_NE(list, nullptr);
    w->tree->setCurrentItem(list);
    w->tree_NodeClick(list);
    EXPECT_FALSE(w->cmdExport->isHidden());
    ASSERT_TRUE(w->cmdExport->isEnabled());
    w->cmdExport->click();
    frmReportOpt *options = nullptr;
    for (ui::Form *f : ui::Forms::all())
        if (auto *o = qobject_cast<frmReportOpt *>(f))
            options = o;
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->cmdExport->isHidden());
    EXPECT_TRUE(options->cmdExport->isEnabled());
    options->txtFrom->setText(QStringLiteral("01/03/2026"));
    options->txtTo->setText(QStringLiteral("31/03/2026"));
    options->Command1->click();
    options->RunWithItNow();
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_NE(ui::Forms::find(QStringLiteral("frmReportViewer")), nullptr);
    options->unload();
    w->unload();
}

// The receipts journal's "View or Print": the options window of the payment list with
// the journal's own dates, and its run writes the page of those dates.
TEST_F(PaymentExportTest, JournalViewOrPrint)
{
    auto *journal = static_cast<frmJournalReceipts *>(
        ui::LoadWindowByName(QStringLiteral("frmJournalReceipts")));
    journal->txtDateFrom->setText(QStringLiteral("10/03/2026"));
    journal->txtDateTo->setText(QStringLiteral("11/03/2026"));
    ASSERT_TRUE(journal->Command1->isEnabled());
    journal->Command1->click();
    frmReportOpt *options = nullptr;
    for (ui::Form *f : ui::Forms::all())
        if (auto *o = qobject_cast<frmReportOpt *>(f))
            options = o;
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->txtFrom->text(), QStringLiteral("10/03/2026"));
    EXPECT_EQ(options->txtTo->text(), QStringLiteral("11/03/2026"));
    options->Command1->click();
    const QString file = options->strTempFile;
    options->RunWithItNow();
    EXPECT_TRUE(script->shown().isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("<title>Payment History</title>"));
    EXPECT_TRUE(text.contains("<b>From </b>10/03/2026<b> To </b>11/03/2026<br>"));
    for (int i = 0; i < ledger.size(); ++i)
        EXPECT_EQ(text.contains("<tr><td class='c'>" + QString::number(ledger[i].id) + "&nbsp;</td>"),
                  i >= 1 && i <= 3)
            << i;
    options->unload();
    journal->unload();
}

// More payments than 16-bit sheet rows would hold: every one is written, the last on its
// own row.
TEST_F(PaymentExportTest, WorkbookPastTheOldRowLimit)
{
    const qint32 copies = 32800;
    runSqlite(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                             "i < %1) INSERT INTO Payments ([Time], [Date], Amount, GSTCollected, "
                             "DiscountAmount, [Method], ReceivedFrom, AuthorisedBy, [Type], "
                             "ReceiptNo, TaxCode) SELECT [Time], [Date], Amount, GSTCollected, "
                             "DiscountAmount, [Method], ReceivedFrom, AuthorisedBy, [Type], "
                             "ReceiptNo, TaxCode FROM Payments, n WHERE PaymentID = %2;")
                  .arg(copies)
                  .arg(ledger[4].id)
                  .toUtf8());
    const qint32 last = value(QStringLiteral("SELECT Max(PaymentID) FROM Payments")).toInt();
    OpenedFiles opened;
    frmReportOpt *w = exportWindow(QStringLiteral("12/03/2026"), QStringLiteral("12/03/2026"));
    w->cmdExport->click();
    EXPECT_TRUE(script->shown().isEmpty());
    ASSERT_EQ(opened.given.size(), 1);
    const office::WorkbookFile book(opened.given.first());
    EXPECT_EQ(book.cellText(0, 4, 1), QString::number(ledger[4].id));
    EXPECT_EQ(book.cellText(0, copies + 4, 1), QString::number(last));
    EXPECT_EQ(book.cellText(0, copies + 4, 5), QStringLiteral("$99.00"));
    EXPECT_EQ(book.cellText(0, copies + 5, 1), QString());
    QFile::remove(opened.given.first());
    w->unload();
}

// A long export lets the event queue turn between its rows and while its file is written,
// under the options window's long action: a second start does nothing, and closing the
// window part way stops it with no message, no file in the temporary folder and nothing
// opened; the window goes once the export is over.
TEST_F(PaymentExportTest, LongExportAnswersAndStopsWhenTheWindowCloses)
{
    const qint32 copies = 300;
    runSqlite(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                             "i < %1) INSERT INTO Payments ([Time], [Date], Amount, GSTCollected, "
                             "DiscountAmount, [Method], ReceivedFrom, AuthorisedBy, [Type], "
                             "ReceiptNo, TaxCode) SELECT [Time], [Date], Amount, GSTCollected, "
                             "DiscountAmount, [Method], ReceivedFrom, AuthorisedBy, [Type], "
                             "ReceiptNo, TaxCode FROM Payments, n WHERE PaymentID = %2;")
                  .arg(copies)
                  .arg(ledger[4].id)
                  .toUtf8());
    const qint32 rows = copies + 1;
    ovix::test::Restore restore;
    restore.undo([] { ui::LongAction::setStepMs(50); });
    ui::LongAction::setStepMs(0);
    const QString temp = QDir(dir.path()).filePath(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QByteArray before = qgetenv("TMPDIR");
    restore.undo([before] {
        if (before.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", before);
    });
    qputenv("TMPDIR", temp.toUtf8());

    // The turn at which the window is closed (0: never): among the rows read, among the
    // rows written to the workbook.
    for (const int closeAt : {0, 5, rows + rows / 2}) {
        SCOPED_TRACE(closeAt);
        OpenedFiles opened;
        QPointer<frmReportOpt> w =
            exportWindow(QStringLiteral("12/03/2026"), QStringLiteral("12/03/2026"));
        int turns = 0;
        int secondStarts = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ++turns;
            if (turns == 2 && w) {
                EXPECT_FALSE(w->cmdExport->isEnabled());
                w->cmdExport_Click(); // refused: the export runs
                ++secondStarts;
            }
            if (turns == closeAt && w)
                w->close();
        });
        tick.start(0);
        w->cmdExport->click();
        tick.stop();
        EXPECT_TRUE(script->shown().isEmpty());
        EXPECT_FALSE(ui::Hourglass::isShown());
        EXPECT_EQ(secondStarts, 1);
        // A turn for every row read and every row written at least.
        if (closeAt == 0) {
            EXPECT_GE(turns, 2 * rows);
            ASSERT_EQ(opened.given.size(), 1);
            const office::WorkbookFile book(opened.given.first());
            EXPECT_EQ(book.cellText(0, rows + 3, 1),
                      value(QStringLiteral("SELECT Max(PaymentID) FROM Payments")).toString());
            QFile::remove(opened.given.first());
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->cmdExport->isEnabled());
            w->unload();
        } else {
            EXPECT_GE(turns, closeAt);
            EXPECT_TRUE(opened.given.isEmpty());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !w; }));
        }
        EXPECT_EQ(QDir(temp).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }
}
