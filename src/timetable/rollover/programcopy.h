#pragma once

#include "core/errorinfo.h"
#include "platform/jet/groupsizes.h"
#include "platform/vb/currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

// Copying one program (term) into a new one: the new Programs row, then every
// class of the old program with its instructors and, when asked, its students.
// The window frmProgCopy runs it as CopyProgram: instructors and students in short
// transactions, undone when one fails.
namespace programcopy {

// An amount as the copy window shows it: "$#####0.00;-$#####0.00" ("" for Null).
QString FormatAmount(const QVariant &amount);

// The new program's details as typed.
struct Entries
{
    QString name;
    QString startDate;
    QString endDate;
    QString sessions;
    QString cost;       // for the full program
    QString perSession; // cost per session
};

// The first refusal of the entries ("You must enter a program name." ...), or the
// empty text when they may be saved. Nothing is read or written.
QString CheckEntries(const Entries &entries);

// The three price boxes. Leaving one of them after an edit recomputes another:
// each step that cannot be done (zero sessions, a text that is no amount or
// number) leaves its box as it was, and both amounts are written in the amount
// form afterwards whenever they are amounts.
struct Prices
{
    QString cost;
    QString perSession;
    QString sessions;
};
// After the full cost: cost per session = full cost / sessions.
void FromFullCost(Prices &prices);
// After the cost per session: full cost = sessions x cost per session.
void FromPerSession(Prices &prices);
// After the number of sessions: the cost that the user cannot type is recomputed
// (per session when the program charges per session, else the full cost).
void FromSessions(Prices &prices, bool chargedPerSession);

// The new Programs row as written.
struct NewProgram
{
    qint32 programId = 0;
    QDateTime startDate;
    QDateTime endDate;
    vb::Currency cost;
    vb::Currency perSession;
};

// Adds the new program: the entries (dates read as dates, amounts as amounts,
// the number of sessions as a whole number), the rest from the source program,
// active, its assessment flags cleared and AmountOverdue the start date plus the
// centre's overdue days. Raises the error when the source program no longer
// exists, an entry cannot be converted or the row cannot be written.
NewProgram CreateProgram(qint32 sourceProgramId, const Entries &entries);

// Re-creates every class of the source program, inactive ones included, in the
// new program: every column as it is but the program, the dates (the new
// program's), the cost (the cost per session for a class charged by
// "Attendance", in any letter case; else the full cost) and the notes (none);
// then its instructors and, with copyStudents, its enrolled students (with
// copyWaiting its waiting list too), charged as new bookings. Gives the number of
// classes copied; raises the first error. Within the caller's transaction, all of
// it is one.
int CopyClasses(qint32 sourceProgramId, const NewProgram &program, bool copyStudents,
                bool copyWaiting);

// The steps of CopyClasses.
struct CopiedClasses
{
    QList<qint32> sources; // the source program's classes, in the order of their keys
    QList<qint32> copies;  // their copies, in the same order
};
// The classes, in the caller's transaction (which holds the write lock since the new
// program's row was written).
CopiedClasses CopyClassRows(qint32 sourceProgramId, const NewProgram &program);

// What a copy of students wrote: the key ranges (after, up to] of the bookings and
// charges of each of its transactions, for RemoveCopy.
struct Written
{
    qint32 programId = 0;
    QList<std::pair<qint32, qint32>> bookings;
    QList<std::pair<qint32, qint32>> payments;
};
// The instructor links of the classes and, with copyStudents, their students,
// classesPerTransaction classes a transaction, each re-checking that the classes of
// both programs are still those copied (else it raises). Other workstations save in
// between. Adds what each transaction wrote to written. The groups are sized by the time
// they hold the file (jet::GroupSizes) unless classesPerTransaction gives their size.
constexpr int ClassesCopiedPerTransaction = jet::GroupSizes::ByTime;
void CopyClassContents(qint32 sourceProgramId, const NewProgram &program,
                       const CopiedClasses &classes, bool copyStudents, bool copyWaiting,
                       int classesPerTransaction, Written *written);

// Undoes a copy that stopped part way, in one transaction: the charges and bookings
// it wrote, then the new program's classes and instructor links that no booking
// uses, then the program when no class is left. What another workstation has come
// to use meanwhile (a payment or an attendance mark of a copied booking, a booking
// in a copied class) is kept. Gives whether the program is gone; raises when it
// could not be written.
bool RemoveCopy(const Written &written);

// The whole copy, as the window runs it: the program and its classes in one
// transaction, then their instructors and students in short ones (CopyClassContents). When a step
// fails, what was written is undone (RemoveCopy).
struct CopyOutcome
{
    enum class Stage { Creating, Copying, Done };
    Stage stage = Stage::Creating; // where it stopped: Done when copied
    bool undone = true;            // after a failure: nothing of the copy is left
    core::ErrorInfo error;         // the failure
};
CopyOutcome CopyProgram(qint32 sourceProgramId, const Entries &entries, bool copyStudents,
                        bool copyWaiting, const std::function<void()> &copyingClasses,
                        int classesPerTransaction = ClassesCopiedPerTransaction);

} // namespace programcopy
