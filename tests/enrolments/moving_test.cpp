// Moving a booking into another class and booking a student off the pre-enrolment list.
#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "datafile/heardchanges.h"
#include "enrolments/cancellation.h"
#include "enrolments/enrolling.h"
#include "enrolments/imodenrolments.h"
#include "enrolments/moving.h"
#include "fixture/elsewhere.h"
#include "fixture/enrolmentsfixture.h"
#include "platform/jet/recordset.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "timetable/classes.h"

#include <QPointer>
#include <algorithm>

using namespace imodEnrolments;

// Stands in for the authorisation window, the move window and the list window:
// records LoadUp and Load_PreEnrolments.
class MoveStandIn : public ui::Form
{
    Q_OBJECT
public:
    explicit MoveStandIn(const QString &name)
    {
        setObjectName(name);
        setMdiChild(false);
    }
    Q_INVOKABLE void LoadUp(ui::Form *xf, const QString &mode, const QString &extra)
    {
        calls << QStringLiteral("LoadUp %1 %2 [%3]")
                     .arg(xf ? xf->name() : QStringLiteral("none"), mode, extra);
    }
    Q_INVOKABLE void Load_PreEnrolments() { calls << QStringLiteral("Load_PreEnrolments"); }
    Q_INVOKABLE void RunSearch() { calls << QStringLiteral("RunSearch"); }
    QStringList calls;
};

namespace {

class Moving : public AttendanceTest
{
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
        addIncomeAccount();
        program = addProgram(QStringLiteral("Term 1"));
        student = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        other = addStudent(QStringLiteral("Bo"), QStringLiteral("Li"));
        search = loadClassSearch();
        ui::RegisterWindow(QStringLiteral("frmPassword"), [this] {
            if (!password) {
                password = new MoveStandIn(QStringLiteral("frmPassword"));
                password->load();
            }
            return password.data();
        });
        mover = new MoveStandIn(QStringLiteral("frmMoveStudent"));
        mover->load();
        setCopyAttendance(0);
    }
    void TearDown() override
    {
        ui::RegisterWindow(QStringLiteral("frmPassword"), {});
        Global::CurrentUserId = QStringLiteral("i");
        Global::LoadCurrentUserRights();
        setCopyAttendance(0);
        AttendanceTest::TearDown();
    }
    static void setCopyAttendance(int on)
    {
        Global::CentreSettings().setSettings(int(CentreSettingIds::AllowOverfill), on);
    }
    qint32 priced(int cost, const QString &mode = QStringLiteral("Enrolment"), int perSession = 0,
                  int max = 10)
    {
        return addClass(program, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30,
                        vb::Currency(cost), max, perSession, mode);
    }
    // A ledger row: a charge, a payment or a reversal of a payment.
    void ledgerRow(qint32 bookingId, int charge, int paid, const char *receipt)
    {
        // A "Charge" row is the booking's enrolment charge, with its tax.
        const bool enrolment = QLatin1String(receipt) == QLatin1String("Charge");
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, ChargeAmount, ChargeGST, "
                            "DiscountAmount, DiscountGST, Type, ReceiptNo, [Date], ChargeFor) "
                            "VALUES (%1, %2, %3, %4, %5, 0, 0, 'P', '%6', #2026-12-01#, %7)")
                 .arg(bookingId)
                 .arg(student)
                 .arg(paid)
                 .arg(charge)
                 .arg(enrolment ? charge / 10.0 : 0.0)
                 .arg(QLatin1String(receipt))
                 .arg(enrolment ? QStringLiteral("'Enrolment'") : QStringLiteral("Null")));
    }
    QString column(qint32 bookingId, const QString &name)
    {
        return value(QStringLiteral("SELECT %1 FROM Bookings WHERE BookingID = %2")
                         .arg(name)
                         .arg(bookingId))
            .toString();
    }
    qint32 newestBooking() { return value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt(); }
    QStringList titles() const
    {
        QStringList out;
        for (const auto &d : script->shown())
            out << d.title;
        return out;
    }
    // Everything a move may change, to compare before and after.
    QString snapshot()
    {
        QStringList out;
        for (const char *sql :
             {"SELECT BookingID & ':' & StudentID & ':' & ClassID & ':' & [Status] FROM Bookings "
              "ORDER BY BookingID",
              "SELECT PaymentID & ':' & BookingID & ':' & ChargeAmount FROM Payments ORDER BY "
              "PaymentID",
              "SELECT AttendanceID & ':' & BKID FROM Attend ORDER BY AttendanceID",
              "SELECT StudentID & ':' & ProgramID FROM PreEnrol ORDER BY StudentID"}) {
            jet::Recordset rs(Global::DbConnection(), QString::fromLatin1(sql));
            for (; !rs.eof(); rs.moveNext())
                out << vb::CStr(rs.value(0));
            out << QStringLiteral("|");
        }
        return out.join(QLatin1Char(' '));
    }
    // A fresh script of the dialogs (the old one goes first: one script at a time).
    void rescript(ui::DialogScript::Mode mode = ui::DialogScript::Mode::Throw)
    {
        script.reset();
        script = std::make_unique<ui::DialogScript>(mode);
    }
    void signInWithoutRights()
    {
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                            "('nobody', 'No Rights', '', 0)"));
        Global::CurrentUserId = QStringLiteral("nobody");
        Global::LoadCurrentUserRights();
    }
    void move(qint32 booking, qint32 target, const QString &opener = QStringLiteral("View Class"),
              int sixth = 0)
    {
        MoveBookingToClass(booking, false, target, vb::Currency(7), opener, sixth);
        flush();
    }

    qint32 program = 0, student = 0, other = 0;
    TimetableFakeWindow *search = nullptr;
    QPointer<MoveStandIn> password;
    QPointer<MoveStandIn> mover;
};

