/*
 * Checks the one-off class centre, a day grid with a time column, a column per shown instructor
 * and 34 half-hour slots, together with its side panel, printed schedule and instructor list. The
 * fixture stores two instructors and registers the windows; its helpers store a class, open the
 * centre on a date and choose a cell. Tests then call the form's handlers directly and read back
 * the grid, the panel and the tables. A dialog's answer must be scripted before the call that
 * shows the dialog. Grid row 0 holds the names, so slot n stands in row n.
 */
#include "timetable/fixture/timetablefixture.h"

#include "access/authorisation.h"
#include "access/permissions.h"
#include "classes/oneoff/frmoinst.h"
#include "classes/oneoff/frmooe.h"
#include "classes/oneoff/oneoffcentre.h"
#include "classes/oneoff/register.h"
#include "classes/view/frmviewclass.h"
#include "classes/view/register.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/timetablelookups.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/currency.h"
#include "reports/viewer/frmreportviewer.h"
#include "support/filesizelimit.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>

class OneOffCentreTest : public TimetableTest
{
protected:
    // The base set-up runs first because the lines after it already work on the database. The
    // UPDATE reaches only the instructors stored so far, so a test that adds another one sets
    // ShowInOOE again itself. Kim is added before Ann, yet with both shown the centre puts Ann in
    // column 1 and Kim in column 2.
    void SetUp() override
    {
        TimetableTest::SetUp();
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        Global::LoadCurrentUserRights();
        classes::RegisterClassViewWindow();
        classes::RegisterOneOffCentre();
        addIncomeAccount();
        program = addProgram(QStringLiteral("Summer"));
        kim = addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray"));
        ann = addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));
        exec(QStringLiteral("UPDATE Instructors SET ShowInOOE = 1"));
    }
    // Tests leave class views open, so their Save buttons are disabled before the base class tears
    // down. The two window names are registered again with an empty maker, which replaces the
    // makers that SetUp registered.
    void TearDown() override
    {
        for (ui::Form *f : ui::Forms::all())
            if (auto *v = qobject_cast<frmViewClass *>(f))
                v->cmdSave->setEnabled(false);
        for (const char *name : {"frmViewClass", "frmOOE"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        TimetableTest::TearDown();
    }
    // A class of the instructor on that date (a one-off class) or over a span of dates.
    qint32 lesson(qint32 instructor, const QString &description, int hour, int minute,
                  const QString &duration, const QDate &from, const QDate &to,
                  const QString &day = QStringLiteral("Tuesday"))
    {
        // The class belongs to no program: 0 is passed as its program. It counts as one-off when
        // from and to are the same date, and as recurring on the given weekday when they differ.
        const qint32 c = addClass(0, description, day, hour, minute);
        // The duration is pasted in as SQL text, not as a number, so that a case can pass "NULL"
        // to store no duration at all. The dates go in as # literals in ISO order, which leaves no
        // doubt between day and month.
        exec(QStringLiteral("UPDATE Classes SET DurationMins = %1, StartDate = #%2#, EndDate = #%3# "
                            "WHERE ClassID = %4")
                 .arg(duration, from.toString(Qt::ISODate), to.toString(Qt::ISODate))
                 .arg(c));
        // The link row is what puts the class in an instructor's column. A test can call
        // linkInstructor again for the same class to have it taught by two.
        linkInstructor(c, instructor);
        return c;
    }
    frmOOE *centre(const QDate &day)
    {
        // The cast is unchecked and relies on SetUp having registered frmOOE under this name. The
        // date is chosen through the calendar's own handler after the form is shown, so the grid
        // is filled for that day and not for today.
        auto *w = static_cast<frmOOE *>(ui::LoadWindowByName(QStringLiteral("frmOOE")));
        w->showForm();
        w->MonthView1_DateClick(day);
        return w;
    }
    // The class view opened last.
    static frmViewClass *lastClassView()
    {
        // Keeps overwriting the result, so the last class view in the list of forms wins. The
        // result is null when none is open, which is why callers assert it before use.
        frmViewClass *v = nullptr;
        for (ui::Form *f : ui::Forms::all())
            if (auto *view = qobject_cast<frmViewClass *>(f))
                v = view;
        return v;
    }
    static void choose(frmOOE *w, int row, int col)
    {
        // The click handler takes no cell, so the current row and column have to be set before it
        // is called.
        w->grd->setGridRow(row);
        w->grd->setGridCol(col);
        w->grd_Click();
    }
    // Where the instructor's column shows the class: the slot rows.
    static QList<int> rowsOf(const QVector<QVector<oneoffcentre::SlotClass>> &grid, int col, qint32 c)
    {
        // Turns the zero-based slot index into the grid's row number, so index 0 gives row 1. Here
        // col counts instructors from 0 and has no time column, so it is one less than the column
        // on the form.
        QList<int> rows;
        for (int s = 0; s < grid[col].size(); ++s)
            if (grid[col][s].classId == c)
                rows << s + 1;
        return rows;
    }
    // A real Tuesday, matching the default weekday of lesson(). With another weekday here the
    // classes stored by default would not fall on the day shown.
    const QDate tuesday{2026, 3, 10};
    qint32 program = 0, kim = 0, ann = 0;
};

// Opened in the main window's area, the one-off form fills it but for its margins,
// whole and inside the area: never as a bare title bar.
TEST_F(OneOffCentreTest, OpensWholeInTheMainWindowsArea)
{
    // The area is declared before the guard below, so it is destroyed after it and still exists
    // while the forms are unloaded.
    QMdiArea area;
    area.resize(1400, 1000);
    area.show();
    ui::MdiHost::setArea(&area);
    // Runs when the test ends, also when an ASSERT leaves it early. The forms are unloaded and
    // their deferred deletions carried out while the area is still set; only then is the host's
    // pointer to this local area cleared.
    struct Detach
    {
        ~Detach()
        {
            ui::Forms::unloadAll(ui::CloseReason::Code);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ui::MdiHost::setArea(nullptr);
        }
    } detach;
    frmOOE *w = centre(QDate(2026, 3, 10));
    QWidget *frame = w->frame();
    // In the area the form sits inside a separate frame window. Were the two the same widget,
    // comparing the frame's size with the form's below would prove nothing.
    ASSERT_NE(frame, w);
    // The form's own size is the area less 700 twips across and 900 plus 800 twips down. The frame
    // adds its border and title bar to that and must still lie inside the viewport.
    const QSize wanted(area.width() - ui::twipsToPixels(700),
                       area.height() - ui::twipsToPixels(900) - ui::twipsToPixels(800));
    EXPECT_EQ(w->size(), wanted);
    EXPECT_GE(frame->width(), wanted.width());
    EXPECT_GE(frame->height(), wanted.height());
    EXPECT_TRUE(area.viewport()->rect().contains(frame->geometry()));
    EXPECT_TRUE(w->grd->isVisible());
}

// A class takes each slot whose start lies in its time, with the end left out. From 6:15 for 30
// minutes it covers 6:30 but not 6:00, so it takes row 2; from 5:45 it covers only 6:00, so row 1.
// From 22:45 it finds nothing, as the last slot starts at 22:30. No duration, or a duration of 0,
// takes no slot.
TEST_F(OneOffCentreTest, SlotsFollowStartAndDuration)
{
    const struct
    {
        int hour, minute;
        const char *duration;
        QList<int> rows;
    } cases[] = {{6, 0, "30", {1}},    {6, 0, "45", {1, 2}}, {6, 15, "30", {2}},
                 {5, 45, "30", {1}},   {22, 45, "30", {}},   {6, 0, "NULL", {}},
                 {6, 0, "0", {}},      {22, 30, "30", {34}}};
    for (const auto &c : cases) {
        // The classes of earlier cases stay in the table but lose their instructor. Otherwise the
        // first case's class, with its lower ClassID, would keep the 6:00 slot and hide the later
        // ones.
        exec(QStringLiteral("DELETE FROM InstructorLink"));
        const qint32 id = lesson(kim, QStringLiteral("Case"), c.hour, c.minute,
                                 QString::fromLatin1(c.duration), tuesday, tuesday);
        const auto grid = oneoffcentre::DayClasses(tuesday, {kim});
        EXPECT_EQ(rowsOf(grid, 0, id), c.rows) << c.hour << ":" << c.minute << " for " << c.duration;
    }
    // Slot n starts at 6:00 plus (n - 1) half hours: slot 14 is 13 half hours later, at 12:30, and
    // slot 34 is 33 half hours later, at 22:30.
    EXPECT_EQ(oneoffcentre::SlotText(oneoffcentre::SlotTime(1)), QStringLiteral("06:00 AM"));
    EXPECT_EQ(oneoffcentre::SlotText(oneoffcentre::SlotTime(14)), QStringLiteral("12:30 PM"));
    EXPECT_EQ(oneoffcentre::SlotText(oneoffcentre::SlotTime(34)), QStringLiteral("10:30 PM"));
}

// Where two classes of one instructor meet in a slot, the one with the lower ClassID is shown. The
// weekly class runs from 9:00 to 10:00 and takes rows 7 and 8; the later one would need row 8
// only, so it does not appear at all.
TEST_F(OneOffCentreTest, DaysInstructorsAndOverlaps)
{
    // Recurring on Tuesdays from 3 to 31 March, taught by both; a one-off class of Kim's overlaps it.
    const qint32 weekly = lesson(kim, QStringLiteral("Weekly"), 9, 0, QStringLiteral("60"),
                                 QDate(2026, 3, 3), QDate(2026, 3, 31));
    linkInstructor(weekly, ann);
    const qint32 later = lesson(kim, QStringLiteral("Later"), 9, 30, QStringLiteral("30"), tuesday, tuesday);
    auto grid = oneoffcentre::DayClasses(tuesday, {kim, ann});
    EXPECT_EQ(rowsOf(grid, 0, weekly), (QList<int>{7, 8})) << "the lower ClassID keeps 09:30";
    EXPECT_EQ(rowsOf(grid, 0, later), QList<int>{});
    EXPECT_EQ(rowsOf(grid, 1, weekly), (QList<int>{7, 8}));
    // Index 6 is slot 7, Ann's 9:00. The weekly class has different start and end dates, so it is
    // not marked as one-off.
    EXPECT_FALSE(grid[1][6].oneOff);
    // A Wednesday within the dates, a Tuesday after them: nothing.
    for (const QDate &d : {QDate(2026, 3, 11), QDate(2026, 4, 7)})
        EXPECT_EQ(rowsOf(oneoffcentre::DayClasses(d, {kim, ann}), 0, weekly), QList<int>{}) << d.day();
    // The Tuesday of another week: the recurring class again.
    EXPECT_EQ(rowsOf(oneoffcentre::DayClasses(QDate(2026, 3, 17), {kim}), 0, weekly), (QList<int>{7, 8}));

    // Ann hidden: Kim's column only; nobody shown: the time column alone.
    exec(QStringLiteral("UPDATE Instructors SET ShowInOOE = 0 WHERE InstructorID = %1").arg(ann));
    frmOOE *w = centre(tuesday);
    // One column for the times and one for Kim; the 35 rows are the header and the 34 slots.
    ASSERT_EQ(w->grd->cols(), 2);
    EXPECT_EQ(w->grd->rows(), 35);
    EXPECT_EQ(w->grd->textMatrix(0, 1), QStringLiteral("Kim Ray"));
    EXPECT_EQ(w->grd->textMatrix(7, 1), QStringLiteral("Weekly (#%1)").arg(weekly));
    // Blue marks a recurring class; a one-off class gets the grey checked in the test of New.
    EXPECT_EQ(w->grd->cellBackColor(7, 1), QColor(57, 130, 247));
    exec(QStringLiteral("UPDATE Instructors SET ShowInOOE = 0"));
    // The flag was changed behind the form's back, so the columns have to be read again. With only
    // the time column left, no column is fixed any more.
    w->Load_Instructors();
    EXPECT_EQ(w->grd->cols(), 1);
    EXPECT_EQ(w->grd->fixedCols(), 0);
    choose(w, 5, 0); // the time column chooses nothing
    EXPECT_TRUE(w->cmdNew->isHidden());
    w->unload();
}

TEST_F(OneOffCentreTest, NewOneOffClassIsSavedAndShownGrey)
{
    // A second instructor of Kim's name, not shown: the class still goes to Kim.
    const qint32 twin = addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray"));
    exec(QStringLiteral("UPDATE Instructors SET ShowInOOE = 0 WHERE InstructorID = %1").arg(twin));
    frmOOE *w = centre(tuesday);
    // Ids are compared because the names could not tell Kim from the twin. Kim's id in second
    // place shows that the column belongs to the right one.
    ASSERT_EQ(w->columnInstructors(), (QList<qint32>{ann, kim}));
    EXPECT_EQ(w->lblDate->text(), QStringLiteral("10 Mar 2026"));
    // Row 26 is 25 half hours after 6:00, which is 18:30.
    choose(w, 26, 2); // 06:30 PM, Kim
    EXPECT_FALSE(w->cmdNew->isHidden());
    EXPECT_EQ(w->lblDetails[1]->text(), QStringLiteral("Click New to Begin."));
    // The choice must outlive a rebuild of the grid, since the New that follows reads it to fill
    // in the time, the weekday and the instructor.
    w->Load_Instructors(); // a reload leaves the chosen slot
    w->cmdNew_Click();
    frmViewClass *v = lastClassView();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->txtField[5]->text(), QStringLiteral("06:30 PM"));
    EXPECT_EQ(v->cboField[4]->currentText(), QStringLiteral("Tuesday"));
    EXPECT_EQ(v->txtInstructor->text(), QStringLiteral("Kim Ray"));
    EXPECT_EQ(v->classInstructors(), QList<qint32>{kim});
    v->cboField[1]->setEditText(QStringLiteral("Private"));
    v->cmdSave_Click();
    // The query needs no WHERE because this is the only class in the table. An empty table gives
    // 0, which the assertion catches before the id is used.
    const qint32 c = value(QStringLiteral("SELECT ClassID FROM Classes")).toInt();
    ASSERT_NE(c, 0);
    // A class made from the centre belongs to no program, and that is stored as 0.
    EXPECT_EQ(value(QStringLiteral("SELECT ProgramID FROM Classes")).toInt(), 0);
    // The save reloaded the centre.
    EXPECT_EQ(w->grd->textMatrix(26, 2), QStringLiteral("Private (#%1)").arg(c));
    EXPECT_EQ(w->grd->cellBackColor(26, 2), QColor(214, 215, 214));
    ovix::test::saveScreenshot(w, "oneoff-centre");

    // Chosen and opened: a further class view in the one-off form.
    choose(w, 26, 2);
    EXPECT_EQ(w->selectedClass(), c);
    EXPECT_EQ(w->lblDetails[0]->text(), QStringLiteral("Class: Private"));
    EXPECT_EQ(w->lblDetails[2]->text(), QStringLiteral("Time: 06:30 PM"));
    EXPECT_EQ(w->lblDetails[3]->text(), QStringLiteral("Instructor: Kim Ray"));
    EXPECT_EQ(w->lblDetails[4]->text(), QStringLiteral("This is a one-off class."));
    // By default a QLabel guesses whether its text is rich text, so a class named with a tag would
    // be drawn as markup. A fixed plain format shows the name as typed.
    for (QLabel *l : w->lblDetails)
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << "names from the file are never markup";
    EXPECT_TRUE(w->cmdCancel->isEnabled());
    // The view used for saving may still be open, so the test counts the forms and takes the last
    // one instead of looking for the only class view.
    const int views = int(ui::Forms::all().size());
    w->cmdOpen_Click();
    frmViewClass *opened = qobject_cast<frmViewClass *>(ui::Forms::all().last());
    ASSERT_TRUE(opened);
    EXPECT_EQ(int(ui::Forms::all().size()), views + 1);
    // The view knows that it was opened for a one-off class, and its second tab is disabled for
    // that reason.
    EXPECT_TRUE(opened->OOE);
    EXPECT_EQ(opened->txtField[0]->text(), QString::number(c));
    EXPECT_FALSE(opened->tabs->isTabEnabled(1));
}

