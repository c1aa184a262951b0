#include "access/authorisation.h"
#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "datafile/heardchanges.h"
#include "enrolments/cancellation.h"
#include "enrolments/imodenrolments.h"
#include "core/globalsettings.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/currency.h"
#include "students/details/bookingactions.h"
#include "students/details/frmstudentdetails.h"
#include "students/details/register.h"
#include "support/screenshot.h"
#include "timetable/fixture/timetablefixture.h"

#include "core/irecobjectcode.h"
#include "datafile/templatedatafile.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "support/restore.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

// Stands in for the windows the booking actions open by name: records each call.
class ActionStandIn : public ui::Form
{
    Q_OBJECT
public:
    explicit ActionStandIn(const QString &name)
    {
        setObjectName(name);
        setMdiChild(false);
    }
    // The two LoadUp overloads are told apart by their arguments; this one serves the password
    // window. An empty extra text leaves a blank at the end of the entry, as in "LoadUp Move
    // Booking ".
    Q_INVOKABLE void LoadUp(ui::Form *, const QString &mode, const QString &extra)
    {
        calls << QStringLiteral("LoadUp %1 %2").arg(mode, extra);
    }
    // The cost arrives as a Currency inside a QVariant and is logged as a plain number, so a cost
    // of 100 gives "Move 7 100 View Students 0 Summer Level 1" for booking 7.
    Q_INVOKABLE void LoadUp(int booking, const QVariant &cost, const QString &caller, int classId,
                            const QString &program, const QString &level)
    {
        calls << QStringLiteral("Move %1 %2 %3 %4 %5 %6")
                     .arg(booking)
                     .arg(cost.value<vb::Currency>().toDouble())
                     .arg(caller)
                     .arg(classId)
                     .arg(program, level);
    }
    Q_INVOKABLE void LoadCancellation(int booking, ui::Form *xf)
    {
        calls << QStringLiteral("Cancel %1 %2").arg(booking).arg(xf ? xf->objectName() : QString());
    }
    Q_INVOKABLE void Load_Students() { calls << QStringLiteral("Load_Students"); }
    // Joins the nine values with "|" so that a test can split them again and check them by
    // position. A value that contained "|" would shift the positions after it.
    Q_INVOKABLE void FillPage(const QString &owing, const QString &cls, const QString &dates,
                              const QString &instructor, const QString &name,
                              const QString &status, int booking, const QString &program,
                              const QString &pool)
    {
        calls << QStringList{owing, cls, dates, instructor, name, status, QString::number(booking),
                             program, pool}
                     .join(QLatin1Char('|'));
    }
    Q_INVOKABLE void Load(int booking) { calls << QStringLiteral("Load %1").arg(booking); }
    // Logs the text given and the combo's text at that moment, so a test can see whether the
    // caller filled the combo before it made this call.
    Q_INVOKABLE void AddToList(const QString &text)
    {
        calls << QStringLiteral("AddToList %1 / %2").arg(text, cbo->text());
    }
    // Built in the member's initialiser, so the combo is there as soon as the window is. The
    // window is its parent and deletes it.
    ui::SimpleCombo *cbo = [this] {
        auto *c = new ui::SimpleCombo(this);
        c->setObjectName(QStringLiteral("cbo"));
        return c;
    }();
    Q_INVOKABLE void Load_Duplicates() { calls << QStringLiteral("Load_Duplicates"); }
    // Entries are kept in call order. Tests clear the list before a click, so that a size of 1
    // afterwards means exactly one call came from that click.
    QStringList calls;
};

namespace {

// Prepares one student, Ann Lee, and one class in the program "Summer", and holds the helpers that
// the booking tests share. StudentDeletionTest builds on it.
class BookingActionsTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                            "('nobody', 'No Rights', '', 0)"));
        Global::LoadCurrentUserRights();
        students::RegisterStudentDetailsWindow();
        addIncomeAccount();
        program = addProgram(QStringLiteral("Summer"));
        classId = addClass(program);
        student = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    }
    void TearDown() override
    {
        // Save is switched off in the record windows that are still open before the base class
        // clears up, so that none of them enters that step as a record being edited.
        for (ui::Form *f : ui::Forms::all())
            if (auto *w = qobject_cast<frmStudentDetails *>(f))
                w->cmdSave->setEnabled(false);
        // The registries outlive a test, and some of the factories and procedures that tests
        // register hold references to local variables of that test. Empty entries take their
        // place, so that a later test cannot call into variables that are gone.
        for (const char *name : {"frmPassword", "frmCancelDialog", "frmMoveStudent",
                                 "frmFindStudent", "frmDuplicates", "frmRptConfSlip",
                                 "frmPayments", "frmDiscountPickList"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        ui::RegisterProcedure(QStringLiteral("mReports::ShowInvoiceStatement"), {});
        TimetableTest::TearDown();
    }
    ActionStandIn *standIn(const QString &name)
    {
        // The pointer is shared by the copies of the factory and clears itself when the window is
        // destroyed. Asking for the name again therefore gives the same window while it lives, and
        // a new one afterwards.
        auto holder = std::make_shared<QPointer<ActionStandIn>>();
        ui::RegisterWindow(name, [name, holder]() -> ui::Form * {
            if (!*holder) {
                *holder = new ActionStandIn(name);
                (*holder)->load();
            }
            return holder->data();
        });
        // Opened by name through the registry, so the test holds the same window that the code
        // under test will reach by that name. The cast holds because the factory registered just
        // above makes nothing but ActionStandIn.
        return static_cast<ActionStandIn *>(ui::LoadWindowByName(name));
    }
    // The id 0 opens the record of a new person. The user is handed on to LoadUp, which lets a
    // test work the window as "nobody" while another user is signed in.
    frmStudentDetails *open(qint32 id, const QString &user = {})
    {
        auto *w = ui::Forms::create<frmStudentDetails>();
        w->LoadUp(id, nullptr, user);
        return w;
    }
    // Makes the grid row of the booking the current one, as a click does.
    void pick(frmStudentDetails *w, qint32 booking)
    {
        // Row 0 is the heading, so the search starts at 1; column 0 holds the booking id as text.
        for (int r = 1; r < w->grd->rows(); ++r)
            if (w->grd->textMatrix(r, 0) == QString::number(booking)) {
                w->grd->setGridRow(r);
                w->grd->setGridCol(3);
                return;
            }
        ADD_FAILURE() << "no row of booking " << booking;
    }
    // Adds a charge with no payment, discount or tax, so the booking's balance rises by the
    // amount: "55" gives $55.00. The amount goes into the SQL without quotes and must be a plain
    // number; a minus sign makes it a credit.
    void charge(qint32 booking, const QString &amount)
    {
        exec(QStringLiteral("INSERT INTO Payments (BookingID, Amount, ChargeAmount, ChargeGST, "
                            "DiscountAmount, DiscountGST, Type, SID) VALUES (%1, 0, %2, 0, 0, 0, "
                            "'C', %3)")
                 .arg(booking)
                 .arg(amount)
                 .arg(student));
    }
    QString status(qint32 booking)
    {
        return value(QStringLiteral("SELECT Status FROM Bookings WHERE BookingID = %1").arg(booking))
            .toString();
    }
    QString lastTitle() const
    {
        return script->shown().isEmpty() ? QString() : script->shown().last().title;
    }
    qint32 program = 0, classId = 0, student = 0;
};

} // namespace

