// The current user's Internet Explorer proxy configuration, as WinHTTP reads it: from the
// HKEY_CURRENT_USER "Software\Microsoft\Windows\CurrentVersion\Internet Settings" values
// that the Internet client also reads (ProxyEnable, ProxyServer, ProxyOverride,
// AutoConfigURL), and AutoDetect (DWORD), where this stand-in keeps the "automatically
// detect settings" choice.
#pragma once

#include "platform/winmemory.h"

struct WINHTTP_CURRENT_USER_IE_PROXY_CONFIG
{
    BOOL fAutoDetect;
    LPWSTR lpszAutoConfigUrl;
    LPWSTR lpszProxy;
    LPWSTR lpszProxyBypass;
};

// Fills config; each text is null when not configured, otherwise a block the caller frees
// with GlobalFree. The proxy and its bypass list are given only while the proxy is enabled.
// A missing key is a configuration without proxy. FALSE with ERROR_INVALID_PARAMETER for a
// null config, or with the registry's error (1009 for a damaged hive) when the settings
// cannot be read; nothing is then handed out.
BOOL WinHttpGetIEProxyConfigForCurrentUser(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG *config);
