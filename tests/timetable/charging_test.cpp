/*
 * Runs the calls that charge and re-price classes against the data file and checks the ledger
 * rows, prices and message boxes they leave. Most tests start with makeClass, which books
 * students, settles what they owe up front and notes the last ledger key; charges() then reads
 * just the rows after that key, so a test sees what its own call wrote. Where a call is to fail,
 * the answer to its box is queued before the call. The last test makes the same re-charges one row
 * at a time through the helpers above it and compares the two ledgers in full.
 */
#include "fixture/timetablefixture.h"

#include "platform/jet/recordset.h"
#include "platform/jet/storedvalue.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "timetable/classes.h"

#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "money/imodmoney.h"
#include "timetable/programs.h"

#include <QMap>
#include <QSet>

#include <functional>

using namespace imodClasses;

namespace {

// A ledger row cut down to what differs between charges. The attendance is 0 when the row is for
// the enrolment as a whole. Equality takes in all four fields, and comparing lists of these checks
// the order of writing too.
struct Charge
{
    qint32 booking;
    qint32 attendance;
    vb::Currency amount;
    vb::Currency tax;
    bool operator==(const Charge &) const = default;
};

// GoogleTest finds this by the namespace of its argument, so it has to stay in the same one as
// Charge; without it a failed comparison would print raw bytes.
void PrintTo(const Charge &c, std::ostream *os)
{
    *os << "{booking " << c.booking << ", attendance " << c.attendance << ", "
        << c.amount.toString().toStdString() << ", tax " << c.tax.toString().toStdString() << "}";
}

} // namespace

// Holds one current class at a time: makeClass overwrites program, classId and booked, but adds to
// the list of bookings. A test that calls it twice must count back from the end of the list to
// reach the newer class's bookings.
class ClassCharging : public TimetableTest
{
protected:
    // A class with 3 confirmed, 1 tentative, 2 waiting and 1 cancelled booking.
    qint32 makeClass(const QString &mode, const QString &day = QStringLiteral("Monday"),
                     int perSession = 0)
    {
        program = addProgram(QStringLiteral("Term 1"), mode);
        classId = addClass(program, QStringLiteral("Level 1"), day, 16, 30, vb::Currency(100), 10,
                           perSession, mode);
        // One student holds all seven bookings, so the tests tell the rows apart by booking and
        // not by student.
        const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        // The tests rely on this order: of the seven, indexes 0 to 3 are the enrolled bookings
        // that get charged, 4 and 5 are waiting and 6 is cancelled.
        for (const char *status : {"Confirmed", "Confirmed", "Confirmed", "Tentative", "Waiting",
                                   "Waiting", "Cancelled"})
            bookings << addBooking(classId, s, QString::fromLatin1(status));
        // The enrolled bookings carry what their class makes them owe up front, as booked;
        // the rows the tests look at come after.
        {
            // Without the commit the rows would be rolled back when the transaction goes out of
            // scope, and the enrolments would seem to owe their price still.
            Global::DbTransaction transaction;
            SettleClassesUpFront({classId}, QStringLiteral("Booking"));
            transaction.commit();
        }
        // Modes that owe nothing up front may leave the ledger empty. Max is then Null, which
        // converts to 0, and charges() reads the ledger from its start.
        booked = value(QStringLiteral("SELECT Max(PaymentID) FROM Payments")).toInt();
        return classId;
    }

    // Gives the rows in the order they were written, by key. It reads the ledger anew at each
    // call, so a test can call it again after a second charge.
    QList<Charge> charges()
    {
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT BookingID, AttendanceID, ChargeAmount, ChargeGST, "
                                         "Type, ReceiptNo, RevenueAccount, TaxCode, AuthorisedBy "
                                         "FROM Payments WHERE PaymentID > %1 ORDER BY "
                                         "PaymentID")
                              .arg(booked));
        QList<Charge> list;
        for (; !rs.eof(); rs.moveNext()) {
            // These five fields are the same for every charge the tests make through makeClass, so
            // they are checked here once and left out of Charge. A row of another type or account
            // fails whichever test reads it.
            EXPECT_EQ(rs.value(4).toString(), QStringLiteral("C"));
            EXPECT_EQ(rs.value(5).toString(), QStringLiteral("Charge"));
            EXPECT_EQ(rs.value(6).toString(), QStringLiteral("4-1000"));
            EXPECT_EQ(rs.value(7).toString(), QStringLiteral("GST"));
            EXPECT_EQ(rs.value(8).toString(), QStringLiteral("Ovix"));
            list << Charge{rs.value(0).toInt(), rs.value(1).toInt(), vb::CCur(rs.value(2)),
                           vb::CCur(rs.value(3))};
        }
        return list;
    }

    static vb::Currency money(double v) { return vb::Currency(v); }

    // The class's price as stored: Cost and ChargePerSession.
    QString classRow(qint32 id)
    {
        // Both fields go into one string with a slash between them, so a single comparison of
        // before and after shows that neither has moved.
        return value(QStringLiteral("SELECT Cost FROM Classes WHERE ClassID = %1").arg(id))
                   .toString() +
               QLatin1Char('/') +
               value(QStringLiteral("SELECT ChargePerSession FROM Classes WHERE ClassID = %1")
                         .arg(id))
                   .toString();
    }

    qint32 program = 0;
    qint32 classId = 0;
    qint32 booked = 0; // the last row of the bookings' own charges
    // In the order they were added, across all calls of makeClass in a test.
    QList<qint32> bookings;
};