// Runs seven statuses against four buttons, 28 clicks in total. "Odd" plays a status with no rule
// of its own: such a booking can be cancelled and moved, but not confirmed or made tentative.
TEST_F(BookingActionsTest, LegendClicksByStatus)
{
    ActionStandIn *cancel = standIn(QStringLiteral("frmCancelDialog"));
    ActionStandIn *mover = standIn(QStringLiteral("frmMoveStudent"));
    const char *cannotConfirm = "Cannot Confirm";
    const char *cannotTentative = "Cannot Make Tentative";
    const struct
    {
        const char *status;
        // A leading "=" marks a status expected in the table after the click; text without it is
        // the title of a refusal box.
        const char *confirm;   // title shown, or the status stored afterwards
        const char *tentative; // the same
        const char *cancel;    // title shown, or "dialog"
        const char *move;      // title shown, or "move"
    } cases[] = {
        {"Tentative", "=Confirmed", "=Tentative", "dialog", "move"},
        {"Confirmed", "=Confirmed", "=Tentative", "dialog", "move"},
        {"Moved", cannotConfirm, cannotTentative, "Oops!", "Oops!"},
        {"Cancelled", cannotConfirm, cannotTentative, "You can't do it twice.", "Cannot Move."},
        {"No Show", cannotConfirm, cannotTentative, "dialog", "Oops!"},
        {"Waiting", cannotConfirm, cannotTentative, "Oops!", "Oops!"},
        {"Odd", cannotConfirm, cannotTentative, "dialog", "move"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        const QString word = QString::fromLatin1(c.status);
        // Makes one click on a booking and window of its own, so that a status changed by one
        // button does not reach the next.
        auto run = [&](const char *expected, auto click, ActionStandIn *target,
                       const QString &action) {
            const qint32 booking = addBooking(classId, student, word);
            frmStudentDetails *w = open(student);
            pick(w, booking);
            const qsizetype shown = script->shown().size();
            const QString text(QString::fromLatin1(expected));
            // An answer is queued just where a refusal box is expected. A stored status, the
            // cancel dialog and the move window come without a box.
            if (!text.startsWith(QLatin1Char('=')) && text != QLatin1String("dialog") &&
                text != QLatin1String("move"))
                script->answer(ui::vbOK);
            if (target)
                target->calls.clear();
            (w->*click)();
            // Dropping the first character turns "=Confirmed" into the status to compare with the
            // table; the number of boxes must not have grown.
            if (text.startsWith(QLatin1Char('='))) {
                EXPECT_EQ(status(booking), text.mid(1));
                EXPECT_EQ(script->shown().size(), shown);
            } else if (target && text == action) {
                // A failing ASSERT leaves just this lambda, so the other buttons and statuses are
                // still tried.
                ASSERT_EQ(target->calls.size(), 1);
                // Just the start of the entry is compared: the booking and the calling window for
                // a cancel, the booking for a move. The cost and the names that follow a move are
                // checked in the authorisation test.
                EXPECT_TRUE(target->calls.first().startsWith(
                    (action == QLatin1String("dialog") ? QStringLiteral("Cancel %1 frmStudentDetails")
                                                       : QStringLiteral("Move %1"))
                        .arg(booking)));
            } else {
                EXPECT_EQ(lastTitle(), text);
                EXPECT_EQ(status(booking), word) << "a refusal changes nothing";
                if (target) {
                    EXPECT_TRUE(target->calls.isEmpty());
                }
            }
            w->unload();
        };
        run(c.confirm, &frmStudentDetails::cmdConfirm_Click, nullptr, {});
        run(c.tentative, &frmStudentDetails::cmdTentative_Click, nullptr, {});
        run(c.cancel, &frmStudentDetails::cmdCancel_Click, cancel, QStringLiteral("dialog"));
        run(c.move, &frmStudentDetails::cmdMove_Click, mover, QStringLiteral("move"));
    }
    // The refusal texts, word for word.
    const QStringList texts = [&] {
        // The boxes pile up over the whole test, so their exact wording can be looked for once at
        // the end.
        QStringList all;
        for (const auto &d : script->shown())
            all << d.text;
        return all;
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "The status of the booking is No Show. You can only confirm Tentative bookings")));
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "The status of the booking is Odd. You can only make Confirmed bookings Tentative.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("This student is a no show. You cannot move them.")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("This student has been moved. You cannot cancel a moved booking.")));
}

