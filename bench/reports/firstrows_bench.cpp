// What the user waits for from "View or Print" to the first rows of a big page, on an X
// server (an Xvfb of the benchmark's own unless OVIXIAN_BENCH_DISPLAY names a display):
// the options window pressed as a user presses it, in the main window's area, the page
// written under the loading window, until a frame on the screen shows the page's rows
// ("first s": the viewer's page grabbed from the screen by a thread of its own every
// 40 ms, rows being lines of dark text on light; the loading window and the other
// windows over the viewer left out), beside the old clock, the first part loaded and
// laid out ("laid out s"), and until the whole page is with the viewer ("whole s").
// Meanwhile the program's answering is measured: a thread posts an event every 10 ms,
// "answer max s" is the longest any waited for the event loop, "gap max s" the longest
// time between two answered. The six big pages: the class list, the confirmed bookings,
// the attendance grid and the bookings owing over all programs, the owing reconciliation
// and a year's payment list; the classes list and the class lists with assessments of every
// program; and the daily pages: the alerts of every program, the class list of one program's
// Mondays, a student's statement (the invoice of the newest term of a member of its largest
// family, asked for as the student's window asks) and one class's list (the attendance sheet
// of the newest term's fullest class, as the class's window asks for it); each as the first
// page after the program's start ("after start-up": each round a process of its own), with
// the viewer closed beforehand ("new
// viewer") and left open ("open viewer", showing an empty page so that the rows seen are
// the new page's). Five rounds a case (OVIXIAN_BENCH_FIRST_RUNS sets another number):
// the times are their medians, "first max s" the worst, the answering the worst of all.
// A case whose worst round shows its first rows after 0.5 s, or that went 0.5 s without
// answering, fails (told on standard error with its figures). After start-up, the answering
// counts from the main window's show on: the engine's warm-up and the wait after it too.
#include "appwindows.h"
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "platform/jet/recordset.h"
#include "platform/os/memory.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/sharedcontext.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "reports/documents/classreports.h"
#include "reports/documents/register.h"
#include "reports/lists/register.h"
#include "reports/money/pages/register.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/register.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/frmreportviewer.h"
#include "shell/application.h"
#include "shell/frmsplash.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point zero)
{
    return std::chrono::duration<double>(Clock::now() - zero).count();
}

// Seconds of processor time of the process (RUSAGE_SELF) or of the calling thread
// (RUSAGE_THREAD).
double processCpu(int who)
{
    rusage used{};
    getrusage(who, &used);
    return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
           double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

// The X server the program shows its windows on: an Xvfb of the benchmark's own, started
// before the application and ended after it, unless OVIXIAN_BENCH_DISPLAY names one. One
// made for another process (ForAnother) leaves this process's environment as it is and
// tells its display.
class XServer
{
public:
    enum Use { ForThisProcess, ForAnother };
    explicit XServer(Use use = ForThisProcess)
    {
        if (const QByteArray display = qgetenv("OVIXIAN_BENCH_DISPLAY"); !display.isEmpty()) {
            m_display = display;
            if (use == ForThisProcess) {
                qputenv("DISPLAY", display);
                qputenv("QT_QPA_PLATFORM", "xcb");
            }
            return;
        }
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
                   "-nolisten", "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        ::close(ready[1]);
        // The server writes its display's number once it takes connections.
        std::string number;
        char c = 0;
        while (m_pid > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (number.empty()) {
            std::fprintf(stderr, "Xvfb did not start (is the package xvfb installed?)\n");
            return;
        }
        m_display = QByteArray(":") + number.c_str();
        if (use == ForThisProcess) {
            qputenv("DISPLAY", m_display);
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
    }
    ~XServer() { end(); }
    // Its display (":N"); empty when it did not start.
    QByteArray display() const { return m_display; }
    void end() const
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};

// Grabs the viewer's page from the screen every 40 ms, on a thread and an X connection of
// its own (so that it sees frames while the program's thread writes), and tells when a
// frame first shows rows: at least 60 lines of pixels that hold dark text on light (a
// few dark pixels, not most), the rectangles given as covered left out.
class FrameWatch
{
public:
    FrameWatch()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_screen = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
        m_thread = std::thread([this] { run(); });
    }
    ~FrameWatch()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }
    bool connected() const { return m_thread.joinable(); }

    // A new round: its clock's zero, nothing seen yet.
    void begin(Clock::time_point zero)
    {
        std::lock_guard lock(m_mutex);
        m_zero = zero;
        m_first = -1;
    }
    // Where the page is on the screen, and what covers it.
    void look(const QRect &page, const QList<QRect> &covered)
    {
        std::lock_guard lock(m_mutex);
        m_page = page.intersected(m_screen);
        m_covered = covered;
    }
    // Seconds from the round's zero to the grab that first showed rows; -1 none yet.
    double firstRows() const
    {
        std::lock_guard lock(m_mutex);
        return m_first;
    }
    // Whether the last grab showed rows.
    bool rowsNow() const { return m_rowsNow; }

private:
    void run()
    {
        while (!m_stop) {
            const Clock::time_point grabbed = Clock::now();
            QRect page;
            QList<QRect> covered;
            {
                std::lock_guard lock(m_mutex);
                page = m_page;
                covered = m_covered;
            }
            if (page.width() > 0 && page.height() > 0) {
                const bool rows = showsRows(page, covered);
                m_rowsNow = rows;
                std::lock_guard lock(m_mutex);
                if (rows && m_first < 0 && grabbed >= m_zero)
                    m_first = std::chrono::duration<double>(grabbed - m_zero).count();
            }
            std::this_thread::sleep_until(grabbed + std::chrono::milliseconds(40));
        }
    }

    bool showsRows(const QRect &page, const QList<QRect> &covered)
    {
        xcb_get_image_reply_t *image = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(page.x()),
                          int16_t(page.y()), uint16_t(page.width()), uint16_t(page.height()), ~0u),
            nullptr);
        if (!image)
            return false;
        const uint8_t *data = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        // 32 bits a pixel at depth 24: blue, green, red, unused.
        const int stride = page.width() * 4;
        int textLines = 0;
        for (int y = 0; y < page.height() && (y + 1) * stride <= length; ++y) {
            int seen = 0, dark = 0;
            for (int x = 0; x < page.width(); ++x) {
                const QPoint at(page.x() + x, page.y() + y);
                if (std::any_of(covered.cbegin(), covered.cend(),
                                [&at](const QRect &r) { return r.contains(at); }))
                    continue;
                const uint8_t *p = data + y * stride + x * 4;
                ++seen;
                if (p[2] * 299 + p[1] * 587 + p[0] * 114 < 110 * 1000)
                    ++dark;
            }
            if (seen >= 50 && dark >= 2 && dark * 100 < seen * 40)
                ++textLines;
        }
        free(image);
        return textLines >= 60;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    QRect m_screen;
    std::thread m_thread;
    std::atomic_bool m_stop = false;
    std::atomic_bool m_rowsNow = false;
    mutable std::mutex m_mutex;
    Clock::time_point m_zero = Clock::time_point::max();
    double m_first = -1;
    QRect m_page;
    QList<QRect> m_covered;
};

