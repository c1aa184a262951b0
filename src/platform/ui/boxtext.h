#pragma once

#include <QString>

class QWidget;

namespace ui {

// The text of a box, whatever kind it is: a line, a plain or rich text box (its
// plain text), or any control with a "text" property (labels, combos).
QString boxText(QWidget *box);
// Puts text into a box of any of those kinds (a text box takes it as plain text).
void setBoxText(QWidget *box, const QString &text);

} // namespace ui
