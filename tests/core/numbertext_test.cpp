#include "core/numbertext.h"

#include <gtest/gtest.h>

// What a number box may hold before its value is written into a column.
TEST(NumberText, ReadAsTheColumnTakesIt)
{
    const struct
    {
        const char *text;
        std::optional<qint32> whole;
        std::optional<double> real;
    } cases[] = {
        {"12", 12, 12.0},
        {" 1,234 ", 1234, 1234.0},
        {"1e3", 1000, 1000.0},
        {"12.5", 12, 12.5}, // rounded half to even, as the column rounds it
        {"-7", -7, -7.0},
        {"2147483647", 2147483647, 2147483647.0},
        {"2147483648", std::nullopt, 2147483648.0}, // beyond 32 bits
        {"1e10", std::nullopt, 1e10},
        {"1e400", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"12;3", std::nullopt, std::nullopt},
        {"12,50", std::nullopt, std::nullopt}, // a decimal comma where the point is the symbol
        {"1,2,3", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"  ", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(core::ReadWholeNumber(text), c.whole) << c.text;
        EXPECT_EQ(core::ReadRealNumber(text), c.real) << c.text;
    }
}

// An amount box takes what a currency column keeps exactly: up to eleven whole digits
// with four decimals either way. Beyond, the file would give back another amount
// (922337203685477 as 922337203685476.9664), so the box holds no amount.
TEST(NumberText, AnAmountIsReadOnlyWhenTheFileKeepsItExactly)
{
    const struct
    {
        const char *text;
        std::optional<qint64> raw;
    } cases[] = {
        {"$4.00", 40000},
        {"(4.00)", -40000},
        {"$1,234.50", 12345000},
        {"12,50", std::nullopt}, // never 1250
        {"1.234,50", std::nullopt},
        {"99999999999.9999", 999999999999999},
        {"-$99,999,999,999.9999", -999999999999999},
        {"100000000000", std::nullopt},
        {"-99999999999.99995", std::nullopt}, // rounds beyond
        {"922337203685477", std::nullopt},
        {"922337203685477.5807", std::nullopt},
        {"922337203685478", std::nullopt}, // beyond the money type too
        {"1e12", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<vb::Currency> amount = core::ReadCurrency(QString::fromLatin1(c.text));
        EXPECT_EQ(amount ? std::optional<qint64>(amount->raw()) : std::nullopt, c.raw) << c.text;
    }
}
