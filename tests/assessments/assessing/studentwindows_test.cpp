// Finalising a program, the single and past assessments of the student record,
// the assessment export window, and their registration by name.
#include "access/authorisation.h"
#include "access/frmpassword.h"
#include "access/permissions.h"
#include "access/signin.h"
#include "assessments/assessing/frmassessf.h"
#include "assessments/assessing/frmexportassessment.h"
#include "assessments/assessing/frmnewassessment.h"
#include "assessments/assessing/frmpastassessment.h"
#include "assessments/assessing/register.h"
#include "assessments/assessmentfixture.h"
#include "assessments/studentassessments.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/imodlanguage.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "students/details/frmstudentdetails.h"
#include "support/screenshot.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using imodAssessments::LoadPastAssessment;

namespace {

// Drives the assessment windows without a user: a test puts answers for the coming dialogs on the
// script, sets the controls, calls the click handlers directly and then checks the dialogs shown
// and the rows in the database. SetUp signs nobody in by name, adds two students, two employees
// with accounts and two levels, and registers the windows so that one can open another by its
// name. The answers must be on the script before the handler runs, because the handler asks its
// questions before it returns. The fixtures further down derive from this one and add their own
// rows and a helper that opens their window.
class StudentAssessmentWindows : public AssessmentTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the rows below are added through the helpers it
        // prepares.
        AssessmentTest::SetUp();
        // The tests type dates day first and rely on this: 05/03/2026 must be stored as 5 March,
        // not 3 May.
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        Global::LoadCurrentUserRights();
        assessments::RegisterAssessmentWindows();
        // The delete test reaches this window by name through the past assessment, so the name
        // needs a factory. The factory hands out the shared instance, which is why a test can
        // later look up the same window and type into it.
        ui::RegisterWindow(QStringLiteral("frmPassword"),
                           [] { return ui::Forms::shared<frmPassword>(); });
        ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
        ben = addStudent(QStringLiteral("Ben"), QStringLiteral("Ng"));
        bob = addInstructor(QStringLiteral("Bob"), QStringLiteral("Ray"));
        cat = addInstructor(QStringLiteral("Cat"), QStringLiteral("Ng"));
        // The two passwords differ on purpose, so that a test can give a password that is real but
        // belongs to the other employee.
        setUser(bob, QStringLiteral("BOB"), QStringLiteral("Bob Ray"), QStringLiteral("pw"));
        setUser(cat, QStringLiteral("CAT"), QStringLiteral("Cat Ng"), QStringLiteral("cw"));
        level = addLevel(QStringLiteral("Starfish"));
        // Kick goes in before Float, yet the window lists Float first. Tests that tick a criterion
        // by its position depend on the listed order, not on this one.
        addCriterion(level, QStringLiteral("Kick"));
        addCriterion(level, QStringLiteral("Float"));
        // A level with no criteria at all, for the case where there is nothing to tick and the
        // assessment counts as passed.
        bare = addLevel(QStringLiteral("Bare"));
    }
    void TearDown() override
    {
        // Registrations and these globals belong to the whole process and outlive the fixture, so
        // they are put back here. An empty factory takes the name out of use again, as the test of
        // the student record's button shows.
        ui::RegisterWindow(QStringLiteral("frmPassword"), {});
        Global::CurrentUserName.clear();
        Global::AuthoriseByBarcode = false;
        AssessmentTest::TearDown();
    }
    // Gives an employee an account in two steps: the Users row is inserted, then the Instructors
    // row is pointed at it by UserID. Two employees may carry the same name as long as the user
    // IDs differ, which several tests use.
    void setUser(qint32 instructor, const QString &user, const QString &name,
                 const QString &password)
    {
        // The placeholders stand without quotes because SqlText supplies them. All three values
        // are filled in by one arg call, so a percent sign inside a value is not taken for a
        // placeholder.
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password]) VALUES (%1, %2, %3)")
                 .arg(Global::SqlText(user), Global::SqlText(name), Global::SqlText(password)));
        exec(QStringLiteral("UPDATE Instructors SET UserID = %1 WHERE InstructorID = %2")
                 .arg(Global::SqlText(user))
                 .arg(instructor));
    }
    // Writes a language file with one section, named after the current user's language, holding
    // the given lines. Each line must bring its own line end, as in "Finalise=Finalize\n". Call it
    // before the window is opened, since the tests expect the words in a window opened afterwards.
    void languageFile(const QString &lines)
    {
        dir.write(QStringLiteral("home/Language.ini"),
                  (QStringLiteral("[") + imodLanguage::GetUserLanguageId() + QStringLiteral("]\n") +
                   lines)
                      .toUtf8());
    }
    // Opens a new student record on each call instead of sharing one, so a test can hold two
    // records of the same student, or those of two students, and see which of them reloads.
    frmStudentDetails *record(qint32 studentId)
    {
        auto *w = ui::Forms::create<frmStudentDetails>();
        w->LoadUp(studentId, nullptr, QString());
        w->showForm();
        return w;
    }
    // Needs at least one dialog to have been shown, because last() may not be called on an empty
    // list. Use the reference at once; a later dialog may change the list behind it.
    const ui::ShownDialog &lastBox() { return script->shown().last(); }
    // Looks for an open window by its name and gives null both when there is none and when the one
    // found is of another class. Tests that go on to use the result therefore assert that it is
    // not null.
    template <class T> T *find(const char *name)
    {
        return qobject_cast<T *>(ui::Forms::find(QString::fromLatin1(name)));
    }
    qint32 ann = 0, ben = 0, bob = 0, cat = 0, level = 0, bare = 0;
};

} // namespace

// --- Finalising a program.

