// Deleting a class and copying a class's instructors and bookings into another.
#include "classes.h"
#include "money/imodmoney.h"
#include "core/ledgerrows.h"

#include "classes/classsearch.h"
#include "core/bookingchanges.h"
#include "core/dbtransaction.h"
#include "core/deletelog.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "deletions.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/forms.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "programs.h"

#include <QPointer>

namespace imodClasses {

namespace {

// The first open class view of the class (its txtField(0) read as a number).
ui::Form *classWindow(qint32 classId)
{
    for (ui::Form *f : ui::Forms::all()) {
        if (f->name() != QLatin1String("frmViewClass"))
            continue;
        bool ok = false;
        if (f->recordId().trimmed().toDouble(&ok) == classId && ok)
            return f;
    }
    return nullptr;
}

enum class ClassDeletion { Deleted, Missing, Enrolled };

// The class row, its log row and its instructor links in one transaction. The places
// taken are counted again inside it: the deletion was decided on a class with none,
// which another workstation may have filled since.
ClassDeletion deleteClassRows(qint32 classId)
{
    Global::DbTransaction transaction;
    if (GetClassEnrolledCount(classId) > 0)
        return ClassDeletion::Enrolled;
    ClassDeletion outcome = ClassDeletion::Missing;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Classes.* FROM Classes WHERE ClassID=%1;").arg(classId));
    for (; !rs->eof(); rs->moveNext()) {
        if (vb::CLng(rs->value(0)) != classId)
            continue;
        Global::WriteDeleteLog(QStringLiteral("Class #%1").arg(classId),
                               QStringLiteral("Delete Class"));
        rs->deleteRecord();
        outcome = ClassDeletion::Deleted;
        break;
    }
    rs->close();
    Global::DbConnection().execute(Global::AdaptSql(
        QStringLiteral("DELETE * FROM InstructorLink WHERE ClassID = %1;").arg(classId)));
    transaction.commit();
    return outcome;
}

} // namespace

bool DeleteClassRecord(qint32 classId, core::ShownRecord shown)
{
    QPointer<ui::Form> window = classWindow(classId);
    // The class as the deleting window showed it is read again inside the deletion:
    // deleted or changed on another workstation meanwhile, it is told.
    ClassDeletion outcome = ClassDeletion::Missing;
    const core::ShownWrite written = core::writeShown(shown, core::ShownAction::Delete, [&] {
        outcome = deleteClassRows(classId);
        return outcome != ClassDeletion::Enrolled;
    });
    if (written == core::ShownWrite::Refused) {
        ui::Dialogs::msgBox(
            QStringLiteral("You cannot delete this class unless there are no "
                           "confirmed or tentative students enrolled in the class."),
            ui::vbExclamation, QStringLiteral("Sorry"));
        return false;
    }
    if (written == core::ShownWrite::Reload) {
        // Shown again as another workstation left it.
        if (window)
            ui::callByName(window, QStringLiteral("Load_Class_Record"), {classId});
        return false;
    }
    if (outcome == ClassDeletion::Deleted)
        core::noteDeletedHere(QStringLiteral("Classes"), classId);
    if (outcome == ClassDeletion::Deleted && window)
        window->unload(ui::CloseReason::ControlMenu);
    // The class is gone whatever the class search makes of it: a refresh that fails is no
    // failure of the deletion.
    classsearch::RefreshAfterChange();
    return outcome == ClassDeletion::Deleted;
}

void CopyClassInstructors(qint32 fromClassId, qint32 toClassId)
{
    Global::DbConnection().execute(Global::AdaptSql(
        QStringLiteral("INSERT INTO InstructorLink (InstructorID, ClassID) SELECT InstructorID, "
                       "%2 FROM InstructorLink WHERE ClassID = %1 ORDER BY InstructorLinkID;")
            .arg(fromClassId)
            .arg(toClassId)));
}

void CopyClassBookings(qint32 fromClassId, qint32 toClassId, bool withWaiting)
{
    const qint32 programId = GetClassProgramId(toClassId);
    jet::Connection &db = Global::DbConnection();
    Global::DbTransaction transaction;
    // The copies are the bookings of the class above the last key before them: the
    // transaction holds the write lock, so no other workstation adds one meanwhile.
    const auto highestKey = [&db](const QString &key, const QString &table) {
        return vb::CLng(vb::Nz(
            jet::Recordset(db, Global::AdaptSql(QStringLiteral("SELECT Max(%1) FROM %2;")
                                                    .arg(key, table)))
                .value(0),
            0));
    };
    const QString last = Global::SqlNumber(
        highestKey(QStringLiteral("BookingID"), QStringLiteral("Bookings")));
    db.execute(Global::AdaptSql(
        QStringLiteral("INSERT INTO Bookings (StudentID, [Status], Owing, ClassID, SessionNo) "
                       "SELECT Nz(StudentID, 0), [Status], %4, %2, 0 FROM Bookings WHERE ClassID "
                       "= %1 AND (([Status] = 'Confirmed') OR ([Status] = 'Tentative')%3) ORDER "
                       "BY BookingID;")
            .arg(fromClassId)
            .arg(toClassId)
            .arg(withWaiting ? QStringLiteral(" OR ([Status] = 'Waiting')") : QString())
            .arg(Global::SqlNumber(vb::Currency()))));
    const QString copies =
        QStringLiteral("B.ClassID = %1 AND B.BookingID > %2").arg(toClassId).arg(last);
    // The charges are the ledger rows (after, upTo]: no other workstation writes meanwhile.
    std::pair<qint32, qint32> charges;
    charges.first = highestKey(QStringLiteral("PaymentID"), QStringLiteral("Payments"));
    {
        imodMoney::WritingAction by(ledgerRow::By::ClassCopy);
        imodEnrolments::ChargeBookings(programId,
                                       copies + QStringLiteral(" AND (B.Status = 'Confirmed' OR "
                                                               "B.Status = 'Tentative')"));
    }
    charges.second = highestKey(QStringLiteral("PaymentID"), QStringLiteral("Payments"));
    QList<qint32> students; // told once the copy is committed
    {
        jet::Recordset rs(db, Global::AdaptSql(QStringLiteral("SELECT B.StudentID FROM Bookings "
                                                              "AS B WHERE ") +
                                               copies + QStringLiteral(" ORDER BY B.BookingID;")));
        for (; !rs.eof(); rs.moveNext())
            students << vb::CLng(vb::Nz(rs.value(0), 0));
    }
    transaction.commit();
    for (const qint32 studentId : students)
        core::BookingChanges::tell(toClassId, studentId);
    // Committed: each student's credit is offered on the copies, as on a booking made alone.
    imodEnrolments::OfferCreditOnNewCharges(programId, charges.first, charges.second);
}

} // namespace imodClasses

