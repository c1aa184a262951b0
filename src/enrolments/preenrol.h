#pragma once

#include <QList>
#include <QString>

#include <optional>

// The pre-enrolment list: the students waiting for a place in a program whose
// classes are not settled yet, one entry per student and program, with free-text
// preferences.
namespace imodEnrolments {

// The longest preferences text an entry holds (the size of its column); the database
// refuses a longer one.
constexpr int PreEnrolPreferencesLength = 255;

struct PreEnrolEntry
{
    qint32 studentId = 0;
    QString firstName, lastName; // empty when the student row is gone
    QString preferences;
};

// The entries of the program, in the order the database gives them; with a search
// text only those whose student's last name contains it. Errors reach the caller.
QList<PreEnrolEntry> ReadPreEnrolList(qint32 programId, const QString &searchText);

// The preferences as the list window stores an edit: without double quotes and
// apostrophes.
QString CleanPreEnrolPreferences(const QString &answer);

// What became of an edit or a removal of an entry, read again inside its write (told
// by the caller): Written; Gone, the entry no longer in the file; Changed, its
// preferences no longer those the list showed; Refused, by the database error given.
// Nothing is written but on Written.
struct PreEnrolWrite
{
    enum Outcome { Written, Gone, Changed, Refused } outcome = Written;
    int error = 0;
};

// Stores the edited preferences (cleaned first) of the entry whose preferences the
// list showed as `shown`; an answer that is empty once cleaned, or the preferences
// shown, changes nothing and gives no result.
std::optional<PreEnrolWrite> EditPreEnrolPreferences(qint32 studentId, qint32 programId,
                                                     const QString &shown,
                                                     const QString &answer);

// Takes the entry off the list, when it is still on it.
PreEnrolWrite CancelPreEnrolEntry(qint32 studentId, qint32 programId);

} // namespace imodEnrolments