// New is refused when the chosen date's weekday is missing from the Days table. Deleting is
// refused while a confirmed booking exists, whereas waiting and cancelled ones do not stand in its
// way.
TEST_F(OneOffCentreTest, NewNeedsTheWeekdayAndDeleteNeedsNoActiveBookings)
{
    const QDate sunday(2026, 3, 8);
    exec(QStringLiteral("DELETE FROM Days WHERE DayName = 'Sunday'"));
    frmOOE *w = centre(sunday);
    // A free slot at 6:00 in Ann's column. The slot itself is fine, so the missing weekday is the
    // only reason for the refusal.
    choose(w, 1, 1);
    script->answer(ui::vbOK);
    w->cmdNew_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("No Sunday Set up"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("You do not have 'Sunday' as a day set up in the system.\r\nPlease add "
                             "Sunday to the list of Days on the Setup > Days screen."));
    for (ui::Form *f : ui::Forms::all())
        EXPECT_FALSE(qobject_cast<frmViewClass *>(f));

    const qint32 c = lesson(kim, QStringLiteral("Solo"), 7, 0, QStringLiteral("30"), tuesday, tuesday);
    const qint32 student = addStudent(QStringLiteral("Sam"), QStringLiteral("Hill"));
    const qint32 confirmed = addBooking(c, student, QStringLiteral("Confirmed"));
    addBooking(c, student, QStringLiteral("Waiting"));
    addBooking(c, student, QStringLiteral("Cancelled"));
    w->MonthView1_DateClick(tuesday);
    // 7:00 is two half hours after 6:00, so the class stands in row 3; column 2 is Kim's.
    choose(w, 3, 2);
    ASSERT_EQ(w->selectedClass(), c);
    script->answer(ui::vbOK);
    w->cmdCancel_Click();
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[1].title, QStringLiteral("Sorry"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 1);

    exec(QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(confirmed));
    w->cmdCancel_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1").arg(c)), 0);
    // The deletion takes the class and its instructor links but leaves the waiting and the
    // cancelled booking in the table.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID = %1").arg(c)), 2);
    EXPECT_EQ(w->grd->textMatrix(3, 2), QString());
    // The panel offers the free slot for New, not Open on the class that has gone.
    EXPECT_EQ(w->selectedClass(), 0);
    EXPECT_TRUE(w->cmdOpen->isHidden());
    EXPECT_TRUE(w->cmdCancel->isHidden());
    EXPECT_FALSE(w->cmdNew->isHidden());

    // A recurring class cannot be deleted here.
    const qint32 weekly = lesson(kim, QStringLiteral("Weekly"), 7, 0, QStringLiteral("30"),
                                 QDate(2026, 3, 3), QDate(2026, 3, 31));
    // The class was stored directly in the database, so the grid must be read again before its
    // cell can be chosen.
    w->Load_Instructors();
    choose(w, 3, 2);
    EXPECT_EQ(w->selectedClass(), weekly);
    EXPECT_FALSE(w->cmdCancel->isEnabled());
    // Calling the handler passes by the disabled button, so this shows that the handler itself
    // also refuses a recurring class. The one class left is the weekly one, as Solo was deleted
    // above.
    w->cmdCancel_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 1);
}