namespace timetable {

void RegisterDeletions()
{
    frmConfirmDelete::RegisterDeletion(
        QStringLiteral("Delete Class"),
        [](const QString &, qint32 id) {
            imodClasses::DeleteClassRecord(
                id, core::ShownByWindow(QStringLiteral("frmViewClass"), id));
        });
    // The programs window hands over the bookings it told the user of; a program that
    // has gained bookings since is kept.
    frmConfirmDelete::RegisterCheckedDeletion(
        QStringLiteral("Delete Program"), [](const QString &, qint32 id, const QVariant &told) {
            const std::optional<int> enrolments =
                told.isValid() ? std::optional<int>(told.toInt()) : std::nullopt;
            // The program as its window showed it, and its bookings as told, are read again
            // under the write lock before the deletion, which goes a group of classes at a
            // time after it (and counts the bookings again in its first group).
            core::ShownRecord shown = core::ShownByWindow(QStringLiteral("frmPrograms"), id);
            int result = 0;
            const core::ShownWrite written =
                core::writeShown(shown, core::ShownAction::Delete, [&] {
                    if (enrolments && imodPrograms::GetProgramNumEnrolments(id) != *enrolments)
                        result = imodPrograms::ProgramEnrolmentsChanged;
                    return result == 0;
                });
            imodPrograms::ProgramDeletionDone done;
            if (written == core::ShownWrite::Written)
                result = imodPrograms::DeleteProgramCascade(id, enrolments, 0, &done);
            if (result == imodPrograms::ProgramEnrolmentsChanged)
                ui::Dialogs::msgBox(QStringLiteral("The bookings of this program have changed "
                                                   "since you were asked. Nothing was deleted; "
                                                   "please try again."),
                                    ui::vbExclamation, QStringLiteral("Oops!"));
            else if (result == imodPrograms::ProgramBookingsArrived)
                ui::Dialogs::msgBox(
                    QStringLiteral("The program was only partly deleted: %1 of its %2 classes "
                                   "were deleted, with their bookings and payments. Bookings "
                                   "were made in its other classes since you were asked; they, "
                                   "their classes and the program are as they were.")
                        .arg(done.classesDeleted)
                        .arg(done.classesBefore),
                    ui::vbExclamation, QStringLiteral("Oops!"));
            else if (result == imodPrograms::ProgramPaymentsArrived)
                ui::Dialogs::msgBox(
                    QStringLiteral("The program was only partly deleted: %1 of its %2 classes "
                                   "were deleted, with their bookings and payments. Payments "
                                   "were taken on bookings of its other classes since you were "
                                   "asked; they, their classes and the program are as they "
                                   "were. Delete it again to finish.")
                        .arg(done.classesDeleted)
                        .arg(done.classesBefore),
                    ui::vbExclamation, QStringLiteral("Oops!"));
            else if (result != 0)
                // A deletion stopped part-way keeps the classes it had deleted, each whole.
                ui::Dialogs::msgBox(imodPrograms::DeletionStoppedText(done, result),
                                    ui::vbExclamation, QStringLiteral("Oops!"));
            if (written != core::ShownWrite::Reload && written != core::ShownWrite::Gone)
                return;
            // Nothing deleted: the windows show the programs as stored now.
            for (ui::Form *f : ui::Forms::all()) {
                if (f->name() != QLatin1String("frmPrograms"))
                    continue;
                ui::callByName(f, QStringLiteral("Load_Program_List"));
                if (written == core::ShownWrite::Reload)
                    ui::callByName(f, QStringLiteral("showProgram"), {id});
            }
        });
}

} // namespace timetable
