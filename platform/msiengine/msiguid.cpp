/*
 * Checks a code against the braced 8-4-4-4-12 GUID form character by character, and upper-cases
 * codes for comparison.
 */
#include "platform/msiengine/msiguid.h"

namespace Platform {

namespace {
bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}
} // namespace

bool MsiGuid::isValid(const QString &text)
{
    if (text.size() != 38 || text.front() != QLatin1Char('{') || text.back() != QLatin1Char('}'))
        return false;
    for (int i = 1; i < 37; ++i) {
        const QChar c = text.at(i);
        // Counting the brace as index 0, indexes 9, 14, 19 and 24 are the hyphens after the digit
        // groups.
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != QLatin1Char('-'))
                return false;
        } else if (!isHexDigit(c)) {
            return false;
        }
    }
    return true;
}

QString MsiGuid::normalized(const QString &text)
{
    return text.toUpper();
}

} // namespace Platform
