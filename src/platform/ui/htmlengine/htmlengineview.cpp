#include "htmlengineview.h"

#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/os/memory.h"
#include "platform/os/ownedfiles.h"
#include "platform/os/wholefile.h"
#include "platform/os/writeaside.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/htmlparts.h"
#include "platform/ui/pdfmerge.h"
#include "platform/ui/printers.h"
#include "platform/ui/sharedcontext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <algorithm>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ui {

namespace {

// Once the events under way have run (a page deleted later among them): the heap's free
// memory handed back to the system, which otherwise keeps what a big page or print used.
void giveMemoryBack()
{
#if defined(__GLIBC__)
    if (QCoreApplication *app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [] { malloc_trim(0); });
#endif
}

// The part files kept once a part has loaded: its own and the two before it.
constexpr size_t PartFilesKept = 3;

// About what a part that is laid out in under a second costs (SplitHtmlIntoParts: the
// engine takes some 2-3 microseconds a byte of a table page to lay it out).
qint64 partBytes = 256 * 1024;
// What a page's content given at once may hold: 2 MB once encoded into its address
// (base64, four bytes for three).
constexpr qint64 MaxContentBytes = 1400 * 1000;

// The plan offered for the document written last.
struct OfferedPlan
{
    QString path;
    qint64 size = -1;
    qint64 budget = 0;
    QList<HtmlPart> parts;
    QByteArray first;
};

OfferedPlan &offered()
{
    static OfferedPlan plan;
    return plan;
}

// The first part of a document being written, its file on its way on the writing thread.
struct PreparedPart
{
    QString document;
    QByteArray text;
    std::unique_ptr<QTemporaryFile> file;
    os::AsideWrite written;

    // Forgets it, its file deleted once a write under way has ended.
    void drop()
    {
        written.abandon();
        file.reset();
        text.clear();
        document.clear();
    }
    ~PreparedPart() { drop(); }
};

PreparedPart &prepared()
{
    static PreparedPart part;
    return part;
}

// The file of the part prepared for `document` with that text, once written; none when
// there is none or its write failed.
std::unique_ptr<QTemporaryFile> takePreparedPart(const QByteArray &text, const QString &document)
{
    PreparedPart &part = prepared();
    if (!part.file || part.document != document || part.text.size() != text.size() ||
        (part.text.constData() != text.constData() && part.text != text))
        return nullptr;
    const bool written = part.written.result();
    std::unique_ptr<QTemporaryFile> file = std::exchange(part.file, nullptr);
    part.drop();
    return written ? std::move(file) : nullptr;
}

// A print in pieces makes its off-screen page afresh after this many pieces, and puts
// the printed pieces together this many at a time. A page's renderer lays out and prints
// a piece some three times faster until its first collection of the pieces' garbage
// (some five to seven megabytes of pieces in), and its memory grows by the piece's
// layout until then: some 70 MB a piece of the attendance grid (150 MB to 360 MB over
// four), the engine's peak. A fresh page for every piece costs a renderer's start a piece
// (the newest term's grid, seven pieces, printed in 17 s rather than 13-15 s) and keeps
// the renderer at its fast, small beginning.
constexpr int PrintPiecesPerPage = 1;
constexpr int PrintPiecesPerBatch = 32;

// A document shown whole but long prints in pieces planned at about three parts' cost.
qint64 printChunkBytes()
{
    return qMin<qint64>(partBytes * 3, 1000 * 1000);
}

// Whether the engine's process `pid` has ended (or never was): gone from the system, or
// ended and waiting only for its parent to read its status.
bool processEnded(qint64 pid)
{
    if (pid <= 0)
        return true;
    QFile stat(os::checkedPath(QStringLiteral("/proc/%1/stat").arg(pid)));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    const char state = name >= 0 && name + 2 < line.size() ? line.at(name + 2) : 'X';
    return state == 'Z' || state == 'X';
}

// How long a print waits for the renderer of the off-screen page it let go before it
// starts the next one regardless: a guard against a renderer that does not end.
constexpr int RendererEndGuardMs = 10000;

// A piece of a print as the file the off-screen page loads: read as UTF-8 (its byte
// order mark), its links taken from the document's address, and nothing laid out for
// the screen (the page is never shown; a print lays the piece out for its paper, and
// would otherwise lay it out for the screen as well, before and after: three times the
// time).
// `headEnd` is where the piece's head (up to its body's line) ends.
QByteArray printPieceFile(const QByteArray &text, qsizetype headEnd, const QUrl &address)
{
    static const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray extra =
        "<base href=\"" + QString::fromUtf8(address.toEncoded()).toHtmlEscaped().toUtf8() +
        "\"><style>@media screen { html { display: none !important } }</style>";
    const qsizetype from = text.startsWith(mark) ? mark.size() : 0;
    const QByteArrayView head = QByteArrayView(text).first(qBound(from, headEnd, text.size()));
    qsizetype at = FindHtmlTag(head, "head");
    if (at >= 0)
        at = text.indexOf('>', at) + 1;
    else
        at = FindHtmlTag(head, "body");
    at = qMax(at, from);
    return mark + text.mid(from, at - from) + extra + text.mid(at);
}

} // namespace

