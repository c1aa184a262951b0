// Enrolling, the waiting list's upgrade and over-fill, and deleting a booking.
#include "core/dbtransaction.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/sqlquote.h"
#include "datafile/heardchanges.h"
#include "enrolments/deletions.h"
#include "enrolments/enrolling.h"
#include "enrolments/imodenrolments.h"
#include "fixture/elsewhere.h"
#include "fixture/enrolmentsfixture.h"
#include "platform/jet/busywait.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"

#include <QLineEdit>
#include <QPointer>
#include <atomic>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <thread>

using namespace imodEnrolments;

namespace {

class Enrolling : public AttendanceTest
{
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        addIncomeAccount();
        program = addProgram(QStringLiteral("Term 1"));
        klass = addClass(program);
        student = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        startsOn(klass, QDate::currentDate());
        // The factories capture the fixture and record what they make. Double-booking windows are
        // kept in a list because a test may need to show that exactly one was opened, or none.
        ui::RegisterWindow(QStringLiteral("frmDoubleBook"), [this] {
            auto *w = new RecordStandIn(QStringLiteral("frmDoubleBook"));
            doubleBooks << w;
            return w;
        });
        ui::RegisterWindow(QStringLiteral("frmAbsentRec"), [this] {
            lateStarter = new RecordStandIn(QStringLiteral("frmAbsentRec"));
            return lateStarter.data();
        });
        caller = new RecordStandIn(QStringLiteral("frmAddBooking"));
        caller->load();
        search = loadClassSearch();
        view = new ClassViewStandIn(klass);
        view->load();
    }
    void TearDown() override
    {
        // These factories hold a pointer to this fixture, so they must be cleared before it is
        // destroyed.
        ui::RegisterWindow(QStringLiteral("frmDoubleBook"), {});
        ui::RegisterWindow(QStringLiteral("frmAbsentRec"), {});
        AttendanceTest::TearDown();
    }

    void startsOn(qint32 classId, const QDate &date)
    {
        // An ISO date between # signs is read the same whatever the regional date order.
        exec(QStringLiteral("UPDATE Classes SET StartDate = #%1# WHERE ClassID = %2")
                 .arg(date.toString(Qt::ISODate))
                 .arg(classId));
    }
    // The defaults ask for a plain enrolment into klass at 100, and a classId of 0 means klass. A
    // non-zero override skips the questions and the double-enrolment checks. The name stays "Amy
    // Ng" even after a test replaces `student`, so the expected messages name Amy for the other
    // students too.
    EnrolmentRequest request(int waitList = 0, int session = 0, int override = 0,
                             qint32 classId = 0)
    {
        EnrolmentRequest r;
        r.caller = caller;
        r.studentId = student;
        r.studentName = QStringLiteral("Amy Ng");
        r.programId = program;
        r.classId = classId ? classId : klass;
        r.waitList = waitList;
        r.price = vb::Currency(100);
        r.override = override;
        r.session = session;
        return r;
    }
    qint32 newestBooking()
    {
        // The highest number belongs to the latest booking, whichever connection wrote it, so rows
        // made through execElsewhere count as well.
        return value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt();
    }
    QString column(qint32 bookingId, const QString &name)
    {
        return value(QStringLiteral("SELECT %1 FROM Bookings WHERE BookingID = %2")
                         .arg(name)
                         .arg(bookingId))
            .toString();
    }
    // A ledger row of the booking's student; a negative amount is a credit.
    void paid(qint32 bookingId, vb::Currency amount)
    {
        // A positive amount lowers what the booking owes and a negative one raises it: on a
        // booking without other rows, 30 gives GetBookingOwing of -30, and -40 leaves 40 owing.
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, ChargeAmount, "
                            "ChargeGST, DiscountAmount, DiscountGST, Type, [Date]) VALUES (%1, %2, "
                            "%3, 0, 0, 0, 0, 'P', #2026-12-01#)")
                 .arg(bookingId)
                 .arg(value(QStringLiteral("SELECT StudentID FROM Bookings WHERE BookingID = %1")
                                .arg(bookingId))
                          .toInt())
                 .arg(Global::SqlNumber(amount)));
    }
    // A fresh script of the dialogs (the old one goes first: one script at a time).
    void rescript()
    {
        // Assigning without the reset would construct the new script while the old one was still
        // alive.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
    QStringList titles() const
    {
        QStringList out;
        for (const auto &d : script->shown())
            out << d.title;
        return out;
    }
    // After a booking asked for from the stand-in window: refused, told by `refusal` once the
    // write has rolled back and the window left open, no double-booking window; or taken, the
    // window closed and nothing told. The window goes either way.
    void expectRefusedOrTaken(bool refused, const QString &refusal)
    {
        // The booking must have finished its transaction either way, committed or rolled back.
        EXPECT_FALSE(Global::DbTransaction::isOpen());
        EXPECT_TRUE(doubleBooks.isEmpty());
        if (refused) {
            EXPECT_FALSE(caller.isNull()); // open, as after any refusal
            ASSERT_EQ(script->shown().size(), 1);
            EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
            EXPECT_EQ(script->shown()[0].text, refusal);
            // Level 0 means that no transaction was open while the box waited for its answer, so
            // the user's delay could not hold a lock.
            EXPECT_EQ(script->shown()[0].transactionLevel, 0);
        } else {
            EXPECT_TRUE(caller.isNull());
            EXPECT_TRUE(script->shown().isEmpty());
        }
        // A refused booking leaves its window open; closing it here lets the next case start with
        // its own.
        if (caller)
            caller->unload();
    }

    qint32 program = 0, klass = 0, student = 0;
    // The guarded pointer turns null when BookNow closes the window, which is the sign of a
    // booking that was taken.
    QPointer<RecordStandIn> caller;
    QList<QPointer<RecordStandIn>> doubleBooks;
    QPointer<RecordStandIn> lateStarter;
    TimetableFakeWindow *search = nullptr;
    QPointer<ClassViewStandIn> view;
    // Built with the fixture, so it may already hold changes when a step begins. Tests that
    // compare exact lists clear it just before the call they check.
    ovix::test::HeardChanges heard;
};

TEST_F(Enrolling, BookNowMakesEachKindOfBookingAndTellsIt)
{
    // A waiting-list place and a catch-up are not charged when they are booked. The catch-up alone
    // keeps its session number and does not make the class search run again.
    const struct
    {
        const char *name;
        int waitList, session, override;
        const char *status;
        int sessionNo;
        QStringList ledger;
        bool searched;
    } cases[] = {
        {"plain", 0, 0, 0, "Confirmed", 0, {"100/10"}, true},
        {"waiting list", 1, 0, 0, "Waiting", 0, {}, true},
        {"catch-up", 0, 3, 0, "Catch Up", 3, {}, false},
        {"override", 0, 0, -1, "Confirmed", 0, {"100/10"}, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // A class of its own for each case makes the list of classes heard unambiguous.
        const qint32 c = addClass(program, QString::fromLatin1(k.name));
        startsOn(c, QDate::currentDate());
        // The previous booking closed its caller, so each case needs another.
        caller = new RecordStandIn(QStringLiteral("frmAddBooking"));
        caller->load();
        search->calls.clear();
        heard.clear();
        BookNow(request(k.waitList, k.session, k.override, c));
        flush();
        const qint32 b = newestBooking();
        EXPECT_EQ(value(QStringLiteral("SELECT ClassID FROM Bookings WHERE BookingID = %1")
                            .arg(b))
                      .toInt(),
                  c);
        EXPECT_EQ(column(b, QStringLiteral("Status")), QLatin1String(k.status));
        EXPECT_EQ(column(b, QStringLiteral("SessionNo")).toInt(), k.sessionNo);
        // The request names no user here, so the booking falls back to the user of the running
        // program.
        EXPECT_EQ(column(b, QStringLiteral("EnrolledByUserID")), QStringLiteral("i"));
        EXPECT_EQ(ledger(b), k.ledger);
        // The class and the student hear of it, once.
        EXPECT_EQ(heard.classes(), QList<qint32>{c});
        EXPECT_EQ(heard.students(), QList<qint32>{student});
        EXPECT_EQ(search->calls.contains(QStringLiteral("CheckBeforeFill")), k.searched);
        EXPECT_TRUE(caller.isNull()); // the caller closed
        // Next case: a new student, so that nothing refuses.
        student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.name));
    }
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_TRUE(doubleBooks.isEmpty());
    // These classes start today, which is not late, so the late-start window stays away.
    EXPECT_TRUE(lateStarter.isNull());
}

