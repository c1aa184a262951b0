/*
 * Tests the processing of due cancellations and payment plan charges, through the window that
 * offers them and through the functions beneath it. A run first cancels bookings whose date has
 * passed and then charges the plan rows that are due, so a booking cancelled in the run gets no
 * instalment. Plan rows are charged in groups of bookings, one transaction a group, and
 * PlanCharging keeps the progress until the row is marked as run. The later tests interrupt that
 * sequence with failing inserts, killed processes and changes made by other connections, then
 * check that a further charge completes the row without charging a booking twice.
 */
#include "duework.h"

#include "core/globaldata.h"
#include "enrolments/cancellation.h"
#include "enrolments/imodenrolments.h"
#include "enrolments/paymentplan.h"
#include "enrolments/recurring/frmrecurring.h"
#include "platform/jet/connection.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "support/beforetransaction.h"
#include "support/countedstatements.h"
#include "support/screenshot.h"
#include "support/statementspertransaction.h"
#include "support/textfit.h"
#include "timetable/classes.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>

using imodEnrolments::GetBookingOwing;

namespace {

// The hidden key column stays hidden; every shown column keeps at least its given width
// (twips) and widens, where our font needs it, so that each of its texts shows whole on
// one line: a date of 1200 twips broke across two lines.
template <int N> void expectWidthsShowingTexts(const ui::FlexGrid *grid, const int (&widths)[N])
{
    // N is deduced from the width array, so a column added to the grid without a width stops the
    // check here, before the loop reads either one.
    ASSERT_EQ(grid->cols(), N);
    EXPECT_EQ(grid->colWidth(0), 0);
    for (int c = 1; c < N; ++c) {
        // Accepts up to 15 twips less than asked, one pixel at 96 dots per inch, for rounding to
        // whole pixels: 1185 passes for 1200.
        EXPECT_GE(grid->colWidth(c), widths[c] - 15) << c;
        // Starts at row 0, so the headings have to fit as well as the data.
        for (int r = 0; r < grid->rows(); ++r)
            EXPECT_TRUE(ovix::test::FitsColumn(grid, c, grid->textMatrix(r, c)))
                << qPrintable(grid->textMatrix(r, c));
    }
}

class DueWork : public DueWorkTest
{
protected:
    frmRecurring *open()
    {
        return qobject_cast<frmRecurring *>(ui::LoadWindowByName(QStringLiteral("frmRecurring")));
    }
    // Looks among the loaded forms, which tells whether a run closed the window without touching a
    // pointer to a form that may be gone.
    bool windowOpen() { return ui::Forms::find(QStringLiteral("frmRecurring")) != nullptr; }
    // Adds a booking with the given status and then sets its cancel date. The status does not
    // change, so the booking counts as enrolled until the cancellation is processed. The ISO date
    // between the # signs reads the same under any regional date order.
    qint32 pending(const QDate &date, const QString &bookingStatus = QStringLiteral("Confirmed"))
    {
        const qint32 b = addBooking(classId, student, bookingStatus);
        exec(QStringLiteral("UPDATE Bookings SET CancelDate = #%1# WHERE BookingID = %2")
                 .arg(date.toString(Qt::ISODate))
                 .arg(b));
        return b;
    }
    int runFlag(qint32 chargeDateId)
    {
        return value(QStringLiteral("SELECT Run FROM ChargeDate WHERE ChargeDateID = %1")
                         .arg(chargeDateId))
            .toInt();
    }
    // Process Now, answering the success message.
    void processNow(frmRecurring *w)
    {
        script->answer(ui::vbOK);
        w->cmdNow->click();
        flush();
    }
    // Includes the heading as the first entry, which is why callers take mid(1) for the data.
    static QStringList column(ui::FlexGrid *grid, int col)
    {
        QStringList out;
        for (int r = 0; r < grid->rows(); ++r)
            out << grid->textMatrix(r, col);
        return out;
    }
};

} // namespace

