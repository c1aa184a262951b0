#include "core/dbtransaction.h"
#include "enrolments/fixture/enrolmentsfixture.h"

#include "core/centresettings.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "datafile/heardchanges.h"
#include "enrolments/attendance.h"
#include "enrolments/imodenrolments.h"
#include "enrolments/moving.h"
#include "money/imodmoney.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "support/restore.h"
#include "timetable/classes.h"

#include <QCheckBox>

using namespace imodEnrolments;
using Marking = AttendanceTest;

// Column n + 1 holds session n, so clicks on column 5 give marks that begin with "4:". Columns 0
// and 1 hold the name and the booking number, column 12 the passport and column 13 the amount
// owing; row 0 is the header.
TEST_F(Marking, EachClickMovesTheMarkOneStepWithTheLedgerRowsOfTheChargeMode)
{
    // Picture and stored word run in step, index i being the state after click i + 1. The shape
    // shpCalled goes with the stored word Other. The sixth click takes the mark away, so marks()
    // is then empty.
    const QStringList cycle = {"shpAttended", "shpDNA", "shpSick", "shpAbsent", "shpCalled", "none"};
    const QStringList words = {"Attended", "DNA", "Sick", "Absent", "Other", ""};
    // The ledger strings read charge/tax. A price of 150 makes 15 a session with 1.5 tax:
    // "Attendance" charges that while the mark is Attended and drops it at DNA, and "discount
    // absence" credits it for DNA, Sick and Absent but not for Other. The other two modes write no
    // session rows.
    const struct
    {
        const char *mode;
        QStringList ledger; // after each of the six clicks
    } cases[] = {
        {"Attendance", {"15/1.5", "", "", "", "", ""}},
        {"Enrolment (discount absence)", {"", "-15/-1.5", "-15/-1.5", "-15/-1.5", "", ""}},
        {"Enrolment", {"", "", "", "", "", ""}},
        {"Payment Plan", {"", "", "", "", "", ""}},
    };
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    for (const auto &k : cases) {
        const qint32 c = addClass(p, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30,
                                  vb::Currency(150), 10, 0, QLatin1String(k.mode));
        const qint32 b = addBooking(c, addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")));
        GridHostStandIn *host = openHost(c);
        for (int i = 0; i < 6; ++i) {
            click(host, rowOf(host->agrd, b), 5); // session 4
            const QString step = QStringLiteral("%1, click %2").arg(QLatin1String(k.mode)).arg(i + 1);
            EXPECT_EQ(cellState(host, rowOf(host->agrd, b), 5), cycle[i]) << step.toStdString();
            EXPECT_EQ(marks(b).join(QLatin1Char(',')),
                      words[i].isEmpty() ? QString() : QStringLiteral("4:") + words[i])
                << step.toStdString();
            // The whole list is compared, so a change of mark has to replace the session's row:
            // going from DNA to Sick leaves a single -15/-1.5, not two.
            EXPECT_EQ(ledger(b).join(QLatin1Char(',')), k.ledger[i]) << step.toStdString();
        }
        host->unload();
    }
    // No step of the cycle asks or reports anything, whichever the charge mode.
    EXPECT_TRUE(script->shown().isEmpty());
}

// A class on two days runs twice the sessions: 200 over 20 is 10 each, so the credit is -10 with
// -1 tax. Dividing by 10, as for a class on one day, would give -20.
TEST_F(Marking, AMissedSessionOfATwoDayClassIsCreditedOneSessionsCharge)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")), QStringLiteral("Level 1"),
                              QStringLiteral("Mon/Wed"), 16, 30, vb::Currency(200), 10, 0,
                              QStringLiteral("Enrolment (discount absence)"));
    const qint32 b = addBooking(c, addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")));
    GridHostStandIn *host = openHost(c);
    // The first click leaves Attended, which this mode does not charge; the second turns it into
    // DNA, which brings the credit.
    click(host, 1, 3);
    click(host, 1, 3);
    EXPECT_EQ(ledger(b), QStringList{QStringLiteral("-10/-1")});
    // The queries need no WHERE, as there is one mark and one ledger row. The shared AttendanceID
    // ties the row to its mark.
    const qint32 attendanceId = value(QStringLiteral("SELECT AttendanceID FROM Attend")).toInt();
    EXPECT_EQ(value(QStringLiteral("SELECT AttendanceID FROM Payments")).toInt(), attendanceId);
}

