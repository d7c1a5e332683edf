/*
 * Builds the per-version temporary folder path. An empty temporary folder gives an empty result
 * rather than a path under the root.
 */
#include "app/wrapperfolder.h"

#include "platform/temporaryfolder.h"

QString WrapperFolder::versionTag(const QString &version)
{
    QString tag = version;
    tag.replace(QLatin1Char('.'), QLatin1Char('_'));
    return tag;
}

QString WrapperFolder::path(const QString &versionTag)
{
    const QString temp = Platform::TemporaryFolder::path();
    if (temp.isEmpty())
        return QString();
    return temp + QStringLiteral("/ZeltoCorrimand/Wrapper_") + versionTag;
}
