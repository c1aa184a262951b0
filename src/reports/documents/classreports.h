#pragma once

#include <QString>

// The class documents of the class view: its notes and its attendance sheet, each a
// one-record page (mReports::ShowRecordPage) in a temporary report file shown in the
// report viewer. Every text from the data file is escaped.
namespace mReports {

// "Class Notes": for the class, when it and its program exist, its caption line
// (day, time, description, instructors, program), then its notes, escaped, each line
// break (CR LF, CR or LF) one "<br>", then a blank line. An unknown class, or one of
// a program without a row (the one-off classes of program 0), gives the title and
// the footer only.
void ShowClassNotesReport(qint32 classId);
// "Class List with Attendance Grid": for a class that exists with its program, one
// table: the class's header row, the heads NAME and 1 to 15, then one row per
// Tentative or Confirmed booking by first name: the student's name (with "ALERT!"
// when the student has notes) and fifteen empty boxes.
void ShowAttendanceGridReport(qint32 classId);

// The procedure names the class view calls them by.
inline const QString ClassNotesReportName = QStringLiteral("mReports::ShowClassNotesReport");
inline const QString AttendanceGridReportName =
    QStringLiteral("mReports::ShowAttendanceGridReport");

// Registers the two procedures (each taking the ClassID) by name.
void RegisterClassReports();

} // namespace mReports
