#include "duework.h"

#include "access/authorisation.h"
#include "core/globaldata.h"
#include "datafile/heardchanges.h"
#include "enrolments/cancellation.h"
#include "enrolments/imodenrolments.h"
#include "enrolments/recurring/frmcanceldialog.h"
#include "platform/jet/recordset.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "support/screenshot.h"
#include "timetable/classes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using imodEnrolments::GetBookingOwing;

namespace {

// Fixture for the dialog tests. The base class supplies the class, student, message script and
// database helpers; this one adds a booking charged 120 and the opener that counts finished
// cancellations in its `finished` field.
class CancelDialog : public DueWorkTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the booking is built from classId and student,
        // which nothing in this class assigns.
        DueWorkTest::SetUp();
        booking = addBooking(classId, student);
        // The 120 charge is listed by ledger() as "Charge 120/12", amount then tax. The expected
        // balances and credits below start from this figure.
        charge(booking, vb::Currency(120));
        opener = new OpenerStandIn;
        opener->load();
    }
    // Loads the dialog by its registered name and points it at a booking, with the fixture's
    // opener as the window to notify. If the dialog is still open, the same window comes back and
    // is retargeted, so loops that want a fresh one must let the previous one close first.
    frmCancelDialog *open(qint32 bookingId)
    {
        ui::Form *dialog = ui::LoadWindowByName(QStringLiteral("frmCancelDialog"));
        auto *cancel = qobject_cast<frmCancelDialog *>(dialog);
        cancel->LoadCancellation(bookingId, opener);
        return cancel;
    }
    // Looks only among the open forms. Loading by name instead would create the dialog and make
    // the answer true every time.
    bool dialogOpen() { return ui::Forms::find(QStringLiteral("frmCancelDialog")) != nullptr; }
    qint32 booking = 0;
    OpenerStandIn *opener = nullptr;
};

// Collects the text of every label and button below the window at any depth. Hidden widgets are
// included, which is why "Cancel On:" is found while the immediate option still hides it. Radio
// buttons count as buttons here.
QStringList texts(QWidget *window)
{
    QStringList out;
    for (const QLabel *label : window->findChildren<QLabel *>())
        out << label->text();
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
        out << button->text();
    return out;
}

} // namespace

