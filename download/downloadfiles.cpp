#include "download/downloadfiles.h"

#include <QFile>
#include <QFileInfo>

namespace QtDownloader {
namespace DownloadFiles {

QString partPath(const QString &targetPath)
{
    return targetPath + QStringLiteral(".part");
}

QString statePath(const QString &targetPath)
{
    return targetPath + QStringLiteral(".st");
}

bool remove(const QString &targetPath)
{
    bool removed = true;
    for (const QString &path : {targetPath, partPath(targetPath), statePath(targetPath)}) {
        // A link left at one of the names goes as a link; nothing it points at is touched.
        const QFileInfo info(path);
        if ((info.exists() || info.isSymLink()) && !QFile::remove(path))
            removed = false;
    }
    return removed;
}

} // namespace DownloadFiles
} // namespace QtDownloader
