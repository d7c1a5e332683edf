// A request handle (HttpOpenRequestW): one HTTP request to the connection's server,
// sent by send() and read through the exchange it starts.
#pragma once

#include "platform/internet/httpexchange.h"
#include "platform/internet/internetconnection.h"
#include "platform/internet/internethandle.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <memory>

namespace Platform {

struct HttpRequestLine
{
    QByteArray verb = "GET";
    QByteArray objectName = "/"; // path and query
    QByteArray version = "HTTP/1.1";
    QList<QByteArray> headers;   // "Referer: ...", "Accept: ..." from the opening call
    DWORD flags = 0;             // INTERNET_FLAG_*
};

class HttpRequestHandle : public InternetHandle
{
public:
    HttpRequestHandle(std::shared_ptr<InternetConnection> connection, const HttpRequestLine &line);

    // Sends the request with these extra header lines and body, replacing an earlier
    // exchange. ERROR_SUCCESS once the answer's headers are in.
    DWORD send(const QList<QByteArray> &headers, const QByteArray &body);
    // The exchange of the last successful send(); null before.
    std::shared_ptr<HttpExchange> exchange() const;

    void close() override;

private:
    HttpExchangeSettings settingsFor(const QList<QByteArray> &headers, const QByteArray &body) const;
    const InternetConnection &connection() const;

    const HttpRequestLine m_line;
    mutable QMutex m_mutex;
    std::shared_ptr<HttpExchange> m_running; // being sent; cancelled by close()
    std::shared_ptr<HttpExchange> m_answered;
    bool m_closed = false;
};

} // namespace Platform
