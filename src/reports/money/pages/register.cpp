#include "register.h"

namespace reports {

void RegisterMoneyPages()
{
    RegisterOwingPages();
}

} // namespace reports
