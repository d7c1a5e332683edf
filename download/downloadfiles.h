// The files a file download leaves beside its target T: the body received so far
// (T + ".part") and the validators of the answer (T + ".st", which holds the full address,
// query included). Whoever removes a download removes them with it.
#pragma once

#include <QString>

namespace QtDownloader {

class DownloadTarget;

namespace DownloadFiles {

// The names (or paths) of the companions of the target named (or at) `target`.
QString partPath(const QString &target);
QString statePath(const QString &target);

// Removes T and both companions from the target's held folder (a link at one of the names
// goes itself, never what it points to); true when none of them is left.
bool remove(const DownloadTarget &target);

} // namespace DownloadFiles
} // namespace QtDownloader
