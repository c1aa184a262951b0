/*
 * Drives the student record window through its controls and handlers on a test database, and
 * checks what it shows, what it stores and which questions it asks. A test adds rows, opens the
 * window with open(), queues answers in script before the call that will ask, and then reads the
 * controls, the columns and the messages shown. Windows that the record opens by name are replaced
 * by StandIn objects, which write down the calls they get. StudentHistoryTest builds on
 * StudentDetailsTest and adds ledger rows for the history grids. The current user, the date format
 * and the window registry are global, so the fixture sets them up and tests or the tear-down put
 * changes back.
 */
#include "access/authorisation.h"
#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "money/register.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "students/details/frmstudentdetails.h"
#include "students/details/register.h"
#include "support/screenshot.h"
#include "timetable/fixture/timetablefixture.h"

#include "support/textfit.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// Stands in for the windows the record window opens by name: records each call.
class StandIn : public ui::Form
{
    Q_OBJECT
public:
    // The object name is how a window created here is found among the open forms. The combo is a
    // child of the form, so Qt deletes it along with the form.
    explicit StandIn(const QString &name)
    {
        setObjectName(name);
        setMdiChild(false);
        cbo = new ui::SimpleCombo(this);
        cbo->setObjectName(QStringLiteral("cbo"));
    }
    // The methods are invokable because the caller knows the window only as a ui::Form and reaches
    // them by name; their names and parameter types therefore have to match the call.
    Q_INVOKABLE void LoadUp(ui::Form *from, const QString &mode, const QString &extra)
    {
        // Both texts go in with one arg call, so a percent sign in the mode is not taken for a
        // place marker. An empty extra leaves a blank at the end: mode "Edit Student" gives
        // "LoadUp Edit Student ".
        calls << QStringLiteral("LoadUp %1 %2").arg(mode, extra);
        asker = from;
    }
    Q_INVOKABLE void LoadOps(int classId, bool oneOff)
    {
        // The flag is written as a number, so an ordinary class 7 is recorded as "LoadOps 7 0".
        calls << QStringLiteral("LoadOps %1 %2").arg(classId).arg(oneOff);
    }
    Q_INVOKABLE void Load_Assessment(int id) { calls << QStringLiteral("Load_Assessment %1").arg(id); }
    Q_INVOKABLE void Load_Students() { calls << QStringLiteral("Load_Students"); }
    ui::SimpleCombo *cbo;
    // Calls are added in the order they come and are not cleared between checks, so a comparison
    // with a list of one also proves that nothing else was called.
    QStringList calls;
    // Becomes null by itself when the asking window is destroyed.
    QPointer<ui::Form> asker; // the window of the last LoadUp
};

namespace {

class StudentDetailsTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        // Fixes day before month for typed and shown dates: "05/06/2015" is 5 June. The expected
        // texts in the tests depend on it.
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        Global::LoadCurrentUserRights();
        // This user only exists in the table at first. A test either names it when opening a
        // record or makes it the current user and loads the rights again.
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                            "('nobody', 'No Rights', '', 0)"));
    }
    void TearDown() override
    {
        // Windows left in edit mode close without asking.
        for (ui::Form *f : ui::Forms::all())
            if (auto *w = qobject_cast<frmStudentDetails *>(f))
                w->cmdSave->setEnabled(false);
        // Empty entries replace the factories and procedures that tests registered. Some of those
        // capture a test's local variables by reference, so a later call through the registry
        // would use variables that are gone.
        for (const char *name : {"frmPassword", "frmViewClass", "frmPastAssessment",
                                 "frmNewAssessment", "frmEmail", "frmFindStudent",
                                 "frmReceiptSummary"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        ui::RegisterProcedure(QStringLiteral("imodMoney::ShowReceiptSummary"), {});
        TimetableTest::TearDown();
    }
    // Registers a stand-in (one shared instance) under the name.
    StandIn *standIn(const QString &name)
    {
        // The factory is kept by the registry after this method returns, so the pointer to the
        // window lives in shared storage. If the window has been destroyed the QPointer is null,
        // and the next request creates a new one.
        auto holder = std::make_shared<QPointer<StandIn>>();
        ui::RegisterWindow(name, [name, holder]() -> ui::Form * {
            if (!*holder) {
                *holder = new StandIn(name);
                (*holder)->load();
            }
            return holder->data();
        });
        // Asking the registry once creates the window at once, so the test holds the same object
        // that the record will get later. The cast is valid because the factory just registered
        // makes nothing but StandIn objects.
        return static_cast<StandIn *>(ui::LoadWindowByName(name));
    }
    // An id of 0 opens a new student. The user name is the one whose right to edit is looked at
    // for a new student; left empty, the window opens for editing without asking. Tests that close
    // the window and look at it afterwards hold it in a QPointer.
    frmStudentDetails *open(qint32 id, const QString &user = {})
    {
        auto *w = ui::Forms::create<frmStudentDetails>();
        w->LoadUp(id, nullptr, user);
        return w;
    }
    // Null comes back as "<null>" so that a test can tell it from empty text, a difference the
    // saves have to keep. The brackets allow column names with blanks, such as First Name.
    QString column(const QString &col, qint32 id)
    {
        const QVariant v =
            value(QStringLiteral("SELECT [%1] FROM Students WHERE StudentID = %2").arg(col).arg(id));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    // Only for fields that are line edits, since the static cast does not check the type.
    static bool locked(frmStudentDetails *w, int index)
    {
        return static_cast<QLineEdit *>(w->txtField[index])->isReadOnly();
    }
    QStringList titles() const
    {
        QStringList t;
        for (const auto &d : script->shown())
            t << d.title;
        return t;
    }
};

} // namespace

// Opens a new student twice: with no user named the boxes are open at once, while a user without
// the right gets a locked window and the password window is called.
TEST_F(StudentDetailsTest, NewStudentOpensInEditModeOrAsksForAuthorisation)
{
    frmStudentDetails *w = open(0);
    EXPECT_EQ(w->caption(), QStringLiteral("Student Details"));
    EXPECT_EQ(w->lblFamily->text(), QStringLiteral("(individual)"));
    EXPECT_EQ(w->cboPassport->currentText(), QStringLiteral("Not Issued"));
    EXPECT_EQ(w->lblStudentID->text(), QStringLiteral("(none)"));
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("(none)"));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_FALSE(w->cmdEdit->isEnabled());
    EXPECT_FALSE(locked(w, 1));
    EXPECT_FALSE(w->cboPassport->isEnabled()) << "not before the first save";
    EXPECT_EQ(w->lblField[10]->text(), QStringLiteral("Mobile Phone:"));
    EXPECT_EQ(w->lblField[9]->text(), QStringLiteral("Postcode:"));
    ovix::test::saveScreenshot(w, QStringLiteral("frmStudentDetails-new"));

    // Registered before the window is opened, because the request for authorisation is made during
    // LoadUp.
    StandIn *password = standIn(QStringLiteral("frmPassword"));
    frmStudentDetails *refused = open(0, QStringLiteral("nobody"));
    EXPECT_FALSE(refused->cmdSave->isEnabled());
    EXPECT_TRUE(locked(refused, 1));
    EXPECT_EQ(password->calls, QStringList{QStringLiteral("LoadUp Edit Student ")});
}

