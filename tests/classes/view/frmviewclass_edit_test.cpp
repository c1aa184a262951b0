/*
 * Exercises the class window's edit side: who may edit, what a new class starts with, how prices,
 * dates and notes are saved, and what the user is asked on the way. The fixture registers the
 * window by name and sets up a program and an instructor; a test then opens a view on a class,
 * writes into its public widgets and calls its event handlers directly, as a click would. Expected
 * answers are queued on the dialog script before the call that raises the box, and the titles and
 * texts shown are compared afterwards. Results are read back from the data file with SQL, so a
 * check covers what was stored as well as what the window displays. A second desk is played by
 * writing to the file after the view has loaded the class.
 */
#include "timetable/classes.h"
#include "core/dbtransaction.h"
#include "classviewfixture.h"

#include "access/permissions.h"
#include "classes/view/frmviewclass.h"
#include "classes/view/register.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/timetablelookups.h"
#include "datafile/templatedatafile.h"
#include "platform/jet/connection.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/colorsquare.h"
#include "platform/ui/comboitemdata.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/tag.h"
#include "platform/ui/timer.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "reports/documents/classreports.h"
#include "reports/documents/statements.h"
#include "reports/forms/frmrptconfslip.h"
#include "reports/forms/register.h"
#include "reports/viewer/frmreportviewer.h"
#include "support/restore.h"
#include "support/screenshot.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QDate>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>

// Stands in for the windows the class view opens by name: records each call.
class ClassEditStandIn : public ui::Form
{
    Q_OBJECT
public:
    explicit ClassEditStandIn(const QString &name) { setObjectName(name); setMdiChild(false); }
    // Invokable because the class view reaches these windows by name. Mode and extra are joined by
    // one space, so an empty extra leaves a trailing blank: "LoadUp Edit Class Notes " is the
    // exact text a test expects.
    Q_INVOKABLE void LoadUp(ui::Form *, const QString &mode, const QString &extra)
    {
        calls << QStringLiteral("LoadUp %1 %2").arg(mode, extra);
    }
    // The overload with a single key, as the booking window is opened: booking 7 is recorded as
    // "LoadUp 7".
    Q_INVOKABLE void LoadUp(qint32 id) { calls << QStringLiteral("LoadUp %1").arg(id); }
    // Grows in call order until a test clears it, so comparing the whole list also proves that no
    // further call was made.
    QStringList calls;
};

namespace {

// Titles come in the order the boxes appeared since the script was made. Comparing the whole list
// therefore checks the number and the order of the boxes too.
QStringList editTitles(const ui::DialogScript &script)
{
    QStringList out;
    for (const ui::ShownDialog &d : script.shown())
        out << d.title;
    return out;
}

// The page the report viewer shows and owns.
QString shownReport()
{
    auto *viewer =
        qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    // A missing viewer or file comes back as readable text instead of a crash, and the failing
    // check that prints the page then shows which of the two it was.
    if (!viewer)
        return QStringLiteral("(no viewer)");
    QFile file(viewer->TempFile());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no file)");
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Fixture for a class window in edit mode. It adds its own state on top of the base fixture: a
// program, an instructor, and the global user, date format and window registrations, which
// TearDown puts back or empties.
class ClassEditTest : public ClassViewTest
{
protected:
    // The class's enrolled bookings carry what it makes them owe up front, as booked.
    void chargeAsBooked(qint32 classId)
    {
        // The settlement runs inside a transaction and counts only once committed; without the
        // commit the bookings would carry no charge, and a later price change would have nothing
        // to compare with.
        Global::DbTransaction transaction;
        imodClasses::SettleClassesUpFront({classId}, QStringLiteral("Booking"));
        transaction.commit();
    }

protected:
    void SetUp() override
    {
        // The base fixture comes first, because the lines below already add rows to the data file.
        ClassViewTest::SetUp();
        // This name appears in the date question, "Would you like Ovix to change the start date",
        // so the expected texts depend on it.
        Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
        // Day before month: the tests compare box texts such as 10/04/2026, meaning 10 April.
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        Global::LoadCurrentUserRights();
        // Registers the window under the name that open() creates it by. TearDown empties the
        // entry again, so it has to be done for every test.
        classes::RegisterClassViewWindow();
        addIncomeAccount();
        program = addProgram(QStringLiteral("Summer")); // 10 sessions, 2 Feb to 10 Apr 2026
        kim = addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray"));
    }
    void TearDown() override
    {
        // An enabled Save button means edit mode, and closing in edit mode asks whether to save.
        // Disabling it on views a test left open lets them close without a question that no answer
        // is queued for.
        for (ui::Form *f : ui::Forms::all())
            if (auto *v = qobject_cast<frmViewClass *>(f))
                v->cmdSave->setEnabled(false);
        for (const char *name : {"frmViewClass", "frmPassword", "frmBooking", "frmStudentDetails",
                                 "frmRptConfSlip"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        // The report procedures are emptied as well. The invoice test expects its button to be
        // disabled until the statement procedures are registered, and a registration left over
        // from another test would break that.
        for (const QString &p : {mReports::ClassNotesReportName, mReports::AttendanceGridReportName,
                                 QStringLiteral("mReports::ShowInvoiceStatement"),
                                 QStringLiteral("mReports::ShowFamilySchedule")})
            ui::RegisterProcedure(p, {});
        // A test may have signed in as a user without rights. The user is set before the rights
        // are loaded again, since they are loaded for the current user.
        Global::CurrentUserId = QStringLiteral("i");
        Global::LoadCurrentUserRights();
        ClassViewTest::TearDown();
    }
    ClassEditStandIn *standIn(const QString &name)
    {
        auto holder = std::make_shared<QPointer<ClassEditStandIn>>();
        ui::RegisterWindow(name, [name, holder]() -> ui::Form * {
            if (!*holder) {
                *holder = new ClassEditStandIn(name);
                (*holder)->load();
            }
            return holder->data();
        });
        // The cast needs no check because the name was registered just above with a factory that
        // makes nothing else. Loading it at once gives the test its pointer before the class view
        // opens the window.
        return static_cast<ClassEditStandIn *>(ui::LoadWindowByName(name));
    }
    // Opens a class in the order the window is used: shown, mode set, then loaded. Key 0 with mode
    // "Add" starts a new class; the false says that it is not a one-off class.
    frmViewClass *open(qint32 classId, const QString &mode = QStringLiteral("Edit"))
    {
        auto *view = qobject_cast<frmViewClass *>(ui::CreateWindowByName(QStringLiteral("frmViewClass")));
        view->showForm();
        view->setViewClassMode(mode);
        view->LoadOps(classId, false);
        return view;
    }
    // An "Enrolment" class on Mondays at $100 taught by Kim.
    qint32 mondayClass(const QString &mode = QStringLiteral("Enrolment"), int perSession = 0)
    {
        // Other tests rely on these values: the slip prints this class as Monday 4:30 PM, the
        // price tests start from $100, and 10 is the Max read back when a save is dropped.
        const qint32 c = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16,
                                  30, vb::Currency(100), 10, perSession, mode);
        // The link is needed for saving: a class without an instructor is refused with "No
        // Instructor Selected".
        linkInstructor(c, kim);
        return c;
    }
    void signInWithoutRights()
    {
        // The user is no administrator and is given no rights here. Views already open are
        // affected too, as a test opens one first, signs in this way and is then refused on the
        // click.
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                            "('nobody', 'No Rights', '', 0)"));
        Global::CurrentUserId = QStringLiteral("nobody");
        Global::LoadCurrentUserRights();
    }
    QString classValue(qint32 c, const QString &column)
    {
        // The column name goes into the SQL as it is, so a bracketed name such as [Max] works too.
        // The value comes back as text, a cost of 80 as "80".
        return value(QStringLiteral("SELECT %1 FROM Classes WHERE ClassID = %2").arg(column).arg(c))
            .toString();
    }
    qint32 program = 0, kim = 0;
};

