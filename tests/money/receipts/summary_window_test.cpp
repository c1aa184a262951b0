/*
 * Drives the receipt summary window against a test database: what it shows, when it offers a
 * reversal, which rows a reversal writes and what a printed copy says. Tests add rows through the
 * ReceiptsTest fixture, open the shared window with show() and call its handlers directly. Answers
 * to message boxes are queued on script before the step that raises them. Effects are mostly read
 * back from the Payments table, not from the window. Approval runs through a password window that
 * only records its request, which the test then hands to useraccess::RunAuthorisedOperation
 * itself.
 */
#include "receiptsfixture.h"

#include "access/authorisation.h"
#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "money/imodmoney.h"
#include "money/payments.h"
#include "money/receipts.h"
#include "money/receipts/frmjournalreceipts.h"
#include "money/receipts/frmreceiptsummary.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"
#include "reports/documents/receipt.h"
#include "reports/forms/frmrptreceipt.h"
#include "reports/forms/register.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "support/textfit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <optional>

namespace {

// The authorisation window: keeps the request it was given.
class SummaryPasswordStandIn : public ui::Form
{
    Q_OBJECT
public:
    SummaryPasswordStandIn()
    {
        // The tests look the window up with ui::Forms::find under this name, which is also the
        // name the factory is registered under.
        setObjectName(QStringLiteral("frmPassword"));
        setMdiChild(false);
    }
    // Invokable through the meta-object system, because the code that asks for approval cannot
    // know this class, which is local to the test. It approves nothing: a test must pass the
    // recorded request on.
    Q_INVOKABLE void LoadUp(ui::Form *xf, const QString &strMode, const QString &strExtraInfo)
    {
        requester = xf;
        mode = strMode;
        extra = strExtraInfo;
    }
    // Not owned. A test hands it back as the xf of the approval request.
    ui::Form *requester = nullptr;
    QString mode;
    // Starts at a text no request carries, so that a request with empty extra text can be told
    // from no request at all.
    QString extra = QStringLiteral("unset");
};

// Adds to ReceiptsTest the opening of the summary, a receipt of several rows and a signed-in user
// who may not reverse. The sign-in is changed only in tests that call signInWithoutTheRight; in
// the others signedIn stays empty and its reset in TearDown does nothing.
class SummaryWindow : public ReceiptsTest
{
protected:
    // Opens the window through its public entry point and then finds it by name, so the result is
    // null if no such window is loaded or it has another type. The window is shared: a second call
    // turns the same object to another payment, and a pointer from an earlier call sees the
    // change.
    frmReceiptSummary *show(qint32 paymentId)
    {
        imodMoney::ShowReceiptSummary(paymentId);
        return qobject_cast<frmReceiptSummary *>(ui::Forms::find(QStringLiteral("frmReceiptSummary")));
    }
    // A receipt of three rows under one number.
    QList<qint32> threeRowReceipt()
    {
        // IDs in the order of insertion, so ids[1] is the middle row and ids[2] the last one.
        QList<qint32> ids;
        for (const char *payer : {"Amy Ng", "Ben Ng", "Cy Ng"}) {
            PaymentRow row;
            row.receiptNo = QStringLiteral("300");
            row.payer = QString::fromLatin1(payer);
            ids << addPayment(row);
        }
        return ids;
    }
    // The authorisation window stands in; "NORIGHT" (without the right to reverse) is
    // signed in and "BOSS" (with it) can approve. The signed-in user is put back after
    // the test, however it ends.
    void signInWithoutTheRight()
    {
        ui::RegisterWindow(QStringLiteral("frmPassword"), [] { return new SummaryPasswordStandIn; });
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], DeletePayments) VALUES ('NORIGHT', "
                            "'No Right', 0)"));
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], DeletePayments) VALUES ('BOSS', "
                            "'The Boss', 1)"));
        signedIn.emplace();
        // Copied before the ID is overwritten below, and captured by value, because the undo runs
        // in TearDown, long after this method has returned.
        const QString before = Global::CurrentUserId;
        signedIn->undo([before] {
            Global::CurrentUserId = before;
            Global::LoadCurrentUserRights();
        });
        Global::CurrentUserId = QStringLiteral("NORIGHT");
        // The rights are held apart from the ID and must be read again after each change of user;
        // setting the ID alone would leave the former user's rights in force.
        Global::LoadCurrentUserRights();
    }
    // Put back while the data file is still open, so that the rights are read again.
    void TearDown() override
    {
        signedIn.reset();
        ReceiptsTest::TearDown();
    }
    std::optional<ovix::test::Restore> signedIn;
    QString authorisedByOfReversals()
    {
        // The query has no order, so the answer is definite only while there is one reversal row.
        // The callers see to that.
        return value(QStringLiteral("SELECT AuthorisedBy FROM Payments WHERE ReceiptNo = 'Reversal'"))
            .toString();
    }
};