TEST_F(Enrolling, BookNowRecordsTheEnrollingUserAndTheDefaultStatus)
{
    // The centre's setting decides the status of a plain enrolment; without it the booking would
    // be Confirmed.
    Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultStatus),
                                         QStringLiteral("Tentative"));
    auto r = request();
    r.userId = QStringLiteral("PAT");
    BookNow(r);
    EXPECT_EQ(column(newestBooking(), QStringLiteral("Status")), QStringLiteral("Tentative"));
    EXPECT_EQ(column(newestBooking(), QStringLiteral("EnrolledByUserID")), QStringLiteral("PAT"));
}

TEST_F(Enrolling, BookNowAsksAboutNoShowsAndOverdueFees)
{
    // One no-show elsewhere, and 40.00 overdue on a booking of a program whose overdue
    // date has passed.
    const qint32 other = addClass(addProgram(QStringLiteral("Term 0")));
    // Both bookings are in another program, so they raise the questions without being a double
    // enrolment.
    addBooking(other, student, QStringLiteral("No Show"));
    const qint32 owing = addBooking(other, student, QStringLiteral("Cancelled"));
    // A payment of -40 leaves the booking owing 40, the $40.00 of the question.
    paid(owing, vb::Currency(-40));
    const QString noShows = QStringLiteral(
        "This student [Amy Ng] has 1 No Show bookings recorded against their name. Are you sure "
        "you wish to allow this student to enrol?");
    const QString overdue = QStringLiteral(
        "This student [Amy Ng] has $40.00 in overdue fees recorded against their name. Are you "
        "sure you wish to allow this student to enrol?");
    // The no-show question comes first, and No to it ends the booking before the fees are
    // mentioned. A catch-up skips it and starts with the fees.
    const struct
    {
        const char *name;
        int session;
        QList<int> answers;
        QStringList asked;
        bool booked;
    } cases[] = {
        {"no to the no-shows", 0, {ui::vbNo}, {noShows}, false},
        {"no to the overdue fees", 0, {ui::vbYes, ui::vbNo}, {noShows, overdue}, false},
        {"a catch-up is asked only about fees", 2, {ui::vbNo}, {overdue}, false},
        {"yes to both", 0, {ui::vbYes, ui::vbYes}, {noShows, overdue}, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        rescript();
        for (int a : k.answers)
            script->answer(a);
        // The student's existing bookings already have numbers, so a booking is recognised by the
        // highest number changing.
        const qint32 before = newestBooking();
        BookNow(request(0, k.session));
        flush();
        QStringList asked;
        for (const auto &d : script->shown()) {
            asked << d.text;
            EXPECT_EQ(d.title, QStringLiteral("Please check this..."));
        }
        EXPECT_EQ(asked, k.asked);
        EXPECT_EQ(newestBooking() != before, k.booked);
        // Only the last case books, so the refused ones before it can share one caller.
        EXPECT_EQ(caller.isNull(), k.booked);
    }
    // With the override nothing is asked.
    caller = new RecordStandIn(QStringLiteral("frmAddBooking"));
    caller->load();
    rescript();
    BookNow(request(0, 0, -1));
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(Enrolling, BookNowRefusesDoubleEnrolments)
{
    const qint32 sameProgram = addClass(program, QStringLiteral("Level 2"));
    // An enrolment in the same class refuses whatever kind is asked for (614). One elsewhere in
    // the program refuses a plain enrolment but not a waiting-list place or a catch-up (615). A
    // waiting booking in the class refuses a plain enrolment and lets a catch-up through (616). A
    // cancelled booking does not count.
    const struct
    {
        const char *name;
        const char *existingStatus;
        bool existingInThisClass;
        int waitList, session;
        int refusal; // 0: booked
    } cases[] = {
        {"waiting-list request, enrolled in the class", "Confirmed", true, 1, 0, 614},
        {"catch-up request, enrolled in the class", "Tentative", true, 0, 2, 614},
        {"only booking in another class of the program", "Confirmed", false, 0, 0, 615},
        {"waiting list, enrolled elsewhere in the program", "Confirmed", false, 1, 0, 0},
        {"catch-up, enrolled elsewhere in the program", "Tentative", false, 0, 4, 0},
        {"already waiting", "Waiting", true, 0, 0, 616},
        {"already waiting, asking for a catch-up", "Waiting", true, 0, 1, 0},
        {"cancelled elsewhere in the program", "Cancelled", false, 0, 0, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // A new student for each case, so that bookings from the earlier cases cannot cause the
        // refusal.
        student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.name));
        addBooking(k.existingInThisClass ? klass : sameProgram, student,
                   QString::fromLatin1(k.existingStatus));
        caller = new RecordStandIn(QStringLiteral("frmAddBooking"));
        caller->load();
        doubleBooks.clear();
        rescript();
        // Only 616 is told in a message box. The other two open the double-booking window, so an
        // answer is not needed for them.
        if (k.refusal == 616)
            script->answer(ui::vbOK);
        const qint32 before = newestBooking();
        BookNow(request(k.waitList, k.session));
        flush();
        EXPECT_EQ(newestBooking() != before, k.refusal == 0);
        EXPECT_EQ(caller.isNull(), k.refusal == 0);
        if (k.refusal == 614 || k.refusal == 615) {
            ASSERT_EQ(doubleBooks.size(), 1);
            // The window receives the whole request, with its waiting-list flag and session, so
            // that the booking can be made from there with the same choices.
            EXPECT_EQ(doubleBooks[0]->calls,
                      QStringList{QStringLiteral("LoadMe %1 Amy Ng %2 %3 %4 100 %5 %6")
                                      .arg(student)
                                      .arg(program)
                                      .arg(klass)
                                      .arg(k.waitList)
                                      .arg(k.refusal)
                                      .arg(k.session)});
            EXPECT_TRUE(doubleBooks[0]->isVisible());
        } else {
            EXPECT_TRUE(doubleBooks.isEmpty());
        }
        if (k.refusal == 616) {
            ASSERT_EQ(script->shown().size(), 1);
            EXPECT_EQ(script->shown()[0].title, QStringLiteral("For Your Information"));
            EXPECT_EQ(script->shown()[0].text,
                      QStringLiteral("The student is already enrolled in this class on the "
                                     "waiting list."));
        }
        if (caller)
            caller->unload();
    }
}

// Another workstation books the student after this one's booking has read its clashes and
// found none, before it writes: the booking reads them again inside its write, is refused as
// it would have been before (after its write rolled back: no box waits inside it), and the
// file holds the other workstation's booking alone.
TEST_F(Enrolling, ABookingMadeElsewhereBeforeTheWriteIsRefusedAsBefore)
{
    const qint32 sameProgram = addClass(program, QStringLiteral("Level 2"));
    const struct
    {
        const char *name;
        const char *status; // of the booking made elsewhere
        bool inThisClass;
        int refusal;
    } cases[] = {
        {"enrolled in the class", "Confirmed", true, 614},
        {"enrolled in another class of the program", "Tentative", false, 615},
        {"put on the class's waiting list", "Waiting", true, 616},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.name));
        caller = new RecordStandIn(QStringLiteral("frmAddBooking"));
        caller->load();
        doubleBooks.clear();
        rescript();
        if (k.refusal == 616)
            script->answer(ui::vbOK);
        {
            // Holds back another connection's insert until BookNow is past its first checks and
            // about to write. The block ends its life before the results are read and before the
            // next case sets up its own.
            ElsewhereBeforeTheWrite elsewhere(
                dataFile, QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) "
                                         "VALUES (%1, %2, '%3')")
                              .arg(student)
                              .arg(k.inThisClass ? klass : sameProgram)
                              .arg(QLatin1String(k.status)));
            BookNow(request());
            // Without this the test would pass for the wrong reason: if the other booking had not
            // been committed, there would have been nothing to clash with.
            const QByteArray failure = elsewhere.committed();
            ASSERT_TRUE(failure.isEmpty()) << failure.constData();
        }
        flush();

        // The one row left is the booking made elsewhere.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1").arg(student)),
                  1);
        // No charge may remain from the booking that was rolled back.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE SID = %1").arg(student)), 0);
        EXPECT_FALSE(Global::DbTransaction::isOpen());
        EXPECT_FALSE(caller.isNull()); // open for another try
        if (k.refusal == 616) {
            EXPECT_TRUE(doubleBooks.isEmpty());
            ASSERT_EQ(script->shown().size(), 1);
            EXPECT_EQ(script->shown()[0].title, QStringLiteral("For Your Information"));
            EXPECT_EQ(script->shown()[0].text,
                      QStringLiteral("The student is already enrolled in this class on the "
                                     "waiting list."));
            // The clash is found inside the write, so the box has to wait until the transaction
            // has ended.
            EXPECT_EQ(script->shown()[0].transactionLevel, 0);
        } else {
            ASSERT_EQ(doubleBooks.size(), 1);
            EXPECT_EQ(doubleBooks[0]->calls,
                      QStringList{QStringLiteral("LoadMe %1 Amy Ng %2 %3 0 100 %4 0")
                                      .arg(student)
                                      .arg(program)
                                      .arg(klass)
                                      .arg(k.refusal)});
            EXPECT_TRUE(doubleBooks[0]->isVisible());
            EXPECT_TRUE(script->shown().isEmpty());
        }
        // Windows left open here would still be listed among the forms during the next case.
        for (const auto &w : doubleBooks)
            if (w)
                w->unload();
        if (caller)
            caller->unload();
    }
}

