#include "reportrun.h"

#include "classes/classsearchquery.h"
#include "core/clock.h"
#include "core/errorinfo.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "frmloadingrpt.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/events.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/longaction.h"
#include "platform/ui/windowregistry.h"
#include "reportcatalogue.h"
#include "reports/viewer/frmreportviewer.h"
#include "reports/viewer/reportpage.h"
#include "students/imodstudents.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <optional>
#include <utility>

namespace reports {

namespace {

void unloadLoadingWindow()
{
    ui::Forms::unloadByName(LoadingWindowName);
}

// What every failed run ends in, whatever failed: no page left behind unless the
// viewer already took it, the pointer back, no loading window, then the message.
void reportFailure(ReportRun &run)
{
    const core::ErrorInfo error = core::currentError();
    if (!run.handedOff() && !run.tempFile.isEmpty() && QFile::exists(run.tempFile))
        QFile::remove(run.tempFile);
    run.rsPrograms.close();
    run.rsClasses.close();
    run.rsBookings.close();
    ui::Hourglass::reset();
    unloadLoadingWindow();
    ui::Dialogs::msgBox(QStringLiteral("The report could not be created. (Err#") +
                            QString::number(error.number) + QStringLiteral(" - ") +
                            error.description + QLatin1Char(')'),
                        ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
}

// Takes the user's input only for the loading window, the viewer and dialogs while a
// page is written: the program's other windows wait, so that nothing the run reads or
// shows goes from under it.
class OtherWindowsWait : public QObject
{
public:
    // `also`: a window whose input goes on as well (the one whose export runs).
    explicit OtherWindowsWait(const QString &also = QString())
        : m_also(also)
    {
        qApp->installEventFilter(this);
    }
    ~OtherWindowsWait() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::Close: break;
        default: return false;
        }
        if (event->type() == QEvent::Close && !event->spontaneous())
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        // The program's windows wait; a dialog (a question on the way) is answered. A
        // window inside the main window's area is the one its frame holds, not the main
        // window.
        const ui::Form *form = nullptr;
        for (QObject *o = widget; o && !form; o = o->parent()) {
            if (const auto *frame = qobject_cast<const QMdiSubWindow *>(o))
                form = qobject_cast<const ui::Form *>(frame->widget());
            else
                form = qobject_cast<const ui::Form *>(o);
            if (!form && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
                break;
        }
        if (!form)
            return false;
        const QString name = form->name();
        return name != LoadingWindowName && name != QLatin1String("frmReportViewer") &&
               (m_also.isEmpty() || name != m_also);
    }

private:
    QString m_also;
};

// Lets events run until each of the windows (itself or a widget in it) has been painted
// once, or a bound has passed (a window that is never painted, such as one hidden
// meanwhile).
void paintBefore(const QList<QWidget *> &windows)
{
    class Painted : public QObject
    {
    public:
        QList<QPointer<QWidget>> waiting;
        QEventLoop loop;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::Paint || !watched->isWidgetType())
                return false;
            auto *widget = static_cast<QWidget *>(watched);
            waiting.removeIf([widget](const QPointer<QWidget> &w) {
                return !w || w == widget || w->isAncestorOf(widget);
            });
            if (waiting.isEmpty())
                loop.quit();
            return false;
        }
    } painted;
    for (QWidget *w : windows) {
        if (w && w->isVisible()) {
            painted.waiting.append(w);
            w->update();
        }
    }
    if (painted.waiting.isEmpty())
        return;
    qApp->installEventFilter(&painted);
    QTimer::singleShot(500, &painted.loop, &QEventLoop::quit);
    painted.loop.exec();
    qApp->removeEventFilter(&painted);
}

