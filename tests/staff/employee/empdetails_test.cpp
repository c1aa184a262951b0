/*
 * Drives the employee record window, and the qualification, promotion, person search and
 * duplicates windows around it, then checks what they show and what reaches the data file. A
 * typical test opens a window through the fixture, queues the answers to the message boxes it
 * expects, calls the window's click handlers directly, and compares controls, recorded boxes and
 * stored rows. Windows opened by name can be replaced by a recording double, so a test sees which
 * member was called and with what. Answers have to be queued before the call that raises the box,
 * because the box appears inside that call. Teardown fails a test that left a box unanswered.
 * Changes made by other workstations are simulated between loading a window and saving it.
 */
#include "access/authorisation.h"
#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "datafile/templatedatafile.h"
#include "platform/jet/connection.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "staff/employee/frmempdetails.h"
#include "staff/employee/frmempqual.h"
#include "staff/employee/frmpromotestudent.h"
#include "staff/employee/register.h"
#include "students/find/frmfindstudent.h"
#include "students/find/register.h"
#include "students/utilities/frmduplicates.h"
#include "students/utilities/register.h"
#include "support/listreads.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "support/textfit.h"
#include "timetable/fixture/timetablefixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <sqlite3.h>

// Stands in for a window the employee window opens by name: records each call.
class EmpStandIn : public ui::Form
{
    Q_OBJECT
public:
    // One class serves every registered name, so the name is a parameter rather than a subclass.
    explicit EmpStandIn(const QString &name)
    {
        setObjectName(name);
        setMdiChild(false);
        for (const char *box : {"txtSID", "txtID", "txtTo", "txtToName"}) {
            auto *line = new QLineEdit(this);
            line->setObjectName(QLatin1String(box));
        }
    }
    // Invokable so that a caller holding just a ui::Form can reach it by member name through the
    // meta-object. The overloads for one and three arguments are separate entries there, and a
    // call with another number of arguments finds neither.
    Q_INVOKABLE void LoadUp(const QVariant &a) { record(QStringLiteral("LoadUp"), {a}); }
    Q_INVOKABLE void LoadUp(const QVariant &a, const QVariant &b, const QVariant &c)
    {
        record(QStringLiteral("LoadUp"), {a, b, c});
    }
    // The underscore is part of the member name that the family button calls on frmChangeFamily. A
    // call to LoadUp would be recorded under that other name, so the expectation tells the two
    // apart.
    Q_INVOKABLE void Load_Up(const QVariant &a) { record(QStringLiteral("Load_Up"), {a}); }
    // Reads back what a caller typed into one of the boxes. The name must be one of the four made
    // in the constructor: for another name findChild gives null, which is dereferenced here.
    QString box(const char *name) const
    {
        return findChild<QLineEdit *>(QLatin1String(name))->text();
    }
    // One entry per call, in call order: the member name and its arguments joined by bars, for
    // example "LoadUp|false|true|Coach". An empty last argument shows as a trailing bar.
    QStringList calls;

private:
    // Flattens a call into one string, so that a test can compare a whole sequence of calls with a
    // QStringList and no matcher per argument.
    void record(const QString &member, const QVariantList &args)
    {
        QStringList parts{member};
        for (const QVariant &v : args) {
            // A window argument is written by its object name, since a pointer has no text that an
            // expectation could name. It may arrive as a QObject or as a ui::Form; value() gives
            // null when the variant cannot be read as the type asked for, and the next form is
            // tried.
            if (QObject *o = v.value<QObject *>())
                parts << o->objectName();
            else if (auto *f = v.value<ui::Form *>())
                parts << f->objectName();
            else
                parts << v.toString();
        }
        calls << parts.join(QLatin1Char('|'));
    }
};

namespace {

// Adds to the timetable fixture one employee, Ivy Coach, and three accounts without the Admin
// mark. Tests pass "nobody" or "clerk" to open() to see a window working for a user with fewer
// rights than the signed-in one. An employee is two rows, one in Instructors and one in Students,
// joined by StudentID.
class EmpDetailsTest : public TimetableTest
{
protected:
    // The base SetUp comes first because the inserts below need its data file. The employee
    // windows and the access operations are registered here too, so a test can open windows by
    // name and run authorised operations at once.
    void SetUp() override
    {
        TimetableTest::SetUp();
        // The old script is destroyed before the new one is built. With the assignment alone,
        // make_unique would construct the new script while the old one still existed, and the old
        // one's destructor would run last.
        script.reset();
        script = std::make_unique<ui::DialogScript>(ui::DialogScript::Mode::Record);
        // Fixes the order of day and month that the expectations rely on: 1990-03-05 has to show
        // as 05/03/1990 whatever the machine's own setting is.
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        Global::LoadCurrentUserRights();
        // "nobody" holds no right; "clerk" may add and edit employees only.
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                            "('nobody', 'No Rights', '', 0)"));
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                            "('clerk', 'Desk Clerk', '', 0)"));
        exec(QStringLiteral("UPDATE Users SET AddEditEmployees = 1 WHERE UserID = 'clerk'"));
        // Admin starts at 0, so a save that links this account and marks it shows as a change to
        // 1, and a refused save shows as 0. The mixed letter case of the ID is used to check
        // matching without regard to case.
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                            "('Coach', 'Head Coach', '', 0)"));
        staff::RegisterEmployeeWindows();
        useraccess::RegisterAccessOperations();
        ivy = addInstructor(QStringLiteral("Ivy"), QStringLiteral("Coach"));
        // Kept beside the instructor number because the two come from different tables: queries on
        // Students need this one, queries on Instructors the other.
        ivyPerson = personOf(ivy);
        // A row with one of the three flags missing has all three set to 'N', so afterwards no
        // comparison with 'Y' or 'N' meets a Null in them.
        exec(QStringLiteral("UPDATE Students SET Student = 'N', Vendor = 'N', Special = 'N' WHERE "
                            "Student Is Null OR Vendor Is Null OR Special Is Null"));
    }
    void TearDown() override
    {
        // Closing an employee window asks about saving while it is being edited. A test may end
        // with a window in that state, and with no answer queued the question would count as a
        // failure. Disabling Save takes the window out of editing first.
        for (ui::Form *f : ui::Forms::all())
            if (auto *w = qobject_cast<frmEmpDetails *>(f))
                w->cmdSave->setEnabled(false);
        // Closed while its window name is still registered and the script is still there to record
        // a question it might raise.
        ui::Forms::unloadByName(QStringLiteral("frmEmpQual"));
        for (const char *name : {"frmPassword", "frmEmail", "frmFamily", "frmChangeFamily",
                                 "frmFamDetails", "frmUsers", "frmPhoto", "frmEmpDetails",
                                 "frmEmpQual", "frmFindStudent", "frmDuplicates"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        // Checked after the windows above were closed, so that a question raised by the closing is
        // caught too.
        EXPECT_EQ(script->failures(), QStringList()) << "a box nobody answered";
        // The global outlives the test, so it is set to a known account here whatever the test or
        // a window did to it.
        Global::CurrentUserId = QStringLiteral("i");
        TimetableTest::TearDown();
    }
    // Follows the link from an instructor number to the person's row in Students. It reads the
    // file each time, so it has to be called before a test deletes the Instructors row.
    qint32 personOf(qint32 instructor)
    {
        return value(QStringLiteral("SELECT StudentID FROM Instructors WHERE InstructorID = %1")
                         .arg(instructor))
            .toInt();
    }
    // A stand-in (one shared instance) registered under the name.
    EmpStandIn *standIn(const QString &name)
    {
        auto holder = std::make_shared<QPointer<EmpStandIn>>();
        ui::RegisterWindow(name, [name, holder]() -> ui::Form * {
            if (!*holder) {
                *holder = new EmpStandIn(name);
                (*holder)->load();
            }
            return holder->data();
        });
        // The cast holds because the factory registered just above makes nothing but EmpStandIn.
        // Loading it here creates the instance before the code under test asks for it, so the
        // calls land on the object the test holds.
        return static_cast<EmpStandIn *>(ui::LoadWindowByName(name));
    }
    // Makes a separate window on each call, so a test can have the same employee open twice. The
    // window is loaded but not shown; tests that need geometry or a picture call showForm()
    // themselves. Without a user the window works for the signed-in one. A new employee is opened
    // with number 0 and mode "Add".
    frmEmpDetails *open(qint32 instructor, const QString &mode = QStringLiteral("Edit"),
                        const QString &user = {})
    {
        auto *w = ui::Forms::create<frmEmpDetails>();
        w->LoadUp(instructor, mode, user);
        return w;
    }
    // Reads one field of a person straight from the file. The column name goes inside brackets, so
    // names with a space such as "Last Name" work, and a Null comes back as "<null>" so that it
    // cannot be mistaken for stored empty text.
    QString column(const QString &col, qint32 id)
    {
        const QVariant v =
            value(QStringLiteral("SELECT [%1] FROM Students WHERE StudentID = %2").arg(col).arg(id));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    // Tells whether a field refuses typing. The fields are single-line or multi-line editors; what
    // is not a QLineEdit is taken to be a QPlainTextEdit without a check, so an index holding
    // another kind of widget must not be passed.
    static bool locked(frmEmpDetails *w, int index)
    {
        if (auto *line = qobject_cast<QLineEdit *>(w->txtField[index]))
            return line->isReadOnly();
        return static_cast<QPlainTextEdit *>(w->txtField[index])->isReadOnly();
    }
    // Titles of the recorded boxes from the given position on. A test notes shown().size() first
    // and passes it to see just the boxes that came later. Input boxes are recorded as well, so a
    // barcode scan contributes its "Change Barcode" title.
    QStringList titles(qsizetype from = 0) const
    {
        QStringList t;
        for (qsizetype i = from; i < script->shown().size(); ++i)
            t << script->shown()[i].title;
        return t;
    }
    // Text of the latest box, or an empty string when none was shown, so a missing box fails the
    // comparison instead of reading past the end of the list.
    QString lastText() const { return script->shown().isEmpty() ? QString() : script->shown().last().text; }
    // Lists the employee windows in the order of the form list. Several tests rely on a newly
    // opened window coming last, taking windows()[1] or windows().last() for the one they just
    // caused.
    QList<frmEmpDetails *> windows() const
    {
        QList<frmEmpDetails *> all;
        for (ui::Form *f : ui::Forms::all())
            if (auto *w = qobject_cast<frmEmpDetails *>(f))
                all << w;
        return all;
    }
    // Looks through the open forms instead of loading the window by name, because loading by name
    // would create the very window whose absence is being checked.
    static bool qualOpen()
    {
        for (ui::Form *f : ui::Forms::all())
            if (f->name() == QLatin1String("frmEmpQual"))
                return true;
        return false;
    }
    // Collects the texts of one grid row for comparison in one go. The row must exist, which is
    // why callers check rows() first when it could be missing; in the qualifications grid row 0 is
    // the head row.
    QStringList gridRow(ui::FlexGrid *g, int row) const
    {
        QStringList cells;
        for (int c = 0; c < g->cols(); ++c)
            cells << g->textMatrix(row, c);
        return cells;
    }

    // InstructorID of the employee added in SetUp.
    qint32 ivy = 0;
    // StudentID of the same employee, for queries on the Students table.
    qint32 ivyPerson = 0;
};

} // namespace

TEST_F(EmpDetailsTest, ShowsItsTabsCaptionsAndGrids)
{
    // Opened with "Edit" and for the signed-in user, the defaults of open(), so no box is expected
    // on the way.
    frmEmpDetails *w = open(ivy);
    EXPECT_EQ(w->caption(), QStringLiteral("Employee Details"));
    QStringList tabs;
    for (int i = 0; i < w->SSTab1->count(); ++i)
        tabs << w->SSTab1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Employee Details", "Address Details", "Notes and Alerts",
                                 "Qualifications", "User Account", "Statistics"}));
    // Collects the text of each label in the window, whatever tab it is on. The check below
    // therefore proves that a caption exists somewhere, not where it stands.
    QStringList captions;
    for (QLabel *l : w->findChildren<QLabel *>())
        captions << l->text();
    for (const char *text :
         {"First Name:", "Last Name:", "Date of Birth:", "Address:", "City:", "State:",
          "Postcode:", "Home Phone:", "Work Phone:", "Mobile Phone:", "Email Address:",
          "Medical or Other Notes:", "Gender:", "Internal Notes for Students:",
          "Staff Notes (Employee Administrators Only):", "Employee ID:", "Person ID:",
          "Select a user account:", "Barcode:", "Family:", "Use an Existing Account",
          "If you have already set up a user account for this employee, select their account "
          "from the list.",
          "Create a New Account",
          "If you haven't already created an account for this employee, click the button to "
          "create an account.",
          "If you wish for this employee to have access to assessments or receiving payments, "
          "then they must have a user account.",
          "You do not have the appropriate access permissions to change user accounts. Click "
          "here to sign in with a different account."})
        EXPECT_TRUE(captions.contains(QString::fromLatin1(text))) << text;
    // Pins two indexes of the label array, since code that addresses a label by number depends on
    // the numbering staying put.
    EXPECT_EQ(w->lblField[9]->text(), QStringLiteral("Postcode:"));
    EXPECT_EQ(w->lblField[10]->text(), QStringLiteral("Mobile Phone:"));
    // Push buttons and the check box are held as plain widgets and read through the Qt property
    // "text" that both kinds have, so one table and one loop cover them. A widget without that
    // property would yield an empty string and fail.
    const struct
    {
        QWidget *widget;
        const char *text;
    } buttons[] = {{w->cmdEdit, "Edit"},
                   {w->cmdSave, "Save"},
                   {w->cmdDelete, "Delete"},
                   {w->btnLoadPic, "Import Image from File"},
                   {w->btnCopy, "Copy Image to Clipboard"},
                   {w->btnDelPic, "Delete Employee Image"},
                   {w->cmdUserEdit, "Create New User Account"},
                   {w->cmdUserPermissions, "Edit Permissions..."},
                   {w->cmdNewQualification, "New Qualification"},
                   {w->cmdBarcodeChange, "Change..."},
                   {w->chkInactive, "This person is inactive"}};
    for (const auto &b : buttons)
        EXPECT_EQ(b.widget->property("text").toString(), QString::fromLatin1(b.text));
    EXPECT_EQ(w->cmdAttachFamily->toolTip(), QStringLiteral("Create a New Family Contact Person"));
    EXPECT_EQ(w->cmdFamily->toolTip(), QStringLiteral("Open Family Contact Person's Information"));
    EXPECT_EQ(w->cmdEditFamily->toolTip(), QStringLiteral("Pick a new Family from the List"));
    EXPECT_EQ(w->cmdRemoveFamily->toolTip(), QStringLiteral("Remove Student From Family"));
    // The limits of three fields that take short codes. QLineEdit allows 32767 characters by
    // default, so a limit lost in the form's setup would show here.
    EXPECT_EQ(static_cast<QLineEdit *>(w->txtField[6])->maxLength(), 3);
    EXPECT_EQ(static_cast<QLineEdit *>(w->txtField[7])->maxLength(), 5);
    EXPECT_EQ(static_cast<QLineEdit *>(w->txtField[13])->maxLength(), 1);

    EXPECT_EQ(gridRow(w->grd3, 0),
              (QStringList{"ID", "Qualification", "Number", "Expires", "Authorised By", "Notes"}));
    const int widths[] = {500, 3350, 1000, 1000, 1600, 1400};
    for (int c = 0; c < 6; ++c) {
        // Widths are given in twips but kept in whole pixels, so the value read back can differ
        // slightly. A width of 1000 twips is 66.67 pixels, which becomes 66 or 67, that is 990 or
        // 1005 twips; both lie within 15 of 1000.
        EXPECT_NEAR(w->grd3->colWidth(c), widths[c], 15); // whole pixels of 15 twips
        EXPECT_EQ(w->grd3->cellAlignment(0, c), ui::flexAlignCenterCenter);
    }
    EXPECT_EQ(w->grd3->rows(), 1) << "no qualifications: the head row only";
    EXPECT_NEAR(w->grdStats->colWidth(0), 4000, 15);
    EXPECT_NEAR(w->grdStats->colWidth(1), 2000, 15);
    w->showForm();
    ovix::test::saveScreenshot(w, QStringLiteral("frmEmpDetails"));
    // Page 4 is "User Account" in the tab order checked above. It gets a picture of its own
    // because a saved picture shows the current page alone.
    w->SSTab1->setCurrentIndex(4);
    ovix::test::saveScreenshot(w, QStringLiteral("frmEmpDetails-account"));
}

