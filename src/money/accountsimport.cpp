#include "accountsimport.h"

#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/jet/sql/error.h"

#include <QHash>
#include <functional>
#include <optional>

namespace imodMoney {

namespace {

// Called for each field that ends (its number from 0, its text, whether the record
// ends with it); a record ends at a carriage return.
using FieldSink = std::function<void(int field, const QString &text, bool recordEnd)>;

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

void readRecords(const QString &text, const FieldSink &sink)
{
    QString buffer;
    int field = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char(',')) {
            sink(field, buffer, false);
            ++field;
            buffer.clear();
        } else if (c == QLatin1Char('\r')) {
            sink(field, buffer, true);
            buffer.clear();
            field = 0;
        } else if (c == QLatin1Char('\n')) {
            buffer.clear();
        } else {
            buffer += c;
        }
    }
}

// Reads the records into rows of the table; a row refused as a duplicate is
// counted, any other failure ends the import.
ImportResult importRows(const QString &text, const QString &header, const QString &table,
                        const std::function<void(jet::Recordset &, int, const QString &, bool)> &store)
{
    ImportResult result;
    const std::optional<QString> records = afterHeader(text, header);
    if (!records) {
        result.outcome = ImportOutcome::InvalidFormat;
        return result;
    }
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
    bool adding = false;
    try {
        readRecords(*records, [&](int field, const QString &value, bool recordEnd) {
            if (result.outcome == ImportOutcome::Aborted)
                return;
            try {
                if (field == 0 && !recordEnd) {
                    rs.addNew();
                    adding = true;
                }
                if (adding)
                    store(rs, field, value, recordEnd);
                if (recordEnd && adding) {
                    adding = false;
                    rs.update();
                }
            } catch (...) {
                const core::ErrorInfo e = core::currentError();
                if (adding) {
                    adding = false;
                    rs.cancelUpdate();
                }
                if (e.number == jet::err::Unspecified) {
                    ++result.skipped;
                    return;
                }
                result.outcome = ImportOutcome::Aborted;
                result.error = e;
            }
        });
    } catch (...) {
        result.outcome = ImportOutcome::Aborted;
        result.error = core::currentError();
    }
    if (adding && result.outcome != ImportOutcome::Aborted) {
        try {
            rs.cancelUpdate(); // a last record without its carriage return
        } catch (...) {
        }
    }
    return result;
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

ImportResult ImportTaxCodeText(const QString &text)
{
    return importRows(text, TaxCodeFileHeader, QStringLiteral("TaxCode"),
                      [](jet::Recordset &rs, int field, const QString &value, bool recordEnd) {
                          // Code and description end at their commas; the rate is the
                          // third field ending the record (a record without its carriage
                          // return never stores one).
                          if (field < 2 && !recordEnd)
                              rs.setValue(field, value);
                          else if (field == 2 && recordEnd)
                              rs.setValue(2, value);
                      });
}

ImportResult ImportAccountText(const QString &text)
{
    ImportResult result = importRows(
        text, AccountFileHeader, QStringLiteral("Accounts"),
        [](jet::Recordset &rs, int field, const QString &value, bool recordEnd) {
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
                if (recordEnd && value == QLatin1String("H"))
                    rs.setValue(2, RemovedAccountType);
                break;
            default:
                break;
            }
        });
    if (result.outcome != ImportOutcome::Completed)
        return result;
    try {
        Global::DbConnection().execute(Global::AdaptSql(
            QStringLiteral("DELETE FROM Accounts WHERE Type = ") +
            Global::SqlText(RemovedAccountType) + QLatin1Char(';')));
    } catch (...) {
        result.outcome = ImportOutcome::Aborted;
        result.error = core::currentError();
    }
    return result;
}

} // namespace imodMoney
