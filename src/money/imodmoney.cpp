/*
 * Keeps the Payments ledger: it writes charges, hands out receipt numbers, works out what
 * students, families and programs owe, and opens the windows that show payments. A balance is
 * summed from the ledger rows when asked for, as charges less amounts, discounts and discount tax,
 * so a negative result is a credit. Charges go in singly through AddCharge or in bulk through one
 * INSERT, and both take the writer's name from the action under way on the thread, if there is
 * one. Many queries are read by column position, so a changed SELECT list needs its column numbers
 * changed with it.
 */
#include "imodmoney.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/bookingchanges.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/imoddata.h"
#include "core/imodvista.h"
#include "core/ledgerrows.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QSet>
#include <QWidget>
#include <limits>

namespace imodMoney {

// The family parts select the family in WHERE, not in HAVING after grouping the
// whole ledger by family: the same row, without reading every payment of the file.
// They join from the family's students outwards (Classes LEFT JOIN'd last rather than
// RIGHT JOIN'd first): the same rows, but SQLite then starts from the family's index
// instead of pairing every class with every payment of the file.

namespace {

namespace col = PaymentsColumn;

// The part after the semicolon is for negative values: 1234.5 shows as $1,234.50 and -5 as -$5.00.
const QString MoneyFormat = QStringLiteral("$#,###,##0.00;-$#,###,##0.00");

// A sum column: an empty sum is 0.
vb::Currency money(const QVariant &value)
{
    // SQL gives Null, not 0, for a Sum over no values, and the conversion to Currency needs a
    // number.
    return vb::CCur(vb::Nz(value, 0));
}

// Reads one column of the first row, and gives 0 when the query finds no row. The column is a
// parameter because the balance queries place their net differently, at 0, 4 or 5.
vb::Currency first(const QString &sql, int column)
{
    auto rs = irecObjectCode::OpenRecordset(sql);
    return rs->eof() ? vb::Currency() : money(rs->value(column));
}

// The ledger day up to which the balances "as at" a date count: two days before it.
QString cutOff(const QDate &asAt)
{
    // The queries compare with <=, so for the 10th of a month the rows of the 8th still count and
    // those of the 9th and 10th do not.
    return Global::SqlDate(asAt.addDays(-2));
}

// The row of a text box of the array txtField; error 340 when the window has none.
QWidget *field(ui::Form *form, int index)
{
    // The boxes of the array share one object name, so the name finds them all and the index picks
    // one.
    for (QWidget *w : form->findChildren<QWidget *>(QStringLiteral("txtField"))) {
        if (ui::controlIndex(w) == index)
            return w;
    }
    throw vb::Error(340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
}

void setBoxText(QWidget *box, const QString &text)
{
    // Multi-line edits keep their content in the property plainText and single-line ones in text.
    // Asking the meta-object lets one routine fill both kinds.
    const bool multiLine = box->metaObject()->indexOfProperty("plainText") >= 0;
    box->setProperty(multiLine ? "plainText" : "text", text);
}

// Reads the number to hand out and raises it, on the connection, inside the
// caller's transaction.
qint32 takeReceiptNo(jet::Connection &connection)
{
    // The recordset stays open over the whole search, because the raised counter is written back
    // through it at the end.
    jet::Recordset rs(connection, Global::AdaptSql(QStringLiteral("SELECT NextReceiptNo FROM "
                                                                   "CentreInfo;")));
    if (rs.eof())
        throw vb::Error(vb::err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    const QVariant stored = rs.value(0);
    if (stored.isNull())
        throw vb::Error(vb::err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    // The counter is only a starting point: the loop below moves it on to the first number the
    // ledger does not hold.
    qint32 number = vb::CLng(stored);
    // A number typed from a paper receipt book may be one the counter reaches: the counter passes
    // over every number the ledger holds, so that a receipt's rows stay one payment's. The numbers
    // are read a window at a time, one range of the receipts' index: a window does not cross a
    // count of digits, so that its text order is its order as numbers.
    for (;;) {
        // Finds the smallest power of ten above the number: 7 gives 10, 95 gives 100 and 100 gives
        // 1000.
        const qint64 digitsEnd = [&] {
            qint64 end = 10;
            while (end <= number)
                end *= 10;
            return end;
        }();
        // A window holds at most 64 numbers. From 95 it is 95 to 99, cut short by the change to
        // three digits; if all five are used, the next is 100 to 163. A negative number is looked
        // at alone, since the text order of negative numbers is not their order as numbers.
        const qint64 last = number < 0 ? number : std::min<qint64>(number + 63, digitsEnd - 1);
        QSet<qint64> used;
        // ReceiptNo is compared as text, so the bounds are quoted. The range can also bring in
        // longer texts, such as 950 between 95 and 99, which do no harm because the search below
        // never goes past the window's end.
        jet::Recordset held(
            connection, Global::AdaptSql(QStringLiteral("SELECT DISTINCT ReceiptNo FROM Payments "
                                                        "WHERE ReceiptNo >= %1 AND ReceiptNo <= "
                                                        "%2;")
                                             .arg(Global::SqlText(QString::number(number)),
                                                  Global::SqlText(QString::number(last)))));
        for (; !held.eof(); held.moveNext()) {
            const QString text = vb::CStr(held.value(0));
            bool isNumber = false;
            const qint64 n = text.toLongLong(&isNumber);
            // Only a text that is exactly the number's usual spelling counts as using it up. 96A
            // is no number, and one that reads as a number but is spelt otherwise is a different
            // receipt text.
            if (isNumber && QString::number(n) == text)
                used.insert(n);
        }
        held.close();
        // Walks to the first gap: with 95 and 96 used it stops at 97. If the whole window is used
        // it ends one past the window, and the next round starts there.
        qint64 free = number;
        while (free <= last && used.contains(free))
            ++free;
        // The window is worked out in 64 bits and can reach beyond the 32-bit range, so the number
        // found is checked before it is narrowed.
        if (free > std::numeric_limits<qint32>::max())
            throw vb::Error(vb::err::Overflow, QStringLiteral("Overflow"));
        if (free <= last) {
            number = qint32(free);
            break;
        }
        if (last >= std::numeric_limits<qint32>::max())
            throw vb::Error(vb::err::Overflow, QStringLiteral("Overflow"));
        number = qint32(last + 1);
    }
    // The counter must be able to hold the number after this one, so the largest 32-bit value is
    // never handed out; the highest is 2147483646.
    if (number == std::numeric_limits<qint32>::max())
        throw vb::Error(vb::err::Overflow, QStringLiteral("Overflow"));
    // The counter is set past the number found, not past the one stored: stored 95 with 95 and 96
    // used hands out 97 and stores 98.
    rs.setValue(0, number + 1);
    rs.update();
    rs.close();
    return number;
}

// Each thread has its own action name, so work on one thread does not label rows written on
// another. Empty means that no action is named and the writers give their own names.
thread_local QString writingAction;

} // namespace

// Names the action for as long as the object lives and keeps the name it replaces. Actions can
// therefore nest: after an inner one ends, rows are again marked with the outer one. The objects
// must end in the reverse order of their making, on the thread that made them, as local variables
// do.
WritingAction::WritingAction(const QString &action)
    : m_before(writingAction)
{
    writingAction = action;
}

WritingAction::~WritingAction()
{
    writingAction = m_before;
}

// The surrounding action takes precedence over the name the writing routine passes, so rows
// written by shared routines carry the name of what set them off.
QString WrittenByNow(const QString &writersOwn)
{
    return writingAction.isEmpty() ? writersOwn : writingAction;
}

// Discounts count like money received, and so does the tax on them: 100 charged, 60 paid, a
// discount of 10 and its tax of 1 leave 29 owing. Below 0 the payer is in credit.
vb::Currency NetOwing(vb::Currency charges, vb::Currency amounts, vb::Currency discounts,
                      vb::Currency discountTax)
{
    return charges - amounts - discounts - discountTax;
}

// The tax counterpart of NetOwing: 10 of tax charged, 6 collected and 1 on discounts leave 3.
vb::Currency TaxOwing(vb::Currency chargeTax, vb::Currency taxCollected, vb::Currency discountTax)
{
    return chargeTax - taxCollected - discountTax;
}

// Gives the charge that brings a net to zero: a net of 30 is answered by a charge of -30, and a
// credit of -30 by a charge of 30. The tax is worked out from the turned amount and so has the
// same sign.
ChargeAndTax ClearingCharge(vb::Currency net, double rate)
{
    return {-net, Global::TaxAtRate(-net, rate)};
}

// Finds the tax code, rate and revenue account a booking was really charged under, which may
// differ from what its program has now. Code and account are settled separately: a booking whose
// rows agree on the code but name two accounts keeps its own code and takes the program's account.
ChargedUnder BookingChargedUnder(qint32 bookingId, qint32 programId)
{
    // The one value a column holds over the booking's charge rows that name one; none when
    // they name none or several.
    const auto onlyOne = [bookingId](const QString &column) -> std::optional<QString> {
        // The column name is put into the SQL as it is, so it must come from this code and not
        // from input. DISTINCT folds equal values: rows with T1, T1 and a blank give one row, T1,
        // while T1 and T2 give two.
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT DISTINCT ") + column +
            QStringLiteral(" FROM Payments WHERE BookingID = ") + Global::SqlNumber(bookingId) +
            QStringLiteral(" AND ChargeFor IN (") + Global::SqlText(ledgerRow::For::Enrolment) +
            QStringLiteral(", ") + Global::SqlText(ledgerRow::For::Session) + QStringLiteral(", ") +
            Global::SqlText(ledgerRow::For::Instalment) + QStringLiteral(") AND Nz(") + column +
            QStringLiteral(", '') <> '';"));
        if (rs->eof())
            return std::nullopt;
        const QString value = vb::CStr(vb::Nz(rs->value(0)));
        // A second row means the charges disagree, and then none of their values is preferred.
        rs->moveNext();
        if (!rs->eof())
            return std::nullopt;
        return value;
    };
    ChargedUnder under;
    // The rate always follows the code: the rate of the booking's own code, or the program's rate
    // with the program's code, never a mix.
    if (const auto code = onlyOne(QStringLiteral("TaxCode"))) {
        under.taxCode = *code;
        under.rate = Global::GetTaxRate(*code);
    } else {
        under.taxCode = imodPrograms::GetProgramTaxCode(programId);
        under.rate = imodPrograms::GetProgramGstRate(programId);
    }
    const auto account = onlyOne(QStringLiteral("RevenueAccount"));
    under.account = account ? *account : imodPrograms::GetProgramRevenueAccount(programId);
    return under;
}

// Appends one charge row dated now. A failure is not thrown but told to the user and returned as
// false, so a caller inside a transaction must test the result and leave without committing.
bool AddCharge(const QString &rowType, vb::Currency chargeAmount, vb::Currency chargeTax,
               const QString &revenueAccount, qint32 bookingId, qint32 studentId,
               qint32 attendanceId, const QString &taxCode, const QString &notes,
               const QString &chargeFor, const QString &writtenBy, qint32 chargeDateId)
{
    Q_UNUSED(rowType); // every row written here is a charge
    std::unique_ptr<jet::Recordset> rs;
    try {
        // The recordset serves only to append through. It must select every column in table order,
        // because the values below are set by column number.
        rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT Payments.* FROM Payments WHERE PaymentID = 0;"));
        rs->addNew();
        // The payment and discount columns are written as 0 and not left Null. The balance queries
        // subtract four sums, and one Null sum makes the whole net Null, which is then read as 0:
        // a student with charges only would seem to owe nothing.
        const QVariant zero = QVariant::fromValue(vb::Currency());
        rs->setValue(col::BookingID, bookingId);
        rs->setValue(col::Time, vb::Now());
        rs->setValue(col::Amount, zero);
        rs->setValue(col::Method, QString());
        rs->setValue(col::ReceivedFrom, imodEnrolments::GetBookingStudentName(bookingId));
        rs->setValue(col::AuthorisedBy, QStringLiteral("Ovix"));
        rs->setValue(col::Date, vb::Date());
        rs->setValue(col::Banked, 0);
        rs->setValue(col::Type, PaymentRowType::Charge);
        rs->setValue(col::Notes, notes);
        rs->setValue(col::ReceiptNo, ReceiptNoMarker::Charge);
        rs->setValue(col::DiscountAmount, zero);
        rs->setValue(col::RevenueAccount, revenueAccount);
        rs->setValue(col::GSTCollected, zero);
        rs->setValue(col::RevenueAmount, zero);
        rs->setValue(col::DepositAccount, QString());
        rs->setValue(col::DiscountGST, zero);
        // Without a code the centre's default tax code is stored. The tax amount is not worked out
        // again for it; it stays the one passed in.
        rs->setValue(col::TaxCode, taxCode.isEmpty()
                                       ? vb::Nz(Global::CentreSettings().Settings(
                                             int(CentreSettingIds::DefaultTaxCode)))
                                       : QVariant(taxCode));
        rs->setValue(col::SID, studentId);
        rs->setValue(col::AttendanceID, attendanceId);
        rs->setValue(col::ChargeAmount, QVariant::fromValue(chargeAmount));
        rs->setValue(col::ChargeGST, QVariant::fromValue(chargeTax));
        // The mark is set only for a charge on no booking whose notes are exactly the passport fee
        // text. GetPassportFeeTotals finds the fee by this mark, so other notes would keep the
        // charge out of its result.
        rs->setValue(col::PassportFee, bookingId == 0 && notes == PassportFeeNotes ? 1 : 0);
        rs->setValue(col::SessionNo, 0);
        rs->setValue(col::ChargeFor, chargeFor);
        rs->setValue(col::WrittenBy, WrittenByNow(writtenBy));
        // With 0 or less the column is left unset, so the row points to no charge date.
        if (chargeDateId > 0)
            rs->setValue(col::ChargeDateID, chargeDateId);
        rs->update();
        rs->close();
        return true;
    } catch (...) {
        // The error is taken down before the pending row is dropped, and a failure of cancelUpdate
        // is swallowed, so that the user is told the first cause. When opening the recordset
        // failed there is nothing to cancel.
        const core::ErrorInfo e = core::currentError();
        if (rs && rs->isOpen()) {
            try {
                rs->cancelUpdate();
            } catch (...) {
            }
        }
        // The caller's transaction is undone first: the box never holds the write lock.
        Global::TellAfterTransaction(QStringLiteral("%1 (#%2)").arg(e.description).arg(e.number),
                                     ui::vbExclamation, QStringLiteral("Error in Adding Charge"));
        return false;
    }
}

// For the case where every booking is charged the same: the two amounts become SQL literals and
// the general form below does the work.
qint64 AddBookingCharges(vb::Currency chargeAmount, vb::Currency chargeTax,
                         const QString &revenueAccount, const QString &taxCode,
                         const QString &from, const QString &where, const QString &orderBy,
                         const QString &chargeFor, const QString &writtenBy,
                         const QString &attendanceId)
{
    return AddBookingChargesOf(Global::SqlNumber(chargeAmount), Global::SqlNumber(chargeTax),
                               revenueAccount, taxCode, from, where, orderBy, chargeFor,
                               writtenBy, attendanceId);
}

// Charges all bookings a query selects in one statement and returns what the statement's execution
// reports. The amounts, attendanceId, from, where and orderBy are pieces of SQL put in unquoted,
// so they may be expressions over the selected rows, and values inside them must already be
// quoted. The from part must provide an alias B with BookingID and StudentID. Unlike in AddCharge,
// errors reach the caller.
qint64 AddBookingChargesOf(const QString &chargeAmount, const QString &chargeTax,
                           const QString &revenueAccount, const QString &taxCode,
                           const QString &from, const QString &where, const QString &orderBy,
                           const QString &chargeFor, const QString &writtenBy,
                           const QString &attendanceId)
{
    using Global::SqlDate;
    using Global::SqlNumber;
    using Global::SqlText;
    const QString zero = SqlNumber(vb::Currency());
    const QVariant tax =
        taxCode.isEmpty()
            ? vb::Nz(Global::CentreSettings().Settings(int(CentreSettingIds::DefaultTaxCode)))
            : QVariant(taxCode);
    // The SELECT list matches the column list by position alone, so a column added to one needs
    // its value at the same place in the other. The time and date are literals made once, which
    // gives all rows of a run the same moment. The fixed values follow AddCharge, including the
    // zeros that keep the sums from being Null.
    const QString sql =
        QStringLiteral("INSERT INTO Payments (BookingID, [Time], Amount, Method, ReceivedFrom, "
                       "AuthorisedBy, [Date], Banked, Type, Notes, ReceiptNo, DiscountAmount, "
                       "RevenueAccount, GSTCollected, RevenueAmount, DepositAccount, DiscountGST, "
                       "TaxCode, SID, AttendanceID, ChargeAmount, ChargeGST, PassportFee, "
                       "SessionNo, ChargeFor, WrittenBy) SELECT B.BookingID, ") +
        SqlDate(vb::Now()) + QStringLiteral(", ") + zero +
        QStringLiteral(", '', Nz((SELECT S.[First Name] & ' ' & S.[Last Name] FROM Students AS S "
                       "WHERE S.StudentID = B.StudentID), ''), 'Ovix', ") +
        SqlDate(vb::Date()) + QStringLiteral(", 0, ") + SqlText(PaymentRowType::Charge) +
        QStringLiteral(", '', ") + SqlText(ReceiptNoMarker::Charge) + QStringLiteral(", ") + zero +
        QStringLiteral(", ") + SqlText(revenueAccount) + QStringLiteral(", ") + zero +
        QStringLiteral(", ") + zero + QStringLiteral(", '', ") + zero + QStringLiteral(", ") +
        Global::SqlValue(tax) + QStringLiteral(", Nz(B.StudentID, 0), ") + attendanceId +
        QStringLiteral(", ") + chargeAmount + QStringLiteral(", ") + chargeTax +
        QStringLiteral(", 0, 0, ") + SqlText(chargeFor) + QStringLiteral(", ") +
        SqlText(WrittenByNow(writtenBy)) + QStringLiteral(" FROM ") + from +
        QStringLiteral(" WHERE ") +
        where + QStringLiteral(" ORDER BY ") + orderBy + QLatin1Char(';');
    return Global::DbConnection().execute(Global::AdaptSql(sql));
}

// Adds to the amounts the row holds and does not replace them: a charge of 50 with an amount of
// -20 becomes 30. A payment number that finds no row changes nothing.
void SetChargeAmount(qint32 paymentId, vb::Currency amount, vb::Currency tax)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral(
            "SELECT PaymentID, ChargeAmount, ChargeGST FROM Payments WHERE PaymentID = %1;")
            .arg(Global::SqlNumber(paymentId)));
    if (!rs->eof()) {
        rs->setValue(1, QVariant::fromValue(money(rs->value(1)) + amount));
        // With no tax to add the column is left alone, so a Null in it stays Null.
        if (tax != vb::Currency())
            rs->setValue(2, QVariant::fromValue(money(rs->value(2)) + tax));
        rs->update();
    }
    rs->close();
}

void DeletePaymentRow(qint32 paymentId)
{
    imodData::ExecSQL(QStringLiteral("DELETE FROM Payments WHERE PaymentID = %1;")
                          .arg(Global::SqlNumber(paymentId)),
                      false);
}

// Turns the credit a student holds on bookings into charges, so that each such booking comes to
// zero or, with a limit, nearer to it. The limit is a copy that is used up along the way. Either
// all the charges are committed or, when one fails, none.
bool CollectStudentCredit(qint32 studentId, std::optional<vb::Currency> upTo)
{
    QList<qint32> credited;
    Global::DbTransaction transaction;
    // One row per booking, in booking order, so a limit is spent on the lowest booking numbers
    // first. Only rows under the student's own SID count, which matters for booking 0.
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral(
            "SELECT Sum(Payments.ChargeAmount) AS SumOfChargeAmount, "
            "Sum(Payments.Amount) AS SumOfAmount, Sum(Payments.DiscountAmount) AS "
            "SumOfDiscountAmount, Sum(Payments.DiscountGST) AS SumOfDiscountGST, "
            "([SumOfChargeAmount]-[SumOfAmount]-[SumOfDiscountAmount]-[SumOfDiscountGST])"
            " AS Net, Payments.BookingID  FROM Payments WHERE (Payments.SID =%1) GROUP "
            "BY Payments.BookingID ORDER BY Payments.BookingID;")
            .arg(Global::SqlNumber(studentId)));
    for (; !rs->eof(); rs->moveNext()) {
        // A booking that is settled or still owes has no credit to collect; only a net below 0
        // goes on.
        const vb::Currency net = money(rs->value(4));
        if (net >= vb::Currency())
            continue;
        // With a limit, no more than what is left of it: the rest stays where it is held.
        if (upTo && *upTo <= vb::Currency())
            break;
        // With a limit of 40 and nets of -30 and -50, the first booking is charged 30 and the
        // second the remaining 10, which leaves it at -40. The next booking in credit then ends
        // the loop.
        const vb::Currency credit = upTo ? std::min(-net, *upTo) : -net;
        if (upTo)
            *upTo -= credit;
        const qint32 bookingId = vb::CLng(vb::Nz(rs->value(5), 0));
        const qint32 classId = imodEnrolments::GetBookingClassID(bookingId);
        const qint32 programId = imodClasses::GetClassProgramId(classId);
        credited << classId;
        // Collected under what the booking was charged; booking 0 is charged nothing and is
        // shared by every student, so its credit goes under the program's (none) as before.
        ChargedUnder under;
        if (bookingId != 0) {
            under = BookingChargedUnder(bookingId, programId);
        } else {
            under.rate = imodPrograms::GetProgramGstRate(programId);
            under.account = imodPrograms::GetProgramRevenueAccount(programId);
            under.taxCode = imodPrograms::GetProgramTaxCode(programId);
        }
        // The student's own rows: a credit on booking 0 (a fee paid beyond its charge)
        // belongs to no booking's student but to this one.
        if (!AddCharge(PaymentRowType::Charge, credit, Global::TaxAtRate(credit, under.rate),
                       under.account, bookingId, studentId, 0, under.taxCode, QString(),
                       ledgerRow::For::CreditCollected, ledgerRow::By::Credit))
            return false;
    }
    rs->close();
    transaction.commit();
    // The change is told only after the commit, so that those who listen read the new rows, and
    // hear nothing of charges that were undone.
    for (const qint32 classId : credited)
        core::BookingChanges::tell(classId, studentId);
    return true;
}