TEST_F(Moving, TheNewBookingTakesTheStatusTheLedgerAndAsSetTheAttendance)
{
    const struct
    {
        const char *status;
        int copyAttendance;
    } cases[] = {{"Tentative", 0}, {"Confirmed", 1}, {"Cancelled", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        setCopyAttendance(c.copyAttendance);
        const qint32 from = priced(120), to = priced(120);
        const qint32 old = addBooking(from, student, QString::fromLatin1(c.status));
        ledgerRow(old, 120, 0, "Charge");
        ledgerRow(old, 0, 50, "R1");
        ledgerRow(old, -50, 0, "Reversal");
        addAttend(old, 1, QStringLiteral("Attended"));
        addAttend(old, 2, QStringLiteral("DNA"));
        if (!mover) {
            mover = new MoveStandIn(QStringLiteral("frmMoveStudent"));
            mover->load();
        }
        script->answer(ui::vbOK);
        move(old, to);

        const qint32 moved = newestBooking();
        ASSERT_NE(moved, old);
        EXPECT_EQ(column(moved, "Status"), QString::fromLatin1(c.status));
        EXPECT_EQ(column(moved, "ClassID").toInt(), to);
        EXPECT_EQ(column(moved, "StudentID").toInt(), student);
        EXPECT_EQ(column(old, "Status"), QStringLiteral("Moved"));
        EXPECT_EQ(vb::CCur(value(QStringLiteral("SELECT Owing FROM Bookings WHERE BookingID = %1")
                                     .arg(old))),
                  vb::Currency());
        EXPECT_EQ(ledger(moved), (QStringList{"120/12", "0/0", "-50/0"}));
        EXPECT_TRUE(ledger(old).isEmpty());
        EXPECT_EQ(marks(moved).size(), c.copyAttendance ? 2 : 0);
        EXPECT_EQ(marks(old).size(), c.copyAttendance ? 0 : 2);
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].title, QStringLiteral("Success!"));
        EXPECT_EQ(script->shown()[0].text, QStringLiteral("Student has been successfully moved."));
        EXPECT_TRUE(mover.isNull()); // every move window closes
        rescript();
    }
}