// The add-booking window took the class in its program; another workstation puts the class
// into another program, of another tax code and account, before the booking's write. The
// enrolment is charged under the program its class is in as the write finds it, as every
// settling of it later is; and a student enrolled in that program already is refused as in it.
TEST_F(Enrolling, ABookingIsChargedAndRefusedOnTheProgramItsClassIsInAtTheWrite)
{
    // A tax code of 15 per cent and a second revenue account make it visible which program a
    // charge was taken from.
    exec(QStringLiteral("INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES "
                        "('T15', 'Fifteen', 15)"));
    addIncomeAccount(QStringLiteral("4-2000"));
    const qint32 other = addProgram(QStringLiteral("Term 2"));
    exec(QStringLiteral("UPDATE Programs SET TaxCode = 'T15', RevenueAccount = '4-2000' WHERE "
                        "ProgramID = %1")
             .arg(other));
    {
        ElsewhereBeforeTheWrite elsewhere(
            dataFile, QStringLiteral("UPDATE Classes SET ProgramID = %1 WHERE ClassID = %2")
                          .arg(other)
                          .arg(klass));
        BookNow(request()); // the window's program: the class's first
        const QByteArray failure = elsewhere.committed();
        ASSERT_TRUE(failure.isEmpty()) << failure.constData();
    }
    const qint32 b = newestBooking();
    EXPECT_EQ(column(b, QStringLiteral("ClassID")).toInt(), klass);
    // 15 per cent of 100. The program named in the request would have given 100/10.
    EXPECT_EQ(ledger(b), QStringList{QStringLiteral("100/15")});
    EXPECT_EQ(value(QStringLiteral("SELECT TaxCode & '/' & RevenueAccount FROM Payments WHERE "
                                   "BookingID = %1")
                        .arg(b))
                  .toString(),
              QStringLiteral("T15/4-2000"));
    // Settled again on the class as it is, it owes nothing more.
    EXPECT_EQ(imodClasses::CountUpFrontChanges(QStringLiteral("C.ClassID = %1").arg(klass)), 0);

    // A student of the other program's class, booked into a class of the first that another
    // workstation puts into the other program before the write.
    const qint32 moving = addClass(program, QStringLiteral("Level 3"));
    student = addStudent(QStringLiteral("Kid"), QStringLiteral("Enrolled"));
    // The student has no booking in the first program, so the check made before the write finds no
    // clash. It appears only once the class has changed programs.
    addBooking(addClass(other, QStringLiteral("Level 2")), student);
    {
        ElsewhereBeforeTheWrite elsewhere(
            dataFile, QStringLiteral("UPDATE Classes SET ProgramID = %1 WHERE ClassID = %2")
                          .arg(other)
                          .arg(moving));
        BookNow(request(0, 0, 0, moving));
        const QByteArray failure = elsewhere.committed();
        ASSERT_TRUE(failure.isEmpty()) << failure.constData();
    }
    flush();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1").arg(student)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE SID = %1").arg(student)), 0);
    // The first half of the test was booked without opening this window, so the one here belongs
    // to the second.
    ASSERT_EQ(doubleBooks.size(), 1);
    // The window is given the program that the class is in now, not the one in the request, and
    // 615 because the clash is in another class of that program.
    EXPECT_EQ(doubleBooks[0]->calls,
              QStringList{QStringLiteral("LoadMe %1 Amy Ng %2 %3 0 100 615 0")
                              .arg(student)
                              .arg(other)
                              .arg(moving)});
    for (const auto &w : doubleBooks)
        if (w)
            w->unload();
}

// Bookings into the class are turned off on another workstation while this one's add-booking
// window is open: an enrolment into it, asked for there or through the double-booking window,
// is refused inside its write and told once that has rolled back; its waiting list and its
// catch-ups still take students.
TEST_F(Enrolling, BookingsTurnedOffBeforeTheWriteRefuseAnEnrolmentAlone)
{
    // The override skips questions and double-enrolment checks but not this one, so the second
    // case is refused as well.
    const struct
    {
        const char *name;
        int waitList, session, override;
        bool refused;
    } cases[] = {
        {"enrolment", 0, 0, 0, true},
        {"enrolment after Ignore in the double-booking window", 0, 0, -1, true},
        {"waiting-list place", 1, 0, 0, false},
        {"catch-up", 0, 2, 0, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // The other connection turned bookings off in the previous case; they must be on again as
        // this window's checks run.
        exec(QStringLiteral("UPDATE Classes SET ClassActive = 1 WHERE ClassID = %1").arg(klass));
        student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.name).left(20));
        caller = new RecordStandIn(QStringLiteral("frmAddBooking"));
        caller->load();
        rescript();
        if (k.refused)
            script->answer(ui::vbOK);
        {
            ElsewhereBeforeTheWrite elsewhere(
                dataFile,
                QStringLiteral("UPDATE Classes SET ClassActive = 0 WHERE ClassID = %1").arg(klass));
            BookNow(request(k.waitList, k.session, k.override));
            const QByteArray failure = elsewhere.committed();
            ASSERT_TRUE(failure.isEmpty()) << failure.constData();
        }
        flush();

        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1").arg(student)),
                  k.refused ? 0 : 1);
        // Zero in the taken cases too: a waiting-list place and a catch-up are booked without a
        // charge.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE SID = %1").arg(student)), 0);
        expectRefusedOrTaken(
            k.refused, QStringLiteral("Bookings into this class were turned off since this "
                                      "window was opened, so Amy Ng was not booked into it."));
    }
}

