/*
 * Converts a QVariant by sorting it into a detail::Kind and then switching on that kind. CDbl,
 * CBool and the integer conversions share number(), and CInt and CLng end in one 32-bit range
 * check. Dates and numbers lean on each other without looping: number() hands a date to CDate, and
 * CDate hands back just the kinds number() settles itself. Val stands apart, since it picks the
 * start of a text into a plain number before parsing it. The decimal symbol used for text is
 * shared state kept in detail, so setting it changes later conversions of text.
 */
#include "convert.h"

#include "platform/vb/datetime.h"
#include "platform/vb/detail.h"
#include "platform/vb/error.h"

#include <cmath>
#include <limits>

namespace vb {

using detail::Kind;

namespace {

// The number a Variant stands for, as CDbl reads it.
double number(const QVariant &value)
{
    // The Null case has no break: it relies on raise not returning, or a Null would be read as a
    // Bool.
    switch (detail::kindOf(value)) {
    case Kind::Null: detail::raise(err::InvalidUseOfNull);
    // True is -1 in the runtime, so CDbl(True) is -1 and not 1.
    case Kind::Bool: return value.toBool() ? -1.0 : 0.0;
    case Kind::Integer:
        // Unsigned 64-bit values are read as such; through toLongLong those above 2^63 - 1 would
        // turn negative.
        return value.typeId() == QMetaType::ULongLong ? double(value.toULongLong())
                                                      : double(value.toLongLong());
    case Kind::Double: return value.toDouble();
    case Kind::Currency: return value.value<Currency>().toDouble();
    case Kind::Date: return toSerial(CDate(value));
    case Kind::Text: {
        detail::NumericText n;
        if (!detail::parseNumeric(value.toString(), n))
            detail::raise(err::TypeMismatch);
        // A text can be well formed and still lie outside a double's range, so the result is
        // tested and raises Overflow instead of passing on an infinity.
        const double d = detail::toDouble(n);
        if (!std::isfinite(d))
            detail::raise(err::Overflow);
        return d;
    }
    case Kind::Other: break;
    }
    detail::raise(err::TypeMismatch);
}

// Expects a value already rounded, as the cast would only cut off a fraction. The test is written
// as a negated "in range" so that NaN, which fails both comparisons, raises too.
int toInt32(double rounded)
{
    if (!(rounded >= double(std::numeric_limits<int>::min()) &&
          rounded <= double(std::numeric_limits<int>::max())))
        detail::raise(err::Overflow);
    return int(rounded);
}

// Integers and currency are handled without number(), so they are rounded and checked exactly. The
// other kinds go through a double.
int toInt32(const QVariant &value)
{
    switch (detail::kindOf(value)) {
    case Kind::Bool: return value.toBool() ? -1 : 0;
    case Kind::Integer: {
        if (value.typeId() == QMetaType::ULongLong) {
            // Only the upper limit matters for an unsigned value. It is compared as quint64,
            // before any cast could wrap it.
            if (value.toULongLong() > quint64(std::numeric_limits<int>::max()))
                detail::raise(err::Overflow);
            return int(value.toULongLong());
        }
        const qint64 v = value.toLongLong();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            detail::raise(err::Overflow);
        return int(v);
    }
    case Kind::Currency: {
        // Half to even on the exact amount.
        const qint64 raw = value.value<Currency>().raw();
        // Division cuts toward zero and the remainder keeps the sign of raw, hence the two
        // mirrored branches. 2.5 gives whole 2 and rest 5000, a tie on an even number, so 2 stays;
        // -1.5 gives -1 and -5000, a tie on an odd one, so it becomes -2.
        qint64 whole = raw / Currency::Scale;
        const qint64 rest = raw % Currency::Scale;
        const qint64 half = Currency::Scale / 2;
        if (rest > half || (rest == half && whole % 2 != 0))
            ++whole;
        else if (rest < -half || (rest == -half && whole % 2 != 0))
            --whole;
        // whole is below 10^15, which a double holds exactly, so the shared range check loses
        // nothing.
        return toInt32(double(whole));
    }
    // Null ends here as well, and number() raises Invalid use of Null for it.
    default: return toInt32(detail::roundEven(number(value)));
    }
}

} // namespace

int CInt(const QVariant &value)
{
    return toInt32(value);
}

int CLng(const QVariant &value)
{
    return toInt32(value);
}

double CDbl(const QVariant &value)
{
    return number(value);
}

Currency CCur(const QVariant &value)
{
    // An amount read from the data file is one already (a page reads thousands).
    if (value.metaType() == QMetaType::fromType<Currency>() && !value.isNull())
        return *static_cast<const Currency *>(value.constData());
    switch (detail::kindOf(value)) {
    case Kind::Null: detail::raise(err::InvalidUseOfNull);
    case Kind::Bool: return value.toBool() ? Currency(-1) : Currency(0);
    case Kind::Integer:
        // Keeps the value unsigned so that the constructor's unsigned range check is the one
        // applied.
        if (value.typeId() == QMetaType::ULongLong)
            return Currency(value.toULongLong());
        return Currency(value.toLongLong());
    case Kind::Currency: return value.value<Currency>();
    case Kind::Text: {
        // Text is read digit by digit, with no double in between, so decimals stay exact. An empty
        // result means the text is no amount; one that is too large raises Overflow inside parse.
        const auto c = Currency::parse(value.toString());
        if (!c)
            detail::raise(err::TypeMismatch);
        return *c;
    }
    default: return Currency(number(value));
    }
}

QDateTime CDate(const QVariant &value)
{
    switch (detail::kindOf(value)) {
    case Kind::Null: detail::raise(err::InvalidUseOfNull);
    case Kind::Date:
        switch (value.typeId()) {
        case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
        // A time alone is placed on day zero, which makes its serial a pure fraction of a day.
        case QMetaType::QTime: return QDateTime(zeroDate().date(), value.toTime(), Qt::UTC);
        default: {
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid())
                detail::raise(err::TypeMismatch);
            return detail::floating(dt);
        }
        }
    case Kind::Text: {
        QDateTime dt;
        if (!detail::parseDate(value.toString(), dt))
            detail::raise(err::TypeMismatch);
        return dt;
    }
    case Kind::Other: detail::raise(err::TypeMismatch);
    // Bool, integers, doubles and currency are read as serials: True is -1, hence 29 December
    // 1899.
    default: return fromSerial(number(value));
    }
}