// How the program answers: a thread posts an event to it every 10 ms; while counting, the
// longest any waited and the longest time between two answered are kept.
class AnswerWatch
{
public:
    AnswerWatch()
        : m_thread([this] {
            while (!m_stop) {
                const Clock::time_point sent = Clock::now();
                QMetaObject::invokeMethod(
                    &m_receiver, [this, sent] { answered(sent); }, Qt::QueuedConnection);
                std::this_thread::sleep_until(sent + std::chrono::milliseconds(10));
            }
        })
    {}
    ~AnswerWatch()
    {
        m_stop = true;
        m_thread.join();
        // The events still posted go with the receiver.
    }
    void begin(Clock::time_point zero)
    {
        m_counting = true;
        m_longestWait = m_longestGap = 0;
        m_zero = zero;
        m_last = Clock::now();
    }
    void end() { m_counting = false; }
    // With OVIXIAN_BENCH_ANSWER_LOG set, every wait over a third of a second (or over the
    // seconds it gives) and the round's steps go to standard error, in seconds from the
    // round's zero, each step with the processor time its thread has used.
    void step(const char *what)
    {
        if (m_log)
            std::fprintf(stderr, "  %6.2f s %s (thread's processor %.2f s)\n", secondsSince(m_zero),
                         what, processCpu(RUSAGE_THREAD));
    }
    // The same for a step timed elsewhere, `at` seconds from the round's zero.
    void stepAt(double at, const char *what) const
    {
        if (m_log)
            std::fprintf(stderr, "  %6.2f s %s\n", at, what);
    }
    bool logging() const { return m_log; }
    double longestWait() const { return m_longestWait; }
    double longestGap() const { return m_longestGap; }

private:
    void answered(Clock::time_point sent)
    {
        if (!m_counting)
            return;
        const Clock::time_point now = Clock::now();
        const double waited = std::chrono::duration<double>(now - sent).count();
        // Once a silence: its first event waited longest, the others posted during it less.
        if (m_log && waited > m_logOver && sent >= m_loggedUntil) {
            std::fprintf(stderr, "  %6.2f s no answer for %.2f s\n",
                         std::chrono::duration<double>(sent - m_zero).count(), waited);
            m_loggedUntil = now;
        }
        m_longestWait = qMax(m_longestWait, waited);
        m_longestGap = qMax(m_longestGap, std::chrono::duration<double>(now - m_last).count());
        m_last = now;
    }

    QObject m_receiver;
    std::atomic_bool m_stop = false;
    bool m_counting = false;
    double m_longestWait = 0;
    double m_longestGap = 0;
    Clock::time_point m_last;
    Clock::time_point m_zero;
    Clock::time_point m_loggedUntil;
    const bool m_log = !qEnvironmentVariableIsEmpty("OVIXIAN_BENCH_ANSWER_LOG");
    const double m_logOver = [] {
        bool number = false;
        const double over = qEnvironmentVariable("OVIXIAN_BENCH_ANSWER_LOG").toDouble(&number);
        return number && over > 0 ? over : 0.33;
    }();
    std::thread m_thread;
};

struct Fixture
{
    QTemporaryDir dir;
    QDate lastPayment;
    // The newest term, a member of its largest family (the statement's student) and its
    // class with the most confirmed and tentative bookings (the one class's list).
    qint32 newestProgram = 0;
    QDateTime termStart, termEnd;
    qint32 member = 0;
    qint32 fullestClass = 0;
    // Left to the program's end, which unloads every window while the application lives.
    ui::Form *main = new ui::Form;