// Editing is tried by a user with the right and by one without. The refused click leaves the
// window as it was and hands the request to the password window, which calls Edit_Me by name once
// approved.
TEST_F(ClassEditTest, EditNeedsTheRightAndKeepsTheClassesProgram)
{
    const qint32 c = mondayClass();
    TimetableFakeWindow *search = loadClassSearch(); // showing program 0
    frmViewClass *v = open(c);
    EXPECT_TRUE(v->cmdEdit->isEnabled());
    v->cmdEdit_Click();
    EXPECT_TRUE(v->cmdSave->isEnabled());
    EXPECT_FALSE(v->cmdEdit->isEnabled());
    EXPECT_FALSE(v->txtField[7]->isReadOnly());
    EXPECT_FALSE(v->txtClassNotes->isReadOnly());
    EXPECT_FALSE(v->cmdNotesSave->isEnabled()) << "notes are saved with the class";
    EXPECT_FALSE(v->Command3->isEnabled());
    EXPECT_TRUE(v->cmdProgChange->isEnabled());
    // The class search stands open on program 0. Had the edit taken its program from there, this
    // would not be the key of "Summer".
    EXPECT_EQ(v->ClassProgram(), program);
    EXPECT_EQ(v->txtProgram->text(), QStringLiteral("Summer"));
    Q_UNUSED(search);

    signInWithoutRights();
    // Registered before the click, because the refusal opens the password window by name during
    // cmdEdit_Click.
    ClassEditStandIn *password = standIn(QStringLiteral("frmPassword"));
    frmViewClass *refused = open(c);
    refused->cmdEdit_Click();
    EXPECT_FALSE(refused->cmdSave->isEnabled());
    EXPECT_EQ(password->calls, QStringList({QStringLiteral("LoadUp Edit Class %1").arg(c)}));
    // The approval calls Edit_Me back on the class's window; its notes need their own right.
    password->calls.clear();
    ui::callByName(refused, QStringLiteral("Edit_Me"));
    EXPECT_TRUE(refused->cmdSave->isEnabled());
    // Approving the class edit does not open the notes: they stay read-only and a second request,
    // for the notes, goes to the password window.
    EXPECT_TRUE(refused->txtClassNotes->isReadOnly());
    EXPECT_EQ(password->calls, QStringList({QStringLiteral("LoadUp Edit Class Notes ")}));
}

// A new class is filled from the program, day and pool area chosen in the class search. Four
// programs of the same price, one for each charge mode, show how the mode decides the caption, the
// proposed price and whether the price box is visible.
TEST_F(ClassEditTest, NewClassTakesItsDefaultsFromTheSearchAndTheProgram)
{
    exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Deep End')"));
    const struct
    {
        const char *chargeMode;
        const char *caption;
        const char *price;
        bool priceShown;
    } cases[] = {{"Enrolment", "Program cost:", "200", true},
                 {"Enrolment (discount absence)", "Program cost:", "20", true},
                 {"Attendance", "Cost p/session:", "20", true},
                 {"Payment Plan", "The cost for this program will be", "20", false}};
    // Each program costs 200. "Enrolment" proposes the whole 200, the other three a tenth of it,
    // 20. For "Payment Plan" the 20 is in the box but the box is hidden, which is why text and
    // visibility are checked apart.
    for (const auto &c : cases) {
        const QString name = QStringLiteral("Term ") + QString::fromLatin1(c.chargeMode);
        const qint32 id = addProgram(name, QString::fromLatin1(c.chargeMode), vb::Currency(200));
        TimetableFakeWindow *search = loadClassSearch();
        // The class search's programs keep their keys.
        ui::addComboItem(search->cboProgram, name, id);
        search->cboProgram->setCurrentText(name);
        // The day is added to the list before it is chosen, so that the choice finds an entry. The
        // same goes for the pool area below.
        search->cboDay->addItem(QStringLiteral("Tuesday"));
        search->cboDay->setCurrentText(QStringLiteral("Tuesday"));
        search->cboPoolArea->addItem(QStringLiteral("Deep End"));
        search->cboPoolArea->setCurrentText(QStringLiteral("Deep End"));
        frmViewClass *v = open(0, QStringLiteral("Add"));
        // Unlike a stored class, a new one can be saved at once, without a click on Edit.
        EXPECT_TRUE(v->cmdSave->isEnabled()) << c.chargeMode;
        EXPECT_EQ(v->txtProgram->text(), name);
        EXPECT_EQ(v->txtField[6]->text(), QStringLiteral("0"));
        EXPECT_EQ(v->cboField[4]->currentText(), QStringLiteral("Tuesday"));
        EXPECT_EQ(v->txtDuration->text(), QStringLiteral("30"));
        EXPECT_EQ(v->cboChargeOn->currentText(), QString::fromLatin1(c.chargeMode));
        EXPECT_EQ(v->lblField[7]->text(), QString::fromLatin1(c.caption)) << c.chargeMode;
        EXPECT_EQ(v->txtField[7]->text(), QString::fromLatin1(c.price)) << c.chargeMode;
        EXPECT_EQ(!v->txtField[7]->isHidden(), c.priceShown) << c.chargeMode;
        EXPECT_EQ(v->lblPoolArea->text(), QStringLiteral("Deep End"));
        // The pool area is kept twice: the label shows its name, while field 14 holds its key.
        EXPECT_EQ(v->txtField[14]->text(), QString::number(Global::GetPoolAreaId(QStringLiteral("Deep End"))));
        EXPECT_EQ(v->lblActivity->text(), QStringLiteral("Learn to Swim"));
        // With no instructor chosen, a new class shows instructor 1. The test that saves a new
        // class finds the link row to that same key.
        EXPECT_EQ(v->txtInstructor->text(), Global::GetInstructorName(1));
        EXPECT_EQ(v->txtField[8]->text(), QStringLiteral("02/02/2026"));
        EXPECT_EQ(v->txtField[9]->text(), QStringLiteral("10/04/2026"));
        // Leaves edit mode so that unloading asks nothing; no answer is queued in this test, and
        // the check at its end expects no box from any of the four cases.
        v->cmdSave->setEnabled(false);
        v->unload();
        // Closed as well, so that the next case chooses its program in a newly loaded search
        // window.
        search->unload();
    }
    EXPECT_TRUE(script->shown().isEmpty()) << editTitles(*script).join(", ").toStdString();
}

