/*
 * Cancels bookings and writes the charge rows that take their balances off. There are two ways in:
 * the cancellation dialog's save goes through writeCancellation for one booking, and the run over
 * due dates goes through ProcessDueCancellations for many. Both read the booking again inside a
 * transaction, write the credit row and the booking's change in that same transaction, commit, and
 * then tell core::BookingChanges. The credit row must therefore be added before the commit, or a
 * cancelled booking could be left with its balance standing.
 */
#include "cancellation.h"
#include "core/ledgerrows.h"

#include "core/bookingchanges.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "core/numbertext.h"
#include "core/sqlquote.h"
#include "imodenrolments.h"
#include "money/imodmoney.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"

#include <QSet>

namespace imodEnrolments {

namespace col = imodMoney::PaymentsColumn;

namespace {

// Holds for a booking that is neither cancelled nor moved. The outer brackets let callers join
// further conditions with AND. A row whose Status is Null does not pass either, because in SQL a
// comparison with Null is not true.
QString notPendingStatus()
{
    return QStringLiteral("((Status <> ") + Global::SqlText(BookingStatus::Cancelled) +
           QStringLiteral(") AND (Status <> ") + Global::SqlText(BookingStatus::Moved) +
           QStringLiteral("))");
}

QString bookingRowSql(qint32 bookingId)
{
    return QStringLiteral("SELECT Bookings.* FROM Bookings WHERE (BookingID = ") +
           Global::SqlNumber(bookingId) + QStringLiteral(");");
}

} // namespace

QString MoneyText(vb::Currency amount)
{
    // The part after the semicolon is the pattern for negative amounts; it puts the minus sign
    // before the dollar sign. Zero takes the first part and gives "$0.00".
    return vb::Format(QVariant::fromValue(amount), QStringLiteral("$#,###,##0.00;-$#,###,##0.00"));
}

std::optional<vb::Currency> ReadMoneyText(const QString &text)
{
    return core::ReadCurrency(text);
}

QDate ReadDateText(const QString &text)
{
    return imodStudents::ReadDateText(text);
}

void AddCancellationCredit(qint32 bookingId, qint32 studentId, qint32 programId,
                           vb::Currency discount)
{
    AddClearingRow(bookingId, studentId, programId, discount,
                   imodMoney::ReceiptNoMarker::Cancelled);
}

// Opens no transaction of its own, so the callers here run it inside theirs and the row is kept or
// lost together with the booking's change.
void AddClearingRow(qint32 bookingId, qint32 studentId, qint32 programId, vb::Currency amount,
                    const QString &marker)
{
    // Taken off under what the booking was charged (a one-off class's booking: the
    // centre's default tax code, no account and no tax).
    const imodMoney::ChargedUnder under =
        programId == 0 ? imodMoney::ChargedUnder()
                       : imodMoney::BookingChargedUnder(bookingId, programId);
    // With a rate of 0.1, an amount of 50.00 gives a charge of -50.00 and a tax of -5.00. A
    // negative amount, from a booking in credit, turns both signs round and raises the balance.
    const imodMoney::ChargeAndTax credit = imodMoney::ClearingCharge(amount, under.rate);
    const QVariant taxCode =
        programId == 0
            ? vb::Nz(Global::CentreSettings().Settings(int(CentreSettingIds::DefaultTaxCode)),
                     QString())
            : QVariant(under.taxCode);
    const QString account = under.account;
    const QString receivedFrom = GetBookingStudentName(bookingId);

    // Asks for payment 0 so that the recordset serves only to add a row, without fetching the
    // ledger.
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Payments.* FROM Payments WHERE PaymentID = 0;"));
    // No money changes hands in this row: the amount, discount and revenue columns are zero, and
    // only ChargeAmount and ChargeGST carry the adjustment.
    const QVariant zero = QVariant::fromValue(vb::Currency());
    rs->addNew();
    rs->setValue(col::BookingID, bookingId);
    rs->setValue(col::Time, vb::Now());
    rs->setValue(col::Amount, zero);
    rs->setValue(col::Method, QString());
    rs->setValue(col::ReceivedFrom, receivedFrom);
    rs->setValue(col::AuthorisedBy, QStringLiteral("Ovix"));
    rs->setValue(col::Date, vb::Date());
    rs->setValue(col::Banked, 0);
    rs->setValue(col::Type, imodMoney::PaymentRowType::Charge);
    rs->setValue(col::Notes, QString());
    rs->setValue(col::ReceiptNo, marker);
    rs->setValue(col::DiscountAmount, zero);
    rs->setValue(col::RevenueAccount, account);
    rs->setValue(col::GSTCollected, zero);
    rs->setValue(col::RevenueAmount, zero);
    rs->setValue(col::DepositAccount, QString());
    rs->setValue(col::DiscountGST, zero);
    rs->setValue(col::TaxCode, taxCode);
    rs->setValue(col::SID, studentId);
    rs->setValue(col::AttendanceID, 0);
    rs->setValue(col::ChargeAmount, QVariant::fromValue(credit.charge));
    rs->setValue(col::ChargeGST, QVariant::fromValue(credit.tax));
    // Older data files give these columns no default.
    rs->setValue(col::PassportFee, 0);
    rs->setValue(col::SessionNo, 0);
    rs->setValue(col::ChargeFor, ledgerRow::For::Closing);
    // Every marker other than Cancelled is recorded as written by the no-show path, so a new kind
    // of clearing row needs its own case here.
    rs->setValue(col::WrittenBy,
                 imodMoney::WrittenByNow(marker == imodMoney::ReceiptNoMarker::Cancelled
                                             ? ledgerRow::By::Cancellation
                                             : ledgerRow::By::NoShow));
    rs->update();
    rs->close();
}

namespace {

// Both early returns come before the first write, so leaving without a commit gives nothing up.
// With no `shownBalance` the discount is written without comparing balances.
CancellationSaved writeCancellation(const Cancellation &c,
                                    const std::optional<vb::Currency> &shownBalance,
                                    vb::Currency *balanceNow)
{
    const qint32 classId = GetBookingClassID(c.bookingId);
    const qint32 programId = imodClasses::GetClassProgramId(classId);
    Global::DbTransaction transaction;
    auto booking = irecObjectCode::OpenRecordset(bookingRowSql(c.bookingId));
    // A Null Status is read as an empty text and so counts as a booking that can still be
    // cancelled.
    const QString status = vb::CStr(vb::Nz(booking->value(QStringLiteral("Status"))));
    if (status == BookingStatus::Cancelled || status == BookingStatus::Moved)
        return CancellationSaved::Ended;
    // The discount was worked out of the balance shown: paid or charged since, it is no
    // longer what the user meant.
    if (shownBalance && c.discount != vb::Currency()) {
        // Example: the window showed 80.00 and the user wrote off 80.00, but 30.00 was paid
        // meanwhile. The balance is now 50.00, and the discount would leave the booking 30.00 in
        // credit, so nothing is saved. A discount of 0 skips the check, as nothing then depends on
        // the balance.
        const vb::Currency now = GetBookingOwing(c.bookingId);
        if (now != *shownBalance) {
            if (balanceNow)
                *balanceNow = now;
            return CancellationSaved::BalanceChanged;
        }
    }
    const qint32 studentId = vb::CLng(vb::Nz(booking->value(QStringLiteral("StudentID")), 0));
    if (c.future) {
        // Stored at midnight, so the day compares as a whole: "on or before" that day takes the
        // booking in and "before" that day leaves it out. Status stays as it was, which keeps the
        // booking within notPendingStatus until its date is worked through.
        booking->setValue(QStringLiteral("CancelDate"), QDateTime(c.cancelDate, QTime(0, 0)));
        booking->setValue(QStringLiteral("Notes"),
                          QStringLiteral("This booking will be cancelled on ") +
                              vb::Format(QDateTime(c.cancelDate, QTime(0, 0)),
                                         QStringLiteral("dd-mmm-yyyy")));
    } else {
        booking->setValue(QStringLiteral("Status"), BookingStatus::Cancelled);
    }
    if (!c.reason.isEmpty())
        booking->setValue(QStringLiteral("CancelReason"), c.reason);
    if (c.discount != vb::Currency())
        AddCancellationCredit(c.bookingId, studentId, programId, c.discount);
    booking->update();
    booking->close();
    transaction.commit();
    // Told only after the commit, so whoever reads the booking again on hearing of it finds the
    // saved state.
    core::BookingChanges::tell(classId, studentId);
    return CancellationSaved::Saved;
}

} // namespace

bool SaveCancellation(const Cancellation &c)
{
    // No balance is passed, so BalanceChanged cannot come back and false means only that the
    // booking had already ended.
    return writeCancellation(c, std::nullopt, nullptr) == CancellationSaved::Saved;
}

CancellationSaved SaveShownCancellation(const Cancellation &c, vb::Currency shownBalance,
                                        vb::Currency *balanceNow)
{
    return writeCancellation(c, shownBalance, balanceNow);
}

// Works in two passes: the first collects the rows, and the second looks up captions and balances
// once the recordset has gone out of scope.
QList<DueCancellation> ListDueCancellations(const QDate &today)
{
    QList<DueCancellation> due;
    {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT BookingID, StudentID, ClassID, Status, CancelDate FROM Bookings "
                           "WHERE ") +
            notPendingStatus() + QStringLiteral(" AND (CancelDate <= ") + Global::SqlDate(today) +
            QStringLiteral(");"));
        for (; !rs->eof(); rs->moveNext()) {
            DueCancellation row;
            row.bookingId = vb::CLng(rs->value(0));
            row.student = imodStudents::GetStudentName(vb::CLng(vb::Nz(rs->value(1), 0)));
            // Columns are read by their place in the SELECT, so its order must not change alone.
            // CancelDate is not Null here, since a Null date does not meet the condition.
            row.cancelDate = vb::CDate(rs->value(4)).date();
            due << row;
        }
    }
    for (DueCancellation &row : due) {
        row.classCaption = imodClasses::GetBookingClassCaption(row.bookingId);
        row.owing = GetBookingOwing(row.bookingId);
    }
    return due;
}

