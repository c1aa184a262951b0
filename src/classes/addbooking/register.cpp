/*
 * Registers the add-booking window under its name and, from a small table, the three approved
 * operations that open it, each tied to a permission found by name.
 */
#include "register.h"

#include "access/authorisation.h"
#include "access/permissions.h"
#include "frmaddbooking.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"

namespace classes {

void RegisterAddBookingWindow()
{
    ui::RegisterWindow(QStringLiteral("frmAddBooking"),
                       [] { return ui::Forms::shared<frmAddBooking>(); });
    const struct
    {
        const char *text;
        const char *right;
        int mode;
    } operations[] = {{"New Booking", "NewBooking", 1},
                      {"New Catch Up", "NewCatchUp", 2},
                      {"New Wait List", "NewWaitList", 3}};
    for (const auto &o : operations) {
        // Copied by value, since the handler can run after this function and its local table are
        // gone.
        const int mode = o.mode;
        useraccess::RegisterAuthorisedOperation(
            {QString::fromLatin1(o.text), useraccess::PermissionCheck::ByName,
             Global::PermissionIndex(QString::fromLatin1(o.right)), false,
             [mode](const useraccess::AuthorisationRequest &r) {
                 auto *adder = ui::Forms::shared<frmAddBooking>();
                 adder->showForm();
                 // An extra text that is not a number becomes class 0; program 0 stands for the
                 // class's own program.
                 adder->LoadUp(mode, r.strExtraInfo.trimmed().toInt(), 0, r.userId, nullptr);
             }});
    }
}

} // namespace classes