TEST_F(Marking, AHeaderClickMarksEveryUncolouredBookingOfTheSession)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")), QStringLiteral("Level 1"),
                              QStringLiteral("Monday"), 16, 30, vb::Currency(150), 10, 0,
                              QStringLiteral("Attendance"));
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 open = addBooking(c, amy);
    const qint32 marked = addBooking(c, addStudent(QStringLiteral("Bo"), QStringLiteral("Li")));
    // Written before the grid is read, so this cell shows DNA. The header click has to leave it
    // there and not step it to Sick.
    addAttend(marked, 4, AttendanceStatus::DNA);
    const qint32 catchUp =
        addBooking(c, addStudent(QStringLiteral("Cy"), QStringLiteral("Oz")), BookingStatus::CatchUp);
    // This puts the catch-up booking in session 2, so its cell for session 4 is not open to
    // marking.
    exec(QStringLiteral("UPDATE Bookings SET SessionNo = 2 WHERE BookingID = %1").arg(catchUp));
    const qint32 di = addStudent(QStringLiteral("Di"), QStringLiteral("Yu"));
    const qint32 cancelled = addBooking(c, di, BookingStatus::Cancelled);
    GridHostStandIn *host = openHost(c);
    // openHost has already filled the grid, so after the box is ticked it is read again with 1,
    // which shows all bookings and gives the cancelled one a row.
    host->Check2->setChecked(true);
    LoadAttendanceGrid(c, host->agrd, host, 1, -1);
    // Created after the set-up, so the lists compared below hold nothing but what the clicks
    // announce.
    ovix::test::HeardChanges heard;

    click(host, 0, 1); // the header's BKID: nothing is marked
    // The one row counted is the DNA written above.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Attend")), 1);
    click(host, 0, 5);
    EXPECT_EQ(marks(open), QStringList{QStringLiteral("4:Attended")});
    // A booking that the grid already shows as cancelled is marked and charged like an open one. A
    // status matters to the click when it has changed since the grid was read.
    EXPECT_EQ(marks(cancelled), QStringList{QStringLiteral("4:Attended")});
    EXPECT_EQ(marks(marked), QStringList{QStringLiteral("4:DNA")});
    EXPECT_TRUE(marks(catchUp).isEmpty());
    EXPECT_EQ(ledger(open), QStringList{QStringLiteral("15/1.5")});
    EXPECT_EQ(ledger(cancelled), QStringList{QStringLiteral("15/1.5")});
    EXPECT_EQ(cellState(host, rowOf(host->agrd, open), 5), QStringLiteral("shpAttended"));
    // Each new row carries its student, and the class and the two students hear of it.
    for (const auto &[booking, student] : {std::pair{open, amy}, std::pair{cancelled, di}})
        EXPECT_EQ(value(QStringLiteral("SELECT StudentID FROM Attend WHERE BKID = %1").arg(booking))
                      .toInt(),
                  student);
    // The class is listed once though two bookings were marked, and the students whose rows were
    // left alone are not listed.
    EXPECT_EQ(heard.classes(), QList<qint32>{c});
    EXPECT_EQ(heard.students(), (QList<qint32>{amy, di}));
    EXPECT_TRUE(host->calls.isEmpty()) << "the class views reload from the notice";
}

TEST_F(Marking, ClicksOutsideTheSessionsMarkNothing)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")));
    const qint32 b = addBooking(c, addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")));
    const qint32 catchUp = addBooking(c, addStudent(QStringLiteral("Christopher"),
                                                    QStringLiteral("Oz")),
                                      BookingStatus::CatchUp);
    GridHostStandIn *host = openHost(c);
    // The two bookings take rows 1 and 2, which makes row 3 the closing row used in the table
    // below.
    const int rb = rowOf(host->agrd, b), rc = rowOf(host->agrd, catchUp);
    const struct
    {
        const char *what;
        int row, col;
    } cases[] = {
        {"owing", rb, 13},       {"PP heading", 0, 12}, {"grey cell", rc, 2},
        {"long name", rc, 0},    {"closing row", 3, 3}, {"short name", rb, 0},
        {"booking number", rb, 1}, {"header name", 0, 0},
    };
    ovix::test::HeardChanges heard;
    // The checks inside the loop run after each click, so a failure names the cell that caused it;
    // the table counts after the loop cover the eight clicks together.
    for (const auto &k : cases) {
        click(host, k.row, k.col);
        EXPECT_TRUE(host->calls.isEmpty()) << k.what;
        EXPECT_TRUE(heard.classes().isEmpty()) << k.what;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Attend")), 0);
    // Issued is checked too, because the heading clicked in column 12 stands over the cells that
    // do change it.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Students WHERE Issued <> 0")), 0);
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(Marking, ThePassportCycleOffersItsFeeOnEveryIssue)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    addBooking(c, s);
    GridHostStandIn *host = openHost(c);
    // Reads the stored value and not the cell: 0 goes with None and 1 with In.
    const auto issued = [&] {
        return value(QStringLiteral("SELECT Issued FROM Students WHERE StudentID = %1").arg(s)).toInt();
    };

    // Without a fee nothing is asked.
    for (const char *code : {"In", "Out", "None"}) {
        click(host, 1, 12);
        EXPECT_EQ(host->agrd->textMatrix(1, 12), QLatin1String(code));
    }
    EXPECT_EQ(issued(), 0);
    EXPECT_TRUE(script->shown().isEmpty());

    GlobalSettings &settings = Global::CentreSettings();
    // These settings feed both the question and the row: the amount appears in the text as $10.00,
    // and the tax code and account are found again in the payment.
    settings.setSettings(int(CentreSettingIds::JoiningFee), QVariant::fromValue(vb::Currency(10)));
    settings.setSettings(int(CentreSettingIds::JoiningFeeTaxCode), QStringLiteral("GST"));
    settings.setSettings(int(CentreSettingIds::JoiningFeeAccount), QStringLiteral("40010"));
    script->answer(ui::vbYes);
    click(host, 1, 12);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Charge Fee?"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("You have just issued a passport for this student. Would you like to "
                             "charge the $10.00 passport fee now?"));
    EXPECT_EQ(issued(), 1);
    // The fee belongs to the student and not to a booking, hence BookingID 0 with the student in
    // SID. The tax is contained in the fee: 10 / 11 = 0.9091, where a session charge of 15 has 1.5
    // beside it.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = 0 AND ChargeAmount = "
                                   "10 AND ChargeGST = 0.9091 AND Notes = 'Passport Fee' AND "
                                   "RevenueAccount = '40010' AND TaxCode = 'GST' AND SID = %1")
                        .arg(s)),
              1);
    EXPECT_EQ(imodMoney::GetPassportFeeTotals(s), vb::Currency(10));

    // Out and None must raise no box: the count of 2 below is the first question plus the one for
    // the second In.
    click(host, 1, 12); // Out
    click(host, 1, 12); // None
    script->answer(ui::vbNo);
    click(host, 1, 12); // In again: asked again
    EXPECT_EQ(script->shown().size(), 2);
    // An earlier payment does not stop the second question, but the answer No leaves the total at
    // 10 and not 20.
    EXPECT_EQ(imodMoney::GetPassportFeeTotals(s), vb::Currency(10));
}

