// The registry changes of a Windows Installer stand-in call, written once at its end
// instead of once per value. The call's undo journal takes each key's state before the
// change is made in memory; the hives on disk stay as they were until end(), so a process
// killed before then leaves them for the next call to find unchanged.
//
// Process-wide: between begin() and end() every registry change of this process stays in
// memory, each changed hive keeping its lock file so that no other process writes it
// meanwhile. Nested pairs count; the outermost end() writes.
#pragma once

#include "platform/windefs.h"

#include <QString>

namespace Platform {

class SecureFolder;

class RegistryWriteBatch
{
public:
    static void begin();
    // Writes each hive changed since begin() once. ERROR_SUCCESS, or the first failure
    // (ERROR_DISK_FULL for a full disk) with the hive's root key ("HKEY_LOCAL_MACHINE") in `failedHive`; the hives
    // that failed are read again from their files by the next call.
    static LONG end(QString *failedHive = nullptr);
    // Whether changes are deferred now.
    static bool isActive();

    // For the whole of a call: every read and write of this machine's hives goes through
    // `folder` (the hives' folder the call walked), never again through its path, until
    // releaseFolder(). A hive missing meanwhile is made on disk only when a change to it
    // is written.
    static void holdFolder(const SecureFolder &folder);
    static void releaseFolder();
    // Takes each hive's lock and lets go of it, as a writer does: the replacement and lock
    // file left by a writer killed while it held the lock go.
    static void clearLeftovers();
};

} // namespace Platform
