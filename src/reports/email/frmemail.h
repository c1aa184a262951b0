#pragma once

#include "emailrules.h"
#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace mail {
class SmtpSender;
struct BadAddress;
}

// "Send Email": composes one message from the centre to the people chosen (or handed
// in by the window that opened it) and any typed addresses, and sends it over SMTP
// with the server settings read at each send.
class frmEmail : public ui::Form
{
    Q_OBJECT
    // The StudentIDs of the people in the To list, "," between them; empty when none.
    Q_PROPERTY(QString strIDs READ strIDs WRITE setStrIDs)
public:
    frmEmail();

    QLabel *FromLabel;
    QLabel *FromAddressLabel;
    QPlainTextEdit *ToFriendly; // read-only; the send never reads it
    QLabel *lblSelectTo;        // "Choose..."
    QLineEdit *txtCc;
    QLineEdit *txtCcName; // hidden: a name for the Cc addresses
    QLineEdit *txtSubject;
    QPlainTextEdit *txtMsg;
    QLineEdit *txtAttach;
    QPushButton *cmdBrowse;
    QGroupBox *fraOptions;
    QComboBox *cboPriority;
    QCheckBox *ckHtml;
    QCheckBox *ckReceipt;
    QCheckBox *chkBcc;
    QPushButton *cmdSend;
    QListWidget *lstStatus;
    QLabel *lblProgress;

    QString strIDs() const { return m_strIDs; }
    void setStrIDs(const QString &ids) { m_strIDs = ids; }

    // The people the message goes to, each whole (name and address together); To shows
    // them.
    const QList<reports::email::Recipient> &recipients() const { return m_to; }
    void setRecipients(const QList<reports::email::Recipient> &people);
    // A person's window addresses the message to its person: the address field as the
    // record holds it, the name and the record's ID, which become strIDs.
    Q_INVOKABLE void AddressTo(const QString &address, const QString &name, const QString &ids);
    // A report page handed over with the attachment (core::EmailReport): the window holds
    // it (os::holdFile) until the message has gone or the window closes, and lets go of a
    // page held before.
    Q_INVOKABLE void HoldReportPage(const QString &path);
    bool boolHtml() const { return m_html; }
    int lngPriority() const { return m_priority; }
    bool boolReceipt() const { return m_receipt; }

    // "Send".
    void cmdSend_Click();
    // "Browse...": adds the files chosen to the attachments.
    void cmdBrowse_Click();
    // "Choose...": the recipients chooser, on this window and its strIDs.
    void lblSelectTo_Click();
    // The message text as sent: with HTML every CR LF becomes "<br />".
    QString FormatMessageBody(const QString &text) const;

protected:
    void onLoad() override;
    void onUnload(ui::CloseReason reason, bool &cancel) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cboPriority_Click();
    // "Email Setup Incomplete": no server is set.
    void warnSetupIncomplete();
    // Why the message cannot go for the address: "Email Setup Incomplete" without the
    // centre's address, "Invalid Email Address" naming one that is not safe or too long.
    void tellBadAddress(const mail::BadAddress &bad);
    void onProgress(int percent);
    void onStatus(const QString &line);
    void onFailed(const QString &explanation);
    void onSucceeded();
    void onStopped();

    mail::SmtpSender *poSendMail = nullptr;
    QList<reports::email::Recipient> m_to;
    QString m_strIDs;
    QString m_reportPage;
    bool m_html = false;
    int m_priority = 3;
    bool m_receipt = false;
    bool m_awaitingAnswer = false; // closed once the message had gone: the wait is shown
};
