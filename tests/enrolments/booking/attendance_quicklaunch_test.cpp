/*
 * Tests marking one student's attendance on a date, and the quick launch window that finds a
 * student by barcode and opens other windows for that student. Marking has two stages: a single
 * booking on the date is marked at once, while several are listed for a choice. Tests act through
 * the windows' handlers or call the marking function directly, then check the stored marks, the
 * charges and the message boxes. Some windows are replaced by recorders that log how they were
 * called. Window registrations, the current user and the rights are shared state, which the
 * fixture puts back after each test.
 */
#include "enrolments/booking/frmattendancemark.h"
#include "enrolments/booking/frmbarcode.h"
#include "enrolments/booking/register.h"
#include "enrolments/fixture/enrolmentsfixture.h"
#include "standins.h"

#include "access/authorisation.h"
#include "access/permissions.h"
#include "core/globaldata.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "datafile/heardchanges.h"
#include "enrolments/attendance.h"
#include "enrolments/imodenrolments.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "support/screenshot.h"
#include "support/textfit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using imodEnrolments::AttendanceStatus::DNA;

namespace {

class DateMarking : public AttendanceTest
{
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        Global::LoadCurrentUserRights();
        addIncomeAccount();
        enrolments::RegisterBookingWindows();
        for (const char *name : {"frmPassword", "frmStudentDetails", "frmPayments"}) {
            const QString n = QString::fromLatin1(name);
            ui::RegisterWindow(n, [n] { return new BookingCallRecorder(n); });
        }
        ui::RegisterWindow(QStringLiteral("frmPassword"), [] { return new BookingPasswordStandIn; });
        program = addProgram(QStringLiteral("Term 1"));
        monday = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30);
        // The "Attendance" class is the one that charges for a mark: a tenth of its cost, so 150
        // gives 15, with a tax of 1.5 on top.
        paid = addClass(program, QStringLiteral("Level 2"), QStringLiteral("Monday"), 17, 30,
                        vb::Currency(150), 10, 0, QStringLiteral("Attendance"));
        amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        exec(QStringLiteral("UPDATE Students SET Barcode = 'AB12' WHERE StudentID = %1").arg(amy));
    }
    // An empty maker takes a window's registration back. The user id is reset before the rights
    // are loaded, because they are loaded for whoever is current, and one test switches to a user
    // who may not edit students.
    void TearDown() override
    {
        AttendanceTest::TearDown();
        for (const char *name : {"frmBooking", "frmAttendanceMark", "frmBarcode", "frmPassword",
                                 "frmStudentDetails", "frmPayments"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        useraccess::UnregisterAuthorisedOperation(QStringLiteral("Quick Launch"));
        Global::CurrentUserId = QStringLiteral("i");
        Global::LoadCurrentUserRights();
    }
    // Makes a new window on each call, loads the student before showing it, and sets the date
    // last. The window goes away once a mark is recorded, so a test that looks at it afterwards
    // has to hold it in a QPointer.
    frmAttendanceMark *openMark(const QDate &date)
    {
        auto *w = qobject_cast<frmAttendanceMark *>(
            ui::CreateWindowByName(QStringLiteral("frmAttendanceMark")));
        w->LoadForm(amy);
        w->showForm();
        w->DTPicker1->setDate(date);
        return w;
    }
    static int heightTwips(QWidget *w) { return w->height(); }

    qint32 program = 0, monday = 0, paid = 0, amy = 0;
    // A week later is session 3, and the day after is a Tuesday, on which neither class of the
    // fixture meets.
    const QDate secondMonday{2026, 2, 9}; // session 2 of the Monday classes
};

TEST_F(DateMarking, AScreenReaderNamesEveryBoxOfQuickLaunchAndMarkAttendance)
{
    auto *launch = qobject_cast<frmBarcode *>(ui::LoadWindowByName(QStringLiteral("frmBarcode")));
    launch->showForm();
    // A student has to be found first, so that the part of the window showing the student is
    // checked along with the scan part.
    launch->txtBarcode->setText(QStringLiteral("AB12"));
    launch->cmdOK_Click();
    ASSERT_EQ(launch->studentId(), amy);
    for (ui::Form *w : std::initializer_list<ui::Form *>{launch, openMark(QDate::currentDate())}) {
        SCOPED_TRACE(w->caption().toStdString());
        EXPECT_EQ(ovix::test::UnlabelledBoxes(w).join(", ").toStdString(), "");
        EXPECT_EQ(ovix::test::UnnamedPictureButtons(w).join(", ").toStdString(), "");
    }
}

TEST_F(DateMarking, OpensOnTodayWithTheOneStatus)
{
    auto *w = openMark(QDate::currentDate());
    EXPECT_EQ(w->caption(), "Mark Attendance");
    EXPECT_EQ(w->lblName->text(), "Amy Ng");
    EXPECT_EQ(w->lblName->textFormat(), Qt::PlainText) << "a name is never markup";
    EXPECT_EQ(w->DTPicker1->date(), QDate::currentDate());
    EXPECT_EQ(w->Combo1->count(), 1);
    EXPECT_EQ(w->Combo1->currentText(), "Attended");
    EXPECT_EQ(w->height(), ui::twipsToPixels(2820));
    EXPECT_EQ(w->width(), ui::twipsToPixels(7215));
    EXPECT_FALSE(w->lstClasses->isVisible());
    ovix::test::saveScreenshot(w, "attendance_mark");
}

TEST_F(DateMarking, NoneOneOrSeveralBookingsOnTheDate)
{
    const qint32 b = addBooking(monday, amy);
    // No class of the student on a Tuesday: refused, the window stays.
    script->answer(ui::vbOK);
    QPointer<frmAttendanceMark> w = openMark(secondMonday.addDays(1));
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Oops!");
    EXPECT_EQ(script->shown()[0].text,
              "There are no sessions for this student matching the date you have chosen.");
    EXPECT_FALSE(w.isNull());

    // One booking: marked at once, the window closes.
    w->DTPicker1->setDate(secondMonday);
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    // The closed window is deleted only when pending events have run, so its pointer is tested
    // after this.
    flush();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(marks(b), QStringList{"2:Attended"});
    EXPECT_EQ(value(QStringLiteral("SELECT StudentID FROM Attend")).toInt(), amy);
    EXPECT_EQ(script->shown().last().title, "Success!");
    EXPECT_EQ(script->shown().last().icon, ui::vbInformation);
    EXPECT_EQ(script->shown().last().text, "Attendance recorded successfully!");
    EXPECT_TRUE(ledger(b).isEmpty()); // not an "Attendance" class

    // Two bookings that day: the second stage; only the one chosen is marked, also
    // when the class's description holds a booking number.
    const qint32 second = addBooking(paid, amy);
    // The description now holds text that looks like the number of the other booking. If the
    // window took the first BKID# of the line instead of the one at its end, the mark would go to
    // b and not to the booking chosen.
    exec(QStringLiteral("UPDATE Classes SET Description = 'Swim (BKID#%1) <b>' WHERE ClassID = %2")
             .arg(b)
             .arg(paid));
    QPointer<frmAttendanceMark> two = openMark(secondMonday.addDays(7));
    two->cmdOK_Click();
    EXPECT_EQ(two->height(), ui::twipsToPixels(5595));
    EXPECT_FALSE(two->Combo1->isEnabled());
    EXPECT_FALSE(two->DTPicker1->isEnabled());
    ASSERT_EQ(two->lstClasses->count(), 2);
    EXPECT_TRUE(two->lstClasses->isVisible());
    ovix::test::saveScreenshot(two, "attendance_mark_second_stage");
    QTest::keyClick(two, Qt::Key_Escape); // Esc2 is the cancel button now
    EXPECT_FALSE(two.isNull());
    EXPECT_EQ(two->height(), ui::twipsToPixels(2820));
    EXPECT_FALSE(two->lstClasses->isVisible());
    // Going back keeps the date locked, so the next OK lists the bookings of the same day again.
    EXPECT_FALSE(two->DTPicker1->isEnabled());
    two->cmdOK2_Click(); // nothing chosen: nothing happens
    EXPECT_FALSE(two.isNull());
    two->cmdOK_Click();
    // Row 1 is the booking of the paid class, which was added second. The date is a week after
    // session 2, so the new mark is for session 3, and b keeps only its earlier one.
    two->lstClasses->setCurrentRow(1);
    script->answer(ui::vbOK);
    two->cmdOK2_Click();
    flush();
    EXPECT_TRUE(two.isNull());
    EXPECT_EQ(marks(b), QStringList{"2:Attended"});
    EXPECT_EQ(marks(second), QStringList{"3:Attended"});
}

TEST_F(DateMarking, AnAttendanceClassIsChargedOnceAndAnExistingMarkChanges)
{
    const qint32 b = addBooking(paid, amy);
    addAttend(b, 2, DNA);
    // A row written without its student (as the marking once wrote them) gets it.
    exec(QStringLiteral("UPDATE Attend SET StudentID = Null"));
    ovix::test::HeardChanges heard;
    // With an empty time QDateTime takes midnight, so the class at 17:30 has to be found by the
    // date alone.
    imodEnrolments::MarkAttendanceOnDate(b, amy, QDateTime(secondMonday, {}),
                                         imodEnrolments::AttendanceStatus::Attended,
                                         imodEnrolments::BookingStatus::Confirmed);
    EXPECT_EQ(marks(b), QStringList{"2:Attended"});
    EXPECT_EQ(value(QStringLiteral("SELECT StudentID FROM Attend")).toInt(), amy);
    EXPECT_EQ(heard.classes(), QList<qint32>{paid});
    EXPECT_EQ(heard.students(), QList<qint32>{amy});
    EXPECT_EQ(ledger(b), QStringList{"15/1.5"});
    EXPECT_EQ(value(QStringLiteral("SELECT SID FROM Payments")).toInt(), amy);
    // The charge is tied to its mark by AttendanceID, so a later marking of the same session can
    // find the row again.
    EXPECT_EQ(value(QStringLiteral("SELECT AttendanceID FROM Payments")),
              value(QStringLiteral("SELECT AttendanceID FROM Attend")));

    // Marked again after the price changed: the one charge row takes the new charge, and
    // the tax of it, as a re-charge of the class would have given it.
    exec(QStringLiteral("UPDATE Classes SET Cost = 200 WHERE ClassID = %1").arg(paid));
    imodEnrolments::MarkAttendanceOnDate(b, amy, QDateTime(secondMonday, {}),
                                         imodEnrolments::AttendanceStatus::Attended,
                                         imodEnrolments::BookingStatus::Confirmed);
    EXPECT_EQ(marks(b), QStringList{"2:Attended"});
    // A tenth of 200 is 20, with a tax of 2. The single entry shows that the charge was changed in
    // place; a second row would bill the session twice.
    EXPECT_EQ(ledger(b), QStringList{"20/2"});
}

// A booking moved or deleted on another workstation after the window listed it takes no
// mark: told by its line, nothing written, and the bookings of the date listed again.
TEST_F(DateMarking, ABookingMovedOrDeletedSinceItWasListedIsToldAndNotMarked)
{
    const struct
    {
        // The SQL takes the booking number as %1. The expected message begins with a closing
        // quote, because the test puts the listed line in front of it.
        const char *what, *elsewhere, *told;
        // A moved booking is still listed, so two lines remain; a deleted one leaves only the line
        // of the Monday class.
        int listedAgain;
    } cases[] = {
        {"moved", "UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1",
         "\") was moved, cancelled or otherwise changed on another workstation since it was "
         "listed. No attendance was recorded. The list is filled again.",
         2},
        {"deleted", "DELETE FROM Bookings WHERE BookingID = %1",
         "\") was deleted on another workstation. The list is filled again.", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the bookings of the pass before, so that each case starts with exactly two on the
        // date.
        exec(QStringLiteral("DELETE FROM Bookings"));
        const qint32 b = addBooking(paid, amy);
        // The second booking is what brings up the list. A single one would be marked at once,
        // leaving no moment in which the booking could change.
        addBooking(monday, amy);
        QPointer<frmAttendanceMark> w = openMark(secondMonday);
        w->cmdOK_Click();
        ASSERT_EQ(w->lstClasses->count(), 2);
        // Read before the change, because the list is filled again afterwards while the message
        // quotes the line as it was chosen.
        const QString line = w->lstClasses->item(0)->text();
        ASSERT_TRUE(line.endsWith(QStringLiteral("(BKID#%1)").arg(b)));
        exec(QString::fromLatin1(c.elsewhere).arg(b));
        w->lstClasses->setCurrentRow(0);
        script->answer(ui::vbOK);
        w->cmdOK2_Click();
        flush();
        ASSERT_FALSE(w.isNull());
        EXPECT_EQ(script->shown().last().title, "Oops!");
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("This booking (\"") + line + QString::fromLatin1(c.told));
        EXPECT_TRUE(marks(b).isEmpty());
        EXPECT_TRUE(ledger(b).isEmpty());
        EXPECT_EQ(w->lstClasses->count(), c.listedAgain);
        EXPECT_TRUE(w->lstClasses->isVisible());
        // A refused mark leaves the window open, so it is closed here before the next pass opens
        // its own.
        w->unload();
        flush();
    }
}

TEST_F(DateMarking, AChargeThatCannotBeWrittenLeavesNoMark)
{
    const qint32 b = addBooking(paid, amy);
    // Inserting into Payments now fails, so the charge cannot follow the mark. The two have to
    // stand or fall together: a mark left without its charge would be a session nobody is billed
    // for.
    block(QStringLiteral("Payments"), QStringLiteral("INSERT"));
    QPointer<frmAttendanceMark> w = openMark(secondMonday);
    script->answer(ui::vbOK).answer(ui::vbOK);
    w->cmdOK_Click();
    flush();
    EXPECT_TRUE(marks(b).isEmpty());
    EXPECT_TRUE(ledger(b).isEmpty());
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[0].title, "Error in Adding Charge");
    EXPECT_EQ(script->shown()[1].title, "Oops!");
    EXPECT_TRUE(script->shown()[1].text.contains("Err#")) << script->shown()[1].text.toStdString();
    EXPECT_FALSE(w.isNull());
}