// While the viewer is on its way: the writing's time between turns of the event loop,
// the most a turn lasts, and the quiet that ends it sooner; how long the viewer is given
// to come.
constexpr int WritingTurnMs = 10;
constexpr int EngineTurnMs = 20;
constexpr int QuietMs = 4;
constexpr qint64 OnTheWayMs = 5000;
// A page whose first part has not ended this long after the viewer was asked for ends it
// once it has a screenful of rows, and after the second time at its next row: its rows come
// slowly (a page of few rows among many programs read), and the viewer shows those there are.
constexpr qint64 FirstPartWithinMs = 200;
constexpr qint64 ScreenfulOfRows = 40;
constexpr qint64 FirstRowsWithinMs = 350;
// The first part of a page shown while it is written ends once it costs this much (the
// parts after it go by the viewer's budget): the engine lays it out beside the writing in
// a tenth of a second or so, where a whole part took half a second.
constexpr qint64 FirstPartBytes = 32 * 1024;

// From the first part's hand-over the thread is the engine's alone until the part's first
// frame is on the view, or this long: each step of its load and of its first frame waits
// for the program's thread, and with writing between turns those waits made most of the
// time the rows took to show (over a tenth of a second at a load of 4-8, where the engine
// alone takes a few milliseconds).
int firstFrameMs = 250;

// Whether the view has painted a frame of the document at the path since the object was
// made: the document's commit in the view (its address changed to it), then a paint of the
// view's page once the document has loaded, or its second paint since the commit (the
// first is often the view's frame before the document's, at the size the parts' bar left).
class FramePainted : public QObject
{
public:
    FramePainted(ui::HtmlView *view, const QString &path)
        : m_view(view)
        , m_path(QFileInfo(path).absoluteFilePath())
    {
        connect(view, &ui::HtmlView::urlChanged, this, [this](const QUrl &url) {
            m_committed =
                url.isLocalFile() && QFileInfo(url.toLocalFile()).absoluteFilePath() == m_path;
        });
        connect(view, &ui::HtmlView::loadFinished, this, [this] { m_loaded = m_committed; });
        qApp->installEventFilter(this);
    }
    ~FramePainted() override { qApp->removeEventFilter(this); }
    // A view gone, or without the engine's module, paints no document.
    bool painted() const { return m_painted || !m_view || !m_view->pageWidget(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_committed && m_view && watched->isWidgetType()) {
            QWidget *page = m_view->pageWidget();
            auto *widget = static_cast<QWidget *>(watched);
            if (page && (widget == page || page->isAncestorOf(widget)))
                m_painted = m_loaded || ++m_paints >= 2;
        }
        return false;
    }

private:
    QPointer<ui::HtmlView> m_view;
    QString m_path;
    bool m_committed = false;
    bool m_loaded = false;
    int m_paints = 0;
    bool m_painted = false;
};

// One turn of the event loop while the viewer is on its way: the engine's steps, which
// come from its other threads and processes one after another, are taken as they come
// until none has come for QuietMs (or EngineTurnMs have passed); a loop with nothing to
// do gives the writing its time back after QuietMs.
void engineTurn()
{
    QElapsedTimer turn;
    turn.start();
    bool quiet = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&quiet] { quiet = true; });
    while (turn.elapsed() < EngineTurnMs) {
        quiet = false;
        guard.start(QuietMs);
        ui::waitForEvents();
        if (quiet)
            break;
    }
}