TEST_F(ClassCharging, EnrolmentChargesEachEnrolledBookingTheChange)
{
    makeClass(QStringLiteral("Enrolment"));
    // The amount is the change of the price, not the new price: the class stays stored at 100 and
    // each enrolled booking gets a row of 20, with a tenth of it, 2, as tax.
    ASSERT_EQ(ChargeStudentsInClass(classId, money(20), 0), 1);
    QList<Charge> expected;
    for (int i = 0; i < 4; ++i)
        expected << Charge{bookings[i], 0, money(20), money(2)};
    EXPECT_EQ(charges(), expected);

    // charges() still reads past the key noted in booked, so this relies on the new rows taking
    // higher keys although the table has been emptied.
    exec(QStringLiteral("DELETE FROM Payments"));
    // A lower price gives a credit: the same kind of row, with both the amount and its tax
    // negative.
    ASSERT_EQ(ChargeStudentsInClass(classId, money(-20), 0), 1);
    EXPECT_EQ(charges().first(), (Charge{bookings[0], 0, money(-20), money(-2)}));
}

TEST_F(ClassCharging, PerSessionEnrolmentChargesEverySessionOfTheTerm)
{
    makeClass(QStringLiteral("Enrolment"), QStringLiteral("Mon/Wed"), 1);
    // The last argument, 1, makes the amount a price per session. The class has 20 sessions, so
    // 1.5 comes to 30 up front, with tax of 3.
    ASSERT_EQ(ChargeStudentsInClass(classId, money(1.5), 1), 1);
    const QList<Charge> rows = charges();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (Charge{bookings[0], 0, money(30), money(3)})); // 2 days x 10 weeks
}

TEST_F(ClassCharging, AttendanceChargesEachAttendedSession)
{
    // In this mode nothing is owed up front, so the ledger is still empty when the sessions are
    // marked.
    makeClass(QStringLiteral("Attendance"));
    const qint32 a1 = addAttend(bookings[0], 1, QStringLiteral("Attended"));
    addAttend(bookings[0], 2, QStringLiteral("DNA"));
    const qint32 a3 = addAttend(bookings[1], 1, QStringLiteral("Attended"));
    addAttend(bookings[4], 1, QStringLiteral("Attended")); // waiting: never charged
    // The class saved at 400, 300 more: each attended session comes to 400 over 10.
    exec(QStringLiteral("UPDATE Classes SET Cost = 400"));
    // The 300 does not show in the rows. A session is settled to the price now stored, 400 / 10 =
    // 40, and as neither attended session had been charged before, each gets the full 40 and not
    // just 30 more. The DNA session gets no row.
    ASSERT_EQ(ChargeStudentsInClass(classId, money(300), 0), 1);
    EXPECT_EQ(charges(), (QList<Charge>{{bookings[0], a1, money(40), money(4)},
                                        {bookings[1], a3, money(40), money(4)}}));
}

TEST_F(ClassCharging, AttendanceOverSevenSessionsRoundsToFourDecimals)
{
    makeClass(QStringLiteral("Attendance"));
    // One run day a week for 7 weeks makes 7 sessions: 100 / 7 = 14.285714..., kept as 14.2857.
    exec(QStringLiteral("UPDATE Programs SET Sessions = 7"));
    addAttend(bookings[0], 1, QStringLiteral("Attended"));
    ASSERT_EQ(ChargeStudentsInClass(classId, money(100), 0), 1);
    EXPECT_EQ(charges().first().amount, money(14.2857));
}

