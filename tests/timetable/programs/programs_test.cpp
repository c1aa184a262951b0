/*
 * Drives the window frmPrograms, and in places programrules::SaveProgram directly, against the
 * fixture's database. A typical test opens the window, enters editing with cmdNew_Click or
 * cmdEdit_Click, changes controls and ends with cmdSave_Click or a command button; it then
 * compares the stored rows, the fields and the message boxes. Answers to boxes are queued before
 * the call that raises them, either on the fixture's script, whose list of shown boxes grows
 * through the test, or on a local DialogScript that starts empty for each case. The window is a
 * shared one, so in a loop a case meets what the case before left in it unless it was unloaded and
 * flushed.
 */
#include "timetable/fixture/timetablefixture.h"

#include "access/authorisation.h"
#include "core/dbtransaction.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "support/screenshot.h"
#include "timetable/programs/frmprograms.h"
#include "timetable/programs/programrules.h"
#include "timetable/programs/register.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

// Stands in for the payment plan window of the enrolments subsystem.
class FakePayPlan : public ui::Form
{
    Q_OBJECT
public:
    // The last test looks the window up under this object name and casts the result to
    // FakePayPlan, so the name must match the one it is registered under.
    FakePayPlan() { setObjectName(QStringLiteral("frmPayPlan")); }
    // Invokable by name through the meta-object, as the programs window cannot know this class. It
    // only records the id, so a test can tell which program was passed and how often.
    Q_INVOKABLE void LoadProgram(int intPID) { programs << intPID; }
    QList<int> programs;
};

namespace {

// Drops the time of day, so that a stored date compares with a plain QDate. A null column gives an
// invalid QDate, which equals none of the dates expected here.
QDate dateOf(const QVariant &v)
{
    return v.toDateTime().date();
}

} // namespace

class ProgramsTest : public TimetableTest
{
protected:
    void TearDown() override
    {
        // An empty factory replaces the one RegistrationAndPaymentPlan registers, so the fake
        // window does not reach the tests that run after it. This comes before the fixture takes
        // down its own state.
        shell::RegisterWindow(QStringLiteral("frmPayPlan"), {});
        TimetableTest::TearDown();
    }

    // May be called again for each case of a loop. A window that stayed open does not necessarily
    // list programs added since, which is why those loops call Load_Program_List before selecting.
    frmPrograms *open()
    {
        auto *w = ui::Forms::shared<frmPrograms>();
        w->showForm();
        return w;
    }
    // The name must match exactly one entry, so two programs of one name cannot be picked this
    // way; showProgram takes the id instead. The ASSERT leaves only this helper: after a failure
    // the calling test goes on with the selection it had.
    static void select(frmPrograms *w, const QString &name)
    {
        const auto found = w->lstUsers->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << qPrintable(name);
        w->lstUsers->setCurrentItem(found.first());
    }
    // Keeps the order of the list box, so comparing with a QStringList checks the sorting as well
    // as the contents.
    static QStringList listed(frmPrograms *w)
    {
        QStringList out;
        for (int i = 0; i < w->lstUsers->count(); ++i)
            out << w->lstUsers->item(i)->text();
        return out;
    }
    // Reads the stored row, not the window, so an expectation on it proves that a save wrote, or
    // did not write. The brackets keep a column name from being read as a keyword.
    QVariant column(qint32 programId, const char *name)
    {
        return value(QStringLiteral("SELECT [%1] FROM Programs WHERE ProgramID = %2")
                         .arg(QLatin1String(name))
                         .arg(programId));
    }
    QVariant classColumn(qint32 classId, const char *name)
    {
        return value(QStringLiteral("SELECT [%1] FROM Classes WHERE ClassID = %2")
                         .arg(QLatin1String(name))
                         .arg(classId));
    }
    // Makes every change of a class of that level fail from now on.
    void refuseClassUpdates(const char *level)
    {
        // The trigger stays for the rest of the test. ABORT undoes only the statement that hit it
        // and leaves an open transaction as it is, so changes made to other classes before it
        // disappear only if the calling code rolls back. The level is placed between quotes as it
        // is and must not contain one itself.
        runSqlite("CREATE TRIGGER refuse BEFORE UPDATE ON Classes WHEN OLD.Description = '" +
                  QByteArray(level) + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    // Covers the fixture's script only; boxes answered by a local DialogScript are read from that
    // object.
    QStringList titles() const
    {
        QStringList out;
        for (const ui::ShownDialog &d : script->shown())
            out << d.title;
        return out;
    }
};

TEST_F(ProgramsTest, ShowsNewEditsAndSavesPrograms)
{
    addIncomeAccount();
    addIncomeAccount(QStringLiteral("4-2000"));
    const qint32 autumn = addProgram(QStringLiteral("Autumn 2026"));
    // DefaultDay holds a position in the day box, not a name: '1' has to show as Mon/Wed below,
    // and choosing entry 2 for the new program is stored as "2".
    exec(QStringLiteral("UPDATE Programs SET DefaultDay = '1' WHERE ProgramID = %1").arg(autumn));
    // An old row without dates, prices or codes.
    exec(QStringLiteral("INSERT INTO Programs (Program, Inactive) VALUES ('Bare', 0)"));
    // The last argument makes this program inactive, so the list leaves it out until Check1 is
    // cleared further down.
    addProgram(QStringLiteral("Old"), QStringLiteral("Enrolment"), vb::Currency(50), 1);

    frmPrograms *w = open();
    EXPECT_EQ(listed(w), QStringList({"Autumn 2026", "Bare"}));
    EXPECT_EQ(w->txtField[0]->text(), QString::number(autumn)) << "the first program shows";
    EXPECT_EQ(w->txtField[1]->text(), "Autumn 2026");
    EXPECT_EQ(w->txtField[3]->text(), "$100.00");
    EXPECT_EQ(w->txtField[15]->text(), "$10.00");
    EXPECT_EQ(w->txtField[8]->text(), "10");
    EXPECT_EQ(w->cboField[10]->currentText(), "GST");
    EXPECT_EQ(w->cboField[11]->currentText(), "4-1000");
    EXPECT_EQ(w->cboField[6]->currentText(), "Mon/Wed");
    EXPECT_EQ(w->cboField[14]->currentText(), "Enrolment");
    EXPECT_EQ(w->dtStartDate->value().toDate(), QDate(2026, 2, 2));
    EXPECT_EQ(w->dtEndDate->value().toDate(), QDate(2026, 4, 10));
    EXPECT_EQ(w->dtFeesDue->value().toDate(), QDate(2026, 2, 23));
    // A program that is only shown is locked: nothing to save, names read-only, charge mode
    // disabled. The New and Edit commands are what open the fields.
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->txtField[1]->isReadOnly());
    EXPECT_FALSE(w->cboField[14]->isEnabled());
    ovix::test::saveScreenshot(w, QStringLiteral("frmPrograms-details"));
    w->tabs->setCurrentIndex(1);
    ovix::test::saveScreenshot(w, QStringLiteral("frmPrograms-defaults"));

    // Nothing of the program shown before stays in the fields.
    select(w, QStringLiteral("Bare"));
    EXPECT_EQ(w->txtField[1]->text(), "Bare");
    // Null columns must give empty boxes rather than zeros. A new program differs: it starts with
    // $0.00 and 0, as checked after cmdNew_Click.
    for (int index : {3, 8, 15})
        EXPECT_TRUE(w->txtField[index]->text().isEmpty()) << index;
    for (int index : {6, 10, 11, 14})
        EXPECT_EQ(w->cboField[index]->currentIndex(), -1) << index;
    for (ui::DatePicker *p : {w->dtStartDate, w->dtEndDate, w->dtFeesDue})
        EXPECT_TRUE(p->value().isNull()) << qPrintable(p->objectName());

    w->Check1->setChecked(false);
    EXPECT_EQ(listed(w), QStringList({"Autumn 2026", "Bare", "Old"}));

    // A new program.
    w->cmdNew_Click();
    EXPECT_TRUE(w->cmdSave->isEnabled());
    // The list is locked while editing, so another program cannot be selected over unsaved
    // entries; the save unlocks it again.
    EXPECT_FALSE(w->lstUsers->isEnabled());
    EXPECT_TRUE(w->txtField[0]->text().isEmpty());
    EXPECT_EQ(w->txtField[3]->text(), "$0.00");
    EXPECT_EQ(w->txtField[15]->text(), "$0.00");
    EXPECT_EQ(w->txtField[8]->text(), "0");
    // A new program starts with the full price open and the session price locked. Choosing
    // Attendance below turns this round, which is why ChargePerSession is expected as 1.
    EXPECT_FALSE(w->txtField[3]->isReadOnly());
    EXPECT_TRUE(w->txtField[15]->isReadOnly());
    w->txtField[1]->setText(QStringLiteral("Spring 2026"));
    w->txtField[8]->setText(QStringLiteral("8"));
    w->cboField[6]->setCurrentIndex(2);
    w->cboField[11]->setCurrentText(QStringLiteral("4-2000"));
    w->cboField[14]->setCurrentText(QStringLiteral("Attendance"));
    w->txtField[15]->setText(QStringLiteral("$30.00"));
    w->dtStartDate->setValue(QDate(2026, 9, 7));
    w->dtEndDate->setValue(QDate(2026, 11, 27));
    w->dtFeesDue->setValue(QDate(2026, 9, 21));
    w->chkInactive->setChecked(true);
    w->tabs->setCurrentIndex(0);
    ovix::test::saveScreenshot(w, QStringLiteral("frmPrograms-new-details"));
    w->tabs->setCurrentIndex(1);
    ovix::test::saveScreenshot(w, QStringLiteral("frmPrograms-new-defaults"));
    ASSERT_TRUE(w->cmdSave_Click());
    ASSERT_TRUE(script->shown().isEmpty());

    // The save puts the id of the new row into the first box; it is the only way the test learns
    // which row to read.
    const qint32 spring = w->txtField[0]->text().toInt();
    EXPECT_GT(spring, autumn);
    EXPECT_EQ(column(spring, "Program").toString(), "Spring 2026");
    EXPECT_EQ(column(spring, "Inactive").toInt(), 1);
    // Not 30 x 8 = 240: setting a text from code does not carry the session price over to the full
    // cost. That is the work of txtField_LostFocus.
    EXPECT_EQ(column(spring, "DefaultCost").value<vb::Currency>(), vb::Currency(0));
    EXPECT_EQ(dateOf(column(spring, "StartDate")), QDate(2026, 9, 7));
    EXPECT_EQ(column(spring, "DefaultDay").toString(), "2") << "a position, not a name";
    EXPECT_EQ(dateOf(column(spring, "EndDate")), QDate(2026, 11, 27));
    EXPECT_EQ(column(spring, "Sessions").toInt(), 8);
    EXPECT_EQ(column(spring, "AssessGen").toInt(), 0);
    EXPECT_EQ(column(spring, "TaxCode").toString(), "GST");
    EXPECT_EQ(column(spring, "RevenueAccount").toString(), "4-2000");
    EXPECT_EQ(column(spring, "AssumeAttendance").toString(), "Attended");
    EXPECT_EQ(column(spring, "AssessFinalise").toInt(), 0);
    EXPECT_EQ(column(spring, "AttendChargeOn").toString(), "Attendance");
    EXPECT_EQ(column(spring, "PricePerSession").value<vb::Currency>(), vb::Currency(30));
    EXPECT_EQ(column(spring, "ChargePerSession").toInt(), 1);
    EXPECT_EQ(dateOf(column(spring, "AmountOverdue")), QDate(2026, 9, 21));
    // The window has no field for DefaultMax. A new program therefore gets null, and an edit has
    // to leave the stored 10 as it is, which is checked at the end.
    EXPECT_TRUE(column(spring, "DefaultMax").isNull());
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->lstUsers->isEnabled());
    // After a new program is saved the list is filled again with no entry selected, though the
    // program is in it. It shows despite being inactive because Check1 is still off.
    EXPECT_EQ(w->lstUsers->currentRow(), -1);
    EXPECT_TRUE(listed(w).contains(QStringLiteral("Spring 2026")));

