// The class list with each enrolled student's latest assessment.
#include "classwalk.h"
#include "register.h"
#include "studentrows.h"

#include "assessments/imodassessments.h"
#include "platform/vb/convert.h"
#include "reports/reportcatalogue.h"
#include "reports/reportframe.h"
#include "reports/reportrun.h"

namespace reports::lists {

namespace {

// The columns of the list's booking row, by position; the date of birth follows them.
struct AssessRow
{
    enum : int { BookingID = 0, StudentID = 1, Student = 11, DateOfBirth = 19 };
};

void classAssessments(ReportRun &run)
{
    const QDate today = run.now().date();
    ClassTablesPage(
        run, QStringLiteral("Assessments for Classes"), 7,
        [&](ReportFrame &frame, const WalkClass &cls) {
            frame.rowStart();
            for (const char *head :
                 {"BKID", "SID", "AGE", "NAME", "ASSESSED DATE", "ASSESSED AT", "ACHIEVED?"})
                frame.headingCell(QString::fromLatin1(head));
            frame.rowEnd();
            // The latest assessment of each of the class's students, read once for the class.
            const QHash<qint32, imodAssessments::LatestAssessment> latest =
                imodAssessments::ClassLatestAssessments(cls.classId);
            RunRecordset &booking = run.rsBookings;
            booking.open(ListBookingQuery(
                cls.classId,
                QStringLiteral("Bookings.Status='Tentative' OR Bookings.Status='Confirmed'"),
                QStringLiteral(", Students.[Date of Birth]")));
            for (; !booking.eof(); booking.moveNext()) {
                frame.rowStart();
                frame.centredCell(booking.value(AssessRow::BookingID));
                frame.centredCell(booking.value(AssessRow::StudentID));
                AgeCell(frame, booking.value(AssessRow::DateOfBirth), today);
                frame.leftCell(booking.value(AssessRow::Student));
                const auto found = latest.constFind(vb::CLng(booking.value(AssessRow::StudentID)));
                if (found == latest.constEnd()) {
                    for (int i = 0; i < 3; ++i)
                        frame.centredCell(QStringLiteral("-"));
                } else {
                    frame.centredCell(found->date);
                    frame.centredCell(found->level);
                    frame.centredCell(found->result);
                }
                frame.rowEnd();
            }
            booking.close();
        });
}

} // namespace

void RegisterAssessmentLists()
{
    RegisterReportGenerator(QStringLiteral("Class List with Assessments"), &classAssessments);
}

} // namespace reports::lists
