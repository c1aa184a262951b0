#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

namespace ui {

// The text of a box, whatever kind it is: a line, a plain or rich text box (its
// plain text), or any control with a "text" property (labels, combos).
QString boxText(QWidget *box);
// Puts text into a box of any of those kinds (a text box takes it as plain text).
void setBoxText(QWidget *box, const QString &text);

// Lets a plain text box hold at most length characters, as a line box's maxLength
// does: what is typed or pasted past the limit is refused and the cursor stays where
// the entry stopped; a longer text put in by code keeps its first length characters.
// The limit is the box's own (its "maxLength" property).
void setMaxLength(QPlainTextEdit *box, int length);

} // namespace ui