    // Editing the program shown changes its row and leaves DefaultMax alone.
    select(w, QStringLiteral("Autumn 2026"));
    w->cmdEdit_Click();
    EXPECT_FALSE(w->chkPSession->isEnabled()) << "only an Attendance program may change it";
    w->tabs->setCurrentIndex(0);
    ovix::test::saveScreenshot(w, QStringLiteral("frmPrograms-edit-details"));
    w->tabs->setCurrentIndex(1);
    ovix::test::saveScreenshot(w, QStringLiteral("frmPrograms-edit-defaults"));
    w->txtField[1]->setText(QStringLiteral("Autumn Term"));
    // The currency sign and the thousands separator are part of what a user may type: the text is
    // stored as 1234.5.
    w->txtField[3]->setText(QStringLiteral("$1,234.50"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(w->txtField[0]->text(), QString::number(autumn));
    EXPECT_EQ(column(autumn, "Program").toString(), "Autumn Term");
    EXPECT_EQ(column(autumn, "DefaultCost").value<vb::Currency>(), vb::Currency(1234.5));
    EXPECT_EQ(column(autumn, "DefaultDay").toString(), "1");
    EXPECT_EQ(column(autumn, "DefaultMax").toInt(), 10);
    // Autumn, Bare, Old and Spring: the edit changed its row and added none.
    EXPECT_EQ(count(QStringLiteral("SELECT ProgramID FROM Programs")), 4);
}

TEST_F(ProgramsTest, RefusedOrFailedSaveKeepsEditing)
{
    // Without an income account cmdNew_Click would close the window instead of starting a new
    // program, so tests that create one add the account first.
    addIncomeAccount();
    // Each case breaks one rule and keeps the other entries valid, so the message shown tells
    // which check refused it. 1e400 is beyond the range of a double and 1e10 beyond a 32-bit
    // integer, yet both read as numbers in form.
    const struct
    {
        const char *name;
        const char *sessions;
        const char *fullCost;
        const char *title;
        const char *text;
    } cases[] = {
        {"", "10", "$1.00", "Oops!", "You must enter a program name"},
        {"   ", "10", "$1.00", "Oops!", "You must enter a program name"}, // no name in a list
        {"O'Brien Term", "10", "$1.00", "Oops!",
         "You cannot have a ' character in the Program name. Please correct this."},
        {"Term", "", "$1.00", "Oops!", "You must enter the number of sessions"},
        {"Term", "abc", "$1.00", "Oops!",
         "The number of sessions you have entered is not a number. Please correct this!"},
        // Numbers the columns cannot take get their message before anything is written.
        {"Term", "1e400", "$1.00", "Oops!",
         "The number of sessions you have entered is not a number. Please correct this!"},
        {"Term", "1e10", "$1.00", "Oops!",
         "The number of sessions you have entered is not a number. Please correct this!"},
        {"Term", "10", "ten dollars", "Oops!",
         "Please enter a proper number for the cost for the full program."},
        {"Term", "10", "1e400", "Oops!",
         "Please enter a proper number for the cost for the full program."},
        {"Term", "10", "12;3", "Oops!",
         "Please enter a proper number for the cost for the full program."},
        // An amount the file would keep as another one.
        {"Term", "10", "922337203685477", "Oops!",
         "Please enter a proper number for the cost for the full program."},
        // Fewer than no weeks, or a price below nothing, would credit the students charged it.
        {"Term", "-3", "$1.00", "Oops!",
         "The number of sessions cannot be less than 0. Please correct this!"},
        {"Term", "10", "-$50.00", "Oops!",
         "Please enter a proper number for the cost for the full program."},
    };
    frmPrograms *w = open();
    w->cmdNew_Click();
    // All cases run in one editing session. A refusal must therefore leave the window as it was:
    // still editing, still a new program, and with the typed name in its box.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        w->txtField[1]->setText(QString::fromUtf8(c.name));
        w->txtField[8]->setText(QString::fromUtf8(c.sessions));
        w->txtField[3]->setText(QString::fromUtf8(c.fullCost));
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().title, c.title);
        EXPECT_EQ(script->shown().last().text, c.text);
        EXPECT_TRUE(w->cmdSave->isEnabled());
        EXPECT_TRUE(w->boolNewProgram);
        EXPECT_EQ(w->txtField[1]->text(), QString::fromUtf8(c.name));
    }
    // Thirteen refusals in a row, and no row written by any of them.
    EXPECT_EQ(count(QStringLiteral("SELECT ProgramID FROM Programs")), 0);
    w->txtField[3]->setText(QStringLiteral("0"));
    EXPECT_TRUE(w->cmdSave_Click()) << "0 sessions are accepted";
}