// The charges come along: the enrolment comes to what the new class makes it owe up front
// (nothing by attendance, a price of one session times the sessions).
TEST_F(Moving, TheEnrolmentComesToWhatTheNewClassMakesItOweUpFront)
{
    const struct
    {
        const char *name;
        int fromCost, fromPerSession, toCost;
        const char *toMode;
        QStringList charged; // the booking's own charge, then the move's
    } cases[] = {
        {"dearer", 120, 0, 150, "Enrolment", {"120/12", "30/3"}},
        {"cheaper", 150, 0, 120, "Enrolment", {"150/15", "-30/-3"}},
        {"equal", 120, 0, 120, "Enrolment", {"120/12"}},
        {"by attendance", 120, 0, 150, "Attendance", {"120/12", "-120/-12"}},
        {"from per session", 120, 1, 150, "Enrolment", {"1200/120", "-1050/-105"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 from = priced(c.fromCost, QStringLiteral("Enrolment"), c.fromPerSession);
        const qint32 to = priced(c.toCost, QString::fromLatin1(c.toMode));
        const qint32 old = addBooking(from, student);
        {
            Global::DbTransaction transaction;
            imodClasses::SettleClassesUpFront({from}, QStringLiteral("Booking"));
            transaction.commit();
        }
        script->answer(ui::vbOK);
        move(old, to);
        EXPECT_EQ(ledger(newestBooking()), c.charged);
        rescript();
    }
}

TEST_F(Moving, WhateverTheOpenerBothClassesAndTheStudentAreTold)
{
    const qint32 from = priced(100), to = priced(100);
    ovix::test::HeardChanges heard;
    qint32 booking = addBooking(from, student);
    for (const char *opener : {"View Class", "View Students", "frmViewClass"}) {
        SCOPED_TRACE(opener);
        heard.clear();
        search->calls.clear();
        script->answer(ui::vbOK);
        const qint32 target = column(booking, "ClassID").toInt() == from ? to : from;
        move(booking, target, QString::fromLatin1(opener));
        booking = newestBooking();
        EXPECT_EQ(column(booking, "ClassID").toInt(), target);
        QList<qint32> classes = heard.classes();
        std::sort(classes.begin(), classes.end());
        EXPECT_EQ(classes, (QList<qint32>{std::min(from, to), std::max(from, to)}));
        EXPECT_EQ(heard.students(), QList<qint32>{student});
        EXPECT_EQ(search->calls, QStringList{QStringLiteral("CheckBeforeFill")});
        rescript();
    }
}

TEST_F(Moving, AFullClassAsksAndWithoutTheRightWaitsForAuthorisation)
{
    const qint32 from = priced(100), full = priced(100, QStringLiteral("Enrolment"), 0, 1);
    addBooking(full, other);
    const qint32 old = addBooking(from, student);
    const QString before = snapshot();

    // No: nothing changes, the move window stays.
    script->answer(ui::vbNo);
    move(old, full);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Full Class")});
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("This class is full. Are you sure you want to over-fill this class?"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(mover.isNull());

    // Yes without the right: the authorisation window is asked, the move parked.
    signInWithoutRights();
    rescript();
    script->answer(ui::vbYes);
    MoveBookingToClass(old, false, full, vb::Currency(55), QStringLiteral("View Students"), 9);
    flush();
    ASSERT_FALSE(password.isNull());
    EXPECT_EQ(password->calls, QStringList{QStringLiteral("LoadUp none Move to Full Class []")});
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(mover.isNull());
    EXPECT_EQ(Global::PendingMoveBookingID, old);
    EXPECT_EQ(Global::PendingMoveClassID, full);
    EXPECT_EQ(Global::PendingMoveCost, vb::Currency(55));
    EXPECT_EQ(Global::PendingMoveOpener, QStringLiteral("View Students"));
    EXPECT_EQ(Global::PendingMoveFlag, 9);

    // Approved: the whole move without another question.
    rescript();
    script->answer(ui::vbOK);
    ResumeMoveBooking();
    flush();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Success!")});
    EXPECT_EQ(column(newestBooking(), "ClassID").toInt(), full);
    EXPECT_EQ(column(old, "Status"), QStringLiteral("Moved"));
    EXPECT_TRUE(mover.isNull());

    // With the right: one question, then the move.
    Global::CurrentUserId = QStringLiteral("i");
    Global::LoadCurrentUserRights();
    const qint32 second = addBooking(from, addStudent(QStringLiteral("Cy"), QStringLiteral("Wu")));
    rescript();
    script->answer(ui::vbYes).answer(ui::vbOK);
    move(second, full);
    EXPECT_EQ(titles(), (QStringList{"Full Class", "Success!"}));
    EXPECT_EQ(column(second, "Status"), QStringLiteral("Moved"));
}

TEST_F(Moving, TheNamedWaitingBookingOfTheStudentGoesWithItsAuditRow)
{
    const qint32 from = priced(100), to = priced(100), third = priced(100);
    const qint32 old = addBooking(from, student);
    const qint32 othersWaiting = addBooking(third, other, QStringLiteral("Waiting"));
    script->answer(ui::vbOK);
    move(old, third, QStringLiteral("frmViewClass"), othersWaiting); // another student's: stays
    EXPECT_EQ(column(othersWaiting, "Status"), QStringLiteral("Waiting"));

    const qint32 waiting = addBooking(to, student, QStringLiteral("Waiting"));
    const qint32 again = addBooking(from, student);
    rescript();
    script->answer(ui::vbOK);
    move(again, to, QStringLiteral("frmViewClass"), waiting);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = %1").arg(waiting)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog WHERE [Action] = 'Delete'")), 1);
    EXPECT_EQ(ledger(waiting), QStringList{QStringLiteral("0/0")}); // its balancing charge
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Success!")});
}

