#include "classviewfixture.h"

#include "access/permissions.h"
#include "classes/view/bookingops.h"
#include "classes/view/frmviewclass.h"
#include "classes/view/register.h"
#include "core/centresettings.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "datafile/heardchanges.h"
#include "datafile/programoverlink.h"
#include "enrolments/cancellation.h"
#include "enrolments/enrolling.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/connection.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/currency.h"
#include "timetable/classes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

// Stands in for the windows the booking operations open by name: records each call.
class BookingOpsStandIn : public ui::Form
{
    Q_OBJECT
public:
    // The window goes by the name it stands in for. It is not an MDI child, so it needs no main
    // window around it.
    explicit BookingOpsStandIn(const QString &name) { setObjectName(name); setMdiChild(false); }
    // The authorisation window.
    Q_INVOKABLE void LoadUp(ui::Form *, const QString &mode, const QString &extra)
    {
        // The overloads of LoadUp are told apart by their arguments. The bar keeps the mode and
        // the extra text separate, so an empty extra can be seen in the record.
        calls << QStringLiteral("authorise %1|%2").arg(mode, extra);
    }
    // The add-booking window.
    Q_INVOKABLE void LoadUp(int mode, qint32 classId, qint32 programId, const QString &user,
                            QObject *preEnrol)
    {
        // The user stands in brackets, so that an empty one reads as []. The word pre is added
        // only when a pre-enrolment object is passed.
        calls << QStringLiteral("add %1 %2 %3 [%4]%5")
                     .arg(mode)
                     .arg(classId)
                     .arg(programId)
                     .arg(user, preEnrol ? QStringLiteral(" pre") : QString());
    }
    // The move window.
    Q_INVOKABLE void LoadUp(qint32 booking, vb::Currency cost, const QString &opener,
                            qint32 classId, const QString &program, const QString &level)
    {
        calls << QStringLiteral("move %1 %2 %3 %4 %5 %6")
                     .arg(booking)
                     .arg(vb::CStr(QVariant::fromValue(cost)), opener)
                     .arg(classId)
                     .arg(program, level);
    }
    Q_INVOKABLE void LoadCancellation(int booking, ui::Form *)
    {
        calls << QStringLiteral("cancel %1").arg(booking);
    }
    Q_INVOKABLE void Load(qint32 booking) { calls << QStringLiteral("discount %1").arg(booking); }
    // The payment window.
    Q_INVOKABLE void AddToList(const QString &payer) { calls << QStringLiteral("pay ") + payer; }
    // The calls in the order they came. Tests compare the whole list, so a call too many fails as
    // surely as a missing one.
    QStringList calls;
};

// Stands in for the student record.
class BookingOpsRecordStandIn : public ui::Form
{
    Q_OBJECT
public:
    // Has a fixed name, because it stands in for one window only, and keeps a list of calls of its
    // own.
    BookingOpsRecordStandIn() { setObjectName(QStringLiteral("frmStudentDetails")); setMdiChild(false); }
    Q_INVOKABLE void LoadUp(qint32 student, QObject *caller, const QString &)
    {
        // Records whether a caller was handed over, since the class view is expected to pass one.
        calls << QStringLiteral("student %1%2").arg(student).arg(caller ? " from caller" : "");
    }
    QStringList calls;
};

class ViewClassBookingsTest : public ClassViewTest
{
protected:
    // The base fixture comes first, because the rights, the income account and the program are
    // read from or written to what it sets up. The window has to be registered before open() can
    // create it by name.
    void SetUp() override
    {
        ClassViewTest::SetUp();
        Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        Global::LoadCurrentUserRights();
        classes::RegisterClassViewWindow();
        addIncomeAccount();
        program = addProgram(QStringLiteral("Summer")); // GST 10 per cent
    }
    void TearDown() override
    {
        for (const char *name : StandInNames)
            ui::RegisterWindow(QString::fromLatin1(name), {});
        ui::RegisterWindow(QStringLiteral("frmViewClass"), {});
        // Back to the default user. The rights are loaded again because changing the id alone does
        // not change them.
        Global::CurrentUserId = QStringLiteral("i");
        Global::LoadCurrentUserRights();
        ClassViewTest::TearDown();
    }

    // The windows that the booking buttons reach by name. A window missing here would stay
    // unregistered after standIns(), and registered after the test if something had put it there.
    static constexpr const char *StandInNames[] = {
        "frmPassword",     "frmAddBooking",       "frmMoveStudent", "frmCancelDialog",
        "frmDiscountPickList", "frmStudentDetails", "frmPayments"};

    BookingOpsStandIn *standIn(const QString &name)
    {
        auto holder = std::make_shared<QPointer<BookingOpsStandIn>>();
        ui::RegisterWindow(name, [name, holder]() -> ui::Form * {
            if (!*holder) {
                *holder = new BookingOpsStandIn(name);
                (*holder)->load();
            }
            return holder->data();
        });
        // Loading it here at once gives the test the same object that the class view will later be
        // handed. The cast holds because the factory just registered makes nothing else.
        return static_cast<BookingOpsStandIn *>(ui::LoadWindowByName(name));
    }
    // Every window the operations open, as stand-ins; gives them by name.
    QMap<QString, BookingOpsStandIn *> standIns()
    {
        QMap<QString, BookingOpsStandIn *> all;
        for (const char *name : StandInNames)
            all[QString::fromLatin1(name)] = standIn(QString::fromLatin1(name));
        return all;
    }
    // Goes through the registry as the program does, puts the window into Edit mode and then loads
    // the class, so the lists are filled when this returns. Rows written later are not in them
    // until something reloads the view.
    frmViewClass *open(qint32 classId)
    {
        auto *view = qobject_cast<frmViewClass *>(ui::CreateWindowByName(QStringLiteral("frmViewClass")));
        view->showForm();
        view->setViewClassMode(QStringLiteral("Edit"));
        view->LoadOps(classId, false);
        return view;
    }
    // A Monday class of the test's program with the given number of places; the tests of full
    // classes vary only that number.
    qint32 mondayClass(int max = 10)
    {
        return addClass(program, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30,
                        vb::Currency(100), max);
    }
    // Signs in a user who holds only the rights named (Users columns set to 1).
    void signInWith(const QStringList &rights)
    {
        // The user is inserted anew with each call and is not an administrator, so nothing but the
        // listed columns gives a right. A test that signs in more than once has to delete the row
        // in between.
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                            "('clerk', 'Clerk', '', 0)"));
        for (const QString &r : rights)
            exec(QStringLiteral("UPDATE Users SET %1 = 1 WHERE UserID = 'clerk'").arg(r));
        // The rights are loaded last, after the columns have been set; loaded earlier they would
        // miss the ones being granted.
        Global::CurrentUserId = QStringLiteral("clerk");
        Global::LoadCurrentUserRights();
    }
    // Finds the row by the booking id in column 0, starting below the header, and makes it
    // current. FAIL leaves only this function: the test is marked as failed, but its next
    // statement still runs on whatever row was selected.
    static void select(ui::FlexGrid *grid, qint32 booking, int col = 3)
    {
        for (int r = 1; r < grid->rows(); ++r)
            if (grid->textMatrix(r, 0) == QString::number(booking)) {
                grid->setGridRow(r);
                grid->setGridCol(col);
                return;
            }
        FAIL() << "booking " << booking << " not listed";
    }
    // Reads the file and not the grid. For a booking that no longer exists the text is empty,
    // which some tests use to check a deletion.
    QString status(qint32 booking)
    {
        return value(QStringLiteral("SELECT Status FROM Bookings WHERE BookingID = %1").arg(booking))
            .toString();
    }
    // The titles of the dialogs recorded by the fixture's own script, used to show that opening a
    // view told nothing.
    QStringList titles() const
    {
        QStringList out;
        for (const ui::ShownDialog &d : script->shown())
            out << d.title;
        return out;
    }
    qint32 program = 0;
};

