/*
 * Uploads the installation profile in two steps over a PostWithFilter. start() posts filterData as
 * JSON to the filter path under serviceBase. When the poster hands over the filter's answer,
 * onFilterAnswer reads it and fills in the address, headers and body of the profile post. The
 * token from that answer, or from a failed answer's body, is kept so that masked() can hide it in
 * each log line built here. FilterBlocked, Finished and the time limit all lead to finish(), which
 * runs once, emits finished() and schedules deletion.
 */
#include "app/profileupload.h"

#include "app/installationprofile.h"
#include "common/httpsaddress.h"
#include "common/propertymask.h"
#include "download/postwithfilter.h"

#include <QBuffer>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>

// The filter callback forwards to onFilterAnswer, so the answer is read with this upload's base
// address and profile source.
ProfileUpload::ProfileUpload(QObject *parent, QNetworkAccessManager *manager, const QUrl &serviceBase,
                               ProfileSource profile, int timeLimitMs)
    : QObject(parent)
    , m_poster(new QtDownloader::PostWithFilter(
          this, manager,
          [this](QtDownloader::PostWithFilter *sender, const QByteArray &answer, QUrl &url,
                 QtDownloader::RawHeaderList &headers,
                 QIODevice **body) { return onFilterAnswer(sender, answer, url, headers, body); }))
    , m_serviceBase(serviceBase)
    , m_profile(std::move(profile))
    , m_timeLimitMs(timeLimitMs)
{
    // A refusal ends with FilterBlocked alone, a failed filter request with FilterBlocked and
    // Finished: the first of them ends the upload, so that its waiter is released exactly once.
    connect(m_poster, &QtDownloader::PostWithFilter::FilterBlocked, this, [this] {
        qDebug().noquote() << "FilterBlocked\n";
        finish();
    });
    connect(m_poster, &QtDownloader::PostWithFilter::FilterPassed, this,
            [] { qDebug().noquote() << "FilterPassed\n"; });
    connect(m_poster, &QtDownloader::PostWithFilter::NetworkError, this,
            [this](QtDownloader::PostWithFilter *, QNetworkReply *reply) { logNetworkError(reply); });
    connect(m_poster, &QtDownloader::PostWithFilter::Finished, this, &ProfileUpload::finish);
}

// The timer is single-shot and a child of this upload, so it fires at most once and is destroyed
// along with the upload when finish() comes first.
void ProfileUpload::start(const QByteArray &filterData)
{
    // A service that never answers must not keep the hidden wizard waiting for ever.
    auto *limit = new QTimer(this);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, &ProfileUpload::onTimeLimit);
    limit->start(m_timeLimitMs);

    // The request body buffer gets m_poster as its parent, which ties its lifetime to the poster
    // rather than to this call.
    auto *buffer = new QBuffer(m_poster);
    buffer->setData(filterData);
    m_poster->Send(m_serviceBase.resolved(QUrl(InstallationProfile::filterPath())),
                   {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))}, buffer);
}

// Returns false, with nothing filled in, when the answer does not ask for a submit; otherwise it
// sets the url, headers and body of the profile post.
bool ProfileUpload::onFilterAnswer(QtDownloader::PostWithFilter *sender, const QByteArray &answer, QUrl &url,
                                   QList<QPair<QByteArray, QByteArray>> &headers, QIODevice **body)
{
    qDebug() << "initiateProfileFilterCall - poster.";
    const QString defaultAddress = m_serviceBase.resolved(QUrl(InstallationProfile::defaultSubmitPath())).toString();
    const ProfileFilterAnswer reading = InstallationProfile::readFilterAnswer(answer, defaultAddress);
    if (!reading.submit)
        return false;
    // The token is stored before the address check so that masked() can already hide it in the
    // warning below.
    m_token = reading.token;

    // url starts empty and is set only to an absolute https address; an empty or non-https submit
    // address leaves it empty.
    url = QUrl();
    if (!reading.submitAddress.isEmpty()) {
        const QUrl address(reading.submitAddress, QUrl::StrictMode);
        // The profile and its token go only to a service whose identity TLS can check.
        if (HttpsAddress::isAbsoluteHttps(address))
            url = address;
        else
            qWarning().noquote() << "Not posting the installation profile to an address that is not an absolute "
                                    "https address:"
                                 << masked(address.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    }
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    headers.append(qMakePair(QByteArray("X-Auth-Token"), reading.token.toUtf8()));
    // The body buffer is parented to the sender, so its lifetime follows the poster that sends it.
    auto *buffer = new QBuffer(sender);
    // An empty ProfileSource sends an empty body instead of calling an empty std::function, which
    // would throw std::bad_function_call.
    buffer->setData(m_profile ? m_profile() : QByteArray());
    *body = buffer;
    return true;
}

void ProfileUpload::logNetworkError(QNetworkReply *reply)
{
    // A null reply means the request never went out, so there are no headers or body to read.
    if (!reply) {
        qDebug().noquote() << "NetworkError: the request could not be sent";
        return;
    }
    QString headerText;
    for (const auto &pair : reply->rawHeaderPairs())
        headerText += QStringLiteral("(%1, %2) ").arg(QString::fromLatin1(pair.first), QString::fromLatin1(pair.second));
    // The body is read only from an open reply; reading it consumes it.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    // A failed filter answer may carry a token too, never read by the filter.
    if (m_token.isEmpty())
        m_token = QJsonDocument::fromJson(body).object().value(QStringLiteral("token")).toString();
    // The token is picked up from the body before this message is built, so a token first seen in
    // this very reply is already masked here.
    qDebug().noquote() << masked(
        QStringLiteral("NetworkError: %1\nValue of reply->readAll(): %2\nValue of reply->rawHeaderPairs(): %3")
            .arg(int(reply->error()))
            .arg(QString::fromUtf8(body), headerText));
}

void ProfileUpload::onTimeLimit()
{
    qWarning().noquote()
        << QStringLiteral("The installation profile upload did not end within %1 ms; aborting it").arg(m_timeLimitMs);
    // Abort may itself lead to finish() through the poster's signals; the m_ended check makes the
    // call below harmless in that case.
    m_poster->Abort();
    finish();
}

void ProfileUpload::finish()
{
    // Whichever of FilterBlocked, Finished or the time limit comes first ends the upload; later
    // calls return at once.
    if (m_ended)
        return;
    m_ended = true;
    qDebug() << "connect - poster.";
    emit finished();
    deleteLater();
}

// Replaces each occurrence of the token. Because "X-Auth-Token" contains TOKEN,
// maskedPropertyValue masks any non-empty token.
QString ProfileUpload::masked(QString text) const
{
    if (!m_token.isEmpty())
        text.replace(m_token, maskedPropertyValue(QStringLiteral("X-Auth-Token"), m_token));
    return text;
}
