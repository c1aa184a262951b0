/*
 * Makes the business overview window open by name and ties a named operation to it, guarded by a
 * permission flag looked up by name.
 */
#include "register.h"

#include "access/authorisation.h"
#include "access/permissions.h"
#include "frmbusiness.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"

namespace businessoverview {

void RegisterBusinessOverview()
{
    // This name must equal the one given to ShowWindow below.
    ui::RegisterWindow(QStringLiteral("frmBusiness"), [] { return ui::Forms::shared<frmBusiness>(); });
    useraccess::RegisterAuthorisedOperation(
        {QStringLiteral("Business Overview"), useraccess::PermissionCheck::ByName,
         Global::PermissionIndex(QStringLiteral("BusinessOverview")), false,
         useraccess::ShowWindow(QStringLiteral("frmBusiness"))});
}

} // namespace businessoverview
