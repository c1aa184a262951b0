#include "textdecode.h"

#include "platform/vb/strings.h"

#include <QStringDecoder>

namespace core {

QString DecodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(bytes.size());
    for (const char c : bytes)
        text += vb::Chr(static_cast<unsigned char>(c));
    return text;
}

} // namespace core