TEST_F(DueWork, ListsBothKindsWithTheirHeadingsWidthsAndForms)
{
    const qint32 due = pending(today().addDays(-3));
    charge(due, vb::Currency(1250));
    pending(today()); // listed, not yet processed
    pending(today().addDays(1));
    // Due by its date, but a moved booking has its successor elsewhere and must not be listed.
    exec(QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1")
             .arg(pending(today().addDays(-1))));
    // Four plan rows, of which two belong in the list: the one from two days ago and the one for
    // today. Tomorrow's is not due yet, and the one from nine days ago already has Run set.
    addPlanRow(program, today().addDays(-2), vb::Currency(45.5));
    addPlanRow(program, today(), vb::Currency(10));
    addPlanRow(program, today().addDays(1), vb::Currency(99));
    addPlanRow(program, today().addDays(-9), vb::Currency(7), 1);

    frmRecurring *w = open();
    EXPECT_EQ(w->caption(), QStringLiteral("Process Recurring Transactions"));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Ovix has detected that there are some recurring "
                                                "transactions that are due to be processed."));
    EXPECT_EQ(w->chkCancellation->text(), QStringLiteral("Adjust balances to $0.00"));
    EXPECT_FALSE(w->chkCancellation->isChecked());
    EXPECT_EQ(w->cmdNow->text(), QStringLiteral("Process Now"));
    EXPECT_EQ(w->cmdLater->text(), QStringLiteral("Process Later"));
    QStringList labels;
    for (const QLabel *l : w->findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Cancellations")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Recurring Charges")));

    const QString day = [](const QDate &d) { return d.toString(QStringLiteral("dd-MMM-yyyy")); }(
        today().addDays(-3));
    // The heading and two bookings, the one from three days ago and today's.
    ASSERT_EQ(w->grdCancel->rows(), 3);
    EXPECT_EQ(w->grdCancel->textMatrix(0, 1), QStringLiteral("Student"));
    EXPECT_EQ(w->grdCancel->textMatrix(1, 0), QString::number(due));
    EXPECT_EQ(w->grdCancel->textMatrix(1, 1), QStringLiteral("Ann Lee"));
    EXPECT_EQ(w->grdCancel->textMatrix(1, 2), imodClasses::GetBookingClassCaption(due));
    EXPECT_EQ(w->grdCancel->textMatrix(1, 3), QStringLiteral("$1,250.00"));
    EXPECT_EQ(w->grdCancel->textMatrix(1, 4), day);
    EXPECT_EQ(w->grdCancel->textMatrix(2, 4), today().toString(QStringLiteral("dd-MMM-yyyy")));
    const int cancelWidths[] = {0, 1800, 2500, 1000, 1200};
    expectWidthsShowingTexts(w->grdCancel, cancelWidths);
    EXPECT_EQ(column(w->grdCancel, 0).first(), QString());
    EXPECT_EQ(w->grdCancel->cellAlignment(0, 2), ui::flexAlignCenterCenter);
    EXPECT_EQ(w->grdCancel->gridRow(), 1);

    ASSERT_EQ(w->grdCharge->rows(), 3);
    EXPECT_EQ(column(w->grdCharge, 1),
              (QStringList{QStringLiteral("Program"), QStringLiteral("Summer"),
                           QStringLiteral("Summer")}));
    // The hidden column holds the program's key, not the plan row's, so both lines carry the same
    // number.
    EXPECT_EQ(column(w->grdCharge, 0).mid(1),
              (QStringList{QString::number(program), QString::number(program)}));
    EXPECT_EQ(column(w->grdCharge, 2).mid(1),
              (QStringList{QStringLiteral("$45.50"), QStringLiteral("$10.00")}));
    EXPECT_EQ(column(w->grdCharge, 3).mid(1),
              (QStringList{today().addDays(-2).toString(QStringLiteral("dd-MMM-yyyy")),
                           today().toString(QStringLiteral("dd-MMM-yyyy"))}));
    const int chargeWidths[] = {0, 2500, 1000, 1200};
    expectWidthsShowingTexts(w->grdCharge, chargeWidths);
    ovix::test::saveScreenshot(w, QStringLiteral("frmRecurring"));
}

TEST_F(DueWork, ProcessNowCancelsBeforeTodayAndChargesOnceThenCloses)
{
    // The three pending bookings mark the boundary. A date before today is processed whether the
    // booking is Confirmed or Waiting, while a date of today is left for a later day.
    const qint32 past = pending(today().addDays(-1));
    const qint32 onToday = pending(today());
    const qint32 waiting = pending(today().addDays(-2), QStringLiteral("Waiting"));
    const qint32 confirmed = addBooking(classId, student);
    const qint32 row = addPlanRow(program, today(), vb::Currency(30));

    // The cancellations have to come before the charges: in the other order the booking that was
    // due yesterday would still be Confirmed and would receive the 30.
    processNow(open());
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Success!|Recurring transactions processed "
                                                  "successfully!")});
    EXPECT_EQ(script->shown().first().icon, ui::vbInformation);
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(status(past), QStringLiteral("Cancelled"));
    EXPECT_EQ(status(waiting), QStringLiteral("Cancelled"));
    EXPECT_EQ(status(onToday), QStringLiteral("Confirmed"));
    // The cancelled booking is not charged; today's pending one still is.
    EXPECT_TRUE(ledger(past).isEmpty());
    // 30 at 10 per cent tax gives "Charge 30/3".
    EXPECT_EQ(ledger(onToday), QStringList{QStringLiteral("Charge 30/3")});
    EXPECT_EQ(ledger(confirmed), QStringList{QStringLiteral("Charge 30/3")});
    EXPECT_EQ(runFlag(row), 1);

    // The next log-in finds the charge run: nothing is charged again.
    frmRecurring *again = open();
    EXPECT_EQ(again->grdCharge->rows(), 1);
    EXPECT_EQ(again->grdCancel->rows(), 2); // today's pending cancellation
    // Runs with an empty charge list and a cancellation that is not yet processable, and still
    // ends in the success message.
    processNow(again);
    EXPECT_EQ(ledger(confirmed), QStringList{QStringLiteral("Charge 30/3")});
    EXPECT_EQ(status(onToday), QStringLiteral("Confirmed"));
}