// A student holds one place in a session: the same catch-up asked for again (the window's
// Finish twice, the double-booking window's Ignore, or another workstation's booking made
// between this one's checks and its write) writes no second row, which a class charged by
// attendance would charge as well; the refusal is told once the write has rolled back.
TEST_F(Enrolling, TheSameCatchUpIsBookedOnceOnOneWorkstationOrTwo)
{
    const qint32 sameProgram = addClass(program, QStringLiteral("Level 2"));
    // What counts as the same place is the student, the class and the session, on a booking still
    // held as a catch-up. Changing the session or the class, or cancelling the held booking, lets
    // the new one in; skipping the checks does not.
    const struct
    {
        const char *name;
        int override;
        bool inOtherClass; // the catch-up held is in another class of the program
        int heldSession;
        const char *heldStatus;
        bool elsewhere; // held through another workstation's write before this one's
        bool refused;
    } cases[] = {
        {"asked for again", 0, false, 2, "Catch Up", false, true},
        {"asked for again with the checks skipped", -1, false, 2, "Catch Up", false, true},
        {"booked on another workstation before the write", 0, false, 2, "Catch Up", true, true},
        {"another session of the class", 0, false, 3, "Catch Up", false, false},
        {"the session in another class", 0, true, 2, "Catch Up", false, false},
        {"a catch-up of the session cancelled", 0, false, 2, "Cancelled", false, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.name).left(20));
        const QString held =
            QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status, SessionNo) VALUES "
                           "(%1, %2, '%3', %4)")
                .arg(student)
                .arg(k.inOtherClass ? sameProgram : klass)
                .arg(QLatin1String(k.heldStatus))
                .arg(k.heldSession);
        // Held beforehand, the catch-up is found by an ordinary read. Held elsewhere, it is
        // written through the other connection after that read.
        if (!k.elsewhere)
            exec(held);
        caller = new RecordStandIn(QStringLiteral("frmAddBooking"));
        caller->load();
        rescript();
        if (k.refused)
            script->answer(ui::vbOK);
        {
            // Optional because two of the three refusals have no write from another workstation.
            // Leaving the block ends it before the counting starts.
            std::optional<ElsewhereBeforeTheWrite> elsewhere;
            if (k.elsewhere)
                elsewhere.emplace(dataFile, held);
            BookNow(request(0, 2, k.override));
            if (elsewhere) {
                const QByteArray failure = elsewhere->committed();
                ASSERT_TRUE(failure.isEmpty()) << failure.constData();
            }
        }
        flush();

        // One in every case: the held catch-up when refused, the new one when taken. The held row
        // of another session, another class or a cancelled status is not matched here.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1 AND ClassID "
                                       "= %2 AND SessionNo = 2 AND Status = 'Catch Up'")
                            .arg(student)
                            .arg(klass)),
                  1);
        // This count tells the two apart: 1 row when refused, 2 when the new booking joined the
        // held one.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1").arg(student)),
                  k.refused ? 1 : 2);
        expectRefusedOrTaken(k.refused,
                             QStringLiteral("Amy Ng is already booked for a catch-up in session 2 "
                                            "of this class, so no second one was made."));
    }
}

// How a class is charged decides only whether a ledger row is written with the booking. The
// late-start offer depends on the start date and comes in both modes.
TEST_F(Enrolling, ClassesChargedOtherwiseAreNotChargedButStillOfferTheLateStart)
{
    for (const char *mode : {"Attendance", "Payment Plan"}) {
        SCOPED_TRACE(mode);
        const qint32 c = addClass(program, QString::fromLatin1(mode), QStringLiteral("Tuesday"),
                                  9, 0, vb::Currency(100), 10, 0, QString::fromLatin1(mode));
        // A week ago, so the student joins a class already under way.
        startsOn(c, QDate::currentDate().addDays(-7));
        student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(mode));
        BookNow(request(0, 0, 0, c));
        const qint32 b = newestBooking();
        EXPECT_EQ(column(b, QStringLiteral("ClassID")).toInt(), c);
        EXPECT_TRUE(ledger(b).isEmpty());
        ASSERT_FALSE(lateStarter.isNull());
        // The late-start window is opened for the booking just made, so that booking must exist
        // before Init is called.
        EXPECT_EQ(lateStarter->calls.last(), QStringLiteral("Init %1").arg(b));
        EXPECT_TRUE(lateStarter->isVisible());
    }
}

TEST_F(Enrolling, TheLateStartIsOfferedOnlyForAClassThatStartedOnAnEarlierDay)
{
    // daysAgo is negated for addDays: 1 gives yesterday, and -5 gives a date five days ahead. The
    // class that began 30 days ago makes no offer because the student only joins its waiting list.
    const struct
    {
        int daysAgo;
        int waitList;
        bool offered;
    } cases[] = {{0, 0, false}, {1, 0, true}, {-5, 0, false}, {30, 1, false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.daysAgo);
        startsOn(klass, QDate::currentDate().addDays(-k.daysAgo));
        student = addStudent(QStringLiteral("Kid"), QString::number(k.daysAgo));
        // The window of the previous case must be gone, or its pointer would make this case look
        // like an offer. flush() lets the closing finish.
        if (lateStarter)
            lateStarter->unload();
        flush();
        BookNow(request(k.waitList));
        EXPECT_EQ(!lateStarter.isNull(), k.offered);
        if (k.offered) {
            EXPECT_EQ(lateStarter->calls,
                      QStringList{QStringLiteral("Init %1").arg(newestBooking())});
        }
    }
}

TEST_F(Enrolling, ACreditIsOfferedAfterTheBookingIsWritten)
{
    // Yes moves the entire credit, even beyond the price: 150 on a price of 100 gives a row of
    // -150/-15. No leaves the credit on the booking that held it.
    const struct
    {
        const char *name;
        vb::Currency credit;
        int answer;
        QStringList ledger;
        vb::Currency otherBookingNet;
    } cases[] = {
        {"credit 30, yes", vb::Currency(30), ui::vbYes, {"100/10", "-30/-3"}, vb::Currency(0)},
        {"credit 150, yes", vb::Currency(150), ui::vbYes, {"100/10", "-150/-15"},
         vb::Currency(0)},
        {"credit 30, no", vb::Currency(30), ui::vbNo, {"100/10"}, vb::Currency(-30)},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.name));
        // The credit sits on a cancelled booking, which does not count as an enrolment and so does
        // not refuse the new one in the same class.
        const qint32 old = addBooking(klass, student, QStringLiteral("Cancelled"));
        paid(old, k.credit);
        rescript();
        script->answer(k.answer);
        BookNow(request());
        const qint32 b = newestBooking();
        // One question per booking, and the ledger below shows the charge written whichever answer
        // was given.
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].title, QStringLiteral("Use credit this term?"));
        EXPECT_EQ(ledger(b), k.ledger);
        EXPECT_EQ(GetBookingOwing(old), k.otherBookingNet);
        // Whatever the answer, the student's balance is the price less the credit.
        EXPECT_EQ(imodStudents::GetStudentBalance(student), vb::Currency(100) - k.credit);
    }
    // 150 of credit on a price of 100 leaves the new booking 50 in credit.
    EXPECT_EQ(GetBookingOwing(newestBooking() - 2), vb::Currency(-50));
}

