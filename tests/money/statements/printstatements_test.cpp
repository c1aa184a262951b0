// The statement printing window: its lists, a run on a PDF printer and the runs it
// refuses or that fail.
#include "statementfixture.h"

#include "access/authorisation.h"
#include "access/permissions.h"
#include "access/services.h"
#include "core/imodprint.h"
#include "core/listcontrol.h"
#include "money/statements/frmprintstatements.h"
#include "money/statements/register.h"
#include "platform/jet/sql/error.h"
#include "platform/os/folders.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/printers.h"
#include "platform/ui/windowregistry.h"
#include "reports/documents/statements.h"
#include "students/imodstudents.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "support/textfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPdfDocument>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

namespace {

const QString PdfPrinter = QStringLiteral("Statements PDF");

class PrintStatements : public StatementTest
{
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        money::RegisterStatementPrinting();
        pdf = dir.file(QStringLiteral("statements.pdf"));
        ui::Printers::addPdfPrinter(PdfPrinter, pdf);
    }
    void TearDown() override
    {
        ui::RegisterWindow(QStringLiteral("frmPrintStatements"), {});
        useraccess::UnregisterAuthorisedOperation(QStringLiteral("Print Statements"));
        ui::Printers::addPdfPrinter(PdfPrinter, {});
        StatementTest::TearDown();
    }
    frmPrintStatements *window() const
    {
        return qobject_cast<frmPrintStatements *>(ui::Forms::find(QStringLiteral("frmPrintStatements")));
    }
    frmPrintStatements *open()
    {
        auto *w = qobject_cast<frmPrintStatements *>(
            ui::LoadWindowByName(QStringLiteral("frmPrintStatements")));
        w->showForm();
        // Each print job's holder, read as soon as the job is done.
        QObject::connect(w->WebBrowser1, &ui::HtmlView::printFinished, w, [this](bool ok) {
            QPdfDocument doc;
            QString text;
            if (ok && doc.load(pdf) == QPdfDocument::Error::None)
                for (int p = 0; p < doc.pageCount(); ++p)
                    text += doc.getAllText(p).text();
            jobs << text;
        });
        return w;
    }
    static void tick(frmPrintStatements *w, const QStringList &programs)
    {
        for (int i = 0; i < w->lstPrograms->count(); ++i) {
            QListWidgetItem *item = w->lstPrograms->item(i);
            item->setCheckState(programs.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
        }
    }
    static void choosePrinter(frmPrintStatements *w, const QString &name)
    {
        w->cboPrinter->setCurrentIndex(w->cboPrinter->findText(name));
    }

    QString pdf;
    QStringList jobs;
};

TEST_F(PrintStatements, OpensWithThePrintersAndTheActivePrograms)
{
    exec(QStringLiteral("UPDATE Programs SET Inactive = -1 WHERE ProgramID = %1").arg(term2));
    const qint32 aqua = addProgram(QStringLiteral("aqua <b>&amp; 'kids'"));
    frmPrintStatements *w = open();
    EXPECT_EQ(w->caption(), "Print Statements");
    QStringList captions;
    for (QLabel *l : w->findChildren<QLabel *>())
        captions << l->text();
    for (const char *c : {"This screen will allow you to print statements for those with "
                          "outstanding accounts.",
                          "Select Printer:", "Statements to Print", "WEB BROWSER CONTROL >>"})
        EXPECT_TRUE(captions.contains(QLatin1String(c))) << c;
    EXPECT_EQ(w->chkAll->text(), "Include amounts overdue from other programs as an Opening Balance.");
    EXPECT_EQ(w->chkOwingOnly->text(), "Only print statements for students with amounts owing");
    EXPECT_TRUE(w->chkAll->isChecked());
    EXPECT_TRUE(w->chkOwingOnly->isChecked());
    EXPECT_EQ(w->Command1->text(), "Print Now");
    EXPECT_EQ(w->cmdClose->text(), "Cancel");

    QStringList printers;
    for (int i = 0; i < w->cboPrinter->count(); ++i)
        printers << w->cboPrinter->itemText(i);
    EXPECT_EQ(printers, ui::Printers::names());
    EXPECT_TRUE(printers.contains(PdfPrinter));
    EXPECT_FALSE(w->cboPrinter->isEditable());
    // The system's default printer is chosen; none when the system names none.
    EXPECT_EQ(w->cboPrinter->currentText(), imodPrint::GetDefaultPrinterName());

    // The active programs, sorted without regard to case, none ticked.
    QStringList programs;
    for (int i = 0; i < w->lstPrograms->count(); ++i) {
        programs << w->lstPrograms->item(i)->text();
        EXPECT_EQ(w->lstPrograms->item(i)->checkState(), Qt::Unchecked);
    }
    EXPECT_EQ(programs, (QStringList{"aqua <b>&amp; 'kids'", "Term 1"}));
    // Each entry carries its program's key, which the print takes.
    EXPECT_EQ(core::listItemData(w->lstPrograms, 0), aqua);
    EXPECT_EQ(core::listItemData(w->lstPrograms, 1), term1);
    EXPECT_EQ(ovix::test::UnlabelledBoxes(w).join(", ").toStdString(), "");
    ovix::test::saveScreenshot(w, QStringLiteral("frmPrintStatements"));
    w->cmdClose_Click();
    EXPECT_EQ(window(), nullptr);
}

// A program list that cannot be read says so in three lines; the window still opens.
TEST_F(PrintStatements, AProgramListThatFailsSaysSo)
{
    runSqlite("ALTER TABLE Programs RENAME TO ProgramsGone");
    script->answer(ui::vbOK);
    frmPrintStatements *w = open();
    ASSERT_EQ(script->shown().size(), 1);
    const auto &box = script->shown()[0];
    EXPECT_EQ(box.title, "Error loading program list");
    EXPECT_EQ(box.icon, ui::vbExclamation);
    const QStringList lines = box.text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << box.text.toStdString();
    EXPECT_EQ(lines[0], "There was an error when loading the program list.");
    EXPECT_TRUE(lines[1].startsWith("Err#" + QString::number(jet::err::NoSuchTable) + " - "))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QLatin1Char('.')));
    EXPECT_EQ(lines[2], "The list of programs may not display correctly.");
    EXPECT_EQ(w->lstPrograms->count(), 0);
    EXPECT_TRUE(w->chkAll->isChecked());
    runSqlite("ALTER TABLE ProgramsGone RENAME TO Programs");
}