TEST_F(DueWork, TheAdjustBoxClearsTheBalanceOfEachCancelledBooking)
{
    // The credit is the balance with its sign turned, tax included: owing 50 gives "Cancelled
    // -50/-5", and a credit balance of -30 gives "Cancelled 30/3". A booking that owes nothing
    // gets no row, even with the box ticked.
    const struct
    {
        int owing;
        bool ticked;
        QStringList credit;
        const char *after;
    } cases[] = {
        {50, true, {QStringLiteral("Cancelled -50/-5")}, "0"},
        {50, false, {}, "50"},
        {-30, true, {QStringLiteral("Cancelled 30/3")}, "0"},
        {-30, false, {}, "-30"},
        {0, true, {}, "0"},
    };
    for (const auto &c : cases) {
        const qint32 b = pending(today().addDays(-5));
        QStringList rows;
        if (c.owing != 0) {
            charge(b, vb::Currency(c.owing));
            rows << QStringLiteral("Charge %1/%2").arg(c.owing).arg(c.owing / 10.0);
        }
        // Returns the number of bookings cancelled. It is 1 in each pass because the bookings of
        // earlier passes are already Cancelled and are not taken again.
        EXPECT_EQ(imodEnrolments::ProcessDueCancellations(today(), c.ticked), 1);
        EXPECT_EQ(status(b), QStringLiteral("Cancelled"));
        EXPECT_EQ(ledger(b), rows + c.credit) << c.owing << c.ticked;
        EXPECT_EQ(GetBookingOwing(b).toString(), QString::fromUtf8(c.after)) << c.owing;
    }
    // Through the window: the box decides.
    const qint32 b = pending(today().addDays(-5));
    charge(b, vb::Currency(50));
    frmRecurring *w = open();
    // The tick is read when the run starts, so it is set before Process Now.
    w->chkCancellation->setChecked(true);
    processNow(w);
    EXPECT_EQ(GetBookingOwing(b), vb::Currency());
}

TEST_F(DueWork, PlanRowsChargeEveryConfirmedAndTentativeBookingOfTheProgram)
{
    // The classes differ in their billing text, "Payment Plan", "Attendance" and the fixture's
    // default. The enrolled bookings sit in the first two, which shows that a plan row goes by
    // program and booking status and not by how the class bills.
    const qint32 planClass = addClass(program, QStringLiteral("Level 2"), QStringLiteral("Tuesday"),
                                      16, 0, vb::Currency(100), 10, 0,
                                      QStringLiteral("Payment Plan"));
    const qint32 attendanceClass = addClass(program, QStringLiteral("Level 3"),
                                            QStringLiteral("Friday"), 16, 0, vb::Currency(100),
                                            10, 0, QStringLiteral("Attendance"));
    const qint32 confirmed = addBooking(planClass, student);
    const qint32 tentative = addBooking(attendanceClass, student, QStringLiteral("Tentative"));
    const qint32 waiting = addBooking(classId, student, QStringLiteral("Waiting"));
    const qint32 cancelled = addBooking(classId, student, QStringLiteral("Cancelled"));
    const qint32 otherProgram = addProgram(QStringLiteral("Winter"));
    const qint32 elsewhere = addBooking(addClass(otherProgram), student);
    const qint32 empty = addProgram(QStringLiteral("Empty"));
    // Two rows are overdue at once. Both are charged in the same run, so an enrolled booking ends
    // with two separate entries of 20/2, not one of 40/4.
    const qint32 first = addPlanRow(program, today().addDays(-14), vb::Currency(20));
    const qint32 second = addPlanRow(program, today().addDays(-7), vb::Currency(20));
    // A program without bookings still has its row marked as run; otherwise the row would be
    // offered again at each log-in.
    const qint32 none = addPlanRow(empty, today().addDays(-7), vb::Currency(5));
    const qint32 later = addPlanRow(program, today().addDays(7), vb::Currency(20));

    processNow(open());
    const QStringList twice{QStringLiteral("Charge 20/2"), QStringLiteral("Charge 20/2")};
    EXPECT_EQ(ledger(confirmed), twice);
    EXPECT_EQ(ledger(tentative), twice);
    EXPECT_TRUE(ledger(waiting).isEmpty());
    EXPECT_TRUE(ledger(cancelled).isEmpty());
    EXPECT_TRUE(ledger(elsewhere).isEmpty());
    EXPECT_EQ(runFlag(first), 1);
    EXPECT_EQ(runFlag(second), 1);
    EXPECT_EQ(runFlag(none), 1);
    EXPECT_EQ(runFlag(later), 0);
    // GST comes from the program. The centre's default code was set to FRE in SetUp, so a charge
    // that used the default would read differently here.
    EXPECT_EQ(value(QStringLiteral("SELECT TaxCode & '|' & RevenueAccount & '|' & ReceivedFrom "
                                   "FROM Payments WHERE BookingID = %1")
                        .arg(confirmed)),
              QStringLiteral("GST|4-1000|Ann Lee"));
}