// An approval of "Edit Student" opens the window that asked and no other, also when both
// hold unsaved people (no student number to tell them apart).
TEST_F(StudentDetailsTest, AnEditApprovalOpensTheWindowThatAsked)
{
    students::RegisterStudentDetailsWindow();
    StandIn *password = standIn(QStringLiteral("frmPassword"));
    frmStudentDetails *first = open(0, QStringLiteral("nobody"));
    frmStudentDetails *second = open(0, QStringLiteral("nobody"));
    ASSERT_EQ(password->asker, second);
    useraccess::AuthorisationRequest request;
    // The request carries the window itself. Both records have student number 0, so a search by
    // number could not tell them apart.
    request.xf = password->asker;
    request.strMode = QStringLiteral("Edit Student");
    request.userId = QStringLiteral("i");
    ASSERT_TRUE(useraccess::RunAuthorisedOperation(request));
    EXPECT_FALSE(locked(second, 1));
    EXPECT_TRUE(second->cmdSave->isEnabled());
    EXPECT_TRUE(locked(first, 1));
    EXPECT_FALSE(first->cmdSave->isEnabled());
}

// A stored date of birth stays unless a new one is typed: a date refused and not corrected
// (No to the question) puts the stored one back, and the save keeps it.
TEST_F(StudentDetailsTest, ARefusedBirthDateLeftUncorrectedKeepsTheStoredOne)
{
    const qint32 id = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #2001-02-03# WHERE StudentID = %1")
             .arg(id));
    frmStudentDetails *w = open(id);
    w->showForm();
    w->activateWindow();
    // Keyboard focus only moves in an active window, and the question depends on the box really
    // losing it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->cmdEdit->click();
    auto *born = static_cast<QLineEdit *>(w->txtField[3]);
    born->setFocus();
    // With the stored date selected, the typed one replaces it instead of being added to it.
    born->selectAll();
    QTest::keyClicks(born, QStringLiteral("31/02/2010"));
    // Queued before the focus moves, because the question is asked while setFocus is still
    // running.
    script->answer(ui::vbNo);
    w->txtField[5]->setFocus(); // leaving the box asks
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
    // The stored 2001-02-03 is back in the box in the day-first format.
    EXPECT_EQ(w->fieldText(3), QStringLiteral("03/02/2001"));
    w->cmdSave->click();
    // The first ten characters are the date; the time part of the stored value is cut off.
    EXPECT_EQ(column(QStringLiteral("Date of Birth"), id).left(10), QStringLiteral("2001-02-03"));
    // Still one message in all: the save found the restored date acceptable and asked nothing
    // more.
    EXPECT_EQ(script->shown().size(), 1);
}

// A member whose family contact row is gone is shown on their own, and a save leaves no
// number of a missing family in the row.
TEST_F(StudentDetailsTest, AMemberOfAFamilyNoLongerStoredIsShownAndSavedOnTheirOwn)
{
    const qint32 family = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 child = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2").arg(family).arg(child));
    // Deletes the contact as another workstation would, which leaves the child's row holding the
    // number of a family that is gone.
    execElsewhere(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(family));
    frmStudentDetails *w = open(child);
    EXPECT_EQ(w->lblFamily->text(), QStringLiteral("(individual)"));
    EXPECT_TRUE(w->cmdFamily->isHidden());
    EXPECT_FALSE(w->cmdAttachFamily->isHidden());
    w->cmdEdit->click();
    // Field 4 is locked for members of a family, so being able to type in it shows that the child
    // is treated as an individual.
    EXPECT_FALSE(locked(w, 4));
    w->cmdSave->click();
    // 0 is the value for no family. The number of the deleted contact must not survive the save.
    EXPECT_EQ(column(QStringLiteral("Family"), child), QStringLiteral("0"));
}

TEST_F(StudentDetailsTest, EditPutsTheFocusInTheFirstBox)
{
    frmStudentDetails *w = open(addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")));
    w->showForm();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Edit holds the focus and is disabled by its own click, upon which Qt would pass the focus to
    // the next control in the tab order. The test makes sure that it ends in the first name box.
    w->cmdEdit->setFocus();
    EXPECT_TRUE(w->cmdDelete->isEnabled());
    w->cmdEdit->click();
    ASSERT_FALSE(w->cmdEdit->isEnabled());
    EXPECT_FALSE(w->cmdDelete->isEnabled()) << "saved or left before it is deleted";
    EXPECT_EQ(QApplication::focusWidget(), w->txtField[1])
        << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                  : QStringLiteral("nothing"));
    // A reload fetches the row again but must not end edit mode, or Delete would become available
    // with entries still unsaved.
    w->ReLoadUp(); // as a family saved elsewhere asks
    EXPECT_FALSE(w->cmdDelete->isEnabled()) << "still being edited";
}

// Measures long sample texts against the column widths, so that narrowing a column or changing the
// font shows up as a failure. No history rows are needed for this.
TEST_F(StudentDetailsTest, HeadingsAmountsDatesAndTimesShowWholeInTheHistoryGrids)
{
    frmStudentDetails *w = open(addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")));
    const QString date = vb::Format(vb::makeDateTime(2028, 12, 28), Global::DateFormat);
    const QString amount = QStringLiteral("-$99,999.99");
    // Lists, by column number, where a grid shows dates, amounts and times. When columns are added
    // or moved, these lists have to follow.
    const struct
    {
        ui::FlexGrid *grid;
        QList<int> dates, amounts, times;
    } grids[] = {{w->grd, {}, {7}, {4}},
                 {w->grdC, {1}, {4, 5}, {2}},
                 {w->grd2, {1}, {4, 5, 6}, {2}},
                 {w->grd3, {1, 5}, {}, {}},
                 {w->grdMem, {2, 3}, {}, {}}};
    for (const auto &g : grids) {
        SCOPED_TRACE(g.grid->objectName().toStdString());
        for (int c = 0; c < g.grid->cols(); ++c) {
            // A hidden column keeps its heading text but has no width to fit it in.
            if (!g.grid->isColumnHidden(c)) {
                EXPECT_TRUE(ovix::test::FitsColumn(g.grid, c, g.grid->textMatrix(0, c)))
                    << qPrintable(g.grid->textMatrix(0, c));
            }
        }
        for (int c : g.dates)
            EXPECT_TRUE(ovix::test::FitsColumn(g.grid, c, date)) << qPrintable(g.grid->textMatrix(0, c));
        for (int c : g.amounts)
            EXPECT_TRUE(ovix::test::FitsColumn(g.grid, c, amount)) << qPrintable(g.grid->textMatrix(0, c));
        for (int c : g.times) {
            for (const char *time : {"10:58 AM", "10:58 PM"})
                EXPECT_TRUE(ovix::test::FitsColumn(g.grid, c, QString::fromLatin1(time)))
                    << qPrintable(g.grid->textMatrix(0, c)) << " " << time;
        }
    }
    // The class history's Day column holds every day's name.
    for (const char *day : {"Wednesday", "Thursday", "Saturday"})
        EXPECT_TRUE(ovix::test::FitsColumn(w->grd, 3, QString::fromLatin1(day))) << day;
}

// Calls the lost-focus handler directly, so the window needs neither to be shown nor to have the
// focus. Field 2 sets off the check for a duplicate name and field 3 the check of the birth date.
TEST_F(StudentDetailsTest, LeavingBoxesAsksTheTwoQuestions)
{
    const qint32 existing = addStudent(QStringLiteral("John"), QStringLiteral("Smith"));
    frmStudentDetails *w = open(0);
    // Typed in lower case against the stored "John Smith": the comparison ignores case, and the
    // message repeats the name as it was typed.
    w->setFieldText(1, QStringLiteral("john"));
    w->setFieldText(2, QStringLiteral("smith"));
    script->answer(ui::vbYes);
    w->txtField_LostFocus(2);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Duplicate Name Alert"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("A student by the name of 'john smith' already exists. You could be "
                             "creating a duplicate student by mistake.\n\nWould you like to open "
                             "the existing student's card to check?"));
    // Yes opens the existing student in a second window, found by the student's number as its
    // record key.
    auto *other = static_cast<frmStudentDetails *>(ui::Forms::findByRecord(
        QStringLiteral("frmStudentDetails"), QString::number(existing)));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->caption(), QStringLiteral("Student Details - John Smith"));
    other->txtField_LostFocus(1); // an existing student's window never asks
    EXPECT_EQ(script->shown().size(), 1);

    // Worked out from today's date when the test runs, as the limit between accepted and refused
    // moves with the calendar.
    const QString tomorrow = vb::Format(vb::Date().addDays(1), Global::DateFormat);
    const QString today = vb::Format(vb::Date(), Global::DateFormat);
    struct Case
    {
        QString typed;
        int answer;
        QString message; // empty: accepted
        QString after;
    };
    const QString notDate = QStringLiteral("The date you entered is not in a correct date format "
                                           "and cannot be accepted. Do you want to correct it?");
    const QString future = QStringLiteral("The date you entered is after today's date and cannot "
                                          "be accepted. Do you want to correct it?");
    // No empties the box, because a new student has no stored date to go back to. Yes leaves
    // tomorrow's date in place for correction. Today is the latest date accepted and gives an age
    // of "0m". An answer of 0 means that no question is expected.
    const Case cases[] = {{QStringLiteral("31/02/2010"), ui::vbNo, notDate, QString()},
                          {tomorrow, ui::vbNo, future, QString()},
                          {tomorrow, ui::vbYes, future, tomorrow},
                          {today, 0, QString(), today}};
    for (const Case &c : cases) {
        // The list of shown messages grows through the whole test, so a case is judged by whether
        // the list got one longer.
        const auto before = script->shown().size();
        w->setFieldText(3, c.typed);
        if (c.answer)
            script->answer(c.answer);
        w->txtField_LostFocus(3);
        if (c.message.isEmpty()) {
            EXPECT_EQ(script->shown().size(), before);
            EXPECT_EQ(w->lblAge->text(), QStringLiteral("(Age: 0m)"));
        } else {
            ASSERT_EQ(script->shown().size(), before + 1);
            EXPECT_EQ(script->shown().last().text, c.message);
            EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
            EXPECT_TRUE(w->lblAge->text().isEmpty());
        }
        EXPECT_EQ(w->fieldText(3), c.after) << c.typed.toStdString();
    }
}

