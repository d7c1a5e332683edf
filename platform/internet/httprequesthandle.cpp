/*
 * Builds exchange settings from the request line, the connection and the options inherited from
 * handles above, then runs one exchange per send() and keeps the answered one for exchange().
 * m_mutex guards m_running, m_answered and m_closed. send() publishes the new exchange as running
 * and then blocks in start() without the lock, so close() on another thread can cancel it. Only a
 * successful exchange moves to m_answered.
 */
#include "platform/internet/httprequesthandle.h"

#include "platform/wininet.h"

#include <QMutexLocker>

namespace Platform {

namespace {

// The object name as it goes on the request line: characters that cannot stand there
// are percent-encoded (as UTF-8), everything else is sent as the caller wrote it.
QByteArray requestTarget(const QByteArray &objectName)
{
    // A name without a leading slash gets one, so "index.html" goes out as "/index.html".
    QByteArray target = objectName.startsWith('/') ? QByteArray() : QByteArray("/");
    for (const char c : objectName) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, space, DEL, every non-ASCII byte and '#' are escaped: a space becomes
        // "%20" and byte 0xC3 becomes "%C3". '%' passes through, so escapes already in the name
        // stay as written.
        if (byte <= 0x20 || byte >= 0x7F || c == '#')
            target += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        else
            target += c;
    }
    return target;
}

} // namespace

HttpRequestHandle::HttpRequestHandle(std::shared_ptr<InternetConnection> connection,
                                     const HttpRequestLine &line)
    : InternetHandle(Kind::Request, std::move(connection))
    , m_line(line)
{
}

const InternetConnection &HttpRequestHandle::connection() const
{
    return static_cast<const InternetConnection &>(*parent());
}

HttpExchangeSettings HttpRequestHandle::settingsFor(const QList<QByteArray> &headers,
                                                    const QByteArray &body) const
{
    const bool secure = m_line.flags & INTERNET_FLAG_SECURE;
    const QString scheme = secure ? QStringLiteral("https") : QStringLiteral("http");
    const QString server = connection().server();
    WORD port = connection().port();
    // An unset port takes the scheme's default port.
    if (port == INTERNET_INVALID_PORT_NUMBER)
        port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    const QString host = server.contains(QLatin1Char(':')) ? QLatin1Char('[') + server + QLatin1Char(']')
                                                           : server;

    HttpExchangeSettings settings;
    settings.method = m_line.verb;
    settings.url = scheme.toLatin1() + "://" + host.toUtf8() + ':' + QByteArray::number(port)
                   + requestTarget(m_line.objectName);
    settings.http10 = m_line.version == "HTTP/1.0";
    // Headers from the opening call come before those of this send().
    settings.headers = m_line.headers + headers;
    settings.body = body;
    settings.userAgent = connection().session().userAgent();
    // The proxy is chosen by the bare server name, so bypass patterns see it without brackets or
    // port.
    settings.proxy = connection().session().proxy().proxyFor(scheme, server).toUtf8();
    // Credentials and time-outs come from this handle or the nearest one above that set them.
    // Time-outs fall back to the process defaults.
    settings.user = text(INTERNET_OPTION_USERNAME);
    settings.password = text(INTERNET_OPTION_PASSWORD);
    settings.proxyUser = text(INTERNET_OPTION_PROXY_USERNAME);
    settings.proxyPassword = text(INTERNET_OPTION_PROXY_PASSWORD);
    settings.connectTimeout = number(INTERNET_OPTION_CONNECT_TIMEOUT);
    settings.receiveTimeout = number(INTERNET_OPTION_RECEIVE_TIMEOUT);
    return settings;
}

DWORD HttpRequestHandle::send(const QList<QByteArray> &headers, const QByteArray &body)
{
    auto running = std::make_shared<HttpExchange>(settingsFor(headers, body));
    {
        QMutexLocker locker(&m_mutex);
        // A handle closed before the exchange is published never sends.
        if (m_closed)
            return ERROR_INTERNET_OPERATION_CANCELLED;
        m_running = running;
        // The earlier answer is dropped here, so exchange() returns null while this send is under
        // way.
        m_answered.reset();
    }
    const DWORD result = running->start();
    QMutexLocker locker(&m_mutex);
    m_running.reset();
    if (result == ERROR_SUCCESS)
        m_answered = running;
    return result;
}

std::shared_ptr<HttpExchange> HttpRequestHandle::exchange() const
{
    QMutexLocker locker(&m_mutex);
    return m_answered;
}

void HttpRequestHandle::close()
{
    QMutexLocker locker(&m_mutex);
    m_closed = true;
    // Both are cancelled, so a blocked start() or a read() on the answered exchange ends. m_closed
    // stays set, so later send() calls are refused.
    if (m_running)
        m_running->cancel();
    if (m_answered)
        m_answered->cancel();
}

} // namespace Platform
