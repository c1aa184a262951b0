/*
 * Drives the memberships part of a student's record window together with the entry window it
 * opens, and compares what both show with the rows in the Membership table. The fixture adds one
 * student; a test then usually puts rows in, opens the record so that the list is read, selects a
 * grid row and clicks a button. Answers to message boxes are queued on the shared script before
 * the action that raises the box, and the boxes shown are counted or read afterwards. Changes made
 * elsewhere come through a second connection or execElsewhere after the list or entry window has
 * loaded, so the windows hold older data than the file.
 */
#include "access/permissions.h"
#include "datafile/templatedatafile.h"
#include "platform/jet/connection.h"
#include "core/centresettings.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "students/details/frmstudentdetails.h"
#include "students/memberjoin/frmmemberjoin.h"
#include "students/memberjoin/register.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "timetable/fixture/timetablefixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

class MemberJoinTest : public TimetableTest
{
protected:
    // The base set-up comes first because adding the student relies on it. The date format is
    // fixed so that expected texts such as 31/03/2026 read day first, and the entry window is
    // registered under the name that joinWindow later looks up.
    void SetUp() override
    {
        TimetableTest::SetUp();
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        Global::LoadCurrentUserRights();
        students::RegisterMemberJoinWindow();
        student = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    }
    // Puts an empty entry in place of the registered window before the base tears down, so the
    // registration made in SetUp does not carry over into the next test.
    void TearDown() override
    {
        ui::RegisterWindow(QStringLiteral("frmMemberJoin"), {});
        TimetableTest::TearDown();
    }
    // Loads the record for the given student, which also reads the membership list, so rows must
    // be inserted before this call to be listed. An id of 0 opens the record of a student not
    // saved yet.
    frmStudentDetails *open(qint32 id)
    {
        auto *w = ui::Forms::create<frmStudentDetails>();
        w->LoadUp(id);
        return w;
    }
    // Inserts straight into the table, past the entry window's checks, which lets a test store
    // values that window would refuse. The start date is fixed at 1 March 2026 and the barcode at
    // M7, so expected texts can be written out. The id comes back as the highest in the table,
    // which relies on the newest row having the largest one.
    qint32 addMembership(int type, int duration, int visits)
    {
        exec(QStringLiteral("INSERT INTO Membership (StudentID, MemType, Duration, StartDate, "
                            "VisitsUsed, Barcode) VALUES (%1, %2, %3, #2026-03-01#, %4, 'M7')")
                 .arg(student)
                 .arg(type)
                 .arg(duration)
                 .arg(visits));
        return value(QStringLiteral("SELECT MAX(MembershipID) FROM Membership")).toInt();
    }
    // Gives null when no entry window is open, which is how the tests tell that a save or cancel
    // closed it. Fetch it again after a reopening rather than keeping an earlier pointer.
    static frmMemberJoin *joinWindow()
    {
        return qobject_cast<frmMemberJoin *>(ui::Forms::find(QStringLiteral("frmMemberJoin")));
    }
    // Starts at column 1 because column 0 holds the membership id, which differs from run to run.
    // What remains is type, start date, expiry or visits left, and visits used.
    static QStringList rowOf(ui::FlexGrid *g, int r)
    {
        QStringList cells;
        for (int c = 1; c < g->cols(); ++c)
            cells << g->textMatrix(r, c);
        return cells;
    }
    qint32 student = 0;
};

