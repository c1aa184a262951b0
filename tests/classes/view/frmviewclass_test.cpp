/*
 * Drives the class details window as a user would and compares its boxes, grids, caption and
 * dialogs with rows put in the database beforehand. A test adds its rows with the fixture's
 * helpers, queues an answer for each dialog it expects, then opens the window through open(),
 * which creates it by name, sets its mode and calls LoadOps. The order matters: rows and answers
 * must be in place before the load, because the load reads the rows and raises the warnings. After
 * that, tests change rows or click controls and check what the reloaded grids show.
 */
#include "classviewfixture.h"

#include "classes/search/frmmain.h"
#include "classes/view/classview.h"
#include "classes/view/frmviewclass.h"
#include "classes/view/register.h"
#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "core/sqlquote.h"
#include "datafile/heardchanges.h"
#include "enrolments/attendancekey.h"
#include "enrolments/enrolling.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/colorsquare.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "support/screenshot.h"
#include "support/textfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Both ends of the range are included, so the defaults give ten cells, columns 0 to 9. A range
// with the same column at both ends gives a list of one.
QStringList row(ui::FlexGrid *g, int r, int from = 0, int to = 9)
{
    QStringList cells;
    for (int c = from; c <= to; ++c)
        cells << g->textMatrix(r, c);
    return cells;
}

// Keeps the order in which the dialogs were shown. Comparing the list with an expected one
// therefore checks their number and sequence as well as their titles.
QStringList titles(const ui::DialogScript &script)
{
    QStringList out;
    for (const ui::ShownDialog &d : script.shown())
        out << d.title;
    return out;
}

} // namespace

// Adds to the class view fixture the registered window, a program to hang classes on, and a way to
// open the window in a chosen mode.
class ViewClassWindowTest : public ClassViewTest
{
protected:
    // The base set-up runs first because the settings and the program row build on it.
    // Registration has to come before a test calls open(), which finds the window only by its
    // name.
    void SetUp() override
    {
        ClassViewTest::SetUp();
        // The expected warning texts end in this name, as in "in other areas of Ovix.", so it is
        // fixed here and not left to a default.
        Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
        classes::RegisterClassViewWindow();
        // The ten weeks are what the session counts rest on: two days a week give 20 sessions.
        program = addProgram(QStringLiteral("Summer")); // 10 weeks
    }
    void TearDown() override
    {
        // Windows left in edit mode close without asking.
        for (ui::Form *f : ui::Forms::all())
            if (auto *v = qobject_cast<frmViewClass *>(f))
                v->cmdSave->setEnabled(false);
        // Replaces the registered creator with an empty one, so the name does not stay bound to
        // this window after the test.
        ui::RegisterWindow(QStringLiteral("frmViewClass"), {});
        ClassViewTest::TearDown();
    }

    // The defaults give the ordinary opening of an existing class. An id of 0 stands for no class,
    // and oo true asks for the one-off opening, which loads the enrolled students and leaves the
    // other lists unread.
    frmViewClass *open(qint32 classId, const QString &mode = QStringLiteral("Edit"), bool oo = false)
    {
        auto *view = qobject_cast<frmViewClass *>(ui::CreateWindowByName(QStringLiteral("frmViewClass")));
        view->showForm();
        // The mode must be set before LoadOps runs, since LoadOps decides from it whether the
        // class is read at all. With "Edit" the row is loaded; with an empty or unknown mode the
        // controls keep their initial state.
        view->setProperty("ViewClassMode", mode);
        // Called by name with a list of arguments, the way an opener that does not know the
        // window's type would call it.
        ui::callByName(view, QStringLiteral("LoadOps"), {classId, oo});
        return view;
    }

    // A class on Mon/Wed at 4:30 PM, "Level 2", with two instructors and two students.
    qint32 fullClass()
    {
        // Hour 16 and minute 30 show as 4:30 PM, and 125 shows as $125.00. No booking is added
        // here, so the student grids hold only their heading row until a test books someone.
        const qint32 c = addClass(program, QStringLiteral("Level 2"), QStringLiteral("Mon/Wed"), 16,
                                  30, vb::Currency(125), 10, 1, QStringLiteral("Attendance"));
        // Sets the two columns that addClass is not given a value for here; they feed the duration
        // box and the waiting list box.
        exec(QStringLiteral("UPDATE Classes SET WaitingList = 1, DurationMins = 45 WHERE ClassID = %1")
                 .arg(c));
        i1 = addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray"));
        i2 = addInstructor(QStringLiteral("Lou"), QStringLiteral("Tan"));
        // The second instructor is linked first on purpose. The window is expected to list Kim
        // before Lou, so its order cannot simply be the order of linking.
        linkInstructor(c, i2);
        linkInstructor(c, i1);
        return c;
    }

    // The program is filled in SetUp, but the two instructor ids stay 0 until fullClass() has run.
    qint32 program = 0, i1 = 0, i2 = 0;
};

