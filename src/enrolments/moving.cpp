// Moving a booking into another class and booking a student off the pre-enrolment list.
#include "moving.h"
#include "core/ledgerrows.h"

#include "access/permissions.h"
#include "classes/classsearch.h"
#include "core/bookingchanges.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "core/listfillers.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "enrolling.h"
#include "imodenrolments.h"
#include "money/imodmoney.h"
#include "platform/jet/recordset.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QPointer>
#include <QSet>

namespace Global {

qint32 PendingMoveBookingID = 0;
qint32 PendingMoveClassID = 0;
QString PendingMoveClassName;
vb::Currency PendingMoveCost;
QString PendingMoveOpener;
int PendingMoveFlag = 0;

qint32 PendingPreEnrolStudentID = 0;
qint32 PendingPreEnrolProgramID = 0;
QString PendingPreEnrolNotes;

} // namespace Global

namespace imodEnrolments {

namespace {

constexpr int moveOverfillRight = 27; // OverfillClasses

// Whether the class has no free place left.
bool moveClassIsFull(qint32 classId)
{
    return imodClasses::GetClassSpots(classId, imodClasses::GetClassMax(classId)) < 1;
}

enum class MoveFullAnswer { GoOn, Stop, Parked };

// The full-class question; without the right, the authorisation window is asked
// for the operation on behalf of the requester (none for a booking move).
MoveFullAnswer moveAskFullClass(const QString &operation, ui::Form *requester)
{
    if (ui::Dialogs::msgBox(
            QStringLiteral("This class is full. Are you sure you want to over-fill this class?"),
            ui::vbYesNo | ui::vbQuestion, QStringLiteral("Full Class")) != ui::vbYes)
        return MoveFullAnswer::Stop;
    if (Global::CheckCurrentUserPermission(moveOverfillRight) == 1)
        return MoveFullAnswer::GoOn;
    if (ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"))) {
        password->showForm();
        ui::callByName(password, QStringLiteral("LoadUp"),
                       {QVariant::fromValue(requester), operation, QString()});
    }
    return MoveFullAnswer::Parked;
}

// Adds a Bookings row on an empty selection with the columns given (the rest keep
// the database's defaults); gives its BookingID.
qint32 moveAddBooking(qint32 studentId, qint32 classId, const QString &status,
                      const QString *userCode, const QString *notes)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT BookingID, StudentID, ClassID, Owing, [Status], EnrolledByUserID, "
                       "Notes FROM Bookings WHERE BookingID = 0;"));
    rs->addNew();
    rs->setValue(1, studentId);
    rs->setValue(2, classId);
    rs->setValue(3, QVariant::fromValue(vb::Currency()));
    rs->setValue(4, status);
    if (userCode)
        rs->setValue(5, *userCode);
    if (notes)
        rs->setValue(6, *notes);
    rs->update();
    const qint32 bookingId = vb::CLng(vb::Nz(rs->value(0), 0));
    rs->close();
    return bookingId;
}

void moveShowZeroBookingId()
{
    ui::Dialogs::msgBox(
        QStringLiteral("There was an error retrieving the new Booking ID as the data file "
                       "returned 0 for the New Booking ID. The student was not moved.\n"
                       "If this error persists, you should report it to ") +
            Global::CentreSettings().ShortAppName() + QLatin1Char('.'),
        ui::vbExclamation, QStringLiteral("New Booking ID was Zero"));
}

