// The move window, the pre-enrolment list window and the double-booking window's move.
#include "enrolments/doublebook/frmdoublebook.h"
#include "enrolments/doublebook/register.h"
#include "enrolments/move/frmmovestudent.h"
#include "enrolments/move/frmpreenrol.h"
#include "enrolments/move/register.h"
#include "enrolments/fixture/enrolmentsfixture.h"

#include "access/authorisation.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "enrolments/enrolling.h"
#include "enrolments/moving.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "support/screenshot.h"
#include "support/textfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using namespace imodEnrolments;

// Stands in for the student record: records LoadUp.
class StudentRecordStandIn : public ui::Form
{
    Q_OBJECT
public:
    StudentRecordStandIn()
    {
        setObjectName(QStringLiteral("frmStudentDetails"));
        setMdiChild(false);
    }
    // Q_INVOKABLE enters the method in the meta-object, so a caller holding only a QObject can
    // reach it by name. The parameter types are part of that lookup and must stay as they are.
    Q_INVOKABLE void LoadUp(qint32 studentId, QObject *xf, const QString &userId)
    {
        // A null opener is written as "none", and the user ID stands in brackets so that an empty
        // one still shows. A student 7 opened from the list window reads "LoadUp 7 frmPreEnrol
        // []". The last arg() fills two places in one pass, so a percent sign in either text is
        // not taken for a placeholder.
        calls << QStringLiteral("LoadUp %1 %2 [%3]")
                     .arg(studentId)
                     .arg(xf ? xf->objectName() : QStringLiteral("none"), userId);
    }
    QStringList calls;
};

