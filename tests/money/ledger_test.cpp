/*
 * Checks the money rules of the Payments ledger: writing, changing and deleting rows, charging a
 * booking, moving a student's credit, placing the rows of an older file, and handing out receipt
 * numbers. A student's balance is charges less payments, so a credit is a negative balance. Most
 * tests build bookings and rows through the fixture, call the program's function, then read the
 * rows or the balance back. Failures are forced with blocked tables or SQLite triggers to see what
 * is undone. The last tests take receipt numbers from several threads or processes at once.
 */
#include "moneyfixture.h"

#include "access/frmcentreinfo.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "core/upgrade.h"
#include "enrolments/imodenrolments.h"
#include "money/imodmoney.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"

#include <QSet>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Ledger = LedgerTest;

TEST_F(Ledger, AddChargeWritesOneChargeRowAndSaysSo)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 b = addBooking(c, s);
    // The charge below is given no tax code, so this default is what its row must carry.
    Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultTaxCode),
                                         QStringLiteral("FRE"));
    // The type is passed as P but stored as C: AddCharge writes charges whatever type it is given.
    // The amounts are negative, which makes the row a credit to the student.
    ASSERT_TRUE(imodMoney::AddCharge(QStringLiteral("P"), vb::Currency(-12.5), vb::Currency(-1.25),
                                     QStringLiteral("4-1000"), b, s, 7, QString(),
                                     QStringLiteral("Note"), QStringLiteral("CreditApplied"),
                                     QStringLiteral("Credit")));
    jet::Recordset rs(Global::DbConnection(), QStringLiteral("SELECT * FROM Payments"));
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value(QStringLiteral("Type")).toString(), QStringLiteral("C"));
    EXPECT_EQ(rs.value(QStringLiteral("ReceiptNo")).toString(), QStringLiteral("Charge"));
    EXPECT_EQ(rs.value(QStringLiteral("ReceivedFrom")).toString(), QStringLiteral("Amy Ng"));
    EXPECT_EQ(rs.value(QStringLiteral("TaxCode")).toString(), QStringLiteral("FRE"));
    EXPECT_EQ(vb::CCur(rs.value(QStringLiteral("ChargeAmount"))), vb::Currency(-12.5));
    EXPECT_EQ(vb::CCur(rs.value(QStringLiteral("ChargeGST"))), vb::Currency(-1.25));
    EXPECT_EQ(vb::CCur(rs.value(QStringLiteral("Amount"))), vb::Currency());
    EXPECT_EQ(rs.value(QStringLiteral("AttendanceID")).toInt(), 7);
    // The charge is dated by day alone, with the time at midnight.
    EXPECT_EQ(rs.value(QStringLiteral("Date")).toDateTime().time(), QTime(0, 0));
    // What the row is for and the writer's own action, unless an action names itself.
    EXPECT_EQ(rs.value(QStringLiteral("ChargeFor")).toString(), QStringLiteral("CreditApplied"));
    EXPECT_EQ(rs.value(QStringLiteral("WrittenBy")).toString(), QStringLiteral("Credit"));
    rs.close();
    {
        // While this object lives, its name goes into WrittenBy in place of the one passed to
        // AddCharge, here Move instead of Booking. The braces end it before the rows after it are
        // written.
        imodMoney::WritingAction move(QStringLiteral("Move"));
        ASSERT_TRUE(imodMoney::AddCharge(QStringLiteral("C"), vb::Currency(1), vb::Currency(),
                                         QString(), b, s, 0, QString(), QString(),
                                         QStringLiteral("Enrolment"), QStringLiteral("Booking")));
    }
    EXPECT_EQ(value(QStringLiteral("SELECT WrittenBy FROM Payments WHERE ChargeFor = "
                                   "'Enrolment'"))
                  .toString(),
              QStringLiteral("Move"));
    exec(QStringLiteral("DELETE FROM Payments WHERE ChargeFor = 'Enrolment'"));
    // The balance counts ChargeAmount alone. The tax of -1.25 is not added, or it would be -13.75.
    EXPECT_EQ(imodStudents::GetStudentBalance(s), vb::Currency(-12.5));

    // Makes the insert fail inside the database. AddCharge then shows a box and returns false
    // instead of throwing, and the ledger keeps its one row.
    block(QStringLiteral("Payments"), QStringLiteral("INSERT"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(imodMoney::AddCharge(QStringLiteral("C"), vb::Currency(1), vb::Currency(),
                                      QString(), b, s, 0, QString(), QString(), QString(),
                                      QString()));
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Error in Adding Charge"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 1);
}

TEST_F(Ledger, ChargeBookingThenOfferStudentCreditMovesTheCredit)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 c = addClass(p);
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 old = addBooking(c, s, QStringLiteral("Cancelled"));
    // A payment of 30 on a cancelled booking that has no charge, which leaves the student 30 in
    // credit.
    exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, ChargeAmount, "
                        "DiscountAmount, DiscountGST, Type) VALUES (%1, %2, 30, 0, 0, 0, 'P')")
             .arg(old)
             .arg(s));
    const qint32 b = addBooking(c, s);
    // The charge asks nothing; the offer comes after it, as a step of its own.
    ASSERT_EQ(imodEnrolments::ChargeBooking(b, s, c, p), 1);
    EXPECT_TRUE(script->shown().isEmpty());
    script->answer(ui::vbYes);
    ASSERT_EQ(imodEnrolments::OfferStudentCredit(b, s, c, p), 1);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Use credit this term?"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("Amy Ng has a credit balance of $30.00. Do you want to apply this "
                             "credit to this booking?"));
    // The old booking nets to 0, the new one owes 100 - 30; the balance is unchanged.
    auto net = [this](qint32 booking) {
        // What a booking still owes: its charges less its payments. A negative result is a credit.
        return vb::CCur(value(QStringLiteral("SELECT Sum(ChargeAmount) - Sum(Amount) FROM Payments "
                                             "WHERE BookingID = %1")
                                  .arg(booking)));
    };
    // The credit moves as charges and the payment itself is not touched: 30 is charged to the old
    // booking, 30 - 30 = 0, and -30 to the new one, 100 - 30 = 70.
    EXPECT_EQ(net(old), vb::Currency());
    EXPECT_EQ(net(b), vb::Currency(70));
    EXPECT_EQ(imodStudents::GetStudentBalance(s), vb::Currency(70));
}

