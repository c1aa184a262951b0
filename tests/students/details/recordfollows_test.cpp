// The student record left open follows the writes to the student's bookings, charges,
// payments and attendance made elsewhere, without being opened again.
#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "datafile/heardchanges.h"
#include "enrolments/attendance.h"
#include "enrolments/cancellation.h"
#include "enrolments/enrolling.h"
#include "enrolments/imodenrolments.h"
#include "enrolments/moving.h"
#include "enrolments/paymentplan.h"
#include "money/moneytables.h"
#include "money/payments.h"
#include "money/receipts.h"
#include "timetable/classes.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "students/details/bookingactions.h"
#include "students/details/frmstudentdetails.h"
#include "students/details/register.h"
#include "timetable/fixture/timetablefixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace {

// Holds one program with two classes and the writes' helpers. byEnrolment takes addClass's default
// charging and byAttendance is added with "Attendance", so a booking moved between them changes
// how it is charged. student stays 0 until the test has saved its new student.
class RecordFollows : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        // The method the payments are taken under.
        exec(QStringLiteral(
            "INSERT INTO BankLink (PaymentType, Account) VALUES ('Cash', '1-1100')"));
        // The date format is a global that the windows format dates with, so it is set before one
        // is opened.
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        Global::LoadCurrentUserRights();
        students::RegisterStudentDetailsWindow();
        addIncomeAccount();
        program = addProgram(QStringLiteral("Summer"));
        byEnrolment = addClass(program);
        byAttendance = addClass(program, QStringLiteral("Level 2"), QStringLiteral("Monday"), 17,
                                30, vb::Currency(150), 10, 0, QStringLiteral("Attendance"));
    }
    // A record still in edit mode asks whether to save when it closes. Disabling Save ends edit
    // mode as far as that question goes, so the base tear-down meets no message box without a
    // scripted answer.
    void TearDown() override
    {
        for (ui::Form *f : ui::Forms::all())
            if (auto *w = qobject_cast<frmStudentDetails *>(f))
                w->cmdSave->setEnabled(false);
        TimetableTest::TearDown();
    }

    // Opens a record without an asking window or a user name; an id of 0 opens a blank record for
    // a new student.
    frmStudentDetails *open(qint32 id)
    {
        auto *w = ui::Forms::create<frmStudentDetails>();
        w->LoadUp(id, nullptr, QString());
        return w;
    }
    // What the record shows of the student's bookings and money: every cell of the
    // class history (with its status colour), the charges and the payments, and the
    // three totals.
    static QStringList shown(frmStudentDetails *w)
    {
        QStringList out;
        // Row 0 holds the headings, so reading starts at row 1. The grid's name goes in front of
        // the cells, as in "name:cell|cell", so equal cells in two grids still give different
        // lines.
        for (ui::FlexGrid *g : {w->grd, w->grdC, w->grd2}) {
            for (int r = 1; r < g->rows(); ++r) {
                QStringList cells;
                for (int c = 0; c < g->cols(); ++c)
                    cells << g->textMatrix(r, c);
                if (g == w->grd)
                    cells << g->cellBackColor(r, 1).name();
                out << g->objectName() + QLatin1Char(':') + cells.join(QLatin1Char('|'));
            }
        }
        return out << w->txtCharge->text() << w->txtPayment->text() << w->txtBal->text();
    }
    // Reads student at the moment of the call, so it may run only after the new student was saved.
    // A waitList of 1 asks for a place on the waiting list instead of a booking.
    imodEnrolments::EnrolmentRequest enrolment(qint32 classId, int waitList = 0) const
    {
        imodEnrolments::EnrolmentRequest r;
        r.studentId = student;
        r.studentName = QStringLiteral("Lee, Ann (SID#%1)").arg(student);
        r.programId = program;
        r.classId = classId;
        r.waitList = waitList;
        r.price = vb::Currency(100);
        r.override = -1;
        return r;
    }
    // Relies on the highest number being the latest booking, which holds here because a step calls
    // it straight after its own write.
    qint32 newestBooking()
    {
        return value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt();
    }

    qint32 program = 0, byEnrolment = 0, byAttendance = 0, student = 0;
};

