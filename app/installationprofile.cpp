/*
 * Builds the compact JSON texts exchanged with the analytics service and reads its reply. The
 * filter request is the identity object alone. The profile is that same object plus a local time
 * stamp and one object per event key. addEvent fills the AnalyticsEventMap that profile()
 * serializes, and readFilterAnswer turns the service's reply into a ProfileFilterAnswer.
 */
#include "app/installationprofile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// Shared by the filter request and the profile, so both carry the same three identity keys.
QJsonObject identityObject(const InstallationIdentity &identity)
{
    QJsonObject object;
    object.insert(QStringLiteral("OS"), identity.os);
    object.insert(QStringLiteral("Product"), identity.product);
    object.insert(QStringLiteral("Version"), identity.version);
    return object;
}

// Takes its argument by value so replace() works on its own copy; only spaces change, so "Language
// Pack" becomes "Language_Pack".
QString underscored(QString text)
{
    return text.replace(QLatin1Char(' '), QLatin1Char('_'));
}

} // namespace

QString InstallationProfile::filterPath()
{
    return QStringLiteral("/api/v1/zwq/analytics/installer/filter");
}

QString InstallationProfile::defaultSubmitPath()
{
    return QStringLiteral("/api/v1/zwq/analytics/installer/submit");
}

void InstallationProfile::addEvent(AnalyticsEventMap &events, const QString &key, const QString &text, qint64 number)
{
    // operator[] creates an empty list for a new key; a text recorded again is appended a second
    // time, not merged.
    events[underscored(key)].append(qMakePair(underscored(text), number));
}

QByteArray InstallationProfile::filterRequest(const InstallationIdentity &identity)
{
    return QJsonDocument(identityObject(identity)).toJson(QJsonDocument::Compact);
}

ProfileFilterAnswer InstallationProfile::readFilterAnswer(const QByteArray &answer,
                                                            const QString &defaultSubmitAddress)
{
    // A reply that is not a JSON object gives an empty object here, so "submit" reads as false.
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    ProfileFilterAnswer result;
    result.submit = object.value(QStringLiteral("submit")).toBool(false);
    if (!result.submit)
        return result;
    const QJsonValue url = object.value(QStringLiteral("url"));
    result.submitAddress = defaultSubmitAddress;
    // {"submit":true} gives the "submiturl" text, which is empty when that key is absent too;
    // {"submit":true,"url":"x"} keeps defaultSubmitAddress.
    if (url.isUndefined() || url.isNull())
        result.submitAddress = object.value(QStringLiteral("submiturl")).toString();
    result.token = object.value(QStringLiteral("token")).toString();
    return result;
}

QByteArray InstallationProfile::profile(const InstallationIdentity &identity, const AnalyticsEventMap &events,
                                        const QDateTime &localTime)
{
    QJsonObject object = identityObject(identity);
    object.insert(QStringLiteral("Timestamp"), localTime.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")));
    for (auto it = events.constBegin(); it != events.constEnd(); ++it) {
        QJsonObject inner;
        // insert() replaces an existing key, so ("a",1) followed by ("a",2) gives {"a":"2"}.
        for (const auto &event : it.value())
            inner.insert(event.first, QString::number(event.second));
        // An event key equal to "OS", "Product", "Version" or "Timestamp" replaces that field.
        object.insert(it.key(), inner);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
