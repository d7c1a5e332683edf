// The listening socket of TestHttpServer: hands out plain sockets, or TLS sockets that
// start the server side of the handshake at once.
#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

class TestHttpListener : public QTcpServer
{
    Q_OBJECT
public:
    // A null configuration means plain connections.
    explicit TestHttpListener(const QSslConfiguration &tls, QObject *parent = nullptr);

    bool isSecure() const { return !m_tls.isNull(); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslConfiguration m_tls;
};
