#include "register.h"

#include "access/authorisation.h"
#include "access/permissions.h"
#include "frmchangepm.h"
#include "frmjournalreceipts.h"
#include "frmreceiptsummary.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"

namespace money {

void RegisterReceiptWindows()
{
    const QString summary = QStringLiteral("frmReceiptSummary");
    const QString journal = QStringLiteral("frmJournalReceipts");
    ui::RegisterWindow(summary, [] { return ui::Forms::shared<frmReceiptSummary>(); });
    ui::RegisterWindow(journal, [] { return ui::Forms::shared<frmJournalReceipts>(); });
    ui::RegisterWindow(QStringLiteral("frmChangePM"), [] { return ui::Forms::shared<frmChangePM>(); });

    using useraccess::PermissionCheck;
    useraccess::RegisterAuthorisedOperation(
        {QStringLiteral("Delete Payment"), PermissionCheck::ByIndex,
         Global::PermissionIndex(QStringLiteral("DeletePayments")), false,
         [summary](const useraccess::AuthorisationRequest &request) {
             // The approval carries the payment it was asked for: that one is
             // reversed, whatever the summary shows by now (it is loaded again
             // when it has closed meanwhile, for its question and its messages).
             if (ui::Form *open = ui::LoadWindowByName(summary))
                 ui::callByName(open, QStringLiteral("DeleteApprovedPayment"),
                                {request.userId.toUpper(), request.strExtraInfo});
         }});
    useraccess::RegisterAuthorisedOperation(
        {QStringLiteral("Receipts Journal"), PermissionCheck::ByIndex,
         Global::PermissionIndex(QStringLiteral("ReceiptsJournal")), false,
         useraccess::ShowWindow(journal)});
}

} // namespace money
