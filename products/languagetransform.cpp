/*
 * Chooses the language transform by turning the user's default locale into three file names. Each
 * name is checked in order against the folder on disk and against the payload's companion entries,
 * and the first hit wins.
 */
#include "products/languagetransform.h"

#include "platform/windowspath.h"
#include "platform/winlocale.h"
#include "products/productpaths.h"

using Platform::WindowsPath;

namespace LanguageTransform {

namespace {

bool isCompanionName(const QString &fileName, const QList<CSelfExtract::FileEntry> &companions)
{
    // The whole last part of the name must match, so that "7.mst" does not pick
    // "1047.mst", another language's transform.
    for (const CSelfExtract::FileEntry &entry : companions) {
        const QString name = WindowsPath::toSlashes(entry.name);
        if (name == fileName || name.endsWith(QLatin1Char('/') + fileName))
            return true;
    }
    return false;
}

} // namespace

QStringList candidates()
{
    const LCID lcid = GetUserDefaultLCID();
    const QString suffix = QStringLiteral(".mst");
    // When the locale already uses the default sublanguage, the first two names are equal (1031
    // gives "1031.mst" twice), which only repeats a check.
    return {QString::number(lcid) + suffix, QString::number((lcid & 0xFF) | 0x400) + suffix,
            QString::number(lcid & 0xFF) + suffix};
}

QString find(const QString &folder, const QList<CSelfExtract::FileEntry> &companions)
{
    for (const QString &candidate : candidates()) {
        const QString path = WindowsPath::join(folder, candidate);
        // A companion match returns the joined path even when no file is there yet.
        if (ProductPaths::isFile(path) || isCompanionName(candidate, companions))
            return path;
    }
    return QString();
}

QString findAmongCompanions(const QList<CSelfExtract::FileEntry> &companions)
{
    for (const QString &candidate : candidates()) {
        if (isCompanionName(candidate, companions))
            return candidate;
    }
    return QString();
}

} // namespace LanguageTransform
