// The catalogue of report titles and the registration of their generators and exports.
#include "platform/ui/windowregistry.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"

#include <gtest/gtest.h>

namespace {

using reports::ReportOptions;

// One expected entry: the exact title, the kind of options it asks for and the argument that goes
// with it. An empty argument means none, which is not the same as false: the two attendance grid
// titles are told apart by false and true.
struct Row
{
    const char *title;
    ReportOptions options;
    QVariant argument;
};

// The 52 titles in the order they are compared, as the report run accepts them.
const Row Expected[] = {
    {"Most Valuable Families", ReportOptions::AtOnce, 20},
    {"Student Full Details", ReportOptions::None, {}},
    {"Students With Passport Out or No Passport", ReportOptions::Class, {}},
    {"Class List with Summary Data", ReportOptions::Class, {}},
    {"Classes List", ReportOptions::Class, {}},
    {"Students with No Passport", ReportOptions::Class, {}},
    {"Students with Passport Held In the Centre", ReportOptions::Class, {}},
    {"Students with Passport Out of the Centre", ReportOptions::Class, {}},
    {"Tentative Bookings", ReportOptions::Class, {}},
    {"Parent Alerts", ReportOptions::Class, {}},
    {"Waiting List Bookings", ReportOptions::Class, {}},
    {"No Show Bookings", ReportOptions::Class, {}},
    {"Internal Alerts", ReportOptions::Class, {}},
    {"Cancelled Bookings", ReportOptions::Class, {}},
    {"All Alerts", ReportOptions::Class, {}},
    {"Confirmed Bookings", ReportOptions::Class, {}},
    {"Catch-Up List", ReportOptions::Dates, {}},
    {"Class List with Full Student Details", ReportOptions::Class, {}},
    {"Amount Owing - Bookings List", ReportOptions::Class, {}},
    {"Amount Owing - Program Summary", ReportOptions::AtOnce, {}},
    {"Class List", ReportOptions::Class, {}},
    {"Class List with Attendance Grid", ReportOptions::Class, false},
    {"Class List with Blank Attendance Grid", ReportOptions::Class, true},
    {"Payment List", ReportOptions::Dates, {}},
    {"Payment Method Detail", ReportOptions::Dates, {}},
    {"Payment Method Summary", ReportOptions::Dates, {}},
    {"Tax Code Summary by Payment Method", ReportOptions::Dates, {}},
    {"Payments by Tax Code Detail", ReportOptions::Dates, {}},
    {"Payments by Tax Code Summary", ReportOptions::Dates, {}},
    {"Clear Accounts History", ReportOptions::Dates, {}},
    {"Discounts", ReportOptions::Dates, {}},
    {"Bookings Owing Reconciliation", ReportOptions::None, {}},
    {"GST Summary [Accrual]", ReportOptions::Dates, {}},
    {"GST Summary [Cash]", ReportOptions::Dates, {}},
    {"GST Detail [Accrual]", ReportOptions::Dates, {}},
    {"GST Detail [Cash]", ReportOptions::Dates, {}},
    {"Average Life Time Value [Cash]", ReportOptions::AtOnce, {}},
    {"Average Life Time Value [Accrual]", ReportOptions::AtOnce, {}},
    {"Average Spend - Program Summary [Cash]", ReportOptions::AtOnce, {}},
    {"Average Spend - Program Summary [Accrual]", ReportOptions::AtOnce, {}},
    {"Amount Received - Program Summary", ReportOptions::AtOnce, {}},
    {"Salesperson Summary", ReportOptions::Dates, {}},
    {"Class Notes", ReportOptions::Class, {}},
    {"Active Students", ReportOptions::Dates, {}},
    {"Inactive Students", ReportOptions::Dates, {}},
    {"Family Schedule", ReportOptions::Family, {}},
    {"Total Enrolments - Program Summary", ReportOptions::AtOnce, {}},
    {"Birthday Report", ReportOptions::Dates, {}},
    {"Class List with Assessments", ReportOptions::Class, {}},
    {"Bookings with Credit Balances", ReportOptions::AtOnce, {}},
    {"Balances from Deleted Classes", ReportOptions::AtOnce, {}},
    {"Students Who Haven't Attended", ReportOptions::Class, {}},
};

// Compares the catalogue with the table by position, so moving an entry fails just as changing one
// does. A new report needs its row at the same place in both.
TEST(ReportCatalogue, TheTitlesInOrderWithTheirOptionsAndArguments)
{
    const QList<reports::CatalogueEntry> &catalogue = reports::ReportCatalogue();
    // An ASSERT, because the loop indexes the table by the catalogue's positions and would run
    // past its end if the catalogue were longer.
    ASSERT_EQ(catalogue.size(), qsizetype(std::size(Expected)));
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        const Row &row = Expected[i];
        EXPECT_EQ(catalogue[i].title, QLatin1String(row.title)) << i;
        EXPECT_EQ(catalogue[i].options, row.options) << row.title;
        EXPECT_EQ(catalogue[i].argument, row.argument) << row.title;
        // The type is compared as well, since QVariant can hold numeric values of different types
        // to be equal, such as 1 and true.
        EXPECT_EQ(catalogue[i].argument.typeId(), row.argument.typeId()) << row.title;
        // Compares addresses, not contents: the lookup must return the catalogue's own entry. It
        // also proves the titles unique, because a repeated one would be found at its first place
        // and fail at its second.
        EXPECT_EQ(reports::FindCatalogueEntry(QLatin1String(row.title)), &catalogue[i]);
    }
    // Compared exactly: a letter of another case is another title; "Dropouts" and
    // "Duplicate Names" open windows of their own.
    for (const char *other : {"class list", "Students with Passport Out or No Passport",
                              "Class List ", "Dropouts", "Duplicate Names", ""})
        EXPECT_EQ(reports::FindCatalogueEntry(QLatin1String(other)), nullptr) << other;
    // Just these two titles take an export. They come in an order of their own, as Payment List
    // stands earlier in the catalogue.
    EXPECT_EQ(reports::ReportExportTitles(),
              QStringList({"Total Enrolments - Program Summary", "Payment List"}));
}

