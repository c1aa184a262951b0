// The ledger checked against a model of it written here, after every step of a walk
// over every action that writes money, whatever their order. The model knows the
// rule of a session's rows from first principles: an "Attendance" class charges an
// attended session one session's price, an "Enrolment (discount absence)" class
// credits an absence ("DNA", "Sick", "Absent") that price, and the rows' tax is the
// tax of their total. What an enrolment owes up front is what its class as it is now makes
// it owe (in the two "Enrolment" modes the whole program's price, a price of one session
// times the sessions; nothing in "Attendance") less what its own up-front rows carry, and
// the model knows what each booking carries: the booking, every re-price of the program
// (every class of it), the class view's change of price or mode answered Yes, the
// charge-mode reset (which leaves every enrolment owing nothing up front) whether it ran
// whole or was stopped and run again, a change of the program's sessions or of the
// weekdays of the classes' day pattern answered Yes, and a move each bring the booking to
// it; a No leaves what the booking carries, so that a later settling credits or charges
// exactly the difference. A credit the student holds on booking 0 is collected on the
// student's own rows when a booking applies it, as much as is applied: a student who owes on
// another booking is offered, and applies, only what their balance holds. A cancellation's discount
// cleared against a balance paid on the other workstation since it was shown writes nothing and is
// told; a booking no longer enrolled keeps what re-pricing left it when its mark is entered again;
// a mark by date on a booking moved or deleted since it was listed writes nothing. A payment plan
// row charges each booking enrolled once, also when its charge stopped part-way, a student was
// moved and the charge was run again. A place taken off the waiting list, and a pre-enrolment
// booked into a class, owe what the class makes an enrolment owe up front when they are taken, each
// taken once; a cancellation recorded for a later date credits its discount at once and clears the
// balance when it falls due, once. A catch-up owes nothing up front and its one session's mark
// carries the rule's rows; a payment reversed, a discount granted and a no-show's cleared balance
// (from the student's record or the class view) count against what the booking owes, and a booking
// restored from "No Show" keeps that, while a no-show asked of a booking cancelled or moved writes
// nothing and leaves it as it is; a passport fee is owed on the student's booking 0. Each of these
// run again writes nothing. A late starter's discount, a cancellation's credit and a no-show's
// cleared balance written while the other workstation has the program under another tax code carry
// the tax of what the booking was charged (every charge of the walk is written under the program's
// own 10 per cent). Money is counted in ten-thousandths and rounded half to even. A second
// connection is the other workstation: it writes some of the class view's saves, payments,
// discounts and reversals (the reversal through the program's own writer on that connection, the
// rest as the rows such a write leaves) and reads the ledger that is checked, so only what was
// committed counts. Between the groups of the long writes (a re-pricing, a charge-mode reset, a
// plan row's charge, the due cancellations) it also moves, cancels and deletes bookings, as the
// rows such a change leaves.
#include "enrolments/fixture/enrolmentsfixture.h"

#include "classes/view/bookingops.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "enrolments/attendance.h"
#include "enrolments/cancellation.h"
#include "enrolments/enrolling.h"
#include "enrolments/imodenrolments.h"
#include "enrolments/moving.h"
#include "enrolments/paymentplan.h"
#include "money/latestart.h"
#include "money/moneytables.h"
#include "money/payments.h"
#include "money/receipts.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "students/details/bookingactions.h"
#include "support/beforetransaction.h"
#include "support/restore.h"
#include "support/walk.h"
#include "timetable/classes.h"
#include "timetable/programs/programrules.h"

#include <QMap>
#include <QSet>

#include <memory>
#include <optional>

using namespace imodEnrolments;

namespace {

const QString Attendance = QStringLiteral("Attendance");
const QString DiscountAbsence = QStringLiteral("Enrolment (discount absence)");
const QString Enrolment = QStringLiteral("Enrolment");
constexpr int Sessions = 12;  // of the program at first; every class meets on Mondays
constexpr int MarkedUpTo = 5; // the sessions the walk marks

// a / b rounded half to even.
qint64 divided(qint64 a, qint64 b)
{
    if (b < 0)
        a = -a, b = -b;
    qint64 q = a / b, r = a % b;
    if (r < 0)
        --q, r += b;
    if (2 * r > b || (2 * r == b && (q % 2 != 0)))
        ++q;
    return q;
}

qint64 taxOf(qint64 amount)
{
    return divided(amount, 10);
} // 10 per cent
qint64 raw(double amount)
{
    return qint64(std::llround(amount * 10000));
}
QString text(qint64 amount)
{
    return vb::Currency::fromRaw(amount).toString();
}

struct Money
{
    qint64 charge = 0, tax = 0;
    static Money of(qint64 charge) { return {charge, taxOf(charge)}; }
    Money &operator+=(Money m)
    {
        charge += m.charge;
        tax += m.tax;
        return *this;
    }
    QString text() const { return ::text(charge) + QLatin1Char('/') + ::text(tax); }
};

struct ClassModel
{
    qint32 id = 0;
    QString mode;
    qint64 cost = 0;
    int basis = 0; // 1: the cost is one session's
    int sessions = Sessions; // its run days times the program's sessions
    qint64 sessionCharge() const { return basis == 1 ? cost : divided(cost, sessions); }
    qint64 whole() const { return basis == 1 ? cost * sessions : cost; }
    qint64 upFront() const { return mode == Attendance ? 0 : whole(); }
    imodClasses::ClassPricing pricing() const
    {
        return {mode, vb::Currency::fromRaw(cost), basis, sessions};
    }
    Money rule(const QString &mark) const
    {
        if (mode == Attendance && mark == QLatin1String("Attended"))
            return Money::of(sessionCharge());
        if (mode == DiscountAbsence &&
            (mark == QLatin1String("DNA") || mark == QLatin1String("Sick") ||
             mark == QLatin1String("Absent")))
            return Money::of(-sessionCharge());
        return {};
    }
};

struct BookingModel
{
    qint32 id = 0, student = 0;
    int cls = 0; // index of its class
    QString status = QStringLiteral("Confirmed");
    QMap<int, QString> marks;  // its own Attend rows
    QMap<int, Money> sessions; // the rows hanging on them
    Money upFront;             // what its up-front rows carry
    Money loose;               // every other row of the booking
    qint64 paid = 0;           // the payments taken on it and the discounts granted
    int catchUp = 0;           // a catch-up's one session
    bool cancelsLater = false; // a cancellation recorded for a later date, not yet due
    bool enrolled() const
    {
        return status == QLatin1String("Confirmed") || status == QLatin1String("Tentative");
    }
    Money total() const
    {
        Money m = loose;
        m += upFront;
        for (const Money &s : sessions)
            m += s;
        return m;
    }
};

const QStringList Cycle = {QString(), "Attended", "DNA", "Sick", "Absent", "Other"};

} // namespace