// A stored value that is not what its column claims (a birth date that is not a date, an
// amount owing that is not a number) is shown blank and hides no row: the student list
// and the waiting list keep every booking, and Add Student counts every one waiting.
TEST_F(ViewClassBookingsTest, AValueThatIsNotWhatItsColumnClaimsHidesNoRow)
{
    // Each case puts one bad value into a column: a word for a date, a day that does not exist,
    // and a word for an amount. The cell number says where the value would have been shown.
    const struct
    {
        const char *assignment; // of the odd students' rows, or their bookings'
        bool ofBooking;
        int cell; // where it shows
    } cases[] = {
        {"[Date of Birth] = 'soon'", false, 2},
        {"[Date of Birth] = '2019-02-31'", false, 2},
        {"Owing = 'n/a'", true, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.assignment);
        const qint32 cls = mondayClass(5);
        // Adds a proper booking first and then spoils it with a direct SQLite statement, since the
        // value does not fit the type of the column. For a birth date the row to change is the
        // student's, found through the booking.
        const auto odd = [&](const QString &first, const QString &status) {
            const qint32 booking =
                addBooking(cls, addStudent(first, QStringLiteral("Odd")), status);
            runSqlite(QByteArray(c.ofBooking ? "UPDATE Bookings SET " : "UPDATE Students SET ") +
                      c.assignment +
                      (c.ofBooking ? " WHERE BookingID = " + QByteArray::number(booking)
                                   : " WHERE StudentID = (SELECT StudentID FROM Bookings WHERE "
                                     "BookingID = " +
                                         QByteArray::number(booking) + ")"));
        };
        odd(QStringLiteral("In"), QStringLiteral("Confirmed"));
        addBooking(cls, addStudent(QStringLiteral("In"), QStringLiteral("2")));
        odd(QStringLiteral("Wait"), QStringLiteral("Waiting"));
        // With the odd one this makes three waiting. Two of the five places are taken, so three
        // are free, exactly enough for Add Student to ask about the waiting list.
        for (int i = 0; i < 2; ++i)
            addBooking(cls, addStudent(QStringLiteral("Wait"), QString::number(i)),
                       QStringLiteral("Waiting"));
        auto windows = standIns();
        frmViewClass *v = open(cls);
        // The bad value must not raise a message while the lists are filled.
        EXPECT_TRUE(titles().isEmpty()) << titles().join(QLatin1Char('|')).toStdString();
        // Each list holds one student named Odd. Expecting a list with one empty text checks both
        // that the row is there and that its cell is blank.
        for (ui::FlexGrid *grid : {v->grd, v->wgrd}) {
            QStringList shown;
            for (int r = 1; r < grid->rows(); ++r)
                if (grid->textMatrix(r, 3).endsWith(QLatin1String("Odd")))
                    shown << grid->textMatrix(r, c.cell);
            EXPECT_EQ(shown, QStringList{QString()}) << grid->objectName().toStdString();
        }
        // The header and two students here, the header and three waiting in the other grid.
        EXPECT_EQ(v->grd->rows(), 3);
        EXPECT_EQ(v->wgrd->rows(), 4);

        // Three waiting for the three free places: Add Student asks first.
        ui::DialogScript answers;
        // Declining keeps the add-booking window closed. The question itself is the point: it
        // comes only if the waiting entry with the bad value was counted.
        answers.answer(ui::vbNo);
        v->cmdAddStudent->click();
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.shown()[0].title, QStringLiteral("Waiting List"));
        v->unload();
        for (ui::Form *f : ui::Forms::all())
            f->unload();
    }
}

// Add Student asks about the waiting list when at least as many wait as there are free places, and
// after that about over-filling when the class is full. With 2 places, 2 enrolled and 2 waiting
// both questions come, in that order, while 2 waiting for 3 free places raise none. The rights are
// looked at after the answers: over-filling needs OverfillClasses and a free place needs
// NewBooking, and neither stands in for the other.
TEST_F(ViewClassBookingsTest, AddStudentAsksAboutWaitingAndFullClassesInOrder)
{
    // A case gives the state of the class, the rights and answers of the user, and then the
    // expected titles and the one expected call. The %1 in the call becomes the class id.
    const struct
    {
        const char *name;
        int max, enrolled, waiting;
        bool oneOff;
        QStringList rights; // empty: the default user with every right
        QList<int> answers;
        QStringList titles;
        QString call; // "add ..." or "authorise ..."; empty: nothing opened
    } cases[] = {
        {"3 free, 3 waiting", 5, 2, 3, false, {}, {ui::vbYes}, {"Waiting List"}, "add 1 %1 0 []"},
        {"3 free, 3 waiting, No", 5, 2, 3, false, {}, {ui::vbNo}, {"Waiting List"}, ""},
        {"3 free, 2 waiting", 5, 2, 2, false, {}, {}, {}, "add 1 %1 0 []"},
        {"full, none waiting", 2, 2, 0, false, {}, {ui::vbYes}, {"Full Class"}, "add 1 %1 0 [I]"},
        {"full, over-fill declined", 2, 2, 0, false, {}, {ui::vbNo}, {"Full Class"}, ""},
        {"full, 2 waiting", 2, 2, 2, false, {}, {ui::vbYes, ui::vbYes},
         {"Waiting List", "Full Class"}, "add 1 %1 0 [I]"},
        {"one-off, full", 1, 1, 0, true, {}, {}, {}, "add 1 %1 0 []"},
        {"over-fill right without NewBooking", 2, 2, 0, false, {"OverfillClasses"}, {ui::vbYes},
         {"Full Class"}, "add 1 %1 0 [I]"},
        {"no over-fill right", 2, 2, 0, false, {"NewBooking"}, {ui::vbYes}, {"Full Class"},
         "authorise Overfill Class|%1"},
        {"free place needs NewBooking", 5, 0, 0, false, {"OverfillClasses"}, {}, {},
         "authorise New Booking|%1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 cls = mondayClass(c.max);
        // These bookings take up places; the ones below, with the status Waiting, do not.
        for (int i = 0; i < c.enrolled; ++i)
            addBooking(cls, addStudent(QStringLiteral("In"), QString::number(i)));
        for (int i = 0; i < c.waiting; ++i)
            addBooking(cls, addStudent(QStringLiteral("Wait"), QString::number(i)),
                       QStringLiteral("Waiting"));
        // Before the window is opened, so that it is built with the rights of the case.
        if (!c.rights.isEmpty())
            signInWith(c.rights);
        auto windows = standIns();
        frmViewClass *v = open(cls);
        // Set by hand after the class has loaded. The one-off case shows that a full one-off class
        // is added to without a question.
        v->OOE = c.oneOff;
        ui::DialogScript answers;
        // Answers are used up in the order they are queued, so this order is also that of the
        // questions.
        for (int a : c.answers)
            answers.answer(a);
        // The button stays enabled for a user without the right, who is sent to the authorisation
        // window by the click instead.
        EXPECT_TRUE(v->cmdAddStudent->isEnabled());
        v->cmdAddStudent->click();
        QStringList shown;
        for (const ui::ShownDialog &d : answers.shown())
            shown << d.title;
        EXPECT_EQ(shown, c.titles);
        // The two lists are joined, so one comparison shows that the expected window was called
        // and the other one was not.
        QStringList calls = windows[QStringLiteral("frmAddBooking")]->calls +
                            windows[QStringLiteral("frmPassword")]->calls;
        EXPECT_EQ(calls, c.call.isEmpty() ? QStringList() : QStringList{c.call.arg(cls)});
        // Only the cases with 5 places and 3 waiting have these numbers: 5 places less 2 enrolled
        // leaves the 3 spaces named in the text.
        if (c.waiting == 3 && c.max == 5) {
            EXPECT_EQ(answers.shown().value(0).text,
                      QStringLiteral("There are 3 student(s) on the waiting list for this class but "
                                     "only 3 spaces available. Are you sure you want to enrol a "
                                     "new student ahead of those waiting?."));
        }
        v->unload();
        for (ui::Form *f : ui::Forms::all())
            f->unload();
        // The user is deleted because signInWith inserts the same id again for the next case with
        // rights.
        if (!c.rights.isEmpty()) {
            exec(QStringLiteral("DELETE FROM Users WHERE UserID = 'clerk'"));
            Global::CurrentUserId = QStringLiteral("i");
            Global::LoadCurrentUserRights();
        }
    }
}

// Runs the status buttons over rows in each refused state and checks the message, its title and
// icon, and the stored status after the click. Refused clicks must leave the status as it was.
TEST_F(ViewClassBookingsTest, StatusButtonsRefuseCancelledAndMovedRows)
{
    const qint32 cls = mondayClass();
    const qint32 cancelled = addBooking(cls, addStudent(QStringLiteral("Ann"), QStringLiteral("Cancelled")),
                                        QStringLiteral("Cancelled"));
    const qint32 pending = addBooking(cls, addStudent(QStringLiteral("Bob"), QStringLiteral("Pending")));
    // The status is still Confirmed, but the cancel date makes this a cancellation to come. The
    // buttons must treat it as cancelled, going by the date and not by the status alone.
    setBooking(pending, QStringLiteral("CancelDate = #2026-12-30#"));
    const qint32 moved = addBooking(cls, addStudent(QStringLiteral("Cy"), QStringLiteral("Moved")),
                                    QStringLiteral("Moved"));
    const qint32 noShow = addBooking(cls, addStudent(QStringLiteral("Di"), QStringLiteral("NoShow")),
                                     QStringLiteral("No Show"));
    // A cancelled student with notes: the red flag cell does not hide the row's state.
    const qint32 flagged = addBooking(cls, addStudent(QStringLiteral("Ed"), QStringLiteral("Flag")),
                                      QStringLiteral("Cancelled"));
    setStudent(vb::CLng(value(QStringLiteral("SELECT StudentID FROM Bookings WHERE BookingID = %1")
                                  .arg(flagged))),
               QStringLiteral("Notes = 'allergy'"));
    auto windows = standIns();
    frmViewClass *v = open(cls);
    // Without this the cancelled, moved and no-show rows would not be listed, and select() would
    // fail to find them.
    v->Check1->setChecked(true); // show every booking

    const QString restore = QStringLiteral("You cannot restore this booking once it's been cancelled.");
    const QString movedOut = QStringLiteral("This student has been moved out of this class.");
    // The order matters for the last two cases: they work on the same booking, which goes from No
    // Show to Confirmed and then to Tentative. The flagged row is selected in column 9, the cell
    // with a colour of its own.
    const struct
    {
        qint32 booking;
        int col;
        QPushButton *button;
        QString title, text; // empty: no message
        QString after;       // the booking's status afterwards
    } cases[] = {
        {cancelled, 3, v->cmdConfirm, "Oops", restore, "Cancelled"},
        {flagged, 9, v->cmdTentative, "Oops", restore, "Cancelled"},
        {pending, 3, v->cmdConfirm, "Oops", restore, "Confirmed"},
        {pending, 3, v->cmdNoShow, "Oops", restore, "Confirmed"},
        {pending, 3, v->cmdMove, "Oops!", "This booking was cancelled. You cannot move this student.",
         "Confirmed"},
        {cancelled, 3, v->cmdCancel, "Oops", "This booking has already been cancelled.", "Cancelled"},
        {moved, 3, v->cmdTentative, "Oops!", movedOut, "Moved"},
        {moved, 3, v->cmdCancel, "Oops!", movedOut, "Moved"},
        {moved, 3, v->cmdNoShow, "Oops!", movedOut, "Moved"},
        {moved, 3, v->cmdMove, "Oops!", "This student has already been moved out of this class.",
         "Moved"},
        {noShow, 3, v->cmdConfirm, "", "", "Confirmed"},
        {noShow, 3, v->cmdTentative, "", "", "Tentative"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + c.button->objectName().toStdString());
        ui::DialogScript answers;
        // An answer is queued only where a message is expected. The two cases that succeed must
        // run without a dialog.
        if (!c.title.isEmpty())
            answers.answer(ui::vbOK);
        select(v->grd, c.booking, c.col);
        c.button->click();
        ASSERT_EQ(answers.shown().size(), c.title.isEmpty() ? 0 : 1);
        if (!c.title.isEmpty()) {
            EXPECT_EQ(answers.shown()[0].title, c.title);
            EXPECT_EQ(answers.shown()[0].text, c.text);
            EXPECT_EQ(answers.shown()[0].icon, ui::vbExclamation);
        }
        EXPECT_EQ(status(c.booking), c.after);
    }
    // A pending cancellation opens the dialog again; nothing else was opened.
    select(v->grd, pending);
    // Cancel is the exception among the buttons: on a fully cancelled booking it refuses, on one
    // with a cancel date it opens the cancel window once more.
    v->cmdCancel->click();
    EXPECT_EQ(windows[QStringLiteral("frmCancelDialog")]->calls,
              QStringList{QStringLiteral("cancel %1").arg(pending)});
    EXPECT_TRUE(windows[QStringLiteral("frmMoveStudent")]->calls.isEmpty());

    // With no row selected every row button does nothing.
    v->grd->setRowSel(0);
    // The number of Confirmed bookings is taken before and after. Some bookings are Confirmed by
    // now, so a button that acted on a row left over from the last selection would change the
    // count or open a window.
    const qint32 before = count(QStringLiteral("SELECT * FROM Bookings WHERE Status = 'Confirmed'"));
    for (QPushButton *b : {v->cmdConfirm, v->cmdTentative, v->cmdMove, v->cmdNoShow,
                           v->cmdDiscount, v->cmdReceivePayment})
        b->click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE Status = 'Confirmed'")), before);
    for (const QString &name : {QStringLiteral("frmMoveStudent"), QStringLiteral("frmDiscountPickList"),
                                QStringLiteral("frmPayments")})
        EXPECT_TRUE(windows[name]->calls.isEmpty()) << name.toStdString();
}

// The four buttons are clicked one after the other on the same selected row, and each must hand
// that booking, or its student, to its own window.
TEST_F(ViewClassBookingsTest, MoveDiscountAndCancelOpenTheirWindowsOnTheSelectedBooking)
{
    const qint32 cls = mondayClass();
    const qint32 annId = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 ann = addBooking(cls, annId);
    auto windows = standIns();
    frmViewClass *v = open(cls);
    select(v->grd, ann);
    v->cmdMove->click();
    v->cmdDiscount->click();
    v->cmdCancel->click();
    v->cmdReceivePayment->click();
    // The payment window is given the student as one text, last name first with the id behind it,
    // not the booking id.
    EXPECT_EQ(windows[QStringLiteral("frmPayments")]->calls,
              QStringList{QStringLiteral("pay Lee, Ann (SID#%1)").arg(annId)});
    // The move window gets the booking, the cost of 100, the name of the opener, the class id and
    // the names of program and level.
    EXPECT_EQ(windows[QStringLiteral("frmMoveStudent")]->calls,
              QStringList{QStringLiteral("move %1 100 View Class %2 Summer Level 1").arg(ann).arg(cls)});
    EXPECT_EQ(windows[QStringLiteral("frmDiscountPickList")]->calls,
              QStringList{QStringLiteral("discount %1").arg(ann)});
    EXPECT_EQ(windows[QStringLiteral("frmCancelDialog")]->calls,
              QStringList{QStringLiteral("cancel %1").arg(ann)});

    // One-off classes are not moved.
    v->txtProgram->setText(QStringLiteral("One-off Enrolment"));
    // The refusal goes by the program name shown in the window: changing that text box is enough,
    // while the stored class stays the same.
    ui::DialogScript answers;
    answers.answer(ui::vbOK);
    v->cmdMove->click();
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.shown()[0].title, QStringLiteral("Sorry..."));
    EXPECT_EQ(answers.shown()[0].text, QStringLiteral("You cannot move one-off enrolments."));
}

