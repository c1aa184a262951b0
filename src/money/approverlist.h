#pragma once

#include <QString>

class QComboBox;
class QLineEdit;

namespace imodMoney {

// The first entry of an approver list: no one chosen.
inline const QString NoApproverEntry = QStringLiteral("(none)");

// Fills the list with NoApproverEntry and the employees with a user account (inactive
// ones too; each keeps his InstructorID, so that namesakes are told apart), the first
// entry chosen. A named user (not the default user "i") whose account's employee is
// listed approves: his entry is chosen, the list disabled and the password box locked
// in the window's colour. One who is not listed chooses and gives a password.
// A list filled again is open to choose first: whoever was locked in goes.
void FillApproverList(QComboBox *list, QLineEdit *password);

// Whether the approval the list shows stands for the user signed in now, read at the
// moment of the write: a list locked to a user's employee (no password asked) stands only
// while that user is signed in; a list open to choose is checked by its password. When it
// no longer stands the list is filled afresh for the user signed in now and the user is
// told (false), so that the write waits for the approval of the one signed in now.
bool ApprovalStandsNow(QComboBox *list, QLineEdit *password);

} // namespace imodMoney
