#include "events.h"

#include <QCoreApplication>

namespace ui {

void doEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void answerWhileWorking()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace ui
