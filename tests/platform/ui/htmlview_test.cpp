#include "platform/os/folders.h"
#include "platform/os/ownedfiles.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/htmlparts.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/printers.h"
#include "platform/vb/error.h"
#include "support/filesizelimit.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "support/tempdir.h"
#include "support/webwait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QOpenGLContext>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

// How long a wait for the engine may take before the test counts it as hung: a guard,
// not a measure (a print of twenty parts beside sixteen busy processes and the other
// tests' engines took over 100 s), the one every test of the engine waits.
constexpr int Hung = ovix::test::WebEngineWaitMs;

bool loadAndWait(ui::HtmlView &view, const QString &path)
{
    QSignalSpy finished(&view, &ui::HtmlView::loadFinished);
    view.navigate(path);
    if (finished.isEmpty() && !finished.wait(Hung))
        return false;
    return finished.first().first().toBool();
}

// A signal's first emission waited for, the events running meanwhile.
bool waitFor(QSignalSpy &spy)
{
    return !spy.isEmpty() || QTest::qWaitFor([&] { return !spy.isEmpty(); }, Hung);
}

// The text of every page of the PDF file, page after page; empty when it cannot be read.
QString pdfText(const QString &path)
{
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None)
        return {};
    QString text;
    for (int p = 0; p < doc.pageCount(); ++p)
        text += doc.getAllText(p).text() + QLatin1Char('\n');
    return text;
}

// Where the last of rows 1 to `rows` (`row` with %1 for the number) stands in the text,
// each found after the one before it; -1, with a failure added, when one is missing or out
// of order.
qsizetype rowsInOrder(const QString &text, const QString &row, int rows)
{
    qsizetype at = 0;
    for (int i = 1; i <= rows; ++i) {
        const qsizetype found = text.indexOf(row.arg(i), at);
        if (found < at) {
            ADD_FAILURE() << "row " << i << " missing, misread or out of order";
            return -1;
        }
        at = found;
    }
    return at;
}

// Sets the size of a document's parts for one test; the restore puts it back.
void usePartLimit(ovix::test::Restore &restore, int limit)
{
    restore.undo([was = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(was); });
    ui::HtmlView::setPartLimit(limit);
}

// Lines for rows 1 to `rows`: `before`, the row's number, `after`, each ending in CR LF.
QByteArray numberedLines(const QByteArray &before, const QByteArray &after, int rows)
{
    QByteArray lines;
    for (int i = 1; i <= rows; ++i)
        lines += before + QByteArray::number(i) + after + "\r\n";
    return lines;
}

// The widget of the engine's module that a view holds: a print's pages are its children.
QWidget *engineSide(ui::HtmlView &view)
{
    return view.findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// The engine's module that cannot be loaded (not there, or not a library) is told once, at a
// turn of its own, naming the file and why; a load on a thread (the program's start) goes on
// to what comes next all the same; every view shows the same words, asks nothing of the
// engine, and fails what would be a print or a save rather than telling it done.
TEST(HtmlView, AModuleThatCannotBeLoadedIsToldOnceAndEveryViewSaysSo)
{
    ovix::test::TempDir dir;
    const struct
    {
        const char *name;
        QByteArray contents; // none: no file
        QString why;         // in the words told
    } cases[] = {{"missing", {}, QStringLiteral("The file is not there.")},
                 {"not a library", "#!/bin/sh\n", QStringLiteral("Cannot load library")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("%1/ovixian-htmlengine.so").arg(c.name));
        if (!c.contents.isEmpty()) {
            QDir().mkpath(QFileInfo(path).path());
            dir.write(QStringLiteral("%1/ovixian-htmlengine.so").arg(c.name), c.contents);
        }
        ui::DialogScript script(ui::DialogScript::Mode::Record);
        const ui::HtmlView::ModuleOverride module(path);
        bool wentOn = false, toldBefore = true;
        ui::HtmlView::loadEngineAside([&] {
            wentOn = true;
            toldBefore = !script.shown().isEmpty();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return wentOn; }, ovix::test::WebEngineWaitMs));
        EXPECT_FALSE(toldBefore) << "told within the load rather than at a turn of its own";
        ui::HtmlView first;
        ui::HtmlView::startEngine();
        ui::HtmlView second;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !script.shown().isEmpty(); },
                                    ovix::test::WebEngineWaitMs));
        QCoreApplication::processEvents();
        ASSERT_EQ(script.shown().size(), 1);
        const ui::ShownDialog &told = script.shown().first();
        EXPECT_EQ(told.icon, ui::vbCritical);
        EXPECT_TRUE(told.text.contains(QDir::toNativeSeparators(path))) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(c.why)) << told.text.toStdString();
        EXPECT_FALSE(ui::HtmlView::engineLoaded());
        EXPECT_FALSE(ui::HtmlView::engineStarted());
        for (ui::HtmlView *view : {&first, &second}) {
            const auto *words = view->findChild<QLabel *>(QStringLiteral("engineMissing"));
            ASSERT_NE(words, nullptr);
            EXPECT_EQ(words->text(), told.text);
            EXPECT_EQ(view->webView(), nullptr);
            view->navigate(dir.write(QStringLiteral("page.htm"), "<html></html>"));
            EXPECT_FALSE(view->isBusy());
            EXPECT_FALSE(view->print());
            EXPECT_FALSE(view->printToFile(dir.file(QStringLiteral("page.pdf"))));
            QSignalSpy saved(view, &ui::HtmlView::saveFinished);
            view->save(dir.file(QStringLiteral("page.html")));
            ASSERT_TRUE(saved.wait(ovix::test::WebEngineWaitMs));
            EXPECT_FALSE(saved.first().first().toBool());
        }
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("page.pdf"))));
    }
}

