/*
 * Makes the one-off enrolment centre known by name to the window registry and ties its operations
 * to the permissions they need. Each operation is found by its text, so that text must equal the
 * one a requester passes to the password window.
 */
#include "register.h"

#include "access/authorisation.h"
#include "frmooe.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "timetable/classes.h"

namespace classes {

void RegisterOneOffCentre()
{
    using useraccess::PermissionCheck;
    // The factory hands out the shared window, so opening it again by name leads to the same one.
    ui::RegisterWindow(QStringLiteral("frmOOE"), [] { return ui::Forms::shared<frmOOE>(); });
    constexpr int ViewOOE = 47, AddEditOOE = 48, DeleteOOE = 49;
    // "Open OOE" of the class search shows the same window.
    useraccess::RegisterAuthorisedOperation({QStringLiteral("One-Off Enrolments"), PermissionCheck::ByName,
                                             ViewOOE, false,
                                             useraccess::ShowWindow(QStringLiteral("frmOOE"))});
    // CreateOOClass, like OpenOOClass below, is called by its name on the requesting window: it
    // must stay Q_INVOKABLE in frmOOE, and a renaming there has to be repeated here.
    useraccess::RegisterAuthorisedOperation({QStringLiteral("New OO Class"), PermissionCheck::ByIndex,
                                             AddEditOOE, false,
                                             useraccess::CallRequester(QStringLiteral("CreateOOClass"))});
    useraccess::RegisterAuthorisedOperation({QStringLiteral("Open OO Class"), PermissionCheck::ByIndex,
                                             AddEditOOE, false,
                                             useraccess::CallRequester(QStringLiteral("OpenOOClass"))});
    useraccess::RegisterAuthorisedOperation(
        {QStringLiteral("Delete OO Class"), PermissionCheck::ByIndex, DeleteOOE, false,
         [](const useraccess::AuthorisationRequest &request) {
             bool ok = false;
             // The extra text carries the ClassID in digits; text that is no number, or 0 (no
             // class chosen), ends the operation.
             const qint32 classId = request.strExtraInfo.toInt(&ok);
             if (!ok || classId == 0)
                 return;
             const bool deleted = imodClasses::DeleteClassRecord(
                 classId, core::ShownByWindow(QStringLiteral("frmOOE"), classId));
             // The centre is told of a deletion that did not take place as well, with `deleted`
             // false.
             if (ui::Form *centre = ui::Forms::find(QStringLiteral("frmOOE")))
                 if (auto *ooe = qobject_cast<frmOOE *>(centre))
                     ooe->ClassDeleted(classId, deleted);
         }});
}

} // namespace classes
