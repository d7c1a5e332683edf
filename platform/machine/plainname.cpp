/*
 * Accepts a name only when it names one entry: not empty, "." or "..", no drive prefix like "C:",
 * no slash, backslash or control character, and unchanged by the file-name encoding round trip.
 */
#include "platform/plainname.h"

#include <QFile>

namespace Platform {

bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).unicode() < 0x80 && name.at(0).isLetter())
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return QFile::decodeName(QFile::encodeName(name)) == name;
}

} // namespace Platform
