// The statement batch on a PDF printer: the debtors, one print job per statement,
// the pages' parts, and a page that fails.
#include "statementfixture.h"

#include "support/countedstatements.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/printers.h"
#include "platform/vb/error.h"
#include "reports/documents/statements.h"

#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QWebEngineView>
#include <algorithm>

namespace {

const QString PdfPrinter = QStringLiteral("Statements PDF");

class StatementBatch : public StatementTest
{
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        pdf = dir.file(QStringLiteral("statements.pdf"));
        ui::Printers::addPdfPrinter(PdfPrinter, pdf);
        view.resize(800, 600);
        // Each job's text, read as soon as the job is done, before the next replaces it.
        QObject::connect(&view, &ui::HtmlView::printFinished, &view, [this](bool ok) {
            QPdfDocument doc;
            QString text;
            if (ok && doc.load(pdf) == QPdfDocument::Error::None)
                for (int p = 0; p < doc.pageCount(); ++p)
                    text += doc.getAllText(p).text() + QLatin1Char('\n');
            jobs << text;
        });
    }
    void TearDown() override
    {
        ui::Printers::addPdfPrinter(PdfPrinter, {});
        StatementTest::TearDown();
    }
    QStringList tempPages() const { return QDir(dir.path()).entryList({"temp*.htm"}); }
    // An individual with a charge and a payment on a booking of the program.
    qint32 individual(const QString &first, qint32 program, int charge, vb::Currency paid)
    {
        const qint32 id = person(first, QStringLiteral("Individual"), first, "7 Quay St");
        familyOf[id] = 0;
        const qint32 booking = addBooking(addClass(program), id);
        ledger(program, {.booking = booking, .student = id, .type = QStringLiteral("C"),
                         .charge = vb::Currency(charge), .date = periodStart});
        ledger(program, {.booking = booking, .student = id, .amount = paid, .date = periodEnd});
        return id;
    }

    // A family whose contact and names hold quotes, "#", ";" and mark-up, two members
    // booked in both programs and a third program, with charges, a discount and payments.
    qint32 family(int n)
    {
        const QString tag = QString::number(n);
        const qint32 head = person(QStringLiteral("O'Neil #") + tag, QStringLiteral("Smith; \"Jr\""),
                                   QStringLiteral("<b>& \"Pat\" O'Neil #") + tag,
                                   QStringLiteral("7; Quay <St> #") + tag);
        familyOf[head] = 0;
        const qint32 other = addProgram(QStringLiteral("Camp #") + tag);
        const qint32 lesson = addClass(term1, QStringLiteral("Squad <b>& ") + tag,
                                       QStringLiteral("Monday"), 15, 0);
        linkInstructor(lesson, addInstructor(QStringLiteral("Jo'") + tag, QStringLiteral("<b>&")));
        for (const char *first : {"Mia", "Al \"#\";"}) {
            const qint32 member = person(QString::fromLatin1(first) + tag, QStringLiteral("Smith"),
                                         QString(), QString());
            setFamily(member, head);
            familyOf[member] = head;
            const QString C = QStringLiteral("C");
            for (const qint32 cls : {lesson, classTerm2, addClass(other)}) {
                const qint32 booking = addBooking(cls, member);
                ledger(term1, {.booking = booking, .student = member, .type = C,
                               .charge = vb::Currency(40 + n), .chargeTax = vb::Currency(4),
                               .date = periodStart, .notes = QStringLiteral("Fee; <i>\"#") + tag});
                ledger(term1, {.booking = booking, .student = member,
                               .amount = vb::Currency(n), .discount = vb::Currency(2),
                               .discountTax = vb::Currency::fromRaw(2000), .date = periodEnd});
            }
        }
        return head;
    }
    // Each page of the batch beside the page written for its debtor alone.
    void expectBatchPagesAsAlone(const QList<qint32> &programs, bool showOpening, bool owingOnly,
                                 int firstChunk)
    {
        mReports::StatementBatchPages pages(programs, periodStart, periodEnd, showOpening,
                                            owingOnly, firstChunk);
        ASSERT_FALSE(pages.debtors().isEmpty());
        const QString batch = dir.file("batch.htm"), alone = dir.file("alone.htm");
        for (qsizetype i = 0; i < pages.debtors().size(); ++i) {
            SCOPED_TRACE(pages.debtors().at(i));
            pages.write(i, batch);
            mReports::WriteBatchStatement(pages.debtors().at(i), periodStart, periodEnd, alone,
                                          programs, showOpening);
            QFile a(batch), b(alone);
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            EXPECT_EQ(a.readAll(), b.readAll());
        }
        QFile::remove(batch);
        QFile::remove(alone);
    }