// The credit before a booking is the balance less what the booking was charged, read from its
// rows: a price changed on another workstation between the charge and the offer (answered
// No there, or Yes and the booking re-charged) neither grows nor shrinks the credit offered,
// and the student's balance stays what it was. A class switched meanwhile to a mode that
// charges nothing up front still has its booking's charge offered the credit.
TEST_F(Ledger, TheCreditOfferedIsTheBalanceLessWhatTheBookingWasCharged)
{
    // Each case changes the class after the booking was charged 100 and before the credit is
    // offered. The price or mode the class has by then must not affect the 30 offered.
    const struct
    {
        const char *what;
        double priceElsewhere;
        bool recharged;
        const char *modeElsewhere = "Enrolment";
    } cases[] = {{"raised, not re-charged", 120, false},
                 {"lowered, not re-charged", 80, false},
                 {"raised and re-charged", 120, true},
                 {"switched to attendance, not re-charged", 12, false, "Attendance"},
                 {"switched to a payment plan, not re-charged", 100, false, "Payment Plan"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case has its own program, class and student, because rows of earlier cases stay in
        // the ledger and the balance is taken per student.
        const qint32 p = addProgram(QStringLiteral("Term 1"));
        const qint32 cls = addClass(p);
        const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        const qint32 old = addBooking(cls, s, QStringLiteral("Cancelled"));
        addRow({.booking = old, .student = s, .amount = vb::Currency(30)});
        const qint32 b = addBooking(cls, s);
        // Charges the price of the moment, 100. The balance is then 100 - 30 = 70, and 70 - 100
        // gives back the credit of 30.
        ASSERT_EQ(imodEnrolments::ChargeBooking(b, s, cls, p), 1);
        // From here the class's price differs from what the booking holds. Working from a price of
        // 120 would give 70 - 120 and offer 50; from 80 it would offer 10.
        execElsewhere(
            QStringLiteral("UPDATE Classes SET Cost = %1, AttendChargeOn = '%2' WHERE ClassID = %3")
                .arg(c.priceElsewhere)
                .arg(QString::fromLatin1(c.modeElsewhere))
                .arg(cls));
        // Settling charges the booking up to the new price, so its rows come to 120. The balance
        // is then 90, and 90 - 120 is again a credit of 30.
        if (c.recharged)
            ASSERT_EQ(imodClasses::SettleClassesAfterChange(
                          QStringLiteral("C.ClassID = %1").arg(cls), QStringLiteral("ClassView")),
                      1);
        const vb::Currency charged = c.recharged ? vb::Currency(c.priceElsewhere)
                                                 : vb::Currency(100);
        // The script keeps the boxes of all cases, so each case counts from where it started.
        const qsizetype shown = script->shown().size();
        script->answer(ui::vbYes); // "Use credit this term?"
        ASSERT_EQ(imodEnrolments::OfferStudentCredit(b, s, cls, p), 1);
        ASSERT_EQ(script->shown().size(), shown + 1);
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("Amy Ng has a credit balance of $30.00. Do you want to apply "
                                 "this credit to this booking?"));
        EXPECT_EQ(imodStudents::GetStudentBalance(s), charged - vb::Currency(30));
        EXPECT_EQ(vb::CCur(value(QStringLiteral("SELECT Sum(ChargeAmount) - Sum(Amount) FROM "
                                                "Payments WHERE BookingID = %1")
                                     .arg(b))),
                  charged - vb::Currency(30));
    }
}

// These classes are not charged on booking. ChargeBooking still returns 1, the value it returns
// after charging, so a caller must not take 1 to mean that a row was written.
TEST_F(Ledger, ChargeBookingSkipsAttendanceAndPaymentPlanClasses)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    for (const char *mode : {"Attendance", "Payment Plan"}) {
        const qint32 c = addClass(p, QStringLiteral("L"), QStringLiteral("Monday"), 9, 0,
                                  vb::Currency(100), 10, 0, QString::fromLatin1(mode));
        EXPECT_EQ(imodEnrolments::ChargeBooking(addBooking(c, s), s, c, p), 1);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 0);
}

