#include "approverlist.h"

#include "access/signin.h"
#include "core/listcontrol.h"
#include "core/timetablelookups.h"
#include "platform/ui/comboitemdata.h"

#include <QComboBox>
#include <QLineEdit>

namespace imodMoney {

void FillApproverList(QComboBox *list, QLineEdit *password)
{
    core::listClear(list);
    core::listAddItem(list, NoApproverEntry, 0);
    for (const auto &[name, instructor] : Global::GetInstructorsWithUserId())
        core::listAddItem(list, name, instructor);
    core::setListIndex(list, 0);
    if (Global::CurrentUserId.isEmpty() || Global::CurrentUserId.toLower() == QLatin1String("i"))
        return;
    const qint32 own = Global::GetInstructorIdOfUser(Global::CurrentUserId);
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

} // namespace imodMoney