TEST_F(ViewClassWindowTest, FullClassRowFillsEveryControlWithoutAWarning)
{
    const qint32 c = fullClass();
    frmViewClass *v = open(c);
    ovix::test::saveScreenshot(v, QStringLiteral("frmViewClass"));
    // A complete row must load in silence. The titles are printed on failure to show which value
    // was thought missing.
    EXPECT_TRUE(script->shown().isEmpty()) << titles(*script).join(", ").toStdString();
    EXPECT_EQ(v->txtField[0]->text(), QString::number(c));
    EXPECT_EQ(v->cboField[1]->currentText(), QStringLiteral("Level 2"));
    EXPECT_EQ(v->ClassProgram(), program);
    EXPECT_EQ(v->cboField[4]->currentText(), QStringLiteral("Mon/Wed"));
    EXPECT_EQ(v->txtField[5]->text(), QStringLiteral("4:30 PM"));
    EXPECT_EQ(v->txtField[6]->text(), QStringLiteral("10"));
    EXPECT_EQ(v->txtField[7]->text(), QStringLiteral("$125.00"));
    // The amount is held as Currency apart from its formatted text, so it can be compared without
    // parsing "$125.00".
    EXPECT_EQ(v->loadedCost(), vb::Currency(125));
    EXPECT_EQ(v->txtField[8]->text(), QStringLiteral("02/02/2026"));
    EXPECT_EQ(v->lblDateFrom->text(), QStringLiteral("Mon 02 Feb 2026"));
    EXPECT_EQ(v->lblDateTo->text(), QStringLiteral("Mon 06 Apr 2026"));
    EXPECT_EQ(v->cboChargeOn->currentText(), QStringLiteral("Attendance"));
    EXPECT_EQ(v->txtField[14]->text(), QStringLiteral("1"));
    EXPECT_EQ(v->lblPoolArea->text(), QStringLiteral("Main Pool"));
    EXPECT_TRUE(v->chkActive->isChecked());
    EXPECT_EQ(v->lblActivity->text(), QStringLiteral("Learn to Swim"));
    EXPECT_EQ(v->txtInstructor->text(), QStringLiteral("Kim Ray and Lou Tan"));
    // The ids follow the same order as the names in the text box above.
    EXPECT_EQ(v->classInstructors(), (QList<qint32>{i1, i2}));
    EXPECT_EQ(v->txtProgram->text(), QStringLiteral("Summer"));
    // The caption of the cost box depends on how the class is charged: this class is charged by
    // attendance, so the price is per session, and the loaded flag of 1 agrees.
    EXPECT_EQ(v->lblField[7]->text(), QStringLiteral("Cost p/session:"));
    EXPECT_EQ(v->loadedChargePerSession(), 1);
    EXPECT_EQ(v->txtClassNotes->toPlainText(), QStringLiteral("Bring goggles"));
    EXPECT_EQ(v->txtDuration->text(), QStringLiteral("45"));
    EXPECT_TRUE(v->chkWaitingList->isChecked());
    // Ten program weeks times two days gives 20. Counting real dates up to Monday 6 April would
    // give ten Mondays but nine Wednesdays, so the count comes from the program's weeks and the
    // day pattern.
    EXPECT_EQ(v->lblSessions->text(), QStringLiteral("20 sessions for this class."));
    v->Form_Activate();
    EXPECT_EQ(v->caption(), QStringLiteral("Viewing Class Details - Mon/Wed 4:30 PM Level 2"));
    // The window is registered under its class id as text. That key is how a second opening of the
    // same class can find this window.
    EXPECT_EQ(ui::Forms::findByRecord(QStringLiteral("frmViewClass"), QString::number(c)), v);

    // View mode: details locked in their colour, the editing controls disabled.
    EXPECT_TRUE(v->txtField[7]->isReadOnly());
    EXPECT_EQ(v->txtField[7]->palette().color(QPalette::Base), QColor(0xD6, 0xDF, 0xF7));
    // The list is built in place so that one loop covers buttons and check boxes alike; the object
    // name in the message tells which one was left enabled.
    for (QWidget *w : std::initializer_list<QWidget *>{v->cmdSave, v->btnCal1, v->btnCal2,
                                                       v->btnCalCheck, v->cmdProgChange,
                                                       v->cmdInstChange, v->cmdPoolArea,
                                                       v->cmdActivity, v->chkActive,
                                                       v->chkWaitingList})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The box was found checked above and is still hidden here, so its state can be read without
    // its being on show.
    EXPECT_FALSE(v->chkWaitingList->isVisible());
    EXPECT_FALSE(v->txtField[0]->isVisible());
}

TEST_F(ViewClassWindowTest, TheCaptionNamesTheClassOnceOpened)
{
    // Shown (and so activated) before the class is read, as every opener does.
    const qint32 c = addClass(program, QStringLiteral("Dolphin"), QStringLiteral("Thursday"), 17, 15);
    frmViewClass *v = open(c);
    // Form_Activate is not called in this test, so the caption has to be right after LoadOps
    // alone. Hour 17 and minute 15 become 5:15 PM.
    EXPECT_EQ(v->caption(), QStringLiteral("Viewing Class Details - Thursday 5:15 PM Dolphin"));
}

TEST_F(ViewClassWindowTest, HeadingsTheAmountOwingAndDatesShowWholeInTheGrids)
{
    frmViewClass *v = open(fullClass());
    for (ui::FlexGrid *g : {v->grd, v->grdAssess}) {
        for (int c = 0; c < g->cols(); ++c) {
            // Hidden columns, such as the booking ids with a width of 0, have no room for their
            // heading and are left out of the check.
            if (!g->isColumnHidden(c)) {
                EXPECT_TRUE(ovix::test::FitsColumn(g, c, g->textMatrix(0, c)))
                    << qPrintable(g->textMatrix(0, c));
            }
        }
    }
    // Column 8 is the amount owing. A negative amount with five digits before the point adds a
    // sign to a long figure, which makes it a demanding case for the width.
    EXPECT_TRUE(ovix::test::FitsColumn(
        v->grd, 8, classview::OwingText(QVariant::fromValue(vb::Currency(-99999.99)))));
    // 28 December 2028 has two digits in both day and month, so no shorter form of the date can
    // hide a narrow column.
    EXPECT_TRUE(ovix::test::FitsColumn(
        v->grdAssess, 1, vb::Format(vb::makeDateTime(2028, 12, 28), QStringLiteral("Short Date"))));
}

// Each phone of a student listed in the class shows on one line.
TEST_F(ViewClassWindowTest, PhonesShowOnOneLineInTheStudentLists)
{
    const qint32 c = fullClass();
    const qint32 enrolled = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 waiting = addStudent(QStringLiteral("Bo"), QStringLiteral("Li"));
    // The three phones are written in different styles, with brackets, with a leading plus sign
    // and with plain groups, so the columns are tried with spaces at different places.
    setStudent(enrolled, QStringLiteral("[Home Phone] = '(03) 9555 1234', [Work Phone] = "
                                        "'+61 3 9555 0000', [Mobile Phone] = '0412 345 678'"));
    setStudent(waiting, QStringLiteral("[Home Phone] = '(08) 8888 8888', [Mobile Phone] = "
                                       "'0499 999 999'"));
    addBookingRow(c, enrolled, QStringLiteral("Confirmed"));
    addBookingRow(c, waiting, QStringLiteral("Waiting"));
    frmViewClass *v = open(c);
    ovix::test::saveScreenshot(v, QStringLiteral("frmViewClass-enrolments"));
    for (ui::FlexGrid *g : {v->grd, v->wgrd}) {
        // One heading and one student. The test stops here if a list is empty, because the cells
        // of row 1 would then prove nothing.
        ASSERT_EQ(g->rows(), 2) << qPrintable(g->objectName());
        // Columns 4 to 6 hold the home, work and mobile phones in both grids.
        for (int col = 4; col <= 6; ++col)
            EXPECT_TRUE(ovix::test::FitsColumn(g, col, g->textMatrix(1, col)))
                << qPrintable(g->objectName()) << " " << qPrintable(g->textMatrix(1, col));
    }
}