void moveShowFailure(const QString &first)
{
    const core::ErrorInfo e = core::currentError();
    ui::Dialogs::msgBox(first + QStringLiteral("\nErr#") + QString::number(e.number) +
                            QStringLiteral(" - ") + e.description +
                            QStringLiteral(".\nThe move may not have been completed successfully."),
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

void moveCloseMoveWindows()
{
    Global::UnloadFormsByName(QStringLiteral("frmMoveStudent"));
}

// Brings each marked session of the booking, its attendance just moved into its new
// class, to what the mark makes of that class: a row of the difference beside the rows
// the old class charged.
void moveSettleSessions(qint32 bookingId)
{
    struct Mark
    {
        int session;
        qint32 attendanceId;
        QString status;
    };
    QList<Mark> marks;
    QSet<int> seen;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT AttendanceID, [Session], Status FROM Attend WHERE BKID = ") +
        Global::SqlNumber(bookingId) + QStringLiteral(" ORDER BY AttendanceID;"));
    for (; !rs->eof(); rs->moveNext()) {
        const int session = vb::CLng(vb::Nz(rs->value(1), 0));
        if (seen.contains(session))
            continue;
        seen.insert(session);
        marks.append({session, vb::CLng(rs->value(0)), vb::CStr(vb::Nz(rs->value(2)))});
    }
    rs->close();
    for (const Mark &m : std::as_const(marks))
        imodClasses::SettleBookingSession(bookingId, m.session, m.status, m.attendanceId,
                                          imodClasses::SessionSettling::AddDifference);
}

enum class MoveWrite { Done, ZeroBookingId, Changed, ClassGone, ClassFull, InClass, Waiting };

// Whether the class is still in the file (its caption is empty only when it is not).
bool moveClassExists(qint32 classId)
{
    return !imodClasses::GetClassCaption(classId).isEmpty();
}

// Takes the student who now has a place in the class off its waiting list, inside the caller's
// transaction: each waiting booking of theirs there deleted with its audit row and balancing
// charge (the rows only: the windows hear once the caller has committed), or only the one
// named by `only` when it is not 0; never the booking just made (`made`). Gives their keys.
QList<qint32> moveOffWaitingList(qint32 studentId, qint32 classId, qint32 made, qint32 only = 0)
{
    QList<qint32> waiting;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT BookingID FROM Bookings WHERE StudentID = ") +
        Global::SqlNumber(studentId) + QStringLiteral(" AND ClassID = ") +
        Global::SqlNumber(classId) + QStringLiteral(" AND BookingID <> ") +
        Global::SqlNumber(made) + QStringLiteral(" AND [Status] = ") +
        Global::SqlText(BookingStatus::Waiting) + QStringLiteral(" ORDER BY BookingID;"));
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 id = vb::CLng(rs->value(0));
        if (only == 0 || id == only)
            waiting << id;
    }
    rs->close();
    for (const qint32 id : std::as_const(waiting))
        DeleteBookingRows(Global::CurrentUserId, id);
    return waiting;
}

// Closes the booking windows of the bookings deleted.
void moveCloseBookingWindows(const QList<qint32> &deleted)
{
    if (deleted.isEmpty())
        return;
    QList<QPointer<ui::Form>> windows;
    for (ui::Form *f : ui::Forms::all()) {
        if (f->name() == QLatin1String("frmBooking") &&
            deleted.contains(f->recordId().trimmed().toInt()))
            windows << f;
    }
    for (const QPointer<ui::Form> &w : windows) {
        if (w)
            w->unload();
    }
}

// Whether a booking of that status takes a place in its class.
bool moveTakesPlace(const QString &status)
{
    return status == BookingStatus::Confirmed || status == BookingStatus::Tentative;
}

