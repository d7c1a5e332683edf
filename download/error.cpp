/*
 * Keeps a download outcome: code, message, digest and, for network transfers, the reply's HTTP
 * status and reason copied at construction, which IsError and Text later read.
 */
#include "download/error.h"

#include "download/downloadid.h"

#include <QNetworkReply>

namespace QtDownloader {

Error::Error() = default;

Error::Error(int code, const QString &message)
    : m_code(code)
    , m_message(message)
{
}

Error::Error(int code, const QString &message, QNetworkReply *reply, const QByteArray &data)
    : m_code(code)
    , m_message(message)
    , m_reply(reply)
    , m_hasReply(reply != nullptr)
    , m_data(data)
{
    if (reply) {
        m_httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_reasonPhrase =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    }
}

bool Error::IsError() const
{
    if (m_code != QNetworkReply::NoError)
        return true;
    if (!m_hasReply)
        return false;
    // For example 200, 204 and 304 are no error, while 301, 404 and 500 are; a status of 0 counts
    // as below 300.
    return !(m_httpStatus == 304 || m_httpStatus < 300);
}

bool Error::IsCanceled() const
{
    return m_code == QNetworkReply::OperationCanceledError;
}

int Error::HttpStatus() const
{
    return m_httpStatus;
}

QString Error::Text() const
{
    // A network error's own message wins, so only a transfer with code 0 is described by its
    // status line.
    if (!m_hasReply || m_code != QNetworkReply::NoError)
        return m_message;
    return QStringLiteral("HTTP: %1 %2").arg(m_httpStatus).arg(m_reasonPhrase);
}

void registerDownloadMetaTypes()
{
    qRegisterMetaType<DownloadID>("QtDownloader::DownloadID");
    qRegisterMetaType<Error>("QtDownloader::Error");
}

} // namespace QtDownloader