// An age shows whole in the student lists; the widest are the months below three and a
// half year from ten.
TEST_F(ViewClassWindowTest, AgesShowWholeInTheStudentLists)
{
    const qint32 c = fullClass();
    // Birth dates are counted back from today, so the expected ages hold on whatever day the test
    // runs.
    const QDate today = vb::Date().date();
    // Eight and nine months past a birthday both show as a half: 10 years 8 months gives 10½, and
    // 17 years 9 months gives 17½. Thirty-five months is one short of three years and so is still
    // shown in months.
    const struct
    {
        const char *first;
        QDate born;
        const char *status;
        QString age;
    } students[] = {
        {"Amy", today.addYears(-10).addMonths(-8), "Confirmed", QStringLiteral("10\u00bd")},
        {"Bo", today.addMonths(-35), "Confirmed", QStringLiteral("35m")},
        {"Cy", today.addYears(-17).addMonths(-9), "Waiting", QStringLiteral("17\u00bd")},
    };
    for (const auto &s : students) {
        const qint32 id = addStudent(QString::fromLatin1(s.first), QStringLiteral("Ng"));
        setStudent(id, QStringLiteral("[Date of Birth] = #%1#").arg(s.born.toString(Qt::ISODate)));
        addBookingRow(c, id, QString::fromLatin1(s.status));
    }
    frmViewClass *v = open(c);
    for (const auto &s : students) {
        // A waiting student appears in the waiting list grid, the others in the enrolment grid.
        ui::FlexGrid *g = QLatin1String(s.status) == QLatin1String("Waiting") ? v->wgrd : v->grd;
        int found = 0;
        for (int r = 1; r < g->rows(); ++r) {
            // The row is found by first name, so the test does not depend on how the grid is
            // sorted.
            if (!g->textMatrix(r, 3).startsWith(QLatin1String(s.first)))
                continue;
            ++found;
            EXPECT_EQ(g->textMatrix(r, 2), s.age);
            EXPECT_TRUE(ovix::test::FitsColumn(g, 2, s.age))
                << qPrintable(g->objectName()) << " " << qPrintable(s.age);
        }
        // Without this count a student absent from the grid would pass, since the checks in the
        // loop would not run.
        EXPECT_EQ(found, 1) << s.first;
    }
}

TEST_F(ViewClassWindowTest, AScreenReaderNamesEveryBoxButtonAndKey)
{
    frmViewClass *v = open(addClass(program)); // its bookings' status panel shown
    // Makes sure the status panel is not hidden inside the window before its controls are judged.
    // isVisibleTo asks about the control relative to the window and does not need the window
    // itself on screen.
    ASSERT_TRUE(v->cmdConfirm->isVisibleTo(v));
    // The names of the offending controls are joined into one text, so a failure lists them and a
    // pass compares two empty strings.
    EXPECT_EQ(ovix::test::UnlabelledBoxes(v).join(", ").toStdString(), "");
    EXPECT_EQ(ovix::test::UnnamedPictureButtons(v).join(", ").toStdString(), "");
    // The status keys name their status.
    for (ui::ColorSquare *key : v->findChildren<ui::ColorSquare *>())
        EXPECT_FALSE(key->accessibleName().isEmpty()) << qPrintable(key->objectName());
}

TEST_F(ViewClassWindowTest, FixedTextsAndNamedControls)
{
    // An empty mode reads no class, so what is checked below is the window's own fixed content.
    frmViewClass *v = open(0, QString());
    EXPECT_EQ(v->caption(), QStringLiteral("Viewing Class Details"));
    // The map is keyed by index in lblField, which is why 11 and 12 can be written last without
    // changing what is compared.
    const QMap<int, QString> labels{{0, "Class ID:"},     {1, "Level/Name:"}, {2, "Program:"},
                                    {3, "Instructor(s):"}, {4, "Day & Time:"}, {5, "charged on"},
                                    {6, "Max Students:"},  {7, "Cost:"},       {8, "From:"},
                                    {9, "To:"},            {10, "Location:"},  {13, "Activity:"},
                                    {14, "Duration:"},     {15, "minutes"},
                                    {11, "Enter any notes regarding this class, skills taught each "
                                         "lesson, etc:"},
                                    {12, "The most recent assessments for these students are "
                                         "displayed below:"}};
    // As shown: a caption beside a box takes a lone "&" for a shortcut key.
    for (auto it = labels.begin(); it != labels.end(); ++it)
        EXPECT_EQ(ovix::test::ShownText(v->lblField[it.key()]).toStdString(),
                  it.value().toStdString())
            << it.key();
    EXPECT_EQ(v->Label2->text(), QStringLiteral("Class Details"));
    EXPECT_EQ(v->Label5->text(), QStringLiteral("Dates & Other Settings"));
    QStringList tabs;
    for (int i = 0; i < v->tabs->count(); ++i)
        tabs << v->tabs->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Enrolments", "Waiting List", "Catch Ups", "Attendance", "Notes",
                                 "Assessments"}));
    EXPECT_EQ(v->tabs->currentIndex(), 0);
    QStringList modes;
    for (int i = 0; i < v->cboChargeOn->count(); ++i)
        modes << v->cboChargeOn->itemText(i);
    EXPECT_EQ(modes, QStringList({"Enrolment", "Attendance", "Enrolment (discount absence)",
                                  "Payment Plan"}));
    // The tenth cell is a column with no heading, hence the empty text at the end.
    EXPECT_EQ(row(v->grd, 0), QStringList({"BKID", "STID", "Age", "Name", "Home Ph", "Work Ph",
                                           "Mobile Ph", "Parents", "Owing", ""}));
    EXPECT_EQ(v->cgrd->textMatrix(0, 2), QStringLiteral("Wk"));
    EXPECT_EQ(v->wgrd->textMatrix(0, 2), QStringLiteral("Age"));
    EXPECT_EQ(v->grd->colWidth(0), 0);
    EXPECT_NEAR(v->grd->colWidth(3), 2000, 15); // whole pixels
    EXPECT_EQ(row(v->grdAssess, 0, 0, 3),
              QStringList({"Name", "Assess Date", "Assessed At", "Achieved?"}));
    // The status key carries the row colours; the attendance key its marks.
    for (const char *status : {"Confirmed", "Tentative", "Moved", "Cancelled", "No Show"}) {
        // The square's name is the status without its spaces: "No Show" becomes shpNoShow.
        const QString name = QStringLiteral("shp") + QString::fromLatin1(status).remove(' ');
        EXPECT_EQ(ui::squareFillColor(v, name), classview::StatusColor(QString::fromLatin1(status)))
            << status;
    }
    EXPECT_EQ(ui::squareFillColor(v, QStringLiteral("shpAttended")), QColor(0, 255, 0));
    EXPECT_EQ(v->Label13->text(), QStringLiteral("DNA"));
    // Operations whose windows are not registered here are disabled; Edit and Edit Notes work.
    EXPECT_TRUE(v->cmdEdit->isEnabled());
    EXPECT_TRUE(v->cmdNotesEdit->isEnabled());
    for (const char *name : {"cmdAddStudent", "cmdDiscount", "cmdReceivePayment", "cmdDelClass",
                             "cmdCancel", "cmdWLAdd"}) {
        auto *b = v->findChild<QPushButton *>(QString::fromLatin1(name));
        // Stops the test before a button that was not found is dereferenced on the next line.
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
    }
}

