#include "calendar.h"

#include <QCalendarWidget>
#include <QToolButton>

namespace ui {

QCalendarWidget *newCalendar(QWidget *parent)
{
    auto *calendar = new QCalendarWidget(parent);
    const struct
    {
        const char *button, *name;
    } arrows[] = {{"qt_calendar_prevmonth", "Previous month"},
                  {"qt_calendar_nextmonth", "Next month"}};
    for (const auto &a : arrows) {
        if (auto *button = calendar->findChild<QToolButton *>(QLatin1String(a.button)))
            button->setAccessibleName(QString::fromLatin1(a.name));
    }
    return calendar;
}

} // namespace ui
