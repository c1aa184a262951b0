/*
 * Tests of what a booking owes, how it is looked up, counted and given a status, which errors
 * enrolling raises, and which ledger rows are written when a booking is paid, reduced or credited.
 * The tests build programs, classes, students and bookings with the fixture's helpers, call the
 * code and read the result back through its own functions or straight from Payments. The ledger
 * tests note the last row's id before an action and select the rows above it, so earlier charges
 * and payments stay out of the comparison. Their order matters: the booking is charged first and
 * its program changed afterwards, since the difference between the two is what the expected rows
 * show.
 */
#include "enrolments/cancellation.h"
#include "enrolments/enrolling.h"
#include "enrolments/imodenrolments.h"
#include "timetable/fixture/timetablefixture.h"

#include "core/globaldata.h"
#include "core/lookups.h"
#include "money/latestart.h"
#include "money/moneytables.h"
#include "money/payments.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "students/details/bookingactions.h"
#include "timetable/classes.h"

#include <functional>

using Bookings = TimetableTest;
using namespace imodEnrolments;

TEST_F(Bookings, OwingIsChargesLessPaymentsDiscountsAndDiscountTax)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    struct Case
    {
        const char *what;
        // Each text is pasted whole into the INSERT as its four values, so it must keep this
        // column order. The second case gives 100 - 60 - 5 - 0.5 = 34.5.
        QStringList rows; // ChargeAmount, Amount, DiscountAmount, DiscountGST
        vb::Currency owing;
    };
    const Case cases[] = {
        {"no rows", {}, vb::Currency()},
        {"charged, paid part, discounted", {"100,0,0,0", "0,60,5,0.5"}, vb::Currency(34.5)},
        {"overpaid", {"100,0,0,0", "0,120,0,0"}, vb::Currency(-20)},
    };
    for (const Case &k : cases) {
        // A new booking for each case keeps the rows of the earlier ones out of its sum.
        const qint32 b = addBooking(c, s);
        for (const QString &row : k.rows)
            exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, ChargeAmount, Amount, "
                                "DiscountAmount, DiscountGST, Type) VALUES (%1, %2, %3, 'C')")
                     .arg(b)
                     .arg(s)
                     .arg(row));
        // A booking with no rows at all must still give zero, and an overpaid one a negative
        // amount: 100 - 120 = -20.
        EXPECT_EQ(GetBookingOwing(b), k.owing) << k.what;
    }
}

TEST_F(Bookings, LookUpsOfAMissingBookingGiveNothing)
{
    // No booking is added in this test, so 999 matches nothing. The look-ups must return empty
    // values rather than raise an error.
    EXPECT_EQ(GetBookingClassID(999), 0);
    EXPECT_EQ(GetBookingStudentID(999), 0);
    EXPECT_EQ(GetBookingStudentName(999), QString());
    EXPECT_EQ(GetBookingStatus(999), QString());
    EXPECT_FALSE(HasCancelDate(999));
    EXPECT_EQ(GetCancelDate(999), vb::zeroDate());
}

TEST_F(Bookings, LookUpsOfABooking)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 b = addBooking(c, s, BookingStatus::Tentative);
    EXPECT_EQ(GetBookingClassID(b), c);
    EXPECT_EQ(GetBookingStudentID(b), s);
    EXPECT_EQ(GetBookingStudentName(b), QStringLiteral("Amy Ng"));
    EXPECT_EQ(GetBookingStatus(b), QStringLiteral("Tentative"));
    EXPECT_FALSE(HasCancelDate(b)) << "a Null CancelDate";
    // The zero date also stands for a Null one, so GetCancelDate alone can't tell a booking
    // without a cancel date from a missing booking.
    EXPECT_EQ(GetCancelDate(b), vb::zeroDate());
    exec(QStringLiteral("UPDATE Bookings SET CancelDate = #2026-03-09# WHERE BookingID = %1").arg(b));
    EXPECT_TRUE(HasCancelDate(b));
    EXPECT_EQ(GetCancelDate(b), vb::makeDateTime(2026, 3, 9));
}

