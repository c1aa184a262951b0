// Starts Ovixian: the splash, then the data-file window and the sign-in.
#include "appwindows.h"
#include "core/centresettings.h"
#include "platform/os/folders.h"
#include "platform/os/memory.h"
#include "platform/os/ownedfiles.h"
#include "platform/ui/forms.h"
#include "reports/viewer/frmreportviewer.h"
#include "shell/appfiles.h"
#include "shell/application.h"
#include "shell/endsignals.h"
#include "shell/frmsplash.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace {

// Runs the event queue until the window has been painted (a window system shows a new
// window a few turns after it is asked to), for a quarter of a second at most.
void showPainted(QWidget *window)
{
    if (!window || !window->isVisible())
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

} // namespace

int main(int argc, char **argv)
{
    os::KeepFreedMemory();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // An error that a handler lets go shows the unexpected-error box; the program goes on.
    shell::Application app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ovixian"));
    QApplication::setApplicationName(QStringLiteral("Ovixian"));
    // A desktop logging out or a shutdown ends the program as its close box does.
    shell::EndOnSignals();

    // Every subsystem makes its windows known by name; they reach each other so.
    app::RegisterWindows();

    // The splash on the screen first: what comes before the data-file window (the files
    // written and synced, a folder's clean-up) takes some tenths of a second, and the
    // splash stands for 2.5 s while it goes.
    showPainted(ui::Forms::shared<frmSplash>());
    // What copies of the program that no longer run left in the temporary folder (the
    // data folder's go once a data file is loaded).
    os::removeFilesOfEndedCopies(os::Folders::temp());
    shell::InstallApplicationFiles();
    // One date order from the start: the language file's pattern for the user's locale.
    Global::LoadDateFormat();
    const int code = app.exec();
    // The pages written and not yet deleted (a viewer deletes those it shows).
    mReports::DeleteLeftReportFiles();
    // Whatever else this copy made and still has (the parts of the page last shown, the
    // warm-up page), and its marks.
    os::removeOwnFiles();
    return code;
}