// Takes the number on the program's usual connection. Reading and raising the counter happen in
// one transaction, so the number is not returned before the raised counter is committed.
qint32 TakeNextReceiptNo()
{
    Global::DbTransaction transaction;
    const qint32 number = takeReceiptNo(Global::DbConnection());
    transaction.commit();
    return number;
}

// The same on a connection the caller chooses, with its own begin, commit and rollback because the
// transaction object is not used here.
qint32 TakeNextReceiptNo(jet::Connection &connection)
{
    connection.beginTrans();
    try {
        const qint32 number = takeReceiptNo(connection);
        connection.commitTrans();
        return number;
    } catch (...) {
        // A failing rollback is swallowed so that the throw below passes on the error that stopped
        // the numbering, not the one from cleaning up.
        try {
            connection.rollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

// Counts discounts and their tax as paid, as NetOwing does: 80 received with a discount of 10 and
// its tax of 1 gives 91. Charges are not looked at.
vb::Currency GetPaidForBooking(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Sum([Amount]), Sum([DiscountAmount]), Sum([DiscountGST]) FROM "
                       "Payments WHERE BookingID = %1;")
            .arg(Global::SqlNumber(bookingId)));
    vb::Currency total;
    if (!rs->eof()) {
        for (int c = 0; c < 3; ++c)
            total += money(rs->value(c));
    }
    rs->close();
    return total;
}

// Gives what is still owing on the passport fee and not the sum charged. The student's rows marked
// PassportFee = 1 are summed, payments as well as charges, so a payment row without the mark does
// not lower the result. With no such rows the sums are Null and count as 0.
vb::Currency GetPassportFeeTotals(qint32 studentId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Sum(ChargeAmount) AS SumOfCharges, Sum(Amount) As PaymentAmount, "
                       "Sum(DiscountAmount) As SumOfDiscount, Sum(DiscountGST) As "
                       "SumOfDiscountGST FROM Payments WHERE ((SID=%1) AND (PassportFee=1));")
            .arg(Global::SqlNumber(studentId)));
    if (rs->eof())
        return {};
    return NetOwing(money(rs->value(0)), money(rs->value(1)), money(rs->value(2)),
                    money(rs->value(3)));
}