// A new one-off class prepared while the class search shows a program of each charge
// mode: the one-off form's mode decides the price box, and the price typed is the class's.
TEST_F(ClassEditTest, NewOneOffClassShowsTheProgramPriceWhateverTheSearchShows)
{
    for (const char *mode :
         {"Enrolment", "Attendance", "Enrolment (discount absence)", "Payment Plan"}) {
        SCOPED_TRACE(mode);
        const QString name = QStringLiteral("Term ") + QString::fromLatin1(mode);
        const qint32 id = addProgram(name, QString::fromLatin1(mode), vb::Currency(200));
        TimetableFakeWindow *search = loadClassSearch();
        ui::addComboItem(search->cboProgram, name, id);
        search->cboProgram->setCurrentText(name);
        auto *v = ui::Forms::create<frmViewClass>();
        v->setViewClassMode(QStringLiteral("Add"));
        v->showForm();
        // The one-off form is given the instructor by name and by key, with the date and time of
        // its single session. It sets its own charge mode, whatever program the search has
        // selected.
        v->LoadNewO(QStringLiteral("Kim Ray"), QDate(2026, 3, 10), QTime(18, 30), kim);
        if (QLatin1String(mode) == QLatin1String("Payment Plan"))
            ovix::test::saveScreenshot(v, QStringLiteral("frmViewClass_new_one_off"));
        EXPECT_EQ(v->cboChargeOn->currentText(), QStringLiteral("Enrolment (discount absence)"));
        EXPECT_EQ(v->lblField[7]->text(), QStringLiteral("Program cost:"));
        EXPECT_TRUE(v->txtField[7]->isVisibleTo(v));
        // Compared as an amount and not as text, so the way the box formats zero does not matter.
        EXPECT_EQ(vb::CCur(v->txtField[7]->text()), vb::Currency(0))
            << v->txtField[7]->text().toStdString();

        // The 45 typed must arrive in Cost undivided and with ChargePerSession 0, even when the
        // search shows an "Attendance" program, whose classes are priced by the session.
        v->txtField[7]->setText(QStringLiteral("45"));
        v->cboField[1]->setEditText(QStringLiteral("Private"));
        v->cmdSave_Click();
        EXPECT_FALSE(v->cmdSave->isEnabled());
        // The loop adds one class per mode, so the highest key is the class just saved.
        const qint32 c = value(QStringLiteral("SELECT Max(ClassID) FROM Classes")).toInt();
        EXPECT_EQ(classValue(c, QStringLiteral("Cost")).toDouble(), 45.0);
        EXPECT_EQ(classValue(c, QStringLiteral("ChargePerSession")), QStringLiteral("0"));
        EXPECT_EQ(classValue(c, QStringLiteral("AttendChargeOn")),
                  QStringLiteral("Enrolment (discount absence)"));
        v->unload();
        search->unload();
    }
}

// A new one-off class is captioned with its own weekday, before and after its save.
TEST_F(ClassEditTest, NewOneOffClassIsCaptionedWithItsOwnDay)
{
    auto *v = ui::Forms::create<frmViewClass>();
    v->setViewClassMode(QStringLiteral("Add"));
    v->showForm();
    v->LoadNewO(QStringLiteral("Kim Ray"), QDate(2026, 3, 11), QTime(18, 30), kim);
    // 11 March 2026 is a Wednesday. The level comes last in the caption, so while it is empty the
    // text ends in a blank, and after the save "Private" follows directly.
    const QString caption = QStringLiteral("Viewing Class Details - Wednesday 06:30 PM ");
    EXPECT_EQ(v->caption(), caption);
    // Typed key by key, as a user would, where the other tests set the text in one step.
    QTest::keyClicks(v->cboField[1], QStringLiteral("Private"));
    v->cmdSave_Click();
    ASSERT_FALSE(v->cmdSave->isEnabled());
    v->Form_Activate(); // as the window is come back to
    EXPECT_EQ(v->caption(), caption + QStringLiteral("Private"));
    v->unload();
}

// The boxes a stored class sets run their handling as a click would: Allow Bookings decides
// Add Student, the waiting-list flag the booking status panel, the charge mode the price box;
// the one-off form's own ticks and mode do the same.
TEST_F(ClassEditTest, TheBoxesALoadedClassSetsRunTheirHandling)
{
    // The first two rows are stored classes: ClassActive decides Add Student, and WaitingList 1
    // hides the status panel. The third is stored as inactive on a payment plan but opened as a
    // one-off, and the one-off form's own settings win: price shown, Add Student enabled.
    const struct
    {
        const char *mode;
        int perSession, active, waitingList;
        bool oneOff;
        const char *caption;
        bool priceShown, addStudent, statusPanel;
    } cases[] = {
        {"Attendance", 1, 1, 0, false, "Cost p/session:", true, true, true},
        {"Payment Plan", 0, 0, 1, false, "Program cost:", false, false, false},
        {"Payment Plan", 0, 0, 0, true, "Program cost:", true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << (c.oneOff ? " one-off" : ""));
        const qint32 id = mondayClass(QString::fromLatin1(c.mode), c.perSession);
        exec(QStringLiteral("UPDATE Classes SET ClassActive = %1, WaitingList = %2 WHERE ClassID = %3")
                 .arg(c.active)
                 .arg(c.waitingList)
                 .arg(id));
        // Written out instead of calling open(), which always loads the class as a regular one.
        auto *v = qobject_cast<frmViewClass *>(ui::CreateWindowByName(QStringLiteral("frmViewClass")));
        v->showForm();
        v->setViewClassMode(QStringLiteral("Edit"));
        v->LoadOps(id, c.oneOff);
        EXPECT_EQ(v->lblField[7]->text(), QString::fromLatin1(c.caption));
        // Asks whether the box would be visible if its window were, so the result does not depend
        // on the window being on screen.
        EXPECT_EQ(v->txtField[7]->isVisibleTo(v), c.priceShown);
        EXPECT_EQ(v->cmdAddStudent->isEnabled(), c.addStudent);
        EXPECT_EQ(v->Shape1->isVisibleTo(v), c.statusPanel);
        v->unload();
    }
}

// Covers the helpers around the price, the dates and the group size in edit mode. None of it is
// saved; the checks look at the boxes only.
TEST_F(ClassEditTest, PriceConvertsOncePerKindAndDatesAreSet)
{
    const qint32 c = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30,
                              vb::Currency(150));
    linkInstructor(c, kim);
    frmViewClass *v = open(c);
    v->cmdEdit_Click();
    // Picks a mode, runs the handler as a click would, and returns price and caption joined by a
    // bar, so one comparison covers both.
    auto choose = [v](const char *mode) {
        v->cboChargeOn->setCurrentText(QString::fromLatin1(mode));
        v->cboChargeOn_Click();
        return v->txtField[7]->text() + QLatin1Char('|') + v->lblField[7]->text();
    };
    // 150 over ten sessions is 15.00. Choosing the same mode again must leave it at 15.00 and not
    // divide it to 1.50; going back to an "Enrolment" mode multiplies once, to 150.00.
    EXPECT_EQ(choose("Attendance"), QStringLiteral("$15.00|Cost p/session:"));
    EXPECT_EQ(choose("Attendance"), QStringLiteral("$15.00|Cost p/session:"));
    EXPECT_EQ(choose("Enrolment (discount absence)"), QStringLiteral("$150.00|Program cost:"));
    EXPECT_EQ(choose("Enrolment"), QStringLiteral("$150.00|Program cost:"));
    EXPECT_EQ(choose("Payment Plan"), QStringLiteral("0.00|The cost for this program will be"));
    EXPECT_TRUE(v->txtField[7]->isHidden());

    // "Other" names no weekday, so the dates are those of the whole program, 2 February to 10
    // April.
    v->cboField[4]->setCurrentText(QStringLiteral("Other"));
    v->btnCalCheck_Click();
    EXPECT_EQ(v->txtField[8]->text() + " " + v->txtField[9]->text(),
              QStringLiteral("02/02/2026 10/04/2026"));
    // 10 April 2026 is a Friday, so for a Monday class the last date goes back to 6 April. The
    // first, 2 February, already is a Monday.
    v->cboField[4]->setCurrentText(QStringLiteral("Monday"));
    v->btnCalCheck_Click();
    EXPECT_EQ(v->txtField[8]->text() + " " + v->txtField[9]->text(),
              QStringLiteral("02/02/2026 06/04/2026"));

    // The calendar of the last date writes that date only, and goes away.
    v->btnCal2_Click();
    EXPECT_TRUE(v->cal->isVisible());
    // Both dates share one calendar, and its tag tells which of the two boxes the clicked day is
    // written to.
    EXPECT_EQ(ui::tag(v->cal), QStringLiteral("End Date"));
    v->cal_DateClick(QDate(2026, 3, 30));
    EXPECT_EQ(v->txtField[9]->text(), QStringLiteral("30/03/2026"));
    EXPECT_EQ(v->txtField[8]->text(), QStringLiteral("02/02/2026"));
    EXPECT_FALSE(v->cal->isVisible());
    v->btnCal1_Click();
    // Changing the tab also hides a calendar that is still open with no day picked.
    v->tabs->setCurrentIndex(4);
    EXPECT_FALSE(v->cal->isVisible());

    // A class group's size is proposed in edit mode.
    exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES ('Squad', 0, 12)"));
    v->cboField[1]->setEditText(QStringLiteral("Squad"));
    v->cboField_LostFocus(1);
    // Leaving the level box with the name of a class group in it copies the group's MaxInClass,
    // 12, into the class size.
    EXPECT_EQ(v->txtField[6]->text(), QStringLiteral("12"));
}

