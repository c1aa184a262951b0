/*
 * Keeps the centre's settings, one row of CentreInfo, in memory and writes chosen ones back. The
 * list of field names ties everything together: a setting's ID is its position there counted from
 * 1, and the same name is both the column and the key in m_values. LoadSettingsFromDb fills
 * m_values, which setSettings changes, and m_loaded, which keeps what the file held.
 * SaveSettingsToDb writes the given IDs in one transaction and, on failure, puts the file's values
 * back in memory. The functions at the end check the email port and server texts.
 */
#include "globalsettings.h"

#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "platform/jet/recordset.h"
#include "platform/mail/smtpsender.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"

#include <limits>

GlobalSettings::GlobalSettings()
    : m_values(newValues())
{
    InitFieldNames();
}

// The order is the numbering: "ABN" is 1 and "NextReceiptNo" is 16. A name inserted in the middle
// would shift the IDs after it away from the constants used for them, and the list must hold at
// least SettingCount names, since the loops index it up to there.
void GlobalSettings::InitFieldNames()
{
    m_fieldNames = QStringList{"ABN",
                               "Address",
                               "City",
                               "State",
                               "Postcode",
                               "Phone",
                               "Email",
                               "Website",
                               "Message",
                               "UserID",
                               "ReceiptName",
                               "Manager1",
                               "Position1",
                               "Manager2",
                               "Position2",
                               "NextReceiptNo",
                               "OverdueDays",
                               "RequireLogonAtStart",
                               "DefaultProgramName",
                               "AllowOverfill",
                               "DetailsFormsExpire",
                               "DefaultAttend",
                               "AssessGenCount",
                               "DepositAccount",
                               "ClearAccMethod",
                               "AttendChargeOn",
                               "AllowNegativePayments",
                               "MYOB_QB",
                               "DisplayCalendar",
                               "Attended",
                               "DNA",
                               "Contacted",
                               "Sick",
                               "Absent",
                               "DataVersion",
                               "ExcelStartRow",
                               "JoiningFee",
                               "JoiningFeeTaxCode",
                               "JoiningFeeAccount",
                               "DefaultStatus",
                               "BackupLocation",
                               "DefaultAccount",
                               "DefaultTaxCode",
                               "SimpleSearch",
                               "AccountName",
                               "BSB",
                               "AccountNumber",
                               "Updated58",
                               "Updated61",
                               "Updated62",
                               "Updated62b",
                               "FormatOfDate",
                               "Updated62c",
                               "InvoiceMessage",
                               "ShowPayCheque",
                               "ShowPayCounter",
                               "ShowPayEFT",
                               "ShowPayCreditCard",
                               "ShowBalOtherPrograms",
                               "EmailServer",
                               "EmailUsername",
                               "EmailPassword",
                               "EmailOutgoingPort",
                               "EmailEncryptionRequired",
                               "EmailAuthentication",
                               "CentreName"};
}

// Base index 1 makes the collection's positions equal the setting IDs, and item assignments have
// to be allowed for setSettings to replace a value.
std::unique_ptr<CSuperCollection> GlobalSettings::newValues()
{
    auto values = std::make_unique<CSuperCollection>();
    values->setAllowItemAsignments(true);
    values->setBaseIndex(1);
    return values;
}

// Both stores are emptied before the read, so unsaved changes are lost and a read that throws
// leaves them incomplete. setFromFileAgain guards against that with a copy.
void GlobalSettings::LoadSettingsFromDb()
{
    m_values = newValues();
    m_loaded.clear();
    // Shared by both ways of reading below, so that they fill the stores identically.
    const auto read = [this] {
        jet::Recordset rs;
        irecObjectCode::PrepareRecordset(rs);
        rs.setSource(Global::AdaptSql(QStringLiteral("SELECT * FROM CentreInfo;")));
        rs.open();
        for (int id = 1; id <= SettingCount; ++id) {
            const QString &name = m_fieldNames.at(id - 1);
            // Added in ID order with the name as key, which is what lets Settings take either a
            // number or a name.
            m_values->Add(rs.value(name), name);
            m_loaded << rs.value(name);
        }
        rs.close();
    };
    jet::Connection &db = Global::DbConnection();
    // Without an open handle there is nothing to read ahead on, so the plain read runs and any
    // failure comes from the recordset.
    if (!db.handle()) {
        read();
        return;
    }
    // Over a slow link the row's table (a page) comes with the read's lock, beside the lock's
    // own looks, and the statement's look at the file's structure is answered under that
    // lock: not a round trip each, one after the other.
    db.readAhead({{QStringLiteral("CentreInfo"),
                   QString(),
                   {{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}}}},
                 8, read);
}