TEST_F(SummaryWindow, ShowsTheRowAndItsTexts)
{
    PaymentRow row;
    // The discount and its tax are stored apart but shown as one sum: 5 + 0.5 gives the $5.50
    // expected in txtDiscNet.
    row.discount = vb::Currency(5);
    row.discountTax = vb::Currency(0.5);
    auto *w = show(addPayment(row));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption(), "Receipt Summary");
    EXPECT_EQ(w->cmdDelPayment->text(), "Reverse Payment");
    EXPECT_EQ(w->cmdPrintReceipt->text(), "Print Receipt");
    EXPECT_EQ(w->cmdClose->text(), "OK");
    // The button's text is markup, so the caption is looked for between the end of one tag and the
    // start of the next.
    EXPECT_TRUE(w->cmdInstChange->text().contains(QStringLiteral(">Change...<")));
    // The change of method is registered with the summary; the receipt window is not here.
    EXPECT_TRUE(w->cmdInstChange->isEnabled());
    EXPECT_FALSE(w->cmdPrintReceipt->isEnabled());
    QStringList captions;
    for (QLabel *l : w->findChildren<QLabel *>())
        captions << l->text();
    for (const char *caption : {"Payment #", "BKID", "Date/Time", "Method", "Payee", "Signed By",
                                "Notes:", "Receipt #", "Revenue", "Tax", "Total", "Amount",
                                "Discount:"})
        EXPECT_TRUE(captions.contains(QString::fromLatin1(caption))) << caption;
    // txtField holds its boxes under a common base type, so the text is read as a property instead
    // of through a QLineEdit call.
    EXPECT_EQ(w->txtField[3]->property("text").toString(), "$50.00");
    EXPECT_EQ(w->txtDiscNet->text(), "$5.50");
    // Hidden boxes still work: box 8 holds the mark that enables or disables the reverse button,
    // as the test of the mark shows.
    for (int hidden : {8, 13, 16})
        EXPECT_TRUE(w->txtField[hidden]->isHidden()) << hidden;
    EXPECT_TRUE(w->cmdDelPayment->isEnabled());
    ovix::test::saveScreenshot(w, QStringLiteral("frmReceiptSummary"));
}

TEST_F(SummaryWindow, AScreenReaderNamesEveryBox)
{
    auto *w = show(addPayment(PaymentRow()));
    ASSERT_NE(w, nullptr);
    // The names found are joined and compared with an empty text, so a failure prints which boxes
    // lack a label.
    EXPECT_EQ(ovix::test::UnlabelledBoxes(w).join(", ").toStdString(), "");
    EXPECT_EQ(ovix::test::UnnamedPictureButtons(w).join(", ").toStdString(), "");
}