// A save the file refuses (another workstation holds its lock past the wait) is told in
// the engine's words, writes nothing and keeps the window editing.
TEST_F(ClassEditTest, ASaveRefusedByAnotherWorkstationsLockIsTold)
{
    ovix::test::Restore restore;
    // Shortens the time the save waits for the lock, so that the refusal comes quickly.
    ovix::test::ShortenLockWait(restore, dataFile);

    const qint32 c = addClass(program);
    linkInstructor(c, kim);
    frmViewClass *v = open(c);
    v->cmdEdit_Click();
    v->cboField[1]->setEditText(QStringLiteral("Changed"));
    // A second connection to the same file plays the other workstation. Its transaction stays open
    // across the save, which is what makes the save fail.
    jet::Connection other(jet::connectionStringFor(dataFile));
    other.open();
    other.beginTrans();
    script->answer(ui::vbOK);
    v->cmdSave_Click();
    // Released before the checks below, which read the class from the same file.
    other.rollbackTrans();
    EXPECT_EQ(editTitles(*script), QStringList({"Something went wrong while saving the class"}));
    EXPECT_TRUE(script->shown().last().text.contains(
        "(Could not update; currently locked by another user.)"))
        << qPrintable(script->shown().last().text);
    EXPECT_TRUE(v->cmdSave->isEnabled());
    EXPECT_EQ(classValue(c, QStringLiteral("Description")), QStringLiteral("Level 1"));
}

// The level typed or pasted takes no more than its column (Classes.Description, 50
// characters): the save stores what the box shows.
TEST_F(ClassEditTest, TheLevelTakesNoMoreThanItsColumn)
{
    const qint32 c = addClass(program);
    linkInstructor(c, kim);
    frmViewClass *v = open(c);
    v->cmdEdit_Click();
    // 300 characters are offered and 50 remain. The cut is made in the box, before saving, so the
    // user sees what will be stored and the save has nothing to report.
    v->cboField[1]->setEditText(QString(300, QLatin1Char('L')));
    EXPECT_EQ(v->cboField[1]->currentText(), QString(50, QLatin1Char('L')));
    v->cmdSave_Click();
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_EQ(classValue(c, QStringLiteral("Description")), QString(50, QLatin1Char('L')));
}

// The class meets on Monday and Wednesday. One window goes through the answers No, Cancel and Yes
// to the date question, then through a check that refuses the save, and Save being enabled or not
// tells whether edit mode was left.
TEST_F(ClassEditTest, SaveRefusesAndAsksAboutDates)
{
    const qint32 c = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Mon/Wed"));
    linkInstructor(c, kim);
    frmViewClass *v = open(c);
    v->cmdEdit_Click();
    // Tuesday start, Wednesday end: only the start is asked about; No keeps it.
    v->txtField[8]->setText(QStringLiteral("3/02/2026"));
    v->txtField[9]->setText(QStringLiteral("8/04/2026"));
    v->txtDuration->clear();
    // Answers are used in the order queued: OK for the blank duration, then No for the start date.
    // The save goes on after both.
    script->answer(ui::vbOK).answer(ui::vbNo);
    v->cmdSave_Click();
    EXPECT_EQ(editTitles(*script), QStringList({"Blank Duration", "Dates Need Adjustment"}));
    EXPECT_EQ(script->shown().value(1).text,
              QStringLiteral("The start date for the class does not fall on a Mon/Wed. Would you "
                             "like Ovix to change the start date to 02/02/2026?"));
    EXPECT_FALSE(v->cmdSave->isEnabled());
    // 3 February, a Tuesday, is stored because the answer was No, although 2 February was offered.
    EXPECT_EQ(vb::CDate(value(QStringLiteral("SELECT StartDate FROM Classes WHERE ClassID = %1").arg(c))).date(),
              QDate(2026, 2, 3));
    // The cleared duration was not stored as empty: the class has 30 minutes after the save.
    EXPECT_EQ(classValue(c, QStringLiteral("DurationMins")), QStringLiteral("30"));

    // Both dates off and Cancel: nothing saved, edit mode stays.
    v->cmdEdit_Click();
    v->txtField[8]->setText(QStringLiteral("4/02/2026"));
    v->txtField[9]->setText(QStringLiteral("9/04/2026"));
    v->cboField[1]->setEditText(QStringLiteral("Changed"));
    script->answer(ui::vbCancel);
    v->cmdSave_Click();
    EXPECT_TRUE(v->cmdSave->isEnabled());
    EXPECT_EQ(classValue(c, QStringLiteral("Description")), QStringLiteral("Level 1"));
    // Yes moves both.
    script->answer(ui::vbYes);
    v->cmdSave_Click();
    EXPECT_FALSE(v->cmdSave->isEnabled());
    EXPECT_EQ(v->txtField[8]->text() + " " + v->txtField[9]->text(),
              QStringLiteral("02/02/2026 08/04/2026"));
    // Every queued answer has been used, so each expected question was really asked.
    EXPECT_EQ(script->pending(), 0);

    // A refused check shows its box only and keeps edit mode.
    v->cmdEdit_Click();
    v->txtField[5]->setText(QString());
    // The script keeps the boxes of the whole test, so the refusal is counted from here: exactly
    // one more.
    const int shown = int(script->shown().size());
    script->answer(ui::vbOK);
    v->cmdSave_Click();
    EXPECT_EQ(script->shown().size(), shown + 1);
    EXPECT_EQ(script->shown().last().text, QStringLiteral("You must enter a time for this class"));
    EXPECT_TRUE(v->cmdSave->isEnabled());
}

