/*
 * Checks the currency type, a 64-bit count of ten-thousandths, so 4 is held as 40000. Amounts come
 * in by parsing, from numbers or as raw counts, and go through arithmetic and shares before being
 * written out again. Results that fall between two counts go to the nearest, a half to the even
 * one, and those outside the 64-bit range raise Overflow.
 */
#include "platform/vb/currency.h"
#include "vbtest.h"

#include <gtest/gtest.h>

#include <QVariant>

using vb::Currency;

// 0.00005 is half a count and goes to 0, while 0.00015 is 1.5 counts and goes to 2. The largest
// amount must come out exact to the last digit, which a double cannot hold.
TEST(VbCurrency, ParsesAmountsAsTheProgramWritesThem)
{
    const struct
    {
        const char *text;
        qint64 raw;
    } cases[] = {
        {"4", 40000},         {"$4.00", 40000},   {"-$4.00", -40000},
        {"$-4.00", -40000},   {"(4.00)", -40000}, {"1,234.5", 12345000},
        {" 12 ", 120000},     {"0.00005", 0},     {"0.00015", 2},
        {"0.000151", 2},      {"-0.00025", -2},   {"1e3", 10000000},
        {"12.34567", 123457}, {"&H10", 160000},   {"922337203685477.5807", 9223372036854775807LL},
    };
    for (const auto &c : cases) {
        const auto parsed = Currency::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->raw(), c.raw) << c.text;
    }
    for (const char *bad : {"", "abc", "4.00$x", "$", "1.2.3", "--4"})
        EXPECT_FALSE(Currency::parse(QString::fromLatin1(bad)).has_value()) << bad;
    // A well-formed number that is too large raises an error, whereas text that is no number gives
    // an empty result.
    EXPECT_EQ(raisedBy([] { Currency::parse(QStringLiteral("922337203685478")); }),
              vb::err::Overflow);
}

TEST(VbCurrency, ArithmeticRoundsHalfToEvenAtFourDecimals)
{
    const auto c = [](const char *t) { return *Currency::parse(QString::fromLatin1(t)); };
    EXPECT_EQ(c("0.1") + c("0.2"), c("0.3"));
    EXPECT_EQ(c("5") - c("7.25"), c("-2.25"));
    EXPECT_EQ(c("1.0001") * c("0.5"), c("0.5000")); // 0.50005 -> even
    EXPECT_EQ(c("1.0003") * c("0.5"), c("0.5002")); // 0.50015 -> even
    EXPECT_EQ(c("-1.0003") * c("0.5"), c("-0.5002"));
    EXPECT_EQ(c("10") / c("3"), c("3.3333"));
    EXPECT_EQ(c("2") / c("3"), c("0.6667"));
    EXPECT_EQ(c("19.95") * 3, c("59.85"));
    EXPECT_EQ(Currency(0.125).raw(), 1250);
    EXPECT_EQ(Currency(-0.00005).raw(), 0);
    EXPECT_LT(c("-0.01"), Currency(0));
    EXPECT_GT(c("1,000"), c("999.9999"));

    EXPECT_EQ(raisedBy([&] { (void)(c("1") / Currency(0)); }), vb::err::DivisionByZero);
    EXPECT_EQ(raisedBy([&] { (void)(c("900000000000000") + c("900000000000000")); }),
              vb::err::Overflow);
    EXPECT_EQ(raisedBy([&] { (void)(c("900000000000000") * 2); }), vb::err::Overflow);
    // Converting a double beyond the integer range is undefined in C++, so the range has to be
    // checked before the conversion.
    EXPECT_EQ(raisedBy([] { Currency(1e300); }), vb::err::Overflow);
    // An integer means whole units: this one would fit as a raw count, but not once multiplied by
    // 10000.
    EXPECT_EQ(raisedBy([] { Currency(qint64(1) << 62); }), vb::err::Overflow);
}

// The amount is multiplied before it is divided, with one rounding at the end. For 7 that is 70000
// x 88750 / 1000000 = 6212.5 counts, which goes to 6212.
TEST(VbCurrency, AShareIsRoundedOnceAtTheDecimalsAsked)
{
    const auto c = [](const char *t) { return *Currency::parse(QString::fromLatin1(t)); };
    const struct
    {
        const char *amount;
        qint64 numerator, denominator;
        int decimals;
        const char *share;
    } cases[] = {
        {"100", 88750, 1000000, 4, "8.875"}, // 8.875 % of 100, never 100 x 0.0888
        {"7", 88750, 1000000, 4, "0.6212"},  // 0.62125: the half goes to even once
        {"0.0003", 1, 2, 4, "0.0002"},       // 0.00015 -> even
        {"-0.0003", 1, 2, 4, "-0.0002"},
        {"100", 88750, 1000000, 2, "8.88"}, // 8.875 -> even cents
        {"101", 88750, 1000000, 2, "8.96"}, // 8.96375: rounded at cents, not first at 4
        {"0.05", 1, 10, 2, "0"},            // 0.005 -> even
        {"2.5", 1, 1, 0, "2"},
        {"110", 100000, 1100000, 4, "10"}, // 10 % included in 110
    };
    for (const auto &k : cases)
        EXPECT_EQ(c(k.amount).scaled(k.numerator, k.denominator, k.decimals), c(k.share))
            << k.amount << " x " << k.numerator << "/" << k.denominator;

    EXPECT_EQ(raisedBy([&] { (void)c("1").scaled(1, 0); }), vb::err::DivisionByZero);
    // An amount holds four decimals, so asking for a fifth is refused.
    EXPECT_EQ(raisedBy([&] { (void)c("1").scaled(1, 1, 5); }), vb::err::InvalidProcedureCall);
    EXPECT_EQ(raisedBy([&] { (void)c("900000000000000").scaled(2, 1); }), vb::err::Overflow);
}

// Trailing zeros are dropped. For -1 the whole part is 0 and carries no sign, so the minus must
// come from the raw value. The lowest raw value has no positive counterpart in 64 bits, so it
// cannot simply be negated.
TEST(VbCurrency, TextAndVariant)
{
    const struct
    {
        qint64 raw;
        const char *text;
    } cases[] = {
        {40000, "4"},
        {-45000, "-4.5"},
        {12345678, "1234.5678"},
        {1, "0.0001"},
        {0, "0"},
        {-1, "-0.0001"},
        {std::numeric_limits<qint64>::min(), "-922337203685477.5808"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Currency::fromRaw(c.raw).toString(), QString::fromLatin1(c.text));

    const QVariant v = QVariant::fromValue(Currency::fromRaw(12500));
    EXPECT_EQ(v.value<Currency>().raw(), 12500);
    // QVariant converts a custom type to a number or text only through registered converters;
    // without them these calls give 0 and empty text.
    EXPECT_DOUBLE_EQ(v.toDouble(), 1.25);
    EXPECT_EQ(v.toString(), QStringLiteral("1.25"));
}