// One WebEngine test: local documents show with JavaScript off, history works, a
// PDF file shows in the PDF pane.
TEST(HtmlView, ShowsLocalDocumentsWithoutScriptsAndPdfFiles)
{
    ovix::test::TempDir dir;
    const QString first = dir.write(
        "first.htm", "<html><head><title>Class List</title></head><body>"
                     "<script>document.title = 'scripted';</script><p>Hi</p></body></html>");
    const QString second =
        dir.write("second.htm", "<html><head><title>Second</title></head><body></body></html>");
    const QString pdf = dir.file("manual.pdf");
    {
        QPdfWriter writer(pdf);
        writer.setTitle("User Guide");
        QPainter p(&writer);
        p.drawText(100, 100, "Manual");
    }

    ui::HtmlView view;
    view.resize(400, 300);
    view.show();
    QSignalSpy busy(&view, &ui::HtmlView::busyChanged);
    ASSERT_TRUE(loadAndWait(view, first));
    EXPECT_EQ(view.title(), "Class List"); // the script did not run
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(first));
    EXPECT_FALSE(view.isBusy());
    EXPECT_GE(busy.count(), 2);
    ovix::test::saveScreenshot(&view, "ui-htmlview");

    ASSERT_TRUE(loadAndWait(view, second));
    EXPECT_EQ(view.title(), "Second");
    EXPECT_TRUE(view.canGoBack());
    {
        const QString savedPage = dir.file("saved.htm");
        QSignalSpy saved(&view, &ui::HtmlView::saveFinished);
        view.save(savedPage);
        ASSERT_TRUE(saved.wait(Hung));
        EXPECT_TRUE(saved.first().first().toBool());
        QFile f(savedPage);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("<title>Second</title>"));
    }

    ASSERT_TRUE(loadAndWait(view, pdf));
    EXPECT_TRUE(view.isShowingPdf());
    EXPECT_EQ(view.pdfDocument()->pageCount(), 1);
    EXPECT_EQ(view.title(), "User Guide");
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(pdf));
    const QString copy = dir.file("copy.pdf");
    QSignalSpy saved(&view, &ui::HtmlView::saveFinished);
    view.save(copy);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved.first().first().toBool());
    EXPECT_TRUE(QFile::exists(copy));

    view.goBack(); // from the PDF back to the page before it
    EXPECT_FALSE(view.isShowingPdf());
    EXPECT_EQ(view.title(), "Second");

    QSignalSpy back(&view, &ui::HtmlView::loadFinished);
    view.goBack();
    ASSERT_TRUE(back.wait(Hung));
    EXPECT_EQ(view.title(), "Class List");
    EXPECT_TRUE(view.canGoForward());
}

// A long document shows in parts, each read by the engine from a file of its own beside
// the document: the part's rows show, the view stands for the document (its address and
// its name as the title of an untitled one), a few part files at most are kept while
// paging (the older ones deleted once the next part has loaded, not on its way), and none
// is left once the view goes. A document whose plan was offered as it was
// written is read a part at a time: it shows and prints the same, and once its file is
// written anew the part on show stays and a print under way fails.
TEST(HtmlView, APartShowsFromAFileBesideItsDocumentAndLeavesNoneBehind)
{
    ovix::test::TempDir dir;
    ovix::test::Restore restore;
    usePartLimit(restore, 2000);
    QByteArray html = "<html><head></head><body><table border='1'>\r\n";
    html += numberedLines("<tr><td>Swimmer ", " O'Neil &amp; Co</td></tr>", 300);
    html += "</table></body></html>\r\n";
    const QString path = dir.write("untitled list.htm", html);
    const auto partFiles = [&] {
        return QDir(dir.path()).entryList({".part-*"}, QDir::Files | QDir::Hidden);
    };
    const auto shownText = [](ui::HtmlView &view) {
        QString text;
        bool done = false;
        view.webView()->page()->toPlainText([&](const QString &t) {
            text = t;
            done = true;
        });
        return QTest::qWaitFor([&] { return done; }, 30000) ? text : QString("(no answer)");
    };
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "plan offered" : "planned by the view");
        if (offered)
            ui::HtmlView::offerPlan(path, html.size(), 2000, ui::PlanHtmlParts(html, 2000));
        {
            ui::HtmlView view;
            ASSERT_TRUE(loadAndWait(view, path));
            const int parts = view.partCount();
            ASSERT_GT(parts, 5);
            EXPECT_EQ(view.url(), QUrl::fromLocalFile(path));
            EXPECT_EQ(view.webView()->page()->url().adjusted(QUrl::RemoveFilename),
                      QUrl::fromLocalFile(path).adjusted(QUrl::RemoveFilename));
            EXPECT_TRUE(shownText(view).contains("Swimmer 1 O'Neil & Co"));
            EXPECT_FALSE(shownText(view).contains("Swimmer 300 "));
            EXPECT_TRUE(QTest::qWaitFor([&] { return view.title() == "untitled list.htm"; }, 30000))
                << view.title().toStdString();
            for (int part = 1; part < parts; ++part) {
                QSignalSpy finished(&view, &ui::HtmlView::loadFinished);
                const qsizetype before = partFiles().size();
                view.showPart(part);
                // None goes while the part is on its way to the engine.
                os::waitForFilesRemovedAside();
                EXPECT_EQ(partFiles().size(), before + 1) << "part " << part;
                ASSERT_TRUE(finished.wait(Hung));
                os::waitForFilesRemovedAside();
                EXPECT_GE(partFiles().size(), 1) << "part " << part;
                EXPECT_LE(partFiles().size(), 3) << "part " << part;
            }
            EXPECT_TRUE(shownText(view).contains("Swimmer 300 O'Neil & Co"));
            EXPECT_EQ(view.url(), QUrl::fromLocalFile(path));

            const QString pdf = dir.file("list.pdf");
            QSignalSpy printed(&view, &ui::HtmlView::printFinished);
            ASSERT_TRUE(view.printToFile(pdf));
            ASSERT_TRUE(printed.wait(ovix::test::WebEngineWaitMs));
            EXPECT_TRUE(printed.first().first().toBool());
            const QString text = pdfText(pdf);
            ASSERT_FALSE(text.isEmpty());
            ASSERT_GE(rowsInOrder(text, QStringLiteral("Swimmer %1 O'Neil"), 300), 0);
            QFile::remove(pdf);

            if (offered) {
                // Written anew under the same name: the part on show stays, and a print
                // under way when it is fails rather than print pieces of two documents.
                QSignalSpy again(&view, &ui::HtmlView::printFinished);
                ASSERT_TRUE(view.printToFile(pdf));
                dir.write("untitled list.htm", "<html><body>Other</body></html>");
                view.showPart(0);
                EXPECT_EQ(view.currentPart(), parts - 1);
                EXPECT_TRUE(shownText(view).contains("Swimmer 300 O'Neil & Co"));
                ASSERT_TRUE(again.wait(ovix::test::WebEngineWaitMs));
                EXPECT_FALSE(again.first().first().toBool());
                EXPECT_FALSE(QFile::exists(pdf));
                dir.write("untitled list.htm", html);
            }
        }
        EXPECT_EQ(partFiles(), QStringList());
        // Beside the document only the mark of this running copy, which goes with it
        // (os::runningMarkIn).
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeIf([](const QString &name) {
            return name.startsWith(".ovixian-") && name.endsWith(".run");
        });
        EXPECT_EQ(left, QStringList{"untitled list.htm"});
    }
}

