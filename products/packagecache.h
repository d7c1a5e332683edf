// A product's copy of its package in the download folder: the cache folder named by the
// product's upgrade code holds the package and its language transform. Once the copy is
// made, it is the package the product installs.
#pragma once

#include <QString>

namespace Platform {
class SecureFolder;
}

class PackageCache
{
public:
    bool isCached() const;
    // The package itself is in the cache: its copy was made (or it was there already).
    // False when the copy failed and the package is used where it was found.
    bool isCopied() const;
    // Valid when isCached().
    QString cachedPackagePath() const;

    // Copies the transform, when it is a file, and the package into the cache folder of
    // upgradeCode, each replacing the file of its name at once, then removes every other
    // file of the folder (hidden and system files included). True at once when
    // the package is already cached; false when the package is missing, the upgrade code
    // is empty or not a braced GUID, or the folder cannot be made (a link on its way, which is
    // never followed, included: a warning says so). A failed copy is a
    // warning with its reason and leaves the product working from the package where it was
    // found.
    bool store(const QString &packageFile, const QString &upgradeCode, const QString &transform);

private:
    // The copy's path inside the cache folder, or path itself when it was not copied;
    // copied tells which.
    QString copyIn(const QString &path, const QString &cacheFolder, const Platform::SecureFolder &cache,
                   bool *copied) const;
    // Copies the file beside the target and renames it over the target: whoever opens the
    // target by its path finds the old file or the whole new one. On failure nothing is left
    // beside the target and error says why.
    static bool copyReplacing(const QString &localSource, const Platform::SecureFolder &cache, const QString &name,
                              QString *error);

    bool m_cached = false;
    bool m_copied = false;
    QString m_cachedPackagePath;
};
