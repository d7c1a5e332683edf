/*
 * Matches given paths against the files other processes hold. The first add takes one snapshot of
 * /proc: each process's executable and open files, plus a set of all their targets. Each added
 * path is canonicalized through its folder and kept only if some process holds it. users then
 * walks the snapshot and reports each process holding a kept path, using the caller's spelling of
 * that path.
 */
#include "platform/fileusersearch.h"

#include "platform/kernel/processfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Platform {

void FileUserSearch::readProcesses()
{
    m_read = true;
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        // Non-numeric entries such as "self" are not processes, and the searching process itself
        // is skipped.
        if (!numeric || pid == self)
            continue;
        Process process;
        process.processId = pid;
        process.folder = QStringLiteral("/proc/") + entry;
        process.executable = ProcessFiles::executable(process.folder);
        process.openFiles = ProcessFiles::openFiles(process.folder);
        m_targets.insert(process.executable);
        for (const QString &target : qAsConst(process.openFiles))
            m_targets.insert(target);
        m_processes.append(process);
    }
}

void FileUserSearch::add(const QString &localPath)
{
    if (!m_read)
        readProcesses();
    // Each folder is resolved once, not once per file in it; a file that is not there is
    // held by no process, and matches none.
    const QFileInfo info(localPath);
    const QString folder = info.absolutePath();
    auto canonicalFolder = m_canonicalFolders.constFind(folder);
    if (canonicalFolder == m_canonicalFolders.constEnd())
        canonicalFolder = m_canonicalFolders.insert(folder, QFileInfo(folder).canonicalFilePath());
    if (canonicalFolder->isEmpty())
        return;
    // Only the folder is canonicalized, so a given path whose last part is a link is matched under
    // its own name, not under its target.
    const QString canonical = *canonicalFolder + QLatin1Char('/') + info.fileName();
    if (m_targets.contains(canonical))
        m_held.insert(canonical, localPath);
}

QList<FileUser> FileUserSearch::users() const
{
    QList<FileUser> users;
    for (const Process &process : m_processes) {
        FileUser user;
        user.processId = process.processId;
        if (m_held.contains(process.executable))
            user.heldFiles.append(m_held.value(process.executable));
        for (const QString &target : process.openFiles) {
            // A file that is open several times, or is also the executable, is listed only once.
            if (m_held.contains(target) && !user.heldFiles.contains(m_held.value(target)))
                user.heldFiles.append(m_held.value(target));
        }
        if (user.heldFiles.isEmpty())
            continue;
        ProcessFiles::nameUser(process.folder, process.executable, m_held.contains(process.executable), &user);
        users.append(user);
    }
    return users;
}

} // namespace Platform