TEST_F(ClassCharging, DiscountAbsenceChargesTheEnrolmentAndCreditsEachAbsence)
{
    makeClass(QStringLiteral("Enrolment (discount absence)"));
    addAttend(bookings[0], 1, QStringLiteral("Attended"));
    const qint32 absent = addAttend(bookings[0], 2, QStringLiteral("DNA"));
    // The class was made at 100, so storing 120 goes with the change of 20 passed below. The
    // enrolments are charged from the change, the absence is credited from the stored price.
    exec(QStringLiteral("UPDATE Classes SET Cost = 120"));
    ASSERT_EQ(ChargeStudentsInClass(classId, money(20), 0), 1);
    const QList<Charge> rows = charges();
    // Four enrolment rows come first and the absence's row last, which is why it is looked for at
    // index 4. The attended session adds no row, its price being part of the enrolment.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], (Charge{bookings[0], 0, money(20), money(2)}));
    // The absence keeps one session's price off: its rows come to minus 120 / 10.
    EXPECT_EQ(rows[4], (Charge{bookings[0], absent, money(-12), money(-1.2)}));
}

TEST_F(ClassCharging, PaymentPlanAndUnknownModesWriteNothing)
{
    for (const char *mode : {"Payment Plan", ""}) {
        SCOPED_TRACE(mode);
        makeClass(QString::fromLatin1(mode));
        // Having nothing to charge counts as success: the call gives 1, as it does when it has
        // written rows.
        EXPECT_EQ(ChargeStudentsInClass(classId, money(20), 0), 1);
        EXPECT_TRUE(charges().isEmpty());
    }
}

// What an enrolment owes up front, whatever its mode's letter case, and what the class
// view asks about a save that changed it (ten sessions).
TEST_F(ClassCharging, WhatAnEnrolmentOwesUpFrontAndWhatTheClassViewAsks)
{
    // A price per session is multiplied by the sessions only where the mode owes up front; in the
    // other modes the result is 0 whichever way the price is given.
    const struct
    {
        const char *mode;
        double cost;
        int perSession;
        double owes;
    } rules[] = {
        {"Enrolment", 150, 0, 150},
        {"enrolment (discount absence)", 12.5, 1, 125}, // one session's price, ten times
        {"Attendance", 150, 0, 0},                      // its sessions are charged as attended
        {"Attendance", 12.5, 1, 0},
        {"Payment Plan", 150, 0, 0}, // its plan's rows
        {"", 150, 0, 0},
    };
    for (const auto &r : rules)
        EXPECT_EQ(UpFrontCharge({QString::fromLatin1(r.mode), money(r.cost), r.perSession, 10}),
                  money(r.owes))
            << r.mode << " " << r.cost;

    // A positive amount is to be charged, a negative one credited. Where either side owes up
    // front, it is the difference of the two up-front sums: from Attendance at 10 to Enrolment at
    // 100 it is 100 - 0, not 90. Between two Attendance prices neither side owes up front, so the
    // prices themselves are compared, 12 - 10 = 2. A payment plan gives 0 even when its price
    // changes.
    const struct
    {
        const char *from;
        double fromCost;
        const char *to;
        double toCost;
        double asked;
    } saves[] = {
        {"Enrolment", 100, "Enrolment", 120, 20},
        {"Enrolment", 104.5, "Attendance", 10.45, -104.5}, // the enrolment charge goes
        {"Attendance", 10, "Enrolment", 100, 100},
        {"Attendance", 10, "Attendance", 12, 2}, // one session's price
        {"Enrolment", 100, "Enrolment (discount absence)", 100, 0},
        {"Payment Plan", 100, "Payment Plan", 120, 0},
    };
    for (const auto &c : saves) {
        // Attendance prices are built as prices per session and the others as prices for the whole
        // class, so the row from 104.5 to 10.45 is the same class price told in two ways.
        auto pricing = [](const char *mode, double cost) {
            const QString m = QString::fromLatin1(mode);
            return ClassPricing{m, money(cost), m == QLatin1String("Attendance") ? 1 : 0, 10};
        };
        EXPECT_EQ(PriceChangeToAsk(pricing(c.from, c.fromCost), pricing(c.to, c.toCost)),
                  money(c.asked))
            << c.from << " " << c.fromCost << " to " << c.to << " " << c.toCost;
    }
}

