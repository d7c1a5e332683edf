// An answer of TestHttpServer ready to send: status, headers, where the body comes
// from, and how sending ends (keep the connection, close it, or stall).
#pragma once

#include "tests/support/testhttpresponse.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class TestHttpAnswer
{
public:
    enum class Ending { Complete, Close, Stall };

    // A fixed answer with Date, Content-Length (where the status has a body) and a
    // Content-Type for a non-empty body.
    static TestHttpAnswer fixed(int status, const QByteArray &body = QByteArray());
    // The body is a byte range of a file.
    static TestHttpAnswer fromFile(int status, const QString &filePath, qint64 offset, qint64 length);

    int status() const { return m_status; }
    bool isSilent() const { return m_silent; }

    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    void setHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(const QByteArray &name);

    // Applies a script's header edits and faults; headOnly for HEAD requests.
    void applyScript(const TestHttpResponse &script);
    void setHeadOnly(bool headOnly) { m_headOnly = headOnly; }
    void setSilent(bool silent) { m_silent = silent; }
    // Decides the ending and the Connection header; keepAliveWanted is false when the
    // request or the server configuration asks to close.
    void finish(bool keepAliveWanted);

    QByteArray head() const;
    QByteArray body() const { return m_body; }
    QString filePath() const { return m_filePath; }
    qint64 fileOffset() const { return m_fileOffset; }
    // Bytes of the whole body (0 for HEAD), and how many of them are sent.
    qint64 bodyLength() const;
    qint64 bytesToSend() const;
    Ending ending() const { return m_ending; }
    qint64 bytesPerSecond() const { return m_bytesPerSecond; }

private:
    bool statusHasBody() const;

    int m_status = 200;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    QString m_filePath;
    qint64 m_fileOffset = 0;
    qint64 m_fileLength = 0;
    bool m_headOnly = false;
    bool m_silent = false;
    qint64 m_sendLimit = -1;
    Ending m_ending = Ending::Complete;
    bool m_forceClose = false;
    qint64 m_bytesPerSecond = 0;
};
