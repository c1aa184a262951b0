// The class list with each enrolled student's latest assessment.
#include "classwalk.h"
#include "register.h"
#include "studentrows.h"

#include "assessments/imodassessments.h"
#include "platform/vb/convert.h"
#include "reports/reportframe.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"

namespace reports::lists {

namespace {

// The columns of the list's booking row, by position; the date of birth follows them.
struct AssessRow
{
    // The positions follow the select list of ListBookingQuery, so a change to that query's
    // columns must be matched here; 19 is the column that classAssessments appends as ",
    // Students.[Date of Birth]".
    enum : int { BookingID = 0, StudentID = 1, ClassID = 2, Student = 11, DateOfBirth = 19 };
};

void classAssessments(ReportRun &run)
{
    // The run's date is taken once, so the ages on all rows are as of the same day.
    AgeCells ages(run.now().date());
    // The program's bookings and the latest assessment of each of their students, read in
    // pieces of its classes as the walk lists them.
    RowsByClass bookings;
    // Keyed by StudentID, not BookingID, so a student with two bookings in the program shows the
    // same assessment on both rows.
    QHash<qint32, imodAssessments::LatestAssessment> latest;
    ClassTablesPage(
        run, QStringLiteral("Assessments for Classes"), 7,
        [&](const WalkProgram &program) {
            const qint32 programId = program.programId;
            // Cleared here because the callback below only adds to the hash, piece by piece;
            // clearing it there would lose the pieces already read.
            latest.clear();
            bookings.readAsListed(
                program,
                [&run, programId](const QString &classes) {
                    return ListBookingQuery(
                        programId,
                        QStringLiteral(
                            "Bookings.Status='Tentative' OR Bookings.Status='Confirmed'"),
                        QStringLiteral(", Students.[Date of Birth]"), classes);
                },
                AssessRow::ClassID, {},
                [&latest, programId](const QString &classes) {
                    // Merges this piece's students into the hash; a student found in two pieces
                    // keeps the entry read last.
                    latest.insert(imodAssessments::ProgramLatestAssessments(programId, classes));
                });
        },
        [&](ReportFrame &frame, const WalkClass &cls) {
            frame.lineRowStart();
            for (const char *head :
                 {"BKID", "SID", "AGE", "NAME", "ASSESSED DATE", "ASSESSED AT", "ACHIEVED?"})
                frame.headingCell(QString::fromLatin1(head));
            frame.lineRowEnd();
            for (const KeptRow &booking : bookings.of(cls.classId)) {
                frame.lineRowStart();
                CentredCell(frame, booking, AssessRow::BookingID);
                CentredCell(frame, booking, AssessRow::StudentID);
                ages.write(frame, booking, AssessRow::DateOfBirth);
                LeftCell(frame, booking, AssessRow::Student);
                const auto found = latest.constFind(vb::CLng(booking.at(AssessRow::StudentID)));
                // A student without an entry gets three dashes, so the row still has seven cells
                // under the seven headings: four from the booking and three from the assessment.
                if (found == latest.constEnd()) {
                    for (int i = 0; i < 3; ++i)
                        frame.centredCell(QStringLiteral("-"));
                } else {
                    frame.centredCell(found->date);
                    frame.centredCell(found->level);
                    frame.centredCell(found->result);
                }
                frame.lineRowEnd();
            }
        });
}

} // namespace

void RegisterAssessmentLists()
{
    RegisterReportGenerator(QStringLiteral("Class List with Assessments"), &classAssessments);
}

} // namespace reports::lists
