#include "enrolments/booking/frmbooking.h"
#include "enrolments/booking/register.h"
#include "enrolments/fixture/enrolmentsfixture.h"
#include "standins.h"

#include "access/permissions.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/lookups.h"
#include "enrolments/enrolling.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"

#include <QPointer>
#include <QPushButton>

namespace {

// SetUp and TearDown both walk this list, so a name added here is registered and cleared again.
// frmConfirmDelete is absent: the tests work on the real window.
const char *const actionStandInNames[] = {"frmPassword",    "frmStudentDetails", "frmFamDetails",
                                          "frmRptConfSlip", "frmPayments",       "frmAbsentRec"};

// Pat is the family contact, Anna belongs to Pat's family and has a booking that owes 80, and Cal
// has no family and a booking that owes nothing. Refusals about a missing family or balance start
// from Cal; the paths that succeed start from Anna.
class BookingActions : public AttendanceTest
{
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        Global::LoadCurrentUserRights();
        addIncomeAccount();
        enrolments::RegisterBookingWindows();
        for (const char *name : actionStandInNames) {
            // Copied into the lambda by value, because the factory runs after this loop has ended,
            // when a window is created by name.
            const QString n = QString::fromLatin1(name);
            ui::RegisterWindow(n, [n] { return new BookingCallRecorder(n); });
        }
        ui::RegisterWindow(QStringLiteral("frmPassword"), [] { return new BookingPasswordStandIn; });
        ui::RegisterWindow(QStringLiteral("frmViewClass"), [] { return new BookingClassView; });
        program = addProgram(QStringLiteral("Term 1"));
        klass = addClass(program);
        family = addStudent(QStringLiteral("Pat"), QStringLiteral("Smith"));
        anna = addStudent(QStringLiteral("Anna"), QStringLiteral("Smith"));
        // A family is a link between students: Anna's Family holds Pat's StudentID. A student
        // whose Family is 0 counts as an individual.
        exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2")
                 .arg(family)
                 .arg(anna));
        booking = addBooking(klass, anna);
        cal = addStudent(QStringLiteral("Cal"), QStringLiteral("Ng"));
        calBooking = addBooking(klass, cal);
        // Only Anna's booking is charged. Cal's stays at zero, which the refusal to receive a
        // payment relies on.
        charge(booking, QStringLiteral("80"));
    }
    void TearDown() override
    {
        AttendanceTest::TearDown();
        // An empty factory withdraws the name, so a later test in the same process does not get a
        // window left over from this fixture.
        for (const char *name : {"frmBooking", "frmAttendanceMark", "frmBarcode", "frmViewClass"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        for (const char *name : actionStandInNames)
            ui::RegisterWindow(QString::fromLatin1(name), {});
        // A test registers these two with lambdas that refer to its own local variables, which no
        // longer exist here. They have to go before anything else can call them.
        ui::RegisterProcedure(QStringLiteral("mReports::ShowInvoiceStatement"), {});
        ui::RegisterProcedure(QStringLiteral("mReports::ShowFamilySchedule"), {});
        frmConfirmDelete::RegisterDeletion(QStringLiteral("Delete Booking"), {});
        // A test that stopped early may have left NORIGHT signed in. The rights are loaded
        // separately from the id, so both are put back.
        Global::CurrentUserId = QStringLiteral("i");
        Global::LoadCurrentUserRights();
    }
    // Writes a row of Type C with Amount 0 and the sum in ChargeAmount. The amount enters the SQL
    // as it stands, so it must be a plain number; a negative one is a credit.
    void charge(qint32 bookingId, const QString &amount)
    {
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, Amount, ChargeAmount, "
                            "DiscountAmount, DiscountGST) VALUES (%1, 0, 'C', 0, %2, 0, 0)")
                 .arg(bookingId)
                 .arg(amount));
    }
    // Makes a new booking window on each call and loads it before showing it. frmBooking must be
    // registered by then, since the result is used at once.
    frmBooking *open(qint32 bookingId)
    {
        auto *w = qobject_cast<frmBooking *>(ui::CreateWindowByName(QStringLiteral("frmBooking")));
        w->LoadUp(bookingId);
        w->showForm();
        return w;
    }
    // Gives null when no window of that name is open, or when the open one is not a recorder.
    BookingCallRecorder *recorder(const char *name)
    {
        return qobject_cast<BookingCallRecorder *>(ui::Forms::find(QString::fromLatin1(name)));
    }
    // A window that is not open gives a one-entry list that matches no expected call, so the
    // comparison fails with a readable text instead of going through a null pointer.
    QStringList callsOf(const char *name)
    {
        auto *r = recorder(name);
        return r ? r->calls : QStringList{QStringLiteral("(not open)")};
    }
    // Signs in a new user whose named right is 0. The column name becomes part of the SQL, so it
    // must be a real column of Users. The user id is fixed, which is why the loop below deletes
    // the row before it calls this again.
    void signInWithout(const char *column)
    {
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], %1) VALUES ('NORIGHT', 'No', 0)")
                 .arg(QString::fromLatin1(column)));
        Global::CurrentUserId = QStringLiteral("NORIGHT");
        Global::LoadCurrentUserRights();
    }
    QString lastBox()
    {
        return script->shown().isEmpty() ? QString() : script->shown().last().text;
    }

    qint32 program = 0, klass = 0, family = 0, anna = 0, booking = 0, cal = 0, calBooking = 0;
};