class FinaliseWindow : public StudentAssessmentWindows
{
protected:
    // Lays out the two states that finalising treats differently, both in the class of Term 1:
    // Ann's row has Processed 0, placed but not assessed, and Ben's has 1, assessed but not final.
    // A run with the default choice deletes the first and raises the second to 2.
    void SetUp() override
    {
        StudentAssessmentWindows::SetUp();
        term = addProgram(QStringLiteral("Term 1"));
        cls = addClass(term);
        placed = addAssessment(ann, cls, level, 0);
        assessed = addAssessment(ben, cls, level, 1);
    }
    frmAssessF *open()
    {
        auto *w = ui::Forms::shared<frmAssessF>();
        w->showForm();
        return w;
    }
    // Reads Processed for one assessment: 0, 1 or 2 while the row exists. When the row has been
    // deleted the query finds nothing and the result is an invalid QVariant, which is how the
    // tests tell a deleted row from one with Processed 0.
    QVariant state(qint32 id)
    {
        return value(
            QStringLiteral("SELECT Processed FROM Assessments WHERE AssessmentID = %1").arg(id));
    }
    qint32 term = 0, cls = 0, placed = 0, assessed = 0;
};

// Goes through the window in the order a user meets it: registration and access right, texts and
// defaults, then the question answered with No and with Yes. The same window serves both answers,
// so the No must leave it usable.
TEST_F(FinaliseWindow, FinalisesTheChosenProgramAfterTheQuestion)
{
    EXPECT_TRUE(ui::IsWindowRegistered(QStringLiteral("frmAssessF")));
    const useraccess::AuthorisedOperation *op =
        useraccess::FindAuthorisedOperation(QStringLiteral("Finalise Assessments"));
    // Asserted instead of expected, because the next line reads through the pointer.
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->index, 11);

    frmAssessF *w = open();
    EXPECT_EQ(w->caption(), QStringLiteral("Finalise & Cleanup Assessments"));
    const QStringList texts = {w->Label2->text(),      w->lblField[2]->text(),
                               w->lblField[1]->text(), w->lblField[3]->text(),
                               w->lblField[0]->text(), w->optFinalise->text(),
                               w->optDelete->text(),   w->optLeave->text(),
                               w->cmdOK->text(),       w->cmdCancel->text()};
    EXPECT_EQ(texts,
              (QStringList{"Finalise & Cleanup", "Which program would you like to finalise?",
                           "Select Program:",
                           "The finalisation process will clear information about unassessed "
                           "students. Instructors will not be able to assess classes through the "
                           "assessments centre for the program.",
                           "How do you want to handle unfinalised assessments?",
                           "Finalise these assessments", "Delete them",
                           "Leave them unfinalised (they can never be finalised)", "Finalise Now",
                           "Cancel"}));
    EXPECT_TRUE(w->optFinalise->isChecked());
    // Term 1 is the sole program here and is already chosen, so the steps below can press the
    // button without picking from the list.
    EXPECT_EQ(w->cboProgram->currentText(), QStringLiteral("Term 1"));
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("finalise-cleanup"));

    // No leaves the window and the rows as they were.
    script->answer(ui::vbNo);
    w->cmdOK_Click();
    EXPECT_EQ(lastBox().text,
              QStringLiteral("If you finalise this program you will not be able to change any "
                             "assessments made, or make any new assessments using the assessment "
                             "centre. Are you sure you want to finalise Term 1?"));
    EXPECT_EQ(lastBox().title, QStringLiteral("Are you sure?"));
    EXPECT_EQ(lastBox().icon, ui::vbQuestion);
    EXPECT_TRUE(w->isLoaded());
    EXPECT_EQ(state(assessed), 1);

    // One answer for the question and one for the report that follows; the script gives them out
    // in this order.
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(lastBox().text, QStringLiteral("Term 1 has been finalised."));
    EXPECT_EQ(lastBox().title, QStringLiteral("Yay!"));
    EXPECT_EQ(lastBox().icon, ui::vbInformation);
    // The placed row has gone from the table, while the assessed one has moved from 1 to 2.
    EXPECT_FALSE(state(placed).isValid());
    EXPECT_EQ(state(assessed), 2);
    // Let the closed window go before looking for it by name. The other checks that a closed
    // window has gone keep to this order too.
    flush();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmAssessF")), nullptr);
}

// Two programs share the name Term 1, so the name cannot tell which one is meant. The run must go
// by the ID behind the chosen entry: the twin's assessment becomes 2 and the one in the first
// program stays at 1.
TEST_F(FinaliseWindow, TheChosenOfTwoProgramsOfOneNameIsFinalised)
{
    const qint32 twin = addProgram(QStringLiteral("Term 1"));
    const qint32 twins = addAssessment(ann, addClass(twin), level, 1);
    frmAssessF *w = open();
    // Picked by the ID stored with the entry. A search by text would stop at the first Term 1 and
    // the test would prove nothing.
    w->cboProgram->setCurrentIndex(w->cboProgram->findData(twin));
    ASSERT_EQ(w->cboProgram->currentText(), QStringLiteral("Term 1"));
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(state(twins), 2);
    EXPECT_EQ(state(assessed), 1);
}