namespace {

// Sets up one program with two classes that the tests tell apart: Monday 16:30 in Level 1, with
// room, and Wednesday 9:15 in Level 2, with one place already taken. Tests that need another state
// add to this data or change it before they open the window.
class MoveWindows : public AttendanceTest
{
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
        addIncomeAccount();
        // Makes the move windows known by name; mover() and the list window's helper both load
        // them through that name.
        enrolments::RegisterMoveWindows();
        // Each string holds two SQL values, the quoted description and the Inactive flag. Old
        // Squad is the inactive group, so its presence in a list shows that the list was filled
        // without leaving inactive groups out.
        for (const char *group : {"'Level 1', 0", "'Level 2', 0", "'Old Squad', 1"})
            exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive) VALUES (%1)")
                     .arg(QLatin1String(group)));
        program = addProgram(QStringLiteral("Term 1"));
        monday = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30);
        // The last argument is the number of places. With one place, the single booking added
        // below makes the class full.
        wednesday = addClass(program, QStringLiteral("Level 2"), QStringLiteral("Wednesday"), 9,
                             15, vb::Currency(100), 1);
        kim = addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray"));
        // Each class that a test looks for in the search results has an instructor linked to it,
        // so a new test class should be linked as well.
        linkInstructor(monday, kim);
        linkInstructor(wednesday, kim);
        student = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        other = addStudent(QStringLiteral("Bo"), QStringLiteral("O'Brien"));
        addBooking(wednesday, other); // full
        search = loadClassSearch();
    }
    void TearDown() override
    {
        // The window and procedure registrations live outside the fixture object, so they are
        // overwritten with empty functions; otherwise a later test could still reach them.
        // frmDoubleBook is included although only one test registers it.
        for (const char *name : {"frmMoveStudent", "frmPreEnrol", "frmDoubleBook"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        ui::RegisterProcedure(MoveBookingProcedure, {});
        AttendanceTest::TearDown();
    }
    // Loads the window through the registry, as the program would, instead of constructing it
    // directly. The cast gives null if what was loaded is not a frmMoveStudent.
    frmMoveStudent *mover()
    {
        return qobject_cast<frmMoveStudent *>(
            ui::LoadWindowByName(QStringLiteral("frmMoveStudent")));
    }
    static QStringList items(QComboBox *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }
    // Reads the class IDs from column 0 in grid order, so comparisons also check the sort order.
    // Row 0 is the header, and rows with an empty ID are passed over.
    static QStringList classIds(ui::FlexGrid *grid)
    {
        QStringList out;
        for (int r = 1; r < grid->rows(); ++r)
            if (!grid->textMatrix(r, 0).isEmpty())
                out << grid->textMatrix(r, 0);
        return out;
    }
    // Returns -1 when the class is not offered. The search starts below the header, so any result
    // above 0 is a row that can be chosen.
    int rowOfClass(ui::FlexGrid *grid, qint32 classId)
    {
        for (int r = 1; r < grid->rows(); ++r)
            if (grid->textMatrix(r, 0) == QString::number(classId))
                return r;
        return -1;
    }
    // Starts a new dialog script with an empty record of shown boxes. The reset comes first
    // because a plain assignment would build the new script while the old one still existed.
    void rescript(ui::DialogScript::Mode mode = ui::DialogScript::Mode::Throw)
    {
        script.reset();
        script = std::make_unique<ui::DialogScript>(mode);
    }
    // The column name is pasted into the SQL as an identifier, so it must be a literal from the
    // test. The value comes back as text, and callers comparing IDs convert it with toInt().
    QString column(qint32 bookingId, const char *name)
    {
        return value(QStringLiteral("SELECT %1 FROM Bookings WHERE BookingID = %2")
                         .arg(QLatin1String(name))
                         .arg(bookingId))
            .toString();
    }
    // Takes the highest ID as the latest booking, so it must be called after the move under test
    // and before any further booking is added.
    qint32 newestBooking() { return value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt(); }

    qint32 kim = 0, program = 0, monday = 0, wednesday = 0, student = 0, other = 0;
    TimetableFakeWindow *search = nullptr;
};

TEST_F(MoveWindows, TheMoveWindowShowsItsTextsAndPreselectsTheBooking)
{
    const qint32 booking = addBooking(monday, student);
    frmMoveStudent *w = mover();
    w->showForm();
    w->LoadUp(booking, vb::Currency(100), QStringLiteral("View Class"), monday,
              QStringLiteral("Term 1"), QStringLiteral("Level 1"));
    EXPECT_EQ(w->caption(), QStringLiteral("Move Student to Another Class"));
    const QStringList texts{w->findChild<QLabel *>(QStringLiteral("Label2"))->text(),
                            w->Label8->text(),  w->Label7->text(), w->Label1->text(),
                            w->Label3->text(),  w->Label5->text(), w->Label6->text(),
                            w->chkSpots->text(), w->lblSR->text(), w->cmdNext->text(),
                            w->cmdClose->text()};
    EXPECT_EQ(texts, (QStringList{"Move to Another Class", "Student:", "Search Criteria",
                                  "Select Program:", "Select Day:", "Select Class Group:",
                                  "Select Instructor:", "Only show classes with vacancies",
                                  "Search Results", "Finish", "Cancel"}));
    EXPECT_FALSE(w->chkSpots->isChecked());
    EXPECT_EQ(w->cboProgram->currentText(), QStringLiteral("Term 1"));
    EXPECT_EQ(w->cboDay->currentText(), QStringLiteral("(All)"));
    EXPECT_EQ(w->cboInstructor->currentText(), QStringLiteral("(All)"));
    EXPECT_EQ(w->cboLevel->currentText(), QStringLiteral("Level 1"));
    // Both the program and the level are found among the active entries, so the inactive Old Squad
    // stays out of the list.
    EXPECT_EQ(items(w->cboLevel), (QStringList{"(All)", "Level 1", "Level 2"}));
    // Only the start is compared, because the rest of the text describes the current class.
    EXPECT_TRUE(w->lblStudentName->text().startsWith(QStringLiteral("Amy Ng  (currently ")));
    EXPECT_EQ(w->lblStudentName->textFormat(), Qt::PlainText) << "a name is never markup";
    // The Level 1 filter leaves Monday alone; Wednesday belongs to Level 2.
    EXPECT_EQ(classIds(w->grd), QStringList{QString::number(monday)});
    ovix::test::saveScreenshot(w, QStringLiteral("move-window"));
}

// The search summary names the chosen class group as it is written: mark-up in the data
// shows as its characters.
TEST_F(MoveWindows, TheSearchSummaryShowsAClassGroupsMarkupAsText)
{
    const QString group = QStringLiteral("<b>Gold</b> &amp; co");
    exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive) VALUES ('%1', 0)").arg(group));
    const qint32 gold = addClass(program, group, QStringLiteral("Friday"));
    linkInstructor(gold, kim);
    // The student is booked in Monday, a Level 1 class, while the window is opened on the
    // marked-up group. The result must therefore be the Friday class alone, which shows that the
    // group text reached the search unchanged.
    const qint32 booking = addBooking(monday, student);
    frmMoveStudent *w = mover();
    w->showForm();
    w->LoadUp(booking, vb::Currency(100), QStringLiteral("View Class"), monday,
              QStringLiteral("Term 1"), group);
    ASSERT_EQ(w->cboLevel->currentText(), group);
    EXPECT_EQ(classIds(w->grd), QStringList{QString::number(gold)});
    EXPECT_TRUE(w->Label4->text().contains(group)) << qPrintable(w->Label4->text());
    EXPECT_EQ(w->Label4->textFormat(), Qt::PlainText);
}

