#include "textdecode.h"

#include "platform/vb/strings.h"

#include <QStringDecoder>

namespace core {

QString DecodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return vb::FromCp1252(bytes);
}

} // namespace core