class LedgerWalk : public AttendanceTest
{
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        elsewhere = std::make_unique<jet::Connection>(QStringLiteral("Data Source=") + dataFile);
        elsewhere->open();
        // The method the payments are taken under.
        exec(QStringLiteral(
            "INSERT INTO BankLink (PaymentType, Account) VALUES ('Cash', '1-1100')"));
        restore.undo(
            [] { Global::CentreSettings().setSettings(int(CentreSettingIds::AllowOverfill), 0); });
        GlobalSettings &settings = Global::CentreSettings();
        for (const int id :
             {int(CentreSettingIds::JoiningFee), int(CentreSettingIds::JoiningFeeTaxCode),
              int(CentreSettingIds::JoiningFeeAccount)})
            restore.undo([id, was = settings.Settings(id)] {
                Global::CentreSettings().setSettings(id, was);
            });
        settings.setSettings(int(CentreSettingIds::JoiningFeeTaxCode), QStringLiteral("GST"));
        settings.setSettings(int(CentreSettingIds::JoiningFeeAccount), QStringLiteral("40010"));
        program = addProgram(QStringLiteral("Term 1"));
        exec(QStringLiteral("UPDATE Programs SET Sessions = %1").arg(Sessions));
        exec(QStringLiteral("INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES "
                            "('T15', 'Fifteen', 15)"));
        const struct
        {
            QString mode;
            double cost;
            int basis;
        } classes[] = {{Attendance, 12, 1},
                       {Attendance, 150, 0},
                       {DiscountAbsence, 185, 0},
                       {Enrolment, 100, 0},
                       {Enrolment, 10, 1}};
        for (const auto &c : classes) {
            const qint32 id = addClass(program, QStringLiteral("Level %1").arg(model.size() + 1),
                                       QStringLiteral("Monday"), 16, 30, vb::Currency(c.cost), 20,
                                       c.basis, c.mode);
            model.append({id, c.mode, raw(c.cost), c.basis});
            // A class view: the waiting place taken reloads its lists.
            auto *host = new ClassViewStandIn(id);
            host->load();
            host->agrd->resize(900, 300);
            LoadAttendanceGrid(id, host->agrd, host, 0, -1);
            hosts.append(host);
        }
    }

    void TearDown() override
    {
        elsewhere->close();
        AttendanceTest::TearDown();
    }

    // --- The actions, each through the calls its window makes, and the model's step.

    qint32 newStudent() { return addStudent(QStringLiteral("Kid"), QString::number(++kids)); }

    // The model of the booking made last, of the student in the class, carrying nothing yet.
    BookingModel newest(qint32 student, int cls)
    {
        BookingModel b;
        b.id = newestBooking();
        b.student = student;
        b.cls = cls;
        return b;
    }

    // Books the student into the class (on its waiting list when asked) as the add-booking
    // window does, with no questions; gives the model of the booking.
    BookingModel book(qint32 student, int cls, int waitList = 0)
    {
        EnrolmentRequest r;
        r.studentId = student;
        r.studentName = QStringLiteral("Kid");
        r.programId = program;
        r.classId = model[cls].id;
        r.waitList = waitList;
        r.override = 1;
        BookNow(r);
        return newest(student, cls);
    }

    void enrol(int cls)
    {
        BookingModel b = book(newStudent(), cls);
        b.upFront = Money::of(model[cls].upFront());
        bookings.append(b);
    }

    // A student holding a credit on booking 0 (a fee paid beyond its charge) booked into
    // the class, and Yes to "Use credit this term?": the credit is collected on the
    // student's booking 0 and applied to the booking.
    void enrolWithCredit(int cls, double credit)
    {
        const qint32 student = newStudent();
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, ChargeAmount, "
                            "ChargeGST, DiscountAmount, DiscountGST, [Type], ReceiptNo, "
                            "PassportFee, ChargeFor) VALUES (0, %1, %2, 0, 0, 0, 0, 'P', '88', 1, "
                            "'Payment')")
                 .arg(student)
                 .arg(Global::SqlNumber(vb::Currency(credit))));
        holderCredit[student] = -raw(credit);
        script->answer(ui::vbYes); // "Use credit this term?"
        BookingModel b = book(student, cls);
        b.upFront = Money::of(model[cls].upFront());
        b.loose = Money::of(-raw(credit));
        holderCredit[student] += raw(credit);
        bookings.append(b);
    }

    // A student of the walk who owes on a booking no longer enrolled (and holds a credit on
    // none, nor a place or a waiting place anywhere) given a credit on booking 0, then booked
    // into a class, and Yes to "Use credit this term?": the credit offered is what the
    // student's balance holds before the booking, and that much, no more, is collected from
    // booking 0 and applied to the booking, so that the student owes what they owed plus the
    // booking's price. False when no student of the walk owes so.
    bool enrolWithCreditOwingElsewhere(int cls, double credit, const std::function<int(int)> &pick)
    {
        QMap<qint32, qint64> owes; // each student's bookings' nets, none below 0
        QSet<qint32> left;         // in credit on a booking, or holding a place or waiting
        for (const BookingModel &b : std::as_const(bookings)) {
            const qint64 net = b.total().charge - b.paid;
            owes[b.student] += net;
            if (net < 0 || b.enrolled() || b.status == QLatin1String("Waiting"))
                left << b.student;
        }
        QList<qint32> students;
        for (auto it = owes.cbegin(); it != owes.cend(); ++it)
            if (it.value() > 0 && !left.contains(it.key()) && holderCredit.value(it.key()) >= 0)
                students << it.key();
        if (students.isEmpty())
            return false;
        const qint32 student = students[pick(int(students.size()))];
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, ChargeAmount, "
                            "ChargeGST, DiscountAmount, DiscountGST, [Type], ReceiptNo, "
                            "PassportFee, ChargeFor) VALUES (0, %1, %2, 0, 0, 0, 0, 'P', '88', 1, "
                            "'Payment')")
                 .arg(student)
                 .arg(Global::SqlNumber(vb::Currency(credit))));
        holderCredit[student] -= raw(credit);
        const qint64 before = owes.value(student) + holderCredit.value(student);
        if (before < 0)
            script->answer(ui::vbYes); // "Use credit this term?"
        BookingModel b = book(student, cls);
        b.upFront = Money::of(model[cls].upFront());
        if (before < 0) {
            b.loose = Money::of(before);
            holderCredit[student] -= before;
        }
        bookings.append(b);
        return true;
    }

    // A student put on the class's waiting list, the class priced on the other workstation
    // meanwhile (at times), then the place taken: charged what the class makes an enrolment
    // owe up front as it is when the place is taken; taking it again writes nothing.
    void waitingPlaceTaken(int cls, std::optional<double> pricedElsewhere)
    {
        BookingModel b = book(newStudent(), cls, 1);
        b.status = QStringLiteral("Waiting");
        bookings.append(b);
        check(QStringLiteral("a place on the waiting list of class %1").arg(cls));
        if (pricedElsewhere) {
            ClassModel &c = model[cls];
            elsewhere->execute(QStringLiteral("UPDATE Classes SET Cost = %1 WHERE ClassID = %2")
                                   .arg(Global::SqlNumber(vb::Currency(*pricedElsewhere)))
                                   .arg(c.id));
            c.cost = raw(*pricedElsewhere); // answered No: nobody settled
        }
        UpgradeFromWaitList(b.id, 1, {}, QStringLiteral("I"));
        BookingModel &taken = bookings.last();
        taken.status = QStringLiteral("Confirmed");
        taken.upFront = Money::of(model[cls].upFront());
        check(QStringLiteral("the place taken"));
        script->answer(ui::vbOK); // "This booking is no longer on the waiting list ..."
        UpgradeFromWaitList(b.id, 1, {}, QStringLiteral("I"));
    }

    // A student on the program's pre-enrolment list booked into the class: a "Tentative"
    // booking owing what the class makes an enrolment owe up front; the entry taken again
    // writes nothing.
    void preEnrolmentBooked(int cls)
    {
        const qint32 student = newStudent();
        ASSERT_EQ(AddToPreEnrolList(student, program, QStringLiteral("Mondays")), 0);
        script->answer(ui::vbOK); // "Success!"
        MovePreEnrolToClass(student, program, true, model[cls].id, QStringLiteral("Mondays"),
                            QStringLiteral("I"));
        BookingModel b = newest(student, cls);
        b.status = QStringLiteral("Tentative");
        b.upFront = Money::of(model[cls].upFront());
        bookings.append(b);
        check(QStringLiteral("booked off the pre-enrolment list into class %1").arg(cls));
        script->answer(ui::vbOK); // "This student is no longer on the pre-enrolment list ..."
        MovePreEnrolToClass(student, program, true, model[cls].id, QStringLiteral("Mondays"),
                            QStringLiteral("I"));
    }

    // A cancellation recorded for a later date with its discount, then the due cancellations
    // processed once that date has passed (twice: the second finds nothing due), clearing
    // the balance or not.
    void cancelLater(BookingModel &b, double discount, bool clearBalance)
    {
        const QDate on = QDate::currentDate().addDays(7);
        ASSERT_TRUE(SaveCancellation(
            {b.id, true, on, QStringLiteral("Walk"), vb::Currency(discount)}));
        b.loose += Money::of(-raw(discount));
        check(QStringLiteral("booking %1 to be cancelled later").arg(b.id));
        const qint64 owing = b.total().charge - b.paid;
        EXPECT_EQ(ProcessDueCancellations(on.addDays(1), clearBalance), 1);
        EXPECT_EQ(ProcessDueCancellations(on.addDays(1), clearBalance), 0);
        b.status = QStringLiteral("Cancelled");
        if (clearBalance)
            b.loose += Money::of(-owing);
    }

    // An enrolled booking brought to what its class makes it owe up front now.
    void settleUpFront(BookingModel &b)
    {
        if (b.enrolled())
            b.upFront = Money::of(model[b.cls].upFront());
    }

    void settle(BookingModel &b, int session)
    {
        b.sessions[session] = model[b.cls].rule(b.marks.value(session));
    }
    void setMark(BookingModel &b, int session, const QString &mark)
    {
        if (mark.isEmpty())
            b.marks.remove(session);
        else
            b.marks[session] = mark;
        settle(b, session);
    }

    GridHostStandIn *gridOf(int cls)
    {
        LoadAttendanceGrid(model[cls].id, hosts[cls]->agrd, hosts[cls], 0, -1);
        return hosts[cls];
    }

    // One click on the booking's cell: the next mark of the cycle.
    void clickCell(BookingModel &b, int session)
    {
        GridHostStandIn *host = gridOf(b.cls);
        const int row = rowOf(host->agrd, b.id);
        if (row < 0)
            return;
        click(host, row, session + 1);
        setMark(b, session, Cycle[(Cycle.indexOf(b.marks.value(session)) + 1) % Cycle.size()]);
    }

    void unmark(BookingModel &b, int session)
    {
        for (int i = 0; i < Cycle.size() && b.marks.contains(session); ++i)
            clickCell(b, session);
    }

    void clickHeader(int cls, int session)
    {
        GridHostStandIn *host = gridOf(cls);
        click(host, 0, session + 1);
        for (BookingModel &b : bookings) {
            if (b.cls == cls && rowOf(host->agrd, b.id) >= 0 && !b.marks.contains(session) &&
                (b.catchUp == 0 || b.catchUp == session))
                setMark(b, session, QStringLiteral("Attended"));
        }
    }

    // The attendance-by-date window's mark on the booking it listed with the status given
    // (the booking's own unless it changed since): a booking deleted or changed since
    // takes nothing; the mark already there entered again on a booking no longer enrolled
    // keeps the rows that re-pricing left it.
    void markOnDate(BookingModel &b, int session, const QString &mark, QString listed = {})
    {
        if (listed.isEmpty())
            listed = b.status;
        const DateMark done = MarkAttendanceOnDate(
            b.id, b.student, GetSessionDate(model[b.cls].id, session), mark, listed);
        const DateMark expected = b.status == QLatin1String("Deleted") ? DateMark::Gone
                                  : b.status != listed                 ? DateMark::Changed
                                                                       : DateMark::Marked;
        EXPECT_EQ(int(done), int(expected))
            << "booking " << b.id << " listed " << qPrintable(listed);
        if (expected != DateMark::Marked)
            return;
        if (!b.enrolled() && b.marks.value(session) == mark)
            return;
        setMark(b, session, mark);
    }

    // The class view's save with its new price and mode (the basis follows the mode), written
    // by the other workstation when there, and its "Price Change" question: asked about the
    // change of what an enrolment owes up front when there is one, else of the price on its
    // basis; a change of mode alone asks nothing and brings the students to the class.
    void classView(int cls, const QString &mode, double price, bool yes, bool there)
    {
        ClassModel &c = model[cls];
        const ClassModel before = c;
        const ClassModel after{c.id, mode, raw(price), mode == Attendance ? 1 : 0, c.sessions};
        const QString save = QStringLiteral("UPDATE Classes SET Cost = %1, ChargePerSession = %2, "
                                            "AttendChargeOn = %3 WHERE ClassID = %4")
                                 .arg(Global::SqlNumber(vb::Currency(price)))
                                 .arg(after.basis)
                                 .arg(Global::SqlText(mode))
                                 .arg(c.id);
        if (there)
            elsewhere->execute(save);
        else
            exec(save);
        c = after;
        qint64 previous = before.cost;
        if (before.basis != after.basis)
            previous = before.basis == 1 ? previous * after.sessions
                                         : divided(previous, after.sessions);
        const qint64 upFrontChange = after.upFront() - before.upFront();
        const qint64 asked = upFrontChange != 0 ? upFrontChange : after.cost - previous;
        EXPECT_EQ(imodClasses::PriceChangeToAsk(before.pricing(), after.pricing()).raw(), asked);
        if (asked != 0 ? !yes : before.mode == after.mode)
            return;
        ASSERT_EQ(imodClasses::ChargeStudentsInClass(c.id, before.pricing(), after.pricing()), 1);
        recharged(cls);
    }

    void recharged(int cls)
    {
        for (BookingModel &b : bookings) {
            if (b.cls != cls || !b.enrolled())
                continue;
            settleUpFront(b);
            for (const int session : b.marks.keys())
                settle(b, session);
        }
    }

    // Every class of the program whose price differs is re-priced and its enrolments
    // settled.
    void resetPrices(double price, int basis)
    {
        ASSERT_EQ(imodClasses::ResetProgramClassPrices(program, vb::Currency(price), basis), 1);
        for (int cls = 0; cls < model.size(); ++cls) {
            if (model[cls].cost == raw(price) && model[cls].basis == basis)
                continue;
            model[cls].cost = raw(price);
            model[cls].basis = basis;
            recharged(cls);
        }
    }

    // Every price goes to 0: each enrolment is credited what it carries up front, whatever
    // its class's mode.
    void resetChargeMode(const QString &mode)
    {
        // Groups of three classes: the classes' groups end in the middle of the program.
        programrules::ResetClassChargeMode(program, mode, 3);
        modeReset(mode);
    }

    void modeReset(const QString &mode)
    {
        for (int cls = 0; cls < model.size(); ++cls) {
            model[cls] = {model[cls].id, mode, 0, 0, model[cls].sessions};
            recharged(cls);
        }
    }

    // The reset stopped at a class (a class refused by the file), one of the classes it had
    // done re-priced by the class view meanwhile, then the reset run again: every class of
    // the program is reset, the re-priced one too.
    void stoppedResetRunAgain(const QString &mode, int stopAt, int repriced, double price)
    {
        runSqlite(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Classes WHEN "
                                 "OLD.ClassID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                      .arg(model[stopAt].id)
                      .toUtf8());
        EXPECT_ANY_THROW(programrules::ResetClassChargeMode(program, mode, 1));
        runSqlite("DROP TRIGGER refuse;");
        for (int cls = 0; cls < stopAt; ++cls) {
            model[cls] = {model[cls].id, mode, 0, 0, model[cls].sessions};
            recharged(cls);
        }
        check(QStringLiteral("the reset stopped at class %1").arg(stopAt));
        classView(repriced, mode, price, true, true);
        programrules::ResetClassChargeMode(program, mode, 2);
        modeReset(mode);
    }

    // The program's sessions, or the weekdays of the classes' day pattern, changed (every
    // class of the walk meets on the pattern "Monday") and the question answered: the
    // enrolments that change are named; Yes settles them up front and their marked sessions.
    void sessionsChanged(int programSessions, int runDays, bool yes)
    {
        exec(QStringLiteral("UPDATE Programs SET Sessions = %1").arg(programSessions));
        exec(QStringLiteral("UPDATE Days SET RunTue = %1 WHERE DayName = 'Monday'")
                 .arg(runDays == 2 ? 1 : 0));
        for (ClassModel &c : model)
            c.sessions = programSessions * runDays;
        int changing = 0;
        for (BookingModel &b : bookings)
            if (b.enrolled() && b.upFront.charge != model[b.cls].upFront())
                ++changing;
        EXPECT_EQ(imodClasses::CountUpFrontChanges(QStringLiteral("C.ProgramID = %1").arg(program)),
                  changing);
        if (!yes)
            return;
        ASSERT_EQ(imodClasses::SettleClassesAfterChange(
                      QStringLiteral("C.ProgramID = %1").arg(program), QStringLiteral("Sessions")),
                  1);
        for (int cls = 0; cls < model.size(); ++cls)
            recharged(cls);
    }

    void move(int index, int target, bool withAttendance)
    {
        Global::CentreSettings().setSettings(int(CentreSettingIds::AllowOverfill),
                                             withAttendance ? 1 : 0);
        script->answer(ui::vbOK); // "Success!"
        MoveBookingToClass(bookings[index].id, true, model[target].id, {}, QString(), 0);
        BookingModel &old = bookings[index];
        BookingModel moved;
        moved.id = newestBooking();
        moved.student = old.student;
        moved.cls = target;
        moved.status = old.status; // a "Tentative" booking stays so
        moved.cancelsLater = old.cancelsLater;
        moved.loose = old.loose;
        moved.upFront = old.upFront;
        moved.paid = old.paid;
        old.loose = {};
        old.upFront = {};
        old.paid = 0;
        if (withAttendance) {
            moved.marks = old.marks;
            old.marks.clear();
            old.sessions.clear();
            for (const int session : moved.marks.keys())
                settle(moved, session);
        } else {
            for (Money &s : old.sessions) {
                moved.loose += s;
                s = {};
            }
        }
        settleUpFront(moved);
        old.status = QStringLiteral("Moved");
        bookings.append(moved);
    }

    void lateStart(BookingModel &b, double amount)
    {
        Global::DbTransaction transaction;
        ASSERT_TRUE(imodMoney::WriteLateStartDiscount(b.id, vb::Currency(amount)));
        transaction.commit();
        b.loose += Money::of(-raw(amount));
    }

    // The program put under another tax code (15 per cent) and account on the other
    // workstation, a row that takes off what the booking owes written meanwhile (a late
    // starter's discount, a cancellation's credit, a no-show's cleared balance from the student's
    // record or, kind 3, the class view), and the program
    // put back. The booking carries charges (all under the program's 10 per cent): the row
    // carries the tax of them, as the model's rows do.
    void takenOffUnderAnotherTaxCode(BookingModel &b, int kind)
    {
        ASSERT_NE(b.upFront.charge, 0) << "booking " << b.id << " carries no charge";
        const auto programUnder = [&](const char *code, const char *account) {
            elsewhere->execute(QStringLiteral("UPDATE Programs SET TaxCode = '%1', RevenueAccount "
                                              "= '%2' WHERE ProgramID = %3")
                                   .arg(QLatin1String(code), QLatin1String(account))
                                   .arg(program));
        };
        programUnder("T15", "4-2000");
        if (kind == 0)
            lateStart(b, 12.5);
        else if (kind == 1)
            cancel(b, 15.5);
        else
            noShow(b, true, kind == 3);
        programUnder("GST", "4-1000");
    }

    void recurringCharge(double amount)
    {
        SavePlanRow(0, program, QDate::currentDate(), vb::Currency(amount));
        const qint32 row =
            value(QStringLiteral("SELECT Max(ChargeDateID) FROM ChargeDate")).toInt();
        ASSERT_EQ(ChargeDuePlanRow(row, QDate::currentDate()).outcome, ChargeOutcome::Charged);
        for (BookingModel &b : bookings) {
            if (b.enrolled())
                b.loose += Money::of(raw(amount));
        }
    }

    // A plan row charged two bookings a transaction and stopped at a group (a charge row of
    // the refused booking refused by the file), a booking moved to another class meanwhile,
    // then charged again: each booking enrolled at the end carries the instalment once, the
    // moved one's gone with it to its new key or charged there.
    void recurringChargeStoppedAndMoved(double amount, qint32 refused, int moving, int target,
                                        bool withAttendance)
    {
        SavePlanRow(0, program, QDate::currentDate(), vb::Currency(amount));
        const qint32 row =
            value(QStringLiteral("SELECT Max(ChargeDateID) FROM ChargeDate")).toInt();
        runSqlite(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Payments WHEN "
                                 "NEW.BookingID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                      .arg(refused)
                      .toUtf8());
        script->answer(ui::vbOK);
        const ChargeOutcome stopped = ChargeDuePlanRow(row, QDate::currentDate(), 2).outcome;
        runSqlite("DROP TRIGGER refuse;");
        ASSERT_EQ(stopped, ChargeOutcome::Failed);
        move(moving, target, withAttendance);
        ASSERT_EQ(ChargeDuePlanRow(row, QDate::currentDate(), 2).outcome, ChargeOutcome::Charged);
        for (BookingModel &b : bookings) {
            if (b.enrolled())
                b.loose += Money::of(raw(amount));
        }
    }

    void cancel(BookingModel &b, double discount)
    {
        ASSERT_TRUE(
            SaveCancellation({b.id, false, {}, QStringLiteral("Walk"), vb::Currency(discount)}));
        b.status = QStringLiteral("Cancelled");
        if (discount != 0)
            b.loose += Money::of(-raw(discount));
    }

    // The cancellation window opened on the booking (its balance shown), the other
    // workstation taking a payment of it meanwhile when given, then "Clear Bal" and
    // "Process": a balance changed since it was shown is told with nothing written, and
    // "Clear Bal" and "Process" again clear the balance as it is now.
    void cancelClearing(BookingModel &b, double paidElsewhere)
    {
        const vb::Currency shown = GetBookingOwing(b.id);
        ASSERT_EQ(shown.raw(), b.total().charge - b.paid) << "booking " << b.id;
        if (paidElsewhere != 0) {
            elsewhere->execute(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, "
                                              "ChargeAmount, ChargeGST, [Type], ReceiptNo) "
                                              "VALUES (%1, %2, %3, 0, 0, 'P', '77')")
                                   .arg(b.id)
                                   .arg(b.student)
                                   .arg(Global::SqlNumber(vb::Currency(paidElsewhere))));
            b.paid += raw(paidElsewhere);
        }
        const qint64 owing = b.total().charge - b.paid;
        Cancellation c{b.id, false, {}, QStringLiteral("Walk"), shown};
        vb::Currency told;
        const CancellationSaved first = SaveShownCancellation(c, shown, &told);
        if (shown.raw() != 0 && owing != shown.raw()) {
            ASSERT_EQ(int(first), int(CancellationSaved::BalanceChanged));
            EXPECT_EQ(told.raw(), owing);
            check(QStringLiteral("a clearing discount refused"));
            c.discount = told;
            ASSERT_EQ(int(SaveShownCancellation(c, told)), int(CancellationSaved::Saved));
        } else {
            ASSERT_EQ(int(first), int(CancellationSaved::Saved));
        }
        b.status = QStringLiteral("Cancelled");
        b.loose += Money::of(-c.discount.raw());
    }

    void remove(BookingModel &b)
    {
        ASSERT_TRUE(DeleteBookingRows(QStringLiteral("i"), b.id));
        b.loose += Money::of(-(b.total().charge - b.paid));
        b.status = QStringLiteral("Deleted");
    }

    // A student booked into one session of the class as a catch-up (nothing owed up front),
    // then that session marked by date, and marked again: the second writes nothing.
    void catchUp(int cls, int session, const QString &mark)
    {
        const qint32 student = newStudent();
        EnrolmentRequest r;
        r.studentId = student;
        r.studentName = QStringLiteral("Kid");
        r.programId = program;
        r.classId = model[cls].id;
        r.session = session;
        r.override = 1;
        BookNow(r);
        BookingModel b = newest(student, cls);
        b.status = QStringLiteral("Catch Up");
        b.catchUp = session;
        bookings.append(b);
        check(QStringLiteral("a catch-up booked into class %1").arg(cls));
        markOnDate(bookings.last(), session, mark);
        check(QStringLiteral("the catch-up's session marked"));
        markOnDate(bookings.last(), session, mark);
    }

    // A payment taken on the booking, here or on the other workstation, then reversed,
    // here or there; the reversal run again finds the row reversed and writes nothing.
    void paymentReversed(BookingModel &b, double amount, bool takenThere, bool reversedThere)
    {
        if (takenThere) {
            elsewhere->execute(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, "
                                              "ChargeAmount, ChargeGST, [Type], ReceiptNo, "
                                              "Banked, ChargeFor) VALUES (%1, %2, %3, 0, 0, 'P', "
                                              "'66', 0, 'Payment')")
                                   .arg(b.id)
                                   .arg(b.student)
                                   .arg(Global::SqlNumber(vb::Currency(amount))));
        } else {
            imodMoney::PaymentToWrite payment;
            payment.lines = {{b.id, b.student, QStringLiteral("Kid"), {}, vb::Currency(amount)}};
            payment.method = QStringLiteral("Cash");
            payment.authorisedBy = QStringLiteral("Walk");
            imodMoney::WritePayment(payment);
        }
        const qint32 id = value(QStringLiteral("SELECT Max(PaymentID) FROM Payments")).toInt();
        b.paid += raw(amount);
        check(QStringLiteral("a payment of %1 taken on booking %2").arg(amount).arg(b.id));
        const auto reverse = [&] {
            return reversedThere
                       ? imodMoney::ReversePaymentRow(*elsewhere, id, QStringLiteral("Walk"))
                       : imodMoney::ReversePaymentRow(id, QStringLiteral("Walk"));
        };
        ASSERT_EQ(int(reverse()), int(imodMoney::ReversalResult::Reversed));
        b.paid -= raw(amount);
        check(QStringLiteral("the payment reversed"));
        EXPECT_EQ(int(reverse()), int(imodMoney::ReversalResult::AlreadyReversed));
    }

    // A discount granted on the booking as a whole, worked out from what it had been
    // granted; the same window's grant again finds the booking granted more since and
    // writes nothing. With `there`, the other workstation grants one between the window's
    // reading and its grant: refused, nothing written, and granted once worked out again.
    void discountGiven(BookingModel &b, double amount, double there)
    {
        moneytables::DiscountGrant grant;
        grant.bookingId = b.id;
        grant.studentId = b.student;
        grant.programId = program;
        grant.details = QStringLiteral("Walk");
        grant.authorisedBy = QStringLiteral("Walk");
        grant.total = vb::Currency(amount);
        moneytables::PooledOn pooled{0, moneytables::GetSessionDiscounts(b.id, 0)};
        if (there != 0) {
            elsewhere->execute(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, "
                                              "ChargeAmount, ChargeGST, DiscountAmount, "
                                              "DiscountGST, [Type], SessionNo, ChargeFor) VALUES "
                                              "(%1, %2, 0, 0, 0, %3, 0, 'P', 0, 'Discount')")
                                   .arg(b.id)
                                   .arg(b.student)
                                   .arg(Global::SqlNumber(vb::Currency(there))));
            b.paid += raw(there);
            ASSERT_EQ(int(moneytables::WriteShownDiscount(grant, pooled)),
                      int(moneytables::DiscountWrite::GrantedChanged));
            check(QStringLiteral("a discount granted on the other workstation meanwhile"));
            pooled.granted = moneytables::GetSessionDiscounts(b.id, 0);
        }
        ASSERT_EQ(int(moneytables::WriteShownDiscount(grant, pooled)),
                  int(moneytables::DiscountWrite::Written));
        b.paid += raw(amount);
        check(QStringLiteral("a discount of %1 on booking %2").arg(amount).arg(b.id));
        EXPECT_EQ(int(moneytables::WriteShownDiscount(grant, pooled)),
                  int(moneytables::DiscountWrite::GrantedChanged));
    }

    // The booking's passport cell clicked round to "In" in its class's grid, the fee asked
    // and answered Yes: the student's booking 0 carries the fee. The same click on a grid
    // that still shows the passport as it was (another workstation's) is told and charges
    // nothing.
    void passportFee(BookingModel &b, double fee)
    {
        Global::CentreSettings().setSettings(int(CentreSettingIds::JoiningFee),
                                             QVariant::fromValue(vb::Currency(fee)));
        GridHostStandIn *host = gridOf(b.cls);
        const int row = rowOf(host->agrd, b.id), column = host->agrd->cols() - 2;
        ASSERT_GE(row, 0);
        ASSERT_EQ(host->agrd->textMatrix(0, column), QLatin1String("PP"));
        int &issued = passports[b.student];
        for (; issued != 0; issued = (issued + 1) % 3)
            click(host, row, column);
        const QString shown = host->agrd->textMatrix(row, column);
        script->answer(ui::vbYes); // "Charge Fee?"
        click(host, row, column);
        issued = 1;
        holderCredit[b.student] += raw(fee);
        check(QStringLiteral("a passport fee of %1 for booking %2").arg(fee).arg(b.id));
        host->agrd->setTextMatrix(row, column, shown);
        script->answer(ui::vbOK); // "This student's passport has been changed ..."
        click(host, row, column);
    }

    // The booking marked a no-show, from the student's record or from the class view, its
    // balance cleared or not as answered, the same question's answer recorded again (a balance
    // cleared since is no longer the one shown: nothing written), then the booking restored to
    // "Confirmed", and restored again: kept.
    void noShow(BookingModel &b, bool clear, bool fromClassView = false)
    {
        const std::optional<vb::Currency> shown = imodStudents::NoShowBalance(b.id);
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->raw(), b.total().charge - b.paid) << "booking " << b.id;
        const vb::Currency cleared = clear ? *shown : vb::Currency();
        if (fromClassView) {
            ASSERT_EQ(int(classview::MarkBookingNoShow(b.id, program, clear, *shown)),
                      int(classview::ListedBooking::Done));
        } else {
            ASSERT_EQ(int(imodStudents::RecordNoShow(b.id, b.student, cleared)),
                      int(imodStudents::NoShowResult::Recorded));
        }
        b.status = QStringLiteral("No Show");
        b.loose += Money::of(-cleared.raw());
        check(QStringLiteral("booking %1 a no-show").arg(b.id));
        if (fromClassView)
            EXPECT_EQ(int(classview::MarkBookingNoShow(b.id, program, clear, *shown)),
                      int(cleared.raw() != 0 ? classview::ListedBooking::Changed
                                             : classview::ListedBooking::Done));
        else
            EXPECT_EQ(int(imodStudents::RecordNoShow(b.id, b.student, cleared)),
                      int(cleared.raw() != 0 ? imodStudents::NoShowResult::Changed
                                             : imodStudents::NoShowResult::Recorded));
        check(QStringLiteral("the no-show recorded again"));
        if (fromClassView) {
            ASSERT_EQ(int(classview::SetListedBookingStatus(b.id, QStringLiteral("Confirmed"))),
                      int(classview::ListedBooking::Done));
        } else {
            ASSERT_EQ(int(imodStudents::ChangeBookingStatus(b.id, QStringLiteral("No Show"),
                                                            QStringLiteral("Confirmed"))),
                      int(imodStudents::StatusChange::Changed));
        }
        b.status = QStringLiteral("Confirmed");
        check(QStringLiteral("the no-show restored"));
        EXPECT_EQ(int(imodStudents::ChangeBookingStatus(b.id, QStringLiteral("No Show"),
                                                        QStringLiteral("Confirmed"))),
                  int(imodStudents::StatusChange::Kept));
    }

    // A no-show asked of a booking cancelled or moved (its rows handed to its new booking),
    // from the student's record and from the class view, its balance cleared or not: refused,
    // nothing written, and the booking stays as it is, so no restore from "No Show" can put it
    // back into its class beside what replaced it.
    void noShowRefused(const BookingModel &b)
    {
        const vb::Currency owing = GetBookingOwing(b.id);
        ASSERT_EQ(owing.raw(), b.total().charge - b.paid) << "booking " << b.id;
        const bool moved = b.status == QLatin1String("Moved");
        for (const vb::Currency cleared : {owing, vb::Currency()})
            EXPECT_EQ(int(imodStudents::RecordNoShow(b.id, b.student, cleared)),
                      int(moved ? imodStudents::NoShowResult::Moved
                                : imodStudents::NoShowResult::Cancelled));
        EXPECT_EQ(
            int(classview::MarkBookingNoShow(b.id, program, true, owing)),
            int(moved ? classview::ListedBooking::Moved : classview::ListedBooking::Cancelled));
        EXPECT_EQ(int(imodStudents::ChangeBookingStatus(b.id, QStringLiteral("No Show"),
                                                        QStringLiteral("Confirmed"))),
                  int(imodStudents::StatusChange::Refused));
        EXPECT_EQ(GetBookingStatus(b.id), b.status);
    }

    // --- The other workstation between the groups of a long write: its move (without
    // attendance), cancellation and deletion, written on its connection as the rows such a
    // write leaves, while the long write holds nothing of the file.

    // The class as the file holds it now (its sessions as the model knows them).
    ClassModel classInFile(int cls)
    {
        jet::Recordset rs(*elsewhere, QStringLiteral("SELECT AttendChargeOn, Cost, "
                                                     "ChargePerSession FROM Classes WHERE "
                                                     "ClassID = %1")
                                          .arg(model[cls].id));
        ClassModel c = model[cls];
        c.mode = rs.value(0).toString();
        c.cost = vb::CCur(rs.value(1)).raw();
        c.basis = vb::CLng(vb::Nz(rs.value(2), 0));
        return c;
    }

    // The classes the long write has done so far: each class whole with its enrolments, so a
    // class the file holds changed has its enrolments brought to it.
    void followClasses()
    {
        for (int cls = 0; cls < model.size(); ++cls) {
            const ClassModel now = classInFile(cls);
            if (now.mode == model[cls].mode && now.cost == model[cls].cost &&
                now.basis == model[cls].basis)
                continue;
            model[cls] = now;
            recharged(cls);
        }
    }

    qint32 newestElsewhere(const QString &sql)
    {
        jet::Recordset rs(*elsewhere, sql);
        return rs.eof() ? 0 : vb::CLng(vb::Nz(rs.value(0), 0));
    }

    // The booking moved into the class as a move without its attendance leaves it: a booking
    // anew with the old one's status and cancellation date, every row of the old one carried
    // to it and the
    // difference of what the class as it is now makes an enrolment owe up front charged on
    // it, the old one "Moved".
    void movedElsewhere(int index, int target)
    {
        const BookingModel old = bookings[index];
        elsewhere->beginTrans();
        elsewhere->execute(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status, "
                                          "Owing, CancelDate, CancelReason) SELECT StudentID, "
                                          "%1, Status, 0, CancelDate, CancelReason FROM Bookings "
                                          "WHERE BookingID = %2")
                               .arg(model[target].id)
                               .arg(old.id));
        const qint32 id = newestElsewhere(QStringLiteral("SELECT Max(BookingID) FROM Bookings"));
        elsewhere->execute(QStringLiteral("UPDATE Payments SET BookingID = %1 WHERE BookingID = %2")
                               .arg(id)
                               .arg(old.id));
        elsewhere->execute(
            QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1")
                .arg(old.id));
        const Money owes = Money::of(model[target].upFront());
        const Money difference{owes.charge - old.upFront.charge, owes.tax - old.upFront.tax};
        if (difference.charge != 0 || difference.tax != 0)
            elsewhere->execute(
                QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, ChargeAmount, "
                               "ChargeGST, DiscountAmount, DiscountGST, [Type], ReceiptNo, "
                               "Banked, AttendanceID, SessionNo, ChargeFor, WrittenBy) VALUES "
                               "(%1, %2, 0, %3, %4, 0, 0, 'C', 'Moved', 0, 0, 0, 'Enrolment', "
                               "'Move')")
                    .arg(id)
                    .arg(old.student)
                    .arg(Global::SqlNumber(vb::Currency::fromRaw(difference.charge)))
                    .arg(Global::SqlNumber(vb::Currency::fromRaw(difference.tax))));
        elsewhere->commitTrans();
        BookingModel moved;
        moved.id = id;
        moved.student = old.student;
        moved.cls = target;
        moved.status = old.status;
        moved.cancelsLater = old.cancelsLater;
        moved.loose = old.loose;
        for (const Money &m : old.sessions)
            moved.loose += m;
        moved.upFront = owes;
        moved.paid = old.paid;
        BookingModel &left = bookings[index];
        left.loose = {};
        left.upFront = {};
        left.paid = 0;
        for (Money &m : left.sessions)
            m = {};
        left.status = QStringLiteral("Moved");
        bookings.append(moved);
    }

    // One change of the other workstation on an enrolled booking the random walk picks: a
    // move into another class, a cancellation (its status alone, no discount) or a deletion
    // of the booking's row (its rows stay). Gives what was done.
    QString changedElsewhere(const std::function<int(int)> &pick)
    {
        const QList<int> enrolled = which([](const BookingModel &b) { return b.enrolled(); });
        if (enrolled.isEmpty())
            return {};
        const int index = enrolled[pick(int(enrolled.size()))];
        const qint32 id = bookings[index].id;
        switch (pick(3)) {
        case 0: {
            const int target =
                (bookings[index].cls + 1 + pick(int(model.size()) - 1)) % int(model.size());
            movedElsewhere(index, target);
            return QStringLiteral("booking %1 moved elsewhere to class %2").arg(id).arg(target);
        }
        case 1:
            elsewhere->execute(
                QStringLiteral("UPDATE Bookings SET Status = 'Cancelled' WHERE BookingID = %1")
                    .arg(id));
            bookings[index].status = QStringLiteral("Cancelled");
            return QStringLiteral("booking %1 cancelled elsewhere").arg(id);
        default:
            elsewhere->execute(QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(id));
            bookings[index].status = QStringLiteral("Deleted");
            return QStringLiteral("booking %1 deleted elsewhere").arg(id);
        }
    }

    // --- What the file holds against the model: each booking's marks, the rows on
    // each of its own sessions and all its rows, charge and tax, as the other
    // workstation reads them (what was committed).

    QStringList held()
    {
        QStringList out;
        jet::Recordset marks(*elsewhere,
                             QStringLiteral("SELECT BKID, [Session], Status FROM Attend ORDER BY "
                                            "BKID, [Session]"));
        for (; !marks.eof(); marks.moveNext())
            out << QStringLiteral("%1 mark %2 %3")
                       .arg(marks.value(0).toInt())
                       .arg(marks.value(1).toInt())
                       .arg(marks.value(2).toString());
        jet::Recordset own(*elsewhere,
                           QStringLiteral("SELECT P.BookingID, A.[Session], Sum(P.ChargeAmount), "
                                          "Sum(P.ChargeGST) FROM Payments AS P INNER JOIN Attend "
                                          "AS A ON (A.AttendanceID = P.AttendanceID AND A.BKID = "
                                          "P.BookingID) GROUP BY P.BookingID, A.[Session] ORDER "
                                          "BY P.BookingID, A.[Session]"));
        for (; !own.eof(); own.moveNext()) {
            const Money m{vb::CCur(own.value(2)).raw(), vb::CCur(own.value(3)).raw()};
            if (m.charge != 0 || m.tax != 0)
                out << QStringLiteral("%1 session %2 %3")
                           .arg(own.value(0).toInt())
                           .arg(own.value(1).toInt())
                           .arg(m.text());
        }
        // What each student owes (every row of theirs, booking 0 too); a row of no
        // student is a row of nobody.
        jet::Recordset owed(*elsewhere,
                            QStringLiteral("SELECT SID, Sum(Nz(ChargeAmount, 0) - Nz(Amount, 0) - "
                                           "Nz(DiscountAmount, 0) - Nz(DiscountGST, 0)) FROM "
                                           "Payments GROUP BY SID ORDER BY SID"));
        for (; !owed.eof(); owed.moveNext())
            if (vb::CCur(vb::Nz(owed.value(1), 0)).raw() != 0 || owed.value(0).toInt() == 0)
                out << QStringLiteral("student %1 owes %2")
                           .arg(owed.value(0).toInt())
                           .arg(text(vb::CCur(vb::Nz(owed.value(1), 0)).raw()));
        jet::Recordset all(*elsewhere,
                           QStringLiteral("SELECT BookingID, Sum(ChargeAmount), Sum(ChargeGST) "
                                          "FROM Payments WHERE BookingID <> 0 GROUP BY BookingID "
                                          "ORDER BY BookingID"));
        for (; !all.eof(); all.moveNext()) {
            const Money m{vb::CCur(all.value(1)).raw(), vb::CCur(all.value(2)).raw()};
            if (m.charge != 0 || m.tax != 0)
                out << QStringLiteral("%1 all %2").arg(all.value(0).toInt()).arg(m.text());
        }
        out.sort();
        return out;
    }

    QStringList expected() const
    {
        QStringList out;
        for (const BookingModel &b : bookings) {
            for (auto it = b.marks.cbegin(); it != b.marks.cend(); ++it)
                out << QStringLiteral("%1 mark %2 %3").arg(b.id).arg(it.key()).arg(it.value());
            for (auto it = b.sessions.cbegin(); it != b.sessions.cend(); ++it)
                if (it->charge != 0 || it->tax != 0)
                    out << QStringLiteral("%1 session %2 %3")
                               .arg(b.id)
                               .arg(it.key())
                               .arg(it->text());
            const Money all = b.total();
            if (all.charge != 0 || all.tax != 0)
                out << QStringLiteral("%1 all %2").arg(b.id).arg(all.text());
        }
        QMap<qint32, qint64> owes = holderCredit;
        for (const BookingModel &b : bookings)
            owes[b.student] += b.total().charge - b.paid;
        for (auto it = owes.cbegin(); it != owes.cend(); ++it)
            if (it.value() != 0)
                out << QStringLiteral("student %1 owes %2").arg(it.key()).arg(text(it.value()));
        out.sort();
        return out;
    }

    // Fails, naming what was done, when the file and the model part.
    void check(const QString &done)
    {
        const QStringList file = held(), known = expected();
        if (file == known)
            return;
        QStringList onlyFile, onlyModel;
        for (const QString &line : file)
            if (!known.contains(line))
                onlyFile << line;
        for (const QString &line : known)
            if (!file.contains(line))
                onlyModel << line;
        FAIL() << done.toStdString()
               << "\n  the file holds:   " << onlyFile.join(", ").toStdString()
               << "\n  the model expects: " << onlyModel.join(", ").toStdString();
    }

    qint32 newestBooking()
    {
        return value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt();
    }

    // The indexes of the bookings the predicate takes.
    template <typename P> QList<int> which(P take) const
    {
        QList<int> out;
        for (int i = 0; i < bookings.size(); ++i)
            if (take(bookings[i]))
                out << i;
        return out;
    }

    ovix::test::Restore restore;
    std::unique_ptr<jet::Connection> elsewhere; // the other workstation
    qint32 program = 0;
    int kids = 0;
    QList<ClassModel> model;
    QList<GridHostStandIn *> hosts;
    QList<BookingModel> bookings;
    QMap<qint32, qint64> holderCredit; // what each student's booking 0 nets to
    QMap<qint32, int> passports;       // each student's passport: 0 none, 1 in, 2 out
};