// Blanks, tabs and line breaks typed or pasted around a name are not kept, nor a run of them
// inside it: " Smith" would never be found from its first letter, and "Smith " would pass the
// duplicate check of a student already called "Smith".
TEST_F(StudentDetailsTest, NamesAreKeptWithoutTheBlanksAroundThem)
{
    addStudent(QStringLiteral("John"), QStringLiteral("Smith"));
    frmStudentDetails *w = open(0);
    // Stripped, the two boxes read "John" and "Smith" and so match the stored student; with the
    // blanks left in, the question would not come.
    w->setFieldText(1, QStringLiteral("John\t"));
    w->setFieldText(2, QStringLiteral(" Smith "));
    script->answer(ui::vbNo);
    w->txtField_LostFocus(2);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Duplicate Name Alert"));
    EXPECT_EQ(w->fieldText(2), QStringLiteral("Smith"));

    const struct
    {
        const char *typed, *kept;
    } cases[] = {{"  Mary Jane\r\n", "Mary Jane"},
                 {"Mary\nJane", "Mary Jane"},
                 {"Mary \t Jane", "Mary Jane"},
                 {"O'Brien-Smith", "O'Brien-Smith"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The first round saves a new student and is in edit mode from the start. A save locks the
        // window, so later rounds have to enter edit mode again.
        if (w->studentId() != 0)
            w->cmdEdit_Click();
        w->setFieldText(1, QString::fromLatin1(c.typed));
        w->setFieldText(2, QStringLiteral("\tJones "));
        ASSERT_TRUE(w->cmdSave_Click());
        EXPECT_EQ(column(QStringLiteral("First Name"), w->studentId()),
                  QString::fromLatin1(c.kept));
        EXPECT_EQ(column(QStringLiteral("Last Name"), w->studentId()), QStringLiteral("Jones"));
        EXPECT_EQ(w->fieldText(1), QString::fromLatin1(c.kept)) << "the box shows what is kept";
    }
    // Four saves leave two rows: John Smith, and one student whose name was changed by rounds two
    // to four.
    EXPECT_EQ(count(QStringLiteral("SELECT StudentID FROM Students")), 2);
}

TEST_F(StudentDetailsTest, SavingANewStudentTwiceKeepsOneRowAndStoresTextsAsTyped)
{
    frmStudentDetails *w = open(0);
    // These texts hold quotes, number signs, semicolons and markup, which have a meaning in SQL or
    // HTML and would break or alter a statement put together without quoting them.
    const QString typed[] = {QStringLiteral("O'Brien \"Bob\""), QStringLiteral("#1; <b>&amp;"),
                             QStringLiteral("a;b#c")};
    w->setFieldText(1, typed[0]);
    w->setFieldText(2, typed[1]);
    w->setFieldText(3, QStringLiteral("05/06/2015"));
    w->setFieldText(5, typed[2]);
    w->setFieldText(21, QStringLiteral("line 1\nline 2 '\"'"));
    // Created directly instead of through the registry, so they count as windows that are already
    // open. The save tells such windows to load their student lists again.
    auto *search = new StandIn(QStringLiteral("frmFindStudent"));
    search->load();
    auto *booking = new StandIn(QStringLiteral("frmAddBooking"));
    booking->load();
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(search->calls, QStringList{QStringLiteral("Load_Students")});
    EXPECT_EQ(booking->calls, QStringList{QStringLiteral("Load_Students")});
    const qint32 id = w->studentId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(w->fieldText(0), QString::number(id));
    EXPECT_EQ(w->lblStudentID->text(), QString::number(id));
    EXPECT_FALSE(w->cmdSave->isEnabled());
    // Named from its first save, as when reopened.
    EXPECT_EQ(w->caption(),
              QStringLiteral("Student Details - ") + typed[0] + QLatin1Char(' ') + typed[1]);

    // From here on the window has a student number, so the save has to update that row and not
    // insert a second one.
    w->cmdEdit_Click();
    EXPECT_TRUE(w->cboPassport->isEnabled()) << "a saved student's passport may change";
    w->cboPassport->setCurrentIndex(2);
    // An emptied date box has to store Null, since a date column cannot hold empty text.
    w->setFieldText(3, QString());
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(count(QStringLiteral("SELECT StudentID FROM Students")), 1);
    EXPECT_EQ(column(QStringLiteral("First Name"), id), typed[0]);
    EXPECT_EQ(column(QStringLiteral("Last Name"), id), typed[1]);
    EXPECT_EQ(column(QStringLiteral("Address"), id), typed[2]);
    EXPECT_EQ(column(QStringLiteral("InternalNotes"), id), QStringLiteral("line 1\nline 2 '\"'"));
    EXPECT_EQ(column(QStringLiteral("Date of Birth"), id), QStringLiteral("<null>"));
    EXPECT_EQ(column(QStringLiteral("City"), id), QString()) << "empty text, not Null";
    EXPECT_EQ(column(QStringLiteral("Issued"), id), QStringLiteral("2"));
    for (const char *flag : {"Vendor", "Employee", "Special"})
        EXPECT_EQ(column(QString::fromLatin1(flag), id), QStringLiteral("N"));
    EXPECT_EQ(column(QStringLiteral("Student"), id), QStringLiteral("Y"));
    // Only the day is compared, so a time of day in the stored value does not matter.
    EXPECT_EQ(value(QStringLiteral("SELECT DetailsFormCompleted FROM Students WHERE StudentID = %1")
                        .arg(id))
                  .toDateTime()
                  .date(),
              vb::Date().date());

    // The date of birth is stored as the date its text denotes.
    w->cmdEdit_Click();
    w->setFieldText(3, QStringLiteral("05/06/2015"));
    ASSERT_TRUE(w->cmdSave_Click());
    // Looks the row up by a year-month-day literal. Had the day and the month been swapped, the
    // row would hold 6 May and the count would be 0.
    EXPECT_EQ(count(QStringLiteral("SELECT StudentID FROM Students WHERE [Date of Birth] = "
                                   "#2015-06-05#")),
              1);
}

TEST_F(StudentDetailsTest, SavingAnExistingFamilyContactKeepsItsFlags)
{
    const qint32 id = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // Starts from flags that differ from those of a new student. The save keeps Vendor and
    // Employee at Y but turns Student from N to Y.
    exec(QStringLiteral("UPDATE Students SET Vendor = 'Y', Employee = 'Y', Special = 'N', Student "
                        "= 'N', Family = 0, [Date of Birth] = #2001-02-03# WHERE StudentID = %1")
             .arg(id));
    frmStudentDetails *w = open(id);
    EXPECT_EQ(w->fieldText(3), QStringLiteral("03/02/2001"));
    w->cmdEdit_Click();
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Vendor"), id), QStringLiteral("Y"));
    EXPECT_EQ(column(QStringLiteral("Employee"), id), QStringLiteral("Y"));
    EXPECT_EQ(column(QStringLiteral("Student"), id), QStringLiteral("Y"));
    // The birth date went from the row into a text box and back into the row without a change by
    // the user, and day and month must come out as they were.
    EXPECT_EQ(count(QStringLiteral("SELECT StudentID FROM Students WHERE [Date of Birth] = "
                                   "#2001-02-03#")),
              1);
}

TEST_F(StudentDetailsTest, FamilyMembersShowTheirFamilyAndKeepTheContactLocked)
{
    const qint32 family = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 child = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2").arg(family).arg(child));
    frmStudentDetails *w = open(child);
    EXPECT_EQ(w->lblFamily->text(), QStringLiteral("Lee, Ann (ID#%1)").arg(family));
    // The label carries the family's number in its tag, apart from the text the user reads.
    EXPECT_EQ(ui::tag(w->lblFamily), QString::number(family));
    // Tested with isHidden because the window is never shown: isVisible would be false for all its
    // controls, whether they were hidden on purpose or not.
    EXPECT_FALSE(w->cmdFamily->isHidden());
    EXPECT_TRUE(w->cmdAttachFamily->isHidden());
    w->cmdEdit_Click();
    // Field 4 is locked for a member of a family while the address in field 5 stays open.
    EXPECT_TRUE(locked(w, 4));
    EXPECT_FALSE(locked(w, 5));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Family"), child), QString::number(family));

    // The family contact's own Family number does not point to anyone, so the contact is shown as
    // an individual and can type in field 4.
    frmStudentDetails *single = open(family);
    EXPECT_EQ(single->lblFamily->text(), QStringLiteral("(individual)"));
    EXPECT_TRUE(single->cmdFamily->isHidden());
    single->cmdEdit_Click();
    EXPECT_FALSE(locked(single, 4));
}

// The contact details the user changed, and only those, go to the family the student's row
// holds at the save: a student moved to another family on another workstation while a Home
// Phone was typed here gives the new family that phone and nothing else, and the old family
// keeps its own.
TEST_F(StudentDetailsTest, ContactCopiesGoToTheFamilyTheFileHoldsNow)
{
    const qint32 oldFamily = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 sister = addStudent(QStringLiteral("Sue"), QStringLiteral("Lee"));
    const qint32 tom = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    const qint32 newFamily = addStudent(QStringLiteral("Bea"), QStringLiteral("Kay"));
    const qint32 cousin = addStudent(QStringLiteral("Cal"), QStringLiteral("Kay"));
    // Gives the Lee members one city and phone, and the Kays get another pair below. After the
    // save the city shows whose details were copied and the phone shows who received the typed
    // one.
    exec(QStringLiteral("UPDATE Students SET Family = %1, City = 'Cairns', [Home Phone] = '111' "
                        "WHERE StudentID IN (%2, %3)")
             .arg(oldFamily)
             .arg(sister)
             .arg(tom));
    exec(QStringLiteral("UPDATE Students SET City = 'Cairns', [Home Phone] = '111' WHERE "
                        "StudentID = %1")
             .arg(oldFamily));
    exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2")
             .arg(newFamily)
             .arg(cousin));
    exec(QStringLiteral("UPDATE Students SET City = 'Perth', [Home Phone] = '222' WHERE "
                        "StudentID IN (%1, %2)")
             .arg(newFamily)
             .arg(cousin));
    frmStudentDetails *w = open(tom);
    // Edit starts while Tom still belongs to the Lees, so the window holds the old family when the
    // move is made elsewhere.
    w->cmdEdit_Click();
    execElsewhere(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2")
                      .arg(newFamily)
                      .arg(tom));
    w->setFieldText(9, QStringLiteral("333"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Family"), tom), QString::number(newFamily));
    const auto contact = [&](qint32 id) {
        return column(QStringLiteral("City"), id) + QLatin1Char('/') +
               column(QStringLiteral("Home Phone"), id);
    };
    // Tom keeps Cairns: the move made elsewhere changed his family number only, and the city was
    // not typed here. The Kays likewise keep Perth and take only the phone 333.
    EXPECT_EQ(contact(tom), QStringLiteral("Cairns/333"));
    for (qint32 id : {newFamily, cousin})
        EXPECT_EQ(contact(id), QStringLiteral("Perth/333")) << id;
    for (qint32 id : {oldFamily, sister})
        EXPECT_EQ(contact(id), QStringLiteral("Cairns/111")) << id;

    // A save with no contact detail typed copies nothing.
    exec(QStringLiteral("UPDATE Students SET [Home Phone] = '444' WHERE StudentID = %1")
             .arg(cousin));
    w->cmdEdit_Click();
    w->setFieldText(1, QStringLiteral("Thomas"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(contact(cousin), QStringLiteral("Perth/444"));
}

TEST_F(StudentDetailsTest, NamesFromTheFileAreShownAsWritten)
{
    // Markup typed into a name is text: the heading and the family line show it as typed.
    const qint32 family = addStudent(QStringLiteral("<b>&amp;"), QStringLiteral("Lee <i>"));
    const qint32 child = addStudent(QStringLiteral("Tom"), QStringLiteral("<b>&amp;"));
    exec(QStringLiteral("UPDATE Students SET Family = %1, Barcode = '<u>7' WHERE StudentID = %2")
             .arg(family)
             .arg(child));
    frmStudentDetails *w = open(child);
    EXPECT_EQ(w->lblFamily->text(), QStringLiteral("Lee <i>, <b>&amp; (ID#%1)").arg(family));
    EXPECT_EQ(w->lblName->text(), QStringLiteral("Tom <b>&amp;"));
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("<u>7"));
    // text() returns the string as it was set even when a label draws it as rich text, so the
    // format has to be checked as well.
    for (QLabel *l : {w->lblFamily, w->lblName, w->lblBarcode})
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
}

TEST_F(StudentDetailsTest, BarcodesAreRefusedWhenSomeoneElseHoldsThem)
{
    const qint32 holder = addStudent(QStringLiteral("Kim"), QStringLiteral("O'Neil"));
    // The code contains a double quote, and the test types it with a small x: the search for a
    // holder has to cope with the quote and ignore case.
    exec(QStringLiteral("UPDATE Students SET Barcode = 'X\"1' WHERE StudentID = %1").arg(holder));
    const qint32 id = addStudent(QStringLiteral("Sam"), QStringLiteral("Wu"));
    frmStudentDetails *w = open(id);
    w->cmdEdit_Click();
    script->input(QStringLiteral("x\"1"));
    w->cmdBarcodeChange_Click();
    // The input box counts as shown too, so it is entry 0 and the refusal is entry 1.
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[1].title, QStringLiteral("Cannot assign barcode"));
    EXPECT_EQ(script->shown()[1].text,
              QStringLiteral("The barcode you entered is already assigned to Kim O'Neil."));
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("(none)"));

    script->input(QStringLiteral("new1"));
    w->cmdBarcodeChange_Click();
    // The entered code is turned to capitals, so "new1" is shown and later stored as "NEW1".
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("NEW1"));
    // Given to someone else on another workstation between the scan and the save: the
    // save is refused with the scan's message, nothing written, the code still there.
    execElsewhere(
        QStringLiteral("UPDATE Students SET Barcode = 'new1' WHERE StudentID = %1").arg(holder));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Cannot assign barcode"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The barcode you entered is already assigned to Kim O'Neil."));
    // The refused save wrote nothing, so the column is still Null, and the window stays in edit
    // mode with the new code for another try.
    EXPECT_EQ(column(QStringLiteral("Barcode"), id), QStringLiteral("<null>"));
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("NEW1"));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    // Frees the code again. The same window can now save without entering edit mode anew.
    execElsewhere(
        QStringLiteral("UPDATE Students SET Barcode = 'X\"1' WHERE StudentID = %1").arg(holder));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Barcode"), id), QStringLiteral("NEW1"));
    // A save that leaves the barcode as shown is not refused for a twin given meanwhile.
    execElsewhere(
        QStringLiteral("UPDATE Students SET Barcode = 'NEW1' WHERE StudentID = %1").arg(holder));
    w->cmdEdit_Click();
    w->setFieldText(1, QStringLiteral("Samuel"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("First Name"), id), QStringLiteral("Samuel"));

    w->cmdEdit_Click();
    // An empty entry means that the barcode is to be removed, which needs a Yes. The save then
    // stores empty text, not Null.
    script->input(QString()).answer(ui::vbYes);
    w->cmdBarcodeChange_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Remove barcode?"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Barcode"), id), QString());
}

