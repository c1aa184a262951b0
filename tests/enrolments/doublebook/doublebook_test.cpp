/*
 * Exercises the window that opens when an enrolment or a waiting-list upgrade is refused because
 * the student is already enrolled. The fixture seeds one student with enrolments that should and
 * should not be listed, then loads the window through LoadMe or LoadMeUWL as the two refusals do.
 * The tests choose an option, click a button and read back the bookings, the ledger, the dialogs
 * shown and which windows remain. Answers to message boxes are queued on the script before the
 * click that raises them, and flush() runs before a test checks that a window has gone.
 */
#include "enrolments/doublebook/frmdoublebook.h"
#include "enrolments/doublebook/register.h"
#include "enrolments/fixture/enrolmentsfixture.h"

#include "access/authorisation.h"
#include "datafile/heardchanges.h"
#include "enrolments/enrolling.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "support/screenshot.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using namespace imodEnrolments;

namespace {

// Two classes of one program hold the student's listed enrolments; the other bookings are there to
// be left out. Bookings, classes and ids are made afresh in SetUp, so tests may change them
// freely.
class DoubleBook : public AttendanceTest
{
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        addIncomeAccount();
        // The tests that go through BookNow need the window to be registered, since the enrolling
        // code opens it by name. The two helpers below create it directly.
        enrolments::RegisterDoubleBookWindow();
        program = addProgram(QStringLiteral("Term 1"));
        klass = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30);
        other = addClass(program, QStringLiteral("Level 2"), QStringLiteral("Wednesday"), 9, 15);
        // A class that started on an earlier day brings up the late-start window after a booking.
        // Starting both classes today keeps that window out of these tests.
        exec(QStringLiteral("UPDATE Classes SET StartDate = Date()"));
        student = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        // These must not appear in the window's list: a no-show and an enrolment in two other
        // programs, and further down a cancelled booking in this program. The no-show also makes
        // an ordinary BookNow ask a question first.
        addBooking(addClass(addProgram(QStringLiteral("Term 0"))), student,
                   QStringLiteral("No Show"));
        addBooking(addClass(addProgram(QStringLiteral("Term 9"))), student);
        inClass = addBooking(klass, student);
        // A tentative booking counts as an enrolment just as the one in klass does, so the list
        // has two rows.
        inOther = addBooking(other, student, QStringLiteral("Tentative"));
        addBooking(other, student, QStringLiteral("Cancelled"));
        // Stands for the add-booking window that asked for the enrolment. Whether it survives
        // tells the tests how the choice ended.
        adder = new RecordStandIn(QStringLiteral("frmAddBooking"));
        adder->load();
    }
    void TearDown() override
    {
        // An empty factory or handler clears the registration. The class-view factory and the move
        // handler capture locals of their tests by reference, so a registration left behind would
        // write to variables that no longer exist.
        ui::RegisterWindow(QStringLiteral("frmDoubleBook"), {});
        ui::RegisterWindow(QStringLiteral("frmViewClass"), {});
        ui::RegisterProcedure(frmDoubleBook::MoveProcedure, {});
        AttendanceTest::TearDown();
    }

    // The window as the enrolment's refusal opens it.
    frmDoubleBook *refused(int errNum, int waitList = 0, int session = 0)
    {
        // The window is loaded before it is shown. The arguments keep BookNow's order: student,
        // name, program, class, waiting list, price, refusal number, session.
        auto *w = ui::Forms::create<frmDoubleBook>();
        w->LoadMe(student, QStringLiteral("Amy Ng"), program, klass, waitList,
                  vb::Currency(100), errNum, session);
        w->showForm();
        return w;
    }
    // The window as the upgrade's refusal opens it, for a new waiting booking.
    frmDoubleBook *refusedUpgrade(int errNum)
    {
        // Adds a booking on each call, so a test that compares counts must take its first count
        // after this, and `waiting` names the latest one.
        waiting = addBooking(klass, student, QStringLiteral("Waiting"));
        auto *w = ui::Forms::create<frmDoubleBook>();
        w->LoadMeUWL(errNum, waiting, student, program, vb::Currency(100), 0);
        w->showForm();
        return w;
    }
    QString status(qint32 bookingId)
    {
        return value(QStringLiteral("SELECT Status FROM Bookings WHERE BookingID = %1")
                         .arg(bookingId))
            .toString();
    }
    int bookings() { return count(QStringLiteral("SELECT * FROM Bookings")); }

    qint32 program = 0, klass = 0, other = 0, student = 0, inClass = 0, inOther = 0,
           waiting = 0;
    // Turns null by itself once the window is destroyed, which is how the tests see that it was
    // closed.
    QPointer<RecordStandIn> adder;
};

