// The report viewer: its title, opening and saving reports, printing to a PDF printer,
// e-mailing a report, and the file it owns.
#include "core/centresettings.h"
#include "core/emailwindow.h"
#include "platform/os/datafileguard.h"
#include "platform/os/systemlibrary.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/longaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/pdfmerge.h"
#include "platform/ui/printers.h"
#include "platform/ui/windowregistry.h"
#include "reports/viewer/frmreportviewer.h"
#include "support/filelocks.h"
#include "support/filesizelimit.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "support/tempdir.h"
#include "support/webwait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Stands in for the e-mail window: the three boxes the viewer fills.
class EmailStandIn : public ui::Form
{
public:
    EmailStandIn()
    {
        setObjectName(QStringLiteral("frmEmail"));
        setMdiChild(false);
        txtAttach = new QLineEdit(this);
        txtAttach->setObjectName(QStringLiteral("txtAttach"));
        txtSubject = new QLineEdit(this);
        txtSubject->setObjectName(QStringLiteral("txtSubject"));
        txtMsg = new QPlainTextEdit(this);
        txtMsg->setObjectName(QStringLiteral("txtMsg"));
    }
    QLineEdit *txtAttach;
    QLineEdit *txtSubject;
    QPlainTextEdit *txtMsg;
};

class Viewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::CentreSettings().setDataFilesDirectory(dir.path());
        script = std::make_unique<ui::DialogScript>();
    }
    void TearDown() override
    {
        ui::Forms::unloadAll(ui::CloseReason::Code);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        script.reset();
        ui::RegisterWindow(QStringLiteral("frmEmail"), {});
        ui::RegisterWindow(core::EmailWindowShared, {});
        ui::Printers::addPdfPrinter(QStringLiteral("Test PDF"), {});
        Global::CentreSettings().setDataFilesDirectory({});
    }
    // Hands a report over and waits until it shows.
    frmReportViewer *show(const QString &name, const QByteArray &html)
    {
        const QString path = dir.write(name, html);
        mReports::ShowReportFile(path);
        auto *v =
            qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
        waitLoaded(v);
        return v;
    }
    static void waitLoaded(frmReportViewer *v)
    {
        QSignalSpy loaded(v->brw, &ui::HtmlView::loadFinished);
        ASSERT_TRUE(loaded.wait(ovix::test::WebEngineWaitMs));
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ovix::test::TempDir dir;
    std::unique_ptr<ui::DialogScript> script;
};

const QByteArray Tentative =
    "<html><head><title>Tentative &lt;b&gt; Bookings</title></head><body>Rows</body></html>";

// The title: the viewer's own until a page shows, then the page's title as plain text;
// a page without one leaves it empty.
TEST_F(Viewer, TheTitleIsThePagesOwn)
{
    auto *empty = ui::Forms::shared<frmReportViewer>();
    EXPECT_EQ(empty->caption(), QStringLiteral("Report Viewer"));
    EXPECT_EQ(empty->lblTitle->text(), QStringLiteral("Ovixian Report Viewer"));
    const struct
    {
        const char *button;
        QPushButton *control;
    } buttons[] = {{"Print this Report", empty->cmdPrint},
                   {"Save this Report", empty->cmdSave},
                   {"Open a Saved Report", empty->cmdOpen},
                   {"Email this Report", empty->cmdEmail}};
    for (const auto &b : buttons)
        EXPECT_EQ(b.control->text(), QLatin1String(b.button));
    EXPECT_FALSE(empty->cmdEmail->isEnabled()); // no e-mail window yet

    frmReportViewer *v = show(QStringLiteral("tempa1a1a1a1.htm"), Tentative);
    EXPECT_EQ(v->lblTitle->text(), QStringLiteral("Tentative <b> Bookings"));
    EXPECT_EQ(v->lblTitle->textFormat(), Qt::PlainText);
    ovix::test::saveScreenshot(v, QStringLiteral("report-viewer"));
    show(QStringLiteral("tempb2b2b2b2.htm"), "<html><body>No title</body></html>");
    EXPECT_EQ(v->lblTitle->text(), QString());
}