TEST_F(BookingActionsTest, EmptyGridAndAGoneStudentChangeNothing)
{
    standIn(QStringLiteral("frmCancelDialog"));
    standIn(QStringLiteral("frmMoveStudent"));
    frmStudentDetails *w = open(student);
    // Without bookings there is no current row, so these six clicks must end without a box; no
    // answer is queued for one.
    for (auto click : {&frmStudentDetails::cmdConfirm_Click, &frmStudentDetails::cmdTentative_Click,
                       &frmStudentDetails::cmdCancel_Click, &frmStudentDetails::cmdMove_Click,
                       &frmStudentDetails::cmdNoShow_Click, &frmStudentDetails::cmdWLDel_Click})
        (w->*click)();
    EXPECT_TRUE(script->shown().isEmpty());

    // Added after the window was opened, so the history has to be loaded again before the row can
    // be picked.
    const qint32 booking = addBooking(classId, student, QStringLiteral("Tentative"));
    w->Load_LTS_History();
    pick(w, booking);
    // The booking row stays behind while its student goes. Confirm then has to stop without a
    // message and leave the status at Tentative.
    exec(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(student));
    w->cmdConfirm_Click();
    EXPECT_EQ(status(booking), QStringLiteral("Tentative"));
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(BookingActionsTest, CancelAndMoveAskForAuthorisationWithoutTheRight)
{
    ActionStandIn *password = standIn(QStringLiteral("frmPassword"));
    standIn(QStringLiteral("frmCancelDialog"));
    ActionStandIn *mover = standIn(QStringLiteral("frmMoveStudent"));
    const qint32 first = addBooking(classId, student, QStringLiteral("Confirmed"));
    const qint32 other = addClass(program, QStringLiteral("Level 2"), QStringLiteral("Tuesday"));
    const qint32 second = addBooking(other, student, QStringLiteral("Confirmed"));
    frmStudentDetails *w = open(student, QStringLiteral("nobody"));
    pick(w, first);
    w->cmdCancel_Click();
    // Cancel hands the booking id to the password window, but Move hands over an empty text, as
    // the expected entries show. The record window therefore has to remember which booking the
    // move was asked for.
    w->cmdMove_Click();
    EXPECT_EQ(password->calls, (QStringList{QStringLiteral("LoadUp Cancel Booking %1").arg(first),
                                            QStringLiteral("LoadUp Move Booking ")}));
    // Another row is clicked while the authorisation window waits; the approval
    // moves the booking that was asked for.
    pick(w, second);
    useraccess::RegisterAccessOperations();
    useraccess::AuthorisationRequest request;
    // The request carries the record window, the operation and the approver, but no booking. What
    // gets moved must come from the window, and it has to be first although second is now the
    // current row.
    request.xf = w;
    request.strMode = QStringLiteral("Move Booking");
    request.userId = QStringLiteral("i");
    useraccess::FindAuthorisedOperation(request.strMode)->action(request);
    ASSERT_EQ(mover->calls.size(), 1);
    EXPECT_EQ(mover->calls.first(),
              QStringLiteral("Move %1 100 View Students 0 Summer Level 1").arg(first));
    EXPECT_FALSE(w->cmdWLDel->isEnabled());
}

TEST_F(BookingActionsTest, ACancellationShowsInTheRecordAndFinishingRefreshesTheClassSearch)
{
    TimetableFakeWindow *search = loadClassSearch();
    const qint32 booking = addBooking(classId, student);
    charge(booking, QStringLiteral("55"));
    frmStudentDetails *w = open(student);
    ASSERT_EQ(w->txtBal->text(), QStringLiteral("$55.00"));
    // Reading the flag here discards any earlier search, so that the check below answers just for
    // FinishCancellation.
    search->searched();
    imodEnrolments::Cancellation cancellation;
    cancellation.bookingId = booking;
    cancellation.discount = vb::Currency(20);
    // The cancellation is saved directly and not through the window, so the record has to pick the
    // change up by itself: a balance of 55.00 less the discount of 20 leaves $35.00.
    ASSERT_TRUE(imodEnrolments::SaveCancellation(cancellation));
    ui::callByName(w, QStringLiteral("FinishCancellation"));
    EXPECT_TRUE(search->searched());
    // The record refreshes on a later turn of the event loop, so its fields may still hold the old
    // values until this has run.
    ovix::test::NextTurn();
    EXPECT_EQ(w->txtBal->text(), QStringLiteral("$35.00"));
    EXPECT_EQ(w->grdC->rows(), 3);
    EXPECT_EQ(w->grd->cellBackColor(1, 1), QColor(0xFF, 0x80, 0x80)) << "shown cancelled";
}

TEST_F(BookingActionsTest, WaitingListRemoval)
{
    const qint32 booking = addBooking(classId, student, QStringLiteral("Waiting"));
    frmStudentDetails *w = open(student);
    pick(w, booking);
    // Making the row the current one is not enough: it is the grid's click handler that enables
    // the removal button.
    w->grd_Click();
    EXPECT_TRUE(w->cmdWLDel->isEnabled());
    // The row is deleted behind the window's back while the grid still shows it. The removal then
    // finds nothing to delete, which has to end in a message and not in silence.
    exec(QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(booking));
    script->answer(ui::vbOK);
    w->cmdWLDel_Click();
    EXPECT_EQ(lastTitle(), QStringLiteral("Problem"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This booking (BKID#%1) could not be deleted because multiple "
                             "records for this BKID exist.")
                  .arg(booking));
    EXPECT_FALSE(w->cmdWLDel->isEnabled());

    // Now the ordinary case: no answer is queued, so the booking has to go without a question,
    // leaving just the heading row in the grid.
    const qint32 again = addBooking(classId, student, QStringLiteral("Waiting"));
    w->Load_LTS_History();
    pick(w, again);
    w->cmdWLDel_Click();
    ovix::test::NextTurn();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings")), 0);
    EXPECT_EQ(w->grd->rows(), 1);
}

// A no-show with a balance asks whether to clear it. Yes writes a ledger row that offsets the
// balance, No changes the status alone, and with nothing owing there is no question.
TEST_F(BookingActionsTest, NoShowClearsTheBalanceWhenAsked)
{
    TimetableFakeWindow *search = loadClassSearch();
    const struct
    {
        const char *charge; // "" for none
        int answer;         // 0: no question expected
        const char *asked;
        // The clearing row has the opposite sign of the balance and its GST is a tenth of it: a
        // balance of 40 gives -40 and -4, one of -12.50 gives 12.50 and 1.25.
        double chargeAmount, chargeGst; // of the clearing row; 0 0 for none
    } cases[] = {
        {"40", ui::vbYes, "$40.00", -40.00, -4.00},
        {"-12.5", ui::vbYes, "-$12.50", 12.50, 1.25},
        {"40", ui::vbNo, "$40.00", 0, 0},
        {"", 0, "", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        // The clearing rows are counted over the whole table further down, so those of the
        // previous case must be gone.
        exec(QStringLiteral("DELETE FROM Payments"));
        const qint32 booking = addBooking(classId, student);
        if (*c.charge)
            charge(booking, QString::fromLatin1(c.charge));
        frmStudentDetails *w = open(student);
        pick(w, booking);
        const qsizetype before = script->shown().size();
        if (c.answer)
            script->answer(c.answer);
        search->searched();
        w->cmdNoShow_Click();
        ovix::test::NextTurn();
        EXPECT_EQ(status(booking), QStringLiteral("No Show"));
        if (c.answer) {
            ASSERT_EQ(script->shown().size(), before + 1);
            EXPECT_EQ(script->shown().last().title, QStringLiteral("What do you want to do?"));
            EXPECT_EQ(script->shown().last().text,
                      QStringLiteral("This booking has a balance of %1. Do you want to clear this?")
                          .arg(QString::fromLatin1(c.asked)));
        } else {
            EXPECT_EQ(script->shown().size(), before);
        }
        // 'Moved' as the receipt number is what marks a clearing row here; charge() does not fill
        // that column.
        const int rows = count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = 'Moved'"));
        if (c.chargeAmount == 0) {
            EXPECT_EQ(rows, 0);
        } else {
            ASSERT_EQ(rows, 1);
            // The clearing is a charge row of type "C", like the charge it offsets. Its Amount is
            // 0 because no money changes hands.
            auto rs = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT ChargeAmount, ChargeGST, Type, AuthorisedBy, Amount, SID, "
                               "RevenueAccount, TaxCode, PassportFee, SessionNo, ReceivedFrom "
                               "FROM Payments WHERE ReceiptNo = 'Moved'"));
            EXPECT_DOUBLE_EQ(rs->value(0).value<vb::Currency>().toDouble(), c.chargeAmount);
            EXPECT_DOUBLE_EQ(rs->value(1).value<vb::Currency>().toDouble(), c.chargeGst);
            EXPECT_EQ(rs->value(2).toString(), QStringLiteral("C"));
            EXPECT_EQ(rs->value(3).toString(), QStringLiteral("Ovix"));
            EXPECT_DOUBLE_EQ(rs->value(4).value<vb::Currency>().toDouble(), 0);
            EXPECT_EQ(rs->value(5).toInt(), student);
            EXPECT_EQ(rs->value(6).toString(), QStringLiteral("4-1000"));
            EXPECT_EQ(rs->value(7).toString(), QStringLiteral("GST"));
            EXPECT_EQ(rs->value(8).toInt(), 0);
            EXPECT_EQ(rs->value(9).toInt(), 0);
            EXPECT_EQ(rs->value(10).toString(), QStringLiteral("Ann Lee"));
            // 40 and -40 leave nothing owing, which shows that the 4 of GST is contained in the
            // charge and not added to it.
            EXPECT_EQ(imodEnrolments::GetBookingOwing(booking), vb::Currency());
        }
        EXPECT_EQ(w->txtBal->text(),
                  QStringLiteral("$%1.00").arg(c.answer == ui::vbNo ? 40 : 0));
        EXPECT_EQ(w->grd->cellBackColor(w->grd->gridRow(), 1), QColor(0xC0, 0x00, 0xC0));
        EXPECT_TRUE(search->searched());
        w->unload();
        // Without this the next case would open the record with this case's booking still in the
        // grid.
        exec(QStringLiteral("DELETE FROM Bookings"));
    }
}

// The record's list was read; another workstation changes the booking before the
// button's write, which reads it again and leaves it as it was left.
TEST_F(BookingActionsTest, ABookingChangedElsewhereIsLeftAsItIs)
{
    const QString changed = QStringLiteral("This booking has changed since you were asked (on "
                                           "another computer). Nothing was changed; please check "
                                           "it and try again.");
    // The no-show's balance is paid elsewhere while the question waits.
    const qint32 owing = addBooking(classId, student);
    charge(owing, QStringLiteral("40"));
    frmStudentDetails *w = open(student);
    pick(w, owing);
    // The callback runs while the question is open. The 40 is paid there, so clearing the 40 the
    // user was asked about would leave the booking 40 in credit. The no-show must be dropped as a
    // whole, status included.
    script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
        execElsewhere(QStringLiteral("INSERT INTO Payments (BookingID, Amount, ChargeAmount, "
                                     "ChargeGST, DiscountAmount, DiscountGST, Type, SID) VALUES "
                                     "(%1, 40, 0, 0, 0, 0, 'P', %2)")
                          .arg(owing)
                          .arg(student));
    });
    script->answer(ui::vbOK);
    w->cmdNoShow_Click();
    EXPECT_EQ(script->shown().last().text, changed);
    EXPECT_EQ(status(owing), QStringLiteral("Confirmed"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = 'Moved'")), 0);

    // Confirm of a Tentative booking cancelled elsewhere: refused with its status.
    const qint32 tentative = addBooking(classId, student, QStringLiteral("Tentative"));
    w->Load_LTS_History();
    pick(w, tentative);
    // Done after the pick, so the grid still says Tentative and a fresh read of the table is
    // needed to learn the new status.
    execElsewhere(QStringLiteral("UPDATE Bookings SET Status = 'Cancelled' WHERE BookingID = %1")
                      .arg(tentative));
    script->answer(ui::vbOK);
    w->cmdConfirm_Click();
    EXPECT_EQ(lastTitle(), QStringLiteral("Cannot Confirm"));
    EXPECT_EQ(status(tentative), QStringLiteral("Cancelled"));

    // A waiting booking upgraded elsewhere is not removed from the waiting list.
    const qint32 waiting = addBooking(classId, student, QStringLiteral("Waiting"));
    w->Load_LTS_History();
    pick(w, waiting);
    execElsewhere(QStringLiteral("UPDATE Bookings SET Status = 'Confirmed' WHERE BookingID = %1")
                      .arg(waiting));
    script->answer(ui::vbOK);
    // The removal must go by the stored status and not by the grid, or it would delete a booking
    // that is now confirmed.
    w->cmdWLDel_Click();
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This booking is no longer on the waiting list (it may have been "
                             "changed on another computer). It was not deleted."));
    EXPECT_EQ(status(waiting), QStringLiteral("Confirmed"));
}

