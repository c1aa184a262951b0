/*
 * Turns C++ values into literals for SQL text. SqlValue() picks the writer by the type a variant
 * holds, and the typed writers can also be called directly. Dates, times and numbers are formatted
 * by fixed patterns, so the user's locale has no effect on the statement. The functions keep no
 * state between calls; a value with no literal form becomes Null or raises a vb::Error.
 */
#include "sqlquote.h"

#include <QStringList>

#include "platform/vb/currency.h"
#include "platform/vb/error.h"

#include <QLocale>
#include <cmath>

namespace Global {

namespace {
const QDate zeroDate(1899, 12, 30);
}

QString SqlEqualityKey(const QString &text)
{
    // Only A to Z are folded, so "ÉCOLE" gives "École"; toLower() would also fold the É and make
    // texts equal that the data file holds apart.
    QString key = text;
    for (QChar &c : key) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return key;
}

QString SqlText(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString SqlDate(const QDate &date)
{
    if (!date.isValid())
        return SqlNull();
    return QLatin1Char('#') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('#');
}

QString SqlDate(const QDateTime &when)
{
    if (!when.isValid())
        return SqlNull();
    const QTime time = when.time();
    // Milliseconds are not looked at: 00:00:00.500 counts as midnight and is written as the date
    // alone.
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return SqlDate(when.date());
    return QLatin1Char('#') + when.date().toString(QStringLiteral("yyyy-MM-dd")) +
           QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('#');
}

QString SqlTime(const QTime &time)
{
    if (!time.isValid())
        return SqlNull();
    return QLatin1Char('#') + zeroDate.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           time.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('#');
}

QString SqlNumber(double value)
{
    // Infinity and NaN have no SQL literal, so they are stopped before they can be formatted as
    // words.
    if (!std::isfinite(value))
        throw vb::Error(vb::err::Overflow);
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString SqlNumber(const vb::Currency &value)
{
    const qint64 raw = value.raw();
    // Negating in unsigned arithmetic keeps the lowest qint64 valid, whose positive counterpart
    // does not fit in a qint64.
    const quint64 magnitude = raw < 0 ? 0 - quint64(raw) : quint64(raw);
    QString text = QString::number(magnitude / vb::Currency::Scale);
    const quint64 fraction = magnitude % vb::Currency::Scale;
    if (fraction != 0) {
        // Padding to four digits keeps the place value: a raw 10050 leaves the fraction 50, padded
        // to "0050", trimmed to "005", giving 1.005.
        QString decimals = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        text += QLatin1Char('.') + decimals;
    }
    return raw < 0 ? QLatin1Char('-') + text : text;
}

QString SqlNumberList(const QList<qint32> &keys)
{
    // An empty list gives an empty string.
    QStringList numbers;
    numbers.reserve(keys.size());
    for (const qint32 key : keys)
        numbers << SqlNumber(key);
    return numbers.join(QStringLiteral(", "));
}

QString SqlNull()
{
    return QStringLiteral("Null");
}

QString SqlValue(const QVariant &value)
{
    // In Qt 6 a variant holding a null QString is not itself null, so it passes on and is written
    // as ''.
    if (!value.isValid() || value.isNull())
        return SqlNull();
    switch (value.typeId()) {
    case QMetaType::QString: return SqlText(value.toString());
    case QMetaType::QChar: return SqlText(QString(value.toChar()));
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: return SqlNumber(value.toLongLong());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return SqlNumber(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: return SqlNumber(value.toDouble());
    case QMetaType::QDate: return SqlDate(value.toDate());
    case QMetaType::QDateTime: return SqlDate(value.toDateTime());
    case QMetaType::QTime: return SqlTime(value.toTime());
    default: break;
    }
    // Currency's type id is not a compile-time constant, so it cannot be a case label above.
    if (value.metaType() == QMetaType::fromType<vb::Currency>())
        return SqlNumber(value.value<vb::Currency>());
    throw vb::Error(vb::err::TypeMismatch);
}

} // namespace Global
