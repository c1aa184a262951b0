// The seven ledger pages in the report run: registered with the program's pages and
// reached from the tree and from the authorised "Clear Accounts History"; dates that
// are none refused before anything is written; a run that fails reported and its page
// gone; the texts of the data file escaped on the GST pages.
#include "support/celllook.h"
#include "taxfixture.h"

#include "access/authorisation.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tree.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/frmreports.h"
#include "reports/run/reporttree.h"
#include "reports/viewer/frmreportviewer.h"
#include "shell/loginuser.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

namespace {

class TaxPagesRun : public TaxPagesTest
{
protected:
    void TearDown() override
    {
        ui::RegisterWindow(QStringLiteral("frmPassword"), {});
        TaxPagesTest::TearDown();
    }
    QStringList reportFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("temp*.htm")}, QDir::Files);
    }
    static frmReportOpt *optionsWindow()
    {
        for (ui::Form *f : ui::Forms::all())
            if (auto *w = qobject_cast<frmReportOpt *>(f))
                return w;
        return nullptr;
    }
    static frmReportOpt *dateOptions(const QString &title, const QString &from, const QString &to)
    {
        auto *w =
            static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
        w->LoadReport(title, true, false, false);
        w->showForm();
        w->txtFrom->setText(from);
        w->txtTo->setText(to);
        return w;
    }
};

// The program's registration of its money pages switches the seven titles on: their
// tree nodes are enabled and can be viewed.
TEST_F(TaxPagesRun, TheProgramsPagesIncludeTheSeven)
{
    for (const QString &title : TaxPageTitles)
        reports::RegisterReportGenerator(title, {});
    reports::RegisterMoneyPages();
    auto *tree = static_cast<frmReports *>(ui::LoadWindowByName(QStringLiteral("frmReports")));
    for (const QString &title : TaxPageTitles) {
        EXPECT_TRUE(reports::IsReportAvailable(title)) << qPrintable(title);
        QTreeWidgetItem *node = nullptr;
        for (QTreeWidgetItemIterator it(tree->tree); *it; ++it)
            if ((*it)->text(0) == title)
                node = *it;
        ASSERT_NE(node, nullptr) << qPrintable(title);
        EXPECT_TRUE(node->flags() & Qt::ItemIsEnabled) << qPrintable(title);
        tree->tree->setCurrentItem(node);
        EXPECT_TRUE(tree->cmdView->isEnabled()) << qPrintable(title);
    }
}

// The authorised "Clear Accounts History" opens the options window with its dates; the
// run writes the page of the dates typed and the viewer shows it.
TEST_F(TaxPagesRun, AuthorisedClearAccountsHistoryRunsFromItsWindow)
{
    exec(QStringLiteral("INSERT INTO ClearAcc ([Date], [Time], ClearedBy) VALUES (#2026-02-10#, "
                        "#1899-12-30 08:00:00#, 'Kim')"));
    exec(QStringLiteral("INSERT INTO ClearAccDetail (CAID, Account) SELECT Max(CAID), '1-1100' "
                        "FROM ClearAcc"));
    shell::InstallAccess();
    const auto *operation =
        useraccess::FindAuthorisedOperation(QStringLiteral("Clear Accounts History"));
    ASSERT_NE(operation, nullptr);
    operation->action({});
    frmReportOpt *w = optionsWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->fraDates->isHidden());
    ASSERT_TRUE(w->Command1->isEnabled());
    w->txtFrom->setText(QStringLiteral("01/02/2026"));
    w->txtTo->setText(QStringLiteral("28/02/2026"));
    w->Command1->click();
    ASSERT_TRUE(w->RunWaiting());
    w->RunWithItNow();
    EXPECT_TRUE(script->shown().isEmpty());
    auto *viewer =
        qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    ASSERT_NE(viewer, nullptr);
    QFile page(viewer->TempFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(text.contains("<title>Clear Accounts History</title>"));
    EXPECT_TRUE(text.contains("<b>From </b>01/02/2026<b> To </b>28/02/2026<br>"));
    EXPECT_TRUE(text.contains("<b>10/02/2026 8:00 AM </b><br>Cleared By: Kim</font>"));
}

// A From or To that is no date: the options window says so and nothing is written.
TEST_F(TaxPagesRun, DatesThatAreNoDatesAreRefused)
{
    for (const QString &title : TaxPageTitles) {
        for (const auto &[from, to] :
             {std::pair{"31/02/2026", "31/03/2026"}, std::pair{"01/03/2026", "next week"}}) {
            frmReportOpt *w = dateOptions(title, QLatin1String(from), QLatin1String(to));
            const qsizetype before = script->shown().size();
            script->answer(ui::vbOK);
            w->Command1->click();
            ASSERT_EQ(script->shown().size(), before + 1) << qPrintable(title);
            EXPECT_EQ(script->shown().last().text,
                      QStringLiteral("Please enter the From and To dates as dates."));
            EXPECT_FALSE(w->RunWaiting());
            EXPECT_TRUE(reportFiles().isEmpty());
            w->unload();
        }
    }
}

