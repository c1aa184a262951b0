/*
 * Drives the dialogs that change a class's program, instructors, location and activity, calling
 * their click handlers directly and then reading the class view, the message script and the
 * database. The usual path is to open a class view for editing, click one of its change buttons,
 * find the dialog that opened, pick an entry and press OK. OK hands the choice to the view; the
 * stored class and its instructor links are checked after the view's own Save. Answers to message
 * boxes are queued before the click that raises them. Later tests change or delete records behind
 * an open view and check that its save is refused with the typed values kept.
 */
#include "classviewfixture.h"

#include "access/permissions.h"
#include "classes/view/changedialogs.h"
#include "classes/view/frmviewclass.h"
#include "classes/view/register.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/shownrecord.h"
#include "core/globalsettings.h"
#include "core/timetablelookups.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "timetable/classes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>

// Adds to the base fixture an income account, one program and one instructor, so that each test
// can build a class from them.
class ChangeDialogTest : public ClassViewTest
{
protected:
    // The base set-up runs first and the base tear-down runs last, so everything done here happens
    // between the two.
    void SetUp() override
    {
        ClassViewTest::SetUp();
        // Fixed here because a later test compares date fields as text: 10 March 2026 must read
        // "10/03/2026".
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        Global::LoadCurrentUserRights();
        classes::RegisterClassViewWindow();
        addIncomeAccount();
        program = addProgram(QStringLiteral("Summer"));
        kim = addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray"));
    }
    void TearDown() override
    {
        // A view left in edit mode would ask about its changes when it is closed. With Save
        // disabled it closes without a question, so no test has to script an answer for its
        // clean-up.
        for (ui::Form *f : ui::Forms::all())
            if (auto *v = qobject_cast<frmViewClass *>(f))
                v->cmdSave->setEnabled(false);
        // Puts an empty entry under the window's name, so the registration made in SetUp does not
        // last beyond the test.
        ui::RegisterWindow(QStringLiteral("frmViewClass"), {});
        ClassViewTest::TearDown();
    }
    // Creates a new view on every call, so one class can be open in several views at once. The
    // mode is set before LoadOps reads the class. The tests never delete the returned pointer; the
    // view goes by unload or at tear-down.
    frmViewClass *open(qint32 classId, bool oneOff = false)
    {
        auto *view = ui::Forms::create<frmViewClass>();
        view->showForm();
        view->setViewClassMode(QStringLiteral("Edit"));
        view->LoadOps(classId, oneOff);
        return view;
    }
    // Opens the class and clicks Edit, after which the change buttons can be used. The view now
    // holds the class as it was stored at this moment, which matters to tests that alter the
    // database afterwards.
    frmViewClass *editing(qint32 classId)
    {
        frmViewClass *v = open(classId);
        v->cmdEdit_Click();
        return v;
    }
    // An unknown text gives index -1, which clears the selection instead of failing here; the test
    // then notices at a later check. This only moves the index, so tests that need the dialog's
    // reaction to a pick call cboField_Click afterwards.
    static void choose(QComboBox *list, const QString &text)
    {
        list->setCurrentIndex(list->findText(text));
    }
    // Record ids, filled in by SetUp for each test.
    qint32 program = 0, kim = 0;
};

