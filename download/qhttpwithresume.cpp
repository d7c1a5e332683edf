/*
 * Downloads one URL per request into a part file beside a target or into a buffer, resuming file
 * downloads from what earlier attempts left. Get and GetToDevice build a TransferState, which send
 * stores in m_replies under the new reply. The reply's header, data and finish signals then run
 * httpResponseHeaderReceived, readBody and onReplyFinished on that state. The header decides
 * whether the body is written, appended, skipped or followed elsewhere. httpRequestFinished then
 * either repeats the request at a new URL through repeatElsewhere, or finishes the file and
 * reports through the queued completion signal. Byte counters, rate clocks and the inactivity and
 * progress timers are members shared by all requests and restarted by each new one.
 */
#include "download/qhttpwithresume.h"

#include "download/bodysink.h"
#include "download/downloadfiles.h"
#include "download/hashtype.h"
#include "download/resumerules.h"
#include "common/logtext.h"
#include "platform/securefile.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>

#include <algorithm>
#include <limits>

namespace QtDownloader {

namespace {

// Used for the inactivity time-out until SetTimeout changes it.
constexpr int DefaultTimeoutMs = 30000;
constexpr int IntervalMs = 50;
// Completion id of every reply that reached the network; failures before sending count down from
// -1 instead, so the two can be told apart.
constexpr int FinishedId = 42;
// What the network layer may hold unread per reply; it stops reading the socket
// beyond that, so memory stays flat however large the download.
constexpr qint64 ReadBufferSize = 1024 * 1024;

const char *const UserAgent = "Mozilla/5.0 (quorvex_QNetworkAccessManager, like Gecko)";

using ResumeRules::StoredState;

// The files beside a download's target, in its held folder. The part file is opened by
// descriptor and knows no name of its own.
QString partNameOf(const DownloadTarget &target)
{
    return DownloadFiles::partPath(target.fileName());
}

QString stateNameOf(const DownloadTarget &target)
{
    return DownloadFiles::statePath(target.fileName());
}

// The full path of the part file, used only in messages; the file itself is reached through the
// held folder by name, as partNameOf gives it.
QString partPathOf(const DownloadTarget &target)
{
    return DownloadFiles::partPath(target.path());
}

// Returns a default StoredState when there is no folder, no state file or a damaged one, so the
// caller treats all three alike as no validators and starts afresh.
StoredState readStateFile(const DownloadTarget &target)
{
    StoredState state;
    const Platform::SecureFolder *folder = target.folder();
    if (!folder)
        return state;
    const QString name = stateNameOf(target);
    // The entry kind and the size checked below both come from this one lookup of the name.
    const Platform::SecureFolder::Details details = folder->details(name);
    if (details.entry == Platform::SecureFolder::Entry::Missing)
        return state;
    // A FIFO would block the reader; a link or an oversized file is damaged. A damaged
    // state starts the download afresh.
    QByteArray contents;
    QString error;
    if (details.entry != Platform::SecureFolder::Entry::File || details.size > ResumeRules::MaxStateFileSize
        || !folder->readFile(name, &contents, &error)) {
        qWarning().noquote() << QStringLiteral("The download state file %1 is damaged; the download starts afresh.")
                                    .arg(LogText::escaped(QDir::toNativeSeparators(DownloadFiles::statePath(target.path()))));
        return state;
    }
    // The cut keeps parsing within MaxStateFileSize whatever readFile returned.
    return ResumeRules::parseState(contents.left(ResumeRules::MaxStateFileSize));
}

// Removes the entry `name` of the target's folder when anything stands there (a link goes
// itself, never what it points to).
void removeBeside(const DownloadTarget &target, const QString &name)
{
    const Platform::SecureFolder *folder = target.folder();
    QString error;
    // Checking for Missing first keeps an absent file from logging a removal error; a failed
    // removal is only logged, and callers carry on.
    if (folder && folder->entry(name) != Platform::SecureFolder::Entry::Missing && !folder->removeEntry(name, &error))
        qWarning().noquote() << LogText::escaped(error);
}

// The size of the complete target, -1 when no plain file stands at its name.
qint64 targetSize(const DownloadTarget &target)
{
    return target.folder() ? target.folder()->details(target.fileName()).size : -1;
}

bool targetExists(const DownloadTarget &target)
{
    return target.folder()
           && target.folder()->entry(target.fileName()) == Platform::SecureFolder::Entry::File;
}

QString withoutPassword(const QUrl &url)
{
    // Comparing URLs in this form lets a changed password keep a stored resumable state, while any
    // other change of the URL discards it.
    return url.toString(QUrl::RemovePassword | QUrl::FullyEncoded);
}

// Form of a URL for the log: never user information, never the query.
QString forLog(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

qint64 announcedLength(QNetworkReply *reply)
{
    return ResumeRules::contentLength(reply->rawHeader("Content-Length"));
}

// Rate from a byte count and the clock started with it; an invalid clock or zero elapsed time
// counts as 1 ms, so there is no division by zero. For example 200000 bytes over 100 ms gives 2000
// * 1000 = 2000000; the result is capped at the largest int.
int bytesPerSecond(qint64 bytes, const QElapsedTimer &clock)
{
    const qint64 elapsed = clock.isValid() ? std::max<qint64>(clock.elapsed(), 1) : 1;
    const qint64 rate = bytes / elapsed * 1000;
    return static_cast<int>(std::min<qint64>(rate, std::numeric_limits<int>::max()));
}

} // namespace

QHttpWithResume::QHttpWithResume(std::shared_ptr<QNetworkAccessManager> manager,
                                 QObject *parent)
    : QObject(parent)
    , m_manager(std::move(manager))
{
    if (!m_manager)
        m_manager = std::make_shared<QNetworkAccessManager>();

    m_inactivityTimer.setSingleShot(true);
    m_timeoutMs = DefaultTimeoutMs;
    m_progressLimit = ProgressLimit::fromEnvironment();
    m_progressTimer.setSingleShot(true);
    m_intervalTimer.setInterval(IntervalMs);

    // Every completion goes through this queued connection, so ResumeRequestFinished never runs
    // inside Get, GetToDevice or a reply's own signal.
    connect(this, &QHttpWithResume::DelayedResumeRequestFinished, this,
            &QHttpWithResume::ResumeRequestFinished, Qt::QueuedConnection);
    connect(&m_intervalTimer, &QTimer::timeout, this, &QHttpWithResume::resetIntervalCounter);
    connect(&m_inactivityTimer, &QTimer::timeout, this, &QHttpWithResume::onTimeout);
    connect(&m_progressTimer, &QTimer::timeout, this, &QHttpWithResume::onProgressCheck);
    // Authentication is asked through the manager, not per reply, and forwarded with the timers
    // paused.
    connect(m_manager.get(), &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &QHttpWithResume::OnProxyAuthenticationRequired);
    connect(m_manager.get(), &QNetworkAccessManager::authenticationRequired, this,
            &QHttpWithResume::OnAuthenticationRequired);
}

QHttpWithResume::~QHttpWithResume()
{
    // The aborted replies must not call back into a half-destroyed transfer.
    const QList<QNetworkReply *> replies = m_replies.keys();
    for (QNetworkReply *reply : replies)
        disconnect(reply, nullptr, this, nullptr);
    // abortDownloads reaches every reply through the connection made in send.
    emit abortDownloads();
    for (QNetworkReply *reply : replies)
        reply->deleteLater();
    // What was received is kept in the part file for the next attempt.
    for (const TransferState &state : qAsConst(m_replies)) {
        // Only states that wrote body data are flushed; a file request still waiting for its
        // header has written nothing.
        if (state.writesBody)
            state.sink->flush();
    }
}

QNetworkReply *QHttpWithResume::Get(const QUrl &url, const QString &targetPath,
                                    const ContentDecoderList &decoders, int hashType)
{
    return Get(url, DownloadTarget::forPath(targetPath), decoders, hashType);
}

QNetworkReply *QHttpWithResume::Get(const QUrl &url, const DownloadTarget &target,
                                    const ContentDecoderList &decoders, int hashType)
{
    // Each request starts without an earlier error or abort reason, so LastError and AbortReason
    // describe only this one.
    m_lastError.clear();
    m_abortReason.clear();
    if (m_internetAccessBlocked)
        return failBeforeSending(tr("Internet access is disabled by the system administrator."));

    // Missing validators, or validators stored for another URL, mean nothing on disk can be taken
    // as this file: state, target and part all go.
    const StoredState stored = readStateFile(target);
    if ((stored.eTag.isEmpty() && stored.lastModified.isEmpty())
        || withoutPassword(QUrl(stored.url)) != withoutPassword(url)) {
        removeBeside(target, stateNameOf(target));
        removeBeside(target, target.fileName());
        removeBeside(target, partNameOf(target));
    }
    // A target whose size differs from the size recorded with the validators is not the complete
    // earlier copy, so it goes and only the part may be resumed.
    if (targetSize(target) != stored.size)
        removeBeside(target, target.fileName());
    // A target and a part side by side leave unclear which one is current, so both go and the
    // download starts afresh.
    if (targetExists(target) && target.folder()->entry(partNameOf(target)) != Platform::SecureFolder::Entry::Missing) {
        removeBeside(target, target.fileName());
        removeBeside(target, partNameOf(target));
    }

    // Unbuffered: the body sink writes whole blocks, and a failed write (a full disk) shows
    // at the block that failed.
    auto partFile = std::make_shared<QFile>();
    QString openError;
    // WriteMode::Keep keeps what the part file already holds, so its size below is where a resumed
    // body continues.
    if (!target.folder()
        || !Platform::SecureFile::openForWriting(*partFile, *target.folder(), partNameOf(target),
                                                 Platform::SecureFile::WriteMode::Keep, &openError)) {
        if (!openError.isEmpty())
            qWarning().noquote() << LogText::escaped(openError);
        return failBeforeSending(tr("Unable to open %1 for writing.").arg(partPathOf(target)));
    }

    QNetworkRequest request = buildRequest(url, decoders);
    // The conditional and range headers depend on the stored validators, on whether a complete
    // target exists and on how many bytes the part file holds.
    const ResumeRules::HeaderList conditions =
        ResumeRules::requestHeaders(stored, targetExists(target), partFile->size());
    for (const auto &header : conditions)
        request.setRawHeader(header.first, header.second);

    // writesBody stays false here: until the header shows the answer is the file, no byte of the
    // body touches the part file.
    TransferState state;
    state.output = partFile;
    state.partFile = partFile;
    state.target = target;
    state.url = url;
    state.decoders = decoders;
    state.hashType = hashType;
    state.sink = std::make_shared<BodySink>(state.output, hashType);
    return send(request, state);
}

QNetworkReply *QHttpWithResume::GetToDevice(const QUrl &url,
                                            const std::shared_ptr<QBuffer> &buffer,
                                            const ContentDecoderList &decoders, int hashType)
{
    m_lastError.clear();
    m_abortReason.clear();
    if (m_internetAccessBlocked)
        return failBeforeSending(tr("Internet access is disabled by the system administrator."));

    // The buffer is reset before sending, so a repeated request never appends to an earlier
    // answer.
    buffer->close();
    buffer->setData(QByteArray());
    buffer->open(QIODevice::ReadWrite);

    const QNetworkRequest request = buildRequest(url, decoders);
    qDebug().noquote() << "Downloading to memory:" << forLog(url);

    TransferState state;
    state.output = buffer;
    state.buffer = buffer;
    state.url = url;
    // Nothing is resumed into a buffer, so its body is written from the first byte without waiting
    // for the header's verdict.
    state.writesBody = true;
    state.decoders = decoders;
    state.hashType = hashType;
    state.sink = std::make_shared<BodySink>(state.output, hashType);
    return send(request, state);
}

void QHttpWithResume::SetTimeout(int milliseconds)
{
    m_timeoutMs = milliseconds;
}

void QHttpWithResume::startInactivityTimer()
{
    // m_sinceData restarts with the timer, so onTimeout measures quiet time from this start.
    m_sinceData.start();
    m_inactivityTimer.start(m_timeoutMs);
}

void QHttpWithResume::startProgressWindow()
{
    // The window counts bytes from here; onProgressCheck compares m_received against this base
    // when the timer fires.
    m_progressBase = m_received;
    m_progressTimer.start(m_progressLimit.windowMs);
}

QString QHttpWithResume::AbortReason() const
{
    return m_abortReason;
}

int QHttpWithResume::IntervalRate() const
{
    return bytesPerSecond(m_intervalBytes, m_intervalClock);
}

int QHttpWithResume::AverageRate() const
{
    return bytesPerSecond(m_received, m_averageClock);
}

QString QHttpWithResume::LastError() const
{
    return m_lastError;
}

void QHttpWithResume::SetInternetAccessBlocked(bool blocked)
{
    m_internetAccessBlocked = blocked;
}

void QHttpWithResume::abort()
{
    emit abortDownloads();
}

void QHttpWithResume::resetAverageCounter()
{
    // m_received counts only the current request's bytes; completeFile compares it with that
    // answer's Content-Length.
    m_averageClock.restart();
    m_received = 0;
}

void QHttpWithResume::resetIntervalCounter()
{
    // Runs every IntervalMs once an answer has begun; m_intervalBase marks where the interval
    // began, so httpDataReadProgress counts only the bytes since.
    m_intervalClock.restart();
    m_intervalBytes = 0;
    m_intervalBase = m_received;
}

QNetworkRequest QHttpWithResume::buildRequest(const QUrl &url,
                                              const ContentDecoderList &decoders) const
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "*/*");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(UserAgent));
    // Redirections are followed here, by hand, under our own rules.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Without an explicit value the network layer asks for gzip and inflates the body,
    // which breaks byte ranges and the length check against Content-Length.
    QByteArray encoding("identity");
    // Each decoder's encodings overwrite the value in turn, so the last name of the last non-null
    // decoder is sent: decoders offering gzip and then br send br, and with no decoders identity
    // stays.
    for (const ContentDecoderPtr &decoder : decoders) {
        if (!decoder)
            continue;
        const QStringList names = decoder->Encodings();
        for (const QString &name : names)
            encoding = name.toLatin1();
    }
    request.setRawHeader("Accept-Encoding", encoding);
    return request;
}