// A program whose end date lies before its start date is refused, the dates kept for a retry;
// a program of one day, or one without dates, is saved.
TEST_F(ProgramsTest, AnEndDateBeforeTheStartDateIsRefused)
{
    addIncomeAccount();
    frmPrograms *w = open();
    w->cmdNew_Click();
    w->txtField[1]->setText(QStringLiteral("Spring 2026"));
    w->txtField[8]->setText(QStringLiteral("8"));
    w->dtStartDate->setValue(QDate(2026, 9, 7));
    // One day before the start is the nearest refused date; the same day, tried next, is accepted,
    // so only an earlier end date is turned down.
    w->dtEndDate->setValue(QDate(2026, 9, 6));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    ASSERT_FALSE(script->shown().isEmpty());
    EXPECT_EQ(script->shown().last().title, "Oops!");
    EXPECT_EQ(script->shown().last().text, "The end date must not be before the start date.");
    EXPECT_TRUE(w->cmdSave->isEnabled());
    // The refused date stays in the picker, so the user corrects it instead of entering everything
    // again.
    EXPECT_EQ(w->dtEndDate->value().toDate(), QDate(2026, 9, 6));
    EXPECT_EQ(count(QStringLiteral("SELECT ProgramID FROM Programs")), 0);

    w->dtEndDate->setValue(QDate(2026, 9, 7));
    ASSERT_TRUE(w->cmdSave_Click()) << "a program of one day";
    w->cmdNew_Click();
    w->txtField[1]->setText(QStringLiteral("Open Ended"));
    w->txtField[8]->setText(QStringLiteral("8"));
    w->dtStartDate->setValue(QDate(2026, 9, 7));
    // An empty QVariant clears the picker. With one of the two dates missing there is nothing to
    // compare, and the check must let the program through.
    w->dtEndDate->setValue(QVariant());
    ASSERT_TRUE(w->cmdSave_Click()) << "a program without an end date";
    EXPECT_EQ(count(QStringLiteral("SELECT ProgramID FROM Programs")), 2);
}

// A fees-due date typed into its picker is saved as typed; one that is not a date is told when
// the picker is left, and the date shown before it is what a save writes.
TEST_F(ProgramsTest, ATypedFeesDueDateIsSavedAsTypedOrRefused)
{
    addIncomeAccount();
    // For 31-Feb the expected date is the 14 December set in the picker before typing; for 15-Mar
    // it is the typed one. The field told says whether leaving the picker raises a box.
    const struct
    {
        const char *name;
        const char *typed;
        bool told;
        QDate saved;
    } cases[] = {
        {"Winter 2027", "31-Feb-2027", true, QDate(2026, 12, 14)},
        {"Spring 2027", "15-Mar-2027", false, QDate(2027, 3, 15)},
    };
    frmPrograms *w = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        w->cmdNew_Click();
        w->txtField[1]->setText(QString::fromUtf8(c.name));
        w->txtField[8]->setText(QStringLiteral("8"));
        // Locale and format are fixed here so that "Mar" and "Feb" are read as months whatever the
        // regional settings of the machine are.
        w->dtFeesDue->dateEdit()->setLocale(QLocale(QLocale::English, QLocale::Australia));
        w->dtFeesDue->setCustomFormat(QStringLiteral("dd-MMM-yyyy"));
        w->dtFeesDue->setValue(QDate(2026, 12, 14));
        w->tabs->setCurrentIndex(0);
        // A widget gets keyboard focus, and later the event of losing it, only in an active
        // window. Both waits are needed because activation and focus arrive through the event
        // loop.
        w->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
        w->dtFeesDue->dateEdit()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->dtFeesDue->dateEdit()->hasFocus(); }));
        // The script keeps the boxes of earlier cases, so each case counts from what was there
        // before it.
        const qsizetype boxes = script->shown().size();
        if (c.told)
            script->answer(ui::vbOK);
        QTest::keyClicks(w->dtFeesDue->dateEdit(), QString::fromUtf8(c.typed));
        // Moving the focus away is what makes the picker take or refuse the typed text. A refusal
        // shows its box inside this call, so the answer had to be queued above.
        w->txtField[1]->setFocus();
        ASSERT_EQ(script->shown().size(), boxes + (c.told ? 1 : 0));
        ASSERT_TRUE(w->cmdSave_Click());
        // The id is read after the save, when the box holds that of the row just added.
        EXPECT_EQ(dateOf(column(vb::CLng(w->txtField[0]->text()), "AmountOverdue")), c.saved);
    }
}

// Programs are found by name (certificates, tick sheets, the default program), so a
// name leads to one program; a file holding two of one name from before stays editable.
TEST_F(ProgramsTest, ANameAnotherProgramCarriesIsRefused)
{
    addIncomeAccount();
    const qint32 autumn = addProgram(QStringLiteral("Autumn 2026"));
    const qint32 winter = addProgram(QStringLiteral("Winter 2026"));
    const qint32 spring = addProgram(QStringLiteral("Spring"));
    // Two programs of one name, put into the file past the window's check, stand for older data.
    // One of them is edited below without changing its name.
    const qint32 springAgain = addProgram(QStringLiteral("Spring"));
    const QString taken = QStringLiteral(
        "There is already a program called \"%1\". Please enter another name for this program.");
    // The order matters: the second case adds Summer 2026, which the direct calls of SaveProgram
    // after the loop run into. Letter case does not distinguish names, so "AUTUMN 2026" collides
    // with Autumn 2026, except for that program itself.
    const struct
    {
        qint32 program; // 0: a new one
        const char *name;
        bool saved;
    } cases[] = {
        {0, "AUTUMN 2026", false},
        {0, "Summer 2026", true},
        {winter, "autumn 2026", false},
        {winter, "Spring", false},
        {autumn, "Autumn 2026", true},
        {autumn, "AUTUMN 2026", true}, // its own name in other letters
        {springAgain, "Spring", true}, // kept as stored
    };
    frmPrograms *w = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = count(QStringLiteral("SELECT ProgramID FROM Programs"));
        const int boxes = script->shown().size();
        // The name before the attempt, since a refused edit has to leave exactly this in the row.
        // A new program has no row yet and is checked by the count alone.
        const QString stored = c.program ? column(c.program, "Program").toString() : QString();
        if (c.program) {
            // Selected by id, as the list shows two entries called Spring. A refused case leaves
            // the window in editing, so this or cmdNew_Click also starts the next case over it.
            w->showProgram(c.program);
            w->cmdEdit_Click();
        } else {
            w->cmdNew_Click();
        }
        w->txtField[1]->setText(QString::fromUtf8(c.name));
        w->txtField[8]->setText(QStringLiteral("10"));
        if (!c.saved)
            script->answer(ui::vbOK);
        EXPECT_EQ(w->cmdSave_Click(), c.saved);
        if (c.saved) {
            EXPECT_EQ(script->shown().size(), boxes);
            if (c.program)
                EXPECT_EQ(column(c.program, "Program").toString(), QString::fromUtf8(c.name));
            // A new program adds one row; an edit changes its row and leaves the count as it was.
            EXPECT_EQ(count(QStringLiteral("SELECT ProgramID FROM Programs")),
                      before + (c.program ? 0 : 1));
        } else {
            ASSERT_EQ(script->shown().size(), boxes + 1);
            EXPECT_EQ(script->shown().last().title, "Oops!");
            EXPECT_EQ(script->shown().last().text, taken.arg(QString::fromUtf8(c.name)));
            EXPECT_TRUE(w->cmdSave->isEnabled()) << "still editing";
            if (c.program)
                EXPECT_EQ(column(c.program, "Program").toString(), stored);
            EXPECT_EQ(count(QStringLiteral("SELECT ProgramID FROM Programs")), before);
        }
    }
    // Saving its namesake must not have touched the first Spring.
    EXPECT_EQ(column(spring, "Program").toString(), "Spring");
    // The write itself refuses it too, as a program named meanwhile on another workstation
    // would be after the window's check: nothing written, no transaction left open.
    for (const std::optional<qint32> program : {std::optional<qint32>(), std::optional(winter)}) {
        const int before = count(QStringLiteral("SELECT ProgramID FROM Programs"));
        // Filling the entries by hand goes past the window and its own check, so the refusal can
        // only come from SaveProgram. "summer 2026" meets the Summer 2026 saved in the loop, again
        // in other letters.
        programrules::ProgramEntries entries;
        entries.name = QStringLiteral("summer 2026");
        entries.fullCost = QStringLiteral("100");
        entries.costPerSession = QStringLiteral("10");
        entries.sessions = QStringLiteral("10");
        try {
            programrules::SaveProgram(entries, program);
            // Reached only if the save returns. An exception of another type is not caught here
            // and would fail the test as well.
            ADD_FAILURE() << "saved under a name another program carries";
        } catch (const programrules::ProgramNameTaken &refused) {
            EXPECT_EQ(refused.text, taken.arg(QStringLiteral("summer 2026")));
        }
        // The exception must not leave the transaction open, or later writes would join it and be
        // lost or kept together with it.
        EXPECT_FALSE(Global::DbTransaction::isOpen());
        EXPECT_EQ(count(QStringLiteral("SELECT ProgramID FROM Programs")), before);
        EXPECT_EQ(column(winter, "Program").toString(), "Winter 2026");
    }
}