// Whatever a page asks of the engine (a picture, a style sheet, a frame's document) that is
// the data file in use is refused before the engine opens it: it reads local files in this
// process, and its close would let go of the program's locks.
class HtmlRequests : public QWebEngineUrlRequestInterceptor
{
public:
    HtmlRequests(HtmlEngineView *view, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent)
        , m_view(view)
    {}
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (os::isOpenDataFileUrl(info.requestUrl())) {
            info.block(true);
            m_view->refuseLater(os::localPathOf(info.requestUrl()));
        }
    }

private:
    HtmlEngineView *m_view;
};

// Turns JavaScript off for local documents before each main-frame navigation and
// hands new-window requests to the view.
class HtmlPage : public QWebEnginePage
{
public:
    HtmlPage(HtmlEngineView *view)
        : QWebEnginePage(view)
        , m_view(view)
    {
        setUrlRequestInterceptor(new HtmlRequests(view, this));
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // A link, a frame or the history to the data file in use: the engine would open
        // it in this process, and its close would let go of the program's locks.
        if (os::isOpenDataFileUrl(url)) {
            m_view->refuseLater(os::localPathOf(url));
            return false;
        }
        if (isMainFrame) {
            const bool ours = url.isLocalFile() || url.scheme() == QLatin1String("data") ||
                              url.scheme() == QLatin1String("qrc");
            settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, !ours);
            if (os::localPathOf(url).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
                m_view->showPdf(url);
                return false;
            }
        }
        return true;
    }

    QWebEnginePage *createWindow(WebWindowType) override
    {
        HtmlEngineView *other = m_view->newWindow();
        return other ? other->m_page : nullptr;
    }

private:
    HtmlEngineView *m_view;
};

namespace {
// The engine's browser side has started (startEngine, or a view's page made).
bool engineUp = false;
} // namespace

HtmlEngineView::HtmlEngineView(QWidget *parent)
    : HtmlViewWidget(parent)
    , m_stack((MakeSharedContext(), new QStackedWidget(this)))
    , m_web(new QWebEngineView(this))
    , m_page((engineUp = true, new HtmlPage(this)))
    , m_pdfView(new QPdfView(this))
    , m_pdf(new QPdfDocument(this))
    , m_partsBar(new QWidget(this))
    , m_firstPart(new QPushButton(QStringLiteral("First"), m_partsBar))
    , m_previousPart(new QPushButton(QStringLiteral("Previous"), m_partsBar))
    , m_partLabel(new QLabel(m_partsBar))
    , m_nextPart(new QPushButton(QStringLiteral("Next"), m_partsBar))
    , m_lastPart(new QPushButton(QStringLiteral("Last"), m_partsBar))
    , m_goToPart(new QLineEdit(m_partsBar))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QHBoxLayout(m_partsBar);
    bar->setContentsMargins(4, 2, 4, 2);
    auto *goToLabel = new QLabel(QStringLiteral("Go to page"), m_partsBar);
    goToLabel->setBuddy(m_goToPart);
    bar->addWidget(m_firstPart);
    bar->addWidget(m_previousPart);
    bar->addWidget(m_partLabel);
    bar->addWidget(m_nextPart);
    bar->addWidget(m_lastPart);
    bar->addSpacing(12);
    bar->addWidget(goToLabel);
    bar->addWidget(m_goToPart);
    bar->addStretch(1);
    m_partsBar->hide();
    m_firstPart->setAccessibleName(QStringLiteral("First page"));
    m_previousPart->setAccessibleName(QStringLiteral("Previous page"));
    m_nextPart->setAccessibleName(QStringLiteral("Next page"));
    m_lastPart->setAccessibleName(QStringLiteral("Last page"));
    m_goToPart->setAccessibleName(QStringLiteral("Go to page"));
    // Any text may be typed; it is taken when Enter is pressed.
    m_goToPart->setMaximumWidth(m_goToPart->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 12);
    connect(m_firstPart, &QPushButton::clicked, this, [this] { showPart(0); });
    connect(m_previousPart, &QPushButton::clicked, this, [this] { showPart(m_part - 1); });
    connect(m_nextPart, &QPushButton::clicked, this, [this] { showPart(m_part + 1); });
    connect(m_lastPart, &QPushButton::clicked, this, [this] { showPart(int(m_parts.size()) - 1); });
    connect(m_goToPart, &QLineEdit::returnPressed, this, &HtmlEngineView::goToTypedPart);
    layout->addWidget(m_partsBar);
    layout->addWidget(m_stack);
    m_web->setPage(m_page);
    m_pdfView->setDocument(m_pdf);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_stack->addWidget(m_web);
    m_stack->addWidget(m_pdfView);

    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { setBusy(true); });
    // Once a part has loaded, the one before it stays (the engine may still read it while
    // it hands over) with one more; older part files go.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] { trimPartFiles(PartFilesKept); });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        setBusy(false);
        emit loadFinished(ok);
    });
    connect(m_page, &QWebEnginePage::titleChanged, this, [this](const QString &t) {
        if (!isShowingPdf())
            emit titleChanged(t);
    });
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl &u) {
        if (!u.isEmpty())
            m_stack->setCurrentWidget(m_web);
        emit urlChanged(m_parts.isEmpty() && m_earlyUrl.isEmpty() ? u : m_partsUrl);
    });
    // Before any slot of a caller, so that a print asked for from there may begin.
    connect(this, &HtmlEngineView::printFinished, this, [this] {
        m_printing = false;
        m_givingBack.reset();
        if (!m_navigateAfterPrint.isEmpty())
            navigate(std::exchange(m_navigateAfterPrint, QString()));
    });
    connect(this, &HtmlEngineView::printFinished, this, [] { giveMemoryBack(); });
    connect(m_web, &QWebEngineView::printFinished, this, [this](bool ok) {
        m_printer.reset();
        emit printFinished(ok);
    });
    connect(m_page, &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString &written, bool ok) {
                // The engine makes its file readable by its owner alone: the user's copy is
                // made as any new file is, or keeps the permissions of the file it replaces.
                const QString target = std::exchange(m_pdfPath, QString());
                if (ok && m_pdfFolder) {
                    try {
                        ok = os::copyWholeFile(written, target);
                    } catch (...) {
                        // A name refused on the way (os::checkedPath) fails the print.
                        ok = false;
                    }
                }
                m_pdfFolder.reset();
                emit printFinished(ok);
            });
}

