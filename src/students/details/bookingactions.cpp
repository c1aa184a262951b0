/*
 * Deletes people and bookings, moves bookings between statuses and writes off what a no-show owes.
 * The writing functions share one order: open a transaction, read the row again, return a refusal
 * if it no longer fits what the user saw, write, commit, and only then tell the open windows. The
 * class and student to be told are therefore taken from the row before it is deleted or changed. A
 * return before the commit leaves the data as it was.
 */
#include "bookingactions.h"
#include "core/ledgerrows.h"

#include "core/bookingchanges.h"
#include "core/dbtransaction.h"
#include "core/deletelog.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/lookups.h"
#include "enrolments/imodenrolments.h"
#include "money/imodmoney.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"

#include <QFile>

namespace imodStudents {

namespace {

// The booking and its student joined: the rows the record window's actions may touch.
std::unique_ptr<jet::Recordset> bookedRow(qint32 bookingId)
{
    // The inner join makes a booking whose student row is gone look the same as a missing booking:
    // both give an empty recordset. Callers read by position, Status at 1, ClassID at 2 and
    // StudentID at 3, so the order of the columns must stay.
    return irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Bookings.BookingID, Bookings.Status, Bookings.ClassID, "
                       "Bookings.StudentID FROM Bookings INNER JOIN Students ON "
                       "Bookings.StudentID = Students.StudentID WHERE Bookings.BookingID = %1;")
            .arg(bookingId));
}

void setStatus(qint32 bookingId, const QString &status)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT BookingID, [Status] FROM Bookings WHERE BookingID = %1;")
            .arg(bookingId));
    // A missing row is passed over without a word. Callers have to establish that the booking
    // exists in the same transaction first, or they would report a change that was not made.
    if (rs->eof())
        return;
    rs->setValue(1, status);
    rs->update();
    rs->close();
}

void execute(const QString &sql)
{
    Global::DbConnection().execute(Global::AdaptSql(sql));
}

// The class and student of a row of bookedRow().
imodEnrolments::BookingOwner bookedOf(jet::Recordset &rs)
{
    return {vb::CLng(vb::Nz(rs.value(2), 0)), vb::CLng(vb::Nz(rs.value(3), 0))};
}

} // namespace

StudentDeletion DeleteStudentRecord(qint32 studentId, const QString &shownName,
                                    const QString &userId, const QString &photoFile,
                                    qint32 bookingsTold)
{
    // Declared outside the transaction's block because the list is needed again once the
    // transaction has ended.
    QList<qint32> classes;
    {
        Global::DbTransaction transaction;
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT StudentID FROM Students WHERE StudentID = %1;").arg(studentId));
        if (rs->eof())
            return StudentDeletion::Missing;
        rs->close();
        // Bookings made since the user was told how many go would go unannounced.
        if (imodEnrolments::CountStudentBookings(studentId) != bookingsTold)
            return StudentDeletion::BookingsChanged;
        // The classes must be collected before the DELETE below, which removes the rows that name
        // them. DISTINCT gives one notice for each class: three bookings in classes 5, 5 and 8
        // tell 5 and 8.
        auto booked = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT DISTINCT ClassID FROM Bookings WHERE StudentID = %1;")
                .arg(studentId));
        for (; !booked->eof(); booked->moveNext())
            classes << vb::CLng(vb::Nz(booked->value(0), 0));
        booked->close();
        Global::WriteDeleteLog(shownName, QStringLiteral("Delete Student"), userId);
        execute(QStringLiteral("DELETE * FROM Bookings WHERE StudentID = %1;").arg(studentId));
        execute(QStringLiteral("DELETE * FROM Students WHERE StudentID = %1;").arg(studentId));
        transaction.commit();
    }
    for (const qint32 classId : classes)
        core::BookingChanges::tell(classId, studentId);
    // Removing a file cannot be rolled back, so it waits until the rows are committed; a failed
    // deletion thus keeps the person's photograph.
    if (!photoFile.isEmpty() && QFile::exists(photoFile))
        QFile::remove(photoFile); // a photograph that stays harms nothing
    return StudentDeletion::Deleted;
}

bool DeleteBookingRecord(qint32 bookingId, const QString &userId)
{
    Global::DbTransaction transaction;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT BookingID, StudentID, ClassID FROM Bookings WHERE BookingID = %1;")
            .arg(bookingId));
    if (rs->eof())
        return false;
    // Both keys go into the log text and the notice, so they are read while the booking still
    // exists. A Null key becomes 0.
    const qint32 studentId = vb::CLng(vb::Nz(rs->value(1), 0));
    const qint32 classId = vb::CLng(vb::Nz(rs->value(2), 0));
    rs->close();
    Global::WriteDeleteLog(GetStudentName(studentId) + QStringLiteral(" from Class #") +
                               QString::number(classId),
                           QStringLiteral("Delete"), userId);
    execute(QStringLiteral("DELETE * FROM Bookings WHERE BookingID = %1;").arg(bookingId));
    transaction.commit();
    core::BookingChanges::tell(classId, studentId);
    return true;
}

StatusChange ChangeBookingStatus(qint32 bookingId, const QString &from, const QString &to,
                                 QString *status)
{
    Global::DbTransaction transaction;
    auto rs = bookedRow(bookingId);
    if (rs->eof())
        return StatusChange::NotFound;
    const QString stored = vb::CStr(vb::Nz(rs->value(1)));
    const imodEnrolments::BookingOwner booked = bookedOf(*rs);
    rs->close();
    if (status)
        *status = stored;
    // The target is tested before the expected word, so a change another workstation has already
    // made counts as Kept and not as Refused. Going from "A" to "B": stored "B" is Kept, stored
    // "C" is Refused, stored "A" is written.
    if (stored == to)
        return StatusChange::Kept;
    if (stored != from)
        return StatusChange::Refused;
    setStatus(bookingId, to);
    transaction.commit();
    core::BookingChanges::tell(booked.classId, booked.studentId);
    return StatusChange::Changed;
}

