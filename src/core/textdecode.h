#pragma once

#include <QByteArray>
#include <QString>

namespace core {

// The text of a file's bytes: UTF-8 when they are valid UTF-8, otherwise the
// program's older single-byte Western code page (cp1252), in which files written
// by earlier versions of the program are.
QString DecodeText(const QByteArray &bytes);

} // namespace core
