#include "register.h"

namespace reports {

void RegisterMoneyPages()
{
    RegisterTaxPages();
    RegisterOwingPages();
}

} // namespace reports