// The main window opens at 1024 by 720: its working area below the menu bar takes the
// employee window whole, the Edit, Save and Delete buttons in sight without scrolling.
TEST_F(EmpDetailsTest, OpensWholeInTheWorkingAreaOfTheMainWindow)
{
    QMdiArea area;
    // The 720 of the main window less 30 for the menu bar leaves the 690 used here.
    area.resize(1024, 690);
    area.show();
    ui::MdiHost::setArea(&area);
    // Declared after the area, so it is destroyed before it: the host must not keep a pointer to a
    // local that is gone. As a scope guard it also runs when an ASSERT below leaves the test
    // early.
    ovix::test::Restore detach;
    detach.undo([] { ui::MdiHost::setArea(nullptr); });
    frmEmpDetails *w = open(ivy);
    // Closing the window is queued straight after it opens, so a failed assertion cannot leave it
    // behind inside an area that is about to go.
    detach.undo([w] { w->unload(ui::CloseReason::Code); });
    w->showForm();
    // Showing a window leaves layout and placement work in the event queue. The geometry read
    // below would be the one before that work if the queue were not emptied first.
    QApplication::processEvents();
    QWidget *frame = w->frame();
    // For a window inside the main window frame() is the surrounding subwindow. Getting the form
    // itself back would mean it opened as a window of its own, and the comparison with the area
    // would prove nothing.
    ASSERT_NE(frame, w) << "a child of the main window";
    const QRect room = area.viewport()->rect();
    EXPECT_TRUE(room.contains(frame->geometry()))
        << "a frame of " << frame->width() << " by " << frame->height() << " at "
        << frame->y();
    for (QPushButton *b : {w->cmdEdit, w->cmdSave, w->cmdDelete}) {
        // The button's corner is converted to the viewport's coordinates, the same ones that room
        // uses, since its own position is relative to its parent. The whole rectangle has to lie
        // inside, so a button cut off at the edge fails.
        const QRect shown(b->mapTo(area.viewport(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(room.contains(shown)) << qPrintable(b->text()) << " at " << shown.y();
    }
    // Turning to a page can change the size the window asks for, so the frame is measured again on
    // each tab and not just on the first.
    for (int page = 0; page < w->SSTab1->count(); ++page) {
        w->SSTab1->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_TRUE(room.contains(frame->geometry())) << qPrintable(w->SSTab1->tabText(page));
    }
}

TEST_F(EmpDetailsTest, LoadsTheEmployeeInTheViewState)
{
    // Sets the fields whose display differs from what is stored: the two dates, the inactive mark
    // and the staff notes. The day and month of the birth date differ, so a swapped order would be
    // noticed.
    exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #1990-03-05#, City = 'Town', "
                        "StaffNotes = 'Key holder', Inactive = 1, DetailsFormCompleted = "
                        "#2026-01-31# WHERE StudentID = %1")
             .arg(ivyPerson));
    // The account is stored in other letter case than its Users row.
    exec(QStringLiteral("UPDATE Instructors SET UserID = 'COACH' WHERE InstructorID = %1").arg(ivy));
    // Opened after the updates, since the window reads the rows once while loading.
    frmEmpDetails *w = open(ivy);
    EXPECT_EQ(w->lblEmpID->text(), QString::number(ivy));
    EXPECT_EQ(w->lblPersonID->text(), QString::number(ivyPerson));
    EXPECT_EQ(w->lblName->text(), QStringLiteral("Ivy Coach"));
    EXPECT_EQ(w->fieldText(3), QStringLiteral("05/03/1990"));
    EXPECT_EQ(w->fieldText(5), QStringLiteral("Town"));
    EXPECT_EQ(w->fieldText(20), QStringLiteral("Key holder"));
    // The rest of the text depends on the day the test runs, so just the prefix is compared.
    EXPECT_TRUE(w->lblAge->text().startsWith(QStringLiteral("Age: ")));
    EXPECT_EQ(w->lblUpdated->text(), QStringLiteral("Details Last Updated: 31/01/2026"));
    EXPECT_TRUE(w->chkInactive->isChecked());
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("(none)"));
    EXPECT_EQ(w->lblFamily->text(), QStringLiteral("(individual)"));
    // isHidden() is used and not isVisible(), because the window itself was not shown and
    // isVisible() would be false for all its children. Without a family the buttons to create or
    // pick one are offered, and those to open or remove one are hidden.
    EXPECT_FALSE(w->cmdAttachFamily->isHidden());
    EXPECT_FALSE(w->cmdEditFamily->isHidden());
    EXPECT_TRUE(w->cmdFamily->isHidden());
    EXPECT_TRUE(w->cmdRemoveFamily->isHidden());
    EXPECT_EQ(w->picStudent->toolTip(), QStringLiteral("Photo of Ivy"));
    // The link stored as 'COACH' is matched to the Users row without regard to letter case, and
    // the account's own spelling is what the list and chosenUserId() give back.
    EXPECT_EQ(w->cboUserID[14]->currentText(), QStringLiteral("Coach - Head Coach"));
    EXPECT_EQ(w->chosenUserId(), QStringLiteral("Coach"));
    // The first entry stands for no account, so index 0 is how other tests unlink one.
    EXPECT_EQ(w->cboUserID[14]->itemText(0), QStringLiteral("(none)"));
    // The view state.
    EXPECT_TRUE(locked(w, 1));
    // A second index is checked because the fields are of two widget kinds, and 20 is the staff
    // notes field.
    EXPECT_TRUE(locked(w, 20));
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->cmdEdit->isEnabled());
    EXPECT_TRUE(w->cmdDelete->isEnabled());
    EXPECT_FALSE(w->cboUserID[14]->isEnabled());
    EXPECT_TRUE(w->shpWarning->isHidden()) << "the signed-in user holds right 20";
    EXPECT_EQ(w->strMode(), QStringLiteral("Edit"));

    // A date of birth that is no date leaves the age empty; a missing employee
    // leaves the window empty.
    exec(QStringLiteral("UPDATE Students SET [Date of Birth] = Null WHERE StudentID = %1")
             .arg(ivyPerson));
    // A new window is opened because the first one still holds the earlier date.
    EXPECT_TRUE(open(ivy)->lblAge->text().isEmpty());
    // A number that no instructor has. The window still opens and shows the same placeholders as a
    // record without barcode and family.
    frmEmpDetails *missing = open(ivy + 100);
    EXPECT_TRUE(missing->fieldText(1).isEmpty());
    EXPECT_EQ(missing->lblBarcode->text(), QStringLiteral("(none)"));
    EXPECT_EQ(missing->lblFamily->text(), QStringLiteral("(individual)"));
    // Covers the three windows opened above: neither the Null date nor the missing employee raises
    // a box.
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(EmpDetailsTest, AddStartsEditingOnlyWithTheRight)
{
    // Queued before open(), because the refusal comes up while the window is loading.
    script->answer(ui::vbOK);
    frmEmpDetails *w = open(0, QStringLiteral("Add"), QStringLiteral("nobody"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Access Denied")}) << "once";
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(locked(w, 1));
    EXPECT_FALSE(w->shpWarning->isHidden()) << "nobody lacks the account right";

    frmEmpDetails *added = open(0, QStringLiteral("Add"), QStringLiteral("clerk"));
    // Still the one box from "nobody": the clerk's right to add employees lets the window go into
    // editing without a word.
    EXPECT_EQ(script->shown().size(), 1);
    EXPECT_TRUE(added->cmdSave->isEnabled());
    EXPECT_FALSE(locked(added, 1));
    // While a new employee is being entered there is no stored record to edit or delete, so both
    // buttons are off.
    EXPECT_FALSE(added->cmdEdit->isEnabled());
    EXPECT_FALSE(added->cmdDelete->isEnabled());
    EXPECT_EQ(added->lblFamily->text(), QStringLiteral("(individual)"));
    // Without the account right the account panel stays locked while editing.
    EXPECT_FALSE(added->shpWarning->isHidden());
    EXPECT_FALSE(added->cboUserID[14]->isEnabled());
    EXPECT_FALSE(added->cmdUserEdit->isEnabled());

    // The warning asks another user to sign in; the call back unlocks the panel.
    EmpStandIn *password = standIn(QStringLiteral("frmPassword"));
    script->answer(ui::vbOK);
    added->lblWarning_Click();
    // The window passes itself, the name of the operation and an empty third argument, which is
    // why the recorded call ends in a bar.
    EXPECT_EQ(password->calls,
              QStringList{QStringLiteral("LoadUp|frmEmpDetails|Edit Employee User Account|")});
    useraccess::RunAuthorisedOperation({added, QStringLiteral("Edit Employee User Account"),
                                        QString(), QStringLiteral("i"), nullptr});
    EXPECT_TRUE(added->shpWarning->isHidden());
    EXPECT_TRUE(added->cboUserID[14]->isEnabled());
    EXPECT_TRUE(added->cmdUserEdit->isEnabled());
    // The approval opens the account panel but does not change whom the window works for; later
    // checks of rights still go by the clerk.
    EXPECT_EQ(added->userId(), QStringLiteral("clerk"));

    // Edit of a loaded employee without the right: one refusal, nothing else.
    frmEmpDetails *viewer = open(ivy, QStringLiteral("Edit"), QStringLiteral("nobody"));
    // The count taken here lets titles(before) show just what the Edit click raises, without the
    // refusal at the start of the test.
    const auto before = script->shown().size();
    script->answer(ui::vbOK);
    viewer->cmdEdit_Click();
    EXPECT_EQ(titles(before), QStringList{QStringLiteral("Access Denied")});
    EXPECT_FALSE(viewer->cmdSave->isEnabled());
}

TEST_F(EmpDetailsTest, SavesANewEmployeeAndThenUpdatesTheSameRows)
{
    frmEmpDetails *w = open(0, QStringLiteral("Add"));
    // The last name is left empty on purpose. The first save has to refuse and write no row,
    // leaving Ivy as the one instructor.
    w->setFieldText(1, QStringLiteral("Ann"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Forgetting something")});
    EXPECT_EQ(lastText(),
              QStringLiteral("You must enter a first name and a last name for your employee"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors")), 1);

    w->setFieldText(2, QStringLiteral("Lee"));
    w->setFieldText(8, QStringLiteral("9555"));
    // Chosen by its text, because the position in the list depends on the accounts on file. A text
    // that is not found gives -1, which selects nothing and is caught by the assertion that
    // follows.
    w->cboUserID[14]->setCurrentIndex(w->cboUserID[14]->findText(QStringLiteral("Coach - Head Coach")));
    ASSERT_EQ(w->chosenUserId(), QStringLiteral("Coach"));
    ASSERT_TRUE(w->cmdSave_Click());
    // After the save the window holds the numbers of the rows it made: field 0 the InstructorID,
    // field 21 the StudentID. Both are read as proof that the two inserts were linked to this
    // window.
    const qint32 added = w->fieldText(0).toInt();
    const qint32 person = w->fieldText(21).toInt();
    EXPECT_GT(added, ivy);
    EXPECT_EQ(w->lblEmpID->text(), QString::number(added));
    EXPECT_EQ(w->lblPersonID->text(), QString::number(person));
    // The "Add" mode is cleared by the save. If it stayed, the second save below would insert
    // another employee instead of updating this one.
    EXPECT_EQ(w->strMode(), QString());
    EXPECT_EQ(column(QStringLiteral("Employee"), person), QStringLiteral("Y"));
    EXPECT_EQ(value(QStringLiteral("SELECT UserID FROM Instructors WHERE InstructorID = %1")
                        .arg(added))
                  .toString(),
              QStringLiteral("Coach"));
    // The account was inserted with Admin 0 in SetUp, so the 1 comes from linking it to an
    // employee.
    EXPECT_EQ(value(QStringLiteral("SELECT Admin FROM Users WHERE UserID = 'Coach'")).toInt(), 1);
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(locked(w, 1));

    // Edit and save again: the same two rows.
    w->cmdEdit_Click();
    // Emptied before the second save. The last check of this test finds 9555 still stored, so
    // clearing this field does not clear the stored number.
    w->setFieldText(8, QString());
    w->setFieldText(2, QStringLiteral("Lee-Jones"));
    ASSERT_TRUE(w->cmdSave_Click());
    // Two in each table: Ivy's rows and the new employee's. A third would mean that the second
    // save inserted again.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Students")), 2);
    EXPECT_EQ(column(QStringLiteral("Last Name"), person), QStringLiteral("Lee-Jones"));
    EXPECT_EQ(column(QStringLiteral("Home Phone"), person), QStringLiteral("9555"));
}

// A name of blanks alone is no name; blanks, tabs and line breaks around one are not kept.
TEST_F(EmpDetailsTest, NamesAreKeptWithoutTheBlanksAroundThem)
{
    frmEmpDetails *w = open(0, QStringLiteral("Add"));
    w->setFieldText(1, QStringLiteral("Ann"));
    // Spaces and a tab: not empty as typed, but nothing is left once the blanks are taken off, so
    // it is refused like a missing name.
    w->setFieldText(2, QStringLiteral("  \t"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(lastText(),
              QStringLiteral("You must enter a first name and a last name for your employee"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors")), 1);

    w->setFieldText(1, QStringLiteral(" Ann\n"));
    // Has a blank at the end and two blanks between the words. What is stored has one between
    // them, so runs inside a name are reduced as well as those around it.
    w->setFieldText(2, QStringLiteral("Lee  Jones "));
    ASSERT_TRUE(w->cmdSave_Click());
    const qint32 person = w->fieldText(21).toInt();
    EXPECT_EQ(column(QStringLiteral("First Name"), person), QStringLiteral("Ann"));
    EXPECT_EQ(column(QStringLiteral("Last Name"), person), QStringLiteral("Lee Jones"));
    // The window shows the name as it was stored, so a later save starts from the same text.
    EXPECT_EQ(w->fieldText(2), QStringLiteral("Lee Jones"));
}

TEST_F(EmpDetailsTest, AFailedSaveSaysSoAndKeepsEditing)
{
    frmEmpDetails *w = open(ivy);
    w->cmdEdit_Click();
    w->setFieldText(2, QStringLiteral("Changed"));
    // Makes updates of the Students table fail from here on, after the window has loaded, so the
    // failure falls in the save itself.
    block(QStringLiteral("Students"), QStringLiteral("UPDATE"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Something went wrong")});
    EXPECT_TRUE(lastText().contains(QStringLiteral("(Err#"))) << lastText().toStdString();
    // An enabled Save is the mark of editing. Together with the kept text it means the user can
    // try again without typing anything twice.
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_EQ(w->fieldText(2), QStringLiteral("Changed"));
    EXPECT_EQ(column(QStringLiteral("Last Name"), ivyPerson), QStringLiteral("Coach"));
}

// Another workstation deletes the employee (or turns them back into a student) while this
// window edits them: Save says so and keeps editing with what was typed, and nothing is
// written, the chosen account not marked Admin either.
TEST_F(EmpDetailsTest, ASaveOfAnEmployeeDeletedElsewhereSaysSoAndKeepsEditing)
{
    const char *deletions[] = {"DELETE FROM Instructors WHERE InstructorID = %1",
                               "DELETE FROM Students WHERE StudentID = %2"};
    for (const char *deletion : deletions) {
        SCOPED_TRACE(deletion);
        // Each round gets an employee of its own, since the round deletes part of it. The name is
        // checked in the message further down.
        const qint32 id = addInstructor(QStringLiteral("Gus"), QStringLiteral("Gone"));
        const qint32 person = personOf(id);
        frmEmpDetails *w = open(id);
        w->cmdEdit_Click();
        w->setFieldText(2, QStringLiteral("Typed"));
        // An account is chosen so that the save has a second thing to write, the Admin mark. The
        // check of Users below would prove nothing without it.
        w->cboUserID[14]->setCurrentIndex(
            w->cboUserID[14]->findText(QStringLiteral("Coach - Head Coach")));
        exec(QString::fromLatin1(deletion).arg(id).arg(person));
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        // The message names the employee as loaded, Gus Gone, and not by the last name just typed,
        // so the user can recognise whom it is about.
        EXPECT_EQ(lastText(), QStringLiteral("This employee (\"Gus Gone\") was deleted on another "
                                             "workstation, so nothing was saved. What you typed "
                                             "is still in the window."));
        EXPECT_TRUE(w->cmdSave->isEnabled());
        EXPECT_FALSE(locked(w, 2));
        EXPECT_EQ(w->fieldText(2), QStringLiteral("Typed"));
        // The mark on the account belongs to the same save. It must stay at 0 when the employee
        // cannot be written, or an account would be marked for nobody.
        EXPECT_EQ(value(QStringLiteral("SELECT Admin FROM Users WHERE UserID = 'Coach'")).toInt(),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Students WHERE [Last Name] = 'Typed'")), 0);
        // The window is still editing after the refusal, so closing it asks the save question; No
        // drops what was typed.
        script->answer(ui::vbNo);
        EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu)) << "closed without saving";
    }
}

// A user account chosen for the employee and deleted on another workstation before the save
// is refused by name: no link to it is written, and what was typed stays.
TEST_F(EmpDetailsTest, AUserAccountDeletedBeforeTheSaveIsRefused)
{
    // The check has to hold both where the save updates rows and where it inserts them.
    for (const bool adding : {false, true}) {
        SCOPED_TRACE(adding ? "new employee" : "stored employee");
        // Inserted again in each round, because the round deletes the account.
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                            "('Temp', 'Relief', '', 0)"));
        const QString typed = QStringLiteral("SELECT * FROM Students WHERE [Last Name] = 'Typed'");
        // Counted before the save and not assumed to be 0: the first round ends with a successful
        // save, so the second one starts with one "Typed" person on file.
        const int typedBefore = count(typed);
        frmEmpDetails *w = adding ? open(0, QStringLiteral("Add")) : open(ivy);
        if (!adding)
            w->cmdEdit_Click();
        w->setFieldText(1, QStringLiteral("Ann"));
        w->setFieldText(2, QStringLiteral("Typed"));
        w->cboUserID[14]->setCurrentIndex(
            w->cboUserID[14]->findText(QStringLiteral("Temp - Relief")));
        ASSERT_EQ(w->chosenUserId(), QStringLiteral("Temp"));
        // The window's list was filled earlier and still offers the account. Just the file knows
        // that it is gone, so the save has to look there again.
        execElsewhere(QStringLiteral("DELETE FROM Users WHERE UserID = 'Temp'"));
        // Taken right before the save. In the adding round an unchanged count shows that no
        // instructor row was left behind by the refused insert.
        const int instructors = count(QStringLiteral("SELECT * FROM Instructors"));
        script->answer(ui::vbOK);
        // An assertion that ends the test, because the checks below make sense just for a window
        // that is still editing.
        ASSERT_FALSE(w->cmdSave_Click());
        ASSERT_FALSE(titles().isEmpty());
        EXPECT_EQ(titles().last(), QStringLiteral("Changed on Another Workstation"));
        EXPECT_EQ(lastText(),
                  QStringLiteral("The user account \"Temp\" was deleted on another workstation, "
                                 "so nothing was saved. Choose the employee's user account "
                                 "again; what you typed is still in the window."));
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors WHERE UserID = 'Temp'")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors")), instructors);
        EXPECT_EQ(count(typed), typedBefore);
        EXPECT_TRUE(w->cmdSave->isEnabled());
        EXPECT_EQ(w->fieldText(2), QStringLiteral("Typed"));
        w->cboUserID[14]->setCurrentIndex(0); // none: the save goes ahead
        EXPECT_TRUE(w->cmdSave_Click());
        // Each round leaves one more "Typed" person: Ivy renamed in the first gives 1, the new
        // employee in the second gives 2.
        EXPECT_EQ(count(typed), 1 + (adding ? 1 : 0));
        // The save ended the editing, so closing asks nothing and needs no answer.
        w->unload();
    }
}

// A family chosen in the record and deleted on another workstation before the save: the
// employee is not linked to a family the file no longer holds; nothing is written and what
// was typed stays.
TEST_F(EmpDetailsTest, AFamilyDeletedBeforeTheSaveIsRefused)
{
    exec(QStringLiteral("INSERT INTO Students ([First Name], [Last Name], Student, Family) "
                        "VALUES ('Amy', 'Brown', 'N', 0)"));
    // The row just inserted has the highest number, so Max finds the family without searching by
    // name.
    const qint32 fam = value(QStringLiteral("SELECT Max(StudentID) FROM Students")).toInt();
    const qint32 person =
        value(QStringLiteral("SELECT StudentID FROM Instructors WHERE InstructorID = %1").arg(ivy))
            .toInt();
    frmEmpDetails *w = open(ivy);
    w->cmdEdit_Click();
    script->answer(ui::vbNo); // Load Data?
    // Called directly in place of the family chooser. No was queued for "Load Data?", so the
    // window takes over the link and leaves the address fields alone; the refusal is then about
    // the link by itself.
    w->ChangeFamily(QStringLiteral("Brown, Amy (ID#%1)").arg(fam), fam);
    w->setFieldText(2, QStringLiteral("Typed"));
    execElsewhere(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(fam));
    script->answer(ui::vbOK);
    ASSERT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(lastText(),
              QStringLiteral("The family chosen for this employee was deleted on another "
                             "workstation, so nothing was saved. What you typed is still in "
                             "the window."));
    // Each queued answer was used, which shows that both the question about the data and the
    // refusal were on screen.
    EXPECT_EQ(script->pending(), 0);
    EXPECT_NE(column(QStringLiteral("Family"), person), QString::number(fam));
    EXPECT_NE(column(QStringLiteral("Last Name"), person), QStringLiteral("Typed"));
    EXPECT_EQ(w->fieldText(2), QStringLiteral("Typed"));
    // With the family taken off, the same window saves what was typed before. The refusal
    // therefore left it in a usable state.
    w->cmdRemoveFamily_Click();
    EXPECT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Last Name"), person), QStringLiteral("Typed"));
    w->unload();
}

TEST_F(EmpDetailsTest, ClosingAsksOnlyWhileEditing)
{
    // Just loaded and not being edited, so the close box works without a question.
    frmEmpDetails *viewing = open(ivy);
    EXPECT_TRUE(viewing->unload(ui::CloseReason::ControlMenu));
    EXPECT_TRUE(script->shown().isEmpty());

    frmEmpDetails *w = open(ivy);
    w->cmdEdit_Click();
    w->setFieldText(5, QStringLiteral("Newtown"));
    // Cancel is the first of three answers tried on the same window: it stays open and stays in
    // editing.
    script->answer(ui::vbCancel);
    EXPECT_FALSE(w->unload(ui::CloseReason::ControlMenu));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    script->answer(ui::vbYes);
    EXPECT_FALSE(w->unload(ui::CloseReason::ControlMenu)) << "Yes saves and keeps the window";
    EXPECT_EQ(titles(), (QStringList{"Wait a minute", "Wait a minute"}));
    EXPECT_EQ(lastText(), QStringLiteral("Do you want to save changes to this employee information?"));
    EXPECT_EQ(script->shown().last().icon, ui::vbQuestion);
    EXPECT_EQ(column(QStringLiteral("City"), ivyPerson), QStringLiteral("Newtown"));
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(windows().contains(w));

    // Yes has ended the editing, so Edit is needed again before the question can come up a third
    // time.
    w->cmdEdit_Click();
    w->setFieldText(5, QStringLiteral("Lost"));
    script->answer(ui::vbNo);
    EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu));
    // "Lost" was typed but not written; the city is still the one saved by the Yes above.
    EXPECT_EQ(column(QStringLiteral("City"), ivyPerson), QStringLiteral("Newtown"));
}

TEST_F(EmpDetailsTest, AnAccountListRefillKeepsTheLinkedAccount)
{
    exec(QStringLiteral("UPDATE Instructors SET UserID = 'Coach' WHERE InstructorID = %1").arg(ivy));
    frmEmpDetails *w = open(ivy);
    // Another account is saved in the accounts window meanwhile.
    exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                        "('aaron', 'Aaron', '', 0)"));
    // The window refills its list itself here, as after a change of accounts. The new entry can
    // shift positions, so the choice has to be restored by account and not by index.
    w->Load_User_List();
    // One more than the accounts on file, for the "(none)" entry.
    EXPECT_EQ(w->cboUserID[14]->count(), count(QStringLiteral("SELECT * FROM Users")) + 1);
    EXPECT_EQ(w->chosenUserId(), QStringLiteral("Coach"));
    w->cmdEdit_Click();
    // Saved after the refill, because a selection lost by refilling would unlink the account here
    // without anyone having touched it.
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(value(QStringLiteral("SELECT UserID FROM Instructors WHERE InstructorID = %1")
                        .arg(ivy))
                  .toString(),
              QStringLiteral("Coach"));

    // "(none)" unlinks and leaves every account as it was.
    exec(QStringLiteral("UPDATE Users SET Admin = 0"));
    w->cmdEdit_Click();
    w->cboUserID[14]->setCurrentIndex(0);
    // With no account chosen there are no permissions to edit. The handler is still called
    // directly below, which shows that it makes the same check itself and says so.
    EXPECT_FALSE(w->cmdUserPermissions->isEnabled());
    script->answer(ui::vbOK);
    w->cmdUserPermissions_Click();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("No User")});
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(value(QStringLiteral("SELECT UserID FROM Instructors WHERE InstructorID = %1")
                        .arg(ivy))
                  .toString(),
              QString());
    // Each account was set to 0 just before, so a save with "(none)" that marked one by mistake
    // would be seen.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Users WHERE Admin <> 0")), 0);

    EmpStandIn *users = standIn(QStringLiteral("frmUsers"));
    w->cmdEdit_Click();
    w->cboUserID[14]->setCurrentIndex(w->cboUserID[14]->findText(QStringLiteral("Coach - Head Coach")));
    EXPECT_TRUE(w->cmdUserPermissions->isEnabled());
    w->cmdUserPermissions_Click();
    w->cmdUserEdit_Click();
    // The two buttons open the same window with different arguments: the permissions button passes
    // the chosen account, the one for a new account passes an empty ID.
    EXPECT_EQ(users->calls,
              (QStringList{"LoadUp|false|true|Coach", "LoadUp|true|true|"}));
}