// The cases the office met, each a short script.
TEST_F(LedgerWalk, TheOfficesCases)
{
    // A move without attendance keeps the old class's charges; marks in the new class
    // add the new class's rows beside them.
    enrol(0);
    enrol(2);
    markOnDate(bookings[0], 4, "Attended");
    markOnDate(bookings[1], 4, "DNA");
    move(0, 1, false);
    move(1, 0, false);
    check("moved without attendance");
    for (const char *mark : {"Attended", "DNA", "Absent"}) {
        markOnDate(bookings[2], 4, QString::fromLatin1(mark));
        markOnDate(bookings[3], 4, QString::fromLatin1(mark));
        check(QStringLiteral("the new classes' session 4 marked \"%1\"").arg(mark));
    }
    unmark(bookings[2], 4);
    unmark(bookings[3], 4);
    check("the new classes' session 4 unmarked");

    // The per-session reset on classes priced for the program, and after the charge-mode
    // reset, leaves each class priced per session.
    enrol(2);
    markOnDate(bookings.last(), 2, "DNA");
    markOnDate(bookings[2], 2, "Attended");
    resetPrices(18.5, 1);
    check("reset to 18.50 per session");
    markOnDate(bookings[2], 3, "Attended");
    check("a session marked after the reset");
    resetChargeMode(Attendance);
    check("charge mode reset");
    resetPrices(18.5, 1);
    markOnDate(bookings[2], 5, "Attended");
    check("reset per session after the charge-mode reset");

    // 12 sessions re-priced 100, 110, 120: the session's tax is the tax of its charge,
    // and the mark entered again changes nothing.
    resetPrices(100, 0);
    markOnDate(bookings[2], 1, "Attended");
    resetPrices(110, 0);
    resetPrices(120, 0);
    check("re-priced twice");
    const QString before = held().join(QLatin1Char('\n'));
    markOnDate(bookings[2], 1, "Attended");
    EXPECT_EQ(held().join(QLatin1Char('\n')).toStdString(), before.toStdString())
        << "the same mark again";
    check("the same mark again");
    EXPECT_TRUE(script->failures().isEmpty()) << script->failures().join(", ").toStdString();
}