// The day schedule's cell shows a class's description whole: only the class's own number the
// centre's cell ends with is left off, however the description holds "(#".
TEST(OneOffCentre, TheScheduleCellLeavesOffOnlyTheClassNumber)
{
    // Only the last "(#n)" and the space before it are cut: "Squad (#2) (#45)" becomes "Squad
    // (#2)". Text without a number at its end, such as an instructor's name, and empty text come
    // back unchanged.
    const struct
    {
        QString cell, shown;
    } cases[] = {
        {"Squad (#45)", "Squad"},
        {"Squad (#2) (#45)", "Squad (#2)"},
        {"(#2) (#45)", "(#2)"},
        {"Kim Ray", "Kim Ray"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(oneoffcentre::ShortenedCellText(c.cell), c.shown) << qPrintable(c.cell);
}

TEST_F(OneOffCentreTest, ScheduleEscapesTheDatabaseText)
{
    // The description mixes the characters HTML treats specially with a "(#2)" of its own, so one
    // cell checks both the escaping and the cutting off of the class number.
    const qint32 sharks = lesson(kim, QStringLiteral("Tom's \"Sharks\" (#2); #1 <b>&"), 6, 0,
                                 QStringLiteral("30"), tuesday, tuesday);
    // An instructor's name is held in the linked Students row, so the markup for the column
    // heading is put there.
    exec(QStringLiteral("UPDATE Students SET [Last Name] = 'R<a>y' WHERE [First Name] = 'Kim'"));
    frmOOE *w = centre(tuesday);
    w->cmdPrint_Click();
    QFile file(w->scheduleFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    const QStringList lines = html.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[2], QStringLiteral("<title>Day Schedule for 10-Mar-2026</title>"));
    EXPECT_EQ(lines[9], QStringLiteral("<tr>"));
    EXPECT_EQ(lines[10], QStringLiteral("<td bgcolor='#C0C0C0' align='center'>&nbsp;</td>"));
    EXPECT_TRUE(html.contains(QStringLiteral("<td bgcolor='#C0C0C0' align='center'>Kim R&lt;a&gt;y&nbsp;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<td align='center'>Tom's &quot;Sharks&quot; (#2); #1 &lt;b&gt;&amp;&nbsp;</td>")))
        << qPrintable(html);
    EXPECT_TRUE(html.contains(QStringLiteral("<td align='center'>06:00 AM&nbsp;</td>")));
    // The description brings its own "(#2)", so this check needs the class to have a number other
    // than 2.
    EXPECT_FALSE(html.contains(QStringLiteral("(#%1)").arg(sharks)));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</body>\r\n</html>\r\n")));
    // An empty TempFile means the viewer has no file to remove when it closes. The file is looked
    // for again after the unload to show that the schedule outlives its viewer.
    auto *viewer = ui::Forms::shared<frmReportViewer>();
    EXPECT_EQ(viewer->TempFile(), QString()) << "the viewer does not delete the schedule";
    viewer->unload();
    EXPECT_TRUE(QFile::exists(w->scheduleFile()));
}

// A schedule the disk has no room for is told, and no part of it is shown or left behind.
TEST_F(OneOffCentreTest, AScheduleThatCannotBeWrittenIsToldAndNotShown)
{
    lesson(kim, QStringLiteral("Squad"), 6, 0, QStringLiteral("30"), tuesday, tuesday);
    frmOOE *w = centre(tuesday);
    const QString folder = Global::CentreSettings().DataFilesDirectory();
    const QStringList pages = {QStringLiteral("temp*.htm")};
    // The folder may already hold such pages, so the test compares the listing before and after
    // instead of expecting none.
    const QStringList before = QDir(folder).entryList(pages, QDir::Files);
    script->answer(ui::vbOK);
    {
        // The limit is held only inside this block, around the writing of the page, and ends with
        // it before the results are checked.
        ovix::test::FileSizeLimit full(100);
        w->cmdPrint_Click();
    }
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
    const QString text = script->shown()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The day schedule could not be shown.\r\nErr#75 - "
                                               "Path/File access error: '%1/temp")
                                    .arg(folder)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(".htm' could not be written"))) << text.toStdString();
    EXPECT_EQ(script->shown()[0].icon, ui::vbExclamation);
    // The failure must also leave no override cursor behind, or the application would go on
    // showing it after the message is closed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w->scheduleFile(), QString());
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmReportViewer")), nullptr);
    EXPECT_EQ(QDir(folder).entryList(pages, QDir::Files), before);
}