    Fixture()
    {
        benchdata::OpenCopyAsProgram(dir.path());
        Global::LoadGlobalSettings();
        reports::RegisterReportWindows();
        reports::RegisterListReports();
        reports::RegisterMoneyPages();
        mReports::RegisterDocuments();
        auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT Max([Date]) FROM Payments"));
        lastPayment = vb::CDate(rs->value(0)).date();
        findDailyPages();
        // The windows stand in the main window's area, as in the program.
        main->setObjectName(QStringLiteral("frmParent"));
        main->setMdiChild(false);
        auto *area = new QMdiArea(main);
        (new QVBoxLayout(main))->addWidget(area);
        main->resize(1200, 900);
        // The engine's browser side started as the program's start does, while its
        // splash stands, before the main window.
        ui::HtmlView::startEngine();
        main->show();
        ui::MdiHost::setArea(area);
        // The web engine started as the program starts it, a second after its main
        // window loads, in that window; the program's answering watched from the show on.
        AnswerWatch answers;
        answers.begin(Clock::now());
        QElapsedTimer idle;
        idle.start();
        QTimer::singleShot(1000, main, [this] { ui::HtmlView::warmUp(main); });
        while (idle.elapsed() < 2500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        answers.end();
        startWait = answers.longestWait();
    }
    ~Fixture() { ui::MdiHost::setArea(nullptr); }
    void findDailyPages()
    {
        auto newest = irecObjectCode::OpenRecordset(QStringLiteral(
            "SELECT ProgramID, StartDate, EndDate FROM Programs ORDER BY StartDate DESC"));
        newestProgram = vb::CLng(newest->value(0));
        termStart = vb::CDate(newest->value(1));
        termEnd = vb::CDate(newest->value(2));
        const QString inTerm =
            QStringLiteral(" AND Classes.ProgramID = ") + QString::number(newestProgram);
        auto largest = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT TOP 1 Students.Family, Count(Bookings.BookingID) AS Booked "
                           "FROM (Students INNER JOIN Bookings ON Students.StudentID = "
                           "Bookings.StudentID) INNER JOIN Classes ON Bookings.ClassID = "
                           "Classes.ClassID WHERE Students.Family <> 0") +
            inTerm +
            QStringLiteral(" GROUP BY Students.Family ORDER BY Count(Bookings.BookingID) DESC"));
        auto first = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT StudentID FROM Students WHERE Family = ") +
            QString::number(vb::CLng(largest->value(0))));
        member = vb::CLng(first->value(0));
        auto fullest = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT TOP 1 Bookings.ClassID, Count(*) FROM Bookings INNER JOIN "
                           "Classes ON Bookings.ClassID = Classes.ClassID WHERE "
                           "(Bookings.Status = 'Confirmed' OR Bookings.Status = 'Tentative')") +
            inTerm + QStringLiteral(" GROUP BY Bookings.ClassID ORDER BY Count(*) DESC"));
        fullestClass = vb::CLng(fullest->value(0));
    }
    // The longest the program went without answering from the main window's show until
    // the first page was asked for.
    double startWait = 0;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

frmReportViewer *viewer()
{
    return qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
}

// How the user asks for a page: "View or Print" in the options window (all programs, or the
// window's first program and Monday alone), or the button of a record window whose
// procedure writes the page and hands it to the viewer.
enum class Ask { Options, OneProgramsMonday, Statement, OneClass };

struct BigPage
{
    const char *name;
    QString title;
    bool dates;
    Ask ask = Ask::Options;
};

struct Waited
{
    double first = -1;
    double laidOut = -1;
    double whole = -1;
    double longestWait = 0;
    double longestGap = 0;
};

// Where the viewer's page is on the screen, and the windows of the main window's area that
// may stand over it.
void lookAtViewer(FrameWatch &frames, frmReportViewer *v)
{
    QWebEngineView *web = v->brw->webView();
    if (!web->isVisible()) {
        frames.look({}, {});
        return;
    }
    const QRect page(web->mapToGlobal(QPoint(0, 0)), web->size());
    QList<QRect> covered;
    if (auto *frame = qobject_cast<QMdiSubWindow *>(v->frame()); frame && frame->mdiArea()) {
        for (QMdiSubWindow *other : frame->mdiArea()->subWindowList()) {
            if (other != frame && other->isVisible())
                covered.append(QRect(other->mapToGlobal(QPoint(0, 0)), other->size()));
        }
    }
    frames.look(page, covered);
}

// The engine's own times of the viewer's page on show (the first part), in seconds from the
// round's zero (`zeroEpoch`, milliseconds since the epoch): its load asked of the renderer,
// its document committed, parsed and loaded, and its first paint as the engine timed it
// (when its frame was presented to the view); told with OVIXIAN_BENCH_ANSWER_LOG.
void logEnginesSteps(const AnswerWatch &answers, double zeroEpoch)
{
    frmReportViewer *v = viewer();
    if (!v)
        return;
    bool got = false;
    QString json;
    v->brw->webView()->page()->runJavaScript(
        QStringLiteral("(function(){var t=performance.timing,o=performance.timeOrigin,r={origin:o};"
                       "for (var k of ['fetchStart','responseEnd','domLoading','domInteractive',"
                       "'loadEventEnd']) r[k]=t[k]?t[k]-o:-1;"
                       "for (var p of performance.getEntriesByType('paint')) r[p.name]=p.startTime;"
                       "return JSON.stringify(r);})()"),
        QWebEngineScript::ApplicationWorld, [&](const QVariant &value) {
            json = value.toString();
            got = true;
        });
    const Clock::time_point asked = Clock::now();
    while (!got && secondsSince(asked) < 10)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const QJsonObject times = QJsonDocument::fromJson(json.toUtf8()).object();
    if (times.isEmpty())
        return;
    const double origin = times.value(QStringLiteral("origin")).toDouble() - zeroEpoch;
    const std::pair<const char *, const char *> steps[] = {
        {"", "engine: navigation started"},
        {"responseEnd", "engine: part read"},
        {"domLoading", "engine: part committed in the renderer"},
        {"domInteractive", "engine: part parsed"},
        {"loadEventEnd", "engine: part loaded"},
        {"first-paint", "engine: first paint presented"},
    };
    for (const auto &[key, what] : steps) {
        const double at = *key ? times.value(QLatin1String(key)).toDouble(-1) : 0;
        if (at >= 0)
            answers.stepAt((origin + at) / 1000, what);
    }
}

