/*
 * Reads the current user's proxy and auto-configuration values from the registry and derives the
 * proxy-type flags from them. The helpers return empty text or 0 for a null key or a missing
 * value, so an absent key leaves every field at its no-proxy value.
 */
#include "platform/internet/internetsettings.h"

#include "platform/wininet.h"
#include "platform/regkeyguard.h"
#include "platform/winreg.h"

#include <vector>

namespace Platform {

namespace {

const WCHAR InternetSettingsKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The text of a string value; empty when the key or value is missing or not a string.
QString readText(HKEY key, LPCWSTR name)
{
    DWORD type = REG_NONE;
    DWORD size = 0;
    // A REG_EXPAND_SZ value is accepted but returned unexpanded. A value shorter than one
    // character reads as empty.
    if (!key || RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ) || size < sizeof(WCHAR))
        return QString();
    // The extra zeroed element ends the text even when the stored value lacks a terminator.
    std::vector<WCHAR> data(size / sizeof(WCHAR) + 1, 0);
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(data.data()), &size)
        != ERROR_SUCCESS)
        return QString();
    return QString::fromUtf16(data.data());
}

DWORD readNumber(HKEY key, LPCWSTR name)
{
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    // Only a REG_DWORD counts. Any other type, or a value too large for four bytes (which makes
    // the query fail), gives 0.
    if (!key
        || RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size)
            != ERROR_SUCCESS
        || type != REG_DWORD)
        return 0;
    return value;
}

} // namespace

LONG InternetSettings::read(InternetSettings *settings)
{
    RegKeyGuard key;
    const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, InternetSettingsKey, 0, KEY_READ, key.receive());
    // A missing key is not an error: reading goes on and fills in the no-proxy values.
    if (opened != ERROR_SUCCESS && opened != ERROR_FILE_NOT_FOUND)
        return opened;
    settings->m_proxyEnabled = readNumber(key.get(), u"ProxyEnable") != 0;
    settings->m_proxyServer = readText(key.get(), u"ProxyServer");
    settings->m_proxyBypass = readText(key.get(), u"ProxyOverride");
    settings->m_autoConfigUrl = readText(key.get(), u"AutoConfigURL");
    settings->m_autoDetect = readNumber(key.get(), u"AutoDetect") != 0;
    return ERROR_SUCCESS;
}

DWORD InternetSettings::flags() const
{
    // Direct is always set, so an enabled proxy plus a script gives DIRECT, PROXY and
    // AUTO_PROXY_URL together. AutoDetect adds no flag.
    DWORD flags = PROXY_TYPE_DIRECT;
    if (m_proxyEnabled)
        flags |= PROXY_TYPE_PROXY;
    if (!m_autoConfigUrl.isEmpty())
        flags |= PROXY_TYPE_AUTO_PROXY_URL;
    return flags;
}

} // namespace Platform