// Without an installed printer the default is "Save as PDF…", which asks for the file:
// a window prints to it, or nothing at all when the choice is cancelled; an installed
// printer asked for by name raises 484.
TEST(Printers, WithoutPrintersTheDefaultSavesAsPdf)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has printers";
    ovix::test::TempDir dir;
    ui::DialogScript script;
    EXPECT_EQ(ui::Printers::currentName(), "Save as PDF\u2026");
    EXPECT_EQ(ui::Printers::names(), QStringList{"Save as PDF\u2026"});
    EXPECT_FALSE(ui::Printers::setCurrent("Office Laser"));
    QLabel label("Print me");
    label.resize(200, 50);
    script.saveFile(dir.file("label.pdf")).saveFile(QString());
    EXPECT_TRUE(ui::Printers::printWidget(&label));
    EXPECT_EQ(script.shown().at(0).title, "Save as PDF");
    QPdfDocument doc;
    ASSERT_EQ(doc.load(dir.file("label.pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_FALSE(ui::Printers::printWidget(&label, ui::Printers::defaultName()));
    EXPECT_EQ(script.shown().size(), 2);
    try {
        ui::Printers::printWidget(&label, "Office Laser");
        ADD_FAILURE() << "no error";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number(), 484);
    }
    ui::HtmlView view;
    script.saveFile(QString());
    EXPECT_FALSE(view.print());
}

// "Save as PDF…" proposes the document's title as the file's name, made safe, in the
// user's documents folder: a window's title, a title given, an HTML page's title.
TEST(Printers, SaveAsPdfProposesTheTitleInTheDocumentsFolder)
{
    ovix::test::TempDir dir;
    ovix::test::Restore restore;
    const QString documents = dir.file("My Documents");
    restore.undo(
        [before = os::Folders::setDocuments(documents)] { os::Folders::setDocuments(before); });
    const QString pdf = ui::Printers::saveAsPdfName();
    ui::DialogScript script;
    const struct
    {
        QString title, file;
    } cases[] = {
        {"Receipt #187", "Receipt #187.pdf"},
        {"Invoice / Statement", "Invoice - Statement.pdf"},
        {"../Class\tList\r\nTerm 1 ", "..-Class List Term 1.pdf"},
        {" \x01 ", "Document.pdf"},
        {"Manual.PDF", "Manual.pdf"},
        {QString(130, QLatin1Char('a')), QString(120, QLatin1Char('a')) + ".pdf"},
        // Three bytes each: 83 of them and ".pdf" are the most a file's name holds.
        {QString(130, QChar(0x6C34)), QString(83, QChar(0x6C34)) + ".pdf"},
    };
    QLabel label("Print me");
    label.resize(200, 50);
    for (const auto &c : cases) {
        label.setWindowTitle(c.title);
        script.saveFile(QString()); // cancelled: nothing printed
        EXPECT_FALSE(ui::Printers::printWidget(&label, pdf));
        EXPECT_EQ(script.shown().last().initial, documents + "/" + c.file) << qPrintable(c.title);
    }
    script.saveFile(dir.file("chosen.pdf"));
    EXPECT_TRUE(ui::Printers::printWidget(&label, pdf, "Confirmation Slip"));
    EXPECT_EQ(script.shown().last().title, "Save as PDF");
    EXPECT_EQ(script.shown().last().initial, documents + "/Confirmation Slip.pdf");
    EXPECT_TRUE(QFile::exists(dir.file("chosen.pdf")));

    ui::HtmlView view;
    ASSERT_TRUE(loadAndWait(view, dir.write("page.htm",
                                            "<html><head><title>Class List / Term 1</title></head>"
                                            "<body>Row</body></html>")));
    script.saveFile(QString());
    EXPECT_FALSE(view.print(pdf));
    EXPECT_EQ(script.shown().last().initial, documents + "/Class List - Term 1.pdf");
    ASSERT_TRUE(loadAndWait(view, dir.write("untitled.htm", "<html><body>Row</body></html>")));
    script.saveFile(QString());
    EXPECT_FALSE(view.print(pdf));
    EXPECT_EQ(script.shown().last().initial, documents + "/untitled.pdf");
    EXPECT_EQ(script.pending(), 0);
}

// A PDF printer of the program's own: listed by name, chosen as the current printer,
// writing its file; removed again with an empty path.
TEST(Printers, APdfPrinterAddedByName)
{
    ovix::test::TempDir dir;
    ui::Printers::addPdfPrinter("Reports PDF", dir.file("out.pdf"));
    EXPECT_TRUE(ui::Printers::names().contains("Reports PDF"));
    EXPECT_EQ(ui::Printers::names().last(), "Save as PDF\u2026");
    ASSERT_TRUE(ui::Printers::setCurrent("Reports PDF"));
    EXPECT_EQ(ui::Printers::currentName(), "Reports PDF");
    QLabel label("Print me");
    label.resize(200, 50);
    EXPECT_TRUE(ui::Printers::printWidget(&label));
    QPdfDocument doc;
    ASSERT_EQ(doc.load(dir.file("out.pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(doc.pageCount(), 1);
    ui::Printers::addPdfPrinter("Reports PDF", {});
    EXPECT_FALSE(ui::Printers::names().contains("Reports PDF"));
    EXPECT_NE(ui::Printers::currentName(), "Reports PDF");
}

TEST(Printers, PrintsAWindowAsItStands)
{
    ovix::test::TempDir dir;
    QLabel label("Print me");
    label.resize(200, 50);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file("window.pdf"));
    ui::Printers::printWidget(&label, printer);
    QPdfDocument doc;
    ASSERT_EQ(doc.load(dir.file("window.pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(doc.pageCount(), 1);
    // Drawn onto the page, not pasted as a picture: its text stays text.
    EXPECT_EQ(doc.getAllText(0).text(), "Print me");
}

// A PDF file the disk has room for only in part is a failed print: nothing of it stays, and a
// file that was at its name stays as it was. A print that succeeds replaces that file whole.
TEST(Printers, APdfFileCutShortFailsThePrint)
{
    ovix::test::TempDir dir;
    QLabel label("Print me");
    label.resize(200, 50);
    const auto print = [&label](const QString &path) {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        ui::Printers::printWidget(&label, printer);
        EXPECT_EQ(printer.outputFileName(), path);
    };
    const QByteArray before = "%PDF-1.4 the receipt printed last week\n%%EOF\n";
    const QString cut = dir.file("cut.pdf"), kept = dir.write("kept.pdf", before);
    // A folder at the name: the file is whole but cannot be put there, and the system says why.
    const QString folder = dir.file("folder.pdf");
    dir.write("folder.pdf/inside.txt", "a folder holds the name");
    const struct
    {
        QString path;
        bool full;
        QString why;
    } cases[] = {
        {cut, true, "the disk may be full"},
        {kept, true, "the disk may be full"},
        {folder, false, "Is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        long failed = 0;
        QString description;
        {
            std::optional<ovix::test::FileSizeLimit> full;
            if (c.full)
                full.emplace(1000);
            try {
                print(c.path);
            } catch (const vb::Error &e) {
                failed = e.number();
                description = e.description();
            }
        }
        EXPECT_EQ(failed, 75);
        EXPECT_EQ(description.toStdString(),
                  QStringLiteral("The PDF file \"%1\" could not be written whole (%2); nothing "
                                 "was printed")
                      .arg(c.path, c.why)
                      .toStdString());
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFile::exists(cut));
    QFile old(kept);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
    old.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.pdf"});

    print(kept);
    QPdfDocument doc;
    ASSERT_EQ(doc.load(kept), QPdfDocument::Error::None);
    EXPECT_EQ(doc.getAllText(0).text(), "Print me");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.pdf"});
}

// One print of a view at a time: a second asked for while the first is under way is
// refused and prints nothing; once the first has finished the next one prints.
TEST(HtmlView, PrintsOnceAtATime)
{
    ovix::test::TempDir dir;
    ui::HtmlView view;
    ASSERT_TRUE(loadAndWait(view, dir.write("page.htm", "<html><body>Row</body></html>")));
    ui::Printers::addPdfPrinter("First PDF", dir.file("first.pdf"));
    ui::Printers::addPdfPrinter("Second PDF", dir.file("second.pdf"));
    QSignalSpy printed(&view, &ui::HtmlView::printFinished);
    ASSERT_TRUE(view.print("First PDF"));
    EXPECT_FALSE(view.print("Second PDF"));
    ASSERT_TRUE(printed.wait(Hung));
    EXPECT_TRUE(printed.first().first().toBool());
    EXPECT_TRUE(QFile::exists(dir.file("first.pdf")));
    EXPECT_FALSE(QFile::exists(dir.file("second.pdf")));
    ASSERT_TRUE(view.print("Second PDF"));
    ASSERT_TRUE(printed.wait(Hung));
    EXPECT_EQ(printed.size(), 2);
    EXPECT_TRUE(QFile::exists(dir.file("second.pdf")));
    ui::Printers::addPdfPrinter("First PDF", {});
    ui::Printers::addPdfPrinter("Second PDF", {});
}

// A document shown while a page prints whole (a report handed to the viewer) waits for
// the print: the print holds the page it was asked for, and the document shows after.
TEST(HtmlView, ADocumentShownDuringAPrintWaitsForIt)
{
    ovix::test::TempDir dir;
    ovix::test::Restore restore;
    restore.undo([] { ui::Printers::addPdfPrinter("Test PDF", {}); });
    // Rows over a few sheets of paper.
    QByteArray html = "<html><head><title>Long</title></head><body>";
    for (int i = 1; i <= 300; ++i)
        html += "<p>Row " + QByteArray::number(i) + "</p>";
    ui::HtmlView view;
    ASSERT_TRUE(loadAndWait(view, dir.write("long.htm", html + "</body></html>")));
    ASSERT_EQ(view.partCount(), 1);
    ui::Printers::addPdfPrinter("Test PDF", dir.file("long.pdf"));
    QSignalSpy printed(&view, &ui::HtmlView::printFinished);
    ASSERT_TRUE(view.print("Test PDF"));
    view.navigate(dir.write("other.htm", "<html><head><title>Other</title></head></html>"));
    ASSERT_TRUE(waitFor(printed));
    EXPECT_TRUE(printed.first().first().toBool());
    QPdfDocument doc;
    ASSERT_EQ(doc.load(dir.file("long.pdf")), QPdfDocument::Error::None);
    EXPECT_GT(doc.pageCount(), 1);
    EXPECT_TRUE(doc.getAllText(doc.pageCount() - 1).text().contains("Row 300"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.title() == "Other"; }, Hung));
}

// A print that fails on its way to the printer (the PDF pane's printer cannot begin)
// raises its error and leaves the view free: the next print prints.
TEST(HtmlView, APrintThatFailedLeavesTheViewFreeToPrint)
{
    ovix::test::TempDir dir;
    ovix::test::Restore restore;
    restore.undo([] {
        ui::Printers::addPdfPrinter("Broken PDF", {});
        ui::Printers::addPdfPrinter("Good PDF", {});
    });
    const QString pdf = dir.file("shown.pdf");
    {
        QPdfWriter writer(pdf);
        QPainter p(&writer);
        p.drawText(100, 100, "Shown");
    }
    // Its folder is a file: no one can write there, root neither.
    ui::Printers::addPdfPrinter("Broken PDF", dir.write("afile", "x") + "/out.pdf");
    ui::Printers::addPdfPrinter("Good PDF", dir.file("out.pdf"));
    ui::HtmlView view;
    ASSERT_TRUE(loadAndWait(view, pdf));
    ASSERT_TRUE(view.isShowingPdf());
    QSignalSpy printed(&view, &ui::HtmlView::printFinished);
    try {
        view.print("Broken PDF");
        ADD_FAILURE() << "no error";
    } catch (const vb::Error &e) {
        // A file that cannot be written, told by its name: no printer fault.
        EXPECT_EQ(e.number(), vb::err::PermissionDenied);
        EXPECT_TRUE(e.description().contains("/afile/out.pdf")) << qPrintable(e.description());
    }
    EXPECT_FALSE(view.isPrinting());
    ASSERT_TRUE(view.print("Good PDF"));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed.first().first().toBool());
    QPdfDocument doc;
    ASSERT_EQ(doc.load(dir.file("out.pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(doc.pageCount(), 1);
}

// A PDF file that cannot be written is refused before anything is printed, the page
// shown whole or in parts (whose pieces would take minutes): the print has ended,
// failed, by the time print() returns, and no piece was begun.
TEST(HtmlView, AnUnwritableFileIsRefusedBeforeTheFirstPiece)
{
    ovix::test::TempDir dir;
    ovix::test::Restore restore;
    restore.undo([] { ui::Printers::addPdfPrinter("Broken PDF", {}); });
    usePartLimit(restore, 4000);
    QByteArray rows;
    for (int i = 0; i < 400; ++i)
        rows += "<tr><td>Swimmer " + QByteArray::number(i) + "</td></tr>\n";
    const QString blocked = dir.write("afile", "x");
    const struct
    {
        const char *what;
        QByteArray body;
        QString target;
        int parts;
    } cases[] = {
        {"whole, folder is a file", "<p>Row</p>", blocked + "/out.pdf", 1},
        {"in parts, folder is a file", "<table>" + rows + "</table>", blocked + "/out.pdf", 0},
        {"in parts, missing folder", "<table>" + rows + "</table>", dir.file("none/out.pdf"), 0},
        {"in parts, a folder's name", "<table>" + rows + "</table>", dir.path(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ui::HtmlView view;
        ASSERT_TRUE(
            loadAndWait(view, dir.write("page.htm", "<html><body>" + c.body + "</body></html>")));
        if (c.parts == 1)
            ASSERT_EQ(view.partCount(), 1);
        else
            ASSERT_GT(view.partCount(), 2);
        ui::Printers::addPdfPrinter("Broken PDF", c.target);
        QSignalSpy printed(&view, &ui::HtmlView::printFinished);
        ASSERT_TRUE(view.print("Broken PDF"));
        ASSERT_EQ(printed.size(), 1);
        EXPECT_FALSE(printed.first().first().toBool());
        EXPECT_EQ(view.printTarget(), c.target);
        EXPECT_EQ(view.findChildren<QWebEnginePage *>().size(), 1); // no page printing pieces
        EXPECT_FALSE(view.isPrinting());
        EXPECT_FALSE(QFileInfo(c.target).isFile());
    }
}

// A page of many pieces prints whole into its PDF file, every row in order; the page
// printing them forgets each piece once printed (its history keeps none, so
// that a print of hundreds of pieces does not hold them all) and is made afresh on the
// way.
TEST(HtmlView, AManyPiecePrintIsWholeInOrderAndForgetsItsPieces)
{
    ovix::test::TempDir dir;
    ovix::test::Restore restore;
    usePartLimit(restore, 1000);
    // Some twenty parts: six or seven pieces, on pages made one after the other.
    const int rows = 400;
    QByteArray html = "<html><head><title>Grid</title></head><body><table border='1'>\r\n";
    html += numberedLines("<tr><td>Swimmer ", " O'Neil</td></tr>", rows);
    html += "</table><p>Printed by Ovixian.</p></body></html>\r\n";
    ui::HtmlView view;
    ASSERT_TRUE(loadAndWait(view, dir.write("grid.htm", html)));
    ASSERT_GT(view.partCount(), 15);
    // Each page printing pieces, as it comes: the most its history held when a piece had
    // loaded.
    QList<QWebEnginePage *> printing;
    int mostHeld = 0;
    struct NewPages : QObject
    {
        std::function<void()> look;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Looked at once the page is made whole, before its piece has loaded.
            if (event->type() == QEvent::ChildAdded)
                QTimer::singleShot(0, this, look);
            return false;
        }
    } newPages;
    newPages.look = [&] {
        for (QWebEnginePage *p : view.findChildren<QWebEnginePage *>()) {
            if (p == view.webView()->page() || printing.contains(p))
                continue;
            printing.append(p);
            QObject::connect(p, &QWebEnginePage::loadFinished, &view,
                             [&, p] { mostHeld = qMax(mostHeld, p->history()->count()); });
        }
    };
    engineSide(view)->installEventFilter(&newPages);
    const QString pdf = dir.file("grid.pdf");
    QSignalSpy printed(&view, &ui::HtmlView::printFinished);
    ASSERT_TRUE(view.printToFile(pdf));
    ASSERT_TRUE(waitFor(printed));
    engineSide(view)->removeEventFilter(&newPages);
    EXPECT_TRUE(printed.first().first().toBool());
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    const qsizetype at = rowsInOrder(text, QStringLiteral("Swimmer %1 O'Neil"), rows);
    ASSERT_GE(at, 0);
    EXPECT_GT(text.indexOf(QStringLiteral("Printed by Ovixian."), at), at);
    EXPECT_GT(printing.size(), 1);
    EXPECT_LE(mostHeld, 2);
}

// A print of many pieces prints each piece on an off-screen page of its own (a renderer
// grows by each piece it lays out until it collects their garbage); the page before has
// let go of its renderer by the time the next one is made, so that two renderers of the
// print never hold their memory at once.
TEST(HtmlView, APrintPrintsEachPieceOnAFreshPageOnceTheRendererBeforeHasEnded)
{
    ovix::test::TempDir dir;
    ovix::test::Restore restore;
    usePartLimit(restore, 1000);
    QByteArray html = "<html><head><title>Grid</title></head><body><table border='1'>\r\n";
    // Some twenty parts: six or seven pieces.
    html += numberedLines("<tr><td>Row ", " done</td></tr>", 400);
    html += "</table></body></html>\r\n";
    ui::HtmlView view;
    ASSERT_TRUE(loadAndWait(view, dir.write("grid.htm", html)));
    // The renderer of each page printing, and whether it still ran when a later page was
    // made.
    QList<QWebEnginePage *> printing;
    QList<qint64> renderers;
    QList<int> loads;
    QStringList overlaps;
    const auto running = [](qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const char state = line.at(line.lastIndexOf(')') + 2);
        return state != 'Z' && state != 'X';
    };
    struct NewPages : QObject
    {
        std::function<void(QObject *)> made;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::ChildAdded)
                made(static_cast<QChildEvent *>(event)->child());
            return false;
        }
    } newPages;
    newPages.made = [&](QObject *child) {
        // The renderers running as the child is made; whether it is a page is seen once it
        // is made whole.
        QStringList ran;
        for (int i = 0; i < renderers.size(); ++i)
            if (running(renderers.at(i)))
                ran << QStringLiteral("page %1's renderer ran as page %2 was made")
                           .arg(i + 1)
                           .arg(renderers.size() + 1);
        QTimer::singleShot(0, &view, [&, ran, child = QPointer<QObject>(child)] {
            auto *p = qobject_cast<QWebEnginePage *>(child.data());
            if (!p || p == view.webView()->page() || printing.contains(p))
                return;
            overlaps << ran;
            printing.append(p);
            renderers.append(0);
            loads.append(0);
            const qsizetype at = renderers.size() - 1;
            QObject::connect(p, &QWebEnginePage::loadFinished, &view, [&, p, at] {
                renderers[at] = p->renderProcessPid();
                ++loads[at];
            });
        });
    };
    engineSide(view)->installEventFilter(&newPages);
    const QString pdf = dir.file("grid.pdf");
    QSignalSpy printed(&view, &ui::HtmlView::printFinished);
    ASSERT_TRUE(view.printToFile(pdf));
    ASSERT_TRUE(waitFor(printed));
    engineSide(view)->removeEventFilter(&newPages);
    EXPECT_TRUE(printed.first().first().toBool());
    ASSERT_GE(printing.size(), 2);
    EXPECT_EQ(loads, QList<int>(printing.size(), 1)) << "pieces printed by each page";
    EXPECT_FALSE(renderers.contains(0));
    EXPECT_TRUE(overlaps.isEmpty()) << qPrintable(overlaps.join(QStringLiteral("; ")));
    EXPECT_GE(rowsInOrder(pdfText(pdf), QStringLiteral("Row %1 done"), 400), 0);
}

// Lets `count` turns of the event loop go by, each a pass of the posted events.
static void runTurns(int count)
{
    int turns = 0;
    std::function<void()> turn = [&] {
        if (++turns < count)
            QMetaObject::invokeMethod(qApp, turn, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(qApp, turn, Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return turns == count; }, Hung));
}

// The web engine warms up with a view of its own, shown as a report's view is but never
// on the screen, with a page; the view stays ready for the next window that shows pages
// (a new view would start a renderer of its own, a second or more on a busy machine), and
// a second warm-up makes no other.
TEST(HtmlView, TheEngineWarmsUpWithAViewShownOffTheScreenKeptReady)
{
    const auto dropped = qScopeGuard([] { ui::HtmlView::dropSpare(); });
    const auto warming = [] {
        QList<QPointer<ui::HtmlView>> views;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *view = qobject_cast<ui::HtmlView *>(w))
                views.append(view);
        return views;
    };
    ASSERT_TRUE(warming().isEmpty());
    ui::HtmlView::warmUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return warming().size() == 1; }, Hung));
    const QPointer<ui::HtmlView> view = warming().first();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isBusy() && !view->url().isEmpty(); }, Hung));
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->testAttribute(Qt::WA_DontShowOnScreen));
    ui::HtmlView::warmUp();
    runTurns(4);
    EXPECT_EQ(warming().size(), 1);
    ui::HtmlView::dropSpare();
    EXPECT_TRUE(view.isNull());
    // A view taken as it is made, before its page's load and its show, is its taker's:
    // shown by the taking, left without the page (no file written for it) once the turns
    // of the steps it was taken before have come.
    ui::HtmlView::warmUp();
    QWidget taker;
    QPointer<ui::HtmlView> taken;
    // At the turn the view is made, after its making.
    QMetaObject::invokeMethod(
        qApp, [&] { taken = ui::HtmlView::takeSpare(&taker); }, Qt::QueuedConnection);
    runTurns(4);
    ASSERT_FALSE(taken.isNull());
    EXPECT_EQ(taken->parentWidget(), &taker);
    EXPECT_TRUE(taken->findChildren<QTemporaryFile *>().isEmpty());
    EXPECT_TRUE(taken->url().isEmpty());
}

