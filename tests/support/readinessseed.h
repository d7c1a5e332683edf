// Puts a machine folder into the states that make a run refuse to start: a restart waiting
// for Windows Update, a helper service left disabled and marked for deletion.
#pragma once

#include "platform/winreg.h"

#include <QByteArray>
#include <QString>

class TestMachine;

class ReadinessSeed
{
public:
    // Sets a value in the current machine's registry; without a name, only the key is made.
    // The 64-bit view unless view says otherwise. HKLM can be written by an administrator
    // only, so seed the registry before taking the rights away.
    static bool setRegistryValue(HKEY root, const QString &path, const QString &name, DWORD type,
                                 const QByteArray &data, REGSAM view = KEY_WOW64_64KEY);
    static QByteArray dword(DWORD value);

    // Windows Update waits for a restart.
    static bool pendingRestart();
    // The service (a Win32_Service row of the machine) is disabled and marked for deletion.
    static bool markedService(TestMachine &machine, const QString &name);
};
