/*
 * Reads and writes employees, their qualifications and their links to user accounts. An employee
 * is a Students row plus an Instructors row that points to it by StudentID, so saving, deleting
 * and converting one works on both tables in a single transaction, with the commit as the last
 * step after the checks. Rows are handed to the windows as lists by column position, which makes
 * the column order of the queries part of the agreement with the callers. A row that has vanished
 * is reported by an exception, an empty result or false, depending on the method.
 */
#include "employees.h"

#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/shownrecord.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "students/barcodes.h"
#include "students/families.h"
#include "students/imodstudents.h"
#include "students/studentrecord.h"

namespace imodStaff {

namespace {

// Students positions the save writes besides the boxes.
constexpr int StudentsFamilyColumn = 25;

QString staffId(qint32 value)
{
    return Global::SqlNumber(value);
}

std::unique_ptr<jet::Recordset> staffOpen(const QString &sql)
{
    return irecObjectCode::OpenRecordset(sql);
}

// Null becomes empty text here, so callers can compare and show the result without a test of their
// own.
QString staffText(const QVariant &value)
{
    return vb::CStr(vb::Nz(value));
}

// Raises error 3021, the number for a missing current record. It never returns, so code after the
// call can rely on having a row.
[[noreturn]] void staffNoRow()
{
    throw vb::Error(3021, QStringLiteral("Either BOF or EOF is True, or the current record has "
                                         "been deleted. Requested operation requires a current "
                                         "record."));
}

QVariant dateValue(const QDate &d)
{
    return vb::makeDateTime(d.year(), d.month(), d.day());
}

// Drops the number of rows affected. DeleteQualification needs that number and therefore calls the
// connection itself.
void execStaff(const QString &sql)
{
    Global::DbConnection().execute(Global::AdaptSql(sql));
}

// The Students columns of a save: names, date of birth, the boxes that are not
// empty, Inactive and Barcode. Empty boxes 4 to 20 are not written.
void writePersonColumns(jet::Recordset &rs, const EmployeeEdits &edits, bool isNew)
{
    // Both names are written even when empty, as Null, so the user can clear them. The boxes from
    // 4 on behave differently.
    for (int box = 1; box <= 2; ++box) {
        const QString typed = edits.fields.value(box);
        rs.setValue(box, typed.isEmpty() ? QVariant() : QVariant(typed));
    }
    // Empty text clears the date. Text that cannot be read as a date raises no error here: a new
    // row gets Null and an existing row keeps its date.
    const QString born = edits.fields.value(3);
    if (born.isEmpty()) {
        rs.setValue(3, QVariant());
    } else {
        const QDate date = imodStudents::ReadDateText(born);
        if (date.isValid())
            rs.setValue(3, dateValue(date));
        else if (isNew)
            rs.setValue(3, QVariant()); // no date: the stored value stays
    }
    // The box number is not the column position: boxes 4 to 13 go to columns 5 to 14, and boxes 19
    // and 20 to columns 21 and 22. Box 4 is written to column 5, for example. Other numbers match
    // no case and are passed over.
    for (auto it = edits.fields.cbegin(); it != edits.fields.cend(); ++it) {
        const int box = it.key();
        if (it.value().isEmpty())
            continue;
        if (box >= 4 && box <= 13)
            rs.setValue(box + 1, it.value());
        else if (box == 19 || box == 20)
            rs.setValue(box + 2, it.value());
    }
    rs.setValue(QStringLiteral("Inactive"), edits.inactive);
    rs.setValue(QStringLiteral("Barcode"), edits.barcode);
    bool isNumber = false;
    // Empty or non-numeric text leaves isNumber false: an existing row then keeps its family and a
    // new one gets 0. A typed 0 is a number and is written without a lookup. The family number is
    // itself a StudentID, which is what the query below looks for.
    const qint32 family = edits.familyTag.trimmed().toInt(&isNumber);
    // A family the user chose (not the one stored) is read again: one deleted elsewhere
    // since it was chosen gets no member.
    if (isNumber && family != 0 &&
        (isNew || vb::CLng(vb::Nz(rs.value(StudentsFamilyColumn), 0)) != family) &&
        staffOpen(
            QStringLiteral("SELECT StudentID FROM Students WHERE StudentID = %1;").arg(family))
            ->eof())
        throw imodStudents::StudentFamilyGone{family};
    if (isNumber)
        rs.setValue(StudentsFamilyColumn, family);
    else if (isNew)
        rs.setValue(StudentsFamilyColumn, 0);
}

// The account a save links, read again with the write: one deleted on another workstation
// since the list was filled is refused (AccountGone), nothing written.
void requireAccount(const QString &userId)
{
    // An employee may have no account, so an empty ID passes without a query.
    if (userId.isEmpty())
        return;
    if (staffOpen(QStringLiteral("SELECT UserID FROM Users WHERE UserID=") +
                  Global::SqlText(userId) + QLatin1Char(';'))
            ->eof())
        throw AccountGone(userId);
}

void markLinkedAccount(const QString &userId)
{
    // "(none)" matches no row.
    execStaff(QStringLiteral("UPDATE Users SET Admin = 1 WHERE UserID=") +
              Global::SqlText(userId) + QLatin1Char(';'));
}

// The person's contact details the user changed, as the row holds them once a save is
// settled, to the family the row names then ([Parents Name] stays the family's).
void copyToFamily(const EmployeeEdits &edits, qint32 studentId)
{
    // Only positions from 5 up to the last contact column are passed on; others in the list are
    // dropped.
    QList<int> copied;
    for (int position : edits.copiedContact)
        if (position >= 5 && position <= imodStudents::LastContactColumn)
            copied << position;
    // With no contact detail changed, nothing is registered to run later.
    if (copied.isEmpty())
        return;
    // A copy, because the lambda may run after the caller's edits are gone. It therefore captures
    // its values and holds no reference.
    const QHash<qint32, QStringList> shown = edits.familyContactShown;
    core::whenShownSettled([studentId, copied, shown] {
        imodStudents::CopyContactToFamily(studentId, copied, shown);
    });
}

} // namespace

// The positions follow the SELECT list: 0 is InstructorID, 14 is UserID, 21 is StudentID and 25 is
// Inactive. A column put in the middle would shift the ones after it for the callers. Because of
// the inner join, an Instructors row without its Students row also gives an empty result.
std::optional<QVariantList> ReadEmployee(qint32 instructorId)
{
    auto rs = staffOpen(
        QStringLiteral(
            "SELECT Instructors.InstructorID, Students.[First Name], Students.[Last Name], "
            "Students.[Date of Birth], Students.Address, Students.City, Students.State, "
            "Students.Postcode, Students.[Home Phone], Students.[Work Phone], "
            "Students.[Mobile Phone], Students.[Email Address], Students.Notes, Students.Gender, "
            "Instructors.UserID, Students.Student, Students.Employee, Students.Vendor, "
            "Students.Special, Students.InternalNotes, Students.StaffNotes, "
            "Instructors.StudentID, Students.Family, Students.DetailsFormCompleted, "
            "Students.Barcode, Students.Inactive FROM Students INNER JOIN Instructors ON "
            "Students.StudentID = Instructors.StudentID WHERE Instructors.InstructorID = ") +
        staffId(instructorId) + QLatin1Char(';'));
    if (rs->eof())
        return std::nullopt;
    QVariantList row;
    for (int i = 0; i < EmployeeColumnCount; ++i)
        row << rs->value(i);
    return row;
}

QList<UserAccount> ReadUserAccounts()
{
    QList<UserAccount> accounts;
    auto rs = staffOpen(QStringLiteral("SELECT UserID, Users.Name FROM Users ORDER BY UserID;"));
    for (; !rs->eof(); rs->moveNext())
        accounts.append({staffText(rs->value(0)), staffText(rs->value(1))});
    return accounts;
}

// Compares without regard to letter case and returns 0 when nothing matches, so the first entry
// doubles as the default. With the list "none", "desk", "office", the ID "OFFICE" gives 2 and
// "gate" gives 0.
int FindUserIndex(const QStringList &userIds, const QString &userId)
{
    for (int i = 0; i < userIds.size(); ++i)
        if (userIds[i].compare(userId, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

// Writes the Students row first, because a new Instructors row needs the StudentID that this write
// produces. An exception at any point leaves before the commit. The returned IDs are those passed
// in, with both filled in for a new employee.
EmployeeIds SaveEmployee(const EmployeeIds &ids, const EmployeeEdits &edits)
{
    // New only when both IDs are 0; with either one set, the save looks for existing rows.
    const bool isNew = ids.instructorId == 0 && ids.studentId == 0;
    EmployeeIds saved = ids;
    Global::DbTransaction transaction;
    {
        // A new row is added to an empty selection: nothing of the table is read.
        auto rs = staffOpen(QStringLiteral("SELECT * FROM Students WHERE StudentID = ") +
                            staffId(isNew ? 0 : ids.studentId) + QLatin1Char(';'));
        // Runs before a column is set. No result is looked at, so a refusal can stop the save only
        // by an exception.
        imodStudents::RequireBarcodeFree(isNew ? 0 : ids.studentId, edits.barcode,
                                         edits.barcodeShown);
        if (isNew) {
            rs->addNew();
            // The role flags are set for a new row only. A later save does not touch them.
            for (const char *flag : {"Student", "Vendor", "Special"})
                rs->setValue(QString::fromLatin1(flag), QStringLiteral("N"));
            rs->setValue(QStringLiteral("Employee"), QStringLiteral("Y"));
        }
        // The test is limited to existing employees, since the selection for a new one is empty by
        // design.
        if (!isNew && rs->eof())
            throw EmployeeGone();
        writePersonColumns(*rs, edits, isNew);
        rs->update();
        // Read after the update, when the added row has its key.
        if (isNew)
            saved.studentId = vb::CLng(rs->value(0));
    }
    // Needs the final StudentID, so it comes after the Students row is written. It only registers
    // the copying, which takes place once the save is settled.
    copyToFamily(edits, saved.studentId);
    if (isNew) {
        // Checked before the Instructors row is added, so the link is not written for an account
        // that is no longer there.
        requireAccount(edits.userId);
        markLinkedAccount(edits.userId);
        auto rs = staffOpen(QStringLiteral("SELECT Instructors.* FROM Instructors WHERE "
                                           "InstructorID = 0;"));
        rs->addNew();
        rs->setValue(1, saved.studentId);
        rs->setValue(2, edits.userId);
        rs->update();
        saved.instructorId = vb::CLng(rs->value(0));
    } else {
        auto rs = staffOpen(
            QStringLiteral("SELECT Instructors.* FROM Instructors WHERE InstructorID = ") +
            staffId(ids.instructorId) + QLatin1Char(';'));
        if (rs->eof())
            throw EmployeeGone();
        // The link as the row holds it now: the user's choice is written over it, asked
        // about when another workstation linked another account meanwhile.
        const QString now = staffText(rs->value(2));
        // The tests run from cheap to costly. Without a choice by the user the link stays, and an
        // ID that differs only in letter case, such as "Desk" and "desk", counts as unchanged.
        // Only then is shownValueWritable called, which may ask the user. If it says no, the link
        // stays but the rest of the save is still committed.
        if (edits.userIdChosen &&
            now.compare(edits.userId, Qt::CaseInsensitive) != 0 &&
            core::shownValueWritable(QStringLiteral("Instructors.UserID"),
                                     QStringLiteral("User account"), edits.userIdShown, now,
                                     edits.userId)) {
            requireAccount(edits.userId);
            rs->setValue(2, edits.userId);
            rs->update();
            markLinkedAccount(edits.userId);
        }
    }
    transaction.commit();
    return saved;
}

// A Count query without grouping returns one row even when nothing matches, so the value can be
// read without testing for the end. The two counts below rely on the same rule.
qint32 CountClassLinks(qint32 instructorId)
{
    return vb::CLng(vb::Nz(
        staffOpen(QStringLiteral("SELECT Count(InstructorLinkID) FROM InstructorLink WHERE "
                                 "InstructorID=") +
                  staffId(instructorId) + QLatin1Char(';'))
            ->value(0),
        0));
}

qint32 CountAssessments(qint32 instructorId)
{
    return vb::CLng(vb::Nz(
        staffOpen(QStringLiteral("SELECT Count(*) FROM Assessments WHERE InstructorID = ") +
                  staffId(instructorId) + QLatin1Char(';'))
            ->value(0),
        0));
}

// Takes the StudentID, unlike the two counts above, because bookings are stored under the person
// and not under the instructor.
qint32 CountBookings(qint32 studentId)
{
    return vb::CLng(vb::Nz(
        staffOpen(QStringLiteral("SELECT Count(BookingID) FROM Bookings WHERE StudentID = ") +
                  staffId(studentId) + QLatin1Char(';'))
            ->value(0),
        0));
}

// Refuses with false while the person still has class links, assessments or bookings. The counts
// are taken inside the same transaction as the deletions.
bool DeleteEmployee(qint32 instructorId, qint32 studentId)
{
    Global::DbTransaction transaction;
    if (CountClassLinks(instructorId) != 0 || CountAssessments(instructorId) != 0 ||
        CountBookings(studentId) != 0)
        return false;
    // The Instructors row goes first, because it points to the Students row deleted next.
    execStaff(QStringLiteral("DELETE FROM Instructors WHERE InstructorID=") +
              staffId(instructorId) + QLatin1Char(';'));
    execStaff(QStringLiteral("DELETE FROM Students WHERE StudentID = ") + staffId(studentId) +
              QLatin1Char(';'));
    transaction.commit();
    return true;
}

// Removes the Instructors row but keeps the person. Bookings are not counted here, unlike in
// DeleteEmployee, because they hang on the Students row, which remains.
bool TurnEmployeeIntoStudent(qint32 instructorId, qint32 studentId)
{
    Global::DbTransaction transaction;
    if (CountClassLinks(instructorId) != 0 || CountAssessments(instructorId) != 0)
        return false;
    execStaff(QStringLiteral("DELETE FROM Instructors WHERE InstructorID=") +
              staffId(instructorId) + QLatin1Char(';'));
    auto rs = staffOpen(QStringLiteral("SELECT StudentID, Student, Employee, Vendor FROM "
                                       "Students WHERE StudentID = ") +
                        staffId(studentId) + QLatin1Char(';'));
    // A missing Students row is not treated as an error; the removal of the Instructors row is
    // still committed.
    if (!rs->eof()) {
        // Makes the person a student only when neither Student nor Vendor would be left as a role.
        // With Student "N" and Vendor "N", Student becomes "Y"; with Vendor "Y", Student stays "N"
        // and the person goes on as a vendor.
        if (staffText(rs->value(1)) == QLatin1String("N") &&
            staffText(rs->value(3)) == QLatin1String("N"))
            rs->setValue(1, QStringLiteral("Y"));
        rs->setValue(2, QStringLiteral("N"));
        rs->update();
    }
    transaction.commit();
    return true;
}

// Returns an empty list when there are none. The query names no order, so callers should not rely
// on the sequence of the rows.
QList<QualificationRow> ReadQualifications(qint32 instructorId)
{
    QList<QualificationRow> rows;
    auto rs = staffOpen(QStringLiteral("SELECT * FROM QualRec WHERE InstructorID = ") +
                        staffId(instructorId) + QLatin1Char(';'));
    for (; !rs->eof(); rs->moveNext()) {
        QualificationRow row;
        // Takes the first eight columns in table order, 0 to 7, the positions SaveQualification
        // writes to as well.
        for (int i = 0; i < 8; ++i)
            row << rs->value(i);
        rows << row;
    }
    return rows;
}

// Gives the same eight positions as ReadQualifications. The qualification window depends on this,
// since it uses its box numbers 2 to 6 as positions.
std::optional<QualificationRow> ReadQualification(qint32 qualRecId)
{
    auto rs = staffOpen(QStringLiteral("SELECT QualRec.* FROM QualRec WHERE QualRecID = ") +
                        staffId(qualRecId) + QLatin1Char(';'));
    if (rs->eof())
        return std::nullopt;
    QualificationRow row;
    for (int i = 0; i < 8; ++i)
        row << rs->value(i);
    return row;
}

// Has three outcomes: blank text gives a result holding a null value, a readable date gives that
// date, and anything else gives no result at all. Callers must test the optional itself, not the
// value in it, to find bad input.
std::optional<QVariant> ReadExpiryText(const QString &typed)
{
    if (typed.trimmed().isEmpty())
        return QVariant();
    const QDate date = imodStudents::ReadDateText(typed);
    if (!date.isValid())
        return std::nullopt;
    return dateValue(date);
}

qint32 SaveQualification(qint32 qualRecId, const QualificationEdits &edits)
{
    // Read here again although the window has checked it, so that a caller without such a check
    // cannot store a wrong date. Bad text ends in error 13 before a query is run.
    const auto expires = ReadExpiryText(edits.expires);
    if (!expires)
        throw vb::Error(13, QStringLiteral("Type mismatch"));
    // Only a new qualification has its employee looked up, so that no row is added for one who has
    // been deleted.
    if (qualRecId == 0 &&
        staffOpen(QStringLiteral("SELECT InstructorID FROM Instructors WHERE InstructorID = ") +
                  staffId(edits.instructorId) + QLatin1Char(';'))
            ->eof())
        throw EmployeeGone();
    auto rs = staffOpen(QStringLiteral("SELECT QualRec.* FROM QualRec WHERE QualRecID = ") +
                        staffId(qualRecId) + QLatin1Char(';'));
    // With ID 0 a row is added. With another ID the row must exist, and a missing one raises error
    // 3021 instead of being added again.
    if (qualRecId == 0)
        rs->addNew();
    else if (rs->eof())
        staffNoRow();
    try {
        rs->setValue(1, edits.instructorId);
        rs->setValue(2, edits.qualification);
        rs->setValue(3, edits.number);
        rs->setValue(4, *expires);
        rs->setValue(5, edits.authorisedBy);
        rs->setValue(6, edits.notes);
        rs->setValue(7, edits.inactive);
        rs->update();
    } catch (...) {
        // Drops the half-finished edit. If that fails too, its error is swallowed, so that the
        // throw below passes on the first one, which tells the real cause.
        try {
            rs->cancelUpdate();
        } catch (...) {
        }
        throw;
    }
    // Read from the current row after the update: the new key for an added row, the same ID for a
    // changed one.
    return vb::CLng(rs->value(0));
}

// True when a row was removed, false when no row had this ID any more.
bool DeleteQualification(qint32 qualRecId)
{
    return Global::DbConnection().execute(Global::AdaptSql(
               QStringLiteral("DELETE FROM QualRec WHERE QualRecID = ") + staffId(qualRecId) +
               QLatin1Char(';'))) > 0;
}

// Calls add once for each program, latest end date first. The nested IN queries keep a program
// from coming up twice when the instructor teaches several of its classes. The callback runs while
// the recordset is still open.
void ForEachProgramTaught(qint32 instructorId,
                          const std::function<void(qint32 programId, const QString &program)> &add)
{
    auto rs = staffOpen(
        QStringLiteral("SELECT Programs.ProgramID, Program, EndDate FROM Programs WHERE "
                       "Programs.ProgramID IN (SELECT Classes.ProgramID FROM Classes WHERE "
                       "Classes.ClassID IN (SELECT InstructorLink.ClassID FROM InstructorLink "
                       "WHERE InstructorLink.InstructorID = ") +
        staffId(instructorId) + QStringLiteral(")) ORDER BY Programs.EndDate DESC;"));
    for (; !rs->eof(); rs->moveNext())
        add(vb::CLng(rs->value(0)), staffText(rs->value(1)));
    rs->close();
}

std::optional<qint32> PromoteStudent(qint32 studentId)
{
    // The person chosen from a list filled earlier is read again with the write.
    Global::DbTransaction transaction;
    {
        auto rs = staffOpen(QStringLiteral("SELECT StudentID FROM Students WHERE StudentID = ") +
                            staffId(studentId) + QLatin1Char(';'));
        // Leaves before anything is written; the empty result tells the caller that the student is
        // gone.
        if (rs->eof())
            return std::nullopt;
        rs->close();
    }
    execStaff(QStringLiteral("UPDATE Students SET Student = 'Y' WHERE StudentID = ") +
              staffId(studentId) + QLatin1Char(';'));
    auto rs = staffOpen(QStringLiteral("SELECT Instructors.* FROM Instructors WHERE StudentID = ") +
                        staffId(studentId) + QStringLiteral(" ORDER BY InstructorID;"));
    // An Instructors row that already exists is reused, the one with the lowest ID if there are
    // several, so promoting a person twice adds no second row.
    if (rs->eof()) {
        rs->addNew();
        rs->setValue(1, studentId);
        rs->update();
    }
    // Works for both cases: the current row is either the one found or the one just added.
    const qint32 instructorId = vb::CLng(rs->value(0));
    rs->close();
    transaction.commit();
    return instructorId;
}

} // namespace imodStaff