// The list's fill leaves its last row's name cell as the table's own current cell; a user's
// click on it selects that booking as a click on any other row does.
TEST_F(ViewClassBookingsTest, AClickOnTheOnlyRowsNameActsOnItsStudent)
{
    const qint32 cls = mondayClass();
    const qint32 annId = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    addBooking(cls, annId);
    auto windows = standIns();
    auto *record = new BookingOpsRecordStandIn;
    record->load();
    ui::RegisterWindow(QStringLiteral("frmStudentDetails"), [record]() -> ui::Form * { return record; });
    frmViewClass *v = open(cls);
    ASSERT_EQ(v->grd->rows(), 2);
    // The item's indexes leave out the header row and the fixed columns, so grid row 1, column 3
    // is item row 0, column 3 less the fixed columns.
    QTableWidgetItem *name = v->grd->item(0, 3 - v->grd->fixedCols());
    ASSERT_TRUE(name);
    ASSERT_EQ(name->text(), QStringLiteral("Ann Lee"));
    // A real mouse click on the middle of the cell and not select(), because the selection by a
    // click on a cell that is already current is what is being tested.
    QTest::mouseClick(v->grd->viewport(), Qt::LeftButton, {}, v->grd->visualItemRect(name).center());
    v->cmdReceivePayment->click();
    v->Command2->click();
    EXPECT_EQ(windows[QStringLiteral("frmPayments")]->calls,
              QStringList{QStringLiteral("pay Lee, Ann (SID#%1)").arg(annId)});
    EXPECT_EQ(record->calls, QStringList{QStringLiteral("student %1 from caller").arg(annId)});
}

