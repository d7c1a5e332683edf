/*
 * Finds which processes hold files, by reading each process's executable and open-file links under
 * /proc. find passes all the paths to one FileUserSearch, which scans every process once;
 * findBelow checks a single process for anything under a folder.
 */
#include "platform/fileusers.h"
#include "platform/fileusersearch.h"

#include "platform/kernel/processfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace Platform {

QList<FileUser> FileUsers::find(const QStringList &localPaths)
{
    FileUserSearch search;
    for (const QString &path : localPaths)
        search.add(path);
    return search.users();
}

bool FileUsers::findBelow(int processId, const QString &localFolder, FileUser *user)
{
    const QString canonical = QFileInfo(localFolder).canonicalFilePath();
    // The folder must exist, since its canonical path is otherwise empty, and this process is
    // never reported as a user.
    if (processId <= 0 || canonical.isEmpty() || processId == QCoreApplication::applicationPid())
        return false;
    // The trailing slash keeps "/data/app" from matching "/data/apple/x".
    const QString prefix = canonical + QLatin1Char('/');
    const QString folder = QStringLiteral("/proc/") + QString::number(processId);
    FileUser found;
    found.processId = processId;
    const QString executable = ProcessFiles::executable(folder);
    const bool executableHeld = executable.startsWith(prefix);
    if (executableHeld)
        found.heldFiles.append(executable);
    const QStringList openFiles = ProcessFiles::openFiles(folder);
    for (const QString &target : openFiles) {
        // A file that is both the executable and an open file is listed once.
        if (target.startsWith(prefix) && !found.heldFiles.contains(target))
            found.heldFiles.append(target);
    }
    if (found.heldFiles.isEmpty())
        return false;
    ProcessFiles::nameUser(folder, executable, executableHeld, &found);
    *user = found;
    return true;
}

} // namespace Platform