TEST_F(MemberJoinTest, ANewMembershipWorksOutItsExpiryAsTheUserTypes)
{
    frmStudentDetails *record = open(student);
    ASSERT_TRUE(record->cmdNewMembership->isEnabled());
    // Read before the click: the shared form still has its initial caption here, and opening it
    // from the record changes that to New Membership.
    EXPECT_EQ(ui::Forms::shared<frmMemberJoin>()->caption(), QStringLiteral("Join New Member"));
    record->cmdNewMembership->click();
    frmMemberJoin *w = joinWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->caption(), QStringLiteral("New Membership"));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("New Membership"));
    EXPECT_EQ(w->lblName->text(), QStringLiteral("Ann Lee"));
    // The start date box is filled in beforehand with the current day, so tests that type a date
    // with keys have to clear it first.
    const QString today = vb::Format(vb::Date(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(w->txtStartDate->text(), today);
    EXPECT_EQ(w->cboType->currentText(), QStringLiteral("Multi-Visit Pass"));
    EXPECT_EQ(w->cboType->count(), 3);
    EXPECT_EQ(w->txtDuration->text(), QString());
    EXPECT_EQ(w->lblField[3]->text(), QStringLiteral("Number of Visits:"));
    EXPECT_EQ(w->lblExpiry->text(), QStringLiteral("<Enter Duration>"));
    QStringList labels;
    for (QLabel *l : w->findChildren<QLabel *>())
        labels << l->text();
    for (const char *text : {"Name:", "Membership Barcode:", "Start Date:", "Term Type:",
                             "Membership Expiry:"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;

    // Changing the duration is what recomputes the expiry line; no button is pressed between the
    // entry and the check.
    w->txtDuration->setText(QStringLiteral("10"));
    EXPECT_EQ(w->lblExpiry->text(), QStringLiteral("After 10 visits"));

    // List positions match the stored MemType values: 0 is the multi-visit pass, 1 time-based, 2
    // never expiring. Picking another type empties the duration, since 10 visits must not turn
    // into 10 days.
    w->cboType->setCurrentIndex(1);
    EXPECT_EQ(w->txtDuration->text(), QString());
    EXPECT_EQ(w->lblField[3]->text(), QStringLiteral("Number of Days:"));
    EXPECT_EQ(w->lblExpiry->text(), QStringLiteral("<Enter Duration>"));
    w->txtStartDate->setText(QStringLiteral("01/03/2026"));
    w->txtDuration->setText(QStringLiteral("30"));
    // 1 March plus 30 days is 31 March: the start day itself is not counted.
    EXPECT_EQ(w->lblExpiry->text(), QStringLiteral("31/03/2026"));
    // The start date alone does not recompute the line.
    w->txtStartDate->setText(QStringLiteral("05/03/2026"));
    EXPECT_EQ(w->lblExpiry->text(), QStringLiteral("31/03/2026"));
    w->txtStartDate->clear();
    // The number has to differ from the 30 already there. QLineEdit signals a text change only
    // when the text really changes, so setting 30 again would leave the old expiry standing. The
    // next step goes back to 30 for the same reason.
    w->txtDuration->setText(QStringLiteral("31"));
    EXPECT_EQ(w->lblExpiry->text(), QStringLiteral("<Enter Start Date>"));
    w->txtStartDate->setText(QStringLiteral("someday"));
    w->txtDuration->setText(QStringLiteral("30"));
    EXPECT_EQ(w->lblExpiry->text(), QStringLiteral("#Err"));

    // This type takes no number: the box is filled with a word and locked, so the check further
    // down that it unlocks again matters as much as this one.
    w->cboType->setCurrentIndex(2);
    EXPECT_EQ(w->txtDuration->text(), QStringLiteral("Forever"));
    EXPECT_TRUE(w->txtDuration->isReadOnly());
    EXPECT_EQ(w->lblField[3]->text(), QStringLiteral("Number of Days:"));
    EXPECT_EQ(w->lblExpiry->text(), QStringLiteral("Never Expires"));
    ovix::test::saveScreenshot(w, QStringLiteral("frmMemberJoin-never"));

    w->cboType->setCurrentIndex(0);
    EXPECT_FALSE(w->txtDuration->isReadOnly());
    // The duration was emptied by the change of type just above, so it has to be entered after it.
    w->txtStartDate->setText(QStringLiteral("01/03/2026"));
    w->txtDuration->setText(QStringLiteral("10"));
    w->txtBarcode->setText(QStringLiteral("M-100"));
    w->cmdSave->click();
    EXPECT_EQ(joinWindow(), nullptr) << "closed after the save";
    EXPECT_TRUE(script->shown().isEmpty());
    // Row 0 is the heading, so one membership makes two rows. The record's list was refreshed by
    // the save without being reopened.
    ASSERT_EQ(record->grdMem->rows(), 2);
    EXPECT_EQ(rowOf(record->grdMem, 1),
              (QStringList{QStringLiteral("Multi-Visit Pass"), QStringLiteral("01-Mar-2026"),
                           QStringLiteral("10 visits left."), QStringLiteral("0")}));
    EXPECT_EQ(value(QStringLiteral("SELECT Barcode FROM Membership")).toString(),
              QStringLiteral("M-100"));
    EXPECT_EQ(record->grdMem->cellAlignment(1, 2), ui::flexAlignCenterCenter);
    record->SSTab1->setCurrentIndex(record->SSTab1->count() - 1);
    ovix::test::saveScreenshot(record, QStringLiteral("frmStudentDetails-membership"));
}

// Calls the click handler directly because it returns whether the save went through. The window
// must survive each refusal with its entries intact.
TEST_F(MemberJoinTest, RefusedEntriesKeepTheWindowOpen)
{
    frmStudentDetails *record = open(student);
    record->cmdNewMembership_Click();
    frmMemberJoin *w = joinWindow();
    ASSERT_TRUE(w);
    // Each case spoils one box and leaves the other valid, so the expected message can come from
    // one check alone. Both an empty and an unreadable entry are tried for each box.
    const struct
    {
        const char *duration, *start, *message;
    } refused[] = {
        {"", "01/03/2026", "Please enter the duration of the membership as a number."},
        {"ten", "01/03/2026", "Please enter the duration of the membership as a number."},
        {"10", "", "Please enter the start date of the membership as a date."},
        {"10", "32/13/2026", "Please enter the start date of the membership as a date."},
    };
    for (const auto &r : refused) {
        w->txtDuration->setText(QString::fromLatin1(r.duration));
        w->txtStartDate->setText(QString::fromLatin1(r.start));
        // Queued before the save, because the box opens and is answered inside that call.
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().text, QString::fromLatin1(r.message));
        EXPECT_EQ(joinWindow(), w);
        EXPECT_EQ(w->txtDuration->text(), QString::fromLatin1(r.duration));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Membership")), 0);

    // A fraction rounds half to even; "Never Expires" stores 0.
    w->txtStartDate->setText(QStringLiteral("01/03/2026"));
    // 2.5 lies halfway between 2 and 3 and goes to the even 2; rounding halves up would store 3.
    w->txtDuration->setText(QStringLiteral("2.5"));
    EXPECT_TRUE(w->cmdSave_Click());
    record->cmdNewMembership_Click();
    // The successful save closed the first window, so the pointer is fetched again for the
    // reopened one.
    w = joinWindow();
    w->cboType->setCurrentIndex(2);
    EXPECT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(value(QStringLiteral("SELECT Duration FROM Membership WHERE MemType = 0")).toInt(),
              2);
    EXPECT_EQ(value(QStringLiteral("SELECT Duration FROM Membership WHERE MemType = 2")).toInt(),
              0);
    EXPECT_EQ(record->grdMem->rows(), 3);
}

// Only a duration the list can show and compute with is stored: no negative count, no
// time-based membership ending after the year 9999. Each is refused before anything is written.
TEST_F(MemberJoinTest, ADurationThatCannotBeShownIsRefusedBeforeAnythingIsWritten)
{
    frmStudentDetails *record = open(student);
    record->cmdNewMembership_Click();
    frmMemberJoin *w = joinWindow();
    ASSERT_TRUE(w);
    const QString negative =
        QStringLiteral("Please enter the duration of the membership as a number of 0 or more.");
    const QString tooLong = QStringLiteral("The membership would end after the year 9999. Please "
                                           "enter fewer days or an earlier start date.");
    // The limit is the last day of 9999: 0 days from 31/12/9999 still ends on it and is saved, 1
    // day passes it and is refused. 3650000 days is nearly ten thousand years, so from 2026 it
    // ends far beyond the limit, while the same number as visits involves no date and is accepted.
    const struct
    {
        int type;
        const char *duration, *start;
        QString message; // empty: saved
    } cases[] = {
        {0, "-1", "01/03/2026", negative},
        {1, "-30", "01/03/2026", negative},
        {1, "3650000", "01/03/2026", tooLong},
        {1, "1", "31/12/9999", tooLong},
        {1, "0", "31/12/9999", {}},
        {0, "3650000", "01/03/2026", {}}, // visits, not days
    };
    int saved = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.duration + std::string(" from ") + c.start);
        // A saved case closes the window and a refused one leaves it open, so it is reopened only
        // where needed.
        if (!joinWindow()) {
            record->cmdNewMembership_Click();
            w = joinWindow();
        }
        // The type is chosen before the duration is typed, because a change of type empties that
        // box.
        w->cboType->setCurrentIndex(c.type);
        w->txtStartDate->clear();
        // Key clicks add to what a box already holds, hence the clearing of the prefilled date.
        // Unlike setText, they pass through the box's own keyboard handling.
        QTest::keyClicks(w->txtStartDate, QString::fromLatin1(c.start));
        QTest::keyClicks(w->txtDuration, QString::fromLatin1(c.duration));
        if (!c.message.isEmpty())
            script->answer(ui::vbOK);
        const qsizetype boxes = script->shown().size();
        w->cmdSave->click();
        if (c.message.isEmpty()) {
            ++saved;
            EXPECT_EQ(script->shown().size(), boxes);
            EXPECT_EQ(joinWindow(), nullptr);
        } else {
            ASSERT_EQ(script->shown().size(), boxes + 1);
            EXPECT_EQ(script->shown().last().text, c.message);
            EXPECT_EQ(joinWindow(), w);
            EXPECT_EQ(w->txtDuration->text(), QString::fromLatin1(c.duration));
            // The next case may have the same type, and then selecting it changes nothing and
            // clears nothing. Without this line, -30 followed by 3650000 would be typed together
            // as -303650000.
            w->txtDuration->clear();
        }
        // Checked after refused cases too, so a row written in spite of the message would show up
        // at once.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Membership")), saved);
    }
    EXPECT_EQ(record->grdMem->rows(), 1 + saved);
}

// A stored row the list cannot show in full (a time-based membership ending after the year
// 9999, written by another version) is listed with what could be read, the rows after it too,
// and told; it can be selected and deleted.
TEST_F(MemberJoinTest, ARowThatCannotBeShownHidesNoOtherAndCanBeDeleted)
{
    // The unreadable row goes in first so that a good one follows it; a list that stopped at the
    // failure would lose the second row.
    const qint32 bad = addMembership(1, 3650000, 0);
    addMembership(0, 10, 2);
    // The message appears while the record loads, so the answer must be waiting before it is
    // opened.
    script->answer(ui::vbOK);
    frmStudentDetails *record = open(student);
    ui::FlexGrid *g = record->grdMem;
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
    // Only the beginning is compared, since the text after Err# comes from the error itself.
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("The Time-Based membership started 01-Mar-2026 could not be shown in "
                       "full.\r\nErr#")))
        << script->shown()[0].text.toStdString();
    ASSERT_EQ(g->rows(), 3);
    EXPECT_EQ(g->textMatrix(1, 0), QString::number(bad));
    // The expiry cell stays empty because the end date cannot be worked out; type, start date and
    // visits used are still filled in. The row below shows 10 visits less 2 used, which leaves 8.
    EXPECT_EQ(rowOf(g, 1), (QStringList{"Time-Based", "01-Mar-2026", "", "0"}));
    EXPECT_EQ(rowOf(g, 2), (QStringList{"Multi-Visit Pass", "01-Mar-2026", "8 visits left.", "2"}));

    g->setGridRow(1);
    script->answer(ui::vbYes);
    record->cmdDeleteMembership->click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Membership")), 1);
    EXPECT_EQ(g->rows(), 2);
    EXPECT_EQ(script->shown().size(), 2); // the question only: the rest shows in full
}