// Presses "View or Print" for the title and waits, the event loop running as the
// program's, until a frame on the screen shows the page's rows, the first part is laid
// out in the viewer and the page is whole.
Waited viewReport(const BigPage &p, FrameWatch &frames, AnswerWatch &answers)
{
    Fixture &f = fixture();
    frmReportOpt *w = nullptr;
    if (p.ask == Ask::Options || p.ask == Ask::OneProgramsMonday) {
        w = static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
        w->LoadReport(p.title, p.dates, false, false);
        if (p.ask == Ask::OneProgramsMonday) {
            // The list's first program (as the window presets it) on Mondays.
            w->optProgram->setChecked(true);
            w->optDay->setChecked(true);
            w->cboDay->setCurrentText(QStringLiteral("Monday"));
        }
        if (p.dates) {
            const auto text = [](const QDate &d) {
                return vb::Format(QDateTime(d, QTime()), Global::DateFormat);
            };
            w->txtFrom->setText(text(f.lastPayment.addYears(-1).addDays(1)));
            w->txtTo->setText(text(f.lastPayment));
        }
        w->showForm();
    }
    const QPointer<frmReportOpt> opt(w);
    const Clock::time_point zero = Clock::now();
    Waited waited;
    QString page;
    const auto absolute = [](const QString &path) { return QFileInfo(path).absoluteFilePath(); };
    // Watched from a timer, which runs whenever the run lets events run: where the viewer
    // is, and the viewer's page of this run, loaded and its height read.
    QPointer<ui::HtmlView> watched;
    QMetaObject::Connection loaded;
    auto asked = std::make_shared<bool>(false);
    auto done = std::make_shared<double>(-1);
    QTimer watch;
    bool viewerSeen = false, partSeen = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        frmReportViewer *v = viewer();
        if (v)
            lookAtViewer(frames, v);
        if (v && !viewerSeen && v->isVisible()) {
            viewerSeen = true;
            answers.step("viewer shown");
        }
        if (v && !partSeen && !page.isEmpty() && v->FirstPartFile() == page) {
            partSeen = true;
            answers.step("first part handed over");
            if (answers.logging())
                QObject::connect(
                    v->brw, &ui::HtmlView::loadFinished, v,
                    [&answers] { answers.step("first part loaded"); }, Qt::SingleShotConnection);
        }
        if (!v || page.isEmpty() || watched == v->brw)
            return;
        watched = v->brw;
        const auto check = [&page, absolute, v, asked, done, zero](bool ok) {
            if (!ok || *asked || v->brw->isBusy() ||
                absolute(v->brw->url().toLocalFile()) != absolute(page))
                return;
            *asked = true;
            v->brw->webView()->page()->runJavaScript(
                QStringLiteral("document.body ? document.body.scrollHeight : 0"),
                QWebEngineScript::ApplicationWorld,
                [done, zero](const QVariant &) { *done = secondsSince(zero); });
        };
        QObject::disconnect(loaded);
        loaded = QObject::connect(v->brw, &ui::HtmlView::loadFinished, v, check);
        check(true);
    });
    watch.start(5);
    // The engine's own clock counts from the epoch.
    const double zeroEpoch = std::chrono::duration<double, std::milli>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count() -
                             secondsSince(zero) * 1000;
    frames.begin(zero);
    answers.begin(zero);
    switch (p.ask) {
    case Ask::Options:
    case Ask::OneProgramsMonday:
        w->Command1->click();
        page = w->strTempFile;
        break;
    case Ask::Statement:
        // As the student's window asks for the invoice of a booking's program.
        ui::CallProcedure(QStringLiteral("mReports::ShowInvoiceStatement"),
                          {f.member, f.termStart, f.termEnd, true, f.newestProgram});
        break;
    case Ask::OneClass:
        // As the class's window asks for its attendance sheet.
        ui::CallProcedure(mReports::AttendanceGridReportName, {QString::number(f.fullestClass)});
        break;
    }
    // A record window's page is written whole and handed to the viewer before the call ends.
    if (page.isEmpty() && viewer())
        page = viewer()->TempFile();
    // Until the rows are on the screen, laid out and the page whole; a page whose rows the
    // grabs never see gives up half a minute after it is whole.
    while (*done < 0 || frames.firstRows() < 0 || ui::Forms::find(reports::LoadingWindowName)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (waited.whole < 0 && !ui::Forms::find(reports::LoadingWindowName) && viewer() &&
            viewer()->FirstPartFile().isEmpty() &&
            absolute(viewer()->TempFile()) == absolute(page)) {
            waited.whole = secondsSince(zero);
            answers.step("whole");
            answers.end();
        }
        if (secondsSince(zero) > 10 * 60 ||
            (waited.whole > 0 && secondsSince(zero) > waited.whole + 30))
            break;
    }
    answers.end();
    watch.stop();
    QObject::disconnect(loaded);
    if (answers.logging()) {
        logEnginesSteps(answers, zeroEpoch);
        answers.stepAt(frames.firstRows(), "rows on the screen (a grab every 40 ms)");
    }
    waited.first = frames.firstRows();
    waited.laidOut = *done;
    waited.longestWait = answers.longestWait();
    waited.longestGap = answers.longestGap();
    if (waited.whole < 0)
        waited.whole = secondsSince(zero);
    frames.look({}, {});
    if (opt)
        opt->unload();
    return waited;
}

