// The installer's download queue: URLs go into files or in-memory buffers, strictly
// one after another, through one resumable transfer; "file" URLs are copied locally.
//
//     QtDownloader::QHttpManager queue(QtDownloader::ProxyHandler::Create(5), nullptr);
//     connect(&queue, &QtDownloader::QHttpManager::Done, this, &Page::downloadDone);
//     const QtDownloader::DownloadID id = queue.Download(url, targetPath, 0);
//
// Every item gets Started and then exactly one Done; AllDone follows the Done that
// leaves the queue empty. Items start from the event loop, never inside Download.
#pragma once

#include "download/contentdecoder.h"
#include "download/downloadid.h"
#include "download/downloadrequest.h"
#include "download/downloadtarget.h"
#include "download/error.h"
#include "download/proxyhandler.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QUrl>

#include <memory>

class QAuthenticator;
class QBuffer;
class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;

namespace QtDownloader {

class QHttpWithResume;

class QHttpManager : public QObject
{
    Q_OBJECT

public:
    // Without a manager the queue makes its own. With a proxy handler, a ProxyFactory
    // on it is installed on the manager.
    QHttpManager(ProxyHandlerPtr proxyHandler, std::shared_ptr<QNetworkAccessManager> manager);
    ~QHttpManager() override;

    // Queues a download into the target, in the folder it holds; hashType as
    // QHttpWithResume takes it.
    DownloadID Download(const QUrl &url, const DownloadTarget &target, int hashType);
    // The same into the file at targetPath, a host path whose folder is taken as named now.
    DownloadID Download(const QUrl &url, const QString &targetPath, int hashType);
    // Queues a download into the buffer.
    DownloadID DownloadToDevice(const QUrl &url, const std::shared_ptr<QBuffer> &device,
                                int hashType);

    // The proxy source given at construction, for the credential prompts.
    ProxyHandlerPtr proxyHandler() const { return m_proxyHandler; }

public slots:
    // Cancels every queued item and aborts the running one.
    void Abort();
    void SetInternetAccessBlocked(bool block);
    void OnQNetworkReplyChanged(QNetworkReply *oldOne, QNetworkReply *newOne);

signals:
    void Started(QtDownloader::DownloadID id);
    void Done(QtDownloader::DownloadID id, const QtDownloader::Error &error);
    void AllDone();
    // Bytes as the transfer counts them; rates in bytes per second.
    void DataReadProgress(QtDownloader::DownloadID id, qint64 done, qint64 total,
                          int transferRate, int averageTransferRate);
    // Answered synchronously: the receiver fills the authenticator before returning.
    void ProxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    void AuthenticationRequired(const QString &hostname, quint16 port,
                                QAuthenticator *authenticator);
    void DownloadNext();
    void HandleLocalFile();
    void InternetAccessBlocked(bool blocked);
    // Emitted while an item is queued; a directly connected receiver may rewrite url.
    void overrideUrl(QUrl &url);

private slots:
    void OnDownloadNext();
    void OnHandleLocalFile();
    void OnDataReadProgress(qint64 done, qint64 total);
    void OnRequestFinished(int id, bool error, QNetworkReply *resp, const QByteArray &hashValue);

private:
    DownloadID enqueue(DownloadRequest request);
    Error copyLocalFile() const;
    void finishItem(const Error &result);

    std::shared_ptr<QNetworkAccessManager> m_manager;
    ProxyHandlerPtr m_proxyHandler;
    std::shared_ptr<QHttpWithResume> m_transfer;
    bool m_internetAccessBlocked = false;
    DownloadID m_nextId = 1;
    QQueue<DownloadRequest> m_queue;
    DownloadRequest m_current;
    bool m_busy = false;
    // Done of the finished item is being delivered.
    bool m_reportingDone = false;
    // Milliseconds without data after which a download fails with a time-out.
    int m_timeout = 30000;
    ContentDecoderList m_decoders;
};

} // namespace QtDownloader
