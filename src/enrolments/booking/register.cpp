/*
 * Ties window names to the functions that make the windows, so other code can open them by name
 * alone. Nothing is built during registration; each lambda runs when its window is asked for.
 */
#include "register.h"

#include "access/authorisation.h"
#include "access/permissions.h"
#include "frmattendancemark.h"
#include "frmbarcode.h"
#include "frmbooking.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"

namespace enrolments {

void RegisterBookingWindows()
{
    ui::RegisterWindow(QStringLiteral("frmBooking"), [] { return ui::Forms::create<frmBooking>(); });
    ui::RegisterWindow(QStringLiteral("frmAttendanceMark"),
                       [] { return ui::Forms::create<frmAttendanceMark>(); });
    ui::RegisterWindow(QStringLiteral("frmBarcode"), [] { return ui::Forms::shared<frmBarcode>(); });
    // ByName looks the permission up by its name; ShowWindow takes the window's name registered
    // just above.
    useraccess::RegisterAuthorisedOperation(
        {QStringLiteral("Quick Launch"), useraccess::PermissionCheck::ByName,
         Global::PermissionIndex(QStringLiteral("QuickLaunch")), false,
         useraccess::ShowWindow(QStringLiteral("frmBarcode"))});
}

} // namespace enrolments
