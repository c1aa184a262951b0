// The places of the classes checked against a model of them written here, after every step of
// a seeded walk over every path that books, moves, cancels or removes a student: enrolments
// (on a place free, or over-filling when the class is full and the user says so), places on
// the waiting list and their taking (in turn, or over-filling), catch-ups booked, used and
// removed, moves, cancellations now and falling due, no-shows, pre-enrolments booked into a
// class, one-off enrolments and deletions. Half of the steps have the other workstation
// write between this one's read and its write: take the last place of the class, or cancel
// the booking about to change.
// The model: each booking's class, student, status and session; the places each class holds
// (as the class search and the enrolment check count them), never over its size unless this
// workstation's user was asked and said so (or the class is a one-off, which books without
// asking); a student at most once in a class and program; the waiting list in the order its
// places were taken; the attendance and what the ledger charges on each booking, carried by a
// move; and each step run again writes nothing.
// OVIXIAN_PLACES_SEED runs another seed.
#include "fixture/elsewhere.h"
#include "fixture/enrolmentsfixture.h"

#include "classes/classsearchquery.h"
#include "classes/view/bookingops.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "enrolments/attendance.h"
#include "enrolments/cancellation.h"
#include "enrolments/enrolling.h"
#include "enrolments/imodenrolments.h"
#include "enrolments/moving.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "support/restore.h"
#include "support/walk.h"
#include "timetable/classes.h"

#include <QMap>

#include <algorithm>
#include <limits>

using namespace imodEnrolments;

namespace {

const QString Confirmed = QStringLiteral("Confirmed");
const QString Tentative = QStringLiteral("Tentative");
const QString Waiting = QStringLiteral("Waiting");
const QString CatchUp = QStringLiteral("Catch Up");
const QString Moved = QStringLiteral("Moved");
const QString Cancelled = QStringLiteral("Cancelled");
const QString NoShow = QStringLiteral("No Show");
const QString Deleted = QStringLiteral("Deleted"); // the model's word for a row gone

struct PlaceClass
{
    qint32 id = 0;
    int size = 0;
    qint64 price = 0; // in ten-thousandths
    bool oneOff = false;
    // The places it may hold: its size, or more since the user said to over-fill it, until
    // places are given up (a one-off class books without asking).
    int allowed = 0;
};

struct PlaceBooking
{
    qint32 id = 0, student = 0;
    int cls = 0;
    QString status;
    int session = 0;
    int attends = 0;    // its Attend rows
    qint64 charged = 0; // the sum of its ledger rows' charges
    qint64 upFront = 0; // what of it its enrolment rows carry
    bool takesPlace() const { return status == Confirmed || status == Tentative; }
};

qint64 amountRaw(double amount)
{
    return qint64(std::llround(amount * 10000));
}

} // namespace

