// A resource TestHttpServer serves at a path, answered as a static file server does:
// validators, conditional requests and byte ranges.
#pragma once

#include "tests/support/testhttpanswer.h"
#include "tests/support/testhttprequest.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class TestHttpResource
{
public:
    // Tags the data with a content-hash ETag and takes the current time as Last-Modified.
    static TestHttpResource fromData(const QByteArray &data);
    static TestHttpResource fromFile(const QString &filePath);

    QByteArray eTag() const { return m_eTag; }
    // Stored as given and compared raw by If-Range. An empty tag drops the ETag header, and
    // If-None-Match then never matches.
    void setETag(const QByteArray &eTag) { m_eTag = eTag; }
    QDateTime lastModified() const { return m_lastModified; }
    // Cut to whole seconds. An invalid time drops Last-Modified and disables If-Modified-Since.
    void setLastModified(const QDateTime &time);
    void setAcceptRanges(bool accept) { m_acceptRanges = accept; }

    TestHttpAnswer answer(const TestHttpRequest &request) const;

private:
    bool noneMatch(const QByteArray &ifNoneMatch) const;
    bool rangeStillValid(const QByteArray &ifRange) const;
    TestHttpAnswer body(int status, qint64 offset, qint64 length) const;

    QByteArray m_data;
    QString m_filePath;
    QByteArray m_eTag;
    QDateTime m_lastModified;
    // When false, Range and If-Range are ignored and no Accept-Ranges header is sent.
    bool m_acceptRanges = true;
};