// A cancelled or moved booking is no booking to mark a no-show: marked, a moved one would stand
// again in its old class beside the one it was moved to, and a cancelled one would come back
// through "No Show" as the class view restores it. Refused whether the list shows it so or
// another workstation cancels or moves it while the balance question waits; nothing written.
TEST_F(BookingActionsTest, ACancelledOrMovedBookingIsNotMarkedANoShow)
{
    const QString cancelled = QStringLiteral("This booking has been cancelled, so it cannot be "
                                             "marked a No Show. Nothing was changed.");
    const QString moved = QStringLiteral("This booking has been moved to another class, so it "
                                         "cannot be marked a No Show. Nothing was changed.");
    const struct
    {
        const char *status;
        bool elsewhere; // changed while the question waits, the list still showing it Confirmed
        const char *told;
    } cases[] = {{"Cancelled", false, "cancelled"},
                 {"Moved", false, "moved"},
                 {"Cancelled", true, "cancelled"},
                 {"Moved", true, "moved"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.elsewhere ? " elsewhere" : ""));
        const qint32 booking = addBooking(classId, student);
        charge(booking, QStringLiteral("40"));
        const QString to = QString::fromLatin1(c.status);
        // One statement serves both ways: it runs before the window opens, or from the other
        // workstation while the question waits.
        const QString setStatus =
            QStringLiteral("UPDATE Bookings SET Status = '%1' WHERE BookingID = %2")
                .arg(to)
                .arg(booking);
        if (!c.elsewhere)
            exec(setStatus);
        frmStudentDetails *w = open(student);
        pick(w, booking);
        // Counted after the charge was added, so an unchanged number at the end means that no
        // clearing row was written.
        const int rowsBefore = count(QStringLiteral("SELECT * FROM Payments"));
        // Answers are used in order, so the Yes to the balance question has to be queued ahead of
        // the OK to the refusal. When the list already shows the new status there is no question,
        // and the OK alone is queued.
        if (c.elsewhere)
            script->answer(ui::vbYes, [&](const ui::ShownDialog &) { execElsewhere(setStatus); });
        script->answer(ui::vbOK);
        w->cmdNoShow_Click();
        EXPECT_EQ(script->shown().last().text,
                  QLatin1String(c.told) == QLatin1String("moved") ? moved : cancelled);
        EXPECT_EQ(status(booking), to);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), rowsBefore);
        w->unload();
    }
    // The rule itself, without the window: a moved booking owing nothing asks no question.
    const qint32 booking = addBooking(classId, student, QStringLiteral("Moved"));
    // The balance passed is nil, so no question can be involved: the refusal must come from
    // RecordNoShow's own look at the booking.
    EXPECT_EQ(imodStudents::RecordNoShow(booking, student, vb::Currency()),
              imodStudents::NoShowResult::Moved);
    EXPECT_EQ(status(booking), QStringLiteral("Moved"));
}

