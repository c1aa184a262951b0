#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <initializer_list>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace ui {

// The text of a box, whatever kind it is: a line, a plain or rich text box (its
// plain text), or any control with a "text" property (labels, combos).
QString boxText(QWidget *box);
// Puts text into a box of any of those kinds (a text box takes it as plain text).
void setBoxText(QWidget *box, const QString &text);

// Puts a value read from the data file into a box that may have a limit (a line box, an
// editable list's line, a plain text box given one with setMaxLength): a value longer than
// the box's own limit (stored before sizes were held, or by another tool) is shown whole,
// its length the box's limit for as long as it is shown, so that the user can shorten it
// and never loses its end unseen. A value that fits, or an empty one (a box cleared for a
// new record), puts the box's own limit back.
void showStoredText(QWidget *box, const QString &text);

// Lets a plain text box hold at most length characters, as a line box's maxLength
// does: what is typed or pasted past the limit is refused and the cursor stays where
// the entry stopped; a longer text put in by code keeps its first length characters.
// The limit is the box's own (its "maxLength" property).
void setMaxLength(QPlainTextEdit *box, int length);

// A line box that is given a suggested text as it takes the focus while empty (a name
// made of other boxes): suggestText() puts the text in wholly selected, so that what the
// user types replaces it instead of following it, however the focus came. The click that
// gives such a box the focus would put the cursor where it fell, after the suggestion; a
// box made ready once with offersSuggestion() leaves the suggestion selected on that one
// click. Later clicks place the cursor as in any box.
void offersSuggestion(QLineEdit *box);
void suggestText(QLineEdit *box, const QString &text);

// Marks boxes whose text is not saved as text into a column of the data file: a search, a
// file's path, a password, a date, number or amount read into its own type, a value shown
// from elsewhere and never typed. No column's size limits them; their own rules do.
// The mark is a property of the box, read where no window code is linked (the tests).
inline constexpr char NotSavedAsTextProperty[] = "notSavedAsText";
void markNotSavedAsText(std::initializer_list<QWidget *> boxes);
inline bool isMarkedNotSavedAsText(const QObject *box)
{
    return box->property(NotSavedAsTextProperty).toBool();
}

} // namespace ui
