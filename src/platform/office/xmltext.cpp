#include "xmltext.h"

#include <algorithm>

namespace office {

namespace {

// A character of the text that XML holds as it is; a surrogate is judged with its pair.
bool heldAsIs(QChar ch)
{
    const char16_t c = ch.unicode();
    return c >= 0x20 ? !ch.isSurrogate() && c != 0xFFFE && c != 0xFFFF
                     : c == 0x9 || c == 0xA || c == 0xD;
}

} // namespace

QString XmlText(const QString &text)
{
    if (std::all_of(text.begin(), text.end(), heldAsIs))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (heldAsIs(ch)) {
            out += ch;
        } else if (ch.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out += ch;
            out += text.at(++i);
        } else if (ch == QChar(0xB) || ch == QChar(0xC)) {
            out += QLatin1Char(' ');
        }
    }
    return out;
}

QString CellText(const QString &text)
{
    QString cell = XmlText(text);
    if (cell.size() > CellTextMax)
        cell.truncate(cell.at(CellTextMax).isLowSurrogate() ? CellTextMax - 1 : CellTextMax);
    return cell;
}

} // namespace office
