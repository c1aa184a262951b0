#include "register.h"

namespace reports {

void RegisterListReports()
{
    lists::RegisterBookingLists();
    lists::RegisterClassLists();
}

} // namespace reports
