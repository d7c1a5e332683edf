#include "app/wrapperfolder.h"

#include <QDir>

QString WrapperFolder::versionTag(const QString &version)
{
    QString tag = version;
    tag.replace(QLatin1Char('.'), QLatin1Char('_'));
    return tag;
}

QString WrapperFolder::path(const QString &versionTag)
{
    return QDir::tempPath() + QStringLiteral("/ZeltoCorrimand/Wrapper_") + versionTag;
}
