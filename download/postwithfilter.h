// Sends data to a web service in two steps. A first POST asks a filter service; a
// callback reads its answer and decides whether the upload takes place, to which URL,
// with which headers and which body. A second POST then sends that body, and the answer
// comes back with Finished. Both POSTs follow redirections (at most 10 URLs per POST, the
// body sent again in full each time, never from HTTPS to HTTP, and without credential
// headers once a redirection leaves the first server).
//
// One Send produces one of these signal sequences:
//  - the filter request fails: NetworkError, FilterBlocked, Finished (empty);
//  - the callback refuses: FilterBlocked;
//  - the callback accepts without URL: FilterPassed, Finished (empty);
//  - the callback accepts with a URL: FilterPassed, [NetworkError], Finished (the answer).
// A request fails also when a redirection is refused (NetworkError carries the redirecting
// answer, Finished no data) or when it cannot be sent at all (NetworkError with a null
// reply), and when no data moves for the transfer time-out (30 s unless set).
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>
#include <memory>

class QIODevice;
class QNetworkAccessManager;

namespace QtDownloader {

// Header name and value pairs, sent in list order.
using RawHeaderList = QList<QPair<QByteArray, QByteArray>>;

constexpr int DefaultTransferTimeoutMs = 30000;

class PostWithFilter;

namespace detail {
class PostWithFilter_pimpl;
}

// Called with the filter service's answer (empty when there was no filter URL). url,
// headers and body arrive empty; the callback fills what the upload needs. A body device
// stays the caller's. False blocks the upload.
using FilterCallback = std::function<bool(PostWithFilter *sender, const QByteArray &answer,
                                          QUrl &url, RawHeaderList &headers, QIODevice **body)>;

class PostWithFilter : public QObject
{
    Q_OBJECT

public:
    // The manager is not owned and must outlive the requests.
    PostWithFilter(QObject *parent, QNetworkAccessManager *manager, FilterCallback filter);
    // Requests still running are aborted without further signals.
    ~PostWithFilter() override;

public slots:
    // filterData is the filter request's body (may be null); it stays the caller's.
    void Send(const QUrl &filterUrl, const QtDownloader::RawHeaderList &headers,
              QIODevice *filterData);
    // A request that moves no data for this long is aborted and ends with NetworkError.
    void SetTransferTimeout(int milliseconds);
    // Aborts the running request; it ends with NetworkError (operation canceled).
    void Abort();

signals:
    void NetworkError(QtDownloader::PostWithFilter *sender, QNetworkReply *reply);
    void Aborted(QtDownloader::PostWithFilter *sender);
    void FilterPassed(QtDownloader::PostWithFilter *sender);
    void FilterBlocked(QtDownloader::PostWithFilter *sender);
    void Finished(QtDownloader::PostWithFilter *sender, const QByteArray &data);

private:
    std::unique_ptr<detail::PostWithFilter_pimpl> d;
};

} // namespace QtDownloader
