#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The report tree: its groups and reports, the description of each report and what
// opening one does.
namespace reports {

struct ReportTreeGroup
{
    QString title;
    QString key;
    QStringList reports;
};

// The eight groups in order, each with its reports in order.
const QList<ReportTreeGroup> &ReportTreeGroups();

inline const QString ReportCentreWelcome =
    QStringLiteral("Welcome to the Report Centre. Please select a report from the left to view.");

// The description shown for a report; empty for a group and for a report without one.
QString ReportDescription(const QString &title);

// What opening a report of the tree does.
enum class ReportTreeAction {
    ClassOptions,  // a new options window for the class options, shown
    DateOptions,   // for the date range, shown
    FamilyOptions, // for the program and family options, shown
    AtOnce,        // run without showing the options window
    Dropouts,      // the dropouts window (right 35), else the authorisation window
    Duplicates,    // the duplicate names window (right 36), else the authorisation window
};
ReportTreeAction ReportTreeActionOf(const QString &title);

// Whether a report of the tree leads anywhere: its generator or export is registered,
// or, for "Dropouts" and "Duplicate Names", the window it opens.
bool IsTreeReportAvailable(const QString &title);

} // namespace reports
