// Starts Ovixian: the splash, then the data-file window and the sign-in.
#include "appwindows.h"
#include "core/centresettings.h"
#include "platform/os/memory.h"
#include "platform/ui/forms.h"
#include "reports/viewer/frmreportviewer.h"
#include "shell/appfiles.h"
#include "shell/application.h"
#include "shell/frmsplash.h"

int main(int argc, char **argv)
{
    os::KeepFreedMemory();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // An error that a handler lets go shows the unexpected-error box; the program goes on.
    shell::Application app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ovixian"));
    QApplication::setApplicationName(QStringLiteral("Ovixian"));

    // Every subsystem makes its windows known by name; they reach each other so.
    app::RegisterWindows();

    shell::InstallApplicationFiles();
    // One date order from the start: the language file's pattern for the user's locale.
    Global::LoadDateFormat();
    ui::Forms::shared<frmSplash>();
    const int code = app.exec();
    // The pages written and not yet deleted (a viewer deletes those it shows).
    mReports::DeleteLeftReportFiles();
    return code;
}
