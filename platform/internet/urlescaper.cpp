/*
 * Escapes a text one UTF-16 unit at a time: each unsafe unit becomes '%' followed by its hex
 * value, and every other unit is copied unchanged.
 */
#include "platform/internet/urlescaper.h"

namespace Platform {

namespace {

bool isUnsafe(QChar c, bool escapePercent)
{
    const ushort unit = c.unicode();
    if (unit <= 0x20 || unit == 0x7F)
        return true;
    if (unit == '%')
        return escapePercent;
    return unit < 0x80 && QLatin1String("\"<>\\^`{|}").contains(c);
}

} // namespace

QString UrlEscaper::escapeUnsafe(const QString &text, bool escapePercent)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // Hex digits are upper-cased and padded to two, so a tab (0x09) becomes "%09" and a space
        // becomes "%20".
        if (isUnsafe(c, escapePercent))
            escaped += QLatin1Char('%')
                       + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

} // namespace Platform