// The viewer left open shows an empty page before the next is asked for, so that the rows
// seen are the next page's: its own temporary file stays its own.
bool emptyTheViewer(FrameWatch &frames, const QString &empty)
{
    frmReportViewer *v = viewer();
    if (!v)
        return false;
    v->brw->navigate(empty);
    const Clock::time_point asked = Clock::now();
    while (secondsSince(asked) < 60) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        lookAtViewer(frames, v);
        // Two grabs in a row without rows.
        if (!v->brw->isBusy() && secondsSince(asked) > 0.2 && !frames.rowsNow())
            return true;
    }
    return false;
}

// What the rounds of one case gave: the medians, the worst first rows, and the longest
// the program went without answering in any round.
struct Rounds
{
    std::vector<double> first, laidOut, whole;
    double longestWait = 0;
    double longestGap = 0;

    void add(const Waited &waited)
    {
        first.push_back(waited.first);
        laidOut.push_back(waited.laidOut);
        whole.push_back(waited.whole);
        longestWait = qMax(longestWait, waited.longestWait);
        longestGap = qMax(longestGap, waited.longestGap);
    }
    void report(benchmark::State &state) const
    {
        state.counters["rounds"] = double(first.size());
        state.counters["first s"] = benchdata::Median(first);
        state.counters["first max s"] = *std::max_element(first.cbegin(), first.cend());
        state.counters["laid out s"] = benchdata::Median(laidOut);
        state.counters["whole s"] = benchdata::Median(whole);
        state.counters["answer max s"] = longestWait;
        state.counters["gap max s"] = longestGap;
        // What a user is promised, on a busy machine too: the first rows within 0.5 s in
        // every round, and never more than 0.5 s without an answer.
        const double worst = state.counters["first max s"];
        if (worst > FirstRowsTarget || longestWait > AnswerTarget) {
            const std::string failure =
                "over the target: first rows after " + std::to_string(worst) +
                " s at worst (median " + std::to_string(benchdata::Median(first)) +
                " s, whole " + std::to_string(benchdata::Median(whole)) + " s), no answer for " +
                std::to_string(longestWait) + " s";
            std::fprintf(stderr, "%s\n", failure.c_str());
            state.SkipWithError(failure.c_str());
        }
    }
    static constexpr double FirstRowsTarget = 0.5;
    static constexpr double AnswerTarget = 0.5;
};

void timeFirstRows(benchmark::State &state, const BigPage &p, bool openViewer)
{
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    Fixture &f = fixture();
    FrameWatch frames;
    if (!frames.connected()) {
        state.SkipWithError("no X server to grab the screen of");
        return;
    }
    AnswerWatch answers;
    const QString empty = f.dir.filePath(QStringLiteral("empty.htm"));
    {
        QFile file(empty);
        file.open(QIODevice::WriteOnly);
        file.write("<html><body></body></html>");
    }
    Rounds rounds;
    // The page before, when the viewer is left open.
    if (openViewer)
        viewReport(p, frames, answers);
    for (auto _ : state) {
        if (!openViewer) {
            if (frmReportViewer *v = viewer())
                v->unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else if (!emptyTheViewer(frames, empty)) {
            state.SkipWithError("the viewer left open did not show the empty page");
            return;
        }
        benchdata::IdleGap();
        const Waited waited = viewReport(p, frames, answers);
        if (waited.first < 0) {
            state.SkipWithError("no frame on the screen showed the rows");
            return;
        }
        rounds.add(waited);
        state.SetIterationTime(waited.first);
    }
    if (frmReportViewer *v = viewer())
        v->unload();
    rounds.report(state);
}

// The first page after the program's start: each round a process of its own (this
// benchmark again, on an X server of its own), which opens a copy of the big file, starts
// as the program does, waits as the fixture does, shows the page once and writes what it
// waited into a file for this process to read.
constexpr char AfterStartPage[] = "OVIXIAN_BENCH_FIRST_AFTER_START";
constexpr char AfterStartResult[] = "OVIXIAN_BENCH_FIRST_RESULT";

void timeFirstRowsAfterStart(benchmark::State &state, const std::string &name)
{
    QTemporaryDir dir;
    Rounds rounds;
    for (auto _ : state) {
        const QString result = dir.filePath(QStringLiteral("round.txt"));
        QFile::remove(result);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(AfterStartPage), QString::fromStdString(name));
        environment.insert(QString::fromLatin1(AfterStartResult), result);
        // Its own X server, unless one was named for all.
        if (qEnvironmentVariableIsEmpty("OVIXIAN_BENCH_DISPLAY"))
            environment.remove(QStringLiteral("DISPLAY"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(15 * 60 * 1000)) {
            child.kill();
            child.waitForFinished();
            state.SkipWithError("the round's process failed");
            return;
        }
        QFile file(result);
        Waited waited;
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> values = file.readAll().simplified().split(' ');
            if (values.size() == 5) {
                waited.first = values[0].toDouble();
                waited.laidOut = values[1].toDouble();
                waited.whole = values[2].toDouble();
                waited.longestWait = values[3].toDouble();
                waited.longestGap = values[4].toDouble();
            }
        }
        if (waited.first < 0) {
            state.SkipWithError("the round's process gave no figures (its standard error "
                                "tells why)");
            return;
        }
        rounds.add(waited);
        state.SetIterationTime(waited.first);
    }
    rounds.report(state);
}