// Each case runs twice on Anna's booking, first with the right and then without it. With the
// right, the click leads straight to its target; without it, it leads to frmPassword, whose LoadUp
// gets the name of the action and the id it concerns. Where a recorder opens, its requester must
// be the booking window that was clicked.
TEST_F(BookingActions, EachRightOpensTheWindowOrAsksForApproval)
{
    struct Case
    {
        const char *column;
        void (frmBooking::*click)();
        const char *window;     // opened with the right
        // Empty for the deletion, whose target is the real confirmation window and so has no
        // recorded calls to compare.
        QString allowedCall;    // its call
        QString refusedCall;    // the authorisation window's call without the right
    } cases[] = {
        {"EditStudents", &frmBooking::Command2_Click, "frmStudentDetails",
         QStringLiteral("LoadUp %1 []").arg(anna),
         QStringLiteral("LoadUp Edit Student from Bkg Window %1").arg(anna)},
        {"EditStudents", &frmBooking::cmdFamily_Click, "frmFamDetails",
         QStringLiteral("LoadUp %1 []").arg(family),
         QStringLiteral("LoadUp Family from Students %1").arg(family)},
        {"DeleteBookings", &frmBooking::cmdDelClass_Click, "frmConfirmDelete", QString(),
         QStringLiteral("LoadUp Delete Booking %1").arg(booking)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        auto *w = open(booking);
        (w->*c.click)();
        if (c.allowedCall.isEmpty()) {
            auto *confirm = qobject_cast<frmConfirmDelete *>(
                ui::Forms::find(QStringLiteral("frmConfirmDelete")));
            ASSERT_NE(confirm, nullptr);
            // The confirmation shows the action, the booking's number and the signed-in user. The
            // action's text is the same one that RegisterDeletion is given in the tests further
            // down.
            EXPECT_EQ(confirm->txtReason->text(), "Delete Booking");
            EXPECT_EQ(confirm->txtInfoLine->text(), QString::number(booking));
            EXPECT_EQ(confirm->txtUserID->text(), "i");
            // Cancel there deletes nothing and keeps the booking window.
            confirm->cmdCancel_Click();
            flush();
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = %1")
                                .arg(booking)),
                      1);
            EXPECT_TRUE(w->isVisible());
        } else {
            EXPECT_EQ(callsOf(c.window), QStringList{c.allowedCall});
            EXPECT_EQ(recorder(c.window)->requester, w);
        }
        // Windows are looked up by name, so those of the first half are closed here; a later find
        // could otherwise return one of them.
        ui::Forms::unloadAll(ui::CloseReason::Code);
        flush();

        signInWithout(c.column);
        // Opened after the change of user, so this window works under the reduced rights from the
        // start.
        auto *refused = open(booking);
        (refused->*c.click)();
        EXPECT_EQ(callsOf("frmPassword"), QStringList{c.refusedCall});
        EXPECT_EQ(recorder("frmPassword")->requester, refused);
        ui::Forms::unloadAll(ui::CloseReason::Code);
        flush();
        // Removes the user and signs "i" in again, so that the next case can insert NORIGHT anew
        // and begin with its right in place.
        exec(QStringLiteral("DELETE FROM Users WHERE UserID = 'NORIGHT'"));
        Global::CurrentUserId = QStringLiteral("i");
        Global::LoadCurrentUserRights();
    }
}

