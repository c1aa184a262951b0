#include "core/centresettings.h"
#include "core/csupercollection.h"
#include "core/globaldata.h"
#include "core/numbertext.h"
#include "datafile.h"

#include "platform/jet/recordset.h"
#include "platform/jet/sql/error.h"
#include "platform/vb/convert.h"
#include "platform/vb/currency.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"

#include <QLocale>
#include <functional>
#include <optional>

namespace {

long errorNumberOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::Error &e) {
        return e.number();
    }
    return 0;
}

QVariant column(const QString &sql, const QString &name)
{
    jet::Recordset rs(Global::DbConnection(), sql);
    return rs.value(name);
}

} // namespace

TEST(GlobalSettingsNames, IdsAndNames)
{
    GlobalSettings s;
    EXPECT_EQ(s.Count(), 66);
    EXPECT_EQ(s.GetFieldKeyForId(66), "CentreName");
    EXPECT_EQ(s.GetFieldKeyForId(1), "ABN");
    EXPECT_EQ(s.GetFieldKeyForId(37), "JoiningFee");
    for (int id : {0, 67, -1})
        EXPECT_EQ(s.GetFieldKeyForId(id), "") << id;
    EXPECT_EQ(s.GetFieldIdForKey("CentreName"), 66);
    EXPECT_EQ(s.GetFieldIdForKey("centrename"), -1);
    EXPECT_EQ(s.GetFieldIdForKey("Nothing"), -1);
    for (int id = 1; id <= 66; ++id)
        EXPECT_EQ(s.GetFieldIdForKey(s.GetFieldKeyForId(id)), id);
    EXPECT_EQ(CentreSettingIds::EmailAuthentication, 65);
    EXPECT_EQ(s.GetFieldKeyForId(CentreSettingIds::ShowPayEFT), "ShowPayEFT");
    // Nothing is there before the first load.
    EXPECT_EQ(errorNumberOf([&] { s.Settings(66); }), CSuperCollection::ErrKeyNotFound);
}

using GlobalSettingsTest = DataFileTest;

TEST_F(GlobalSettingsTest, ReadByIdOrByExactName)
{
    createCentreInfo();
    GlobalSettings s;
    s.LoadSettingsFromDb();
    EXPECT_EQ(s.Count(), 66);
    EXPECT_EQ(s.Settings(66), "Centre 1");
    EXPECT_EQ(s.Settings("CentreName"), s.Settings(CentreSettingIds::CentreName));
    EXPECT_EQ(s.Settings(CentreSettingIds::OverdueDays).toInt(), 21);
    EXPECT_EQ(s.Settings("JoiningFee").value<vb::Currency>(), vb::Currency::fromRaw(125000));
    EXPECT_TRUE(s.Settings("EmailServer").isNull());
    EXPECT_EQ(errorNumberOf([&] { s.Settings("centrename"); }), CSuperCollection::ErrKeyNotFound);
    EXPECT_EQ(errorNumberOf([&] { s.Settings(67); }), CSuperCollection::ErrKeyNotFound);
    try {
        s.setSettings("Pool", 1);
        FAIL();
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number(), CSuperCollection::ErrKeyNotFound);
        EXPECT_EQ(e.description(), "Key Pool not found.");
    }
}

TEST_F(GlobalSettingsTest, AssignedValuesLiveUntilTheNextLoad)
{
    createCentreInfo();
    GlobalSettings s;
    s.LoadSettingsFromDb();
    s.setSettings(17, 30);
    EXPECT_EQ(s.Settings("OverdueDays").toInt(), 30);
    s.LoadSettingsFromDb();
    EXPECT_EQ(s.Settings(17).toInt(), 21);
}

