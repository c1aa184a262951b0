#include "htmlview.h"

#include "dialogs.h"
#include "htmlbackend.h"
#include "htmlenginepath.h"
#include "pdfmerge.h"
#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/os/memory.h"
#include "platform/os/ownedfiles.h"
#include "platform/os/wholefile.h"
#include "platform/os/writeaside.h"
#include "printers.h"
#include "sharedcontext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QPointer>
#include <QPrinter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace ui {

namespace {

// What a part costs when the engine's module could not be loaded (the module's own
// figure otherwise).
constexpr qint64 DefaultPartBytes = 256 * 1024;

// The engine's module: where it is looked for (where the program looks when empty),
// whether it has been, its engine, or the words that tell why it could not be loaded.
struct Module
{
    QString path;
    bool tried = false;
    HtmlEngine *engine = nullptr;
    QString failure;
};

Module &module()
{
    static Module m;
    return m;
}

// The module beside the program, as installed; else the one built beside the program in
// the build tree, for the tests' and the benchmarks' programs elsewhere in it.
QStringList modulePaths()
{
    if (!module().path.isEmpty())
        return {module().path};
    QStringList paths;
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath())
                     .filePath(QStringLiteral(OVIXIAN_HTMLENGINE_NAME));
    const QString built = QStringLiteral(OVIXIAN_HTMLENGINE_BUILT);
    if (!paths.contains(built))
        paths << built;
    return paths;
}

// The words told when the module cannot be loaded: the file and why.
QString moduleFailure(const QString &path, const QString &why)
{
    return QStringLiteral("Reports and web pages cannot be shown: the part of Ovixian that shows "
                          "them (%1) could not be loaded.\r\n%2")
        .arg(QDir::toNativeSeparators(path), why);
}

// What the engine's module takes from the program rather than holding copies of its own
// (htmlengine/CMakeLists.txt): called here, never run, so that every program that makes
// views links them whatever else it uses. A call of the module's missing here fails its
// load, told as any module that cannot be loaded is.
[[gnu::used]] void moduleTakes(QWidget *w, QPrinter &printer)
{
    const QString s;
    const QUrl u;
    const QByteArray b;
    os::AsideWrite write([] { return true; });
    write.result();
    write.abandon();
    const os::GiveFreedMemoryBack memory;
    os::Folders::canWriteFile(s);
    os::checkedPath(s);
    os::checkedUrl(u);
    os::copyWholeFile(s, s);
    os::isOpenDataFileUrl(u);
    os::localPathOf(u);
    os::openDataFileRefusal(s);
    os::ownedFileTemplate(s, s, s);
    os::removeFileAside(s);
    os::waitForFilesRemovedAside();
    Dialogs::msgBox(s);
    FindHtmlTag(b, b);
    HtmlPartText(b, {});
    PlanHtmlParts(b, 0);
    PrintPiecesOfParts({});
    ReadHtmlPart(s, {});
    MergePdfFilesAside({}, s, w, [](bool) {});
    Printers::open();
    Printers::pdfFile(s);
    Printers::printWidget(w, printer);
}

// The engine, its module loaded at the first call; none when it cannot be, told once at
// the next turn of the event loop (never from within the caller's own work).
HtmlEngine *engine()
{
    Module &m = module();
    if (m.tried)
        return m.engine;
    m.tried = true;
    // The engine's library asks for the shared graphics context as it is loaded.
    MakeSharedContext();
    // The first module there is the one loaded; none there is told under the first place
    // looked in.
    const QStringList paths = modulePaths();
    const auto there = std::find_if(paths.cbegin(), paths.cend(),
                                    [](const QString &path) { return QFileInfo::exists(path); });
    if (there == paths.cend()) {
        m.failure = moduleFailure(paths.value(0), QStringLiteral("The file is not there."));
    } else {
        QLibrary library(*there);
        const auto entry =
            library.load() ? reinterpret_cast<HtmlEngineEntry>(library.resolve(HtmlEngineEntryName))
                           : nullptr;
        m.engine = entry ? entry() : nullptr;
        if (m.engine)
            return m.engine;
        m.failure = moduleFailure(*there, library.errorString());
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [] {
            Module &m = module();
            if (!m.engine && !m.failure.isEmpty())
                Dialogs::msgBox(m.failure, vbOKOnly | vbCritical,
                                QStringLiteral("Pages Cannot Be Shown"));
        });
    return nullptr;
}