TEST_F(StudentDetailsTest, ClosingAnEditedWindowAsksAndAFailedSaveKeepsIt)
{
    const qint32 id = addStudent(QStringLiteral("Lou"), QStringLiteral("Ray"));
    struct Case
    {
        int answer;
        bool closes;
        QString stored;
    };
    // The cases share one row, so Yes comes last: it is the only one that changes the stored name.
    // Cancel keeps the window open, No closes it and drops the entry, and both leave "Lou" in the
    // table.
    for (const Case &c : {Case{ui::vbCancel, false, QStringLiteral("Lou")},
                          Case{ui::vbNo, true, QStringLiteral("Lou")},
                          Case{ui::vbYes, true, QStringLiteral("Louise")}}) {
        // Closing can destroy the window, and the QPointer then turns null, so the check further
        // down does not touch a deleted object.
        QPointer<frmStudentDetails> w = open(id);
        w->cmdEdit_Click();
        w->setFieldText(1, QStringLiteral("Louise"));
        script->answer(c.answer);
        EXPECT_EQ(w->unload(ui::CloseReason::ControlMenu), c.closes);
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Wait a minute"));
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("Do you want to save changes to Louise Ray's student record?"));
        EXPECT_EQ(column(QStringLiteral("First Name"), id), c.stored);
        if (w && w->isLoaded()) {
            // The window kept open by Cancel is closed here with No, so it is gone before the next
            // case opens the same student.
            script->answer(ui::vbNo);
            w->unload(ui::CloseReason::Code);
        }
        flush();
    }
    EXPECT_TRUE(open(id)->unload(ui::CloseReason::ControlMenu)) << "a read-only window closes at once";

    // Makes updates of Students fail from here on, to see what closing does when its own save goes
    // wrong.
    block(QStringLiteral("Students"), QStringLiteral("UPDATE"));
    QPointer<frmStudentDetails> w = open(id);
    w->cmdEdit_Click();
    w->setFieldText(1, QStringLiteral("Lulu"));
    // Two answers are needed: Yes to the question about saving, then OK to the error message.
    script->answer(ui::vbYes).answer(ui::vbOK);
    EXPECT_FALSE(w->unload(ui::CloseReason::ControlMenu)) << "the entries stay after a failed save";
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Something went wrong"));
    // Only the beginning is compared, because the error's number and details follow it.
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("An error occurred when saving the student. The record may not have saved "
                       "correctly. (Err#")));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->fieldText(1), QStringLiteral("Lulu"));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    // "Louise" was stored by the Yes case above; the failed save left it alone.
    EXPECT_EQ(column(QStringLiteral("First Name"), id), QStringLiteral("Louise"));
}