TEST_F(OneOffCentreTest, InstructorListSavesByIdAndRebuildsTheCentre)
{
    // Two instructors of one name stay two.
    const qint32 twin = addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray"));
    exec(QStringLiteral("UPDATE Instructors SET ShowInOOE = 1"));
    frmOOE *w = centre(tuesday);
    // The time column and three instructors; both Kims get a column of their own, as the columns
    // go by id and not by name.
    EXPECT_EQ(w->grd->cols(), 4);
    w->cmdShowHide_Click();
    auto *list = ui::Forms::shared<frmOInst>();
    ASSERT_EQ(list->lstInstructors->count(), 3);
    for (int r = 0; r < 3; ++r) {
        QListWidgetItem *item = list->lstInstructors->item(r);
        // The two entries read alike, so the rows are told apart by the InstructorID kept in the
        // item's user data.
        if (item->data(Qt::UserRole).toInt() == twin || item->data(Qt::UserRole).toInt() == ann)
            item->setCheckState(Qt::Unchecked);
    }
    list->cmdSave_Click();
    EXPECT_EQ(value(QStringLiteral("SELECT ShowInOOE FROM Instructors WHERE InstructorID = %1").arg(kim)).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ShowInOOE FROM Instructors WHERE InstructorID = %1").arg(twin)).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT ShowInOOE FROM Instructors WHERE InstructorID = %1").arg(ann)).toInt(), 0);
    // Nothing here reloads the centre, so it is the list's Save that rebuilds the columns.
    EXPECT_EQ(w->columnInstructors(), QList<qint32>{kim});
}