TEST_F(Ledger, AddChargeStoresEveryChargeAsAChargeRowOfTheSystem)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 b = addBooking(c, s);
    Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultTaxCode),
                                         QStringLiteral("FRE"));
    // Each case gives the arguments that vary and the columns they should lead to. Columns that
    // are the same for every charge are checked in the loop.
    struct Case
    {
        const char *what;
        const char *rowType;
        // False writes the charge on booking 0, which belongs to the student but to no class.
        // ReceivedFrom then stays empty, while SID still names the student.
        bool onBooking;
        const char *taxCode;
        QString notes;
        const char *storedTaxCode;
        const char *receivedFrom;
        // Expected to be 1 only for the note "Passport Fee" on booking 0. The same note on a real
        // booking, or another note on booking 0, leaves it at 0.
        int passportFee;
    } cases[] = {
        {"empty tax code takes the default", "C", true, "", QString(), "FRE", "Amy Ng", 0},
        {"given tax code kept", "C", true, "N-T", QString(), "N-T", "Amy Ng", 0},
        {"P stored as a charge", "P", true, "GST", QString(), "GST", "Amy Ng", 0},
        {"passport fee on booking 0", "C", false, "GST", QStringLiteral("Passport Fee"), "GST", "",
         1},
        {"passport fee notes on a booking", "C", true, "GST", QStringLiteral("Passport Fee"),
         "GST", "Amy Ng", 0},
        {"other notes on booking 0", "C", false, "GST", QStringLiteral("Joining Fee"), "GST", "",
         0},
        {"notes that look like SQL or HTML", "C", true, "GST",
         QStringLiteral("O'Brien's \"fee\" #3; <b>&amp;</b>"), "GST", "Amy Ng", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Leaves the next charge as the only row, so the unfiltered query reads that one. The
        // moveNext at the end of the loop confirms there is no second.
        exec(QStringLiteral("DELETE FROM Payments"));
        ASSERT_TRUE(imodMoney::AddCharge(QString::fromLatin1(k.rowType), vb::Currency(20),
                                         vb::Currency(2), QStringLiteral("4-1000"),
                                         k.onBooking ? b : 0, s, 0,
                                         QString::fromLatin1(k.taxCode), k.notes,
                                         QStringLiteral("Enrolment"), QStringLiteral("Booking")));
        jet::Recordset rs(Global::DbConnection(), QStringLiteral("SELECT * FROM Payments"));
        ASSERT_FALSE(rs.eof());
        namespace col = imodMoney::PaymentsColumn;
        EXPECT_EQ(rs.value(col::Type).toString(), QStringLiteral("C"));
        EXPECT_EQ(rs.value(col::ReceiptNo).toString(), QStringLiteral("Charge"));
        EXPECT_EQ(rs.value(col::AuthorisedBy).toString(), QStringLiteral("Ovix"));
        EXPECT_EQ(rs.value(col::TaxCode).toString(), QString::fromLatin1(k.storedTaxCode));
        EXPECT_EQ(rs.value(col::BookingID).toInt(), k.onBooking ? b : 0);
        EXPECT_EQ(rs.value(col::SID).toInt(), s);
        EXPECT_EQ(rs.value(col::ReceivedFrom).toString(), QString::fromLatin1(k.receivedFrom));
        EXPECT_EQ(rs.value(col::Notes).toString(), k.notes);
        EXPECT_EQ(rs.value(col::PassportFee), QVariant(k.passportFee));
        EXPECT_EQ(rs.value(col::SessionNo), QVariant(0));
        EXPECT_EQ(rs.value(col::Banked), QVariant(0));
        // A charge brings in no money and grants no discount, so these columns must be zero and
        // not hold a copy of the charge. The column is printed when one differs.
        for (int money : {col::Amount, col::DiscountAmount, col::GSTCollected, col::RevenueAmount,
                          col::DiscountGST})
            EXPECT_EQ(vb::CCur(rs.value(money)), vb::Currency()) << money;
        EXPECT_EQ(vb::CCur(rs.value(col::ChargeAmount)), vb::Currency(20));
        EXPECT_EQ(vb::CCur(rs.value(col::ChargeGST)), vb::Currency(2));
        rs.moveNext();
        EXPECT_TRUE(rs.eof());
    }
    // A passport fee charged this way shows as owing on the payment window's line.
    EXPECT_EQ(imodMoney::GetPassportFeeTotals(s), vb::Currency());
    // Clears the last case's row, so the 15 read below can come only from the charge made next.
    exec(QStringLiteral("DELETE FROM Payments"));
    ASSERT_TRUE(imodMoney::AddCharge(QStringLiteral("C"), vb::Currency(15), vb::Currency(), {}, 0,
                                     s, 0, {}, QStringLiteral("Passport Fee"),
                                     QStringLiteral("PassportFee"), QStringLiteral("Passport")));
    EXPECT_EQ(imodMoney::GetPassportFeeTotals(s), vb::Currency(15));
}

