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

bool PackageCache::isCopied() const
{
    return m_copied;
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
    copyIn(transform, cacheFolder, nullptr);
    m_cachedPackagePath = copyIn(packageFile, cacheFolder, &m_copied);
    return true;
}

QString PackageCache::copyIn(const QString &path, const QString &cacheFolder, bool *copied) const
{
    if (copied)
        *copied = false;
    if (!m_cached || !ProductPaths::isFile(path))
        return path;
    const QString target = WindowsPath::join(cacheFolder, ProductPaths::fileName(path));
    const QString localSource = QFileInfo(WindowsPath::toLocal(path)).absoluteFilePath();
    const QString localTarget = WindowsPath::toLocal(target);
    if (localTarget == localSource) {
        if (copied)
            *copied = true;
        return path;
    }
    QFile::remove(localTarget);
    QFile source(localSource);
    if (source.copy(localTarget)) {
        if (copied)
            *copied = true;
        return target;
    }
    // The installation goes on from where the file was found; the reason is for the
    // administrator who finds no copy in the cache.
    qWarning().noquote() << QStringLiteral("Cannot copy \"%1\" into the package cache \"%2\": %3; the file is used "
                                           "where it was found")
                                .arg(path, cacheFolder, source.errorString());
    return path;
}
