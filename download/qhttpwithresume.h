// One HTTP(S) GET at a time on a shared network access manager, into a file that
// survives interruptions and restarts, or into an in-memory buffer.
//
// A file download never writes its target T directly: the body goes to T + ".part",
// the answer's validators to T + ".st", and only a complete body becomes T by a
// rename. The next attempt resumes with a range request, revalidates a complete T,
// or starts afresh, as the stored state allows. Redirections are followed by hand
// (10 at most, never from HTTPS to HTTP); a request without data for the time-out
// (30 s) is aborted, and so is one that receives too little to ever finish (ProgressLimit). Start and completion are asynchronous: the completion always
// arrives through a queued signal, never inside Get or GetToDevice.
#pragma once

#include "download/contentdecoder.h"
#include "download/downloadtarget.h"
#include "download/progresslimit.h"
#include "download/transferstate.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QAuthenticator;
class QBuffer;
class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;
class QNetworkRequest;
class QSslError;

namespace QtDownloader {

class QHttpWithResume : public QObject
{
    Q_OBJECT

public:
    // Without a manager, the transfer makes and keeps its own.
    explicit QHttpWithResume(std::shared_ptr<QNetworkAccessManager> manager = nullptr,
                             QObject *parent = nullptr);
    // Aborts every running reply.
    ~QHttpWithResume() override;

    // Starts a file download into the target, whose held folder receives the file and
    // the files beside it; null when it failed before sending (the failure then arrives as
    // a completion with a negative id and no reply).
    QNetworkReply *Get(const QUrl &url, const DownloadTarget &target,
                       const ContentDecoderList &decoders, int hashType);
    // The same into the file at targetPath, a host path whose folder is taken as named.
    QNetworkReply *Get(const QUrl &url, const QString &targetPath,
                       const ContentDecoderList &decoders, int hashType);
    // Starts a download into buffer, which is emptied first.
    QNetworkReply *GetToDevice(const QUrl &url, const std::shared_ptr<QBuffer> &buffer,
                               const ContentDecoderList &decoders, int hashType);

    // Milliseconds without data after which the running requests are aborted.
    void SetTimeout(int milliseconds);
    // Bytes per second over the current 50 ms interval and since the request started.
    int IntervalRate() const;
    int AverageRate() const;
    // The reason of the last failure the transfer found itself.
    QString LastError() const;
    // Why the transfer aborted its last request itself (it made no real progress); empty
    // when nothing of the transfer's own ended it.
    QString AbortReason() const;

public slots:
    void SetInternetAccessBlocked(bool blocked);
    void abort();

signals:
    // Both figures include the bytes that were already in the part file.
    void ResumeDataReadProgress(qint64 done, qint64 total);
    // id is 42 for a reply that reached the network, -1, -2, ... for failures before
    // sending. Delivered only through DelayedResumeRequestFinished.
    void ResumeRequestFinished(int id, bool error, QNetworkReply *resp,
                               const QByteArray &hashValue);
    void DelayedResumeRequestFinished(int id, bool error, QNetworkReply *resp,
                                      const QByteArray &hashValue);
    void ProxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    void AuthenticationRequired(const QString &hostname, quint16 port,
                                QAuthenticator *authenticator);
    // A redirection or a retry replaced the reply; newOne is null when the new
    // request failed before sending.
    void QNetworkReplyChanged(QNetworkReply *oldOne, QNetworkReply *newOne);
    void abortDownloads();

private slots:
    void resetAverageCounter();
    void resetIntervalCounter();
    void httpResponseHeaderReceived(QNetworkReply *resp);
    void httpRequestFinished(QNetworkReply *response, bool error, QByteArray hashValue);
    void httpDataReadProgress(qint64 done, qint64 total);
    void httpRequestStarted(QNetworkReply *response);
    void onTimeout();
    void onProgressCheck();
    void onSslErrors(const QList<QSslError> &errors);
    void OnProxyAuthenticationRequired(const QNetworkProxy &proxy,
                                       QAuthenticator *authenticator);
    void OnAuthenticationRequired(QNetworkReply *response, QAuthenticator *authenticator);

private:
    QNetworkRequest buildRequest(const QUrl &url, const ContentDecoderList &decoders) const;
    QNetworkReply *send(const QNetworkRequest &request, const TransferState &state);
    QNetworkReply *failBeforeSending(const QString &reason);
    // finishing: the reply ended, so everything it holds is taken, waiting for the digest.
    void readBody(QNetworkReply *reply, bool finishing = false);
    void startInactivityTimer();
    // A new window of the progress limit, counted from what was received so far.
    void startProgressWindow();
    void onReplyFinished(QNetworkReply *reply);
    void acceptRedirection(QNetworkReply *reply, TransferState &state);
    QNetworkReply *repeatElsewhere(TransferState &state);
    bool completeFile(QNetworkReply *reply, const TransferState &state);
    void logStatistics(QNetworkReply *reply, bool error) const;

    QHash<QNetworkReply *, TransferState> m_replies;
    qint64 m_offset = 0;
    qint64 m_received = 0;
    qint64 m_intervalBytes = 0;
    qint64 m_intervalBase = 0;
    QElapsedTimer m_intervalClock;
    QElapsedTimer m_averageClock;
    QTimer m_intervalTimer;
    QTimer m_inactivityTimer;
    // Restarted by every batch of data; the inactivity timer checks it when it fires instead
    // of being restarted itself for every batch.
    QElapsedTimer m_sinceData;
    // Every start of the inactivity timer names this interval.
    int m_timeoutMs = 0;
    // Fires at the end of each window of the progress limit while a request runs; the
    // limit is fixed at construction (ProgressLimit::fromEnvironment).
    QTimer m_progressTimer;
    ProgressLimit m_progressLimit;
    qint64 m_progressBase = 0;
    QString m_abortReason;
    int m_redirectLimit = 10;
    QString m_lastError;
    int m_failureId = -1;
    std::shared_ptr<QNetworkAccessManager> m_manager;
    bool m_internetAccessBlocked = false;
};

} // namespace QtDownloader