// SetChargeAmount adds to the charge and does not replace it: 20 with 5 becomes 25, 20 with -5
// becomes 15.
TEST_F(Ledger, SetChargeAmountAddsToTheRowAndLeavesOthersAlone)
{
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const struct
    {
        vb::Currency add;
        vb::Currency left;
    } cases[] = {{vb::Currency(5), vb::Currency(25)}, {vb::Currency(-5), vb::Currency(15)}};
    for (const auto &k : cases) {
        const qint32 row = addRow({.student = s, .type = QStringLiteral("C"),
                                   .charge = vb::Currency(20)});
        // A second row of the same student with the same charge. An update that chose its row by
        // student or amount would change this one too.
        const qint32 other = addRow({.student = s, .type = QStringLiteral("C"),
                                     .charge = vb::Currency(20)});
        imodMoney::SetChargeAmount(row, k.add);
        auto charge = [this](qint32 id) {
            return vb::CCur(value(
                QStringLiteral("SELECT ChargeAmount FROM Payments WHERE PaymentID = %1").arg(id)));
        };
        EXPECT_EQ(charge(row), k.left);
        EXPECT_EQ(charge(other), vb::Currency(20));
    }
    // Row count and sum are taken before a call with an ID that no row has. The call must pass
    // quietly and change neither.
    const int rows = count(QStringLiteral("SELECT * FROM Payments"));
    const QVariant sum = value(QStringLiteral("SELECT Sum(ChargeAmount) FROM Payments"));
    imodMoney::SetChargeAmount(99999, vb::Currency(5));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), rows);
    EXPECT_EQ(value(QStringLiteral("SELECT Sum(ChargeAmount) FROM Payments")), sum);

    // A failure of the engine reaches the caller, so that its transaction rolls back.
    const qint32 row = addRow({.student = s, .type = QStringLiteral("C"),
                               .charge = vb::Currency(20)});
    block(QStringLiteral("Payments"), QStringLiteral("UPDATE"));
    // Unlike AddCharge, a failure here is thrown and shows no box. A caller that swallowed it
    // could commit a half-made change.
    EXPECT_ANY_THROW(imodMoney::SetChargeAmount(row, vb::Currency(1)));
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(Ledger, DeletePaymentRowRemovesOneRowAndSaysNothingWhenItCannot)
{
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 gone = addRow({.student = s, .amount = vb::Currency(10)});
    const qint32 kept = addRow({.student = s, .amount = vb::Currency(10)});
    imodMoney::DeletePaymentRow(gone);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE PaymentID = %1").arg(gone)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE PaymentID = %1").arg(kept)), 1);

    // With deleting blocked, DeletePaymentRow neither throws nor shows a box, and the row stays. A
    // caller that must know whether the row is gone has to look.
    block(QStringLiteral("Payments"), QStringLiteral("DELETE"));
    imodMoney::DeletePaymentRow(kept);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE PaymentID = %1").arg(kept)), 1);
    EXPECT_TRUE(script->shown().isEmpty());
}

// Only a booking in credit is collected from. Here one has 30 paid and no charge, one has 40
// charged and 40 paid, and one owes 12, so a single row is added.
TEST_F(Ledger, CollectStudentCreditChargesEachCreditAtItsProgramsRates)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 credit = bookInProgram(s, p);
    const qint32 even = bookInProgram(s, p);
    const qint32 owing = bookInProgram(s, p);
    addRow({.booking = credit, .student = s, .amount = vb::Currency(30)});
    addRow({.booking = even, .student = s, .type = QStringLiteral("C"),
            .charge = vb::Currency(40)});
    addRow({.booking = even, .student = s, .amount = vb::Currency(40)});
    addRow({.booking = owing, .student = s, .type = QStringLiteral("C"),
            .charge = vb::Currency(12)});
    const int before = count(QStringLiteral("SELECT * FROM Payments"));

    ASSERT_TRUE(imodMoney::CollectStudentCredit(s));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), before + 1);
    jet::Recordset rs(Global::DbConnection(),
                      QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = 'Charge'"));
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value(QStringLiteral("BookingID")).toInt(), credit);
    // The charge equals the credit, 30, and brings that booking to 0. Its tax of 3, its revenue
    // account and its tax code are the ones expected for the booking's program.
    EXPECT_EQ(vb::CCur(rs.value(QStringLiteral("ChargeAmount"))), vb::Currency(30));
    EXPECT_EQ(vb::CCur(rs.value(QStringLiteral("ChargeGST"))), vb::Currency(3));
    EXPECT_EQ(rs.value(QStringLiteral("RevenueAccount")).toString(), QStringLiteral("4-1000"));
    EXPECT_EQ(rs.value(QStringLiteral("TaxCode")).toString(), QStringLiteral("GST"));
    rs.close();

    // Nothing is left to collect.
    ASSERT_TRUE(imodMoney::CollectStudentCredit(s));
    // The booking collected from now stands at 30 - 30 = 0, so a second call succeeds and writes
    // nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), before + 1);
}

// Collected up to a limit: the bookings in credit in the order of their keys, each as much as
// is left of the limit, the last one in part, each at its own rate; the rest stays where it is.
TEST_F(Ledger, CollectStudentCreditUpToALimitTakesTheBookingsInCreditInKeyOrder)
{
    // With 30 and 20 held, a limit of 42 takes 30 from the first booking and the remaining 12 from
    // the second. A limit of 0 takes nothing, unlike a call without a limit, and 80 takes no more
    // than the 50 there is.
    const struct
    {
        double upTo;
        double first, second; // collected from each booking in credit (30 and 20 held)
    } cases[] = {{0, 0, 0}, {12.5, 12.5, 0}, {30, 30, 0}, {42, 30, 12}, {80, 30, 20}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.upTo);
        const qint32 p = addProgram(QStringLiteral("Term %1").arg(k.upTo));
        const qint32 s = addStudent(QStringLiteral("Amy"), QString::number(k.upTo));
        const qint32 first = bookInProgram(s, p);
        // Booked between the two bookings in credit, so its key lies between theirs. It has to be
        // passed over without ending the collection.
        const qint32 owing = bookInProgram(s, p);
        const qint32 second = bookInProgram(s, p);
        addRow({.booking = first, .student = s, .amount = vb::Currency(30)});
        addRow({.booking = owing,
                .student = s,
                .type = QStringLiteral("C"),
                .charge = vb::Currency(15)});
        addRow({.booking = second, .student = s, .amount = vb::Currency(20)});
        // 15 - 30 - 20 = -35. Collecting raises the balance by what was taken: a limit of 42
        // brings it to 7.
        const vb::Currency before = imodStudents::GetStudentBalance(s);

        ASSERT_TRUE(imodMoney::CollectStudentCredit(s, vb::Currency(k.upTo)));
        const auto collected = [&](qint32 booking) {
            // Sum over no rows is Null, which happens for a booking nothing was collected from. Nz
            // turns it into 0 before the conversion to money.
            return vb::CCur(vb::Nz(value(QStringLiteral("SELECT Sum(ChargeAmount) FROM Payments "
                                                        "WHERE BookingID = %1 AND ChargeFor = "
                                                        "'CreditCollected'")
                                             .arg(booking)),
                                   0));
        };
        EXPECT_EQ(collected(first), vb::Currency(k.first));
        EXPECT_EQ(collected(second), vb::Currency(k.second));
        EXPECT_EQ(collected(owing), vb::Currency());
        EXPECT_EQ(imodStudents::GetStudentBalance(s), before + vb::Currency(k.first + k.second));
    }
}

