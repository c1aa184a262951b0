/*
 * Pairs two window names with functions that give a frmEmail, one through create and one through
 * shared.
 */
#include "register.h"

#include "core/emailwindow.h"
#include "frmemail.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"

namespace reports {

void RegisterEmailWindows()
{
    ui::RegisterWindow(core::EmailWindowName, [] { return ui::Forms::create<frmEmail>(); });
    ui::RegisterWindow(core::EmailWindowShared, [] { return ui::Forms::shared<frmEmail>(); });
}

} // namespace reports
