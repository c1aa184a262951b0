/*
 * Hands the window registry a lambda for each name, so that other code can open these windows or
 * run the merge by a string alone.
 */
#include "register.h"

#include "documentmerge.h"
#include "frmletters.h"
#include "frmmailm.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"

namespace mailmerge {

void RegisterMailMergeWindows()
{
    ui::RegisterWindow(QStringLiteral("frmMailM"), [] { return ui::Forms::shared<frmMailM>(); });
    ui::RegisterWindow(QStringLiteral("frmLetters"), [] { return ui::Forms::shared<frmLetters>(); });
    // An argument left out arrives as an empty string, since QList::value gives a default value
    // past the end.
    ui::RegisterProcedure(QStringLiteral("mReports::MergeWithWord"), [](const QVariantList &args) {
        mReports::MergeWithWord(args.value(0).toString(), args.value(1).toString());
        return QVariant();
    });
}

} // namespace mailmerge