TEST_F(MoveWindows, MissingTextsBringInTheFullListsOnce)
{
    const qint32 closed = addProgram(QStringLiteral("Closed Term"), QStringLiteral("Enrolment"),
                                     vb::Currency(100), 1);
    const qint32 booking = addBooking(addClass(closed), student);
    frmMoveStudent *w = mover();
    w->LoadUp(booking, vb::Currency(100), QStringLiteral("View Class"), 0,
              QStringLiteral("Closed Term"), QStringLiteral("Level 1"));
    EXPECT_EQ(w->cboProgram->currentText(), QStringLiteral("Closed Term"));
    // Only the program was missing from the active entries, yet the class group list was refilled
    // as well: Old Squad is now in it.
    EXPECT_EQ(items(w->cboLevel), (QStringList{"(All)", "Level 1", "Level 2", "Old Squad"}));
    EXPECT_EQ(w->cboLevel->currentText(), QStringLiteral("Level 1"));

    // A level that is no class group: neither list ends selected, no search runs.
    w->LoadUp(booking, vb::Currency(100), QStringLiteral("View Class"), 0,
              QStringLiteral("Term 1"), QStringLiteral("Dolphins"));
    // Term 1 does exist, but the unmatched level leaves the program unselected too.
    EXPECT_EQ(w->cboProgram->currentIndex(), -1);
    EXPECT_EQ(w->cboLevel->currentIndex(), -1);
    // Cuts the grid down to its header, so that any row present after the click would prove that a
    // search had run.
    w->grd->setRows(1);
    w->chkSpots->click();
    EXPECT_EQ(w->grd->rows(), 1);
    w->cmdNext_Click(); // header row: nothing
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(MoveWindows, VacanciesOnlySearchesAtOnceAndFinishTakesTheOpenedEntry)
{
    const qint32 term2 = addProgram(QStringLiteral("Term 2"));
    // The student waits for two programs, so that the end of the test can tell which of the two
    // entries Finish removed.
    AddToPreEnrolList(student, program, QStringLiteral("mornings"));
    AddToPreEnrolList(student, term2, QStringLiteral("any"));
    frmMoveStudent *w = mover();
    w->showForm();
    w->LoadPreEnrol(student, program, QStringLiteral("mornings"));
    EXPECT_EQ(w->cboProgram->currentText(), QStringLiteral("Term 1"));
    EXPECT_EQ(w->lblStudentName->text(),
              QStringLiteral("Amy Ng  (currently pre-enrolled for Term 1)"));
    for (QComboBox *list : {w->cboDay, w->cboInstructor, w->cboLevel})
        EXPECT_EQ(list->currentText(), QStringLiteral("(All)"));
    // With the box unticked the full Wednesday class is listed too; ticking it below leaves only
    // Monday, and unticking it brings both back.
    EXPECT_EQ(classIds(w->grd), (QStringList{QString::number(monday), QString::number(wednesday)}));

    w->chkSpots->click();
    EXPECT_EQ(classIds(w->grd), QStringList{QString::number(monday)});
    w->chkSpots->click();
    EXPECT_EQ(classIds(w->grd).size(), 2);

    // The header row current: nothing.
    w->grd->setGridRow(0);
    w->cmdNext_Click();
    EXPECT_TRUE(script->shown().isEmpty());

    // Another program chosen before Finish: the entry the window was opened for goes.
    const qint32 term2Class = addClass(term2, QStringLiteral("Level 1"), QStringLiteral("Friday"));
    linkInstructor(term2Class, kim);
    w->cboProgram->setCurrentIndex(w->cboProgram->findText(QStringLiteral("Term 2")));
    // A QPointer turns null when its object is destroyed, so the last check can ask whether the
    // window is gone without touching a deleted object.
    const QPointer<frmMoveStudent> watched = w;
    w->grd->setGridRow(rowOfClass(w->grd, term2Class));
    // Answers are queued before the click, because the box opens and is answered inside the call.
    script->answer(ui::vbOK);
    w->cmdNext_Click();
    flush();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Success!"));
    EXPECT_EQ(column(newestBooking(), "ClassID").toInt(), term2Class);
    // The booking went into a Term 2 class, but the entry removed is the Term 1 one given to
    // LoadPreEnrol. The Term 2 entry remains.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM PreEnrol WHERE ProgramID = %1").arg(program)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM PreEnrol WHERE ProgramID = %1").arg(term2)), 1);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(MoveWindows, TheDoubleBookingWindowMovesTheChosenBookingAndDropsTheWaitingOne)
{
    enrolments::RegisterDoubleBookWindow();
    // The student holds a place in Monday and waits for Wednesday. The move should turn this pair
    // into one confirmed Wednesday booking, with the Monday row kept as history.
    const qint32 inMonday = addBooking(monday, student);
    const qint32 waiting = addBooking(wednesday, student, QStringLiteral("Waiting"));
    // Wednesday was full with its one place taken. Raising the limit to 5 gives it room, so the
    // move needs only the answer for its success box.
    exec(QStringLiteral("UPDATE Classes SET [Max] = 5 WHERE ClassID = %1").arg(wednesday));
    auto *w = ui::Forms::create<frmDoubleBook>();
    w->LoadMeUWL(615, waiting, student, program, vb::Currency(100), 0);
    w->showForm();
    ASSERT_TRUE(w->optMove->isEnabled());
    w->optMove->click();
    script->answer(ui::vbOK);
    // The move option is chosen but no row of the class list is, so OK must explain the missing
    // step and leave the window open for a second try.
    w->cmdOK->click(); // no class chosen
    EXPECT_EQ(script->shown().last().title, QStringLiteral("One more step"));
    EXPECT_TRUE(w->isVisible());

    w->lstClasses->setCurrentRow(0);
    script->answer(ui::vbOK);
    w->cmdOK->click();
    flush();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Success!"));
    // The old booking is kept and marked, the new one is a row of its own, and the waiting booking
    // is deleted outright, so its ID finds nothing.
    EXPECT_EQ(column(inMonday, "Status"), QStringLiteral("Moved"));
    EXPECT_EQ(column(newestBooking(), "ClassID").toInt(), wednesday);
    EXPECT_EQ(column(newestBooking(), "Status"), QStringLiteral("Confirmed"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = %1").arg(waiting)), 0);
}

// Another workstation deletes the class the window showed, or changes the booking, after
// the window showed them: before Finish, or while the full class's question waits.
TEST_F(MoveWindows, AClassOrBookingGoneSinceItWasShownIsToldAndNothingIsWritten)
{
    // The day, time and level in this text come from the class each case creates below: Friday,
    // 10:00, Level 1. Changing one means changing the other.
    const QString classGone = QStringLiteral(
        "The class \"Friday 10:00 AM Level 1\" no longer exists (it may have been deleted on "
        "another computer). The student was not moved.");
    const QString bookingChanged = QStringLiteral(
        "The student's booking has changed since the move was started (it may have been moved "
        "or cancelled on another computer). The student was not moved.");
    // One row for each way the data can change under the window. preEnrol picks how the window is
    // opened, full makes the class ask its question, and atQuestion delays the change until that
    // question is showing. A case with atQuestion set needs full set too, or there is no question
    // to wait at.
    const struct
    {
        const char *what;
        bool preEnrol, full, atQuestion;
        const char *elsewhere;
        // A reference, not a copy: the loop later compares addresses to see which of the two
        // messages a case expects.
        const QString &told;
    } cases[] = {
        {"class deleted before Finish", false, false, false,
         "DELETE FROM Classes WHERE ClassID = {class}", classGone},
        {"class deleted while the question waits", false, true, true,
         "DELETE FROM Classes WHERE ClassID = {class}", classGone},
        {"pre-enrolment's class deleted before Finish", true, false, false,
         "DELETE FROM Classes WHERE ClassID = {class}", classGone},
        {"pre-enrolment's class deleted while the question waits", true, true, true,
         "DELETE FROM Classes WHERE ClassID = {class}", classGone},
        {"booking deleted while the question waits", false, true, true,
         "DELETE FROM Bookings WHERE BookingID = {booking}", bookingChanged},
        {"booking moved before Finish", false, false, false,
         "UPDATE Bookings SET Status = 'Moved' WHERE BookingID = {booking}", bookingChanged},
    };
    // Added once for all the cases. No case completes an enrolment, so the entry must still be
    // there after every round, including those that move an ordinary booking.
    AddToPreEnrolList(student, program, QStringLiteral("mornings"));
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // With one place, the booking by the other student fills the class and Finish must ask
        // first. With ten places it goes ahead without a question.
        const qint32 target = addClass(program, QStringLiteral("Level 1"),
                                       QStringLiteral("Friday"), 10, 0, vb::Currency(120),
                                       k.full ? 1 : 10);
        linkInstructor(target, kim);
        if (k.full)
            addBooking(target, other);
        // A pre-enrolment has no booking to move, so the ID stays 0. The cases that use the
        // {booking} placeholder all have a real booking.
        const qint32 booking = k.preEnrol ? 0 : addBooking(monday, student);
        // The rounds share one database and leave rows behind, so the counts are taken afresh
        // here, after this round's own bookings have been added.
        const int bookings = count(QStringLiteral("SELECT * FROM Bookings"));
        const int payments = count(QStringLiteral("SELECT * FROM Payments"));
        const QPointer<frmMoveStudent> w = mover();
        w->showForm();
        if (k.preEnrol)
            w->LoadPreEnrol(student, program, QStringLiteral("mornings"));
        else
            w->LoadUp(booking, vb::Currency(100), QStringLiteral("View Class"), monday,
                      QStringLiteral("Term 1"), QStringLiteral("(All)"));
        ASSERT_GT(rowOfClass(w->grd, target), 0);
        w->grd->setGridRow(rowOfClass(w->grd, target));

        // Drops the boxes recorded in earlier rounds, so that the number of boxes checked below
        // belongs to this round alone.
        rescript();
        const QString sql = QString::fromLatin1(k.elsewhere)
                                .replace(QStringLiteral("{booking}"), QString::number(booking))
                                .replace(QStringLiteral("{class}"), QString::number(target));
        // The callback makes the change while the question is open, after the window's first look
        // at the class and before anything is written. This shows that the data is checked again
        // after the answer. In the other cases the change is in place before Finish is pressed.
        if (k.atQuestion)
            script->answer(ui::vbYes, [&](const ui::ShownDialog &) { execElsewhere(sql); });
        else
            execElsewhere(sql);
        // Answers the message that reports the refusal. It is queued after the Yes because answers
        // are used in the order the boxes appear.
        script->answer(ui::vbOK);
        w->cmdNext_Click();
        flush();

        EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
        EXPECT_EQ(script->shown().last().text, k.told);
        // A full class shows its question and then the refusal, two boxes; a class with room shows
        // the refusal only.
        EXPECT_EQ(script->shown().size(), k.full ? 2 : 1);
        // Only the case that deletes the booking lowers the total, by the one row removed from
        // outside. Marking a booking as Moved keeps its row, so the total stays the same there.
        const bool bookingGone = QString::fromLatin1(k.elsewhere).startsWith("DELETE FROM Bookings");
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings")), bookings - (bookingGone ? 1 : 0));
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1 AND ClassID = %2")
                            .arg(student)
                            .arg(target)),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), payments);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM PreEnrol WHERE StudentID = %1").arg(student)), 1);
        // Compares addresses, which works because told refers to one of the two strings declared
        // above.
        if (&k.told == &classGone) {
            // The window stays for another class, and no longer offers the one gone.
            ASSERT_FALSE(w.isNull());
            EXPECT_EQ(rowOfClass(w->grd, target), -1);
            if (!k.preEnrol)
                EXPECT_EQ(column(booking, "Status"), QStringLiteral("Confirmed"));
        }
        // The window may already have closed itself, in which case the pointer is null. If it is
        // still open it is unloaded, so that the next round begins with a new one.
        if (w)
            w->unload();
        flush();
    }
}

