// The class notes: each class with notes as its caption line and its notes as running
// text, no tables.
#include "classwalk.h"
#include "register.h"

#include "core/sqlquote.h"
#include "platform/ui/hourglass.h"
#include "reports/reportframe.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"

namespace reports::lists {

namespace notes {

// A class has notes when they hold any text, blanks included; Null and empty do not.
const QString HasNotes = QStringLiteral("(NOT (Classes.Notes=''))");

// The programs with a class that has notes and passes the patterns; of those meeting
// programCondition (a condition on Classes.ProgramID) alone when one is given.
QString notesProgramQuery(const ReportRun &run, const QString &programCondition = QString())
{
    return QStringLiteral("SELECT ProgramID, Program FROM Programs WHERE Programs.ProgramID In "
                          "(SELECT Classes.ProgramID FROM Classes, Programs WHERE "
                          "Classes.ProgramID = Programs.ProgramID") +
           AndClasses(programCondition) + QStringLiteral(" AND Programs.Program Like ") +
           run.pattern(0) + QStringLiteral(" AND ") +
           InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) + QStringLiteral(" AND ") +
           HasNotes + QStringLiteral(") ORDER BY Programs.StartDate, Programs.ProgramID");
}

// The class's columns of the walk, then its Notes.
QString notesClassQuery(const ReportRun &run, qint32 programId)
{
    return QStringLiteral("SELECT Classes.ClassID, Classes.Day, Classes.Description AS "
                          "ClassDescription, Classes.ProgramID, Classes.[Time], Programs.Program, "
                          "Classes.Notes FROM Classes, Programs WHERE Classes.ProgramID = "
                          "Programs.ProgramID AND Programs.Program Like ") +
           run.pattern(0) + QStringLiteral(" AND ") +
           InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) +
           QStringLiteral(" AND Programs.ProgramID=") + Global::SqlNumber(programId) +
           QStringLiteral(" AND ") + HasNotes +
           QStringLiteral(" ORDER BY Classes.[Time], Classes.ClassID");
}

void classNotes(ReportRun &run)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    frame.head({QStringLiteral("Class Notes"), QString()});
    frame.filterSummary(run);
    WalkHooks hooks;
    hooks.programStart = [&](const WalkProgram &program) { frame.programHeading(program.program); };
    hooks.eachClass = [&](const WalkClass &cls) {
        frame.line(ClassCaptionLine(cls.day, cls.time, cls.description, cls.instructorNames(false),
                                    cls.program));
        frame.line(NotesHtml(cls.row.at(6)));
        frame.line(QStringLiteral("<br><br>"));
    };
    // The programs tested a few at a time as the walk comes to them: the first program's
    // notes are written before the classes of the last are tested.
    WalkClasses(run,
                {notesProgramQuery(run),
                 [&run](qint32 programId) { return notesClassQuery(run, programId); }, HasNotes,
                 [&run](const QString &programs) { return notesProgramQuery(run, programs); }},
                hooks);
    frame.footer();
    run.handOff();
}

} // namespace notes

void RegisterClassNotes()
{
    RegisterReportGenerator(QStringLiteral("Class Notes"), &notes::classNotes);
}

} // namespace reports::lists
