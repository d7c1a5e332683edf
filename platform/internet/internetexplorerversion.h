// The installed Internet Explorer's version, as the system records it in HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Internet Explorer": "svcVersion" (version 10 and later), else
// "Version".
#pragma once

#include <QString>

namespace Platform {

class InternetExplorerVersion
{
public:
    // Empty when neither value exists.
    static QString read();
    // The first number of the version; 0 when there is none.
    static int majorVersion(const QString &version);
};

} // namespace Platform
