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
        {"", std::nullopt, std::nullopt},
        {"  ", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(core::ReadWholeNumber(text), c.whole) << c.text;
        EXPECT_EQ(core::ReadRealNumber(text), c.real) << c.text;
    }
}
