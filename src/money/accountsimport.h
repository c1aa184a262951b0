#pragma once

#include "core/errorinfo.h"

#include <QString>
#include <functional>

// The import of general-ledger accounts and tax codes from the comma-separated text
// files of the accounting program. Rows that would repeat a key or a name are
// skipped and counted; existing rows are never changed.
namespace imodMoney {

inline const QString TaxCodeFileHeader = QStringLiteral("Tax Code,Description,Rate");
inline const QString AccountFileHeader =
    QStringLiteral("Account Number,Account Name,Account Type,Tax Code,Header");
// The type an account is stored under until every row of the file is read, when
// all rows of that type are removed (header accounts and unknown types).
inline const QString RemovedAccountType = QStringLiteral("NNN");

enum class ImportOutcome {
    Completed,     // every record was read
    InvalidFormat, // the first line is not the header: nothing written
    Aborted,       // a row failed otherwise: the rows saved before it stay
    Stopped,       // the progress asked to stop: the rows saved before then stay, less
                   // the accounts of the removal type
};

struct ImportResult
{
    ImportOutcome outcome = ImportOutcome::Completed;
    qint32 skipped = 0;     // rows refused as a repeated key or name
    qint32 saved = 0;       // rows written and kept
    qint32 placeholders = 0; // of those, rows of the removal type (removed at the end)
    core::ErrorInfo error;  // what aborted the import
    // The record whose row failed, counted from 1 after the header (0 when the failure
    // came from no one record), and its first field (the tax code or account number).
    qint32 failedRecord = 0;
    QString failedKey;
};

// The rows are written in batches, the first of this many records and the next ones sized
// by the time a batch held the file (jet::GroupSizes), each batch one transaction;
// between batches no transaction is open. The first is small: on a share a record may
// take milliseconds, and the batches grow only twofold from one to the next. The removal
// of the header accounts deletes its keys in batches sized the same way.
inline constexpr qint32 ImportBatchRecords = 50;

// Told before each batch, with the records read so far and the number in the file; a
// false answer stops the import there. Nothing of the file is being written meanwhile.
using ImportProgress = std::function<bool(qint32 done, qint32 total)>;

// The stored type of the file's account type ("Bank" is an "Asset"); the removal
// type for one the program does not know. The comparison is exact.
QString MappedAccountType(const QString &fileType);

// Reads a file's text: the header line, then records ended by a carriage return,
// fields by commas; a line feed empties the field read so far and a last record
// without a carriage return is not saved. Each record is one row: TaxCode (code,
// description, rate), or Accounts (number, name, mapped type and "1" in Bank for a
// bank account, tax code; a fifth field "H" marks a header account). An accounts
// import that completes or is stopped then removes every account of the removal type,
// old ones included, in short transactions of its own; a failure of that removal ends
// the import as aborted, and the next import that completes removes what is left.
// Only a refusal of a unique key or name counts as a skipped row; any other failure
// (the file locked by another workstation, read-only, full, damaged, a value its
// column cannot take) ends the import with the database's error, keeping the rows
// written before it whenever the database kept its transaction.
ImportResult ImportTaxCodeText(const QString &text, const ImportProgress &progress = {});
ImportResult ImportAccountText(const QString &text, const ImportProgress &progress = {});

} // namespace imodMoney
