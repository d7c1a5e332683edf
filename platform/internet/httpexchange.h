// One HTTP exchange of the internet client stand-in: sends a request and hands out the
// answer's status, headers and body as the caller asks for them. libcurl does the work;
// its types stay inside httpexchange.cpp.
#pragma once

#include "platform/windefs.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace Platform {

struct HttpExchangeSettings
{
    QByteArray method = "GET";
    QByteArray url;              // absolute and escaped: "https://host:443/path?query"
    bool http10 = false;
    QList<QByteArray> headers;   // extra request header lines, "Name: value"
    QByteArray body;
    QByteArray userAgent;        // empty: no User-Agent header
    QByteArray proxy;            // "http://host:port"; empty: direct
    QString user;                // server credentials, sent as Basic authentication
    QString password;
    QString proxyUser;           // proxy credentials, sent as Basic authentication
    QString proxyPassword;
    DWORD connectTimeout = 60000; // milliseconds
    DWORD receiveTimeout = 30000; // milliseconds without a byte from the peer
};

class HttpExchange
{
public:
    explicit HttpExchange(const HttpExchangeSettings &settings);
    ~HttpExchange();
    HttpExchange(const HttpExchange &) = delete;
    HttpExchange &operator=(const HttpExchange &) = delete;

    // Sends the request and waits for the final answer's status line and headers.
    // ERROR_SUCCESS, or the ERROR_INTERNET_* code of the failure. A proxy that refuses to
    // open a tunnel counts as an answer with the proxy's status (407, for example).
    DWORD start();

    int statusCode() const;
    QByteArray statusText() const;
    // The status line and header lines, each ending in "\r\n", then an empty line.
    QByteArray rawHeaders() const;
    // The first header of that name (case-insensitive); found tells whether there is one.
    QByteArray header(const QByteArray &name, bool *found) const;

    // Up to maxBytes of the body, waiting for at least one; *bytesRead 0 at the end of the
    // body. A body that breaks off fails once the bytes before the break have been read.
    DWORD read(char *data, DWORD maxBytes, DWORD *bytesRead);

    // Thread-safe: a start() or read() blocked on another thread ends with
    // ERROR_INTERNET_OPERATION_CANCELLED.
    void cancel();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Platform