QStringList entries(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

TEST_F(DoubleBook, ShowsTheQuestionAndTheStudentsEnrolmentsInTheProgram)
{
    // 614 is a clash in the same class and 615 one elsewhere in the program. Another number, here
    // 0, falls back to the bare question.
    const struct
    {
        int errNum;
        const char *info;
    } cases[] = {
        {614, "This student is already enrolled in this class. What do you want to do about this?"},
        {615, "This student is already enrolled in one or more classes in this program.  What do "
              "you want to do about this?"},
        {0, "What do you want to do?"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.errNum);
        frmDoubleBook *w = refused(k.errNum);
        EXPECT_EQ(w->lblInfo->text(), QLatin1String(k.info));
        // Both of the program's enrolments, in the order of their texts, whatever the error.
        EXPECT_EQ(entries(w->lstClasses),
                  (QStringList{QStringLiteral("Monday 4:30 PM Level 1 (BKID#%1)").arg(inClass),
                               QStringLiteral("Wednesday 9:15 AM Level 2 (BKID#%1)").arg(inOther)}));
        if (k.errNum == 614)
            ovix::test::saveScreenshot(w, QStringLiteral("frmDoubleBook"));
        w->unload();
    }
    frmDoubleBook *w = refused(614);
    EXPECT_EQ(w->caption(), QStringLiteral("Double Booking Alert"));
    const QStringList texts = {w->Label2->text(), w->Label5->text(),  w->Label1->text(),
                               w->optStop->text(), w->optMove->text(), w->optIgnore->text(),
                               w->cmdOK->text(),   w->cmdCancel->text()};
    EXPECT_EQ(texts, (QStringList{"Double Booking", "Already Enrolled In",
                                  "What Do You Want To Do?",
                                  "Don't enrol the student in a new class",
                                  "Move the student from the class I select above to the new class",
                                  "Ignore this, this student can be enrolled more than once",
                                  "Continue", "Cancel"}));
    // Ignore is the initial choice, which is why the tests named ContinueUntouched can click
    // Continue straight away and get a booking.
    EXPECT_TRUE(w->optIgnore->isChecked());
    // Moving a booking comes with the moves: until then the option is disabled.
    EXPECT_FALSE(w->optMove->isEnabled());
}

TEST_F(DoubleBook, ContinueUntouchedEnrolsAnywayWithoutQuestions)
{
    // Ignore books with the checks skipped: the student is already in this class and has a
    // no-show, yet neither stops the booking or raises a question.
    const qint32 before = bookings();
    frmDoubleBook *w = refused(614);
    const QPointer<frmDoubleBook> watched = w;
    w->cmdOK->click();
    flush();
    ASSERT_EQ(bookings(), before + 1);
    const qint32 b = value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt();
    EXPECT_EQ(status(b), QStringLiteral("Confirmed"));
    EXPECT_EQ(value(QStringLiteral("SELECT EnrolledByUserID FROM Bookings WHERE BookingID = %1")
                        .arg(b))
                  .toString(),
              QStringLiteral("I"));
    // A ledger entry reads as amount/tax, so this is the price of 100 with 10 of tax.
    EXPECT_EQ(ledger(b), QStringList{QStringLiteral("100/10")});
    EXPECT_TRUE(script->shown().isEmpty()); // the no-show was not asked about
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(adder.isNull()); // the enrolment closed its caller
}

// Continue books on the place the add-booking window offered: that place taken on another
// workstation meanwhile refuses the booking, as the add-booking window would.
TEST_F(DoubleBook, ContinueUntouchedOnAPlaceTakenElsewhereIsRefused)
{
    // The free place is what the add-booking window reported, not a count made as this window
    // opens: Bo already holds the last place by then, and Continue must still be refused.
    adder->setProperty("placeFree", true);
    // Amy's own booking takes one of the two places and Bo's tentative one takes the other.
    exec(QStringLiteral("UPDATE Classes SET [Max] = 2 WHERE ClassID = %1").arg(klass));
    const qint32 bo = addStudent(QStringLiteral("Bo"), QStringLiteral("Li"));
    execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Owing, Status, "
                                 "SessionNo) VALUES (%1, %2, 0, 'Tentative', 0)")
                      .arg(bo)
                      .arg(klass));
    // Counted after Bo's booking, so an equal count later means that none was added for Amy.
    const qint32 before = bookings();
    frmDoubleBook *w = refused(614);
    script->answer(ui::vbOK);
    w->cmdOK->click();
    flush();
    EXPECT_EQ(bookings(), before);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Full Class"));
    EXPECT_FALSE(adder.isNull()); // the add-booking window stays for another choice
}