// The warm-up holds the program in no piece longer than one of the engine's calls: the
// engine's start at the call (the program's start has made it already), then the view
// made, its page's load and the view's show, each at a turn of the event loop of its own.
TEST(HtmlView, TheWarmUpsStepsEachComeAtATurnOfTheirOwn)
{
    const auto dropped = qScopeGuard([] { ui::HtmlView::dropSpare(); });
    for (const bool inWindow : {true, false}) {
        SCOPED_TRACE(inWindow);
        QWidget window;
        window.resize(400, 300);
        if (inWindow) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        // 0 nothing yet, 1 the view made, 2 its page's load begun, 3 shown.
        const auto stepOf = [&window, inWindow] {
            ui::HtmlView *view = nullptr;
            if (inWindow)
                view = window.findChild<ui::HtmlView *>();
            else
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("warmUp"))
                        view = qobject_cast<ui::HtmlView *>(w);
            if (!view)
                return 0;
            if (view->findChildren<QTemporaryFile *>().isEmpty())
                return 1;
            return view->isVisible() ? 3 : 2;
        };
        ui::HtmlView::dropSpare();
        ui::HtmlView::warmUp(inWindow ? &window : nullptr);
        EXPECT_TRUE(ui::HtmlView::engineStarted());
        QList<int> seen{stepOf()};
        std::function<void()> turn = [&] {
            seen << stepOf();
            if (seen.last() < 3 && seen.size() < 10)
                QMetaObject::invokeMethod(qApp, turn, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(qApp, turn, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.last() == 3 || seen.size() == 10; }, Hung));
        EXPECT_EQ(seen, QList<int>({0, 1, 2, 3}));
    }
}

