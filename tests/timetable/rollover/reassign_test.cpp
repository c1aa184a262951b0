/*
 * Exercises the window that moves a program's instructor links to another instructor, along with
 * the registration and placing of that window and the program copy window. The fixture seeds
 * instructors, programs, classes and links. A test then picks entries in the four lists, calls
 * cmdOK_Click() directly and compares the InstructorLink table, read back through links(), with
 * what it held before. Message boxes are scripted: the answer is queued before the click, and the
 * texts shown are read afterwards. Where the refresh after a reassignment matters, a class search
 * window is loaded before the click.
 */
#include "timetable/fixture/timetablefixture.h"

#include "platform/ui/msgbox.h"

#include "access/authorisation.h"
#include "core/globaldata.h"
#include "platform/jet/recordset.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "shell/loginuser.h"
#include "platform/ui/windowregistry.h"
#include "support/screenshot.h"
#include "timetable/rollover/frmprogcopy.h"
#include "timetable/rollover/frmreassigninst.h"
#include "timetable/rollover/register.h"

#include <QComboBox>
#include <QMap>
#include <QMdiArea>

// The seeded links overlap on purpose: Ann and Cat share one class, Ann also teaches in a second
// program, and one class meets on two days. A filter on instructor, program or day that went
// missing would therefore change a link that a test expects to stay.
class ReassignTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        ann = addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));
        bob = addInstructor(QStringLiteral("Bob"), QStringLiteral("Ray"));
        cat = addInstructor(QStringLiteral("Cat"), QStringLiteral("Fox"));
        // Dan's id is not kept because no test picks him. He is there to be left out: the lists of
        // instructors are expected to hold Ann, Bob and Cat alone.
        addInstructor(QStringLiteral("Dan"), QStringLiteral("Gone"), 1);
        autumn = addProgram(QStringLiteral("Autumn"));
        // Winter gets the same trailing 1 as Dan, yet the program list is expected to offer it, so
        // this window does not filter programs the way it filters instructors.
        winter =
            addProgram(QStringLiteral("Winter"), QStringLiteral("Enrolment"), vb::Currency(100), 1);
        monday = addClass(autumn, QStringLiteral("Level 1"), QStringLiteral("Monday"));
        tuesday = addClass(autumn, QStringLiteral("Level 1"), QStringLiteral("Tuesday"));
        monWed = addClass(autumn, QStringLiteral("Level 2"), QStringLiteral("Mon/Wed"));
        otherTerm = addClass(winter, QStringLiteral("Level 1"), QStringLiteral("Monday"));
        // The order of these calls matters: links() reads by InstructorLinkID, so Monday comes
        // back as {ann, cat}, and a replaced link must keep its place in that list.
        linkInstructor(monday, ann);
        linkInstructor(monday, cat);
        linkInstructor(tuesday, ann);
        linkInstructor(monWed, cat);
        // Same level and day as the Autumn class, but in Winter. No case picks Winter, so this
        // link must still be Ann's after each reassignment.
        linkInstructor(otherTerm, ann);
    }

    frmReassignInst *open()
    {
        auto *w = ui::Forms::shared<frmReassignInst>();
        w->showForm();
        return w;
    }
    // Builds an instructor's entry as the lists show it: "Ann Lee" with id 7 gives "Ann Lee
    // (EID#7)". The id is part of the text, so a test must pass the id that SetUp() stored.
    static QString text(const char *first, qint32 id)
    {
        return QStringLiteral("%1 (EID#%2)").arg(QLatin1String(first)).arg(id);
    }
    // Returns void because ASSERT_GE can only be used in such a function. A missing entry ends
    // pick() before the index is set, but the calling test carries on, so look for this failure
    // first when later checks fail too.
    static void pick(QComboBox *list, const QString &item)
    {
        const int i = list->findText(item, Qt::MatchExactly);
        ASSERT_GE(i, 0) << qPrintable(item);
        list->setCurrentIndex(i);
    }
    static QStringList items(QComboBox *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }
    // Every class's instructors, in InstructorLink order.
    QMap<qint32, QList<qint32>> links()
    {
        // Keyed by ClassID. The first row of a class creates its list and later rows append to it,
        // so a class without links has no key at all, and an instructor linked twice appears
        // twice.
        QMap<qint32, QList<qint32>> out;
        jet::Recordset rs(
            Global::DbConnection(),
            QStringLiteral("SELECT ClassID, InstructorID FROM InstructorLink ORDER BY "
                           "InstructorLinkID"));
        for (; !rs.eof(); rs.moveNext())
            out[rs.value(0).toInt()] << rs.value(1).toInt();
        return out;
    }

    // Zero until SetUp() stores the ids of the new rows. GoogleTest builds a fresh fixture object
    // for each test, so no id carries over from one test to the next.
    qint32 ann = 0, bob = 0, cat = 0;
    qint32 autumn = 0, winter = 0;
    qint32 monday = 0, tuesday = 0, monWed = 0, otherTerm = 0;
};