bool CBool(const QVariant &value)
{
    switch (detail::kindOf(value)) {
    case Kind::Bool: return value.toBool();
    case Kind::Text: {
        // The two words are tried first; other text has to be a number or number() raises Type
        // mismatch.
        const QString t = value.toString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        return number(value) != 0;
    }
    // Tests the raw count, so even 0.0001 is True.
    case Kind::Currency: return value.value<Currency>().raw() != 0;
    default: return number(value) != 0;
    }
}

QString CStr(const QVariant &value)
{
    switch (detail::kindOf(value)) {
    case Kind::Null: detail::raise(err::InvalidUseOfNull);
    case Kind::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Integer:
        return value.typeId() == QMetaType::ULongLong ? QString::number(value.toULongLong())
                                                      : QString::number(value.toLongLong());
    case Kind::Double:
        // A float holds about 7 significant digits. Written with 15, 0.1f would show its binary
        // error as 0.100000001490116.
        return detail::doubleText(value.toDouble(), value.typeId() == QMetaType::Float ? 7 : 15);
    case Kind::Currency: return value.value<Currency>().toString();
    case Kind::Date: return detail::generalDate(CDate(value));
    case Kind::Text: return value.toString();
    case Kind::Other: break;
    }
    // The last resort for kinds without a rule of their own: whatever QVariant can turn into text.
    if (value.canConvert<QString>())
        return value.toString();
    detail::raise(err::TypeMismatch);
}