TEST_F(Bookings, ClassCountsTakeOnlyTheirStatusesAndClassesWithAProgram)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 c = addClass(p);
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    // These four statuses belong to neither count. They stay in the table, so the later totals
    // also prove that they are passed over.
    for (const QString &status : {BookingStatus::CatchUp, BookingStatus::Moved,
                                  BookingStatus::Cancelled, BookingStatus::NoShow})
        addBooking(c, s, status);
    EXPECT_EQ(CountBookingsInClass(s, c), 0);
    EXPECT_EQ(CountWaitListInClass(s, c), 0);
    addBooking(c, s, BookingStatus::Confirmed);
    addBooking(c, s, BookingStatus::Tentative);
    addBooking(c, s, BookingStatus::Waiting);
    // Another student's booking in the same class, which must not raise Amy's counts.
    addBooking(c, addStudent(QStringLiteral("Bo"), QStringLiteral("Li")));
    // Confirmed and Tentative make the 2; the Waiting one is left to the wait list count.
    EXPECT_EQ(CountBookingsInClass(s, c), 2);
    EXPECT_EQ(CountWaitListInClass(s, c), 1);
    // Four bookings from the loop and three added after it make 7; Bo's is not among them.
    EXPECT_EQ(CountStudentBookings(s), 7) << "every status counts";

    // The class and its bookings stay, so a count that falls to 0 depends on the program's row
    // being there.
    exec(QStringLiteral("DELETE FROM Programs WHERE ProgramID = %1").arg(p));
    EXPECT_EQ(CountBookingsInClass(s, c), 0) << "a class without its program counts nothing";
    EXPECT_EQ(CountWaitListInClass(s, c), 0);
}

TEST_F(Bookings, SetBookingStatusSaysWhenTheStatementFailed)
{
    const qint32 b = addBooking(addClass(addProgram(QStringLiteral("Term 1"))),
                                addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")),
                                BookingStatus::Tentative);
    EXPECT_TRUE(SetBookingStatus(b, BookingStatus::Confirmed));
    EXPECT_EQ(GetBookingStatus(b), BookingStatus::Confirmed);
    // From here an UPDATE of Bookings fails. The call must report that by returning false, leave
    // the stored status alone and show the user nothing.
    block(QStringLiteral("Bookings"), QStringLiteral("UPDATE"));
    EXPECT_FALSE(SetBookingStatus(b, BookingStatus::Cancelled));
    EXPECT_EQ(GetBookingStatus(b), BookingStatus::Confirmed);
    EXPECT_TRUE(script->shown().isEmpty()) << "no message";
}

TEST_F(Bookings, EnrolmentErrorsCarryNumberDescriptionAndSource)
{
    const struct
    {
        int number;
        const char *source, *description;
    } cases[] = {
        {614, "Ovix.frmViewClass", "The student is already enrolled in this class."},
        {615, "Ovix.frmAddBooking", "The student is already enrolled in this program."},
        {616, "Ovix.frmAddBooking",
         "The student is already enrolled in this class on the waiting list."},
        {621, "Ovix.frmMoveStudent", "The class is full"},
    };
    for (const auto &k : cases) {
        try {
            RaiseEnrolmentError(k.number, QLatin1String(k.source));
            // Reached when the call returns normally. It records a failure without leaving the
            // loop, so the remaining numbers are still tried.
            ADD_FAILURE() << "raised nothing";
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), k.number);
            EXPECT_EQ(e.description(), QLatin1String(k.description));
            // The source is read from the derived type, so the error must be thrown as an
            // EnrolmentError and not as a bare vb::Error.
            const auto *enrolment = dynamic_cast<const EnrolmentError *>(&e);
            // An assertion and not an expectation, because the next line dereferences the pointer.
            ASSERT_NE(enrolment, nullptr);
            EXPECT_EQ(enrolment->source(), QLatin1String(k.source));
        }
    }
}

