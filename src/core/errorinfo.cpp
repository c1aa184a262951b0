#include "errorinfo.h"

#include "platform/jet/sql/error.h"
#include "platform/vb/error.h"

#include <exception>

namespace core {

ErrorInfo currentError()
{
    // Called where no error is being handled there is nothing to rethrow: a bare rethrow
    // would end the program on the spot (std::terminate).
    if (!std::current_exception())
        return {0, QStringLiteral("Unknown error")};
    try {
        throw;
    } catch (const jet::Error &e) {
        return {e.number(), e.description(), e.isDuplicateKey()};
    } catch (const vb::Error &e) {
        return {e.number(), e.description()};
    } catch (const std::exception &e) {
        return {0, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {0, QStringLiteral("Unknown error")};
    }
}

} // namespace core