// One entry in the language file has to reach every form of the word: Finalise gives Finalize in
// the headings, and also finalize, finalization, unfinalized and finalized inside the sentences
// and the dialogs.
TEST_F(FinaliseWindow, TheWordOfTheLanguageFile)
{
    languageFile(QStringLiteral("Finalise=Finalize\n"));
    frmAssessF *w = open();
    EXPECT_EQ(w->caption(), QStringLiteral("Finalize & Cleanup Assessments"));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Finalize & Cleanup"));
    EXPECT_EQ(w->lblField[2]->text(), QStringLiteral("Which program would you like to finalize?"));
    EXPECT_TRUE(w->lblField[3]->text().startsWith(QStringLiteral("The finalization process")));
    EXPECT_EQ(w->lblField[0]->text(),
              QStringLiteral("How do you want to handle unfinalized assessments?"));
    EXPECT_EQ(w->optFinalise->text(), QStringLiteral("Finalize these assessments"));
    EXPECT_EQ(w->optLeave->text(),
              QStringLiteral("Leave them unfinalized (they can never be finalized)"));
    EXPECT_EQ(w->cmdOK->text(), QStringLiteral("Finalize Now"));

    // With this choice the assessed row keeps Processed 1, as checked at the end. The placed row
    // is still deleted, because the choice concerns assessed rows and not the clearing of
    // unassessed students.
    w->optLeave->setChecked(true);
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdOK_Click();
    // The count is asserted first because the lines below index the list of dialogs.
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_TRUE(script->shown()[0].text.startsWith(QStringLiteral("If you finalize this program")));
    EXPECT_TRUE(script->shown()[0].text.endsWith(QStringLiteral("want to finalize Term 1?")));
    EXPECT_EQ(script->shown()[1].text, QStringLiteral("Term 1 has been finalized."));
    EXPECT_FALSE(state(placed).isValid());
    EXPECT_EQ(state(assessed), 1);
}

TEST_F(FinaliseWindow, NoProgramAndAFailedRun)
{
    // A failure says so, changes nothing and keeps the window.
    block(QStringLiteral("Assessments"), QStringLiteral("DELETE"));
    frmAssessF *w = open();
    // The second answer is for the failure message, which takes the place of the report of
    // success.
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_TRUE(lastBox().text.startsWith(
        QStringLiteral("Term 1 could not be finalised; no assessment was changed. (Err#")));
    EXPECT_EQ(lastBox().title, QStringLiteral("Oops!"));
    EXPECT_TRUE(w->isLoaded());
    // Both rows are checked, not just the one whose deletion was blocked. If the assessed row had
    // become 2 here, half of the run would have been kept after the failure.
    EXPECT_EQ(state(placed), 0);
    EXPECT_EQ(state(assessed), 1);

    // The window is still open after the failure, so it is used again with nothing to choose from.
    // One answer is enough: the missing program is noticed before the question is asked.
    w->cboProgram->clear();
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(lastBox().text, QStringLiteral("You must select a program from the list."));
    EXPECT_EQ(lastBox().title, QStringLiteral("Oops! Forgetting something?"));
    EXPECT_EQ(lastBox().icon, ui::vbExclamation);
}

// Finding no rows to delete or update is not a failure, so the run still ends with the report. The
// rows of Term 1 keep 0 and 1, which shows that the run is confined to the chosen program.
TEST_F(FinaliseWindow, AProgramWithoutAssessmentsIsStillReportedFinalised)
{
    addProgram(QStringLiteral("Autumn"));
    frmAssessF *w = open();
    w->cboProgram->setCurrentIndex(w->cboProgram->findText(QStringLiteral("Autumn")));
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(lastBox().text, QStringLiteral("Autumn has been finalised."));
    EXPECT_EQ(state(placed), 0);
    EXPECT_EQ(state(assessed), 1);
}

// --- The single assessment.

TEST_F(StudentAssessmentWindows, TheStudentRecordOpensTheNewAssessmentWhenRegistered)
{
    // Takes the window's name out of use, so that the record has nothing to open and disables its
    // button. The enabled case is checked on a record opened after the windows are registered
    // again.
    ui::RegisterWindow(QStringLiteral("frmNewAssessment"), {});
    EXPECT_FALSE(record(ann)->cmdNewAssessment->isEnabled());
    assessments::RegisterAssessmentWindows();
    frmStudentDetails *annsRecord = record(ann);
    ASSERT_TRUE(annsRecord->cmdNewAssessment->isEnabled());
    annsRecord->cmdNewAssessment_Click();
    auto *w = find<frmNewAssessment>("frmNewAssessment");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption(), QStringLiteral("New Assessment"));
    // Read by name as a Qt property here and through StudentID() further down, so the name of the
    // property is pinned as well as its value.
    EXPECT_EQ(w->property("StudentID").toInt(), ann);
    EXPECT_EQ(w->lblName->text(), annsRecord->lblName->text());
    const QString today = vb::Format(vb::Date(), Global::DateFormat);
    EXPECT_EQ(w->txtField[2]->text(), today);
    EXPECT_EQ(w->cmdOK->toolTip(), QStringLiteral("Save changes to student record"));

    // Open already: the same window takes the other student, keeping its entries.
    w->cboField[4]->setCurrentIndex(w->cboField[4]->findText(QStringLiteral("Starfish")));
    // Tests call the handler themselves after setting the index. It takes over the chosen level
    // and lists its criteria, which the checks below look for.
    w->cboField_Click(4);
    w->txtField[2]->setText(QStringLiteral("01/01/2026"));
    frmStudentDetails *bensRecord = record(ben);
    bensRecord->cmdNewAssessment_Click();
    EXPECT_EQ(find<frmNewAssessment>("frmNewAssessment"), w);
    EXPECT_EQ(w->StudentID(), ben);
    EXPECT_EQ(w->lblName->text(), bensRecord->lblName->text());
    // The date is the exception among the entries: the 01/01/2026 typed for Ann goes back to today
    // when Ben takes the window, while the level and its criteria stay.
    EXPECT_EQ(w->txtField[2]->text(), today);
    EXPECT_EQ(w->LevelID(), level);
    EXPECT_EQ(items(w->lst), (QStringList{QStringLiteral("Float"), QStringLiteral("Kick")}));
}