HtmlEngineView::~HtmlEngineView()
{
    // A join of a print's files under way ends before their folder goes.
    if (m_merging)
        m_merging->wait();
    delete m_printPage;
    giveMemoryBack();
    // Its older parts' files, deleted aside, are gone with it.
    m_partFiles.clear();
    os::waitForFilesRemovedAside();
}

void HtmlEngineView::navigate(const QString &pathOrAddress)
{
    const QUrl url =
        QFileInfo::exists(pathOrAddress)
            ? QUrl::fromLocalFile(os::checkedPath(QFileInfo(pathOrAddress).absoluteFilePath()))
            : os::checkedUrl(QUrl::fromUserInput(pathOrAddress));
    // A page printing whole is printed by the page on show: another document waits for
    // the print to end, so that the print keeps the document it was asked for.
    if (m_printing && !m_printingInPieces) {
        m_navigateAfterPrint = pathOrAddress;
        return;
    }
    // The first part shown early stays for showInParts to find.
    const QUrl early = m_earlyUrl;
    const QByteArray earlyText = m_earlyText;
    // The bar stays for a document shown in parts too, rather than going and coming back.
    clearParts(true);
    m_earlyUrl = early;
    m_earlyText = earlyText;
    if (os::localPathOf(url).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        clearParts();
        showPdf(url);
        return;
    }
    m_stack->setCurrentWidget(m_web);
    if (!showInParts(url)) {
        m_partsBar->hide();
        m_page->load(os::checkedUrl(url));
    }
}

void HtmlEngineView::startEngine()
{
    MakeSharedContext();
    if (std::exchange(engineUp, true))
        return;
    QWebEngineProfile::defaultProfile();
}

bool HtmlEngineView::engineStarted()
{
    return engineUp;
}

namespace {

// What a warm-up's view shows: a table's row, nothing to be seen. From a file, as a
// report's parts are, so that the page a view taken ready shows next is of the same site
// and its renderer goes on with it rather than a new one started.
constexpr char WarmUpPage[] = "<html><body><table><tr><td>&nbsp;</td></tr></table></body></html>";

} // namespace

void HtmlEngineView::loadWarmUpPage()
{
    // Named for this running copy, so that a copy ended before it was deleted leaves it
    // to the next start to delete (os::removeFilesOfEndedCopies).
    auto *file = new QTemporaryFile(os::ownedFileTemplate(QDir::tempPath(),
                                                          QStringLiteral("ovixian"),
                                                          QStringLiteral(".htm")),
                                    this);
    if (file->open() && file->write(WarmUpPage) == qint64(sizeof(WarmUpPage) - 1) &&
        file->flush()) {
        file->close();
        m_page->load(os::checkedUrl(QUrl::fromLocalFile(os::checkedPath(file->fileName()))));
    } else {
        m_page->setHtml(QString::fromLatin1(WarmUpPage));
    }
}

qint64 HtmlEngineView::partLimit()
{
    return partBytes;
}

void HtmlEngineView::setPartLimit(qint64 bytes)
{
    partBytes = bytes;
}

void HtmlEngineView::offerPlan(const QString &path, qint64 size, qint64 budget, QList<HtmlPart> parts,
                         QByteArray firstPart)
{
    OfferedPlan &plan = offered();
    plan.path = QFileInfo(path).absoluteFilePath();
    plan.size = size;
    plan.budget = budget;
    plan.parts = std::move(parts);
    plan.first = std::move(firstPart);
}

bool HtmlEngineView::showInParts(const QUrl &url)
{
    const QUrl early = std::exchange(m_earlyUrl, QUrl());
    const QByteArray earlyText = std::exchange(m_earlyText, QByteArray());
    if (!url.isLocalFile())
        return false;
    // A page's cost is seldom more than twice or three times its bytes.
    QFile file(os::checkedPath(os::localPathOf(url)));
    const qint64 size = file.size();
    if (size <= partBytes / 4)
        return false;
    // The plan made while the file was written, when it is this file as it is now: the
    // file is then read a part at a time as each is shown, not whole, and the first part,
    // when its writer kept it, not read at all.
    OfferedPlan &plan = offered();
    QByteArray html;
    QList<HtmlPart> parts;
    QByteArray first;
    if (plan.path == QFileInfo(file).absoluteFilePath() && plan.size == size &&
        plan.budget == partBytes) {
        // Taken once: the same file shown again (the page before, back after a run was
        // stopped) is planned afresh rather than shown whole.
        parts = std::exchange(plan.parts, {});
        first = std::exchange(plan.first, {});
        plan.path.clear();
    } else {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        html = file.readAll();
        parts = PlanHtmlParts(html, partBytes);
    }
    if (parts.size() < 2 || std::any_of(parts.cbegin(), parts.cend(), [](const HtmlPart &p) {
            return p.headEnd + p.end - p.start > MaxContentBytes;
        }))
        return false;
    m_html = std::move(html);
    m_htmlSize = size;
    m_parts = std::move(parts);
    m_partsUrl = url;
    if (first.isEmpty())
        first = partText(0);
    if (first.isEmpty()) {
        // The file changed as it was read: shown whole.
        m_parts.clear();
        m_html.clear();
        m_partsUrl.clear();
        return false;
    }
    if (early == url && earlyText == first) {
        // The first part is on show already: only the bar learns of the others.
        m_part = 0;
        showBar();
        emit partChanged(0, int(m_parts.size()));
        return true;
    }
    showPartText(0, first);
    return true;
}

