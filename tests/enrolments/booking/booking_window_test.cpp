/*
 * Checks what the booking window shows for one booking, how it follows changes made elsewhere, and
 * how it saves. The fixture builds a family, one student outside it and bookings that the lists
 * must tell apart; each test opens the real window and compares its boxes and grids as text. In
 * the tests of live updates a change is written to the database and then told through
 * imodEnrolments or core::BookingChanges, and the window is checked after the next turn. The
 * saving tests look at the stored notes, the class views that are reloaded and the boxes shown
 * when the booking was changed or deleted meanwhile.
 */
#include "enrolments/booking/frmbooking.h"
#include "enrolments/booking/register.h"
#include "enrolments/fixture/enrolmentsfixture.h"
#include "standins.h"

#include "access/permissions.h"
#include "core/bookingchanges.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "datafile/heardchanges.h"
#include "enrolments/deletions.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/connection.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "support/screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <sqlite3.h>

namespace {

const char *const bookingStandInNames[] = {"frmPassword",    "frmStudentDetails", "frmFamDetails",
                                           "frmRptConfSlip", "frmPayments",       "frmAbsentRec"};

// Seven bookings feed the tests. Three belong in the related list of the first one: Anna in
// classes A and C, and Ben, tentative, in class B. The other four each stay out for one reason:
// waiting, cancelled, in another program, or held by a student without a family.
class BookingWindow : public AttendanceTest
{
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        Global::LoadCurrentUserRights();
        addIncomeAccount();
        enrolments::RegisterBookingWindows();
        for (const char *name : bookingStandInNames) {
            const QString n = QString::fromLatin1(name);
            ui::RegisterWindow(n, [n] { return new BookingCallRecorder(n); });
        }
        // Must follow the loop, which has just given frmPassword the plain recorder.
        ui::RegisterWindow(QStringLiteral("frmPassword"), [] { return new BookingPasswordStandIn; });
        ui::RegisterWindow(QStringLiteral("frmViewClass"), [] { return new BookingClassView; });
        ui::RegisterWindow(QStringLiteral("frmReceiptSummary"),
                           [] { return new BookingSummaryStandIn; });
        program = addProgram(QStringLiteral("Term 1"));
        classA = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30);
        classB = addClass(program, QStringLiteral("Level 2"), QStringLiteral("Wednesday"), 9, 15);
        classC = addClass(program, QStringLiteral("Level 3"), QStringLiteral("Friday"), 10, 0);
        // Class C now starts before class A. Anna's booking in it is added last of hers and must
        // still be listed first, which shows that the start date counts before the booking number.
        exec(QStringLiteral("UPDATE Classes SET StartDate = #2026-01-20# WHERE ClassID = %1")
                 .arg(classC));
        otherProgramClass = addClass(addProgram(QStringLiteral("Term 2")));
        family = addStudent(QStringLiteral("Pat"), QStringLiteral("Lee"));
        anna = addStudent(QStringLiteral("Anna"), QStringLiteral("Lee"));
        ben = addStudent(QStringLiteral("Ben"), QStringLiteral("Lee"));
        cal = addStudent(QStringLiteral("Cal"), QStringLiteral("Ng"));
        // Pat is the contact the other two point to and has no booking, so Pat never appears in
        // the related list.
        exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID IN (%2, %3)")
                 .arg(family)
                 .arg(anna)
                 .arg(ben));
        // Without a status argument the booking is Confirmed, as the tests of the status box
        // expect.
        shown = addBooking(classA, anna);
        benTentative = addBooking(classB, ben, QStringLiteral("Tentative"));
        addBooking(classA, ben, QStringLiteral("Waiting"));
        addBooking(classB, anna, QStringLiteral("Cancelled"));
        addBooking(otherProgramClass, anna);
        annaEarlier = addBooking(classC, anna);
        calBooking = addBooking(classA, cal);
    }
    void TearDown() override
    {
        AttendanceTest::TearDown();
        for (const char *name :
             {"frmBooking", "frmAttendanceMark", "frmBarcode", "frmViewClass", "frmReceiptSummary"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        for (const char *name : bookingStandInNames)
            ui::RegisterWindow(QString::fromLatin1(name), {});
        ui::RegisterProcedure(QStringLiteral("mReports::ShowInvoiceStatement"), {});
        ui::RegisterProcedure(QStringLiteral("mReports::ShowFamilySchedule"), {});
        frmConfirmDelete::RegisterDeletion(QStringLiteral("Delete Booking"), {});
        Global::CurrentUserId = QStringLiteral("i");
        Global::LoadCurrentUserRights();
    }

    // A payment puts its sum in Amount and a charge puts it in ChargeAmount, with the other at 0.
    // The method is passed as SQL with its own quotes, so a caller can also hand in Null. The
    // result is the highest PaymentID, which is the new row as long as the numbers rise.
    qint32 addPayment(qint32 bookingId, const QString &type, const QString &amount,
                      const QString &charge, const QString &method = QStringLiteral("'Cash'"))
    {
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, Amount, ChargeAmount, "
                            "Method, DiscountAmount, DiscountGST, ReceiptNo) VALUES (%1, 0, '%2', "
                            "%3, %4, %5, 0, 0, '1')")
                 .arg(bookingId)
                 .arg(type, amount, charge, method));
        return value(QStringLiteral("SELECT Max(PaymentID) FROM Payments")).toInt();
    }

    // Each call makes a separate window, even for a booking already shown; the test with two
    // windows of one booking depends on that.
    frmBooking *open(qint32 bookingId)
    {
        auto *w = qobject_cast<frmBooking *>(ui::CreateWindowByName(QStringLiteral("frmBooking")));
        w->LoadUp(bookingId);
        w->showForm();
        return w;
    }
    // Turns each row into its cells joined by bars. The heading comes along as entry 0, so callers
    // skip it with mid(1) or read it alone with value(0).
    static QStringList rows(ui::FlexGrid *grid)
    {
        QStringList out;
        for (int r = 0; r < grid->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->cols(); ++c)
                cells << grid->textMatrix(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    BookingCallRecorder *recorder(const char *name)
    {
        return qobject_cast<BookingCallRecorder *>(ui::Forms::find(QString::fromLatin1(name)));
    }
    // A Null note and an empty one both come back as an empty string, so a comparison cannot tell
    // them apart.
    QString notesOf(qint32 bookingId)
    {
        return value(QStringLiteral("SELECT Notes FROM Bookings WHERE BookingID = %1")
                         .arg(bookingId))
            .toString();
    }
    void withoutRights(const char *column)
    {
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], %1) VALUES ('NORIGHT', 'No', 0)")
                 .arg(QString::fromLatin1(column)));
        Global::CurrentUserId = QStringLiteral("NORIGHT");
        Global::LoadCurrentUserRights();
    }

    qint32 program = 0, classA = 0, classB = 0, classC = 0, otherProgramClass = 0, family = 0,
           anna = 0, ben = 0, cal = 0, shown = 0, benTentative = 0, annaEarlier = 0,
           calBooking = 0;
};