// Corrects one mistake at a time, which shows the order of the checks: employee, level, expiry
// date, password. Nothing is written until the last of them passes.
TEST_F(StudentAssessmentWindows, SavingAsTheDefaultUserAsksThePassword)
{
    frmStudentDetails *first = record(ann);
    frmStudentDetails *second = record(ann);
    // One row means the heading alone, so the student has no history yet. A saved assessment makes
    // it two.
    ASSERT_EQ(first->grd3->rows(), 1);
    first->cmdNewAssessment_Click();
    auto *w = find<frmNewAssessment>("frmNewAssessment");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->cboField[3]->isEnabled());
    EXPECT_FALSE(w->txtPassword->isReadOnly());
    EXPECT_EQ(w->cboField[3]->currentIndex(), -1);

    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(lastBox().text, QStringLiteral("Please select an employee."));
    EXPECT_EQ(lastBox().icon, ui::vbInformation);
    w->cboField[3]->setCurrentIndex(w->cboField[3]->findText(QStringLiteral("Cat Ng")));
    w->cboField_Click(3);
    EXPECT_EQ(w->InstructorID(), cat);
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(lastBox().text, QStringLiteral("Please select a level."));
    EXPECT_EQ(lastBox().title, QStringLiteral("Oops!"));

    w->cboField[4]->setCurrentIndex(w->cboField[4]->findText(QStringLiteral("Starfish")));
    w->cboField_Click(4);
    w->lst->item(0)->setCheckState(Qt::Checked); // Float; Kick stays unticked
    // Quotes, a semicolon, a hash and markup would break a statement built without proper quoting,
    // or be changed on the way. The row read back below must hold the text exactly.
    w->txtMemo[5]->setPlainText(QStringLiteral("Ann's \"kick\"; #2 <b>&"));
    w->txtField[6]->setText(QStringLiteral("soon"));
    // Cat's right password is already in place when the expiry date is refused, so that message
    // cannot be owed to the password.
    w->txtPassword->setText(QStringLiteral("cw"));
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(lastBox().text,
              QStringLiteral("The expiry date you entered is not in a valid format"));
    w->txtField[6]->clear();
    // This is Bob's password while Cat is the chosen employee. A valid password is not enough; it
    // has to belong to the person chosen.
    w->txtPassword->setText(QStringLiteral("pw"));
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(lastBox().text, QStringLiteral("The password that you entered was incorrect."));
    EXPECT_TRUE(w->isLoaded());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 0);
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("new-assessment"));

    // The right password: one finalised row, its criteria, and the first record
    // of the student reloads its history.
    second->grd3->setRows(1);
    // No answer is put on the script for the save below, and the number of dialogs must not
    // change: a successful save is silent.
    const qsizetype boxes = script->shown().size();
    w->txtPassword->setText(QStringLiteral("cw"));
    w->cmdOK_Click();
    EXPECT_EQ(script->shown().size(), boxes);
    flush();
    EXPECT_EQ(find<frmNewAssessment>("frmNewAssessment"), nullptr);
    const qint32 id = value(QStringLiteral("SELECT AssessmentID FROM Assessments")).toInt();
    // Joins the fields so that one comparison covers the row. IsNull gives -1 for true, so the
    // tail -1/0/2/-1 reads: no expiry date, not passed since Kick was left unticked, finalised at
    // once, and no class.
    EXPECT_EQ(
        value(QStringLiteral("SELECT StudentID & '/' & InstructorID & '/' & LevelID & '/' & "
                             "Notes & '/' & IsNull(RenewalDate) & '/' & PassLevel & '/' & "
                             "Processed & '/' & IsNull(ClassID) FROM Assessments"))
            .toString(),
        QStringLiteral("%1/%2/%3/Ann's \"kick\"; #2 <b>&/-1/0/2/-1").arg(ann).arg(cat).arg(level));
    EXPECT_EQ(value(QStringLiteral("SELECT Format([Date], 'yyyy-mm-dd') FROM Assessments")),
              vb::Format(vb::Date(), QStringLiteral("yyyy-mm-dd")));
    // Two rows for two criteria: the unticked Kick is stored as well as the ticked Float.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit WHERE AssessmentID = %1").arg(id)), 2);
    ASSERT_EQ(first->grd3->rows(), 2);
    EXPECT_EQ(first->grd3->textMatrix(1, 0), QString::number(id));
    // It would show two rows if it had reloaded as the first record did.
    EXPECT_EQ(second->grd3->rows(), 1);
}

