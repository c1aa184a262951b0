/*
 * Keeps the dated instalments of a program's payment plan in ChargeDate and posts each due one to
 * the program's bookings, one group per transaction. ListDueCharges gives the keys to pass to
 * ChargeDuePlanRow, which reads the row afresh for each group and so does not depend on the listed
 * copy. Progress lives in three places: Run on the row, a PlanCharging row while only some groups
 * are committed, and the ChargeDateID on the payments, which decides who is still to be charged.
 * Saving and deleting check the first two inside their own transaction. An early return leaves its
 * transaction uncommitted, so nothing of that step is kept.
 */
#include "paymentplan.h"
#include "core/ledgerrows.h"

#include "core/bookingchanges.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "imodenrolments.h"
#include "money/imodmoney.h"
#include "platform/jet/connection.h"
#include "platform/jet/groupsizes.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "timetable/programs.h"

namespace imodEnrolments {

namespace {

QString planRowSql(qint32 chargeDateId)
{
    return QStringLiteral("SELECT ChargeDate.* FROM ChargeDate WHERE ChargeDateID = ") +
           Global::SqlNumber(chargeDateId) + QLatin1Char(';');
}

// Builds the row from ChargeDate alone. The begun flag stays false here, because it comes from
// PlanCharging and is filled in by ReadPaymentPlan; rows from ListDueCharges and the row in a
// PlanCharge therefore do not show it.
PlanRow readRow(jet::Recordset &rs)
{
    PlanRow row;
    row.chargeDateId = vb::CLng(rs.value(QStringLiteral("ChargeDateID")));
    row.programId = vb::CLng(vb::Nz(rs.value(QStringLiteral("ProgramID")), 0));
    // A Null date leaves row.date invalid instead of failing; ChargeDuePlanRow answers NotDue for
    // such a row.
    const QVariant date = rs.value(QStringLiteral("Date"));
    if (!date.isNull())
        row.date = vb::CDate(date).date();
    row.amount = vb::CCur(vb::Nz(rs.value(QStringLiteral("Amount")), 0));
    row.run = vb::CLng(vb::Nz(rs.value(QStringLiteral("Run")), 0)) == 1;
    return row;
}

// The row's Run flag read inside the caller's transaction; a missing row fails
// (no current record).
bool hasRun(jet::Recordset &rs)
{
    return vb::CLng(vb::Nz(rs.value(QStringLiteral("Run")), 0)) != 0;
}

// The last booking charged of a row being charged (its PlanCharging row); 0 when none is.
qint32 chargedUpTo(qint32 chargeDateId)
{
    jet::Recordset rs(Global::DbConnection(),
                      Global::AdaptSql(QStringLiteral("SELECT BookingID FROM PlanCharging WHERE "
                                                      "ChargeDateID = ") +
                                       Global::SqlNumber(chargeDateId) + QLatin1Char(';')));
    return rs.eof() ? 0 : vb::CLng(vb::Nz(rs.value(0), 0));
}

// A row that has run, or whose charging has begun, is no longer changed.
bool hasBegun(jet::Recordset &rs, qint32 chargeDateId)
{
    // Run is read first, so a row that no longer exists fails there and cannot pass as one not yet
    // begun.
    return hasRun(rs) || chargedUpTo(chargeDateId) != 0;
}

} // namespace

QList<PlanRow> ReadPaymentPlan(qint32 programId)
{
    QList<PlanRow> plan;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ChargeDate.* FROM ChargeDate WHERE ProgramID = ") +
        Global::SqlNumber(programId) + QStringLiteral(" ORDER BY Date;"));
    for (; !rs->eof(); rs->moveNext())
        plan << readRow(*rs);
    rs->close();
    // A second query finds the rows that are partly charged, and the loop marks them by key in the
    // list already read. The plan keeps its date order, and a row that has run is not marked begun
    // as well.
    auto begun = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ChargeDateID FROM PlanCharging WHERE ChargeDateID In (SELECT "
                       "ChargeDateID FROM ChargeDate WHERE ProgramID = ") +
        Global::SqlNumber(programId) + QStringLiteral(");"));
    for (; !begun->eof(); begun->moveNext()) {
        const qint32 id = vb::CLng(begun->value(0));
        for (PlanRow &row : plan)
            if (row.chargeDateId == id && !row.run)
                row.begun = true;
    }
    return plan;
}

