#pragma once

#include "core/csupercollection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// The ids of the centre's settings: the place of each name in GlobalSettings' list.
namespace CentreSettingIds {
enum : int {
    ABN = 1,
    Address,
    City,
    State,
    Postcode,
    Phone,
    Email,
    Website,
    Message,
    UserID,
    ReceiptName,
    Manager1,
    Position1,
    Manager2,
    Position2,
    NextReceiptNo,
    OverdueDays,
    RequireLogonAtStart,
    DefaultProgramName,
    AllowOverfill,
    DetailsFormsExpire,
    DefaultAttend,
    AssessGenCount,
    DepositAccount,
    ClearAccMethod,
    AttendChargeOn,
    AllowNegativePayments,
    MYOB_QB,
    DisplayCalendar,
    Attended,
    DNA,
    Contacted,
    Sick,
    Absent,
    DataVersion,
    ExcelStartRow,
    JoiningFee,
    JoiningFeeTaxCode,
    JoiningFeeAccount,
    DefaultStatus,
    BackupLocation,
    DefaultAccount,
    DefaultTaxCode,
    SimpleSearch,
    AccountName,
    BSB,
    AccountNumber,
    Updated58,
    Updated61,
    Updated62,
    Updated62b,
    FormatOfDate,
    Updated62c,
    InvoiceMessage,
    ShowPayCheque,
    ShowPayCounter,
    ShowPayEFT,
    ShowPayCreditCard,
    ShowBalOtherPrograms,
    EmailServer,
    EmailUsername,
    EmailPassword,
    EmailOutgoingPort,
    EmailEncryptionRequired,
    EmailAuthentication,
    CentreName
};
} // namespace CentreSettingIds

// The outgoing e-mail port setting as a number: 25 when empty; otherwise the whole number it
// holds, which must lie from 1 to 65535.
struct EmailPort
{
    enum Problem { None, NotWholeNumber, OutOfRange };
    int number = 25;
    Problem problem = None;
};
EmailPort EmailPortOf(const QString &setting);
// What is wrong with a port setting, as a sentence without its full stop
// ("The outgoing email port "25x" is not a whole number"); empty when it is a port.
QString EmailPortFault(const QString &setting);
// What is wrong with an outgoing server setting, as a sentence without its full stop
// ("The outgoing email server "smtp <b>" is not a server name or an IP address"); empty
// when it is one (mail::isServerName) or is empty (no server set).
QString EmailServerFault(const QString &setting);

// The centre's settings: the first CentreInfo row in memory, by id (1 to 66) or
// by column name (spelt exactly), with the program's own three values beside it.
// Values are the column values as read (Null as a null QVariant). A setting that
// does not exist, or any setting before the first load, raises error 0x80000501.
class GlobalSettings
{
public:
    static constexpr int SettingCount = 66;

    GlobalSettings();

    void InitFieldNames();
    // Reads the first CentreInfo row into a new set of values. Database errors reach
    // the caller; a load that fails part way keeps what it read.
    void LoadSettingsFromDb();
    // Writes the values of the settings named by `ids` (those the caller changed) into
    // the first CentreInfo row, in one write transaction that reads the row afresh: every
    // other column keeps what is stored then, whatever another workstation wrote since
    // the load. NextReceiptNo, a counter other workstations raise, is written only when
    // the stored number is still the one loaded; otherwise nothing is written and the
    // save fails (err::ApplicationDefined). Database errors reach the caller, nothing
    // written. A save that fails leaves in memory what the file holds, read again (the
    // values as last read when the file cannot be read either): nothing set for the save
    // stays as if it had been saved.
    void SaveSettingsToDb(const QList<int> &ids);

    // The id of the name (exact spelling), -1 when none.
    int GetFieldIdForKey(const QString &name) const;
    // The name of an id from 1 to 66, the empty text for any other.
    QString GetFieldKeyForId(int id) const;

    // By id (a number) or by name (a text).
    QVariant Settings(const QVariant &idOrName) const;
    // Replaces the value in memory only; SaveSettingsToDb writes it.
    void setSettings(const QVariant &idOrName, const QVariant &value);
    int Count() const { return SettingCount; }

    // The folder of the open data file, without a trailing "/".
    QString DataFilesDirectory() const { return m_dataFilesDirectory; }
    void setDataFilesDirectory(const QString &vNewPath) { m_dataFilesDirectory = vNewPath; }
    QString ApplicationName() const { return m_applicationName; }
    void setApplicationName(const QString &vNewName) { m_applicationName = vNewName; }
    QString ShortAppName() const { return m_shortAppName; }
    void setShortAppName(const QString &vNewName) { m_shortAppName = vNewName; }

private:
    static std::unique_ptr<CSuperCollection> newValues();
    void writeSettings(const QList<int> &ids);
    void setFromFileAgain();

    QStringList m_fieldNames; // in id order
    std::unique_ptr<CSuperCollection> m_values;
    QVariantList m_loaded; // as last read, in id order
    QString m_dataFilesDirectory;
    QString m_applicationName;
    QString m_shortAppName;
};
