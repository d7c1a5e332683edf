#include "platform/winhttp.h"

#include "platform/internet/internetsettings.h"
#include "platform/regkeyguard.h"
#include "platform/winmemory.h"
#include "platform/winreg.h"


namespace {

const WCHAR InternetSettingsKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";


// The AutoDetect choice; off when the key or the value is missing or not a number.
bool readAutoDetect()
{
    Platform::RegKeyGuard key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, InternetSettingsKey, 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    return RegQueryValueExW(key.get(), u"AutoDetect", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size)
            == ERROR_SUCCESS
        && type == REG_DWORD && value != 0;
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
    config->lpszAutoConfigUrl = Platform::globalCopy(settings.autoConfigUrl());
    config->lpszProxy = settings.proxyEnabled() ? Platform::globalCopy(settings.proxyServer()) : nullptr;
    config->lpszProxyBypass = settings.proxyEnabled() ? Platform::globalCopy(settings.proxyBypass()) : nullptr;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