std::optional<vb::Currency> NoShowBalance(qint32 bookingId)
{
    // This read stands outside any transaction, so the balance may be out of date by the time the
    // user answers. RecordNoShow compares it again before it writes.
    if (bookedRow(bookingId)->eof())
        return std::nullopt;
    return imodEnrolments::GetBookingOwing(bookingId);
}

NoShowResult RecordNoShow(qint32 bookingId, qint32 studentId, const vb::Currency &clear)
{
    Global::DbTransaction transaction;
    // Filled from the booking inside the block and used for the notice after the commit; the block
    // also lets go of the recordset before the same booking is written.
    imodEnrolments::BookingOwner ids;
    {
        auto booked = bookedRow(bookingId);
        if (booked->eof())
            return NoShowResult::Gone;
        ids = bookedOf(*booked);
        // A booking cancelled or moved (its rows handed to the booking it was moved to) is
        // none to mark: marked, it could be restored into its class beside what replaced it.
        const QString status = vb::CStr(vb::Nz(booked->value(1)));
        if (status == imodEnrolments::BookingStatus::Cancelled)
            return NoShowResult::Cancelled;
        if (status == imodEnrolments::BookingStatus::Moved)
            return NoShowResult::Moved;
        // The question showed the balance of a booking on no waiting list; another
        // workstation may have changed either since.
        if (status == imodEnrolments::BookingStatus::Waiting ||
            (clear != vb::Currency() && imodEnrolments::GetBookingOwing(bookingId) != clear))
            return NoShowResult::Changed;
    }
    // A zero amount writes no payment row and changes the status alone. With 40 shown and 40 still
    // owed, a row of -40 is written; with 25 owed by now, the check above has already returned
    // Changed.
    if (clear != vb::Currency()) {
        const qint32 programId =
            imodClasses::GetClassProgramId(imodEnrolments::GetBookingClassID(bookingId));
        // Cleared under what the booking was charged.
        const imodMoney::ChargedUnder under = imodMoney::BookingChargedUnder(bookingId, programId);
        const QVariant zero = QVariant::fromValue(vb::Currency());
        // Opened for its columns and for addNew; no stored payment is wanted from it.
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT Payments.* FROM Payments WHERE PaymentID = 0;"));
        rs->addNew();
        // The values go in by position, so this list must follow the column order of Payments
        // exactly; an entry added or dropped in the middle shifts all that come after it. For a
        // clear of 40, position 21 takes -40 and position 22 the tax on -40 at the rate the
        // booking was charged under.
        const QVariant values[] = {
            QVariant(), // the key
            bookingId,
            vb::Now(),
            zero,
            QString(),
            imodEnrolments::GetBookingStudentName(bookingId),
            QStringLiteral("Ovix"),
            vb::Date(),
            0,
            QStringLiteral("C"),
            QString(),
            QStringLiteral("Moved"),
            zero,
            under.account,
            zero,
            zero,
            QString(),
            zero,
            under.taxCode,
            studentId,
            0,
            QVariant::fromValue(-clear),
            QVariant::fromValue(Global::TaxAtRate(-clear, under.rate)),
            0, // PassportFee
            0, // SessionNo
            ledgerRow::For::Closing,
            imodMoney::WrittenByNow(ledgerRow::By::NoShow),
        };
        // Starts at 1 so that the empty entry for the key is not written.
        for (int position = 1; position < int(std::size(values)); ++position)
            rs->setValue(position, values[position]);
        rs->update();
        rs->close();
    }
    // Shares the transaction with the payment row, so a booking is not left marked with its
    // balance standing, nor cleared without the mark.
    setStatus(bookingId, QStringLiteral("No Show"));
    transaction.commit();
    core::BookingChanges::tell(ids.classId, ids.studentId);
    return NoShowResult::Recorded;
}

WaitingRemoval RemoveWaitingBooking(qint32 bookingId)
{
    Global::DbTransaction transaction;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Bookings.* FROM Bookings WHERE BookingID=%1;").arg(bookingId));
    if (rs->eof())
        return WaitingRemoval::NotFound;
    // The list showed it waiting: one upgraded into the class since is kept.
    const bool waiting = vb::CStr(vb::Nz(rs->value(QStringLiteral("Status")))) ==
                         imodEnrolments::BookingStatus::Waiting;
    const qint32 classId = vb::CLng(vb::Nz(rs->value(QStringLiteral("ClassID")), 0));
    const qint32 studentId = vb::CLng(vb::Nz(rs->value(QStringLiteral("StudentID")), 0));
    // Status, class and student are taken before this step, since with a single row it moves past
    // the end and leaves nothing to read. A second row means the key is not unique, and the DELETE
    // by BookingID would remove both, so that is refused before the status is considered.
    rs->moveNext();
    if (!rs->eof())
        return WaitingRemoval::Duplicate;
    if (!waiting)
        return WaitingRemoval::NotWaiting;
    rs->close();
    execute(QStringLiteral("DELETE * FROM Bookings WHERE BookingID = %1;").arg(bookingId));
    transaction.commit();
    core::BookingChanges::tell(classId, studentId);
    return WaitingRemoval::Removed;
}

} // namespace imodStudents
