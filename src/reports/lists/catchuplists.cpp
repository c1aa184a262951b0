// The catch-up list: class by class, the catch-up bookings whose session falls within
// the run's dates, with the session and its date.
#include "classwalk.h"
#include "register.h"
#include "studentrows.h"

#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/recordset.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "reports/reportframe.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"

#include <algorithm>
#include <optional>

namespace reports::lists {

namespace catchup {

enum Column {
    BookingID = 0,
    StudentID = 1,
    ClassID = 2,
    Student = 11,
    SessionNo = 19,
    DateOfBirth = 20
};

// The class has a catch-up booking for a session (whatever its date).
const QString HasCatchUp = QStringLiteral(
    "(SELECT Tmp.ClassID FROM Bookings AS Tmp WHERE (SessionNo<>0) AND (Status='Catch Up') GROUP "
    "BY Tmp.ClassID HAVING Count(*)>0 AND Tmp.ClassID = Classes.ClassID)");

// The programs with a class that has a catch-up; of those meeting programCondition (a
// condition on Classes.ProgramID) alone when one is given.
QString catchUpProgramQuery(const QString &programCondition = QString())
{
    return QStringLiteral("SELECT ProgramID, Program FROM Programs WHERE ProgramID In (SELECT "
                          "Classes.ProgramID FROM Classes, Programs WHERE Classes.ProgramID = "
                          "Programs.ProgramID") +
           AndClasses(programCondition) + QStringLiteral(" AND ") + HasCatchUp +
           QStringLiteral(") ORDER BY Programs.StartDate, Programs.ProgramID");
}

QString catchUpClassQuery(qint32 programId)
{
    return QStringLiteral("SELECT Classes.ClassID, Classes.Day, Classes.Description AS "
                          "ClassDescription, Classes.ProgramID, Classes.[Time], Programs.Program "
                          "FROM Classes, Programs WHERE Classes.ProgramID = Programs.ProgramID "
                          "AND Programs.ProgramID=") +
           Global::SqlNumber(programId) + QStringLiteral(" AND ") + HasCatchUp +
           QStringLiteral(" ORDER BY Classes.[Time], Classes.ClassID");
}

// The catch-up bookings of the program's classes that pass the run's patterns, by
// session, ties by BookingID.
QString catchUpBookingQuery(const ReportRun &run, qint32 programId, const QString &classCondition)
{
    return CommonBookingQuery(programId,
                              InstructorTest(run, QStringLiteral("Classes.ClassID")) +
                                  QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) +
                                  QStringLiteral(" AND Programs.Program Like ") + run.pattern(0) +
                                  QStringLiteral(" AND (Bookings.Status='Catch Up')"),
                              QStringLiteral("Bookings.SessionNo, Bookings.BookingID"),
                              classCondition);
}

// The lowest and highest session of the catch-ups of each of the program's classes that
// meet classCondition (the classes of a piece of the bookings), read in one statement, so
// that a class none of whose catch-ups can fall in the range costs no session dates.
void readCatchUpSpans(QHash<qint32, QPair<qint32, qint32>> &spans, qint32 programId,
                      const QString &classCondition)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Bookings.ClassID, Min(Bookings.SessionNo), Max(Bookings.SessionNo) "
                       "FROM Bookings INNER JOIN Classes ON Bookings.ClassID = Classes.ClassID "
                       "WHERE Classes.ProgramID=") +
        Global::SqlNumber(programId) + AndClasses(classCondition) +
        QStringLiteral(" AND Bookings.Status='Catch Up' GROUP BY "
                       "Bookings.ClassID;"));
    for (; !rs->eof(); rs->moveNext())
        spans.insert(vb::CLng(rs->value(0)),
                     {vb::CLng(vb::Nz(rs->value(1), 0)), vb::CLng(vb::Nz(rs->value(2), 0))});
}

