#include "register.h"

namespace reports {

void RegisterMoneyPages()
{
}

} // namespace reports
