#include "products/packagecache.h"

#include "platform/securefile.h"
#include "platform/windowspath.h"
#include "products/downloadcache.h"
#include "products/productpaths.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

using Platform::WindowsPath;

namespace {
// A copy into the cache that has not been renamed into place after this long was left by a
// run that ended on the way.
constexpr qint64 AbandonedCopySeconds = 3600;
} // namespace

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
    if (!QDir().mkpath(localCache))
        return false;

    // The new copies replace the old files of the same names at once, and the other files
    // go only afterwards: another run may be installing from the cached package right now,
    // and opens it again by its path while it does.
    m_cached = true;
    copyIn(transform, cacheFolder, nullptr);
    m_cachedPackagePath = copyIn(packageFile, cacheFolder, &m_copied);
    // The names of this product's files stay whether or not this run's copy succeeded: a run
    // beside this one may have put them there. So do that run's copies still being written
    // beside them, unless they are old enough to be left over from a run that was stopped.
    QStringList kept;
    for (const QString &file : {transform, packageFile}) {
        if (ProductPaths::isFile(file))
            kept << ProductPaths::fileName(file);
    }
    const QDateTime abandoned = QDateTime::currentDateTimeUtc().addSecs(-AbandonedCopySeconds);
    const QFileInfoList files = QDir(localCache).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        if (kept.contains(name))
            continue;
        const bool copyUnderWay = std::any_of(kept.cbegin(), kept.cend(), [&name](const QString &keptName) {
            return name.startsWith(QLatin1Char('.') + keptName + QStringLiteral(".new-"));
        });
        if (copyUnderWay && file.lastModified().toUTC() > abandoned)
            continue;
        if (QFile::remove(file.absoluteFilePath()))
            qDebug().noquote() << "Removed cached file " + WindowsPath::join(cacheFolder, name);
    }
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
    QString error;
    if (copyReplacing(localSource, localTarget, &error)) {
        if (copied)
            *copied = true;
        return target;
    }
    // The installation goes on from where the file was found; the reason is for the
    // administrator who finds no copy in the cache.
    qWarning().noquote() << QStringLiteral("Cannot copy \"%1\" into the package cache \"%2\": %3; the file is used "
                                           "where it was found")
                                .arg(path, cacheFolder, error);
    return path;
}

bool PackageCache::copyReplacing(const QString &localSource, const QString &localTarget, QString *error)
{
    QFile source(localSource);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    const QFileInfo target(localTarget);
    Platform::SecureFile::Folder folder;
    if (!folder.open(target.absolutePath(), QString(), error))
        return false;
    QFile copy;
    QString partName;
    bool opened = false;
    for (int attempt = 0; !opened && attempt < 100; ++attempt) {
        partName = QLatin1Char('.') + target.fileName() + QStringLiteral(".new-")
            + QString::number(QRandomGenerator::global()->generate(), 16);
        opened = folder.openForWriting(copy, partName, Platform::SecureFile::WriteMode::New, error);
    }
    if (!opened)
        return false;
    bool copied = true;
    QByteArray block;
    while (copied && !source.atEnd()) {
        block = source.read(1 << 20);
        copied = !block.isEmpty() && copy.write(block) == block.size();
    }
    copied = copied && copy.flush();
    if (!copied)
        *error = source.error() != QFileDevice::NoError ? source.errorString() : copy.errorString();
    copy.close();
    if (!copied || !folder.rename(partName, target.fileName(), error)) {
        folder.remove(partName);
        return false;
    }
    return true;
}