TEST_F(Marking, AChargeThatCannotBeWrittenLeavesTheMarkAndTheCellAsTheyWere)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const auto classOf = [&](const QString &mode) {
        return addClass(p, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30,
                        vb::Currency(150), 10, 0, mode);
    };
    const qint32 perSession = classOf(QStringLiteral("Attendance"));
    const qint32 a = addBooking(perSession, addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")));
    const qint32 b = addBooking(perSession, addStudent(QStringLiteral("Bo"), QStringLiteral("Li")));
    const qint32 credit = classOf(QStringLiteral("Enrolment (discount absence)"));
    const qint32 d = addBooking(credit, addStudent(QStringLiteral("Di"), QStringLiteral("Yu")));
    // Opened and clicked while payments can still be inserted. Attended costs nothing in this
    // mode, and it gives the last part of the test a mark whose next step, DNA, needs a credit
    // row.
    GridHostStandIn *view = openHost(credit);
    click(view, 1, 2); // Attended, no ledger row
    GridHostStandIn *host = openHost(perSession);

    // From here an insert into Payments fails while Attend can still be written, so a mark
    // survives unless it is undone together with its charge.
    block(QStringLiteral("Payments"), QStringLiteral("INSERT"));
    // Two failing clicks raise two boxes each, one from adding the charge and one from the
    // marking, hence four answers.
    for (int i = 0; i < 4; ++i)
        script->answer(ui::vbOK);
    click(host, rowOf(host->agrd, a), 2);
    EXPECT_TRUE(marks(a).isEmpty());
    // The cell must not run ahead of the database: a picture left at Attended would make the next
    // click step from a mark that was never stored.
    EXPECT_EQ(cellState(host, rowOf(host->agrd, a), 2), QStringLiteral("none"));
    click(host, 0, 3); // the header row: the whole column or nothing
    EXPECT_TRUE(marks(a).isEmpty());
    EXPECT_TRUE(marks(b).isEmpty());
    EXPECT_EQ(cellState(host, rowOf(host->agrd, a), 3), QStringLiteral("none"));
    EXPECT_EQ(cellState(host, rowOf(host->agrd, b), 3), QStringLiteral("none"));
    // Stops the test when the number is off, since the lines below pick boxes by position.
    ASSERT_EQ(script->shown().size(), 4);
    EXPECT_EQ(script->shown().at(0).title, QStringLiteral("Error in Adding Charge"));
    EXPECT_EQ(script->shown().at(1).title, QStringLiteral("Marking Attendance"));
    EXPECT_TRUE(script->shown().at(1).text.startsWith(
        QStringLiteral("An error occurred when marking the attendance.\r\nPhase#4 / Err#")))
        << script->shown().at(1).text.toStdString();

    script->answer(ui::vbOK);
    script->answer(ui::vbOK);
    // Here a mark already exists, so undoing means going back to Attended and not to an empty
    // cell. The old row has to survive the failed step to DNA.
    click(view, 1, 2); // Attended to DNA: the credit fails
    EXPECT_EQ(marks(d), QStringList{QStringLiteral("1:Attended")});
    EXPECT_EQ(cellState(view, 1, 2), QStringLiteral("shpAttended"));
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Unexpected error"));
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("An error occurred in MarkAttendance.\r\nPhase#10/Err#")));
}