// Given the window the pages will show in, the warm-up's view is shown inside it, under
// all the window holds and a pixel in size, so that the window paints as it will with a
// page in it (its own frames composed with the engine's) before any page shows there: a
// window changing over as its first page shows held the program for up to a second. The
// view stays ready; the same window is warmed once, another again.
TEST(HtmlView, TheEngineWarmsUpInTheWindowThePagesWillShowIn)
{
    const auto dropped = qScopeGuard([] { ui::HtmlView::dropSpare(); });
    const auto warmIn = [](QWidget &window) {
        return window.findChildren<ui::HtmlView *>().size();
    };
    for (const int round : {1, 2}) {
        SCOPED_TRACE(round);
        QWidget window;
        auto *area = new QLabel(QStringLiteral("The windows' area"), &window);
        area->setAutoFillBackground(true);
        (new QVBoxLayout(&window))->addWidget(area);
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QSurface::SurfaceType painting = window.windowHandle()->surfaceType();
        ui::HtmlView::warmUp(&window);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return warmIn(window) == 1 && window.findChild<ui::HtmlView *>()->isVisible(); },
            Hung));
        const QPointer<ui::HtmlView> view = window.findChild<ui::HtmlView *>();
        EXPECT_FALSE(view->testAttribute(Qt::WA_DontShowOnScreen));
        EXPECT_LE(view->width() * view->height(), 1);
        EXPECT_EQ(window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).first(), view.data());
        // Where the platform composes with OpenGL (an X server; not offscreen).
        QOpenGLContext gl;
        if (gl.create()) {
            EXPECT_NE(window.windowHandle()->surfaceType(), painting);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isBusy() && !view->url().isEmpty(); }, Hung));
        ui::HtmlView::warmUp(&window);
        EXPECT_EQ(warmIn(window), 1);
    }
}

