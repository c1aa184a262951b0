#pragma once

class QCalendarWidget;
class QWidget;

namespace ui {

// A month calendar whose arrow buttons a screen reader names ("Previous month", "Next
// month"): Qt leaves them without a name.
QCalendarWidget *newCalendar(QWidget *parent);

} // namespace ui