TEST_F(ViewClassWindowTest, AttendanceKeyTakesTheCentresWords)
{
    Global::CentreSettings().setSettings(int(CentreSettingIds::Attended), QStringLiteral("Here"));
    Global::CentreSettings().setSettings(int(CentreSettingIds::Contacted), QStringLiteral("Rang"));
    // An empty word must not blank the key: the label falls back to "DNA". "Sick" is not set in
    // this test and keeps its usual text, while the two words that are set replace theirs.
    Global::CentreSettings().setSettings(int(CentreSettingIds::DNA), QString());
    frmViewClass *v = open(0, QString());
    EXPECT_EQ(v->Label1->text(), QStringLiteral("Here"));
    EXPECT_EQ(v->Label18->text(), QStringLiteral("Rang"));
    EXPECT_EQ(v->Label13->text(), QStringLiteral("DNA"));
    EXPECT_EQ(v->findChild<QLabel *>(QStringLiteral("Label14"))->text(), QStringLiteral("Sick"));
}

// One damaged column of an otherwise complete class, with the warnings that loading it must give.
struct MissingCase
{
    const char *column;
    // Pasted into the UPDATE as SQL, not as text: "''" stores an empty string, "Null" stores no
    // value and "99" stores a number.
    const char *value;
    // Also supplies the readable part of the test's name.
    const char *title;
    const char *secondTitle = nullptr; // a missing location also leaves its name empty
};

// Joins the window fixture with a parameter, so each case gets its own SetUp, TearDown and fresh
// class.
class MissingColumnTest : public ViewClassWindowTest, public ::testing::WithParamInterface<MissingCase>
{};

TEST_P(MissingColumnTest, GivesItsOneWarningAndLoadingGoesOn)
{
    const qint32 c = fullClass();
    // Column and value go in as SQL text, so reserved words such as [Day] need the brackets they
    // carry in the case list.
    exec(QStringLiteral("UPDATE Classes SET %1 = %2 WHERE ClassID = %3")
             .arg(QString::fromLatin1(GetParam().column), QString::fromLatin1(GetParam().value))
             .arg(c));
    QStringList expected{QString::fromLatin1(GetParam().title)};
    if (GetParam().secondTitle)
        expected << QString::fromLatin1(GetParam().secondTitle);
    // One answer is queued for each expected warning, before the window opens. A missing location
    // needs two.
    for (qsizetype i = 0; i < expected.size(); ++i)
        script->answer(ui::vbOK);
    frmViewClass *v = open(c);
    // The whole list is compared, so an extra warning fails the test just as a missing one does.
    EXPECT_EQ(titles(*script), expected);
    EXPECT_EQ(script->shown().value(0).icon, ui::vbExclamation);
    EXPECT_TRUE(script->shown().value(0).text.endsWith(QStringLiteral(" in other areas of Ovix.")));
    // Whatever was missing, the students and the session count still load.
    EXPECT_EQ(v->txtField[0]->text(), QString::number(c));
    // No case touches the activity, so it must load whichever column was damaged.
    EXPECT_EQ(v->lblActivity->text(), QStringLiteral("Learn to Swim"));
}

// The two location cases differ: with Null both the location and its name are missing, while 99 is
// a location id that has no name to show, so only the second warning comes.
INSTANTIATE_TEST_SUITE_P(
    Columns, MissingColumnTest,
    ::testing::Values(MissingCase{"Description", "''", "No Level"},
                      MissingCase{"ProgramID", "Null", "No Program"},
                      MissingCase{"[Day]", "Null", "No Day"},
                      MissingCase{"[Time]", "Null", "No Time"},
                      MissingCase{"Cost", "Null", "No Price"},
                      MissingCase{"StartDate", "Null", "No Date"},
                      MissingCase{"EndDate", "Null", "No Date"},
                      MissingCase{"PoolArea", "Null", "No Location", "No Location Name"},
                      MissingCase{"PoolArea", "99", "No Location Name"}),
    [](const auto &info) {
        // Test names may not contain spaces, so they are dropped: "No Day" becomes NoDay.
        std::string name;
        for (const char *ch = info.param.title; *ch; ++ch)
            if (*ch != ' ')
                name += *ch;
        // The index keeps names unique. Start and end date share the title "No Date" and become
        // NoDate5 and NoDate6.
        return name + std::to_string(info.index);
    });

