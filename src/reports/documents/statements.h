#pragma once

#include "platform/vb/currency.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace ui {
class HtmlView;
}

// The tax invoice and statement of an account holder: its transaction table, the page
// of one holder shown in the report viewer, and the batch that prints a page for every
// debtor of a set of programs.
namespace mReports {

// The transaction table of the person's account holder, one text: the heading row,
// the opening row when asked for, a charge, discount and payment row for each non-zero
// amount of each ledger row (the holder's own rows by date, then the family's by
// student and date, rows of one day by their key; a credit, a negative charge, is a
// "Charge " row of a negative amount), the filler row and "Amount Due:" with the running balance. A
// first program of 0 lists the rows dated from start to end; any other lists the rows
// of bookings in classes of the listed programs, of any date. Texts from the data file
// are escaped.
QString BuildStatementTransactions(vb::Currency openingBalance, const QDate &periodStart,
                                   const QDate &periodEnd, qint32 personId,
                                   const QList<qint32> &programIds, int width, bool showOpening);

// The opening balance of a statement of the programs for the account holder: for a
// period statement (first program 0) every row dated before the period start, else
// the rows on programs outside the list (rows without a program in none).
vb::Currency StatementOpeningBalance(qint32 holderId, const QDate &periodStart,
                                     const QList<qint32> &programIds);

// Writes the "Invoice / Statement" page of the student for the program (0: the whole
// period) into the file. A failure leaves no file and reaches the caller.
void WriteInvoiceStatement(qint32 studentId, const QDate &periodStart, const QDate &periodEnd,
                           const QString &filePath, qint32 programId);
// Writes the page into a new temporary report file and shows it in the report viewer.
// The flag is not used. A failure leaves no file and reaches the caller.
void ShowInvoiceStatement(qint32 studentId, const QDate &periodStart, const QDate &periodEnd,
                          bool flag, qint32 programId);

// Writes the page of a debtor of the programs: the account holder's "Bill To", the
// period line "All of" the programs' names, the opening row when showOpening (the
// balance of the holder's other programs), one schedule per program and the invoice
// message. A failure leaves no file and reaches the caller.
void WriteBatchStatement(qint32 personId, const QDate &periodStart, const QDate &periodEnd,
                         const QString &filePath, const QList<qint32> &programIds,
                         bool showOpening);

// The account holders with ledger rows on bookings of the programs (only those whose
// net there is not zero when owingOnly), in the order the file gives them.
QList<qint32> StatementDebtors(const QList<qint32> &programIds, bool owingOnly);

// The pages of a statement batch, read set-wise: the debtors (StatementDebtors) in
// chunks, each chunk's "Bill To", ledger rows, opening balances, tax and schedules in a
// few statements whatever its size, the programs' names once. write() writes the page
// WriteBatchStatement writes for the debtor of the index; a statement of the period
// (first program 0) and a debtor changed since the batch began are written by it.
class StatementBatchPages
{
public:
    // The chunks are sized by the time their reading takes: the first of `firstChunk`
    // debtors, each next one so that its statements read for about ChunkReadMs, up to
    // MostChunk debtors. Each statement holds the file while it reads: on a share, where
    // a page read is a round trip, a chunk of hundreds of debtors would keep the other
    // workstations' saves waiting for seconds; a save that waits behind another
    // workstation's slow save waits for the statement under way too, so a chunk reads for
    // well under a second. The time a chunk waited for the others' commits is not its
    // reading (jet::HeldClock).
    static constexpr int FirstChunk = 25;
    static constexpr int MostChunk = 250;
    static constexpr int ChunkReadMs = 750;
    StatementBatchPages(const QList<qint32> &programIds, const QDate &periodStart,
                        const QDate &periodEnd, bool showOpening, bool owingOnly,
                        int firstChunk = FirstChunk);
    ~StatementBatchPages();
    const QList<qint32> &debtors() const { return m_debtors; }
    void write(qsizetype index, const QString &filePath);

private:
    struct Chunk;
    void readChunk(qsizetype first);

    QList<qint32> m_programIds;
    QDate m_periodStart, m_periodEnd;
    bool m_showOpening = false;
    QList<qint32> m_debtors;
    QStringList m_programNames;
    std::unique_ptr<Chunk> m_chunk;
    qsizetype m_chunkFirst = -1, m_chunkCount = 0;
    int m_nextChunk = FirstChunk;
};

// Asks a running statement batch to stop (its window's Cancel or close): the wait for
// the page in hand ends at once and the page is dropped, a print already sent is let
// finish, and the batch gives the number printed so far, without an error.
class StatementBatchStop : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void ask();
    bool asked() const { return m_asked; }

signals:
    void stopAsked();

private:
    bool m_asked = false;
};

// Prints a statement for every debtor of the programs: each page is written, loaded
// into the view, printed on the named printer without a dialog as one job and deleted.
// Gives the number printed. A page that does not load or print within 30 seconds
// stops the batch: its file is deleted and a vb::Error naming the holder reaches the
// caller; the pages printed before stay printed. The stop, when given, ends the batch
// early as it tells. With a PDF folder, each statement is written there as a PDF file
// named by its account holder (StatementPdfName) in place of the printer, replacing a
// file of that name. `printedSoFar`, when given, counts the statements printed as they
// go, so that a caller told of a failure can say how many were printed before it.
qint32 PrintStatementBatch(const QList<qint32> &programIds, ui::HtmlView *view,
                           const QDate &periodStart, const QDate &periodEnd, bool showOpening,
                           bool owingOnly, const QString &printerName,
                           StatementBatchStop *stop = nullptr, const QString &pdfFolder = {},
                           qint32 *printedSoFar = nullptr);
// The PDF file of the account holder's statement in a batch to a folder: the holder's
// list name and ID ("Lee, Ann (SID#12).pdf"), made safe for a file's name.
QString StatementPdfName(qint32 holderId);

// Registers the procedures "mReports::ShowInvoiceStatement" (student, start, end, flag,
// program) and "mReports::ShowFamilySchedule" (its six values), which switch on the
// statement and schedule buttons of other windows and the "Family Schedule" report.
void RegisterStatementProcedures();

} // namespace mReports
