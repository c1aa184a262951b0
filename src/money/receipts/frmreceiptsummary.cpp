/*
 * Builds the receipt summary window and acts on the payment its boxes show. Whatever fills a box
 * fires txtField_Change, which keeps the Reverse Payment button in step with box 8. A reversal
 * starts at that button and goes straight to DeletePayment, or by way of the authorisation window
 * to DeleteApprovedPayment; both end in reversePayment, which writes the rows in one transaction
 * and then has the journal list itself again. The receipt, journal, password and method windows
 * are reached by name alone, so they must be registered before this window can use them.
 */
#include "frmreceiptsummary.h"

#include "access/permissions.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/imodvista.h"
#include "core/workingwindow.h"
#include "money/payments.h"
#include "money/receipts.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The names under which RegisterReceiptWindows registers these two windows; another spelling here
// would leave the Change link disabled and the journal without its reload.
const QString ChangeMethodWindow = QStringLiteral("frmChangePM");
const QString JournalWindow = QStringLiteral("frmJournalReceipts");

// An "Oops!" box that names the error being handled.
void summaryReportError(const QString &what)
{
    // core::currentError describes the exception being handled, so this function belongs in a
    // catch block, where its callers here have it.
    const core::ErrorInfo error = core::currentError();
    ui::Dialogs::msgBox(what + QStringLiteral(" (Err#") + QString::number(error.number) +
                            QStringLiteral(" - ") + error.description + QLatin1Char(')'),
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

// Creates the boxes, lays them out by index, then connects the buttons. The layout code looks
// boxes up in txtField, so each one must exist before it is placed.
frmReceiptSummary::frmReceiptSummary()
{
    setObjectName(QStringLiteral("frmReceiptSummary"));
    setCaption(QStringLiteral("Receipt Summary"));

    Image1 = core::NewLogoLabel(this);
    auto *heading = ui::headingLabel(QStringLiteral("Receipt Summary"), this);
    // 7 and 9 have no box, and 10 is the multi-line one added below. The boxes share one slot, so
    // the order in which they are filled does not matter.
    for (int index : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17}) {
        auto *box = new QLineEdit(this);
        box->setReadOnly(true);
        txtField.add(index, box);
        connect(box, &QLineEdit::textChanged, this, &frmReceiptSummary::txtField_Change);
    }
    auto *notes = new QPlainTextEdit(this);
    notes->setReadOnly(true);
    notes->setMaximumHeight(70);
    txtField.add(10, notes);
    connect(notes, &QPlainTextEdit::textChanged, this, &frmReceiptSummary::txtField_Change);
    // Hidden boxes still hold their text: txtField_Change reads box 8.
    for (int hidden : {8, 13, 16})
        txtField[hidden]->hide();
    txtDiscNet = new QLineEdit(this);
    txtDiscNet->setObjectName(QStringLiteral("txtDiscNet"));
    txtDiscNet->setReadOnly(true);

    // A label with a link in place of a button. The href only has to be there for linkActivated to
    // fire; its value is not read.
    cmdInstChange = new QLabel(QStringLiteral("<a href=\"change\">Change...</a>"), this);
    cmdInstChange->setObjectName(QStringLiteral("cmdInstChange"));
    cmdInstChange->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Tested once, while the window is built, so the change window has to be registered earlier
    // than that. The same holds for the receipt window below.
    cmdInstChange->setEnabled(ui::IsWindowRegistered(ChangeMethodWindow));
    cmdDelPayment = ui::namedButton(QStringLiteral("Reverse Payment"),
                                    QStringLiteral("cmdDelPayment"), this);
    cmdPrintReceipt = ui::namedButton(QStringLiteral("Print Receipt"),
                                      QStringLiteral("cmdPrintReceipt"), this);
    cmdPrintReceipt->setEnabled(ui::IsWindowRegistered(imodMoney::ReceiptWindowName));
    cmdClose = ui::namedButton(QStringLiteral("OK"), QStringLiteral("cmdClose"), this);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(heading, 1);
    auto *details = new QGridLayout;
    const struct
    {
        const char *caption;
        int index;
    } rows[] = {{"Payment #", 0}, {"Receipt #", 11}, {"BKID", 1},
                {"Date/Time", 2}, {"Payee", 5},      {"Signed By", 6}};
    // r runs on past the loop: the six captions take grid rows 0 to 5 and Method gets row 6, where
    // the link fills column 2. The other boxes span columns 1 and 2 to end level with it.
    int r = 0;
    for (const auto &row : rows) {
        details->addWidget(ui::boxLabel(QString::fromLatin1(row.caption), txtField[row.index], this),
                           r, 0);
        details->addWidget(txtField[row.index], r, 1, 1, 2);
        ++r;
    }
    details->addWidget(ui::boxLabel(QStringLiteral("Method"), txtField[4], this), r, 0);
    details->addWidget(txtField[4], r, 1);
    details->addWidget(cmdInstChange, r, 2);
    ++r;
    auto *amounts = new QGridLayout;
    const char *columns[] = {"Revenue", "Tax", "Total"};
    for (int c = 0; c < 3; ++c)
        amounts->addWidget(new QLabel(QString::fromLatin1(columns[c]), this), 0, c + 1);
    amounts->addWidget(new QLabel(QStringLiteral("Amount"), this), 1, 0);
    amounts->addWidget(txtField[15], 1, 1);
    amounts->addWidget(txtField[14], 1, 2);
    amounts->addWidget(txtField[3], 1, 3);
    amounts->addWidget(new QLabel(QStringLiteral("Discount:"), this), 2, 0);
    amounts->addWidget(txtField[12], 2, 1);
    amounts->addWidget(txtField[17], 2, 2);
    amounts->addWidget(txtDiscNet, 2, 3);
    // The table of amounts: each box named by its row and column.
    const struct
    {
        QWidget *box;
        const char *name;
    } cells[] = {{txtField[15], "Amount Revenue"},   {txtField[14], "Amount Tax"},
                 {txtField[3], "Amount Total"},      {txtField[12], "Discount Revenue"},
                 {txtField[17], "Discount Tax"},     {txtDiscNet, "Discount Total"}};
    for (const auto &cell : cells)
        cell.box->setAccessibleName(QString::fromLatin1(cell.name));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdDelPayment);
    buttons->addWidget(cmdPrintReceipt);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(details);
    all->addLayout(amounts);
    all->addWidget(ui::boxLabel(QStringLiteral("Notes:"), txtField[10], this));
    all->addWidget(txtField[10]);
    all->addLayout(buttons);
    // Given to the layout as well; a hidden widget takes no room in it.
    for (int hidden : {8, 13, 16})
        all->addWidget(txtField[hidden]);
    resize(460, 470);

    connect(cmdInstChange, &QLabel::linkActivated, this, &frmReceiptSummary::cmdInstChange_Click);
    connect(cmdDelPayment, &QPushButton::clicked, this, &frmReceiptSummary::cmdDelPayment_Click);
    connect(cmdPrintReceipt, &QPushButton::clicked, this,
            &frmReceiptSummary::cmdPrintReceipt_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmReceiptSummary::cmdClose_Click);
}