// A student who holds a credit on one booking and owes on another is offered the credit their
// balance holds before the new booking, and Yes moves that much, and no more, from the credit
// onto the new booking: whatever the answer, the student's balance is what it was plus the new
// booking's price.
TEST_F(Enrolling, ACreditAppliedMovesWhatWasOfferedAndLeavesTheBalanceAsItWas)
{
    const struct
    {
        const char *name;
        double credit, owed; // held on one cancelled booking, owed on another
        int answer;          // 0: not asked
        const char *offered;
        QStringList ledger; // of the new booking
        double creditLeft;  // on the booking that held the credit
    } cases[] = {
        {"credit 50, 30 owed, yes", 50, 30, ui::vbYes, "$20.00", {"100/10", "-20/-2"}, -30},
        {"credit 50, 30 owed, no", 50, 30, ui::vbNo, "$20.00", {"100/10"}, -50},
        {"credit 50, 60 owed", 50, 60, 0, "", {"100/10"}, -50},
        {"credit 150, 30 owed, yes", 150, 30, ui::vbYes, "$120.00", {"100/10", "-120/-12"}, -30},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.name));
        const qint32 held = addBooking(klass, student, QStringLiteral("Cancelled"));
        paid(held, vb::Currency(k.credit));
        const qint32 owes = addBooking(klass, student, QStringLiteral("Cancelled"));
        paid(owes, vb::Currency(-k.owed));
        const vb::Currency before = imodStudents::GetStudentBalance(student);
        // Owed less credit: 30 - 50 = -20 in the first case, where a negative balance is the
        // student's credit.
        ASSERT_EQ(before, vb::Currency(k.owed - k.credit));
        rescript();
        if (k.answer)
            script->answer(k.answer);
        // The override skips the overdue-fee question but not the credit question, so a box shown
        // here can only be about the credit.
        BookNow(request(0, 0, 1)); // no question of the fees owed
        const qint32 b = newestBooking();
        if (k.answer) {
            ASSERT_EQ(script->shown().size(), 1);
            EXPECT_TRUE(script->shown()[0].text.contains(
                QStringLiteral("has a credit balance of %1.").arg(QLatin1String(k.offered))))
                << qPrintable(script->shown()[0].text);
        } else {
            EXPECT_TRUE(script->shown().isEmpty());
        }
        EXPECT_EQ(ledger(b), k.ledger);
        // Only the offered part leaves the booking: -50 with 20 taken away becomes -30, and -150
        // with 120 taken away becomes -30 as well.
        EXPECT_EQ(GetBookingOwing(held), vb::Currency(k.creditLeft));
        // The booking that owes is not settled by the credit; it still owes what it did.
        EXPECT_EQ(GetBookingOwing(owes), vb::Currency(k.owed));
        EXPECT_EQ(imodStudents::GetStudentBalance(student), before + vb::Currency(100));
    }
}

TEST_F(Enrolling, ARowOrChargeThatCannotBeWrittenLeavesNothing)
{
    const struct
    {
        const char *table;
        QStringList titles;
    } cases[] = {
        {"Bookings", {"Add New Booking Error"}},
        {"Payments", {"Error in Adding Charge"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.table);
        // Makes inserts into this table fail, through a trigger that the end of the loop drops by
        // its name.
        block(QString::fromLatin1(k.table), QStringLiteral("INSERT"));
        rescript();
        script->answer(ui::vbOK);
        const int before = count(QStringLiteral("SELECT * FROM Bookings"));
        BookNow(request());
        flush();
        EXPECT_EQ(titles(), k.titles);
        // Told once the booking's transaction has rolled back: no box waits with the lock.
        ASSERT_FALSE(script->shown().isEmpty());
        // The failure happens inside the transaction, so the box has to be held back until the
        // rollback is done.
        EXPECT_EQ(script->shown().last().transactionLevel, 0);
        // With Payments blocked, the booking's own row had gone in before the charge failed, so an
        // equal count shows that it was rolled back too.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings")), before);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 0);
        EXPECT_FALSE(caller.isNull());
        // Nobody may be told of a change that was undone, and no late start may be offered for a
        // booking that does not exist.
        EXPECT_TRUE(heard.students().isEmpty());
        EXPECT_TRUE(lateStarter.isNull());
        // The next case must meet only its own failure; left in place, the block on Bookings would
        // stop it before it reached the charge.
        runSqlite("DROP TRIGGER Block" + QByteArray(k.table) + "INSERT;");
    }
}

TEST_F(Enrolling, ClassCopyChargesCopiedBookingsAndAsksAboutCreditAfterwards)
{
    const qint32 target = addClass(program, QStringLiteral("Level 2"));
    addBooking(klass, student);
    // The cancelled booking gives the student a credit of 30, which makes the copied booking raise
    // the credit question.
    const qint32 old = addBooking(klass, student, QStringLiteral("Cancelled"));
    paid(old, vb::Currency(30));
    script->answer(ui::vbNo);
    imodClasses::CopyClassBookings(klass, target, false);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Use credit this term?")});
    // The question waits until the copy has been committed, as it does for a single booking.
    EXPECT_EQ(script->shown()[0].transactionLevel, 0);
    EXPECT_EQ(ledger(newestBooking()), QStringList{QStringLiteral("100/10")});
    // The answer was No, so the credit is still on the booking it came from.
    EXPECT_EQ(GetBookingOwing(old), vb::Currency(-30));
}

TEST_F(Enrolling, PreferencesAreStoredAsTypedWithTheTimeOfListing)
{
    // Quotes, an apostrophe, # signs and markup would each be damaged by careless quoting in SQL
    // or by treating the text as HTML. The empty text checks that saying nothing is accepted.
    const QStringList typed = {QStringLiteral("Mondays \"after\" 4 o'clock"),
                               QStringLiteral("#1 choice; then #2"),
                               QStringLiteral("<b>not</b> &amp; Tuesdays"), QString()};
    // The time of listing is the office's wall clock, as the program keeps times.
    const QDateTime before = vb::Now().addSecs(-1);
    for (const QString &text : typed) {
        SCOPED_TRACE(text.toStdString());
        const qint32 s = addStudent(QStringLiteral("Kid"), QStringLiteral("Pref"));
        EXPECT_EQ(AddToPreEnrolList(s, program, text), 0);
        // Nz turns a null into an empty value, so the empty preference passes whether it is kept
        // as null or as an empty text.
        EXPECT_EQ(vb::CStr(vb::Nz(value(QStringLiteral("SELECT Preferences FROM PreEnrol WHERE "
                                                       "StudentID = %1")
                                            .arg(s)))),
                  text);
        const QDateTime listed =
            value(QStringLiteral("SELECT ListedAt FROM PreEnrol WHERE StudentID = %1").arg(s))
                .toDateTime();
        EXPECT_GE(listed, before);
        EXPECT_LE(listed, vb::Now().addSecs(1));
    }
    // A second listing of the same student in the program is refused with its number.
    const qint32 s = addStudent(QStringLiteral("Kid"), QStringLiteral("Twice"));
    ASSERT_EQ(AddToPreEnrolList(s, program, QStringLiteral("a")), 0);
    // Zero means listed; the duplicate comes back as a non-zero error number instead of a message
    // or a second row.
    EXPECT_NE(AddToPreEnrolList(s, program, QStringLiteral("b")), 0);
}

TEST_F(Enrolling, OpenAddBookingShowsTheRegisteredWindow)
{
    caller->unload();
    flush();
    OpenAddBooking(QStringLiteral("PAT"), klass, QStringLiteral("I")); // nothing registered
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmAddBooking")), nullptr);
    ui::RegisterWindow(QStringLiteral("frmAddBooking"),
                       [] { return new RecordStandIn(QStringLiteral("frmAddBooking")); });
    OpenAddBooking(QStringLiteral("PAT"), klass, QStringLiteral("I"));
    auto *w = qobject_cast<RecordStandIn *>(ui::Forms::find(QStringLiteral("frmAddBooking")));
    // Cleared before the assertions, because a failed ASSERT would leave the factory registered
    // for later tests.
    ui::RegisterWindow(QStringLiteral("frmAddBooking"), {});
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The user passed on to the window is the last argument, I, and not the PAT given first.
    EXPECT_EQ(w->calls, QStringList{QStringLiteral("LoadUp 1 %1 0 I none").arg(klass)});
}

// --- The waiting list ---------------------------------------------------------

TEST_F(Enrolling, UpgradeTakesAWaitingBookingIntoItsClass)
{
    const struct
    {
        const char *mode;
        QStringList ledger;
    } cases[] = {
        {"Enrolment", {"100/10"}}, {"Attendance", {}}, {"Payment Plan", {}}, // charged by its plan
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.mode);
        const qint32 c = addClass(program, QString::fromLatin1(k.mode), QStringLiteral("Friday"),
                                  9, 0, vb::Currency(100), 10, 0, QString::fromLatin1(k.mode));
        // Three days into the class, so each upgrade is followed by the late-start offer.
        startsOn(c, QDate::currentDate().addDays(-3));
        student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.mode));
        const qint32 b = addBooking(c, student, QStringLiteral("Waiting"));
        // Marks who put the student on the waiting list. The upgrade is called with an empty user
        // and must leave this name alone.
        exec(QStringLiteral("UPDATE Bookings SET EnrolledByUserID = 'SAM' WHERE BookingID = %1")
                 .arg(b));
        heard.clear();
        UpgradeFromWaitList(b, 0, vb::Currency(100), QString());
        EXPECT_EQ(column(b, QStringLiteral("Status")), QStringLiteral("Confirmed"));
        EXPECT_EQ(column(b, QStringLiteral("EnrolledByUserID")), QStringLiteral("SAM"));
        // The upgrade writes a ledger row only for a class charged on enrolment; in the other two
        // modes the student is confirmed without one.
        EXPECT_EQ(ledger(b), k.ledger);
        EXPECT_EQ(heard.classes(), QList<qint32>{c});
        EXPECT_EQ(heard.students(), QList<qint32>{student});
        ASSERT_FALSE(lateStarter.isNull());
        EXPECT_EQ(lateStarter->calls.last(), QStringLiteral("Init %1").arg(b));
    }
    EXPECT_TRUE(script->shown().isEmpty());
}