    QString pdf;
    ui::HtmlView view;
    QStringList jobs;
};

QList<qint32> sorted(QList<qint32> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// Who gets a statement: individuals and family contacts with rows on the programs;
// with owing-only, a zero net is left out and a credit kept.
TEST_F(StatementBatch, DebtorsOfThePrograms)
{
    const qint32 even = individual("Hal", term2, 40, vb::Currency(40));
    const qint32 credit = individual("Gus", term2, 10, vb::Currency::fromRaw(225000));
    const struct
    {
        const char *what;
        QList<qint32> programs;
        bool owingOnly;
        QList<qint32> debtors;
    } cases[] = {
        {"term 1", {term1}, false, {contact, cy}},
        {"term 2", {term2}, false, {contact, even, credit}},
        {"term 2 owing", {term2}, true, {contact, credit}},
        {"both", {term1, term2}, true, {contact, cy, credit}},
        {"program 0", {0}, false, {contact}},
        {"no rows", {addProgram("Term 3")}, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sorted(mReports::StatementDebtors(c.programs, c.owingOnly)), sorted(c.debtors));
    }
}

// A batch page of a member's family: the contact's "Bill To", both programs named, one
// schedule each and one message; the opening row brings the other programs forward.
TEST_F(StatementBatch, PageOfTwoPrograms)
{
    Global::CentreSettings().setSettings(CentreSettingIds::InvoiceMessage, QVariant());
    Global::CentreSettings().setSettings(CentreSettingIds::ShowBalOtherPrograms, 0);
    const QString path = dir.file("batch.htm");
    mReports::WriteBatchStatement(zoe, periodStart, periodEnd, path, {term1, term2}, false);
    QString html = readPage(path);
    EXPECT_TRUE(html.contains("<br><br><br><br><strong>Bill To</strong><br><br><br><br><br><br>Ann "
                              "&amp; Bob Lee<br>1 Pool St<br>Perth&nbsp;WA&nbsp;6000<br>\r\n"));
    EXPECT_TRUE(html.contains("Statement Period <br>All of Term 1 and Term 2\r\n"));
    EXPECT_EQ(html.count("<table border='0' width='600' align='center'"), 2);
    // The empty message is written as its paragraph, once; no message row.
    EXPECT_EQ(html.count("<p align='center'><font size='2'><strong></strong></font></p>\r\n</td></tr>"), 1);
    EXPECT_FALSE(html.contains("colspan='8'"));
    EXPECT_FALSE(html.contains("Balance of other Programs"));

    // With the opening row: the rows of the family on programs outside the list.
    mReports::WriteBatchStatement(ben, periodStart, periodEnd, path, {term1}, true);
    html = readPage(path);
    const auto outside = [&](const FixtureEntry &e) {
        return e.program != NoProgram && e.program != term1;
    };
    const auto listed = [&](const FixtureEntry &e) { return e.program == term1; };
    const QList<QStringList> rows = tableRows(html, "<table width='600' height='250'");
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(rows[1].value(1), "Balance of other Programs");
    EXPECT_EQ(rows[1].value(4), dollars(net(contact, outside)));
    EXPECT_NE(net(contact, outside), vb::Currency());
    EXPECT_EQ(rows.mid(2, rows.size() - 4), expectedRows(contact, listed));
    EXPECT_EQ(rows.last().value(4),
              "<b>" + dollars(net(contact, outside) + tableSum(contact, listed)) + "</b>");
}

TEST_F(StatementBatch, PrintsOneJobPerStatement)
{
    view.show();
    // No debtor: nothing printed, no file.
    EXPECT_EQ(mReports::PrintStatementBatch({addProgram("Term 3")}, &view, QDate(1900, 1, 1),
                                            QDate(2026, 4, 1), true, false, PdfPrinter),
              0);
    EXPECT_TRUE(jobs.isEmpty());

    EXPECT_EQ(mReports::PrintStatementBatch({term1}, &view, QDate(1900, 1, 1), QDate(2026, 4, 1),
                                            true, false, PdfPrinter),
              2);
    ASSERT_EQ(jobs.size(), 2);
    // Each job is one statement, naming its holder only.
    const QStringList holders = {"Ann & Bob Lee", "Cy Ho"};
    for (const QString &job : jobs) {
        EXPECT_TRUE(job.contains("STATEMENT")) << job.toStdString();
        EXPECT_EQ(int(job.contains(holders[0])) + int(job.contains(holders[1])), 1)
            << job.toStdString();
    }
    EXPECT_NE(jobs[0].contains(holders[0]), jobs[1].contains(holders[0]));
    EXPECT_TRUE(tempPages().isEmpty());
}

// A page that does not load stops the batch: the error names the holder, the page is
// gone, the statements before it stay printed.
TEST_F(StatementBatch, APageThatFailsStopsTheBatch)
{
    view.show();
    int loads = 0;
    QObject::connect(view.webView(), &QWebEngineView::loadStarted, &view, [&] {
        if (++loads == 2)
            view.stop();
    });
    try {
        mReports::PrintStatementBatch({term1}, &view, QDate(1900, 1, 1), QDate(2026, 4, 1), true,
                                      false, PdfPrinter);
        ADD_FAILURE() << "no error";
    } catch (const vb::Error &e) {
        const QList<qint32> debtors = mReports::StatementDebtors({term1}, false);
        ASSERT_EQ(debtors.size(), 2);
        EXPECT_TRUE(e.description().contains(nameOf[debtors[1]])) << e.description().toStdString();
    }
    EXPECT_EQ(jobs.size(), 1);
    EXPECT_TRUE(tempPages().isEmpty());
}

// The batch reads its debtors' pages together; each page is byte for byte the page of
// its debtor written alone, with and without the opening row, over one and two programs.
TEST_F(StatementBatch, BatchPagesAreThePagesWrittenAlone)
{
    for (int n = 1; n <= 3; ++n)
        family(n);
    const struct
    {
        QList<qint32> programs;
        bool showOpening, owingOnly;
    } cases[] = {{{term1}, true, false}, {{term1, term2}, true, true}, {{term2}, false, false}};
    // Chunks from one debtor up (1, then 4, ...) as on a slow share, and the usual first.
    for (const int firstChunk : {1, mReports::StatementBatchPages::FirstChunk}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.programs.size() << " programs, first chunk "
                                            << firstChunk);
            expectBatchPagesAsAlone(c.programs, c.showOpening, c.owingOnly, firstChunk);
        }
    }
}

// The statements the batch runs for its pages do not grow with its debtors.
TEST_F(StatementBatch, StatementsDoNotGrowWithTheDebtors)
{
    ovix::test::CountedStatements counted;
    Global::DropDbConnection();
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
    const auto statementsOfBatch = [&] {
        const qint64 before = ovix::test::CountedStatements::count;
        mReports::StatementBatchPages pages({term1, term2}, periodStart, periodEnd, true, false);
        const QString path = dir.file("page.htm");
        for (qsizetype i = 0; i < pages.debtors().size(); ++i)
            pages.write(i, path);
        QFile::remove(path);
        return std::pair{pages.debtors().size(), ovix::test::CountedStatements::count - before};
    };
    family(1);
    const auto [fewDebtors, fewStatements] = statementsOfBatch();
    for (int n = 2; n <= 9; ++n)
        family(n);
    const auto [manyDebtors, manyStatements] = statementsOfBatch();
    EXPECT_GE(manyDebtors, fewDebtors + 8);
    EXPECT_EQ(manyStatements, fewStatements);
}
