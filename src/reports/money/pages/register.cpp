/*
 * Registers the four groups of money report pages in one call.
 */
#include "register.h"

namespace reports {

void RegisterMoneyPages()
{
    RegisterTaxPages();
    RegisterOwingPages();
    RegisterStudentValuePages();
    RegisterPaymentPages();
}

} // namespace reports
