#pragma once

#include "core/errorinfo.h"
#include "platform/jet/groupsizes.h"
#include "platform/vb/currency.h"
#include "platform/vb/error.h"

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
// empty text when they may be saved. The name is looked up among the programs (a
// name in use is refused, NameInUseText); nothing is written.
QString CheckEntries(const Entries &entries);
// The refusal of a new program's name that a program already has.
QString NameInUseText(const QString &name);
// Whether a program of that name (letter case aside) is in the file.
bool ProgramNameInUse(const QString &name);
// What a copy into the new program of that name that stopped on an error among its credit
// questions (CopyOutcome::creditsOwed) tells.
QString CreditsOwedText(const QString &name);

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
// exists, a program of the name is there already (read again here, inside the
// caller's transaction: NameInUseText), an entry cannot be converted or the row
// cannot be written.
NewProgram CreateProgram(qint32 sourceProgramId, const Entries &entries);

// Re-creates every class of the source program, inactive ones included, in the
// new program: every column as it is but the program, the dates (the new
// program's), the cost (the cost per session for a class charged by
// "Attendance", in any letter case; else the full cost) and the notes (none);
// then its instructors and, with copyStudents, its enrolled students (with
// copyWaiting its waiting list too), charged as new bookings (each student's credit
// offered, as CopyClassContents does). Gives the number of classes copied; raises the
// first error. Within the caller's transaction, all of it is one: the credit offers come
// inside it, so such a caller copies no student who holds a credit.
int CopyClasses(qint32 sourceProgramId, const NewProgram &program, bool copyStudents,
                bool copyWaiting);

// The steps of CopyClasses.
struct CopiedClasses
{
    QList<qint32> sources; // the source program's classes, in the order of their keys
    QList<qint32> copies;  // their copies, in the same order
};
// The classes, in the caller's transaction (which holds the write lock since the new
// program's row was written). A source class holding a text longer than its column
// takes (stored so by an earlier version) raises error 3163 naming the class and the
// field, nothing copied.
CopiedClasses CopyClassRows(qint32 sourceProgramId, const NewProgram &program);

// Marks the copy unfinished (a ProgramCopy row of the new program), in the
// transaction that writes its classes. Each group of classes then adds a row saying
// which classes are done and the keys (after, up to] of the bookings and charges it
// wrote; the last group removes them all, so that a copy that stopped (a failure, a
// kill) is known at the next try and can be finished or removed.
void MarkUnfinished(const NewProgram &program, qint32 sourceProgramId, bool copyStudents,
                    bool copyWaiting);

// The instructor links of the classes and, with copyStudents, their students (charged
// exactly the bookings it wrote), classesPerTransaction classes a transaction from the
// class at `from` on, each re-checking that the classes of both programs are still those
// copied (else it raises) and that the copy is still at the class before its group (else
// it raises CopyTakenOver: another workstation finished or removed it). Other
// workstations save in between. The groups are sized by the time they hold the file
// (jet::GroupSizes) unless classesPerTransaction gives their size. Once a group is
// committed, each student who holds a credit is asked whether to apply it to the group's
// charged copies, as on a booking made alone (imodEnrolments::OfferCreditOnNewCharges);
// the group's row of its own (ClassID its last class, negated) marks those questions owed
// until they have been asked, and the copy stays unfinished until then, the last group's
// included. An error among the questions (told) stops the copy there and gives false: the
// question it came on and every later one stay owed to the finish. Gives true when done.
constexpr int ClassesCopiedPerTransaction = jet::GroupSizes::ByTime;
bool CopyClassContents(qint32 sourceProgramId, const NewProgram &program,
                       const CopiedClasses &classes, bool copyStudents, bool copyWaiting,
                       int classesPerTransaction, qsizetype from = 0);

// Raised by a group that finds its copy finished or removed elsewhere.
class CopyTakenOver : public vb::Error
{
public:
    // `running`: the copy is being run by another workstation (its running mark is held).
    explicit CopyTakenOver(bool running = false);
};

// Undoes an unfinished copy in one transaction, from what its ProgramCopy rows say it
// wrote: its bookings with their charges, then the new program's classes and instructor
// links that no booking uses, then the program when no class is left, and its marks. A
// booking another workstation has come to use meanwhile (a payment, a cancellation's
// credit, an attendance mark) is kept whole with every charge of it, and so is a booking
// another workstation added; with them their classes and the program. Gives whether the
// program is gone; raises CopyTakenOver, nothing written, when the copy is no longer
// unfinished (finished or removed on another workstation), and raises when it could not
// be written. A copy that another workstation is running (its jet::RunningMark held)
// raises CopyTakenOver(true), nothing written.
bool RemoveCopy(qint32 programId);

// A copy that has not been finished, as its rows in the file give it.
struct Unfinished
{
    qint32 programId = 0;
    qint32 sourceId = 0;
    QString name;       // the new program's
    QString sourceName; // the program copied
    bool copyStudents = false;
    bool copyWaiting = false;
    qsizetype classesDone = 0; // classes whose instructors and students are copied
    qsizetype classes = 0;     // of the new program
    QDateTime lastWritten;     // by the workstation that wrote it
};
// Every unfinished copy that no workstation is running (the copy's running mark is not
// held: its workstation ended or stopped it), oldest program first. Raises when it
// cannot be read.
QList<Unfinished> UnfinishedCopies();

// The whole copy, as the window runs it: the program, its classes and the mark in one
// transaction, then their instructors and students in short ones (CopyClassContents).
// When a step fails, what was written is undone (RemoveCopy), unless another
// workstation has taken the copy over. The copy's running mark (jet::RunningMark, keyed
// by the new program) is held from the program's row to the end, so that no other
// workstation offers the copy as unfinished meanwhile.
struct CopyOutcome
{
    enum class Stage { Creating, Copying, Done };
    Stage stage = Stage::Creating; // where it stopped: Done when copied
    bool undone = true;            // after a failure: nothing of the copy is left
    bool unfinished = false;       // the undoing was refused: the copy stays unfinished
    bool takenOver = false;        // another workstation finished or removed it meanwhile
    // An error among the credit questions (told when it came) stopped it: it stays
    // unfinished as written, the questions not answered owed to its finish (stage Copying).
    bool creditsOwed = false;
    core::ErrorInfo error;         // the failure
};
CopyOutcome CopyProgram(qint32 sourceProgramId, const Entries &entries, bool copyStudents,
                        bool copyWaiting, const std::function<void()> &copyingClasses,
                        int classesPerTransaction = ClassesCopiedPerTransaction);

// Finishes an unfinished copy from its first group not done, holding its running mark
// (taken under the file's write lock, so that one workstation runs it). The credit
// questions of the groups done that a stop left unasked are asked first, in the order of
// the groups. One that another workstation runs is left to it (takenOver). A failure
// leaves it unfinished (stage Copying), to be finished or removed later; an error among the
// credit questions (creditsOwed) ends it there, the rest owed to a finish again.
CopyOutcome FinishCopy(qint32 programId, int classesPerTransaction = ClassesCopiedPerTransaction);

// For tests: called after each group of classes has been committed, before its credit
// questions, with the number of the program's classes done so far. An exception it raises
// stops the copy there, as a kill would.
void SetGroupHook(std::function<void(qsizetype classesDone)> hook);

} // namespace programcopy
