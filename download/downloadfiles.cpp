/*
 * Builds the companion names of a target by appending ".part" and ".st", and removes the target
 * with both companions through its held folder.
 */
#include "download/downloadfiles.h"

#include "download/downloadtarget.h"

namespace QtDownloader {
namespace DownloadFiles {

QString partPath(const QString &target)
{
    return target + QStringLiteral(".part");
}

QString statePath(const QString &target)
{
    return target + QStringLiteral(".st");
}

bool remove(const DownloadTarget &target)
{
    const Platform::SecureFolder *folder = target.folder();
    // A null target has nothing to remove and counts as success, even without a folder.
    if (target.isNull())
        return true;
    if (!folder)
        return false;
    bool removed = true;
    const QString name = target.fileName();
    for (const QString &entry : {name, partPath(name), statePath(name)}) {
        QString ignored;
        // Names the folder reports missing are skipped, so only a failed removal of a present
        // entry makes the result false.
        if (folder->entry(entry) != Platform::SecureFolder::Entry::Missing && !folder->removeEntry(entry, &ignored))
            removed = false;
    }
    return removed;
}

} // namespace DownloadFiles
} // namespace QtDownloader