TEST_F(Marking, AMarkIsToldAndOnlyAMarkFoundMadeElsewhereReloadsTheClassViewItself)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")), QStringLiteral("Level 1"),
                              QStringLiteral("Monday"), 16, 30, vb::Currency(150), 10, 0,
                              QStringLiteral("Attendance"));
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 b = addBooking(c, amy);
    // This booking has no row until the grid is read with all bookings shown, and the count of
    // rows near the end relies on that.
    addBooking(c, addStudent(QStringLiteral("Bo"), QStringLiteral("Li")), BookingStatus::Moved);
    ovix::test::HeardChanges heard;

    GridHostStandIn *book = openHost(c, QStringLiteral("frmAttendanceBook"));
    click(book, rowOf(book->agrd, b), 2);
    EXPECT_TRUE(book->calls.isEmpty());
    // The charge of 15 is in the ledger by now, but the cell still holds the amount it was filled
    // with.
    EXPECT_EQ(book->agrd->textMatrix(rowOf(book->agrd, b), 13), QStringLiteral("$0.00"))
        << "kept until the book is shown again";
    EXPECT_EQ(heard.classes(), QList<qint32>{c});
    EXPECT_EQ(heard.students(), QList<qint32>{amy});

    // Opened after the first mark, so this grid already shows session 1 as Attended. Check2 is
    // ticked after the grid was filled, so its effect is seen at the reload further down.
    GridHostStandIn *view = openHost(c);
    view->Check2->setChecked(true);
    heard.clear();
    click(view, rowOf(view->agrd, b), 3);
    EXPECT_TRUE(view->calls.isEmpty()) << "the class views reload from the notice";
    EXPECT_EQ(heard.classes(), QList<qint32>{c});

    // Session 3 marked since the grid was read: kept, said, and the view reads itself again.
    addAttend(b, 3, AttendanceStatus::DNA);
    heard.clear();
    script->answer(ui::vbOK);
    click(view, rowOf(view->agrd, b), 4);
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Marking Attendance"));
    EXPECT_EQ(marks(b), (QStringList{QStringLiteral("1:Attended"), QStringLiteral("2:Attended"),
                                     QStringLiteral("3:DNA")}));
    // Nothing was written, so nothing is announced; with no notice to wait for, the view is
    // reloaded by a direct call.
    EXPECT_TRUE(heard.classes().isEmpty());
    EXPECT_EQ(view->calls, QStringList{QStringLiteral("Load_Students")});
    // The header, two bookings and the closing row make 4; without the moved booking there would
    // be 3.
    EXPECT_EQ(view->agrd->rows(), 4) << "reloaded with Show All";
    EXPECT_EQ(cellState(view, rowOf(view->agrd, b), 4), QStringLiteral("shpDNA"));
    // Two attended sessions at 15 make 30, and the DNA adds no charge in this mode.
    EXPECT_EQ(view->agrd->textMatrix(rowOf(view->agrd, b), 13), QStringLiteral("$30.00"));
}

// A click steps what its cell shows, read again at the write: a booking deleted
// elsewhere since the grid was read is told by its student's name and a passport
// changed elsewhere is told; nothing is written (a header click: the whole column) and
// the host reads its grid again.
TEST_F(Marking, ABookingDeletedOrAPassportChangedSinceTheGridWasReadIsToldNotWritten)
{
    const struct
    {
        const char *what;
        int col;     // clicked on Amy's row; 0: the header row of session 2
        int session; // Amy's session 1 marked "Attended" first, when given
        const char *elsewhere;
        const char *title, *text;
    } cases[] = {
        {"an unmarked session", 3, 0, "DELETE FROM Bookings WHERE BookingID = %1", "Oops!",
         "This booking (\"Amy Ng\") was deleted on another workstation. The list is filled "
         "again."},
        {"a marked session", 2, 1, "DELETE FROM Bookings WHERE BookingID = %1", "Oops!",
         "This booking (\"Amy Ng\") was deleted on another workstation. The list is filled "
         "again."},
        {"the header of a session", 0, 0, "DELETE FROM Bookings WHERE BookingID = %1", "Oops!",
         "This booking (\"Amy Ng\") was deleted on another workstation. The list is filled "
         "again."},
        {"the passport of a deleted booking", 12, 0, "DELETE FROM Bookings WHERE BookingID = %1",
         "Oops!",
         "This booking (\"Amy Ng\") was deleted on another workstation. The list is filled "
         "again."},
        {"a passport issued elsewhere", 12, 0,
         "UPDATE Students SET Issued = 1 WHERE StudentID IN (SELECT StudentID FROM Bookings "
         "WHERE BookingID = %1)",
         "Passport",
         "This student's passport has been changed on another computer since the grid was "
         "shown; it was left as it is. The grid now shows it."},
    };
    // Numbers the programs, so that the five cases on two forms get the names Term 1 to Term 10.
    int n = 0;
    for (const auto &c : cases) {
        for (const char *form : {"frmViewClass", "frmAttendanceBook"}) {
            SCOPED_TRACE(std::string(c.what) + " in " + form);
            const qint32 cls = addClass(addProgram(QStringLiteral("Term %1").arg(++n)));
            const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
            const qint32 a = addBooking(cls, amy);
            const qint32 b = addBooking(cls, addStudent(QStringLiteral("Bo"), QStringLiteral("Li")));
            if (c.session)
                addAttend(a, c.session, AttendanceStatus::Attended);
            GridHostStandIn *host = openHost(cls, QString::fromLatin1(form));
            // A col of 0 means a header click: row 0 is used here, and the click below then falls
            // back to column 3, the heading of session 2.
            const int row = c.col ? rowOf(host->agrd, a) : 0;
            // Runs after the grid was filled, which is what makes the grid out of date. The %1
            // takes the booking number, from which the passport case looks up the student.
            exec(QString::fromLatin1(c.elsewhere).arg(a));
            // These values are read after the change made elsewhere, so they measure the click
            // alone. In the passport case Issued is already 1 and must stay 1 instead of stepping
            // on.
            const QStringList marksBefore = marks(a);
            const int issuedBefore =
                value(QStringLiteral("SELECT Issued FROM Students WHERE StudentID = %1").arg(amy))
                    .toInt();
            const int shownBefore = int(script->shown().size());
            const int paymentsBefore = count(QStringLiteral("SELECT * FROM Payments"));
            script->answer(ui::vbOK);
            click(host, row, c.col ? c.col : 3);

            // script keeps the boxes of earlier passes, so the count is compared with the one
            // taken before the click. Exactly one new box is allowed.
            ASSERT_EQ(int(script->shown().size()), shownBefore + 1);
            EXPECT_EQ(script->shown().last().title, QString::fromLatin1(c.title));
            EXPECT_EQ(script->shown().last().text, QString::fromUtf8(c.text));
            EXPECT_EQ(marks(a), marksBefore);
            // The second booking is intact, yet the header click gives it no mark either once a
            // booking in the column is gone. A changed status, tested next, holds back just the
            // rows concerned.
            EXPECT_TRUE(marks(b).isEmpty()) << "nothing of the column is written";
            EXPECT_EQ(value(QStringLiteral("SELECT Issued FROM Students WHERE StudentID = %1")
                                .arg(amy))
                          .toInt(),
                      issuedBefore);
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), paymentsBefore);
            // Both sides must agree: a deleted booking has lost its row, for which rowOf gives a
            // negative number, while after a passport change the row is still there.
            if (QLatin1String(form) == QLatin1String("frmViewClass"))
                EXPECT_EQ(rowOf(host->agrd, a) < 0, QLatin1String(c.title) == QLatin1String("Oops!"))
                    << "the view shows the file as it is now";
            // The two forms fill their grid by different calls, Load_Students and cmdShow_Click.
            // The list has to hold that one call, so a second reload would fail the test as well.
            EXPECT_EQ(host->calls, QStringList{QLatin1String(form) == QLatin1String("frmViewClass")
                                                   ? QStringLiteral("Load_Students")
                                                   : QStringLiteral("cmdShow_Click")});
        }
    }
}