// A visit click whose write the file refuses (another workstation holds it past the wait) is
// told, and the count stays as stored.
TEST_F(MemberJoinTest, AVisitClickTheFileRefusesIsTold)
{
    // The refusal comes only once the wait for the lock has run out, so a shorter wait keeps the
    // test quick.
    ovix::test::Restore restore;
    ovix::test::ShortenLockWait(restore, dataFile);
    addMembership(0, 10, 2);
    frmStudentDetails *record = open(student);
    record->grdMem->setGridRow(1);
    jet::Connection other(jet::connectionStringFor(dataFile));
    other.open();
    for (QPushButton *button : {record->cmdPlus, record->cmdMinus}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // The open transaction on the second connection holds the file during the click. It is
        // rolled back before the checks, so the stored count can be read without waiting on that
        // lock.
        other.beginTrans();
        script->answer(ui::vbOK);
        const qsizetype boxes = script->shown().size();
        button->click();
        other.rollbackTrans();
        ASSERT_EQ(script->shown().size(), boxes + 1);
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
        EXPECT_TRUE(script->shown().last().text.startsWith(
            QStringLiteral("The number of visits used could not be changed.\r\nErr#")));
        EXPECT_EQ(value(QStringLiteral("SELECT VisitsUsed FROM Membership")).toInt(), 2);
        EXPECT_EQ(record->grdMem->textMatrix(1, 4), QStringLiteral("2"));
        // Selected again so that the second button acts on the membership whatever the first click
        // did to the selection.
        record->grdMem->setGridRow(1);
    }
}