TEST_F(ChangeDialogTest, ProgramDialogAsksBeforeOneOffAndSwitchesTheForm)
{
    addProgram(QStringLiteral("Winter"));
    const qint32 c = addClass(program);
    linkInstructor(c, kim);
    frmViewClass *v = editing(c);
    ASSERT_TRUE(v->cmdProgChange->isEnabled());

    // The present program saved: nothing changes.
    v->cmdProgChange_Click();
    // The dialog is reached as the shared instance and looked up again after each opening. The old
    // pointer is still used just after OK, to ask whether the dialog has closed.
    auto *d = ui::Forms::shared<frmChangeProg>();
    EXPECT_EQ(d->lblCurrent->text(), QStringLiteral("Summer"));
    QComboBox *list = d->cboField[1];
    // The list opens with no entry selected, so the first OK has nothing to take and leaves the
    // dialog open.
    EXPECT_EQ(list->currentIndex(), -1);
    // The one-off choice comes after the stored programs.
    EXPECT_EQ(list->itemText(list->count() - 1), QStringLiteral("One-off Enrolment"));
    d->cmdOK_Click(); // nothing chosen: stays
    EXPECT_TRUE(d->isLoaded());
    choose(list, QStringLiteral("Summer"));
    d->cmdOK_Click();
    EXPECT_FALSE(d->isLoaded());
    EXPECT_EQ(v->ClassProgram(), program);

    // One-off: No keeps the dialog, Yes turns the class view into the one-off form.
    v->cmdProgChange_Click();
    d = ui::Forms::shared<frmChangeProg>();
    choose(d->cboField[1], QStringLiteral("One-off Enrolment"));
    script->answer(ui::vbNo);
    d->cmdOK_Click();
    // A count of one also proves that the two earlier OK clicks, with nothing chosen and with the
    // present program, showed no message.
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Change to One-Off Enrolment"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("Are you sure you want to change this class to a one-off enrolment?"));
    // The second button is No, so pressing Enter leaves the class in its program.
    EXPECT_EQ(script->shown()[0].defaultButton, 2);
    EXPECT_TRUE(d->isLoaded());
    EXPECT_FALSE(v->OOE);
    script->answer(ui::vbYes);
    d->cmdOK_Click();
    EXPECT_FALSE(d->isLoaded());
    EXPECT_TRUE(v->OOE);
    // Program id 0 stands for a one-off enrolment.
    EXPECT_EQ(v->ClassProgram(), 0);
    EXPECT_EQ(v->txtProgram->text(), QStringLiteral("One-off Enrolment"));
    EXPECT_FALSE(v->tabs->isTabEnabled(1));
    EXPECT_FALSE(v->tabs->isTabEnabled(2));
    EXPECT_TRUE(v->txtField[6]->isHidden());
    EXPECT_TRUE(v->txtField[5]->isReadOnly());
    // A one-off class takes place on a single day, so its two date fields must agree.
    EXPECT_EQ(v->txtField[9]->text(), v->txtField[8]->text());

    // Back to a program: the normal form again while editing.
    v->cmdProgChange_Click();
    d = ui::Forms::shared<frmChangeProg>();
    choose(d->cboField[1], QStringLiteral("Winter"));
    d->cmdOK_Click();
    EXPECT_FALSE(v->OOE);
    EXPECT_EQ(v->txtProgram->text(), QStringLiteral("Winter"));
    EXPECT_TRUE(v->tabs->isTabEnabled(1));
    EXPECT_FALSE(v->txtField[6]->isHidden());
    EXPECT_FALSE(v->txtField[5]->isReadOnly());
    EXPECT_TRUE(v->cmdInstChange->isEnabled());
    // The view already shows Winter, yet the stored row still carries Summer's id, because OK
    // changes the view alone.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE ProgramID = %1").arg(program)), 1)
        << "nothing is written before the class is saved";
}