TEST_F(BookingActionsTest, ABookingsProgramIsFoundByItsKeyNotItsName)
{
    // A second "Summer", untaxed: its booking's clearing row and statement are its own.
    const qint32 twin = addProgram(QStringLiteral("Summer"));
    exec(QStringLiteral("UPDATE Programs SET TaxCode = 'N-T' WHERE ProgramID = %1").arg(twin));
    const qint32 booking = addBooking(addClass(twin), student);
    charge(booking, QStringLiteral("40"));
    QVariantList invoice;
    ui::RegisterProcedure(QStringLiteral("mReports::ShowInvoiceStatement"),
                          [&](const QVariantList &args) {
                              invoice = args;
                              return QVariant();
                          });
    loadClassSearch();
    frmStudentDetails *w = open(student);
    pick(w, booking);
    w->cmdInvoice_Click();
    ASSERT_EQ(invoice.size(), 5);
    EXPECT_EQ(invoice[4].toInt(), twin);

    script->answer(ui::vbYes);
    w->cmdNoShow_Click();
    // Tax code and GST are joined into one text to compare them at once. The untaxed program gives
    // "N-T/0"; found by name it could have been the first "Summer", where a charge of 40 carries 4
    // of tax.
    EXPECT_EQ(value(QStringLiteral("SELECT TaxCode & '/' & ChargeGST FROM Payments WHERE "
                                   "ReceiptNo = 'Moved'")),
              QStringLiteral("N-T/0"));
}

TEST_F(BookingActionsTest, NoShowOfOddRows)
{
    // A program whose name needs quoting, and a one-off class of no program.
    const qint32 quoted = addProgram(QStringLiteral("O'Brien's"));
    const qint32 quotedClass = addClass(quoted);
    const qint32 oneOff = addClass(0);
    const qint32 a = addBooking(quotedClass, student);
    const qint32 b = addBooking(oneOff, student);
    charge(a, QStringLiteral("30"));
    charge(b, QStringLiteral("10"));
    frmStudentDetails *w = open(student);
    // Clearing has to work for both rows. The apostrophes in the program's name would end an SQL
    // string early if they were not doubled, and the one-off class has no program to take a tax
    // code from.
    for (const qint32 booking : {a, b}) {
        pick(w, booking);
        script->answer(ui::vbYes);
        w->cmdNoShow_Click();
        EXPECT_EQ(status(booking), QStringLiteral("No Show"));
        EXPECT_EQ(imodEnrolments::GetBookingOwing(booking), vb::Currency());
    }
    EXPECT_EQ(value(QStringLiteral("SELECT ChargeGST FROM Payments WHERE ReceiptNo = 'Moved' AND "
                                   "BookingID = %1").arg(a)).value<vb::Currency>(),
              vb::Currency(-3));
    EXPECT_EQ(value(QStringLiteral("SELECT ChargeGST FROM Payments WHERE ReceiptNo = 'Moved' AND "
                                   "BookingID = %1").arg(b)).value<vb::Currency>(),
              vb::Currency()) << "no program: no tax";

    // A blocked ledger write leaves the status as it was too, and says so.
    const qint32 c = addBooking(classId, student);
    charge(c, QStringLiteral("15"));
    // Set after the charge, because charge() itself inserts into Payments and would be refused
    // too.
    block(QStringLiteral("Payments"), QStringLiteral("INSERT"));
    w->Load_LTS_History();
    pick(w, c);
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdNoShow_Click();
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("The booking could not be marked a No Show. Nothing was changed.")))
        << qPrintable(script->shown().last().text);
    EXPECT_EQ(status(c), QStringLiteral("Confirmed"));
    // The one row left is the charge. The new status and the clearing row are written together or
    // not at all.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1").arg(c)), 1);

    // A waiting-list row is refused.
    const qint32 waiting = addBooking(classId, student, QStringLiteral("Waiting"));
    w->Load_LTS_History();
    pick(w, waiting);
    script->answer(ui::vbOK);
    w->cmdNoShow_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_EQ(status(waiting), QStringLiteral("Waiting"));
}

// Compares the nine values handed to the slip window with what the grid shows for three bookings,
// then checks that a waiting-list booking gets a refusal and no slip.
TEST_F(BookingActionsTest, ClassDetailsSlipValues)
{
    ActionStandIn *slip = standIn(QStringLiteral("frmRptConfSlip"));
    const qint32 oneOff = addClass(0, QStringLiteral("Level 1"), QStringLiteral("Friday"));
    const qint32 a = addBooking(oneOff, student, QStringLiteral("Confirmed"));
    const qint32 b = addBooking(classId, student, QStringLiteral("No Show"));
    const qint32 c = addBooking(classId, student, QStringLiteral("Odd"));
    const qint32 waiting = addBooking(classId, student, QStringLiteral("Waiting"));
    charge(b, QStringLiteral("12.5"));
    frmStudentDetails *w = open(student);
    EXPECT_TRUE(w->cmdPrintConfirmation->isEnabled());
    EXPECT_FALSE(w->cmdReceivePayments->isEnabled()) << "no payments window yet";
    w->SSTab1->setCurrentIndex(3);
    ovix::test::saveScreenshot(w, QStringLiteral("frmStudentDetails-history"));
    w->setFieldText(1, QStringLiteral("Annie")); // the slip takes the name as shown
    const struct
    {
        qint32 booking;
        const char *status;
        // A class without a program is printed as "One-Off Enrolments", and the status "Odd" comes
        // out as "Tentative".
        const char *program;
    } cases[] = {{a, "Confirmed", "One-Off Enrolments"}, {b, "No Show", "Summer"},
                 {c, "Tentative", "Summer"}};
    for (const auto &k : cases) {
        pick(w, k.booking);
        const int r = w->grd->gridRow();
        slip->calls.clear();
        w->cmdPrintConfirmation_Click();
        ASSERT_EQ(slip->calls.size(), 1);
        const QStringList v = slip->calls.first().split(QLatin1Char('|'));
        ASSERT_EQ(v.size(), 9);
        EXPECT_EQ(v[0], w->grd->textMatrix(r, 7));
        // Each of the columns 2, 3 and 4 is followed by a blank, so the expected text ends in one.
        EXPECT_EQ(v[1], w->grd->textMatrix(r, 2) + QLatin1Char(' ') + w->grd->textMatrix(r, 3) +
                            QLatin1Char(' ') + w->grd->textMatrix(r, 4) + QLatin1Char(' '));
        EXPECT_TRUE(v[2].contains(QStringLiteral(" to "))) << v[2].toStdString();
        EXPECT_EQ(v[4], QStringLiteral("Annie Lee"));
        EXPECT_EQ(v[5], QString::fromLatin1(k.status));
        EXPECT_EQ(v[6], QString::number(k.booking));
        EXPECT_EQ(v[7], QString::fromLatin1(k.program));
    }
    // The log still holds the last slip of the loop, that of the booking with the status "Odd",
    // which has no charge.
    EXPECT_EQ(slip->calls.first().section(QLatin1Char('|'), 0, 0), QStringLiteral("$0.00"));
    pick(w, b);
    slip->calls.clear();
    w->cmdPrintConfirmation_Click();
    EXPECT_EQ(slip->calls.first().section(QLatin1Char('|'), 0, 0), QStringLiteral("$12.50"));

    pick(w, waiting);
    slip->calls.clear();
    script->answer(ui::vbOK);
    w->cmdPrintConfirmation_Click();
    EXPECT_TRUE(slip->calls.isEmpty());
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("You cannot print Class Details Slips for waiting list bookings!"));
}

