#pragma once

#include "platform/vb/currency.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

namespace reports {

class ReportFrame;
class ReportRun;
class RunRecordset;

// One program of the walk, as its program statement gives it (ProgramID, Program).
struct WalkProgram
{
    qint32 programId = 0;
    QVariant program;
};

// One class of the walk, as its class statement gives it (ClassID, Day,
// ClassDescription, ProgramID, Time, Program).
struct WalkClass
{
    qint32 classId = 0;
    QVariant day;
    QVariant description;
    qint32 programId = 0;
    QVariant time;
    QVariant program;
};

// What a class-grouped page writes at each step of the walk; an empty hook writes nothing.
struct WalkHooks
{
    std::function<void(const WalkProgram &)> programStart;
    std::function<void(const WalkClass &)> eachClass;
    std::function<void(const WalkProgram &)> programEnd;
};

// The statements that drive the walk: the programs in start-date order, and the classes
// of one program on one day name in time order.
struct WalkStatements
{
    QString programs;
    std::function<QString(qint32 programId, const QString &dayName)> classes;
};

// The class-grouped walk: the programs through the run's rsPrograms; in each, the day
// sequence numbers from 0 to the highest with the day name of each; the classes of that
// program and day through rsClasses. A failing statement reaches the caller.
void WalkClasses(ReportRun &run, const WalkStatements &statements, const WalkHooks &hooks);

namespace lists {

// The test that a class has a linked instructor whose "First Last" matches the run's
// instructor pattern: a correlated EXISTS on the class's own InstructorLink rows of
// classColumn (such as "Classes.ClassID"). A class without instructors never passes.
QString InstructorTest(const ReportRun &run, const QString &classColumn);

// --- The booking lists (status, attendance, alert and passport lists).
// Status form: the programs / classes that have a booking of the status.
QString StatusProgramQuery(const ReportRun &run, const QString &status);
QString StatusClassQuery(const ReportRun &run, const QString &status, qint32 programId,
                         const QString &dayName);
// Condition form: the programs / classes that have a booking meeting the condition on
// the bookings "Tmp" (such as "Tmp.Status = 'Waiting'"); the classes in time order.
QString ConditionProgramQuery(const ReportRun &run, const QString &bookingCondition);
QString ConditionClassQuery(const ReportRun &run, const QString &bookingCondition, qint32 programId,
                            const QString &dayName);
// The nineteen columns of a list's booking row, and extra columns after them, of the
// class's bookings that meet the condition on Bookings and Students, by student name.
QString ListBookingQuery(qint32 classId, const QString &condition,
                         const QString &extraColumns = QString());

// --- The class lists.
// Variant A: programs and classes that pass the patterns and the instructor test.
QString VariantAProgramQuery(const ReportRun &run);
QString VariantAClassQuery(const ReportRun &run, qint32 programId, const QString &dayName);
// Variant B: the same classes, its statements built the other way round.
QString VariantBProgramQuery(const ReportRun &run);
QString VariantBClassQuery(const ReportRun &run, qint32 programId, const QString &dayName);
// The common booking select of 21 columns (the list's nineteen, SessionNo and Date of
// Birth) of the class's bookings that meet the condition, by student name or in the
// order given (the columns of an ORDER BY).
QString CommonBookingQuery(qint32 classId, const QString &condition,
                           const QString &order = QString());

// The booking lists' class block: the header row over eight columns, the eight heads
// (the last one given), the rows that writeRow writes for each booking of the statement
// (the booking's row and any row under it; the booking is rsBookings' current row; with
// withOwing, what each booking of the class owes, read once), and the spacer row.
using BookingRowWriter =
    std::function<void(RunRecordset &booking, const QHash<qint32, vb::Currency> &owing)>;
void ListClassBlock(ReportRun &run, ReportFrame &frame, const WalkClass &cls,
                    const QString &bookingSql, const QString &lastHead, bool withOwing,
                    const BookingRowWriter &writeRow);

// The eight heads of the lists: BKID, SID, NAME, CONTACT, HOME PH, WORK PH, the
// translated "Mobile" in capitals, and the last one.
void ListHeads(ReportFrame &frame, const QString &lastHead);

} // namespace lists

} // namespace reports