TEST_F(ChangeDialogTest, InstructorRowsGrowAndCarryTheirOwnIds)
{
    // Two instructors of one name stay two.
    const qint32 twin = addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray"));
    const qint32 lee = addInstructor(QStringLiteral("Lee"), QStringLiteral("Fox"));
    const qint32 c = addClass(program);
    // The class is linked to the second Kim Ray, not to the one from SetUp. A lookup by name could
    // return either of them.
    linkInstructor(c, twin);
    linkInstructor(c, lee);
    frmViewClass *v = editing(c);
    v->cmdInstChange_Click();
    frmChangeInst *d = nullptr;
    // Walks all open forms and keeps the last match; d stays null if the click opened no such
    // dialog.
    for (ui::Form *f : ui::Forms::all())
        if (auto *i = qobject_cast<frmChangeInst *>(f))
            d = i;
    ASSERT_TRUE(d);
    EXPECT_EQ(d->lblCurrent->text(), QStringLiteral("Kim Ray and Lee Fox"));
    // One row for each linked instructor and a blank one below: 2 + 1 = 3.
    ASSERT_EQ(d->rowCount(), 3);
    // Each row keeps its instructor's id in the Tag property, which is how the two people with the
    // same name are told apart.
    EXPECT_EQ(d->cboField[0]->property("Tag").toString(), QString::number(twin));
    EXPECT_EQ(d->cboField[1]->property("Tag").toString(), QString::number(lee));
    EXPECT_EQ(d->cboField[2]->currentText(), QString());
    EXPECT_EQ(d->lblField[2]->text(), QStringLiteral("Instructor 3:"));

    // A name in the last row opens a blank row below and the window grows; an earlier row adds none.
    const int before = d->height();
    // Lee now stands in row 1 as well as row 2. Row 1 is blanked below, which leaves him in row 2.
    d->cboField[2]->setCurrentIndex(d->cboField[2]->findText(QStringLiteral("Lee Fox")));
    d->cboField_Click(2);
    EXPECT_EQ(d->rowCount(), 4);
    EXPECT_EQ(d->lblField[3]->text(), QStringLiteral("Instructor 4:"));
    // A row is 360 twips high. A twip is 1/1440 inch, so that is a quarter of an inch, or 24
    // pixels at 96 dpi.
    EXPECT_EQ(d->height(), before + ui::twipsToPixels(360));
    ovix::test::saveScreenshot(d, "change-instructor");
    d->cboField[1]->setCurrentIndex(0); // blank: takes Lee off in that row
    d->cboField_Click(1);
    EXPECT_EQ(d->rowCount(), 4);
    d->cmdOK_Click();
    // The view receives five slots in row order, with 0 for a blank or unused one. Row 1 was
    // cleared and keeps its place as 0 instead of closing the gap, and the name text skips the
    // zeros.
    EXPECT_EQ(v->classInstructors(), (QList<qint32>{twin, 0, lee, 0, 0}));
    EXPECT_EQ(v->txtInstructor->text(), QStringLiteral("Kim Ray and Lee Fox"));

    // Every row blank: the save of the class is refused.
    v->cmdInstChange_Click();
    d = nullptr;
    for (ui::Form *f : ui::Forms::all())
        if (auto *i = qobject_cast<frmChangeInst *>(f))
            d = i;
    ASSERT_TRUE(d);
    // rowCount() is read again on every pass, so a row added during the clearing would be blanked
    // as well.
    for (int i = 0; i < d->rowCount(); ++i) {
        d->cboField[i]->setCurrentIndex(0);
        d->cboField_Click(i);
    }
    d->cmdOK_Click();
    EXPECT_EQ(v->txtInstructor->text(), QString());
    script->answer(ui::vbOK);
    v->cmdSave_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("No Instructor Selected"));
    // The refused save leaves both stored links in place, although the view now lists nobody.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1").arg(c)), 2);

    // A class not yet saved.
    auto *fresh = ui::Forms::create<frmChangeInst>();
    // Class id 0 stands for a class without a record. It has no links to list, so only the blank
    // row appears: 0 + 1 = 1.
    fresh->LoadUp(v, 0);
    EXPECT_EQ(fresh->lblCurrent->text(), QStringLiteral("Instructor TBA"));
    EXPECT_EQ(fresh->rowCount(), 1);
    fresh->unload();
}