TEST_F(SummaryWindow, ReverseIsOfferedUnlessTheMarkReadsOne)
{
    PaymentRow row;
    // The Banked value is the mark of a reversed row: 1 means already reversed, 0 still open. The
    // same row values are used twice, with only the mark changed.
    row.banked = 1;
    const qint32 reversed = addPayment(row);
    row.banked = 0;
    const qint32 open = addPayment(row);
    auto *w = show(reversed);
    EXPECT_FALSE(w->cmdDelPayment->isEnabled());
    // The window is shared, so w now shows the open payment and its button must have come back.
    show(open);
    EXPECT_TRUE(w->cmdDelPayment->isEnabled());
    // Texts written straight into box 8, one after another, to show that the button follows each
    // change. "11" proves that the whole text is compared and not its first character, and the
    // last case goes from enabled back to disabled.
    const struct
    {
        const char *mark;
        bool enabled;
    } cases[] = {{"1", false}, {"", true}, {"0", true}, {"11", true}, {"1", false}};
    for (const auto &c : cases) {
        static_cast<QLineEdit *>(w->txtField[8])->setText(QString::fromLatin1(c.mark));
        EXPECT_EQ(w->cmdDelPayment->isEnabled(), c.enabled) << c.mark;
    }
}

TEST_F(SummaryWindow, TheReceiptWideQuestionDecidesWhatIsReversed)
{
    // Both cases start from the middle row of three. No reverses that row alone, giving 1
    // reversal; Yes reverses its two neighbours as well, giving 3.
    const struct
    {
        const char *name;
        int answer; // 0: no question
        int reversals;
    } cases[] = {{"No reverses the shown row", ui::vbNo, 1},
                 {"Yes reverses every row", ui::vbYes, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the rows and reversals of the case before, so that reversalRows() counts this
        // case alone.
        exec(QStringLiteral("DELETE FROM Payments"));
        const QList<qint32> ids = threeRowReceipt();
        auto *w = show(ids[1]);
        // Queued first, because the question is asked and answered inside DeletePayment.
        script->answer(c.answer);
        w->DeletePayment(QStringLiteral("i"));
        EXPECT_EQ(script->shown().last().title, "Question!");
        // The expected text comes from the program's own function, given the number of rows, so
        // only the count of 3 is fixed here.
        EXPECT_EQ(script->shown().last().text, imodMoney::ReceiptWideQuestion(3));
        EXPECT_EQ(reversalRows(), c.reversals);
        // True in both cases: whatever the answer, the row on show is reversed.
        EXPECT_EQ(banked(ids[1]), 1);
        EXPECT_FALSE(w->cmdDelPayment->isEnabled());
    }
}

TEST_F(SummaryWindow, NoQuestionForAMarkerAnEmptyNumberOrOneRow)
{
    // "Charge" and "Reversal" are markers kept in the receipt number column, not numbers. Rows
    // that share a marker or an empty number are no common receipt, so two of them raise no
    // question; "77" is a real number but has one row.
    for (const char *receiptNo : {"Charge", "Reversal", "", "77"}) {
        SCOPED_TRACE(receiptNo);
        exec(QStringLiteral("DELETE FROM Payments"));
        PaymentRow row;
        row.receiptNo = QString::fromLatin1(receiptNo);
        const qint32 shown = addPayment(row);
        if (row.receiptNo != QLatin1String("77"))
            addPayment(row); // two rows, but no number
        // No answer is queued. The number of boxes shown is compared before and after, so any
        // question at all would be seen.
        const int boxes = int(script->shown().size());
        show(shown)->DeletePayment(QStringLiteral("i"));
        EXPECT_EQ(script->shown().size(), boxes);
        // The negative amount picks out the new reversal. In the "Reversal" case the two added
        // rows carry the same marker, but with a positive amount, and would otherwise be counted
        // too.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = 'Reversal' AND "
                                       "Amount < 0")),
                  1);
        EXPECT_EQ(banked(shown), 1);
    }
}

TEST_F(SummaryWindow, TheReversingUsersNameSignsTheReversal)
{
    exec(QStringLiteral("INSERT INTO Users (UserID, [Name], DeletePayments) VALUES ('BOB', "
                        "'Bob O''Hara', 1)"));
    // "bob" finds the account BOB, so letter case does not matter, and the name keeps its
    // apostrophe. An ID without a Users row gives an empty signature.
    const struct
    {
        const char *user;
        const char *name;
    } cases[] = {{"bob", "Bob O'Hara"}, {"NOBODY", ""}};
    for (const auto &c : cases) {
        exec(QStringLiteral("DELETE FROM Payments"));
        show(addPayment({}))->DeletePayment(QString::fromLatin1(c.user));
        EXPECT_EQ(authorisedByOfReversals(), QString::fromLatin1(c.name)) << c.user;
    }
}