PlanChange SavePlanRow(qint32 chargeDateId, qint32 programId, const QDate &date,
                       vb::Currency amount)
{
    Global::DbTransaction transaction;
    // For key 0 the recordset only serves to add the new row. For any other key it holds the row
    // to be changed, read inside the transaction so that the check and the write see the same
    // state.
    auto rs = irecObjectCode::OpenRecordset(planRowSql(chargeDateId));
    if (chargeDateId == 0)
        rs->addNew();
    else if (hasBegun(*rs, chargeDateId))
        return PlanChange::Executed;
    rs->setValue(QStringLiteral("ProgramID"), programId);
    // Stored at midnight so that the row falls due on its own day: ListDueCharges compares with a
    // day that carries no time, and a row saved for 5 March must already match on 5 March.
    rs->setValue(QStringLiteral("Date"), QDateTime(date, QTime(0, 0)));
    rs->setValue(QStringLiteral("Amount"), QVariant::fromValue(amount));
    // Run needs a real 0 on a new row: ListDueCharges asks for Run = 0, which a Null does not
    // match.
    rs->setValue(QStringLiteral("Run"), 0);
    rs->update();
    rs->close();
    transaction.commit();
    return PlanChange::Done;
}

PlanChange DeletePlanRow(qint32 chargeDateId)
{
    Global::DbTransaction transaction;
    auto rs = irecObjectCode::OpenRecordset(planRowSql(chargeDateId));
    // Once charging has begun, posted payments name this key, and the bookings still to be charged
    // depend on the row for their amount and program.
    if (hasBegun(*rs, chargeDateId))
        return PlanChange::Executed;
    rs->deleteRecord();
    rs->close();
    transaction.commit();
    return PlanChange::Done;
}

// A partly charged row still has Run = 0 and so is listed again, which is how an interrupted
// charging gets picked up. Rows with a Null date do not match the comparison and are left out.
QList<PlanRow> ListDueCharges(const QDate &today)
{
    QList<PlanRow> due;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ChargeDate.* FROM ChargeDate WHERE (Date <= ") +
        Global::SqlDate(today) + QStringLiteral(") AND Run = 0;"));
    for (; !rs->eof(); rs->moveNext())
        due << readRow(*rs);
    return due;
}

