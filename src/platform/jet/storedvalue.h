#pragma once

#include <QByteArrayView>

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
};

} // namespace jet
