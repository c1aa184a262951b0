#pragma once

#include "platform/ui/htmlbackend.h"
#include "platform/ui/htmlviewwidget.h"

#include <QList>
#include <QPageLayout>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QPrinter;
class QLineEdit;
class QStackedWidget;
class QTemporaryDir;
class QTemporaryFile;
class QThread;
class QWebEnginePage;
class QWebEngineView;

namespace os {
class GiveFreedMemoryBack;
}

namespace ui {

class HtmlPage;
class HtmlRequests;

// The engine's side of ui::HtmlView (htmlview.h tells what each call does): the view on
// Qt WebEngine, with its PDF pane and its bar of parts, in the module the program loads.
class HtmlEngineView : public HtmlViewWidget, public HtmlViewBackend
{
    Q_OBJECT
public:
    explicit HtmlEngineView(QWidget *parent = nullptr);
    ~HtmlEngineView() override;

    HtmlViewWidget *widget() override { return this; }

    void navigate(const QString &pathOrAddress) override;
    void goBack() override;
    void goForward() override;
    void reload() override;
    void stop() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    QString title() const override;
    QUrl url() const override;
    bool isBusy() const override { return m_busy; }
    bool isShowingPdf() const override;
    QPdfDocument *pdfDocument() const override { return m_pdf; }
    QWebEngineView *webView() const override { return m_web; }
    QWidget *pageWidget() const override;
    bool print(const QString &printerName = {}) override;
    bool printToFile(const QString &pdfPath) override;
    bool isPrinting() const override { return m_printing; }
    void stopPrint() override;
    bool holdsFile(const QString &path) const override;
    bool printStopped() const override { return m_printStopped; }
    QString printTarget() const override { return m_printTarget; }
    void save(const QString &filePath) override;
    int partCount() const override;
    int currentPart() const override { return m_part; }
    void showPart(int index) override;
    void showFirstPart(const QString &path, const QByteArray &text) override;
    void prepareFor(const QString &path) override;
    void setNewWindowHandler(std::function<HtmlViewBackend *()> handler) override;
    void loadWarmUpPage() override;

    static void startEngine();
    static bool engineStarted();
    static qint64 partLimit();
    static void setPartLimit(qint64 bytes);
    static void offerPlan(const QString &path, qint64 size, qint64 budget, QList<HtmlPart> parts,
                          QByteArray firstPart);
    static void preparePart(const QString &documentPath, const QByteArray &text);
    static void dropPreparedPart(const QString &documentPath);

private:
    friend class HtmlPage;
    friend class HtmlRequests;
    HtmlEngineView *newWindow();
    // Tells, once the engine's call has returned, that the data file in use at `path` was
    // refused to the engine.
    void refuseLater(const QString &path);
    void setBusy(bool busy);
    void showPdf(const QUrl &url);
    // Whether the file shows in parts; if so, the first part is on its way.
    bool showInParts(const QUrl &url);
    // Forgets the parts of the document shown; the bar goes too unless `keepBar` (the
    // caller shows the next document, hiding the bar itself when it is whole).
    void clearParts(bool keepBar = false);
    bool startPrint(std::unique_ptr<QPrinter> printer);
    void showBar();
    // The part whose number is in the "Go to page" box.
    void goToTypedPart();
    void printWhole(const QString &pdfPath, const QPageLayout &layout);
    // The text of the part `index` of the document shown in parts: from the document as
    // read when it was planned, or from its file when it is read a part at a time (empty
    // when the file is no longer the one planned).
    QByteArray partText(int index) const;
    // Shows the part's text, read already.
    void showPartText(int index, const QByteArray &text);
    // Shows a document of the view's own making (a part) that stands for `document`.
    void showText(const QByteArray &text, const QUrl &document);
    // Deletes the oldest part files but `keep`.
    void trimPartFiles(size_t keep);

    QStackedWidget *m_stack;
    QWebEngineView *m_web;
    HtmlPage *m_page;
    QPdfView *m_pdfView;
    QPdfDocument *m_pdf;
    std::unique_ptr<QPrinter> m_printer;
    std::function<HtmlViewBackend *()> m_newWindow;
    QUrl m_pdfUrl;
    QString m_printTarget;
    bool m_printing = false;
    // A page printed whole to a PDF file: the engine writes it into a folder of this copy's
    // own, and the file is put at the name the user chose once whole (os::copyWholeFile).
    std::unique_ptr<QTemporaryDir> m_pdfFolder;
    QString m_pdfPath;
    // While a print is under way, the memory freed on the engine's threads and the joins'
    // goes back to the system (os::GiveFreedMemoryBack).
    std::unique_ptr<os::GiveFreedMemoryBack> m_givingBack;
    bool m_stopPrint = false;
    bool m_printStopped = false;
    // The document asked for while the page on show printed whole.
    QString m_navigateAfterPrint;
    bool m_busy = false;
    QWidget *m_partsBar;
    QPushButton *m_firstPart;
    QPushButton *m_previousPart;
    QLabel *m_partLabel;
    QPushButton *m_nextPart;
    QPushButton *m_lastPart;
    QLineEdit *m_goToPart;
    // The document shown in parts (empty when its file is read a part at a time), its
    // size, and where its parts are.
    QByteArray m_html;
    qint64 m_htmlSize = 0;
    QList<HtmlPart> m_parts;
    QUrl m_partsUrl;
    int m_part = 0;
    // The first part shown while its document was being written, and its text.
    QUrl m_earlyUrl;
    QByteArray m_earlyText;
    // The files of the parts shown last (the engine reads a part from a file: content given
    // whole is percent-encoded into an address and parsed again in this process).
    std::vector<std::unique_ptr<QTemporaryFile>> m_partFiles;
    // The page printing a document shown in parts, a piece at a time (none between one
    // page and the next, and during the last join), and whether such a print is under way.
    QWebEnginePage *m_printPage = nullptr;
    bool m_printingInPieces = false;
    // The document a print in pieces reads (empty when none is under way).
    QUrl m_printDocument;
    // The join of a print's files under way, off the program's thread.
    QPointer<QThread> m_merging;
};

} // namespace ui
