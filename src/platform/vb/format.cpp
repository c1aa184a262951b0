/*
 * Turns a value into text by a pattern: a named format, or a picture of digits, date letters or
 * text placeholders. A Plan resolves the name, lets classify choose the kind and reads number and
 * date sections into tokens; apply then converts the value and walks them. A pattern of literals
 * alone takes its kind from the value, and a value that doesn't convert comes back as CStr gives
 * it. The tokens are views into the Plan's own pattern, which must stay unchanged once they are
 * read. Format uses a Plan once, FormatPattern keeps it.
 */
#include "format.h"

#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/detail.h"
#include "platform/vb/error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QVarLengthArray>

namespace vb {

using detail::Kind;

namespace {

using detail::MonthNames;
using detail::DayNames;

// Used for a run of six or more d's. Its own longest run is four, so formatDate calls itself only
// one level deep with it.
constexpr QStringView LongDate = u"dddd, d mmmm yyyy";
// Stands for 'ttttt'. Its mm follows h, so DatePlan turns it into the minute.
constexpr QStringView LongTime = u"h:mm:ss AM/PM";

// The 'a' of AM/PM is not among these letters: it counts only as part of a whole marker, which the
// callers test for themselves.
bool isDateLetter(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'c':
    case 'd':
    case 'w':
    case 'm':
    case 'q':
    case 'y':
    case 'h':
    case 'n':
    case 's':
    case 't': return true;
    default: return false;
    }
}

bool startsWithCi(QStringView s, qsizetype at, QLatin1String what)
{
    // sliced needs its range inside the view, so a word that would run past the end is turned down
    // first.
    if (at + what.size() > s.size())
        return false;
    return s.sliced(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Splits a pattern into its sections at ';' outside quotes and escapes.
QVarLengthArray<QStringView, 4> sections(QStringView pattern)
{
    // The views point into the caller's pattern, which must outlive them. There is at least one
    // entry, since the tail is added even when empty: '0;' gives '0' and an empty second section.
    QVarLengthArray<QStringView, 4> out;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // Inside quotes a backslash is an ordinary character. classify and the token readers take
        // it the same way, and they must keep agreeing on where a section ends.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('\\') && !quoted)
            ++i;
        else if (c == QLatin1Char(';') && !quoted) {
            out.push_back(pattern.sliced(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(pattern.sliced(start));
    return out;
}

enum class PatternKind { Number, Date, Text, Literal };

// Judges the first section only. Digit placeholders win over date letters, and these over text
// placeholders, so '0 days' is a number pattern though it holds d, y and s.
PatternKind classify(QStringView pattern)
{
    bool digits = false, date = false, text = false;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char(';'))
            break;
        switch (c.unicode()) {
        case '0':
        case '#': digits = true; break;
        case '@':
        case '&':
        case '<':
        case '>':
        case '!': text = true; break;
        default:
            // 'a/p' needs a test of its own, because neither of its letters is a date letter.
            if (isDateLetter(c) || startsWithCi(pattern, i, QLatin1String("a/p")) ||
                startsWithCi(pattern, i, QLatin1String("am/pm")) ||
                startsWithCi(pattern, i, QLatin1String("ampm")))
                date = true;
        }
    }
    if (digits)
        return PatternKind::Number;
    if (date)
        return PatternKind::Date;
    if (text)
        return PatternKind::Text;
    // Nothing but literals, so Plan::apply decides by the kind of the value.
    return PatternKind::Literal;
}

// The width is a minimum: 7 in width 2 gives '07', while 2024 in width 2 stays whole.
void appendNumber(QString &out, int value, int width)
{
    // Enough for the longest int, a sign and ten digits.
    char buf[12];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    for (int pad = width - int(r.ptr - buf); pad > 0; --pad)
        out += QLatin1Char('0');
    out += QLatin1String(buf, r.ptr - buf);
}

// ---------------------------------------------------------------- dates

QString formatDate(const QDateTime &dt, QStringView pattern);

// One piece of a date pattern. count is the length of the letter run, literal a view into the
// pattern, and upper the case in which the AM/PM marker is written.
struct DateToken
{
    enum Type {
        Literal,
        Day,
        Weekday,
        Week,
        Month,
        Minute,
        Quarter,
        DayOfYear,
        Year,
        Hour,
        Second,
        General,
        LongTimeToken,
        AmPm,
        AP,
        AmPmLocale
    } type;
    int count;
    QStringView literal;
    bool upper;

    DateToken(Type t = Literal, int c = 0, QStringView l = {}, bool u = true)
        : type(t)
        , count(c)
        , literal(l)
        , upper(u)
    {}
};

// A date pattern read into its tokens, for formatting many dates alike.
struct DatePlan
{
    explicit DatePlan(QStringView pattern);
    QVarLengthArray<DateToken, 24> tokens;
    // Set by an AM/PM marker anywhere in the pattern, so an hour standing before the marker also
    // follows the twelve-hour clock.
    bool twelveHour = false;
    qsizetype size = 0;
};

// Reads from left to right: quotes and escapes, AM/PM markers, runs of one letter in either case,
// then any other character as a literal. The markers must be tried before single characters, or
// the m in 'am/pm' would be read as a month.
DatePlan::DatePlan(QStringView pattern)
    : size(pattern.size())
{
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = pattern.indexOf(QLatin1Char('"'), i + 1);
            // Without a closing quote the literal runs to the end of the pattern.
            const qsizetype stop = end < 0 ? n : end;
            tokens.push_back({DateToken::Literal, 0, pattern.sliced(i + 1, stop - i - 1)});
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 < n)
                tokens.push_back({DateToken::Literal, 0, pattern.sliced(i + 1, 1)});
            // A backslash at the very end adds no token; i passes n and the loop ends.
            i += 2;
            continue;
        }
        if (startsWithCi(pattern, i, QLatin1String("am/pm"))) {
            tokens.push_back({DateToken::AmPm, 0, {}, c.isUpper()});
            twelveHour = true;
            i += 5;
            continue;
        }
        if (startsWithCi(pattern, i, QLatin1String("a/p"))) {
            tokens.push_back({DateToken::AP, 0, {}, c.isUpper()});
            twelveHour = true;
            i += 3;
            continue;
        }
        if (startsWithCi(pattern, i, QLatin1String("ampm"))) {
            tokens.push_back({DateToken::AmPmLocale, 0, {}, true});
            twelveHour = true;
            i += 4;
            continue;
        }
        if (isDateLetter(c)) {
            const QChar lower = c.toLower();
            qsizetype j = i + 1;
            while (j < n && pattern[j].toLower() == lower)
                ++j;
            int count = int(j - i);
            DateToken::Type type = DateToken::Literal;
            switch (lower.unicode()) {
            case 'd': type = DateToken::Day; break;
            case 'w': type = count >= 2 ? DateToken::Week : DateToken::Weekday; break;
            case 'm': type = DateToken::Month; break;
            case 'q': type = DateToken::Quarter; break;
            // A single y is the day of the year, so a year takes at least two.
            case 'y': type = count >= 2 ? DateToken::Year : DateToken::DayOfYear; break;
            case 'h': type = DateToken::Hour; break;
            case 'n': type = DateToken::Minute; break;
            case 's': type = DateToken::Second; break;
            case 'c': type = DateToken::General; break;
            case 't':
                // Shorter runs of t keep the type Literal and are copied as written.
                if (count >= 5)
                    type = DateToken::LongTimeToken;
                break;
            }
            if (type == DateToken::Literal)
                tokens.push_back({DateToken::Literal, 0, pattern.sliced(i, j - i)});
            else if (type == DateToken::Year && count == 3) {
                // 'yyy' is read as 'yy' followed by 'y': 5 February 2024 gives '24' and '36',
                // together '2436'.
                tokens.push_back({DateToken::Year, 2});
                tokens.push_back({DateToken::DayOfYear, 1});
            } else
                tokens.push_back({type, count});
            i = j;
            continue;
        }
        tokens.push_back({DateToken::Literal, 0, pattern.sliced(i, 1)});
        ++i;
    }
    // m after h, or before s, is the minute.
    for (size_t k = 0; k < size_t(tokens.size()); ++k) {
        // Only m and mm can become minutes; longer runs are month names wherever they stand.
        if (tokens[k].type != DateToken::Month || tokens[k].count > 2)
            continue;
        bool minute = false;
        // Looks back over literals to the nearest real token. In 'd/m h:m' the first m has d
        // before it and h after it and stays the month; the second has h before it and becomes the
        // minute.
        for (size_t p = k; p-- > 0;) {
            if (tokens[p].type == DateToken::Literal)
                continue;
            minute = tokens[p].type == DateToken::Hour;
            break;
        }
        // Looks ahead only when the token before was not an hour, for patterns such as 'm:ss'.
        for (size_t q = k + 1; !minute && q < size_t(tokens.size()); ++q) {
            if (tokens[q].type == DateToken::Literal)
                continue;
            minute = tokens[q].type == DateToken::Second;
            break;
        }
        if (minute)
            tokens[k].type = DateToken::Minute;
    }
}

QString formatDate(const QDateTime &dt, const DatePlan &plan)
{
    const auto &tokens = plan.tokens;
    const bool twelveHour = plan.twelveHour;
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    out.reserve(plan.size + 16);
    for (const DateToken &tok : tokens) {
        switch (tok.type) {
        case DateToken::Literal: out += tok.literal; break;
        case DateToken::Day:
            // Qt numbers Monday 1 to Sunday 7. The remainder by 7 used for the names moves Sunday
            // to 0 and leaves the other days as they are.
            if (tok.count <= 2)
                appendNumber(out, d.day(), tok.count);
            else if (tok.count == 3)
                out += QLatin1String(DayNames[d.dayOfWeek() % 7], 3);
            else if (tok.count == 4)
                out += QLatin1String(DayNames[d.dayOfWeek() % 7]);
            else if (tok.count == 5)
                out += detail::shortDateText(d);
            else
                out += formatDate(dt, LongDate);
            break;
        // Sunday becomes 1 and Saturday 6 % 7 + 1 = 7.
        case DateToken::Weekday: appendNumber(out, d.dayOfWeek() % 7 + 1, 1); break;
        case DateToken::Week: appendNumber(out, DatePart(QStringLiteral("ww"), dt), 1); break;
        case DateToken::Month:
            if (tok.count <= 2)
                appendNumber(out, d.month(), tok.count);
            else if (tok.count == 3)
                out += QLatin1String(MonthNames[d.month() - 1], 3);
            else
                out += QLatin1String(MonthNames[d.month() - 1]);
            break;
        case DateToken::Minute: appendNumber(out, t.minute(), std::min(tok.count, 2)); break;
        // The integer division counts quarters from 0, hence the added 1: August gives 7 / 3 + 1 =
        // 3.
        case DateToken::Quarter: appendNumber(out, (d.month() - 1) / 3 + 1, 1); break;
        case DateToken::DayOfYear: appendNumber(out, d.dayOfYear(), 1); break;
        case DateToken::Year:
            // The count is 2 or at least 4 here, since DatePlan splits a run of three.
            if (tok.count == 2)
                appendNumber(out, d.year() % 100, 2);
            else
                appendNumber(out, d.year(), 4);
            break;
        case DateToken::Hour: {
            int h = t.hour();
            if (twelveHour) {
                // Hours 0 and 12 both leave 0 and are written as 12; 13 gives 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            appendNumber(out, h, std::min(tok.count, 2));
            break;
        }
        case DateToken::Second: appendNumber(out, t.second(), std::min(tok.count, 2)); break;
        case DateToken::General: out += detail::generalDate(dt); break;
        case DateToken::LongTimeToken: out += formatDate(dt, LongTime); break;
        case DateToken::AmPm:
        case DateToken::AmPmLocale:
            if (tok.upper)
                out += t.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM");
            else
                out += t.hour() < 12 ? QLatin1String("am") : QLatin1String("pm");
            break;
        case DateToken::AP:
            if (tok.upper)
                out += t.hour() < 12 ? QLatin1Char('A') : QLatin1Char('P');
            else
                out += t.hour() < 12 ? QLatin1Char('a') : QLatin1Char('p');
            break;
        }
    }
    return out;
}

QString formatDate(const QDateTime &dt, QStringView pattern)
{
    return formatDate(dt, DatePlan(pattern));
}

// ---------------------------------------------------------------- numbers

// A decimal number: 0.digits x 10^point, digits without leading or trailing zeros
// (empty for zero).
struct Decimal
{
    bool negative = false;
    // 123.45 is held as '12345' with point 3, and 0.05 as '5' with point -1.
    std::string digits;
    int point = 0;

    bool isZero() const { return digits.empty(); }

    // Each leading zero dropped lowers the point by one: '00120' with point 3 becomes '12' with
    // point 1, both meaning 1.2. Trailing zeros carry no value, so dropping them leaves the point
    // alone.
    void normalise()
    {
        const auto lead = digits.find_first_not_of('0');
        if (lead == std::string::npos) {
            digits.clear();
            point = 0;
            return;
        }
        digits.erase(0, lead);
        point -= int(lead);
        digits.erase(digits.find_last_not_of('0') + 1);
    }

    // Rounds half away from zero at the given number of decimals.
    void round(int decimals)
    {
        // The number of leading digits that survive. Below zero, even the first digit lies beyond
        // the one that decides, so the result is zero: 0.04 has point -1, and at no decimals keep
        // is -1.
        const int keep = point + decimals;
        if (keep >= int(digits.size()))
            return;
        if (keep < 0) {
            digits.clear();
            point = 0;
            return;
        }
        // The first digit dropped decides. With keep at 0 no digit is left to raise and the carry
        // alone makes the result: 0.5 at no decimals becomes '1' with point 1.
        const bool up = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[size_t(i)] == '9')
                digits[size_t(i--)] = '0';
            if (i >= 0)
                ++digits[size_t(i)];
            else {
                // The carry ran past the first digit: 9.96 at one decimal goes from '99' to '00'
                // and then to '100' with point 2, which is 10.
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
        // Cutting and carrying can leave trailing zeros, and isZero relies on zero having no
        // digits at all.
        normalise();
    }

    char digitAt(int position) const // position 0 is the first digit after the point
    {
        // Places outside the stored digits are zeros: for 0.05 position 0 gives index -1, hence
        // '0', and position 1 gives '5'.
        const int index = point + position;
        return index >= 0 && index < int(digits.size()) ? digits[size_t(index)] : '0';
    }
};

Decimal decimalOf(double v)
{
    Decimal d;
    d.negative = v < 0;
    // Leaves the digits empty, the form of zero. The steps below need a finite value, as they look
    // for an 'e' in its text.
    if (v == 0 || !std::isfinite(v))
        return d;
    // Fifteen significant digits, as the runtime prints doubles.
    char buf[40];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string_view s(buf, size_t(r.ptr - buf));
    const auto e = s.find('e');
    for (size_t i = 0; i < e; ++i) {
        if (s[i] != '.')
            d.digits += s[i];
    }
    int exponent = 0;
    // from_chars accepts a minus but not a plus, so a plus is stepped over.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exponent);
    // The text has one digit before its point and Decimal has none: 123.45 is printed as
    // 1.2345e+02 and gets point 3.
    d.point = exponent + 1;
    d.normalise();
    return d;
}

Decimal decimalOf(Currency c)
{
    Decimal d;
    d.negative = c.raw() < 0;
    // Negating as unsigned also works for the lowest 64-bit value, whose positive counterpart
    // doesn't fit a signed one.
    const quint64 magnitude = d.negative ? quint64(0) - quint64(c.raw()) : quint64(c.raw());
    d.digits = std::to_string(magnitude);
    // The raw value counts ten-thousandths: raw 5 is '5' with point -3, which is 0.0005.
    d.point = int(d.digits.size()) - 4;
    d.normalise();
    return d;
}

// One symbol of a number pattern. Placeholders stay separate tokens, so literals can stand between
// the digits they take.
struct NumberToken
{
    enum Type { Zero, Hash, Point, Comma, Percent, Exponent, Literal } type;
    QStringView text; // Literal
    QChar expLetter;  // Exponent: 'E' or 'e'
    bool expPlus;

    NumberToken(Type t = Literal, QStringView x = {}, QChar e = {}, bool plus = false)
        : type(t)
        , text(x)
        , expLetter(e)
        , expPlus(plus)
    {}
};

using NumberTokens = QVarLengthArray<NumberToken, 32>;

NumberTokens numberTokens(QStringView s)
{
    NumberTokens out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        switch (c.unicode()) {
        case '0': out.push_back({NumberToken::Zero}); break;
        case '#': out.push_back({NumberToken::Hash}); break;
        case '.': out.push_back({NumberToken::Point}); break;
        case ',': out.push_back({NumberToken::Comma}); break;
        case '%': out.push_back({NumberToken::Percent}); break;
        case '"': {
            const qsizetype end = s.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? s.size() : end;
            out.push_back({NumberToken::Literal, s.sliced(i + 1, stop - i - 1)});
            // The loop's own step then passes the closing quote.
            i = stop;
            break;
        }
        case '\\':
            if (i + 1 < s.size())
                out.push_back({NumberToken::Literal, s.sliced(i + 1, 1)});
            ++i;
            break;
        case 'E':
        case 'e':
            // Without a sign after it an E is plain text: 'E0' gives a literal and a placeholder.
            if (i + 1 < s.size() &&
                (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
                out.push_back({NumberToken::Exponent, {}, c, s[i + 1] == QLatin1Char('+')});
                ++i;
                break;
            }
            [[fallthrough]];
        default: out.push_back({NumberToken::Literal, s.sliced(i, 1)}); break;
        }
    }
    return out;
}

bool isDigitToken(const NumberToken &t)
{
    return t.type == NumberToken::Zero || t.type == NumberToken::Hash;
}

// One section of a number pattern read into its tokens and what they ask for, for
// formatting many numbers alike.
struct NumberPlan
{
    explicit NumberPlan(QStringView section);

    NumberTokens tokens;
    qsizetype sectionSize = 0;
    // Positions in tokens. pointAt, expAt, firstDigit and lastDigit equal count when there is no
    // such token.
    size_t count = 0, pointAt = 0, expAt = 0, intEnd = 0, fracEnd = 0;
    size_t firstDigit = 0, lastDigit = 0;
    // The placeholder counts say how many places there are, minInt and minFrac how many of them
    // are written even when they hold only zeros.
    int intPlaceholders = 0, minInt = 0, fracPlaceholders = 0, minFrac = 0;
    bool grouping = false;
    // Each scaling comma divides by a thousand and each percent sign multiplies by a hundred.
    int scaling = 0, percents = 0;
};

NumberPlan::NumberPlan(QStringView section)
    : tokens(numberTokens(section))
    , sectionSize(section.size())
{
    count = size_t(tokens.size());
    pointAt = count, expAt = count;
    for (size_t i = 0; i < count; ++i) {
        if (tokens[i].type == NumberToken::Exponent && expAt == count)
            expAt = i;
        // Only the first point parts integer from fraction, and only when it stands before the
        // exponent.
        if (tokens[i].type == NumberToken::Point && pointAt == count && expAt == count)
            pointAt = i;
    }
    // With neither point nor exponent both equal count, so the integer part is the whole section.
    intEnd = std::min(pointAt, expAt);
    fracEnd = expAt;

    // The integer part: placeholders, grouping, scaling commas.
    firstDigit = count, lastDigit = count;
    for (size_t i = 0; i < intEnd; ++i) {
        if (!isDigitToken(tokens[i]))
            continue;
        if (firstDigit == count)
            firstDigit = i;
        lastDigit = i;
        ++intPlaceholders;
    }
    for (size_t i = 0; i < intEnd; ++i) {
        // A comma before the first placeholder, or in a section without one, has no effect.
        if (tokens[i].type != NumberToken::Comma || firstDigit == count || i < firstDigit)
            continue;
        // Between placeholders a comma asks for grouping, after the last one it divides by a
        // thousand: '#,##0,' writes 1234567 as '1,235'.
        if (i < lastDigit)
            grouping = true;
        else
            ++scaling;
    }
    bool zeroSeen = false;
    // From the first 0 on, a # counts as a required digit too: '#0##' asks for at least three.
    for (size_t i = 0; i < intEnd; ++i) {
        if (tokens[i].type == NumberToken::Zero)
            zeroSeen = true;
        if (zeroSeen && isDigitToken(tokens[i]))
            ++minInt;
    }
    for (size_t i = pointAt + 1; i < fracEnd && pointAt < count; ++i) {
        if (isDigitToken(tokens[i])) {
            ++fracPlaceholders;
            // The last 0 sets the minimum, together with any # before it: '0.#0#' has three places
            // and writes at least two.
            if (tokens[i].type == NumberToken::Zero)
                minFrac = fracPlaceholders;
        }
    }
    for (const NumberToken &t : tokens)
        percents += t.type == NumberToken::Percent;
}

// Formats the magnitude of d with one section of a number pattern.
QString formatNumberSection(Decimal d, const NumberPlan &plan)
{
    const NumberTokens &tokens = plan.tokens;
    const size_t count = plan.count, pointAt = plan.pointAt, expAt = plan.expAt;
    const size_t intEnd = plan.intEnd, fracEnd = plan.fracEnd, firstDigit = plan.firstDigit;
    const int intPlaceholders = plan.intPlaceholders, minInt = plan.minInt;
    const int fracPlaceholders = plan.fracPlaceholders, minFrac = plan.minFrac;
    const bool grouping = plan.grouping;
    const int scaling = plan.scaling, percents = plan.percents;
    (void)pointAt;

    // Zero stays zero: no digits come in front of it.
    if (!d.isZero())
        d.point += 2 * percents - 3 * scaling;
    int exponent = 0;
    if (expAt < count) {
        if (!d.isZero()) {
            // The point is set so that the integer part fills its placeholders, and the exponent
            // makes up for the shift: 12345 with '0.00E+00' becomes 1.2345 with exponent 4,
            // written '1.23E+04'.
            const int want = std::max(intPlaceholders, 1);
            exponent = d.point - want;
            d.point = want;
            d.round(fracPlaceholders);
            // Rounding carried into a new digit: 9.999 at two places became 10.00 and is set back
            // to 1.00 with the exponent one higher.
            if (d.point > want) {
                ++exponent;
                d.point = want;
            }
        }
    } else {
        d.round(fracPlaceholders);
    }

    std::string intDigits;
    // Pads up to the required digits: 5 with '000' has point 1, so two zeros come first. A
    // negative point counts as no integer digits at all.
    if (d.point < minInt)
        intDigits.assign(size_t(minInt - std::max(d.point, 0)), '0');
    // Decimal drops trailing zeros, so they are put back here: 1200 is '12' with point 4.
    for (int i = 0; i < d.point; ++i)
        intDigits += i < int(d.digits.size()) ? d.digits[size_t(i)] : '0';
    std::string fracDigits;
    for (int i = 0; i < fracPlaceholders; ++i)
        fracDigits += d.digitAt(i);
    // Zeros that only a # stands for are dropped: 1.5 with '0.0##' has '500', cut to '5'.
    while (int(fracDigits.size()) > minFrac && fracDigits.back() == '0')
        fracDigits.pop_back();

    // Integer part, built backwards: the first placeholder takes the digits left over.
    QString rev;
    rev.reserve(plan.sectionSize + qsizetype(intDigits.size()) + qsizetype(fracDigits.size()) + 8);
    // Digits not yet placed. emitDigit takes them from the right, so it may be called only while
    // some remain.
    qsizetype remaining = qsizetype(intDigits.size());
    int emitted = 0;
    auto emitDigit = [&] {
        // The comma goes in just before the fourth digit, the seventh and so on, so none can end
        // up in front of the number.
        if (grouping && emitted > 0 && emitted % 3 == 0)
            rev += QLatin1Char(',');
        rev += QLatin1Char(intDigits[size_t(--remaining)]);
        ++emitted;
    };
    // Literals go in reversed, because the whole string is turned round afterwards. A comma token
    // writes nothing, as its work was done in NumberPlan.
    auto emitLiteral = [&rev](const NumberToken &t) {
        if (t.type == NumberToken::Percent)
            rev += QLatin1Char('%');
        else if (t.type == NumberToken::Literal)
            for (qsizetype k = t.text.size(); k-- > 0;)
                rev += t.text[k];
    };
    for (size_t i = intEnd; i-- > 0;) {
        const NumberToken &t = tokens[i];
        if (isDigitToken(t)) {
            // Digits beyond the placeholders land at the first one: 15551234 with '000-0000' gives
            // '1555-1234'.
            if (i == firstDigit) {
                while (remaining > 0)
                    emitDigit();
            } else if (remaining > 0) {
                emitDigit();
            }
        } else {
            emitLiteral(t);
        }
    }
    std::reverse(rev.begin(), rev.end());
    QString &out = rev;

    qsizetype fracUsed = 0;
    for (size_t i = intEnd; i < count; ++i) {
        const NumberToken &t = tokens[i];
        if (i < fracEnd) {
            // The point is written even when no fraction digit is left: 5 with '0.##' gives '5.'.
            if (t.type == NumberToken::Point)
                out += QLatin1Char('.');
            else if (isDigitToken(t)) {
                if (fracUsed < qsizetype(fracDigits.size()))
                    out += QLatin1Char(fracDigits[size_t(fracUsed++)]);
            } else if (t.type == NumberToken::Percent)
                out += QLatin1Char('%');
            else if (t.type == NumberToken::Literal)
                out += t.text;
            continue;
        }
        if (i == expAt) {
            // The exponent with its sign and at least as many digits as its zeros.
            int minExp = 0;
            // Only the placeholders directly after the exponent belong to it. The loop below steps
            // over the same ones.
            for (size_t k = i + 1; k < count && isDigitToken(tokens[k]); ++k)
                minExp += tokens[k].type == NumberToken::Zero;
            out += t.expLetter;
            // 'E-' shows a sign only for a negative exponent, 'E+' for the others too.
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (t.expPlus)
                out += QLatin1Char('+');
            appendNumber(out, std::abs(exponent), minExp);
            while (i + 1 < count && isDigitToken(tokens[i + 1]))
                ++i;
            continue;
        }
        if (t.type == NumberToken::Percent)
            out += QLatin1Char('%');
        else if (t.type == NumberToken::Literal)
            out += t.text;
        else if (t.type == NumberToken::Point)
            out += QLatin1Char('.');
    }
    return out;
}

// The sections of a number pattern read (an empty section has no plan).
using NumberPlans = std::vector<std::optional<NumberPlan>>;

NumberPlans numberPlans(QStringView pattern)
{
    NumberPlans plans;
    for (QStringView section : sections(pattern)) {
        // The first section gets a plan even when empty, so formatNumber can always fall back on
        // it.
        if (section.isEmpty() && !plans.empty())
            plans.emplace_back();
        else
            plans.emplace_back(std::in_place, section);
    }
    return plans;
}

// Chooses the section by the value before rounding: the third for zero, the second for a negative
// value, and the first when that one is missing or empty.
QString formatNumber(const Decimal &d, const NumberPlans &parts)
{
    if (d.isZero() && parts.size() >= 3 && parts[2])
        return formatNumberSection(d, *parts[2]);
    // A section for negative values shows the sign in its own way, so none is added: -5 with
    // '0;(0)' gives '(5)'.
    if (d.negative && parts.size() >= 2 && parts[1])
        return formatNumberSection(d, *parts[1]);
    // formatNumberSection leaves the sign out, so it is added in front of any literal: -5 with
    // '$0' gives '-$5'.
    QString s = formatNumberSection(d, *parts[0]);
    if (d.negative)
        s.prepend(QLatin1Char('-'));
    return s;
}

// ---------------------------------------------------------------- text

QString formatText(const QString &text, QStringView pattern)
{
    // Empty text takes the second section when there is one; nullSection relies on this for Null.
    const auto parts = sections(pattern);
    QStringView section = parts[0];
    if (text.isEmpty() && parts.size() >= 2)
        section = parts[1];
    bool upper = false, lower = false, leftToRight = false;
    struct Piece
    {
        bool placeholder;
        // True for '@', which leaves a blank when it gets no character; '&' leaves nothing.
        bool space;
        QStringView literal;
    };
    std::vector<Piece> pieces;
    int placeholders = 0;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        switch (c.unicode()) {
        case '@':
        case '&':
            pieces.push_back({true, c == QLatin1Char('@'), {}});
            ++placeholders;
            break;
        // The later of < and > wins, and it applies to the whole text wherever it stands in the
        // section.
        case '<': lower = true, upper = false; break;
        case '>': upper = true, lower = false; break;
        case '!': leftToRight = true; break;
        case '"': {
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            pieces.push_back({false, false, section.sliced(i + 1, stop - i - 1)});
            i = stop;
            break;
        }
        case '\\':
            if (i + 1 < section.size())
                pieces.push_back({false, false, section.sliced(i + 1, 1)});
            ++i;
            break;
        default: pieces.push_back({false, false, section.sliced(i, 1)});
        }
    }
    // The case is changed before the characters are counted, since that can alter the length of
    // the text.
    const QString t = upper ? text.toUpper() : lower ? text.toLower() : text;
    QString out;
    // Without placeholders the whole text follows the literals, so '>' alone turns 'abc' into
    // 'ABC'.
    if (placeholders == 0) {
        for (const Piece &p : pieces)
            out += p.literal;
        return out + t;
    }
    // Placeholders take one character each, from the right unless '!'; the first (or, with '!',
    // the last) placeholder also takes what is left over.
    const qsizetype n = t.size();
    // Characters beyond the placeholders. At most one of extra and blanks is above zero.
    const qsizetype extra = std::max<qsizetype>(0, n - placeholders);
    qsizetype next = 0; // next character to place
    int index = 0;      // placeholder number
    const qsizetype blanks =
        std::max<qsizetype>(0, placeholders - n); // placeholders without a character
    for (const Piece &p : pieces) {
        if (!p.placeholder) {
            out += p.literal;
            continue;
        }
        // Filling from the left puts the blanks at the end: '!@@@' with 'ab' gives 'ab' and one
        // space.
        if (leftToRight) {
            if (next < n)
                out += t[next++];
            else if (p.space)
                out += QLatin1Char(' ');
            // The last placeholder already has its own character and now adds the rest.
            if (index == placeholders - 1 && next < n)
                out += QStringView(t).sliced(next);
        } else {
            if (index == 0 && extra > 0) {
                // '@@' with 'abcd' has extra 2, so the first placeholder takes 'abc' and the
                // second 'd'.
                out += QStringView(t).first(extra + 1);
                next = extra + 1;
            } else if (index < blanks) {
                // The leftmost placeholders go without a character: '@@@' with 'ab' gives a space
                // and 'ab', '&&&' just 'ab'.
                if (p.space)
                    out += QLatin1Char(' ');
            } else if (next < n) {
                out += t[next++];
            }
        }
        ++index;
    }
    return out;
}

// ---------------------------------------------------------------- values

bool numberOf(const QVariant &value, Decimal &d)
{
    // d must come in freshly made, as the integer branch sets only some of its fields. On false
    // the callers leave d aside and use CStr.
    switch (detail::kindOf(value)) {
    // True counts as -1 and so takes the section for negative values.
    case Kind::Bool: d = decimalOf(value.toBool() ? -1.0 : 0.0); return true;
    case Kind::Integer: {
        // toLongLong can't hold the upper half of the unsigned range.
        if (value.typeId() == QMetaType::ULongLong) {
            d.digits = std::to_string(value.toULongLong());
        } else {
            const qint64 v = value.toLongLong();
            d.negative = v < 0;
            // The digits come from the integer itself and not through a double, which would keep
            // only fifteen of them.
            d.digits = std::to_string(v < 0 ? quint64(0) - quint64(v) : quint64(v));
        }
        d.point = int(d.digits.size());
        d.normalise();
        return true;
    }
    case Kind::Double: d = decimalOf(value.toDouble()); return true;
    case Kind::Currency: d = decimalOf(value.value<Currency>()); return true;
    case Kind::Date: d = decimalOf(toSerial(CDate(value))); return true;
    case Kind::Text: {
        detail::NumericText n;
        if (!detail::parseNumeric(value.toString(), n))
            return false;
        if (n.radix) {
            d = decimalOf(double(n.radixValue));
            return true;
        }
        d = Decimal();
        d.negative = n.negative;
        const auto point = n.digits.find('.');
        d.digits = n.digits;
        // The index of the point is the number of integer digits: '12.5' becomes '125' with point
        // 2, and an exponent shifts it further.
        d.point = int(point == std::string::npos ? d.digits.size() : point) + n.exponent;
        if (point != std::string::npos)
            d.digits.erase(point, 1);
        d.normalise();
        return true;
    }
    default: return false;
    }
}

bool dateOf(const QVariant &value, QDateTime &dt)
{
    // Only text can fail to parse here; the numeric kinds are left to CDate. Null ends in the
    // default branch and gives false.
    switch (detail::kindOf(value)) {
    case Kind::Text: return detail::parseDate(value.toString(), dt);
    case Kind::Date:
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Double:
    case Kind::Currency: dt = CDate(value); return true;
    default: return false;
    }
}

QString yesNo(const QVariant &value, const char *yes, const char *no)
{
    Decimal d;
    if (!numberOf(value, d))
        return CStr(value);
    return QString::fromLatin1(d.isZero() ? no : yes);
}

// Null has a section in number patterns, the fourth, and in text patterns, the second; otherwise
// the result is empty. The fourth section is run with zero, so a quoted word in it is written out.
QString nullSection(QStringView pattern, PatternKind kind)
{
    if (kind == PatternKind::Number) {
        const auto parts = sections(pattern);
        if (parts.size() >= 4)
            return formatNumberSection(Decimal(), NumberPlan(parts[3]));
    }
    if (kind == PatternKind::Text) {
        const auto parts = sections(pattern);
        if (parts.size() >= 2)
            return formatText(QString(), pattern);
    }
    return QString(QLatin1String(""));
}

// A pattern read once: the named format it is resolved, its kind and its sections'
// tokens. Applying it gives what Format gives for the pattern.
struct Plan
{
    enum class Named { None, Empty, GeneralDate, GeneralNumber, YesNo, TrueFalse, OnOff };