// The orders that left a family owing the wrong amount: a class changed to "Attendance"
// in the class view, a class priced per session in an "Enrolment" mode, each through the
// charge-mode reset and the re-price after it; a balance cleared on cancelling while the
// other workstation took its payment.
TEST_F(LedgerWalk, WhatAnEnrolmentOwesUpFrontFollowsItsClassAsItIsNow)
{
    enrol(2); // "Enrolment (discount absence)", 185
    enrol(3); // "Enrolment", 100
    enrol(4); // "Enrolment", 10 a session: 120
    classView(3, Attendance, 15, true, true);
    check("class 3 changed to \"Attendance\" in the class view");
    resetChargeMode(DiscountAbsence);
    check("charge mode reset");
    resetPrices(185, 0);
    check("re-priced at 185");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(held().contains(QStringLiteral("%1 all 185/18.5").arg(bookings[i].id)))
            << held().join(", ").toStdString();

    resetPrices(10, 1); // priced per session in an "Enrolment" mode: 120 up front
    enrol(4);
    check("booked into a class priced per session");
    resetChargeMode(Enrolment);
    resetPrices(150, 0);
    check("reset and re-priced at 150");
    EXPECT_TRUE(held().contains(QStringLiteral("%1 all 150/15").arg(bookings.last().id)));

    cancelClearing(bookings[1], 150);
    check("cancelled, its balance paid elsewhere meanwhile");
    EXPECT_EQ(GetBookingOwing(bookings[1].id), vb::Currency());
    cancelClearing(bookings[2], 0);
    check("cancelled, its balance cleared");
    EXPECT_EQ(GetBookingOwing(bookings[2].id), vb::Currency());
    EXPECT_TRUE(script->failures().isEmpty()) << script->failures().join(", ").toStdString();
}

