#pragma once

#include "receiptsfixture.h"

#include <QStringList>

// The receipts' data file with the report run's windows and the payment pages registered,
// dates written "dd/mm/yyyy", the clock at 10:00 on 15 March 2026. The ledger is written
// row by row through addPayment and kept in `ledger`, from which the tests work out what
// each page must show.
class PaymentPagesTest : public ReceiptsTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    struct Entry
    {
        qint32 id = 0;
        PaymentRow row;
    };
    qint32 add(const PaymentRow &row);
    void addMethod(const QString &method);
    void addTaxCode(const QString &code, const QString &description);

    // Runs the title as the options window's timer does for the two date texts and gives
    // the page's lines (no byte-order mark, no line ends); fails the test when the run
    // shows a message.
    QStringList page(const QString &title, const QString &from, const QString &to);

    QList<Entry> ledger;
};

// The expected lines of the pages' shared parts.
namespace expect {
// With receipt rows, the head carries their cells' and heads' style, and with group
// captions theirs.
QStringList head(const QString &title, const QString &from, const QString &to,
                 bool receiptRows = false, bool groupCaptions = false);
QStringList footer();
QString tableLine();
// A row of column heads on one line, their look by class.
QString headRow(const QStringList &heads);
// A group's caption row over `columns`, its look by class.
QString captionRow(int columns, const QString &caption);
QString centred(const QString &text);
QString left(const QString &text);
// The cells of a receipt row, which is written on one line, their look by class.
QString lineCentred(const QString &text);
QString lineLeft(const QString &text);
// The lines of a page with each row on one line as "<tr>", its cells and "</tr>".
QStringList rowsCellByCell(const QStringList &lines);
} // namespace expect
