#include "classwalk.h"

#include "core/daypatterns.h"
#include "core/imodlanguage.h"
#include "core/sqlquote.h"
#include "enrolments/imodenrolments.h"
#include "platform/vb/convert.h"
#include "reports/reportframe.h"
#include "reports/reportrun.h"
#include "timetable/classes.h"

namespace reports {

void WalkClasses(ReportRun &run, const WalkStatements &statements, const WalkHooks &hooks)
{
    run.rsPrograms.open(statements.programs);
    for (; !run.rsPrograms.eof(); run.rsPrograms.moveNext()) {
        WalkProgram program;
        program.programId = vb::CLng(run.rsPrograms.value(0));
        program.program = run.rsPrograms.value(1);
        if (hooks.programStart)
            hooks.programStart(program);
        const int lastDay = imodGlobalSubs::GetMaxDaySequence();
        for (int sequence = 0; sequence <= lastDay; ++sequence) {
            const QString dayName = imodGlobalSubs::GetDayNameForSequence(sequence);
            run.rsClasses.open(statements.classes(program.programId, dayName));
            for (; !run.rsClasses.eof(); run.rsClasses.moveNext()) {
                WalkClass cls;
                cls.classId = vb::CLng(run.rsClasses.value(0));
                cls.day = run.rsClasses.value(1);
                cls.description = run.rsClasses.value(2);
                cls.programId = vb::CLng(run.rsClasses.value(3));
                cls.time = run.rsClasses.value(4);
                cls.program = run.rsClasses.value(5);
                if (hooks.eachClass)
                    hooks.eachClass(cls);
            }
            run.rsClasses.close();
        }
        if (hooks.programEnd)
            hooks.programEnd(program);
    }
    run.rsPrograms.close();
}

namespace lists {

namespace {

const QString ClassColumns = QStringLiteral(
    "SELECT Classes.ClassID, Classes.Day, Classes.Description AS ClassDescription, "
    "Classes.ProgramID, Classes.[Time], Programs.Program FROM Classes, Programs WHERE "
    "Classes.ProgramID = Programs.ProgramID AND ");

const QString ListColumns = QStringLiteral(
    "SELECT Bookings.BookingID, Bookings.StudentID, Bookings.ClassID, Bookings.Owing, "
    "Bookings.Status, Bookings.Notes, Bookings.Description, Classes.Day, Classes.Description AS "
    "ClassDescription, Classes.ProgramID, Classes.[Time], Students.[First Name] + ' ' + "
    "Students.[Last Name] AS Student, Students.[Parents Name], Students.[Home Phone], "
    "Students.[Work Phone], Students.[Mobile Phone], Programs.Program, Students.Notes, "
    "Students.InternalNotes");

// Programs of the same start date, and classes of the same time, in the order of their keys.
const QString ProgramOrder = QStringLiteral(" ORDER BY Programs.StartDate, Programs.ProgramID");
const QString ClassOrder = QStringLiteral(" ORDER BY Classes.[Time], Classes.ClassID");

QString hasStatus(const QString &status)
{
    // A truth-valued subquery: the class has at least one booking of the status.
    return QStringLiteral("(SELECT Tmp.ClassID FROM Bookings AS Tmp WHERE (Tmp.Status=") +
           Global::SqlText(status) +
           QStringLiteral(") GROUP BY Tmp.ClassID HAVING Count(*)>0 AND Tmp.ClassID = "
                          "Classes.ClassID)");
}

// The class has a booking "Tmp" that meets the condition: a correlated EXISTS on the class's
// own bookings, so that a statement reads only the bookings of the classes it tests, not
// every booking of the file.
QString hasBookingWhere(const QString &bookingCondition)
{
    return QStringLiteral("EXISTS (SELECT Tmp.ClassID FROM Bookings AS Tmp WHERE Tmp.ClassID = "
                          "Classes.ClassID AND (") +
           bookingCondition + QStringLiteral("))");
}

QString bookingsOfClass(const QString &columns, qint32 classId, const QString &condition,
                        const QString &order = QString())
{
    return columns +
           QStringLiteral(" FROM Classes, Bookings, Students, Programs WHERE Classes.ClassID = "
                          "Bookings.ClassID AND Bookings.StudentID = Students.StudentID AND "
                          "Classes.ProgramID = Programs.ProgramID AND Bookings.ClassID=") +
           Global::SqlNumber(classId) + QStringLiteral(" AND (") + condition +
           QStringLiteral(") ORDER BY ") +
           (order.isEmpty() ? QStringLiteral("Students.[First Name], Students.[Last Name], "
                                             "Bookings.BookingID")
                            : order) +
           QLatin1Char(';');
}

} // namespace

QString InstructorTest(const ReportRun &run, const QString &classColumn)
{
    return QStringLiteral(
               "EXISTS (SELECT InstructorLink.ClassID FROM (InstructorLink INNER JOIN Instructors "
               "ON InstructorLink.InstructorID = Instructors.InstructorID) INNER JOIN Students ON "
               "Instructors.StudentID = Students.StudentID WHERE (InstructorLink.ClassID = ") +
           classColumn +
           QStringLiteral(") AND ((Students.[First Name]+\" \"+Students.[Last Name]) Like ") +
           run.pattern(2) + QStringLiteral("))");
}

QString StatusProgramQuery(const ReportRun &run, const QString &status)
{
    return QStringLiteral("SELECT ProgramID, Program FROM Programs WHERE ProgramID In (SELECT "
                          "Classes.ProgramID FROM Classes, Programs WHERE Classes.ProgramID = "
                          "Programs.ProgramID AND ") +
           InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND ((Classes.[Day]) Like ") + run.pattern(1) +
           QStringLiteral(") AND (Programs.Program Like ") + run.pattern(0) +
           QStringLiteral(") AND ") + hasStatus(status) + QLatin1Char(')') + ProgramOrder;
}

QString StatusClassQuery(const ReportRun &run, const QString &status, qint32 programId,
                         const QString &dayName)
{
    return ClassColumns + InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND ((Classes.[Day]) Like ") + run.pattern(1) +
           QStringLiteral(") AND Programs.ProgramID=") + Global::SqlNumber(programId) +
           QStringLiteral(" AND (Programs.Program Like ") + run.pattern(0) +
           QStringLiteral(") AND Classes.[Day] = ") + Global::SqlText(dayName) +
           QStringLiteral(" AND ") + hasStatus(status) + ClassOrder;
}

QString ConditionProgramQuery(const ReportRun &run, const QString &bookingCondition)
{
    return QStringLiteral("SELECT ProgramID, Program FROM Programs WHERE Programs.ProgramID In "
                          "(SELECT Classes.ProgramID FROM Classes, Programs WHERE "
                          "Classes.ProgramID = Programs.ProgramID AND Programs.Program Like ") +
           run.pattern(0) + QStringLiteral(" AND ") +
           InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) + QStringLiteral(" AND ") +
           hasBookingWhere(bookingCondition) + QLatin1Char(')') + ProgramOrder;
}

QString ConditionClassQuery(const ReportRun &run, const QString &bookingCondition, qint32 programId,
                            const QString &dayName)
{
    return ClassColumns + QStringLiteral("Programs.Program Like ") + run.pattern(0) +
           QStringLiteral(" AND Programs.ProgramID=") + Global::SqlNumber(programId) +
           QStringLiteral(" AND ") + InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) +
           QStringLiteral(" AND Classes.[Day] = ") + Global::SqlText(dayName) +
           QStringLiteral(" AND ") + hasBookingWhere(bookingCondition) + ClassOrder;
}

QString ListBookingQuery(qint32 classId, const QString &condition, const QString &extraColumns)
{
    return bookingsOfClass(ListColumns + extraColumns, classId, condition);
}

QString VariantAProgramQuery(const ReportRun &run)
{
    return QStringLiteral("SELECT ProgramID, Program FROM Programs WHERE ProgramID In (SELECT "
                          "Classes.ProgramID FROM Classes, Programs WHERE Classes.ProgramID = "
                          "Programs.ProgramID AND ") +
           InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND ((Classes.[Day]) Like ") + run.pattern(1) +
           QStringLiteral(") AND (Programs.Program Like ") + run.pattern(0) + QStringLiteral("))") +
           ProgramOrder;
}

QString VariantAClassQuery(const ReportRun &run, qint32 programId, const QString &dayName)
{
    return ClassColumns + InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND ((Classes.[Day]) Like ") + run.pattern(1) +
           QStringLiteral(") AND Programs.ProgramID=") + Global::SqlNumber(programId) +
           QStringLiteral(" AND (Programs.Program Like ") + run.pattern(0) +
           QStringLiteral(") AND Classes.[Day] = ") + Global::SqlText(dayName) + ClassOrder;
}

QString VariantBProgramQuery(const ReportRun &run)
{
    return QStringLiteral("SELECT ProgramID, Program FROM Programs WHERE Programs.ProgramID In "
                          "(SELECT Classes.ProgramID FROM Classes, Programs WHERE "
                          "Classes.ProgramID = Programs.ProgramID AND Programs.Program Like ") +
           run.pattern(0) + QStringLiteral(" AND ") +
           InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) + QLatin1Char(')') +
           ProgramOrder;
}

QString VariantBClassQuery(const ReportRun &run, qint32 programId, const QString &dayName)
{
    return ClassColumns + QStringLiteral("Programs.Program Like ") + run.pattern(0) +
           QStringLiteral(" AND ") + InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) +
           QStringLiteral(" AND Programs.ProgramID=") + Global::SqlNumber(programId) +
           QStringLiteral(" AND Classes.Day=") + Global::SqlText(dayName) + ClassOrder;
}

QString CommonBookingQuery(qint32 classId, const QString &condition, const QString &order)
{
    return bookingsOfClass(ListColumns +
                               QStringLiteral(", Bookings.SessionNo, Students.[Date of Birth]"),
                           classId, condition, order);
}

void ListHeads(ReportFrame &frame, const QString &lastHead)
{
    for (const char *head : {"BKID", "SID", "NAME", "CONTACT", "HOME PH", "WORK PH"})
        frame.headingCell(QString::fromLatin1(head));
    frame.headingCell(imodLanguage::Translate(QStringLiteral("Mobile")).toUpper());
    frame.headingCell(lastHead);
}

void ListClassBlock(ReportRun &run, ReportFrame &frame, const WalkClass &cls,
                    const QString &bookingSql, const QString &lastHead, bool withOwing,
                    const BookingRowWriter &writeRow)
{
    frame.groupHeaderRow(
        8,
        ClassHeaderCaption(cls.day, cls.time, cls.description,
                           imodClasses::GetClassInstructorNames(cls.classId, false), cls.program));
    frame.rowStart();
    ListHeads(frame, lastHead);
    frame.rowEnd();
    const QHash<qint32, vb::Currency> owing =
        withOwing ? imodEnrolments::GetClassBookingOwing(cls.classId)
                  : QHash<qint32, vb::Currency>();
    run.rsBookings.open(bookingSql);
    for (; !run.rsBookings.eof(); run.rsBookings.moveNext())
        writeRow(run.rsBookings, owing);
    run.rsBookings.close();
    frame.spacerRow(8);
}

} // namespace lists

} // namespace reports
