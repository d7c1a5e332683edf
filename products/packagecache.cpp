#include "products/packagecache.h"

#include "common/logtext.h"
#include "platform/securefolder.h"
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

    // Walked from drive C:'s root without following a link: a folder of the drive that is
    // redirected elsewhere is never written into nor emptied.
    const QString driveRoot = WindowsPath::toLocal(QStringLiteral("C:\\"));
    const QString relative = QDir(driveRoot).relativeFilePath(WindowsPath::toLocal(cacheFolder));
    Platform::SecureFolder cache;
    QString error;
    const Platform::SecureFolder::Walk walk = cache.make(driveRoot, relative, {}, &error);
    if (walk != Platform::SecureFolder::Walk::Opened) {
        if (walk == Platform::SecureFolder::Walk::Link)
            error = QStringLiteral("\"%1\" is a link; it is not followed")
                        .arg(WindowsPath::fromLocal(QDir(driveRoot).filePath(cache.stoppedAt())));
        qWarning().noquote() << QStringLiteral("The package cache \"%1\" cannot be used: %2; the package is used where "
                                               "it was found")
                                    .arg(cacheFolder, LogText::escaped(error));
        return false;
    }

    // The new copies replace the old files of the same names at once, and the other files
    // go only afterwards: another run may be installing from the cached package right now,
    // and opens it again by its path while it does.
    m_cached = true;
    copyIn(transform, cacheFolder, cache, nullptr);
    m_cachedPackagePath = copyIn(packageFile, cacheFolder, cache, &m_copied);
    // The names of this product's files stay whether or not this run's copy succeeded: a run
    // beside this one may have put them there. So do that run's copies still being written
    // beside them, unless they are old enough to be left over from a run that was stopped.
    QStringList kept;
    for (const QString &file : {transform, packageFile}) {
        if (ProductPaths::isFile(file))
            kept << ProductPaths::fileName(file);
    }
    const QDateTime abandoned = QDateTime::currentDateTimeUtc().addSecs(-AbandonedCopySeconds);
    const QStringList names = cache.entries();
    for (const QString &name : names) {
        if (kept.contains(name) || cache.entry(name) == Platform::SecureFolder::Entry::Folder)
            continue;
        const bool copyUnderWay = std::any_of(kept.cbegin(), kept.cend(), [&name](const QString &keptName) {
            return name.startsWith(QLatin1Char('.') + keptName + QStringLiteral(".new-"));
        });
        if (copyUnderWay && QFileInfo(cache.descriptorPath() + QLatin1Char('/') + name).lastModified().toUTC() > abandoned)
            continue;
        if (cache.removeEntry(name, nullptr))
            qDebug().noquote() << "Removed cached file " + WindowsPath::join(cacheFolder, name);
    }
    return true;
}

QString PackageCache::copyIn(const QString &path, const QString &cacheFolder, const Platform::SecureFolder &cache,
                             bool *copied) const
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
    if (copyReplacing(localSource, cache, ProductPaths::fileName(path), &error)) {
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

bool PackageCache::copyReplacing(const QString &localSource, const Platform::SecureFolder &cache,
                                 const QString &name, QString *error)
{
    QFile source(localSource);
    if (!source.open(QIODevice::ReadOnly)) { // file-call(QFile::open): read-only: the package copied into the cache, which is written through its held folder
        *error = source.errorString();
        return false;
    }
    QFile copy;
    QString partName;
    bool opened = false;
    for (int attempt = 0; !opened && attempt < 100; ++attempt) {
        partName = QLatin1Char('.') + name + QStringLiteral(".new-")
            + QString::number(QRandomGenerator::global()->generate(), 16);
        opened = cache.openNewFile(copy, partName, error);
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
    if (!copied || !cache.moveEntry(partName, cache, name, error)) {
        cache.removeEntry(partName, nullptr);
        return false;
    }
    return true;
}
