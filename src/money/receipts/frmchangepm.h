#pragma once

#include "platform/ui/controlarray.h"
#include "platform/ui/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Change Payment Method": corrects the method recorded on one ledger row (its
// PaymentID in the window's Tag, its present method in lblCurrent, both set by the
// receipt summary), approved by an employee with a user account and his password,
// or by the signed-in user when he is one of them. Only Method is written. One
// shared window standing on its own; a second opening retargets it and keeps the
// choices made.
class frmChangePM : public ui::Form
{
    Q_OBJECT
public:
    frmChangePM();

    // Keeps the chosen method's BankLinkID in txtField(0).
    Q_INVOKABLE void cboField_Click();
    // "Save": checks the choice and the approver, writes the row, shows the new method
    // on the payment's summary and closes. A failure keeps the window open.
    Q_INVOKABLE void cmdOK_Click();
    // "Cancel": closes; nothing is written.
    Q_INVOKABLE void cmdClose_Click();

    QLabel *Label1, *lblCurrent, *Image1;
    // 1 the new method, 6 the approver.
    ui::ControlArray<QComboBox> cboField{QStringLiteral("cboField")};
    // 0 (hidden) the BankLinkID of the new method.
    ui::ControlArray<QLineEdit> txtField{QStringLiteral("txtField")};
    QLineEdit *txtPassword;
    QPushButton *cmdOK, *cmdClose;

protected:
    void onLoad() override;

private:
    void LoadMethodList();
    // Tells the method chosen was deleted on another workstation and fills the list again.
    void MethodGone(const QString &method);
    void LoadEmployeeList();
};