// A student is in a class once: a booking that takes a place takes the student off the
// class's waiting list (each waiting booking of theirs there goes, with its audit row and
// balancing charge, whichever booking the caller named); the student who holds a place there
// already is not moved in, nor is a waiting booking of one who waits there already.
TEST_F(Moving, AStudentIsMovedIntoAClassOnce)
{
    const qint32 otherProgram = addProgram(QStringLiteral("Term 2"));
    const struct
    {
        const char *name;
        const char *moved;  // the status of the booking moved
        const char *target; // the student's booking in the target class
        const char *refusal;
    } cases[] = {
        {"a place moved where the student waits", "Confirmed", "Waiting", nullptr},
        {"a waiting booking moved where the student waits", "Waiting", "Waiting",
         "The student is already enrolled in this class on the waiting list. The student was "
         "not moved."},
        {"a waiting booking moved where the student has a place", "Waiting", "Tentative",
         "The student is already enrolled in this class. The student was not moved."},
        {"a place moved where the student has a place", "Confirmed", "Confirmed",
         "The student is already enrolled in this class. The student was not moved."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 from = priced(100);
        const qint32 to = addClass(otherProgram, QStringLiteral("Level 2"));
        const qint32 old = addBooking(from, student, QString::fromLatin1(c.moved));
        const qint32 there = addBooking(to, student, QString::fromLatin1(c.target));
        const QString before = snapshot();
        const int audit = count(QStringLiteral("SELECT * FROM DeleteLog"));
        rescript();
        script->answer(ui::vbOK);
        move(old, to);
        EXPECT_FALSE(Global::DbTransaction::isOpen());
        ASSERT_EQ(script->shown().size(), 1);
        if (c.refusal) {
            EXPECT_EQ(titles(), QStringList{QStringLiteral("Oops!")});
            EXPECT_EQ(script->shown()[0].text, QLatin1String(c.refusal));
            EXPECT_EQ(script->shown()[0].transactionLevel, 0);
            EXPECT_EQ(snapshot(), before);
            EXPECT_FALSE(mover.isNull()) << "open for another class";
            continue;
        }
        EXPECT_EQ(titles(), QStringList{QStringLiteral("Success!")});
        EXPECT_EQ(column(newestBooking(), "Status"), QLatin1String(c.moved));
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = %1").arg(there)),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog")), audit + 1);
        EXPECT_EQ(ledger(there), QStringList{QStringLiteral("0/0")}); // its balancing charge
        mover = new MoveStandIn(QStringLiteral("frmMoveStudent"));
        mover->load();
    }
}

TEST_F(Moving, AFailureHalfWayLeavesEverythingAsItWas)
{
    setCopyAttendance(1);
    const qint32 from = priced(120), to = priced(150);
    const qint32 old = addBooking(from, student);
    ledgerRow(old, 120, 0, "Charge");
    addAttend(old, 1, QStringLiteral("Attended"));
    const QString before = snapshot();
    for (const char *table : {"Attend", "Bookings"}) {
        SCOPED_TRACE(table);
        runSqlite("DROP TRIGGER IF EXISTS BlockAttendUPDATE");
        block(QString::fromLatin1(table), QStringLiteral("UPDATE"));
        rescript();
        script->answer(ui::vbOK);
        move(old, to);
        EXPECT_EQ(snapshot(), before);
        ASSERT_EQ(titles(), QStringList{QStringLiteral("Oops!")});
        EXPECT_TRUE(script->shown()[0].text.startsWith(
            QStringLiteral("An error occurred when processing the move.\nErr#")));
        EXPECT_TRUE(script->shown()[0].text.endsWith(
            QStringLiteral(".\nThe move may not have been completed successfully.")));
        EXPECT_FALSE(mover.isNull());
    }
}