TEST_F(BookingActionsTest, InvoicePaymentDiscountAndTheUnsavedPerson)
{
    QVariantList invoice;
    ui::RegisterProcedure(QStringLiteral("mReports::ShowInvoiceStatement"),
                          [&](const QVariantList &args) {
                              invoice = args;
                              return QVariant();
                          });
    ActionStandIn *payments = standIn(QStringLiteral("frmPayments"));
    QList<ActionStandIn *> discounts;
    // Unlike standIn, this factory makes a new window at each request, so that the test can tell
    // two windows from one that is used twice.
    ui::RegisterWindow(QStringLiteral("frmDiscountPickList"), [&discounts]() -> ui::Form * {
        discounts << new ActionStandIn(QStringLiteral("frmDiscountPickList"));
        return discounts.last();
    });
    const qint32 oneOff = addClass(0);
    const qint32 a = addBooking(oneOff, student);
    const qint32 b = addBooking(classId, student);
    frmStudentDetails *w = open(student);

    pick(w, a);
    w->cmdInvoice_Click();
    ASSERT_EQ(invoice.size(), 5);
    EXPECT_EQ(invoice[0].toInt(), student);
    EXPECT_EQ(invoice[4].toInt(), 0) << "a one-off row names no program";
    pick(w, b);
    w->cmdInvoice_Click();
    EXPECT_EQ(invoice[4].toInt(), program);
    EXPECT_TRUE(invoice[3].toBool());

    w->cmdReceivePayments_Click();
    const QString text = QStringLiteral("Lee, Ann (SID#%1)").arg(student);
    // %1 is filled in twice: the text passed to AddToList and the combo's text at that moment must
    // both name the student.
    EXPECT_EQ(payments->calls, QStringList{QStringLiteral("AddToList %1 / %1").arg(text)});

    w->cmdDiscount_Click();
    w->cmdDiscount_Click();
    ASSERT_EQ(discounts.size(), 2) << "a new window per click";
    EXPECT_EQ(discounts[1]->calls, QStringList{QStringLiteral("Load %1").arg(b)});

    // With the id 0 there is no saved student to print, so both clicks have to stop at a box. Two
    // answers are queued, one for each.
    frmStudentDetails *fresh = open(0);
    script->answer(ui::vbOK).answer(ui::vbOK);
    fresh->cmdPrintDetails_Click();
    fresh->cmdDetailsForm_Click(1);
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("You must save this student before you can print their details."));
    EXPECT_EQ(script->shown()[1].text, QStringLiteral("You must save this student before you can "
                                                      "print a Details & Declaration form."));
    EXPECT_EQ(script->shown()[1].title, QStringLiteral("Oops!"));
}

namespace {

// Adds what the deletion tests share: getting through the confirmation window, reading the delete
// log and telling whether a record window is still open.
class StudentDeletionTest : public BookingActionsTest
{
protected:
    // Asks for the deletion in the window and types yes in the confirmation window.
    void confirm(frmStudentDetails *w, const QString &expectedUser = QStringLiteral("i"))
    {
        w->cmdDelete_Click();
        confirmRequest(expectedUser);
    }
    // Kept apart from confirm() because, after an approval by another user, the confirmation
    // window is opened by the authorised operation and not by a click on Delete in this helper.
    void confirmRequest(const QString &expectedUser)
    {
        auto *dialog =
            static_cast<frmConfirmDelete *>(ui::Forms::find(QStringLiteral("frmConfirmDelete")));
        // Without a confirmation window there is nothing to fill in. The ASSERT leaves this
        // helper, but not the test that called it.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->txtReason->text(), QStringLiteral("Delete Student"));
        EXPECT_EQ(dialog->txtUserID->text(), expectedUser);
        dialog->txtField->setText(QStringLiteral("yes"));
        dialog->cmdOK_Click();
        flush();
    }
    // Lists the log in the order of its ids, each row as "record|action|user", for example "Ann
    // Lee|Delete Student|I".
    QStringList logRows()
    {
        QStringList rows;
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT Record, Action, UserID FROM DeleteLog ORDER BY DeleteLogID"));
        for (; !rs->eof(); rs->moveNext())
            rows << rs->value(0).toString() + QLatin1Char('|') + rs->value(1).toString() +
                        QLatin1Char('|') + rs->value(2).toString();
        return rows;
    }
    // A window counts as open if it still exists and is still listed among the forms. The QPointer
    // is null once the window is destroyed, so it is tested first.
    bool isOpen(QPointer<frmStudentDetails> w) { return w && ui::Forms::all().contains(w.data()); }
    int students() { return count(QStringLiteral("SELECT * FROM Students")); }
};

} // namespace

TEST_F(StudentDeletionTest, WithoutBookingsTheConfirmationDeletesAtOnce)
{
    // Loaded before the deletion, because the test checks that open windows are told to read their
    // lists again.
    ActionStandIn *find = standIn(QStringLiteral("frmFindStudent"));
    ActionStandIn *duplicates = standIn(QStringLiteral("frmDuplicates"));
    TimetableFakeWindow *search = loadClassSearch();
    search->searched();
    QPointer<frmStudentDetails> w = open(student);
    EXPECT_TRUE(w->cmdDelete->isEnabled());
    EXPECT_FALSE(open(0)->cmdDelete->isEnabled()) << "a new person has nothing to delete";
    confirm(w);
    EXPECT_TRUE(script->shown().isEmpty()) << "no last-chance question";
    EXPECT_EQ(students(), 0);
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("Ann Lee|Delete Student|I")});
    // The time differs from run to run, so just its length, 22 characters, is compared with that
    // of a sample.
    EXPECT_EQ(value(QStringLiteral("SELECT LogTime FROM DeleteLog")).toString().size(),
              QStringLiteral("2026/01/01 10:00:00 AM").size());
    EXPECT_FALSE(isOpen(w));
    EXPECT_EQ(find->calls, QStringList{QStringLiteral("Load_Students")});
    EXPECT_EQ(duplicates->calls, QStringList{QStringLiteral("Load_Duplicates")});
    EXPECT_TRUE(search->searched());
}