TEST_F(DoubleBook, ContinueUntouchedAfterARefusedUpgradeUpgradesWithoutChecks)
{
    // An open view of the class, not yet shown, so that its being visible at the end comes from
    // the upgrade.
    auto *view = new ClassViewStandIn(klass);
    view->load();
    ovix::test::HeardChanges heard;
    frmDoubleBook *w = refusedUpgrade(614);
    const QPointer<frmDoubleBook> watched = w;
    w->cmdOK->click();
    flush();
    EXPECT_EQ(status(waiting), QStringLiteral("Confirmed"));
    EXPECT_EQ(ledger(waiting), QStringList{QStringLiteral("100/10")});
    EXPECT_EQ(heard.classes(), QList<qint32>{klass});
    EXPECT_TRUE(view->isVisible()); // brought to the front
    EXPECT_TRUE(watched.isNull());
    // The upgrade was not asked for from the add-booking window, so that window stays open.
    EXPECT_FALSE(adder.isNull());
}

// Continue takes the waiting booking into the place its class had free as the window opened:
// that place taken on another workstation meanwhile refuses it, the booking still waiting. A
// class already full then (the over-fill was asked before) takes it as asked.
TEST_F(DoubleBook, ContinueUntouchedOnAWaitingBookingsPlaceTakenElsewhereIsRefused)
{
    // The waiting booking takes no place, so with a maximum of 2 and one enrolment a place is
    // free. The window must open before Bo's booking is written, because it notes the free place
    // then.
    exec(QStringLiteral("UPDATE Classes SET [Max] = 2 WHERE ClassID = %1").arg(klass));
    frmDoubleBook *w = refusedUpgrade(614);
    execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Owing, Status, "
                                 "SessionNo) VALUES (%1, %2, 0, 'Tentative', 0)")
                      .arg(addStudent(QStringLiteral("Bo"), QStringLiteral("Li")))
                      .arg(klass));
    script->answer(ui::vbOK);
    w->cmdOK->click();
    flush();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Full Class"));
    EXPECT_EQ(status(waiting), QStringLiteral("Waiting"));
    EXPECT_TRUE(ledger(waiting).isEmpty());

    // Opened on the full class: taken in as asked.
    w = ui::Forms::create<frmDoubleBook>();
    // Both places are taken before this window opens, so there is no free place to lose and
    // Continue goes through.
    w->LoadMeUWL(614, waiting, student, program, vb::Currency(100), 0);
    w->showForm();
    w->cmdOK->click();
    flush();
    // Still the one box from the first attempt: the second raised none.
    EXPECT_EQ(script->shown().size(), 1);
    EXPECT_EQ(status(waiting), QStringLiteral("Confirmed"));
}