// A credit on booking 0 (a fee paid beyond its charge) is collected on the student's own
// booking 0: the student owes what the new booking does, and no row belongs to nobody.
TEST_F(Ledger, ACreditOnBookingZeroIsCollectedOnTheStudentsOwnRows)
{
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    // A fee payment without a charge for it: 25 of credit that stands on booking 0 and not on any
    // class.
    addRow({.booking = 0, .student = s, .amount = vb::Currency(25), .passportFee = 1});
    const qint32 b = bookInProgram(s, addProgram(QStringLiteral("Term 1")));
    ASSERT_EQ(imodEnrolments::ChargeBooking(b, s, imodEnrolments::GetBookingClassID(b),
                                            imodClasses::GetClassProgramId(
                                                imodEnrolments::GetBookingClassID(b))),
              1);
    script->answer(ui::vbYes); // "Use credit this term?"
    ASSERT_EQ(imodEnrolments::OfferStudentCredit(b, s, imodEnrolments::GetBookingClassID(b),
                                                 imodClasses::GetClassProgramId(
                                                     imodEnrolments::GetBookingClassID(b))),
              1);
    // 100 charged for the new booking less the 25 paid before. Collecting from booking 0 and
    // crediting the new booking cancel out.
    EXPECT_EQ(imodStudents::GetStudentBalance(s), vb::Currency(75));
    // Booking 0 can hold rows of any student, so the collecting charge must carry this student's
    // ID.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE SID <> %1").arg(s)), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT ChargeFor FROM Payments WHERE BookingID = 0 AND "
                                   "ChargeAmount <> 0"))
                  .toString(),
              QStringLiteral("CreditCollected"));
}