TEST_F(BookingWindow, FillsTheBoxesAndTheGridsHeaders)
{
    addPayment(shown, QStringLiteral("C"), QStringLiteral("0"), QStringLiteral("1250"));
    exec(QStringLiteral("UPDATE Bookings SET Notes = 'Needs a float' WHERE BookingID = %1")
             .arg(shown));
    exec(QStringLiteral("UPDATE Students SET Notes = 'Asthma' WHERE StudentID = %1").arg(anna));
    auto *w = open(shown);
    EXPECT_EQ(w->caption(), "Booking Details");
    EXPECT_EQ(w->fieldText(0), QString::number(shown));
    EXPECT_EQ(w->fieldText(1), QString::number(anna));
    EXPECT_EQ(w->fieldText(2), QString::number(classA));
    // This box writes 1250 without a thousands separator, whereas the grid of related enrolments
    // shows the same sum as $1,250.00.
    EXPECT_EQ(w->fieldText(3), "$1250.00");
    EXPECT_EQ(w->fieldText(4), "Confirmed");
    EXPECT_EQ(w->fieldText(5), "Needs a float");
    EXPECT_EQ(w->txtName->text(), "Anna Lee");
    EXPECT_EQ(w->txtParentNotes->toPlainText(), "Asthma");
    EXPECT_EQ(w->Label1->text(), "Booking Details");
    EXPECT_EQ(w->Label2->text(), "About This Booking");
    const QStringList captions = {"Booking ID (BKID):", "Class ID (CID):", "Owing:", "Status:",
                                  "Booking Notes:",     "Name:",           "Parent/Medical Notes:"};
    // Index 1 is left out: the box with that index holds the student's number and is hidden, as
    // checked at the end of the test.
    QStringList shownCaptions;
    for (int i : {0, 2, 3, 4, 5, 6, 7})
        shownCaptions << w->lblField[i]->text();
    EXPECT_EQ(shownCaptions, captions);
    EXPECT_EQ(rows(w->grdE).value(0), "CID|Student|Class|Instructor|Status|Owing");
    EXPECT_EQ(rows(w->grd2).value(0), "PID|BKID|Program|Day/Time|Amount|Method");
    // The first six entries are the related enrolments' columns and the last six the payment
    // history's. Both sides are compared in pixels, so a difference in twips that vanishes in the
    // conversion does not count.
    QList<int> widths;
    for (int c = 0; c < 6; ++c)
        widths << ui::twipsToPixels(w->grdE->colWidth(c));
    for (int c = 0; c < 6; ++c)
        widths << ui::twipsToPixels(w->grd2->colWidth(c));
    QList<int> expectedWidths;
    // The leading 0 is the class number's column: it is present in each row, where rows() can read
    // it, but takes no space on screen.
    for (int twips : {0, 1500, 2600, 1600, 1200, 1000, 650, 500, 1400, 3200, 1000, 1200})
        expectedWidths << ui::twipsToPixels(twips);
    EXPECT_EQ(widths, expectedWidths);
    EXPECT_EQ(w->grdE->cellAlignment(0, 3), ui::flexAlignCenterCenter);
    // Locked boxes, the notes editable.
    EXPECT_TRUE(static_cast<QLineEdit *>(w->txtField[0])->isReadOnly());
    EXPECT_FALSE(w->txtNotes->isReadOnly());
    EXPECT_FALSE(w->txtField[1]->isVisible());
    ovix::test::saveScreenshot(w, "booking_window");
}

