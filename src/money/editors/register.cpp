/*
 * Makes the money windows known by name, so that other code can open them without including their
 * classes. Each of the five editor windows is registered together with an authorised operation
 * that shows it, while the pick list is registered as a window alone.
 */
#include "register.h"

#include "access/authorisation.h"
#include "access/permissions.h"
#include "frmaccounts.h"
#include "frmdiscountpicklist.h"
#include "frmdiscounts.h"
#include "frmimportmyob.h"
#include "frmpaymentmethods.h"
#include "frmtaxcodes.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"

namespace money {

namespace {

// The window type is a template argument, which lets the factory below capture nothing.
template <class T>
void registerEditor(const char *window, const char *operation, const char *flag,
                    useraccess::PermissionCheck check)
{
    // One name serves both registrations: the operation shows its window by looking up this name,
    // so the two must agree.
    const QString name = QString::fromLatin1(window);
    // The editors are shared windows, unlike the pick list, which is created anew on each request.
    ui::RegisterWindow(name, [] { return ui::Forms::shared<T>(); });
    useraccess::RegisterAuthorisedOperation({QString::fromLatin1(operation), check,
                                             Global::PermissionIndex(QString::fromLatin1(flag)),
                                             false, useraccess::ShowWindow(name)});
}

} // namespace

void RegisterMoneyWindows()
{
    using useraccess::PermissionCheck;
    registerEditor<frmTaxCodes>("frmTaxCodes", "Tax Codes", "TaxCodes", PermissionCheck::ByIndex);
    // The permission is looked up under a flag that differs from the window's name.
    registerEditor<frmPaymentMethods>("frmPaymentMethods", "Payment Methods", "BankLink",
                                      PermissionCheck::ByIndex);
    registerEditor<frmDiscounts>("frmDiscounts", "Discounts", "Discounts",
                                 PermissionCheck::ByName);
    registerEditor<frmAccounts>("frmAccounts", "GL Accounts", "GLAccounts",
                                PermissionCheck::ByIndex);
    // The import of the accounting program's files: right 39, by index.
    registerEditor<frmImportMYOB>("frmImportMYOB", "Import from MYOB", "ImportMYOBTaxCodes",
                                  PermissionCheck::ByIndex);
    // A new window for each booking.
    ui::RegisterWindow(QStringLiteral("frmDiscountPickList"),
                       [] { return ui::Forms::create<frmDiscountPickList>(); });
}

} // namespace money