// Marks a booking as no show and, on Yes, writes one ledger row that brings its balance to zero.
// The status changes with No as well: the question is only about the balance.
TEST_F(ViewClassBookingsTest, NoShowClearsTheBalanceOfTheBookingsOwnStudentOnYes)
{
    const qint32 cls = mondayClass();
    // Two students of one name: the row belongs to the booked one.
    const qint32 other = addStudent(QStringLiteral("Pat"), QStringLiteral("O'Brien"));
    const qint32 pat = addStudent(QStringLiteral("Pat"), QStringLiteral("O'Brien"));
    ASSERT_NE(other, pat);
    // With 100 charged and 45 paid, 55 are owed, so the row charges -55 with ten per cent tax,
    // -5.5. A credit of 20 goes the other way: a charge of 20 with a tax of 2.
    const struct
    {
        const char *name;
        const char *charge;
        const char *paid;
        int answer; // 0: no question
        const char *rowCharge; // "": no row written
        const char *rowTax;
        const char *owingAfter;
    } cases[] = {
        {"zero balance", "100", "100", 0, "", "", "0"},
        {"owing, Yes", "100", "45", ui::vbYes, "-55", "-5.5", "0"},
        {"owing, No", "100", "45", ui::vbNo, "", "", "55"},
        {"credit, Yes", "0", "20", ui::vbYes, "20", "2", "0"},
    };
    standIns();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new booking for the same student in each case, so the ledger rows and the status of
        // the cases before do not count.
        const qint32 booking = addBooking(cls, pat);
        addLedgerRow(booking, QString::fromLatin1(c.charge), QString::fromLatin1(c.paid));
        frmViewClass *v = open(cls);
        select(v->grd, booking);
        ui::DialogScript answers;
        // With 0 nothing is queued, and the count below demands that nothing was asked.
        if (c.answer)
            answers.answer(c.answer);
        v->cmdNoShow->click();
        ASSERT_EQ(answers.shown().size(), c.answer ? 1 : 0);
        if (QString::fromLatin1(c.name) == QLatin1String("credit, Yes")) {
            EXPECT_EQ(answers.shown()[0].text,
                      QStringLiteral("This account has a balance of -$20.00. Do you want to clear this?"));
        }
        if (c.answer) {
            EXPECT_EQ(answers.shown()[0].title, QStringLiteral("What do you want to do?"));
        }
        EXPECT_EQ(status(booking), QStringLiteral("No Show"));
        // The end of a query, shared by the checks below. The row written by the button is known
        // by its receipt number, No Show, which the ledger row from the test itself does not have.
        const QString marked =
            QStringLiteral("FROM Payments WHERE BookingID = %1 AND ReceiptNo = 'No Show'").arg(booking);
        if (QString::fromLatin1(c.rowCharge).isEmpty()) {
            EXPECT_EQ(count(QStringLiteral("SELECT * ") + marked), 0);
        } else {
            EXPECT_EQ(count(QStringLiteral("SELECT * ") + marked), 1);
            EXPECT_EQ(vb::CCur(value(QStringLiteral("SELECT ChargeAmount ") + marked)),
                      vb::CCur(QString::fromLatin1(c.rowCharge)));
            EXPECT_EQ(vb::CCur(value(QStringLiteral("SELECT ChargeGST ") + marked)),
                      vb::CCur(QString::fromLatin1(c.rowTax)));
            // The id of the booked student, not that of the other one with the same name; a
            // look-up by name could pick the wrong one.
            EXPECT_EQ(value(QStringLiteral("SELECT SID ") + marked).toInt(), pat);
            EXPECT_EQ(value(QStringLiteral("SELECT Type ") + marked).toString(), QStringLiteral("C"));
            EXPECT_EQ(value(QStringLiteral("SELECT TaxCode ") + marked).toString(), QStringLiteral("GST"));
            EXPECT_EQ(value(QStringLiteral("SELECT SessionNo ") + marked).toInt(), 0);
            EXPECT_EQ(value(QStringLiteral("SELECT PassportFee ") + marked).toInt(), 0);
        }
        // The tax is recorded but not part of the balance: 100 - 45 - 55 = 0, and the -5.5 leaves
        // it there.
        EXPECT_EQ(imodEnrolments::GetBookingOwing(booking), vb::CCur(QString::fromLatin1(c.owingAfter)));
        v->unload();
    }
}

// Over a slow link the program answers inside the statements of the button's work and of
// what follows it: the change it heard of (the button's own write) reloads the list only once
// no statement is under way, never in the middle of one, where the reload's reads would be
// refused as locked and told as a list that could not be loaded.
TEST_F(ViewClassBookingsTest, ANoShowOverASlowLinkReloadsTheListOnceNoStatementIsUnderWay)
{
    const qint32 cls = mondayClass();
    const qint32 pat = addStudent(QStringLiteral("Pat"), QStringLiteral("Lee"));
    const qint32 kim = addStudent(QStringLiteral("Kim"), QStringLiteral("Lee"));
    const qint32 booking = addBooking(cls, pat);
    const qint32 stays = addBooking(cls, kim);
    addLedgerRow(booking, QStringLiteral("100"), QStringLiteral("100")); // nothing owed: no question
    standIns();
    // Declared before the object that uses it, so it is destroyed after it. Up to setDelays the
    // window opens without delays.
    jet::SlowLink link;
    const ovix::test::ProgramOverSlowLink over(link, dataFile);
    // The booking ids in the grid, sorted, so that only which bookings are listed is compared and
    // not their order.
    const auto listed = [](ui::FlexGrid *grid) {
        QList<qint32> bookings;
        for (int r = 1; r < grid->rows(); ++r)
            bookings << grid->textMatrix(r, 0).toInt();
        std::sort(bookings.begin(), bookings.end());
        return bookings;
    };
    frmViewClass *v = open(cls);
    ASSERT_EQ(listed(v->grd), (QList<qint32>{booking, stays}));
    select(v->grd, booking);
    {
        ui::DialogScript answers;
        // From here on reads and locks take 6 milliseconds each, long enough for the program to
        // answer events while a statement is under way.
        link.setDelays({.read = std::chrono::milliseconds(6), .lock = std::chrono::milliseconds(6)});
        v->cmdNoShow->click();
        // The window's next statements, before the event loop turns again.
        EXPECT_EQ(status(booking), QStringLiteral("No Show"));
        // These two reads are statements as well, in which a waiting reload could have slipped in.
        // The list is compared only after them.
        EXPECT_EQ(imodEnrolments::GetBookingOwing(booking), vb::Currency());
        link.setDelays({});
        EXPECT_TRUE(answers.shown().isEmpty());
        // The status is already stored, yet the grid still holds both rows: the reload is waiting
        // for the event loop.
        EXPECT_EQ(listed(v->grd), (QList<qint32>{booking, stays})) << "reloaded inside a statement";
    }
    // At the loop's next turn the list is read again: the booking marked is no longer listed.
    QCoreApplication::processEvents();
    // The list shows only enrolled students unless show-all is chosen, so the No Show booking
    // drops out and the other stays.
    EXPECT_EQ(listed(v->grd), QList<qint32>{stays});
    EXPECT_TRUE(v->grd->isVisible());
    v->unload();
}

// Asked to close (by the window system) while its list is read over a slow link, where the
// program answers inside the read, the window stays until the read has returned, and closes
// then: it is never unloaded while its own code runs.
TEST_F(ViewClassBookingsTest, AViewAskedToCloseWhileItReadsOverASlowLinkClosesOnceTheReadReturns)
{
    const qint32 cls = mondayClass();
    QStringList bookings;
    for (const char *name : {"Ann", "Bea", "Cal", "Dee", "Eve", "Flo"})
        bookings << QString::number(
            addBooking(cls, addStudent(QString::fromLatin1(name), QStringLiteral("Lee"))));
    // The ids are compared as texts and sorted as such, which matches the order of entry as long
    // as they have the same number of digits.
    const auto listed = [](ui::FlexGrid *grid) {
        QStringList keys;
        for (int r = 1; r < grid->rows(); ++r)
            keys << grid->textMatrix(r, 0);
        keys.sort();
        return keys;
    };
    jet::SlowLink link;
    const ovix::test::ProgramOverSlowLink over(link, dataFile);
    // Guarded, because closing may delete the window, and the test looks at it again afterwards.
    QPointer<frmViewClass> v = open(cls);
    ASSERT_EQ(listed(v->grd), bookings);
    // The link slow, and known to be.
    link.setDelays({.read = std::chrono::milliseconds(6), .lock = std::chrono::milliseconds(6)});
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings")), 6);
    bool askedInside = false, loadedWhenAsked = false;
    // Queued, so it does not run here but when events are next handled. That is meant to happen
    // inside the read started below; the function then asks the window to close and notes whether
    // it is still loaded right after.
    QMetaObject::invokeMethod(
        v,
        [&] {
            askedInside = true;
            v->close();
            loadedWhenAsked = v->isLoaded();
        },
        Qt::QueuedConnection);
    // Called directly, so it returns only when the lists have been read. The queued request has to
    // be dealt with before that.
    v->cmdRefS_Click();
    link.setDelays({});
    // Without this the rest would prove nothing: if the request had come after the read, the
    // window would have been free to close at once.
    ASSERT_TRUE(askedInside) << "the program did not answer inside the read";
    EXPECT_TRUE(loadedWhenAsked);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isLoaded());
    // The read that was interrupted still filled the grid completely.
    EXPECT_EQ(listed(v->grd), bookings);
    EXPECT_TRUE(v->grd->isVisible());
    // Once the read has returned, the close asked goes through.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !v || !v->isLoaded(); }, 5000));
    // The window is no longer among the open forms, not merely hidden.
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmViewClass")), nullptr);
}

