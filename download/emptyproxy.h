// The proxy source that never uses a proxy.
#pragma once

#include "download/proxyhandler.h"

namespace QtDownloader {

class EmptyProxy : public ProxyHandler
{
public:
    EmptyProxy();

    QString GetProxyString() const override;
    // Every URL goes direct.
    bool IsBypassed(const QUrl &url) const override;
};

} // namespace QtDownloader