// While a generator writes its page under the loading window, the program answers: the
// viewer is there, painted, before the first line is written (the page it showed stays
// until the first part comes; a new one shows an empty page), the event queue runs by the
// clock (the other windows' input held): while the viewer is on its way a turn after
// every 10 ms of writing, as long as the engine's steps keep coming, then a look every
// tenth of a second; the loading window's bar moves (showing the run's progress when it
// tells it), the page's first part shows in the viewer once it is whole, and the loading
// window's Stop (or closing it) ends the page. The page goes on while the viewer loads
// the first part: the engine loads it in the event queue's turns.
class WhileWritten
{
public:
    explicit WhileWritten(ReportRun &run)
        : m_loading(qobject_cast<frmLoadingRpt *>(ui::Forms::find(LoadingWindowName)))
    {
        if (!m_loading)
            return;
        m_action.emplace(m_loading);
        m_action->keep(m_loading->cmdStop);
        m_loading->cmdStop->show();
        m_loading->prg->setRange(0, 0);
        m_input.emplace();
        if (!run.tempFile.isEmpty()) {
            m_smallFirstPart.emplace(run.tempFile, FirstPartBytes);
            QWidget *viewer = mReports::AwaitReport(run.tempFile);
            m_loading->raise();
            paintBefore({viewer, m_loading.data()});
        }
        m_progress.emplace([this, &run](ReportPage &page) { answer(run, page); });
        // The viewer's engine needs the program's thread at each step of a load and of a
        // paint, its steps coming from its other threads and processes one after another:
        // while the viewer is on its way (its view's start, the first part's load, and the
        // first part painted) every 10 ms of writing is followed by a turn that takes the
        // steps as they come (engineTurn), so that a step waits for the writing's next
        // turn a few milliseconds at most.
        if (!run.tempFile.isEmpty()) {
            m_progress->setEvery(WritingTurnMs);
            m_onTheWay.start();
        }
    }
    ~WhileWritten()
    {
        m_progress.reset();
        m_input.reset();
        if (m_loading) {
            m_loading->cmdStop->hide();
            m_loading->prg->setRange(0, 100);
        }
    }

private:
    void answer(ReportRun &run, ReportPage &page)
    {
        if (m_action->stopRequested())
            throw ui::ActionStopped();
        if (!m_firstShown && page.path() == run.tempFile && m_onTheWay.isValid()) {
            const qint64 since = m_onTheWay.elapsed();
            const qint64 rows = since >= FirstRowsWithinMs ? 1
                                : since >= FirstPartWithinMs ? ScreenfulOfRows
                                                             : 0;
            if (rows > 0 && (m_soonRows == 0 || rows < m_soonRows)) {
                m_soonRows = rows;
                page.endFirstPartSoon(rows);
            }
        }
        if (!m_firstShown && page.path() == run.tempFile && !page.partsSoFar().isEmpty()) {
            m_firstShown = true;
            const QByteArray first = page.partText(0);
            if (!first.isEmpty()) {
                // The viewer asked for (mReports::AwaitReport) shows it.
                auto *viewer = qobject_cast<frmReportViewer *>(
                    ui::Forms::find(QStringLiteral("frmReportViewer")));
                std::optional<FramePainted> painted;
                if (viewer)
                    painted.emplace(viewer->brw, page.path());
                mReports::ShowFirstPartOfReport(page.path(), first);
                if (m_loading)
                    m_loading->raise();
                // The viewer that shows it, made there when there was none.
                viewer = qobject_cast<frmReportViewer *>(
                    ui::Forms::find(QStringLiteral("frmReportViewer")));
                if (viewer) {
                    QObject::connect(viewer->brw, &ui::HtmlView::loadFinished, &m_watch,
                                     [this] { m_loaded.start(); }, Qt::SingleShotConnection);
                    if (!painted)
                        painted.emplace(viewer->brw, page.path());
                    untilPainted(*painted);
                }
            }
        }
        // Half a second after the first part has loaded its frames are on the screen; a
        // viewer still on its way after some seconds (a page with no part to show early)
        // leaves the writing its whole time.
        if ((m_loaded.isValid() && m_loaded.elapsed() >= 500) ||
            (m_onTheWay.isValid() && m_onTheWay.elapsed() >= OnTheWayMs)) {
            m_loaded.invalidate();
            m_onTheWay.invalidate();
            m_progress->setEvery(100);
        }
        if (m_loading && run.progressTotal() > 0) {
            m_loading->prg->setRange(0, int(qMin<qint64>(run.progressTotal(), 1 << 30)));
            m_loading->prg->setValue(int(qMin(run.progressDone(), run.progressTotal())));
        }
        if (m_onTheWay.isValid())
            engineTurn();
        else
            ui::doEvents(50);
        if (m_action->stopRequested())
            throw ui::ActionStopped();
    }

