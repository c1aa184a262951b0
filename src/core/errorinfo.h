#pragma once

#include <QString>

namespace core {

// The number and description of an error as the program's handlers report it.
struct ErrorInfo
{
    long number = 0;
    QString description;
    // A data engine refusal of a repeated unique value or key; its number is the one of
    // a lock, a read-only or full file and most other failures, so only this tells them apart.
    bool duplicateKey = false;
};

// The error being handled: call inside a catch block. Knows the data engine's
// errors, the runtime's errors and any other exception (number 0); where none is
// being handled, number 0 and "Unknown error".
ErrorInfo currentError();

} // namespace core