// A deletion the file refuses (another workstation holds it past the wait) is told in the
// engine's words, and the membership stays listed as stored.
TEST_F(MemberJoinTest, ADeletionTheFileRefusesIsTold)
{
    ovix::test::Restore restore;
    ovix::test::ShortenLockWait(restore, dataFile);
    addMembership(0, 10, 2);
    frmStudentDetails *record = open(student);
    record->grdMem->setGridRow(1);
    jet::Connection other(jet::connectionStringFor(dataFile));
    other.open();
    other.beginTrans();
    // Two boxes are expected in this order: the question whether to delete, then the report of the
    // failure. That is why the count below must rise by two.
    script->answer(ui::vbYes);
    script->answer(ui::vbOK);
    const qsizetype boxes = script->shown().size();
    record->cmdDeleteMembership->click();
    other.rollbackTrans();
    ASSERT_EQ(script->shown().size(), boxes + 2) << "the failure was not told";
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("The membership could not be deleted.\r\nErr#")))
        << script->shown().last().text.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Membership")), 1);
    EXPECT_EQ(record->grdMem->rows(), 2);
}

// The window is first opened for a new membership and then switched to editing while still open,
// so any entry left from the first use would show in the checks.
TEST_F(MemberJoinTest, EditingReusesTheWindowAndAFailedSaveKeepsItOpen)
{
    const qint32 pass = addMembership(1, 30, 4);
    frmStudentDetails *record = open(student);
    record->cmdNewMembership_Click();
    frmMemberJoin *first = joinWindow();
    record->grdMem->setGridRow(1);
    record->cmdEditMembership_Click();
    frmMemberJoin *w = joinWindow();
    EXPECT_EQ(w, first) << "one window";
    EXPECT_EQ(w->caption(), QStringLiteral("Edit Membership"));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Edit Membership"));
    EXPECT_EQ(w->cboType->currentText(), QStringLiteral("Time-Based"));
    // Filling in the duration before the type would lose it, because a change of type empties the
    // box.
    EXPECT_EQ(w->txtDuration->text(), QStringLiteral("30")) << "set after the type";
    EXPECT_EQ(w->txtBarcode->text(), QStringLiteral("M7"));
    EXPECT_EQ(w->lblExpiry->text(), QStringLiteral("31/03/2026"));

    // Deleted at another workstation meanwhile: the save says so and the entries stay.
    exec(QStringLiteral("DELETE FROM Membership WHERE MembershipID = %1").arg(pass));
    w->txtDuration->setText(QStringLiteral("60"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("This membership was deleted on another workstation, so nothing "
                             "was saved. What you typed is still in the window."));
    EXPECT_EQ(joinWindow(), w);
    EXPECT_EQ(w->txtDuration->text(), QStringLiteral("60"));
    w->cmdCancel->click();
    EXPECT_EQ(joinWindow(), nullptr);
}

// A membership edited here while another workstation changes it: the save writes only the
// boxes the user changed, over the row as it is now; a box changed on both is asked about,
// No showing the membership as it is now with nothing written, Yes writing what was typed.
TEST_F(MemberJoinTest, ASaveWritesOnlyWhatTheUserChangedOverAChangeElsewhere)
{
    struct Case
    {
        const char *name;
        const char *elsewhere; // SET clause run on another workstation after the window opened
        int answer;            // to the question, when there is one
        const char *duration, *barcode, *visits; // the row afterwards
    };
    // The row starts as 30 days, M7 and 4 visits, and the user types 60 in each case. In the first
    // case the other change touches different boxes, so no question comes and the row ends as 60,
    // M8 and 6. In the others both sides changed the duration: No keeps 45, Yes writes 60.
    const Case cases[] = {
        {"another box", "Barcode = 'M8', VisitsUsed = 6", 0, "60", "M8", "6"},
        {"the same box, No", "Duration = 45", ui::vbNo, "45", "M7", "4"},
        {"the same box, Yes", "Duration = 45", ui::vbYes, "60", "M7", "4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM Membership"));
        const qint32 pass = addMembership(1, 30, 4);
        frmStudentDetails *record = open(student);
        record->grdMem->setGridRow(1);
        record->cmdEditMembership_Click();
        frmMemberJoin *w = joinWindow();
        ASSERT_TRUE(w);
        // Must run after the edit window has loaded. The window then still holds 30 as its
        // starting value while the row has moved on, and that difference is what the save has to
        // notice.
        execElsewhere(QStringLiteral("UPDATE Membership SET %1 WHERE MembershipID = %2")
                          .arg(QLatin1String(c.elsewhere))
                          .arg(pass));
        w->txtDuration->setText(QStringLiteral("60"));
        const qsizetype boxes = script->shown().size();
        if (c.answer != 0)
            script->answer(c.answer);
        const bool saved = w->cmdSave_Click();
        // Answering No is the one case that reports failure; an answer of 0 means no question was
        // expected and the save went through.
        EXPECT_EQ(saved, c.answer != ui::vbNo);
        ASSERT_EQ(script->shown().size() - boxes, c.answer != 0 ? 1 : 0);
        if (c.answer != 0)
            EXPECT_TRUE(script->shown().last().text.contains(
                QStringLiteral("Number of Days was changed on another workstation to \"45\".")))
                << script->shown().last().text.toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT Duration FROM Membership")).toString(),
                  QLatin1String(c.duration));
        EXPECT_EQ(value(QStringLiteral("SELECT Barcode FROM Membership")).toString(),
                  QLatin1String(c.barcode));
        EXPECT_EQ(value(QStringLiteral("SELECT VisitsUsed FROM Membership")).toString(),
                  QLatin1String(c.visits));
        if (!saved) {
            EXPECT_EQ(w->txtDuration->text(), QStringLiteral("45")) << "shown as it is now";
            w->cmdCancel->click();
        }
        EXPECT_EQ(joinWindow(), nullptr);
        // Each case opens a record of its own, so this one is closed before the next begins.
        record->unload();
    }
}