TEST_F(ViewClassWindowTest, WarningTextsAndWhatAMissingValueLeaves)
{
    const qint32 c = fullClass();
    // Seven columns are emptied but only four give a warning. The active flag, the waiting list
    // flag and the charge mode fall back to a default without a word.
    exec(QStringLiteral("UPDATE Classes SET Description = Null, Cost = Null, StartDate = Null, "
                        "ProgramID = Null, ClassActive = Null, WaitingList = Null, AttendChargeOn "
                        "= Null WHERE ClassID = %1")
             .arg(c));
    for (int i = 0; i < 4; ++i)
        script->answer(ui::vbOK);
    frmViewClass *v = open(c);
    // The warnings follow the order in which the window loads its values, not the order of the
    // columns in the UPDATE.
    ASSERT_EQ(titles(*script), QStringList({"No Level", "No Program", "No Price", "No Date"}));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("The class you are loading has no level value set. Please edit this "
                             "class and enter a level/name to prevent errors when interacting with "
                             "this class in other areas of Ovix."));
    EXPECT_EQ(script->shown()[3].text,
              QStringLiteral("The class you are loading has no start date set. Please edit this "
                             "class and enter this date to prevent errors when interacting with "
                             "this class in other areas of Ovix."));
    EXPECT_EQ(v->ClassProgram(), 0);
    // With no program there is no number of weeks to multiply, so the label stays empty and does
    // not show 0 sessions.
    EXPECT_EQ(v->lblSessions->text(), QString());
    EXPECT_EQ(v->txtField[7]->text(), QString());
    EXPECT_EQ(v->loadedCost(), vb::Currency());
    // An empty charge mode selects the first entry of the list.
    EXPECT_EQ(v->cboChargeOn->currentText(), QStringLiteral("Enrolment"));
    EXPECT_TRUE(v->chkActive->isChecked()) << "an empty ClassActive allows bookings";
    // The two flags differ when empty: the class counts as active, but its waiting list counts as
    // off.
    EXPECT_FALSE(v->chkWaitingList->isChecked());
}

TEST_F(ViewClassWindowTest, DayOrChargeModeOutsideTheirListsIsReportedAndLoadingGoesOn)
{
    const qint32 c = fullClass();
    exec(QStringLiteral("UPDATE Classes SET [Day] = 'Fortnightly', AttendChargeOn = 'Barter' "
                        "WHERE ClassID = %1")
             .arg(c));
    // answer() can be chained; one reply is for the day and one for the charge mode.
    script->answer(ui::vbOK).answer(ui::vbOK);
    frmViewClass *v = open(c);
    EXPECT_EQ(titles(*script),
              QStringList({"Error Loading Class Data", "Error Loading Class Data"}));
    // Only the start and the end of the message are checked, because the error number and its
    // description stand between them.
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("An error occurred when loading the class data.\r\nErr#")));
    EXPECT_TRUE(script->shown()[0].text.endsWith(
        QStringLiteral(".\r\nOvix will attempt to continue but the class may not display correctly.")));
    EXPECT_EQ(v->txtField[5]->text(), QStringLiteral("4:30 PM"));
    EXPECT_EQ(v->cboField[4]->currentText(), QStringLiteral("Monday")) << "the first pattern stays";
    // The time and the duration still load, so one bad value does not end the loading of the rest.
    EXPECT_EQ(v->txtDuration->text(), QStringLiteral("45"));
}

TEST_F(ViewClassWindowTest, ClassIdWithoutARowLeavesTheWindowAsLoaded)
{
    // No row has this id. Unlike a row with empty columns, this gives no warning at all.
    frmViewClass *v = open(4321);
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_EQ(v->txtField[0]->text(), QString());
    EXPECT_EQ(v->cboField[4]->currentIndex(), 0);
    EXPECT_EQ(v->ClassProgram(), 0);
    EXPECT_EQ(v->lblSessions->text(), QString());
    // Without a class the instructor list is not empty but holds the single id 1.
    EXPECT_EQ(v->classInstructors(), QList<qint32>{1});
    // A row count of 1 is the heading alone, here and in the three grids after it.
    EXPECT_EQ(v->grd->rows(), 1);
    EXPECT_EQ(v->wgrd->rows(), 1);
    EXPECT_EQ(v->cgrd->rows(), 1);
    EXPECT_EQ(v->grdAssess->rows(), 1);
}

