/*
 * Adapts a shared proxy handler to Qt's per-request proxy lookup. The bypass check runs before the
 * type is consulted, so a bypassed URL connects directly even under the Windows settings.
 */
#include "download/proxyfactory.h"

#include "platform/systemproxy.h"

namespace QtDownloader {

ProxyFactory::ProxyFactory(ProxyHandlerPtr handler)
    : m_handler(std::move(handler))
{
}

QList<QNetworkProxy> ProxyFactory::queryProxy(const QNetworkProxyQuery &query)
{
    if (!m_handler || query.queryType() != QNetworkProxyQuery::UrlRequest)
        return {};
    if (m_handler->IsBypassed(query.url()))
        return {};
    if (m_handler->Type() == ProxyHandler::WindowsSettings)
        return Platform::systemProxyForUrl(query.url());
    return {m_handler->GetProxy(query.url())};
}

} // namespace QtDownloader
