#include "register.h"

namespace reports {

void RegisterMoneyPages()
{
    RegisterTaxPages();
    RegisterOwingPages();
    RegisterStudentValuePages();
}

} // namespace reports