TEST_F(BookingWindow, RelatedEnrolmentsListTheFamilysPlacesInTheProgram)
{
    // Gives Ben's booking an amount above a thousand, so the list has to show both the separator
    // and the balance of a sibling's booking.
    addPayment(benTentative, QStringLiteral("C"), QStringLiteral("0"), QStringLiteral("1250"));
    const qint32 instructor = addInstructor(QStringLiteral("Kim"), QStringLiteral("Park"));
    // Only class A gets an instructor. The bookings in the other two classes must still be listed,
    // with (none) in that column.
    linkInstructor(classA, instructor);
    auto *w = open(shown);
    // By first name, then the class's start date, then BookingID; waiting, cancelled and
    // other programs' bookings never show.
    const QStringList expected = {
        QStringLiteral("%1|Anna Lee|Friday 10:00 AM Level 3|(none)|Confirmed|$0.00").arg(classC),
        QStringLiteral("%1|Anna Lee|Monday 04:30 PM Level 1|Kim Park|Confirmed|$0.00").arg(classA),
        QStringLiteral("%1|Ben Lee|Wednesday 09:15 AM Level 2|(none)|Tentative|$1,250.00")
            .arg(classB)};
    // Joined into one text, so a mismatch prints both lists whole and in order. They are compared
    // without the heading.
    EXPECT_EQ(rows(w->grdE).mid(1).join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(w->grdE->gridRow(), 1);
    EXPECT_EQ(w->grdE->cellAlignment(1, 5), ui::flexAlignCenterCenter);

    // A student without a family has none.
    auto *alone = open(calBooking);
    // Cal does have a confirmed booking, but without a family not even that one is listed: the
    // heading is the single row, and the selection stays on it.
    EXPECT_EQ(alone->grdE->rows(), 1);
    EXPECT_EQ(alone->grdE->rowSel(), 0);
    // The refresh reads them again.
    exec(QStringLiteral("UPDATE Bookings SET Status = 'Cancelled' WHERE BookingID = %1")
             .arg(benTentative));
    w->cmdRefresh_Click();
    // The heading and Anna's two places. Ben's row, the fourth before, went with the cancellation.
    EXPECT_EQ(w->grdE->rows(), 3);
}

TEST_F(BookingWindow, RelatedEnrolmentsFollowACreditGivenElsewhere)
{
    // With delivery on turns, the test decides when a told change arrives: the checks come after
    // NextTurn().
    ovix::test::HeardChanges heard(ovix::test::HeardChanges::Delivery::OnTurns);
    auto *w = open(shown);
    // Finds a row by what it says and not by its position. The class text begins with the day and
    // time, so only its end is compared.
    auto owingOf = [&](const QString &student, const QString &classText) {
        for (const QString &row : rows(w->grdE)) {
            const QStringList cells = row.split(QLatin1Char('|'));
            if (cells.value(1) == student && cells.value(2).endsWith(classText))
                return cells.value(5);
        }
        return QStringLiteral("no row");
    };
    // A credit written on another window and told as its write does: the list follows
    // for the booking's student and a sibling, and is left alone for another family.
    const struct
    {
        qint32 booking;
        const char *student, *classText;
        bool reread;
    } cases[] = {{shown, "Anna Lee", "Level 1", true},
                 {benTentative, "Ben Lee", "Level 2", true},
                 {calBooking, "Cal Ng", "Level 1", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.student);
        addPayment(c.booking, QStringLiteral("C"), QStringLiteral("0"), QStringLiteral("-50"));
        // A marker in row 1, which is Anna's place in class C and is touched by none of the cases.
        // If the list is read again the marker is overwritten, whichever booking changed; if it is
        // left alone the marker survives.
        w->grdE->setTextMatrix(1, 1, QStringLiteral("stale"));
        imodEnrolments::TellBookingChanged(c.booking);
        ovix::test::NextTurn();
        EXPECT_EQ(w->grdE->textMatrix(1, 1) != QLatin1String("stale"), c.reread);
        if (c.reread) {
            // Each case credits a different booking that has no other charge, so 0 - 50 gives
            // -$50.00 each time.
            EXPECT_EQ(owingOf(QString::fromLatin1(c.student), QString::fromLatin1(c.classText)),
                      "-$50.00");
        }
    }
    EXPECT_TRUE(script->shown().isEmpty());
}

// A payment or a change of status made on another window: the booking's owing, status
// and payment history follow it; a sibling's leaves them as they are.
TEST_F(BookingWindow, AChangeMadeElsewhereShowsInTheOwingStatusAndHistory)
{
    ovix::test::HeardChanges heard(ovix::test::HeardChanges::Delivery::OnTurns);
    addPayment(shown, QStringLiteral("C"), QStringLiteral("0"), QStringLiteral("185"));
    auto *w = open(shown);
    ASSERT_EQ(w->fieldText(3), "$185.00");
    // The cases share one window and build on each other, so their order matters. Ben's payment
    // leaves 185 and a history of just the heading, since the charge is no payment. Anna's payment
    // of 50 gives 185 - 50 = 135 and a second row. The change of status then keeps both and turns
    // the status alone.
    const struct
    {
        qint32 booking;
        bool pays; // else its status turns Tentative
        const char *owing, *status;
        int historyRows; // the heading included
    } cases[] = {{benTentative, true, "$185.00", "Confirmed", 1},
                 {shown, true, "$135.00", "Confirmed", 2},
                 {shown, false, "$135.00", "Tentative", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.booking);
        if (c.pays)
            addPayment(c.booking, QStringLiteral("P"), QStringLiteral("50"), QStringLiteral("0"));
        else
            exec(QStringLiteral("UPDATE Bookings SET Status = 'Tentative' WHERE BookingID = %1")
                     .arg(c.booking));
        imodEnrolments::TellBookingChanged(c.booking);
        ovix::test::NextTurn();
        EXPECT_EQ(w->fieldText(3), c.owing);
        EXPECT_EQ(w->fieldText(4), c.status);
        EXPECT_EQ(w->grd2->rows(), c.historyRows);
    }
    EXPECT_TRUE(script->shown().isEmpty());
}

// A long action tells many students at once (a program copy, a class's re-pricing): the
// window reads the students' rows at most once (which of them are of its family), and reads its
// list once for however many of them are.
TEST_F(BookingWindow, ManyStudentsToldAtOnceReadTheFamilyOnceAndTheListOnce)
{
    // Changes are held until the turn, so the whole batch told below can be answered with one
    // reading.
    ovix::test::HeardChanges heard(ovix::test::HeardChanges::Delivery::OnTurns);
    QList<qint32> others;
    for (int i = 0; i < 40; ++i)
        others << addStudent(QStringLiteral("Other%1").arg(i), QStringLiteral("Ng"));
    auto *w = open(shown);
    // Static, because SQLite takes a plain function pointer: the lambda may not capture, and
    // static locals can be used without capturing.
    static int studentReads = 0, listReads = 0;
    // Installed after the window has opened, so the statements of its own loading are not counted.
    // SQLITE_TRACE_STMT reports each statement as it starts to run.
    sqlite3_trace_v2(
        Global::DbConnection().handle(), SQLITE_TRACE_STMT,
        [](unsigned, void *, void *stmt, void *) {
            // Gives the SQL as it was prepared, with its placeholders in place, which is why ?2
            // can be looked for. The two searched pieces have to follow the wording of the queries
            // they count.
            const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(stmt)));
            studentReads += sql.contains(QLatin1String(R"(FROM "Students" WHERE)"));
            listReads += sql.contains(QLatin1String(R"(("Family"."StudentID" = ?2))"));
            return 0;
        },
        nullptr);
    const struct
    {
        const char *what;
        bool withSiblings;
        int lists;
    } cases[] = {{"another family's students", false, 0},
                 {"with its own student and a sibling", true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both counts start from zero for each case, since the trace stays on through the loop.
        studentReads = listReads = 0;
        QList<qint32> told = others;
        if (c.withSiblings)
            told << ben << anna;
        // Tells the change by student, with 0 in place of a booking number. The first case tells
        // 40 students and the second 42, all before the turn comes.
        for (const qint32 id : told)
            core::BookingChanges::tell(0, id);
        ovix::test::NextTurn();
        // An upper bound, so a window that can decide without reading the students also passes.
        // The list is held to an exact number instead: none for strangers, and one although two of
        // the family were told.
        EXPECT_LE(studentReads, 1);
        EXPECT_EQ(listReads, c.lists);
    }
    // An empty mask with no callback ends the trace, so later statements on this connection no
    // longer reach it.
    sqlite3_trace_v2(Global::DbConnection().handle(), 0, nullptr, nullptr);
    EXPECT_TRUE(script->shown().isEmpty());
}

