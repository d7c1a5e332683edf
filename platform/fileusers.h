// The running processes of this computer that hold files: their executable is one of the
// files, or one of their open descriptors names one (read from /proc). Processes whose
// entries this user may not read are passed over; this program itself is never listed.
// Nothing here signals or changes a process.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Platform {

struct FileUser
{
    int processId = 0;
    // The program's file name: its executable's, or for a script (run by an interpreter)
    // the held file that is a program (".exe"), else the kernel's command name.
    QString name;
    QStringList heldFiles; // the local paths of the given files it holds
    quint64 startTime = 0; // the kernel's start time, clock ticks since boot
};

class FileUsers
{
public:
    // `localPaths`: local paths of existing files (links are resolved before comparing).
    static QList<FileUser> find(const QStringList &localPaths);
    // The process `processId` when it runs from or holds open a file below the existing
    // local folder `localFolder`, with those files in heldFiles (as the kernel names them).
    static bool findBelow(int processId, const QString &localFolder, FileUser *user);
};

} // namespace Platform