class PlacesWalk : public AttendanceTest
{
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        addIncomeAccount();
        elsewhere = std::make_unique<jet::Connection>(QStringLiteral("Data Source=") + dataFile);
        elsewhere->open();
        restore.undo(
            [] { Global::CentreSettings().setSettings(int(CentreSettingIds::AllowOverfill), 0); });
        program = addProgram(QStringLiteral("Term 1"));
        const struct
        {
            int size;
            double price;
            bool oneOff;
        } classes[] = {{2, 100, false}, {2, 100, false}, {3, 120, false}, {1, 100, true}};
        for (const auto &c : classes) {
            const qint32 id =
                addClass(program, QStringLiteral("Level %1").arg(model.size() + 1),
                         QStringLiteral("Monday"), 16, 30, vb::Currency(c.price), c.size);
            if (c.oneOff)
                exec(QStringLiteral("UPDATE Classes SET EndDate = StartDate WHERE ClassID = %1")
                         .arg(id));
            model.append({id, c.size, amountRaw(c.price), c.oneOff,
                          c.oneOff ? std::numeric_limits<int>::max() : c.size});
        }
    }

    void TearDown() override
    {
        elsewhere->close();
        AttendanceTest::TearDown();
    }

    // --- The model's questions.

    int taken(int cls) const
    {
        int n = 0;
        for (const PlaceBooking &b : bookings)
            n += b.cls == cls && b.takesPlace();
        return n;
    }
    bool full(int cls) const { return taken(cls) >= model[cls].size; }
    QList<int> which(const std::function<bool(const PlaceBooking &)> &take) const
    {
        QList<int> out;
        for (int i = 0; i < bookings.size(); ++i)
            if (take(bookings[i]))
                out << i;
        return out;
    }
    // The class's waiting list, first come first.
    QList<int> waitingList(int cls) const
    {
        return which([cls](const PlaceBooking &b) { return b.cls == cls && b.status == Waiting; });
    }
    bool enrolledInProgram(qint32 student) const
    {
        return !which([student](const PlaceBooking &b) {
                    return b.student == student && b.takesPlace();
                }).isEmpty();
    }

    qint32 newStudent() { return addStudent(QStringLiteral("Kid"), QString::number(++kids)); }
    qint32 newestBooking()
    {
        return value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt();
    }
    PlaceBooking &added(qint32 student, int cls, const QString &status, int session = 0)
    {
        bookings.append({newestBooking(), student, cls, status, session});
        return bookings.last();
    }

    // The other workstation's booking of a new student into the class's last place, held
    // until this workstation waits to write.
    std::unique_ptr<ElsewhereBeforeTheWrite> lastPlaceTakenElsewhere(int cls)
    {
        const qint32 student = newStudent();
        auto write = std::make_unique<ElsewhereBeforeTheWrite>(
            dataFile, QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) VALUES "
                                     "(%1, %2, 'Confirmed')")
                          .arg(student)
                          .arg(model[cls].id));
        // Its key is the next one: nothing else writes meanwhile but what it waits for.
        pendingElsewhere = {0, student, cls, Confirmed};
        return write;
    }
    void elsewhereCommitted(std::unique_ptr<ElsewhereBeforeTheWrite> write)
    {
        const QByteArray failure = write->committed();
        ASSERT_TRUE(failure.isEmpty()) << failure.constData();
        pendingElsewhere.id =
            value(QStringLiteral("SELECT Max(BookingID) FROM Bookings WHERE StudentID = %1")
                      .arg(pendingElsewhere.student))
                .toInt();
        bookings.append(pendingElsewhere);
    }

    // --- The file as the other workstation reads it, all of it a step can write.

    QStringList snapshot()
    {
        QStringList out;
        const auto rows = [&](const QString &sql) {
            jet::Recordset rs(*elsewhere, sql);
            for (; !rs.eof(); rs.moveNext()) {
                QStringList line;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    line << vb::CStr(vb::Nz(rs.value(i), QString()));
                out << line.join(QLatin1Char('|'));
            }
        };
        rows(QStringLiteral("SELECT BookingID, StudentID, ClassID, Status, SessionNo, CancelDate, "
                            "Notes FROM Bookings ORDER BY BookingID"));
        rows(QStringLiteral("SELECT PaymentID, BookingID, ChargeAmount FROM Payments ORDER BY "
                            "PaymentID"));
        rows(QStringLiteral("SELECT AttendanceID, BKID, [Session], Status FROM Attend ORDER BY "
                            "AttendanceID"));
        rows(QStringLiteral("SELECT StudentID, ProgramID FROM PreEnrol ORDER BY StudentID"));
        rows(QStringLiteral("SELECT Count(*) FROM DeleteLog"));
        return out;
    }

    QStringList held()
    {
        QStringList out;
        jet::Recordset rows(*elsewhere,
                            QStringLiteral("SELECT BookingID, StudentID, ClassID, Status, "
                                           "SessionNo FROM Bookings ORDER BY BookingID"));
        for (; !rows.eof(); rows.moveNext())
            out << QStringLiteral("booking %1 of %2 in %3 %4 %5")
                       .arg(rows.value(0).toInt())
                       .arg(rows.value(1).toInt())
                       .arg(rows.value(2).toInt())
                       .arg(vb::CStr(rows.value(3)))
                       .arg(rows.value(4).toInt());
        jet::Recordset attends(*elsewhere, QStringLiteral("SELECT BKID, Count(*) FROM Attend "
                                                          "GROUP BY BKID ORDER BY BKID"));
        for (; !attends.eof(); attends.moveNext())
            out << QStringLiteral("booking %1 attended %2")
                       .arg(attends.value(0).toInt())
                       .arg(attends.value(1).toInt());
        jet::Recordset charged(*elsewhere,
                               QStringLiteral("SELECT BookingID, Sum(ChargeAmount) FROM Payments "
                                              "GROUP BY BookingID ORDER BY BookingID"));
        for (; !charged.eof(); charged.moveNext()) {
            const qint64 sum = vb::CCur(vb::Nz(charged.value(1), 0)).raw();
            if (sum != 0)
                out << QStringLiteral("booking %1 charged %2")
                           .arg(charged.value(0).toInt())
                           .arg(sum);
        }
        jet::Recordset listed(*elsewhere, QStringLiteral("SELECT StudentID FROM PreEnrol ORDER "
                                                         "BY StudentID"));
        for (; !listed.eof(); listed.moveNext())
            out << QStringLiteral("student %1 listed").arg(listed.value(0).toInt());
        out << QStringLiteral("%1 audit rows")
                   .arg(vb::CLng(value(QStringLiteral("SELECT Count(*) FROM DeleteLog"))));
        out.sort();
        return out;
    }

    QStringList expected() const
    {
        QStringList out;
        for (const PlaceBooking &b : bookings) {
            if (b.status != Deleted)
                out << QStringLiteral("booking %1 of %2 in %3 %4 %5")
                           .arg(b.id)
                           .arg(b.student)
                           .arg(model[b.cls].id)
                           .arg(b.status)
                           .arg(b.session);
            if (b.attends != 0)
                out << QStringLiteral("booking %1 attended %2").arg(b.id).arg(b.attends);
            if (b.charged != 0)
                out << QStringLiteral("booking %1 charged %2").arg(b.id).arg(b.charged);
        }
        for (const qint32 student : listed)
            out << QStringLiteral("student %1 listed").arg(student);
        out << QStringLiteral("%1 audit rows").arg(auditRows);
        out.sort();
        return out;
    }

    // Fails, naming what was done, when the file and the model part, or when the places
    // the program counts are not the model's.
    void check(const QString &done)
    {
        SCOPED_TRACE(done.toStdString());
        ASSERT_TRUE(script->failures().isEmpty()) << script->failures().join(", ").toStdString();
        ASSERT_EQ(script->pending(), 0) << "a box expected did not show";
        ASSERT_FALSE(Global::DbTransaction::isOpen());
        const QStringList file = held(), known = expected();
        if (file != known) {
            QStringList onlyFile, onlyModel;
            for (const QString &line : file)
                if (!known.contains(line))
                    onlyFile << line;
            for (const QString &line : known)
                if (!file.contains(line))
                    onlyModel << line;
            FAIL() << "\n  the file holds:    " << onlyFile.join(", ").toStdString()
                   << "\n  the model expects: " << onlyModel.join(", ").toStdString();
        }
        classsearch::ProgramFigures figures(program);
        for (int cls = 0; cls < model.size(); ++cls) {
            PlaceClass &c = model[cls];
            const int free = c.size - taken(cls);
            EXPECT_EQ(imodClasses::GetClassSpots(c.id, c.size), free) << "class " << cls;
            EXPECT_EQ(figures.spots(c.id, c.size), free) << "class " << cls;
            EXPECT_EQ(figures.waiting(c.id), int(waitingList(cls).size())) << "class " << cls;
            EXPECT_LE(taken(cls), c.allowed) << "class " << cls << " over-filled unasked";
            c.allowed = std::max(c.size, std::min(c.allowed, taken(cls)));
        }
        // No student twice in a class or in the program but by the program's own override,
        // which the walk does not use.
        QMap<qint32, int> places;
        QMap<QPair<qint32, int>, int> inClass; // a place or a waiting one, by student and class
        for (const PlaceBooking &b : bookings) {
            places[b.student] += b.takesPlace();
            inClass[{b.student, b.cls}] += b.takesPlace() || b.status == Waiting;
        }
        for (auto it = places.cbegin(); it != places.cend(); ++it)
            EXPECT_LE(it.value(), 1 + extraInProgram.value(it.key())) << "student " << it.key();
        for (auto it = inClass.cbegin(); it != inClass.cend(); ++it)
            EXPECT_LE(it.value(), 1)
                << "student " << it.key().first << " in class " << it.key().second;
    }

    // Runs the step, checks, then runs it again: the second run writes nothing.
    void twice(const QString &done, const std::function<void()> &step,
               const std::function<void()> &again)
    {
        step();
        flush();
        check(done);
        if (HasFailure())
            return;
        const QStringList before = snapshot();
        again();
        flush();
        EXPECT_TRUE(script->failures().isEmpty()) << script->failures().join(", ").toStdString();
        EXPECT_EQ(script->pending(), 0) << "again: a box expected did not show";
        EXPECT_EQ(snapshot(), before) << done.toStdString() << ", run again";
    }

    // --- The actions, each through the calls its window makes.

    bool waitingIn(qint32 student, int cls) const
    {
        return !which([&](const PlaceBooking &b) {
                    return b.student == student && b.cls == cls && b.status == Waiting;
                }).isEmpty();
    }
    bool enrolledIn(qint32 student, int cls) const
    {
        return !which([&](const PlaceBooking &b) {
                    return b.student == student && b.cls == cls && b.takesPlace();
                }).isEmpty();
    }
    qint64 balance(qint32 student) const
    {
        qint64 sum = 0;
        for (const PlaceBooking &b : bookings)
            if (b.student == student)
                sum += b.charged;
        return sum;
    }

    // BookNow as the add-booking window calls it.
    void bookNow(int cls, qint32 student, int waitList, int session, bool placeFree)
    {
        EnrolmentRequest r;
        r.studentId = student;
        r.studentName = QStringLiteral("Kid");
        r.programId = program;
        r.classId = model[cls].id;
        r.waitList = waitList;
        r.session = session;
        r.price = vb::Currency::fromRaw(model[cls].price);
        r.placeFree = placeFree;
        r.userId = QStringLiteral("I");
        BookNow(r);
    }
    // The student's warnings, asked before anything else, answered Yes.
    void answerWarnings(qint32 student, int session = 0)
    {
        const EnrolmentWarnings w = ReadEnrolmentWarnings(student);
        if (w.noShows > 0 && session == 0)
            script->answer(ui::vbYes);
        if (w.overdue > vb::Currency())
            script->answer(ui::vbYes);
    }

    // The add-booking window's booking of a student into the class: on a free place as the
    // window found it, the other workstation taking it meanwhile when asked; a full class is
    // over-filled as the user said Yes to the class view's "Full Class" (a one-off class
    // books without asking). Refused when the student is in the program or waiting for the
    // class already.
    QString enrol(int cls, qint32 student, bool lastTakenElsewhere)
    {
        const bool placeFree = !full(cls);
        const bool clash = enrolledInProgram(student);
        const bool waiting = !clash && waitingIn(student, cls);
        const bool elsewhereToo =
            lastTakenElsewhere && placeFree && taken(cls) + 1 == model[cls].size;
        std::unique_ptr<ElsewhereBeforeTheWrite> write;
        if (elsewhereToo)
            write = lastPlaceTakenElsewhere(cls);
        const bool booked = !clash && !waiting && !elsewhereToo;
        answerWarnings(student);
        if (waiting)
            script->answer(ui::vbOK); // "For Your Information": already waiting
        else if (elsewhereToo && !clash)
            script->answer(ui::vbOK); // "Full Class": the last place taken elsewhere
        if (booked && balance(student) < 0)
            script->answer(ui::vbNo); // "Use credit this term?"
        bookNow(cls, student, 0, 0, placeFree);
        if (write)
            elsewhereCommitted(std::move(write));
        if (!booked)
            return QStringLiteral("refused");
        if (!placeFree)
            overfilled(cls);
        PlaceBooking &b = added(student, cls, Confirmed);
        b.charged = b.upFront = model[cls].price;
        return QStringLiteral("booked %1").arg(b.id);
    }
    // The same OK again, on the window as it was: refused, or the class found full.
    void enrolAgain(int cls, qint32 student)
    {
        answerWarnings(student);
        if (!enrolledInProgram(student) && waitingIn(student, cls))
            script->answer(ui::vbOK); // "For Your Information"
        else if (!enrolledInProgram(student))
            script->answer(ui::vbOK); // "Full Class": only a refusal left it out
        bookNow(cls, student, 0, 0, true);
    }

    QString joinWaitingList(int cls, qint32 student)
    {
        const bool inClass = enrolledIn(student, cls), waiting = waitingIn(student, cls);
        answerWarnings(student);
        if (!inClass && waiting)
            script->answer(ui::vbOK); // "For Your Information"
        bookNow(cls, student, 1, 0, false);
        if (inClass || waiting)
            return QStringLiteral("refused");
        return QStringLiteral("waiting %1").arg(added(student, cls, Waiting).id);
    }

    // The class view's "Enrol Student into Class" on the first of the waiting list: on a
    // free place, or over-filling as the user says Yes (its audit row first).
    QString takeWaitingPlace(int cls, bool lastTakenElsewhere)
    {
        const QList<int> list = waitingList(cls);
        PlaceBooking &b = bookings[list.first()];
        const bool onFreePlace = !full(cls);
        const bool clash = enrolledInProgram(b.student);
        std::unique_ptr<ElsewhereBeforeTheWrite> write;
        const bool elsewhereToo =
            lastTakenElsewhere && onFreePlace && !clash && taken(cls) + 1 == model[cls].size;
        if (elsewhereToo) {
            write = lastPlaceTakenElsewhere(cls);
            script->answer(ui::vbOK); // "Full Class"
        }
        if (onFreePlace) {
            UpgradeFromWaitList(b.id, 0, vb::Currency::fromRaw(model[cls].price),
                                QStringLiteral("I"), true);
        } else {
            OverfillFromWaitList(QStringLiteral("I"), b.id, QStringLiteral("I"));
            ++auditRows;
        }
        const qint32 id = b.id;
        if (write)
            elsewhereCommitted(std::move(write));
        if (clash || elsewhereToo)
            return QStringLiteral("booking %1 refused").arg(id);
        PlaceBooking &now = bookings[list.first()];
        if (!onFreePlace)
            overfilled(cls);
        now.status = Confirmed;
        now.charged += model[cls].price;
        now.upFront += model[cls].price;
        return QStringLiteral("booking %1 took its place").arg(id);
    }

    // The move window's move of the booking into the class: on a free place, or over-filling
    // as the user says Yes to "Full Class". The other workstation takes the last place, or
    // cancels the booking, meanwhile when asked. A place taken takes the student off the
    // class's waiting list; a student in the class already is not moved in.
    QString move(int index, int target, int meanwhile)
    {
        const PlaceBooking b = bookings[index];
        const bool targetFull = full(target);
        const bool takesPlace = b.takesPlace();
        std::unique_ptr<ElsewhereBeforeTheWrite> write;
        bool placeGone = false, cancelled = false;
        if (targetFull)
            script->answer(ui::vbYes); // "Full Class"
        if (meanwhile == 1 && !targetFull && taken(target) + 1 == model[target].size) {
            write = lastPlaceTakenElsewhere(target);
            placeGone = takesPlace;
        } else if (meanwhile == 2) {
            write = std::make_unique<ElsewhereBeforeTheWrite>(
                dataFile, QStringLiteral("UPDATE Bookings SET Status = 'Cancelled' WHERE "
                                         "BookingID = %1")
                              .arg(b.id));
            cancelled = true;
        }
        script->answer(ui::vbOK); // "Success!", or why it was not moved
        MoveBookingToClass(b.id, false, model[target].id, vb::Currency(), QStringLiteral("Walk"),
                           0);
        if (write && cancelled)
            EXPECT_TRUE(write->committed().isEmpty());
        else if (write)
            elsewhereCommitted(std::move(write));
        if (cancelled) {
            bookings[index].status = Cancelled;
            return QStringLiteral("refused, cancelled elsewhere");
        }
        if (placeGone)
            return QStringLiteral("refused, the last place taken elsewhere");
        // A student is in a class once.
        if (enrolledIn(b.student, target) || (b.status == Waiting && waitingIn(b.student, target)))
            return QStringLiteral("refused, the student in the class already");
        if (takesPlace)
            for (PlaceBooking &w : bookings)
                if (w.student == b.student && w.cls == target && w.status == Waiting) {
                    w.status = Deleted; // with its audit row and balancing charge
                    w.charged = 0;
                    ++auditRows;
                }
        if (targetFull && takesPlace)
            overfilled(target);
        PlaceBooking &old = bookings[index];
        old.status = Moved;
        PlaceBooking moved = old;
        moved.id = newestBooking();
        moved.cls = target;
        moved.status = b.status;
        moved.attends = 0;
        if (vb::CLng(vb::Nz(Global::CentreSettings().Settings(int(CentreSettingIds::AllowOverfill)),
                            0)) == 1) {
            moved.attends = old.attends;
            old.attends = 0;
        }
        old.charged = old.upFront = 0;
        if (moved.takesPlace()) {
            moved.charged += model[target].price - moved.upFront;
            moved.upFront = model[target].price;
        }
        bookings.append(moved);
        return QStringLiteral("moved to %1").arg(moved.id);
    }

    // A student put on the program's pre-enrolment list and booked off it into the class: not
    // when they hold a place there already; one waiting there is taken off its waiting list.
    QString preEnrol(int cls, qint32 student, bool lastTakenElsewhere)
    {
        EXPECT_EQ(AddToPreEnrolList(student, program, QStringLiteral("Mondays")), 0);
        listed << student;
        const bool classFull = full(cls);
        std::unique_ptr<ElsewhereBeforeTheWrite> write;
        if (classFull)
            script->answer(ui::vbYes); // "Full Class"
        const bool elsewhereToo =
            lastTakenElsewhere && !classFull && taken(cls) + 1 == model[cls].size;
        if (elsewhereToo)
            write = lastPlaceTakenElsewhere(cls);
        script->answer(ui::vbOK); // "Success!", or why it was not booked
        MovePreEnrolToClass(student, program, false, model[cls].id, QStringLiteral("Mondays"),
                            QStringLiteral("I"));
        if (write)
            elsewhereCommitted(std::move(write));
        if (elsewhereToo)
            return QStringLiteral("listed, refused: the last place taken elsewhere");
        if (enrolledIn(student, cls))
            return QStringLiteral("listed, refused: in the class already");
        if (classFull)
            overfilled(cls);
        listed.removeAll(student);
        // The list does not look at the student's other classes of the program.
        if (enrolledInProgram(student))
            ++extraInProgram[student];
        for (PlaceBooking &w : bookings)
            if (w.student == student && w.cls == cls && w.status == Waiting) {
                w.status = Deleted; // with its audit row and balancing charge
                w.charged = 0;
                ++auditRows;
            }
        PlaceBooking &b = added(student, cls, Tentative);
        b.charged = b.upFront = model[cls].price;
        return QStringLiteral("booked %1").arg(b.id);
    }

    // The user said to over-fill the class by a place: it may hold one more than it holds.
    void overfilled(int cls) { model[cls].allowed = std::max(model[cls].allowed, taken(cls) + 1); }

    void setAllowOverfill(int on)
    {
        Global::CentreSettings().setSettings(int(CentreSettingIds::AllowOverfill), on);
    }

    ovix::test::Restore restore;
    std::unique_ptr<jet::Connection> elsewhere; // the other workstation
    qint32 program = 0;
    int kids = 0;
    int auditRows = 0;
    QList<PlaceClass> model;
    QList<PlaceBooking> bookings;
    QList<qint32> listed; // the students on the pre-enrolment list
    QMap<qint32, int> extraInProgram; // places in the program booked off the list beside one
    PlaceBooking pendingElsewhere;
};