// The list was read; another workstation changes the booking before the button's
// write. The write reads it again and leaves it as the other workstation left it.
TEST_F(ViewClassBookingsTest, TheListsButtonsLeaveABookingChangedElsewhere)
{
    const qint32 cls = mondayClass();
    // The general message for a booking that is no longer as it was shown. A case with a null text
    // would expect it; the payment made during the question, at the end, does.
    const QString changed = QStringLiteral("This booking has changed since the list was shown (on "
                                           "another computer). Nothing was changed; please check "
                                           "it and try again.");
    // The button is a pointer to a member, because a new window is opened for each case. The last
    // text is the status expected in the file, empty where the booking was deleted.
    const struct
    {
        const char *name;
        const char *listed;
        const char *elsewhere; // the statement of the other workstation, %1 the booking
        QPushButton *frmViewClass::*button;
        const char *text;
        const char *after;
    } cases[] = {
        {"confirm, cancelled meanwhile", "Tentative",
         "UPDATE Bookings SET Status = 'Cancelled' WHERE BookingID = %1", &frmViewClass::cmdConfirm,
         "You cannot restore this booking once it's been cancelled.", "Cancelled"},
        {"tentative, moved meanwhile", "Confirmed",
         "UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1", &frmViewClass::cmdTentative,
         "This student has been moved out of this class.", "Moved"},
        {"no show, cancelled meanwhile", "Confirmed",
         "UPDATE Bookings SET Status = 'Cancelled' WHERE BookingID = %1", &frmViewClass::cmdNoShow,
         "You cannot restore this booking once it's been cancelled.", "Cancelled"},
        {"remove from the waiting list, upgraded meanwhile", "Waiting",
         "UPDATE Bookings SET Status = 'Confirmed' WHERE BookingID = %1", &frmViewClass::cmdWLDel,
         "This booking's status is now \"Confirmed\", no longer \"Waiting\", so nothing was "
         "changed. The list is shown again.",
         "Confirmed"},
        // Told as it is, wherever the change was made.
        {"cancel a catch-up, confirmed meanwhile", "Catch Up",
         "UPDATE Bookings SET Status = 'Confirmed' WHERE BookingID = %1", &frmViewClass::cmdCUDel,
         "This booking's status is now \"Confirmed\", no longer \"Catch Up\", so nothing was "
         "changed. The list is shown again.",
         "Confirmed"},
        {"cancel a catch-up, deleted meanwhile", "Catch Up",
         "DELETE FROM Bookings WHERE BookingID = %1", &frmViewClass::cmdCUDel,
         "This booking no longer exists, so nothing was changed. The list is shown again.", ""},
    };
    standIns();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 kid = addStudent(QStringLiteral("Kid"), QString::fromLatin1(c.name));
        // A catch-up needs a session number other than 0 to be listed as one, so it is added with
        // session 2.
        const qint32 booking = QLatin1String(c.listed) == QLatin1String("Catch Up")
                                   ? addBookingRow(cls, kid, QString::fromLatin1(c.listed), 2)
                                   : addBooking(cls, kid, QString::fromLatin1(c.listed));
        frmViewClass *v = open(cls);
        // The three kinds of booking are listed in three grids, and each button works on the
        // selection of its own.
        select(QLatin1String(c.listed) == QLatin1String("Waiting")    ? v->wgrd
               : QLatin1String(c.listed) == QLatin1String("Catch Up") ? v->cgrd
                                                                      : v->grd,
               booking);
        // After the list was read and the row selected, so the grid still shows the old status
        // when the button is clicked.
        execElsewhere(QString::fromLatin1(c.elsewhere).arg(booking));
        ui::DialogScript answers;
        answers.answer(ui::vbOK);
        (v->*c.button)->click();
        // Exactly one message: a refusal that is followed by a question or a second message would
        // fail here.
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.shown()[0].text, c.text ? QString::fromLatin1(c.text) : changed);
        EXPECT_EQ(status(booking), QLatin1String(c.after));
        // A refused no show must not leave a ledger row behind.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1").arg(booking)),
                  0);
        v->unload();
    }

    // The balance the no-show question showed is paid elsewhere before Yes: not cleared.
    const qint32 owing =
        addBooking(cls, addStudent(QStringLiteral("Kid"), QStringLiteral("Owing")));
    // 100 charged less 45 paid: the question will offer to clear 55.
    addLedgerRow(owing, QStringLiteral("100"), QStringLiteral("45"));
    frmViewClass *v = open(cls);
    select(v->grd, owing);
    ui::DialogScript answers;
    // The function runs while the question is on the screen, before Yes is given. It pays the 55
    // from the other workstation, so the balance that the user agreed to clear is gone when the
    // write begins.
    answers.answer(ui::vbYes, [&](const ui::ShownDialog &) {
        execElsewhere(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, ChargeAmount, "
                                     "ChargeGST, DiscountAmount, DiscountGST, Type, ReceiptNo) "
                                     "VALUES (%1, 0, 55, 0, 0, 0, 0, 'P', '77')")
                          .arg(owing));
    });
    answers.answer(ui::vbOK);
    v->cmdNoShow->click();
    ASSERT_EQ(answers.shown().size(), 2);
    EXPECT_EQ(answers.shown()[1].text, changed);
    EXPECT_EQ(status(owing), QStringLiteral("Confirmed"));
    // Nothing is written and the status stays. A clearing row of -55 on top of the payment would
    // have turned the zero balance into a credit.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = 'No Show'")), 0);
    EXPECT_EQ(imodEnrolments::GetBookingOwing(owing), vb::Currency());
}

// A change the data file refuses (a trigger here; a lock held by another workstation past
// the wait ends alike) is rolled back and told in the action's words with the file's own
// error; the booking keeps its status and its row in the list.
TEST_F(ViewClassBookingsTest, AChangeTheFileRefusesIsToldAndTheBookingStaysListed)
{
    const qint32 cls = mondayClass();
    // Each case names the status the booking is listed with, the button to click and the first
    // words of the message, which tell what could not be done.
    const struct
    {
        const char *listed;
        QPushButton *frmViewClass::*button;
        const char *text;
    } cases[] = {
        {"Tentative", &frmViewClass::cmdConfirm, "The status could not be changed to confirmed."},
        {"Confirmed", &frmViewClass::cmdTentative, "The status could not be changed to tentative."},
        {"Confirmed", &frmViewClass::cmdNoShow, "The status could not be changed to no show."},
        {"Waiting", &frmViewClass::cmdWLDel,
         "The student could not be removed from the waiting list."},
        {"Catch Up", &frmViewClass::cmdCUDel, "The catch-up could not be cancelled."},
    };
    standIns();
    // Both kinds of change are refused, so the status buttons and the removals all meet the error.
    // Inserts still work, and the loop needs them for its bookings.
    block(QStringLiteral("Bookings"), QStringLiteral("UPDATE"));
    block(QStringLiteral("Bookings"), QStringLiteral("DELETE"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString listed = QString::fromLatin1(c.listed);
        const qint32 kid = addStudent(QStringLiteral("Kid"), listed);
        // Session 2 puts the booking into the catch-up list; the others have no session number.
        const qint32 booking = listed == QLatin1String("Catch Up")
                                   ? addBookingRow(cls, kid, listed, 2)
                                   : addBooking(cls, kid, listed);
        frmViewClass *v = open(cls);
        ui::FlexGrid *grid = listed == QLatin1String("Waiting")    ? v->wgrd
                             : listed == QLatin1String("Catch Up") ? v->cgrd
                                                                   : v->grd;
        select(grid, booking);
        ui::DialogScript answers;
        answers.answer(ui::vbOK);
        (v->*c.button)->click();
        ASSERT_EQ(answers.shown().size(), 1);
        const ui::ShownDialog &told = answers.shown()[0];
        EXPECT_EQ(told.title, QStringLiteral("Unexpected error"));
        EXPECT_EQ(told.icon, ui::vbExclamation);
        // The message begins with the action's words, then an empty line, then the error with its
        // number.
        EXPECT_TRUE(
            told.text.startsWith(QString::fromLatin1(c.text) + QStringLiteral("\r\n\r\nErr#")))
            << qPrintable(told.text);
        // This word comes from the trigger, which shows that the file's own error text is passed
        // on and not replaced.
        EXPECT_TRUE(told.text.contains(QStringLiteral("blocked"))) << qPrintable(told.text);
        EXPECT_EQ(status(booking), listed);
        // select() fails the test if the booking is not in the grid, so this line is the check
        // that the row stayed.
        select(grid, booking);
        v->unload();
    }
}

// Enrol over-filling a full class writes its audit row first: a row refused is told and
// the student stays waiting, nothing charged.
TEST_F(ViewClassBookingsTest, AnOverFillWhoseAuditRowIsRefusedIsToldAndLeavesTheStudentWaiting)
{
    // One place, taken by the next booking, so enrolling the waiting student is an over-fill and
    // asks first.
    const qint32 cls = mondayClass(1);
    addBooking(cls, addStudent(QStringLiteral("In"), QStringLiteral("Class")));
    const qint32 waiting = addBooking(cls, addStudent(QStringLiteral("Di"), QStringLiteral("Xu")),
                                      QStringLiteral("Waiting"));
    standIns();
    frmViewClass *v = open(cls);
    select(v->wgrd, waiting);
    // Set after the window has opened, and for inserts only: the audit row is the one thing
    // refused.
    block(QStringLiteral("DeleteLog"), QStringLiteral("INSERT"));
    ui::DialogScript answers;
    // Yes to over-filling the class, then OK to the error.
    answers.answer(ui::vbYes);
    answers.answer(ui::vbOK);
    v->cmdWLBook->click();
    ASSERT_EQ(answers.shown().size(), 2);
    EXPECT_EQ(answers.shown()[0].title, QStringLiteral("Full Class"));
    EXPECT_EQ(answers.shown()[1].title, QStringLiteral("Unexpected error"));
    EXPECT_TRUE(answers.shown()[1].text.startsWith(
        QStringLiteral("The student could not be enrolled into the class.\r\n\r\nErr#")))
        << qPrintable(answers.shown()[1].text);
    // The refusal comes before anything else is written, so the status is unchanged and there is
    // no ledger row.
    EXPECT_EQ(status(waiting), QStringLiteral("Waiting"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1").arg(waiting)), 0);
}

// The waiting list showed the entry of a full class; another workstation took it into the
// class (or cancelled or deleted it) before Enrol was pressed here. Nothing is asked about
// filling the class, nor an approval sought: the one word is what became of the entry, no
// audit row is written and the list is read again.
TEST_F(ViewClassBookingsTest, AnEntryTakenElsewhereIsToldBeforeAnyQuestionOfFillingTheClass)
{
    const QString notWaiting = QStringLiteral("This booking is no longer on the waiting list (it "
                                              "may have been changed on another computer). "
                                              "Nothing was charged.");
    const QString deleted = QStringLiteral("This booking was deleted on another workstation, so "
                                           "nothing was charged. The waiting list is filled "
                                           "again.");
    // The expected text is held by reference to one of the two strings above, which live as long
    // as the table does.
    const struct
    {
        const char *name;
        const char *elsewhere; // %1: the booking
        bool overfillRight;
        const QString &told;
    } cases[] = {
        {"taken into the class", "UPDATE Bookings SET Status = 'Confirmed' WHERE BookingID = %1",
         true, notWaiting},
        {"cancelled", "UPDATE Bookings SET Status = 'Cancelled' WHERE BookingID = %1", true,
         notWaiting},
        {"deleted", "DELETE FROM Bookings WHERE BookingID = %1", true, deleted},
        {"taken, by a user without the right to over-fill",
         "UPDATE Bookings SET Status = 'Confirmed' WHERE BookingID = %1", false, notWaiting},
    };
    auto windows = standIns();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The last case runs without any right, to show that no approval is sought for an entry
        // that is gone. It is the only one that signs the clerk in, so the user is inserted once.
        if (c.overfillRight)
            Global::CurrentUserId = QStringLiteral("i");
        else
            signInWith({});
        Global::LoadCurrentUserRights();
        const qint32 cls = mondayClass(1);
        addBooking(cls, addStudent(QStringLiteral("In"), QStringLiteral("Class")));
        const qint32 waiting = addBooking(
            cls, addStudent(QStringLiteral("Di"), QStringLiteral("Xu")), QStringLiteral("Waiting"));
        frmViewClass *v = open(cls);
        select(v->wgrd, waiting);
        // The entry is changed after it was selected, so the grid still offers it for enrolment in
        // a class that is full.
        execElsewhere(QString::fromLatin1(c.elsewhere).arg(waiting));
        exec(QStringLiteral("DELETE FROM DeleteLog"));
        windows[QStringLiteral("frmPassword")]->calls.clear();
        ui::DialogScript answers;
        // A single OK is queued. The question about the full class would be a second dialog and
        // fail the count.
        answers.answer(ui::vbOK);
        v->cmdWLBook->click();
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.shown()[0].text, c.told);
        EXPECT_TRUE(windows[QStringLiteral("frmPassword")]->calls.isEmpty());
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1").arg(waiting)),
                  0);
        // The reload waits for the event loop, so one turn is needed before the grid is looked at.
        // Only the header is left then.
        ovix::test::NextTurn();
        EXPECT_EQ(v->wgrd->rows(), 1) << "the waiting list read again";
        v->unload();
    }
}

