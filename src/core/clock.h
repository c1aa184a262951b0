#pragma once

#include <QDateTime>
#include <functional>

// The program's clock: what its windows and documents take as now and today.
// Tests set it to a fixed moment; an empty function gives the wall clock back.
namespace core {

QDateTime Now();
void SetClock(std::function<QDateTime()> clock);

} // namespace core
