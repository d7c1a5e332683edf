/*
 * A proxy handler of the NoProxy type that names no proxy and sends every URL direct.
 */
#include "download/emptyproxy.h"

namespace QtDownloader {

EmptyProxy::EmptyProxy()
    : ProxyHandler(NoProxy)
{
}

QString EmptyProxy::GetProxyString() const
{
    return QString();
}

bool EmptyProxy::IsBypassed(const QUrl &) const
{
    return true;
}

} // namespace QtDownloader
