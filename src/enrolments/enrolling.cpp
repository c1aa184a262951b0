// Enrolling a student, the waiting list's upgrade and over-fill, and deleting a booking.
#include "enrolling.h"
#include "core/ledgerrows.h"

#include "attendance.h"
#include "classes/classsearch.h"
#include "core/bookingchanges.h"
#include "core/dbtransaction.h"
#include "core/deletelog.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/imoddata.h"
#include "core/irecobjectcode.h"
#include "core/lookups.h"
#include "core/shownrecord.h"
#include "core/sqlquote.h"
#include "imodenrolments.h"
#include "money/imodmoney.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QCheckBox>
#include <QPointer>

namespace imodEnrolments {

namespace {

const QString enrolFromAddBooking = QStringLiteral("Ovix.frmAddBooking");
const QString enrolFromClassView = QStringLiteral("Ovix.frmViewClass");

// The open windows of that name whose txtField(0) holds the record's number.
QList<QPointer<ui::Form>> enrolOpenRecordWindows(const QString &name, qint32 recordId)
{
    QList<QPointer<ui::Form>> out;
    const QString wanted = QString::number(recordId);
    for (ui::Form *f : ui::Forms::all()) {
        if (f->name() == name && f->recordId().trimmed() == wanted)
            out << f;
    }
    return out;
}

QString enrolErrText(const core::ErrorInfo &e)
{
    return QStringLiteral("(Err#%1 - %2)").arg(e.number).arg(e.description);
}

// Shows the late-starter window on the booking when its class started on an
// earlier day; nothing while that window is not registered.
void enrolOfferLateStart(qint32 bookingId, qint32 classId)
{
    if (!ClassStartedBeforeToday(classId))
        return;
    ui::Form *window = ui::LoadWindowByName(QStringLiteral("frmAbsentRec"));
    if (!window)
        return;
    window->showForm();
    ui::callByName(window, QStringLiteral("Init"), {bookingId});
}

// A new double-booking window for a refusal, loaded by the member and shown.
void enrolOpenDoubleBook(const QString &member, const QVariantList &args)
{
    ui::Form *window = ui::CreateWindowByName(QStringLiteral("frmDoubleBook"));
    if (!window)
        return;
    ui::callByName(window, member, args);
    window->showForm();
}

// Raises the refusal of the first clash the request is refused on: 614 in the class, 615
// in the program (a plain enrolment), 616 waiting (not for a catch-up).
void enrolRefuseClashes(const EnrolmentRequest &r, const EnrolmentClashes &clashes)
{
    if (clashes.inClass)
        RaiseEnrolmentError(EnrolmentErrorCode::AlreadyInClass, enrolFromAddBooking);
    if (r.waitList == 0 && r.session == 0 && clashes.inProgram)
        RaiseEnrolmentError(EnrolmentErrorCode::AlreadyInProgram, enrolFromAddBooking);
    if (r.session == 0 && clashes.waiting)
        RaiseEnrolmentError(EnrolmentErrorCode::AlreadyWaiting, enrolFromAddBooking);
}

bool enrolAsk(const QString &text)
{
    return ui::Dialogs::msgBox(text, ui::vbYesNo | ui::vbQuestion,
                               QStringLiteral("Please check this...")) == ui::vbYes;
}

// Whether the row of the key is in the file now.
bool enrolRowThere(const char *table, const char *keyColumn, qint32 key)
{
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = %3;")
                                                .arg(QLatin1String(keyColumn),
                                                     QLatin1String(table),
                                                     Global::SqlNumber(key)));
    const bool there = !rs->eof();
    rs->close();
    return there;
}

// The program the class is in as the file holds it (0 for a class of none); a read that fails
// reaches the caller.
qint32 enrolClassProgram(qint32 classId)
{
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT ProgramID FROM Classes WHERE "
                                                           "ClassID = ") +
                                            Global::SqlNumber(classId) + QLatin1Char(';'));
    return rs->eof() ? 0 : vb::CLng(vb::Nz(rs->value(0), 0));
}

