// The properties the installer sets itself, which packages read in formatted texts and
// conditions: the Windows version (VersionNT, VersionNT64, WindowsBuild,
// ServicePackLevel), the machine and user (Privileged, AdminUser, ComputerName, LogonUser,
// the language ids) and the standard folders (ProgramFilesFolder, SystemFolder, ...).
#pragma once

#include <QString>

namespace Platform {

class MsiSystemProperties
{
public:
    // The value of an installer property of this machine; a null string for a name the
    // installer does not set.
    static QString value(const QString &name);
};

} // namespace Platform
