/*
 * Converts values between the form the program works with and the form SQLite stores, guided by
 * the column's JetType. Writing goes through toStorage, which either gives a storable value or
 * fails with a type mismatch naming the field. Reading goes through fromStorage, or through the
 * variants for an integer, a real or a text, which settle the common cases directly and hand the
 * rest to fromStorage. Both routes must give the same result for the same cell, so a change to one
 * belongs in the other. StoredValue's methods pick the route by the kind of the cell.
 */
#include "convert.h"

#include "platform/jet/sql/error.h"
#include "platform/jet/storedvalue.h"
#include "platform/vb/convert.h"
#include "platform/vb/currency.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"

#include <QDate>
#include <QTime>

namespace jet::detail {

namespace {

[[noreturn]] void mismatch(const QString &field)
{
    throw Error(err::TypeMismatch,
                QStringLiteral("Data type mismatch: the value cannot be stored in the field '%1'.")
                    .arg(field));
}

// The bounds are inclusive and apply to the number after CLng: for a Byte field 255 passes and 256
// is a mismatch. A failure of CLng itself is turned into the same mismatch by toStorage.
qlonglong wholeNumber(const QVariant &value, qlonglong low, qlonglong high, const QString &field)
{
    const qlonglong n = vb::CLng(value);
    if (n < low || n > high)
        mismatch(field);
    return n;
}

// Gives an int where the number fits and a qlonglong otherwise: 2147483647 comes back as an int,
// 2147483648 as a qlonglong. Code that looks at the type id has to expect both.
QVariant integerValue(qlonglong n)
{
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
        return QVariant(int(n));
    return QVariant(n);
}

// Goes by the type held, not by the content: a text of digits is no number here, and neither is a
// bool.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double: return true;
    default: return false;
    }
}

} // namespace

// Null is stored as Null whatever the type, so a required field has to be enforced elsewhere.
QVariant toStorage(const QVariant &value, JetType type, const QString &field)
{
    if (value.isNull())
        return {};
    try {
        switch (type) {
        case JetType::Counter:
        case JetType::Long:
            return wholeNumber(value, std::numeric_limits<qint32>::min(),
                               std::numeric_limits<qint32>::max(), field);
        case JetType::Short: return wholeNumber(value, -32768, 32767, field);
        case JetType::Byte: return wholeNumber(value, 0, 255, field);
        case JetType::Single:
        case JetType::Double: return vb::CDbl(value);
        case JetType::Currency: {
            const vb::Currency amount = vb::CCur(value);
            if (!keepsAmount(amount))
                mismatch(field); // it would be stored as another amount
            return amount.toDouble();
        }
        case JetType::Date: return vb::storageText(vb::CDate(value));
        case JetType::Text:
        case JetType::Memo: return vb::CStr(value);
        // True is stored as -1; reading takes any number other than 0 as True.
        case JetType::YesNo: return qlonglong(vb::CBool(value) ? -1 : 0);
        case JetType::Unknown: break;
        }
    } catch (const vb::Error &) {
        // The conversion's own error doesn't name the field, so it is replaced by one that does.
        mismatch(field);
    }
    // A column of no known type keeps what it is given, in a form SQLite stores.
    if (value.typeId() == QMetaType::Bool)
        return qlonglong(value.toBool() ? -1 : 0);
    // canConvert alone would also accept types that can merely be turned into a Currency; the type
    // id limits this to values that already are one.
    if (value.canConvert<vb::Currency>() && value.typeId() == qMetaTypeId<vb::Currency>())
        return value.value<vb::Currency>().toDouble();
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate ||
        value.typeId() == QMetaType::QTime)
        return vb::storageText(vb::CDate(value));
    return value;
}

QVariant fromStorage(const QVariant &raw, JetType type)
{
    if (raw.isNull())
        return {};
    // An amount or a date its column cannot stand for (a text that is no amount in a
    // CURRENCY column, one that is no date in a DATE column) reads as Null: every list
    // shows it blank and keeps its row. A number column gives a text as it is stored: the
    // file keeps texts in some, and their readers name one that is no number.
    const bool isText = raw.typeId() == QMetaType::QString;
    switch (type) {
    case JetType::Counter:
    case JetType::Long:
    case JetType::Short:
    case JetType::Byte:
        // Only integers are narrowed. A real in a whole-number column comes back unrounded, 2.5 as
        // 2.5.
        if (raw.typeId() == QMetaType::LongLong)
            return integerValue(raw.toLongLong());
        return raw;
    case JetType::Single:
    case JetType::Double: return isNumber(raw) ? QVariant(raw.toDouble()) : raw;
    case JetType::Currency:
        if (isNumber(raw))
            return QVariant::fromValue(vb::Currency(raw.toDouble()));
        // A text read as written, whatever the workstation's regional settings.
        if (isText)
            if (const auto c = vb::Currency::parse(raw.toString(), vb::Separators::Written))
                return QVariant::fromValue(*c);
        return QVariant();
    case JetType::Date:
        if (isText) {
            const QDateTime d = vb::fromStorageText(raw.toString());
            if (d.isValid())
                return d;
            // A text that is not in the stored form but that IsDate accepts comes back as the text
            // itself, so readers of a Date column may receive a string.
            return vb::IsDate(raw) ? raw : QVariant();
        }
        if (isNumber(raw)) {
            try {
                return vb::fromSerial(raw.toDouble());
            } catch (const vb::Error &) {
                return {}; // a number no date can stand for
            }
        }
        return {};
    case JetType::Text:
    case JetType::Memo: return isText ? raw : QVariant(raw.toString());
    case JetType::YesNo: return isNumber(raw) ? QVariant(raw.toDouble() != 0) : raw;
    case JetType::Unknown: break;
    }
    if (raw.typeId() == QMetaType::LongLong)
        return integerValue(raw.toLongLong());
    return raw;
}