// Whether the student holds a catch-up in that session of the class.
bool HoldsCatchUp(qint32 studentId, qint32 classId, int session)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT BookingID FROM Bookings WHERE StudentID = ") +
        Global::SqlNumber(studentId) + QStringLiteral(" AND ClassID = ") +
        Global::SqlNumber(classId) + QStringLiteral(" AND SessionNo = ") +
        Global::SqlNumber(session) + QStringLiteral(" AND [Status] = ") +
        Global::SqlText(BookingStatus::CatchUp) + QLatin1Char(';'));
    const bool held = !rs->eof();
    rs->close();
    return held;
}

enum class Upgrade { Done, NotWaiting, ChargeFailed, ClassFull, Gone };

// Told when the waiting booking to be taken into its class is no longer in the file: deleted
// on another workstation since its waiting list was shown. Nothing was written; the open
// class views read their waiting lists again (the booking's class is no longer known).
void tellWaitingGone()
{
    ui::Dialogs::msgBox(QStringLiteral("This booking was deleted on another workstation, so "
                                       "nothing was charged. The waiting list is filled again."),
                        ui::vbExclamation, QStringLiteral("Oops!"));
    ui::Forms::callOnEach(QStringLiteral("frmViewClass"), QStringLiteral("Load_Waitlist"));
}

// Told when the booking to be taken into its class is no longer waiting: taken, cancelled or
// moved on another workstation since its waiting list was shown. Nothing was written; the
// class's waiting list is read again.
void tellNotWaiting(qint32 classId)
{
    ui::Dialogs::msgBox(QStringLiteral("This booking is no longer on the waiting list (it may have "
                                       "been changed on another computer). Nothing was charged."),
                        ui::vbExclamation, QStringLiteral("Oops!"));
    RefreshClassWindow(classId, 0, 1); // the waiting list as it now is
}

// A booking decided on a free place of the class (no over-fill asked) that finds the class
// full inside its write: the place was taken on another workstation meanwhile.
bool lastPlaceTaken(qint32 classId)
{
    return imodClasses::GetClassSpots(classId, imodClasses::GetClassMax(classId)) < 1;
}

QString lastPlaceTakenText(const QString &studentName)
{
    return QStringLiteral("The last place in this class was taken on another workstation, so ") +
           studentName + QStringLiteral(" was not booked into it. The class is now full.");
}

// Raises 614 for a booking of the student in the class, 615 for one in the program.
void upgradeRefuseClashes(qint32 studentId, qint32 classId, qint32 programId)
{
    if (CountBookingsInClass(studentId, classId) > 0)
        RaiseEnrolmentError(EnrolmentErrorCode::AlreadyInClass, enrolFromClassView);
    if (imodStudents::CountBookingsInProgram(studentId, programId) > 0)
        RaiseEnrolmentError(EnrolmentErrorCode::AlreadyInProgram, enrolFromClassView);
}

// The charge of an upgraded waiting booking and its status, together: a charge
// that cannot be written (shown by AddCharge) leaves the booking waiting. The
// booking is read again inside the write: one upgraded, cancelled or removed since
// the waiting list was shown (another window or workstation) is neither charged
// again nor put into the class. With `checkClashes`, the student's bookings in the class
// and in the program are read again too: one made since the check before is refused as
// that check refuses it (614, 615), the write rolled back.
Upgrade upgradeRows(qint32 bookingId, qint32 classId, qint32 studentId, qint32 programId,
                    const QString &userId, bool checkClashes, bool onFreePlace)
{
    Global::DbTransaction transaction;
    auto rs =
        irecObjectCode::OpenRecordset(QStringLiteral("SELECT * FROM Bookings WHERE BookingID=%1;")
                                          .arg(Global::SqlNumber(bookingId)));
    if (rs->eof())
        return Upgrade::Gone;
    if (vb::CStr(vb::Nz(rs->value(QStringLiteral("Status")))) != BookingStatus::Waiting)
        return Upgrade::NotWaiting;
    if (onFreePlace && lastPlaceTaken(classId))
        return Upgrade::ClassFull;
    if (checkClashes)
        upgradeRefuseClashes(studentId, classId, programId);
    // Charged what the class, read again here, makes an enrolment owe up front.
    const imodClasses::ClassPricing pricing = imodClasses::GetClassPricing(classId);
    const vb::Currency price = imodClasses::UpFrontCharge(pricing);
    if (imodClasses::ChargesUpFront(pricing.mode) &&
        !imodMoney::AddCharge(QStringLiteral("C"), price,
                              Global::TaxAtRate(price, imodPrograms::GetProgramGstRate(programId)),
                              imodPrograms::GetProgramRevenueAccount(programId), bookingId,
                              studentId, 0, imodPrograms::GetProgramTaxCode(programId), QString(),
                              ledgerRow::For::Enrolment, ledgerRow::By::Booking))
        return Upgrade::ChargeFailed;
    rs->setValue(4, vb::CStr(vb::Nz(
                        Global::CentreSettings().Settings(int(CentreSettingIds::DefaultStatus)))));
    if (!userId.isEmpty())
        rs->setValue(QStringLiteral("EnrolledByUserID"), userId);
    rs->update();
    rs->close();
    transaction.commit();
    core::BookingChanges::tell(classId, studentId);
    return Upgrade::Done;
}

} // namespace