TEST_F(DateMarking, QuickLaunchShowsEveryButtonInsideItsFrameAfterAScan)
{
    // Inside the main window's MDI area, as the front desk opens it.
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    ui::MdiHost::setArea(&area);
    // Takes the area back from the host when the test ends, also when an ASSERT returns early. It
    // is declared after the area and so destroyed before it, which keeps the host from pointing at
    // an area that is gone.
    struct Detach
    {
        ~Detach() { ui::MdiHost::setArea(nullptr); }
    } detach;
    auto *w = qobject_cast<frmBarcode *>(ui::LoadWindowByName(QStringLiteral("frmBarcode")));
    ASSERT_NE(w, nullptr);
    w->showForm();
    auto inside = [w](const char *when) {
        QWidget *frame = w->frame();
        ASSERT_NE(frame, w) << "an MDI child";
        QApplication::processEvents();
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            // Buttons hidden in the current stage are skipped. Asking relative to w leaves aside
            // whether the windows around it are on view.
            if (!b->isVisibleTo(w))
                continue;
            // The button's corner is converted to the frame's coordinates, so the frame's own
            // title bar and border count too: a button can fit the form's planned height and still
            // be cut off by the frame.
            const QRect shown(b->mapTo(frame, QPoint(0, 0)), b->size());
            EXPECT_TRUE(frame->rect().contains(shown))
                << when << ": " << qPrintable(b->text()) << " at " << shown.y() << "+"
                << shown.height() << " in a frame of " << frame->height();
        }
    };
    inside("before the scan");
    w->txtBarcode->setText(QStringLiteral("AB12"));
    w->cmdOK_Click();
    ASSERT_EQ(w->studentId(), amy);
    inside("after the scan");
    ovix::test::saveScreenshot(w->frame(), "quick_launch_scanned");
    w->cmdCancel_Click();
    inside("back to the scan");
    EXPECT_LT(w->frame()->height(), w->fraStudent->height() + w->txtBarcode->height() * 3)
        << "the frame shrinks with the window";
}

