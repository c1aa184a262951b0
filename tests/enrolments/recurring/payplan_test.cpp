/*
 * Drives the payment plan window through its own controls and compares its grid, its message boxes
 * and the ChargeDate table after each action. The tests put plan rows in the table, load the
 * window for a program, select a row and then click New, Edit, Save or Delete. Answers to message
 * boxes are queued before the click that opens them. Several tests change the table behind the
 * open window, to show that a row already charged is protected by what the table holds and not by
 * what the list still says.
 */
#include "duework.h"

#include "core/centresettings.h"
#include "enrolments/paymentplan.h"
#include "enrolments/recurring/frmpayplan.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/callbyname.h"
#include "platform/vb/convert.h"
#include "support/screenshot.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

namespace {

class PayPlan : public DueWorkTest
{
protected:
    // Loads the window by name and hands it the program as a separate step. When the window is
    // already loaded the same object comes back, so a pointer from an earlier call stays usable
    // and now shows the new program.
    frmPayPlan *open(qint32 programId)
    {
        ui::Form *w = ui::LoadWindowByName(QStringLiteral("frmPayPlan"));
        ui::callByName(w, QStringLiteral("LoadProgram"), {programId});
        return qobject_cast<frmPayPlan *>(w);
    }
    // Returns the cells in column order: running number, hidden ChargeDateID, date, amount and
    // executed text. Callers use mid(2) to leave out the first two.
    static QStringList row(frmPayPlan *w, int r)
    {
        QStringList out;
        for (int c = 0; c < w->grd->cols(); ++c)
            out << w->grd->textMatrix(r, c);
        return out;
    }
    // Moves the grid's current cell without a mouse click. Edit and Delete work on the current
    // row, so this comes before them.
    static void pick(frmPayPlan *w, int r)
    {
        w->grd->setGridRow(r);
        w->grd->setGridCol(2);
    }
    static int heightTwips(frmPayPlan *w) { return w->height() * ui::TwipsPerPixel; }
    // Looks at the newest box alone; a test that cares how many were shown checks the count
    // itself. The first check returns from this helper when nothing was shown, because last()
    // needs a non-empty list.
    void expectBox(const QString &title, const QString &text, int icon = ui::vbExclamation)
    {
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().title, title);
        EXPECT_EQ(script->shown().last().text, text);
        EXPECT_EQ(script->shown().last().icon, icon);
    }
    int planRows() { return count(QStringLiteral("SELECT * FROM ChargeDate")); }
};

} // namespace

