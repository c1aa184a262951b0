#pragma once

namespace reports {

// Registers the generators of the class-grouped lists: the five booking status lists,
// "Students Who Haven't Attended", the three alert lists, the four passport lists,
// "Class List" and "Classes List", the two attendance grid class lists, "Catch-Up List",
// "Class Notes", the class lists with full student details, with summary data and with
// assessments, and "Student Full Details".
void RegisterListReports();

namespace lists {
void RegisterBookingLists();
void RegisterClassLists();
void RegisterAttendanceLists();
void RegisterCatchUpList();
void RegisterClassNotes();
void RegisterDetailLists();
void RegisterAssessmentLists();
} // namespace lists

} // namespace reports
