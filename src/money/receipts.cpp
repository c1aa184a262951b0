/*
 * Works on payment rows already in the ledger: it finds the rows that share a receipt number,
 * reverses a payment, changes its method, rebuilds the figures for a copy of a receipt and lists
 * the payments of a span of days. A reversal deletes nothing: it adds a row with negated amounts
 * and marks the original through its Banked column, and both writes have to stand or fall
 * together. The path to a receipt-wide reversal runs from a PaymentID to its receipt number, then
 * to the count of rows, the question, and the list of PaymentIDs to be reversed one by one.
 * Payments is the shared state; no results are cached here.
 */
#include "receipts.h"
#include "core/ledgerrows.h"

#include "core/bookingchanges.h"
#include "core/dbtransaction.h"
#include "core/deletelog.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/readinranges.h"
#include "core/sqlquote.h"
#include "enrolments/imodenrolments.h"
#include "imodmoney.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"

#include <QRegularExpression>

namespace imodMoney {

namespace {

namespace rcol = PaymentsColumn;

// The text in what is put into the statement as it stands, so it has to be a valid SQL select
// list; only receiptNo goes through the quoting helper.
QString receiptRowsSql(const QString &what, const QString &receiptNo)
{
    return QStringLiteral("SELECT ") + what + QStringLiteral(" FROM Payments WHERE ReceiptNo=") +
           Global::SqlText(receiptNo) + QLatin1Char(';');
}

// A null money column counts as 0, so sums and negations can use the result directly.
vb::Currency receiptAmountOf(const QVariant &value)
{
    return vb::CCur(vb::Nz(value, 0));
}

QString receiptTextOf(const QVariant &value)
{
    return value.isNull() ? QString() : vb::CStr(value);
}

// The booking and student of a reversed row.
struct ReversedRow
{
    // Stays 0 when the ledger row has no booking, and the caller then skips the class lookup.
    qint32 bookingId = 0;
    qint32 studentId = 0;
};

// The rows of one reversal, inside the caller's transaction.
ReversalResult reverseRowOn(jet::Connection &connection, qint32 paymentId,
                            const QString &userName, ReversedRow *reversedRow = nullptr)
{
    // The order matters: test the mark, write the log, add the negating row, then set the mark.
    // The caller must hold a transaction around all of it, since a failure between the last two
    // steps would otherwise leave the amount negated while the original could still be reversed
    // again.
    const QString id = Global::SqlNumber(paymentId);
    jet::Recordset reversed(connection,
                            Global::AdaptSql(QStringLiteral("SELECT Payments.* FROM Payments "
                                                            "WHERE PaymentID=") +
                                             id + QLatin1Char(';')));
    // Banked = 1 on the original is the mark that it was reversed. The test comes before the log
    // entry, so a repeated attempt writes nothing at all. The eof test goes first because a
    // missing row has no value to read.
    if (!reversed.eof() && vb::CLng(vb::Nz(reversed.value(rcol::Banked), 0)) == 1)
        return ReversalResult::AlreadyReversed;

    // Logged before the test for a missing row, so an attempt on a PaymentID that no longer exists
    // also leaves its DeleteLog entry.
    Global::WriteDeleteLog(connection, QStringLiteral("PID #") + QString::number(paymentId),
                           QStringLiteral("Reverse Payment"));
    if (reversed.eof())
        return ReversalResult::Missing;

    // A row paid with 50.00 gives -50.00 here, so the two rows sum to zero; a null column gives 0.
    const auto negated = [&reversed](int column) {
        return QVariant::fromValue(receiptAmountOf(reversed.value(column)) * vb::Currency(-1));
    };
    const QVariant zero = QVariant::fromValue(vb::Currency());
    // An empty selection: the recordset only adds the row.
    jet::Recordset row(connection, Global::AdaptSql(QStringLiteral(
                                       "SELECT Payments.* FROM Payments WHERE PaymentID = 0;")));
    row.addNew();
    row.setValue(rcol::BookingID, reversed.value(rcol::BookingID));
    row.setValue(rcol::Time, vb::Now());
    row.setValue(rcol::Amount, negated(rcol::Amount));
    row.setValue(rcol::Method, reversed.value(rcol::Method));
    row.setValue(rcol::ReceivedFrom, reversed.value(rcol::ReceivedFrom));
    row.setValue(rcol::AuthorisedBy, userName);
    row.setValue(rcol::Date, vb::Date());
    // The new row starts unmarked; it is the original that receives the 1 further down.
    row.setValue(rcol::Banked, 0);
    row.setValue(rcol::Type, PaymentRowType::Payment);
    row.setValue(rcol::Notes, QString());
    // The marker takes the place of the original's receipt number, so the negative row is not
    // found when the rows of that receipt are counted, listed or copied.
    row.setValue(rcol::ReceiptNo, ReceiptNoMarker::Reversal);
    // Discount and charge columns are zero because this row takes back only the amount paid, with
    // its tax and revenue share.
    row.setValue(rcol::DiscountAmount, zero);
    row.setValue(rcol::RevenueAccount, reversed.value(rcol::RevenueAccount));
    row.setValue(rcol::GSTCollected, negated(rcol::GSTCollected));
    row.setValue(rcol::RevenueAmount, negated(rcol::RevenueAmount));
    row.setValue(rcol::DepositAccount, reversed.value(rcol::DepositAccount));
    row.setValue(rcol::DiscountGST, zero);
    row.setValue(rcol::TaxCode, reversed.value(rcol::TaxCode));
    row.setValue(rcol::SID, reversed.value(rcol::SID));
    row.setValue(rcol::AttendanceID, reversed.value(rcol::AttendanceID));
    row.setValue(rcol::ChargeAmount, zero);
    row.setValue(rcol::ChargeGST, zero);
    row.setValue(rcol::PassportFee, 0);
    row.setValue(rcol::SessionNo, 0);
    row.setValue(rcol::ChargeFor, ledgerRow::For::Reversal);
    row.setValue(rcol::WrittenBy, WrittenByNow(ledgerRow::By::Reversal));
    row.update();
    row.close();
    // Optional output, filled only on the path that reverses; a null booking or student becomes 0.
    if (reversedRow)
        *reversedRow = {vb::CLng(vb::Nz(reversed.value(rcol::BookingID), 0)),
                        vb::CLng(vb::Nz(reversed.value(rcol::SID), 0))};

    // The last write: from here on, another call for this PaymentID ends with AlreadyReversed.
    reversed.setValue(rcol::Banked, 1);
    reversed.update();
    reversed.close();
    return ReversalResult::Reversed;
}

} // namespace

// Counts each row with the number, reversed ones included, because a reversed original keeps its
// receipt number.
int CountReceiptRows(const QString &receiptNo)
{
    auto rs = irecObjectCode::OpenRecordset(receiptRowsSql(QStringLiteral("Count(*)"), receiptNo));
    return rs->eof() ? 0 : vb::CLng(vb::Nz(rs->value(0), 0));
}

// Gives an empty text both when the payment does not exist and when its receipt number is null;
// the caller cannot tell the two apart.
QString ReceiptNoOfPayment(qint32 paymentId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ReceiptNo FROM Payments WHERE PaymentID=") +
        Global::SqlNumber(paymentId) + QLatin1Char(';'));
    return rs->eof() ? QString() : receiptTextOf(rs->value(0));
}

