/*
 * Ties window names to the functions that make them, and operation names to what happens once they
 * are authorised. The options window is created anew on each request, so one report's settings
 * cannot spill into another's, while the other two are shared.
 */
#include "register.h"

#include "access/authorisation.h"
#include "frmloadingrpt.h"
#include "frmreportopt.h"
#include "frmreports.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"

namespace reports {

namespace {

// A new options window laid out for the report and shown.
std::function<void(const useraccess::AuthorisationRequest &)>
openOptions(const QString &title, bool dateBased, bool family)
{
    // The title and flags are captured by value because the function runs long after openOptions
    // has returned; the request itself is not used.
    return [title, dateBased, family](const useraccess::AuthorisationRequest &) {
        auto *options = ui::Forms::create<frmReportOpt>();
        options->LoadReport(title, dateBased, family);
        options->showForm();
    };
}

} // namespace

void RegisterReportWindows()
{
    ui::RegisterWindow(QStringLiteral("frmReportOpt"),
                       [] { return ui::Forms::create<frmReportOpt>(); });
    ui::RegisterWindow(QStringLiteral("frmLoadingRpt"),
                       [] { return ui::Forms::shared<frmLoadingRpt>(); });
    ui::RegisterWindow(QStringLiteral("frmReports"),
                       [] { return ui::Forms::shared<frmReports>(); });

    using useraccess::PermissionCheck;
    // The window name must match the one registered above.
    useraccess::RegisterAuthorisedOperation({QStringLiteral("Reports"), PermissionCheck::ByIndex,
                                             17, false,
                                             useraccess::ShowWindow(QStringLiteral("frmReports"))});
    useraccess::RegisterAuthorisedOperation(
        {QStringLiteral("Family Schedule"), PermissionCheck::ByIndex, 17, false,
         openOptions(QStringLiteral("Family Schedule"), false, true)});
    // The first title names the operation, the second the report; true and false ask for dates and
    // no family options.
    useraccess::RegisterAuthorisedOperation(
        {QStringLiteral("Clear Accounts History"), PermissionCheck::ByIndex, 16, false,
         openOptions(QStringLiteral("Clear Accounts History"), true, false)});
}

} // namespace reports