// In the main window the dialog's frame grows with each row, so the rows keep their height
// and the heading, the current instructors and the buttons keep theirs.
TEST_F(ChangeDialogTest, InstructorDialogGrowsInTheMainWindow)
{
    QMdiArea area;
    area.resize(1024, 690);
    area.show();
    ui::MdiHost::setArea(&area);
    // Declared after area and so destroyed before it: the host lets go of the area while the area
    // still exists.
    ovix::test::Restore detach;
    detach.undo([] { ui::MdiHost::setArea(nullptr); });
    // The class has no instructor linked, so the dialog starts with its single blank row.
    frmViewClass *v = editing(addClass(program));
    detach.undo([v] {
        v->cmdSave->setEnabled(false); // closes without asking
        ui::Forms::unloadAll(ui::CloseReason::Code);
    });
    v->cmdInstChange_Click();
    frmChangeInst *d = nullptr;
    for (ui::Form *f : ui::Forms::all())
        if (auto *i = qobject_cast<frmChangeInst *>(f))
            d = i;
    ASSERT_TRUE(d);
    // Lets pending layout and resize events run, so the heights measured next are the settled
    // ones.
    QApplication::processEvents();
    // Inside the main window the dialog sits in a surrounding frame, and it is that frame's height
    // which must grow.
    ASSERT_NE(d->frame(), d) << "a child of the main window";
    const int frame = d->frame()->height();
    const int heading = d->lblTop->height();
    // Each pass fills the last row, which opens another: 1 + 4 = 5 rows. The same name is picked
    // every time, so a repeated instructor still opens a new row.
    for (int row = 0; row < 4; ++row) {
        QComboBox *last = d->cboField[d->cboField.ubound()];
        last->setCurrentIndex(last->findText(QStringLiteral("Kim Ray")));
        d->cboField_Click(d->cboField.ubound());
        QApplication::processEvents();
    }
    ASSERT_EQ(d->rowCount(), 5);
    // Multiplies the pixels of one row by four instead of converting 1440 twips at once, so any
    // rounding matches growth row by row.
    EXPECT_EQ(d->frame()->height(), frame + 4 * ui::twipsToPixels(360));
    EXPECT_GE(d->lblTop->height(), heading) << "the heading keeps its room";
    for (int row = 0; row < d->rowCount(); ++row)
        EXPECT_EQ(d->cboField[row]->height(), ui::twipsToPixels(360)) << row;
    const QRect inside = d->rect();
    // Each button's rectangle is translated into the dialog's coordinates and must lie wholly
    // inside, so that the added rows do not push it out of sight.
    for (QWidget *b : {static_cast<QWidget *>(d->cmdOK), static_cast<QWidget *>(d->cmdClose)})
        EXPECT_TRUE(inside.contains(QRect(b->mapTo(d, QPoint(0, 0)), b->size())));
}

