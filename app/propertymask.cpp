/*
 * Tells whether a property name looks secret and masks such values for logs with a fixed string.
 */
#include "app/propertymask.h"

#include <QLatin1String>

bool isSecretPropertyName(const QString &name)
{
    static const QLatin1String secretWords[] = {
        QLatin1String("PASSWORD"), QLatin1String("PWD"), QLatin1String("KEY"),
        QLatin1String("TOKEN"),    QLatin1String("SECRET"),
    };
    for (const QLatin1String &word : secretWords) {
        // Matching is by substring in any case, so for example "KEYBOARD_LAYOUT" counts as secret
        // too.
        if (name.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString maskedPropertyValue(const QString &name, const QString &value)
{
    if (value.isEmpty() || !isSecretPropertyName(name))
        return value;
    // A fixed mask, so that not even the secret's length is told.
    return QStringLiteral("********");
}