// A run that reaches a page without its dates, and a statement that fails: the run's
// failure message, no page left behind, no viewer.
TEST_F(TaxPagesRun, FailuresAreReportedAndLeaveNoPage)
{
    for (const QString &title : TaxPageTitles) {
        reports::ReportRun run;
        run.title = title;
        run.tempFile = dir.file(QStringLiteral("temp-nodates.htm"));
        const qsizetype before = script->shown().size();
        script->answer(ui::vbOK);
        reports::RunReport(run);
        ASSERT_EQ(script->shown().size(), before + 1) << qPrintable(title);
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("The report could not be created. (Err#13 - Type mismatch)"));
    }
    EXPECT_TRUE(reportFiles().isEmpty());

    runSqlite("DROP TABLE Payments; DROP TABLE ClearAcc;");
    for (const QString &title : TaxPageTitles) {
        frmReportOpt *w =
            dateOptions(title, QStringLiteral("01/03/2026"), QStringLiteral("31/03/2026"));
        const qsizetype before = script->shown().size();
        script->answer(ui::vbOK);
        w->Command1->click();
        w->RunWithItNow();
        ASSERT_EQ(script->shown().size(), before + 1) << qPrintable(title);
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
        EXPECT_TRUE(
            script->shown().last().text.startsWith("The report could not be created. (Err#"))
            << qPrintable(script->shown().last().text);
        EXPECT_TRUE(reportFiles().isEmpty()) << qPrintable(title);
    }
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmReportViewer")), nullptr);
}

// A payer and a person whose names hold a quote, "#", ";" and mark-up: escaped in the
// cash detail and in both tables of the accrual detail.
TEST_F(TaxPagesRun, NamesOnTheGstPagesAreEscaped)
{
    const qint32 person = addStudent(Awkward, QStringLiteral("<i>"));
    addPayment({.time = on(3, 5),
                .payer = Awkward,
                .student = person,
                .discount = vb::Currency(1),
                .charge = vb::Currency(11),
                .chargeTax = vb::Currency(1)});
    const QString payer = lineLeft(AwkwardHtml);
    const QString name = lineLeft(AwkwardHtml + " &lt;i&gt;");
    const auto rowsWith = [](const QStringList &lines, const QString &cell) {
        return lines.filter(cell).size();
    };
    const QStringList cash = body(QStringLiteral("GST Detail [Cash]"));
    EXPECT_EQ(rowsWith(cash, payer), 1);
    const QStringList accrual = body(QStringLiteral("GST Detail [Accrual]"));
    EXPECT_EQ(rowsWith(accrual, name), 1);
    EXPECT_EQ(rowsWith(accrual, payer), 1);
    for (const QStringList &lines : {cash, accrual})
        for (const QString &line : lines)
            EXPECT_FALSE(line.contains(Awkward) || line.contains("<i>")) << qPrintable(line);
}

// The cells by class (data cells and heads) of the discounts, the accrual detail, the
// salesperson summary and the clear accounts history look as the cells of their own
// mark-up did: each page written back in that mark-up lays out every cell and every
// cell's text in the same place.
TEST_F(TaxPagesRun, TheCellsByClassLookAsTheirOwnMarkUp)
{
    for (int day = 2; day < 6; ++day) {
        const qint32 id = addPayment({.time = on(3, day),
                                      .payer = day == 2 ? Awkward : QStringLiteral("Amy"),
                                      .discount = vb::Currency(day),
                                      .discountTax = vb::Currency(0.5),
                                      .charge = vb::Currency(11 * day),
                                      .chargeTax = vb::Currency(day)});
        setColumn(id, QStringLiteral("AuthorisedBy"), day % 2 ? QStringLiteral("Max") : Awkward);
    }
    exec(QStringLiteral("INSERT INTO ClearAcc ([Date], [Time], ClearedBy) VALUES (#2026-03-09#, "
                        "#10:00:00#, 'Max')"));
    exec(QStringLiteral("INSERT INTO ClearAccDetail (CAID, Account) SELECT Max(CAID), '1-1100' "
                        "FROM ClearAcc"));
    exec(QStringLiteral("INSERT INTO ClearAccListing (CADID, Account, Total, Tax, TaxCode) SELECT "
                        "Max(CADID), '4-1000', 110, 10, 'GST' FROM ClearAccDetail"));
    ovix::test::ExpectPagesLookAsTheirOwnMarkUp(
        {
            {"Discounts", "<td align='center'><font size='2'>$2.00&nbsp;</font></td>", 24},
            {"GST Detail [Accrual]",
             "<td bgcolor='#C0C0C0' align='center'><font size='1'>TOTAL DISCOUNT</font></td>", 40},
            {"Salesperson Summary",
             "<td bgcolor='#C0C0C0' align='center' width='7%'><font size='1'>REFUNDS</font></td>",
             6},
            {"Clear Accounts History",
             "<td colspan='2' bgcolor='#C0C0C0' align='center'><font size='1'>INCOME "
             "A/C</font></td>",
             4},
        },
        [this](const QString &title) { return page(title).join(QStringLiteral("\r\n")); },
        dir.path());
}

} // namespace
