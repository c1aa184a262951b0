#pragma once

#include "platform/jet/sql/types.h"
#include "platform/vb/currency.h"

#include <QByteArrayView>
#include <QVariant>
#include <optional>

namespace jet {

// The largest amount a CURRENCY column keeps exactly, to the ten-thousandth: the file
// holds an amount as a real number, whose 53 bits keep every amount of up to eleven
// whole digits with four decimals and come back as it was written; a larger one may
// come back as another amount (922337203685477 as 922337203685476.9664). Amounts beyond
// it are refused by the engine's write (a type mismatch naming the field) and by the
// boxes that read a typed amount (core::ReadCurrency).
inline constexpr vb::Currency LargestStoredAmount = vb::Currency::fromRaw(999'999'999'999'999);
// Whether a CURRENCY column keeps the amount exactly (within LargestStoredAmount either way).
constexpr bool keepsAmount(vb::Currency amount)
{
    return amount <= LargestStoredAmount && amount >= vb::Currency::fromRaw(-LargestStoredAmount.raw());
}

// A value of a row as the data file holds it, read in place: what Recordset::value
// makes its QVariant of, by the field's type. A text's bytes (UTF-8, as stored) stay as
// they are until the record set moves, changes or closes.
struct StoredValue
{
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView bytes;

    // The amount a CURRENCY field's value stands for, as Recordset::value gives it;
    // nothing for Null or for a value stored as a text or bytes.
    std::optional<vb::Currency> amount() const;
    // The whole number a Long, Counter, Short or Byte field's value is, as Recordset::value
    // gives it (an int); nothing for Null, for a value stored otherwise, for any other
    // type of field or beyond an int.
    std::optional<qint32> wholeNumber(JetType type) const;
    // The value of a field of the type, as Recordset::value gives it.
    QVariant value(JetType type) const;
};

} // namespace jet