bool ClassStartedBeforeToday(qint32 classId)
{
    return vb::DateDiff(QStringLiteral("d"), imodClasses::GetClassStartDate(classId), vb::Now()) >
           0;
}

EnrolmentWarnings ReadEnrolmentWarnings(qint32 studentId)
{
    EnrolmentWarnings warnings;
    imodStudents::ReadWithStudentBookings(
        studentId, 0, imodStudents::BookingPages::Ledger, [&] {
            warnings.noShows = imodStudents::CountNoShows(studentId);
            warnings.overdue = imodStudents::GetOverdueAmount(studentId);
        });
    return warnings;
}

EnrolmentClashes ReadEnrolmentClashes(qint32 studentId, qint32 classId, qint32 programId)
{
    EnrolmentClashes clashes;
    imodStudents::ReadWithStudentBookings(
        studentId, classId, imodStudents::BookingPages::Classes, [&] {
            clashes.inClass = CountBookingsInClass(studentId, classId) > 0;
            clashes.inProgram = imodStudents::CountBookingsInProgram(studentId, programId) > 0;
            clashes.waiting = CountWaitListInClass(studentId, classId) > 0;
        });
    return clashes;
}

EnrolmentChecks ReadEnrolmentChecks(qint32 studentId, qint32 classId, qint32 programId,
                                    bool askNoShows)
{
    EnrolmentChecks checks;
    // The read lock goes with the scope, before the caller asks or refuses anything.
    const jet::Connection::ReadsTogether together(Global::DbConnection());
    checks.warnings = ReadEnrolmentWarnings(studentId);
    if ((askNoShows && checks.warnings.noShows > 0) || checks.warnings.overdue > vb::Currency())
        return checks;
    checks.clashes = ReadEnrolmentClashes(studentId, classId, programId);
    return checks;
}