// Open: a saved report shows and is what Save copies; the file the viewer owns stays
// its own and goes when it closes. OpenMe cancelled closes the viewer.
TEST_F(Viewer, OpeningAndSavingReports)
{
    frmReportViewer *v = show(QStringLiteral("tempc3c3c3c3.htm"), Tentative);
    const QString owned = v->TempFile();
    const QString saved =
        dir.write(QStringLiteral("saved.htm"),
                  "<html><head><title>Saved</title></head><body>Old</body></html>");
    script->openFile(saved);
    v->cmdOpen->click();
    waitLoaded(v);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Select the Report to Open..."));
    EXPECT_EQ(script->shown()[0].filter, QStringLiteral("HTML Files (*.htm)|*.htm"));
    EXPECT_EQ(v->lblTitle->text(), QStringLiteral("Saved"));
    EXPECT_EQ(v->TempFile(), owned);

    // Save proposes the title and copies the opened file, over one already there.
    const QString copy = dir.write(QStringLiteral("copy.htm"), "old copy");
    script->saveFile(copy);
    v->cmdSave->click();
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[1].title, QStringLiteral("Save Report As"));
    EXPECT_EQ(script->shown()[1].filter, QStringLiteral("HTML Files (*.htm)|*.htm"));
    EXPECT_EQ(script->shown()[1].initial, QStringLiteral("Saved"));
    EXPECT_EQ(read(copy), read(saved));

    // Cancelled: nothing.
    script->saveFile(QString());
    v->cmdSave->click();
    ASSERT_EQ(script->shown().size(), 3);
    // A save that fails says so with the number, then the folder or the file with the
    // system's reason; a copy already there stays.
    const QString missing = dir.file(QStringLiteral("missing"));
    const struct
    {
        const char *what;
        QString target;
        rlim_t limit;
        QString told;
    } failures[] = {
        {"into a folder that is not there", missing + QStringLiteral("/report.htm"), RLIM_INFINITY,
         QStringLiteral("(Err#76)\r\nPath not found: there is no folder '%1' (No such file or "
                        "directory)")
             .arg(missing)},
        {"over a copy, on a disk that fills", copy, 10,
         QStringLiteral("(Err#75)\r\nPath/File access error: '%1' could not be written (File too "
                        "large)")
             .arg(copy)},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.what);
        script->saveFile(f.target).answer(ui::vbOK);
        {
            std::optional<ovix::test::FileSizeLimit> disk;
            if (f.limit != RLIM_INFINITY)
                disk.emplace(f.limit);
            v->cmdSave->click();
        }
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("An error occurred while saving the file. The file might not "
                                 "have been saved correctly. ") +
                      f.told);
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
        EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
    }
    EXPECT_EQ(read(copy), read(saved));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("copy.htm*")}, QDir::Files),
              QStringList{QStringLiteral("copy.htm")});

    v->unload();
    EXPECT_FALSE(QFile::exists(owned));
    EXPECT_TRUE(QFile::exists(saved));

    // Opened from the menu and cancelled: gone again, nothing deleted.
    auto *again = ui::Forms::shared<frmReportViewer>();
    again->showForm();
    script->openFile(QString());
    again->OpenMe();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmReportViewer")), nullptr);
    EXPECT_TRUE(QFile::exists(saved));

    // An empty viewer has nothing to save.
    auto *none = ui::Forms::shared<frmReportViewer>();
    script->saveFile(copy).answer(ui::vbOK);
    none->cmdSave->click();
    EXPECT_TRUE(script->shown().last().text.endsWith(QStringLiteral("(Err#53)\r\nFile not found")));
    EXPECT_EQ(script->pending(), 0);
}

// A title with a "/" is proposed whole as one file's name: the save dialog would take
// what precedes the "/" for a folder and propose only the rest ("Statement").
TEST_F(Viewer, SaveProposesATitleWithASlashAsOneName)
{
    frmReportViewer *v = show(
        QStringLiteral("tempd4d4d4d4.htm"),
        "<html><head><title>Invoice / Statement</title></head><body>Rows</body></html>");
    ASSERT_EQ(v->lblTitle->text(), QStringLiteral("Invoice / Statement"));
    script->saveFile(QString());
    v->cmdSave->click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].initial, QStringLiteral("Invoice - Statement"));
    EXPECT_EQ(v->lblTitle->text(), QStringLiteral("Invoice / Statement"));
}

