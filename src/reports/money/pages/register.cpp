#include "register.h"

namespace reports {

void RegisterMoneyPages()
{
    RegisterTaxPages();
}

} // namespace reports