TEST_F(StudentAssessmentWindows, ANamedUserAssessesAsHimself)
{
    // A second Bob Ray, listed after the first, signs in with his own account.
    const qint32 twin = addInstructor(QStringLiteral("Bob"), QStringLiteral("Ray"));
    setUser(twin, QStringLiteral("BOB2"), QStringLiteral("Bob Ray"), QStringLiteral("twin"));
    // The first two rows have the same name and differ in user ID alone, so the employee must be
    // found by ID. The cases with an employee have to stay ahead of the free ones, because they
    // check that no dialog has been shown in the test so far, and the free ones show one on
    // closing.
    const struct
    {
        const char *user, *name;
        qint32 instructor; // 0: the list stays free
    } cases[] = {
        {"BOB", "Bob Ray", bob}, {"BOB2", "Bob Ray", twin}, {"I", "Default", 0},
        {"", "Bob Ray", 0},      {"ZED", "Zed Who", 0}, // a named user the list does not hold
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        // Set before the window is shown, since the window settles who is assessing as it opens.
        Global::CurrentUserId = QString::fromLatin1(c.user);
        Global::CurrentUserName = QString::fromLatin1(c.name);
        auto *w = ui::Forms::shared<frmNewAssessment>();
        w->showForm();
        // The employees in the order the query gives them.
        QStringList employees;
        for (int i = 0; i < w->cboField[3]->count(); ++i)
            employees << w->cboField[3]->itemText(i);
        // The list is not sorted by name: the second Bob Ray was added last and comes after Cat
        // Ng.
        EXPECT_EQ(employees, (QStringList{QStringLiteral("Bob Ray"), QStringLiteral("Cat Ng"),
                                          QStringLiteral("Bob Ray")}));
        const bool fixed = c.instructor != 0;
        EXPECT_EQ(w->cboField[3]->isEnabled(), !fixed);
        EXPECT_EQ(w->txtPassword->isReadOnly(), fixed);
        // The ID is the telling check, as the text in the box reads Bob Ray for both employees.
        EXPECT_EQ(w->InstructorID(), c.instructor);
        if (fixed) {
            EXPECT_EQ(w->cboField[3]->currentText(), QStringLiteral("Bob Ray"));
            // The locked password box takes on the window's own colour, so it no longer looks like
            // a field to fill in.
            EXPECT_EQ(w->txtPassword->palette().color(QPalette::Base),
                      w->palette().color(QPalette::Window));
            // No password asked; a level without criteria passes.
            w->setStudentID(ann);
            w->cboField[4]->setCurrentIndex(w->cboField[4]->findText(QStringLiteral("Bare")));
            w->cboField_Click(4);
            EXPECT_EQ(w->lst->count(), 0);
            // Traced through to the row: typed day first as 05/03/2026, stored as 2026-03-05.
            // PassLevel is 1 because a level without criteria has none left unticked.
            w->txtField[2]->setText(QStringLiteral("05/03/2026"));
            w->cmdOK_Click();
            EXPECT_TRUE(script->shown().isEmpty());
            EXPECT_EQ(value(QStringLiteral("SELECT InstructorID & '/' & PassLevel & '/' & "
                                           "Format([Date], 'yyyy-mm-dd') FROM Assessments")),
                      QStringLiteral("%1/1/2026-03-05").arg(c.instructor));
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit")), 0);
            // The query above reads from the whole table, so the row of this round must go before
            // the next round writes its own.
            exec(QStringLiteral("DELETE FROM Assessments"));
        } else {
            // No to the question about saving closes the window and drops the entries.
            script->answer(ui::vbNo);
            EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu));
        }
        // The closed window must be gone before the next round, so that the shared window is made
        // afresh and takes up the next user.
        flush();
    }
}

TEST_F(StudentAssessmentWindows, ClosingTheNewAssessmentAsks)
{
    auto *w = ui::Forms::shared<frmNewAssessment>();
    w->showForm();
    w->setStudentID(ann);
    w->cboField[3]->setCurrentIndex(w->cboField[3]->findText(QStringLiteral("Bob Ray")));
    w->cboField_Click(3);

    // Yes with no level: the message, and the window stays.
    script->answer(ui::vbYes).answer(ui::vbOK);
    // unload gives false when the window refuses to close. Here the Yes starts a save, the save
    // stops at the missing level, and the closing stops with it.
    EXPECT_FALSE(w->unload(ui::CloseReason::ControlMenu));
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("Do you want to save changes to this assessment?"));
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Wait a minute"));
    EXPECT_EQ(script->shown()[0].buttons, ui::vbYesNoCancel);
    EXPECT_EQ(script->shown()[1].text, QStringLiteral("Please select a level."));
    // Cancel keeps the window as well, but without trying to save, so one answer is enough.
    script->answer(ui::vbCancel);
    EXPECT_FALSE(w->unload(ui::CloseReason::ControlMenu));

    // Yes with everything given: saved, and the window closes.
    w->cboField[4]->setCurrentIndex(w->cboField[4]->findText(QStringLiteral("Starfish")));
    w->cboField_Click(4);
    // Saving on the way out asks for the same password as the button does; this one belongs to
    // Bob, who was chosen above.
    w->txtPassword->setText(QStringLiteral("pw"));
    script->answer(ui::vbYes);
    EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu));
    // The row exists, and PassLevel is 0 because neither of Starfish's two criteria was ticked.
    EXPECT_EQ(value(QStringLiteral("SELECT PassLevel FROM Assessments")), 0);
}

