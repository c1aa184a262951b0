#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace reports {

class ReportRun;

// How the report tree opens a title.
enum class ReportOptions {
    Class,  // the program, day and instructor options
    Dates,  // the date range
    Family, // the program and family options
    AtOnce, // run without showing the options window
    None,   // no node of the tree carries the title
};

// One title of the catalogue: the options it is opened with and the argument its
// generator gets (20 for "Most Valuable Families", Blank for the attendance grids).
struct CatalogueEntry
{
    QString title;
    ReportOptions options;
    QVariant argument;
};

// The 52 titles the report run accepts, in the order they are compared.
const QList<CatalogueEntry> &ReportCatalogue();
// The entry of exactly that title (case counts), or nullptr.
const CatalogueEntry *FindCatalogueEntry(const QString &title);
// The two titles that export to Excel.
const QStringList &ReportExportTitles();

// The family schedule is run by this procedure, which the family documents register,
// with six values: the program option, the family option, the family text, the
// program text and the program and family patterns.
inline const QString FamilyScheduleProcedure = QStringLiteral("mReports::ShowFamilySchedule");
inline const QString FamilyScheduleTitle = QStringLiteral("Family Schedule");

// What writes one report: it gets the run (its file, options and result sets), writes
// the page and hands it over (ReportRun::handOff). An export builds its rows instead.
using ReportGenerator = std::function<void(ReportRun &run)>;

// The generator of a catalogue title; false, and nothing registered, for any other
// title and for the family schedule (its procedure runs it). An empty generator
// removes the title's. Each registration also registers the procedure "Report:" and
// the title, which runs the report at once (through the options window "frmReportOpt"),
// so that windows below the reports see it and wait for it.
bool RegisterReportGenerator(const QString &title, ReportGenerator generator);
// The export of one of the two export titles; false for any other title.
bool RegisterReportExport(const QString &title, ReportGenerator exporter);

// Whether a title can be run: a catalogue title with its generator registered, or the
// family schedule while its procedure is.
bool IsReportAvailable(const QString &title);
bool IsReportExportAvailable(const QString &title);
// The generator or export of a title; an empty function when none is registered.
ReportGenerator ReportGeneratorOf(const QString &title);
ReportGenerator ReportExportOf(const QString &title);

// The procedure name a title's generator registers: "Report:" and the title.
QString ReportProcedureName(const QString &title);

} // namespace reports