// Checks a freshly opened dialog: fixed texts, the message naming student and class, the money
// boxes, and the date box appearing only with the future option.
TEST_F(CancelDialog, ShowsTheBookingWithItsTextsAndMoney)
{
    frmCancelDialog *w = open(booking);
    EXPECT_EQ(w->caption(), QStringLiteral("Cancellation Options"));
    const QStringList shown = texts(w);
    for (const char *text :
         {"Cancel Student", "Money Outstanding",
          "Do you want to adjust the student's balance to reflect this cancellation?",
          "Cancel the Student Immediately", "Notify of Cancellation on a Future Date",
          "Cancel On:", "Reason for Cancellation", "Current Balance:", "Enter Discount:",
          "New Balance:", "Process", "Clear Bal", "Don't Cancel"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(w->lblMessage->text().startsWith(
        QStringLiteral("You have chosen to cancel Ann Lee from ")));
    EXPECT_TRUE(w->lblMessage->text().endsWith(imodClasses::GetBookingClassCaption(booking)));
    EXPECT_EQ(w->lblBalance->text(), QStringLiteral("$120.00"));
    EXPECT_EQ(w->txtDiscount->text(), QStringLiteral("$0.00"));
    EXPECT_EQ(w->lblNewBalance->text(), QStringLiteral("$120.00"));
    EXPECT_TRUE(w->optImmediate->isChecked());
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parent
    // window, so it measures the option's effect and not whether the dialog is on screen.
    EXPECT_TRUE(w->txtDate->isHidden());
    EXPECT_TRUE(w->Label3->isHidden());
    EXPECT_EQ(w->txtReason->maxLength(), 255);
    w->optFuture->setChecked(true);
    EXPECT_FALSE(w->txtDate->isHidden());
    EXPECT_FALSE(w->Label3->isHidden());
    ovix::test::saveScreenshot(w, QStringLiteral("frmCancelDialog"));
    w->optImmediate->setChecked(true);
    EXPECT_TRUE(w->txtDate->isHidden());
}

// The new balance is the shown balance less the discount, worked out again at each text change. A
// negative discount therefore raises it: 1,234.50 less -3.00 gives 1,237.50. Text that is not an
// amount, the empty box included, gives "#Err".
TEST_F(CancelDialog, NewBalanceFollowsTheDiscountInEveryMoneyForm)
{
    charge(booking, vb::Currency(1114.50)); // owes 1,234.50
    frmCancelDialog *w = open(booking);
    EXPECT_EQ(w->lblBalance->text(), QStringLiteral("$1,234.50"));
    const struct
    {
        const char *typed, *newBalance, *afterLeaving;
    } cases[] = {
        {"$1,234.50", "$0.00", "$1,234.50"}, {"-$3.00", "$1,237.50", "-$3.00"},
        {"0", "$1,234.50", "$0.00"},         {"34.5", "$1,200.00", "$34.50"},
        {"abc", "#Err", "abc"},              {"", "#Err", ""},
    };
    for (const auto &c : cases) {
        w->txtDiscount->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(w->lblNewBalance->text(), QString::fromUtf8(c.newBalance)) << c.typed;
        // Leaving the box rewrites a readable amount in money form, so "34.5" becomes "$34.50",
        // while unreadable text stays as typed for the user to correct.
        w->txtDiscount_LostFocus();
        EXPECT_EQ(w->txtDiscount->text(), QString::fromUtf8(c.afterLeaving)) << c.typed;
    }
    // The sum reads the balance back from the label's text, so an unreadable label gives "#Err"
    // even with a valid discount of 1.
    w->lblBalance->setText(QStringLiteral("n/a"));
    w->txtDiscount->setText(QStringLiteral("1"));
    EXPECT_EQ(w->lblNewBalance->text(), QStringLiteral("#Err"));
}

// The credit row carries the discount with its sign turned round and a tenth of it as tax. A
// discount of 1,000 writes -1000/-100 and leaves 120 - 1000 = -880 owing; a discount of -20 writes
// 20/2 and leaves 140. A zero discount cancels without a credit row.
TEST_F(CancelDialog, ProcessCancelsNowWithTheCreditTheDiscountAsks)
{
    const struct
    {
        const char *discount;
        bool clear;
        QStringList credit; // the rows after the charge of 120/12
        const char *owing;
    } cases[] = {
        {"$0.00", false, {}, "120"},
        {"0", false, {}, "120"},
        {"", true, {QStringLiteral("Cancelled -120/-12")}, "0"},
        {"-20", false, {QStringLiteral("Cancelled 20/2")}, "140"},
        {"$1,000.00", false, {QStringLiteral("Cancelled -1000/-100")}, "-880"},
    };
    for (const auto &c : cases) {
        // Each case gets its own booking, because Process leaves the previous one cancelled.
        const qint32 b = addBooking(classId, student);
        charge(b, vb::Currency(120));
        frmCancelDialog *w = open(b);
        w->txtDiscount->setText(QString::fromUtf8(c.discount));
        // Clear Bal copies the whole balance into the discount, which replaces the empty text
        // typed just before and brings the new balance to zero.
        if (c.clear) {
            w->cmdClear->click();
            EXPECT_EQ(w->txtDiscount->text(), QStringLiteral("$120.00"));
            EXPECT_EQ(w->lblNewBalance->text(), QStringLiteral("$0.00"));
        }
        // One opener serves all the cases and its count keeps growing, so the check is for one
        // more than before the click.
        const int before = opener->finished;
        w->cmdNow->click();
        EXPECT_EQ(status(b), QStringLiteral("Cancelled")) << c.discount;
        EXPECT_EQ(ledger(b), QStringList{QStringLiteral("Charge 120/12")} + c.credit) << c.discount;
        EXPECT_EQ(GetBookingOwing(b).toString(), QString::fromUtf8(c.owing)) << c.discount;
        EXPECT_EQ(opener->finished, before + 1) << c.discount;
        EXPECT_FALSE(dialogOpen());
        flush();
    }
    // None of the five cancellations may have raised a message box.
    EXPECT_TRUE(script->shown().isEmpty());
}

// The dialog was opened on a booking another workstation cancels (or moves) before
// this one's Process: no second credit, the booking left as it is.
TEST_F(CancelDialog, ABookingCancelledElsewhereMeanwhileIsNotCreditedTwice)
{
    const struct
    {
        const char *statusElsewhere;
        QStringList ledger;
    } cases[] = {
        {"Cancelled", {QStringLiteral("Charge 120/12"), QStringLiteral("Cancelled -120/-12")}},
        {"Moved", {QStringLiteral("Charge 120/12")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statusElsewhere);
        const qint32 b = addBooking(classId, student);
        charge(b, vb::Currency(120));
        frmCancelDialog *w = open(b);
        // The full balance is set as discount before the other workstation acts, so a Process that
        // skipped the status check would show up as an extra "Cancelled -120/-12" row.
        w->cmdClear->click();
        // A cancellation elsewhere brings its own credit row along with the status; a move changes
        // the status alone, so its ledger keeps just the charge.
        if (QLatin1String(c.statusElsewhere) == QLatin1String("Cancelled"))
            execElsewhere(QStringLiteral("INSERT INTO Payments (BookingID, SID, ChargeAmount, "
                                         "ChargeGST, ReceiptNo, Type) VALUES (%1, %2, -120, -12, "
                                         "'Cancelled', 'C')")
                              .arg(b)
                              .arg(student));
        execElsewhere(QStringLiteral("UPDATE Bookings SET Status = '%1' WHERE BookingID = %2")
                          .arg(QLatin1String(c.statusElsewhere))
                          .arg(b));
        const int before = opener->finished;
        // Listening starts after the outside writes and just before the click, so what is heard
        // comes from Process.
        ovix::test::HeardChanges heard;
        // The reply is queued before the click because the message box is raised and answered
        // while the click is being handled.
        script->answer(ui::vbOK);
        w->cmdNow->click();
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("This booking has already been cancelled or moved (it may have "
                                 "been changed on another computer). Nothing has been changed."));
        EXPECT_EQ(status(b), QLatin1String(c.statusElsewhere));
        EXPECT_EQ(ledger(b), c.ledger);
        // The opener is told even though nothing was written, and the dialog closes: there is
        // nothing left to cancel on this booking.
        EXPECT_EQ(opener->finished, before + 1);
        // The windows of the booking read it again: they show it as it is.
        EXPECT_EQ(heard.classes(), QList<qint32>{classId});
        EXPECT_EQ(heard.students(), QList<qint32>{student});
        EXPECT_FALSE(dialogOpen());
        flush();
    }
}

// The balance the discount was cleared against is paid on another workstation before
// Process: told with the balance now, nothing written, the dialog showing it; cleared
// again, the cancellation writes no credit.
TEST_F(CancelDialog, ABalancePaidElsewhereSinceItWasShownIsToldAndNothingIsWritten)
{
    frmCancelDialog *w = open(booking);
    w->cmdClear->click();
    ASSERT_EQ(w->txtDiscount->text(), QStringLiteral("$120.00"));
    // A payment goes in Amount with a zero charge, so the booking now owes 120 - 120 = 0 while the
    // dialog still shows $120.00.
    execElsewhere(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, ChargeAmount, "
                                 "ChargeGST, ReceiptNo, Type) VALUES (%1, %2, 120, 0, 0, '77', "
                                 "'P')")
                      .arg(booking)
                      .arg(student));
    // Taken after the outside payment, so the comparisons below catch any row this dialog adds, on
    // the refused attempt as well as on the successful one.
    const QStringList rows = ledger(booking);
    script->answer(ui::vbOK);
    w->cmdNow->click();
    EXPECT_EQ(boxes(), QStringList{QStringLiteral(
                           "Oops!|The balance of this booking has changed since it was shown (it "
                           "may have been paid or charged on another computer): it is now $0.00. "
                           "Nothing has been changed: check the discount and click Process "
                           "again.")});
    EXPECT_EQ(ledger(booking), rows);
    EXPECT_EQ(status(booking), QStringLiteral("Confirmed"));
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(w->lblBalance->text(), QStringLiteral("$0.00"));
    // The balance shown is refreshed but the typed discount stays, so 0 less 120 reads -$120.00
    // until the user clears it again.
    EXPECT_EQ(w->lblNewBalance->text(), QStringLiteral("-$120.00"));

    // Clearing now sets the discount to the new balance of zero, so the second Process cancels the
    // booking and adds no credit row.
    w->cmdClear->click();
    w->cmdNow->click();
    EXPECT_EQ(status(booking), QStringLiteral("Cancelled"));
    EXPECT_EQ(ledger(booking), rows);
    EXPECT_EQ(GetBookingOwing(booking), vb::Currency());
    EXPECT_FALSE(dialogOpen());
}

// Calls the credit writer directly and compares its row column by column. The positive 120 passed
// in must be stored as a charge of -120 with -12 tax.
TEST_F(CancelDialog, TheCreditRowCarriesEveryColumn)
{
    const QDate day = QDate::currentDate();
    imodEnrolments::AddCancellationCredit(booking, student, program, vb::Currency(120));
    jet::Recordset rs(Global::DbConnection(),
                      QStringLiteral("SELECT Payments.* FROM Payments WHERE BookingID = %1 AND "
                                     "ReceiptNo = 'Cancelled'")
                          .arg(booking));
    ASSERT_FALSE(rs.eof());
    // Values are matched by position in the Payments table, so a column added or moved there means
    // changing this list too. An invalid QVariant marks a column the loop skips; positions 2 and 7
    // are checked separately below it.
    const QVariantList expected = {
        QVariant(), booking, QVariant(), 0, "", "Ann Lee", "Ovix", QVariant(), 0, "C", "",
        "Cancelled", 0, "4-1000", 0, 0, "", 0, "GST", student, 0, -120, -12, 0, 0,
        // What it is for, who wrote it (the action and the user: not compared), no plan row.
        "Closing", QVariant(), 0};
    // Stops the test when the column count differs, before the loop indexes the row by the length
    // of the list.
    ASSERT_EQ(rs.fieldCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        if (!expected[i].isValid())
            continue;
        const QVariant got = rs.value(i);
        // Text is compared as strings and the rest as currency. Null is first turned into an empty
        // string or zero, so this loop does not tell a Null column from an empty or zero one.
        if (expected[i].typeId() == QMetaType::QString)
            EXPECT_EQ(vb::CStr(vb::Nz(got)), expected[i].toString()) << i;
        else
            EXPECT_EQ(vb::CCur(vb::Nz(got, 0)), vb::CCur(expected[i])) << i;
    }
    EXPECT_EQ(vb::CDate(rs.value(7)).date(), day);
    EXPECT_FALSE(rs.value(2).isNull());
}

// A class made with addClass(0) yields a credit without tax: -50/0 under code FRE, with no revenue
// account. The booking has no charge, which shows that a discount is credited even when nothing is
// owed.
TEST_F(CancelDialog, AOneOffClassTakesTheDefaultTaxCodeWithoutAccountOrTax)
{
    const qint32 oneOff = addClass(0);
    const qint32 b = addBooking(oneOff, student);
    frmCancelDialog *w = open(b);
    w->txtDiscount->setText(QStringLiteral("$50.00"));
    w->cmdNow->click();
    EXPECT_EQ(ledger(b), QStringList{QStringLiteral("Cancelled -50/0")});
    EXPECT_EQ(value(QStringLiteral("SELECT TaxCode FROM Payments WHERE BookingID = %1").arg(b)),
              QStringLiteral("FRE"));
    EXPECT_EQ(value(QStringLiteral("SELECT RevenueAccount FROM Payments WHERE BookingID = %1")
                        .arg(b))
                  .toString(),
              QString());
}

// With the future option Process stores the date, the reason and a generated note, and leaves the
// status as it was, for a confirmed booking and a tentative one alike. Dates are read day first:
// 05/03/2026 is 5 March.
TEST_F(CancelDialog, AFutureDateKeepsTheStatusAndReplacesTheNotes)
{
    exec(QStringLiteral("UPDATE Bookings SET Notes = 'old notes', CancelReason = 'earlier' "
                        "WHERE BookingID = %1")
             .arg(booking));
    const qint32 second = addBooking(classId, student, QStringLiteral("Tentative"));
    const struct
    {
        qint32 booking;
        const char *date, *reason, *storedReason;
        QDate stored;
    } cases[] = {
        {booking, "05/03/2026", "Moving away", "Moving away", QDate(2026, 3, 5)},
        // Today and the past are accepted; an empty reason keeps the earlier one.
        {second, "1/1/2020", "", "", QDate(2020, 1, 1)},
    };
    for (const auto &c : cases) {
        const QString before = status(c.booking);
        frmCancelDialog *w = open(c.booking);
        w->optFuture->setChecked(true);
        w->txtDate->setText(QString::fromUtf8(c.date));
        w->txtReason->setText(QString::fromUtf8(c.reason));
        w->cmdNow->click();
        EXPECT_EQ(status(c.booking), before);
        EXPECT_EQ(vb::CDate(value(QStringLiteral("SELECT CancelDate FROM Bookings WHERE "
                                                 "BookingID = %1")
                                      .arg(c.booking)))
                      .date(),
                  c.stored);
        // The generated note replaces the whole field, so "old notes" must be gone and not merely
        // followed by the new sentence.
        EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM Bookings WHERE BookingID = %1")
                            .arg(c.booking)),
                  QStringLiteral("This booking will be cancelled on ") +
                      c.stored.toString(QStringLiteral("dd-MMM-yyyy")));
        flush();
    }
    EXPECT_EQ(value(QStringLiteral("SELECT CancelReason FROM Bookings WHERE BookingID = %1")
                        .arg(booking)),
              QStringLiteral("Moving away"));
    // This booking never had a reason, and the empty box leaves the column Null instead of storing
    // an empty string.
    EXPECT_TRUE(value(QStringLiteral("SELECT CancelReason FROM Bookings WHERE BookingID = %1")
                          .arg(second))
                    .isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM Bookings WHERE BookingID = %1").arg(booking)),
              QStringLiteral("This booking will be cancelled on 05-Mar-2026"));
    // Recording a future date counts as finishing too: one notification for each of the two
    // bookings.
    EXPECT_EQ(opener->finished, 2);
}