const BigPage Pages[] = {
    {"ClassList/allPrograms", QStringLiteral("Class List"), false},
    {"ConfirmedBookings/allPrograms", QStringLiteral("Confirmed Bookings"), false},
    {"AttendanceGrid/allPrograms", QStringLiteral("Class List with Attendance Grid"), false},
    {"AmountOwing/allPrograms", QStringLiteral("Amount Owing - Bookings List"), false},
    {"OwingReconciliation", QStringLiteral("Bookings Owing Reconciliation"), false},
    {"PaymentList/year", QStringLiteral("Payment List"), true},
    // Daily pages: the alerts of every program, and a class list of one program's day.
    {"AllAlerts/allPrograms", QStringLiteral("All Alerts"), false},
    {"ClassList/oneProgramsMonday", QStringLiteral("Class List"), false, Ask::OneProgramsMonday},
    // The timetable with its figures, and the class lists with assessments, of every program.
    {"ClassesList/allPrograms", QStringLiteral("Classes List"), false},
    {"ClassAssessments/allPrograms", QStringLiteral("Class List with Assessments"), false},
    // A student's statement and one class's list, from their record windows.
    {"Statement/largestFamilysMember", QString(), false, Ask::Statement},
    {"ClassList/oneClass", QString(), false, Ask::OneClass},
};

// A round's process: the page named shown once, as the first after the start; nullptr
// once its figures are written, else what failed.
const char *runAfterStart(const QByteArray &name)
{
    const auto page = std::find_if(std::cbegin(Pages), std::cend(Pages),
                                   [&name](const BigPage &p) { return name == p.name; });
    if (page == std::cend(Pages))
        return "no such page";
    ui::DialogScript quiet(ui::DialogScript::Mode::Record);
    fixture();
    FrameWatch frames;
    if (!frames.connected())
        return "no X server to grab the screen of";
    AnswerWatch answers;
    Waited waited = viewReport(*page, frames, answers);
    waited.longestWait = std::max(waited.longestWait, fixture().startWait);
    if (frmReportViewer *v = viewer())
        v->unload();
    if (waited.first < 0)
        return "no frame on the screen showed the rows";
    QFile file(qEnvironmentVariable(AfterStartResult));
    if (!file.open(QIODevice::WriteOnly))
        return "the figures could not be written";
    file.write(QByteArray::number(waited.first) + ' ' + QByteArray::number(waited.laidOut) + ' ' +
               QByteArray::number(waited.whole) + ' ' + QByteArray::number(waited.longestWait) +
               ' ' + QByteArray::number(waited.longestGap) + '\n');
    return nullptr;
}

// The one benchmark of a round's process; what failed goes to standard error too (its
// output goes nowhere).
void afterStartRound(benchmark::State &state)
{
    for (auto _ : state) {
        if (const char *failure = runAfterStart(qgetenv(AfterStartPage))) {
            std::fprintf(stderr, "%s\n", failure);
            state.SkipWithError(failure);
        }
    }
}

// The program's start as a user sees it, each round a process of its own started as the
// program is (this benchmark again, on an X server started for the round before its clock,
// the start of the program's main() in place of the benchmark's): the splash, the data-file window's load of a copy of
// the big file remembered in DataPath.txt, the main window, and 4 s after it (the web
// engine's warm-up comes a second after the main window). The clock's zero is the moment
// this process asked for the round's process. "splash s" is until the splash's first
// paint ("own splash s" from the moment the kernel made the round's process, to 10 ms);
// "open s" from the loading window's first step until the main window shows, "open cpu s"
// the processor time the program used meanwhile (all its threads, the web engine's
// processes not), "open thread cpu s" the window's thread's share of it; "main s" until
// the main window shows; "cpu s" the processor time of the whole round (all its threads,
// from the process's start to its end); "answer max s" the longest the program went
// without answering from its application's making on. A start whose worst splash comes
// after 0.25 s, whose worst main window comes after 2.68 s, or that went 0.5 s without an
// answer, fails (told on standard error with its figures). OVIXIAN_BENCH_ANSWER_LOG as
// above tells the steps and the waits, and every event that held the program 80 ms or
// longer. The first start on the copy is not counted (it marks the copy and settles its
// structure).
constexpr char StartRound[] = "OVIXIAN_BENCH_START_ROUND";
constexpr double SplashTarget = 0.25;
constexpr double MainWindowTarget = 2.68;

struct Started
{
    double splash = -1, open = -1, openCpu = -1, openThreadCpu = -1, main = -1;
    double longestWait = 0;
    double cpu = -1;
    double made = 0;
};

// The program's application object; with OVIXIAN_BENCH_ANSWER_LOG, every event whose
// delivery held the program 80 ms or longer is told (its type and receiver), the outermost
// of nested ones.
class WatchedApplication : public shell::Application
{
public:
    using shell::Application::Application;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_log)
            return shell::Application::notify(receiver, event);
        const int type = event->type();
        const Clock::time_point began = Clock::now();
        ++m_depth;
        const bool done = shell::Application::notify(receiver, event);
        --m_depth;
        if (m_depth == 0 && secondsSince(began) >= 0.08)
            std::fprintf(stderr, "    event %d to %s \"%s\" held %.2f s\n", type,
                         receiver->metaObject()->className(), qPrintable(receiver->objectName()),
                         secondsSince(began));
        return done;
    }