// Each part has its own try, so a window that cannot be placed still gets its logo, and neither
// failure stops it from opening.
void frmReceiptSummary::onLoad()
{
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
}

// Reads any box as text. The array holds QWidget pointers and QPlainTextEdit has no "text"
// property, so the notes box needs its own branch.
QString frmReceiptSummary::fieldText(int index) const
{
    QWidget *box = txtField[index];
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        return plain->toPlainText();
    return box->property("text").toString();
}

void frmReceiptSummary::txtField_Change()
{
    // Only the exact text "1" in box 8 switches the button off; an empty box or any other text
    // leaves it on.
    cmdDelPayment->setEnabled(fieldText(8) != QLatin1String("1"));
}

void frmReceiptSummary::cmdDelPayment_Click()
{
    // With a value of 1 for permission 26 the signed-in user reverses at once in their own name;
    // any other value leads to the authorisation window.
    if (Global::CheckCurrentUserPermission(26) == 1) {
        DeletePayment(Global::CurrentUserId);
        return;
    }
    try {
        ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
        if (!password)
            return;
        password->showForm();
        // "Delete Payment" must match the operation name registered in RegisterReceiptWindows. The
        // PaymentID goes along as text and comes back as strExtraInfo, which ties the approval to
        // this payment.
        ui::callByName(password, QStringLiteral("LoadUp"),
                       {QVariant::fromValue(static_cast<ui::Form *>(this)),
                        QStringLiteral("Delete Payment"), fieldText(0)});
    } catch (...) {
        summaryReportError(QStringLiteral("The authorisation window could not be opened."));
    }
}

void frmReceiptSummary::DeletePayment(const QString &UserID)
{
    qint32 shown = 0;
    try {
        // The conversion has its own try: text that is no number is reported and reversePayment is
        // not reached.
        shown = vb::CLng(fieldText(0));
    } catch (...) {
        summaryReportError(QStringLiteral("An error occurred while reversing the payment."));
        return;
    }
    reversePayment(UserID, shown);
}

