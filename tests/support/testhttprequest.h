// One request as TestHttpServer received it, for the request log.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

class TestHttpRequest
{
public:
    QByteArray method;      // "GET", "HEAD", "POST", "CONNECT", ...
    QByteArray target;      // the request-target as sent: "/a%20b?x=1", an absolute URI
                            // (proxy), or "host:port" (CONNECT)
    QString path;           // the decoded path of the target, without query ("/a b")
    QByteArray version;     // "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers;   // in order, names as sent
    QByteArray body;        // de-chunked
    bool secure = false;    // arrived over TLS
    bool forwarded = false; // arrived from a TestHttpServer proxy forwarding a plain request
    bool tunnelled = false; // arrived through a CONNECT tunnel of a TestHttpServer proxy
    int connectionId = 0;   // the server's number of the connection (1, 2, ...)
    int responseStatus = 0; // status the server answered (0: none, e.g. silent or tunnel)
    QDateTime time;         // UTC, when the request head was complete

    // The first header of that name, ignoring case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // Every value of that header, in order.
    QList<QByteArray> headerValues(const QByteArray &name) const;
};
