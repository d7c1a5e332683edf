// The download step of the installation page: queues the package (and, for an ".msi",
// its language transform) of every selected product that is not present, each followed by
// its ".md5sum.txt" sum file, reports the progress with a remaining-time estimate, and
// stops the whole queue at the first failed transfer.
#pragma once

#include "download/downloadid.h"
#include "download/downloadtarget.h"
#include "download/error.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class CBaseProduct;
class QAuthenticator;
class QNetworkProxy;
class QWidget;

namespace QtDownloader {
class QHttpManager;
}

class PackageDownloads : public QObject
{
    Q_OBJECT

public:
    enum class QueueResult { Nothing, Queued, FolderFailed };
    // The progress bar counts in units of this many bytes.
    static constexpr qint64 BytesPerUnit = 1000;

    // dialogParent parents the credential prompts.
    explicit PackageDownloads(QWidget *dialogParent, QObject *parent = nullptr);

    // At UI level none nothing modal may appear: a server or proxy that asks for
    // credentials then gets none, and the download fails.
    void setCredentialPromptsAllowed(bool allowed);
    ~PackageDownloads() override;

    // Queues what the selected products miss. FolderFailed: a download folder could not be
    // created; folderError() has the message, and nothing of the queue runs.
    QueueResult queueProducts(const QList<CBaseProduct *> &products);
    QString folderError() const { return m_folderError; }
    // The local files in queue order.
    QStringList downloadedFiles() const { return m_downloadedFiles; }
    // The same in the folders walked when they were queued, for removing them.
    QList<QtDownloader::DownloadTarget> downloadedTargets() const { return m_downloadedTargets; }

    // Removes everything this queue downloaded for each product one of failedFiles belongs
    // to (package, transform, their sum files and the transfer's state files): a bad copy
    // left in place would be taken as present by every later run. Files that came with the
    // payload stay.
    void discardDownloads(const QStringList &failedFiles);

    void setTotal(qint64 bytes) { m_iDownloadTotal = bytes; }
    qint64 total() const { return m_iDownloadTotal; }
    QtDownloader::QHttpManager *queue() const { return m_downloadQueue.get(); }
    void abort();

    // The status text for current of total bytes after elapsedMs; empty while no rate
    // can be estimated yet.
    static QString progressText(qint64 current, qint64 total, qint64 elapsedMs);

signals:
    void progress(int barValue, const QString &text);
    // The first failed transfer; the rest of the queue is cancelled.
    void failed(const QString &message, int httpStatus);
    // Every queued item has ended, and none failed.
    void allDone();
    void analyticsEvent(const QString &key, const QString &text, qint64 number);

private slots:
    void queueDone();
    void downloadStarted(QtDownloader::DownloadID id);
    void downloadDone(QtDownloader::DownloadID id, const QtDownloader::Error &error);
    void downloadProgress(QtDownloader::DownloadID id, qint64 done, qint64 total, int transferRate,
                          int averageTransferRate);
    void proxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    void authenticationRequired(const QString &hostName, quint16 port, QAuthenticator *authenticator);

private:
    struct DownloadRecord
    {
        QString url;
        QtDownloader::DownloadTarget target;
        quint32 startTick = 0;
    };

    // Queues address into the target, then address + ".md5sum.txt" into the target's name +
    // ".md5sum.txt" beside it.
    void queueWithSum(const QString &address, const QtDownloader::DownloadTarget &target, CBaseProduct *product);
    void queueOne(const QString &address, const QtDownloader::DownloadTarget &target, CBaseProduct *product);
    // Cancels the queue after a failure; the end of the cancelled queue is not reported.
    void stopQueue();

    QPointer<QWidget> m_dialogParent;
    bool m_credentialPromptsAllowed = true;
    std::unique_ptr<QtDownloader::QHttpManager> m_downloadQueue;
    QHash<QtDownloader::DownloadID, DownloadRecord> m_downloads;
    QHash<QtDownloader::DownloadID, QString> m_downloadProducts;
    QStringList m_downloadedFiles;
    QList<QtDownloader::DownloadTarget> m_downloadedTargets;
    QString m_folderError;
    qint64 m_iDownloadTotal = 0;
    qint64 m_iDownloadDone = 0;
    quint64 m_iFirstDownloadTick = 0;
    bool m_bDownloadFailed = false;
    bool m_bStopped = false;
};
