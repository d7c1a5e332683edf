// A scriptable HTTP(S) server for download tests, on its own thread (blocking client
// code and nested event loops in the test's thread cannot stall it), listening on a
// loopback address at a port the OS picks. Construction starts it; destruction closes
// every connection and joins the thread. Every method is thread-safe and may be called
// while requests run.
//
// Paths are decoded URL paths without query ("/dir/a b.bin" matches "/dir/a%20b.bin?x").
// For each request the server decides, in this order:
//  1. proxy requests (see setProxyEnabled): CONNECT and absolute "http://" targets;
//  2. requireBasicAuth() of the path: without the right credentials a 401 with
//     "WWW-Authenticate: Basic realm=..." (it does not consume a scripted answer);
//  3. scripted answers of the path (setResponses): the first request gets the first
//     answer, the second the second, ...; the last one repeats;
//  4. the registered resource of the path (addResource), else 404.
//
// Resources are answered like a static file server: ETag (settable), Last-Modified,
// Accept-Ranges: bytes, Content-Length; GET and HEAD (other methods: 405).
//  - If-None-Match (weak comparison, "*") or, without it, If-Modified-Since -> 304;
//  - Range "bytes=N-", "bytes=N-M", "bytes=-S" -> 206 with Content-Range, clamped to
//    the size; unsatisfiable -> 416 with "Content-Range: bytes */size"; a malformed or
//    multi-range header is ignored (200);
//  - If-Range with an ETag (strong comparison) or an HTTP date (exact match with
//    Last-Modified): when it does not match, the Range is ignored (200).
// Answers keep the connection alive unless the request says "Connection: close", is
// HTTP/1.0, the answer closes by design (faults, no Content-Length), or
// setKeepAlive(false).
//
// Proxy mode: "GET http://127.0.0.1:port/x HTTP/1.1" is forwarded (with
// "Connection: close", without Proxy-* headers) to that loopback target and the answer
// relayed, then the client connection is closed; "CONNECT 127.0.0.1:port" opens a
// tunnel to that loopback target ("200 Connection established", then bytes both ways).
// Targets that are not loopback (127.0.0.1, ::1, localhost) get 403, unreachable ones
// 502. With requireProxyAuth(), requests without the right "Proxy-Authorization: Basic"
// get 407 with "Proxy-Authenticate: Basic realm=..." and the connection is closed.
// A TestHttpServer that receives a request from such a forward or tunnel marks it
// (TestHttpRequest::forwarded, ::tunnelled).
//
// Typical use:
//     TestHttpServer server;                               // plain HTTP on 127.0.0.1
//     server.addResource("/a.bin", data);
//     server.setResponses("/a.bin", {TestHttpResponse::resource().closeAfter(1000),
//                                    TestHttpResponse::resource()});
//     QUrl url = server.url("/a.bin");
//     ... download ...
//     QCOMPARE(server.requests("/a.bin").at(1).header("Range"), QByteArray("bytes=1000-"));
//
//     TestHttpServer tls(TestHttpServer::Transport::Tls);   // certificate from the test CA
//     TestCertificates::instance().trustCaByDefault();
#pragma once

#include "tests/support/testhttprequest.h"
#include "tests/support/testhttpresponse.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QThread>
#include <QUrl>

#include <memory>

class TestHttpServerState;
class TestHttpServerCore;

class TestHttpServer
{
public:
    enum class Transport {
        Plain,          // http
        Tls,            // https with the server certificate of TestCertificates
        TlsUntrusted,   // https with the self-signed untrusted certificate
    };
    enum class Address { IPv4, IPv6 };   // 127.0.0.1 or ::1

    explicit TestHttpServer(Transport transport = Transport::Plain,
                            Address address = Address::IPv4);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    // False when the address could not be bound (for example no IPv6) or the TLS
    // material could not be made; errorString() says why.
    bool isListening() const;
    QString errorString() const;
    quint16 port() const;
    QHostAddress address() const;
    // "http://127.0.0.1:port/path" (https for TLS, [::1] for IPv6).
    QUrl url(const QString &path = QStringLiteral("/")) const;
    // "127.0.0.1:port" ("[::1]:port"), as a Host header or CONNECT target.
    QByteArray authority() const;
    // "http://127.0.0.1:port" (https for TLS): the server as a base address that paths are
    // appended to, without the trailing slash.
    QString origin() const;

    // Resources. Adding at a path that has one replaces it (data, and the ETag and
    // Last-Modified made for it). ETag defaults to a quoted hash of the content (for
    // files: of size and modification time), Last-Modified to the time of adding (for
    // files: their modification time), both at whole seconds.
    void addResource(const QString &path, const QByteArray &data);
    // A file on disk, streamed in blocks when answered (never loaded whole).
    void addFileResource(const QString &path, const QString &filePath);
    void removeResource(const QString &path);
    // The raw ETag header value including quotes, e.g. "\"v2\"" or "W/\"v2\"";
    // empty: no ETag header.
    void setETag(const QString &path, const QByteArray &etag);
    // Invalid: no Last-Modified header.
    void setLastModified(const QString &path, const QDateTime &time);
    // false: no Accept-Ranges header and Range/If-Range are ignored (always 200).
    void setAcceptRanges(const QString &path, bool accept);
    QByteArray eTag(const QString &path) const;
    QDateTime lastModified(const QString &path) const;

    // Scripted answers for a path, in request order; the last one repeats.
    void setResponses(const QString &path, const QList<TestHttpResponse> &answers);
    void setResponse(const QString &path, const TestHttpResponse &answer);
    // Back to the resource (or 404).
    void clearResponses(const QString &path);

    // 401 with "WWW-Authenticate: Basic realm="<realm>"" unless the request carries
    // "Authorization: Basic" with exactly this user and password.
    void requireBasicAuth(const QString &path, const QString &realm,
                          const QString &user, const QString &password);

    // Proxy mode (off by default): forward absolute-URI requests, tunnel CONNECT.
    void setProxyEnabled(bool enabled);
    // 407 with "Proxy-Authenticate: Basic realm="<realm>"" unless the request carries
    // "Proxy-Authorization: Basic" with exactly this user and password.
    void requireProxyAuth(const QString &realm, const QString &user, const QString &password);

    // Proxy mode: a target "host:port" (for example "services.quorvane.example:443") that
    // is forwarded or tunnelled to the loopback authority given ("127.0.0.1:4711") as if it
    // had been named; other names stay refused. The certificate of TestCertificates covers
    // the invented "*.quorvane.example" names, so a client sees the name it asked for.
    void addProxyRoute(const QByteArray &authority, const QByteArray &loopbackAuthority);

    // Default true.
    void setKeepAlive(bool keepAlive);

    // Request log, in arrival order. Every request is logged (also 401/407 answers,
    // proxy requests, CONNECT). path filters by decoded path.
    QList<TestHttpRequest> requests() const;
    QList<TestHttpRequest> requests(const QString &path) const;
    int requestCount() const;
    int requestCount(const QString &path) const;
    TestHttpRequest lastRequest() const;   // empty when none
    void clearRequests();
    // Connections accepted so far (keep-alive reuses one).
    int connectionCount() const;

private:
    std::shared_ptr<TestHttpServerState> m_state;
    QThread m_thread;
    TestHttpServerCore *m_core = nullptr;
    Transport m_transport;
    QHostAddress m_address;
    quint16 m_port = 0;
    QString m_error;
};
