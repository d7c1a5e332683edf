/*
 * Maps the user's manual proxy settings to Qt's proxy list for one URL; settings that cannot be
 * read, a disabled proxy or an answer without a host all mean no proxy.
 */
#include "platform/systemproxy.h"

#include "platform/internet/internetsettings.h"
#include "platform/internet/proxysettings.h"

namespace Platform {

QList<QNetworkProxy> systemProxyForUrl(const QUrl &url)
{
    InternetSettings settings;
    if (InternetSettings::read(&settings) != ERROR_SUCCESS || !settings.proxyEnabled())
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    const QUrl proxy(ProxySettings(settings.proxyServer(), settings.proxyBypass()).proxyFor(url.scheme(), url.host()));
    if (!proxy.isValid() || proxy.host().isEmpty())
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    // A proxy URL that gives no port falls back to 80.
    return {QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host(), quint16(proxy.port(80)))};
}

} // namespace Platform
