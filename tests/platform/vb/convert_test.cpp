/*
 * Checks the conversions between variants and numbers, amounts, dates and text, mostly by running
 * tables of inputs through them. Failing conversions are run through `raisedBy`, whose result is
 * compared with the expected error number. Dates count as days from 30 December 1899, with the
 * time as the fraction of a day, and text dates are tried day first. The decimal symbol is state
 * shared by the number readers, so the test that changes it must put it back.
 */
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "vbtest.h"

#include <gtest/gtest.h>

#include <optional>

using vb::makeDateTime;

namespace {

QVariant text(const char *s)
{
    return QVariant(QString::fromUtf8(s));
}

// The text must be a readable amount: the parse result is dereferenced unchecked, and an empty
// optional there is undefined behaviour.
QVariant currency(const char *s)
{
    return QVariant::fromValue(*vb::Currency::parse(QString::fromLatin1(s)));
}

} // namespace

// A half goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and text and currency follow
// the same rule as doubles. True counts as -1. The date is day 2 plus 18 of 24 hours, 2.75, which
// rounds to 3. Rounding comes before the range check: -2147483648.4 becomes the lowest 32-bit
// value and is accepted.
TEST(VbConvert, IntegersRoundHalfToEven)
{
    const struct
    {
        QVariant value;
        int expected;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {2.4999, 2},
        {text("2.5"), 2},
        {text(" 7 "), 7},
        {text("$1,234"), 1234},
        {true, -1},
        {false, 0},
        {currency("2.5"), 2},
        {currency("3.5"), 4},
        {currency("-0.5"), 0},
        {currency("-1.5"), -2},
        {qlonglong(2147483647), 2147483647},
        {-2147483648.4, -2147483647 - 1},
        {QVariant::fromValue(makeDateTime(1900, 1, 1, 18)), 3},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vb::CInt(c.value), c.expected) << c.value.toString().toStdString();
        EXPECT_EQ(vb::CLng(c.value), c.expected) << c.value.toString().toStdString();
    }
}