vb::Currency storedAmount(qint64 raw)
{
    // Goes through double, as fromStorage does, so an integer cell gives the same amount by either
    // route.
    return vb::Currency(double(raw));
}

vb::Currency storedAmount(double raw)
{
    return vb::Currency(raw);
}

QVariant fromStorageInteger(qint64 raw, JetType type)
{
    switch (type) {
    case JetType::Counter:
    case JetType::Long:
    case JetType::Short:
    case JetType::Byte:
    case JetType::Unknown: return integerValue(raw);
    case JetType::Single:
    case JetType::Double: return QVariant(double(raw));
    case JetType::Currency: return QVariant::fromValue(storedAmount(raw));
    case JetType::YesNo: return QVariant(double(raw) != 0);
    // Date, Text and Memo end here: a date is read from its serial number, a text column gets the
    // digits as a string.
    default: return fromStorage(QVariant(qlonglong(raw)), type);
    }
}

QVariant fromStorageReal(double raw, JetType type)
{
    switch (type) {
    case JetType::Counter:
    case JetType::Long:
    case JetType::Short:
    case JetType::Byte:
    case JetType::Unknown:
    case JetType::Single:
    case JetType::Double: return QVariant(raw);
    case JetType::Currency: return QVariant::fromValue(storedAmount(raw));
    case JetType::YesNo: return QVariant(raw != 0);
    default: return fromStorage(QVariant(raw), type);
    }
}

QVariant fromStorageText(const char *utf8, qsizetype bytes, JetType type)
{
    switch (type) {
    case JetType::Text:
    case JetType::Memo:
    case JetType::Unknown: return QVariant(QString::fromUtf8(utf8, bytes));
    case JetType::Date: {
        // The stored form is ASCII: read in place, without a QString of the text.
        constexpr qsizetype Longest = 19;
        // Keeps the loop below within the buffer; a text of 20 bytes takes the general route.
        if (bytes > Longest)
            break;
        char16_t wide[Longest];
        for (qsizetype i = 0; i < bytes; ++i) {
            // Where char is signed, a byte such as 0xC3 would be negative and slip past the test
            // for 0x80 without this cast.
            const auto c = static_cast<unsigned char>(utf8[i]);
            if (c >= 0x80)
                return fromStorage(QVariant(QString::fromUtf8(utf8, bytes)), type);
            wide[i] = c;
        }
        const QDateTime d = vb::fromStorageText(QStringView(wide, bytes));
        if (d.isValid())
            return d;
        // Not in the stored form: fromStorage decides between the text as it is and Null.
        break;
    }
    default: break;
    }
    return fromStorage(QVariant(QString::fromUtf8(utf8, bytes)), type);
}

// The declared size counts only for Text and Unknown: a Text column declared with 50 gives 50,
// with 0 it gives 255.
int definedSize(JetType type, int declaredSize)
{
    switch (type) {
    case JetType::Counter:
    case JetType::Long:
    case JetType::Single: return 4;
    case JetType::Short:
    case JetType::YesNo: return 2;
    case JetType::Byte: return 1;
    case JetType::Double:
    case JetType::Currency:
    case JetType::Date: return 8;
    case JetType::Text: return declaredSize > 0 ? declaredSize : 255;
    case JetType::Memo: return 536870910;
    case JetType::Unknown: break;
    }
    return declaredSize;
}

} // namespace jet::detail

namespace jet {

// Empty for a text too, even one that spells an amount, so an empty result does not mean that the
// cell is Null; value() reads such texts.
std::optional<vb::Currency> StoredValue::amount() const
{
    switch (kind) {
    case Kind::Integer: return detail::storedAmount(integer);
    case Kind::Real: return detail::storedAmount(real);
    default: return std::nullopt;
    }
}

QVariant StoredValue::value(JetType type) const
{
    switch (kind) {
    case Kind::Null: return {};
    case Kind::Integer: return detail::fromStorageInteger(integer, type);
    case Kind::Real: return detail::fromStorageReal(real, type);
    case Kind::Text: return detail::fromStorageText(bytes.data(), bytes.size(), type);
    case Kind::Blob: return detail::fromStorage(QVariant(bytes.toByteArray()), type);
    }
    return {};
}

// Gives a number just where value() would give an int for a whole-number column. A real such as
// 5.0 gives nothing, nor does an integer in a column of Unknown type.
std::optional<qint32> StoredValue::wholeNumber(JetType type) const
{
    // The range is tested on the 64-bit value, before the cast to qint32 could change it.
    if (kind != Kind::Integer || integer < std::numeric_limits<qint32>::min() ||
        integer > std::numeric_limits<qint32>::max())
        return std::nullopt;
    switch (type) {
    case JetType::Counter:
    case JetType::Long:
    case JetType::Short:
    case JetType::Byte: return qint32(integer);
    default: return std::nullopt;
    }
}

} // namespace jet
