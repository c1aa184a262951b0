#include "clock.h"

#include "platform/vb/datetime.h"

namespace core {

namespace {
std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> c;
    return c;
}
} // namespace

QDateTime Now()
{
    return clock() ? clock()() : vb::Now();
}

void SetClock(std::function<QDateTime()> c)
{
    clock() = std::move(c);
}

} // namespace core