TEST_F(DateMarking, QuickLaunchFindsTheStudentAndGoesBack)
{
    auto *w = qobject_cast<frmBarcode *>(ui::LoadWindowByName(QStringLiteral("frmBarcode")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ui::LoadWindowByName(QStringLiteral("frmBarcode")), w); // one shared window
    w->showForm();
    EXPECT_EQ(w->caption(), "Student Quick Launch");
    EXPECT_EQ(w->height(), ui::twipsToPixels(1965));

    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text, "You must enter a barcode");
    EXPECT_EQ(script->shown()[0].title, "Oops!");

    // A code nobody holds, one holding quotes: emptied without a message.
    for (const char *code : {"ZZ99", "O'Neil \"x\""}) {
        w->txtBarcode->setText(QString::fromLatin1(code));
        w->cmdOK_Click();
        // A scanner types into this box, so a code left standing would run into the next one.
        EXPECT_EQ(w->txtBarcode->text(), "");
        EXPECT_TRUE(w->cmdOK->isEnabled());
    }
    EXPECT_EQ(script->shown().size(), 1);

    // A lower-case code finds the upper-case one.
    w->txtBarcode->setText(QStringLiteral("ab12"));
    w->cmdOK_Click();
    EXPECT_EQ(w->studentId(), amy);
    // The label shows the code as it is stored, not as it was typed.
    EXPECT_EQ(w->lblBarcode->text(), "AB12");
    EXPECT_EQ(w->lblName->text(), "Amy Ng");
    for (QLabel *l : {w->lblBarcode, w->lblName})
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << "file text is never markup";
    EXPECT_EQ(w->height(), ui::twipsToPixels(4200));
    // While a student is shown, a further scan is shut out: OK is off and the box is read-only
    // until Cancel.
    EXPECT_FALSE(w->cmdOK->isEnabled());
    EXPECT_TRUE(w->txtBarcode->isReadOnly());
    EXPECT_TRUE(w->cmdAttendance->isVisible());
    ovix::test::saveScreenshot(w, "quick_launch");

    // A stored code with a quote is found as typed.
    const qint32 quoted = addStudent(QStringLiteral("Bo"), QStringLiteral("O'Neil"));
    exec(QStringLiteral("UPDATE Students SET Barcode = %1 WHERE StudentID = %2")
             .arg(Global::SqlText(QStringLiteral("O'N\"1")))
             .arg(quoted));

    // Esc: back to the scan part with an empty box; Esc again closes.
    QPointer<frmBarcode> guard = w;
    // The first Cancel only gives up the student, and a second one in a row would close the
    // window. The scan that follows here brings a student back, so two more are needed at the end.
    w->cmdCancel_Click();
    EXPECT_EQ(w->height(), ui::twipsToPixels(1965));
    EXPECT_EQ(w->txtBarcode->text(), "");
    EXPECT_TRUE(w->cmdOK->isEnabled());
    EXPECT_FALSE(w->txtBarcode->isReadOnly());
    w->txtBarcode->setText(QStringLiteral("o'n\"1"));
    w->cmdOK_Click();
    EXPECT_EQ(w->studentId(), quoted);
    w->cmdCancel_Click();
    w->cmdCancel_Click();
    flush();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(script->shown().size(), 1);
}