TEST_F(SummaryWindow, AWholeReceiptAfterASingleReversalSkipsTheReversedRow)
{
    const QList<qint32> ids = threeRowReceipt();
    auto *w = show(ids[0]);
    script->answer(ui::vbNo);
    w->DeletePayment(QStringLiteral("i"));
    show(ids[2]);
    script->answer(ui::vbYes);
    w->DeletePayment(QStringLiteral("i"));
    // One reversal from the first answer and two from the second. Had the first row been reversed
    // again, there would be 4.
    EXPECT_EQ(reversalRows(), 3);
    for (qint32 id : ids)
        EXPECT_EQ(banked(id), 1);
    // The log names the first payment once, so the second run did not log it again either.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog WHERE Record = 'PID #%1'").arg(ids[0])), 1);
}

TEST_F(SummaryWindow, AVanishedRowIsReportedAndTheJournalReloads)
{
    const qint32 id = addPayment({});
    auto *w = show(id);
    // Removed behind the window's back: the summary still shows the payment when the reversal is
    // asked for.
    exec(QStringLiteral("DELETE FROM Payments WHERE PaymentID = %1").arg(id));
    script->answer(ui::vbOK);
    w->DeletePayment(QStringLiteral("i"));
    EXPECT_EQ(script->shown().last().text, "There was an error reversing a payment.");
    EXPECT_EQ(script->shown().last().title, "Oops!");
    EXPECT_EQ(reversalRows(), 0);
    // The failed attempt leaves its one audit row although no reversal row was written.
    EXPECT_EQ(auditRows(), 1);
    // The journal was loaded, hidden, to take in the reversal.
    auto *journal = ui::Forms::find(QStringLiteral("frmJournalReceipts"));
    ASSERT_NE(journal, nullptr);
    EXPECT_FALSE(journal->isVisible());
}

TEST_F(SummaryWindow, TheJournalShowsTheReversalRowAfterAReversal)
{
    PaymentRow row;
    row.time = QDateTime(QDate::currentDate(), QTime(0, 0)); // in this month's journal
    const qint32 id = addPayment(row);
    // The journal is loaded before the reversal, so what is tested is that an open journal takes
    // in the new row, not that a newly opened one reads it.
    auto *journal = ui::Forms::shared<frmJournalReceipts>();
    journal->showForm();
    ASSERT_EQ(journal->List1->count(), 1);
    show(id)->DeletePayment(QStringLiteral("i"));
    EXPECT_EQ(journal->List1->count(), 2);
    // The reversal is the next row inserted after the payment, so its ID is id + 1. It is listed
    // below the payment it reverses.
    EXPECT_TRUE(journal->List1->item(1)->text().endsWith(QStringLiteral("Amy Ng (#%1)").arg(id + 1)));
}

TEST_F(SummaryWindow, TheButtonReversesWithTheRightOrAsksForApproval)
{
    signInWithoutTheRight();
    const qint32 id = addPayment({});
    auto *w = show(id);
    // Without the right, the click only opens the authorisation window; the reversal count further
    // down must still be 0.
    w->cmdDelPayment_Click();
    auto *password =
        qobject_cast<SummaryPasswordStandIn *>(ui::Forms::find(QStringLiteral("frmPassword")));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->requester, w);
    EXPECT_EQ(password->mode, "Delete Payment");
    // The request carries the payment it is for.
    EXPECT_EQ(password->extra, QString::number(id));
    EXPECT_EQ(reversalRows(), 0);

    // The approving user's ID reaches the shared summary with that payment.
    useraccess::AuthorisationRequest request;
    request.xf = w;
    request.strMode = QStringLiteral("Delete Payment");
    request.strExtraInfo = password->extra;
    // Lower case on purpose: the approving account is BOSS, and the signature expected below is
    // the name of that account.
    request.userId = QStringLiteral("boss");
    EXPECT_TRUE(useraccess::RunAuthorisedOperation(request));
    EXPECT_EQ(authorisedByOfReversals(), "The Boss");
    EXPECT_EQ(banked(id), 1);

    // With the right, the signed-in user reverses at once.
    Global::CurrentUserId = QStringLiteral("BOSS");
    Global::LoadCurrentUserRights();
    PaymentRow other;
    other.receiptNo = QStringLiteral("102");
    show(addPayment(other))->cmdDelPayment_Click();
    // The reversal approved for the first payment and the one made at once for this payment.
    EXPECT_EQ(reversalRows(), 2);
}

