#pragma once

#include "core/shownrecord.h"
#include "platform/jet/groupsizes.h"
#include "platform/vb/currency.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

// Questions about one class of the timetable, its bookings and its instructors,
// and the operations on whole classes: charging their students, deleting and
// copying them. Nothing is kept between calls.
//
// A class is named by the texts of its captions: the short caption is its day
// pattern, its time ("hh:mm AMPM") and its level ("Mon/Wed 04:30 PM Level 2"); the
// full caption adds " (" + the program's name + ")"; class pick lists end an entry
// with " (CID#" + the ClassID + ")".
//
// Occupancy: bookings "Confirmed" or "Tentative" take a place; "Waiting" ones form
// the waiting list; "Catch Up", "Moved", "Cancelled" and "No Show" count as neither.
namespace imodClasses {

// --- Look-ups of one column. These show their own "Unexpected Error" box on a
// failure and give 0 or "" (also when the class does not exist).
qint32 GetClassProgramId(qint32 classId);
QString GetClassDay(qint32 classId);
qint32 GetClassPoolArea(qint32 classId);
int GetClassMax(qint32 classId);
// The statement of the Max of the program's classes as stored (ClassID, Max) by ClassID, of
// the classes meeting classCondition (a condition on Classes.ClassID) when one is given.
QString ProgramClassMaxQuery(qint32 programId, const QString &classCondition);
QString GetClassChargeMode(qint32 classId);
QString GetClassActivity(qint32 classId);

// --- Captions and dates. A failing statement raises to the caller.
// The short caption; "" when the class does not exist.
QString GetClassCaption(qint32 classId);
// The full caption; "" when the class does not exist.
QString GetClassFullCaption(qint32 classId);
// The full caption of the booking's class; "" when the booking or its class is missing.
QString GetBookingClassCaption(qint32 bookingId);
// The class's time as "hh:mm AMPM"; "" when none.
QString GetClassTimeText(qint32 classId);
// The zero date when the class does not exist; a Null StartDate raises error 94.
QDateTime GetClassStartDate(qint32 classId);
// True when the class's EndDate equals its StartDate (a one-off class).
bool IsOneOffClass(qint32 classId);
// Whether the class takes bookings as the file holds it now ("Allow Bookings?": its
// ClassActive not 0, or empty); a class no longer in the file is left to the booking to
// tell.
bool ClassTakesBookings(qint32 classId);
// The value ClassActive stands for: not 0, or empty.
bool TakesBookings(const QVariant &classActive);
// The ClassID of the booking; -1 when the booking does not exist.
qint32 GetClassIdOfBooking(qint32 bookingId);

// --- Occupancy.
// The places given minus the bookings that take a place; may be negative.
int GetClassSpots(qint32 classId, int places);
int GetClassWaitingCount(qint32 classId);
int GetClassEnrolledCount(qint32 classId);
// The booking counts of every class of one program that has bookings, in two grouped
// statements: enrolled as GetClassEnrolledCount, waiting as GetClassWaitingCount counts
// them (a class without bookings has no entry); of the classes meeting classCondition (a
// condition on Classes.ClassID) alone when one is given. A failing statement raises to the
// caller.
struct ClassBookingCounts
{
    int enrolled = 0;
    int waiting = 0;
};
QHash<qint32, ClassBookingCounts> GetProgramBookingCounts(qint32 programId,
                                                         const QString &classCondition = {});

// --- Instructors.
// "First Last and First Last" in ascending InstructorID; "(none)" without an
// instructor, or "" with emptyWhenUnknown (also when "Instructor TBA" is the only one).
QString GetClassInstructorNames(qint32 classId, bool emptyWhenUnknown);
QList<qint32> GetClassInstructorIds(qint32 classId);
// The instructor names of every class of one program, read in one statement: of(classId,
// emptyWhenUnknown) is what GetClassInstructorNames gives that class. A condition on
// Classes, when given, narrows the statement to the classes that meet it (the others then
// read as having no instructor). A failing statement raises to the caller.
class ProgramInstructorNames
{
public:
    ProgramInstructorNames() = default; // no program: every class has "(none)"
    explicit ProgramInstructorNames(qint32 programId, const QString &classCondition = QString());
    QString of(qint32 classId, bool emptyWhenUnknown) const;

private:
    QHash<qint32, QString> m_names; // "First Last and " for each instructor
};

// --- Pick lists and day patterns.
// The ClassID of a pick-list entry "... (CID#123)". An entry without the marker
// (case counts) or without a number between it and the closing bracket raises
// vb::Error 13 (Type mismatch).
qint32 ClassIdFromCaption(const QString &caption);
// The pattern's first run weekday in Monday to Sunday order ("Monday" ...) / its
// last; "" when there is no such pattern or it runs on no weekday.
QString GetFirstRunWeekday(const QString &dayName);
QString GetLastRunWeekday(const QString &dayName);

// --- Charging and prices.
// The class's Cost when it is priced for the whole program, 0 when it is priced per
// session or does not exist, whatever its charge mode. What an enrolment is charged is
// UpFrontCharge below.
vb::Currency GetClassPrice(qint32 classId);
// A class's price as the ledger reads it: its charge mode (as stored), Cost, basis (1:
// Cost is the price of one session) and number of sessions in its program (run days
// times the program's Sessions).
struct ClassPricing
{
    QString mode;
    vb::Currency cost;
    int perSession = 0;
    int sessions = 0;
    bool operator==(const ClassPricing &) const = default;
};
// The class as stored; an empty pricing (owing nothing) for no class.
ClassPricing GetClassPricing(qint32 classId);
// Whether a charge mode (any letter case) charges an enrolment up front: "Enrolment" and
// "Enrolment (discount absence)". "Attendance" charges each session as attended, "Payment
// Plan" its plan's rows, and any other mode charges nothing.
bool ChargesUpFront(const QString &chargeMode);
// The one rule of what an enrolled booking owes up front for its class as it is: in a mode
// that charges up front the price of the whole program (Cost, or Cost times the sessions
// when Cost is one session's), else nothing. Raises Overflow beyond any amount.
vb::Currency UpFrontCharge(const ClassPricing &c);
// UpFrontCharge of the class as stored; 0 for no class.
vb::Currency GetClassUpFrontCharge(qint32 classId);
// The change of a price measured on the basis it is now on: the previous price is first
// brought to the new basis with the class's number of sessions (unchanged when that is 0).
vb::Currency PriceChangeOnBasis(vb::Currency previous, int previousPerSession, vb::Currency now,
                                int nowPerSession, int sessions);
// What the class view asks about a save that changed a class with enrolled students, from
// the class as stored before the save to the class as saved: the change of what each
// enrolment owes up front when there is one; else, unless the class is charged by payment
// plan, the change of its price on the basis it is now priced on (one session's in
// "Attendance"); 0: nothing to ask.
vb::Currency PriceChangeToAsk(const ClassPricing &before, const ClassPricing &after);
// The class's Cost minus the amount (0 minus the amount when there is no class).
vb::Currency GetClassCost(qint32 classId, vb::Currency amount);
// The charge for one session: Cost when the class is priced per session, else
// Cost divided by the number of its sessions in the program (run days times the
// program's Sessions; 1 when that is 0); 0 for a one-off class or no class.
// Never raises: a failed read gives 0.
vb::Currency GetClassSessionCharge(qint32 classId);
// The number of sessions of the class in its program: the run days of its day
// pattern times the program's Sessions.
int GetClassSessionCount(qint32 classId);
// What the ledger rows of one session of a class come to under the session's mark
// (empty: none), whatever order the marks and price changes came in: the session
// charge while an "Attendance" class's session is "Attended", minus it while an
// "Enrolment (discount absence)" class's session is "DNA", "Sick" or "Absent", and
// nothing otherwise.
vb::Currency SessionLedgerAmount(const QString &chargeMode, const QString &mark,
                                 vb::Currency sessionCharge);
// The one rule for a booking's session: what its rows come to, the charge above and,
// as their tax, the tax of that charge at the program's rate (never a sum of the
// rows' own taxes), so that a mark entered again finds them as they are.
struct SessionCharge
{
    vb::Currency charge, tax;
};
SessionCharge SessionRowsTotal(const QString &chargeMode, const QString &mark,
                               vb::Currency sessionCharge, double taxRate);
// Brings one session of a booking, in the caller's transaction, to what the mark makes
// of the booking's class as it is now (mode, price and basis; the program's tax,
// account and tax code). The session's rows are the booking's rows hanging on its own
// Attend rows of that session: rows a move without attendance brought along hang on
// the old booking's and stay as they were charged. Rewrite (marking): rows that come
// to it stay; with nothing to carry every row goes; a session without rows gets one on
// attendanceId; else the first row takes the charge and its tax and the others go.
// AddDifference (a move): one row on attendanceId of the difference, charge and tax.
// Raises when a row cannot be written or deleted.
enum class SessionSettling { Rewrite, AddDifference };
void SettleBookingSession(qint32 bookingId, int session, const QString &mark, qint32 attendanceId,
                          SessionSettling how);
// Brings every marked session of the "Confirmed" and "Tentative" bookings of the
// classes to the rule, as they are now, in the caller's transaction: a session whose
// rows differ gets one row of the difference (charge, and tax of the new total less
// the tax held), on the booking's first Attend row of the session, alike rows written
// in one statement. The re-charges, the price reset and the charge-mode reset end with
// it. Raises the first failure.
void SettleEnrolledSessions(const QList<qint32> &classIds);
// Over a slow link, in the caller's transaction (under its write lock): fetches side by
// side, a level of each b-tree at a time, the pages that charging the enrolled bookings of
// the program's classes reads (the program, the classes, their bookings' entries and rows,
// the bookings' sessions and ledger rows, the ledger's entries by session), so that the
// statements that follow find them rather than asking for them one at a time. Nothing on a
// quick link; the statements that follow tell any failure.
void FetchEnrolledChargingPages(qint32 programId, const QList<qint32> &classIds);

// Charges the enrolled students of the class for a change of its price (new price
// minus old), in one transaction: an "Enrolment" or "Enrolment (discount absence)"
// class charges each enrolled booking the change of its whole program's price (the
// amount times its sessions when perSession is 1), and then every marked session of
// the enrolled bookings is brought to what its mark makes of the class's stored price
// (SettleEnrolledSessions): the class's Cost is already the new price. When a charge
// row cannot be written nothing of the re-charge stays. A change over the whole program
// beyond what the file keeps (jet::LargestStoredAmount) is refused before any row.
// Gives 1 when done (also when the mode charges nothing), 0 after an error or refusal,
// which it has shown ("Charge Students in Class Error"). Each student charged is told
// once committed (core::BookingChanges).
int ChargeStudentsInClass(qint32 classId, vb::Currency amount, int perSession);
// The class view's re-charge after a save that took the class from `before` to `after`
// (its pricing as saved): each enrolled booking is charged, in one row, what it owes up
// front for `after` less what it owed for `before` (UpFrontCharge: a change of mode moves
// the enrolment charge too), and every marked session is brought to the rule
// (SettleEnrolledSessions), in one transaction. A class whose pricing is no longer `after`
// when the transaction reads it (changed or deleted on another workstation since the save)
// is refused, told, and nothing is written. Gives 1 when done, 0 after an error or a
// refusal, which it has shown ("Charge Students in Class Error").
int ChargeStudentsInClass(qint32 classId, const ClassPricing &before, const ClassPricing &after);
// Charges the amount to each Attend row of the booking that has the status
// (withStatus) or has another one (!withStatus); gives the number of rows. A row
// that cannot be written raises.
int ChargeBookingAttendance(qint32 bookingId, qint32 classId, vb::Currency amount,
                            const QString &status, bool withStatus, double taxRate,
                            const QString &revenueAccount, qint32 studentId,
                            const QString &taxCode);
// Sets the Cost of every class of the program that costs something else, or is priced
// on the other basis, to the new cost with ChargePerSession perSession (1: the cost is
// one session's), re-charging the enrolled students of each: the change of the whole
// program's price in the "Enrolment" modes, and every marked session brought to the
// rule (SettleEnrolledSessions). The classes go in groups, in
// the order of their keys, each group read, charged and re-priced in a
// transaction of its own, so that other workstations save in between (a class
// another workstation adds meanwhile is re-priced too). Gives 1 when
// done, 0 after an error, which it has shown ("Price Reset Error"); then the groups
// before the failing one are re-priced and charged, the rest are as they were, and
// running it again re-prices only those. A price, or change of price, over a class's
// sessions beyond what the file keeps (jet::LargestStoredAmount) refuses the whole
// re-pricing, told by class, before any group. The groups are sized by the time they
// hold the file (jet::GroupSizes), the first of ClassesRepricedFirst classes, unless
// classesPerTransaction gives their size.
constexpr int ClassesRepricedFirst = 10;
constexpr int ClassesRepricedPerTransaction = jet::GroupSizes::ByTime;
int ResetProgramClassPrices(qint32 programId, vb::Currency newCost, int perSession,
                            int classesPerTransaction = ClassesRepricedPerTransaction);
// The one settling of what enrolments owe up front, which every path that changes it ends
// with: in the caller's transaction, each "Confirmed" or "Tentative" booking that `bookings`
// (a condition over Bookings AS B) takes is brought to what its class as it is now makes it
// owe up front (UpFrontCharge), less what it carries: the sum of its rows for its enrolment
// (ledgerRow::For::Enrolment), whatever path wrote them and whatever the class was before.
// One row of the difference a booking, its tax the tax of what it owes less the tax it
// carries, alike rows in one statement; a booking at the rule gets nothing, so that a path
// run again writes nothing. A booking holding a row an older file's upgrade could not place
// (Unplaced) is left as it is, and told once the transaction has ended. Gives the number of
// bookings so left. Raises the first failure; an amount beyond what the file keeps is
// refused (raised) before any row.
int SettleUpFront(const QString &bookings, const QString &writtenBy);
// SettleUpFront of the enrolled bookings of the classes.
int SettleClassesUpFront(const QList<qint32> &classIds, const QString &writtenBy);
// The number of enrolled bookings of the classes that `classes` (a condition over Classes AS
// C) takes that SettleUpFront would change now: what a question names.
int CountUpFrontChanges(const QString &classes);
// A change that moves what the enrolments of the classes (a condition over Classes AS C)
// owe, made outside the classes (a program's sessions, a day pattern's weekdays), settled:
// up front (SettleUpFront) and their marked sessions (SettleEnrolledSessions), in one
// transaction, each student told once committed. Gives 1 when done, 0 after a failure,
// which it has shown ("Charge Students in Class Error").
int SettleClassesAfterChange(const QString &classes, const QString &writtenBy);
// After a change made outside the classes: asks, as the class view asks about a new price,
// naming how many enrolments it changes, and settles them on Yes (SettleClassesAfterChange);
// No leaves what each carries, for a later settling to find. With no enrolment to change up
// front their marked sessions are settled without a question, as the class view does.
void AskAndSettleAfterChange(const QString &classes, const QString &writtenBy);

// --- Whole classes.
// Deletes the class and its instructor links and writes its DeleteLog row, in one
// transaction; then closes the class's open window and runs the class search
// again. The bookings of the class stay. A class that holds a "Confirmed" or
// "Tentative" booking when the transaction counts them (one taken since the
// deletion was decided on) is refused with the "Sorry" box and nothing changes.
// Gives whether the class was deleted. With the class as a window showed it (`shown`),
// it is read again inside the deletion (core::writeShown): deleted or changed on
// another workstation meanwhile, it is told, and one changed is shown again in its
// window (Load_Class_Record) unless the user deletes it all the same.
bool DeleteClassRecord(qint32 classId, core::ShownRecord shown = {});
// Links the new class to every instructor of the source class, in one statement, in
// the order of the source's links.
void CopyClassInstructors(qint32 fromClassId, qint32 toClassId);
// Copies the source class's enrolled bookings (and with withWaiting its waiting
// list) into the new class, in one transaction of a few statements (not one per
// booking), in the order of the source's keys, and charges each enrolled copy
// (a waiting-list copy is charged when it later takes a place, as any waiting
// booking is), each told once committed; then each student who holds a credit is asked
// whether to apply it, as on a booking made alone (imodEnrolments::OfferCreditOnNewCharges).
// Raises when a booking or its charge cannot be written; then none of the copies stays.
void CopyClassBookings(qint32 fromClassId, qint32 toClassId, bool withWaiting);

} // namespace imodClasses