// The class view's re-charge after its save: the change of what each enrolment owes up
// front; a class priced again on another workstation since the save is told and nothing
// is written.
TEST_F(ClassCharging, TheClassViewsRechargeMeetsTheClassAsItsSaveLeftIt)
{
    makeClass(QStringLiteral("Enrolment"));
    // Has to be read before the update below, as it is the only record of what the enrolments owed
    // until then.
    const ClassPricing before = GetClassPricing(classId);
    exec(QStringLiteral("UPDATE Classes SET AttendChargeOn = 'Attendance', ChargePerSession = 1, "
                        "Cost = 10 WHERE ClassID = %1")
             .arg(classId));
    const ClassPricing saved = GetClassPricing(classId);
    // Plays the other workstation: the stored price, 12, no longer agrees with the 10 in saved,
    // and that difference is what the call must notice.
    exec(QStringLiteral("UPDATE Classes SET Cost = 12 WHERE ClassID = %1").arg(classId));
    script->answer(ui::vbOK);
    EXPECT_EQ(ChargeStudentsInClass(classId, before, saved), 0);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Charge Students in Class Error"));
    EXPECT_TRUE(script->shown()[0].text.contains(QStringLiteral("changed or deleted on another "
                                                                "workstation")));
    EXPECT_TRUE(charges().isEmpty());

    // With the pricing read afresh the call goes through. The enrolments owed 100 and under
    // Attendance owe nothing up front, so each of the four is credited 100 and its tax of 10. No
    // session is marked, so no other rows come.
    EXPECT_EQ(ChargeStudentsInClass(classId, before, GetClassPricing(classId)), 1);
    QList<Charge> expected;
    for (int i = 0; i < 4; ++i)
        expected << Charge{bookings[i], 0, money(-100), money(-10)};
    EXPECT_EQ(charges(), expected);
}

TEST_F(ClassCharging, ZeroSessionsFailsWithItsMessageAndWritesNothing)
{
    makeClass(QStringLiteral("Enrolment (discount absence)"), QStringLiteral("Other"));
    // The absence is needed for the failure: its credit takes the price of one session, and a
    // class on "Other" has no sessions to divide by. Error 11 is Visual Basic's division by zero.
    addAttend(bookings[0], 1, QStringLiteral("DNA"));
    script->answer(ui::vbOK);
    EXPECT_EQ(ChargeStudentsInClass(classId, money(20), 0), 0);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Charge Students in Class Error"));
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("An error occurred when adjusting the cost of bookings (Err#11 - ")));
    // The enrolment rows written before the division are undone with it.
    EXPECT_TRUE(charges().isEmpty());
}

TEST_F(ClassCharging, ResetSetsPricesAndChargesInOneGo)
{
    makeClass(QStringLiteral("Enrolment"));
    // Nobody is booked in this class: its price must change without any row in the ledger.
    const qint32 empty = addClass(program, QStringLiteral("Level 2"));
    const qint32 same =
        addClass(program, QStringLiteral("Level 3"), QStringLiteral("Monday"), 9, 0, money(120));
    // A class without a price is not given one by a reset. In SQL a comparison with Null is not
    // true, so a search for prices that differ from the new one passes it by.
    exec(QStringLiteral("INSERT INTO Classes (Description, ProgramID, Cost) VALUES ('No cost', %1, "
                        "Null)")
             .arg(program));
    // Here the amount is the new price itself, unlike in ChargeStudentsInClass. The booked class
    // goes from 100 to 120, so each of its four enrolled bookings is charged 20; the class already
    // at 120 is left as it is.
    ASSERT_EQ(ResetProgramClassPrices(program, money(120), 0), 1);
    auto cost = [this](qint32 id) {
        return value(QStringLiteral("SELECT Cost FROM Classes WHERE ClassID = %1").arg(id));
    };
    EXPECT_EQ(vb::CCur(cost(classId)), money(120));
    EXPECT_EQ(vb::CCur(cost(empty)), money(120));
    EXPECT_EQ(vb::CCur(cost(same)), money(120));
    EXPECT_TRUE(
        value(QStringLiteral("SELECT Cost FROM Classes WHERE Description = 'No cost'")).isNull());
    EXPECT_EQ(charges().size(), 4);
    EXPECT_EQ(charges().first().amount, money(20));
}

TEST_F(ClassCharging, AResetWhoseChargesFailChangesNoPrice)
{
    makeClass(QStringLiteral("Enrolment"));
    const qint32 empty = addClass(program, QStringLiteral("Level 2"));
    block(QStringLiteral("Payments"), QStringLiteral("INSERT"));
    // One answer for the class's box and one for that of the reset as a whole.
    for (int i = 0; i < 2; ++i)
        script->answer(ui::vbOK);
    EXPECT_EQ(ResetProgramClassPrices(program, money(150), 0), 0);
    QStringList titles;
    for (const auto &box : script->shown())
        titles << box.title;
    // The charges are one statement: its failure is told by the class's box.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Charge Students in Class Error"),
                                   QStringLiteral("Price Reset Error")}));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE Cost = 150")), 0);
    // This class has no bookings and so no charge that could fail, yet its price is put back too,
    // since it shares the transaction with the class whose charge failed.
    EXPECT_EQ(
        vb::CCur(value(QStringLiteral("SELECT Cost FROM Classes WHERE ClassID = %1").arg(empty))),
        money(100));
}