// Three kinds of failure are kept apart: a null, text that does not read as the type, and a value
// too large for it. 2147483647.5 overflows because its half goes to the even 2147483648, one past
// the top. Empty text is a mismatch, neither zero nor null, while a variant that has the Currency
// type but no value still counts as null.
TEST(VbConvert, ErrorsOfConversions)
{
    const struct
    {
        std::function<void()> f;
        long error;
    } cases[] = {
        {[] { vb::CInt(2147483647.5); }, vb::err::Overflow},
        {[] { vb::CLng(qlonglong(1) << 40); }, vb::err::Overflow},
        {[] { vb::CInt(text("40000000000")); }, vb::err::Overflow},
        {[] { vb::CInt(text("")); }, vb::err::TypeMismatch},
        {[] { vb::CInt(text("12abc")); }, vb::err::TypeMismatch},
        {[] { vb::CDbl(QVariant()); }, vb::err::InvalidUseOfNull},
        {[] { vb::CDbl(text("1e400")); }, vb::err::Overflow},
        {[] { vb::CCur(text("abc")); }, vb::err::TypeMismatch},
        {[] { vb::CCur(QVariant(QMetaType::fromType<vb::Currency>())); }, vb::err::InvalidUseOfNull},
        {[] { vb::CDate(text("abc")); }, vb::err::TypeMismatch},
        {[] { vb::CDate(text("31/02/2010")); }, vb::err::TypeMismatch},
        {[] { vb::CDate(QVariant()); }, vb::err::InvalidUseOfNull},
        {[] { vb::CBool(text("yes")); }, vb::err::TypeMismatch},
        {[] { vb::CStr(QVariant()); }, vb::err::InvalidUseOfNull},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(raisedBy(cases[i].f), cases[i].error) << "case " << i;
}

TEST(VbConvert, DoublesCurrencyAndBooleans)
{
    EXPECT_DOUBLE_EQ(vb::CDbl(text("-$1,234.50")), -1234.5);
    EXPECT_DOUBLE_EQ(vb::CDbl(text("(12)")), -12);
    EXPECT_DOUBLE_EQ(vb::CDbl(text("1.5E+3")), 1500);
    EXPECT_DOUBLE_EQ(vb::CDbl(true), -1);
    // 1 January 1900 is day 2, and 6 of 24 hours add 0.25.
    EXPECT_DOUBLE_EQ(vb::CDbl(QVariant::fromValue(makeDateTime(1900, 1, 1, 6))), 2.25);
    // The raw value counts ten-thousandths: 1.23456 is 12345.6 of them, rounded to 12346.
    EXPECT_EQ(vb::CCur(1.23456).raw(), 12346);
    EXPECT_EQ(vb::CCur(text("-$4.00")).raw(), -40000);
    EXPECT_EQ(vb::CCur(7).raw(), 70000);
    EXPECT_EQ(vb::CCur(QVariant::fromValue(vb::Currency::fromRaw(-12345))).raw(), -12345);
    EXPECT_TRUE(vb::CBool(text("True")));
    EXPECT_FALSE(vb::CBool(text("false")));
    EXPECT_TRUE(vb::CBool(text("-1")));
    EXPECT_FALSE(vb::CBool(0.0));
    // The smallest amount above zero is still true, so the test for zero must not round to whole
    // units first.
    EXPECT_TRUE(vb::CBool(currency("0.0001")));
}

// Doubles are written with at most 15 significant digits, which turns 0.1 + 0.2 into "0.3" and
// shortens the 16-digit value to 1.23456789012346E+15. A date at midnight is written without its
// time, and a time on day zero without its date. Day zero at midnight would then leave nothing, so
// its time is written.
TEST(VbConvert, CStrWritesValuesAsTheRuntimeDoes)
{
    const struct
    {
        QVariant value;
        const char *expected;
    } cases[] = {
        {0.5, "0.5"},
        {-12.0, "-12"},
        {0.1 + 0.2, "0.3"},
        {1e20, "1E+20"},
        {1e-5, "1E-05"},
        {123456789012.0, "123456789012"},
        {1234567890123456.0, "1.23456789012346E+15"},
        {true, "True"},
        {false, "False"},
        {qlonglong(-5), "-5"},
        {currency("1234.5"), "1234.5"},
        {text("abc"), "abc"},
        {QVariant::fromValue(makeDateTime(2010, 1, 5)), "5/01/2010"},
        {QVariant::fromValue(makeDateTime(1899, 12, 30, 16, 30)), "4:30:00 PM"},
        {QVariant::fromValue(makeDateTime(2010, 1, 5, 0, 0, 1)), "5/01/2010 12:00:01 AM"},
        {QVariant::fromValue(vb::zeroDate()), "12:00:00 AM"},
        {QVariant(QDate(2010, 12, 25)), "25/12/2010"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vb::CStr(c.value), QString::fromLatin1(c.expected));
}

// Parts left out are filled in: no year means the current one, no day means the first of the
// month, and no date means day zero. Two-digit years fall in either century, 10 giving 2010 and 95
// giving 1995.
TEST(VbConvert, CDateReadsTheFormsTheProgramUses)
{
    const QDateTime zero = vb::zeroDate();
    const int thisYear = vb::Date().date().year();
    const struct
    {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"5/01/2010", makeDateTime(2010, 1, 5)},
        {"5/1/10", makeDateTime(2010, 1, 5)},
        {"5/1/95", makeDateTime(1995, 1, 5)},
        {"12/25/2010", makeDateTime(2010, 12, 25)}, // not a day first date: read month first
        {"2010-01-05", makeDateTime(2010, 1, 5)},
        {"2010/01/05", makeDateTime(2010, 1, 5)},
        {"05-Jan-2010", makeDateTime(2010, 1, 5)},
        {"5 January 2010", makeDateTime(2010, 1, 5)},
        {"Tue 05 Jan 2010", makeDateTime(2010, 1, 5)},
        {"Tuesday, 5 January 2010", makeDateTime(2010, 1, 5)},
        {"January 5, 2010", makeDateTime(2010, 1, 5)},
        {"Sept 2010", makeDateTime(2010, 9, 1)},
        {"5/01", makeDateTime(thisYear, 1, 5)},
        {"12:00PM", zero.addSecs(12 * 3600)},
        {"12:00 AM", zero},
        {"09:15:30 AM", zero.addSecs(9 * 3600 + 15 * 60 + 30)},
        {"4:30 pm", zero.addSecs(16 * 3600 + 30 * 60)},
        {"4 PM", zero.addSecs(16 * 3600)},
        {"16:30", zero.addSecs(16 * 3600 + 30 * 60)},
        {"5/01/2010 4:30:00 PM", makeDateTime(2010, 1, 5, 16, 30)},
        {"2010-01-05 16:30:00", makeDateTime(2010, 1, 5, 16, 30)},
        {"2010-01-05T16:30:00", makeDateTime(2010, 1, 5, 16, 30)},
        {"  29/02/2012  ", makeDateTime(2012, 2, 29)},
    };
    for (const auto &c : cases) {
        const QDateTime d = vb::CDate(text(c.text));
        EXPECT_EQ(d, c.expected) << c.text << " gave " << d.toString(Qt::ISODate).toStdString();
        // QDateTime equality compares instants, so a result in another time spec could still pass
        // the check above; the spec is checked by itself.
        EXPECT_EQ(d.timeSpec(), Qt::UTC) << c.text;
        EXPECT_TRUE(vb::IsDate(text(c.text))) << c.text;
    }
    // 31/02/2010 fails in both orders, since February has no day 31 and there is no month 31. A
    // bare "5" is no date either.
    for (const char *bad : {"", "abc", "5", "31/02/2010", "25:00", "13:00 PM", "1/2/3/4",
                            "5 Foo 2010", "0099-01-01", "12:"})
        EXPECT_FALSE(vb::IsDate(text(bad))) << bad;

    EXPECT_EQ(vb::CDate(2.25), makeDateTime(1900, 1, 1, 6));
    EXPECT_EQ(vb::CDate(QDate(2010, 1, 5)), makeDateTime(2010, 1, 5));
    // CDate turns plain numbers into dates, but IsDate does not call a number a date.
    EXPECT_FALSE(vb::IsDate(40000));
    EXPECT_FALSE(vb::IsDate(QVariant()));
}

// Reading stops at the first character that cannot continue the number, and what was read so far
// counts: "1,234" gives 1 and "$5" gives 0. Blanks are skipped even between digits, so " 1 2 3" is
// 123. Four hex digits read as a signed 16-bit value, which makes &HFFFF -1 and not 65535. An
// exponent mark without digits is ignored.
TEST(VbConvert, ValReadsTheLeadingNumber)
{
    const struct
    {
        const char *text;
        double expected;
    } cases[] = {
        {"12abc", 12}, {" 1 2 3", 123}, {"abc", 0},    {"", 0},        {"-3.5kg", -3.5},
        {"1e3", 1000}, {"1.2.3", 1.2},  {"&HFF", 255}, {"&HFFFF", -1}, {"&O17", 15},
        {"1,234", 1},  {"$5", 0},       {".5", 0.5},   {"\t\n42", 42}, {"1e", 1},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(vb::Val(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// A number typed under either regional decimal symbol reads as the number meant, or as
// none: a thousands separator stands only between groups of three digits, so "12,50"
// is never 1250, and the program's own form ("$1,234.50") reads the same everywhere.
TEST(VbConvert, TypedNumbersReadAsMeantUnderEitherDecimalSymbol)
{
    // Puts the symbol back even when an ASSERT leaves the test early; otherwise later tests in the
    // same process would read numbers under the comma.
    struct Restore
    {
        QChar symbol = vb::DecimalSeparator();
        ~Restore() { vb::SetDecimalSeparator(symbol); }
    } restore;
    const std::optional<double> none;
    // Under the comma a single point still reads as a decimal point, so "1.234" is 1.234, while
    // two points can only be group marks and "1.234.567" is 1234567. "0,500" is refused under the
    // point although three digits follow the comma, because a lone 0 does not lead a group.
    const struct
    {
        const char *text;
        std::optional<double> point; // under '.'
        std::optional<double> comma; // under ','
    } cases[] = {
        {"12.50", 12.5, 12.5},        {"$12.50", 12.5, 12.5},
        {"12,50", none, 12.5},        {"$12,50", none, 12.5},
        {"-12,5", none, -12.5},       {",5", none, 0.5},
        {"1,234.50", 1234.5, 1234.5}, {"-$1,234,567.25", -1234567.25, -1234567.25},
        {"1.234,50", none, 1234.5},   {"1.234.567,5", none, 1234567.5},
        {"1,234", 1234, 1.234},       {"1.234", 1.234, 1.234},
        {"1.234.567", none, 1234567}, {"1,234,567", 1234567, none},
        {"1,2,3", none, none},        {"12,5,0", none, none},
        {"0,500", none, 0.5},         {"1,", none, 1},
        {"1.234.5", none, none},      {"1,234,5", none, none},
        {"12,50.00", none, none},     {"1,5e3", none, 1500},
    };
    for (const QChar symbol : {QLatin1Char('.'), QLatin1Char(',')}) {
        ASSERT_TRUE(vb::SetDecimalSeparator(symbol));
        for (const auto &c : cases) {
            const std::optional<double> expected = symbol == QLatin1Char('.') ? c.point : c.comma;
            SCOPED_TRACE(std::string(c.text) + " under " + char(symbol.unicode()));
            const QVariant typed = text(c.text);
            // IsNumeric, the currency parser and the conversions must agree on each text;
            // otherwise a value that passes the check could still raise when converted.
            EXPECT_EQ(vb::IsNumeric(typed), expected.has_value());
            const auto amount = vb::Currency::parse(typed.toString());
            EXPECT_EQ(amount.has_value(), expected.has_value());
            if (!expected) {
                EXPECT_EQ(raisedBy([&] { vb::CDbl(typed); }), vb::err::TypeMismatch);
                EXPECT_EQ(raisedBy([&] { vb::CCur(typed); }), vb::err::TypeMismatch);
                continue;
            }
            EXPECT_DOUBLE_EQ(vb::CDbl(typed), *expected);
            EXPECT_EQ(vb::CCur(typed), vb::Currency(*expected));
            EXPECT_EQ(*amount, vb::Currency(*expected));
        }
        // What the program and the data file write reads the same on every workstation.
        EXPECT_EQ(vb::Currency::parse(QStringLiteral("1,234"), vb::Separators::Written),
                  vb::Currency(1234));
        // Written form ignores the symbol in force: this stays unreadable even while the comma is
        // the decimal symbol.
        EXPECT_FALSE(vb::Currency::parse(QStringLiteral("12,50"), vb::Separators::Written));
        EXPECT_DOUBLE_EQ(vb::Val(QStringLiteral("12,50")), 12);
    }
    // A refused symbol changes nothing, so the comma set by the last round of the loop is still in
    // force.
    EXPECT_FALSE(vb::SetDecimalSeparator(QChar(0x066B)));
    EXPECT_EQ(vb::DecimalSeparator(), QLatin1Char(','));
}

// A number takes one sign, before or after it. Parentheses are a sign too, so "(5)-" has two and
// is refused. Dates are not numeric, although CDbl converts them.
TEST(VbConvert, IsNumericIsNullAndNz)
{
    const struct
    {
        QVariant value;
        bool numeric;
    } cases[] = {
        {text("12"), true},
        {text(" -1,234.5 "), true},
        {text("$4.00"), true},
        {text("1e5"), true},
        {text("5-"), true},
        {text("$0.00-"), true},
        {text(" 1,234.5 - "), true},
        {text("5+"), true},
        {text("-5-"), false},
        {text("(5)-"), false},
        {text("5--"), false},
        {text("5-3"), false},
        {text("12abc"), false},
        {text(""), false},
        {text(" "), false},
        {QVariant(), false},
        {5, true},
        {true, true},
        {currency("1"), true},
        {QVariant::fromValue(makeDateTime(2010, 1, 1)), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vb::IsNumeric(c.value), c.numeric) << c.value.toString().toStdString();
    // A trailing sign reads as a leading one, in every conversion.
    EXPECT_DOUBLE_EQ(vb::CDbl(text("5-")), -5);
    EXPECT_DOUBLE_EQ(vb::CDbl(text(" 1,234.5 - ")), -1234.5);
    EXPECT_EQ(vb::CCur(text("$2.50-")), *vb::Currency::parse(QStringLiteral("-2.5")));
    EXPECT_EQ(vb::CLng(text("7-")), -7);

    EXPECT_TRUE(vb::IsNull(QVariant()));
    EXPECT_TRUE(vb::IsNull(QVariant(QMetaType::fromType<QString>())));
    EXPECT_FALSE(vb::IsNull(text("")));
    EXPECT_FALSE(vb::IsNull(0));
    // Without a replacement, a null becomes empty text and not zero.
    EXPECT_EQ(vb::Nz(QVariant()), QVariant(QStringLiteral("")));
    EXPECT_EQ(vb::Nz(QVariant(), 0), QVariant(0));
    EXPECT_EQ(vb::Nz(text("x"), 0), text("x"));
}