// Calls the operation without the window, with the clearing of the balance of 100 switched on,
// while updates of bookings are refused. The status and the ledger row belong together: if the one
// cannot be written, the other must not remain.
TEST_F(ViewClassBookingsTest, ANoShowThatCannotBeMarkedWritesNoRow)
{
    const qint32 cls = mondayClass();
    const qint32 booking = addBooking(cls, addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")));
    addLedgerRow(booking, QStringLiteral("100"), QStringLiteral("0"));
    block(QStringLiteral("Bookings"), QStringLiteral("UPDATE"));
    // Raised with the data file's own words.
    try {
        classview::MarkBookingNoShow(booking, program, true, vb::Currency(100));
        // Reached only if nothing was thrown; the checks in the catch block would otherwise be
        // skipped in silence.
        ADD_FAILURE() << "no error";
    } catch (const vb::Error &e) {
        EXPECT_TRUE(e.description().startsWith("The booking's status could not be written: "));
        EXPECT_TRUE(e.description().contains("blocked")) << qPrintable(e.description());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = 'No Show'")), 0);
    // The full 100 are still owed, so the clearing had no effect on the balance.
    EXPECT_EQ(imodEnrolments::GetBookingOwing(booking), vb::Currency(100));
}

// A user without the right asks for an approval, and the authorisation window later calls the view
// back by a member name without saying which booking was meant. The view therefore has to remember
// the booking of each request, and the test changes every selection in between to prove it.
TEST_F(ViewClassBookingsTest, CallBacksActOnTheBookingAskedForWhileItIsListed)
{
    const qint32 cls = mondayClass();
    const qint32 ann = addBooking(cls, addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")));
    const qint32 bob = addBooking(cls, addStudent(QStringLiteral("Bob"), QStringLiteral("Ng")));
    const qint32 wait1 = addBooking(cls, addStudent(QStringLiteral("Cy"), QStringLiteral("Wu")),
                                    QStringLiteral("Waiting"));
    const qint32 wait2 = addBooking(cls, addStudent(QStringLiteral("Di"), QStringLiteral("Xu")),
                                    QStringLiteral("Waiting"));
    const qint32 cu1 = addBookingRow(cls, addStudent(QStringLiteral("Ed"), QStringLiteral("Yo")),
                                     QStringLiteral("Catch Up"), 2);
    const qint32 cu2 = addBookingRow(cls, addStudent(QStringLiteral("Flo"), QStringLiteral("Zi")),
                                     QStringLiteral("Catch Up"), 5);
    // No rights at all, so each button below ends in a request for approval and changes nothing
    // yet.
    signInWith({});
    auto windows = standIns();
    frmViewClass *v = open(cls);

    // Asked for on one row, approved while another is selected.
    select(v->grd, ann);
    v->cmdNoShow->click();
    select(v->grd, ann);
    v->cmdMove->click();
    select(v->wgrd, wait1);
    v->cmdWLDel->click();
    select(v->cgrd, cu1);
    v->cmdCUDel->click();
    // Four requests, one for each button, in the order of the clicks. None carries a booking in
    // its extra text.
    EXPECT_EQ(windows[QStringLiteral("frmPassword")]->calls,
              (QStringList{QStringLiteral("authorise Mark As No Show|"),
                           QStringLiteral("authorise Move Booking|"),
                           QStringLiteral("authorise Delete Waiting List|"),
                           QStringLiteral("authorise Delete Catch Up|")}));
    // Other rows are made current in all three grids. A callback that went by the selection would
    // now act on these and fail the checks.
    select(v->grd, bob);
    select(v->wgrd, wait2);
    select(v->cgrd, cu2);
    // The move first: a no-show leaves the list that shows only enrolled students.
    for (const char *member : {"PrepareToMove", "MarkAsNoShow", "CancelWaitList", "CancelCatchUp"})
        ui::callByName(v, QString::fromLatin1(member));
    ovix::test::NextTurn(); // the lists follow the changes' notices
    EXPECT_EQ(status(ann), QStringLiteral("No Show"));
    EXPECT_EQ(status(bob), QStringLiteral("Confirmed"));
    // The second word of the recorded call is the booking id, so this shows that the move opened
    // on the booking asked for.
    EXPECT_EQ(windows[QStringLiteral("frmMoveStudent")]->calls.value(0).section(' ', 1, 1),
              QString::number(ann));
    // Removing a waiting entry or a catch-up deletes its row from the file. The two that were
    // selected at the time of approval must both still exist.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID IN (%1, %2)")
                        .arg(wait1)
                        .arg(cu1)),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID IN (%1, %2)")
                        .arg(wait2)
                        .arg(cu2)),
              2);
    // One entry is left in each list, below the header.
    EXPECT_EQ(v->wgrd->rows(), 2);
    EXPECT_EQ(v->cgrd->rows(), 2);

    // A booking gone from the list by the time of approval is left alone.
    select(v->grd, bob);
    v->cmdNoShow->click();
    // With class 0 the booking leaves this list but keeps its status. After the reload the
    // remembered booking is not found, and the callback must do nothing.
    exec(QStringLiteral("UPDATE Bookings SET ClassID = 0 WHERE BookingID = %1").arg(bob));
    v->Load_Students();
    ui::callByName(v, QStringLiteral("MarkAsNoShow"));
    EXPECT_EQ(status(bob), QStringLiteral("Confirmed"));
}