// The discount is checked before the date. The first two cases have both wrong, yet the message is
// about the amount; only with a readable discount does the date message appear. 31/02/2026 fails
// because February has no such day.
TEST_F(CancelDialog, ProcessRefusesAnInvalidDiscountOrDate)
{
    const struct
    {
        const char *discount, *date, *title, *text;
        int icon;
    } cases[] = {
        {"", "", "Not Valid", "The amount you entered is invalid.", ui::vbInformation},
        {"abc", "", "Not Valid", "The amount you entered is invalid.", ui::vbInformation},
        {"$0.00", "31/02/2026", "Oops!",
         "The date you entered is invalid. Please check and try again.", ui::vbExclamation},
        {"$0.00", "", "Oops!", "The date you entered is invalid. Please check and try again.",
         ui::vbExclamation},
    };
    // One dialog serves all the refusals, which also shows that it stays open and usable after
    // each of them.
    frmCancelDialog *w = open(booking);
    w->optFuture->setChecked(true);
    for (const auto &c : cases) {
        script->answer(ui::vbOK);
        w->txtDiscount->setText(QString::fromUtf8(c.discount));
        w->txtDate->setText(QString::fromUtf8(c.date));
        w->cmdNow->click();
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().title, QString::fromUtf8(c.title));
        EXPECT_EQ(script->shown().last().text, QString::fromUtf8(c.text));
        EXPECT_EQ(script->shown().last().icon, c.icon);
        EXPECT_TRUE(dialogOpen());
        EXPECT_EQ(w->txtDate->text(), QString::fromUtf8(c.date));
    }
    // With the immediate option the date box is not looked at.
    w->optImmediate->setChecked(true);
    w->txtDiscount->setText(QStringLiteral("0"));
    w->cmdNow->click();
    EXPECT_EQ(status(booking), QStringLiteral("Cancelled"));
    EXPECT_EQ(opener->finished, 1);
    // The single row is the original charge, since a discount of 0 writes no credit.
    EXPECT_EQ(ledger(booking).size(), 1);
}

