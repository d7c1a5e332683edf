// The system's proxy for an address, as Qt's system proxy lookup answers on Windows: from
// the current user's Internet settings (HKCU "...\Internet Settings" ProxyEnable,
// ProxyServer, ProxyOverride). The process's http_proxy variables play no part.
#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QUrl>

namespace Platform {

// Never empty: a direct connection is one QNetworkProxy::NoProxy entry.
QList<QNetworkProxy> systemProxyForUrl(const QUrl &url);

} // namespace Platform
