// One scripted answer of TestHttpServer: what the server sends for one request to a
// path, including faults (a cut or stalled body, a lying Content-Length, a slow rate).
//
// A default-constructed answer serves the resource registered at the requested path
// (ranges and validators included, see TestHttpServer); the named constructors build
// fixed answers. The fault setters combine with both kinds, for example
//     TestHttpResponse::resource().closeAfter(1000)      // drop after 1000 body bytes
//     TestHttpResponse::withStatus(200, "hello").gzip()   // gzip-encoded body
//     TestHttpResponse::redirect(302, "../other.bin")     // relative Location
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

class TestHttpResponse
{
public:
    enum class Kind {
        Resource,   // the registered resource at the path, answered as a file server would
        Fixed,      // status, headers and body as given
        Silent,     // read the request, never answer (the connection stays open)
    };

    TestHttpResponse();

    // The registered resource at the requested path (404 when none is registered).
    static TestHttpResponse resource();
    // A fixed answer. Content-Length is the body size unless announceLength() or
    // withoutHeader("Content-Length") says otherwise; Content-Type defaults to
    // "application/octet-stream" for a non-empty body.
    static TestHttpResponse withStatus(int status, const QByteArray &body = QByteArray());
    // A redirection (301, 302, 303, 307, 308) to location, sent as given: absolute
    // ("http://127.0.0.1:1234/x") or relative ("/x", "x", "../x").
    static TestHttpResponse redirect(int status, const QByteArray &location);
    // Reads the request and never answers.
    static TestHttpResponse silent();

    // Adds a header, replacing any header of that name (case-insensitive) the answer
    // would carry, including the ones the server makes (ETag, Content-Type, ...).
    TestHttpResponse &withHeader(const QByteArray &name, const QByteArray &value);
    // Drops a header the answer would carry; without Content-Length the body ends
    // when the server closes the connection.
    TestHttpResponse &withoutHeader(const QByteArray &name);
    // Announces length as Content-Length whatever the body holds, sends the body,
    // then closes the connection (a lying Content-Length when length is larger).
    TestHttpResponse &announceLength(qint64 length);
    // Sends the headers and the first bodyBytes bytes of the body, then closes.
    TestHttpResponse &closeAfter(qint64 bodyBytes);
    // Sends the headers and the first bodyBytes bytes of the body (0: headers only),
    // then sends nothing more and keeps the connection open until the client closes
    // it or the server stops.
    TestHttpResponse &stallAfter(qint64 bodyBytes);
    // Sends the body at about bytesPerSecond (headers go at once).
    TestHttpResponse &limitRate(qint64 bytesPerSecond);
    // Sends the body gzip-encoded with "Content-Encoding: gzip"; Content-Length is
    // the encoded size. A file resource is read into memory for it.
    TestHttpResponse &gzip();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    QByteArray body() const { return m_body; }
    QList<QPair<QByteArray, QByteArray>> extraHeaders() const { return m_extraHeaders; }
    QList<QByteArray> removedHeaders() const { return m_removedHeaders; }
    qint64 announcedLength() const { return m_announcedLength; }   // -1: the true length
    qint64 closeAfterBytes() const { return m_closeAfter; }        // -1: never
    qint64 stallAfterBytes() const { return m_stallAfter; }        // -1: never
    qint64 bytesPerSecond() const { return m_bytesPerSecond; }     // 0: unlimited
    bool isGzip() const { return m_gzip; }

private:
    Kind m_kind = Kind::Resource;
    int m_status = 200;
    QByteArray m_body;
    QList<QPair<QByteArray, QByteArray>> m_extraHeaders;
    QList<QByteArray> m_removedHeaders;
    qint64 m_announcedLength = -1;
    qint64 m_closeAfter = -1;
    qint64 m_stallAfter = -1;
    qint64 m_bytesPerSecond = 0;
    bool m_gzip = false;
};