TEST_F(ReassignTest, OffersActiveInstructorsAndEveryProgramWithNothingChosen)
{
    frmReassignInst *w = open();
    const QStringList active = {text("Ann Lee", ann), text("Bob Ray", bob), text("Cat Fox", cat)};
    // "(All)" is offered for the current instructor but not for the new one: links can be taken
    // from everybody, but must go to one person.
    EXPECT_EQ(items(w->cboCurrent), QStringList({"(All)"}) + active);
    EXPECT_EQ(items(w->cboNew), active);
    EXPECT_EQ(items(w->cboProgram), QStringList({QStringLiteral("Autumn (%1)").arg(autumn),
                                                 QStringLiteral("Winter (%1)").arg(winter)}));
    const QStringList days = items(w->cboDay);
    // Stops the test here if the size is wrong, so that first() and days[1] below cannot read past
    // the end. The twelve entries include "(All)".
    ASSERT_EQ(days.size(), 12);
    EXPECT_EQ(days.first(), "(All)");
    EXPECT_EQ(days[1], "Monday");
    // Index -1 means that no entry is selected, so the user has to make each choice; a preselected
    // first entry could start a reassignment nobody asked for.
    for (QComboBox *list : {w->cboCurrent, w->cboNew, w->cboProgram, w->cboDay}) {
        EXPECT_EQ(list->currentIndex(), -1) << qPrintable(list->objectName());
        EXPECT_FALSE(list->isEditable());
    }
    ovix::test::saveScreenshot(w, QStringLiteral("frmReassignInst"));

    const QString incomplete = QStringLiteral("You must complete all fields before this can be "
                                              "processed.");
    // Three of the four lists are filled and the day is left at -1, which is enough for the click
    // to be refused.
    pick(w->cboCurrent, text("Ann Lee", ann));
    pick(w->cboNew, text("Bob Ray", bob));
    pick(w->cboProgram, QStringLiteral("Autumn (%1)").arg(autumn));
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Oops!");
    EXPECT_EQ(script->shown()[0].text, incomplete);
    EXPECT_EQ(links()[monday], QList<qint32>({ann, cat}));
}

// Each case gives the classes whose links change, and the rest must equal the starting state. Ann
// on Monday turns {ann, cat} into {bob, cat}. "(All)" on Monday gives {bob, bob}: both links are
// rewritten and the duplicate is kept. The Mon/Wed class changes only when the day is "(All)", as
// "Monday" does not match it. Friday matches no class, and success is still reported.
TEST_F(ReassignTest, PointsTheChosenLinksAtTheNewInstructor)
{
    const QMap<qint32, QList<qint32>> before = links();
    const struct
    {
        bool allInstructors;
        const char *day;
        QMap<qint32, QList<qint32>> changed; // the classes whose links change
    } cases[] = {
        {false, "Monday", {{monday, {bob, cat}}}},
        {false, "(All)", {{monday, {bob, cat}}, {tuesday, {bob}}}},
        {true, "Monday", {{monday, {bob, bob}}}},
        {true, "(All)", {{monday, {bob, bob}}, {tuesday, {bob}}, {monWed, {bob}}}},
        {false, "Friday", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.allInstructors ? "all " : "Ann ") + c.day);
        // The previous case has rewritten links, so the table is emptied and refilled from the
        // first snapshot. Each class's list is inserted in its old order, which keeps the order
        // links() returns comparable.
        exec(QStringLiteral("DELETE FROM InstructorLink"));
        for (auto it = before.begin(); it != before.end(); ++it) {
            for (qint32 instructor : it.value())
                linkInstructor(it.key(), instructor);
        }
        // The class search has to be open before the click, since the refresh checked below is
        // made on this window.
        TimetableFakeWindow *main = loadClassSearch();
        frmReassignInst *w = open();
        const QString current = c.allInstructors ? QStringLiteral("(All)") : text("Ann Lee", ann);
        const QString program = QStringLiteral("Autumn (%1)").arg(autumn);
        pick(w->cboCurrent, current);
        pick(w->cboNew, text("Bob Ray", bob));
        pick(w->cboProgram, program);
        pick(w->cboDay, QLatin1String(c.day));
        script->answer(ui::vbOK);
        w->cmdOK_Click();

        // Starts from the full snapshot and swaps in whole lists for the changed classes, so the
        // comparison also catches a write to Winter or to a day that was not chosen.
        QMap<qint32, QList<qint32>> expected = before;
        for (auto it = c.changed.begin(); it != c.changed.end(); ++it)
            expected[it.key()] = it.value();
        EXPECT_EQ(links(), expected);
        // Reads the newest message, because this loop runs several reassignments within one test
        // and the script may hold more than one.
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().title, "Yay!");
        EXPECT_EQ(script->shown().last().icon, ui::vbInformation);
        EXPECT_EQ(script->shown().last().text, QStringLiteral("All classes in program ") + program +
                                                   " on " + QLatin1String(c.day) +
                                                   " were reassigned from " + current + " to " +
                                                   text("Bob Ray", bob) + " successfully!");
        EXPECT_TRUE(main->calls.isEmpty());
        EXPECT_TRUE(main->searched());
        EXPECT_TRUE(w->isLoaded()) << "the window stays open for another reassignment";
        // The search window is unloaded and pending work flushed, so the next case checks a newly
        // loaded window and not the searched() state left by this one.
        main->unload();
        flush();
    }
}