    // The event loop alone until the first part's frame is painted (firstFrameMs at most).
    void untilPainted(const FramePainted &painted)
    {
        QElapsedTimer since;
        since.start();
        QTimer tick;
        tick.start(5);
        while (!painted.painted() && since.elapsed() < firstFrameMs && !m_action->stopRequested())
            ui::waitForEvents();
    }

    QPointer<frmLoadingRpt> m_loading;
    std::optional<ui::LongAction> m_action;
    std::optional<OtherWindowsWait> m_input;
    std::optional<ReportPage::Progress> m_progress;
    bool m_firstShown = false;
    // The rows the first part was asked to end at, 0 before it was.
    qint64 m_soonRows = 0;
    std::optional<ReportPage::FirstPartWithin> m_smallFirstPart;
    // Since the viewer was asked for, while it is on its way.
    QElapsedTimer m_onTheWay;
    // Since the first part shown has loaded; what hears of it while the page is written.
    QElapsedTimer m_loaded;
    QObject m_watch;
};

void reportNotAvailable()
{
    ui::Dialogs::msgBox(QStringLiteral("This report is not available yet."),
                        ui::vbOKOnly | ui::vbInformation, QStringLiteral("Oops!"));
}

} // namespace

QDateTime ReportNow()
{
    return core::Now();
}

RunRecordset::RunRecordset()
    : m_rs(std::make_unique<jet::Recordset>())
{}

RunRecordset::~RunRecordset() = default;

void RunRecordset::open(const QString &sql)
{
    close();
    m_rs = irecObjectCode::OpenRecordset(sql);
    m_rowRead = false;
    m_types.clear();
    if (m_rs->isOpen())
        for (int i = 0; i < m_rs->fieldCount(); ++i)
            m_types.push_back(m_rs->fieldType(i));
}

void RunRecordset::close()
{
    m_rowRead = false;
    m_types.clear();
    if (m_rs->isOpen())
        m_rs->close();
}

bool RunRecordset::isOpen() const
{
    return m_rs->isOpen();
}

bool RunRecordset::eof()
{
    return m_rs->eof();
}

void RunRecordset::moveNext()
{
    m_rowRead = false;
    m_rs->moveNext();
}

void RunRecordset::moveFirst()
{
    m_rowRead = false;
    m_rs->moveFirst();
}

qint64 RunRecordset::recordCount()
{
    return m_rs->recordCount();
}

int RunRecordset::fieldCount() const
{
    return m_rs->fieldCount();
}

jet::JetType RunRecordset::refusedType(int index) const
{
    return m_rs->fieldType(index); // the refusal
}

QVariant RunRecordset::value(int index)
{
    return m_rs->value(index);
}

const jet::StoredValue *RunRecordset::readStored(int index)
{
    if (!m_rowRead) {
        m_rowStored = m_rs->storedRow(m_storedRow);
        m_rowRead = true;
    }
    if (m_rowStored && size_t(index) < m_storedRow.size())
        return &m_storedRow[size_t(index)];
    m_rs->stored(index); // the refusal of a field that is not there
    return nullptr;
}

std::optional<jet::StoredValue> RunRecordset::storedField(int index)
{
    return m_rs->stored(index);
}

QVariant RunRecordset::value(const QString &name)
{
    return m_rs->value(name);
}

QString SqlPattern(const QString &filter)
{
    // The typed wildcards stay; each run of text between them matches only itself.
    QString pattern;
    QString run;
    for (const QChar c : filter) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_')) {
            pattern += classsearch::LikeLiteral(run) + c;
            run.clear();
        } else {
            run += c;
        }
    }
    return Global::SqlText(pattern + classsearch::LikeLiteral(run));
}

ReportRun::ReportRun() = default;
ReportRun::~ReportRun() = default;

void ReportRun::handOff()
{
    ui::Hourglass::reset();
    mReports::ShowReportFile(tempFile);
    m_handedOff = true;
    unloadLoadingWindow();
}