// A run on the PDF printer: one job per statement and their count; a run that finds
// nobody tells 0.
TEST_F(PrintStatements, PrintsTheTickedProgramsOnThePrinterChosen)
{
    const struct
    {
        const char *what;
        QStringList programs;
        bool opening, owingOnly;
        int printed;
    } cases[] = {
        {"both boxes", {"Term 1", "Term 2"}, true, true,
         int(mReports::StatementDebtors({term1, term2}, true).size())},
        {"everyone of term 1", {"Term 1"}, false, false, 2},
        // A program named with a quote and markup, without rows.
        {"nobody", {"Swim 'n' <b>Fun</b> #1;"}, true, true, 0},
    };
    addProgram(QStringLiteral("Swim 'n' <b>Fun</b> #1;"));
    ASSERT_GT(cases[0].printed, 0);
    const QString defaultBefore = ui::Printers::defaultName();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        jobs.clear();
        frmPrintStatements *w = open();
        tick(w, c.programs);
        choosePrinter(w, PdfPrinter);
        w->chkAll->setChecked(c.opening);
        w->chkOwingOnly->setChecked(c.owingOnly);
        script->answer(ui::vbOK);
        w->Command1->click();
        flush();
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].title, "Success!");
        EXPECT_EQ(script->shown()[0].icon, ui::vbInformation);
        EXPECT_EQ(script->shown()[0].text,
                  QStringLiteral("The statement printing has completed successfully.\nThere were "
                                 "%1 statements created.")
                      .arg(c.printed));
        EXPECT_EQ(jobs.size(), c.printed);
        for (const QString &job : jobs)
            EXPECT_TRUE(job.contains("STATEMENT")) << job.toStdString();
        EXPECT_EQ(window(), nullptr);
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
    // The desktop's default printer was never changed.
    EXPECT_EQ(ui::Printers::defaultName(), defaultBefore);
}