TEST_F(StudentDetailsTest, AStudentWithNoNameIsRefusedByEveryWayOfSaving)
{
    // The close question's default is Yes: Enter pressed on it for a new window nothing was
    // typed into saved a student with no name.
    QPointer<frmStudentDetails> fresh = open(0);
    script->answer(ui::vbYes).answer(ui::vbOK);
    EXPECT_FALSE(fresh->unload(ui::CloseReason::ControlMenu)) << "the window stays";
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Forgetting something"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("You must enter a first name or a last name for your student"));
    EXPECT_EQ(count(QStringLiteral("SELECT StudentID FROM Students")), 0);

    const struct
    {
        const char *first, *last;
        bool saved;
    } cases[] = {{"", "", false}, {" ", "\t\r\n", false}, {"Ann", "", true}, {"", "Lee", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("'%1' '%2'").arg(c.first, c.last).toStdString());
        frmStudentDetails *w = open(0);
        w->setFieldText(1, QString::fromLatin1(c.first));
        w->setFieldText(2, QString::fromLatin1(c.last));
        // The address marks the row of this case, so it could be found even if it had been stored
        // without a name.
        w->setFieldText(5, QStringLiteral("1 Pool St"));
        if (!c.saved)
            script->answer(ui::vbOK);
        EXPECT_EQ(w->cmdSave_Click(), c.saved);
        EXPECT_EQ(w->cmdSave->isEnabled(), !c.saved) << "a refused save stays in edit mode";
        EXPECT_EQ(count(QStringLiteral("SELECT StudentID FROM Students WHERE Address = '1 Pool "
                                       "St'")),
                  c.saved ? 1 : 0);
        // Empties the table so that the next case's count by the same address starts from zero.
        exec(QStringLiteral("DELETE FROM Students"));
        // A refused case is still in edit mode and would ask on closing; with Save disabled it
        // does not.
        w->cmdSave->setEnabled(false);
        w->unload(ui::CloseReason::Code);
        flush();
    }

    // A stored student's names cleared: the names stay as stored.
    const qint32 id = addStudent(QStringLiteral("Lou"), QStringLiteral("Ray"));
    frmStudentDetails *w = open(id);
    w->cmdEdit_Click();
    w->setFieldText(1, QString());
    w->setFieldText(2, QStringLiteral("  "));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("First Name"), id), QStringLiteral("Lou"));
    EXPECT_EQ(column(QStringLiteral("Last Name"), id), QStringLiteral("Ray"));
}

