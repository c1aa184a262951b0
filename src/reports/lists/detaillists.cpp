// The class lists with the students' details: the full details (contact, phones,
// owing and alerts) and the summary data (notes and the latest assessment), and the
// list of the people booked into the chosen classes with all their stored details.
#include "classwalk.h"
#include "register.h"
#include "studentrows.h"

#include "assessments/imodassessments.h"
#include "core/centresettings.h"
#include "core/listfillers.h"
#include "enrolments/imodenrolments.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "reports/documents/studentdetails.h"
#include "reports/reportframe.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"

namespace reports::lists {

namespace {

// The columns of the common booking select, by position.
struct Common
{
    enum : int {
        BookingID = 0,
        StudentID = 1,
        ClassID = 2,
        Status = 4,
        Student = 11,
        ParentsName = 12,
        HomePhone = 13,
        WorkPhone = 14,
        MobilePhone = 15,
        StudentNotes = 17,
        InternalNotes = 18,
        SessionNo = 19,
        DateOfBirth = 20,
    };
};

// The ALERTS cell of a row of the full details: none, the parent note's, the internal
// note's, both. Its look by class: centred, font size 1.
const QString AlertsCells[] = {
    QStringLiteral("<td class='a'>&nbsp;</td>"),
    QStringLiteral("<td class='a'>Parent</td>"),
    QStringLiteral("<td class='a'> Internal</td>"),
    QStringLiteral("<td class='a'>Parent Internal</td>"),
};

void fullDetails(ReportRun &run)
{
    AgeCells ages(run.now().date());
    // The program's bookings and what each owes by its ledger rows, read once for all its
    // classes.
    RowsByClass bookings;
    QHash<qint32, vb::Currency> owing;
    QString mobileHead; // read at the first class, once for the page
    ClassTablesPage(
        run, QStringLiteral("Class List with Full Details"), 11,
        [&](const WalkProgram &program) {
            const qint32 programId = program.programId;
            owing.clear(); // read in the same pieces as the bookings
            bookings.readAsListed(
                program,
                [programId](const QString &classes) {
                    return CommonBookingQuery(programId,
                                              QStringLiteral("Bookings.Status='Tentative' OR "
                                                             "Bookings.Status='Confirmed' OR "
                                                             "Bookings.Status='Catch Up'"),
                                              QString(), classes);
                },
                Common::ClassID, {},
                [&owing, programId](const QString &classes) {
                    owing.insert(imodEnrolments::GetProgramBookingOwing(programId, classes));
                });
        },
        [&](ReportFrame &frame, const WalkClass &cls) {
            frame.lineRowStart();
            for (const char *head : {"BKID", "SID", "AGE", "NAME", "CONTACT", "HOME PH", "WORK PH"})
                frame.headingCell(QString::fromLatin1(head));
            if (mobileHead.isEmpty())
                mobileHead = MobileHead();
            frame.headingCell(mobileHead);
            for (const char *head : {"STATUS", "OWING", "ALERTS"})
                frame.headingCell(QString::fromLatin1(head));
            frame.lineRowEnd();
            for (const KeptRow &booking : bookings.of(cls.classId)) {
                frame.lineRowStart();
                CentredCell(frame, booking, Common::BookingID);
                CentredCell(frame, booking, Common::StudentID);
                ages.write(frame, booking, Common::DateOfBirth);
                LeftCell(frame, booking, Common::Student);
                for (int column : {Common::ParentsName, Common::HomePhone, Common::WorkPhone,
                                   Common::MobilePhone})
                    CentredCell(frame, booking, column);
                const QVariant status = booking.at(Common::Status);
                if (vb::CStr(vb::Nz(status)) == imodEnrolments::BookingStatus::CatchUp)
                    frame.ownCell(QStringLiteral("<td class='c'>") + Html(status) +
                                  QStringLiteral(" (Session ") +
                                  Html(booking.at(Common::SessionNo)) + QStringLiteral(")</td>"));
                else
                    frame.centredCell(status);
                frame.rowMoneyCell(
                    owing.value(WholeNumber(booking, Common::BookingID), vb::Currency(0)));
                const bool parent = HasText(booking, Common::StudentNotes);
                const bool internal = HasText(booking, Common::InternalNotes);
                frame.ownCell(!parent ? (internal ? AlertsCells[2] : AlertsCells[0])
                                      : (internal ? AlertsCells[3] : AlertsCells[1]));
                frame.lineRowEnd();
            }
        },
        {QStringLiteral("td.a {text-align: -webkit-center; font-size: x-small}")});
}

// "Pass Starfish (12/03/2026)": the normalised result word, the level and the date in
// the user's date pattern.
QString assessmentSummary(const imodAssessments::LatestAssessment &a)
{
    const QString date =
        a.dateValue.isNull() ? QStringLiteral("-") : vb::Format(a.dateValue, Global::DateFormat);
    return Html(imodGlobalSubs::NormaliseResultWord(a.result) + QLatin1Char(' ') + a.level +
                QStringLiteral(" (") + date + QLatin1Char(')'));
}

void summaryData(ReportRun &run)
{
    AgeCells ages(run.now().date());
    // The program's bookings and the latest assessment of each of their students, read in
    // pieces of its classes as the walk lists them.
    RowsByClass bookings;
    QHash<qint32, imodAssessments::LatestAssessment> latest;
    ClassTablesPage(
        run, QStringLiteral("Class List with Summary Data"), 6,
        [&](const WalkProgram &program) {
            const qint32 programId = program.programId;
            latest.clear();
            bookings.readAsListed(
                program,
                [programId](const QString &classes) {
                    return CommonBookingQuery(programId,
                                              QStringLiteral("(Bookings.Status='Tentative') OR "
                                                             "(Bookings.Status='Confirmed')"),
                                              QString(), classes);
                },
                Common::ClassID, {},
                [&latest, programId](const QString &classes) {
                    latest.insert(imodAssessments::ProgramLatestAssessments(programId, classes));
                });
        },
        [&](ReportFrame &frame, const WalkClass &cls) {
            frame.lineRowStart();
            frame.headingCell(QStringLiteral("AGE"), QStringLiteral("5%"));
            frame.headingCell(QStringLiteral("NAME"), QStringLiteral("25%"));
            frame.headingCell(QStringLiteral("PARENT NOTES"), QStringLiteral("17%"));
            frame.headingCell(QStringLiteral("INTERNAL NOTES"), QStringLiteral("17%"));
            frame.headingCell(QStringLiteral("ASSESSMENT"), QStringLiteral("20%"));
            frame.headingCell(QStringLiteral("STATUS"), QStringLiteral("15%"));
            frame.lineRowEnd();
            for (const KeptRow &booking : bookings.of(cls.classId)) {
                frame.lineRowStart();
                ages.write(frame, booking, Common::DateOfBirth);
                LeftCell(frame, booking, Common::Student);
                CentredCell(frame, booking, Common::StudentNotes);
                CentredCell(frame, booking, Common::InternalNotes);
                const auto found = latest.constFind(vb::CLng(booking.at(Common::StudentID)));
                frame.ownCell(QStringLiteral("<td class='c'>") +
                              (found == latest.constEnd() ? QStringLiteral("&nbsp;")
                                                          : assessmentSummary(*found)) +
                              QStringLiteral("</td>"));
                CentredCell(frame, booking, Common::Status);
                frame.lineRowEnd();
            }
        });
}

// Each person once who holds a current or catch-up booking in a class that passes the
// three patterns and the instructor test, by last and then first name.
QString detailsPeople(const ReportRun &run)
{
    return QStringLiteral("SELECT Students.* FROM Students WHERE Students.StudentID IN (SELECT "
                          "Bookings.StudentID FROM Classes, Bookings, Programs WHERE "
                          "Classes.ClassID = Bookings.ClassID AND Classes.ProgramID = "
                          "Programs.ProgramID AND ") +
           InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) +
           QStringLiteral(" AND Programs.Program Like ") + run.pattern(0) +
           QStringLiteral(" AND (Bookings.Status='Tentative' OR Bookings.Status='Confirmed' OR "
                          "Bookings.Status='Catch Up')) ORDER BY Students.[Last Name], "
                          "Students.[First Name], Students.StudentID;");
}

void studentFullDetails(ReportRun &run)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    frame.head({QStringLiteral("Student Full Details"), QString()});
    frame.filterSummary(run);
    RunRecordset &person = run.rsClasses;
    person.open(detailsPeople(run));
    for (; !person.eof(); person.moveNext()) {
        // "Students.*": the first and last names stand at 1 and 2.
        frame.line(QStringLiteral("<font size='3'><b>") + Html(person.value(1)) + QLatin1Char(' ') +
                   Html(person.value(2)) + QStringLiteral("</b></font><br>"));
        mReports::WriteStudentDetailLines(
            frame, [&person](int position) { return person.value(position); });
        frame.line(QStringLiteral("<br><br>"));
    }
    person.close();
    frame.footer();
    run.handOff();
}

} // namespace

void RegisterDetailLists()
{
    RegisterReportGenerator(QStringLiteral("Class List with Full Student Details"), &fullDetails);
    RegisterReportGenerator(QStringLiteral("Class List with Summary Data"), &summaryData);
    RegisterReportGenerator(QStringLiteral("Student Full Details"), &studentFullDetails);
}

} // namespace reports::lists