void catchUpList(ReportRun &run)
{
    ui::Hourglass::show();
    AgeCells ages(run.now().date());
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    ReportFrame::Head head{QStringLiteral("Catch-Up List"), QString()};
    head.style = ReportFrame::DataCellStyle();
    head.blocksByClass = true;
    frame.head(head);
    frame.dateRange(run.fromText, run.toText, true);
    // The program's catch-ups and their classes' spans, read in pieces of its classes as
    // the walk lists them.
    QHash<qint32, QPair<qint32, qint32>> spans;
    RowsByClass bookings;
    std::optional<imodEnrolments::ProgramSessions> sessions;
    WalkHooks hooks;
    hooks.programStart = [&](const WalkProgram &program) {
        sessions.emplace(program.programId);
        spans.clear();
        const qint32 programId = program.programId;
        bookings.readAsListed(
            program,
            [&run, programId](const QString &classes) {
                return catchUpBookingQuery(run, programId, classes);
            },
            ClassID, {},
            [&spans, programId](const QString &classes) {
                readCatchUpSpans(spans, programId, classes);
            });
        frame.programHeading(program.program);
        frame.table(ReportFrame::Table::Standard);
    };
    hooks.eachClass = [&](const WalkClass &cls) {
        // A From before the class's first session is 0 or less: every catch-up up to To is
        // listed, one booked without a session (SessionNo 0) included. Such a catch-up
        // alone does not bring its class onto the page (the class query).
        const QList<KeptRow> &catchUps = bookings.of(cls.classId); // its piece and span read
        const QPair<qint32, qint32> span = spans.value(cls.classId, {1, 0});
        const qint32 first = sessions->number(cls.classId, QDateTime(run.from, {}));
        const qint32 last =
            first > span.second ? 0 : sessions->number(cls.classId, QDateTime(run.to, {}));
        if (last < first || last < span.first) {
            frame.spacerRow(6);
            return;
        }
        QList<const KeptRow *> inRange;
        for (const KeptRow &booking : catchUps) {
            const QVariant session = booking.at(SessionNo);
            if (!session.isNull() && vb::CDbl(session) >= first && vb::CDbl(session) <= last)
                inRange.append(&booking);
        }
        if (!inRange.isEmpty()) {
            frame.groupHeaderRow(6, ClassHeaderCaption(cls.day, cls.time, cls.description,
                                                       cls.instructorNames(false), cls.program));
            frame.lineRowStart();
            for (const char *head : {"BKID", "SID", "AGE", "NAME", "SESSION", "DATE"})
                frame.headingCell(QString::fromLatin1(head));
            frame.lineRowEnd();
        }
        for (const KeptRow *row : inRange) {
            const KeptRow &booking = *row;
            const qint32 session = vb::CLng(vb::Nz(booking.at(SessionNo), 0));
            frame.lineRowStart();
            CentredCell(frame, booking, BookingID);
            CentredCell(frame, booking, StudentID);
            ages.write(frame, booking, DateOfBirth);
            LeftCell(frame, booking, Student);
            CentredCell(frame, booking, SessionNo);
            frame.centredCell(
                vb::Format(sessions->date(cls.classId, session), QStringLiteral("dd-mmm-yyyy"))
                    .toUpper());
            frame.lineRowEnd();
        }
        frame.spacerRow(6);
    };
    hooks.programEnd = [&](const WalkProgram &) {
        frame.tableEnd();
        frame.line(QStringLiteral("<br><br>"));
    };
    // The programs tested a few at a time as the walk comes to them.
    WalkClasses(run,
                {catchUpProgramQuery(), &catchUpClassQuery, QString(),
                 [](const QString &programs) { return catchUpProgramQuery(programs); }},
                hooks);
    frame.footer();
    run.handOff();
}

} // namespace catchup

void RegisterCatchUpList()
{
    RegisterReportGenerator(QStringLiteral("Catch-Up List"), &catchup::catchUpList);
}

} // namespace reports::lists