TEST_F(ViewClassWindowTest, OnlyTheExactModesDoAnything)
{
    const qint32 c = fullClass();
    addBookingRow(c, addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")),
                  QStringLiteral("Confirmed"));
    // Here read tells whether the class and its students are loaded, and active whether the active
    // box ends up checked. Lower-case "edit" reads nothing, so the mode is compared with regard to
    // case.
    struct
    {
        const char *mode;
        bool read, active;
    } cases[] = {{"Edit", true, true}, {"edit", false, false}, {"Add", false, true},
                 {"View", false, false}};
    for (const auto &m : cases) {
        // "Add" is opened with id 0, since a new class has no row yet; the other modes get the
        // real class, so an empty box shows that the mode stopped the read.
        frmViewClass *v = open(m.mode == QLatin1String("Add") ? 0 : c, QString::fromLatin1(m.mode));
        SCOPED_TRACE(m.mode);
        EXPECT_EQ(v->txtField[0]->text(), m.read ? QString::number(c) : QString());
        EXPECT_EQ(v->grd->rows(), m.read ? 2 : 1);
        EXPECT_EQ(v->chkActive->isChecked(), m.active);
        EXPECT_EQ(v->viewClassMode(), QString::fromLatin1(m.mode));
        // A new class opens in edit mode; it closes here without its question.
        EXPECT_EQ(v->cmdSave->isEnabled(), m.mode == QLatin1String("Add"));
        // A window with Save enabled counts as being edited and would ask on closing. Disabling
        // the button first lets unload() finish without a dialog.
        v->cmdSave->setEnabled(false);
        v->unload();
    }
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(ViewClassWindowTest, OneOffOpeningLoadsOnlyTheStudents)
{
    const qint32 c = fullClass();
    const qint32 ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    addBookingRow(c, ann, QStringLiteral("Confirmed"));
    addBookingRow(c, ann, QStringLiteral("Waiting"));
    // The session number makes this a catch-up although its status is "Confirmed": the enrolment
    // grid still has one student, and this booking turns up in the catch-up grid.
    addBookingRow(c, ann, QStringLiteral("Confirmed"), 2);
    frmViewClass *v = open(c, QStringLiteral("Edit"), true);
    EXPECT_TRUE(v->OOE);
    EXPECT_EQ(v->grd->rows(), 2);
    EXPECT_EQ(v->wgrd->rows(), 1);
    // The text is empty whether the grid has no such row or only a blank one, so this tests that
    // nothing was read and not how many rows there are.
    EXPECT_EQ(v->cgrd->textMatrix(1, 3), QString()) << "no catch-up read";
    EXPECT_EQ(v->grdAssess->textMatrix(1, 0), QString()) << "no assessment row read";

    // The same class is opened again in the ordinary way, to show that the lists left empty above
    // did have something to load.
    frmViewClass *regular = open(c);
    EXPECT_FALSE(regular->OOE);
    EXPECT_EQ(regular->wgrd->rows(), 2);
    EXPECT_EQ(regular->cgrd->rows(), 2);
    EXPECT_EQ(regular->cgrd->textMatrix(1, 3), QStringLiteral("Ann Lee"));
    EXPECT_EQ(regular->grdAssess->textMatrix(1, 0), QStringLiteral("Ann Lee"));
}

TEST_F(ViewClassWindowTest, SessionLabelFollowsTheProgramAndPattern)
{
    // The pattern "Other" has no fixed number of days a week, so no count can be given.
    const qint32 other = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Other"));
    frmViewClass *v = open(other);
    EXPECT_EQ(v->lblSessions->text(), QString());
    // The pattern is changed in the box only and not saved. The label is worked out from what the
    // window holds: ten weeks times two days gives 20.
    v->cboField[4]->setCurrentText(QStringLiteral("Mon/Wed"));
    ui::callByName(v, QStringLiteral("DisplayNumberOfSessions"));
    EXPECT_EQ(v->lblSessions->text(), QStringLiteral("20 sessions for this class."));
    // Program 0 means none chosen, and the old count must be cleared, not left standing.
    v->setClassProgram(0);
    v->DisplayNumberOfSessions();
    EXPECT_EQ(v->lblSessions->text(), QString());
}

TEST_F(ViewClassWindowTest, ClassIdAbove32767)
{
    // The row is inserted by hand to fix its id at 40000, which is above 32767, the largest signed
    // 16-bit number. An id cut to that size anywhere on the way would find no class or no
    // bookings.
    exec(QStringLiteral("INSERT INTO Classes (ClassID, Description, ProgramID, [Day], [Time], [Max], "
                        "Cost, StartDate, EndDate, PoolArea, ActivityName) VALUES (40000, 'Squad', "
                        "%1, 'Monday', #16:00#, 8, 90, #2026-02-02#, #2026-04-06#, 1, 'Learn to "
                        "Swim')")
             .arg(program));
    const qint32 ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    addBookingRow(40000, ann, QStringLiteral("Confirmed"));
    addBookingRow(40000, ann, QStringLiteral("Waiting"));
    frmViewClass *v = open(40000);
    EXPECT_TRUE(script->shown().isEmpty()) << titles(*script).join(", ").toStdString();
    EXPECT_EQ(v->txtField[0]->text(), QStringLiteral("40000"));
    EXPECT_EQ(v->grd->textMatrix(1, 3), QStringLiteral("Ann Lee"));
    EXPECT_EQ(v->wgrd->rows(), 2);
    EXPECT_EQ(ui::Forms::findByRecord(QStringLiteral("frmViewClass"), QStringLiteral("40000")), v);
}

TEST_F(ViewClassWindowTest, OpenedFromTheClassSearchOnceThenBroughtForward)
{
    const qint32 c = fullClass();
    Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultProgramName),
                                         QStringLiteral("Summer"));
    Main *search = ui::Forms::shared<Main>();
    search->grd->setRows(2);
    // The search passes on the ClassID held in column 0 of the chosen row, so row and selection
    // must be set before the double click.
    search->grd->setTextMatrix(1, 0, QString::number(c));
    search->grd->setGridRow(1);
    search->grd->setRowSel(1);
    search->grd_DblClick();
    // The second double click lands on another column of the same row. It must lead to the window
    // already open and not create another.
    search->grd->setGridCol(5);
    search->grd_DblClick();
    QList<ui::Form *> views;
    for (ui::Form *f : ui::Forms::all())
        if (f->name() == QLatin1String("frmViewClass"))
            views << f;
    // The test stops unless there is exactly one window, since the next line takes the first of
    // the list.
    ASSERT_EQ(views.size(), 1);
    auto *v = qobject_cast<frmViewClass *>(views[0]);
    EXPECT_EQ(v->viewClassMode(), QStringLiteral("Edit"));
    EXPECT_EQ(v->txtField[0]->text(), QString::number(c));
    EXPECT_EQ(v->cboField[1]->currentText(), QStringLiteral("Level 2"));
    EXPECT_TRUE(script->shown().isEmpty()) << titles(*script).join(", ").toStdString();
}

TEST_F(ViewClassWindowTest, StoredTextsShowAsStored)
{
    // Gathers characters with a meaning of their own: quotes that end an SQL string, the # that
    // marks dates, a semicolon, and tags that a label could take for formatting.
    const QString odd = QStringLiteral("O'Neil's \"#1\"; <b>Squad</b>");
    const qint32 c = fullClass();
    // The one quoted text fills both places marked %1, so name and notes store the same value.
    // SqlText supplies the surrounding quotes, which is why none stand in the statement.
    exec(QStringLiteral("UPDATE Classes SET Description = %1, Notes = %1 WHERE ClassID = %2")
             .arg(Global::SqlText(odd))
             .arg(c));
    exec(QStringLiteral("UPDATE PoolAreas SET AreaName = %1").arg(Global::SqlText(odd)));
    exec(QStringLiteral("UPDATE Programs SET Program = %1").arg(Global::SqlText(odd)));
    const qint32 s = addStudent(QStringLiteral("D'Arcy #2;"), QStringLiteral("<i>Lee</i>"));
    addBookingRow(c, s, QStringLiteral("Confirmed"));
    frmViewClass *v = open(c);
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_EQ(v->cboField[1]->currentText(), odd);
    EXPECT_EQ(v->txtClassNotes->toPlainText(), odd);
    EXPECT_EQ(v->lblPoolArea->text(), odd);
    // A label left to detect the format itself could show the text between the tags in bold and
    // drop the tags. Plain text keeps them as characters.
    EXPECT_EQ(v->lblPoolArea->textFormat(), Qt::PlainText);
    EXPECT_EQ(v->txtProgram->text(), odd);
    EXPECT_EQ(v->grd->textMatrix(1, 3), QStringLiteral("D'Arcy #2; <i>Lee</i>"));
    EXPECT_EQ(v->grdAssess->textMatrix(1, 0), QStringLiteral("D'Arcy #2; <i>Lee</i>"));
    v->Form_Activate();
    EXPECT_TRUE(v->caption().endsWith(odd));
}

