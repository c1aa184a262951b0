#include "accountsimport.h"

#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/groupsizes.h"
#include "platform/jet/recordset.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>

namespace imodMoney {

namespace {

// The fields of one record in their order; the last one ended at its carriage return.
using Record = QStringList;

// Stores one field of a record into the new row: its number from 0, its text, whether
// it is the record's last.
using FieldStore =
    std::function<void(jet::Recordset &, int field, const QString &value, bool last)>;

// The text after the header line, or nothing when the first line is not the header.
std::optional<QString> afterHeader(const QString &text, const QString &header)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
        ++end;
    if (text.left(end) != header)
        return std::nullopt;
    if (end < text.size() && text[end] == QLatin1Char('\r'))
        ++end;
    if (end < text.size() && text[end] == QLatin1Char('\n'))
        ++end;
    return text.mid(end);
}

// The records that make rows: a comma ends a field, a carriage return the record, a line
// feed empties the field read so far. A record becomes a row once its first comma is
// read; one without a closing carriage return is not saved.
QList<Record> readRecords(const QString &text)
{
    QList<Record> records;
    Record fields;
    QString buffer;
    for (const QChar c : text) {
        if (c == QLatin1Char(',')) {
            fields << buffer;
            buffer.clear();
        } else if (c == QLatin1Char('\r')) {
            fields << buffer;
            if (fields.size() > 1)
                records << fields;
            fields.clear();
            buffer.clear();
        } else if (c == QLatin1Char('\n')) {
            buffer.clear();
        } else {
            buffer += c;
        }
    }
    return records;
}

// Adds the record as a new row: false when the table refused it as a duplicate (the
// row is dropped); any other failure drops it and reaches the caller.
bool writeRecord(jet::Recordset &rs, const Record &fields, const FieldStore &store)
{
    rs.addNew();
    try {
        for (int i = 0; i < fields.size(); ++i)
            store(rs, i, fields[i], i == fields.size() - 1);
        rs.update();
    } catch (...) {
        try {
            rs.cancelUpdate();
        } catch (...) {
            // The failure being handled is the one to tell.
        }
        if (core::currentError().duplicateKey)
            return false;
        throw;
    }
    return true;
}

// The clean-up after an import: runs once no batch is open, in short transactions of
// its own. Raises the database's error; what it has not done yet the next complete
// import does.
using Finish = std::function<void()>;

// Runs the clean-up into the result: a failure ends the import with the database's error
// (the rows written stay).
void runFinish(const Finish &finish, ImportResult &result)
{
    if (!finish)
        return;
    try {
        finish();
    } catch (...) {
        result.outcome = ImportOutcome::Aborted;
        result.error = core::currentError();
    }
}

// Writes the records as rows of the table, batch by batch, each batch one transaction.
// `finish` runs after the last record and after a stop, once the batches are committed;
// `marked` tells a record that `finish` removes again.
ImportResult importRows(const QString &text, const QString &header, const QString &table,
                        const FieldStore &store, const Finish &finish,
                        const std::function<bool(const Record &)> &marked,
                        const ImportProgress &progress)
{
    ImportResult result;
    const std::optional<QString> body = afterHeader(text, header);
    if (!body) {
        result.outcome = ImportOutcome::InvalidFormat;
        return result;
    }
    const QList<Record> records = readRecords(*body);
    const qint32 total = qint32(records.size());
    // A table that cannot be opened ends the import before any row, as a failing row does.
    std::optional<jet::Recordset> opened;
    try {
        opened.emplace(Global::DbConnection(),
                       Global::AdaptSql(QStringLiteral("SELECT %1.* FROM %1;").arg(table)));
    } catch (...) {
        result.outcome = ImportOutcome::Aborted;
        result.error = core::currentError();
        return result;
    }
    jet::Recordset &rs = *opened;
    qint32 done = 0;
    jet::GroupSizes sizes(Global::DbConnection(), jet::GroupSizes::ByTime, ImportBatchRecords);
    for (;;) {
        if (progress && !progress(done, total)) {
            // The placeholders of the rows kept go as at the end.
            result.outcome = ImportOutcome::Stopped;
            runFinish(finish, result);
            return result;
        }
        const qint32 end = std::min(done + sizes.next(), total);
        const bool last = end == total;
        qint32 added = 0, addedMarked = 0;
        std::optional<core::ErrorInfo> failed;
        if (done < end) {
            try {
                Global::DbTransaction batch;
                for (; done < end && !failed; ++done) {
                    try {
                        if (writeRecord(rs, records[done], store)) {
                            ++added;
                            if (marked && marked(records[done]))
                                ++addedMarked;
                        } else {
                            ++result.skipped;
                        }
                    } catch (...) {
                        failed = core::currentError();
                        result.failedRecord = done + 1;
                        result.failedKey = records[done].value(0);
                    }
                }
                // The rows written before a failure stay, unless the database gave up the
                // whole transaction with it (a lock, a full disk, a failing file).
                if (!failed || !Global::DbConnection().transactionLost()) {
                    batch.commit();
                    result.saved += added;
                    result.placeholders += addedMarked;
                }
            } catch (...) {
                // The batch could not begin or could not be committed: none of it is kept.
                if (!failed)
                    failed = core::currentError();
            }
        }
        if (failed) {
            result.outcome = ImportOutcome::Aborted;
            result.error = *failed;
            return result;
        }
        if (last) {
            runFinish(finish, result);
            return result;
        }
    }
}

// Removes every account of the removal type, old ones included. The accounts are read
// by their key in ranges, each range its own short statement, and the marked ones
// deleted by key in batches, each batch its own transaction that checks the type again:
// no statement reads the whole table while holding the file.
void removeMarkedAccounts()
{
    constexpr int ReadRange = 1000;
    jet::Connection &db = Global::DbConnection();
    QStringList marked;
    std::optional<QString> after;
    for (;;) {
        jet::Recordset range(
            db, Global::AdaptSql(
                    QStringLiteral("SELECT TOP %1 AccountNo, Type FROM Accounts").arg(ReadRange) +
                    (after ? QStringLiteral(" WHERE AccountNo > ") + Global::SqlText(*after)
                           : QString()) +
                    QStringLiteral(" ORDER BY AccountNo;")));
        int read = 0;
        for (; !range.eof(); range.moveNext(), ++read) {
            after = range.value(0).toString();
            if (range.value(1).toString().compare(RemovedAccountType, Qt::CaseInsensitive) == 0)
                marked << *after;
        }
        if (read < ReadRange)
            break;
    }
    jet::GroupSizes sizes(db, jet::GroupSizes::ByTime, ImportBatchRecords);
    for (qsizetype from = 0, step = sizes.next(); from < marked.size();
         from += step, step = sizes.next()) {
        QStringList keys;
        for (const QString &key : marked.mid(from, step))
            keys << Global::SqlText(key);
        Global::DbTransaction batch;
        db.execute(Global::AdaptSql(QStringLiteral("DELETE FROM Accounts WHERE Type = ") +
                                    Global::SqlText(RemovedAccountType) +
                                    QStringLiteral(" AND AccountNo IN (") +
                                    keys.join(QStringLiteral(", ")) + QStringLiteral(");")));
        batch.commit();
    }
}

} // namespace

