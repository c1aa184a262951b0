#include "detail.h"

#include "platform/vb/error.h"

#include <atomic>
#include <charconv>
#include <cmath>

namespace vb::detail {

void raise(long number)
{
    throw Error(number);
}

Kind kindOf(const QVariant &value)
{
    if (value.isNull())
        return Kind::Null;
    switch (value.typeId()) {
    case QMetaType::Bool: return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar: return Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return Kind::Double;
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
    case QMetaType::Char: return Kind::Text;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: return Kind::Date;
    default: break;
    }
    // Currency is a registered type whose id is looked up at run time, so it is compared here and
    // not as a case label.
    if (value.typeId() == qMetaTypeId<Currency>())
        return Kind::Currency;
    return Kind::Other;
}

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

int digitValue(QChar c, int radix)
{
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= '0' && u <= '9')
        v = u - '0';
    else if (u >= 'a' && u <= 'f')
        v = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        v = u - 'A' + 10;
    // A digit too large for the radix fails like a non-digit: '9' in octal gives 9, which is not
    // below 8, hence -1.
    return v < radix ? v : -1;
}

// ASCII digits only, unlike QChar::isDigit; readDigits narrows accepted characters to char and
// relies on this.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Set at the start and when the settings load again; read from any thread.
std::atomic<char16_t> &regionalDecimal()
{
    static std::atomic<char16_t> symbol{u'.'};
    return symbol;
}

// Digits with a decimal point and thousands separators, into out as digits, '.' and
// digits. The point is the last separator when it comes once: a '.' always (the
// program writes amounts so, whatever the region) and a ',' where the region's decimal
// symbol is one; the other mark then separates thousands. Without a point the region's
// thousands separator may stand alone ("1,234" or "1.234.567"). Thousands separators
// stand only between groups of three digits after a first group of one to three that
// does not begin with 0, so that "12,50" is never 1250 and "1.234,50" never 1.234.
bool readDigits(QStringView run, Separators separators, std::string &out)
{
    // Read once per number, so a change of the symbol on another thread cannot apply to half of
    // it.
    const bool commaPoint = separators == Separators::Regional && regionalDecimal().load() == u',';
    qsizetype pointAt = -1;
    QChar point;
    for (qsizetype k = run.size() - 1; k >= 0; --k) {
        if (isDigit(run[k]))
            continue;
        // Only the last separator is examined, since the loop breaks after it. With a decimal
        // comma, "1.234,50" takes ',' as the point and gives "1234.50", "1.234" is still 1.234,
        // and "1.234.567" has no point because '.' comes twice.
        if (run.count(run[k]) == 1 && (run[k] == QLatin1Char('.') || commaPoint)) {
            pointAt = k;
            point = run[k];
        }
        break;
    }
    const QChar group = point == QLatin1Char('.')   ? QLatin1Char(',')
                        : point == QLatin1Char(',') ? QLatin1Char('.')
                        : commaPoint                ? QLatin1Char('.')
                                                    : QLatin1Char(',');
    const QStringView whole = pointAt < 0 ? run : run.first(pointAt);
    const QStringView fraction = pointAt < 0 ? QStringView() : run.sliced(pointAt + 1);
    out.clear();
    if (whole.contains(group)) {
        qsizetype groups = 0;
        for (const QStringView part : whole.tokenize(group)) {
            const bool fits =
                groups == 0 ? part.size() >= 1 && part.size() <= 3 && part[0] != QLatin1Char('0')
                            : part.size() == 3;
            if (!fits)
                return false;
            ++groups;
        }
    }
    // The group test checks lengths only: with a decimal point, "1.2,345" passes it because "1.2"
    // is three characters long. This loop then refuses the stray '.'.
    for (const QChar c : whole) {
        if (isDigit(c))
            out += char(c.unicode());
        else if (c != group)
            return false;
    }
    const bool anyWhole = !out.empty();
    if (pointAt >= 0)
        out += '.';
    for (const QChar c : fraction)
        out += char(c.unicode()); // digits only: the point is the last separator
    // One side of the point may be empty ("5." or ".5"), but not both; an empty run or a lone "."
    // is no number.
    return anyWhole || !fraction.isEmpty();
}

} // namespace

QChar regionalDecimalSymbol()
{
    return QChar(regionalDecimal().load());
}

bool setRegionalDecimalSymbol(QChar symbol)
{
    // A refused symbol leaves the one in use unchanged.
    if (symbol != QLatin1Char('.') && symbol != QLatin1Char(','))
        return false;
    regionalDecimal().store(symbol.unicode());
    return true;
}