void HtmlEngineView::showFirstPart(const QString &path, const QByteArray &text)
{
    if (text.isEmpty() || text.size() > MaxContentBytes)
        return;
    const QUrl url = QUrl::fromLocalFile(os::checkedPath(QFileInfo(path).absoluteFilePath()));
    // On show already (shown while the page was written, then given again as it closed).
    if (m_earlyUrl == url && m_earlyText == text)
        return;
    clearParts(true);
    m_earlyUrl = url;
    m_earlyText = text;
    m_partsUrl = url;
    m_stack->setCurrentWidget(m_web);
    m_partLabel->setText(QStringLiteral("Page 1"));
    for (QWidget *w : {static_cast<QWidget *>(m_firstPart), static_cast<QWidget *>(m_previousPart),
                       static_cast<QWidget *>(m_nextPart), static_cast<QWidget *>(m_lastPart),
                       static_cast<QWidget *>(m_goToPart)})
        w->setEnabled(false);
    m_partsBar->show();
    showText(text, url);
}

void HtmlEngineView::preparePart(const QString &documentPath, const QByteArray &text)
{
    PreparedPart &part = prepared();
    part.drop();
    if (text.isEmpty() || text.size() > MaxContentBytes)
        return;
    part.document = QFileInfo(documentPath).absoluteFilePath();
    part.text = text;
    // Named for this running copy, as the parts a view writes itself are (showText).
    part.file = std::make_unique<QTemporaryFile>(os::ownedFileTemplate(
        QFileInfo(part.document).absolutePath(), QStringLiteral(".part"), QStringLiteral(".htm")));
    part.written = os::AsideWrite([file = part.file.get(), text] {
        if (!file->open() || file->write(text) != text.size() || !file->flush())
            return false;
        // An unnamed file until its name is asked for: named here, not on its way to the
        // engine.
        const bool named = !file->fileName().isEmpty();
        file->close();
        return named;
    });
}

void HtmlEngineView::dropPreparedPart(const QString &documentPath)
{
    if (PreparedPart &part = prepared();
        part.document == QFileInfo(documentPath).absoluteFilePath())
        part.drop();
}

void HtmlEngineView::prepareFor(const QString &path)
{
    if (!m_page->url().isEmpty() || isShowingPdf() || !m_parts.isEmpty() || m_printing)
        return;
    showText(QByteArrayLiteral("<html><body></body></html>"),
             QUrl::fromLocalFile(os::checkedPath(QFileInfo(path).absoluteFilePath())));
}

void HtmlEngineView::showText(const QByteArray &text, const QUrl &document)
{
    // In a file beside its document, so that what the document addresses by a relative
    // path is found; given as content (a data address) when no file can be written there.
    if (document.isLocalFile()) {
        // Written already while its document was (preparePart), or now. Named for this
        // running copy (os::ownedFileTemplate): one that a copy ended without deleting it
        // left is deleted by the next that looks at the folder.
        std::unique_ptr<QTemporaryFile> file = takePreparedPart(text, os::localPathOf(document));
        if (!file) {
            file = std::make_unique<QTemporaryFile>(
                os::ownedFileTemplate(QFileInfo(os::localPathOf(document)).absolutePath(),
                                      QStringLiteral(".part"), QStringLiteral(".htm")));
            if (file->open() && file->write(text) == text.size() && file->flush())
                file->close();
            else
                file.reset();
        }
        if (file) {
            const QUrl url = QUrl::fromLocalFile(os::checkedPath(file->fileName()));
            m_partFiles.push_back(std::move(file));
            // The older ones go once this part has loaded (trimPartFiles), not on its way:
            // handing a file over to be deleted wakes another thread, which delays the
            // part's load by a few tenths of a millisecond. Loads that never end still
            // keep only a few.
            trimPartFiles(PartFilesKept + 1);
            m_page->load(os::checkedUrl(url));
            // Busy from now, not from when the engine tells the load has started.
            setBusy(true);
            return;
        }
    }
    m_page->setContent(text, QStringLiteral("text/html;charset=UTF-8"), document);
}

void HtmlEngineView::trimPartFiles(size_t keep)
{
    // Each goes on a thread of its own, the oldest first.
    while (m_partFiles.size() > keep) {
        m_partFiles.front()->setAutoRemove(false);
        os::removeFileAside(m_partFiles.front()->fileName());
        m_partFiles.erase(m_partFiles.begin());
    }
}