TEST_F(MoveWindows, TheApprovalsResumeTheParkedMovesAndShowTheList)
{
    const qint32 booking = addBooking(monday, student);
    // Fills in by hand the global fields in which a move waits for approval, so the approval can
    // be tested without opening the move window. RunAuthorisedOperation then picks what to resume
    // by strMode.
    Global::PendingMoveBookingID = booking;
    Global::PendingMoveClassID = wednesday; // full: no question once approved
    Global::PendingMoveOpener = QStringLiteral("frmViewClass");
    Global::PendingMoveFlag = 0;
    useraccess::AuthorisationRequest request;
    request.userId = QStringLiteral("i");
    request.strMode = MoveToFullClassOperation;
    // A single OK is queued, for the closing message. A question about the full class would need
    // an answer of its own.
    script->answer(ui::vbOK);
    EXPECT_TRUE(useraccess::RunAuthorisedOperation(request));
    EXPECT_EQ(column(booking, "Status"), QStringLiteral("Moved"));
    EXPECT_EQ(column(newestBooking(), "ClassID").toInt(), wednesday);

    // A new student with no bookings, so the newest booking can be recognised as the one made from
    // the waiting list. PendingMoveClassID is not set again before this second approval.
    const qint32 listed = addStudent(QStringLiteral("Cy"), QStringLiteral("Wu"));
    AddToPreEnrolList(listed, program, QStringLiteral("any"));
    Global::PendingPreEnrolStudentID = listed;
    Global::PendingPreEnrolProgramID = program;
    Global::PendingPreEnrolNotes = QStringLiteral("any");
    request.strMode = PreEnrolIntoFullClassOperation;
    script->answer(ui::vbOK);
    EXPECT_TRUE(useraccess::RunAuthorisedOperation(request));
    EXPECT_EQ(column(newestBooking(), "StudentID").toInt(), listed);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM PreEnrol")), 0);

    // This mode resumes no parked move; it opens the list window, which is then looked up among
    // the open forms.
    request.strMode = QStringLiteral("PreEnrolments");
    EXPECT_TRUE(useraccess::RunAuthorisedOperation(request));
    ui::Form *shown = ui::Forms::find(QStringLiteral("frmPreEnrol"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
}

// --- The list window -------------------------------------------------------------

class PreEnrolWindow : public MoveWindows
{
protected:
    // The window chooses its program and fills its grid as it opens, so entries and settings a
    // test relies on must be in place before this call.
    frmPreEnrol *list()
    {
        auto *w = qobject_cast<frmPreEnrol *>(ui::LoadWindowByName(QStringLiteral("frmPreEnrol")));
        w->showForm();
        return w;
    }
    QStringList rowTexts(frmPreEnrol *w, int row)
    {
        QStringList out;
        for (int c = 0; c < w->grd->cols(); ++c)
            out << w->grd->textMatrix(row, c);
        return out;
    }
};

// Opened in the main window's area, the list shows whole at its design size, inside the
// area: never as a bare title bar.
TEST_F(PreEnrolWindow, OpensWholeInTheMainWindowsArea)
{
    QMdiArea area;
    area.resize(1400, 1000);
    area.show();
    // Must be set before the window is loaded, so that the window opens inside this area.
    ui::MdiHost::setArea(&area);
    // Cleans up in its destructor, so it also runs when an ASSERT leaves the test early. It is
    // declared after the area and therefore destroyed before it, which means the forms are gone
    // and the host has let go of the area before the area itself disappears.
    struct Detach
    {
        ~Detach()
        {
            ui::Forms::unloadAll(ui::CloseReason::Code);
            // Deferred deletions normally wait for the event loop. They are delivered here by
            // hand, so that no form outlives the area that holds it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ui::MdiHost::setArea(nullptr);
        }
    } detach;
    frmPreEnrol *w = list();
    QWidget *frame = w->frame();
    // Inside the area the form sits in a separate frame widget. The form must have the exact
    // design size, while the frame may be larger to hold its border and title bar.
    ASSERT_NE(frame, w);
    // A twip is 1/1440 inch, so at 96 dots per inch 15 twips make one pixel and the design size is
    // 793 by 480 pixels.
    const QSize design(ui::twipsToPixels(11895), ui::twipsToPixels(7200));
    EXPECT_EQ(w->size(), design);
    EXPECT_GE(frame->width(), design.width());
    EXPECT_GE(frame->height(), design.height());
    EXPECT_TRUE(area.viewport()->rect().contains(frame->geometry())) << frame->geometry().x();
    EXPECT_TRUE(w->grd->isVisible());
}

TEST_F(PreEnrolWindow, AnEmptyListShowsTheHeaderAndItsButtonsDoNothing)
{
    frmPreEnrol *w = list();
    EXPECT_EQ(w->caption(), QStringLiteral("Pre-Enrolments"));
    EXPECT_EQ(rowTexts(w, 0),
              (QStringList{"", "SID", "Name", "Preferences", "Date", "Level", "Result"}));
    // One row means the header alone, which is then also the current row; the buttons must treat
    // that as no entry chosen.
    EXPECT_EQ(w->grd->rows(), 1);
    EXPECT_EQ(w->grd->gridRow(), 0);
    EXPECT_EQ(w->cboProgram->currentText(), QStringLiteral("Term 1"));
    for (QPushButton *b : {w->cmdEdit, w->cmdDelete, w->cmdView, w->cmdMove})
        b->click();
    EXPECT_TRUE(script->shown().isEmpty()); // no box and no window
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmMoveStudent")), nullptr);
    EXPECT_FALSE(w->Frame1->isVisible());
}

TEST_F(PreEnrolWindow, TwoProgramsOfOneNameKeepTheirOwnLists)
{
    const qint32 twin = addProgram(QStringLiteral("Term 1"));
    AddToPreEnrolList(student, program, QStringLiteral("first"));
    AddToPreEnrolList(other, twin, QStringLiteral("second"));
    frmPreEnrol *w = list();
    for (const auto &[chosen, who] : {std::pair{program, student}, std::pair{twin, other}}) {
        // Chosen by the stored program ID, because findText() would stop at the first of the two
        // equal names. Two rows then mean the header and the one entry of that program.
        w->cboProgram->setCurrentIndex(w->cboProgram->findData(chosen));
        ASSERT_EQ(w->cboProgram->currentText(), QStringLiteral("Term 1"));
        ASSERT_EQ(w->grd->rows(), 2);
        EXPECT_EQ(w->grd->textMatrix(1, 1), QString::number(who));
    }
}

TEST_F(PreEnrolWindow, SearchFindsQuotedNamesInItsColourAndKeepsPreferencesAsTyped)
{
    // Holds characters with a meaning in SQL, dates or markup, to show that the text is stored and
    // displayed exactly as typed.
    const QString typed = QStringLiteral("Sat #1; <b>am</b> & \"early\"");
    const qint32 quoted = addProgram(QStringLiteral("Kids' \"Fun\" Term"));
    AddToPreEnrolList(student, program, typed);
    AddToPreEnrolList(other, program, QStringLiteral("any"));
    AddToPreEnrolList(other, quoted, QStringLiteral("x"));
    frmPreEnrol *w = list();
    ASSERT_EQ(w->grd->rows(), 3);
    EXPECT_EQ(rowTexts(w, 1), (QStringList{"1", QString::number(student), "Amy Ng", typed, "-",
                                           "-", "-"}));
    EXPECT_EQ(w->grd->gridRow(), 1);

    // A part of the surname is enough. The apostrophe would end a quoted SQL text early if it were
    // pasted in as it is.
    w->txtSearch->setText(QStringLiteral("O'Bri"));
    w->cmdSearch->click();
    ASSERT_EQ(w->grd->rows(), 2);
    EXPECT_EQ(w->grd->textMatrix(1, 2), QStringLiteral("Bo O'Brien"));
    // The colour marks rows that come from a search; after Reset the same cell must have lost it.
    EXPECT_EQ(w->grd->cellBackColor(1, 3), frmPreEnrol::searchColour());
    w->cmdReset->click();
    EXPECT_EQ(w->grd->rows(), 3);
    EXPECT_TRUE(w->txtSearch->text().isEmpty());
    EXPECT_NE(w->grd->cellBackColor(1, 3), frmPreEnrol::searchColour());

    w->cboProgram->setCurrentIndex(w->cboProgram->findText(QStringLiteral("Kids' \"Fun\" Term")));
    ASSERT_EQ(w->grd->rows(), 2);
    EXPECT_EQ(w->grd->textMatrix(1, 1), QString::number(other));
    EXPECT_TRUE(script->shown().isEmpty()); // no SQL error
}

// A search finds the last names holding what was typed, character for character: "#",
// "[", "*" and "?" are letters of a name there, never the engine's wildcards.
TEST_F(PreEnrolWindow, SearchTakesEveryCharacterTypedAsPartOfTheName)
{
    const qint32 marked = addStudent(QStringLiteral("Cy"), QStringLiteral("Lane #2 [B] *?"));
    // Read as a pattern, the first surname would match this one: "#" stands for the digit 5, "[B]"
    // for B, "*" for x and "?" for the exclamation mark. A search that treated them as wildcards
    // would find two students instead of one.
    const qint32 lookalike = addStudent(QStringLiteral("Di"), QStringLiteral("Lane 52 B x!"));
    for (const qint32 s : {marked, lookalike})
        AddToPreEnrolList(s, program, QStringLiteral("any"));
    frmPreEnrol *w = list();
    ASSERT_EQ(w->grd->rows(), 3);
    for (const char *typed : {"#2", "[B]", "*?", "Lane #2 [B] *?"}) {
        w->txtSearch->setText(QString::fromLatin1(typed));
        w->cmdSearch->click();
        ASSERT_EQ(w->grd->rows(), 2) << typed;
        EXPECT_EQ(w->grd->textMatrix(1, 1), QString::number(marked)) << typed;
    }
    // Plain text common to both surnames finds both, which shows that the lookalike was missing
    // above because of the special characters and not for another reason.
    w->txtSearch->setText(QStringLiteral("Lane"));
    w->cmdSearch->click();
    EXPECT_EQ(w->grd->rows(), 3);
    EXPECT_TRUE(script->shown().isEmpty()); // no SQL error
}

TEST_F(PreEnrolWindow, EditStripsQuotesAndCancelAsksWithNoAsTheDefault)
{
    AddToPreEnrolList(student, program, QStringLiteral("old"));
    frmPreEnrol *w = list();
    // Asks the database again at each call, so the checks do not rest on what the grid shows.
    const auto stored = [this] {
        return value(QStringLiteral("SELECT Preferences FROM PreEnrol WHERE StudentID = %1")
                         .arg(student))
            .toString();
    };
    script->input(QStringLiteral("Tue \"pm\" Kid's"));
    w->cmdEdit->click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Edit Preferences"));
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Enter Preferences:"));
    EXPECT_EQ(script->shown().last().initial, QStringLiteral("old"));
    EXPECT_EQ(stored(), QStringLiteral("Tue pm Kids"));
    EXPECT_EQ(w->grd->textMatrix(1, 3), QStringLiteral("Tue pm Kids"));
    // Once both quotes are stripped nothing is left, and an empty result leaves the stored
    // preferences as they were.
    script->input(QStringLiteral("\"'"));
    w->cmdEdit->click();
    EXPECT_EQ(stored(), QStringLiteral("Tue pm Kids"));

    script->answer(ui::vbNo);
    w->cmdDelete->click();
    const auto &asked = script->shown().last();
    EXPECT_EQ(asked.title, QStringLiteral("Are you Sure?"));
    EXPECT_EQ(asked.text,
              QStringLiteral("Are you sure you want to take Amy Ng off the pre-enrolment list?"));
    // Button 2 is No, so pressing Enter without reading keeps the student on the list.
    EXPECT_EQ(asked.defaultButton, 2);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM PreEnrol")), 1);
    script->answer(ui::vbYes);
    w->cmdDelete->click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM PreEnrol")), 0);
    EXPECT_EQ(w->grd->rows(), 1);
}

// Preferences longer than their column are refused by the database: the user is told,
// and the list shows what is stored.
TEST_F(PreEnrolWindow, AnEditTooLongForItsColumnIsToldAndChangesNothing)
{
    AddToPreEnrolList(student, program, QStringLiteral("old"));
    frmPreEnrol *w = list();
    // 300 characters against a limit of 255. The input box comes first and the refusal second, so
    // the answers are queued in that order.
    script->input(QString(300, QLatin1Char('x')));
    script->answer(ui::vbOK);
    w->cmdEdit->click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The preferences were not changed: they can be at most 255 "
                             "characters long."));
    EXPECT_EQ(value(QStringLiteral("SELECT Preferences FROM PreEnrol WHERE StudentID = %1")
                        .arg(student))
                  .toString(),
              QStringLiteral("old"));
    EXPECT_EQ(w->grd->textMatrix(1, 3), QStringLiteral("old"));
}