int ProcessDueCancellations(const QDate &today, bool adjustBalances)
{
    int cancelled = 0;
    // The list is read again once it is worked through: a booking moved on another
    // workstation meanwhile is due at its new key, and is cancelled in this run too. Each
    // key is tried once, so the run ends when no new one is due.
    QSet<qint32> tried;
    // Example: bookings 10 and 11 are due and 11 is moved to 12 meanwhile. The first pass cancels
    // 10 and skips 11, the second finds and cancels 12, and the third finds nothing and ends the
    // run.
    for (;;) {
        QList<qint32> due;
        {
            auto rs = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT Bookings.* FROM Bookings WHERE ") + notPendingStatus() +
                QStringLiteral(" AND (CancelDate < ") + Global::SqlDate(today) +
                QStringLiteral(");"));
            // The keys are gathered in full before any booking is changed, so the updates do not
            // alter the rows being walked through.
            for (; !rs->eof(); rs->moveNext()) {
                const qint32 bookingId = vb::CLng(rs->value(QStringLiteral("BookingID")));
                if (!tried.contains(bookingId))
                    due << bookingId;
            }
        }
        if (due.isEmpty())
            break;
        for (const qint32 bookingId : due) {
            // Marked before the outcome is known, so a booking that is skipped below cannot keep
            // the outer loop going.
            tried << bookingId;
            Global::DbTransaction transaction;
            // Read again inside the write transaction, by what makes it due: another
            // workstation may have cancelled or moved it, or put its date off, since the
            // list was read.
            auto booking = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT Bookings.* FROM Bookings WHERE (BookingID = ") +
                Global::SqlNumber(bookingId) + QStringLiteral(") AND ") + notPendingStatus() +
                QStringLiteral(" AND (CancelDate < ") + Global::SqlDate(today) +
                QStringLiteral(");"));
            if (booking->eof())
                continue;
            // The whole balance is cleared whichever way it stands: 40.00 owing gets a credit of
            // 40.00, and a booking 15.00 in credit gets a charge of 15.00. Without
            // `adjustBalances` the booking is cancelled and its balance stays.
            const vb::Currency owing = GetBookingOwing(bookingId);
            const qint32 classId = vb::CLng(vb::Nz(booking->value(QStringLiteral("ClassID")), 0));
            const qint32 programId = imodClasses::GetClassProgramId(classId);
            const qint32 studentId =
                vb::CLng(vb::Nz(booking->value(QStringLiteral("StudentID")), 0));
            booking->setValue(QStringLiteral("Status"), BookingStatus::Cancelled);
            if (owing != vb::Currency() && adjustBalances)
                AddCancellationCredit(bookingId, studentId, programId, owing);
            booking->update();
            booking->close();
            transaction.commit();
            core::BookingChanges::tell(classId, studentId);
            ++cancelled;
        }
    }
    return cancelled;
}

} // namespace imodEnrolments