// The account's own rows are found by SID and, when family is set, the rows of students whose
// Family is this number are added.
vb::Currency GetBalanceAsAt(qint32 accountId, const QDate &asAt, bool family)
{
    const QString id = Global::SqlNumber(accountId);
    // The net is column 5 here because SID leads the list; in the family query below, Family comes
    // last and the net is column 4.
    vb::Currency result = first(
        QStringLiteral("SELECT Payments.SID, Sum(Payments.ChargeAmount) AS SumOfChargeAmount, "
                       "Sum(Payments.Amount) AS SumOfAmount, "
                       "Sum(Payments.DiscountAmount) AS SumOfDiscountAmount, "
                       "Sum(Payments.DiscountGST) AS SumOfDiscountGST, "
                       "([SumOfChargeAmount]-[SumOfAmount]-[SumOfDiscountAmount]-["
                       "SumOfDiscountGST]) AS Net FROM Payments "
                       "WHERE (((Payments.Date)<=%1)) AND ((Payments.SID) = %2) GROUP BY "
                       "Payments.SID;")
            .arg(cutOff(asAt), id),
        5);
    if (family) {
        result += first(
            QStringLiteral(
                "SELECT Sum(Payments.ChargeAmount) AS SumOfChargeAmount, "
                "Sum(Payments.Amount) AS SumOfAmount, "
                "Sum(Payments.DiscountAmount) AS SumOfDiscountAmount, "
                "Sum(Payments.DiscountGST) AS SumOfDiscountGST, "
                "([SumOfChargeAmount]-[SumOfAmount]-[SumOfDiscountAmount]-[SumOfDiscountGST]) "
                "AS Net, Students.Family FROM Students INNER JOIN Payments "
                "ON Students.StudentID = Payments.SID WHERE (((Payments.Date)<=%1)) "
                "AND ((Students.Family) = %2) GROUP BY Students.Family;")
                .arg(cutOff(asAt), id),
            4);
    }
    return result;
}

