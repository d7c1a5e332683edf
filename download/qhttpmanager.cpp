/*
 * Runs downloads one at a time from a FIFO queue through a single shared resumable transfer.
 * enqueue numbers each request and emits DownloadNext over a queued connection, so OnDownloadNext
 * runs from the event loop and starts the head item only when none is busy. A file URL is copied
 * locally; any other URL goes to the transfer, whose finished signal lands in OnRequestFinished.
 * Every item ends in finishItem, which emits Done and then either starts the next item or emits
 * AllDone.
 */
#include "download/qhttpmanager.h"

#include "common/logtext.h"
#include "download/downloadfiles.h"
#include "download/proxyfactory.h"
#include "download/qhttpwithresume.h"
#include "platform/securefile.h"
#include "platform/securefolder.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

namespace QtDownloader {

namespace {

// User info is removed so that credentials embedded in a URL stay out of the log.
QString forLog(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

} // namespace

QHttpManager::QHttpManager(ProxyHandlerPtr proxyHandler,
                           std::shared_ptr<QNetworkAccessManager> manager)
    : m_manager(std::move(manager))
    , m_proxyHandler(std::move(proxyHandler))
{
    registerDownloadMetaTypes();

    if (!m_manager)
        m_manager = std::make_shared<QNetworkAccessManager>();
    if (m_proxyHandler)
        m_manager->setProxyFactory(new ProxyFactory(m_proxyHandler));
    m_transfer = std::make_shared<QHttpWithResume>(m_manager);

    connect(m_transfer.get(), &QHttpWithResume::QNetworkReplyChanged, this,
            &QHttpManager::OnQNetworkReplyChanged);
    // Queued, so Download returns its id before the item starts, and the emit in finishItem does
    // not recurse into the next item.
    connect(this, &QHttpManager::DownloadNext, this, &QHttpManager::OnDownloadNext,
            Qt::QueuedConnection);
    connect(this, &QHttpManager::HandleLocalFile, this, &QHttpManager::OnHandleLocalFile,
            Qt::QueuedConnection);
}

QHttpManager::~QHttpManager()
{
    // The transfer goes first: it aborts what still runs while the manager exists.
    m_transfer.reset();
    m_queue.clear();
    m_current = DownloadRequest();
    m_proxyHandler.reset();
    m_manager.reset();
}

DownloadID QHttpManager::Download(const QUrl &url, const QString &targetPath, int hashType)
{
    return Download(url, DownloadTarget::forPath(targetPath), hashType);
}

DownloadID QHttpManager::Download(const QUrl &url, const DownloadTarget &target, int hashType)
{
    qDebug().noquote() << "Queuing download: " + forLog(url);
    DownloadRequest request;
    request.url = url;
    request.target = target;
    request.hashType = hashType;
    return enqueue(request);
}

DownloadID QHttpManager::DownloadToDevice(const QUrl &url, const std::shared_ptr<QBuffer> &device,
                                          int hashType)
{
    DownloadRequest request;
    request.url = url;
    request.device = device;
    request.hashType = hashType;
    return enqueue(request);
}

DownloadID QHttpManager::enqueue(DownloadRequest request)
{
    // The URL goes through overrideUrl as a local copy and is written back, so the request carries
    // whatever that copy holds once the signal returns.
    QUrl url = request.url;
    emit overrideUrl(url);
    request.url = url;
    request.id = m_nextId++;
    request.transfer = m_transfer.get();
    m_queue.enqueue(request);
    emit DownloadNext();
    return request.id;
}

void QHttpManager::OnDownloadNext()
{
    // A DownloadNext that arrives while an item runs does nothing; finishItem emits it again when
    // that item ends.
    if (m_busy || m_queue.isEmpty())
        return;
    m_busy = true;
    m_current = m_queue.dequeue();

    qDebug().noquote() << "Starting download: " + forLog(m_current.url);
    emit Started(m_current.id);

    // Nothing to download into: the item fails and the queue goes on.
    if (!m_current.transfer || m_current.id == 0
        || (m_current.target.isNull() && !m_current.device)) {
        finishItem(Error(QNetworkReply::UnknownContentError,
                         tr("No target file or buffer for %1.").arg(forLog(m_current.url))));
        return;
    }

    // Deferred through another queued signal, so Done for a local copy comes in a later event-loop
    // turn than Started.
    if (m_current.url.scheme() == QLatin1String("file")) {
        emit HandleLocalFile();
        return;
    }

    QHttpWithResume *transfer = m_current.transfer;
    // The transfer is reused for every item: connect it once.
    connect(transfer, &QHttpWithResume::ProxyAuthenticationRequired, this,
            &QHttpManager::ProxyAuthenticationRequired, Qt::UniqueConnection);
    connect(transfer, &QHttpWithResume::AuthenticationRequired, this,
            &QHttpManager::AuthenticationRequired, Qt::UniqueConnection);
    connect(transfer, &QHttpWithResume::ResumeDataReadProgress, this,
            &QHttpManager::OnDataReadProgress, Qt::UniqueConnection);
    connect(transfer, &QHttpWithResume::ResumeRequestFinished, this,
            &QHttpManager::OnRequestFinished, Qt::UniqueConnection);
    // The timeout is applied on each start, so a changed m_timeout reaches the next item.
    transfer->SetTimeout(m_timeout);

    // The reply is kept so that OnRequestFinished can tell this item's completion from a stale
    // one.
    if (!m_current.target.isNull())
        m_current.reply = transfer->Get(m_current.url, m_current.target, m_decoders, m_current.hashType);
    else
        m_current.reply = transfer->GetToDevice(m_current.url, m_current.device, m_decoders,
                                                m_current.hashType);
}

void QHttpManager::OnHandleLocalFile()
{
    finishItem(copyLocalFile());
}

// Returns a default Error() on success and one with UnknownContentError on any failure.
Error QHttpManager::copyLocalFile() const
{
    const QString source = m_current.url.toLocalFile();
    // The source is a file the caller names, taken as named.
    const QFileInfo sourceInfo(source);
    Platform::SecureFolder sourceFolder;
    QString error;
    // A failure to open the source is only recorded here, so the same-file check below can still
    // run.
    const bool sourceOpened =
        sourceFolder.open(sourceInfo.absolutePath(), QString(), &error) == Platform::SecureFolder::Walk::Opened;
    QFile input;
    const bool readable =
        sourceOpened && Platform::SecureFile::openForReading(input, sourceFolder, sourceInfo.fileName(), &error);

    if (!m_current.target.isNull()) {
        const DownloadTarget &target = m_current.target;
        const Platform::SecureFolder *folder = target.folder();
        const Error unwritable(QNetworkReply::UnknownContentError,
                               tr("Unable to open %1 for writing.").arg(target.path()));
        if (!folder)
            return unwritable;
        // A file that already is the target needs no copy.
        const auto sourceIdentity = sourceOpened ? sourceFolder.identityOf(sourceInfo.fileName()) : std::nullopt;
        if (sourceIdentity && sourceIdentity == folder->identityOf(target.fileName()))
            return Error();
        if (!readable) {
            qWarning().noquote() << LogText::escaped(error);
            return unwritable;
        }
        // Written beside the target and renamed over it once complete, within the held folder.
        const QString partName = DownloadFiles::partPath(target.fileName());
        QFile output;
        if (!Platform::SecureFile::openForWriting(output, *folder, partName, Platform::SecureFile::WriteMode::Truncate,
                                                  &error)) {
            qWarning().noquote() << LogText::escaped(error);
            return unwritable;
        }
        QByteArray block;
        bool copied = true;
        // Copies in 1 MiB (1 << 20 = 1048576 byte) blocks and stops at the first short write or
        // empty read.
        while (copied && !(block = input.read(1 << 20)).isEmpty())
            copied = output.write(block) == block.size();
        // An empty read means either the end or a read error; input.error() tells them apart, and
        // flush must succeed too.
        copied = copied && input.error() == QFile::NoError && output.flush();
        output.close();
        // On any failure the part file is removed, so the target is never replaced by a partial
        // copy.
        if (!copied || !folder->moveEntry(partName, *folder, target.fileName(), &error)) {
            folder->removeEntry(partName, &error);
            return unwritable;
        }
        return Error();
    }

    if (!readable)
        return Error(QNetworkReply::UnknownContentError,
                     tr("Unable to open source file for reading."));
    // The buffer is emptied and reopened before the whole source is read into it at once; a short
    // write or a read error fails the item.
    QBuffer &buffer = *m_current.device;
    buffer.close();
    buffer.setData(QByteArray());
    buffer.open(QIODevice::ReadWrite);
    const QByteArray content = input.readAll();
    if (buffer.write(content) < content.size() || input.error() != QFile::NoError)
        return Error(QNetworkReply::UnknownContentError,
                     tr("Unable to open source file for reading."));
    return Error();
}

void QHttpManager::OnDataReadProgress(qint64 done, qint64 total)
{
    emit DataReadProgress(m_current.id, done, total, m_transfer->IntervalRate(),
                          m_transfer->AverageRate());
}

// A success for a reply other than the current one is dropped; an error ends the current item
// whichever reply it names.
void QHttpManager::OnRequestFinished(int, bool error, QNetworkReply *resp,
                                     const QByteArray &hashValue)
{
    // A completion that belongs to no running item ends nothing.
    if (!m_busy || (!error && resp != m_current.reply)) {
        if (resp)
            resp->deleteLater();
        return;
    }

    Error result;
    if (error && resp && resp->error() == QNetworkReply::OperationCanceledError
        && !m_transfer->AbortReason().isEmpty()) {
        // The transfer gave up on a request that made no real progress: a time-out with its
        // reason, not a cancel.
        result = Error(QNetworkReply::TimeoutError, m_transfer->AbortReason(), resp, hashValue);
    } else if (!error || (resp && resp->error() != QNetworkReply::NoError)) {
        // For a success, or an error the reply itself reports, the result carries the reply's code
        // and text; a success with no reply gives NoError.
        result = Error(resp ? resp->error() : QNetworkReply::NoError,
                       resp ? resp->errorString() : QString(), resp, hashValue);
    } else {
        // The transfer found the failure itself (before sending, an incomplete body,
        // a failed rename): its text, and a code that makes it a failure.
        result = Error(QNetworkReply::UnknownContentError, m_transfer->LastError(), resp,
                       hashValue);
    }

    // Only a successful download into a buffer, with a 2xx or 3xx status and a Content-Encoding
    // header, is decoded. The first decoder that accepts the encoding and decodes it replaces the
    // buffer's data; if none succeeds the raw body stays.
    if (!error && resp && m_current.device) {
        const int status = resp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray encoding = resp->rawHeader("Content-Encoding");
        if (status >= 200 && status < 400 && !encoding.isEmpty()) {
            for (const ContentDecoderPtr &decoder : qAsConst(m_decoders)) {
                if (!decoder || !decoder->Accepts(encoding))
                    continue;
                QByteArray decoded;
                if (decoder->Decode(QString::fromLatin1(encoding), m_current.device->data(),
                                    decoded)) {
                    m_current.device->setData(decoded);
                    break;
                }
            }
        }
    }

    finishItem(result);
    // Deleted only after finishItem, so Done receivers still get the reply handed over in the
    // Error.
    if (resp)
        resp->deleteLater();
}

void QHttpManager::finishItem(const Error &result)
{
    // m_busy and m_current are cleared before Done, so a receiver may queue or abort at once.
    const DownloadID id = m_current.id;
    m_busy = false;
    m_current = DownloadRequest();
    // A receiver of Done may abort the rest of the queue; the AllDone below then tells
    // that the queue ran dry, once.
    m_reportingDone = true;
    emit Done(id, result);
    m_reportingDone = false;
    // For example, a receiver of Done that calls Abort empties the queue without emitting AllDone
    // there, because m_reportingDone is set; this branch then emits it once.
    if (!m_queue.isEmpty())
        emit DownloadNext();
    else
        emit AllDone();
}

void QHttpManager::OnQNetworkReplyChanged(QNetworkReply *oldOne, QNetworkReply *newOne)
{
    // Follows the transfer when it swaps the reply it works on, so the reply match in
    // OnRequestFinished still holds.
    if (m_current.reply == oldOne)
        m_current.reply = newOne;
}

void QHttpManager::Abort()
{
    if (!m_queue.isEmpty()) {
        qDebug().noquote() << "Aborting downloads";
        // Copied and cleared first, so a Done receiver that queues a new download is not swept
        // into this loop.
        const QQueue<DownloadRequest> cancelled = m_queue;
        m_queue.clear();
        for (const DownloadRequest &request : cancelled) {
            // Each queued item still gets Started and then Done with OperationCanceledError, in
            // queue order.
            emit Started(request.id);
            emit Done(request.id,
                      Error(QNetworkReply::OperationCanceledError, tr("Canceled")));
        }
        // With nothing running no later Done would tell that the queue ran dry.
        if (!m_busy && !m_reportingDone)
            emit AllDone();
    }
    // The running item is aborted from the event loop through a zero-delay timer, not inside this
    // call.
    if (m_current.transfer)
        QTimer::singleShot(0, m_current.transfer, &QHttpWithResume::abort);
}

void QHttpManager::SetInternetAccessBlocked(bool block)
{
    m_internetAccessBlocked = block;
    emit InternetAccessBlocked(block);
}

} // namespace QtDownloader