// The view kept ready is taken by the next window that shows pages and goes on with the
// renderer the warm-up started: a report's page (a local file) needs no new one. Once the
// window's view goes, another is made ready.
TEST(HtmlView, AViewTakenReadyGoesOnWithTheWarmUpsRenderer)
{
    const auto dropped = qScopeGuard([] { ui::HtmlView::dropSpare(); });
    ovix::test::TempDir dir;
    const QString page = dir.write("page.htm", "<html><body><table><tr><td>Row</td></tr></table>"
                                               "</body></html>");
    QWidget nobody;
    EXPECT_EQ(ui::HtmlView::takeSpare(&nobody), nullptr);
    ui::HtmlView::warmUp();
    const auto ready = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *view = qobject_cast<ui::HtmlView *>(w); view && !view->isBusy() &&
                                                              !view->url().isEmpty())
                return QPointer<ui::HtmlView>(view);
        return QPointer<ui::HtmlView>();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready().isNull(); }, Hung));
    const qint64 renderer = ready()->webView()->page()->renderProcessPid();
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        ui::HtmlView *view = ui::HtmlView::takeSpare(&window);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(ui::HtmlView::takeSpare(&nobody), nullptr);
        layout->addWidget(view);
        window.resize(400, 300);
        window.show();
        EXPECT_TRUE(view->isVisible());
        EXPECT_FALSE(view->testAttribute(Qt::WA_DontShowOnScreen));
        QSignalSpy loaded(view, &ui::HtmlView::loadFinished);
        view->navigate(page);
        ASSERT_TRUE(loaded.wait(Hung));
        EXPECT_EQ(view->url(), QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()));
        EXPECT_EQ(view->webView()->page()->renderProcessPid(), renderer);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ready().isNull(); }, Hung));
}

