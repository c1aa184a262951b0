#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace reports {
class ReportFrame;
}

// "Student Full Details": the stored details of one person, a bold label before each
// value, as a one-record page in the report viewer.
namespace mReports {

// The person's row read whole and by column position: the ID, names, gender, date of
// birth (a short date), contact, address, phones, e-mail, then the notes and the
// internal notes on lines of their own (escaped; their line breaks stay plain). Every
// label is written, also before a Null; an unknown ID gives the title and the footer.
void ShowStudentDetailsReport(qint32 studentId);

// The sixteen label lines of one person, from the ID to the internal notes, as the
// page above writes them; column gives the value at a position of a "Students.*" row.
void WriteStudentDetailLines(reports::ReportFrame &frame,
                             const std::function<QVariant(int)> &column);

inline const QString StudentDetailsReportName =
    QStringLiteral("mReports::ShowStudentDetailsReport");

// Registers the procedure (taking the StudentID): the student record's
// "View/Print Full Details" waits for it.
void RegisterStudentDetailsReport();

} // namespace mReports