// Opening a booking that already has a cancel date selects the future option and shows that date
// day first. Cancelling immediately afterwards changes the status but must not erase or overwrite
// the stored date.
TEST_F(CancelDialog, ARecordedDateSelectsTheFutureOptionAndCancellingNowKeepsIt)
{
    exec(QStringLiteral("UPDATE Bookings SET CancelDate = #2026-03-05# WHERE BookingID = %1")
             .arg(booking));
    frmCancelDialog *w = open(booking);
    EXPECT_TRUE(w->optFuture->isChecked());
    EXPECT_EQ(w->txtDate->text(), QStringLiteral("05/03/2026"));
    EXPECT_FALSE(w->txtDate->isHidden());
    w->optImmediate->setChecked(true);
    w->cmdNow->click();
    EXPECT_EQ(status(booking), QStringLiteral("Cancelled"));
    EXPECT_EQ(vb::CDate(value(QStringLiteral("SELECT CancelDate FROM Bookings WHERE BookingID = %1")
                                  .arg(booking)))
                  .date(),
              QDate(2026, 3, 5));
}

// Loading another booking into the open dialog replaces the booking, the opener, the message and
// the money boxes, but keeps the typed reason. Process must then act on the second booking and
// notify the second opener only.
TEST_F(CancelDialog, ASecondLoadRetargetsTheOpenDialog)
{
    const qint32 other = addBooking(classId, addStudent(QStringLiteral("Bo"), QStringLiteral("Ng")));
    frmCancelDialog *w = open(booking);
    w->txtReason->setText(QStringLiteral("kept"));
    w->txtDiscount->setText(QStringLiteral("5"));
    OpenerStandIn second(QStringLiteral("frmViewClass"));
    second.load();
    ui::Form *again = ui::LoadWindowByName(QStringLiteral("frmCancelDialog"));
    ASSERT_EQ(again, w);
    w->LoadCancellation(other, &second);
    EXPECT_EQ(w->bookingId(), other);
    EXPECT_TRUE(w->lblMessage->text().contains(QStringLiteral("Bo Ng")));
    // The second booking was never charged, so its balance is zero, and the 5 typed for the first
    // booking is put back to $0.00.
    EXPECT_EQ(w->lblBalance->text(), QStringLiteral("$0.00"));
    EXPECT_EQ(w->txtDiscount->text(), QStringLiteral("$0.00"));
    EXPECT_EQ(w->txtReason->text(), QStringLiteral("kept"));
    w->cmdNow->click();
    EXPECT_EQ(second.finished, 1);
    EXPECT_EQ(opener->finished, 0);
    EXPECT_EQ(status(other), QStringLiteral("Cancelled"));
    EXPECT_EQ(status(booking), QStringLiteral("Confirmed"));
    // This opener lives on the stack, so it is unloaded before the test returns and destroys it.
    second.unload();
}