// Save writes the ticks the user changed and leaves the others as the file holds them, so
// that an instructor shown or hidden on another workstation meanwhile stays so.
TEST_F(OneOffCentreTest, InstructorListKeepsTicksChangedElsewhere)
{
    exec(QStringLiteral("UPDATE Instructors SET ShowInOOE = 1"));
    frmOOE *w = centre(tuesday);
    w->cmdShowHide_Click();
    auto *list = ui::Forms::shared<frmOInst>();
    ASSERT_EQ(list->lstInstructors->count(), 2);
    // The list was filled before this and still shows Kim ticked. The user changes only Ann's
    // tick; if Save wrote every tick it would set Kim back to 1.
    exec(QStringLiteral("UPDATE Instructors SET ShowInOOE = 0 WHERE InstructorID = %1").arg(kim));
    for (int r = 0; r < list->lstInstructors->count(); ++r) {
        QListWidgetItem *item = list->lstInstructors->item(r);
        if (item->data(Qt::UserRole).toInt() == ann)
            item->setCheckState(Qt::Unchecked);
    }
    list->cmdSave_Click();
    const QString shown = QStringLiteral("SELECT ShowInOOE FROM Instructors WHERE InstructorID = %1");
    EXPECT_EQ(value(shown.arg(ann)).toInt(), 0);
    EXPECT_EQ(value(shown.arg(kim)).toInt(), 0) << "hidden elsewhere, left as the user found it";
    EXPECT_EQ(w->columnInstructors(), QList<qint32>{});
}