// An older file's ledger gets its two columns at the open, each row what it is for by the
// rule: by its own columns where they tell, an enrolled booking's charges as its enrolment's
// only when they come to what its class makes it owe up front now (a plan's by its rows'
// amounts); the rest are Unplaced and told, and no settling counts them or changes their
// booking.
TEST_F(Ledger, AnOlderFilesRowsArePlacedByTheRuleAndTheRestAreTold)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 plan = addProgram(QStringLiteral("Plan"), QStringLiteral("Payment Plan"));
    // A plan's instalment of 40 marked as run. It is what lets the 40 charged on the plan's
    // booking be recognised as an Instalment.
    exec(QStringLiteral("INSERT INTO ChargeDate (ProgramID, [Date], Amount, Run) VALUES (%1, "
                        "#2026-02-01#, 40, 1)")
             .arg(plan));
    const qint32 enrolment = addClass(p, QStringLiteral("Level 1"));
    const qint32 attendance = addClass(p, QStringLiteral("Level 2"), QStringLiteral("Monday"), 16,
                                       30, vb::Currency(185), 10, 0, QStringLiteral("Attendance"));
    const qint32 planned = addClass(plan, QStringLiteral("Level 3"), QStringLiteral("Monday"), 16,
                                    30, vb::Currency(0), 10, 0, QStringLiteral("Payment Plan"));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    // One booking for each outcome: charges that match the class price, charges that do not, a
    // class that owes nothing up front, a plan, and a booking no longer enrolled.
    const qint32 settled = addBooking(enrolment, s), lateStart = addBooking(enrolment, s),
                 carried = addBooking(attendance, s), instalments = addBooking(planned, s),
                 cancelled = addBooking(enrolment, s, QStringLiteral("Cancelled"));
    // Brings the table to the shape of an older file. The upgrade has to add both columns before
    // it can fill them.
    runSqlite("ALTER TABLE Payments DROP COLUMN ChargeFor; ALTER TABLE Payments DROP COLUMN "
              "WrittenBy;");
    // A charge with a tenth of its amount as tax. ChargeFor is not given, so what the row is for
    // has to be worked out by the upgrade.
    const auto charge = [&](qint32 booking, double amount) {
        return addRow({.booking = booking, .student = s, .type = QStringLiteral("C"),
                       .charge = vb::Currency(amount),
                       .chargeTax = vb::Currency(amount) / vb::Currency(10)});
    };
    // Building the table also writes the rows, in the order listed, and keeps each row's ID beside
    // the placing expected for it.
    const struct
    {
        qint32 row;
        const char *placed;
    } rows[] = {
        {addRow({.booking = settled, .student = s, .amount = vb::Currency(20)}), "Payment"},
        {addRow({.booking = settled, .student = s, .discount = vb::Currency(5)}), "Discount"},
        {addRow({.booking = 0, .student = s, .type = QStringLiteral("C"),
                 .charge = vb::Currency(25), .passportFee = 1}),
         "PassportFee"},
        {charge(0, 30), "CreditCollected"},
        {charge(settled, 150), "Enrolment"}, // 150 then -50: the class's 100
        {charge(settled, -50), "Enrolment"},
        {charge(lateStart, 100), "Unplaced"}, // 100 less a late start's 20
        {charge(lateStart, -20), "Unplaced"},
        {charge(carried, 185), "Unplaced"}, // "Attendance" owes nothing up front
        {charge(instalments, 40), "Instalment"},
        {charge(cancelled, 100), "Unplaced"}, // no longer enrolled: never settled
    };
    // This row and the next two are recognised by a column of their own, a receipt text or an
    // attendance ID, and not by their amount.
    exec(QStringLiteral("UPDATE Payments SET ReceiptNo = 'Reversal' WHERE PaymentID = %1")
             .arg(addRow({.booking = settled, .student = s, .amount = vb::Currency(-20)})));
    // A session charge on the booking whose enrolment charges come to 100. It must stay out of
    // that sum: 150 - 50 + 12 would be 112 and match nothing.
    exec(QStringLiteral("UPDATE Payments SET AttendanceID = 7 WHERE PaymentID = %1")
             .arg(charge(settled, 12)));
    // The closing row is placed by its receipt text, while the 100 it cancels stays Unplaced
    // because the booking is no longer enrolled.
    exec(QStringLiteral("UPDATE Payments SET ReceiptNo = 'Cancelled' WHERE PaymentID = %1")
             .arg(charge(cancelled, -100)));

    script->answer(ui::vbOK);
    imodData::UpgradeLedgerRows();
    for (const auto &r : rows)
        EXPECT_EQ(value(QStringLiteral("SELECT ChargeFor FROM Payments WHERE PaymentID = %1")
                            .arg(r.row))
                      .toString(),
                  QString::fromLatin1(r.placed))
            << r.row;
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = 'Reversal' AND "
                                   "ChargeFor = 'Reversal'")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE AttendanceID = 7 AND "
                                   "ChargeFor = 'Session'")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = 'Cancelled' AND "
                                   "ChargeFor = 'Closing'")),
              1);
    // Every row must be marked as written by the upgrade, the unplaced ones included.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE WrittenBy Is Null OR "
                                   "WrittenBy <> 'Upgrade'")),
              0);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Ledger Rows Not Placed"));
    // The three rows are the 100 and -20 of the late start and the 185 of the attendance class, on
    // two bookings. The cancelled booking's unplaced 100 is not counted, as that booking is not
    // enrolled.
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("3 charge rows of 2 enrolled bookings, written by an earlier version")))
        << qPrintable(script->shown()[0].text);

    // Settling reads the placed rows and leaves the unplaced ones' bookings, told.
    const int before = count(QStringLiteral("SELECT * FROM Payments"));
    script->answer(ui::vbOK);
    {
        Global::DbTransaction transaction;
        EXPECT_EQ(imodClasses::SettleClassesUpFront({enrolment, attendance, planned},
                                                    QStringLiteral("PriceReset")),
                  2);
        transaction.commit();
    }
    // Settling adds nothing. The placed charges already come to what is owed, 100 for the class
    // and 40 for the plan, and the bookings with unplaced rows are left as they are.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), before);
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_TRUE(script->shown()[1].text.startsWith(QStringLiteral("2 enrolments hold charges")))
        << qPrintable(script->shown()[1].text);
}

TEST_F(Ledger, CollectStudentCreditIsAllOrNothing)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 first = bookInProgram(s, p);
    const qint32 second = bookInProgram(s, p);
    addRow({.booking = first, .student = s, .amount = vb::Currency(30)});
    addRow({.booking = second, .student = s, .amount = vb::Currency(20)});
    // Fails the insert for the second booking alone. Bookings are collected in key order, so the
    // first one's charge has already been written and must be undone.
    runSqlite(QStringLiteral("CREATE TRIGGER BlockSecond BEFORE INSERT ON Payments WHEN "
                             "NEW.BookingID = %1 BEGIN SELECT RAISE(ABORT, 'blocked'); END;")
                  .arg(second)
                  .toUtf8());
    script->answer(ui::vbOK);
    EXPECT_FALSE(imodMoney::CollectStudentCredit(s));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 2);
    // Both credits are still whole: -30 - 20 = -50.
    EXPECT_EQ(imodStudents::GetStudentBalance(s), vb::Currency(-50));
}

TEST_F(Ledger, ACreditRowThatFailsLeavesTheEarlierBookingsAsTheyWere)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 c = addClass(p);
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 old = addBooking(c, s, QStringLiteral("Cancelled"));
    addRow({.booking = old, .student = s, .amount = vb::Currency(30)});
    const qint32 b = addBooking(c, s);
    // Only the credit row (a negative charge) fails.
    runSqlite("CREATE TRIGGER BlockCredit BEFORE INSERT ON Payments WHEN NEW.ChargeAmount < 0 "
              "BEGIN SELECT RAISE(ABORT, 'blocked'); END;");
    ASSERT_EQ(imodEnrolments::ChargeBooking(b, s, c, p), 1);
    // Two boxes follow, so two answers are queued in their order: Yes to using the credit, then OK
    // to the error.
    script->answer(ui::vbYes);
    script->answer(ui::vbOK);
    EXPECT_EQ(imodEnrolments::OfferStudentCredit(b, s, c, p), 0);
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Error in Adding Charge"));
    // Still just the payment of 30. The charge that collected it was written before the credit row
    // failed, and it was taken back with it.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1").arg(old)), 1);
    // The booking's own charge stands, as it was made in a separate step: 100 - 30 = 70.
    EXPECT_EQ(imodStudents::GetStudentBalance(s), vb::Currency(70));
}