// Rows already reversed are in the list too; ReversePaymentRow answers AlreadyReversed for them,
// so a caller can go through the whole list.
QList<qint32> ReceiptPaymentIds(const QString &receiptNo)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT PaymentID FROM Payments WHERE ReceiptNo=") +
        Global::SqlText(receiptNo) + QStringLiteral(" ORDER BY PaymentID;"));
    QList<qint32> ids;
    for (; !rs->eof(); rs->moveNext())
        ids << vb::CLng(rs->value(0));
    return ids;
}

// "1042" with three rows gives true and with one row false; "A12" gives false however many rows
// share it, because a text that is not numeric does not qualify.
bool OffersReceiptWideReversal(const QString &receiptNo, int rows)
{
    return vb::IsNumeric(receiptNo) && rows > 1;
}

QString ReceiptWideQuestion(int rows)
{
    return QString::number(rows) +
           QStringLiteral(" bookings were paid for on this receipt. Would you like to reverse "
                          "payments for all bookings (click Yes) or just the payment for this "
                          "booking (click No)");
}

ReversalResult ReversePaymentRow(qint32 paymentId, const QString &userName)
{
    Global::DbTransaction transaction;
    ReversedRow reversed;
    const ReversalResult result =
        reverseRowOn(Global::DbConnection(), paymentId, userName, &reversed);
    if (result == ReversalResult::AlreadyReversed)
        return result; // nothing to keep
    // Missing is committed as well as Reversed, otherwise the DeleteLog entry written for the
    // attempt would be lost.
    transaction.commit();
    // Told after the commit, so that whoever reloads on this news reads the ledger with the
    // reversal in it. A row without a booking is told with class 0.
    if (result == ReversalResult::Reversed)
        core::BookingChanges::tell(reversed.bookingId == 0
                                       ? 0
                                       : imodEnrolments::GetBookingClassID(reversed.bookingId),
                                   reversed.studentId);
    return result;
}