// Goes from clicks that do nothing, through refusals on freshly opened windows, to refusals caused
// by data that changed under an open window. The first part queues no answer, because no box may
// appear there.
TEST_F(BookingActions, RefusalsComeInOopsBoxes)
{
    // No related enrolment selected: the family and class buttons do nothing.
    auto *alone = open(calBooking);
    // Cal is an individual, yet this click stays silent: with no row selected it does not get as
    // far as the message about individuals. That message appears further down, on a window whose
    // grid has a row.
    alone->cmdFamily_Click();
    alone->cmdView_Click();
    alone->grdE_DblClick();
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmViewClass")), nullptr);

    const struct
    {
        qint32 *booking;
        // Called directly on the window, so whether the button is enabled plays no part. The
        // schedule button, for one, is disabled until its report is registered.
        void (frmBooking::*click)();
        const char *text;
    } cases[] = {
        {&calBooking, &frmBooking::cmdSchedule_Click,
         "This student is an individual. You cannot print a schedule for an individual. Please "
         "use a confirmation slip instead."},
        {&calBooking, &frmBooking::cmdReceivePayment_Click,
         "There is no balance owing on this booking."},
        {&booking, &frmBooking::cmdPrintConfirmation_Click,
         "The class details screen for this class has been closed. The class details screen "
         "must be open to print the class details slip."},
    };
    for (const auto &c : cases) {
        // The reply has to be queued first, because the box is answered while the click handler is
        // still running.
        script->answer(ui::vbOK);
        (open(*c.booking)->*c.click)();
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().title, "Oops!");
        EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
        EXPECT_EQ(lastBox(), QString::fromLatin1(c.text));
    }
    // The refused payment must not have opened its window behind the box.
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmPayments")), nullptr);

    // A family row deleted after the window loaded: the family contact is refused.
    auto *w = open(booking);
    // The window loaded while Anna still had a family. The refusal therefore shows that the click
    // goes by the present link, with 0 meaning none.
    exec(QStringLiteral("UPDATE Students SET Family = 0 WHERE StudentID = %1").arg(anna));
    script->answer(ui::vbOK);
    w->cmdFamily_Click();
    EXPECT_EQ(lastBox(), "This student is an individual and so there is no family contact "
                         "person to edit.");
    // A booking in credit owes nothing either.
    charge(booking, QStringLiteral("-100"));
    // 80 charged and 100 credited leave -20, which gets the same refusal as an exact zero. The
    // window was opened before the credit, so the present balance decides.
    script->answer(ui::vbOK);
    w->cmdReceivePayment_Click();
    EXPECT_EQ(lastBox(), "There is no balance owing on this booking.");
}

TEST_F(BookingActions, ReceivePaymentsOpensThePaymentWindowOnThePayer)
{
    // This booking owes 80, so the click gets past the balance check.
    auto *w = open(booking);
    w->cmdReceivePayment_Click();
    auto *payments = recorder("frmPayments");
    ASSERT_NE(payments, nullptr);
    const QString payer = QStringLiteral("Smith, Anna (SID#%1)").arg(anna);
    EXPECT_EQ(payments->cbo->currentText(), payer);
    // The payer is added to the combo box as well as being its current entry. Comparing the whole
    // list also rules out any other recorded call.
    EXPECT_EQ(payments->calls, QStringList{QStringLiteral("AddToList ") + payer});
}

TEST_F(BookingActions, TheSlipNeedsTheClassViewAndRefusesWaitingBookings)
{
    auto *view = new BookingClassView(QString::number(klass));
    view->load();
    auto *w = open(booking);
    w->cmdPrintConfirmation_Click();
    // The slip gets its fields in one call, joined by bars. The charge of 80 appears as the
    // amount, and both dates are Mondays, nine weeks apart, in keeping with the class's day.
    EXPECT_EQ(callsOf("frmRptConfSlip"),
              QStringList{QStringLiteral("$80.00|Monday 04:30 PM Level 1|02-Feb-2026 to "
                                         "06-Apr-2026|Kim Park|Anna Smith|Confirmed|%1|Term 1|")
                              .arg(booking)});

    // The class view is still open here, so it is the booking's status that stops this slip.
    const qint32 waiting = addBooking(klass, cal, QStringLiteral("Waiting"));
    script->answer(ui::vbOK);
    open(waiting)->cmdPrintConfirmation_Click();
    EXPECT_EQ(lastBox(), "You cannot print Class Details Slips for waiting list bookings!");
    // Still the one call from the confirmed booking: the refusal added nothing.
    EXPECT_EQ(recorder("frmRptConfSlip")->calls.size(), 1);

    // The slip compares the texts: a view whose box reads "0" and the number is not it.
    view->txtField[0]->setText(QStringLiteral("0") + QString::number(klass));
    // For class 7 the box would now read 07, which differs from 7 as text. The open view is passed
    // over and the message speaks of a closed one, whereas cmdView_Click compares numbers and
    // accepts such a box.
    script->answer(ui::vbOK);
    w->cmdPrintConfirmation_Click();
    EXPECT_TRUE(lastBox().startsWith("The class details screen for this class has been closed."));
}