TEST_F(PayPlan, ListsThePlanInDateOrderWithItsTexts)
{
    // The rows go in as late, early, middle, so key order and date order differ and a list sorted
    // by key would fail.
    const qint32 late = addPlanRow(program, QDate(2026, 3, 30), vb::Currency(1250));
    const qint32 early = addPlanRow(program, QDate(2026, 2, 2), vb::Currency(-20), 1);
    const qint32 middle = addPlanRow(program, QDate(2026, 3, 2), vb::Currency(50.5));
    // Dated before the Summer rows, so it would take the first line if the list were not limited
    // to the program.
    addPlanRow(addProgram(QStringLiteral("Winter")), QDate(2026, 1, 1), vb::Currency(9));

    frmPayPlan *w = open(program);
    EXPECT_EQ(w->caption(), QStringLiteral("Payment Plan"));
    EXPECT_EQ(w->lblProgram->text(), QStringLiteral("Summer"));
    EXPECT_EQ(w->lblIntro->text(), QStringLiteral("Ovix will charge enrolments in this program on "
                                                  "the dates you enter on this screen."));
    EXPECT_EQ(w->fraCharge->title(), QStringLiteral("Charge Information"));
    EXPECT_EQ(w->lblWarning->text(),
              QStringLiteral("This charge has already been executed and cannot be changed."));
    ASSERT_EQ(w->grd->rows(), 4);
    EXPECT_EQ(row(w, 0), (QStringList{"", "", "Date", "Amount", "Executed"}));
    EXPECT_EQ(row(w, 1), (QStringList{"1", QString::number(early), "02-Feb-2026", "-$20.00", "Yes"}));
    EXPECT_EQ(row(w, 2), (QStringList{"2", QString::number(middle), "02-Mar-2026", "$50.50", "No"}));
    EXPECT_EQ(row(w, 3),
              (QStringList{"3", QString::number(late), "30-Mar-2026", "$1,250.00", "No"}));
    const int widths[] = {800, 0, 2000, 2000, 2000};
    for (int c = 0; c < 5; ++c)
        EXPECT_NEAR(w->grd->colWidth(c), widths[c], ui::TwipsPerPixel) << c;
    EXPECT_EQ(w->grd->colAlignment(3), ui::flexAlignCenterCenter);
    EXPECT_EQ(w->grd->gridRow(), 1);
    EXPECT_EQ(heightTwips(w), frmPayPlan::ListHeight);
    EXPECT_TRUE(w->fraCharge->isHidden());
    EXPECT_TRUE(w->lblWarning->isHidden());
    ovix::test::saveScreenshot(w, QStringLiteral("frmPayPlan"));

    // A second call switches the one window to the other program.
    const qint32 winter = value(QStringLiteral("SELECT ProgramID FROM Programs WHERE Program = "
                                               "'Winter'"))
                              .toInt();
    EXPECT_EQ(open(winter), w);
    EXPECT_EQ(w->lblProgram->text(), QStringLiteral("Winter"));
    // The heading and Winter's single row; the three Summer rows are gone from the grid.
    EXPECT_EQ(w->grd->rows(), 2);
}

TEST_F(PayPlan, NewAndSaveAcceptEveryAmountFormAndRefuseInvalidEntries)
{
    frmPayPlan *w = open(program);
    // stored is the amount read back from the table as plain text, so "-$3.50" is expected as
    // "-3.5". It stays empty for entries that are refused and write nothing.
    const struct
    {
        const char *date, *amount;
        bool saved;
        const char *stored;
    } cases[] = {
        {"5/03/2026", "$1,250.00", true, "1250"},
        {"06/03/2026", "1250", true, "1250"},
        {"07/03/2026", "-$3.50", true, "-3.5"},
        {"07/03/2026", "abc", false, ""},
        {"", "10", false, ""},
        {"31/02/2026", "10", false, ""},
        {"5/03/202", "10", false, ""}, // a year typed short: no charge in the year 202
        {"07/03/2026", "", false, ""},
    };
    int saved = 0;
    for (const auto &c : cases) {
        w->cmdNew->click();
        // Cells 1 and 2 are the key and the date; neither exists before the save, so both show the
        // placeholder. The running number is already given, equal to the row's index below the
        // heading.
        EXPECT_EQ(row(w, w->grd->rows() - 1).mid(1, 2),
                  (QStringList{QStringLiteral("(new)"), QStringLiteral("(new)")}));
        EXPECT_EQ(row(w, w->grd->rows() - 1).first(), QString::number(w->grd->rows() - 1));
        EXPECT_EQ(heightTwips(w), frmPayPlan::RecordHeight);
        EXPECT_FALSE(w->cmdNew->isEnabled());
        EXPECT_TRUE(w->cmdSave->isEnabled());
        EXPECT_FALSE(w->txtField[2]->isReadOnly());
        w->txtField[2]->setText(QString::fromUtf8(c.date));
        w->txtField[3]->setText(QString::fromUtf8(c.amount));
        // A box is expected only for a refused entry, and its answer has to be waiting before Save
        // is clicked.
        if (!c.saved)
            script->answer(ui::vbOK);
        w->cmdSave->click();
        if (c.saved) {
            ++saved;
            EXPECT_EQ(heightTwips(w), frmPayPlan::ListHeight) << c.amount;
            EXPECT_TRUE(w->cmdNew->isEnabled());
            EXPECT_EQ(vb::CCur(value(QStringLiteral("SELECT Amount FROM ChargeDate WHERE "
                                                    "ChargeDateID = (SELECT Max(ChargeDateID) "
                                                    "FROM ChargeDate)")))
                          .toString(),
                      QString::fromUtf8(c.stored));
        } else {
            expectBox(QStringLiteral("Oops!"),
                      QStringLiteral("One or more of the values you entered are invalid. Please "
                                     "check them and try again."));
            // The refusal leaves the typed text in place, so the user can correct it.
            EXPECT_EQ(w->txtField[3]->text(), QString::fromUtf8(c.amount));
            // Only closing the window leaves the editing state: start the next case afresh.
            w->LoadProgram(program);
        }
        // The total rises by one for an accepted entry and stays put for a refused one: 1, 2, 3
        // after the first three cases, then 3 to the end.
        EXPECT_EQ(planRows(), saved) << c.date << c.amount;
    }
    EXPECT_EQ(value(QStringLiteral("SELECT Count(*) FROM ChargeDate WHERE Run = 0 AND ProgramID = "
                                   "%1")
                        .arg(program))
                  .toInt(),
              3);
    // Shows that "5/03/2026" was read day first. Read month first, the earliest date would have
    // been 3 May.
    EXPECT_EQ(vb::CDate(value(QStringLiteral("SELECT Min([Date]) FROM ChargeDate"))).date(),
              QDate(2026, 3, 5));
}

