#pragma once

#include "platform/vb/currency.h"

#include <QByteArrayView>
#include <optional>

namespace jet {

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
};

} // namespace jet