// Deleting a class is refused while it has Confirmed or Tentative bookings, and otherwise handed
// to the confirmation window. Waiting entries, cancelled bookings and catch-ups do not hold it
// back.
TEST_F(ViewClassBookingsTest, DeleteClassIsRefusedOnlyWithConfirmedOrTentativeBookings)
{
    const qint32 free = mondayClass();
    addBooking(free, addStudent(QStringLiteral("A"), QStringLiteral("Waiting")), QStringLiteral("Waiting"));
    addBooking(free, addStudent(QStringLiteral("B"), QStringLiteral("Gone")), QStringLiteral("Cancelled"));
    addBookingRow(free, addStudent(QStringLiteral("C"), QStringLiteral("CatchUp")),
                  QStringLiteral("Catch Up"), 3);
    // One Tentative booking is enough to keep this class.
    const qint32 held = mondayClass();
    addBooking(held, addStudent(QStringLiteral("D"), QStringLiteral("Maybe")), QStringLiteral("Tentative"));
    EXPECT_FALSE(imodClasses::GetClassEnrolledCount(free) > 0);
    EXPECT_TRUE(imodClasses::GetClassEnrolledCount(held) > 0);

    frmViewClass *v = open(held);
    ASSERT_TRUE(v->cmdDelClass->isEnabled());
    {
        ui::DialogScript answers;
        answers.answer(ui::vbOK);
        v->cmdDelClass->click();
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.shown()[0].title, QStringLiteral("Sorry"));
        EXPECT_EQ(answers.shown()[0].text,
                  QStringLiteral("You cannot delete this class unless there are no confirmed or "
                                 "tentative students enrolled in the class."));
    }
    // The refusal ends the action: the confirmation window is not opened behind the message.
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmConfirmDelete")), nullptr);
    // Bookings that cannot be read do not let the deletion through.
    runSqlite("ALTER TABLE Bookings RENAME TO BookingsAway");
    v->cmdDelClass->click();
    // Renamed back straight after the click, so that only the check of that click meets the
    // missing table and the next window can read its bookings.
    runSqlite("ALTER TABLE BookingsAway RENAME TO Bookings");
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmConfirmDelete")), nullptr);
    frmViewClass *w = open(free);
    w->cmdDelClass->click();
    ui::Form *confirm = ui::Forms::find(QStringLiteral("frmConfirmDelete"));
    ASSERT_NE(confirm, nullptr);
    // The confirmation window is given the class id and the kind of deletion in its text boxes.
    // The class is not deleted at this point.
    EXPECT_EQ(confirm->findChild<QLineEdit *>(QStringLiteral("txtInfoLine"))->text(),
              QString::number(free));
    EXPECT_EQ(confirm->findChild<QLineEdit *>(QStringLiteral("txtReason"))->text(),
              QStringLiteral("Delete Class"));
}

// Follows a waiting entry through the buttons of its list: the offer when adding, enrolment with a
// free place, enrolment into a full class, the request for approval, and removal.
TEST_F(ViewClassBookingsTest, WaitingListOfferEnrolAndRemove)
{
    const qint32 cls = mondayClass(5);
    const qint32 waiting = addBooking(cls, addStudent(QStringLiteral("Cy"), QStringLiteral("Wu")),
                                      QStringLiteral("Waiting"));
    auto windows = standIns();
    frmViewClass *v = open(cls);
    auto *adder = windows[QStringLiteral("frmAddBooking")];
    // 5 free places, 1 waiting: the offer to enrol straight into the class.
    const struct
    {
        // The answer to the offer and the calls expected of the add-booking window. The first
        // number of the call is its mode: 1 enrols into the class, 3 adds to the waiting list.
        int answer;
        QStringList calls;
    } offers[] = {{ui::vbCancel, {}},
                  {ui::vbYes, {QStringLiteral("add 1 %1 0 []").arg(cls)}},
                  {ui::vbNo, {QStringLiteral("add 3 %1 0 []").arg(cls)}}};
    for (const auto &o : offers) {
        adder->calls.clear();
        ui::DialogScript answers;
        answers.answer(o.answer);
        v->cmdWLAdd->click();
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.shown()[0].text,
                  QStringLiteral("There are 5 spaces left in this class and 1 people on the waiting "
                                 "list. There is room for you to enrol straight into the class. Do "
                                 "you want to enrol straight into the class instead?"));
        EXPECT_EQ(answers.shown()[0].buttons, ui::vbYesNoCancel);
        EXPECT_EQ(adder->calls, o.calls);
    }

    // Enrolling with a free place asks nothing and takes the booking into the class.
    select(v->wgrd, waiting);
    {
        // In this mode dialogs are recorded without a queued answer. Others may come up during the
        // enrolment; only the question about a full class must not.
        ui::DialogScript answers(ui::DialogScript::Mode::Record);
        v->cmdWLBook->click();
        for (const ui::ShownDialog &d : answers.shown())
            EXPECT_NE(d.title, QStringLiteral("Full Class"));
    }
    ovix::test::NextTurn();
    // The exact status after the enrolment is left open; that the entry no longer waits is what
    // counts here.
    EXPECT_NE(status(waiting), QStringLiteral("Waiting"));
    EXPECT_EQ(v->wgrd->rows(), 1);

    // A full class asks first; No leaves the entry waiting.
    const qint32 full = mondayClass(1);
    addBooking(full, addStudent(QStringLiteral("In"), QStringLiteral("Class")));
    const qint32 second = addBooking(full, addStudent(QStringLiteral("Di"), QStringLiteral("Xu")),
                                     QStringLiteral("Waiting"));
    frmViewClass *f = open(full);
    select(f->wgrd, second);
    {
        ui::DialogScript answers;
        answers.answer(ui::vbNo);
        f->cmdWLBook->click();
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.shown()[0].title, QStringLiteral("Full Class"));
    }
    EXPECT_EQ(status(second), QStringLiteral("Waiting"));
    // Without the over-fill right the approval is asked for.
    signInWith({});
    {
        // The window was opened by a user with every right and is now used by one with none, so
        // the rights that count are those at the time of the click. Yes answers the over-fill
        // question, which comes before the request for approval.
        ui::DialogScript answers;
        answers.answer(ui::vbYes);
        f->cmdWLBook->click();
    }
    // The extra text is the booking here, not the class as with Add Student, since the approval is
    // for one waiting entry.
    EXPECT_EQ(windows[QStringLiteral("frmPassword")]->calls.value(0),
              QStringLiteral("authorise Upgrade and Overfill Class|%1").arg(second));

    // Removal asks nothing; the entry is gone from the list and the file.
    Global::CurrentUserId = QStringLiteral("i");
    Global::LoadCurrentUserRights();
    select(f->wgrd, second);
    f->cmdWLDel->click();
    ovix::test::NextTurn();
    EXPECT_EQ(f->wgrd->rows(), 1);
    // An empty status means that the booking is no longer in the file.
    EXPECT_EQ(status(second), QString());
}

// A waiting student is taken into the place Enrol found free; another workstation took it
// before the write: the class is not over-filled without the question, the student stays
// waiting, and the view shows the class as it now is.
TEST_F(ViewClassBookingsTest, AWaitingStudentTakenIntoAPlaceTakenElsewhereIsRefused)
{
    const qint32 cls = mondayClass(1);
    const qint32 waiting = addBooking(cls, addStudent(QStringLiteral("Di"), QStringLiteral("Xu")),
                                      QStringLiteral("Waiting"));
    frmViewClass *v = open(cls);
    // Only the header: the window was filled while the one place was still free.
    ASSERT_EQ(v->grd->rows(), 1);
    // The booking is written by the other workstation, so the window on this side has not yet
    // shown it when the enrolment goes on.
    execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Owing, Status, "
                                 "SessionNo) VALUES (%1, %2, 0, 'Confirmed', 0)")
                      .arg(addStudent(QStringLiteral("In"), QStringLiteral("First")))
                      .arg(cls));
    {
        ui::DialogScript answers;
        answers.answer(ui::vbOK);
        // As Enrol goes on once it has found a place free.
        imodEnrolments::UpgradeFromWaitList(waiting, 0, vb::Currency(100), QStringLiteral("I"),
                                            true);
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.shown()[0].title, QStringLiteral("Full Class"));
        EXPECT_EQ(answers.shown()[0].text,
                  QStringLiteral("The last place in this class was taken on another "
                                 "workstation, so Di Xu was not booked into it. The class is "
                                 "now full."));
    }
    EXPECT_EQ(status(waiting), QStringLiteral("Waiting"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1").arg(waiting)), 0);
    // The other workstation's booking is the only one in the class, so its single place was not
    // given out twice.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID = %1 AND Status = "
                                   "'Confirmed'")
                        .arg(cls)),
              1);
    // The new row appears after a turn of the event loop, without the test asking for a reload.
    ovix::test::NextTurn();
    EXPECT_EQ(v->grd->rows(), 2) << "the view did not show the place taken";
    // Without a place decided on (the over-fill asked), the same write takes the student in.
    imodEnrolments::UpgradeFromWaitList(waiting, 0, vb::Currency(100), QStringLiteral("I"));
    EXPECT_NE(status(waiting), QStringLiteral("Waiting"));
}