bool parseNumeric(QStringView text, NumericText &out, Separators separators)
{
    out = NumericText();
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && isBlank(text[i]))
        ++i;
    while (end > i && isBlank(text[end - 1]))
        --end;
    if (i == end)
        return false;

    // &H1F, &O17
    if (text[i] == QLatin1Char('&') && i + 1 < end) {
        const QChar r = text[i + 1].toUpper();
        const int radix = r == QLatin1Char('H') ? 16 : r == QLatin1Char('O') ? 8 : 0;
        if (radix == 0 || i + 2 == end)
            return false;
        quint64 v = 0;
        for (qsizetype k = i + 2; k < end; ++k) {
            const int d = digitValue(text[k], radix);
            // Tested before the multiplication: from 2^59 at most, times 16 plus 15 still fits
            // quint64, so v cannot wrap round.
            if (d < 0 || v > (quint64(1) << 59))
                return false;
            v = v * quint64(radix) + quint64(d);
        }
        out.radix = true;
        out.radixValue = qint64(v);
        return true;
    }

    bool parens = false;
    if (text[i] == QLatin1Char('(') && text[end - 1] == QLatin1Char(')')) {
        parens = true;
        ++i;
        --end;
    }
    bool sign = false, currency = false;
    auto skipBlanks = [&] {
        while (i < end && isBlank(text[i]))
            ++i;
    };
    // Sign and dollar sign may come in either order, each once, with blanks between ("-$5", "$
    // -5"). A second one ends the loop, and readDigits then fails on an empty run.
    for (;;) {
        skipBlanks();
        if (i == end)
            return false;
        const QChar c = text[i];
        if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && !sign) {
            sign = true;
            out.negative = c == QLatin1Char('-');
            ++i;
        } else if (c == QLatin1Char('$') && !currency) {
            currency = true;
            ++i;
        } else {
            break;
        }
    }
    if (parens) {
        // Parentheses already mean negative, so "(-4)" and "(+4)" are both refused.
        if (sign)
            return false;
        out.negative = true;
    }
    // The digits with their separators, up to the first character that is neither.
    const qsizetype runStart = i;
    while (i < end &&
           (isDigit(text[i]) || text[i] == QLatin1Char('.') || text[i] == QLatin1Char(',')))
        ++i;
    if (!readDigits(text.sliced(runStart, i - runStart), separators, out.digits))
        return false;
    if (i < end && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            negativeExponent = text[i] == QLatin1Char('-');
            ++i;
        }
        if (i == end || !isDigit(text[i]))
            return false;
        int e = 0;
        while (i < end && isDigit(text[i])) {
            // The cap keeps e * 10 + 9 within int however many digits follow; "1e999999" is stored
            // as exponent 100000.
            e = std::min(e * 10 + (text[i].unicode() - '0'), 100000);
            ++i;
        }
        out.exponent = negativeExponent ? -e : e;
    }
    skipBlanks();
    // A sign may also follow the number ("5-", "$0.00-"), when none came before it.
    if (i < end && !sign && !parens &&
        (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        out.negative = text[i] == QLatin1Char('-');
        ++i;
        skipBlanks();
    }
    // Anything left over makes the whole text no number, as in "12abc".
    return i == end;
}

double toDouble(const NumericText &n)
{
    if (n.radix)
        return double(n.radixValue);
    std::string s;
    s.reserve(n.digits.size() + 10);
    // Only '-' is written, because from_chars does not accept a leading '+'.
    if (n.negative)
        s += '-';
    s += n.digits;
    if (n.exponent != 0) {
        s += 'e';
        s += std::to_string(n.exponent);
    }
    double v = 0;
    // from_chars ignores the C locale that the application may have set.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The error code does not tell too large from too small, so the exponent's sign decides:
    // "1e400" gives infinity and "1e-400" gives 0.
    if (r.ec == std::errc::result_out_of_range)
        return s.find("e-") != std::string::npos ? 0.0 : (n.negative ? -HUGE_VAL : HUGE_VAL);
    return v;
}

// Keeps the clock reading and relabels it as UTC: 14:30 local stays 14:30. Converting with toUTC
// would shift the hour, and perhaps the day.
QDateTime floating(const QDateTime &dt)
{
    if (dt.timeSpec() == Qt::UTC)
        return dt;
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

double roundEven(double x)
{
    // Follows the current floating-point rounding mode, by default to nearest even: 2.5 gives 2
    // and 3.5 gives 4.
    return std::nearbyint(x);
}

QString doubleText(double value, int significantDigits)
{
    // Also catches negative zero, which to_chars would write as "-0".
    if (value == 0)
        return QStringLiteral("0");
    // At 15 digits the longest text is 22 characters (sign, digits, point, "e-308"); a much larger
    // significantDigits would need a bigger buffer.
    char buf[40];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, significantDigits);
    QString s = QString::fromLatin1(buf, r.ptr - buf);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0)
        s[e] = QLatin1Char('E');
    return s;
}

} // namespace vb::detail
