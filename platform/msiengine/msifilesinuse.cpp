/*
 * Maps each Windows path the caller's visitor yields to an existing local file, gathers those
 * files in one search, and reports each process the search finds using them, with its name as both
 * name and title.
 */
#include "platform/msiengine/msifilesinuse.h"

#include "platform/fileusersearch.h"
#include "platform/msiengine/msiplacesondrive.h"

namespace Platform {

QList<MsiFaultQuestion::Process> MsiFilesInUse::find(const std::function<void(const FileVisitor &)> &forEachFile)
{
    MsiPlacesOnDrive places;
    FileUserSearch search;
    forEachFile([&places, &search](const QString &windowsPath) {
        // An empty result means no such file, and the path is skipped.
        const QString local = places.existingFile(windowsPath);
        if (!local.isEmpty())
            search.add(local);
    });
    QList<MsiFaultQuestion::Process> processes;
    const QList<FileUser> users = search.users();
    for (const FileUser &user : users)
        processes.append(MsiFaultQuestion::Process{user.processId, user.name, user.name});
    return processes;
}

} // namespace Platform
