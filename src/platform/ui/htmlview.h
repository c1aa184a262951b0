#pragma once

#include "htmlparts.h"
#include "htmlviewwidget.h"

#include <QList>
#include <QUrl>
#include <functional>
#include <memory>

class QPdfDocument;
class QWebEngineView;

namespace ui {

class HtmlViewBackend;

// The program's HTML view on Qt WebEngine: shows a local file or a web address,
// and a PDF file in a PDF pane. JavaScript runs only for pages from the web; the
// program's own local documents show with it off. A local document longer than the
// part limit shows in parts, one at a time, under a bar that pages through them
// ("First", "Previous", "Page n of m", "Next", "Last" and a box of the part to go to);
// printing, saving and the address take the whole document.
// The engine's side is a module the program loads once it needs it (htmlbackend.h,
// htmlengine/): the program's start loads it behind the splash (startEngine). Where it
// cannot be loaded, that is told once with a message box naming the file and why, and
// every view shows the same words in place of a page and does nothing else.
// Its signals are HtmlViewWidget's.
class HtmlView : public HtmlViewWidget
{
    Q_OBJECT
public:
    explicit HtmlView(QWidget *parent = nullptr);
    ~HtmlView() override;

    // A path (a local file) or an address. While a page shown whole prints, the document
    // asked for shows once the print has ended. The data file in use, by any name, is
    // refused before anything reads it (error 70, os::checkedPath); a link or frame of a
    // page to it is refused too, with the message told by the view.
    void navigate(const QString &pathOrAddress);
    void goBack();
    void goForward();
    void reload();
    void stop();
    bool canGoBack() const;
    bool canGoForward() const;

    QString title() const;
    QUrl url() const;
    bool isBusy() const;
    bool isShowingPdf() const;
    // None when the engine's module could not be loaded.
    QPdfDocument *pdfDocument() const;
    QWebEngineView *webView() const;
    // The engine's view of the page (webView) as the widget that takes the keyboard for it.
    QWidget *pageWidget() const;

    // Prints the page on the named printer (the current printer when empty; a PDF
    // file asked for is proposed under the page's title, an untitled page's under its
    // file's name); errors 484 (no printer) and
    // 482 (printer not found). The result comes with
    // printFinished; false, and nothing printed, when the choice of a PDF file was
    // cancelled or while a print of the view is under way.
    bool print(const QString &printerName = {});
    // Prints the page into the PDF file at the path (replacing it), as a PDF printer
    // would; the result comes with printFinished. False while a print is under way.
    bool printToFile(const QString &pdfPath);
    // Whether a print of the view is under way (printFinished has not yet come).
    bool isPrinting() const;
    // Asks the print under way to stop. A print in pieces ends before its next piece
    // with printFinished(false) and printStopped(), writing nothing; a piece or a whole
    // page already with the web engine is let finish (the engine cannot be stopped
    // within one), so a print of a page shown whole ends as it would have.
    void stopPrint();
    // Whether the view may still read the local file at the path: the document on show
    // (whole, in parts or its first part), the one to show once a print has ended, or the
    // document a print under way reads. A file it holds is not to be deleted.
    bool holdsFile(const QString &path) const;
    // Whether the last print ended because it was stopped.
    bool printStopped() const;
    // What the last print went to: the file of a PDF printer, else the printer's name.
    QString printTarget() const;
    // Saves the page as a single HTML file; the PDF file is copied. The result
    // comes with saveFinished.
    void save(const QString &filePath);

    // Starts the web engine's browser side on this thread, once (a view made first starts
    // it too). One call of the engine's, not to be cut: about 0.2 s of processor and a
    // second or two on a busy machine, so the program's start makes it while its splash
    // stands and nothing can be clicked.
    // The engine's module is loaded first when it has not been (with it the engine's
    // libraries, which the dynamic loader otherwise relocated before main()).
    static void startEngine();
    static bool engineStarted();
    // Loads the engine's module, once (startEngine, a view or the calls on parts below load
    // it otherwise), the engine's libraries with it; whether it is loaded. A failure is told
    // once, at the next turn.
    static bool loadEngine();
    // The same with the engine's libraries loaded on a thread of their own (the dynamic
    // loader's relocation of them, some tenths of a second of processor on a busy machine),
    // the program answering meanwhile; `then` comes on this thread once the module is
    // loaded or has failed, at a turn of its own.
    static void loadEngineAside(std::function<void()> then);
    // Whether the engine's module has been loaded.
    static bool engineLoaded();