// One run at a time, the window's long action: "Print Now" pressed again while a page
// loads (clicked, by Enter, by name) and the window put away by its name (as a report
// puts away a window of its own) print each statement once and tell the count once; the
// jobs are read back from the PDF printer. "Cancel" stays on: it, or closing the window,
// stops the run at once; "Print Now" pressed after it and the window opened again from
// the menu start nothing; the jobs done stay done, no box, no page left behind, and the
// window, kept while the run ends, goes after it.
TEST_F(PrintStatements, ARunIsStartedOnceAndStopsWhenClosed)
{
    const int debtors = int(mReports::StatementDebtors({term1}, false).size());
    ASSERT_EQ(debtors, 2);
    enum class During { PressAgain, Close, Cancel };
    const struct
    {
        const char *what;
        During during;
        int atLoad; // the page whose load starts it
        int printed;
    } cases[] = {
        {"pressed again on every page", During::PressAgain, 0, debtors},
        {"closed on the second page", During::Close, 2, 1},
        {"cancelled on the first page", During::Cancel, 1, 0},
        {"cancelled on the second page", During::Cancel, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        jobs.clear();
        frmPrintStatements *w = open();
        const QPointer<frmPrintStatements> alive(w);
        tick(w, {QStringLiteral("Term 1")});
        choosePrinter(w, PdfPrinter);
        w->chkAll->setChecked(false);
        w->chkOwingOnly->setChecked(false);
        const auto pressAgain = [w] {
            QTest::mouseClick(w->Command1, Qt::LeftButton);
            QTest::keyClick(w->Command1, Qt::Key_Return);
            w->Command1_Click();
        };
        int loads = 0;
        QElapsedTimer sinceStop; // from the stop asked
        const QMetaObject::Connection during =
            QObject::connect(w->WebBrowser1->webView(), &QWebEngineView::loadStarted, w, [&] {
                ++loads;
                EXPECT_TRUE(w->isPrinting());
                EXPECT_FALSE(w->Command1->isEnabled());
                EXPECT_TRUE(w->cmdClose->isEnabled());
                if (c.during == During::PressAgain) {
                    pressAgain();
                    EXPECT_EQ(ui::Forms::unloadByName(QStringLiteral("frmPrintStatements")), 0);
                } else if (loads == c.atLoad) {
                    if (c.during == During::Close)
                        w->close();
                    else
                        QTest::mouseClick(w->cmdClose, Qt::LeftButton);
                    sinceStop.start();
                    pressAgain();
                    EXPECT_EQ(ui::LoadWindowByName(QStringLiteral("frmPrintStatements")), w);
                    w->showForm();
                    EXPECT_TRUE(alive) << "the window went while its run was on";
                }
            });
        if (c.during == During::PressAgain)
            script->answer(ui::vbOK);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        // The stop ends the wait for the page in hand, not the 30 s a page may take to load:
        // counted from the stop, not from the pages loaded and printed before it, which a busy
        // machine may take as long over.
        if (c.during != During::PressAgain) {
            EXPECT_TRUE(sinceStop.isValid()) << "no stop came";
            EXPECT_LT(sinceStop.isValid() ? sinceStop.elapsed() : 0, 28'000);
        }
        if (alive)
            QObject::disconnect(during);
        flush();

        ASSERT_EQ(jobs.size(), c.printed);
        QStringList holders;
        for (const QString &job : jobs)
            for (const QString &holder : {QStringLiteral("Ann & Bob Lee"), QStringLiteral("Cy Ho")})
                if (job.contains(holder))
                    holders << holder;
        EXPECT_EQ(holders.size(), c.printed);
        EXPECT_EQ(holders.removeDuplicates(), 0);
        if (c.during == During::PressAgain) {
            ASSERT_EQ(script->shown().size(), 1);
            EXPECT_EQ(script->shown()[0].text,
                      QStringLiteral("The statement printing has completed successfully.\nThere "
                                     "were %1 statements created.")
                          .arg(debtors));
        } else {
            EXPECT_TRUE(script->shown().isEmpty()) << script->shown()[0].text.toStdString();
            EXPECT_LE(loads, c.atLoad);
        }
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(window(), nullptr);
        EXPECT_FALSE(ui::Hourglass::isShown());
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("temp*.htm")}).isEmpty());
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

// "Save as PDF…" asks once for a folder, not once a statement, and writes each statement
// there under its holder's name made safe for a file; a cancelled folder prints nothing,
// says so and keeps the window.
TEST_F(PrintStatements, SavedAsPdfAsksOnceForAFolder)
{
    runSqlite(QStringLiteral("UPDATE Students SET [Last Name] = 'Ho/Tan' || char(10) || 'X' "
                             "WHERE StudentID = %1")
                  .arg(cy)
                  .toUtf8());
    ovix::test::Restore restore;
    const QString documents = dir.file(QStringLiteral("Documents"));
    restore.undo(
        [before = os::Folders::setDocuments(documents)] { os::Folders::setDocuments(before); });
    const QString folder = dir.file(QStringLiteral("Statements"));
    ASSERT_TRUE(QDir().mkpath(folder));
    frmPrintStatements *w = open();
    tick(w, {QStringLiteral("Term 1")});
    choosePrinter(w, ui::Printers::saveAsPdfName());
    w->chkAll->setChecked(false);
    w->chkOwingOnly->setChecked(false);

    script->folder(QString()).answer(ui::vbOK);
    w->Command1->click();
    flush();
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[0].kind, ui::DialogKind::Folder);
    EXPECT_EQ(script->shown()[0].initial, documents);
    EXPECT_EQ(script->shown()[1].text, QStringLiteral("No statements were printed: no folder was "
                                                      "chosen for their PDF files."));
    EXPECT_EQ(script->shown()[1].title, QStringLiteral("Print Statements"));
    EXPECT_EQ(window(), w);
    EXPECT_TRUE(jobs.isEmpty());

    script->folder(folder).answer(ui::vbOK);
    w->Command1->click();
    flush();
    ASSERT_EQ(script->shown().size(), 4);
    EXPECT_EQ(script->shown()[2].kind, ui::DialogKind::Folder);
    EXPECT_EQ(script->shown()[3].text,
              QStringLiteral("The statement printing has completed successfully.\nThere were 2 "
                             "statements created."));
    const QMap<QString, QString> files = {
        {QStringLiteral("Lee, Ann (SID#%1).pdf").arg(contact), QStringLiteral("Ann & Bob Lee")},
        {QStringLiteral("Ho-Tan X, Cy (SID#%1).pdf").arg(cy), QStringLiteral("Cy Ho")},
    };
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList(files.keys()));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QPdfDocument doc;
        ASSERT_EQ(doc.load(folder + "/" + it.key()), QPdfDocument::Error::None)
            << it.key().toStdString();
        QString text;
        for (int p = 0; p < doc.pageCount(); ++p)
            text += doc.getAllText(p).text();
        EXPECT_TRUE(text.contains(it.value())) << it.key().toStdString();
    }
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(script->pending(), 0);
}

