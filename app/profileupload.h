// One upload of the installation profile over the filtered POST: the filter request, the
// reading of the service's answer, the profile post, and the end. Every upload ends with
// exactly one finished(), whatever happens: a refusal, an answer that is not JSON, a failed
// request, or the time limit, after which the requests still running are aborted. The token
// the service hands out never reaches the log.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
namespace QtDownloader {
class PostWithFilter;
}

class ProfileUpload : public QObject
{
    Q_OBJECT

public:
    using ProfileSource = std::function<QByteArray()>;

    // serviceBase is the analytics service ("https://host[:port]"); profile builds the body
    // when the service asks for one. The manager is not owned.
    ProfileUpload(QObject *parent, QNetworkAccessManager *manager, const QUrl &serviceBase, ProfileSource profile,
                  int timeLimitMs);

    // Posts the filter request; returns at once. The upload deletes itself after finished().
    void start(const QByteArray &filterData);

signals:
    void finished();

private:
    bool onFilterAnswer(QtDownloader::PostWithFilter *sender, const QByteArray &answer, QUrl &url,
                        QList<QPair<QByteArray, QByteArray>> &headers, QIODevice **body);
    void logNetworkError(QNetworkReply *reply);
    void onTimeLimit();
    void finish();
    QString masked(QString text) const;

    QtDownloader::PostWithFilter *m_poster;
    QUrl m_serviceBase;
    ProfileSource m_profile;
    int m_timeLimitMs;
    QString m_token;
    bool m_ended = false;
};
