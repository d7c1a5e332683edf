// The proxy factory of the installer's network access managers: asks its proxy
// handler for the proxy of each request. The manager that receives it owns it.
#pragma once

#include "download/proxyhandler.h"

#include <QNetworkProxyFactory>

namespace QtDownloader {

class ProxyFactory : public QNetworkProxyFactory
{
public:
    explicit ProxyFactory(ProxyHandlerPtr handler);

    // Empty (a direct connection) without a handler, for a query that is not a URL
    // request, and for a bypassed URL; the system proxies for the Windows settings;
    // else the handler's proxy for the URL.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override;

    ProxyHandlerPtr Handler() const { return m_handler; }

private:
    ProxyHandlerPtr m_handler;
};

} // namespace QtDownloader