TEST_F(DueWork, ProcessLaterChangesNothing)
{
    const qint32 b = pending(today().addDays(-1));
    const qint32 row = addPlanRow(program, today(), vb::Currency(30));
    addBooking(classId, student);
    frmRecurring *w = open();
    // Ticked on purpose, to show that the choice has no effect when the user leaves with Process
    // Later.
    w->chkCancellation->setChecked(true);
    w->cmdLater->click();
    flush();
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(status(b), QStringLiteral("Confirmed"));
    EXPECT_EQ(runFlag(row), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 0);
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(DueWork, ARowRunByAnotherWorkstationIsNotChargedAgain)
{
    const qint32 b = addBooking(classId, student);
    const qint32 row = addPlanRow(program, today(), vb::Currency(30));
    frmRecurring *first = open();
    ASSERT_EQ(first->grdCharge->rows(), 2);

    // Another workstation, on its own connection, charges and marks the row meanwhile.
    {
        // A second connection to the same file, opened in a mode that denies nothing to others, so
        // that it can write while the fixture's connection stays open.
        jet::Connection other(
            QStringLiteral("Provider=MICROSOFT.JET.OLEDB.4.0;Mode=ReadWrite|Share Deny None;") +
            jet::connectionStringFor(dataFile));
        other.open();
        // The payment and the Run flag are committed together, so the window's next look at the
        // row finds both or neither.
        other.beginTrans();
        other.execute(QStringLiteral("INSERT INTO Payments (BookingID, SID, ChargeAmount, "
                                     "ReceiptNo) VALUES (%1, %2, 30, 'Charge')")
                          .arg(b)
                          .arg(student));
        other.execute(QStringLiteral("UPDATE ChargeDate SET Run = 1 WHERE ChargeDateID = %1")
                          .arg(row));
        other.commitTrans();
        other.close();
    }
    // A row that somebody else has already run counts as success, not as a failure: the call
    // returns true and the ledger keeps the other workstation's single entry.
    EXPECT_TRUE(first->ProcessCharges());
    EXPECT_EQ(ledger(b).size(), 1);
    // The same stale list processed twice charges once.
    exec(QStringLiteral("UPDATE ChargeDate SET Run = 0 WHERE ChargeDateID = %1").arg(row));
    exec(QStringLiteral("DELETE FROM Payments"));
    frmRecurring *w = open();
    EXPECT_TRUE(w->ProcessCharges());
    // The window's list is the same for both calls. The second finds Run set in the table and
    // charges nothing.
    EXPECT_TRUE(w->ProcessCharges());
    EXPECT_EQ(ledger(b), QStringList{QStringLiteral("Charge 30/3")});
    // A row that fell due after the list was read waits for the next run.
    const qint32 late = addPlanRow(program, today(), vb::Currency(5));
    // The new row is due, but its key is not in the list that was read earlier, so this call
    // passes it by.
    EXPECT_TRUE(w->ProcessCharges());
    EXPECT_EQ(runFlag(late), 0);
}

// Process Now charges each row as the file holds it at its charge, on a second
// connection changed or deleted after the list was read, and says where that differs
// from the list; a row charged as listed keeps the success message.
TEST_F(DueWork, ProcessNowChargesWhatThePlanRowHoldsAtTheCharge)
{
    const qint32 summer = addBooking(classId, student);
    const qint32 other = addProgram(QStringLiteral("Winter"));
    const qint32 winter = addBooking(addClass(other), student);
    // The title and the beginning shared by the four messages about a difference; the cases add
    // the rest.
    const QString row = QStringLiteral("Changed on Another Workstation|The recurring charge of "
                                       "Summer due %1")
                            .arg(today().toString(QStringLiteral("dd-MMM-yyyy")));
    const struct
    {
        const char *what;
        const char *elsewhere; // %1 the row, %2 the other program
        QStringList summer, winter;
        // 0 stands for a row that is still due and also for the deleted one, where runFlag finds
        // no record.
        int run;
        QString box;
    } cases[] = {
        {"as listed", nullptr, {QStringLiteral("Charge 77/7.7")}, {}, 1,
         QStringLiteral("Success!|Recurring transactions processed successfully!")},
        {"amount changed", "UPDATE ChargeDate SET Amount = 55 WHERE ChargeDateID = %1",
         {QStringLiteral("Charge 55/5.5")}, {}, 1,
         row + QStringLiteral(" was changed on another workstation after it was listed: $55.00 "
                              "was charged, not the $77.00 listed.")},
        {"program changed", "UPDATE ChargeDate SET ProgramID = %2 WHERE ChargeDateID = %1", {},
         {QStringLiteral("Charge 77/7.7")}, 1,
         row + QStringLiteral(" was changed on another workstation after it was listed: $77.00 "
                              "was charged to the enrolments of Winter, not the $77.00 listed "
                              "for Summer.")},
        {"deleted", "DELETE FROM ChargeDate WHERE ChargeDateID = %1", {}, {}, 0,
         row + QStringLiteral(" was deleted on another workstation, so nothing was charged for "
                              "it.")},
        {"moved to a later day", "UPDATE ChargeDate SET [Date] = Date() + 7 WHERE ChargeDateID = %1",
         {}, {}, 0,
         row + QStringLiteral(" was changed on another workstation to fall due on %1, so it was "
                              "not charged; it will be offered again then.")
                   .arg(today().addDays(7).toString(QStringLiteral("dd-MMM-yyyy")))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM Payments"));
        const qint32 plan = addPlanRow(program, today(), vb::Currency(77));
        frmRecurring *w = open();
        // Proves that the window has read the original 77 before the row is changed behind it.
        ASSERT_EQ(w->grdCharge->textMatrix(1, 2), QStringLiteral("$77.00"));
        // Statements without %2 are left as they are by the second arg().
        if (c.elsewhere)
            execElsewhere(QString::fromLatin1(c.elsewhere).arg(plan).arg(other));
        // Destroys the old script before the new one is made, so the two do not exist side by
        // side. The new one starts with no boxes, which lets the check below expect exactly one
        // for this case.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        processNow(w);
        // A single box: the message about the difference takes the place of the success message
        // and does not come in addition to it.
        EXPECT_EQ(boxes(), QStringList{c.box});
        EXPECT_FALSE(windowOpen());
        EXPECT_EQ(ledger(summer), c.summer);
        EXPECT_EQ(ledger(winter), c.winter);
        EXPECT_EQ(runFlag(plan), c.run);
        // Clears the plan row, so the next case's row is again the first line of the list.
        exec(QStringLiteral("DELETE FROM ChargeDate"));
    }
}

TEST_F(DueWork, AFailureMidwayLeavesTheRowDueWithTheBookingsBeforeItCharged)
{
    // The first booking has the lower key and is charged first, which leaves one finished group in
    // front of the failing one.
    const qint32 a = addBooking(classId, student);
    const qint32 b = addBooking(classId, addStudent(QStringLiteral("Bo"), QStringLiteral("Ng")));
    const qint32 row = addPlanRow(program, today().addDays(-1), vb::Currency(30));
    // Refuses payments for the second booking alone, so the failure comes after something has been
    // committed.
    runSqlite(QStringLiteral("CREATE TRIGGER FailSecond BEFORE INSERT ON Payments WHEN "
                             "NEW.BookingID = %1 BEGIN SELECT RAISE(ABORT, 'blocked'); END;")
                  .arg(b)
                  .toUtf8());
    frmRecurring *w = open();
    // AddCharge's own report, shown once the charge's transaction has been rolled back:
    // while the box waits another workstation can write to the file.
    bool wroteElsewhere = false;
    script->answer(ui::vbOK, [&](const ui::ShownDialog &) {
        execElsewhere(QStringLiteral("INSERT INTO ClassGroups (Description) VALUES ('Elsewhere')"));
        wroteElsewhere = true;
    });
    w->cmdNow->click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().first().title, QStringLiteral("Error in Adding Charge"));
    EXPECT_TRUE(wroteElsewhere);
    // The row written from inside the box is there, so no open transaction was holding the file
    // while the user was being told.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM ClassGroups WHERE Description = 'Elsewhere'")), 1);
    // The window stays open after a failure, so the user can press Process Now again.
    EXPECT_TRUE(windowOpen());
    // The bookings are charged a group a transaction, the first of one booking: the group
    // before the failure stays, the failing one posts nothing, the row stays due.
    EXPECT_EQ(ledger(a).size(), 1);
    EXPECT_TRUE(ledger(b).isEmpty());
    EXPECT_EQ(runFlag(row), 0);
    EXPECT_EQ(w->grdCharge->rows(), 2);

    // An engine failure marking the row: reported, its group not kept, no success message;
    // the charge went on after the booking charged before, which is not charged again.
    runSqlite("DROP TRIGGER FailSecond;");
    block(QStringLiteral("ChargeDate"), QStringLiteral("UPDATE"));
    // Added after the window was opened. It is cancelled in this run all the same, and as the
    // charges come later it receives none.
    const qint32 due = pending(today().addDays(-1));
    script->answer(ui::vbOK);
    w->cmdNow->click();
    // Counts both runs: the report of the failed payment and that of the failed update.
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_TRUE(script->shown().last().text.contains(QStringLiteral("Err#")));
    EXPECT_EQ(ledger(a).size(), 1);
    EXPECT_TRUE(ledger(b).isEmpty());
    EXPECT_EQ(runFlag(row), 0);
    // The cancellations ran first and each stands on its own.
    EXPECT_EQ(status(due), QStringLiteral("Cancelled"));
    EXPECT_TRUE(windowOpen());
}

// A plan row's tax is the amount times the tax code's exact rate, rounded once.
TEST_F(DueWork, APlanRowIsTaxedAtTheExactRateRoundedOnce)
{
    exec(QStringLiteral("UPDATE TaxCode SET TaxPercentage = 8.875 WHERE TaxCode = 'GST'"));
    const struct
    {
        int amount;
        const char *tax;
    } cases[] = {{100, "8.875"}, {1000, "88.75"}, {7, "0.6212"}, {1, "0.0888"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        const qint32 b =
            addBooking(classId, addStudent(QStringLiteral("Kid"), QString::number(c.amount)));
        const qint32 row = addPlanRow(program, today(), vb::Currency(c.amount));
        EXPECT_EQ(imodEnrolments::ChargeDuePlanRow(row, today()).outcome,
                  imodEnrolments::ChargeOutcome::Charged);
        EXPECT_EQ(
            ledger(b),
            QStringList{QStringLiteral("Charge %1/%2").arg(c.amount).arg(QLatin1String(c.tax))});
        // Takes the booking out of the enrolled ones, so the next plan row finds just its own
        // booking to charge.
        exec(
            QStringLiteral("UPDATE Bookings SET Status = 'Cancelled' WHERE BookingID = %1").arg(b));
    }
}

TEST_F(DueWork, ACancellationThatFailsIsLeftPending)
{
    const qint32 b = pending(today().addDays(-1));
    charge(b, vb::Currency(50));
    block(QStringLiteral("Bookings"), QStringLiteral("UPDATE"));
    // The failure reaches the caller as an exception. The 50 owing would have needed a credit, and
    // the single ledger row afterwards shows that no credit stayed behind without its
    // cancellation.
    EXPECT_ANY_THROW(imodEnrolments::ProcessDueCancellations(today(), true));
    EXPECT_EQ(status(b), QStringLiteral("Confirmed"));
    EXPECT_EQ(ledger(b).size(), 1);
}

// A plan row charged a group of bookings a transaction: no transaction runs more statements
// for a bigger program, and every enrolled booking is charged once. A charge stopped by a
// failure keeps its groups, leaves the row due and no longer changed, and the next charge of
// it goes on from the booking after the last one charged.
TEST_F(DueWork, APlanRowIsChargedAGroupOfBookingsATransactionAndGoesOnAfterAStop)
{
    const auto charged = [&] {
        return count(QStringLiteral("SELECT * FROM Payments WHERE Type = 'C' AND ChargeAmount = "
                                    "30"));
    };
    const auto enrol = [&](int n) {
        QList<qint32> made;
        for (int i = 0; i < n; ++i)
            made << addBooking(classId, addStudent(QStringLiteral("Kid"), QString::number(i)));
        return made;
    };
    QList<int> most;
    // Starts from whatever enrolled bookings the fixture already holds, since a plan row charges
    // those too.
    int enrolled = count(QStringLiteral("SELECT * FROM Bookings WHERE Status = 'Confirmed' OR "
                                        "Status = 'Tentative'"));
    for (const int n : {4, 16}) {
        SCOPED_TRACE(n);
        enrolled += int(enrol(n).size());
        // Removes the instalments of the previous pass, so the count below belongs to this row
        // alone.
        exec(QStringLiteral("DELETE FROM Payments WHERE ChargeAmount = 30"));
        const qint32 row = addPlanRow(program, today(), vb::Currency(30));
        // Created after the bookings and the plan row, so their statements are not part of the
        // counts.
        ovix::test::StatementsPerTransaction statements;
        EXPECT_EQ(imodEnrolments::ChargeDuePlanRow(row, today(), 3).outcome,
                  imodEnrolments::ChargeOutcome::Charged);
        // The bookings divided by the group size of 3, rounded up: 4 enrolled make 2 transactions
        // and 20 make 7. Marking the row needs no transaction of its own.
        EXPECT_EQ(statements.counts.size(), (enrolled + 2) / 3);
        most << statements.most();
        EXPECT_EQ(charged(), enrolled);
        EXPECT_EQ(runFlag(row), 1);
    }
    EXPECT_LE(most[1], most[0]) << "grew with the program";

    exec(QStringLiteral("DELETE FROM Payments WHERE ChargeAmount = 30"));
    const qint32 row = addPlanRow(program, today(), vb::Currency(30));
    // Not added to enrolled. Being the newest booking it falls into the last group, and the later
    // checks count it as enrolled + 1.
    const QList<qint32> last = enrol(1);
    runSqlite(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Payments WHEN NEW.BookingID "
                             "= %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                  .arg(last[0])
                  .toUtf8());
    script->answer(ui::vbOK); // the charge that could not be written is told
    EXPECT_EQ(imodEnrolments::ChargeDuePlanRow(row, today(), 3).outcome,
              imodEnrolments::ChargeOutcome::Failed);
    // What remains are the full groups before the failing one. With 20 enrolled and the refused
    // booking as number 21, the last group is 19 to 21; it is rolled back whole and 18 stay
    // charged.
    EXPECT_EQ(charged(), enrolled - enrolled % 3);
    EXPECT_EQ(runFlag(row), 0);
    // The row is still offered as due, although part of it has been charged.
    EXPECT_EQ(imodEnrolments::ListDueCharges(today()).last().chargeDateId, row);
    // Run is 0, yet the row can be neither changed nor deleted: some bookings have paid the old
    // amount, and a new one would split the program.
    EXPECT_EQ(imodEnrolments::SavePlanRow(row, program, today(), vb::Currency(99)),
              imodEnrolments::PlanChange::Executed);
    EXPECT_EQ(imodEnrolments::DeletePlanRow(row), imodEnrolments::PlanChange::Executed);
    runSqlite("DROP TRIGGER refuse;");
    // Called without a group size this time, so going on does not depend on using the same groups
    // as the stopped charge.
    EXPECT_EQ(imodEnrolments::ChargeDuePlanRow(row, today()).outcome,
              imodEnrolments::ChargeOutcome::Charged);
    EXPECT_EQ(charged(), enrolled + 1);
    // The progress records are gone once the row is complete; left behind, they would make it look
    // partly charged.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM PlanCharging")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT BookingID FROM Payments WHERE ChargeAmount = 30 GROUP "
                                   "BY BookingID HAVING Count(*) > 1")),
              0);
}