TEST_F(ChangeDialogTest, LocationAndActivityDialogKeepsToItsMode)
{
    // The doubled quote is SQL escaping; the stored name is Tom's Pool. The apostrophe checks that
    // the name survives the dialog's way from list to id.
    exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Tom''s Pool')"));
    exec(QStringLiteral("INSERT INTO Activities (ActivityName) VALUES ('Diving')"));
    const qint32 c = addClass(program);
    linkInstructor(c, kim);
    frmViewClass *v = editing(c);
    ASSERT_TRUE(v->cmdPoolArea->isEnabled());
    ASSERT_TRUE(v->cmdActivity->isEnabled());
    // Kept so that changing the activity can be shown to leave the location alone.
    const QString areaBefore = v->txtField[14]->text();

    v->cmdPoolArea_Click();
    auto *d = ui::Forms::shared<frmChangePArea>();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Change Location"));
    EXPECT_EQ(d->Label3->text(), QStringLiteral("Current Location:"));
    script->answer(ui::vbOK);
    // Nothing is chosen yet, so OK is refused with a message and the dialog stays open for the
    // next step.
    d->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text, QStringLiteral("You must select a valid Location to continue."));
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));

    // Opened again for the activity while still open: only activities are offered.
    v->cmdActivity_Click();
    EXPECT_EQ(d->Label1->text(), QStringLiteral("New Activity:"));
    // A location still in the list would mean that the entries of the earlier mode were not
    // cleared.
    EXPECT_EQ(d->cboField[1]->findText(QStringLiteral("Main Pool")), -1);
    choose(d->cboField[1], QStringLiteral("Learn to Swim")); // the present one: as Cancel
    d->cmdOK_Click();
    EXPECT_FALSE(d->isLoaded());
    v->cmdActivity_Click();
    d = ui::Forms::shared<frmChangePArea>();
    choose(d->cboField[1], QStringLiteral("Diving"));
    d->cmdOK_Click();
    // Field 17 takes the activity's name, whereas field 14 holds the location's id and lblPoolArea
    // shows its name.
    EXPECT_EQ(v->txtField[17]->text(), QStringLiteral("Diving"));
    EXPECT_EQ(v->txtField[14]->text(), areaBefore);

    v->cmdPoolArea_Click();
    d = ui::Forms::shared<frmChangePArea>();
    choose(d->cboField[1], QStringLiteral("Tom's Pool"));
    // The argument here is the position of the chosen entry in the list; the instructor dialog is
    // passed the row number instead.
    d->cboField_Click(d->cboField[1]->currentIndex());
    d->cmdOK_Click();
    EXPECT_EQ(v->lblPoolArea->text(), QStringLiteral("Tom's Pool"));
    EXPECT_EQ(v->txtField[14]->text(),
              value(QStringLiteral("SELECT AreaID FROM PoolAreas WHERE AreaName = 'Tom''s Pool'")).toString());
}

TEST_F(ChangeDialogTest, NewOneOffClassTakesTheOneOffFormAndSavesUnderProgramZero)
{
    auto *v = ui::Forms::create<frmViewClass>();
    v->setViewClassMode(QStringLiteral("Add"));
    v->showForm();
    // One date and time fill several fields: 18:30 shows as 06:30 PM, 10 March 2026 gives Tuesday,
    // and the same date goes into both date fields.
    v->LoadNewO(QStringLiteral("Kim Ray"), QDate(2026, 3, 10), QTime(18, 30), kim);
    EXPECT_TRUE(v->OOE);
    EXPECT_EQ(v->txtField[5]->text(), QStringLiteral("06:30 PM"));
    EXPECT_EQ(v->cboField[4]->currentText(), QStringLiteral("Tuesday"));
    EXPECT_EQ(v->txtField[8]->text(), QStringLiteral("10/03/2026"));
    EXPECT_EQ(v->txtField[9]->text(), QStringLiteral("10/03/2026"));
    EXPECT_EQ(v->txtField[7]->text(), QStringLiteral("0.00"));
    EXPECT_EQ(v->txtProgram->text(), QStringLiteral("One-off Enrolment"));
    EXPECT_EQ(v->ClassProgram(), 0);
    EXPECT_EQ(v->cboChargeOn->currentText(), QStringLiteral("Enrolment (discount absence)"));
    EXPECT_TRUE(v->chkActive->isChecked());
    EXPECT_FALSE(v->chkActive->isEnabled());
    EXPECT_TRUE(v->txtField[6]->isHidden());
    EXPECT_TRUE(v->lblField[6]->isHidden());
    EXPECT_FALSE(v->tabs->isTabEnabled(1));
    EXPECT_FALSE(v->tabs->isTabEnabled(2));
    // The instructor came in with the LoadNewO call, and the button to change it is off in this
    // form.
    EXPECT_FALSE(v->cmdInstChange->isEnabled());
    EXPECT_FALSE(v->btnCalCheck->isEnabled());
    EXPECT_EQ(v->classInstructors(), QList<qint32>{kim});

    v->cboField[1]->setEditText(QStringLiteral("Private"));
    v->cmdSave_Click();
    // The next two queries have no WHERE clause, so they read the right record only if this is the
    // single class in the table.
    ASSERT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 1);
    const qint32 c = value(QStringLiteral("SELECT ClassID FROM Classes")).toInt();
    EXPECT_EQ(value(QStringLiteral("SELECT ProgramID FROM Classes")).toInt(), 0);
    EXPECT_TRUE(imodClasses::IsOneOffClass(c));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1 AND InstructorID = %2")
                        .arg(c)
                        .arg(kim)),
              1);

    // Opened again as a one-off class: the one-off form whatever was stored.
    exec(QStringLiteral("UPDATE Classes SET ClassActive = 0"));
    frmViewClass *again = open(c, true);
    EXPECT_TRUE(again->OOE);
    EXPECT_EQ(again->cboChargeOn->currentText(), QStringLiteral("Enrolment (discount absence)"));
    EXPECT_TRUE(again->chkActive->isChecked());
    EXPECT_FALSE(again->tabs->isTabEnabled(2));
    EXPECT_EQ(again->txtProgram->text(), QStringLiteral("One-off Enrolment"));
}

