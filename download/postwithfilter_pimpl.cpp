/*
 * Runs the two-step upload: an optional filter POST, the filter callback, then the upload POST.
 * Each POST is a request chain that reads its body once and reposts it to each accepted
 * redirection target; a chain ends by calling its continuation with the last reply. Running
 * replies are tracked for Aborted and the destructor, and QPointer guards stop work when a
 * receiver deletes this object during a signal.
 */
#include "download/postwithfilter_pimpl.h"

#include "common/logtext.h"

#include <QDebug>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace QtDownloader {
namespace detail {

namespace {

// URLs one POST may visit: the first and up to 9 redirection targets.
constexpr int MaxUrlsPerChain = 10;

int effectivePort(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool sameServer(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && effectivePort(a) == effectivePort(b);
}

bool isHttp(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Headers that carry credentials or tokens: they are meant for the server they were
// given for and never travel to another one.
bool isCredentialHeader(const QByteArray &name)
{
    // Matching is case-insensitive and by substring, so "Authorization" and "X-Api-Key" both
    // count, while "cookie" must be the whole name.
    const QByteArray lower = name.toLower();
    if (lower == "cookie")
        return true;
    for (const char *word : {"auth", "token", "key", "secret", "password"}) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

} // namespace

// One POST and its redirections: every step posts the same body with the same headers,
// except that credential headers are dropped once the chain leaves its first server.
struct PostWithFilter_pimpl::RequestChain
{
    QUrl firstUrl;
    RawHeaderList headers;
    QByteArray body;
    bool bodyReadable = true;
    QList<QUrl> visited;
    Continuation continuation;
};

PostWithFilter_pimpl::PostWithFilter_pimpl(PostWithFilter *owner, QNetworkAccessManager *manager,
                                           FilterCallback filter)
    : m_owner(owner)
    , m_manager(manager)
    , m_filter(std::move(filter))
{
}

PostWithFilter_pimpl::~PostWithFilter_pimpl()
{
    // Disconnecting before the abort keeps the replies' finished signals from reaching
    // onChainReply, so a dying object starts no redirection or continuation.
    for (const QPointer<QNetworkReply> &reply : qAsConst(m_running)) {
        if (!reply)
            continue;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void PostWithFilter_pimpl::Send(const QUrl &filterUrl, const RawHeaderList &headers,
                                QIODevice *filterData)
{
    // Without a filter URL the callback runs at once with an empty answer, and no filter POST is
    // made.
    if (filterUrl.isEmpty()) {
        runFilter(QByteArray());
        return;
    }
    startChain(filterUrl, headers, filterData,
               [this](QNetworkReply *reply, bool failed) { onFilterAnswer(reply, failed); });
}

void PostWithFilter_pimpl::startChain(const QUrl &url, const RawHeaderList &headers,
                                      QIODevice *body, Continuation continuation)
{
    auto chain = std::make_shared<RequestChain>();
    chain->firstUrl = url;
    chain->headers = headers;
    chain->continuation = std::move(continuation);
    // The body is taken once, so that every redirected POST sends it again in full.
    if (body) {
        // A closed device is opened read-only; if it stays unreadable, post returns null and the
        // chain fails with a null reply.
        if (!body->isOpen())
            body->open(QIODevice::ReadOnly);
        chain->bodyReadable = body->isReadable();
        if (chain->bodyReadable)
            chain->body = body->readAll();
        else
            qWarning().noquote() << "Cannot read the request body for" << LogText::address(url);
    }
    runChain(url, chain);
}

QNetworkReply *PostWithFilter_pimpl::post(const QUrl &url, const RequestChain &chain)
{
    if (!m_manager || !chain.bodyReadable)
        return nullptr;
    QNetworkRequest request(url);
    for (const auto &header : chain.headers)
        request.setRawHeader(header.first, header.second);
    // Redirections are followed here, with the POST and its body, whatever the manager's
    // own policy says.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A server that accepts and never answers must not keep the caller waiting for ever.
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply *reply = m_manager->post(request, chain.body);
    // Tying each reply to Aborted lets one Abort stop whichever step's request is in flight.
    connect(this, &PostWithFilter_pimpl::Aborted, reply, &QNetworkReply::abort);
    m_running.append(reply);
    return reply;
}

void PostWithFilter_pimpl::runChain(const QUrl &url, const std::shared_ptr<RequestChain> &chain)
{
    QNetworkReply *reply = post(url, *chain);
    if (!reply) {
        chain->continuation(nullptr, true);
        return;
    }
    // Only sent URLs are counted: the first plus nine redirections fill MaxUrlsPerChain, and a
    // tenth redirection reaches the continuation as an ordinary answer.
    chain->visited.append(url);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, url, chain] { onChainReply(reply, url, chain); });
}

void PostWithFilter_pimpl::onChainReply(QNetworkReply *reply, const QUrl &url,
                                        const std::shared_ptr<RequestChain> &chain)
{
    m_running.removeAll(reply);
    const QVariant attribute = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    QUrl target = attribute.canConvert<QUrl>() ? attribute.toUrl() : QUrl();
    if (target.isValid() && target.isRelative())
        target = url.resolved(target);

    // A redirection back to the URL just posted is not followed either and likewise ends the
    // chain.
    if (chain->visited.size() < MaxUrlsPerChain && target.isValid() && target != url) {
        if (!isHttp(target) && !isHttps(target)) {
            qWarning().noquote() << "Refusing redirection to" << LogText::address(target);
            reply->deleteLater();
            // With failed set, the step reports NetworkError with the redirecting reply and takes
            // no data from it.
            chain->continuation(reply, true);
            return;
        }
        if (isHttps(url) && isHttp(target)) {
            qWarning().noquote() << "Refusing redirection from HTTPS to HTTP:" << LogText::address(target);
            reply->deleteLater();
            chain->continuation(reply, true);
            return;
        }
        qDebug().noquote() << "redirecting to:" << LogText::address(target);
        // The test is against the first URL, and the headers are stripped in the chain itself, so
        // they stay gone even if a later redirection returns.
        if (!sameServer(chain->firstUrl, target)) {
            chain->headers.erase(std::remove_if(chain->headers.begin(), chain->headers.end(),
                                                [](const QPair<QByteArray, QByteArray> &header) {
                                                    return isCredentialHeader(header.first);
                                                }),
                                 chain->headers.end());
        }
        reply->deleteLater();
        runChain(target, chain);
        return;
    }
    // Receivers read the reply while the continuation's signals are delivered.
    reply->deleteLater();
    chain->continuation(reply, false);
}

void PostWithFilter_pimpl::onFilterAnswer(QNetworkReply *reply, bool failed)
{
    // Only a clean, readable answer reaches the callback; anything else blocks.
    if (!failed && reply && reply->error() == QNetworkReply::NoError && reply->isOpen() && reply->isReadable()) {
        runFilter(reply->readAll());
        return;
    }
    QPointer<PostWithFilter_pimpl> alive(this);
    // An unreadable reply without a network error skips NetworkError and goes straight to
    // FilterBlocked and an empty Finished.
    if (failed || (reply && reply->error() != QNetworkReply::NoError)) {
        emit NetworkError(reply);
        if (!alive)
            return;
    }
    emit FilterBlocked();
    if (!alive)
        return;
    emit Finished(QByteArray());
}

void PostWithFilter_pimpl::runFilter(const QByteArray &answer)
{
    QUrl url;
    RawHeaderList headers;
    QIODevice *body = nullptr;
    QPointer<PostWithFilter_pimpl> alive(this);
    // A missing callback counts as a refusal; the callback may delete this object, hence the guard
    // right after it.
    const bool passed = m_filter && m_filter(m_owner, answer, url, headers, &body);
    if (!alive)
        return;
    if (!passed) {
        emit FilterBlocked();
        return;
    }
    emit FilterPassed();
    if (!alive)
        return;
    if (url.isEmpty()) {
        emit Finished(QByteArray());
        return;
    }
    // The body device is read in full inside startChain, so the chain never touches it after this
    // call.
    startChain(url, headers, body, [this](QNetworkReply *reply, bool failed) { onUploadAnswer(reply, failed); });
}

void PostWithFilter_pimpl::onUploadAnswer(QNetworkReply *reply, bool failed)
{
    // A refused redirection's body is no answer of the service.
    QByteArray data;
    if (!failed && reply && reply->isOpen() && reply->isReadable())
        data = reply->readAll();
    QPointer<PostWithFilter_pimpl> alive(this);
    // A reply with an HTTP error is still read, so Finished after NetworkError carries the
    // server's error body.
    if (failed || (reply && reply->error() != QNetworkReply::NoError)) {
        emit NetworkError(reply);
        if (!alive)
            return;
    }
    emit Finished(data);
}

} // namespace detail
} // namespace QtDownloader