// An instructor whose tick the user changed, deleted on another workstation meanwhile: told
// by name, no tick written, the list filled again and kept open.
TEST_F(OneOffCentreTest, InstructorListTellsATickedInstructorDeletedElsewhere)
{
    exec(QStringLiteral("UPDATE Instructors SET ShowInOOE = 1"));
    frmOOE *w = centre(tuesday);
    w->cmdShowHide_Click();
    auto *list = ui::Forms::shared<frmOInst>();
    ASSERT_EQ(list->lstInstructors->count(), 2);
    // Both ticks are changed, so Save has something to write for Kim, who is about to go, and for
    // Ann, who stays.
    for (int r = 0; r < list->lstInstructors->count(); ++r)
        list->lstInstructors->item(r)->setCheckState(Qt::Unchecked);
    exec(QStringLiteral("DELETE FROM Instructors WHERE InstructorID = %1").arg(kim));
    script->answer(ui::vbOK);
    list->cmdSave_Click();
    // Guards the call to last() below, which must not be made on an empty list.
    ASSERT_FALSE(script->shown().isEmpty());
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This instructor (\"Kim Ray\") was deleted on another workstation. "
                             "The list is filled again."));
    // Ann's changed tick is not written either: one missing instructor stops the whole save. That
    // is why the list filled again shows Ann alone and ticked.
    EXPECT_EQ(value(QStringLiteral("SELECT ShowInOOE FROM Instructors WHERE InstructorID = %1")
                        .arg(ann))
                  .toInt(),
              1);
    EXPECT_TRUE(list->isLoaded());
    ASSERT_EQ(list->lstInstructors->count(), 1);
    EXPECT_EQ(list->lstInstructors->item(0)->checkState(), Qt::Checked);
}