// The booking cancelled on another window: its reason takes the notes' place as when the
// window opens on it; notes being typed stay in sight (and are saved as typed).
TEST_F(BookingWindow, ABookingCancelledElsewhereShowsItsReasonUnlessNotesAreBeingTyped)
{
    ovix::test::HeardChanges heard(ovix::test::HeardChanges::Delivery::OnTurns);
    auto *quiet = open(shown);
    auto *typing = open(annaEarlier);
    // Typed but not yet saved when the cancellation arrives, which is the one difference between
    // the two windows that matters here.
    typing->txtNotes->setPlainText(QStringLiteral("Call Tuesday"));
    exec(QStringLiteral("UPDATE Bookings SET Status = 'Cancelled', CancelReason = 'Illness' "
                        "WHERE BookingID IN (%1, %2)")
             .arg(shown)
             .arg(annaEarlier));
    // Only the first booking is told. The other window shows another booking of the same student
    // and must follow all the same.
    imodEnrolments::TellBookingChanged(shown);
    ovix::test::NextTurn();
    for (frmBooking *w : {quiet, typing})
        EXPECT_EQ(w->fieldText(4), "Cancelled");
    EXPECT_EQ(quiet->lblField[5]->text(), "Reason for Cancellation:");
    EXPECT_FALSE(quiet->txtNotes->isVisible());
    EXPECT_EQ(quiet->txtParentNotes->toPlainText(), "Illness");
    EXPECT_TRUE(typing->txtNotes->isVisible());
    EXPECT_NE(typing->lblField[5]->text(), "Reason for Cancellation:");
    // No box appears although the row changed after loading: the status and the reason changed
    // elsewhere, but not the notes being saved. Compare the two windows further down, where the
    // notes themselves changed and the second save asks.
    typing->cmdSave_Click();
    EXPECT_EQ(notesOf(annaEarlier), "Call Tuesday");
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(BookingWindow, PaymentHistoryListsTheBookingsPaymentRows)
{
    // The class names an instructor that is not listed: its payments still show.
    exec(QStringLiteral("UPDATE Classes SET InstructorID = 999"));
    const qint32 p1 = addPayment(shown, QStringLiteral("P"), QStringLiteral("12.5"),
                                 QStringLiteral("0"));
    // A charge in the middle of the payments, to show that the history leaves it out without
    // upsetting the order.
    addPayment(shown, QStringLiteral("C"), QStringLiteral("0"), QStringLiteral("100"));
    const qint32 p2 = addPayment(shown, QStringLiteral("P"), QStringLiteral("-3"),
                                 QStringLiteral("0"), QStringLiteral("Null"));
    const qint32 p3 = addPayment(shown, QStringLiteral("P"), QStringLiteral("1250"),
                                 QStringLiteral("0"), QStringLiteral("'EFTPOS'"));
    addPayment(benTentative, QStringLiteral("P"), QStringLiteral("7"), QStringLiteral("0"));
    auto *w = open(shown);
    const QStringList r = rows(w->grd2);
    // The heading and three payments; the charge of 100 and Ben's payment of 7 are missing.
    // Asserted, because cells() indexes into these rows.
    ASSERT_EQ(r.size(), 4) << r.join(QLatin1Char('\n')).toStdString();
    auto cells = [&](int row) { return r[row].split(QLatin1Char('|')); };
    EXPECT_EQ(cells(1).value(0), QString::number(p1));
    EXPECT_EQ(cells(1).value(1), QString::number(shown));
    EXPECT_EQ(cells(1).value(2), "Term 1");
    EXPECT_TRUE(cells(1).value(3).startsWith("Monday ")) << r[1].toStdString();
    // The word is doubled because the grid puts Level before the class's level, which in this data
    // is itself called Level 1.
    EXPECT_TRUE(cells(1).value(3).endsWith(" Level Level 1")) << r[1].toStdString();
    // 12.5 is filled up to two decimals, the minus sign stands before the dollar sign, and 1250
    // has no thousands separator. In the next check, a Null method gives an empty cell.
    EXPECT_EQ((QStringList{cells(1).value(4), cells(2).value(4), cells(3).value(4)}),
              (QStringList{"$12.50", "-$3.00", "$1250.00"}));
    EXPECT_EQ((QStringList{cells(1).value(5), cells(2).value(5), cells(3).value(5)}),
              (QStringList{"Cash", "", "EFTPOS"}));
    EXPECT_EQ(cells(2).value(0), QString::number(p2));
    EXPECT_EQ(cells(3).value(0), QString::number(p3));
    EXPECT_EQ(w->grd2->cellAlignment(2, 3), ui::flexAlignCenterCenter);

    // A double click opens the row's receipt summary, not on the header row.
    w->grd2->setGridRow(0);
    w->grd2_DblClick();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmReceiptSummary")), nullptr);
    // The second payment's row, so the summary must take its number from the clicked row and not
    // from the first or last one.
    w->grd2->setGridRow(2);
    w->grd2->setGridCol(4);
    w->grd2_DblClick();
    auto *summary = qobject_cast<BookingSummaryStandIn *>(
        ui::Forms::find(QStringLiteral("frmReceiptSummary")));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->txtField[0]->text(), QString::number(p2));
    // Opening the summary must leave the current column where it was, although the payment number
    // stands in column 0.
    EXPECT_EQ(w->grd2->gridCol(), 4);
}

