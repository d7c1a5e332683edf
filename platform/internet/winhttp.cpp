#include "platform/winhttp.h"

#include "platform/internet/internetsettings.h"
#include "platform/winreg.h"

#include <cstring>

namespace {

const WCHAR InternetSettingsKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// A copy of the text in a global memory block; null for an empty text.
LPWSTR globalCopy(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    const std::size_t bytes = (std::size_t(text.size()) + 1) * sizeof(WCHAR);
    auto *copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, bytes));
    if (copy)
        std::memcpy(copy, text.utf16(), bytes - sizeof(WCHAR));
    return copy;
}

// The AutoDetect choice; off when the key or the value is missing or not a number.
bool readAutoDetect()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, InternetSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const bool on = RegQueryValueExW(key, u"AutoDetect", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size)
            == ERROR_SUCCESS
        && type == REG_DWORD && value != 0;
    RegCloseKey(key);
    return on;
}

} // namespace

BOOL WinHttpGetIEProxyConfigForCurrentUser(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG *config)
{
    if (!config) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Platform::InternetSettings settings;
    const LONG read = Platform::InternetSettings::read(&settings);
    if (read != ERROR_SUCCESS) {
        SetLastError(DWORD(read));
        return FALSE;
    }
    config->fAutoDetect = readAutoDetect() ? TRUE : FALSE;
    config->lpszAutoConfigUrl = globalCopy(settings.autoConfigUrl());
    config->lpszProxy = settings.proxyEnabled() ? globalCopy(settings.proxyServer()) : nullptr;
    config->lpszProxyBypass = settings.proxyEnabled() ? globalCopy(settings.proxyBypass()) : nullptr;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