// Follows one class from its first save through a second edit, a separate save of its notes and
// its printed notes, to its deletion behind the window's back. The texts hold quotes, a semicolon,
// a hash and markup, which have to pass through both SQL and HTML unchanged in meaning.
TEST_F(ClassEditTest, NewClassIsSavedOnceAndKeepsItsId)
{
    TimetableFakeWindow *search = loadClassSearch();
    // A second "Summer" is the one chosen: the class goes to it, by its key.
    const qint32 twin = addProgram(QStringLiteral("Summer"));
    ui::addComboItem(search->cboProgram, QStringLiteral("Summer"), program);
    ui::addComboItem(search->cboProgram, QStringLiteral("Summer"), twin);
    // Chosen by position, since both entries read "Summer" and a choice by text could not tell
    // them apart. Only the entry's key leads to the second program.
    search->cboProgram->setCurrentIndex(search->cboProgram->count() - 1);
    frmViewClass *v = open(0, QStringLiteral("Add"));
    v->cboField[1]->setEditText(QStringLiteral("Tom's \"Sharks\"; #1 <b>"));
    v->cboField[4]->setCurrentText(QStringLiteral("Monday"));
    v->txtField[5]->setText(QStringLiteral("16:30"));
    v->txtClassNotes->setPlainText(QStringLiteral("Line 1\nIt's #2; <b>x</b>"));
    // Notes of an unsaved class wait for the class.
    script->answer(ui::vbOK);
    // The class has no key yet, so its notes have no row to go to. The window says so, keeps the
    // notes editable and adds no class.
    v->cmdNotesSave_Click();
    EXPECT_EQ(editTitles(*script), QStringList({"I'm not ready yet"}));
    EXPECT_FALSE(v->txtClassNotes->isReadOnly());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 0);

    // The program's end, 10 April, is a Friday. 6 April is a Monday like the class, so the save
    // asks nothing about dates and no answer needs to be queued.
    v->txtField[9]->setText(QStringLiteral("6/04/2026"));
    v->cmdSave_Click();
    EXPECT_EQ(script->pending(), 0);
    // Exactly one row must exist before its key is read below without a condition.
    ASSERT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 1);
    const qint32 c = value(QStringLiteral("SELECT ClassID FROM Classes")).toInt();
    EXPECT_EQ(v->txtField[0]->text(), QString::number(c));
    // The save empties the mode and puts the new key into field 0, which turns the window into the
    // view of a stored class. The next save then updates that row instead of adding another.
    EXPECT_EQ(v->viewClassMode(), QString());
    EXPECT_TRUE(v->cmdEdit->isEnabled());
    EXPECT_TRUE(v->txtClassNotes->isReadOnly());
    EXPECT_EQ(classValue(c, QStringLiteral("Description")), QStringLiteral("Tom's \"Sharks\"; #1 <b>"));
    EXPECT_EQ(classValue(c, QStringLiteral("Notes")), QStringLiteral("Line 1\nIt's #2; <b>x</b>"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1 AND InstructorID = 1").arg(c)), 1);
    // The key of the second "Summer" shows that the program was stored by its key and not looked
    // up again by name.
    EXPECT_EQ(classValue(c, QStringLiteral("ProgramID")).toInt(), twin);

    // Edited again (with the right), saved again: the same row.
    v->cmdEdit_Click();
    v->txtField[6]->setText(QStringLiteral("6"));
    v->cmdSave_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 1);
    EXPECT_EQ(classValue(c, QStringLiteral("[Max]")), QStringLiteral("6"));
    ovix::test::saveScreenshot(v, QStringLiteral("frmViewClass-saved"));

    // Notes saved on their own, as typed; the document prints the stored notes, escaped.
    v->cmdNotesEdit_Click();
    v->txtClassNotes->setPlainText(QStringLiteral("\"Quoted\"\r\n<b>not bold</b> & #3;"));
    v->cmdNotesSave_Click();
    EXPECT_TRUE(v->txtClassNotes->isReadOnly());
    // The line end typed as CR LF is stored as a bare LF, as the text box hands it over.
    EXPECT_EQ(classValue(c, QStringLiteral("Notes")), QStringLiteral("\"Quoted\"\n<b>not bold</b> & #3;"));
    mReports::ShowClassNotesReport(c);
    const QString html = shownReport();
    // The stored line break becomes a br tag, while the markup, quotes and ampersand typed by the
    // user are escaped and print as plain characters.
    EXPECT_TRUE(html.contains(QStringLiteral("\r\n&quot;Quoted&quot;<br>&lt;b&gt;not bold&lt;/b&gt; &amp; #3;\r\n")))
        << html.toStdString();
    // Both ways of writing the apostrophe are correct HTML, so either is accepted.
    EXPECT_TRUE(html.contains(QStringLiteral("Tom&#x27;s &quot;Sharks&quot;; #1 &lt;b&gt;")) ||
                html.contains(QStringLiteral("Tom's &quot;Sharks&quot;; #1 &lt;b&gt;")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("04:30 PM")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Program: </b>Summer<br>")));

    // A class gone from the file: Save Notes says so and stays editable.
    exec(QStringLiteral("DELETE FROM Classes WHERE ClassID = %1").arg(c));
    v->cmdNotesEdit_Click();
    script->answer(ui::vbOK);
    v->cmdNotesSave_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_FALSE(v->txtClassNotes->isReadOnly());
}

// The price changed on another workstation while the class view shows the old one ($100
// to $80). A save of another change asks nothing and keeps $80, and the students are
// asked about no difference. A price typed here too is asked about by name: Yes writes it
// and asks to charge the difference from the price the file held; No shows the class as
// it is now and writes nothing.
// The class view writes the instructor links the user changed, over those stored now: an
// instructor linked on another workstation while only Max was typed here stays, and shows
// once saved, so that the next save keeps it too.
TEST_F(ClassEditTest, AnInstructorLinkedElsewhereStaysThroughASave)
{
    const qint32 id = mondayClass();
    const qint32 lee = addInstructor(QStringLiteral("Lee"), QStringLiteral("Ong"));
    frmViewClass *v = open(id);
    v->cmdEdit_Click();
    v->txtField[6]->setText(QStringLiteral("12"));
    // Added after the view loaded its instructors, so the window does not know of Lee when it
    // saves.
    execElsewhere(
        QStringLiteral("INSERT INTO InstructorLink (InstructorID, ClassID) VALUES (%1, %2)")
            .arg(lee)
            .arg(id));
    v->cmdSave_Click();
    const QString links = QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1").arg(id);
    EXPECT_EQ(classValue(id, QStringLiteral("Max")), QStringLiteral("12"));
    EXPECT_EQ(count(links), 2);
    EXPECT_TRUE(v->classInstructors().contains(lee));
    // Nothing is changed this time. Had the first save left Lee out of the window's list, this
    // second one could drop the link.
    v->cmdEdit_Click();
    v->cmdSave_Click();
    EXPECT_EQ(count(links), 2);
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(ClassEditTest, APriceResetElsewhereIsNeverUndoneInSilence)
{
    // Left alone, the price stays at the other desk's 80 and the typed Max of 12 is saved. With
    // 120 typed, Yes stores both values, while No drops the whole save, so that Max stays 10 as
    // well.
    const struct
    {
        const char *cost; // typed; none: the price left alone
        int answer;       // to the question of the change; 0: none asked
        const char *costAfter, *maxAfter;
        QStringList titles;
    } cases[] = {
        {nullptr, 0, "80", "12", {}},
        {"$120.00", ui::vbYes, "120", "12", {"Changed on Another Workstation", "Price Change"}},
        {"$120.00", ui::vbNo, "80", "10", {"Changed on Another Workstation"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cost ? c.cost : "price left alone");
        SCOPED_TRACE(c.answer);
        const qint32 id = mondayClass();
        addBooking(id, addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")),
                   QStringLiteral("Confirmed"));
        frmViewClass *v = open(id);
        v->cmdEdit_Click();
        v->txtField[6]->setText(QStringLiteral("12"));
        if (c.cost)
            v->txtField[7]->setText(QString::fromLatin1(c.cost));
        // Written after the view has loaded the class, so the window still shows $100 when it
        // saves.
        execElsewhere(QStringLiteral("UPDATE Classes SET Cost = 80 WHERE ClassID = %1").arg(id));
        if (c.answer)
            script->answer(c.answer);
        // Yes leads on to a second question, about charging the students. It is answered No, as
        // only its text matters here.
        if (c.answer == ui::vbYes)
            script->answer(ui::vbNo); // the charge of the difference
        v->cmdSave_Click();
        EXPECT_EQ(editTitles(*script), c.titles);
        EXPECT_EQ(classValue(id, QStringLiteral("Cost")), QString::fromLatin1(c.costAfter));
        EXPECT_EQ(classValue(id, QStringLiteral("Max")), QString::fromLatin1(c.maxAfter));
        if (c.answer) {
            ASSERT_FALSE(script->shown().isEmpty());
            EXPECT_TRUE(script->shown().first().text.contains(
                QStringLiteral("Program cost was changed on another workstation to \"80\".")))
                << script->shown().first().text.toStdString();
        }
        // The difference is taken from the 80 now in the file: 120 less 80 is $40.00, not the
        // $20.00 that the window's old price of 100 would give.
        if (c.answer == ui::vbYes)
            EXPECT_EQ(script->shown().last().text,
                      QStringLiteral("The cost of this class has increased by $40.00.\r\nDo you "
                                     "want to charge all students enrolled an additional $40.00?"));
        // After No the window shows the price as stored now, so the typed $120.00 is gone.
        if (c.answer == ui::vbNo)
            EXPECT_EQ(v->txtField[7]->text(), QStringLiteral("$80.00"));
        v->cmdSave->setEnabled(false);
        v->unload();
        // The old script is destroyed before the new one is built; a plain assignment would have
        // both alive for a moment.
        script.reset(); // each case counts its own boxes
        script = std::make_unique<ui::DialogScript>();
    }
}

// Another workstation resets the class's charge mode while the window shows the old one:
// its Refresh lists the other desk's booking, and a save that typed only the class size
// keeps the mode, the price and its basis as the other desk left them.
TEST_F(ClassEditTest, AChargeModeResetElsewhereOutlivesTheWindowsRefreshAndSave)
{
    const qint32 id = mondayClass();
    frmViewClass *v = open(id);
    // Makes sure the window shows the old mode, since the test means nothing otherwise.
    ASSERT_EQ(v->cboChargeOn->currentText(), QStringLiteral("Enrolment"));
    execElsewhere(QStringLiteral("UPDATE Classes SET AttendChargeOn = 'Attendance', "
                                 "ChargePerSession = 1, Cost = 10 WHERE ClassID = %1")
                      .arg(id));
    execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Owing, Status) "
                                 "VALUES (%1, %2, 0, 'Confirmed')")
                      .arg(addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")))
                      .arg(id));
    v->cmdRefS_Click();
    // The header and the booking added elsewhere.
    EXPECT_EQ(v->grd->rows(), 2);
    v->cmdEdit_Click();
    v->txtField[6]->setText(QStringLiteral("12"));
    v->cmdSave_Click();
    EXPECT_FALSE(v->cmdSave->isEnabled()) << editTitles(*script).join(", ").toStdString();
    EXPECT_EQ(classValue(id, QStringLiteral("Max")), QStringLiteral("12"));
    EXPECT_EQ(classValue(id, QStringLiteral("AttendChargeOn")), QStringLiteral("Attendance"));
    EXPECT_EQ(classValue(id, QStringLiteral("ChargePerSession")), QStringLiteral("1"));
    EXPECT_EQ(classValue(id, QStringLiteral("Cost")), QStringLiteral("10"));
}

// A price the box shows rounded ($8.33 for 100 over 12 sessions) and notes kept with CR LF
// line ends: a save that typed only the class size keeps both as stored and asks nothing
// about the price; the enrolled student is charged nothing.
TEST_F(ClassEditTest, APriceTheBoxShowsRoundedIsKeptAndAsksNothing)
{
    const qint32 id = mondayClass(QStringLiteral("Attendance"), 1);
    addBooking(id, addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")),
               QStringLiteral("Confirmed"));
    // Chr(13) and Chr(10) put a real CR LF into the stored notes, which a plain text box would
    // hand back as LF alone.
    exec(QStringLiteral("UPDATE Classes SET Cost = 8.3333, Notes = 'Line 1' & Chr(13) & Chr(10) "
                        "& 'Line 2' WHERE ClassID = %1")
             .arg(id));
    // Counted before the save and compared after it, so a charge or credit of any amount would be
    // noticed.
    const int payments = count(QStringLiteral("SELECT * FROM Payments"));
    frmViewClass *v = open(id);
    EXPECT_EQ(v->txtField[7]->text(), QStringLiteral("$8.33"));
    v->cmdEdit_Click();
    v->txtField[6]->setText(QStringLiteral("12"));
    v->cmdSave_Click();
    EXPECT_EQ(editTitles(*script), QStringList());
    // Writing the box's $8.33 back would have lost the further decimals and looked like a price
    // change. An untouched box therefore leaves the stored value alone.
    EXPECT_EQ(classValue(id, QStringLiteral("Cost")).toStdString(), "8.3333");
    EXPECT_EQ(classValue(id, QStringLiteral("Max")).toStdString(), "12");
    EXPECT_EQ(classValue(id, QStringLiteral("Notes")).toStdString(), "Line 1\r\nLine 2");
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), payments);
}

