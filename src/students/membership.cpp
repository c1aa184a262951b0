/*
 * Moves memberships between the Membership table and the screen. A Membership object is filled by
 * LoadMembership or UpdateMembership, which set Loaded once they succeed; SaveMembership then runs
 * WriteMembership in a transaction and turns failures into message boxes. A MembershipID of 0
 * means no row yet, so the write inserts one and reads its key back. The free functions work
 * without such an object: they list, delete and count visits with their own statements, and check
 * or word a duration and expiry from typed values.
 */
#include "membership.h"

#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/listfillers.h"
#include "core/numbertext.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString shortDate = QStringLiteral("Short Date");

// Called inside catch (...) blocks: the number and description come from core::currentError, not
// from a parameter.
void warnFailure(const QString &what, const QString &errLabel)
{
    const core::ErrorInfo e = core::currentError();
    ui::Dialogs::msgBox(what + QStringLiteral("\r\n") + errLabel + QString::number(e.number) +
                            QStringLiteral(" - ") + e.description + QLatin1Char('.'),
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

qint32 wholeNumber(const QVariant &value)
{
    return value.isNull() ? 0 : vb::CLng(value);
}

} // namespace

Membership::Membership()
    : StartDate(vb::Now())
{}

void Membership::LoadMembership(qint32 lngMembershipID)
{
    try {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT StudentID, MemType, Duration, StartDate, VisitsUsed, Barcode "
                           "FROM Membership WHERE MembershipID = ") +
            Global::SqlNumber(lngMembershipID) + QLatin1Char(';'));
        // With no row, Loaded keeps its value, so a fresh object stays false and SaveMembership
        // refuses it until UpdateMembership fills it.
        if (rs->eof())
            return;
        MemType = vb::CLng(rs->value(QStringLiteral("MemType")));
        duration = vb::CLng(rs->value(QStringLiteral("Duration")));
        StartDate = vb::CDate(rs->value(QStringLiteral("StartDate")));
        VisitsUsed = wholeNumber(rs->value(QStringLiteral("VisitsUsed")));
        StudentID = vb::CLng(rs->value(QStringLiteral("StudentID")));
        // The key and Loaded are set only after the cells above have converted; if one of them
        // fails, a fresh object still has key 0 and is not loaded.
        MembershipID = lngMembershipID;
        Loaded = true;
        Barcode = vb::CStr(vb::Nz(rs->value(QStringLiteral("Barcode"))));
    } catch (...) {
        warnFailure(QStringLiteral("An error occurred when loading the membership information."),
                    QStringLiteral("Err#"));
    }
}

void Membership::UpdateMembership(qint32 lngStudentID, qint32 intDuration, qint32 intMemType,
                                  const QDateTime &dateStart, const QString &strBarcode)
{
    // Changes memory only. Setting Loaded is what lets a new membership, which was never read from
    // the table, pass the check in SaveMembership.
    StudentID = lngStudentID;
    duration = intDuration;
    MemType = intMemType;
    StartDate = dateStart;
    Barcode = strBarcode;
    Loaded = true;
}

