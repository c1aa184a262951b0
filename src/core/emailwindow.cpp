#include "emailwindow.h"

#include "platform/mail/message.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/longaction.h"
#include "platform/ui/windowregistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace core {

namespace {

// A box of the e-mail window, reached by its name; a property when it has none.
void setEmailBox(QObject *window, const char *name, const QString &text)
{
    const auto children = window->findChildren<QWidget *>(QString::fromLatin1(name));
    for (QWidget *w : children) {
        if (auto *line = qobject_cast<QLineEdit *>(w))
            line->setText(text);
        else if (auto *label = qobject_cast<QLabel *>(w))
            label->setText(text);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            plain->setPlainText(text);
        else
            continue;
        return;
    }
    window->setProperty(name, text);
}

} // namespace

ui::Form *OpenEmailWindow()
{
    ui::Form *mail = ui::CreateWindowByName(EmailWindowName);
    if (!mail) {
        ui::Dialogs::msgBox(QStringLiteral("Sending email is not available yet."),
                            ui::vbInformation, QStringLiteral("Email"));
        return nullptr;
    }
    mail->showForm();
    return mail;
}

void EmailPerson(const QString &address, const QString &name, const QString &ids)
{
    ui::Form *mail = OpenEmailWindow();
    if (!mail)
        return;
    // The person whole, the name beside the address field.
    if (mail->metaObject()->indexOfMethod("AddressTo(QString,QString,QString)") >= 0) {
        ui::callByName(mail, QStringLiteral("AddressTo"), {address, name, ids});
        return;
    }
    // A window that takes its person in its boxes. A ";" of the name does not split it
    // from its address.
    setEmailBox(mail, "txtTo", address);
    setEmailBox(mail, "txtToName", mail::nameEntry(name));
    setEmailBox(mail, "ToFriendly", name + QStringLiteral(" (") + address + QLatin1Char(')'));
    mail->setProperty("strIDs", ids);
}

void EmailReport(const QString &attachment, const QString &title, bool handOver)
{
    ui::Form *mail = ui::LoadWindowByName(EmailWindowShared);
    if (!mail)
        return;
    mail->showForm();
    // The window's message is on its way: it is not overwritten by the report's, which
    // would be lost when the window closes on the first one's success.
    if (ui::LongAction::isRunning(mail)) {
        ui::Dialogs::msgBox(QStringLiteral("A message is being sent from the Send Email window. "
                                           "Please email this report once it has gone."),
                            ui::vbExclamation, QStringLiteral("Send Email"));
        return;
    }
    if (handOver && mail->metaObject()->indexOfMethod("HoldReportPage(QString)") >= 0)
        ui::callByName(mail, QStringLiteral("HoldReportPage"), {attachment});
    setEmailBox(mail, "txtAttach", mail::pathEntry(attachment));
    setEmailBox(mail, "txtSubject", title);
    setEmailBox(mail, "txtMsg",
                QStringLiteral("Please find attached report '") + title + QStringLiteral("'."));
}

} // namespace core