// The stored number is the one handed out, and the counter moves on to the next: 41 is given and
// 42 stored. 0 is handed out like any other number, and 32767 goes on to 32768, so the counter
// must not be held in 16 bits.
TEST_F(Ledger, TakeNextReceiptNoHandsOutTheStoredNumberAndRaisesIt)
{
    const struct
    {
        qint32 stored;
    } cases[] = {{41}, {32767}, {0}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.stored);
        exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = %1").arg(k.stored));
        EXPECT_EQ(imodMoney::TakeNextReceiptNo(), k.stored);
        EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(),
                  k.stored + 1);
    }
}

// A paper receipt book may be numbered above the counter: the numbers typed from it are passed
// over when the counter reaches them, so that no two payments share a receipt.
TEST_F(Ledger, TakeNextReceiptNoPassesOverNumbersTheLedgerHolds)
{
    // Both ends are included: range(1200, 1299) gives a hundred numbers.
    const auto range = [](int from, int to) {
        QStringList numbers;
        for (int n = from; n <= to; ++n)
            numbers << QString::number(n);
        return numbers;
    };
    // Receipt numbers are stored as text but have to be compared as numbers. As text, 1000 sorts
    // before 998, and 50 and 59999 fall between 5 and 6. Only the exact text of a number blocks
    // it, so 041 or 41a leaves 41 free.
    const struct
    {
        const char *what;
        qint32 stored;
        QStringList held;
        qint32 handedOut;
    } cases[] = {
        {"a book above the counter", 630, range(1200, 1299), 630},
        {"the counter reaching the book", 1200, range(1200, 1299), 1300},
        {"gaps in the book", 1200, {"1200", "1201", "1203"}, 1202},
        {"held across a count of digits", 998, {"998", "999", "1000"}, 1001},
        {"longer numbers in its text range", 5, {"5", "50", "59999", "6"}, 7},
        {"other texts than the number's", 41, {"041", "41a", " 41", "41 ", "Charge", ""}, 41},
        {"a negative counter", -1, {"-1", "0"}, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        exec(QStringLiteral("DELETE FROM Payments"));
        exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = %1").arg(k.stored));
        for (const QString &receipt : k.held)
            for (int row = 0; row < 2; ++row) // a receipt's rows: one per line paid
                exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, Amount, "
                                    "ReceiptNo) VALUES (0, 1, 'P', 5, %1)")
                         .arg(Global::SqlText(receipt)));
        // The search goes up from the counter to the first free number: with 1200, 1201 and 1203
        // held it gives 1202. The counter then follows that number and not the old count, so 1203
        // is stored.
        EXPECT_EQ(imodMoney::TakeNextReceiptNo(), k.handedOut);
        EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(),
                  k.handedOut + 1);
    }
    exec(QStringLiteral("DELETE FROM Payments"));
}

TEST_F(Ledger, TakeNextReceiptNoFailsOnANullNumberAndWritesNothing)
{
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = Null"));
    // Caught by hand because the error's number is checked too. The ADD_FAILURE line is reached
    // only if a number was handed out after all.
    try {
        imodMoney::TakeNextReceiptNo();
        ADD_FAILURE() << "a number was handed out";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number(), 94);
    }
    EXPECT_TRUE(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).isNull());
    // The failed call left no transaction open: the next change commits.
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 7"));
    // A transaction left open by the failed call would get in the way here, so a normal result
    // also shows that it was closed.
    EXPECT_EQ(imodMoney::TakeNextReceiptNo(), 7);
}

TEST_F(Ledger, TwoWorkstationsTakingReceiptNumbersAtOnceNeverShareOne)
{
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 100"));
    // Share Deny None lets both connections hold the same file open for writing at the same time.
    const QString connect =
        QStringLiteral("Provider=MICROSOFT.JET.OLEDB.4.0;Mode=ReadWrite|Share Deny None;") +
        jet::connectionStringFor(dataFile);
    constexpr int PerWorkstation = 25;
    // Each thread writes to its own element of both arrays, so no lock is needed. They are read
    // after both threads were joined.
    QList<qint32> taken[2];
    QString failure[2];
    // The connection is opened in the thread that uses it. An exception that left a thread would
    // end the whole process, so it is kept as text and checked by the test afterwards.
    auto workstation = [&](int w) {
        try {
            jet::Connection db(connect);
            db.open();
            for (int i = 0; i < PerWorkstation; ++i)
                taken[w] << imodMoney::TakeNextReceiptNo(db);
            db.close();
        } catch (...) {
            failure[w] = core::currentError().description;
        }
    };
    std::thread a(workstation, 0);
    std::thread b(workstation, 1);
    a.join();
    b.join();
    EXPECT_EQ(failure[0], QString());
    EXPECT_EQ(failure[1], QString());
    QSet<qint32> all;
    for (const auto &list : taken)
        for (qint32 n : list)
            all.insert(n);
    // A set drops duplicates, so 50 entries mean that all 50 numbers differ. The counter must then
    // stand at 100 + 50 = 150, which shows that none was skipped either.
    EXPECT_EQ(all.size(), 2 * PerWorkstation);
    EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(),
              100 + 2 * PerWorkstation);
}