void BookNow(const EnrolmentRequest &r)
{
    const QPointer<ui::Form> caller = r.caller;
    // The program the class is in: as the window took it, then as the write finds it (another
    // workstation may have put the class into another since), which the clashes are read again
    // on and the charge is written under, as every settling of the enrolment later is.
    qint32 programId = r.programId;
    try {
        if (r.override == 0) {
            const EnrolmentChecks checks =
                ReadEnrolmentChecks(r.studentId, r.classId, r.programId, r.session == 0);
            const EnrolmentWarnings &warnings = checks.warnings;
            const qint32 noShows = warnings.noShows;
            if (noShows > 0 && r.session == 0 &&
                !enrolAsk(QStringLiteral("This student [") + r.studentName +
                          QStringLiteral("] has ") + QString::number(noShows) +
                          QStringLiteral(" No Show bookings recorded against their name. Are you "
                                         "sure you wish to allow this student to enrol?")))
                return;
            const vb::Currency overdue = warnings.overdue;
            if (overdue > vb::Currency() &&
                !enrolAsk(QStringLiteral("This student [") + r.studentName +
                          QStringLiteral("] has ") +
                          vb::Format(QVariant::fromValue(overdue),
                                     QStringLiteral("$#,###,##0.00")) +
                          QStringLiteral(" in overdue fees recorded against their name. Are you "
                                         "sure you wish to allow this student to enrol?")))
                return;
            enrolRefuseClashes(r, checks.clashes
                                      ? *checks.clashes
                                      : ReadEnrolmentClashes(r.studentId, r.classId, r.programId));
        }

        // The row and its charge stand or fall together; a failure of either has been
        // shown and leaves nothing, the caller open for another try.
        const bool charged = r.waitList == 0 && r.session == 0;
        qint32 bookingId = 0;
        {
            Global::DbTransaction transaction;
            // The student and the class, chosen in windows filled earlier, are read again
            // with the write: one deleted on another workstation meanwhile gets no booking.
            const bool studentGone = !enrolRowThere("Students", "StudentID", r.studentId);
            if (studentGone || !enrolRowThere("Classes", "ClassID", r.classId)) {
                Global::TellAfterTransaction(
                    studentGone
                        ? QStringLiteral("This student (\"") + r.studentName +
                              QStringLiteral("\") was deleted on another workstation, so no "
                                             "booking was made.")
                        : QStringLiteral("The class was deleted on another workstation, so ") +
                              r.studentName + QStringLiteral(" was not booked into it."),
                    ui::vbExclamation, QStringLiteral("Oops!"));
                return;
            }
            // Bookings into the class turned off since the window offered it (on another
            // workstation, or in a class view of this one): no enrolment is made. Its waiting
            // list and its catch-ups are not what the switch turns off.
            if (r.waitList == 0 && r.session == 0 && !imodClasses::ClassTakesBookings(r.classId)) {
                Global::TellAfterTransaction(
                    QStringLiteral("Bookings into this class were turned off since this window "
                                   "was opened, so ") +
                        r.studentName + QStringLiteral(" was not booked into it."),
                    ui::vbExclamation, QStringLiteral("Oops!"));
                return;
            }
            // The same catch-up twice (the second from this window again, another window or
            // another workstation) would give the student two places in one session, and,
            // in a class charged by attendance, two charges for it.
            if (r.session != 0 && HoldsCatchUp(r.studentId, r.classId, r.session)) {
                Global::TellAfterTransaction(
                    r.studentName +
                        QStringLiteral(" is already booked for a catch-up in session %1 of "
                                       "this class, so no second one was made.")
                            .arg(r.session),
                    ui::vbExclamation, QStringLiteral("Oops!"));
                return;
            }
            // A place taken on another workstation since the window offered it: the user
            // was never asked to over-fill the class, so it is not over-filled.
            if (r.placeFree && r.waitList == 0 && r.session == 0 && lastPlaceTaken(r.classId)) {
                Global::TellAfterTransaction(lastPlaceTakenText(r.studentName), ui::vbExclamation,
                                             QStringLiteral("Full Class"));
                return;
            }
            // A booking of the student made on another workstation since the clashes were
            // read is refused as it would have been then: the refusal rolls this write back
            // before it is told (the same window or box, below).
            programId = enrolClassProgram(r.classId);
            if (r.override == 0)
                enrolRefuseClashes(r, ReadEnrolmentClashes(r.studentId, r.classId, programId));
            bookingId = AddBookingRow(r.studentId, r.classId, r.waitList, r.session, r.userId);
            if (bookingId == 0)
                return;
            if (charged && ChargeBooking(bookingId, r.studentId, r.classId, programId) != 1)
                return;
            transaction.commit();
        }
        core::BookingChanges::tell(r.classId, r.studentId);
        // No transaction stays open across a question.
        if (charged && OfferStudentCredit(bookingId, r.studentId, r.classId, programId) == 1)
            enrolOfferLateStart(bookingId, r.classId);

        if (caller)
            caller->unload();
        if (r.session == 0)
            classsearch::CallMain(QStringLiteral("CheckBeforeFill"));
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        if (e.number == EnrolmentErrorCode::AlreadyInClass ||
            e.number == EnrolmentErrorCode::AlreadyInProgram) {
            enrolOpenDoubleBook(QStringLiteral("LoadMe"),
                                {r.studentId, r.studentName, programId, r.classId, r.waitList,
                                 QVariant::fromValue(r.price), int(e.number), r.session});
        } else if (e.number == EnrolmentErrorCode::AlreadyWaiting) {
            ui::Dialogs::msgBox(e.description, ui::vbInformation,
                                QStringLiteral("For Your Information"));
        } else {
            ui::Dialogs::msgBox(e.description + QStringLiteral(" (Err#") +
                                    QString::number(e.number) + QLatin1Char(')'),
                                ui::vbExclamation, QStringLiteral("Error in BookNow"));
        }
    }
}