TEST_F(SummaryWindow, AnApprovalReversesThePaymentItWasAskedFor)
{
    signInWithoutTheRight();
    PaymentRow asked;
    asked.receiptNo = QStringLiteral("201");
    const qint32 askedId = addPayment(asked);
    PaymentRow other;
    other.receiptNo = QStringLiteral("202");
    const qint32 otherId = addPayment(other);

    // w stays valid through the next show(), which only turns the shared window to the other
    // payment.
    auto *w = show(askedId);
    w->cmdDelPayment_Click();
    auto *password =
        qobject_cast<SummaryPasswordStandIn *>(ui::Forms::find(QStringLiteral("frmPassword")));
    ASSERT_NE(password, nullptr);
    // Another receipt is opened while the approval is pending.
    show(otherId);
    useraccess::AuthorisationRequest request;
    // Passed on just as recorded, after the window has moved on to the other receipt. The payment
    // ID in the extra text decides what is reversed, not the payment on show.
    request.xf = password->requester;
    request.strMode = password->mode;
    request.strExtraInfo = password->extra;
    request.userId = QStringLiteral("boss");
    EXPECT_TRUE(useraccess::RunAuthorisedOperation(request));
    EXPECT_EQ(banked(askedId), 1);
    EXPECT_EQ(banked(otherId), 0);
    EXPECT_EQ(reversalRows(), 1);
    // The receipt on show was not reversed: its button stays usable.
    EXPECT_TRUE(w->cmdDelPayment->isEnabled());

    // The summary closed before the approval came: the asked payment is still the one.
    show(otherId);
    w->cmdDelPayment_Click();
    // Only the extra text is taken anew. It now holds otherId from the second click, while the
    // mode and the approving user stay as they were.
    request.strExtraInfo = password->extra;
    ui::Forms::unloadByName(QStringLiteral("frmReceiptSummary"));
    EXPECT_TRUE(useraccess::RunAuthorisedOperation(request));
    EXPECT_EQ(banked(otherId), 1);
    EXPECT_EQ(reversalRows(), 2);
}

TEST_F(SummaryWindow, AFailedReversalLeavesTheButtonUsable)
{
    const qint32 id = addPayment({});
    // Aborts the update that would set the mark on this one row, so the reversal fails while the
    // payment itself can still be read and shown.
    runSqlite(QStringLiteral("CREATE TRIGGER BlockMark BEFORE UPDATE ON Payments WHEN "
                             "OLD.PaymentID = %1 BEGIN SELECT RAISE(ABORT, 'blocked'); END;")
                  .arg(id)
                  .toUtf8());
    auto *w = show(id);
    script->answer(ui::vbOK);
    w->DeletePayment(QStringLiteral("i"));
    EXPECT_EQ(script->shown().last().title, "Oops!");
    EXPECT_EQ(banked(id), 0);
    EXPECT_TRUE(w->cmdDelPayment->isEnabled());
    // With the trigger gone, the same window can try again without being reopened.
    runSqlite("DROP TRIGGER BlockMark;");
    w->DeletePayment(QStringLiteral("i"));
    EXPECT_EQ(banked(id), 1);
    EXPECT_FALSE(w->cmdDelPayment->isEnabled());
}