// One class goes through a rise, an unchanged save, a cut, a change to attendance and one to a
// payment plan. The boxes add up over the whole test, so a count that stays the same means that
// nothing was asked.
TEST_F(ClassEditTest, PriceChangeChargesTheEnrolledStudents)
{
    const qint32 c = mondayClass();
    const qint32 s1 = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 s2 = addStudent(QStringLiteral("Bob"), QStringLiteral("May"));
    const qint32 s3 = addStudent(QStringLiteral("Cy"), QStringLiteral("Wu"));
    addBooking(c, s1, QStringLiteral("Confirmed"));
    addBooking(c, s2, QStringLiteral("Tentative"));
    addBooking(c, s3, QStringLiteral("Waiting"));
    // Gives the bookings their starting charge of $100, against which the later differences are
    // worked out.
    chargeAsBooked(c);
    // Counts the charge rows of one exact amount. Each step below produces an amount of its own,
    // so the steps do not disturb each other's counts.
    auto rowsOf = [this](const char *amount) {
        return count(QStringLiteral("SELECT * FROM Payments WHERE ChargeAmount = %1").arg(QString::fromLatin1(amount)));
    };
    frmViewClass *v = open(c);
    v->cmdEdit_Click();
    v->txtField[7]->setText(QStringLiteral("$120.00"));
    script->answer(ui::vbYes);
    v->cmdSave_Click();
    EXPECT_EQ(editTitles(*script), QStringList({"Price Change"}));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The cost of this class has increased by $20.00.\r\nDo you want to "
                             "charge all students enrolled an additional $20.00?"));
    // Two rows for three bookings: Confirmed and Tentative are charged the extra 20, Waiting is
    // not.
    EXPECT_EQ(rowsOf("20"), 2);

    // Saved again unchanged: no question.
    v->cmdEdit_Click();
    v->cmdSave_Click();
    EXPECT_EQ(script->shown().size(), 1);

    // Down by $15.50, credited.
    v->cmdEdit_Click();
    // From 120.00 down to 104.50 is 15.50, booked as a negative charge for the same two students.
    v->txtField[7]->setText(QStringLiteral("104.50"));
    script->answer(ui::vbYes);
    v->cmdSave_Click();
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("The cost of this class has decreased by $15.50.")));
    EXPECT_EQ(rowsOf("-15.5"), 2);

    // Charged by attendance at $10.45 a session (the same price on ten Mondays): the
    // enrolments owe nothing up front now, so what they were charged is offered back.
    v->cmdEdit_Click();
    v->cboChargeOn->setCurrentText(QStringLiteral("Attendance"));
    v->cboChargeOn_Click();
    EXPECT_EQ(v->txtField[7]->text(), QStringLiteral("$10.45"));
    script->answer(ui::vbYes);
    v->cmdSave_Click();
    EXPECT_EQ(script->shown().size(), 3);
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("The cost of this class has decreased by $104.50.")));
    // 100 as booked, plus 20, less 15.50 makes 104.50 for each enrolled student, and that whole
    // sum is credited.
    EXPECT_EQ(rowsOf("-104.5"), 2);
    EXPECT_EQ(classValue(c, QStringLiteral("ChargePerSession")), QStringLiteral("1"));

    // A payment plan asks nothing; nor does a class without enrolments.
    v->cmdEdit_Click();
    v->cboChargeOn->setCurrentText(QStringLiteral("Payment Plan"));
    v->cboChargeOn_Click();
    v->cmdSave_Click();
    EXPECT_EQ(script->shown().size(), 3);
    const qint32 empty = mondayClass();
    frmViewClass *w = open(empty);
    w->cmdEdit_Click();
    // Tripled from 100, but with no booking there is nobody to charge, so the price is stored
    // without a question.
    w->txtField[7]->setText(QStringLiteral("300"));
    w->cmdSave_Click();
    EXPECT_EQ(script->shown().size(), 3);
    EXPECT_EQ(classValue(empty, QStringLiteral("Cost")).toDouble(), 300.0);
}

