#pragma once

#include "platform/vb/currency.h"

#include <QDateTime>
#include <QString>
#include <optional>

class QWidget;

// Questions about one program (term) of the timetable. Nothing is kept between
// calls: each reads the Programs row afresh. For a program that does not exist
// the text answers are "", amounts and numbers 0 and dates the zero date
// (vb::zeroDate(), taken as no date), unless said otherwise. Program 0 stands for
// the one-off enrolment classes and has no row: only its name and its number of
// sessions are answered without reading the table.
//
// Unless said otherwise a failing statement, or a Null where a value is read,
// raises the engine's or the runtime's error to the caller.
namespace imodPrograms {

// The program's classes / the bookings of every status in its classes; -1 when
// the count cannot be read (never raises).
int GetProgramNumClasses(qint32 programId);
int GetProgramNumEnrolments(qint32 programId);

QString GetProgramRevenueAccount(qint32 programId);
// DefaultDay (a position in the day pattern list, as text) of the last row whose
// name equals the name exactly, case included; "" when none.
QString GetProgramDefaultDay(const QString &programName);
// AttendChargeOn as stored ("" when empty); "Enrolment" when there is no row.
QString GetProgramChargeMode(qint32 programId);
// ChargePerSession as an amount: 1 when the program charges per session.
vb::Currency IsProgramChargedPerSession(qint32 programId);
vb::Currency GetProgramCostPerSession(qint32 programId);
vb::Currency GetProgramCost(qint32 programId);
QDateTime GetProgramStartDate(qint32 programId);
QDateTime GetProgramEndDate(qint32 programId);
// The ProgramID of the first row of that name (compared as the database compares
// text, without regard to case); 0 when none.
qint32 GetProgramIdForName(const QString &programName);
// Whether a program other than besidesProgramId (0: any) carries the name, letter case
// aside: programs are found by name, so a name should lead to one program.
bool ProgramNameInUse(const QString &name, qint32 besidesProgramId = 0);
// The rate of the program's tax code as a fraction (0.1 for 10 per cent); 0 when none.
double GetProgramGstRate(qint32 programId);
QString GetProgramTaxCode(qint32 programId);
// "One-Off Enrolments" for program 0; empty text for a program without a name.
QString GetProgramName(qint32 programId);
// 1 for program 0.
int GetProgramNumSessions(qint32 programId);

// The first date on or after the program's start date that falls on the day
// pattern's first run weekday (Monday to Sunday order); the zero date when the
// program or its start date is missing or the pattern runs on no weekday.
QDateTime GetFirstClassDateInProgram(qint32 programId, const QString &dayName);
// The mirror: the last date on or before the end date on the pattern's last run weekday.
QDateTime GetLastClassDateInProgram(qint32 programId, const QString &dayName);

// What DeleteProgramCascade gives when the program's bookings are no longer the
// number the user was told.
constexpr int ProgramEnrolmentsChanged = -2;
// What it gives when a class it had not reached yet holds a booking the program did not have
// when the deletion began (made, or moved in, on another workstation meanwhile): that class
// and the rest are kept, with the program, and `done` says how many went.
constexpr int ProgramBookingsArrived = -3;
// What it gives when a booking of a class it had not reached yet carries a payment taken since
// the deletion began (on another workstation meanwhile): that class and the rest are kept, with
// the program, as for ProgramBookingsArrived.
constexpr int ProgramPaymentsArrived = -4;

// Deletes the program with its classes, their instructor links, their bookings and
// the bookings' payments (and the marks of an unfinished copy into it or reset of its
// charge mode), a group of classes a transaction so that other workstations save in
// between: a class goes whole, with everything of it, or not at all, and the last group
// takes the program. A deletion that stops leaves the program with the classes it had
// not reached, each whole, and deleting it again ends it. The groups are sized by the
// time they hold the file (jet::GroupSizes), the first of ClassesDeletedFirst classes,
// unless classesPerTransaction (above 0) gives their size.
// Every open programs window then reloads its list (Load_Program_List). Gives 0,
// or the error number of the statement that failed (-1 when it carries none);
// shows no message: `done` says how far it went. With enrolmentsTold, the first group counts the
// program's bookings first (GetProgramNumEnrolments): when they are no longer the number the user
// was told (bookings made since), nothing is deleted and the result is ProgramEnrolmentsChanged.
// Each later group deletes only the bookings the program had when its first group began: a class
// that holds another stops the deletion there (ProgramBookingsArrived), and so does a class whose
// bookings carry a payment taken since it began (ProgramPaymentsArrived). What a deletion did, for
// the caller to tell: the classes the program had when it began, the classes deleted (each whole)
// and, when it stopped, the failure's description.
struct ProgramDeletionDone
{
    int classesBefore = 0;
    int classesDeleted = 0;
    QString failure;
};
// What the user is told of a deletion that stopped with the error `number`: nothing
// deleted, or how many of the program's classes were, and that deleting it again ends it.
QString DeletionStoppedText(const ProgramDeletionDone &done, int number);
constexpr int ClassesDeletedFirst = 1;
int DeleteProgramCascade(qint32 programId, std::optional<int> enrolmentsTold = std::nullopt,
                         int classesPerTransaction = 0, ProgramDeletionDone *done = nullptr);

// The refusal of a program's number of sessions or default price below nothing, as the
// programs and program copy windows read them before writing: a term cannot run fewer
// than no weeks, and a negative price would credit every student it is charged to.
// Empty when all three are fit.
QString RefuseBelowNothing(int sessions, vb::Currency fullCost, vb::Currency costPerSession);
// Refills a list box or combo box with the program names (only the active ones
// unless includeInactive; a program without a name as empty text), each carrying
// its ProgramID as item data, in the order the database gives them (a sorted list
// sorts them). Gives 0, or the error number that stopped the fill (the items added so
// far stay); shows no message.
int FillProgramCombo(QWidget *list, bool includeInactive);

// The box of a program list that failed to load, for the error being handled: "There was
// an error when loading the program list.", its number and description, "The list of
// programs may not display correctly." (exclamation, "Error loading program list").
void ShowProgramListError();

} // namespace imodPrograms
