// What a Restart Manager session holds: the resources registered with it and the
// applications that use them.
#pragma once

#include "platform/processtable.h"
#include "platform/restartmanager.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Platform {

// A process as Restart Manager names it: its id and creation time (ProcessCreationTime).
struct RmProcessKey
{
    DWORD processId = 0;
    quint64 creationTime = 0;

    bool operator==(const RmProcessKey &other) const
    {
        return processId == other.processId && creationTime == other.creationTime;
    }
};

struct RmResources
{
    QStringList files;            // Windows paths
    QList<RmProcessKey> processes;
    QStringList services;         // short names
};

struct RmApplication
{
    ProcessInfo process;
    RmProcessKey key;
    QString appName;
    QString serviceShortName;
    RM_APP_TYPE appType = RmUnknownApp;
    bool restartable = false;
    DWORD status = RmStatusRunning;
    DWORD terminalSessionId = 1;
    // A process of this computer that this program did not start: listed because it holds
    // a registered file, never signalled, so it cannot be shut down.
    bool foreign = false;

    bool isThisProgram() const { return process.kind == ProcessInfo::Kind::ThisProgram; }
};

} // namespace Platform
