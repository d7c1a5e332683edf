// Whether another installation keeps the computer busy: Windows Installer running a package
// (the system mutex "Global\_MSIExecute" is held), or Windows Update installing updates.
#pragma once

#include <QString>

class SystemBusyProbe
{
public:
    // How long one probe of Windows Installer waits for it to be free.
    static constexpr int InstallerProbeMs = 3000;

    // Waits up to 3 seconds for Windows Installer. True when it stays busy; message then
    // receives the system's text for error 1618.
    static bool isMSILocked(QString &message);
    // Asks the Windows Update Agent's installer whether it is busy; false when it cannot
    // be asked.
    static bool isWindowsUpdateBusy();
    // The system's text for a Windows error code, without its line break.
    static QString systemErrorText(unsigned errorCode);
};
