/*
 * Builds the JSON of the installerFaults machine fact: ending makes one package's script, and fact
 * wraps a package-to-script object under the installerFaults key.
 */
#include "tests/support/installerfaults.h"

#include <QJsonArray>

namespace InstallerFaults {

QJsonObject ending(int result, const QStringList &operations, int delayMs)
{
    QJsonObject script{{QStringLiteral("result"), result}};
    // An empty operations list and a zero or negative delay are left out, so the script can hold
    // only its result.
    if (!operations.isEmpty())
        script.insert(QStringLiteral("operations"), QJsonArray::fromStringList(operations));
    if (delayMs > 0)
        script.insert(QStringLiteral("delayMs"), delayMs);
    return script;
}

QJsonObject fact(const QString &package, const QJsonObject &script)
{
    return fact(QJsonObject{{package, script}});
}

QJsonObject fact(const QJsonObject &scripts)
{
    return QJsonObject{{QStringLiteral("installerFaults"), scripts}};
}

} // namespace InstallerFaults
