#pragma once

#include <QList>
#include <QString>

class QLabel;
class QTableView;
class QWidget;

namespace ovix::test {

// Whether the text shows whole, on one line, in a column of the table: in a cell (within
// its margins, left of the grid line) and as its heading, by its exact width in the font.
bool FitsColumn(const QTableView *table, int column, const QString &text);

// The visible children of the window that do not show whole: outside the frame that
// shows the window on screen (its MDI subwindow, or the window itself), or smaller
// than they need (a picture or a text cut; a label scaling its picture needs no more
// than it has). Their names.
QStringList ChildrenOutsideFrame(QWidget *window, QWidget *frame);

} // namespace ovix::test

namespace ovix::test {

// What a screen reader could not name in a window: the shown text boxes that no label
// has as its buddy and that have no accessible name of their own (a combo box's own box
// aside), and the shown buttons without a caption whose accessible name is empty.
// Their names.
QStringList UnlabelledBoxes(QWidget *window);
QStringList UnnamedPictureButtons(QWidget *window);

// What a screen reader gets, as QAccessible gives it: the text boxes, combo boxes and
// buttons of the window, on whichever of its pages they stand, enabled or not (a box is
// locked until Edit), that are named by nothing: no name of their own (a combo box's text
// is its value, not its name; a name without a letter or digit, "...", says nothing) and
// no caption that labels them. Their names.
QStringList UnnamedControls(QWidget *window);
// The line boxes a user types into, on whichever page they stand, enabled or locked until
// Edit (an editable list's line by the list's name; a spin box's aside): the longest text
// each takes, and whether the window marks it as not kept as text in the data file.
struct LineBox
{
    QString name;
    int maxLength = 0;
    bool notSavedAsText = false;
};
QList<LineBox> LineBoxes(QWidget *window);
// The captions beside boxes (labels with a buddy) that do not show the text they were
// given: an "&" of it taken as a shortcut key. Their texts.
QStringList CaptionsLosingAmpersands(QWidget *window);
// The text a label shows, as a screen reader reads it (a buddy's shortcut "&" left out).
QString ShownText(QLabel *label);

// The captions of the window's shown controls that a user sees cut: a label's text wider
// than the room within its margins and indent (or, word-wrapped, taller than the label), a
// button's, check box's or option button's text wider than the room the style paints it in,
// a frame's title past its frame, a tab's text squeezed or its tab off its bar; or a
// caption whose text runs past the edge of a control it stands in, or into a shown
// control beside it. Each as "name: text".
QStringList ClippedCaptions(QWidget *window);

} // namespace ovix::test