// Re-pricing goes a group of classes a transaction: a failure in a later group leaves
// the earlier groups re-priced and charged, the rest as they were, and a second run
// finishes it without charging any class twice.
TEST_F(ClassCharging, AResetStoppedPartWayIsFinishedByRunningItAgain)
{
    makeClass(QStringLiteral("Enrolment"));
    const qint32 first = classId;
    const qint32 second = addClass(program, QStringLiteral("Level 2"));
    const qint32 third = addClass(program, QStringLiteral("Level 3"));
    for (const qint32 cls : {second, third})
        addBooking(cls, addStudent(QStringLiteral("Kim"), QStringLiteral("Cod")));
    {
        Global::DbTransaction transaction;
        SettleClassesUpFront({second, third}, QStringLiteral("Booking"));
        transaction.commit();
    }
    // Moved on past the charges just settled for the second and third classes, so that charges()
    // again shows only what the resets write.
    booked = value(QStringLiteral("SELECT Max(PaymentID) FROM Payments")).toInt();
    // Four from the first class and one from each of the others. The trigger below counts on
    // exactly this number.
    ASSERT_EQ(booked, 6); // each enrolled booking's own charge
    // The first class's four enrolled bookings are charged; the next charge fails.
    runSqlite("CREATE TRIGGER ledger_full BEFORE INSERT ON Payments "
              "WHEN (SELECT Count(*) FROM Payments) >= 10 "
              "BEGIN SELECT RAISE(ABORT, 'ledger is full'); END;");
    for (int i = 0; i < 2; ++i)
        script->answer(ui::vbOK);
    // The last argument puts one class in each group, so the first class is committed before the
    // second one fails.
    EXPECT_EQ(ResetProgramClassPrices(program, money(130), 0, 1), 0);
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[1].title, QStringLiteral("Price Reset Error"));
    // Told with what it did.
    EXPECT_TRUE(script->shown()[1].text.endsWith(
        QStringLiteral("). 1 of the 3 classes to re-price were re-priced before "
                       "it, the others were not: reset the prices again to re-price them.")))
        << qPrintable(script->shown()[1].text);
    auto cost = [this](qint32 id) {
        return vb::CCur(
            value(QStringLiteral("SELECT Cost FROM Classes WHERE ClassID = %1").arg(id)));
    };
    EXPECT_EQ(cost(first), money(130));
    EXPECT_EQ(cost(second), money(100));
    EXPECT_EQ(cost(third), money(100));
    EXPECT_EQ(charges().size(), 4);

    runSqlite("DROP TRIGGER ledger_full;");
    // The first class is already at 130 and is passed over. The second and third go from 100 to
    // 130 and add one row each, which makes 6 with the four of the first run.
    EXPECT_EQ(ResetProgramClassPrices(program, money(130), 0, 1), 1);
    for (const qint32 cls : {first, second, third})
        EXPECT_EQ(cost(cls), money(130)) << cls;
    const QList<Charge> all = charges();
    ASSERT_EQ(all.size(), 6);
    QList<qint32> charged;
    for (const Charge &c : all) {
        charged << c.booking;
        EXPECT_EQ(c.amount, money(30));
    }
    // A set drops duplicates, so 6 distinct bookings in 6 rows mean that each was charged once.
    EXPECT_EQ(QSet<qint32>(charged.begin(), charged.end()).size(), 6) << "no booking twice";
}

// A price accepted at the file's limit, taken over the sessions (12 of them, Mon/Wed for
// 6 weeks), comes to more than the file keeps: the re-pricing is refused, naming the
// class, before any row or price is written.
TEST_F(ClassCharging, APriceOverItsSessionsBeyondTheFilesLimitIsRefusedBeforeAnyRow)
{
    // Times 12 this comes to 1,199,999,999,999.9988, well past the limit, though the price alone
    // just fits.
    const vb::Currency limit = jet::LargestStoredAmount;
    const QString limitText = QStringLiteral("($99,999,999,999.9999)");
    const struct
    {
        const char *what;
        const char *mode;
        std::function<int()> reprice;
        const char *title, *text, *notDone;
    } cases[] = {
        {"the program reset per session", "Enrolment",
         [&] { return ResetProgramClassPrices(program, limit, 1); }, "Price Reset Error",
         "The new price of the class \"", "No price was changed."},
        {"the class view's change per session", "Enrolment (discount absence)",
         [&] { return ChargeStudentsInClass(classId, limit, 1); }, "Charge Students in Class Error",
         "The change of the price of the class \"", "No student was charged."},
    };
    // The lambdas above capture by reference, so each reads program and classId when it runs,
    // after makeClass has set them for its own case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        makeClass(QString::fromLatin1(c.mode), QStringLiteral("Mon/Wed"));
        exec(QStringLiteral("UPDATE Programs SET Sessions = 6"));
        // The first booking of the class just made: each round adds seven to the list, so index 0
        // would be the first round's booking in the second round.
        addAttend(bookings[bookings.size() - 7], 1, QStringLiteral("DNA"));
        const QString before = classRow(classId);
        // The boxes shown add up over the rounds, so the new one is found at the count taken
        // before the call.
        const qsizetype told = script->shown().size();
        script->answer(ui::vbOK);
        EXPECT_EQ(c.reprice(), 0);
        ASSERT_EQ(script->shown().size(), told + 1);
        EXPECT_EQ(script->shown()[told].title, QString::fromLatin1(c.title));
        const QString text = script->shown()[told].text;
        EXPECT_TRUE(text.startsWith(QString::fromLatin1(c.text) + GetClassCaption(classId) +
                                    QStringLiteral("\" over its 12 sessions is more than the "
                                                   "largest amount the data file holds ") +
                                    limitText))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromLatin1(c.notDone))) << text.toStdString();
        EXPECT_TRUE(charges().isEmpty());
        EXPECT_EQ(classRow(classId), before);
    }
}