// The class search has no program chosen, so its refresh fails: the links stay changed
// and the success is still reported.
TEST_F(ReassignTest, AFailedClassSearchRefreshLeavesTheReassignmentReported)
{
    TimetableFakeWindow *main = loadClassSearch();
    main->cboProgram->clear();
    frmReassignInst *w = open();
    pick(w->cboCurrent, text("Ann Lee", ann));
    pick(w->cboNew, text("Bob Ray", bob));
    pick(w->cboProgram, QStringLiteral("Autumn (%1)").arg(autumn));
    // Tuesday has a single link, Ann's, so the expected list is exactly {bob}.
    pick(w->cboDay, QStringLiteral("Tuesday"));
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(links()[tuesday], QList<qint32>({bob}));
    // Exactly one message: the failed refresh must neither add an error box of its own nor replace
    // the success text.
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Yay!");
    EXPECT_FALSE(main->searched());
}

// A choice that another computer changed or deleted since the lists were filled
// is refused, and nothing is written: never every instructor, never instructor 0.
TEST_F(ReassignTest, RefusesChoicesThatNoLongerExist)
{
    // Read while Ann's row still exists. The first case deletes that row, and its undo needs this
    // StudentID to tie the restored instructor to the same person.
    const int annPerson =
        value(QStringLiteral("SELECT StudentID FROM Instructors WHERE InstructorID = %1").arg(ann))
            .toInt();
    // Each change is another computer's, and is undone there before the next case.
    const struct
    {
        const char *name;
        QString change;
        QString undo;
        // The entry as the open window still shows it, not the new name: after the rename to Wray,
        // the message must quote "Bob Ray" with his id.
        QString refused;
    } cases[] = {
        {"current instructor deleted",
         QStringLiteral("DELETE FROM Instructors WHERE InstructorID = %1").arg(ann),
         QStringLiteral("INSERT INTO Instructors (InstructorID, StudentID, UserID, ShowInOOE) "
                        "VALUES (%1, %2, '', 1)")
             .arg(ann)
             .arg(annPerson),
         text("Ann Lee", ann)},
        {"new instructor renamed",
         QStringLiteral("UPDATE Students SET [Last Name] = 'Wray' WHERE StudentID = (SELECT "
                        "StudentID FROM Instructors WHERE InstructorID = %1)")
             .arg(bob),
         QStringLiteral("UPDATE Students SET [Last Name] = 'Ray' WHERE StudentID = (SELECT "
                        "StudentID FROM Instructors WHERE InstructorID = %1)")
             .arg(bob),
         text("Bob Ray", bob)},
        {"program renamed",
         QStringLiteral("UPDATE Programs SET Program = 'Spring' WHERE ProgramID = %1").arg(autumn),
         QStringLiteral("UPDATE Programs SET Program = 'Autumn' WHERE ProgramID = %1").arg(autumn),
         QStringLiteral("Autumn (%1)").arg(autumn)},
    };
    const QMap<qint32, QList<qint32>> before = links();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        frmReassignInst *w = open();
        pick(w->cboCurrent, text("Ann Lee", ann));
        pick(w->cboNew, text("Bob Ray", bob));
        pick(w->cboProgram, QStringLiteral("Autumn (%1)").arg(autumn));
        pick(w->cboDay, QStringLiteral("(All)"));
        // Must come after the picks. Made earlier, the change could already be in the lists, and
        // pick() would not find the old entry.
        execElsewhere(c.change);
        script->answer(ui::vbOK);
        w->cmdOK_Click();
        EXPECT_EQ(links(), before);
        // Undone before the assertions that can end the test, and after links() has been compared,
        // so the check sees the database as the click left it.
        execElsewhere(c.undo);
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().title, "Oops!");
        EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
        EXPECT_TRUE(script->shown().last().text.contains("\"" + c.refused + "\" no longer exists"))
            << qPrintable(script->shown().last().text);
        // Closes the window with its stale choices, so the next case goes through open() afresh.
        w->unload();
        flush();
    }
}