TEST_F(DateMarking, QuickLaunchButtons)
{
    auto *w = qobject_cast<frmBarcode *>(ui::LoadWindowByName(QStringLiteral("frmBarcode")));
    w->txtBarcode->setText(QStringLiteral("AB12"));
    w->cmdOK_Click();

    // A separate attendance window per click.
    w->cmdAttendance_Click();
    w->cmdAttendance_Click();
    QList<frmAttendanceMark *> marks;
    for (ui::Form *f : ui::Forms::all())
        if (auto *m = qobject_cast<frmAttendanceMark *>(f))
            marks << m;
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0]->studentId(), amy);
    EXPECT_EQ(marks[1]->studentId(), amy);

    // No booking: no payment window; with one, on the payer.
    w->cmdPayment_Click();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmPayments")), nullptr);
    addBooking(monday, amy);
    w->cmdPayment_Click();
    auto *payments =
        qobject_cast<BookingCallRecorder *>(ui::Forms::find(QStringLiteral("frmPayments")));
    ASSERT_NE(payments, nullptr);
    EXPECT_EQ(payments->calls, QStringList{QStringLiteral("AddToList Ng, Amy (SID#%1)").arg(amy)});

    // The details form is shown for printing from there.
    QStringList log;
    // The maker holds a reference to the local log, so it has to be taken out again before the
    // test ends; a later call would otherwise write to a list that no longer exists.
    Global::SetDetailsFormMaker([&log] { return new BookingDetailsFormStandIn(&log); });
    w->cmdDDForm_Click();
    EXPECT_EQ(log, QStringList{"made"});
    EXPECT_NE(ui::Forms::find(QStringLiteral("frmRptDetailsForm")), nullptr);
    Global::SetDetailsFormMaker({});

    // The student record with the right, else the approval "Class Edit Student".
    w->cmdEditStudent_Click();
    auto *record =
        qobject_cast<BookingCallRecorder *>(ui::Forms::find(QStringLiteral("frmStudentDetails")));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->calls, QStringList{QStringLiteral("LoadUp %1 []").arg(amy)});
    exec(QStringLiteral("INSERT INTO Users (UserID, [Name], EditStudents) VALUES ('NORIGHT', 'No', "
                        "0)"));
    // The rights are held apart from the user id, so they have to be loaded again for the change
    // to count.
    Global::CurrentUserId = QStringLiteral("NORIGHT");
    Global::LoadCurrentUserRights();
    w->cmdEditStudent_Click();
    auto *password =
        qobject_cast<BookingCallRecorder *>(ui::Forms::find(QStringLiteral("frmPassword")));
    ASSERT_NE(password, nullptr);
    // Without the right to edit, the request goes to the password window, which is given the
    // operation's name, the student and the window that asked.
    EXPECT_EQ(password->calls, QStringList{QStringLiteral("LoadUp Class Edit Student %1").arg(amy)});
    EXPECT_EQ(password->requester, w);
}