TEST_F(ClassCharging, PriceLookups)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 whole =
        addClass(p, QStringLiteral("A"), QStringLiteral("Monday"), 9, 0, money(150));
    const qint32 perSession =
        addClass(p, QStringLiteral("B"), QStringLiteral("Monday"), 9, 0, money(12.5), 10, 1);
    const qint32 twice =
        addClass(p, QStringLiteral("C"), QStringLiteral("Mon/Wed"), 9, 0, money(200));
    const qint32 other = addClass(p, QStringLiteral("D"), QStringLiteral("Other"), 9, 0, money(80));
    const qint32 oneOff =
        addClass(0, QStringLiteral("E"), QStringLiteral("Friday"), 9, 0, money(40));
    // Only a price for the whole class is given as such: a class priced per session gives 0, and
    // so does a class that does not exist.
    EXPECT_EQ(GetClassPrice(whole), money(150));
    EXPECT_EQ(GetClassPrice(perSession), money(0));
    EXPECT_EQ(GetClassPrice(9999), money(0));
    // The second argument is taken off the price: 150 - 50 = 100. An unknown class counts as
    // priced at 0, so the result falls below zero instead of failing.
    EXPECT_EQ(GetClassCost(whole, money(50)), money(100));
    EXPECT_EQ(GetClassCost(9999, money(50)), money(-50));
    // A price per session is given as stored, without any division.
    EXPECT_EQ(GetClassSessionCharge(perSession), money(12.5));
    EXPECT_EQ(GetClassSessionCharge(whole), money(15)); // 150 over 10 weeks
    EXPECT_EQ(GetClassSessionCharge(twice), money(10)); // 200 over 2 days x 10 weeks
    EXPECT_EQ(GetClassSessionCharge(other), money(80)); // no run day: divided by 1
    EXPECT_EQ(GetClassSessionCharge(oneOff), money(0)); // program 0 has no row
}

namespace {

// The re-charge one ledger row at a time: the enrolments through AddCharge, then each
// marked session through SettleBookingSession, booking by booking and session by
// session: the rows the set-wise re-charge must give. The class's price is the one
// stored.
QList<std::pair<qint32, qint32>> enrolledBookings(qint32 classId)
{
    QList<std::pair<qint32, qint32>> enrolled;
    jet::Recordset rs(Global::DbConnection(),
                      QStringLiteral("SELECT BookingID, StudentID FROM Bookings WHERE ClassID=%1 "
                                     "AND (Status='Confirmed' OR Status='Tentative') ORDER BY "
                                     "BookingID;")
                          .arg(classId));
    // The list is read to its end before any charge is written. Its order by booking sets the
    // order of the ledger keys, which the comparison includes.
    for (; !rs.eof(); rs.moveNext())
        enrolled.append({rs.value(0).toInt(), rs.value(1).toInt()});
    return enrolled;
}

// Writes a row of the given amount for each enrolled booking, and nothing when the mode owes
// nothing up front or the amount is zero. The amount is already for the whole term: callers with a
// price per session multiply it first.
void enrolmentsRowByRow(qint32 classId, vb::Currency change,
                        const char *writtenBy = "ClassView")
{
    const qint32 programId = GetClassProgramId(classId);
    // Modes are matched without regard to letter case; the test below stores one as "Enrolment
    // (Discount Absence)".
    const QString mode = GetClassChargeMode(classId).toLower();
    if ((mode != "enrolment" && mode != "enrolment (discount absence)") || change == vb::Currency())
        return;
    // An ASSERT needs a function that returns void and leaves only this helper when it fails. The
    // caller goes on, and the test is still marked as failed.
    for (const auto &[b, s] : enrolledBookings(classId))
        ASSERT_TRUE(imodMoney::AddCharge(
            "C", change, Global::TaxAtRate(change, imodPrograms::GetProgramGstRate(programId)),
            imodPrograms::GetProgramRevenueAccount(programId), b, s, 0,
            imodPrograms::GetProgramTaxCode(programId), QString(), "Enrolment", writtenBy));
}

void sessionsRowByRow(qint32 classId)
{
    for (const auto &[b, s] : enrolledBookings(classId)) {
        // The map keeps the sessions in ascending order, so marks entered as 3, 1, 2, 4 are
        // settled as 1, 2, 3, 4. A session marked twice counts by its lowest AttendanceID.
        QMap<int, std::pair<qint32, QString>> marks; // the first Attend row of each session
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT AttendanceID, [Session], Status FROM Attend "
                                         "WHERE BKID=%1 ORDER BY AttendanceID;")
                              .arg(b));
        for (; !rs.eof(); rs.moveNext())
            if (!marks.contains(rs.value(1).toInt()))
                marks.insert(rs.value(1).toInt(), {rs.value(0).toInt(), rs.value(2).toString()});
        // Every marked session is handed over, whatever the class's mode or the mark; whether it
        // gives a row is left to SettleBookingSession.
        for (auto it = marks.cbegin(); it != marks.cend(); ++it)
            SettleBookingSession(b, it.key(), it->second, it->first,
                                 SessionSettling::AddDifference);
    }
}