// Printing: the printer is chosen in the dialog service; a PDF printer writes the pages,
// whose text reads back; "Save as PDF…" asks for the file; a printer that is not there
// is reported.
TEST_F(Viewer, PrintsToAPdfPrinter)
{
    QByteArray html = "<html><head><title>Class List</title></head><body>";
    for (int i = 1; i <= 120; ++i)
        html += "<p>Swimmer " + QByteArray::number(i) + " O'Neil &amp; Co</p>";
    frmReportViewer *v = show(QStringLiteral("tempd4d4d4d4.htm"), html + "</body></html>");
    const QString pdf = dir.file(QStringLiteral("printed.pdf"));
    ui::Printers::addPdfPrinter(QStringLiteral("Test PDF"), pdf);
    EXPECT_TRUE(ui::Printers::names().contains(QStringLiteral("Test PDF")));
    EXPECT_EQ(ui::Printers::names().last(), QStringLiteral("Save as PDF\u2026"));

    for (const bool askForFile : {false, true}) {
        const QString target = askForFile ? dir.file(QStringLiteral("asked.pdf")) : pdf;
        QSignalSpy printed(v->brw, &ui::HtmlView::printFinished);
        script->printer(askForFile ? ui::Printers::saveAsPdfName() : QStringLiteral("Test PDF"));
        if (askForFile)
            script->saveFile(target);
        v->cmdPrint->click();
        ASSERT_TRUE(printed.wait(ovix::test::WebEngineWaitMs)) << askForFile;
        EXPECT_TRUE(printed.first().first().toBool());
        QPdfDocument doc;
        ASSERT_EQ(doc.load(target), QPdfDocument::Error::None) << askForFile;
        EXPECT_GE(doc.pageCount(), 2);
        QString text;
        for (int p = 0; p < doc.pageCount(); ++p)
            text += doc.getAllText(p).text() + QLatin1Char('\n');
        EXPECT_TRUE(text.contains(QStringLiteral("Swimmer 1 O'Neil & Co")));
        EXPECT_TRUE(text.contains(QStringLiteral("Swimmer 120 O'Neil & Co")));
        if (askForFile) {
            EXPECT_EQ(script->shown().last().title, QStringLiteral("Save as PDF"));
            EXPECT_EQ(script->shown().last().filter, QStringLiteral("PDF Files (*.pdf)|*.pdf"));
        }
    }
    // The file chooser cancelled, or the printer dialog: nothing printed, nothing said.
    QSignalSpy printed(v->brw, &ui::HtmlView::printFinished);
    script->printer(ui::Printers::saveAsPdfName()).saveFile(QString());
    v->cmdPrint->click();
    script->printer(QString());
    v->cmdPrint->click();
    EXPECT_EQ(printed.count(), 0);

    // A printer that is not installed.
    script->printer(QStringLiteral("Office Laser")).answer(ui::vbOK);
    v->cmdPrint->click();
    const QString number = QPrinterInfo::availablePrinterNames().isEmpty() ? QStringLiteral("484")
                                                                           : QStringLiteral("482");
    EXPECT_TRUE(script->shown().last().text.endsWith(QStringLiteral("(Err#") + number + ")"))
        << qPrintable(script->shown().last().text);
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_EQ(script->pending(), 0);
}