TEST_F(GlobalSettingsTest, SaveWritesTheSettingsNamedIntoTheFirstRow)
{
    createCentreInfo(2);
    GlobalSettings s;
    s.setDataFilesDirectory("/data");
    s.setApplicationName("Ovixian Swim School Manager");
    s.setShortAppName("Ovixian");
    s.LoadSettingsFromDb();
    EXPECT_EQ(s.Settings("CentreName"), "Centre 1");

    s.setSettings("CentreName", "O'Brien's \"Swim\" School; #1");
    s.setSettings(CentreSettingIds::OverdueDays, 14);
    s.setSettings("JoiningFee", QVariant::fromValue(vb::Currency::fromRaw(99995)));
    s.setSettings("EmailServer", "smtp.example.com");
    s.setSettings("ABN", QVariant()); // Null
    s.SaveSettingsToDb({CentreSettingIds::CentreName, CentreSettingIds::OverdueDays,
                        CentreSettingIds::JoiningFee, CentreSettingIds::EmailServer,
                        CentreSettingIds::ABN});

    EXPECT_EQ(
        column("SELECT * FROM CentreInfo WHERE CentreName = 'Centre 2'", "OverdueDays").toInt(),
        21);

    GlobalSettings fresh;
    fresh.LoadSettingsFromDb();
    EXPECT_EQ(fresh.Settings(66), "O'Brien's \"Swim\" School; #1");
    EXPECT_EQ(fresh.Settings(17).toInt(), 14);
    EXPECT_EQ(fresh.Settings("JoiningFee").value<vb::Currency>(), vb::Currency::fromRaw(99995));
    EXPECT_EQ(fresh.Settings("EmailServer"), "smtp.example.com");
    EXPECT_TRUE(fresh.Settings("ABN").isNull());
    EXPECT_EQ(fresh.Settings("DataVersion"), "6.2");

    // The program's own values are no part of the data file and survive loads.
    s.LoadSettingsFromDb();
    EXPECT_EQ(s.DataFilesDirectory(), "/data");
    EXPECT_EQ(s.ApplicationName(), "Ovixian Swim School Manager");
    EXPECT_EQ(s.ShortAppName(), "Ovixian");
}

// Another workstation writes the row between the load and the save: what it wrote stays
// unless it is a setting saved here. The receipt counter is saved only over the number
// loaded; over one raised meanwhile nothing at all is written.
TEST_F(GlobalSettingsTest, SaveKeepsWhatOthersWroteSinceTheLoad)
{
    createCentreInfo();
    GlobalSettings s;
    s.LoadSettingsFromDb();
    Global::DbConnection().execute("UPDATE CentreInfo SET NextReceiptNo = 501, UserID = 'BOB', "
                                   "OverdueDays = 9");
    s.setSettings("Phone", "555 0101");
    s.setSettings("OverdueDays", 14);
    s.SaveSettingsToDb({CentreSettingIds::Phone, CentreSettingIds::OverdueDays});
    const QString row = "SELECT * FROM CentreInfo";
    EXPECT_EQ(column(row, "NextReceiptNo").toInt(), 501);
    EXPECT_EQ(column(row, "UserID").toString(), "BOB");
    EXPECT_EQ(column(row, "OverdueDays").toInt(), 14);
    EXPECT_EQ(column(row, "Phone").toString(), "555 0101");

    s.setSettings("NextReceiptNo", 900);
    s.setSettings("Phone", "555 0202");
    EXPECT_EQ(errorNumberOf([&] {
                  s.SaveSettingsToDb({CentreSettingIds::Phone, CentreSettingIds::NextReceiptNo});
              }),
              vb::err::ApplicationDefined);
    EXPECT_EQ(column(row, "NextReceiptNo").toInt(), 501);
    EXPECT_EQ(column(row, "Phone").toString(), "555 0101");
    // Nothing set for the refused save stays in memory: the settings are the file's again.
    EXPECT_EQ(s.Settings("NextReceiptNo").toInt(), 501);
    EXPECT_EQ(s.Settings("Phone").toString(), "555 0101");
    EXPECT_EQ(s.Settings("UserID").toString(), "BOB");

    s.LoadSettingsFromDb();
    s.setSettings("NextReceiptNo", 900);
    s.SaveSettingsToDb({CentreSettingIds::NextReceiptNo});
    EXPECT_EQ(column(row, "NextReceiptNo").toInt(), 900);
}