TEST_F(PayPlan, EditChangesARowThatHasNotRun)
{
    const qint32 id = addPlanRow(program, QDate(2026, 3, 2), vb::Currency(40));
    frmPayPlan *w = open(program);
    pick(w, 1);
    w->cmdEdit->click();
    EXPECT_EQ(w->txtField[0]->text(), QString::number(id));
    EXPECT_EQ(w->txtField[2]->text(), QStringLiteral("02-Mar-2026"));
    EXPECT_EQ(w->txtField[3]->text(), QStringLiteral("$40.00"));
    EXPECT_TRUE(w->txtField[0]->isReadOnly());
    EXPECT_TRUE(w->lblWarning->isHidden());
    w->txtField[3]->setText(QStringLiteral("$45.00"));
    w->cmdSave->click();
    // Still one row, so Save updated the existing row and did not insert a second.
    EXPECT_EQ(planRows(), 1);
    EXPECT_EQ(row(w, 1).mid(2), (QStringList{"02-Mar-2026", "$45.00", "No"}));
}

// After Edit the record area, its Amount box and Save all lie inside the window, for a row
// still to run and for one already run (with its warning).
TEST_F(PayPlan, EditShowsTheAmountAndSaveInsideTheWindow)
{
    // Inside the main window's area, as the program shows it.
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    ui::MdiHost::setArea(&area);
    // The area is a local object, so the host must let go of it however the test ends, including
    // an early return from a failed assertion. Otherwise the host would keep a pointer to a
    // destroyed widget.
    const auto detach = qScopeGuard([] { ui::MdiHost::setArea(nullptr); });
    for (const int executed : {0, 1}) {
        SCOPED_TRACE(executed);
        // Leaves the row added next as the only one, so it is grid row 1 in both passes.
        exec(QStringLiteral("DELETE FROM ChargeDate"));
        addPlanRow(program, QDate(2026, 3, 2), vb::Currency(40), executed);
        frmPayPlan *w = open(program);
        pick(w, 1);
        w->cmdEdit->click();
        // Positions are measured below, so the test first waits until the button is really on
        // screen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->cmdSave->isVisible(); }));
        QWidget *frame = w->frame();
        // Inside the area the frame is a separate widget around the form. Measuring against the
        // form itself would not show whether the surrounding window cuts anything off.
        ASSERT_NE(frame, w);
        for (QWidget *part : {static_cast<QWidget *>(w->txtField[3]),
                              static_cast<QWidget *>(w->cmdSave)}) {
            // Both corners count: in a frame 400 high, a button at 380 that is 30 high ends at 410
            // and fails although its top is visible.
            const QRect at(part->mapTo(frame, QPoint(0, 0)), part->size());
            EXPECT_TRUE(frame->rect().contains(at))
                << part->objectName().toStdString() << " at " << at.y() << "+" << at.height()
                << " in a frame " << frame->height() << " high";
        }
        ovix::test::saveScreenshot(frame, executed ? QStringLiteral("frmPayPlan-edit-executed")
                                                   : QStringLiteral("frmPayPlan-edit"));
        // Unloaded so that the pass for the executed row begins with a newly loaded window.
        w->unload();
    }
}

