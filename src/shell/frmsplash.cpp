#include "frmsplash.h"

#include "appfiles.h"
#include "core/centresettings.h"
#include "core/imodvista.h"
#include "core/pictures.h"
#include "datapathfile.h"
#include "frmopen.h"
#include "pagesetup.h"
#include "platform/jet/sql/error.h"
#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/os/ownedfiles.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/printers.h"
#include "platform/ui/sharedcontext.h"
#include "platform/ui/timer.h"
#include "platform/vb/error.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <initializer_list>
#include <utility>

namespace {

// The turns the start still takes behind the splash (the graphics, the engine's start), and
// the splash whose hand-over waits for them.
bool &turnsBehindSplash()
{
    static bool pending = false;
    return pending;
}
QPointer<frmSplash> &handOverDue()
{
    static QPointer<frmSplash> due;
    return due;
}

// A step of the start that failed is told, and the start goes on with the next: a printer
// missing as such, any other failure as a minor error naming the program.
void tellStepFailed(long number, const QString &description)
{
    if (number == vb::err::PrinterDriverProblem) {
        ui::Dialogs::msgBox(
            QStringLiteral("You do not have any printers installed on your computer. You will not "
                           "be able to do any printing from Ovix.\r\nIf you need to print, try "
                           "installing a printer or downloading a free PDF printer from the "
                           "internet."),
            ui::vbInformation, QStringLiteral("No Printer"));
        return;
    }
    const QString shortName = Global::CentreSettings().ShortAppName();
    ui::Dialogs::msgBox(QStringLiteral("An error occurred when loading the splash screen and "
                                       "printer settings.\r\nErr#%1 - %2\r\n%3 will continue "
                                       "loading. If this error continues please report it to %3.")
                            .arg(number)
                            .arg(description, shortName),
                        ui::vbExclamation, QStringLiteral("Minor Error"));
}

std::function<QString()> &printerQuery()
{
    static std::function<QString()> query;
    return query;
}

// Runs the event queue until the window has been painted (a window system shows a new
// window a few turns after it is asked to), for a quarter of a second at most. A window
// already on the screen has been painted: its first paint comes as it is exposed.
void showPainted(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    if (window->windowHandle() && window->windowHandle()->isExposed())
        return;
    QEventLoop loop;
    struct Painted : QObject
    {
        QEventLoop *loop = nullptr;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Once painted, the frame goes to the screen as the paint returns.
            if (event->type() == QEvent::Paint)
                QTimer::singleShot(0, loop, &QEventLoop::quit);
            return false;
        }
    } painted;
    painted.loop = &loop;
    window->installEventFilter(&painted);
    QTimer::singleShot(250, &loop, &QEventLoop::quit);
    loop.exec();
    window->removeEventFilter(&painted);
}

QString currentPrinter()
{
    if (printerQuery())
        return printerQuery()();
    return ui::Printers::currentName();
}

} // namespace

frmSplash::frmSplash(QWidget *parent)
    : ui::Form(parent)
{
    setMdiChild(false);
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("frmSplash { background: white; border: 1px solid #0b4f8a; }"));
    SplashImage = new QLabel(this);
    SplashImage->setObjectName(QStringLiteral("SplashImage"));
    SplashImage->setAlignment(Qt::AlignCenter);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 6);
    layout->setSpacing(4);
    layout->addWidget(SplashImage);
    layout->addWidget(lblVersion);
    lblVersion->setContentsMargins(0, 0, 10, 0);
    Timer1 = new ui::Timer(this, 2500);
    connect(Timer1, &ui::Timer::timer, this, &frmSplash::Timer1_Timer);
}

void frmSplash::setPrinterQuery(std::function<QString()> query)
{
    printerQuery() = std::move(query);
}

QString frmSplash::VersionText()
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(OVIXIAN_VERSION_MAJOR)
        .arg(OVIXIAN_VERSION_MINOR)
        .arg(OVIXIAN_VERSION_PATCH);
}

void frmSplash::onLoad()
{
    // Each step that fails is reported, and the load goes on with the next.
    const auto run = [this](const std::function<void()> &step) {
        try {
            step();
            return true;
        } catch (const vb::Error &e) {
            reportError(e.number(), e.description());
        } catch (const jet::Error &e) {
            reportError(e.number(), e.description());
        } catch (const std::exception &e) {
            reportError(-1, QString::fromLocal8Bit(e.what()));
        }
        return false;
    };
    SplashImage->setPixmap(core::pictures::Splash(QStringLiteral("Ovixian")));
    // The program's names stand until the folder's product file gives others, so that every
    // box names the program, the folder's own failure included.
    auto &settings = Global::CentreSettings();
    settings.setApplicationName(QStringLiteral("Ovixian"));
    settings.setShortAppName(QStringLiteral("Ovix"));
    // Without the application data folder (told once) its files are not looked for.
    if (run([] { imodVista::GetAppDataFolder(); })) {
        run([this] { ReadProductInfo(); });
        run([this] { LoadSplashPicture(); });
    }
    run([this] { lblVersion->setText(VersionText()); });
    // On the screen before the print settings: the printers' look-up and the settings'
    // writes, each synced, take some tenths of a second on a busy machine.
    showForm();
    showPainted(this);
    run([this] { SavePageSetup(); });
    Timer1->setEnabled(true);
}