TEST_F(CancelDialog, AReasonIsStoredAsTyped)
{
    // Quotes, a hash, a double dash and markup would break or change an SQL statement or rich text
    // if pasted in as they are. The stored reason must equal the input character for character,
    // with no message box raised.
    const QString reason = QStringLiteral("O'Brien said \"no\"; #1 <b>&amp;</b> -- ' OR 1=1");
    frmCancelDialog *w = open(booking);
    w->txtReason->setText(reason);
    w->cmdNow->click();
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT CancelReason FROM Bookings WHERE BookingID = %1")
                        .arg(booking)),
              reason);
}

// Credit and status stand or fall together: when the update of Bookings fails, the ledger must
// hold no credit row either. The dialog keeps the $120.00 discount, so the user can try again
// without retyping it.
TEST_F(CancelDialog, AFailingBookingWriteKeepsNothingAndTheDialogOpen)
{
    // Makes updates to Bookings fail from here on; the fixture's own rows are already in place.
    block(QStringLiteral("Bookings"), QStringLiteral("UPDATE"));
    frmCancelDialog *w = open(booking);
    w->cmdClear->click();
    script->answer(ui::vbOK);
    w->cmdNow->click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().first().title, QStringLiteral("Oops!"));
    EXPECT_TRUE(script->shown().first().text.contains(QStringLiteral("Err#")));
    EXPECT_EQ(ledger(booking), QStringList{QStringLiteral("Charge 120/12")});
    EXPECT_EQ(status(booking), QStringLiteral("Confirmed"));
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(opener->finished, 0);
    EXPECT_EQ(w->txtDiscount->text(), QStringLiteral("$120.00"));
}

