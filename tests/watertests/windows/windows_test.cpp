/*
 * Drives the water-test list and edit windows through their boxes, lists and click handlers, then
 * checks what they show, which dialogs came up and what the table holds. A test writes rows, opens
 * the list by name, picks an area and month, and reaches an edit window through New or Edit;
 * saving there stores the row and refreshes the list. Answers to dialogs must be queued in the
 * script before the action that asks, because the dialog takes its answer during that call. The
 * clock is set, so "today" is 15 June 2010 at 14:30 throughout.
 */
#include "watertests/watertestfixture.h"

#include "access/authorisation.h"
#include "access/frmpassword.h"
#include "access/permissions.h"
#include "core/errorinfo.h"
#include "core/frmconfirmdelete.h"
#include "core/longholdnotice.h"
#include "core/listcontrol.h"
#include "platform/jet/sql/error.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "support/screenshot.h"
#include "support/stoppeddesk.h"
#include "support/textfit.h"
#include "watertests/testentry.h"
#include "watertests/testlist.h"
#include "watertests/windows/frmwatertestdetail.h"
#include "watertests/windows/frmwatertesting.h"
#include "watertests/windows/register.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <thread>

namespace {

class WaterTestWindowsTest : public WaterTestsTest
{
protected:
    void SetUp() override
    {
        // The data file has to be open before the pool areas below can be inserted and looked up.
        WaterTestsTest::SetUp();
        watertests::SetClock([] { return vb::makeDateTime(2010, 6, 15, 14, 30); });
        // Printing is replaced by a note of the title, the line under it and the heading of grid
        // column 1, so a test can compare what would go on the page.
        watertests::RegisterWaterTestWindows(
            [this](const ui::FlexGrid *grid, const QString &title, const QString &sub) {
                printed << title << sub << grid->textMatrix(0, 1);
            });
        ui::RegisterWindow(QStringLiteral("frmPassword"),
                           [] { return ui::Forms::shared<frmPassword>(); });
        ovix::test::Exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Baby Pool')"));
        // The database numbers the areas, so both ids are read back by name. Baby Pool was just
        // added; Main Pool comes with the template.
        babyPool = value(QStringLiteral("SELECT AreaID FROM PoolAreas WHERE AreaName = 'Baby "
                                        "Pool'"))
                       .toInt();
        mainPool = value(QStringLiteral("SELECT AreaID FROM PoolAreas WHERE AreaName = 'Main "
                                        "Pool'"))
                       .toInt();
    }
    void TearDown() override
    {
        // The clock and the window registration are not members and would outlast this fixture, so
        // both are emptied before the base class closes the file.
        watertests::SetClock({});
        ui::RegisterWindow(QStringLiteral("frmPassword"), {});
        WaterTestsTest::TearDown();
    }