// A row that ran, and one charged in part (a charge stopped, or running on another
// workstation), are shown as such and neither changed nor deleted.
TEST_F(PayPlan, AnExecutedRowIsNeitherChangedNorDeleted)
{
    const struct
    {
        int run;
        bool begun;
        const char *shown;
    } cases[] = {{1, false, "Yes"}, {0, true, "Partly"}};
    // The first case has Run set and reads "Yes". The second has Run still 0 but a PlanCharging
    // row for one booking, which is enough to read "Partly" and to lock the row in the same way.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        exec(QStringLiteral("DELETE FROM ChargeDate"));
        exec(QStringLiteral("DELETE FROM PlanCharging"));
        const qint32 id = addPlanRow(program, QDate(2026, 2, 2), vb::Currency(40), c.run);
        // Written before the window opens, because the list takes its executed text from what the
        // tables hold when it is loaded.
        if (c.begun)
            execElsewhere(QStringLiteral("INSERT INTO PlanCharging (ChargeDateID, BookingID) "
                                         "VALUES (%1, 1)")
                              .arg(id));
        frmPayPlan *w = open(program);
        EXPECT_EQ(row(w, 1).last(), QLatin1String(c.shown));
        pick(w, 1);
        w->cmdEdit->click();
        EXPECT_FALSE(w->lblWarning->isHidden());
        EXPECT_FALSE(w->shpWarning->isHidden());
        EXPECT_TRUE(w->txtField[2]->isReadOnly());
        EXPECT_TRUE(w->txtField[3]->isReadOnly());
        EXPECT_FALSE(w->cmdSave->isEnabled());
        EXPECT_FALSE(w->btnCal->isEnabled());
        // Delete stays enabled for a locked row; the refusal comes as a message box after the
        // click.
        EXPECT_TRUE(w->cmdDelete->isEnabled());
        EXPECT_EQ(heightTwips(w), frmPayPlan::RecordHeight);
        script->answer(ui::vbOK);
        w->cmdDelete->click();
        expectBox(QStringLiteral("Oops!"),
                  QStringLiteral("This charge has been executed and so it cannot be deleted."));
        EXPECT_EQ(planRows(), 1);
    }
}

TEST_F(PayPlan, ARowRunElsewhereAfterTheListWasShownIsRefused)
{
    const qint32 id = addPlanRow(program, QDate(2026, 2, 2), vb::Currency(40));
    frmPayPlan *w = open(program);
    pick(w, 1);
    w->cmdEdit->click();
    // The row runs after Edit has filled the boxes, so the window still treats it as editable. The
    // refusal has to come from looking at the table again during Save.
    exec(QStringLiteral("UPDATE ChargeDate SET Run = 1 WHERE ChargeDateID = %1").arg(id));
    w->txtField[3]->setText(QStringLiteral("99"));
    script->answer(ui::vbOK);
    w->cmdSave->click();
    expectBox(QStringLiteral("Oops!"),
              QStringLiteral("This charge has already been executed and cannot be changed."));
    // Amount is still 40, so the typed 99 was not written.
    EXPECT_EQ(value(QStringLiteral("SELECT Run & '|' & Amount FROM ChargeDate")),
              QStringLiteral("1|40"));
    // The refused save also refreshed the list, which now shows the row as executed.
    EXPECT_EQ(row(w, 1).last(), QStringLiteral("Yes"));

    // Delete: the list still said "No" when the row ran.
    exec(QStringLiteral("UPDATE ChargeDate SET Run = 0 WHERE ChargeDateID = %1").arg(id));
    // Reloading while Run is 0 makes the list say "No" again before the row is marked as run once
    // more.
    w->LoadProgram(program);
    exec(QStringLiteral("UPDATE ChargeDate SET Run = 1 WHERE ChargeDateID = %1").arg(id));
    pick(w, 1);
    script->answer(ui::vbOK);
    w->cmdDelete->click();
    expectBox(QStringLiteral("Oops!"),
              QStringLiteral("This charge has been executed and so it cannot be deleted."));
    EXPECT_EQ(planRows(), 1);
    // The same refusal comes when the save function is called without the window, so the check
    // does not depend on the form.
    EXPECT_EQ(imodEnrolments::SavePlanRow(id, program, QDate(2026, 1, 1), vb::Currency(1)),
              imodEnrolments::PlanChange::Executed);
}