// With "=" gives the balance on one program and with "<>" that on all others, for the account and
// its family together. Rows that lead to no class have a Null ProgramID, for which neither
// comparison is true, so they count in neither result.
vb::Currency GetProgramBalance(qint32 accountId, qint32 programId, const QString &comparison)
{
    // The operator becomes part of the SQL text, so nothing but these two is let through.
    if (comparison != QLatin1String("=") && comparison != QLatin1String("<>"))
        throw vb::Error(vb::err::InvalidProcedureCall,
                        QStringLiteral("Invalid procedure call or argument"));
    const QString id = Global::SqlNumber(accountId);
    const QString program = comparison + Global::SqlNumber(programId);
    vb::Currency result;
    {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral(
                "SELECT Payments.SID, Sum(Payments.ChargeAmount) AS SumOfChargeAmount, "
                "Sum(Payments.Amount) AS SumOfAmount, "
                "Sum(Payments.DiscountAmount) AS SumOfDiscountAmount, "
                "Sum(Payments.DiscountGST) AS SumOfDiscountGST, "
                "([SumOfChargeAmount]-[SumOfAmount]-[SumOfDiscountAmount]-[SumOfDiscountGST]) "
                "AS Net, Classes.ProgramID "
                "FROM (Payments LEFT JOIN Bookings ON Payments.BookingID = Bookings.BookingID) "
                "LEFT JOIN Classes ON Bookings.ClassID = Classes.ClassID "
                "WHERE (((Payments.SID)=%1)) GROUP BY Payments.SID, Classes.ProgramID "
                "HAVING (((Classes.ProgramID)%2));")
                .arg(id, program));
        // Grouping by program gives one row for "=" but one for each other program with "<>", so
        // all rows are added up. The family query groups by family alone and needs only its first
        // row.
        for (; !rs->eof(); rs->moveNext())
            result += money(rs->value(5));
        rs->close();
    }
    result += first(
        QStringLiteral(
            "SELECT Sum(Payments.ChargeAmount) AS SumOfChargeAmount, "
            "Sum(Payments.Amount) AS SumOfAmount, "
            "Sum(Payments.DiscountAmount) AS SumOfDiscountAmount, "
            "Sum(Payments.DiscountGST) AS SumOfDiscountGST, "
            "([SumOfChargeAmount]-[SumOfAmount]-[SumOfDiscountAmount]-[SumOfDiscountGST]) AS "
            "Net, Students.Family FROM ((Students INNER JOIN Payments ON Students.StudentID = "
            "Payments.SID) LEFT JOIN Bookings ON Payments.BookingID = Bookings.BookingID) "
            "LEFT JOIN Classes ON Bookings.ClassID = Classes.ClassID "
            "WHERE (((Classes.ProgramID)%2)) AND ((Students.Family)=%1) GROUP BY Students.Family;")
            .arg(id, program),
        4);
    return result;
}

