/*
 * Stores the server name and port a connection handle was opened with, below the session whose
 * user agent and proxy rules its requests use.
 */
#include "platform/internet/internetconnection.h"

namespace Platform {

InternetConnection::InternetConnection(std::shared_ptr<InternetSession> session,
                                       const QString &server, WORD port)
    : InternetHandle(Kind::Connection, std::move(session))
    , m_server(server)
    , m_port(port)
{
}

const InternetSession &InternetConnection::session() const
{
    return static_cast<const InternetSession &>(*parent());
}

} // namespace Platform
