/*
 * Reads and writes the database for the booking window and the barcode lookup. ReadBookingWindow
 * names in advance the table pages that the window's queries will touch, then has the caller's
 * read run; the other functions are plain queries that can be called inside that read or alone.
 * They share no state: each opens its own recordset and returns copied values, with Null text
 * turned into empty strings. The page list mirrors the tables and joins used by the queries, so a
 * query that starts using another table or key needs a matching entry there.
 */
#include "bookingdetails.h"

#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/readinwaves.h"
#include "core/sqlquote.h"
#include "imodenrolments.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"

namespace imodEnrolments {

// Works outward from one booking: its own row, then its student, class and payments, then the
// family, the family's members, their bookings, and last the payments and instructors of those.
// Each step's keys come from rows named in the step before, so the order of the waves can't be
// changed. The key lists only decide which pages are named; what the window shows comes from read
// itself.
void ReadBookingWindow(qint32 bookingId, const std::function<void()> &read)
{
    // With no booking there are no keys to follow, so read runs directly, without any pages named.
    if (bookingId == 0) {
        read();
        return;
    }
    const QString booking = Global::SqlNumber(bookingId);
    // The family's bookings: those of the members of the family of the booking's student.
    const QString familyBookings =
        QStringLiteral("SELECT BookingID FROM Bookings WHERE StudentID IN (SELECT StudentID FROM "
                       "Students WHERE Family <> 0 AND Family = (SELECT S.Family FROM Students AS "
                       "S INNER JOIN Bookings AS B ON S.StudentID = B.StudentID WHERE "
                       "B.BookingID = ") +
        booking + QStringLiteral("))");
    core::ReadInWaves(
        512 /* 2 MB of pages of 4 KB */,
        [&](core::PagesAhead &pages) {
            // The booking's row and ledger entries; the small tables (programs, instructors) whole.
            pages.add(QStringLiteral("Bookings"), QStringLiteral("BookingID"),
                      {{bookingId, bookingId}});
            pages.add(QStringLiteral("Payments"), QStringLiteral("BookingID"),
                      {{bookingId, bookingId}});
            pages.add(QStringLiteral("Programs"), QStringLiteral("ProgramID"), core::EveryKey());
            pages.add(QStringLiteral("Instructors"), QStringLiteral("InstructorID"),
                      core::EveryKey());
            // Then its student, class and ledger rows.
            core::KeyRuns students, classes, ledger;
            // The lists are filled by reference inside the wave, so the adds that use them have to
            // come after it.
            pages.wave([&] {
                students = core::RunsOf(
                    QStringLiteral("SELECT StudentID FROM Bookings WHERE BookingID = ") + booking +
                    QLatin1Char(';'));
                classes =
                    core::RunsOf(QStringLiteral("SELECT ClassID FROM Bookings WHERE BookingID = ") +
                                 booking + QLatin1Char(';'));
                ledger = core::RunsOf(
                    QStringLiteral("SELECT PaymentID FROM Payments WHERE BookingID = ") + booking +
                    QLatin1Char(';'));
            });
            pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"), students);
            pages.add(QStringLiteral("Classes"), QStringLiteral("ClassID"), classes);
            pages.add(QStringLiteral("Payments"), QStringLiteral("PaymentID"), ledger);
            // The family's row and its members' entries in the index of families.
            if (students.empty())
                return;
            // Family 0 means no family and is filtered out, which leaves the list empty and ends
            // the naming of pages here. The return leaves only this lambda; read was handed to
            // ReadInWaves separately.
            core::KeyRuns family;
            pages.wave([&] {
                family =
                    core::RunsOf(QStringLiteral("SELECT Family FROM Students WHERE Family <> 0 AND "
                                                "StudentID IN (SELECT StudentID FROM Bookings "
                                                "WHERE BookingID = ") +
                                 booking + QStringLiteral(");"));
            });
            if (family.empty())
                return;
            // A family number is itself a StudentID: the family's row is an ordinary Students row
            // whose StudentID the members carry in Family. The same keys therefore serve twice,
            // once for that row and once for finding its members.
            pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"), family);
            pages.add(QStringLiteral("Students"), QStringLiteral("Family"), family);
            // The members' rows and their entries in the bookings' index of students.
            core::KeyRuns members;
            // One booking has one student and so at most one family, which is why the start of the
            // first run is the whole answer. A run of 12 to 12 gives "WHERE Family = 12;".
            pages.wave([&] {
                members =
                    core::RunsOf(QStringLiteral("SELECT StudentID FROM Students WHERE Family = ") +
                                 QString::number(family.front().first) + QLatin1Char(';'));
            });
            pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"), members);
            pages.add(QStringLiteral("Bookings"), QStringLiteral("StudentID"), members);
            if (members.empty())
                return;
            // Their bookings' rows and ledger entries, their classes and instructors' links.
            core::KeyRuns bookings, theirClasses;
            // This takes in the family's bookings of every program and status, more than
            // ReadRelatedEnrolments returns, because that query has to look at a row before it can
            // reject it.
            pages.wave([&] {
                bookings = core::RunsOf(familyBookings + QLatin1Char(';'));
                theirClasses = core::RunsOf(
                    QStringLiteral("SELECT DISTINCT ClassID FROM Bookings WHERE BookingID IN (") +
                    familyBookings + QStringLiteral(");"));
            });
            pages.add(QStringLiteral("Bookings"), QStringLiteral("BookingID"), bookings);
            pages.add(QStringLiteral("Payments"), QStringLiteral("BookingID"), bookings);
            pages.add(QStringLiteral("Classes"), QStringLiteral("ClassID"), theirClasses);
            pages.add(QStringLiteral("InstructorLink"), QStringLiteral("ClassID"), theirClasses);
            if (bookings.empty())
                return;
            // Last their ledger rows and the instructors' own rows, for their names.
            core::KeyRuns theirLedger, teachers;
            // Instructors holds no names to show; each instructor points to a Students row through
            // StudentID, so those rows are named as well.
            pages.wave([&] {
                theirLedger = core::RunsOf(
                    QStringLiteral("SELECT PaymentID FROM Payments WHERE BookingID IN (") +
                    familyBookings + QStringLiteral(");"));
                teachers = core::RunsOf(
                    QStringLiteral("SELECT Instructors.StudentID FROM InstructorLink INNER JOIN "
                                   "Instructors ON InstructorLink.InstructorID = "
                                   "Instructors.InstructorID WHERE InstructorLink.ClassID IN "
                                   "(SELECT ClassID FROM Bookings WHERE BookingID IN (") +
                    familyBookings + QStringLiteral("));"));
            });
            pages.add(QStringLiteral("Payments"), QStringLiteral("PaymentID"), theirLedger);
            pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"), teachers);
        },
        read);
}

// Students is joined twice, once for the pupil and once, as Family, for the row the pupil's Family
// number points to. All joins are inner, so a booking without its class, program or family row is
// left out. Only confirmed and tentative bookings count, and the booking on show is among them if
// it qualifies. BookingID ends the sort to keep the order fixed when name and start date are
// equal.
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
    // Values are fetched by their position in the SELECT list, from 0, so ClassID, the last of
    // fourteen, is 13. Adding or moving a column there means renumbering here.
    for (; !rs->eof(); rs->moveNext()) {
        RelatedEnrolment e;
        e.bookingId = vb::CLng(rs->value(0));
        e.classId = vb::CLng(rs->value(13));
        e.student = vb::CStr(vb::Nz(rs->value(9))) + QLatin1Char(' ') + vb::CStr(vb::Nz(rs->value(10)));
        // Day "Mon", time 16:30 and description "3" give "Mon 04:30 PM 3".
        e.classText = vb::CStr(vb::Nz(rs->value(3))) + QLatin1Char(' ') +
                      vb::Format(rs->value(4), QStringLiteral("hh:mm AMPM")) + QLatin1Char(' ') +
                      vb::CStr(vb::Nz(rs->value(2)));
        e.status = vb::CStr(vb::Nz(rs->value(1)));
        out << e;
    }
    rs->close();
    // The instructors and owing of each row once the statement is closed.
    for (RelatedEnrolment &e : out) {
        // Both lookups run for each row, so two siblings in the same class cause its instructors
        // to be looked up twice.
        e.instructor = imodClasses::GetClassInstructorNames(e.classId, false);
        e.owing = GetBookingOwing(e.bookingId);
    }
    return out;
}