// The balance over all dates. The outer joins keep payments that belong to no booking or class, so
// amounts on booking 0 are included here although GetProgramBalance leaves them out.
vb::Currency GetTotalBalance(qint32 accountId, bool family)
{
    const QString id = Global::SqlNumber(accountId);
    vb::Currency result = first(
        QStringLiteral(
            "SELECT Payments.SID, Sum(Payments.ChargeAmount) AS SumOfChargeAmount, "
            "Sum(Payments.Amount) AS SumOfAmount, Sum(Payments.DiscountAmount) AS "
            "SumOfDiscountAmount, Sum(Payments.DiscountGST) AS SumOfDiscountGST, "
            "([SumOfChargeAmount]-[SumOfAmount]-[SumOfDiscountAmount]-[SumOfDiscountGST]) AS Net "
            "FROM (Payments LEFT JOIN Bookings ON Payments.BookingID = Bookings.BookingID) "
            "LEFT JOIN Classes ON Bookings.ClassID = Classes.ClassID "
            "WHERE (((Payments.SID)=%1)) GROUP BY Payments.SID;")
            .arg(id),
        5);
    if (family) {
        result += first(
            QStringLiteral(
                "SELECT Sum(Payments.ChargeAmount) AS SumOfChargeAmount, "
                "Sum(Payments.Amount) AS SumOfAmount, "
                "Sum(Payments.DiscountAmount) AS SumOfDiscountAmount, "
                "Sum(Payments.DiscountGST) AS SumOfDiscountGST, "
                "([SumOfChargeAmount]-[SumOfAmount]-[SumOfDiscountAmount]-[SumOfDiscountGST]) "
                "AS Net, Students.Family FROM ((Students INNER JOIN Payments ON "
                "Students.StudentID = Payments.SID) LEFT JOIN Bookings ON Payments.BookingID = "
                "Bookings.BookingID) LEFT JOIN Classes ON Bookings.ClassID = Classes.ClassID "
                "WHERE ((Students.Family)=%1) GROUP BY Students.Family;")
                .arg(id),
            4);
    }
    return result;
}