// The charge of a plan row killed at moments spread over the whole of it, each in a child
// process of its own: the next charge of the row, as the next log-in makes it, charges
// every enrolled booking once, none twice, and marks the row run.
TEST_F(DueWork, APlanRowChargeKilledAnywhereIsChargedOnceByTheNextCharge)
{
    for (int i = 0; i < 7; ++i)
        addBooking(classId, addStudent(QStringLiteral("Kid"), QString::number(i)));
    const int enrolled = count(QStringLiteral("SELECT * FROM Bookings WHERE Status = 'Confirmed' "
                                              "OR Status = 'Tentative'"));
    const qint32 row = addPlanRow(program, today(), vb::Currency(30));
    using ovix::test::CountedStatements;
    // Counts the statements run. The count and the moment to kill are static, so the parent and a
    // forked child each have their own copy.
    CountedStatements counted;
    const auto openFile = [](const QString &file) {
        Global::DropDbConnection();
        Global::DbConnection().open(jet::connectionStringFor(file));
    };
    // The connection is dropped before copying so that the file is at rest, and an old copy is
    // removed because QFile::copy does not overwrite. It leaves no connection open, so callers
    // open the file they want next.
    const auto copyOf = [&](const QString &name) {
        Global::DropDbConnection();
        const QString file = dir.file(name);
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(dataFile, file));
        return file;
    };
    // An undisturbed charge on a copy measures how many statements the whole takes. The original
    // file keeps its uncharged row for the copies that follow.
    openFile(copyOf(QStringLiteral("clean.mdb")));
    CountedStatements::count = 0;
    ASSERT_EQ(imodEnrolments::ChargeDuePlanRow(row, today(), 2).outcome,
              imodEnrolments::ChargeOutcome::Charged);
    const qint64 statements = CountedStatements::count;
    QStringList files;
    // Spreads the moments evenly: 40 statements give a step of 2 and the moments 1, 3, 5 up to 39.
    // The lower limit of 1 matters below 16 statements, where the division gives 0 and the loop
    // would not advance.
    for (qint64 moment = 1; moment <= statements; moment += std::max<qint64>(1, statements / 16)) {
        // Copying also closes the parent's connection before the fork. A SQLite connection must
        // not be carried into a child process, so the child opens its own.
        files << copyOf(QStringLiteral("killed%1.mdb").arg(moment));
        const pid_t child = ::fork();
        if (child == 0) {
            openFile(files.last());
            // Reset after the file is opened, so moment 1 is the first statement of the charge, as
            // in the measured run.
            CountedStatements::count = 0;
            CountedStatements::killAt = moment;
            // Should not return. If it does, _exit ends the child at once without running the rest
            // of the test in it, and the parent sees a normal exit where it expects a kill.
            imodEnrolments::ChargeDuePlanRow(row, today(), 2);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << moment;
    }
    int partly = 0;
    for (const QString &file : files) {
        SCOPED_TRACE(qPrintable(file));
        openFile(file);
        const int before = count(QStringLiteral("SELECT * FROM Payments WHERE ChargeAmount = 30"));
        // Counts the copies in which the kill left some bookings charged and others not.
        partly += before > 0 && before < enrolled;
        // Runs to the end here because the moment to kill was set in the children's memory and not
        // in the parent's.
        EXPECT_EQ(imodEnrolments::ChargeDuePlanRow(row, today()).outcome,
                  imodEnrolments::ChargeOutcome::Charged);
        EXPECT_EQ(count(QStringLiteral("SELECT DISTINCT BookingID FROM Payments WHERE "
                                       "ChargeAmount = 30")),
                  enrolled);
        // Together with the distinct count this means one charge a booking: a missing one would
        // lower the first number, a double one would raise this.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ChargeAmount = 30")),
                  enrolled);
        EXPECT_EQ(runFlag(row), 1);
    }
    // Makes sure that the kills really hit the middle of the work. If they fell only before the
    // first group or after the last, the checks above would pass without testing anything in
    // between.
    EXPECT_GE(partly, 3);
    // Leaves the connection on the test's own file and not on the last copy.
    openFile(dataFile);
}

