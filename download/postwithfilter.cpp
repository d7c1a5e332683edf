/*
 * Forwards public calls to the private implementation and relays its signals, adding this object
 * as sender.
 */
#include "download/postwithfilter.h"

#include "download/postwithfilter_pimpl.h"

namespace QtDownloader {

PostWithFilter::PostWithFilter(QObject *parent, QNetworkAccessManager *manager,
                               FilterCallback filter)
    : QObject(parent)
    , d(std::make_unique<detail::PostWithFilter_pimpl>(this, manager, std::move(filter)))
{
    // Abort reaches the implementation only through this relayed Aborted signal, which it connects
    // to every reply it starts.
    connect(this, &PostWithFilter::Aborted, d.get(), &detail::PostWithFilter_pimpl::Aborted);
    connect(d.get(), &detail::PostWithFilter_pimpl::NetworkError, this,
            [this](QNetworkReply *reply) { emit NetworkError(this, reply); });
    connect(d.get(), &detail::PostWithFilter_pimpl::FilterPassed, this,
            [this] { emit FilterPassed(this); });
    connect(d.get(), &detail::PostWithFilter_pimpl::FilterBlocked, this,
            [this] { emit FilterBlocked(this); });
    connect(d.get(), &detail::PostWithFilter_pimpl::Finished, this,
            [this](const QByteArray &data) { emit Finished(this, data); });
}

// Defined here, where the implementation type is complete, so the unique_ptr can destroy it and
// its destructor aborts running requests.
PostWithFilter::~PostWithFilter() = default;

void PostWithFilter::Send(const QUrl &filterUrl, const RawHeaderList &headers, QIODevice *filterData)
{
    d->Send(filterUrl, headers, filterData);
}

void PostWithFilter::SetTransferTimeout(int milliseconds)
{
    d->setTransferTimeout(milliseconds);
}

void PostWithFilter::Abort()
{
    emit Aborted(this);
}

} // namespace QtDownloader
