/*
 * Registers the list reports by calling each group's own registration function in turn; it keeps
 * no state.
 */
#include "register.h"

namespace reports {

void RegisterListReports()
{
    lists::RegisterBookingLists();
    lists::RegisterClassLists();
    lists::RegisterAttendanceLists();
    lists::RegisterCatchUpList();
    lists::RegisterClassNotes();
    lists::RegisterDetailLists();
    lists::RegisterAssessmentLists();
}

} // namespace reports
