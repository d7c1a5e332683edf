/*
 * Collects secret values from a wizard's fields and properties and replaces every occurrence of
 * them in byte or text data. addProperty filters by name and length, skips duplicates and keeps
 * the list sorted longest first; apply then replaces in that order.
 */
#include "app/secretmask.h"

#include "app/corrimand.h"
#include "common/propertymask.h"

#include <QMap>

#include <algorithm>

void SecretMask::addProperty(const QString &name, const QString &value)
{
    if (value.size() < MinimumLength || !isSecretPropertyName(name))
        return;
    const QByteArray secret = value.toUtf8();
    for (const auto &entry : qAsConst(m_secrets)) {
        // A value already present keeps its first replacement.
        if (entry.first == secret)
            return;
    }
    m_secrets.append(qMakePair(secret, maskedPropertyValue(name, value).toUtf8()));
    // With "abcd" and "abcdef" stored, "abcdef" is replaced first, so "abcd" cannot cut it apart;
    // equal lengths keep their insertion order.
    std::stable_sort(m_secrets.begin(), m_secrets.end(),
                     [](const auto &left, const auto &right) { return left.first.size() > right.first.size(); });
}

SecretMask SecretMask::fromWizard(const CCorrimand *wizard)
{
    SecretMask mask;
    if (!wizard)
        return mask;
    const QSet<QString> fields = wizard->getRegisteredFields();
    for (const QString &name : fields)
        mask.addProperty(name, wizard->getField(name).toString());
    const QMap<QString, QString> properties = wizard->getProperties();
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        mask.addProperty(it.key(), it.value());
    return mask;
}

QByteArray SecretMask::apply(const QByteArray &data) const
{
    QByteArray result = data;
    for (const auto &entry : m_secrets)
        result.replace(entry.first, entry.second);
    return result;
}

QString SecretMask::applyToText(const QString &text) const
{
    // Without secrets the text returns unchanged, skipping the UTF-8 round trip.
    if (m_secrets.isEmpty())
        return text;
    return QString::fromUtf8(apply(text.toUtf8()));
}