namespace {

// The tax owing of accounts' own rows (by SID) and of their members' rows (by Family) up
// to the cut-off %1, the accounts given by the condition %2 ("= 12", "IN (12, 15)"): the
// account in column 0, the net in column 4.
const QString OwnTaxOwing = QStringLiteral(
    "SELECT Payments.SID, Sum(Payments.ChargeGST) AS SumOfChargeGST, "
    "Sum(Payments.GSTCollected) AS SumOfGSTCollected, "
    "Sum(Payments.DiscountGST) AS SumOfDiscountGST, "
    "[SumOfChargeGST]-[SumOfGSTCollected]-[SumOfDiscountGST] AS Net FROM "
    "Payments WHERE (((Payments.Date)<=%1)) AND ((Payments.SID) %2) "
    "GROUP BY Payments.SID;");
// Has the same two placeholders and column order as the query above, so callers can run either and
// read the results alike. The inner join drops payments whose SID matches no student.
const QString MembersTaxOwing = QStringLiteral(
    "SELECT Students.Family, Sum(Payments.ChargeGST) AS SumOfChargeGST, "
    "Sum(Payments.GSTCollected) AS SumOfGSTCollected, "
    "Sum(Payments.DiscountGST) AS SumOfDiscountGST, "
    "[SumOfChargeGST]-[SumOfGSTCollected]-[SumOfDiscountGST] AS Net "
    "FROM Students INNER JOIN Payments ON "
    "Students.StudentID = Payments.SID WHERE (((Payments.Date)<=%1)) AND "
    "((Students.Family) %2) GROUP BY Students.Family;");

} // namespace