TEST_F(GlobalSettingsTest, DatabaseErrorsReachTheCaller)
{
    GlobalSettings s;
    EXPECT_THROW(s.LoadSettingsFromDb(), jet::Error); // no CentreInfo table
    Global::DbConnection().execute("CREATE TABLE CentreInfo (CentreName NVARCHAR(255), "
                                   "ABN NVARCHAR(255))");
    Global::DbConnection().execute("INSERT INTO CentreInfo (CentreName, ABN) VALUES ('C', '1')");
    EXPECT_THROW(s.LoadSettingsFromDb(), jet::Error); // a missing column
    EXPECT_EQ(s.Settings(1), "1");                    // what was read before the failure stays
    EXPECT_EQ(errorNumberOf([&] { s.Settings(2); }), CSuperCollection::ErrKeyNotFound);
}

TEST_F(GlobalSettingsTest, LoadGlobalSettingsSetsTheDateFormat)
{
    createCentreInfo();
    Global::DateFormat.clear();
    Global::LoadGlobalSettings();
    EXPECT_EQ(Global::CentreSettings().Settings(66), "Centre 1");
    EXPECT_NE(Global::DateFormat, "DateFormat"); // the shipped language file has one
    EXPECT_FALSE(Global::DateFormat.isEmpty());

    // A language file of the user's own without the entry: the word itself.
    dir.write("home/Language.ini", "[0]\nDateFormat=x\n");
    Global::LoadGlobalSettings();
    EXPECT_EQ(Global::DateFormat, "DateFormat");
}

TEST_F(GlobalSettingsTest, TheDateFormatIsTheRuntimesShortDateInEveryLocale)
{
    createCentreInfo();
    struct Restore
    {
        ~Restore()
        {
            QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
            Global::LoadDateFormat();
        }
    } restore;
    const QDateTime paid = vb::makeDateTime(2026, 11, 12, 9, 5);
    const struct
    {
        QLocale locale;
        const char *pattern;
        const char *shown; // the 12th of November 2026
        std::optional<qint64> typed; // "12,50" typed into an amount box
    } cases[] = {
        {QLocale::c(), "mm/dd/yyyy", "11/12/2026", std::nullopt},
        {QLocale(QLocale::English, QLocale::UnitedStates), "mm/dd/yyyy", "11/12/2026",
         std::nullopt},
        {QLocale(QLocale::English, QLocale::Australia), "dd/mm/yyyy", "12/11/2026", std::nullopt},
        {QLocale(QLocale::German, QLocale::Germany), "dd.mm.yyyy", "12.11.2026", 125000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        Global::LoadGlobalSettings();
        EXPECT_EQ(Global::DateFormat, QString::fromLatin1(c.pattern));
        EXPECT_EQ(vb::ShortDateFormat(), Global::DateFormat);
        const QString shown = QString::fromLatin1(c.shown);
        EXPECT_EQ(vb::Format(paid, Global::DateFormat), shown);
        EXPECT_EQ(vb::Format(paid, QStringLiteral("Short Date")), shown);
        EXPECT_EQ(vb::CStr(paid), shown + " 9:05:00 AM");
        EXPECT_EQ(vb::CDate(shown), vb::makeDateTime(2026, 11, 12));
        // Amounts typed with the locale's decimal symbol; what the program shows reads back.
        const auto typed = core::ReadCurrency(QStringLiteral("12,50"));
        EXPECT_EQ(typed ? std::optional<qint64>(typed->raw()) : std::nullopt, c.typed);
        EXPECT_EQ(core::ReadCurrency(QStringLiteral("$1,234.50")), vb::Currency::fromRaw(12345000));
    }

    // A language file whose entry is no date pattern leaves the runtime's short date alone.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Global::LoadDateFormat();
    dir.write("home/Language.ini", "[1033]\nDateFormat=today\n");
    Global::LoadDateFormat();
    EXPECT_EQ(Global::DateFormat, "today");
    EXPECT_EQ(vb::ShortDateFormat(), "mm/dd/yyyy");
}
