/*
 * Builds an HTTP/1.1 answer in steps. fixed() or fromFile() sets the status, the body source and
 * default headers. applyScript() then layers a scripted response's gzip encoding, header edits and
 * faults on top, and finish() decides whether the connection stays open, closes or stalls. Headers
 * are an ordered list matched without regard to case, so setHeader() replaces in place and keeps
 * the order head() writes. bodyLength() and bytesToSend() tell the sender how much body exists and
 * how much of it to write.
 */
#include "tests/support/testhttpanswer.h"

#include "tests/support/testhttpformat.h"

#include <QDateTime>
#include <QFile>

TestHttpAnswer TestHttpAnswer::fixed(int status, const QByteArray &body)
{
    TestHttpAnswer answer;
    answer.m_status = status;
    answer.m_body = body;
    answer.setHeader("Date", TestHttpFormat::httpDate(QDateTime::currentDateTimeUtc()));
    // Answers below 200, 204 and 304 carry no body, so they get no Content-Length.
    if (answer.statusHasBody())
        answer.setHeader("Content-Length", QByteArray::number(body.size()));
    if (!body.isEmpty())
        answer.setHeader("Content-Type", "application/octet-stream");
    return answer;
}

TestHttpAnswer TestHttpAnswer::fromFile(int status, const QString &filePath, qint64 offset, qint64 length)
{
    // Starting from fixed() supplies the Date header; Content-Length is then overwritten with the
    // range length instead of the empty body's 0.
    TestHttpAnswer answer = fixed(status);
    answer.m_filePath = filePath;
    answer.m_fileOffset = offset;
    answer.m_fileLength = length;
    answer.setHeader("Content-Length", QByteArray::number(length));
    answer.setHeader("Content-Type", "application/octet-stream");
    return answer;
}

QByteArray TestHttpAnswer::header(const QByteArray &name) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

bool TestHttpAnswer::hasHeader(const QByteArray &name) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TestHttpAnswer::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            // The new spelling of the name replaces the old one in the same position.
            header = qMakePair(name, value);
            return;
        }
    }
    m_headers.append(qMakePair(name, value));
}

void TestHttpAnswer::removeHeader(const QByteArray &name)
{
    // Walking backwards keeps indexes valid after removeAt, so every duplicate of the name is
    // removed.
    for (int i = m_headers.size() - 1; i >= 0; --i) {
        if (m_headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            m_headers.removeAt(i);
    }
}

void TestHttpAnswer::applyScript(const TestHttpResponse &script)
{
    if (script.isGzip() && statusHasBody()) {
        // Gzip needs the bytes in memory, so a file range is read into m_body and the path
        // cleared; sending then uses the compressed buffer.
        if (!m_filePath.isEmpty()) {
            QFile file(m_filePath);
            if (file.open(QIODevice::ReadOnly) && file.seek(m_fileOffset))
                m_body = file.read(m_fileLength);
            m_filePath.clear();
        }
        m_body = TestHttpFormat::gzip(m_body);
        setHeader("Content-Encoding", "gzip");
        // The length follows the compressed size, e.g. 1000 bytes compressed to 120 give
        // Content-Length: 120.
        setHeader("Content-Length", QByteArray::number(m_body.size()));
    }
    // An announced length that disagrees with the body leaves the client unable to find the end,
    // so the connection must close afterwards.
    if (script.announcedLength() >= 0) {
        setHeader("Content-Length", QByteArray::number(script.announcedLength()));
        m_forceClose = true;
    }
    // Removals run before the extras, so an extra header of the same name is added back.
    for (const QByteArray &name : script.removedHeaders())
        removeHeader(name);
    for (const auto &header : script.extraHeaders())
        setHeader(header.first, header.second);
    if (script.closeAfterBytes() >= 0) {
        m_sendLimit = script.closeAfterBytes();
        m_forceClose = true;
    }
    // A stall limit set here replaces any close limit in m_sendLimit, and the Stall ending makes
    // finish() keep the connection open.
    if (script.stallAfterBytes() >= 0) {
        m_sendLimit = script.stallAfterBytes();
        m_ending = Ending::Stall;
    }
    m_bytesPerSecond = script.bytesPerSecond();
}

void TestHttpAnswer::finish(bool keepAliveWanted)
{
    // A stalling answer keeps its ending and gets no Connection header.
    if (m_ending == Ending::Stall)
        return;
    bool close = m_forceClose || !keepAliveWanted;
    if (statusHasBody() && !m_headOnly) {
        // Without a true Content-Length only the end of the connection ends the body.
        const QByteArray length = header("Content-Length");
        // E.g. a 500-byte body with Content-Length: 1000, or with no Content-Length at all, forces
        // a close.
        if (length.isEmpty() || TestHttpFormat::parseDecimal(length) != bodyLength())
            close = true;
    }
    if (close) {
        m_ending = Ending::Close;
        setHeader("Connection", "close");
    }
}

QByteArray TestHttpAnswer::head() const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + ' '
        + TestHttpFormat::reasonPhrase(m_status) + "\r\n";
    for (const auto &header : m_headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    return head;
}

qint64 TestHttpAnswer::bodyLength() const
{
    // HEAD answers report 0 so only the head is written, while Content-Length keeps the real size.
    if (m_headOnly || !statusHasBody())
        return 0;
    return m_filePath.isEmpty() ? m_body.size() : m_fileLength;
}

qint64 TestHttpAnswer::bytesToSend() const
{
    const qint64 length = bodyLength();
    // E.g. a limit of 100 on a 1000-byte body sends 100 bytes; a limit beyond the body sends all
    // of it.
    return m_sendLimit >= 0 ? qMin(m_sendLimit, length) : length;
}

bool TestHttpAnswer::statusHasBody() const
{
    return m_status >= 200 && m_status != 204 && m_status != 304;
}