qint32 AddBookingRow(qint32 studentId, qint32 classId, int waitList, int session,
                     const QString &userId)
{
    try {
        // Opened on no row: it only adds one.
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT BookingID, ClassID, StudentID, Owing, [Status], SessionNo, "
                           "EnrolledByUserID FROM Bookings WHERE BookingID = 0;"));
        rs->addNew();
        rs->setValue(2, studentId);
        rs->setValue(1, classId);
        if (waitList != 0) {
            rs->setValue(4, BookingStatus::Waiting);
            rs->setValue(5, 0);
        } else if (session != 0) {
            rs->setValue(4, BookingStatus::CatchUp);
            rs->setValue(5, session);
        } else {
            rs->setValue(4, vb::CStr(vb::Nz(Global::CentreSettings().Settings(
                                int(CentreSettingIds::DefaultStatus)))));
            rs->setValue(5, 0);
        }
        rs->setValue(3, QVariant::fromValue(vb::Currency()));
        rs->setValue(6, userId.isEmpty() ? Global::CurrentUserId : userId);
        rs->update();
        const qint32 bookingId = vb::CLng(rs->value(0));
        rs->close();
        return bookingId;
    } catch (...) {
        // Inside BookNow's transaction: told once it has rolled back.
        Global::TellAfterTransaction(
            QStringLiteral("An error occurred when creating the new booking ") +
                enrolErrText(core::currentError()),
            ui::vbExclamation, QStringLiteral("Add New Booking Error"));
        return 0;
    }
}

void OpenAddBooking(const QString &, qint32 classId, const QString &enrollingUserId)
{
    ui::Form *window = ui::LoadWindowByName(QStringLiteral("frmAddBooking"));
    if (!window)
        return;
    window->showForm();
    ui::callByName(window, QStringLiteral("LoadUp"),
                   {1, classId, 0, enrollingUserId, QVariant::fromValue<QObject *>(nullptr)});
}

int AddToPreEnrolList(qint32 studentId, qint32 programId, const QString &preferences)
{
    // The student is read again with the write: one deleted since the list was filled gets
    // no entry (it would be listed with no name).
    Global::DbTransaction transaction;
    if (irecObjectCode::OpenRecordset(QStringLiteral("SELECT StudentID FROM Students WHERE "
                                                     "StudentID = ") +
                                      Global::SqlNumber(studentId) + QLatin1Char(';'))
            ->eof())
        return PreEnrolStudentGone;
    if (!irecObjectCode::OpenRecordset(QStringLiteral("SELECT StudentID FROM PreEnrol WHERE "
                                                      "StudentID = ") +
                                       Global::SqlNumber(studentId) +
                                       QStringLiteral(" AND ProgramID = ") +
                                       Global::SqlNumber(programId) + QLatin1Char(';'))
             ->eof())
        return PreEnrolAlreadyListed;
    const int error = imodData::ExecSQL(
        QStringLiteral("INSERT INTO PreEnrol (StudentID, ProgramID, Preferences, ListedAt) "
                       "VALUES (") +
            Global::SqlNumber(studentId) + QLatin1Char(',') + Global::SqlNumber(programId) +
            QLatin1Char(',') + Global::SqlText(preferences) + QStringLiteral(", ") +
            Global::SqlDate(vb::Now()) + QStringLiteral(");"),
        false);
    if (error == 0)
        transaction.commit();
    return error;
}