// The pieces of a print read as the document shown does: its text as UTF-8 (the file
// declares no encoding), its links (a style sheet beside it, in a folder whose name
// needs escaping) from the document's own folder.
TEST(HtmlView, APrintInPiecesReadsTextAndLinksAsTheDocumentDoes)
{
    ovix::test::TempDir dir;
    ovix::test::Restore restore;
    usePartLimit(restore, 1000);
    ASSERT_TRUE(QDir().mkpath(dir.file("R&D #1 reports")));
    dir.write("R&D #1 reports/grid style.css", "td.n::after { content: ' (paid)'; }\n");
    const int rows = 300;
    QByteArray html = "<html><head><title>Grid</title>\r\n"
                      "<link rel='stylesheet' href='grid%20style.css'></head>\r\n"
                      "<body><table border='1'>\r\n";
    html +=
        numberedLines("<tr><td class='n'>Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m ", "</td></tr>", rows);
    html += "</table></body></html>\r\n";
    ui::HtmlView view;
    ASSERT_TRUE(loadAndWait(view, dir.write("R&D #1 reports/grid.htm", html)));
    ASSERT_GT(view.partCount(), 2);
    const QString pdf = dir.file("grid.pdf");
    QSignalSpy printed(&view, &ui::HtmlView::printFinished);
    ASSERT_TRUE(view.printToFile(pdf));
    ASSERT_TRUE(waitFor(printed));
    EXPECT_TRUE(printed.first().first().toBool());
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    ASSERT_GE(rowsInOrder(text, QStringLiteral("Zo\u00EB \u00C5ngstr\u00F6m %1 (paid)"), rows), 0);
}

