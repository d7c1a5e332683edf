#include "platform/msiengine/msifilesinuse.h"

#include "platform/fileusers.h"

namespace Platform {

QList<MsiFaultQuestion::Process> MsiFilesInUse::find(const QStringList &localFiles)
{
    QList<MsiFaultQuestion::Process> processes;
    const QList<FileUser> users = FileUsers::find(localFiles);
    for (const FileUser &user : users)
        processes.append(MsiFaultQuestion::Process{user.processId, user.name, user.name});
    return processes;
}

} // namespace Platform
