// The work of PostWithFilter: the two POST chains, their redirections and the filter
// step. Its signals are relayed by the public object with itself as sender.
#pragma once

#include "download/postwithfilter.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace QtDownloader {
namespace detail {

class PostWithFilter_pimpl : public QObject
{
    Q_OBJECT

public:
    PostWithFilter_pimpl(PostWithFilter *owner, QNetworkAccessManager *manager,
                         FilterCallback filter);
    // Aborts the requests still running; they end without signals.
    ~PostWithFilter_pimpl() override;

    void Send(const QUrl &filterUrl, const RawHeaderList &headers, QIODevice *filterData);
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }

signals:
    void NetworkError(QNetworkReply *reply);
    void FilterPassed();
    void FilterBlocked();
    void Finished(const QByteArray &data);
    // Aborts every request that is running.
    void Aborted();

private:
    struct RequestChain;
    // The chain's last answer, and whether the chain failed without a network error of its
    // own (a refused redirection, a request that could not be sent: then reply is the
    // refused answer or null).
    using Continuation = std::function<void(QNetworkReply *reply, bool failed)>;

    void startChain(const QUrl &url, const RawHeaderList &headers, QIODevice *body,
                    Continuation continuation);
    void runChain(const QUrl &url, const std::shared_ptr<RequestChain> &chain);
    void onChainReply(QNetworkReply *reply, const QUrl &url,
                      const std::shared_ptr<RequestChain> &chain);
    QNetworkReply *post(const QUrl &url, const RequestChain &chain);

    void onFilterAnswer(QNetworkReply *reply, bool failed);
    void runFilter(const QByteArray &answer);
    void onUploadAnswer(QNetworkReply *reply, bool failed);

    PostWithFilter *m_owner;
    QNetworkAccessManager *m_manager;
    FilterCallback m_filter;
    QList<QPointer<QNetworkReply>> m_running;
    int m_transferTimeoutMs = DefaultTransferTimeoutMs;
};

} // namespace detail
} // namespace QtDownloader