TEST_F(EmpDetailsTest, DateOfBirthIsCheckedOnLeaving)
{
    frmEmpDetails *w = open(ivy);
    w->cmdEdit_Click();
    // A value put there by hand, so the test can tell an age left alone from one worked out again
    // or cleared.
    w->lblAge->setText(QStringLiteral("Age: 30"));
    // Has the shape of a date, but February has no 31st day, so a check of the pattern alone would
    // let it through.
    w->setFieldText(3, QStringLiteral("31/02/2010"));
    script->answer(ui::vbNo);
    // The handler is called directly, since a window that was not shown gets no focus to lose.
    w->txtField_LostFocus(3);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Oops!")});
    EXPECT_EQ(lastText(), QStringLiteral("The date you entered is not in a correct date format "
                                         "and cannot be accepted. Do you want to correct it?"));
    // No gives up the entry and empties the field. Yes, tried next, leaves the text in place for
    // correcting.
    EXPECT_EQ(w->fieldText(3), QString());
    EXPECT_EQ(w->lblAge->text(), QStringLiteral("Age: 30")) << "left as it was";
    w->setFieldText(3, QStringLiteral("nonsense"));
    script->answer(ui::vbYes);
    w->txtField_LostFocus(3);
    EXPECT_EQ(w->fieldText(3), QStringLiteral("nonsense"));

    // Built from the current day in the same format the window reads, so the age comes out as 0
    // months whenever the test runs.
    const QString today = vb::Format(vb::Date(), Global::DateFormat);
    w->setFieldText(3, today);
    w->txtField_LostFocus(3);
    EXPECT_EQ(w->lblAge->text(), QStringLiteral("(Age: 0m)"));
    w->setFieldText(3, QString());
    w->txtField_LostFocus(3);
    EXPECT_EQ(w->lblAge->text(), QString());
    // Two boxes in total, from the two bad dates. The valid date and the empty field raised none.
    EXPECT_EQ(script->shown().size(), 2);
}