bool Membership::SaveMembership()
{
    if (!Loaded)
        return false;
    try {
        // An exception from WriteMembership skips the commit and lands in a handler below, so true
        // is returned only after the commit.
        Global::DbTransaction transaction;
        WriteMembership();
        transaction.commit();
        return true;
    } catch (const StudentGone &) {
        // StudentGone carries no error number or description, so it gets its own wording ahead of
        // the general handler.
        ui::Dialogs::msgBox(QStringLiteral("This student no longer exists, so no membership "
                                           "was saved."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return false;
    } catch (...) {
        warnFailure(QStringLiteral("An error occurred when saving the membership."),
                    QStringLiteral("Err #"));
        return false;
    }
}

void Membership::WriteMembership()
{
    // Taken once at the start, because MembershipID is overwritten at the end; it decides the
    // student check, the query, insert or edit, and the visit count.
    const bool stored = MembershipID != 0;
    // A new membership is for a student the file still holds, read in the write itself:
    // one deleted meanwhile (in another window or on another workstation) gets no row.
    if (!stored && irecObjectCode::OpenRecordset(
                       QStringLiteral("SELECT StudentID FROM Students WHERE StudentID = ") +
                       Global::SqlNumber(StudentID) + QLatin1Char(';'))
                       ->eof())
        throw StudentGone();
    // For a new membership the student's existing rows only supply a recordset to add to. All
    // columns are selected so that the key can be read back after the update.
    auto rs = irecObjectCode::OpenRecordset(
        stored ? QStringLiteral("SELECT * FROM Membership WHERE MembershipID = ") +
                     Global::SqlNumber(MembershipID) + QLatin1Char(';')
               : QStringLiteral("SELECT * FROM Membership WHERE StudentID = ") +
                     Global::SqlNumber(StudentID) + QLatin1Char(';'));
    if (stored) {
        // An edit needs its row; raising here stops the values below from being set without one.
        if (rs->eof())
            throw vb::Error(3021, QStringLiteral("The membership no longer exists"));
    } else {
        rs->addNew();
    }
    rs->setValue(QStringLiteral("MemType"), MemType);
    rs->setValue(QStringLiteral("Duration"), duration);
    rs->setValue(QStringLiteral("StartDate"), StartDate);
    rs->setValue(QStringLiteral("StudentID"), StudentID);
    // A stored row keeps the visits counted meanwhile, here or elsewhere.
    if (!stored)
        rs->setValue(QStringLiteral("VisitsUsed"), 0);
    rs->setValue(QStringLiteral("Barcode"), Barcode);
    rs->update();
    // The object takes over the new row's key, so saving the same object again edits that row
    // instead of inserting a second one.
    MembershipID = vb::CLng(rs->value(QStringLiteral("MembershipID")));
    VisitsUsed = wholeNumber(rs->value(QStringLiteral("VisitsUsed")));
}

namespace imodStudents {

QString GetMembershipTypeText(qint32 memType)
{
    // The default covers NeverExpires as well as unknown stored values: 2 and 7 both give the same
    // text.
    switch (memType) {
    case MultiVisitPass: return QStringLiteral("Multi-Visit Pass");
    case TimeBased: return QStringLiteral("Time-Based");
    default: return QStringLiteral("Never Expires");
    }
}

QStringList MembershipTypeTexts()
{
    return {GetMembershipTypeText(MultiVisitPass), GetMembershipTypeText(TimeBased),
            GetMembershipTypeText(NeverExpires)};
}

QList<MembershipListRow> LoadMembershipList(qint32 studentId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT MembershipID, MemType, Duration, StartDate, VisitsUsed ") +
        QStringLiteral("FROM Membership WHERE StudentID = ") + Global::SqlNumber(studentId) +
        QLatin1Char(';'));
    QList<MembershipListRow> rows;
    for (; !rs->eof(); rs->moveNext()) {
        MembershipListRow row;
        // Cell by cell: a row that cannot be shown in full is still listed, to be edited or
        // deleted, and the rows after it are read on.
        try {
            // The order decides what a failed row still shows: the key comes first so the row can
            // be acted on, and the visits come before the start date. If only Duration cannot be
            // converted, just the expiry cell stays empty.
            row.membershipId = vb::CLng(rs->value(0));
            const qint32 type = vb::CLng(rs->value(1));
            row.type = GetMembershipTypeText(type);
            const qint32 visits = wholeNumber(rs->value(4));
            row.visitsUsed = QString::number(visits);
            const QDateTime start = vb::CDate(rs->value(3));
            row.started = vb::Format(start, QStringLiteral("dd-mmm-yyyy"));
            row.expires =
                Global::GetMembershipStatusText(type, start, vb::CLng(rs->value(2)), visits);
        } catch (...) {
            const core::ErrorInfo e = core::currentError();
            row.failed = true;
            row.errorNumber = e.number;
            row.errorDescription = e.description;
        }
        rows.append(row);
    }
    return rows;
}

QString MembershipRowFailureText(const MembershipListRow &row)
{
    // Names the row by whichever cells were filled before the failure, for example "The Time-Based
    // membership started 05-Jan-2024 could not be shown in full."; without a type it begins "A
    // membership".
    QString which = row.type.isEmpty()
                        ? QStringLiteral("A membership")
                        : QStringLiteral("The ") + row.type + QStringLiteral(" membership");
    if (!row.started.isEmpty())
        which += QStringLiteral(" started ") + row.started;
    return which + QStringLiteral(" could not be shown in full.\r\nErr#") +
           QString::number(row.errorNumber) + QStringLiteral(" - ") + row.errorDescription +
           QLatin1Char('.');
}

bool MembershipExists(qint32 membershipId)
{
    return !irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT MembershipID FROM Membership WHERE MembershipID = ") +
                Global::SqlNumber(membershipId) + QLatin1Char(';'))
                ->eof();
}

void DeleteMembership(qint32 membershipId)
{
    Global::DbConnection().execute(
        Global::AdaptSql(QStringLiteral("DELETE FROM Membership WHERE MembershipID = ") +
                         Global::SqlNumber(membershipId) + QLatin1Char(';')));
}

QString VisitsUsedStatement(qint32 membershipId)
{
    // ChangeVisitsUsed reads and writes the count by position 1, so VisitsUsed must stay the
    // second column.
    return QStringLiteral("SELECT MembershipID, VisitsUsed FROM Membership WHERE MembershipID = ") +
           Global::SqlNumber(membershipId) + QLatin1Char(';');
}

bool ChangeVisitsUsed(qint32 membershipId, qint32 change)
{
    auto rs = irecObjectCode::OpenRecordset(VisitsUsedStatement(membershipId));
    if (rs->eof())
        return false;
    // Added in 64 bits so the sum cannot overflow before it is clamped: 2 visits changed by -5
    // gives -3 and stores 0, while 2147483647 plus 1 stores 2147483647.
    const qint64 visits = qint64(wholeNumber(rs->value(1))) + change;
    rs->setValue(1, qint32(std::clamp<qint64>(visits, 0, std::numeric_limits<qint32>::max())));
    rs->update();
    return true;
}

QString MembershipExpiryText(const QString &typeText, const QString &duration,
                             const QString &startDate)
{
    if (!duration.isEmpty()) {
        try {
            // The visits are inserted as typed, without being read as a number, and the start date
            // plays no part.
            if (typeText == GetMembershipTypeText(MultiVisitPass))
                return QStringLiteral("After ") + duration + QStringLiteral(" visits");
            if (typeText == GetMembershipTypeText(TimeBased)) {
                const QDate start = ReadDateText(startDate);
                // Throwing leads to the prompts below, which tell an empty start date from an
                // unreadable one.
                if (!start.isValid())
                    throw vb::Error(vb::err::TypeMismatch);
                // Counted from midnight of the start day: 01-Jan-2024 with a duration of 30 gives
                // 31-Jan-2024.
                return vb::Format(vb::DateAdd(QStringLiteral("d"), vb::CDbl(duration),
                                              QDateTime(start, QTime(0, 0))),
                                  shortDate);
            }
            if (typeText == GetMembershipTypeText(NeverExpires))
                return QStringLiteral("Never Expires");
        } catch (...) {
        }
    }
    // Reached when no text could be worked out. A missing duration is reported before a missing
    // start date, and for every type, since the block above is skipped without one.
    if (duration.isEmpty())
        return QStringLiteral("<Enter Duration>");
    if (startDate.isEmpty())
        return QStringLiteral("<Enter Start Date>");
    return QStringLiteral("#Err");
}

std::optional<qint32> MembershipDuration(qint32 memType, const QString &typed)
{
    // Decided before the text is read, so an empty or unreadable box does not block this type.
    if (memType == NeverExpires)
        return 0;
    // "1e400" is no number of days or visits.
    const std::optional<double> read = core::ReadRealNumber(typed);
    if (!read)
        return std::nullopt;
    // Rounded before the range check, so 2.5 gives 2, 3.5 gives 4, and 2147483647.5 becomes
    // 2147483648 and is refused. The negated test also turns away NaN, and the cast below is
    // undefined for values outside the range.
    const double number = std::nearbyint(*read);
    if (!(number >= -2147483648.0 && number <= 2147483647.0))
        return std::nullopt;
    return qint32(number);
}

QString MembershipDurationRefusal(qint32 memType, qint32 duration, const QDate &start)
{
    if (memType == NeverExpires)
        return {};
    if (duration < 0)
        return QStringLiteral("Please enter the duration of the membership as a number of 0 or "
                              "more.");
    // Only time-based durations are days; for a multi-visit pass the number counts visits and has
    // no end date. From 30-Dec-9999 one day is left, so a duration of 1 passes and 2 is refused.
    // An invalid start is not judged here.
    if (memType == TimeBased && start.isValid() &&
        start.daysTo(QDate(9999, 12, 31)) < qint64(duration))
        return QStringLiteral("The membership would end after the year 9999. Please enter fewer "
                              "days or an earlier start date.");
    return {};
}

} // namespace imodStudents
