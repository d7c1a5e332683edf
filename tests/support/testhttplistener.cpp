/*
 * A QTcpServer that, when it holds a TLS configuration, wraps each accepted descriptor in a
 * QSslSocket and starts the server handshake before queuing it. Plain listeners defer to the base
 * class.
 */
#include "tests/support/testhttplistener.h"

#include <QSslSocket>

TestHttpListener::TestHttpListener(const QSslConfiguration &tls, QObject *parent)
    : QTcpServer(parent)
    , m_tls(tls)
{
}

void TestHttpListener::incomingConnection(qintptr descriptor)
{
    if (!isSecure()) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto *socket = new QSslSocket(this);
    // A descriptor the socket cannot adopt is dropped and nothing is queued.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_tls);
    socket->startServerEncryption();
    addPendingConnection(socket);
}