// A tax code or revenue account chosen and deleted on another workstation before the save is
// refused by name, nothing written, what was typed kept; the ones the program holds are not
// read again.
TEST_F(ProgramsTest, ATaxCodeOrAccountDeletedBeforeTheSaveIsRefused)
{
    addIncomeAccount();
    addIncomeAccount(QStringLiteral("4-2000"));
    exec(QStringLiteral("INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES "
                        "('KID', 'Children', 5)"));
    const qint32 p = addProgram(QStringLiteral("Autumn 2026"));
    // box is the index in cboField, column the field of Programs that belongs to it. The two cases
    // differ only in these, in the deleted row and in the word used for it in the message.
    const struct
    {
        const char *kind;
        int box;
        const char *chosen;
        const char *gone; // the other workstation's statement
        const char *column;
    } cases[] = {
        {"tax code", 10, "KID", "DELETE FROM TaxCode WHERE TaxCode = 'KID'", "TaxCode"},
        {"revenue account", 11, "4-2000", "DELETE FROM Accounts WHERE AccountNo = '4-2000'",
         "RevenueAccount"},
    };
    frmPrograms *w = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const QVariant before = column(p, c.column);
        // Showing the program again puts its stored choices back. Without this the second case
        // would still hold the deleted KID from the first, and the save would have a missing tax
        // code as well as a missing account.
        w->showProgram(p);
        w->cmdEdit_Click();
        w->txtField[1]->setText(QStringLiteral("Autumn Term"));
        QComboBox *box = w->cboField[c.box];
        box->setCurrentIndex(box->findText(QString::fromLatin1(c.chosen)));
        // findText gives -1 for an entry that is not there, which would clear the box; this stops
        // the case before it tests an empty choice by mistake.
        ASSERT_EQ(box->currentText(), QString::fromLatin1(c.chosen));
        // Deleted after it was chosen, so the box still offers a code that the file no longer has.
        // The save has to look it up again to notice.
        execElsewhere(QString::fromLatin1(c.gone));
        const int boxes = script->shown().size();
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        ASSERT_EQ(script->shown().size(), boxes + 1);
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("The %1 \"%2\" was deleted on another workstation, so nothing "
                                 "was saved. Choose the program's %1 again; what you typed is "
                                 "still in the window.")
                      .arg(QString::fromLatin1(c.kind), QString::fromLatin1(c.chosen)));
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Changed on Another Workstation"));
        EXPECT_EQ(column(p, c.column), before);
        // The new name was valid, but it is not written either: the save goes through as a whole
        // or not at all.
        EXPECT_EQ(column(p, "Program").toString(), QStringLiteral("Autumn 2026"));
        EXPECT_FALSE(Global::DbTransaction::isOpen());
        EXPECT_TRUE(w->cmdSave->isEnabled()) << "still editing";
        EXPECT_EQ(w->txtField[1]->text(), QStringLiteral("Autumn Term"));
    }
    script->answer(ui::vbNo); // closing while editing: the changes are not saved
    EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu));
    // A program holding a code no longer in the file still saves its other changes.
    exec(QStringLiteral("UPDATE Programs SET TaxCode = 'OLD' WHERE ProgramID = %1").arg(p));
    programrules::ProgramEntries entries;
    entries.name = QStringLiteral("Autumn Term");
    entries.fullCost = QStringLiteral("100");
    entries.costPerSession = QStringLiteral("10");
    entries.sessions = QStringLiteral("10");
    // The same code as in the row. As it is not a new choice it is not looked up, so the name can
    // be changed although OLD is not in TaxCode.
    entries.taxCode = QStringLiteral("OLD");
    entries.revenueAccount = QStringLiteral("4-1000");
    EXPECT_EQ(programrules::SaveProgram(entries, p), p);
    EXPECT_EQ(column(p, "Program").toString(), QStringLiteral("Autumn Term"));
}

TEST_F(ProgramsTest, NewWithoutIncomeAccountClosesTheWindow)
{
    addProgram(QStringLiteral("Autumn"));
    frmPrograms *w = open();
    script->answer(ui::vbOK);
    // The command closes the window after the box is answered. w must not be used from here on, so
    // the check below looks for the window by name.
    w->cmdNew_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Oops");
    EXPECT_EQ(script->shown()[0].text,
              "There are no income accounts. You must create an income-type account before you "
              "can create programs. The programs window will now close.");
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmPrograms")), nullptr);
}

TEST_F(ProgramsTest, ChargeModeDecidesWhichAmountIsOpen)
{
    addIncomeAccount();
    addProgram(QStringLiteral("Autumn"));
    // perSession is the state the mode gives the check box, amountsShown whether the two price
    // boxes apply at all. In a payment plan neither does: a label and the payment plan button take
    // their place.
    const struct
    {
        const char *mode;
        bool perSession;
        bool amountsShown;
    } cases[] = {
        {"Attendance", true, true},
        {"Enrolment", false, true},
        {"Payment Plan", false, false},
        {"Enrolment (discount absence)", false, true},
    };
    frmPrograms *w = open();
    w->cmdEdit_Click();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        w->cboField[14]->setCurrentText(QString::fromUtf8(c.mode));
        EXPECT_EQ(w->chkPSession->isChecked(), c.perSession);
        // Choosing a mode sets this box and locks it, even for Attendance. It opens only when Edit
        // is started on a program already in that mode, as shown after the loop.
        EXPECT_FALSE(w->chkPSession->isEnabled());
        // isHidden tells whether a control was hidden itself. isVisible would also be false for a
        // control on a tab that is not in front.
        EXPECT_EQ(w->txtField[15]->isHidden(), !c.amountsShown);
        EXPECT_EQ(w->txtField[3]->isHidden(), !c.amountsShown);
        EXPECT_EQ(w->lblNotApplicable[0]->isHidden(), c.amountsShown);
        EXPECT_EQ(w->cmdPaymentPlan->isHidden(), c.amountsShown);
        EXPECT_EQ(w->cmdFixPrice->isEnabled(), c.amountsShown);
        if (c.amountsShown) {
            // Just one of the two prices can be typed; the other is derived from it. Attendance
            // opens the session price, the enrolment modes the full cost.
            EXPECT_EQ(w->txtField[15]->isReadOnly(), !c.perSession);
            EXPECT_EQ(w->txtField[3]->isReadOnly(), c.perSession);
        }
    }
    ASSERT_TRUE(w->cmdSave_Click());
    w->cboField[14]->setCurrentText(QStringLiteral("Attendance")); // as a stored mode shows
    w->cmdEdit_Click();
    EXPECT_TRUE(w->chkPSession->isEnabled()) << "Edit of an Attendance program";
    // Clearing the box swaps the two prices: the full cost opens and the session price is locked,
    // though the mode is still Attendance.
    w->chkPSession->setChecked(false);
    EXPECT_FALSE(w->txtField[3]->isReadOnly());
    EXPECT_TRUE(w->txtField[15]->isReadOnly());
    ASSERT_TRUE(w->cmdSave_Click());
}