// The student or the level chosen, deleted on another workstation while the window was
// open: no assessment is written for a student or a level the file no longer holds (a level
// in use could not have been deleted); the user is told and the window keeps what was
// typed, with the levels listed again.
TEST_F(StudentAssessmentWindows, ANewAssessmentOfAStudentOrLevelGoneElsewhereWritesNothing)
{
    const struct
    {
        const char *elsewhere;
        const char *told;
        // Does two jobs: it is the expected state of the list afterwards, and it also tells the
        // loop whose ID to put into the statement, the student's when true and the level's when
        // false.
        bool levelListed;
    } cases[] = {
        {"DELETE FROM Students WHERE StudentID = %1",
         "The student was deleted on another workstation, so the assessment was not saved.", true},
        {"DELETE FROM Levels WHERE LevelID = %1",
         "This level (\"Seal\") was deleted on another workstation. The list is filled "
         "again.",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.elsewhere);
        // Each round adds its own student and level, because the round deletes one of them.
        const qint32 student = addStudent(QStringLiteral("Dot"), QStringLiteral("Ray"));
        const qint32 seal = addLevel(QStringLiteral("Seal"));
        addCriterion(seal, QStringLiteral("Kick"));
        auto *w = ui::Forms::shared<frmNewAssessment>();
        w->showForm();
        w->setStudentID(student);
        w->cboField[3]->setCurrentIndex(w->cboField[3]->findText(QStringLiteral("Cat Ng")));
        w->cboField_Click(3);
        w->cboField[4]->setCurrentIndex(w->cboField[4]->findText(QStringLiteral("Seal")));
        w->cboField_Click(4);
        ASSERT_EQ(w->lst->count(), 1);
        w->txtMemo[5]->setPlainText(QStringLiteral("Strong kick"));
        w->txtPassword->setText(QStringLiteral("cw"));
        // Runs after the form is filled in. Had the row gone earlier, the window would not have
        // offered it and the check made while saving would not be reached.
        execElsewhere(QString::fromLatin1(c.elsewhere).arg(c.levelListed ? student : seal));
        const qsizetype boxes = script->shown().size();
        script->answer(ui::vbOK);
        w->cmdOK_Click();
        // Exactly one dialog: no question comes before the message, and no second message follows
        // it.
        ASSERT_EQ(script->shown().size(), boxes + 1);
        EXPECT_EQ(lastBox().text, QString::fromLatin1(c.told));
        EXPECT_EQ(script->pending(), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit")), 0);
        EXPECT_TRUE(w->isLoaded());
        EXPECT_EQ(w->txtMemo[5]->toPlainText(), QStringLiteral("Strong kick"));
        EXPECT_EQ(w->cboField[4]->findText(QStringLiteral("Seal")) >= 0, c.levelListed);
        // Closed from code with no answer on the script, although there are unsaved entries.
        w->unload(ui::CloseReason::Code);
        flush();
        // When the student was the one deleted, Seal is still there, and a second Seal in a later
        // round would make the search by name ambiguous. When the level was deleted, this matches
        // no row and does no harm.
        exec(QStringLiteral("DELETE FROM Levels WHERE LevelID = %1").arg(seal));
    }
}

// The assessing employee deleted on another workstation before the write: nothing is
// written, as for a student or level gone.
TEST_F(StudentAssessmentWindows, ANewAssessmentByAnEmployeeGoneElsewhereWritesNothing)
{
    using namespace imodAssessments;
    // The first half calls the save directly, without a window, so that the result code itself can
    // be checked.
    SingleAssessment a;
    a.studentId = ann;
    a.instructorId = cat;
    a.levelId = level;
    execElsewhere(QStringLiteral("DELETE FROM Instructors WHERE InstructorID = %1").arg(cat));
    EXPECT_EQ(SaveSingleAssessment(a, {{QStringLiteral("Kick"), true}}),
              SingleSaveResult::EmployeeGone);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit")), 0);
    // The refused save must not leave its transaction open, or later work would run inside it.
    EXPECT_FALSE(Global::DbTransaction::isOpen());
    // The same record with an employee who still exists is saved, even with an empty list of
    // criteria. This puts one row in the table, which the count at the end of the test allows for.
    a.instructorId = bob;
    EXPECT_EQ(SaveSingleAssessment(a, {}), SingleSaveResult::Saved);

    // The window tells it by name and lists the employees again, keeping what was typed (the
    // password box is read-only as for a signed-in employee, so no password is asked).
    const qint32 dee = addInstructor(QStringLiteral("Dee"), QStringLiteral("Fox"));
    auto *w = ui::Forms::shared<frmNewAssessment>();
    w->showForm();
    w->setStudentID(ann);
    w->cboField[3]->setCurrentIndex(w->cboField[3]->findText(QStringLiteral("Dee Fox")));
    w->cboField_Click(3);
    w->cboField[4]->setCurrentIndex(w->cboField[4]->findText(QStringLiteral("Starfish")));
    w->cboField_Click(4);
    w->txtMemo[5]->setPlainText(QStringLiteral("Strong kick"));
    w->txtPassword->setReadOnly(true);
    // Dee is deleted after being chosen, so the window still holds her ID when it saves.
    execElsewhere(QStringLiteral("DELETE FROM Instructors WHERE InstructorID = %1").arg(dee));
    const qsizetype boxes = script->shown().size();
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), boxes + 1);
    EXPECT_EQ(lastBox().text, QStringLiteral("This employee (\"Dee Fox\") was deleted on another "
                                             "workstation. The list is filled again."));
    // This one row is Bob's from the direct save above; the window has added none.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Assessments")), 1);
    EXPECT_TRUE(w->isLoaded());
    EXPECT_EQ(w->txtMemo[5]->toPlainText(), QStringLiteral("Strong kick"));
    // findText gives -1 for a text it does not find, so a negative result means that Dee has left
    // the list.
    EXPECT_LT(w->cboField[3]->findText(QStringLiteral("Dee Fox")), 0);
    w->unload(ui::CloseReason::Code);
    flush();
}

// --- The past assessment.

class PastAssessmentWindow : public StudentAssessmentWindows
{
protected:
    // Shows the shared window first and loads the assessment into it afterwards. Load_Assessment
    // may be called again on the open window, and then has to replace all that the earlier one
    // showed.
    frmPastAssessment *open(qint32 id)
    {
        auto *w = ui::Forms::shared<frmPastAssessment>();
        w->showForm();
        w->Load_Assessment(id);
        return w;
    }
    static QColor base(QLineEdit *box) { return box->palette().color(QPalette::Base); }
};