void HtmlEngineView::clearParts(bool keepBar)
{
    const bool had = !m_parts.isEmpty();
    m_parts.clear();
    m_html.clear();
    m_partsUrl.clear();
    m_earlyUrl.clear();
    m_earlyText.clear();
    m_part = 0;
    if (!keepBar)
        m_partsBar->hide();
    if (had)
        emit partChanged(0, 1);
}

int HtmlEngineView::partCount() const
{
    return m_parts.isEmpty() ? 1 : int(m_parts.size());
}

QByteArray HtmlEngineView::partText(int index) const
{
    const HtmlPart &part = m_parts.at(index);
    if (!m_html.isEmpty())
        return HtmlPartText(m_html, part);
    // From the file, as long as it is the one planned.
    return ReadHtmlPart(os::localPathOf(m_partsUrl), part, m_htmlSize);
}

void HtmlEngineView::showPart(int index)
{
    if (index < 0 || index >= m_parts.size() || index == m_part)
        return;
    // A document taken away or written anew since it was planned keeps the part on show.
    if (const QByteArray text = partText(index); !text.isEmpty())
        showPartText(index, text);
}

void HtmlEngineView::showPartText(int index, const QByteArray &text)
{
    m_part = index;
    showBar();
    m_stack->setCurrentWidget(m_web);
    showText(text, m_partsUrl);
    emit partChanged(index, int(m_parts.size()));
}

void HtmlEngineView::showBar()
{
    const int count = int(m_parts.size());
    const int index = m_part;
    m_partLabel->setText(QStringLiteral("Page %1 of %2").arg(index + 1).arg(count));
    m_firstPart->setEnabled(index > 0);
    m_previousPart->setEnabled(index > 0);
    m_nextPart->setEnabled(index + 1 < count);
    m_lastPart->setEnabled(index + 1 < count);
    m_goToPart->setEnabled(true);
    m_goToPart->setText(QString::number(index + 1));
    m_partsBar->show();
}

void HtmlEngineView::goToTypedPart()
{
    const int count = int(m_parts.size());
    if (count == 0)
        return;
    const QString typed = m_goToPart->text().trimmed();
    // A whole number, however large or small: past the last part is the last, below the
    // first the first.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    if (!wholeNumber.match(typed).hasMatch()) {
        Dialogs::msgBox(QStringLiteral("\"%1\" is not a page number. Type a number from 1 to %2.")
                            .arg(typed)
                            .arg(count),
                        vbExclamation, QStringLiteral("Go to page"));
        showBar();
        m_goToPart->selectAll();
        return;
    }
    const bool negative = typed.startsWith(QLatin1Char('-'));
    bool ok = false;
    const qlonglong page = typed.toLongLong(&ok);
    const int index = negative || (ok && page < 1) ? 0
                      : ok && page <= count        ? int(page - 1)
                                                   : count - 1;
    showPart(index);
    showBar();
}

void HtmlEngineView::showPdf(const QUrl &url)
{
    setBusy(true);
    m_pdf->close();
    const bool ok = m_pdf->load(os::checkedPath(os::localPathOf(url))) == QPdfDocument::Error::None;
    m_pdfUrl = url;
    m_stack->setCurrentWidget(m_pdfView);
    setBusy(false);
    emit urlChanged(url);
    emit titleChanged(title());
    emit loadFinished(ok);
}

void HtmlEngineView::goBack()
{
    clearParts();
    if (isShowingPdf()) {
        // Back from the PDF to the page shown before it.
        m_stack->setCurrentWidget(m_web);
        emit urlChanged(m_page->url());
        emit titleChanged(m_page->title());
        return;
    }
    m_page->triggerAction(QWebEnginePage::Back);
}

void HtmlEngineView::goForward()
{
    clearParts();
    m_page->triggerAction(QWebEnginePage::Forward);
}

void HtmlEngineView::reload()
{
    if (isShowingPdf())
        showPdf(m_pdfUrl);
    else if (!m_parts.isEmpty()) {
        if (const QByteArray text = partText(m_part); !text.isEmpty())
            showText(text, m_partsUrl);
    }
    else
        m_page->triggerAction(QWebEnginePage::Reload);
}

void HtmlEngineView::stop()
{
    m_page->triggerAction(QWebEnginePage::Stop);
    setBusy(false);
}

bool HtmlEngineView::canGoBack() const
{
    return isShowingPdf() || m_page->history()->canGoBack();
}

bool HtmlEngineView::canGoForward() const
{
    return !isShowingPdf() && m_page->history()->canGoForward();
}

QString HtmlEngineView::title() const
{
    if (isShowingPdf()) {
        const QString t = m_pdf->metaData(QPdfDocument::MetaDataField::Title).toString();
        return t.isEmpty() ? QFileInfo(os::localPathOf(m_pdfUrl)).fileName() : t;
    }
    const QString title = m_page->title();
    // A part without a title element is named by its own file or content's address: the
    // document's file name stands for it.
    if ((!m_parts.isEmpty() || !m_earlyUrl.isEmpty()) &&
        (title.startsWith(QLatin1String("data:")) ||
         title == m_page->url().toString(QUrl::PreferLocalFile) ||
         title == m_page->url().fileName() || title == m_page->url().toString()))
        return m_partsUrl.fileName();
    return title;
}

QUrl HtmlEngineView::url() const
{
    if (isShowingPdf())
        return m_pdfUrl;
    return m_parts.isEmpty() && m_earlyUrl.isEmpty() ? m_page->url() : m_partsUrl;
}