TEST_F(ProgramsTest, LeavingAChangedBoxRecalculatesTheOtherAmount)
{
    addIncomeAccount();
    addProgram(QStringLiteral("Autumn"));
    // The price that is open leads. Full cost leading: 100 / 10 = 10.00 and 100 / 4 = 25.00.
    // Session price leading: 12.5 x 8 = 100.00 and 12.5 x 4 = 50.00. With 0 sessions nothing is
    // divided and both prices are only formatted, and a text that is no amount leaves both boxes
    // as they are.
    const struct
    {
        const char *what;
        bool perSession;
        int box; // the box that is left
        const char *full, *each, *sessions;
        const char *wantFull, *wantEach;
    } cases[] = {
        {"full cost shared", false, 3, "100", "5", "10", "$100.00", "$10.00"},
        {"no sessions: only formatted", false, 3, "100", "5", "0", "$100.00", "$5.00"},
        {"session price times sessions", true, 15, "$0", "12.5", "8", "$100.00", "$12.50"},
        {"sessions share the full cost", false, 8, "$100.00", "$0.00", "4", "$100.00", "$25.00"},
        {"sessions times the session price", true, 8, "$0.00", "$12.50", "4", "$50.00", "$12.50"},
        {"text that is no amount", false, 3, "lots", "$5.00", "4", "lots", "$5.00"},
    };
    frmPrograms *w = open();
    w->cmdEdit_Click();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The mode sets the per-session box, which decides which of the two prices is calculated
        // from the other.
        w->cboField[14]->setCurrentText(
            QString::fromLatin1(c.perSession ? "Attendance" : "Enrolment"));
        w->txtField[3]->setText(QString::fromLatin1(c.full));
        w->txtField[15]->setText(QString::fromLatin1(c.each));
        w->txtField[8]->setText(QString::fromLatin1(c.sessions));
        // Only the box being left is marked as changed, and the marks are set after the texts, so
        // that filling the other boxes does not count as a change by the user.
        for (int index : {3, 8, 15})
            ui::setTag(w->txtField[index], index == c.box ? "Changed" : "");
        w->txtField_LostFocus(c.box);
        EXPECT_EQ(w->txtField[3]->text(), c.wantFull);
        EXPECT_EQ(w->txtField[15]->text(), c.wantEach);
    }

    // A box left without a change, and a locked box whose text the window set,
    // recalculate nothing: $10.00 over 3 sessions stays $10.00, not 3 x $3.33.
    w->cboField[14]->setCurrentText(QStringLiteral("Enrolment"));
    w->txtField[8]->setText(QStringLiteral("3"));
    w->txtField[3]->setText(QStringLiteral("$10.00"));
    // The first call shares 10 over 3 sessions and uses up the mark of the change, so the second
    // has nothing to do. Working back from the rounded price would give 9.99 and lose a cent.
    w->txtField_LostFocus(3);
    EXPECT_EQ(w->txtField[15]->text(), "$3.33");
    w->txtField_LostFocus(3);
    w->txtField_LostFocus(15);
    EXPECT_EQ(w->txtField[3]->text(), "$10.00");
    w->txtField[1]->setText(QStringLiteral("Autumn"));
    ASSERT_TRUE(w->cmdSave_Click());
}

TEST_F(ProgramsTest, DeleteAsksAccordingToClassesAndBookings)
{
    // answers are given in the order of titles, the boxes expected. requested tells whether the
    // confirmation window opens. Without classes it opens at once; with them a first question
    // comes, then one whose wording depends on whether there are bookings. Refusing the last
    // question with bookings also brings a closing notice.
    const struct
    {
        const char *what;
        int classes;
        bool bookings;
        QList<int> answers;
        QStringList titles;
        bool requested;
    } cases[] = {
        {"no classes", 0, false, {}, {}, true},
        {"classes, no bookings",
         2,
         false,
         {ui::vbYes, ui::vbYes},
         {"A very important question", "Confirm Delete"},
         true},
        {"classes, no bookings, No",
         2,
         false,
         {ui::vbYes, ui::vbNo},
         {"A very important question", "Confirm Delete"},
         false},
        {"first question No", 2, true, {ui::vbNo}, {"A very important question"}, false},
        {"bookings",
         1,
         true,
         {ui::vbYes, ui::vbYes},
         {"A very important question", "Are You Really Sure?"},
         true},
        {"bookings, No",
         1,
         true,
         {ui::vbYes, ui::vbNo, ui::vbOK},
         {"A very important question", "Are You Really Sure?", "Oops!"},
         false},
    };
    const qint32 student = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint32 id = addProgram(QString::fromLatin1(c.what));
        for (int i = 0; i < c.classes; ++i) {
            const qint32 cls = addClass(id);
            if (c.bookings)
                addBooking(cls, student, QStringLiteral("Waiting")); // every status counts
        }
        frmPrograms *w = open();
        // The window may still be open from the case before, so the list is filled again to
        // include the program just added.
        w->Load_Program_List();
        select(w, QString::fromLatin1(c.what));
        // A script of its own for each case, so that shown() starts empty and the positions 0 and
        // 1 below belong to this case.
        ui::DialogScript answers;
        for (int a : c.answers)
            answers.answer(a);
        w->cmdDelete_Click();
        QStringList shown;
        for (const ui::ShownDialog &d : answers.shown())
            shown << d.title;
        // Stops here when the boxes differ, because the checks that follow index into the shown
        // list.
        ASSERT_EQ(shown, c.titles);
        if (c.classes > 0) {
            EXPECT_EQ(answers.shown()[0].text,
                      QStringLiteral("This program is linked to %1 classes in Ovix. Are you sure "
                                     "you want to delete this program AND the linked classes?")
                          .arg(c.classes));
        }
        if (shown.contains(QStringLiteral("Are You Really Sure?"))) {
            // Reached only in the cases with one class and one booking, hence the 1. That booking
            // is Waiting, which shows that places not confirmed are counted too.
            EXPECT_TRUE(answers.shown()[1].text.startsWith(
                "There are 1 enrolments for this program.\r\n\r\nIf you delete"));
        }
        if (shown.contains(QStringLiteral("Oops!"))) {
            EXPECT_EQ(answers.shown().last().text, "The program was not be deleted.");
        }
        // The command does not delete. It opens this window and hands over the reason and the
        // program's id in text fields; the row must still be there afterwards.
        auto *confirm =
            static_cast<frmConfirmDelete *>(ui::Forms::find(QStringLiteral("frmConfirmDelete")));
        ASSERT_EQ(confirm != nullptr, c.requested);
        if (confirm) {
            EXPECT_EQ(confirm->txtReason->text(), "Delete Program");
            EXPECT_EQ(confirm->txtInfoLine->text(), QString::number(id));
            EXPECT_EQ(confirm->txtUserID->text(), "i");
            // Closed and flushed so that the next case, which may expect no confirmation window,
            // does not find this one.
            confirm->unload();
            flush();
        }
        EXPECT_EQ(
            count(QStringLiteral("SELECT ProgramID FROM Programs WHERE ProgramID = %1").arg(id)), 1)
            << "nothing is deleted before the confirmation";
    }
}

