// A ProductVersion ("major.minor.build[.revision]"). The installer compares only the first
// three fields (major up to 255, minor up to 255, build up to 65535) and keeps them as
// one number: major << 24 | minor << 16 | build.
#pragma once

#include "platform/windefs.h"

#include <QString>

namespace Platform {

class MsiProductVersion
{
public:
    MsiProductVersion() = default;
    // Missing fields count as 0; a text that is not a version is invalid.
    explicit MsiProductVersion(const QString &text);

    bool isValid() const { return m_valid; }
    int majorVersion() const { return m_major; }
    int minorVersion() const { return m_minor; }
    DWORD packed() const;

    // Orders by major, minor and build.
    int compare(const MsiProductVersion &other) const;

private:
    bool m_valid = false;
    int m_major = 0;
    int m_minor = 0;
    int m_build = 0;
};

} // namespace Platform