bool HtmlEngineView::isShowingPdf() const
{
    return m_stack->currentWidget() == m_pdfView;
}

bool HtmlEngineView::print(const QString &printerName)
{
    // One print at a time: the printer of the one under way stays its own.
    if (m_printing)
        return false;
    // A page without a title of its own is named by its file, without the extension.
    const QString name =
        title() == url().fileName() ? QFileInfo(title()).completeBaseName() : title();
    std::unique_ptr<QPrinter> printer = Printers::open(printerName, name);
    return printer && startPrint(std::move(printer));
}

bool HtmlEngineView::printToFile(const QString &pdfPath)
{
    return !m_printing && startPrint(Printers::pdfFile(pdfPath));
}

bool HtmlEngineView::holdsFile(const QString &path) const
{
    const QString file = QFileInfo(path).absoluteFilePath();
    const auto same = [&file](const QUrl &url) {
        return url.isLocalFile() && QFileInfo(url.toLocalFile()).absoluteFilePath() == file;
    };
    // The page on show, and the one loading: the engine reads a whole page itself.
    if (same(url()) || same(m_page->url()) || same(m_page->requestedUrl()) || same(m_earlyUrl))
        return true;
    if (!m_navigateAfterPrint.isEmpty() &&
        QFileInfo(m_navigateAfterPrint).absoluteFilePath() == file)
        return true;
    return m_printingInPieces && same(m_printDocument);
}

void HtmlEngineView::stopPrint()
{
    if (m_printing)
        m_stopPrint = true;
}

bool HtmlEngineView::startPrint(std::unique_ptr<QPrinter> printer)
{
    if (m_printing)
        return false;
    m_printer = std::move(printer);
    m_printTarget = m_printer->outputFormat() == QPrinter::PdfFormat
                        ? m_printer->outputFileName()
                        : m_printer->printerName();
    m_printing = true;
    m_givingBack = std::make_unique<os::GiveFreedMemoryBack>();
    m_stopPrint = false;
    m_printStopped = false;
    // Until the print is with the web engine, whose end printFinished tells, a failure on
    // the way (a printer that throws) leaves the view free for the next print.
    auto unfinished = qScopeGuard([this] {
        m_printer.reset();
        m_printing = false;
        m_givingBack.reset();
    });
    if (isShowingPdf()) {
        // The PDF pane's pages as they show.
        Printers::printWidget(m_pdfView, *m_printer);
        unfinished.dismiss();
        m_printer.reset();
        emit printFinished(true);
        return true;
    }
    if (m_printer->outputFormat() == QPrinter::PdfFormat &&
        !m_printer->outputFileName().isEmpty()) {
        // A PDF file is written by the page itself, so that its text stays text. A file
        // that cannot be written is refused before anything prints (a long page's
        // pieces would take minutes).
        const QString path = m_printer->outputFileName();
        const QPageLayout layout = m_printer->pageLayout();
        if (!os::Folders::canWriteFile(path)) {
            unfinished.dismiss();
            m_printer.reset();
            emit printFinished(false);
            return true;
        }
        m_printer.reset();
        if (!m_parts.isEmpty()) {
            printWhole(path, layout);
        } else {
            // Named for this running copy (os::ownedFileTemplate): a copy ended during a
            // print leaves it to the next start to delete.
            m_pdfFolder = std::make_unique<QTemporaryDir>(
                os::ownedFileTemplate(QDir::tempPath(), QStringLiteral("ovixian-print"), QString()));
            if (!m_pdfFolder->isValid()) {
                m_pdfFolder.reset();
                unfinished.dismiss();
                emit printFinished(false);
                return true;
            }
            m_pdfPath = path;
            m_page->printToPdf(m_pdfFolder->filePath(QStringLiteral("whole.pdf")), layout);
        }
        unfinished.dismiss();
        return true;
    }
    if (m_parts.isEmpty())
        m_web->print(m_printer.get());
    else
        printWhole({}, {});
    unfinished.dismiss();
    return true;
}