TEST_F(Moving, AMissingBookingIsReportedAndTheMoveWindowCloses)
{
    const qint32 to = priced(100);
    script->answer(ui::vbOK);
    move(4242, to);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Oops!")});
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("The student's current booking could not be found."));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings")), 0);
    EXPECT_TRUE(mover.isNull());
}

// --- Off the pre-enrolment list -------------------------------------------------

// The move was decided on (and the full-class question asked, or the over-fill
// approved) while another workstation changed the booking.
// A booking to be cancelled on a later date (its discount credited when the cancellation was
// recorded, carried by the move with its other rows) keeps that date through a move: the
// cancellation falls due on the booking the student holds, its balance cleared there, and the
// booking moved out is left as the move left it.
TEST_F(Moving, ABookingToBeCancelledLaterIsCancelledWhereItWasMoved)
{
    const qint32 from = priced(100), to = priced(100);
    const qint32 old = addBooking(from, student);
    ledgerRow(old, 100, 0, "Charge");
    const QDate on = QDate::currentDate().addDays(7);
    ASSERT_TRUE(SaveCancellation({old, true, on, QStringLiteral("Moving away"), vb::Currency(30)}));
    script->answer(ui::vbOK); // "Student has been successfully moved."
    move(old, to);
    const qint32 moved = newestBooking();
    ASSERT_NE(moved, old);
    EXPECT_EQ(column(moved, "CancelReason"), QStringLiteral("Moving away"));
    EXPECT_EQ(ListDueCancellations(on).size(), 1);
    EXPECT_EQ(ProcessDueCancellations(on.addDays(1), true), 1);
    EXPECT_EQ(column(moved, "Status"), QStringLiteral("Cancelled"));
    EXPECT_EQ(column(old, "Status"), QStringLiteral("Moved"));
    EXPECT_EQ(GetBookingOwing(moved), vb::Currency()) << "the balance cleared where it was";
    EXPECT_EQ(ProcessDueCancellations(on.addDays(1), true), 0);
}

TEST_F(Moving, ABookingChangedWhileTheMoveWaitedIsNotMoved)
{
    const qint32 from = priced(100), full = priced(100, QStringLiteral("Enrolment"), 0, 1);
    addBooking(full, other);
    const struct
    {
        const char *name;
        const char *statusElsewhere;
    } cases[] = {{"cancelled", "Cancelled"}, {"moved out", "Moved"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 old = addBooking(from, student);
        ledgerRow(old, 100, 0, "Charge");
        rescript();
        script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
            execElsewhere(QStringLiteral("UPDATE Bookings SET Status = '%1' WHERE BookingID = %2")
                              .arg(QLatin1String(c.statusElsewhere))
                              .arg(old));
        });
        script->answer(ui::vbOK);
        const qint32 newest = newestBooking();
        move(old, full);
        EXPECT_EQ(titles(), (QStringList{"Full Class", "Oops!"}));
        EXPECT_EQ(script->shown()[1].text,
                  QStringLiteral("The student's booking has changed since the move was started (it "
                                 "may have been moved or cancelled on another computer). The "
                                 "student was not moved."));
        EXPECT_EQ(newestBooking(), newest);
        EXPECT_EQ(column(old, "Status"), QLatin1String(c.statusElsewhere));
        EXPECT_EQ(ledger(old), QStringList{QStringLiteral("100/10")}) << "its rows stay with it";
    }

    // A parked over-fill, approved after the booking was moved elsewhere.
    signInWithoutRights();
    const qint32 parked = addBooking(from, student);
    rescript();
    script->answer(ui::vbYes);
    move(parked, full);
    execElsewhere(
        QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1").arg(parked));
    rescript();
    script->answer(ui::vbOK);
    const qint32 newest = newestBooking();
    ResumeMoveBooking();
    flush();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Oops!")});
    EXPECT_EQ(newestBooking(), newest);
}

