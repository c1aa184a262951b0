#include "application.h"

#include "core/errorinfo.h"
#include "platform/ui/dialogs.h"

namespace shell {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowUnexpectedError();
        return false;
    }
}

void ShowUnexpectedError()
{
    // An error raised while the box itself shows is not reported again.
    static bool showing = false;
    const core::ErrorInfo error = core::currentError();
    if (showing)
        return;
    showing = true;
    try {
        ui::Dialogs::msgBox(QStringLiteral("An unexpected error occurred (") +
                                QString::number(error.number) + QStringLiteral("): ") +
                                error.description,
                            ui::vbCritical, QStringLiteral("Something went wrong"));
    } catch (...) {
    }
    showing = false;
}

} // namespace shell