// The choice has to be kept by instructor and not by column number. Once Ann is hidden, column 2
// is Zoe's, so a New that went by the column would make the class for Zoe instead of Kim.
TEST_F(OneOffCentreTest, NewMakesTheClassForTheChosenInstructorAfterTheColumnsMove)
{
    const qint32 zoe = addInstructor(QStringLiteral("Zoe"), QStringLiteral("Wu"));
    exec(QStringLiteral("UPDATE Instructors SET ShowInOOE = 1"));
    frmOOE *w = centre(tuesday);
    ASSERT_EQ(w->columnInstructors(), (QList<qint32>{ann, kim, zoe}));
    choose(w, 26, 2); // 06:30 PM, Kim
    // Ann hidden through the instructor list: Kim's column becomes the first, Zoe's the second.
    w->cmdShowHide_Click();
    auto *list = ui::Forms::shared<frmOInst>();
    for (int r = 0; r < list->lstInstructors->count(); ++r) {
        QListWidgetItem *item = list->lstInstructors->item(r);
        if (item->data(Qt::UserRole).toInt() == ann)
            item->setCheckState(Qt::Unchecked);
    }
    list->cmdSave_Click();
    ASSERT_EQ(w->columnInstructors(), (QList<qint32>{kim, zoe}));
    w->cmdNew_Click();
    frmViewClass *v = lastClassView();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->txtInstructor->text(), QStringLiteral("Kim Ray"));
    EXPECT_EQ(v->classInstructors(), QList<qint32>{kim});
    EXPECT_EQ(v->txtField[5]->text(), QStringLiteral("06:30 PM"));
}

TEST_F(OneOffCentreTest, AuthorisedOperationsActOnTheCentre)
{
    const qint32 c = lesson(kim, QStringLiteral("Solo"), 7, 0, QStringLiteral("30"), tuesday, tuesday);
    frmOOE *w = centre(tuesday);
    choose(w, 3, 2);
    // Builds the request that would follow an approval, with the centre as the form to act on, the
    // operation named by its text and, for a deletion, the ClassID as extra text.
    auto run = [&](const QString &text, const QString &extra = {}) {
        useraccess::AuthorisationRequest r;
        r.xf = w;
        r.strMode = text;
        r.strExtraInfo = extra;
        r.userId = QStringLiteral("i");
        return useraccess::RunAuthorisedOperation(r);
    };
    const int before = int(ui::Forms::all().size());
    EXPECT_TRUE(run(QStringLiteral("Open OO Class")));
    EXPECT_EQ(int(ui::Forms::all().size()), before + 1);
    // Row 5 in column 1 is Ann's free 8:00 slot. The choice has now left the class, so the
    // deletion further down must find it by the id in the request.
    choose(w, 5, 1);
    EXPECT_TRUE(run(QStringLiteral("New OO Class")));
    EXPECT_EQ(int(ui::Forms::all().size()), before + 2);
    EXPECT_TRUE(run(QStringLiteral("Delete OO Class"), QString::number(c)));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 0);
    EXPECT_EQ(w->grd->textMatrix(3, 2), QString());
    // Hidden first, so that the visible form afterwards is the work of the operation.
    w->hideForm();
    EXPECT_TRUE(run(QStringLiteral("One-Off Enrolments")));
    EXPECT_TRUE(w->isVisible());
}