// The Change Instructor box lists the links the file holds when it opens; what the user
// changes there is what a save changes, whatever the window loaded before: Liam, linked on
// another workstation after the class was shown and replaced with Ben in the box, is
// unlinked. An instructor chosen and then deleted on another workstation is refused and
// told by name, nothing written.
TEST_F(ChangeDialogTest, TheInstructorBoxChangesTheLinksItShowed)
{
    const qint32 liam = addInstructor(QStringLiteral("Liam"), QStringLiteral("Lowe"));
    const qint32 ben = addInstructor(QStringLiteral("Ben"), QStringLiteral("Marsh"));
    const qint32 c = addClass(program);
    linkInstructor(c, kim);
    // Reads the stored links in id order. Kim was added in SetUp, before Ben, so the expected list
    // is Kim, then Ben.
    const auto links = [&] {
        QList<qint32> ids;
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT InstructorID FROM InstructorLink WHERE ClassID = "
                                         "%1 ORDER BY InstructorID")
                              .arg(c));
        for (; !rs.eof(); rs.moveNext())
            ids << rs.value(0).toInt();
        return ids;
    };
    // Called again after each opening, since a pointer from the earlier round belongs to a dialog
    // that OK has closed.
    const auto box = [] {
        frmChangeInst *d = nullptr;
        for (ui::Form *f : ui::Forms::all())
            if (auto *i = qobject_cast<frmChangeInst *>(f))
                d = i;
        return d;
    };
    frmViewClass *v = editing(c);
    // Must come after editing(c): the view has then loaded Kim alone, while the box, opened next,
    // finds Kim and Liam.
    execElsewhere(QStringLiteral("INSERT INTO InstructorLink (ClassID, InstructorID) VALUES (%1, %2)")
                      .arg(c)
                      .arg(liam));
    v->cmdInstChange_Click();
    frmChangeInst *d = box();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->lblCurrent->text(), QStringLiteral("Kim Ray and Liam Lowe"));
    // Row 1 held Liam, so the save has to remove his link and add Ben's.
    choose(d->cboField[1], QStringLiteral("Ben Marsh"));
    d->cboField_Click(1);
    d->cmdOK_Click();
    v->cmdSave_Click();
    EXPECT_EQ(links(), (QList<qint32>{kim, ben}));
    // The first save raises no message, so the single one counted further down belongs to the
    // second save.
    EXPECT_TRUE(script->shown().isEmpty());

    // Liam chosen again, then deleted elsewhere before the save.
    v->cmdEdit_Click();
    v->cmdInstChange_Click();
    d = box();
    ASSERT_TRUE(d);
    // Row 2 is the blank row below Kim and Ben.
    choose(d->cboField[2], QStringLiteral("Liam Lowe"));
    d->cboField_Click(2);
    d->cmdOK_Click();
    v->txtField[6]->setText(QStringLiteral("12"));
    // Comes after the choice, so that Liam is still in the list when he is picked and gone when
    // the save looks for him.
    execElsewhere(QStringLiteral("DELETE FROM Instructors WHERE InstructorID = %1").arg(liam));
    script->answer(ui::vbOK);
    v->cmdSave_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_TRUE(script->shown()[0].text.contains(
        QStringLiteral("\"Liam Lowe\" was deleted on another workstation, so nothing was saved")))
        << script->shown()[0].text.toStdString();
    EXPECT_EQ(links(), (QList<qint32>{kim, ben}));
    // The typed 12 serves as a marker: finding no such row shows that the class record was held
    // back too, not just the links. The brackets keep Jet from reading Max as its function.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE ClassID = %1 AND [Max] = 12").arg(c)),
              0);
    EXPECT_EQ(v->txtField[6]->text(), QStringLiteral("12")) << "what was typed stays";
}

