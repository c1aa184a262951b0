#pragma once

#include <QString>

namespace ui {
class Form;
}

namespace core {

// The window names of the e-mail window: a new window for each person or company
// ("frmEmail"), and the one shared window of the menu and the report viewer
// (EmailWindowShared), which is never a person's window that happens to be open.
inline const QString EmailWindowName = QStringLiteral("frmEmail");
inline const QString EmailWindowShared = QStringLiteral("frmEmail:shared");

// A new e-mail window ("frmEmail"), shown. While no e-mail window is registered,
// says that e-mail is not available yet and gives nullptr.
ui::Form *OpenEmailWindow();

// Opens the e-mail window addressed to one person or family: the person's address
// field and name go together to its "AddressTo" (address, name, IDs); a window without
// that member gets them in its "txtTo", "txtToName" and "ToFriendly" ("name (address)")
// boxes, and the record IDs ("strIDs") the message is about.
void EmailPerson(const QString &address, const QString &name, const QString &ids);

// Opens the one shared e-mail window on a report: the report's file as its attachment
// ("txtAttach"), the report's title as the subject ("txtSubject") and the message
// "Please find attached report '" title "'." ("txtMsg"), replacing what they held. While
// that window is sending a message, says so and changes nothing. A page of the program's
// own making (`handOver`) is held by the window (its "HoldReportPage"), so that it stays
// until the message has gone or the window closes, whoever else lets go of it.
void EmailReport(const QString &attachment, const QString &title, bool handOver = false);

} // namespace core
