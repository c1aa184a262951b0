/*
 * Reads and writes one Students row and loads the booking, ledger and assessment rows belonging to
 * a student. ReadStudentDetails and SaveStudentDetails address many columns by position, so both
 * depend on the column order that SELECT Students.* returns. The history loaders turn query
 * results into rows of display values; LoadBookingHistory first collects amounts by booking and
 * instructors by class, then matches them up in memory. Errors pass through to the caller, except
 * one raised while a failed save is being cancelled.
 */
#include "studentrecord.h"

#include "core/centresettings.h"
#include "core/irecobjectcode.h"
#include "core/timetablelookups.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "students/barcodes.h"
#include "students/fieldvalues.h"

#include <QHash>

#include <iterator>

namespace imodStudents {

namespace {

using detail::money;
using detail::noCurrentRecord;
using detail::number;
using detail::text;

// A Null time becomes empty text instead of reaching Format; half past three in the afternoon
// reads "03:30 PM".
QString timeText(const QVariant &time)
{
    return time.isNull() ? QString() : vb::Format(time, QStringLiteral("hh:mm AMPM"));
}

// Zero-based column positions in the Students table. They hold only as long as the table's columns
// keep their order.
constexpr int DateOfBirth = 3;
constexpr int DetailsFormCompleted = 16;
constexpr int EmployeeFlag = 18;
constexpr int InternalNotes = 21;

} // namespace

QString StudentColumnAt(int position)
{
    static const char *const names[] = {
        "StudentID",  "First Name",   "Last Name",     "Date of Birth", "Parents Name",
        "Address",    "City",         "State",         "Postcode",      "Home Phone",
        "Work Phone", "Mobile Phone", "Email Address", "Notes",         "Gender"};
    // Position 21 lies outside the array of 15 names, so it is answered first. Position 3 gives
    // "Date of Birth"; 15 to 20, anything above 21 and negative positions give an empty string.
    if (position == InternalNotes)
        return QStringLiteral("InternalNotes");
    return position >= 0 && position < int(std::size(names)) ? QString::fromLatin1(names[position])
                                                             : QString();
}

StudentDetails ReadStudentDetails(qint32 studentId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Students.* FROM Students WHERE StudentID=%1;").arg(studentId));
    // Without a row there is nothing for the reads below to work on, so the call ends here with an
    // error.
    if (rs->eof())
        noCurrentRecord();
    StudentDetails d;
    d.studentId = studentId;
    for (int position = 0; position <= 14; ++position) {
        const QVariant v = rs->value(position);
        // Leaving out empty columns loses nothing for a reader of the map: value() on a missing
        // position gives an empty string.
        if (!v.isNull() && !vb::CStr(v).isEmpty())
            d.texts.insert(position, vb::CStr(v));
    }
    const QVariant notes = rs->value(InternalNotes);
    if (!notes.isNull() && !vb::CStr(notes).isEmpty())
        d.texts.insert(InternalNotes, vb::CStr(notes));
    // The birth date is kept twice: as text under position 3 from the loop above, and here as the
    // raw value, which can still be Null.
    d.dateOfBirth = rs->value(DateOfBirth);
    d.detailsCompleted = rs->value(DetailsFormCompleted);
    d.employee = text(rs->value(EmployeeFlag));
    d.barcode = text(rs->value(QStringLiteral("Barcode")));
    d.family = number(rs->value(QStringLiteral("Family")));
    d.inactive = number(rs->value(QStringLiteral("Inactive")));
    d.issued = number(rs->value(QStringLiteral("Issued")));
    return d;
}

qint32 SaveStudentDetails(qint32 studentId, const StudentEdits &edits, const QDate &today)
{
    // The caller may pass the day to be stamped on the row; an invalid date, the default, means
    // the current one.
    const QDate day = today.isValid() ? today : vb::Date().date();
    // A new row is added to an empty selection: the same row, without reading the table.
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Students.* FROM Students WHERE StudentID = %1;").arg(studentId));
    // Checked before the row is touched, so a refused barcode leaves no pending change to cancel.
    RequireBarcodeFree(studentId, edits.barcode, edits.barcodeShown);
    // ID 0 starts a new row. For any other ID an empty result means the person is no longer in the
    // table, and the save stops instead of adding them again.
    if (studentId == 0)
        rs->addNew();
    else if (rs->eof())
        noCurrentRecord();
    try {
        // Starts at 1 because position 0 is the StudentID, which a save does not write.
        for (int position = 1; position <= 14; ++position) {
            // The date needs its own branch: it is written as a date value, or as Null when
            // invalid, where the other positions take text.
            if (position == DateOfBirth)
                rs->setValue(position, edits.dateOfBirth.isValid()
                                           ? QVariant(vb::makeDateTime(edits.dateOfBirth.year(),
                                                                       edits.dateOfBirth.month(),
                                                                       edits.dateOfBirth.day()))
                                           : QVariant());
            else
                rs->setValue(position, edits.texts.value(position));
        }
        rs->setValue(DetailsFormCompleted, vb::makeDateTime(day.year(), day.month(), day.day()));
        rs->setValue(QStringLiteral("Student"), QStringLiteral("Y"));
        // These flags are set on new rows only, so saving an existing employee as a student keeps
        // the stored Employee value.
        if (studentId == 0) {
            rs->setValue(QStringLiteral("Vendor"), QStringLiteral("N"));
            rs->setValue(QStringLiteral("Employee"), QStringLiteral("N"));
            rs->setValue(QStringLiteral("Special"), QStringLiteral("N"));
        }
        rs->setValue(InternalNotes, edits.texts.value(InternalNotes));
        bool isNumber = false;
        // Blank or non-numeric text leaves isNumber false, and Family is then not written. "0"
        // does count as a number and is stored without the existence check.
        const qint32 family = edits.familyTag.trimmed().toInt(&isNumber);
        // The extra query runs only for a non-zero family that differs from the stored one. With
        // 12 stored, tag "12" skips it and tag "15" is looked up. For a new row there is no stored
        // family to compare, so a non-zero tag is looked up each time.
        if (isNumber && family != 0 &&
            (studentId == 0 || number(rs->value(QStringLiteral("Family"))) != family) &&
            irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT StudentID FROM Students WHERE StudentID = %1;").arg(family))
                ->eof())
            throw StudentFamilyGone{family};
        if (isNumber)
            rs->setValue(QStringLiteral("Family"), family);
        rs->setValue(QStringLiteral("Issued"), edits.issued);
        rs->setValue(QStringLiteral("Inactive"), edits.inactive);
        rs->setValue(QStringLiteral("Barcode"), edits.barcode);
        rs->update();
    } catch (...) {
        // An error from the cancel itself is swallowed, so that the throw below passes on the
        // error that made the save fail.
        try {
            rs->cancelUpdate();
        } catch (...) {
        }
        throw;
    }
    // Read after the update, when column 0 of a new row holds its StudentID.
    return number(rs->value(0));
}

QList<BookingHistoryRow> LoadBookingHistory(qint32 studentId)
{
    // The amount owing of every booking of the student, in one statement.
    QHash<qint32, vb::Currency> owing;
    {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT Payments.BookingID, Sum(Payments.ChargeAmount), "
                           "Sum(Payments.Amount), Sum(Payments.DiscountAmount), "
                           "Sum(Payments.DiscountGST) FROM Payments INNER JOIN Bookings ON "
                           "Payments.BookingID = Bookings.BookingID WHERE Bookings.StudentID = %1 "
                           "GROUP BY Payments.BookingID;")
                .arg(studentId));
        // Charges less payments, discounts and discount GST: 100 charged, 60 paid and a discount
        // of 10 with 1 GST leave 29 owing.
        for (; !rs->eof(); rs->moveNext())
            owing.insert(number(rs->value(0)), money(rs->value(1)) - money(rs->value(2)) -
                                                   money(rs->value(3)) - money(rs->value(4)));
    }
    // The instructors of the student's classes, in the order of their IDs.
    QHash<qint32, QStringList> instructors;
    {
        // IN picks each class once however many bookings the student has in it, so an instructor
        // is not repeated by a second booking of the same class.
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT InstructorLink.ClassID, InstructorLink.InstructorID, "
                           "Students.[First Name], Students.[Last Name] FROM Students INNER JOIN "
                           "(InstructorLink INNER JOIN Instructors ON InstructorLink.InstructorID "
                           "= Instructors.InstructorID) ON Students.StudentID = "
                           "Instructors.StudentID WHERE InstructorLink.ClassID IN (SELECT ClassID "
                           "FROM Bookings WHERE StudentID = %1) ORDER BY InstructorLink.ClassID, "
                           "InstructorLink.InstructorID;")
                .arg(studentId));
        // The first row of a class creates its list and later rows append to it, so the names keep
        // the order of the query.
        for (; !rs->eof(); rs->moveNext())
            instructors[number(rs->value(0))]
                << text(rs->value(2)) + QLatin1Char(' ') + text(rs->value(3));
    }
    QList<BookingHistoryRow> rows;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Bookings.BookingID, Classes.ActivityName, Programs.Program, "
                       "Classes.Day, Classes.Time, Classes.Description, Bookings.StudentID, "
                       "Bookings.Owing, Bookings.Status, Bookings.ClassID, Classes.StartDate FROM "
                       "(Bookings INNER JOIN Classes ON Bookings.ClassID = Classes.ClassID) LEFT "
                       "JOIN Programs ON Programs.ProgramID = Classes.ProgramID WHERE "
                       "Bookings.StudentID = %1 ORDER BY Classes.StartDate, Bookings.BookingID;")
            .arg(studentId));
    for (; !rs->eof(); rs->moveNext()) {
        const QString status = text(rs->value(8));
        if (status == QLatin1String("Catch Up")) // as stored, letter case included
            continue;
        BookingHistoryRow row;
        row.bookingId = number(rs->value(0));
        row.classId = number(rs->value(9));
        row.activity = text(rs->value(1));
        row.program = text(rs->value(2));
        row.day = text(rs->value(3));
        row.time = timeText(rs->value(4));
        row.level = text(rs->value(5));
        // A class without an activity name is shown as a one-off enrolment, and its start date
        // takes the place of the program name.
        if (row.activity.isEmpty()) {
            row.activity = QStringLiteral("One-Off Enrolment");
            const QVariant start = rs->value(10);
            row.program = start.isNull() ? QString() : vb::Format(start, Global::DateFormat);
        }
        // value() gives an empty list for a class with no instructors and, unlike the brackets
        // used above, adds no entry.
        const QStringList names = instructors.value(row.classId);
        row.instructors =
            names.isEmpty() ? QStringLiteral("(none)") : names.join(QStringLiteral(" and "));
        // A booking without Payments rows is not in the hash and gets a default amount.
        row.owing = owing.value(row.bookingId);
        row.status = status;
        rows << row;
    }
    return rows;
}