TEST_F(DateMarking, RegisteredByName)
{
    // CreateWindowByName gives a new window each time, where LoadWindowByName hands out the one
    // shared frmBarcode.
    ui::Form *a = ui::CreateWindowByName(QStringLiteral("frmBooking"));
    ui::Form *b = ui::CreateWindowByName(QStringLiteral("frmBooking"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(ui::IsWindowRegistered(QStringLiteral("frmAttendanceMark")));
    // The approved "Quick Launch" shows the quick launch.
    const auto *op = useraccess::FindAuthorisedOperation(QStringLiteral("Quick Launch"));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->index, Global::PermissionIndex(QStringLiteral("QuickLaunch")));
    // (The program's window loader is not installed here: the window is loaded first.)
    ui::Form *loaded = ui::LoadWindowByName(QStringLiteral("frmBarcode"));
    // The window is loaded but still hidden, so finding it visible at the end proves that the
    // operation showed it.
    ASSERT_FALSE(loaded->isVisible());
    useraccess::AuthorisationRequest request;
    request.strMode = QStringLiteral("Quick Launch");
    exec(QStringLiteral("INSERT INTO Users (UserID, [Name], QuickLaunch) VALUES ('DESK', 'Desk', "
                        "1)"));
    // Written in lower case against the stored DESK, so the user has to be found whatever the case
    // of the id.
    request.userId = QStringLiteral("desk");
    EXPECT_TRUE(useraccess::RunAuthorisedOperation(request));
    ui::Form *quick = ui::Forms::find(QStringLiteral("frmBarcode"));
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(quick->isVisible());
}

} // namespace