TEST_F(ViewClassBookingsTest, ButtonsOfOtherWindowsWaitForTheirRegistration)
{
    const qint32 cls = mondayClass();
    addBooking(cls, addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")));
    // Opened while none of the other windows is registered, as the base state of the fixture
    // leaves it.
    frmViewClass *bare = open(cls);
    for (QPushButton *b : {bare->cmdMove, bare->cmdCancel, bare->cmdDiscount, bare->cmdReceivePayment,
                           bare->cmdWLAdd, bare->cmdCUAdd, bare->cmdWLEdit, bare->cmdCUEdit})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // These stay enabled with the same windows missing.
    for (QPushButton *b : {bare->cmdConfirm, bare->cmdTentative, bare->cmdNoShow, bare->cmdAddStudent,
                           bare->cmdDelClass, bare->cmdWLBook, bare->cmdWLDel, bare->cmdCUDel})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // Registered now, and a second view is opened to see the buttons enabled.
    standIns();
    frmViewClass *v = open(cls);
    for (QPushButton *b : {v->cmdMove, v->cmdCancel, v->cmdDiscount, v->cmdReceivePayment,
                           v->cmdWLAdd, v->cmdCUAdd, v->cmdWLEdit, v->cmdCUEdit})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // A class that takes no bookings keeps Add Student disabled.
    exec(QStringLiteral("UPDATE Classes SET ClassActive = 0 WHERE ClassID = %1").arg(cls));
    EXPECT_FALSE(open(cls)->cmdAddStudent->isEnabled());
}

// The class view showed a class that takes bookings; another workstation then turned its
// bookings off (and changed its size). Add Student, still offered here, adds no one: it is
// told, and the class is shown as the file holds it, Add Student disabled. Turned off and
// on again elsewhere, the student is added as before.
TEST_F(ViewClassBookingsTest, AddStudentIntoAClassWhoseBookingsWereTurnedOffElsewhereIsTold)
{
    // Six places at first. The other workstation changes the size to 8 together with the switch,
    // so the field can show whether the class was really read again.
    const qint32 cls = mondayClass(6);
    auto windows = standIns();
    frmViewClass *v = open(cls);
    ASSERT_TRUE(v->cmdAddStudent->isEnabled());
    execElsewhere(QStringLiteral("UPDATE Classes SET ClassActive = 0, [Max] = 8 WHERE ClassID = %1")
                      .arg(cls));
    {
        ui::DialogScript answers;
        answers.answer(ui::vbOK);
        v->cmdAddStudent->click();
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.shown()[0].text,
                  QStringLiteral("Bookings into this class were turned off on another workstation "
                                 "since it was shown, so no student was added. The class is now "
                                 "shown as it is."));
    }
    // No window was opened for the new booking: the click ended with the message.
    EXPECT_TRUE(windows[QStringLiteral("frmAddBooking")]->calls.isEmpty());
    EXPECT_FALSE(v->chkActive->isChecked());
    EXPECT_FALSE(v->cmdAddStudent->isEnabled());
    // The new size is shown, which proves that the whole record was reloaded and not just the
    // button disabled.
    EXPECT_EQ(v->txtField[6]->text(), QStringLiteral("8"));

    execElsewhere(QStringLiteral("UPDATE Classes SET ClassActive = 1 WHERE ClassID = %1").arg(cls));
    // The change back is picked up by loading the record, which enables the button again.
    v->Load_Class_Record(cls);
    ASSERT_TRUE(v->cmdAddStudent->isEnabled());
    {
        ui::DialogScript answers;
        v->cmdAddStudent->click();
        // No answers are queued and none may be needed: the earlier refusal leaves nothing behind
        // that would be asked about now.
        EXPECT_TRUE(answers.shown().isEmpty());
    }
    EXPECT_EQ(windows[QStringLiteral("frmAddBooking")]->calls,
              QStringList{QStringLiteral("add 1 %1 0 []").arg(cls)});
}

// After a cancellation the view points at the waiting list if at least as many wait as there are
// places free. With 3 places the cancellation leaves 3 free and 2 waiting are too few; with 2
// places and 2 waiting the message comes. An empty waiting list gives none.
TEST_F(ViewClassBookingsTest, FinishCancellationPointsAtTheWaitingListWhenItIsLongEnough)
{
    const struct
    {
        int max, waiting;
        bool message;
    } cases[] = {{3, 2, false}, {2, 2, true}, {1, 1, true}, {4, 0, false}};
    for (const auto &c : cases) {
        // Shows a failing case as one number, places before waiting: 32 is 3 places and 2 waiting.
        SCOPED_TRACE(c.max * 10 + c.waiting);
        const qint32 cls = mondayClass(c.max);
        const qint32 cancelled =
            addBooking(cls, addStudent(QStringLiteral("Gone"), QStringLiteral("Away")));
        for (int i = 0; i < c.waiting; ++i)
            addBooking(cls, addStudent(QStringLiteral("Wait"), QString::number(i)),
                       QStringLiteral("Waiting"));
        frmViewClass *v = open(cls);
        ASSERT_EQ(v->grd->rows(), 2);
        // Opening this tab fills the attendance grid, so there is something to be rebuilt later.
        // Its 3 rows are the header, the student and the hidden last row.
        v->tabs->setCurrentIndex(3); // the attendance grid is read
        ASSERT_EQ(v->agrd->rows(), 3);
        // The dialog cancelled the booking and calls back.
        imodEnrolments::Cancellation cancellation;
        cancellation.bookingId = cancelled;
        // Saves what the cancel window would have saved, before it reports back. The callback
        // reads the booking's new state from the file, so the saving has to come first.
        ASSERT_TRUE(imodEnrolments::SaveCancellation(cancellation));
        ui::DialogScript answers;
        if (c.message)
            answers.answer(ui::vbOK);
        // By name, as the cancel window calls it.
        ui::callByName(v, QStringLiteral("FinishCancellation"));
        ASSERT_EQ(answers.shown().size(), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(answers.shown()[0].title, QStringLiteral("Waiting List"));
            EXPECT_EQ(answers.shown()[0].icon, ui::vbInformation);
            EXPECT_EQ(answers.shown()[0].text,
                      QStringLiteral("There are %1 student(s) on the waiting list for this class. "
                                     "You may wish to enrol one of these students in the class "
                                     "before somebody else takes their spot.")
                          .arg(c.waiting));
        }
        ovix::test::NextTurn();
        EXPECT_EQ(v->grd->rows(), 1) << "the students are reloaded";
        EXPECT_EQ(v->agrd->rows(), 2) << "the attendance grid is rebuilt (its hidden last row)";
        v->unload();
    }
}

// The Edit buttons of the two smaller lists must open the student of the selected row and pass the
// student's id, not that of the booking.
TEST_F(ViewClassBookingsTest, EditStudentOfTheWaitingListAndCatchUpsOpensTheRowsStudent)
{
    const qint32 cls = mondayClass();
    const qint32 cy = addStudent(QStringLiteral("Cy"), QStringLiteral("Wu"));
    const qint32 ed = addStudent(QStringLiteral("Ed"), QStringLiteral("Yo"));
    const qint32 waiting = addBooking(cls, cy, QStringLiteral("Waiting"));
    const qint32 catchUp = addBookingRow(cls, ed, QStringLiteral("Catch Up"), 4);
    auto *record = new BookingOpsRecordStandIn;
    record->load();
    ui::RegisterWindow(QStringLiteral("frmStudentDetails"), [record]() -> ui::Form * { return record; });
    // Only the authorisation window and the student record are needed here, so the other windows
    // stay unregistered.
    BookingOpsStandIn *password = standIn(QStringLiteral("frmPassword"));
    frmViewClass *v = open(cls);
    select(v->wgrd, waiting);
    v->cmdWLEdit->click();
    select(v->cgrd, catchUp);
    v->cmdCUEdit->click();
    // The calls stand in the order of the clicks: first the student of the waiting list, then that
    // of the catch-ups.
    EXPECT_EQ(record->calls, (QStringList{QStringLiteral("student %1 from caller").arg(cy),
                                          QStringLiteral("student %1 from caller").arg(ed)}));
    // The header row selects nothing; without the right the approval is asked for.
    v->wgrd->setRowSel(0);
    v->cmdWLEdit->click();
    // Still the two calls from before, so the click on the header row opened nothing.
    EXPECT_EQ(record->calls.size(), 2);
    signInWith({});
    // The catch-up row is still selected from above. The right is missing now, so the student's id
    // goes to the authorisation window in place of the record.
    v->cmdCUEdit->click();
    EXPECT_EQ(password->calls,
              QStringList{QStringLiteral("authorise Class Edit Student|%1").arg(ed)});
}

#include "frmviewclass_bookings_test.moc"