// Refused on a booking of the student in the class or the program: one there before the
// check, or one made on another workstation after the check and before the upgrade writes
// (read again inside its write; the booking stays waiting, uncharged).
TEST_F(Enrolling, UpgradeOfAStudentAlreadyEnrolledOpensTheDoubleBookingWindow)
{
    const qint32 other = addClass(program, QStringLiteral("Level 2"));
    // Skipping the checks takes the booking in although the student is already in the class, which
    // is what Ignore in the double-booking window needs.
    const struct
    {
        const char *name;
        qint32 enrolledIn;
        int skipChecks;
        int refusal;
        bool elsewhereBeforeTheWrite;
    } cases[] = {
        {"in the class", klass, 0, 614, false},
        {"elsewhere in the program (its only booking there)", other, 0, 615, false},
        {"checks skipped", klass, -1, 0, false},
        {"in the class, made elsewhere before the write", klass, 0, 614, true},
        {"in the program, made elsewhere before the write", other, 0, 615, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.name));
        const qint32 b = addBooking(klass, student, QStringLiteral("Waiting"));
        doubleBooks.clear();
        if (k.elsewhereBeforeTheWrite) {
            // The insert reaches the file after the upgrade's first check, so only the second
            // reading, inside the write, can find it.
            ElsewhereBeforeTheWrite elsewhere(
                dataFile, QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) "
                                         "VALUES (%1, %2, 'Confirmed')")
                              .arg(student)
                              .arg(k.enrolledIn));
            UpgradeFromWaitList(b, k.skipChecks, vb::Currency(100), QStringLiteral("I"));
            const QByteArray failure = elsewhere.committed();
            ASSERT_TRUE(failure.isEmpty()) << failure.constData();
            EXPECT_FALSE(Global::DbTransaction::isOpen());
        } else {
            // Here the enrolment exists before the upgrade starts, so the first check finds it.
            addBooking(k.enrolledIn, student);
            UpgradeFromWaitList(b, k.skipChecks, vb::Currency(100), QStringLiteral("I"));
        }
        EXPECT_EQ(column(b, QStringLiteral("Status")),
                  k.refusal ? QStringLiteral("Waiting") : QStringLiteral("Confirmed"));
        EXPECT_EQ(ledger(b).size(), k.refusal ? 0 : 1);
        if (k.refusal) {
            ASSERT_EQ(doubleBooks.size(), 1);
            // LoadMeUWL takes the refusal number first and then the waiting booking, which is what
            // the window needs to finish the upgrade itself.
            EXPECT_EQ(doubleBooks[0]->calls,
                      QStringList{QStringLiteral("LoadMeUWL %1 %2 %3 %4 100 0")
                                      .arg(k.refusal)
                                      .arg(b)
                                      .arg(student)
                                      .arg(program)});
        } else {
            EXPECT_TRUE(doubleBooks.isEmpty());
            // A user named in the call replaces the one on the booking; an empty one, as in the
            // test above, keeps it.
            EXPECT_EQ(column(b, QStringLiteral("EnrolledByUserID")), QStringLiteral("I"));
        }
    }
}