TEST_F(StudentDetailsTest, EmployeesAreHiddenFromUsersWithoutTheRight)
{
    const qint32 id = addStudent(QStringLiteral("Eve"), QStringLiteral("Desk"));
    exec(QStringLiteral("UPDATE Students SET Employee = 'Y' WHERE StudentID = %1").arg(id));
    frmStudentDetails *full = open(id);
    EXPECT_FALSE(full->fraDetails->isHidden());
    EXPECT_TRUE(full->lblWarning->isHidden());

    // The rights are held in memory, so changing the current user takes effect only after they are
    // loaded again.
    Global::CurrentUserId = QStringLiteral("nobody");
    Global::LoadCurrentUserRights();
    // The user named in the call is "i", yet the details stay hidden: what may be seen depends on
    // the current user's rights, not on the name passed to LoadUp.
    frmStudentDetails *guarded = open(id, QStringLiteral("i"));
    EXPECT_TRUE(guarded->fraDetails->isHidden());
    EXPECT_TRUE(guarded->fraAddress->isHidden());
    EXPECT_TRUE(guarded->btnLoadPic->isHidden());
    EXPECT_FALSE(guarded->lblWarning->isHidden());
    EXPECT_FALSE(guarded->lblWarning2->isHidden());
    EXPECT_EQ(guarded->lblWarning->text(),
              QStringLiteral("This person is an employee. Only administrators can view or change "
                             "employee details."));
    EXPECT_EQ(guarded->caption(), QStringLiteral("Student Details - Eve Desk"));
    ovix::test::saveScreenshot(guarded, QStringLiteral("frmStudentDetails-employee"));
    // The current user is global and outlives the window, so it is set back for what runs next.
    Global::CurrentUserId = QStringLiteral("i");
    Global::LoadCurrentUserRights();
}

TEST_F(StudentDetailsTest, ReloadingShowsAnEmptiedColumnAndAMissingRowOnce)
{
    const qint32 id = addStudent(QStringLiteral("Ada"), QStringLiteral("Byte"));
    exec(QStringLiteral("UPDATE Students SET Address = '1 Pool St', Barcode = 'B1' WHERE "
                        "StudentID = %1")
             .arg(id));
    frmStudentDetails *w = open(id);
    EXPECT_EQ(w->fieldText(5), QStringLiteral("1 Pool St"));
    EXPECT_EQ(w->txtBal->text(), QStringLiteral("$0.00"));
    // A reload must clear the boxes of columns that have become Null. If it filled only those with
    // a value, the old address and barcode would stay on screen.
    exec(QStringLiteral("UPDATE Students SET Address = Null, Barcode = Null WHERE StudentID = %1")
             .arg(id));
    w->ReLoadUp();
    EXPECT_EQ(w->fieldText(5), QString());
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("(none)"));

    // With the row gone, the reload may report the failure once only, not once for each part it
    // tries to fill. 3021 is the DAO and ADO error for having no current record.
    exec(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(id));
    script->answer(ui::vbOK);
    w->ReLoadUp();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("An error occurred when loading student data. (Err#3021")));
    // The deleted student's name must not stay in the box.
    EXPECT_EQ(w->fieldText(1), QString());
}

TEST_F(StudentDetailsTest, EditStudentBkgOpensTheChosenEntrysStudent)
{
    // The entry chosen in either name order, its name holding another student's
    // number and changed since the list was filled: the student of the entry's key.
    students::RegisterStudentDetailsWindow();
    const qint32 other = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // The first name contains the other student's number in the very form the list uses. With
    // numbers 1 and 2, the entry reads "Smith, John (SID#1) (SID#2)", and taking the first number
    // out of the text would open Ann.
    const QString first = QStringLiteral("John (SID#%1)").arg(other);
    const qint32 id = addStudent(first, QStringLiteral("Smith"));
    auto *booking = new StandIn(QStringLiteral("frmAddBooking"));
    booking->load();
    const QStringList texts = {QStringLiteral("Smith, %1 (SID#%2)").arg(first).arg(id),
                               QStringLiteral("%1 Smith (SID#%2)").arg(first).arg(id)};
    // The list holds the name in both orders, and both entries carry the student's number as their
    // key.
    booking->cbo->addItems({{texts[0], long(id)}, {texts[1], long(id)}});
    // After this the names in the list no longer match the table, so a search by name would not
    // find the student either.
    exec(QStringLiteral("UPDATE Students SET [Last Name] = 'Smyth' WHERE StudentID = %1").arg(id));
    for (const QString &text : texts) {
        booking->cbo->setText(text);
        // Makes sure that setting the text really chose an entry, for it is the chosen entry's key
        // that leads to the student.
        ASSERT_GE(booking->cbo->listIndex(), 0);
        useraccess::AuthorisationRequest request;
        request.xf = booking;
        request.strMode = QStringLiteral("Edit Student Bkg");
        request.userId = QStringLiteral("i");
        ASSERT_TRUE(useraccess::RunAuthorisedOperation(request));
        auto *w = static_cast<frmStudentDetails *>(
            ui::Forms::findByRecord(QStringLiteral("frmStudentDetails"), QString::number(id)));
        ASSERT_NE(w, nullptr) << text.toStdString();
        EXPECT_EQ(w->studentId(), id);
        // Closed before the next text is tried, so that the search cannot find the window opened
        // by this one.
        w->unload();
    }
}

TEST_F(StudentDetailsTest, EmailIconNeedsAnAddress)
{
    const qint32 id = addStudent(QStringLiteral("Mo"), QStringLiteral("Li"));
    frmStudentDetails *w = open(id);
    script->answer(ui::vbOK);
    w->imgEmail_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("No Email Address"));
    // The address is typed but not saved, so what follows shows that the icon goes by the box and
    // not by the stored row.
    w->setFieldText(12, QStringLiteral("mo@example.org"));
    script->answer(ui::vbOK);
    w->imgEmail_Click();
    EXPECT_EQ(script->shown().size(), 2) << "not available until the e-mail window is there";
    StandIn *mail = standIn(QStringLiteral("frmEmail"));
    mail->unload();
    flush();
    ui::RegisterWindow(QStringLiteral("frmEmail"), [] {
        auto *m = new StandIn(QStringLiteral("frmEmail"));
        for (const char *box : {"txtTo", "txtToName", "ToFriendly"}) {
            auto *line = new QLineEdit(m);
            line->setObjectName(QString::fromLatin1(box));
        }
        return static_cast<ui::Form *>(m);
    });
    w->imgEmail_Click();
    ui::Form *opened = ui::Forms::find(QStringLiteral("frmEmail"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->findChild<QLineEdit *>(QStringLiteral("ToFriendly"))->text(),
              QStringLiteral("Mo Li (mo@example.org)"));
    // The student's number is handed over as a property of the window, next to the boxes the user
    // sees.
    EXPECT_EQ(opened->property("strIDs").toString(), QString::number(id));
}

namespace {

// Adds ledger rows and whole-row comparisons for the tests of bookings, charges, payments and
// assessments.
class StudentHistoryTest : public StudentDetailsTest
{
protected:
    // Inserts one ledger row and returns its number. Type C is a charge and P a payment; both tax
    // columns beside the amounts are 0. A booking of 0 ties the row to no booking. The returned
    // number is the highest in the table, which is the row just inserted.
    qint32 ledger(qint32 student, qint32 booking, const QString &type, vb::Currency charged,
                  vb::Currency paid, const QString &date, int passportFee = 0,
                  vb::Currency discount = {}, vb::Currency discountTax = {})
    {
        // 1899-12-30 is the zero day of Access dates, so the time column holds a time of day
        // alone, shown later as "02:05 PM".
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, ChargeGST, "
                            "Amount, GSTCollected, DiscountAmount, DiscountGST, [Date], [Time], "
                            "PassportFee, Method) VALUES (%1, %2, %3, %4, 0, %5, 0, %6, %7, #%8#, "
                            "#1899-12-30 14:05:00#, %9, 'Cash')")
                 .arg(booking)
                 .arg(student)
                 .arg(Global::SqlText(type), Global::SqlNumber(charged), Global::SqlNumber(paid),
                      Global::SqlNumber(discount), Global::SqlNumber(discountTax), date)
                 .arg(passportFee));
        return value(QStringLiteral("SELECT Max(PaymentID) FROM Payments")).toInt();
    }
    // Returns the cells of hidden columns as well, so expected rows have to list them.
    static QStringList row(ui::FlexGrid *g, int r)
    {
        QStringList cells;
        for (int c = 0; c < g->cols(); ++c)
            cells << g->textMatrix(r, c);
        return cells;
    }
};

} // namespace