TEST_F(EmpDetailsTest, BarcodesAreCheckedAndStoredUpperCase)
{
    // A second person is needed as the owner of a barcode, since the clash is looked for among all
    // people and not just employees.
    const qint32 other = addStudent(QStringLiteral("Oz"), QStringLiteral("Other"));
    exec(QStringLiteral("UPDATE Students SET Barcode = 'TAKEN' WHERE StudentID = %1").arg(other));
    exec(QStringLiteral("UPDATE Students SET Barcode = 'MINE' WHERE StudentID = %1").arg(ivyPerson));
    frmEmpDetails *w = open(ivy);
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("MINE"));
    w->cmdEdit_Click();

    // Typed in lower case against the stored 'TAKEN'. The clash is still found, so letter case
    // does not let the same barcode in twice.
    script->input(QStringLiteral("taken")).answer(ui::vbOK);
    w->cmdBarcodeChange_Click();
    EXPECT_EQ(titles(), (QStringList{"Change Barcode", "Cannot assign barcode"}));
    EXPECT_EQ(lastText(), QStringLiteral("The barcode you entered is already assigned to Oz Other."));
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("MINE"));

    script->input(QStringLiteral("mine"));
    w->cmdBarcodeChange_Click(); // its own barcode: no message
    // Three boxes so far: the scan and the refusal from the first try, and the scan alone from
    // this one. The person's own barcode is not a clash.
    EXPECT_EQ(script->shown().size(), 3);
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Scan New Barcode:"));

    // An empty scan is taken as a wish to remove the barcode, which is asked about. No keeps it,
    // Yes below changes the label to "(none)".
    script->input(QString()).answer(ui::vbNo);
    w->cmdBarcodeChange_Click();
    EXPECT_EQ(titles().last(), QStringLiteral("Remove barcode?"));
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("MINE"));
    script->input(QString()).answer(ui::vbYes);
    w->cmdBarcodeChange_Click();
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("(none)"));

    // The apostrophe, the hash and the semicolon all have a meaning in SQL or date literals. They
    // must reach the file as plain text, both in the search for a clash and in the save.
    script->input(QStringLiteral("new 'b#2;"));
    w->cmdBarcodeChange_Click();
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("NEW 'B#2;"));
    // Given to someone else on another workstation after the scan: the save is refused
    // with the scan's message, nothing written, the code kept for another try.
    execElsewhere(QStringLiteral("UPDATE Students SET Barcode = 'NEW ''B#2;' WHERE StudentID = %1")
                      .arg(other));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(titles().last(), QStringLiteral("Cannot assign barcode"));
    EXPECT_EQ(lastText(),
              QStringLiteral("The barcode you entered is already assigned to Oz Other."));
    // The label shows the new code but the file still holds the old one, since a barcode is
    // written by the save and not by the scan.
    EXPECT_EQ(column(QStringLiteral("Barcode"), ivyPerson), QStringLiteral("MINE"));
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("NEW 'B#2;"));
    // Frees the code again. The next save then passes without another scan, which shows that the
    // window really kept it.
    execElsewhere(
        QStringLiteral("UPDATE Students SET Barcode = 'TAKEN' WHERE StudentID = %1").arg(other));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Barcode"), ivyPerson), QStringLiteral("NEW 'B#2;"));
}