QList<LedgerHistoryRow> LoadLedgerHistory(qint32 studentId, bool charges)
{
    QList<LedgerHistoryRow> rows;
    // The LEFT JOINs keep a payment whose booking or class is gone. BookingRow or ClassRow is then
    // Null, and the tests below use that to tell the two cases apart.
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Payments.PaymentID, Payments.[Date], Payments.[Time], "
                       "Payments.BookingID, Payments.PassportFee, Payments.ChargeAmount, "
                       "Payments.ChargeGST, Payments.Amount, Payments.GSTCollected, "
                       "Payments.DiscountAmount, Payments.DiscountGST, Payments.Method, "
                       "Bookings.BookingID AS BookingRow, Classes.ClassID AS ClassRow, "
                       "Classes.[Day] AS ClassDay, Classes.[Time] AS ClassTime, "
                       "Classes.Description AS ClassLevel, Classes.ProgramID AS ClassProgram, "
                       "Programs.Program AS ProgramName FROM ((Payments LEFT JOIN Bookings ON "
                       "Payments.BookingID = Bookings.BookingID) LEFT JOIN Classes ON "
                       "Bookings.ClassID = Classes.ClassID) LEFT JOIN Programs ON "
                       "Classes.ProgramID = Programs.ProgramID WHERE Payments.SID = %1 AND "
                       "Payments.Type = '%2' ORDER BY Payments.[Date], Payments.PaymentID;")
            .arg(studentId)
            .arg(charges ? QLatin1Char('C') : QLatin1Char('P')));
    for (; !rs->eof(); rs->moveNext()) {
        LedgerHistoryRow row;
        row.paymentId = number(rs->value(0));
        row.date = rs->value(1);
        row.time = rs->value(2);
        const qint32 booking = number(rs->value(3));
        // The order of the tests matters: a missing booking also leaves the class columns Null, so
        // the booking has to be tested before the class.
        if (booking > 0) {
            if (rs->value(12).isNull()) {
                row.description = QStringLiteral("Deleted Booking");
            } else if (rs->value(13).isNull()) {
                row.description = QStringLiteral("Deleted Class");
            } else {
                const qint32 program = number(rs->value(17));
                const QString programName = program == 0 ? QStringLiteral("One-Off Enrolments")
                                                          : text(rs->value(18));
                QString caption = text(rs->value(14)) + QLatin1Char(' ') +
                                  timeText(rs->value(15)) + QLatin1Char(' ') +
                                  text(rs->value(16)) + QStringLiteral(" (") + programName +
                                  QLatin1Char(')');
                // A program with a blank name leaves empty brackets. "Mon 03:30 PM Beginner ()"
                // loses its last two characters and gets " (OOE)" instead.
                if (caption.contains(QLatin1String("()")))
                    caption = caption.left(caption.size() - 2) + QStringLiteral(" (OOE)");
                row.description = caption;
            }
        } else {
            // Without a positive BookingID the row is a passport fee if its PassportFee column is
            // 1.
            row.description = number(rs->value(4)) == 1 ? QStringLiteral("Passport Fee")
                                                        : QStringLiteral("Deleted Booking");
        }
        // Keeps Null apart from zero: a Null gives no amount at all, while a stored 0 comes
        // through as an amount.
        const auto amount = [&rs](int column) -> std::optional<vb::Currency> {
            const QVariant v = rs->value(column);
            if (v.isNull())
                return std::nullopt;
            return vb::CCur(v);
        };
        // Charges and payments sit in different columns of the same row. For charges, discount
        // stays unset and method empty.
        if (charges) {
            row.amount = amount(5);
            row.tax = amount(6);
        } else {
            row.amount = amount(7);
            row.tax = amount(8);
            // One part is enough for a discount: 10 with a Null GST gives 10. Only when both are
            // Null does it stay unset.
            const auto discount = amount(9), discountTax = amount(10);
            if (discount || discountTax)
                row.discount = discount.value_or(vb::Currency()) + discountTax.value_or(vb::Currency());
            row.method = text(rs->value(11));
        }
        rows << row;
    }
    return rows;
}