// A click marks a booking as its row shows it: one moved, cancelled or marked a no-show on
// another workstation since the grid was read (or a no-show shown "N" confirmed there) takes
// no mark and no charge and is told by its student's name; a header click marks the other
// rows of the column; the host reads its grid again. (Rows the grid shows moved or
// cancelled are marked as they show: AHeaderClickMarksEveryUncolouredBookingOfTheSession.)
TEST_F(Marking, ABookingWhoseStatusChangedElsewhereSinceTheGridWasReadIsNotMarked)
{
    const struct
    {
        const char *what;
        int col;        // clicked on Amy's row; 0: the header row of session 2
        bool amyMarked; // Amy's session 2 "Attended" (and charged) before the grid is read
        const char *amyShown, *boShown; // their statuses as the grid reads them
        // A null boNow leaves the second booking as the grid read it, so that it counts as one of
        // the untouched rows.
        const char *amyNow, *boNow;     // changed to on the second connection
        const char *text;
    } cases[] = {
        {"a header click, one moved", 0, false, "Confirmed", "Confirmed", "Moved", nullptr,
         "This booking (\"Amy Ng\") was moved, cancelled or otherwise changed on another "
         "workstation since it was listed. No attendance was recorded. The list is filled again."},
        {"a header click, two changed", 0, false, "Confirmed", "No Show", "Cancelled", "Confirmed",
         "These bookings (\"Amy Ng\", \"Bo Li\") were moved, cancelled or otherwise changed on "
         "another workstation since they were listed. No attendance was recorded for them. The "
         "list is filled again."},
        {"an unmarked cell", 3, false, "Tentative", "Confirmed", "No Show", nullptr,
         "This booking (\"Amy Ng\") was moved, cancelled or otherwise changed on another "
         "workstation since it was listed. No attendance was recorded. The list is filled again."},
        {"a marked cell", 3, true, "Confirmed", "Confirmed", "Cancelled", nullptr,
         "This booking (\"Amy Ng\") was moved, cancelled or otherwise changed on another "
         "workstation since it was listed. No attendance was recorded. The list is filled again."},
    };
    int n = 0;
    for (const auto &k : cases) {
        for (const char *form : {"frmViewClass", "frmAttendanceBook"}) {
            SCOPED_TRACE(std::string(k.what) + " in " + form);
            const qint32 cls = addClass(addProgram(QStringLiteral("Term %1").arg(++n)),
                                        QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30,
                                        vb::Currency(150), 10, 0, QStringLiteral("Attendance"));
            const qint32 a =
                addBooking(cls, addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")),
                           QLatin1String(k.amyShown));
            const qint32 b = addBooking(cls, addStudent(QStringLiteral("Bo"), QStringLiteral("Li")),
                                        QLatin1String(k.boShown));
            // The status of this booking is not changed in any case, so it shows whether a header
            // click still marks and charges an untouched row.
            const qint32 c =
                addBooking(cls, addStudent(QStringLiteral("Cy"), QStringLiteral("Oz")));
            GridHostStandIn *host = openHost(cls, QString::fromLatin1(form));
            // With all bookings shown, the reload after the click keeps a row for a booking that
            // is now moved or cancelled, and the check of its letter at the end needs that row.
            host->Check2->setChecked(true);
            LoadAttendanceGrid(cls, host->agrd, host, 1, -1);
            // Leaves Attended and a charge of 15 in the marked case. The next click would step
            // that to DNA and take the charge away, so both have to be found unchanged.
            if (k.amyMarked)
                click(host, rowOf(host->agrd, a), 3);
            const QStringList amyMarks = marks(a), amyLedger = ledger(a);
            // The update goes through the second connection, and the grid still shows the old
            // status when the click comes.
            execElsewhere(QStringLiteral("UPDATE Bookings SET Status = '%1' WHERE BookingID = %2")
                              .arg(QLatin1String(k.amyNow))
                              .arg(a));
            if (k.boNow)
                execElsewhere(
                    QStringLiteral("UPDATE Bookings SET Status = '%1' WHERE BookingID = %2")
                        .arg(QLatin1String(k.boNow))
                        .arg(b));
            // Drops the calls recorded so far, so the comparison below sees the reload of the
            // refused click alone.
            host->calls.clear();
            const int shownBefore = int(script->shown().size());
            // One answer is enough even when two bookings are refused, as a single box lists both
            // names.
            script->answer(ui::vbOK);
            click(host, k.col ? rowOf(host->agrd, a) : 0, 3);

            ASSERT_EQ(int(script->shown().size()), shownBefore + 1);
            EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
            EXPECT_EQ(script->shown().last().text, QString::fromUtf8(k.text));
            EXPECT_EQ(marks(a), amyMarks);
            EXPECT_EQ(ledger(a), amyLedger);
            // What an untouched row holds afterwards: a header click marks its session 2, a click
            // on the first booking's cell leaves it empty. The second booking follows this only
            // when boNow is null.
            const QStringList others = k.col ? QStringList() : QStringList{"2:Attended"};
            EXPECT_EQ(marks(b), k.boNow ? QStringList() : others);
            EXPECT_EQ(marks(c), others);
            EXPECT_EQ(ledger(c), k.col ? QStringList() : QStringList{"15/1.5"});
            EXPECT_EQ(host->calls, QStringList{QLatin1String(form) == QLatin1String("frmViewClass")
                                                   ? QStringLiteral("Load_Students")
                                                   : QStringLiteral("cmdShow_Click")});
            if (QLatin1String(form) == QLatin1String("frmViewClass")) {
                // Column 3 has to show the letter of the new status, which can come only from a
                // grid filled after the change.
                EXPECT_EQ(host->agrd->textMatrix(rowOf(host->agrd, a), 3),
                          GridStatusLetter(QLatin1String(k.amyNow)))
                    << "the view shows the file as it is now";
            }
            host->unload();
        }
    }
}

