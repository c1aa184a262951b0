#pragma once

#include <QString>
#include <QtGlobal>

#include <initializer_list>

class QObject;
class QWidget;

// The family panel of a person's record window (the student record or the
// employee window), reached by the names of its controls: the family line
// "lblFamily" (caption: the family text; tag: the family number), the contact
// box "txtField" 4 and the two pairs of buttons "cmdFamily"/"cmdAttachFamily" and
// "cmdRemoveFamily"/"cmdEditFamily", each pair sharing one place.
namespace students {

extern const QString IndividualCaption; // "(individual)"

// Sets the family line and shows the pair of buttons its caption calls for:
// "(individual)" shows cmdAttachFamily and cmdEditFamily, any other caption
// cmdFamily and cmdRemoveFamily in their places. A missing control is passed over.
void SetFamilyLine(QObject *window, const QString &caption, const QString &tag);
// Only the buttons, for the caption the line shows.
void ShowFamilyButtons(QObject *window);
// Whether the family the panel names is still on file. When it is not (deleted since the
// record was loaded, in the family window or on another workstation) the user is told,
// and the caller opens no family window.
bool FamilyStillOnFile(qint32 familyId);
// Puts the family's contact name into the contact box, locked with the button-face
// background. The employee window's box 4 is its address: it is left alone there.
void ShowFamilyContactName(QObject *window, const QString &contactName);

// Puts the text of each name box of a person's window (the student, family and employee
// records, the new family window) as it is kept (imodStudents::NameAsKept), so that the
// box shows what a save writes and what the window's checks read.
void KeepNamesAsKept(std::initializer_list<QWidget *> boxes);

} // namespace students
