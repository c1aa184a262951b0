#pragma once

#include "platform/jet/groupsizes.h"
#include "platform/jet/runningmark.h"
#include "platform/vb/currency.h"
#include "platform/vb/error.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The rules of the programs window that need no window: the checks and the
// writing of a Programs row, the amounts' recalculation and the two changes the
// window makes to all classes of a program.
namespace programrules {

// The charge modes in the order the window offers them.
const QStringList &ChargeModes();
inline const QString PaymentPlanMode = QStringLiteral("Payment Plan");
inline const QString AttendanceMode = QStringLiteral("Attendance");

// Program amounts as the window shows them: "$12.50", "-$3.00".
QString FormatProgramAmount(vb::Currency amount);
// Amounts in confirmation texts: "$1,234.50".
QString FormatConfirmAmount(vb::Currency amount);

// The program as the window holds it while editing. An invalid date and a
// negative day position stand for an empty field.
struct ProgramEntries
{
    QString name;
    bool inactive = false;
    QString fullCost;
    QString costPerSession;
    QDate startDate;
    QDate endDate;
    QDate feesDue;
    int defaultDay = -1; // the position of the pattern in the day list
    QString sessions;
    QString taxCode;
    QString revenueAccount;
    QString chargeMode;
    bool chargePerSession = false;
};

// The refusal of a save ("You must enter a program name" ...), or the empty
// text when the entries may be saved.
QString CheckProgramEntries(const ProgramEntries &entries);

// The refusal of a name that another program carries, letter case aside, or the empty
// text. A program saved under the name it is stored with is not refused, so that a
// file holding two programs of one name from before can still change them.
QString RefuseNameInUse(const QString &name, std::optional<qint32> programId);
// Thrown by SaveProgram, nothing written, when the name is refused (RefuseNameInUse's
// text) as read inside its write: another workstation may have given it to a program
// since the window checked it.
struct ProgramNameTaken
{
    QString text;
};

// Thrown by SaveProgram, nothing written, when the tax code or revenue account chosen is no
// longer in the file as read inside its write (deleted on another workstation since the list
// was filled). One the program is stored with already is not read again.
struct ProgramChoiceGone
{
    enum Kind { TaxCode, RevenueAccount } kind = TaxCode;
    QString name;
};

// Adds the program (no id) or changes the row of the id, and gives its
// ProgramID. Raises the engine's or the runtime's error when the row cannot be
// written: an amount that is no amount (13), a number of sessions beyond the
// column, a program that no longer exists (3021). Nothing is written then.
qint32 SaveProgram(const ProgramEntries &entries, std::optional<qint32> programId);

// Sessions as the window counts them: the text read as a whole number, halves
// to even; nothing when it is no number or too large.
std::optional<int> SessionCount(const QString &text);
// The price of one session when the full cost is shared over the sessions;
// nothing when either text is no number or there are no sessions.
std::optional<vb::Currency> CostPerSessionFor(const QString &fullCost, const QString &sessions);
// The full cost of the sessions at the price of one; nothing when either text
// is no number.
std::optional<vb::Currency> FullCostFor(const QString &costPerSession, const QString &sessions);

// Sets the dates of every class of the program: a class of the pattern "Other"
// takes the dates given (an invalid date empties the column), every other class
// its pattern's first and last date within the program's stored dates (the zero
// date when the pattern runs on no weekday). A group of classes a transaction, in the
// order of their keys, so that other workstations save in between; the groups are sized
// by the time they hold the file (jet::GroupSizes), the first of ClassesDatedFirst
// classes, unless classesPerTransaction gives their size. A failure raises: the groups
// before it are dated (`updated`, when given, counts their classes as they commit), the
// rest are as they were, and running it again dates them all. Gives the number of
// classes.
constexpr int ClassesDatedFirst = 1;
constexpr int ClassesDatedPerTransaction = jet::GroupSizes::ByTime;
int FixAllClassDates(qint32 programId, const QDate &startDate, const QDate &endDate,
                     int classesPerTransaction = ClassesDatedPerTransaction,
                     int *updated = nullptr);

// Sets every class of the program to the charge mode, with cost 0 and per-session
// charging off, a group of classes at a time in the order of their keys, each group a
// transaction of its own so that other workstations save in between: in each, every
// enrolled booking is settled to what it owes up front at the price 0 (nothing), less what
// its rows carry (imodClasses::SettleUpFront: it is credited exactly what it carries), and
// every marked session of its enrolled students is brought to what the new mode makes of
// its mark (imodClasses::SettleEnrolledSessions); its students are told once it is
// committed. A
// class is reset whole (its mode, price, credits and sessions) or not at all. The classes
// are read in each group under the write lock, so that one another workstation adds
// meanwhile is reset too. The groups are sized by the time they hold the file
// (jet::GroupSizes), the first of ClassesResetFirst classes, unless classesPerTransaction
// gives their size.
//
// From its beginning to its last group the reset is marked unfinished in the file (its
// ModeReset row: the mode and the last class done; the last group removes it), and marked
// running (jet::RunningMark) while a workstation runs it. One stopped by a failure, a kill
// or a power cut is offered to be finished (UnfinishedModeResets, FinishModeReset) and is
// finished by the next reset of the program.
constexpr int ClassesResetFirst = 1;
constexpr int ClassesResetPerTransaction = jet::GroupSizes::ByTime;

// Raised by a reset that finds its mark gone or changed (another workstation finished or
// began the reset again), or, `running`, that another workstation runs a reset of the
// program.
class ModeResetTakenOver : public vb::Error
{
public:
    explicit ModeResetTakenOver(bool running = false);
};

class ModeReset
{
public:
    // Begins the reset, in the caller's transaction (whose write lock keeps another
    // workstation from beginning one meanwhile): marks it running and unfinished. An
    // unfinished reset of the program, to the same mode or another, is begun again from its
    // first class (every class of the program, as the question said). Raises ModeResetTakenOver(true), nothing
    // written, when another workstation runs a reset of the program.
    ModeReset(qint32 programId, const QString &mode);
    // Takes over the program's unfinished reset, in a transaction of its own, to run it
    // again from the program's first class; raises
    // ModeResetTakenOver when there is none or another workstation runs it.
    static ModeReset resume(qint32 programId);
    ModeReset(ModeReset &&) = default;

    // Resets the classes not yet done, group by group. Raises the first failure: the
    // groups committed stay, and so does the mark.
    void run(int classesPerTransaction = ClassesResetPerTransaction);

private:
    ModeReset() = default;
    void take();
    void restart(); // from the program's first class

    qint32 m_programId = 0;
    QString m_mode;
    qint32 m_done = 0; // the last class reset by this run
    qint32 m_mark = 0; // the last class its mark names (the furthest any run reached)
    std::unique_ptr<jet::RunningMark> m_running;
};

// The whole reset in one call: begun in a transaction of its own, then run. Raises as the
// two do.
void ResetClassChargeMode(qint32 programId, const QString &mode,
                          int classesPerTransaction = ClassesResetPerTransaction);

// A reset that has not been finished and that no workstation runs, as the file gives it.
struct UnfinishedModeReset
{
    qint32 programId = 0;
    QString program; // its name
    QString mode;
    qsizetype classesDone = 0;
    qsizetype classes = 0;
    QDateTime lastWritten; // by the workstation that ran it
};
// Every such reset, by program key. Raises when it cannot be read.
QList<UnfinishedModeReset> UnfinishedModeResets();
// Finishes the program's unfinished reset (ModeReset::resume, then run).
void FinishModeReset(qint32 programId, int classesPerTransaction = ClassesResetPerTransaction);

} // namespace programrules