QList<AssessmentHistoryRow> LoadAssessmentHistory(qint32 studentId)
{
    QList<AssessmentHistoryRow> rows;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT AssessmentID, [Date], InstructorID, LevelID, PassLevel, RenewalDate, "
                       "RenewalNoticeSent FROM Assessments WHERE StudentID = %1 AND (Processed = 1 "
                       "OR Processed = 2) ORDER BY AssessmentID;")
            .arg(studentId));
    for (; !rs->eof(); rs->moveNext()) {
        AssessmentHistoryRow row;
        row.assessmentId = number(rs->value(0));
        row.date = text(rs->value(1));
        // The ID is looked up only when there is one; otherwise the name stays empty. The level
        // below is treated alike.
        if (!rs->value(2).isNull())
            row.instructor = Global::GetInstructorName(number(rs->value(2)));
        if (!rs->value(3).isNull())
            row.level = Global::GetLevelName(number(rs->value(3)));
        // Only a PassLevel of 1 is a pass; any other number reads as not yet competent.
        row.achieved = number(rs->value(4)) == 1 ? QStringLiteral("Pass/Competent")
                                                 : QStringLiteral("Not Yet Competent");
        row.expires = text(rs->value(5));
        row.renewalNoticeSent = text(rs->value(6));
        rows << row;
    }
    return rows;
}

} // namespace imodStudents