// Returns an empty string both for a booking that doesn't exist and for one with no reason stored;
// the caller can't tell them apart.
QString ReadCancelReason(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT CancelReason FROM Bookings WHERE BookingID = ") +
        Global::SqlNumber(bookingId) + QLatin1Char(';'));
    return rs->eof() ? QString() : vb::CStr(vb::Nz(rs->value(0)));
}

// Lists only ledger rows of type 'P', oldest PaymentID first; other entries of the booking are
// skipped. The class text is put together by the database with &, which treats Null as empty, so
// its time doesn't follow the "hh:mm AMPM" format used for related enrolments.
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
        // A Null amount becomes 0, so the line still appears in the list.
        line.amount = vb::CCur(vb::Nz(rs->value(4), 0));
        line.method = vb::CStr(vb::Nz(rs->value(5)));
        out << line;
    }
    return out;
}

// Replaces the whole notes text, and returns false without writing when the booking no longer
// exists.
bool SaveBookingNotes(qint32 bookingId, const QString &notes)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Bookings.* FROM Bookings WHERE BookingID = ") +
        Global::SqlNumber(bookingId) + QLatin1Char(';'));
    if (rs->eof())
        return false;
    // Field 5 is counted from 0 in the column order of the Bookings table, since the query selects
    // every column. A column inserted before Notes would send the text to the wrong field.
    rs->setValue(5, notes); // Notes
    rs->update();
    rs->close();
    return true;
}

// The code is put in upper case before the search, so "ab12" looks for "AB12". If several students
// share a barcode, the first row returned is used; if none has it, the result is nullopt.
std::optional<BarcodeStudent> FindStudentByBarcode(const QString &code)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Students.* FROM Students WHERE Barcode = ") +
        Global::SqlText(code.toUpper()) + QLatin1Char(';'));
    if (rs->eof())
        return std::nullopt;
    BarcodeStudent s;
    // The first three fields go by table position, the barcode by name; it is the stored value
    // that is returned, not the text passed in.
    s.studentId = vb::CLng(rs->value(0));
    s.firstName = vb::CStr(vb::Nz(rs->value(1)));
    s.lastName = vb::CStr(vb::Nz(rs->value(2)));
    s.barcode = vb::CStr(vb::Nz(rs->value(QStringLiteral("Barcode"))));
    return s;
}

} // namespace imodEnrolments
