// The files a file download leaves beside its target T: the body received so far
// (T + ".part") and the validators of the answer (T + ".st", which holds the full address,
// query included). Whoever removes a download removes them with it.
#pragma once

#include <QString>

namespace QtDownloader {
namespace DownloadFiles {

QString partPath(const QString &targetPath);
QString statePath(const QString &targetPath);

// Removes T and both companions; true when none of them is left.
bool remove(const QString &targetPath);

} // namespace DownloadFiles
} // namespace QtDownloader
