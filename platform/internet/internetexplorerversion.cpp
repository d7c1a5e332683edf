/*
 * Reads the browser version string from the machine registry key, preferring svcVersion over
 * Version, and takes its leading number.
 */
#include "platform/internet/internetexplorerversion.h"

#include "platform/regkeyguard.h"
#include "platform/winreg.h"

#include <vector>

namespace Platform {

namespace {

QString readText(HKEY key, LPCWSTR name)
{
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The first query asks only for the size. A value that is not REG_SZ, or is shorter than one
    // character, counts as missing.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS
        || type != REG_SZ || size < sizeof(WCHAR))
        return QString();
    // The extra zeroed element ends the text even when the stored value lacks a terminator.
    std::vector<WCHAR> data(size / sizeof(WCHAR) + 1, 0);
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(data.data()), &size)
        != ERROR_SUCCESS)
        return QString();
    return QString::fromUtf16(data.data()).trimmed();
}

} // namespace

QString InternetExplorerVersion::read()
{
    RegKeyGuard key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, KEY_READ, key.receive())
        != ERROR_SUCCESS)
        return QString();
    QString version = readText(key.get(), u"svcVersion");
    if (version.isEmpty())
        version = readText(key.get(), u"Version");
    return version;
}

int InternetExplorerVersion::majorVersion(const QString &version)
{
    // Takes the text up to the first dot: "11.0.9600" gives 11, and text that is not a number
    // gives 0.
    return version.section(QLatin1Char('.'), 0, 0).toInt();
}

} // namespace Platform