TEST_F(EmpDetailsTest, DemotionRefusesLinkedEmployeesAndOtherwiseRemovesThem)
{
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    const qint32 cls = addClass(program);
    // A class link is the first obstacle tested. The obstacles are removed one by one below, so
    // that each check is reached in turn.
    linkInstructor(cls, ivy);
    frmEmpDetails *w = open(ivy);
    script->answer(ui::vbOK);
    // Goes through the button once; the later steps call DemoteInstructor() directly. The button's
    // handler is where the right to delete is checked, as the clerk's window shows further down.
    w->cmdDelete_Click();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Sorry, can't delete now")});
    EXPECT_EQ(lastText(), QStringLiteral("This employee has 1 classes assigned to them. You cannot "
                                         "remove the employee or the instructor information for "
                                         "the class will be lost."));
    // With the class link gone the assessment is the one thing left that keeps the employee.
    exec(QStringLiteral("DELETE FROM InstructorLink"));
    exec(QStringLiteral("INSERT INTO Assessments (StudentID, ClassID, InstructorID) VALUES "
                        "(1, %1, %2)")
             .arg(cls)
             .arg(ivy));
    script->answer(ui::vbOK);
    w->DemoteInstructor();
    EXPECT_EQ(lastText(), QStringLiteral("This employee has 1 assessments linked to them. You "
                                         "cannot remove the employee or the instructor "
                                         "information for the class will be lost."));
    exec(QStringLiteral("DELETE FROM Assessments"));

    // No bookings: No keeps both rows, Yes removes them and closes the window.
    script->answer(ui::vbNo);
    w->DemoteInstructor();
    EXPECT_EQ(titles().last(), QStringLiteral("Are You Sure?"));
    EXPECT_EQ(lastText(), QStringLiteral("Are you sure you want to delete this employee? \n\nThis "
                                         "operation cannot be undone."));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors")), 1);
    EXPECT_TRUE(windows().contains(w));
    script->answer(ui::vbYes);
    w->DemoteInstructor();
    // The window closes itself after the removal, and the flush lets the pending deletion finish
    // before the open windows are counted.
    flush();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors")), 0);
    // The person's row is gone too, not just the instructor row: without bookings nothing needs
    // it.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Students")), 0);
    EXPECT_TRUE(windows().isEmpty());

    // Bookings: the employee becomes a student.
    const qint32 bo = addInstructor(QStringLiteral("Bo"), QStringLiteral("Oked"));
    const qint32 boPerson = personOf(bo);
    // Both flags start at 'N', so the 'Y' found in Student afterwards must come from the demotion.
    exec(QStringLiteral("UPDATE Students SET Student = 'N', Vendor = 'N' WHERE StudentID = %1")
             .arg(boPerson));
    // Three, so that the number in the message can be recognised as a count of bookings.
    for (int i = 0; i < 3; ++i)
        addBooking(cls, boPerson);
    frmEmpDetails *booked = open(bo);
    script->answer(ui::vbOK);
    booked->DemoteInstructor();
    EXPECT_EQ(titles().last(), QStringLiteral("Cannot Delete Employee"));
    EXPECT_EQ(lastText(), QStringLiteral("This employee has 3 bookings linked to them and so "
                                         "cannot be deleted. Instead, they will be changed to a "
                                         "Student."));
    // The instructor row goes, while the person stays in Students with Employee 'N' and Student
    // 'Y', so the bookings keep their owner.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors")), 0);
    EXPECT_EQ(column(QStringLiteral("Employee"), boPerson), QStringLiteral("N"));
    EXPECT_EQ(column(QStringLiteral("Student"), boPerson), QStringLiteral("Y"));

    // Without right 8: one refusal and nothing else.
    const qint32 kay = addInstructor(QStringLiteral("Kay"), QStringLiteral("Kept"));
    // The clerk may add and edit employees, which does not include deleting them.
    frmEmpDetails *refused = open(kay, QStringLiteral("Edit"), QStringLiteral("clerk"));
    const auto before = script->shown().size();
    script->answer(ui::vbOK);
    refused->cmdDelete_Click();
    EXPECT_EQ(titles(before), QStringList{QStringLiteral("Access Denied")});
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors")), 1);

    // A failing delete says so and keeps the window.
    block(QStringLiteral("Students"), QStringLiteral("DELETE"));
    frmEmpDetails *failing = open(kay);
    // Two boxes follow each other: the question, answered Yes, and the report of the failure.
    script->answer(ui::vbYes).answer(ui::vbOK);
    failing->DemoteInstructor();
    EXPECT_TRUE(lastText().contains(QStringLiteral("could not be removed")));
    // The delete was blocked on Students, yet the instructor row is still there. The two deletions
    // stand or fall together.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors")), 1);
    EXPECT_TRUE(windows().contains(failing));
}

