// The proxy stored in the installer's preferences (scope 4, HKEY_CURRENT_USER):
// "Software/Quorvane/ProxyInformation" values "HttpProxyHost" and "HttpProxyPort".
// Read once, at construction; the installer never writes them.
#pragma once

#include "download/proxyhandler.h"

namespace QtDownloader {

class PreferencesProxy : public ProxyHandler
{
public:
    // Type 2 with an "all" entry for the stored host; type 4 and no entry when no
    // host is stored. The port defaults to 8080.
    PreferencesProxy();

    // "host:port" of the "all" entry; empty without one.
    QString GetProxyString() const override;
    // No URL bypasses the stored proxy.
    bool IsBypassed(const QUrl &url) const override;
};

} // namespace QtDownloader