class PreEnrolMoving : public Moving
{
protected:
    void SetUp() override
    {
        Moving::SetUp();
        list = new MoveStandIn(QStringLiteral("frmPreEnrol"));
        list->load();
        AddToPreEnrolList(student, program, QStringLiteral("Sat \"am\"; #1 <b>"));
    }
    void off(qint32 target, qint32 programId = 0)
    {
        MovePreEnrolToClass(student, programId ? programId : program, false, target,
                            QStringLiteral("Sat \"am\"; #1 <b>"), QStringLiteral("I"));
        flush();
    }
    int entries(qint32 programId)
    {
        return count(QStringLiteral("SELECT * FROM PreEnrol WHERE StudentID = %1 AND ProgramID = %2")
                         .arg(student)
                         .arg(programId));
    }
    QPointer<MoveStandIn> list;
};

TEST_F(PreEnrolMoving, TheStudentGetsATentativeBookingItsChargeAndLeavesTheList)
{
    const struct
    {
        const char *name;
        int cost, perSession;
        const char *mode;
        QStringList charged;
    } cases[] = {
        {"on enrolment", 120, 0, "Enrolment", {"120/12"}},
        {"by attendance", 120, 0, "Attendance", {}},
        {"priced per session", 120, 1, "Enrolment", {"1200/120"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (entries(program) == 0)
            AddToPreEnrolList(student, program, QStringLiteral("x"));
        list->calls.clear();
        search->calls.clear();
        const qint32 target = priced(c.cost, QString::fromLatin1(c.mode), c.perSession);
        rescript();
        script->answer(ui::vbOK);
        off(target);
        const qint32 booking = newestBooking();
        EXPECT_EQ(column(booking, "ClassID").toInt(), target);
        EXPECT_EQ(column(booking, "Status"), QStringLiteral("Tentative"));
        EXPECT_EQ(column(booking, "Notes"), QStringLiteral("Sat \"am\"; #1 <b>"));
        EXPECT_EQ(column(booking, "EnrolledByUserID"), QStringLiteral("I"));
        EXPECT_EQ(ledger(booking), c.charged);
        EXPECT_EQ(entries(program), 0);
        EXPECT_EQ(list->calls, QStringList{QStringLiteral("Load_PreEnrolments")});
        EXPECT_EQ(search->calls, QStringList{QStringLiteral("CheckBeforeFill")});
        ASSERT_EQ(titles(), QStringList{QStringLiteral("Success!")});
        EXPECT_EQ(script->shown()[0].text,
                  QStringLiteral("Student has been successfully moved into the class."));
    }
}

TEST_F(PreEnrolMoving, AClassOfAnotherProgramChargesWithItsOwnProgramAndTakesTheGivenEntry)
{
    const qint32 taxFree = addProgram(QStringLiteral("Term 2"));
    exec(QStringLiteral("UPDATE Programs SET TaxCode = 'FRE' WHERE ProgramID = %1").arg(taxFree));
    AddToPreEnrolList(student, taxFree, QString());
    const qint32 target = addClass(taxFree, QStringLiteral("Level 1"), QStringLiteral("Monday"),
                                   16, 30, vb::Currency(120));
    script->answer(ui::vbOK);
    off(target, program);
    EXPECT_EQ(entries(program), 0);
    EXPECT_EQ(entries(taxFree), 1);
    EXPECT_EQ(ledger(newestBooking()), QStringList{QStringLiteral("120/0")});
}

TEST_F(PreEnrolMoving, AFullClassWaitsForTheListWindowsAuthorisation)
{
    const qint32 full = priced(100, QStringLiteral("Enrolment"), 0, 1);
    addBooking(full, other);
    signInWithoutRights();
    const QString before = snapshot();
    script->answer(ui::vbYes);
    off(full);
    ASSERT_FALSE(password.isNull());
    EXPECT_EQ(password->calls,
              QStringList{QStringLiteral("LoadUp frmPreEnrol PreEnrol into Full Class []")});
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(Global::PendingPreEnrolStudentID, student);
    EXPECT_EQ(Global::PendingPreEnrolProgramID, program);
    EXPECT_EQ(Global::PendingMoveClassID, full);

    rescript();
    script->answer(ui::vbOK);
    ResumePreEnrolMove();
    flush();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Success!")});
    EXPECT_EQ(column(newestBooking(), "ClassID").toInt(), full);
    EXPECT_EQ(column(newestBooking(), "EnrolledByUserID"), QStringLiteral("I"));
    EXPECT_EQ(entries(program), 0);
}

// Another workstation takes the student off the list while the full-class question
// waits: no second booking.
TEST_F(PreEnrolMoving, AnEntryGoneWhileTheQuestionWaitedIsNotBooked)
{
    const qint32 full = priced(100, QStringLiteral("Enrolment"), 0, 1);
    addBooking(full, other);
    script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
        execElsewhere(QStringLiteral("DELETE FROM PreEnrol WHERE StudentID = %1").arg(student));
    });
    script->answer(ui::vbOK);
    const qint32 newest = newestBooking();
    off(full);
    EXPECT_EQ(titles(), (QStringList{"Full Class", "Oops!"}));
    EXPECT_EQ(script->shown()[1].text,
              QStringLiteral("This student is no longer on the pre-enrolment list (the entry may "
                             "have been moved into a class on another computer). Nothing was "
                             "changed."));
    EXPECT_EQ(newestBooking(), newest);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 0);
}

