// Finds the running applications that use a Restart Manager session's resources: a
// process registered by id and creation time; a process whose "restartManager"
// "applications" row in machine.json names a registered file or service; and this program
// or a process it started whose executable or one of whose open files is a registered file.
#pragma once

#include "platform/restartmanager/rmapplication.h"
#include "platform/restartmanager/rmmachinefacts.h"

namespace Platform {

class RmAffectedApplications
{
public:
    // In process table order.
    static QList<RmApplication> find(const RmResources &resources);
    // RM_REBOOT_REASON bits for running applications that cannot be closed: this program
    // itself, and critical processes.
    static DWORD rebootReasons(const QList<RmApplication> &applications);

private:
    static RmApplication describe(const ProcessInfo &process, const RmApplicationRow *row);
};

} // namespace Platform