using ovix::test::BeforeTransaction;

// A plan row charges each student once whatever moves come between its groups: a student
// moved on another workstation while the row charges, and one moved after a charge stopped
// part-way, before the next log-in charges the row on. The moved booking carries its
// instalment to its new key; a booking deleted before its group is charged nothing.
TEST_F(DueWork, APlanRowChargesEachStudentOnceWhateverMovesComeBetweenItsGroups)
{
    // In the same program, so the moved booking is still one the plan row applies to and would be
    // charged again at its new key if its earlier instalment went unnoticed.
    const qint32 other = addClass(program, QStringLiteral("Level 2"));
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped, moved, charged on" : "moved while charging");
        // Takes the first pass's bookings out, so the second starts with its own six.
        exec(QStringLiteral("UPDATE Bookings SET Status = 'Cancelled'"));
        exec(QStringLiteral("DELETE FROM Payments"));
        QList<qint32> booked;
        for (int i = 0; i < 6; ++i)
            booked << addBooking(classId, addStudent(QStringLiteral("Kid"), QString::number(i)));
        const qint32 row = addPlanRow(program, today(), vb::Currency(30));
        // The move of the first booking, charged in the first group, as another desk makes it.
        const auto moveFirst = [&] {
            // The copy is made first because it takes over the old booking's status; marked as
            // Moved beforehand, the new booking would not be enrolled either.
            execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status, Owing) "
                                         "SELECT StudentID, %1, Status, 0 FROM Bookings WHERE "
                                         "BookingID = %2")
                              .arg(other)
                              .arg(booked[0]));
            // The highest key is the copy just inserted. Its instalment goes with it, so the
            // charge can tell that this student has paid.
            execElsewhere(QStringLiteral("UPDATE Payments SET BookingID = (SELECT Max(BookingID) "
                                         "FROM Bookings) WHERE BookingID = %1")
                              .arg(booked[0]));
            execElsewhere(QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1")
                              .arg(booked[0]));
            // And the fifth, which owes nothing yet, deleted.
            execElsewhere(
                QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(booked[4]));
        };
        if (stopped) {
            // With groups of two the bookings fall into 0 and 1, 2 and 3, 4 and 5. Refusing number
            // 3 keeps the first group and rolls back the second, so number 2 is left uncharged as
            // well.
            runSqlite(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Payments WHEN "
                                     "NEW.BookingID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                          .arg(booked[3])
                          .toUtf8());
            script->answer(ui::vbOK);
            EXPECT_EQ(imodEnrolments::ChargeDuePlanRow(row, today(), 2).outcome,
                      imodEnrolments::ChargeOutcome::Failed);
            runSqlite("DROP TRIGGER refuse;");
            moveFirst();
            EXPECT_EQ(imodEnrolments::ChargeDuePlanRow(row, today(), 2).outcome,
                      imodEnrolments::ChargeOutcome::Charged);
        } else {
            // Runs the move just before the second transaction, when the first group is committed
            // and the others have not begun.
            BeforeTransaction between(2, moveFirst);
            EXPECT_EQ(imodEnrolments::ChargeDuePlanRow(row, today(), 2).outcome,
                      imodEnrolments::ChargeOutcome::Charged);
            EXPECT_TRUE(between.ran);
        }
        // Six students less the one whose booking was deleted. A second charge for the moved
        // student would make 6 rows here and leave the distinct count below at 5.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ChargeAmount = 30")), 5);
        EXPECT_EQ(
            count(QStringLiteral("SELECT DISTINCT SID FROM Payments WHERE ChargeAmount = 30")), 5);
        // Neither old key holds a payment: the first booking's went to its new key, and the fifth
        // was deleted before its group came up.
        for (const qint32 b : {booked[0], booked[4]})
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1").arg(b)),
                      0)
                << b;
        EXPECT_EQ(runFlag(row), 1);
    }
}