// The rows of a booking's move in one transaction. The booking is read again
// inside it: one whose status changed since the move was decided on (another
// workstation, or this one through another window, while the question or the
// approval waited) is not moved, and one already moved out is never moved twice.
// Decided on a free place (onFreePlace: no over-fill asked), a booking that takes a place
// is not moved into the class found full here: its last place was taken on another
// workstation meanwhile. A student is in a class once: one who holds a place there already
// is not moved in (InClass), nor is a waiting booking of one who waits there already
// (Waiting); a booking that takes a place takes the student off the class's waiting list,
// each waiting booking of theirs there deleted with its audit row and balancing charge (their
// keys in *waitingDeleted).
MoveWrite moveBookingRows(qint32 bookingId, const QString &status, qint32 classId, qint32 studentId,
                          int waitingBookingId, bool onFreePlace, QList<qint32> *waitingDeleted)
{
    imodMoney::WritingAction by(ledgerRow::By::Move);
    Global::DbTransaction transaction;
    const QString now = GetBookingStatus(bookingId);
    if (now != status || now == BookingStatus::Moved)
        return MoveWrite::Changed;
    // The class, read again: one deleted on another workstation since it was chosen
    // gets no booking.
    if (!moveClassExists(classId))
        return MoveWrite::ClassGone;
    if (onFreePlace && moveTakesPlace(status) && moveClassIsFull(classId))
        return MoveWrite::ClassFull;
    if (CountBookingsInClass(studentId, classId) > 0)
        return MoveWrite::InClass;
    if (status == BookingStatus::Waiting && CountWaitListInClass(studentId, classId) > 0)
        return MoveWrite::Waiting;
    const qint32 oldClassId = GetBookingClassID(bookingId);
    const qint32 newId = moveAddBooking(studentId, classId, status, nullptr, nullptr);
    if (newId == 0)
        return MoveWrite::ZeroBookingId;
    const QString newKey = Global::SqlNumber(newId);
    const QString oldKey = Global::SqlNumber(bookingId);
    Global::DbConnection().execute(QStringLiteral("UPDATE Payments SET BookingID = ") + newKey +
                                   QStringLiteral(" WHERE BookingID = ") + oldKey +
                                   QLatin1Char(';'));
    // A program copy's marks go with the booking too: a copy made of the old booking stands
    // for the new one, and a copy moved stays the copy of its source, so that a copy still
    // under way copies each booking once.
    const QVariant copiedFrom = jet::Recordset(Global::DbConnection(),
                                               QStringLiteral("SELECT CopiedFrom FROM Bookings "
                                                              "WHERE BookingID = ") +
                                                   oldKey + QLatin1Char(';'))
                                    .value(0);
    Global::DbConnection().execute(QStringLiteral("UPDATE Bookings SET CopiedFrom = ") + newKey +
                                   QStringLiteral(" WHERE CopiedFrom = ") + oldKey +
                                   QLatin1Char(';'));
    if (!copiedFrom.isNull())
        Global::DbConnection().execute(QStringLiteral("UPDATE Bookings SET CopiedFrom = ") +
                                       Global::SqlValue(copiedFrom) +
                                       QStringLiteral(" WHERE BookingID = ") + newKey +
                                       QLatin1Char(';'));
    // A cancellation recorded for a later date goes with the booking, as the discount
    // credited for it goes with the rows: it falls due on the booking the student holds.
    {
        jet::Recordset pending(Global::DbConnection(),
                               QStringLiteral("SELECT CancelDate, CancelReason FROM Bookings "
                                              "WHERE BookingID = ") +
                                   oldKey + QLatin1Char(';'));
        if (!pending.eof() && !pending.value(0).isNull())
            Global::DbConnection().execute(
                QStringLiteral("UPDATE Bookings SET CancelDate = ") +
                Global::SqlValue(pending.value(0)) + QStringLiteral(", CancelReason = ") +
                Global::SqlValue(pending.value(1)) + QStringLiteral(" WHERE BookingID = ") +
                newKey + QLatin1Char(';'));
    }
    // Setting 20 (AllowOverfill) is the centre window's "When moving students, copy
    // attendance": at 1 the attendance goes with the booking, and each of its sessions
    // comes to what its mark makes of the new class. At 0 the old class's sessions stay
    // as they were charged, on the old booking's Attend rows: marks in the new class
    // add the new class's rows beside them.
    if (vb::CLng(vb::Nz(Global::CentreSettings().Settings(int(CentreSettingIds::AllowOverfill)),
                        0)) == 1) {
        Global::DbConnection().execute(QStringLiteral("UPDATE Attend SET BKID = ") + newKey +
                                       QStringLiteral(" WHERE BKID = ") + oldKey +
                                       QLatin1Char(';'));
        moveSettleSessions(newId);
    }
    Global::DbConnection().execute(QStringLiteral("UPDATE Bookings SET [Status] = ") +
                                   Global::SqlText(BookingStatus::Moved) +
                                   QStringLiteral(", Owing = 0 WHERE "
                                                  "BookingID = ") +
                                   oldKey + QLatin1Char(';'));

    // The charges came along: the enrolment comes to what the new class makes it owe up
    // front, less what its rows carry.
    imodClasses::SettleUpFront(QStringLiteral("B.BookingID = ") + newKey, ledgerRow::By::Move);

    // The student now has a place in the class: their waiting bookings there go (the one the
    // caller names among them).
    QList<qint32> waiting;
    if (moveTakesPlace(status))
        waiting = moveOffWaitingList(studentId, classId, newId);
    else if (waitingBookingId != 0 && waitingBookingId != bookingId)
        waiting = moveOffWaitingList(studentId, classId, newId, waitingBookingId);
    transaction.commit();
    if (waitingDeleted)
        *waitingDeleted = waiting;
    core::BookingChanges::tell(oldClassId, studentId);
    core::BookingChanges::tell(classId, studentId);
    return MoveWrite::Done;
}