// A class priced per session in an "Enrolment" mode meets twice as often on a new day
// pattern: its enrolments owe twice its sessions' price up front, and are asked about it.
TEST_F(ClassEditTest, ANewDayPatternMovesWhatAPriceOfOneSessionChargesUpFront)
{
    const qint32 c = mondayClass(QStringLiteral("Enrolment"), 1);
    addBooking(c, addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")),
               QStringLiteral("Confirmed"));
    chargeAsBooked(c);
    // Read from the program instead of written as a number, so the expected sums follow the
    // program's length.
    const int sessions =
        value(QStringLiteral("SELECT Sessions FROM Programs WHERE ProgramID = %1").arg(program))
            .toInt();
    frmViewClass *v = open(c);
    v->cmdEdit_Click();
    v->cboField[4]->setCurrentText(QStringLiteral("Mon/Wed"));
    // On the new pattern the stored dates are questioned first and the price second, so the
    // answers are queued in that order.
    script->answer(ui::vbNo);  // the dates stay
    script->answer(ui::vbYes); // charged
    v->cmdSave_Click();
    EXPECT_EQ(editTitles(*script), QStringList({"Dates Need Adjustment", "Price Change"}));
    // On Mondays the class owes 100 for each session of the program, on Mon/Wed twice that, so the
    // increase equals the first charge: with 10 sessions, $1,000.00. The L in the placeholder adds
    // the thousands separator.
    const QString more = QStringLiteral("$%L1.00").arg(100 * sessions);
    EXPECT_EQ(
        script->shown().last().text,
        QStringLiteral("The cost of this class has increased by ") + more +
            QStringLiteral(".\r\nDo you want to charge all students enrolled an additional ") +
            more + QLatin1Char('?'));
    EXPECT_EQ(classValue(c, QStringLiteral("ChargePerSession")), QStringLiteral("1"));
    EXPECT_EQ(
        count(QStringLiteral("SELECT * FROM Payments WHERE ChargeAmount = %1").arg(100 * sessions)),
        2); // as booked, then the new pattern's
}

// The class is added without a link on purpose. It opens, shows "(none)" and can be edited, but
// the save is refused and edit mode stays.
TEST_F(ClassEditTest, ClassWithoutInstructorLinksMustChooseOne)
{
    const qint32 c = addClass(program);
    frmViewClass *v = open(c);
    EXPECT_EQ(v->txtInstructor->text(), QStringLiteral("(none)"));
    v->cmdEdit_Click();
    script->answer(ui::vbOK);
    v->cmdSave_Click();
    EXPECT_EQ(editTitles(*script), QStringList({"No Instructor Selected"}));
    EXPECT_TRUE(v->cmdSave->isEnabled());
}

// Closing a class that is only being viewed asks nothing. In edit mode Cancel stays, No drops the
// changes and Yes saves first, and a save that is refused keeps the window open.
TEST_F(ClassEditTest, ClosingAsksInEditModeOnly)
{
    const qint32 c = mondayClass();
    frmViewClass *viewing = open(c);
    viewing->unload();
    EXPECT_TRUE(script->shown().isEmpty());

    // The cases share one class, so the one that really saves has to come last; the earlier ones
    // still expect "Level 1" in the file.
    const struct
    {
        int answer;
        bool valid;
        bool staysOpen;
        const char *savedLevel;
    } cases[] = {{ui::vbCancel, true, true, "Level 1"},
                 {ui::vbNo, true, false, "Level 1"},
                 {ui::vbYes, false, true, "Level 1"},
                 {ui::vbYes, true, false, "Saved"}};
    for (const auto &k : cases) {
        // A QPointer turns null when the window is deleted, which is how the test tells a closed
        // window from one that stayed.
        QPointer<frmViewClass> v = open(c);
        v->cmdEdit_Click();
        v->cboField[1]->setEditText(QStringLiteral("Saved"));
        // A class size that is no number makes the save refuse.
        if (!k.valid)
            v->txtField[6]->setText(QStringLiteral("many"));
        script->answer(k.answer);
        if (k.answer == ui::vbYes && !k.valid)
            script->answer(ui::vbOK);
        v->unload();
        flush();
        // The question is normally the last box. When Yes meets the invalid size, the refusal
        // follows it, so the question is the last but one.
        EXPECT_EQ(script->shown().value(int(script->shown().size()) - (k.answer == ui::vbYes && !k.valid ? 2 : 1)).text,
                  QStringLiteral("Do you want to save changes to Class #%1's data?").arg(c));
        EXPECT_EQ(!v.isNull(), k.staysOpen) << k.answer << k.valid;
        if (v) {
            EXPECT_EQ(v->cboField[1]->currentText(), QStringLiteral("Saved"));
            v->cmdSave->setEnabled(false);
            v->unload();
        }
        EXPECT_EQ(classValue(c, QStringLiteral("Description")), QString::fromLatin1(k.savedLevel));
    }
    EXPECT_EQ(script->pending(), 0);
}