TEST_F(DoubleBook, StopAndCancelWriteNothing)
{
    // Stop gives up the enrolment, so the add-booking window closes with it; Cancel leaves that
    // window for another choice. An upgrade has no tie to it, so it stays open either way.
    const struct
    {
        const char *name;
        bool fromWaitList;
        bool stop;
        bool addBookingCloses;
    } cases[] = {
        {"stop a refused enrolment", false, true, true},
        {"stop a refused upgrade", true, true, false},
        {"cancel a refused enrolment", false, false, false},
        {"cancel a refused upgrade", true, false, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        if (!adder) {
            adder = new RecordStandIn(QStringLiteral("frmAddBooking"));
            adder->load();
        }
        frmDoubleBook *w = k.fromWaitList ? refusedUpgrade(615) : refused(615);
        const int before = bookings();
        const QPointer<frmDoubleBook> watched = w;
        if (k.stop) {
            w->optStop->click();
            w->cmdOK->click();
        } else {
            w->cmdCancel->click();
        }
        flush();
        EXPECT_TRUE(watched.isNull());
        EXPECT_EQ(adder.isNull(), k.addBookingCloses);
        EXPECT_EQ(bookings(), before);
        if (k.fromWaitList) {
            EXPECT_EQ(status(waiting), QStringLiteral("Waiting"));
        }
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 0);
    }
}

