/*
 * Works on single UTF-16 units: needsEscape decides what to rewrite, escaped() rewrites it, and
 * quoted() escapes backslashes and quotes before handing the text to escaped().
 */
#include "platform/logescape.h"

#include <algorithm>

namespace Platform::LogEscape {

namespace {

bool needsEscape(QChar c)
{
    const ushort code = c.unicode();
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029;
}

} // namespace

QString escaped(const QString &text)
{
    // Nothing to escape: the text is returned as it is, without building a copy.
    if (std::none_of(text.cbegin(), text.cend(), needsEscape))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!needsEscape(c)) {
            result += c;
            continue;
        }
        switch (c.unicode()) {
        case '\r':
            result += QLatin1String("\\r");
            break;
        case '\n':
            result += QLatin1String("\\n");
            break;
        case '\t':
            result += QLatin1String("\\t");
            break;
        default:
            // Lowercase hex with no padding: ESC (0x1b) gives "\x{1b}", U+2028 gives "\x{2028}".
            result += QStringLiteral("\\x{%1}").arg(c.unicode(), 0, 16);
            break;
        }
    }
    return result;
}

QString quoted(const QString &text)
{
    // A "\" of the text itself is doubled first, so that a text "\r" stays apart from an
    // escaped CR.
    QString result = text;
    // A text a"b thus comes out as "a\"b" inside the surrounding quotes.
    result.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped(result) + QLatin1Char('"');
}

} // namespace Platform::LogEscape