TEST_F(ProgramsTest, FixAllDatesFollowsEachClassPattern)
{
    // A pattern that runs on no day of the week. No first or last day can be found for such a
    // class.
    exec(QStringLiteral("INSERT INTO Days (DayName, RunMon, RunTue, RunWed, RunThu, RunFri, "
                        "RunSat, RunSun, Sequence) VALUES ('Holiday', 0, 0, 0, 0, 0, 0, 0, 11)"));
    const qint32 id = addProgram(QStringLiteral("Autumn"));
    // From Tuesday 3 February to Friday 10 April.
    exec(QStringLiteral("UPDATE Programs SET StartDate = #2026-02-03# WHERE ProgramID = %1")
             .arg(id));
    const qint32 monWed = addClass(id, QStringLiteral("Level 1"), QStringLiteral("Mon/Wed"));
    const qint32 other = addClass(id, QStringLiteral("Level 2"), QStringLiteral("Other"));
    const qint32 holiday = addClass(id, QStringLiteral("Level 3"), QStringLiteral("Holiday"));
    const qint32 elsewhere = addClass(addProgram(QStringLiteral("Winter")));

    frmPrograms *w = open();
    select(w, QStringLiteral("Autumn"));
    // The pickers' dates count for "Other", saved or not.
    w->dtStartDate->setValue(QDate(2026, 2, 5));
    // Different from the stored dates on purpose: a class with a day pattern must follow the
    // stored dates, one with the pattern Other takes these two as they are.
    w->dtEndDate->setValue(QDate(2026, 3, 20));
    script->answer(ui::vbOK);
    w->cmdFixAllDates_Click();
    ASSERT_EQ(script->shown().size(), 1);
    // The class without running days counts as updated too, since its dates are written as the
    // zero date.
    EXPECT_EQ(script->shown()[0].text, "3 classes were updated.");
    EXPECT_EQ(script->shown()[0].title, "Success!");

    // Mon/Wed begins on Monday 9 February and ends on Wednesday 8 April, the last one before the
    // stored end of 10 April, not before the picker's 20 March. The class of Winter keeps the
    // dates addClass gave it.
    const struct
    {
        qint32 cls;
        QDate start, end;
    } expected[] = {
        {monWed, QDate(2026, 2, 9), QDate(2026, 4, 8)},
        {other, QDate(2026, 2, 5), QDate(2026, 3, 20)},
        {holiday, vb::zeroDate().date(), vb::zeroDate().date()},
        {elsewhere, QDate(2026, 2, 2), QDate(2026, 4, 6)},
    };
    for (const auto &e : expected) {
        EXPECT_EQ(dateOf(classColumn(e.cls, "StartDate")), e.start) << e.cls;
        EXPECT_EQ(dateOf(classColumn(e.cls, "EndDate")), e.end) << e.cls;
    }

    // A class that cannot be changed: none is, and no success is reported.
    exec(
        QStringLiteral("UPDATE Classes SET StartDate = #2026-01-01# WHERE ProgramID = %1").arg(id));
    // Only Level 1 refuses the change, yet all three classes must keep 1 January. That holds only
    // if the updates of the program are undone together.
    refuseClassUpdates("Level 1");
    script->answer(ui::vbOK);
    w->cmdFixAllDates_Click();
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[1].title, "Oops!");
    EXPECT_TRUE(script->shown()[1].text.startsWith("Error #"))
        << qPrintable(script->shown()[1].text);
    EXPECT_EQ(count(QStringLiteral("SELECT ClassID FROM Classes WHERE StartDate = #2026-01-01#")),
              3);
}

