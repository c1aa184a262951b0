/*
 * Prepares a data file with the receipt windows registered by name, and gives the receipt tests
 * short helpers to add payments and count what a reversal leaves behind. The counts cover the
 * whole table, so a test reckons from the rows it has caused itself.
 */
#pragma once

#include "paymentrow.h"
#include "money/receipts/register.h"
#include "platform/ui/windowregistry.h"
#include "timetable/fixture/timetablefixture.h"

#include <QDateTime>

// The shared data file fixture with the receipt windows registered by name.
class ReceiptsTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        money::RegisterReceiptWindows();
    }
    void TearDown() override
    {
        TimetableTest::TearDown();
        // Empty factories replace the registrations, so a later test does not inherit these
        // windows.
        for (const char *name : {"frmReceiptSummary", "frmJournalReceipts", "frmRptReceipt",
                                 "frmPassword"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
    }

    qint32 addPayment(const PaymentRow &row) { return AddPaymentRow(row); }
    int reversalRows() { return count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = 'Reversal'")); }
    int auditRows() { return count(QStringLiteral("SELECT * FROM DeleteLog")); }
    int banked(qint32 paymentId)
    {
        return value(QStringLiteral("SELECT Banked FROM Payments WHERE PaymentID = %1").arg(paymentId))
            .toInt();
    }
};