TEST_F(BookingWindow, ACancelledBookingShowsItsReasonInPlaceOfTheNotes)
{
    // The status is in capitals here and in mixed case in the other tests, so the window has to
    // recognise it whatever the case.
    exec(QStringLiteral("UPDATE Bookings SET Status = 'CANCELLED', CancelReason = 'Moved away', "
                        "Notes = 'Kept' WHERE BookingID = %1")
             .arg(shown));
    exec(QStringLiteral("UPDATE Students SET Notes = 'Asthma' WHERE StudentID = %1").arg(anna));
    auto *w = open(shown);
    EXPECT_EQ(w->lblField[5]->text(), "Reason for Cancellation:");
    EXPECT_FALSE(w->txtNotes->isVisible());
    // The caption for the parent's notes goes, because that box now holds the reason; Asthma is
    // not shown anywhere in it.
    EXPECT_FALSE(w->lblField[7]->isVisible());
    EXPECT_EQ(w->txtParentNotes->toPlainText(), "Moved away");
    // A twip is 1/1440 inch, so at 96 pixels to the inch this is 497 pixels.
    EXPECT_EQ(w->txtParentNotes->width(), ui::twipsToPixels(7455));
    ovix::test::saveScreenshot(w, "booking_window_cancelled");
    // The hidden notes are written back unchanged.
    w->cmdSave_Click();
    EXPECT_EQ(notesOf(shown), "Kept");
}