    // The window is shared: a second call gives back the same list with the area and month chosen
    // earlier. The cast relies on the type registered under this name.
    frmWaterTesting *openList()
    {
        auto *w = static_cast<frmWaterTesting *>(
            ui::LoadWindowByName(QStringLiteral("frmWaterTesting")));
        w->showForm();
        return w;
    }
    static QStringList months(frmWaterTesting *w)
    {
        QStringList out;
        for (int i = 0; i < w->cboMonth->count(); ++i)
            out << w->cboMonth->itemText(i);
        return out;
    }
    // Row 0 holds the headings, so tests start at row 1. Column 0 is the TestID, which the user
    // does not see.
    static QStringList ids(frmWaterTesting *w)
    {
        QStringList out;
        for (int r = 1; r < w->grd->rows(); ++r)
            out << w->grd->textMatrix(r, 0);
        return out;
    }
    // Choosing the entry that is already current emits no change, so the list is not read again; a
    // test that needs a fresh read must call LoadList. A missing text ends this helper, not the
    // test that called it.
    static void choose(QComboBox *list, const QString &text)
    {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << qPrintable(text);
        list->setCurrentIndex(i);
    }
    // The edit windows open now, newest last.
    static QList<frmWaterTestDetail *> editWindows()
    {
        QList<frmWaterTestDetail *> out;
        // A window that is unloaded but still listed is passed over, so a saved or closed one does
        // not count as open.
        for (ui::Form *f : ui::Forms::all())
            if (auto *d = qobject_cast<frmWaterTestDetail *>(f); d && d->isLoaded())
                out << d;
        return out;
    }
    // Gives null when no window opened, for the caller to assert on, and otherwise the newest one.
    frmWaterTestDetail *newTest(frmWaterTesting *list)
    {
        list->cmdNew_Click();
        return editWindows().isEmpty() ? nullptr : editWindows().last();
    }
    // Empty when no dialog has been shown yet, so it can be used in a failure message without a
    // check first.
    QString lastMessage() const
    {
        return script->shown().isEmpty() ? QString() : script->shown().last().text;
    }
    // Deletes closed windows now; the tests run no event loop that would do it for them.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    qint32 mainPool = 0;
    qint32 babyPool = 0;
    QStringList printed;
};

TEST_F(WaterTestWindowsTest, MonthListStartsOnTodaysMonth)
{
    Row r;
    // Neither test is from June 2010, so the month of the set clock has to be added by the window
    // itself.
    r.date = day(2009, 3, 12);
    addTest(r);
    r.date = day(2010, 1, 20);
    addTest(r);
    auto *w = openList();
    EXPECT_EQ(w->windowTitle(), "Water Testing");
    EXPECT_EQ(w->Label2->text(), "Water Testing");
    EXPECT_EQ(w->Label1->text(), "Select Month:");
    EXPECT_EQ(w->Label9->text(), "Select Pool Area:");
    for (auto *b : {w->cmdNew, w->cmdEdit, w->cmdDelTest, w->Command3})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(w->cmdDelTest->text(), "Delete");
    EXPECT_EQ(w->Command3->text(), "Print Records");
    EXPECT_EQ(months(w), (QStringList{"June 2010", "January 2010", "March 2009"}));
    EXPECT_EQ(w->cboMonth->currentIndex(), 0);
    EXPECT_EQ(w->cboPoolArea->count(), 2);
    EXPECT_EQ(w->cboPoolArea->itemText(0), "Baby Pool"); // sorted by name
    // The list starts on June, which has no tests, and so holds the heading row alone.
    EXPECT_EQ(w->grd->rows(), 1);
    EXPECT_EQ(w->grd->cols(), 11);
    QStringList heads;
    for (int c = 0; c < 11; ++c)
        heads << w->grd->textMatrix(0, c);
    EXPECT_EQ(heads, (QStringList{"ID", "Date", "Time", "Temp", "pH", "Free", "Total", "Diff",
                                  "Alk", "Hard", "Notes"}));
    // The ID column has no width: it is there for the code to find the selected test, not for the
    // user to read.
    EXPECT_EQ(w->grd->colWidth(0), 0);
    EXPECT_NEAR(w->grd->colWidth(10), 1550, 15); // to the pixel
    // Nothing selected: Edit and Delete do nothing.
    w->cmdEdit_Click();
    w->cmdDelTest_Click();
    EXPECT_TRUE(editWindows().isEmpty());
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(WaterTestWindowsTest, AreaAndMonthChooseTheTests)
{
    Row r;
    r.area = mainPool;
    r.date = day(2010, 6, 2);
    const qint32 first = addTest(r);
    // Late on the last day of June, to show that the month runs to its very end.
    r.date = day(2010, 6, 30, 23, 0);
    r.temperature = QStringLiteral("Null");
    const qint32 second = addTest(r);
    r.area = babyPool;
    const qint32 baby = addTest(r);
    r.area = mainPool;
    r.date = day(2010, 5, 1);
    const qint32 may = addTest(r);

    auto *w = openList();
    EXPECT_EQ(months(w), (QStringList{"June 2010", "May 2010"}));
    choose(w->cboPoolArea, QStringLiteral("Main Pool"));
    EXPECT_EQ(ids(w), (QStringList{QString::number(first), QString::number(second)}));
    // The last test is selected across the row; its empty temperature shows empty.
    EXPECT_EQ(w->grd->gridRow(), 2);
    EXPECT_EQ(w->grd->gridCol(), 0);
    EXPECT_EQ(w->grd->colSel(), 10);
    EXPECT_EQ(w->grd->textMatrix(2, 3), "");
    EXPECT_EQ(w->grd->textMatrix(1, 3), "27");
    EXPECT_EQ(w->grd->textMatrix(1, 7), "0.3");
    EXPECT_EQ(w->grd->textMatrix(1, 10), "Clear");
    ovix::test::saveScreenshot(w, QStringLiteral("frmWaterTesting"));

    // Changing one list must leave the choice in the other. The area changes here while June
    // stays, and below the month changes while Baby Pool stays, which has no test in May and so
    // shows none.
    choose(w->cboPoolArea, QStringLiteral("Baby Pool"));
    EXPECT_EQ(w->cboMonth->currentText(), "June 2010");
    EXPECT_EQ(ids(w), QStringList{QString::number(baby)});
    choose(w->cboMonth, QStringLiteral("May 2010"));
    EXPECT_EQ(w->cboPoolArea->currentText(), "Baby Pool");
    EXPECT_TRUE(ids(w).isEmpty());
    choose(w->cboPoolArea, QStringLiteral("Main Pool"));
    EXPECT_EQ(ids(w), QStringList{QString::number(may)});

    // A double click opens the selected test.
    emit w->grd->dblClick();
    ASSERT_EQ(editWindows().size(), 1);
    EXPECT_EQ(editWindows().first()->lngTestID, may);
    EXPECT_EQ(editWindows().first()->intPoolArea, mainPool);

    // The line under the title is built from the two current choices, so it must follow the last
    // change of area and month.
    w->Command3_Click();
    EXPECT_EQ(printed, (QStringList{"Water Testing", "Main Pool, May 2010", "Date"}));
}

// The page's line under its heading names the pool area and the month as text: a name with
// quotes, "#", ";" and mark-up is escaped once on its way to the page.
TEST_F(WaterTestWindowsTest, PrintRecordsNamesAnAwkwardPoolAreaEscapedOnce)
{
    const QString odd = QStringLiteral("Kids' \"Deep\" #2; <b>&");
    ovix::test::Exec(
        QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES (%1)").arg(Global::SqlText(odd)));
    Row r;
    r.area = value(QStringLiteral("SELECT AreaID FROM PoolAreas WHERE AreaName = %1")
                       .arg(Global::SqlText(odd)))
                 .toInt();
    r.date = day(2010, 6, 3);
    addTest(r);
    auto *w = openList();
    choose(w->cboPoolArea, odd);
    w->Command3_Click();
    // Escaped twice, the ampersand would read &amp;amp; and the user would see &amp; on the page.
    // The single quote is left as it is.
    EXPECT_EQ(printed,
              (QStringList{"Water Testing", "Kids' &quot;Deep&quot; #2; &lt;b&gt;&amp;, June 2010",
                           "Date"}));
}

// The month's last test, selected for Edit and Delete, is in sight however many tests the
// month holds: as the list opens, and as it is read again while shown. It was left below the
// rows in view, and a Delete took a test the user could not see.
TEST_F(WaterTestWindowsTest, TheSelectedTestIsInSight)
{
    Row r;
    r.area = babyPool;
    // Thirty tests are more rows than the window shows at once, which the check on topRow below
    // confirms.
    for (int d = 1; d <= 30; ++d) {
        r.date = day(2010, 6, d, 8, 0);
        addTest(r);
    }
    r.area = mainPool;
    // One test for the other area, so that switching away really shows a different, shorter list.
    addTest(r);
    auto *w = openList();
    // The pool listed first as the window opens: its tests were read before it was shown.
    ASSERT_EQ(w->cboPoolArea->currentText(), QStringLiteral("Baby Pool"));
    // The grid counts its heading as row 0 and the model does not, hence the minus 1. Column 1 is
    // measured because column 0 has no width and its rectangle would be empty.
    const auto selectedInSight = [w] {
        const QRect cell =
            w->grd->visualRect(w->grd->model()->index(w->grd->gridRow() - 1, 1)); // its date
        return w->grd->isVisible() && !cell.isEmpty() && w->grd->viewport()->rect().contains(cell);
    };
    ASSERT_EQ(w->grd->rows(), 31);
    ASSERT_EQ(w->grd->gridRow(), 30);
    // The grid takes its final size as events are handled after the window is shown, so the
    // condition is waited for.
    ASSERT_TRUE(QTest::qWaitFor(selectedInSight)) << "as the list opens";
    // Were the first row still on top, all rows might simply fit, and being in sight would prove
    // nothing.
    EXPECT_GT(w->grd->topRow(), 1) << "the list was scrolled to the test";

    // Scrolled back to the top first, so that the reading itself has to bring the selected row
    // into view.
    w->grd->setTopRow(1);
    choose(w->cboPoolArea, QStringLiteral("Main Pool"));
    choose(w->cboPoolArea, QStringLiteral("Baby Pool"));
    ASSERT_EQ(w->grd->gridRow(), 30);
    EXPECT_TRUE(selectedInSight()) << "as the list is read again";
}

// A date another program stored as text (in any form) belongs to no month: the months of the
// other tests are listed and their tests shown, and nothing is reported.
TEST_F(WaterTestWindowsTest, ATextDateLeavesTheOtherMonthsListed)
{
    Row r;
    r.area = mainPool;
    r.date = day(2010, 5, 1);
    const qint32 may = addTest(r);
    // These tests begin with a proper date in March. March missing from the months later shows
    // that the text really replaced it.
    r.date = day(2010, 3, 9);
    for (const char *text : {"next week", "2009-13-45", "12/11/2009"}) {
        const qint32 id = addTest(r);
        // Written through SQLite directly, which takes the text as it is. The three stand for
        // words, a date that cannot exist and a date in another order.
        const QByteArray sql = "UPDATE WaterTesting SET [Date] = '" + QByteArray(text) +
                               "' WHERE TestID = " + QByteArray::number(id);
        ASSERT_EQ(sqlite3_exec(Global::DbConnection().handle(), sql.constData(), nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
    }
    auto *w = openList();
    EXPECT_TRUE(script->shown().isEmpty()) << qPrintable(lastMessage());
    // June is there as today's month and May for the readable test. Reading 12/11/2009 as a date
    // would have added a month of 2009.
    EXPECT_EQ(months(w), (QStringList{"June 2010", "May 2010"}));
    choose(w->cboPoolArea, QStringLiteral("Main Pool"));
    choose(w->cboMonth, QStringLiteral("May 2010"));
    EXPECT_EQ(ids(w), QStringList{QString::number(may)});
    EXPECT_TRUE(script->shown().isEmpty()) << qPrintable(lastMessage());
}

// A measurement another program stored as text ("n/a" in pH) leaves its test out of the
// list and names it; the month's other tests, before and after it, are listed. The date
// and time columns start at their design widths and widen to show every date and time.
TEST_F(WaterTestWindowsTest, ATestThatCannotBeReadIsNamedAndTheOthersListed)
{
    Row r;
    r.area = mainPool;
    r.date = day(2010, 6, 2);
    const qint32 first = addTest(r);
    r.date = day(2010, 6, 14);
    // The inner quotes are SQL: the columns receive the texts n/a and warm, not numbers.
    r.pH = QStringLiteral("'n/a'");
    r.temperature = QStringLiteral("'warm'");
    const qint32 unreadable = addTest(r);
    r.date = day(2010, 6, 30);
    // 10:55 AM is wider than 9:05 AM, so the time column has to grow beyond what the first row
    // needs.
    r.time = QTime(10, 55);
    r.pH = QStringLiteral("7.2");
    r.temperature = QStringLiteral("26");
    const qint32 last = addTest(r);

    auto *w = openList();
    // Queued after the list has opened on Baby Pool, which has no tests and reports nothing. The
    // message comes as Main Pool is chosen.
    script->answer(ui::vbOK);
    choose(w->cboPoolArea, QStringLiteral("Main Pool"));
    // The unreadable test lies between the two by number, so reading must go on past a failure and
    // not stop at it.
    EXPECT_EQ(ids(w), (QStringList{QString::number(first), QString::number(last)}));
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().last().title, "Water Testing");
    // One message covers the whole reading. It identifies the test by date, time and number, and
    // names both bad columns in list order, Temp before pH.
    EXPECT_EQ(lastMessage(), "These water tests cannot be listed, as a measurement in them is "
                             "not a number:\r\n\r\n14/06/2010 9:05 AM (Test ID " +
                                 QString::number(unreadable) + "): Temp \"warm\", pH \"n/a\"");
    for (int c : {1, 2}) {
        // Row 0 is measured as well, because the heading has to fit too.
        for (int row = 0; row < w->grd->rows(); ++row)
            EXPECT_TRUE(ovix::test::FitsColumn(w->grd, c, w->grd->textMatrix(row, c)))
                << qPrintable(w->grd->textMatrix(row, c));
    }
}

TEST_F(WaterTestWindowsTest, NewTestSavedAtOnce)
{
    auto *list = openList();
    choose(list->cboPoolArea, QStringLiteral("Baby Pool"));
    auto *d = newTest(list);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Water Test Details");
    // Date and time are filled from the clock; boxes 3 to 16 start empty, so that a measurement
    // not taken is not mistaken for one.
    EXPECT_EQ(d->fieldText(1), "15/06/2010");
    EXPECT_EQ(d->fieldText(2), "02:30 PM");
    for (int i = 3; i <= 16; ++i)
        EXPECT_EQ(d->fieldText(i), "") << i;
    ovix::test::saveScreenshot(d, QStringLiteral("frmWaterTestDetail"));
    // A test with nothing in it besides its date and time is refused, and so is one
    // holding only spaces: the window stays.
    for (const QString &notes : {QString(), QStringLiteral("   ")}) {
        // Spaces count as nothing: the second round must be refused with the same message as the
        // empty one.
        d->setFieldText(15, notes);
        script->answer(ui::vbOK);
        ASSERT_FALSE(d->cmdSave_Click());
        EXPECT_EQ(lastMessage(), "There is nothing in this water test to save. Please enter at "
                                 "least one reading or a note.");
        EXPECT_EQ(script->shown().last().title, "Oops!");
        EXPECT_TRUE(d->isLoaded());
        EXPECT_EQ(count(), 0);
    }
    d->setFieldText(15, QStringLiteral("Clear"));
    EXPECT_TRUE(d->cmdSave_Click());
    flush();
    EXPECT_TRUE(editWindows().isEmpty());
    ASSERT_EQ(count(), 1);
    // A measurement not typed is stored as none, never as 0.
    EXPECT_EQ(count(QStringLiteral("pH Is Null AND [Free] Is Null AND Total Is Null AND Comb Is "
                                   "Null AND Alkalinity Is Null AND Hardness Is Null AND AcidIn Is "
                                   "Null AND SaltCellChange Is Null AND SodiumHypo Is Null AND "
                                   "CalciumChloride Is Null AND Temperature Is Null AND Backwash "
                                   "Is Null AND [Name] Is Null AND Notes = 'Clear'")),
              1);
    EXPECT_EQ(value(QStringLiteral("SELECT PoolArea FROM WaterTesting")).toInt(), babyPool);
    // Date and time are stored apart. The date has midnight as its time, and the time lies on 30
    // December 1899, the base day, so 02:30 PM becomes that day at 14:30.
    EXPECT_EQ(value(QStringLiteral("SELECT [Date] FROM WaterTesting")).toDateTime(),
              day(2010, 6, 15));
    EXPECT_EQ(value(QStringLiteral("SELECT [Time] FROM WaterTesting")).toDateTime(),
              day(1899, 12, 30, 14, 30));
    // The list shows it at once.
    EXPECT_EQ(ids(list).size(), 1);
}

TEST_F(WaterTestWindowsTest, ChlorineDifferenceOfferedOnce)
{
    auto *d = newTest(openList());
    // Boxes 4 and 5 are free and total chlorine, and entering box 6 offers total minus free. In
    // binary, 1.5 - 1.2 gives 0.30000000000000004, so the offer has to be rounded to read 0.3.
    d->setFieldText(4, QStringLiteral("1.2"));
    d->setFieldText(5, QStringLiteral("1.5"));
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(d->txtField(6), &in);
    EXPECT_EQ(d->fieldText(6), "0.3");
    // An entry already in the box is the user's own, and coming back to the box must not replace
    // it.
    d->setFieldText(6, QStringLiteral("0.5"));
    d->txtField_GotFocus(6);
    EXPECT_EQ(d->fieldText(6), "0.5");
    d->setFieldText(6, QString());
    // With a total that is no number there is nothing to subtract, so the emptied box stays empty
    // and no message appears.
    d->setFieldText(5, QStringLiteral("lots"));
    d->txtField_GotFocus(6);
    EXPECT_EQ(d->fieldText(6), "");
}

TEST_F(WaterTestWindowsTest, TypingIntoTheOfferedDifferenceReplacesIt)
{
    auto *list = openList();
    // Focus reaches the box in three ways. The click is the hard one, because a mouse press in a
    // line edit normally puts the cursor down and drops the selection that the focus just made.
    enum class Focus { Click, Tab, Program };
    for (Focus focus : {Focus::Click, Focus::Tab, Focus::Program}) {
        SCOPED_TRACE(int(focus));
        auto *d = newTest(list);
        ASSERT_TRUE(d);
        d->setFieldText(4, QStringLiteral("1.2"));
        d->setFieldText(5, QStringLiteral("1.5"));
        auto *difference = static_cast<QLineEdit *>(d->txtField(6));
        d->showForm();
        d->activateWindow();
        // Focus and typed keys go to the active window, so without this wait the steps below could
        // miss the box.
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        // Each way in starts from the box before, so the difference box really gains the focus in
        // this step.
        d->txtField(5)->setFocus();
        switch (focus) {
        case Focus::Click: QTest::mouseClick(difference, Qt::LeftButton); break;
        case Focus::Tab: QTest::keyClick(d->txtField(5), Qt::Key_Tab); break;
        case Focus::Program: difference->setFocus(); break;
        }
        ASSERT_TRUE(difference->hasFocus());
        EXPECT_EQ(d->fieldText(6), "0.3") << "offered";
        // The offer is selected, so the first key replaces it. Unselected, the typed digits would
        // be added to 0.3 and give no number.
        QTest::keyClicks(difference, QStringLiteral("0.4"));
        EXPECT_EQ(d->fieldText(6), "0.4");
        if (focus == Focus::Click) {
            // Only the click that gave the focus keeps the offer selected.
            difference->selectAll();
            QTest::mouseClick(difference, Qt::LeftButton);
            EXPECT_FALSE(difference->hasSelectedText());
        }
        // A close by the program asks nothing, so the typed values need no scripted answer.
        d->unload(ui::CloseReason::Code);
        flush();
    }
}

TEST_F(WaterTestWindowsTest, EachRefusedBoxInOrder)
{
    // The boxes left out, 9, 14 and 15, hold free text and take what is typed. In the first two
    // cases no reading is entered, so a bad date or time is reported ahead of the refusal for
    // having nothing to save.
    const struct
    {
        int box;
        const char *text;
        const char *message;
    } cases[] = {
        {1, "31/02/2010", "The Date you entered is not valid. Please correct this."},
        {2, "noon", "The Time you entered is not valid. Please correct this."},
        {3, "abc", "The pH value you entered is not numeric. Please check this and try again."},
        // A decimal comma where the point is the symbol: no reading, never 72.
        {3, "7,2", "The pH value you entered is not numeric. Please check this and try again."},
        {4, "x", "The Free Chlorine value you entered is not numeric. Please check this and try "
                 "again."},
        {5, "x", "The Total Chlorine value you entered is not numeric. Please check this and try "
                 "again."},
        {6, "x", "The Chlorine Diff value you entered is not numeric. Please check this and try "
                 "again."},
        {7, "x", "The Alkalinity value you entered is not numeric. Please check this and try "
                 "again."},
        {8, "x", "The Hardness value you entered is not numeric. Please check this and try "
                 "again."},
        {10, "x", "The Acid Added value you entered is not numeric. Please check this and try "
                  "again."},
        {11, "x", "The Salt Cell Change value you entered is not numeric. Please check this and "
                  "try again."},
        {12, "x", "The Chlorine Added value you entered is not numeric. Please check this and try "
                  "again."},
        {13, "x", "The Bicarb Added value you entered is not numeric. Please check this and try "
                  "again."},
        {16, "x", "The Temperature value you entered is not numeric. Please check this and try "
                  "again."},
    };
    auto *list = openList();
    for (const auto &c : cases) {
        // A new window for each case, so one bad entry stands alone and the message can only be
        // about it.
        auto *d = newTest(list);
        d->setFieldText(c.box, QString::fromLatin1(c.text));
        script->answer(ui::vbOK);
        EXPECT_FALSE(d->cmdSave_Click());
        EXPECT_EQ(lastMessage(), QString::fromLatin1(c.message)) << c.box;
        EXPECT_EQ(script->shown().last().title, "Oops!");
        EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
        EXPECT_TRUE(d->isLoaded());
        // The refused text stays in its box for the user to correct.
        EXPECT_EQ(d->fieldText(c.box), QString::fromLatin1(c.text));
        // The other boxes stay empty: none is filled with 0.
        for (int other = 3; other <= 16; ++other)
            if (other != c.box)
                EXPECT_EQ(d->fieldText(other), "") << c.box << " " << other;
        // Closed as by the program; the bad entry would otherwise bring up the question about
        // saving.
        d->unload(ui::CloseReason::Code);
    }
    EXPECT_EQ(count(), 0);
}

// A reading typed on a desk whose decimal symbol is a comma is the one another desk, with
// a point, shows and saves again unchanged.
TEST_F(WaterTestWindowsTest, DesksWithACommaAndAPointReadAReadingAlike)
{
    // The decimal symbol is global. The destructor puts it back even when a failed ASSERT leaves
    // the test early.
    struct Restore
    {
        QChar symbol = vb::DecimalSeparator();
        ~Restore() { vb::SetDecimalSeparator(symbol); }
    } restore;
    const QString saved = QStringLiteral("pH = 7.2 AND [Free] = 1.5 AND Alkalinity = 1234.5");
    ASSERT_TRUE(vb::SetDecimalSeparator(QLatin1Char(',')));
    auto *list = openList();
    auto *d = newTest(list);
    d->setFieldText(3, QStringLiteral("7,2"));
    d->setFieldText(4, QStringLiteral("1.5")); // as the program shows it
    // With a comma as the decimal symbol, the point here separates thousands and the value is
    // 1234.5. The 1.5 above, with too few digits behind its point for a thousands group, keeps its
    // point as a decimal one.
    d->setFieldText(7, QStringLiteral("1.234,5"));
    ASSERT_TRUE(d->cmdSave_Click());
    flush();
    EXPECT_EQ(count(saved), 1);

    ASSERT_TRUE(vb::SetDecimalSeparator(QLatin1Char('.')));
    // The list selects the test just saved, the month's last for this area, so Edit opens it
    // without a choice.
    list->cmdEdit_Click();
    ASSERT_EQ(editWindows().size(), 1);
    auto *e = editWindows().first();
    // The stored numbers are shown with a point, also the one typed as 7,2.
    EXPECT_EQ(e->fieldText(3), "7.2");
    EXPECT_EQ(e->fieldText(4), "1.5");
    EXPECT_EQ(e->fieldText(7), "1234.5");
    // Saved without a change: reading the shown text back must give the same three numbers.
    ASSERT_TRUE(e->cmdSave_Click());
    flush();
    EXPECT_EQ(count(saved), 1);
}

TEST_F(WaterTestWindowsTest, EditKeepsEmptiedTextsButNotes)
{
    Row r;
    r.area = mainPool;
    r.date = day(2010, 6, 2);
    const qint32 id = addTest(r);
    auto *list = openList();
    choose(list->cboPoolArea, QStringLiteral("Main Pool"));
    list->cmdEdit_Click();
    ASSERT_EQ(editWindows().size(), 1);
    auto *d = editWindows().first();
    EXPECT_EQ(d->fieldText(1), "02/06/2010");
    // A stored time is shown with its seconds, unlike the 02:30 PM offered in a new test.
    EXPECT_EQ(d->fieldText(2), "9:05:00 AM");
    EXPECT_EQ(d->fieldText(14), "Sam");
    EXPECT_EQ(d->fieldText(16), "27");
    EXPECT_EQ(d->fieldText(15), "Clear");
    // Three boxes are emptied with different results: the officer's name keeps its old value, the
    // notes are cleared, and the chlorine difference becomes Null.
    d->setFieldText(14, QString());
    d->setFieldText(15, QString());
    // Temperature is stored as a whole number, so 27.5 is saved as 28.
    d->setFieldText(16, QStringLiteral("27.5"));
    d->setFieldText(3, QStringLiteral("7.6"));
    d->setFieldText(6, QString()); // a measurement taken out
    ASSERT_TRUE(d->cmdSave_Click());
    EXPECT_EQ(count(), 1);
    const QString where = QStringLiteral("TestID = %1 AND ").arg(id);
    EXPECT_EQ(count(where + QStringLiteral("[Name] = 'Sam' AND Notes = '' AND Temperature = 28 "
                                           "AND pH = 7.6 AND Comb Is Null AND [Date] = "
                                           "#2010-06-02#")),
              1);
}

TEST_F(WaterTestWindowsTest, TextsStoredAsTyped)
{
    // Set before the edit window opens, which reads the format as it fills its date box. The base
    // fixture restores the format afterwards.
    Global::DateFormat = QStringLiteral("mm/dd/yyyy");
    auto *d = newTest(openList());
    EXPECT_EQ(d->fieldText(1), "06/15/2010");
    // Month first in this pattern: 4 March, not 3 April.
    d->setFieldText(1, QStringLiteral("3/4/2010"));
    // Quotes of both kinds, characters with a meaning in SQL and mark-up, and an entity already
    // written out, which must not be turned back into a plain ampersand.
    const QString typed = QStringLiteral("O'Brien \"#1\"; <b>&amp;");
    for (int box : {9, 14, 15})
        d->setFieldText(box, typed);
    ASSERT_TRUE(d->cmdSave_Click());
    EXPECT_EQ(value(QStringLiteral("SELECT Backwash FROM WaterTesting")), typed);
    EXPECT_EQ(value(QStringLiteral("SELECT [Name] FROM WaterTesting")), typed);
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM WaterTesting")), typed);
    EXPECT_EQ(value(QStringLiteral("SELECT [Date] FROM WaterTesting")).toDateTime(),
              day(2010, 3, 4));
}

TEST_F(WaterTestWindowsTest, ClosingAsksFirst)
{
    auto *list = openList();
    auto *d = newTest(list);
    d->setFieldText(3, QStringLiteral("7.2"));

    // Cancel means the window stays with its entries, which unload reports by returning false.
    script->answer(ui::vbCancel);
    EXPECT_FALSE(d->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(lastMessage(), "Do you want to save changes to this water test?");
    EXPECT_EQ(script->shown().last().title, "Wait a minute");
    EXPECT_EQ(script->shown().last().buttons, ui::vbYesNoCancel);
    EXPECT_EQ(script->shown().last().icon, ui::vbQuestion);
    EXPECT_EQ(d->fieldText(3), "7.2");

    // Yes with an entry the save refuses: the window and the entries stay.
    d->setFieldText(4, QStringLiteral("lots"));
    // Two answers in the order of the dialogs: Yes to saving, then OK to the refusal of "lots".
    // The failed save must also stop the close.
    script->answer(ui::vbYes).answer(ui::vbOK);
    EXPECT_FALSE(d->unload(ui::CloseReason::ControlMenu));
    EXPECT_TRUE(d->isLoaded());
    EXPECT_EQ(d->fieldText(4), "lots");
    EXPECT_EQ(count(), 0);

    // No drops the entries without checking them, so the bad one is no obstacle.
    script->answer(ui::vbNo);
    EXPECT_TRUE(d->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(count(), 0);

    // A new test with nothing typed closes without a question and saves nothing.
    d = newTest(list);
    // The number of dialogs so far; if it has not grown after the close, no question was asked.
    int shown = int(script->shown().size());
    EXPECT_TRUE(d->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(script->shown().size(), shown);
    EXPECT_EQ(count(), 0);
    // Typing and taking it out again leaves nothing to save either; a changed date asks.
    d = newTest(list);
    d->setFieldText(3, QStringLiteral("7.1"));
    // The question depends on what differs from the start at closing time, not on whether a key
    // was ever pressed.
    d->setFieldText(3, QString());
    EXPECT_TRUE(d->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(script->shown().size(), shown);
    d = newTest(list);
    // The date was filled in by the window, so replacing it is a change of the user's even with no
    // reading typed.
    d->setFieldText(1, QStringLiteral("14/06/2010"));
    script->answer(ui::vbNo);
    EXPECT_TRUE(d->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(script->shown().size(), shown + 1);
    EXPECT_EQ(count(), 0);

    // Yes with good entries saves and closes; the program's own close asks nothing.
    d = newTest(list);
    d->setFieldText(3, QStringLiteral("7.3"));
    script->answer(ui::vbYes);
    EXPECT_TRUE(d->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(ids(list).size(), 1);
    // The same entry that brought a question above, now closed by the program: it is dropped
    // without one.
    d = newTest(list);
    d->setFieldText(3, QStringLiteral("7.3"));
    shown = int(script->shown().size());
    EXPECT_TRUE(d->unload(ui::CloseReason::Code));
    EXPECT_EQ(script->shown().size(), shown);

    // A way out of the program (the main window closing, the desktop's session ending)
    // asks as the close box does: Cancel keeps the typed test.
    for (const ui::CloseReason way : {ui::CloseReason::MdiForm, ui::CloseReason::AppWindows}) {
        // Both ways out go through Cancel and then No, on one window: first the typed value must
        // survive, then the close must succeed.
        d = newTest(list);
        d->setFieldText(3, QStringLiteral("7.4"));
        script->answer(ui::vbCancel);
        EXPECT_FALSE(d->unload(way));
        EXPECT_EQ(lastMessage(), "Do you want to save changes to this water test?");
        EXPECT_EQ(d->fieldText(3), "7.4");
        script->answer(ui::vbNo);
        EXPECT_TRUE(d->unload(way));
    }
    // The one row is from the close answered with Yes; the later windows stored nothing.
    EXPECT_EQ(count(), 1);
}

TEST_F(WaterTestWindowsTest, BlockedWriteKeepsTheWindow)
{
    Row r;
    r.area = mainPool;
    r.date = day(2010, 6, 2);
    // Stored before the triggers exist, since they would refuse this row as well.
    addTest(r);
    block("INSERT");
    block("UPDATE");
    auto *list = openList();
    choose(list->cboPoolArea, QStringLiteral("Main Pool"));
    auto *d = newTest(list);
    d->setFieldText(3, QStringLiteral("7.0"));
    script->answer(ui::vbOK);
    // The new test goes through the INSERT trigger, and the edit further down through the UPDATE
    // trigger.
    EXPECT_FALSE(d->cmdSave_Click());
    // The database's own number, not the Overflow of a 16-bit result code.
    EXPECT_EQ(lastMessage(), QStringLiteral("An unexpected error occurred (%1) when saving the "
                                            "water test.")
                                 .arg(jet::err::Unspecified));
    EXPECT_TRUE(d->isLoaded());
    EXPECT_EQ(count(), 1);
    // Closed without a question, to make the edit window the last one open.
    d->unload(ui::CloseReason::Code);

    list->cmdEdit_Click();
    d = editWindows().last();
    d->setFieldText(3, QStringLiteral("6.9"));
    // Yes starts the save, and OK answers the message about its failure; the close is then called
    // off.
    script->answer(ui::vbYes).answer(ui::vbOK);
    EXPECT_FALSE(d->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(d->fieldText(3), "6.9");
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT pH FROM WaterTesting")).toDouble(), 7.4);
}

// A save that waits behind another workstation stopped in the middle of its save: the notice
// names it, and meanwhile the user goes on in another window, while the window whose save
// waits takes no input (its typing kept for after), does not close and begins no statement.
// Its Stop Waiting gives the save up: refused as the file locked, told as the window tells a
// failed save, the typing kept; the close asked meanwhile comes after. Once that workstation
// goes on, the save goes through.
TEST_F(WaterTestWindowsTest, ASaveBehindAStoppedWorkstationIsGivenUpWhileTheOtherWindowsAnswer)
{
    auto *list = openList();
    choose(list->cboPoolArea, QStringLiteral("Main Pool"));
    auto *d = newTest(list);
    ASSERT_TRUE(d);
    d->setFieldText(3, QStringLiteral("7.2"));
    // The name is left one letter short. The "m" typed during the wait completes it later, which
    // shows that the key was kept and not lost.
    d->setFieldText(14, QStringLiteral("Sa"));
    QLineEdit other; // another window the user works in
    other.show();
    d->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d->window()));
    d->txtField(14)->setFocus();
    // Counted now, because a statement during the waiting save is refused.
    const int before = count();

    // Setting AreaName to itself changes no data but still needs the write lock, which the stopped
    // workstation then keeps.
    ovix::test::StoppedDesk desk(Global::DbConnection().dataSource(), QStringLiteral("Pool hall"),
                                 QStringLiteral("UPDATE PoolAreas SET AreaName = AreaName"));
    ASSERT_TRUE(desk.stopped());
    // Against a hang: the stopped workstation goes on after far longer than the notice takes.
    std::jthread guard([&desk](const std::stop_token &stop) {
        // The loop ends when the test asks for it or after 120 seconds. In both cases the
        // workstation is woken, so a save that nobody gives up still comes to an end.
        const QDeadlineTimer bound(120'000);
        while (!stop.stop_requested() && !bound.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        desk.wake();
    });

    // What the user does once the notice is there, a step at each of the program's answers.
    QString noticeText, refusedInside, typedMeanwhile, otherMeanwhile;
    // Starts as true, so the later check for false fails if the steps never ran.
    bool closed = true;
    int step = 0;
    // cmdSave_Click does not return while it waits, so the user's actions have to run from the
    // events handled inside that wait. The function posts itself again until the notice and its
    // button are visible. It captures by reference, so the locals must outlive the queued calls.
    std::function<void()> next = [&] {
        QWidget *notice = core::LongHoldNoticeWindow();
        auto *stop = notice ? notice->findChild<QPushButton *>(QStringLiteral("cmdStopWaiting"))
                            : nullptr;
        if (!stop || !stop->isVisible()) {
            QMetaObject::invokeMethod(qApp, next, Qt::QueuedConnection);
            return;
        }
        // The first pass acts and the second looks at the result, so the posted keys have been
        // handled in between.
        if (step++ == 0) {
            noticeText = qobject_cast<QLabel *>(notice)->text();
            ovix::test::saveScreenshot(notice, QStringLiteral("stopped-save-notice"));
            // Posted, not sent: the key then passes through the event loop as a real one would,
            // and can be held back there for the waiting window.
            QCoreApplication::postEvent(
                QApplication::focusWidget(),
                new QKeyEvent(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, QStringLiteral("m")));
            QCoreApplication::postEvent(
                &other,
                new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")));
            // Asked in the middle of the save, the close has to be refused at once, because the
            // code below it on the stack still uses the window.
            closed = d->unload(ui::CloseReason::ControlMenu);
            try {
                // A second statement on the same connection during the wait must fail at once and
                // not wait in turn. The exception is caught here so that it does not escape into
                // the event loop.
                count();
            } catch (const jet::Error &e) {
                refusedInside = e.description();
            }
            QMetaObject::invokeMethod(qApp, next, Qt::QueuedConnection);
            return;
        }
        typedMeanwhile = d->fieldText(14);
        otherMeanwhile = other.text();
        // This ends the wait: cmdSave_Click then reports the failure and returns to the test.
        QTest::mouseClick(stop, Qt::LeftButton);
    };
    QMetaObject::invokeMethod(qApp, next, Qt::QueuedConnection);
    // The refusal, then the close asked meanwhile: kept.
    script->answer(ui::vbOK).answer(ui::vbCancel);
    // Returns after the steps above have run and the stop button was clicked.
    EXPECT_FALSE(d->cmdSave_Click());

    EXPECT_EQ(noticeText, core::StoppedSaveNoticeText(QStringLiteral("Pool hall")));
    EXPECT_EQ(otherMeanwhile, "b");
    EXPECT_EQ(typedMeanwhile, "Sa");
    EXPECT_FALSE(closed);
    EXPECT_EQ(refusedInside, "Could not update; currently locked by another user.");
    EXPECT_EQ(lastMessage(), QStringLiteral("An unexpected error occurred (%1) when saving the "
                                            "water test.")
                                 .arg(jet::err::Unspecified));
    // After the wait: the typing, then the close asked, which asks first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->fieldText(14) == "Sam"; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return lastMessage() == "Do you want to save changes to this water test?"; }, 5000));
    // The queued Cancel has answered the close, so the window and its reading are still there for
    // another try.
    ASSERT_TRUE(d->isLoaded());
    EXPECT_EQ(d->fieldText(3), "7.2");
    EXPECT_EQ(count(), before);

    // The guard calls wake as it ends, so it is joined first; after that goOn does not run beside
    // it.
    guard.request_stop();
    guard.join();
    EXPECT_TRUE(desk.goOn());
    EXPECT_TRUE(d->cmdSave_Click()) << qPrintable(lastMessage());
    // The given-up save stored nothing, so this is one new row and not two.
    EXPECT_EQ(count(QStringLiteral("[Name] = 'Sam'")), before + 1);
}

TEST_F(WaterTestWindowsTest, EntryCases)
{
    Row r;
    r.area = mainPool;
    r.date = day(2010, 6, 2);
    const qint32 stored = addTest(r);
    auto *list = openList();
    choose(list->cboPoolArea, QStringLiteral("Main Pool"));
    // Queues the OK for the message, tries the save and expects it refused. The count of 1 is the
    // stored test alone.
    const auto notSaved = [this](frmWaterTestDetail *d, const QString &message) {
        script->answer(ui::vbOK);
        EXPECT_FALSE(d->cmdSave_Click());
        EXPECT_EQ(lastMessage(), message);
        EXPECT_TRUE(d->isLoaded());
        EXPECT_EQ(count(), 1);
    };
    // Reads the one row that is not the stored test, so a case may save a single new test. It also
    // checks that a typed time leaves the date on 15 June.
    const auto savedTime = [this, stored](frmWaterTestDetail *d) {
        EXPECT_TRUE(d->cmdSave_Click()) << qPrintable(lastMessage());
        EXPECT_EQ(
            value(QStringLiteral("SELECT [Date] FROM WaterTesting WHERE TestID <> %1").arg(stored))
                .toDateTime(),
            day(2010, 6, 15));
        return value(
                   QStringLiteral("SELECT [Time] FROM WaterTesting WHERE TestID <> %1").arg(stored))
            .toDateTime();
    };
    // The number the database gives for a refused update of the table.
    const auto updateError = [this] {
        // Runs a refused update outside the window to learn which number the database gives, so
        // the test need not name it. The number is read inside the handler, while the exception is
        // still current; 0 means the update went through.
        try {
            ovix::test::Exec(QStringLiteral("UPDATE WaterTesting SET pH = 1"));
        } catch (...) {
            return core::currentError().number;
        }
        return 0L;
    };
    // The text has 52 characters, two more than the notes take, so what can be kept is left(50).
    const QString fifty = QStringLiteral("Chlorine dosed at 6am; filter backwashed twice today");

    const struct
    {
        const char *what;
        bool edit; // the stored test, else a new one
        std::function<void(frmWaterTestDetail *)> check;
    } cases[] = {
        {"a time with seconds is a time of day", false,
         [&](frmWaterTestDetail *d) {
             d->setFieldText(2, QStringLiteral("14:05:10"));
             d->setFieldText(3, QStringLiteral("7.2"));
             EXPECT_EQ(savedTime(d), day(1899, 12, 30, 14, 5).addSecs(10));
         }},
        {"a time with seconds on the 12-hour clock", false,
         [&](frmWaterTestDetail *d) {
             d->setFieldText(2, QStringLiteral("2:05:10 PM"));
             d->setFieldText(3, QStringLiteral("7.2"));
             EXPECT_EQ(savedTime(d), day(1899, 12, 30, 14, 5).addSecs(10));
         }},
        {"keys typed past the notes' limit are refused where they are typed", false,
         [&](frmWaterTestDetail *d) {
             auto *notes = static_cast<QPlainTextEdit *>(d->txtField(15));
             // 45 characters are typed, then ten more, of which five fit. The extra keys are
             // ignored one by one, and the text keeps its beginning.
             QTest::keyClicks(notes, fifty.left(45));
             QTest::keyClicks(notes, fifty.mid(45) + QStringLiteral("XYZ"));
             EXPECT_EQ(d->fieldText(15), fifty.left(50));
             EXPECT_EQ(notes->textCursor().position(), 50);
             QTextCursor at = notes->textCursor();
             // In the middle of full notes, typed keys must not push out the end or move the
             // cursor.
             at.setPosition(8);
             notes->setTextCursor(at);
             QTest::keyClicks(notes, QStringLiteral("QR"));
             EXPECT_EQ(d->fieldText(15), fifty.left(50));
             EXPECT_EQ(notes->textCursor().position(), 8);
             // Backspace removes the character before the cursor and leaves 49, so "!" fits
             // exactly: 7 + 1 + 42 characters are 50 again.
             QTest::keyClick(notes, Qt::Key_Backspace);
             QTest::keyClicks(notes, QStringLiteral("!"));
             EXPECT_EQ(d->fieldText(15), fifty.left(7) + QLatin1Char('!') + fifty.mid(8, 42));
         }},
        {"the window opens on Date and Tab follows the table, then Save", false,
         [&](frmWaterTestDetail *d) {
             // The focus settles as the events of showing the window are handled.
             QApplication::processEvents();
             EXPECT_EQ(QApplication::focusWidget(), d->txtField(1));
             QStringList order;
             // The focus chain is a ring, so the walk ends on returning to the window. Widgets
             // that Tab does not stop at are left out.
             for (QWidget *w = d->nextInFocusChain(); w != d; w = w->nextInFocusChain())
                 if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(d))
                     order << w->objectName();
             QStringList expected;
             // The expected order is that of the table, not of the box numbers: box 16, the
             // temperature, comes third.
             for (const auto &b : watertests::EntryBoxes())
                 expected << QStringLiteral("txtField(%1)").arg(b.index);
             expected << QStringLiteral("cmdSave");
             EXPECT_EQ(order, expected);
         }},
        {"a load that fails leaves the boxes empty", true,
         [&](frmWaterTestDetail *d) {
             EXPECT_EQ(d->fieldText(14), "Sam");
             // Typed over a loaded test, so the check sees both loaded and typed values cleared.
             d->setFieldText(3, QStringLiteral("6.5"));
             const auto rename = [](const char *sql) {
                 ASSERT_EQ(
                     sqlite3_exec(Global::DbConnection().handle(), sql, nullptr, nullptr, nullptr),
                     SQLITE_OK);
             };
             // With the table out of the way the load has nothing to read and throws.
             rename("ALTER TABLE WaterTesting RENAME TO WaterTestingAway");
             EXPECT_ANY_THROW(d->LoadWaterTest(stored, qint16(mainPool)));
             // Named back before the checks, because the clean-up after this case and the cases
             // that follow need the table.
             rename("ALTER TABLE WaterTestingAway RENAME TO WaterTesting");
             for (int i = 1; i <= 16; ++i)
                 EXPECT_EQ(d->fieldText(i), "") << i;
         }},
        {"a refused update shows the database's own error number", true,
         [&](frmWaterTestDetail *d) {
             block("UPDATE");
             // Taken while the trigger is in force, so the window's save meets the same refusal.
             const long number = updateError();
             ASSERT_NE(number, 0);
             d->setFieldText(3, QStringLiteral("6.9"));
             notSaved(d, QStringLiteral("An unexpected error occurred (%1) when saving the water "
                                        "test.")
                             .arg(number));
             // Dropped here, or later updates of the table would go on failing.
             ASSERT_EQ(sqlite3_exec(Global::DbConnection().handle(), "DROP TRIGGER BlockUPDATE",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
         }},
        {"1e400 in Free Chlorine offers no Chlorine Diff", false,
         [&](frmWaterTestDetail *d) {
             // 1e400 is beyond a double, so there is no finite value to subtract.
             d->setFieldText(4, QStringLiteral("1e400"));
             d->setFieldText(5, QStringLiteral("1.5"));
             QFocusEvent in(QEvent::FocusIn);
             QCoreApplication::sendEvent(d->txtField(6), &in);
             EXPECT_EQ(d->fieldText(6), "");
             // Both values fit a double, but -1e308 - 1e308 is -2e308, past its limit of about
             // 1.8e308. The result has to be checked as well as the entries.
             d->setFieldText(4, QStringLiteral("1e308"));
             d->setFieldText(5, QStringLiteral("-1e308"));
             QCoreApplication::sendEvent(d->txtField(6), &in);
             EXPECT_EQ(d->fieldText(6), "");
         }},
        {"1e400 in Free Chlorine is refused as no number", false,
         [&](frmWaterTestDetail *d) {
             d->setFieldText(4, QStringLiteral("1e400"));
             notSaved(d, QStringLiteral("The Free Chlorine value you entered is not numeric. "
                                        "Please check this and try again."));
         }},
        {"a temperature beyond the whole numbers is refused", false,
         [&](frmWaterTestDetail *d) {
             // Numeric, but the temperature is kept as a whole number, and 1e10 is above
             // 2,147,483,647, the largest of 32 bits.
             d->setFieldText(16, QStringLiteral("1e10"));
             notSaved(d, QStringLiteral("The Temperature value you entered is not numeric. "
                                        "Please check this and try again."));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.edit) {
            // Edit opens the stored test, which the reload at the end of the previous round left
            // as the list's only and selected row.
            list->cmdEdit_Click();
        } else {
            list->cmdNew_Click();
        }
        ASSERT_FALSE(editWindows().isEmpty());
        frmWaterTestDetail *d = editWindows().last();
        c.check(d);
        // Cases that save have closed the window already. It is asked before flush, which deletes
        // closed windows and would leave the pointer dangling.
        if (d->isLoaded())
            d->unload(ui::CloseReason::Code);
        flush();
        // Back to the stored test alone, which the count in notSaved and the WHERE in savedTime
        // both rely on.
        ovix::test::Exec(QStringLiteral("DELETE FROM WaterTesting WHERE TestID <> %1").arg(stored));
        list->LoadList();
    }
}

TEST_F(WaterTestWindowsTest, DeletingTheTestSelectedAtDelete)
{
    Row r;
    r.area = mainPool;
    r.date = day(2010, 6, 2);
    const qint32 first = addTest(r);
    const qint32 second = addTest(r);
    auto *list = openList();
    choose(list->cboPoolArea, QStringLiteral("Main Pool"));
    // The list selects the last test by itself, so the first is chosen to tell the two apart.
    list->grd->setGridRow(1);
    list->cmdDelTest_Click();
    // The confirmation is a window of its own and does not hold up the code, so the list can still
    // be used while it is open.
    auto *confirm = qobject_cast<frmConfirmDelete *>(ui::Forms::find("frmConfirmDelete"));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->txtReason->text(), "Delete Water Test");
    EXPECT_EQ(confirm->txtUserID->text(), "i");
    // The selection moves while the confirmation waits.
    list->grd->setGridRow(2);
    confirm->txtField->setText(QStringLiteral("yes"));
    confirm->cmdOK_Click();
    // The test to delete is settled when Delete is clicked. Taken from the selection at OK, it
    // would have been the second.
    EXPECT_EQ(count(QStringLiteral("TestID = %1").arg(first)), 0);
    EXPECT_EQ(count(QStringLiteral("TestID = %1").arg(second)), 1);
    EXPECT_EQ(ids(list), QStringList{QString::number(second)});
    // A confirmation with no Delete behind it deletes nothing.
    list->DeleteTest();
    EXPECT_EQ(count(), 1);
}

// The list showed a test; another workstation then corrected a reading of it (or changed
// what the list does not show) before Delete was chosen here. A reading the list showed
// otherwise is asked about before the deletion: No keeps the test and lists it as it is
// now, Yes deletes it. A column the list does not show is no part of what the deletion was
// decided on.
TEST_F(WaterTestWindowsTest, ADeletionOfATestChangedElsewhereSinceItWasListedIsAsked)
{
    // Temperature, pH and notes are columns of the list, so a change to them brings the question.
    // The officer's name is not, and that test is deleted without one.
    const struct
    {
        const char *name;
        const char *changeElsewhere;
        int answer; // 0: no question
        bool deleted;
    } cases[] = {
        {"a reading corrected, kept", "Temperature = 31", ui::vbNo, false},
        {"a reading corrected, deleted all the same", "pH = 7.9", ui::vbYes, true},
        {"the notes changed, kept", "Notes = 'Cloudy'", ui::vbNo, false},
        {"the officer changed, which the list does not show", "Name = 'Pat'", 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds share one database and one list window, so the tests of the round before are
        // removed.
        ovix::test::Exec(QStringLiteral("DELETE FROM WaterTesting"));
        Row r;
        r.area = mainPool;
        r.date = day(2010, 6, 2);
        const qint32 test = addTest(r);
        auto *list = openList();
        choose(list->cboPoolArea, QStringLiteral("Main Pool"));
        // From the second round on Main Pool is already chosen, and choosing it again reads
        // nothing. LoadList makes sure that the row shown is this round's.
        list->LoadList();
        list->grd->setGridRow(1);
        // Done after the list was read, so what it shows is now out of date.
        execElsewhere(QStringLiteral("UPDATE WaterTesting SET %1 WHERE TestID = %2")
                          .arg(QLatin1String(c.changeElsewhere))
                          .arg(test));
        const int shownBefore = script->shown().size();
        // Queued just for the cases that expect a question; the comparison of the dialog count
        // then proves both that it came and that it did not.
        if (c.answer)
            script->answer(c.answer);
        list->cmdDelTest_Click();
        auto *confirm = qobject_cast<frmConfirmDelete *>(ui::Forms::find("frmConfirmDelete"));
        ASSERT_TRUE(confirm);
        confirm->txtField->setText(QStringLiteral("yes"));
        confirm->cmdOK_Click();
        ASSERT_EQ(script->shown().size(), shownBefore + (c.answer ? 1 : 0));
        if (c.answer)
            EXPECT_EQ(script->shown().last().title,
                      QStringLiteral("Changed on Another Workstation"));
        EXPECT_EQ(count(QStringLiteral("TestID = %1").arg(test)), c.deleted ? 0 : 1);
        EXPECT_EQ(ids(list), c.deleted ? QStringList() : QStringList{QString::number(test)});
        // Kept, it is listed as it is now.
        if (!c.deleted)
            EXPECT_EQ(list->grd->textMatrix(1, 3),
                      value(QStringLiteral("SELECT Temperature FROM WaterTesting")).toString());
    }
}

TEST_F(WaterTestWindowsTest, DeletingWithoutTheRightAsksForAuthorisation)
{
    Row r;
    r.area = mainPool;
    r.date = day(2010, 6, 2);
    addTest(r);
    // Another user than the one the fixture signs in, without the right to delete. SetUp signs "i"
    // in again for the next test.
    Global::CurrentUserId = QStringLiteral("nobody");
    auto *list = openList();
    choose(list->cboPoolArea, QStringLiteral("Main Pool"));
    list->cmdDelTest_Click();
    // The right is checked before the confirmation: the password window takes its place, carries
    // the name of the operation, and the test is still stored.
    EXPECT_FALSE(ui::Forms::find("frmConfirmDelete"));
    auto *password = qobject_cast<frmPassword *>(ui::Forms::find("frmPassword"));
    ASSERT_TRUE(password);
    EXPECT_EQ(password->mode(), "Delete Water Test");
    EXPECT_EQ(count(), 1);
}

// Other tests lean on this: a repeated openList must return the same window, and two edit windows
// must be able to stand side by side.
TEST_F(WaterTestWindowsTest, RegisteredByName)
{
    EXPECT_TRUE(ui::IsWindowRegistered(QStringLiteral("frmWaterTesting")));
    EXPECT_TRUE(ui::IsWindowRegistered(QStringLiteral("frmWaterTestDetail")));
    const auto *op = useraccess::FindAuthorisedOperation(QStringLiteral("Water Testing"));
    ASSERT_TRUE(op);
    EXPECT_EQ(op->check, useraccess::PermissionCheck::ByName);
    EXPECT_EQ(op->index, 69);
    // One shared list; a new edit window each time.
    EXPECT_EQ(ui::LoadWindowByName("frmWaterTesting"), ui::LoadWindowByName("frmWaterTesting"));
    EXPECT_NE(ui::CreateWindowByName("frmWaterTestDetail"),
              ui::CreateWindowByName("frmWaterTestDetail"));
}

TEST_F(WaterTestWindowsTest, EditWindowCaptionsAndLimits)
{
    auto *d = newTest(openList());
    QStringList captions;
    // The captions are read through each entry's own index, so a label set on the wrong box would
    // show up out of order here.
    for (const auto &b : watertests::EntryBoxes())
        captions << d->lblField(b.index)->text();
    EXPECT_EQ(captions, (QStringList{"Date:", "Time:", "Temperature:", "pH:", "Free Chlorine:",
                                     "Total Chlorine:", "Chlorine Diff:", "Alkalinity:",
                                     "Hardness:", "Chlorine Added:", "Salt Cell Change:",
                                     "Acid Added:", "Bicarb Added:", "Backwashed:",
                                     "Testing Officer:", "Notes:"}));
    QStringList frames;
    for (auto *g : d->findChildren<QGroupBox *>())
        frames << g->title();
    EXPECT_EQ(frames, (QStringList{"Test Results", "Chemical Adjustments"}));
    EXPECT_EQ(d->findChildren<QPushButton *>().size(), 1); // Save only
    // What is typed stops at the limit.
    QTest::keyClicks(d->txtField(14), QString(60, QLatin1Char('a')));
    QTest::keyClicks(d->txtField(15), QString(60, QLatin1Char('b')));
    // 60 keys were sent to each box, and the last ten must have had no effect.
    EXPECT_EQ(d->fieldText(14).size(), 50);
    EXPECT_EQ(d->fieldText(15).size(), 50);
}

} // namespace