// However re-pricing and marking interleave (the class view's re-charge "P", the
// program's price reset "R", grid clicks, marks by date "d"), a session's ledger rows
// come to what its mark makes of the class's price at that moment.
TEST_F(Marking, TheLedgerFollowsThePriceAndTheMarkWhateverTheirOrder)
{
    const QString attended = AttendanceStatus::Attended, dna = AttendanceStatus::DNA,
                  sick = AttendanceStatus::Sick, absent = AttendanceStatus::Absent,
                  other = AttendanceStatus::Other;
    // The letters used in the steps below. B is Absent because A is taken by Attended, and N is no
    // mark, held as an empty string.
    const QHash<QString, QString> word = {{"A", attended}, {"D", dna},   {"S", sick},
                                          {"B", absent},   {"O", other}, {"N", QString()}};
    const struct
    {
        const char *mode;
        int perSession; // 1: the price is one session's
        int sessions;   // of the program
        double price;
        // The steps are separated by blanks and run in order. P and R carry the new price itself,
        // so P15 sets 15 and does not add it. A d before a letter marks by date; a letter alone is
        // reached by clicks on the grid.
        const char *steps;
    } cases[] = {
        {"Attendance", 1, 10, 10, "A P15 D A"},
        {"Attendance", 1, 10, 10, "P15 A D P12 A N"},
        {"Attendance", 1, 10, 10, "A P15 P8 D S B O N A R20"},
        {"Attendance", 0, 7, 100, "A P120 D A R150 P100"},
        {"Attendance", 1, 10, 10, "dA P15 dD dA"},
        {"Enrolment (discount absence)", 0, 10, 150, "A D P170 S B O"},
        {"Enrolment (discount absence)", 0, 10, 150, "A D O P170 N A D"},
        {"Enrolment (discount absence)", 0, 10, 150, "P170 A D P150 S R200 B O"},
        {"Enrolment (discount absence)", 0, 7, 100, "A D P120 dA dS R90"},
    };
    for (const auto &k : cases) {
        const QString mode = QLatin1String(k.mode);
        const vb::Currency first(k.price);
        // The address of the case serves as a number that differs from case to case, so the
        // program names do not clash.
        const qint32 p = addProgram(QStringLiteral("Term %1").arg(quintptr(&k)));
        exec(QStringLiteral("UPDATE Programs SET Sessions = %1 WHERE ProgramID = %2")
                 .arg(k.sessions)
                 .arg(p));
        const qint32 c = addClass(p, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30,
                                  first, 10, k.perSession, mode);
        const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        const qint32 b = addBooking(c, s);
        {
            // Charged up front as booked.
            Global::DbTransaction transaction;
            // Posts the enrolment charge for a mode that charges up front, so the sum starts at
            // 150, for example, before there is a mark. An "Attendance" class starts at 0.
            imodClasses::SettleClassesUpFront({c}, QStringLiteral("Booking"));
            transaction.commit();
        }
        GridHostStandIn *host = openHost(c);
        vb::Currency price = first;
        QString mark;
        // What the rule makes of the price and the mark: an attended session of an
        // "Attendance" class is charged one session's price; an absence of an
        // "Enrolment (discount absence)" class is credited it, beside the enrolment's
        // re-charges.
        const auto expected = [&] {
            // "A D P170 S B O" at 150 over 10 sessions gives 150, then 150 - 15 = 135, then 170 -
            // 17 = 153, which S and B keep, and O ends the absence at 170. "A P15 D A" at 10 a
            // session gives 10, 15, 0 and 15.
            const vb::Currency session =
                k.perSession == 1 ? price : price / vb::Currency(k.sessions);
            if (mode == QLatin1String("Attendance"))
                return mark == attended ? session : vb::Currency();
            const bool absence = mark == dna || mark == sick || mark == absent;
            // A price for the whole run is the up-front sum as it stands; a price per session is
            // multiplied by the sessions. The enrolment cases above use the first kind, so their
            // credit comes from a division: 100 over 7 sessions is 14.2857 to four decimals.
            const vb::Currency upFront = imodClasses::ChargesUpFront(mode)
                                             ? (k.perSession == 1
                                                    ? price * vb::Currency(k.sessions)
                                                    : price)
                                             : vb::Currency();
            return upFront + (absence ? -session : vb::Currency());
        };
        QString done;
        for (const QString &step : QString::fromLatin1(k.steps).split(QLatin1Char(' '))) {
            // Collects the steps taken so far, so that a failure message shows the order that led
            // to it.
            done += step + QLatin1Char(' ');
            const QString what = mode + QStringLiteral(": ") + done;
            if (step.startsWith(QLatin1Char('P')) || step.startsWith(QLatin1Char('R'))) {
                const vb::Currency now(step.mid(1).toDouble());
                if (step.startsWith(QLatin1Char('P'))) {
                    // The class view saves the price, then charges the difference.
                    exec(QStringLiteral("UPDATE Classes SET Cost = %1 WHERE ClassID = %2")
                             .arg(Global::SqlNumber(now))
                             .arg(c));
                    // Takes the difference and not the new price: P15 after 10 passes 5. That is
                    // why price still holds the old value here and is set only after the call. The
                    // 1 is the single booking.
                    ASSERT_EQ(imodClasses::ChargeStudentsInClass(c, now - price, k.perSession), 1)
                        << what.toStdString();
                } else {
                    // Given the new price itself, unlike the re-charge above, and with no UPDATE
                    // of the class made beforehand.
                    ASSERT_EQ(imodClasses::ResetProgramClassPrices(p, now, k.perSession), 1)
                        << what.toStdString();
                }
                price = now;
            } else if (step.startsWith(QLatin1Char('d'))) {
                mark = word.value(step.mid(1));
                // Session 4 reached by its date is the session of column 5, so steps by date and
                // by click work on the same mark and the same ledger rows.
                MarkAttendanceOnDate(b, s, GetSessionDate(c, 4), mark, BookingStatus::Confirmed);
            } else {
                mark = word.value(step);
                // The grid is read again before the clicks because a mark set by date may have
                // changed the session since. A click on an outdated cell would raise a box and
                // write nothing.
                LoadAttendanceGrid(c, host->agrd, host, 0, -1);
                // The cycle has six states, so at most five clicks reach the wanted mark, and none
                // is made when it is already there. Going from D to A passes Sick, Absent, Other
                // and none, so the ledger has to come out right through those too.
                for (int i = 0; i < 6 && marks(b).join(QString()) !=
                                             (mark.isEmpty() ? QString() : "4:" + mark);
                     ++i)
                    click(host, rowOf(host->agrd, b), 5);
                ASSERT_EQ(marks(b).join(QString()), mark.isEmpty() ? QString() : "4:" + mark)
                    << what.toStdString();
            }
            // Sum is null when the booking has no ledger rows, as after D in an "Attendance"
            // class, and Nz turns that into 0. Checking after each step keeps a wrong sum from
            // being hidden by a later one.
            EXPECT_EQ(vb::CCur(vb::Nz(value(QStringLiteral("SELECT Sum(ChargeAmount) FROM "
                                                           "Payments WHERE BookingID = %1")
                                                .arg(b)),
                                      0))
                          .toString(),
                      expected().toString())
                << what.toStdString();
            // The tax follows: each row's at the program's 10 per cent.
            EXPECT_EQ(vb::CCur(vb::Nz(value(QStringLiteral("SELECT Sum(ChargeGST) FROM Payments "
                                                           "WHERE BookingID = %1")
                                                .arg(b)),
                                      0))
                          .toString(),
                      Global::TaxAtRate(expected(), 0.1).toString())
                << what.toStdString();
        }
        host->unload();
    }
    EXPECT_TRUE(script->shown().isEmpty());
}