void frmReceiptSummary::DeleteApprovedPayment(const QString &UserID, const QString &PaymentID)
{
    bool ok = false;
    // toInt tells a failure through ok and does not throw: "1042" gives 1042, while "" and "10a"
    // are refused below.
    const qint32 id = PaymentID.toInt(&ok);
    if (!ok) {
        ui::Dialogs::msgBox(QStringLiteral("The payment to reverse is not known. Nothing was "
                                           "reversed."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    reversePayment(UserID, id);
}

// The common end of both reversal paths. It settles which rows to reverse, writes them and tells
// the outcome, then brings the button and the journal up to date even when the write failed.
void frmReceiptSummary::reversePayment(const QString &userId, qint32 paymentId)
{
    QList<qint32> ids{paymentId};
    bool reversed = false;
    try {
        // The receipt is the reversed row's own, read from the file: the window may
        // show another payment by now.
        const QString receiptNo = imodMoney::ReceiptNoOfPayment(paymentId);
        // The row count decides whether the whole receipt is offered and is also named in the
        // question. Any answer but Yes keeps the list at the one payment, which is then still
        // reversed: No does not cancel.
        const int rows = imodMoney::CountReceiptRows(receiptNo);
        if (imodMoney::OffersReceiptWideReversal(receiptNo, rows) &&
            ui::Dialogs::msgBox(imodMoney::ReceiptWideQuestion(rows), ui::vbYesNo | ui::vbQuestion,
                                QStringLiteral("Question!")) == ui::vbYes)
            ids = imodMoney::ReceiptPaymentIds(receiptNo);
        const QString name = Global::GetNameForUserID(userId);
        // The rows of one receipt are reversed together or not at all; a row that
        // is gone is told after the others are written.
        QList<imodMoney::ReversalResult> results;
        {
            // The inner block ends the transaction before a message box can wait for the user. If
            // a row throws, commit is not reached and reversed stays false.
            Global::DbTransaction transaction;
            for (qint32 id : std::as_const(ids))
                results << imodMoney::ReversePaymentRow(id, name);
            transaction.commit();
        }
        reversed = true;
        // One missing row is enough for the error message. The second message needs a list without
        // a single Reversed, so a receipt with one row reversed now and another reversed earlier
        // shows no message.
        if (results.contains(imodMoney::ReversalResult::Missing))
            reversalMissing();
        else if (!results.contains(imodMoney::ReversalResult::Reversed))
            ui::Dialogs::msgBox(QStringLiteral("This payment has already been reversed (it may have "
                                               "been reversed on another computer). Nothing more "
                                               "was reversed."),
                                ui::vbExclamation, QStringLiteral("Oops!"));
    } catch (...) {
        summaryReportError(QStringLiteral("An error occurred while reversing the payment."));
    }
    // The button follows the payment shown: off once that one is reversed, usable
    // again after a failure.
    if (reversed && ids.contains(fieldText(0).toInt()))
        cmdDelPayment->setEnabled(false);
    else
        txtField_Change();
    // The journal takes in the reversal rows; loaded without showing when closed.
    try {
        // An error here is swallowed because the reversal is already settled; the journal is only
        // a view of it.
        if (ui::Form *journal = ui::LoadWindowByName(JournalWindow))
            ui::callByName(journal, QStringLiteral("cmdShow_Click"));
    } catch (...) {
    }
    imodVista::SafeSetFocus(this);
}

void frmReceiptSummary::ReverseNow(qint32 PaymentID, const QString &UserName)
{
    // Asks nothing and opens no transaction of its own. The button and the journal stay as they
    // are, and an exception goes on to the caller.
    if (imodMoney::ReversePaymentRow(PaymentID, UserName) == imodMoney::ReversalResult::Missing)
        reversalMissing();
}

void frmReceiptSummary::reversalMissing()
{
    ui::Dialogs::msgBox(QStringLiteral("There was an error reversing a payment."),
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

void frmReceiptSummary::cmdPrintReceipt_Click()
{
    try {
        // The copy is looked up by the receipt number in box 11, not by the PaymentID.
        const imodMoney::ReceiptCopy copy = imodMoney::ReadReceiptCopy(fieldText(11));
        if (copy.rows == 0)
            return; // no row carries the number: nothing to print
        // An open receipt goes first: the copy starts from the window's own set-up.
        ui::Forms::unloadByName(imodMoney::ReceiptWindowName);
        ui::Form *receipt = ui::LoadWindowByName(imodMoney::ReceiptWindowName);
        if (!receipt)
            return;
        // The method, date, receipt number and signer come from boxes 4, 2, 11 and 6 of this
        // window. A label the receipt window lacks is passed over.
        for (const auto &[name, value] : imodMoney::ReceiptCopyLabels(
                 copy, fieldText(4), fieldText(2), fieldText(11), fieldText(6))) {
            if (QObject *label = receipt->findChild<QObject *>(name))
                label->setProperty("text", value);
        }
        // Marks, labels and tag are all set before showForm, so the receipt appears complete.
        for (const char *mark : {"imgDuplicate", "imgOfficeDuplicate"}) {
            if (auto *image = receipt->findChild<QWidget *>(QString::fromLatin1(mark)))
                image->setVisible(true);
        }
        ui::setTag(receipt, QStringLiteral("Prerecorded"));
        receipt->showForm();
        imodVista::SafeSetFocus(receipt);
    } catch (...) {
        summaryReportError(QStringLiteral("An error occurred while printing the receipt."));
    }
}

void frmReceiptSummary::cmdInstChange_Click()
{
    try {
        ui::Form *change = ui::LoadWindowByName(ChangeMethodWindow);
        if (!change)
            return;
        change->showForm();
        if (QObject *current = change->findChild<QObject *>(QStringLiteral("lblCurrent")))
            current->setProperty("text", fieldText(4));
        // The tag tells the change window which payment is meant; the label carries just the
        // method's name.
        ui::setTag(change, fieldText(0));
    } catch (...) {
    }
}

void frmReceiptSummary::cmdClose_Click()
{
    unload();
}