void rechargeRowByRow(qint32 classId, vb::Currency amount, int perSession)
{
    // Has to live until the function ends: sessionsRowByRow is given no writer's name, whereas
    // enrolmentsRowByRow gets one as an argument.
    imodMoney::WritingAction by(QStringLiteral("ClassView"));
    // Enrolments go before sessions because the ledger keys are compared, and they follow the
    // order of writing.
    enrolmentsRowByRow(
        classId, perSession == 1 ? amount * vb::Currency(GetClassSessionCount(classId)) : amount);
    sessionsRowByRow(classId);
}

// The reset of a program of one group of classes: the prices, every class's enrolments
// (which carry nothing here: each is charged its new price), then every class's sessions.
void resetRowByRow(qint32 programId, vb::Currency newCost, int perSession)
{
    imodMoney::WritingAction by(QStringLiteral("PriceReset"));
    // The sessions wait for a second pass, after the enrolments of all the classes; settling them
    // class by class would give the same rows under other keys.
    QList<qint32> charged;
    // A class is taken when its price or its way of pricing differs. One at 150 is left out of a
    // reset to 150 for the whole class, but taken in when the 150 becomes a price per session.
    jet::Recordset rs(Global::DbConnection(),
                      QStringLiteral("SELECT ClassID, [Cost], ChargePerSession FROM Classes "
                                     "WHERE ProgramID=%1 AND (Cost <> %2 OR "
                                     "Nz(ChargePerSession, 0) <> %3) ORDER BY ClassID;")
                          .arg(programId)
                          .arg(Global::SqlNumber(newCost))
                          .arg(perSession));
    for (; !rs.eof(); rs.moveNext()) {
        const qint32 classId = rs.value(0).toInt();
        const vb::Currency sessions(GetClassSessionCount(classId));
        const vb::Currency now = perSession == 1 ? newCost * sessions : newCost;
        // The new price has to be stored before the second pass, because the sessions are settled
        // from the stored price.
        rs.setValue(1, QVariant::fromValue(newCost));
        rs.setValue(2, perSession);
        rs.update();
        // A class with nobody enrolled gets its new price above but no charges.
        if (GetClassEnrolledCount(classId) >= 1) {
            enrolmentsRowByRow(classId, now, "PriceReset");
            charged << classId;
        }
    }
    for (const qint32 classId : charged)
        sessionsRowByRow(classId);
}

} // namespace