TEST_F(StudentHistoryTest, GridsShowTheStudentsHistory)
{
    addIncomeAccount();
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    const qint32 student = addStudent(QStringLiteral("Pia"), QStringLiteral("Fish"));
    const qint32 other = addStudent(QStringLiteral("Oli"), QStringLiteral("Else"));
    const qint32 level1 = addClass(program, QStringLiteral("Level 1"));
    const qint32 level2 = addClass(program, QStringLiteral("Level 2"), QStringLiteral("Tuesday"));
    const qint32 gone = addClass(program, QStringLiteral("Gone"));
    // Program 0 makes this a one-off class. Its activity name is emptied and its start and end put
    // on the same day below.
    const qint32 oneOff = addClass(0, QStringLiteral("Private"));
    exec(QStringLiteral("UPDATE Classes SET ActivityName = Null, StartDate = #2026-03-05#, "
                        "EndDate = #2026-03-05# WHERE ClassID = %1")
             .arg(oneOff));
    // With the start at 1 January, Level 2's booking is expected in the first row, ahead of the
    // Level 1 booking made before it.
    exec(QStringLiteral("UPDATE Classes SET StartDate = #2026-01-01# WHERE ClassID = %1").arg(level2));
    linkInstructor(level1, addInstructor(QStringLiteral("Ivy"), QStringLiteral("Coach")));
    linkInstructor(level1, addInstructor(QStringLiteral("Al"), QStringLiteral("Deep")));

    const qint32 confirmed = addBooking(level1, student);
    addBooking(level1, student, QStringLiteral("Catch Up"));
    const qint32 waiting = addBooking(level2, student, QStringLiteral("Waiting"));
    // Differs from the usual status only in its small first letter, to show that such a status is
    // not taken for a confirmed one.
    const qint32 odd = addBooking(level1, student, QStringLiteral("confirmed"));
    const qint32 oneOffBooking = addBooking(oneOff, student, QStringLiteral("Cancelled"));
    const qint32 goneBooking = addBooking(gone, student);
    addBooking(level1, other);
    const qint32 deletedBooking = addBooking(level2, student);

    // Leaves 49 owing on the confirmed booking: 100 charged, less 40 paid, less a discount of 10
    // and its tax of 1.
    ledger(student, confirmed, QStringLiteral("C"), vb::Currency(100), {}, "2026-02-02");
    ledger(student, confirmed, QStringLiteral("P"), {}, vb::Currency(40), "2026-02-03", 0,
           vb::Currency(10), vb::Currency(1));
    ledger(student, goneBooking, QStringLiteral("C"), vb::Currency(5), {}, "2026-02-04");
    ledger(student, deletedBooking, QStringLiteral("C"), vb::Currency(6), {}, "2026-02-05");
    // Two charges without a booking follow, alike except for the passport flag: the one with 1 is
    // described as "Passport Fee", the one with 0 as "Deleted Booking".
    ledger(student, 0, QStringLiteral("C"), vb::Currency(7), {}, "2026-02-06", 1);
    ledger(student, 0, QStringLiteral("C"), vb::Currency(8), {}, "2026-02-07", 0);
    ledger(student, oneOffBooking, QStringLiteral("C"), vb::Currency(9), {}, "2026-02-08");
    ledger(other, 0, QStringLiteral("C"), vb::Currency(1000), {}, "2026-02-02");
    // The class and the booking are deleted only after their charges were written, which leaves
    // ledger rows pointing at rows that are gone.
    exec(QStringLiteral("DELETE FROM Classes WHERE ClassID = %1").arg(gone));
    exec(QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(deletedBooking));
    exec(QStringLiteral("UPDATE Programs SET Program = '' WHERE ProgramID = %1").arg(program));
    struct Assessment
    {
        qint32 student;
        const char *date;
        int processed;
        int pass;
    };
    // The first assessment has Processed 0 and is left out, as is the other student's. Of the
    // remaining two, pass level 1 reads as passed and 0 as not yet competent.
    for (const Assessment &a : {Assessment{student, "2026-03-01", 0, 0},
                                Assessment{student, "2026-03-02", 1, 1},
                                Assessment{student, "2026-03-03", 2, 0},
                                Assessment{other, "2026-03-04", 2, 1}})
        exec(QStringLiteral("INSERT INTO Assessments (StudentID, [Date], Processed, PassLevel) "
                            "VALUES (%1, #%2#, %3, %4)")
                 .arg(a.student)
                 .arg(QString::fromLatin1(a.date))
                 .arg(a.processed)
                 .arg(a.pass));

    frmStudentDetails *w = open(student);
    w->SSTab1->setCurrentIndex(3);
    ovix::test::saveScreenshot(w, QStringLiteral("frmStudentDetails-history"));

    EXPECT_EQ(row(w->grd, 0), (QStringList{"BKID", "Activity", "Program", "Day", "Time", "Level",
                                          "Instructor", "Owing"}));
    // The heading and four bookings: the waiting one, the confirmed one, the one with the odd
    // status and the one-off.
    ASSERT_EQ(w->grd->rows(), 5) << "catch-ups, other students and deleted classes left out";
    EXPECT_EQ(row(w->grd, 1), (QStringList{QString::number(waiting), "Learn to Swim", "", "Tuesday",
                                          "04:30 PM", "Level 2", "(none)", "$0.00"}));
    EXPECT_EQ(w->grd->cellBackColor(1, 3), QColor(255, 255, 0));
    EXPECT_EQ(row(w->grd, 2),
              (QStringList{QString::number(confirmed), "Learn to Swim", "", "Monday", "04:30 PM",
                           "Level 1", "Ivy Coach and Al Deep", "$49.00"}));
    EXPECT_EQ(w->grd->cellBackColor(2, 7), QColor(255, 255, 255));
    EXPECT_EQ(w->grd->textMatrix(3, 0), QString::number(odd));
    // Exact comparison leaves "confirmed" unrecognised, so its row gets this colour and not the
    // white of a confirmed booking.
    EXPECT_EQ(w->grd->cellBackColor(3, 1), QColor(192, 0, 0)) << "status compared exactly";
    // A one-off has no program, so that column shows its date. The day comes from the class row:
    // it reads Monday although 5 March 2026 is a Thursday.
    EXPECT_EQ(row(w->grd, 4),
              (QStringList{QString::number(oneOffBooking), "One-Off Enrolment", "05/03/2026",
                           "Monday", "04:30 PM", "Private", "(none)", "$9.00"}));
    EXPECT_EQ(w->grd->cellBackColor(4, 0), QColor(255, 128, 128));

    // The click handler acts on the grid's current row, so the row is set first. Row 1 is the
    // waiting booking and the only one of the two for which the button is enabled.
    w->grd->setGridRow(1);
    w->grd_Click();
    EXPECT_TRUE(w->cmdWLDel->isEnabled());
    w->grd->setGridRow(2);
    w->grd_Click();
    EXPECT_FALSE(w->cmdWLDel->isEnabled());

    QStringList descriptions;
    for (int r = 1; r < w->grdC->rows(); ++r)
        descriptions << w->grdC->textMatrix(r, 3);
    // The charges stand in date order. A charge whose class or booking is gone stays listed and
    // says which of the two was deleted.
    EXPECT_EQ(descriptions, (QStringList{"Monday 04:30 PM Level 1  (OOE)", "Deleted Class",
                                         "Deleted Booking", "Passport Fee", "Deleted Booking",
                                         "Monday 04:30 PM Private (One-Off Enrolments)"}));
    EXPECT_EQ(row(w->grdC, 1).mid(1, 2), (QStringList{"02/02/2026", "02:05 PM"}));
    // 100 + 5 + 6 + 7 + 8 + 9 = 135. The charges of deleted classes and bookings count, the other
    // student's 1000 does not.
    EXPECT_EQ(w->txtCharge->text(), QStringLiteral("$135.00"));
    ASSERT_EQ(w->grd2->rows(), 2);
    EXPECT_EQ(row(w->grd2, 1).mid(4), (QStringList{"$40.00", "$0.00", "$11.00", "Cash"}));
    // 40 paid plus the discount of 11 with its tax makes 51, and 135 less 51 leaves the balance of
    // 84.
    EXPECT_EQ(w->txtPayment->text(), QStringLiteral("$51.00"));
    EXPECT_EQ(w->txtBal->text(), QStringLiteral("$84.00"));

    ASSERT_EQ(w->grd3->rows(), 3) << "placeholders and other students left out";
    EXPECT_EQ(w->grd3->textMatrix(1, 4), QStringLiteral("Pass/Competent"));
    EXPECT_EQ(w->grd3->textMatrix(2, 4), QStringLiteral("Not Yet Competent"));

    // Double clicks reach the windows registered by name.
    StandIn *view = standIn(QStringLiteral("frmViewClass"));
    view->unload();
    flush();
    QList<QPointer<StandIn>> views;
    ui::RegisterWindow(QStringLiteral("frmViewClass"), [&views] {
        auto *v = new StandIn(QStringLiteral("frmViewClass"));
        views << v;
        return static_cast<ui::Form *>(v);
    });
    w->grd->setGridRow(2);
    w->grd_DblClick();
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views[0]->calls, QStringList{QStringLiteral("LoadOps %1 0").arg(level1)});
    EXPECT_EQ(views[0]->property("ViewClassMode").toString(), QStringLiteral("Edit"));
    // Gives the open class window its class number in field 0. The record recognises by it that
    // this class is already open and does not ask for another window.
    auto *id = new QLineEdit(views[0]);
    ui::ControlArray<QLineEdit> fields(QStringLiteral("txtField"));
    fields.add(0, id)->setText(QString::number(level1));
    w->grd_DblClick();
    EXPECT_EQ(views.size(), 1) << "the open class window comes to the front";

    QList<qint32> receipts;
    ui::RegisterProcedure(QStringLiteral("imodMoney::ShowReceiptSummary"),
                          [&receipts](const QVariantList &args) {
                              receipts << args.value(0).toInt();
                              return QVariant();
                          });
    w->grd2->setGridRow(1);
    // Column 5 is set to check that the double click takes the payment's number from column 0
    // without moving the user's cell.
    w->grd2->setGridCol(5);
    w->grd2_DblClick();
    EXPECT_EQ(receipts, QList<qint32>{w->grd2->textMatrix(1, 0).toInt()});
    EXPECT_EQ(w->grd2->gridCol(), 5);

    StandIn *past = standIn(QStringLiteral("frmPastAssessment"));
    w->grd3->setGridRow(2);
    w->grd3_DblClick();
    EXPECT_EQ(past->calls,
              QStringList{QStringLiteral("Load_Assessment %1").arg(w->grd3->textMatrix(2, 0))});
}

