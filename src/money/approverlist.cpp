/*
 * Offers the employees who can authorise a change and, before a write, compares a locked choice
 * with the user signed in by then. The list's enabled state carries the mode from the fill to the
 * check: disabled means the sign-in made the choice, enabled leaves the password to the caller.
 */
#include "approverlist.h"

#include "access/signin.h"
#include "core/listcontrol.h"
#include "core/timetablelookups.h"
#include "platform/ui/comboitemdata.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/msgbox.h"

#include <QComboBox>
#include <QLineEdit>

namespace imodMoney {

namespace {

// The employee of the signed-in named user's account; 0 for the default user or none.
qint32 signedInEmployee()
{
    // Lower-casing makes "I" count as the default user as well.
    if (Global::CurrentUserId.isEmpty() || Global::CurrentUserId.toLower() == QLatin1String("i"))
        return 0;
    return Global::GetInstructorIdOfUser(Global::CurrentUserId);
}

// The item data that marks NoApproverEntry, put first once the names are in; the
// employees carry their InstructorID.
constexpr qint32 NoApproverMark = -1;

} // namespace

void FillApproverList(QComboBox *list, QLineEdit *password)
{
    core::listClear(list);
    core::listAddItems(list, Global::GetInstructorsWithUserId());
    core::listAddFirst(list, NoApproverEntry, NoApproverMark);
    core::setListIndex(list, ui::findComboItemData(list, NoApproverMark));
    // Undoes the lock of an earlier fill, because the return below leaves both controls as they
    // are set here.
    list->setEnabled(true);
    password->setReadOnly(false);
    password->setPalette(QPalette());
    const qint32 own = signedInEmployee();
    const int index = own ? ui::findComboItemData(list, own) : -1;
    if (index < 0)
        return;
    core::setListIndex(list, index);
    list->setEnabled(false);
    password->setReadOnly(true);
    QPalette p = password->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    password->setPalette(p);
}

bool ApprovalStandsNow(QComboBox *list, QLineEdit *password)
{
    if (list->isEnabled())
        return true;
    const qint32 own = signedInEmployee();
    // With employee 7 locked in and 9 signed in now, 7 differs from 9 and the list is refilled; no
    // employee (0) never matches.
    if (own != 0 && core::listItemData(list, core::listIndex(list)) == own)
        return true;
    FillApproverList(list, password);
    ui::Dialogs::msgBox(QStringLiteral("The user signed in has changed since this window was "
                                       "opened. Please check who authorises the change and save "
                                       "again."),
                        ui::vbExclamation, QStringLiteral("Oops!"));
    return false;
}

} // namespace imodMoney
