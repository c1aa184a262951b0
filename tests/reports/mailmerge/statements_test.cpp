#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "core/imodvista.h"
#include "mailmergefixture.h"
#include "platform/office/docxfixture.h"
#include "platform/office/docxmerge.h"
#include "platform/os/folders.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "reports/mailmerge/documentmerge.h"
#include "reports/mailmerge/frmletters.h"
#include "reports/mailmerge/frmmailm.h"
#include "reports/mailmerge/mailmerge.h"
#include "reports/run/frmloadingrpt.h"
#include "shell/appfiles.h"
#include "support/desktop.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The statement template: a heading table, the transaction table with its heading row
// alone, a closing table (and, when asked, a fourth); placeholders split over runs;
// one in the footer.
std::string statementBody(int tables)
{
    std::string body =
        R"(<w:p><w:r><w:t>&lt;&lt;Centre</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>Name&gt;&gt; statement for &lt;&lt;Customer</w:t></w:r><w:r><w:t>Name&gt;&gt;</w:t></w:r></w:p>)"
        R"(<w:p><w:r><w:t>&lt;&lt;CustomerAddress&gt;&gt;|&lt;&lt;CustomerCity&gt;&gt;|&lt;&lt;CustomerState&gt;&gt;|&lt;&lt;CustomerPostcode&gt;&gt;|&lt;&lt;CustomerPhone&gt;&gt;</w:t></w:r></w:p>)"
        R"(<w:p><w:r><w:t>&lt;&lt;StartDate&gt;&gt; to &lt;&lt;EndDate&gt;&gt; due &lt;&lt;TotalDue&gt;&gt;</w:t></w:r></w:p>)"
        R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>&lt;&lt;CentrePhone&gt;&gt; &lt;&lt;CentreEmail&gt;&gt;</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
        R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Date</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>Description</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>Amount</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>Tax</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
    for (int t = 3; t <= tables; ++t)
        body += R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Table )" + std::to_string(t) +
                R"(</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
    return body + R"(<w:sectPr><w:footerReference w:type="default" r:id="rIdF"/></w:sectPr>)";
}

