// The class list (the roll of each class, no tables) and the classes list (the
// timetable with its figures).
#include "classwalk.h"
#include "register.h"

#include "core/sqlquote.h"
#include "enrolments/imodenrolments.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "reports/reportcatalogue.h"
#include "reports/reportframe.h"
#include "reports/reportrun.h"
#include "reports/viewer/reportpage.h"
#include "timetable/classes.h"

namespace reports::lists {

namespace {

WalkStatements variantB(const ReportRun &run)
{
    return {VariantBProgramQuery(run), [&run](qint32 programId, const QString &dayName) {
                return VariantBClassQuery(run, programId, dayName);
            }};
}

WalkStatements variantA(const ReportRun &run)
{
    return {VariantAProgramQuery(run), [&run](qint32 programId, const QString &dayName) {
                return VariantAClassQuery(run, programId, dayName);
            }};
}

// The class's confirmed, tentative and catch-up bookings by first name: Student, Status,
// SessionNo.
QString classListBookings(qint32 classId)
{
    return QStringLiteral(
               "SELECT Students.[First Name] + ' ' + Students.[Last Name] AS Student, "
               "Bookings.Status, Bookings.SessionNo FROM Bookings, Students WHERE "
               "Bookings.StudentID = Students.StudentID AND ((Bookings.Status = "
               "'Confirmed') OR (Bookings.Status='Tentative') OR (Bookings.Status='Catch "
               "Up')) AND Bookings.ClassID=") +
           Global::SqlNumber(classId) +
           QStringLiteral(" ORDER BY Students.[First Name], Bookings.BookingID;");
}

void classList(ReportRun &run)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    frame.head({QStringLiteral("Class List"), QString()});
    frame.filterSummary(run);
    WalkHooks hooks;
    hooks.programStart = [&](const WalkProgram &program) { frame.programHeading(program.program); };
    hooks.eachClass = [&](const WalkClass &cls) {
        frame.line(ClassCaptionLine(cls.day, cls.time, cls.description,
                                    imodClasses::GetClassInstructorNames(cls.classId, false),
                                    cls.program));
        run.rsBookings.open(classListBookings(cls.classId));
        for (; !run.rsBookings.eof(); run.rsBookings.moveNext()) {
            const QString name = Html(run.rsBookings.value(0));
            if (vb::CStr(vb::Nz(run.rsBookings.value(1))) == imodEnrolments::BookingStatus::CatchUp)
                frame.line(name + QStringLiteral(" (Session ") + Html(run.rsBookings.value(2)) +
                           QStringLiteral(")<br>"));
            else
                frame.line(name + QStringLiteral("<br>"));
        }
        run.rsBookings.close();
        frame.line(QStringLiteral("<br><br>"));
    };
    WalkClasses(run, variantB(run), hooks);
    frame.footer();
    run.handOff();
}

void classesList(ReportRun &run)
{
    ui::Hourglass::show();
    const bool blankTba = run.showTba;
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    frame.head({QStringLiteral("Classes List"), QString()});
    frame.filterSummary(run);
    WalkHooks hooks;
    hooks.programStart = [&](const WalkProgram &program) {
        frame.programHeading(program.program);
        frame.table(ReportFrame::Table::Standard);
        frame.rowStart();
        for (const char *head :
             {"DAY", "TIME", "LEVEL", "INSTRUCTOR", "STUDENTS", "MAX", "WAITING"})
            frame.headingCell(QString::fromLatin1(head));
        frame.rowEnd();
    };
    hooks.eachClass = [&](const WalkClass &cls) {
        frame.rowStart();
        frame.centredCell(cls.day);
        frame.centredCell(ClassTime(cls.time));
        frame.centredCell(cls.description);
        frame.centredCell(imodClasses::GetClassInstructorNames(cls.classId, blankTba));
        frame.centredCell(imodClasses::GetClassEnrolledCount(cls.classId));
        frame.centredCell(imodClasses::GetClassMax(cls.classId));
        frame.centredCell(imodClasses::GetClassWaitingCount(cls.classId));
        frame.rowEnd();
    };
    hooks.programEnd = [&](const WalkProgram &) {
        frame.tableEnd();
        frame.line(QStringLiteral("<br><br>"));
    };
    WalkClasses(run, variantA(run), hooks);
    frame.footer();
    run.handOff();
}

} // namespace

void RegisterClassLists()
{
    RegisterReportGenerator(QStringLiteral("Class List"), &classList);
    RegisterReportGenerator(QStringLiteral("Classes List"), &classesList);
}

} // namespace reports::lists