TEST_F(MemberJoinTest, TheTabsButtonsActOnTheSelectedMembership)
{
    // Two passes at the ends of the range: one with no visits used, one with all 10 used. They are
    // told apart by row, 1 and 2.
    const qint32 zero = addMembership(0, 10, 0);
    const qint32 full = addMembership(0, 10, 10);
    frmStudentDetails *record = open(student);
    ui::FlexGrid *g = record->grdMem;
    ASSERT_EQ(g->rows(), 3);
    EXPECT_EQ(g->gridRow(), 2) << "the last row is current";
    for (const char *b : {"cmdNewMembership", "cmdEditMembership", "cmdDeleteMembership",
                          "cmdRenewMembership", "cmdMinus", "cmdPlus"})
        EXPECT_TRUE(record->findChild<QPushButton *>(QString::fromLatin1(b))) << b;
    EXPECT_EQ(record->cmdDeleteMembership->text(), QStringLiteral("Delete / Cancel"));
    EXPECT_EQ(record->cmdMinus->toolTip(), QStringLiteral("Reduce Number of Visits Used by 1"));
    EXPECT_EQ(record->cmdPlus->toolTip(), QStringLiteral("Increment the Number of Visits Used by 1"));

    // The heading row selected: nothing happens.
    g->setGridRow(0);
    record->cmdEditMembership_Click();
    record->cmdDeleteMembership_Click();
    record->cmdPlus_Click();
    record->cmdMinus_Click();
    EXPECT_EQ(joinWindow(), nullptr);
    EXPECT_TRUE(script->shown().isEmpty());
    // The sum is 0 plus 10, so a change to either pass would show.
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(VisitsUsed) FROM Membership")).toInt(), 10);

    g->setGridRow(1);
    // Visits used stops at 0 rather than going negative. The click also moves the selection from
    // row 1 to the last row, so the next click acts on the full pass unless a row is chosen again.
    record->cmdMinus_Click();
    EXPECT_EQ(g->textMatrix(1, 4), QStringLiteral("0"));
    EXPECT_EQ(g->gridRow(), 2);
    record->cmdPlus_Click(); // the last row: the full pass
    // There is no upper stop: with 11 of 10 visits used, 10 less 11 gives -1 left. The first two
    // cells are dropped as they do not change.
    EXPECT_EQ(rowOf(g, 2).mid(2), (QStringList{QStringLiteral("-1 visits left."),
                                               QStringLiteral("11")}));

    // Deleted meanwhile: the selecting statement in a plain box, nothing changed.
    exec(QStringLiteral("DELETE FROM Membership WHERE MembershipID = %1").arg(full));
    script->answer(ui::vbOK);
    record->cmdPlus_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("SELECT MembershipID, VisitsUsed FROM Membership WHERE MembershipID "
                             "= %1;")
                  .arg(full));
    EXPECT_EQ(script->shown()[0].icon, 0);
    // The click also read the list again: the heading and the unused pass remain.
    EXPECT_EQ(g->rows(), 2);

    g->setGridRow(1);
    script->answer(ui::vbNo);
    record->cmdDeleteMembership_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Delete Membership?"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("Are you sure you want to delete this membership?"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Membership")), 1);
    // The row is chosen again before the second attempt, so it does not depend on where the
    // declined question left the selection.
    g->setGridRow(1);
    script->answer(ui::vbYes);
    record->cmdDeleteMembership_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Membership")), 0);
    EXPECT_EQ(g->rows(), 1);
    (void)zero;
}