// Whether the student is on the program's pre-enrolment list now.
bool preEnrolListed(qint32 studentId, qint32 programId)
{
    return !irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT StudentID FROM PreEnrol WHERE StudentID = ") +
                Global::SqlNumber(studentId) + QStringLiteral(" AND ProgramID = ") +
                Global::SqlNumber(programId) + QLatin1Char(';'))
                ->eof();
}

// Told when the entry to be booked is no longer on the list (moved into a class or taken
// off it elsewhere): nothing was written, and the move windows close.
void tellPreEnrolGone()
{
    ui::Dialogs::msgBox(QStringLiteral("This student is no longer on the pre-enrolment "
                                       "list (the entry may have been moved into a class "
                                       "on another computer). Nothing was changed."),
                        ui::vbExclamation, QStringLiteral("Oops!"));
    moveCloseMoveWindows();
}

// The booking of a pre-enrolment and the removal of its entry, in one transaction
// that finds the entry first: one moved into a class meanwhile is not booked twice. Decided
// on a free place, a class found full here is not over-filled, as for a booking's move.
MoveWrite movePreEnrolRows(qint32 studentId, qint32 programId, qint32 classId,
                           const QString &preferences, const QString &userCode, bool onFreePlace,
                           QList<qint32> *waitingDeleted)
{
    Global::DbTransaction transaction;
    if (!moveClassExists(classId))
        return MoveWrite::ClassGone;
    const QString entry = QStringLiteral(" FROM PreEnrol WHERE StudentID = ") +
                          Global::SqlNumber(studentId) + QStringLiteral(" AND ProgramID = ") +
                          Global::SqlNumber(programId) + QLatin1Char(';');
    if (irecObjectCode::OpenRecordset(QStringLiteral("SELECT StudentID") + entry)->eof())
        return MoveWrite::Changed;
    if (onFreePlace && moveClassIsFull(classId))
        return MoveWrite::ClassFull;
    if (CountBookingsInClass(studentId, classId) > 0)
        return MoveWrite::InClass;
    const qint32 newId =
        moveAddBooking(studentId, classId, BookingStatus::Tentative, &userCode, &preferences);
    if (newId == 0)
        return MoveWrite::ZeroBookingId;
    const QList<qint32> waiting = moveOffWaitingList(studentId, classId, newId);
    // Charged with the class's own program, whichever entry is taken off.
    imodClasses::SettleUpFront(QStringLiteral("B.BookingID = ") + Global::SqlNumber(newId),
                               ledgerRow::By::PreEnrol);
    Global::DbConnection().execute(QStringLiteral("DELETE *") + entry);
    transaction.commit();
    if (waitingDeleted)
        *waitingDeleted = waiting;
    core::BookingChanges::tell(classId, studentId);
    return MoveWrite::Done;
}

// The class search and the move windows search again, to show what the file holds now.
void moveSearchAgain()
{
    classsearch::CallMain(QStringLiteral("CheckBeforeFill"));
    ui::Forms::callOnEach(QStringLiteral("frmMoveStudent"), QStringLiteral("RunSearch"));
}