TEST_F(PayPlan, DeleteAsksNothingAndAnEmptyListRefusesEditAndDelete)
{
    addPlanRow(program, QDate(2026, 2, 2), vb::Currency(40));
    const qint32 second = addPlanRow(program, QDate(2026, 3, 2), vb::Currency(40));
    frmPayPlan *w = open(program);
    pick(w, 1);
    script->answer(ui::vbOK);
    w->cmdDelete->click();
    expectBox(QStringLiteral("Success!"), QStringLiteral("Charge deleted successfully."),
              ui::vbInformation);
    // One box in all: the success message, with no question before it.
    EXPECT_EQ(script->shown().size(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ChargeDateID FROM ChargeDate")).toInt(), second);
    EXPECT_EQ(w->grd->rows(), 2);
    // The remaining row is numbered 1 by its position, although it was the second one added.
    EXPECT_EQ(row(w, 1).first(), QStringLiteral("1"));

    const qint32 empty = addProgram(QStringLiteral("Empty"));
    // Switches the window that w points to, so the clicks below act on the empty list.
    open(empty);
    EXPECT_EQ(w->grd->rows(), 1);
    script->answer(ui::vbOK);
    w->cmdEdit->click();
    expectBox(QStringLiteral("Oops!"), QStringLiteral("Please select a row to edit."));
    script->answer(ui::vbOK);
    w->cmdDelete->click();
    expectBox(QStringLiteral("Oops!"), QStringLiteral("Please select a row to delete."));
    // The row left over belongs to the first program and was not touched by the refused Delete.
    EXPECT_EQ(planRows(), 1);
}

TEST_F(PayPlan, TheCalendarWritesTheDayInTheUsersFormat)
{
    frmPayPlan *w = open(program);
    w->cmdNew->click();
    w->txtField[2]->setText(QStringLiteral("9/03/2026"));
    w->btnCal->click();
    EXPECT_FALSE(w->cal->isHidden());
    // The calendar opens on the day already typed, here with a one-digit day.
    EXPECT_EQ(w->cal->selectedDate(), QDate(2026, 3, 9));
    w->cal_Click(QDate(2026, 4, 1));
    EXPECT_EQ(w->txtField[2]->text(), QStringLiteral("01/04/2026"));
    EXPECT_FALSE(w->cal->isHidden());
    // Changed while the window is open, to show that the format is read at each click and not kept
    // from loading.
    Global::DateFormat = QStringLiteral("dd-mmm-yyyy");
    w->cal_Click(QDate(2026, 4, 2));
    EXPECT_EQ(w->txtField[2]->text(), QStringLiteral("02-Apr-2026"));
    w->txtField[2]->setText(QStringLiteral("nonsense"));
    w->btnCal->click();
    // Text that is no date does not stop the calendar; it opens on the current day.
    EXPECT_EQ(w->cal->selectedDate(), QDate::currentDate());
    EXPECT_TRUE(ui::IsWindowRegistered(QStringLiteral("frmPayPlan")));
}