// The due cancellations are listed first and each written in a transaction of its own: one
// that another workstation puts off to a later day, cancels or deletes after the list was read
// is left as that workstation left it; one it moves (the move carries the date) is cancelled
// at its new key in the same run, the list read again once worked through; and a second run
// cancels nothing twice.
TEST_F(DueWork, ADueCancellationChangedElsewhereAfterTheListIsTakenAsItIsNow)
{
    const qint32 other = addClass(program, QStringLiteral("Level 2"));
    const qint32 due = pending(today().addDays(-2));
    const qint32 putOff = pending(today().addDays(-2));
    const qint32 moved = pending(today().addDays(-2));
    const qint32 cancelled = pending(today().addDays(-2));
    const qint32 deleted = pending(today().addDays(-2));
    // Gives each booking a balance, so a cancellation with adjustment leaves a credit row that can
    // be counted.
    for (const qint32 b : {due, putOff, moved, cancelled, deleted})
        charge(b, vb::Currency(40));
    // Fires before the first transaction, after the due bookings were listed, so the four changed
    // ones are in the list with data that is no longer true.
    BeforeTransaction between(1, [&] {
        execElsewhere(QStringLiteral("UPDATE Bookings SET CancelDate = #%1# WHERE BookingID = %2")
                          .arg(today().addDays(7).toString(Qt::ISODate))
                          .arg(putOff));
        // Copies the cancel date along with the status, so the new booking is itself due. It was
        // not in the first list and is found when the list is read again.
        execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status, Owing, "
                                     "CancelDate, CancelReason) SELECT StudentID, %1, Status, 0, "
                                     "CancelDate, CancelReason FROM Bookings WHERE BookingID = %2")
                          .arg(other)
                          .arg(moved));
        execElsewhere(QStringLiteral("UPDATE Payments SET BookingID = (SELECT Max(BookingID) "
                                     "FROM Bookings) WHERE BookingID = %1")
                          .arg(moved));
        execElsewhere(
            QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1").arg(moved));
        execElsewhere(
            QStringLiteral("UPDATE Bookings SET Status = 'Cancelled' WHERE BookingID = %1")
                .arg(cancelled));
        execElsewhere(QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(deleted));
    });
    // The new key has to be worked out beforehand, because the move happens inside the call below.
    // The assertion after the call confirms the guess before the table of cases relies on it.
    const qint32 movedTo = value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt() + 1;
    // Two are cancelled here: the untouched booking and the moved one at its new key.
    EXPECT_EQ(imodEnrolments::ProcessDueCancellations(today(), true), 2);
    EXPECT_TRUE(between.ran);
    ASSERT_EQ(value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt(), movedTo);
    // The booking cancelled elsewhere ends as Cancelled with no credit, since this run leaves it
    // alone and does not adjust its balance. The deleted one has no record, which status() returns
    // as an empty text.
    const struct
    {
        qint32 booking;
        const char *status;
        int credits;
    } cases[] = {{due, "Cancelled", 1},     {putOff, "Confirmed", 0},    {moved, "Moved", 0},
                 {movedTo, "Cancelled", 1}, {cancelled, "Cancelled", 0}, {deleted, "", 0}};
    const auto credits = [&](qint32 b) {
        return count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1 AND ReceiptNo = "
                                    "'Cancelled'")
                         .arg(b));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.booking);
        EXPECT_EQ(status(c.booking), QString::fromLatin1(c.status));
        EXPECT_EQ(credits(c.booking), c.credits);
    }
    // Run again: nothing is cancelled or credited twice.
    EXPECT_EQ(imodEnrolments::ProcessDueCancellations(today(), true), 0);
    for (const auto &c : cases)
        EXPECT_EQ(credits(c.booking), c.credits) << c.booking;
}