TEST_F(SummaryWindow, APaymentReversedElsewhereMeanwhileIsToldAndNotReversedAgain)
{
    const qint32 id = addPayment({});
    auto *w = show(id);
    // Another workstation reverses it while the summary shows it.
    ASSERT_EQ(imodMoney::ReversePaymentRow(id, QStringLiteral("Elsewhere")),
              imodMoney::ReversalResult::Reversed);
    script->answer(ui::vbOK);
    w->DeletePayment(QStringLiteral("i"));
    EXPECT_EQ(script->shown().last().title, "Oops!");
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("This payment has already been reversed")));
    // This is the reversal made elsewhere; the window added none of its own.
    EXPECT_EQ(reversalRows(), 1);

    // An approval that names no payment reverses nothing and says so.
    script->answer(ui::vbOK);
    // "12a" begins with digits but is no number as a whole. It must be refused and not read as
    // payment 12.
    w->DeleteApprovedPayment(QStringLiteral("i"), QStringLiteral("12a"));
    EXPECT_EQ(script->shown().last().text,
              "The payment to reverse is not known. Nothing was reversed.");
    EXPECT_EQ(reversalRows(), 1);
}

TEST_F(SummaryWindow, RegisteredByNameWithTheirOperations)
{
    for (const char *name : {"frmReceiptSummary", "frmJournalReceipts"}) {
        // Other code opens these windows by name only, so an unregistered name would leave them
        // out of reach.
        EXPECT_TRUE(ui::IsWindowRegistered(QString::fromLatin1(name))) << name;
        // One shared window each.
        EXPECT_EQ(ui::LoadWindowByName(QString::fromLatin1(name)),
                  ui::LoadWindowByName(QString::fromLatin1(name)));
    }
    // The operation text is the key by which a request finds its operation; the index belongs to
    // the expected registration.
    const struct
    {
        const char *text;
        int index;
    } operations[] = {{"Delete Payment", 26}, {"Receipts Journal", 15}};
    for (const auto &o : operations) {
        const auto *op = useraccess::FindAuthorisedOperation(QString::fromLatin1(o.text));
        ASSERT_NE(op, nullptr) << o.text;
        EXPECT_EQ(op->index, o.index) << o.text;
    }
    // No requesting window and no extra text are set: opening the journal needs neither.
    useraccess::AuthorisationRequest request;
    request.strMode = QStringLiteral("Receipts Journal");
    request.userId = QStringLiteral("i");
    EXPECT_TRUE(useraccess::RunAuthorisedOperation(request));
    EXPECT_TRUE(ui::Forms::find(QStringLiteral("frmJournalReceipts"))->isVisible());
}

// --- Print Receipt.

class SummaryPrint : public SummaryWindow
{
protected:
    // The base comes first. The two registrations are what enables the print button; in
    // SummaryWindow, which lacks them, the button is expected to be disabled.
    void SetUp() override
    {
        SummaryWindow::SetUp();
        mReports::RegisterReceiptPage();
        mReports::RegisterPrintedForms();
    }
    QString label(ui::Form *receipt, const char *name)
    {
        QObject *o = receipt->findChild<QObject *>(QString::fromLatin1(name));
        return o ? o->property("text").toString() : QStringLiteral("<none>");
    }
};

