// The class list (the roll of each class, no tables) and the classes list (the
// timetable with its figures).
#include "classwalk.h"
#include "register.h"

#include "core/sqlquote.h"
#include "enrolments/imodenrolments.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "reports/reportframe.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"
#include "timetable/classes.h"

#include <QDateTime>
#include <QHash>

namespace reports::lists {

namespace {

WalkStatements variantB(const ReportRun &run)
{
    return {VariantBProgramQuery(run),
            [&run](qint32 programId) { return VariantBClassQuery(run, programId); }, QString(),
            [&run](const QString &programs) { return VariantBProgramQuery(run, programs); }};
}

WalkStatements variantA(const ReportRun &run)
{
    return {VariantAProgramQuery(run),
            [&run](qint32 programId) { return VariantAClassQuery(run, programId); }, QString(),
            [&run](const QString &programs) { return VariantAProgramQuery(run, programs); }};
}

// The confirmed, tentative and catch-up bookings of the program's classes by first name,
// ties by BookingID: Student, Status, SessionNo, ClassID; of the classes meeting
// classCondition, when given.
QString classListBookings(qint32 programId, const QString &classCondition)
{
    return QStringLiteral(
               "SELECT Students.[First Name] & ' ' & Students.[Last Name] AS Student, "
               "Bookings.Status, Bookings.SessionNo, Bookings.ClassID FROM (Bookings INNER JOIN "
               "Students ON Bookings.StudentID = Students.StudentID) INNER JOIN Classes ON "
               "Bookings.ClassID = Classes.ClassID WHERE ((Bookings.Status = 'Confirmed') OR "
               "(Bookings.Status='Tentative') OR (Bookings.Status='Catch Up')) AND "
               "Classes.ProgramID=") +
           Global::SqlNumber(programId) + AndClasses(classCondition) +
           QStringLiteral(" ORDER BY Students.[First Name], Bookings.BookingID;");
}

// The class's Max as read with its piece (its one row: ClassID, Max); a Max that does not
// convert is rare, and the look-up of the one class says what it shows.
int classMax(const QList<KeptRow> &place, qint32 classId)
{
    try {
        return vb::CInt(place.isEmpty() ? QVariant() : place.constFirst().at(1));
    } catch (...) {
        return imodClasses::GetClassMax(classId);
    }
}

void classList(ReportRun &run)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    frame.head({QStringLiteral("Class List"), QString()});
    frame.filterSummary(run);
    RowsByClass bookings; // the program's, read once for all its classes
    WalkHooks hooks;
    hooks.programStart = [&](const WalkProgram &program) {
        frame.programHeading(program.program);
        bookings.readAsListed(
            program,
            [&](const QString &classes) { return classListBookings(program.programId, classes); },
            3);
    };
    hooks.eachClass = [&](const WalkClass &cls) {
        frame.line(ClassCaptionLine(cls.day, cls.time, cls.description, cls.instructorNames(false),
                                    cls.program));
        for (const KeptRow &booking : bookings.of(cls.classId)) {
            const QString name = Html(booking.at(0));
            if (vb::CStr(vb::Nz(booking.at(1))) == imodEnrolments::BookingStatus::CatchUp)
                frame.line(name + QStringLiteral(" (Session ") + Html(booking.at(2)) +
                           QStringLiteral(")<br>"));
            else
                frame.line(name + QStringLiteral("<br>"));
        }
        frame.line(QStringLiteral("<br><br>"));
    };
    WalkClasses(run, variantB(run), hooks);
    frame.footer();
    run.handOff();
}

// The classes' times as the list writes them (ClassTime): a program's classes share a few
// dozen times, each formatted once a page.
class ClassTimes
{
public:
    const QString &operator()(const QVariant &time)
    {
        if (time.typeId() != QMetaType::QDateTime) {
            m_other = ClassTime(time);
            return m_other;
        }
        const QDateTime at = time.toDateTime();
        if (const auto it = m_texts.constFind(at); it != m_texts.constEnd())
            return *it;
        return *m_texts.insert(at, ClassTime(time));
    }

private:
    QHash<QDateTime, QString> m_texts;
    QString m_other;
};

void classesList(ReportRun &run)
{
    ui::Hourglass::show();
    const bool blankTba = run.showTba;
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    ReportFrame::Head head{QStringLiteral("Classes List"), QString()};
    head.style = ReportFrame::DataCellStyle() + ReportFrame::HeadingCellStyle();
    frame.head(head);
    frame.filterSummary(run);
    // The classes' places and booking counts, read in pieces of the classes as the walk
    // lists them: a program's first rows are written once their piece is read, not after
    // every booking of the program is counted.
    QHash<qint32, imodClasses::ClassBookingCounts> counts;
    RowsByClass places;
    ClassTimes times;
    WalkHooks hooks;
    hooks.programStart = [&](const WalkProgram &program) {
        frame.programHeading(program.program);
        frame.table(ReportFrame::Table::Standard);
        const qint32 programId = program.programId;
        counts.clear();
        places.readAsListed(
            program,
            [programId](const QString &classes) {
                return imodClasses::ProgramClassMaxQuery(programId, classes);
            },
            0, {}, [&counts, programId](const QString &classes) {
                counts.insert(imodClasses::GetProgramBookingCounts(programId, classes));
            });
        frame.lineRowStart();
        for (const char *head :
             {"DAY", "TIME", "LEVEL", "INSTRUCTOR", "STUDENTS", "MAX", "WAITING"})
            frame.headingCell(QString::fromLatin1(head));
        frame.lineRowEnd();
    };
    hooks.eachClass = [&](const WalkClass &cls) {
        frame.lineRowStart();
        frame.centredCell(cls.day);
        frame.centredCell(times(cls.time));
        frame.centredCell(cls.description);
        frame.centredCell(cls.instructorNames(blankTba));
        const QList<KeptRow> &place = places.of(cls.classId); // its piece read first
        const imodClasses::ClassBookingCounts count = counts.value(cls.classId);
        // The figures are whole numbers: written as a stored one is, with nothing to escape.
        jet::StoredValue number;
        number.kind = jet::StoredValue::Kind::Integer;
        for (const int figure : {count.enrolled, classMax(place, cls.classId), count.waiting}) {
            number.integer = figure;
            frame.centredCell(number, jet::JetType::Long);
        }
        frame.lineRowEnd();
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