// A program, location, day pattern or activity chosen for the class and deleted (or renamed)
// on another workstation before the save is refused by name, nothing written, what was typed
// kept.
TEST_F(ChangeDialogTest, AProgramOrLocationDeletedBeforeTheSaveIsRefused)
{
    exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Tom''s Pool')"));
    exec(QStringLiteral("INSERT INTO Activities (ActivityName) VALUES ('Diving')"));
    // Runs on no weekday, so the save asks nothing of the class's dates.
    exec(QStringLiteral("INSERT INTO Days (DayName, Sequence) VALUES ('Any Day', 90)"));
    exec(QStringLiteral("INSERT INTO Days (DayName, Sequence) VALUES ('Some Day', 91)"));
    const qint32 c = addClass(program);
    linkInstructor(c, kim);
    // One row for each kind of record a class can lose. The records all exist before the loop
    // starts, Winter being added while the table is built.
    const struct
    {
        // Selects the way the choice is made below and is also the word expected in the message.
        const char *kind;
        const char *name;
        QString gone; // the other workstation's statement
        // Reads the class's stored value, compared before and after the refused save.
        QString stored;
    } cases[] = {
        {"program", "Winter",
         QStringLiteral("DELETE FROM Programs WHERE ProgramID = %1")
             .arg(addProgram(QStringLiteral("Winter"))),
         QStringLiteral("SELECT ProgramID FROM Classes WHERE ClassID = %1").arg(c)},
        {"location", "Tom's Pool",
         QStringLiteral("DELETE FROM PoolAreas WHERE AreaName = 'Tom''s Pool'"),
         QStringLiteral("SELECT PoolArea FROM Classes WHERE ClassID = %1").arg(c)},
        {"day pattern", "Any Day", QStringLiteral("DELETE FROM Days WHERE DayName = 'Any Day'"),
         QStringLiteral("SELECT Day FROM Classes WHERE ClassID = %1").arg(c)},
        {"day pattern", "Some Day",
         QStringLiteral("UPDATE Days SET DayName = 'Some Other Day' WHERE DayName = 'Some Day'"),
         QStringLiteral("SELECT Day FROM Classes WHERE ClassID = %1").arg(c)},
        {"activity", "Diving",
         QStringLiteral("DELETE FROM Activities WHERE ActivityName = 'Diving'"),
         QStringLiteral("SELECT ActivityName FROM Classes WHERE ClassID = %1").arg(c)},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.kind);
        const QVariant before = value(k.stored);
        frmViewClass *v = editing(c);
        if (QLatin1String(k.kind) == QLatin1String("program")) {
            v->cmdProgChange_Click();
            auto *d = ui::Forms::shared<frmChangeProg>();
            choose(d->cboField[1], QString::fromLatin1(k.name));
            d->cmdOK_Click();
        } else if (QLatin1String(k.kind) == QLatin1String("day pattern")) {
            // The day pattern is picked in the view itself; the other kinds go through a dialog.
            choose(v->cboField[4], QString::fromLatin1(k.name));
        } else if (QLatin1String(k.kind) == QLatin1String("activity")) {
            v->cmdActivity_Click();
            auto *d = ui::Forms::shared<frmChangePArea>();
            choose(d->cboField[1], QString::fromLatin1(k.name));
            d->cmdOK_Click();
        } else {
            v->cmdPoolArea_Click();
            auto *d = ui::Forms::shared<frmChangePArea>();
            choose(d->cboField[1], QString::fromUtf8(k.name));
            d->cboField_Click(d->cboField[1]->currentIndex());
            d->cmdOK_Click();
        }
        v->txtField[6]->setText(QStringLiteral("13"));
        // Runs between the choice and the save. For "Some Day" the record is renamed, not deleted,
        // and the same message is expected because the chosen name no longer exists.
        execElsewhere(k.gone);
        // Each case gets its own script, so the count of one message starts afresh every time
        // round.
        ui::DialogScript answers;
        answers.answer(ui::vbOK);
        v->cmdSave_Click();
        ASSERT_EQ(answers.shown().size(), 1);
        // The kind fills both %1 places: for the first case the text begins with The program
        // "Winter" and later says Choose the class's program again.
        EXPECT_EQ(answers.shown()[0].text,
                  QStringLiteral("The %1 \"%2\" was deleted on another workstation, so nothing was "
                                 "saved. Choose the class's %1 again; what you typed is still in "
                                 "the window.")
                      .arg(QString::fromLatin1(k.kind), QString::fromUtf8(k.name)));
        EXPECT_EQ(answers.shown()[0].title, QStringLiteral("Changed on Another Workstation"));
        EXPECT_EQ(value(k.stored), before);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE [Max] = 13")), 0);
        // The view is still being edited, so the user can choose again and save.
        EXPECT_TRUE(v->cmdSave->isEnabled());
        EXPECT_EQ(v->txtField[6]->text(), QStringLiteral("13"));
        // Closes the view without a question, so the next case opens the class anew from the
        // unchanged record.
        v->cmdSave->setEnabled(false);
        v->unload();
    }
}

