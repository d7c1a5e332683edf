// The user's connection settings, where the system keeps them: HKEY_CURRENT_USER
// "Software\Microsoft\Windows\CurrentVersion\Internet Settings", values ProxyEnable and
// AutoDetect (DWORDs), ProxyServer, ProxyOverride and AutoConfigURL (strings).
#pragma once

#include "platform/windefs.h"

#include <QString>

namespace Platform {

class InternetSettings
{
public:
    // ERROR_SUCCESS also when the key or a value is missing (no proxy); the registry's
    // error when the hive cannot be read.
    static LONG read(InternetSettings *settings);

    bool proxyEnabled() const { return m_proxyEnabled; }
    QString proxyServer() const { return m_proxyServer; }
    QString proxyBypass() const { return m_proxyBypass; }
    QString autoConfigUrl() const { return m_autoConfigUrl; }
    // The "detect settings automatically" choice.
    bool autoDetect() const { return m_autoDetect; }
    // PROXY_TYPE_DIRECT, plus PROXY_TYPE_PROXY when the proxy is enabled and
    // PROXY_TYPE_AUTO_PROXY_URL when a configuration script is named.
    DWORD flags() const;

private:
    bool m_proxyEnabled = false;
    QString m_proxyServer;
    QString m_proxyBypass;
    QString m_autoConfigUrl;
    bool m_autoDetect = false;
};

} // namespace Platform
