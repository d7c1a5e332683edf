// Hides the values of secret-named properties and fields in text that leaves the program
// (error reports and what their viewer shows). Logs written by packages or by the system
// may hold such a value in clear; every occurrence of it becomes the property mask.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class CCorrimand;

class SecretMask
{
public:
    // Shorter values are left alone: they would mask ordinary words and numbers.
    static constexpr int MinimumLength = 4;

    SecretMask() = default;

    // Adds the value of a property or field; kept only when the name is secret and the value
    // long enough.
    void addProperty(const QString &name, const QString &value);
    // Every secret-named wizard field and property of the run.
    static SecretMask fromWizard(const CCorrimand *wizard);

    // The one masking function: every occurrence of a secret value (as UTF-8) is replaced.
    QByteArray apply(const QByteArray &data) const;
    QString applyToText(const QString &text) const;

private:
    // (value as UTF-8, replacement), longest value first, so that a secret that contains
    // another is replaced whole.
    QList<QPair<QByteArray, QByteArray>> m_secrets;
};
