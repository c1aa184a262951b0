/*
 * Holds the fixed list of reports with the options each needs, and two tables of functions
 * registered at run time, one for generators and one for exporters. Registration accepts only
 * known titles, and the availability tests and lookups then read the same tables. Registering a
 * generator also publishes a named procedure that runs the report through an options window.
 * Titles are the keys throughout and are compared exactly, so a changed title must change wherever
 * it is used.
 */
#include "reportcatalogue.h"

#include "platform/ui/callbyname.h"
#include "platform/ui/form.h"
#include "platform/ui/windowregistry.h"

#include <QHash>

namespace reports {

namespace {

// The table is made on first use, so registration works even from code that runs during static
// initialisation.
QHash<QString, ReportGenerator> &generators()
{
    static QHash<QString, ReportGenerator> g;
    return g;
}

// Kept apart from the generators because a title may have an exporter, a generator or both.
QHash<QString, ReportGenerator> &exporters()
{
    static QHash<QString, ReportGenerator> e;
    return e;
}

// The third field is a value for the few titles that need one and is empty for the rest. The two
// attendance grid reports, for example, differ here by false and true.
QList<CatalogueEntry> buildCatalogue()
{
    using O = ReportOptions;
    return {
        {QStringLiteral("Most Valuable Families"), O::AtOnce, 20},
        {QStringLiteral("Student Full Details"), O::None, {}},
        {QStringLiteral("Students With Passport Out or No Passport"), O::Class, {}},
        {QStringLiteral("Class List with Summary Data"), O::Class, {}},
        {QStringLiteral("Classes List"), O::Class, {}},
        {QStringLiteral("Students with No Passport"), O::Class, {}},
        {QStringLiteral("Students with Passport Held In the Centre"), O::Class, {}},
        {QStringLiteral("Students with Passport Out of the Centre"), O::Class, {}},
        {QStringLiteral("Tentative Bookings"), O::Class, {}},
        {QStringLiteral("Parent Alerts"), O::Class, {}},
        {QStringLiteral("Waiting List Bookings"), O::Class, {}},
        {QStringLiteral("No Show Bookings"), O::Class, {}},
        {QStringLiteral("Internal Alerts"), O::Class, {}},
        {QStringLiteral("Cancelled Bookings"), O::Class, {}},
        {QStringLiteral("All Alerts"), O::Class, {}},
        {QStringLiteral("Confirmed Bookings"), O::Class, {}},
        {QStringLiteral("Catch-Up List"), O::Dates, {}},
        {QStringLiteral("Class List with Full Student Details"), O::Class, {}},
        {QStringLiteral("Amount Owing - Bookings List"), O::Class, {}},
        {QStringLiteral("Amount Owing - Program Summary"), O::AtOnce, {}},
        {QStringLiteral("Class List"), O::Class, {}},
        {QStringLiteral("Class List with Attendance Grid"), O::Class, false},
        {QStringLiteral("Class List with Blank Attendance Grid"), O::Class, true},
        {QStringLiteral("Payment List"), O::Dates, {}},
        {QStringLiteral("Payment Method Detail"), O::Dates, {}},
        {QStringLiteral("Payment Method Summary"), O::Dates, {}},
        {QStringLiteral("Tax Code Summary by Payment Method"), O::Dates, {}},
        {QStringLiteral("Payments by Tax Code Detail"), O::Dates, {}},
        {QStringLiteral("Payments by Tax Code Summary"), O::Dates, {}},
        {QStringLiteral("Clear Accounts History"), O::Dates, {}},
        {QStringLiteral("Discounts"), O::Dates, {}},
        {QStringLiteral("Bookings Owing Reconciliation"), O::None, {}},
        {QStringLiteral("GST Summary [Accrual]"), O::Dates, {}},
        {QStringLiteral("GST Summary [Cash]"), O::Dates, {}},
        {QStringLiteral("GST Detail [Accrual]"), O::Dates, {}},
        {QStringLiteral("GST Detail [Cash]"), O::Dates, {}},
        {QStringLiteral("Average Life Time Value [Cash]"), O::AtOnce, {}},
        {QStringLiteral("Average Life Time Value [Accrual]"), O::AtOnce, {}},
        {QStringLiteral("Average Spend - Program Summary [Cash]"), O::AtOnce, {}},
        {QStringLiteral("Average Spend - Program Summary [Accrual]"), O::AtOnce, {}},
        {QStringLiteral("Amount Received - Program Summary"), O::AtOnce, {}},
        {QStringLiteral("Salesperson Summary"), O::Dates, {}},
        {QStringLiteral("Class Notes"), O::Class, {}},
        {QStringLiteral("Active Students"), O::Dates, {}},
        {QStringLiteral("Inactive Students"), O::Dates, {}},
        {FamilyScheduleTitle, O::Family, {}},
        {QStringLiteral("Total Enrolments - Program Summary"), O::AtOnce, {}},
        {QStringLiteral("Birthday Report"), O::Dates, {}},
        {QStringLiteral("Class List with Assessments"), O::Class, {}},
        {QStringLiteral("Bookings with Credit Balances"), O::AtOnce, {}},
        {QStringLiteral("Balances from Deleted Classes"), O::AtOnce, {}},
        {QStringLiteral("Students Who Haven't Attended"), O::Class, {}},
    };
}

} // namespace

const QList<CatalogueEntry> &ReportCatalogue()
{
    // Built once and never changed, so the pointers FindCatalogueEntry hands out stay valid while
    // the program runs.
    static const QList<CatalogueEntry> catalogue = buildCatalogue();
    return catalogue;
}

const CatalogueEntry *FindCatalogueEntry(const QString &title)
{
    for (const CatalogueEntry &entry : ReportCatalogue()) {
        // The whole title must match: "Class List" does not find "Class List with Assessments". An
        // unknown title gives null, which callers must test.
        if (entry.title == title)
            return &entry;
    }
    return nullptr;
}

const QStringList &ReportExportTitles()
{
    static const QStringList titles = {QStringLiteral("Total Enrolments - Program Summary"),
                                       QStringLiteral("Payment List")};
    return titles;
}

QString ReportProcedureName(const QString &title)
{
    // "Discounts" becomes "Report:Discounts".
    return QStringLiteral("Report:") + title;
}

bool RegisterReportGenerator(const QString &title, ReportGenerator generator)
{
    // "Family Schedule" is in the catalogue but is refused here, because IsReportAvailable judges
    // it by a procedure of its own and not by this table.
    if (!FindCatalogueEntry(title) || title == FamilyScheduleTitle)
        return false;
    // An empty generator withdraws the report: its entry goes, and the procedure name is given an
    // empty function in place of the earlier one. This counts as success even if nothing was
    // registered.
    if (!generator) {
        generators().remove(title);
        ui::RegisterProcedure(ReportProcedureName(title), {});
        return true;
    }
    // A second registration replaces the first. The generator has been moved from after this line
    // and must not be used again below.
    generators().insert(title, std::move(generator));
    // The procedure holds only the title and ignores its arguments. It starts the run by name on a
    // new options window, and does nothing if that window cannot be made.
    ui::RegisterProcedure(ReportProcedureName(title), [title](const QVariantList &) {
        if (ui::Form *options = ui::CreateWindowByName(QStringLiteral("frmReportOpt")))
            ui::callByName(options, QStringLiteral("LoadStraightAway"), {title});
        return QVariant();
    });
    return true;
}

bool RegisterReportExport(const QString &title, ReportGenerator exporter)
{
    // Only the export titles are accepted, whatever the catalogue holds. Unlike a generator, an
    // exporter gets no named procedure.
    if (!ReportExportTitles().contains(title))
        return false;
    if (exporter)
        exporters().insert(title, std::move(exporter));
    else
        exporters().remove(title);
    return true;
}

bool IsReportAvailable(const QString &title)
{
    if (title == FamilyScheduleTitle)
        return ui::IsProcedureRegistered(FamilyScheduleProcedure);
    return generators().contains(title);
}

bool IsReportExportAvailable(const QString &title)
{
    return exporters().contains(title);
}

ReportGenerator ReportGeneratorOf(const QString &title)
{
    // An unknown title gives an empty function, so test the result before calling it. The caller
    // gets its own copy, which a later registration or removal does not touch.
    return generators().value(title);
}

ReportGenerator ReportExportOf(const QString &title)
{
    // Empty for a title without an exporter, as with ReportGeneratorOf.
    return exporters().value(title);
}

} // namespace reports
