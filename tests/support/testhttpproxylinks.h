// The outgoing connections that TestHttpServer proxies opened in this process, by
// local address and port, so that the server at the other end can tell a forwarded
// or tunnelled request from a direct one. Thread-safe.
#pragma once

#include <QHostAddress>

class TestHttpProxyLinks
{
public:
    enum class Kind { None, Forward, Tunnel };

    static void add(const QHostAddress &address, quint16 port, Kind kind);
    static void remove(const QHostAddress &address, quint16 port);
    static Kind kind(const QHostAddress &address, quint16 port);
};