TEST_F(ViewClassWindowTest, StudentListShowAllSortAndRememberedRow)
{
    const qint32 c = fullClass();
    // Returns the booking's id, which is needed only for the booking that is deleted later.
    auto book = [&](const char *first, const char *status) {
        return addBookingRow(c, addStudent(QString::fromLatin1(first), QStringLiteral("Test")),
                             QString::fromLatin1(status));
    };
    book("zoe", "Confirmed");
    const qint32 moved = book("Bea", "Moved");
    book("Cy", "Tentative");
    book("Al", "Waiting");
    book("Di", "Cancelled");
    frmViewClass *v = open(c);
    // Reads the grid afresh on each call, so the same helper serves before and after a reload.
    auto names = [v] {
        QStringList out;
        for (int r = 1; r < v->grd->rows(); ++r)
            out << v->grd->textMatrix(r, 3);
        return out;
    };
    // Without Show All only tentative and confirmed bookings are listed, by name and not in the
    // order they were booked.
    EXPECT_EQ(names(), QStringList({"Cy Test", "zoe Test"}));
    EXPECT_TRUE(v->grd->isVisible());
    // Row 1 is Cy, so this is the tentative colour; after Show All row 1 is Bea and the colour is
    // that of a moved booking.
    EXPECT_EQ(v->grd->cellBackColor(1, 0), QColor(128, 255, 255));
    EXPECT_EQ(v->grd->cellAlignment(1, 4), int(ui::flexAlignCenterCenter));

    v->Check1->setChecked(true); // Show All: never the waiting entry
    EXPECT_EQ(names(), QStringList({"Bea Test", "Cy Test", "Di Test", "zoe Test"}));
    EXPECT_EQ(v->grd->cellBackColor(1, 5), QColor(128, 255, 128));

    // The row index is kept, whichever booking it now holds ...
    v->grd->setGridRow(3);
    // Row 3 held Di. With Bea gone the list is Cy, Di, zoe, so the same row number now points to
    // zoe.
    exec(QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(moved));
    v->cmdRefS->click();
    EXPECT_EQ(v->grd->gridRow(), 3);
    EXPECT_EQ(v->grd->textMatrix(3, 3), QStringLiteral("zoe Test"));
    // ... but not past the end of a shorter list.
    v->Check1->setChecked(false);
    // The heading and two students leave 2 as the last valid row, so the remembered 3 can no
    // longer be used.
    EXPECT_EQ(v->grd->rows(), 3);
    EXPECT_LT(v->grd->gridRow(), 3);
}

TEST_F(ViewClassWindowTest, WaitingListAndCatchUpsInTheirGrids)
{
    const qint32 c = fullClass();
    const qint32 ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 bob = addStudent(QStringLiteral("Bob"), QStringLiteral("Ng"));
    const qint32 w1 = addBookingRow(c, bob, QStringLiteral("Waiting"));
    // Ann is added after Bob and stays below him: the waiting list goes by booking order, so that
    // the first to wait comes first, and not by name.
    const qint32 w2 = addBookingRow(c, ann, QStringLiteral("Waiting"));
    const qint32 cu = addBookingRow(c, ann, QStringLiteral("Catch Up"), 3);
    // A charge of 20 less a payment of 5 gives the $15.00 expected in the owing column.
    addLedgerRow(cu, QStringLiteral("20"), QStringLiteral("5"));
    addBookingRow(c, bob, QStringLiteral("Catch Up"), 1);
    frmViewClass *v = open(c);
    EXPECT_EQ(v->wgrd->textMatrix(1, 0), QString::number(w1));
    EXPECT_EQ(v->wgrd->textMatrix(2, 0), QString::number(w2));
    EXPECT_EQ(v->wgrd->cellBackColor(2, 7), QColor(255, 255, 0));
    // Catch-ups are ordered by session: Bob's session 1 comes before Ann's session 3, although
    // hers was booked first and her name sorts first.
    EXPECT_EQ(row(v->cgrd, 1, 2, 3), QStringList({"1", "Bob Ng"}));
    // A catch-up without ledger rows shows $0.00, whereas the enrolment grid leaves that cell
    // empty.
    EXPECT_EQ(row(v->cgrd, 1, 8, 8), QStringList{"$0.00"});
    EXPECT_EQ(row(v->cgrd, 2, 8, 8), QStringList{"$15.00"});
    EXPECT_EQ(v->cgrd->gridRow(), 1);
    EXPECT_TRUE(v->cgrd->isVisible() || !v->tabs->widget(2)->isVisible());
    // The grid sits on a tab that is not in front, so isVisible() may be false for that reason
    // alone. isHidden() tells whether the grid itself was hidden.
    EXPECT_FALSE(v->cgrd->isHidden());

    exec(QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(w1));
    v->cmdRefWL->click();
    EXPECT_EQ(v->wgrd->rows(), 2);
}

TEST_F(ViewClassWindowTest, ListsThatCannotBeReadEndVisible)
{
    const qint32 c = fullClass();
    addBookingRow(c, addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")),
                  QStringLiteral("Confirmed"));
    frmViewClass *v = open(c);
    // Renaming the table after the window has opened makes the next reads of students fail, while
    // the grids still exist and can be reloaded.
    runSqlite("ALTER TABLE Students RENAME TO Pupils;");
    script->answer(ui::vbOK);
    v->Load_Students();
    EXPECT_EQ(titles(*script), QStringList{"Student Error"});
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("An error occurred when loading the students for this class.\r\nErr#")));
    EXPECT_TRUE(v->grd->isHidden()) << "hidden until a load succeeds";
    // No further answer is queued, since these three are expected to fail without a dialog. They
    // also show their grid again, with the heading only, where the enrolment grid stays hidden.
    v->Load_Waitlist();
    v->Load_CatchUp_Students();
    v->Load_Assessment_Grid();
    EXPECT_EQ(script->shown().size(), 1) << "the other lists say nothing";
    for (ui::FlexGrid *g : {v->wgrd, v->cgrd, v->grdAssess}) {
        EXPECT_FALSE(g->isHidden()) << g->objectName().toStdString();
        EXPECT_EQ(g->rows(), 1);
    }
}