// A record window open on a student deleted meanwhile (here through another window, or
// on another workstation) stores no membership for the student that is gone.
TEST_F(MemberJoinTest, ANewMembershipOfAStudentDeletedMeanwhileIsRefused)
{
    frmStudentDetails *record = open(student);
    record->cmdNewMembership->click();
    frmMemberJoin *w = joinWindow();
    ASSERT_TRUE(w);
    execElsewhere(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(student));
    // The default type and the prefilled start date are left alone and the duration is valid, so
    // the missing student is the only reason left for a refusal.
    QTest::keyClicks(w->txtDuration, QStringLiteral("10"));
    script->answer(ui::vbOK);
    w->cmdSave->click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("This student no longer exists, so no membership was saved."));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Membership")), 0);
    EXPECT_EQ(joinWindow(), w) << "the entries stay";
    w->cmdCancel->click();
}

// The refusal comes from the record window before the entry window is opened, unlike the check on
// a deleted student, which comes at the save.
TEST_F(MemberJoinTest, AnUnsavedStudentIsRefused)
{
    frmStudentDetails *record = open(0);
    script->answer(ui::vbOK);
    record->cmdNewMembership_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Sorry, not just now"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("You must save the new student before adding or changing a "
                             "membership."));
    EXPECT_EQ(joinWindow(), nullptr);
    record->cmdSave->setEnabled(false);
}