// The entry is moved into a class on another workstation after this one's list was shown:
// Enrol into Class tells so before any question of filling the class, for a user who may
// over-fill it and for one who would ask for authorisation, and nothing is written or parked.
TEST_F(PreEnrolMoving, AnEntryTakenElsewhereIsToldBeforeAnyQuestionOfFillingTheClass)
{
    const qint32 full = priced(100, QStringLiteral("Enrolment"), 0, 1);
    addBooking(full, other);
    // Nothing is parked for the authorisation: the mark stays as set here, then goes back.
    struct Restore
    {
        qint32 kept;
        ~Restore() { Global::PendingPreEnrolStudentID = kept; }
    } restore{Global::PendingPreEnrolStudentID};
    for (const bool mayOverfill : {true, false}) {
        SCOPED_TRACE(mayOverfill ? "may over-fill" : "asks for authorisation");
        if (!mayOverfill)
            signInWithoutRights();
        AddToPreEnrolList(student, program, QStringLiteral("Mondays"));
        execElsewhere(QStringLiteral("DELETE FROM PreEnrol WHERE StudentID = %1").arg(student));
        Global::PendingPreEnrolStudentID = -1;
        const QString before = snapshot();
        rescript();
        script->answer(ui::vbOK);
        off(full);
        EXPECT_EQ(titles(), QStringList{QStringLiteral("Oops!")});
        EXPECT_EQ(script->shown()[0].text,
                  QStringLiteral("This student is no longer on the pre-enrolment list (the entry "
                                 "may have been moved into a class on another computer). Nothing "
                                 "was changed."));
        EXPECT_TRUE(password.isNull());
        EXPECT_EQ(Global::PendingPreEnrolStudentID, -1);
        EXPECT_EQ(snapshot(), before);
    }
}

// Booked off the list, a student is in a class once: one who holds a place there already is
// not booked again (the entry stays for another class); one who waits there is taken off its
// waiting list; one in another class of the program is booked all the same.
TEST_F(PreEnrolMoving, AStudentIsBookedOffTheListIntoAClassOnce)
{
    const struct
    {
        const char *name;
        const char *there; // the student's booking in the target class, or in another class
        bool sameClass;
        bool booked;
    } cases[] = {
        {"a place in the class", "Confirmed", true, false},
        {"waiting for the class", "Waiting", true, true},
        {"a place in another class of the program", "Tentative", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 target = priced(100);
        const qint32 there =
            addBooking(c.sameClass ? target : priced(100), student, QString::fromLatin1(c.there));
        if (entries(program) == 0)
            AddToPreEnrolList(student, program, QStringLiteral("Sat \"am\"; #1 <b>"));
        const QString before = snapshot();
        const int audit = count(QStringLiteral("SELECT * FROM DeleteLog"));
        if (!mover) {
            mover = new MoveStandIn(QStringLiteral("frmMoveStudent"));
            mover->load();
        }
        rescript();
        script->answer(ui::vbOK);
        off(target);
        EXPECT_FALSE(Global::DbTransaction::isOpen());
        ASSERT_EQ(script->shown().size(), 1);
        if (!c.booked) {
            EXPECT_EQ(titles(), QStringList{QStringLiteral("Oops!")});
            EXPECT_EQ(script->shown()[0].text,
                      QStringLiteral("The student is already enrolled in this class. The student "
                                     "was not moved."));
            EXPECT_EQ(script->shown()[0].transactionLevel, 0);
            EXPECT_EQ(snapshot(), before);
            EXPECT_FALSE(mover.isNull()) << "open for another class";
            continue;
        }
        EXPECT_EQ(titles(), QStringList{QStringLiteral("Success!")});
        EXPECT_EQ(column(newestBooking(), "Status"), QStringLiteral("Tentative"));
        EXPECT_EQ(entries(program), 0);
        const bool waited = QLatin1String(c.there) == QLatin1String("Waiting");
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = %1").arg(there)),
                  waited ? 0 : 1);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog")), audit + (waited ? 1 : 0));
    }
}

