/*
 * Ties the name frmCertificates to a function that gives the one shared window when asked for it.
 */
#include "register.h"

#include "frmcertificates.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"

namespace assessments {

void RegisterCertificatesWindow()
{
    ui::RegisterWindow(QStringLiteral("frmCertificates"),
                       [] { return ui::Forms::shared<frmCertificates>(); });
}

} // namespace assessments