void UpgradeFromWaitList(qint32 bookingId, int skipChecks, vb::Currency price,
                         const QString &userId, bool onFreePlace)
{
    qint32 studentId = 0;
    qint32 programId = 0;
    try {
        const qint32 classId = GetBookingClassID(bookingId);
        studentId = GetBookingStudentID(bookingId);
        programId = imodClasses::GetClassProgramId(classId);
        // The booking as the waiting list showed it, before the checks: one taken into the
        // class elsewhere meanwhile is told so, not as a clash with itself.
        if (!StillWaiting(bookingId))
            return;
        if (skipChecks == 0)
            upgradeRefuseClashes(studentId, classId, programId);
        switch (upgradeRows(bookingId, classId, studentId, programId, userId, skipChecks == 0,
                            onFreePlace)) {
        case Upgrade::Done: break;
        case Upgrade::ChargeFailed: return; // shown by AddCharge, the booking still waiting
        case Upgrade::ClassFull:
            ui::Dialogs::msgBox(lastPlaceTakenText(imodStudents::GetStudentName(studentId)),
                                ui::vbExclamation, QStringLiteral("Full Class"));
            RefreshClassWindow(classId, 0, 0); // the place taken shows
            return;
        case Upgrade::NotWaiting: tellNotWaiting(classId); return;
        case Upgrade::Gone: tellWaitingGone(); return;
        }

        enrolOfferLateStart(bookingId, classId);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        if (e.number == EnrolmentErrorCode::AlreadyInClass ||
            e.number == EnrolmentErrorCode::AlreadyInProgram) {
            enrolOpenDoubleBook(QStringLiteral("LoadMeUWL"),
                                {int(e.number), bookingId, studentId, programId,
                                 QVariant::fromValue(price), 0});
        } else {
            ui::Dialogs::msgBox(e.description + QStringLiteral(" (Err#") +
                                    QString::number(e.number) + QLatin1Char(')'),
                                ui::vbExclamation, QStringLiteral("Error"));
        }
    }
}

bool StillWaiting(qint32 bookingId)
{
    const QString status = GetBookingStatus(bookingId);
    if (status.isEmpty() && !enrolRowThere("Bookings", "BookingID", bookingId)) {
        tellWaitingGone();
        return false;
    }
    if (status != BookingStatus::Waiting) {
        tellNotWaiting(GetBookingClassID(bookingId));
        return false;
    }
    return true;
}

void OverfillFromWaitList(const QString &userId, qint32 bookingId,
                          const QString &enrollingUserId)
{
    qint32 classId = 0;
    bool stands = false;
    bool waiting = false;
    {
        // The booking is read again with the audit row: one deleted on another workstation
        // since its waiting list was shown, or no longer waiting (taken into the class,
        // cancelled or moved there), over-fills nothing and leaves no audit row.
        Global::DbTransaction transaction;
        stands = enrolRowThere("Bookings", "BookingID", bookingId);
        if (stands) {
            classId = GetBookingClassID(bookingId);
            waiting = GetBookingStatus(bookingId) == BookingStatus::Waiting;
        }
        if (waiting) {
            Global::WriteDeleteLog(QStringLiteral("Class #%1").arg(classId),
                                   QStringLiteral("Overfill Class"), userId);
            transaction.commit();
        }
    }
    if (!stands) {
        tellWaitingGone();
        return;
    }
    if (!waiting) {
        tellNotWaiting(classId);
        return;
    }
    UpgradeFromWaitList(bookingId, 0, imodClasses::GetClassPrice(classId), enrollingUserId);
}