TEST_F(PreEnrolMoving, AFailedChargeKeepsTheEntryAndAddsNoBooking)
{
    const qint32 target = priced(120);
    block(QStringLiteral("Payments"), QStringLiteral("INSERT"));
    const QString before = snapshot();
    rescript(ui::DialogScript::Mode::Record);
    off(target);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(titles().last(), QStringLiteral("Oops!"));
    EXPECT_FALSE(mover.isNull());
}

// Another workstation takes the class's last place after the move found it free and before
// it writes: the move, which asked nothing about over-filling, finds the class full inside
// its write, writes nothing and says so (after its write: no box waits inside it), and the
// move windows search again. A waiting booking takes no place and is moved all the same.
TEST_F(PreEnrolMoving, AClassWhoseLastPlaceIsTakenElsewhereBeforeTheWriteIsNotOverFilled)
{
    const qint32 from = priced(100);
    const struct
    {
        const char *name;
        const char *status; // of the booking moved; none: the pre-enrolment booked
        bool moved;
    } cases[] = {{"a booking moved", "Confirmed", false},
                 {"a pre-enrolment booked", nullptr, false},
                 {"a waiting booking moved", "Waiting", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 target = priced(100, QStringLiteral("Enrolment"), 0, 2);
        addBooking(target, addStudent(QStringLiteral("In"), QStringLiteral("Class")));
        const qint32 old = c.status ? addBooking(from, student, QString::fromLatin1(c.status)) : 0;
        mover->calls.clear();
        rescript();
        script->answer(ui::vbOK);
        const qint32 newest = newestBooking();
        {
            ElsewhereBeforeTheWrite elsewhere(
                dataFile, QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) "
                                         "VALUES (%1, %2, 'Confirmed')")
                              .arg(other)
                              .arg(target));
            if (c.status)
                move(old, target);
            else
                off(target);
            const QByteArray failure = elsewhere.committed();
            ASSERT_TRUE(failure.isEmpty()) << failure.constData();
        }
        flush();
        EXPECT_FALSE(Global::DbTransaction::isOpen());
        if (c.moved) {
            EXPECT_EQ(titles(), QStringList{QStringLiteral("Success!")});
            EXPECT_EQ(column(newestBooking(), "Status"), QStringLiteral("Waiting"));
            continue;
        }
        EXPECT_EQ(imodClasses::GetClassSpots(target, 2), 0);
        EXPECT_EQ(newestBooking(), newest + 1); // the other workstation's booking alone
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 0);
        ASSERT_EQ(titles(), QStringList{QStringLiteral("Full Class")});
        EXPECT_EQ(script->shown()[0].text,
                  QStringLiteral("The last place in this class was taken on another workstation, "
                                 "so Amy Ng was not %1 into it. The class is now full.")
                      .arg(c.status ? QStringLiteral("moved") : QStringLiteral("booked")));
        EXPECT_EQ(script->shown()[0].transactionLevel, 0);
        EXPECT_EQ(mover->calls, QStringList{QStringLiteral("RunSearch")}) << "searched again";
        if (c.status)
            EXPECT_EQ(column(old, "Status"), QLatin1String(c.status));
        else
            EXPECT_EQ(entries(program), 1);
        execElsewhere(QStringLiteral("DELETE FROM Bookings WHERE StudentID = %1").arg(other));
    }
}

} // namespace

#include "moving_test.moc"