// Runs that cannot start or that fail: a box saying why, nothing printed, the window open.
TEST_F(PrintStatements, RefusedAndFailingRunsKeepTheWindow)
{
    const struct
    {
        const char *what;
        QStringList programs;
        bool printer;
        const char *sql; // breaks the file before the run
        const char *text;
    } cases[] = {
        {"no program ticked", {}, true, "", "Please tick the programs whose statements you want to print."},
        {"no printer", {"Term 1"}, false, "", "Please choose the printer to print the statements on."},
        {"a failing batch", {"Term 1"}, true, "ALTER TABLE Payments RENAME TO PaymentsGone", "(Err#"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        frmPrintStatements *w = open();
        tick(w, c.programs);
        choosePrinter(w, c.printer ? PdfPrinter : QString());
        if (*c.sql)
            runSqlite(c.sql);
        script->answer(ui::vbOK);
        w->Command1_Click();
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].title, "Oops!");
        EXPECT_TRUE(script->shown()[0].text.contains(QLatin1String(c.text)))
            << script->shown()[0].text.toStdString();
        EXPECT_TRUE(jobs.isEmpty());
        EXPECT_EQ(window(), w);
        if (*c.sql)
            runSqlite("ALTER TABLE PaymentsGone RENAME TO Payments");
        w->unload();
        flush();
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

// A statement that cannot be written stops the run part way: the box names it and says how
// many statements were created before it, which stay.
TEST_F(PrintStatements, ARunStoppedPartWayTellsHowManyWereCreated)
{
    const QString folder = dir.file(QStringLiteral("Statements"));
    const QList<qint32> debtors = mReports::StatementDebtors({term1}, false);
    ASSERT_EQ(debtors.size(), 2);
    // A folder where the second holder's file would go.
    ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(
        mReports::StatementPdfName(imodStudents::GetAccountHolderID(debtors[1])))));
    frmPrintStatements *w = open();
    tick(w, {QStringLiteral("Term 1")});
    choosePrinter(w, ui::Printers::saveAsPdfName());
    w->chkAll->setChecked(false);
    w->chkOwingOnly->setChecked(false);
    script->folder(folder).answer(ui::vbOK);
    w->Command1->click();
    flush();
    ASSERT_EQ(script->shown().size(), 2);
    const ui::ShownDialog &told = script->shown()[1];
    EXPECT_EQ(told.title, QStringLiteral("Oops!"));
    EXPECT_TRUE(told.text.contains(QStringLiteral(") could not be printed. (Err#")))
        << qPrintable(told.text);
    EXPECT_TRUE(told.text.endsWith(
        QStringLiteral("\r\n1 statement was created before it, the others were not.")))
        << qPrintable(told.text);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(window(), w);
}

