/*
 * Fills WinHTTP's per-user proxy configuration from the same internet settings that the WinINet
 * calls read.
 */
#include "platform/winhttp.h"

#include "platform/internet/internetsettings.h"
#include "platform/winmemory.h"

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
    config->fAutoDetect = settings.autoDetect() ? TRUE : FALSE;
    config->lpszAutoConfigUrl = Platform::globalCopy(settings.autoConfigUrl());
    // When the manual proxy is off, both proxy texts stay null even if the settings hold a server
    // and a bypass list; the auto-config URL is copied either way.
    config->lpszProxy = settings.proxyEnabled() ? Platform::globalCopy(settings.proxyServer()) : nullptr;
    config->lpszProxyBypass = settings.proxyEnabled() ? Platform::globalCopy(settings.proxyBypass()) : nullptr;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
