#pragma once

#include <QString>

namespace ui {
class Form;
}

namespace core {

// A new e-mail window ("frmEmail"), shown. While no e-mail window is registered,
// says that e-mail is not available yet and gives nullptr.
ui::Form *OpenEmailWindow();

// Opens the e-mail window addressed to one person or family: its "txtTo",
// "txtToName" and "ToFriendly" ("name (address)") boxes and the record IDs
// ("strIDs") the message is about.
void EmailPerson(const QString &address, const QString &name, const QString &ids);

// Opens the one shared e-mail window on a report: the report's file as its attachment
// ("txtAttach"), the report's title as the subject ("txtSubject") and the message
// "Please find attached report '" title "'." ("txtMsg"), replacing what they held.
void EmailReport(const QString &attachment, const QString &title);

} // namespace core
