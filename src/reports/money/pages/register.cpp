#include "register.h"

namespace reports {

void RegisterMoneyPages()
{
    RegisterPaymentPages();
}

} // namespace reports