TEST_F(StudentDeletionTest, BookingsGoAfterTheLastChanceAndPaymentsStay)
{
    // A cancelled booking still counts: it brings up the last question and is deleted with the
    // student.
    const qint32 booking = addBooking(classId, student, QStringLiteral("Cancelled"));
    charge(booking, QStringLiteral("20"));
    const QString photo = frmStudentDetails::PersonPhotoFile(student);
    // The folder may not exist yet, and opening a file for writing does not create it. An empty
    // file is enough to show that the deletion removes the photo.
    QDir().mkpath(QFileInfo(photo).path());
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A second student in the same class shows that bookings are deleted by student and not by
    // class.
    const qint32 other = addStudent(QStringLiteral("Bo"), QStringLiteral("Kim"));
    addBooking(classId, other);

    QPointer<frmStudentDetails> w = open(student);
    script->answer(ui::vbYes);
    confirm(w);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().first().title, QStringLiteral("Last chance"));
    EXPECT_EQ(script->shown().first().text,
              QStringLiteral("There are 1 bookings for this student. Deleting the student will "
                             "also delete these bookings.\r\n\r\nAre you sure you want to delete "
                             "the student?"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1").arg(student)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1").arg(other)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE SID = %1").arg(student)), 1);
    EXPECT_FALSE(QFile::exists(photo));
    EXPECT_EQ(students(), 1);
    EXPECT_FALSE(isOpen(w));
}

// The last chance told of one booking; another workstation books the student again
// before Yes: nothing is deleted and the window stays.
TEST_F(StudentDeletionTest, BookingsMadeWhileTheLastChanceWaitedKeepTheStudent)
{
    addBooking(classId, student);
    QPointer<frmStudentDetails> w = open(student);
    // The deletion has to look at the bookings again when it writes: 1 was asked about and 2 are
    // found, so it stops.
    script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
        execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) VALUES "
                                     "(%1, %2, 'Confirmed')")
                          .arg(student)
                          .arg(classId));
    });
    script->answer(ui::vbOK);
    confirm(w);
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The student's bookings have changed since you were asked. Nothing "
                             "was deleted; please try again."));
    EXPECT_EQ(students(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1").arg(student)), 2);
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_TRUE(isOpen(w));
}

// An approved opening of a record whose student another workstation deleted since
// it was chosen: said so, and no blank new-student record opens.
TEST_F(BookingActionsTest, AnApprovedEditOfAStudentDeletedMeanwhileOpensNoRecord)
{
    ActionStandIn *adder = standIn(QStringLiteral("frmAddBooking"));
    // The pick list keeps each entry's StudentID, as the real one does.
    adder->cbo->addItems({{QStringLiteral("Lee, Ann (SID#%1)").arg(student), long(student)}});
    // The text has to match the entry for it to be selected. The check of listIndex makes sure of
    // that before the student is deleted.
    adder->cbo->setText(QStringLiteral("Lee, Ann (SID#%1)").arg(student));
    ASSERT_GE(adder->cbo->listIndex(), 0);
    const qint32 gone = addStudent(QStringLiteral("Bo"), QStringLiteral("Kim"));
    const struct
    {
        const char *operation;
        // The first operation gets no extra text and has to take the student from the combo; the
        // other four carry the StudentID here.
        QString extra;
    } cases[] = {
        {"Edit Student Bkg", QString()},
        {"Class Edit Student", QString::number(gone)},
        {"Edit Student from Bkg Window", QString::number(gone)},
        {"Edit Student from Bkg Window Load Notes", QString::number(gone)},
        {"PreEnrol Edit Student", QString::number(gone)},
    };
    // Both students are deleted after they were chosen, so the combo and the extra text now hold
    // ids that have no row.
    execElsewhere(
        QStringLiteral("DELETE FROM Students WHERE StudentID IN (%1, %2)").arg(student).arg(gone));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operation);
        useraccess::AuthorisationRequest r;
        r.xf = adder;
        r.strMode = QString::fromLatin1(c.operation);
        r.strExtraInfo = c.extra;
        r.userId = QStringLiteral("i");
        const qsizetype before = script->shown().size();
        script->answer(ui::vbOK);
        useraccess::FindAuthorisedOperation(r.strMode)->action(r);
        ASSERT_EQ(script->shown().size(), before + 1);
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("This student no longer exists. It may have been deleted on "
                                 "another computer."));
        for (ui::Form *f : ui::Forms::all())
            EXPECT_EQ(qobject_cast<frmStudentDetails *>(f), nullptr);
    }
}

TEST_F(StudentDeletionTest, AnsweringNoKeepsEverythingAndStillRefreshesTheSearch)
{
    ActionStandIn *find = standIn(QStringLiteral("frmFindStudent"));
    addBooking(classId, student);
    QPointer<frmStudentDetails> w = open(student);
    script->answer(ui::vbNo);
    confirm(w);
    EXPECT_EQ(students(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings")), 1);
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_TRUE(isOpen(w));
    EXPECT_EQ(find->calls, QStringList{QStringLiteral("Load_Students")});
}

TEST_F(StudentDeletionTest, ABlockedWriteDeletesNothingAndSaysSo)
{
    addBooking(classId, student);
    // The delete of the student fails, but the bookings and the log entry belong to the same piece
    // of work, so neither of them may be changed by it.
    block(QStringLiteral("Students"), QStringLiteral("DELETE"));
    QPointer<frmStudentDetails> w = open(student);
    script->answer(ui::vbYes).answer(ui::vbOK);
    confirm(w);
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Delete Student"));
    // Compared up to the error number, since the number and the engine's own wording follow.
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("The student could not be deleted. Nothing was changed. (Err#")));
    EXPECT_EQ(students(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings")), 1) << "rolled back";
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_TRUE(isOpen(w));
}

TEST_F(StudentDeletionTest, AuthorisedByAnotherUserTheSignedInUserIsLogged)
{
    ActionStandIn *password = standIn(QStringLiteral("frmPassword"));
    // The signed-in user is switched to one without the right to delete. The rights are loaded
    // again because they belong to the current user; Delete then goes to the password window.
    Global::CurrentUserId = QStringLiteral("nobody");
    Global::LoadCurrentUserRights();
    QPointer<frmStudentDetails> first = open(student);
    // A second window on the same student shows that the approval acts on, and closes, the window
    // named in the request.
    QPointer<frmStudentDetails> second = open(student);
    first->cmdDelete_Click();
    EXPECT_EQ(password->calls,
              QStringList{QStringLiteral("LoadUp Delete Student %1").arg(student)});
    useraccess::RegisterAccessOperations();
    useraccess::AuthorisationRequest request;
    request.xf = first.data();
    request.strMode = QStringLiteral("Delete Student");
    request.strExtraInfo = QString::number(student);
    request.userId = QStringLiteral("i");
    useraccess::FindAuthorisedOperation(request.strMode)->action(request);
    // The confirmation window shows the approver "i", yet the log below has to name the signed-in
    // user, "NOBODY".
    confirmRequest(QStringLiteral("i"));
    Global::CurrentUserId = QStringLiteral("i");
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("Ann Lee|Delete Student|NOBODY")});
    EXPECT_FALSE(isOpen(first));
    EXPECT_TRUE(isOpen(second)) << "the other window stays on the deleted student";
}