TEST_F(SummaryPrint, ACopyNamesEveryRowOfTheReceipt)
{
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    const qint32 student = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    // Holds both kinds of quote mark, so a lookup that put the number into its SQL unescaped would
    // fail.
    const QString odd = QStringLiteral("9'1\"");
    qint32 first = 0;
    for (double amount : {50.0, 30.0}) {
        PaymentRow row;
        row.receiptNo = odd;
        row.booking = addBooking(addClass(program), student);
        row.amount = vb::Currency(amount);
        // Currency keeps four decimals: 4.5455 + 2.7273 = 7.2728, shown on the receipt as $7.27.
        // The amounts add up to $80.00.
        row.tax = vb::Currency(amount / 11);
        const qint32 id = addPayment(row);
        // The window is opened on the first row only, so the second can reach the copy only
        // through the shared receipt number.
        if (!first)
            first = id;
    }
    auto *w = show(first);
    ASSERT_TRUE(w->cmdPrintReceipt->isEnabled());
    w->cmdPrintReceipt_Click();
    ui::Form *receipt = ui::Forms::find(QStringLiteral("frmRptReceipt"));
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(ui::tag(receipt), "Prerecorded");
    EXPECT_TRUE(receipt->isVisible());
    // Taken from the window, so the expected date follows the row and the date format in force.
    const QString date = w->txtField[2]->property("text").toString();
    // Payers and classes are listed once for each row, even when they are the same, which gives
    // "Amy Ng and Amy Ng".
    const struct
    {
        const char *label;
        QString text;
    } labels[] = {
        {"lblHeading", "Cash"},
        {"lblMethod", "Cash"},
        {"txtReceivedFrom", "Amy Ng and Amy Ng"},
        {"lblFor", "For Learn to Swim and Learn to Swim Classes"},
        {"lblDate", date},
        {"lblReceiptNo", "Receipt #" + odd},
        {"lblAmount", "Amount Paid $80.00"},
        {"txtStaffName", "Office"},
        {"lblGST", "This includes $7.27 in tax"},
        {"lblOfficeDate", date},
        {"lblOfficeFor", "For Learn to Swim and Learn to Swim Classes"},
        {"lblOfficeAmount", "Amount Paid $80.00"},
        {"lblOfficeReceiptNo", "Receipt #" + odd},
        {"lblGST2", "This includes $7.27 in tax"},
    };
    for (const auto &l : labels)
        EXPECT_EQ(label(receipt, l.label), l.text) << l.label;
    for (const char *mark : {"imgDuplicate", "imgOfficeDuplicate"})
        EXPECT_FALSE(receipt->findChild<QWidget *>(QString::fromLatin1(mark))->isHidden()) << mark;
}

// A receipt made while a copy is still open starts afresh from the window's set-up:
// no stamps, the stub as the centre's setting now says, the new balance.
TEST_F(SummaryPrint, AFreshReceiptAfterAnOpenCopyStartsAfresh)
{
    const qint32 student = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    PaymentRow row;
    row.receiptNo = QStringLiteral("12");
    row.booking = addBooking(addClass(addProgram(QStringLiteral("Term 1"))), student);
    auto *w = show(addPayment(row));
    // With this setting at 1 the copy shows its stub. It goes to 0 before the next receipt, so a
    // stub left over from the open copy would be seen.
    Global::CentreSettings().setSettings(int(CentreSettingIds::AssessGenCount), 1);
    w->cmdPrintReceipt_Click();
    auto *copy = qobject_cast<frmRptReceipt *>(ui::Forms::find(QStringLiteral("frmRptReceipt")));
    ASSERT_NE(copy, nullptr);
    // isVisibleTo asks about the mark itself within its window, whether or not the window is on
    // screen.
    EXPECT_TRUE(copy->imgDuplicate->isVisibleTo(copy));
    EXPECT_TRUE(copy->fraStub->isVisibleTo(copy));

    Global::CentreSettings().setSettings(int(CentreSettingIds::AssessGenCount), 0);
    // Filled by hand instead of read from rows, since only the making of the receipt window is
    // tested here.
    imodMoney::WrittenPayment payment;
    payment.receiptNo = QStringLiteral("13");
    payment.payer = QStringLiteral("Amy Ng");
    payment.classes = QStringLiteral("Learn to Swim and ");
    ui::Form *made = imodMoney::MakeReceipt(false, payment, QStringLiteral("Cash"),
                                            QStringLiteral("Office"), vb::Currency(20),
                                            QStringLiteral("5"));
    ASSERT_NE(made, nullptr);
    // Carries out pending deleteLater calls at once, as no event loop runs here. A replaced window
    // could otherwise still be about when the windows are looked up and counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *fresh = qobject_cast<frmRptReceipt *>(ui::Forms::find(QStringLiteral("frmRptReceipt")));
    ASSERT_EQ(fresh, made);
    EXPECT_EQ(ui::Forms::count(), 2); // the summary and the one receipt
    EXPECT_FALSE(fresh->imgDuplicate->isVisibleTo(fresh));
    EXPECT_FALSE(fresh->imgOfficeDuplicate->isVisibleTo(fresh));
    EXPECT_FALSE(fresh->fraStub->isVisibleTo(fresh));
    EXPECT_EQ(fresh->lblReceiptNo->text(), QStringLiteral("Receipt #13"));
    EXPECT_EQ(fresh->lblBalance->text(), QStringLiteral("Balance Still Outstanding: $5.00"));

    // And a copy after it shows the stamps and "Balance Owing" again.
    w->cmdPrintReceipt_Click();
    auto *again = qobject_cast<frmRptReceipt *>(ui::Forms::find(QStringLiteral("frmRptReceipt")));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->imgDuplicate->isVisibleTo(again));
    EXPECT_EQ(again->lblBalance->text(), QStringLiteral("Balance Owing"));
}

