#pragma once

#include "htmlparts.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

class QPdfDocument;
class QWebEngineView;
class QWidget;

namespace ui {

class HtmlViewWidget;

// The web engine's side of HtmlView, in a module of its own (htmlengine/) that the program
// loads behind its splash rather than with itself: the engine's libraries take the dynamic
// loader some half a million relocations, which would otherwise all come before main().
// Only these interfaces pass between the program and the module; what HtmlView promises is
// told in htmlview.h.

// One view of the engine: a widget of the module's, with HtmlView's signals (HtmlViewWidget,
// htmlviewwidget.h), which the view relays.
class HtmlViewBackend
{
public:
    virtual ~HtmlViewBackend() = default;
    virtual HtmlViewWidget *widget() = 0;

    virtual void navigate(const QString &pathOrAddress) = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual QString title() const = 0;
    virtual QUrl url() const = 0;
    virtual bool isBusy() const = 0;
    virtual bool isShowingPdf() const = 0;
    virtual QPdfDocument *pdfDocument() const = 0;
    virtual QWebEngineView *webView() const = 0;
    virtual QWidget *pageWidget() const = 0;
    virtual bool print(const QString &printerName) = 0;
    virtual bool printToFile(const QString &pdfPath) = 0;
    virtual bool isPrinting() const = 0;
    virtual void stopPrint() = 0;
    virtual bool holdsFile(const QString &path) const = 0;
    virtual bool printStopped() const = 0;
    virtual QString printTarget() const = 0;
    virtual void save(const QString &filePath) = 0;
    virtual int partCount() const = 0;
    virtual int currentPart() const = 0;
    virtual void showPart(int index) = 0;
    virtual void showFirstPart(const QString &path, const QByteArray &text) = 0;
    virtual void prepareFor(const QString &path) = 0;
    virtual void setNewWindowHandler(std::function<HtmlViewBackend *()> handler) = 0;
    // The warm-up's page (HtmlView::warmUp).
    virtual void loadWarmUpPage() = 0;
};

// The module's engine: its views, its start and what its views share.
class HtmlEngine
{
public:
    virtual HtmlViewBackend *makeView(QWidget *parent) = 0;
    virtual void startEngine() = 0;
    virtual bool engineStarted() = 0;
    virtual qint64 partLimit() = 0;
    virtual void setPartLimit(qint64 bytes) = 0;
    virtual void offerPlan(const QString &path, qint64 size, qint64 budget, QList<HtmlPart> parts,
                           QByteArray firstPart) = 0;
    virtual void preparePart(const QString &documentPath, const QByteArray &text) = 0;
    virtual void dropPreparedPart(const QString &documentPath) = 0;

protected:
    ~HtmlEngine() = default;
};

// The module's one exported function: its engine, which lives as long as the program.
using HtmlEngineEntry = HtmlEngine *(*)();
inline constexpr char HtmlEngineEntryName[] = "ovixHtmlEngine";

} // namespace ui