void frmSplash::ReadProductInfo()
{
    auto &settings = Global::CentreSettings();
    const QString path =
        os::Folders::file(imodVista::GetAppDataFolder(), QStringLiteral("ProductInfo.txt"));
    if (!QFile::exists(path)) {
        settings.setApplicationName(QStringLiteral("Ovixian"));
        settings.setShortAppName(QStringLiteral("Ovix"));
        return;
    }
    const QStringList lines = shell::ReadTextLines(path);
    if (lines.size() < 2)
        throw vb::Error(62, QStringLiteral("Input past end of file"));
    settings.setApplicationName(lines.at(0));
    settings.setShortAppName(lines.at(1));
}

void frmSplash::LoadSplashPicture()
{
    const QString path =
        os::Folders::file(imodVista::GetAppDataFolder(), QStringLiteral("splash.gif"));
    if (!QFile::exists(path))
        return;
    QPixmap picture;
    if (picture.load(os::checkedPath(path)) && !picture.isNull())
        SplashImage->setPixmap(picture);
}

void frmSplash::SavePageSetup()
{
    imodGlobalSubs::ForgetPageSetup();
    if (currentPrinter().isEmpty())
        throw vb::Error(vb::err::PrinterDriverProblem);
    imodGlobalSubs::SavePageSetup();
}

void frmSplash::reportError(long number, const QString &description)
{
    tellStepFailed(number, description);
}

void frmSplash::Timer1_Timer()
{
    // On a busy machine the 2.5 s may run out before the start's turns behind the splash
    // have come: the hand-over follows them, so that the data-file window never comes before
    // the engine's start.
    if (turnsBehindSplash()) {
        Timer1->setEnabled(false);
        handOverDue() = this;
        return;
    }
    try {
        Timer1->setEnabled(false);
        unload();
        ui::Forms::shared<frmOpen>();
    } catch (...) {
        // The hand-over goes on regardless; nothing is reported here.
    }
}

namespace shell {

void StartBehindSplash(QWidget *splash, const std::function<void(const char *)> &step)
{
    const auto begin = [&step](const char *name) {
        if (step)
            step(name);
    };
    showPainted(splash);
    // What copies of the program that no longer run left in the temporary folder (the
    // data folder's go once a data file is loaded).
    begin("files of ended copies");
    os::removeFilesOfEndedCopies(os::Folders::temp());
    begin("application files");
    try {
        shell::InstallApplicationFiles();
    } catch (const vb::Error &) {
        // No application data folder to put them in: the splash has told it.
    }
    // One date order from the start: the language file's pattern for the user's locale.
    begin("date format");
    try {
        Global::LoadDateFormat();
    } catch (const vb::Error &e) {
        // A language file that cannot be read: told by its name and the system's reason, and
        // the start goes on with the runtime's own short date.
        tellStepFailed(e.number(), e.description());
    }
    // The splash gives way to the data-file window 2.5 s after its load: its timer comes
    // after these turns. At the first the web engine's shared graphics context (the
    // graphics driver's load, when the program's start left it until now), then the
    // engine's module, loaded on a thread of its own (the engine's libraries with it, the
    // dynamic loader's relocation of them), then the engine's start.
    // The splash's hand-over, when its time ran out before them, comes once they are done.
    turnsBehindSplash() = true;
    QTimer::singleShot(0, qApp, [step] {
        if (step)
            step("graphics");
        ui::MakeSharedContext();
        // At a turn of its own, after the graphics driver's load: a load on the thread
        // holds the dynamic loader's lock, which the driver's load would wait for.
        QTimer::singleShot(0, qApp, [step] {
            if (step)
                step("web engine's module");
            ui::HtmlView::loadEngineAside([step] {
                // The hand-over comes however the engine's start ends, a failure told included.
                const auto handOver = qScopeGuard([] {
                    turnsBehindSplash() = false;
                    if (const QPointer<frmSplash> splash = std::exchange(handOverDue(), nullptr))
                        splash->Timer1_Timer();
                });
                if (step)
                    step("web engine");
                ui::HtmlView::startEngine();
            });
        });
    });
}

} // namespace shell