double Val(const QString &text)
{
    // Blanks, tabs and line feeds are skipped everywhere, as the runtime does.
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            s += c;
    }
    const qsizetype n = s.size();
    if (n >= 2 && s[0] == QLatin1Char('&')) {
        const QChar r = s[1].toUpper();
        // A radix of 0 marks an ampersand followed by any other letter, which reads as 0.
        const int radix = r == QLatin1Char('H') ? 16 : r == QLatin1Char('O') ? 8 : 0;
        if (radix == 0)
            return 0;
        quint64 v = 0;
        for (qsizetype i = 2; i < n; ++i) {
            const char16_t c = s[i].toUpper().unicode();
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
            // Characters that are no digit get 99 and so end the loop. The limit of 2^59 is tested
            // before multiplying: 2^59 * 16 + 15 still fits 64 bits.
            if (d >= radix || v > (quint64(1) << 59))
                break;
            v = v * quint64(radix) + quint64(d);
        }
        // &H values are 16- or 32-bit signed numbers, as in the runtime.
        if (v >= 0x8000 && v <= 0xFFFF)
            return double(qint64(v) - 0x10000);
        // &HFFFFFFFF becomes 4294967295 - 4294967296 = -1, while &H10000 lies between the two
        // signed ranges and stays 65536.
        if (v >= 0x80000000ULL && v <= 0xFFFFFFFFULL)
            return double(qint64(v) - 0x100000000LL);
        return double(v);
    }
    qsizetype i = 0;
    std::string t;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        t += char(s[i++].unicode());
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= '0' && c <= '9') {
            t += char(c);
            digits = true;
        } else if (c == '.' && !point) {
            t += '.';
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point holds no digit and gives 0.
    if (!digits)
        return 0;
    // An exponent counts only when a digit follows it, so "12e+" is 12. The letter d is accepted
    // as well and rewritten as e: "1d3" gives 1000.
    if (i + 1 < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E') ||
                      s[i] == QLatin1Char('d') || s[i] == QLatin1Char('D'))) {
        std::string e = "e";
        qsizetype k = i + 1;
        if (s[k] == QLatin1Char('-') || s[k] == QLatin1Char('+'))
            e += char(s[k++].unicode());
        bool any = false;
        for (; k < n && s[k].unicode() >= '0' && s[k].unicode() <= '9'; ++k) {
            e += char(s[k].unicode());
            any = true;
        }
        if (any)
            t += e;
    }
    // By now t holds just a sign, digits, one point and an exponent. Separators::Written keeps a
    // regional decimal comma from changing how the point is read.
    detail::NumericText parsed;
    if (!detail::parseNumeric(QString::fromLatin1(t.data(), qsizetype(t.size())), parsed,
                              Separators::Written))
        return 0;
    const double v = detail::toDouble(parsed);
    if (!std::isfinite(v))
        detail::raise(err::Overflow);
    return v;
}

bool SetDecimalSeparator(QChar symbol)
{
    return detail::setRegionalDecimalSymbol(symbol);
}

QChar DecimalSeparator()
{
    return detail::regionalDecimalSymbol();
}

// Text is judged by the same parser as CDbl uses, so the answer follows the decimal symbol in
// force.
bool IsNumeric(const QVariant &value)
{
    switch (detail::kindOf(value)) {
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Double:
    case Kind::Currency: return true;
    case Kind::Text: {
        detail::NumericText n;
        return detail::parseNumeric(value.toString(), n);
    }
    default: return false;
    }
}

// Numbers do not count as dates here; just date values and text that parseDate reads do.
bool IsDate(const QVariant &value)
{
    switch (detail::kindOf(value)) {
    case Kind::Date: return true;
    case Kind::Text: {
        QDateTime dt;
        return detail::parseDate(value.toString(), dt);
    }
    default: return false;
    }
}

bool IsNull(const QVariant &value)
{
    return value.isNull();
}

// An empty text is not Null, so it comes back as it is.
QVariant Nz(const QVariant &value, const QVariant &valueIfNull)
{
    return value.isNull() ? valueIfNull : value;
}

} // namespace vb