// What each booking carries up front is read from its own rows, never from what its class
// was before: a No to the class view's question then the charge-mode reset credits what
// the family was charged (not the new price); a class switched to "Attendance" answered No
// keeps its up-front charge until the reset credits exactly it; a per-session class whose
// program's sessions, or pattern's weekdays, changed unasked is credited what it carries; a
// reset stopped and run again resets every class; a credit on booking 0 is collected on the
// student's own booking 0.
TEST_F(LedgerWalk, WhatABookingCarriesUpFrontIsReadFromItsRows)
{
    enrol(3); // "Enrolment", 100
    classView(3, Enrolment, 150, false, true);
    check("raised to 150 for new bookings only");
    resetChargeMode(Enrolment);
    check("charge mode reset after the No");
    EXPECT_FALSE(held().join(',').contains(QStringLiteral(" all ")))
        << held().join(", ").toStdString(); // nothing owed, nothing in credit

    resetPrices(185, 0);
    enrol(2); // now 185
    classView(2, Attendance, 15, false, false);
    check("switched to \"Attendance\", answered No");
    resetChargeMode(DiscountAbsence);
    resetPrices(185, 0);
    check("reset and re-priced at 185");
    EXPECT_TRUE(held().contains(QStringLiteral("%1 all 185/18.5").arg(bookings.last().id)));

    resetChargeMode(Enrolment);
    resetPrices(2, 1); // 2 a session: 24 up front
    enrol(4);
    sessionsChanged(14, 1, false); // 28 now, nothing settled
    sessionsChanged(14, 2, false); // the pattern's Tuesday too: 56
    check("sessions and weekdays changed, answered No");
    resetChargeMode(Enrolment);
    check("charge mode reset after the sessions changed");
    EXPECT_FALSE(held().join(',').contains(QStringLiteral("%1 all").arg(bookings.last().id)));
    resetPrices(2, 1);
    sessionsChanged(12, 1, true);
    check("sessions changed back, answered Yes");
    sessionsChanged(12, 1, true);
    check("settled again: nothing written");

    stoppedResetRunAgain(DiscountAbsence, 3, 1, 150);
    check("a reset stopped, a class re-priced, the reset run again");

    resetPrices(100, 0);
    enrolWithCredit(3, 25);
    check("a credit on booking 0 applied to a booking of 100");
    EXPECT_TRUE(held().contains(
        QStringLiteral("student %1 owes 75").arg(bookings.last().student)))
        << held().join(", ").toStdString();

    // Rows that take off what a booking owes, written while the program is under another tax
    // code, carry the tax of what the booking was charged.
    for (int kind = 0; kind < 3; ++kind) {
        enrol(3);
        takenOffUnderAnotherTaxCode(bookings.last(), kind);
        check(QStringLiteral("taken off under another tax code, kind %1").arg(kind));
    }
    EXPECT_TRUE(script->failures().isEmpty()) << script->failures().join(", ").toStdString();
}