TEST_F(BookingActions, ViewClassFindsTheOpenViewByNumberOrOpensOne)
{
    auto *w = open(booking);
    // The heading and Anna's own place: Pat has no booking and Cal is outside the family.
    ASSERT_EQ(w->grdE->rows(), 2);
    w->grdE->setGridRow(1);
    w->grdE->setRowSel(1);
    w->grdE_DblClick();
    // Collects the views by walking all open forms, since a lookup by name gives one window and
    // would not reveal a second.
    auto views = [] {
        QList<BookingClassView *> out;
        for (ui::Form *f : ui::Forms::all())
            if (auto *v = qobject_cast<BookingClassView *>(f))
                out << v;
        return out;
    };
    ASSERT_EQ(views().size(), 1);
    EXPECT_EQ(views()[0]->calls,
              QStringList{QStringLiteral("LoadOps %1 0 Edit").arg(klass)});

    // A view whose box reads the number with a leading zero is the class's view.
    views()[0]->txtField[0]->setText(QStringLiteral("00") + QString::number(klass));
    // For class 7 the box reads 007, still the number 7. The view is reused: no second one opens,
    // and LoadOps is not called on it again.
    w->cmdView_Click();
    EXPECT_EQ(views().size(), 1);
    EXPECT_EQ(views()[0]->calls.size(), 1);
}

TEST_F(BookingActions, InvoiceAndScheduleWaitForTheirReportsAndGetTheirArguments)
{
    // Opened before the reports are registered, so both buttons are disabled. The enabled state is
    // then checked on a second window opened after the registration, not on this one.
    auto *before = open(booking);
    EXPECT_FALSE(before->cmdInvoice->isEnabled());
    EXPECT_FALSE(before->cmdSchedule->isEnabled());

    QVariantList invoice, schedule;
    ui::RegisterProcedure(QStringLiteral("mReports::ShowInvoiceStatement"),
                          [&invoice](const QVariantList &a) {
                              invoice = a;
                              return QVariant();
                          });
    ui::RegisterProcedure(QStringLiteral("mReports::ShowFamilySchedule"),
                          [&schedule](const QVariantList &a) {
                              schedule = a;
                              return QVariant();
                          });
    auto *w = open(booking);
    EXPECT_TRUE(w->cmdInvoice->isEnabled());
    EXPECT_TRUE(w->cmdSchedule->isEnabled());
    w->cmdInvoice_Click();
    // Asserted, because the lines below index into five entries.
    ASSERT_EQ(invoice.size(), 5);
    EXPECT_EQ(invoice[0].toInt(), anna);
    EXPECT_EQ(invoice[1].toDateTime().date(), QDate(2026, 2, 2));
    // The invoice runs to 10 April, a Friday, four days after the last date on the class details
    // slip, so the two end dates are not interchangeable.
    EXPECT_EQ(invoice[2].toDateTime().date(), QDate(2026, 4, 10));
    EXPECT_TRUE(invoice[3].toBool());
    EXPECT_EQ(invoice[4].toInt(), program);
    w->cmdSchedule_Click();
    // Names Pat, the contact, and not Anna whose booking is open. The label is ID# here, while the
    // payer's text in the payment window has SID#.
    const QString familyText = QStringLiteral("Smith, Pat (ID#%1)").arg(family);
    EXPECT_EQ(schedule, (QVariantList{true, true, familyText, QStringLiteral("Term 1"),
                                      QStringLiteral("Term 1"), familyText}));
}