// The writes run as one story on the same student, so their order matters: a step works on the
// booking and ledger rows the earlier ones left. After a write the open record must equal a
// freshly opened one, and must differ from its own state before, or a write with no visible effect
// would pass unnoticed.
TEST_F(RecordFollows, EachWriteShowsInTheOpenRecordOfANewStudent)
{
    // A new student, saved, and the record left open.
    frmStudentDetails *record = open(0);
    record->setFieldText(1, QStringLiteral("Ann"));
    record->setFieldText(2, QStringLiteral("Lee"));
    ASSERT_TRUE(record->cmdSave_Click());
    student = record->fieldText(0).toInt();
    ASSERT_NE(student, 0);

    // The steps share this variable by reference. Enrol, move and waiting list set it anew, and
    // the steps after them act on the booking it then holds.
    qint32 booking = 0;
    const struct
    {
        const char *write;
        // Returns void because ASSERT macros need that. A failed ASSERT leaves only the step, and
        // the loop still goes on to compare the records.
        std::function<void()> run;
    } writes[] = {
        {"enrol", [&] {
             imodEnrolments::BookNow(enrolment(byEnrolment));
             booking = newestBooking();
         }},
        {"payment", [&] {
             imodMoney::WritePayment({{{booking, student, QStringLiteral("Ann Lee"), vb::Currency(),
                                        vb::Currency(40)}},
                                      QStringLiteral("Cash"),
                                      QStringLiteral("Pat Kerr"),
                                      QString(),
                                      QStringLiteral("Auto#")});
         }},
        {"reversal", [&] {
             // Takes the highest payment of type P, which is the 40 just paid, so this step has to
             // follow the payment.
             const qint32 payment =
                 value(QStringLiteral("SELECT Max(PaymentID) FROM Payments WHERE Type = 'P'"))
                     .toInt();
             ASSERT_EQ(imodMoney::ReversePaymentRow(payment, QStringLiteral("Pat Kerr")),
                       imodMoney::ReversalResult::Reversed);
         }},
        {"discount", [&] {
             moneytables::WriteDiscountRow({booking, student, program, QStringLiteral("Sibling"),
                                            QStringLiteral("Pat Kerr"), vb::Currency(5),
                                            QString()});
         }},
        {"move", [&] {
             // The answer is queued first because the message box comes up inside the move call.
             script->answer(ui::vbOK); // "Student has been successfully moved."
             imodEnrolments::MoveBookingToClass(booking, true, byAttendance, vb::Currency(150),
                                                QStringLiteral("View Class"), 0);
             booking = newestBooking();
         }},
        {"attendance", [&] {
             // Needs the move before it: the session date is taken from byAttendance, and the
             // booking is in that class only from then on.
             imodEnrolments::MarkAttendanceOnDate(
                 booking, student, imodEnrolments::GetSessionDate(byAttendance, 1),
                 imodEnrolments::AttendanceStatus::Attended,
                 imodEnrolments::GetBookingStatus(booking));
         }},
        {"cancel", [&] {
             imodEnrolments::Cancellation c;
             c.bookingId = booking;
             c.discount = vb::Currency(10);
             ASSERT_TRUE(imodEnrolments::SaveCancellation(c));
         }},
        {"waiting list", [&] {
             imodEnrolments::BookNow(enrolment(byEnrolment, 1));
             booking = newestBooking();
         }},
        {"upgrade", [&] {
             // Works on the waiting-list booking made by the step before.
             imodEnrolments::UpgradeFromWaitList(booking, -1, vb::Currency(100),
                                                 QStringLiteral("I"));
         }},
        {"payment plan", [&] {
             // The plan row falls due on 9 February 2026 and the same day is passed as the run
             // date, so the outcome is Charged.
             exec(QStringLiteral("INSERT INTO ChargeDate (ProgramID, [Date], Amount, Run) VALUES "
                                 "(%1, #2026-02-09#, 12, 0)")
                      .arg(program));
             ASSERT_EQ(imodEnrolments::ChargeDuePlanRow(
                           value(QStringLiteral("SELECT Max(ChargeDateID) FROM ChargeDate")).toInt(),
                           QDate(2026, 2, 9))
                           .outcome,
                       imodEnrolments::ChargeOutcome::Charged);
         }},
        {"new price", [&] {
             // One student is charged: the first booking was moved out of byEnrolment, which
             // leaves the upgraded one.
             ASSERT_EQ(imodClasses::ChargeStudentsInClass(byEnrolment, vb::Currency(20), 0), 1);
         }},
        {"no show", [&] {
             ASSERT_EQ(imodStudents::RecordNoShow(booking, student, vb::Currency()),
                       imodStudents::NoShowResult::Recorded);
         }},
        {"due cancellation", [&] {
             // Cancel date 1 February against a run for 2 February makes this booking due, and the
             // count of 1 shows that no other booking was taken.
             exec(QStringLiteral("UPDATE Bookings SET CancelDate = #2026-02-01# WHERE BookingID = "
                                 "%1")
                      .arg(booking));
             ASSERT_EQ(imodEnrolments::ProcessDueCancellations(QDate(2026, 2, 2), true), 1);
         }},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.write);
        const QStringList before = shown(record);
        w.run();
        // An answer left over would mean that an expected message box never came up, and it would
        // be given to the next step's question.
        EXPECT_EQ(script->pending(), 0);
        // The event loop gets a turn before the comparison, so that changes announced during the
        // write can reach the open record.
        ovix::test::NextTurn();
        frmStudentDetails *reopened = open(student);
        EXPECT_EQ(shown(record), shown(reopened));
        EXPECT_NE(shown(record), before) << "the write changed what the record shows";
        reopened->unload();
    }
}

} // namespace
