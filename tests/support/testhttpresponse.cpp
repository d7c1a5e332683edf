/*
 * Builds scripted answers. The static constructors set the kind, status and body, and the
 * chainable setters record header edits and fault settings that the getters read back. Nothing
 * here sends data; the values only describe what to send.
 */
#include "tests/support/testhttpresponse.h"

TestHttpResponse::TestHttpResponse() = default;

TestHttpResponse TestHttpResponse::resource()
{
    // A default-constructed answer has kind Resource and status 200.
    return TestHttpResponse();
}

TestHttpResponse TestHttpResponse::withStatus(int status, const QByteArray &body)
{
    TestHttpResponse response;
    response.m_kind = Kind::Fixed;
    response.m_status = status;
    response.m_body = body;
    return response;
}

TestHttpResponse TestHttpResponse::redirect(int status, const QByteArray &location)
{
    TestHttpResponse response = withStatus(status);
    response.withHeader("Location", location);
    return response;
}

TestHttpResponse TestHttpResponse::silent()
{
    TestHttpResponse response;
    response.m_kind = Kind::Silent;
    // Status 0 marks that no answer is sent.
    response.m_status = 0;
    return response;
}

TestHttpResponse &TestHttpResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Walking backwards keeps indices valid while removing. Every earlier header of that name, in
    // any case, goes, so the last call wins.
    for (int i = m_extraHeaders.size() - 1; i >= 0; --i) {
        if (m_extraHeaders.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            m_extraHeaders.removeAt(i);
    }
    m_extraHeaders.append(qMakePair(name, value));
    return *this;
}

TestHttpResponse &TestHttpResponse::withoutHeader(const QByteArray &name)
{
    // Names are only recorded here, duplicates included.
    m_removedHeaders.append(name);
    return *this;
}

TestHttpResponse &TestHttpResponse::announceLength(qint64 length)
{
    m_announcedLength = length;
    return *this;
}

TestHttpResponse &TestHttpResponse::closeAfter(qint64 bodyBytes)
{
    m_closeAfter = bodyBytes;
    return *this;
}

TestHttpResponse &TestHttpResponse::stallAfter(qint64 bodyBytes)
{
    m_stallAfter = bodyBytes;
    return *this;
}

TestHttpResponse &TestHttpResponse::limitRate(qint64 bytesPerSecond)
{
    m_bytesPerSecond = bytesPerSecond;
    return *this;
}

TestHttpResponse &TestHttpResponse::gzip()
{
    m_gzip = true;
    return *this;
}
