/*
 * Does money arithmetic on a 64-bit count of ten-thousandths. Products and quotients are formed in
 * 128 bits, rounded by divideEven and brought back by narrow, which raises Overflow rather than
 * wrap. Text is turned into the raw count digit by digit, without a double. A static initializer
 * teaches QVariant to convert the type.
 */
#include "currency.h"

#include "platform/vb/detail.h"
#include "platform/vb/error.h"

#include <cmath>
#include <limits>

namespace vb {

namespace {

using Wide = __int128;

constexpr qint64 RawMax = std::numeric_limits<qint64>::max();
constexpr qint64 RawMin = std::numeric_limits<qint64>::min();

// Runs before the result is stored, so an operator that overflows leaves its amount unchanged.
qint64 narrow(Wide v)
{
    if (v > Wide(RawMax) || v < Wide(RawMin))
        detail::raise(err::Overflow);
    return qint64(v);
}

// n / d rounded half to even (d != 0).
Wide divideEven(Wide n, Wide d)
{
    // With the divisor positive, the sign of n alone tells which way to round.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    Wide q = n / d;
    Wide r = n % d;
    if (r < 0)
        r = -r;
    // 5 / 2 leaves q = 2 and twice = d, a tie on an even number, so 2 stays; 7 / 2 goes from 3 to
    // 4. For -3 / 4 q is 0 and has no sign, so the step of -1 comes from n.
    const Wide twice = r * 2;
    if (twice > d || (twice == d && (q % 2 != 0)))
        q += n < 0 ? -1 : 1;
    return q;
}

} // namespace

void Currency::overflow()
{
    detail::raise(err::Overflow);
}

Currency::Currency(double value)
{
    const double scaled = value * double(Scale);
    // 2^63 is the first double beyond the range.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 ||
        scaled < -9223372036854775808.0)
        overflow();
    m_raw = qint64(detail::roundEven(scaled));
}

std::optional<Currency> Currency::parse(const QString &text, Separators separators)
{
    detail::NumericText n;
    if (!detail::parseNumeric(text, n, separators))
        return std::nullopt;
    // A value written in another radix is a count of whole units.
    if (n.radix)
        return Currency(n.radixValue);
    // Exact: the digits with the point moved by the exponent, rounded at four decimals.
    std::string all = n.digits;
    // "1234.5" has 4 integer digits; without the point it is 12345, kept is 8, and filling up with
    // zeros gives the raw 12345000.
    const auto point = all.find('.');
    int intDigits = int(point == std::string::npos ? all.size() : point);
    if (point != std::string::npos)
        all.erase(point, 1);
    const auto lead = all.find_first_not_of('0');
    // Zero returns before the exponent is looked at, so a huge exponent on it raises nothing.
    if (lead == std::string::npos)
        return Currency();
    all.erase(0, lead);
    // Can go below zero: "0.05" becomes "5" with intDigits -1, so kept is 3 and raw is 500.
    intDigits = intDigits - int(lead) + n.exponent;
    // Bounds kept at 23 digits, which 128 bits hold; narrow checks the exact limit later.
    if (intDigits > 19)
        overflow();
    const int size = int(all.size());
    const int kept = intDigits + 4; // the digits that make up the raw value
    Wide raw = 0;
    for (int i = 0; i < kept; ++i)
        raw = raw * 10 + (i < size ? all[size_t(i)] - '0' : 0);
    // next is the first digit dropped, rest tells whether anything nonzero follows it. "0.00015"
    // gives raw 1 and next 5, a tie on an odd number, so 0.0002.
    int next = 0;
    bool rest = false;
    if (kept >= 0) {
        if (kept < size)
            next = all[size_t(kept)] - '0';
        for (int i = kept + 1; i < size; ++i)
            rest = rest || all[size_t(i)] != '0';
    } else {
        rest = true; // below half of the last decimal
    }
    if (next > 5 || (next == 5 && (rest || raw % 2 != 0)))
        ++raw;
    if (n.negative)
        raw = -raw;
    return fromRaw(narrow(raw));
}

QString Currency::toString() const
{
    // |RawMin| does not fit a qint64: work unsigned.
    const bool negative = m_raw < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(m_raw) : quint64(m_raw);
    QString s = QString::number(magnitude / quint64(Scale));
    quint64 frac = magnitude % quint64(Scale);
    // For 1.05 frac is 500; cutting two zeros leaves 5 with width 2, padded back to "05".
    if (frac != 0) {
        int width = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --width;
        }
        s += QLatin1Char('.') + QString::number(frac).rightJustified(width, QLatin1Char('0'));
    }
    if (negative)
        s.prepend(QLatin1Char('-'));
    return s;
}

Currency Currency::operator-() const
{
    // The lowest raw value has no positive counterpart in 64 bits.
    if (m_raw == RawMin)
        overflow();
    return fromRaw(-m_raw);
}

Currency &Currency::operator+=(Currency other)
{
    m_raw = narrow(Wide(m_raw) + other.m_raw);
    return *this;
}

Currency &Currency::operator-=(Currency other)
{
    m_raw = narrow(Wide(m_raw) - other.m_raw);
    return *this;
}

Currency &Currency::operator*=(Currency other)
{
    // Both factors carry Scale, so one is divided out: 15000 * 20000 / 10000 = 30000, or 3.0000.
    m_raw = narrow(divideEven(Wide(m_raw) * other.m_raw, Scale));
    return *this;
}

Currency &Currency::operator/=(Currency other)
{
    if (other.m_raw == 0)
        detail::raise(err::DivisionByZero);
    // Scale is multiplied in first, or the division would lose the decimals.
    m_raw = narrow(divideEven(Wide(m_raw) * Scale, other.m_raw));
    return *this;
}

Currency Currency::scaled(qint64 numerator, qint64 denominator, int decimals) const
{
    if (denominator == 0)
        detail::raise(err::DivisionByZero);
    if (decimals < 0 || decimals > 4)
        detail::raise(err::InvalidProcedureCall);
    Wide unit = 1; // the raw count of the last decimal kept
    for (int d = decimals; d < 4; ++d)
        unit *= 10;
    // 10.05 * 1 / 2 at two decimals is 100500 / 200 = 502.5, a tie that goes to 502, hence 5.02.
    const Wide units = divideEven(Wide(m_raw) * numerator, Wide(denominator) * unit);
    return fromRaw(narrow(units * unit));
}

namespace {
// A Currency in a QVariant converts to a double and to text as the runtime does.
const bool registered = [] {
    QMetaType::registerConverter<Currency, double>([](const Currency &c) { return c.toDouble(); });
    QMetaType::registerConverter<Currency, QString>([](const Currency &c) { return c.toString(); });
    return true;
}();
} // namespace

} // namespace vb