// The operation of the authorisation window shows the window to a user holding the
// right by name, and refuses one without it.
TEST_F(PrintStatements, TheOperationNeedsTheRight)
{
    const auto *op = useraccess::FindAuthorisedOperation(QStringLiteral("Print Statements"));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->check, useraccess::PermissionCheck::ByName);
    EXPECT_EQ(op->index, Global::PermissionIndex(QStringLiteral("PrintStatements")));
    EXPECT_EQ(op->index, 57);
    useraccess::Services services;
    services.loadWindow = [](const QString &name) { return ui::LoadWindowByName(name); };
    useraccess::Install(services);
    for (const int right : {0, 1}) {
        SCOPED_TRACE(right);
        exec(QStringLiteral("UPDATE Users SET PrintStatements = %1 WHERE UserID = 'i'").arg(right));
        if (!right)
            script->answer(ui::vbOK);
        useraccess::AuthorisationRequest request;
        request.strMode = QStringLiteral("Print Statements");
        request.userId = QStringLiteral("i");
        useraccess::RunAuthorisedOperation(request);
        EXPECT_EQ(window() != nullptr, bool(right));
        // The refusal's "Access Denied"; nothing for the holder of the right.
        ASSERT_EQ(script->shown().size(), right ? 0 : 1);
        if (!right) {
            EXPECT_EQ(script->shown()[0].title, "Access Denied");
        }
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
    useraccess::Install({});
}

} // namespace
