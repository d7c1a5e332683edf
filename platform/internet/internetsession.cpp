/*
 * Creates the top handle, which has no parent and holds the user agent and proxy rules.
 */
#include "platform/internet/internetsession.h"

namespace Platform {

InternetSession::InternetSession(const QByteArray &userAgent, const ProxySettings &proxy)
    : InternetHandle(Kind::Session, nullptr)
    , m_userAgent(userAgent)
    , m_proxy(proxy)
{
}

} // namespace Platform