void HtmlEngineView::printWhole(const QString &pdfPath, const QPageLayout &layout)
{
    // The whole document, printed off screen a few thousand rows at a time (so that the
    // engine never lays out more than that), each loaded from a file of its own (which the
    // engine reads itself: an address holding the piece costs this program its copies and
    // the engine its decoding) into a PDF file of its own; the files then make one. The
    // part on show stays.
    //
    // Memory stays bounded however many pieces there are: the off-screen page forgets each
    // piece once printed (its history, which would keep the pieces' contents), is made
    // afresh every few pieces (its renderer's memory goes with it), and the printed files
    // are put together a batch at a time as they come, so that no more than a batch is
    // open at once.
    delete m_printPage;
    m_printPage = nullptr;
    m_printingInPieces = true;
    m_printDocument = m_partsUrl;
    struct Job
    {
        QList<HtmlPart> chunks;
        // The document, or (when it is read a part at a time) its file and size.
        QByteArray html;
        QString file;
        qint64 size = 0;
        QUrl address;
        QPageLayout layout;
        QString pdfPath;
        // Named for this running copy (os::ownedFileTemplate): a copy ended during a print
        // leaves it to the next start to delete.
        QTemporaryDir folder{
            os::ownedFileTemplate(QDir::tempPath(), QStringLiteral("ovixian-print"), QString())};
        // The files printed and not yet put together, and those put together so far.
        QStringList pieces;
        QStringList batches;
        int next = 0;
        QWebEnginePage *page = nullptr;
        bool over = false;
    };
    auto job = std::make_shared<Job>();
    if (m_html.isEmpty()) {
        // Read a part at a time: its parts a few at a time, each read when it prints.
        job->file = os::localPathOf(m_partsUrl);
        job->size = m_htmlSize;
        job->chunks = PrintPiecesOfParts(m_parts);
    } else {
        job->html = m_html;
        job->chunks = PlanHtmlParts(job->html, printChunkBytes());
    }
    const bool whole = std::any_of(job->chunks.cbegin(), job->chunks.cend(), [](const HtmlPart &c) {
        return c.headEnd + c.end - c.start > MaxContentBytes;
    });
    if (whole || !job->folder.isValid()) {
        // Not to be cut: the file as it is.
        job->chunks = {HtmlPart()};
    }
    // The document's address as it is now: another page shown meanwhile changes nothing.
    job->address = m_partsUrl;
    job->pdfPath = pdfPath;
    job->layout = pdfPath.isEmpty() ? m_printer->pageLayout() : layout;
    const auto finish = [this, job](bool ok) {
        if (job->over || m_printPage != job->page)
            return;
        job->over = true;
        job->folder.remove();
        m_printPage = nullptr;
        m_printingInPieces = false;
        m_printDocument.clear();
        if (job->page)
            job->page->deleteLater();
        job->page = nullptr;
        m_printer.reset();
        emit printFinished(ok);
    };
    // Asked to stop: nothing more goes to the engine, and nothing is written.
    const auto stopped = [this, finish] {
        if (!m_stopPrint)
            return false;
        m_printStopped = true;
        finish(false);
        return true;
    };
    // Puts the files together off the program's thread (it goes on answering meanwhile),
    // then goes on with `then` and whether they could be (a print fails when not).
    const auto putTogether = [this](const QStringList &files, const QString &into,
                                    std::function<void(bool)> then) {
        m_merging = MergePdfFilesAside(files, into, this, [files, then](bool ok) {
            if (ok)
                for (const QString &file : files)
                    QFile::remove(file);
            then(ok);
        });
    };
    // On paper: the PDF's pages drawn onto the printer; false when they cannot be.
    const auto drawOnPaper = [this](const QString &merged) {
        QPdfDocument doc;
        if (doc.load(merged) != QPdfDocument::Error::None)
            return false;
        QPainter painter;
        bool ok = painter.begin(m_printer.get());
        const QRect area = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
        for (int p = 0; ok && p < doc.pageCount(); ++p) {
            if (p > 0 && !m_printer->newPage()) {
                ok = false;
                break;
            }
            // Drawn at 200 dots an inch, so that a page's picture stays small.
            const QSizeF points = doc.pagePointSize(p);
            const QSize target = points.scaled(area.size(), Qt::KeepAspectRatio).toSize();
            painter.drawImage(QRect(QPoint(0, 0), target),
                              doc.render(p, (points * 200.0 / 72.0).toSize()));
        }
        // A printer that could not be opened or spooled to fails the print.
        if (painter.isActive() && !painter.end())
            ok = false;
        return ok;
    };
    // The last join, and the pages drawn onto a printer, are let finish once begun, as a
    // piece with the engine is.
    const auto done = [this, job, finish, putTogether, drawOnPaper] {
        // The last page goes before the last join, which holds every page of the print in
        // this process: its renderer's memory is not held meanwhile.
        job->page->disconnect(this);
        job->page->deleteLater();
        job->page = nullptr;
        m_printPage = nullptr;
        const bool toFile = !job->pdfPath.isEmpty();
        const QString merged =
            toFile ? job->pdfPath : job->folder.filePath(QStringLiteral("whole.pdf"));
        putTogether(job->batches + job->pieces, merged,
                    [this, finish, toFile, merged, drawOnPaper](bool joined) {
                        finish(joined && (toFile || !m_printer || drawOnPaper(merged)));
                    });
    };
    // The step to the next piece, held by the connections of the page printing (so that
    // the job goes with its last page).
    auto loadNext = std::make_shared<std::function<void()>>();
    *loadNext = [this, job, finish, stopped, putTogether, done,
                 weakNext = std::weak_ptr<std::function<void()>>(loadNext)] {
        const std::shared_ptr<std::function<void()>> next = weakNext.lock();
        if (job->page && job->next % PrintPiecesPerPage == 0) {
            // The page goes, and its renderer's memory with it, before a fresh one starts:
            // a renderer started while the one before it was still ending held its memory
            // beside the other's.
            const qint64 renderer = job->page->renderProcessPid();
            job->page->disconnect(this);
            job->page->deleteLater();
            job->page = nullptr;
            m_printPage = nullptr;
            auto *wait = new QTimer(this);
            auto guard = std::make_shared<QElapsedTimer>();
            guard->start();
            connect(wait, &QTimer::timeout, this, [wait, guard, renderer, stopped, next] {
                if (!processEnded(renderer) && guard->elapsed() < RendererEndGuardMs)
                    return;
                wait->stop();
                wait->deleteLater();
                if (!stopped())
                    (*next)();
            });
            wait->start(10);
            return;
        }
        const int index = job->next++;
        if (!job->page) {
            // A fresh page.
            auto *page = new HtmlPage(this);
            job->page = page;
            m_printPage = page;
            connect(page, &QWebEnginePage::loadFinished, this,
                    [this, job, page, finish, stopped](bool ok) {
                        if (m_printPage != page || stopped())
                            return;
                        if (!ok) {
                            finish(false);
                            return;
                        }
                        job->pieces.append(
                            job->folder.filePath(QStringLiteral("part%1.pdf").arg(job->next - 1)));
                        page->printToPdf(job->pieces.last(), job->layout);
                    });
            connect(page, &QWebEnginePage::pdfPrintingFinished, this,
                    [this, job, page, finish, stopped, putTogether, done, next](const QString &,
                                                                                bool ok) {
                        if (m_printPage != page || stopped())
                            return;
                        if (!ok) {
                            finish(false);
                            return;
                        }
                        // The piece is forgotten by the page.
                        page->history()->clear();
                        QFile::remove(
                            job->folder.filePath(QStringLiteral("piece%1.htm").arg(job->next - 1)));
                        const auto goOn = [this, job, page, stopped, done, next] {
                            if (m_printPage != page || stopped())
                                return;
                            if (job->next < job->chunks.size())
                                (*next)();
                            else
                                done();
                        };
                        if (job->pieces.size() < PrintPiecesPerBatch) {
                            goOn();
                            return;
                        }
                        const QString batch = job->folder.filePath(
                            QStringLiteral("batch%1.pdf").arg(job->batches.size()));
                        job->batches.append(batch);
                        putTogether(std::exchange(job->pieces, {}), batch, [finish, goOn](bool ok) {
                            if (ok)
                                goOn();
                            else
                                finish(false);
                        });
                    });
        }
        const HtmlPart &chunk = job->chunks.at(index);
        if (chunk.end == 0) {
            job->page->load(job->address);
            return;
        }
        // The piece is a file of its own, gone once printed. A document read a part at a
        // time and written anew meanwhile fails the print.
        const QByteArray pieceText = job->html.isEmpty()
                                         ? ReadHtmlPart(job->file, chunk, job->size)
                                         : HtmlPartText(job->html, chunk);
        const QByteArray text =
            pieceText.isEmpty() ? QByteArray()
                                : printPieceFile(pieceText, chunk.headEnd, job->address);
        QFile file(job->folder.filePath(QStringLiteral("piece%1.htm").arg(index)));
        if (text.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size() ||
            !file.flush()) {
            file.remove();
            finish(false);
            return;
        }
        file.close();
        job->page->load(QUrl::fromLocalFile(file.fileName()));
    };
    (*loadNext)();
}