QString DateRefusal(const QString &title, const QString &fromText, const QString &toText,
                    QDate *from, QDate *to)
{
    const CatalogueEntry *entry = FindCatalogueEntry(title);
    if (!entry || entry->options != ReportOptions::Dates)
        return {};
    const QDate first = imodStudents::ReadDateText(fromText);
    const QDate last = imodStudents::ReadDateText(toText);
    if (first.isValid() && last.isValid() && title == QLatin1String("Birthday Report") &&
        first.year() != last.year())
        return QStringLiteral("The birthday report must be run with the same year chosen for the "
                              "from and to dates.");
    if (!first.isValid() || !last.isValid())
        return QStringLiteral("Please enter the From and To dates as dates.");
    if (from)
        *from = first;
    if (to)
        *to = last;
    return {};
}

int SetFirstFrameWaitMs(int ms)
{
    return std::exchange(firstFrameMs, ms);
}

void RunReport(ReportRun &run)
{
    const CatalogueEntry *entry = FindCatalogueEntry(run.title);
    if (!entry) {
        unloadLoadingWindow();
        return;
    }
    try {
        if (run.title == FamilyScheduleTitle) {
            if (!ui::IsProcedureRegistered(FamilyScheduleProcedure)) {
                unloadLoadingWindow();
                reportNotAvailable();
                return;
            }
            ui::CallProcedure(FamilyScheduleProcedure,
                              {run.optProgram, run.optFamily, run.cboFamily, run.cboProgram,
                               run.filter[0], run.filter[3]});
            unloadLoadingWindow();
            return;
        }
        const ReportGenerator generator = ReportGeneratorOf(run.title);
        if (!generator) {
            unloadLoadingWindow();
            reportNotAvailable();
            return;
        }
        run.argument = entry->argument;
        {
            WhileWritten answering(run);
            // The page's first part goes to the viewer as the page closes, beside its last
            // write (unless it is on show already).
            std::optional<ReportPage::ShownAtClose> shownAtClose;
            if (!run.tempFile.isEmpty())
                shownAtClose.emplace(run.tempFile, &mReports::ShowFirstPartOfReport);
            generator(run);
        }
        // A page that did not come (its generator said why) leaves no waiting viewer.
        if (!run.handedOff())
            mReports::DropFirstPartOfReport(run.tempFile);
        run.rsPrograms.close();
        run.rsClasses.close();
        run.rsBookings.close();
        unloadLoadingWindow();
    } catch (const ui::ActionStopped &) {
        // Stopped from the loading window: no page, no message.
        mReports::DropFirstPartOfReport(run.tempFile);
        if (!run.handedOff() && !run.tempFile.isEmpty() && QFile::exists(run.tempFile))
            QFile::remove(run.tempFile);
        run.rsPrograms.close();
        run.rsClasses.close();
        run.rsBookings.close();
        ui::Hourglass::reset();
        unloadLoadingWindow();
    } catch (...) {
        mReports::DropFirstPartOfReport(run.tempFile);
        reportFailure(run);
    }
}

void RunExport(ReportRun &run, ui::Form *window)
{
    if (!ReportExportTitles().contains(run.title))
        return;
    const ReportGenerator exporter = ReportExportOf(run.title);
    if (!exporter) {
        reportNotAvailable();
        return;
    }
    std::optional<ui::LongAction> action;
    std::optional<OtherWindowsWait> others;
    if (window) {
        action.emplace(window);
        if (!action->started())
            return;
        others.emplace(window->name());
        run.step = [&action] { action->step(); };
    }
    try {
        exporter(run);
        run.step = nullptr;
        ui::Hourglass::reset();
        unloadLoadingWindow();
    } catch (const ui::ActionStopped &) {
        // Stopped by closing the window: no file, no message.
        run.step = nullptr;
        run.rsPrograms.close();
        run.rsClasses.close();
        run.rsBookings.close();
        ui::Hourglass::reset();
        unloadLoadingWindow();
    } catch (...) {
        run.step = nullptr;
        reportFailure(run);
    }
}

} // namespace reports