    // Starts the web engine with a view of its own, once (and once for each window
    // given), so that the first document a view shows does not wait for the engine to
    // start (about a second); the first such view is kept ready (takeSpare), another goes
    // once its page has loaded. Given the window the views will show in, the view is
    // shown in it, under all the window holds (so that the window takes up the engine's
    // way of painting now, not when its first page shows); else shown but never on the
    // screen. In steps, each at a turn of the event loop of its own, the program answering
    // between them: the engine's start (startEngine) at the call, then the view made, the
    // view shown, its page's load.
    static void warmUp(QWidget *window = nullptr);
    // The view the warm-up left ready, its renderer up, for the next window that shows
    // pages (the report viewer): taken into `parent` (nullptr when there is none). A
    // view of the engine's own start and of a page's renderer costs a new window up to a
    // second or more on a busy machine (the renderer a process of its own, started while
    // the page is written). A view taken makes another ready once it goes, in the window
    // the first was warmed in; the one left ready goes as the program ends, or with
    // dropSpare().
    static HtmlView *takeSpare(QWidget *parent);
    static void dropSpare();

    // The cost (bytes, 16 a tag or 64 a cell, whichever is most: HtmlCost) above
    // which a local document shows in parts, and about the cost of each part.
    static qint64 partLimit();
    static void setPartLimit(qint64 bytes);
    // The parts of the document shown: 1 unless it shows in parts; the part on show
    // (0-based), and showing another (ignored when out of range).
    int partCount() const;
    int currentPart() const;
    void showPart(int index);

    // The plan of a document just written (its parts at the part limit `budget`), taken
    // by the view that next shows that file at that size and limit instead of planning
    // it again; with it, when its writer kept it, the first part's text (HtmlPartText),
    // shown as it is rather than read back from the file. One document is kept: a later
    // offer replaces it.
    static void offerPlan(const QString &path, qint64 size, qint64 budget, QList<HtmlPart> parts,
                          QByteArray firstPart = {});
    // Shows the first part of a document still being written (`text`, a whole document
    // of its own), with "Page 1" and no way on yet; navigating to the file once it is
    // written keeps that part on show when it is still the first.
    void showFirstPart(const QString &path, const QByteArray &text);

    // The first part of a document still being written (`text`, as showFirstPart will be
    // given it), written to a file of its own beside the document on the writing thread
    // (os::AsideWrite) while the document goes on: the view that then shows that part loads
    // that file rather than write it on its way to the engine (when the thread has not
    // begun it by then, the view writes it itself). One part is kept: a later
    // one, or dropPreparedPart for its document, deletes one no view has shown.
    static void preparePart(const QString &documentPath, const QByteArray &text);
    static void dropPreparedPart(const QString &documentPath);

    // A document is about to be written at the path: a view that shows nothing yet shows
    // an empty page from beside it (where its parts will come from), so that the engine's
    // side of the view is up and painted by the time the document's first part comes. A
    // view showing a page keeps it.
    void prepareFor(const QString &path);

    // Called when a page asks for a new window; gives the view that shows it, or
    // nullptr to refuse.
    void setNewWindowHandler(std::function<HtmlView *()> handler);

    // For tests: the engine's module looked for at `path` alone (where the program looks
    // when empty), as if none had been loaded yet, while the object lives; what was loaded
    // before is back once it goes.
    class ModuleOverride
    {
    public:
        explicit ModuleOverride(const QString &path = {});
        ~ModuleOverride();
        ModuleOverride(const ModuleOverride &) = delete;
        ModuleOverride &operator=(const ModuleOverride &) = delete;

    private:
        struct Saved;
        std::unique_ptr<Saved> m_saved;
    };

private:
    // The warm-up's view goes on to `step` at the next turn, unless it has been taken.
    enum class WarmUpStep { Load, Show };
    void warmUpStep(WarmUpStep step);
    // The engine's view, or none when the module could not be loaded.
    HtmlViewBackend *m_view = nullptr;
    // Taken ready from the warm-up: another is made ready once this one goes.
    bool m_fromSpare = false;
};

} // namespace ui
