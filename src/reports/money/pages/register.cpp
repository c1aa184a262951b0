#include "register.h"

namespace reports {

void RegisterMoneyPages()
{
    RegisterStudentValuePages();
}

} // namespace reports
