#include "register.h"

namespace reports {

void RegisterListReports()
{
    lists::RegisterBookingLists();
    lists::RegisterClassLists();
    lists::RegisterDetailLists();
    lists::RegisterAssessmentLists();
}

} // namespace reports