// A class deleted through another class view of this workstation: the view still editing it
// is told so at its save (not "another workstation"), and keeps what was typed.
TEST_F(ChangeDialogTest, AClassDeletedInAnotherWindowIsToldSo)
{
    const qint32 c = addClass(program);
    linkInstructor(c, kim);
    // QPointer turns null when its form is destroyed, so the checks below can test a view that the
    // deletion may have closed and freed.
    QPointer<frmViewClass> deleting = open(c);
    QPointer<frmViewClass> edited = editing(c);
    // As the confirmed Delete Class of the first window does.
    ASSERT_TRUE(imodClasses::DeleteClassRecord(
        c, core::ShownByWindow(QStringLiteral("frmViewClass"), c)));
    // The deletion closes the view that only shows the class and leaves the one being edited open.
    EXPECT_FALSE(deleting && deleting->isLoaded());
    ASSERT_TRUE(edited && edited->isLoaded());
    edited->txtField[6]->setText(QStringLiteral("12"));
    ui::DialogScript answers;
    answers.answer(ui::vbOK);
    edited->cmdSave_Click();
    ASSERT_EQ(answers.shown().size(), 1);
    const QString told = answers.shown()[0].text;
    // The beginning and end are compared separately because the text between them describes the
    // class and is not checked here.
    EXPECT_TRUE(told.startsWith(QStringLiteral("This class (\"")) &&
                told.endsWith(QStringLiteral(" was deleted in another window, so nothing was "
                                             "saved. What you typed is still in the window.")))
        << told.toStdString();
    EXPECT_EQ(edited->txtField[6]->text(), QStringLiteral("12"));
    // The save must not bring the deleted class back.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE ClassID = %1").arg(c)), 0);
}