// A PDF file printed from a page, shown whole or in parts, is the user's own: a new one
// gets what any new file gets under the process's umask, and one printed over keeps its
// own permissions.
TEST(HtmlView, APrintedPdfFileTakesTheModeOfANewFileOrOfTheFileItReplaces)
{
    ovix::test::TempDir dir;
    ovix::test::Restore restore;
    usePartLimit(restore, 1000);
    const mode_t was = ::umask(022);
    restore.undo([was] { ::umask(was); });
    const QByteArray rows = numberedLines("<tr><td>Swimmer ", "</td></tr>", 200);
    const struct
    {
        const char *what;
        QByteArray body;
        bool inParts;
        bool replacing;
    } cases[] = {
        {"whole, new", "<p>Row</p>", false, false},
        {"whole, replacing", "<p>Row</p>", false, true},
        {"in parts, new", "<table>" + rows + "</table>", true, false},
        {"in parts, replacing", "<table>" + rows + "</table>", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ui::HtmlView view;
        ASSERT_TRUE(
            loadAndWait(view, dir.write("page.htm", "<html><body>" + c.body + "</body></html>")));
        EXPECT_EQ(view.partCount() > 2, c.inParts);
        const QString pdf = dir.file("page.pdf");
        QFile::remove(pdf);
        if (c.replacing) {
            dir.write("page.pdf", "old");
            ASSERT_EQ(::chmod(QFile::encodeName(pdf).constData(), 0660), 0);
        }
        QSignalSpy printed(&view, &ui::HtmlView::printFinished);
        ASSERT_TRUE(view.printToFile(pdf));
        ASSERT_TRUE(waitFor(printed));
        EXPECT_TRUE(printed.first().first().toBool());
        EXPECT_FALSE(pdfText(pdf).isEmpty());
        struct stat made;
        ASSERT_EQ(::stat(QFile::encodeName(pdf).constData(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, c.replacing ? 0660u : 0644u);
    }
}
