/*
 * Holds the type and the scheme-to-proxy map that the subclasses fill. It resolves a URL's proxy
 * from that map and writes credentials typed later into the matching entries.
 */
#include "download/proxyhandler.h"

#include "download/emptyproxy.h"
#include "download/preferencesproxy.h"
#include "download/windowsproxy.h"

namespace QtDownloader {

ProxyHandler::ProxyHandler(eProxyType type)
    : m_type(type)
{
}

ProxyHandler::~ProxyHandler() = default;

std::shared_ptr<ProxyHandler> ProxyHandler::Create(int type)
{
    switch (type) {
    case WindowsSettings:
        return std::make_shared<WindowsProxy>();
    case StoredProxy:
        return std::make_shared<PreferencesProxy>();
    // The stored-preferences handler is built first and kept only if its type came out as
    // StoredProxy; otherwise it is dropped in favour of the Windows settings.
    case StoredOrWindowsSettings: {
        auto stored = std::make_shared<PreferencesProxy>();
        if (stored->Type() == StoredProxy)
            return stored;
        return std::make_shared<WindowsProxy>();
    }
    default:
        return std::make_shared<EmptyProxy>();
    }
}

QNetworkProxy ProxyHandler::GetProxy(const QUrl &url) const
{
    if (m_type == NoProxy)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // For example, with "http" and "all" entries, an https URL gets the "all" proxy.
    const auto scheme = m_proxies.constFind(url.scheme());
    if (scheme != m_proxies.constEnd())
        return scheme.value();
    const auto all = m_proxies.constFind(QStringLiteral("all"));
    if (all != m_proxies.constEnd())
        return all.value();
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

void ProxyHandler::SetCredentials(const QString &host, int port, const QString &user,
                                  const QString &password)
{
    // By reference, so entries change in place; several schemes sharing one host and port are all
    // updated.
    for (QNetworkProxy &proxy : m_proxies) {
        if (proxy.hostName() == host && int(proxy.port()) == port) {
            proxy.setUser(user);
            proxy.setPassword(password);
        }
    }
}

} // namespace QtDownloader