// For a caller with a connection of its own. It runs the same steps but tells no BookingChanges,
// so refreshing views is left to the caller.
ReversalResult ReversePaymentRow(jet::Connection &connection, qint32 paymentId,
                                 const QString &userName)
{
    // Outside the try block: if the transaction cannot be started, there is nothing to roll back.
    connection.beginTrans();
    try {
        const ReversalResult result = reverseRowOn(connection, paymentId, userName);
        connection.commitTrans();
        return result;
    } catch (...) {
        // An error from the rollback is swallowed so that the rethrow below passes on the first
        // error, the one that explains the failure.
        try {
            connection.rollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

qint32 PaymentMethodId(const QString &paymentType)
{
    jet::Recordset rs(Global::DbConnection(),
                      Global::AdaptSql(QStringLiteral("SELECT BankLinkID FROM BankLink WHERE "
                                                      "PaymentType=") +
                                       Global::SqlText(paymentType) + QLatin1Char(';')));
    // 0 means that no method has this name; with several matches the first row read counts.
    return rs.eof() ? 0 : vb::CLng(rs.value(0));
}

// Changes this one row; other rows under the same receipt number keep their method. False means
// the payment was not found and nothing was written.
bool ChangePaymentMethod(qint32 paymentId, const QString &method)
{
    jet::Recordset row(Global::DbConnection(),
                       Global::AdaptSql(QStringLiteral("SELECT Payments.* FROM Payments WHERE "
                                                       "PaymentID=") +
                                        Global::SqlNumber(paymentId) + QLatin1Char(';')));
    if (row.eof())
        return false;
    row.setValue(rcol::Method, method);
    row.update();
    return true;
}

// Adds up all rows with the number: two rows of 40.00 and 25.00 give a total of 65.00 and rows =
// 2. An unknown number gives rows = 0 and zero sums, which the caller can test. Payers and classes
// get one entry per row in PaymentID order, repeats included.
ReceiptCopy ReadReceiptCopy(const QString &receiptNo)
{
    ReceiptCopy copy;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Payments.* FROM Payments WHERE ReceiptNo=") +
        Global::SqlText(receiptNo) + QStringLiteral(" ORDER BY PaymentID;"));
    QStringList payers;
    QStringList classes;
    for (; !rs->eof(); rs->moveNext()) {
        ++copy.rows;
        payers << receiptTextOf(rs->value(rcol::ReceivedFrom));
        copy.total += receiptAmountOf(rs->value(rcol::Amount));
        copy.tax += receiptAmountOf(rs->value(rcol::GSTCollected));
        const qint32 classId =
            imodEnrolments::GetBookingClassID(vb::CLng(vb::Nz(rs->value(rcol::BookingID), 0)));
        classes << imodClasses::GetClassActivity(classId);
    }
    rs->close();
    copy.payers = payers.join(QStringLiteral(" and "));
    copy.classes = classes.join(QStringLiteral(" and "));
    return copy;
}

QList<QPair<QString, QString>> ReceiptCopyLabels(const ReceiptCopy &copy, const QString &method,
                                                 const QString &date, const QString &receiptNo,
                                                 const QString &signedBy)
{
    // No thousands separator, and at least one digit before the point: 1234.5 becomes "$1234.50"
    // and 0.5 becomes "$0.50".
    const QString amountFormat = QStringLiteral("$#####0.00");
    const QString forText = QStringLiteral("For ") + copy.classes + QStringLiteral(" Classes");
    const QString number = QStringLiteral("Receipt #") + receiptNo;
    const QString paid =
        QStringLiteral("Amount Paid ") + vb::Format(QVariant::fromValue(copy.total), amountFormat);
    const QString tax = QStringLiteral("This includes ") +
                        vb::Format(QVariant::fromValue(copy.tax), amountFormat) +
                        QStringLiteral(" in tax");
    // The office labels reuse the texts built above, so both parts of the receipt show the same
    // date, amount, number and tax.
    return {
        {QStringLiteral("lblHeading"), method},
        {QStringLiteral("lblMethod"), method},
        {QStringLiteral("txtReceivedFrom"), copy.payers},
        {QStringLiteral("lblFor"), forText},
        {QStringLiteral("lblDate"), date},
        {QStringLiteral("lblReceiptNo"), number},
        {QStringLiteral("lblAmount"), paid},
        {QStringLiteral("txtStaffName"), signedBy},
        {QStringLiteral("lblGST"), tax},
        {QStringLiteral("lblOfficeDate"), date},
        {QStringLiteral("lblOfficeFor"), forText},
        {QStringLiteral("lblOfficeAmount"), paid},
        {QStringLiteral("lblOfficeReceiptNo"), number},
        {QStringLiteral("lblGST2"), tax},
    };
}

namespace {

// The ranges of payment keys of the journal: the first of a few hundred keys, then sized by
// their time.
constexpr int JournalFirstRange = 200;
constexpr qint64 JournalRangeMs = 100;
constexpr int JournalMostPagesAhead = 256; // 1 MB of pages of 4 KB

} // namespace

QList<JournalLine> ReadJournal(const QDate &from, const QDate &to)
{
    QList<JournalLine> lines;
    // The days the engine stores and computes with.
    const QDate FirstStoredDay(100, 1, 1), LastStoredDay(9999, 12, 31);
    // Runs before the test for an empty span, so a valid day outside the engine's range raises the
    // error even when the other day is invalid. An invalid day passes here and gives an empty list
    // below.
    for (const QDate &day : {from, to})
        if (day.isValid() && (day < FirstStoredDay || day > LastStoredDay))
            throw vb::Error(vb::err::TypeMismatch);
    if (!from.isValid() || !to.isValid() || from > to)
        return lines;
    // Whole calendar days: from the first day's midnight to the midnight after the last; the
    // last day the engine stores (31/12/9999) has no midnight after it, and is taken to its end.
    const QString toEnd = to < LastStoredDay
                              ? QStringLiteral(" AND [Time] < ") + Global::SqlDate(to.addDays(1))
                              : QString();
    // The upper bound is exclusive: for 1 to 3 March the condition is from 1 March up to but not
    // including 4 March, so a payment late in the evening of the 3rd is included.
    const QString days = QStringLiteral("[Time] >= ") + Global::SqlDate(from) + toEnd;
    // In ranges of the keys of the days' rows (core::ReadKeysInRanges: their span and the
    // gaps in it found through the index of times), each a short read of its own, the others'
    // waiting saves let in between them, not the days' rows under one read lock.
    jet::Connection &db = Global::DbConnection();
    jet::Connection::KeysAhead daysAhead{QStringLiteral("Payments"), QStringLiteral("Time"), {}};
    // These bounds must match those in the SQL condition above, including the open end on the last
    // storable day; narrower ones would no longer cover all the rows the condition selects.
    daysAhead.textRanges = {
        {from.toString(QStringLiteral("yyyy-MM-dd")),
         to < LastStoredDay ? to.addDays(1).toString(QStringLiteral("yyyy-MM-dd")) : QString()}};
    core::ReadKeysInRanges(
        db, QStringLiteral("Payments"), QStringLiteral("PaymentID"), days, {daysAhead},
        JournalFirstRange, JournalRangeMs,
        [&](qint64 from, qint64 to) {
            // Remembered so that the count returned below is that of this range alone, not of the
            // whole list so far.
            const qsizetype before = lines.size();
            db.readAhead(
                {jet::Connection::KeysAhead{
                    QStringLiteral("Payments"), QStringLiteral("PaymentID"), {{from, to}}}},
                JournalMostPagesAhead, [&] {
                    // Inside this lambda from and to are PaymentID bounds and hide the dates of
                    // the same names; the dates take part only through the text in days. BETWEEN
                    // includes both ends.
                    auto rs = irecObjectCode::OpenRecordset(
                        QStringLiteral("SELECT PaymentID, [Time], ReceivedFrom FROM "
                                       "Payments WHERE Type = 'P' AND ") +
                        days +
                        QStringLiteral(" AND PaymentID BETWEEN %1 AND %2 ORDER BY "
                                       "PaymentID;")
                            .arg(from)
                            .arg(to));
                    for (; !rs->eof(); rs->moveNext()) {
                        const qint32 id = vb::CLng(rs->value(0));
                        lines.append(
                            {JournalLineText(rs->value(1), receiptTextOf(rs->value(2)), id), id});
                    }
                });
            return int(lines.size() - before);
        },
        false);
    return lines;
}

// The key goes last, in the form "(#1532)", because JournalLinePaymentId reads it back from there;
// a change to this ending has to be made in both.
QString JournalLineText(const QVariant &time, const QString &receivedFrom, qint32 paymentId)
{
    return receiptTextOf(time) + QStringLiteral(" - ") + receivedFrom + QStringLiteral(" (#") +
           QString::number(paymentId) + QLatin1Char(')');
}

qint32 JournalLinePaymentId(const QString &line)
{
    // Anchored to the end of the line, so a payer text that itself contains something like "(#12)"
    // is not taken for the key. A line without the ending gives 0.
    static const QRegularExpression idAtEnd(QStringLiteral("\\(#(\\d+)\\)$"));
    const auto match = idAtEnd.match(line);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString JournalStatusText(int lines)
{
    return QString::number(lines) + QStringLiteral(" payments matching the criteria were found");
}

} // namespace imodMoney
