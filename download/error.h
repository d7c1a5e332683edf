// The outcome of one download, as the download queue reports it with Done.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QNetworkReply>
#include <QPointer>
#include <QString>

namespace QtDownloader {

class Error
{
public:
    // Code 0, no message, no reply, no digest.
    Error();
    // An outcome without a reply: a local copy, a cancelled item, a failure before sending.
    Error(int code, const QString &message);
    // An outcome of a network transfer. The HTTP status and reason are taken from the
    // reply now, so that the outcome keeps them after the queue deleted the reply.
    Error(int code, const QString &message, QNetworkReply *reply, const QByteArray &data);

    // The failure test every user applies: a non-zero code, or a reply whose HTTP
    // status is 300 or more other than 304. A successful local copy has no reply and
    // code 0, and is no error.
    bool IsError() const;
    bool IsCanceled() const;
    // The reply's HTTP status, 0 without a reply.
    int HttpStatus() const;
    // The message, or "HTTP: <status> <reason>" for a reply without a network error.
    QString Text() const;

    // In QNetworkReply::NetworkError numbering.
    int Code() const { return m_code; }
    QString Message() const { return m_message; }
    // The finished reply while Done is delivered; null afterwards and without a reply.
    QNetworkReply *Reply() const { return m_reply.data(); }
    bool HasReply() const { return m_hasReply; }
    // The raw digest of the content when a hash type was asked for.
    QByteArray Data() const { return m_data; }

private:
    int m_code = 0;
    QString m_message;
    QPointer<QNetworkReply> m_reply;
    bool m_hasReply = false;
    int m_httpStatus = 0;
    QString m_reasonPhrase;
    QByteArray m_data;
};

// Registers DownloadID and Error under their names for queued signals. The download
// queue calls it; other users of these types in queued connections may call it too.
void registerDownloadMetaTypes();

} // namespace QtDownloader

Q_DECLARE_METATYPE(QtDownloader::Error)
