/*
 * Runs the listening side of a test HTTP server on the server's thread. listen() creates a
 * TestHttpListener as a child of this object and binds it to port 0, so the system picks a free
 * port. Each accepted socket becomes a TestHttpConnection child that shares the one
 * TestHttpServerState. A connection is deleted later, once it emits closed. shutdown() deletes the
 * listener first, so no new connection can arrive, and then deletes the connections that are still
 * open.
 */
#include "tests/support/testhttpservercore.h"

#include "tests/support/testhttpconnection.h"
#include "tests/support/testhttplistener.h"
#include "tests/support/testhttpserverstate.h"

#include <QTcpSocket>

TestHttpServerCore::TestHttpServerCore(std::shared_ptr<TestHttpServerState> state, const QSslConfiguration &tls)
    : m_state(std::move(state))
    , m_tls(tls)
{
}

bool TestHttpServerCore::listen(const QHostAddress &address)
{
    m_listener = new TestHttpListener(m_tls, this);
    connect(m_listener, &QTcpServer::newConnection, this, &TestHttpServerCore::acceptConnections);
    if (!m_listener->listen(address, 0)) {
        m_error = m_listener->errorString();
        return false;
    }
    return true;
}

quint16 TestHttpServerCore::port() const
{
    // Zero before listen(), after shutdown(), and after a bind that failed.
    return m_listener ? m_listener->serverPort() : 0;
}

QString TestHttpServerCore::errorString() const
{
    return m_error;
}

void TestHttpServerCore::shutdown()
{
    delete m_listener;
    m_listener = nullptr;
    qDeleteAll(findChildren<TestHttpConnection *>(QString(), Qt::FindDirectChildrenOnly));
}

void TestHttpServerCore::acceptConnections()
{
    // Loops until no socket is pending, because one newConnection signal can stand for several
    // connections.
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        auto *connection = new TestHttpConnection(socket, m_listener->isSecure(), m_state, this);
        connect(connection, &TestHttpConnection::closed, this, &TestHttpServerCore::dropConnection);
    }
}

void TestHttpServerCore::dropConnection(TestHttpConnection *connection)
{
    connection->deleteLater();
}