// Registers, checks and removes a generator and an export for each title. A refused title must
// leave no trace: it is not available and no procedure carries its name.
TEST(ReportCatalogue, OnlyCatalogueTitlesTakeGeneratorsAndEachRegistersItsProcedure)
{
    // Does nothing, as the test looks only at whether it is registered and never runs a report.
    const auto fake = [](reports::ReportRun &) {};
    const struct
    {
        const char *title;
        // The expected answer to three questions at once: whether the registration is accepted,
        // whether the report is then available and whether its procedure exists.
        bool generator;
        // Expected separately from the generator: Discounts takes a generator but no export.
        bool exporter;
    } cases[] = {
        {"Class List", true, false},
        {"Payment List", true, true},
        {"Total Enrolments - Program Summary", true, true},
        {"class list", false, false},
        {"Dropouts", false, false},
        {"Discounts", true, false},
        {"Family Schedule", false, false}, // run by its own procedure
    };
    for (const auto &c : cases) {
        const QString title = QLatin1String(c.title);
        // The procedure's name is the title behind a fixed prefix, so Class List is registered as
        // "Report:Class List".
        const QString procedure = QStringLiteral("Report:") + title;
        EXPECT_EQ(reports::RegisterReportGenerator(title, fake), c.generator) << c.title;
        EXPECT_EQ(reports::IsReportAvailable(title), c.generator) << c.title;
        EXPECT_EQ(ui::IsProcedureRegistered(procedure), c.generator) << c.title;
        EXPECT_EQ(reports::RegisterReportExport(title, fake), c.exporter) << c.title;
        EXPECT_EQ(reports::IsReportExportAvailable(title), c.exporter) << c.title;
        // An empty function takes the registration back. This is done for the refused titles too,
        // where it must change nothing, and it keeps the fake out of other tests, as the registry
        // is shared.
        reports::RegisterReportGenerator(title, {});
        reports::RegisterReportExport(title, {});
        EXPECT_FALSE(reports::IsReportAvailable(title)) << c.title;
        EXPECT_FALSE(ui::IsProcedureRegistered(procedure)) << c.title;
        EXPECT_FALSE(reports::IsReportExportAvailable(title)) << c.title;
    }

    // The family schedule is there while the family documents' procedure is.
    EXPECT_FALSE(reports::IsReportAvailable(QStringLiteral("Family Schedule")));
    // This title refuses a generator of its own, so its availability follows another procedure.
    // Being registered is enough; what the procedure returns plays no part.
    ui::RegisterProcedure(reports::FamilyScheduleProcedure,
                          [](const QVariantList &) { return QVariant(); });
    EXPECT_TRUE(reports::IsReportAvailable(QStringLiteral("Family Schedule")));
    // Removing the procedure must make the report unavailable at once, which shows that the answer
    // is looked up on each call and not remembered.
    ui::RegisterProcedure(reports::FamilyScheduleProcedure, {});
    EXPECT_FALSE(reports::IsReportAvailable(QStringLiteral("Family Schedule")));
}

} // namespace