TEST_F(Enrolling, UpgradeWhoseChargeFailsLeavesTheBookingWaiting)
{
    const qint32 b = addBooking(klass, student, QStringLiteral("Waiting"));
    // The status is changed and the charge written in one transaction, so a failed charge must
    // undo the change of status as well.
    block(QStringLiteral("Payments"), QStringLiteral("INSERT"));
    script->answer(ui::vbOK);
    UpgradeFromWaitList(b, 0, vb::Currency(100), QStringLiteral("I"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Error in Adding Charge")});
    EXPECT_EQ(column(b, QStringLiteral("Status")), QStringLiteral("Waiting"));
    EXPECT_TRUE(heard.students().isEmpty());

    // A booking that is gone: said in words, nothing written.
    rescript();
    script->answer(ui::vbOK);
    // No booking has this number. The block on Payments is still in place, so the title "Oops!"
    // also shows that no charge was attempted: that would have been told as an error in adding a
    // charge.
    UpgradeFromWaitList(b + 100, -1, vb::Currency(100), QStringLiteral("I"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Oops!")});
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 0);
}

// The three ways a waiting booking is taken into its class: on a free place, with the checks
// skipped (the double-booking window's Ignore) and by over-fill.
struct WaitingTake
{
    const char *name;
    // Takes the booking with this number; price and user are fixed inside each entry.
    std::function<void(qint32)> take;
};
const std::vector<WaitingTake> &waitingTakes()
{
    // Built once and shared by the tests below. The functions capture nothing, so no entry can
    // refer to a fixture that has gone.
    static const std::vector<WaitingTake> takes = {
        {"on a free place",
         [](qint32 b) { UpgradeFromWaitList(b, 0, vb::Currency(100), QStringLiteral("I"), true); }},
        {"with the checks skipped",
         [](qint32 b) { UpgradeFromWaitList(b, -1, vb::Currency(100), QStringLiteral("I")); }},
        {"by over-fill",
         [](qint32 b) { OverfillFromWaitList(QStringLiteral("pat"), b, QStringLiteral("I")); }},
    };
    return takes;
}

// The waiting list showed the booking; another workstation deleted it before Enrol. Taken
// into the class on a free place, with the checks skipped (the double-booking window's
// Ignore) or by over-fill, it is told in words, nothing is written (no charge, no audit
// row) and the open class views read their waiting lists again.
TEST_F(Enrolling, AWaitingBookingDeletedElsewhereIsToldAndNothingIsWritten)
{
    for (const auto &k : waitingTakes()) {
        SCOPED_TRACE(k.name);
        const qint32 b = addBooking(klass, student, QStringLiteral("Waiting"));
        execElsewhere(QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(b));
        // Empties the audit table, so that a row found afterwards can only come from this attempt.
        exec(QStringLiteral("DELETE FROM DeleteLog"));
        rescript();
        script->answer(ui::vbOK);
        view->calls.clear();
        heard.clear();
        k.take(b);
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
        EXPECT_EQ(script->shown()[0].text,
                  QStringLiteral("This booking was deleted on another workstation, so nothing was "
                                 "charged. The waiting list is filled again."));
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 0);
        // Over-fill writes its audit row before the upgrade and keeps it when a double enrolment
        // refuses it. A booking that has gone must leave none, so its absence is noticed first.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings")), 0);
        EXPECT_TRUE(doubleBooks.isEmpty());
        EXPECT_TRUE(heard.students().isEmpty());
        // A single reload, which takes the deleted booking off the list that still shows it.
        EXPECT_EQ(view->calls, QStringList{QStringLiteral("Load_Waitlist")});
    }
}

// The class view (or two over-fill windows) listed the booking as waiting; another
// workstation changes it before this one's upgrade writes. Taken on a free place, with the
// checks skipped or by over-fill, the one word the user gets is that it is no longer
// waiting: no double-booking window over the booking itself, no over-fill's audit row.
TEST_F(Enrolling, AnUpgradeOfABookingChangedMeanwhileIsRefusedAndChargesNothing)
{
    // Each status is tried with all three ways of taking the booking. In the first case the other
    // workstation has also charged it, so a second charge would show as a second ledger row.
    const struct
    {
        const char *name;
        const char *statusElsewhere;
        bool chargedElsewhere;
    } cases[] = {
        {"upgraded and charged by another over-fill window", "Confirmed", true},
        {"cancelled meanwhile", "Cancelled", false},
    };
    for (const auto &k : cases) {
        for (const auto &t : waitingTakes()) {
            SCOPED_TRACE(std::string(k.name) + ", taken " + t.name);
            // Status and way together give each of the six students a different name.
            student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.statusElsewhere) +
                                                            QLatin1Char(' ') +
                                                            QString::fromLatin1(t.name).left(8));
            const qint32 b = addBooking(klass, student, QStringLiteral("Waiting"));
            execElsewhere(QStringLiteral("UPDATE Bookings SET Status = '%1' WHERE BookingID = %2")
                              .arg(QLatin1String(k.statusElsewhere))
                              .arg(b));
            if (k.chargedElsewhere)
                execElsewhere(QStringLiteral("INSERT INTO Payments (BookingID, SID, ChargeAmount, "
                                             "ChargeGST, ReceiptNo, Type) VALUES (%1, %2, 100, "
                                             "10, 'Charge', 'C')")
                                  .arg(b)
                                  .arg(student));
            exec(QStringLiteral("DELETE FROM DeleteLog"));
            rescript();
            script->answer(ui::vbOK);
            view->calls.clear();
            heard.clear();
            doubleBooks.clear();
            t.take(b);
            EXPECT_EQ(column(b, QStringLiteral("Status")), QLatin1String(k.statusElsewhere));
            // One row is the charge made elsewhere; a cancelled booking has none.
            EXPECT_EQ(ledger(b).size(), k.chargedElsewhere ? 1 : 0) << "never charged twice";
            ASSERT_EQ(script->shown().size(), 1);
            EXPECT_EQ(script->shown()[0].text,
                      QStringLiteral("This booking is no longer on the waiting list (it may have "
                                     "been changed on another computer). Nothing was charged."));
            // The booking is now confirmed in this very class, so a check for double enrolment
            // made first would find the booking itself and report 614.
            EXPECT_TRUE(doubleBooks.isEmpty());
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog")), 0);
            // Nothing written is told; the waiting list that showed it is read again.
            EXPECT_TRUE(heard.students().isEmpty());
            EXPECT_EQ(view->calls, QStringList{QStringLiteral("Load_Waitlist")});
        }
    }

    // Both over-fill windows of this workstation say Ignore: the second is refused.
    student = addStudent(QStringLiteral("Kid"), QStringLiteral("Twice"));
    const qint32 b = addBooking(klass, student, QStringLiteral("Waiting"));
    rescript();
    // Skipping the checks drops the double-enrolment test but not the test that the booking is
    // still waiting. The first call confirms and charges it, so the second finds it no longer
    // waiting.
    UpgradeFromWaitList(b, -1, vb::Currency(100), QStringLiteral("I"));
    script->answer(ui::vbOK);
    UpgradeFromWaitList(b, -1, vb::Currency(100), QStringLiteral("I"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Oops!")});
    EXPECT_EQ(ledger(b), QStringList{QStringLiteral("100/10")});
}

// The credit the question offered is used on another workstation before Yes.
TEST_F(Enrolling, ACreditChangedWhileTheQuestionWaitedIsNotApplied)
{
    const qint32 old = addBooking(klass, student, QStringLiteral("Cancelled"));
    paid(old, vb::Currency(30));
    // The callback runs while the question is on screen, before its Yes is returned. The charge of
    // 30 written there uses up the credit of 30 that was offered.
    script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
        execElsewhere(QStringLiteral("INSERT INTO Payments (BookingID, SID, ChargeAmount, "
                                     "ChargeGST, ReceiptNo, Type) VALUES (%1, %2, 30, 3, "
                                     "'Charge', 'C')")
                          .arg(old)
                          .arg(student));
    });
    // Answers the second box, which tells the user that the credit has changed.
    script->answer(ui::vbOK);
    BookNow(request());
    const qint32 b = newestBooking();
    EXPECT_EQ(titles(), (QStringList{"Use credit this term?", "Use credit this term?"}));
    EXPECT_EQ(script->shown()[1].text,
              QStringLiteral("The student's credit balance has changed since you were asked (on "
                             "another computer). No credit was applied to this booking."));
    EXPECT_EQ(ledger(b), QStringList{QStringLiteral("100/10")});
    // Zero comes from the charge made elsewhere, -30 + 30. Had the credit been applied as well,
    // the old booking would owe 30.
    EXPECT_EQ(GetBookingOwing(old), vb::Currency(0));
}

// The booking is moved on another workstation before Yes: the credit goes onto the booking
// the move made, which carries the charge, and nothing onto the one left behind.
TEST_F(Enrolling, ABookingMovedWhileTheQuestionWaitedTakesTheCreditWhereItWasMoved)
{
    const qint32 other = addClass(program, QStringLiteral("Level 2"));
    const qint32 old = addBooking(klass, student, QStringLiteral("Cancelled"));
    paid(old, vb::Currency(30));
    qint32 booked = 0, movedTo = 0;
    script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
        // The new booking can already be read here, because it was committed before the credit
        // question was asked.
        booked = newestBooking();
        // Plays the other workstation's move in three writes: a copy of the booking in the other
        // class, its ledger rows carried over to the copy, and the old booking marked Moved.
        execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status, Owing) "
                                     "SELECT StudentID, %1, Status, 0 FROM Bookings WHERE "
                                     "BookingID = %2")
                          .arg(other)
                          .arg(booked));
        movedTo = newestBooking();
        execElsewhere(QStringLiteral("UPDATE Payments SET BookingID = %1 WHERE BookingID = %2")
                          .arg(movedTo)
                          .arg(booked));
        execElsewhere(
            QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1").arg(booked));
    });
    BookNow(request());
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Use credit this term?")});
    ASSERT_NE(movedTo, booked);
    // The charge came across with the move and the credit was added after it, so the student's
    // price and credit stand on the same booking.
    EXPECT_EQ(ledger(movedTo), (QStringList{QStringLiteral("100/10"), QStringLiteral("-30/-3")}));
    EXPECT_EQ(ledger(booked), QStringList());
    // The credit really left its old booking, -30 + 30, even though the booking it was offered for
    // had changed.
    EXPECT_EQ(GetBookingOwing(old), vb::Currency(0));
}

