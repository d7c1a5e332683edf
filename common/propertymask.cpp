#include "common/propertymask.h"

#include <QLatin1String>

bool isSecretPropertyName(const QString &name)
{
    // PASS covers PASSWORD too, and the short forms admins use (PROXYPASS, DBPASS).
    static const QLatin1String secretWords[] = {
        QLatin1String("PASS"),   QLatin1String("PWD"),    QLatin1String("KEY"),
        QLatin1String("TOKEN"),  QLatin1String("SECRET"), QLatin1String("CREDENTIAL"),
    };
    for (const QLatin1String &word : secretWords) {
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