QNetworkReply *QHttpWithResume::send(const QNetworkRequest &request, const TransferState &state)
{
    QNetworkReply *reply = m_manager->get(request);
    reply->setReadBufferSize(ReadBufferSize);

    // One emit of abortDownloads aborts every reply sent through this transfer.
    connect(this, &QHttpWithResume::abortDownloads, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::metaDataChanged, this,
            [this, reply] { httpResponseHeaderReceived(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readBody(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReplyFinished(reply); });
    connect(reply, &QNetworkReply::sslErrors, this, &QHttpWithResume::onSslErrors);
    // The digest worker frees a block on its own thread; the rest of the body is read here.
    const QPointer<QNetworkReply> guarded(reply);
    // The sink calls this when a block is free again; the call is moved to this object's thread,
    // and the guard drops it when the reply was deleted meanwhile.
    state.sink->setResumeHandler([this, guarded] {
        QMetaObject::invokeMethod(
            this, [this, guarded] {
                if (guarded)
                    readBody(guarded);
            },
            Qt::QueuedConnection);
    });

    // The state must be in m_replies before any reply signal runs, because readBody and the header
    // handler ignore replies they cannot find.
    m_replies.insert(reply, state);
    httpRequestStarted(reply);
    return reply;
}

QNetworkReply *QHttpWithResume::failBeforeSending(const QString &reason)
{
    m_lastError = reason;
    // Ids count down, -1 then -2, so each early failure has its own id; the reply is null and the
    // completion still arrives queued.
    const int id = m_failureId--;
    emit DelayedResumeRequestFinished(id, true, nullptr, QByteArray());
    return nullptr;
}

void QHttpWithResume::httpRequestStarted(QNetworkReply *response)
{
    qDebug().noquote() << "HttpRequestStarted for id:" << response
                       << forLog(response->url());
    startInactivityTimer();
    resetAverageCounter();
    resetIntervalCounter();
    startProgressWindow();
}

void QHttpWithResume::httpResponseHeaderReceived(QNetworkReply *resp)
{
    // The rate interval starts only once an answer begins; m_offset goes back to 0 so an answer
    // that does not continue the part reports progress from zero.
    m_intervalTimer.start(IntervalMs);
    m_offset = 0;

    if (resp->operation() != QNetworkAccessManager::GetOperation)
        return;
    const auto it = m_replies.find(resp);
    if (it == m_replies.end())
        return;
    TransferState &state = it.value();

    const int status = resp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const ResumeRules::Answer answer = ResumeRules::classify(status);
    if (answer == ResumeRules::Answer::Whole) {
        // The whole body follows: start the part file over and keep its validators.
        if (state.partFile) {
            removeBeside(state.target, state.target.fileName());
            // Without Content-Length no state is written, so the next attempt finds no validators
            // and starts afresh instead of resuming.
            if (resp->hasRawHeader("Content-Length")) {
                QFile stateFile;
                QString openError;
                if (!Platform::SecureFile::openForWriting(stateFile, *state.target.folder(), stateNameOf(state.target),
                                                          Platform::SecureFile::WriteMode::Truncate, &openError)) {
                    qWarning().noquote() << LogText::escaped(openError);
                } else {
                    // The state file holds the validators and the URL without its password, as
                    // readStateFile reads them back on the next attempt.
                    stateFile.write(ResumeRules::stateText(resp->rawHeader("ETag"), withoutPassword(state.url),
                                                           resp->rawHeader("Content-Length"),
                                                           resp->rawHeader("Last-Modified")));
                }
            }
            // Bytes from an earlier attempt are dropped, since the whole body follows from offset
            // 0.
            state.partFile->resize(0);
            state.partFile->seek(0);
        }
        state.writesBody = true;
    } else if (answer == ResumeRules::Answer::Part) {
        if (!state.output->isSequential()) {
            // A part of 400 bytes is continued only by a range that continuesPart accepts for size
            // 400; otherwise the flag is set and writesBody stays false, so the body is skipped
            // and completeFile drops part and state.
            if (!ResumeRules::continuesPart(resp->rawHeader("Content-Range"), state.output->size())) {
                qDebug().noquote() << "Range does not continue the part file:" << resp->rawHeader("Content-Range")
                                   << "after" << state.output->size() << "bytes";
                state.rangeMismatch = true;
                return;
            }
            // The earlier bytes count into progress, and into the digest so the hash covers the
            // whole file: a part of 400 with 600 arriving reports up to 1000.
            m_offset = state.output->size();
            if (state.sink->hasDigest())
                state.sink->addToDigest(*state.output);
            state.output->seek(state.output->size());
        }
        state.writesBody = true;
    } else if (answer == ResumeRules::Answer::Redirection) {
        // A redirection's body is not the file: the digest starts over and the body is skipped, as
        // writesBody stays false.
        state.sink->resetDigest();
        acceptRedirection(resp, state);
    } else if (answer == ResumeRules::Answer::NotModified) {
        // A not-modified answer brings no body, so the hash is computed from the existing complete
        // target instead.
        state.notModified = true;
        if (state.sink->hasDigest()) {
            state.sink->resetDigest();
            QFile target;
            QString openError;
            if (state.target.folder()
                && Platform::SecureFile::openForReading(target, *state.target.folder(), state.target.fileName(),
                                                        &openError))
                state.sink->addToDigest(target);
        }
    } else if (answer == ResumeRules::Answer::RangeNotSatisfiable) {
        state.sink->resetDigest();
        // Only the first unsatisfiable range is retried, by repeating the same URL;
        // rangeRetryCount is carried to the next request, so a second refusal is not followed and
        // completeFile reports that no file was received.
        if (state.rangeRetryCount == 0) {
            state.rangeRetryCount = 1;
            state.redirectTarget = state.url.toString(QUrl::FullyEncoded);
        }
    }
}

void QHttpWithResume::acceptRedirection(QNetworkReply *reply, TransferState &state)
{
    // A redirection without a target is not followed; the answer then completes without body and
    // fails in completeFile.
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (location.isEmpty())
        return;
    // redirectionTarget returns an empty URL for a redirection it refuses; the resolved location
    // is only logged.
    const QUrl target = ResumeRules::redirectionTarget(state.url, location);
    if (target.isEmpty()) {
        qDebug().noquote() << "Refusing redirection from" << forLog(state.url) << "to"
                           << forLog(state.url.resolved(location));
        return;
    }

    const QString text = target.toString(QUrl::FullyEncoded);
    // visited holds every URL followed in this chain, carried from request to request, so a loop
    // or more than m_redirectLimit hops leaves redirectTarget empty and the answer ends
    // unfollowed.
    if (!text.isEmpty() && !state.visited.contains(text)
        && state.visited.size() < m_redirectLimit) {
        state.visited.append(text);
        state.redirectTarget = text;
    }
}

// Runs on readyRead, from the sink's resume handler, and once with finishing from onReplyFinished.
void QHttpWithResume::readBody(QNetworkReply *reply, bool finishing)
{
    const auto it = m_replies.find(reply);
    if (it == m_replies.end())
        return;
    TransferState &state = it.value();

    // One progress report for what this call took, not one per block.
    qint64 taken = 0;
    if (state.writesBody) {
        const bool failedBefore = state.sink->failed();
        // take returns how many bytes it took this time; whatever is left waits for the next call.
        taken = state.sink->take(*reply, finishing);
        if (finishing)
            state.sink->flush();
        // Only the sink's first failure sets the message, so a later read does not overwrite it; a
        // part file names its path, a buffer gives its own error text.
        if (state.sink->failed() && !failedBefore) {
            m_lastError = state.partFile ? tr("Unable to write to %1.").arg(partPathOf(state.target))
                                         : state.output->errorString();
        }
    } else if (reply->bytesAvailable() > 0) {
        // An answer that is not the file: its body is counted and dropped.
        taken = reply->skip(reply->bytesAvailable());
    }
    // With m_received at 300 and 200 taken, 500 is reported as done.
    if (taken > 0)
        httpDataReadProgress(m_received + taken, announcedLength(reply));
}

void QHttpWithResume::httpDataReadProgress(qint64 done, qint64 total)
{
    m_sinceData.start();
    // Bytes since the interval began: with base 1000 and done 1500, the interval holds 500.
    m_intervalBytes = done - m_intervalBase;
    m_received = done;
    // The offset adds the bytes already in the part: offset 400, done 100, total 600 reports 500
    // of 1000; a negative total stays -1.
    emit ResumeDataReadProgress(done + m_offset, total < 0 ? -1 : total + m_offset);
}

void QHttpWithResume::onReplyFinished(QNetworkReply *reply)
{
    // Whatever the network layer still holds belongs to the body.
    readBody(reply, true);

    QByteArray hashValue;
    const auto it = m_replies.find(reply);
    // The digest is read after the final read, so it covers every byte the sink received.
    if (it != m_replies.end() && it->sink->hasDigest()) {
        hashValue = it->sink->digest();
        qDebug().noquote() << "Hash algorithm" << hashTypeName(it->hashType) << "value:"
                           << QString::fromLatin1(hashValue.toHex());
    } else {
        qDebug().noquote() << "No hash algorithm asked for, no hash generated.";
    }
    httpRequestFinished(reply, reply->error() != QNetworkReply::NoError, hashValue);
}

void QHttpWithResume::httpRequestFinished(QNetworkReply *response, bool error,
                                          QByteArray hashValue)
{
    m_inactivityTimer.stop();
    m_progressTimer.stop();

    const auto it = m_replies.find(response);
    // A reply not in m_replies still gets its completion, with the network id.
    if (it == m_replies.end()) {
        emit DelayedResumeRequestFinished(FinishedId, error, response, hashValue);
        return;
    }
    // Copied, because the entry may be erased before the state is used.
    TransferState state = it.value();

    logStatistics(response, error);
    if (state.partFile)
        state.partFile->close();
    if (state.buffer)
        state.buffer->close();

    // An aborted answer (Abort, time-out) is never followed further.
    if (response->error() != QNetworkReply::OperationCanceledError
        && !state.redirectTarget.isEmpty()) {
        // The old entry goes before repeatElsewhere inserts the new reply's state; listeners learn
        // of the swap before the old reply is deleted.
        m_replies.erase(it);
        QNetworkReply *next = repeatElsewhere(state);
        emit QNetworkReplyChanged(response, next);
        response->deleteLater();
        return;
    }

    m_intervalTimer.stop();
    // A reply aborted by the timers reads only as cancelled; the abort reason replaces that as the
    // message.
    if (error && !m_abortReason.isEmpty())
        m_lastError = m_abortReason;
    // A write failure turns a clean network answer into an error; only a file without error goes
    // through completeFile.
    if (!error && state.sink->failed())
        error = true;
    else if (!error && state.partFile)
        error = !completeFile(response, state);

    // Emitted before removal; the queued connection delivers it after this method returns.
    emit DelayedResumeRequestFinished(FinishedId, error, response, hashValue);
    m_replies.remove(response);
}

QNetworkReply *QHttpWithResume::repeatElsewhere(TransferState &state)
{
    // The next request gets a sink and digest of its own.
    const QUrl target = QUrl::fromEncoded(state.redirectTarget.toUtf8());

    QNetworkReply *next = nullptr;
    if (state.buffer) {
        state.buffer->close();
        state.buffer->setData(QByteArray());
        state.buffer->open(QIODevice::WriteOnly);
        next = GetToDevice(target, state.buffer, state.decoders, state.hashType);
    } else {
        // The part and its state go, so Get finds no validators and also removes any target: a
        // redirected or retried file download starts from nothing.
        state.partFile->close();
        removeBeside(state.target, stateNameOf(state.target));
        removeBeside(state.target, partNameOf(state.target));
        next = Get(target, state.target, state.decoders, state.hashType);
    }
    // Null when the new request failed before sending; its completion then arrives with a negative
    // id.
    if (next) {
        // The redirect chain and the range retry count carry over, so both limits hold across the
        // whole chain.
        TransferState &nextState = m_replies[next];
        nextState.visited = state.visited;
        nextState.rangeRetryCount = state.rangeRetryCount;
    }
    return next;
}

bool QHttpWithResume::completeFile(QNetworkReply *reply, const TransferState &state)
{
    if (state.notModified) {
        // Only a complete earlier copy can be "not modified"; the part file stays.
        if (!targetExists(state.target)) {
            m_lastError = tr("The server reported %1 as unchanged, but there is no earlier copy of it.")
                              .arg(state.target.path());
            return false;
        }
        state.partFile->close();
        removeBeside(state.target, partNameOf(state.target));
        return true;
    }
    if (state.rangeMismatch) {
        // The next attempt starts from the beginning instead of asking for the same range.
        state.partFile->close();
        removeBeside(state.target, partNameOf(state.target));
        removeBeside(state.target, stateNameOf(state.target));
        m_lastError = tr("The server sent a part of %1 that does not continue the partial download.")
                          .arg(forLog(reply->url()));
        return false;
    }
    // An answer that brought no body of the file (a redirection not followed, an answer
    // without an HTTP status) leaves the part file and its state for the next attempt,
    // and no file.
    if (!state.writesBody) {
        m_lastError = tr("No file was received from %1.").arg(forLog(reply->url()));
        return false;
    }

    // m_received counts only this answer's body, so a resumed part is checked against the length
    // of its range: a part of 400 and an answer announcing 600 need exactly 600 bytes received.
    const qint64 expected = announcedLength(reply);
    if (reply->hasRawHeader("Content-Length") && m_received != expected) {
        m_lastError = tr("Download incomplete. Received %1 bytes, expected %2 bytes.")
                          .arg(m_received)
                          .arg(QString::fromLatin1(reply->rawHeader("Content-Length")));
        return false;
    }
    state.partFile->close();
    // Renamed over whatever stands at the target's name, within the held folder.
    QString moveError;
    if (!state.target.folder()->moveEntry(partNameOf(state.target), *state.target.folder(), state.target.fileName(),
                                          &moveError)) {
        qWarning().noquote() << LogText::escaped(moveError);
        m_lastError = tr("Unable to rename %1 to %2.").arg(partPathOf(state.target), state.target.path());
        // With the state gone, the next attempt finds no validators and starts afresh.
        removeBeside(state.target, stateNameOf(state.target));
        return false;
    }
    return true;
}

void QHttpWithResume::logStatistics(QNetworkReply *reply, bool error) const
{
    qDebug().noquote() << "QHttpWithResume::httpRequestFinished(" << reply
                       << forLog(reply->url()) << (error ? "true)" : "false)");
    const QList<QNetworkReply::RawHeaderPair> headers = reply->rawHeaderPairs();
    for (const QNetworkReply::RawHeaderPair &header : headers)
        qDebug().noquote() << "  Header:" << LogText::escaped(QString::fromLatin1(header.first))
                           << LogText::escaped(QString::fromLatin1(header.second));
    qDebug().noquote() << "  Total bytes requested:"
                       << LogText::escaped(QString::fromLatin1(reply->rawHeader("Content-Length")));
    qDebug().noquote() << "  Total bytes received:" << m_received;
    qDebug().noquote() << "  Total time:"
                       << (m_averageClock.isValid() ? m_averageClock.elapsed() : 0) << "ms";
    // Whole KB/s: 2000000 bytes per second logs as 1953.
    qDebug().noquote() << "  Average transfer rate:" << AverageRate() / 1024 << "KB/s";
}

void QHttpWithResume::onTimeout()
{
    // Data arrived meanwhile: wait for the rest of the time-out counted from it.
    const qint64 quiet = m_sinceData.isValid() ? m_sinceData.elapsed() : m_timeoutMs;
    if (quiet < m_timeoutMs) {
        // With a time-out of 30000 ms and data 12000 ms ago, the timer restarts for the remaining
        // 18000 ms.
        m_inactivityTimer.start(int(m_timeoutMs - quiet));
        return;
    }
    // The aborted reply reads "Operation canceled", as if someone had cancelled it: the
    // reason says what happened.
    m_abortReason = tr("The server sent no data for %1 seconds; the download timed out.")
                        .arg(QString::number(m_timeoutMs / 1000.0));
    emit abortDownloads();
}

void QHttpWithResume::onProgressCheck()
{
    // No running request: nothing to judge, and the window is not restarted.
    if (m_replies.isEmpty())
        return;
    const qint64 bytes = m_received - m_progressBase;
    // Enough bytes in this window: a new window starts from the current count.
    if (bytes >= m_progressLimit.minimumBytes) {
        startProgressWindow();
        return;
    }
    // Something arrives now and then, but far too little to ever finish: an unattended run
    // must not wait for it for ever.
    m_abortReason = tr("The download timed out: %1 bytes arrived in the last %2 seconds, fewer than %3.")
                        .arg(bytes)
                        .arg(m_progressLimit.windowMs / 1000)
                        .arg(m_progressLimit.minimumBytes);
    qWarning().noquote() << m_abortReason;
    emit abortDownloads();
}

void QHttpWithResume::onSslErrors(const QList<QSslError> &errors)
{
    qDebug().noquote() << "Received the following SSL Errors:";
    if (errors.isEmpty())
        return;
    // The first error's text becomes LastError; every error is logged with its index.
    m_lastError = errors.first().errorString();
    for (int i = 0; i < errors.size(); ++i)
        qDebug().noquote() << i << "-" << errors.at(i).errorString();
}

void QHttpWithResume::OnProxyAuthenticationRequired(const QNetworkProxy &proxy,
                                                    QAuthenticator *authenticator)
{
    // Both timers stop while the receiver answers synchronously and restart afterwards, so a slow
    // answer is not taken for a stalled transfer.
    m_inactivityTimer.stop();
    m_progressTimer.stop();
    emit ProxyAuthenticationRequired(proxy, authenticator);
    startInactivityTimer();
    // The time the user took to answer is no time without progress.
    startProgressWindow();
}

void QHttpWithResume::OnAuthenticationRequired(QNetworkReply *response,
                                               QAuthenticator *authenticator)
{
    m_inactivityTimer.stop();
    const QUrl url = response->url();
    // url.port falls back to 443 for https and 80 otherwise when the URL names no port.
    const int defaultPort =
        url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    m_progressTimer.stop();
    emit AuthenticationRequired(url.host(), static_cast<quint16>(url.port(defaultPort)),
                                authenticator);
    startInactivityTimer();
    startProgressWindow();
}

} // namespace QtDownloader