// The centre found the class empty and asked for approval; meanwhile another
// workstation enrols a student. The approved deletion keeps the class.
TEST_F(OneOffCentreTest, AnApprovedDeleteOfAClassThatGainedAStudentIsRefused)
{
    const qint32 c =
        lesson(kim, QStringLiteral("Solo"), 7, 0, QStringLiteral("30"), tuesday, tuesday);
    // A second link lets the later count of 2 show that a refused deletion removes none of the
    // links.
    linkInstructor(c, ann);
    frmOOE *w = centre(tuesday);
    choose(w, 3, 2);
    // The booking is added after the centre was filled and the class chosen, so only a fresh look
    // at the bookings when the deletion runs can find it.
    execElsewhere(
        QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) VALUES (%1, %2, "
                       "'Confirmed')")
            .arg(addStudent(QStringLiteral("Sam"), QStringLiteral("Hill")))
            .arg(c));
    useraccess::AuthorisationRequest r;
    r.xf = w;
    r.strMode = QStringLiteral("Delete OO Class");
    r.strExtraInfo = QString::number(c);
    r.userId = QStringLiteral("i");
    script->answer(ui::vbOK);
    // The result is true although the deletion is refused, so it does not tell whether the class
    // has gone; the message and the tables do.
    EXPECT_TRUE(useraccess::RunAuthorisedOperation(r));
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Sorry"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("You cannot delete this class unless there are no confirmed or "
                             "tentative students enrolled in the class."));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE ClassID = %1").arg(c)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1").arg(c)), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog")), 0);
    // Refused, the class stays shown.
    EXPECT_EQ(w->selectedClass(), c);
    EXPECT_FALSE(w->cmdOpen->isHidden());

    // Approved once the booking has gone: the panel no longer shows the class.
    exec(QStringLiteral("DELETE FROM Bookings WHERE ClassID = %1").arg(c));
    // The same request runs again, now without a booking in the way. The class goes and the panel
    // drops it, with Open hidden.
    EXPECT_TRUE(useraccess::RunAuthorisedOperation(r));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE ClassID = %1").arg(c)), 0);
    EXPECT_EQ(w->selectedClass(), 0);
    EXPECT_TRUE(w->cmdOpen->isHidden());
}

TEST_F(OneOffCentreTest, DoubleClickAndResize)
{
    const qint32 c = lesson(kim, QStringLiteral("Solo"), 7, 0, QStringLiteral("30"), tuesday, tuesday);
    frmOOE *w = centre(tuesday);
    auto views = [] {
        int n = 0;
        for (ui::Form *f : ui::Forms::all())
            n += qobject_cast<frmViewClass *>(f) ? 1 : 0;
        return n;
    };
    // A free cell: as New; a class cell: as Open.
    w->grd->setGridRow(4);
    w->grd->setGridCol(1);
    w->grd_DblClick();
    EXPECT_EQ(views(), 1);
    w->grd->setGridRow(3);
    w->grd->setGridCol(2);
    w->grd_DblClick();
    EXPECT_EQ(views(), 2);
    EXPECT_EQ(w->selectedClass(), c);
    // A calendar click empties the panel and hides its buttons.
    w->MonthView1_DateClick(tuesday.addDays(7));
    EXPECT_TRUE(w->cmdOpen->isHidden());
    EXPECT_TRUE(w->cmdNew->isHidden());
    EXPECT_EQ(w->lblDetails[0]->text(), QString());
    EXPECT_EQ(w->MonthView1->selectedDate(), tuesday.addDays(7));

    // The right-hand panel is wider than designed by what the month needs.
    const int extra = w->Frame1->width() - ui::twipsToPixels(2685);
    EXPECT_GE(extra, 0);
    EXPECT_GE(w->MonthView1->width(), w->MonthView1->sizeHint().width()) << "no weekday cut off";
    w->resize(ui::twipsToPixels(12000), ui::twipsToPixels(7000));
    EXPECT_EQ(w->grd->width(), w->width() - ui::twipsToPixels(2925) - extra);
    EXPECT_EQ(w->grd->height(), w->height() - ui::twipsToPixels(1200));
    EXPECT_EQ(w->Frame1->x(), w->width() - ui::twipsToPixels(2700) - extra);
    // The Print button ends 50 twips to the left of the panel, so it moves along with the panel
    // when the form is resized.
    EXPECT_EQ(w->cmdPrint->x() + w->cmdPrint->width() + ui::twipsToPixels(50), w->Frame1->x());
}
