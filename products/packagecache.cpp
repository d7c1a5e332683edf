#include "products/packagecache.h"

#include "platform/windowspath.h"
#include "products/downloadcache.h"
#include "products/productpaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using Platform::WindowsPath;

bool PackageCache::isCached() const
{
    return m_cached;
}

QString PackageCache::cachedPackagePath() const
{
    return m_cachedPackagePath;
}

bool PackageCache::store(const QString &packageFile, const QString &upgradeCode, const QString &transform)
{
    if (m_cached)
        return true;
    if (!ProductPaths::isFile(packageFile) || upgradeCode.isEmpty())
        return false;
    const QString cacheFolder = DownloadCache::cacheFolder(upgradeCode);
    if (cacheFolder.isEmpty()) {
        qWarning().noquote() << "Not caching" << packageFile << "- the upgrade code is not a GUID:" << upgradeCode;
        return false;
    }

    const QString localCache = WindowsPath::toLocal(cacheFolder);
    QDir cache(localCache);
    if (cache.exists()) {
        const QFileInfoList files = cache.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &file : files) {
            if (QFile::remove(file.absoluteFilePath()))
                qDebug().noquote() << "Removed cached file " + WindowsPath::join(cacheFolder, file.fileName());
        }
    }
    if (!QDir().mkpath(localCache))
        return false;

    m_cached = true;
    copyIn(transform, cacheFolder);
    m_cachedPackagePath = copyIn(packageFile, cacheFolder);
    return true;
}

QString PackageCache::copyIn(const QString &path, const QString &cacheFolder) const
{
    if (!m_cached || !ProductPaths::isFile(path))
        return path;
    const QString target = WindowsPath::join(cacheFolder, ProductPaths::fileName(path));
    const QString localSource = QFileInfo(WindowsPath::toLocal(path)).absoluteFilePath();
    const QString localTarget = WindowsPath::toLocal(target);
    if (localTarget == localSource)
        return path;
    QFile::remove(localTarget);
    return QFile::copy(localSource, localTarget) ? target : path;
}