// A student moved to another class without her attendance: the session rows go with her
// ledger to the new booking but still hang on the old booking's marks. A mark of the old
// class corrected afterwards (with "Show All") rewrites those rows: the session is charged
// or credited once, as its mark says, never a second time beside the row that moved.
TEST_F(Marking, AMarkChangedOnABookingMovedWithoutItsAttendanceChargesTheSessionOnce)
{
    ovix::test::Restore restore;
    const QVariant copied = Global::CentreSettings().Settings(int(CentreSettingIds::AllowOverfill));
    // The old value is captured by copy and registered before the setting is changed.
    restore.undo([copied] {
        Global::CentreSettings().setSettings(int(CentreSettingIds::AllowOverfill), copied);
    });
    Global::CentreSettings().setSettings(int(CentreSettingIds::AllowOverfill), 0);
    const struct
    {
        const char *mode;
        int clicksBefore;   // to the mark held when she moves
        double moved;       // the session's row she takes along
        QStringList totals; // her session rows' sum after each click on the old booking
    } cases[] = {
        // DNA moves with her; then Sick, Absent, Other, none, Attended, DNA.
        {"Enrolment (discount absence)", 2, -15, {"-15", "-15", "0", "0", "0", "-15"}},
        // Attended moves with her; then DNA, Sick, Absent, Other, none, Attended.
        {"Attendance", 1, 15, {"0", "0", "0", "0", "0", "15"}},
    };
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    for (const auto &k : cases) {
        const QString mode = QLatin1String(k.mode);
        // Both modes come to 15 a session: 15 as the price of one, or 150 over 10.
        const vb::Currency price(mode == QLatin1String("Attendance") ? 15 : 150);
        const int perSession = mode == QLatin1String("Attendance") ? 1 : 0;
        const qint32 from = addClass(p, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30,
                                     price, 10, perSession, mode);
        const qint32 to = addClass(p, QStringLiteral("Level 1"), QStringLiteral("Friday"), 16, 30,
                                   price, 10, perSession, mode);
        // The name holds double quotes, an apostrophe and an ampersand, and it goes through the
        // booking and the move. Put unquoted into SQL text, it would end the string at the
        // apostrophe.
        const qint32 s = addStudent(QStringLiteral("Mei \"Mimi\""), QStringLiteral("O'Neil & Co"));
        const qint32 b = addBooking(from, s);
        GridHostStandIn *host = openHost(from);
        for (int i = 0; i < k.clicksBefore; ++i)
            click(host, rowOf(host->agrd, b), 5); // session 4
        // Sums over the student and not over a booking, because the moved row belongs to the new
        // booking while the marks stay with the old one. A second row on either would show.
        // ChargeFor keeps the enrolment charges out of the sum.
        const auto sessionTotal = [&] {
            return vb::CCur(vb::Nz(value(QStringLiteral("SELECT Sum(ChargeAmount) FROM Payments "
                                                        "WHERE SID = %1 AND ChargeFor = 'Session'")
                                             .arg(s)),
                                   0))
                .toString();
        };
        script->answer(ui::vbOK); // "Success!"
        MoveBookingToClass(b, true, to, {}, QString(), 0);
        // If the booking had not moved, the clicks below would only test an ordinary booking, so
        // the case stops here.
        ASSERT_EQ(GetBookingStatus(b), BookingStatus::Moved) << k.mode;
        EXPECT_EQ(sessionTotal().toStdString(), vb::Currency(k.moved).toString().toStdString())
            << k.mode << ": the move carries the session's row";

        LoadAttendanceGrid(from, host->agrd, host, 1, -1); // "Show All"
        const int row = rowOf(host->agrd, b);
        ASSERT_GE(row, 0) << k.mode;
        // In the first case -15 stays through Sick and Absent, goes to 0 at Other, none and
        // Attended, and comes back at DNA. Were the row that moved overlooked, Sick would add a
        // second credit and give -30, and Other would still leave -15.
        for (int i = 0; i < k.totals.size(); ++i) {
            click(host, row, 5);
            EXPECT_EQ(sessionTotal().toStdString(),
                      vb::Currency(k.totals[i].toDouble()).toString().toStdString())
                << k.mode << ", click " << i + 1 << " after the move, mark "
                << marks(b).join(QLatin1Char(',')).toStdString();
        }
        host->unload();
    }
}