// The view kept ready for the next window that shows pages, and the window it stands in
// (none: never on the screen); whether one is kept at all (after a warm-up, until the
// program ends).
struct Spare
{
    QPointer<HtmlView> view;
    QPointer<QWidget> window;
    bool inWindow = false;
    bool kept = false;
    // Warmed up without a window.
    bool started = false;
};

Spare &spare()
{
    static Spare s;
    return s;
}

} // namespace

void HtmlView::warmUp(QWidget *window)
{
    Spare &ready = spare();
    // Once, and once for each window given (a window's painting is its own); again once
    // the view left ready has been taken and has gone.
    static const char WarmedUp[] = "ovixWarmedUp";
    const bool again = ready.kept && !ready.view && window == ready.window.data();
    if (!again && (window ? window->property(WarmedUp).toBool() : ready.started))
        return;
    if (window)
        window->setProperty(WarmedUp, true);
    else
        ready.started = true;
    // A view as a report's is, shown, with a page of rows: what the first view to show a
    // page would otherwise start then (the page's renderer, the compositing of its
    // frames, the view's own side) starts now. It is kept ready for the next window that
    // shows pages (takeSpare), unless one is ready already: then it goes once its page has
    // loaded. In the window the pages will show in, the window's own painting changes
    // over to the engine's (its frames composed with the view's), which otherwise holds
    // the program for up to a second as the first page shows; the view stands under
    // everything the window holds, a pixel in size, so that nothing of it is seen.
    // Each step comes at a turn of the event loop of its own, so that the program answers
    // between them: the engine (already started by the program's start), the view made,
    // its page's load, the view shown. A window gone meanwhile ends them.
    startEngine();
    if (!module().engine)
        return;
    const QPointer<QWidget> in(window);
    const bool inWindow = window != nullptr;
    QMetaObject::invokeMethod(
        qApp,
        [in, inWindow] {
            if (inWindow && !in)
                return;
            auto *view = new HtmlView(in.data());
            view->setObjectName(QStringLiteral("warmUp"));
            if (in) {
                view->setGeometry(0, 0, 1, 1);
                view->lower();
            } else {
                view->setAttribute(Qt::WA_DontShowOnScreen);
                view->resize(640, 480);
            }
            Spare &ready = spare();
            const bool keep = !ready.view;
            if (keep) {
                ready.view = view;
                ready.window = in;
                ready.inWindow = inWindow;
                if (!ready.kept) {
                    ready.kept = true;
                    // A program that ends takes it with it, before its engine goes.
                    connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { dropSpare(); });
                }
            } else {
                connect(view, &HtmlView::loadFinished, view, &QObject::deleteLater);
                connect(qApp, &QCoreApplication::aboutToQuit, view, [view] { delete view; });
            }
            view->warmUpStep(WarmUpStep::Load);
        },
        Qt::QueuedConnection);
}

void HtmlView::warmUpStep(WarmUpStep step)
{
    // The page's load, then the view's show, each at a turn of its own: the load starts the
    // engine's side of the page (some tenths of a second, and the window's painting changing
    // over to the engine's right after it), the show the view's painting through the
    // engine's; at one turn they held the program for a second on a busy machine. A view
    // taken meanwhile is its taker's, shown by it, left without the page when taken before
    // its load.
    QMetaObject::invokeMethod(
        this,
        [this, step] {
            if (objectName() != QLatin1String("warmUp"))
                return;
            if (step == WarmUpStep::Load) {
                if (m_view)
                    m_view->loadWarmUpPage();
                warmUpStep(WarmUpStep::Show);
            } else {
                show();
            }
        },
        Qt::QueuedConnection);
}