private:
    int m_depth = 0;
    const bool m_log = !qEnvironmentVariableIsEmpty("OVIXIAN_BENCH_ANSWER_LOG");
};

// A round's process: main() of the program, watched.
int runStartRound(int argc, char **argv, const XServer &screen)
{
    const Clock::time_point zero{std::chrono::nanoseconds(qgetenv(StartRound).toLongLong())};
    const double entered = secondsSince(zero);
    const double enteredCpu = processCpu(RUSAGE_SELF);
    // When the kernel made this process (its start in clock ticks since the boot), in the
    // round's seconds: the parent's own part of the ask left out.
    double made = 0;
    {
        QFile stat(QStringLiteral("/proc/self/stat"));
        timespec now{};
        clock_gettime(CLOCK_BOOTTIME, &now);
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 19)
                made = entered - (double(now.tv_sec) + double(now.tv_nsec) / 1e9 -
                                  fields[19].toDouble() / double(sysconf(_SC_CLK_TCK)));
        }
    }
    os::KeepFreedMemory();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ui::DeferSharedContext();
    WatchedApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ovixian"));
    QApplication::setApplicationName(QStringLiteral("Ovixian"));
    AnswerWatch answers;
    answers.begin(zero);
    if (!qEnvironmentVariableIsEmpty("OVIXIAN_BENCH_ANSWER_LOG"))
        std::fprintf(stderr,
                     "  %6.2f s process made\n  %6.2f s main() entered (processor %.2f s)\n", made,
                     entered, enteredCpu);
    answers.step("application made");
    Started started;
    // Where the start is: the first paint of the splash, the loading window's steps, the
    // main window's show, told as they come.
    struct Steps : QObject
    {
        Clock::time_point zero;
        AnswerWatch *answers = nullptr;
        Started *started = nullptr;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && started->splash < 0 && qobject_cast<frmSplash *>(o)) {
                started->splash = secondsSince(zero);
                answers->step("splash painted");
            }
            return false;
        }
    } steps;
    steps.zero = zero;
    steps.answers = &answers;
    steps.started = &started;
    app.installEventFilter(&steps);
    QString step;
    double cpuAtOpen = 0, threadCpuAtOpen = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QString now;
        if (ui::Form *loadUp = ui::Forms::find(QStringLiteral("frmLoadUp")))
            if (auto *current = loadUp->findChild<QLabel *>(QStringLiteral("lblCurrent")))
                now = current->text();
        ui::Form *main = ui::Forms::find(QStringLiteral("frmParent"));
        if (main && main->isVisible())
            now = QStringLiteral("main window");
        if (now.isEmpty() || now == step)
            return;
        if (step.isEmpty()) {
            started.open = secondsSince(zero);
            cpuAtOpen = processCpu(RUSAGE_SELF);
            threadCpuAtOpen = processCpu(RUSAGE_THREAD);
        }
        if (now == QLatin1String("main window")) {
            started.main = secondsSince(zero);
            started.open = started.main - started.open;
            started.openCpu = processCpu(RUSAGE_SELF) - cpuAtOpen;
            started.openThreadCpu = processCpu(RUSAGE_THREAD) - threadCpuAtOpen;
            look.stop();
            // The warm-up a second after the main window, and its steps.
            QTimer::singleShot(4000, &app, [] { QCoreApplication::exit(0); });
        }
        step = now;
        answers.step(qPrintable(step));
    });
    look.start(5);
    app::RegisterWindows();
    answers.step("windows registered");
    shell::StartBehindSplash(ui::Forms::shared<frmSplash>(),
                             [&answers](const char *name) { answers.step(name); });
    // A start that does not reach its main window within two minutes has failed.
    QTimer::singleShot(120000, &app, [] { QCoreApplication::exit(1); });
    const int code = app.exec();
    answers.end();
    started.longestWait = answers.longestWait();
    started.cpu = processCpu(RUSAGE_SELF);
    started.made = made;
    if (code != 0 || started.main < 0) {
        std::fprintf(stderr, "the start did not reach its main window\n");
        return 1;
    }
    QFile file(qEnvironmentVariable(AfterStartResult));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QByteArray::number(started.splash) + ' ' + QByteArray::number(started.open) + ' ' +
               QByteArray::number(started.openCpu) + ' ' +
               QByteArray::number(started.openThreadCpu) + ' ' + QByteArray::number(started.main) +
               ' ' + QByteArray::number(started.longestWait) + ' ' +
               QByteArray::number(started.cpu) + ' ' + QByteArray::number(started.made) + '\n');
    file.close();
    // The windows and the engine go with the process: what the program's end does is not
    // what is measured. Its X server (when it started one) goes first.
    std::fflush(stderr);
    screen.end();
    _exit(0);
}

