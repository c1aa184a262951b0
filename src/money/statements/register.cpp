/*
 * Makes the statement window reachable by name and ties an authorised operation, with its
 * permission, to that same name.
 */
#include "register.h"

#include "access/authorisation.h"
#include "access/permissions.h"
#include "frmprintstatements.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"

namespace money {

void RegisterStatementPrinting()
{
    // Shared by both registrations, since the operation shows the window by this name.
    const QString name = QStringLiteral("frmPrintStatements");
    ui::RegisterWindow(name, [] { return ui::Forms::shared<frmPrintStatements>(); });
    // The permission's index is looked up here, as the operation is registered.
    useraccess::RegisterAuthorisedOperation(
        {QStringLiteral("Print Statements"), useraccess::PermissionCheck::ByName,
         Global::PermissionIndex(QStringLiteral("PrintStatements")), false,
         useraccess::ShowWindow(name)});
}

} // namespace money