// The condition is written with its operator because the queries are shared with
// GetGstOwingAsAtOfHolders, which puts an IN list in the same place.
vb::Currency GetGstOwingAsAt(qint32 accountId, const QDate &asAt, bool family)
{
    const QString id = QStringLiteral("= ") + Global::SqlNumber(accountId);
    vb::Currency result = first(OwnTaxOwing.arg(cutOff(asAt), id), 4);
    if (family)
        result += first(MembersTaxOwing.arg(cutOff(asAt), id), 4);
    return result;
}

// Builds the text by which the payer is picked, in the form Last, First (SID#12). The query gives
// a row per booking, but the name is the same in all of them, so the first is enough. A student
// without a booking in a class opens no window.
void ShowPaymentsForStudent(qint32 studentId)
{
    QString pick;
    {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral(
                "SELECT Bookings.BookingID, Students.StudentID, Students.[First Name], "
                "Students.[Last Name], Classes.Description, Classes.Day, Classes.Time, "
                "Classes.ProgramID, Bookings.Owing, Bookings.Status FROM (Students INNER JOIN "
                "Bookings ON Students.StudentID = Bookings.StudentID) INNER JOIN Classes ON "
                "Bookings.ClassID = Classes.ClassID WHERE Students.StudentID = %1;")
                .arg(Global::SqlNumber(studentId)));
        if (rs->eof())
            return;
        pick = vb::CStr(vb::Nz(rs->value(3))) + QStringLiteral(", ") +
               vb::CStr(vb::Nz(rs->value(2))) + QStringLiteral(" (SID#") +
               vb::CStr(vb::Nz(rs->value(1))) + QLatin1Char(')');
        rs->close();
    }
    ShowPaymentsForPayer(pick);
}

void ShowPaymentsForPayer(const QString &pick)
{
    // Each step goes on when the one before failed.
    ui::Form *payments = nullptr;
    try {
        // The pointer is set before the window is shown, so a failure in showing still lets the
        // steps below fill it. Only a window that could not be loaded ends the routine.
        payments = ui::LoadWindowByName(QStringLiteral("frmPayments"));
        if (payments)
            payments->showForm();
    } catch (...) {
    }
    if (!payments)
        return;
    QWidget *cbo = payments->findChild<QWidget *>(QStringLiteral("cbo"));
    try {
        if (cbo)
            core::setListText(cbo, pick);
    } catch (...) {
    }
    imodVista::SafeSetFocus(cbo);
    try {
        // The call goes by name, so this code needs no knowledge of the window's class; the pick
        // is passed as it was put into the list box.
        ui::callByName(payments, QStringLiteral("AddToList"), {pick});
    } catch (...) {
    }
}

// Fills the receipt window from one ledger row. The number of a column is also the index of its
// text box, so the window's boxes must be numbered like the columns of Payments. An unknown
// payment opens nothing.
void ShowReceiptSummary(qint32 paymentId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Payments.* FROM Payments WHERE PaymentID=%1;")
            .arg(Global::SqlNumber(paymentId)));
    if (rs->eof())
        return;
    ui::Form *summary = ui::LoadWindowByName(QStringLiteral("frmReceiptSummary"));
    if (!summary)
        return;
    summary->showForm();

    const auto text = [&rs](int column) {
        const QVariant v = rs->value(column);
        return v.isNull() ? QString() : vb::CStr(v);
    };
    // A Null amount leaves its box blank, while the discount boxes further down go through money()
    // and show $0.00.
    const auto amount = [&rs](int column) {
        const QVariant v = rs->value(column);
        return v.isNull() ? QString() : vb::Format(v, MoneyFormat);
    };
    const auto formatted = [](vb::Currency value) {
        return vb::Format(QVariant::fromValue(value), MoneyFormat);
    };

    // In the order the boxes have always been filled: a failing box leaves the rest.
    static const struct
    {
        int column;
        bool isAmount;
    } boxes[] = {{col::PaymentID, false},    {col::BookingID, false},     {col::Time, false},
                 {col::Amount, true},        {col::Method, false},        {col::ReceivedFrom, false},
                 {col::AuthorisedBy, false}, {col::Banked, false},        {col::Notes, false},
                 {col::ReceiptNo, false},    {col::RevenueAccount, false}, {col::GSTCollected, true},
                 {col::RevenueAmount, true}, {col::DepositAccount, false}};
    // A box the window lacks throws error 340 here, so the boxes after it stay unfilled and the
    // window is not raised.
    for (const auto &box : boxes)
        setBoxText(field(summary, box.column),
                   box.isAmount ? amount(box.column) : text(box.column));
    const vb::Currency discount = money(rs->value(col::DiscountAmount));
    const vb::Currency discountTax = money(rs->value(col::DiscountGST));
    setBoxText(field(summary, col::DiscountAmount), formatted(discount));
    setBoxText(field(summary, col::DiscountGST), formatted(discountTax));
    QWidget *net = summary->findChild<QWidget *>(QStringLiteral("txtDiscNet"));
    if (!net)
        throw vb::Error(vb::err::ObjectDoesNotSupport,
                        QStringLiteral("The receipt summary has no box txtDiscNet."));
    // The net is the discount with its tax: 10 and 1 show as $11.00.
    setBoxText(net, formatted(discount + discountTax));

    summary->frame()->raise();
    summary->activateWindow();
    rs->close();
}