HtmlView *HtmlView::takeSpare(QWidget *parent)
{
    HtmlView *view = spare().view;
    spare().view.clear();
    if (!view)
        return nullptr;
    view->m_fromSpare = true;
    view->setObjectName(QString());
    view->setAttribute(Qt::WA_DontShowOnScreen, false);
    view->setParent(parent);
    view->show();
    return view;
}

void HtmlView::dropSpare()
{
    Spare &s = spare();
    delete s.view.data();
    s = Spare();
}

HtmlView::HtmlView(QWidget *parent)
    : HtmlViewWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    HtmlEngine *e = engine();
    if (!e) {
        auto *words = new QLabel(module().failure, this);
        words->setObjectName(QStringLiteral("engineMissing"));
        words->setWordWrap(true);
        words->setAlignment(Qt::AlignCenter);
        layout->addWidget(words);
        return;
    }
    m_view = e->makeView(this);
    HtmlViewWidget *view = m_view->widget();
    layout->addWidget(view);
    // The engine's view's signals are HtmlView's: connected after the view's own
    // connections to them, so that its handling comes before any caller's.
    using W = HtmlViewWidget;
    connect(view, &W::titleChanged, this, &W::titleChanged);
    connect(view, &W::urlChanged, this, &W::urlChanged);
    connect(view, &W::busyChanged, this, &W::busyChanged);
    connect(view, &W::loadFinished, this, &W::loadFinished);
    connect(view, &W::printFinished, this, &W::printFinished);
    connect(view, &W::partChanged, this, &W::partChanged);
    connect(view, &W::saveFinished, this, &W::saveFinished);
}

HtmlView::~HtmlView()
{
    // The engine's view goes first, while this is still an HtmlView.
    delete std::exchange(m_view, nullptr);
    // The next window that shows pages finds a view ready again: made once the events of
    // this one's going have run.
    if (m_fromSpare && spare().kept && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            Spare &s = spare();
            if (s.kept && !s.view && !QCoreApplication::closingDown() && (s.window || !s.inWindow))
                warmUp(s.window);
        });
}

// Without the engine's module a view shows its words and does nothing: what it is asked
// for fails (print, printToFile), or tells nothing happened.
void HtmlView::navigate(const QString &pathOrAddress)
{
    if (m_view)
        m_view->navigate(pathOrAddress);
}
void HtmlView::goBack()
{
    if (m_view)
        m_view->goBack();
}
void HtmlView::goForward()
{
    if (m_view)
        m_view->goForward();
}
void HtmlView::reload()
{
    if (m_view)
        m_view->reload();
}
void HtmlView::stop()
{
    if (m_view)
        m_view->stop();
}
bool HtmlView::canGoBack() const
{
    return m_view && m_view->canGoBack();
}
bool HtmlView::canGoForward() const
{
    return m_view && m_view->canGoForward();
}
QString HtmlView::title() const
{
    return m_view ? m_view->title() : QString();
}
QUrl HtmlView::url() const
{
    return m_view ? m_view->url() : QUrl();
}
bool HtmlView::isBusy() const
{
    return m_view && m_view->isBusy();
}
bool HtmlView::isShowingPdf() const
{
    return m_view && m_view->isShowingPdf();
}
QPdfDocument *HtmlView::pdfDocument() const
{
    return m_view ? m_view->pdfDocument() : nullptr;
}
QWebEngineView *HtmlView::webView() const
{
    return m_view ? m_view->webView() : nullptr;
}
QWidget *HtmlView::pageWidget() const
{
    return m_view ? m_view->pageWidget() : nullptr;
}
bool HtmlView::print(const QString &printerName)
{
    return m_view && m_view->print(printerName);
}
bool HtmlView::printToFile(const QString &pdfPath)
{
    return m_view && m_view->printToFile(pdfPath);
}
bool HtmlView::isPrinting() const
{
    return m_view && m_view->isPrinting();
}
void HtmlView::stopPrint()
{
    if (m_view)
        m_view->stopPrint();
}
bool HtmlView::holdsFile(const QString &path) const
{
    return m_view && m_view->holdsFile(path);
}
bool HtmlView::printStopped() const
{
    return m_view && m_view->printStopped();
}
QString HtmlView::printTarget() const
{
    return m_view ? m_view->printTarget() : QString();
}
void HtmlView::save(const QString &filePath)
{
    if (m_view)
        m_view->save(filePath);
    else
        QTimer::singleShot(0, this, [this] { emit saveFinished(false); });
}
int HtmlView::partCount() const
{
    return m_view ? m_view->partCount() : 1;
}
int HtmlView::currentPart() const
{
    return m_view ? m_view->currentPart() : 0;
}
void HtmlView::showPart(int index)
{
    if (m_view)
        m_view->showPart(index);
}
void HtmlView::showFirstPart(const QString &path, const QByteArray &text)
{
    if (m_view)
        m_view->showFirstPart(path, text);
}
void HtmlView::prepareFor(const QString &path)
{
    if (m_view)
        m_view->prepareFor(path);
}