// Writes only the settings listed; other changes in memory stay unwritten. An empty list opens no
// transaction.
void GlobalSettings::SaveSettingsToDb(const QList<int> &ids)
{
    if (ids.isEmpty())
        return;
    try {
        writeSettings(ids);
    } catch (...) {
        // Refused: what was set in memory for the save is not kept as if saved.
        setFromFileAgain();
        // Passes on the original failure: one met while reading again has already been dealt with
        // inside setFromFileAgain.
        throw;
    }
}

void GlobalSettings::setFromFileAgain()
{
    // Copied first because LoadSettingsFromDb clears m_loaded before it reads.
    const QVariantList loaded = m_loaded;
    try {
        LoadSettingsFromDb();
    } catch (...) {
        // The file cannot be read now either: the values as last read from it.
        m_values = newValues();
        m_loaded = loaded;
        // value() gives an empty variant where the copy is short, for instance when nothing was
        // ever loaded, so every ID still gets an entry.
        for (int id = 1; id <= SettingCount; ++id)
            m_values->Add(loaded.value(id - 1), m_fieldNames.at(id - 1));
    }
}

// The row is read, checked and updated inside one transaction, and the commit is reached only when
// every step has succeeded. Throws on failure; SaveSettingsToDb then restores the memory.
void GlobalSettings::writeSettings(const QList<int> &ids)
{
    Global::DbTransaction transaction;
    jet::Recordset rs;
    irecObjectCode::PrepareRecordset(rs);
    rs.setSource(Global::AdaptSql(QStringLiteral("SELECT * FROM CentreInfo;")));
    rs.open();
    for (const int id : ids) {
        const QVariant value = m_values->Item(id);
        const QString &name = m_fieldNames.at(id - 1);
        if (id == CentreSettingIds::NextReceiptNo) {
            // Receipts taken meanwhile have raised it: the number typed was decided
            // on one that is gone.
            const QVariant stored = rs.value(name);
            // The comparison is with the number as loaded, not with the one typed. Loaded 120 and
            // stored 123 is refused whatever the user entered; loaded 120 and stored 120 lets the
            // typed number through. Null matches only Null, and is tested first so that CLng gets
            // real values on both sides.
            const QVariant loaded = m_loaded.value(id - 1);
            if (stored.isNull() != loaded.isNull() ||
                (!stored.isNull() && vb::CLng(stored) != vb::CLng(loaded)))
                throw vb::Error(vb::err::ApplicationDefined,
                                QStringLiteral("The next receipt number was changed on another "
                                               "workstation while the settings were open"));
        }
        rs.setValue(name, value);
    }
    // One update carries all the columns set in the loop, so a refusal on the receipt number
    // leaves the earlier ones unwritten too.
    rs.update();
    rs.close();
    transaction.commit();
}

// Exact, case-sensitive lookup; -1 for an unknown name, which is never a valid ID.
int GlobalSettings::GetFieldIdForKey(const QString &name) const
{
    const qsizetype at = m_fieldNames.indexOf(name);
    return at < 0 ? -1 : static_cast<int>(at) + 1;
}

QString GlobalSettings::GetFieldKeyForId(int id) const
{
    if (id < 1 || id > SettingCount)
        return {};
    return m_fieldNames.at(id - 1);
}

QVariant GlobalSettings::Settings(const QVariant &idOrName) const
{
    return m_values->Item(idOrName);
}

// Changes memory only. The file gets the value when its ID is passed to SaveSettingsToDb, and a
// reload before that discards it.
void GlobalSettings::setSettings(const QVariant &idOrName, const QVariant &value)
{
    m_values->setItem(idOrName, value);
}

// Blank text is not a fault and gives a default EmailPort. " 587 " gives 587, "25.5" is not a
// whole number and "70000" is out of range. Parsing in 64 bits keeps moderately oversized numbers
// in the range case; one too long even for that counts as not whole.
EmailPort EmailPortOf(const QString &setting)
{
    const QString t = setting.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    const qlonglong port = t.toLongLong(&ok);
    if (!ok)
        return {0, EmailPort::NotWholeNumber};
    if (port < 1 || port > 65535)
        return {0, EmailPort::OutOfRange};
    return {int(port)};
}

QString EmailPortFault(const QString &setting)
{
    switch (EmailPortOf(setting).problem) {
    case EmailPort::None: return {};
    case EmailPort::NotWholeNumber:
        return QStringLiteral("The outgoing email port \"%1\" is not a whole number").arg(setting);
    // Leaves the switch for the range message below.
    case EmailPort::OutOfRange: break;
    }
    return QStringLiteral("The outgoing email port \"%1\" is not between 1 and 65535").arg(setting);
}

// Empty text means no fault, and that includes a blank setting.
QString EmailServerFault(const QString &setting)
{
    if (setting.trimmed().isEmpty() || mail::isServerName(setting))
        return {};
    return QStringLiteral("The outgoing email server \"%1\" is not a server name or an IP "
                          "address")
        .arg(mail::visibleText(setting.trimmed()));
}
