// The texts of the installation profile upload: the filter request that asks the analytics
// service whether it wants a profile, the reading of its answer, and the profile itself (the
// system, the product, a time stamp and the events recorded during the run).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// Event key -> (text, number) pairs in the order recorded.
using AnalyticsEventMap = QMap<QString, QList<QPair<QString, qint64>>>;

struct InstallationIdentity
{
    QString os;
    QString product;
    QString version;
};

// What the filter service answered.
struct ProfileFilterAnswer
{
    bool submit = false;
    // Empty: no profile is posted.
    QString submitAddress;
    QString token;
};

class InstallationProfile
{
public:
    static QString filterPath();
    static QString defaultSubmitPath();

    // Spaces in key and text become "_".
    static void addEvent(AnalyticsEventMap &events, const QString &key, const QString &text, qint64 number);

    static QByteArray filterRequest(const InstallationIdentity &identity);
    // An answer that is not a JSON object refuses. Without "url" (or with null) the address is
    // the text of "submiturl"; any other "url" keeps the default address.
    static ProfileFilterAnswer readFilterAnswer(const QByteArray &answer, const QString &defaultSubmitAddress);
    // Each event key becomes an object of its texts with their last numbers, as decimal texts.
    static QByteArray profile(const InstallationIdentity &identity, const AnalyticsEventMap &events,
                              const QDateTime &localTime);
};