TEST_F(BookingActions, DiscountAndDetailsFormAndDeletionClosingTheWindow)
{
    // The deletion at the end destroys this window. A QPointer turns null when that happens, where
    // a plain pointer would be left dangling.
    QPointer<frmBooking> w = open(booking);
    w->cmdDiscount_Click();
    EXPECT_EQ(callsOf("frmAbsentRec"), QStringList{QStringLiteral("Init %1").arg(booking)});

    // The details form is printed at once and closed.
    QStringList log;
    // Maker and form write to the same log, so the comparison below also proves the order: made
    // first, then printed.
    Global::SetDetailsFormMaker([&log] { return new BookingDetailsFormStandIn(&log); });
    w->cmdDetailsForm_Click();
    flush();
    EXPECT_EQ(log, (QStringList{"made", "printed"}));
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmRptDetailsForm")), nullptr);
    // TearDown does not reset the maker, and the lambda refers to this test's log, so it is taken
    // out here.
    Global::SetDetailsFormMaker({});

    // With the deletion registered, "yes" in the confirmation deletes and closes the window.
    frmConfirmDelete::RegisterDeletion(
        QStringLiteral("Delete Booking"), [](const QString &userId, qint32 id) {
            imodEnrolments::DeleteBookingRecord(userId, id);
        });
    w->cmdDelClass_Click();
    auto *confirm =
        qobject_cast<frmConfirmDelete *>(ui::Forms::find(QStringLiteral("frmConfirmDelete")));
    ASSERT_NE(confirm, nullptr);
    confirm->txtField->setText(QStringLiteral("yes"));
    confirm->cmdOK_Click();
    // A closed window need not be destroyed by the time the click returns, so the checks wait for
    // this.
    flush();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = %1").arg(booking)), 0);
}

// A booking moved, cancelled or otherwise changed on another workstation after its window
// showed it: the deletion confirmed there asks before anything is written. No keeps the
// booking and shows it as it is now; Yes deletes it. One deleted there is told so.
TEST_F(BookingActions, ADeletionOfABookingChangedElsewhereSinceItWasShownIsAsked)
{
    frmConfirmDelete::RegisterDeletion(
        QStringLiteral("Delete Booking"),
        [](const QString &userId, qint32 id) { imodEnrolments::DeleteBookingRecord(userId, id); });
    const struct
    {
        const char *name;
        // Used as the SET clause of an UPDATE; null means the booking is deleted instead.
        const char *elsewhere;
        int answer;
    } cases[] = {
        {"cancelled, No", "Status = 'Cancelled'", ui::vbNo},
        {"moved, Yes", "Status = 'Moved'", ui::vbYes},
        {"deleted", nullptr, ui::vbOK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case makes its own booking, so a deletion in one leaves the rows of the others
        // alone.
        const qint32 shown = addBooking(klass, cal);
        QPointer<frmBooking> w = open(shown);
        // Written after the window has loaded, so what it shows is out of date when the deletion
        // is confirmed.
        execElsewhere(c.elsewhere
                          ? QStringLiteral("UPDATE Bookings SET %1 WHERE BookingID = %2")
                                .arg(QLatin1String(c.elsewhere))
                                .arg(shown)
                          : QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(shown));
        // The script still holds the boxes of earlier cases, so the difference is what counts:
        // exactly one new box per case.
        const qsizetype boxes = script->shown().size();
        script->answer(c.answer);
        w->cmdDelClass_Click();
        auto *confirm =
            qobject_cast<frmConfirmDelete *>(ui::Forms::find(QStringLiteral("frmConfirmDelete")));
        ASSERT_NE(confirm, nullptr);
        confirm->txtField->setText(QStringLiteral("yes"));
        confirm->cmdOK_Click();
        flush();
        ASSERT_EQ(script->shown().size() - boxes, 1);
        EXPECT_EQ(script->shown().last().text,
                  (c.elsewhere ? QStringLiteral("This booking (\"#%1\") was changed on another "
                                                "workstation after it was shown here.\r\n\r\n"
                                                "Delete it all the same? Choose No to see the "
                                                "booking as it is now.")
                               : QStringLiteral("This booking (\"#%1\") was already deleted on "
                                                "another workstation."))
                      .arg(shown));
        // No leaves one row and an open window. Yes leaves no row and closes the window, and so
        // does the booking that was already gone.
        const bool kept = c.answer == ui::vbNo;
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = %1").arg(shown)),
                  kept ? 1 : 0);
        EXPECT_EQ(w.isNull(), !kept);
        if (kept) {
            EXPECT_EQ(w->fieldText(4), QStringLiteral("Cancelled")) << "shown as it is now";
            // The other cases close their window themselves; this one is closed by hand so that it
            // does not stay open into the next case.
            w->unload();
        }
    }
}

} // namespace