TEST_F(ProgramsTest, ResetClassPricesPassesTheProgramPrice)
{
    addIncomeAccount();
    const qint32 student = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // The class starts at 100 and the student has been charged 100, so charge is the difference
    // that the new price adds. 12 x 10 Mondays comes to the same 120 as the full price.
    const struct
    {
        const char *what;
        bool perSession;
        vb::Currency cost;   // the class's cost afterwards
        int basis;           // and its ChargePerSession
        vb::Currency charge; // the enrolled student's charge
    } cases[] = {
        // Full price $120 for a $100 class: 20 more.
        {"full price, flag 0", false, vb::Currency(120), 0, vb::Currency(20)},
        // $12 a session for ten Monday sessions: $120 for the program, 20 more; the
        // class is then priced per session.
        {"session price, flag 1", true, vb::Currency(12), 1, vb::Currency(20)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint32 id = addProgram(QString::fromLatin1(c.what));
        const qint32 cls = addClass(id);
        const qint32 booking = addBooking(cls, student);
        chargeEnrolment(booking, 100);
        frmPrograms *w = open();
        w->Load_Program_List();
        select(w, QString::fromLatin1(c.what));
        // Typed without starting an edit: the command takes the prices and the check box as they
        // stand in the window, not those of the stored program.
        w->txtField[3]->setText(QStringLiteral("$120.00"));
        w->txtField[15]->setText(QStringLiteral("$12.00"));
        w->chkPSession->setChecked(c.perSession);
        ui::DialogScript answers;
        // Yes is for the question, OK for the report of success.
        answers.answer(ui::vbYes).answer(ui::vbOK);
        w->cmdFixPrice_Click();
        ASSERT_EQ(answers.shown().size(), 2);
        EXPECT_EQ(answers.shown()[0].text,
                  "This will reset the price of ALL classes in this program to the default price "
                  "of $120.00 for the program ($12.00 per session). \r\n\r\nAre you sure you want "
                  "to do this?");
        EXPECT_EQ(answers.shown()[1].text, "Price change successful.");
        EXPECT_EQ(classColumn(cls, "Cost").value<vb::Currency>(), c.cost);
        EXPECT_EQ(classColumn(cls, "ChargePerSession").toInt(), c.basis);
        // All charges of the booking less the 100 posted before the command, so what is left was
        // added by the re-pricing.
        EXPECT_EQ(
            value(QStringLiteral("SELECT Sum(ChargeAmount) FROM Payments WHERE BookingID = %1")
                      .arg(booking))
                    .value<vb::Currency>() -
                vb::Currency(100),
            c.charge);
    }
}

TEST_F(ProgramsTest, ResetClassPricesRefusals)
{
    const qint32 id = addProgram(QStringLiteral("Autumn"));
    const qint32 cls =
        addClass(id, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30, vb::Currency(80));
    frmPrograms *w = open();

    // A text that is no amount is refused before the question, so one OK is the only answer
    // needed.
    w->txtField[3]->setText(QStringLiteral("lots"));
    script->answer(ui::vbOK);
    w->cmdFixPrice_Click();
    EXPECT_EQ(titles(), QStringList({"Invalid value"}));

    w->txtField[3]->setText(QStringLiteral("$100.00"));
    w->cboField[14]->setCurrentText(QStringLiteral("Payment Plan"));
    EXPECT_FALSE(w->cmdFixPrice->isEnabled());
    script->answer(ui::vbOK);
    // The button is disabled in this mode, but the handler is called directly and has to refuse by
    // itself as well.
    w->cmdFixPrice_Click();
    EXPECT_EQ(titles(), QStringList({"Invalid value", "Option Unavailable"}));

    // A re-pricing that fails shows its own error, and no success.
    w->cboField[14]->setCurrentText(QStringLiteral("Enrolment"));
    // The user agrees, then the update fails. The title of the error has to take the place of the
    // success message, and the class stays at 80.
    refuseClassUpdates("Level 1");
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdFixPrice_Click();
    EXPECT_EQ(titles(), QStringList({"Invalid value", "Option Unavailable", "Question",
                                     "Price Reset Error"}));
    EXPECT_EQ(classColumn(cls, "Cost").value<vb::Currency>(), vb::Currency(80));

    // A price below nothing would credit every enrolled student: refused before the question.
    w->txtField[3]->setText(QStringLiteral("-$100.00"));
    script->answer(ui::vbOK);
    w->cmdFixPrice_Click();
    EXPECT_EQ(titles().last(), "Invalid value");
    EXPECT_EQ(classColumn(cls, "Cost").value<vb::Currency>(), vb::Currency(80));
}

TEST_F(ProgramsTest, ResetClassChargeModeSetsEveryClassOfTheProgram)
{
    const qint32 id = addProgram(QStringLiteral("Autumn"));
    // One class charged on enrolment and one on a payment plan with a session price: both end with
    // the new mode, cost 0 and ChargePerSession 0, but only the first has a charge to give back.
    const qint32 classes[] = {
        addClass(id),
        addClass(id, QStringLiteral("Level 2"), QStringLiteral("Monday"), 17, 0, vb::Currency(12),
                 10, 1, QStringLiteral("Payment Plan")),
    };
    const qint32 elsewhere = addClass(addProgram(QStringLiteral("Winter")));
    // The enrolments of a class charged on them are credited its price, as re-pricing it
    // to 0 would; a payment plan's are not.
    const qint32 student = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 enrolled = addBooking(classes[0], student);
    chargeEnrolment(enrolled, 100);
    const qint32 planned = addBooking(classes[1], student);
    // The sum over no rows is Null, as for the payment plan booking; Nz turns it into 0 so that it
    // can be compared as an amount.
    auto charged = [this](qint32 booking) {
        return vb::CCur(vb::Nz(
            value(QStringLiteral("SELECT Sum(ChargeAmount) FROM Payments WHERE BookingID = %1")
                      .arg(booking)),
            0));
    };
    frmPrograms *w = open();
    select(w, QStringLiteral("Autumn"));
    // The mode comes from the box in the window, unsaved; the command works on the classes and its
    // question names this mode.
    w->cboField[14]->setCurrentText(QStringLiteral("Attendance"));

    script->answer(ui::vbNo);
    w->cmdUpdateChargeMode_Click();
    EXPECT_EQ(script->shown()[0].text,
              "This will update ALL classes in the program to be charged by Attendance.\r\n\r\nAre "
              "you sure you want to do this?");
    EXPECT_EQ(classColumn(classes[0], "AttendChargeOn").toString(), "Enrolment");

    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdUpdateChargeMode_Click();
    EXPECT_EQ(script->shown().last().text, "Classes updated successfully.");
    for (qint32 cls : classes) {
        EXPECT_EQ(classColumn(cls, "AttendChargeOn").toString(), "Attendance");
        EXPECT_EQ(classColumn(cls, "Cost").value<vb::Currency>(), vb::Currency(0));
        EXPECT_EQ(classColumn(cls, "ChargePerSession").toInt(), 0);
    }
    EXPECT_EQ(classColumn(elsewhere, "AttendChargeOn").toString(), "Enrolment");
    // 100 charged and 100 credited again. The payment plan booking was not charged and gets no
    // credit.
    EXPECT_EQ(charged(enrolled), vb::Currency());
    EXPECT_EQ(charged(planned), vb::Currency());

    // A failure in the first group of classes changes no class, credits nothing and reports
    // no success; the reset stays to be finished.
    exec(QStringLiteral("UPDATE Classes SET Cost = 80, AttendChargeOn = 'Enrolment' WHERE "
                        "ClassID = %1")
             .arg(classes[0]));
    refuseClassUpdates("Level 1");
    w->cboField[14]->setCurrentText(QStringLiteral("Enrolment"));
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdUpdateChargeMode_Click();
    EXPECT_EQ(script->shown().last().title, "Oops!");
    EXPECT_TRUE(script->shown().last().text.contains(
        QStringLiteral("0 of its 2 classes have been reset, each with its students' charges; the "
                       "others are as they were. Reset the charge mode of this program again to "
                       "finish it")))
        << qPrintable(script->shown().last().text);
    EXPECT_EQ(classColumn(classes[0], "Cost").value<vb::Currency>(), vb::Currency(80));
    // Still 0 from the first reset: the failed one must not post a credit of 80 for a class that
    // kept its price.
    EXPECT_EQ(charged(enrolled), vb::Currency());
}

// A program's Sessions changed and saved: the question names the enrolments whose up-front
// charge it moves (per-session "Enrolment" classes, sessions being run days times Sessions)
// and Yes brings each to what it owes now less what it carries; No writes nothing; a change
// moving no enrolment asks nothing.
TEST_F(ProgramsTest, ChangedSessionsAskAndSettleTheEnrolmentsTheyMove)
{
    addIncomeAccount();
    const struct
    {
        const char *program;
        int sessions;       // typed over the 10 stored
        int answer;         // to the question
        bool perSessionClasses;
    } cases[] = {
        {"Fewer, charged", 8, ui::vbYes, true},
        {"Fewer, left", 8, ui::vbNo, true},
        {"More, charged", 13, ui::vbYes, true},
        {"Full prices alone", 12, ui::vbYes, false},
    };
    const qint32 student = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        const QString name = QString::fromLatin1(c.program);
        const qint32 program = addProgram(name);
        // Owing the same whatever the sessions: a full price, an attendance class.
        const qint32 full = addBooking(addClass(program), student);
        // The charges of these two bookings do not depend on Sessions. They are in each case to
        // show that the save leaves them out of its question and posts nothing for them.
        chargeEnrolment(full, 100);
        addBooking(addClass(program, QStringLiteral("Level 2"), QStringLiteral("Monday"), 17, 0,
                            vb::Currency(12), 10, 1, QStringLiteral("Attendance")),
                   student);
        // What is needed to work out the expected correction: price per session, running days a
        // week, and what has been charged so far.
        struct Enrolled
        {
            qint32 booking;
            vb::Currency perSession;
            int runDays;
            vb::Currency carried;
        };
        QList<Enrolled> moved;
        if (c.perSessionClasses) {
            // Monday runs one day a week, so 10 sessions cost 12 x 10 = 120. Mon/Wed below runs
            // two, so 5 x 2 x 10 = 100.
            const qint32 monday = addClass(program, QStringLiteral("Level 3"),
                                           QStringLiteral("Monday"), 17, 30, vb::Currency(12), 10, 1);
            const qint32 monWed = addClass(program, QStringLiteral("Level 4"),
                                           QStringLiteral("Mon/Wed"), 18, 0, vb::Currency(5), 10, 1);
            const struct
            {
                qint32 cls;
                const char *status;
                vb::Currency carried;
            } bookings[] = {
                {monday, "Confirmed", vb::Currency(120)},
                {monday, "Tentative", vb::Currency(120)},
                {monday, "Confirmed", vb::Currency(100)}, // charged short before
                {monWed, "Confirmed", vb::Currency(100)},
                {monday, "Cancelled", vb::Currency(120)}, // not enrolled: left
            };
            for (const auto &b : bookings) {
                const qint32 booking = addBooking(b.cls, student, QLatin1String(b.status));
                chargeEnrolment(booking, b.carried);
                // The cancelled booking is charged like the others but not expected among those
                // moved, so a correction posted for it would show as an extra line.
                if (QLatin1String(b.status) != QLatin1String("Cancelled"))
                    moved.append({booking, b.cls == monday ? vb::Currency(12) : vb::Currency(5),
                                  b.cls == monday ? 1 : 2, b.carried});
            }
        }
        // Taken after all charges of the setup, so that the rows read later are only those posted
        // by the save.
        const qint32 mark = lastLedgerRow();

        // Reset before the new script is made. A plain assignment would build the new one while
        // the old one still existed and destroy the old one last.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        script->answer(c.answer);
        frmPrograms *w = open();
        w->Load_Program_List();
        select(w, name);
        w->cmdEdit_Click();
        w->txtField[8]->setText(QString::number(c.sessions));
        ASSERT_TRUE(w->cmdSave_Click());
        // The new number of sessions is stored whatever the answer is; the question concerns only
        // the charges.
        EXPECT_EQ(column(program, "Sessions").toInt(), c.sessions);

        QStringList expected;
        if (!moved.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(expectPriceChangeAsked(*script, moved.size()));
            if (c.answer == ui::vbYes)
                for (const Enrolled &e : std::as_const(moved)) {
                    // With 8 sessions a Monday booking owes 12 x 8 = 96: 24 less than the 120 it
                    // carries, or 4 less than 100 for the one charged short. Mon/Wed owes 5 x 16 =
                    // 80, so 20 less. With 13 the corrections are 36, 56 and 30 upwards. The
                    // second amount of each line is a tenth of the first.
                    const vb::Currency owed = e.perSession * vb::Currency(e.runDays * c.sessions);
                    expected << ledgerLine(e.booking, owed - e.carried,
                                          (owed - e.carried) / vb::Currency(10),
                                          QStringLiteral("Enrolment"), QStringLiteral("Sessions"));
                }
        } else {
            EXPECT_TRUE(script->shown().isEmpty()) << qPrintable(script->shown().first().text);
        }
        // After No, or when no enrolment is moved, expected is empty and no row may have been
        // added. Otherwise the order of the lines counts too.
        EXPECT_EQ(ledgerRowsAfter(mark), expected);
        script->answer(ui::vbNo);
        EXPECT_TRUE(w->unload());
        flush();
    }
}