// The charge-mode reset and the re-pricing after it charge each enrolment its price
// once; a cancelled booking's mark entered again keeps the rows re-pricing left it; a
// mark by date on a booking moved or deleted since it was listed writes nothing.
TEST_F(LedgerWalk, AnEnrolmentIsChargedOnceAndAMarkByDateMeetsTheBookingAsItIs)
{
    enrol(1); // "Attendance", 150 for the program
    enrol(2); // "Enrolment (discount absence)", 185
    enrol(2);
    markOnDate(bookings[0], 1, "Attended");
    markOnDate(bookings[1], 2, "DNA");
    resetChargeMode(DiscountAbsence);
    check("charge mode reset");
    resetPrices(185, 0);
    check("re-priced at 185 after the reset");
    const QStringList file = held();
    for (const int i : {0, 2})
        EXPECT_TRUE(file.contains(QStringLiteral("%1 all 185/18.5").arg(bookings[i].id)))
            << file.join(", ").toStdString();

    // Priced per session, nothing up front: the absence is credited one session's price.
    enrol(0);
    BookingModel &cancelled = bookings.last();
    resetPrices(12, 1);
    markOnDate(cancelled, 1, "DNA");
    cancel(cancelled, 0);
    resetPrices(15, 1);
    markOnDate(cancelled, 1, "DNA");
    check("a cancelled booking's mark entered again after re-pricing");
    resetChargeMode(DiscountAbsence);
    markOnDate(cancelled, 1, "DNA");
    check("and again after the charge-mode reset");
    EXPECT_TRUE(held().contains(QStringLiteral("%1 session 1 -12/-1.2").arg(cancelled.id)));

    enrol(0);
    const int listed = int(bookings.size()) - 1;
    move(listed, 1, false);
    markOnDate(bookings[listed], 2, "Attended", QStringLiteral("Confirmed"));
    check("a mark by date on a booking moved since it was listed");
    remove(bookings.last());
    markOnDate(bookings.last(), 2, "Attended", QStringLiteral("Confirmed"));
    check("a mark by date on a booking deleted since it was listed");
    EXPECT_TRUE(script->failures().isEmpty()) << script->failures().join(", ").toStdString();
}