// A window still open on a student deleted through another window of this workstation says
// so at its save (not "another workstation"), and keeps what was typed.
TEST_F(StudentDeletionTest, AWindowOnAStudentDeletedInAnotherWindowSaysSo)
{
    QPointer<frmStudentDetails> first = open(student);
    QPointer<frmStudentDetails> second = open(student);
    confirm(first);
    ASSERT_EQ(students(), 0);
    second->cmdEdit_Click();
    second->setFieldText(5, QStringLiteral("2 Lane"));
    script->answer(ui::vbOK);
    // False means that nothing was saved. The count of 0 students below shows that the save did
    // not insert the student again either.
    EXPECT_FALSE(second->cmdSave_Click());
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("This student (\"Ann Lee\") was deleted in another window, so "
                             "nothing was saved. What you typed is still in the window."));
    EXPECT_EQ(second->fieldText(5), QStringLiteral("2 Lane"));
    EXPECT_EQ(students(), 0);
    second->cmdSave->setEnabled(false);
}

TEST_F(StudentDeletionTest, NamesAreLoggedAsTyped)
{
    const QString name = QStringLiteral("O'Brien \"Bo\" #1; <b>&amp;");
    // Calls the deletion without the window. The name goes into the log unchanged, while the user
    // is put in capitals: "ann" becomes "ANN".
    EXPECT_EQ(imodStudents::DeleteStudentRecord(student, name, QStringLiteral("ann"), {}, 0),
              imodStudents::StudentDeletion::Deleted);
    EXPECT_EQ(logRows(), QStringList{name + QStringLiteral("|Delete Student|ANN")});
    EXPECT_EQ(imodStudents::DeleteStudentRecord(student, name, QStringLiteral("ann"), {}, 0),
              imodStudents::StudentDeletion::Missing)
        << "gone already: nothing is logged";
    EXPECT_EQ(logRows().size(), 1);
}

TEST_F(StudentDeletionTest, DeletingTheSelectedBookingLogsItsClass)
{
    const qint32 booking = addBooking(classId, student);
    frmStudentDetails *w = open(student);
    pick(w, booking);
    // Deletes the booking of the current row without a question. The log entry names the student
    // and the class, with the action "Delete" instead of the "Delete Student" of a whole record.
    w->DeleteStudentBooking(QStringLiteral("kim"));
    ovix::test::NextTurn();
    EXPECT_EQ(logRows(),
              QStringList{QStringLiteral("Ann Lee from Class #%1|Delete|KIM").arg(classId)});
    EXPECT_EQ(w->grd->rows(), 1);
    w->DeleteStudentBooking(QStringLiteral("kim")); // an empty grid: nothing written
    EXPECT_EQ(logRows().size(), 1);
}

// Another workstation holding the file past the wait refuses each booking change of the
// record: the user is told in the engine's words, and the booking stays as it was.
TEST_F(BookingActionsTest, AChangeRefusedByAnotherWorkstationsLockIsTold)
{
    // Declared first so that the lock wait shortened on the next line is put back when the test
    // ends, even if an ASSERT leaves it early.
    ovix::test::Restore restore;
    ovix::test::ShortenLockWait(restore, dataFile);

    const struct
    {
        const char *status;
        // A lambda without captures turns into a plain function pointer, which lets one table hold
        // calls with and without arguments.
        void (*act)(frmStudentDetails *);
        const char *refused;
    } cases[] = {
        {"Waiting", [](frmStudentDetails *w) { w->cmdWLDel_Click(); },
         "The booking could not be deleted."},
        {"Confirmed", [](frmStudentDetails *w) { w->cmdNoShow_Click(); },
         "The booking could not be marked a No Show."},
        {"Confirmed", [](frmStudentDetails *w) { w->DeleteStudentBooking(QStringLiteral("kim")); },
         "The booking could not be deleted."},
        {"Tentative", [](frmStudentDetails *w) { w->cmdConfirm_Click(); },
         "The booking could not be confirmed."},
        {"Confirmed", [](frmStudentDetails *w) { w->cmdTentative_Click(); },
         "The booking could not be made Tentative."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refused);
        const qint32 booking = addBooking(classId, student, QString::fromLatin1(c.status));
        frmStudentDetails *w = open(student);
        pick(w, booking);
        w->grd_Click();
        // The second connection starts its transaction after the window has read its data, so it
        // is the button's write that meets the lock.
        jet::Connection other(jet::connectionStringFor(dataFile));
        other.open();
        other.beginTrans();
        script->answer(ui::vbOK);
        c.act(w);
        // Ended before the checks, because the delete of the booking further down writes to the
        // file and would meet the same lock.
        other.rollbackTrans();
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(lastTitle(), QStringLiteral("Oops!"));
        EXPECT_EQ(script->shown().last().text,
                  QString::fromLatin1(c.refused) +
                      QStringLiteral(" Nothing was changed. (Err#-2147467259 - Could not update; "
                                     "currently locked by another user.)"));
        EXPECT_EQ(status(booking), QString::fromLatin1(c.status));
        // The booking is removed so that the next case starts with an empty history.
        exec(QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(booking));
        w->unload();
        flush();
    }
}

#include "bookingactions_test.moc"

// The same student open in two windows, the one behind showing her as she was before the
// front one saved a change: Delete in the front window deletes through it, not through the
// window behind (which took the window's own save for a change on another workstation and,
// answered No, closed the confirmation with the student left).
TEST_F(StudentDeletionTest, DeleteActsThroughTheWindowWhoseDeleteWasConfirmed)
{
    // Opened first, so a search that took the first window on this student would find this one,
    // which still shows the old values.
    QPointer<frmStudentDetails> behind = open(student);
    QPointer<frmStudentDetails> front = open(student);
    front->cmdEdit_Click();
    front->setFieldText(6, QStringLiteral("Cairns"));
    ASSERT_TRUE(front->cmdSave_Click());
    script->answer(ui::vbNo); // to a question nobody should see
    confirm(front);
    // Titles and texts are collected so that a failure prints which box came up, not just that
    // there was one.
    QStringList boxes;
    for (const auto &b : script->shown())
        boxes << b.title + QStringLiteral(": ") + b.text;
    EXPECT_EQ(boxes.join(QStringLiteral(" | ")).toStdString(), "");
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Students WHERE StudentID = %1").arg(student)), 0);
    EXPECT_FALSE(isOpen(front));
}