TEST_F(BookingWindow, SaveWritesTheNotesOnlyRefreshesEveryClassViewAndCloses)
{
    // One view shows the booking's class and the other a class of another program. Both have to be
    // reloaded by a save, not just the one concerned.
    auto *viewA = new BookingClassView(QString::number(classA));
    viewA->load();
    auto *unrelated = new BookingClassView(QString::number(otherProgramClass));
    unrelated->load();
    // An empty note, then characters that mean something in SQL, in text placeholders or in HTML,
    // then a line break. Each must come back from the database exactly as typed.
    const QString cases[] = {QString(), QStringLiteral("O'Neil said \"hi\"; # 50% <b>&amp;</b>"),
                             QStringLiteral("Two\nlines")};
    for (const QString &notes : cases) {
        QPointer<frmBooking> w = open(shown);
        // Changes the status while the window still shows the old one. A save that wrote the whole
        // row back would undo this.
        exec(QStringLiteral("UPDATE Bookings SET Status = 'Tentative' WHERE BookingID = %1")
                 .arg(shown));
        w->txtNotes->setPlainText(notes);
        w->cmdSave_Click();
        flush();
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(notesOf(shown), notes);
        // Columns changed meanwhile elsewhere stay.
        EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Bookings WHERE BookingID = %1")
                            .arg(shown))
                      .toString(),
                  "Tentative");
    }
    EXPECT_EQ(viewA->calls.count("Load_Students"), 3);
    // Three saves, each reloading the students and then the waiting list, make six calls in this
    // order.
    EXPECT_EQ(unrelated->calls, (QStringList{"Load_Students", "Load_Waitlist", "Load_Students",
                                             "Load_Waitlist", "Load_Students", "Load_Waitlist"}));
    EXPECT_TRUE(script->shown().isEmpty());

    // Two windows of one booking: the second save is told of the first's change and
    // writes over it only when the user says so.
    auto *first = open(shown);
    // Both windows start from the same stored notes, so this one's copy is out of date as soon as
    // the first has saved.
    auto *second = open(shown);
    first->txtNotes->setPlainText(QStringLiteral("first"));
    second->txtNotes->setPlainText(QStringLiteral("second"));
    first->cmdSave_Click();
    // Queued after the first save, which must go through without a box; the count of one below
    // covers both saves.
    script->answer(ui::vbYes);
    second->cmdSave_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Changed on Another Workstation");
    EXPECT_EQ(notesOf(shown), "second");
}