TEST_F(ViewClassWindowTest, AssessmentGridOfANewClassShowsOnlyTheHeadings)
{
    // In this mode the window has no ClassID, so asking for the assessments must not bring in
    // those of other classes.
    frmViewClass *v = open(0, QStringLiteral("Add"));
    v->Load_Assessment_Grid();
    EXPECT_EQ(v->grdAssess->rows(), 1);
    const qint32 c = fullClass();
    const qint32 ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // A tentative booking is enough for the student to be listed among the assessments.
    addBookingRow(c, ann, QStringLiteral("Tentative"));
    addAssessment(ann, addLevel(QStringLiteral("Starfish")), QDate(2025, 12, 3), 2, 0);
    frmViewClass *saved = open(c);
    // The date is shown day first: 3 December 2025 becomes 03/12/2025.
    EXPECT_EQ(row(saved->grdAssess, 1, 0, 3),
              QStringList({"Ann Lee", "03/12/2025", "Starfish", "Not Yet Competent"}));
    EXPECT_EQ(saved->grdAssess->cellAlignment(1, 2), int(ui::flexAlignCenterCenter));
    EXPECT_FALSE(saved->grdAssess->isHidden());
}

TEST_F(ViewClassWindowTest, AttendanceTabLoadsAndMarksThroughTheClassView)
{
    const qint32 c = fullClass();
    const qint32 ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 b = addBookingRow(c, ann, QStringLiteral("Confirmed"));
    frmViewClass *fresh = open(0, QStringLiteral("Add"));
    // The refresh button works in a new class too, but has no class to read and leaves the heading
    // alone.
    fresh->cmdRefA->click();
    EXPECT_EQ(fresh->agrd->rows(), 1) << "nothing without a ClassID";

    frmViewClass *v = open(c);
    v->cmdRefA->click();
    ASSERT_GT(v->agrd->rows(), 1);
    // The tag records that the grid has been read.
    EXPECT_EQ(ui::tag(v->agrd), QStringLiteral("Loaded"));
    EXPECT_EQ(v->agrd->textMatrix(1, 0), QStringLiteral("Ann Lee"));
    // Session 1 of the booking: one click marks it attended (a class charged by attendance).
    EXPECT_EQ(v->grd->textMatrix(1, 8), QString()) << "no ledger rows yet";
    // The click handler works on the current cell, so row and column are set before it is called.
    // Column 2 is the first session.
    v->agrd->setGridRow(1);
    v->agrd->setGridCol(2);
    v->agrd_Click();
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Attend WHERE BKID = %1").arg(b)).toString(),
              QStringLiteral("Attended"));
    // The enrolment grid is reloaded only when control returns to the event loop, so one turn must
    // pass before the new charge of one session can be seen.
    ovix::test::NextTurn();
    EXPECT_EQ(v->grd->textMatrix(1, 8), QStringLiteral("$125.00")) << "the student list reloaded";
    EXPECT_TRUE(script->shown().isEmpty()) << titles(*script).join(", ").toStdString();
}

TEST_F(ViewClassWindowTest, EnrolmentsInItsClassShowInEveryListOnTheNextTurn)
{
    const qint32 c = addClass(program);
    const qint32 other = addClass(program, QStringLiteral("Level 2"));
    addBookingRow(c, addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")),
                  QStringLiteral("Confirmed"));
    frmViewClass *v = open(c);
    frmViewClass *elsewhere = open(other);
    // Selecting the attendance tab, the fourth, is what makes its grid load. A window where this
    // has not happened has nothing to refresh.
    v->tabs->setCurrentIndex(3); // the attendance grid is read
    // One student takes 3 rows in this grid, so two rows are not students; with three taking part
    // the count becomes 5.
    ASSERT_EQ(v->agrd->rows(), 3);
    ASSERT_EQ(elsewhere->agrd->rows(), 1) << "never read";
    const struct
    {
        // The kind is used as the surname only. What makes the booking a waiting entry or a
        // catch-up is the waitList flag or a session other than 0.
        const char *kind;
        int waitList, session;
    } kinds[] = {{"enrolled", 0, 0}, {"waiting", 1, 0}, {"catch-up", 0, 2}};
    for (const auto &k : kinds) {
        imodEnrolments::EnrolmentRequest r;
        r.studentId = addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.kind));
        r.programId = program;
        r.classId = c;
        r.waitList = k.waitList;
        r.session = k.session;
        r.price = vb::Currency(100);
        r.override = -1;
        imodEnrolments::BookNow(r);
    }
    // The window learns of each booking but puts off its reload, so its grid still shows the old
    // rows here. One turn of the event loop then covers the three bookings.
    EXPECT_EQ(v->grd->rows(), 2) << "not while the enrolment runs";
    ovix::test::NextTurn();
    EXPECT_EQ(v->grd->rows(), 3);
    EXPECT_EQ(v->wgrd->rows(), 2);
    EXPECT_EQ(v->cgrd->rows(), 2);
    EXPECT_EQ(v->agrd->rows(), 5) << "both taking part, the catch-up included";
    // A heading and two students: only one of the three new bookings adds a row here.
    EXPECT_EQ(v->grdAssess->rows(), 3);
    // A window on another class must not change. Its attendance grid in particular must stay
    // unread and not be loaded by the news.
    for (ui::FlexGrid *g : {elsewhere->grd, elsewhere->wgrd, elsewhere->cgrd, elsewhere->agrd})
        EXPECT_EQ(g->rows(), 1) << g->objectName().toStdString();
    EXPECT_TRUE(script->shown().isEmpty()) << titles(*script).join(", ").toStdString();
}

TEST_F(ViewClassWindowTest, ClassGroupListTakesTheActiveGroupsInTheirOrder)
{
    // Each text holds the name and the inactive flag. The group marked 1 and the group without a
    // name must be left out of the list.
    for (const char *values : {"'Squad', 0", "'Old', 1", "'', 0", "'Adults', 0"})
        exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                            "(%1, 8)")
                 .arg(QString::fromLatin1(values)));
    frmViewClass *v = open(0, QString());
    QStringList groups;
    for (int i = 0; i < v->cboField[1]->count(); ++i)
        groups << v->cboField[1]->itemText(i);
    // Squad comes before Adults as inserted, so the list is not sorted by name.
    EXPECT_EQ(groups, QStringList({"Squad", "Adults"}));

    runSqlite("ALTER TABLE ClassGroups RENAME TO Groups2;");
    script->answer(ui::vbOK);
    // A second window is needed, because the groups are read while a window is opening and the
    // first one already has its list.
    open(0, QString());
    ASSERT_EQ(titles(*script), QStringList{"Error loading class groups"});
    EXPECT_EQ(script->shown()[0].icon, ui::vbCritical);
    EXPECT_TRUE(script->shown()[0].text.endsWith(
        QStringLiteral("\r\nOvix will continue loading the class details but you may see a "
                       "limited range of class groups.")));
}