// Five rounds (OVIXIAN_BENCH_FIRST_RUNS) on one copy of the big file, after the first start.
void timeStart(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    const QString data = dir.filePath(QStringLiteral("data"));
    for (const QString &folder : {home, temp, data})
        QDir().mkpath(folder);
    benchdata::CopyOfBigFile(data, QStringLiteral("default.mdb"));
    {
        QFile path(home + QStringLiteral("/DataPath.txt"));
        path.open(QIODevice::WriteOnly);
        path.write((data + QStringLiteral("\r\ndefault.mdb\r\nN\r\n")).toUtf8());
    }
    const auto round = [&](Started &started) {
        const QString result = dir.filePath(QStringLiteral("round.txt"));
        QFile::remove(result);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OVIXIAN_HOME"), home);
        environment.insert(QStringLiteral("TMPDIR"), temp);
        environment.insert(QString::fromLatin1(AfterStartResult), result);
        // The round's screen is up before its clock starts, as a user's is before they
        // start the program: its server's own start is not the program's.
        const XServer roundScreen(XServer::ForAnother);
        if (roundScreen.display().isEmpty())
            return false;
        environment.insert(QStringLiteral("OVIXIAN_BENCH_DISPLAY"),
                           QString::fromLatin1(roundScreen.display()));
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setStandardOutputFile(QProcess::nullDevice());
        const Clock::time_point zero = Clock::now();
        environment.insert(
            QString::fromLatin1(StartRound),
            QString::number(
                qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(zero.time_since_epoch())
                           .count())));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(5 * 60 * 1000)) {
            child.kill();
            child.waitForFinished();
            return false;
        }
        QFile file(result);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> values = file.readAll().simplified().split(' ');
        if (values.size() != 8)
            return false;
        started = {values[0].toDouble(), values[1].toDouble(), values[2].toDouble(),
                   values[3].toDouble(), values[4].toDouble(), values[5].toDouble(),
                   values[6].toDouble(), values[7].toDouble()};
        return true;
    };
    Started first;
    if (!round(first)) {
        state.SkipWithError("the first start failed (its standard error tells why)");
        return;
    }
    std::vector<double> splash, ownSplash, open, openCpu, openThreadCpu, main, cpu;
    double longestWait = 0;
    for (auto _ : state) {
        Started started;
        if (!round(started)) {
            state.SkipWithError("a start failed (its standard error tells why)");
            return;
        }
        splash.push_back(started.splash);
        ownSplash.push_back(started.splash - started.made);
        open.push_back(started.open);
        openCpu.push_back(started.openCpu);
        openThreadCpu.push_back(started.openThreadCpu);
        main.push_back(started.main);
        cpu.push_back(started.cpu);
        longestWait = std::max(longestWait, started.longestWait);
        state.SetIterationTime(started.main);
    }
    const auto worst = [](const std::vector<double> &v) {
        return *std::max_element(v.cbegin(), v.cend());
    };
    state.counters["splash s"] = benchdata::Median(splash);
    state.counters["splash max s"] = worst(splash);
    state.counters["own splash s"] = benchdata::Median(ownSplash);
    state.counters["own splash max s"] = worst(ownSplash);
    state.counters["open s"] = benchdata::Median(open);
    state.counters["open max s"] = worst(open);
    state.counters["open cpu s"] = benchdata::Median(openCpu);
    state.counters["open thread cpu s"] = benchdata::Median(openThreadCpu);
    state.counters["main s"] = benchdata::Median(main);
    state.counters["cpu s"] = benchdata::Median(cpu);
    state.counters["answer max s"] = longestWait;
    // The figures on standard error too: a start over the target shows none of them.
    std::fprintf(stderr,
                 "start: splash %.2f / %.2f s (from the process's making %.2f / %.2f s), open "
                 "%.2f / %.2f s (processor %.2f s, the window's thread %.2f s), main window "
                 "%.2f / %.2f s, processor %.2f s, no answer for %.2f s at most "
                 "(medians / worst)\n",
                 benchdata::Median(splash), worst(splash), benchdata::Median(ownSplash),
                 worst(ownSplash), benchdata::Median(open), worst(open),
                 benchdata::Median(openCpu), benchdata::Median(openThreadCpu),
                 benchdata::Median(main), worst(main), benchdata::Median(cpu), longestWait);
    if (worst(splash) > SplashTarget || worst(main) > MainWindowTarget ||
        longestWait > Rounds::AnswerTarget) {
        const std::string failure =
            "over the target: the splash after " + std::to_string(worst(splash)) +
            " s at worst, the main window after " + std::to_string(worst(main)) +
            " s at worst, no answer for " + std::to_string(longestWait) + " s";
        std::fprintf(stderr, "%s\n", failure.c_str());
        state.SkipWithError(failure.c_str());
    }
}

void registerAll()
{
    // Five rounds a case unless told otherwise.
    const int iterations = qEnvironmentVariableIsSet("OVIXIAN_BENCH_FIRST_RUNS")
                               ? qMax(1, qEnvironmentVariableIntValue("OVIXIAN_BENCH_FIRST_RUNS"))
                               : 5;
    benchmark::RegisterBenchmark("Start/bigFile", timeStart)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(iterations);
    for (const BigPage &p : Pages) {
        const std::string name = std::string("FirstRows/") + p.name;
        benchmark::RegisterBenchmark((name + "/after start-up").c_str(), timeFirstRowsAfterStart,
                                     std::string(p.name))
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(iterations);
        for (const bool open : {false, true}) {
            benchmark::RegisterBenchmark((name + (open ? "/open viewer" : "/new viewer")).c_str(),
                                         timeFirstRows, p, open)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(iterations);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    const XServer screen;
    if (!qEnvironmentVariableIsEmpty(StartRound))
        return runStartRound(argc, argv, screen);
    if (!qEnvironmentVariableIsEmpty(AfterStartPage)) {
        // A round's process: its one page, its figures in the file named.
        char *own[] = {argv[0], nullptr};
        return benchdata::RunBenchmarkProgram(1, own, [] {
            benchmark::RegisterBenchmark("FirstRows/after start-up", afterStartRound)
                ->Iterations(1);
        });
    }
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
