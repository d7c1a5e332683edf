/*
 * Owns a server core that lives on a private thread and a state object shared with that core. The
 * constructor builds the TLS configuration, moves the core to the thread, and blocks until
 * listening succeeds or fails. The destructor blocks until the core has shut down, then joins the
 * thread. Configuration and log calls go straight to the shared state rather than through the
 * thread, so they work while requests are in flight.
 */
#include "tests/support/testhttpserver.h"

#include "tests/support/testcertificates.h"
#include "tests/support/testhttpserverstate.h"
#include "tests/support/testhttpservercore.h"

#include <QSslConfiguration>

TestHttpServer::TestHttpServer(Transport transport, Address address)
    : m_state(std::make_shared<TestHttpServerState>())
    , m_transport(transport)
    , m_address(address == Address::IPv4 ? QHostAddress::LocalHost : QHostAddress::LocalHostIPv6)
{
    QSslConfiguration tls;
    if (transport != Transport::Plain) {
        const TestCertificates &certificates = TestCertificates::instance();
        // Without TLS material no core or thread is made. The port stays 0, so isListening is
        // false, and the destructor skips shutdown.
        if (!certificates.isValid()) {
            m_error = certificates.errorString();
            return;
        }
        tls = QSslConfiguration::defaultConfiguration();
        // The server does not ask clients for certificates.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        const bool trusted = transport == Transport::Tls;
        // Tls and TlsUntrusted differ only in which certificate and key pair they present.
        tls.setLocalCertificate(trusted ? certificates.serverCertificate() : certificates.untrustedCertificate());
        tls.setPrivateKey(trusted ? certificates.serverKey() : certificates.untrustedKey());
    }

    m_core = new TestHttpServerCore(m_state, tls);
    m_core->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("TestHttpServer"));
    m_thread.start();
    // The blocking queued call runs listen on the server thread, where the core now lives, and
    // waits for it. Port and error are therefore set before the constructor returns, and writing
    // them from the lambda is possible because the caller is blocked meanwhile.
    QMetaObject::invokeMethod(
        m_core,
        [this] {
            if (m_core->listen(m_address))
                m_port = m_core->port();
            else
                m_error = m_core->errorString();
        },
        Qt::BlockingQueuedConnection);
}

TestHttpServer::~TestHttpServer()
{
    if (m_core) {
        // Shutdown runs on the core's own thread while its loop still runs. The core is deleted
        // only after wait, once that thread has stopped.
        QMetaObject::invokeMethod(m_core, [this] { m_core->shutdown(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_core;
    }
}

bool TestHttpServer::isListening() const
{
    // A port of 0 means listen never succeeded.
    return m_port != 0;
}

QString TestHttpServer::errorString() const
{
    return m_error;
}

quint16 TestHttpServer::port() const
{
    return m_port;
}

QHostAddress TestHttpServer::address() const
{
    return m_address;
}

QUrl TestHttpServer::url(const QString &path) const
{
    QUrl url;
    url.setScheme(m_transport == Transport::Plain ? QStringLiteral("http") : QStringLiteral("https"));
    // QUrl brackets an IPv6 host itself, while authority() adds the brackets by hand.
    url.setHost(m_address.toString());
    url.setPort(m_port);
    url.setPath(path);
    return url;
}

QByteArray TestHttpServer::authority() const
{
    // The IPv6 literal is bracketed so the port colon is unambiguous, e.g. "[::1]:8080".
    const QByteArray host = m_address.protocol() == QAbstractSocket::IPv6Protocol
        ? '[' + m_address.toString().toLatin1() + ']'
        : m_address.toString().toLatin1();
    return host + ':' + QByteArray::number(m_port);
}

QString TestHttpServer::origin() const
{
    const QString scheme = m_transport == Transport::Plain ? QStringLiteral("http") : QStringLiteral("https");
    return scheme + QStringLiteral("://") + QString::fromLatin1(authority());
}

void TestHttpServer::addResource(const QString &path, const QByteArray &data)
{
    m_state->setResource(path, TestHttpResource::fromData(data));
}

void TestHttpServer::addFileResource(const QString &path, const QString &filePath)
{
    m_state->setResource(path, TestHttpResource::fromFile(filePath));
}

void TestHttpServer::removeResource(const QString &path)
{
    m_state->removeResource(path);
}

void TestHttpServer::setETag(const QString &path, const QByteArray &etag)
{
    m_state->editResource(path, [&etag](TestHttpResource &resource) { resource.setETag(etag); });
}

void TestHttpServer::setLastModified(const QString &path, const QDateTime &time)
{
    m_state->editResource(path, [&time](TestHttpResource &resource) { resource.setLastModified(time); });
}

void TestHttpServer::setAcceptRanges(const QString &path, bool accept)
{
    m_state->editResource(path, [accept](TestHttpResource &resource) { resource.setAcceptRanges(accept); });
}

QByteArray TestHttpServer::eTag(const QString &path) const
{
    // The optional holds its own value, so later edits do not reach it. No resource gives an empty
    // tag.
    const std::optional<TestHttpResource> resource = m_state->resource(path);
    return resource ? resource->eTag() : QByteArray();
}

QDateTime TestHttpServer::lastModified(const QString &path) const
{
    const std::optional<TestHttpResource> resource = m_state->resource(path);
    return resource ? resource->lastModified() : QDateTime();
}

void TestHttpServer::setResponses(const QString &path, const QList<TestHttpResponse> &answers)
{
    m_state->setResponses(path, answers);
}

void TestHttpServer::setResponse(const QString &path, const TestHttpResponse &answer)
{
    // A single answer repeats for every request to the path.
    m_state->setResponses(path, {answer});
}

void TestHttpServer::clearResponses(const QString &path)
{
    m_state->clearResponses(path);
}

void TestHttpServer::requireBasicAuth(const QString &path, const QString &realm, const QString &user,
                                      const QString &password)
{
    m_state->setBasicAuth(path, TestHttpBasicAuth(realm, user, password));
}

void TestHttpServer::setProxyEnabled(bool enabled)
{
    m_state->setProxyEnabled(enabled);
}

void TestHttpServer::requireProxyAuth(const QString &realm, const QString &user, const QString &password)
{
    m_state->setProxyAuth(TestHttpBasicAuth(realm, user, password));
}

void TestHttpServer::addProxyRoute(const QByteArray &authority, const QByteArray &loopbackAuthority)
{
    m_state->addProxyRoute(authority, loopbackAuthority);
}

void TestHttpServer::setKeepAlive(bool keepAlive)
{
    m_state->setKeepAlive(keepAlive);
}

QList<TestHttpRequest> TestHttpServer::requests() const
{
    return m_state->requests();
}

QList<TestHttpRequest> TestHttpServer::requests(const QString &path) const
{
    QList<TestHttpRequest> matching;
    // Filters a snapshot of the whole log by exact decoded path.
    for (const TestHttpRequest &request : m_state->requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

int TestHttpServer::requestCount() const
{
    return m_state->requests().size();
}

int TestHttpServer::requestCount(const QString &path) const
{
    return requests(path).size();
}

TestHttpRequest TestHttpServer::lastRequest() const
{
    const QList<TestHttpRequest> all = m_state->requests();
    // A default TestHttpRequest, with an empty method and connectionId 0, stands for no request.
    return all.isEmpty() ? TestHttpRequest() : all.last();
}

void TestHttpServer::clearRequests()
{
    m_state->clearRequests();
}

int TestHttpServer::connectionCount() const
{
    return m_state->connectionCount();
}