// A re-charge writes one statement per kind of charge in place of one per booking or
// session, and re-pricing a program reads its classes once: for every charge mode, a
// class alone or a whole program, they give the same rows, keys included, as the
// re-charge one row at a time through AddCharge did (each way in a transaction rolled
// back afterwards, so that both begin from the same file).
TEST_F(ClassCharging, RechargesTheSameRowsAsOneRowAtATime)
{
    program = addProgram(QStringLiteral("Term 1"));
    // Between them these cover the charging modes, one and two run days a week, a class already at
    // the new price and a class with only a waiting booking.
    const struct
    {
        const char *mode;
        const char *day;
        double cost;
        bool enrolled;
    } classes[] = {
        {"Enrolment", "Monday", 100, true},
        {"Attendance", "Tue/Thu", 90, true},
        {"Enrolment (Discount Absence)", "Tue/Thu", 80, true},
        {"Payment Plan", "Friday", 70, true},
        {"Enrolment", "Friday", 150, true}, // already at the new price
        {"Attendance", "Monday", 60, false},
    };
    QList<qint32> ids;
    int n = 0;
    for (const auto &c : classes) {
        ids << addClass(program, QStringLiteral("Level %1").arg(++n), QString::fromLatin1(c.day),
                        16, 30, vb::Currency(c.cost), 10, 0, QString::fromLatin1(c.mode));
        for (const char *status : {"Confirmed", "Waiting", "Tentative", "Cancelled"}) {
            if (!c.enrolled && QByteArray(status) != "Waiting")
                continue;
            // Unlike in makeClass nothing is settled after booking, so the ledger begins empty and
            // a reset charges the full new price, not a difference.
            const qint32 b = addBooking(ids.last(), addStudent(QStringLiteral("Kid %1").arg(n),
                                                               QString::fromLatin1(status)),
                                        QString::fromLatin1(status));
            // Sessions written out of their order, one without a status.
            for (const auto &[session, attend] :
                 {std::pair{3, "Attended"}, {1, "Absent"}, {2, "Attended"}, {4, ""}})
                addAttend(b, session, QString::fromLatin1(attend));
        }
    }
    // Turns the empty mark of session 4 into a real Null, which SQL comparisons treat differently
    // from an empty string.
    exec(QStringLiteral("UPDATE Attend SET Status = Null WHERE Status = ''"));
    // Students without a last name are a case that joined text in one SQL statement could easily
    // get wrong, as Null spreads through it.
    exec(QStringLiteral("UPDATE Students SET [Last Name] = Null WHERE StudentID IN (SELECT "
                        "StudentID FROM Bookings WHERE ClassID = %1)")
             .arg(ids[0]));

    // Every row of the ledger but the moment it was written, and every class's price.
    auto rows = [] {
        QStringList out;
        for (const char *sql : {"SELECT * FROM Payments ORDER BY PaymentID",
                                "SELECT ClassID, Cost FROM Classes ORDER BY ClassID"}) {
            jet::Recordset rs(Global::DbConnection(), QString::fromLatin1(sql));
            for (; !rs.eof(); rs.moveNext()) {
                QStringList cells;
                // The time is left out because the two ways run at different moments. A Null gets
                // a text of its own, so that it does not pass for an empty string.
                for (int i = 0; i < rs.fieldCount(); ++i)
                    if (rs.fieldName(i) != "Time")
                        cells << (rs.value(i).isNull() ? QStringLiteral("<Null>")
                                                       : rs.value(i).toString());
                out << cells.join(QLatin1Char('|'));
            }
        }
        return out;
    };
    const vb::Currency newCost = money(150);
    for (const int perSession : {0, 1}) {
        for (const bool wholeProgram : {false, true}) {
            SCOPED_TRACE(QStringLiteral("per session %1, whole program %2")
                             .arg(perSession)
                             .arg(wholeProgram)
                             .toStdString());
            QStringList oneAtATime, setWise;
            {
                // There is no commit, so the end of the block undoes the charges. The rows must
                // therefore be read inside it, and the second way then starts from the same prices
                // and keys.
                Global::DbTransaction undone;
                if (wholeProgram) {
                    resetRowByRow(program, newCost, perSession);
                } else {
                    // Each class gets its own amount, from 12.5 to 17.5, so that a charge made
                    // with another class's amount would show.
                    for (int i = 0; i < ids.size(); ++i)
                        rechargeRowByRow(ids[i], money(12.5 + i), perSession);
                }
                oneAtATime = rows();
            }
            {
                Global::DbTransaction undone;
                if (wholeProgram) {
                    EXPECT_EQ(ResetProgramClassPrices(program, newCost, perSession), 1);
                } else {
                    for (int i = 0; i < ids.size(); ++i)
                        EXPECT_EQ(ChargeStudentsInClass(ids[i], money(12.5 + i), perSession), 1);
                }
                setWise = rows();
            }
            // Guards against an empty success: if neither way wrote a charge, the comparison below
            // would still pass.
            EXPECT_GE(oneAtATime.size(), 16); // 6 classes, 10 or more ledger rows
            // Compared as one text of many lines, for which GoogleTest prints the differing lines
            // when they do not match.
            EXPECT_EQ(setWise.join(QLatin1Char('\n')).toStdString(),
                      oneAtATime.join(QLatin1Char('\n')).toStdString());
        }
    }
    EXPECT_TRUE(script->shown().isEmpty());
}
