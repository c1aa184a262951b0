// Starts Ovixian: the splash, then the data-file window and the sign-in.
#include "appwindows.h"
#include "platform/os/memory.h"
#include "platform/os/ownedfiles.h"
#include "platform/ui/forms.h"
#include "platform/ui/sharedcontext.h"
#include "reports/viewer/frmreportviewer.h"
#include "shell/application.h"
#include "shell/endsignals.h"
#include "shell/frmsplash.h"

int main(int argc, char **argv)
{
    os::KeepFreedMemory();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web engine's shared graphics context is made behind the splash, not with the
    // application: the graphics driver's load would come before the splash.
    ui::DeferSharedContext();
    // An error that a handler lets go shows the unexpected-error box; the program goes on.
    shell::Application app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ovixian"));
    QApplication::setApplicationName(QStringLiteral("Ovixian"));
    // A desktop logging out or a shutdown ends the program as its close box does.
    shell::EndOnSignals();

    // Every subsystem makes its windows known by name; they reach each other so.
    app::RegisterWindows();

    // The splash on the screen first, then what comes before the data-file window (the
    // files written and synced, a folder's clean-up, some tenths of a second), the shared
    // graphics context and the web engine's start while it stands for 2.5 s.
    shell::StartBehindSplash(ui::Forms::shared<frmSplash>());
    const int code = app.exec();
    // The pages written and not yet deleted (a viewer deletes those it shows).
    mReports::DeleteLeftReportFiles();
    // Whatever else this copy made and still has (the parts of the page last shown, the
    // warm-up page), and its marks.
    os::removeOwnFiles();
    return code;
}