TEST_F(ProgramsTest, ClosingWhileEditingAsksFirst)
{
    addIncomeAccount();
    const qint32 id = addProgram(QStringLiteral("Autumn"));
    // The fake records the calls it gets, which shows whether the programs window told it to load
    // its list again.
    TimetableFakeWindow *main = loadClassSearch();
    // name is typed before closing, stored is what the row must hold afterwards. The case that
    // really saves comes last, because the others expect the row to be still called Autumn.
    const struct
    {
        const char *what;
        int answer;
        const char *name;
        bool closes;
        const char *stored;
    } cases[] = {
        {"Yes with a refused save", ui::vbYes, "", false, "Autumn"},
        {"Cancel", ui::vbCancel, "Autumn Term", false, "Autumn"},
        {"No", ui::vbNo, "Autumn Term", true, "Autumn"},
        {"Yes", ui::vbYes, "Autumn Term", true, "Autumn Term"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        frmPrograms *w = open();
        w->cmdEdit_Click();
        w->txtField[1]->setText(QString::fromLatin1(c.name));
        ui::DialogScript answers;
        answers.answer(c.answer);
        // An empty name makes the save refuse with a box of its own, which needs a second answer
        // after the Yes.
        if (!*c.name)
            answers.answer(ui::vbOK);
        // Drops the calls of earlier cases, so the check below sees only what this closing caused.
        main->calls.clear();
        EXPECT_EQ(w->unload(ui::CloseReason::ControlMenu), c.closes);
        flush();
        EXPECT_EQ(answers.shown()[0].title, "Wait a minute");
        EXPECT_EQ(answers.shown()[0].text, "Do you want to save changes to this program?");
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmPrograms")) != nullptr, !c.closes);
        EXPECT_EQ(column(id, "Program").toString(), c.stored);
        // The list is reloaded whenever the window really closes, also after No, and not when it
        // stays open.
        EXPECT_EQ(main->calls.contains(QStringLiteral("Load_Program_List")), c.closes);
        if (!c.closes) {
            EXPECT_TRUE(w->cmdSave->isEnabled());
            EXPECT_EQ(w->txtField[1]->text(), QString::fromLatin1(c.name));
            // The window is still editing. A name that can be saved ends that, so the window can
            // be closed without asking and the next case opens a new one.
            w->txtField[1]->setText(QStringLiteral("Autumn"));
            ASSERT_TRUE(w->cmdSave_Click());
            w->unload();
            flush();
        }
    }
}

// A start date typed while editing, its box still holding the focus, is what the save made
// as the window closes writes, whether the close box or the main window's way out closes it;
// one that is no date is told before the window asks, nothing is written and it stays.
TEST_F(ProgramsTest, ClosingSavesTheDateTypedIntoAPickerThatStillHasTheFocus)
{
    addIncomeAccount();
    const qint32 id = addProgram(QStringLiteral("Autumn"));
    loadClassSearch();
    // Both the date a refused entry must fall back to and the one put back into the row after each
    // case.
    const QDate first = dateOf(column(id, "StartDate"));
    ASSERT_TRUE(first.isValid());
    // The first way closes this window alone; the second unloads all open windows together, with
    // the reason used when the main window goes. Both have to take over the typed date before they
    // ask.
    const std::function<void(frmPrograms *)> closes[] = {
        [](frmPrograms *w) { w->close(); },
        [](frmPrograms *) {
            ui::Forms::unloadTogether(ui::Forms::all(), ui::CloseReason::MdiForm);
        },
    };
    const struct
    {
        const char *typed;
        QDate stored;
    } cases[] = {
        {"15-Mar-2026", QDate(2026, 3, 15)},
        {"31-Feb-2026", first},
    };
    for (const auto &close : closes) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.typed);
            const bool refused = c.stored == first;
            frmPrograms *w = open();
            w->cmdEdit_Click();
            w->tabs->setCurrentIndex(1);
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            QWidget *edit = w->dtStartDate->dateEdit();
            // The focus is set into the date box and not moved again before closing. The typed
            // text is therefore not yet the picker's value when the window starts to close.
            edit->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
            ui::DialogScript answers;
            // One box in either case: the notice about the bad date, or the question whether to
            // save. A bad date stops the closing before the question is reached.
            answers.answer(refused ? ui::vbOK : ui::vbYes);
            QTest::keyClicks(edit, c.typed);
            close(w);
            flush();
            ASSERT_EQ(answers.shown().size(), 1);
            EXPECT_EQ(answers.shown()[0].text,
                      refused ? QStringLiteral("\"31-Feb-2026\" is not a date. The date shown "
                                               "before it is kept.")
                              : QStringLiteral("Do you want to save changes to this program?"));
            EXPECT_EQ(dateOf(column(id, "StartDate")), c.stored);
            EXPECT_EQ(ui::Forms::find(QStringLiteral("frmPrograms")) != nullptr, refused);
            if (refused) {
                // w may still be used here only because the refused closing left the window open.
                // Its picker has gone back to the date it showed before.
                EXPECT_EQ(w->dtStartDate->date(), first);
                // The window is still editing, so this second attempt does ask; No drops the edit
                // and lets it close.
                answers.answer(ui::vbNo);
                EXPECT_TRUE(w->unload());
                flush();
            }
            // The valid case has stored 15 March. Putting the first date back gives the next way
            // of closing the same start.
            exec(QStringLiteral("UPDATE Programs SET StartDate = %1 WHERE ProgramID = %2")
                     .arg(Global::SqlDate(first))
                     .arg(id));
        }
    }
}

TEST_F(ProgramsTest, RegistrationAndPaymentPlan)
{
    // Registering the windows has to enter both the window itself and the operation Programs,
    // whose permission is looked up by its index; a changed index would point to another
    // permission.
    timetable::RegisterProgramWindows();
    EXPECT_TRUE(shell::IsWindowRegistered(QStringLiteral("frmPrograms")));
    const useraccess::AuthorisedOperation *op =
        useraccess::FindAuthorisedOperation(QStringLiteral("Programs"));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->index, 21);
    EXPECT_EQ(op->check, useraccess::PermissionCheck::ByIndex);

    const qint32 id = addProgram(QStringLiteral("Autumn"), QStringLiteral("Payment Plan"));
    frmPrograms *w = open();
    EXPECT_FALSE(w->cmdPaymentPlan->isHidden());
    // The program's mode decides whether the button is shown, the registry whether it can be used.
    EXPECT_FALSE(w->cmdPaymentPlan->isEnabled()) << "no payment plan window in this program";
    w->unload();
    flush();

    // Registered between two openings, so the window opened next meets a registry that knows
    // frmPayPlan and enables the button.
    shell::RegisterWindow(QStringLiteral("frmPayPlan"),
                          [] { return ui::Forms::shared<FakePayPlan>(); });
    w = open();
    EXPECT_TRUE(w->cmdPaymentPlan->isEnabled());
    w->cmdPaymentPlan_Click();
    auto *plan = static_cast<FakePayPlan *>(ui::Forms::find(QStringLiteral("frmPayPlan")));
    ASSERT_NE(plan, nullptr);
    // The fake was called once, with the id of the program shown.
    EXPECT_EQ(plan->programs, QList<int>({id}));

    // An empty id box is the state of a program not saved yet. There is no row a payment plan
    // could belong to, so the command must tell this instead of opening the window.
    w->txtField[0]->clear();
    script->answer(ui::vbOK);
    w->cmdPaymentPlan_Click();
    EXPECT_EQ(titles(), QStringList({"Not quite yet"}));
}

#include "programs_test.moc"