QString MappedAccountType(const QString &fileType)
{
    static const QHash<QString, QString> types = {
        {QStringLiteral("Accounts Receivable"), QStringLiteral("Asset")},
        {QStringLiteral("Other Current Asset"), QStringLiteral("Asset")},
        {QStringLiteral("Fixed Asset"), QStringLiteral("Asset")},
        {QStringLiteral("Other Asset"), QStringLiteral("Asset")},
        {QStringLiteral("Bank"), QStringLiteral("Asset")},
        {QStringLiteral("Credit Card"), QStringLiteral("Liability")},
        {QStringLiteral("Accounts Payable"), QStringLiteral("Liability")},
        {QStringLiteral("Other Current Liability"), QStringLiteral("Liability")},
        {QStringLiteral("Long Term Liability"), QStringLiteral("Liability")},
        {QStringLiteral("Other Liability"), QStringLiteral("Liability")},
        {QStringLiteral("Equity"), QStringLiteral("Equity")},
        {QStringLiteral("Income"), QStringLiteral("Income")},
        {QStringLiteral("Expense"), QStringLiteral("Expense")},
        {QStringLiteral("Cost of Sales"), QStringLiteral("Expense")},
        {QStringLiteral("Other Income"), QStringLiteral("Income")},
        {QStringLiteral("Other Expense"), QStringLiteral("Expense")},
    };
    return types.value(fileType, RemovedAccountType);
}

ImportResult ImportTaxCodeText(const QString &text, const ImportProgress &progress)
{
    return importRows(
        text, TaxCodeFileHeader, QStringLiteral("TaxCode"),
        [](jet::Recordset &rs, int field, const QString &value, bool last) {
            // Code and description end at their commas; the rate is the third field
            // ending the record.
            if (field < 2 && !last)
                rs.setValue(field, value);
            else if (field == 2 && last)
                rs.setValue(2, value);
        },
        {}, {}, progress);
}

ImportResult ImportAccountText(const QString &text, const ImportProgress &progress)
{
    return importRows(
        text, AccountFileHeader, QStringLiteral("Accounts"),
        [](jet::Recordset &rs, int field, const QString &value, bool last) {
            switch (field) {
            case 0:
            case 1:
            case 3:
                rs.setValue(field, value);
                break;
            case 2:
                rs.setValue(2, MappedAccountType(value));
                if (value == QLatin1String("Bank"))
                    rs.setValue(4, QStringLiteral("1"));
                break;
            case 4:
                // A header account, when "H" is the last field of its line.
                if (last && value == QLatin1String("H"))
                    rs.setValue(2, RemovedAccountType);
                break;
            default:
                break;
            }
        },
        removeMarkedAccounts,
        [](const Record &fields) {
            return (fields.size() > 2 && MappedAccountType(fields[2]) == RemovedAccountType) ||
                   (fields.size() == 5 && fields[4] == QLatin1String("H"));
        },
        progress);
}

} // namespace imodMoney