TEST_F(SummaryPrint, DatabaseErrorsOfThePrintAndTheDoubleClickAreReported)
{
    PaymentRow row;
    row.time = QDateTime(QDate::currentDate(), QTime(0, 0)); // in this month's journal
    auto *w = show(addPayment(row));
    auto *journal = ui::Forms::shared<frmJournalReceipts>();
    journal->showForm();
    // The double click acts on the current row, so one must be chosen first.
    journal->List1->setCurrentRow(0);
    // Done after both windows have loaded, so that the queries behind the two clicks fail and not
    // those of the opening.
    runSqlite("ALTER TABLE Payments RENAME TO PaymentsGone");
    const struct
    {
        const char *what;
        std::function<void()> click;
        const char *text;
    } cases[] = {
        {"print", [w] { w->cmdPrintReceipt_Click(); },
         "An error occurred while printing the receipt. (Err#"},
        {"double click", [journal] { journal->List1_DblClick(); },
         "The payment could not be shown. (Err#"},
    };
    for (const auto &c : cases) {
        // One answer for each case: each error must raise its box, and the box needs an answer to
        // close.
        script->answer(ui::vbOK);
        c.click();
        ASSERT_FALSE(script->shown().isEmpty()) << c.what;
        EXPECT_EQ(script->shown().last().title, "Oops!") << c.what;
        EXPECT_TRUE(script->shown().last().text.startsWith(QString::fromLatin1(c.text)))
            << qPrintable(script->shown().last().text);
    }
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmRptReceipt")), nullptr);
    runSqlite("ALTER TABLE PaymentsGone RENAME TO Payments");
}

TEST_F(SummaryPrint, AReceiptNumberWithoutRowsPrintsNothing)
{
    PaymentRow row;
    row.receiptNo = QStringLiteral("55");
    const qint32 id = addPayment(row);
    auto *w = show(id);
    // The window still holds number 55, which no row carries any more, so the copy finds nothing
    // to print.
    exec(QStringLiteral("UPDATE Payments SET ReceiptNo = '56'"));
    w->cmdPrintReceipt_Click();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmRptReceipt")), nullptr);
    // An empty result is no error: neither a receipt window nor a message box appears.
    EXPECT_TRUE(script->shown().isEmpty());
}

} // namespace

#include "summary_window_test.moc"

TEST_F(SummaryWindow, AReceiptIsReversedWholeOrNotAtAll)
{
    const QList<qint32> ids = threeRowReceipt();
    // The last row's mark cannot be written: the two rows before it are not reversed either.
    runSqlite(QStringLiteral("CREATE TRIGGER BlockLastMark BEFORE UPDATE ON Payments WHEN "
                             "OLD.PaymentID = %1 BEGIN SELECT RAISE(ABORT, 'blocked'); END;")
                  .arg(ids[2])
                  .toUtf8());
    auto *w = show(ids[1]);
    // Yes to the question about the whole receipt, then OK to the error box.
    script->answer(ui::vbYes);
    script->answer(ui::vbOK);
    w->DeletePayment(QStringLiteral("i"));
    EXPECT_EQ(script->shown().last().title, "Oops!");
    // The reversals of the first two rows were undone together with the failed third.
    EXPECT_EQ(reversalRows(), 0);
    for (qint32 id : ids)
        EXPECT_EQ(banked(id), 0) << id;
}
