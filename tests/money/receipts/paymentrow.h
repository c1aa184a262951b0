/*
 * Builds one Payments row from a set of defaults and inserts it into the open data file, so a test
 * sets just the fields its case turns on. AddPaymentRow turns the fields into SQL literals through
 * the Global helpers, fills the columns the struct does not carry with constants, runs the insert
 * and reads the new key back. The data file must already be open.
 */
#pragma once

#include "core/sqlquote.h"
#include "datafile/templatedatafile.h"
#include "platform/vb/currency.h"

#include <QDateTime>
#include <QString>

// A payment row as the tests write it: what a case does not name is what the
// payment window writes.
struct PaymentRow
{
    QString receiptNo = QStringLiteral("101");
    QDateTime time = QDateTime(QDate(2026, 3, 5), QTime(10, 15, 0));
    QString payer = QStringLiteral("Amy Ng");
    qint32 booking = 0;
    qint32 student = 0;
    // The three defaults agree, 4.55 tax plus 45.45 revenue making 50. Nothing recomputes them, so
    // a test that changes one sets the others too if it needs them to add up.
    vb::Currency amount = vb::Currency(50);
    vb::Currency tax = vb::Currency(4.55);
    vb::Currency revenue = vb::Currency(45.45);
    vb::Currency discount{};
    vb::Currency discountTax{};
    QString type = QStringLiteral("P");
    int banked = 0;
    // The ledger's other columns, for the money reports' rows.
    QString method = QStringLiteral("Cash");
    QString taxCode = QStringLiteral("GST");
    QString notes = QStringLiteral("paid");
    vb::Currency charge{};
    vb::Currency chargeTax{};
    QString authorisedBy = QStringLiteral("Office");
};

// Writes the ledger row into the open data file; gives its PaymentID.
inline qint32 AddPaymentRow(const PaymentRow &row)
{
    // Each arg call fills the lowest markers still left: %1 to %9, then %10 to %13, %14 to %18 and
    // last %19. A new value therefore takes the next number and goes last, wherever its column
    // stands.
    ovix::test::Exec(
        QStringLiteral(
            "INSERT INTO Payments (BookingID, [Time], Amount, [Method], ReceivedFrom, "
            "AuthorisedBy, [Date], Banked, [Type], Notes, ReceiptNo, DiscountAmount, "
            "RevenueAccount, GSTCollected, RevenueAmount, DepositAccount, DiscountGST, "
            "TaxCode, [SID], AttendanceID, ChargeAmount, ChargeGST, PassportFee, SessionNo) "
            "VALUES (%1, %2, %3, %14, %4, %19, %5, %6, %7, %15, %8, %9, "
            "'4-1000', %10, %11, '1-1100', %12, %16, %13, 3, %17, %18, 0, 0)")
            .arg(Global::SqlNumber(row.booking), Global::SqlDate(row.time),
                 Global::SqlNumber(row.amount), Global::SqlText(row.payer),
                 Global::SqlDate(row.time.date()), Global::SqlNumber(row.banked),
                 Global::SqlText(row.type), Global::SqlText(row.receiptNo),
                 Global::SqlNumber(row.discount))
            .arg(Global::SqlNumber(row.tax), Global::SqlNumber(row.revenue),
                 Global::SqlNumber(row.discountTax), Global::SqlNumber(row.student))
            .arg(Global::SqlText(row.method), Global::SqlText(row.notes),
                 Global::SqlText(row.taxCode), Global::SqlNumber(row.charge),
                 Global::SqlNumber(row.chargeTax))
            .arg(Global::SqlText(row.authorisedBy)));
    // The highest key is the new row's only while keys grow and nobody else inserts in between.
    return ovix::test::FirstValue(QStringLiteral("SELECT Max(PaymentID) FROM Payments")).toInt();
}