// Checks what happens around editing in one window: the reload by timer, the tabs, the double
// click on a booking, and leaving the time box.
TEST_F(ClassEditTest, TimerTabsAndBookingsOfTheFrame)
{
    const qint32 c = mondayClass();
    frmViewClass *v = open(c);
    EXPECT_EQ(v->Timer1->interval(), 60000);
    const qint32 s = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 b = addBooking(c, s);
    v->cmdEdit_Click();
    // The signal is emitted directly, so the test need not wait for the interval. The booking was
    // added after the window opened, so a reload would show as a second row.
    emit v->Timer1->timer();
    EXPECT_EQ(v->grd->rows(), 1) << "no reload in edit mode";
    v->cmdSave_Click();
    emit v->Timer1->timer();
    EXPECT_EQ(v->grd->rows(), 2);

    // The attendance grid is filled on its first showing only.
    v->tabs->setCurrentIndex(3);
    EXPECT_EQ(ui::tag(v->agrd), QStringLiteral("Loaded"));
    EXPECT_EQ(v->agrd->rows(), 3); // header, Ann, the hidden grey row
    EXPECT_FALSE(v->Shape1->isHidden());
    // A second enrolled student would make a fourth row if the grid were filled again. It keeps
    // three, since its tag already says "Loaded".
    addBooking(c, addStudent(QStringLiteral("Bo"), QStringLiteral("Ng")));
    v->tabs->setCurrentIndex(1);
    EXPECT_TRUE(v->Shape1->isHidden());
    v->tabs->setCurrentIndex(3);
    EXPECT_EQ(v->agrd->rows(), 3);
    // A class not yet saved has no attendance to list. Its grid keeps the header only and is not
    // marked as loaded.
    frmViewClass *fresh = open(0, QStringLiteral("Add"));
    fresh->tabs->setCurrentIndex(3);
    EXPECT_EQ(fresh->agrd->rows(), 1);
    EXPECT_NE(ui::tag(fresh->agrd), QStringLiteral("Loaded"));

    // Double clicks open a booking window per row, none on the header.
    ClassEditStandIn *booking = standIn(QStringLiteral("frmBooking"));
    // Row 0 is the header, which stands for no booking, so the double click must open nothing.
    v->grd->setGridRow(0);
    v->grd_DblClick();
    EXPECT_TRUE(booking->calls.isEmpty());
    v->grd->setGridRow(1);
    v->grd_DblClick();
    EXPECT_EQ(booking->calls, QStringList({QStringLiteral("LoadUp %1").arg(b)}));

    // Edit Student without the right goes to the authorisation window.
    signInWithoutRights();
    ClassEditStandIn *password = standIn(QStringLiteral("frmPassword"));
    v->grd->setRowSel(1);
    v->Command2_Click();
    EXPECT_EQ(password->calls, QStringList({QStringLiteral("LoadUp Class Edit Student %1").arg(s)}));

    // A time that is none asks; No clears it.
    v->txtField[5]->setText(QStringLiteral("abc"));
    script->answer(ui::vbNo);
    // Text that is no time raises a question, and No empties the box. The valid 4:30 PM below
    // raises none, so the count of boxes stays at one.
    v->txtField_LostFocus(5);
    EXPECT_EQ(v->txtField[5]->text(), QString());
    v->txtField[5]->setText(QStringLiteral("4:30 PM"));
    v->txtField_LostFocus(5);
    EXPECT_EQ(script->pending(), 0);
    EXPECT_EQ(script->shown().size(), 1);
}

// The slip is filled from the open class window and the selected grid row. The test prints one
// booking, then another with a different status, then tries with no row selected.
TEST_F(ClassEditTest, DetailsSlipTakesTheWindowsValues)
{
    // Registered before the view is opened, so that the two print buttons are enabled when it
    // appears.
    mReports::RegisterClassReports();
    mReports::RegisterPrintedForms();
    const qint32 c = mondayClass();
    const qint32 s = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 b = addBooking(c, s, QStringLiteral("Tentative"));
    const qint32 gone = addBooking(c, addStudent(QStringLiteral("Zed"), QStringLiteral("Zu")),
                                   QStringLiteral("No Show"));
    frmViewClass *v = open(c);
    v->Check1->setChecked(true);
    // The header and both bookings, the No Show included. The rows used below depend on it.
    ASSERT_EQ(v->grd->rows(), 3);
    EXPECT_TRUE(v->cmdPrintConfirmation->isEnabled());
    EXPECT_TRUE(v->Command3->isEnabled());
    v->grd->setGridRow(1);
    v->grd->setRowSel(1);
    v->cmdPrintConfirmation_Click();
    auto *slip = qobject_cast<frmRptConfSlip *>(ui::Forms::find(QStringLiteral("frmRptConfSlip")));
    ASSERT_NE(slip, nullptr);
    EXPECT_EQ(slip->caption(), QStringLiteral("Confirmation Slip"));
    EXPECT_EQ(slip->lblAmtOwing->text(), QStringLiteral("Amount Owing:  ($100.00 for the program)"));
    EXPECT_EQ(slip->lblClass->text(), QStringLiteral("Class: Monday 4:30 PM Level 1"));
    EXPECT_EQ(slip->lblDates->text(), QStringLiteral("Dates: 02/02/2026 to 06/04/2026"));
    EXPECT_EQ(slip->lblBKID->text(), QStringLiteral("BKID: %1").arg(b));
    EXPECT_EQ(slip->lblName->text(), QStringLiteral("Name: Ann Lee"));
    EXPECT_EQ(slip->lblStatus->text(), QStringLiteral("Status: Tentative"));
    EXPECT_EQ(slip->lblInstructor->text(), QStringLiteral("Instructor: Kim Ray"));
    EXPECT_EQ(slip->lblProgram->text(), QStringLiteral("Program: Summer"));
    ovix::test::saveScreenshot(slip, QStringLiteral("frmRptConfSlip"));
    // A status shown in none of the key's colours.
    v->grd->setGridRow(2);
    v->grd->setRowSel(2);
    ASSERT_EQ(v->grd->textMatrix(2, 3), QStringLiteral("Zed Zu"));
    v->cmdPrintConfirmation_Click();
    // The pointer from the first print is used again: the second one refills the same slip window.
    EXPECT_EQ(slip->lblBKID->text(), QStringLiteral("BKID: %1").arg(gone));
    EXPECT_EQ(slip->lblStatus->text(), QStringLiteral("Status: Unknown"));
    // No row selected: nothing.
    v->grd->setGridRow(1);
    // The current row still is Ann's, but the selection is on the header. The slip keeps the other
    // booking's number, so the selection counts and not the current row.
    v->grd->setRowSel(0);
    v->cmdPrintConfirmation_Click();
    EXPECT_EQ(slip->lblBKID->text(), QStringLiteral("BKID: %1").arg(gone));

    // The class view's attendance sheet button shows the sheet of its class.
    v->Command3_Click();
    const QString sheet = shownReport();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<td class='l'>Ann Lee&nbsp;</td>")));
    EXPECT_FALSE(sheet.contains(QStringLiteral("Zed"))) << "only enrolled students";
    EXPECT_EQ(sheet.count(QStringLiteral("<td class='w'>&nbsp;</td>")), 15);
}

// "Invoice" is switched on by the statement's registration and shows the statement of the
// selected student for the class's program.
TEST_F(ClassEditTest, InvoiceShowsTheSelectedStudentsStatement)
{
    const qint32 c = mondayClass();
    addBooking(c, addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")));
    EXPECT_FALSE(open(c)->Command1->isEnabled());
    // The first view is closed before the registration, so that open() builds a new one, which
    // finds the procedure and enables its button.
    ui::Forms::unloadAll(ui::CloseReason::Code);
    mReports::RegisterStatementProcedures();
    frmViewClass *v = open(c);
    EXPECT_TRUE(v->Command1->isEnabled());
    v->grd->setGridRow(1);
    v->Command1_Click();
    auto *viewer =
        qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    // Stops here if no viewer opened, as the next line reads through the pointer.
    ASSERT_NE(viewer, nullptr);
    QFile page(viewer->TempFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Invoice / Statement</title>")));
    // The period is named after the program of the class, which shows that the statement was
    // limited to it.
    EXPECT_TRUE(html.contains(QStringLiteral("Statement Period <br>All of Summer\r\n")));
}

#include "frmviewclass_edit_test.moc"