// The data file in use is neither a report's PDF nor where a report is saved, nor a report
// to open: each is refused with its message, without the file being opened, so that a lock
// the program holds on it stays, as another process sees it.
TEST_F(Viewer, TheDataFileInUseIsNeverAReportsFile)
{
    frmReportViewer *v = show(QStringLiteral("tempf6f6f6f6.htm"),
                              "<html><head><title>Class List</title></head><body>Rows</body></html>");
    const QUrl shown = v->brw->url();
    static QString data;
    data = dir.write(QStringLiteral("swim.mdb"), "the data file");
    const os::OpenDataFileProbe saved = os::setOpenDataFileProbe([] { return data; });
    const auto putBack = qScopeGuard([&] { os::setOpenDataFileProbe(saved); });
    // The lock a transaction holds.
    const ovix::test::HeldWriteLock lock(data);
    ASSERT_TRUE(lock.held());

    ui::Printers::addPdfPrinter(QStringLiteral("Test PDF"), data);
    const struct
    {
        const char *what;
        std::function<void()> run;
    } paths[] = {
        {"printed to it",
         [&] {
             // Refused as the printer is made: no print begins.
             QSignalSpy printed(v->brw, &ui::HtmlView::printFinished);
             script->printer(QStringLiteral("Test PDF")).answer(ui::vbOK);
             v->cmdPrint->click();
             EXPECT_TRUE(printed.isEmpty());
             EXPECT_FALSE(ui::LongAction::isRunning(v));
         }},
        {"saved to it",
         [&] {
             script->saveFile(data).answer(ui::vbOK);
             v->cmdSave->click();
         }},
        {"opened",
         [&] {
             script->openFile(data).answer(ui::vbOK);
             v->cmdOpen->click();
         }},
    };
    for (const auto &p : paths) {
        SCOPED_TRACE(p.what);
        p.run();
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().text,
                  "The file at " + data + " is the data file in use. Please choose another file.");
        EXPECT_TRUE(ovix::test::LockedForAnotherProcess(data));
        EXPECT_EQ(script->pending(), 0);
    }
    EXPECT_EQ(v->brw->url(), shown);
    EXPECT_EQ(read(data), "the data file");
}

// A print whose PDF file cannot be written (its folder is a file, which stops root
// too) says so, chosen as a PDF printer or through "Save as PDF…", and the viewer prints
// again.
TEST_F(Viewer, APrintThatFailsSaysSo)
{
    frmReportViewer *v = show(QStringLiteral("tempe5e5e5e5.htm"),
                              "<html><head><title>Class List</title></head><body>Rows</body></html>");
    const QString target = dir.write(QStringLiteral("afile"), "not a folder") +
                           QStringLiteral("/printed.pdf");
    ui::Printers::addPdfPrinter(QStringLiteral("Test PDF"), target);
    for (const bool askForFile : {false, true}) {
        SCOPED_TRACE(askForFile);
        QSignalSpy printed(v->brw, &ui::HtmlView::printFinished);
        script->printer(askForFile ? ui::Printers::saveAsPdfName() : QStringLiteral("Test PDF"));
        if (askForFile)
            script->saveFile(target);
        script->answer(ui::vbOK);
        v->cmdPrint->click();
        // Refused before anything is printed: the print has ended when the click returns.
        ASSERT_EQ(printed.size(), 1);
        EXPECT_FALSE(printed.first().first().toBool());
        EXPECT_TRUE(v->cmdPrint->isEnabled());
        EXPECT_FALSE(ui::LongAction::isRunning(v));
        EXPECT_FALSE(QFileInfo::exists(target));
        ASSERT_FALSE(script->shown().isEmpty());
        const ui::ShownDialog &box = script->shown().last();
        EXPECT_EQ(box.text, QStringLiteral("The report could not be printed to ") + target + ".");
        EXPECT_EQ(box.title, QStringLiteral("Oops!"));
        EXPECT_EQ(box.icon, ui::vbExclamation);
        EXPECT_EQ(script->pending(), 0);
    }
    // A page in parts, printed in pieces, when the library that joins the pieces cannot be
    // loaded: the print fails, nothing is written, and the message says why.
    const qint64 limit = ui::HtmlView::partLimit();
    ui::HtmlView::setPartLimit(4000);
    const auto restore = qScopeGuard([limit] { ui::HtmlView::setPartLimit(limit); });
    QByteArray rows = "<html><head><title>Payment List</title></head><body><table>";
    for (int i = 1; i <= 200; ++i)
        rows += "<tr><td>Payer " + QByteArray::number(i) + "</td></tr>\r\n";
    frmReportViewer *inParts =
        show(QStringLiteral("tempe6e6e6e6.htm"), rows + "</table></body></html>");
    ASSERT_GT(inParts->brw->partCount(), 1);
    const QString printed = dir.file(QStringLiteral("printed.pdf"));
    ui::Printers::addPdfPrinter(QStringLiteral("Joined PDF"), printed);
    const os::SystemLibrary::Override missing(ui::PdfLibrary(), "libovixian-none.so.29");
    QSignalSpy finished(inParts->brw, &ui::HtmlView::printFinished);
    script->printer(QStringLiteral("Joined PDF")).answer(ui::vbOK);
    inParts->cmdPrint->click();
    ASSERT_TRUE(finished.wait(ovix::test::WebEngineWaitMs));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_FALSE(QFileInfo::exists(printed));
    ASSERT_FALSE(script->shown().isEmpty());
    const QString text = script->shown().last().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The report could not be printed to ") + printed +
                                ".\r\nPDF files cannot be joined: the library that joins them "
                                "(libovixian-none.so.29) could not be loaded.\r\n"))
        << text.toStdString();
    EXPECT_EQ(script->pending(), 0);
}

