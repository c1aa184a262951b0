#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The rules and statements of the day patterns editor: a pattern's name, its run
// weekdays (the Days columns RunMon ... RunSun, Monday first) and its place in
// the lists of days.
namespace daypatterns {

using RunDays = std::array<bool, 7>;

// The name without any double quote or apostrophe: Tom's Day -> Toms Day.
QString CleanDayName(const QString &name);

// A weekday name in any letter case ("Monday" ... "Sunday") runs on exactly that
// weekday and no other; any other name may run on any weekdays, none included.
bool IsValidDaySetup(const QString &name, const RunDays &runs);

// The refusal of an invalid setup: the weekday names as written have a special
// meaning to the program; the same names in other letter case are to be reviewed.
QString InvalidSetupMessage(const QString &name);

// Whether a pattern other than the one stored as `except` has the name (compared
// as the database compares text, without regard to case). Raises the engine's
// error when the read fails.
bool DayNameTaken(const QString &name, const QString &except);

// Adds a pattern, with its runs and the Sequence `sequence`, or writes over the one
// stored as `storedName` its name and runs (a rename also moves the classes of that
// pattern to the new name; its place in the lists stays as stored), in one transaction.
// Raises the engine's error, having changed nothing, when a statement fails or no
// pattern is stored as `storedName`.
void SaveDayPattern(bool adding, const QString &storedName, const QString &name,
                    const RunDays &runs, int sequence);

// Deletes the pattern in one transaction that counts its classes first: 0 when it
// was deleted (or was no longer there), else the number of classes that run on it
// (one may have been added since the deletion was asked for) and nothing changes.
// Raises the engine's error, having changed nothing, when a statement fails.
int DeleteDayPattern(const QString &name);

// Numbers the patterns 0, 1, 2 ... in the order given (`names`), in one transaction
// that reads the stored order first: only a pattern whose number is not its position
// is written. Not written, nothing written, when the stored order is no longer
// `listed`, the order the list was filled with (a pattern added, deleted, renamed or
// moved on another workstation since); `gone` then names the listed patterns no longer
// stored, when no pattern is stored that the list did not hold (else one may have been
// renamed: the order is told changed, nobody gone). A write the file refuses leaves
// nothing written and gives its error in `error`; never raises.
struct SequenceSave
{
    bool written = true;
    QStringList gone;
    QString error; // the engine's refusal: "(Err#n - description)"
};
SequenceSave SaveDaySequence(const QStringList &listed, const QStringList &names);

} // namespace daypatterns
