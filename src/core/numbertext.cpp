#include "numbertext.h"

#include "platform/jet/storedvalue.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"

namespace core {

std::optional<qint32> ReadWholeNumber(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    try {
        return vb::CLng(text);
    } catch (const vb::Error &) {
        return std::nullopt; // no number, or too large: Type mismatch, Overflow
    }
}

std::optional<double> ReadRealNumber(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    try {
        return vb::CDbl(text);
    } catch (const vb::Error &) {
        return std::nullopt;
    }
}

std::optional<vb::Currency> ReadCurrency(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    try {
        const std::optional<vb::Currency> amount = vb::Currency::parse(text);
        if (amount && !jet::keepsAmount(*amount))
            return std::nullopt; // the file would keep another amount
        return amount;
    } catch (const vb::Error &) {
        return std::nullopt; // too large to be an amount
    }
}

} // namespace core