// A payment on a booking and a row that takes off what it owes (its deletion, a
// cancellation's credit, a due cancellation's clearing, a no-show's, a late starter's
// discount, a discount from the pick list) are written under what the booking was charged: the
// program's tax code and account changed since leave the charge where it was written, so the tax
// the booking still owes is the tax of what it still owes. Once a settling has brought its charges
// to the program as it is now, the rows follow the program.
TEST_F(Bookings, WhatIsPaidOrTakenOffABookingIsWrittenUnderWhatItWasCharged)
{
    // The second tax code, at 15 percent against the 10 of GST, makes a row written under the
    // wrong one show in its tax as well as in its code.
    exec(QStringLiteral("INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES "
                        "('T15', 'Fifteen', 15)"));
    exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account) VALUES ('Cash', '1-1100')"));
    const QDate later = QDate::currentDate().addDays(7);
    const struct
    {
        const char *what;
        // Runs after the payment of 40. An ASSERT that fails inside leaves the lambda and not the
        // test, so the checks of the written rows still follow.
        std::function<void(qint32 booking, qint32 student)> action;
        // Read as ChargeAmount/ChargeGST, TaxCode, RevenueAccount, ChargeFor, ReceiptNo. Of 100
        // charged with 10 tax, 40 was paid with 4, so a row clearing the balance is -60/-6.
        const char *row; // the one row written
        // Also runs the case after a settling. settledRow must then be set, since a std::string
        // can't be built from null. With 120 at 15 percent the tax is 18, the payment takes 40 and
        // 6, and clearing leaves -80/-12.
        bool settled = false;
        const char *settledRow = nullptr;
        bool taxed = true; // the row carries the tax of what it takes off
    } cases[] = {
        {"deleted",
         [](qint32 b, qint32) { ASSERT_TRUE(DeleteBookingRows(QStringLiteral("i"), b)); },
         "-60/-6 GST 4-1000 Closing Charge", true, "-80/-12 T15 4-2000 Closing Charge"},
        {"cancelled, its balance cleared",
         [](qint32 b, qint32) {
             // The credit is the whole balance of 60, so nothing is left owing.
             ASSERT_TRUE(
                 SaveCancellation({b, false, {}, QStringLiteral("Moved"), GetBookingOwing(b)}));
         },
         "-60/-6 GST 4-1000 Closing Cancelled"},
        {"cancelled, part of its balance credited",
         [](qint32 b, qint32) {
             ASSERT_TRUE(
                 SaveCancellation({b, false, {}, QStringLiteral("Moved"), vb::Currency(20)}));
         },
         "-20/-2 GST 4-1000 Closing Cancelled", true, "-20/-3 T15 4-2000 Closing Cancelled"},
        {"cancelled when due, its balance cleared",
         [later](qint32 b, qint32) {
             // No amount is given here: the balance is cleared when the due date is processed, and
             // the row is looked for after both steps.
             ASSERT_TRUE(SaveCancellation({b, true, later, QStringLiteral("Moved"), {}}));
             // Processed as of the day after the due date. Bookings of the earlier cases are still
             // in the database, so the 1 also shows that none of them is taken again.
             ASSERT_EQ(ProcessDueCancellations(later.addDays(1), true), 1);
         },
         "-60/-6 GST 4-1000 Closing Cancelled"},
        {"a no-show, its balance cleared",
         [](qint32 b, qint32 s) {
             ASSERT_EQ(int(imodStudents::RecordNoShow(b, s, GetBookingOwing(b))),
                       int(imodStudents::NoShowResult::Recorded));
         },
         "-60/-6 GST 4-1000 Closing Moved", true, "-80/-12 T15 4-2000 Closing Moved"},
        {"a late starter's discount",
         [](qint32 b, qint32) {
             ASSERT_TRUE(imodMoney::WriteLateStartDiscount(b, vb::Currency(30)));
         },
         "-30/-3 GST 4-1000 LateStart Charge", true, "-30/-4.5 T15 4-2000 LateStart Charge"},
        // A discount row carries no tax of its own.
        {"a discount from the pick list",
         [](qint32 b, qint32 s) {
             moneytables::DiscountGrant grant;
             grant.bookingId = b;
             grant.studentId = s;
             // The program is found through the booking's class because the action is handed no
             // more than the booking and the student.
             grant.programId = imodClasses::GetClassProgramId(GetBookingClassID(b));
             grant.details = QStringLiteral("Sibling");
             grant.authorisedBy = QStringLiteral("Pat Kerr");
             grant.total = vb::Currency(25);
             ASSERT_EQ(int(moneytables::WriteShownDiscount(grant, std::nullopt)),
                       int(moneytables::DiscountWrite::Written));
         },
         "0/0 GST 4-1000 Discount ", true, "0/0 T15 4-2000 Discount ", false},
    };
    for (const auto &k : cases) {
        for (const bool settled : {false, true}) {
            if (settled && !k.settled)
                continue;
            SCOPED_TRACE(std::string(k.what) + (settled ? ", settled since" : ""));
            // A new program and class for each pass, because the pass changes the program's tax
            // code and account and may change the class's cost.
            const qint32 p = addProgram(QStringLiteral("Term 1"));
            const qint32 c = addClass(p);
            const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
            const qint32 b = addBooking(c, s);
            ASSERT_EQ(ChargeBooking(b, s, c, p), 1); // 100 with 10 tax under GST
            // Changed after the charge and before the payment, so the booking and its program
            // disagree unless the settling below brings them together.
            exec(QStringLiteral("UPDATE Programs SET TaxCode = 'T15', RevenueAccount = '4-2000' "
                                "WHERE ProgramID = %1")
                     .arg(p));
            if (settled) {
                // Re-priced to 120 and settled: its charges now stand under the program.
                exec(QStringLiteral("UPDATE Classes SET Cost = 120 WHERE ClassID = %1").arg(c));
                ASSERT_EQ(imodClasses::SettleClassesAfterChange(
                              QStringLiteral("C.ClassID = %1").arg(c), QStringLiteral("ClassView")),
                          1);
            }
            // 40 paid, its tax under what the booking was charged too.
            qint32 mark = lastLedgerRow();
            imodMoney::PaymentToWrite payment;
            payment.lines = {{b, s, QStringLiteral("Amy Ng"), {}, vb::Currency(40)}};
            payment.method = QStringLiteral("Cash");
            payment.authorisedBy = QStringLiteral("Pat Kerr");
            imodMoney::WritePayment(payment);
            {
                // The inner block ends the recordset's life before the action writes to the same
                // table.
                jet::Recordset paid(Global::DbConnection(),
                                    QStringLiteral("SELECT GSTCollected, TaxCode, RevenueAccount "
                                                   "FROM Payments WHERE PaymentID > %1")
                                        .arg(mark));
                ASSERT_FALSE(paid.eof());
                // The tax of the 40 paid: 4 at 10 percent as charged, or 6 at 15 percent once
                // settled.
                EXPECT_EQ(QStringLiteral("%1 %2 %3")
                              .arg(vb::CCur(paid.value(0)).toString(), paid.value(1).toString(),
                                   paid.value(2).toString())
                              .toStdString(),
                          settled ? "6 T15 4-2000" : "4 GST 4-1000");
            }
            // Moved past the payment, so that the query below finds just the action's rows.
            mark = lastLedgerRow();
            k.action(b, s);
            QStringList written;
            jet::Recordset rs(Global::DbConnection(),
                              QStringLiteral("SELECT ChargeAmount, ChargeGST, TaxCode, "
                                             "RevenueAccount, ChargeFor, ReceiptNo, BookingID "
                                             "FROM Payments WHERE PaymentID > %1 ORDER BY "
                                             "PaymentID")
                                  .arg(mark));
            for (; !rs.eof(); rs.moveNext()) {
                EXPECT_EQ(rs.value(6).toInt(), b);
                written << QStringLiteral("%1/%2 %3 %4 %5 %6")
                               .arg(vb::CCur(rs.value(0)).toString(),
                                    vb::CCur(rs.value(1)).toString(), rs.value(2).toString(),
                                    rs.value(3).toString(), rs.value(4).toString(),
                                    rs.value(5).toString());
            }
            // The rows are joined into one text, so a second row fails the comparison as surely as
            // a wrong one, and no row gives an empty text.
            EXPECT_EQ(written.join(QStringLiteral(" | ")).toStdString(),
                      std::string(settled ? k.settledRow : k.row));
            // The discount case stops here: its row has a ChargeGST of 0, so the tax owing isn't
            // brought down in step with the balance.
            if (!k.taxed)
                continue;
            // What the booking still owes carries the tax of it, and no more: nothing when
            // the row took off the whole balance.
            const vb::Currency taxOwing =
                vb::CCur(value(QStringLiteral("SELECT Sum(ChargeGST) - Sum(GSTCollected) - "
                                              "Sum(DiscountGST) FROM Payments WHERE BookingID = %1")
                                   .arg(b)));
            // After the credit of 20 the booking owes 40, and 10 - 4 - 2 leaves 4 of tax, which is
            // 10 percent of it. Settled, it owes 60, and 18 - 6 - 3 leaves 9, which is 15 percent.
            EXPECT_EQ(taxOwing.toString().toStdString(),
                      Global::TaxAtRate(GetBookingOwing(b), settled ? 0.15 : 0.1)
                          .toString()
                          .toStdString());
        }
    }
}

