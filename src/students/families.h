#pragma once

#include <functional>

#include <QDate>
#include <QList>
#include <QMap>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Families: a family is the Students row of its contact person (Vendor "Y",
// Special "N", its own Family 0); a member is a row whose Family holds that row's
// StudentID. These are the rows behind the family panel of the record window,
// the new-family, change-family and add-to-family windows and the family window.
// Failures reach the caller; every change of several rows is one transaction.
// Students.Family is written only by: the record window's save (its family tag, when a
// number), the employee window's save, CreateFamily (the new row, 0), SaveFamily (the
// family row, 0), SetFamilyOfPerson, DeleteFamily (every member made an individual, 0)
// and the structure upgrade's grouping by home phone (core/familygroupings.h).
namespace imodStudents {

// The Students positions of the contact details: [Parents Name] to [Email Address].
constexpr int FirstContactColumn = 4;
constexpr int LastContactColumn = 12;

// The family number written in a family text "Last, First (ID#n)" (or "First Last
// (ID#n)"): the text after the first " (ID#" without the text's last character;
// "0" when the text holds no " (ID#"; nothing when no character follows the marker.
// The number part is given as it stands, a number or not.
std::optional<QString> FamilyNumberText(const QString &familyText);

// "Last, First (SID#n)" or, first name first, "First Last (SID#n)".
QString PersonListText(qint32 studentId, const QString &first, const QString &last,
                       bool firstNameFirst = false);

// Adds a family row with the contact person's names and contact name; gives its
// StudentID. Nothing stays behind when it fails.
qint32 CreateFamily(const QString &first, const QString &last, const QString &contactName);

// The nine contact details (positions 4 to 12, Null as "") of a row; nothing
// when there is no such row.
std::optional<QStringList> ReadContactDetails(qint32 studentId);

// Copies the contact details at `positions` (4 to 12; others are passed over) of the
// person's row as stored now to the family that row names now (its Family column) and to
// every member of it, in one transaction that reads the row first: the columns the user
// changed go to the family the file holds, whichever family the window showed. Nothing
// when the row or its family is no longer there, or names no family.
// A row's own detail changed on another workstation since the window showed it (`shown`,
// ReadMembersContact with the family) is asked about (core::shownValueWritable), not
// written over.
void CopyContactToFamily(qint32 studentId, const QList<int> &positions,
                         const QHash<qint32, QStringList> &shown = {});

// The family row as the family window shows it.
struct FamilyRow
{
    qint32 familyId = 0;
    QMap<int, QString> texts; // positions 0 to 12 and 14; Null as ""
    QDate dateOfBirth;        // position 3
    bool student = false;     // position 17 "Y"
    bool employee = false;    // position 18 "Y"
    QString barcode;
};
std::optional<FamilyRow> ReadFamilyRow(qint32 familyId);

// Runs `read`, the reads of a family's window (the family's row, its members' rows): over a
// slow link their pages are fetched side by side first, in two waves (the family's row and
// its members' entries in the index of families, then the members' rows), and `read` runs
// under the same read lock as the last, rather than each statement reading a page a round
// trip. `read` must not wait for the user (it holds the file). On a quick link, or for
// family 0, `read` just runs.
void ReadFamilyRecord(qint32 familyId, const std::function<void()> &read);

struct FamilyMember
{
    qint32 studentId = 0;
    QString first;
    QString last;
};
// Every row whose Family is the family's number, in stored order.
QList<FamilyMember> ReadFamilyMembers(qint32 familyId);

// Puts the person into the family (0: makes it an individual); false when there
// is no such row.
bool SetFamilyOfPerson(qint32 studentId, qint32 familyId);

// Adds the person to the family, in one transaction that reads the person's family
// first: AlreadyMember (nothing written) when the person is in this family already,
// Changed when the family is no longer the one the decision was made on
// (decidedFamily: the individual's 0, or the family the user agreed to move the
// person from), Missing when there is no such row, FamilyGone when the family's own row is
// no longer in the file (deleted on another workstation since its window was opened).
enum class FamilyJoin { Added, AlreadyMember, Changed, Missing, FamilyGone };
FamilyJoin AddPersonToFamily(qint32 studentId, qint32 familyId, qint32 decidedFamily);

// What the family window saves.
struct FamilyEdits
{
    QMap<int, QString> texts; // positions 1, 2 and 4 to 12, 14
    QDate dateOfBirth;        // invalid: the stored value stays
    QString barcode;          // "" for none
    QString barcodeShown;     // as the window showed it: another is checked free at the save
    bool student = false;
    bool employee = false;
    // The members' contact details as the window showed the family (ReadMembersContact):
    // a member's own detail changed since on another workstation is asked about before
    // the family's is copied over it. A member not among them takes the family's.
    QHash<qint32, QStringList> membersShown;
};
// The contact details (positions 4 to 12) of each member of the family (and, when asked,
// of the family's own row), by StudentID; none for family 0.
QHash<qint32, QStringList> ReadMembersContact(qint32 familyId, bool withFamily = false);
// Writes the family row (0: a new one) and its contact details at the positions
// `copied` (4 to 12: those the user changed), as the row holds them once settled, into
// every member (one whose own detail another workstation changed since `membersShown` is
// asked about, core::shownValueWritable), in one transaction; gives the row's StudentID. A failure changes
// nothing; error 3021 when the row has gone.
qint32 SaveFamily(qint32 familyId, const FamilyEdits &edits, const QList<int> &copied,
                  const QDate &today = {});

// Deletes the family row and its own bookings (their payments stay) and makes
// every member an individual, in one transaction; then the photograph file goes.
// The two statements on Students run on the connection directly, unlogged. The
// transaction counts the row's own bookings first: when they are no longer the
// number the user was told (bookingsTold), nothing is written and it gives false.
bool DeleteFamily(qint32 familyId, const QString &photoFile, qint32 bookingsTold);

} // namespace imodStudents