TEST_F(StudentHistoryTest, EmptyHistoriesAndNewAssessment)
{
    const qint32 student = addStudent(QStringLiteral("Ned"), QStringLiteral("New"));
    frmStudentDetails *w = open(student);
    for (ui::FlexGrid *g : {w->grd, w->grdC, w->grd2, w->grd3})
        EXPECT_EQ(g->rows(), 1);
    EXPECT_EQ(w->txtCharge->text(), QStringLiteral("$0.00"));
    EXPECT_EQ(w->txtPayment->text(), QStringLiteral("$0.00"));
    EXPECT_EQ(row(w->grd3, 0),
              (QStringList{"ID", "Date", "Rozarazu", "Level", "Achieved?", "Expires", "RNS"}));
    EXPECT_EQ(w->grd3->colWidth(0), 0);
    // Widths are given in twips but kept in whole pixels. At 15 twips a pixel, 4600 is no whole
    // number of pixels and comes back as 4590 or 4605, so one pixel of difference is allowed.
    EXPECT_NEAR(w->grdC->colWidth(3), 4600, 15) << "twips, kept in whole pixels";
    StandIn *view = standIn(QStringLiteral("frmViewClass"));
    // With no row below the headings, a double click has nothing to open and must not call the
    // class window.
    w->grd_DblClick();
    w->grd3_DblClick();
    EXPECT_TRUE(view->calls.isEmpty());
    EXPECT_FALSE(w->cmdNewAssessment->isEnabled()) << "until the assessment window is there";

    // Registered after the first record was opened. The button's state is checked on a record
    // opened later, which finds the window available from the start.
    StandIn *assess = standIn(QStringLiteral("frmNewAssessment"));
    auto *box = new QLineEdit(assess);
    ui::ControlArray<QLineEdit> fields(QStringLiteral("txtField"));
    fields.add(2, box);
    auto *name = new QLabel(assess);
    name->setObjectName(QStringLiteral("lblName"));
    frmStudentDetails *fresh = open(0);
    EXPECT_TRUE(fresh->cmdNewAssessment->isEnabled());
    script->answer(ui::vbOK);
    // An assessment needs a student number to belong to, and an unsaved student has none, so a
    // message is all that comes.
    fresh->cmdNewAssessment_Click();
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("You must save this student before an assessment can be created."));
    w->cmdNewAssessment_Click();
    EXPECT_EQ(assess->property("StudentID").toInt(), student);
    EXPECT_EQ(name->text(), QStringLiteral("Ned New"));
    EXPECT_EQ(box->text(), vb::Format(vb::Date(), Global::DateFormat));
}

// The ledger grid's double click reaches the receipt summary through the procedure
// the money subsystem registers, on the row clicked.
TEST_F(StudentHistoryTest, LedgerDoubleClickOpensTheReceiptSummary)
{
    const qint32 student = addStudent(QStringLiteral("Pia"), QStringLiteral("Fish"));
    ledger(student, 0, QStringLiteral("P"), {}, vb::Currency(40), "2026-02-03");
    // The second payment's amount differs from the first, so the summary's content tells which of
    // the two was opened.
    const qint32 second = ledger(student, 0, QStringLiteral("P"), {}, vb::Currency(12), "2026-02-04");
    StandIn *summary = standIn(QStringLiteral("frmReceiptSummary"));
    ui::ControlArray<QLineEdit> boxes(QStringLiteral("txtField"));
    for (int i : {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17})
        boxes.add(i, new QLineEdit(summary));
    (new QLineEdit(summary))->setObjectName(QStringLiteral("txtDiscNet"));

    frmStudentDetails *w = open(student);
    ASSERT_EQ(w->grd2->rows(), 3);
    // Finds the row by the payment's number, so the test does not depend on the order in which the
    // grid lists payments.
    const int clicked = w->grd2->textMatrix(1, 0).toInt() == second ? 1 : 2;
    w->grd2->setGridRow(clicked);
    w->grd2_DblClick();
    // The procedure name has no handler yet, and the double click has to pass without effect or
    // error.
    EXPECT_EQ(boxes[0]->text(), QString()) << "nothing while money has not registered";

    // From here the same double click runs the money subsystem's own procedure, which loads the
    // chosen payment and shows the window.
    imodMoney::RegisterMoneyProcedures();
    w->grd2_DblClick();
    EXPECT_EQ(boxes[0]->text(), QString::number(second));
    EXPECT_EQ(boxes[3]->text(), QStringLiteral("$12.00"));
    EXPECT_TRUE(summary->isVisible());
}

#include "studentdetails_test.moc"