void HtmlView::setNewWindowHandler(std::function<HtmlView *()> handler)
{
    if (!m_view)
        return;
    if (!handler) {
        m_view->setNewWindowHandler(nullptr);
        return;
    }
    m_view->setNewWindowHandler([handler = std::move(handler)]() -> HtmlViewBackend * {
        HtmlView *view = handler();
        return view ? view->m_view : nullptr;
    });
}

void HtmlView::startEngine()
{
    MakeSharedContext();
    if (HtmlEngine *e = engine())
        e->startEngine();
}

bool HtmlView::engineStarted()
{
    return module().engine && module().engine->engineStarted();
}

bool HtmlView::loadEngine()
{
    return engine() != nullptr;
}

void HtmlView::loadEngineAside(std::function<void()> then)
{
    if (module().tried) {
        QTimer::singleShot(0, qApp, std::move(then));
        return;
    }
    // Before the engine's library is loaded: it asks for the shared context as it loads.
    MakeSharedContext();
    const QStringList paths = modulePaths();
    // The thread only loads the file; loaded again here (then only counted), the module is
    // taken as loadEngine takes it, its failure told as there.
    QThread *thread = QThread::create([paths] {
        const auto there = std::find_if(paths.cbegin(), paths.cend(), [](const QString &path) {
            return QFileInfo::exists(path);
        });
        if (there != paths.cend())
            QLibrary(*there).load();
    });
    connect(thread, &QThread::finished, qApp, [thread, then = std::move(then)] {
        thread->deleteLater();
        loadEngine();
        then();
    });
    // A program that ends meanwhile waits for the load first.
    connect(qApp, &QCoreApplication::aboutToQuit, thread, [thread] { thread->wait(); });
    thread->start();
}

bool HtmlView::engineLoaded()
{
    return module().engine != nullptr;
}

qint64 HtmlView::partLimit()
{
    HtmlEngine *e = engine();
    return e ? e->partLimit() : DefaultPartBytes;
}

void HtmlView::setPartLimit(qint64 bytes)
{
    if (HtmlEngine *e = engine())
        e->setPartLimit(bytes);
}

void HtmlView::offerPlan(const QString &path, qint64 size, qint64 budget, QList<HtmlPart> parts,
                         QByteArray firstPart)
{
    if (HtmlEngine *e = engine())
        e->offerPlan(path, size, budget, std::move(parts), std::move(firstPart));
}

void HtmlView::preparePart(const QString &documentPath, const QByteArray &text)
{
    if (HtmlEngine *e = engine())
        e->preparePart(documentPath, text);
}

void HtmlView::dropPreparedPart(const QString &documentPath)
{
    if (HtmlEngine *e = engine())
        e->dropPreparedPart(documentPath);
}

struct HtmlView::ModuleOverride::Saved
{
    Module module;
};

HtmlView::ModuleOverride::ModuleOverride(const QString &path)
    : m_saved(new Saved{std::exchange(module(), Module())})
{
    module().path = path;
}

HtmlView::ModuleOverride::~ModuleOverride()
{
    module() = std::move(m_saved->module);
}

} // namespace ui