class StatementsTest : public MailMergeTest
{
protected:
    void SetUp() override
    {
        MailMergeTest::SetUp();
        max = addStudent(QStringLiteral("Max"), QStringLiteral("Able"));
        exec(QStringLiteral("UPDATE Students SET Family = %1, Special = 'N' WHERE StudentID = %2")
                 .arg(ann)
                 .arg(max));
        exec(QStringLiteral("UPDATE Students SET Address = '2 Reef St', State = 'NSW', Postcode "
                            "= '2500', [Home Phone] = '4200 0000' WHERE StudentID = %1")
                 .arg(bob));
        // Max: a row both a charge and a payment, then a discount; Ann's own charge late
        // in the period; a charge after it.
        post({ann1, max, QDate(2026, 2, 6), 4000, 400, 4000, 400});
        post({ann1, max, QDate(2026, 2, 10), 0, 0, 0, 0, 500, 50});
        post({ann1, ann, QDate(2026, 2, 20), 700, 70});
        post({ann1, ann, QDate(2026, 3, 1), 9900, 990});
        GlobalSettings &s = Global::CentreSettings();
        s.setSettings(int(CentreSettingIds::CentreName), QStringLiteral("Bay Swim"));
        s.setSettings(int(CentreSettingIds::Phone), QStringLiteral("02 1111"));
        s.setSettings(int(CentreSettingIds::Email), QStringLiteral("bay@example.com"));
    }
    QString makeTemplate(int tables)
    {
        const QString path = dir.path() + "/Sample statement " + QString::number(tables) + ".dotx";
        EXPECT_TRUE(ovix::test::WriteWordPackage(
            path, statementBody(tables), true, {},
            "<w:p><w:r><w:t>&lt;&lt;CustomerName&gt;&gt;</w:t></w:r></w:p>"));
        return path;
    }
    // Runs the statements; the document opened, or the empty text.
    QString run(const QString &tmpl, QDate from, QDate to)
    {
        OpenedFiles opened;
        auto *w = static_cast<frmMailM *>(ui::LoadWindowByName(QStringLiteral("frmMailM")));
        w->CreateStatements(from, to, tmpl);
        EXPECT_FALSE(ui::Hourglass::isShown());
        EXPECT_LE(opened.given.size(), 1);
        return opened.given.value(0);
    }
    // The balance and the tax owing of a holder with its members as at a date (the
    // rows two days or more before it).
    std::pair<qint64, qint64> balance(qint32 holder, QDate asAt)
    {
        qint64 net = 0, tax = 0;
        for (const Entry &e : ledger) {
            if ((e.sid != holder && !(holder == ann && e.sid == max)) || e.date > asAt.addDays(-2))
                continue;
            net += e.charge - e.paid - e.discount - e.discountGst;
            tax += e.chargeGst - e.paidGst - e.discountGst;
        }
        return {net, tax};
    }
    static QString row(const QString &date, const QString &what, qint64 amount, qint64 tax)
    {
        return QStringLiteral("%1|%2|%3|%4").arg(date, what, money(amount), money(tax));
    }
    // The rows of a transaction table: the cells' texts joined by "|".
    static QStringList rows(const QString &table)
    {
        QStringList out;
        for (const QString &tr : table.split(QStringLiteral("<w:tr>")).mid(1)) {
            QStringList cells;
            for (const QString &tc : tr.split(QStringLiteral("<w:tc>")).mid(1)) {
                QString text;
                for (const QRegularExpressionMatch &m :
                     QRegularExpression(QStringLiteral("<w:t[^>]*>([^<]*)</w:t>")).globalMatch(tc))
                    text += m.captured(1);
                cells << text;
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    qint32 max = 0;
    const QDate from{2026, 2, 5}, to{2026, 2, 28};
};

TEST_F(StatementsTest, EachHolderWithABalanceGetsItsStatement)
{
    for (int tables : {3, 4}) {
        SCOPED_TRACE(tables);
        const QString document = run(makeTemplate(tables), from, to);
        ASSERT_FALSE(document.isEmpty());
        EXPECT_EQ(script->shown().size(), 0);
        const QString doc = QString::fromStdString(ovix::test::ReadZipPart(document, "word/document.xml"));
        // Ann and Bob; Cy, without a balance, is skipped; no unfilled copy.
        EXPECT_EQ(doc.count("<w:sectPr>"), 2);
        EXPECT_FALSE(doc.contains("&lt;&lt;")) << doc.toStdString();
        const QStringList tablesXml = doc.split(QStringLiteral("<w:tbl>")).mid(1);
        ASSERT_EQ(tablesXml.size(), 2 * tables);

        const auto [annOpen, annTax] = balance(ann, from);
        const auto [annClose, unused1] = balance(ann, to);
        const QStringList annRows = {
            QStringLiteral("Date|Description|Amount|Tax"),
            row("05/02/2026", "Opening Balance", annOpen, annTax),
            row("09/02/2026", "Payment. Thank You.", -3000, -300),
            row("20/02/2026", "Charge", 700, 70),
            row("06/02/2026", "Charge", 4000, 400),
            row("06/02/2026", "Payment. Thank You.", -4000, -400),
            row("10/02/2026", "Discount", -500, -50),
        };
        EXPECT_EQ(rows(tablesXml[1]), annRows);
        const auto [bobOpen, bobTax] = balance(bob, from);
        const auto [bobClose, unused2] = balance(bob, to);
        EXPECT_EQ(rows(tablesXml[tables + 1]),
                  (QStringList{"Date|Description|Amount|Tax",
                               row("05/02/2026", "Opening Balance", bobOpen, bobTax)}));
        for (int t = 0; t < 2 * tables; ++t)
            if (t != 1 && t != tables + 1) {
                EXPECT_FALSE(tablesXml[t].contains("Opening")) << t;
            }

        const QString annPart = doc.left(doc.indexOf("Bob Brown"));
        EXPECT_TRUE(annPart.contains("O'Brien; &lt;b&gt;&amp;amp; #1"));
        EXPECT_TRUE(annPart.contains("1 Bay Rd|Cove|||"));
        EXPECT_TRUE(annPart.contains("due " + money(annClose)));
        const QString bobPart = doc.mid(doc.indexOf("Bob Brown"));
        EXPECT_TRUE(bobPart.contains("2 Reef St||NSW|2500|4200 0000"));
        EXPECT_TRUE(bobPart.contains("due " + money(bobClose)));
        EXPECT_EQ(doc.count("05/02/2026 to 28/02/2026 due"), 2);
        EXPECT_EQ(doc.count("02 1111 bay@example.com"), 2);
        EXPECT_EQ(doc.count("Bay Swim"), 2);
        // The footer keeps its placeholder.
        EXPECT_NE(ovix::test::ReadZipPart(document, "word/footer1.xml").find("&lt;&lt;CustomerName&gt;&gt;"),
                  std::string::npos);
    }
}

// Rows on the day before the period and on its last two days: the opening balance brings
// the first forward, the table lists the others and the amount due is the opening balance
// and the rows listed, whatever their days.
TEST_F(StatementsTest, TheAmountDueIsTheOpeningBalanceAndTheRowsListed)
{
    post({ann1, ann, from.addDays(-1), 1100, 100});
    post({ann1, max, to.addDays(-1), 0, 0, 2500, 250});
    post({ann1, ann, to, 1300, 130});
    qint64 before = 0, taxBefore = 0, upToEnd = 0, discountTaxListed = 0;
    for (const Entry &e : ledger) {
        if (e.sid != ann && e.sid != max)
            continue;
        const qint64 net = e.charge - e.paid - e.discount - e.discountGst;
        if (e.date < from) {
            before += net;
            taxBefore += e.chargeGst - e.paidGst - e.discountGst;
        }
        if (e.date <= to)
            upToEnd += net;
        if (e.date >= from && e.date <= to)
            discountTaxListed += e.discountGst;
    }
    const QString document = run(makeTemplate(3), from, to);
    ASSERT_FALSE(document.isEmpty());
    const QString doc =
        QString::fromStdString(ovix::test::ReadZipPart(document, "word/document.xml"));
    const QStringList annRows = rows(doc.split(QStringLiteral("<w:tbl>")).value(2));
    ASSERT_GE(annRows.size(), 2);
    // The opening row's tax is that of the rows its amount brings forward.
    EXPECT_EQ(annRows[1], row("05/02/2026", "Opening Balance", before, taxBefore));
    EXPECT_TRUE(annRows.contains(row("27/02/2026", "Payment. Thank You.", -2500, -250)));
    EXPECT_TRUE(annRows.contains(row("28/02/2026", "Charge", 1300, 130)));
    // The amounts listed, the opening one included, add up to the amount due; a discount's
    // tax stands in the tax column beside its amount.
    qint64 listed = 0;
    for (const QString &r : annRows.mid(1)) {
        QString amount = r.section(QLatin1Char('|'), 2, 2);
        const bool negative = amount.startsWith(QLatin1Char('-'));
        amount.remove(QRegularExpression(QStringLiteral("[-$,.]")));
        listed += negative ? -amount.toLongLong() : amount.toLongLong();
    }
    EXPECT_EQ(listed - discountTaxListed, upToEnd);
    EXPECT_TRUE(doc.left(doc.indexOf("Bob Brown")).contains("due " + money(upToEnd)));
}

TEST_F(StatementsTest, ProgressCountsEveryHolder)
{
    // Ann, Bob and Cy hold accounts (Max is Ann's family); Cy's is skipped but counted.
    QList<QPair<int, int>> told;
    const int made = mailmerge::BuildStatements(from, to, makeTemplate(3), dir.path() + "/s.docx",
                                                [&told](int done, int total) { told << qMakePair(done, total); });
    EXPECT_EQ(made, 2);
    EXPECT_EQ(told, (QList<QPair<int, int>>{{-1, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(StatementsTest, NothingToStateOrNoTransactionTableWritesNothing)
{
    // No holder with a balance in an early period.
    script->answer(ui::vbOK);
    EXPECT_TRUE(run(makeTemplate(3), QDate(2025, 1, 1), QDate(2025, 1, 31)).isEmpty());
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Statements"));
    EXPECT_TRUE(script->shown().last().text.startsWith("No account holder has a balance"));

    // One table only: refused before anything is built.
    const QString one = dir.path() + "/one statement.dotx";
    ASSERT_TRUE(ovix::test::WriteWordPackage(
        one, R"(<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:sectPr/>)", true));
    script->answer(ui::vbOK);
    EXPECT_TRUE(run(one, from, to).isEmpty());
    EXPECT_EQ(script->shown().last().title,
              QStringLiteral("Oops! Problem when Merging with the Word Processor"));
    EXPECT_TRUE(script->shown().last().text.endsWith(" (Error #5)"));
    EXPECT_EQ(script->pending(), 0);
}

// Letters and statements the desktop has no program for stay where they were written,
// and the user is told where.
TEST_F(StatementsTest, ADocumentTheDesktopCannotOpenIsToldWithItsPath)
{
    const QString data = dir.write(QStringLiteral("letters.csv"), "Name\r\nAnn\r\n");
    const QString letter = letterTemplate("letter.dotx");
    const QString statement = makeTemplate(3);
    const struct
    {
        const char *name;
        std::function<void()> run;
    } cases[] = {
        {"the letters", [&] { mReports::MergeWithWord(letter, data); }},
        {"the statements", [&] { mReports::CreateStatements(from, to, statement); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ovix::test::SavedButNotOpened(*script, c.run);
        EXPECT_FALSE(ui::Hourglass::isShown());
    }
}

// The statements let the event queue go on after each holder. Meanwhile "Create
// Letters" and the chooser's "Create" are pressed twice and by Enter and the chooser
// calls back again; or the mail merge window, or the loading window, is closed.
TEST_F(StatementsTest, ARunStartsOnceAndEndsQuietlyWhenAWindowOfItCloses)
{
    enum Act { Press, CloseWindow, CloseLoading };
    struct Case
    {
        const char *name;
        Act act;
        int documents;
        bool windowStays;
    };
    const Case cases[] = {
        {"pressed twice and by Enter", Press, 1, true},
        {"the mail merge window closed", CloseWindow, 0, false},
        {"the loading window closed", CloseLoading, 0, true},
    };
    const QString tmpl = makeTemplate(3);
    const QString letters = Global::CentreSettings().DataFilesDirectory() + "/Letters";
    QDir().mkpath(letters);
    ASSERT_TRUE(QFile::copy(tmpl, letters + "/my statement.dotx"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenedFiles opened;
        auto *w = static_cast<frmMailM *>(ui::LoadWindowByName(QStringLiteral("frmMailM")));
        w->showForm();
        w->tree->setCurrentItem(w->tree->topLevelItem(0)->child(0)); // Statements
        w->cmdLetters->click();
        auto *chooser = qobject_cast<frmLetters *>(ui::Forms::find(QStringLiteral("frmLetters")));
        ASSERT_TRUE(chooser);
        chooser->txtFrom->setText(QStringLiteral("05/02/2026"));
        chooser->txtTo->setText(QStringLiteral("28/02/2026"));
        chooser->flbTemplates->setCurrentRow(0);
        bool acted = false, idle = true;
        QTimer::singleShot(0, w, [&] {
            acted = true;
            idle =
                w->cmdLetters->isEnabled() || w->tree->isEnabled() || chooser->cmdOK->isEnabled();
            switch (c.act) {
            case Press:
                w->cmdLetters->click();
                w->cmdLetters->click();
                QTest::keyClick(chooser->cmdOK, Qt::Key_Return);
                chooser->cmdOK_Click();
                w->CreateStatements(from, to, tmpl);
                break;
            case CloseWindow: w->close(); break;
            case CloseLoading:
                for (ui::Form *f : ui::Forms::all())
                    if (qobject_cast<frmLoadingRpt *>(f))
                        f->close();
                break;
            }
        });
        chooser->cmdOK->click();
        EXPECT_TRUE(acted);
        EXPECT_FALSE(idle) << "the buttons stayed enabled";
        EXPECT_TRUE(script->shown().isEmpty());
        EXPECT_FALSE(ui::Hourglass::isShown());
        ASSERT_EQ(opened.given.size(), c.documents);
        if (c.documents) {
            const std::string doc =
                ovix::test::ReadZipPart(opened.given.first(), "word/document.xml");
            EXPECT_EQ(QString::fromStdString(doc).count("<w:sectPr>"), 2); // Ann and Bob
            QFile::remove(opened.given.first());
        }
        flush();
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmMailM")) != nullptr, c.windowStays);
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmLetters")), nullptr);
        for (ui::Form *f : ui::Forms::all())
            EXPECT_FALSE(qobject_cast<frmLoadingRpt *>(f));
        if (c.windowStays) {
            EXPECT_TRUE(w->cmdLetters->isEnabled());
            EXPECT_TRUE(w->tree->isEnabled());
            EXPECT_FALSE(w->cmdData->isEnabled()); // as "Statements" leaves it
            w->unload();
            flush();
        }
    }
}

// During a statements run the user clicks "Create Letters", another window's "Find
// File..." opens the chooser again, and its Create is clicked, pressed by Enter, given a
// double-click on the template and reached by name: one run, one document. The chooser,
// busy with the run it started, is not shown again and says why; it goes with the run.
TEST_F(StatementsTest, CreateLettersAndTheChooserDuringARunStartNoSecondRun)
{
    const QString letters = Global::CentreSettings().DataFilesDirectory() + "/Letters";
    QDir().mkpath(letters);
    ASSERT_TRUE(QFile::copy(makeTemplate(3), letters + "/my statement.dotx"));
    OpenedFiles opened;
    auto *w = static_cast<frmMailM *>(ui::LoadWindowByName(QStringLiteral("frmMailM")));
    w->showForm();
    w->tree->setCurrentItem(w->tree->topLevelItem(0)->child(0)); // Statements
    QTest::mouseClick(w->cmdLetters, Qt::LeftButton);
    const QPointer<frmLetters> chooser =
        qobject_cast<frmLetters *>(ui::Forms::find(QStringLiteral("frmLetters")));
    ASSERT_TRUE(chooser);
    chooser->txtFrom->setText(QStringLiteral("05/02/2026"));
    chooser->txtTo->setText(QStringLiteral("28/02/2026"));
    chooser->flbTemplates->setCurrentRow(0);
    bool acted = false, shownAgain = true;
    script->answer(ui::vbOK); // the reopened chooser's refusal
    QTimer::singleShot(0, w, [&] {
        acted = true;
        QTest::mouseClick(w->cmdLetters, Qt::LeftButton);
        w->cmdLetters_Click();
        // Reopened as the tick sheet and certificate windows open it.
        chooser->showForm();
        ui::callByName(chooser, QStringLiteral("LoadLetter"),
                       {QStringLiteral("Tick Sheets"), false, QStringLiteral("*.xlt")});
        shownAgain = chooser->isVisible();
        QTest::mouseClick(chooser->cmdOK, Qt::LeftButton);
        QTest::keyClick(chooser->flbTemplates, Qt::Key_Return);
        QListWidgetItem *item = chooser->flbTemplates->item(0);
        ASSERT_TRUE(item);
        QTest::mouseDClick(chooser->flbTemplates->viewport(), Qt::LeftButton, {},
                           chooser->flbTemplates->visualItemRect(item).center());
        chooser->cmdOK_Click();
        chooser->cmdOther_Click();
    });
    QTest::mouseClick(chooser->cmdOK, Qt::LeftButton);
    ASSERT_TRUE(acted);
    EXPECT_FALSE(shownAgain) << "the busy chooser came back";
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Letter Options"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("The template chosen before is still in use. Please try again once "
                             "the letters or statements being made are done."));
    ASSERT_EQ(opened.given.size(), 1);
    const QString doc = QString::fromStdString(
        ovix::test::ReadZipPart(opened.given.first(), "word/document.xml"));
    EXPECT_EQ(doc.count("<w:sectPr>"), 2); // Ann and Bob, once each
    QFile::remove(opened.given.first());
    flush();
    EXPECT_FALSE(chooser);
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmMailM")), w);
    EXPECT_TRUE(w->cmdLetters->isEnabled());
    EXPECT_FALSE(ui::Hourglass::isShown());
    w->unload();
    flush();
}

TEST_F(StatementsTest, TheShippedSamplesMergeWhole)
{
    ASSERT_TRUE(shell::InstallApplicationFiles().isEmpty());
    const QString samples = imodVista::GetAppDataFolder() + "Letters/";
    // The statement: three tables, every placeholder replaced.
    const QString statement = samples + "Sample statement.dotx";
    EXPECT_EQ(office::TemplateCopies(statement).tableCount(), 3);
    const QString document = run(statement, from, to);
    ASSERT_FALSE(document.isEmpty());
    const QString doc = QString::fromStdString(ovix::test::ReadZipPart(document, "word/document.xml"));
    EXPECT_FALSE(doc.contains("&lt;&lt;"));
    EXPECT_TRUE(doc.contains("Payment. Thank You."));
    const QString xml = QString::fromStdString(ovix::test::ReadZipPart(statement, "word/document.xml"));
    for (const char *p : {"CustomerName", "CustomerAddress", "CustomerCity", "CustomerState",
                          "CustomerPostcode", "CustomerPhone", "TotalDue", "CentreName",
                          "CentreAddress", "CentreCity", "CentreState", "CentrePostcode",
                          "CentrePhone", "CentreEmail", "CentreWebsite", "StartDate", "EndDate"})
        EXPECT_TRUE(xml.contains(QStringLiteral("&lt;&lt;%1&gt;&gt;").arg(QString::fromLatin1(p)))) << p;

    // The letter: every field of "All Students (Mailout)" filled.
    OpenedFiles opened;
    auto *w = static_cast<frmMailM *>(ui::LoadWindowByName(QStringLiteral("frmMailM")));
    w->CreateTheLetter(QStringLiteral("All Students (Mailout)"), samples + "Sample letter.dotx");
    ASSERT_EQ(opened.given.size(), 1);
    const QString letters = QString::fromStdString(ovix::test::ReadZipPart(opened.given.first(), "word/document.xml"));
    EXPECT_FALSE(letters.contains("MERGEFIELD"));
    EXPECT_TRUE(letters.contains("Ann Able"));
    EXPECT_TRUE(letters.contains("ann@example.com"));
}

} // namespace
