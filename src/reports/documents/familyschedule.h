#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace reports {
class ReportPage;
}

// The family schedule: the current (Tentative and Confirmed) bookings of a family's
// members, as a report page of its own or as the enrolment details of a statement.
namespace mReports {

// The family's StudentID in a family text as the pick lists show it
// ("Lee, Ann (ID#12)"): the number between the last "(ID#" and the next ")", so that
// a name holding the marker does not mislead it. Nothing when the text has no such
// part or no number above 0 in it.
std::optional<qint32> FamilyIdInText(const QString &familyText);

// The "Family Schedule" page: its head, the schedule in the report form, the footer,
// then the viewer shows it and the loading window goes. One family asked for by a
// text without "(ID#", a number and ")" is refused with "Please choose a family from
// the list." ("Oops!") and nothing is written. A failure deletes the page and reaches
// the caller.
void ShowFamilySchedule(bool individualProgram, bool individualFamily, const QString &familyText,
                        const QString &programText, const QString &programPattern,
                        const QString &familyPattern);

// Writes the schedule into the caller's open page and leaves it open, the hourglass
// showing. programPattern is a Like pattern of the program's name ("%" and "_" the
// only wildcards); familyPattern is not used. The report form adds the heading lines,
// each family's name and grey column heads; the statement form has light-blue heads.
// With messageRow each family table that has rows gets the centre's invoice message.
// Every value from the data file or the settings is escaped. A family text that
// names no family (individualFamily) raises vb::Error 13.
void BuildFamilySchedule(bool individualProgram, bool individualFamily, const QString &familyText,
                         const QString &programText, const QString &programPattern,
                         const QString &familyPattern, reports::ReportPage &page, bool reportForm,
                         const QString &tableWidth, bool messageRow);

// The schedules of many families on the programs whose names are like the pattern, read
// at once for a batch of statements: the families' bookings in one statement, what each
// owes in another, the instructors once a program. write() puts into the page what
// BuildFamilySchedule(true, true, "(ID#<family>)", …, page, false, tableWidth, false)
// writes for a family that is on file.
class FamilySchedules
{
public:
    FamilySchedules(const QString &programPattern, const QList<qint32> &familyIds);
    ~FamilySchedules();
    void write(reports::ReportPage &page, qint32 familyId, const QString &tableWidth) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace mReports