TEST_F(BookingWindow, SavingABookingDeletedMeanwhileOrWithoutANumber)
{
    // Open throughout the test to show that a save which writes nothing does not reload the class
    // views either.
    auto *view = new BookingClassView(QString::number(classA));
    view->load();
    // Guarded, so the test can ask after the click whether the window still exists.
    QPointer<frmBooking> gone = open(calBooking);
    exec(QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(calBooking));
    gone->txtNotes->setPlainText(QStringLiteral("late"));
    // Told, and the window stays with what was typed: never closed as if saved.
    script->answer(ui::vbOK);
    gone->cmdSave_Click();
    flush();
    ASSERT_FALSE(gone.isNull());
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This booking (\"#%1\") was deleted on another workstation, so "
                             "nothing was saved. What you typed is still in the window.")
                  .arg(calBooking));
    EXPECT_EQ(gone->txtNotes->toPlainText(), "late");
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE BookingID = %1").arg(calBooking)),
              0);
    // Checked here and again at the end: the views are reloaded after a successful save, and
    // neither attempt in this test is one.
    EXPECT_TRUE(view->calls.isEmpty());
    gone->unload();
    // The old script is destroyed first. Assigning the new one directly would construct it while
    // the old one still existed.
    script.reset(); // the next boxes are counted on their own
    script = std::make_unique<ui::DialogScript>();

    // A booking that never existed: empty boxes; saving it with an empty number box is
    // refused with the error, the window stays and nothing is written.
    QPointer<frmBooking> none = open(99999);
    EXPECT_EQ(none->fieldText(0), "");
    EXPECT_EQ(none->grdE->rows(), 1);
    EXPECT_EQ(none->grd2->rows(), 1);
    script->answer(ui::vbOK);
    // The number box is empty, so there is no booking to write to. The click ends in the error box
    // before any write or reload.
    none->cmdSave_Click();
    flush();
    ASSERT_FALSE(none.isNull());
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Oops!");
    EXPECT_TRUE(script->shown()[0].text.contains("Err#13")) << script->shown()[0].text.toStdString();
    EXPECT_TRUE(view->calls.isEmpty());
}

} // namespace
