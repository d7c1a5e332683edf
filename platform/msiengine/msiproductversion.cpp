/*
 * Parses a version text and orders versions by their first three fields packed into one number. A
 * fourth field is checked against its limit but then dropped.
 */
#include "platform/msiengine/msiproductversion.h"

#include <QStringList>

namespace Platform {

MsiProductVersion::MsiProductVersion(const QString &text)
{
    const QStringList fields = text.trimmed().split(QLatin1Char('.'));
    if (fields.isEmpty() || fields.size() > 4)
        return;
    int values[4] = {0, 0, 0, 0};
    const int limits[4] = {255, 255, 65535, 65535};
    for (int i = 0; i < fields.size(); ++i) {
        bool ok = false;
        const uint value = fields.at(i).toUInt(&ok);
        // Any field that is not a number or is over its limit leaves the version invalid, with
        // every field 0. For example, "256.0" fails, "1.2" gives 1.2.0 and "" fails.
        if (!ok || value > uint(limits[i]))
            return;
        values[i] = int(value);
    }
    m_major = values[0];
    m_minor = values[1];
    m_build = values[2];
    m_valid = true;
}

DWORD MsiProductVersion::packed() const
{
    // For example, 1.2.3 packs to 0x01020003.
    return DWORD(m_major) << 24 | DWORD(m_minor) << 16 | DWORD(m_build);
}

int MsiProductVersion::compare(const MsiProductVersion &other) const
{
    // An invalid version packs to 0, so it orders like 0.0.0.
    const DWORD mine = packed();
    const DWORD theirs = other.packed();
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

} // namespace Platform