namespace {

// The rows of a booking of a class of a program, none of the listed ones.
QString outsidePrograms(const QList<qint32> &programIds)
{
    // Null NOT IN a list is Null and selects nothing, so the second condition states openly that
    // payments without a class are left out. An empty list would make no valid condition, which is
    // why the callers refuse one.
    return QStringLiteral("((Classes.ProgramID) NOT IN (") + Global::SqlNumberList(programIds) +
           QStringLiteral(")) AND ((Classes.ProgramID) IS NOT NULL)");
}

} // namespace

vb::Currency GetBalanceOutsidePrograms(qint32 accountId, const QList<qint32> &programIds)
{
    if (programIds.isEmpty())
        throw vb::Error(vb::err::InvalidProcedureCall,
                        QStringLiteral("Invalid procedure call or argument"));
    const QString outside = outsidePrograms(programIds);
    const QString id = Global::SqlNumber(accountId);
    // One query covers the account and its members, so a payment is counted once even when the
    // account's own student record names itself as family. Without grouping there is one row, with
    // the net in column 0; it is Null, and so 0, when nothing matches.
    return first(QStringLiteral(
                     "SELECT Sum(Payments.ChargeAmount) - Sum(Payments.Amount) - "
                     "Sum(Payments.DiscountAmount) - Sum(Payments.DiscountGST) AS Net "
                     "FROM (Payments LEFT JOIN Bookings ON Payments.BookingID = "
                     "Bookings.BookingID) LEFT JOIN Classes ON Bookings.ClassID = "
                     "Classes.ClassID WHERE (Payments.SID = %1 OR Payments.SID IN (SELECT "
                     "StudentID FROM Students WHERE Family = %1)) AND %2;")
                     .arg(id, outside),
                 0);
}

QHash<qint32, vb::Currency> GetGstOwingAsAtOfHolders(const QList<qint32> &holderIds,
                                                     const QDate &asAt)
{
    // Holders without ledger rows get no entry, so a reader must take a missing one as 0.
    QHash<qint32, vb::Currency> result;
    if (holderIds.isEmpty())
        return result;
    const QString ids = QStringLiteral("IN (") + Global::SqlNumberList(holderIds) + QLatin1Char(')');
    // The holder's own rows, then its members' rows: as GetGstOwingAsAt adds them.
    for (const QString &sql : {OwnTaxOwing, MembersTaxOwing}) {
        auto rs = irecObjectCode::OpenRecordset(sql.arg(cutOff(asAt), ids));
        // Both queries add into the same entry, which starts at zero when it is first touched.
        for (; !rs->eof(); rs->moveNext())
            result[vb::CLng(rs->value(0))] += money(rs->value(4));
    }
    return result;
}

// GetBalanceOutsidePrograms for many holders in two queries instead of one for each. An empty
// program list is an error even when there are no holders; an empty holder list gives an empty
// result, since IN needs at least one number.
QHash<qint32, vb::Currency> GetBalancesOutsidePrograms(const QList<qint32> &holderIds,
                                                       const QList<qint32> &programIds)
{
    if (programIds.isEmpty())
        throw vb::Error(vb::err::InvalidProcedureCall,
                        QStringLiteral("Invalid procedure call or argument"));
    QHash<qint32, vb::Currency> result;
    if (holderIds.isEmpty())
        return result;
    const QString outside = outsidePrograms(programIds);
    const QString ids = Global::SqlNumberList(holderIds);
    // Each column's sum over the holder's and its members' rows, Null while none has a
    // value; the net is worked out of the four as GetBalanceOutsidePrograms does.
    QHash<qint32, std::array<std::optional<vb::Currency>, 4>> sums;
    const QString columns = QStringLiteral(
        "Sum(Payments.ChargeAmount), Sum(Payments.Amount), Sum(Payments.DiscountAmount), "
        "Sum(Payments.DiscountGST) ");
    const QString from = QStringLiteral(
        "FROM ((Payments LEFT JOIN Bookings ON Payments.BookingID = Bookings.BookingID) "
        "LEFT JOIN Classes ON Bookings.ClassID = Classes.ClassID) ");
    const QString own = QStringLiteral("SELECT Payments.SID, ") + columns + from +
                        QStringLiteral("WHERE Payments.SID IN (%1) AND %2 GROUP BY Payments.SID;");
    // Students who are their own family are left out, because the first query has already counted
    // their rows. Holder 12 with Family 12 would otherwise count twice.
    const QString family =
        QStringLiteral("SELECT Students.Family, ") + columns + from +
        QStringLiteral("INNER JOIN Students ON Payments.SID = Students.StudentID WHERE "
                       "Students.Family IN (%1) AND Students.StudentID <> Students.Family AND "
                       "%2 GROUP BY Students.Family;");
    for (const QString &sql : {own, family}) {
        auto rs = irecObjectCode::OpenRecordset(sql.arg(ids, outside));
        for (; !rs->eof(); rs->moveNext()) {
            auto &holder = sums[vb::CLng(rs->value(0))];
            for (int c = 0; c < 4; ++c) {
                const QVariant value = rs->value(c + 1);
                // Nulls are skipped, so a column stays without a value until one of the two
                // queries brings one. The sums of both must be joined before the net is formed: a
                // Null in the holder's own rows can be made up for by a member's.
                if (!value.isNull())
                    holder[c] = holder[c].value_or(vb::Currency()) + vb::CCur(value);
            }
        }
    }
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        const auto &s = it.value();
        // In SQL one Null sum makes the net Null, which the single form reads as 0. Here such a
        // holder gets no entry, to be read as 0 in the same way.
        if (s[0] && s[1] && s[2] && s[3])
            result[it.key()] = NetOwing(*s[0], *s[1], *s[2], *s[3]);
    }
    return result;
}

} // namespace imodMoney