// A page over the part limit shows in parts, one at a time, and pages through them;
// Print, Save and E-mail take the whole report.
TEST_F(Viewer, APageOverThePartLimitShowsInPartsAndPrintsWhole)
{
    const qint64 limit = ui::HtmlView::partLimit();
    ui::HtmlView::setPartLimit(4000);
    struct Restore
    {
        qint64 limit;
        ~Restore() { ui::HtmlView::setPartLimit(limit); }
    } restore{limit};

    QByteArray html = "\xEF\xBB\xBF<html>\r\n<head>\r\n<title>Payment List</title>\r\n</head>\r\n"
                      "<body>\r\n<font face='Arial'>\r\n<font size='2'><br><br>\r\n"
                      "<table border='1' width='710' align='center'>\r\n";
    for (int i = 1; i <= 600; ++i)
        html += "<tr>\r\n<td><font size='2'>Payer " + QByteArray::number(i) +
                " O'Neil &amp; Co&nbsp;</font></td>\r\n</tr>\r\n";
    html += "</table>\r\n</font><font size='1'>Printed by Ovixian.</font></font>\r\n</body>\r\n"
            "</html>\r\n";
    frmReportViewer *v = show(QStringLiteral("tempf6f6f6f6.htm"), html);
    const int parts = v->brw->partCount();
    ASSERT_GT(parts, 2);
    EXPECT_EQ(v->lblTitle->text(), QStringLiteral("Payment List"));
    EXPECT_EQ(v->brw->url(), QUrl::fromLocalFile(QFileInfo(v->TempFile()).absoluteFilePath()));
    auto *bar = v->brw->findChild<QLabel *>();
    ASSERT_NE(bar, nullptr);
    const auto pageText = [v] {
        QString text;
        bool done = false;
        v->brw->webView()->page()->toPlainText([&](const QString &t) {
            text = t;
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return text;
    };
    EXPECT_EQ(bar->text(), QStringLiteral("Page 1 of %1").arg(parts));
    QString text = pageText();
    EXPECT_TRUE(text.contains(QStringLiteral("Payer 1 O'Neil & Co"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Payer 600 ")));
    // The bar's Last reaches the last part in one step, First the first, and a number
    // typed into the box (Enter) that part.
    const auto button = [v](const char *name) {
        for (QPushButton *b : v->brw->findChildren<QPushButton *>())
            if (b->accessibleName() == QLatin1String(name))
                return b;
        return static_cast<QPushButton *>(nullptr);
    };
    auto *goTo = v->brw->findChild<QLineEdit *>();
    ASSERT_TRUE(button("Last page") && button("First page") && goTo);
    EXPECT_EQ(goTo->accessibleName(), QStringLiteral("Go to page"));
    EXPECT_FALSE(button("First page")->isEnabled());
    EXPECT_EQ(goTo->text(), QStringLiteral("1"));
    // The user clicks into the box first: Enter goes to the window's focus.
    goTo->setFocus();
    goTo->selectAll();
    QTest::keyClicks(goTo, QString::number(parts - 1));
    EXPECT_EQ(v->brw->currentPart(), 0);
    QTest::keyClick(goTo, Qt::Key_Return);
    EXPECT_EQ(v->brw->currentPart(), parts - 2);
    waitLoaded(v);
    button("First page")->click();
    EXPECT_EQ(v->brw->currentPart(), 0);
    EXPECT_EQ(goTo->text(), QStringLiteral("1"));
    waitLoaded(v);
    button("Last page")->click();
    waitLoaded(v);
    EXPECT_EQ(v->brw->currentPart(), parts - 1);
    EXPECT_FALSE(button("Last page")->isEnabled());
    EXPECT_EQ(bar->text(), QStringLiteral("Page %1 of %1").arg(parts));
    // Any whole number typed goes: past the last part to the last, below 1 to the first,
    // and the bar says which part shows. Text that is no number is told and moves nothing.
    struct Typed
    {
        QString text;
        int part;
        bool told;
    };
    const Typed typed[] = {{QStringLiteral("999999"), parts - 1, false},
                           {QStringLiteral("0"), 0, false},
                           {QStringLiteral("2"), 1, false},
                           {QStringLiteral("-1"), 0, false},
                           {QStringLiteral("99999999999999999999"), parts - 1, false},
                           {QStringLiteral(" 3 "), 2, false},
                           {QStringLiteral("two"), 2, true},
                           {QString(), 2, true},
                           {QStringLiteral("1.5"), 2, true}};
    for (const Typed &t : typed) {
        const int before = v->brw->currentPart();
        const qsizetype boxes = script->shown().size();
        if (t.told)
            script->answer(ui::vbOK);
        goTo->setFocus();
        goTo->selectAll();
        QTest::keyClick(goTo, Qt::Key_Delete);
        QTest::keyClicks(goTo, t.text);
        EXPECT_EQ(goTo->text(), t.text) << "every key is taken";
        QTest::keyClick(goTo, Qt::Key_Return);
        EXPECT_EQ(v->brw->currentPart(), t.part) << qPrintable(t.text);
        EXPECT_EQ(bar->text(), QStringLiteral("Page %1 of %2").arg(t.part + 1).arg(parts));
        EXPECT_EQ(goTo->text(), QString::number(t.part + 1));
        ASSERT_EQ(script->shown().size(), boxes + (t.told ? 1 : 0)) << qPrintable(t.text);
        if (t.told) {
            EXPECT_EQ(script->shown().last().text,
                      QStringLiteral("\"%1\" is not a page number. Type a number from 1 to %2.")
                          .arg(t.text.trimmed())
                          .arg(parts));
        }
        if (t.part != before)
            waitLoaded(v);
    }
    button("Last page")->click();
    waitLoaded(v);
    text = pageText();
    EXPECT_TRUE(text.contains(QStringLiteral("Payer 600 O'Neil & Co")));
    EXPECT_TRUE(text.contains(QStringLiteral("Printed by Ovixian.")));
    EXPECT_FALSE(text.contains(QStringLiteral("Payer 1 ")));
    ovix::test::saveScreenshot(v, QStringLiteral("report-viewer-parts"));

    // Printed to a PDF printer (in pieces put together): every row, in order.
    const QString pdf = dir.file(QStringLiteral("whole.pdf"));
    ui::Printers::addPdfPrinter(QStringLiteral("Test PDF"), pdf);
    QSignalSpy printed(v->brw, &ui::HtmlView::printFinished);
    script->printer(QStringLiteral("Test PDF"));
    v->cmdPrint->click();
    ASSERT_TRUE(printed.wait(ovix::test::WebEngineWaitMs));
    EXPECT_TRUE(printed.first().first().toBool());
    QPdfDocument doc;
    ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
    text.clear();
    for (int p = 0; p < doc.pageCount(); ++p)
        text += doc.getAllText(p).text() + QLatin1Char('\n');
    qsizetype at = 0;
    for (int i = 1; i <= 600; ++i) {
        const qsizetype found = text.indexOf(QStringLiteral("Payer %1 O'Neil & Co").arg(i), at);
        EXPECT_GE(found, at) << i;
        at = qMax(at, found);
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Printed by Ovixian.")));

    // Saved: the whole file.
    const QString copy = dir.file(QStringLiteral("saved.htm"));
    script->saveFile(copy);
    v->cmdSave->click();
    EXPECT_EQ(read(copy), html);
    QSignalSpy saved(v->brw, &ui::HtmlView::saveFinished);
    const QString viewCopy = dir.file(QStringLiteral("viewsaved.htm"));
    v->brw->save(viewCopy);
    ASSERT_TRUE(saved.count() == 1 || saved.wait(ovix::test::WebEngineWaitMs));
    EXPECT_EQ(read(viewCopy), html);

    // Parts of a page without a title: no title.
    html.replace("<title>Payment List</title>", "");
    show(QStringLiteral("temph8h8h8h8.htm"), html);
    EXPECT_GT(v->brw->partCount(), 2);
    EXPECT_EQ(v->lblTitle->text(), QString());

    // A page under the limit shows whole again.
    show(QStringLiteral("tempg7g7g7g7.htm"), Tentative);
    EXPECT_EQ(v->brw->partCount(), 1);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(script->pending(), 0);
}

// Closed while it prints, by its own close or by the main window's (which closes every
// window running a long action), at points from the press of Print to a piece printed:
// the viewer goes once the print has ended, never sooner. A page shown whole is then
// printed whole, without a word; a page printed in pieces stops before its next piece,
// writes nothing and says so.
TEST_F(Viewer, ClosedWhilePrintingEndsWithAWholePdfOrSaysTheStop)
{
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(4000);
    const auto page = [](int rows) {
        QByteArray html = "<html><head><title>Class List</title></head><body><table>";
        for (int i = 1; i <= rows; ++i)
            html += "<tr><td>Swimmer " + QByteArray::number(i) + " O'Neil</td></tr>\r\n";
        return html + "</table></body></html>";
    };
    enum class When { AtOnce, AfterEvents, PieceLoaded, PiecePrinted, ByMainWindow };
    const struct
    {
        const char *what;
        int rows;
        When when;
        bool whole;
    } cases[] = {
        {"short page, at once", 40, When::AtOnce, true},
        {"short page, after a pass of events", 40, When::AfterEvents, true},
        {"short page, by the main window", 40, When::ByMainWindow, true},
        {"in pieces, at once", 600, When::AtOnce, false},
        {"in pieces, after a pass of events", 600, When::AfterEvents, false},
        {"in pieces, once the first piece has loaded", 600, When::PieceLoaded, false},
        {"in pieces, once the first piece has printed", 600, When::PiecePrinted, false},
        {"in pieces, by the main window", 600, When::ByMainWindow, false},
    };
    const QString pdf = dir.file(QStringLiteral("printed.pdf"));
    ui::Printers::addPdfPrinter(QStringLiteral("Test PDF"), pdf);
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(pdf);
        frmReportViewer *v = show(QStringLiteral("temp%1a1b1c1.htm").arg(++n), page(c.rows));
        ASSERT_EQ(v->brw->partCount() > 1, !c.whole);
        const QPointer<frmReportViewer> viewer(v);
        ui::DialogScript row(ui::DialogScript::Mode::Record);
        row.printer(QStringLiteral("Test PDF"));
        if (!c.whole)
            row.answer(ui::vbOK);
        const auto close = [v, when = c.when] {
            if (when == When::ByMainWindow)
                EXPECT_FALSE(v->unload(ui::CloseReason::MdiForm));
            else
                v->close();
        };
        v->cmdPrint->click();
        ASSERT_TRUE(ui::LongAction::isRunning(v));
        EXPECT_FALSE(v->cmdPrint->isEnabled());
        EXPECT_FALSE(v->cmdSave->isEnabled());
        QWebEnginePage *printing = nullptr;
        for (QWebEnginePage *p : v->brw->findChildren<QWebEnginePage *>())
            if (p != v->brw->webView()->page())
                printing = p;
        if (c.when == When::PieceLoaded || c.when == When::PiecePrinted) {
            ASSERT_NE(printing, nullptr);
            auto once = std::make_shared<bool>(false);
            const auto closeOnce = [close, once] {
                if (!std::exchange(*once, true))
                    close();
            };
            if (c.when == When::PieceLoaded)
                QObject::connect(printing, &QWebEnginePage::loadFinished, v, closeOnce);
            else
                QObject::connect(printing, &QWebEnginePage::pdfPrintingFinished, v, closeOnce);
        } else {
            if (c.when == When::AfterEvents)
                QCoreApplication::processEvents();
            close();
            // Held until the print has ended.
            EXPECT_TRUE(viewer);
            EXPECT_TRUE(v->isVisible());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer; }, ovix::test::WebEngineWaitMs));
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmReportViewer")), nullptr);
        EXPECT_TRUE(row.failures().isEmpty()) << qPrintable(row.failures().join('\n'));
        EXPECT_EQ(row.pending(), 0);
        if (c.whole) {
            QPdfDocument doc;
            ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
            QString text;
            for (int p = 0; p < doc.pageCount(); ++p)
                text += doc.getAllText(p).text();
            EXPECT_TRUE(text.contains(QStringLiteral("Swimmer %1 O'Neil").arg(c.rows)));
        } else {
            EXPECT_FALSE(QFile::exists(pdf));
            ASSERT_EQ(row.shown().size(), 2);
            const ui::ShownDialog &box = row.shown().last();
            EXPECT_EQ(box.text, QStringLiteral("The print was stopped before it was finished: "
                                               "nothing was printed to ") +
                                    pdf + ".");
            EXPECT_EQ(box.title, QStringLiteral("Oops!"));
        }
    }
}

// E-mail: only while an e-mail window exists; it gets the page's path, its title as the
// subject and the message naming it.
TEST_F(Viewer, EmailsTheReportShown)
{
    ui::RegisterWindow(QStringLiteral("frmEmail"),
                       [] { return ui::Forms::shared<EmailStandIn>(); });
    ui::RegisterWindow(core::EmailWindowShared, [] { return ui::Forms::shared<EmailStandIn>(); });
    frmReportViewer *v = show(QStringLiteral("tempe5e5e5e5.htm"), Tentative);
    ASSERT_TRUE(v->cmdEmail->isEnabled());
    v->cmdEmail->click();
    auto *mail = static_cast<EmailStandIn *>(ui::Forms::find(QStringLiteral("frmEmail")));
    ASSERT_NE(mail, nullptr);
    EXPECT_TRUE(mail->isVisible());
    EXPECT_EQ(mail->txtAttach->text(), QFileInfo(v->TempFile()).absoluteFilePath());
    EXPECT_EQ(mail->txtSubject->text(), QStringLiteral("Tentative <b> Bookings"));
    EXPECT_EQ(mail->txtMsg->toPlainText(),
              QStringLiteral("Please find attached report 'Tentative <b> Bookings'."));
}

// A file it owns that cannot be deleted (here a folder of that name) is reported; the
// viewer closes all the same.
TEST_F(Viewer, SaysWhenItsFileCannotBeDeleted)
{
    const QString folder = dir.file(QStringLiteral("tempg7g7g7g7.htm"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    auto *v = ui::Forms::shared<frmReportViewer>();
    v->SetTempFile(folder);
    script->answer(ui::vbOK);
    EXPECT_TRUE(v->unload());
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("An error occurred while clearing the temporary file."));
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
    EXPECT_EQ(script->shown()[0].icon, ui::vbExclamation);
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmReportViewer")), nullptr);
}

// The page takes the keyboard focus, so that the keys scroll it.
TEST_F(Viewer, TheFocusGoesToThePage)
{
    frmReportViewer *v = show(QStringLiteral("tempf6f6f6f6.htm"), Tentative);
    QApplication::setActiveWindow(v);
    v->cmdSave->setFocus();
    v->SetFocusToBrowser();
    EXPECT_TRUE(v->brw->webView()->hasFocus());
}

} // namespace
