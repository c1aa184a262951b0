#include "bookingdetails.h"

#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "imodenrolments.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"

namespace imodEnrolments {

QList<RelatedEnrolment> ReadRelatedEnrolments(qint32 programId, qint32 familyId)
{
    QList<RelatedEnrolment> out;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral(
            "SELECT Bookings.BookingID, Bookings.Status, Classes.Description, Classes.Day, "
            "Classes.Time, Classes.StartDate, Classes.EndDate, Classes.PoolArea, Programs.Program, "
            "Students.[First Name], Students.[Last Name], Family.[Parents Name], Students.Family, "
            "Classes.ClassID FROM Students AS Family INNER JOIN (Programs INNER JOIN (Students "
            "INNER JOIN (Bookings INNER JOIN Classes ON Bookings.ClassID = Classes.ClassID) ON "
            "Students.StudentID = Bookings.StudentID) ON Programs.ProgramID = Classes.ProgramID) "
            "ON Family.StudentID = Students.Family WHERE ((Programs.ProgramID) =") +
        Global::SqlNumber(programId) + QStringLiteral(") AND ((Family.[StudentID]) = ") +
        Global::SqlNumber(familyId) +
        QStringLiteral(") AND ((Bookings.Status='Confirmed') OR (Bookings.Status='Tentative')) "
                       "ORDER BY Students.[First Name], Classes.StartDate, Bookings.BookingID;"));
    for (; !rs->eof(); rs->moveNext()) {
        RelatedEnrolment e;
        e.bookingId = vb::CLng(rs->value(0));
        e.classId = vb::CLng(rs->value(13));
        e.student = vb::CStr(vb::Nz(rs->value(9))) + QLatin1Char(' ') + vb::CStr(vb::Nz(rs->value(10)));
        e.classText = vb::CStr(vb::Nz(rs->value(3))) + QLatin1Char(' ') +
                      vb::Format(rs->value(4), QStringLiteral("hh:mm AMPM")) + QLatin1Char(' ') +
                      vb::CStr(vb::Nz(rs->value(2)));
        e.status = vb::CStr(vb::Nz(rs->value(1)));
        out << e;
    }
    rs->close();
    // The instructors and owing of each row once the statement is closed.
    for (RelatedEnrolment &e : out) {
        e.instructor = imodClasses::GetClassInstructorNames(e.classId, false);
        e.owing = GetBookingOwing(e.bookingId);
    }
    return out;
}

QList<PaymentHistoryLine> ReadPaymentHistory(qint32 bookingId)
{
    QList<PaymentHistoryLine> out;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral(
            "SELECT Payments.PaymentID, Bookings.BookingID, Programs.Program, [Day] & \" \" & "
            "Classes.Time & \" Level \" & Classes.Description AS Class, Payments.Amount, "
            "Payments.Method, Bookings.StudentID, Payments.Type FROM Programs INNER JOIN "
            "(((Bookings INNER JOIN Payments ON Bookings.BookingID = Payments.BookingID) INNER "
            "JOIN Classes ON Bookings.ClassID = Classes.ClassID) INNER JOIN Students ON "
            "Bookings.StudentID = Students.StudentID) ON Programs.ProgramID = Classes.ProgramID "
            "WHERE Payments.Type='P' AND Payments.BookingID = ") +
        Global::SqlNumber(bookingId) + QStringLiteral(" ORDER BY Payments.PaymentID;"));
    for (; !rs->eof(); rs->moveNext()) {
        PaymentHistoryLine line;
        line.paymentId = vb::CLng(rs->value(0));
        line.bookingId = vb::CLng(rs->value(1));
        line.program = vb::CStr(vb::Nz(rs->value(2)));
        line.classText = vb::CStr(vb::Nz(rs->value(3)));
        line.amount = vb::CCur(vb::Nz(rs->value(4), 0));
        line.method = vb::CStr(vb::Nz(rs->value(5)));
        out << line;
    }
    return out;
}

bool SaveBookingNotes(qint32 bookingId, const QString &notes)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Bookings.* FROM Bookings WHERE BookingID = ") +
        Global::SqlNumber(bookingId) + QLatin1Char(';'));
    if (rs->eof())
        return false;
    rs->setValue(5, notes); // Notes
    rs->update();
    rs->close();
    return true;
}

std::optional<BarcodeStudent> FindStudentByBarcode(const QString &code)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Students.* FROM Students WHERE Barcode = ") +
        Global::SqlText(code.toUpper()) + QLatin1Char(';'));
    if (rs->eof())
        return std::nullopt;
    BarcodeStudent s;
    s.studentId = vb::CLng(rs->value(0));
    s.firstName = vb::CStr(vb::Nz(rs->value(1)));
    s.lastName = vb::CStr(vb::Nz(rs->value(2)));
    s.barcode = vb::CStr(vb::Nz(rs->value(QStringLiteral("Barcode"))));
    return s;
}

} // namespace imodEnrolments