// Leaving through Don't Cancel discards the typed discount, writes nothing and does not count as
// finished for the opener.
TEST_F(CancelDialog, DontCancelClosesWithoutSaving)
{
    frmCancelDialog *w = open(booking);
    w->txtDiscount->setText(QStringLiteral("10"));
    w->cmdCancel->click();
    flush();
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(status(booking), QStringLiteral("Confirmed"));
    EXPECT_EQ(ledger(booking).size(), 1);
    EXPECT_EQ(opener->finished, 0);
    // A fresh dialog starts on the immediate option with empty boxes.
    frmCancelDialog *fresh = open(booking);
    EXPECT_TRUE(fresh->optImmediate->isChecked());
    EXPECT_TRUE(fresh->txtReason->text().isEmpty());
}

// Covers the route through an approved request: the operation is looked up by name and its action
// opens the dialog from the request alone.
TEST_F(CancelDialog, TheApprovedOperationOpensTheDialogForTheRequester)
{
    EXPECT_TRUE(ui::IsWindowRegistered(QStringLiteral("frmCancelDialog")));
    const auto *operation = useraccess::FindAuthorisedOperation(QStringLiteral("Cancel Booking"));
    ASSERT_NE(operation, nullptr);
    useraccess::AuthorisationRequest request;
    // The requesting window becomes the dialog's opener, as its count of 1 after Process shows,
    // and the booking number travels as text in strExtraInfo.
    request.xf = opener;
    request.strMode = QStringLiteral("Cancel Booking");
    request.strExtraInfo = QString::number(booking);
    request.userId = QStringLiteral("i");
    operation->action(request);
    auto *w = qobject_cast<frmCancelDialog *>(ui::Forms::find(QStringLiteral("frmCancelDialog")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->bookingId(), booking);
    w->cmdNow->click();
    EXPECT_EQ(opener->finished, 1);
}
