/*
 * Makes the export windows known by name and ties each to an operation of the authorisation
 * window, so that opening one from there depends on a user right.
 */
#include "register.h"

#include "access/authorisation.h"
#include "frmexportcsv.h"
#include "frmtickexport.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"

namespace reports {

void RegisterExportWindows()
{
    ui::RegisterWindow(QStringLiteral("frmTickExport"),
                       [] { return ui::Forms::shared<frmTickExport>(); });
    ui::RegisterWindow(QStringLiteral("frmExportStudents"),
                       [] { return ui::Forms::shared<frmExportStudents>(); });
    ui::RegisterWindow(QStringLiteral("frmExportCompanies"),
                       [] { return ui::Forms::shared<frmExportCompanies>(); });
    ui::RegisterWindow(QStringLiteral("frmExportRenewals"),
                       [] { return ui::Forms::shared<frmExportRenewals>(); });

    using useraccess::PermissionCheck;
    // The window texts must equal the names registered above, as ShowWindow gets nothing else to
    // find the window by. Students and renewals share right 40, so whoever holds it may run both
    // exports.
    const struct
    {
        const char *operation;
        int right;
        const char *window;
    } operations[] = {
        {"Export Students", 40, "frmExportStudents"},
        {"Export Companies", 43, "frmExportCompanies"},
        {"Tick Sheets", 45, "frmTickExport"},
        {"Export Renewals", 40, "frmExportRenewals"},
    };
    for (const auto &o : operations)
        useraccess::RegisterAuthorisedOperation(
            {QString::fromLatin1(o.operation), PermissionCheck::ByIndex, o.right, false,
             useraccess::ShowWindow(QString::fromLatin1(o.window))});
}

} // namespace reports