// Edit and Delete on a list another workstation changed since it was read: the list is read
// again; a membership gone is told (never edited as a new one, never asked about), and a list
// that showed none and now has some asks for a choice. Nothing is opened or deleted then.
TEST_F(MemberJoinTest, EditAndDeleteOnAStaleListReadItAgainAndTell)
{
    const QString gone = QStringLiteral(
        "This membership no longer exists: it may have been deleted on another computer. The list "
        "now shows the memberships on file.");
    const QString added = QStringLiteral(
        "Memberships were added on another computer. The list now shows them: please choose one.");
    jet::Connection other(jet::connectionStringFor(dataFile));
    other.open();
    struct Case
    {
        const char *button;
        bool deletedElsewhere; // else added elsewhere to a list that showed none
    };
    // Both buttons are tried against both kinds of stale list. The record is opened first and the
    // table changed afterwards, so the grid shows one row where none is stored, or none where one
    // is.
    for (const Case c : {Case{"cmdEditMembership", true}, Case{"cmdDeleteMembership", true},
                         Case{"cmdEditMembership", false}, Case{"cmdDeleteMembership", false}}) {
        SCOPED_TRACE(std::string(c.button) + (c.deletedElsewhere ? " deleted" : " added"));
        exec(QStringLiteral("DELETE FROM Membership"));
        if (c.deletedElsewhere)
            addMembership(1, 30, 4);
        frmStudentDetails *record = open(student);
        ASSERT_EQ(record->grdMem->rows(), c.deletedElsewhere ? 2 : 1);
        // With no memberships listed, the heading is the only row there is to select.
        record->grdMem->setGridRow(c.deletedElsewhere ? 1 : 0);
        if (c.deletedElsewhere)
            other.execute(QStringLiteral("DELETE FROM Membership;"));
        else
            other.execute(
                QStringLiteral("INSERT INTO Membership (StudentID, MemType, Duration, "
                               "StartDate, VisitsUsed) VALUES (%1, 0, 10, #2026-03-01#, 0);")
                    .arg(student));
        script->answer(ui::vbOK);
        record->findChild<QPushButton *>(QLatin1String(c.button))->click();
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].text, c.deletedElsewhere ? gone : added);
        // One answer queued, one box shown and none left over: together they prove that Delete did
        // not go on to ask its question.
        EXPECT_EQ(script->pending(), 0);
        EXPECT_EQ(joinWindow(), nullptr);
        EXPECT_EQ(record->grdMem->rows(), c.deletedElsewhere ? 1 : 2);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Membership")), c.deletedElsewhere ? 0 : 1);
        record->unload();
        // The old script is destroyed before the new one is built; assigning alone would construct
        // the second while the first still existed. A new script starts with no boxes shown, which
        // the count of 1 in the next case depends on.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

} // namespace