// A seeded walk over every path that takes, gives up or moves a place, from two workstations,
// the places checked after each step and each step run again.
TEST_F(PlacesWalk, EveryOrderOfActionsKeepsThePlacesTheModelKnows)
{
    ovix::test::Walk walk("OVIXIAN_PLACES_SEED", 5051u);
    const unsigned seed = walk.seed();
    auto pick = [&](int n) { return walk.pick(n); };
    auto pickOf = [&](const QList<int> &list) { return walk.pickOf(list); };
    auto anyStudent = [&] {
        return pick(4) == 0 && !bookings.isEmpty() ? bookings[pick(int(bookings.size()))].student
                                                   : newStudent();
    };

    for (int step = 1; step <= 160; ++step) {
        const int cls = pick(int(model.size()));
        const bool meanwhile = pick(2) == 0;
        const QList<int> enrolled = which([](const PlaceBooking &b) { return b.takesPlace(); });
        const QList<int> catchUps =
            which([](const PlaceBooking &b) { return b.status == CatchUp; });
        QString done;
        switch (pick(12)) {
        case 0:
        case 1: {
            const qint32 student = anyStudent();
            done = QStringLiteral("enrol student %1 in class %2%3: ")
                       .arg(student)
                       .arg(cls)
                       .arg(meanwhile ? ", its last place taken elsewhere" : "");
            QString outcome;
            twice(
                done, [&] { outcome = enrol(cls, student, meanwhile); },
                [&] { enrolAgain(cls, student); });
            done += outcome;
            break;
        }
        case 2: {
            const qint32 student = anyStudent();
            done = QStringLiteral("student %1 on the waiting list of class %2: ")
                       .arg(student)
                       .arg(cls);
            QString outcome;
            twice(
                done, [&] { outcome = joinWaitingList(cls, student); },
                [&] { joinWaitingList(cls, student); });
            done += outcome;
            break;
        }
        case 3: {
            // A class with a waiting list.
            QList<int> withList;
            for (int c = 0; c < model.size(); ++c)
                if (!waitingList(c).isEmpty())
                    withList << c;
            if (withList.isEmpty())
                continue;
            const int waited = pickOf(withList);
            const qint32 id = bookings[waitingList(waited).first()].id;
            done = QStringLiteral("the first waiting in class %1 takes a place%2: ")
                       .arg(waited)
                       .arg(meanwhile ? ", the last taken elsewhere" : "");
            QString outcome;
            twice(
                done, [&] { outcome = takeWaitingPlace(waited, meanwhile); },
                [&] {
                    // The list shown before it was taken: no longer waiting, or the
                    // class full now.
                    const PlaceBooking *b = nullptr;
                    for (const PlaceBooking &each : bookings)
                        if (each.id == id)
                            b = &each;
                    // Now in the class, it is told as no longer waiting before any check
                    // (never as a clash with itself); still waiting, a student in the
                    // program is refused (the double-booking window).
                    if (b->status != Waiting)
                        script->answer(ui::vbOK); // "Oops!"
                    else if (enrolledInProgram(b->student)) {
                    } else if (full(waited))
                        script->answer(ui::vbOK); // "Full Class"
                    UpgradeFromWaitList(id, 0, vb::Currency(100), QStringLiteral("I"), true);
                });
            done += outcome;
            break;
        }
        case 4: {
            const QList<int> movable =
                which([](const PlaceBooking &b) { return b.takesPlace() || b.status == Waiting; });
            if (movable.isEmpty())
                continue;
            const int index = pickOf(movable);
            const int target =
                (bookings[index].cls + 1 + pick(int(model.size()) - 1)) % int(model.size());
            const int kind = meanwhile ? 1 + pick(2) : 0;
            setAllowOverfill(pick(2));
            const qint32 id = bookings[index].id;
            done = QStringLiteral("move booking %1 to class %2%3: ")
                       .arg(id)
                       .arg(target)
                       .arg(kind == 1   ? ", the last place taken elsewhere"
                            : kind == 2 ? ", cancelled elsewhere"
                                        : "");
            QString outcome;
            twice(
                done, [&] { outcome = move(index, target, kind); },
                [&] {
                    // The move window's Finish again, as it was: the class found full is
                    // not over-filled; else the booking moved is not moved again.
                    if (kind == 2)
                        return; // told it changed: the window searches again
                    script->answer(full(target) ? ui::vbNo   // "Full Class"
                                                : ui::vbOK); // "Oops!": moved since
                    MoveBookingToClass(id, false, model[target].id, vb::Currency(),
                                       QStringLiteral("Walk"), 0);
                });
            done += outcome;
            break;
        }
        case 5: {
            if (enrolled.isEmpty())
                continue;
            PlaceBooking &b = bookings[pickOf(enrolled)];
            const double discount = pick(2) * 12.5;
            const bool cancelledThere = meanwhile;
            done = QStringLiteral("cancel booking %1, credit %2%3")
                       .arg(b.id)
                       .arg(discount)
                       .arg(cancelledThere ? ", cancelled elsewhere meanwhile" : "");
            const Cancellation c{b.id, false, QDate(), QStringLiteral("Walk"),
                                 vb::Currency(discount)};
            twice(
                done,
                [&] {
                    std::unique_ptr<ElsewhereBeforeTheWrite> write;
                    if (cancelledThere)
                        write = std::make_unique<ElsewhereBeforeTheWrite>(
                            dataFile, QStringLiteral("UPDATE Bookings SET Status = "
                                                     "'Cancelled' WHERE BookingID = %1")
                                          .arg(b.id));
                    EXPECT_EQ(SaveCancellation(c), !cancelledThere);
                    if (write) {
                        ASSERT_TRUE(write->committed().isEmpty());
                    }
                    b.status = Cancelled;
                    if (!cancelledThere)
                        b.charged -= amountRaw(discount);
                },
                [&] { EXPECT_FALSE(SaveCancellation(c)); });
            break;
        }
        case 6: {
            if (enrolled.isEmpty())
                continue;
            PlaceBooking &b = bookings[pickOf(enrolled)];
            const QDate on = QDate::currentDate().addDays(7);
            done =
                QStringLiteral("booking %1 cancelled from a later date, which falls due").arg(b.id);
            twice(
                done,
                [&] {
                    ASSERT_TRUE(SaveCancellation({b.id, true, on, QStringLiteral("Walk"), {}}));
                    EXPECT_EQ(ProcessDueCancellations(on.addDays(1), false), 1);
                    b.status = Cancelled;
                },
                [&] { EXPECT_EQ(ProcessDueCancellations(on.addDays(1), false), 0); });
            break;
        }
        case 7: {
            // A catch-up for a session, booked and used (marked attended), or removed.
            const qint32 student = anyStudent();
            const int session = 1 + pick(5);
            const bool inClass = enrolledIn(student, cls);
            done = QStringLiteral("a catch-up for student %1 in class %2 session %3")
                       .arg(student)
                       .arg(cls)
                       .arg(session);
            answerWarnings(student, session);
            bookNow(cls, student, 0, session, false);
            flush();
            if (!inClass) {
                PlaceBooking &b = added(student, cls, CatchUp, session);
                const qint32 id = b.id;
                check(done);
                if (HasFailure())
                    break;
                const QDateTime date = GetSessionDate(model[cls].id, session);
                twice(
                    done + QStringLiteral(", used"),
                    [&] {
                        EXPECT_EQ(int(MarkAttendanceOnDate(id, student, date,
                                                           QStringLiteral("Attended"), CatchUp)),
                                  int(DateMark::Marked));
                        bookings[bookings.size() - 1].attends = 1;
                    },
                    [&] {
                        MarkAttendanceOnDate(id, student, date, QStringLiteral("Attended"),
                                             CatchUp);
                    });
            }
            break;
        }
        case 8: {
            if (catchUps.isEmpty() && waitingList(cls).isEmpty())
                continue;
            const bool waiting = catchUps.isEmpty() || (!waitingList(cls).isEmpty() && pick(2));
            const int index = waiting ? pickOf(waitingList(cls)) : pickOf(catchUps);
            const qint32 id = bookings[index].id;
            const QString listedAs = bookings[index].status;
            done = QStringLiteral("booking %1 taken off the %2 list").arg(id).arg(listedAs);
            twice(
                done,
                [&] {
                    EXPECT_EQ(int(classview::RemoveListedBooking(id, listedAs)),
                              int(classview::ListedBooking::Done));
                    bookings[index].status = Deleted;
                },
                [&] {
                    EXPECT_EQ(int(classview::RemoveListedBooking(id, listedAs)),
                              int(classview::ListedBooking::Changed));
                });
            break;
        }
        case 9: {
            done = QStringLiteral("a pre-enrolment booked into class %1%2: ")
                       .arg(cls)
                       .arg(meanwhile ? ", the last place taken elsewhere" : "");
            QString outcome;
            // At times a student in the class, or waiting for it, already.
            const QList<int> there = which([cls](const PlaceBooking &b) {
                return b.cls == cls && (b.takesPlace() || b.status == Waiting);
            });
            qint32 student =
                !there.isEmpty() && pick(3) == 0 ? bookings[pickOf(there)].student : anyStudent();
            if (listed.contains(student))
                student = newStudent();
            done += QStringLiteral("student %1 ").arg(student);
            twice(
                done, [&] { outcome = preEnrol(cls, student, meanwhile); },
                [&] {
                    // Finish again on the window as it was: refused when no longer listed,
                    // before any question; else asked about the class full, or refused (in
                    // the class).
                    script->answer(listed.contains(student) && full(cls) ? ui::vbNo : ui::vbOK);
                    MovePreEnrolToClass(student, program, false, model[cls].id,
                                        QStringLiteral("Mondays"), QStringLiteral("I"));
                });
            done += outcome;
            break;
        }
        case 10: {
            const QList<int> any = which([](const PlaceBooking &b) { return b.status != Deleted; });
            if (any.isEmpty())
                continue;
            PlaceBooking &b = bookings[pickOf(any)];
            done = QStringLiteral("delete booking %1 (%2)").arg(b.id).arg(b.status);
            twice(
                done,
                [&] {
                    ASSERT_EQ(DeleteBookingRecord(QStringLiteral("I"), b.id), 0);
                    b.status = Deleted;
                    b.charged = 0;
                    ++auditRows;
                },
                [&] { ASSERT_EQ(DeleteBookingRecord(QStringLiteral("I"), b.id), 0); });
            break;
        }
        case 11: {
            if (enrolled.isEmpty())
                continue;
            PlaceBooking &b = bookings[pickOf(enrolled)];
            const bool clear = pick(2) == 0;
            done = QStringLiteral("booking %1 a no-show%2")
                       .arg(b.id)
                       .arg(clear ? ", its balance cleared" : "");
            const vb::Currency shown = GetBookingOwing(b.id);
            twice(
                done,
                [&] {
                    EXPECT_EQ(int(classview::MarkBookingNoShow(b.id, program, clear, shown)),
                              int(classview::ListedBooking::Done));
                    b.status = NoShow;
                    if (clear)
                        b.charged -= shown.raw();
                },
                [&] { classview::MarkBookingNoShow(b.id, program, clear, shown); });
            if (HasFailure() || full(b.cls) || pick(2))
                break;
            // The class view's Confirm on the no-show while its class has a place.
            check(done);
            done += QStringLiteral(", confirmed again");
            twice(
                done,
                [&] {
                    EXPECT_EQ(int(classview::SetListedBookingStatus(b.id, Confirmed)),
                              int(classview::ListedBooking::Done));
                    b.status = Confirmed;
                },
                [&] { classview::SetListedBookingStatus(b.id, Confirmed); });
            break;
        }
        }
        if (HasFatalFailure() || HasFailure()) {
            ADD_FAILURE() << "seed " << seed << ", step " << step << ": " << done.toStdString();
            break;
        }
        check(QStringLiteral("seed %1, step %2: %3").arg(seed).arg(step).arg(done));
        if (HasFailure())
            break;
    }
}