    explicit Plan(const QString &given);
    QString apply(const QVariant &value) const;

    // Kept with its name, so that "Short Date" can be resolved again later.
    QString original;
    QString pattern; // the pattern a named format stands for, else the pattern given
    Named named = Named::None;
    // "Short Date" resolved with the regional setting of the time it was read.
    bool shortDate = false;
    PatternKind kind = PatternKind::Literal;
    // Filled for the kinds Number and Literal, as date is for Date and Literal. Both hold views
    // into pattern.
    NumberPlans numbers;
    std::optional<DatePlan> date;
};

Plan::Plan(const QString &given)
    : original(given)
    , pattern(given)
{
    // Named formats, each standing for a pattern (or a rule of its own).
    for (;;) {
        // Also met on a second turn, when the regional short date is empty.
        if (pattern.isEmpty()) {
            named = Named::Empty;
            return;
        }
        QString lower;
        // The lengths of the named formats. Other lengths can't match and are spared the lowercase
        // copy; a new name of another length needs its case here.
        switch (pattern.size()) {
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 14: lower = pattern.toLower(); break;
        default: break;
        }
        if (lower.isEmpty())
            break;
        const char *equivalent = nullptr;
        if (lower == QLatin1String("currency"))
            equivalent = "$#,##0.00;-$#,##0.00";
        else if (lower == QLatin1String("fixed"))
            equivalent = "0.00";
        else if (lower == QLatin1String("standard"))
            equivalent = "#,##0.00";
        else if (lower == QLatin1String("percent"))
            equivalent = "0.00%";
        else if (lower == QLatin1String("scientific"))
            equivalent = "0.00E+00";
        else if (lower == QLatin1String("medium date"))
            equivalent = "dd-mmm-yy";
        else if (lower == QLatin1String("long date"))
            equivalent = "dddd, d mmmm yyyy";
        else if (lower == QLatin1String("short time"))
            equivalent = "hh:nn";
        else if (lower == QLatin1String("medium time"))
            equivalent = "hh:nn AM/PM";
        else if (lower == QLatin1String("long time"))
            equivalent = "h:nn:ss AM/PM";
        if (equivalent) {
            pattern = QString::fromLatin1(equivalent);
            // Goes round again with the pattern that replaces the name. It matches no name itself,
            // so the loop then ends.
            continue;
        }
        if (lower == QLatin1String("short date")) {
            pattern = ShortDateFormat();
            shortDate = true;
            continue;
        }
        if (lower == QLatin1String("general date"))
            named = Named::GeneralDate;
        else if (lower == QLatin1String("general number"))
            named = Named::GeneralNumber;
        else if (lower == QLatin1String("yes/no"))
            named = Named::YesNo;
        else if (lower == QLatin1String("true/false"))
            named = Named::TrueFalse;
        else if (lower == QLatin1String("on/off"))
            named = Named::OnOff;
        if (named != Named::None)
            return;
        break;
    }
    // A literal pattern gets both plans, because the kind of the value isn't known yet. Text
    // patterns are read by formatText at each call.
    kind = classify(pattern);
    if (kind == PatternKind::Number || kind == PatternKind::Literal)
        numbers = numberPlans(pattern);
    if (kind == PatternKind::Date || kind == PatternKind::Literal)
        date.emplace(sections(pattern)[0]);
}

QString Plan::apply(const QVariant &value) const
{
    const Kind valueKind = detail::kindOf(value);
    switch (named) {
    case Named::None: break;
    case Named::Empty: return valueKind == Kind::Null ? QString(QLatin1String("")) : CStr(value);
    default: {
        if (valueKind == Kind::Null)
            return QString(QLatin1String(""));
        switch (named) {
        case Named::GeneralDate: {
            QDateTime dt;
            return dateOf(value, dt) ? detail::generalDate(dt) : CStr(value);
        }
        case Named::GeneralNumber:
            // Numeric text goes through CDbl so that it is written the way a number is; dates and
            // booleans are written as their numeric value.
            if (valueKind == Kind::Text && IsNumeric(value))
                return CStr(CDbl(value));
            if (valueKind == Kind::Date || valueKind == Kind::Bool)
                return CStr(CDbl(value));
            return CStr(value);
        case Named::YesNo: return yesNo(value, "Yes", "No");
        case Named::TrueFalse: return yesNo(value, "True", "False");
        default: return yesNo(value, "On", "Off");
        }
    }
    }

    PatternKind pk = kind;
    // Null falls under Number here, so nullSection looks for a fourth section.
    if (pk == PatternKind::Literal) {
        switch (valueKind) {
        case Kind::Date: pk = PatternKind::Date; break;
        case Kind::Text: pk = PatternKind::Text; break;
        default: pk = PatternKind::Number; break;
        }
    }
    if (valueKind == Kind::Null)
        return nullSection(pattern, pk);

    switch (pk) {
    case PatternKind::Date: {
        QDateTime dt;
        if (!dateOf(value, dt))
            return CStr(value);
        // date is set at this point: pk is Date only when kind is Date or Literal, and the
        // constructor reads a DatePlan for both.
        return formatDate(dt, *date);
    }
    case PatternKind::Number: {
        Decimal d;
        if (!numberOf(value, d))
            return CStr(value);
        return formatNumber(d, numbers);
    }
    default: return formatText(CStr(value), pattern);
    }
}

} // namespace

QString Format(const QVariant &value, const QString &pattern)
{
    return Plan(pattern).apply(value);
}

// Lets the class hold a Plan by pointer while Plan itself stays in the unnamed namespace.
struct FormatPattern::Read : Plan
{
    using Plan::Plan;
};

FormatPattern::FormatPattern(const QString &pattern)
    : m_read(std::make_shared<const Read>(pattern))
{}

// The kept plan serves the call unless it is a short date whose setting has changed since. Its
// pattern then holds the old setting, so the name first given is resolved again for this call.
QString FormatPattern::operator()(const QVariant &value) const
{
    // A short date follows the regional setting as it is now.
    if (m_read->shortDate && ShortDateFormat() != m_read->pattern)
        return Format(value, m_read->original);
    return m_read->apply(value);
}

} // namespace vb
