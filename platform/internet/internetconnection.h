// A connection handle (InternetConnectW): the server that requests below it go to.
// Nothing is connected until a request is sent.
#pragma once

#include "platform/internet/internethandle.h"
#include "platform/internet/internetsession.h"

#include <QString>

namespace Platform {

class InternetConnection : public InternetHandle
{
public:
    InternetConnection(std::shared_ptr<InternetSession> session, const QString &server, WORD port);

    const InternetSession &session() const;
    QString server() const { return m_server; }
    // 0: the default port of the request's scheme.
    WORD port() const { return m_port; }

private:
    const QString m_server;
    const WORD m_port;
};

} // namespace Platform
