// A session handle (InternetOpenW): the user agent and the proxy rules of every request
// made below it.
#pragma once

#include "platform/internet/internethandle.h"
#include "platform/internet/proxysettings.h"

#include <QByteArray>

namespace Platform {

class InternetSession : public InternetHandle
{
public:
    InternetSession(const QByteArray &userAgent, const ProxySettings &proxy);

    QByteArray userAgent() const { return m_userAgent; }
    const ProxySettings &proxy() const { return m_proxy; }

private:
    const QByteArray m_userAgent;
    const ProxySettings m_proxy;
};

} // namespace Platform