void HtmlEngineView::save(const QString &filePath)
{
    if (isShowingPdf() || !m_parts.isEmpty()) {
        // The file itself, whole.
        emit saveFinished(os::copyWholeFile(os::localPathOf(url()), filePath));
        return;
    }
    QWebEngineProfile *profile = m_page->profile();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        connect(profile, &QWebEngineProfile::downloadRequested, this,
                [this, filePath, connection](QWebEngineDownloadRequest *download) {
                    if (download->page() != m_page)
                        return;
                    disconnect(*connection);
                    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
                            [this, download] {
                                emit saveFinished(download->state() ==
                                                  QWebEngineDownloadRequest::DownloadCompleted);
                            });
                });
    m_page->save(os::checkedPath(filePath), QWebEngineDownloadRequest::SingleHtmlSaveFormat);
}

void HtmlEngineView::setNewWindowHandler(std::function<HtmlViewBackend *()> handler)
{
    m_newWindow = std::move(handler);
}

QWidget *HtmlEngineView::pageWidget() const
{
    return m_web;
}

HtmlEngineView *HtmlEngineView::newWindow()
{
    // Every view is this module's (HtmlEngine::makeView).
    return m_newWindow ? static_cast<HtmlEngineView *>(m_newWindow()) : nullptr;
}

void HtmlEngineView::refuseLater(const QString &path)
{
    QTimer::singleShot(0, this, [path] {
        Dialogs::msgBox(os::openDataFileRefusal(path), vbOKOnly | vbExclamation,
                        QStringLiteral("Oops!"));
    });
}

void HtmlEngineView::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

namespace {

class Engine final : public HtmlEngine
{
public:
    HtmlViewBackend *makeView(QWidget *parent) override { return new HtmlEngineView(parent); }
    void startEngine() override { HtmlEngineView::startEngine(); }
    bool engineStarted() override { return HtmlEngineView::engineStarted(); }
    qint64 partLimit() override { return HtmlEngineView::partLimit(); }
    void setPartLimit(qint64 bytes) override { HtmlEngineView::setPartLimit(bytes); }
    void offerPlan(const QString &path, qint64 size, qint64 budget, QList<HtmlPart> parts,
                   QByteArray firstPart) override
    {
        HtmlEngineView::offerPlan(path, size, budget, std::move(parts), std::move(firstPart));
    }
    void preparePart(const QString &documentPath, const QByteArray &text) override
    {
        HtmlEngineView::preparePart(documentPath, text);
    }
    void dropPreparedPart(const QString &documentPath) override
    {
        HtmlEngineView::dropPreparedPart(documentPath);
    }
};

} // namespace

} // namespace ui

extern "C" Q_DECL_EXPORT ui::HtmlEngine *ovixHtmlEngine()
{
    static ui::Engine engine;
    return &engine;
}