// Proves that a reassignment is all or nothing. With "(All)" for instructor and day, the links of
// Monday, Tuesday and Mon/Wed are due to change, but the trigger rejects Tuesday's. SQLite's ABORT
// undoes just the failing statement, so changes made by earlier statements would survive unless
// the whole work is rolled back.
TEST_F(ReassignTest, DatabaseFailureChangesNothing)
{
    // The class id is written into the SQL text because SQLite does not allow bound parameters
    // inside a trigger.
    const QByteArray trigger = "CREATE TRIGGER frozen BEFORE UPDATE ON InstructorLink WHEN "
                               "NEW.ClassID = " +
                               QByteArray::number(tuesday) +
                               " BEGIN SELECT RAISE(ABORT, 'links are frozen'); END;";
    runSqlite(trigger);
    const QMap<qint32, QList<qint32>> before = links();
    TimetableFakeWindow *main = loadClassSearch();
    frmReassignInst *w = open();
    pick(w->cboCurrent, QStringLiteral("(All)"));
    pick(w->cboNew, text("Bob Ray", bob));
    pick(w->cboProgram, QStringLiteral("Autumn (%1)").arg(autumn));
    pick(w->cboDay, QStringLiteral("(All)"));
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(links(), before);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Oops!");
    // Compares the fixed beginning only; the error number and text that follow come from the
    // database layer.
    EXPECT_TRUE(
        script->shown()[0].text.startsWith("The instructors could not be reassigned.\r\nErr#"))
        << qPrintable(script->shown()[0].text);
    // Nothing changed, so the open class search must not be refreshed either.
    EXPECT_TRUE(main->calls.isEmpty());
    EXPECT_FALSE(main->searched());
}

TEST_F(ReassignTest, RegistersTheWindowsAndTheirApprovedOperations)
{
    shell::InstallAccess(); // the approved operations open windows through the registry
    timetable::RegisterRolloverWindows();
    EXPECT_TRUE(shell::IsWindowRegistered(QStringLiteral("frmProgCopy")));
    EXPECT_TRUE(shell::IsWindowRegistered(QStringLiteral("frmReassignInst")));
    // Ties the text of an operation to the way its permission is checked, its index and the window
    // it must open.
    const struct
    {
        const char *text;
        useraccess::PermissionCheck check;
        int index;
        const char *window;
    } cases[] = {
        {"Copy Program", useraccess::PermissionCheck::ByName, 62, "frmProgCopy"},
        {"Reassign Instructors", useraccess::PermissionCheck::ByIndex, 41, "frmReassignInst"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const useraccess::AuthorisedOperation *op =
            useraccess::FindAuthorisedOperation(QLatin1String(c.text));
        // The pointer is used just below, so an operation that is not found has to end the test
        // here.
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->check, c.check);
        EXPECT_EQ(op->index, c.index);
        useraccess::AuthorisationRequest request;
        request.strMode = QLatin1String(c.text);
        op->action(request);
        // Looks the window up by name after the action has run, which shows that the registered
        // name leads to a form that really opens.
        ui::Form *shown = ui::Forms::find(QLatin1String(c.window));
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
    }
}

// Both windows stand in the middle of the main window's area when they first show.
TEST_F(ReassignTest, WindowsOpenInTheMiddleOfTheMainWindow)
{
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    // Set before the windows are shown, because their position is worked out against this area at
    // first show.
    ui::MdiHost::setArea(&area);
    const QList<ui::Form *> windows = {ui::Forms::shared<frmProgCopy>(),
                                       ui::Forms::shared<frmReassignInst>()};
    for (ui::Form *w : windows) {
        SCOPED_TRACE(qPrintable(w->name()));
        w->showForm();
        const QWidget *frame = w->frame();
        // The form must sit inside a separate frame, and it is the frame's position within the
        // area that is checked, not the form's own.
        ASSERT_NE(frame, w);
        // Integer division, as in a 600 wide frame in a 1200 wide area standing at x = 300. The
        // frame's real size is read, so the test does not depend on the layout of either form.
        EXPECT_EQ(frame->x(), (area.width() - frame->width()) / 2);
        EXPECT_EQ(frame->y(), (area.height() - frame->height()) / 2);
    }
    // The area is a local object. The windows are unloaded and the host's pointer cleared before
    // it is destroyed, so that later tests do not reach a dead area.
    ui::Forms::unloadAll(ui::CloseReason::Code);
    ui::MdiHost::setArea(nullptr);
}