TEST_F(DoubleBook, MoveAsksForAClassThenHandsTheBookingToTheMove)
{
    QVariantList moved;
    // Stands in for the real move and keeps the arguments it is handed. It must be registered
    // before the window opens, or the Move option would be disabled.
    ui::RegisterProcedure(frmDoubleBook::MoveProcedure, [&moved](const QVariantList &args) {
        moved = args;
        return QVariant();
    });
    frmDoubleBook *w = refusedUpgrade(615);
    ASSERT_TRUE(w->optMove->isEnabled());
    w->optMove->click();
    script->answer(ui::vbOK);
    // No row is selected yet, so the click asks for one and leaves the window open without calling
    // the move.
    w->cmdOK->click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("One more step"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("Please choose a class to move the student from."));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(moved.isEmpty());

    const QPointer<frmDoubleBook> watched = w;
    // Row 1 is the Wednesday class. The new waiting booking is not listed, or its Monday text
    // would have sorted ahead of this row.
    w->lstClasses->setCurrentRow(1);
    w->cmdOK->click();
    flush();
    ASSERT_EQ(moved.size(), 6);
    // The move receives the booking to move away from first, the class to enter third, the price
    // fourth and the waiting booking last.
    EXPECT_EQ(moved[0].toInt(), inOther);
    EXPECT_EQ(moved[1].toInt(), 0);
    EXPECT_EQ(moved[2].toInt(), klass);
    EXPECT_EQ(moved[3].value<vb::Currency>(), vb::Currency(100));
    EXPECT_EQ(moved[4].toString(), QStringLiteral("frmViewClass"));
    EXPECT_EQ(moved[5].toInt(), waiting);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(DoubleBook, DoubleClickBringsTheOpenClassViewForwardOrOpensOne)
{
    int made = 0;
    // Counts the views made, so the test can tell one brought forward from one newly opened.
    ui::RegisterWindow(QStringLiteral("frmViewClass"), [&made] {
        ++made;
        return new ClassViewStandIn();
    });
    frmDoubleBook *w = refused(615);
    auto *open = new ClassViewStandIn(other);
    open->load();
    w->lstClasses->setCurrentRow(1); // Level 2, whose class view is open
    w->lstClasses_DblClick();
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(open->isVisible());

    w->lstClasses->setCurrentRow(0); // Level 1: none open
    w->lstClasses_DblClick();
    EXPECT_EQ(made, 1);
    // The view just opened is the last in the list of forms.
    auto *opened = qobject_cast<ClassViewStandIn *>(
        ui::Forms::all().last());
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(opened->calls, QStringList{QStringLiteral("LoadOps %1 Edit").arg(klass)});
}

TEST_F(DoubleBook, ARefusedEnrolmentOpensANewWindowEachTime)
{
    EnrolmentRequest r;
    r.caller = adder;
    r.studentId = student;
    r.studentName = QStringLiteral("Amy Ng");
    r.programId = program;
    r.classId = klass;
    r.price = vb::Currency(100);
    // BookNow runs its normal checks here, so the no-show question comes before the
    // double-enrolment refusal on both calls and needs an answer each time.
    script->answer(ui::vbYes); // the no-show question
    BookNow(r);
    script->answer(ui::vbYes);
    BookNow(r);
    QList<frmDoubleBook *> windows;
    for (ui::Form *f : ui::Forms::all()) {
        if (auto *d = qobject_cast<frmDoubleBook *>(f))
            windows << d;
    }
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(windows[0]->isVisible());
    // The first 40 characters end at "enrolled in this", enough to tell the 614 text from the 615
    // one, which goes on "enrolled in one or more".
    EXPECT_EQ(windows[1]->lblInfo->text().left(40),
              QStringLiteral("This student is already enrolled in this"));
    EXPECT_FALSE(adder.isNull());
}

TEST_F(DoubleBook, TheOverfillOperationsRunForTheApprovingUser)
{
    for (const char *text : {"Overfill Class", "Upgrade and Overfill Class"}) {
        const useraccess::AuthorisedOperation *op =
            useraccess::FindAuthorisedOperation(QString::fromLatin1(text));
        ASSERT_NE(op, nullptr) << text;
        EXPECT_EQ(op->index, 27);
        EXPECT_TRUE(op->overfill);
    }
    adder->unload();
    flush();
    ui::RegisterWindow(QStringLiteral("frmAddBooking"),
                       [] { return new RecordStandIn(QStringLiteral("frmAddBooking")); });
    useraccess::AuthorisationRequest request;
    request.strMode = QStringLiteral("Overfill Class");
    // The extra text carries a class number for this operation and a booking number for the
    // upgrade below.
    request.strExtraInfo = QString::number(klass);
    request.userId = QStringLiteral("PAT");
    useraccess::FindAuthorisedOperation(request.strMode)->action(request);
    auto *opened = qobject_cast<RecordStandIn *>(ui::Forms::find(QStringLiteral("frmAddBooking")));
    // Cleared before the assertions, since a failed ASSERT leaves the test at once and TearDown
    // does not clear this name.
    ui::RegisterWindow(QStringLiteral("frmAddBooking"), {});
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->calls, QStringList{QStringLiteral("LoadUp 1 %1 0 PAT none").arg(klass)});

    // A new student has no other booking in the program, so the upgrade meets no double enrolment.
    const qint32 newcomer = addStudent(QStringLiteral("Bo"), QStringLiteral("Li"));
    const qint32 b = addBooking(klass, newcomer, QStringLiteral("Waiting"));
    request.strMode = QStringLiteral("Upgrade and Overfill Class");
    request.strExtraInfo = QString::number(b);
    useraccess::FindAuthorisedOperation(request.strMode)->action(request);
    EXPECT_EQ(status(b), QStringLiteral("Confirmed"));
    EXPECT_EQ(value(QStringLiteral("SELECT EnrolledByUserID FROM Bookings WHERE BookingID = %1")
                        .arg(b))
                  .toString(),
              QStringLiteral("PAT"));
    // The over-fill also leaves an audit row, under the approving user.
    EXPECT_EQ(value(QStringLiteral("SELECT UserID FROM DeleteLog WHERE Action = 'Overfill "
                                   "Class'"))
                  .toString(),
              QStringLiteral("PAT"));
}

} // namespace