bool DeleteBookingRows(const QString &userId, qint32 bookingId, qint32 *classIdOut)
{
    Global::DbTransaction transaction;
    bool deleted = false;
    qint32 classId = 0;
    qint32 studentIdOf = 0;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Bookings.* FROM Bookings WHERE BookingID=%1;")
            .arg(Global::SqlNumber(bookingId)));
    for (; !rs->eof(); rs->moveNext()) {
        if (vb::CLng(rs->value(0)) != bookingId)
            continue;
        classId = vb::CLng(vb::Nz(rs->value(2), 0));
        const qint32 studentId = vb::CLng(vb::Nz(rs->value(1), 0));
        Global::WriteDeleteLog(imodStudents::GetStudentName(studentId) +
                                   QStringLiteral(" from Class #%1").arg(classId),
                               QStringLiteral("Delete"), userId);
        const qint32 programId = imodClasses::GetClassProgramId(classId);
        const vb::Currency owing = GetBookingOwing(bookingId);
        // Taken off under what the booking was charged.
        const imodMoney::ChargedUnder under = imodMoney::BookingChargedUnder(bookingId, programId);
        const vb::Currency tax = Global::TaxAtRate(owing, under.rate);
        if (!imodMoney::AddCharge(QStringLiteral("C"), -owing, -tax, under.account, bookingId,
                                  studentId, 0, under.taxCode, QString(), ledgerRow::For::Closing,
                                  ledgerRow::By::Deletion))
            throw vb::Error(vb::err::ApplicationDefined,
                            QStringLiteral("The balancing charge of the booking could "
                                           "not be written."));
        rs->deleteRecord();
        deleted = true;
        studentIdOf = studentId;
        break;
    }
    rs->close();
    transaction.commit();
    if (deleted)
        core::BookingChanges::tell(classId, studentIdOf);
    if (classIdOut)
        *classIdOut = classId;
    return deleted;
}

qint32 DeleteBookingRecord(const QString &userId, qint32 bookingId, QString *description)
{
    try {
        // The booking as the booking window that asked for its deletion shows it: one moved,
        // cancelled or otherwise changed since is asked about before anything is written.
        core::ShownRecord shown = core::ShownByWindow(QStringLiteral("frmBooking"), bookingId);
        if (shown.isSet())
            shown = shown.comparing(
                {QStringLiteral("ClassID"), QStringLiteral("Status"), QStringLiteral("Notes")});
        bool deleted = false;
        const auto remove = [&] {
            deleted = DeleteBookingRows(userId, bookingId);
            return true;
        };
        const core::ShownWrite written =
            shown.isSet() ? core::writeShown(shown, core::ShownAction::Delete, remove)
                          : (remove(), core::ShownWrite::Written);
        if (written == core::ShownWrite::Reload) {
            // The user chose to see the booking as it is now.
            for (const QPointer<ui::Form> &booking :
                 enrolOpenRecordWindows(QStringLiteral("frmBooking"), bookingId)) {
                if (booking)
                    ui::callByName(booking, QStringLiteral("LoadUp"), {bookingId});
            }
            return 0;
        }
        if (deleted)
            classsearch::RefreshAfterChange();
        for (const QPointer<ui::Form> &booking :
             enrolOpenRecordWindows(QStringLiteral("frmBooking"), bookingId)) {
            if (booking)
                booking->unload();
        }
        return 0;
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        if (description)
            *description = e.description;
        return e.number != 0 ? qint32(e.number) : qint32(vb::err::ApplicationDefined);
    }
}

QList<ProgramEnrolment> ListProgramEnrolments(qint32 studentId, qint32 programId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Bookings.BookingID, Bookings.StudentID, Bookings.ClassID, "
                       "Classes.Description, Classes.Day, Classes.Time, Programs.Program, "
                       "Bookings.Status FROM (Bookings INNER JOIN Classes ON Bookings.ClassID = "
                       "Classes.ClassID) INNER JOIN Programs ON Classes.ProgramID = "
                       "Programs.ProgramID WHERE (Bookings.Status = 'Confirmed' OR "
                       "Bookings.Status = 'Tentative') AND Bookings.StudentID = ") +
        Global::SqlNumber(studentId) + QStringLiteral(" AND Classes.ProgramID = ") +
        Global::SqlNumber(programId) + QLatin1Char(';'));
    QList<ProgramEnrolment> out;
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 bookingId = vb::CLng(rs->value(0));
        out.append({bookingId, vb::CStr(vb::Nz(rs->value(4))) + QLatin1Char(' ') +
                                   vb::Format(rs->value(5), QStringLiteral("h:mm AMPM")) +
                                   QLatin1Char(' ') + vb::CStr(vb::Nz(rs->value(3))) +
                                   QStringLiteral(" (BKID#%1)").arg(bookingId)});
    }
    rs->close();
    return out;
}

} // namespace imodEnrolments