// A seeded walk over every action that writes money, from two workstations, the
// ledger checked after each step. OVIXIAN_LEDGER_SEED runs another seed.
TEST_F(LedgerWalk, EveryOrderOfActionsLeavesTheLedgerTheModelKnows)
{
    ovix::test::Walk walk("OVIXIAN_LEDGER_SEED", 11501u);
    const unsigned seed = walk.seed();
    auto pick = [&](int n) { return walk.pick(n); };
    auto pickOf = [&](const QList<int> &list) { return walk.pickOf(list); };
    const double prices[] = {0, 9.5, 12, 18.5, 100, 110, 120, 150, 185};
    auto price = [&] { return prices[pick(std::size(prices))]; };
    const QString modes[] = {Attendance, DiscountAbsence, Enrolment};
    auto markable = [](const BookingModel &b) {
        return b.enrolled() || b.status == QLatin1String("Cancelled");
    };

    for (int cls = 0; cls < model.size(); ++cls) {
        enrol(cls);
        enrol(cls);
    }
    for (int step = 1; step <= 300; ++step) {
        const QList<int> enrolled = which([](const BookingModel &b) { return b.enrolled(); });
        const QList<int> marked = which(markable);
        QString done;
        // The marks entered again: half the time a cancelled booking's, which re-pricing
        // left as charged.
        const QList<int> cancelledMarked = which([](const BookingModel &b) {
            return b.status == QLatin1String("Cancelled") && !b.marks.isEmpty();
        });
        const QList<int> markedBefore =
            !cancelledMarked.isEmpty() && pick(2) == 0
                ? cancelledMarked
                : which([&](const BookingModel &b) { return markable(b) && !b.marks.isEmpty(); });
        const QList<int> gone = which([](const BookingModel &b) {
            return b.status == QLatin1String("Moved") || b.status == QLatin1String("Deleted");
        });
        switch (enrolled.isEmpty() ? 0 : pick(31)) {
        case 0:
        case 1: {
            const int cls = pick(int(model.size()));
            done = QStringLiteral("enrol in class %1").arg(cls);
            enrol(cls);
            break;
        }
        case 2:
        case 3: {
            BookingModel &b = bookings[pickOf(enrolled)];
            const int session = 1 + pick(MarkedUpTo);
            done = QStringLiteral("click booking %1 session %2").arg(b.id).arg(session);
            clickCell(b, session);
            break;
        }
        case 4: {
            const int cls = pick(int(model.size())), session = 1 + pick(MarkedUpTo);
            done = QStringLiteral("click class %1 header %2").arg(cls).arg(session);
            clickHeader(cls, session);
            break;
        }
        case 5: {
            BookingModel &b = bookings[pickOf(marked)];
            const int session = 1 + pick(MarkedUpTo);
            const QString mark = Cycle[1 + pick(int(Cycle.size()) - 1)];
            done = QStringLiteral("mark booking %1 session %2 \"%3\" by date")
                       .arg(b.id)
                       .arg(session)
                       .arg(mark);
            markOnDate(b, session, mark);
            break;
        }
        case 6: {
            BookingModel &b = bookings[pickOf(enrolled)];
            const int session = 1 + pick(MarkedUpTo);
            done = QStringLiteral("unmark booking %1 session %2").arg(b.id).arg(session);
            unmark(b, session);
            break;
        }
        case 7:
        case 8: {
            const int cls = pick(int(model.size()));
            const double to = price();
            const bool yes = pick(3) != 0, there = step % 2 == 1;
            done = QStringLiteral("class %1 priced %2 %3, answered %4")
                       .arg(cls)
                       .arg(to)
                       .arg(there ? "on the other workstation" : "here")
                       .arg(yes ? "Yes" : "No");
            classView(cls, model[cls].mode, to, yes, there);
            break;
        }
        case 17: {
            // The class view's charge mode changed, its price with it or kept.
            const int cls = pick(int(model.size()));
            const QString mode = modes[pick(3)];
            const double to = pick(2) == 0 ? double(model[cls].cost) / 10000 : price();
            const bool yes = pick(3) != 0, there = step % 2 == 1;
            done = QStringLiteral("class %1 changed to %2 at %3 %4, answered %5")
                       .arg(cls)
                       .arg(mode)
                       .arg(to)
                       .arg(there ? "on the other workstation" : "here")
                       .arg(yes ? "Yes" : "No");
            classView(cls, mode, to, yes, there);
            break;
        }
        case 18: {
            BookingModel &b = bookings[pickOf(enrolled)];
            const double paid = pick(2) * (10 + pick(90));
            done = QStringLiteral("cancel booking %1 clearing its balance, %2 paid elsewhere")
                       .arg(b.id)
                       .arg(paid);
            cancelClearing(b, paid);
            break;
        }
        case 19: {
            const int programSessions = 10 + 2 * pick(3), runDays = 1 + pick(2);
            const bool yes = pick(2) == 0;
            done = QStringLiteral("sessions %1, %2 run days, answered %3")
                       .arg(programSessions)
                       .arg(runDays)
                       .arg(yes ? "Yes" : "No");
            sessionsChanged(programSessions, runDays, yes);
            break;
        }
        case 20: {
            const QString mode = modes[pick(3)];
            const int stopAt = 1 + pick(int(model.size()) - 1);
            const int repriced = pick(stopAt);
            const double to = price();
            done = QStringLiteral("charge mode reset to %1 stopped at class %2, class %3 "
                                  "priced %4, run again")
                       .arg(mode)
                       .arg(stopAt)
                       .arg(repriced)
                       .arg(to);
            stoppedResetRunAgain(mode, stopAt, repriced, to);
            break;
        }
        case 21:
        case 22: {
            const QList<int> charging = [&] {
                QList<int> out;
                for (int cls = 0; cls < model.size(); ++cls)
                    if (model[cls].mode != Attendance)
                        out << cls;
                return out;
            }();
            if (!charging.isEmpty()) {
                const int cls = pickOf(charging);
                const double credit = 5 + pick(40);
                done = QStringLiteral("enrol in class %1 with a credit of %2 on booking 0")
                           .arg(cls)
                           .arg(credit);
                if (pick(2) == 0 && enrolWithCreditOwingElsewhere(cls, credit, pick)) {
                    done += QStringLiteral(", owing on another booking");
                    break;
                }
                enrolWithCredit(cls, credit);
                break;
            }
            const int cls = pick(int(model.size()));
            done = QStringLiteral("enrol in class %1").arg(cls);
            enrol(cls);
            break;
        }
        case 23: {
            const int cls = pick(int(model.size()));
            const std::optional<double> to =
                pick(2) == 0 ? std::optional<double>(price()) : std::nullopt;
            done = QStringLiteral("a waiting place in class %1 taken, %2")
                       .arg(cls)
                       .arg(to ? QStringLiteral("the class priced %1 elsewhere meanwhile").arg(*to)
                               : QStringLiteral("its price as it was"));
            waitingPlaceTaken(cls, to);
            break;
        }
        case 24: {
            const int cls = pick(int(model.size()));
            done = QStringLiteral("a pre-enrolment booked into class %1").arg(cls);
            preEnrolmentBooked(cls);
            break;
        }
        case 25: {
            BookingModel &b = bookings[pickOf(enrolled)];
            const double discount = pick(2) * 12.5;
            const bool clear = pick(2) == 0;
            done = QStringLiteral("booking %1 cancelled later, credit %2, %3")
                       .arg(b.id)
                       .arg(discount)
                       .arg(clear ? "its balance cleared" : "its balance kept");
            cancelLater(b, discount, clear);
            break;
        }
        case 26: {
            const int cls = pick(int(model.size())), session = 1 + pick(MarkedUpTo);
            const QString mark = Cycle[1 + pick(int(Cycle.size()) - 1)];
            done = QStringLiteral("a catch-up in class %1 session %2 marked \"%3\"")
                       .arg(cls)
                       .arg(session)
                       .arg(mark);
            catchUp(cls, session, mark);
            break;
        }
        case 27: {
            BookingModel &b = bookings[pickOf(enrolled)];
            const double amount = 10 + pick(90);
            const bool takenThere = pick(2) == 0, reversedThere = pick(2) == 0;
            done = QStringLiteral("a payment of %1 on booking %2 taken %3, reversed %4")
                       .arg(amount)
                       .arg(b.id)
                       .arg(takenThere ? "elsewhere" : "here")
                       .arg(reversedThere ? "elsewhere" : "here");
            paymentReversed(b, amount, takenThere, reversedThere);
            break;
        }
        case 28: {
            BookingModel &b = bookings[pickOf(enrolled)];
            const double amount = 2.5 * (1 + pick(10));
            const double there = pick(2) * 2.5 * (1 + pick(4));
            done = QStringLiteral("a discount of %1 on booking %2, %3 granted elsewhere meanwhile")
                       .arg(amount)
                       .arg(b.id)
                       .arg(there);
            discountGiven(b, amount, there);
            break;
        }
        case 29: {
            BookingModel &b = bookings[pickOf(enrolled)];
            const double fee = 5 + pick(20);
            done = QStringLiteral("a passport fee of %1 for booking %2").arg(fee).arg(b.id);
            passportFee(b, fee);
            break;
        }
        case 30: {
            const QList<int> ended = which([](const BookingModel &b) {
                return b.status == QLatin1String("Moved") || b.status == QLatin1String("Cancelled");
            });
            if (!ended.isEmpty() && pick(3) == 0) {
                const BookingModel &b = bookings[pickOf(ended)];
                done = QStringLiteral("a no-show asked of booking %1, %2").arg(b.id).arg(b.status);
                noShowRefused(b);
                break;
            }
            BookingModel &b = bookings[pickOf(enrolled)];
            const bool clear = pick(2) == 0, fromClassView = pick(2) == 0;
            done = QStringLiteral("booking %1 a no-show from the %2, %3, restored")
                       .arg(b.id)
                       .arg(fromClassView ? "class view" : "student's record")
                       .arg(clear ? "its balance cleared" : "its balance kept");
            noShow(b, clear, fromClassView);
            break;
        }
        case 9: {
            const double to = price();
            const int basis = pick(2);
            done = QStringLiteral("program reset to %1, per session %2").arg(to).arg(basis);
            resetPrices(to, basis);
            break;
        }
        case 10: {
            const QString mode = modes[pick(3)];
            done = QStringLiteral("charge mode reset to %1").arg(mode);
            resetChargeMode(mode);
            break;
        }
        case 11: {
            const int index = pickOf(enrolled);
            const int target =
                (bookings[index].cls + 1 + pick(int(model.size()) - 1)) % int(model.size());
            const bool withAttendance = pick(2) == 1;
            done = QStringLiteral("move booking %1 to class %2 %3 attendance")
                       .arg(bookings[index].id)
                       .arg(target)
                       .arg(withAttendance ? "with" : "without");
            move(index, target, withAttendance);
            break;
        }
        case 12: {
            const QList<int> charged =
                which([](const BookingModel &b) { return b.enrolled() && b.upFront.charge != 0; });
            if (!charged.isEmpty() && pick(2) == 0) {
                BookingModel &b = bookings[pickOf(charged)];
                const int kind = pick(4);
                done = QStringLiteral("booking %1 %2 while the program is under another tax code")
                           .arg(b.id)
                           .arg(kind == 0   ? "given a late-start discount"
                                : kind == 1 ? "cancelled with a credit"
                                : kind == 2 ? "a no-show, its balance cleared"
                                            : "a no-show from the class view, its balance cleared");
                takenOffUnderAnotherTaxCode(b, kind);
                break;
            }
            BookingModel &b = bookings[pickOf(enrolled)];
            const double amount = 5 + pick(30);
            done = QStringLiteral("late-start discount %1 on booking %2").arg(amount).arg(b.id);
            lateStart(b, amount);
            break;
        }
        case 13: {
            const int kind = pick(3);
            if (kind == 0 && pick(2) == 0) {
                const double amount = 20 + pick(60);
                done = QStringLiteral("recurring charge %1").arg(amount);
                recurringCharge(amount);
            } else if (kind == 0) {
                const double amount = 20 + pick(60);
                const qint32 refused = bookings[pickOf(enrolled)].id;
                const int moving = pickOf(enrolled);
                const int target =
                    (bookings[moving].cls + 1 + pick(int(model.size()) - 1)) % int(model.size());
                const bool withAttendance = pick(2) == 1;
                done = QStringLiteral("recurring charge %1 in pairs stopped at booking %2, booking "
                                      "%3 moved to class %4 %5 attendance, charged again")
                           .arg(amount)
                           .arg(refused)
                           .arg(bookings[moving].id)
                           .arg(target)
                           .arg(withAttendance ? "with" : "without");
                recurringChargeStoppedAndMoved(amount, refused, moving, target, withAttendance);
            } else if (kind == 1) {
                BookingModel &b = bookings[pickOf(enrolled)];
                const double discount = pick(2) * 15.5;
                done = QStringLiteral("cancel booking %1, credit %2").arg(b.id).arg(discount);
                cancel(b, discount);
            } else {
                BookingModel &b = bookings[pickOf(marked)];
                done = QStringLiteral("delete booking %1").arg(b.id);
                remove(b);
            }
            break;
        }
        case 14:
            if (!markedBefore.isEmpty()) {
                BookingModel &b = bookings[pickOf(markedBefore)];
                const QList<int> sessions = b.marks.keys();
                const int session = sessions[pick(int(sessions.size()))];
                done = QStringLiteral("mark booking %1 session %2 by date again \"%3\"")
                           .arg(b.id)
                           .arg(session)
                           .arg(b.marks.value(session));
                markOnDate(b, session, b.marks.value(session));
                break;
            }
            [[fallthrough]];
        case 15:
            if (!gone.isEmpty()) {
                // Listed as enrolled, then moved or deleted on the other workstation.
                BookingModel &b = bookings[pickOf(gone)];
                const int session = 1 + pick(MarkedUpTo);
                done = QStringLiteral("mark %1 booking %2 session %3 by date as listed before")
                           .arg(b.status)
                           .arg(b.id)
                           .arg(session);
                markOnDate(b, session, QStringLiteral("Attended"), QStringLiteral("Confirmed"));
                break;
            }
            [[fallthrough]];
        default: {
            BookingModel &b = bookings[pickOf(enrolled)];
            const int session = 1 + pick(MarkedUpTo);
            done = QStringLiteral("click booking %1 session %2").arg(b.id).arg(session);
            clickCell(b, session);
        }
        }
        if (HasFatalFailure())
            break;
        check(QStringLiteral("seed %1, step %2: %3").arg(seed).arg(step).arg(done));
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(script->failures().isEmpty()) << script->failures().join(", ").toStdString();
}

// The long writes in groups (a program's re-pricing, a reset of its charge mode, a payment
// plan row's charge, the due cancellations), each a group a transaction, with the other
// workstation moving, cancelling or deleting bookings between their groups; at times stopped
// part-way (a row refused by the file), a booking changed elsewhere, and run again. Every
// enrolment ends owing what its class makes it owe up front less what its rows carry, a plan
// row is charged once a student, a cancellation due is made once, at the key the booking has
// then, and nothing is written to a booking moved, cancelled or deleted before its group
// reached it: the ledger checked after each step. OVIXIAN_GROUPS_SEED runs another seed.
TEST_F(LedgerWalk, LongWritesInGroupsMeetTheOtherWorkstationsChangesBetweenTheirGroups)
{
    ovix::test::Walk walk("OVIXIAN_GROUPS_SEED", 20261u);
    const unsigned seed = walk.seed();
    const std::function<int(int)> pick = [&](int n) { return walk.pick(n); };
    const double prices[] = {0, 9.5, 12, 18.5, 100, 120, 185};
    const QString modes[] = {Attendance, DiscountAbsence, Enrolment};
    QStringList changes;   // the other workstation's, in the step
    int betweenGroups = 0; // of them, made while a long write ran
    // Before the long write's transactions, now and then, the model brought to the groups
    // done so far and a booking changed elsewhere.
    const auto changingBetween = [&](std::function<void()> follow) {
        return std::make_unique<ovix::test::BeforeTransaction>([&, follow](int) {
            if (pick(3) != 0)
                return;
            follow();
            const QString what = changedElsewhere(pick);
            if (!what.isEmpty()) {
                changes << what;
                ++betweenGroups;
            }
        });
    };
    // A trigger that refuses to write the class, or a row on the booking.
    const auto refuse = [&](const QString &on, qint32 id) {
        runSqlite(
            QStringLiteral("CREATE TRIGGER refuse BEFORE %1 WHEN %2 = %3 BEGIN SELECT "
                           "RAISE(ABORT, 'refused'); END;")
                .arg(on == QLatin1String("class") ? "UPDATE ON Classes" : "INSERT ON Payments")
                .arg(on == QLatin1String("class") ? "OLD.ClassID" : "NEW.BookingID")
                .arg(id)
                .toUtf8());
    };

    for (int cls = 0; cls < model.size(); ++cls) {
        enrol(cls);
        enrol(cls);
    }
    for (int step = 1; step <= 60; ++step) {
        changes.clear();
        QString done;
        const QList<int> enrolled = which([](const BookingModel &b) { return b.enrolled(); });
        const bool stop = pick(3) == 0;
        switch (enrolled.isEmpty() ? 0 : pick(7)) {
        case 0: {
            const int cls = pick(int(model.size()));
            done = QStringLiteral("enrol in class %1").arg(cls);
            enrol(cls);
            break;
        }
        case 1: {
            BookingModel &b = bookings[enrolled[pick(int(enrolled.size()))]];
            const int session = 1 + pick(MarkedUpTo);
            done = QStringLiteral("click booking %1 session %2").arg(b.id).arg(session);
            clickCell(b, session);
            break;
        }
        case 2: {
            const double to = prices[pick(int(std::size(prices)))];
            const int basis = pick(2);
            const int stopAt = pick(int(model.size()));
            done = QStringLiteral("program re-priced to %1, per session %2, a class a "
                                  "transaction%3")
                       .arg(to)
                       .arg(basis)
                       .arg(stop ? QStringLiteral(", stopped at class %1 and run again").arg(stopAt)
                                 : QString());
            if (stop) {
                refuse(QStringLiteral("class"), model[stopAt].id);
                int stopped = -1;
                {
                    // "Price Reset Error", unless a change elsewhere left nothing refused.
                    ui::DialogScript told;
                    told.answer(ui::vbOK);
                    const auto between = changingBetween([&] { followClasses(); });
                    stopped =
                        imodClasses::ResetProgramClassPrices(program, vb::Currency(to), basis, 1);
                }
                runSqlite("DROP TRIGGER refuse;");
                // The class refused may have had the price already: nothing to write.
                followClasses();
                check(done + QStringLiteral(", stopped (%1): ").arg(stopped) +
                      changes.join(QStringLiteral(", ")));
                changes << changedElsewhere(pick);
            }
            {
                const auto between = changingBetween([&] { followClasses(); });
                ASSERT_EQ(imodClasses::ResetProgramClassPrices(program, vb::Currency(to), basis, 1),
                          1);
            }
            followClasses();
            for (int cls = 0; cls < model.size(); ++cls) {
                model[cls].cost = raw(to);
                model[cls].basis = basis;
                recharged(cls);
            }
            break;
        }
        case 3: {
            const QString mode = modes[pick(3)];
            const int stopAt = pick(int(model.size()));
            done = QStringLiteral("charge mode reset to %1, a class a transaction%2")
                       .arg(mode)
                       .arg(stop ? QStringLiteral(", stopped at class %1 and run again").arg(stopAt)
                                 : QString());
            if (stop) {
                refuse(QStringLiteral("class"), model[stopAt].id);
                {
                    const auto between = changingBetween([&] { followClasses(); });
                    try {
                        programrules::ResetClassChargeMode(program, mode, 1);
                    } catch (...) {
                    }
                }
                runSqlite("DROP TRIGGER refuse;");
                followClasses();
                check(done + QStringLiteral(", stopped: ") + changes.join(QStringLiteral(", ")));
                changes << changedElsewhere(pick);
            }
            {
                const auto between = changingBetween([&] { followClasses(); });
                programrules::ResetClassChargeMode(program, mode, 1);
            }
            modeReset(mode);
            break;
        }
        case 4: {
            const double amount = 20 + pick(60);
            const qint32 refused = bookings[enrolled[pick(int(enrolled.size()))]].id;
            done =
                QStringLiteral("plan row of %1 charged a booking a transaction%2")
                    .arg(amount)
                    .arg(stop ? QStringLiteral(", stopped at booking %1 and run again").arg(refused)
                              : QString());
            SavePlanRow(0, program, QDate::currentDate(), vb::Currency(amount));
            const qint32 row =
                value(QStringLiteral("SELECT Max(ChargeDateID) FROM ChargeDate")).toInt();
            // The students whose booking carries the row's charge, as the groups charge them.
            QSet<qint32> charged;
            const auto follow = [&] {
                for (BookingModel &b : bookings) {
                    if (charged.contains(b.student) ||
                        newestElsewhere(QStringLiteral("SELECT Count(*) FROM Payments WHERE "
                                                       "BookingID = %1 AND ChargeDateID = %2")
                                            .arg(b.id)
                                            .arg(row)) == 0)
                        continue;
                    b.loose += Money::of(raw(amount));
                    charged << b.student;
                }
            };
            ChargeOutcome stopped = ChargeOutcome::Failed;
            if (stop) {
                refuse(QStringLiteral("booking"), refused);
                {
                    // "Error in Adding Charge", unless the refused booking was changed
                    // elsewhere before its group.
                    ui::DialogScript told;
                    told.answer(ui::vbOK);
                    const auto between = changingBetween(follow);
                    stopped = ChargeDuePlanRow(row, QDate::currentDate(), 1).outcome;
                }
                runSqlite("DROP TRIGGER refuse;");
                follow();
                check(done + QStringLiteral(", stopped: ") + changes.join(QStringLiteral(", ")));
                changes << changedElsewhere(pick);
            }
            {
                const auto between = changingBetween(follow);
                // Run whole the first time (the refused booking changed elsewhere before
                // its group), the row is not charged again.
                ASSERT_EQ(ChargeDuePlanRow(row, QDate::currentDate(), 1).outcome,
                          stopped == ChargeOutcome::Charged ? ChargeOutcome::Skipped
                                                            : ChargeOutcome::Charged);
            }
            follow();
            for (BookingModel &b : bookings) {
                if (b.enrolled() && !charged.contains(b.student)) {
                    b.loose += Money::of(raw(amount));
                    charged << b.student;
                }
            }
            break;
        }
        case 5: {
            // Cancellations recorded for a later date, each with its discount, then processed
            // once the date has passed, a booking a transaction, and processed again.
            const QDate on = QDate::currentDate().addDays(7);
            const bool clear = pick(2) == 0;
            QStringList ids;
            for (int i = 0, n = 1 + pick(3); i < n; ++i) {
                BookingModel &b = bookings[enrolled[pick(int(enrolled.size()))]];
                if (b.cancelsLater)
                    continue;
                const double discount = pick(2) * 12.5;
                ASSERT_TRUE(SaveCancellation(
                    {b.id, true, on, QStringLiteral("Walk"), vb::Currency(discount)}));
                b.loose += Money::of(-raw(discount));
                b.cancelsLater = true;
                ids << QString::number(b.id);
            }
            done = QStringLiteral("bookings %1 cancelled from a later date, processed %2")
                       .arg(ids.join(QLatin1Char(' ')),
                            clear ? "clearing their balances" : "keeping their balances");
            check(done + QStringLiteral(": recorded"));
            // The bookings the run has cancelled so far (a booking moved meanwhile at its new
            // key), each its balance cleared as it was then.
            int cancelled = 0;
            const auto cancelledNow = [&](BookingModel &b) {
                if (clear)
                    b.loose += Money::of(-(b.total().charge - b.paid));
                b.status = QStringLiteral("Cancelled");
                b.cancelsLater = false;
                ++cancelled;
            };
            const auto follow = [&] {
                for (BookingModel &b : bookings) {
                    if (!b.cancelsLater || !b.enrolled())
                        continue;
                    jet::Recordset rs(*elsewhere,
                                      QStringLiteral("SELECT Status FROM Bookings WHERE "
                                                     "BookingID = %1")
                                          .arg(b.id));
                    if (!rs.eof() && rs.value(0).toString() == QLatin1String("Cancelled"))
                        cancelledNow(b);
                }
            };
            int told = 0;
            {
                const auto between = changingBetween(follow);
                told = ProcessDueCancellations(on.addDays(1), clear);
            }
            // What is still enrolled of them was cancelled by the run's last transactions.
            for (BookingModel &b : bookings) {
                if (b.cancelsLater && b.enrolled())
                    cancelledNow(b);
                b.cancelsLater = false;
            }
            EXPECT_EQ(told, cancelled) << done.toStdString();
            EXPECT_EQ(ProcessDueCancellations(on.addDays(1), clear), 0) << done.toStdString();
            break;
        }
        default: {
            const int index = enrolled[pick(int(enrolled.size()))];
            const int target =
                (bookings[index].cls + 1 + pick(int(model.size()) - 1)) % int(model.size());
            const bool withAttendance = pick(2) == 1;
            done = QStringLiteral("move booking %1 to class %2 %3 attendance")
                       .arg(bookings[index].id)
                       .arg(target)
                       .arg(withAttendance ? "with" : "without");
            move(index, target, withAttendance);
        }
        }
        if (HasFatalFailure())
            break;
        check(QStringLiteral("seed %1, step %2: %3; elsewhere: %4")
                  .arg(seed)
                  .arg(step)
                  .arg(done, changes.join(QStringLiteral(", "))));
        if (HasFailure())
            break;
    }
    // The walk met the long writes with changes between their groups.
    EXPECT_GE(betweenGroups, 5);
    EXPECT_TRUE(script->failures().isEmpty()) << script->failures().join(", ").toStdString();
}