TEST_F(PreEnrolWindow, NarrowingSnapsBackAndOnlyTheNameColumnNarrows)
{
    frmPreEnrol *w = list();
    const int before = w->grd->colWidth(3);
    ovix::test::saveScreenshot(w, QStringLiteral("preenrol-window-wide"));
    // Far narrower than the window allows. Form_Resize is then called directly, so the check does
    // not depend on when the resize event arrives.
    w->resize(300, 500);
    w->Form_Resize();
    EXPECT_EQ(ui::pixelsToTwips(w->width()), 9270);
    // The expected width goes through the same rounding to whole pixels as the real one. At 15
    // twips to a pixel, 1825 is not a whole number of pixels and could not come back unchanged.
    EXPECT_EQ(w->grd->colWidth(2), ui::pixelsToTwips(ui::twipsToPixels(1825)));
    EXPECT_EQ(w->grd->colWidth(3), before);
    // At its narrowest every caption shows whole: the buttons take the widths their
    // captions need.
    EXPECT_EQ(ovix::test::ClippedCaptions(w).join(QLatin1Char('\n')).toStdString(), "");
    ovix::test::saveScreenshot(w, QStringLiteral("preenrol-window"));
}

TEST_F(PreEnrolWindow, TheDefaultProgramIsShownAndAddAndViewReachTheirWindows)
{
    const qint32 term2 = addProgram(QStringLiteral("Term 2"));
    Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultProgramName),
                                         QStringLiteral("Term 2"));
    AddToPreEnrolList(student, term2, QStringLiteral("x"));
    auto *adder = new RecordStandIn(QStringLiteral("frmAddBooking"));
    ui::RegisterWindow(QStringLiteral("frmAddBooking"), [adder] { return adder; });
    QList<QPointer<StudentRecordStandIn>> records;
    // Creates a new record window at each opening and remembers it through a QPointer, which turns
    // null if the window deletes itself. The frmAddBooking factory above hands out the same object
    // each time.
    ui::RegisterWindow(QStringLiteral("frmStudentDetails"), [&records] {
        records << new StudentRecordStandIn;
        return records.last().data();
    });
    frmPreEnrol *w = list();
    // The default is read while the window opens, so it can be cleared straight away. Doing it
    // before the checks keeps the setting from staying behind if the ASSERT below ends the test.
    Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultProgramName), QString());
    EXPECT_EQ(w->cboProgram->currentText(), QStringLiteral("Term 2"));
    EXPECT_EQ(w->grd->rows(), 2);

    w->cmdAdd->click();
    // The ID of the chosen program is handed on, so the booking window starts with Term 2.
    EXPECT_EQ(adder->calls, QStringList{QStringLiteral("LoadUp 4 0 %1  window").arg(term2)});
    w->cmdView->click();
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0]->isVisible());
    EXPECT_EQ(records[0]->calls,
              QStringList{QStringLiteral("LoadUp %1 frmPreEnrol []").arg(student)});
    // TearDown does not clear these two names, and one factory refers to the local list of
    // records, so both must be removed before the test returns.
    for (const char *name : {"frmAddBooking", "frmStudentDetails"})
        ui::RegisterWindow(QString::fromLatin1(name), {});
}

TEST_F(PreEnrolWindow, EnrolIntoClassOpensTheMoveWindowOnTheEntry)
{
    AddToPreEnrolList(student, program, QStringLiteral("mornings"));
    frmPreEnrol *w = list();
    w->cmdMove->click();
    auto *m = qobject_cast<frmMoveStudent *>(ui::Forms::find(QStringLiteral("frmMoveStudent")));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->preEnrolMode());
    EXPECT_EQ(m->lblStudentName->text(),
              QStringLiteral("Amy Ng  (currently pre-enrolled for Term 1)"));
    // Monday has room, so Finish asks nothing and the single OK answers its success message.
    m->grd->setGridRow(rowOfClass(m->grd, monday));
    script->answer(ui::vbOK);
    m->cmdNext_Click();
    flush();
    EXPECT_EQ(w->grd->rows(), 1); // reloaded without the entry
    // The preferences from the waiting list are carried over as the notes of the new booking.
    EXPECT_EQ(column(newestBooking(), "Notes"), QStringLiteral("mornings"));
}

} // namespace

#include "move_windows_test.moc"
