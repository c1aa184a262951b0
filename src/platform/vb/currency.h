#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <compare>
#include <concepts>
#include <optional>
#include <type_traits>

namespace vb {

// How the separators of a number written as text are read: as the user types them in the
// regional settings (SetDecimalSeparator, convert.h), or as the program and the data file
// write them ("1,234.5"), which every workstation reads the same.
enum class Separators { Regional, Written };

// Money: a 64-bit fixed-point number with four decimals, the data file's CURRENCY.
// Every result is rounded to four decimals half to even; a result beyond the range
// (+-922,337,203,685,477.5807) raises Overflow (6), a division by zero Division by zero (11).
class Currency
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    // Whole units: Currency(4) is 4.0000. Overflow (6) beyond the range.
    template <std::integral T>
    requires(!std::same_as<T, bool>) constexpr Currency(T units)
    {
        if constexpr (std::is_signed_v<T>) {
            if (qint64(units) > MaxUnits || qint64(units) < -MaxUnits)
                overflow();
        } else if (quint64(units) > quint64(MaxUnits)) {
            overflow();
        }
        m_raw = qint64(units) * Scale;
    }
    // Rounded to four decimals half to even; Overflow (6) when out of range or not finite.
    explicit Currency(double value);

    // From the raw count of ten-thousandths: fromRaw(12345) is 1.2345.
    static constexpr Currency fromRaw(qint64 raw)
    {
        Currency c;
        c.m_raw = raw;
        return c;
    }
    // Reads "4", "4.5", "$4.00", "-$4.00", "$-4.00", "(4.00)", "1,234.5", " 12 ", "1e3",
    // and with a regional decimal comma "12,50" and "1.234,50" too; nothing when the text
    // is no amount ("12,50" where the point is the decimal symbol). Overflow (6) when it
    // is too large.
    static std::optional<Currency> parse(const QString &text,
                                         Separators separators = Separators::Regional);

    constexpr qint64 raw() const noexcept { return m_raw; }
    // This amount times numerator / denominator, rounded once, half to even, to the
    // given decimals (0 to 4): a share of an amount (a rate of tax, a part of a price)
    // with nothing rounded between the steps. Overflow (6) beyond the range, Division
    // by zero (11) for a zero denominator, Invalid procedure call (5) for decimals
    // outside 0 to 4.
    Currency scaled(qint64 numerator, qint64 denominator, int decimals = 4) const;
    double toDouble() const noexcept { return double(m_raw) / Scale; }
    // As CStr writes it: "4", "-4.5", "1234.5678" (no thousands separators, no symbol).
    QString toString() const;

    Currency operator-() const;
    Currency &operator+=(Currency other);
    Currency &operator-=(Currency other);
    Currency &operator*=(Currency other);
    Currency &operator/=(Currency other);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, Currency b) { return a *= b; }
    friend Currency operator/(Currency a, Currency b) { return a /= b; }

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr std::strong_ordering operator<=>(Currency a, Currency b) = default;

private:
    static constexpr qint64 MaxUnits = 922337203685477;
    [[noreturn]] static void overflow();
    qint64 m_raw = 0;
};

} // namespace vb

Q_DECLARE_METATYPE(vb::Currency)