// Loads two assessments that differ in every respect into the same window, one unfinalised with
// all fields filled and one finalised with empty fields, then goes back to the first.
TEST_F(PastAssessmentWindow, ShowsTheAssessmentAndIsEmptiedForTheNext)
{
    // The doubled quote is how SQL writes a single one inside a text, so the name stored is
    // O'Neil.
    exec(QStringLiteral("UPDATE Students SET [Last Name] = 'O''Neil' WHERE StudentID = %1")
             .arg(ann));
    const qint32 open1 = addAssessment(ann, 0, level, 1, QStringLiteral("2026-03-01"), 0, cat);
    exec(QStringLiteral("UPDATE Assessments SET Notes = 'Ann''s \"kick\"; #2 <b>&', RenewalDate = "
                        "#2027-03-01# WHERE AssessmentID = %1")
             .arg(open1));
    // The last value sorts the criteria: 1 puts Kick in the first list as achieved, 0 puts Float
    // in the second.
    addCrit(open1, QStringLiteral("Kick"), 1);
    addCrit(open1, QStringLiteral("Float"), 0);
    const qint32 done = addAssessment(ben, 0, bare, 2, QString(), 1, bob);
    exec(QStringLiteral("UPDATE Assessments SET Notes = Null WHERE AssessmentID = %1").arg(done));
    // Dive is not a criterion of this level, which has none. It must appear all the same, as the
    // window lists what was stored with the assessment and not what the level holds now.
    addCrit(done, QStringLiteral("Dive"), 1);

    // Opened from the student record's history.
    frmStudentDetails *annsRecord = record(ann);
    ASSERT_EQ(annsRecord->grd3->rows(), 2);
    // Row 0 is the heading, so the student's one assessment is in row 1.
    annsRecord->grd3->setGridRow(1);
    annsRecord->grd3_DblClick();
    auto *w = find<frmPastAssessment>("frmPastAssessment");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption(), QStringLiteral("View Assessment"));
    EXPECT_EQ(w->txtField[0]->text(), QString::number(open1));
    EXPECT_EQ(w->txtName->text(), QStringLiteral("Ann O'Neil"));
    EXPECT_EQ(w->txtField[3]->text(), QStringLiteral("Cat Ng"));
    EXPECT_EQ(w->txtField[4]->text(), QStringLiteral("Starfish"));
    EXPECT_EQ(w->txtField[5]->text(), QStringLiteral("Ann's \"kick\"; #2 <b>&"));
    EXPECT_FALSE(w->txtField[2]->text().isEmpty());
    EXPECT_FALSE(w->txtField[6]->text().isEmpty());
    EXPECT_EQ(w->txtComplete->text(),
              QStringLiteral("This level has not been entirely completed."));
    EXPECT_EQ(base(w->txtComplete), QColor(255, 192, 192));
    EXPECT_EQ(items(w->lst), QStringList{QStringLiteral("Kick")});
    EXPECT_EQ(items(w->lst2), QStringList{QStringLiteral("Float")});
    EXPECT_FALSE(w->shpWarning->isHidden());
    EXPECT_EQ(w->lblWarning->text(), QStringLiteral("This assessment is unfinalised. Please be "
                                                    "aware that this assessment may change."));
    // Height with the warning showing. It must shrink when a finalised assessment hides the
    // warning and return to just this value when the first is loaded again, so repeated loading
    // does not make the window drift in size.
    const int tall = w->height();
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("view-assessment-unfinalised"));

    // A finalised one with empty fields: nothing of the first stays.
    w->Load_Assessment(done);
    EXPECT_EQ(w->txtName->text(), QStringLiteral("Ben Ng"));
    // The three fields for which this assessment has no value; text left in them would belong to
    // the one shown before.
    for (int i : {2, 5, 6})
        EXPECT_TRUE(w->txtField[i]->text().isEmpty()) << i;
    EXPECT_EQ(w->txtComplete->text(),
              QStringLiteral("This level has been successfully completed!"));
    EXPECT_EQ(base(w->txtComplete), QColor(192, 255, 192));
    EXPECT_EQ(items(w->lst), QStringList{QStringLiteral("Dive")});
    EXPECT_EQ(items(w->lst2), QStringList());
    EXPECT_TRUE(w->shpWarning->isHidden());
    EXPECT_LT(w->height(), tall);
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("view-assessment"));
    w->Load_Assessment(open1);
    EXPECT_EQ(w->height(), tall);

    // The warning in the word of the language file, in lower case.
    w->unload(ui::CloseReason::Code);
    flush();
    // Written between closing the old window and opening the new one. The word is given in
    // capitals to show that it is put into lower case inside the sentence: FINALIZE becomes
    // unfinalized.
    languageFile(QStringLiteral("Finalise=FINALIZE\n"));
    w = open(open1);
    EXPECT_EQ(w->lblWarning->text(), QStringLiteral("This assessment is unfinalized. Please be "
                                                    "aware that this assessment may change."));
}