// Told when the class chosen is no longer in the file (nothing was written); the move
// windows stay open and show what the file holds now, for another class to be chosen.
void moveShowClassGone(const QString &className)
{
    ui::Dialogs::msgBox(
        (className.trimmed().isEmpty()
             ? QStringLiteral("The class chosen")
             : QStringLiteral("The class \"") + className.trimmed() + QLatin1Char('"')) +
            QStringLiteral(" no longer exists (it may have been deleted on "
                           "another computer). The student was not moved."),
        ui::vbExclamation, QStringLiteral("Oops!"));
    moveSearchAgain();
}

// Told when the class's last place was taken on another workstation while this move was
// decided on it (nothing was written): the class search and the move windows search again,
// which show the class full, for the user to over-fill it or choose another.
void moveShowClassFull(qint32 studentId, const QString &done)
{
    ui::Dialogs::msgBox(QStringLiteral("The last place in this class was taken on another "
                                       "workstation, so ") +
                            imodStudents::GetStudentName(studentId) + QStringLiteral(" was not ") +
                            done + QStringLiteral(" into it. The class is now full."),
                        ui::vbExclamation, QStringLiteral("Full Class"));
    moveSearchAgain();
}

// Told when the student is in the class already (nothing was written).
void moveShowInClass(MoveWrite why)
{
    ui::Dialogs::msgBox(EnrolmentErrorDescription(why == MoveWrite::InClass
                                                      ? EnrolmentErrorCode::AlreadyInClass
                                                      : EnrolmentErrorCode::AlreadyWaiting) +
                            QStringLiteral(" The student was not moved."),
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

void moveShowChanged()
{
    ui::Dialogs::msgBox(QStringLiteral("The student's booking has changed since the move was "
                                       "started (it may have been moved or cancelled on another "
                                       "computer). The student was not moved."),
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

void MoveBookingToClass(qint32 bookingId, bool overfillAuthorised, qint32 classId,
                        vb::Currency cost, const QString &opener, int waitingBookingId,
                        const QString &className)
{
    try {
        const QString caption = imodClasses::GetClassCaption(classId);
        const QString name = className.isEmpty() ? caption : className;
        if (caption.isEmpty()) {
            moveShowClassGone(name);
            return;
        }
        qint32 studentId = 0;
        QString status;
        {
            auto old = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT BookingID, StudentID, ClassID, Owing, [Status] FROM "
                               "Bookings WHERE BookingID=") +
                Global::SqlNumber(bookingId) + QLatin1Char(';'));
            if (old->eof()) {
                old->close();
                ui::Dialogs::msgBox(QStringLiteral("The student's current booking could not be "
                                                   "found."),
                                    ui::vbExclamation, QStringLiteral("Oops!"));
                moveCloseMoveWindows();
                return;
            }
            studentId = vb::CLng(vb::Nz(old->value(1), 0));
            status = vb::CStr(vb::Nz(old->value(4)));
            old->close();
        }

        // The question and the authorisation come before anything is written.
        bool onFreePlace = !overfillAuthorised;
        if (!overfillAuthorised && moveClassIsFull(classId)) {
            switch (moveAskFullClass(MoveToFullClassOperation, nullptr)) {
            case MoveFullAnswer::GoOn: onFreePlace = false; break;
            case MoveFullAnswer::Stop:
                return;
            case MoveFullAnswer::Parked:
                Global::PendingMoveBookingID = bookingId;
                Global::PendingMoveClassID = classId;
                Global::PendingMoveCost = cost;
                Global::PendingMoveOpener = opener;
                Global::PendingMoveFlag = waitingBookingId;
                Global::PendingMoveClassName = name;
                return;
            }
        }

        QList<qint32> waitingDeleted;
        const MoveWrite written = moveBookingRows(bookingId, status, classId, studentId,
                                                  waitingBookingId, onFreePlace, &waitingDeleted);
        switch (written) {
        case MoveWrite::Done: break;
        case MoveWrite::InClass:
        case MoveWrite::Waiting:
            // Nothing written; the move windows stay open for another class to be chosen.
            moveShowInClass(written);
            return;
        case MoveWrite::ClassFull: moveShowClassFull(studentId, QStringLiteral("moved")); return;
        case MoveWrite::ClassGone:
            moveShowClassGone(name);
            return;
        case MoveWrite::ZeroBookingId:
            moveShowZeroBookingId();
            moveCloseMoveWindows();
            return;
        case MoveWrite::Changed:
            moveShowChanged();
            moveCloseMoveWindows();
            return;
        }

        // A waiting booking deleted with the move takes its booking windows with it.
        moveCloseBookingWindows(waitingDeleted);
        classsearch::CallMain(QStringLiteral("CheckBeforeFill"));
        ui::Dialogs::msgBox(QStringLiteral("Student has been successfully moved."),
                            ui::vbInformation, QStringLiteral("Success!"));
        moveCloseMoveWindows();
    } catch (...) {
        moveShowFailure(QStringLiteral("An error occurred when processing the move."));
    }
}

void ResumeMoveBooking()
{
    MoveBookingToClass(Global::PendingMoveBookingID, true, Global::PendingMoveClassID,
                       Global::PendingMoveCost, Global::PendingMoveOpener,
                       Global::PendingMoveFlag, Global::PendingMoveClassName);
}

void MovePreEnrolToClass(qint32 studentId, qint32 programId, bool overfillAuthorised,
                         qint32 classId, const QString &preferences, const QString &userCode,
                         const QString &className)
{
    try {
        const QString caption = imodClasses::GetClassCaption(classId);
        const QString name = className.isEmpty() ? caption : className;
        if (caption.isEmpty()) {
            moveShowClassGone(name);
            return;
        }
        // The entry as the list showed it, before any question of filling the class: one
        // moved into a class or taken off the list elsewhere since is told so, not asked about.
        if (!preEnrolListed(studentId, programId)) {
            tellPreEnrolGone();
            return;
        }
        bool onFreePlace = !overfillAuthorised;
        if (!overfillAuthorised && moveClassIsFull(classId)) {
            switch (moveAskFullClass(PreEnrolIntoFullClassOperation,
                                     ui::Forms::find(QStringLiteral("frmPreEnrol")))) {
            case MoveFullAnswer::GoOn: onFreePlace = false; break;
            case MoveFullAnswer::Stop:
                return;
            case MoveFullAnswer::Parked:
                Global::PendingPreEnrolStudentID = studentId;
                Global::PendingPreEnrolProgramID = programId;
                Global::PendingMoveClassID = classId;
                Global::PendingPreEnrolNotes = preferences;
                Global::PendingMoveClassName = name;
                return;
            }
        }

        QList<qint32> waitingDeleted;
        switch (movePreEnrolRows(studentId, programId, classId, preferences, userCode, onFreePlace,
                                 &waitingDeleted)) {
        case MoveWrite::Done: break;
        case MoveWrite::InClass:
        case MoveWrite::Waiting:
            // Nothing written; the move windows stay open for another class to be chosen.
            moveShowInClass(MoveWrite::InClass);
            return;
        case MoveWrite::ClassFull: moveShowClassFull(studentId, QStringLiteral("booked")); return;
        case MoveWrite::ClassGone:
            moveShowClassGone(name);
            return;
        case MoveWrite::ZeroBookingId:
            moveShowZeroBookingId();
            moveCloseMoveWindows();
            return;
        case MoveWrite::Changed: tellPreEnrolGone(); return;
        }

        moveCloseBookingWindows(waitingDeleted);
        ui::Forms::callOnEach(QStringLiteral("frmPreEnrol"), QStringLiteral("Load_PreEnrolments"));
        classsearch::CallMain(QStringLiteral("CheckBeforeFill"));
        ui::Dialogs::msgBox(QStringLiteral("Student has been successfully moved into the class."),
                            ui::vbInformation, QStringLiteral("Success!"));
        moveCloseMoveWindows();
    } catch (...) {
        moveShowFailure(QStringLiteral("An error occurred when processing the move off the "
                                       "pre-enrolment list into the class."));
    }
}

void ResumePreEnrolMove()
{
    MovePreEnrolToClass(Global::PendingPreEnrolStudentID, Global::PendingPreEnrolProgramID, true,
                        Global::PendingMoveClassID, Global::PendingPreEnrolNotes,
                        QStringLiteral("I"), Global::PendingMoveClassName);
}

} // namespace imodEnrolments
