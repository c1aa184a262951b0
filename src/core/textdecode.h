#pragma once

#include <QByteArray>
#include <QString>

namespace core {

// The text of a file's bytes: UTF-8 when they are valid UTF-8 (a leading byte-order
// mark dropped), otherwise the Western (Windows) code page the program's older files
// use, byte by byte.
QString DecodeText(const QByteArray &bytes);

} // namespace core
