// The part of TestHttpServer that lives on the server's thread: the listener and the
// open connections.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>

#include <memory>

class TestHttpConnection;
class TestHttpListener;
class TestHttpServerState;

class TestHttpServerCore : public QObject
{
    Q_OBJECT
public:
    TestHttpServerCore(std::shared_ptr<TestHttpServerState> state, const QSslConfiguration &tls);

    // Called on the server's thread.
    bool listen(const QHostAddress &address);
    quint16 port() const;
    QString errorString() const;
    // Stops listening and drops every connection.
    void shutdown();

private:
    void acceptConnections();
    void dropConnection(TestHttpConnection *connection);

    std::shared_ptr<TestHttpServerState> m_state;
    QSslConfiguration m_tls;
    TestHttpListener *m_listener = nullptr;
    QString m_error;
};