// Another computer gives the booked employee a class (or an assessment) while
// "Cannot Delete Employee" is on screen: the employee is kept with its class, and the
// user is told that nothing was changed.
TEST_F(EmpDetailsTest, AClassGivenWhileTheDemotionIsToldKeepsTheEmployee)
{
    const qint32 cls = addClass(addProgram(QStringLiteral("Term 1")));
    // Two ways in which an employee can gain something that forbids the demotion. In both
    // statements %1 is the instructor and %2 the class; arg() fills them by number, so their order
    // in the text does not matter.
    const struct
    {
        const char *what;
        QString given;
    } cases[] = {
        {"class", QStringLiteral("INSERT INTO InstructorLink (InstructorID, ClassID) VALUES (%1, "
                                 "%2)")},
        {"assessment", QStringLiteral("INSERT INTO Assessments (StudentID, ClassID, InstructorID) "
                                      "VALUES (1, %2, %1)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new employee for each round, since the one before has been given a class or an
        // assessment by then.
        const qint32 bo = addInstructor(QStringLiteral("Bo"), QStringLiteral("Oked"));
        const qint32 boPerson = personOf(bo);
        addBooking(cls, boPerson);
        frmEmpDetails *w = open(bo);
        // The callback runs while the first box is on screen, so the other workstation's insert
        // falls after the first check and before the change. Queued any earlier, the first check
        // would already refuse.
        script->answer(ui::vbOK,
                       [&](const ui::ShownDialog &) { execElsewhere(c.given.arg(bo).arg(cls)); });
        script->answer(ui::vbOK);
        w->DemoteInstructor();
        flush();
        // Looks at the last two titles, because the list still holds those of the round before.
        EXPECT_EQ(titles().mid(titles().size() - 2),
                  QStringList({QStringLiteral("Cannot Delete Employee"),
                               QStringLiteral("Sorry, can't delete now")}));
        EXPECT_EQ(lastText(), QStringLiteral("This employee has been given classes or assessments "
                                             "since you were told. Nothing was changed."));
        EXPECT_EQ(
            count(QStringLiteral("SELECT * FROM Instructors WHERE InstructorID = %1").arg(bo)), 1);
        // The flag is read as well as the instructor row: a half-done demotion could have changed
        // one and not the other.
        EXPECT_EQ(column(QStringLiteral("Employee"), boPerson), QStringLiteral("Y"));
        EXPECT_TRUE(windows().contains(w));
        w->unload();
        flush();
    }
}

// Another computer holding the data file past the wait refuses both ways of removing an
// employee: the user is told in the engine's words, the employee stays, the window too.
TEST_F(EmpDetailsTest, ARemovalRefusedByAnotherWorkstationsLockIsTold)
{
    // Puts the shortened wait back when the test ends, also when it ends early. Without
    // shortening, each round would sit through the full wait for the lock.
    ovix::test::Restore restore;
    ovix::test::ShortenLockWait(restore, dataFile);

    const qint32 cls = addClass(addProgram(QStringLiteral("Term 1")));
    // The boxes differ by path. Without bookings the question comes first and is answered Yes;
    // with a booking the user is just told and presses OK. In both, the second answer is for the
    // report that nothing was changed.
    const struct
    {
        const char *path;
        int bookings;
        QList<int> answers;
    } cases[] = {{"deleted", 0, {ui::vbYes, ui::vbOK}},
                 {"made a student", 1, {ui::vbOK, ui::vbOK}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const qint32 kay = addInstructor(QStringLiteral("Kay"), QStringLiteral("Kept"));
        for (int i = 0; i < c.bookings; ++i)
            addBooking(cls, personOf(kay));
        // Opened before the lock is taken, so that the removal is what runs into it and not the
        // loading.
        frmEmpDetails *w = open(kay);
        jet::Connection other(jet::connectionStringFor(dataFile));
        other.open();
        // The open transaction on a second connection to the same file is what the window's own
        // write has to wait for.
        other.beginTrans();
        for (const int a : c.answers)
            script->answer(a);
        w->DemoteInstructor();
        // Lets go of the file before the checks below and before the next round adds its employee.
        other.rollbackTrans();
        EXPECT_EQ(titles().last(), QStringLiteral("Oops!"));
        // Both parts are required: that nothing was changed, and the engine's own reason, so the
        // user can tell a lock from other failures.
        EXPECT_TRUE(lastText().contains(QStringLiteral("nothing was changed")) &&
                    lastText().contains(
                        QStringLiteral("Could not update; currently locked by another user.")))
            << qPrintable(lastText());
        EXPECT_EQ(
            count(QStringLiteral("SELECT * FROM Instructors WHERE InstructorID = %1").arg(kay)), 1);
        EXPECT_EQ(column(QStringLiteral("Employee"), personOf(kay)), QStringLiteral("Y"));
        EXPECT_TRUE(windows().contains(w));
        w->unload();
        flush();
    }
}

TEST_F(EmpDetailsTest, FamilyButtonsLinkCopyAndRemove)
{
    // The family contact, another member and Ivy make up the three parties. The contact's empty
    // city and Ivy's own city are chosen to show which value wins when details are copied.
    const qint32 family = addStudent(QStringLiteral("Fay"), QStringLiteral("Home"));
    const qint32 member = addStudent(QStringLiteral("Kid"), QStringLiteral("Home"));
    exec(QStringLiteral("UPDATE Students SET Vendor = 'Y', Address = '1 Fam St', City = Null, "
                        "[Home Phone] = '9000' WHERE StudentID = %1")
             .arg(family));
    exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2").arg(family).arg(member));
    exec(QStringLiteral("UPDATE Students SET City = 'Own City' WHERE StudentID = %1").arg(ivyPerson));
    frmEmpDetails *w = open(ivy);
    w->cmdEdit_Click();

    EmpStandIn *chooser = standIn(QStringLiteral("frmChangeFamily"));
    w->cmdEditFamily_Click();
    EXPECT_EQ(chooser->calls, QStringList{QStringLiteral("Load_Up|frmEmpDetails")});
    script->answer(ui::vbYes);
    const QString text = QStringLiteral("Home, Fay (ID#%1)").arg(family);
    // Called with the text alone: the number is taken from the "(ID#...)" at its end, as the tag
    // checked below shows.
    w->ChangeFamily(text);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Load Data?")});
    EXPECT_EQ(w->lblFamily->text(), text);
    EXPECT_EQ(ui::tag(w->lblFamily), QString::number(family));
    // The family buttons have swapped over from the state of an individual: opening is offered,
    // creating is not.
    EXPECT_FALSE(w->cmdFamily->isHidden());
    EXPECT_TRUE(w->cmdAttachFamily->isHidden());
    EXPECT_EQ(w->fieldText(4), QStringLiteral("1 Fam St"));
    EXPECT_EQ(w->fieldText(5), QStringLiteral("Own City")) << "an empty family city keeps the own";
    EXPECT_EQ(w->fieldText(8), QStringLiteral("9000"));
    ASSERT_TRUE(w->cmdSave_Click());
    // The link is written together with the details. The checks after it follow the changed
    // details out to the contact and to the other member.
    EXPECT_EQ(column(QStringLiteral("Family"), ivyPerson), QString::number(family));
    // The contact changed: the family and every member take the employee's details.
    EXPECT_EQ(column(QStringLiteral("City"), family), QStringLiteral("Own City"));
    EXPECT_EQ(column(QStringLiteral("City"), member), QStringLiteral("Own City"));

    // A save without a contact change touches no family row.
    exec(QStringLiteral("UPDATE Students SET City = 'Theirs' WHERE StudentID = %1").arg(member));
    // The last name is set and the contact fields are left alone. The member's city, changed in
    // the file just before, would be overwritten if the save copied details each time.
    w->cmdEdit_Click();
    w->setFieldText(2, QStringLiteral("Coach"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("City"), member), QStringLiteral("Theirs"));
    // A detail typed goes alone: the member's own City stays.
    w->cmdEdit_Click();
    // One detail changes, the home phone, and that one alone is passed on to the member.
    w->setFieldText(8, QStringLiteral("9999"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Home Phone"), member), QStringLiteral("9999"));
    EXPECT_EQ(column(QStringLiteral("City"), member), QStringLiteral("Theirs"));

    // Opening the family: the window's user needs right 12.
    EmpStandIn *details = standIn(QStringLiteral("frmFamDetails"));
    w->cmdFamily_Click();
    EXPECT_EQ(details->calls,
              QStringList{QStringLiteral("LoadUp|%1|frmEmpDetails|").arg(family)});
    EmpStandIn *password = standIn(QStringLiteral("frmPassword"));
    // The clerk lacks the right to open a family, so the same button leads to a box and then to
    // the password window, which receives the operation's name and the family number to go on
    // with.
    frmEmpDetails *clerks = open(ivy, QStringLiteral("Edit"), QStringLiteral("clerk"));
    script->answer(ui::vbOK);
    clerks->cmdFamily_Click();
    EXPECT_EQ(password->calls,
              QStringList{QStringLiteral("LoadUp|frmEmpDetails|Family from Students|%1").arg(family)});

    // Removing, and a new family being made ("NEWFAM") keep the stored Family.
    w->cmdEdit_Click();
    // Removal is followed at once by the start of a new family, before any save, to see which of
    // the two decides what is stored.
    w->cmdRemoveFamily_Click();
    EXPECT_EQ(w->lblFamily->text(), QStringLiteral("(individual)"));
    EXPECT_FALSE(w->cmdAttachFamily->isHidden());
    EmpStandIn *newFamily = standIn(QStringLiteral("frmFamily"));
    w->cmdAttachFamily_Click();
    EXPECT_EQ(newFamily->calls, QStringList{QStringLiteral("LoadUp|frmEmpDetails")});
    EXPECT_EQ(newFamily->box("txtSID"), QString::number(ivyPerson));
    // The tag normally holds the family's number. This word in its place marks a family still
    // being made, and the save then leaves the stored link as it was.
    EXPECT_EQ(ui::tag(w->lblFamily), QStringLiteral("NEWFAM"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Family"), ivyPerson), QString::number(family));
    w->cmdEdit_Click();
    // This time nothing follows the removal, so the save writes 0, the value for a person without
    // a family.
    w->cmdRemoveFamily_Click();
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Family"), ivyPerson), QStringLiteral("0"));
}

TEST_F(EmpDetailsTest, AFamilyDeletedAfterTheWindowLoadedIsToldNotOpenedEmpty)
{
    const qint32 family = addStudent(QStringLiteral("Fay"), QStringLiteral("Home"));
    exec(QStringLiteral("UPDATE Students SET Vendor = 'Y' WHERE StudentID = %1").arg(family));
    exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2")
             .arg(family)
             .arg(ivyPerson));
    // Both windows that the button could lead to are replaced, so the test can show that neither
    // was called.
    EmpStandIn *details = standIn(QStringLiteral("frmFamDetails"));
    EmpStandIn *password = standIn(QStringLiteral("frmPassword"));
    // Both windows load while the family still exists. One user may open families and the other
    // may not.
    frmEmpDetails *w = open(ivy);
    frmEmpDetails *clerks = open(ivy, QStringLiteral("Edit"), QStringLiteral("clerk"));
    // The family goes as the family window deletes it; both windows still show it.
    exec(QStringLiteral("UPDATE Students SET Family = '0' WHERE Family = %1").arg(family));
    exec(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(family));

    for (frmEmpDetails *window : {w, clerks}) {
        script->answer(ui::vbOK);
        // The message is the same for both users, so the family's existence is checked before the
        // right to open it.
        window->cmdFamily_Click();
        ASSERT_FALSE(titles().isEmpty());
        EXPECT_EQ(titles().last(), QStringLiteral("Oops!"));
        EXPECT_EQ(lastText(), QStringLiteral("This family no longer exists. It may have been "
                                             "deleted since this record was opened."));
    }
    EXPECT_TRUE(details->calls.isEmpty()) << "no empty family window";
    EXPECT_TRUE(password->calls.isEmpty()) << "no authorisation asked for a gone family";
}

TEST_F(EmpDetailsTest, EmailAndPhotoActions)
{
    frmEmpDetails *w = open(ivy);
    script->answer(ui::vbOK);
    w->imgEmail_Click();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("No Email Address")});
    EXPECT_EQ(lastText(), QStringLiteral("You must set an email address before you can send an "
                                         "email to this person."));

    exec(QStringLiteral("UPDATE Students SET [Email Address] = 'ivy@pool.au' WHERE StudentID = %1")
             .arg(ivyPerson));
    // A new window, because the one opened above was loaded before the address was stored.
    frmEmpDetails *addressed = open(ivy);
    script->answer(ui::vbOK);
    addressed->imgEmail_Click(); // no e-mail window yet: says so, opens nothing
    EXPECT_EQ(lastText(), QStringLiteral("Sending email is not available yet."));
    // Registered after the first click, which had to meet a name with no window behind it.
    EmpStandIn *mail = standIn(QStringLiteral("frmEmail"));
    addressed->imgEmail_Click();
    EXPECT_EQ(mail->box("txtTo"), QStringLiteral("ivy@pool.au"));
    EXPECT_EQ(mail->box("txtToName"), QStringLiteral("Ivy Coach"));
    EXPECT_EQ(mail->property("ToFriendly").toString(), QStringLiteral("Ivy Coach (ivy@pool.au)"));
    EXPECT_EQ(mail->property("strIDs").toString(), QString::number(ivyPerson));

    // Deleting a photograph that is not there reports the file system's error.
    script->answer(ui::vbOK);
    w->btnDelPic_Click();
    EXPECT_EQ(titles().last(), QStringLiteral("Oops! Error Deleting Image"));
    EXPECT_TRUE(lastText().endsWith(QStringLiteral("(#53)"))) << lastText().toStdString();

    EmpStandIn *photo = standIn(QStringLiteral("frmPhoto"));
    w->btnLoadPic_Click();
    // The photo window is told the person's number and not the instructor's.
    EXPECT_EQ(photo->box("txtID"), QString::number(ivyPerson));
    // The tag names the window that asked for the photo.
    EXPECT_EQ(ui::tag(photo), QStringLiteral("frmEmpDetails"));
}

TEST_F(EmpDetailsTest, QualificationsAreAddedEditedAndDeletedForEveryOpenWindow)
{
    // An employee not yet saved has no number that a qualification could refer to, so the button
    // refuses and opens nothing.
    frmEmpDetails *unsaved = open(0, QStringLiteral("Add"));
    script->answer(ui::vbOK);
    unsaved->cmdNewQualification_Click();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Save first please")});
    EXPECT_EQ(lastText(),
              QStringLiteral("You must save this employee before qualifications can be entered."));
    EXPECT_EQ(script->shown().last().icon, ui::vbInformation);
    EXPECT_FALSE(qualOpen());

    const qint32 bo = addInstructor(QStringLiteral("Bo"), QStringLiteral("Other"));
    // Two windows on the same employee and one on another, to see that saving a qualification
    // refreshes the first two and leaves the third without it.
    frmEmpDetails *w = open(ivy);
    frmEmpDetails *second = open(ivy);
    frmEmpDetails *others = open(bo);
    w->cmdNewQualification_Click();
    // The button has already opened the window; loading it by name gives that same open one. The
    // cast yields null if another kind of window is registered under the name, which the assertion
    // catches.
    auto *qual = qobject_cast<frmEmpQual *>(ui::LoadWindowByName(QStringLiteral("frmEmpQual")));
    ASSERT_NE(qual, nullptr);
    EXPECT_EQ(qual->caption(), QStringLiteral("Employee Qualification"));
    EXPECT_EQ(qual->lblName->text(), QStringLiteral("Ivy Coach"));
    EXPECT_EQ(qual->fieldText(1), QString::number(ivy));
    EXPECT_EQ(qual->chkInactive->text(), QStringLiteral("This Qualification is Renewed / Inactive"));
    ovix::test::saveScreenshot(qual, QStringLiteral("frmEmpQual"));

    // A bad expiry is refused and the window keeps what was typed.
    qual->setFieldText(2, QStringLiteral("Pool Lifeguard 'A' #1; <b>&"));
    // Not a date, so OK must refuse and write nothing. The name typed just above contains quotes,
    // a hash and markup, and has to survive both the refusal and the save unchanged.
    qual->setFieldText(4, QStringLiteral("next year"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(qual->cmdOK_Click());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM QualRec")), 0);
    EXPECT_EQ(qual->fieldText(2), QStringLiteral("Pool Lifeguard 'A' #1; <b>&"));
    // An empty expiry is allowed and is stored as Null, where a text that is no date was refused.
    qual->setFieldText(4, QString());
    qual->chkInactive->setChecked(true);
    ASSERT_TRUE(qual->cmdOK_Click());
    flush();
    // There is just one row in the table, so the query needs no condition.
    const qint32 id = value(QStringLiteral("SELECT QualRecID FROM QualRec")).toInt();
    EXPECT_TRUE(value(QStringLiteral("SELECT Expires FROM QualRec")).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT Inactive FROM QualRec")).toInt(), 1);
    // Both windows of the employee list it at once; the other employee's lists none.
    for (frmEmpDetails *shown : {w, second}) {
        // An assertion, because the comparison below reads row 1, which exists just when the list
        // was reloaded.
        ASSERT_EQ(shown->grd3->rows(), 2);
        EXPECT_EQ(gridRow(shown->grd3, 1),
                  (QStringList{QString::number(id), "Pool Lifeguard 'A' #1; <b>&", "", "", "", ""}));
        EXPECT_EQ(shown->grd3->cellAlignment(1, 0), ui::flexAlignCenterCenter);
    }
    EXPECT_EQ(others->grd3->rows(), 1);

    // A double click on the head row opens nothing; on the row it opens the qualification.
    w->grd3->setGridRow(0);
    w->grd3_DblClick();
    EXPECT_FALSE(qualOpen());
    w->grd3->setGridRow(1);
    w->grd3_DblClick();
    // Fetched again, as the earlier window closed after its successful save and the old pointer no
    // longer refers to a live one.
    qual = qobject_cast<frmEmpQual *>(ui::LoadWindowByName(QStringLiteral("frmEmpQual")));
    EXPECT_EQ(qual->fieldText(0), QString::number(id));
    EXPECT_EQ(qual->fieldText(2), QStringLiteral("Pool Lifeguard 'A' #1; <b>&"));
    EXPECT_TRUE(qual->chkInactive->isChecked());
    qual->setFieldText(4, QStringLiteral("31/12/2027"));
    // Closed by the close box: the question, and Yes saves.
    script->answer(ui::vbYes);
    // Here Yes saves and closes, unlike the employee window, which saves and stays open.
    EXPECT_TRUE(qual->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(titles().last(), QStringLiteral("Wait a minute"));
    EXPECT_EQ(lastText(), QStringLiteral("Do you want to save changes to this qualification?"));
    flush();
    // Compared as a date and not as text, so the check does not depend on how the column is
    // displayed.
    EXPECT_EQ(value(QStringLiteral("SELECT Expires FROM QualRec")).toDateTime().date(),
              QDate(2027, 12, 31));
    EXPECT_EQ(w->grd3->textMatrix(1, 3).isEmpty(), false);
    // The expiry date shows whole in its column.
    EXPECT_TRUE(ovix::test::FitsColumn(w->grd3, 3, w->grd3->textMatrix(1, 3)))
        << qPrintable(w->grd3->textMatrix(1, 3));

    // Delete: nothing for a new one; No keeps the row, Yes deletes it; lists reload.
    w->cmdNewQualification_Click();
    qual = qobject_cast<frmEmpQual *>(ui::LoadWindowByName(QStringLiteral("frmEmpQual")));
    const auto before = script->shown().size();
    qual->cmdDelete_Click();
    // The new qualification has no row yet, so Delete neither asks nor does anything.
    EXPECT_EQ(script->shown().size(), before);
    w->grd3->setGridRow(1);
    // The double click loads the stored row into the qualification window that is already open,
    // which is why the pointer from above can still be used.
    w->grd3_DblClick();
    script->answer(ui::vbNo);
    qual->cmdDelete_Click();
    EXPECT_EQ(titles().last(), QStringLiteral("Delete?"));
    EXPECT_EQ(script->shown().last().icon, ui::vbInformation);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM QualRec")), 1);
    // After No the window stays loaded with its row, so the second Delete works on the same one.
    EXPECT_TRUE(qual->isLoaded());
    script->answer(ui::vbYes);
    qual->cmdDelete_Click();
    flush();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM QualRec")), 0);
    // Both windows of the employee drop the row, back to the head row alone.
    EXPECT_EQ(w->grd3->rows(), 1);
    EXPECT_EQ(second->grd3->rows(), 1);
}

// The qualification asks as its close box does at a way out of the program too (the main
// window closing, the desktop's session ending): Cancel keeps what was typed. Only the
// program's own close asks nothing.
// The employee deleted on another workstation while a new qualification was typed: no
// qualification is written for an employee the file no longer holds; the user is told and
// the window keeps what was typed.
TEST_F(EmpDetailsTest, ANewQualificationOfAnEmployeeDeletedElsewhereWritesNothing)
{
    frmEmpDetails *w = open(ivy);
    w->cmdNewQualification_Click();
    auto *qual = qobject_cast<frmEmpQual *>(ui::LoadWindowByName(QStringLiteral("frmEmpQual")));
    ASSERT_NE(qual, nullptr);
    qual->setFieldText(2, QStringLiteral("Pool Lifeguard"));
    // The qualification window took the employee's number when it opened. The deletion comes after
    // that, so just a check during the save can notice it.
    execElsewhere(QStringLiteral("DELETE FROM Instructors WHERE InstructorID = %1").arg(ivy));
    script->answer(ui::vbOK);
    EXPECT_FALSE(qual->cmdOK_Click());
    EXPECT_EQ(lastText(), QStringLiteral("The employee was deleted on another workstation, so the "
                                         "qualification was not saved."));
    // The queued OK was used, so the user really was told.
    EXPECT_EQ(script->pending(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM QualRec")), 0);
    EXPECT_EQ(qual->fieldText(2), QStringLiteral("Pool Lifeguard"));
    // A close by the program asks nothing, so what was typed is dropped here without an answer
    // being queued.
    qual->unload(ui::CloseReason::Code);
    w->unload(ui::CloseReason::Code);
    flush();
}

TEST_F(EmpDetailsTest, AQualificationAsksBeforeAWayOutDropsIt)
{
    frmEmpDetails *w = open(ivy);
    // Pairs each reason for closing with whether the question is due.
    const struct
    {
        ui::CloseReason reason;
        bool asks;
    } cases[] = {
        {ui::CloseReason::ControlMenu, true},
        {ui::CloseReason::MdiForm, true},
        {ui::CloseReason::AppWindows, true},
        {ui::CloseReason::Code, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.reason));
        w->cmdNewQualification_Click();
        // A new window in each round, since the round before closed its own.
        auto *qual = qobject_cast<frmEmpQual *>(ui::LoadWindowByName(QStringLiteral("frmEmpQual")));
        ASSERT_NE(qual, nullptr);
        qual->setFieldText(2, QStringLiteral("Swim Teacher"));
        const auto before = script->shown().size();
        if (c.asks) {
            // Cancel comes first, to show that the close is stopped and the text kept. The No
            // queued after it serves the second close, made below for all the cases.
            script->answer(ui::vbCancel);
            EXPECT_FALSE(qual->unload(c.reason));
            ASSERT_EQ(script->shown().size(), before + 1);
            EXPECT_EQ(lastText(), QStringLiteral("Do you want to save changes to this qualification?"));
            EXPECT_EQ(qual->fieldText(2), QStringLiteral("Swim Teacher"));
            script->answer(ui::vbNo);
        }
        EXPECT_TRUE(qual->unload(c.reason));
        // Two boxes when the reason asks, one for Cancel and one for No, and none for the
        // program's own close.
        EXPECT_EQ(script->shown().size(), before + (c.asks ? 2 : 0));
        flush();
    }
    // No round answered Yes, so nothing may have been written, the silent close included.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM QualRec")), 0);
}

TEST_F(EmpDetailsTest, ThePersonSearchOpensAndAddsEmployees)
{
    students::RegisterFindStudentWindow();
    auto *find = static_cast<frmFindStudent *>(ui::LoadWindowByName(QStringLiteral("frmFindStudent")));
    // Loaded this way the search lists employees, and its buttons open and add employee records.
    find->LoadUp(2, QString());
    const auto found = find->cbo->listWidget()->findItems(QStringLiteral("Coach, Ivy"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // The entry is chosen by its row as found by exact text, so the test does not depend on how
    // the list is sorted.
    find->cbo->setListIndex(find->cbo->listWidget()->row(found.first()));
    find->cmdNext_Click();
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows()[0]->fieldText(0), QString::number(ivy));
    EXPECT_EQ(windows()[0]->lblName->text(), QStringLiteral("Ivy Coach"));

    find->cmdAddStudent_Click();
    ASSERT_EQ(windows().size(), 2);
    // The window opened last. The first one, on Ivy, stays open beside it.
    frmEmpDetails *added = windows()[1];
    EXPECT_EQ(added->strMode(), QStringLiteral("Add"));
    EXPECT_TRUE(added->cmdSave->isEnabled());
    added->setFieldText(1, QStringLiteral("Zed"));
    added->setFieldText(2, QStringLiteral("Aardvark"));
    ASSERT_TRUE(added->cmdSave_Click());
    // The save reloads the search's list.
    EXPECT_FALSE(find->cbo->listWidget()->findItems(QStringLiteral("Aardvark, Zed"), Qt::MatchExactly).isEmpty());

    // "New Employee" approved by another user: a new window working for that user.
    useraccess::RunAuthorisedOperation({find, QStringLiteral("New Employee"), QString(),
                                        QStringLiteral("clerk"), nullptr});
    // The approved operation opens a third window and does not reuse the one that was just saved.
    ASSERT_EQ(windows().size(), 3);
    // The new window works for the user who approved it. That differs from the account panel,
    // where the approval left the window's own user in place.
    EXPECT_EQ(windows()[2]->userId(), QStringLiteral("clerk"));
    EXPECT_EQ(windows()[2]->strMode(), QStringLiteral("Add"));
    EXPECT_TRUE(windows()[2]->cmdSave->isEnabled());
    ui::Forms::unloadByName(QStringLiteral("frmFindStudent"));
}

TEST_F(EmpDetailsTest, TheDuplicatesWindowOpensAnEmployeeInTheEmployeeRecord)
{
    // Ivy, an employee who also swims, shares her name with another student.
    exec(QStringLiteral("UPDATE Students SET Student = 'Y', Employee = 'Y' WHERE StudentID = %1")
             .arg(ivyPerson));
    // Gives the duplicates window a pair to list, as it needs two people with one name.
    addStudent(QStringLiteral("Ivy"), QStringLiteral("Coach"));
    students::RegisterStudentUtilityWindows();
    auto *dups = static_cast<frmDuplicates *>(ui::LoadWindowByName(QStringLiteral("frmDuplicates")));
    // The number in brackets tells the two namesakes apart; it is the person's number.
    const QString entry = QStringLiteral("Coach, Ivy (SID#%1)").arg(ivyPerson);
    const auto found = dups->cbo->listWidget()->findItems(entry, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    dups->cbo->setListIndex(dups->cbo->listWidget()->row(found.first()));
    dups->cbo_DblClick();
    ASSERT_EQ(windows().size(), 1);
    // The entry carried a StudentID, but the record opened is the employee's, with the
    // InstructorID in field 0.
    EXPECT_EQ(windows()[0]->fieldText(0), QString::number(ivy));
    EXPECT_EQ(windows()[0]->strMode(), QStringLiteral("Edit"));
    EXPECT_EQ(windows()[0]->lblName->text(), QStringLiteral("Ivy Coach"));
    ui::Forms::unloadByName(QStringLiteral("frmDuplicates"));
}

TEST_F(EmpDetailsTest, StatisticsTabShowsTheInstructorsFigures)
{
    const qint32 older = addProgram(QStringLiteral("Autumn"));
    const qint32 newer = addProgram(QStringLiteral("Winter"));
    // The end dates decide the order in which the programs are offered below: the later one,
    // Winter, comes first although Autumn was added first.
    exec(QStringLiteral("UPDATE Programs SET EndDate = #2026-03-31# WHERE ProgramID = %1").arg(older));
    exec(QStringLiteral("UPDATE Programs SET EndDate = #2026-07-31# WHERE ProgramID = %1").arg(newer));
    // A program in which Ivy has no class, to show that the list leaves it out.
    addProgram(QStringLiteral("Not taught"));
    const qint32 a = addClass(older, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30,
                              vb::Currency(100), 8);
    const qint32 b = addClass(newer, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30,
                              vb::Currency(100), 8);
    linkInstructor(a, ivy);
    linkInstructor(b, ivy);
    const qint32 kim = addStudent(QStringLiteral("Kim"), QStringLiteral("Ray"));
    // Kim is booked in both classes and Lou's one booking is cancelled, so the total below speaks
    // of one student: Kim counts once and Lou not at all.
    addBooking(a, kim);
    addBooking(b, kim);
    addBooking(b, addStudent(QStringLiteral("Lou"), QStringLiteral("Ray")),
               QStringLiteral("Cancelled"));
    // Two assessments pass and one, with level 0, does not. That gives 2/3, or 66.7 percent, shown
    // as 67%.
    for (int level : {1, 1, 0})
        exec(QStringLiteral("INSERT INTO Assessments (ClassID, PassLevel) VALUES (%1, %2)")
                 .arg(a)
                 .arg(level));

    frmEmpDetails *w = open(ivy);
    EXPECT_EQ(w->lblStatTotal->text(), QStringLiteral("Ivy has taught 1 students in total."));
    for (QLabel *l : {w->lblStatTotal, w->lblStatFillRate, w->lblPassRate})
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << "a name is never markup";
    EXPECT_EQ(w->lblStatFillRate->text(), QStringLiteral("Overall, Ivy's classes are 6% full."));
    EXPECT_EQ(w->lblPassRate->text(), QStringLiteral("Ivy has a student pass rate of 2/3   (67%)"));
    QStringList programs;
    // Joins each entry's text with the number stored behind it, so one comparison covers the
    // order, the names and the program numbers.
    for (int i = 0; i < w->cboProgram->count(); ++i)
        programs << w->cboProgram->itemText(i) + QLatin1Char('=') +
                        w->cboProgram->itemData(i).toString();
    EXPECT_EQ(programs, (QStringList{QStringLiteral("Winter=%1").arg(newer),
                                     QStringLiteral("Autumn=%1").arg(older)}));
    // No program is chosen at first, and the grid is empty until one is.
    EXPECT_EQ(w->cboProgram->currentIndex(), -1);
    EXPECT_EQ(w->grdStats->rows(), 0);

    // Index 1 is Autumn. Its class has one booking against the size of 8 given above: 12.5
    // percent, shown as 13%.
    w->cboProgram->setCurrentIndex(1);
    ASSERT_EQ(w->grdStats->rows(), 6);
    EXPECT_EQ(gridRow(w->grdStats, 4), (QStringList{"Class % Full", "13%"}));
    EXPECT_EQ(gridRow(w->grdStats, 5), (QStringList{"Pass Rate", "2/3   (67%)"}));
    // Taking the choice away empties the grid again, so no figures are left standing without a
    // program.
    w->cboProgram->setCurrentIndex(-1);
    EXPECT_EQ(w->grdStats->rows(), 0);

    // Viewing only ("View") and a new employee keep the captions.
    for (const auto &[id, mode] : {std::pair{ivy, QStringLiteral("View")},
                                   std::pair{qint32(0), QStringLiteral("Add")}}) {
        frmEmpDetails *other = open(id, mode);
        EXPECT_EQ(other->lblStatTotal->text(),
                  QStringLiteral("Total Students taught (in all programs)"));
        EXPECT_EQ(other->lblPassRate->text(), QStringLiteral("Student Pass Rate %"));
        EXPECT_EQ(other->cboProgram->count(), mode == QLatin1String("Add") ? 0 : 2);
        // The window opened with "Add" is in editing and would ask about saving when it is closed.
        other->cmdSave->setEnabled(false);
    }
}

TEST_F(EmpDetailsTest, StatisticsOfAnInstructorWithoutClasses)
{
    frmEmpDetails *w = open(ivy);
    EXPECT_EQ(w->lblStatTotal->text(), QStringLiteral("Ivy has taught 0 students in total."));
    EXPECT_EQ(w->lblStatFillRate->text(), QStringLiteral("Overall, Ivy's classes are 0% full."));
    // With no assessments there is nothing to divide by, so the percentage is left out and just
    // 0/0 is shown.
    EXPECT_EQ(w->lblPassRate->text(), QStringLiteral("Ivy has a student pass rate of 0/0"));
    EXPECT_EQ(w->cboProgram->count(), 0);
}

TEST_F(EmpDetailsTest, PromotingAStudentOpensTheNewEmployeeForEditing)
{
    // Two students with the same name, so the number in the list entry is all that tells which one
    // is promoted.
    const qint32 first = addStudent(QStringLiteral("Sam"), QStringLiteral("Lee"));
    const qint32 second = addStudent(QStringLiteral("Sam"), QStringLiteral("Lee"));
    exec(QStringLiteral("UPDATE Students SET Student = 'Y', Employee = 'N' WHERE StudentID IN "
                        "(%1, %2)").arg(first).arg(second));
    // The shared instance is used, so the tests reach the same promotion window the program would
    // show.
    auto *w = ui::Forms::shared<frmPromoteStudent>();
    w->showForm();
    EXPECT_EQ(w->caption(), QStringLiteral("Promote Student"));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Promote Student to Employee Status"));
    EXPECT_EQ(w->Label5->text(), QStringLiteral("Choose a Student from the list:"));
    EXPECT_EQ(w->cmdNext->text(), QStringLiteral("Promote"));
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("2 students on file"));

    const QString entry = QStringLiteral("Lee, Sam (SID#%1)").arg(second);
    // Three near misses: other letter case, the name without its number, and a blank at the end.
    // Each must be refused, since promoting on a guess could pick the namesake.
    for (const QString &inexact : {QStringLiteral("lee, sam (SID#%1)").arg(second),
                                   QStringLiteral("Lee, Sam"), entry + QLatin1Char(' ')}) {
        w->cbo->setText(inexact);
        script->answer(ui::vbOK);
        w->cmdNext_Click();
        // Ivy is still the one instructor after each attempt.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors")), 1) << qPrintable(inexact);
        // Told, never silent.
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("There is no student \"%1\" in the list. Please choose a student "
                                 "from the list.")
                      .arg(inexact));
    }
    EXPECT_TRUE(windows().isEmpty());

    w->cbo->setText(entry);
    w->cmdNext_Click();
    // The promotion window closes itself after a success; find() does not create one, so null
    // means that it is gone.
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmPromoteStudent")), nullptr);
    const qint32 made =
        value(QStringLiteral("SELECT InstructorID FROM Instructors WHERE StudentID = %1").arg(second))
            .toInt();
    ASSERT_GT(made, 0);
    // A promoted person keeps the Student flag; being an employee comes on top of it.
    EXPECT_EQ(column(QStringLiteral("Student"), second), QStringLiteral("Y"));
    // The namesake has not become an employee.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors WHERE StudentID = %1").arg(first)), 0);
    ASSERT_EQ(windows().size(), 1);
    frmEmpDetails *employee = windows().first();
    EXPECT_EQ(employee->lngInstructorID(), made);
    EXPECT_EQ(employee->strMode(), QStringLiteral("Edit"));
    EXPECT_EQ(employee->fieldText(0), QString::number(made));
    EXPECT_EQ(employee->grd3->rows(), 1) << "no qualifications";
    EXPECT_EQ(employee->cboProgram->count(), 0);

    // Still listed until the employee is saved: a second promotion opens the same row.
    employee->cmdSave->setEnabled(false);
    employee->unload();
    // The first window was closed by the promotion, so this creates a new one and reads the list
    // again.
    w = ui::Forms::shared<frmPromoteStudent>();
    w->showForm();
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("2 students on file"));
    w->cbo->setText(entry);
    w->cmdNext_Click();
    // Promoting the same person again finds the existing instructor row and opens it, so there is
    // still just one.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors WHERE StudentID = %1").arg(second)), 1);
    EXPECT_EQ(windows().last()->lngInstructorID(), made);
}

// The promotion window reads its students once as it opens, their numbers and names alone,
// not again at the activation that comes with its show; coming back to it later reads them
// again, what was typed kept.
TEST_F(EmpDetailsTest, ThePromotionWindowReadsItsStudentsOnceAsItOpens)
{
    for (const char *first : {"Ann", "Ben"}) {
        const qint32 id = addStudent(QString::fromLatin1(first), QStringLiteral("Ash"));
        exec(
            QStringLiteral("UPDATE Students SET Student = 'Y', Employee = 'N' WHERE StudentID = %1")
                .arg(id));
    }
    // Watches the statements run on the window's own database connection. It is set up before the
    // window opens, so the first read is counted.
    ovix::test::PeopleListReads traced(Global::DbConnection().handle());
    // References and not copies, so the values read later are the current ones.
    const int &reads = traced.reads;
    const int &widest = traced.widest;
    auto *w = ui::Forms::shared<frmPromoteStudent>();
    w->showForm();
    // An event on the stack is fine with sendEvent(), which handles it at once and does not take
    // ownership as postEvent() would.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &activate);
    flush();
    // Showing the window and the activation that follows together cause a single read.
    EXPECT_EQ(reads, 1);
    // Three columns at most: the number and the two names.
    EXPECT_EQ(widest, 3);
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("2 students on file"));

    const qint32 cy = addStudent(QStringLiteral("Cy"), QStringLiteral("Ash"));
    exec(QStringLiteral("UPDATE Students SET Student = 'Y', Employee = 'N' WHERE StudentID = %1")
             .arg(cy));
    // Typed before the window is activated again, to see that reloading the list does not wipe it.
    w->cbo->setText(QStringLiteral("Ash"));
    QCoreApplication::sendEvent(w, &activate);
    flush();
    // This activation stands for coming back to the window, so the list is read again and includes
    // the student added meanwhile.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("3 students on file"));
    EXPECT_EQ(w->cbo->text(), QStringLiteral("Ash"));
}

// Every promotion goes to the one shared employee window, reused while it is open; an
// employee window opened elsewhere (a search's) keeps its own employee.
TEST_F(EmpDetailsTest, PromotionsReuseTheOneSharedEmployeeWindow)
{
    // Hides the fixture's member of the same name for the rest of this test; the employee meant
    // here is Ivy Oak.
    const qint32 ivy = addInstructor(QStringLiteral("Ivy"), QStringLiteral("Oak"));
    frmEmpDetails *searched = open(ivy);
    searched->showForm();
    QList<qint32> promoted;
    for (const char *first : {"Ann", "Ben"}) {
        const qint32 id = addStudent(QString::fromLatin1(first), QStringLiteral("Ash"));
        exec(QStringLiteral("UPDATE Students SET Student = 'Y', Employee = 'N' WHERE StudentID = %1")
                 .arg(id));
        auto *w = ui::Forms::shared<frmPromoteStudent>();
        w->showForm();
        w->cbo->setText(QStringLiteral("Ash, %1 (SID#%2)").arg(QString::fromLatin1(first)).arg(id));
        w->cmdNext_Click();
        promoted << value(QStringLiteral("SELECT InstructorID FROM Instructors WHERE StudentID = %1")
                              .arg(id))
                        .toInt();
    }
    // Two windows after two promotions: the one the search opened and the shared one, which the
    // second promotion used again.
    ASSERT_EQ(windows().size(), 2);
    EXPECT_EQ(searched->lngInstructorID(), ivy);
    // Returns the shared window that is already open, so it can be compared with the one in the
    // list.
    frmEmpDetails *shared = ui::Forms::shared<frmEmpDetails>();
    EXPECT_EQ(windows().last(), shared);
    EXPECT_TRUE(shared->isVisible());
    // The shared window has moved on to the second promotion's employee.
    EXPECT_EQ(shared->lngInstructorID(), promoted.last());
    EXPECT_EQ(shared->strMode(), QStringLiteral("Edit"));
}

TEST_F(EmpDetailsTest, PromotingTheEntryOfAStudentRenamedSinceItWasListed)
{
    const qint32 al = addStudent(QStringLiteral("Al"), QStringLiteral("Bee"));
    exec(QStringLiteral("UPDATE Students SET Student = 'Y', Employee = 'N' WHERE StudentID = %1")
             .arg(al));
    auto *w = ui::Forms::shared<frmPromoteStudent>();
    w->showForm();
    // Renamed after the list was read, so the entry typed next still carries the old first name.
    // The number in it is what identifies the student.
    exec(QStringLiteral("UPDATE Students SET [First Name] = 'Alan' WHERE StudentID = %1").arg(al));
    w->cbo->setText(QStringLiteral("Bee, Al (SID#%1)").arg(al));
    w->cmdNext_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Instructors WHERE StudentID = %1").arg(al)), 1);
    ASSERT_EQ(windows().size(), 1);
    windows().first()->cmdSave->setEnabled(false);
}

TEST_F(EmpDetailsTest, APromotionThatFailsWritesNothing)
{
    // The promotion is lent through the authorisation window under right 7.
    const useraccess::AuthorisedOperation *lent =
        useraccess::FindAuthorisedOperation(QStringLiteral("Promote Student"));
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(lent->index, 7);

    const qint32 kim = addStudent(QStringLiteral("Kim"), QStringLiteral("Ray"));
    exec(QStringLiteral("UPDATE Students SET Student = 'Y', Employee = 'N' WHERE StudentID = %1")
             .arg(kim));
    // Makes the insert of the instructor row fail, which leaves the earlier change to the student
    // for the rollback to undo.
    block(QStringLiteral("Instructors"), QStringLiteral("INSERT"));
    auto *w = ui::Forms::shared<frmPromoteStudent>();
    w->showForm();
    // Listed, then no longer a student: the promotion's first change shows in the rollback.
    exec(QStringLiteral("UPDATE Students SET Student = 'N' WHERE StudentID = %1").arg(kim));
    w->cbo->setText(QStringLiteral("Ray, Kim (SID#%1)").arg(kim));
    // The entry must still be in the list, or the click would end in "There is no student" and the
    // failing write would not be reached.
    ASSERT_GE(w->cbo->listIndex(), 0);
    script->answer(ui::vbOK);
    w->cmdNext_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    // It was set to 'N' after listing. A promotion that stopped halfway without undoing its first
    // change would leave another value here.
    EXPECT_EQ(column(QStringLiteral("Student"), kim), QStringLiteral("N")) << "rolled back";
    EXPECT_TRUE(windows().isEmpty());
    w->unload();
}

#include "empdetails_test.moc"