namespace {

// Another workstation in a child process (a fork with a connection of its own) that takes
// one receipt number through the program's own path each time it is asked: a byte on
// `ask`, the number (or -1 when it could not take one) on `told`.
class ReceiptTaker
{
public:
    // Creates one pipe for each direction and forks. Each side closes the two ends it does not
    // use; if the child kept the writing end of `ask`, it would never see that pipe end. When a
    // pipe or the fork fails, running() stays false.
    explicit ReceiptTaker(const QString &dataFile)
    {
        int ask[2], told[2];
        if (::pipe(ask) != 0 || ::pipe(told) != 0)
            return;
        m_child = ::fork();
        // The child stays in this block until it exits. It opens its own connection, since an
        // SQLite connection must not be carried across a fork, and it leaves with _exit so that
        // the parent's cleanup and test reporting do not run a second time.
        if (m_child == 0) {
            ::close(ask[1]);
            ::close(told[0]);
            jet::Connection db(jet::connectionStringFor(dataFile));
            db.open();
            char request = 0;
            // Waits for the next request. Once the parent closes its end, read returns 0 and the
            // child leaves the loop.
            while (::read(ask[0], &request, 1) == 1) {
                // Stays -1 when taking a number throws, so the parent always gets an answer and
                // does not wait for one that will not come.
                qint32 number = -1;
                try {
                    number = imodMoney::TakeNextReceiptNo(db);
                } catch (...) {
                }
                if (::write(told[1], &number, sizeof number) != sizeof number)
                    break;
            }
            ::_exit(0);
        }
        ::close(ask[0]);
        ::close(told[1]);
        m_ask = ask[1];
        m_told = told[0];
    }
    // The asking end is closed before the wait. That is what ends the child's loop; waiting first
    // would block for good.
    ~ReceiptTaker()
    {
        ::close(m_ask);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
        ::close(m_told);
    }
    bool running() const { return m_child > 0; }
    // Has it take one; the number it was given, -1 when it got none.
    qint32 take()
    {
        // Blocks until the child has answered, so the number is already taken when this returns.
        // An answer of -1 is also added to `taken`, and a reader of that list has to drop it.
        qint32 number = -1;
        const char request = 'r';
        if (::write(m_ask, &request, 1) != 1 ||
            ::read(m_told, &number, sizeof number) != sizeof number)
            return -1;
        taken << number;
        return number;
    }
    QList<qint32> taken;

private:
    // Positive in the parent once the child runs, -1 if it could not be started.
    pid_t m_child = -1;
    int m_ask = -1;
    int m_told = -1;
};

// Lets the other workstation take a receipt before each statement on the settings row that
// this connection starts outside a write transaction: between any read of the row and the
// write that follows it, as a loaded network lets happen.
int receiptBeforeSettingsStatement(unsigned type, void *taker, void *statement, void *)
{
    // For this kind of trace event SQLite passes the statement about to run. Inside a transaction
    // of this connection the child is not asked: it could be waiting for a lock held here while
    // this side waits for its answer.
    auto *stmt = static_cast<sqlite3_stmt *>(statement);
    if (type == SQLITE_TRACE_STMT && sqlite3_get_autocommit(sqlite3_db_handle(stmt)) &&
        QByteArray(sqlite3_sql(stmt)).contains("CentreInfo"))
        static_cast<ReceiptTaker *>(taker)->take();
    return 0;
}

} // namespace

// The centre settings saved here while another workstation takes receipts: no number is
// handed out twice and none is lost, and the settings changed here are saved.
TEST_F(Ledger, ReceiptsTakenWhileTheCentreSettingsAreSavedAreNeitherRepeatedNorLost)
{
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 100"));
    // The loaded settings now know the number 100, which is out of date as soon as the other
    // process takes one. A save that wrote it back would hand the same numbers out again.
    Global::LoadGlobalSettings();
    ReceiptTaker other(dataFile);
    ASSERT_TRUE(other.running());
    sqlite3 *db = Global::DbConnection().handle();
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, receiptBeforeSettingsStatement, &other);
    for (int save = 1; save <= 3; ++save) {
        auto *w = ui::Forms::shared<frmCentreInfo>();
        w->showForm();
        // Taken while the window is open, between its reading of the settings and the save. The
        // trace adds further takes around the statements of the save itself.
        other.take();
        w->txtField[0]->setText(QStringLiteral("Pool %1").arg(save));
        w->cmdOK_Click();
        flush();
        // The window is gone, which shows that the save went through. The next round therefore
        // starts with a fresh one.
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmCentreInfo")), nullptr);
        other.take();
    }
    // Switched off before the checks, because their queries name CentreInfo as well and would each
    // take another receipt. It also has to stop before `other` is destroyed.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    QList<qint32> numbers = other.taken;
    // Requests that got no number are dropped: a failed take is allowed, a repeated or lost number
    // is not.
    numbers.removeAll(-1);
    QList<qint32> expected;
    // The numbers must run on from 100 without a gap: eight of them have to be 100 to 107, with
    // 108 left in the counter.
    for (qint32 n = 100; n < 100 + numbers.size(); ++n)
        expected << n;
    EXPECT_EQ(numbers, expected) << "each number once, in order";
    // Two takes are asked for directly in each of the three rounds. Fewer than six numbers would
    // mean that the other process was hardly taking part.
    EXPECT_GE(numbers.size(), 6);
    EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(),
              100 + numbers.size());
    // The name typed in the last round is stored, so keeping the receipt counter right did not
    // cost the user's own change.
    EXPECT_EQ(value(QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(), "Pool 3");
}
