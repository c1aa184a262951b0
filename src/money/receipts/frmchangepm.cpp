/*
 * Lets an approver replace the payment method of one ledger row. The row's PaymentID arrives in
 * the window's tag and its present method in lblCurrent. Picking a method looks up its id and
 * leaves it in txtField(0), which Save reads as the sign that a method was chosen. Save then goes
 * through the approver, a second look at the method, the password and a write that compares the
 * row with what was shown, and leaves at the first step that does not hold. At the end the new
 * method is put on the open receipt summary, and this window gives way to it.
 */
#include "frmchangepm.h"

#include "frmreceiptsummary.h"

#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/listcontrol.h"
#include "core/lookups.h"
#include "core/shownrecord.h"
#include "core/timetablelookups.h"
#include "core/workingwindow.h"
#include "money/approverlist.h"
#include "money/payments.h"
#include "money/receipts.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"
#include "platform/vb/convert.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Turns the failure in hand into a message box, its number in brackets at the end, as in
// "(Err#13)". The handlers call it from their catch blocks because an exception must not pass out
// of a slot into Qt's event loop.
void reportFailure()
{
    const core::ErrorInfo e = core::currentError();
    ui::Dialogs::msgBox(e.description + QStringLiteral(" (Err#") + QString::number(e.number) +
                            QLatin1Char(')'),
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

frmChangePM::frmChangePM()
{
    setObjectName(QStringLiteral("frmChangePM"));
    setCaption(QStringLiteral("Change Payment Method"));
    setMdiChild(false);
    // Save or Cancel closes it: no close box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

    Image1 = core::NewLogoLabel(this);
    Label1 = ui::headingLabel(QStringLiteral("Change Payment Method"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblCurrent = new QLabel(this);
    lblCurrent->setObjectName(QStringLiteral("lblCurrent"));
    lblCurrent->setTextFormat(Qt::PlainText);
    QComboBox *method = cboField.add(1, new QComboBox(this));
    QComboBox *approver = cboField.add(6, new QComboBox(this));
    for (QComboBox *box : {method, approver}) {
        core::setListSorted(box, true);
        // Both boxes share one handler, so picking an approver looks the method up again too. The
        // activated signal comes from the user's choice only; filling the lists or setting an
        // index in code does not run the handler.
        connect(box, &QComboBox::activated, this, &frmChangePM::cboField_Click);
    }
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    // Hidden and read-only, so only code fills it. Save tests whether it is empty; what goes into
    // the ledger is the method's name, not this id.
    QLineEdit *methodId = txtField.add(0, new QLineEdit(this));
    methodId->setReadOnly(true);
    methodId->hide();
    ui::markNotSavedAsText({txtPassword, methodId});
    cmdOK = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdOK"), this);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);

    auto *fields = new QGridLayout;
    fields->addWidget(ui::boxLabel(QStringLiteral("Current Method:"), lblCurrent, this), 0, 0);
    fields->addWidget(lblCurrent, 0, 1);
    fields->addWidget(ui::boxLabel(QStringLiteral("New Method:"), method, this), 1, 0);
    fields->addWidget(method, 1, 1);
    fields->addWidget(ui::boxLabel(QStringLiteral("Authorised By:"), approver, this), 2, 0);
    fields->addWidget(approver, 2, 1);
    fields->addWidget(ui::boxLabel(QStringLiteral("Password:"), txtPassword, this), 3, 0);
    fields->addWidget(txtPassword, 3, 1);
    fields->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    auto *text = new QVBoxLayout;
    text->addWidget(Label1);
    text->addLayout(fields);
    text->addWidget(methodId);
    text->addStretch();
    text->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    resize(440, 240);

    setDefaultButton(cmdOK);
    setCancelButton(cmdClose);
    connect(cmdOK, &QPushButton::clicked, this, &frmChangePM::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmChangePM::cmdClose_Click);
}

void frmChangePM::onLoad()
{
    core::PlaceOnMainWindow(this);
    core::ShowClassSearchLogo(Image1);
    // One try covers both lists: when the methods cannot be read, the approvers are not filled
    // either and a single message is shown.
    try {
        LoadMethodList();
        LoadEmployeeList();
    } catch (...) {
        reportFailure();
    }
}

void frmChangePM::LoadMethodList()
{
    core::listAddItems(cboField[1], imodMoney::PaymentMethodNames());
    // An empty combo box makes its first entry current once entries are added. Taking that back
    // keeps a method from showing as chosen while txtField(0) is still empty.
    core::setListIndex(cboField[1], -1);
}

void frmChangePM::LoadEmployeeList()
{
    // A named user who is listed approves; one who is not chooses an employee and
    // gives a password like the default user.
    imodMoney::FillApproverList(cboField[6], txtPassword);
}

void frmChangePM::MethodGone(const QString &method)
{
    // The id goes first, so that Save stops at its first test until another method is picked. The
    // list is emptied before LoadMethodList, which only adds entries.
    txtField[0]->clear();
    core::TellListEntryGone(QStringLiteral("payment method"), method);
    core::listClear(cboField[1]);
    LoadMethodList();
}

void frmChangePM::cboField_Click()
{
    try {
        // A method chosen that is no longer in the data file (deleted on another
        // workstation) leaves nothing chosen, and is told.
        const QString method = cboField[1]->currentText();
        const qint32 id = imodMoney::PaymentMethodId(method);
        // An id of 0 becomes empty text rather than "0", because Save tests for emptiness.
        txtField[0]->setText(id ? QString::number(id) : QString());
        // With no method chosen yet, picking an approver also arrives here with id 0. The index
        // and text tests keep that case silent, so only a method that was really picked is
        // reported as gone.
        if (id == 0 && cboField[1]->currentIndex() >= 0 && !method.isEmpty())
            MethodGone(method);
    } catch (...) {
        reportFailure();
    }
}

void frmChangePM::cmdOK_Click()
{
    if (txtField[0]->text().isEmpty())
        return;
    const QString method = cboField[1]->currentText();
    // Choosing the method the row already has closes the window without approval or a write.
    if (method == lblCurrent->text()) {
        unload();
        return;
    }
    QComboBox *approver = cboField[6];
    try {
        // The approver is the one for the user signed in now, not at the window's opening.
        if (!imodMoney::ApprovalStandsNow(approver, txtPassword))
            return;
    } catch (...) {
        reportFailure();
        return;
    }
    if (approver->currentText() == imodMoney::NoApproverEntry) {
        ui::Dialogs::msgBox(QStringLiteral("You have not chosen an authorising employee. Please "
                                           "select your name from the list."),
                            ui::vbExclamation, QStringLiteral("Who was it?"));
        return;
    }
    try {
        // The method chosen may have gone since it was picked (another workstation): told
        // by name, and the list filled again.
        if (imodMoney::PaymentMethodId(method) == 0) {
            MethodGone(method);
            return;
        }
        // The password is asked for only while the approver box is enabled. The chosen entry's
        // item data is the employee's id, which is turned into the user id the password is checked
        // against.
        if (approver->isEnabled()) {
            const QString userId =
                Global::GetInstructorUserId(core::listItemData(approver, approver->currentIndex()));
            if (!Global::CheckUserPassword(userId, txtPassword->text(), true))
                return;
        }
        const QString paymentId = ui::tag(this);
        // The summary is found by the same tag text before anything is written. The QPointer turns
        // null if that window is destroyed meanwhile, and the steps that use it below are then
        // skipped.
        QPointer<ui::Form> summary =
            ui::Forms::findByRecord(QStringLiteral("frmReceiptSummary"), paymentId);
        bool isNumber = false;
        const qint32 id = paymentId.toInt(&isNumber);
        if (isNumber) {
            // The payment as the summary showed it, read again inside the write: one
            // deleted or given another method meanwhile (another workstation) is told.
            core::ShownRecord payment = core::ShownRecord::read(
                QStringLiteral("payment"), QStringLiteral("Payments"),
                QStringLiteral("PaymentID"), id, {}, {QStringLiteral("Method")});
            payment.setName(QStringLiteral("#") + paymentId);
            // Puts the method the user saw in place of the one just read. If the label says Cash
            // and the row has since become Cheque, the read alone would find Cheque on both sides
            // and miss the change.
            payment.setShown(QStringLiteral("Method"), lblCurrent->text());
            const core::ShownWrite written =
                core::writeShown(payment, core::ShownAction::Change,
                                 [&] { return imodMoney::ChangePaymentMethod(id, method); });
            if (written == core::ShownWrite::Reload) {
                payment.reread();
                // The label takes the method now stored, so the next Save compares against that
                // one. The choices stay as they are and the window remains open for another try.
                lblCurrent->setText(vb::CStr(vb::Nz(payment.value(QStringLiteral("Method")))));
                return;
            }
            if (written != core::ShownWrite::Written)
                return; // told; the window stays as it is
        }
        // The summary's own change handling runs.
        if (auto *shown = qobject_cast<frmReceiptSummary *>(summary.data()))
            shown->txtField[4]->setProperty("text", method);
        // After this only the local summary pointer is used, so nothing below depends on this form
        // still being there.
        unload();
        if (summary)
            summary->showForm();
    } catch (...) {
        reportFailure();
    }
}

void frmChangePM::cmdClose_Click()
{
    unload();
}