PlanCharge ChargeDuePlanRow(qint32 chargeDateId, const QDate &today, int bookingsPerTransaction)
{
    PlanCharge result;
    struct Charged
    {
        qint32 bookingId, studentId, classId;
    };
    const QString id = Global::SqlNumber(chargeDateId);
    jet::GroupSizes sizes(Global::DbConnection(), bookingsPerTransaction, BookingsChargedFirst);
    // Each committed group drops out of the booking query, because its payments now name this row,
    // so the next round finds the bookings that remain. One enrolled between two groups is found
    // as well, whatever its key.
    for (bool first = true, more = true; more; first = false) {
        const int step = sizes.next();
        // Declared outside the transaction's block because the bookings are still needed after the
        // commit, when they are told.
        QList<Charged> bookings;
        {
            // The write transaction sees every other workstation's commit: the row is
            // charged as it stands now, to the bookings that carry no instalment of it, and
            // a booking is never charged twice.
            Global::DbTransaction transaction;
            {
                auto row = irecObjectCode::OpenRecordset(planRowSql(chargeDateId));
                if (row->eof()) {
                    result.outcome = ChargeOutcome::Gone;
                    return result;
                }
                result.row = readRow(*row);
                if (hasRun(*row)) {
                    // Run meanwhile, or finished by another workstation after our groups.
                    result.outcome = first ? ChargeOutcome::Skipped : ChargeOutcome::Charged;
                    return result;
                }
            }
            // The validity test has to come with the comparison: an invalid QDate sorts before
            // every real date and would otherwise count as long overdue.
            if (!result.row.date.isValid() || result.row.date > today) {
                result.outcome = ChargeOutcome::NotDue;
                return result;
            }
            const qint32 programId = result.row.programId;
            const vb::Currency amount = result.row.amount;
            // Only decides between adding and updating the PlanCharging row below. It is not a
            // starting point for the query, which goes by the payments.
            const qint32 upTo = chargedUpTo(chargeDateId);
            {
                // The bookings without an instalment of this row yet, whatever their keys:
                // a booking moved since its charge carries the instalment to its new key
                // and is not charged again; one moved before it is charged once, at its
                // new key.
                auto rs = irecObjectCode::OpenRecordset(
                    QStringLiteral("SELECT TOP %1 BookingID, StudentID, ClassID FROM Bookings "
                                   "WHERE ((Status = ")
                            .arg(step + 1) +
                    Global::SqlText(BookingStatus::Confirmed) + QStringLiteral(") OR (Status = ") +
                    Global::SqlText(BookingStatus::Tentative) +
                    QStringLiteral(")) AND (Bookings.ClassID In (SELECT Tmp.ClassID FROM Classes "
                                   "AS Tmp WHERE Tmp.ProgramID = ") +
                    Global::SqlNumber(programId) +
                    QStringLiteral(")) AND NOT EXISTS (SELECT * FROM Payments AS P WHERE "
                                   "P.BookingID = Bookings.BookingID AND P.ChargeDateID = ") +
                    id + QStringLiteral(") ORDER BY BookingID;"));
                for (; !rs->eof(); rs->moveNext())
                    bookings.append({vb::CLng(rs->value(0)), vb::CLng(vb::Nz(rs->value(1), 0)),
                                     vb::CLng(vb::Nz(rs->value(2), 0))});
            }
            // One booking more than the step is asked for, to learn whether another group follows.
            // With a step of 3, up to 4 are read: 4 means more is true, the fourth is dropped and
            // left for the next round; 3 or fewer means this is the last group and the row can be
            // marked run.
            more = bookings.size() > step;
            if (more)
                bookings.removeLast();
            // A program with no booking left to charge skips the tax and account lookups, but its
            // row is still marked run below, so students who enrol later are not charged this
            // instalment.
            if (!bookings.isEmpty()) {
                const double rate = imodPrograms::GetProgramGstRate(programId);
                const QString account = imodPrograms::GetProgramRevenueAccount(programId);
                const QString taxCode = imodPrograms::GetProgramTaxCode(programId);
                const vb::Currency tax = Global::TaxAtRate(amount, rate);
                // The chargeDateId passed last ties the payment to this row. The query's NOT
                // EXISTS relies on it; without it the same bookings would come back and be charged
                // in every round.
                for (const Charged &b : bookings)
                    if (!imodMoney::AddCharge(imodMoney::PaymentRowType::Charge, amount, tax,
                                              account, b.bookingId, b.studentId, 0, taxCode,
                                              QString(), ledgerRow::For::Instalment,
                                              ledgerRow::By::PlanCharge, chargeDateId)) {
                        // Returning here drops the charges this group had already added along with
                        // the failed one, while earlier groups stay committed. The row keeps Run =
                        // 0, so a later call carries on with the bookings still lacking a payment.
                        result.outcome = ChargeOutcome::Failed;
                        return result;
                    }
            }
            // The progress mark is written in the same transaction as the charges, so the two are
            // kept or lost together. Taking the last booking below relies on a step of at least 1,
            // which leaves one in the list after the surplus is removed.
            jet::Connection &db = Global::DbConnection();
            if (more) {
                // The row is marked begun (with the last booking charged): it is no longer
                // changed or deleted, and a stop here is charged on when it is charged again.
                const QString last = Global::SqlNumber(bookings.last().bookingId);
                const QString now = Global::SqlDate(vb::Now());
                if (upTo == 0)
                    db.execute(Global::AdaptSql(
                        QStringLiteral("INSERT INTO PlanCharging (ChargeDateID, BookingID, [Time]) "
                                       "VALUES (") +
                        id + QStringLiteral(", ") + last + QStringLiteral(", ") + now +
                        QStringLiteral(");")));
                else
                    db.execute(Global::AdaptSql(QStringLiteral("UPDATE PlanCharging SET BookingID = ") +
                                                last + QStringLiteral(", [Time] = ") + now +
                                                QStringLiteral(" WHERE ChargeDateID = ") + id +
                                                QLatin1Char(';')));
            } else {
                // The marker goes in the same transaction that sets Run, so the row passes from
                // begun to run with no moment in which it could be edited. When everything fitted
                // into one group there is no marker, and the delete matches nothing.
                db.execute(Global::AdaptSql(
                    QStringLiteral("DELETE FROM PlanCharging WHERE ChargeDateID = ") + id +
                    QLatin1Char(';')));
                db.execute(QStringLiteral("UPDATE ChargeDate SET Run = 1 WHERE ChargeDateID = ") +
                           id + QLatin1Char(';'));
            }
            transaction.commit();
        }
        // Told only after the commit, so whoever reacts by reading the booking finds the charge in
        // the file.
        for (const Charged &b : bookings)
            core::BookingChanges::tell(b.classId, b.studentId);
    }
    result.outcome = ChargeOutcome::Charged;
    return result;
}

} // namespace imodEnrolments
