#pragma once

#include "platform/vb/currency.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace jet {
class Recordset;
}

class QWidget;

// Questions about one person of the Students table, for the whole program. Each
// call reads the database afresh and writes nothing. A database failure reaches
// the caller (jet or vb errors), except where a function says otherwise; an ID of
// 0 always means "not found". Names and barcodes reach SQL only as quoted text.
namespace imodStudents {

// "First Last"; "" when there is no such person.
QString GetStudentName(qint32 studentId);
// The pick-list text "Last, First (SID#n)"; "" when there is no such person.
QString GetStudentListName(qint32 studentId);
// The StudentID of the booking; 0 when there is none or on any failure.
qint32 GetStudentIDFromBooking(qint32 bookingId);
// The person's Family (the family contact's StudentID), 0 without one or without a row.
qint32 GetFamilyID(qint32 studentId);
// Which of the people are members of the family (their Family is the family's StudentID);
// none for family 0. One short read, whatever the number of people asked about.
QSet<qint32> FamilyMembersAmong(qint32 familyId, const QList<qint32> &studentIds);
// The program of the class with the latest EndDate among all the student's
// bookings; "" without bookings.
QString GetProgramHistory(qint32 studentId);
// The StudentID of a person whose first name, a blank and last name equal the text
// (without regard to case); 0 when none. A Null name part never matches.
qint32 GetStudentIDByName(const QString &name);
// "In" for Issued 1, "Out" for 2, "None" otherwise. The person must exist.
QString GetPassportCode(qint32 studentId);
// The same code of a value of Issued (Null is "None").
QString PassportCodeFor(const QVariant &issued);
// The Notes of an existing person ("" when Null).
QString GetStudentNotes(qint32 studentId);
// What the reads of ReadWithStudentBookings go through beyond the student's bookings (and
// the class's): nothing more, their classes' rows too, or their classes' and their ledger's.
enum class BookingPages { Rows, Classes, Ledger };
// Runs `read`, statements on the student's bookings (and on the bookings of `classId` when
// not 0): over a slow link the pages they read are fetched side by side first, and `read`
// runs under the same read lock as the last of those fetches, so that it holds the file for
// a few round trips rather than one a page. The pages fetched: the student's bookings'
// index entries and rows (and the class's, its row and the programs' rows), and what `pages`
// adds, with the ends of the bookings' and the payments' trees, where a booking saved after
// the read goes; the steps under one read lock while it is young. On a quick link, or
// inside another read, `read` just runs.
void ReadWithStudentBookings(qint32 studentId, qint32 classId, BookingPages pages,
                             const std::function<void()> &read);
// Runs `read`, the reads of a student's record window (the student's row and family, the
// balance, the bookings with their sums, classes and instructors, the ledger, assessments and
// memberships): over a slow link their pages are fetched side by side first, a few waves in
// all (the keys each wave finds lead to the next), and `read` runs under the same read lock
// as the last, rather than each statement reading a page a round trip. `read` must not wait
// for the user (it holds the file). On a quick link `read` just runs.
void ReadStudentRecord(qint32 studentId, const std::function<void()> &read);
// Runs `sql`, a statement on Students whose WHERE clause ends with "AND" (or "WHERE"), over
// the whole table in ranges of StudentIDs, each range's condition added to it: each range a
// short read of its own, sized by its time, the others' waiting saves let in before it
// (core::ReadInRanges), over a slow link its rows' pages fetched side by side. `row` is run
// on each row read, range after range in the order of the keys. Failures reach the caller.
void ReadStudentsInRanges(const QString &sql, const std::function<void(jet::Recordset &)> &row);
// Charges less payments, discounts and discount tax of the person's ledger rows
// (by SID); negative is a credit, 0 without rows.
vb::Currency GetStudentBalance(qint32 studentId);
// The same over the ledger rows of the student's bookings in programs whose
// overdue date (AmountOverdue) has passed; 0 when none.
vb::Currency GetOverdueAmount(qint32 studentId);
// "Last, First (ID#n)" of the family contact row; "(individual)" when there is none.
QString GetFamilyContactName(qint32 familyId);
// [Parents Name]; "" without a row.
QString GetParentsName(qint32 studentId);
// Whether the Notes of an existing person hold at least one character (blanks count).
bool HasStudentNotes(qint32 studentId);
// The student's Confirmed and Tentative bookings in classes of the program.
qint32 CountBookingsInProgram(qint32 studentId, qint32 programId);
// The student's bookings with the status "No Show".
qint32 CountNoShows(qint32 studentId);
// Whole years from the date of birth to today (an invalid today means the
// current date); a 29 February birthday falls on 1 March in a common year.
qint32 GetAgeYears(const QDate &dateOfBirth, const QDate &today = {});
// The age for lists: up to 2 years (or born in the future) the calendar months
// and "m"; 18 and over the years; between them the years, with "½" when more
// than six calendar months have passed since the last whole year.
QString GetAgeText(const QDate &dateOfBirth, const QDate &today = {});
// The Family of an existing person when it is not 0, otherwise the person itself.
qint32 GetAccountHolderID(qint32 studentId);
// The first person holding the barcode; 0 when none.
qint32 GetStudentIDByBarcode(const QString &barcode);
// The StudentID of a row other than `personId` that holds the barcode; 0 when none does.
qint32 BarcodeHolderBesides(qint32 personId, const QString &barcode);
// Refills a list (a ui::SimpleCombo, list box or combo box) with the people of the
// kinds asked for ("First Last" or "Last, First"); each item's data is the
// StudentID, or the InstructorID of an employee with an instructor row when
// employees and instructorIds are both set. People who share a name are told
// apart by their number: " (SID#" and the StudentID and ")", " (ID#" for families.
// 0, or the number of the error that stopped it (the items added so far stay).
qint32 FillPersonCombo(QWidget *list, bool students, bool employees, bool families,
                       bool firstNameFirst, bool instructorIds);
// The same list filled a piece at a time, for a window that shows the first names at once
// and fills in the rest between its events: each piece is one short statement over a range
// of StudentIDs (its own read of the shared file, sized by its time, the others' waiting
// writes let in before it), its items added to the list as it is read. A name met again in
// a later piece marks the item already in the list as well.
class PersonPieces
{
public:
    PersonPieces(bool students, bool employees, bool families, bool firstNameFirst,
                 bool instructorIds);
    ~PersonPieces();
    PersonPieces(const PersonPieces &) = delete;
    PersonPieces &operator=(const PersonPieces &) = delete;
    // Reads the next piece into `list` (cleared before the first); false once the list is
    // whole. Failures are thrown; the pieces read before stay in the list.
    bool fillNext(QWidget *list);
    bool whole() const;

private:
    struct State;
    std::unique_ptr<State> m;
};

// Reads a date typed in the pattern of Global::DateFormat ("dd/mm/yyyy",
// "mm/dd/yyyy", "dd-mmm-yyyy" ...); days and months may have one digit. An
// invalid QDate when the text is no date in that pattern, or one before the year 1000 (a
// year typed short).
QDate ParseDateText(const QString &text);
// A typed date: in the pattern of Global::DateFormat, else any form the runtime
// reads (a year of two figures 1930 to 2029); an invalid QDate when the text is empty, no
// date, or a date before the year 1000 ("1/3/202").
QDate ReadDateText(const QString &typed);
// ReadDateText of any year the runtime reads: for the two ends of a range looked up, which
// tells a year outside the stored ones in its own words.
QDate ReadAnyDateText(const QString &typed);
// The words of a date box that holds no date, for a save refused because of it.
QString DateNotAcceptedText();

// A first or last name as it is kept: without the blanks, tabs or line breaks typed or
// pasted before or after it, any run of them inside it one blank. "Smith " would be another
// name than "Smith" to the duplicate checks, and " Smith" one that a search typed from its
// first letter never finds.
QString NameAsKept(const QString &typed);

} // namespace imodStudents