// A student's credit moved onto a new booking ("Use credit this term?" answered Yes) is
// collected on the booking that held it and applied on the new one, each row under what its
// booking was charged: the program's tax code and account changed after both were charged
// leave each booking's tax at the tax of what it owes.
TEST_F(Bookings, ACreditIsCollectedAndAppliedUnderWhatEachBookingWasCharged)
{
    exec(QStringLiteral("INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES "
                        "('T15', 'Fifteen', 15)"));
    exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account) VALUES ('Cash', '1-1100')"));
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    // Both classes are in one program, so a single change to it sets both bookings apart from it.
    const qint32 first = addClass(p), second = addClass(p, QStringLiteral("Level 2"));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 held = addBooking(first, s);
    ASSERT_EQ(ChargeBooking(held, s, first, p), 1); // 100 with 10 tax under GST
    imodMoney::PaymentToWrite payment;
    // 130 paid against a charge of 100 leaves the booking owing -30, the credit to be moved.
    payment.lines = {{held, s, QStringLiteral("Amy Ng"), {}, vb::Currency(130)}};
    payment.method = QStringLiteral("Cash");
    payment.authorisedBy = QStringLiteral("Pat Kerr");
    imodMoney::WritePayment(payment); // 30 in credit
    const qint32 booked = addBooking(second, s);
    // Charged before the program changes, so this booking too stands under GST and 4-1000.
    ASSERT_EQ(ChargeBooking(booked, s, second, p), 1);
    exec(QStringLiteral("UPDATE Programs SET TaxCode = 'T15', RevenueAccount = '4-2000' WHERE "
                        "ProgramID = %1")
             .arg(p));
    const qint32 mark = lastLedgerRow();
    // The answer has to be queued before the call that asks the question.
    script->answer(ui::vbYes); // "Use credit this term?"
    ASSERT_EQ(OfferStudentCredit(booked, s, second, p), 1);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Use credit this term?"));
    QStringList written;
    jet::Recordset rs(Global::DbConnection(),
                      QStringLiteral("SELECT BookingID, ChargeAmount, ChargeGST, TaxCode, "
                                     "RevenueAccount, ChargeFor FROM Payments WHERE PaymentID > "
                                     "%1 ORDER BY PaymentID")
                          .arg(mark));
    // The ids are replaced by words, so the expected text doesn't depend on the numbers the
    // database gives; an unexpected booking would show as its number.
    for (; !rs.eof(); rs.moveNext())
        written << QStringLiteral("%1 %2/%3 %4 %5 %6")
                       .arg(rs.value(0).toInt() == held     ? QStringLiteral("held")
                            : rs.value(0).toInt() == booked ? QStringLiteral("booked")
                                                            : rs.value(0).toString(),
                            vb::CCur(rs.value(1)).toString(), vb::CCur(rs.value(2)).toString(),
                            rs.value(3).toString(), rs.value(4).toString(), rs.value(5).toString());
    // The two rows cancel out: 30 brings the old booking from -30 to 0, and -30 brings the new one
    // from 100 to 70.
    EXPECT_EQ(written.join(QStringLiteral(" | ")).toStdString(),
              "held 30/3 GST 4-1000 CreditCollected | booked -30/-3 GST 4-1000 CreditApplied");
    for (const qint32 b : {held, booked}) {
        const vb::Currency taxOwing =
            vb::CCur(value(QStringLiteral("SELECT Sum(ChargeGST) - Sum(GSTCollected) - "
                                          "Sum(DiscountGST) FROM Payments WHERE BookingID = %1")
                               .arg(b)));
        // On the old booking 10 + 3 of charged tax less the 13 in the payment leaves 0, the tax of
        // nothing owed. On the new one 10 - 3 leaves 7, which is 10 percent of 70.
        EXPECT_EQ(taxOwing.toString().toStdString(),
                  Global::TaxAtRate(GetBookingOwing(b), 0.1).toString().toStdString())
            << "booking " << b;
    }
}