TEST_F(PastAssessmentWindow, DeletingNeedsTheAssessingEmployeesPassword)
{
    // Two employees named Bob Ray: the one who made the assessment must approve.
    const qint32 twin = addInstructor(QStringLiteral("Bob"), QStringLiteral("Ray"));
    setUser(twin, QStringLiteral("BOB2"), QStringLiteral("Bob Ray"), QStringLiteral("twin"));
    // Made by the second Bob Ray, so the approval has to come from BOB2 and not from BOB.
    const qint32 id = addAssessment(ann, 0, level, 2, QStringLiteral("2026-03-01"), 1, twin);
    addCrit(id, QStringLiteral("Kick"), 1);
    const qint32 bens = addAssessment(ben, 0, level, 2, QStringLiteral("2026-03-01"), 1, bob);
    frmStudentDetails *annsRecord = record(ann);
    frmStudentDetails *bensRecord = record(ben);
    ASSERT_EQ(annsRecord->grd3->rows(), 2);
    ASSERT_EQ(bensRecord->grd3->rows(), 2);
    bensRecord->grd3->setRows(1); // shows whether it reloads
    // Switched on so that the test can show the window ignoring it for this request and yet
    // leaving it as it was.
    Global::AuthoriseByBarcode = true;

    frmPastAssessment *w = open(id);
    EXPECT_EQ(w->cmdDelete->toolTip(), QStringLiteral("Delete This Assessment"));
    script->answer(ui::vbNo);
    w->cmdDelete_Click();
    EXPECT_EQ(lastBox().text, QStringLiteral("Are you sure you want to delete this assessment?"));
    EXPECT_EQ(lastBox().title, QStringLiteral("Are you sure?"));
    // Answering No ends the matter before any password is asked for.
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmPassword")), nullptr);

    script->answer(ui::vbYes);
    // Yes does not delete anything yet. It opens the password window and returns; the deletion
    // happens when that window accepts the password.
    w->cmdDelete_Click();
    auto *password = find<frmPassword>("frmPassword");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->mode(), QStringLiteral("Delete Past Assessment"));
    EXPECT_TRUE(password->hasPresetUser());
    // The user ID is filled in from the employee who made the assessment and locked, so nobody
    // else can approve in that person's place.
    EXPECT_EQ(password->txtUserID->text(), QStringLiteral("BOB2"));
    EXPECT_TRUE(password->txtUserID->isReadOnly());
    EXPECT_EQ(password->txtUserID->palette().color(QPalette::Base),
              password->palette().color(QPalette::Window));
    EXPECT_FALSE(password->BarcodeMode) << "the remembered barcode entry is not offered";
    EXPECT_FALSE(password->cmdSwitch->isEnabled());

    // The other Bob Ray's password does not do.
    password->txtPassword->setText(QStringLiteral("pw"));
    script->answer(ui::vbOK);
    password->cmdOK_Click();
    EXPECT_EQ(lastBox().text, QStringLiteral("The password you entered was incorrect."));
    // The wrong password has left the assessment in the table and the password window open for
    // another try.
    EXPECT_TRUE(LoadPastAssessment(id).has_value());

    password->txtPassword->setText(QStringLiteral("twin"));
    password->cmdOK_Click();
    flush();
    EXPECT_FALSE(LoadPastAssessment(id).has_value());
    EXPECT_TRUE(LoadPastAssessment(bens).has_value());
    // Deleting takes the assessment's own row; the criterion stored with it stays in AssessCrit.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM AssessCrit WHERE AssessmentID = %1").arg(id)), 1);
    // Ann's record has reloaded and lost the row: from two rows, heading and assessment, to the
    // heading alone.
    EXPECT_EQ(annsRecord->grd3->rows(), 1);
    EXPECT_EQ(bensRecord->grd3->rows(), 1) << "another student's record is not reloaded";
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmPastAssessment")), nullptr);
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmPassword")), nullptr);
    EXPECT_TRUE(Global::AuthoriseByBarcode) << "the remembered entry is kept";

    // The next request of the authorisation window is an ordinary one.
    auto *next = ui::Forms::shared<frmPassword>();
    next->showForm();
    // A preset made before LoadUp must not carry over into this request: the user box is free
    // again and the remembered barcode entry applies.
    next->PresetUser(QStringLiteral("CAT"));
    next->LoadUp(nullptr, QStringLiteral("Award Levels"), QString());
    EXPECT_FALSE(next->hasPresetUser());
    EXPECT_FALSE(next->txtUserID->isReadOnly());
    EXPECT_TRUE(next->BarcodeMode);
    EXPECT_TRUE(next->cmdSwitch->isEnabled());
}

TEST_F(PastAssessmentWindow, AFailedDeleteSaysSoAndKeepsTheWindow)
{
    const qint32 id = addAssessment(ann, 0, level, 2, QStringLiteral("2026-03-01"), 1, bob);
    frmStudentDetails *annsRecord = record(ann);
    // Cut to the heading as a marker. The assessment survives the failed delete, so a reload would
    // bring the grid back to two rows.
    annsRecord->grd3->setRows(1);
    block(QStringLiteral("Assessments"), QStringLiteral("DELETE"));
    frmPastAssessment *w = open(id);
    script->answer(ui::vbOK);
    // Called directly, past the question and the password, so the one answer above is for the
    // failure message.
    w->DeleteAssessment();
    EXPECT_TRUE(
        lastBox().text.startsWith(QStringLiteral("This assessment could not be deleted. (Err#")));
    EXPECT_TRUE(w->isLoaded());
    EXPECT_EQ(annsRecord->grd3->rows(), 1);
    EXPECT_TRUE(LoadPastAssessment(id).has_value());
}

// --- The assessment export.

TEST_F(StudentAssessmentWindows, TheExportWindowOnlyAnswersItsButton)
{
    // The short name set here is the one that the message about the export must carry.
    Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
    auto *w = ui::Forms::shared<frmExportAssessment>();
    w->showForm();
    EXPECT_EQ(w->caption(), QStringLiteral("Export for Assessment"));
    // The heading and the prompt are shown, with the texts of the window.
    QStringList shown;
    // Hidden labels are left out, so a text that exists but is not shown would fail the checks
    // below.
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisible())
            shown << l->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Export for Assesssment")))
        << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Choose the Location to Save To:")));
    EXPECT_TRUE(w->txtSaveLocation->isVisible());
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("export-for-assessment"));

    const QString file = dir.file(QStringLiteral("out.txt"));
    // An empty name stands for a cancelled dialog. The three answers cover a cancel with no name
    // yet, a choice, and a cancel that must keep the choice.
    script->saveFile(QString()).saveFile(file).saveFile(QString());
    w->Command2_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Save File As"));
    EXPECT_EQ(script->shown().last().filter,
              QStringLiteral("Comma-separated Text File (*.TXT)|*.txt"));
    EXPECT_TRUE(w->txtSaveLocation->text().isEmpty());
    w->Command2_Click();
    EXPECT_EQ(w->txtSaveLocation->text(), file);
    w->Command2_Click();
    EXPECT_EQ(w->txtSaveLocation->text(), file) << "a cancel keeps the previous name";

    // The message is the same with a location and without one, so the button does not depend on
    // the file chosen.
    for (const QString &location : {file, QString()}) {
        w->txtSaveLocation->setText(location);
        script->answer(ui::vbOK);
        w->Command1_Click();
        EXPECT_EQ(lastBox().text, QStringLiteral("The SQL Statement specified for the export is "
                                                 "incorrect. Please contact Ovix support."));
        EXPECT_EQ(lastBox().title, QStringLiteral("Oops!"));
        EXPECT_EQ(lastBox().icon, ui::vbExclamation);
        EXPECT_TRUE(w->isLoaded());
    }
    // Even the round with a valid location must not have created the file.
    EXPECT_FALSE(QFile::exists(file));
    w->Command3_Click();
    flush();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmExportAssessment")), nullptr);
}