TEST_F(Enrolling, OverfillWritesItsAuditRowFirstAndChargesTheClassPrice)
{
    // Ten sessions at 100 each, charged per session. The over-fill is given no price and works it
    // out from the class: 10 x 100 = 1000, with 100 of tax.
    const qint32 perSession = addClass(program, QStringLiteral("Level 3"), QStringLiteral("Monday"),
                                       17, 0, vb::Currency(100), 10, 1);
    const struct
    {
        const char *name;
        qint32 classId;
        bool alreadyEnrolled;
        QString enrollingUser;
        QStringList ledger;
        const char *status;
    } cases[] = {
        {"from the class view", klass, false, QStringLiteral("I"), {"100/10"}, "Confirmed"},
        {"after authorisation", klass, false, QStringLiteral("pat"), {"100/10"}, "Confirmed"},
        {"charged per session", perSession, false, QStringLiteral("I"), {"1000/100"}, "Confirmed"},
        {"refused, the audit row stays", klass, true, QStringLiteral("I"), {}, "Waiting"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.name));
        // A confirmed booking in the same class makes the upgrade refuse with a double enrolment,
        // after the audit row has been written.
        if (k.alreadyEnrolled)
            addBooking(k.classId, student);
        const qint32 b = addBooking(k.classId, student, QStringLiteral("Waiting"));
        exec(QStringLiteral("DELETE FROM DeleteLog"));
        // The first user approved the over-fill and goes into the audit row; the last one enrols
        // the student and goes onto the booking.
        OverfillFromWaitList(QStringLiteral("pat"), b, k.enrollingUser);
        // The approving user is logged in capitals, PAT for pat, while the enrolling user below is
        // kept as it was given.
        EXPECT_EQ(value(QStringLiteral("SELECT Count(*) FROM DeleteLog WHERE Record = %1 AND "
                                       "Action = 'Overfill Class' AND UserID = 'PAT'")
                            .arg(Global::SqlText(QStringLiteral("Class #%1").arg(k.classId))))
                      .toInt(),
                  1);
        EXPECT_EQ(column(b, QStringLiteral("Status")), QLatin1String(k.status));
        EXPECT_EQ(ledger(b), k.ledger);
        if (!k.alreadyEnrolled) {
            EXPECT_EQ(column(b, QStringLiteral("EnrolledByUserID")), k.enrollingUser);
        }
    }
}

// --- Deleting a booking -------------------------------------------------------

TEST_F(Enrolling, DeletingABookingBalancesItsLedgerAndLeavesAnAuditRow)
{
    // The balancing row cancels what is left. Charged 100 and paid 40 leaves 60 owing, so -60/-6.
    // Paid 120 leaves a credit of 20, so 20/2. A booking without rows still gets one, of 0/0.
    const struct
    {
        const char *name;
        vb::Currency charged, paid;
        QString balancing;
    } cases[] = {
        {"owing 60", vb::Currency(100), vb::Currency(40), QStringLiteral("-60/-6")},
        {"no rows", vb::Currency(0), vb::Currency(0), QStringLiteral("0/0")},
        {"in credit by 20", vb::Currency(100), vb::Currency(120), QStringLiteral("20/2")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        student = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.name));
        const qint32 b = addBooking(klass, student);
        // The charge is written only when there is one, so that the "no rows" case starts with an
        // empty ledger.
        if (k.charged != vb::Currency())
            exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, ChargeAmount, "
                                "ChargeGST, DiscountAmount, DiscountGST, Type) VALUES (%1, %2, 0, "
                                "%3, 0, 0, 0, 'C')")
                     .arg(b)
                     .arg(student)
                     .arg(Global::SqlNumber(k.charged)));
        if (k.paid != vb::Currency())
            paid(b, k.paid);
        const QStringList before = ledger(b);
        auto *booking = new RecordStandIn(QStringLiteral("frmBooking"), b);
        // A window on another booking, to show that only the deleted booking's window is closed.
        auto *otherBooking = new RecordStandIn(QStringLiteral("frmBooking"), b + 1000);
        booking->load();
        otherBooking->load();
        const QPointer<RecordStandIn> watched = booking;
        const QPointer<RecordStandIn> otherWatched = otherBooking;
        heard.clear();
        exec(QStringLiteral("DELETE FROM DeleteLog"));

        // Zero means that the deletion went through.
        EXPECT_EQ(DeleteBookingRecord(QStringLiteral("pat"), b), 0);
        flush();
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = %1").arg(b)), 0);
        // The booking's ledger rows outlive it: the earlier ones are unchanged and the balancing
        // row follows them.
        EXPECT_EQ(ledger(b), before + QStringList{k.balancing});
        EXPECT_EQ(GetBookingOwing(b), vb::Currency());
        // The audit row names the student and the class in words, because the booking it speaks of
        // can no longer be looked up.
        EXPECT_EQ(value(QStringLiteral("SELECT Record & '|' & Action & '|' & UserID FROM "
                                       "DeleteLog"))
                      .toString(),
                  QStringLiteral("Kid %1 from Class #%2|Delete|PAT")
                      .arg(QString::fromLatin1(k.name))
                      .arg(klass));
        EXPECT_TRUE(watched.isNull());
        EXPECT_FALSE(otherWatched.isNull());
        EXPECT_EQ(heard.classes(), QList<qint32>{klass});
        EXPECT_EQ(heard.students(), QList<qint32>{student});
        EXPECT_TRUE(search->searched());
        otherBooking->unload();
    }
}

TEST_F(Enrolling, AFailedDeletionWritesNothingAndSaysSo)
{
    enrolments::RegisterDeletions();
    const qint32 b = addBooking(klass, student);
    // Gives the booking one ledger row, so that a balancing row left behind would make it two.
    paid(b, vb::Currency(-50));
    auto *booking = new RecordStandIn(QStringLiteral("frmBooking"), b);
    booking->load();
    const QPointer<RecordStandIn> watched = booking;
    // The booking's own row is what cannot be deleted. The audit row and the balancing row belong
    // to the same deletion and must not remain without it.
    block(QStringLiteral("Bookings"), QStringLiteral("DELETE"));
    QString description;
    EXPECT_NE(DeleteBookingRecord(QStringLiteral("PAT"), b, &description), 0);
    EXPECT_FALSE(description.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = %1").arg(b)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog")), 0);
    EXPECT_EQ(ledger(b).size(), 1);
    // The window stays open because its booking still exists.
    EXPECT_FALSE(watched.isNull());

    // Through the delete confirmation window, the failure is shown with its number.
    script->answer(ui::vbOK);
    // The same deletion asked for by name, through the action that RegisterDeletions put in place
    // at the start of the test.
    ASSERT_TRUE(frmConfirmDelete::Request(QStringLiteral("Delete Booking"), QString::number(b),
                                          QStringLiteral("PAT")));
    auto *confirm = ui::Forms::shared<frmConfirmDelete>();
    // The confirmation window goes ahead once this word has been typed.
    confirm->txtField->setText(QStringLiteral("yes"));
    confirm->cmdOK_Click();
    flush();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
    // The user sees the error number that the direct call above returned as its result.
    EXPECT_TRUE(script->shown()[0].text.contains(QStringLiteral("(Err#")));
    EXPECT_FALSE(watched.isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = %1").arg(b)), 1);
    // Takes the registered deletion out again; the fixture's TearDown does not do it.
    frmConfirmDelete::RegisterDeletion(QStringLiteral("Delete Booking"), {});
}

TEST_F(Enrolling, DeletingAMissingBookingWritesNothingAndClosesItsWindow)
{
    auto *booking = new RecordStandIn(QStringLiteral("frmBooking"), 4242);
    booking->load();
    const QPointer<RecordStandIn> watched = booking;
    // A booking that is already gone counts as deleted: the result is 0 and its window closes, but
    // with nothing to balance or record no row is written and no change is announced.
    EXPECT_EQ(DeleteBookingRecord(QStringLiteral("PAT"), 4242), 0);
    flush();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 0);
    EXPECT_TRUE(heard.classes().isEmpty());
}

} // namespace
